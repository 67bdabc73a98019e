// state_space.cpp: the state-space object: construction, results, copies, the estimation
// options, the keyword table and the views and procedures of this version.
#include "statespace/state_space.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimation_options.h"
#include "output/dense_table.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "statespace/ss_handler.h"

#include <string>
#include <utility>

namespace zolvin {

namespace {

// View and Procs popups of the window menu, with and without estimates.
constexpr int viewMenuEstimated = 54;
constexpr int procMenuEstimated = 55;
constexpr int viewMenuUnestimated = 57;
constexpr int procMenuUnestimated = 58;

// The views and procedures by name, first match wins.
const KeywordEntry keywordTable[] = {
    {"SPEC", stateSpaceViewSpecification},
    {"TEXT", stateSpaceViewSpecification},
    {"STATS", stateSpaceViewOutput},
    {"RESULTS", stateSpaceViewOutput},
    {"OUTPUT", stateSpaceViewOutput},
    {"STRUCTURE", stateSpaceViewStructure},
    {"COEFCOV", stateSpaceViewCoefficientCovariance},
    {"WALD", stateSpaceViewWald},
    {"GRAD", stateSpaceViewGradients},
    {"GRADS", stateSpaceViewGradients},
    {"RESIDS", stateSpaceViewResiduals},
    {"RESIDCOR", stateSpaceViewResidualCorrelation},
    {"RESIDCOV", stateSpaceViewResidualCovariance},
    {"ENDOG", stateSpaceViewEndogenous},
    {"SIGNALGRAPH", stateSpaceViewSignalGraphs},
    {"SIGNALGRAPHS", stateSpaceViewSignalGraphs},
    {"STATEFINAL", stateSpaceViewFinalState},
    {"STATEINIT", stateSpaceViewInitialState},
    {"STATEGRAPH", stateSpaceViewStateGraphs},
    {"STATEGRAPHS", stateSpaceViewStateGraphs},
    {"UPDATECOEF", stateSpaceViewUpdateCoefficients},
    {"UPDATECOEFS", stateSpaceViewUpdateCoefficients},
    {"ML", stateSpaceProcMaximumLikelihood},
    {"MLE", stateSpaceProcMaximumLikelihood},
    {"MAKESIGNAL", stateSpaceProcMakeSignals},
    {"MAKESIGNALS", stateSpaceProcMakeSignals},
    {"MAKESTATE", stateSpaceProcMakeStates},
    {"MAKESTATES", stateSpaceProcMakeStates},
    {"MAKERESIDS", stateSpaceProcMakeResiduals},
    {"MAKERESID", stateSpaceProcMakeResiduals},
    {"MAKEENDOG", stateSpaceProcMakeEndogenous},
    {"MAKEFILTER", stateSpaceProcMakeFilter},
    {"APPEND", stateSpaceProcAppend},
    {"ADD", stateSpaceProcAppend},
    {"FORECAST", stateSpaceProcForecast},
    {"FORC", stateSpaceProcForecast},
    {"MAKEGRADS", stateSpaceProcMakeGradients},
    {"MAKEGRAD", stateSpaceProcMakeGradients},
    {"MAKEMODEL", stateSpaceProcMakeModel},
    {"DEFAULT", stateSpaceViewOutput},
    {nullptr, -1},
};

// Deep copy of an optional result: the new pointer owns its own object, and a null source gives
// null. Two state-space objects therefore never share a matrix, and clearing the results of one
// leaves the other intact.
template <typename Kind> std::unique_ptr<Kind> copyOf(const std::unique_ptr<Kind> &source)
{
    return source ? std::make_unique<Kind>(*source) : nullptr;
}

} // namespace

// The table carries no length. A caller walks it until it meets an entry whose name is null, as
// stateSpaceKeywordOf does.
const KeywordEntry *stateSpaceKeywordTable()
{
    return keywordTable;
}

// Reverse lookup that returns the first name listed for a code, so stateSpaceViewOutput gives
// STATS although RESULTS, OUTPUT and DEFAULT map to it too. A code without an entry gives an empty
// string, which runCommand uses to tell keyword codes from the rest. The closing entry's -1 is not
// compared, because the loop stops at its null name.
vstring stateSpaceKeywordOf(int code)
{
    for (const KeywordEntry *entry = keywordTable; entry->name; ++entry)
        if (entry->code == code)
            return vstring(entry->name);
    return vstring();
}

// Checked downcast: null comes back for a null pointer as well as for an object of another type,
// so callers must test the result.
StateSpace *asStateSpace(object *obj)
{
    return dynamic_cast<StateSpace *>(obj);
}

StateSpace::StateSpace(int capacity) : RPNModel(capacity)
{
    reset();
}

StateSpace::~StateSpace()
{
    clearResults();
}

int StateSpace::typeCode() const
{
    return typeSspace;
}

NobAttr &StateSpace::getAttributes()
{
    return classAttributes(AttributeClassKind::stateSpace, keywordTable);
}

// The menu follows the estimates: 54 while they exist, 57 once clearResults has set estimated to
// 0. procMenuIndex pairs 55 and 58 in the same way.
int StateSpace::viewMenuIndex() const
{
    return estimated != 0 ? viewMenuEstimated : viewMenuUnestimated;
}

int StateSpace::procMenuIndex() const
{
    return estimated != 0 ? procMenuEstimated : procMenuUnestimated;
}

// Without estimates the recorded view is ignored and the specification is reported, since a view
// recorded earlier may need results that are gone. makeView relies on this when it is given a
// negative code.
int StateSpace::currentViewCode() const
{
    return estimated != 0 ? nobject::currentViewCode() : stateSpaceViewSpecification;
}

// The test on estimated is needed because clearResults leaves estimatedAt as it was; without it,
// the time of discarded estimates would still be reported.
std::int64_t StateSpace::estimationTime() const
{
    return estimated != 0 ? estimatedAt : 0;
}

// Returns the object to its state before any specification was analysed or estimated: the sample
// goes back to a default command, then the analysis and the results are dropped. The constructor
// uses it to give the fields their starting values.
void StateSpace::reset()
{
    sampleText = command();
    resetSpecificationAnalysis();
    clearResults();
}

// Drops whatever an estimation produced. The names, the state and signal counts, the options and
// the sample text stay, because they do not depend on the estimates. It can be called repeatedly,
// since resetting an empty pointer does nothing.
void StateSpace::clearResults()
{
    estimated = 0;
    // NA rather than 0, because zero is a possible log likelihood and could be taken for a result.
    logLikelihood = naValue;
    coefCount = 0;
    sampleObs = 0;
    informativeObs = 0;
    partialObs = 0;
    diffuseCount = 0;
    messages.clear();
    signalStats.reset();
    startCoefs.reset();
    coefs.reset();
    initStateMean.reset();
    finalStateMean.reset();
    coefCov.reset();
    signalCov.reset();
    initStateVar.reset();
    finalStateVar.reset();
    savedCoefs.reset();
}

void StateSpace::addMessage(const vstring &line)
{
    messages.push_back(line);
}

// Makes this object a duplicate of the source: first the text, then the analysis, options and
// results field by field. A new data field must be added here too, or copies will lack it. Results
// held by pointer go through copyOf, so that both objects keep separate ones.
void StateSpace::copyFrom(StateSpace &source)
{
    if (errorPending())
        return;
    if (!setText(std::string_view()))
        return;
    // Must come before any field is read. It brings edits from the source's window into its text,
    // and that may clear the source's estimates; copying the results earlier would pair old
    // estimates with new text. It may also ask the user, and a refusal ends the copy.
    if (!source.syncFromWindow())
        return;
    appendText(&source);
    if (errorPending())
        return;
    sampleText = source.sampleText;
    allNames = source.allNames;
    signalNames = source.signalNames;
    stateNames = source.stateNames;
    laggedStateNames = source.laggedStateNames;
    coefNames = source.coefNames;
    meanPriorName = source.meanPriorName;
    variancePriorName = source.variancePriorName;
    sampleObs = source.sampleObs;
    informativeObs = source.informativeObs;
    partialObs = source.partialObs;
    coefCount = source.coefCount;
    stateCount = source.stateCount;
    signalCount = source.signalCount;
    evarCount = source.evarCount;
    diffuseCount = source.diffuseCount;
    expressionSignals = source.expressionSignals;
    duplicateSignals = source.duplicateSignals;
    messages = source.messages;
    options = source.options;
    estimated = source.estimated;
    estimatedAt = source.estimatedAt;
    logLikelihood = source.logLikelihood;
    startCoefs = copyOf(source.startCoefs);
    coefs = copyOf(source.coefs);
    coefCov = copyOf(source.coefCov);
    signalCov = copyOf(source.signalCov);
    signalStats = copyOf(source.signalStats);
    initStateMean = copyOf(source.initStateMean);
    initStateVar = copyOf(source.initStateVar);
    finalStateMean = copyOf(source.finalStateMean);
    finalStateVar = copyOf(source.finalStateVar);
    savedCoefs = copyOf(source.savedCoefs);
}

// The duplicate is handed to finishCopy whether or not the copying succeeded, and nothing here
// deletes it.
nobject *StateSpace::copy(const vstring &newName)
{
    auto *made = new StateSpace(1);
    made->copyFrom(*this);
    // Tested after copyFrom on purpose: the synchronisation inside it can clear this object's
    // estimates, and then the copy has no output to show.
    if (!errorPending() && estimated != 0)
        made->setCurrentView(stateSpaceViewOutput);
    return finishCopy(*this, made, newName);
}

// Turns the stored options into the settings for estimation: the letter B selects BHHH, and the
// common options are parsed into a temporary transfer object from which two flags are copied back.
// With an error pending, the previous settings remain.
void StateSpace::applyEstimationOptions()
{
    if (errorPending())
        return;
    useBHHH = hasOptionLetter('B', std::span<const vstring>(options)) ? 1 : 0;
    // The common options make the settings' pair current, then M= and C=
    // (clamped, NA ignored) override it, as for every estimating object.
    EqOpTransfer transfer;
    transfer.parseCommonOptions(options.data());
    fastDerivatives = transfer.fastDerivatives;
    showOptions = transfer.showOptions;
}

// Brings text edited in the window into the object and keeps estimates and text consistent. False
// means the text was not taken over, because the user declined or the base class failed, and
// callers must then stop. Without a shown pane the base class does the work alone, and no results
// are cleared here.
bool StateSpace::syncFromWindow()
{
    TextPaneLink *pane = shownPane();
    if (!pane)
        return TextObject::syncFromWindow();
    // The question is asked only when there is something to lose: edits without estimates are
    // stored directly, and a running program is not interrupted by a dialog. In a program the text
    // comparison further down does the clearing instead.
    if (pane->hasEdits() && estimated != 0 && !programState().programRunning) {
        if (window())
            windowHook().bringWorkfileWindowToTop(*this);
        const int answer = showQuestionDialog(
            "YNCQuestion", vstring("Changes have been made to the Sspace object. Saving changes "
                                   "will invalidate estimates.\nSave changes?"));
        // No throws the edits away, whereas any answer other than Yes or No leaves them in the
        // pane for the user to continue. Both return false, so the action that asked for the
        // synchronisation does not go ahead.
        if (answer == answerNo) {
            pane->discardEdits();
            return false;
        }
        if (answer != answerYes)
            return false;
        clearResults();
    }
    // An own copy of the text, taken before the base class can change it, so that the comparison
    // below sees the old wording.
    const std::string before(view());
    if (!TextObject::syncFromWindow())
        return false;
    // Estimates never outlive the text they came from, in a program too.
    if (view() != before)
        clearResults();
    return true;
}

bool StateSpace::confirmPendingEdit()
{
    return syncFromWindow();
}

// Builds the view for a code and attaches it to the window. A negative code means the current
// view, and a nonzero flag is passed on as the report setting. Codes that stand for actions run
// the action and return null.
viewObject *StateSpace::makeView(int viewCode, int flag)
{
    const bool report = flag != 0;
    int code = viewCode < 0 ? currentViewCode() : viewCode;
    // Code under which the gradient views are attached in place of their own: the output when
    // estimates exist, otherwise the specification.
    const int estimatedOrNot = estimated == 1 ? stateSpaceViewOutput : stateSpaceViewSpecification;
    // Without estimates the object's default view (SHOW, a window opening) is its text.
    if (estimated == 0 && code == stateSpaceViewOutput)
        code = stateSpaceViewSpecification;
    switch (code) {
    case stateSpaceViewSpecification:
        return attachView(code, this, nullptr, report);
    case stateSpaceViewOutput:
        // The table leaves its unique_ptr here, so from this point attachView is responsible for
        // it.
        return attachView(code, makeOutputTable().release(), nullptr, report);
    case stateSpaceViewCoefficientCovariance:
        return attachView(code, makeCoefficientCovarianceView(), nullptr, report);
    case stateSpaceViewGradients:
        return attachView(estimatedOrNot, makeGradientsView(true), nullptr, report);
    case stateSpaceViewGradientGraph:
        return attachView(estimatedOrNot, makeGradientsView(false), nullptr, report);
    case stateSpaceViewGradientSummary:
        return attachView(estimatedOrNot, makeGradientSummary(), nullptr, report);
    // The procedures of the menu make no view: nothing is attached (a missing view would
    // bring the object itself as view 0, which the window deletes as a view), and an error
    // stays pending for the window to show.
    case stateSpaceViewMakeGradients:
        // A menu choice brings neither a name nor options, hence the empty arguments. runCommand
        // calls the same method with what the user typed.
        makeGradients(vstring(), {});
        return nullptr;
    case stateSpaceViewMakeSignals:
    case stateSpaceViewMakeStates:
        makeSignalsOrStates(code == stateSpaceViewMakeStates, {}, vstring());
        return nullptr;
    case stateSpaceViewMakeEndogenous:
        makeEndogenousGroup(vstring());
        return nullptr;
    case stateSpaceViewUpdateCoefficients:
        updateCoefficients();
        // Recorded as the output: the window never runs the update again by itself.
        if (!errorPending() && estimated == 1)
            setCurrentView(stateSpaceViewOutput);
        return nullptr;
    case stateSpaceViewLabel:
        return attachView(code, nullptr, nullptr, report);
    case stateSpaceViewAutoSpecify:
        // The object itself: its new text, or the text as it was after Cancel.
        (void)autoSpecify();
        return attachView(stateSpaceViewSpecification, this, nullptr, report);
    case stateSpaceViewMakeFilter:
        makeFilter(vstring());
        return nullptr;
    case stateSpaceViewStructure:
    case stateSpaceViewCovarianceDescription:
    case stateSpaceViewCoefficientValues:
    case stateSpaceViewCovarianceValues:
    case stateSpaceViewWald:
    case stateSpaceViewResidualCorrelation:
    case stateSpaceViewResidualCovariance:
    case stateSpaceViewEndogenous:
    case stateSpaceViewEndogenousGraph:
    case stateSpaceViewInitialStateVector:
    case stateSpaceViewInitialStateCovariance:
    case stateSpaceViewFinalStateVector:
    case stateSpaceViewFinalStateCovariance:
    case stateSpaceViewMakeModel:
        return makeSystemView(code, report);
    case stateSpaceViewResiduals:
        return attachView(code, makeResidualGraphs(false), nullptr, report);
    case stateSpaceViewSignalGraphs:
    case stateSpaceViewStateGraphMenu:
    case stateSpaceViewForecast: {
        // No graph (a cancelled dialog, a forecast without one) keeps the window as it was.
        viewObject *made = code == stateSpaceViewForecast
                               ? forecast({}, vstring())
                               : makeResultGraphView(code == stateSpaceViewStateGraphMenu, {});
        // A graph is attached under the output's code, not under the code that asked for it.
        if (made)
            return attachView(stateSpaceViewOutput, made, nullptr, report);
        if (!errorPending() && estimated == 1)
            setCurrentView(stateSpaceViewOutput);
        return nullptr;
    }
    default:
        break;
    }
    // Codes without a view of their own (17-19, 25-29, above 38) make nothing.
    return nullptr;
}

// Runs a typed command. The code is both input and output: branches rewrite it to the view that
// belongs on screen afterwards. A returned view was built here; null means that an action was
// done, an error was set, or the view is left to makeView.
viewObject *StateSpace::runCommand(int &code, std::span<const vstring> given,
                                   const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    if (code == stateSpaceProcAppend) {
        appendLineShown(arguments);
        if (errorPending())
            return nullptr;
        // The appended line has to reach the object's text before the command ends. If the user
        // declines, no error exists yet, so errSilent is set to mark the command as failed.
        if (!syncFromWindow()) {
            if (!errorPending())
                setErrorCode(errSilent);
            return nullptr;
        }
        // Needed even after a successful synchronisation, because without a shown pane
        // syncFromWindow does not compare the texts and would leave the old estimates in place.
        clearResults();
        code = stateSpaceViewSpecification;
        return nullptr;
    }
    // STATS, RESULTS and OUTPUT asked of an object without estimates.
    if (code == stateSpaceViewOutput && estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    if (code == stateSpaceViewSpecification || code == stateSpaceViewOutput ||
        code == stateSpaceViewCoefficientCovariance)
        return nullptr; // shown through makeView by the command layer
    if (code == stateSpaceViewUpdateCoefficients) {
        // An action, not a view: the window keeps what it shows.
        updateCoefficients();
        // Read after the update, so it gives the recorded view, or the specification when there
        // are no estimates.
        code = currentViewCode();
        return nullptr;
    }
    if (code == stateSpaceProcMakeSignals || code == stateSpaceProcMakeStates) {
        makeSignalsOrStates(code == stateSpaceProcMakeStates, given, arguments);
        return nullptr;
    }
    if (code == stateSpaceProcMakeEndogenous) {
        makeEndogenousGroup(arguments);
        return nullptr;
    }
    if (code == stateSpaceProcMaximumLikelihood) {
        estimate(given);
        // The output is requested only if the estimation left estimates behind; otherwise the code
        // stays that of the procedure.
        code = estimated == 1 ? stateSpaceViewOutput : stateSpaceProcMaximumLikelihood;
        return nullptr;
    }
    if (code == stateSpaceViewGradients) {
        // Compares whole option words without regard to case: g matches G, but GT matches neither
        // G nor T.
        auto hasWord = [&](const char *word) {
            for (const vstring &option : given)
                if (option.upperCased() == vstring(word))
                    return true;
            return false;
        };
        const bool graph = hasWord("G");
        const bool table = hasWord("T");
        if (graph && table) {
            setErrorWithText(errSyntax, vstring(), vstring("in options"));
            return nullptr;
        }
        code = estimated == 1 ? stateSpaceViewOutput : stateSpaceViewSpecification;
        // GRADS alone gives the summary, GRADS(T) the table and GRADS(G) the graph. Both words
        // together were rejected above, so table alone decides the last call.
        if (!graph && !table)
            return makeGradientSummary();
        return makeGradientsView(table);
    }
    if (code == stateSpaceViewResiduals)
        return nullptr; // shown through makeView by the command layer
    if (code == stateSpaceProcForecast)
        return forecast(given, arguments);
    if (code == stateSpaceViewSignalGraphs || code == stateSpaceViewStateGraphs) {
        // Must be read before the next line overwrites code, or state graphs would be taken for
        // signal graphs.
        const bool states = code == stateSpaceViewStateGraphs;
        code = stateSpaceViewOutput;
        return makeResultGraphView(states, given);
    }
    if (code == stateSpaceProcMakeGradients) {
        makeGradients(arguments, given);
        code = estimated == 1 ? stateSpaceViewOutput : stateSpaceViewSpecification;
        return nullptr;
    }
    if (code == stateSpaceProcMakeFilter) {
        // The name as an option word (MAKEFILTER(F1)) or as the argument (MAKEFILTER F1).
        vstring name = given.empty() ? vstring() : given.front().trimmed();
        if (name.isEmpty())
            name = command(arguments).nextToken();
        makeFilter(name);
        return nullptr;
    }
    // The order of the last three steps matters. System views have keywords too, so they must be
    // taken out before the keyword test, which reports any remaining named code as not available.
    // Codes without a keyword go on to the common procedures.
    if (isSystemViewCommand(code))
        return runSystemViewCommand(code, given, arguments);
    const vstring word = stateSpaceKeywordOf(code);
    if (!word.isEmpty()) {
        setErrorWithText(errNotAvailable, word, vstring());
        return nullptr;
    }
    return runCommonProcedure(code, given, arguments);
}

} // namespace zolvin
