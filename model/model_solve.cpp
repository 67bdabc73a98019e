// model_solve.cpp: the solve driver of a model (the solve sample, binding, the period loop of a
// static or dynamic solve, the passes of a forward solution, rounding and clean-up), the block
// report view and MAKERESIDS.
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/type_codes.h"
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
#include "numeric/misc/na_comparisons.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace zolvin {

using solve_internal::clockText;
using solve_internal::valuesOf;

bool Model::hasOpenWindow() const
{
    return header().window != nullptr;
}

// ---- Binding ------------------------------------------------------------------------------------

bool Model::bindVariables()
{
    for (int i = 0; i < variables_->count() && !errorPending(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (!variable)
            continue;
        switch (variable->variableKind()) {
        case endogenousVariable:
            // A stochastic solve works in the repetition's series (kind 0)
            // and keeps its sums in the result series.
            if (variable->bindOutputs())
                (void)variable->useSeriesKind(
                    solveSpec_.stochastic ? 0 : variable->mainSeriesKind(false));
            break;
        case exogenousVariable:
        case addFactorVariable:
            if (variable->bindInputs())
                (void)variable->useSeriesKind(0);
            break;
        default:
            break;
        }
    }
    return !errorPending();
}

// Equations reach back before the solve sample and ahead of it, where the working series may hold
// NA. This fills just those gaps from the actual series, for the active scenario (kind 0) and the
// alternate one (kind 6); values already there, and the sample itself, are not touched.
void Model::fillLagWindows()
{
    if (!solveSample_)
        return;
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    for (int i = 0; i < variables_->count(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (!variable || variable->variableKind() != endogenousVariable)
            continue;
        int actualLength = 0;
        const double *actual = valuesOf(variable, 19, actualLength);
        for (const int kind : {0, 6}) {
            int length = 0;
            double *x = valuesOf(variable, kind, length);
            if (!x || !actual || x == actual)
                continue;
            const auto fill = [&](int t) {
                if (t >= 0 && t < length && t < actualLength && std::isnan(x[t]))
                    x[t] = actual[t];
            };
            // With a sample starting at 10 and a smallest lag of -2, periods 8 and 9 are filled; a
            // largest lead of 1 after a last period of 20 fills 21 below.
            for (int t = first + variable->smallestEquationLag(); t < first; ++t)
                fill(t);
            for (int t = last + 1; t <= last + variable->largestLead(); ++t)
                fill(t);
        }
    }
}

// Switches between two sets of data: with `actuals`, endogenous variables read their actual series
// and the others kind 1 if they hold it; without, the variables go back to kind 0. A variable that
// does not hold the wanted kind keeps its current series. `beginSolve` wraps the ARMA backcasts in
// this pair of calls and rebinds the solver afterwards.
void Model::useResidualData(bool actuals)
{
    for (int i = 0; i < variables_->count(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (!variable || variable->variableKind() == unusedVariable)
            continue;
        const int kind = !actuals                                         ? 0
                         : variable->variableKind() == endogenousVariable ? actualSeriesKind
                         : variable->heldSeries(1)                        ? 1
                                                                          : 0;
        if (variable->heldSeries(kind))
            (void)variable->useSeriesKind(kind);
    }
}

// The counterpart of `bindVariables`; `endSolve` calls it even after a binding that stopped
// halfway.
void Model::releaseVariables()
{
    for (int i = 0; i < variables_->count(); ++i)
        if (ModSeries *variable = variables_->variable(i))
            variable->releaseSeries();
}

// A variable without a series of this kind stays on the one it has. The caller has to rebind the
// solver afterwards.
void Model::switchVariables(int kind)
{
    for (int i = 0; i < variables_->count() && !errorPending(); ++i) {
        ModSeries *variable = variables_->variable(i);
        if (variable && variable->variableKind() != unusedVariable && variable->heldSeries(kind))
            (void)variable->useSeriesKind(kind);
    }
}

// ---- The solve sample and exclusions ------------------------------------------------------------

bool Model::setSolveSample(const vstring *text)
{
    // The old sample goes first and the new one is moved in at the very end, so a failure leaves
    // no sample at all rather than a stale or untrimmed one.
    solveSample_.reset();
    if (errorPending())
        return false;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    auto made = std::make_unique<sample>(wf->obsCount(), nullptr);
    // The text passed in has priority, then the model's own sample text, then the workfile's
    // current sample.
    bool read = true;
    if (text)
        read = made->parse(*text, 0);
    else if (!solveSpec_.sampleText.isEmpty())
        read = made->parse(solveSpec_.sampleText, 0);
    else if (wf->currentSample())
        read = made->assign(*wf->currentSample());
    if (!read || errorPending())
        return false;
    const int lag = variables_->smallestLag;
    const int lead = variables_->largestLead;
    const int n = made->nobs();
    // With 100 observations, a lag of -4 and a lead of 2, positions 4 to 97 are usable; a sample
    // of 98 to 99 gives min(99, 97) = 97, below max(98, 4) = 98, and is refused.
    if (made->included() == 0 ||
        std::min(made->last(), n - 1 - lead) < std::max(made->first(), -lag)) {
        setErrorCode(errNoSolveObservations);
        return false;
    }
    (void)made->trimForShift(lag, lead);
    // Counted again after trimming: a sample in pieces, such as 0 to 1 and 98 to 99, passes the
    // range test above and can still lose its observations.
    if (made->included() == 0) {
        setErrorCode(errNoSolveObservations);
        return false;
    }
    solveSample_ = std::move(made);
    return true;
}

void Model::buildExclusionSamples()
{
    // Row 0 belongs to the active and row 1 to the alternate scenario. The nodes' old samples are
    // cleared before the scenario is examined, so a missing scenario or a name taken off the list
    // leaves no exclusion behind.
    for (int row = 0; row < 2 && !errorPending(); ++row) {
        const Scenario *scenario = row == 0 ? activeScenario() : alternateScenario();
        for (EqNode *node : equationArray_)
            node->excludeSamples[row].reset();
        if (!scenario)
            continue;
        for (const vstring &word : nameListWords(scenario->excludeList)) {
            const vstring name = nameListBase(word);
            ModSeries *variable = variables_->findVariable(name);
            if (!variable || variable->variableKind() != endogenousVariable)
                continue;
            auto *node = dynamic_cast<EqNode *>(variable->equationLink());
            if (!node)
                continue;
            // An entry is a name with an optional sample in parentheses: GDP("20 40") excludes
            // that sample, GDP alone excludes @ALL. Without a closing parenthesis the text runs to
            // the end of the word.
            std::string inner;
            const std::string_view w = word.view();
            if (const auto open = w.find('('); open != std::string_view::npos) {
                const auto close = w.rfind(')');
                inner =
                    std::string(w.substr(open + 1, close == std::string_view::npos || close < open
                                                       ? std::string_view::npos
                                                       : close - open - 1));
            }
            inner.erase(std::remove(inner.begin(), inner.end(), '"'), inner.end());
            while (!inner.empty() && inner.front() == ' ')
                inner.erase(inner.begin());
            while (!inner.empty() && inner.back() == ' ')
                inner.pop_back();
            // The exclusion has as many observations as the solve sample, which is why
            // `beginSolve` sets that sample first.
            auto excluded =
                std::make_unique<sample>(solveSample_ ? solveSample_->nobs() : 0, nullptr);
            if (!excluded->parse(vstring(inner.empty() ? std::string("@ALL") : inner), 0))
                return;
            node->excludeSamples[row] = std::move(excluded);
        }
    }
}

// ---- Periods ------------------------------------------------------------------------------------

void Model::setPeriodNA(int t, int kind)
{
    // Called for the periods left over after an error, so the pending error is set aside while the
    // values are written.
    GlobalErrorHolder keep;
    for (EqNode *node : equationArray_) {
        int length = 0;
        if (double *x = valuesOf(node->endogenous, kind, length); x && t >= 0 && t < length)
            x[t] = naValue;
    }
}

void Model::clearSolution(int kind)
{
    if (!solveSample_)
        return;
    GlobalErrorHolder keep;
    for (EqNode *node : equationArray_) {
        int length = 0;
        if (double *x = valuesOf(node->endogenous, kind, length))
            for (int t = std::max(solveSample_->first(), 0); t < length; ++t)
                x[t] = naValue;
    }
}

void Model::roundSolution(int kind)
{
    int digits = -1;
    double threshold = 1e-150;
    if (!solveSpec_.roundingSettings(digits, threshold) || !solveSample_)
        return;
    GlobalErrorHolder keep;
    for (EqNode *node : equationArray_) {
        int length = 0;
        double *x = valuesOf(node->endogenous, kind, length);
        for (int t = solveSample_->first(); x && t <= solveSample_->last() && t < length; ++t)
            if (solveSample_->isIncluded(t))
                x[t] = roundToSignificant(x[t], digits, threshold);
    }
}

// No text is set here: each held series of the kind is marked modified, and nodes without one are
// passed over.
void Model::labelSolutionSeries(int kind)
{
    GlobalErrorHolder keep;
    for (EqNode *node : equationArray_)
        if (series *held = node->endogenous ? node->endogenous->heldSeries(kind) : nullptr)
            held->underlyingSeries()->markModified();
}

// Writes the pending error to the message log but leaves it pending, so callers use the answer
// both to stop and to withhold the line that reports completion.
bool Model::logTermination()
{
    if (!errorPending())
        return false;
    messages_->addLine(vstring("Solve terminated - ") + errorMessageText());
    return true;
}

void Model::solvePeriods(int kind, bool forward, int traceLevel)
{
    if (forward) {
        runForwardPasses(traceLevel);
        return;
    }
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    // A dynamic solve walks forward so that a period can read the solved lags. A static solve
    // walks backward, so the earlier periods that a period reads as lags have not been solved yet.
    const int step = solveSpec_.dynamic ? 1 : -1;
    for (int t = step > 0 ? first : last; t >= first && t <= last; t += step) {
        if (!solveSample_->isIncluded(t))
            continue;
        // The loop goes on after an error or a break, setting the remaining included periods to
        // NA, so a stopped solve does not leave old values beside new ones.
        if (errorPending() || pumpAndCheckBreak() != 0)
            setPeriodNA(t, kind);
        else
            solver_->solvePeriod(t, true, traceLevel);
    }
}

// Repeats the whole sample until the largest relative change of a pass falls below the convergence
// limit, because with leads a period depends on later ones that are still being improved. The
// passes also end at their maximum number, on an error or on a break.
void Model::runForwardPasses(int traceLevel)
{
    const int first = solveSample_->first();
    const int last = solveSample_->last();
    int h = 1;
    int pass = 0;
    int lastReported = 0;
    // A large starting value, so that a break before the first pass ends in the convergence error
    // instead of passing for a solution.
    double maximumChange = 100;
    const int n = static_cast<int>(equationArray_.size());
    std::vector<double> saved(n);
    auto clock = std::chrono::steady_clock::now();
    bool done = false;
    while (!done && pumpAndCheckBreak() == 0) {
        ++pass;
        maximumChange = 0;
        for (int t = h > 0 ? first : last; t >= first && t <= last; t += h) {
            if (!solveSample_->isIncluded(t))
                continue;
            for (int e = 0; e < n; ++e) {
                ModSeries *v = equationArray_[e]->endogenous;
                saved[e] = v ? v->underlyingSeries()->storage()[t] : naValue;
            }
            if (pumpAndCheckBreak() == 0)
                solver_->solvePeriod(t, pass == 1, traceLevel);
            for (int e = 0; e < n; ++e) {
                ModSeries *variable = equationArray_[e]->endogenous;
                if (!variable)
                    continue;
                double &v = variable->underlyingSeries()->storage()[t];
                if (std::isnan(v))
                    continue;
                // Once an error is pending, this period's solved values are turned into NA and no
                // longer measured.
                if (errorPending()) {
                    v = naValue;
                    continue;
                }
                // Relative to max(|v|, 0.01): negative levels are measured as positive ones.
                const double change = std::abs((saved[e] - v) / std::max(std::abs(v), 0.01));
                // For example, 1.9 followed by 2.0 counts as 0.05, while 0.002 followed by 0.001
                // is divided by 0.01 and counts as 0.1.
                if (!std::isnan(change) && change > maximumChange)
                    maximumChange = change;
            }
        }
        done = maximumChange < solveSpec_.convergence || pass >= solveSpec_.maxIterations ||
               errorPending();
        // Terminal values are renewed from this pass only if another pass will read them, so the
        // first pass runs with the values already there. Solving in both directions reverses the
        // sweep from one pass to the next.
        if (!done) {
            applyTerminalConditions();
            if (solveSpec_.solveBothDirections)
                h = -h;
        }
        const auto now = std::chrono::steady_clock::now();
        // At most one line per half second unless tracing is detailed, and one at the end. With
        // pass 3 last reported, pass 4 gives "Pass 4" and pass 7 gives "Pass 4 - 7".
        if (!errorPending() &&
            (now - clock > std::chrono::milliseconds(500) || traceLevel > 1 || done)) {
            vstring line =
                pass - lastReported < 2
                    ? vstring("\tPass ") + formatInt(pass)
                    : vstring("\tPass ") + formatInt(lastReported + 1) + " - " + formatInt(pass);
            messages_->addLine(line + " successful " + clockText());
            clock = now;
            lastReported = pass;
        }
    }
    forwardPasses_ = pass;
    // Running out of passes becomes an error here, while the values of the last pass stay in the
    // series.
    if (maximumChange > solveSpec_.convergence && !errorPending())
        setErrorCode(errConvergenceNotAchieved);
}

// Extends each variable with leads beyond the last solve period by c = g * c + d. If the last two
// values are 100 and 110, condition 2 (constant change) gives 120 and 130, condition 3 (constant
// ratio) gives 121 and 133.1, and other nonzero conditions repeat 110.
void Model::applyTerminalConditions()
{
    const int condition = solveSpec_.terminalCondition;
    if (condition == 0 || !solveSample_)
        return;
    const int last = solveSample_->last();
    for (EqNode *node : equationArray_) {
        ModSeries *variable = node->endogenous;
        // The change and the ratio read the value before the last one, so a last position below 1
        // is skipped.
        if (!variable || variable->largestLead() < 1 || last < 1)
            continue;
        series *s = variable->underlyingSeries();
        double *x = s->storage();
        double c = x[last];
        const double d = condition == 2 ? x[last] - x[last - 1] : 0.0;
        const double g = condition == 3 ? x[last] / x[last - 1] : 1.0;
        for (int j = 1; j <= variable->largestLead() && last + j < s->length(); ++j) {
            c = g * c + d;
            x[last + j] = c;
        }
    }
}

// ---- The driver ---------------------------------------------------------------------------------

void Model::logSolveHeader()
{
    // Opens the message log that `endSolve` closes. The sample is dereferenced below, so this may
    // run only after `setSolveSample` has succeeded.
    messages_->begin(1);
    const vstring name = nameText();
    messages_->addLine(vstring("Model: ") + (name.isEmpty() ? vstring("Untitled") : name));
    messages_->addDateTime();
    messages_->addSample(*solveSample_);
    logSolveOptions();
    messages_->addLine(vstring(""));
}

// Solves the active scenario first and then, if wanted, the alternate one with the same solver
// switched to kind 6. Rounding waits until both are done, so no later period and no second solve
// starts from rounded values.
void Model::solveDeterministic()
{
    const int traceLevel = solveSpec_.detailedMessages ? 2 : 1;
    const bool forward = largestEndogenousLead_ >= 1;
    if (logTermination())
        return;
    solver_->initTrace();
    messages_->addLine(vstring("Scenario: ") + activeScenarioName());
    messages_->addLine(vstring("Solve begin ") + clockText());
    solvePeriods(0, forward, traceLevel);
    if (!logTermination())
        messages_->addLine(vstring("Solve complete ") + clockText());
    const bool alternate = !errorPending() && alternateScenario() &&
                           solveSpec_.trackGrid[trackRowAlternate + trackMean];
    if (alternate) {
        scenarioInSolve_ = 1;
        switchVariables(6);
        // The solver is still bound to the series of the active scenario, so the rebind has to
        // follow the switch.
        solver_->rebind();
        if (!errorPending()) {
            messages_->addLine(vstring(""));
            messages_->addLine(vstring(forward ? "Secnario: " : "Scenario: ") +
                               alternateScenarioName());
            messages_->addLine(vstring("Solve begin ") + clockText());
        }
        solvePeriods(6, forward, traceLevel);
        if (!logTermination())
            messages_->addLine(vstring("Solve complete ") + clockText());
        scenarioInSolve_ = 0;
    }
    roundSolution(0);
    if (alternate)
        roundSolution(6);
    if (solver_->naGenerated())
        platform::setStatusText("Warning: Missing data generated by this procedure");
    labelSolutionSeries(0);
    if (alternate)
        labelSolutionSeries(6);
}

// Answers -1 when nothing has been set up, 0 when setting up failed and `endSolve` has to clean
// up, and 1 when the model is ready. The order matters: the exclusions need the sample, the lag
// windows need the sample and the bound series, and the solver is made over bound series.
int Model::beginSolve()
{
    if (errorPending() || !ensureCompiled())
        return -1;
    if (solveSpec_.stochastic && largestEndogenousLead_ >= 1) {
        setErrorCode(errStochasticWithLeads);
        return -1;
    }
    platform::setStatusText("Initializing variables");
    scenarioInSolve_ = 0;
    forwardPasses_ = 0;
    if (setSolveSample(nullptr)) {
        buildExclusionSamples();
        if (bindVariables()) {
            fillLagWindows();
            // Missing data always stop a stochastic repetition.
            const int stopOnMissing = solveSpec_.stopOnMissing;
            // The option is raised while the solver is made and put back directly afterwards, so
            // the user's own setting survives the solve.
            if (solveSpec_.stochastic)
                solveSpec_.stopOnMissing = 1;
            solver_ = makeModelSolver(*this, solveSpec_.solverCode);
            solveSpec_.stopOnMissing = stopOnMissing;
            if (auto *newton = dynamic_cast<NewtonSolver *>(solver_.get()))
                newton->setDenseInverse(newtonDenseInverse_);
            if (solver_ && solveSpec_.solverCode != solverGaussSeidel) {
                // Only the equations of simultaneous blocks are solved through
                // their residual forms.
                std::vector<char> simultaneous(equationArray_.size(), 0);
                for (std::size_t e = 0; e < equationArray_.size(); ++e)
                    simultaneous[e] = equationArray_[e]->recursive ? 0 : 1;
                (void)equations().buildResidualForms(&simultaneous);
                // The solver bound the equations when it was made; the
                // residual forms are read now.
                solver_->rebind();
            }
        }
    }
    if (!errorPending())
        logSolveHeader();
    if (!errorPending() && solveSpec_.stochastic) {
        setUpStochastic();
        if (solver_ && !errorPending())
            solver_->rebind();
    }
    if (!errorPending() && armaCount_ > 0) {
        if (solveSpec_.ignoreArma)
            equations().resetArmaState();
        else {
            // The disturbance forecasts start from the residuals at actual
            // values: the working series hold no history beyond the lags.
            useResidualData(true);
            (void)equations().computeArmaBackcasts(*solveSample_, solveSpec_.dynamic);
            // Back to the working series even if the backcasts failed; the solver is rebound
            // because the switch changed what its equations read.
            useResidualData(false);
            if (solver_)
                solver_->rebind();
        }
    }
    return errorPending() ? 0 : 1;
}

void Model::solve()
{
    const int begun = beginSolve();
    if (begun < 0)
        return;
    if (begun > 0) {
        platform::setStatusText("Solving model");
        if (solveSpec_.stochastic)
            solveStochastic();
        else
            solveDeterministic();
    } else if (solveSpec_.stochastic) {
        (void)logTermination();
    } else {
        // A deterministic solve that could not start leaves NA instead of an old solution that
        // would look current. This has to come before `endSolve`, which drops the sample the
        // clearing starts from.
        clearSolution(0);
        if (alternateScenario() && solveSpec_.trackGrid[trackRowAlternate + trackMean])
            clearSolution(6);
    }
    endSolve();
}

void Model::endSolve()
{
    // Clean-up, the pending error set aside.
    GlobalErrorHolder keep;
    // The solver goes first because it works on the equations and series released further down.
    solver_.reset();
    innovations_.reset();
    repetitionPaths_ = {};
    stochasticRows_ = {};
    stochasticRowsReady_ = false;
    resetCopies_ = {};
    resetVariables_ = {};
    resetVariablesReady_ = false;
    bufferedRepetitions_ = 0;
    for (EqNode *node : equationArray_) {
        node->restoreCoefficients();
        node->releaseSolveState();
    }
    equations().dropJacobian();
    equations().reset();
    platform::setStatusText("");
    solveSample_.reset();
    releaseVariables();
    markModified();
    messages_->end();
}

// ---- Block report and residuals -----------------------------------------------------------------

viewObject *Model::makeBlockView()
{
    if (errorPending() || !ensureCompiled())
        return nullptr;
    // The report uses a Gauss-Seidel solver whatever the model's own solver code is. No period is
    // solved: the solver is made, writes its blocks and is dropped before the equations are reset.
    auto solver = makeModelSolver(*this, solverGaussSeidel);
    if (!solver || errorPending())
        return nullptr;
    auto text = std::make_unique<TextObject>(0);
    solver->writeBlockStructure(*text);
    solver.reset();
    equations().reset();
    if (errorPending())
        return nullptr;
    return text.release();
}

namespace {

// Binds a variable the residuals read to its active-scenario series.
bool bindForResiduals(ModSeries *variable)
{
    if (!variable)
        return true;
    if (variable->variableKind() == endogenousVariable) {
        if (!variable->getOrMakeSeries(0, nullptr))
            return false;
    } else if (!variable->getSeries(0, true, false, nullptr)) {
        return false;
    }
    return variable->useSeriesKind(0);
}

// The residuals of the node's equation over the sample into the series.
void computeNodeResiduals(EqNode &node, const sample &smpl, series &target, const nobject *context)
{
    if (errorPending())
        return;
    RPNequation &equation = node.equation;
    if (!equation.residualForm() && !equation.buildResidualForm(context))
        return;
    RPNequation &residual = *equation.residualForm();
    (void)equation.computeArmaBackcast(smpl, 0);
    std::vector<ModSeries *> bound;
    const var_list *refs = residual.seriesList();
    for (int k = 0; refs && k < refs->count() && !errorPending(); ++k)
        if (auto *variable = dynamic_cast<ModSeries *>(refs->getMember(k))) {
            // A variable is bound once even if the equation mentions it repeatedly, and the list
            // then drives the release below.
            if (std::find(bound.begin(), bound.end(), variable) != bound.end())
                continue;
            bound.push_back(variable);
            (void)bindForResiduals(variable);
        }
    if (node.addFactor && !errorPending()) {
        bound.push_back(node.addFactor);
        (void)bindForResiduals(node.addFactor);
    }
    if (!errorPending() && residual.bindData()) {
        double *out = target.storage();
        for (int t = smpl.first(); t <= smpl.last() && t < target.length(); ++t)
            if (smpl.isIncluded(t))
                out[t] = evaluateRpnAt(residual, t);
    }
    // Reached on errors as well, so whatever was bound is released.
    for (ModSeries *variable : bound)
        variable->releaseSeries();
    target.markModified();
}

} // namespace

// Writes the residuals of the equations into series named after their endogenous variables, GDP
// giving GDP_R. The results are the series themselves, so null is returned on success too.
viewObject *Model::makeResiduals()
{
    if (errorPending() || !ensureCompiled())
        return nullptr;
    if (!setSolveSample(nullptr))
        return nullptr;
    workfile *wf = currentWorkfile();
    for (int i = 0; i < members_->count() && !errorPending(); ++i) {
        for (const auto &node : members_->at(i)->equations) {
            if (errorPending() || !node->endogenous)
                break;
            const vstring name = node->endogenous->nameText() + "_R";
            auto *target = dynamic_cast<series *>(wf->findObject(name, typeSeries, false));
            if (!target)
                target = new series(name, true, true);
            if (!target || errorPending())
                break;
            double *x = target->storage();
            // Wiping the whole series first keeps old residuals from surviving outside the sample,
            // since the computation writes included periods alone.
            for (int t = 0; t < target->length(); ++t)
                x[t] = naValue;
            computeNodeResiduals(*node, *solveSample_, *target, this);
            // A recoverable error is dropped and the next equation goes on; any other stays
            // pending and ends both loops.
            if (!dropRecoverableError())
                break;
        }
    }
    // `endSolve` is not run on this path, so the sample is dropped here.
    solveSample_.reset();
    return nullptr;
}

} // namespace zolvin
