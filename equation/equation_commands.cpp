// equation_commands.cpp: the equation's keyword table, the road of every view and procedure
// code through `Equation::runCommand`, and the estimation commands of the command line.
#include "equation/equation_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/general_commands.h"
#include "command/object_declarations.h"
#include "command/object_output_commands.h"
#include "core/app/shell_services.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "equation/equation_object.h"
#include "equation/equation_view_codes.h"
#include "equation/equation_views_hook.h"
#include "equation/estimator_types.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "workfile/store/workfile.h"

#include <array>
#include <cctype>
#include <memory>

namespace zolvin {

namespace {

const KeywordEntry keywordTable[] = {
    {"REPRESENTATIONS", viewRepresentations},
    {"SPEC", viewRepresentations},
    {"RESULTS", viewOutput},
    {"OUTPUT", viewOutput},
    {"STATS", viewOutput},
    {"RESIDUAL", viewResiduals},
    {"RESID", viewResiduals},
    {"RESIDS", viewResiduals},
    {"TABLE", viewResidualTable},
    {"RESIDUALGRAPH", viewResiduals},
    {"RESIDGRAPH", viewResiduals},
    {"GRAPH", viewResiduals},
    {"COVARIANCE", viewCovariance},
    {"COV", viewCovariance},
    {"COEFCOV", viewCovariance},
    {"IDENT", viewCorrelogram},
    {"CORRELOGRAM", viewCorrelogram},
    {"CORREL", viewCorrelogram},
    {"HIST", viewHistogram},
    {"ADD", viewOmitted},
    {"TESTADD", viewOmitted},
    {"OMITTED", viewOmitted},
    {"REDUNDANT", viewRedundant},
    {"DROP", viewRedundant},
    {"TESTDROP", viewRedundant},
    {"RESET", viewReset},
    {"WALD", viewWald},
    {"BREAK", viewChow},
    {"CHOW", viewChow},
    {"CHOWFORECAST", viewChowForecast},
    {"AUTO", viewSerialCorrelation},
    {"ARCHTEST", viewArchTest},
    {"WHITE", viewWhite},
    {"RLS", viewRecursive},
    {"GARCH", viewGarch},
    {"PREDICT", viewPrediction},
    {"CORRELSQ", viewSquaredCorrelogram},
    {"MEANS", viewMeans},
    {"DEPFREQ", viewDependentFrequencies},
    {"TESTFIT", viewGoodnessOfFit},
    {"GRAD", viewGradients},
    {"GRADS", viewGradients},
    {"DERIV", viewDerivatives},
    {"DERIVS", viewDerivatives},
    {"TEST", viewTest},
    {"LS", procLeastSquares},
    {"TSLS", procTwoStageLeastSquares},
    {"PROBIT", procProbit},
    {"LOGIT", procLogit},
    {"ARCH", procArch},
    {"GMM", procGmm},
    {"EXTREME", procExtreme},
    {"TOBIT", procCensored},
    {"CENSORED", procCensored},
    {"ORDERED", procOrdered},
    {"COUNT", procCount},
    {"BINARY", procBinary},
    {"FORECAST", procForecast},
    {"FORCST", procForecast},
    {"FIT", procFit},
    {"MAKEGARCH", procMakeGarch},
    {"MAKERESID", procMakeResid},
    {"MAKERESIDS", procMakeResid},
    {"MAKELIMIT", procMakeLimits},
    {"MAKELIMITS", procMakeLimits},
    {"MODEL", procMakeModel},
    {"MAKEMODEL", procMakeModel},
    {"MAKEREG", procMakeRegressors},
    {"MAKEREGS", procMakeRegressors},
    {"UPDATECOEF", procUpdateCoefficients},
    {"UPDATECOEFS", procUpdateCoefficients},
    {"MAKEGRADS", procMakeGradients},
    {"MAKEGRAD", procMakeGradients},
    {"MAKEDERIVS", procMakeDerivatives},
    {"MAKEDERIV", procMakeDerivatives},
    {"DEFAULT", viewOutput},
    {nullptr, -1},
};

// The first character of the first option, upper case.
char firstOptionLetter(std::span<const vstring> options)
{
    return options.empty()
               ? '\0'
               : static_cast<char>(std::toupper(static_cast<unsigned char>(options[0][0])));
}

// Whether one of the options is exactly the word.
bool hasOption(std::span<const vstring> options, const char *word)
{
    for (const vstring &option : options)
        if (option == word)
            return true;
    return false;
}

// The estimator types whose tests of residuals do not apply.
bool isMaximumLikelihoodModel(EstimatorKind estimatorType)
{
    return estimatorType == EstimatorKind::binary || estimatorType == EstimatorKind::censored ||
           estimatorType == EstimatorKind::ordered || estimatorType == EstimatorKind::count;
}

// The RESID series of the current workfile; null without one.
series *residualSeries()
{
    const workfile *wf = currentWorkfile();
    return wf ? wf->resid() : nullptr;
}

// Splits the text at the first "@ ": the specification before it and, when
// present, the text after it.
void splitAtInstruments(const vstring &text, vstring &specification, std::optional<vstring> &after)
{
    const int at = text.find("@ ");
    if (at == 0) {
        specification = text.trimmed();
        after.reset();
        return;
    }
    specification = text.left(at - 1).trimmed();
    after = text.mid(at + 2).trimmed();
}

// The test of TEST(letter ...): the view code its first option selects, with
// the options moved up by one for the letters that name a view directly.
// Answers -2 for a letter that selects nothing.
int testCodeOfLetter(char letter)
{
    switch (letter) {
    case 'C':
    case 'N':
    case 'O':
    case 'Q':
    case 'R':
    case 'V':
        return viewRecursive;
    case 'A':
        return viewOmitted;
    case 'B':
        return viewChow;
    case 'D':
        return viewRedundant;
    case 'E':
        return viewArchTest;
    case 'F':
        return viewChowForecast;
    case 'H':
        return viewHistogram;
    case 'I':
        return viewCorrelogram;
    case 'K':
        return viewWhite;
    case 'S':
        return viewSerialCorrelation;
    case 'T':
        return viewReset;
    case 'W':
        return viewWald;
    default:
        return -2;
    }
}

// The estimation procedures (procLeastSquares to procExtreme).
void runEstimationProcedure(Equation &equation, int &code, std::span<const vstring> typed,
                            const vstring &arguments)
{
    // 1-2. The stored specification when none is given; the method. Typed
    // text is read upper-cased, as the bare command reads it: the list's
    // constant is the word C, and e1.ls y c x must mean what ls y c x means.
    vstring upper;
    upper.assignUpperCase(arguments.text());
    const vstring text = arguments.trimmed().isEmpty() ? equation.specification : upper;
    const int method = methodFromOptions(code - 100, typed);
    // 3-4. Instruments: typed after "@ ", else the stored ones.
    vstring specification;
    std::optional<vstring> instruments;
    splitAtInstruments(text, specification, instruments);
    if (!instruments && equation.instruments)
        instruments = equation.instruments;
    // 5. The options, normalised for the ARCH orders.
    std::array<vstring, equationOptionCount> options;
    for (std::size_t slot = 0; slot < options.size() && slot < typed.size(); ++slot)
        options[slot] = typed[slot];
    equation.setArchOrderOptions(options, method);
    // 6-7. Estimate; the old state comes back on failure.
    (void)equation.respecifyAndEstimate(method, specification, options,
                                        instruments ? &*instruments : nullptr, nullptr,
                                        residualSeries());
    code = viewOutput;
}

// Codes that need valid estimates and otherwise show nothing.
bool needsEstimatesQuietly(const Equation &equation, int &code)
{
    if (equation.hasEstimates())
        return true;
    code = -1;
    return false;
}

// Tests that do not apply to maximum-likelihood models: error 77.
bool refusedForModel(const Equation &equation)
{
    if (!isMaximumLikelihoodModel(equation.estimatorType()))
        return false;
    setErrorWithText(errNotWithThisMethod, vstring(), vstring());
    return true;
}

// Procedures that need valid estimates: error 53 without them.
bool needsEstimates(const Equation &equation)
{
    if (equation.hasEstimates())
        return true;
    setErrorWithText(errEstimatesNotValid, vstring(), vstring());
    return false;
}

// The gradient (37) and derivative (39) views.
viewObject *runGradientView(Equation &equation, int &code, std::span<const vstring> options)
{
    const int kind = code == viewGradients ? 1 : 0;
    code = equation.hasEstimates() ? viewOutput : 0;
    const bool graph = hasOption(options, "G");
    const bool table = hasOption(options, "T");
    if (graph && table) {
        setErrorWithText(errSyntax, vstring(), vstring("in options"));
        return nullptr;
    }
    if (!graph && !table)
        return equationViewsHook().gradientSummary(equation, kind);
    return equationViewsHook().gradientView(equation, kind, !graph);
}

// The views made by the tests of an estimated equation.
viewObject *runTestView(Equation &equation, int &code, std::span<const vstring> options,
                        const vstring &arguments)
{
    EquationViewsHook &hook = equationViewsHook();
    const int asked = code;
    const bool refusedForModels = asked == viewReset || asked == viewChow ||
                                  asked == viewChowForecast || asked == viewSerialCorrelation ||
                                  asked == viewArchTest || asked == viewWhite;
    if (refusedForModels && refusedForModel(equation))
        return nullptr;
    if (!needsEstimatesQuietly(equation, code))
        return nullptr;
    code = viewOutput;
    vstring rest = arguments;
    switch (asked) {
    case viewOmitted:
        return hook.omittedVariablesTest(equation, arguments);
    case viewRedundant:
        return hook.redundantVariablesTest(equation, arguments);
    case viewReset: {
        const vstring terms = takeNumberArgument(options, rest);
        return hook.resetTest(equation, terms);
    }
    case viewWald:
        return hook.waldTest(equation, arguments);
    case viewChow:
        return hasOption(options, "F") ? hook.chowForecastTest(equation, arguments)
                                       : hook.chowBreakpointTest(equation, arguments);
    case viewChowForecast:
        return hook.chowForecastTest(equation, arguments);
    case viewSerialCorrelation: {
        const vstring lags = takeNumberArgument(options, rest);
        return hook.serialCorrelationTest(equation, lags);
    }
    case viewArchTest:
        return hook.heteroskedasticityTest(equation, 0, options);
    case viewWhite:
        return hook.heteroskedasticityTest(equation, hasOption(options, "C") ? 2 : 1, {});
    case viewRecursive:
        return hook.recursiveEstimates(equation, options, arguments);
    case viewGoodnessOfFit:
        return hook.binaryGoodnessOfFit(equation, options);
    case viewPrediction:
        if (equation.estimatorType() == EstimatorKind::binary)
            return hook.binaryPredictionTable(equation, options);
        if (equation.estimatorType() == EstimatorKind::ordered)
            return hook.orderedPredictionTable(equation);
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return nullptr;
    default:
        return nullptr;
    }
}

// The procedures that make workfile objects from valid estimates.
viewObject *runMakeProcedure(Equation &equation, int &code, std::span<const vstring> options,
                             const vstring &arguments)
{
    EquationViewsHook &hook = equationViewsHook();
    if (code == procMakeGarch && equation.estimatorType() != EstimatorKind::arch) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        code = -1;
        return nullptr;
    }
    if (!needsEstimates(equation))
        return nullptr;
    switch (code) {
    case procForecast:
    case procFit:
        return hook.forecast(equation, code, options, arguments);
    case procMakeGarch:
        equation.makeGarchSeries(arguments);
        return nullptr;
    case procMakeResid:
        equation.makeResidualSeries(arguments, options);
        return nullptr;
    case procMakeLimits:
        return hook.makeLimits(equation, arguments, hasOption(options, "V"));
    case procMakeModel: {
        nobject *model = equation.makeModel(options, arguments);
        (void)model;
        return nullptr;
    }
    case procMakeRegressors:
        equation.makeRegressorGroup(arguments);
        return nullptr;
    default:
        return nullptr;
    }
}

// The equation class's registered record (button bar, menus, database
// extension) with its keyword table.
NobAttr &equationAttributes()
{
    return classAttributes(AttributeClassKind::equation, keywordTable);
}

// The last untitled equation that no window holds.
std::unique_ptr<nobject> &lastUntitledEquation()
{
    static std::unique_ptr<nobject> slot;
    return slot;
}

// Prints the estimation output (view 1) under the equation's name, as the
// option P or PON asks; the printed view is not kept. Answers whether it went
// to the printer (`printView`).
bool printEstimationOutput(Equation &equation)
{
    std::unique_ptr<viewObject> output(equation.makeView(viewOutput, 1));
    if (!output || errorPending())
        return false;
    const vstring name = equation.nameText();
    return printView(*output, name.isEmpty() ? vstring("UNTITLED") : name);
}

// Specifies and estimates the target by the command's words; false with the
// error set.
bool specifyAndEstimate(CommandInterpreter &interpreter, Equation &target, int method)
{
    target.setMethod(method);
    target.setCurrentView(viewOutput);
    // 4. The specification, parsed; "@ " instruments only where they mean something.
    vstring specification;
    std::optional<vstring> after;
    splitAtInstruments(interpreter.arguments, specification, after);
    const EstimatorKind type = target.estimatorType();
    const bool takesInstruments = type == EstimatorKind::twoStage || type == EstimatorKind::arch ||
                                  type == EstimatorKind::gmm;
    const std::span<const vstring> options(interpreter.options, optionSlotCount);
    if (!target.setSpecification(method, specification, options,
                                 takesInstruments && after ? &*after : nullptr, nullptr))
        return false;
    if (interpreter.options[0] == "?") {
        setErrorWithText(errNotAvailable, vstring("The estimation dialog"), vstring());
        return false;
    }
    // 5. Estimate.
    return target.estimate(residualSeries(), true);
}

// A named equation that fails to estimate keeps what it had: results,
// specification, options, method and the view it showed. False with the
// estimation's error set.
bool estimateNamedEquation(CommandInterpreter &interpreter, Equation &named, int method)
{
    const int view = named.currentView();
    std::unique_ptr<Equation> saved(named.moveResultsTo(nullptr));
    if (specifyAndEstimate(interpreter, named, method))
        return true;
    // The new estimation's error stays the one reported.
    GlobalErrorHolder held;
    (void)saved->moveResultsTo(&named);
    named.setCurrentView(view);
    return false;
}

// Shows a newly estimated untitled equation: it lives in its window, which
// shows the estimation output; where no window takes it, the output's text
// goes to the terminal and the equation goes when this ends.
void showEstimatedUntitled(std::unique_ptr<Equation> untitled, bool printRequested)
{
    Equation &shown = *untitled;
    // A printed output is not written again by its window. The window takes
    // the equation even when the print failed; that error stays the one reported.
    const bool printed = printRequested && printEstimationOutput(shown);
    const GlobalErrorHolder printError;
    std::unique_ptr<viewObject> output(shown.makeView(viewOutput, 1));
    std::unique_ptr<nobject> held(std::move(untitled));
    const PrintedViewShowing once(printed);
    const bool taken = showUntitledInWindow(held, output);
    // A window that showed a copy of the output holds neither the view nor
    // the equation: the equation stays as the workfile's default equation
    // (its @-members, RESID's source) until the next untitled one replaces it.
    if (taken && held)
        lastUntitledEquation() = std::move(held);
}

// The bare command's road once the equation and method stand.
void estimateOnEquation(CommandInterpreter &interpreter, Equation *named, int method)
{
    // The option P asks for the output printed; it is no estimation option.
    const bool printRequested = interpreter.takeOption("P") || outputSettings().printOn;
    if (named) {
        if (!estimateNamedEquation(interpreter, *named, method))
            return;
        // A named equation estimated by a command opens no window of its
        // own; one that shows in a window already shows its new output there
        // (without writing it again where it was printed).
        const bool printed = printRequested && printEstimationOutput(*named);
        if (named->window() && !errorPending()) {
            std::unique_ptr<viewObject> output(named->makeView(viewOutput, 1));
            const PrintedViewShowing once(printed);
            if (output && !errorPending())
                (void)showViewInWindow(*named, output);
        }
        return;
    }
    // 6. An untitled equation goes to its window.
    auto untitled = std::make_unique<Equation>();
    if (!specifyAndEstimate(interpreter, *untitled, method))
        return;
    showEstimatedUntitled(std::move(untitled), printRequested);
}

// The estimation dialog of an estimation command without a specification:
// on the named equation, or on a new untitled one shown once estimated.
void estimateThroughDialog(Equation *named, int method)
{
    if (named) {
        // Estimated through the dialog, the equation shows its output in its
        // window, opening one when it has none.
        if (!named->estimateInteractively(residualSeries(), method))
            return;
        std::unique_ptr<viewObject> output(named->makeView(viewOutput, 1));
        if (output && !errorPending())
            (void)showViewInWindow(*named, output);
        return;
    }
    auto untitled = std::make_unique<Equation>();
    if (method != 0)
        untitled->setMethod(method);
    if (!untitled->estimateInteractively(residualSeries(), method))
        return;
    showEstimatedUntitled(std::move(untitled), false);
}

} // namespace

const KeywordEntry *equationKeywords()
{
    return keywordTable;
}

vstring takeNumberArgument(std::span<const vstring> options, vstring &arguments)
{
    if (!options.empty() && isNumberText(options[0].view()))
        return options[0];
    command scan(arguments);
    const vstring first = scan.nextToken();
    if (first.isEmpty() || !isNumberText(first.view()))
        return vstring();
    arguments = scan.remainder().trimmed();
    return first;
}

const KeywordEntry *equationKeywordTable()
{
    return keywordTable;
}

NobAttr &Equation::getAttributes()
{
    return equationAttributes();
}

viewObject *Equation::runCommand(int &code, std::span<const vstring> options,
                                 const vstring &arguments)
{
    if (code < 0)
        code = currentView();
    switch (code) {
    case viewResiduals:
        if (!needsEstimatesQuietly(*this, code))
            return nullptr;
        switch (firstOptionLetter(options)) {
        case 'T':
            code = viewResidualTable;
            break;
        case 'G':
            code = viewResiduals;
            break;
        case 'S':
            code = viewStandardizedResiduals;
            break;
        case 'N':
            code = viewPrediction;
            break;
        default:
            break;
        }
        return nullptr;
    case viewCorrelogram:
    case viewSquaredCorrelogram:
        if (!needsEstimatesQuietly(*this, code))
            return nullptr;
        if (!options.empty() && isNumberText(options[0].view()))
            setOptionByte(1, toInt(options[0].trimmed().view()));
        return nullptr;
    case viewOmitted:
    case viewRedundant:
    case viewReset:
    case viewWald:
    case viewChow:
    case viewChowForecast:
    case viewSerialCorrelation:
    case viewArchTest:
    case viewWhite:
    case viewRecursive:
    case viewPrediction:
    case viewGoodnessOfFit:
        return runTestView(*this, code, options, arguments);
    case viewGradients:
    case viewDerivatives:
        return runGradientView(*this, code, options);
    case viewTest: {
        if (!needsEstimatesQuietly(*this, code))
            return nullptr;
        const int selected = testCodeOfLetter(firstOptionLetter(options));
        if (selected == -2) {
            code = viewOutput;
            return nullptr;
        }
        code = selected;
        if (selected == viewRecursive)
            return runCommand(code, options, arguments);
        // The letter names the test; the options after it are the test's own.
        std::array<vstring, equationOptionCount> shifted;
        for (std::size_t slot = 1; slot < options.size() && slot < shifted.size(); ++slot)
            shifted[slot - 1] = options[slot];
        return runCommand(code, shifted, arguments);
    }
    case procLeastSquares:
    case procTwoStageLeastSquares:
    case procLogit:
    case procProbit:
    case procArch:
    case procGmm:
    case procCensored:
    case procOrdered:
    case procCount:
    case procBinary:
    case procExtreme:
        runEstimationProcedure(*this, code, options, arguments);
        return nullptr;
    case procForecast:
    case procFit:
    case procMakeGarch:
    case procMakeResid:
    case procMakeLimits:
    case procMakeModel:
    case procMakeRegressors:
        return runMakeProcedure(*this, code, options, arguments);
    case procUpdateCoefficients: {
        std::unique_ptr<coef_list> list;
        std::unique_ptr<Vector> values;
        updateCoefficients(0, list, values);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from equation.");
        return nullptr;
    }
    case procMakeGradients:
    case procMakeDerivatives:
        return equationViewsHook().makeGradientGroup(*this, code == procMakeGradients ? 1 : 0,
                                                     arguments, options);
    default:
        return runCommonProcedure(code, options, arguments);
    }
}

void estimateEquationCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    Equation *named = asEquation(interpreter.contextObject);
    vstring word = interpreter.keyword;
    if (word == "NLS")
        word = "LS";
    const std::span<const vstring> options(interpreter.options, optionSlotCount);
    const int method = methodFromKeyword(word, options);
    if (method == 0 || interpreter.arguments.trimmed().isEmpty()) {
        // The estimation dialog asks for what is missing.
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        estimateThroughDialog(named, method);
        return;
    }
    estimateOnEquation(interpreter, named, method);
}

void declareEquation(CommandInterpreter &interpreter, const vstring &name)
{
    workfile &wf = *currentWorkfile();
    vstring methodWord = interpreter.methodName;
    Equation *target = nullptr;
    std::unique_ptr<Equation> made; // a new named equation, kept only when the command succeeds
    object *found = name.isEmpty() ? nullptr : wf.findObject(name, 0, false);
    const std::span<const vstring> options(interpreter.options, optionSlotCount);
    if (found) {
        target = asEquation(found);
        if (!target) {
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        wf.setDefaultEquation(target);
    } else if (methodWord.isEmpty() && methodFromKeyword(name, options) != 0) {
        // EQUATION LS Y C X: the name is the method word.
        methodWord = name;
    } else if (!name.isEmpty()) {
        made = std::make_unique<Equation>(name);
        if (errorPending())
            return;
        target = made.get();
    }
    if (methodWord.isEmpty()) {
        leaveToObjectList(std::move(made)); // the workfile holds the empty equation
        if (!target) {
            // An untitled equation lives in its window; where none takes it,
            // it goes when this ends.
            std::unique_ptr<nobject> untitled = std::make_unique<Equation>();
            std::unique_ptr<viewObject> noView;
            (void)showUntitledInWindow(untitled, noView);
        }
        return;
    }
    interpreter.keyword = methodWord;
    interpreter.contextObject = target;
    estimateEquationCommand(interpreter, 0);
    // A failed command leaves the workfile as it was: the new equation goes
    // (with `made`).
    if (!errorPending())
        leaveToObjectList(std::move(made));
}

void installEquationCommands()
{
    installCommandHandler(CommandHandlerId::estimation, estimateEquationCommand);
}

} // namespace zolvin
