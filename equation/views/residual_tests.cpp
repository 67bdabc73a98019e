// residual_tests.cpp: the ARCH LM, White and Breusch-Godfrey tests. Each estimates an auxiliary
// least-squares equation (unnamed, outside the workfile) over the tested equation's sample whose
// dependent variable and lag terms are work series of the test (RESID^2, RESID^2(-1), RESID,
// RESID(-1), ...), found by their words before the workfile's series; the LM statistic is the
// auxiliary n R^2.
#include "equation/views/residual_tests.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/command.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/derivative_matrix.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/instrument_projection_internal.h"
#include "equation/regression_statistics.h"
#include "equation/test_series_scope.h"
#include "equation/views/saved_coefficients_internal.h"
#include "output/table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The lag dialog's edit field.
constexpr int lagSpecificationEdit = 340;

// The one-line lag dialog "LAGSPEC".
void registerLagDialog()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"LAGSPEC", "Lag Specification", {240, 70}, {}};
    form.controls = {{ControlKind::staticText, -1, "Lags to include:", {8, 6, 232, 16}},
                     {ControlKind::edit, lagSpecificationEdit, "", {12, 20, 228, 32}},
                     {ControlKind::defaultButton, 1, "OK", {60, 46, 110, 60}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 46, 180, 60}}};
    platform::registerDialogTemplate(form);
}

// The integer value of a text: its leading integer, 0 when it has none.
// Counts beyond the integers are as good as the largest (or the smallest):
// no sample carries them, and the test says so.
int leadingInteger(const vstring &text)
{
    const std::string digits = text.trimmed().toStdString();
    const char *begin = digits.data();
    if (!digits.empty() && digits[0] == '+')
        ++begin;
    long long value = 0;
    const auto [end, failure] = std::from_chars(begin, digits.data() + digits.size(), value);
    if (failure == std::errc::result_out_of_range)
        return *begin == '-' ? INT_MIN : INT_MAX;
    if (failure != std::errc())
        return 0;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// What a residual test reads of the tested equation, taken from one handler.
struct TestedEquation {
    std::vector<double> residuals;   // by observation; NA outside the included ones
    std::vector<int> observations;   // the included observations, ascending
    int first = 0;                   // the estimation sample's first observation
    bool standardized = false;       // residuals divided by their standard deviation
    bool isList = false;             // a list specification
    bool hasArma = false;            // with AR, SAR, MA or SMA terms
    std::vector<vstring> regressors; // list specifications: the members after the dependent
    // Breusch-Godfrey without a plain list: the derivative of the fit with
    // respect to each coefficient, one column of one value per included
    // observation.
    std::vector<std::vector<double>> derivatives;
};

// A work series of the current workfile's length, every value NA.
std::unique_ptr<series> naSeries()
{
    return std::make_unique<series>();
}

// The residuals of a list specification's engine into what the test reads.
bool takeListResiduals(EquationEngine &engine, bool wantStandardized, TestedEquation &tested)
{
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    bool standardized = wantStandardized;
    if (const series_list *list = engine.regressors())
        for (int i = 1; i < list->count(); ++i)
            tested.regressors.push_back(list->getMemberText(i));
    if (!engine.makeResiduals(used, residuals, dependent, standardized))
        return false;
    tested.standardized = standardized;
    tested.first = used->first();
    const double *values = residuals->elementAddress(0, 0);
    tested.residuals.assign(values, values + residuals->length());
    for (int obs = std::max(used->first(), 0); obs <= used->last(); ++obs)
        if (used->isIncluded(obs) && obs < residuals->length())
            tested.observations.push_back(obs);
    return true;
}

// Column 0 of a derivative matrix as residuals by observation, the other
// columns as derivatives.
void takeColumns(const std::vector<std::vector<double>> &columns,
                 const std::vector<int> &observations, int length, TestedEquation &tested)
{
    tested.residuals.assign(static_cast<std::size_t>(length), naValue);
    tested.observations = observations;
    for (std::size_t row = 0; row < observations.size(); ++row)
        if (observations[row] < length)
            tested.residuals[static_cast<std::size_t>(observations[row])] = columns[0][row];
    tested.derivatives.assign(columns.begin() + 1, columns.end());
}

// An ARCH equation's residuals divided by the square root of its
// conditional variance, from a handler of its own.
bool standardizeArchResiduals(Equation &equation, TestedEquation &tested)
{
    std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
    if (!handler)
        return false;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    std::unique_ptr<sample> used;
    std::unique_ptr<series> variance;
    if (!engine || !engine->takeConditionalVariance(used, variance)) {
        if (!errorPending())
            setErrorWithCStrings(errInternal, "", "the conditional variance of an ARCH equation");
        handler.reset();
        return false;
    }
    handler.reset();
    const double *h = variance->elementAddress(0, 0);
    for (int obs : tested.observations) {
        double &e = tested.residuals[static_cast<std::size_t>(obs)];
        e = obs < variance->length() && !isNA(h[obs]) && h[obs] > 0 ? e / std::sqrt(h[obs])
                                                                    : naValue;
    }
    tested.standardized = true;
    return true;
}

// TSLS: the list's regressors as the estimator forms them, their fitted
// values on the instruments, as the derivative columns (C is its own).
bool projectListRegressors(const EquationEngine &engine, TestedEquation &tested)
{
    const series_list *list = engine.regressors();
    if (!list || !engine.instruments())
        return true;
    InstrumentProjection projection;
    if (!projection.build(*engine.instruments(), tested.observations, {}, list->count() - 1))
        return false;
    for (int member = 1; member < list->count(); ++member) {
        std::vector<double> fitted;
        projection.project(memberValuesAt(*list, member, tested.observations), fitted);
        tested.derivatives.push_back(std::move(fitted));
    }
    return true;
}

// Reads the tested equation through a handler of its own, made with the
// estimates in the coefficients and released (their values back) before
// the answer. derivativesWanted: the Breusch-Godfrey columns of equations
// that are not plain lists. False with the error pending.
bool readTestedEquation(Equation &equation, bool wantStandardized, bool derivativesWanted,
                        TestedEquation &tested)
{
    std::unique_ptr<EqHandler> handler = equation.makeHandler(true, false, 1);
    if (!handler)
        return false;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (!engine) {
        setErrorWithCStrings(errInternal, "", "a residual test needs the equation's own engine");
        handler.reset();
        return false;
    }
    tested.isList = engine->isList();
    tested.hasArma = engine->arma() != nullptr;
    const int length = static_cast<int>(naSeries()->length());
    if (tested.isList && (!derivativesWanted || !tested.hasArma)) {
        if (takeListResiduals(*engine, wantStandardized, tested) && derivativesWanted &&
            equation.estimatorType() == EstimatorKind::twoStage)
            (void)projectListRegressors(*engine, tested);
    } else if (tested.isList) {
        std::vector<std::vector<double>> columns;
        std::vector<int> observations;
        tested.first = engine->estimationSample() ? engine->estimationSample()->first() : 0;
        if (engine->armaResidualGradients(columns, observations))
            takeColumns(columns, observations, length, tested);
    } else if (DerivativeMatrix *matrix = engine->derivativeMatrix()) {
        tested.first = engine->estimationSample()->first();
        if (!isNA(matrix->evaluate(nullptr))) {
            std::vector<std::vector<double>> columns;
            for (int c = 0; c <= matrix->coefficientCount(); ++c)
                columns.emplace_back(matrix->column(c).begin(), matrix->column(c).end());
            const std::vector<int> observations(matrix->observations().begin(),
                                                matrix->observations().end());
            takeColumns(columns, observations, length, tested);
        }
    } else if (!errorPending()) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
    }
    handler.reset();
    if (errorPending())
        return false;
    if (wantStandardized && equation.estimatorType() == EstimatorKind::arch)
        return standardizeArchResiduals(equation, tested);
    return true;
}

// The term of a regressor text in an auxiliary specification: the text
// itself when it (without a trailing parenthesised group) names an object,
// else the text in parentheses, so that its square reads (X/Z)^2.
vstring regressorTerm(const vstring &text)
{
    vstring name = text;
    name.stripArguments();
    if (checkObjectName(name, false) == 0)
        return text;
    return "(" + text + ")";
}

// Statistic i of an equation's results; NA without results.
double resultStatistic(const Equation &equation, SummaryStatIndex i)
{
    return equation.results() ? equation.results()->statistics->value(i) : naValue;
}

// The auxiliary least-squares estimation, the tested equation's coefficient
// values kept. dropCollinear: regressors collinear with others leave it.
bool estimateAuxiliaryRegression(Equation &auxiliary, Equation &tested,
                                 const vstring &specification, bool dropCollinear)
{
    const SavedCoefficients saved(tested);
    series scratch;
    if (!auxiliary.setSpecification(1, specification, tested.options, nullptr, &tested.sampleText))
        return false;
    if (dropCollinear)
        auxiliary.setDroppingCollinear();
    return auxiliary.estimate(&scratch, false);
}

// The auxiliary specification of the heteroskedasticity tests after the
// name and " C": the lags (mode 0), or the regressors with their squares
// and, in mode 2, their cross products.
vstring heteroskedasticityTerms(const vstring &name, int mode, int lags,
                                const std::vector<vstring> &regressors)
{
    vstring text;
    if (mode == 0) {
        for (int lag = 1; lag <= lags; ++lag)
            text += " " + name + "(-" + std::to_string(lag).c_str() + ")";
        return text;
    }
    std::vector<vstring> terms;
    for (const vstring &regressor : regressors)
        if (regressor != "C")
            terms.push_back(regressorTerm(regressor));
    for (std::size_t i = 0; i < terms.size(); ++i) {
        text += " " + terms[i] + " " + terms[i] + "^2";
        if (mode == 2)
            for (std::size_t j = i + 1; j < terms.size(); ++j)
                text += " " + terms[i] + "*" + terms[j];
    }
    return text;
}

} // namespace

bool residualTestLagCount(const vstring &text, int defaultCount, int &count)
{
    count = leadingInteger(text);
    if (count == 0) {
        vstring answer(std::to_string(defaultCount).c_str());
        if (shouldShowDialog()) {
            registerLagDialog();
            if (askForText("LAGSPEC", answer, false, nullptr, true) != answerOk)
                return false;
        }
        count = leadingInteger(answer);
    }
    if (count < 2)
        count = 1;
    return true;
}

std::unique_ptr<Table> heteroskedasticityTest(Equation &equation, int mode, const vstring &lagText)
{
    if (errorPending())
        return nullptr;
    // 1. The lag count of the ARCH test.
    int lags = 0;
    if (mode == 0 && !residualTestLagCount(lagText, 1, lags))
        return nullptr;
    // 2. The squared residuals, standardized where the estimator has them.
    TestedEquation tested;
    if (!readTestedEquation(equation, true, false, tested))
        return nullptr;
    // A lag count the sample cannot carry is refused before anything is
    // built: the first lags observations have no lagged squares, and the
    // rest must hold the constant and every lag.
    if (mode == 0 && 2LL * lags + 1 > static_cast<long long>(tested.observations.size())) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // So is one the machine's memory cannot hold: a work series per lag and
    // the regression's arrays (the White terms are read from the workfile).
    const std::int64_t length = naSeries()->length();
    const auto observations = static_cast<std::int64_t>(tested.observations.size());
    if (mode == 0 && !auxiliaryRegressionFits(lags + 1, length, observations, lags + 1))
        return nullptr;
    const vstring name = tested.standardized ? "STD_RESID^2" : "RESID^2";
    TestSeriesScope scope;
    series *squares = scope.add(name, naSeries());
    double *values = squares->elementAddress(0, 0);
    for (int obs : tested.observations) {
        const double e = tested.residuals[static_cast<std::size_t>(obs)];
        if (obs < squares->length())
            values[obs] = isNA(e) ? naValue : e * e;
    }
    for (int lag = 1; mode == 0 && lag <= lags; ++lag) {
        if (pumpAndCheckBreak() != 0)
            return nullptr;
        scope.add(name + "(-" + std::to_string(lag).c_str() + ")",
                  std::make_unique<series>(*squares, -lag));
    }
    // 3-4. The auxiliary regression, which drops collinear regressors (a
    // dummy D and D^2 are the same series).
    const vstring specification =
        name + " C" + heteroskedasticityTerms(name, mode, lags, tested.regressors);
    Equation auxiliary;
    if (!estimateAuxiliaryRegression(auxiliary, equation, specification, true))
        return nullptr;
    // 5. F with m - 1 and n - m degrees of freedom, n R^2 with m - 1.
    const double n = resultStatistic(auxiliary, statObservations);
    const double m = resultStatistic(auxiliary, statCoefficients);
    const double f = resultStatistic(auxiliary, statF);
    const double r2 = resultStatistic(auxiliary, statR2);
    const vstring title = mode == 0 ? "ARCH Test:" : "White Heteroskedasticity Test:";
    return auxiliary.writeTestEquationOutput(f, n * r2, static_cast<int>(n), static_cast<int>(m), 1,
                                             true, title, vstring("Obs*R-squared"));
}

std::unique_ptr<Table> serialCorrelationTest(Equation &equation, const vstring &lagText)
{
    if (errorPending())
        return nullptr;
    // 1. Least squares and TSLS only; an explicit equation with ARMA terms
    //    has no residual derivatives here.
    const EstimatorKind type = equation.estimatorType();
    if (type != EstimatorKind::leastSquares && type != EstimatorKind::twoStage) {
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return nullptr;
    }
    if (findEquationEqualSign(equation.specification.view()) > 0 &&
        equation.specification.findChar('[') != 0) {
        setErrorCode(errNeedsListOrNoArma);
        return nullptr;
    }
    // 2. The lag count.
    int lags = 0;
    if (!residualTestLagCount(lagText, 2, lags))
        return nullptr;
    // 3. The residuals and the regressors of the auxiliary regression: the
    //    list's own members, or work series of the derivatives named by the
    //    coefficients.
    TestedEquation tested;
    if (!readTestedEquation(equation, false, true, tested))
        return nullptr;
    // A lag count the sample cannot carry is refused before anything is
    // built: the auxiliary regression holds every regressor and every lag.
    const std::size_t regressorCount =
        tested.isList && !tested.hasArma ? tested.regressors.size() : tested.derivatives.size();
    if (static_cast<std::size_t>(lags) + regressorCount > tested.observations.size()) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // So is one the machine's memory cannot hold: the residuals, a work
    // series per derivative or fitted regressor and per lag, and the
    // regression's arrays.
    const std::int64_t length = naSeries()->length();
    const auto regressors = static_cast<std::int64_t>(regressorCount) + lags;
    if (!auxiliaryRegressionFits(1 + static_cast<std::int64_t>(tested.derivatives.size()) + lags,
                                 length, static_cast<std::int64_t>(tested.observations.size()),
                                 regressors))
        return nullptr;
    TestSeriesScope scope;
    series *residuals = scope.add("RESID", naSeries());
    vstring specification = "RESID";
    if (tested.isList && !tested.hasArma) {
        // The regressors by their texts; for TSLS each (but C) a work series
        // of its fitted values on the instruments under the same text.
        for (std::size_t i = 0; i < tested.regressors.size(); ++i) {
            const vstring &regressor = tested.regressors[i];
            specification += " " + regressor;
            if (i >= tested.derivatives.size() || regressor == "C")
                continue;
            series *fitted = scope.add(regressor, naSeries());
            const std::vector<double> &column = tested.derivatives[i];
            for (std::size_t row = 0; row < column.size(); ++row)
                if (tested.observations[row] < length)
                    *fitted->elementAddress(0, tested.observations[row]) = column[row];
        }
    } else {
        command names(equation.coefficientNames.value_or(vstring()));
        for (const std::vector<double> &column : tested.derivatives) {
            const vstring coefficient = names.nextToken();
            series *values = scope.add(coefficient, naSeries());
            for (std::size_t row = 0; row < column.size(); ++row)
                if (tested.observations[row] < length)
                    *values->elementAddress(0, tested.observations[row]) = column[row];
            specification += " " + coefficient;
        }
    }
    bool interiorMissing = false;
    for (int obs : tested.observations)
        if (obs < length)
            *residuals->elementAddress(0, obs) = tested.residuals[static_cast<std::size_t>(obs)];
    for (int lag = 1; lag <= lags; ++lag) {
        if (pumpAndCheckBreak() != 0)
            return nullptr;
        const vstring lagName = vstring("RESID(-") + std::to_string(lag).c_str() + ")";
        series *lagged = scope.add(lagName, naSeries());
        for (int obs : tested.observations) {
            const int from = obs - lag;
            double value = 0.0;
            if (from >= tested.first) {
                value = tested.residuals[static_cast<std::size_t>(from)];
                if (isNA(value)) {
                    interiorMissing = true;
                    value = 0.0;
                }
            }
            if (obs < length)
                *lagged->elementAddress(0, obs) = value;
        }
        specification += " " + lagName;
    }
    // 4. The auxiliary regression and its note.
    Equation auxiliary;
    if (!estimateAuxiliaryRegression(auxiliary, equation, specification, false))
        return nullptr;
    auxiliary.results()->addMessage(vstring("Presample") +
                                    (interiorMissing ? " and interior" : "") +
                                    " missing value lagged residuals set to zero.");
    // 5. F = (n - k_A)(SSR_E - SSR_A) / (p SSR_A), NA for TSLS; n R^2, 0 when negative.
    const double n = resultStatistic(auxiliary, statObservations);
    const double kA = resultStatistic(auxiliary, statCoefficients);
    const double r2 = resultStatistic(auxiliary, statR2);
    const double ssrA = resultStatistic(auxiliary, statSumSquaredResid);
    double ssrE = resultStatistic(equation, statFSumOfSquares);
    if (isNA(ssrE))
        ssrE = resultStatistic(equation, statSumSquaredResid);
    double f = naValue;
    if (type == EstimatorKind::leastSquares && !isNA(ssrA) && !isNA(ssrE) && ssrA > 0)
        f = (n - kA) * (ssrE - ssrA) / (lags * ssrA);
    if (!isNA(f) && !(f > 0))
        f = naValue;
    double lm = n * r2;
    if (isNA(lm) || !(lm > 0))
        lm = 0.0;
    return auxiliary.writeTestEquationOutput(
        f, lm, static_cast<int>(n), static_cast<int>(kA), static_cast<int>(kA) - lags, true,
        vstring("Breusch-Godfrey Serial Correlation LM Test:"), vstring("Obs*R-squared"));
}

} // namespace zolvin
