// ss_forecast.cpp: FORECAST of a state-space object: the forecast record with its defaults,
// option words, output names and checks, the forecast dialog, the procedure itself around the
// handler's runs, and the forecast graph with its evaluation tables.
#include "statespace/ss_forecast.h"

#include "command/command_interpreter.h"
#include "command/object_output_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "equation/views/graph_builder.h"
#include "expr/scalar_evaluation.h"
#include "output/dense_table.h"
#include "output/forecast_evaluation.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "statespace/ss_forecast_internal.h"
#include "statespace/ss_handler.h"
#include "statespace/state_space.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>

namespace zolvin {

using ss_forecasting::isNamePattern;
using ss_forecasting::nobodyAnswers;

namespace {

// Controls of the forecast dialog.
enum : int {
    idSample = 652,
    idDynamic = 653,
    idNStep = 654,
    idGraph = 655,
    idEvaluation = 657,
    idInsertActuals = 667,
    // The four name fields run in the same order as the four switches from idSignals to
    // idStateSEs; the dialog turns one id into the other by their distance, so both runs must stay
    // consecutive and in step.
    idSignalNames = 770,
    idSignalSENames = 771,
    idStateNames = 772,
    idStateSENames = 773,
    idSignals = 774,
    idSignalSEs = 775,
    idStates = 776,
    idStateSEs = 777,
    idOneStep = 778,
    idMean = 779,
    idVariance = 780,
    idUser = 781,
    idComputed = 782,
    idSmoothed = 783,
    idHorizon = 784,
    idSmoothedStates = 789,
};

// The text as the dialogs show names: lower case unless the settings ask for upper.
vstring dialogCase(const vstring &text)
{
    // The flag is read at each call, so texts made before and after a change of the setting can
    // differ in case; lookups further down therefore put names in upper case first.
    return vstring(textCaseFlags().dialogLowerCase ? asciiLowerCopy(text.view())
                                                   : asciiUpperCopy(text.view()));
}

// The current workfile sample's text; empty without one.
vstring currentSampleText()
{
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample())
        return vstring();
    return vstring(wf->currentSample()->text());
}

// The value of the first option whose key (the text before "=", upper case) is one of the
// keys; empty when none.
vstring optionValue(std::span<const vstring> options, std::initializer_list<const char *> keys)
{
    // The first option with a wanted key ends the search even if nothing follows its "=". With
    // "N=4" and "N=8" the result is "4"; with "N=" and "N=8" it is empty, which parseOptions takes
    // as not given. The value comes back in upper case, so callers compare it with upper-case
    // letters.
    for (const vstring &option : options) {
        const std::string text = option.trimmed().upperCased().toStdString();
        const std::size_t equals = text.find('=');
        // Bare words such as G have no value and are passed over here; parseOptions looks for them
        // itself.
        if (equals == std::string::npos)
            continue;
        const std::string key = vstring(text.substr(0, equals)).trimmed().toStdString();
        for (const char *wanted : keys)
            if (key == wanted)
                return vstring(text.substr(equals + 1)).trimmed();
    }
    return vstring();
}

// Tells a bare FORECAST from one with something to run on. Options and names that hold only blanks
// count as nothing given, so they lead to the dialog.
bool anyWords(std::span<const vstring> options, const vstring &names)
{
    if (!names.trimmed().isEmpty())
        return true;
    return std::any_of(options.begin(), options.end(),
                       [](const vstring &option) { return !option.trimmed().isEmpty(); });
}

// Edits the record it is given through a reference, so the record must outlive the dialog.
// Transfers write straight into it, which is why runForecastDialog hands over a copy. The command
// handlers only enable and disable fields; the record's values move in exchange.
class SSForecastDialog final : public platform::Dialog {
public:
    explicit SSForecastDialog(SSForecastTransfer &record)
        : Dialog(nullptr, "SSForecast"), record_(record)
    {
        // The horizon belongs to the n-step method alone, so this button opens its field and the
        // other two method buttons close it.
        addCommand(idNStep, [this] { platform::enableControls(*this, {idHorizon}, true); });
        for (int id : {idDynamic, idSmoothed})
            addCommand(id, [this] { platform::enableControls(*this, {idHorizon}, false); });
        // Each output switch governs the name field at the same place in its run: for idStates,
        // 776 - 774 + 770 gives 772, which is idStateNames. The id is captured by value because
        // the loop variable is gone when the handler runs.
        for (int id = idSignals; id <= idStateSEs; ++id)
            addCommand(id, [this, id] {
                platform::enableControls(*this, {id - idSignals + idSignalNames},
                                         platform::isControlChecked(*this, id));
            });
        // The mean and variance names matter only for user-specified initial states; the three
        // other start buttons close both fields again.
        addCommand(idUser, [this] { platform::enableControls(*this, {idMean, idVariance}, true); });
        for (int id : {idComputed, idSmoothedStates, idOneStep})
            addCommand(id, [this] {
                platform::enableControls(*this, {idMean, idVariance}, false);
            });
    }

protected:
    // The handlers above answer commands, so the first state of the dependent fields has to be set
    // here from the record, by the same rules.
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        platform::enableControls(*this, {idHorizon}, record_.nStep != 0);
        // Pointers in the order of the ids from idSignalNames on; entry i decides whether field
        // idSignalNames + i is open, so a reordering here would tie a switch to the wrong names.
        const int *switches[] = {&record_.signals, &record_.signalSEs, &record_.states,
                                 &record_.stateSEs};
        for (int i = 0; i < 4; ++i)
            platform::enableControls(*this, {idSignalNames + i}, *switches[i] != 0);
        platform::enableControls(*this, {idMean, idVariance}, record_.userInitialisation != 0);
        return true;
    }
    // One list serves both directions, with the transfer itself knowing which way values go. A
    // field left out here would be neither shown nor read back.
    void exchange(platform::Transfer &transfer) override
    {
        text(transfer, idSample, record_.forecastSample);
        transfer.check(idInsertActuals, record_.insertActuals);
        text(transfer, idSignalNames, record_.signalNames);
        text(transfer, idSignalSENames, record_.signalSENames);
        text(transfer, idStateNames, record_.stateNames);
        text(transfer, idStateSENames, record_.stateSENames);
        transfer.check(idGraph, record_.graph);
        transfer.check(idEvaluation, record_.evaluation);
        transfer.check(idSignals, record_.signals);
        transfer.check(idSignalSEs, record_.signalSEs);
        transfer.check(idStates, record_.states);
        transfer.check(idStateSEs, record_.stateSEs);
        transfer.radio(idSmoothedStates, record_.smoothedInitialisation);
        transfer.radio(idOneStep, record_.oneStepInitialisation);
        transfer.radio(idComputed, record_.computedInitialisation);
        transfer.radio(idUser, record_.userInitialisation);
        text(transfer, idMean, record_.meanName);
        text(transfer, idVariance, record_.varianceName);
        transfer.radio(idDynamic, record_.dynamic);
        transfer.radio(idNStep, record_.nStep);
        text(transfer, idHorizon, record_.horizon);
        transfer.radio(idSmoothed, record_.smoothed);
    }

private:
    // A text field of any length, with room to type more.
    static void text(platform::Transfer &transfer, int id, vstring &field)
    {
        // On the way to the controls the field is only read; on the way back the value starts
        // empty and is filled by the transfer, then stored in dialog case. Texts from the defaults
        // and options have that case too, so an untouched field compares equal in chooseInDialog.
        const bool in = transfer.direction() == platform::Transfer::Direction::toControls;
        std::string value = in ? field.toStdString() : std::string();
        transfer.editWhole(id, value, 1023);
        if (!in)
            field = dialogCase(vstring(value));
    }

    SSForecastTransfer &record_;
};

// The name "SSForecast" must be the one the dialog's constructor passes, and the ids must be those
// that exchange and the command handlers use.
platform::DialogTemplate forecastTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"SSForecast", "Forecast", {320, 236}, {}};
    auto add = [&form](ControlKind kind, int id, const char *text, platform::Rect rect) {
        form.controls.push_back({kind, id, text, rect});
    };
    // Captions take the id -1, as no handler or transfer refers to them.
    add(ControlKind::staticText, -1, "Forecast method", {6, 4, 150, 13});
    add(ControlKind::radio, idDynamic, "D&ynamic", {12, 16, 100, 26});
    add(ControlKind::radio, idSmoothed, "&Smoothed", {12, 28, 100, 38});
    add(ControlKind::radio, idNStep, "&N-period ahead", {12, 40, 100, 50});
    add(ControlKind::edit, idHorizon, "", {104, 40, 140, 50});
    add(ControlKind::staticText, -1, "Forecast output", {160, 4, 314, 13});
    add(ControlKind::check, idSignals, "Si&gnals", {164, 16, 226, 26});
    add(ControlKind::edit, idSignalNames, "", {230, 16, 310, 26});
    add(ControlKind::check, idSignalSEs, "Signa&l SEs", {164, 28, 226, 38});
    add(ControlKind::edit, idSignalSENames, "", {230, 28, 310, 38});
    add(ControlKind::check, idStates, "S&tates", {164, 40, 226, 50});
    add(ControlKind::edit, idStateNames, "", {230, 40, 310, 50});
    add(ControlKind::check, idStateSEs, "Stat&e SEs", {164, 52, 226, 62});
    add(ControlKind::edit, idStateSENames, "", {230, 52, 310, 62});
    add(ControlKind::staticText, -1, "Forecast sample", {6, 70, 314, 79});
    add(ControlKind::edit, idSample, "", {12, 82, 310, 94});
    add(ControlKind::staticText, -1, "Initialize states with", {6, 102, 314, 111});
    add(ControlKind::radio, idOneStep, "One-ste&p states from estimation", {12, 114, 200, 124});
    add(ControlKind::radio, idSmoothedStates, "Smoothe&d states from estimation",
        {12, 126, 200, 136});
    add(ControlKind::radio, idComputed, "&Zolvin computed", {12, 138, 200, 148});
    add(ControlKind::radio, idUser, "&User Specified", {12, 150, 200, 160});
    add(ControlKind::staticText, -1, "Mean", {24, 164, 60, 174});
    add(ControlKind::edit, idMean, "", {64, 164, 150, 174});
    add(ControlKind::staticText, -1, "Variance", {24, 178, 60, 188});
    add(ControlKind::edit, idVariance, "", {64, 178, 150, 188});
    add(ControlKind::staticText, -1,
        "Note: lagged endogenous variables are treated as exogenous in forecasts.",
        {6, 196, 314, 206});
    add(ControlKind::defaultButton, platform::buttonOk, "OK", {196, 214, 250, 228});
    add(ControlKind::pushButton, platform::buttonCancel, "Cancel", {256, 214, 310, 228});
    // Below the visible area.
    add(ControlKind::check, idGraph, "Grap&h", {12, 250, 100, 260});
    // The form is 236 high and these rows start at 250, so they are not seen, yet exchange has a
    // control for each of the three switches. That is how a graph switch set by the word G can
    // pass through the dialog.
    add(ControlKind::check, idEvaluation, "Forec&ast evaluation", {12, 262, 100, 272});
    add(ControlKind::check, idInsertActuals, "Inse&rt actuals for out-of-sample",
        {12, 274, 200, 284});
    return form;
}

// The checks of the names texts and of the outputs: validation steps 4 to 7.
bool checkOutputs(SSForecastTransfer &record, StateSpace &object)
{
    // Trimming is done in the record itself, so the comparison with "*" below and the later
    // building of names see the same text.
    for (vstring *text :
         {&record.signalNames, &record.signalSENames, &record.stateNames, &record.stateSENames})
        *text = text->trimmed();
    // Only the names of signal outputs that are switched on are tested; a pattern left in a
    // switched-off field does no harm, and state names have no part in this rule.
    const bool signalWildcard = (record.signals != 0 && isNamePattern(record.signalNames)) ||
                                (record.signalSEs != 0 && isNamePattern(record.signalSENames));
    if ((object.duplicateSignals != 0 || object.expressionSignals != 0) && signalWildcard) {
        setErrorWithText(errWildcardNotAllowed, vstring(),
                         vstring("when there are expressions or duplicates in the signals"));
        showStatusText("Wildcards characters not allowed when there are expressions or "
                       "duplicates in the signals");
        return false;
    }
    // A lone "*" stands for the signal's own name with nothing added, so the forecast would be
    // written over the data it is compared with.
    if ((record.signals != 0 && record.signalNames == vstring("*")) ||
        (record.signalSEs != 0 && record.signalSENames == vstring("*"))) {
        setErrorWithText(errOverwritesOriginal, vstring(), vstring("original signal series"));
        showStatusText("Procedure will overwrite original signal series");
        return false;
    }
    // Holds the names by reference, so the table is valid only while the record lives, here for
    // the length of this function.
    struct Output {
        int on;
        const vstring &names;
        bool states;
        const char *status;
    };
    const Output outputs[] = {
        {record.signals, record.signalNames, false,
         "Number of signal names does not match number of series"},
        {record.signalSEs, record.signalSENames, false,
         "Number of signal SE names does not match number of series"},
        {record.states, record.stateNames, true,
         "Number of state names does not match number of series"},
        {record.stateSEs, record.stateSENames, true,
         "Number of state SE names does not match number of series"},
    };
    // The names are built only to see whether that raises an error, and the result is dropped. The
    // first failing output ends the check, so later ones are not reported in the same pass.
    for (const Output &output : outputs) {
        if (output.on == 0)
            continue;
        (void)object.makeOutputNames(output.states, output.names);
        // Only a wrong count gets the status text of its output; another error from building the
        // names stays pending without one.
        if (errorPending()) {
            if (errorCode() == errNameCountMismatch)
                showStatusText(output.status);
            return false;
        }
    }
    // With all four switches off the loop above skips every entry and reports nothing, so this
    // case needs its own test.
    if (record.signals == 0 && record.signalSEs == 0 && record.states == 0 &&
        record.stateSEs == 0) {
        setErrorCode(errNoForecastOutput);
        showStatusText("No forecast output specified");
        return false;
    }
    return true;
}

// The record after the dialog: OK with a record that passes (true), or Cancel, or an answer
// that still fails unchanged (false, its error pending).
bool chooseInDialog(SSForecastTransfer &record, StateSpace &object)
{
    for (;;) {
        // Taken before the dialog so that the answer, including corrections made by validate, can
        // be compared with what was offered. A horizon of "-2" under the n-step method is reset to
        // "1", which differs from the copy, so the dialog comes up again with the new value.
        const SSForecastTransfer before = record;
        if (runForecastDialog(record) != platform::buttonOk) {
            clearStatusLine();
            return false;
        }
        if (record.validate(object))
            return true;
        // Without a screen the dialog answers what it was given: asking again changes nothing.
        if (record == before || !dropRecoverableError())
            return false;
    }
}

} // namespace

// --- The record ---

void SSForecastTransfer::setDefaults(StateSpace &object, std::span<const vstring> options,
                                     const vstring &names)
{
    *this = SSForecastTransfer();
    // The order below matters: the defaults come first, the options then replace single values,
    // and the output names come last because a list of them clears the signals switch set here.
    signals = 1;
    dynamic = 1;
    oneStepInitialisation = 1;
    // This estimation sample is what the dialog offers at first; a run on command words replaces
    // it with the workfile's current sample in forecast.
    forecastSample = dialogCase(vstring(object.sampleText));
    signalNames = dialogCase(vstring("*f"));
    stateNames = signalNames;
    signalSENames = dialogCase(vstring("*se"));
    stateSENames = signalSENames;
    horizon = vstring("1");
    parseOptions(options);
    parseOutputNames(names);
}

void SSForecastTransfer::parseOptions(std::span<const vstring> options)
{
    if (errorPending())
        return;
    const vstring method = optionValue(options, {"M"});
    if (!method.isEmpty()) {
        // The whole group is cleared before one switch is set, so exactly one method remains. M=N
        // sets nStep, M=S sets smoothed, and another value such as M=X falls back to dynamic.
        dynamic = nStep = smoothed = 0;
        if (method == vstring("N"))
            nStep = 1;
        else if (method == vstring("S"))
            smoothed = 1;
        else
            dynamic = 1;
    }
    // Only the text is kept here and validate evaluates it later. N=4 without M=N stores the
    // horizon but leaves the method dynamic.
    const vstring steps = optionValue(options, {"N"});
    if (!steps.isEmpty())
        horizon = dialogCase(steps);
    const vstring start = optionValue(options, {"I"});
    // Same pattern as the method: clear the four switches, then set one, with unknown letters
    // falling back to the one-step states.
    if (!start.isEmpty()) {
        oneStepInitialisation = smoothedInitialisation = 0;
        computedInitialisation = userInitialisation = 0;
        if (start == vstring("E"))
            computedInitialisation = 1;
        else if (start == vstring("U"))
            userInitialisation = 1;
        else if (start == vstring("S"))
            smoothedInitialisation = 1;
        else
            oneStepInitialisation = 1;
    }
    // Giving a mean or variance does not choose the user start by itself; without I=U the names
    // are stored and the initialisation stays as it was.
    const vstring mean = optionValue(options, {"MPRIOR", "@MPRIOR"});
    if (!mean.isEmpty())
        meanName = dialogCase(mean);
    const vstring variance = optionValue(options, {"VPRIOR", "@VPRIOR"});
    if (!variance.isEmpty())
        varianceName = dialogCase(variance);
    // The word G asks for the forecast graph.
    for (const vstring &option : options)
        if (option.trimmed().upperCased() == vstring("G"))
            graph = 1;
}

void SSForecastTransfer::parseOutputNames(const vstring &names)
{
    if (errorPending() || names.trimmed().isEmpty())
        return;
    // Signals are the only output the defaults switch on, so clearing this one switch leaves just
    // the outputs named in the list.
    signals = 0;
    command scan(names);
    std::vector<vstring> words;
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    // Here 0 from findChar means that the word holds no "@". Names before the first keyword belong
    // to no output, so the list is refused; the signals switch is already cleared by then.
    if (words.front().findChar('@') == 0) {
        setErrorWithText(errSyntax, vstring(),
                         "in output name list: " + names.trimmed().upperCased());
        return;
    }
    // The outer loop has no step of its own, as the inner one moves past the keyword and its
    // names. For "@SIGNAL yf @STATE s1 s2" it takes "yf" and stops at word 2, then takes "s1 s2"
    // and ends at word 5, leaving signals and states on.
    for (std::size_t i = 0; i < words.size();) {
        const vstring keyword = words[i].upperCased();
        std::string joined;
        for (++i; i < words.size() && words[i].findChar('@') == 0; ++i)
            joined += (joined.empty() ? "" : " ") + words[i].toStdString();
        // A keyword without names yields an empty list, which replaces the default pattern while
        // the switch is still set. If a keyword comes twice, the later list wins.
        const vstring list = dialogCase(vstring(joined));
        if (keyword == vstring("@SIGNAL")) {
            signals = 1;
            signalNames = list;
        } else if (keyword == vstring("@SIGNALSE")) {
            signalSEs = 1;
            signalSENames = list;
        } else if (keyword == vstring("@STATE")) {
            states = 1;
            stateNames = list;
        } else if (keyword == vstring("@STATESE")) {
            stateSEs = 1;
            stateSENames = list;
        }
    }
}

// Changes the record as well as checking it. The sample, start value and horizon checks can fail
// with a status text alone, so false does not imply a pending error and callers have to test both.
bool SSForecastTransfer::validate(StateSpace &object)
{
    if (errorPending())
        return false;
    // The workfile's sample is filled in but the check still fails, so the user sees the proposed
    // sample before anything runs on it.
    if (forecastSample.trimmed().isEmpty()) {
        forecastSample = dialogCase(currentSampleText());
        showStatusText("Please specify a forecast sample");
        return false;
    }
    if (userInitialisation != 0 &&
        (meanName.trimmed().isEmpty() || varianceName.trimmed().isEmpty())) {
        showStatusText("Please specify initial values for user-defined initialization");
        return false;
    }
    if (nStep != 0) {
        const vstring text = horizon.trimmed().upperCased();
        // An empty text skips the evaluation and counts as -1, so it takes the same path as a
        // negative number.
        const int value = text.isEmpty() ? -1 : evaluateIntegerExpression(text);
        if (errorPending() || value < 0) {
            // A horizon that does not evaluate is reset, as a negative one; a user break stays.
            if (errorPending() && !dropRecoverableError())
                return false;
            horizon = vstring("1");
            showStatusText("Number of n-step forecast periods must be a positive integer");
            return false;
        }
    }
    return checkOutputs(*this, object);
}

// The dialog works on a copy that is written back only after OK, so a cancelled dialog leaves the
// caller's record as it was, whatever was transferred meanwhile.
int runForecastDialog(SSForecastTransfer &record)
{
    SSForecastTransfer answer = record;
    SSForecastDialog dialog(answer);
    if (dialog.Execute() != platform::buttonOk)
        return platform::buttonCancel;
    record = answer;
    return platform::buttonOk;
}

// --- The procedure ---

viewObject *StateSpace::forecast(std::span<const vstring> given, const vstring &names)
{
    if (errorPending())
        return nullptr;
    // The forecast rests on estimated coefficients, so an object without valid estimates is
    // refused before options are even read.
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    SSForecastTransfer record;
    record.setDefaults(*this, given, names);
    if (errorPending())
        return nullptr;
    const bool words = anyWords(given, names);
    // A program has nobody to answer the dialog; with words it runs on them.
    if (!words && nobodyAnswers()) {
        setErrorCode(errBatchMode);
        return nullptr;
    }
    // In a program the check waits until the call below, after the sample is replaced. With a user
    // present, words that pass run directly, and words that fail open the dialog with the record
    // as parsed.
    if (words && (nobodyAnswers() || record.validate(*this))) {
        record.forecastSample = dialogCase(currentSampleText());
    } else {
        // The check's own error: the dialog asks again.
        if (!dropRecoverableError() || !chooseInDialog(record, *this))
            return nullptr;
    }
    // Stops only when an error is pending. In a program, M=N with N=-3 has its horizon reset to
    // "1" here with a status text, and the run goes on with one period.
    if (!record.validate(*this) && errorPending())
        return nullptr;
    clearStatusLine();
    showStatusText("Computing forecasts...");
    sample over(-1, nullptr);
    if (errorPending() || !over.parse(record.forecastSample, 0))
        return nullptr;
    // The forecast runs over one unbroken range, so a sample made of several pieces is an error.
    if (over.gaps() > 0) {
        setErrorCode(errSampleHasBreaks);
        return nullptr;
    }
    {
        // The copy is taken before the coefficient scope opens and lives until the block ends, as
        // the handler's runs use it. The block also closes the scope before the errors are tested
        // and the graph is built.
        auto copy = std::make_unique<StateSpace>(1);
        copy->copyFrom(*this);
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        // Dynamic and smoothed share one routine, which gets the record and can tell them apart
        // there. A record with no method set is an internal error, unless an earlier error already
        // explains the failure.
        if (record.nStep != 0)
            handler->forecastNStep(record, over, *copy);
        else if (record.dynamic != 0 || record.smoothed != 0)
            handler->forecastWholeSample(record, over, *copy);
        else if (!errorPending())
            setErrorCode(errInternal);
    }
    if (errorPending())
        return nullptr;
    redrawWorkfileWindow();
    // A null result is also the normal outcome when no graph was asked for; only the error state
    // tells it from a failure.
    if (record.graph == 0) {
        clearStatusLine();
        return nullptr;
    }
    std::vector<std::unique_ptr<DenseTable>> tables;
    const int graph = buildForecastGraph(*this, record, over, tables);
    if (errorPending())
        return nullptr;
    // Each evaluation table in a window of its own; a program shows none.
    if (!programState().programRunning)
        for (std::unique_ptr<DenseTable> &table : tables) {
            // Ownership passes from the list to the window call one table at a time. In a program
            // the tables are simply freed with the list.
            std::unique_ptr<nobject> untitled(std::move(table));
            std::unique_ptr<viewObject> noView;
            (void)showUntitledInWindow(untitled, noView);
        }
    showStatusText("Forecast completed...");
    // The caller takes over the released view and has to free it.
    return graphBuilder().finishGraph(graph).release();
}

int buildForecastGraph(StateSpace &object, const SSForecastTransfer &record, const sample &over,
                       std::vector<std::unique_ptr<DenseTable>> &tables)
{
    if (errorPending())
        return -1;
    workfile *wf = currentWorkfile();
    GraphBuilder &builder = graphBuilder();
    // From here on the builder holds an open graph, so the error exit below finishes it too and
    // drops the result.
    const int graph = builder.makeMultipleGraph();
    builder.setGraphType(graph, 99);
    // Gives null without a workfile, for an unknown name, or for an object that is not a series;
    // callers treat all three alike.
    auto seriesNamed = [wf](const vstring &name) -> series * {
        return wf ? dynamic_cast<series *>(wf->findObject(name.upperCased(), 0, false)) : nullptr;
    };
    // A forecast whose series cannot be found is left out without an error, so the multiple graph
    // may have fewer parts than there are names.
    auto addForecast = [&](const vstring &name) {
        const series *forecastSeries = seriesNamed(name);
        if (!forecastSeries)
            return;
        const series *members[] = {forecastSeries};
        const vstring memberNames[] = {name.upperCased()};
        const int sub = builder.makeLineGraph(members, memberNames, over, graph);
        builder.setOption(sub, 6, -1);
    };
    if (record.signals != 0) {
        // Both lists are read in step, so the i-th signal is paired with the i-th forecast name.
        // Both tokens must be taken on each pass, even when a series is missing, or the later
        // pairs would shift.
        command actual(vstring(object.signalNames));
        command forecasts(object.makeOutputNames(false, record.signalNames));
        for (int i = 0; i < object.signalCount && !errorPending(); ++i) {
            const vstring actualName = actual.nextToken();
            const vstring forecastName = forecasts.nextToken();
            const series *actualSeries = seriesNamed(actualName);
            const series *forecastSeries = seriesNamed(forecastName);
            // The table needs both series, while the graph below needs only the forecast; a signal
            // that is not a plain series in the workfile still gets its graph.
            if (actualSeries && forecastSeries) {
                std::unique_ptr<DenseTable> table =
                    makeForecastEvaluationTable(over, over, *actualSeries, *forecastSeries);
                if (table)
                    tables.push_back(std::move(table));
            }
            addForecast(forecastName);
        }
    }
    // States have no observed series to compare with, so they add graphs but no evaluation tables.
    if (record.states != 0) {
        command forecasts(object.makeOutputNames(true, record.stateNames));
        for (int i = 0; i < object.stateCount && !errorPending(); ++i)
            addForecast(forecasts.nextToken());
    }
    if (errorPending()) {
        (void)builder.finishGraph(graph);
        return -1;
    }
    // Arranged once all parts have been added, since the layout covers the whole set.
    builder.arrangeSubgraphs(graph, -1);
    return graph;
}

// Has to run before the dialog is first opened, because the dialog refers to its template by name
// only.
void installForecastDialog()
{
    platform::registerDialogTemplate(forecastTemplate());
}

} // namespace zolvin
