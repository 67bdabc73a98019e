// model_control.cpp: the control-variable search: the path of an exogenous variable that makes
// the model's solution of an endogenous target follow a trajectory, period by period through
// the one-dimensional root finder.
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "model/block_solvers.h"
#include "model/message_log.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "numeric/roots/line_searcher.h"
#include "platform/ui/busy.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

namespace zolvin {
namespace {

const char *const separatorLine = "===========================";

// The value of a series at an observation; NA outside it or without one.
double valueAt(series *s, long long t)
{
    // The index is 64 bits wide and checked at both ends because callers pass sums and differences
    // such as t + lag or index - lag, which can fall outside the series. A null series also reads
    // as NA, so the actual data may be absent.
    if (!s || t < 0 || t >= s->length())
        return naValue;
    return s->storage()[t];
}

// The model's solution of the target at an observation as a function of the
// control's value: every flagged period from index - lag to index solved,
// then trajectory minus target.
class ModelSearcher final : public LineSearcher {
public:
    ModelSearcher(Model &model, ModSeries &target, ModSeries &control, series &trajectory)
        : model_(model), target_(target), control_(control), trajectory_(trajectory)
    {
    }
    double evaluate(int index) override
    {
        // The sample and solver are fetched anew on each call because searchControl builds the
        // searcher before beginSolve has run.
        const sample *smpl = model_.solveSample();
        RPNsolver *solver = model_.solver();
        if (!smpl || !solver)
            return naValue;
        // A control value at index - lag reaches the target through the periods between, so they
        // are all solved again in ascending order. With index 10 and a lag of 2, periods 8, 9 and
        // 10 are solved; the start is held at 0.
        for (int i = std::max(index - lag_, 0); i <= index && !errorPending(); ++i)
            if (smpl->isIncluded(i))
                solver->solvePeriod(i, true, 0);
        // The error is left pending along with the NA result, so the caller can tell a failed
        // solve from missing data and decide whether to drop it.
        if (errorPending())
            return naValue;
        const double target = valueAt(target_.underlyingSeries(), index);
        const double wanted = valueAt(&trajectory_, index);
        showProgress(index, target, wanted);
        // The result is positive while the target lies below the trajectory: wanted 100 and solved
        // 97 give 3. The root is the control value at which the two meet.
        return isNA(target) || isNA(wanted) ? naValue : wanted - target;
    }
    void setLag(int lag) { lag_ = lag; }
    int lag() const { return lag_; }

private:
    void showProgress(int index, double target, double wanted)
    {
        const auto now = std::chrono::steady_clock::now();
        // Root finding evaluates many times per period, so the status line is rewritten at most
        // twice a second.
        if (now - lastUpdate_ < std::chrono::milliseconds(500))
            return;
        lastUpdate_ = now;
        const sample *smpl = model_.solveSample();
        const vstring text =
            smpl->obsToText(index, 0, 0, 0) + "  Control = " +
            formatNumberInField(valueAt(control_.underlyingSeries(), index - lag_), -8) +
            "  Target = " + formatNumberInField(target, -8) +
            "  Trajectory = " + formatNumberInField(wanted, -8);
        platform::setStatusText(text.view());
    }

    Model &model_;
    ModSeries &target_;
    ModSeries &control_;
    series &trajectory_;
    std::chrono::steady_clock::time_point lastUpdate_{};
    // Stays 0 until setLag is called, so the lag must be set before the first evaluation of a
    // lagged control.
    int lag_ = 0;
};

// A value kept for the length of a scope and put back on every exit.
class RestoreOnExit {
public:
    // Holds a reference, so the slot must outlive this object. Holders may nest: the inner one in
    // searchControl puts back the 0 set by solveControl, then the outer one puts back the user's
    // setting.
    explicit RestoreOnExit(int &slot) : slot_(slot), saved_(slot) {}
    ~RestoreOnExit() { slot_ = saved_; }
    RestoreOnExit(const RestoreOnExit &) = delete;
    RestoreOnExit &operator=(const RestoreOnExit &) = delete;

private:
    int &slot_;
    int saved_;
};

// x at s, else x at s - 1, else 0.01.
double filledValue(const double *x, int s)
{
    // Looks back one period only: for values 5, NA, NA, index 1 gives 5 and index 2 gives 0.01.
    // The caller must pass an index within the storage, as only the lower end is guarded.
    if (!isNA(x[s]))
        return x[s];
    if (s > 0 && !isNA(x[s - 1]))
        return x[s - 1];
    return 0.01;
}

} // namespace

// ---- Entry points -------------------------------------------------------------------------------

void Model::runControlProcedure(const vstring &arguments)
{
    if (errorPending())
        return;
    const std::vector<std::string_view> words = splitBlankWords(arguments.view());
    // A word not given becomes an empty text, which solveControl then reports by the name of the
    // missing argument. Words after the third are ignored.
    const auto word = [&words](std::size_t i) {
        return i < words.size() ? vstring(words[i]) : vstring();
    };
    solveControl(word(0), word(1), word(2), workfileSampleText());
}

void Model::solveControl(const vstring &controlText, const vstring &targetText,
                         const vstring &trajectoryText, const vstring &sampleText)
{
    if (errorPending() || !ensureCompiled())
        return;
    const vstring controlName = controlText.trimmed().upperCased();
    const vstring targetName = targetText.trimmed().upperCased();
    const vstring trajectoryName = trajectoryText.trimmed().upperCased();
    const vstring smplText = sampleText.trimmed().upperCased();
    if (targetName.isEmpty()) {
        setErrorWithText(errControlIncomplete, vstring(" No Target Variable specified."),
                         vstring());
        return;
    }
    if (controlName.isEmpty()) {
        setErrorWithText(errControlIncomplete, vstring(" No Control Variable specified."),
                         vstring());
        return;
    }
    if (trajectoryName.isEmpty()) {
        setErrorWithText(errControlIncomplete, vstring(" No Trajectory Series specified."),
                         vstring());
        return;
    }
    // Declared before the setting is changed, so each return below puts the old value back.
    RestoreOnExit keepStochastic(solveSpec_.stochastic);
    solveSpec_.stochastic = 0;
    ModSeries *target = variables_->findVariable(targetName);
    if (!target) {
        setErrorWithText(errNotDefined, targetName, vstring());
        return;
    }
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    series *trajectory = wf->findSeries(trajectoryName, false, true);
    if (!trajectory) {
        // The lookup may have set an error of its own, which is kept in preference to the general
        // one.
        if (!errorPending())
            setErrorWithText(errNotDefined, trajectoryName, vstring());
        return;
    }
    ModSeries *control = variables_->findVariable(controlName);
    if (!control) {
        setErrorWithText(errNotDefined, controlName, vstring());
        return;
    }
    if (control->variableKind() == endogenousVariable) {
        setErrorWithText(errControlIsEndogenous, controlName, vstring());
        return;
    }
    if (target->variableKind() != endogenousVariable) {
        setErrorWithText(errTargetIsExogenous, targetName, vstring());
        return;
    }
    // The values found go to the series the model reads for the control: for
    // an exogenous control not overridden in the active scenario (or under
    // Actuals) that is its actual data, which the search must not overwrite.
    if (control->variableKind() == exogenousVariable &&
        (!control->isOverridden() || activeScenarioAlias().isEmpty())) {
        setErrorWithText(errControlIncomplete,
                         vstring(" Control Variable is not overridden in the active scenario."),
                         vstring());
        return;
    }
    // If the control has no working series yet, its actual series is fetched and handed to a
    // second request that may supply one. If that fails too, the method ends after releasing the
    // series.
    series *working = control->getSeries(0, false, false, nullptr);
    if (!working && !errorPending()) {
        series *actual = control->getSeries(actualSeriesKind, true, false, nullptr);
        if (actual)
            working = control->getSeries(0, true, true, actual);
    }
    // The name is taken before the series is released; afterwards the pointer is only tested for
    // null and the series is looked up again by name.
    const vstring workingName = working ? working->nameText() : vstring();
    control->releaseSeries();
    if (!working)
        return;
    // An empty sample text is passed as null, which leaves the sample of the solve settings in
    // force.
    searchControl(*control, *target, *trajectory, smplText.isEmpty() ? nullptr : &smplText);
    // Read before the holder and the lookup below, so the closing status text depends on the
    // search alone.
    const bool failed = errorPending();
    GlobalErrorHolder keep;
    // Done after a failed search too, because the periods solved before the failure have already
    // changed the series.
    if (series *found = wf->findSeries(workingName, false, false)) {
        found->markModified();
        found->propagateModified(0);
    }
    if (!failed)
        platform::setStatusText((workingName.upperCased() + " initialized").view());
}

// ---- The search ---------------------------------------------------------------------------------

int Model::detectControlLag(ModSeries &control, ModSeries &target)
{
    // Finds the smallest lag at which moving the control changes the target. The first loop looks
    // for a period i0 where the target can be solved; the second nudges the control at i - lag and
    // compares the target at i, trying longer lags until one responds. It needs the sample and
    // solver set up by beginSolve, and returns -1 when no lag is found.
    const sample &smpl = *solveSample_;
    double *x = control.underlyingSeries()->storage();
    series *y = target.underlyingSeries();
    const int first = smpl.first();
    const int last = smpl.last();
    const auto solveFromTo = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= to && !errorPending(); ++i)
            if (smpl.isIncluded(i))
                solver_->solvePeriod(i, true, 0);
    };
    // One past the sample means no solvable period was found; the second loop then does not run
    // and the result is -1.
    int i0 = last + 1;
    for (int i = first; i <= last && pumpAndCheckBreak() == 0; ++i) {
        if (!smpl.isIncluded(i))
            continue;
        // Trial values are written straight into the control's storage, because that is where the
        // solver reads them, so the old value is put back before the outcome is examined.
        const double kept = x[i];
        x[i] = filledValue(x, i);
        solver_->solvePeriod(i, true, 0);
        x[i] = kept;
        if (!errorPending() && !isNA(valueAt(y, i))) {
            i0 = i;
            break;
        }
        // A recoverable error only rules out this period and the next one is tried; other errors
        // end the detection.
        if (!dropRecoverableError())
            return -1;
    }
    int lag = 0;
    // The step is left to the body: a period that cannot be used moves i on at the same lag, while
    // a lag without effect restarts i from i0. With i0 = 5, lag 0 moves period 5, lag 1 moves 6
    // and looks at 7, and lag 2 moves 6 and looks at 8.
    for (int i = i0; i <= last && pumpAndCheckBreak() == 0;) {
        if (!smpl.isIncluded(i)) {
            ++i;
            continue;
        }
        const int s = i - lag;
        if (s < 0)
            break;
        const double kept = x[s];
        const double x0 = filledValue(x, s);
        x[s] = x0;
        solveFromTo(s, i);
        const double yb = valueAt(y, i);
        if (errorPending() || isNA(yb)) {
            x[s] = kept;
            if (!dropRecoverableError())
                return -1;
            ++i;
            continue;
        }
        // The step shrinks tenfold and changes sign after each failed solve. From x0 = 50 the
        // trials are 55, 49.5 and 50.05; the floor of 0.1 on the scale still gives a step of 0.01
        // when x0 is 0.
        double h = 0.1;
        double yp = naValue;
        do {
            // The error of the previous trial has to be cleared first, since solveFromTo solves
            // nothing while one is pending.
            if (!dropRecoverableError())
                break;
            x[s] = x0 + std::max(std::fabs(x0), 0.1) * h;
            solveFromTo(s, i);
            yp = valueAt(y, i);
            h = -0.1 * h;
        } while (errorPending() && std::fabs(h) > 0.0001);
        x[s] = kept;
        if (errorPending() || isNA(yp)) {
            if (!dropRecoverableError())
                return -1;
            ++i;
            continue;
        }
        // The threshold is relative, so solver noise does not count as a response: around 100 the
        // target must move by more than about 0.00002. The floor of 0.1 keeps it from vanishing
        // when both values are near zero.
        if (std::fabs(yp - yb) > 1e-7 * std::max(std::fabs(yp) + std::fabs(yb), 0.1))
            return lag;
        ++lag;
        i = i0 + lag + 1;
    }
    // Also reached when the user breaks off; searchControl treats -1 as a lag of 0.
    return -1;
}

void Model::logControlSearchHeader(const ModSeries &control, const ModSeries &target,
                                   const series &trajectory)
{
    // Prints the solve sample, so it must be called between beginSolve and endSolve.
    messages_->begin(1);
    const vstring name = nameText();
    messages_->addLine(vstring("Model: ") + (name.isEmpty() ? vstring("Untitled") : name));
    messages_->addDateTime();
    messages_->addLine(vstring(""));
    messages_->addLine(vstring("Control:    \t") + control.nameText().upperCased());
    messages_->addLine(vstring("Target:    \t") + target.nameText().upperCased());
    messages_->addLine(vstring("Trajectory: \t") + trajectory.nameText().upperCased());
    messages_->addSample(*solveSample_);
    messages_->addLine(vstring(""));
}

void Model::searchControl(ModSeries &control, ModSeries &target, series &trajectory,
                          const vstring *sampleText)
{
    // For each period t of the sample, finds the control value at t that brings the target at t +
    // lag onto the trajectory at t + lag. The values are written into the series the solver reads,
    // so each period builds on those found before it.
    if (errorPending() || !ensureCompiled())
        return;
    if (control.variableKind() == endogenousVariable) {
        setErrorWithText(errControlIsEndogenous, control.nameText().upperCased(), vstring());
        return;
    }
    if (target.variableKind() != endogenousVariable) {
        setErrorWithText(errTargetIsExogenous, target.nameText().upperCased(), vstring());
        return;
    }
    ModelSearcher searcher(*this, target, control, trajectory);
    RestoreOnExit keepStochastic(solveSpec_.stochastic);
    RestoreOnExit keepStopOnMissing(solveSpec_.stopOnMissing);
    solveSpec_.stochastic = 0;
    solveSpec_.stopOnMissing = 0;
    // The sample text is replaced only while beginSolve reads it, and put back before the result
    // is tested so that the early returns leave the settings unchanged.
    const vstring savedSampleText = solveSpec_.sampleText;
    if (sampleText)
        solveSpec_.sampleText = *sampleText;
    const int begun = beginSolve();
    solveSpec_.sampleText = savedSampleText;
    if (begun < 0)
        return;
    // A result of 0 still has to be closed with endSolve, whereas a negative one returns without
    // it.
    if (begun == 0) {
        endSolve();
        return;
    }
    platform::busyCursor().pushBusy();
    const int lag = std::max(detectControlLag(control, target), 0);
    searcher.setLag(lag);
    const sample &smpl = *solveSample_;
    const int first = smpl.first();
    workfile *wf = currentWorkfile();
    // The second bound keeps t + lag inside the workfile: with 100 observations and a lag of 2 the
    // control is searched up to index 97, whose target is at 99. Without a workfile the bound is
    // negative and no period is searched.
    int end = std::min(smpl.last() + lag, (wf ? wf->obsCount() : 0) - 1 - lag);
    logControlSearchHeader(control, target, trajectory);
    const vstring scenarioName = activeScenarioName();
    const vstring controlName = control.nameText().upperCased();
    const vstring targetName = target.nameText().upperCased();
    const vstring line1 = vstring("Solving for '") + scenarioName + " " + controlName + "' over " +
                          smpl.obsToText(first, 0, 0, 0) + "-" +
                          smpl.obsToText(std::max(end, first), 0, 0, 0) + ",";
    vstring line2 = vstring(" to set '") + scenarioName + " " + targetName +
                    "' = " + trajectory.nameText().upperCased();
    if (lag > 0)
        line2 += vstring(" over ") + smpl.obsToText(first + lag, 0, 0, 0) + "-" +
                 smpl.obsToText(std::max(end, first) + lag, 0, 0, 0);
    if (lag > 0) {
        const vstring lagText =
            vstring("Control influences Target with a ") + formatInt(lag) + " period lag.\r\n";
        messages_->addLine(lagText);
        // A running program is not asked. An answer other than OK sets end to -1, which skips the
        // search but still passes through the closing steps below.
        if (!programState().programRunning &&
            showQuestionDialog("OCExclamation", lagText + "\r\n" + line1 + "\r\n" + line2) !=
                answerOk)
            end = -1;
    }
    // Actual data only supply starting values, so a recoverable failure to get them is dropped and
    // they read as NA.
    series *actual = control.getSeries(actualSeriesKind, false, false, nullptr);
    if (errorPending() && dropRecoverableError())
        actual = nullptr;
    const bool preferActuals = solveSpec_.startFromActuals != 0 && actual != nullptr;
    series *working = control.underlyingSeries();
    double *x = working->storage();
    bool missing = false;
    bool solvedOne = false;
    if (!errorPending() && end > 0) {
        messages_->addLine(line1);
        messages_->addLine(line2);
        messages_->addLine(vstring(""));
        messages_->addLine(vstring(separatorLine));
        messages_->addLine(vstring("         \t\t\t") + working->nameText().upperCased());
        messages_->addLine(vstring(separatorLine));
    }
    // Ascending order matters: the value found at t - 1 is a starting point for t, and the
    // solution of earlier periods feeds the model's lags.
    for (int t = first; t <= end && t < working->length() && !errorPending(); ++t) {
        if (pumpAndCheckBreak() != 0)
            break;
        if (!smpl.isIncluded(t))
            continue;
        const vstring prefix = vstring("  ") + smpl.obsToText(t, 0, 0, 0) + "     \t   ";
        // The trajectory is tested at t + lag, where the target responds, not at t.
        if (isNA(valueAt(&trajectory, static_cast<long long>(t) + lag))) {
            messages_->addLine(prefix + "      NA       Trajectory has missing data");
            x[t] = naValue;
            missing = true;
            continue;
        }
        const double fromActual = valueAt(actual, t);
        const double fromPrevious = t > 0 ? x[t - 1] : static_cast<double>(naValue);
        // Whichever source is preferred, the other stands in when it is NA; then come the value
        // already in the series and finally 0.01. With actuals preferred, an NA actual and a
        // previous value of 3.2, the search starts at 3.2.
        double start = preferActuals ? fromActual : fromPrevious;
        if (isNA(start))
            start = preferActuals ? fromPrevious : fromActual;
        if (isNA(start))
            start = x[t];
        if (isNA(start))
            start = 0.01;
        // Stored before evaluating, because evaluate takes only the period and the model reads the
        // control from its series.
        x[t] = start;
        const double f0 = searcher.evaluate(t + lag);
        if (isNA(f0)) {
            // An error that cannot be dropped stays pending and ends the search; otherwise the
            // period is logged as NA and the next one is tried.
            if (!dropRecoverableError())
                break;
            messages_->addLine(prefix + "      NA       Exogenous/Predetermined has missing data");
            x[t] = naValue;
            missing = true;
            continue;
        }
        double lo = 0.0;
        double hi = 0.0;
        // Both root routines are given the address of x[t], the cell the model reads, so a trial
        // value placed there takes effect at the next evaluation. The root is sought only if both
        // ends of the bracket are numbers.
        bracketRoot(searcher, lo, hi, &x[t], t + lag);
        if (!errorPending() && !isNA(lo) && !isNA(hi)) {
            findRoot(searcher, lo, hi, &x[t], t + lag, 0.0);
            // The periods solved again at the value found, for the next period's lags.
            if (!errorPending())
                (void)searcher.evaluate(t + lag);
        }
        if (errorPending()) {
            messages_->addLine(vstring("Solve terminated - ") + errorMessageText());
            break;
        }
        messages_->addLine(prefix + formatNumberInField(x[t], -9));
        solvedOne = true;
    }
    messages_->addLine(vstring(separatorLine));
    // Balances pushBusy above; the loop is left by break and not by return, so the cursor and the
    // solve are closed on every way out of it.
    platform::busyCursor().popBusy();
    working->markModified();
    endSolve();
    control.markModified();
    markModified();
    windowHook().refreshWorkfileWindows();
    if (errorPending() || !missing)
        return;
    // A program gets no dialog, and an error only if no period was solved: one gap among twelve
    // periods passes without an error, twelve gaps set errMissingData.
    if (programState().programRunning) {
        if (!solvedOne)
            setErrorCode(errMissingData);
        return;
    }
    const vstring because(" because of missing data in the target, trajectory, or exogenous "
                          "variables.");
    (void)showQuestionDialog("Exclamation",
                             solvedOne ? controlName +
                                             " patially computed.\r\n\r\nSome observations "
                                             "were not solved" +
                                             because
                                       : vstring("Unable to compute") + because);
}

} // namespace zolvin
