// scalar_records_test.cpp: the scalar's record through one-object images: the bytes of the record,
// values kept bit for bit (NA, -0, 1e-37, infinities), a big-endian record and a record of the
// wrong size.
#include "workfile/store/matrix_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The record of an image of an unnamed object without a label starts at 144.
constexpr std::size_t scalarRecordAt = 144;

std::unique_ptr<Scalar> readScalarBack(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    auto *scalar = dynamic_cast<Scalar *>(obj);
    if (!scalar)
        delete obj;
    return std::unique_ptr<Scalar>(scalar);
}

class ScalarRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(ScalarRecordsTest, ValuesComeBackBitForBit)
{
    const double values[] = {1.5,
                             naValue,
                             -0.0,
                             1e-37, // the file's NA placeholder elsewhere; a scalar keeps it
                             std::numeric_limits<double>::infinity(),
                             -1.2345678901234567e300,
                             std::numeric_limits<double>::denorm_min()};
    for (double value : values) {
        SCOPED_TRACE(value);
        Scalar scalar(value);
        const Bytes image = objectImageBytes(scalar);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        ASSERT_EQ(image.size(), scalarRecordAt + 8);
        // The entry: record type 32, total 8, no trailing part, at 144.
        EXPECT_EQ(loadLE16(&image[48]), 32u);
        EXPECT_EQ(loadLE32(&image[50]), 8u);
        EXPECT_EQ(loadLE32(&image[54]), 0u);
        EXPECT_EQ(loadLE32(&image[58]), 144u);
        EXPECT_EQ(loadLE64(&image[scalarRecordAt]), std::bit_cast<std::uint64_t>(value));
        const std::unique_ptr<Scalar> back = readScalarBack(image);
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(back->typeCode(), typeScalar);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->value()), std::bit_cast<std::uint64_t>(value));
    }
}

TEST_F(ScalarRecordsTest, BigEndianValueIsReversed)
{
    // A one-object image of an unnamed scalar as a big-endian file holds it
    // (the layout of the big-endian vector image in matrix_records_test.cpp).
    wf_testing::ByteFixture f(144 + 8, true);
    f.text(0, "Zolvin File");
    f.u8(32, 1);
    f.u8(33, 1);
    f.u16(34, 8);
    f.u16(36, 438);
    f.u32(42, 0xFFFFFFFF);
    f.u16(46, 35);
    f.entry(48, 32, 8, 0, 144);
    f.rawU32(98, 1049184);
    f.u32(114, 1);
    f.date(122, 50, 1, 0, 0, 1, 1);
    const auto bits = std::bit_cast<std::uint64_t>(-2.75);
    for (int b = 0; b < 8; ++b) // most significant byte first
        f.u8(144 + b, static_cast<std::uint8_t>(bits >> (56 - 8 * b)));
    const std::unique_ptr<Scalar> back = readScalarBack(f.bytes);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->value(), -2.75);
}

TEST_F(ScalarRecordsTest, RecordOfAnotherSizeIsRefused)
{
    // Main parts of 4 and 12 bytes (the total length at 50; the image is
    // padded so that the record lies inside it).
    for (std::uint32_t total : {4u, 12u}) {
        clearError();
        Scalar scalar(3.0);
        Bytes image = objectImageBytes(scalar);
        ASSERT_FALSE(errorPending());
        image.resize(scalarRecordAt + 12, 0);
        storeLE32(&image[50], total);
        EXPECT_FALSE(readScalarBack(image)) << total;
        EXPECT_EQ(errorCode(), errReadingFile) << total;
    }
}

} // namespace
} // namespace zolvin
