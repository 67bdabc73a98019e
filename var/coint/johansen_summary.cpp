// johansen_summary.cpp: the five-model summary of the Johansen test: the test estimated under
// every trend case on the same data, the ranks each rank test selects at 5%, and the log
// likelihood, Akaike and Schwarz criteria by rank and model with the smallest marked.
#include "core/text/text_case.h"
#include "var/coint/johansen.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "var/var_handler.h"
#include "var/var_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// ln 2 pi as the criteria of the summary take it: of the 12-digit value of 2 pi.
const double summaryLogTwoPi = std::log(6.28318530718);
// Table columns 1-5 show the models A, B, C, D, E (case codes 3, 4, 0, 1, 2).
constexpr int summaryColumnOrder[5] = {johansenCaseA, johansenCaseB, johansenCaseC, johansenCaseD,
                                       johansenCaseE};
constexpr int summaryFormat = -9;
constexpr int summaryLeft = 0x0;
constexpr int summaryLeftRuled = 0x10;
constexpr int summaryCentredRuled = 0x14;
constexpr int summaryColumnWidth = 110;

// Parameters of a model at rank r: the lagged differences, alpha and beta, and the model's
// deterministic terms (unrestricted constant and trend k each, restricted terms r each).
int summaryParameterCount(int model, int k, int lagCount, int r)
{
    // alpha and beta count k * r parameters each, with nothing deducted for the normalisation of
    // beta. For k = 3, one lag and r = 1 this gives 9 + 6 = 15; model B then ends at 16, D at 19
    // and E at 21.
    int count = k * k * lagCount + 2 * k * r;
    if (model == johansenCaseC || model == johansenCaseD || model == johansenCaseE)
        count += k;
    if (model == johansenCaseD || model == johansenCaseB)
        count += r;
    // Model E has already received k for its constant above, so its unrestricted terms come to 2k.
    if (model == johansenCaseE)
        count += k;
    return count;
}

// The first rank whose statistic lies below its 5% value; k when none does.
int summarySelection(const std::vector<double> &ll, int model, int k, bool trace)
{
    // Ranks are tested upwards from 0 and the first hypothesis not rejected ends the search. With
    // k = 3, model C and trace statistics 42.79 and 9.54 against 29.68 and 15.41, rank 0 is
    // rejected and 1 is returned.
    for (int j = 0; j < k; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        // Trace sets rank j against full rank k, max-eigenvalue against rank j + 1. ll must hold k
        // + 1 entries; j stops at k - 1, so at + 1 stays inside, and there the two statistics
        // coincide.
        const double statistic = trace ? (ll[static_cast<std::size_t>(k)] - ll[at]) * 2.0
                                       : (ll[at + 1] - ll[at]) * 2.0;
        // The table index is zero-based in the number of remaining trends k - j: for k = 3, rank 0
        // reads index 2 and rank 2 reads index 0.
        const float critical = johansenCriticalValue(model, k - j - 1, 5, trace ? 1 : 0);
        if (statistic < static_cast<double>(critical))
            return j;
    }
    return k;
}

// The three "Data Trend:" heading rows, the first label given.
void summaryTrendHeadings(DenseTable &table, int &row, const char *secondLabel,
                          const char *thirdLabel)
{
    // These labels are already in display order A to E, so column c indexes them directly, without
    // summaryColumnOrder.
    static const char *const trend[] = {"None", "None", "Linear", "Linear", "Quadratic"};
    static const char *const intercept[] = {"No Intercept", "Intercept", "Intercept", "Intercept",
                                            "Intercept"};
    static const char *const trendTerm[] = {"No Trend", "No Trend", "No Trend", "Trend", "Trend"};
    table.setCStringWithFlags(0, row, "Data Trend:", summaryLeftRuled);
    for (int c = 0; c < 5; ++c)
        table.setCStringWithFlags(c + 1, row, trend[c], summaryCentredRuled);
    ++row;
    table.setCString(0, row, secondLabel);
    for (int c = 0; c < 5; ++c)
        table.setCString(c + 1, row, intercept[c]);
    ++row;
    if (thirdLabel[0] != '\0')
        table.setCString(0, row, thirdLabel);
    for (int c = 0; c < 5; ++c)
        table.setCString(c + 1, row, trendTerm[c]);
    ++row;
}

// One criteria block of text cells; cells equal to the smallest value are marked.
void summaryCriteriaBlock(DenseTable &table, int &row, const char *title,
                          const std::vector<double> (&values)[5], int k, bool leadingBlank)
{
    // The title is followed by one empty row, so rank j stands j + 2 rows below the title.
    table.setCString(1, row++, title);
    ++row;
    // One minimum is taken over the whole block, not one per model. Starting from NA lets the
    // first usable value in; if every value is NA, nothing is marked.
    double smallest = naValue;
    for (const auto &model : values)
        for (double v : model)
            if (!isNA(v) && (isNA(smallest) || v < smallest))
                smallest = v;
    for (int j = 0; j <= k; ++j, ++row) {
        table.setText(0, row, vstring(std::string_view(std::to_string(j))));
        for (int c = 0; c < 5; ++c) {
            // The values are stored by case code while the columns run A to E, so the column
            // number has to go through summaryColumnOrder.
            const double v = values[summaryColumnOrder[c]][static_cast<std::size_t>(j)];
            std::string text(formatNumberInField(v, summaryFormat).view());
            // Exact comparison works because smallest is a copy of one of these values. Ties are
            // all marked, as can happen at rank 0 of models A and B, which have the same terms
            // there.
            if (!isNA(v) && v == smallest)
                text = (leadingBlank ? " " : "") + text + "*";
            table.setText(c + 1, row, vstring(std::string_view(text)));
        }
    }
    table.addDoubleRule(row++);
}

} // namespace

bool computeJohansenSummary(VAR &var, const std::string &exogenousText, const std::string &lagText,
                            JohansenSummary &summary)
{
    if (errorPending())
        return false;
    // A scratch VAR over the same series carries the test's texts, so that
    // the VAR shown keeps its estimates and its settings.
    VAR scratch;
    scratch.endogenousText = var.endogenousText;
    scratch.exogenousText = command(vstring(std::string_view(exogenousText)));
    scratch.lagText = command(vstring(std::string_view(lagText)));
    scratch.sampleText = var.sampleText;
    VARhandler handler(scratch);
    if (errorPending())
        return false;
    // The lag text is the same for the five models, so the count is taken once.
    const int lagCount = handler.countLags();
    for (int model = 0; model < 5; ++model) {
        // A user break is noticed between models. The false return can leave summary partly
        // filled, so its contents count only after a true return.
        if (pumpAndCheckBreak() != 0)
            return false;
        // The case is held both by the scratch VAR and by the handler's spec; the two are set
        // together so that they name the same model.
        scratch.trendCase = model;
        handler.spec.trendCase = model;
        // The same handler is estimated again for each model, so its results must be copied into
        // summary before the next pass.
        handler.estimateJohansen();
        if (errorPending())
            return false;
        const int k = handler.endogenousCount;
        const double t = scratch.observationCount;
        summary.endogenousCount = k;
        summary.lagCount = lagCount;
        summary.observationCount = scratch.observationCount;
        summary.estimationSample = std::make_unique<sample>(-1, nullptr);
        if (!summary.estimationSample->assign(*handler.estimationSample))
            return false;
        // s00 holds moment sums not divided by T. Since det(S00 / T) = det(S00) / T^k, k ln T is
        // taken off the log determinant.
        double ld = std::log(handler.s00.determinant()) - k * std::log(t);
        summary.logDetByRank[model] = handler.logDetByRank;
        auto &ll = summary.logLikelihood[model];
        auto &aic = summary.akaike[model];
        auto &sc = summary.schwarz[model];
        // Entries run over ranks 0 to k. The criteria start as NA and keep it at a rank whose log
        // determinant is NA.
        ll.assign(static_cast<std::size_t>(k + 1), naValue);
        aic = ll;
        sc = ll;
        for (int j = 0; j <= k; ++j) {
            const std::size_t at = static_cast<std::size_t>(j);
            // ld becomes ln det(S00 / T) plus the sum of ln(1 - lambda) over the first j
            // eigenvalues. Models B and D have k + 1 eigenvalues, but the loop uses only the first
            // k.
            if (j >= 1)
                ld += std::log(1.0 - *handler.eigenvalues.elementAddress(0, j - 1));
            ll[at] = (k * summaryLogTwoPi + ld + k) * (-t) * 0.5;
            const int np = summaryParameterCount(model, k, lagCount, j);
            // The handler's entry for rank 0 is 0.0 rather than a log determinant, so rank 0 takes
            // ld instead.
            const double lnOmega = j == 0 ? ld : summary.logDetByRank[model][at];
            if (isNA(lnOmega))
                continue;
            // fit equals -2 LL / T when lnOmega agrees with ld. Model B at rank 1 with k = 3, one
            // lag, T = 88 and LL = -289.9737 has fit 6.590311 and np = 16, hence AIC 6.590311 + 32
            // / 88 = 6.953947 and SC 7.404372.
            const double fit = k * (1.0 + summaryLogTwoPi) + lnOmega;
            aic[at] = np * 2.0 / t + fit;
            sc[at] = std::log(t) * np / t + fit;
        }
        // Above this size there are no critical values and the selections are not computed; the
        // table builder tests the same limit before it reads them.
        if (k <= johansenTableTrends) {
            summary.traceSelection[model] = summarySelection(ll, model, k, true);
            summary.maxEigenSelection[model] = summarySelection(ll, model, k, false);
        }
    }
    return !errorPending();
}

// Returns a table the caller owns, or null with nothing built when the summary fails.
DenseTable *makeJohansenSummaryTable(VAR &var, const std::string &exogenousText,
                                     const std::string &lagText)
{
    JohansenSummary summary;
    if (!computeJohansenSummary(var, exogenousText, lagText, summary))
        return nullptr;
    const int k = summary.endogenousCount;
    // This is an upper bound on the rows, as the table is sized before it is filled: k = 3 gives
    // max(66, 56) = 66, k = 1 gives max(36, 50) = 50. The rows left over are hidden at the end.
    const int rows = std::max((k + 1) * k * 3 + 30, 3 * (k + 1) + 44);
    // Six columns: the row labels in column 0 and the five models in columns 1 to 5.
    auto table = std::make_unique<DenseTable>(6, rows, summaryColumnWidth, false);
    table->setTitle("Johansen Cointegration Test Summary");
    int row = 0;
    addDateAndSampleLines(*table, *summary.estimationSample, row, false);
    table->setTextWithFlags(0, row++,
                            vstring(std::string_view("Series: " + asciiUpperCopy(std::string(
                                                                      var.endogenousText.view())))),
                            summaryLeft);
    // Exogenous series add two rows, the list and the warning, and move everything below down by
    // two; later code must therefore go on from row and not from fixed positions.
    if (!exogenousText.empty()) {
        table->setTextWithFlags(
            0, row++,
            vstring(std::string_view("Exogenous series: " + asciiUpperCopy(exogenousText))),
            summaryLeft);
        table->setCStringWithFlags(
            0, row++, "Warning: Rank Test critical values derived assuming no exogenous series",
            summaryLeft);
    }
    table->setTextWithFlags(
        0, row++, vstring(std::string_view("Lags interval: " + johansenLagPairsText(lagText))),
        summaryLeft);
    if (k > johansenTableTrends) {
        table->setCStringWithFlags(
            0, row++,
            "Warning: Rank test critical values not available for more than 11 endogenous series",
            summaryLeft);
    } else {
        ++row;
        table->setCString(0, row++,
                          " Selected (5% level) Number of Cointegrating Relations by Model");
        table->addDoubleRule(row++);
        summaryTrendHeadings(*table, row, "Test Type", "");
        table->setCString(0, row, "Trace");
        for (int c = 0; c < 5; ++c)
            table->setText(c + 1, row,
                           vstring(std::string_view(
                               std::to_string(summary.traceSelection[summaryColumnOrder[c]]))));
        ++row;
        table->setCString(0, row, "Max-Eig");
        for (int c = 0; c < 5; ++c)
            table->setText(c + 1, row,
                           vstring(std::string_view(
                               std::to_string(summary.maxEigenSelection[summaryColumnOrder[c]]))));
        ++row;
        table->addDoubleRule(row++);
    }
    ++row;
    table->setCString(0, row++, " Information Criteria by Rank and Model");
    table->addDoubleRule(row++);
    summaryTrendHeadings(*table, row, "Rank or", "No. of CEs");
    table->addDoubleRule(row++);
    table->setCString(1, row++, " Log Likelihood by Rank (rows) and Model (columns)");
    ++row;
    // The likelihoods go in as numbers since none is marked; the criteria blocks below need text
    // cells to carry the asterisk.
    for (int j = 0; j <= k; ++j, ++row) {
        table->setText(0, row, vstring(std::string_view(std::to_string(j))));
        for (int c = 0; c < 5; ++c)
            table->setNumber(c + 1, row,
                             summary.logLikelihood[summaryColumnOrder[c]][static_cast<std::size_t>(j)],
                             summaryFormat);
    }
    table->addDoubleRule(row++);
    summaryCriteriaBlock(*table, row,
                         " Akaike Information Criteria by Rank (rows) and Model (columns)",
                         summary.akaike, k, true);
    summaryCriteriaBlock(*table, row, " Schwarz Criteria by Rank (rows) and Model (columns)",
                         summary.schwarz, k, false);
    // row now stands just past the last rule, so only unused rows are hidden.
    table->hideRowsFrom(row);
    return table.release();
}

} // namespace zolvin
