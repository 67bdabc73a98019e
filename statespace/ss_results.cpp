// ss_results.cpp: the filter and smoother results of a state-space object at its estimates:
// output names and series, the copies into series and matrices, MAKESIGNALS and MAKESTATES with
// their selection, the signal group of MAKEENDOG and the update of the workfile's coefficients.
#include "statespace/ss_handler.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/specification_lists.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"

#include <string>
#include <vector>

namespace zolvin {

namespace {

// The list's series as targets of a copy; with clear each is NA over its whole length.
std::vector<SeriesTarget> seriesTargets(series_list &list, bool clear)
{
    // The targets are plain pointers into the list, so the list has to outlive the copy that uses
    // them. Members that are no series get no target.
    std::vector<SeriesTarget> targets;
    for (int i = 0; i < list.count(); ++i) {
        auto *target = dynamic_cast<series *>(list.getMember(i));
        if (!target)
            continue;
        // Clearing has to happen before the copy, since it wipes the full length; afterwards it
        // would erase the results.
        if (clear)
            target->fill(naValue);
        targets.push_back({target, 0});
    }
    return targets;
}

// Whether nobody can answer a dialog: a program runs, or the input is no terminal.
bool unattended()
{
    return programState().programRunning || !dialogState().dialogsAvailable;
}

// The option strings as the 20 slots the option readers take.
struct OptionSlots {
    // Options beyond the last slot are ignored, and slots without an option stay empty.
    explicit OptionSlots(std::span<const vstring> given)
    {
        for (std::size_t i = 0; i < given.size() && i < optionSlotCount; ++i)
            slots[i] = given[i];
    }
    bool any() const
    {
        // Blank strings do not count, so a command given nothing but blank options is treated as
        // one without words and gets the dialog.
        for (const vstring &slot : slots)
            if (!slot.trimmed().isEmpty())
                return true;
        return false;
    }
    vstring slots[optionSlotCount];
};

// A position of 0 from findChar means that the character is absent.
bool hasWildcard(const vstring &text)
{
    return text.findChar('*') != 0 || text.findChar('?') != 0;
}

// The title and name of a result shown with its standard error, and its companion kind (0 for
// none); false for a kind without them.
struct ResultLabel {
    // The kind and its companion are joined with | into one request for the engine, so a companion
    // of 0 adds nothing to it.
    std::uint32_t kind;
    const char *name;
    std::uint32_t companion;
};

// One table per engine: runResultWithSE searches just the table of the engine it was asked for. A
// result kind that is to be shown through it needs an entry, or the call ends in an internal
// error.
constexpr ResultLabel smootherLabels[] = {
    {smootherSignal, "Signal Estimate", smootherSignalSe},
    {smootherSignalDisturbance, "Signal Disturbance", smootherSignalDisturbanceSe},
    {smootherSignalDisturbanceStd, "Standardized Signal Disturbance", 0},
    {smootherState, "State Estimate", smootherStateSe},
    {smootherStateDisturbance, "State Disturbance", smootherStateDisturbanceSe},
    {smootherStateDisturbanceStd, "Standardized State Disturbance", 0},
};

// The name "Estimate" belongs with the title "Filtered State", which runResultWithSE sets for this
// kind alone.
constexpr ResultLabel filterLabels[] = {
    {kalmanPredictedSignal, "Signal Prediction", kalmanPredictedSignalSe},
    {kalmanPredictionError, "Signal Residual", kalmanPredictionErrorSe},
    {kalmanStandardisedError, "Standardized Signal Residual", 0},
    {kalmanStateUpdate, "State Residual", 0},
    {kalmanFilteredState, "Estimate", kalmanFilteredStateSe},
    {kalmanPredictedState, "State Prediction", kalmanPredictedStateSe},
};

} // namespace

// --- Output series ---

vstring StateSpace::makeOutputNames(bool states, const vstring &pattern)
{
    // Applies the pattern to the object's own state or signal names and returns the resulting
    // list, or an empty string with the error pending.
    if (errorPending())
        return vstring();
    const vstring names(states ? stateNames : signalNames);
    const vstring trimmed = pattern.trimmed();
    vstring mapped = applyNamePattern(names.view(), trimmed.view());
    if (errorPending())
        return vstring();
    // There must be one name per series: three signals and a mapped list of two names give
    // errNameCountMismatch. checkResultNames looks for that very code to word its status line.
    command scan(mapped);
    if (scan.countTokens() != (states ? stateCount : signalCount)) {
        setErrorWithText(
            errNameCountMismatch, vstring(),
            vstring(states ? "in state series procedure" : "in signal series procedure"));
        return vstring();
    }
    return mapped;
}

// Fills the list with count series to write to: fresh unnamed ones with makeNew, in which case
// names is not used, or else the series named in the text, one token each. False means that an
// error is pending, and the list may then be partly filled.
bool addResultSeries(series_list &list, int count, bool makeNew, const vstring &names,
                     bool skipLagCheck)
{
    if (errorPending())
        return false;
    command scan(names);
    for (int i = 0; i < count && !errorPending(); ++i) {
        if (makeNew) {
            vstring text;
            (void)list.insertMember(new series(), 0, true, -1, true, &text);
            continue;
        }
        vstring name = scan.nextToken();
        name.upperCaseOutsideQuotes();
        // A name already in the list can leave it unchanged without an error, so the count is
        // compared before and after. Otherwise the list would have fewer members than there are
        // results, and later results would land in the wrong series.
        const int before = list.count();
        (void)list.addOutputSeries(name, false);
        if (!errorPending() && list.count() == before)
            setErrorWithText(errDuplicateName, vstring(), vstring("in list of series"));
    }
    if (errorPending())
        return false;
    // The lag search reports the member through its second argument, which is then used to name
    // the culprit in the message. An output can be stored in Y but not in Y(-1).
    int member = -1;
    if (!skipLagCheck && largestMemberLag(list, member, 0) > 0 && member >= 0) {
        setErrorWithText(errNotAllowed, vstring("Lags and leads"),
                         "in output series " + list.getMemberText(member).upperCased());
        return false;
    }
    list.markMembersModified();
    return !errorPending();
}

// --- Copies ---

void SSHandler::extractFilterResult(std::uint32_t kind, series_list &list, const sample &at,
                                    bool clear)
{
    // Without a filter the call does nothing and raises no error, so the caller has to know that
    // the handler was built completely.
    if (errorPending() || !kalmanFilter)
        return;
    const std::vector<SeriesTarget> targets = seriesTargets(list, clear);
    // The start of the sample is passed along, so the results are placed from that observation on
    // and not from the start of the series.
    kalmanFilter->extractToSeries(kind, targets, at.first());
    list.markMembersModified();
}

// Counterpart of extractFilterResult for the smoother, with the same rules for clearing, placement
// and a missing engine.
void SSHandler::extractSmootherResult(std::uint32_t kind, series_list &list, const sample &at,
                                      bool clear)
{
    if (errorPending() || !kalmanSmoother)
        return;
    const std::vector<SeriesTarget> targets = seriesTargets(list, clear);
    kalmanSmoother->copyToSeries(kind, targets, at.first());
    list.markMembersModified();
}

// Runs one engine for a result and its standard error and copies them into the lists given. It
// returns 1 if the kind has a standard error and 0 if not; a failure gives 0 as well, so the
// caller must look at the pending error to tell the two apart.
int SSHandler::runResultWithSE(std::uint32_t kind, int engine, const sample &at,
                               series_list &values, series_list *ses, vstring &title,
                               vstring *resultName)
{
    if (errorPending() || !kalmanFilter || !kalmanSmoother)
        return 0;
    const bool smoother = engine == resultEngineSmoother;
    title = vstring(smoother ? "Smoothed" : "One-step-ahead");
    const ResultLabel *label = nullptr;
    // The result names of both engines are plain numbers, so the engine chooses the table before
    // the kind is compared.
    for (const ResultLabel &entry : smoother ? std::span(smootherLabels) : std::span(filterLabels))
        if (entry.kind == kind)
            label = &entry;
    if (!label) {
        setErrorCode(errInternal);
        return 0;
    }
    // A filtered state uses the observation of its own period, so the title "One-step-ahead" would
    // not fit it.
    if (kind == kalmanFilteredState && !smoother)
        title = vstring("Filtered State");
    if (resultName)
        *resultName = vstring(label->name);
    // The value and its standard error are asked for in one run, so the engine need not pass over
    // the data twice. The error is requested even if the caller gave no list for it.
    if (smoother)
        kalmanSmoother->run(kind | label->companion);
    else
        kalmanFilter->run(kind | label->companion);
    if (errorPending())
        return 0;
    // Both copies clear their series first, so observations without a result read NA.
    auto extract = [&](std::uint32_t which, series_list &list) {
        if (smoother)
            extractSmootherResult(which, list, at, true);
        else
            extractFilterResult(which, list, at, true);
    };
    extract(kind, values);
    if (ses && label->companion != 0)
        extract(label->companion, *ses);
    // The answer describes the kind and not what was copied: it is 1 even when ses is null.
    return label->companion != 0 ? 1 : 0;
}

// Copies one result into a matrix, with a new handler at the estimates. On an error, or if an
// engine could not be made, the target is not touched here.
void StateSpace::resultMatrix(std::uint32_t kind, int engine, Matrix &target)
{
    if (errorPending())
        return;
    EstimatedCoefficientScope bracket(*this);
    handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
    if (errorPending() || !handler->kalmanFilter || !handler->kalmanSmoother)
        return;
    if (engine == resultEngineSmoother)
        handler->kalmanSmoother->copyToMatrix(kind, target, 0);
    else
        handler->kalmanFilter->extractToMatrix(kind, target);
}

// --- MAKESIGNALS, MAKESTATES ---

bool StateSpace::checkResultNames(const SSelectTransfer &selection, bool states)
{
    // Tells whether the chosen names can be used. On failure the error stays pending for the
    // caller to show or drop, and some cases also put a text in the status line for someone at the
    // dialog.
    if (errorPending())
        return false;
    const vstring names = selection.names.trimmed();
    // Plain names are checked by making the output names and discarding them. Just a wrong count
    // gets the status text; another error returns false with its own message.
    if (!hasWildcard(names)) {
        (void)makeOutputNames(states, names);
        if (errorCode() != errNameCountMismatch)
            return !errorPending();
        showStatusText("Number of names does not match number of series to be saved");
        return false;
    }
    // The remaining tests concern signals, whose names can be those of series holding the data; a
    // pattern for states passes here.
    if (states)
        return true;
    // A pattern builds each new name from the signal's own. Two equal signals would give the same
    // name twice, and an expression is no name to build on.
    if (duplicateSignals != 0 || expressionSignals != 0) {
        setErrorWithText(errWildcardNotAllowed, vstring(),
                         vstring("when there are expressions or duplicates in the signals"));
        showStatusText(
            "Wildcards characters not allowed when there are expressions or duplicates in the "
            "signals");
        return false;
    }
    // The pattern "*" alone maps each signal to itself, so the results would replace the observed
    // data.
    if (names == vstring("*")) {
        setErrorWithText(errOverwritesOriginal, vstring(), vstring("original signal series"));
        showStatusText("Procedure will overwrite original signal series");
        return false;
    }
    return true;
}

namespace {

// The selection after the dialog: OK with usable names (true), or Cancel, or an unchanged
// answer that still fails the check (false; its error pending). The dialog opens again while
// the names fail the check and the answer changes.
bool chooseInDialog(StateSpace &space, SSelectTransfer &selection, bool states)
{
    const char *name = states ? "SStateSelect" : "SSignalSelect";
    for (;;) {
        // The copy is taken before the dialog changes the selection, so that an unchanged answer
        // can be recognized.
        const SSelectTransfer before = selection;
        // Cancel returns false with no new error, so the command ends quietly.
        if (runSelectDialog(name, selection) != platform::buttonOk) {
            clearStatusLine();
            return false;
        }
        if (space.checkResultNames(selection, states))
            return true;
        // Without a screen the dialog answers what it was given: asking again changes nothing.
        if (selection == before || !dropRecoverableError())
            return false;
    }
}

} // namespace

// Settles the selection from the words or the dialog, turns it into a result kind and an engine,
// writes the result into named series, and finally names, shows or drops their group.
void StateSpace::makeSignalsOrStates(bool states, std::span<const vstring> given,
                                     const vstring &names)
{
    if (errorPending())
        return;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return;
    }
    // The reset gives the selection its defaults before the options are read over them.
    SSelectTransfer selection;
    selection.reset();
    selection.parseOptions(given, names);
    if (errorPending())
        return;
    const OptionSlots options(given);
    // There are words if an option or the names text is not blank; this decides between running at
    // once and opening the dialog.
    const bool words = options.any() || !names.trimmed().isEmpty();
    // A program has nobody to answer the dialog; with words it runs on them.
    if (!words && unattended()) {
        setErrorCode(errBatchMode);
        return;
    }
    // The dialog opens in two cases: no words were given, or someone is present and the words fail
    // the check. A program with words skips the check here and gets it in the else branch, where a
    // failure ends the command with its error.
    if (!words || (!unattended() && !checkResultNames(selection, states))) {
        // The check's own error: the dialog asks again.
        if (!dropRecoverableError() || !chooseInDialog(*this, selection, states))
            return;
    } else {
        (void)checkResultNames(selection, states);
        clearStatusLine();
        if (errorPending())
            return;
    }
    // Both values are filled in by resultKind from the selection; when it returns false no series
    // has been made yet.
    std::uint32_t kind = 0;
    int engine = resultEngineFilter;
    if (!selection.resultKind(states, kind, engine))
        return;
    const vstring outputNames = makeOutputNames(states, selection.names);
    if (errorPending())
        return;
    // The group outlives the block below, while the coefficient scope ends with it, before windows
    // are redrawn or shown.
    auto group = std::make_unique<series_list>(30);
    {
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        // The series must be in the list before the copy starts. The two false arguments ask for
        // named series and for the lead and lag check.
        if (addResultSeries(*group, states ? stateCount : signalCount, false, outputNames, false)) {
            if (engine == resultEngineSmoother)
                handler->extractSmootherResult(kind, *group, *handler->estimationSample, true);
            else
                handler->extractFilterResult(kind, *group, *handler->estimationSample, true);
        }
    }
    if (errorPending())
        return; // the series made so far keep what was written; the group goes
    group->markMembersModified();
    redrawWorkfileWindow();
    vstring groupName = getOptionValueOfLetter('N', options.slots);
    if (!groupName.isEmpty()) {
        groupName.upperCaseOutsideQuotes();
        if (group->rename(groupName, true, true)) {
            // A named group stays in the workfile, shown where someone looks.
            series_list *named = group.release();
            if (!unattended())
                (void)named->show(nullptr, 0);
            return;
        }
        // A failed rename does not end the command: the error is shown, and the group goes on to
        // be displayed without a name.
        showPendingError();
    }
    // If the group is not shown, because a program runs or show fails, it is deleted on return;
    // the series have already been filled.
    if (!unattended() && group->show(nullptr, 0))
        (void)group.release(); // its window holds it
}

// --- MAKEENDOG, UPDATECOEFS ---

std::unique_ptr<series_list> StateSpace::makeSignalGroup()
{
    // Classifies the specification anew and collects the signal names into a group, which the
    // caller owns; null means that it could not be made.
    if (errorPending())
        return nullptr;
    // The classification empties the coefficient list, which only a handler's analysis fills:
    // the estimates keep theirs.
    const command keptNames = coefNames;
    const int keptCount = coefCount;
    const bool classified = classifySpecificationLines();
    // The list and its count are put back before the outcome is tested, so a failed classification
    // does not lose them either. Both must be restored together, since other code here pairs the
    // names with the count.
    coefNames = keptNames;
    coefCount = keptCount;
    if (!classified)
        return nullptr;
    auto group = std::make_unique<series_list>(30);
    group->addNameList(vstring(signalNames), false, true, 1, false, false);
    // The handler goes before the error test, so it is released whether or not the names could be
    // added.
    releaseHandler();
    if (errorPending())
        return nullptr;
    return group;
}

void StateSpace::makeEndogenousGroup(const vstring &name)
{
    // The result is passed on untested, so nameOrShowMadeGroup can receive a null group.
    nameOrShowMadeGroup(makeSignalGroup(), name);
}

void StateSpace::updateCoefficients()
{
    if (errorPending())
        return;
    // Without coefficients there is nothing to install, and the user gets an error and not a
    // silent success.
    if (coefCount == 0) {
        setErrorWithText(errNoCoefficients, vstring(), vstring("in state space specification"));
        return;
    }
    // The status text appears only when the installation reports success.
    if (installEstimatedCoefficients(false))
        showStatusText("Coefficient vector has been updated from Sspace object");
}

} // namespace zolvin
