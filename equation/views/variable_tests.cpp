// variable_tests.cpp: the omitted, redundant and RESET tests. Each estimates an auxiliary
// equation (unnamed, outside the workfile) with the tested one's method, options, instruments
// and sample, compares the two by F = (n - kU)(SSR_R - SSR_U) / ((kU - kR) SSR_U) and
// LR = 2 (logL_U - logL_R), and shows the auxiliary estimation under the statistics.
#include "equation/views/variable_tests.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_output_table.h"
#include "equation/estimation_results.h"
#include "equation/regression_statistics.h"
#include "equation/test_series_scope.h"
#include "equation/views/saved_coefficients_internal.h"
#include "equation/views/test_dialogs.h"
#include "numeric/dist/distributions.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Number formats: best fit in 9 characters; 9 characters with 6 decimals.
constexpr double statisticFormat = -9;
constexpr double testProbabilityFormat = 9.6;
// Rows a test adds to the auxiliary equation's output.
constexpr int testRows = 10;
// Room of the group of dropped series.
constexpr int droppedRoom = 30;

// The blank-separated words of a text.
std::vector<vstring> blankWords(const vstring &text)
{
    std::vector<vstring> words;
    command scan(text);
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    return words;
}

// Whether the word is an ARMA term: AR, SAR, MA or SMA with or without its group.
bool isArmaWord(const vstring &word)
{
    vstring name = word;
    name.stripArguments();
    name.upperCaseOutsideQuotes();
    return name == "AR" || name == "SAR" || name == "MA" || name == "SMA";
}

// Whether two words are the same but for the case of their letters outside quotes.
bool sameText(vstring a, vstring b)
{
    return a.upperCaseOutsideQuotes() == b.upperCaseOutsideQuotes();
}

// The text the tested equation hands its auxiliary equations after "@ ":
// instruments, or an ARCH equation's variance regressors.
const vstring *auxiliaryInstruments(const Equation &equation)
{
    if (equation.instruments)
        return &*equation.instruments;
    if (equation.varianceRegressors)
        return &*equation.varianceRegressors;
    return nullptr;
}

// Statistic i of an equation's results; NA without results.
double statisticOf(const Equation &equation, int i)
{
    return equation.results() ? equation.results()->statistics->value(i) : naValue;
}

// The number of estimated coefficients: the statistic, else the covariance order.
double coefficientsOf(const Equation &equation)
{
    const double k = statisticOf(equation, statCoefficients);
    if (!isNA(k) || !equation.results())
        return k;
    return equation.results()->coefficientCount();
}

// The sum of squares the F statistic compares: the second-stage one where
// recorded, else the sum of squared residuals.
double comparedSsr(const Equation &equation)
{
    const double second = statisticOf(equation, statFSumOfSquares);
    return isNA(second) ? statisticOf(equation, statSumSquaredResid) : second;
}

// The auxiliary equation specified and estimated with the tested one's
// method, options and sample; the residuals go to a scratch series. False
// with the error set.
bool estimateAuxiliary(Equation &auxiliary, const Equation &tested, const vstring &specification,
                       const vstring *instruments)
{
    series scratch;
    if (!auxiliary.setSpecification(tested.methodCode(), specification, tested.options, instruments,
                                    &tested.sampleText))
        return false;
    return auxiliary.estimate(&scratch, false);
}

// The count of RESET's fitted terms: the integer of the text, 1 below 1 or
// without one; a count beyond the integers is the largest, which no sample
// carries.
long long fittedTermCount(const vstring &text)
{
    const std::string digits = text.trimmed().toStdString();
    long long count = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (failure == std::errc::result_out_of_range)
        count = !digits.empty() && digits[0] == '-' ? 0 : LLONG_MAX;
    else if (failure != std::errc())
        count = 0;
    return count < 1 ? 1 : count;
}

// RESET's powers of the fitted values f = y - e: f^2 into the first series,
// each next one the previous times f, over every observation up to the last
// of the estimation sample (y itself before its first), NA after it.
void fillFittedPowers(const std::vector<series *> &powers, const series &dependent,
                      const series &residuals, const sample &used)
{
    const double *y = dependent.elementAddress(0, 0);
    const double *e = residuals.elementAddress(0, 0);
    const int last = std::min(used.last(), dependent.length() - 1);
    for (int obs = 0; obs <= last; ++obs) {
        const double f = obs >= used.first() ? y[obs] - e[obs] : y[obs];
        double power = f * f;
        for (series *target : powers) {
            *target->elementAddress(0, obs) = isNA(f) ? naValue : power;
            power *= f;
        }
    }
}

} // namespace

vstring getTestVariableList(Equation &equation, const vstring &text, const char *resource)
{
    if (errorPending())
        return vstring();
    if (equation.estimatorType() == EstimatorKind::gmm) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return vstring();
    }
    if (!equation.hasEstimates()) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return vstring();
    }
    if (findEquationEqualSign(equation.specification.view()) != 0) {
        setErrorWithText(errNeedsListSpecification, vstring(), vstring());
        return vstring();
    }
    vstring list = text.trimmed();
    if (list.isEmpty() && shouldShowDialog()) {
        registerTestDialogs();
        if (askForText(resource ? resource : "TESTVAR", list, false, nullptr, true) != answerOk)
            return vstring();
    }
    if (errorPending())
        return vstring();
    list.upperCaseOutsideQuotes();
    return list.trimmed();
}

void splitArmaTerms(var_list *list, const vstring &text, vstring &armaText,
                    std::vector<vstring> *words)
{
    vstring seriesText;
    for (const vstring &word : blankWords(text)) {
        if (isArmaWord(word)) {
            armaText += word + " ";
            continue;
        }
        seriesText += word + " ";
        if (words)
            words->push_back(word);
    }
    if (list && !seriesText.trimmed().isEmpty())
        list->addNameList(seriesText, false, true, 1, false, false);
}

std::unique_ptr<Table> omittedVariablesTest(Equation &equation, const vstring &arguments)
{
    const vstring list = getTestVariableList(equation, arguments, nullptr);
    if (list.isEmpty())
        return nullptr;
    Equation auxiliary;
    {
        const SavedCoefficients saved(equation);
        if (!estimateAuxiliary(auxiliary, equation, equation.specification + " " + list,
                               auxiliaryInstruments(equation)))
            return nullptr;
    }
    return Equation::compareNestedEquations(auxiliary, auxiliary, equation,
                                            "Omitted Variables: " + list);
}

std::unique_ptr<Table> redundantVariablesTest(Equation &equation, const vstring &arguments)
{
    // 1. The list of what is dropped.
    const vstring list = getTestVariableList(equation, arguments, nullptr);
    if (list.isEmpty())
        return nullptr;
    // 2. The dropped series and ARMA terms; the specification's members and terms.
    std::vector<vstring> droppedWords;
    vstring droppedArma;
    splitArmaTerms(nullptr, list, droppedArma, &droppedWords);
    std::vector<vstring> members;
    vstring specificationArma;
    splitArmaTerms(nullptr, equation.specification, specificationArma, &members);
    // 3. Each dropped series out of the regressors (never the dependent variable).
    for (const vstring &word : droppedWords) {
        auto found = members.end();
        for (auto it = members.begin() + (members.empty() ? 0 : 1); it != members.end(); ++it)
            if (sameText(*it, word)) {
                found = it;
                break;
            }
        if (found == members.end()) {
            setErrorWithText(errNotInEquation, word, vstring());
            return nullptr;
        }
        members.erase(found);
    }
    // 4-5. The restricted specification without the dropped ARMA terms.
    std::string restricted;
    for (const vstring &member : members)
        restricted += member.toStdString() + " ";
    restricted += specificationArma.toStdString() + " ";
    restricted = " " + restricted;
    for (const vstring &term : blankWords(droppedArma)) {
        const std::string padded = " " + term.toStdString() + " ";
        const std::size_t at = restricted.find(padded);
        if (at == std::string::npos) {
            setErrorWithText(errNotInEquation, vstring(std::string_view(padded)), vstring());
            return nullptr;
        }
        restricted.erase(at + 1, padded.size() - 1);
    }
    // 6. The restricted regression on the tested equation's observations: the
    //    sample it used (after the lags of its terms and ARMA terms), less the
    //    observations where a dropped series is NA. The dropped series are
    //    members of its specification, so they resolve.
    const vstring usedSample = equation.results()->sampleText.trimmed().isEmpty()
                                   ? equation.sampleText
                                   : equation.results()->sampleText;
    series_list dropped(droppedRoom);
    vstring droppedSeries;
    splitArmaTerms(&dropped, list, droppedSeries);
    if (errorPending())
        return nullptr;
    Equation auxiliary;
    const vstring *instruments = equation.estimatorType() == EstimatorKind::twoStage
                                     ? auxiliaryInstruments(equation)
                                     : nullptr;
    {
        const SavedCoefficients saved(equation);
        if (!auxiliary.setSpecification(equation.methodCode(),
                                        vstring(std::string_view(restricted)).trimmed(),
                                        equation.options, instruments, &usedSample))
            return nullptr;
        std::unique_ptr<EqHandler> handler = auxiliary.makeHandler(true, false, 1);
        if (!handler)
            return nullptr;
        if (auto *engine = dynamic_cast<EquationEngine *>(handler.get()))
            engine->excludeMissingOf(dropped);
        series scratch;
        (void)auxiliary.acceptEstimation(handler->estimate(&scratch));
        handler.reset();
        if (errorPending())
            return nullptr;
    }
    return Equation::compareNestedEquations(auxiliary, equation, auxiliary,
                                            "Redundant Variables: " + list);
}

std::unique_ptr<Table> resetTest(Equation &equation, const vstring &countText)
{
    // 1. The number of fitted terms.
    const vstring text = getTestVariableList(equation, countText, "RESET");
    if (text.isEmpty())
        return nullptr;
    const long long terms = fittedTermCount(text);
    // 2. Residuals, dependent variable and sample of the tested equation.
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    {
        const SavedCoefficients saved(equation);
        std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
        if (!handler)
            return nullptr;
        auto *engine = dynamic_cast<EquationEngine *>(handler.get());
        bool standardized = false;
        if (!engine) {
            setErrorWithCStrings(errInternal, "", "the RESET test needs the equation's own engine");
        } else {
            (void)engine->makeResiduals(used, residuals, dependent, standardized);
        }
        handler.reset();
        if (errorPending())
            return nullptr;
    }
    // A count the sample cannot carry is refused before anything is built:
    // the auxiliary regression adds count coefficients to the equation's.
    const double coefficients = coefficientsOf(equation);
    if ((isNA(coefficients) ? 0.0 : coefficients) + static_cast<double>(terms) > used->included()) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // The count is now below the observations, an int.
    const int count = static_cast<int>(terms);
    // So is one the machine's memory cannot hold: a work series per power
    // and the regression's arrays.
    const double regressors = (isNA(coefficients) ? 0.0 : coefficients) + count;
    if (!auxiliaryRegressionFits(count, dependent->length(), used->included(),
                                 static_cast<std::int64_t>(regressors)))
        return nullptr;
    // 3-4. The fitted powers, found by their names while the scope lives.
    TestSeriesScope scope;
    std::vector<series *> powers;
    vstring specification = equation.specification;
    for (int i = 0; i < count; ++i) {
        if (pumpAndCheckBreak() != 0)
            return nullptr;
        const vstring name = vstring("Fitted^") + std::to_string(i + 2).c_str();
        specification += " " + name;
        powers.push_back(scope.add(name, std::make_unique<series>()));
    }
    fillFittedPowers(powers, *dependent, *residuals, *used);
    // 5. The auxiliary estimation.
    Equation auxiliary;
    {
        const SavedCoefficients saved(equation);
        if (!estimateAuxiliary(auxiliary, equation, specification, auxiliaryInstruments(equation)))
            return nullptr;
    }
    return Equation::compareNestedEquations(auxiliary, auxiliary, equation,
                                            vstring("Ramsey RESET Test:"));
}

std::unique_ptr<Table> Equation::compareNestedEquations(Equation &auxiliary,
                                                        const Equation &unrestricted,
                                                        const Equation &restricted,
                                                        const vstring &title)
{
    if (errorPending())
        return nullptr;
    const double nU = statisticOf(unrestricted, statObservations);
    const double nR = statisticOf(restricted, statObservations);
    if (isNA(nU) || nU != nR) {
        setErrorWithText(errAddedSeriesHasNA, vstring(), vstring());
        return nullptr;
    }
    const double kU = coefficientsOf(unrestricted);
    const double kR = coefficientsOf(restricted);
    const double ssrU = statisticOf(unrestricted, statSumSquaredResid);
    const double ssrR = statisticOf(restricted, statSumSquaredResid);
    const double secondU = comparedSsr(unrestricted);
    const double secondR = comparedSsr(restricted);
    double f = naValue;
    if (isNA(kU) || isNA(kR)) {
        setErrorWithCStrings(errInternal, "", "a nested test without coefficient counts");
        return nullptr;
    }
    if (!isNA(ssrU) && !isNA(ssrR) && !isNA(secondU) && !isNA(secondR) && kU != kR && ssrU != 0)
        f = (nU - kU) * (secondR - secondU) / ((kU - kR) * ssrU);
    const double logU = statisticOf(unrestricted, statLogLikelihood);
    const double logR = statisticOf(restricted, statLogLikelihood);
    const double lr = isNA(logU) || isNA(logR) ? naValue : 2 * (logU - logR);
    return auxiliary.writeTestEquationOutput(f, lr, static_cast<int>(nU), static_cast<int>(kU),
                                             static_cast<int>(kR), true, title,
                                             vstring("Log likelihood ratio"));
}

std::unique_ptr<Table> Equation::writeTestEquationOutput(double f, double second, int a, int b,
                                                         int c, bool show, const vstring &title,
                                                         const vstring &label)
{
    if (errorPending())
        return nullptr;
    auto table = std::make_unique<ExtendedRegTable>(*this, testRows);
    if (errorPending())
        return nullptr;
    const int df1 = b - c;
    const int df2 = a - b;
    const bool sixColumns = table->columnCount() == 6;
    const int p = sixColumns ? 3 : 2;
    const vstring probability = vstring(sixColumns ? "" : "    ") + "Probability";
    int row = 0;
    table->writeWrappedText(row, title);
    ++row;
    table->addDoubleRule(row++);
    if (!isNA(f)) {
        table->setTextWithFlags(0, row, vstring("F-statistic"), 0);
        table->setNumberWithFlags(1, row, f, statisticFormat, cellRightJustified);
        table->setTextWithFlags(p, row, probability, 0);
        table->setNumberWithFlags(p + 2, row++,
                                  df1 > 0 && df2 > 0 ? fProbability(f, df1, df2) : naValue,
                                  testProbabilityFormat, cellRightJustified);
    }
    if (!isNA(second)) {
        table->setTextWithFlags(0, row, label, 0);
        table->setNumberWithFlags(1, row, second, statisticFormat, cellRightJustified);
        table->setTextWithFlags(p, row, probability, 0);
        table->setNumberWithFlags(p + 2, row++,
                                  df1 > 0 ? chiSquareProbability(second, df1) : naValue,
                                  testProbabilityFormat, cellRightJustified);
    }
    table->addDoubleRule(row++);
    if (!show) {
        table->hideRowsFrom(row);
        return table;
    }
    ++row;
    table->setText(0, row++, vstring("Test Equation:"));
    if (!buildOutputTable(table.get(), row))
        return nullptr;
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
