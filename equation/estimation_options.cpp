// estimation_options.cpp: the estimation options record read from option strings and the
// settings, and written back.
#include "equation/estimation_options.h"

#include "command/command_interpreter.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimator_types.h"
#include "expr/scalar_evaluation.h"
#include "numeric/optim/iteration_limits.h"

#include <cmath>
#include <string>

namespace zolvin {

namespace {

// Bits of the settings' "Estimation Options".
constexpr int fastDerivativesBit = 1;
constexpr int numericDerivativesBit = 2;
constexpr int showOptionsBit = 4;

double settingsConvergence()
{
    // The clamp applies to the settings' tolerance too, so the default used for parsing and the
    // one used for comparison when writing are the same value.
    return clampConvergence(zolvinIni().convergenceTolerance);
}

// Appends the text at slot next when there is room; answers the next free slot.
int appendOption(vstring *options, int next, const vstring &text)
{
    // A full array drops the text without raising an error and hands back the same index, so calls
    // can be chained without checking each one.
    if (next < 0 || next >= optionSlotCount)
        return next;
    options[next] = text;
    return next + 1;
}

} // namespace

EqOpTransfer::EqOpTransfer()
{
    setDefaults();
}

EqOpTransfer::EqOpTransfer(EstimatorKind estimatorType, const vstring *options)
    : estimatorType_(estimatorType)
{
    if (errorPending())
        return;
    // Defaults must come first, because parsing only overwrites the fields that an option names.
    setDefaults();
    parseEquationOptions(options);
}

// Resets the choices made per equation. The iteration limits, derivative flags and showOptions are
// left alone here, since parseCommonOptions takes them from the settings.
void EqOpTransfer::setDefaults()
{
    robustCovariance = 0;
    weighted = 0;
    weightSeries = vstring();
    firstAlgorithm = 1;
    bhhh = 0;
    newtonRaphson = 0;
    glmCovariance = 0;
    // White is only the preselected kind; robustCovariance stays 0 until an option asks for a
    // robust covariance. Of the three kind flags, exactly one is 1 at any time.
    whiteCovariance = 1;
    neweyWestCovariance = 0;
    backcast = 1;
    startingValues = 0;
}

// Loads the settings first and then lets the option strings override them, so a null options array
// still leaves these fields filled and the current iteration limits set.
void EqOpTransfer::parseCommonOptions(const vstring *options)
{
    const TZolvinIni &settings = zolvinIni();
    double convergence = settingsConvergence();
    int iterations = settings.maxIterations;
    setCurrentIterationLimits(iterations, convergence);
    maxIterationsText = formatInt(iterations);
    convergenceText = formatNumber(convergence);

    // A settings value of 5, for example, turns on fast derivatives and showOptions and leaves
    // numericDerivatives at 0.
    const int bits = settings.estimationOptions;
    fastDerivatives = (bits & fastDerivativesBit) != 0 ? 1 : 0;
    accurateDerivatives = 1 - fastDerivatives;
    numericDerivatives = (bits & numericDerivativesBit) != 0 ? 1 : 0;
    showOptions = (bits & showOptionsBit) != 0 ? 1 : 0;
    if (!options)
        return;

    if (hasOptionWord("B", options)) {
        bhhh = 1;
        firstAlgorithm = 0;
        newtonRaphson = 0;
    }
    const vstring convergenceValue = getOptionValueOfLetter('C', options);
    if (convergenceValue.length() > 0) {
        const double value = evaluateScalarExpression(convergenceValue);
        // An NA result keeps the settings' tolerance; any other value is forced into the allowed
        // range.
        if (!isNA(value))
            convergence = clampConvergence(value);
    }
    const vstring iterationValue = getOptionValueOfLetter('M', options);
    if (iterationValue.length() > 0) {
        const int value = evaluateIntegerExpression(iterationValue);
        // Zero or a negative count is ignored and the settings' maximum stays.
        if (value > 0)
            iterations = value;
    }
    // Evaluating either expression may raise an error. The limits already set from the settings
    // then stay in force, and the SHOWOPTS and DERIV slots are not read.
    if (errorPending())
        return;
    setCurrentIterationLimits(iterations, convergence);
    maxIterationsText = formatInt(iterations);
    convergenceText = formatNumber(convergence);

    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const std::string_view option = options[slot].view();
        if (option.empty())
            continue;
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos) {
            if (option == "SHOWOPTS" || option == "+SHOWOPTS")
                showOptions = 1;
            else if (option == "-SHOWOPTS")
                showOptions = 0;
            continue;
        }
        if (option.substr(0, equals) != "DERIV")
            continue;
        const std::string_view value = option.substr(equals + 1);
        // The two letters are independent, and a missing one becomes a zero character that matches
        // nothing. "DERIV=F" therefore changes the speed only, while "DERIV=AN" selects accurate
        // and numeric. The letter A means accurate in first place but switches numericDerivatives
        // off in second place.
        const char speed = value.size() > 0 ? value[0] : '\0';
        const char kind = value.size() > 1 ? value[1] : '\0';
        if (speed == 'F' || speed == 'A') {
            fastDerivatives = speed == 'F' ? 1 : 0;
            accurateDerivatives = 1 - fastDerivatives;
        }
        if (kind == 'N' || kind == 'A')
            numericDerivatives = kind == 'N' ? 1 : 0;
    }
}

// Slots are applied in order, so when two of them set the same field the later one wins. An
// unbound record takes the common options only.
void EqOpTransfer::parseEquationOptions(const vstring *options)
{
    parseCommonOptions(options);
    if (!isBound() || !options || errorPending())
        return;
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const std::string_view option = options[slot].view();
        if (option.empty())
            continue;
        const std::size_t equals = option.find('=');
        if (equals == std::string_view::npos)
            applyLetterOption(options[slot]);
        else
            applyValueOption(vstring(option.substr(0, equals)), vstring(option.substr(equals + 1)));
    }
}

void EqOpTransfer::applyLetterOption(const vstring &option)
{
    // Only the first letter is examined below, so without this test SHOWOPTS would be taken for S
    // and change startingValues.
    if (option.view() == "SHOWOPTS")
        return;
    switch (option[0]) {
    case 'G':
        if (estimatorType_ != EstimatorKind::count)
            return;
        glmCovariance = 1;
        whiteCovariance = 0;
        neweyWestCovariance = 0;
        robustCovariance = 1;
        return;
    case 'H':
        whiteCovariance = 1;
        neweyWestCovariance = 0;
        glmCovariance = 0;
        robustCovariance = 1;
        return;
    case 'N':
        if (estimatorType_ == EstimatorKind::gmm)
            return;
        neweyWestCovariance = 1;
        whiteCovariance = 0;
        glmCovariance = 0;
        robustCovariance = 1;
        return;
    case 'R':
        if (estimatorType_ != EstimatorKind::censored && estimatorType_ != EstimatorKind::ordered &&
            estimatorType_ != EstimatorKind::count && estimatorType_ != EstimatorKind::binary)
            return;
        // B was already handled in parseCommonOptions, so R prevails over B for these estimators
        // whichever slot comes first. The three algorithm flags are switched together to keep
        // exactly one set.
        newtonRaphson = 1;
        firstAlgorithm = 0;
        bhhh = 0;
        return;
    case 'S':
        // A bare S gives 5, a value that no "S=" fraction can produce.
        startingValues = 5;
        return;
    case 'Z':
        backcast = 0;
        return;
    default:
        return;
    }
}

void EqOpTransfer::applyValueOption(const vstring &name, const vstring &value)
{
    if (name.view() == "S") {
        double fraction = toNumber(value.view());
        // Unreadable or out-of-range fractions count as 1, which gives the default 0. The bounds
        // below are strict: 0.8 gives 1, 0.5 gives 2, 0.3 gives 3 and 0 gives 4.
        if (isNA(fraction) || fraction < 0.0 || fraction > 1.0)
            fraction = 1.0;
        startingValues = fraction > 0.9   ? 0
                         : fraction > 0.7 ? 1
                         : fraction > 0.4 ? 2
                         : fraction > 0.1 ? 3
                                          : 4;
        return;
    }
    if (name.view() == "W") {
        weighted = 1;
        // One character more than the value's length leaves room for the terminating zero.
        std::string buffer(static_cast<std::size_t>(value.length()) + 1, '\0');
        weightSeries = vstring(value.copyInDialogCase(buffer.data()));
    }
}

// Writes only what differs from the settings. An option left out follows whatever the settings
// hold when the strings are next parsed.
int EqOpTransfer::writeCommonOptions(vstring *options, int next) const
{
    const TZolvinIni &settings = zolvinIni();
    if (toInt(maxIterationsText.view()) != settings.maxIterations)
        next = appendOption(options, next, vstring("M=") + maxIterationsText);
    const double convergence = toNumber(convergenceText.view());
    const double defaultConvergence = settingsConvergence();
    // The tolerance has been through text, so it is compared within 0.01 percent instead of
    // exactly: with a default of 0.001, anything from 0.0009999 to 0.0010001 counts as unchanged.
    if (!(convergence >= 0.9999 * defaultConvergence && convergence <= 1.0001 * defaultConvergence))
        next = appendOption(options, next, vstring("C=") + convergenceText);
    const int bits = settings.estimationOptions;
    const int settingsFast = (bits & fastDerivativesBit) != 0 ? 1 : 0;
    const int settingsNumeric = (bits & numericDerivativesBit) != 0 ? 1 : 0;
    // One differing flag is enough to write both letters, so the text states the full choice: fast
    // without numeric gives "DERIV=FA".
    if (fastDerivatives != settingsFast || numericDerivatives != settingsNumeric) {
        std::string text = "DERIV=";
        text += fastDerivatives != 0 ? 'F' : 'A';
        text += numericDerivatives != 0 ? 'N' : 'A';
        next = appendOption(options, next, vstring(text));
    }
    const int settingsShow = (bits & showOptionsBit) != 0 ? 1 : 0;
    // The sign lets an equation override the settings in either direction.
    if (showOptions != settingsShow)
        next = appendOption(options, next, vstring(showOptions != 0 ? "+SHOWOPTS" : "-SHOWOPTS"));
    return next;
}

int EqOpTransfer::writeEquationOptions(vstring *options, int next) const
{
    if (!isBound())
        return next;
    // Indexed by startingValues. Each fraction lies inside the band that applyValueOption maps
    // back to the same index, so 2 is written as "S=0.5" and read as 2 again.
    static constexpr const char *startingTexts[] = {"", "S=0.8", "S=0.5", "S=0.3", "S=0", "S"};
    if (startingValues >= 1 && startingValues <= 5)
        next = appendOption(options, next, vstring(startingTexts[startingValues]));
    if (estimatorType_ != EstimatorKind::gmm && robustCovariance != 0)
        next = appendOption(options, next,
                            vstring(neweyWestCovariance != 0 ? "N"
                                    : glmCovariance != 0     ? "G"
                                                             : "H"));
    if (weighted != 0) {
        vstring name = weightSeries;
        // The series name is kept in dialog case but written in upper case.
        name.assignUpperCase(weightSeries.c_str());
        next = appendOption(options, next, vstring("W=") + name);
    }
    if (bhhh != 0)
        next = appendOption(options, next, vstring("B"));
    else if (newtonRaphson != 0)
        next = appendOption(options, next, vstring("R"));
    if (backcast == 0 &&
        (estimatorType_ == EstimatorKind::leastSquares ||
         estimatorType_ == EstimatorKind::twoStage || estimatorType_ == EstimatorKind::arch))
        next = appendOption(options, next, vstring("Z"));
    return next;
}

} // namespace zolvin
