// special_functions_test.cpp: argument checks, log(1 + x), gamma, digamma, trigamma, factorials,
// binomial coefficients, beta and Bessel K against published values and closed forms.
#include "numeric/dist/special_functions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr double specialPi = 3.14159265358979323846;
constexpr double eulerGamma = 0.57721566490153286061; // DLMF 5.2.3

// Starts each test with no pending error and leaves none behind.
class SpecialFunctions : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// |actual - expected| <= tolerance |expected|.
::testing::AssertionResult specialRelativelyNear(double actual, double expected, double tolerance)
{
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "actual " << actual << " expected " << expected << " relative error "
           << std::fabs(actual - expected) / std::fabs(expected);
}

TEST_F(SpecialFunctions, ChecksFailSilentlyOnNA)
{
    EXPECT_EQ(checkPositiveArgument(naValue), 1);
    EXPECT_EQ(checkNonNegativeArgument(naValue, 1), 1);
    EXPECT_EQ(checkProbabilityArgument(naValue), 1);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(checkPositiveArgument(1e-300), 0);
    EXPECT_EQ(checkNonNegativeArgument(0, 1), 0);
    EXPECT_EQ(checkProbabilityArgument(0), 0);
    EXPECT_EQ(checkProbabilityArgument(1), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(SpecialFunctions, ChecksRaiseTheirCodes)
{
    const struct {
        int (*check)(double);
        double value;
        int code;
    } cases[] = {
        {checkPositiveArgument, 0.0, 603},
        {checkPositiveArgument, -1.0, 603},
        {[](double x) { return checkNonNegativeArgument(x, 0); }, -0.5, 603},
        {[](double x) { return checkNonNegativeArgument(x, 1); }, 2.5, 606},
        {checkProbabilityArgument, 1.5, 605},
        {checkProbabilityArgument, -0.1, 605},
    };
    for (const auto &c : cases) {
        clearError();
        EXPECT_EQ(c.check(c.value), 1) << c.value;
        EXPECT_EQ(errorCode(), c.code) << c.value;
    }
    EXPECT_STREQ(stringTableText(2603), "Positive or non-negative argument to function expected");
    EXPECT_STREQ(stringTableText(2605), "Probabilities must be between 0 and 1");
    EXPECT_STREQ(stringTableText(2606), "Integer argument expected");
}

TEST_F(SpecialFunctions, FirstFailureStaysExceptTheIntegerCheck)
{
    setErrorCode(errOverflow);
    EXPECT_EQ(checkPositiveArgument(0), 1);
    EXPECT_EQ(checkProbabilityArgument(2), 1);
    EXPECT_EQ(checkNonNegativeArgument(-1, 1), 1);
    EXPECT_EQ(errorCode(), errOverflow);
    // A fractional count is reported over the earlier failure.
    EXPECT_EQ(checkNonNegativeArgument(2.5, 1), 1);
    EXPECT_EQ(errorCode(), 606);
}

TEST_F(SpecialFunctions, LogOnePlusKeepsPrecisionNearZero)
{
    // Reference: log1p of the C library, an independent evaluation.
    for (double x : {-0.375, -0.2, -1e-3, -1e-10, 1e-300, 1e-8, 0.01, 0.1, 0.3, 0.375, 0.4, 5.0})
        EXPECT_TRUE(specialRelativelyNear(logOnePlus(x), std::log1p(x), 5e-15)) << x;
    EXPECT_EQ(logOnePlus(0.0), 0.0);
    EXPECT_TRUE(isNA(logOnePlus(naValue)));
}

TEST_F(SpecialFunctions, LogGammaAndGammaMatchPublishedValues)
{
    const struct {
        double x, gamma;
    } cases[] = {
        {0.5, 1.7724538509055160273},       // sqrt(pi)
        {1.5, 0.88622692545275801365},      // sqrt(pi)/2
        {0.25, 3.6256099082219083119},      // Gamma(1/4), OEIS A068466
        {1.0 / 3.0, 2.6789385347077476337}, // Gamma(1/3), OEIS A073005
        {2.5, 1.3293403881791370205},       // 3 sqrt(pi)/4
        {5, 24},
        {11, 3628800},
        {21, 2432902008176640000.0}, // (n - 1)!
        // A&S 6.1.34: 1/Gamma(x) = x + gamma x^2 - 0.6558780715202538 x^3 - ...
        {1e-3, 1 / (1e-3 + eulerGamma * 1e-6 - 0.6558780715202538e-9 - 0.0420026350340952e-12 +
                    0.1665386113822915e-15)},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(specialRelativelyNear(gammaFunction(c.x), c.gamma, 1e-13)) << c.x;
        EXPECT_TRUE(specialRelativelyNear(logGamma(c.x), std::log(c.gamma), 1e-13)) << c.x;
    }
    // log 99! = log 100! - log 100 = 363.73937555556347 - 4.6051701859880914
    EXPECT_TRUE(specialRelativelyNear(logGamma(100), 359.13420536957539878, 1e-14));
    // 170! = 7.257415615307998967e306
    EXPECT_TRUE(specialRelativelyNear(gammaFunction(171), 7.257415615307998967e306, 1e-12));
    EXPECT_TRUE(isNA(gammaFunction(172))); // overflows
    EXPECT_FALSE(errorPending());
}

TEST_F(SpecialFunctions, LogGammaEdges)
{
    EXPECT_EQ(logGamma(1), 0.0);
    EXPECT_EQ(logGamma(2), 0.0);
    EXPECT_EQ(logGamma(1e-310), -std::log(1e-310));
    EXPECT_TRUE(isNA(logGamma(3e305)));
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(isNA(logGamma(naValue)));
    EXPECT_FALSE(errorPending());
    for (double x : {0.0, -1.0}) {
        clearError();
        EXPECT_TRUE(isNA(logGamma(x)));
        EXPECT_EQ(errorCode(), 603);
    }
}

TEST_F(SpecialFunctions, DigammaAndTrigammaMatchClosedForms)
{
    const struct {
        double x, psi, psiPrime;
    } cases[] = {
        {1, -eulerGamma, specialPi * specialPi / 6},                          // DLMF 5.4.12, 25.6.1
        {0.5, -eulerGamma - 2 * std::log(2.0), specialPi * specialPi / 2},    // DLMF 5.4.13
        {0.25, -eulerGamma - specialPi / 2 - 3 * std::log(2.0),               // DLMF 5.4.15
         specialPi * specialPi + 8 * 0.91596559417721901505},                 // Catalan's constant
        {5, 25.0 / 12 - eulerGamma, specialPi * specialPi / 6 - 205.0 / 144}, // H_4, sum 1/k^2
        {10, 7129.0 / 2520 - eulerGamma,
         specialPi * specialPi / 6 - (1968329.0 / 1270080 - 0.01)}, // H_9, H_10^(2) - 1/100
        // Asymptotic series DLMF 5.11.2 and 5.15.8 at 100, worked to 1e-19.
        {100, 4.6001618527380874002, 0.010050166663333571395},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(specialRelativelyNear(digamma(c.x), c.psi, 1e-14)) << c.x;
        EXPECT_TRUE(specialRelativelyNear(trigamma(c.x), c.psiPrime, 1e-14)) << c.x;
    }
    EXPECT_TRUE(isNA(digamma(0)));
    EXPECT_EQ(errorCode(), 603);
}

TEST_F(SpecialFunctions, DigammaAndTrigammaReachFullPrecision)
{
    // 50-digit values of mpmath's psi(0, x) and psi(1, x)
    // (stats/distributions/testdata/polygamma_mpmath.py writes them to
    // polygamma_reference.csv), across the recurrence's edge near 10, tiny and
    // large arguments. The floor is the digits (-log10 of the relative error)
    // every point reaches.
    const struct {
        double x, psi, psiPrime;
    } cases[] = {
        {1e-06, -1000000.57721402, 1000000000001.6449},
        {0.001, -1000.5755719318103, 1000001.6425331959},
        {0.1, -10.423754940411078, 101.43329915079276},
        {1.5, 0.03648997397857652, 0.9348022005446793},
        {2.5, 0.7031566406452432, 0.49035775610023485},
        {3.7, 1.1671535393615113, 0.31003785767003833},
        {4.71707972654, 1.441463432081592, 0.23604071024525744},
        {8.4, 2.067528531019136, 0.12641419485236854},
        {8.6, 2.0924974469694657, 0.12330081037724816},
        {16.1275169636, 2.749203758023695, 0.06396788858923261},
        {25, 3.198742512851974, 0.04081066325722558},
        {1000, 6.907255195648812, 0.0010005001666666333},
        {123456.5, 11.723640096268134, 8.10005184028749e-06},
    };
    const double floorDigits = 14.3;
    for (const auto &c : cases) {
        const double psiDigits = -std::log10(std::abs(digamma(c.x) / c.psi - 1) + 1e-17);
        const double primeDigits = -std::log10(std::abs(trigamma(c.x) / c.psiPrime - 1) + 1e-17);
        EXPECT_GE(psiDigits, floorDigits) << c.x;
        EXPECT_GE(primeDigits, floorDigits) << c.x;
    }
}

TEST_F(SpecialFunctions, GammaDerivativesAtOne)
{
    // Gamma'(1) = -gamma, Gamma''(1) = gamma^2 + pi^2/6 (DLMF 5.4.12, 5.15.2).
    EXPECT_NEAR(gammaDerivative(1), -eulerGamma, 2e-10);
    EXPECT_NEAR(gammaSecondDerivative(1), eulerGamma * eulerGamma + specialPi * specialPi / 6,
                2e-9);
    setErrorCode(errOverflow);
    EXPECT_TRUE(isNA(gammaFunction(2)));
    EXPECT_TRUE(isNA(gammaDerivative(2)));
    EXPECT_TRUE(isNA(gammaSecondDerivative(2)));
}

TEST_F(SpecialFunctions, FactorialsAndBinomialCoefficients)
{
    EXPECT_EQ(factorial(0), 1.0);
    EXPECT_EQ(factorial(1), 1.0);
    EXPECT_EQ(factorial(20), 2432902008176640000.0); // exact in double
    // 30! = 265252859812191058636308480000000, 31! = 8222838654177922817725562880000000
    EXPECT_TRUE(specialRelativelyNear(factorial(30), 265252859812191058636308480000000.0, 1e-15));
    EXPECT_TRUE(specialRelativelyNear(factorial(31), 8222838654177922817725562880000000.0, 1e-13));
    EXPECT_TRUE(specialRelativelyNear(logFactorial(10), std::log(3628800.0), 1e-14));
    EXPECT_EQ(logFactorial(1), 0.0);
    EXPECT_EQ(binomialCoefficient(10, 3), 120.0);
    EXPECT_EQ(binomialCoefficient(52, 5), 2598960.0);
    EXPECT_EQ(binomialCoefficient(7, 7), 1.0);
    EXPECT_EQ(logBinomialCoefficient(5, 1), std::log(5.0));
    EXPECT_FALSE(errorPending());

    EXPECT_TRUE(isNA(factorial(2.5)));
    EXPECT_EQ(errorCode(), 606);
    clearError();
    EXPECT_TRUE(isNA(logBinomialCoefficient(5, 6)));
    EXPECT_EQ(errorCode(), 61);
    clearError();
    EXPECT_TRUE(isNA(binomialCoefficient(naValue, 2)));
    EXPECT_FALSE(errorPending());
}

TEST_F(SpecialFunctions, BetaFunctionAndItsEdges)
{
    EXPECT_TRUE(specialRelativelyNear(betaFunction(2, 3), 1.0 / 12, 1e-14));      // 1! 2! / 4!
    EXPECT_TRUE(specialRelativelyNear(betaFunction(0.5, 0.5), specialPi, 1e-14)); // Gamma(1/2)^2
    EXPECT_TRUE(specialRelativelyNear(betaFunction(1, 7), 1.0 / 7, 1e-14));
    EXPECT_TRUE(specialRelativelyNear(logBeta(0.5, 0.5), std::log(specialPi), 1e-14));
    EXPECT_EQ(betaFunction(1000, 1000), 0.0); // log B about -1390
    EXPECT_FALSE(errorPending());
    // log B(1e-140, 1) = -log(1e-140) = 322.4: raises 60 and keeps the value.
    EXPECT_TRUE(specialRelativelyNear(betaFunction(1e-140, 1), 1e140, 1e-12));
    EXPECT_EQ(errorCode(), 60);
    EXPECT_TRUE(isNA(logBeta(2, 3))); // an error is pending
}

TEST_F(SpecialFunctions, BetaDerivativesMatchClosedForms)
{
    // B(a, 1) = 1/a: dB/da = -1/a^2, d2B/da2 = 2/a^3; symmetric in a and b.
    EXPECT_NEAR(betaDerivative(2, 1, 1), -0.25, 1e-9);
    EXPECT_NEAR(betaDerivative(2, 1, 3), 0.25, 1e-8);
    EXPECT_NEAR(betaDerivative(1, 2, 2), -0.25, 1e-9);
    EXPECT_NEAR(betaDerivative(1, 2, 5), 0.25, 1e-8);
    // At (1, 1): d2B/dadb = B ((psi(1) - psi(2))^2 - psi'(2)) = 1 - (pi^2/6 - 1).
    EXPECT_NEAR(betaDerivative(1, 1, 4), 2 - specialPi * specialPi / 6, 1e-8);
    // d log B/da at (2, 3) = psi(2) - psi(5) = 1 - 25/12.
    EXPECT_NEAR(logBetaDerivative(2, 3, 1), 1 - 25.0 / 12, 1e-9);
    EXPECT_NEAR(logBetaDerivative(2, 3, 4), -(specialPi * specialPi / 6 - 205.0 / 144), 1e-8);
    EXPECT_FALSE(errorPending());

    for (int kind : {0, 6}) {
        clearError();
        EXPECT_TRUE(isNA(kind == 0 ? logBetaDerivative(2, 3, kind) : betaDerivative(2, 3, kind)));
        EXPECT_EQ(errorCode(), 188);
        EXPECT_EQ(std::string(errorDetail().c_str()), "derivative type");
    }
}

TEST_F(SpecialFunctions, BesselKOfOrdersZeroAndOne)
{
    // A&S Table 9.8 (K0, K1 at x = 0.1, 1, 2, 5, 10; more digits from DLMF 10.40
    // evaluations), covering the three ranges x <= 1, 1 < x <= 4 and x > 4.
    const struct {
        double x, k0, k1;
    } cases[] = {
        {0.1, 2.4270690247020166125, 9.8538447808705006428},
        {1, 0.42102443824070833334, 0.60190723019723457474},
        {2, 0.11389387274953343565, 0.13986588181652242728},
        {5, 0.0036910983340425942, 0.0040446134454521655},
        {10, 1.7780062316167651811e-5, 1.8648773453825584597e-5},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(specialRelativelyNear(besselK(0, c.x, 0), c.k0, 1e-13)) << c.x;
        EXPECT_TRUE(specialRelativelyNear(besselK(1, c.x, 0), c.k1, 1e-13)) << c.x;
        EXPECT_TRUE(specialRelativelyNear(besselK(1, c.x, 1), std::exp(c.x) * c.k1, 1e-13)) << c.x;
    }
    // K0(x) = -log(x/2) - gamma + O(x^2 log x) for tiny x (A&S 9.6.13).
    EXPECT_TRUE(specialRelativelyNear(besselK(0, 1e-12, 0), -std::log(5e-13) - eulerGamma, 1e-14));
    EXPECT_FALSE(errorPending());
}

TEST_F(SpecialFunctions, BesselKOfFractionalOrders)
{
    // Half orders in closed form (DLMF 10.49.12): K_{1/2} = sqrt(pi/2x) e^-x,
    // K_{3/2} = K_{1/2} (1 + 1/x), K_{5/2} = K_{1/2} (1 + 3/x + 3/x^2).
    for (double x : {1e-12, 0.3, 1.0, 3.0, 7.5, 40.0, 600.0}) {
        const double half = std::sqrt(specialPi / (2 * x)) * std::exp(-x);
        EXPECT_TRUE(specialRelativelyNear(besselK(0.5, x, 0), half, 1e-13)) << x;
        EXPECT_TRUE(specialRelativelyNear(besselK(1.5, x, 0), half * (1 + 1 / x), 1e-13)) << x;
        EXPECT_TRUE(
            specialRelativelyNear(besselK(2.5, x, 0), half * (1 + 3 / x + 3 / (x * x)), 1e-13))
            << x;
        EXPECT_TRUE(specialRelativelyNear(
            besselK(2.5, x, 1), std::sqrt(specialPi / (2 * x)) * (1 + 3 / x + 3 / (x * x)), 1e-13))
            << x;
    }
    // Airy function relations (DLMF 9.6.1, 9.6.2 with zeta = 2/3 x^(3/2)):
    // K_{1/3}(zeta) = pi sqrt(3/x) Ai(x), K_{2/3}(zeta) = -pi sqrt(3) Ai'(x)/x;
    // Ai(1) = 0.13529241631288141552, Ai'(1) = -0.15914744129679328,
    // Ai(2) = 0.034924130423274379 (A&S Table 10.11).
    const double root3 = std::sqrt(3.0);
    EXPECT_TRUE(specialRelativelyNear(besselK(1.0 / 3, 2.0 / 3, 0),
                                      specialPi * root3 * 0.13529241631288141552, 1e-13));
    EXPECT_TRUE(specialRelativelyNear(besselK(2.0 / 3, 2.0 / 3, 0),
                                      specialPi * root3 * 0.15914744129679328, 1e-13));
    EXPECT_TRUE(specialRelativelyNear(besselK(1.0 / 3, 2.0 / 3 * std::pow(2.0, 1.5), 0),
                                      specialPi * std::sqrt(1.5) * 0.034924130423274379, 1e-13));
    EXPECT_FALSE(errorPending());
}

TEST_F(SpecialFunctions, BesselKSequenceAndFailures)
{
    // Orders 0.5, 1.5, 2.5 at x = 2 against the closed forms above.
    std::vector<double> values(3);
    ASSERT_EQ(besselKSequence(0.5, 2.0, 0, values.data(), 3), 3);
    const double half = std::sqrt(specialPi / 4) * std::exp(-2.0);
    EXPECT_TRUE(specialRelativelyNear(values[0], half, 1e-13));
    EXPECT_TRUE(specialRelativelyNear(values[1], half * 1.5, 1e-13));
    EXPECT_TRUE(specialRelativelyNear(values[2], half * 3.25, 1e-13));
    // Beyond 1/EPS the scaled value is sqrt(pi/2x) for every order; the unscaled
    // value has underflowed.
    ASSERT_EQ(besselKSequence(0.0, 1e16, 1, values.data(), 3), 3);
    EXPECT_TRUE(specialRelativelyNear(values[2], std::sqrt(specialPi / 2e16), 1e-12));
    EXPECT_EQ(besselK(0, 1e16, 0), 0.0);
    // K_200(0.1) overflows: NA without an error.
    EXPECT_TRUE(isNA(besselK(200, 0.1, 0)));
    EXPECT_FALSE(errorPending());

    EXPECT_TRUE(isNA(besselK(-1, 1, 0)));
    EXPECT_EQ(errorCode(), 603);
    clearError();
    EXPECT_TRUE(isNA(besselK(1, 0, 0)));
    EXPECT_EQ(errorCode(), 603);
    clearError();
    EXPECT_TRUE(isNA(besselK(1, naValue, 0)));
    EXPECT_FALSE(errorPending());
    setErrorCode(errOverflow);
    EXPECT_TRUE(isNA(besselK(1, 1, 0)));
}

} // namespace
} // namespace zolvin
