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

// a is the number of attempts in the reported block, b the successes among them and c the attempts
// made so far. With a = 25, b = 23 and c = 50 the line reads "Repetitions 26-50: 2 failure(s)"
// followed by the clock text.
vstring formatRepetitionReport(int a, int b, int c)
{
    vstring line = vstring("\tRepetitions ") + formatInt(c - a + 1) + "-" + formatInt(c);
    if (a == b)
        return line + ": successful " + solve_internal::clockText();
    return line + ": " + formatInt(a - b) + " failure(s) " + solve_internal::clockText();
}

// The alternate scenario has statistics of its own only when it exists and is not the first
// scenario. Set-up, row collection, the finish and the clearing all ask here, so that they agree
// on which rows are in use.
bool Model::stochasticAlternate() const
{
    return alternateScenario() && !isFirstScenario(alternateScenarioRow);
}

// ---- Set-up -------------------------------------------------------------------------------------

vstring Model::innovationSampleText()
{
    // An explicit innovation sample wins. Otherwise the sample is the stretch of the workfile
    // before the solve sample starts, found from the first word of the solve sample's text or,
    // when that is empty, of the workfile's current sample.
    if (!solveSpec_.innovationSampleText.isEmpty())
        return solveSpec_.innovationSampleText;
    workfile *wf = currentWorkfile();
    const basedate *dates = wf ? wf->dates() : nullptr;
    vstring text = solveSpec_.sampleText;
    if (text.isEmpty() && wf && wf->currentSample())
        text = vstring(wf->currentSample()->text().view());
    const std::string_view all = text.view();
    const auto start = all.find_first_not_of(' ');
    // The first word without its leading spaces. When no space follows it, the length passed to
    // substr is far too long and is cut at the end of the text. An empty or blank text gives an
    // empty word, and so "@ALL" below.
    const std::string_view word = start == std::string_view::npos
                                      ? std::string_view()
                                      : all.substr(start, all.find(' ', start) - start);
    int obs = -1;
    if (dates && !word.empty() && !errorPending()) {
        obs = dates->textToObs(vstring(word));
        if (errorPending()) {
            // A word that is no date, such as a sample keyword, may raise an error here. A
            // recoverable one is dropped and obs goes back to -1, which leads to "@ALL".
            if (!dropRecoverableError())
                return vstring("@ALL");
            obs = -1;
        }
    }
    // At least ten observations must lie before the start. A start at observation 40 gives
    // observations 0 to 39; a start at observation 9, or no usable start, gives the whole range.
    if (obs < 10)
        return vstring("@ALL");
    return dates->obsToText(0, 0, '\0', 0) + "  " + dates->obsToText(obs - 1, 0, '\0', 0);
}

// Estimates the n by n covariance of the equations' residuals over smpl as mean products about
// zero, with no sample mean taken off. Rows and columns go by innovationIndex, which
// setUpStochastic must have assigned. Returns null when an error is pending at the start or after
// the residuals are done; the caller owns the matrix otherwise.
std::unique_ptr<TriangularMatrix> Model::innovationCovariance(const sample &smpl, int n,
                                                              bool messages)
{
    if (errorPending())
        return nullptr;
    const bool diagonal = solveSpec_.diagonalCovariance != 0;
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    auto S = std::make_unique<TriangularMatrix>(n);
    // Reaches the element for a pair of equations in the packed storage. The loops below call it
    // with g >= f, so each pair is touched once.
    const auto at = [&S, n](int g, int f) -> double & {
        return S->storage()[symmetricPackedIndex(f, g, n)];
    };

    // Switched back by the call with false further down. There must be no return between the two,
    // so errors in this stretch only end the loops and are looked at after the switch.
    useResidualData(true);
    std::vector<RPNequation *> forms(equationArray_.size(), nullptr);
    for (std::size_t e = 0; e < equationArray_.size() && !errorPending(); ++e) {
        EqNode *node = equationArray_[e];
        // An equation can have an innovation index without actuals, when it carries its own
        // standard deviation. It gets no residual form here and its covariances come out as zero.
        if (node->innovationIndex < 0 || !node->endogenous ||
            !node->endogenous->heldSeries(actualSeriesKind))
            continue;
        RPNequation *form = node->equation.residualForm();
        if (!form && node->equation.buildResidualForm(this))
            form = node->equation.residualForm();
        // A form that cannot be bound leaves a null entry, and its residuals then count as
        // missing. Only an error that cannot be dropped stops the loop.
        if (form && form->bindData())
            forms[e] = form;
        else if (!dropRecoverableError())
            break;
    }
    // The residual products, added observation by observation. Column i of
    // the packed lower triangle holds S[i][i], S[i+1][i], ...
    double *packed = S->storage();
    // Adds one observation's products, leaving out each pair with a missing member, so that a gap
    // in one equation does not cost the others their observation.
    const auto accumulate = [&](const double *c) {
        for (int i = 0; i < n; ++i) {
            const double ci = c[i];
            if (std::isnan(ci))
                continue;
            // The pointer is moved back by i so that column[j] is S[j][i] for j >= i. With n = 3
            // the storage is S00, S10, S20, S11, S21, S22; for i = 1 the diagonal is at 3, column
            // starts at 2, and column[2] is element 4, S21. Entries with j < i belong to other
            // columns and must not be used.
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
    };
    // Sixteen observations of residuals at a time: when all are finite, each
    // column takes their products one observation after the other while it
    // stays in the cache, each element adding them in the same order.
    constexpr int blockRows = 16;
    // One row of n residuals per observation. Columns of equations without actuals are never
    // written and keep this missing value, so a model with such an equation takes the pairwise
    // path in flush for every block that holds rows.
    std::vector<double> block(static_cast<std::size_t>(blockRows) * n, naValue);
    int rows = 0;
    // Adds the rows collected so far and empties the block. One missing or infinite residual among
    // them sends the whole block through accumulate, as the fast loops test nothing. With no rows
    // it adds nothing, so the closing call needs no check.
    const auto flush = [&] {
        const bool finite = std::all_of(block.begin(), block.begin() + std::ptrdiff_t(rows) * n,
                                        [](double x) { return std::isfinite(x); });
        if (!finite || diagonal) {
            for (int k = 0; k < rows; ++k)
                accumulate(block.data() + std::ptrdiff_t(k) * n);
            rows = 0;
            return;
        }
        // Four elements of a column at a time held in registers while the
        // block's rows are added to them, in the rows' order.
        const double *rowsData = block.data();
        for (int i = 0; i < n; ++i) {
            double *column = packed + packedIndex(i, i, n) - i;
            int j = i;
            // With n = 6 and i = 1 this pass takes rows 1 to 4 of the column, and the loop after
            // it takes the remaining row 5.
            for (; j + 4 <= n; j += 4) {
                double a0 = column[j], a1 = column[j + 1], a2 = column[j + 2],
                       a3 = column[j + 3];
                const double *b = rowsData;
                for (int k = 0; k < rows; ++k, b += n) {
                    const double c = b[i];
                    a0 += c * b[j];
                    a1 += c * b[j + 1];
                    a2 += c * b[j + 2];
                    a3 += c * b[j + 3];
                }
                column[j] = a0;
                column[j + 1] = a1;
                column[j + 2] = a2;
                column[j + 3] = a3;
            }
            for (; j < n; ++j) {
                double a = column[j];
                const double *b = rowsData;
                for (int k = 0; k < rows; ++k, b += n)
                    a += b[i] * b[j];
                column[j] = a;
            }
        }
        rows = 0;
    };
    // The residuals: a form whose values do not depend on the order of
    // evaluation gives a run of observations in one call (the values
    // evaluateRpnAt gives, its errors listed instead of raised); one that
    // draws random numbers is evaluated observation by observation, in
    // equation order, as the draws must come.
    const bool inOrder = std::any_of(forms.begin(), forms.end(), [](const RPNequation *form) {
        return form && form->drawsRandomNumbers();
    });
    constexpr int run = 64;
    // Values are laid out by equation: innovationIndex times 64, plus the place within the run. It
    // stays empty when the forms must be evaluated in order, and evaluate must not read it then.
    std::vector<double> runValues(inOrder ? 0 : static_cast<std::size_t>(run) * n, naValue);
    std::vector<ObservationError> errors;
    // Gives equation e's residual at observation t, which is place k of the current run. An error
    // turns the value into a missing one but stays pending, for the caller to drop or to stop on.
    const auto evaluate = [&](std::size_t e, int t, int k) {
        if (!inOrder)
            return runValues[static_cast<std::size_t>(equationArray_[e]->innovationIndex) * run +
                             static_cast<std::size_t>(k)];
        double r = forms[e] ? evaluateRpnAt(*forms[e], t) : naValue;
        if (errorPending())
            r = naValue;
        return r;
    };
    const auto hasResiduals = [&](std::size_t e) {
        return equationArray_[e]->innovationIndex >= 0 && equationArray_[e]->endogenous &&
               equationArray_[e]->endogenous->heldSeries(actualSeriesKind);
    };
    // A sample spanning 150 observations is taken as runs of 64, 64 and 22. Observations inside
    // the span but outside the sample are evaluated with their run and skipped when the rows are
    // filled.
    for (int from = smpl.first(); from <= smpl.last() && !errorPending(); from += run) {
        const int count = std::min(run, smpl.last() - from + 1);
        for (std::size_t e = 0; !inOrder && e < equationArray_.size(); ++e) {
            if (!hasResiduals(e))
                continue;
            double *out = runValues.data() +
                          static_cast<std::size_t>(equationArray_[e]->innovationIndex) * run;
            if (!forms[e]) {
                std::fill(out, out + count, naValue);
                continue;
            }
            errors.clear();
            // When the call fails as a whole, the run counts as missing for this equation. When it
            // succeeds, only the observations listed in errors are blanked.
            if (!forms[e]->evaluateRange(from, count, out, errors)) {
                if (!dropRecoverableError())
                    break;
                std::fill(out, out + count, naValue);
            }
            for (const ObservationError &error : errors)
                out[error.obs - from] = naValue;
        }
        for (int k = 0; k < count && !errorPending(); ++k) {
            const int t = from + k;
            if (!smpl.isIncluded(t) || pumpAndCheckBreak() != 0)
                continue;
            // Each equation with residuals writes its place in the row, missing or not, so nothing
            // from an earlier block survives when the block is filled again.
            double *current = block.data() + std::ptrdiff_t(rows) * n;
            for (std::size_t e = 0; e < equationArray_.size(); ++e) {
                if (!hasResiduals(e))
                    continue;
                const double r = evaluate(e, t, k);
                if (errorPending() && !dropRecoverableError())
                    break;
                const int i = equationArray_[e]->innovationIndex;
                // Counts are kept per equation, not per pair; they set the divisors below.
                if (!std::isnan(r))
                    ++counts[static_cast<std::size_t>(i)];
                current[i] = r;
            }
            if (++rows == blockRows)
                flush();
        }
    }
    // The last block is usually only partly filled; without this call its observations would be
    // missing from the sums although they are already in counts.
    flush();
    for (const EqNode *node : equationArray_) {
        const int f = node->innovationIndex;
        if (f < 0)
            continue;
        if (messages && counts[static_cast<std::size_t>(f)] < 2 && !solveSpec_.scaleVariances)
            messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                               " innovations - Equation treated as non-stochastic");
        for (int g = f; g < n; ++g) {
            // The divisor is the larger of the two counts, not the number of common observations.
            // With 40 residuals for one equation and 30 for the other, at most 30 products are
            // divided by 40. Where neither equation has two residuals the element becomes zero.
            const int m =
                std::max(counts[static_cast<std::size_t>(f)], counts[static_cast<std::size_t>(g)]);
            at(g, f) = m > 1 ? at(g, f) / m : 0.0;
        }
    }
    useResidualData(false);
    if (errorPending())
        return nullptr;
    // Rescales rows and columns so that an equation with its own innovationSD gets exactly that
    // variance. The factors are gathered first and applied afterwards, because each one is worked
    // out from the unscaled diagonal.
    if (solveSpec_.scaleVariances) {
        std::vector<double> scale(static_cast<std::size_t>(n), 1.0);
        for (const EqNode *node : equationArray_) {
            const int f = node->innovationIndex;
            if (f < 0)
                continue;
            const double v = at(f, f);
            const double s = node->innovationSD;
            const bool tooSmall = std::isnan(v) || v < 1e-10;
            // Without a standard deviation of its own the equation keeps its estimated variance
            // and a factor of 1.
            if (std::isnan(s)) {
                if (messages && tooSmall)
                    messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                                       " innovations - Equation treated as non-stochastic");
            } else if (tooSmall) {
                // There is no usable estimate to scale, so the variance is put in directly and the
                // factor stays 1; dividing by the root of a value near zero would blow up the
                // whole row.
                at(f, f) = s * s;
                if (messages && !solveSpec_.diagonalCovariance && node->endogenous &&
                    node->endogenous->heldSeries(actualSeriesKind))
                    messages_->addLine(vstring("\tInsufficient ") + variableName(*node) +
                                       " innovations - Cross equation covariances set to zero");
            } else {
                // With an estimated variance of 4 and a specified deviation of 3 the factor is
                // 1.5: the diagonal becomes 4 * 1.5 * 1.5 = 9, and the covariance with an unscaled
                // equation grows by 1.5. Correlations stay as estimated.
                scale[static_cast<std::size_t>(f)] = s / std::sqrt(v);
            }
        }
        for (int f = 0; f < n; ++f)
            for (int g = f; g < n; ++g)
                at(g, f) *= scale[static_cast<std::size_t>(f)] * scale[static_cast<std::size_t>(g)];
        messages_->addLine(vstring("\tMatrix scaled to equation specified variances"));
    }
    const double c = solveSpec_.covarianceMultiplier;
    // The factor applies to variances and covariances, so a multiplier of 4 doubles the standard
    // deviations. Zero, negative values and 1 leave the matrix alone.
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

// Brings the model to the state the repetitions start from. It drops everything cached from an
// earlier run, then numbers the stochastic equations, then zeroes the accumulators, and only then
// estimates the covariance, which needs the numbering and its count n.
void Model::setUpStochastic()
{
    innovations_.reset();
    undrawnLogged_.clear();
    bufferedRepetitions_ = 0;
    repetitionStride_ = 0;
    stochasticRows_.clear();
    // The cached rows and copy plans hold raw pointers into series, so both ready flags are
    // lowered here and the first repetition builds them again.
    stochasticRowsReady_ = false;
    resetCopies_.clear();
    resetVariables_.clear();
    resetVariablesReady_ = false;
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
        // The old pointer led into the storage of the object released above. It stays null for
        // equations that get no innovations.
        node->innovations = nullptr;
        node->innovationIndex = -1;
        if (solveSpec_.dynamic)
            node->remakeArmaHistory();
        ModSeries *variable = node->endogenous;
        if (!node->identity && variable) {
            const bool hasActuals = variable->heldSeries(actualSeriesKind) != nullptr;
            // An equation is stochastic when it has actuals to take residuals from, or when
            // variances are scaled and it brings its own standard deviation. Identities never get
            // an index. The indices run from 0 without gaps, as they are the matrix's rows.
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
            // An empty shift vector marks that no value has been added yet; the first flush fills
            // it with missing values.
            variable->statisticShift(row).clear();
            for (int kind = 1; kind <= 2; ++kind) {
                const bool on = kind == 1 ? tracksMean(row) : tracksStandardDeviation(row);
                int length = 0;
                // The mean and standard deviation series themselves serve as accumulators: kind 1
                // collects the sum and kind 2 the sum of squares until the finish turns them into
                // results. They must therefore start at zero for each included observation.
                double *x = valuesOf(variable, row * seriesKindsPerRow + kind, length);
                for (int t = first; on && x && t <= last && t < length; ++t)
                    if (solveSample_->isIncluded(t))
                        x[t] = 0.0;
            }
            // The old filter goes first, so that a row which no longer tracks bounds does not keep
            // one. Half the tail probability goes to each side: 0.05 asks for 0.025 at either end.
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
    // No equation qualified as stochastic, so there is nothing to draw and the run ends with an
    // error.
    if (n == 0) {
        setErrorWithText(errInternal, vstring("Matrix has rank 0\n"), vstring());
        return;
    }
    std::unique_ptr<TriangularMatrix> S = innovationCovariance(covarianceSample, n, true);
    if (!S)
        return;
    // The memo outlives the innovations object, which is built anew at each set-up; it is made
    // once and handed to every later one.
    if (!factorMemo_)
        factorMemo_ = std::make_unique<SimulationFactorMemo>();
    innovations_ = std::make_unique<SimulationInnov>(nullptr);
    // Ownership of S passes on here; it must not be used below this line.
    innovations_->setCovariance(std::move(S), *factorMemo_);
    // Taken after the covariance is set. The nodes share one storage owned by innovations_ and
    // hold a plain pointer to it, so it is valid only as long as that object lives.
    for (EqNode *node : equationArray_)
        if (node->innovationIndex >= 0)
            node->innovations = innovations_->storage();
}

// ---- Draws --------------------------------------------------------------------------------------

void Model::drawPeriodInnovations()
{
    // Called once per included period, before the solve. The draw has to come before the ARMA
    // filter, which works on the innovations just drawn.
    if (innovations_)
        (void)innovations_->draw();
    // A dynamic solve passes the draws through the equations' ARMA errors; a
    // static one adds them as drawn.
    if (solveSpec_.dynamic && armaCount_ > 0)
        for (EqNode *node : equationArray_)
            if (!node->armaHistory.empty())
                node->filterArmaInnovation();
}

// Puts the variables back to their starting values and redraws the coefficients, in that order,
// before the periods of a repetition are solved.
void Model::drawRepetitionUncertainty()
{
    if (!solveSample_)
        return;
    const bool alternate = solveSpec_.trackGrid[trackRowAlternate + trackMean] ||
                           solveSpec_.trackGrid[trackRowDeviations + trackMean];
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    // Sorts the variables once per set-up. Those whose reset is a plain copy of values leave a
    // plan in resetCopies_; the others go on resetVariables_ and are reset by a call each time.
    if (!resetVariablesReady_) {
        resetVariablesReady_ = true;
        resetCopies_.clear();
        resetVariables_.clear();
        for (int i = 0; i < variables_->count(); ++i)
            if (ModSeries *variable = variables_->variable(i);
                variable && variable->resetsForRepetition() &&
                !variable->planRepetitionCopies(first, last, alternate, resetCopies_))
                resetVariables_.push_back(variable);
    }
    for (const RepetitionCopy &copy : resetCopies_)
        std::copy_n(copy.from, copy.count, copy.to);
    for (ModSeries *variable : resetVariables_)
        variable->resetForRepetition(first, last, alternate);
    // With neither coefficient draws nor ARMA terms the equations have nothing to renew. With ARMA
    // terms alone the loop still runs, to restart their histories.
    if (errorPending() || (!solveSpec_.coefficientUncertainty && armaCount_ == 0))
        return;
    // Lives for one repetition only, so each coefficient set is drawn again in the next.
    std::vector<const coefficient *> drawn;
    for (EqNode *node : equationArray_) {
        if (errorPending())
            break;
        drawCoefficientsOnce(*node, drawn);
        // The ARMA values follow the coefficients just drawn.
        node->restartArmaHistory();
    }
}

void Model::drawCoefficientsOnce(EqNode &node, std::vector<const coefficient *> &drawn)
{
    if (!solveSpec_.coefficientUncertainty)
        return;
    // Equations of one linked object share its set: one draw per set.
    const coefficient *set = node.simulationCoef();
    if (!set || std::find(drawn.begin(), drawn.end(), set) != drawn.end())
        return;
    // Noted before the draw, so that a set whose draw fails is not tried again for the next
    // equation sharing it.
    drawn.push_back(set);
    // Zero means the draw succeeded. A failure is no error: it is logged the first time for each
    // equation in a run, as it would otherwise fill the log with one line per repetition.
    if (node.drawCoefficients() == 0 || errorPending())
        return;
    // A covariance that is not positive definite: the estimates stay.
    if (std::find(undrawnLogged_.begin(), undrawnLogged_.end(), &node) == undrawnLogged_.end()) {
        undrawnLogged_.push_back(&node);
        messages_->addLine(vstring("\tCoefficients of ") + node.sourceName +
                           " not drawn - covariance not positive definite");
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
    // A dynamic solve goes forward, as later periods build on the earlier solutions. A static one
    // goes from the last period to the first.
    const int step = solveSpec_.dynamic ? 1 : -1;
    for (int t = step > 0 ? first : last; t >= first && t <= last && !errorPending(); t += step) {
        if (!solveSample_->isIncluded(t))
            continue;
        if (pumpAndCheckBreak() != 0)
            break;
        // Drawn once for both scenarios, so that their difference reflects the scenarios and not
        // different shocks.
        drawPeriodInnovations();
        if (alternate) {
            // The solver has to be bound again after each switch, as it would otherwise go on
            // working with the other scenario's series.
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
    // Runs after a failed or interrupted period too: the next repetition and the row collection
    // expect the active scenario to be in place.
    if (alternate) {
        GlobalErrorHolder keep;
        scenarioInSolve_ = 0;
        switchVariables(0);
        solver_->rebind();
    }
}

namespace {

// Repetitions whose paths wait in the buffer before they are added: each
// channel's sums and filter markers are then fetched once for them all
// instead of once per repetition. Fewer when the paths of that many would
// pass 4 MB.
constexpr int repetitionBatch = 16;
// 2^19 doubles of 8 bytes are the 4 MB.
constexpr std::size_t bufferedValues = std::size_t(1) << 19;

} // namespace

// Lists what is added up for each tracked variable: the active path, the alternate path, and the
// active minus the alternate path. The pointers are kept for the whole run, so the series must not
// be reallocated before the next set-up.
void Model::collectStochasticRows()
{
    stochasticRows_.clear();
    stochasticRowsReady_ = true;
    const bool alternateGroup = stochasticAlternate();
    const bool alternateFlag = solveSpec_.trackGrid[trackRowAlternate + trackMean] != 0;
    const auto add = [this](ModSeries *variable, int row, const double *x, const double *y,
                            int length) {
        StochasticRow r{variable, row, x, y, length, nullptr, 0, nullptr, 0, nullptr, nullptr};
        // The sum is the row's mean series and the squares its standard deviation series. Either
        // may be null, and the flush then skips it.
        r.sum = valuesOf(variable, row * seriesKindsPerRow + 1, r.sumLength);
        if (tracksStandardDeviation(row))
            r.squares = valuesOf(variable, row * seriesKindsPerRow + 2, r.squaresLength);
        r.filter = variable->quantileFilter(row);
        r.shifts = &variable->statisticShift(row);
        stochasticRows_.push_back(r);
    };
    for (EqNode *node : equationArray_) {
        ModSeries *variable = node->endogenous;
        if (!node->tracked || !variable)
            continue;
        int length = 0;
        const double *v = valuesOf(variable, 0, length);
        const double *w = alternateFlag ? valuesOf(variable, seriesKindsPerRow, length) : nullptr;
        if (!v)
            continue;
        add(variable, activeScenarioRow, v, nullptr, length);
        if (w && alternateGroup)
            add(variable, alternateScenarioRow, w, nullptr, length);
        if (w && tracksMean(deviationsRow))
            add(variable, deviationsRow, v, w, length);
    }
}

// Buffers the rows a repetition adds; a full buffer is added to the
// statistics.
void Model::accumulateRepetition()
{
    if (errorPending() || !solveSample_)
        return;
    if (!stochasticRowsReady_)
        collectStochasticRows();
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    // The buffer is ordered by repetition, then row, then observation, with the span covering
    // excluded observations too. flushRepetitions relies on this same layout.
    const std::size_t span = static_cast<std::size_t>(last - first + 1);
    const std::size_t stride = span * stochasticRows_.size();
    const std::size_t begin = static_cast<std::size_t>(bufferedRepetitions_) * stride;
    // Grows to the full batch at once, within the 4 MB limit, but to no less than one repetition.
    // With 100 observations and 50 rows a repetition takes 5000 values, and 16 of them need 80000.
    if (repetitionPaths_.size() < begin + stride)
        repetitionPaths_.resize(
            std::max(begin + stride,
                     std::min(stride * repetitionBatch, std::max(bufferedValues, stride))),
            naValue);
    double *out = repetitionPaths_.data() + begin;
    // One row over the sample: x minus y (y null: x alone).
    for (const StochasticRow &r : stochasticRows_) {
        const double *x = r.x;
        // A series shorter than the sample leaves the end of its span unwritten; the flush stops
        // at the same length and does not read it.
        const int end = std::min(last + 1, r.length);
        if (const double *y = r.y)
            for (int t = first; t < end; ++t)
                out[t - first] = x[t] - y[t];
        else
            for (int t = first; t < end; ++t)
                out[t - first] = x[t];
        out += span;
    }
    repetitionStride_ = stride;
    ++bufferedRepetitions_;
    // Flushes when the batch is full or one more repetition would pass the limit. At 100000 values
    // each, five repetitions are held, since a sixth would need 600000 against 524288. A single
    // repetition over the limit is flushed straight away.
    if (bufferedRepetitions_ == repetitionBatch ||
        (static_cast<std::size_t>(bufferedRepetitions_) + 1) * repetitionStride_ > bufferedValues)
        flushRepetitions();
}

// Adds the buffered paths to the sums and the quantile filters. The counter is cleared first, so a
// second call in a row adds nothing.
void Model::flushRepetitions()
{
    const int count = bufferedRepetitions_;
    bufferedRepetitions_ = 0;
    if (count == 0 || !solveSample_)
        return;
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    const int span = last - first + 1;
    const std::size_t stride = repetitionStride_;
    std::vector<char> included(static_cast<std::size_t>(span));
    for (int t = first; t <= last; ++t)
        included[static_cast<std::size_t>(t - first)] = solveSample_->isIncluded(t) ? 1 : 0;
    double values[repetitionBatch];
    const double *paths = repetitionPaths_.data(); // the row's place within a repetition's paths
    // Each row: the sums relative to the first success's values, the buffered
    // repetitions in order for each observation.
    for (const StochasticRow &r : stochasticRows_) {
        std::vector<double> &shifts = *r.shifts;
        double *sum = r.sum;
        double *squares = r.squares;
        QuantileFilter *filter = r.filter;
        if (shifts.empty())
            shifts.assign(static_cast<std::size_t>(span), naValue);
        for (int t = first; t <= last && t < r.length; ++t) {
            if (!included[static_cast<std::size_t>(t - first)])
                continue;
            double &x0 = shifts[static_cast<std::size_t>(t - first)];
            // Sums carry on from the earlier flushes through the series; x0 is a reference, so the
            // shift is kept as well.
            double s = sum && t < r.sumLength ? sum[t] : 0.0;
            double q = squares && t < r.squaresLength ? squares[t] : 0.0;
            for (int k = 0; k < count; ++k) {
                const double value = paths[static_cast<std::size_t>(k) * stride +
                                           static_cast<std::size_t>(t - first)];
                // Summing differences from the first value keeps digits that large levels would
                // lose. For 1000001, 1000003 and 1000005 the differences are 0, 2 and 4, the sum 6
                // and the squares 20. A missing value makes the observation's sums missing for the
                // rest of the run.
                if (std::isnan(x0))
                    x0 = value;
                const double d = value - x0;
                s += d;
                q += d * d;
                values[k] = value;
            }
            if (sum && t < r.sumLength)
                sum[t] = s;
            if (squares && t < r.squaresLength)
                squares[t] = q;
            // The filter is addressed by the distance from the sample start, the same index the
            // finish uses to read the bounds.
            if (filter)
                filter->addValues(t - first, values, count);
        }
        // Moves on even when the row was short, to stay in step with the order in which
        // accumulateRepetition wrote the rows.
        paths += span;
    }
}

// Turns the accumulators into results in place, so it may run only once per run and only after the
// last flush.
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
            // Before the sample, the mean of a scenario row shows the actuals, so that the series
            // joins on to history. A row of deviations is left alone, as levels would make no
            // sense there.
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
                // Read before mean[t] is overwritten, since the standard deviation below needs the
                // sum too.
                const double sum = mean[t];
                mean[t] = x0 + sum / n;
                if (sd && t < sdLength) {
                    // The divisor is n, not n - 1, and the shift drops out of the variance. With a
                    // sum of 6, squares of 20 and n = 3 the mean is x0 + 2 and the variance (20 -
                    // 12) / 3 = 2.67. A result below zero from rounding, or a missing one, gives a
                    // missing deviation.
                    const double variance = (sd[t] - (sum / n) * n * (sum / n)) / n;
                    sd[t] = variance >= 0 ? std::sqrt(variance) : naValue;
                }
                if (filter && upper && lower && t < upperLength && t < lowerLength)
                    filter->getBounds(t - first, upper[t], lower[t]);
            }
        }
    }
}

// Blanks the series over their whole length, not just the sample, as they hold raw sums when a run
// ends without enough successes.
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

// Runs repetitions until R of them succeed or too many fail, then writes the statistics. It
// expects setUpStochastic to have run, since the sums and filters are not reset here.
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
        // The allowance grows with the attempts up to the overall limit. With R = 1000 and a
        // fraction of 0.25 it is 27 for the first 50 attempts, 102 after 200, and held at 250 from
        // 500 on, so a run that fails early on ends early.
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
            // Only a repetition that ended without an error is buffered, so the number of paths
            // added equals successes, the divisor of the means.
            accumulateRepetition();
            ++successes;
            // A user break or missing data ends the run at once. Other errors are taken off and
            // logged, and the failure only counts towards the allowance.
            ++blockSuccesses;
        } else if (errorCode() == errUserBreak || errorCode() == errMissingData) {
            break;
        } else {
            const vstring message = takeMemberErrorMessage();
            messages_->addLine(vstring("\tError in repetition ") + formatInt(attempts) + ": " +
                               message);
        }
        if (blockAttempts == blockSize) {
            // A block that fills within five seconds is doubled instead of reported, and its
            // counts run on. With R = 1000 a fast run goes from 25 to 50, 100 and 200, a fifth of
            // R, and then reports every 200 attempts.
            if (blockSize >= fifth || clock::now() - reportMark > std::chrono::seconds(5)) {
                messages_->addLine(formatRepetitionReport(blockAttempts, blockSuccesses, attempts));
                blockAttempts = blockSuccesses = 0;
                reportMark = clock::now();
            } else {
                blockSize *= 2;
            }
        }
    }
    {
        // The loop can end with an error pending and paths still in the buffer. These must be
        // added before the finish, as successes already counts them.
        GlobalErrorHolder keep;
        flushRepetitions();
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
    // Statistics need at least three successes. A run stopped short of R can still give results,
    // based on the successes it had.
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
