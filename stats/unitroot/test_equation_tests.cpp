// test_equation_tests.cpp: the unit-root tests computed from an estimated test equation:
// augmented Dickey-Fuller, Phillips-Perron and KPSS, with their tables, which end with the test
// equation's own estimation output.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/objects/object_list.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_object.h"
#include "equation/estimation_output_table.h"
#include "equation/estimation_results.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "series/series.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_values.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <memory>
#include <span>

namespace zolvin {

namespace {

// Least squares, the method code of the test equations.
constexpr int leastSquaresMethod = 1;
// Number formats: best fit in 9 places, and the probability's 6.4.
constexpr double valueFormat = -9;
constexpr double probabilityFormat = 6.4;
// Levels of the critical values.
constexpr double criticalLevels[3] = {0.01, 0.05, 0.10};
// Paired by position with criticalLevels and with the criticalValues arrays, so a change of order
// in one must be made in the others too.
constexpr const char *criticalLabels[3] = {"1% level", "5% level", "10% level"};

// What the tests read from an estimated test equation.
struct TestEquationResults {
    // For the Dickey-Fuller forms b[0] belongs to the lagged level, b[1] onward to the lagged
    // differences, and the constant and trend come last.
    std::vector<double> b; // coefficients in specification order
    double variance0 = 0;  // variance of the first coefficient
    int T = 0;             // included observations
    int k = 0;             // coefficients
    double ssr = 0;        // sum of squared residuals
};

// Copies the numbers out of the equation's results. The results pointer is used without a null
// test, so call this once a build function has returned true.
TestEquationResults resultsOf(const Equation &equation)
{
    TestEquationResults read;
    const EqEstimates *results = equation.results();
    read.k = results->coefficientCount();
    read.b.assign(results->values().begin(), results->values().begin() + read.k);
    read.variance0 = *results->covariance->elementAddress(0, 0);
    read.T = static_cast<int>(results->statistics->value(statObservations));
    read.ssr = results->statistics->value(statSumSquaredResid);
    return read;
}

// " C" and the trend term of the deterministic case.
vstring deterministicTerms(int exogenous, const sample &smpl)
{
    vstring text;
    // The codes nest: 0 adds nothing, 1 adds the constant, 2 adds the constant and the trend.
    if (exogenous >= 1)
        text += " C";
    // The trend's base date is the first observation of the sample passed in, so the trend counts
    // from the start of the test sample.
    if (exogenous == 2)
        text += " @TREND(" + smpl.obsToText(smpl.first(), 0, 0, 0) + ")";
    return text;
}

// The residuals of an estimated equation with their sample.
struct EquationResiduals {
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
};

// Success is judged by the pending error state and by the two pointers the tests use, not by the
// call's return value. The dependent series is not checked.
bool residualsOf(Equation &equation, EquationResiduals &out)
{
    int mode = 0;
    (void)equation.computeResiduals(out.used, out.residuals, out.dependent, mode);
    return !errorPending() && out.used && out.residuals;
}

} // namespace

// Writes the regression as specification text and estimates it. With d = 0 and two lags, the first
// difference is regressed on the level lagged once, then on the first difference lagged once and
// twice, then on the deterministic terms. With d = 1 every order of differencing rises by one.
bool buildDickeyFullerEquation(UnitRootTest &test, const series &values, const sample &smpl,
                               Equation &equation)
{
    const int d = test.differenceOrder;
    // The lag length counts for the augmented test alone. Phillips-Perron runs with no lagged
    // differences because it corrects for serial correlation afterwards, through the long-run
    // variance.
    const int lags = test.testType == adfTest ? test.lagLength : 0;
    vstring text = values.memberText(0, d + 1) + " " + values.memberText(-1, d);
    // The lagged differences must stand directly after the lagged level and before the
    // deterministic terms: runADF reads b[0] as the level's coefficient and sums b[1] to
    // b[lagLength] as the lag coefficients.
    for (int lag = 1; lag <= lags; ++lag)
        text += " " + values.memberText(-lag, d + 1);
    text += deterministicTerms(test.exogenous, smpl);
    const vstring sampleText =
        smpl.obsToText(smpl.first(), 0, 0, 0) + " " + smpl.obsToText(smpl.last(), 0, 0, 0);
    return equation.setSpecificationAndEstimate(leastSquaresMethod, text, {}, nullptr, &sampleText,
                                                nullptr);
}

// Regresses the series, differenced differenceOrder times, on the deterministic terms alone, so
// the residuals are the demeaned or detrended series whose partial sums runKPSS accumulates.
bool buildKPSSEquation(UnitRootTest &test, const series &values, const sample &smpl,
                       Equation &equation)
{
    const vstring text =
        values.memberText(0, test.differenceOrder) + deterministicTerms(test.exogenous, smpl);
    const vstring sampleText =
        smpl.obsToText(smpl.first(), 0, 0, 0) + " " + smpl.obsToText(smpl.last(), 0, 0, 0);
    return equation.setSpecificationAndEstimate(leastSquaresMethod, text, {}, nullptr, &sampleText,
                                                nullptr);
}

// Guards the square root and the division that form the t-ratio. Zero, negative, infinite and NaN
// variances all fail, a NaN because its comparison with zero is false, and the error is set here
// so that callers just return.
bool UnitRootTest::checkFirstVariance(double variance)
{
    if (variance > 0.0 && std::isfinite(variance))
        return true;
    setErrorWithText(errZeroVariance, vstring(unitRootTestName(testType)), vstring());
    return false;
}

// Fills both sets of values, for the t-type statistic (fifth argument true) and for the
// coefficient statistic (false). The sixth argument selects the direction: true turns a statistic
// into a probability, false turns a level into a critical value. It returns nothing, so callers
// must test errorPending() afterwards, and the statistics and observations must be set before the
// call.
void UnitRootTest::lookUpDickeyFullerValues()
{
    probability = unitRootValue(statistic, observations, integratedCount, exogenous, true, true,
                                &tableSizeWarning);
    secondProbability = unitRootValue(secondStatistic, observations, integratedCount, exogenous,
                                      false, true, &tableSizeWarning);
    // The level's index is kept in the result: 0.05 at index 1 fills criticalValues[1] and
    // secondCriticalValues[1], which the table prints beside "5% level".
    for (std::size_t level = 0; level < 3; ++level) {
        criticalValues[level] = unitRootValue(criticalLevels[level], observations, integratedCount,
                                              exogenous, true, false, &tableSizeWarning);
        secondCriticalValues[level] =
            unitRootValue(criticalLevels[level], observations, integratedCount, exogenous, false,
                          false, &tableSizeWarning);
    }
}

// Returns a table the caller owns, or null when a step fails. The statistics, lag length and
// critical values stay in the members, where the saving and table steps pick them up.
viewObject *UnitRootTest::runADF()
{
    // 1. The lag length.
    if (lagLength < 0) {
        // A negative lag length asks for automatic selection. The choice replaces the member,
        // because both the equation builder and the lag sum below read lagLength. The false
        // argument selects on the series itself; runDFGLS passes true for the GLS-detrended one.
        lagLength =
            selectLagLength(*testedSeries, testSample, exogenous, false, testRegressionKind);
        // A result still negative means that the selection failed.
        if (lagLength < 0)
            return nullptr;
    }
    // 2-3. The test equation and its first coefficient's variance.
    Equation equation;
    if (!buildDickeyFullerEquation(*this, *testedSeries, testSample, equation))
        return nullptr;
    const TestEquationResults read = resultsOf(equation);
    if (!checkFirstVariance(read.variance0))
        return nullptr;
    // 4. The t-statistic and the normalized bias T b0 / (1 - sum of the lag coefficients).
    observations = read.T;
    // For example, b[0] = -0.1 with variance 0.0016 has standard error 0.04 and gives t = -2.5.
    statistic = read.b[0] / std::sqrt(read.variance0);
    double lagSum = 0.0;
    for (int lag = 1; lag <= lagLength; ++lag)
        lagSum += read.b[static_cast<std::size_t>(lag)];
    // Dividing by one minus the lag sum allows for the short-run dynamics. With T = 100, b[0] =
    // -0.1 and a single lag coefficient of 0.2 the result is -10 / 0.8 = -12.5; without lags it is
    // just T b[0].
    secondStatistic = read.T * read.b[0] / (1.0 - lagSum);
    // 5-6. Probabilities, critical values, the SAVE matrix and the table.
    lookUpDickeyFullerValues();
    if (errorPending())
        return nullptr;
    saveResults();
    if (errorPending())
        return nullptr;
    return writeDickeyFullerTable(equation);
}

// Computes the three variances of the correction. s2 and gamma0 go back through the references,
// while the long-run variance is left in the member longRunVariance.
bool UnitRootTest::phillipsPerronVariances(Equation &equation, double ssr, int T, int k, double &s2,
                                           double &gamma0)
{
    EquationResiduals residuals;
    if (!residualsOf(equation, residuals))
        return false;
    // gamma0 divides by all T observations, s2 by the degrees of freedom. With ssr = 50, T = 100
    // and k = 2 they are 0.5 and 50 / 98, about 0.5102. With T no greater than k, s2 becomes
    // missing instead of dividing by zero or a negative count.
    gamma0 = ssr / T;
    residualVariance = gamma0;
    s2 = T > k ? ssr / (T - k) : naValue;
    longRunVariance =
        testResidualLongRunVariance(seriesValues(*residuals.residuals), *residuals.used, T);
    // The long-run variance reports failure through the error state, so this test comes first and
    // keeps its specific message from being replaced by the internal error below.
    if (errorPending())
        return false;
    // The comparisons are written as negations so that a NaN is rejected as well as a negative
    // number. Zero passes here; runPhillipsPerron turns away a zero s2 or long-run variance with
    // its own error.
    if (!(s2 >= 0.0) || !(gamma0 >= 0.0) || !(longRunVariance >= 0.0) || !std::isfinite(s2) ||
        !std::isfinite(longRunVariance)) {
        setErrorWithText(errInternal, vstring(unitRootTestName(testType)),
                         vstring("variance estimate is negative or missing"));
        return false;
    }
    return true;
}

// Chooses between two kinds of estimate. The autoregressive spectral methods start again from the
// tested series and ignore the residuals passed in; the others work on those residuals. Shared by
// Phillips-Perron and KPSS.
double UnitRootTest::testResidualLongRunVariance(std::span<const double> residuals,
                                                 const sample &used, int T)
{
    // The range test relies on the autoregressive methods having consecutive enumerator values, so
    // a method inserted between these two would take this branch as well.
    if (spectralMethod >= spectralOlsRegression && spectralMethod <= spectralGlsDetrended)
        return arSpectralVariance(*testedSeries, testSample, exogenous, spectralMethod);
    // A fixed bandwidth at or beyond the observations weighs autocovariances
    // the sample does not have: the estimate would be noise or negative.
    if (bandwidth >= T) {
        // With T = 50 a bandwidth of 50 stops here, while 49 goes on to the estimate. The caller
        // finds the failure through errorPending().
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for a bandwidth of ") + formatNumber(bandwidth));
        return naValue;
    }
    return estimateLongRunVariance(residuals, used, T, bandwidth, spectralMethod, bandwidthMethod);
}

// Estimates the equation without lags, then adjusts its t-ratio and T b[0] for serial correlation
// using the variances from phillipsPerronVariances. The same lookups and table writer as in runADF
// follow.
viewObject *UnitRootTest::runPhillipsPerron()
{
    // 1-2. The test equation without lags; t and T b0.
    Equation equation;
    if (!buildDickeyFullerEquation(*this, *testedSeries, testSample, equation))
        return nullptr;
    const TestEquationResults read = resultsOf(equation);
    if (!checkFirstVariance(read.variance0))
        return nullptr;
    observations = read.T;
    const double T = read.T;
    const double se = std::sqrt(read.variance0);
    const double t = read.b[0] / se;
    // 3. The residual and long-run variances.
    double s2 = 0.0;
    double gamma0 = 0.0;
    if (!phillipsPerronVariances(equation, read.ssr, read.T, read.k, s2, gamma0))
        return nullptr;
    // Read after the call above, which sets the member. When f0 equals gamma0 there is no serial
    // correlation to correct, and the two statistics reduce to t and T b[0].
    const double f0 = longRunVariance;
    // Both values are divisors below, and f0 also stands under a square root, so zero must stop
    // the test.
    if (!(f0 > 0.0) || !(s2 > 0.0)) {
        setErrorWithText(errZeroVariance, vstring(unitRootTestName(testType)), vstring());
        return nullptr;
    }
    // 4. Phillips and Perron (1988): Zt and Z(alpha).
    statistic =
        t * std::sqrt(gamma0 / f0) - 0.5 * (f0 - gamma0) * (T * se / std::sqrt(s2)) / std::sqrt(f0);
    // With T = 100, b[0] = -0.1, se = 0.04, s2 = 1, gamma0 = 0.98 and f0 = 1.48, the correction is
    // 0.5 * 0.5 * 16 = 4 and the statistic is -10 - 4 = -14.
    secondStatistic = T * read.b[0] - 0.5 * (f0 - gamma0) * (T * se) * (T * se) / s2;
    // 5. Probabilities, critical values, the SAVE matrix and the table.
    lookUpDickeyFullerValues();
    if (errorPending())
        return nullptr;
    saveResults();
    if (errorPending())
        return nullptr;
    return writeDickeyFullerTable(equation);
}

// Here stationarity is the null hypothesis, so large statistics reject it. The test has critical
// values but no probability, and it does not go through the Dickey-Fuller lookups.
viewObject *UnitRootTest::runKPSS()
{
    // 1. The test equation and its residuals.
    Equation equation;
    if (!buildKPSSEquation(*this, *testedSeries, testSample, equation))
        return nullptr;
    const TestEquationResults read = resultsOf(equation);
    EquationResiduals residuals;
    if (!residualsOf(equation, residuals))
        return nullptr;
    // 2. LM0 = sum of the squared partial sums / T^2, in date order.
    observations = read.T;
    const double T = read.T;
    // The storage is indexed by observation number, the same numbering the sample uses, so no
    // offset is needed in the loop.
    const double *e = residuals.residuals->storage();
    const sample &used = *residuals.used;
    double partial = 0.0;
    double squares = 0.0;
    for (int obs = used.first(); obs <= used.last(); ++obs) {
        // An excluded observation adds nothing, and the partial sum carries on across the gap.
        if (!used.isIncluded(obs))
            continue;
        partial += e[obs];
        squares += partial * partial;
    }
    // Residuals 1, -2, 1 have partial sums 1, -1, 0, whose squares add to 2, so lm0 = 2 / 9, about
    // 0.222. A long-run variance of 0.5 would then give a statistic of about 0.444.
    const double lm0 = squares / (T * T);
    // 3. The long-run and residual variances.
    longRunVariance =
        testResidualLongRunVariance(seriesValues(*residuals.residuals), *residuals.used, read.T);
    residualVariance = read.ssr / T;
    // Must come before the check on the value: a bandwidth that is too large has already set its
    // own error, which the zero-variance message would otherwise replace.
    if (errorPending())
        return nullptr;
    if (!(longRunVariance > 0.0) || !std::isfinite(longRunVariance)) {
        setErrorWithText(errZeroVariance, vstring(unitRootTestName(testType)), vstring());
        return nullptr;
    }
    // 4-5. The statistic, its asymptotic critical values, SAVE and the table.
    statistic = lm0 / longRunVariance;
    // Fills the array in the order of criticalLabels, since writeKPSSTable pairs the two by index.
    kpssCriticalValues(exogenous, criticalValues);
    saveResults();
    if (errorPending())
        return nullptr;
    return writeKPSSTable(equation);
}

// Lays out the result for both ADF and Phillips-Perron, with row as the running position that the
// helpers share. The table is held by a unique_ptr until the end, so an error on the way frees it;
// on success ownership passes to the caller.
viewObject *UnitRootTest::writeDickeyFullerTable(Equation &equation)
{
    const bool adf = testType == adfTest;
    const vstring name(adf ? "Augmented Dickey-Fuller " : "Phillips-Perron ");
    auto table = std::make_unique<ExtendedRegTable>(equation, 100);
    table->setTitle(name + "Unit Root Test on " + testedSeries->memberText(0, differenceOrder));
    int row = 0;
    writeTestHeader(*table, row);
    table->addDoubleRule(row++);
    // The row is not advanced here because the probability heading goes on the same line.
    table->setTextWithFlags(3, row, vstring(adf ? "t-Statistic" : "Adj. t-Stat"), cellCentred);
    table->setTextWithFlags(4, row++, vstring("  Prob.*"), cellCentred);
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, name + "test statistic", cellSingleRuleUnder);
    // Columns 1 and 2 hold no text, but they need the flag so that the rule runs unbroken from the
    // label to the numbers.
    table->setCellFlags(1, row, cellSingleRuleUnder);
    table->setCellFlags(2, row, cellSingleRuleUnder);
    table->setNumberWithFlags(3, row, statistic, valueFormat, cellCentred | cellSingleRuleUnder);
    table->setNumberWithFlags(4, row++, probability, probabilityFormat,
                              cellCentred | cellSingleRuleUnder);
    table->setTextWithFlags(0, row, vstring("Test critical values:"), 0);
    // The 1% level shares the line of the "Test critical values:" label, as the row moves on after
    // each number and not before the first.
    for (std::size_t level = 0; level < 3; ++level) {
        table->setTextWithFlags(1, row, vstring(criticalLabels[level]), cellCentred);
        table->setNumberWithFlags(3, row++, criticalValues[level], valueFormat, cellCentred);
    }
    table->addDoubleRule(row++);
    vstring footnote("*MacKinnon (1996) one-sided p-values");
    if (integratedCount > 1)
        footnote += " for " + formatInt(integratedCount) + " unit root I(1) series";
    footnote += ".";
    table->setTextWithFlags(0, row++, footnote, 0);
    // The value serves as both flag and content: zero means no warning, and any other number is
    // the sample size for which the values were calculated.
    if (tableSizeWarning != 0) {
        table->setTextWithFlags(0, row++,
                                "Warning: Probabilities and critical values calculated for " +
                                    formatInt(tableSizeWarning) + " observations",
                                0);
        table->setTextWithFlags(0, row++,
                                "                 and may not be accurate for a sample size of " +
                                    formatInt(observations),
                                0);
    }
    // The variance lines belong to the long-run correction, which the augmented test does not
    // make.
    if (!adf)
        writeVarianceLines(*table, row, 4);
    ++row;
    table->setTextWithFlags(0, row++, name + "Test Equation", 0);
    (void)equation.buildOutputTable(table.get(), row);
    // The output table's return value is dropped, so the error state decides whether the finished
    // table is handed over.
    if (errorPending())
        return nullptr;
    return table.release();
}

viewObject *UnitRootTest::writeKPSSTable(Equation &equation)
{
    auto table = std::make_unique<ExtendedRegTable>(equation, 30);
    table->setTitle("KPSS Unit Root Test on " + testedSeries->memberText(0, differenceOrder));
    int row = 0;
    writeTestHeader(*table, row);
    table->addDoubleRule(row++);
    table->setTextWithFlags(4, row++, vstring("LM-Stat."), cellCentred);
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, vstring("Kwiatkowski-Phillips-Schmidt-Shin test statistic"),
                            cellSingleRuleUnder);
    for (int col = 1; col <= 3; ++col)
        table->setCellFlags(col, row, cellSingleRuleUnder);
    table->setNumberWithFlags(4, row++, statistic, valueFormat, cellCentred | cellSingleRuleUnder);
    table->setTextWithFlags(0, row, vstring("Asymptotic critical values*:"), 0);
    for (std::size_t level = 0; level < 3; ++level) {
        table->setTextWithFlags(2, row, vstring(criticalLabels[level]), cellCentred);
        table->setNumber(4, row++, criticalValues[level], valueFormat);
    }
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row++,
                            vstring("*Kwiatkowski-Phillips-Schmidt-Shin (1992, Table 1) "), 0);
    writeVarianceLines(*table, row, 4);
    ++row;
    table->setTextWithFlags(0, row++, vstring("KPSS Test Equation"), 0);
    (void)equation.buildOutputTable(table.get(), row);
    if (errorPending())
        return nullptr;
    return table.release();
}

} // namespace zolvin

namespace zolvin {

namespace {

// Lends one temporary series under a name to the workfile's name lookup
// while a test equation is parsed and estimated: the lookup searches the lent
// list first, which holds the temporary and whatever a running subroutine
// had lent. The series never joins the workfile; when the scope ends the old
// list comes back and the series is unnamed again, so that destroying it
// never touches a workfile object of that name.
class LentTemporary {
public:
    // The previous list is read in the initialisers, before anything is replaced. The series gets
    // its name and the new list is filled first, and the workfile is switched to that list last,
    // so a lookup does not meet a half-filled one.
    LentTemporary(workfile &wf, series &temporary, const char *name)
        : workfile_(wf), temporary_(temporary), saved_(wf.aliases())
    {
        (void)temporary_.setName(vstring(name), false);
        // The saved list may be null when nothing was lent before; otherwise its entries are
        // carried over so that they can still be found during the estimation.
        if (saved_)
            for (int slot = 0; slot < saved_->count(); ++slot)
                (void)lent_.addObject(saved_->at(slot), true);
        (void)lent_.addObject(&temporary_, true);
        workfile_.setAliases(&lent_);
    }
    // The workfile is given its old list back before the name is cleared. The lent list is still
    // alive at this point, because members are destroyed after the destructor's body, so the
    // workfile is not left pointing at a dead list.
    ~LentTemporary()
    {
        workfile_.setAliases(saved_);
        temporary_.clearName();
    }
    // A copy would restore the list and clear the name a second time, and the workfile holds the
    // address of this object's own list.
    LentTemporary(const LentTemporary &) = delete;
    LentTemporary &operator=(const LentTemporary &) = delete;

private:
    workfile &workfile_;
    series &temporary_; // the run's temporary, not owned
    objectList *saved_; // the list lent before, not owned
    objectList lent_;   // not owning its members
};

} // namespace

// Regresses the first difference of the detrended series on its lagged level and lagged
// differences. No constant or trend is added since the detrending has removed them, and
// differenceOrder does not appear because glsDetrend has already applied it.
bool buildDFGLSEquation(UnitRootTest &test, series &detrended, const sample &smpl,
                        Equation &equation)
{
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    // Must be declared before the text is composed and stay in scope through the estimation, which
    // resolves the name in that text. Every return from here on undoes the lending.
    LentTemporary lent(*wf, detrended, "GLSRESID");
    vstring text = detrended.memberText(0, 1) + " " + detrended.memberText(-1, 0);
    for (int lag = 1; lag <= test.lagLength; ++lag)
        text += " " + detrended.memberText(-lag, 1);
    const vstring sampleText =
        smpl.obsToText(smpl.first(), 0, 0, 0) + " " + smpl.obsToText(smpl.last(), 0, 0, 0);
    return equation.setSpecificationAndEstimate(1, text, {}, nullptr, &sampleText, nullptr);
}

viewObject *UnitRootTest::runDFGLS()
{
    // 1. The lag length, chosen on the GLS-detrended series.
    if (lagLength < 0) {
        lagLength = selectLagLength(*testedSeries, testSample, exogenous, true, testRegressionKind);
        if (lagLength < 0)
            return nullptr;
    }
    // 2. "GLSResid" over the test sample reaching back by the lags.
    sample extended(testSample);
    // The longest lagged difference sets the reach: with two lags and d = 0, the difference lagged
    // twice needs the level three periods back, 2 + 0 + 1. With d = 1 the detrending needs one
    // more.
    extended.includeLags(lagLength + differenceOrder + 1, nullptr, 0);
    // The run's collection of temporaries holds this series, so it is used through a plain pointer
    // and not deleted here.
    series *detrended = temporaries().temporary("GLSResid");
    double alpha = 0.0;
    if (!detrended || !glsDetrend(*testedSeries, differenceOrder, extended, exogenous, alpha,
                                  detrended, nullptr, nullptr))
        return nullptr;
    // 3. The test equation, then RESID receives the detrended series over the
    // test sample's range.
    Equation equation;
    if (!buildDFGLSEquation(*this, *detrended, testSample, equation))
        return nullptr;
    // The workfile pointer needs no test because buildDFGLSEquation has already failed if there is
    // none. This must follow the estimation, so that the detrended series is what RESID holds at
    // the end. Observations outside the test sample's range become missing; those excluded inside
    // it still receive values.
    if (series *resid = currentWorkfile()->resid()) {
        double *target = resid->storage();
        const double *source = detrended->storage();
        for (int obs = 0; obs < resid->length(); ++obs)
            target[obs] =
                obs >= testSample.first() && obs <= testSample.last() ? source[obs] : naValue;
    }
    // 4. The t-ratio of the lagged level.
    const TestEquationResults read = resultsOf(equation);
    if (!checkFirstVariance(read.variance0))
        return nullptr;
    observations = read.T;
    // Compared with critical values alone: this test computes neither a normalized bias nor a
    // probability.
    statistic = read.b[0] / std::sqrt(read.variance0);
    // 5-6. Critical values, SAVE and the table.
    dfglsCriticalValues(exogenous, criticalValues);
    if (errorPending())
        return nullptr;
    saveResults();
    if (errorPending())
        return nullptr;
    return writeDFGLSTable(equation);
}

// Follows the KPSS table's layout, with the statistic in column 4, but adds the sample-size
// warning and has no variance lines.
viewObject *UnitRootTest::writeDFGLSTable(Equation &equation)
{
    auto table = std::make_unique<ExtendedRegTable>(equation, 20);
    table->setTitle("DF-GLS Unit Root Test on " + testedSeries->memberText(0, differenceOrder));
    int row = 0;
    writeTestHeader(*table, row);
    table->addDoubleRule(row++);
    table->setTextWithFlags(4, row++, vstring("t-Statistic"), cellCentred);
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, vstring("Elliott-Rothenberg-Stock DF-GLS test statistic"),
                            cellSingleRuleUnder);
    for (int col = 1; col <= 3; ++col)
        table->setCellFlags(col, row, cellSingleRuleUnder);
    table->setNumberWithFlags(4, row++, statistic, valueFormat, cellCentred | cellSingleRuleUnder);
    table->setTextWithFlags(0, row, vstring("Test critical values:"), 0);
    for (std::size_t level = 0; level < 3; ++level) {
        table->setTextWithFlags(1, row, vstring(criticalLabels[level]), cellCentred);
        table->setNumber(4, row++, criticalValues[level], valueFormat);
    }
    table->addDoubleRule(row++);
    // The source named depends on the deterministic case: the constant-and-trend case cites the
    // 1996 paper's table, any other case MacKinnon.
    table->setTextWithFlags(
        0, row++,
        vstring(exogenous == 2 ? "*Elliott-Rothenberg-Stock (1996, Table 1)" : "*MacKinnon (1996)"),
        0);
    writeSizeWarning(*table, row);
    ++row;
    table->setTextWithFlags(0, row++, vstring("DF-GLS Test Equation on GLS Detrended Residuals"),
                            0);
    (void)equation.buildOutputTable(table.get(), row);
    // On an error the unique_ptr frees the partly built table; otherwise the release below makes
    // the caller its owner.
    if (errorPending())
        return nullptr;
    return table.release();
}

} // namespace zolvin
