// equality_tests.cpp: the tests of equal means, medians and variances by classification and
// between series: the groups, the table of each test and the registration of the two views.
#include "stats/category/equality_tests.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "output/dense_table.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/category/by_stat_options.h"
#include "stats/category/by_stat_test_options.h"
#include "stats/category/category_options_internal.h"
#include "stats/category/cell_anova.h"
#include "stats/category/cell_statistics.h"
#include "stats/category/classify_by_internal.h"
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Cell flag bytes of the test tables.
constexpr int testLeft = 0;
// Each nonzero flag is a separate bit, so callers join them with |: a right-aligned heading with a
// rule below is 0x02 | 0x10 = 0x12. testLeft sets no bit at all.
constexpr int testRight = 0x02;
constexpr int testCentred = 0x04;
constexpr int testRuleUnder = 0x10;
constexpr int testRuleRight = 0x80;
constexpr int testColumnWidth = 110;
// Number formats (w.d): values best fit in 9, probabilities 9.4, counts 11.0.
constexpr double testValueFormat = -9.0;
constexpr double testProbabilityFormat = 9.4;
constexpr double testCountFormat = 11.0;
// The most values the members of a group may stack into one.
constexpr long maxStackedValues = 4000000;

// The groups of one test: the values per entry of a cell grid, and between
// series the members' labels and values.
struct TestGroups {
    // Entry i belongs to entry i of the grid, so the two must be built to the same length and
    // order. By classification an entry is an observation, and excluded ones stay in place, NA or
    // not; between series the members' values follow each other without gaps.
    std::vector<double> data;                 // the value of every entry of the grid
    LabeledMesh grid{0};                      // one cell per group
    // Also the switch between the two modes: between() looks only at whether this is empty, so
    // adding a label changes the title, the label column and the source of the statistics.
    std::vector<vstring> memberLabels;        // between series: one per member, else empty
    // Holds the same numbers as data, split by member. The means and variance accumulators read
    // this form, while the median tests and the Siegel-Tukey ranks read the stacked data through
    // the grid.
    std::vector<std::vector<double>> members; // between series: each member's non-NA values

    bool between() const { return !memberLabels.empty(); }
    // The first column of values: after the classifiers' label columns, or
    // after the members' label column.
    int valueColumn() const { return between() ? 1 : std::max(grid.dimensionCount(), 1); }
};

// The list layout of the category statistics: every label on its row.
MeshLayoutFormat listLayout(int statisticsPerCell)
{
    // The same statistics count has to be used for sizing a table and for drawing its frame, or
    // the frame and the value columns would disagree.
    MeshLayoutFormat layout;
    layout.listForm = 1;
    layout.statisticsPerCell = statisticsPerCell;
    layout.labelsOnce = 0;
    layout.listMargins = 0;
    return layout;
}

// "Test for Equality of <what> of <name>" with the classifiers and the
// sample lines, or "... Between Series" with the standard header; then a
// rule over columns 0-4. Answers the next row.
int writeTestTitle(DenseTable &table, const char *what, const vstring &name, const vstring &byText,
                   const sample &smpl, bool between)
{
    // Between series, name and byText are not used, which is why makeTestBetween can pass empty
    // strings for them.
    int row = 0;
    if (between) {
        table.setTextWithFlags(
            0, row++, vstring("Test for Equality of ") + what + " Between Series", testLeft);
        table.writeStandardHeader(&smpl, row, false);
    } else {
        table.writeWrappedText(row, vstring("Test for Equality of ") + what + " of " + name);
        ++row;
        table.writeWrappedText(row, "Categorized by values of " + byText);
        ++row;
        addDateAndSampleLines(table, smpl, row, false);
    }
    // The rule takes a row of its own, hence the + 1 in the result. Columns 0 to 4 are the ones
    // writeTestRow fills, so every table needs at least five columns.
    table.drawRule(row, 0, 4);
    return row + 1;
}

// The group label column(s) of the statistics block: the grid's frame on
// the heading row, and between series the heading over the member labels.
void writeGroupFrame(DenseTable &table, int row, const TestGroups &groups,
                     const MeshLayoutFormat &layout)
{
    // In both modes the headings stand on the given row and the groups start one row below; the
    // callers write their statistics on that assumption.
    if (!groups.between()) {
        layout.drawFrame(groups.grid, table, row);
        return;
    }
    // Label g lands on row + 1 + g, next to the statistics of cell g. This holds only while the
    // members and the cells of the grid are in the same order.
    table.setTextWithFlags(0, row, "Variable", testCentred | testRuleUnder | testRuleRight);
    for (int g = 0; g < static_cast<int>(groups.memberLabels.size()); ++g)
        table.setTextWithFlags(0, row + 1 + g, groups.memberLabels[g], testCentred | testRuleRight);
}

// A test row without df.
void writeTestRow(DenseTable &table, int row, const char *label, const vstring &df, double value,
                  double probability)
{
    // Column 1 stays empty and the df goes to column 2. It is passed as text so that the rank-sum
    // tests can leave it blank where the chi-square rows pass a number.
    table.setTextWithFlags(0, row, label, testLeft);
    table.setTextWithFlags(2, row, df, testRight);
    table.setNumberWithFlags(3, row, value, testValueFormat, testRight);
    table.setNumberWithFlags(4, row, probability, testProbabilityFormat, testRight);
}

vstring integerText(int n)
{
    return vstring(std::to_string(n));
}

// ---- Means -----------------------------------------------------------------------------------

DenseTable *testMeans(const TestGroups &groups, const vstring &name, const vstring &byText,
                      const sample &smpl)
{
    // The statistics are computed before the table is made, so an error in the data returns null
    // without any table being built. Every writer below takes the first free row and answers the
    // next one, which makes the order of the calls the order on the page.
    const LabeledMesh &grid = groups.grid;
    BaseCellAnova anova(grid.cellCount());
    if (groups.between())
        anova.computeFromMembers(groups.members, groups.memberLabels, 0);
    else
        anova.computeFromCells(groups.data, grid);
    if (errorPending())
        return nullptr;
    const MeshLayoutFormat layout = listLayout(4);
    // Five is the lower limit because the test rows and the title rule reach column 4, even when
    // the grid's own layout is narrower.
    const int columns = groups.between() ? 5 : std::max(5, layout.columnCount(grid));
    // The height is an allowance rather than an exact count: the fixed part leaves room for title,
    // tests and headings, and hideRowsFrom cuts off what remains unused.
    const int rows = groups.between() ? anova.groups + 29 : layout.rowCount(grid) + 30;
    // The unique_ptr owns the table until release() at the end, so each early return frees it.
    auto table = std::make_unique<DenseTable>(columns, rows, testColumnWidth, false);
    if (errorPending())
        return nullptr;
    int row = writeTestTitle(*table, "Means", name, byText, smpl, groups.between());
    row = anova.writeTestHeader(*table, row);
    row = anova.writeFRows(*table, row, "Anova F-statistic", true);
    row = anova.writeAnovaTable(*table, row);
    if (groups.between()) {
        row = anova.writeMemberStatistics(*table, row, "Variable");
    } else {
        row = anova.writeCellStatistics(*table, row, grid, layout);
        // The increment puts the closing rule inside the visible part; the rows hidden below start
        // after it.
        table->addDoubleRule(row++);
    }
    table->hideRowsFrom(row);
    // An error raised while writing also discards the table: the caller receives either a complete
    // table, which it then owns, or null.
    return errorPending() ? nullptr : table.release();
}

// ---- Medians ---------------------------------------------------------------------------------

// The median tests and their category statistics from the row on; answers
// the next free row.
int writeMedianTests(DenseTable &table, int row, const TestGroups &groups)
{
    // All tests here work on data and grid alone, in both modes; the members' separate vectors are
    // not needed because stackMembers has already stacked them.
    const LabeledMesh &grid = groups.grid;
    const std::vector<double> &data = groups.data;
    // 1. counts and the median test
    std::vector<int> counts;
    // The counts are used again in the statistics block, where they tell an empty cell from a cell
    // with no value above the overall median.
    countPerCell(data, counts, grid);
    std::vector<double> marginMedians;
    std::vector<int> marginAbove;
    double chiSquare = naValue, adjusted = naValue;
    int df = 0;
    // Fills both margin vectors, the two statistics and df. The last entry of each margin vector
    // is the overall figure, read by back() for the "All" row.
    medianChiSquare(data, grid, marginMedians, marginAbove, chiSquare, adjusted, df);
    if (errorPending())
        return row;
    const int cells = grid.cellCount();
    std::vector<double> medians(cells, naValue);
    std::vector<int> above(cells, 0);
    // Picks the cells' own figures out of the margin vectors into cell order, so that medians[c]
    // and above[c] match counts[c].
    grid.gatherFromMargins(medians, marginMedians);
    grid.gatherCountsFromMargins(above, marginAbove);
    // 2. ranks and normal scores
    RankCellAnova ranks(cells);
    std::vector<double> rankValues;
    // The ranks written to rankValues are the input of computeNormalScores, so this call has to
    // come first.
    ranks.computeRanks(data, grid, {}, 0, rankValues);
    RankCellAnova scores(cells);
    scores.computeNormalScores(rankValues, grid, {});
    if (errorPending())
        return row;
    // 3. the rank-sum test of two cells
    row = ranks.writeTestHeader(table, row);
    // z and p are shared by the tests below. Each test overwrites them, so its row must be written
    // before the next test runs.
    double z = naValue, p = naValue;
    std::vector<double> meanRanks;
    // The rank-sum test compares exactly two groups; with three or more cells its rows are left
    // out and Kruskal-Wallis is the rank test that remains.
    if (cells == 2) {
        ranks.mannWhitneyTest(z, p, meanRanks, true, false);
        writeTestRow(table, row++, "Wilcoxon/Mann-Whitney", vstring(), z, p);
        // Same test again with the last argument true, which gives the tie-adjusted row. meanRanks
        // is only an output the call requires; the table takes its mean ranks from ranks.means.
        ranks.mannWhitneyTest(z, p, meanRanks, true, true);
        writeTestRow(table, row++, "Wilcoxon/Mann-Whitney (tie-adj.)", vstring(), z, p);
    }
    // 4. the median chi-square
    const auto chiTail = [df](double x) {
        // Upper tail of the chi-square distribution: with df 1 and a statistic of 3.84 the CDF is
        // about 0.95 and the probability about 0.05. df is captured by value, so the lambda must
        // be created after medianChiSquare has set it; with df still 0 every probability would be
        // NA.
        return df > 0 && !isNA(x) ? 1.0 - chiSquareCdf(x, df) : naValue;
    };
    // Without degrees of freedom there is nothing to test, so the statistic is shown as NA
    // together with its probability.
    writeTestRow(table, row++, "Med. Chi-square", integerText(df), df > 0 ? chiSquare : naValue,
                 chiTail(chiSquare));
    writeTestRow(table, row++, "Adj. Med. Chi-square", integerText(df), df > 0 ? adjusted : naValue,
                 chiTail(adjusted));
    // 5-6. Kruskal-Wallis and van der Waerden
    int kwDf = 0;
    // The false and true calls differ in the tie adjustment only, as for the rank-sum test above.
    // kwDf is set by each call and printed with its own row.
    ranks.kruskalWallisTest(z, p, kwDf, false);
    writeTestRow(table, row++, "Kruskal-Wallis", integerText(kwDf), z, p);
    ranks.kruskalWallisTest(z, p, kwDf, true);
    writeTestRow(table, row++, "Kruskal-Wallis (tie-adj.)", integerText(kwDf), z, p);
    // Runs on the accumulator of normal scores, not on the one of ranks.
    scores.vanDerWaerdenTest(z, p, kwDf);
    writeTestRow(table, row++, "van der Waerden", integerText(kwDf), z, p);
    // 7. the heading of the category statistics
    const int v = groups.valueColumn();
    // The value columns start at v, behind the labels. With two classifiers the labels fill
    // columns 0 and 1, Count is in column 2 and Mean Score in column 6, which is the last of the 2
    // + 5 columns testMedians allots.
    table.drawRule(row, 0, 4);
    row += 2;
    table.setTextWithFlags(0, row++, "Category Statistics", testLeft);
    table.addDoubleRule(row++);
    table.setTextWithFlags(v - 1, row, "", testRight | testRuleRight);
    // Upper half of a two-line heading: with "Median" on the next row it reads "> Overall Median".
    // That sets the count of values above the overall median apart from the cell's own median one
    // column to the left.
    table.setTextWithFlags(v + 2, row++, "> Overall", testRight);
    writeGroupFrame(table, row, groups, listLayout(5));
    const char *names[] = {"Count", "Median", "Median", "Mean Rank", "Mean Score"};
    for (int i = 0; i < 5; ++i)
        table.setTextWithFlags(v + i, row, names[i], testRight | testRuleUnder);
    ++row;
    // 8. one row per cell, then all
    for (int c = 0; c < cells; ++c, ++row) {
        table.setNumberWithFlags(v, row, counts[c], testCountFormat, testRight);
        table.setNumberWithFlags(v + 1, row, medians[c], testValueFormat, testRight);
        // above[c] starts at 0, so an empty cell would otherwise print 0 as if it had values and
        // none of them lay above the median.
        if (counts[c] == 0)
            table.setTextWithFlags(v + 2, row, "NA", testRight);
        else
            table.setNumberWithFlags(v + 2, row, above[c], testCountFormat, testRight);
        table.setNumberWithFlags(v + 3, row, ranks.means[c], testValueFormat, testRight);
        table.setNumberWithFlags(v + 4, row, scores.means[c], testValueFormat, testRight);
    }
    // After the loop row is one past the last cell, so row - 1 is the last cell's row; the rule
    // under it sets off the "All" row.
    table.addCellFlags(row - 1, 0, v + 4, testRuleUnder);
    table.setTextWithFlags(v - 1, row, "All", testCentred | testRuleRight);
    table.setNumberWithFlags(v, row, ranks.total, testCountFormat, testRight);
    table.setNumberWithFlags(v + 1, row, marginMedians.back(), testValueFormat, testRight);
    table.setNumberWithFlags(v + 2, row, marginAbove.back(), testCountFormat, testRight);
    table.setNumberWithFlags(v + 3, row, ranks.grandMean, testValueFormat, testRight);
    table.setNumberWithFlags(v + 4, row, scores.grandMean, testValueFormat, testRight);
    // The increment leaves the "All" row first: with "All" on row 30 the double rule is on 31 and
    // the answer is 32.
    table.addDoubleRule(++row);
    return row + 1;
}

DenseTable *testMedians(const TestGroups &groups, const vstring &name, const vstring &byText,
                        const sample &smpl)
{
    const LabeledMesh &grid = groups.grid;
    // One column per classifier, or one for the member labels, plus the five statistics.
    const int columns = groups.between() ? 6 : grid.dimensionCount() + 5;
    const int rows = grid.cellCount() + (groups.between() ? 26 : 27);
    auto table = std::make_unique<DenseTable>(columns, rows, testColumnWidth, false);
    if (errorPending())
        return nullptr;
    int row = writeTestTitle(*table, "Medians", name, byText, smpl, groups.between());
    // Unlike the other two tests, the computing happens inside the writer, after the table exists.
    // If it stops early the row it answers does not matter, since the pending error discards the
    // table below.
    row = writeMedianTests(*table, row, groups);
    table->hideRowsFrom(row);
    return errorPending() ? nullptr : table.release();
}

// ---- Variances -------------------------------------------------------------------------------

// The three accumulators of the variance tests and the Siegel-Tukey ranks
// of two groups.
struct VarianceAnovas {
    // siegelTukey is always built for two groups, but it is filled only when there are exactly
    // two; check twoGroups before using its results.
    explicit VarianceAnovas(int groupCount)
        : values(groupCount), meanDeviations(groupCount), medianDeviations(groupCount),
          siegelTukey(2)
    {
    }
    // The untransformed values: they supply the F-test, Bartlett's test, the counts, the standard
    // deviations and the pooled variance.
    BaseCellAnova values;
    // An analysis of variance on the absolute deviations from each group's mean. Groups with
    // unequal spread have unequal average deviations, so a test of equal means on these is a test
    // of equal variances.
    BaseCellAnova meanDeviations;   // Levene
    // The same with deviations from the group's median, which outliers move less than the mean.
    BaseCellAnova medianDeviations; // Brown-Forsythe
    RankCellAnova siegelTukey;      // two groups only
    // Set by computeVarianceAnovas from the cell count. It decides on the extra test rows and on
    // the fifth statistics column, so it must be known before the table is sized.
    bool twoGroups = false;
};

void computeVarianceAnovas(VarianceAnovas &anovas, const TestGroups &groups)
{
    const LabeledMesh &grid = groups.grid;
    anovas.twoGroups = grid.cellCount() == 2;
    if (groups.between()) {
        // The last argument selects what is analysed: 0 the values, 1 the deviations from the
        // mean, 2 those from the median.
        anovas.values.computeFromMembers(groups.members, groups.memberLabels, 0);
        anovas.meanDeviations.computeFromMembers(groups.members, groups.memberLabels, 1);
        anovas.medianDeviations.computeFromMembers(groups.members, groups.memberLabels, 2);
    } else {
        // One buffer serves both kinds of deviation, so each accumulator has to be computed before
        // the next cellAbsoluteDeviations call overwrites it.
        std::vector<double> deviations;
        anovas.values.computeFromCells(groups.data, grid);
        // For a group with 1, 2 and 6 the mean is 3 and the deviations are 2, 1, 3, averaging 2.
        // Around the median 2 they are 1, 0, 4, averaging about 1.67. These averages become the
        // "Mean Diff." and "Median Diff." columns.
        cellAbsoluteDeviations(deviations, groups.data, grid, 1);
        anovas.meanDeviations.computeFromCells(deviations, grid);
        cellAbsoluteDeviations(deviations, groups.data, grid, 2);
        anovas.medianDeviations.computeFromCells(deviations, grid);
    }
    if (anovas.twoGroups) {
        // The rank vector is dropped afterwards; what the tables need stays in siegelTukey.
        // Argument 1 asks for Siegel-Tukey ranks in place of the ordinary ones that 0 gives in the
        // median tests.
        std::vector<double> ranks;
        anovas.siegelTukey.computeRanks(groups.data, grid, {}, 1, ranks);
    }
}

// Steps 1-3: the test rows; answers the next row.
int writeVarianceTestRows(DenseTable &table, int row, const VarianceAnovas &anovas)
{
    row = anovas.values.writeTestHeader(table, row);
    if (anovas.twoGroups) {
        row = anovas.values.writeFTestRow(table, row);
        double z = naValue, p = naValue;
        std::vector<double> meanRanks;
        // The Siegel-Tukey test is the rank-sum test applied to ranks that run from the extremes
        // towards the middle, so a difference in mean rank points to a difference in spread, not
        // in location.
        anovas.siegelTukey.mannWhitneyTest(z, p, meanRanks, true, true);
        writeTestRow(table, row++, "Siegel-Tukey", vstring(), z, p);
    }
    row = anovas.values.writeBartlettRow(table, row);
    // Levene and Brown-Forsythe are ordinary F rows, each taken from the accumulator of its own
    // deviations.
    row = anovas.meanDeviations.writeFRows(table, row, "Levene", false);
    return anovas.medianDeviations.writeFRows(table, row, "Brown-Forsythe", false);
}

// One statistics row from the value column on.
void writeVarianceRow(DenseTable &table, int row, int v, int count, double sd, double meanDiff,
                      double medianDiff, bool twoGroups, double siegelRank)
{
    // siegelRank is ignored unless there are two groups, so the caller may pass the grand mean of
    // an unfilled accumulator.
    table.setNumberWithFlags(v, row, count, testCountFormat, testRight);
    table.setNumberWithFlags(v + 1, row, sd, testValueFormat, testRight);
    table.setNumberWithFlags(v + 2, row, meanDiff, testValueFormat, testRight);
    table.setNumberWithFlags(v + 3, row, medianDiff, testValueFormat, testRight);
    if (twoGroups)
        table.setNumberWithFlags(v + 4, row, siegelRank, testValueFormat, testRight);
}

// Steps 4-6: the category statistics and the pooled deviation; answers the
// next free row.
int writeVarianceStatistics(DenseTable &table, int row, const VarianceAnovas &anovas,
                            const TestGroups &groups)
{
    const BaseCellAnova &values = anovas.values;
    const bool two = anovas.twoGroups;
    const int v = groups.valueColumn();
    table.drawRule(row, 0, 4);
    row += 2;
    table.setTextWithFlags(0, row++, "Category Statistics", testLeft);
    table.addDoubleRule(row++);
    table.setTextWithFlags(v - 1, row, "", testRight | testRuleRight);
    // The headings take two rows: "Mean Abs." here and "Mean Diff." or "Median Diff." below it.
    // Count and Std. Dev. need only the lower one.
    table.setTextWithFlags(v + 2, row, "Mean Abs.", testRight);
    table.setTextWithFlags(v + 3, row, "Mean Abs.", testRight);
    if (two)
        table.setTextWithFlags(v + 4, row, "Mean Tukey-", testRight);
    ++row;
    // The 5 or 4 has to match the layout with which testVariances sized the table.
    writeGroupFrame(table, row, groups, listLayout(two ? 5 : 4));
    const char *names[] = {"Count", "Std. Dev.", "Mean Diff.", "Median Diff.", "Siegel Rank"};
    for (int i = 0; i < (two ? 5 : 4); ++i)
        table.setTextWithFlags(v + i, row, names[i], testRight | testRuleUnder);
    ++row;
    for (int g = 0; g < values.groups; ++g, ++row)
        writeVarianceRow(table, row, v, values.counts[g], values.standardDeviation(g),
                         anovas.meanDeviations.means[g], anovas.medianDeviations.means[g], two,
                         two ? anovas.siegelTukey.means[g] : naValue);
    table.addCellFlags(row - 1, 0, v + (two ? 4 : 3), testRuleUnder);
    table.setTextWithFlags(v - 1, row, "All", testCentred | testRuleRight);
    // The "All" deviation is taken around the grand mean with n - 1. Values 1, 2 and 6 have a
    // total sum of squares of 14, so the result is sqrt(14 / 2), about 2.65. Fewer than two values
    // give NA, which also avoids a division by zero.
    const int n = values.total;
    writeVarianceRow(table, row, v, n, n < 2 ? naValue : std::sqrt(values.totalSS / (n - 1)),
                     anovas.meanDeviations.grandMean, anovas.medianDeviations.grandMean, two,
                     anovas.siegelTukey.grandMean);
    table.addDoubleRule(++row);
    // Leaves one empty row between the double rule and the pooled deviation.
    row += 2;
    // The pooled variance can be NA, so it is checked before the square root is taken. The
    // formatted number is trimmed because it continues a sentence and is not aligned in a column.
    const double pooled = values.pooledVariance();
    table.setTextWithFlags(
        0, row++,
        "Bartlett weighted standard deviation: " +
            formatNumberInField(isNA(pooled) ? naValue : std::sqrt(pooled), -9).trimmed(),
        testLeft);
    table.addDoubleRule(row++);
    return row;
}

DenseTable *testVariances(const TestGroups &groups, const vstring &name, const vstring &byText,
                          const sample &smpl)
{
    const LabeledMesh &grid = groups.grid;
    VarianceAnovas anovas(grid.cellCount());
    computeVarianceAnovas(anovas, groups);
    if (errorPending())
        return nullptr;
    // Known only after computeVarianceAnovas; two groups add the Siegel rank column, so between
    // series the width is one label column plus five statistics instead of four.
    const bool two = anovas.twoGroups;
    const MeshLayoutFormat layout = listLayout(two ? 5 : 4);
    const int columns = groups.between() ? (two ? 6 : 5) : std::max(5, layout.columnCount(grid));
    const int rows = groups.between() ? anovas.values.groups + 25 : layout.rowCount(grid) + 30;
    auto table = std::make_unique<DenseTable>(columns, rows, testColumnWidth, false);
    if (errorPending())
        return nullptr;
    int row = writeTestTitle(*table, "Variances", name, byText, smpl, groups.between());
    row = writeVarianceTestRows(*table, row, anovas);
    row = writeVarianceStatistics(*table, row, anovas, groups);
    table->hideRowsFrom(row);
    return errorPending() ? nullptr : table.release();
}

// The test the record selects; null (no error) when none is.
DenseTable *runSelectedTest(const ByStatTestTransfer &record, const TestGroups &groups,
                            const vstring &name, const vstring &byText, const sample &smpl)
{
    // Only one test is run per call. If several flags are set, means come before medians and
    // medians before variances.
    if (record.testMeans)
        return testMeans(groups, name, byText, smpl);
    if (record.testMedians)
        return testMedians(groups, name, byText, smpl);
    if (record.testVariances)
        return testVariances(groups, name, byText, smpl);
    return nullptr;
}

// The current workfile's sample; null with error set when there is none.
const sample *currentSampleOrFail()
{
    // The sample still belongs to the workfile. The callers copy it before they exclude
    // observations, so a test never changes the user's sample.
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    return wf->currentSample();
}

// The values of a member over the sample's included observations, NA ones
// left out; the series must cover the sample's range.
std::vector<double> memberValues(const series &member, const sample &smpl)
{
    std::vector<double> values;
    // The shorter of the two lengths limits the loop: with 100 observations in the sample and 80
    // rows in the series only 0 to 79 are read. A negative row count is treated as an empty
    // series.
    const int n = std::min(smpl.nobs(), std::max(member.rowCount(), 0));
    const double *x = member.storage();
    for (int obs = 0; obs < n; ++obs)
        if (smpl.isIncluded(obs) && !isNA(x[obs]))
            values.push_back(x[obs]);
    return values;
}

// Between series: every member's values over the sample, stacked and
// classified by member. False with the error set.
bool stackMembers(TestGroups &groups, const series_list &members, const sample &smpl)
{
    // Collects the length of each member's block, later used to assign the stacked entries to
    // their members.
    std::vector<int> lengths;
    long stacked = 0;
    for (int i = 0; i < members.count(); ++i) {
        const auto *member = dynamic_cast<const series *>(members.getMember(i));
        if (!member) {
            setErrorWithText(errBadArgument, members.getMemberText(i),
                             "the member is not a series");
            return false;
        }
        groups.memberLabels.push_back(members.getMemberText(i));
        groups.members.push_back(memberValues(*member, smpl));
        lengths.push_back(static_cast<int>(groups.members.back().size()));
        stacked += lengths.back();
        // Checked after each member and before anything is stacked, so the joined vector is never
        // built beyond the limit and its size fits the int the grid takes.
        if (stacked > maxStackedValues) {
            setErrorCode(errTooManyJoined);
            return false;
        }
    }
    groups.data.clear();
    // The stacking order must be that of lengths. With lengths 3 and 2 the entries 0 to 2 belong
    // to the first member and 3 to 4 to the second.
    for (const std::vector<double> &values : groups.members)
        groups.data.insert(groups.data.end(), values.begin(), values.end());
    groups.grid = LabeledMesh(static_cast<int>(groups.data.size()));
    if (!groups.grid.addBlockCategories(lengths, 0, "Variable"))
        return false;
    groups.grid.dropNACategories();
    // Catches the case where the sample has observations but all the members are NA on them, which
    // the check in makeTestBetween does not see.
    if (groups.grid.includedCount() == 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    return !errorPending();
}

} // namespace

DenseTable *makeTestBy(series &values, const vstring &classifierList,
                       std::span<const vstring> options, bool optionsGiven)
{
    // 1. the options and the classifiers
    ByStatTestTransfer record;
    if (!getByStatTestOptions(record, false, classifierList, options, optionsGiven))
        return nullptr;
    const std::unique_ptr<series_list> classifiers = classifierGroup(record.classifiers);
    if (!classifiers)
        return nullptr;
    // 2. the sample without the series' NAs
    const sample *current = currentSampleOrFail();
    if (!current)
        return nullptr;
    vstring name = values.nameText();
    if (name.isEmpty())
        name = "Untitled";
    TestGroups groups;
    // A provisional grid over the whole current sample, needed only to read the series; it is
    // replaced once the NAs are known.
    groups.grid = LabeledMesh(*current);
    const std::span<const double> data = seriesData(values, groups.grid, name);
    if (data.empty())
        return nullptr;
    // A copy, so that leaving out the series' NAs stays local to this test. The title shows this
    // reduced sample as well.
    sample withoutNA(*current);
    for (int obs = 0; obs < withoutNA.nobs(); ++obs)
        if (withoutNA.isIncluded(obs) && isNA(data[obs]))
            withoutNA.setFlag(obs, false);
    // Flags were changed one by one, so the count has to be renewed before included() is asked.
    withoutNA.countObs();
    if (withoutNA.included() == 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // 3-5. the grid
    groups.grid = LabeledMesh(withoutNA);
    vstring byText;
    if (!classifyBy(groups.grid, *classifiers, record.classifyRecord(), byText))
        return nullptr;
    // Copied by observation without closing gaps, so the NAs come along. The grid was built from
    // the sample that excludes them, and the indices keep matching.
    groups.data.assign(data.begin(), data.begin() + groups.grid.observationCount());
    // 6. the test
    return runSelectedTest(record, groups, name, byText, withoutNA);
}

DenseTable *makeTestBetween(series_list &group, std::span<const vstring> options, bool optionsGiven)
{
    ByStatTestTransfer record;
    if (!getByStatTestOptions(record, true, vstring(), options, optionsGiven))
        return nullptr;
    // Equality needs at least two series to compare; this is checked before any data is read.
    if (group.count() < 2) {
        setErrorCode(errTooFewSeries);
        return nullptr;
    }
    const series_list members(group, true);
    if (errorPending())
        return nullptr;
    const sample *current = currentSampleOrFail();
    if (!current)
        return nullptr;
    sample smpl(*current);
    // With a common sample an observation must be present in every member. If one series is NA at
    // observation 3 and another at 7, both observations are dropped for all. Otherwise
    // memberValues leaves out NAs separately and the groups may differ in size.
    if (record.commonSample) {
        for (int i = 0; i < members.count(); ++i) {
            // Members that are not series are passed over here because stackMembers reports them
            // with their name.
            const auto *member = dynamic_cast<const series *>(members.getMember(i));
            if (!member)
                continue;
            const int n = std::min(smpl.nobs(), std::max(member->rowCount(), 0));
            // Observations beyond the end of a series count as missing. The obs >= n test comes
            // first so that the storage is not read past its end.
            for (int obs = 0; obs < smpl.nobs(); ++obs)
                if (smpl.isIncluded(obs) && (obs >= n || isNA(member->storage()[obs])))
                    smpl.setFlag(obs, false);
        }
        smpl.countObs();
    }
    if (smpl.included() == 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    TestGroups groups;
    if (!stackMembers(groups, members, smpl))
        return nullptr;
    return runSelectedTest(record, groups, vstring(), vstring(), smpl);
}

void installEqualityTests()
{
    installByStatTestDialogs();
    // Options count as given only if they come from a command and at least one of them is not
    // empty; a list of blank items is treated like no list.
    const auto optionsGiven = [](const ViewRequest &request) {
        return request.fromCommand &&
               std::any_of(request.options.begin(), request.options.end(),
                           [](const vstring &item) { return !item.isEmpty(); });
    };
    registerViewBuilder(ViewClassKind::series, seriesEqualityTestsByClass,
                        [optionsGiven](const ViewRequest &request) -> viewObject * {
                            // The request holds a general object, so the cast checks that the view
                            // was asked of the right kind; a mismatch sets an error and answers
                            // null. The helper is captured by value because the builder is called
                            // after this function has returned.
                            auto *values = dynamic_cast<series *>(&request.object);
                            if (!values) {
                                setErrorCode(errBadArgument);
                                return nullptr;
                            }
                            return makeTestBy(*values, request.arguments, request.options,
                                              optionsGiven(request));
                        });
    // The group view passes no arguments on, since its members themselves form the groups and no
    // classifiers are needed.
    registerViewBuilder(ViewClassKind::group, groupEqualityTests,
                        [optionsGiven](const ViewRequest &request) -> viewObject * {
                            auto *group = dynamic_cast<series_list *>(&request.object);
                            if (!group) {
                                setErrorCode(errBadArgument);
                                return nullptr;
                            }
                            return makeTestBetween(*group, request.options, optionsGiven(request));
                        });
}

} // namespace zolvin
