// matrix_records_test.cpp: the records of matrices, vectors, coefficient vectors and syms: shapes,
// flags and NA through images, a big-endian record, and records that contradict themselves.
#include "workfile/store/matrix_records.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/testing/wf_test_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The record of an image of an unnamed object without a label starts at 144.
constexpr std::size_t recordAt = 144;

std::unique_ptr<BaseMatrix> readBack(const Bytes &image)
{
    object *obj = readObjectImageBytes(image.data(), image.size());
    auto *matrix = dynamic_cast<BaseMatrix *>(obj);
    if (!matrix)
        delete obj;
    return std::unique_ptr<BaseMatrix>(matrix);
}

class MatrixRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(MatrixRecordsTest, EveryKindComesBackWithItsShapeFlagsAndNA)
{
    std::vector<std::unique_ptr<BaseMatrix>> objects;
    objects.push_back(std::make_unique<Matrix>(3, 2, 5, 0x10)); // 2 x 3, row origin 5
    objects.push_back(std::make_unique<Vector>(3, 0, false));   // a row vector: flag bit 0
    objects.push_back(std::make_unique<coefficient>(4));
    objects.push_back(std::make_unique<TriangularMatrix>(3));
    objects.push_back(std::make_unique<Matrix>());  // 0 x 0
    objects.push_back(std::make_unique<Vector>(0)); // no elements
    for (const auto &m : objects) {
        for (int i = 0; i < m->storedElementCount(); ++i)
            m->storage()[i] = i % 3 == 1 ? naValue : i + 0.25;
        if (m->storedElementCount() > 2)
            m->storage()[2] = 1e-37; // stands for NA in the file
    }
    for (const auto &m : objects) {
        SCOPED_TRACE(m->typeCode());
        const Bytes image = objectImageBytes(*m);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(image.size(),
                  recordAt + 22 + 8 * static_cast<std::size_t>(m->storedElementCount()));
        EXPECT_EQ(loadLE16(&image[48]), static_cast<unsigned>(m->recordTypeCode()));
        const std::unique_ptr<BaseMatrix> back = readBack(image);
        ASSERT_TRUE(back) << errorMessageText().text();
        EXPECT_EQ(back->typeCode(), m->typeCode());
        EXPECT_EQ(back->rowCount(), m->rowCount());
        EXPECT_EQ(back->columnCount(), m->columnCount());
        EXPECT_EQ(back->rowOrigin(), m->rowOrigin());
        EXPECT_EQ(back->flags(), m->flags());
        ASSERT_EQ(back->storedElementCount(), m->storedElementCount());
        for (int i = 0; i < m->storedElementCount(); ++i) {
            const double want = m->storage()[i] == 1e-37 ? naValue : m->storage()[i];
            const double got = back->storage()[i];
            EXPECT_TRUE(isNA(want) ? isNA(got) : got == want) << "element " << i;
        }
    }
}

TEST_F(MatrixRecordsTest, OnlyTheFilesNAExactlyBecomesNAWhereverItStands)
{
    // Values sharing one half of the NA's bits must come back as they are;
    // the NA itself at the edges of groups of values and in the short tail.
    const std::uint64_t na = std::bit_cast<std::uint64_t>(1e-37);
    const double sameHigh = std::bit_cast<double>((na & ~std::uint64_t{0xFFFFFFFF}) | 1);
    const double sameLow = std::bit_cast<double>((na & 0xFFFFFFFF) | (std::uint64_t{0x3FF} << 52));
    const double nextAbove = std::nextafter(1e-37, 1.0);
    constexpr int count = 16 * 5 + 7;
    Vector v(count);
    for (int i = 0; i < count; ++i)
        v.storage()[i] = i * 1.5;
    for (int at : {0, 15, 16, 47, 63, 80, count - 1})
        v.storage()[at] = 1e-37;
    v.storage()[17] = sameHigh;
    v.storage()[33] = sameLow;
    v.storage()[82] = nextAbove;
    const std::unique_ptr<BaseMatrix> back = readBack(objectImageBytes(v));
    ASSERT_TRUE(back) << errorMessageText().text();
    ASSERT_EQ(back->storedElementCount(), count);
    for (int i = 0; i < count; ++i) {
        const double stored = v.storage()[i];
        const double got = back->storage()[i];
        if (stored == 1e-37)
            EXPECT_TRUE(isNA(got)) << "element " << i;
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(stored))
                << "element " << i;
    }
}

TEST_F(MatrixRecordsTest, LongVectorComesBackWholeAcrossItsBlocks)
{
    // More values than are read and written at a time (2^17 and 2^18): the
    // file's NA at the edges of those blocks, a whole group of NA (as in a
    // series never set), and values sharing one half of the NA's bits beside
    // NA in one group, which must come back as they are.
    const std::uint64_t na = std::bit_cast<std::uint64_t>(1e-37);
    const double sameHigh = std::bit_cast<double>((na & ~std::uint64_t{0xFFFFFFFF}) | 1);
    const double sameLow = std::bit_cast<double>((na & 0xFFFFFFFF) | (std::uint64_t{0x3FF} << 52));
    constexpr int count = (1 << 18) + (1 << 17) + 45;
    Vector v(count);
    for (int i = 0; i < count; ++i)
        v.storage()[i] = i * 0.25 - 3;
    for (int at = 640; at < 704; ++at)
        v.storage()[at] = naValue;
    for (int at : {0, (1 << 17) - 1, 1 << 17, (1 << 18) - 1, 1 << 18, count - 1})
        v.storage()[at] = 1e-37;
    v.storage()[(1 << 17) + 1] = sameHigh;
    v.storage()[(1 << 17) + 2] = sameLow;
    const std::unique_ptr<BaseMatrix> back = readBack(objectImageBytes(v));
    ASSERT_TRUE(back) << errorMessageText().text();
    ASSERT_EQ(back->storedElementCount(), count);
    int wrong = 0;
    int firstWrong = -1;
    for (int i = 0; i < count; ++i) {
        const double stored = v.storage()[i];
        const double got = back->storage()[i];
        const bool same =
            isNA(stored) || stored == 1e-37
                ? isNA(got)
                : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(stored);
        if (!same && wrong++ == 0)
            firstWrong = i;
    }
    EXPECT_EQ(wrong, 0) << "first at element " << firstWrong;
}

TEST_F(MatrixRecordsTest, RecordBytesFollowTheLayout)
{
    Matrix m(2, 2); // 2 columns, 2 rows
    const double values[] = {1.5, naValue, -3, 1e300};
    std::copy(std::begin(values), std::end(values), m.storage());
    const Bytes image = objectImageBytes(m);
    ASSERT_EQ(image.size(), recordAt + 22 + 32);
    // The image's entry: type 13, total 54, trailing 32, at 144.
    EXPECT_EQ(loadLE16(&image[48]), 13u);
    EXPECT_EQ(loadLE32(&image[50]), 54u);
    EXPECT_EQ(loadLE32(&image[54]), 32u);
    EXPECT_EQ(loadLE32(&image[58]), 144u);
    // rows, columns, zero word, row origin, element count, flags.
    const Bytes head(image.begin() + recordAt, image.begin() + recordAt + 22);
    EXPECT_EQ(head, (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0}));
    const double stored[] = {1.5, 1e-37, -3, 1e300};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loadLE64(&image[recordAt + 22 + 8 * i]), std::bit_cast<std::uint64_t>(stored[i]));
}

TEST_F(MatrixRecordsTest, BigEndianVectorIsReversed)
{
    // A one-object image of an unnamed vector of 2 elements, written as a
    // big-endian file would hold it: header fields, the five head words and
    // the doubles reversed, the flags word not.
    wf_testing::ByteFixture f(144 + 22 + 16, true);
    f.text(0, "Zolvin File");
    f.u8(32, 1);
    f.u8(33, 1);
    f.u16(34, 8);
    f.u16(36, 438);
    f.u32(42, 0xFFFFFFFF);
    f.u16(46, 42);
    f.entry(48, 14, 22 + 16, 16, 144);
    f.rawU32(98, 1049184);
    f.u32(114, 1);
    f.date(122, 50, 1, 0, 0, 1, 1);
    f.u32(144, 2);    // rows
    f.u32(148, 1);    // columns
    f.u32(160, 2);    // element count
    f.rawU16(164, 0); // flags
    const double values[] = {2.5, 1e-37};
    for (int i = 0; i < 2; ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(values[i]);
        for (int b = 0; b < 8; ++b) // most significant byte first
            f.u8(166 + 8 * i + b, static_cast<std::uint8_t>(bits >> (56 - 8 * b)));
    }
    const std::unique_ptr<BaseMatrix> back = readBack(f.bytes);
    ASSERT_TRUE(back) << errorMessageText().text();
    EXPECT_EQ(back->typeCode(), typeVector);
    EXPECT_EQ(back->rowCount(), 2);
    EXPECT_EQ(back->storage()[0], 2.5);
    EXPECT_TRUE(isNA(back->storage()[1]));
}

TEST_F(MatrixRecordsTest, LongBigEndianVectorIsReversedInEveryBlock)
{
    // As above, with more values than are converted at a time; the file's NA
    // stands at the edges of the blocks.
    constexpr std::uint32_t count = (1 << 17) + 1001;
    wf_testing::ByteFixture f(144 + 22 + 8 * count, true);
    f.text(0, "Zolvin File");
    f.u8(32, 1);
    f.u8(33, 1);
    f.u16(34, 8);
    f.u16(36, 438);
    f.u32(42, 0xFFFFFFFF);
    f.u16(46, 42);
    f.entry(48, 14, 22 + 8 * count, 8 * count, 144);
    f.rawU32(98, 1049184);
    f.u32(114, 1);
    f.date(122, 50, 1, 0, 0, 1, 1);
    f.u32(144, count); // rows
    f.u32(148, 1);     // columns
    f.u32(160, count); // element count
    const auto stored = [](std::uint32_t i) {
        constexpr std::uint32_t block = 1 << 17;
        return i == 0 || i == block - 1 || i == block || i == count - 1 ? 1e-37 : i * 0.5 - 7;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto bits = std::bit_cast<std::uint64_t>(stored(i));
        for (int b = 0; b < 8; ++b)
            f.u8(166 + 8 * i + b, static_cast<std::uint8_t>(bits >> (56 - 8 * b)));
    }
    const std::unique_ptr<BaseMatrix> back = readBack(f.bytes);
    ASSERT_TRUE(back) << errorMessageText().text();
    ASSERT_EQ(back->storedElementCount(), static_cast<int>(count));
    std::int64_t firstWrong = -1;
    for (std::uint32_t i = 0; i < count && firstWrong < 0; ++i) {
        const double got = back->storage()[i];
        if (stored(i) == 1e-37 ? !isNA(got) : got != stored(i))
            firstWrong = i;
    }
    EXPECT_EQ(firstWrong, -1);
}

TEST_F(MatrixRecordsTest, RecordsThatContradictThemselvesAreRefused)
{
    struct Case {
        const char *what;
        int kind;           // 0 matrix 2 x 3, 1 vector of 3, 2 sym of order 2
        std::size_t offset; // from the image's start
        std::uint32_t value;
        int error;
    };
    const Case cases[] = {
        {"matrix count against its shape", 0, recordAt + 16, 5, errReadingFile},
        {"negative rows", 0, recordAt, 0xFFFFFFFE, errReadingFile},
        {"rows x columns beyond an int", 0, recordAt, 46341, errReadingFile},
        {"row origin far outside", 0, recordAt + 12, 0x7FFFFFFF, errReadingFile},
        {"vector of two dimensions", 1, recordAt + 4, 3, errReadingFile},
        {"sym that is not square", 2, recordAt + 4, 3, errReadingFile},
        {"sym count of a full matrix", 2, recordAt + 16, 4, errReadingFile},
        {"main part of 21 bytes", 1, 54, 3 * 8 + 1, errReadingFile},
        {"trailing part beyond the file", 1, 50, 22 + 1000, errUnexpectedEndOfFile},
        {"count whose values lie beyond the file", 1, recordAt + 16, 300000000, errReadingFile},
    };
    for (const Case &c : cases) {
        clearError();
        std::unique_ptr<BaseMatrix> m;
        if (c.kind == 0)
            m = std::make_unique<Matrix>(3, 2);
        else if (c.kind == 1)
            m = std::make_unique<Vector>(3);
        else
            m = std::make_unique<TriangularMatrix>(2);
        Bytes image = objectImageBytes(*m);
        ASSERT_FALSE(errorPending());
        storeLE32(&image[c.offset], c.value);
        EXPECT_FALSE(readBack(image)) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what;
    }
}

} // namespace
} // namespace zolvin
