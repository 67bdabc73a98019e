// matrix_test.cpp: construction, storage layout, index checks, resizing, NA placeholders, column
// pointers and copies of the matrix kinds.
#include "numeric/matrix/matrix.h"

#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::matrixOf;
using matrix_testing::MatrixTest;
using matrix_testing::storedValues;
using matrix_testing::TestSeries;

// A workfile whose built-in objects are the ones named C and RESID.
class BuiltInNames : public CurrentWorkfileHook {
public:
    bool hasCurrentWorkfile() override { return true; }
    // The name alone decides here, so a coefficient vector named C counts as built in at whatever
    // length, while one named B does not.
    bool isBuiltInObject(const nobject &obj) override
    {
        const std::string name = obj.name();
        return name == "C" || name == "RESID";
    }
    void markCurrentWorkfileModified() override { ++modifiedMarks; }
    int modifiedMarks = 0;
};

// Checks the statistics against values worked out by hand. For 1, 2, 3, 4 the squared deviations
// from 2.5 sum to 5, and the standard deviation divides by n - 1, hence sqrt(5/3). The kurtosis
// divides by n instead: fourth moment 10.25 / 4 = 2.5625 over the squared variance 1.25 x 1.25 =
// 1.5625 gives 1.64.
TEST_F(MatrixTest, ColumnStatisticsFillTheRecord)
{
    // Column 1 holds 1, 2, 3, 4; column 0 holds 4, NA, 1, 3 (rows 0..3).
    Matrix m(2, 4);
    const double values[] = {4, naValue, 1, 3, 1, 2, 3, 4};
    std::copy(values, values + 8, m.storage());
    StatisticsRecord record;
    // The fourth argument picks the column and the last one tells whether NA stays in the
    // calculation. Two calls are needed because the median comes from a method of its own and is
    // added to the same record.
    m.momentStatistics(&record, 0, 0, 1, false);
    m.medianStatistic(&record, 0, 0, 1, false);
    EXPECT_EQ(record.count, 4);
    EXPECT_DOUBLE_EQ(record.mean, 2.5);
    EXPECT_DOUBLE_EQ(record.standardDeviation, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(record.kurtosis, 1.64);
    EXPECT_EQ(record.minimum, 1);
    EXPECT_EQ(record.maximum, 4);
    EXPECT_EQ(record.median, 2.5);

    StatisticsRecord withNA;
    // With the flag false the NA is skipped: 4, 1, 3 remain, so the median is 3 and the count 3.
    // With it true, as in the basicStatistics call below, one NA makes the mean NA.
    m.medianStatistic(&withNA, 0, 0, 0, false);
    EXPECT_EQ(withNA.median, 3);
    EXPECT_EQ(withNA.count, 3);
    m.basicStatistics(&withNA, 0, 0, 0, true);
    EXPECT_TRUE(isNA(withNA.mean));

    Index sorted(4);
    // Method 1 places the quantile at 0.5 x 3 = 1.5, halfway between the first value 1 and the
    // second value 3. The result 2 therefore differs from the median 3 of the same column.
    EXPECT_EQ(m.quantileOfBlock(0.5, 1, &sorted, 0, 4, 0), 2); // offset 0.5 among 1, 3, 4
    // The block covers two places from place 2 on, which are rows 2 and 3 of column 0: the median
    // of 1 and 3 is 2.
    EXPECT_EQ(m.medianOfBlock(&sorted, 2, 2, 0), 2);
    // The refused cases are an empty block, a block that runs past the end (3 + 2 > 4 rows) and a
    // column index equal to the column count.
    for (auto [first, count, column] :
         {std::tuple{0, 0, 0}, std::tuple{3, 2, 0}, std::tuple{0, 4, 2}}) {
        EXPECT_TRUE(isNA(m.medianOfBlock(&sorted, first, count, column)));
        EXPECT_EQ(errorCode(), 33);
        clearError();
    }
    // A refused column leaves the record as it was constructed, with its sum NA, so the error code
    // is what tells a refusal from a column without data.
    StatisticsRecord untouched;
    m.momentStatistics(&untouched, 0, 0, -1, false);
    EXPECT_EQ(errorCode(), 33);
    EXPECT_TRUE(isNA(untouched.sum));
    clearError();
}

// The fields of a record in full precision, NA written as NA, so that
// records compare with ==.
std::vector<std::string> recordFields(const StatisticsRecord &r)
{
    std::vector<std::string> out{std::to_string(r.count)};
    for (double value :
         {r.sum, r.mean, r.variance, r.sumOfSquares, r.squaredDeviations, r.standardDeviation,
          r.skewness, r.kurtosis, r.jarqueBera, r.minimum, r.maximum, r.median}) {
        char text[32];
        // Seventeen significant digits identify a double uniquely, so equal texts mean equal
        // values; 0 and -0 even count as different. The longest such text has 24 characters and
        // fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", value);
        out.push_back(isNA(value) ? "NA" : text);
    }
    return out;
}

// Runs the packed matrix and its full expansion through the same calls and demands identical
// results, so the expansion serves as the reference for how the packed storage is read.
TEST_F(MatrixTest, SymStatisticsAreThoseOfItsFullExpansion)
{
    // Packed lower triangle of order 3: (0,0) 4, (1,0) NA, (2,0) 1, (1,1) 3,
    // (2,1) 2, (2,2) 5; column 1 of the expansion is NA, 3, 2.
    TriangularMatrix sym(3);
    const double packed[] = {4, naValue, 1, 3, 2, 5};
    std::copy(packed, packed + 6, sym.storage());
    // The expansion is a new matrix owned by the caller: rows 4 NA 1, NA 3 2 and 1 2 5.
    std::unique_ptr<Matrix> full(sym.toMatrix(nullptr));
    ASSERT_NE(full, nullptr);
    using Statistic = void (Matrix::*)(StatisticsRecord *, int, int, int, bool) const;
    using SymStatistic = void (TriangularMatrix::*)(StatisticsRecord *, int, int, int, bool) const;
    // Each pair holds the same statistic as a member of either class, so that one loop can run
    // both. A statistic added to the two classes needs a pair here to be compared.
    const std::pair<Statistic, SymStatistic> statistics[] = {
        {&Matrix::basicStatistics, &TriangularMatrix::basicStatistics},
        {&Matrix::sumStatistics, &TriangularMatrix::sumStatistics},
        {&Matrix::momentStatistics, &TriangularMatrix::momentStatistics},
        {&Matrix::medianStatistic, &TriangularMatrix::medianStatistic},
        {&Matrix::extraStatistic, &TriangularMatrix::extraStatistic},
    };
    // Block functions take places in the index, not row numbers. After the reversal, place 1 with
    // count 2 means rows 1 and 0, which would expose code that ignores the index.
    Index reversed(3);
    reversed.reverseWithinGroups(); // places hold rows 2, 1, 0
    for (int column = 0; column < 3; ++column) {
        for (bool keepNA : {false, true}) {
            for (auto [statistic, symStatistic] : statistics) {
                // Fresh records for each statistic keep a field filled by an earlier one from
                // hiding a field that this one fails to set.
                StatisticsRecord fromFull;
                StatisticsRecord fromSym;
                (full.get()->*statistic)(&fromFull, 0, 0, column, keepNA);
                (sym.*symStatistic)(&fromSym, 0, 0, column, keepNA);
                EXPECT_EQ(recordFields(fromSym), recordFields(fromFull)) << "column " << column;
            }
        }
        // Two NAs count as equal; numbers must match exactly, without a tolerance, since both
        // sides should do the same arithmetic on the same values.
        const auto same = [](double a, double b) { return isNA(a) ? isNA(b) : a == b; };
        for (auto [first, count] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 1}}) {
            EXPECT_TRUE(same(sym.medianOfBlock(&reversed, first, count, column),
                             full->medianOfBlock(&reversed, first, count, column)));
            for (int method = 0; method <= 4; ++method)
                EXPECT_TRUE(
                    same(sym.quantileOfBlock(0.75, method, &reversed, first, count, column),
                         full->quantileOfBlock(0.75, method, &reversed, first, count, column)));
        }
    }
    // The loops above never clear the error, so one raised anywhere in them would still be pending
    // here. They include place 2 alone of column 1, which is row 0 and holds NA: a block with
    // nothing but NA is not an error.
    ASSERT_FALSE(errorPending());

    // Column 1 by hand: NA, 3, 2 give count 2, mean 2.5, median 2.5, extremes 2 and 3.
    StatisticsRecord record;
    sym.momentStatistics(&record, 0, 0, 1, false);
    sym.medianStatistic(&record, 0, 0, 1, false);
    EXPECT_EQ(record.count, 2);
    EXPECT_EQ(record.mean, 2.5);
    EXPECT_EQ(record.median, 2.5);
    EXPECT_EQ(record.minimum, 2);
    EXPECT_EQ(record.maximum, 3);
    // Rows 2 and 1 of column 1 (places 0 and 1 of the reversed index): 2, 3.
    EXPECT_EQ(sym.medianOfBlock(&reversed, 0, 2, 1), 2.5);

    // An empty block and a column outside the order: error 33, NA, record untouched.
    for (auto [first, count, column] :
         {std::tuple{0, 0, 0}, std::tuple{2, 2, 0}, std::tuple{0, 3, 3}, std::tuple{0, 3, -1}}) {
        EXPECT_TRUE(isNA(sym.medianOfBlock(&reversed, first, count, column)));
        EXPECT_EQ(errorCode(), 33);
        clearError();
        EXPECT_TRUE(isNA(sym.quantileOfBlock(0.5, 2, &reversed, first, count, column)));
        EXPECT_EQ(errorCode(), 33);
        clearError();
    }
    // Column 3 is one past the end for order 3. Comparing all fields with those of a new record
    // shows that the check comes before the first write.
    for (auto [statistic, symStatistic] : statistics) {
        StatisticsRecord untouched;
        (sym.*symStatistic)(&untouched, 0, 0, 3, true);
        EXPECT_EQ(errorCode(), 33);
        EXPECT_EQ(recordFields(untouched), recordFields(StatisticsRecord()));
        clearError();
    }
}

TEST_F(MatrixTest, ConstructorTakesColumnsBeforeRows)
{
    Matrix m(3, 2);
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.storedElementCount(), 6);
    EXPECT_EQ(m.storageLength(), 6);
    EXPECT_EQ(m.typeCode(), typeMatrix);
    EXPECT_EQ(storedValues(m), std::vector<double>(6, 0.0));
    // Element (row 1, column 2) is double 2 x 2 + 1 = 5 of the column-major storage.
    EXPECT_EQ(m.elementAddress(2, 1), m.storage() + 5);
    EXPECT_EQ(m.linearIndex(2, 1), 5);
}

// Every element takes the first value, also in a payload long enough for the
// worker pool's threads to write it in parts (the last one short).
TEST_F(MatrixTest, FirstValueReachesEveryElement)
{
    // 1000003 is a prime number, so no split among several threads comes out even and the short
    // last part does occur.
    for (const int n : {5, 1000003}) {
        for (const double value : {0.0, naValue, 2.5}) {
            Vector v(n, 0, true, value);
            ASSERT_EQ(v.storageLength(), n);
            const double *values = v.storage();
            // The bytes are compared, not the values, so that the test for NA does not depend on
            // how NA behaves under ==. Counting the mismatches gives one failure message instead
            // of up to a million.
            int others = 0;
            for (int row = 0; row < n; ++row)
                others += std::memcmp(&values[row], &value, sizeof(double)) != 0 ? 1 : 0;
            EXPECT_EQ(others, 0) << n << " " << value;
        }
    }
    // The first value comes last in the constructor, after columns, rows, row origin and flags.
    Matrix m(3, 2, 0, 0, -1.0);
    EXPECT_EQ(storedValues(m), std::vector<double>(6, -1.0));
}

TEST_F(MatrixTest, NegativeDimensionGivesSizeErrorAndAnEmptyMatrix)
{
    // The pair -1, -5 has the positive product 5, so a check of the element count alone would let
    // it through; each dimension must be tested. One bad dimension sets both to 0.
    for (auto [columns, rows] : {std::pair{-1, 5}, std::pair{5, -1}, std::pair{-1, -5}}) {
        // Without this the 19 left by the previous pair would satisfy the check for the next one.
        clearError();
        Matrix m(columns, rows);
        EXPECT_EQ(errorCode(), 19) << columns << " x " << rows;
        EXPECT_EQ(m.columnCount(), 0);
        EXPECT_EQ(m.rowCount(), 0);
        EXPECT_EQ(m.storedElementCount(), 0);
    }
}

TEST_F(MatrixTest, VectorOrientationFollowsTheColumnFlag)
{
    // Bit 0 of the flags word carries the orientation: clear for a column, set for a row.
    Vector column(4, 0, true);
    EXPECT_EQ(column.rowCount(), 4);
    EXPECT_EQ(column.columnCount(), 1);
    EXPECT_EQ(column.flags(), 0);
    EXPECT_TRUE(column.isColumn());

    Vector row(4, 0, false);
    EXPECT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.columnCount(), 4);
    EXPECT_EQ(row.flags() & 1, 1);
    EXPECT_FALSE(row.isColumn());

    // Either index may address a vector element.
    row.storage()[2] = 7.0;
    EXPECT_EQ(*row.elementAddress(2, 0), 7.0);
    EXPECT_EQ(*row.elementAddress(0, 2), 7.0);
    EXPECT_EQ(row.linearIndex(0, 2), 2);
    // Index 4 is one past the last of the four elements, and the address function answers with
    // null, which callers must test for.
    EXPECT_EQ(row.elementAddress(4, 0), nullptr);

    // Column orientation clears the whole flags word; row keeps the other bits.
    Matrix flagged(1, 3, 0, 0x0106);
    // The vector takes over the flags of the matrix. In 0x0106 bit 0 is clear, so it starts as a
    // column; turning it into a row sets that bit and gives 0x0107. Turning it back yields 0, not
    // 0x0106, so the other bits are lost and must be saved by whoever still needs them.
    Vector copied(flagged);
    EXPECT_EQ(copied.flags(), 0x0106);
    copied.setOrientation(false);
    EXPECT_EQ(copied.flags(), 0x0107);
    copied.setOrientation(true);
    EXPECT_EQ(copied.flags(), 0);
}

TEST_F(MatrixTest, SymPacksItsLowerTriangleByColumns)
{
    // Order 3 needs 3 x 4 / 2 = 6 stored elements, not 9.
    TriangularMatrix sym(3);
    EXPECT_EQ(sym.typeCode(), typeSym);
    EXPECT_EQ(sym.storedElementCount(), 6);
    // Storage order (column, row): (0,0) (0,1) (0,2) (1,1) (1,2) (2,2).
    const std::pair<int, int> order[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    // The two indexes may come in either order. Column 1, row 2 lies after the three elements of
    // column 0 and the diagonal element of column 1, so its place is 4, and column 2, row 1 gives
    // 4 too.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sym.linearIndex(order[i].first, order[i].second), i);
        EXPECT_EQ(sym.linearIndex(order[i].second, order[i].first), i);
    }
    EXPECT_EQ(sym.elementAddress(0, 2), sym.storage() + 2);
    EXPECT_EQ(sym.elementAddress(2, 0), sym.storage() + 2);
    EXPECT_EQ(sym.elementAddress(3, 0), nullptr);

    TriangularMatrix negative(-2);
    EXPECT_EQ(errorCode(), 19);
    EXPECT_EQ(negative.order(), 0);
}

TEST_F(MatrixTest, CheckIndexReportsRowThenColumnOneBased)
{
    Matrix m(3, 2);
    (void)m.setName("M", false);
    EXPECT_TRUE(m.checkIndex(2, 1, true));
    // Column 3 is outside, but the last argument false makes this a silent query that leaves no
    // error pending.
    EXPECT_FALSE(m.checkIndex(3, 0, false));
    EXPECT_FALSE(errorPending());

    // The arguments are column then row, counted from 0, while the message shows row then column,
    // counted from 1: column 3, row 0 becomes (1,4).
    EXPECT_FALSE(m.checkIndex(3, 0, true));
    EXPECT_EQ(errorCode(), 132);
    EXPECT_EQ(errorSubject(), "matrix M");
    EXPECT_EQ(errorDetail(), "(1,4)");
    // Position 0 means that the message begins with this text; whatever follows is left open.
    EXPECT_EQ(errorMessageText().toStdString().find("matrix M is not a valid index for (1,4)"), 0u)
        << errorMessageText().toStdString();
}

TEST_F(MatrixTest, VectorCheckIndexUsesTheSumOfBothIndexes)
{
    Vector v(3);
    (void)v.setName("V", false);
    const struct {
        int column, row;
        bool valid;
    } cases[] = {
        {0, 0, true},
        {0, 2, true},
        {2, 0, true},
        {0, 3, false},
        {3, 0, false},
        // Both indexes must be at least 0, so no element outside the storage passes.
        {5, -5, false},
        {-1, 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(v.checkIndex(c.column, c.row, false), c.valid) << c.column << "," << c.row;

    // A vector reports one number, the sum of both indexes counted from 1: 0 + 3 + 1 = 4.
    EXPECT_FALSE(v.checkIndex(0, 3, true));
    EXPECT_EQ(errorCode(), 132);
    EXPECT_EQ(errorSubject(), "vector-series-coefficient V");
    EXPECT_EQ(errorDetail(), "4");
}

TEST_F(MatrixTest, ResizeWithKeepKeepsTheOverlap)
{
    auto m = matrixOf(2, 2, {1, 2, 3, 4});
    // Growing from two rows to three changes the distance between columns, so the kept elements
    // have to move: the 3 at the head of column 1 goes from place 2 to place 3, and the new places
    // get 9.
    m->resize(3, 3, 9.0, true);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(m->columnCount(), 3);
    EXPECT_EQ(storedValues(*m), (std::vector<double>{1, 2, 9, 3, 4, 9, 9, 9, 9}));

    auto plain = matrixOf(2, 2, {1, 2, 3, 4});
    plain->resize(3, 3, 9.0, false);
    EXPECT_EQ(storedValues(*plain), std::vector<double>(9, 9.0));

    // Same size with keep: nothing changes; without keep: refilled.
    m->resize(3, 3, 0.0, true);
    EXPECT_EQ(m->storage()[0], 1.0);
    m->resize(3, 3, 0.0, false);
    EXPECT_EQ(m->storage()[0], 0.0);

    // Shrinking keeps the top-left block.
    auto big = matrixOf(3, 2, {1, 2, 3, 4, 5, 6});
    // Columns (1 2), (3 4), (5 6) cut to two columns of one row leave the first element of the
    // first two columns, 1 and 3.
    big->resize(2, 1, 0.0, true);
    EXPECT_EQ(storedValues(*big), (std::vector<double>{1, 3}));
}

TEST_F(MatrixTest, ResizeRefusals)
{
    // Declared before the scoped hook and the case objects, so it is destroyed after them and the
    // installed pointer stays valid while they exist.
    BuiltInNames workfile;
    matrix_testing::ScopedHook<CurrentWorkfileHook> installed(installCurrentWorkfileHook,
                                                              &workfile);
    // Each case breaks one rule: a dimension of 0, a changed length of a series or of a built-in
    // vector, a vector with two dimensions above 1, and a sym that is not square.
    const struct {
        const char *what;
        std::unique_ptr<BaseMatrix> object;
        int columns, rows;
        int error;
    } cases[] = {
        {"zero columns", std::make_unique<Matrix>(2, 2), 0, 2, 113},
        {"series", std::make_unique<TestSeries>(5), 1, 6, 11},
        {"built-in C", std::make_unique<coefficient>("C", 5, true, true), 1, 6, 11},
        {"vector to 2 x 2", std::make_unique<Vector>(3), 2, 2, 429},
        {"sym to 2 x 3", std::make_unique<TriangularMatrix>(2), 2, 3, 124},
    };
    for (const auto &c : cases) {
        clearError();
        const int oldRows = c.object->rowCount();
        c.object->resize(c.columns, c.rows, 0.0, true);
        EXPECT_EQ(errorCode(), c.error) << c.what;
        EXPECT_EQ(c.object->rowCount(), oldRows) << c.what;
    }
    clearError();
    // The built-in vector keeps its name as the error subject.
    coefficient builtIn("C", 3, true, true);
    builtIn.resize(1, 4, 0.0, false);
    EXPECT_EQ(errorSubject(), "C");
    clearError();
    // Another coefficient vector, and the same length of a series, may be resized.
    coefficient other("B", 3, true, true);
    other.resize(1, 4, 0.0, false);
    TestSeries series(5);
    // The length stays 5, so the series accepts the call, and without keep it is refilled with 2.
    series.resize(1, 5, 2.0, false);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(other.length(), 4);
    EXPECT_EQ(series.storage()[4], 2.0);
}

TEST_F(MatrixTest, VectorResizeTakesTheNewOrientation)
{
    Vector v(3);
    // The arguments are columns, then rows: four columns and one row turn the column vector into a
    // row.
    v.resize(4, 1, 0.0, false);
    EXPECT_FALSE(v.isColumn());
    EXPECT_EQ(v.length(), 4);
    v.resize(1, 1, 0.0, false); // a 1 x 1 result keeps its orientation
    EXPECT_FALSE(v.isColumn());
    v.resize(1, 2, 0.0, false);
    EXPECT_TRUE(v.isColumn());
}

TEST_F(MatrixTest, SymStorageOnlyGrows)
{
    // Shrinking from order 4 to 2 keeps the storage of 10 doubles while 3 are in use. After a
    // resize the storage length is therefore no measure of the element count.
    TriangularMatrix sym(4);
    sym.resizeOrder(2, 1.0, false);
    EXPECT_EQ(sym.storageLength(), 10);
    EXPECT_EQ(sym.storedElementCount(), 3);
    EXPECT_EQ(sym.columnCount(), 2);

    // Growing with keep puts the old triangle back in place: packed (1, 2, 3)
    // of order 2 becomes (1, 2, 0, 3, 0, 0) of order 3.
    TriangularMatrix small(2);
    const double packed[] = {1, 2, 3};
    std::copy_n(packed, 3, small.storage());
    // The old element (1,1), the 3, moves from place 2 to place 3, because column 0 now has a
    // third row that takes place 2 and gets the fill value 0.
    small.resize(3, 3, 0.0, true);
    EXPECT_EQ(storedValues(small), (std::vector<double>{1, 2, 0, 3, 0, 0}));
    small.resizeOrder(3, 5.0, true); // unchanged order with keep: nothing happens
    EXPECT_EQ(small.storage()[2], 0.0);
    // A negative order gives 113 on a resize, unlike the constructor, which reports 19 for it.
    small.resizeOrder(-1, 0.0, false);
    EXPECT_EQ(errorCode(), 113);
}

TEST_F(MatrixTest, NAPlaceholderRoundTrip)
{
    auto m = matrixOf(2, 2, {naValue, 1.5, 1e-37, naValue});
    m->replaceNAWithTiny();
    EXPECT_EQ(storedValues(*m), (std::vector<double>{1e-37, 1.5, 1e-37, 1e-37}));
    m->replaceTinyWithNA();
    // A genuine 1e-37 also comes back as NA: files cannot tell them apart.
    EXPECT_TRUE(isNA(m->storage()[0]));
    EXPECT_EQ(m->storage()[1], 1.5);
    EXPECT_TRUE(isNA(m->storage()[2]));
    EXPECT_TRUE(isNA(m->storage()[3]));

    // The return value is 1 when an NA is found, and error 265 is set along with it; without an NA
    // the result is 0 and no error is raised.
    EXPECT_EQ(m->checkNoNA(), 1);
    EXPECT_EQ(errorCode(), 265);
    clearError();
    auto clean = matrixOf(1, 2, {1, 2});
    EXPECT_EQ(clean->checkNoNA(), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(MatrixTest, FillAndReplaceValueOverTheStorage)
{
    auto m = matrixOf(2, 2, {1, naValue, 1, 2});
    // NA can be given as the value to look for. The two calls turn 1, NA, 1, 2 first into 1, 0, 1,
    // 2 and then into 5, 0, 5, 2.
    m->replaceValue(naValue, 0.0);
    m->replaceValue(1.0, 5.0);
    EXPECT_EQ(storedValues(*m), (std::vector<double>{5, 0, 5, 2}));
    m->fillNA();
    for (double x : storedValues(*m))
        EXPECT_TRUE(isNA(x));
}

TEST_F(MatrixTest, ColumnPointersAddressLogicalRows)
{
    // Columns (1 2 3) and (4 5 6).
    auto m = matrixOf(2, 3, {1, 2, 3, 4, 5, 6});
    const ColumnPointers plain = m->columnPointers(0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.columnCount(), 2);
    EXPECT_EQ(plain[1][0], 4.0);
    EXPECT_EQ(plain[0][2], 3.0);
    // Origin -1: 1-based rows, entry 1 is row 0, without a pointer before the column.
    const ColumnPointers oneBased = m->columnPointers(-1);
    EXPECT_EQ(oneBased[0][1], 1.0);
    EXPECT_EQ(oneBased[1][3], 6.0);
    // The start pointer stays at the true head of the column and the origin is applied on access,
    // so no pointer outside the storage is formed.
    EXPECT_EQ(oneBased[1].start, m->storage() + 3);
    // Writing through an entry writes the element.
    plain[1][1] = 50.0;
    EXPECT_EQ(m->storage()[4], 50.0);

    // Row origin 10: origin 10 gives the plain stored columns, origin 0 the
    // rows by observation number.
    Matrix covering(2, 3, 10);
    std::copy_n(m->storage(), 6, covering.storage());
    const ColumnPointers stored = covering.columnPointers(10);
    EXPECT_EQ(stored[0][0], 1.0);
    EXPECT_EQ(stored[1][2], 6.0);
    const ColumnPointers byObservation = covering.columnPointers(0);
    EXPECT_EQ(byObservation[0][10], 1.0);
    EXPECT_EQ(byObservation[1][12], 6.0);
    EXPECT_EQ(elementValue(covering, 1, 2), 6.0); // element access stays 0-based stored

    // The sym offers no column pointers.
    TriangularMatrix sym(2);
    // The call goes through the base class vmatrix. A packed triangle has no full columns to point
    // to, so the result tests false and error 200 is set.
    EXPECT_FALSE(static_cast<const vmatrix &>(sym).columnPointers(0));
    EXPECT_EQ(errorCode(), 200);
}

TEST_F(MatrixTest, ElementValueIsNAOutsideOrWhileAnErrorIsPending)
{
    auto m = matrixOf(1, 2, {3, 4});
    EXPECT_EQ(elementValue(*m, 0, 1), 4.0);
    EXPECT_TRUE(isNA(elementValue(*m, 1, 5)));
    setErrorCode(errSyntax);
    // The index is valid and held 4 a moment ago, so an NA from this function may mean a pending
    // error as well as a missing value or a bad index.
    EXPECT_TRUE(isNA(elementValue(*m, 0, 1)));
}

// Copies come back as the base type nobject, owned by the caller. The type code tells which kind
// was made and so which cast fits.
TEST_F(MatrixTest, CopyMakesTheKindOfTheTypeCode)
{
    auto m = matrixOf(2, 1, {1, 2});
    std::unique_ptr<nobject> copy(m->copy("B"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->typeCode(), typeMatrix);
    EXPECT_STREQ(copy->name(), "B");
    EXPECT_EQ(storedValues(static_cast<Matrix &>(*copy)), (std::vector<double>{1, 2}));

    coefficient coef(3);
    coef.storage()[2] = 8.0;
    std::unique_ptr<nobject> coefCopy(coef.copy(vstring()));
    ASSERT_TRUE(coefCopy);
    EXPECT_EQ(coefCopy->typeCode(), typeCoef);
    EXPECT_EQ(coefCopy->name()[0], '\0');
    EXPECT_EQ(static_cast<coefficient &>(*coefCopy).storage()[2], 8.0);

    TriangularMatrix sym(2);
    sym.storage()[1] = 2.0;
    std::unique_ptr<nobject> symCopy(sym.copy(vstring()));
    ASSERT_TRUE(symCopy);
    EXPECT_EQ(symCopy->typeCode(), typeSym);
    EXPECT_EQ(static_cast<TriangularMatrix &>(*symCopy).storage()[1], 2.0);

    TestSeries series(10, {1, 2, 3});
    std::unique_ptr<nobject> seriesCopy(series.copy(vstring()));
    ASSERT_TRUE(seriesCopy);
    EXPECT_EQ(seriesCopy->typeCode(), typeSeries);
    EXPECT_EQ(static_cast<Vector &>(*seriesCopy).storage()[2], 3.0);
}

TEST_F(MatrixTest, ConvertToVectorNeedsOneDimension)
{
    // Three columns and one row make a row vector; a matrix with neither dimension equal to 1
    // gives null and error 134.
    auto row = matrixOf(3, 1, {1, 2, 3});
    std::unique_ptr<Vector> v(row->convertToVector());
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->isColumn());
    EXPECT_EQ(storedValues(*v), (std::vector<double>{1, 2, 3}));

    auto square = matrixOf(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(square->convertToVector(), nullptr);
    EXPECT_EQ(errorCode(), 134);
}

TEST_F(MatrixTest, SymmetryTestToleratesRelativeRounding)
{
    // a(0,1) = 1 and a(1,0) = 1 + d: symmetric within 1e-10 x (|a| + 1) = 2e-10.
    const struct {
        double other;
        int symmetric;
    } cases[] = {{1 + 1e-11, 1}, {1 + 1e-9, 0}, {naValue, 1}};
    for (const auto &c : cases) {
        auto m = matrixOf(2, 2, {5, c.other, 1, 5});
        EXPECT_EQ(m->isSymmetric(), c.symmetric) << c.other;
    }
    // A matrix that is not square is reported as not symmetric.
    EXPECT_EQ(matrixOf(2, 1, {1, 2})->isSymmetric(), 0);
}

TEST_F(MatrixTest, CoefficientLeavesTheWorkfileWhenDestroyed)
{
    // A workfile list that the named coefficient vector joins, and its
    // object-holder window that hears of the vector leaving.
    struct Workfile : CurrentWorkfileHook {
        bool hasCurrentWorkfile() override { return true; }
        objectList *workfileObjectList() override { return &objects; }
        objectList objects{0, true};
    } workfile;
    struct HolderWindow : WindowHook {
        // The name is copied into a string because the object is being destroyed and its own text
        // will be gone when the test looks.
        void removeFromWorkfile(nobject &obj) override { removed.push_back(obj.name()); }
        std::vector<std::string> removed;
    } window;
    {
        matrix_testing::ScopedHook<CurrentWorkfileHook> current(installCurrentWorkfileHook,
                                                                &workfile);
        matrix_testing::ScopedHook<WindowHook> windows(installWindowHook, &window);
        coefficient coef("C", 751, true, true);
        EXPECT_EQ(coef.length(), 751);
        EXPECT_TRUE(coef.isColumn());
        // Construction alone put the named vector into the list; the test makes no call to add it.
        EXPECT_EQ(workfile.objects.count(), 1);
    }
    EXPECT_EQ(window.removed, std::vector<std::string>{"C"});
    EXPECT_EQ(workfile.objects.count(), 0);
}

} // namespace
} // namespace zolvin
