// matrix_views_test.cpp: the descriptive statistics and covariance tables of matrices against an
// independent computation (output/test_data/matrix_statistics_fixture.py).
#include "output/matrix_views.h"

#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_views.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zolvin {
namespace {

// Checks the statistics table, the covariance and correlation tables and the element sheet against
// numbers worked out beforehand. Apart from a small sym and an empty matrix, the input is one 30 x
// 3 matrix with a single NA. Finished tables are read back through two helpers, one for numbers
// and one for texts. The fixture installs a fixed clock before a test, and afterwards takes away
// the clock, the view hook and a pending error, since these outlive a test and would reach the
// next one.
constexpr double relative = 1e-12;

// A 30 x 3 matrix named M: column 1 (7i mod 13) + (i mod 2)/2, column 2
// (i^2 mod 17) - 5 with NA in row 6, column 3 (11i mod 19)/4, i = 0..29.
std::unique_ptr<Matrix> fixtureMatrix()
{
    // The constructor takes the columns first, then the rows. The storage runs column by column,
    // so with 30 rows column c begins at index 30 * c.
    auto m = std::make_unique<Matrix>(3, 30);
    for (int i = 0; i < 30; ++i) {
        // Dividing by 2.0 keeps the half of odd i: i = 11 gives 77 % 13 + 0.5 = 12.5, the maximum
        // expected for this column.
        m->storage()[i] = i * 7 % 13 + (i % 2) / 2.0;
        // Without the NA, i = 5 would give 25 % 17 - 5 = 3. With it this column counts 29 values
        // while the other two count 30.
        m->storage()[30 + i] = i == 5 ? naValue : (i * i) % 17 - 5;
        m->storage()[60 + i] = (i * 11 % 19) / 4.0;
    }
    (void)m->setName("M", false);
    return m;
}

// The number of a table cell; NA for a cell without one.
double numberAt(Table &table, int col, int row)
{
    // The cast gives null both for a missing cell and for a cell of another kind, so either one
    // reads as NA.
    const auto *number = dynamic_cast<const numCell *>(table.getCell(col, row));
    return number ? number->value() : naValue;
}

std::string matrixViewTextAt(Table &table, int col, int row)
{
    const auto text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string("<none>");
}

// Each test gets its own fixture object and with it its own clock, installed by address.
class MatrixViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table makers return null while an error is pending, so an error left from elsewhere
        // would fail the test before it begins.
        clearError();
        platform::installClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of this object and must be uninstalled before the object is
        // destroyed.
        platform::installClock(nullptr);
        installMatrixViewHook(nullptr);
        clearError();
    }
    platform::TestClock clock{1767323040}; // 2026-01-02 03:04:00 UTC
};

TEST_F(MatrixViewsTest, StatisticsOfEachColumnAgainstReference)
{
    const auto m = fixtureMatrix();
    const auto table = makeMatrixStatisticsTable(*m);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->title().toStdString(), "M");
    // The date line is made from the program clock, so the exact text holds only under the
    // installed test clock.
    EXPECT_EQ(matrixViewTextAt(*table, 0, 0), "Date: 01/02/26   Time: 03:04");
    EXPECT_EQ(table->columnWidth(0), 140);
    EXPECT_EQ(table->columnWidth(1), 120);
    const std::pair<int, const char *> labels[] = {
        {3, " Mean"},         {4, " Median"},        {7, " Std. Dev."},    {11, " Jarque-Bera"},
        {12, " Probability"}, {15, " Sum Sq. Dev."}, {17, " Observations"}};
    for (const auto &[row, label] : labels)
        EXPECT_EQ(matrixViewTextAt(*table, 0, row), label) << row;
    // Per column (the fixture script): mean, median, maximum, minimum, sd,
    // skewness, kurtosis, Jarque-Bera, its probability, sum, sum of squared
    // deviations, count.
    const std::array<std::array<double, 12>, 3> expected = {{
        {5.9833333333333334, 6.25, 12.5, 0, 3.880728987093065, -0.015325222559998644,
         1.7829996748746011, 1.8525365514267258, 0.39602882668682382, 179.5, 436.74166666666667,
         30},
        {3.0689655172413794, 3, 11, -5, 5.8488767815633906, 0.018857869705110952,
         1.4440274020611492, 2.9271551197308021, 0.23140691997171492, 89, 957.86206896551721, 29},
        {2.1916666666666669, 2.25, 4.5, 0, 1.4091501066204783, -0.014818047258131529,
         1.7339977924095904, 2.0045498596524594, 0.3670434924810933, 65.75, 57.585416666666667, 30},
    }};
    // Table rows of the twelve expected values, in the order of the reference arrays. Rows 10, 13
    // and 16 hold none of them, so the row cannot be computed from k.
    const int rows[12] = {3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 17};
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(matrixViewTextAt(*table, col + 1, 2), "C" + std::to_string(col + 1));
        for (int k = 0; k < 12; ++k) {
            const double want = expected[col][k];
            // The tolerance is relative above 1 and absolute below it: about 9.6e-10 for 957.86,
            // but 1e-12 for a skewness of -0.015, where a relative bound would be far tighter.
            EXPECT_NEAR(numberAt(*table, col + 1, rows[k]), want,
                        relative * std::max(1.0, std::fabs(want)))
                << "column " << col + 1 << ", row " << rows[k];
        }
    }
    EXPECT_TRUE(table->rowFlags(18) & 0x10); // hidden after the count
    EXPECT_FALSE(table->rowFlags(17) & 0x10);
}

TEST_F(MatrixViewsTest, SymIsSummarisedThroughItsSquareAndEmptyMatrixShowsOnlyTitle)
{
    TriangularMatrix s(2);
    // The three stored elements stand for the square with rows (1, 2) and (2, 5). The off-diagonal
    // 2 is stored once but counts in both columns.
    s.storage()[0] = 1;
    s.storage()[1] = 2;
    s.storage()[2] = 5;
    const auto table = makeMatrixStatisticsTable(s);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(numberAt(*table, 2, 3), 3.5); // column 2 of the square: (2, 5)
    EXPECT_EQ(numberAt(*table, 1, 14), 3);  // column 1: 1 + 2

    // Two columns and no rows: the table is still made and titled, then every row is hidden before
    // any statistics are computed.
    Matrix empty(2, 0);
    (void)empty.setName("E", false);
    const auto bare = makeMatrixStatisticsTable(empty);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->title().toStdString(), "E");
    for (int row = 0; row < bare->rowCount(); ++row)
        EXPECT_TRUE(bare->rowFlags(row) & 0x10) << row;
}

TEST_F(MatrixViewsTest, CovarianceAndCorrelationTablesOverCompleteRows)
{
    const auto m = fixtureMatrix();
    // A row with an NA drops out for all columns, so each element rests on 29 rows. The variance
    // of column 1 is therefore 14.6189 and not 436.7417 / 30 = 14.5581, while column 2 gives
    // 957.8621 / 29 = 33.0297.
    const double covariance[3][3] = {{14.618906064209275, 2.6646848989298455, 1.3916468489892984},
                                     {2.6646848989298455, 33.029726516052321, 0.78478002378121281},
                                     {1.3916468489892984, 0.78478002378121281, 1.8345719381688466}};
    // Each element is the covariance over the root of the two variances: 2.6647 / sqrt(14.6189 *
    // 33.0297) = 0.1213 for columns 1 and 2.
    const double correlation[3][3] = {{1, 0.12126512928020089, 0.26872262284423232},
                                      {0.12126512928020089, 1, 0.10081567860240906},
                                      {0.26872262284423232, 0.10081567860240906, 1}};
    for (bool isCorrelation : {false, true}) {
        SCOPED_TRACE(isCorrelation ? "correlation" : "covariance");
        MatrixCovaTable table(*m, isCorrelation);
        // The constructor cannot return a failure. It leaves the error pending and the table
        // without cells, so this is checked before any cell is read.
        ASSERT_EQ(errorCode(), errNone);
        EXPECT_EQ(table.title().toStdString(),
                  isCorrelation ? "Correlation Matrix" : "Covariance Matrix");
        // Three matrix columns and the label column; the rows are counted the same way.
        EXPECT_EQ(table.columnCount(), 4);
        EXPECT_EQ(table.rowCount(), 4);
        EXPECT_TRUE(table.isCellEmpty(0, 0, true));
        EXPECT_EQ(matrixViewTextAt(table, 2, 0), "C2");
        EXPECT_EQ(matrixViewTextAt(table, 0, 3), "C3");
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const double want = isCorrelation ? correlation[row][col] : covariance[row][col];
                EXPECT_NEAR(numberAt(table, col + 1, row + 1), want,
                            relative * std::max(1.0, std::fabs(want)));
            }
    }
}

// The installed views answer the statistics and moment tables and the
// spreadsheet of the elements.
TEST_F(MatrixViewsTest, InstalledHookMakesTheTables)
{
    // Has to come before the first matrixViewHook() call below, as the views are reached only
    // through the installed hook.
    installMatrixViews();
    const auto m = fixtureMatrix();
    // The hook hands out a bare pointer that the caller owns, hence the unique_ptr around each
    // result.
    std::unique_ptr<viewObject> statistics(
        matrixViewHook().makeMatrixView(*m, MatrixViewKind::statistics));
    EXPECT_NE(dynamic_cast<DenseTable *>(statistics.get()), nullptr);
    std::unique_ptr<viewObject> correlation(
        matrixViewHook().makeMatrixView(*m, MatrixViewKind::correlation));
    EXPECT_NE(dynamic_cast<MatrixCovaTable *>(correlation.get()), nullptr);
    // The test opens no workfile. Without a current one, the sheet is a filled copy of the
    // elements and not a live table.
    std::unique_ptr<viewObject> sheet(matrixViewHook().makeMatrixView(*m, MatrixViewKind::sheet));
    auto *table = dynamic_cast<DenseTable *>(sheet.get());
    ASSERT_NE(table, nullptr);
    for (int col = 0; col < m->columnCount(); ++col)
        for (int row = 0; row < m->rowCount(); ++row) {
            const double element = *m->elementAddress(col, row);
            // NA is tested with isNA and not by comparison. numberAt answers NA whether the cell
            // holds one or has no number at all.
            if (isNA(element)) {
                EXPECT_TRUE(isNA(numberAt(*table, col + 1, row + 1)));
            } else {
                // The elements are copied and not computed, so they must match exactly, without a
                // tolerance.
                EXPECT_EQ(numberAt(*table, col + 1, row + 1), element);
            }
        }
}

} // namespace
} // namespace zolvin
