// stability_tests.cpp: the Chow breakpoint and forecast tests. Each estimates an auxiliary
// equation (unnamed, outside the workfile) with the tested one's method, specification, options
// and instruments on pieces of its estimation sample, and compares the fits.
#include "equation/views/stability_tests.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "equation/regression_statistics.h"
#include "equation/views/saved_coefficients_internal.h"
#include "equation/views/test_dialogs.h"
#include "output/table.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// The constant of the likelihood ratio, 1 + ln 2 pi to seven digits as the
// test has always printed it.
constexpr double likelihoodConstant = 2.837877;

// Statistic i of an equation's results; NA without results.
double chowStatistic(const Equation &equation, int i)
{
    return equation.results() ? equation.results()->statistics->value(i) : naValue;
}

// The text after "@ " that the auxiliary equations get: the instruments of TSLS.
const vstring *instrumentsOf(const Equation &equation)
{
    return equation.instruments ? &*equation.instruments : nullptr;
}

// The auxiliary equation estimated over first .. last (observations of the
// workfile) with the tested one's method, specification, options and
// instruments; the residuals go to a scratch series. False with the error set.
bool estimatePiece(Equation &auxiliary, const Equation &tested, int first, int last)
{
    const vstring piece = observationLabel(first) + " " + observationLabel(last);
    series scratch;
    return auxiliary.setSpecificationAndEstimate(tested.methodCode(), tested.specification,
                                                 tested.options, instrumentsOf(tested), &piece,
                                                 &scratch);
}

// The likelihood ratio of n observations with the sum of squares ssr
// against the log likelihood logL; NA when an input is NA.
double likelihoodRatio(double n, double ssr, double logL)
{
    if (isNA(logL) || isNA(ssr) || ssr <= 0 || n <= 0)
        return naValue;
    return 2 * (-n * (likelihoodConstant + std::log(ssr / n)) / 2 - logL);
}

platform::DialogTemplate chowTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"CHOW", "Chow Tests", {240, 84}, {}};
    form.controls = {{ControlKind::staticText,
                      -1,
                      " Enter one date (observation) for Forecast Test ",
                      {8, 6, 232, 16}},
                     {ControlKind::staticText,
                      341,
                      " or one or more dates for Breakpoint Test:",
                      {8, 18, 232, 28}},
                     {ControlKind::edit, 340, "", {12, 32, 228, 44}},
                     {ControlKind::defaultButton, 1, "OK", {60, 60, 110, 74}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 60, 180, 74}}};
    return form;
}

} // namespace

void registerChowDialog()
{
    platform::registerDialogTemplate(chowTemplate());
}

bool parseChowBreakpoints(Equation &equation, vstring &text, std::vector<int> &breakpoints,
                          int &first, int &last)
{
    breakpoints.clear();
    if (errorPending())
        return false;
    // 1. Valid estimates of LS or TSLS.
    if (!equation.hasEstimates()) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return false;
    }
    const EstimatorKind type = equation.estimatorType();
    if (type != EstimatorKind::leastSquares && type != EstimatorKind::twoStage) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return false;
    }
    // 2. The stored estimation sample, without interior gaps.
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->dates()) {
        setErrorWithText(errNoWorkfile, vstring(), vstring());
        return false;
    }
    sample used(-1, nullptr);
    if (errorPending() || !used.parse(equation.sampleText, 0))
        return false;
    if (used.gaps() > 0) {
        setErrorWithText(errSampleHasBreaks, vstring(), vstring());
        return false;
    }
    first = used.first();
    last = used.last();
    // 3. The dialog for an empty text.
    vstring typed = text.trimmed();
    if (typed.isEmpty() && shouldShowDialog()) {
        registerChowDialog();
        if (askForText("CHOW", typed, false, nullptr, true) != answerOk)
            return false;
        typed = typed.trimmed();
    }
    if (errorPending() || typed.isEmpty())
        return false;
    // 4. The first 50 words as observations after the first and not after the last.
    command scan(typed);
    for (vstring word = scan.nextToken();
         !word.isEmpty() && static_cast<int>(breakpoints.size()) < maxChowBreakpoints;
         word = scan.nextToken()) {
        const int obs = wf->dates()->textToObs(word);
        if (errorPending())
            return false;
        if (obs <= first || obs > last) {
            setErrorWithText(errOutsideEquationSample, word, vstring());
            return false;
        }
        const auto at = std::lower_bound(breakpoints.begin(), breakpoints.end(), obs);
        if (at != breakpoints.end() && *at == obs) {
            setErrorWithText(errOutsideEquationSample, word, vstring("(given twice)"));
            return false;
        }
        breakpoints.insert(at, obs);
    }
    // 5. The text rewritten as the labels in order.
    text = vstring();
    for (const int obs : breakpoints)
        text += observationLabel(obs) + " ";
    return !breakpoints.empty();
}

std::unique_ptr<Table> chowBreakpointTest(Equation &equation, const vstring &breakpoints)
{
    // 1. The breakpoints.
    vstring text = breakpoints;
    std::vector<int> points;
    int first = 0;
    int last = -1;
    if (!parseChowBreakpoints(equation, text, points, first, last))
        return nullptr;
    // 2-4. Each piece estimated, the coefficient values saved around them.
    const double k = chowStatistic(equation, statCoefficients);
    double pieces = 0;
    double pooledSsr = 0;
    double pooledSecond = 0;
    Equation auxiliary;
    {
        const SavedCoefficients saved(equation);
        int from = first;
        for (std::size_t i = 0; i <= points.size(); ++i) {
            const int to = i < points.size() ? points[i] - 1 : last;
            if (!estimatePiece(auxiliary, equation, from, to))
                return nullptr;
            pieces += k;
            pooledSsr += chowStatistic(auxiliary, statSumSquaredResid);
            pooledSecond += chowStatistic(auxiliary, statFSumOfSquares);
            if (i < points.size())
                from = points[i];
        }
    }
    // 5. The statistics.
    const double n = std::trunc(chowStatistic(equation, statObservations));
    const double second = chowStatistic(equation, statFSumOfSquares);
    const double f = isNA(second) || isNA(pooledSecond) || pieces == k || pooledSsr <= 0
                         ? naValue
                         : (n - pieces) * (second - pooledSecond) / ((pieces - k) * pooledSsr);
    const double lr = likelihoodRatio(n, pooledSsr, chowStatistic(equation, statLogLikelihood));
    // 6-7. The table.
    return auxiliary.writeTestEquationOutput(
        f, lr, static_cast<int>(n), static_cast<int>(pieces), static_cast<int>(k), false,
        "Chow Breakpoint Test: " + text.trimmed(), vstring("Log likelihood ratio"));
}

std::unique_ptr<Table> chowForecastTest(Equation &equation, const vstring &breakpoints)
{
    // 1. The first breakpoint only.
    vstring text = breakpoints;
    std::vector<int> points;
    int first = 0;
    int last = -1;
    if (!parseChowBreakpoints(equation, text, points, first, last))
        return nullptr;
    const int start = points.front();
    // 2. The equation estimated before it.
    Equation auxiliary;
    {
        const SavedCoefficients saved(equation);
        if (!estimatePiece(auxiliary, equation, first, start - 1))
            return nullptr;
    }
    // 3. The title.
    const vstring title = "Chow Forecast Test: Forecast from " + observationLabel(start) + " to " +
                          observationLabel(last);
    // 4. The statistics of the whole (B) and the shortened (C) estimation.
    const double nB = chowStatistic(equation, statObservations);
    const double nC = chowStatistic(auxiliary, statObservations);
    const double kB = chowStatistic(equation, statCoefficients);
    const double kC = chowStatistic(auxiliary, statCoefficients);
    const double ssrB = chowStatistic(equation, statSumSquaredResid);
    const double ssrC = chowStatistic(auxiliary, statSumSquaredResid);
    const double secondB = chowStatistic(equation, statFSumOfSquares);
    const double secondC = chowStatistic(auxiliary, statFSumOfSquares);
    const int d = static_cast<int>(nB - nC);
    const bool anyNA = isNA(secondB) || isNA(secondC) || isNA(ssrB) || isNA(ssrC);
    const double f =
        anyNA || d <= 0 || ssrC <= 0 ? naValue : (nC - kC) * (secondB - secondC) / (d * ssrC);
    const double lr = likelihoodRatio(nB, ssrC, chowStatistic(equation, statLogLikelihood));
    // 5. The table with the shortened estimation under it.
    return auxiliary.writeTestEquationOutput(f, lr, static_cast<int>(nB), d + static_cast<int>(kB),
                                             static_cast<int>(kB), true, title,
                                             vstring("Log likelihood ratio"));
}

} // namespace zolvin
