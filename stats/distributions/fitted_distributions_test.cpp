// fitted_distributions_test.cpp: the fitted distributions: texts and validity, distribution
// functions and draws, the exact estimates, the maximum-likelihood fits against R's
// (testdata/distributions_reference.R: fitdistr and mle finished by Newton steps), the driver's
// borrowing of C(1) .. C(k), its notes and failures, and the starting values and data checks of
// the iterated fits.
#include "stats/distributions/fitted_distributions.h"

#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random.h"
#include "platform/ui/ui.h"
#include "series/coef_list.h"
#include "stats/distributions/edf_procedure.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Pi and Euler's constant enter the closed-form moments below, such as the logistic variance pi^2
// s^2 / 3 and the extreme value means m -/+ 0.5772 s.
constexpr double pi = 3.14159265358979323846;
constexpr double euler = 0.57721566490153286061;

std::filesystem::path testdata(const char *name)
{
    // The path starts at the source directory fixed at build time, so the tests find their data
    // whatever directory they are started from.
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "stats/distributions/testdata" / name;
}

// The values of a one-column CSV file with a heading line.
std::vector<double> readColumn(const char *name)
{
    // The heading is read and dropped. A file that cannot be opened gives an empty vector here,
    // while a blank line in the data would make std::stod throw.
    std::ifstream file(testdata(name));
    std::string line;
    std::getline(file, line);
    std::vector<double> values;
    while (std::getline(file, line))
        values.push_back(std::stod(line));
    return values;
}

// R's fits (ml_reference.csv): "case,name" -> value.
std::map<std::string, double> readReference()
{
    std::ifstream file(testdata("ml_reference.csv"));
    std::string line;
    std::getline(file, line);
    std::map<std::string, double> values;
    while (std::getline(file, line)) {
        // The key runs up to the second comma, so a line "precip_gamma,scale,15.2" would be stored
        // as "precip_gamma,scale" -> 15.2. Looking for the second comma from first + 1 keeps the
        // first one inside the key.
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first + 1);
        values[line.substr(0, second)] = std::stod(line.substr(second + 1));
    }
    return values;
}

::testing::AssertionResult relativelyNear(double actual, double expected, double tolerance)
{
    // The allowance scales with the expected value: 1e-8 at an expected 900 permits 9e-6. An
    // expected 0 therefore demands exact equality, and a NaN on either side fails because the
    // comparison is false.
    if (std::abs(actual - expected) <= tolerance * std::abs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected << " (relative "
                                         << std::abs(actual / expected - 1) << ")";
}

// Data held for a fit: the values, every element in order.
struct Sample {
    // The order is sized from the member values and not from v, which has already been moved from
    // when order is initialised. This depends on values being declared before order, since members
    // are initialised in order of declaration.
    explicit Sample(std::vector<double> v) : values(std::move(v)), order(values.size())
    {
        std::iota(order.begin(), order.end(), 0);
    }
    DistData data() const { return DistData{values, nullptr}; }
    std::vector<double> values;
    std::vector<int> order;
};

// The note lines in use.
std::vector<std::string> notes(const basic_dist &dist)
{
    // The loop stops at noteCount and not at the size of noteLines, so lines outside the current
    // notes do not enter the comparison.
    std::vector<std::string> lines;
    for (int i = 0; i < dist.noteCount; ++i)
        lines.push_back(dist.noteLines[static_cast<std::size_t>(i)].toStdString());
    return lines;
}

// Fills the option words from the first slot on and leaves the later slots as they are. The list
// may not be longer than optionWords.
void setWords(basic_dist &dist, std::initializer_list<const char *> words)
{
    std::size_t i = 0;
    for (const char *word : words)
        dist.optionWords[i++] = vstring(word);
}

// Fixture of the distribution tests. It opens an undated workfile and marks C(1) .. C(4) with
// known values. The iterated fits borrow these coefficients while they run, so the marks show
// whether a path has given them back. Tests of user starting values write through c and then check
// for their own values instead.
class Distributions : public session_testing::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        wf = &openWorkfile("DISTS", freqUndated, "1", "100");
        c = wf->coefs()->storage();
        // Four different values, 100 .. 103, make swapped, shifted or partly restored coefficients
        // visible, which equal marks would hide.
        for (int i = 0; i < 4; ++i)
            c[i] = 100.0 + i;
    }
    // Takes a break request that a test may have left, before the session is closed, so that it
    // cannot stop a fit in the next test. The result does not matter here.
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        SessionTest::TearDown();
    }
    // C(1) .. C(4) still as SetUp left them.
    void expectCoefficientsKept(const char *what)
    {
        // Exact equality is intended: the coefficients have to be put back as saved, not
        // recomputed to nearly the same value.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c[i], 100.0 + i) << what << " C(" << i + 1 << ")";
    }

    workfile *wf = nullptr;
    // Points into the coefficient vector's own storage, so c[0] is C(1): a write through it sets a
    // starting value, and a read shows what a fit left behind.
    double *c = nullptr;
};

// --- Classes ---

TEST_F(Distributions, InvalidParametersAreNamedByCheckReady)
{
    // One invalid case per row, with the text expected for the offending parameter. The uniform
    // case has a = 3 above b = 2, each acceptable alone, and the message names a.
    const struct {
        std::unique_ptr<basic_dist> dist;
        const char *detail;
    } cases[] = {
        {std::make_unique<normal_dist>(0, -1, 1), "Normal Distribution: (sigma = -1)"},
        {std::make_unique<normal_dist>(naValue, 1, 1), "Normal Distribution: (mu = NA)"},
        {std::make_unique<uniform_dist>(3, 2, 1), "Uniform Distribution: (a = 3)"},
        {std::make_unique<logistic_dist>(1, 0, 1), "Logistic Distribution: (beta = 0)"},
        {std::make_unique<gamma_dist>(0, 2, -0.5, 1), "Gamma Distribution: (shape = -0.5)"},
        {std::make_unique<pareto_dist>(2, 0, 1), "Pareto Distribution: (k = 0)"},
        {std::make_unique<chisq_dist>(-3, 1), "Chi-square Distribution: (nu = -3)"},
    };
    for (const auto &test : cases) {
        // The previous case ended with an error set by checkReady, which would make the check for
        // a pending error below fail.
        clearError();
        EXPECT_EQ(test.dist->parametersValid(), 0) << test.detail;
        // The validity test itself raises nothing.
        (void)test.dist->invalidParameterText();
        EXPECT_FALSE(errorPending()) << test.detail;
        // checkReady is the call that turns an invalid parameter into an error, and it has to come
        // after the check that the two queries before it raised none.
        EXPECT_EQ(test.dist->checkReady(), 0) << test.detail;
        EXPECT_EQ(errorCode(), errInvalidParameter) << test.detail;
        EXPECT_EQ(errorDetail().toStdString(), test.detail);
    }
    clearError();
    normal_dist ready(0, 1, 1);
    EXPECT_EQ(ready.checkReady(), 1);
    EXPECT_FALSE(errorPending());
}

// An NA parameter is one to be estimated, and the free parameters are numbered from 0 without
// gaps. An index of -1 marks a fixed one. The driver puts its coefficients in this numbering, so a
// wrong index would send an estimate to another parameter.
TEST_F(Distributions, ParametersNamesMasksAndIndices)
{
    chisq_dist chisq(naValue, 1);
    EXPECT_EQ(chisq.parameterName(0, 1).toStdString(), "nu");
    EXPECT_EQ(chisq.parameterName(1, 1).toStdString(), "<bad param>");
    EXPECT_EQ(chisq.estimatedCount(), 1);
    EXPECT_EQ(chisq.parametersReady, 0);

    gamma_dist gamma(0, naValue, naValue, 1);
    EXPECT_EQ(gamma.parameterCount(), 3);
    EXPECT_EQ(gamma.estimatedCount(), 2);
    // Both scale and shape are free here, giving 1 + 2 = 3. With the scale fixed, as in the
    // Weibull case below, the shape's bit alone gives 2.
    EXPECT_EQ(gamma.estimatedMask(), 3);
    EXPECT_EQ(gamma.firstIndex(), -1);
    EXPECT_EQ(gamma.secondIndex(), 0);
    EXPECT_EQ(gamma.thirdIndex(), 1);
    EXPECT_EQ(gamma.parameterName(0, 1).toStdString(), "m*");
    EXPECT_EQ(gamma.parameterName(2, 1).toStdString(), "r");
    EXPECT_EQ(gamma.standardError(0), 0.0); // the location's covariance stays 0

    weibull_dist shapeOnly(0, 40, naValue, 1);
    EXPECT_EQ(shapeOnly.estimatedMask(), 2);
    EXPECT_EQ(shapeOnly.secondIndex(), -1);
    // The shape moves up to index 0 once the scale is fixed, while its bit in the mask stays the
    // same.
    EXPECT_EQ(shapeOnly.thirdIndex(), 0);

    extreme_max_dist scaleOnly(5, naValue, 1);
    EXPECT_EQ(scaleOnly.firstIndex(), -1);
    EXPECT_EQ(scaleOnly.secondIndex(), 0);
    EXPECT_EQ(scaleOnly.parameterName(0, 1).toStdString(), "m*");
    EXPECT_EQ(scaleOnly.parameterName(1, 1).toStdString(), "s");

    // With k = 1 the Pareto mean a k / (k - 1) does not exist, hence NA, while the median a
    // 2^(1/k) = 3 * 2 = 6 does.
    pareto_dist pareto(3, 1, 1);
    EXPECT_TRUE(isNA(pareto.mean()));
    EXPECT_DOUBLE_EQ(pareto.median(), 6.0);
    EXPECT_EQ(pareto.parameterText().toStdString(), "(3, 1)"); // fixed values in full
    // The star marks the free parameter, still NA before a fit. Next to it the fixed 2 is padded
    // and written with six decimals, unlike the short form above where both values are fixed.
    EXPECT_EQ(normal_dist(naValue, 2, 1).parameterText().toStdString(), "(    NA   *,  2.000000)");
}

TEST_F(Distributions, DistributionFunctionsFollowTheirClosedForms)
{
    // Each class at a point against its textbook form, and the quantile
    // inverting the cdf.
    const double x = 1.7;
    // The constants are standardised values of x = 1.7: (1.7 - 1) / 2 = 0.35, (1.7 - 0.5) / 2 =
    // 0.6 and 1.7 / 2 = 0.85. The point lies inside each support, including the Pareto's from 1.2
    // and the uniform's from 1 to 3.
    const struct {
        std::unique_ptr<basic_dist> dist;
        double cdf, density;
    } cases[] = {
        {std::make_unique<logistic_dist>(1, 2, 1), 1 / (1 + std::exp(-0.35)),
         std::exp(-0.35) / (2 * std::pow(1 + std::exp(-0.35), 2))},
        {std::make_unique<exponential_dist>(0.5, 2, 1), 1 - std::exp(-0.6), std::exp(-0.6) / 2},
        {std::make_unique<extreme_min_dist>(1, 2, 1), 1 - std::exp(-std::exp(0.35)),
         std::exp(0.35 - std::exp(0.35)) / 2},
        {std::make_unique<extreme_max_dist>(1, 2, 1), std::exp(-std::exp(-0.35)),
         std::exp(-0.35 - std::exp(-0.35)) / 2},
        // Gamma with shape 2: 1 - (1 + x/s) e^(-x/s); density x e^(-x/s) / s^2.
        {std::make_unique<gamma_dist>(0, 2, 2, 1), 1 - 1.85 * std::exp(-0.85),
         x * std::exp(-0.85) / 4},
        {std::make_unique<weibull_dist>(0, 2, 3, 1), 1 - std::exp(-std::pow(0.85, 3)),
         1.5 * 0.85 * 0.85 * std::exp(-std::pow(0.85, 3))},
        // Chi-square with 2 degrees of freedom is the exponential of mean 2.
        {std::make_unique<chisq_dist>(2, 1), 1 - std::exp(-0.85), std::exp(-0.85) / 2},
        {std::make_unique<pareto_dist>(1.2, 3, 1), 1 - std::pow(1.2 / x, 3),
         3 * std::pow(1.2, 3) / std::pow(x, 4)},
        {std::make_unique<uniform_dist>(1, 3, 1), 0.35, 0.5},
        {std::make_unique<normal_dist>(1, 2, 1), 0.5 * std::erfc(-0.35 / std::sqrt(2.0)),
         std::exp(-0.35 * 0.35 / 2) / std::sqrt(2 * pi) / 2},
    };
    for (const auto &test : cases) {
        const std::string name = test.dist->name().toStdString();
        EXPECT_TRUE(relativelyNear(test.dist->cdf(x), test.cdf, 1e-13)) << name;
        EXPECT_TRUE(relativelyNear(test.dist->density(x), test.density, 1e-13)) << name;
        // The round trip through the cdf checks quantiles without a table of their own. Its
        // tolerance is wider than that of the closed forms, leaving room for quantiles found by
        // iteration.
        for (double p : {0.05, 0.5, 0.9})
            EXPECT_TRUE(relativelyNear(test.dist->cdf(test.dist->quantile(p)), p, 1e-9)) << name;
        EXPECT_TRUE(relativelyNear(test.dist->median(), test.dist->quantile(0.5), 1e-9)) << name;
    }
    // A scale that is not positive gives NA without an error.
    EXPECT_TRUE(isNA(logistic_dist(0, -1, 1).cdf(0)));
    // A scale still to be estimated is treated like a negative one, and the density like the cdf:
    // the result is NA and no error is left pending.
    EXPECT_TRUE(isNA(extreme_min_dist(0, naValue, 1).density(0)));
    EXPECT_FALSE(errorPending());
}

// The generator is seeded once before the loop, so the cases share one stream. Adding, removing or
// reordering a case changes the draws of those after it.
TEST_F(Distributions, DrawsHaveTheMomentsOfTheirClass)
{
    // 100,000 draws at a fixed seed: the mean within 5 standard errors of the
    // class's mean, the variance within 5% of the class's variance.
    seedRandomGenerator(20261214);
    const int n = 100000;
    // Means and variances come from the closed forms. For the Pareto with a = 1 and k = 5 the mean
    // is 5 / 4 and the variance 5 / (4^2 * 3) = 5 / 48; for the uniform on 1 .. 3 the variance is
    // 2^2 / 12 = 1 / 3.
    const struct {
        std::unique_ptr<basic_dist> dist;
        double mean, variance;
    } cases[] = {
        {std::make_unique<normal_dist>(1, 2, 1), 1, 4},
        {std::make_unique<logistic_dist>(1, 2, 1), 1, pi * pi * 4 / 3},
        {std::make_unique<exponential_dist>(0.5, 2, 1), 2.5, 4},
        {std::make_unique<extreme_min_dist>(1, 2, 1), 1 - 2 * euler, pi * pi * 4 / 6},
        {std::make_unique<extreme_max_dist>(1, 2, 1), 1 + 2 * euler, pi * pi * 4 / 6},
        {std::make_unique<gamma_dist>(0, 2, 3, 1), 6, 12},
        {std::make_unique<weibull_dist>(0, 2, 3, 1), 2 * std::tgamma(4.0 / 3),
         4 * (std::tgamma(5.0 / 3) - std::pow(std::tgamma(4.0 / 3), 2))},
        {std::make_unique<chisq_dist>(5, 1), 5, 10},
        {std::make_unique<pareto_dist>(1, 5, 1), 1.25, 5.0 / 48},
        {std::make_unique<uniform_dist>(1, 3, 1), 2, 1.0 / 3},
    };
    for (const auto &test : cases) {
        double sum = 0;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const double value = test.dist->draw();
            sum += value;
            squares += value * value;
        }
        const double mean = sum / n;
        // The divisor is n and not n - 1; at 100,000 draws the difference is far below the 5%
        // allowed.
        const double variance = squares / n - mean * mean;
        const std::string name = test.dist->name().toStdString();
        // The standard error uses the theoretical variance. For the normal case it is 2 /
        // sqrt(100000) = 0.0063, so the mean may be off by about 0.032.
        EXPECT_NEAR(mean, test.mean, 5 * std::sqrt(test.variance / n)) << name;
        EXPECT_TRUE(relativelyNear(variance, test.variance, 0.05)) << name;
        // This compares the class's own mean() with the closed form and does not involve the
        // draws, hence the tight tolerance.
        EXPECT_TRUE(relativelyNear(test.dist->mean(), test.mean, 1e-14)) << name;
    }
}

// --- Exact estimates ---

TEST_F(Distributions, ExactEstimatesAndTheirCovariance)
{
    const Sample four({1, 2, 3, 4});
    // The squared deviations from 2.5 are 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by 3 because the
    // mean is estimated too.
    const double sd = std::sqrt(5.0 / 3.0); // divisor n - 1
    {
        normal_dist both(naValue, naValue, 1);
        EXPECT_EQ(both.fitIndex(four.data(), four.order), 1);
        EXPECT_DOUBLE_EQ(both.location, 2.5);
        EXPECT_DOUBLE_EQ(both.scale, sd);
        EXPECT_DOUBLE_EQ(both.standardError(0), sd / 2);
        // The standard error of sigma is sd / sqrt(2 (n - 1)), which is sd / sqrt(6) for four
        // values.
        EXPECT_DOUBLE_EQ(both.standardError(1), sd / std::sqrt(6.0));
        EXPECT_EQ(notes(both), std::vector<std::string>{
                                   "Method: Maximum Likelihood - d.f. corrected (Exact Solution)"});
        EXPECT_EQ(both.estimationStatus, 0);
    }
    {
        normal_dist sigmaOnly(0, naValue, 1);
        EXPECT_EQ(sigmaOnly.fitIndex(four.data(), four.order), 1);
        // With the mean fixed at 0 no degree of freedom is spent on it: (1 + 4 + 9 + 16) / 4 = 7.5
        // with divisor n. The method note accordingly lacks the words on the d.f. correction.
        EXPECT_DOUBLE_EQ(sigmaOnly.scale, std::sqrt(7.5));
        EXPECT_DOUBLE_EQ(sigmaOnly.standardError(1), std::sqrt(7.5 / 8));
        // The fixed mean has no standard error, and here that is reported as NA, unlike the fixed
        // gamma location above, whose value before a fit is 0.
        EXPECT_TRUE(isNA(sigmaOnly.standardError(0)));
        EXPECT_EQ(notes(sigmaOnly),
                  std::vector<std::string>{"Method: Maximum Likelihood (Exact Solution)"});
    }
    {
        const Sample meanTwo({0.5, 1.5, 2.5, 3.5});
        exponential_dist scaleOnly(0, naValue, 1);
        EXPECT_EQ(scaleOnly.fitIndex(meanTwo.data(), meanTwo.order), 1);
        EXPECT_DOUBLE_EQ(scaleOnly.scale, 2.0);
        EXPECT_DOUBLE_EQ(scaleOnly.standardError(1), 1.0); // mu^2 / n = 1
        // With both free the location is the smallest value, 0.5, and the scale the mean distance
        // from it, 2 - 0.5 = 1.5. With the location held at 0 the same data gave 2.
        exponential_dist both(naValue, naValue, 1);
        EXPECT_EQ(both.fitIndex(meanTwo.data(), meanTwo.order), 1);
        EXPECT_DOUBLE_EQ(both.location, 0.5);
        EXPECT_DOUBLE_EQ(both.scale, 1.5);
        EXPECT_DOUBLE_EQ(both.standardError(0), 1.5 / 4);
        EXPECT_DOUBLE_EQ(both.standardError(1), 1.5 * std::sqrt(0.25 + 1.0 / 16 + 1.0 / 64));
    }
    {
        // w = 6, n = 4: c = 36 / (25 * 6) = 0.24; variances n c, covariance c.
        const Sample ends({4, 1, 7, 2});
        // The data are not sorted and the order is the plain 0, 1, 2, 3, so the fit has to search
        // for the end points 1 and 7 instead of taking the first and last element.
        uniform_dist both(naValue, naValue, 1);
        EXPECT_EQ(both.fitIndex(ends.data(), ends.order), 1);
        EXPECT_EQ(both.lower, 1.0);
        EXPECT_EQ(both.upper, 7.0);
        EXPECT_DOUBLE_EQ(*both.covariance.elementAddress(0, 0), 0.96);
        EXPECT_DOUBLE_EQ(*both.covariance.elementAddress(1, 1), 0.96);
        EXPECT_DOUBLE_EQ(*both.covariance.elementAddress(0, 1), 0.24);
    }
    {
        // Pareto (a = 2, k = 3) draws by inversion at a fixed seed: k = n / sum ln(x/a).
        seedRandomGenerator(7);
        // Inverting F(x) = 1 - (a / x)^k gives x = a (1 - u)^(-1/k), here with a = 2 and k = 3.
        std::vector<double> draws(5000);
        for (double &value : draws)
            value = 2 * std::pow(1 - drawUniform(0, 1), -1.0 / 3);
        const Sample paretoData(draws);
        pareto_dist both(naValue, naValue, 1);
        EXPECT_EQ(both.fitIndex(paretoData.data(), paretoData.order), 1);
        // The estimate of a is the sample minimum and not the true 2, so the logs below are taken
        // relative to this minimum as well.
        const double minimum = *std::min_element(draws.begin(), draws.end());
        double logs = 0;
        for (double value : draws)
            logs += std::log(value / minimum);
        EXPECT_DOUBLE_EQ(both.minimum, minimum);
        EXPECT_TRUE(relativelyNear(both.shape, 5000 / logs, 1e-14));
        // The count is held as a double because the products below, such as (n - 2)^2 (n - 3) with
        // about 1.2e11, do not fit a 32-bit int.
        const double n = 5000;
        const double k = both.shape;
        EXPECT_TRUE(relativelyNear(*both.covariance.elementAddress(1, 1),
                                   k * k * n * n / ((n - 2) * (n - 2) * (n - 3)), 1e-14));
        // The sample minimum is Pareto (a, n k): its variance
        // a^2 m / ((m - 1)^2 (m - 2)), m = n k, about 1.8e-8 a^2 here. Its two
        // moments through log-gamma differences would lose about 1% of it.
        const double m = n * k;
        EXPECT_TRUE(relativelyNear(*both.covariance.elementAddress(0, 0),
                                   minimum * minimum * m / ((m - 1) * (m - 1) * (m - 2)), 1e-13));
    }
}

// --- Maximum likelihood ---

TEST_F(Distributions, MaximumLikelihoodReachesTheRootsOfTheScoreEquations)
{
    const std::map<std::string, double> reference = readReference();
    // A missing key fails the test under its name and returns NA, so the remaining cases still run
    // and the end iterator is not dereferenced.
    const auto at = [&reference](const std::string &key) {
        const auto found = reference.find(key);
        EXPECT_NE(found, reference.end()) << key;
        return found == reference.end() ? naValue : found->second;
    };
    const Sample precip(readColumn("precip.csv"));
    const Sample nile(readColumn("nile.csv"));
    // A case refers to its sample without owning it, so the samples have to be declared before the
    // table. The parameter numbers are 0 for location, 1 for scale and 2 for shape; the
    // chi-square's nu is its parameter 0.
    struct Case {
        const char *name;
        std::unique_ptr<basic_dist> dist;
        const Sample &data;
        std::vector<std::pair<int, std::string>> parameters; // parameter, reference name
    };
    // The Weibull case has to stay first: the log likelihood check after the loop uses cases[0]
    // with the precip data, and relies on the loop having fitted it.
    Case cases[] = {
        {"precip_weibull",
         std::make_unique<weibull_dist>(0, naValue, naValue, 1),
         precip,
         {{1, "scale"}, {2, "shape"}}},
        {"precip_gamma",
         std::make_unique<gamma_dist>(0, naValue, naValue, 1),
         precip,
         {{1, "scale"}, {2, "shape"}}},
        {"precip_chisq", std::make_unique<chisq_dist>(naValue, 1), precip, {{0, "nu"}}},
        {"nile_logistic",
         std::make_unique<logistic_dist>(naValue, naValue, 1),
         nile,
         {{0, "mu"}, {1, "s"}}},
        {"nile_extreme_max",
         std::make_unique<extreme_max_dist>(naValue, naValue, 1),
         nile,
         {{0, "m"}, {1, "s"}}},
        {"nile_extreme_min",
         std::make_unique<extreme_min_dist>(naValue, naValue, 1),
         nile,
         {{0, "m"}, {1, "s"}}},
    };
    for (Case &test : cases) {
        clearError();
        // The C word sets the convergence tolerance, as the settings note in the next test shows.
        // It is tight so that the error of stopping early stays below the 1e-8 allowed against the
        // reference.
        setWords(*test.dist, {"C=1e-10", "M=500"});
        EXPECT_EQ(test.dist->fitIndex(test.data.data(), test.data.order), 1) << test.name;
        EXPECT_EQ(test.dist->estimationStatus, 0) << test.name;
        for (const auto &[parameter, key] : test.parameters) {
            const std::string prefix = std::string(test.name) + ",";
            EXPECT_TRUE(
                relativelyNear(test.dist->parameterValue(parameter), at(prefix + key), 1e-8))
                << test.name << " " << key;
            // Standard errors get a wider tolerance than the estimates, since they come from the
            // covariance matrix and carry its rounding as well.
            EXPECT_TRUE(
                relativelyNear(test.dist->standardError(parameter), at(prefix + "se_" + key), 1e-6))
                << test.name << " se " << key;
        }
        expectCoefficientsKept(test.name);
    }
    // The log likelihood of the table: sum of ln f at the estimates.
    EXPECT_TRUE(relativelyNear(cases[0].dist->logLikelihoodAt(precip.data(), precip.order),
                               at("precip_weibull,loglik"), 1e-12));
}

// The notes appear in a fixed order, so these tests address them by position: method, settings,
// initial values, then convergence and covariance. Code elsewhere in this file also relies on
// index 2 being the starting values.
TEST_F(Distributions, DriverNotesFollowTheOptionWords)
{
    const Sample precip(readColumn("precip.csv"));
    {
        gamma_dist gamma(0, naValue, naValue, 1);
        setWords(gamma, {"C=1e-10", "M=500", "SHOWOPTS"});
        ASSERT_EQ(gamma.fitIndex(precip.data(), precip.order), 1);
        const std::vector<std::string> lines = notes(gamma);
        // This has to be an ASSERT, because the lines below index up to lines[4].
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Method: Maximum Likelihood (Marquardt)");
        EXPECT_EQ(lines[1], "Estimation settings: tol=1.0E-10");
        // The moment start: shape sqrt(v / mean), scale mean / shape.
        EXPECT_EQ(lines[2], "Initial Values: C(1)=15.1413, C(2)=2.30400");
        // rfind with position 0 is a test for a prefix. The number of iterations that follows is
        // left open, as it may change without the estimates being wrong.
        EXPECT_EQ(lines[3].rfind("Convergence achieved after ", 0), 0u) << lines[3];
        EXPECT_EQ(lines[4], "Covariance matrix computed using second derivatives");
    }
    {
        // "S" starts from the user's C(1), C(2); "B" runs BHHH steps.
        c[0] = 35;
        // These starts differ from the marks of SetUp, so the initial values note can show that
        // they were read from C and not computed from the data.
        c[1] = 2.5;
        weibull_dist weibull(0, naValue, naValue, 1);
        setWords(weibull, {"C=1e-10", "M=500", "B", "S", "SHOWOPTS"});
        ASSERT_EQ(weibull.fitIndex(precip.data(), precip.order), 1);
        const std::vector<std::string> lines = notes(weibull);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Method: Maximum Likelihood (BHHH)");
        EXPECT_EQ(lines[2], "Initial Values: C(1)=35.0000, C(2)=2.50000");
        // The BHHH steps from the user's start have to reach the maximum itself; a fit that
        // stopped early would miss the fixed value at this tolerance.
        EXPECT_TRUE(relativelyNear(weibull.scale, 39.08437124721359, 1e-7));
        // The user's 35 and 2.5 have to come back, although the same coefficients held the
        // iterates during the fit.
        EXPECT_EQ(c[0], 35);
        EXPECT_EQ(c[1], 2.5);
    }
}

// Each block leaves the driver by another exit: nothing to estimate, a start that cannot be
// evaluated, a domain error at an observation, and a user break. On each of them C has to hold
// what it held before the call.
TEST_F(Distributions, DriverGivesTheCoefficientsBackOnEveryPath)
{
    const Sample precip(readColumn("precip.csv"));
    {
        // Nothing to estimate: status 3, no notes, C untouched.
        weibull_dist fixed(0, 40, 3, 1);
        // The handler is created and released by hand because the test calls the driver directly,
        // to see its status 3 instead of the 0 or 1 of fitIndex.
        fixed.createHandler(precip.data(), precip.order);
        EXPECT_EQ(fixed.handler->runMaximumLikelihood(nullptr), 3);
        fixed.releaseHandler();
        EXPECT_EQ(fixed.noteCount, 0);
        expectCoefficientsKept("fixed");
    }
    {
        // Negative starting values: 188 naming the distribution.
        c[0] = 900;
        c[1] = -5;
        logistic_dist logistic(naValue, naValue, 1);
        setWords(logistic, {"S"});
        EXPECT_EQ(logistic.fitIndex(precip.data(), precip.order), 0);
        EXPECT_EQ(errorCode(), errInvalidParameter);
        EXPECT_EQ(errorDetail().toStdString(),
                  "Logistic distribution. Unable to evaluate likelihood at starting values.");
        EXPECT_EQ(c[0], 900);
        EXPECT_EQ(c[1], -5);
        // The covariance note is present although the fit failed, so the last note alone does not
        // tell that a fit succeeded.
        EXPECT_EQ(notes(logistic).back(), "Covariance matrix computed using second derivatives");
        clearError();
        // Puts the marks of SetUp back, since the break block at the end checks C(1) .. C(4)
        // against them.
        c[0] = 100;
        c[1] = 101;
    }
    {
        // A start that puts observations outside the support: 612 at the observation.
        c[0] = 1;
        // With m = 1 and s = 0.01 an observation of 50 has z = 4900, and e^4900 overflows a
        // double, so its likelihood is 0. The leading 1 in the message is the number of the first
        // observation.
        c[1] = 0.01;
        extreme_min_dist extreme(naValue, naValue, 1);
        setWords(extreme, {"S"});
        EXPECT_EQ(extreme.fitIndex(precip.data(), precip.order), 0);
        EXPECT_EQ(errorCode(), errNonPositiveLikelihood);
        EXPECT_EQ(errorDetail().toStdString(),
                  "1: possible domain error for data or parameters from assumed distribution");
        EXPECT_EQ(c[0], 1);
        EXPECT_EQ(c[1], 0.01);
        clearError();
        c[0] = 100;
        c[1] = 101;
    }
    {
        // A user break met by the pump of the score pass.
        gamma_dist gamma(0, naValue, naValue, 1);
        // The request is made before the fit starts, so the break is met during the fit without
        // any timing in the test.
        platform::requestBreak();
        EXPECT_EQ(gamma.fitIndex(precip.data(), precip.order), 0);
        EXPECT_EQ(errorCode(), errUserBreak);
        clearError();
        (void)platform::takeBreakRequest();
        expectCoefficientsKept("break");
    }
}

// Calls the score pass without the driver. The test therefore does the driver's preparation
// itself: it gives the handler its coefficient list and writes the parameter values into C before
// the pass.
TEST_F(Distributions, MomentMatrixCornerCountsTheObservations)
{
    // Two NA values among six: the corner is 4, the first row sums the scores.
    const Sample data({1.5, naValue, 2.5, 0.7, naValue, 3.1});
    extreme_max_dist dist(naValue, naValue, 1);
    DistHandler handler(dist, data.data(), data.order);
    handler.coefficients = std::make_unique<coef_list>(2);
    handler.coefficients->addCoefficientRange(2, 1);
    c[0] = 1.2;
    c[1] = 0.8;
    // Order 3 is one row for the count and the score sums, plus one for each of the two
    // parameters.
    TriangularMatrix moments(3);
    DistHandler::accumulateScores(&handler, &moments);
    EXPECT_EQ(*moments.elementAddress(0, 0), 4.0);
    double locationScores = 0;
    double curvature = 0;
    for (double x : {1.5, 2.5, 0.7, 3.1}) {
        // The expected sums leave out the two NA elements. For x = 1.5, z = 0.3 / 0.8 = 0.375, and
        // its score for the location is (1 - e^-0.375) / 0.8.
        const double z = (x - 1.2) / 0.8;
        locationScores += (1 - std::exp(-z)) / 0.8;
        curvature += std::exp(-z) / 0.64;
    }
    EXPECT_NEAR(*moments.elementAddress(0, 1), locationScores, 1e-13);
    // The parameter block holds the negative second derivative, e^-z / s^2 with s^2 = 0.64, and
    // not the squared score.
    EXPECT_NEAR(*moments.elementAddress(1, 1), curvature, 1e-13);
}

// --- Starts and failures ---

TEST_F(Distributions, StartsAndDataChecks)
{
    {
        // The zero stands second, and the message begins with 2: observations are counted from 1
        // there and from 0 in the order.
        const Sample withZero({3, 0, 2});
        weibull_dist weibull(0, naValue, naValue, 1);
        EXPECT_EQ(weibull.fitIndex(withZero.data(), withZero.order), 0);
        EXPECT_EQ(errorCode(), errNonPositiveLikelihood);
        EXPECT_EQ(errorDetail().toStdString(), "2: data must be positive for Weibull distribution");
        clearError();
        chisq_dist chisq(naValue, 1);
        EXPECT_EQ(chisq.fitIndex(withZero.data(), withZero.order), 0);
        EXPECT_EQ(errorDetail().toStdString(),
                  "2: data must be positive for Chi-Square distribution");
        clearError();
    }
    {
        // A flat probability plot (equal values): the start is 0.1 and 0.1.
        const Sample flat({2, 2, 2, 2});
        double scale = 0;
        double shape = 0;
        EXPECT_FALSE(weibull_dist::plotStart(flat.data(), flat.order, scale, shape));
        weibull_dist weibull(0, naValue, naValue, 1);
        // Equal values have no finite maximum, as the likelihood keeps growing with the shape. The
        // outcome of the fit is therefore ignored and its error cleared; what counts is the note
        // with the starting values.
        setWords(weibull, {"M=1", "SHOWOPTS"});
        (void)weibull.fitIndex(flat.data(), flat.order);
        clearError();
        ASSERT_GE(weibull.noteCount, 3);
        EXPECT_EQ(weibull.noteLines[2].toStdString(), "Initial Values: C(1)=0.10000, C(2)=0.10000");
        expectCoefficientsKept("flat");
    }
    {
        // Only m free: m = mean -/+ Gamma'(1) s' with s' the moment scale, s kept.
        const double sPrime = std::sqrt(6.0) * 3 / pi;
        extreme_min_dist minimum(naValue, 2, 1);
        minimum.momentStart(10, 3);
        // s' = sqrt(6) * 3 / pi = 2.339, so the start is 10 + 1.350 = 11.350 for the minimum and
        // 8.650 for the maximum. The fixed scale 2 must neither enter the shift nor be replaced by
        // s'.
        EXPECT_DOUBLE_EQ(minimum.location, 10 + euler * sPrime);
        EXPECT_EQ(minimum.scale, 2);
        extreme_max_dist maximum(naValue, 2, 1);
        maximum.momentStart(10, 3);
        EXPECT_DOUBLE_EQ(maximum.location, 10 - euler * sPrime);
    }
    {
        // The mean is -2, so the variance over the mean, whose root is the starting shape, is
        // negative. The gamma fit reports this for the sample as a whole, not at one observation
        // as the Weibull fit does.
        const Sample negative({-3, -1, -2});
        gamma_dist gamma(0, naValue, naValue, 1);
        EXPECT_EQ(gamma.fitIndex(negative.data(), negative.order), 0);
        EXPECT_EQ(errorCode(), errCannotComputeLikelihood);
        clearError();
        // The data are positive and valid for a Weibull fit, so the internal error comes from the
        // free location alone.
        weibull_dist locationFree(naValue, naValue, naValue, 1);
        const Sample positive({3, 1, 2, 5});
        EXPECT_EQ(locationFree.fitIndex(positive.data(), positive.order), 0);
        EXPECT_EQ(errorCode(), errInternal);
        clearError();
    }
    {
        // Two observations for two free parameters are refused as too few.
        const Sample two({1, 2});
        logistic_dist logistic(naValue, naValue, 1);
        EXPECT_EQ(logistic.fitIndex(two.data(), two.order), 0);
        EXPECT_EQ(errorCode(), errInsufficientObservations);
        clearError();
        edfTests tests;
        const Sample constant({4, 4, 4, 4});
        normal_dist normal(naValue, naValue, 1);
        // The zero variance is met on the way to the EDF statistics, and the error detail says
        // which result could not be computed.
        normal.testSeries(tests, constant.data(), constant.order);
        EXPECT_EQ(errorCode(), errZeroVariance);
        EXPECT_EQ(errorDetail().toStdString(), "- unable to compute EDF test statistics.");
        clearError();
    }
}

} // namespace
} // namespace zolvin
