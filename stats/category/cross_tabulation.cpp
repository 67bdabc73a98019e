// cross_tabulation.cpp: the N-way tabulation of a group, its tests of independence and measures
// of association, and the registration of group view 13.
#include "stats/category/cross_tabulation.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/category/contingency_table.h"
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"
#include "stats/category/one_way_tabulation.h"
#include "stats/category/xtab_options.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zolvin {

namespace {

// Grids of more cells than these ask before a table is made.
constexpr int crossFirstCellLimit = 10000;
constexpr int crossSecondCellLimit = 100000;
// Column widths, tenths of a character.
constexpr int crossColumnWidth = 110;
constexpr int crossLabelWidth = 130;
// Number formats (w.d; a negative width is the best fit in that many characters).
constexpr double crossCountFormat = 9.0;
constexpr double crossValueFormat = 9.2;
constexpr double crossBestFitFormat = -9.0;
constexpr double crossProbabilityFormat = 9.4;
constexpr double overallDfFormat = 11.0;
constexpr double categoryCountFormat = 12.0;
constexpr float smallShareFormat = 5.2f;
// Expected counts below this are small.
constexpr int crossSmallExpected = 5;
// Rows each two-way table of a layered grid keeps after its body for its own tests.
constexpr int crossTableTestRows = 9;

// Labels are left-justified; headings underlined, those over numbers also right-justified.
constexpr int crossLabelFlags = 0;
constexpr int crossHeadingFlags = cellUnderlined;
constexpr int crossRightHeadingFlags = cellUnderlined | cellRightJustified;

// The test results of one sub-table.
struct CrossTableTest {
    double pearson = 0;
    double likelihoodRatio = 0;
    int observations = 0;
    int df = 0;
    int positive = 0;
    int small = 0;
    int fewestCategories = 0;
};

// The results of sub-table t.
CrossTableTest crossTestOf(const ContingencyTable::TestResults &results, int t)
{
    return {results.pearson[t],          results.likelihoodRatio[t], results.observations[t],
            results.degreesOfFreedom[t], results.positiveCells[t],   results.smallCells[t],
            results.fewestCategories[t]};
}

// Phi = sqrt(X2 / N); NA without observations or degrees of freedom.
double phiCoefficient(const CrossTableTest &test)
{
    if (test.observations < 1 || test.df < 1)
        return naValue;
    return std::sqrt(test.pearson / test.observations);
}

// Cramer's V = sqrt(X2 / (N (m - 1))), m the fewest non-empty categories of a dimension.
double cramersV(const CrossTableTest &test)
{
    if (test.fewestCategories < 2 || test.observations < 1 || test.df < 1)
        return naValue;
    return std::sqrt(test.pearson /
                     (static_cast<double>(test.observations) * (test.fewestCategories - 1)));
}

// The contingency coefficient sqrt(X2 / (X2 + N)).
double contingencyCoefficient(const CrossTableTest &test)
{
    const double sum = test.pearson + test.observations;
    if (isNA(sum) || !(sum > 0) || isNA(test.pearson) || test.df < 1)
        return naValue;
    return std::sqrt(test.pearson / sum);
}

// The upper-tail probability of a chi-square value with df degrees of freedom.
double crossUpperTail(double value, int df)
{
    const double cdf = chiSquareCdf(value, df);
    return isNA(cdf) ? naValue : 1 - cdf;
}

// "Expected value is less than 5 in ..." with its "WARNING: " or "Note: " prefix.
vstring crossSmallCellsText(const CrossTableTest &test)
{
    const double share = static_cast<double>(test.small) / test.positive;
    return vstring(share > 0.3 ? "WARNING: " : "Note: ") + "Expected value is less than " +
           formatInt(crossSmallExpected) + " in " +
           formatNumberInField(100 * share, smallShareFormat) + "% of cells (" +
           formatInt(test.small) + " of " + formatInt(test.positive) + ").";
}

// The measures of association from row on: a heading and three rows.
void writeCrossMeasures(DenseTable &table, int row, const CrossTableTest &test)
{
    table.setTextWithFlags(0, row, "Measures of Association", crossHeadingFlags);
    table.setTextWithFlags(2, row, "Value", crossRightHeadingFlags);
    table.setTextWithFlags(0, row + 1, "Phi Coefficient", crossLabelFlags);
    table.setNumber(2, row + 1, phiCoefficient(test), crossBestFitFormat);
    table.setTextWithFlags(0, row + 2, "Cramer's V", crossLabelFlags);
    table.setNumber(2, row + 2, cramersV(test), crossBestFitFormat);
    table.setTextWithFlags(0, row + 3, "Contingency Coefficient", crossLabelFlags);
    table.setNumber(2, row + 3, contingencyCoefficient(test), crossBestFitFormat);
}

// The heading and, in the two rows under it, X2 and G2 with their degrees of
// freedom and NA values and probabilities.
void writeCrossTestRows(DenseTable &table, int row, const char *heading, const CrossTableTest &test,
                        double dfFormat)
{
    table.setTextWithFlags(0, row, heading, crossHeadingFlags);
    table.setTextWithFlags(2, row, "df", crossRightHeadingFlags);
    table.setTextWithFlags(3, row, "Value", crossRightHeadingFlags);
    table.setTextWithFlags(4, row, "Prob", crossRightHeadingFlags);
    const char *names[] = {"Pearson X2", "Likelihood Ratio G2"};
    for (int i = 0; i < 2; ++i) {
        table.setTextWithFlags(0, row + 1 + i, names[i], crossLabelFlags);
        table.setNumber(2, row + 1 + i, test.df, dfFormat);
        table.setNumber(3, row + 1 + i, naValue, crossBestFitFormat);
        table.setNumber(4, row + 1 + i, naValue, crossBestFitFormat);
    }
}

// X2 and G2 with their upper-tail probabilities in rows row and row + 1.
void writeCrossTestValues(DenseTable &table, int row, const CrossTableTest &test)
{
    const double values[] = {test.pearson, test.likelihoodRatio};
    for (int i = 0; i < 2; ++i) {
        table.setNumber(3, row + i, values[i], crossBestFitFormat);
        table.setNumber(4, row + i, crossUpperTail(values[i], test.df), crossProbabilityFormat);
    }
}

// Step 9: the overall tests of mutual independence of all dimensions (and the
// measures of association with two members) from row on; answers the row after them.
int writeCrossOverallTests(DenseTable &table, int row, const ContingencyTable &counts,
                           const LabeledMesh &grid)
{
    ++row; // an empty row
    ContingencyTable::TestResults results;
    counts.testStatistics(results, {});
    if (errorPending() || results.pearson.empty())
        return row;
    const CrossTableTest test = crossTestOf(results, 0);
    if (grid.dimensionCount() == 2) {
        writeCrossMeasures(table, row, test);
        row += 5;
    }
    writeCrossTestRows(table, row, "Test Statistics", test, overallDfFormat);
    const int r = row + 1;
    if (test.df < 1) {
        table.setRowFlags(r + 2, rowHidden);
        table.setRowFlags(r + 3, rowHidden);
        return r + 4;
    }
    writeCrossTestValues(table, r, test);
    if (test.small < 1)
        return r + 4;
    // A note of more than one line moves the rows below it down.
    int noteRow = r + 3;
    table.writeWrappedText(noteRow, crossSmallCellsText(test));
    return r + 4 + (noteRow - (r + 3));
}

// Step 13: the measures and tests of every two-way table of a layered grid, in
// the rows the layout keeps after each table's body. Answers the last row
// written: a note wrapped onto a second line runs one row past the rows kept.
int writeCrossTableTests(DenseTable &table, int frameRow, const ContingencyTable &counts,
                         const LabeledMesh &grid, const MeshLayoutFormat &layout)
{
    std::vector<short> layers(static_cast<std::size_t>(grid.dimensionCount()), 0);
    std::fill(layers.begin() + 2, layers.end(), short{1});
    ContingencyTable::TestResults results;
    counts.testStatistics(results, layers);
    int lastRow = -1;
    for (int t = 0; t < static_cast<int>(results.pearson.size()) && !errorPending(); ++t) {
        const int after = layout.rowAfterTable(grid, t);
        if (after == -1)
            continue;
        const CrossTableTest test = crossTestOf(results, t);
        const int first = frameRow + after + 1;
        writeCrossMeasures(table, first, test);
        writeCrossTestRows(table, first + 5, "Table Statistics", test, crossCountFormat);
        if (test.df < 1 || test.positive < 1) {
            table.setRowFlags(first + 8, rowHidden);
            table.setRowFlags(first + 9, rowHidden);
            continue;
        }
        writeCrossTestValues(table, first + 6, test);
        if (test.small >= 1) {
            int noteRow = first + 9;
            table.writeWrappedText(noteRow, crossSmallCellsText(test));
            lastRow = std::max(lastRow, noteRow);
        }
    }
    return lastRow;
}

// Step 12: the statistics of every cell in their order; false on a break.
bool writeCrossCellStatistics(DenseTable &table, int frameRow, ContingencyTable &counts,
                              const LabeledMesh &grid, const MeshLayoutFormat &layout,
                              const XTabTransfer &record)
{
    int statistic = 0;
    std::vector<double> values;
    if (record.count) {
        if (pumpAndCheckBreak() != 0)
            return false;
        layout.writeMarginCounts(grid, table, frameRow, counts.counts(), statistic++,
                                 crossCountFormat, "Count");
    }
    if (record.overallExpected) {
        if (pumpAndCheckBreak() != 0)
            return false;
        if (!counts.overallExpectedReady())
            counts.computeOverallExpected();
        layout.writeMarginValues(grid, table, frameRow, counts.overallExpected(), statistic++,
                                 crossValueFormat,
                                 layout.usesListForm(grid) ? "Expect." : "Overall Expect.");
    }
    if (record.tableExpected) {
        if (pumpAndCheckBreak() != 0)
            return false;
        if (!counts.tableExpectedReady())
            counts.computeTableExpected();
        layout.writeMarginValues(grid, table, frameRow, counts.tableExpected(), statistic++,
                                 crossValueFormat, "Table Expect.");
    }
    using Percents = void (ContingencyTable::*)(std::vector<double> &) const;
    const struct {
        int selected;
        Percents compute;
        const char *name;
    } percents[] = {
        {record.overallPercent, &ContingencyTable::overallPercents, "% Total"},
        {record.tablePercent, &ContingencyTable::tablePercents, "% Table"},
        {record.rowPercent, &ContingencyTable::rowPercents, "% Row"},
        {record.columnPercent, &ContingencyTable::columnPercents, "% Col"},
    };
    for (const auto &percent : percents) {
        if (!percent.selected)
            continue;
        if (pumpAndCheckBreak() != 0)
            return false;
        (counts.*percent.compute)(values);
        layout.writeMarginValues(grid, table, frameRow, values, statistic++, crossValueFormat,
                                 percent.name);
    }
    return !errorPending();
}

// Steps 4 to 6: the grid of the members' categories over the sample and the
// joined member texts; false with the error set.
bool classifyCrossMembers(LabeledMesh &grid, const series_list &members, const XTabTransfer &record,
                          vstring &title)
{
    if (grid.includedCount() == 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    const int n = grid.includedCount();
    for (int i = 0; i < members.count(); ++i) {
        const vstring name = members.getMemberText(i);
        const auto *member = dynamic_cast<const series *>(members.getMember(i));
        if (!member) {
            setErrorWithText(errBadArgument, name, "the group member is not a series");
            return false;
        }
        const int length = std::max(member->rowCount(), 0);
        if (length < grid.observationCount()) {
            setErrorWithText(errInsufficientObservations, name,
                             "the series is shorter than the workfile range");
            return false;
        }
        const std::span<const double> data(member->storage(), static_cast<std::size_t>(length));
        if (!grid.addValueCategories(data, name) || pumpAndCheckBreak() != 0)
            return false;
        if (record.needsBins(grid.dimensionSize(i), n)) {
            grid.removeDimension(i);
            if (!grid.addAutoBins(data, record.binLimit(), name) || pumpAndCheckBreak() != 0)
                return false;
        }
        if (!title.isEmpty())
            title += " and ";
        title += name;
    }
    if (!record.naAsCategory) {
        grid.dropNACategories();
        if (grid.includedCount() == 0) {
            setErrorCode(errInsufficientObservations);
            return false;
        }
    }
    grid.removeEmptyCategories();
    return !errorPending();
}

// Steps 1 to 5 of the rows: the title, the header and the summary of the
// dimensions; answers the row after "Product of Categories".
int writeCrossSummary(DenseTable &table, const LabeledMesh &grid, const sample &current,
                      const vstring &title)
{
    int row = 0;
    table.writeWrappedText(row, "Tabulation of " + title);
    ++row;
    table.writeStandardHeader(&current, row, true);
    table.setTextWithFlags(0, row++, "Tabulation Summary", crossLabelFlags);
    table.addDoubleRule(row++);
    table.setTextWithFlags(0, row, "Variable", crossHeadingFlags);
    table.setTextWithFlags(2, row++, "Categories", crossRightHeadingFlags);
    for (int d = 0; d < grid.dimensionCount(); ++d) {
        table.setTextWithFlags(0, row, grid.dimensionName(d), crossLabelFlags);
        table.setNumberWithFlags(2, row++, grid.dimensionSize(d), categoryCountFormat,
                                 cellRightJustified);
    }
    table.setTextWithFlags(0, row, "Product of Categories", crossLabelFlags);
    table.setNumberWithFlags(2, row++, grid.cellCount(), categoryCountFormat, cellRightJustified);
    return row;
}

} // namespace

DenseTable *makeCrossTabulation(series_list &group, const std::vector<vstring> *options)
{
    if (errorPending())
        return nullptr;
    // 1-2. the working copy; one member is the one-way table
    series_list members(group, true);
    if (errorPending())
        return nullptr;
    if (members.count() == 1) {
        auto *member = dynamic_cast<series *>(members.getMember(0));
        if (!member) {
            setErrorWithText(errBadArgument, members.getMemberText(0),
                             "the group member is not a series");
            return nullptr;
        }
        return makeOneWayTabulation(*member, options);
    }
    if (members.count() == 0) {
        setErrorWithText(errInsufficientObservations, group.nameText(), "the group has no members");
        return nullptr;
    }
    // 3. the options
    XTabTransfer record;
    if (!getCrossTabulationOptions(record, options))
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const sample &current = *wf->currentSample();
    // 4-6. the grid
    LabeledMesh grid(current);
    vstring title;
    if (!classifyCrossMembers(grid, members, record, title))
        return nullptr;
    const int dimensions = grid.dimensionCount();
    const int statistics = record.statisticCount();
    // 7. the layout
    MeshLayoutFormat layout;
    (void)record.fillLayoutFormat(layout);
    layout.gapRows = 2;
    layout.totalLabel = "Total";
    if (record.tests) {
        layout.gapRows = 4;
        layout.extraRows = (dimensions >= 3 ? crossTableTestRows : 0) + (statistics > 0 ? 1 : 0);
    }
    // 8. a large grid asks first
    if ((record.tests || statistics > 0) &&
        !confirmLargeClassification(grid, crossFirstCellLimit, crossSecondCellLimit,
                                    "Frequency table"))
        return nullptr;
    // 9. the table
    const int columns = std::max(layout.columnCount(grid), statistics > 0 ? 4 : 3);
    const int rows = layout.rowCount(grid) + dimensions + (members.count() == 2 ? 5 : 0) + 20;
    auto table = std::make_unique<DenseTable>(columns, rows, crossColumnWidth, false);
    if (errorPending())
        return nullptr;
    const bool listed = layout.usesListForm(grid);
    for (int col = 0; col < (listed ? dimensions : 1) && col < columns; ++col)
        table->setColumnWidth(col, crossLabelWidth);

    int row = writeCrossSummary(*table, grid, current, title);
    if (statistics == 0) {
        table->addDoubleRule(row++);
        table->hideRowsFrom(row);
        return errorPending() ? nullptr : table.release();
    }
    ContingencyTable counts(grid);
    if (record.tests)
        row = writeCrossOverallTests(*table, row, counts, grid);
    table->addDoubleRule(row++);
    if (dimensions >= 3)
        ++row;
    if (record.overallExpected || record.tableExpected)
        ++row;
    const int frameRow = row;
    layout.drawFrame(grid, *table, frameRow);
    if (!writeCrossCellStatistics(*table, frameRow, counts, grid, layout, record))
        return nullptr;
    const int lastNoteRow = record.tests && dimensions >= 3
                                ? writeCrossTableTests(*table, frameRow, counts, grid, layout)
                                : -1;
    // 14. the closing rule, below the last table's note when that took two lines
    int closing = frameRow + layout.rowCount(grid);
    if (!record.tests)
        ++closing;
    if (!listed)
        closing += dimensions >= 3 ? 1 : -1;
    closing = std::max(closing, lastNoteRow + 1);
    table->addDoubleRule(closing);
    table->hideRowsFrom(closing + 1);
    return errorPending() ? nullptr : table.release();
}

void installCrossTabulationView()
{
    registerViewBuilder(
        ViewClassKind::group, groupTabulation, [](const ViewRequest &request) -> viewObject * {
            auto *group = dynamic_cast<series_list *>(&request.object);
            if (!group) {
                setErrorCode(errBadArgument);
                return nullptr;
            }
            if (!request.fromCommand)
                return makeCrossTabulation(*group, nullptr);
            const std::vector<vstring> options(request.options.begin(), request.options.end());
            return makeCrossTabulation(*group, &options);
        });
}

} // namespace zolvin
