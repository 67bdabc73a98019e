// var_estimation.cpp: estimating a VAR: the estimate operation and the taking of its outcome's
// results, the estimate procedures on a specification record, the options of EC and MAKERESIDS.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/option_words.h"
#include "output/text_object.h"
#include "series/series_list.h"
#include "var/var_estimate_loop.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <array>
#include <cmath>

namespace zolvin {

namespace {

// Trend cases of the EC option letters.
constexpr int trendCaseOfA = 3;
constexpr int trendCaseOfB = 4;
constexpr int trendCaseOfD = 1;
constexpr int trendCaseOfE = 2;
// The most cointegrating equations the EC options take.
constexpr int maxCointegratingEquations = 11;

// The 20 option slots of a span (missing ones empty).
std::array<vstring, optionSlotCount> optionSlots(std::span<const vstring> options)
{
    std::array<vstring, optionSlotCount> slots;
    for (std::size_t i = 0; i < options.size() && i < slots.size(); ++i)
        slots[i] = options[i];
    return slots;
}

// The current workfile's sample text; empty without one.
vstring workfileSampleText()
{
    if (const workfile *wf = currentWorkfile(); wf && wf->currentSample())
        return wf->currentSample()->text();
    return vstring();
}

// What the argument text of an estimate command holds.
struct VarArguments {
    vstring lags;       // lag pairs, each token followed by a blank
    vstring endogenous; // names, each followed by a blank
    vstring exogenous;  // "C", or the text after the first "@" of "@ " (leading blank kept)
    bool complete = true;
};

// Reads the lag pairs: integers in pairs (error 28 for one without its
// partner). The first token after them is left in token.
void readLagPairs(command &text, vstring &token, VarArguments &parsed)
{
    token = text.nextToken();
    while (isInteger(token.view()) && !errorPending()) {
        parsed.lags += token + " ";
        token = text.nextToken();
        if (!isInteger(token.view())) {
            setErrorCode(errIllegalLagSpecification);
            return;
        }
        parsed.lags += token + " ";
        token = text.nextToken();
    }
}

// Parses the argument text; false with the error pending.
bool parseVarArguments(const vstring &arguments, bool inProgram, VarArguments &parsed)
{
    parsed.exogenous = vstring("C");
    if (const int at = arguments.find("@ "); at > 0)
        parsed.exogenous = arguments.mid(at + 1);
    command text(arguments);
    vstring token;
    readLagPairs(text, token, parsed);
    if (parsed.lags.isEmpty()) {
        parsed.lags = vstring("1 2");
        parsed.complete = false;
        if (inProgram && !errorPending())
            setErrorCode(errIllegalLagSpecification);
    }
    if (errorPending())
        return false;
    for (; !token.isEmpty() && !errorPending(); token = text.nextToken())
        parsed.endogenous += token + " ";
    if (errorPending())
        return false;
    series_list names(varMaxEndogenous);
    names.addNameList(parsed.endogenous, false, true, 1, false, false);
    if (errorPending()) {
        if (inProgram)
            return false;
        showPendingError();
        parsed.complete = false;
        return true;
    }
    if (names.count() == 0) {
        parsed.complete = false;
        if (inProgram)
            setErrorCode(errVarNoEndogenous);
    }
    return !errorPending();
}

// The specification sheet over the VAR's specification of the kind asked,
// with the names and lags the command gave, estimated as the window's
// Estimate does: 1 after a successful estimation, 0 after Cancel (the VAR as
// it was).
int openSpecificationDialog(VAR &var, int newKind, const VarArguments &parsed)
{
    VarSpecification start = var.specification();
    start.kind = newKind;
    if (!parsed.endogenous.isEmpty()) {
        start.endogenousText = parsed.endogenous;
        start.lagText = parsed.lags;
        start.exogenousText = parsed.exogenous;
    }
    return runVarEstimateLoop(var, varSpecificationSheet(), &start) ? 1 : 0;
}

} // namespace

bool VAR::estimate()
{
    return estimateWith(specification());
}

bool VAR::estimateWith(const VarSpecification &next)
{
    if (errorPending())
        return false;
    VARhandler worker(*this, next);
    if (errorPending())
        return false;
    return acceptEstimation(worker.estimate());
}

void VAR::parseEstimationOptions(VarSpecification &next,
                                 std::span<const vstring> options) const
{
    if (errorPending() || next.kind == 0)
        return;
    // The settings start from the VAR's own (or the defaults) and go into the
    // specification; the VAR's are written only by a successful estimation.
    const JohansenSpec defaults(this);
    const JohansenSpec &current = johansenSpec ? *johansenSpec : defaults;
    VecEstimationSettings settings{
        current.restrict, current.maxIterations, current.convergence, {}};
    const OptionWords words(options);
    for (const vstring &option : words.words()) {
        const std::string_view word = option.view();
        if (word == "A")
            next.trendCase = trendCaseOfA;
        else if (word == "B")
            next.trendCase = trendCaseOfB;
        else if (word == "D")
            next.trendCase = trendCaseOfD;
        else if (word == "E")
            next.trendCase = trendCaseOfE;
        else if (isNumberText(word))
            next.cointCount = toInt(word);
    }
    if (words.has("RESTRICT") && cointRestrictionText)
        settings.restrict = 1;
    // The short and the long spelling name the same setting; the long one wins.
    for (const char *key : {"M", "MAXITER"})
        if (words.hasValue(key))
            settings.maxIterations = toInt(words.text(key).view());
    for (const char *key : {"C", "CVG"})
        if (words.hasValue(key))
            settings.convergence = toNumber(words.text(key).view());
    if (next.trendCase > 4)
        next.trendCase = 0;
    if (next.cointCount < 1 || next.cointCount > maxCointegratingEquations)
        next.cointCount = 1;
    if (settings.maxIterations < 1)
        settings.maxIterations = defaults.maxIterations;
    if (!(settings.convergence > 0.0) || !std::isfinite(settings.convergence))
        settings.convergence = defaults.convergence;
    next.vecSettings = settings;
}

int VAR::estimateFromCommand(int newKind, const vstring &arguments,
                             std::span<const vstring> options)
{
    int result = 1;
    const bool inProgram = programState().programRunning;
    VarArguments parsed;
    // Names are compared and made in upper case, however the procedure was typed.
    vstring text = arguments;
    text.upperCaseOutsideQuotes();
    if (!parseVarArguments(text, inProgram, parsed))
        return result;
    const std::array<vstring, optionSlotCount> slots = optionSlots(options);
    if (slots[0] == "?")
        parsed.complete = false;
    if (!parsed.complete)
        return openSpecificationDialog(*this, newKind, parsed);
    // Everything the command gives goes into the specification estimated; the
    // VAR (its cointegration settings included) is written only by
    // `acceptEstimation`, so a failure leaves it as it was.
    VarSpecification next;
    next.kind = newKind;
    next.endogenousText = parsed.endogenous;
    next.lagText = parsed.lags;
    next.exogenousText = parsed.exogenous;
    next.sampleText = workfileSampleText();
    parseEstimationOptions(next, slots);
    if (!errorPending() && next.endogenousText.countTokens() > varMaxEndogenous)
        setErrorCode(errTooManyVarEndogenous);
    if (estimateWith(next))
        setCurrentView(varViewOutput);
    return result;
}

void VAR::makeResiduals(const vstring &names, std::span<const vstring> options)
{
    if (errorPending())
        return;
    if (estimated == 0 || !coefficients) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return;
    }
    vstring upperNames = names;
    upperNames.upperCaseOutsideQuotes();
    std::unique_ptr<series_list> group;
    if (VARhandler worker(*this); !errorPending())
        group.reset(worker.makeResidualGroup(&upperNames));
    if (errorPending() || !group)
        return;
    const std::array<vstring, optionSlotCount> slots = optionSlots(options);
    const vstring groupName = getOptionValueOfLetter('N', slots.data());
    const bool inProgram = programState().programRunning;
    if (!groupName.isEmpty()) {
        if (!group->rename(groupName, true, true)) {
            showPendingError();
            if (!group->show(nullptr, 0))
                return; // no window took the unnamed group: it goes
            (void)group.release();
            return;
        }
        series_list *named = group.release(); // the workfile holds it by its name
        if (!inProgram)
            (void)named->show(nullptr, 0);
        return;
    }
    if (!inProgram && group->show(nullptr, 0))
        (void)group.release(); // its window holds it
}

} // namespace zolvin
