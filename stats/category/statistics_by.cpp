// statistics_by.cpp: the descriptive statistics of a series by classification: the classifiers'
// grid with its binning rules, the table frame, the statistics per cell or per margin cell, and the
// registration of series view 15.
#include "stats/category/statistics_by.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/scalar_evaluation.h"
#include "numeric/dist/special_functions.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/category/by_stat_options.h"
#include "stats/category/cell_statistics.h"
#include "stats/category/classify_by_internal.h"
#include "stats/category/mesh.h"
#include "stats/category/mesh_layout.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Grids of more cells than these ask before a table is made.
constexpr int byStatFirstCellLimit = 10000;
constexpr int byStatSecondCellLimit = 100000;
// Rows beyond the layout's for the heading and closing lines.
constexpr int byStatHeadingRows = 50;
constexpr int byStatColumnWidth = 110;
// Width of the column after an integer statistic, tenths of a character.
constexpr int byStatCountWidth = 80;
// Number formats (w.d): values best fit in 9 characters, counts 5.0.
constexpr double byStatValueFormat = -9.0;
constexpr double byStatCountFormat = 5.0;

// The evaluated binning limits of a run.
struct BinningLimits {
    long maxDistinctValues = 100;
    double minAverageCount = 2;
    long maxBins = 5;
};

// The value of a record's text, upper-cased, its evaluation error dropped.
double byStatValueOf(const std::string &text)
{
    vstring upper(text);
    upper.upperCaseOutsideQuotes();
    const double value = evaluateScalarExpression(upper);
    (void)dropRecoverableError();
    return value;
}

long byStatIntegerOf(const std::string &text)
{
    vstring upper(text);
    upper.upperCaseOutsideQuotes();
    const long value = evaluateIntegerExpression(upper);
    (void)dropRecoverableError();
    return value;
}

// Whether a classifier of the given categories is put into automatic bins.
bool byStatNeedsBins(const ByStatTransfer &record, const BinningLimits &limits, int categories,
                     int observations)
{
    if (record.binByValues && categories > limits.maxDistinctValues)
        return true;
    return record.binByAverage &&
           static_cast<double>(observations) / categories < limits.minAverageCount;
}

} // namespace

// The classifier group: the list read into a group, copied into one whose
// lagged members are series of their own. Null with the error set.
std::unique_ptr<series_list> classifierGroup(const std::string &listText)
{
    vstring upper(listText);
    upper.upperCaseOutsideQuotes();
    series_list named(defaultGroupRoom);
    named.addNameList(upper, false, true, 1, false, false);
    if (errorPending())
        return nullptr;
    auto group = std::make_unique<series_list>(named, true);
    if (errorPending())
        return nullptr;
    return group;
}

// The data of a series over the grid's entries; empty (error 29 set) when the
// series is shorter than the workfile range.
std::span<const double> seriesData(const series &values, const Mesh &grid, const vstring &name)
{
    const int length = std::max(values.rowCount(), 0);
    if (length < grid.observationCount()) {
        setErrorWithText(errInsufficientObservations, name,
                         "the series is shorter than the workfile range");
        return {};
    }
    return {values.storage(), static_cast<std::size_t>(length)};
}

// Steps 7 to 9: the grid of the classifiers over the sample and the "by"
// text. False with the error set.
bool classifyBy(LabeledMesh &grid, const series_list &group, const ByStatTransfer &record,
                vstring &byText)
{
    const int included = grid.includedCount();
    BinningLimits limits;
    limits.minAverageCount = byStatValueOf(record.minAverageCount);
    limits.maxDistinctValues = byStatIntegerOf(record.maxDistinctValues);
    limits.maxBins = std::clamp(byStatIntegerOf(record.maxBins), 1L, 1L << 22);
    for (int i = 0; i < group.count(); ++i) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const vstring name = group.getMemberText(i);
        const auto *classifier = dynamic_cast<const series *>(group.getMember(i));
        if (!classifier) {
            setErrorWithText(errBadArgument, name, "the classifier is not a series");
            return false;
        }
        const std::span<const double> data = seriesData(*classifier, grid, name);
        if (data.empty() || !grid.addValueCategories(data, name))
            return false;
        const int d = grid.dimensionCount() - 1;
        if (byStatNeedsBins(record, limits, grid.dimensionSize(d), included)) {
            grid.removeDimension(d);
            if (!grid.addAutoBins(data, static_cast<int>(limits.maxBins), name))
                return false;
        }
        if (!byText.isEmpty())
            byText += " and ";
        byText += name;
    }
    if (!record.naAsCategory)
        grid.dropNACategories();
    if (grid.includedCount() == 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    grid.removeEmptyCategories();
    return !errorPending() && confirmLargeClassification(grid, byStatFirstCellLimit,
                                                         byStatSecondCellLimit, "Categorization");
}

namespace {

// Writes the statistics into the frame from the start row (step 12).
class StatisticWriter {
public:
    StatisticWriter(const LabeledMesh &grid, const MeshLayoutFormat &layout, DenseTable &table,
                    int startRow, bool margins)
        : grid_(grid), layout_(layout), table_(table), startRow_(startRow), margins_(margins)
    {
    }

    void values(const std::vector<double> &values, const char *label)
    {
        if (margins_)
            layout_.writeMarginValues(grid_, table_, startRow_, values, k_, byStatValueFormat,
                                      label);
        else
            layout_.writeCellValues(grid_, table_, startRow_, values, k_, byStatValueFormat, label);
        ++k_;
    }

    void counts(const std::vector<int> &counts, const char *label)
    {
        if (margins_)
            layout_.writeMarginCounts(grid_, table_, startRow_, counts, k_, byStatCountFormat,
                                      label);
        else
            layout_.writeCellCounts(grid_, table_, startRow_, counts, k_, byStatCountFormat, label);
        // A list's count column is narrowed; the columns of a cross table
        // hold every statistic of a cell and keep their width.
        if (layout_.usesListForm(grid_))
            table_.setColumnWidth(grid_.dimensionCount() + k_, byStatCountWidth);
        ++k_;
    }

    bool margins() const { return margins_; }

private:
    const LabeledMesh &grid_;
    const MeshLayoutFormat &layout_;
    DenseTable &table_;
    int startRow_;
    bool margins_;
    int k_ = 0; // statistics written so far
};

// Whether the statistic is selected and no break is pending.
bool byStatWanted(int flag)
{
    return flag && pumpAndCheckBreak() == 0;
}

// The selected statistics in their fixed order.
void writeStatisticsBy(StatisticWriter &writer, std::span<const double> data,
                       const LabeledMesh &grid, const ByStatTransfer &record,
                       const QuantileMethodOptions &quantileOptions)
{
    const bool margins = writer.margins();
    std::vector<double> values;
    std::vector<int> counts;
    if (byStatWanted(record.mean)) {
        margins ? meanPerMarginCell(data, values, grid) : meanPerCell(data, values, grid);
        writer.values(values, " Mean");
    }
    if (byStatWanted(record.median)) {
        margins ? medianPerMarginCell(data, values, grid) : medianPerCell(data, values, grid);
        writer.values(values, " Median");
    }
    if (byStatWanted(record.maximum)) {
        margins ? maxPerMarginCell(data, values, grid) : maxPerCell(data, values, grid);
        writer.values(values, " Max");
    }
    if (byStatWanted(record.minimum)) {
        margins ? minPerMarginCell(data, values, grid) : minPerCell(data, values, grid);
        writer.values(values, " Min.");
    }
    if (byStatWanted(record.quantile)) {
        const double p = byStatValueOf(record.probability);
        if (checkProbabilityArgument(p) != 0) {
            // NA fails the check silently; the table must not go out without the column.
            if (!errorPending())
                setErrorCode(errProbabilityArgument);
            return;
        }
        const int method = quantileOptions.methodCode();
        margins ? quantilePerMarginCell(data, values, grid, p, method)
                : quantilePerCell(data, values, grid, p, method);
        writer.values(values, " Quant.*");
    }
    if (byStatWanted(record.sum)) {
        margins ? sumPerMarginCell(data, values, grid) : sumPerCell(data, values, grid);
        writer.values(values, " Sum.");
    }
    if (byStatWanted(record.standardDeviation)) {
        margins ? variancePerMarginCell(data, values, grid, true, true)
                : variancePerCell(data, values, grid, true, true);
        writer.values(values, " Std. Dev.");
    }
    if ((record.skewness || record.kurtosis) && pumpAndCheckBreak() == 0) {
        std::vector<double> kurtosis;
        margins ? allMarginsSkewnessKurtosis(data, values, kurtosis, grid)
                : cellSkewnessKurtosis(data, values, kurtosis, grid);
        if (record.skewness)
            writer.values(values, " Skew.");
        if (record.kurtosis)
            writer.values(kurtosis, " Kurt.");
    }
    if (byStatWanted(record.missingCount)) {
        margins ? missingPerMarginCell(data, counts, grid) : missingPerCell(data, counts, grid);
        writer.counts(counts, " NAs");
    }
    if (byStatWanted(record.observations)) {
        margins ? countPerMarginCell(data, counts, grid) : countPerCell(data, counts, grid);
        writer.counts(counts, " Obs.");
    }
}

// Step 11: the heading rows, the date and sample lines of the observations
// where the series is not NA, and a double rule; answers the start row.
int writeStatisticsByHeading(DenseTable &table, const sample &current, std::span<const double> data,
                             const vstring &name, const vstring &byText)
{
    int row = 0;
    table.writeWrappedText(row, "Descriptive Statistics for " + name);
    ++row;
    table.writeWrappedText(row, "Categorized by values of " + byText);
    ++row;
    sample withoutNA(current);
    for (int obs = 0; obs < withoutNA.nobs(); ++obs)
        if (withoutNA.isIncluded(obs) && isNA(data[obs]))
            withoutNA.setFlag(obs, false);
    withoutNA.countObs();
    addDateAndSampleLines(table, withoutNA, row, false);
    table.addDoubleRule(row++);
    return row;
}

} // namespace

DenseTable *makeStatisticsBy(series &values, const vstring &classifierList,
                             std::span<const vstring> options, bool optionsGiven)
{
    // 1-3. the options, from the words or the dialog
    ByStatTransfer record;
    QuantileMethodOptions quantileOptions;
    if (!getStatisticsByOptions(record, quantileOptions, classifierList, options, optionsGiven))
        return nullptr;
    // 4. the layout
    MeshLayoutFormat layout;
    record.fillLayoutFormat(layout);
    // 5. the classifiers
    const std::unique_ptr<series_list> group = classifierGroup(record.classifiers);
    if (!group)
        return nullptr;
    // 6. the sample
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const sample current(*wf->currentSample());
    if (current.included() == 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // 7-9. the grid
    vstring name = values.nameText();
    if (name.isEmpty())
        name = "Untitled";
    LabeledMesh grid(current);
    const std::span<const double> data = seriesData(values, grid, name);
    vstring byText;
    if (data.empty() || !classifyBy(grid, *group, record, byText))
        return nullptr;
    // 10-11. the table and its heading
    const int statistics = record.statisticCount();
    const int columns = statistics == 0 ? 3 : std::max(3, layout.columnCount(grid));
    auto table = std::make_unique<DenseTable>(columns, layout.rowCount(grid) + byStatHeadingRows,
                                              byStatColumnWidth, false);
    if (errorPending())
        return nullptr;
    const int startRow = writeStatisticsByHeading(*table, current, data, name, byText);
    layout.drawFrame(grid, *table, startRow);
    // 12. the statistics
    StatisticWriter writer(grid, layout, *table, startRow, record.wantsMargins());
    writeStatisticsBy(writer, data, grid, record, quantileOptions);
    // 13. the closing rule and the footnote
    if (errorPending())
        return nullptr;
    int row = startRow + layout.rowCount(grid);
    table->addDoubleRule(row++);
    if (record.quantile) {
        table->writeWrappedText(
            row, "*Quantiles computed for p=" + formatNumber(byStatValueOf(record.probability)) +
                     ", using the " + quantileOptions.methodName() + " definition.");
        ++row;
    }
    table->hideRowsFrom(row + 1);
    return errorPending() ? nullptr : table.release();
}

} // namespace zolvin
