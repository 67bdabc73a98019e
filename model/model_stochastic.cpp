// model_stochastic.cpp: stochastic simulation of a model: the set-up (stochastic equations,
// cleared accumulators, quantile filters, the innovation covariance and its factor), the
// per-repetition uncertainty, the repetition loop and the final means, standard deviations and
// bounds.
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "model/block_solvers.h"
#include "model/equation_set/rpn_array.h"
#include "model/message_log.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "model/simulation_innov.h"
#include "model/solve_series_internal.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/quantile_filter.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace zolvin {

using solve_internal::valuesOf;

namespace {

vstring variableName(const EqNode &node)
{
    return node.endogenous ? node.endogenous->nameText() : vstring();
}

} // namespace

vstring formatRepetitionReport(int a, int b, int c)
{
    vstring line = vstring("\tRepetitions ") + formatInt(c - a + 1) + "-" + formatInt(c);
    if (a == b)
        return line + ": successful " + solve_internal::clockText();
    return line + ": " + formatInt(a - b) + " failure(s) " + solve_internal::clockText();
}

bool Model::stochasticAlternate() const
{
    return alternateScenario() && !isFirstScenario(alternateScenarioRow);
}

// ---- Set-up -------------------------------------------------------------------------------------

vstring Model::innovationSampleText()
{
    if (!solveSpec_.innovationSampleText.isEmpty())
        return solveSpec_.innovationSampleText;
    workfile *wf = currentWorkfile();
    const basedate *dates = wf ? wf->dates() : nullptr;
    vstring text = solveSpec_.sampleText;
    if (text.isEmpty() && wf && wf->currentSample())
        text = vstring(wf->currentSample()->text().view());
    const std::string_view all = text.view();
    const auto start = all.find_first_not_of(' ');
    const std::string_view word = start == std::string_view::npos
                                      ? std::string_view()
                                      : all.substr(start, all.find(' ', start) - start);
    int obs = -1;
    if (dates && !word.empty() && !errorPending()) {
        obs = dates->textToObs(vstring(word));
        if (errorPending()) {
            if (!dropRecoverableError())
                return vstring("@ALL");
            obs = -1;
        }
    }
    if (obs < 10)
        return vstring("@ALL");
    return dates->obsToText(0, 0, '\0', 0) + "  " + dates->obsToText(obs - 1, 0, '\0', 0);
}

std::unique_ptr<TriangularMatrix> Model::innovationCovariance(const sample &smpl, int n,
                                                              bool messages)
{
    if (errorPending())
        return nullptr;
    const bool diagonal = solveSpec_.diagonalCovariance != 0;
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    std::vector<double> current(static_cast<std::size_t>(n), naValue);
    auto S = std::make_unique<TriangularMatrix>(n);
    const auto at = [&S, n](int g, int f) -> double & {
        return S->storage()[symmetricPackedIndex(f, g, n)];
    };

    // Residuals at actual values: endogenous variables read their actuals,
    // the others their inputs (the base values of a shocked input).
    for (int i = 0; i < variables_->count(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (!variable || variable->variableKind() == unusedVariable)
            continue;
        const int kind = variable->variableKind() == endogenousVariable ? actualSeriesKind
                         : variable->heldSeries(1)                      ? 1
                                                                        : 0;
        if (variable->heldSeries(kind))
            (void)variable->useSeriesKind(kind);
    }
    std::vector<RPNequation *> forms(equationArray_.size(), nullptr);
    for (std::size_t e = 0; e < equationArray_.size() && !errorPending(); ++e) {
        EqNode *node = equationArray_[e];
        if (node->innovationIndex < 0 || !node->endogenous ||
            !node->endogenous->heldSeries(actualSeriesKind))
            continue;
        RPNequation *form = node->equation.residualForm();
        if (!form && node->equation.buildResidualForm(this))
            form = node->equation.residualForm();
        if (form && form->bindData())
            forms[e] = form;
        else if (!dropRecoverableError())
            break;
    }
    for (int t = smpl.first(); t <= smpl.last() && !errorPending(); ++t) {
        if (!smpl.isIncluded(t) || pumpAndCheckBreak() != 0)
            continue;
        for (std::size_t e = 0; e < equationArray_.size(); ++e) {
            const int i = equationArray_[e]->innovationIndex;
            if (i < 0 || !equationArray_[e]->endogenous ||
                !equationArray_[e]->endogenous->heldSeries(actualSeriesKind))
                continue;
            double r = forms[e] ? evaluateRpnAt(*forms[e], t) : naValue;
            if (errorPending()) {
                if (!dropRecoverableError())
                    break;
                r = naValue;
            }
            if (!std::isnan(r))
                ++counts[static_cast<std::size_t>(i)];
            current[static_cast<std::size_t>(i)] = r;
        }
        // Column i of the packed lower triangle holds S[i][i], S[i+1][i], ...
        double *packed = S->storage();
        const double *c = current.data();
        for (int i = 0; i < n; ++i) {
            const double ci = c[i];
            if (std::isnan(ci))
                continue;
            double *column = packed + packedIndex(i, i, n) - i;
            column[i] += ci * ci;
            if (diagonal)
                continue;
            for (int j = i + 1; j < n; ++j) {
                const double product = ci * c[j];
                if (!std::isnan(product))
                    column[j] += product;
            }
        }
    }
    for (const EqNode *node : equationArray_) {
        const int f = node->innovationIndex;
        if (f < 0)
            continue;
        if (messages && counts[static_cast<std::size_t>(f)] < 2 && !solveSpec_.scaleVariances)
            messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                               " innovations - Equation treated as non-stochastic");
        for (int g = f; g < n; ++g) {
            const int m =
                std::max(counts[static_cast<std::size_t>(f)], counts[static_cast<std::size_t>(g)]);
            at(g, f) = m > 1 ? at(g, f) / m : 0.0;
        }
    }
    // Back to the working series.
    for (int i = 0; i < variables_->count(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (variable && variable->variableKind() != unusedVariable && variable->heldSeries(0))
            (void)variable->useSeriesKind(0);
    }
    if (errorPending())
        return nullptr;
    if (solveSpec_.scaleVariances) {
        std::vector<double> scale(static_cast<std::size_t>(n), 1.0);
        for (const EqNode *node : equationArray_) {
            const int f = node->innovationIndex;
            if (f < 0)
                continue;
            const double v = at(f, f);
            const double s = node->innovationSD;
            const bool tooSmall = std::isnan(v) || v < 1e-10;
            if (std::isnan(s)) {
                if (messages && tooSmall)
                    messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                                       " innovations - Equation treated as non-stochastic");
            } else if (tooSmall) {
                at(f, f) = s * s;
                if (messages && !solveSpec_.diagonalCovariance && node->endogenous &&
                    node->endogenous->heldSeries(actualSeriesKind))
                    messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                                       " innovations - Cross equation covariances set to zero");
            } else {
                scale[static_cast<std::size_t>(f)] = s / std::sqrt(v);
            }
        }
        for (int f = 0; f < n; ++f)
            for (int g = f; g < n; ++g)
                at(g, f) *= scale[static_cast<std::size_t>(f)] * scale[static_cast<std::size_t>(g)];
        messages_->addLine(vstring("\tMatrix scaled to equation specified variances"));
    }
    const double c = solveSpec_.covarianceMultiplier;
    if (c != 1 && c > 0) {
        for (int f = 0; f < n; ++f)
            for (int g = f; g < n; ++g)
                at(g, f) *= c;
        char text[64];
        std::snprintf(text, sizeof text, "%.10g", c);
        messages_->addLine(vstring("\tMatrix multiplied by ") + text);
    }
    messages_->addLine(vstring(""));
    return S;
}

void Model::setUpStochastic()
{
    innovations_.reset();
    undrawnLogged_.clear();
    if (errorPending() || !solveSample_)
        return;
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    const bool alternateGroup = stochasticAlternate();
    const bool diagonal = solveSpec_.diagonalCovariance != 0;
    messages_->addLine(vstring("Calculating") + (diagonal ? " Diagonal" : "") +
                       " Innovation Covariance Matrix");
    const vstring sampleText = innovationSampleText();
    messages_->addLine(vstring("\tSample: ") + sampleText);
    int n = 0;
    for (EqNode *node : equationArray_) {
        if (errorPending())
            break;
        node->innovations = nullptr;
        node->innovationIndex = -1;
        ModSeries *variable = node->endogenous;
        if (!node->identity && variable) {
            const bool hasActuals = variable->heldSeries(actualSeriesKind) != nullptr;
            if ((solveSpec_.scaleVariances && !std::isnan(node->innovationSD)) || hasActuals) {
                node->innovationIndex = n++;
                if (!node->equation.residualForm())
                    (void)node->equation.buildResidualForm(this);
                if (!hasActuals && !diagonal)
                    messages_->addLine(vstring("\tActuals for ") + variable->nameText() +
                                       " not found - Cross equation covariances set to zero");
            } else {
                messages_->addLine(vstring("\tActuals for ") + variable->nameText() +
                                   " not found - Equation treated as non-stochastic");
            }
        }
        if (!node->tracked || !variable || errorPending())
            continue;
        for (int row = 0; row < 3; ++row) {
            if (row == alternateScenarioRow && !alternateGroup)
                continue;
            variable->statisticShift(row).clear();
            for (int kind = 1; kind <= 2; ++kind) {
                const bool on = kind == 1 ? tracksMean(row) : tracksStandardDeviation(row);
                int length = 0;
                double *x = valuesOf(variable, row * seriesKindsPerRow + kind, length);
                for (int t = first; on && x && t <= last && t < length; ++t)
                    if (solveSample_->isIncluded(t))
                        x[t] = 0.0;
            }
            variable->setQuantileFilter(row, nullptr);
            if (tracksMean(row) && tracksBounds(row))
                variable->setQuantileFilter(
                    row,
                    makeQuantileFilter(solveSpec_.boundsFromAllDraws ? 0 : 1, last - first + 1,
                                       solveSpec_.tailProbability / 2, solveSpec_.repetitions));
        }
    }
    if (errorPending())
        return;
    workfile *wf = currentWorkfile();
    sample covarianceSample(wf ? wf->obsCount() : 0, wf ? wf->dates() : nullptr);
    if (!covarianceSample.parse(sampleText, 0) || errorPending())
        return;
    if (n == 0) {
        setErrorWithText(errInternal, vstring("Matrix has rank 0\n"), vstring());
        return;
    }
    std::unique_ptr<TriangularMatrix> S = innovationCovariance(covarianceSample, n, true);
    if (!S)
        return;
    innovations_ = std::make_unique<SimulationInnov>(std::move(S));
    for (EqNode *node : equationArray_)
        if (node->innovationIndex >= 0)
            node->innovations = innovations_->storage();
}

// ---- Draws --------------------------------------------------------------------------------------

void Model::drawPeriodInnovations()
{
    if (innovations_)
        (void)innovations_->draw();
}

void Model::drawRepetitionUncertainty()
{
    if (!solveSample_)
        return;
    const bool alternate = solveSpec_.trackGrid[trackRowAlternate + trackMean] ||
                           solveSpec_.trackGrid[trackRowDeviations + trackMean];
    for (int i = 0; i < variables_->count(); ++i)
        if (ModSeries *variable = variables_->variable(i))
            variable->resetForRepetition(solveSample_->first(), solveSample_->last(), alternate);
    if (errorPending() || !solveSpec_.coefficientUncertainty)
        return;
    std::vector<const coefficient *> drawn;
    for (EqNode *node : equationArray_) {
        if (errorPending())
            break;
        const coefficient *set = node->simulationCoef();
        if (!set || std::find(drawn.begin(), drawn.end(), set) != drawn.end())
            continue;
        drawn.push_back(set);
        if (node->drawCoefficients() == 0 || errorPending())
            continue;
        // A covariance that is not positive definite: the estimates stay.
        if (std::find(undrawnLogged_.begin(), undrawnLogged_.end(), node) == undrawnLogged_.end()) {
            undrawnLogged_.push_back(node);
            messages_->addLine(vstring("\tCoefficients of ") + node->sourceName +
                               " not drawn - covariance not positive definite");
        }
    }
}

// ---- The repetitions ----------------------------------------------------------------------------

void Model::runRepetition()
{
    if (errorPending())
        return;
    drawRepetitionUncertainty();
    const bool alternate =
        stochasticAlternate() && solveSpec_.trackGrid[trackRowAlternate + trackMean];
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    const int step = solveSpec_.dynamic ? 1 : -1;
    for (int t = step > 0 ? first : last; t >= first && t <= last && !errorPending(); t += step) {
        if (!solveSample_->isIncluded(t))
            continue;
        if (pumpAndCheckBreak() != 0)
            break;
        drawPeriodInnovations();
        if (alternate) {
            scenarioInSolve_ = 0;
            switchVariables(0);
            solver_->rebind();
        }
        solver_->solvePeriod(t, true, 0);
        if (alternate && !errorPending() && pumpAndCheckBreak() == 0) {
            scenarioInSolve_ = 1;
            switchVariables(seriesKindsPerRow);
            solver_->rebind();
            solver_->solvePeriod(t, true, 0);
        }
    }
    if (alternate) {
        GlobalErrorHolder keep;
        scenarioInSolve_ = 0;
        switchVariables(0);
        solver_->rebind();
    }
}

void Model::accumulateRepetition()
{
    if (errorPending() || !solveSample_)
        return;
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    const int span = last - first + 1;
    const bool alternateGroup = stochasticAlternate();
    const bool alternateFlag = solveSpec_.trackGrid[trackRowAlternate + trackMean] != 0;
    for (EqNode *node : equationArray_) {
        ModSeries *variable = node->endogenous;
        if (!node->tracked || !variable)
            continue;
        int length = 0;
        const double *v = valuesOf(variable, 0, length);
        const double *w = alternateFlag ? valuesOf(variable, seriesKindsPerRow, length) : nullptr;
        if (!v)
            continue;
        // One row: the sums relative to the first success's values, the
        // row's places looked up once for the variable.
        struct Row {
            std::vector<double> *shift = nullptr;
            double *sum = nullptr;
            int sumLength = 0;
            double *squares = nullptr;
            int squaresLength = 0;
            QuantileFilter *filter = nullptr;
        };
        const auto rowOf = [&](int row) {
            Row r;
            r.shift = &variable->statisticShift(row);
            r.sum = valuesOf(variable, row * seriesKindsPerRow + 1, r.sumLength);
            if (tracksStandardDeviation(row))
                r.squares = valuesOf(variable, row * seriesKindsPerRow + 2, r.squaresLength);
            r.filter = variable->quantileFilter(row);
            return r;
        };
        const auto add = [first, span](const Row &r, int t, double x) {
            if (r.shift->empty())
                r.shift->assign(static_cast<std::size_t>(span), naValue);
            double &x0 = (*r.shift)[static_cast<std::size_t>(t - first)];
            if (std::isnan(x0))
                x0 = x;
            const double d = x - x0;
            if (r.sum && t < r.sumLength)
                r.sum[t] += d;
            if (r.squares && t < r.squaresLength)
                r.squares[t] += d * d;
            if (r.filter)
                r.filter->addValue(t - first, x);
        };
        const Row active = rowOf(activeScenarioRow);
        const bool alternateRow = w && alternateGroup;
        const bool deviationRow = w && tracksMean(deviationsRow);
        const Row alternate = alternateRow ? rowOf(alternateScenarioRow) : Row();
        const Row deviation = deviationRow ? rowOf(deviationsRow) : Row();
        for (int t = first; t <= last && t < length; ++t) {
            if (!solveSample_->isIncluded(t))
                continue;
            add(active, t, v[t]);
            if (alternateRow)
                add(alternate, t, w[t]);
            if (deviationRow)
                add(deviation, t, v[t] - w[t]);
        }
    }
}

void Model::finishStochasticStatistics(int successes)
{
    GlobalErrorHolder keep;
    if (!solveSample_ || successes <= 0)
        return;
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    const double n = successes;
    for (EqNode *node : equationArray_) {
        ModSeries *variable = node->endogenous;
        if (!node->tracked || !variable)
            continue;
        for (int row = 0; row < 3; ++row) {
            if (!tracksMean(row) || (row == alternateScenarioRow && !stochasticAlternate()))
                continue;
            const int base = row * seriesKindsPerRow;
            int length = 0;
            double *mean = valuesOf(variable, base + 1, length);
            if (!mean)
                continue;
            int actualLength = 0;
            const double *actual = valuesOf(variable, actualSeriesKind, actualLength);
            if (row < deviationsRow && actual && actual != mean)
                for (int t = 0; t < first && t < length && t < actualLength; ++t)
                    mean[t] = actual[t];
            int sdLength = 0;
            double *sd =
                tracksStandardDeviation(row) ? valuesOf(variable, base + 2, sdLength) : nullptr;
            int upperLength = 0, lowerLength = 0;
            double *upper = tracksBounds(row) ? valuesOf(variable, base + 3, upperLength) : nullptr;
            double *lower = tracksBounds(row) ? valuesOf(variable, base + 4, lowerLength) : nullptr;
            QuantileFilter *filter = variable->quantileFilter(row);
            const std::vector<double> &shift = variable->statisticShift(row);
            for (int t = first; t <= last && t < length; ++t) {
                if (!solveSample_->isIncluded(t))
                    continue;
                const double x0 = shift.empty() ? 0.0 : shift[static_cast<std::size_t>(t - first)];
                const double sum = mean[t];
                mean[t] = x0 + sum / n;
                if (sd && t < sdLength) {
                    const double variance = (sd[t] - (sum / n) * n * (sum / n)) / n;
                    sd[t] = variance >= 0 ? std::sqrt(variance) : naValue;
                }
                if (filter && upper && lower && t < upperLength && t < lowerLength)
                    filter->getBounds(t - first, upper[t], lower[t]);
            }
        }
    }
}

void Model::clearStochasticStatistics()
{
    GlobalErrorHolder keep;
    for (EqNode *node : equationArray_) {
        ModSeries *variable = node->endogenous;
        if (!node->tracked || !variable)
            continue;
        for (int row = 0; row < 3; ++row) {
            if (!tracksMean(row) || (row == alternateScenarioRow && !stochasticAlternate()))
                continue;
            const int base = row * seriesKindsPerRow;
            std::vector<int> kinds{base + 1};
            if (tracksStandardDeviation(row))
                kinds.push_back(base + 2);
            // Old bounds would otherwise pass for results of this run.
            if (tracksBounds(row)) {
                kinds.push_back(base + 3);
                kinds.push_back(base + 4);
            }
            for (const int kind : kinds) {
                int length = 0;
                double *x = valuesOf(variable, kind, length);
                for (int t = 0; x && t < length; ++t)
                    x[t] = naValue;
            }
        }
    }
}

void Model::solveStochastic()
{
    if (errorPending())
        return;
    solver_->setLogLevel(0);
    const int R = solveSpec_.repetitions;
    const double fraction = solveSpec_.failureFraction;
    int successes = 0, attempts = 0, blockAttempts = 0, blockSuccesses = 0;
    const int fifth = R / 5;
    int blockSize = R > 25000 ? 100 : R > 5000 ? 50 : 25;
    using clock = std::chrono::steady_clock;
    auto statusMark = clock::now();
    auto reportMark = statusMark;
    if (alternateScenario() && solveSpec_.trackGrid[trackRowAlternate + trackMean])
        messages_->addLine(vstring("Scenarios: ") + activeScenarioName() + " & " +
                           alternateScenarioName());
    else
        messages_->addLine(vstring("Scenario: ") + activeScenarioName());
    messages_->addLine(vstring("Solve begin ") + solve_internal::clockText());
    const int maximumFailures = static_cast<int>(R * fraction);
    while (successes < R) {
        const int failures = attempts - successes;
        const int allowance = std::min(
            maximumFailures, static_cast<int>(2.0 * std::max(attempts, 50) * fraction + 2.0));
        // An allowance of 0 (a fraction of 0, or fewer than 1/fraction
        // repetitions) allows no failure: the first one ends the run.
        if (errorPending() || failures >= std::max(allowance, 1))
            break;
        ++attempts;
        ++blockAttempts;
        if (clock::now() - statusMark > std::chrono::milliseconds(100)) {
            platform::setStatusText((vstring("Repetiton = ") + formatInt(attempts)).view());
            statusMark = clock::now();
        }
        runRepetition();
        if (!errorPending()) {
            accumulateRepetition();
            ++successes;
            ++blockSuccesses;
        } else if (errorCode() == errUserBreak || errorCode() == errMissingData) {
            break;
        } else {
            const vstring message = takeMemberErrorMessage();
            messages_->addLine(vstring("\tError in repetition ") + formatInt(attempts) + ": " +
                               message);
        }
        if (blockAttempts == blockSize) {
            if (blockSize >= fifth || clock::now() - reportMark > std::chrono::seconds(5)) {
                messages_->addLine(formatRepetitionReport(blockAttempts, blockSuccesses, attempts));
                blockAttempts = blockSuccesses = 0;
                reportMark = clock::now();
            } else {
                blockSize *= 2;
            }
        }
    }
    if (blockAttempts > 0)
        messages_->addLine(formatRepetitionReport(blockAttempts, blockSuccesses, attempts));
    if (!logTermination())
        messages_->addLine(vstring("Solve complete ") + solve_internal::clockText());
    if (successes < R)
        messages_->addLine(
            vstring("Simulation terminated before specified successful repetitions"));
    messages_->addLine(formatInt(successes) + " successful repetitions,  " +
                       formatInt(attempts - successes) + " failure(s)");
    if (successes <= 2 || errorCode() > 1)
        clearStochasticStatistics();
    else
        finishStochasticStatistics(successes);
    for (int row = 0; row < 3 && !errorPending(); ++row) {
        if (!tracksMean(row))
            continue;
        const int base = row * seriesKindsPerRow;
        labelSolutionSeries(base + 1);
        if (tracksStandardDeviation(row))
            labelSolutionSeries(base + 2);
        if (tracksBounds(row)) {
            labelSolutionSeries(base + 3);
            labelSolutionSeries(base + 4);
        }
    }
}

} // namespace zolvin
