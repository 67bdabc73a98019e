// edf_statistics_test.cpp: the EDF statistics and their probabilities: the limiting and
// finite-sample distribution functions against published percentage points and values, the
// quadrature rule, the coefficient formulas and critical-value ranges, and the statistics of the
// fully specified, estimated and transformed cases against R (testdata/edf_reference.R writes
// edf_reference.csv: ks.test, nortest and goftest, with Stephens' modifications) on the precip
// and Nile fixtures.
#include "stats/distributions/fitted_distributions.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/ui/ui.h"
#include "stats/distributions/edf_procedure.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Built on the source directory, so the result does not depend on where the test is started.
std::filesystem::path edfFixture(const char *name)
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "stats/distributions/testdata" / name;
}

std::vector<double> edfColumn(const char *name)
{
    std::ifstream file(edfFixture(name));
    std::string line;
    // The first line is the column heading; std::stod would throw on it.
    std::getline(file, line);
    std::vector<double> values;
    while (std::getline(file, line))
        values.push_back(std::stod(line));
    return values;
}

// edf_reference.csv: "case,name" -> value.
std::map<std::string, double> edfReference()
{
    std::ifstream file(edfFixture("edf_reference.csv"));
    std::string line;
    std::getline(file, line);
    std::map<std::string, double> values;
    while (std::getline(file, line)) {
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first + 1);
        // The key keeps the comma between case and name: a line "nile_normal,w2,0.17" is stored
        // under "nile_normal,w2".
        values[line.substr(0, second)] = std::stod(line.substr(second + 1));
    }
    return values;
}

double edfCellOf(const edfTests &tests, int row, int col)
{
    // Reads the storage directly, so cells can also be checked while an error is pending.
    return tests.values.storage()[col * tests.values.rowCount() + row];
}

double &edfCellRef(edfTests &tests, int row, int col)
{
    // Writable, so a test can plant a statistic and run a single later step without any data or
    // fit.
    return tests.values.storage()[col * tests.values.rowCount() + row];
}

// The rows the output table shows.
std::vector<int> edfShownRows(const edfTests &tests)
{
    std::vector<int> rows;
    // A row counts when it has a range or a numeric probability. A statistic with an adjusted
    // value but neither of these is not listed.
    for (int k = 0; k < 8; ++k)
        if (tests.rangeFlags[static_cast<std::size_t>(k)] == 1 || !isNA(edfCellOf(tests, k, 2)))
            rows.push_back(k);
    return rows;
}

// A fixture's values tested over every element in sorted order.
void edfTestValues(basic_dist &dist, edfTests &tests, const std::vector<double> &values)
{
    // The indices are handed over in file order. FullySpecifiedUniform passes unsorted data and
    // expects the ranks to be right, so the sorting belongs to testSeries.
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    dist.testSeries(tests, DistData{values, nullptr}, order);
}

// Used by the tests that build result holders or run whole tests; the plain probability functions
// are tested without a session.
class EdfStatistics : public session_testing::SessionTest {
protected:
    void SetUp() override
    {
        // The session has to exist before a workfile can be opened in it.
        SessionTest::SetUp();
        (void)openWorkfile("EDF", freqUndated, "1", "100");
    }
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        // The base class goes last, after any pending break request has been taken, so that none
        // is left for the next test.
        SessionTest::TearDown();
    }
};

// --- Probability functions ---

TEST(EdfProbabilities, LimitingTailsMeetPublishedPercentagePoints)
{
    // Upper-tail points of the modified statistics for a fully specified
    // distribution (three decimals, as published; the 1% points of U2 and A2
    // are older approximations, within 3%).
    using Tail = std::function<double(double)>;
    // All six are brought to the same form, an upper tail. The library returns a cdf for W2 and
    // A2, so those two are wrapped in 1 minus the cdf.
    const Tail d = basic_dist::kolmogorovTail;
    const Tail dPlus = basic_dist::oneSidedKolmogorovTail;
    const Tail v = basic_dist::kuiperTail;
    const Tail w2 = [](double x) { return 1 - basic_dist::cramerVonMisesLimitCdf(x); };
    const Tail u2 = basic_dist::watsonLimitTail;
    const Tail a2 = [](double x) { return 1 - basic_dist::andersonDarlingLimitCdf(x); };
    const struct {
        const char *what;
        Tail tail;
        double point;
        double level;
    } cases[] = {
        {"D", d, 1.224, 0.10},      {"D", d, 1.358, 0.05},      {"D", d, 1.628, 0.01},
        {"D+", dPlus, 1.073, 0.10}, {"D+", dPlus, 1.224, 0.05}, {"D+", dPlus, 1.518, 0.01},
        {"V", v, 1.620, 0.10},      {"V", v, 1.747, 0.05},      {"V", v, 2.001, 0.01},
        {"W2", w2, 0.347, 0.10},    {"W2", w2, 0.461, 0.05},    {"W2", w2, 0.743, 0.01},
        {"U2", u2, 0.152, 0.10},    {"U2", u2, 0.187, 0.05},    {"U2", u2, 0.267, 0.01},
        {"A2", a2, 1.933, 0.10},    {"A2", a2, 2.492, 0.05},    {"A2", a2, 3.857, 0.01},
    };
    // The tolerance is relative to the level: 0.0015 at the 5% level and 0.0003 at the 1% level.
    // The published points have three decimals, so a closer match cannot be expected.
    for (const auto &c : cases)
        EXPECT_NEAR(c.tail(c.point), c.level, 0.03 * c.level) << c.what << " at " << c.point;
    // Checked once after the loop, since an error stays pending until it is cleared.
    EXPECT_EQ(errorCode(), errNone);
}

// The limiting tails of Kuiper's V and Watson's U2 against their series summed in 40-digit
// arithmetic (testdata/kuiper_watson_mpmath.py): 13 digits and more.
TEST(EdfProbabilities, KuiperAndWatsonLimitsEqualTheirSeriesInMpmath)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/stats/distributions/testdata/kuiper_watson_mpmath.csv");
    std::string line;
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
        // Each line holds the statistic's name, the point and the expected tail.
        std::stringstream fields(line);
        std::string statistic, point, tail;
        std::getline(fields, statistic, ',');
        std::getline(fields, point, ',');
        std::getline(fields, tail, ',');
        const double x = std::stod(point);
        const double expected = std::stod(tail);
        const double actual =
            statistic == "V" ? basic_dist::kuiperTail(x) : basic_dist::watsonLimitTail(x);
        // A relative bound, because the tails can be very small and an absolute one would then
        // accept nearly anything.
        EXPECT_NEAR(actual, expected, 1e-13 * expected) << statistic << " at " << x;
        ++rows;
    }
    // Without this count a missing or empty data file would run no comparison and the test would
    // pass.
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(errorCode(), errNone);
}

TEST(EdfProbabilities, ExactValuesAndFiniteSampleForms)
{
    // 1.358 is the 5% point of D from the table above, here checked to seven decimals.
    EXPECT_NEAR(basic_dist::kolmogorovTail(1.358), 0.0500268, 1e-7);
    EXPECT_NEAR(basic_dist::andersonDarlingLimitCdf(2.492), 0.9499778, 1e-6);
    // The finite-sample Cramer-von Mises distribution for n = 10.
    EXPECT_NEAR(basic_dist::cramerVonMisesCdf(0.1, 10), 0.4060001240, 1e-8);
    // The same 0.461 is the 5% point in the limit; with n = 10 the tail is about 0.048, so this
    // separates the finite-sample form from its limit.
    EXPECT_NEAR(basic_dist::cramerVonMisesCdf(0.461, 10), 0.9519834475, 1e-8);
    EXPECT_NEAR(basic_dist::cramerVonMisesCdf(0.7, 10), 0.9889776432, 1e-8);
    // The two Kolmogorov series agree where either may be used.
    for (const double x : {0.6, 0.9, 1.15, 1.4})
        EXPECT_NEAR(1 - basic_dist::kolmogorovCdfSeries(x), basic_dist::kolmogorovTailSeries(x),
                    1e-14)
            << x;
    // Finite-sample forms approach their limits.
    for (const double x : {0.05, 0.2, 0.5}) {
        // The sample size stands in for infinity. It is an int parameter, and 1000000000 still
        // fits into 32 bits.
        EXPECT_NEAR(basic_dist::cramerVonMisesCdf(x, 1000000000),
                    basic_dist::cramerVonMisesLimitCdf(x), 1e-9)
            << x;
        EXPECT_NEAR(basic_dist::watsonTail(x, 1000000000), basic_dist::watsonLimitTail(x), 1e-9)
            << x;
    }
    // Ends of the ranges.
    EXPECT_EQ(basic_dist::kolmogorovTail(0), 1);
    // Compared for equality: beyond these ends the functions return exactly 0 or 1, not a series
    // value close to it.
    EXPECT_EQ(basic_dist::kuiperTail(0.3), 1);
    EXPECT_EQ(basic_dist::kuiperTail(5.5), 0);
    EXPECT_EQ(basic_dist::andersonDarlingLimitCdf(0), 0);
    EXPECT_EQ(basic_dist::andersonDarlingLimitCdf(9), 1);
    EXPECT_EQ(basic_dist::cramerVonMisesCdf(0, 5), 0);
    EXPECT_EQ(basic_dist::watsonTail(0, 5), 1);
    EXPECT_EQ(errorCode(), errNone);
}

TEST(EdfProbabilities, BadArgumentsAndRunawaySeries)
{
    // Two kinds of bad input are told apart: an argument out of range gives NA and an error, while
    // an NA statistic gives NA quietly.
    const struct {
        const char *what;
        std::function<double()> call;
        int error;
    } cases[] = {
        {"negative D", [] { return basic_dist::kolmogorovTail(-0.1); }, errPositiveArgument},
        {"negative A2", [] { return basic_dist::andersonDarlingLimitCdf(-1); },
         errPositiveArgument},
        {"W2 with n = 0", [] { return basic_dist::cramerVonMisesCdf(0.1, 0); },
         errPositiveArgument},
        {"U2 with n = -1", [] { return basic_dist::watsonTail(0.1, -1); }, errPositiveArgument},
        {"1000 terms", [] { return basic_dist::kolmogorovCdfSeries(1e4); }, errPositiveArgument},
        {"NA statistic", [] { return basic_dist::kuiperTail(naValue); }, errNone},
        {"NA W2", [] { return basic_dist::cramerVonMisesCdf(naValue, 5); }, errNone},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(isNA(c.call())) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what;
        // Needed before the next case: with an error still pending, that call would return NA for
        // the wrong reason and keep the old code.
        clearError();
    }
    // A pending error stops every function.
    setErrorCode(errInsufficientObservations);
    EXPECT_TRUE(isNA(basic_dist::kolmogorovTail(1)));
    // The first error survives the call; the refused function does not replace it with one of its
    // own.
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
}

TEST(EdfProbabilities, HermiteRuleIntegratesEvenPowers)
{
    // The 50 nodes are the positive half of a symmetric 100-point rule, which is why the integrals
    // below run over t > 0.
    const auto nodes = basic_dist::hermiteNodes();
    const auto weights = basic_dist::hermiteWeights();
    ASSERT_EQ(nodes.size(), 50u);
    ASSERT_EQ(weights.size(), 50u);
    // The nodes are stored in descending order, so the front is the largest and the back the one
    // nearest to 0.
    for (std::size_t k = 1; k < nodes.size(); ++k)
        EXPECT_LT(nodes[k], nodes[k - 1]);
    EXPECT_GT(nodes.back(), 0);
    EXPECT_NEAR(nodes.front(), 13.406487338144908, 1e-12);
    // The half rule integrates t^(2m) exp(-t^2) over t > 0: Gamma(m + 1/2)/2.
    for (const int m : {0, 1, 5, 20, 49}) {
        double sum = 0;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            sum += weights[k] * std::pow(nodes[k], 2 * m);
        // The highest power used is 2 * 49 = 98, well within the degree of 199 that a 100-point
        // Gauss rule integrates exactly. What remains is rounding error.
        const double exact = std::tgamma(m + 0.5) / 2;
        // The ratio is compared because the integrals range from about 0.89 for m = 0 to about
        // 4e61 for m = 49.
        EXPECT_NEAR(sum / exact, 1, 1e-13) << "m = " << m;
    }
}

// --- Coefficient formulas and critical-value ranges ---

TEST(EdfProbabilities, CoefficientFormulasByInterval)
{
    const normal_dist normal(0, 1, 1);
    // The arguments 7, 5 and 6 are the rows of A2, W2 and U2. The terms are written out at the
    // point: 101.14 * 0.1 = 10.114 and 223.73 * 0.01 = 2.2373. In the low intervals the formula
    // gives 1 minus an exponential.
    EXPECT_NEAR(normal.tableProbability(0.1, 7), 1 - std::exp(-13.436 + 10.114 - 2.2373), 1e-15);
    // Higher up the exponential itself is the probability: 5.709 * 0.7 = 3.9963 and 0.0186 * 0.49
    // = 0.009114, giving about 0.068.
    EXPECT_NEAR(normal.tableProbability(0.7, 7), std::exp(1.2937 - 3.9963 + 0.009114), 1e-15);
    // [b0, b1) and [b1, b2) of the exponential W2.
    const exponential_dist exponential(0, 1, 1);
    EXPECT_NEAR(exponential.tableProbability(0.05, 5),
                1 - std::exp(-5.779 + 132.89 * 0.05 - 866.58 * 0.0025), 1e-15);
    EXPECT_NEAR(exponential.tableProbability(0.1, 5), std::exp(0.586 - 1.787 + 0.07417), 1e-15);
    // The extreme-value classes use the exponential tables.
    const extreme_min_dist gumbel(0, 1, 1);
    // Equality is right here, as both calls go through the same coefficients.
    EXPECT_EQ(gumbel.tableProbability(0.1, 5), exponential.tableProbability(0.1, 5));
    // Ends: tiny statistics, statistics beyond the tables, classes without one.
    EXPECT_EQ(normal.tableProbability(1e-6, 5), 1);
    EXPECT_EQ(normal.tableProbability(1.01, 6), 0);
    // The value itself is about 8e-22, so the tolerance has to be far below that to test anything.
    EXPECT_NEAR(normal.tableProbability(9, 7), std::exp(1.2937 - 5.709 * 9 + 0.0186 * 81), 1e-30);
    EXPECT_EQ(normal.tableProbability(10.5, 7), 0);
    EXPECT_TRUE(isNA(normal.tableProbability(naValue, 7)));
    // A class without coefficient formulas answers NA and not 0, so its row cannot be mistaken for
    // a rejection.
    EXPECT_TRUE(isNA(logistic_dist(0, 1, 1).tableProbability(0.1, 5)));
}

TEST_F(EdfStatistics, CriticalValueRanges)
{
    // Normal with the mean estimated: ranges of the raw A2.
    normal_dist normal(naValue, 1, 1);
    // A larger statistic means a smaller probability, so the ranges run downwards; the first and
    // last cases lie outside the critical values and give one-sided ranges.
    const struct {
        double statistic;
        const char *range;
    } normalCases[] = {
        {0.5, "> 0.25"}, {0.7, "[0.15, 0.25)"}, {1.1, "[0.025, 0.05)"}, {2.0, "< 0.0025"}};
    for (const auto &c : normalCases) {
        edfTests tests;
        // The value goes into column 0 and column 1 is left NA: with one parameter estimated the
        // normal class compares its raw statistic.
        edfCellRef(tests, 7, 0) = c.statistic;
        normal.criticalValueRange(7, tests);
        EXPECT_EQ(tests.rangeFlags[7], 1);
        EXPECT_EQ(tests.probabilityText(7).toStdString(), c.range) << c.statistic;
    }
    // Gamma with the shape estimated: A2 critical values interpolated in the
    // shape (2.5 halfway between the rows of 2 and 3), the row of 20 from 20 on.
    const struct {
        double shape;
        double statistic;
        const char *range;
    } gammaCases[] = {
        {2.5, 1.118, "[0.05, 0.1)"},   // the row of 3 alone gives [0.025, 0.05)
        {2.5, 1.126, "[0.025, 0.05)"}, // the row of 2 alone gives [0.05, 0.1)
        {1, 1.16, "[0.05, 0.1)"},      // exactly the row of 1
        {25, 1.0915, "[0.025, 0.05)"}, // the row of 20; that of 15 gives [0.05, 0.1)
        {0.5, 1.0, "< 1"},             // below the grid: 0 to 1
    };
    for (const auto &c : gammaCases) {
        gamma_dist gamma(0, 1, c.shape, 1);
        // The flag is set after construction so that the shape given stays available as the point
        // of interpolation.
        gamma.markShapeEstimated();
        edfTests tests;
        // Column 1 this time, since the gamma class compares adjusted values.
        edfCellRef(tests, 7, 1) = c.statistic;
        gamma.criticalValueRange(7, tests);
        EXPECT_EQ(tests.probabilityText(7).toStdString(), c.range) << c.shape << " " << c.statistic;
    }
    // An NA statistic gets no range: its row stays hidden.
    edfTests missing;
    normal.criticalValueRange(5, missing);
    gamma_dist gamma(0, 1, 2.5, 1);
    gamma.markShapeEstimated();
    gamma.criticalValueRange(6, missing);
    EXPECT_TRUE(edfShownRows(missing).empty());
}

TEST_F(EdfStatistics, LillieforsApproximation)
{
    // The Nile figure and the scaling above 100 observations.
    EXPECT_NEAR(normal_dist::lillieforsProbability(0.0959574343, 100), 0.0239934, 1e-7);
    // Above 100 observations D is multiplied by (n / 100)^0.49 and n is taken as 100. For n = 150
    // the factor is about 1.22, so 0.07 is treated as about 0.085.
    EXPECT_DOUBLE_EQ(normal_dist::lillieforsProbability(0.07, 150),
                     normal_dist::lillieforsProbability(0.07 * std::pow(1.5, 0.49), 100));
    // Above 0.1 the probability is the range "> 0.1".
    normal_dist normal(naValue, naValue, 1);
    // Set by hand because no fit runs here; the NA parameters in the constructor mark both as
    // estimated.
    normal.observationCount = 150;
    edfTests tests;
    edfCellRef(tests, 3, 0) = 0.05;
    normal.setLillieforsProbability(tests);
    EXPECT_EQ(tests.rangeFlags[3], 1);
    EXPECT_EQ(tests.probabilityText(3).toStdString(), "> 0.1");
    // A range and a number exclude each other: with the flag set the probability cell stays NA.
    EXPECT_TRUE(isNA(edfCellOf(tests, 3, 2)));
}

TEST_F(EdfStatistics, AdjustmentsOfEstimatedCases)
{
    // Logistic, scale only, n = 50: A2* = (30 A2 - 1.8)/29, W2* and U2* by
    // their own coefficients.
    logistic_dist logistic(0, naValue, 1);
    logistic.observationCount = 50;
    edfTests tests;
    edfCellRef(tests, 5, 0) = 0.2;
    edfCellRef(tests, 6, 0) = 0.1;
    edfCellRef(tests, 7, 0) = 1.5;
    logistic.adjustStatistics(tests);
    // 0.6 * 50 = 30 supplies the 30 and, less 1, the 29.
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 7, 1), (30 * 1.5 - 1.8) / 29);
    // W2 uses e = 0.95 * 50 = 47.5 and U2 below uses c = 1.6 * 50 = 80. Values this different show
    // at once if the two sets of constants are exchanged.
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 5, 1), (0.2 * 47.5 - 0.45) / 46.5);
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 6, 1), (0.1 * 80 - 0.16) / 79);
    // Gamma with the scale estimated and a shape between 1 and 2: no adjusted
    // value, so no probability and no row.
    gamma_dist gamma(0, naValue, 1.5, 1);
    gamma.observationCount = 50;
    edfTests gammaTests;
    edfCellRef(gammaTests, 5, 0) = 0.2;
    edfCellRef(gammaTests, 6, 0) = 0.1;
    edfCellRef(gammaTests, 7, 0) = 1.5;
    // Called directly and in the order of the library: the range lookup reads the column that the
    // adjustment should have filled, here still NA.
    gamma.adjustStatistics(gammaTests);
    gamma.estimatedProbabilities(gammaTests);
    // All three raw statistics are present, so the empty list shows that a raw value alone does
    // not produce a row.
    EXPECT_TRUE(edfShownRows(gammaTests).empty());
    EXPECT_EQ(errorCode(), errNone);
}

TEST_F(EdfStatistics, EstimatedCasesByClassAndMask)
{
    // W2 = 0.2, U2 = 0.1, A2 = 1.5 with n = 50 through each class's
    // adjustments and its ranges or coefficient formulas.
    const double r = std::sqrt(50.0);
    // The distribution is built by a function, so that classes with different constructors fit
    // into one table and each case starts with a new object.
    struct Case {
        const char *what;
        std::function<std::unique_ptr<basic_dist>()> make;
        double adjusted[3];    // W2, U2, A2 (NA: none)
        const char *ranges[3]; // null: a probability from the coefficient formulas
    };
    // The expected figures follow the formulas for n = 50. For the logistic mean, e = 1.9 * 50 =
    // 95 gives (0.2 * 95 - 0.15) / 94 = 18.85 / 94. For gamma with shape 20 the A2 factor is 1 +
    // 0.75 / 50 + 2.25 / 2500 = 1.0159. The normal cases have no adjusted values, as that class
    // adjusts only with both parameters estimated.
    const Case cases[] = {
        {"normal, mean",
         [] { return std::make_unique<normal_dist>(naValue, 1, 1); },
         {naValue, naValue, naValue},
         {"[0.01, 0.025)", "[0.15, 0.25)", "[0.01, 0.025)"}},
        {"normal, sigma",
         [] { return std::make_unique<normal_dist>(0, naValue, 1); },
         {naValue, naValue, naValue},
         {"[0.15, 0.25)", "[0.15, 0.25)", "[0.1, 0.15)"}},
        {"logistic, mean",
         [] { return std::make_unique<logistic_dist>(naValue, 1, 1); },
         {18.85 / 94, 9.35 / 94, 1.503},
         {"[0.01, 0.025)", "[0.1, 0.25)", "[0.01, 0.025)"}},
        {"logistic, both",
         [] { return std::make_unique<logistic_dist>(naValue, naValue, 1); },
         {9.92 / 49, 4.92 / 49, 1.5075},
         {"< 0.005", "[0.025, 0.05)", "< 0.005"}},
        {"extreme min, location",
         [] { return std::make_unique<extreme_min_dist>(naValue, 1, 1); },
         {0.2 * 1.0032, 0.1 * 1.0032, 1.5 * 1.006},
         {nullptr, nullptr, nullptr}},
        {"extreme max, scale",
         [] { return std::make_unique<extreme_max_dist>(0, naValue, 1); },
         {0.2, 0.1 * (1 + 0.15 / r), 1.5},
         {"[0.1, 0.25)", "[0.1, 0.25)", "[0.1, 0.25)"}},
        {"extreme min, both",
         [] { return std::make_unique<extreme_min_dist>(naValue, naValue, 1); },
         {0.2 * (1 + 0.2 / r), 0.1 * (1 + 0.2 / r), 1.5 * (1 + 0.2 / r)},
         {"< 0.01", "[0.05, 0.1)", "< 0.01"}},
        {"gamma, scale, shape 1",
         [] { return std::make_unique<gamma_dist>(0, naValue, 1, 1); },
         {0.2 * 1.0032, 0.1 * 1.0032, 1.5 * 1.012},
         {"[0.05, 0.1)", "> 0.1", "[0.025, 0.05)"}},
        {"gamma, scale, shape 20",
         [] { return std::make_unique<gamma_dist>(0, naValue, 20, 1); },
         {0.202, 0.101, 1.5 * 1.0159},
         {"[0.01, 0.025)", "> 0.1", "[0.01, 0.025)"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<basic_dist> dist = c.make();
        // The adjustments read the sample size from the object, and there is no fit to set it.
        dist->observationCount = 50;
        // A new holder for each case, so no flag or adjusted value is carried over from the class
        // before.
        edfTests tests;
        edfCellRef(tests, 5, 0) = 0.2;
        edfCellRef(tests, 6, 0) = 0.1;
        edfCellRef(tests, 7, 0) = 1.5;
        dist->adjustStatistics(tests);
        dist->estimatedProbabilities(tests);
        for (int s = 0; s < 3; ++s) {
            // The indices 0, 1 and 2 stand for the rows of W2, U2 and A2, which are 5, 6 and 7.
            const int k = 5 + s;
            if (isNA(c.adjusted[s]))
                EXPECT_TRUE(isNA(edfCellOf(tests, k, 1))) << c.what << " " << k;
            else
                EXPECT_NEAR(edfCellOf(tests, k, 1), c.adjusted[s], 1e-12) << c.what << " " << k;
            if (c.ranges[s]) {
                EXPECT_EQ(tests.rangeFlags[static_cast<std::size_t>(k)], 1) << c.what << " " << k;
                EXPECT_EQ(tests.probabilityText(k).toStdString(), c.ranges[s])
                    << c.what << " " << k;
            } else {
                // A flag here would mean that the class had looked up critical values although it
                // has a formula.
                EXPECT_EQ(tests.rangeFlags[static_cast<std::size_t>(k)], 0) << c.what << " " << k;
            }
        }
    }
    // The extreme-value class with the location estimated takes the
    // exponential W2 formula from b2 on.
    extreme_min_dist gumbel(naValue, 1, 1);
    gumbel.observationCount = 50;
    edfTests tests;
    edfCellRef(tests, 5, 0) = 0.2;
    edfCellRef(tests, 6, 0) = 0.1;
    edfCellRef(tests, 7, 0) = 1.5;
    gumbel.adjustStatistics(tests);
    gumbel.estimatedProbabilities(tests);
    const double w2 = 0.2 * 1.0032;
    // The formula takes the adjusted 0.20064 and not the raw 0.2; the result is about 0.068.
    EXPECT_NEAR(edfCellOf(tests, 5, 2), std::exp(0.447 - 16.592 * w2 + 4.849 * w2 * w2), 1e-15);
    EXPECT_EQ(errorCode(), errNone);
}

// --- Statistics ---

TEST_F(EdfStatistics, FullySpecifiedUniform)
{
    uniform_dist unit(0, 1, 1);
    edfTests tests;
    // Sorted, the values are 0.1, 0.3, 0.5, 0.7 and 0.9, the centres of five equal steps. So D+
    // and D- are both 0.1, V is their sum 0.2, W2 is its constant 1/60, and U2 equals W2 because
    // the mean is 0.5.
    edfTestValues(unit, tests, {0.9, 0.1, 0.5, 0.3, 0.7});
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(tests.usedObservations, 5);
    const double r = std::sqrt(5.0);
    // One line per row of the holder, raw value and modified value. The fourth entry is the
    // Lilliefors row, which is not used when nothing is estimated.
    const double expected[8][2] = {
        {0.1, 0.1 * (r + 0.12 + 0.11 / r)},           {0.1, 0.1 * (r + 0.12 + 0.11 / r)},
        {0.1, 0.1 * (r + 0.12 + 0.11 / r)},           {naValue, naValue},
        {0.2, 0.2 * (r + 0.155 + 0.24 / r)},          {1.0 / 60, (1.0 / 60 - 0.08 + 0.024) * 1.2},
        {1.0 / 60, (1.0 / 60 - 0.02 + 0.004) * 1.16}, {0.13008346290525719, 0.13008346290525719},
    };
    for (int k = 0; k < 8; ++k)
        for (int col = 0; col < 2; ++col) {
            if (isNA(expected[k][col]))
                EXPECT_TRUE(isNA(edfCellOf(tests, k, col))) << k;
            else
                EXPECT_NEAR(edfCellOf(tests, k, col), expected[k][col], 1e-14) << k << "," << col;
        }
    // Each probability comes from its own distribution: the modified D+, D-,
    // D and V, the raw W2 and U2 with n, the limit of A2.
    const double dStar = expected[2][1];
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 0, 2), std::exp(-2 * dStar * dStar));
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 2, 2), basic_dist::kolmogorovTail(dStar));
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 4, 2), basic_dist::kuiperTail(expected[4][1]));
    // The raw 1/60 goes in. The modified W2 is negative for this sample and would not be a usable
    // argument.
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 5, 2), 1 - basic_dist::cramerVonMisesCdf(1.0 / 60, 5));
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 6, 2), basic_dist::watsonTail(1.0 / 60, 5));
    EXPECT_DOUBLE_EQ(edfCellOf(tests, 7, 2),
                     1 - basic_dist::andersonDarlingLimitCdf(expected[7][0]));
    EXPECT_EQ(edfShownRows(tests), (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
    // A cdf of exactly 0 or 1 meets the floors of the logarithms in A2.
    edfTests ends;
    // The values 0 and 1 add a term of ln(1e-300), about -690.78, each, and the middle value adds
    // 6 * ln(0.5). A2 is -3 + 1385.71 / 3, about 458.90.
    edfTestValues(unit, ends, {0, 0.5, 1});
    EXPECT_NEAR(edfCellOf(ends, 7, 0), 458.903312959929, 1e-9);
}

TEST_F(EdfStatistics, UniformWithEstimatedEnds)
{
    uniform_dist both(naValue, naValue, 1);
    edfTests tests;
    edfTestValues(both, tests, {0.1, 0.3, 0.5, 0.7, 0.9});
    ASSERT_EQ(errorCode(), errNone);
    // 0.3, 0.5, 0.7 rescaled to 0.25, 0.5, 0.75.
    EXPECT_EQ(tests.usedObservations, 3);
    // With n = 3, D+ comes from the last value, 1 - 0.75, and D- from the first, 0.25 - 0. W2 is
    // 1/36 plus twice (1/12) squared, which is 1/24.
    EXPECT_NEAR(edfCellOf(tests, 0, 0), 0.25, 1e-15);
    EXPECT_NEAR(edfCellOf(tests, 1, 0), 0.25, 1e-15);
    EXPECT_NEAR(edfCellOf(tests, 5, 0), 1.0 / 24, 1e-15);
    // The upper end alone: values measured down from it, so 0.9 gives 0.
    uniform_dist top(0, naValue, 1);
    edfTests topTests;
    edfTestValues(top, topTests, {0.1, 0.3, 0.5, 0.7, 0.9});
    // Just the 0.9 is removed; the lower end is given, so the smallest value stays in.
    EXPECT_EQ(topTests.usedObservations, 4);
    // Nothing left once the tied ends go.
    uniform_dist tied(naValue, naValue, 1);
    edfTests tiedTests;
    // The lower end takes both values of 1 and the upper end both values of 2, so nothing is left
    // to rescale.
    edfTestValues(tied, tiedTests, {1, 2, 1, 2});
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorDetail().toStdString(), "after adjusting endpoints for estimated parameters");
    // The failure comes before any result is copied, so the caller's holder has no probabilities.
    EXPECT_TRUE(edfShownRows(tiedTests).empty());
    clearError();
}

TEST_F(EdfStatistics, FixturesAgainstR)
{
    const std::map<std::string, double> reference = edfReference();
    const std::vector<double> nile = edfColumn("nile.csv");
    const std::vector<double> precip = edfColumn("precip.csv");
    // Indexed by row number. The Lilliefors row has no name in the reference file and is skipped
    // in the loop below.
    const char *names[8] = {"dplus", "dminus", "d", "", "v", "w2", "u2", "a2"};
    struct Case {
        const char *name;
        std::function<std::unique_ptr<basic_dist>()> make;
        const std::vector<double> *data;
        std::vector<int> shown;
    };
    // The lists of shown rows differ by path. The estimated normal has adjusted D and V but no
    // probability for them, so rows 2 and 4 are missing. The uniform ends in a fully specified
    // test and shows all rows but Lilliefors.
    const Case cases[] = {
        {"nile_normal",
         [] { return std::make_unique<normal_dist>(naValue, naValue, 1); },
         &nile,
         {3, 5, 6, 7}},
        {"nile_normal_given",
         [] { return std::make_unique<normal_dist>(900, 170, 1); },
         &nile,
         {0, 1, 2, 4, 5, 6, 7}},
        {"precip_weibull",
         [] { return std::make_unique<weibull_dist>(0, naValue, naValue, 1); },
         &precip,
         {5, 6, 7}},
        {"precip_exponential",
         [] { return std::make_unique<exponential_dist>(naValue, naValue, 1); },
         &precip,
         {5, 6, 7}},
        {"precip_uniform",
         [] { return std::make_unique<uniform_dist>(naValue, naValue, 1); },
         &precip,
         {0, 1, 2, 4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        const std::string name(c.name);
        std::unique_ptr<basic_dist> dist = c.make();
        edfTests tests;
        edfTestValues(*dist, tests, *c.data);
        ASSERT_EQ(errorCode(), errNone) << name;
        // Uses at, which throws if the reference has no count for the case, so a misspelt case
        // name cannot pass unnoticed.
        EXPECT_EQ(tests.usedObservations, static_cast<int>(reference.at(name + ",n"))) << name;
        for (int k = 0; k < 8; ++k) {
            if (k == 3)
                continue;
            const std::string key = name + "," + names[k];
            // Looked up with find, because the reference need not contain each statistic for each
            // case; what is absent is not compared.
            if (const auto raw = reference.find(key); raw != reference.end())
                EXPECT_NEAR(edfCellOf(tests, k, 0), raw->second, 1e-9 * std::abs(raw->second))
                    << key;
            // Adjusted values are stored under the same key with "_adj" added.
            if (const auto adj = reference.find(key + "_adj"); adj != reference.end())
                EXPECT_NEAR(edfCellOf(tests, k, 1), adj->second, 1e-9 * std::abs(adj->second))
                    << key;
        }
        EXPECT_EQ(edfShownRows(tests), c.shown) << name;
    }
}

TEST_F(EdfStatistics, NormalOnNileWithPublishedProbabilities)
{
    normal_dist normal(naValue, naValue, 1);
    edfTests tests;
    edfTestValues(normal, tests, edfColumn("nile.csv"));
    ASSERT_EQ(errorCode(), errNone);
    // Lilliefors D, then W2, U2, A2: statistic, adjusted, probability.
    EXPECT_NEAR(edfCellOf(tests, 3, 0), 0.0959574, 1e-7);
    // Taken from the raw D in column 0 of the same row; this row gets no adjusted value.
    EXPECT_NEAR(edfCellOf(tests, 3, 2), 0.0239934, 1e-7);
    // With n = 100 the adjusted values are the raw ones times 1.005 for W2 and U2 and 1.007725 for
    // A2: 0.1700166 * 1.005 = 0.1708666.
    const double expected[3][3] = {{0.1700166, 0.1708666, 0.0127124},
                                   {0.1536065, 0.1543745, 0.0136923},
                                   {1.0319741, 1.0399461, 0.0098210}};
    for (int s = 0; s < 3; ++s)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(edfCellOf(tests, 5 + s, col), expected[s][col], 1e-7) << s << "," << col;
}

TEST_F(EdfStatistics, TransformedTestsMatchTheirTargets)
{
    const std::vector<double> precip = edfColumn("precip.csv");
    // Pareto: the exponential test of ln x, both parameters estimated.
    std::vector<double> logs;
    // Repeats by hand the transformation that the Pareto class applies before it hands over to the
    // exponential test.
    for (const double x : precip)
        logs.push_back(std::log(x));
    pareto_dist pareto(naValue, naValue, 1);
    exponential_dist exponential(naValue, naValue, 1);
    edfTests paretoTests;
    edfTests exponentialTests;
    edfTestValues(pareto, paretoTests, precip);
    edfTestValues(exponential, exponentialTests, logs);
    ASSERT_EQ(errorCode(), errNone);
    // One value fewer than the data: the smallest gives the estimated origin and is left out.
    EXPECT_EQ(paretoTests.usedObservations, 69);
    for (int k = 5; k < 8; ++k)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(edfCellOf(paretoTests, k, col), edfCellOf(exponentialTests, k, col),
                        1e-9 * std::abs(edfCellOf(exponentialTests, k, col)))
                << k << "," << col;
    // Chi-square: the gamma test with the shape estimated at nu/2, scale 2;
    // its statistics are those of the chi-square's own cdf.
    chisq_dist chisq(naValue, 1);
    edfTests chisqTests;
    // This call also fits the degrees of freedom, and the cdf values below depend on it, so it has
    // to come first.
    edfTestValues(chisq, chisqTests, precip);
    ASSERT_EQ(errorCode(), errNone);
    // The cdf of a uniform on 0 to 1 returns its argument, so testing the transformed values
    // against it gives the raw statistics of the chi-square itself.
    uniform_dist unused(0, 1, 1);
    std::vector<double> z;
    for (const double x : precip)
        z.push_back(chisq.cdf(x));
    edfTests zTests;
    edfTestValues(unused, zTests, z);
    EXPECT_NEAR(edfCellOf(chisqTests, 5, 0), edfCellOf(zTests, 5, 0),
                1e-9 * edfCellOf(zTests, 5, 0));
    EXPECT_NEAR(edfCellOf(chisqTests, 7, 0), edfCellOf(zTests, 7, 0),
                1e-9 * edfCellOf(zTests, 7, 0));
    // Exact equality holds because the gamma class uses a factor of 1 when the shape is estimated.
    EXPECT_EQ(edfCellOf(chisqTests, 7, 1), edfCellOf(chisqTests, 7, 0));
    EXPECT_EQ(chisqTests.probabilityText(7).toStdString(), "< 0.005");
    // Exponential with the location alone estimated: the simple case on the
    // 69 values above the smallest.
    exponential_dist origin(naValue, 30, 1);
    edfTests originTests;
    edfTestValues(origin, originTests, precip);
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(originTests.usedObservations, 69);
    // D+, D-, D and V appear with probabilities, which the exponential class gives them only
    // through the fully specified case.
    EXPECT_EQ(edfShownRows(originTests), (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
}

} // namespace
} // namespace zolvin
