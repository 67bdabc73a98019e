// The unit-root tests of the fourteen Nelson-Plosser series against R's urca (ur.df, ur.pp,
// ur.kpss, ur.ers), tseries (pp.test, kpss.test) and sandwich (lrvar, kernHAC, bwNeweyWest,
// bwAndrews), as testdata/nelson_plosser_reference.R maps each peer option onto the program's.
// Every comparison is asserted; the suite ends by printing the fewest digits reached per row.
//
// Differences of definition, each checked exactly once converted:
// - ADF lag choice: urca reports the statistic on the selection sample of the maximum lag; the
//   program re-estimates with the chosen lag over every year it allows (ur.df with that lag
//   fixed). urca never considers lag 0: the program runs with MINLAG=1.
// - Phillips-Perron: the program's correction term uses the test regression's own standard
//   error, T se / s = [T^-2 sum (y(-1) - mean)^2]^(-1/2) with a constant, T^2 (X'X)^-1 with a
//   trend (Hamilton 1994, 17.6). tseries writes Phillips and Perron's (1988) T^6 / (24 Dx) and
//   T^3 / (4 sqrt(3) sqrt(Dx)), which the exact inverse gives as T^4 (T^2 - 1) / (24 Dx) and
//   T^2 sqrt(T^2 - 1) / (4 sqrt(3) sqrt(Dx)): the corrections differ by the factors 1 - 1/T^2
//   and sqrt(1 - 1/T^2). urca's ur.pp forms the moments from the dependent y(t) where the
//   regressor is y(t-1), Phillips and Perron's y(t-1): it agrees only to 2-3 digits.
// - ERS point-optimal: urca divides the autoregression's SSR by n - k (summary's sigma), the
//   program by n: urca's P times n / (n - k) is the program's. With a trend urca's
//   autoregression leaves the trend out and its S(1) demeans the differences with a leading 0
//   (Elliott, Rothenberg and Stock regress on the quasi-differenced trend): there the program
//   is checked against (S(abar) - abar S(1)) / f0 from urca's yd, S(1) in closed form and f0
//   from ur.df's regression with the trend.
// - Andrews bandwidth: sandwich's AR(1) has an intercept, the program's none (the residuals
//   have mean zero): the bandwidths agree to 2-4 digits; rho is compared with ar.ols without
//   intercept, and the estimates at sandwich's own bandwidth.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/table.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_regressions.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"
#include "stats/unitroot/unit_root_values.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using unit_root_testing::digitsReached;
using unit_root_testing::nelsonPlosserSeries;
using unit_root_testing::NelsonPlosserSeries;
using unit_root_testing::referenceValues;
using unit_root_testing::UnitRootFixture;

// The fewest digits reached per row of the table: (test, option, peer).
struct DigitsRow {
    std::string row;
    std::string peer;
    double fewest = 17.0;
    int comparisons = 0;
};
std::map<std::string, DigitsRow> &digitsTable()
{
    static std::map<std::string, DigitsRow> rows;
    return rows;
}

class NelsonPlosserAgainstPeers : public UnitRootFixture {
protected:
    void SetUp() override
    {
        UnitRootFixture::SetUp();
        programState().programRunning = true;
        savedFolder = zolvinIni().programFolder;
        zolvinIni().programFolder =
            vstring((std::string(ZOLVIN_SOURCE_DIR) + "/stats/unitroot/tables").c_str());
        forgetUnitRootTables();
    }
    void TearDown() override
    {
        zolvinIni().programFolder = savedFolder;
        forgetUnitRootTables();
        programState().programRunning = false;
        UnitRootFixture::TearDown();
    }
    static void TearDownTestSuite()
    {
        std::printf("\n%-52s %-40s %6s %s\n", "statistic / option", "peer", "cases", "digits");
        for (const auto &[key, digits] : digitsTable())
            std::printf("%-52s %-40s %6d %.1f\n", digits.row.c_str(), digits.peer.c_str(),
                        digits.comparisons, digits.fewest);
    }

    // Records the digits reached under the row without asserting them: a
    // difference of definition the header names.
    static void record(const std::string &row, const std::string &peer, double actual,
                       double expected)
    {
        DigitsRow &entry = digitsTable()[row + "|" + peer];
        entry.row = row;
        entry.peer = peer;
        entry.fewest = std::min(entry.fewest, digitsReached(actual, expected));
        ++entry.comparisons;
    }
    // Asserts |actual - expected| <= tolerance |expected| and records the
    // digits reached under the row.
    static void compare(const std::string &row, const std::string &peer, double actual,
                        double expected, double tolerance, const std::string &what)
    {
        record(row, peer, actual, expected);
        EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
            << row << " " << what << ": " << actual << " against " << expected;
    }

    std::unique_ptr<UnitRootTest> makeTest(const std::string &key, int type, int exogenous)
    {
        auto test = std::make_unique<UnitRootTest>(named(key), sampleOfSeries(key));
        test->testType = type;
        test->exogenous = exogenous;
        return test;
    }
    // Runs the test; false (with a failure) when it gives no table.
    static bool runs(UnitRootTest &test, const std::string &what)
    {
        std::unique_ptr<viewObject> table(test.run());
        EXPECT_NE(table, nullptr) << what << " error " << errorCode() << " "
                                  << errorSubject().toStdString();
        return table != nullptr;
    }
    // The coefficients of an estimated equation in specification order.
    static std::vector<double> coefficientsOf(const Equation &equation)
    {
        const EqEstimates *results = equation.results();
        return {results->values().begin(), results->values().begin() + results->coefficientCount()};
    }

    vstring savedFolder;
};

constexpr const char *adfTypes[3] = {"none", "drift", "trend"};
constexpr const char *models[3] = {"", "constant", "trend"};

TEST_F(NelsonPlosserAgainstPeers, AugmentedDickeyFullerWithFixedLags)
{
    // ur.df(type, lags = p): T, tau and every coefficient of the test
    // regression, the intercept included (both trends are 0 in the first year).
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous = 0; exogenous <= 2; ++exogenous)
            for (int p : {0, 1, 4}) {
                const std::string key = "adf." + std::string(np.key) + "." + adfTypes[exogenous] +
                                        "." + std::to_string(p);
                const std::vector<double> &expected = referenceValues(key);
                auto test = makeTest(np.key, adfTest, exogenous);
                test->lagCriterion = 0;
                test->lagLength = p;
                if (!runs(*test, key))
                    continue;
                EXPECT_EQ(test->observations, expected[0]) << key;
                const std::string row =
                    std::string("ADF tau, ") + adfTypes[exogenous] + ", LAG=0,1,4";
                compare(row, "urca ur.df", test->statistic, expected[1], 1e-10, key);
                Equation equation;
                ASSERT_TRUE(
                    buildDickeyFullerEquation(*test, named(np.key), test->testSample, equation));
                const std::vector<double> b = coefficientsOf(equation);
                ASSERT_EQ(b.size() + 2, expected.size()) << key;
                for (std::size_t i = 0; i < b.size(); ++i)
                    compare(std::string("ADF coefficients, ") + adfTypes[exogenous], "urca ur.df",
                            b[i], expected[i + 2], 1e-9, key + " coefficient " + std::to_string(i));
            }
}

TEST_F(NelsonPlosserAgainstPeers, AugmentedDickeyFullerLagChoice)
{
    // ur.df(lags = m, selectlags = AIC/BIC) on the level and the first
    // difference, m = trunc(12 (T/100)^0.25) of the tested values; INFO=AIC/SIC
    // with MINLAG=1 on the same common sample, then the test with the chosen lag.
    const char *criteria[3] = {"", "AIC", "BIC"};
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous = 0; exogenous <= 2; ++exogenous)
            for (int criterion : {1, 2})
                for (int d : {0, 1}) {
                    const std::string key = "adfsel." + std::string(np.key) + "." +
                                            adfTypes[exogenous] + "." + criteria[criterion] + "." +
                                            std::to_string(d);
                    const std::vector<double> &expected = referenceValues(key);
                    auto test = makeTest(np.key, adfTest, exogenous);
                    test->lagCriterion = criterion;
                    test->minLag = 1;
                    test->differenceOrder = d;
                    if (!runs(*test, key))
                        continue;
                    EXPECT_EQ(test->maxLag, expected[0]) << key;
                    EXPECT_EQ(test->lagLength, expected[1]) << key;
                    EXPECT_EQ(test->observations, expected[3]) << key;
                    compare(std::string("ADF tau, chosen lag (") + criteria[criterion] +
                                "), DIF=0,1",
                            "urca ur.df, lag fixed", test->statistic, expected[4], 1e-10, key);
                }
}

TEST_F(NelsonPlosserAgainstPeers, PhillipsPerron)
{
    // ur.pp(Z-tau, model, lags short/long): urca's truncation lag l is the
    // program's Bartlett bandwidth l. The regression, gamma0 and f0 (sandwich)
    // agree to rounding; the statistics as the header explains.
    const char *lengths[2] = {"short", "long"};
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2})
            for (const char *length : lengths) {
                const std::string key =
                    "pp." + std::string(np.key) + "." + models[exogenous] + "." + length;
                const std::vector<double> &expected = referenceValues(key);
                auto test = makeTest(np.key, ppTest, exogenous);
                test->spectralMethod = bartlettKernel;
                test->bandwidth = expected[1];
                test->bandwidthMethod = fixedBandwidth;
                if (!runs(*test, key))
                    continue;
                const double T = expected[0];
                EXPECT_EQ(test->observations, T) << key;
                const std::string model = models[exogenous];
                compare("PP gamma0 = SSR/T, " + model, "urca ur.pp residuals",
                        test->residualVariance, expected[7], 1e-10, key);
                compare("PP f0, Bartlett B=l, " + model, "sandwich lrvar (Newey-West)",
                        test->longRunVariance, expected[8], 1e-10, key);
                Equation equation;
                ASSERT_TRUE(
                    buildDickeyFullerEquation(*test, named(np.key), test->testSample, equation));
                const std::vector<double> b = coefficientsOf(equation);
                const double se = std::sqrt(*equation.results()->covariance->elementAddress(0, 0));
                compare("PP regression: rho - 1, se, trend, " + model, "urca ur.pp testreg", b[0],
                        expected[4], 1e-9, key + " b0");
                compare("PP regression: rho - 1, se, trend, " + model, "urca ur.pp testreg", se,
                        expected[5], 1e-9, key + " se");
                if (exogenous == 2)
                    compare("PP regression: rho - 1, se, trend, " + model, "urca ur.pp testreg",
                            b[2], expected[6], 1e-9, key + " trend");
                // urca's constant model divides by the moment
                // myybar = T^-2 sum (y(t) - mean)^2 over its y = the values
                // after the first, where the program has (s / (T se))^2:
                // converted exactly. Its trend model's M of y(t) is only
                // recorded (2-3 digits; tseries checks that case below).
                const double t = expected[4] / expected[5];
                const double tauFirst = std::sqrt(expected[7] / expected[8]) * t;
                const double alphaFirst = T * expected[4];
                if (exogenous == 1) {
                    const int first = firstYearOf(np.key) - firstYear;
                    const double *y = named(np.key).storage();
                    double mean = 0.0;
                    for (int obs = first + 1; obs <= 1970 - firstYear; ++obs)
                        mean += y[obs] / T;
                    double myybar = 0.0;
                    for (int obs = first + 1; obs <= 1970 - firstYear; ++obs)
                        myybar += (y[obs] - mean) * (y[obs] - mean) / (T * T);
                    const double s = std::sqrt(expected[7] * T / (T - 2));
                    const double scale = T * expected[5] / s; // T se / s
                    compare("PP Z-tau, constant, B=short,long", "urca ur.pp, moment of y(t-1)",
                            test->statistic,
                            tauFirst - (tauFirst - expected[2]) * std::sqrt(myybar) * scale, 1e-9,
                            key);
                    compare("PP Z-alpha, constant, B=short,long", "urca ur.pp, moment of y(t-1)",
                            test->secondStatistic,
                            alphaFirst - (alphaFirst - expected[3]) * myybar * scale * scale, 1e-9,
                            key);
                }
                record("PP Z-tau, " + model + ", B=short,long", "urca ur.pp as printed",
                       test->statistic, expected[2]);
                record("PP Z-alpha, " + model + ", B=short,long", "urca ur.pp as printed",
                       test->secondStatistic, expected[3]);
                if (exogenous != 2)
                    continue;
                // tseries with the exact inverse's factors.
                const double tau = tauFirst - (tauFirst - expected[9]) * std::sqrt(1 - 1 / (T * T));
                const double alpha = alphaFirst - (alphaFirst - expected[10]) * (1 - 1 / (T * T));
                compare("PP Z-tau, trend, B=short,long", "tseries pp.test, 1-1/T^2",
                        test->statistic, tau, 1e-9, key);
                compare("PP Z-alpha, trend, B=short,long", "tseries pp.test, 1-1/T^2",
                        test->secondStatistic, alpha, 1e-9, key);
                record("PP Z-tau, trend, B=short,long", "tseries pp.test as printed",
                       test->statistic, expected[9]);
            }
}

TEST_F(NelsonPlosserAgainstPeers, Kpss)
{
    const char *types[3] = {"", "mu", "tau"};
    const char *lengths[2] = {"short", "long"};
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2})
            for (const char *length : lengths) {
                const std::string key =
                    "kpss." + std::string(np.key) + "." + types[exogenous] + "." + length;
                const std::vector<double> &expected = referenceValues(key);
                auto test = makeTest(np.key, kpssTest, exogenous);
                test->spectralMethod = bartlettKernel;
                test->bandwidth = expected[1];
                test->bandwidthMethod = fixedBandwidth;
                if (!runs(*test, key))
                    continue;
                EXPECT_EQ(test->observations, expected[0]) << key;
                const std::string model = models[exogenous];
                compare("KPSS LM, " + model + ", B=short,long", "urca ur.kpss", test->statistic,
                        expected[2], 1e-10, key);
                compare("KPSS LM, " + model + ", B=short,long", "tseries kpss.test",
                        test->statistic, expected[5], 1e-10, key);
                compare("KPSS gamma0, f0, " + model, "urca residuals, sandwich lrvar",
                        test->residualVariance, expected[3], 1e-10, key + " gamma0");
                compare("KPSS gamma0, f0, " + model, "urca residuals, sandwich lrvar",
                        test->longRunVariance, expected[4], 1e-10, key + " f0");
            }
}

TEST_F(NelsonPlosserAgainstPeers, DfglsAndItsDetrendedSeries)
{
    // ur.ers(DF-GLS, model, lag.max = p): T, tau, the coefficients; RESID
    // against urca's yd over every year of the series.
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2})
            for (int p : {0, 1, 2, 4}) {
                const std::string model = models[exogenous];
                const std::string key =
                    "dfgls." + std::string(np.key) + "." + model + "." + std::to_string(p);
                const std::vector<double> &expected = referenceValues(key);
                auto test = makeTest(np.key, dfglsTest, exogenous);
                test->lagCriterion = 0;
                test->lagLength = p;
                if (!runs(*test, key))
                    continue;
                EXPECT_EQ(test->observations, expected[0]) << key;
                compare("DF-GLS tau, " + model + ", LAG=0,1,2,4", "urca ur.ers", test->statistic,
                        expected[1], 1e-9, key);
                const int first = firstYearOf(np.key);
                const std::vector<double> &yd =
                    referenceValues("gls." + std::string(np.key) + "." + model);
                const double *resid = wf->resid()->storage();
                for (std::size_t i = 0; i < yd.size(); ++i)
                    compare("GLS-detrended series, " + model, "urca ur.ers @yd",
                            resid[static_cast<std::size_t>(first - firstYear) + i], yd[i], 1e-9,
                            key + " year " + std::to_string(first + static_cast<int>(i)));
                // The test equation on the detrended series.
                sample extended(test->testSample);
                extended.includeLags(p + 1, nullptr, 0);
                series *detrended = test->temporaries().temporary("GLSResid");
                double alpha = 0.0;
                ASSERT_TRUE(glsDetrend(named(np.key), 0, extended, exogenous, alpha, detrended,
                                       nullptr, nullptr));
                Equation equation;
                ASSERT_TRUE(buildDFGLSEquation(*test, *detrended, test->testSample, equation));
                const std::vector<double> b = coefficientsOf(equation);
                ASSERT_EQ(b.size(), static_cast<std::size_t>(p + 1));
                for (std::size_t i = 0; i < b.size(); ++i)
                    compare("DF-GLS coefficients, " + model, "urca ur.ers testreg", b[i],
                            expected[2 + i], 1e-8, key + " coefficient " + std::to_string(i));
            }
}

TEST_F(NelsonPlosserAgainstPeers, NgPerronFromTheDetrendedSums)
{
    // urca has no Ng-Perron test: its GLS-detrended yd and its DF-GLS
    // regression give y_T, S = sum of y_t^2 but the last, and f0 =
    // (SSR/T) / (1 - sum of the lag coefficients)^2 (HAC=ARGLS, B=p); the four
    // statistics are Ng and Perron's (2001) closed forms of those, with T - 1
    // in kappa and MZa and T in MPT.
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2})
            for (int p : {0, 1, 2, 4}) {
                const std::string model = models[exogenous];
                const std::string key =
                    "dfgls." + std::string(np.key) + "." + model + "." + std::to_string(p);
                const std::vector<double> &expected = referenceValues(key);
                const double T = referenceValues("range." + std::string(np.key))[1];
                const double yT = expected[expected.size() - 3];
                const double S = expected[expected.size() - 2];
                const double f0 = expected[expected.size() - 1];
                const double kappa = S / ((T - 1) * (T - 1));
                const double mza = (yT * yT / (T - 1) - f0) / (2 * kappa);
                const double msb = std::sqrt(kappa / f0);
                const double cbar = exogenous == 1 ? -7.0 : -13.5;
                const double mpt = exogenous == 1
                                       ? (cbar * cbar * kappa - cbar * yT * yT / T) / f0
                                       : (cbar * cbar * kappa + (1 - cbar) * yT * yT / T) / f0;
                auto test = makeTest(np.key, ngPerronTest, exogenous);
                test->spectralMethod = spectralGlsDetrended;
                test->bandwidth = p;
                test->bandwidthMethod = fixedBandwidth;
                test->saveName = "NPSAVE";
                if (!runs(*test, key))
                    continue;
                EXPECT_EQ(test->observations, T) << key;
                compare("NP f0, HAC=ARGLS, B=0,1,2,4, " + model, "urca ur.ers testreg",
                        test->longRunVariance, f0, 1e-9, key);
                auto *saved = dynamic_cast<Matrix *>(wf->findObject(vstring("NPSAVE"), 0, false));
                ASSERT_NE(saved, nullptr);
                const double statistics[4] = {mza, mza * msb, msb, mpt};
                for (int row = 2; row <= 5; ++row)
                    compare("NP MZa MZt MSB MPT, " + model, "urca yd, testreg; closed forms",
                            *saved->elementAddress(0, row), statistics[row - 2], 1e-9,
                            key + " row " + std::to_string(row));
            }
}

TEST_F(NelsonPlosserAgainstPeers, ErsPointOptimal)
{
    // ur.ers(P-test, lag.max = 4) chose the lag by BIC; HAC=ARDT with that lag
    // fixed. With a constant urca's P n / (n - k) is the program's; with either
    // model (S(abar) - abar S(1)) / f0 of the peers' parts.
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2}) {
            const std::string model = models[exogenous];
            const std::string key = "ers." + std::string(np.key) + "." + model;
            const std::vector<double> &expected = referenceValues(key);
            const std::vector<double> &parts =
                referenceValues("ersparts." + std::string(np.key) + "." + model);
            auto test = makeTest(np.key, ersTest, exogenous);
            test->spectralMethod = spectralOlsRegression;
            test->bandwidth = expected[0];
            test->bandwidthMethod = fixedBandwidth;
            if (!runs(*test, key))
                continue;
            compare("ERS P, " + model + ", HAC=ARDT B=BIC lag", "urca yd; S(1); ur.df testreg",
                    test->secondStatistic, (parts[1] - parts[0] * parts[2]) / parts[3], 1e-9, key);
            compare("ERS f0, " + model + ", HAC=ARDT B=BIC lag", "urca ur.df testreg",
                    test->longRunVariance, parts[3], 1e-9, key);
            if (exogenous == 1) {
                const double n = expected[2];
                const double k = expected[3];
                compare("ERS P, constant, HAC=ARDT B=BIC lag", "urca ur.ers x n/(n-k)",
                        test->secondStatistic, expected[1] * n / (n - k), 1e-9, key);
            }
        }
}

TEST_F(NelsonPlosserAgainstPeers, AutoregressiveSpectralVariances)
{
    // Two lags: kind 5 from ur.df(drift/trend, lags = 2), kind 6 from ur.df
    // without terms on lm's residuals, kind 7 from ur.ers(DF-GLS, lag.max = 2);
    // s2 = SSR/T.
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2}) {
            const std::vector<double> &ar = referenceValues("ar." + std::string(np.key));
            const double expected[3] = {
                ar[static_cast<std::size_t>(2 * (exogenous - 1))],
                ar[static_cast<std::size_t>(2 * (exogenous - 1) + 1)],
                referenceValues("dfgls." + std::string(np.key) + "." + models[exogenous] + ".2")
                    .back()};
            for (int kind : {5, 6, 7}) {
                UnitRootTest test(named(np.key), sampleOfSeries(np.key));
                test.bandwidth = 2.0;
                const double variance =
                    test.arSpectralVariance(named(np.key), test.testSample, exogenous, kind);
                ASSERT_FALSE(errorPending()) << np.key << " error " << errorCode();
                compare("AR spectral f0, HAC=" +
                            std::string(kind == 5   ? "ARDT"
                                        : kind == 6 ? "AR"
                                                    : "ARGLS") +
                            ", B=2",
                        kind == 7 ? "urca ur.ers testreg" : "urca ur.df testreg", variance,
                        expected[kind - 5], 1e-9,
                        std::string(np.key) + " " + std::to_string(exogenous));
            }
        }
}

TEST_F(NelsonPlosserAgainstPeers, KernelsAndBandwidthsOfTrendResiduals)
{
    const char *kernelRows[5] = {"truncated", "Tukey-Hanning", "Bartlett", "Parzen", "QS"};
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries) {
        const sample &smpl = sampleOfSeries(np.key);
        const int n = static_cast<int>(referenceValues("range." + std::string(np.key))[1]);
        series residuals;
        ASSERT_TRUE(olsDetrend(named(np.key), 0, smpl, 2, residuals));
        const std::span<const double> e = valuesOf(residuals);
        const std::vector<double> &fixed = referenceValues("kernel4." + std::string(np.key));
        for (int kernel = 0; kernel <= 4; ++kernel)
            compare(std::string("kernel f0, B=4, ") + kernelRows[kernel], "sandwich kernHAC",
                    kernelLongRunVariance(e, smpl, n, 4.0, kernel), fixed[kernel], 1e-11, np.key);
        // Newey-West: sandwich's bandwidths (unfloored), then the program's
        // (floored for Bartlett and Parzen) and the estimates with them.
        const std::vector<double> &nw = referenceValues("neweywest." + std::string(np.key));
        for (int i = 0; i < 3; ++i) {
            const int kernel = bartlettKernel + i;
            double bandwidth = -1.0;
            const double estimate =
                estimateLongRunVariance(e, smpl, n, bandwidth, kernel, neweyWestMethod);
            if (kernel != quadraticSpectralKernel)
                EXPECT_EQ(bandwidth, std::min(nw[static_cast<std::size_t>(3 + i)], n - 1.0))
                    << np.key;
            else
                compare("Newey-West bandwidth, QS", "sandwich bwNeweyWest", bandwidth,
                        nw[static_cast<std::size_t>(i)], 1e-11, np.key);
            compare(std::string("Newey-West f0, ") + kernelRows[kernel],
                    "sandwich bwNeweyWest, kernHAC", estimate, nw[static_cast<std::size_t>(6 + i)],
                    1e-11, np.key);
        }
        // Andrews: rho of the AR(1) without intercept; sandwich's bandwidths
        // (its AR(1) with an intercept); the estimates at sandwich's bandwidth.
        const std::vector<double> &andrews = referenceValues("andrews." + std::string(np.key));
        double rho = 0.0;
        double sigma2 = 0.0;
        andrewsAR1(e, smpl, n, rho, sigma2);
        compare("Andrews AR(1) rho", "R ar.ols, no intercept", rho, andrews[0], 1e-11, np.key);
        for (int kernel = 0; kernel <= 4; ++kernel) {
            double bandwidth = -1.0;
            (void)estimateLongRunVariance(e, smpl, n, bandwidth, kernel, andrewsMethod);
            compare(std::string("Andrews bandwidth, ") + kernelRows[kernel],
                    "sandwich bwAndrews (AR(1) + intercept)", bandwidth,
                    andrews[static_cast<std::size_t>(2 + kernel)], 0.1, np.key);
        }
        compare("Andrews f0 at sandwich's bandwidth, truncated, QS", "sandwich kernHAC",
                kernelLongRunVariance(e, smpl, n, andrews[2], truncatedKernel), andrews[7], 1e-11,
                np.key);
        compare("Andrews f0 at sandwich's bandwidth, truncated, QS", "sandwich kernHAC",
                kernelLongRunVariance(e, smpl, n, andrews[6], quadraticSpectralKernel), andrews[8],
                1e-11, np.key);
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(NelsonPlosserAgainstPeers, ZeroFrequencyVarianceOfTheKernelPath)
{
    // ERS and Ng-Perron with a kernel: the residuals of D(yd1) on yd1(-1) and
    // the terms, yd1 demeaned or detrended by OLS; Bartlett, Newey-West.
    for (const NelsonPlosserSeries &np : nelsonPlosserSeries)
        for (int exogenous : {1, 2}) {
            const std::vector<double> &expected =
                referenceValues("zerofreq." + std::string(np.key) + "." + models[exogenous]);
            UnitRootTest test(named(np.key), sampleOfSeries(np.key));
            test.exogenous = exogenous;
            test.spectralMethod = bartlettKernel;
            test.zeroFrequencyVariance(named(np.key), test.testSample);
            ASSERT_FALSE(errorPending()) << np.key << " error " << errorCode();
            EXPECT_EQ(test.bandwidth, expected[0]) << np.key << " " << exogenous;
            compare(std::string("ERS/NP kernel f0, Bartlett NW, ") + models[exogenous],
                    "urca ur.df residuals, sandwich", test.longRunVariance, expected[1], 1e-10,
                    np.key);
        }
}

} // namespace
} // namespace zolvin
