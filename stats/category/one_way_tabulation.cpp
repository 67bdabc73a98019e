// one_way_tabulation.cpp: the one-way frequency table of a series and the registration of series
// view 13.
#include "stats/category/one_way_tabulation.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/category/by_stat_options.h"
#include "stats/category/contingency_table.h"
#include "stats/category/cross_tabulation.h"
#include "stats/category/equality_tests.h"
#include "stats/category/hypothesis_tests.h"
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"
#include "stats/category/statistics_by.h"
#include "stats/category/xtab_options.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>

namespace zolvin {

namespace {

// Grids of more cells than these ask before a table is made.
constexpr int firstCellLimit = 10000;
// Both limits go to confirmLargeClassification, which can refuse the grid and so end the run
// before a table is allocated.
constexpr int secondCellLimit = 100000;
// Rows beyond the layout's for the heading and closing lines.
constexpr int headingRows = 12;
// Column widths, tenths of a character.
constexpr int defaultColumnWidth = 100;
// The label column is 13 characters wide and the others 10, so a table of three columns spans 33
// characters.
constexpr int labelColumnWidth = 130;
// Number formats of counts and percentages (w.d).
constexpr double countFormat = 9.0;
constexpr double percentFormat = 9.2;

// The grid of the series' categories over the sample (steps 2 to 5); false
// with the error set.
bool classify(LabeledMesh &grid, const XTabTransfer &record, std::span<const double> data,
              const vstring &name)
{
    // The grid knows only the sample here, not the data, so this catches an empty sample; a sample
    // that holds nothing but NA passes and is caught after the NA categories are dropped.
    if (grid.includedCount() == 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    if (!grid.addValueCategories(data, "Value") || pumpAndCheckBreak() != 0)
        return false;
    // The size tested still includes the NA category, which is dropped only further down. Four
    // distinct values therefore count as five categories, an average of 4 / 5 observations each.
    if (record.needsBins(grid.dimensionSize(0), grid.includedCount())) {
        // The distinct-value dimension has to go before the bins are added, or the grid would
        // cross the values with their own bins instead of holding one dimension.
        grid.removeDimension(0);
        if (!grid.addAutoBins(data, record.binLimit(), name) ||
            pumpAndCheckBreak() != 0)
            return false;
    }
    if (!record.naAsCategory) {
        grid.dropNACategories();
        if (grid.includedCount() == 0) {
            setErrorCode(errInsufficientObservations);
            return false;
        }
    }
    // Bins that hold no observation disappear here, so the category count printed later is that of
    // occupied categories. The values 1, 2, 2, 2 end with two.
    grid.removeEmptyCategories();
    return !errorPending();
}

// The statistic columns in order: counts, percentages, then their cumulatives
// with "Cumulative" above them (step 9.7).
void writeStatistics(DenseTable &table, const LabeledMesh &grid, const MeshLayoutFormat &layout,
                     const XTabTransfer &record, int row)
{
    const ContingencyTable counts(grid);
    // The index moves on only when a statistic is written, so a deselected one leaves no blank
    // column: without counts, the percentages take index 0.
    int statistic = 0;
    if (record.count)
        layout.writeMarginCounts(grid, table, row, counts.counts(), statistic++, countFormat,
                                 "Count");
    std::vector<double> values;
    if (record.tablePercent) {
        counts.overallPercents(values);
        layout.writeMarginValues(grid, table, row, values, statistic++, percentFormat, "Percent");
    }
    if (!record.cumulatives)
        return;
    if (record.count) {
        counts.cumulativeCounts(values);
        // Column 0 holds the labels, hence 1 + statistic, and the line above the frame is one the
        // caller has kept free. With counts and percentages both on, statistic is 2 here and the
        // heading lands in column 3. It must be set before the next call advances the index.
        table.setTextWithFlags(1 + statistic, row - 1, "Cumulative", 0x02);
        layout.writeMarginValues(grid, table, row, values, statistic++, countFormat, "Count");
    }
    if (record.tablePercent) {
        counts.cumulativePercents(values);
        table.setTextWithFlags(1 + statistic, row - 1, "Cumulative", 0x02);
        layout.writeMarginValues(grid, table, row, values, statistic++, percentFormat, "Percent");
    }
}

} // namespace

// Works in stages that each may end the run: options, sample and length checks, classification,
// confirmation of size, then the table itself, written from the top down with row as the cursor.
DenseTable *makeOneWayTabulation(series &values, const std::vector<vstring> *options)
{
    if (errorPending())
        return nullptr;
    XTabTransfer record;
    if (!getOneWayTabulationOptions(record, options))
        return nullptr;
    // The flags are 0 or 1, so their sum is the number of plain columns, and cumulatives double
    // it: count and percentage give 2, then 4. This must agree with the columns writeStatistics
    // fills.
    int statistics = record.count + record.tablePercent;
    if (record.cumulatives)
        statistics *= 2;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const sample &current = *wf->currentSample();
    // A negative row count is raised to 0 before the cast, which would otherwise turn it into a
    // huge span length.
    const std::span<const double> data(values.storage(),
                                       static_cast<std::size_t>(std::max(values.rowCount(), 0)));
    vstring name = values.nameText();
    if (name.isEmpty())
        name = "Untitled";
    LabeledMesh grid(current);
    // Data is read by observation number, both in classification and in the NA loop below, so the
    // series must reach the end of the range.
    if (grid.observationCount() > static_cast<int>(data.size())) {
        setErrorWithText(errInsufficientObservations, name,
                         "the series is shorter than the workfile range");
        return nullptr;
    }
    if (!classify(grid, record, data, name))
        return nullptr;

    MeshLayoutFormat layout;
    (void)record.fillLayoutFormat(layout);
    // Set after fillLayoutFormat so that these values stand; the number per cell has to include
    // the cumulative columns, because the column count is taken from it.
    layout.statisticsPerCell = statistics;
    layout.totalLabel = "Total";
    if ((record.tests || statistics > 0) &&
        !confirmLargeClassification(grid, firstCellLimit, secondCellLimit, "Frequency table"))
        return nullptr;

    // Three columns are the minimum even without statistics, which leaves the heading lines some
    // width. The unique_ptr frees the table on each error return below.
    auto table = std::make_unique<DenseTable>(std::max(3, layout.columnCount(grid)),
                                              layout.rowCount(grid) + headingRows,
                                              defaultColumnWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, labelColumnWidth);
    int row = 0;
    table->writeWrappedText(row, "Tabulation of " + name);
    ++row;
    if (record.naAsCategory) {
        table->writeStandardHeader(&current, row, false);
    } else {
        // The header must describe the observations actually tabulated, so NA values are switched
        // off in a copy and the current sample stays as it is. Nine observations with one NA at
        // the end are reported as sample 1 8.
        sample withoutNA(current);
        for (int obs = 0; obs < withoutNA.nobs(); ++obs)
            if (withoutNA.isIncluded(obs) && isNA(data[obs]))
                withoutNA.setFlag(obs, false);
        // Recounted after the last flag has changed, since the header lines print the number of
        // included observations.
        withoutNA.countObs();
        addDateAndSampleLines(*table, withoutNA, row, false);
    }
    table->writeWrappedText(row, "Number of categories: " + formatInt(grid.dimensionSize(0)));
    ++row;
    table->addDoubleRule(row++);
    // With no column chosen the table is just its heading, and the rows reserved for the layout
    // are hidden.
    if (statistics == 0) {
        table->hideRowsFrom(row);
        return errorPending() ? nullptr : table.release();
    }
    // Leaves the line on which writeStatistics puts "Cumulative", one above the frame's first row.
    if (record.cumulatives)
        ++row;
    layout.drawFrame(grid, *table, row);
    writeStatistics(*table, grid, layout, record, row);
    row += layout.rowCount(grid);
    if (record.subMargins)
        table->addCellFlags(row - 2, 0, statistics, 0x10);
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    // Ownership passes to the caller only without an error; otherwise the half-written table is
    // destroyed here.
    return errorPending() ? nullptr : table.release();
}

void installCategoryServices()
{
    installTabulationDialogs();
    installCrossTabulationView();
    registerViewBuilder(
        ViewClassKind::series, seriesTabulation, [](const ViewRequest &request) -> viewObject * {
            auto *values = dynamic_cast<series *>(&request.object);
            if (!values) {
                setErrorCode(errBadArgument);
                return nullptr;
            }
            // Null means a menu request and opens the dialog. A command without options passes an
            // empty list instead, which is not null and keeps the defaults.
            if (!request.fromCommand)
                return makeOneWayTabulation(*values, nullptr);
            const std::vector<vstring> options(request.options.begin(), request.options.end());
            return makeOneWayTabulation(*values, &options);
        });
    installByStatDialogs();
    installEqualityTests();
    installHypothesisTests();
    registerViewBuilder(
        ViewClassKind::series, seriesStatsByClass, [](const ViewRequest &request) -> viewObject * {
            auto *values = dynamic_cast<series *>(&request.object);
            if (!values) {
                setErrorCode(errBadArgument);
                return nullptr;
            }
            // A command whose option items are all blank counts as having given none.
            const bool optionsGiven =
                request.fromCommand &&
                std::any_of(request.options.begin(), request.options.end(),
                            [](const vstring &item) { return !item.isEmpty(); });
            return makeStatisticsBy(*values, request.arguments, request.options, optionsGiven);
        });
}

} // namespace zolvin
