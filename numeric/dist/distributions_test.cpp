// distributions_test.cpp: the continuous families against published tables, closed forms and
// high-precision references; edges, errors, test probabilities and draws by inversion.
#include "numeric/dist/distributions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/misc/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zolvin {
namespace {

class Distributions : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// Relative closeness for values spanning many orders of magnitude.
::testing::AssertionResult relativelyNear(double actual, double expected, double tolerance)
{
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected
                                         << " by more than " << tolerance << " relative";
}

TEST_F(Distributions, NormalCdfAndQuantile)
{
    // Phi(1.96) = 0.9750021048517795 and Phi^-1(0.975) = 1.959963984540054
    // (standard tables); the tail values are mpmath 1.3.0 ncdf at 30 digits.
    // Hart's algorithm is good to about 1e-16 absolute; relative to the tail
    // it keeps 1e-14 up to |x| = 3 and loses digits towards x = -7 (2.6e-9 at
    // -7, 8.7e-9 at -8 by evaluating its rational function exactly), then
    // gains them back in the continued fraction (9e-14 at -37).
    struct Case {
        double x, expected, tolerance;
    };
    const Case cases[] = {
        {1.96, 0.97500210485177956, 1e-15},     {-1.0, 0.15865525393145705, 1e-15},
        {3.0, 0.99865010196836991, 1e-15},      {0.5, 0.6914624612740131, 1e-15},
        {-5.0, 2.8665157187919391e-7, 1e-10},   {-8.0, 6.2209605742717841e-16, 1e-8},
        {-20.0, 2.7536241186062337e-89, 1e-10}, {-37.0, 5.7255712225245768e-300, 1e-12},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(relativelyNear(normalCdf(c.x), c.expected, c.tolerance)) << c.x;
    EXPECT_EQ(normalCdf(0.0), 0.5);
    EXPECT_EQ(normalCdf(-37.5), 0.0);
    EXPECT_EQ(normalCdf(37.5), 1.0);
    EXPECT_EQ(normalUpperTail(5.0), normalCdf(-5.0));
    // AS 241 promises about 1e-16 relative; 1.9599639845400542 is the nearest
    // double to the true quantile, and two units in the last place are allowed.
    EXPECT_NEAR(normalQuantile(0.975), 1.959963984540054, 5e-16);
    EXPECT_NEAR(normalQuantile(0.025), -1.959963984540054, 5e-16);
    // Round trips inherit the cdf's relative error divided by |x| x.
    for (double x : {-3.0, -1.0, -0.2, 0.3, 2.5})
        EXPECT_TRUE(relativelyNear(normalQuantile(normalCdf(x)), x, 1e-14)) << x;
    for (double x : {-30.0, -12.0, -6.0})
        EXPECT_TRUE(relativelyNear(normalQuantile(normalCdf(x)), x, 1e-10)) << x;
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Distributions, NormalQuantileEdges)
{
    EXPECT_TRUE(isNA(normalQuantile(0.0)));
    EXPECT_TRUE(isNA(normalQuantile(1.0)));
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(normalQuantile(1.5)));
    EXPECT_EQ(errorCode(), 605);
}

TEST_F(Distributions, NormalDensityAndDerivatives)
{
    // phi(1) = 0.24197072451914337 (standard tables).
    EXPECT_NEAR(normalDensity(1.0), 0.24197072451914337, 1e-16);
    EXPECT_EQ(normalDensity(13.0), 0.0); // -x^2/2 = -84.5 is below -80
    for (double x : {-2.0, -0.5, 0.0, 1.5}) {
        const double phi = std::exp(-x * x / 2) / std::sqrt(2 * M_PI);
        EXPECT_NEAR(normalDensityDerivative(x), -x * phi, 1e-16) << x;
        EXPECT_NEAR(normalDensitySecondDerivative(x), (x * x - 1) * phi, 1e-16) << x;
    }
}

TEST_F(Distributions, StudentT)
{
    // t(0.975; 10) = 2.228138851986274 (standard table); the others are mpmath
    // 1.3.0 from its regularized incomplete beta at 30 digits. The inverse
    // incomplete beta gives about 1e-12 relative.
    EXPECT_TRUE(relativelyNear(tQuantile(0.975, 10), 2.228138851986274, 1e-12));
    EXPECT_TRUE(relativelyNear(tQuantile(0.995, 3), 5.8409093097333573, 1e-12));
    EXPECT_TRUE(relativelyNear(tQuantile(0.9, 2.5), 1.7302509288071766, 1e-12));
    EXPECT_TRUE(relativelyNear(tQuantile(0.05, 30), -1.6972608865939578, 1e-12));
    EXPECT_EQ(tQuantile(0.5, 4), 0.0);
    EXPECT_NEAR(tCdf(2.0, 5), 0.94903026058507082, 1e-14);
    EXPECT_NEAR(tCdf(-1.5, 3.5), 0.10890909350767263, 1e-14);
    // df = 1 is the Cauchy: F(0.7) = 1/2 + atan(0.7)/pi.
    EXPECT_NEAR(tCdf(0.7, 1), 0.5 + std::atan(0.7) / M_PI, 1e-14);
    EXPECT_NEAR(tTwoSidedProbability(-2.0, 5), 2 * (1 - 0.94903026058507082), 1e-14);
    // Gamma(3) / (sqrt(5 pi) Gamma(2.5)) (1 + 1.3^2/5)^-3, by mpmath.
    EXPECT_NEAR(tDensity(1.3, 5), 0.15847673572898243, 1e-14);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(tCdf(1.0, 0.0)));
    EXPECT_EQ(errorCode(), 29);
    clearError();
    EXPECT_TRUE(isNA(tQuantile(0.3, -2.0)));
    EXPECT_EQ(errorCode(), 29);
}

TEST_F(Distributions, ChiSquare)
{
    // chi2(0.95; 1) = 3.841458820694124, chi2(0.99; 4) = 13.27670413598762,
    // chi2(0.05; 10) = 3.940299136119 (standard tables); the rest by mpmath
    // 1.3.0 root finding on its regularized gamma at 30 digits. AS 91 stops
    // at a relative change of 5e-7 after a seventh-order step: 1e-10 relative.
    struct Case {
        double p, df, expected;
    };
    const Case cases[] = {
        {0.95, 1, 3.841458820694124},     {0.99, 4, 13.276704135987625},
        {0.05, 10, 3.94029913611906},     {0.5, 100, 99.334129235988456},
        {0.999, 0.2, 6.7273540234375088}, {0.5, 0.3, 0.012469611517980433},
        {0.01, 3, 0.11483180189911704},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(relativelyNear(chiSquareQuantile(c.p, c.df), c.expected, 1e-10))
            << c.p << " " << c.df;
    EXPECT_NEAR(chiSquareProbability(3.841458820694124, 1), 0.05, 1e-14);
    EXPECT_NEAR(chiSquareCdf(4.0, 2), 1 - std::exp(-2.0), 1e-15); // df 2 is exponential, mean 2
    EXPECT_NEAR(chiSquareDensity(4.0, 2), 0.5 * std::exp(-2.0), 1e-16);
    EXPECT_EQ(chiSquareDensity(-1.0, 3), 0.0);
    EXPECT_EQ(chiSquareQuantile(0.0, 5), 0.0);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(chiSquareQuantile(1.0, 5)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
    EXPECT_TRUE(isNA(chiSquareCdf(2.0, 0.0)));
    EXPECT_EQ(errorCode(), 603);
}

TEST_F(Distributions, FDistribution)
{
    // F(0.95; 2, 10) = 4.102821015130399 (standard table); the rest by mpmath
    // 1.3.0 from its regularized incomplete beta at 30 digits.
    EXPECT_TRUE(relativelyNear(fQuantile(0.95, 2, 10), 4.102821015130399, 1e-12));
    EXPECT_TRUE(relativelyNear(fQuantile(0.99, 5, 20), 4.1026846305847331, 1e-12));
    EXPECT_TRUE(relativelyNear(fQuantile(0.9, 1, 1), 39.863458189061401, 1e-12));
    EXPECT_TRUE(relativelyNear(fQuantile(0.05, 4, 12), 0.16915524739773233, 1e-12));
    EXPECT_NEAR(fProbability(3.0, 3, 20), 0.054858618668295106, 1e-14);
    EXPECT_EQ(fProbability(0.0, 3, 20), 1.0);
    // A tiny upper tail keeps its digits (mpmath 1.3.0, betainc at 40 digits).
    EXPECT_TRUE(relativelyNear(fProbability(50.0, 4, 100), 4.782480787238315e-23, 1e-12));
    // sqrt((d1 x)^d1 d2^d2 / (d1 x + d2)^(d1 + d2)) / (x B(d1/2, d2/2)), by mpmath.
    EXPECT_NEAR(fDensity(1.7, 4, 7), 0.20910173050148173, 1e-15);
    EXPECT_EQ(fQuantile(0.0, 3, 4), 0.0);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(fQuantile(1.0, 3, 4)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
    EXPECT_TRUE(isNA(fProbability(1.0, 3, -4)));
    EXPECT_EQ(errorCode(), 603);
}

TEST_F(Distributions, ClosedFormFamilies)
{
    // Extreme value: F(x) = 1 - exp(-e^x), quantile log(-log(1 - p)).
    EXPECT_NEAR(extremeValueCdf(0.3), 1 - std::exp(-std::exp(0.3)), 1e-16);
    EXPECT_NEAR(extremeValueQuantile(extremeValueCdf(-1.2)), -1.2, 1e-14);
    EXPECT_EQ(extremeValueUpperTail(710), 0.0);
    EXPECT_EQ(extremeValueDensity(-710), 0.0);
    // Logistic.
    EXPECT_EQ(logisticCdf(710), 1.0);
    EXPECT_NEAR(logisticQuantile(0.8), std::log(4.0), 1e-15);
    EXPECT_NEAR(logisticDensity(0.0), 0.25, 1e-17);
    // F(40) F(-40) = e^-40 / (1 + e^-40)^2 keeps its value where F - F^2 is 0.
    EXPECT_TRUE(relativelyNear(logisticDensity(40.0), std::exp(-40.0), 1e-14));
    // Laplace.
    EXPECT_NEAR(laplaceCdf(1.0), 1 - std::exp(-1.0) / 2, 1e-16);
    EXPECT_NEAR(laplaceQuantile(0.25), std::log(0.5), 1e-16);
    EXPECT_NEAR(laplaceQuantile(0.75), -std::log(0.5), 1e-16);
    // Exponential with mean 2.
    EXPECT_NEAR(exponentialDensity(1.0, 2.0), 0.5 * std::exp(-0.5), 1e-16);
    EXPECT_NEAR(exponentialCdf(1.0, 2.0), 1 - std::exp(-0.5), 1e-16);
    EXPECT_NEAR(exponentialQuantile(0.5, 2.0), 2 * std::log(2.0), 1e-15);
    EXPECT_EQ(exponentialQuantile(0.0, 2.0), 0.0);
    // Gamma with scale 2 and shape 3.5: x^2.5 e^-x/2 / (2^3.5 Gamma(3.5)) by mpmath.
    EXPECT_NEAR(gammaDensity(2.3, 2.0, 3.5), 0.067561571468836076, 1e-16);
    EXPECT_NEAR(gammaCdf(4.0, 2.0, 1.0), 1 - std::exp(-2.0), 1e-15);
    EXPECT_TRUE(relativelyNear(gammaQuantile(0.95, 2.0, 0.5), 3.841458820694124, 1e-11));
    // Lognormal: the normal of log x.
    EXPECT_NEAR(lognormalCdf(std::exp(1.96 * 0.5 + 1.0), 1.0, 0.5), 0.97500210485177956, 1e-15);
    EXPECT_NEAR(lognormalQuantile(0.975, 1.0, 0.5), std::exp(1.0 + 0.5 * 1.959963984540054), 1e-14);
    EXPECT_NEAR(lognormalDensity(1.0, 0.0, 1.0), 0.3989422804014327, 1e-16);
    // Beta(2, 3): density 12 x (1 - x)^2.
    EXPECT_NEAR(betaDensity(0.3, 2, 3), 12 * 0.3 * 0.49, 1e-14);
    EXPECT_EQ(betaDensity(1.0, 2, 3), 0.0);
    // The inverse incomplete beta (AS 109) stops at about 1e-11 here.
    EXPECT_NEAR(betaQuantile(betaCdf(0.3, 2, 3), 2, 3), 0.3, 1e-11);
    // Weibull with scale 2, shape 1.5.
    EXPECT_NEAR(weibullCdf(1.0, 2.0, 1.5), 1 - std::exp(-std::pow(0.5, 1.5)), 1e-16);
    EXPECT_NEAR(weibullDensity(1.0, 2.0, 1.5),
                1.5 / 2 * std::pow(0.5, 0.5) * std::exp(-std::pow(0.5, 1.5)), 1e-16);
    EXPECT_NEAR(weibullQuantile(weibullCdf(3.0, 2.0, 1.5), 2.0, 1.5), 3.0, 1e-14);
    // Pareto with minimum 1, shape 2.
    EXPECT_EQ(paretoDensity(naValue, 1, 2), 0.0);
    EXPECT_EQ(paretoCdf(0.5, 1, 2), 0.0);
    EXPECT_NEAR(paretoCdf(2.0, 1, 2), 0.75, 1e-16);
    EXPECT_NEAR(paretoDensity(2.0, 1, 2), 0.25, 1e-16);
    EXPECT_NEAR(paretoQuantile(0.75, 1, 2), 2.0, 1e-15);
    // Uniform and Cauchy.
    EXPECT_EQ(uniformCdf(5, 0, 2), 1.0);
    EXPECT_EQ(uniformDensity(1, 0, 4), 0.25);
    EXPECT_EQ(uniformQuantile(0.25, 2, 6), 3.0);
    EXPECT_NEAR(cauchyQuantile(0.75, 1.0, 2.0), 3.0, 1e-15); // tan(pi/4) = 1
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Distributions, ParameterAndEdgeErrors)
{
    // Each call starts with no error pending and must give NA with the code.
    struct Case {
        const char *name;
        double (*evaluate)();
        int code;
    };
    const Case cases[] = {
        {"uniformDensity(0.5, 1, 1)", [] { return uniformDensity(0.5, 1, 1); }, 632},
        {"exponentialQuantile(1, 2)", [] { return exponentialQuantile(1.0, 2.0); }, 60},
        {"extremeValueQuantile(0)", [] { return extremeValueQuantile(0.0); }, 60},
        {"weibullQuantile(1, 2, 1.5)", [] { return weibullQuantile(1.0, 2.0, 1.5); }, 60},
        {"gammaQuantile(1, 1, 2)", [] { return gammaQuantile(1.0, 1.0, 2.0); }, 60},
        {"logisticQuantile(0)", [] { return logisticQuantile(0.0); }, 64},
        {"laplaceQuantile(1)", [] { return laplaceQuantile(1.0); }, 64},
        {"exponentialDensity(1, 0)", [] { return exponentialDensity(1.0, 0.0); }, 603},
        {"gammaDensity(1, -1, 2)", [] { return gammaDensity(1.0, -1.0, 2.0); }, 603},
        {"lognormalCdf(1, 0, 0)", [] { return lognormalCdf(1.0, 0.0, 0.0); }, 603},
        {"cauchyQuantile(2, 0, 1)", [] { return cauchyQuantile(2.0, 0.0, 1.0); }, 605},
        {"gedCdf(1, 0)", [] { return gedCdf(1.0, 0.0); }, 603},
        // Weibull checks the shape before the probability.
        {"weibullQuantile(2, 1, -1)", [] { return weibullQuantile(2.0, 1.0, -1.0); }, 603},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_TRUE(isNA(c.evaluate())) << c.name;
        EXPECT_EQ(errorCode(), c.code) << c.name;
    }
    // An NA argument gives NA without an error.
    clearError();
    EXPECT_TRUE(isNA(normalCdf(naValue)));
    EXPECT_TRUE(isNA(tCdf(naValue, 3)));
    EXPECT_TRUE(isNA(chiSquareQuantile(naValue, 3)));
    EXPECT_TRUE(isNA(uniformCdf(naValue, 0, 1)));
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Distributions, GeneralizedError)
{
    // Shape 2 is the standard normal.
    for (double x : {-2.5, -0.3, 0.0, 1.1, 4.0}) {
        EXPECT_NEAR(gedDensity(x, 2.0), normalDensity(x), 1e-15) << x;
        EXPECT_NEAR(gedCdf(x, 2.0), normalCdf(x), 1e-14) << x;
    }
    // Shape 1.5, unit variance: density c exp(-|lambda x|^1.5) with
    // lambda = sqrt(Gamma(3/r) / Gamma(1/r)); mpmath 1.3.0 quadrature at 30 digits.
    EXPECT_NEAR(gedDensity(0.8, 1.5), 0.26916497699320257, 1e-14);
    EXPECT_NEAR(std::exp(gedLogDensity(0.8, 1.5)), 0.26916497699320257, 1e-14);
    EXPECT_NEAR(gedCdf(0.8, 1.5), 0.80750026764115745, 1e-14);
    EXPECT_NEAR(gedCdf(-0.8, 1.5), 1 - 0.80750026764115745, 1e-14);
    // Newton's method stops within a few units in the last place.
    EXPECT_NEAR(gedQuantile(0.9, 1.5), 1.2380202584527256, 1e-13);
    EXPECT_NEAR(gedQuantile(0.975, 2.0), 1.959963984540054, 1e-13);
    EXPECT_EQ(gedQuantile(0.5, 1.2), 0.0);
    EXPECT_EQ(gedCdf(0.0, 1.2), 0.5);
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Distributions, TestProbabilities)
{
    double statistic = 0.0;
    // Two-sided normal p of z = 1.96 is 0.04999579029644087 (2 (1 - Phi(1.96))).
    EXPECT_NEAR(normalTestProbability(1.96, 1.0, &statistic, 0), 0.0499957902964409, 1e-15);
    EXPECT_EQ(statistic, 1.96);
    EXPECT_NEAR(normalTestProbability(3.92, 2.0, &statistic, 1), 1 - 0.97500210485177956, 1e-15);
    EXPECT_NEAR(normalTestProbability(3.92, 2.0, &statistic, 2), 0.97500210485177956, 1e-15);
    EXPECT_EQ(normalTestProbability(0.0, 0.0, &statistic, 0), 1.0);
    EXPECT_TRUE(isNA(statistic));
    EXPECT_EQ(normalTestProbability(2.0, 0.0, &statistic, 0), 0.0);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(normalTestProbability(1.0, 1.0, &statistic, 3)));
    EXPECT_EQ(errorCode(), 500);
    clearError();
    // t: two-sided p of t = 2.228138851986274 on 10 df is 0.05 (table).
    EXPECT_NEAR(tTestProbability(2.228138851986274, 1.0, 10, &statistic, 0), 0.05, 1e-13);
    EXPECT_NEAR(tTestProbability(-2.228138851986274, 1.0, 10, &statistic, 2), 0.025, 1e-13);
    EXPECT_NEAR(tTestProbability(2.228138851986274, 1.0, 10, &statistic, 1), 0.025, 1e-13);
    EXPECT_TRUE(isNA(tTestProbability(1.0, 1.0, 10, &statistic, 7)));
    EXPECT_EQ(errorCode(), 0);
    // df = 50,000 stays with t; 50,000.5 goes to the normal.
    const double tValue = tTestProbability(2.0, 1.0, 50000, &statistic, 0);
    const double normalValue = tTestProbability(2.0, 1.0, 50000.5, &statistic, 0);
    EXPECT_EQ(normalValue, 2 * normalCdf(-2.0));
    EXPECT_NE(tValue, normalValue);
    EXPECT_NEAR(tValue, normalValue, 1e-5);
}

TEST_F(Distributions, LinkDerivativesMatchDifferences)
{
    // Central differences with h = 1e-5 agree with the analytic derivatives to
    // about h^2 times the third derivative: 1e-9.
    const LinkFunctions *links[] = {&normalLink, &logisticLink, &extremeValueLink};
    const double h = 1e-5;
    for (const LinkFunctions *link : links) {
        for (double x : {-3.0, -0.7, 0.0, 0.4, 2.2}) {
            const double dCdf = (link->cdf(x + h) - link->cdf(x - h)) / (2 * h);
            const double dDensity = (link->density(x + h) - link->density(x - h)) / (2 * h);
            const double dDerivative =
                (link->densityDerivative(x + h) - link->densityDerivative(x - h)) / (2 * h);
            EXPECT_NEAR(dCdf, link->density(x), 1e-9) << x;
            EXPECT_NEAR(dDensity, link->densityDerivative(x), 1e-9) << x;
            EXPECT_NEAR(dDerivative, link->densitySecondDerivative(x), 1e-9) << x;
            EXPECT_NEAR(link->cdf(x) + link->upperTail(x), 1.0, 1e-15) << x;
        }
    }
}

TEST_F(Distributions, DrawsInvertOneUniformDraw)
{
    // Each draw is the family's quantile at the next uniform number.
    struct Case {
        const char *name;
        double (*draw)();
        double (*quantile)(double);
    };
    const Case cases[] = {
        {"exponential", [] { return drawExponential(2.0); },
         [](double u) { return exponentialQuantile(u, 2.0); }},
        {"chi-square", [] { return drawChiSquare(3.0); },
         [](double u) { return chiSquareQuantile(u, 3.0); }},
        {"t", [] { return drawT(4.0); }, [](double u) { return tQuantile(u, 4.0); }},
        {"F", [] { return drawF(3.0, 8.0); }, [](double u) { return fQuantile(u, 3.0, 8.0); }},
        {"gamma", [] { return drawGamma(2.0, 0.7); },
         [](double u) { return gammaQuantile(u, 2.0, 0.7); }},
        {"beta", [] { return drawBeta(2.0, 5.0); },
         [](double u) { return betaQuantile(u, 2.0, 5.0); }},
        {"Weibull", [] { return drawWeibull(1.0, 2.0); },
         [](double u) { return weibullQuantile(u, 1.0, 2.0); }},
        {"Pareto", [] { return drawPareto(1.0, 3.0); },
         [](double u) { return paretoQuantile(u, 1.0, 3.0); }},
        {"uniform", [] { return drawUniform(-1.0, 3.0); },
         [](double u) { return uniformQuantile(u, -1.0, 3.0); }},
        {"Cauchy", [] { return drawCauchy(0.0, 1.0); },
         [](double u) { return cauchyQuantile(u, 0.0, 1.0); }},
        {"GED", [] { return drawGed(1.3); }, [](double u) { return gedQuantile(u, 1.3); }},
        {"logistic", drawLogistic, logisticQuantile},
        {"extreme value", drawExtremeValue, extremeValueQuantile},
        {"Laplace", drawLaplace, laplaceQuantile},
    };
    for (const Case &c : cases) {
        seedRandomGenerator(12345);
        double u[3];
        for (double &value : u)
            value = uniformDraw();
        seedRandomGenerator(12345);
        for (double value : u)
            EXPECT_EQ(c.draw(), c.quantile(value)) << c.name;
    }
    seedRandomGenerator(77);
    const double z = drawStandardNormal();
    seedRandomGenerator(77);
    EXPECT_EQ(drawLognormal(0.5, 2.0), std::exp(z * 2.0 + 0.5));
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(Distributions, TailsAndQuantilesKeepTheirDigits)
{
    // References: mpmath 1.3.0 at 60 digits through make_distribution_grid.py's
    // incomplete gamma and beta (roots by its bracketed Newton iteration).
    EXPECT_TRUE(relativelyNear(tCdf(2.0, 1e7), 0.97724985455407852, 1e-14));
    EXPECT_TRUE(relativelyNear(tQuantile(0.975, 5e8), 1.9599639892845963, 1e-13));
    EXPECT_TRUE(relativelyNear(tQuantile(1e-300, 1e6), -37.059820872774391, 1e-12));
    EXPECT_TRUE(relativelyNear(tQuantile(0.025, 0.1), -1682362288745.0245, 1e-12));
    EXPECT_TRUE(relativelyNear(fQuantile(1e-300, 1e6, 1e6), 0.92857633728353376, 1e-12));
    EXPECT_TRUE(relativelyNear(chiSquareQuantile(1e-100, 300), 26.562082851099887, 1e-13));
    EXPECT_TRUE(relativelyNear(betaQuantile(1e-300, 300, 2.5), 0.097328282498679176, 1e-13));
    // Upper tails computed directly instead of as 1 - cdf.
    EXPECT_TRUE(relativelyNear(chiSquareProbability(200.0, 10.0), 1.6139305336977305e-37, 1e-13));
    EXPECT_TRUE(relativelyNear(gammaUpperTail(2600.0, 1.0, 2000.0), 6.0281550200821682e-35, 1e-12));
    EXPECT_TRUE(relativelyNear(gammaCdf(1500.0, 1.0, 2000.0), 6.6014881156204824e-35, 1e-12));
    EXPECT_TRUE(relativelyNear(exponentialCdf(1e-12, 2.0), 4.9999999999987499e-13, 1e-15));
    // F(0.95; 3, 20) = 3.098391 (standard F tables, e.g. Abramowitz and Stegun 26.9).
    EXPECT_NEAR(fQuantile(0.95, 3, 20), 3.098391, 5e-7);
    // Cauchy: the tail probability goes into the tangent; tan(pi (p - 1/2)).
    EXPECT_TRUE(relativelyNear(cauchyQuantile(1e-12, 0, 1), -318309886183.79068, 1e-13));
    EXPECT_TRUE(relativelyNear(cauchyQuantile(1.0 - 1e-12, 0, 1), 318316927901.77965, 1e-13));
    EXPECT_EQ(errorCode(), 0);
    // Quantiles past the largest double say so.
    EXPECT_TRUE(isNA(tQuantile(1e-12, 0.1)) || tQuantile(1e-12, 0.1) < -1e115);
    clearError();
    EXPECT_TRUE(isNA(tQuantile(1e-300, 0.1)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
    EXPECT_TRUE(isNA(cauchyQuantile(0.0, 0, 1)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
}

TEST_F(Distributions, DensitiesAtTheEdgeOfTheSupport)
{
    // x^(shape - 1) at 0: the constant for shape 1, 0 above, infinite below (60).
    EXPECT_EQ(gammaDensity(0.0, 2.0, 1.0), 0.5);
    EXPECT_EQ(chiSquareDensity(0.0, 2.0), 0.5);
    EXPECT_EQ(betaDensity(0.0, 1.0, 3.0), 3.0); // 1/B(1, 3) = 3
    EXPECT_EQ(betaDensity(1.0, 2.5, 1.0), 2.5);
    EXPECT_EQ(fDensity(0.0, 2.0, 5.0), 1.0);
    EXPECT_EQ(weibullDensity(0.0, 4.0, 1.0), 0.25);
    EXPECT_EQ(gammaDensity(0.0, 2.0, 3.0), 0.0);
    EXPECT_EQ(betaDensity(0.0, 2.0, 3.0), 0.0);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_TRUE(isNA(gammaDensity(0.0, 1.0, 0.5)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
    EXPECT_TRUE(isNA(betaDensity(1.0, 2.0, 0.5)));
    EXPECT_EQ(errorCode(), 60);
    clearError();
}

} // namespace
} // namespace zolvin
