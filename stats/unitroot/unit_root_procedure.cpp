// unit_root_procedure.cpp: the unit-root test's settings, their option words and checks, the shared
// lag-length choice and zero-frequency variances, and the series view that runs the test.
#include "stats/unitroot/unit_root_procedure.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/memory/allocator.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/unitroot/long_run_variance.h"
#include "workfile/store/workfile.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace zolvin {

namespace {

// Option words read from a command.
constexpr int optionWordLimit = 20;
// The smallest value of s2 = SSR/n that lag selection accepts.
constexpr double zeroVarianceLimit = 1e-100;

// A setting's integer from a number: truncated, NA and values beyond the
// integers kept out of range (INT_MIN or INT_MAX) for the checks to refuse.
int integerSetting(double x)
{
    if (std::isnan(x))
        return INT_MIN;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(std::trunc(x));
}

// Whether a test regression of the given regressors over the given
// observations fits the machine's memory: the regressors by observation and
// their moment matrix, in doubles. False with error 631 set.
bool testRegressionFits(std::int64_t observations, std::int64_t regressors)
{
    const auto n = static_cast<double>(observations);
    const auto k = static_cast<double>(regressors);
    return fitsMachineMemory(8.0 * (n * k + k * k), errTooManyCoefficients,
                             "for a test regression of " + formatLong(regressors) +
                                 " regressors on " + formatLong(observations) + " observations");
}

// Whether a spectral method is an autoregressive estimate.
bool isAutoregressiveSpectral(int method)
{
    return method >= spectralOlsRegression && method <= spectralGlsDetrended;
}

// The test's name in messages.
const char *testName(int type)
{
    switch (type) {
    case adfTest:
        return "Augmented Dickey-Fuller test";
    case ppTest:
        return "Phillips-Perron test";
    case kpssTest:
        return "KPSS test";
    case dfglsTest:
        return "DF-GLS test";
    case ersTest:
        return "ERS test";
    case ngPerronTest:
        return "Ng-Perron test";
    default:
        return nullptr;
    }
}

// The detail of error 1131 for the tests that need deterministic terms.
const char *deterministicTermsDetail(int type)
{
    switch (type) {
    case kpssTest:
        return "KPSS test.";
    case dfglsTest:
        return "DF-GLS test.";
    case ersTest:
        return "ERS test.";
    case ngPerronTest:
        return "Ng-Perron test.";
    default:
        return nullptr;
    }
}

// The settings from the test's dialog: 0 to run, else -1, silently when
// the dialog was cancelled.
int settingsFromDialog(UnitRootTest &test)
{
    if (test.runDialog() == 0)
        return 0;
    if (!errorPending())
        setErrorCode(errSilent);
    return -1;
}

// The criterion of a code at n, k, s2 and tau.
double criterionValue(int criterion, double n, double k, double s2, double tau)
{
    switch (criterion) {
    case 1:
        return akaikeCriterion(n, k, s2);
    case 2:
        return schwarzCriterion(n, k, s2);
    case 3:
        return hannanQuinnCriterion(n, k, s2);
    case 4:
        return modifiedAkaikeCriterion(n, k, s2, tau);
    case 5:
        return modifiedSchwarzCriterion(n, k, s2, tau);
    default:
        return modifiedHannanQuinnCriterion(n, k, s2, tau);
    }
}

} // namespace

UnitRootTest::UnitRootTest(series &tested, const sample &smpl)
    : testedSeries(&tested), testSample(smpl)
{
    resetOptions();
    clearResults();
}

void UnitRootTest::resetOptions()
{
    testType = adfTest;
    exogenous = 1;
    spectralMethod = defaultSpectralMethod;
    lagCriterion = 2;
    integratedCount = 1;
    bandwidth = -1.0;
    lagLength = -1;
    minLag = 0;
    maxLag = -1;
    differenceOrder = 0;
    bandwidthMethod = neweyWestMethod;
    saveName = vstring();
    bandwidthMethodGiven_ = false;
}

void UnitRootTest::clearResults()
{
    observations = 0;
    tableSizeWarning = 0;
    statistic = secondStatistic = naValue;
    probability = secondProbability = naValue;
    criticalValues.fill(naValue);
    secondCriticalValues.fill(naValue);
    longRunVariance = residualVariance = naValue;
}

bool UnitRootTest::applyKeyValue(const vstring &key, const vstring &value)
{
    const bool number = isNumberText(value.view());
    if (key == "EXOG") {
        const bool terms = value == "N" || value == "NONE" || value == "C" || value == "CONST" ||
                           value == "T" || value == "TREND";
        return terms && applyKeyword(value);
    }
    if (key == "I1" || key == "MINLAG" || key == "MAXLAG" || key == "LAG") {
        if (!number)
            return false;
        const int n = integerSetting(toNumber(value.view()));
        (key == "I1"       ? integratedCount
         : key == "MINLAG" ? minLag
         : key == "MAXLAG" ? maxLag
                           : lagLength) = n;
        return true;
    }
    if (key == "DIF" || key == "D") {
        differenceOrder = toInt(value.view());
        return true;
    }
    if (key == "HAC") {
        static constexpr std::pair<const char *, int> methods[] = {
            {"BT", bartlettKernel},          {"PR", parzenKernel},
            {"QS", quadraticSpectralKernel}, {"AR", spectralOlsDetrended},
            {"ARDT", spectralOlsRegression}, {"ARGLS", spectralGlsDetrended}};
        for (const auto &[word, method] : methods)
            if (value == word) {
                spectralMethod = method;
                return true;
            }
        return false;
    }
    if (key == "INFO") {
        static constexpr std::pair<const char *, int> criteria[] = {
            {"AIC", 1},  {"SIC", 2},  {"SC", 2},  {"BIC", 2},  {"HQC", 3}, {"HQ", 3},
            {"MAIC", 4}, {"MSIC", 5}, {"MSC", 5}, {"MHQC", 6}, {"MHQ", 6}};
        for (const auto &[word, criterion] : criteria)
            if (value == word) {
                lagCriterion = criterion;
                return true;
            }
        return false;
    }
    if (key == "B" || key == "BAND") {
        if (number)
            bandwidth = toNumber(value.view());
        else if (value == "A" || value == "NW")
            bandwidthMethod = value == "A" ? andrewsMethod : neweyWestMethod;
        else
            return false;
        bandwidthMethodGiven_ = bandwidthMethodGiven_ || !number;
        return true;
    }
    if (key == "SAVE") {
        saveName = value;
        return true;
    }
    return false;
}

bool UnitRootTest::applyKeyword(const vstring &word)
{
    static constexpr std::pair<const char *, int> tests[] = {
        {"ADF", adfTest},     {"PP", ppTest},   {"H", ppTest},        {"KPSS", kpssTest},
        {"DFGLS", dfglsTest}, {"ERS", ersTest}, {"NP", ngPerronTest}, {"NGP", ngPerronTest}};
    static constexpr std::pair<const char *, int> terms[] = {
        {"N", 0}, {"NONE", 0}, {"C", 1}, {"CONST", 1}, {"T", 2}, {"TREND", 2}};
    for (const auto &[name, type] : tests)
        if (word == name) {
            testType = type;
            return true;
        }
    for (const auto &[name, count] : terms)
        if (word == name) {
            exogenous = count;
            return true;
        }
    return false;
}

int UnitRootTest::parseOptions(const std::span<const vstring> *options)
{
    // 1-2. The defaults; without words the dialog, or in a program the defaults.
    resetOptions();
    if (!options)
        return settingsFromDialog(*this);
    if (options->empty() || options->front().trimmed().isEmpty()) {
        // Batch input cannot answer a dialog and runs as a program does.
        if (!programState().programRunning && dialogState().dialogsAvailable)
            return settingsFromDialog(*this);
        options = nullptr;
    }
    // 3. The words in order, a later one overriding an earlier one.
    double bareNumber = -1.0;
    const int count = options ? std::min(static_cast<int>(options->size()), optionWordLimit) : 0;
    for (int i = 0; i < count; ++i) {
        const vstring word = (*options)[static_cast<std::size_t>(i)].trimmed();
        if (word.isEmpty())
            break;
        bool recognized = true;
        if (isNumberText(word.view()))
            bareNumber = toNumber(word.view());
        else if (word.findChar('=') > 0)
            recognized = applyKeyValue(word.textBeforeEquals(), word.textAfterEquals());
        else
            recognized = applyKeyword(word);
        if (!recognized) {
            setErrorWithText(errUnrecognizedOption, word, vstring("UROOT"));
            return -1;
        }
    }
    // 4. The default spectral method of the test.
    if (spectralMethod == defaultSpectralMethod)
        spectralMethod = testType == ersTest        ? spectralOlsRegression
                         : testType == ngPerronTest ? spectralGlsDetrended
                                                    : bartlettKernel;
    // 5. A bare number fills the lag or the bandwidth unless one was given.
    if (bareNumber >= 0.0) {
        if (testType == adfTest || testType == dfglsTest) {
            if (lagLength < 0)
                lagLength = integerSetting(bareNumber);
        } else if (bandwidth < 0.0) {
            bandwidth = bareNumber;
        }
    }
    // 6. An autoregressive estimate without a bandwidth chooses its lag by the
    // criterion, unless a bandwidth rule was named (which the checks refuse).
    if (bandwidth == -1.0 && isAutoregressiveSpectral(spectralMethod) && !bandwidthMethodGiven_)
        bandwidthMethod = criterionLagMethod;
    return validateOptions();
}

int UnitRootTest::validateOptions()
{
    if (errorPending())
        return -1;
    if (integratedCount < 1 || integratedCount > 12) {
        setErrorCode(errIntegratedCount);
        return -1;
    }
    if (testType != adfTest)
        integratedCount = 1;
    if (differenceOrder < 0 || differenceOrder > 2) {
        setErrorCode(errDifferenceOrder);
        return -1;
    }
    if (lagLength >= 0)
        lagCriterion = 0;
    if (bandwidth >= 0.0)
        bandwidthMethod = fixedBandwidth;
    if (lagLength < 0 && (minLag != 0 || maxLag != -1) && maxLag < minLag) {
        setErrorCode(errLagRange);
        return -1;
    }
    if (bandwidthMethod == criterionLagMethod && !isAutoregressiveSpectral(spectralMethod))
        spectralMethod = spectralGlsDetrended;
    if ((bandwidthMethod == andrewsMethod || bandwidthMethod == neweyWestMethod) &&
        isAutoregressiveSpectral(spectralMethod)) {
        setErrorCode(errSpectralBandwidth);
        return -1;
    }
    if (!saveName.isEmpty()) {
        vstring upper;
        upper.assignUpperCase(saveName.c_str());
        saveName = upper;
        if (checkObjectName(saveName, true) != 0)
            return -1;
        const workfile *wf = currentWorkfile();
        const object *existing = wf ? wf->findObject(saveName, 0, false) : nullptr;
        if (existing && existing->typeCode() != typeMatrix) {
            setErrorWithText(errDifferentType, saveName, vstring());
            return -1;
        }
    }
    if (const char *detail = deterministicTermsDetail(testType); detail && exogenous == 0) {
        setErrorWithText(errDeterministicTerms, vstring(), vstring(detail));
        return -1;
    }
    return 0;
}

viewObject *UnitRootTest::run()
{
    clearResults();
    // A fixed lag the sample cannot carry is refused before the test equation
    // is built term by term: its lag + 1 coefficients at least need as many
    // observations of the sample.
    if ((testType == adfTest || testType == dfglsTest) && lagLength >= 0 &&
        static_cast<long long>(lagLength) + 1 > testSample.nobs()) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // So is one the machine's memory cannot hold: the lags, the level, the
    // dependent variable and at most two deterministic terms.
    if ((testType == adfTest || testType == dfglsTest) && lagLength >= 0 &&
        !testRegressionFits(testSample.nobs(), std::int64_t{lagLength} + 4))
        return nullptr;
    if (testType == adfTest)
        return runADF();
    if (testType == ppTest)
        return runPhillipsPerron();
    if (testType == kpssTest)
        return runKPSS();
    if (testType == dfglsTest)
        return runDFGLS();
    if (testType == ersTest)
        return runERS();
    if (testType == ngPerronTest)
        return runNgPerron();
    if (const char *name = testName(testType)) {
        setErrorWithText(errNotAvailable, vstring(name), vstring());
        return nullptr;
    }
    setErrorWithText(errInternal, vstring("Unknown unit root test type"), vstring());
    return nullptr;
}

void UnitRootTest::saveResults(double mzt, double msb)
{
    if (saveName.isEmpty() || errorPending())
        return;
    // 1. The vector of results.
    std::array<double, 7> values;
    values.fill(naValue);
    values[0] = observations;
    const double setting = testType == adfTest || testType == dfglsTest
                               ? static_cast<double>(lagLength)
                               : std::trunc(bandwidth);
    if (setting >= 0.0)
        values[1] = setting;
    if (testType >= adfTest && testType <= ersTest) {
        values[2] = testType == ersTest ? secondStatistic : statistic;
        values[3] = probability;
    } else if (testType == ngPerronTest) {
        values[2] = secondStatistic;
        values[3] = mzt;
        values[4] = msb;
        values[5] = statistic;
    } else {
        setErrorWithText(errInternal, vstring("Unknown unit root test type"), vstring());
        return;
    }
    values[6] = longRunVariance;
    // 2. The matrix of that name, made or reshaped.
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    object *existing = wf->findObject(saveName, 0, false);
    std::unique_ptr<Matrix> made;
    Matrix *target = nullptr;
    if (!existing) {
        made = std::make_unique<Matrix>(1, static_cast<int>(values.size()));
        target = made.get();
    } else if (existing->typeCode() == typeMatrix) {
        target = dynamic_cast<Matrix *>(existing);
    }
    if (!target) {
        setErrorWithText(errInternal, saveName, vstring("is not a matrix"));
        return;
    }
    if (target->columnCount() != 1 || target->rowCount() != static_cast<int>(values.size()))
        target->resize(1, static_cast<int>(values.size()), naValue, false);
    if (errorPending())
        return;
    for (int row = 0; row < static_cast<int>(values.size()); ++row)
        *target->elementAddress(0, row) = values[static_cast<std::size_t>(row)];
    target->markModified();
    // A new matrix is kept only once it has its name.
    if (made && !made->rename(saveName, true, true))
        return;
    made.release();
    // 3. Shown at the terminal.
    if (!programState().programRunning)
        target->show(nullptr, 0);
}

int UnitRootTest::selectLagLength(const series &values, const sample &smpl, int exogenousTerms,
                                  bool gls, int kind)
{
    if (errorPending())
        return -1;
    const int d = differenceOrder;
    // 1-2. The lag range; the default maximum from the differenced observations.
    minLag = std::max(minLag, 0);
    if (maxLag < minLag) {
        const int t = countDifferencedObservations(values, smpl, d);
        if (t < 1) {
            setErrorCode(errInsufficientObservations);
            return -1;
        }
        maxLag = static_cast<int>(std::trunc(12.0 * std::pow(t / 100.0, 0.25)));
        if (maxLag < minLag) {
            setErrorCode(errLagRange);
            return -1;
        }
    }
    // 3. The criterion.
    if (lagCriterion < 1 || lagCriterion > 6) {
        setErrorWithText(errInternal, vstring("unknown info_type"), vstring());
        return -1;
    }
    // A maximum lag the workfile cannot hold has too few observations.
    if (maxLag >= smpl.nobs() - d - 1) {
        setErrorCode(errInsufficientObservations);
        return -1;
    }
    if (!testRegressionFits(smpl.nobs(), std::int64_t{maxLag} + 4))
        return -1;
    // 4. The common sample: earlier observations give the lags where they exist.
    sample extended(smpl);
    extended.includeLags(maxLag + d + 1, nullptr, 0);
    // 5. The longest list and the observations where all of it exists.
    series *target = temporaries_.temporary("ydtrend");
    series_list list(maxLag + 4);
    if (!target || !buildTestRegressors(values, d, gls, exogenousTerms, maxLag, extended, *target,
                                        vstring("ydtrend"), list, kind))
        return -1;
    sample used(extended);
    (void)used.excludeMissing(membersAsColumns(list), nullptr, 0, 0, 9999);
    const int n = used.included();
    if (n <= list.count() - 1) {
        setErrorCode(errInsufficientObservations);
        return -1;
    }
    // 6-7. One moment matrix; its leading blocks give the regressions up to each lag.
    TriangularMatrix moments(list.count());
    TriangularMatrix::computeMomentMatrix(moments, list, used);
    if (errorPending())
        return -1;
    const double levelSquares = *moments.elementAddress(1, 1);
    const int fixedOrder = list.count() - maxLag; // dependent, level and terms
    double best = naValue;
    int bestLag = -1;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        if (pumpAndCheckBreak() != 0)
            return -1;
        TriangularMatrix block(moments);
        block.resizeOrder(fixedOrder + lag, 0.0, true);
        std::vector<double> coefficients;
        double ssr = naValue;
        if (!regressFromMoments(block, list, coefficients, used, ssr))
            return -1;
        const double s2 = ssr / n;
        if (s2 < zeroVarianceLimit) {
            setErrorCode(errZeroVariance);
            return -1;
        }
        const double tau = coefficients[0] * coefficients[0] * levelSquares / s2;
        const double value = criterionValue(lagCriterion, n, fixedOrder + lag - 1, s2, tau);
        if (bestLag < 0 || value < best) {
            best = value;
            bestLag = lag;
        }
    }
    return bestLag;
}

double UnitRootTest::arSpectralVariance(const series &values, const sample &smpl,
                                        int exogenousTerms, int kind)
{
    if (errorPending() || !isAutoregressiveSpectral(kind))
        return naValue;
    // 1-2. The GLS flag and the lag count.
    const bool gls = kind == spectralGlsDetrended;
    // A fixed lag (LAG=) is the autoregression's order as it is DF-GLS's;
    // only an automatic one is selected.
    if (bandwidth < 0.0 && lagCriterion == 0 && lagLength >= 0)
        bandwidth = lagLength;
    if (bandwidth < 0.0) {
        const int lag = selectLagLength(values, smpl, exogenousTerms, gls, kind);
        if (lag < 0)
            return naValue;
        bandwidth = lag;
    }
    const int lags = integerSetting(bandwidth);
    if (lags < 0 || lags >= smpl.nobs()) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for autoregressive spectral estimation with ") +
                             formatNumber(std::trunc(bandwidth)) + vstring(" lags"));
        return naValue;
    }
    if (!testRegressionFits(smpl.nobs(), std::int64_t{lags} + 4))
        return naValue;
    // 3. The autoregression: the level, the terms, the lagged differences.
    series *target = temporaries_.temporary("ydtrend");
    std::vector<double> coefficients;
    double ssr = naValue;
    int n = 0;
    if (!target || !arSpectralRegression(values, differenceOrder, smpl, lags, exogenousTerms, gls,
                                         *target, coefficients, ssr, n, kind))
        return naValue;
    // 4. The residual variance without a degrees-of-freedom correction.
    if (!(ssr >= 0.0) || n <= 0) {
        setErrorWithText(errInternal, vstring("autoregressive spectral estimate"), vstring());
        return naValue;
    }
    const double s2 = ssr / n;
    // 5. s2 / (1 - sum of the lagged-difference coefficients)^2.
    long double sum = 0.0L;
    for (std::size_t i = coefficients.size() - static_cast<std::size_t>(lags);
         i < coefficients.size(); ++i)
        sum += coefficients[i];
    const double denominator = static_cast<double>(1.0L - sum);
    return s2 / (denominator * denominator);
}

void UnitRootTest::zeroFrequencyVariance(const series &values, const sample &smpl)
{
    if (errorPending())
        return;
    if (isAutoregressiveSpectral(spectralMethod)) {
        longRunVariance = arSpectralVariance(values, smpl, exogenous, spectralMethod);
        return;
    }
    series *detrended = temporaries_.temporary("yd1");
    series_list list(4);
    if (!detrended || !buildTestRegressors(values, differenceOrder, false, exogenous, 0, smpl,
                                           *detrended, vstring("yd1"), list, testRegressionKind))
        return;
    sample used(smpl);
    (void)used.excludeMissing(membersAsColumns(list), nullptr, 0, 0, 9999);
    series residuals;
    std::vector<double> coefficients;
    if (!regressWithResiduals(list, used, coefficients, &residuals, nullptr))
        return;
    const std::span<const double> residualValues(residuals.storage(),
                                                 static_cast<std::size_t>(residuals.length()));
    // A fixed bandwidth at or beyond the observations weighs autocovariances
    // the sample does not have: the estimate would be noise or negative.
    if (bandwidth >= used.included()) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for a bandwidth of ") + formatNumber(bandwidth));
        return;
    }
    longRunVariance = estimateLongRunVariance(residualValues, used, used.included(), bandwidth,
                                              spectralMethod, bandwidthMethod);
}

const char *unitRootTestName(int type)
{
    return testName(type);
}

viewObject *seriesUnitRootTest(series &tested, const std::span<const vstring> *options,
                               const sample *smpl)
{
    if (errorPending() || !smpl)
        return nullptr;
    UnitRootTest test(tested, *smpl);
    if (test.parseOptions(options) != 0)
        return nullptr;
    return test.run();
}

void installUnitRootViews()
{
    registerViewBuilder(
        ViewClassKind::series, seriesUnitRoot, [](const ViewRequest &request) -> viewObject * {
            auto *tested = dynamic_cast<series *>(&request.object);
            const workfile *wf = currentWorkfile();
            if (!tested || !wf) {
                setErrorWithText(errInternal, vstring("unit root test"),
                                 vstring("needs a series of the workfile"));
                return nullptr;
            }
            const std::span<const vstring> options = request.options;
            return seriesUnitRootTest(*tested, request.fromCommand ? &options : nullptr,
                                      wf->currentSample());
        });
}

} // namespace zolvin
