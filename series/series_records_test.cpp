// series_records_test.cpp: series records in doubles and in single precision, byte by byte and
// read back.
#include "series/series_records.h"

#include "core/dates/basedate.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets in the one-object image of a series without a label: the header,
// then the record (22-byte head and the values) at 144.
constexpr std::size_t recordAt = 144;
constexpr std::size_t valuesAt = recordAt + 22;

// Reads an image back with no workfile current, so that the copy takes its
// name without meeting the series it was written from.
std::unique_ptr<object> readBack(const Bytes &image)
{
    CurrentWorkfileSwitch none(nullptr);
    return std::unique_ptr<object>(readObjectImageBytes(image.data(), image.size()));
}

class SeriesRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        wf_ = std::make_unique<workfile>();
        setCurrentWorkfile(wf_.get());
        ASSERT_TRUE(wf_->create(freqUndated, "1", "4"));
        values_ = new series("Z", true, true);
        const double v[] = {0.1, naValue, 1e-37, -2.5};
        std::copy(std::begin(v), std::end(v), values_->storage());
    }
    void TearDown() override
    {
        seriesStorageCode() = seriesRecordDoubles;
        wf_.reset();
        setCurrentWorkfile(nullptr);
        clearError();
    }

    std::unique_ptr<workfile> wf_;
    series *values_ = nullptr; // named Z, owned by the workfile
};

TEST_F(SeriesRecordsTest, DoublesRecordHoldsNAAs1e37)
{
    const Bytes image = objectImageBytes(*values_);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_EQ(image.size(), valuesAt + 4 * 8);
    EXPECT_EQ(loadLE16(&image[48]), 11u);           // the entry's record type
    EXPECT_EQ(loadLE32(&image[recordAt]), 4u);      // rows
    EXPECT_EQ(loadLE32(&image[recordAt + 4]), 1u);  // columns
    EXPECT_EQ(loadLE32(&image[recordAt + 16]), 4u); // element count
    const double expected[] = {0.1, 1e-37, 1e-37, -2.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loadLE64(&image[valuesAt + 8 * i]), std::bit_cast<std::uint64_t>(expected[i]));

    const std::unique_ptr<object> back = readBack(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    auto *loaded = dynamic_cast<series *>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->length(), 4);
    EXPECT_EQ(loaded->storage()[0], 0.1);
    EXPECT_TRUE(isNA(loaded->storage()[1]));
    EXPECT_TRUE(isNA(loaded->storage()[2])); // a genuine 1e-37 reads as NA
    EXPECT_EQ(loaded->storage()[3], -2.5);
}

TEST_F(SeriesRecordsTest, SinglePrecisionRecordRoundsToFloat)
{
    seriesStorageCode() = seriesRecordSingle;
    const Bytes image = objectImageBytes(*values_);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_EQ(image.size(), valuesAt + 4 * 4);
    EXPECT_EQ(loadLE16(&image[48]), 10u);
    EXPECT_EQ(loadLE32(&image[48 + 6]), 16u); // trailing part: 4 singles
    const float expected[] = {0.1f, 1e-37f, 1e-37f, -2.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loadLE32(&image[valuesAt + 4 * i]), std::bit_cast<std::uint32_t>(expected[i]));

    const std::unique_ptr<object> back = readBack(image);
    ASSERT_TRUE(back) << errorMessageText().text();
    const double *loaded = dynamic_cast<series &>(*back).storage();
    EXPECT_EQ(loaded[0], static_cast<double>(0.1f));
    EXPECT_TRUE(isNA(loaded[1]));
    EXPECT_TRUE(isNA(loaded[2]));
    EXPECT_EQ(loaded[3], -2.5);
    // The values of the series itself are untouched by the write.
    EXPECT_EQ(values_->storage()[0], 0.1);
    EXPECT_TRUE(isNA(values_->storage()[1]));
}

TEST_F(SeriesRecordsTest, SeriesRecordOfOneRowIsRefused)
{
    Bytes image = objectImageBytes(*values_);
    ASSERT_FALSE(errorPending());
    storeLE32(&image[recordAt], 1);     // rows
    storeLE32(&image[recordAt + 4], 4); // columns: a row, no series
    EXPECT_EQ(readBack(image), nullptr);
    EXPECT_EQ(errorCode(), errReadingFile);
}

} // namespace
} // namespace zolvin
