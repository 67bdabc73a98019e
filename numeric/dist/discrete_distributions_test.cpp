// discrete_distributions_test.cpp: the binomial, Poisson and negative binomial families against
// exact sums of their probabilities, the quantile search, the edges and errors, and draws by seed.
#include "numeric/dist/discrete_distributions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/misc/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zolvin {
namespace {

class DiscreteDistributions : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// Binomial probabilities by the recursion f(0) = (1 - p)^n,
// f(k + 1) = f(k) (n - k) / (k + 1) p / (1 - p), independent of the log-gamma route.
std::vector<double> binomialProbabilities(int n, double p)
{
    std::vector<double> f(n + 1);
    f[0] = std::pow(1.0 - p, n);
    for (int k = 0; k < n; ++k)
        f[k + 1] = f[k] * (n - k) / (k + 1.0) * p / (1.0 - p);
    return f;
}

// Poisson probabilities by f(0) = e^-m, f(k + 1) = f(k) m / (k + 1).
std::vector<double> poissonProbabilities(int count, double mean)
{
    std::vector<double> f(count);
    f[0] = std::exp(-mean);
    for (int k = 0; k + 1 < count; ++k)
        f[k + 1] = f[k] * mean / (k + 1.0);
    return f;
}

// Negative binomial probabilities by f(0) = p^n, f(x + 1) = f(x) (x + n) / (x + 1) (1 - p).
std::vector<double> negativeBinomialProbabilities(int count, double n, double p)
{
    std::vector<double> f(count);
    f[0] = std::pow(p, n);
    for (int x = 0; x + 1 < count; ++x)
        f[x + 1] = f[x] * (x + n) / (x + 1.0) * (1.0 - p);
    return f;
}

// Running sums.
std::vector<double> cumulated(std::vector<double> f)
{
    for (size_t k = 1; k < f.size(); ++k)
        f[k] += f[k - 1];
    return f;
}

// The smallest k with cdf[k] >= q, by a linear scan.
double smallestAtLeast(const std::vector<double> &cdf, double q)
{
    for (size_t k = 0; k < cdf.size(); ++k)
        if (cdf[k] >= q)
            return static_cast<double>(k);
    return naValue;
}

TEST_F(DiscreteDistributions, BinomialAgainstExactSums)
{
    // Binomial(10, 0.3), exact rational sums (Python fractions):
    // P(X = 3) = 120 (0.3)^3 (0.7)^7 = 0.266827932, P(X <= 3) = 0.6496107184,
    // P(X = 0) = 0.7^10 = 0.0282475249.
    EXPECT_NEAR(binomialDensity(3, 10, 0.3), 0.266827932, 1e-14);
    EXPECT_NEAR(binomialDensity(0, 10, 0.3), 0.0282475249, 1e-15);
    EXPECT_NEAR(binomialCdf(3, 10, 0.3), 0.6496107184, 1e-13);
    EXPECT_NEAR(binomialCdf(3.7, 10, 0.3), 0.6496107184, 1e-13);
    struct Case {
        int n;
        double p;
    };
    for (const Case c : {Case{10, 0.3}, Case{1, 0.5}, Case{40, 0.05}, Case{200, 0.62}}) {
        const std::vector<double> f = binomialProbabilities(c.n, c.p);
        const std::vector<double> cdf = cumulated(f);
        for (int k = 0; k <= c.n; ++k) {
            EXPECT_NEAR(binomialDensity(k, c.n, c.p), f[k], 1e-12 * (1.0 + f[k]))
                << c.n << " " << c.p << " " << k;
            EXPECT_NEAR(binomialCdf(k, c.n, c.p), cdf[k], 1e-12) << c.n << " " << c.p << " " << k;
        }
        // Quantiles against a linear scan of the exact cdf, avoiding q within
        // rounding of a step.
        for (double q : {0.001, 0.02, 0.1, 0.25, 0.5, 0.6, 0.75, 0.9, 0.99, 0.9999}) {
            const double expected = smallestAtLeast(cdf, q);
            const double k = expected;
            if (std::fabs(cdf[static_cast<int>(k)] - q) < 1e-10)
                continue;
            EXPECT_EQ(binomialQuantile(q, c.n, c.p), expected) << c.n << " " << c.p << " " << q;
        }
    }
    EXPECT_FALSE(errorPending());
    // The table of Binomial(10, 0.3): F(3) = 0.6496 < 0.65 <= F(4) = 0.8497.
    EXPECT_EQ(binomialQuantile(0.65, 10, 0.3), 4.0);
    EXPECT_EQ(binomialQuantile(0.6496, 10, 0.3), 3.0);
}

TEST_F(DiscreteDistributions, PoissonAgainstExactSums)
{
    // P(X <= 2) for mean 2 is e^-2 (1 + 2 + 2) = 5 e^-2.
    EXPECT_NEAR(poissonCdf(2, 2), 5.0 * std::exp(-2.0), 1e-14);
    EXPECT_NEAR(poissonCdf(2.9, 2), 5.0 * std::exp(-2.0), 1e-14);
    EXPECT_DOUBLE_EQ(poissonDensity(1, 3.5), 3.5 * std::exp(-3.5));
    EXPECT_DOUBLE_EQ(poissonDensity(0, 3.5), std::exp(-3.5));
    EXPECT_DOUBLE_EQ(poissonCdf(0.5, 3), std::exp(-3.0));
    EXPECT_EQ(poissonCdf(-0.5, 3), 0.0);
    EXPECT_EQ(poissonDensity(2.5, 3), 0.0);
    for (double mean : {0.2, 2.0, 7.5, 60.0}) {
        const std::vector<double> f = poissonProbabilities(200, mean);
        const std::vector<double> cdf = cumulated(f);
        for (int k = 0; k < 120; ++k) {
            EXPECT_NEAR(poissonDensity(k, mean), f[k], 1e-12 * (1.0 + f[k])) << mean << " " << k;
            EXPECT_NEAR(poissonCdf(k, mean), cdf[k], 1e-12) << mean << " " << k;
        }
        for (double q : {0.001, 0.1, 0.3, 0.5, 0.8, 0.95, 0.999999}) {
            const double expected = smallestAtLeast(cdf, q);
            if (std::fabs(cdf[static_cast<int>(expected)] - q) < 1e-10)
                continue;
            EXPECT_EQ(poissonQuantile(q, mean), expected) << mean << " " << q;
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(DiscreteDistributions, NegativeBinomialAgainstExactSums)
{
    // n = 2, p = 0.4: f(x) = (x + 1) 0.16 0.6^x; F(0) = 0.16, F(1) = 0.352, F(2) = 0.5248.
    EXPECT_NEAR(negativeBinomialDensity(1, 2, 0.4), 0.192, 1e-14);
    EXPECT_NEAR(negativeBinomialCdf(2, 2, 0.4), 0.5248, 1e-14);
    EXPECT_EQ(negativeBinomialQuantile(0.5, 2, 0.4), 2.0);
    EXPECT_EQ(negativeBinomialQuantile(0.35, 2, 0.4), 1.0);
    // Geometric (n = 1, p = 0.3): F(x) = 1 - 0.7^(x + 1), F(0) = 0.3, F(1) = 0.51.
    // Its mean (1 - p) / p = 7/3 is not an integer, which gives a fractional
    // upper start to the search.
    EXPECT_EQ(negativeBinomialQuantile(0.5, 1, 0.3), 1.0);
    EXPECT_EQ(negativeBinomialQuantile(0.52, 1, 0.3), 2.0);
    // Searches that start from a fractional upper bracket and must widen it:
    // 1 - 0.7^9 = 0.9596 is the first value of F at or above 0.95, so 8; for
    // p = 0.9, F(1) = 1 - 0.1^2 = 0.99, so 1 (an unrounded search gives 8.33,
    // and error 63 for the second).
    EXPECT_EQ(negativeBinomialQuantile(0.95, 1, 0.3), 8.0);
    EXPECT_EQ(negativeBinomialQuantile(0.95, 1, 0.9), 1.0);
    struct Case {
        double n, p;
    };
    for (const Case c :
         {Case{2, 0.4}, Case{1, 0.3}, Case{2.5, 0.7}, Case{0.6, 0.15}, Case{30, 0.5}}) {
        const std::vector<double> f = negativeBinomialProbabilities(400, c.n, c.p);
        const std::vector<double> cdf = cumulated(f);
        for (int x = 0; x < 60; ++x) {
            EXPECT_NEAR(negativeBinomialDensity(x, c.n, c.p), f[x], 1e-12 * (1.0 + f[x]))
                << c.n << " " << c.p << " " << x;
            EXPECT_NEAR(negativeBinomialCdf(x, c.n, c.p), cdf[x], 1e-12)
                << c.n << " " << c.p << " " << x;
        }
        for (double q : {0.01, 0.2, 0.5, 0.7, 0.9, 0.999}) {
            const double expected = smallestAtLeast(cdf, q);
            // Near a tie the summed reference itself is ambiguous (n = 30, p =
            // 1/2 has P(X <= 29) = 1/2 exactly); ties have their own test.
            const int k = static_cast<int>(expected);
            if (std::fabs(cdf[k] - q) < 1e-10 || (k > 0 && std::fabs(cdf[k - 1] - q) < 1e-10))
                continue;
            EXPECT_EQ(negativeBinomialQuantile(q, c.n, c.p), expected)
                << c.n << " " << c.p << " " << q;
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(DiscreteDistributions, EdgesAndErrors)
{
    // Values at the edges; no error expected.
    EXPECT_EQ(binomialCdf(3, 3, 0.4), 1.0);
    EXPECT_EQ(binomialCdf(-1, 3, 0.4), 0.0);
    EXPECT_EQ(binomialCdf(2, 3, 0.0), 1.0);
    EXPECT_EQ(binomialCdf(2, 3, 1.0), 0.0);
    EXPECT_EQ(binomialQuantile(0.5, 10, 0), 0.0);
    EXPECT_EQ(binomialQuantile(0.5, 10, 1), 10.0);
    EXPECT_EQ(binomialQuantile(0.0, 10, 0.3), 0.0);
    EXPECT_EQ(binomialQuantile(1.0, 10, 0.3), 10.0);
    // 0.01 < P(X = 0) = 0.0282 and 1 - 0.999999 < P(X = 10) = 5.9e-6.
    EXPECT_EQ(binomialQuantile(0.01, 10, 0.3), 0.0);
    EXPECT_EQ(binomialQuantile(0.999999, 10, 0.3), 10.0);
    EXPECT_EQ(binomialDensity(2.5, 10, 0.3), 0.0);
    EXPECT_EQ(binomialDensity(11, 10, 0.3), 0.0);
    EXPECT_EQ(negativeBinomialQuantile(0.5, 2, 1), 0.0);
    EXPECT_EQ(negativeBinomialCdf(-0.5, 2, 0.5), 0.0);
    EXPECT_FALSE(errorPending());

    // NA in gives NA out without an error.
    for (double value :
         {binomialDensity(naValue, 3, 0.4), binomialCdf(naValue, 3, 0.4),
          binomialQuantile(naValue, 3, 0.4), poissonDensity(naValue, 2), poissonCdf(naValue, 2),
          poissonQuantile(naValue, 2), negativeBinomialDensity(naValue, 2, 0.5),
          negativeBinomialCdf(naValue, 2, 0.5), poissonCdf(2, naValue)})
        EXPECT_TRUE(isNA(value));
    EXPECT_FALSE(errorPending());

    // Failures: the value is NA and the first check decides the code.
    struct Case {
        const char *name;
        double (*call)();
        int code;
    };
    const Case cases[] = {
        {"binomialDensity n 2.5", [] { return binomialDensity(1, 2.5, 0.3); }, 606},
        {"binomialDensity n -1", [] { return binomialDensity(1, -1, 0.3); }, 603},
        {"binomialCdf p 1.2", [] { return binomialCdf(1, 5, 1.2); }, 605},
        {"binomialQuantile q 1.5", [] { return binomialQuantile(1.5, 5, 0.5); }, 605},
        {"poissonDensity mean 0", [] { return poissonDensity(1, 0); }, 603},
        {"poissonQuantile p 0", [] { return poissonQuantile(0, 3); }, 60},
        {"poissonQuantile p 1", [] { return poissonQuantile(1, 3); }, 60},
        {"negativeBinomialDensity p 0", [] { return negativeBinomialDensity(1, 2, 0); }, 605},
        {"negativeBinomialCdf n 0", [] { return negativeBinomialCdf(1, 0, 0.5); }, 603},
        {"negativeBinomialQuantile q 0", [] { return negativeBinomialQuantile(0, 2, 0.5); }, 60},
        {"negativeBinomialQuantile p 0", [] { return negativeBinomialQuantile(0.5, 2, 0); }, 60},
        {"drawBinomial p -0.1", [] { return drawBinomial(10, -0.1); }, 605},
        {"drawPoisson mean -1", [] { return drawPoisson(-1); }, 603},
        {"drawNegativeBinomial p 0", [] { return drawNegativeBinomial(2, 0); }, 605},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_TRUE(isNA(c.call())) << c.name;
        EXPECT_EQ(errorCode(), c.code) << c.name;
    }
}

// A cdf of steps at the integers with F(k) = (k + 1) / 10 on 0..9, for the search.
double tenthsCdf(double x, double, double)
{
    if (x < 0.0)
        return 0.0;
    return (std::min(std::floor(x), 9.0) + 1.0) / 10.0;
}

TEST_F(DiscreteDistributions, InvertDiscreteCdf)
{
    struct Case {
        double p, upper, lower, expected;
    };
    const Case cases[] = {
        {0.35, 3, 2, 3},     // cdf(lower) < p < cdf(upper): the upper bracket
        {0.3, 3, 2, 2},      // cdf(lower) = p: the lower bracket itself
        {0.4, 3, 2, 3},      // cdf(upper) = p
        {0.05, 5, 0, 0},     // a lower bracket of 0 with its cdf above p
        {0.95, 2, 1, 9},     // widened upwards 2, 4, 8, 16, then halved
        {0.15, 9, 8, 1},     // widened downwards to 0, then halved
        {0.55, 3.4, 1.6, 5}, // fractional brackets are rounded outwards
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(invertDiscreteCdf(tenthsCdf, c.p, c.upper, c.lower, 0, 0), c.expected) << c.p;
        EXPECT_FALSE(errorPending()) << c.p;
    }
    // A p that the cdf never reaches cannot be bracketed: 63.
    EXPECT_TRUE(isNA(invertDiscreteCdf(tenthsCdf, 1.5, 2, 1, 0, 0)));
    EXPECT_EQ(errorCode(), errLossOfPrecision);
    clearError();
    EXPECT_TRUE(isNA(invertDiscreteCdf(tenthsCdf, 0.5, naValue, 1, 0, 0)));
    EXPECT_FALSE(errorPending());
    setErrorCode(errOverflow);
    EXPECT_TRUE(isNA(invertDiscreteCdf(tenthsCdf, 0.5, 2, 1, 0, 0)));
}

// Mean and variance of count draws.
struct Moments {
    double mean, variance;
};
Moments drawMoments(double (*draw)(), int count)
{
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double x = draw();
        sum += x;
        sumSquares += x * x;
    }
    const double mean = sum / count;
    return {mean, sumSquares / count - mean * mean};
}

TEST_F(DiscreteDistributions, DrawsBySeed)
{
    selectRandomGenerator(mersenneTwisterType);
    // One family per branch of each draw, with the family's mean and variance:
    // binomial np and np(1 - p), Poisson m and m, negative binomial n(1 - p)/p
    // and n(1 - p)/p^2. The sample mean must fall within 4.5 standard errors.
    struct Case {
        const char *name;
        double (*draw)();
        double mean, variance;
    };
    const Case cases[] = {
        {"binomial counted", [] { return drawBinomial(10, 0.3); }, 3.0, 2.1},
        {"binomial multiplied", [] { return drawBinomial(100, 0.005); }, 0.5, 0.4975},
        {"binomial rejection", [] { return drawBinomial(100, 0.3); }, 30.0, 21.0},
        {"binomial reflected", [] { return drawBinomial(60, 0.8); }, 48.0, 9.6},
        {"poisson multiplied", [] { return drawPoisson(3.0); }, 3.0, 3.0},
        {"poisson rejection", [] { return drawPoisson(40.0); }, 40.0, 40.0},
        {"negative binomial", [] { return drawNegativeBinomial(2, 0.4); }, 3.0, 7.5},
    };
    constexpr int count = 40000;
    for (const Case &c : cases) {
        seedRandomGenerator(20261212);
        const Moments moments = drawMoments(c.draw, count);
        EXPECT_NEAR(moments.mean, c.mean, 4.5 * std::sqrt(c.variance / count)) << c.name;
        EXPECT_NEAR(moments.variance, c.variance, 0.1 * c.variance) << c.name;
    }
    // The same seed gives the same draws; every draw is an integer in range.
    seedRandomGenerator(77);
    std::vector<double> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(drawBinomial(100, 0.3));
    seedRandomGenerator(77);
    for (int i = 0; i < 50; ++i) {
        const double x = drawBinomial(100, 0.3);
        EXPECT_EQ(x, first[i]);
        EXPECT_EQ(x, std::floor(x));
        EXPECT_TRUE(x >= 0 && x <= 100);
    }
    // The rejection branch reproduces the probabilities: P(X = 30) for
    // Binomial(100, 0.3) is 0.0867838 (recursion above), and P(X = 40) for
    // Poisson(40) 0.0629336; frequencies within 4.5 standard errors.
    seedRandomGenerator(5);
    const double binomialP30 = binomialProbabilities(100, 0.3)[30];
    const double poissonP40 = poissonProbabilities(41, 40.0)[40];
    int binomialHits = 0;
    int poissonHits = 0;
    for (int i = 0; i < count; ++i) {
        binomialHits += drawBinomial(100, 0.3) == 30.0;
        poissonHits += drawPoisson(40.0) == 40.0;
    }
    EXPECT_NEAR(binomialHits / double(count), binomialP30,
                4.5 * std::sqrt(binomialP30 * (1 - binomialP30) / count));
    EXPECT_NEAR(poissonHits / double(count), poissonP40,
                4.5 * std::sqrt(poissonP40 * (1 - poissonP40) / count));
    selectRandomGenerator(laggedFibonacciType);
    EXPECT_FALSE(errorPending());
}

TEST(DiscreteDistributionsFaults, CertainOutcomesTiesAndTails)
{
    clearError();
    // p = 0 or 1 makes the outcome certain.
    EXPECT_EQ(binomialDensity(0, 5, 0.0), 1.0);
    EXPECT_EQ(binomialDensity(3, 5, 0.0), 0.0);
    EXPECT_EQ(binomialDensity(5, 5, 1.0), 1.0);
    EXPECT_EQ(binomialDensity(4, 5, 1.0), 0.0);
    EXPECT_EQ(negativeBinomialDensity(0, 2, 1.0), 1.0);
    EXPECT_EQ(negativeBinomialDensity(3, 2, 1.0), 0.0);
    // P(X <= 0) = 1/4 exactly for n = 2, p = 1/2: the quantile at 1/4 is 0.
    EXPECT_EQ(binomialQuantile(0.25, 2, 0.5), 0.0);
    // Exact ties at representable probabilities give the smallest k whose
    // cdf reaches p, also where the computed cdf lands an ulp below it.
    const struct {
        double (*quantile)(double, double, double);
        double p, n, probability, expected;
    } ties[] = {
        {binomialQuantile, 0.75, 2, 0.5, 1},          // 3/4 = P(X <= 1)
        {binomialQuantile, 0.875, 3, 0.5, 2},         // 7/8, 1 - P(X = 3)
        {binomialQuantile, 0.125, 3, 0.5, 0},         // 1/8 = P(X = 0)
        {binomialQuantile, 0.96875, 5, 0.5, 4},       // 31/32
        {negativeBinomialQuantile, 0.5, 1, 0.5, 0},   // P(X <= k) = 1 - 2^-(k+1)
        {negativeBinomialQuantile, 0.75, 1, 0.5, 1},  //
        {negativeBinomialQuantile, 0.875, 1, 0.5, 2}, //
        {negativeBinomialQuantile, 0.5, 2, 0.5, 1},   // 1/4 + 1/4
        {negativeBinomialQuantile, 0.5, 30, 0.5, 29}, // P(X <= n - 1) = 1/2 at p = 1/2
    };
    for (const auto &tie : ties)
        EXPECT_EQ(tie.quantile(tie.p, tie.n, tie.probability), tie.expected)
            << tie.p << " " << tie.n << " " << tie.probability;
    // The Poisson cdf is never a short binary fraction: its own computed
    // values are the ties.
    for (double mean : {0.5, 2.5, 40.0, 1e4})
        for (double k : {0.0, 1.0, 3.0, 41.0, 9900.0}) {
            const double p = poissonCdf(k, mean);
            if (p > 1e-300 && p < 1.0)
                EXPECT_EQ(poissonQuantile(p, mean), k) << mean << " " << k;
        }
    // The smallest k with Q(k + 1, 1e4) >= 1 - 1e-12 (mpmath, 60 digits).
    EXPECT_EQ(poissonQuantile(1.0 - 1e-12, 1e4), 10711.0);
    // The lower tail is Q(11, 100) itself, 1.1376879516952979e-30 (mpmath).
    EXPECT_NEAR(poissonCdf(10, 100), 1.1376879516952979e-30, 1e-13 * 1.14e-30);
    // P(X > 50) for n = 1000, p = 0.01 = I_p(51, 950), where 1 - cdf keeps
    // no digit (mpmath, 60 digits).
    EXPECT_NEAR(binomialUpperTail(50, 1000, 0.01), 1.5556969315542067e-20, 1e-13 * 1.56e-20);
    EXPECT_EQ(errorCode(), 0);
}

} // namespace
} // namespace zolvin
