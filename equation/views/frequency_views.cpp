// frequency_views.cpp: the dependent-variable frequency table and the censored equation's
// statistics by censoring class.
#include "equation/views/frequency_views.h"

#include "core/text/na.h"
#include "equation/estimation_results.h"
#include "equation/views/ldv_views_internal.h"
#include "numeric/matrix/matrix.h"
#include "output/dense_table.h"
#include "series/series_list.h"

#include <algorithm>
#include <map>

namespace zolvin {

namespace {

// The column index comes first and the row second, the order that Matrix::elementAddress takes, so
// the callers pass a statistics column before a variable's row.
double frequencyCell(const Matrix &m, int col, int row)
{
    return *m.elementAddress(col, row);
}

// The heading row of the censored statistics: "Variable" and one label per
// class shown, then "All".
void writeCensoredHeadings(DenseTable &table, int row, bool left, bool middle, bool right,
                           bool truncated)
{
    table.setCStringWithFlags(0, row, "Variable", ldvCentred);
    // The column moves on only when a heading is written, so "All" lands directly after the last
    // class shown.
    int col = 1;
    if (left && !truncated)
        table.setCStringWithFlags(col++, row, "Dep=L", ldvCentred);
    if (middle) {
        // Both bounds give "L<Dep<R", a left one alone "L<Dep", a right one alone "Dep<R", and
        // neither gives plain "Dep".
        vstring label = left ? vstring("L<Dep") : vstring("Dep");
        if (right)
            label += "<R";
        table.setTextWithFlags(col++, row, label, ldvCentred);
    }
    if (right && !truncated)
        table.setCStringWithFlags(col++, row, "Dep=R", ldvCentred);
    table.setCStringWithFlags(col, row, "All", ldvCentred);
}

// One statistics row: the values of the classes with observations, then all,
// from column 1 on; offset 0 the means, 4 the standard deviations.
void writeCensoredValues(DenseTable &table, int row, const Matrix &stats, int matrixRow, int offset,
                         const double counts[4])
{
    int col = 1;
    // Classes 0 to 2 are skipped when they have no observations, while column 3, the whole sample,
    // is written regardless. With counts {5, 0, 3, 8} and offset 4, table columns 1, 2 and 3 take
    // matrix columns 4, 6 and 7.
    for (int c = 0; c < 4; ++c)
        if (c == 3 || counts[c] > 0)
            table.setNumberWithFlags(col++, row, frequencyCell(stats, offset + c, matrixRow), -9,
                                     ldvCentred);
}

} // namespace

std::unique_ptr<DenseTable> dependentFrequencies(Equation &equation)
{
    if (errorPending() ||
        !requireEstimator(equation,
                          {EstimatorKind::binary, EstimatorKind::ordered, EstimatorKind::count}))
        return nullptr;
    // The map sorts its keys, so the rows come out in ascending order of the dependent value and
    // the running sums below are cumulative in that order.
    std::map<double, int> frequencies;
    int n = 0;
    {
        // The engine lives only inside this block. The map and n are all that outlast it, so it is
        // gone before the table is built.
        const ViewEngine engine(equation);
        LdvRows rows;
        if (!engine.get() || !gatherLdvRows(equation, *engine.get(), rows))
            return nullptr;
        for (int row = 0; row < rows.rows.rowCount; ++row) {
            const double y = rows.rows.dependent[static_cast<std::size_t>(row)];
            // A missing value enters neither the map nor n, which makes the percentages shares of
            // the nonmissing observations.
            if (isNA(y))
                continue;
            ++frequencies[y];
            ++n;
        }
    }
    // One row per distinct value, with 20 more for the headings and rules; hideRowsFrom takes away
    // what is left over.
    const int m = static_cast<int>(frequencies.size());
    int row = 0;
    std::unique_ptr<DenseTable> table = makeViewTable(equation, 6, m + 20, 120, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 110);
    table->setColumnWidth(3, 110);
    table->setColumnWidth(5, 20);
    table->setCStringWithFlags(0, row++, "Frequencies for dependent variable ", ldvLeft);
    table->addDoubleRule(row++);
    table->setCStringWithFlags(3, row++, "                     Cumulative", ldvLeft);
    const char *headings[] = {"Value", "Count", "Percent", "Count", "Percent"};
    for (int col = 0; col < 5; ++col)
        table->setCStringWithFlags(col, row, headings[col], ldvRight);
    ++row;
    table->addDoubleRule(row++);
    // With counts 2, 3 and 5, n is 10: the percents are 20, 30 and 50, and the running ones 20, 50
    // and 100. If n is 0 the map is empty too, so the loop that divides by it does not run.
    int running = 0;
    for (const auto &[value, count] : frequencies) {
        running += count;
        table->setNumberWithFlags(0, row, value, 9, ldvRight);
        table->setNumberWithFlags(1, row, count, 9, ldvRight);
        table->setNumberWithFlags(2, row, 100.0 * count / n, 7.2, ldvRight);
        table->setNumberWithFlags(3, row, running, 9, ldvRight);
        table->setNumberWithFlags(4, row, 100.0 * running / n, 7.2, ldvRight);
        ++row;
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

std::unique_ptr<DenseTable> censoredDescriptiveStats(Equation &equation)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::censored}))
        return nullptr;
    // The stored matrix is only tested for presence here; the figures shown come from the engine's
    // censoringClassStatistics.
    const EqEstimates *results = equation.results();
    if (!results || !results->extraMatrix) {
        reportMissingStatistics();
        return nullptr;
    }
    std::unique_ptr<Matrix> stats;
    std::vector<vstring> names;
    bool truncated = false;
    {
        const ViewEngine engine(equation);
        if (!engine.get())
            return nullptr;
        truncated = engine.get()->modelSetup().censoring.isTruncated;
        stats = engine.get()->censoringClassStatistics(false);
        const series_list *variables = engine.get()->regressors();
        // A pending error is tested before the null results, so that it is not followed by the
        // more general report of missing statistics.
        if (errorPending())
            return nullptr;
        if (!stats || !variables) {
            reportMissingStatistics();
            return nullptr;
        }
        // The dependent variable goes in first, under the equation's own text for it when there is
        // one. That order ties names[i] to row i + 1 of the statistics.
        names.push_back(equation.dependentText.value_or(variables->getMemberText(0)));
        for (int i = 1; i < variables->count(); ++i)
            names.push_back(variables->getMemberText(i));
    }
    const int n = static_cast<int>(names.size());
    // Row 0 of the statistics holds the observation counts: left-censored, uncensored,
    // right-censored, then all. The rows after it hold the means in columns 0 to 3 and the
    // standard deviations in columns 4 to 7.
    const double counts[4] = {frequencyCell(*stats, 0, 0), frequencyCell(*stats, 1, 0),
                              frequencyCell(*stats, 2, 0), frequencyCell(*stats, 3, 0)};
    const bool left = counts[0] > 0;
    const bool middle = counts[1] > 0;
    const bool right = counts[2] > 0;
    // The number of censored classes that occur, 0 to 2. It adds to the three columns for the
    // name, the middle class and "All", so both tails make five columns.
    const int a = (right ? 1 : 0) + (left ? 1 : 0);
    int row = 0;
    std::unique_ptr<DenseTable> table =
        makeViewTable(equation, a + 3, 2 * n + 30, 130 - 10 * a, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, a < 2 ? 200 : 170);
    const int labelColumn = a > 0 ? 2 : 1;
    table->setCStringWithFlags(0, row++, "Descriptive statistics for explanatory variables ",
                               ldvLeft);
    table->addDoubleRule(row++);
    for (int block = 0; block < 2; ++block) {
        table->setCStringWithFlags(labelColumn, row++, block == 0 ? "Mean" : "Standard Deviation",
                                   ldvCentred);
        writeCensoredHeadings(*table, row++, left, middle, right, truncated);
        table->addDoubleRule(row++);
        for (int i = 0; i < n; ++i) {
            table->setTextWithFlags(0, row, names[static_cast<std::size_t>(i)], ldvCentred);
            writeCensoredValues(*table, row++, *stats, i + 1, block == 0 ? 0 : 4, counts);
        }
        table->addDoubleRule(row++);
    }
    table->setCStringWithFlags(0, row, "Observations", ldvCentred);
    int col = 1;
    // The same skipping of empty classes as in writeCensoredValues keeps each count in the column
    // of its class's means and deviations.
    for (int c = 0; c < 4; ++c)
        if (c == 3 || counts[c] > 0)
            table->setNumberWithFlags(col++, row, counts[c], 9, ldvCentred);
    ++row;
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
