// incomplete_gamma_test.cpp: P(a, x), the error function, the inverse and the AS 187 derivatives
// against closed forms, high-precision references and round trips.
#include "numeric/dist/incomplete_gamma.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/discrete_distributions.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/large_shape_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zolvin {
namespace {

class IncompleteGamma : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(IncompleteGamma, ClosedForms)
{
    // P(1, x) = 1 - e^-x (series for x <= 1, continued fraction above) and
    // P(1/2, x) = erf(sqrt x) (DLMF 8.4.1); the series and fraction promise
    // about 1e-14 relative.
    for (double x : {1e-8, 0.001, 0.3, 1.0, 1.5, 4.0, 17.0, 40.0, 700.0}) {
        EXPECT_NEAR(incompleteGamma(1.0, x), -std::expm1(-x), 1e-14 * -std::expm1(-x)) << x;
        EXPECT_NEAR(incompleteGamma(0.5, x), std::erf(std::sqrt(x)), 2e-14) << x;
    }
    // P(n, x) = 1 - e^-x sum_{k<n} x^k/k! for integer n (DLMF 8.4.10).
    for (double x : {0.5, 2.0, 6.0, 11.0}) {
        const double expected = 1.0 - std::exp(-x) * (1.0 + x + x * x / 2.0 + x * x * x / 6.0);
        EXPECT_NEAR(incompleteGamma(4.0, x), expected, 1e-14) << x;
    }
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, AgainstHighPrecision)
{
    // References: mpmath 1.3.0 gammainc(a, 0, x, regularized=True) at 30 digits.
    struct Case {
        double a, x, expected, tolerance;
    };
    const Case cases[] = {
        {0.5, 0.01, 0.11246291601828489337, 1e-15},
        {0.1, 3.0, 0.99843472825288564615, 1e-14},
        {3.5, 2.0, 0.22022259152428407907, 1e-14},
        {10.0, 12.0, 0.75760783832948765132, 1e-14},
        {50.0, 40.0, 0.070335066659394954437, 1e-14},
        {100.0, 110.0, 0.8417213299399129062, 1e-13},
        {0.01, 1e-5, 0.89633679826719720097, 1e-14},
        {500.0, 480.0, 0.18628197319032460066, 1e-13},
        {5.0, 1e-3, 8.3263918642115032568e-18, 1e-30},
        {2000.0, 2000.0, 0.50297354844420253466, 1e-14},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(incompleteGamma(c.a, c.x), c.expected, c.tolerance) << c.a << " " << c.x;
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, LargeShapesKeepBothTails)
{
    // Above a = 1e10 the uniform expansion: both tails to the grid's
    // tolerance, each computed directly, in a handful of operations.
    // References: mpmath 1.3.0, tanh-sinh quadrature of the density at 90
    // digits (make_distribution_grid.py).
    struct Case {
        double a, x, lower, upper;
    };
    const Case cases[] = {
        {2e10, 2e10, 0.50000094031597257986, 0.49999905968402742014},
        {2e10, 19999575735.93129, 0.0013498144651639683651, 0.99865018553483603163},
        {2e10, 20004949747.468307, 1.0, 1.2445102122982101372e-268},
        {1e12, 999964000000.0, 4.1180774837045767184e-284, 1.0},
        {1e12, 1000002000000.0, 0.97724981406088127512, 0.022750185939118724885},
        {1e15, 1000000063245553.2, 0.97724986642409413267, 0.022750133575905867334},
        {1e15, 999998861580042.4, 4.1805677393415416748e-284, 1.0},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case &c : cases) {
        double lower, upper;
        ASSERT_TRUE(incompleteGammaTails(c.a, c.x, lower, upper)) << c.a << " " << c.x;
        const double tolerance = std::min(c.lower, c.upper) < 1e-100 ? 1e-9 : 1e-13;
        EXPECT_NEAR(lower, c.lower, tolerance * c.lower) << c.a << " " << c.x;
        EXPECT_NEAR(upper, c.upper, tolerance * c.upper) << c.a << " " << c.x;
    }
    // Far from the mean the small tail is below the smallest double, at
    // either end and for arguments whose ratio to the shape is not a double.
    const double edges[][3] = {{1e12, 0.5e12, 0.0}, {1e12, 2e12, 1.0}, {1e12, 1e-300, 0.0},
                               {1e12, 1e300, 1.0},  {1e300, 1.0, 0.0}, {1e300, 2e300, 1.0}};
    for (const auto &edge : edges) {
        double lower, upper;
        ASSERT_TRUE(incompleteGammaTails(edge[0], edge[1], lower, upper));
        EXPECT_EQ(lower, edge[2]) << edge[0] << " " << edge[1];
        EXPECT_EQ(upper, 1.0 - edge[2]) << edge[0] << " " << edge[1];
    }
    // The quantile's search rests on the same tails.
    EXPECT_NEAR(inverseIncompleteGamma(1e12, 0.97724981406088127512), 1000002000000.0, 1e-3);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, EdgesAndErrors)
{
    EXPECT_EQ(incompleteGamma(3.0, 0.0), 0.0);
    EXPECT_EQ(incompleteGamma(0.2, 0.0), 0.0);
    EXPECT_EQ(incompleteGamma(5.0, 2e8), 1.0);
    EXPECT_TRUE(isNA(incompleteGamma(naValue, 1.0)));
    EXPECT_TRUE(isNA(incompleteGamma(1.0, naValue)));
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(incompleteGamma(0.0, 1.0)));
    EXPECT_EQ(errorCode(), 603);
    clearError();
    EXPECT_TRUE(isNA(incompleteGamma(1.0, -1.0)));
    EXPECT_EQ(errorCode(), 603);
}

TEST_F(IncompleteGamma, FarBeyondTheShapeTheTailsSettle)
{
    // Q(a, x) <= x^(a-1) e^-x / Gamma(a) (DLMF 8.10.1 for a <= 1; the
    // asymptotic series 8.11.2 above) underflows for each of these: P = 1 and
    // Q = 0 exactly, where the continued fraction used to run to its step
    // limit (error 63) because its stop test was finer than the doubles'
    // spacing near 1. Below x = 1e8 the fraction itself must settle.
    struct Case {
        double a, x;
    };
    const Case cases[] = {
        {0.5, 4.9e17}, // erf(7e8) = P(1/2, 4.9e17)
        {1.5, 5e20},   // chi-square upper tail of 1e21 with 3 df
        {4.0, 1e21},   // Poisson cdf at 3 with mean 1e21: Q(4, 1e21)
        {0.5, 1e30},   {0.001, 1e9}, {999.0, 2e8}, {0.5, 5e7}, {2.5, 1e7}, {30.5, 9e7},
    };
    for (const Case &c : cases) {
        double lower = naValue, upper = naValue;
        ASSERT_TRUE(incompleteGammaTails(c.a, c.x, lower, upper)) << c.a << " " << c.x;
        EXPECT_EQ(lower, 1.0) << c.a << " " << c.x;
        EXPECT_EQ(upper, 0.0) << c.a << " " << c.x;
    }
    EXPECT_EQ(errorFunction(7e8), 1.0);
    EXPECT_EQ(errorFunction(-7e8), -1.0);
    EXPECT_EQ(errorFunctionComplement(7e8), 0.0);
    EXPECT_EQ(errorFunctionComplement(-7e8), 2.0);
    EXPECT_EQ(chiSquareProbability(1e21, 3.0), 0.0);
    EXPECT_EQ(poissonCdf(3.0, 1e21), 0.0);
    EXPECT_EQ(incompleteGamma(0.5, 1e30), 1.0);
    // The GED's lower tail at -1e100 is Q(1/r, huge) / 2.
    EXPECT_EQ(gedCdf(-1e100, 0.843), 0.0);
    EXPECT_EQ(gedCdf(1e100, 0.843), 1.0);
    EXPECT_EQ(errorCode(), 0);

    // The fraction itself, Q e^x x^-a Gamma(a), which the incomplete beta's
    // large shapes use without the cut-off above: by the asymptotic series
    // (DLMF 8.11.2) it is x^-1 (1 + (a-1)/x + (a-1)(a-2)/x^2 + ...), whose next
    // term is below 1e-18 of the sum here; held to 1e-15 relative. At the
    // first four it used to run to its step limit (NA, error 63).
    const Case fractions[] = {{0.5, 4.9e17}, {1.5, 5e20}, {4.0, 1e21},
                              {0.5, 1e30},   {2.5, 1e6},  {0.3, 4e9}};
    for (const Case &c : fractions) {
        const double series = (1.0 + (c.a - 1.0) / c.x * (1.0 + (c.a - 2.0) / c.x)) / c.x;
        EXPECT_NEAR(upperGammaOverFront(c.a, c.x), series, 1e-15 * series) << c.a << " " << c.x;
    }
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, ErrorFunctionIsOdd)
{
    // erf(1) = 0.8427007929497149 (Abramowitz and Stegun table 7.1).
    EXPECT_NEAR(errorFunction(1.0), 0.8427007929497149, 1e-15);
    EXPECT_EQ(errorFunction(-1.0), -errorFunction(1.0));
    for (double x : {0.05, 0.7, 2.0, 3.5}) {
        EXPECT_NEAR(errorFunction(-x), -std::erf(x), 2e-15) << x;
        EXPECT_NEAR(errorFunctionComplement(x), std::erfc(x), 2e-15) << x;
        EXPECT_NEAR(errorFunctionComplement(-x), 2.0 - std::erfc(x), 4e-16) << x;
    }
    // The complement is computed directly: erfc(10) = 2.088487583762545e-45 and
    // erfc(26) = 5.663192408856143e-296 (mpmath 1.3.0, 40 digits), not 0; e^(-x^2)
    // carries the rounding of x^2 (about x^2 units in the last place).
    EXPECT_NEAR(errorFunctionComplement(10.0), 2.088487583762545e-45, 1e-13 * 2.1e-45);
    EXPECT_NEAR(errorFunctionComplement(26.0), 5.663192408856143e-296, 2e-13 * 5.7e-296);
    EXPECT_TRUE(isNA(errorFunction(naValue)));
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, InverseRoundTrips)
{
    // GAMINV iterates to a relative step of 1e-12: P at the result matches p to
    // about 1e-12 relative (1e-11 allows for the slope of P in the tails).
    const double shapes[] = {0.01, 0.1, 0.3,  0.5,  0.7,   0.99,  1.5,
                             2.0,  3.5, 10.0, 50.0, 100.0, 400.0, 900.0};
    const double probabilities[] = {1e-12, 1e-6, 0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999, 0.999999};
    for (double a : shapes) {
        for (double p : probabilities) {
            // Below about p^(1/a) = e^-700 the quantile is not a double (61).
            if (std::log(p) / a < -700.0)
                continue;
            const double x = inverseIncompleteGamma(a, p);
            ASSERT_FALSE(isNA(x)) << a << " " << p << " error " << errorCode();
            const double back = incompleteGamma(a, x);
            if (p <= 0.5)
                EXPECT_NEAR(back, p, 1e-11 * p) << a << " " << p;
            else
                EXPECT_NEAR(1.0 - back, 1.0 - p, 1e-9 * (1.0 - p) + 1e-15) << a << " " << p;
        }
    }
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(IncompleteGamma, InverseKnownValuesAndEdges)
{
    // Chi-square quantiles are twice gamma quantiles with shape df/2:
    // chi2(0.95; 1) = 3.841458820694124, chi2(0.05; 10) = 3.940299136119... (NIST
    // e-Handbook 1.3.6.7.4 gives 3.940); chi2(0.99; 4) = 13.276704135987623.
    EXPECT_NEAR(2.0 * inverseIncompleteGamma(0.5, 0.95), 3.841458820694124, 1e-11);
    EXPECT_NEAR(2.0 * inverseIncompleteGamma(2.0, 0.99), 13.276704135987623, 1e-10);
    EXPECT_NEAR(2.0 * inverseIncompleteGamma(5.0, 0.05), 3.940299136119, 1e-9);
    // a = 1 is the exponential quantile -log(1 - p).
    EXPECT_EQ(inverseIncompleteGamma(1.0, 0.25), -std::log1p(-0.25));
    EXPECT_NEAR(inverseIncompleteGamma(1.0, 1e-20), 1e-20, 1e-35);
    EXPECT_EQ(inverseIncompleteGamma(2.5, 0.0), 0.0);
    EXPECT_EQ(errorCode(), 0);
    // A small shape with p above 0.9 starts from (p Gamma(a + 1))^(1/a); with
    // Gamma(a) in its place the start for a = 0.01 overflows and P is asked
    // for a negative x (603).
    const double x = inverseIncompleteGamma(0.01, 0.95);
    EXPECT_NEAR(incompleteGamma(0.01, x), 0.95, 1e-12);
    EXPECT_EQ(errorCode(), 0);
    // (p Gamma(1.01))^(1/0.01) is about 1e-1200, the quantile's value to
    // within a factor 1 + O(x): below the smallest double, so 0 (it was error
    // 61). So is the chi-square quantile of 1e-300 with 1 df: (1e-300
    // Gamma(3/2))^2 2 is about 1.6e-600.
    EXPECT_EQ(inverseIncompleteGamma(0.01, 1e-12), 0.0);
    EXPECT_EQ(chiSquareQuantile(1e-300, 1.0), 0.0);
    EXPECT_EQ(errorCode(), 0);
    // Short of the underflow the quantile keeps its digits: for a = 1/2,
    // P(1/2, x) = erf(sqrt x) = 2 sqrt(x / pi) (1 - x/3 + ...), so
    // x = pi p^2 / 4 (1 + O(p^2)) for p = 1e-150.
    EXPECT_NEAR(inverseIncompleteGamma(0.5, 1e-150), 3.141592653589793 / 4.0 * 1e-300,
                1e-12 * 7.9e-301);
    EXPECT_TRUE(isNA(inverseIncompleteGamma(2.5, 1.0)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
    EXPECT_TRUE(isNA(inverseIncompleteGamma(2.5, 1.5)));
    EXPECT_EQ(errorCode(), 605);
    clearError();
    EXPECT_TRUE(isNA(inverseIncompleteGamma(-1.0, 0.5)));
    EXPECT_EQ(errorCode(), 603);
}

TEST_F(IncompleteGamma, Derivatives)
{
    // References: mpmath 1.3.0 at 40 digits, derivatives of gammainc by diff():
    // dP/dx, dP/da, d2P/dx2, d2P/dxda, d2P/da2, P.
    struct Case {
        double a, x, expected[6];
    };
    const Case cases[] = {
        {2.5,
         1.5,
         {0.30836065960753855, -0.25217540042362785, 0.0, -0.091796357332712645,
          0.13655403345500949, 0.30001416412137249}},
        {0.6,
         0.3,
         {0.80521598247489242, -0.70548024291728826, -1.8788372924414157, 0.27107306942634183,
          0.6698803691064668, 0.48758310878068502}},
        {3.0,
         7.0,
         {0.022341108156085647, -0.034996415852200247, -0.015957934397204034, 0.022857764466893062,
          -0.030169219013265379, 0.97036383611947822}},
        {1.5,
         4.0,
         {0.041333970708184108, -0.072358750346507844, -0.036167224369661094, 0.055792774999877478,
          -0.072384049144994972, 0.95398829431076863}},
        {8.0,
         9.5,
         {0.10371393748302812, -0.11525981883872883, -0.027293141442902138, 0.024440222623841434,
          -0.01986423987573447, 0.73133681821615637}},
    };
    // Kinds 1, 3 and 6 are closed forms or converged sums (1e-12); kinds 2, 4
    // and 5 are held to looser bounds set when digamma and trigamma had 9 to 10
    // digits (they now have about 15).
    const double tolerance[6] = {1e-13, 1e-9, 1e-13, 1e-9, 1e-8, 1e-12};
    for (const Case &c : cases) {
        for (int kind = 1; kind <= 6; ++kind)
            EXPECT_NEAR(incompleteGammaDerivative(c.a, c.x, kind), c.expected[kind - 1],
                        tolerance[kind - 1])
                << c.a << " " << c.x << " kind " << kind;
    }
    EXPECT_TRUE(isNA(incompleteGammaDerivative(2.0, 1.0, 7)));
    EXPECT_TRUE(isNA(incompleteGammaDerivative(naValue, 1.0, 1)));
    EXPECT_EQ(errorCode(), 0);
}

} // namespace
} // namespace zolvin
