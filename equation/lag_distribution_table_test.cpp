// Tests of the lag distribution block of the estimation output: a two-term PDL equation's
// groups rendered as text against testdata/lag_distribution_block.txt, written by hand.
#include "equation/lag_distribution_table.h"

#include "equation/equation_object.h"
#include "equation/estimation_output_table.h"
#include "equation/estimation_results.h"
#include "output/cell.h"
#include "output/dense_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zolvin {
namespace {

// The estimation output table of an equation with PDL groups: the 6-column
// layout with the widths the terminal shows, rows enough for both tests.
std::unique_ptr<DenseTable> lagTable()
{
    Equation sized;
    EXPECT_TRUE(sized.acceptEstimation({std::make_unique<EqEstimates>(&sized, 1, 1)}));
    sized.results()->pdlStandardErrors = std::make_unique<std::vector<double>>(20, 0.0);
    auto table = std::make_unique<ExtendedRegTable>(sized, 0);
    EXPECT_EQ(table->columnCount(), 6);
    return table;
}

std::string goldenText(const char *name)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Y C PDL(X,4,2) PDL(Z,2,1): k = 6 estimates, then 5 + 3 lag values. The
// columns are 19, 12, 2, 12, 14 and 12 characters wide: the headings "i",
// "Coefficient", "Std. Error" and "T-Statistic" each end a blank or more
// before the next begins.
// The golden bars, worked by hand: in the 19-character column the reference
// mark 245 is the last character and a mark m sits (|m - 245| * 18 + 127) /
// 253 characters to its left. X: scale 220 / 1.5, offset 10, so 0.5, 1, 1.5
// have the marks 83, 156, 230 at characters 6, 12, 17 and the zero 10 at 1.
// Z: scale 110, offset 120, so -1, 0.5, 1 have 10, 175, 230 at 1, 13, 17
// and the zero 120 at 9.
// X's lags 0.5 1 1.5 1 0.5 with standard errors 0.25 and the sum 4.5 (SE
// 0.5); Z's lags -1 0.5 1 with standard errors 0.5, 0.25 and 0 (NA t) and
// the sum 0.5 (SE 0.125).
TEST(LagDistributionTable, GroupsMatchTheHandWrittenBlock)
{
    Equation equation;
    equation.coefficientLabels =
        vstring("C PDL01 PDL02 PDL03 PDL04 PDL05 @ X X(-1) X(-2) X(-3) X(-4) @ Z Z(-1) Z(-2) ");
    ASSERT_TRUE(equation.acceptEstimation({std::make_unique<EqEstimates>(&equation, 6, 14)}));
    EqEstimates &results = *equation.results();
    const std::vector<double> values = {9, 9, 9, 9, 9, 9, 0.5, 1, 1.5, 1, 0.5, -1, 0.5, 1};
    results.values() = values;
    results.statistics->setValue(15, 6);
    results.pdlStandardErrors = std::make_unique<std::vector<double>>(
        std::vector<double>{0.25, 0.25, 0.25, 0.25, 0.25, 4.5, 0.5, 0.5, 0.25, 0, 0.5, 0.125, 0});
    auto table = lagTable();
    EXPECT_EQ(writeLagDistributions(*table, 2, equation), 2 + 2 * 5 + 5 + 3);
    table->hideRowsFrom(2 + 2 * 5 + 5 + 3);
    EXPECT_EQ(table->toDisplayText().toStdString(), goldenText("lag_distribution_block.txt"));

    // The bar marks of X(-1): 1 on the scale 10 + 220 * v / 1.5, its
    // neighbours 0.5 and 1.5, the zero at 10.
    const auto *bar = dynamic_cast<const graphCell *>(table->getCell(0, 5));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mark(0), 156);
    EXPECT_EQ(bar->mark(3), 245);
    EXPECT_EQ(bar->mark(6), 10);
    EXPECT_EQ(bar->mark(8), 83);
    EXPECT_EQ(bar->mark(9), 230);
    for (int i : {1, 2, 4, 5, 7})
        EXPECT_EQ(bar->mark(i), barMarkUnset) << i;
}

TEST(LagDistributionTable, EqualValuesHaveNoScaleAndMissingArraysWriteNothing)
{
    Equation equation;
    equation.coefficientLabels = vstring("PDL01 @ X X(-1) ");
    ASSERT_TRUE(equation.acceptEstimation({std::make_unique<EqEstimates>(&equation, 1, 3)}));
    equation.results()->values() = {0, 0, 0};
    equation.results()->statistics->setValue(15, 1);
    auto table = lagTable();
    // Without a PDL array nothing is written.
    EXPECT_EQ(writeLagDistributions(*table, 0, equation), 0);

    equation.results()->pdlStandardErrors =
        std::make_unique<std::vector<double>>(std::vector<double>{0, 0, 0, 0, 0});
    EXPECT_EQ(writeLagDistributions(*table, 0, equation), 7);
    for (int row : {2, 3}) {
        const auto *bar = dynamic_cast<const graphCell *>(table->getCell(0, row));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->mark(0), 0);
        EXPECT_EQ(bar->mark(6), barMarkUnset);
    }

    // Labels promising more lags than the results hold stop at the values.
    equation.coefficientLabels = vstring("PDL01 @ X X(-1) X(-2) X(-3) X(-4) X(-5) X(-6) ");
    auto other = lagTable();
    EXPECT_EQ(writeLagDistributions(*other, 0, equation), 7);
}

} // namespace
} // namespace zolvin
