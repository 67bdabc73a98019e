// unit_root_statistics.cpp: the tests computed from GLS-detrended data (ERS point-optimal and
// Ng-Perron) and the table parts every unit-root test shares: the header lines and the
// long-run variance lines.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_values.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

namespace zolvin {

namespace {

// Number formats of the tables: best fit in 9 and 8 places.
constexpr double statisticFormat = -9;
constexpr double ngPerronFormat = -8;
// Cell flags of the tables.
constexpr int flagLeft = 0;
constexpr int flagRight = cellRightJustified;
constexpr int flagCentred = cellCentred;
constexpr int flagRuleUnder = cellSingleRuleUnder;
constexpr int flagCentredRule = cellCentred | cellSingleRuleUnder;
constexpr int flagRightRule = cellRightJustified | cellSingleRuleUnder;
// Labels of the critical-value rows.
constexpr const char *levelLabels[3] = {"1% level", "5% level", "10% level"};

// The bandwidth as "%9.3g" without its blanks.
vstring bandwidthText(double bandwidth)
{
    // "%9.3g" pads to at least nine characters with three significant digits, so 4 gives eight
    // blanks and "4", and the trim leaves "4" for the header line.
    char text[32];
    std::snprintf(text, sizeof text, "%9.3g", bandwidth);
    vstring trimmed(text);
    return trimmed.trimmed();
}

} // namespace

// Codes 1 to 6 index the names directly, with entry 0 as an empty filler. Any other code gives an
// empty string rather than null, so the result can be appended to a vstring unchecked.
const char *criterionName(int code)
{
    static constexpr const char *names[7] = {
        "", "AIC", "SIC", "HQ", "Modified AIC", "Modified SIC", "Modified HQ"};
    return code >= 1 && code <= 6 ? names[code] : "";
}

// Writes three rows and leaves row at the next free one: hypothesis, deterministic terms, then lag
// length or bandwidth. It only reads members, so lagLength, maxLag and bandwidth must have their
// final values before the table is written.
void UnitRootTest::writeTestHeader(Table &table, int &row) const
{
    const vstring seriesText = testedSeries->memberText(0, differenceOrder);
    table.setTextWithFlags(0, row++,
                           "Null Hypothesis: " + seriesText +
                               (testType == kpssTest ? " is stationary" : " has a unit root"),
                           flagLeft);
    vstring terms("Exogenous: ");
    terms += exogenous == 0 ? "None" : exogenous == 2 ? "Constant, Linear Trend" : "Constant";
    table.setTextWithFlags(0, row++, terms, flagLeft);
    vstring line;
    // ADF and DF-GLS report the lags of their own regression. The other tests report how the
    // long-run variance was estimated: a lag count for the autoregressive methods, a bandwidth for
    // the rest.
    if (testType == adfTest || testType == dfglsTest) {
        line = "Lag Length: " + formatInt(lagLength);
        if (lagCriterion == 0)
            line += " (Fixed)";
        else
            line += vstring(" (Automatic based on ") + criterionName(lagCriterion) +
                    ", MAXLAG=" + formatInt(maxLag) + ")";
    } else if (spectralMethod >= spectralOlsRegression && spectralMethod <= spectralGlsDetrended) {
        // The index is the distance from spectralOlsRegression, so the order of the names must
        // follow the order of the three method codes; the range test above keeps it within 0 to 2.
        static constexpr const char *bases[3] = {"OLS", "OLS-detrended", "GLS-detrended"};
        const char *base = bases[spectralMethod - spectralOlsRegression];
        // For the autoregressive methods the bandwidth member holds the number of lags as a
        // double, so it is cut to a whole number: 2.0 prints as 2.
        line = "Lag length: " + formatInt(static_cast<int>(std::trunc(bandwidth))) + " (";
        if (bandwidthMethod == 0)
            line += vstring("Fixed Spectral ") + base + " AR)";
        else
            line += vstring("Spectral ") + base + " AR based on " + criterionName(lagCriterion) +
                    ", MAXLAG=" + formatInt(maxLag) + ")";
    } else {
        static constexpr const char *rules[3] = {"Fixed", "Andrews", "Newey-West"};
        const char *rule =
            bandwidthMethod >= 0 && bandwidthMethod <= 2 ? rules[bandwidthMethod] : "";
        line = "Bandwidth: " + bandwidthText(bandwidth) + " (" + rule + " using " +
               spectralMethodName(spectralMethod) + ")";
    }
    table.setTextWithFlags(0, row++, line, flagLeft);
}

// Writes nothing and leaves row alone when the long-run variance is NA. An NA residual variance
// drops only its own line; the ERS and Ng-Perron writers set it to NA for that purpose. The
// numbers go into the given column, the labels into column 0.
void UnitRootTest::writeVarianceLines(Table &table, int &row, int column) const
{
    if (isNA(longRunVariance))
        return;
    table.addDoubleRule(row++);
    if (!isNA(residualVariance)) {
        table.setTextWithFlags(0, row, vstring("Residual variance (no correction)"), flagLeft);
        table.setNumber(column, row++, residualVariance, statisticFormat);
    }
    table.setTextWithFlags(
        0, row, vstring("HAC corrected variance (") + spectralMethodName(spectralMethod) + ")",
        flagLeft);
    table.setNumber(column, row++, longRunVariance, statisticFormat);
    table.addDoubleRule(row++);
}

// Shared first half of runERS and runNgPerron. On success "GLSResid" holds the detrended series,
// testSample is narrowed to where that series exists, longRunVariance is finite and positive, and
// alpha and ssr (when given) come from glsDetrend. Both callers depend on all of this, so it has
// to run before their statistics.
bool UnitRootTest::detrendForPointOptimal(double &alpha, double *ssr)
{
    // 1. The sample reaches back by the difference order.
    sample extended(testSample);
    // Only the copy is extended; testSample itself keeps its own start for the steps below.
    if (differenceOrder > 0)
        extended.includeLags(differenceOrder, nullptr, 0);
    // The scope owns this series, so it must not be deleted here. The null cbar passed below
    // selects the default: with a constant and 62 observations, alpha = 1 - 7/62, about 0.887.
    series *detrended = temporaries_.temporary("GLSResid");
    if (!detrended || !glsDetrend(*testedSeries, differenceOrder, extended, exogenous, alpha,
                                  detrended, nullptr, ssr))
        return false;
    // 2. The test's own sample keeps the observations of the detrended series.
    (void)testSample.excludeMissingOfSeries(seriesValues(*detrended), 0);
    if (testSample.included() < 1) {
        setErrorWithText(errInsufficientObservations, vstring(), vstring());
        return false;
    }
    // Runs after the exclusion so that the variance comes from the narrowed sample. It hands back
    // its result in longRunVariance and a failure through the error state, hence the check that
    // follows.
    zeroFrequencyVariance(*testedSeries, testSample);
    if (errorPending())
        return false;
    // Both callers divide by this variance and runNgPerron also takes a square root of a ratio to
    // it, so zero, negative and non-finite values stop here.
    if (!std::isfinite(longRunVariance) || longRunVariance <= 0.0) {
        setErrorWithText(errZeroVariance, vstring(unitRootTestName(testType)), vstring());
        return false;
    }
    return true;
}

// Returns the sum of squares of every included value except the last, which comes back separately.
// Values 1, 2, 3 give sum 1 + 4 = 5, lastValue 3 and observations 3. A single value gives sum 0;
// no included observation gives NA for both sum and lastValue.
double detrendedSums(const series &values, const sample &smpl, double &lastValue, int &observations)
{
    observations = 0;
    lastValue = naValue;
    double sum = 0.0;
    const double *data = values.storage();
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        // The value before the latest one joins the sum.
        if (observations > 0)
            sum += lastValue * lastValue;
        // Must follow the addition above: assigning first would put the final value into the sum
        // and leave out the first.
        lastValue = data[obs];
        ++observations;
    }
    return observations > 0 ? sum : naValue;
}

// Returns null with the error pending on failure; otherwise the caller takes ownership of the
// released table.
viewObject *UnitRootTest::runERS()
{
    // 1-4. GLS detrending at the default cbar and at cbar = 0 (alpha 1).
    double alpha = 0.0;
    double ssrAlpha = 0.0;
    if (!detrendForPointOptimal(alpha, &ssrAlpha))
        return nullptr;
    // Built afresh from testSample, which detrendForPointOptimal may have narrowed in the
    // meantime.
    sample extended(testSample);
    if (differenceOrder > 0)
        extended.includeLags(differenceOrder, nullptr, 0);
    double unitAlpha = 0.0;
    double ssrUnit = 0.0;
    // Passed by address because a null cbar would select the default. With 0, alpha = 1 + 0/T = 1,
    // so quasi-differencing becomes plain differencing. The null target keeps "GLSResid" as it is,
    // since only the SSR is needed.
    const double noDrift = 0.0;
    if (!glsDetrend(*testedSeries, differenceOrder, extended, exogenous, unitAlpha, nullptr,
                    &noDrift, &ssrUnit))
        return nullptr;
    // 5. The P statistic.
    observations = testSample.included();
    // With ssrAlpha 10, alpha 0.9, ssrUnit 10 and a long-run variance of 0.5 this is (10 - 9) /
    // 0.5 = 2.
    secondStatistic = (ssrAlpha - alpha * ssrUnit) / longRunVariance;
    // 6. Critical values by sample size.
    ersCriticalValues(exogenous, secondCriticalValues);
    saveResults();
    if (errorPending())
        return nullptr;
    return writeERSTable().release();
}

viewObject *UnitRootTest::runNgPerron()
{
    double alpha = 0.0;
    if (!detrendForPointOptimal(alpha, nullptr))
        return nullptr;
    // 2. Sums of the detrended series over the test sample.
    double lastValue = naValue;
    // The lookup is dereferenced unchecked because detrendForPointOptimal succeeds only after
    // making "GLSResid". The call also sets the observations member.
    const double sum =
        detrendedSums(*temporaries_.find(vstring("GLSResid")), testSample, lastValue, observations);
    const double T = observations;
    // At least two observations are needed, since T - 1 is a divisor below.
    if (!std::isfinite(sum) || !std::isfinite(lastValue) || observations < 2) {
        setErrorWithText(errZeroVariance, vstring(unitRootTestName(testType)), vstring());
        return nullptr;
    }
    // 3. The four statistics (Ng and Perron 2001): T - 1 in kappa and MZa, T in MPT.
    const double f0 = longRunVariance;
    // Example with a constant: T = 5, sum = 8, last value 2, f0 = 2. Then kappa = 8/16 = 0.5, MZa
    // = (4/4 - 2) / 1 = -1, MSB = sqrt(0.25) = 0.5, MZt = -0.5, lastSquare = 0.8 and MPT = (49 *
    // 0.5 + 7 * 0.8) / 2 = 15.05.
    const double kappa = sum / ((T - 1) * (T - 1));
    const double mza = (lastValue * lastValue / (T - 1) - f0) / (2 * kappa);
    const double msb = std::sqrt(kappa / f0);
    const double mzt = mza * msb;
    const double lastSquare = lastValue * lastValue / T;
    // Must equal the defaults glsDetrend applied to the same data; a change in one place needs the
    // other.
    const double cbar = exogenous == 2 ? -13.5 : -7.0;
    const double mpt = exogenous == 2 ? (cbar * cbar * kappa + (1 - cbar) * lastSquare) / f0
                                      : (cbar * cbar * kappa - cbar * lastSquare) / f0;
    // MZa pairs with secondCriticalValues and MPT with criticalValues; the table writer relies on
    // this pairing.
    secondStatistic = mza;
    statistic = mpt;
    // 4. Critical values of the four statistics.
    std::array<double, 3> msbValues{};
    std::array<double, 3> mztValues{};
    // MSB comes before MZt here, but after it in saveResults and writeNgPerronTable. The types are
    // the same, so a swap would compile.
    ngPerronCriticalValues(exogenous, criticalValues, secondCriticalValues, msbValues, mztValues);
    saveResults(mzt, msb);
    if (errorPending())
        return nullptr;
    return writeNgPerronTable(mzt, msb, mztValues, msbValues).release();
}

std::unique_ptr<DenseTable> UnitRootTest::writeERSTable()
{
    auto table = std::make_unique<DenseTable>(5, 20, 110, false);
    table->setColumnWidth(0, 160);
    table->setTitle("ERS Point-Optimal Unit Root Test on " +
                    testedSeries->memberText(0, differenceOrder));
    int row = 0;
    writeTestHeader(*table, row);
    writeSampleLines(*table, row);
    table->addDoubleRule(row++);
    table->setTextWithFlags(4, row++, vstring("P-Statistic"), flagCentred);
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, vstring("Elliott-Rothenberg-Stock test statistic"),
                            flagRuleUnder);
    // The blank cells between label and statistic carry the rule too, so that the line runs
    // unbroken to column 4.
    for (int col = 1; col <= 3; ++col)
        table->setCellFlags(col, row, flagRuleUnder);
    table->setNumberWithFlags(4, row++, secondStatistic, statisticFormat, flagCentredRule);
    table->setTextWithFlags(0, row, vstring("Test critical values:"), flagLeft);
    for (std::size_t level = 0; level < 3; ++level) {
        table->setTextWithFlags(1, row, vstring(levelLabels[level]), flagCentred);
        table->setNumber(4, row++, secondCriticalValues[level], statisticFormat);
    }
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row++, vstring("*Elliott-Rothenberg-Stock (1996, Table 1) "),
                            flagLeft);
    writeSizeWarning(*table, row);
    residualVariance = naValue;
    writeVarianceLines(*table, row, 4);
    return table;
}

std::unique_ptr<DenseTable> UnitRootTest::writeNgPerronTable(double mzt, double msb,
                                                             const std::array<double, 3> &mztValues,
                                                             const std::array<double, 3> &msbValues)
{
    auto table = std::make_unique<DenseTable>(6, 20, 90, false);
    table->setColumnWidth(0, 230);
    table->setColumnWidth(1, 40);
    table->setTitle("Ng-Perron Modified Unit Root Tests on " +
                    testedSeries->memberText(0, differenceOrder));
    int row = 0;
    writeTestHeader(*table, row);
    writeSampleLines(*table, row);
    table->addDoubleRule(row++);
    static constexpr const char *headings[4] = {"   MZa", "   MZt", "   MSB", "   MPT"};
    for (int col = 2; col <= 5; ++col)
        table->setTextWithFlags(col, row, vstring(headings[col - 2]), flagCentred);
    ++row;
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row, vstring("Ng-Perron test statistics"), flagRuleUnder);
    table->setCellFlags(1, row, flagRuleUnder);
    // Headings, statistics and the critical values below share one column order: MZa, MZt, MSB,
    // MPT. Reordering one means reordering all three.
    const double values[4] = {secondStatistic, mzt, msb, statistic};
    for (int col = 2; col <= 5; ++col)
        table->setNumberWithFlags(col, row, values[col - 2], ngPerronFormat, flagRightRule);
    ++row;
    table->setTextWithFlags(0, row, vstring("Asymptotic critical values*:"), flagLeft);
    static constexpr const char *shortLabels[3] = {"1%", "5%", "10%"};
    for (std::size_t level = 0; level < 3; ++level) {
        table->setTextWithFlags(1, row, vstring(shortLabels[level]), flagCentred);
        const double levelValues[4] = {secondCriticalValues[level], mztValues[level],
                                       msbValues[level], criticalValues[level]};
        for (int col = 2; col <= 5; ++col)
            table->setNumberWithFlags(col, row, levelValues[col - 2], ngPerronFormat, flagRight);
        ++row;
    }
    table->addDoubleRule(row++);
    table->setTextWithFlags(0, row++, vstring("*Ng-Perron (2001, Table 1) "), flagLeft);
    residualVariance = naValue;
    writeVarianceLines(*table, row, 5);
    // By now row is the first unused row, so this has to stay after the last line written.
    table->hideRowsFrom(row);
    return table;
}

// Empty description lines take up no row, so the number of rows written varies from none to three.
void UnitRootTest::writeSampleLines(Table &table, int &row)
{
    vstring lines[3];
    testSample.describe(lines);
    for (const vstring &line : lines)
        if (!line.isEmpty())
            table.setTextWithFlags(0, row++, line, flagLeft);
}

// A nonzero tableSizeWarning is itself the observation count printed as the basis of the critical
// values; zero means no warning and leaves row unchanged.
void UnitRootTest::writeSizeWarning(Table &table, int &row) const
{
    if (tableSizeWarning == 0)
        return;
    table.setTextWithFlags(0, row++,
                           "Warning: Test critical values calculated for " +
                               formatInt(tableSizeWarning) + " observations",
                           flagLeft);
    table.setTextWithFlags(0, row++,
                           "                 and may not be accurate for a sample size of " +
                               formatInt(observations),
                           flagLeft);
}

} // namespace zolvin
