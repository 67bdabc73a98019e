// ordered_views.cpp: MAKELIMITS and the prediction table of ordered equations.
#include "equation/views/ordered_views.h"

#include "core/app/program_state.h"
#include "core/text/na.h"
#include "equation/estimation_results.h"
#include "equation/ordered_choice.h"
#include "equation/views/ldv_views_internal.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "workfile/store/workfile.h"

#include <vector>

namespace zolvin {

namespace {

// The distribution function of the ordered equation's method.
double orderedCdf(int methodCode, double x)
{
    // Two codes pick the logistic and the extreme value distribution; every other method code
    // falls through to the normal one without an error.
    if (methodCode == methodOrderedLogistic)
        return logisticCdf(x);
    if (methodCode == methodOrderedExtremeValue)
        return extremeValueCdf(x);
    return normalCdf(x);
}

// The categories' values and observed counts and the prediction counts.
struct OrderedPrediction {
    // The four vectors run parallel: index j stands for the same category in each.
    std::vector<double> values;
    std::vector<int> observed;
    // Each row spreads a total of 1 over the categories here, so the entries add up to the number
    // of rows.
    std::vector<double> probabilitySum;
    // Whole counts of rows, kept as double because they go into a matrix and into differences.
    std::vector<double> mostProbable;
};

// Fills out and returns true, or returns false with out untouched, since every check comes before
// the first assignment.
[[nodiscard]] bool predictOrdered(Equation &equation, OrderedPrediction &out)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::ordered}))
        return false;
    const ViewEngine engine(equation);
    LdvRows rows;
    if (!engine.get() || !gatherLdvRows(equation, *engine.get(), rows))
        return false;
    // A reference into the engine's setup, so the engine has to live until the loops below are
    // done.
    const DependentCategories &categories = engine.get()->modelSetup().categories;
    const int g = categories.count();
    const int p = rows.regressorCount();
    // The estimates hold p regressor coefficients followed by g - 1 limit points: with p = 2 and g
    // = 3 at least 4 values are needed, and limits below points at the third.
    if (g < 2 || static_cast<int>(rows.estimates.size()) < p + g - 1) {
        reportMissingStatistics();
        return false;
    }
    out.values = categories.values;
    out.observed = categories.counts;
    out.probabilitySum.assign(static_cast<std::size_t>(g), 0.0);
    out.mostProbable.assign(static_cast<std::size_t>(g), 0.0);
    const double *limits = rows.estimates.data() + p;
    for (int row = 0; row < rows.rows.rowCount; ++row) {
        const double z = rows.index[static_cast<std::size_t>(row)];
        double best = 0;
        int bestCategory = -1;
        double lower = 0;
        for (int j = 0; j < g; ++j) {
            // Category j gets F(limit j - z) - F(limit j-1 - z), with 0 below the first category
            // and 1 as the top of the last, so a row's probabilities add up to 1. With F = 0.3 and
            // 0.8 at two limits they are 0.3, 0.5 and 0.2, and the row counts for category 1.
            const double upper = j < g - 1 ? orderedCdf(equation.methodCode(), limits[j] - z) : 1.0;
            const double probability = upper - lower;
            lower = upper;
            out.probabilitySum[static_cast<std::size_t>(j)] += probability;
            // The strict comparison gives a tie to the lower category. If no probability compares
            // above 0, bestCategory stays -1 and the row is counted for none.
            if (probability > best) {
                best = probability;
                bestCategory = j;
            }
        }
        if (bestCategory >= 0)
            out.mostProbable[static_cast<std::size_t>(bestCategory)] += 1;
    }
    return true;
}

} // namespace

// Stores the limit points as a vector, or their covariance block as a triangular matrix, under the
// given name. The result is built completely before the workfile is touched, so the early returns
// leave an existing object as it was.
void makeOrderedLimits(Equation &equation, const vstring &name, bool covariance)
{
    if (errorPending() || !requireEstimator(equation, {EstimatorKind::ordered}))
        return;
    const EqEstimates *results = equation.results();
    workfile *wf = currentWorkfile();
    if (!results || !wf) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return;
    }
    int m = 0;
    int k = 0;
    {
        // The engine is needed only for the two counts; the inner scope ends it before the results
        // are copied and stored.
        const ViewEngine engine(equation);
        if (!engine.get())
            return;
        m = engine.get()->modelSetup().categories.count() - 1;
        k = engine.get()->coefficientCount();
    }
    // The limit points are the last m of the k coefficients. Without this check k - m could be
    // negative or the reads below could run past the estimates.
    if (m < 1 || m > k || static_cast<int>(results->values().size()) < k) {
        reportMissingStatistics();
        return;
    }
    std::unique_ptr<nvMatrix> made;
    if (!covariance) {
        auto limits = std::make_unique<Vector>(m);
        // With k = 4 and m = 2 this copies values 2 and 3, counted from 0.
        for (int i = 0; i < m; ++i)
            *limits->elementAddress(0, i) = results->values()[static_cast<std::size_t>(k - m + i)];
        made = std::move(limits);
    } else {
        const TriangularMatrix *full = results->covariance.get();
        if (!full || full->order() < k) {
            setErrorWithText(errNoCoefficientCovariance, vstring(), vstring());
            return;
        }
        auto block = std::make_unique<TriangularMatrix>(m);
        // Only pairs with b >= a are copied: for k = 4 and m = 2 these are (2,2), (2,3) and (3,3)
        // of the full matrix.
        for (int a = 0; a < m; ++a)
            for (int b = a; b < m; ++b)
                *block->elementAddress(a, b) = *full->elementAddress(k - m + a, k - m + b);
        made = std::move(block);
    }
    if (errorPending())
        return;
    vstring target = name.trimmed();
    target.upperCaseOutsideQuotes();
    if (target.isEmpty())
        target = wf->makeUniqueName(vstring(covariance ? "VLIMITS" : "LIMITS"));
    nobject *placed = nullptr;
    // An existing object keeps its identity and takes over the contents; made still owns the
    // temporary matrix and frees it on return.
    if (object *existing = wf->findObject(target, 36, false)) {
        (void)BaseMatrix::assign(existing, made.get(), false, nullptr, nullptr, nullptr, false);
        placed = dynamic_cast<nobject *>(existing);
    } else {
        // A null from the lookup with an error pending is not taken as a free name.
        if (errorPending())
            return;
        (void)made->rename(target, true, true);
        if (errorPending())
            return;
        // Ownership is given up only after the rename raised no error; on the returns above, made
        // still frees the matrix.
        placed = made.release(); // the workfile holds it now
    }
    if (errorPending() || !placed)
        return;
    // The history line of the command (with Auto Label on), then its window where a user
    // looks at it.
    vstring commandText =
        equation.nameText().isEmpty() ? vstring() : equation.nameText() + ".";
    // For an equation EQ1 the line reads eq1.makelimits(v) with the covariance; an unnamed
    // equation gives the bare command.
    commandText += covariance ? "makelimits(v)" : "makelimits";
    commandText.lowerCaseOutsideQuotes();
    placed->addHistoryLine(commandText, nullptr, &equation.sampleText);
    if (!programState().programRunning)
        (void)placed->openWindow();
}

// One row per category: column 0 has the summed probabilities, column 1 the most-probable counts,
// the reverse of their order in the printed table. Null on failure.
std::unique_ptr<Matrix> orderedPredictionCounts(Equation &equation)
{
    OrderedPrediction prediction;
    if (!predictOrdered(equation, prediction))
        return nullptr;
    const int g = static_cast<int>(prediction.values.size());
    auto counts = std::make_unique<Matrix>(g, 2);
    for (int j = 0; j < g; ++j) {
        *counts->elementAddress(j, 0) = prediction.probabilitySum[static_cast<std::size_t>(j)];
        *counts->elementAddress(j, 1) = prediction.mostProbable[static_cast<std::size_t>(j)];
    }
    return counts;
}

std::unique_ptr<DenseTable> orderedPredictionTable(Equation &equation)
{
    OrderedPrediction prediction;
    if (!predictOrdered(equation, prediction))
        return nullptr;
    const int g = static_cast<int>(prediction.values.size());
    int row = 0;
    // Allots more rows than the body uses; the rest are hidden at the end.
    std::unique_ptr<DenseTable> table = makeViewTable(equation, 7, g + 30, 80, row);
    if (!table)
        return nullptr;
    table->setColumnWidth(0, 50);
    table->setColumnWidth(2, 130);
    table->setColumnWidth(4, 130);
    table->setColumnWidth(6, 20);
    table->setCStringWithFlags(0, row++, "Prediction table for ordered dependent variable ",
                               ldvLeft);
    table->addDoubleRule(row++);
    // Row advances only with the second heading, so both stand on one line, above the second
    // heading line of columns 2 and 4.
    table->setCStringWithFlags(2, row, "Count of obs", ldvRight);
    table->setCStringWithFlags(4, row++, "Sum of all  ", ldvRight);
    const char *headings[] = {"Value", "Count", "with Max Prob", "Error", "Probabilities", "Error"};
    for (int col = 0; col < 6; ++col)
        table->setCStringWithFlags(col, row, headings[col], ldvRight);
    ++row;
    table->addDoubleRule(row++);
    for (int j = 0; j < g; ++j) {
        const auto at = static_cast<std::size_t>(j);
        // Both error columns are observed less predicted: 12 observed against 15 predicted shows
        // -3.
        const double observed = prediction.observed[at];
        table->setNumberWithFlags(0, row, prediction.values[at], 7, ldvRight);
        table->setNumberWithFlags(1, row, observed, 7, ldvRight);
        table->setNumberWithFlags(2, row, prediction.mostProbable[at], 7, ldvRight);
        table->setNumberWithFlags(3, row, observed - prediction.mostProbable[at], 7, ldvRight);
        table->setNumberWithFlags(4, row, prediction.probabilitySum[at], 7.3, ldvRight);
        table->setNumberWithFlags(5, row, observed - prediction.probabilitySum[at], 7.3, ldvRight);
        ++row;
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    // An error raised while filling discards the whole table, so the caller gets no partial one.
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
