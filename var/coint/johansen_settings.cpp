// johansen_settings.cpp: the Johansen test's settings from the COINT command's option words and
// arguments, their checks, and the settings a group keeps for its next test.
#include "core/text/text_case.h"
#include "var/coint/johansen.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "core/text/option_words.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace zolvin {

// The blank-separated words of a text.
static std::vector<std::string> johansenWords(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Whether a word is an optionally signed run of digits.
static bool isJohansenInteger(const std::string &word)
{
    std::size_t start = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    // Rejects an empty word and a lone sign. At most nine digits are taken, so the largest value,
    // 999999999, still fits an int when atoi reads it.
    if (start >= word.size() || word.size() - start > 9)
        return false;
    for (std::size_t i = start; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The text's words but the token "C", joined by one blank.
static std::string withoutConstantToken(const std::string &text)
{
    std::string result;
    for (const std::string &word : johansenWords(text)) {
        // Only a whole word is dropped: "C GDP c CPI" becomes "GDP CPI".
        if (word == "C" || word == "c")
            continue;
        result += result.empty() ? word : " " + word;
    }
    return result;
}

// Reads the NAME=VALUE options into the settings they name: MAXITER (M), CVG
// (C) and SAVE; the long spelling wins over the short one.
static void readJohansenAssignments(Johansen &test, const OptionWords &words)
{
    // The order of the keys decides: MAXITER is read last and overwrites M. Text that is no number
    // gives 0, which validateSettings() replaces with the ini value.
    for (const char *key : {"M", "MAXITER"})
        if (words.hasValue(key))
            test.maxIterations = std::atoi(words.text(key).toStdString().c_str());
    for (const char *key : {"C", "CVG"}) {
        if (!words.hasValue(key))
            continue;
        const std::string value = words.text(key).toStdString();
        char *end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // NA, or a value that doesn't start with a number, is stored as missing, and
        // validateSettings() then puts the ini tolerance in its place. Text after a leading number
        // is ignored.
        test.convergence = (value == "NA" || end == value.c_str()) ? naValue : number;
    }
    if (words.hasValue("SAVE"))
        test.saveName = words.text("SAVE").toStdString();
}

// Reads the option words first, then the NAME=VALUE options, then the arguments, so a lag range in
// the arguments overrides a lag given as an option. Returns 1 when a trend case was given and the
// lags didn't come from the fallback. Otherwise it returns 0 and the settings have not been
// through validateSettings().
int Johansen::parseOptions(const vstring &arguments, std::span<const vstring> options,
                           const std::string &fallbackLagText)
{
    bool trendGiven = false;
    for (const vstring &option : options) {
        const std::string word(option.view());
        static const std::string letters = "ABCDE";
        // Must stay in step with the letters above, since a letter's position there is the index
        // here.
        static const int codes[] = {johansenCaseA, johansenCaseB, johansenCaseC, johansenCaseD,
                                    johansenCaseE};
        if (word.size() == 1 && letters.find(word[0]) != std::string::npos) {
            trendCase = codes[letters.find(word[0])];
            trendGiven = true;
        } else if (word == "F" || word == "S") {
            trendCase = 5;
            trendGiven = true;
        } else if (word == "R" || word == "RESTRICT") {
            restrict = 1;
        } else if (isJohansenInteger(word)) {
            // An integer option is the last lag: 0 gives "0 0" and 4 gives "1 4". A negative one
            // leaves the lag text as it was.
            const int lag = std::atoi(word.c_str());
            if (lag == 0)
                lagText = "0 0";
            else if (lag > 0)
                lagText = "1 " + std::to_string(lag);
        }
    }
    readJohansenAssignments(*this, OptionWords(options));
    std::string remaining(arguments.view());
    // The separator is an at sign followed by a blank, so a series word such as "@TREND" doesn't
    // split the text. "1 2 @ GDP C" leaves "1 2 " for the lags and "GDP C" as exogenous text.
    const std::size_t at = remaining.find("@ ");
    if (at != std::string::npos) {
        exogenousText = std::string(trimmedBlanks(remaining.substr(at + 1)));
        remaining = remaining.substr(0, at);
    }
    const std::vector<std::string> words = johansenWords(remaining);
    // Only the first word is tested. If it is an integer, the whole remaining text becomes the lag
    // text; otherwise the arguments say nothing about lags.
    if (!words.empty() && isJohansenInteger(words[0]))
        lagText = std::string(trimmedBlanks(remaining));
    // Falling back on the caller's lags also clears trendGiven, so the result is 0 even when a
    // trend letter was given.
    if (lagText.empty()) {
        lagText = fallbackLagText;
        trendGiven = false;
    }
    return trendGiven ? validateSettings() : 0;
}

// Replaces unusable settings with defaults instead of refusing them, so the result is 1 whatever
// the input.
int Johansen::validateSettings()
{
    exogenousText = withoutConstantToken(exogenousText);
    if (trendCase < 0 || trendCase > 5)
        trendCase = johansenCaseC;
    if (maxIterations <= 0)
        maxIterations = zolvinIni().maxIterations;
    if (isNA(convergence) || convergence < 0.0)
        convergence = zolvinIni().convergenceTolerance;
    // A restriction request survives only where the test allows restrictions.
    if (allowRestrictions == 0)
        restrict = 0;
    return 1;
}

// Copies the values unchecked; validateSettings() is not called here. A field added to this copy
// needs its counterpart in storeSpecification(), or it is lost between tests.
void Johansen::loadSpecification(const JohansenSpec &spec)
{
    trendCase = spec.trendCase;
    exogenousText = std::string(spec.exogenousText.view());
    lagText = std::string(spec.lagText.view());
    saveName = std::string(spec.saveName.view());
    restrict = spec.restrict;
    maxIterations = spec.maxIterations;
    convergence = spec.convergence;
    cointegratingCount = spec.cointegratingCount;
}

void Johansen::storeSpecification(JohansenSpec &spec) const
{
    spec.trendCase = trendCase;
    spec.exogenousText = vstring(std::string_view(exogenousText));
    spec.lagText = command(std::string_view(lagText));
    spec.saveName = vstring(std::string_view(saveName));
    spec.restrict = restrict;
    spec.maxIterations = maxIterations;
    spec.convergence = convergence;
    spec.cointegratingCount = cointegratingCount;
}

// Copies the normalized estimates into new matrices with one column per cointegrating relation.
// Both the constructor and elementAddress() take the column first. With 2 relations, 3 series and
// 1 deterministic term, cointVectors has 2 columns of 4 rows.
void Johansen::storeVECResults(VecRelationEstimates &target, int converged, int identified,
                               int iterations, int degreesOfFreedom, double lrStatistic,
                               double logLikelihood) const
{
    const int s = normalizedBeta.rowCount();
    const int r = normalizedBeta.columnCount();
    const int k = normalizedAlpha.rowCount();
    // Deterministic terms count only if they have a column for each relation; otherwise terms is 0
    // and the vectors hold just the series' coefficients.
    const int terms =
        relationDeterministics.columnCount() == r ? relationDeterministics.rowCount() : 0;
    target.cointVectors = std::make_unique<Matrix>(r, s + terms);
    target.cointVectorSE = std::make_unique<Matrix>(r, s + terms);
    target.adjustmentCoefficients = std::make_unique<Matrix>(r, k);
    target.adjustmentStdErrors = std::make_unique<Matrix>(r, k);
    for (int rel = 0; rel < r; ++rel) {
        for (int row = 0; row < s; ++row) {
            *target.cointVectors->elementAddress(rel, row) =
                *normalizedBeta.elementAddress(rel, row);
            *target.cointVectorSE->elementAddress(rel, row) =
                *normalizedBetaStdErrors.elementAddress(rel, row);
        }
        // The deterministic terms go below the s series rows, so term 0 is at row s.
        for (int term = 0; term < terms; ++term)
            *target.cointVectors->elementAddress(rel, s + term) =
                *relationDeterministics.elementAddress(rel, term);
        for (int eq = 0; eq < k; ++eq) {
            *target.adjustmentCoefficients->elementAddress(rel, eq) =
                *normalizedAlpha.elementAddress(rel, eq);
            *target.adjustmentStdErrors->elementAddress(rel, eq) =
                *normalizedAlphaStdErrors.elementAddress(rel, eq);
        }
    }
    target.converged = converged;
    target.identified = identified;
    target.iterations = iterations;
    target.degreesOfFreedom = degreesOfFreedom;
    target.lrStatistic = lrStatistic;
    target.logLikelihood = logLikelihood;
}

// Unpacks what rememberCointegrationSettings() packs. Bytes 17 and 5 give trend case 3 and lags "1
// 4".
void cointegrationDefaults(int optionByte2, int optionByte3, int observations, int &trendCase,
                           std::string &lagText)
{
    trendCase = optionByte2 % 7;
    int lag = optionByte3 - 1;
    // With no stored lag the sample size decides: 60 observations give 1, 61 to 100 give 2, and
    // 101 or more give 4.
    if (lag < 0)
        lag = observations <= 60 ? 1 : observations <= 100 ? 2 : 4;
    lagText = lag == 0 ? std::string("0 0") : "1 " + std::to_string(lag);
}

void rememberCointegrationSettings(int &optionByte2, int &optionByte3, int trendCase,
                                   const std::string &lagText)
{
    // The quotient by 7 is kept and only the remainder changes, so trendCase must lie in 0 to 6 or
    // it would spill into the quotient.
    optionByte2 = trendCase + 7 * (optionByte2 / 7);
    const std::vector<std::string> words = johansenWords(lagText);
    const int last = words.empty() ? -1 : std::atoi(words.back().c_str());
    // Only the last word is remembered, shifted by one so that lag 0 differs from nothing stored:
    // "1 4" gives 5 and "0 0" gives 1. An empty text or a last lag above 24 gives 0, and the next
    // test uses its default.
    optionByte3 = (last > 24 || last < 0) ? 0 : last + 1;
}

} // namespace zolvin
