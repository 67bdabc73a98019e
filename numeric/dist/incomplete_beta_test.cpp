// incomplete_beta_test.cpp: the incomplete beta function, its inverse and derivatives against
// closed forms, binomial sums and an independent quadrature.
#include "numeric/dist/incomplete_beta.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

namespace zolvin {
namespace {

constexpr double pi = 3.14159265358979323846;

class IncompleteBeta : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// I_x(a, b) for integer a, b as the binomial tail (DLMF 8.17.5):
// sum over j = a .. a + b - 1 of C(a + b - 1, j) x^j (1 - x)^(a + b - 1 - j).
double binomialTail(double x, int a, int b)
{
    const int n = a + b - 1;
    double sum = 0.0;
    for (int j = a; j <= n; ++j) {
        double choose = 1.0;
        for (int i = 1; i <= j; ++i)
            choose = choose * (n - j + i) / i;
        sum += choose * std::pow(x, j) * std::pow(1.0 - x, n - j);
    }
    return sum;
}

// Composite Simpson rule of f over [0, upper] with 20000 panels.
double simpson(const std::function<double(double)> &f, double upper)
{
    constexpr int panels = 20000;
    const double h = upper / panels;
    double sum = f(0.0) + f(upper);
    for (int i = 1; i < panels; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * f(i * h);
    return sum * h / 3.0;
}

TEST_F(IncompleteBeta, ClosedForms)
{
    for (double x : {1e-6, 0.01, 0.2, 0.5, 0.73, 0.99, 0.999999}) {
        // DLMF 8.17.2 and its special cases.
        EXPECT_NEAR(incompleteBeta(x, 1, 1), x, 1e-15) << x;
        EXPECT_NEAR(incompleteBeta(x, 3.7, 1), std::pow(x, 3.7), 1e-14) << x;
        EXPECT_NEAR(incompleteBeta(x, 1, 2.5), 1 - std::pow(1 - x, 2.5), 1e-14) << x;
        EXPECT_NEAR(incompleteBeta(x, 2, 2), 3 * x * x - 2 * x * x * x, 1e-14) << x;
        // I_x(1/2, 1/2) = (2/pi) asin(sqrt x), the arcsine law; its complement
        // (2/pi) asin(sqrt(1 - x)) keeps the reference exact near x = 1.
        const double arcsine =
            x < 0.5 ? incompleteBeta(x, 0.5, 0.5) : 1 - incompleteBeta(x, 0.5, 0.5);
        EXPECT_NEAR(arcsine, 2 / pi * std::asin(std::sqrt(x < 0.5 ? x : 1 - x)), 1e-14) << x;
    }
    for (double a : {0.1, 1.0, 2.5, 30.0, 1000.0})
        EXPECT_NEAR(incompleteBeta(0.5, a, a), 0.5, 1e-13) << a;
    EXPECT_EQ(incompleteBeta(0, 2, 3), 0.0);
    EXPECT_EQ(incompleteBeta(1, 2, 3), 1.0);
    EXPECT_FALSE(errorPending());
}

TEST_F(IncompleteBeta, BinomialTails)
{
    // Both sides of the tail swap (x below and above a/(a + b)), and a long series.
    const struct {
        double x;
        int a, b;
    } cases[] = {{0.3, 10, 20}, {0.45, 10, 20}, {0.05, 3, 40}, {0.9, 40, 3},
                 {0.6, 50, 50}, {0.02, 1, 200}, {0.999, 7, 2}};
    for (const auto &c : cases) {
        const double expected = binomialTail(c.x, c.a, c.b);
        EXPECT_NEAR(incompleteBeta(c.x, c.a, c.b), expected, 1e-12 * std::max(expected, 1e-3))
            << c.x << " " << c.a << " " << c.b;
    }
}

TEST_F(IncompleteBeta, ArgumentFailures)
{
    EXPECT_TRUE(isNA(incompleteBeta(1.5, 2, 3)));
    EXPECT_EQ(errorCode(), 605);
    clearError();
    EXPECT_TRUE(isNA(incompleteBeta(0.5, 0, 3)));
    EXPECT_EQ(errorCode(), 603);
    clearError();
    EXPECT_TRUE(isNA(inverseIncompleteBeta(-0.1, 2, 3)));
    EXPECT_EQ(errorCode(), 605);
    clearError();
    EXPECT_TRUE(isNA(incompleteBeta(naValue, 2, 3)));
    EXPECT_TRUE(isNA(inverseIncompleteBeta(0.5, naValue, 3)));
    EXPECT_TRUE(isNA(incompleteBetaDerivative(0.5, 2, naValue, 1)));
    EXPECT_FALSE(errorPending());
}

// AS 109 stops once the squared Newton correction is at most acu = 10^iex, iex =
// max(-5/pp^2 - 1/alpha^2 - 13, -308) truncated; acu is largest (1e-17) at p = 0.5,
// so x is then settled to within sqrt(1e-17) < 4e-9, and far closer in the tails.
constexpr double inverseTolerance = 4e-9;

TEST_F(IncompleteBeta, InverseMatchesClosedForms)
{
    for (double p : {1e-10, 0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999999}) {
        // Inverses of I_x(a, 1) = x^a and of the arcsine law.
        EXPECT_NEAR(inverseIncompleteBeta(p, 2.5, 1), std::pow(p, 0.4), inverseTolerance) << p;
        const double arcsine = std::pow(std::sin(pi * p / 2), 2);
        EXPECT_NEAR(inverseIncompleteBeta(p, 0.5, 0.5), arcsine, inverseTolerance) << p;
        // Far tail: acu = 1e-308, x to full relative precision.
        if (p <= 0.001) {
            EXPECT_NEAR(inverseIncompleteBeta(p, 2.5, 1), std::pow(p, 0.4),
                        1e-13 * std::pow(p, 0.4))
                << p;
        }
    }
    EXPECT_NEAR(inverseIncompleteBeta(0.5, 7, 7), 0.5, 1e-14);
    EXPECT_EQ(inverseIncompleteBeta(0, 2, 3), 0.0);
    EXPECT_EQ(inverseIncompleteBeta(1, 2, 3), 1.0);
    EXPECT_FALSE(errorPending());
}

TEST_F(IncompleteBeta, InverseRoundTrips)
{
    // Both starting formulas (pp, qq > 1 and otherwise) and both tails.
    const struct {
        double a, b;
    } shapes[] = {{2, 3}, {0.3, 0.7}, {0.5, 40}, {25, 1.5}, {200, 300}, {1, 1}};
    for (const auto &s : shapes) {
        for (double p : {0.001, 0.1, 0.5, 0.8, 0.999}) {
            const double x = inverseIncompleteBeta(p, s.a, s.b);
            ASSERT_FALSE(isNA(x)) << s.a << " " << s.b << " " << p;
            // |I(x) - p| = |Newton correction| * density <= 4e-9 * density.
            const double density = incompleteBetaDerivative(x, s.a, s.b, 1);
            EXPECT_NEAR(incompleteBeta(x, s.a, s.b), p, inverseTolerance * density + 1e-15)
                << s.a << " " << s.b << " " << p;
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(IncompleteBeta, AnalyticDerivatives)
{
    const double x = 0.3;
    // Beta(2, 3) density 12 x (1 - x)^2 and its x derivative 12 (1 - x)(1 - 3x).
    EXPECT_NEAR(incompleteBetaDerivative(x, 2, 3, 1), 12 * x * (1 - x) * (1 - x), 1e-13);
    EXPECT_NEAR(incompleteBetaDerivative(x, 2, 3, 4), 12 * (1 - x) * (1 - 3 * x), 1e-13);
    // I = x^a (b = 1): d2I/dxda = x^(a-1) (1 + a log x), with psi(a) - psi(a + 1) = -1/a.
    const double a = 2.5;
    EXPECT_NEAR(incompleteBetaDerivative(x, a, 1, 5), std::pow(x, a - 1) * (1 + a * std::log(x)),
                1e-9);
    // I = 1 - (1 - x)^b (a = 1): d2I/dxdb = (1 - x)^(b-1) (1 + b log(1 - x)).
    const double b = 1.7;
    EXPECT_NEAR(incompleteBetaDerivative(x, 1, b, 6),
                std::pow(1 - x, b - 1) * (1 + b * std::log(1 - x)), 1e-9);
}

TEST_F(IncompleteBeta, NumericDerivatives)
{
    const double x = 0.3, a = 2.5, b = 1.7;
    // I = x^a: dI/da = x^a log x, d2I/da2 = x^a log^2 x.
    const double logX = std::log(x);
    EXPECT_NEAR(incompleteBetaDerivative(x, a, 1, 2), std::pow(x, a) * logX, 1e-7);
    EXPECT_NEAR(incompleteBetaDerivative(x, a, 1, 7), std::pow(x, a) * logX * logX, 1e-5);
    // I = 1 - (1 - x)^b: dI/db = -(1 - x)^b log(1 - x), d2I/db2 = -(1 - x)^b log^2(1 - x).
    const double log1X = std::log(1 - x);
    EXPECT_NEAR(incompleteBetaDerivative(x, 1, b, 3), -std::pow(1 - x, b) * log1X, 1e-7);
    EXPECT_NEAR(incompleteBetaDerivative(x, 1, b, 9), -std::pow(1 - x, b) * log1X * log1X, 1e-5);
    // d2I/dadb of Beta(2, 3) at 0.3 by quadrature of the density times
    // (log t - A)(log(1 - t) - B) + psi'(5), with A = psi(2) - psi(5) = -13/12,
    // B = psi(3) - psi(5) = -7/12 and psi'(5) = pi^2/6 - 205/144 (DLMF 5.4.14, 5.15.1).
    const double shapeA = -13.0 / 12, shapeB = -7.0 / 12, trigammaSum = pi * pi / 6 - 205.0 / 144;
    const double mixed = simpson(
        [&](double t) {
            if (t == 0.0)
                return 0.0;
            const double density = 12 * t * (1 - t) * (1 - t);
            return density * ((std::log(t) - shapeA) * (std::log(1 - t) - shapeB) + trigammaSum);
        },
        x);
    EXPECT_NEAR(incompleteBetaDerivative(x, 2, 3, 8), mixed, 1e-5);
}

TEST_F(IncompleteBeta, DerivativeEdgesAndKinds)
{
    // At x = 0 and x = 1 every kind is 0, even one that does not exist.
    for (int kind : {1, 5, 9, 10}) {
        EXPECT_EQ(incompleteBetaDerivative(0, 2, 3, kind), 0.0);
        EXPECT_EQ(incompleteBetaDerivative(1, 2, 3, kind), 0.0);
    }
    EXPECT_FALSE(errorPending());
    for (int kind : {0, 10}) {
        clearError();
        EXPECT_TRUE(isNA(incompleteBetaDerivative(0.5, 2, 3, kind)));
        EXPECT_EQ(errorCode(), 188);
        EXPECT_EQ(std::string(errorDetail().c_str()), "derivative type");
    }
    // Large shapes: B(500, 500) underflows, the density still comes out. Exact:
    // 2^-998 999! / (499!)^2 = 25.225018178360802 (integer arithmetic).
    clearError();
    EXPECT_NEAR(incompleteBetaDerivative(0.5, 500, 500, 1), 25.225018178360802, 1e-10);
    EXPECT_FALSE(errorPending());
}

TEST_F(IncompleteBeta, LargeShapesEndQuicklyAndKeepTheirDigits)
{
    // References: mpmath 1.3.0 at 60 digits, the positive hypergeometric series
    // of make_distribution_grid.py. Each of these ran for tens of seconds or
    // did not end at all when the series grew with the shapes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NEAR(incompleteBeta(0.999999998, 2.5e8, 0.5), 0.31731050127424015, 1e-14);
    EXPECT_NEAR(inverseIncompleteBeta(0.3, 0.5, 1e9), 7.4235930932076215e-11, 1e-13 * 7.42e-11);
    EXPECT_NEAR(incompleteBeta(0.5, 1e8, 1e8 + 2e4), 0.92134001965218597, 1e-12);
    // Past the reach of the fraction both large shapes take the expansion.
    EXPECT_NEAR(incompleteBeta(0.5, 1e16, 1e16), 0.5, 1e-15);
    EXPECT_NEAR(incompleteBeta(0.49999997, 1e16, 1e16), 1.075986876953831135e-17, 1e-12 * 1.08e-17);
    EXPECT_EQ(errorCode(), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    // The tails come separately: with x given beside y = 1 - x, a tail below
    // the double spacing at 1 keeps its digits, although y rounds to 1.
    double lower = 0.0, upper = 0.0;
    ASSERT_TRUE(incompleteBetaTails(1e-300, 1.0, 0.5, 2.0, lower, upper));
    // I_x(1/2, 2) = x^(1/2) (3 - x)/2 (closed form for b = 2).
    EXPECT_NEAR(lower, 1.5e-150, 1e-14 * 1.5e-150);
    EXPECT_EQ(upper, 1.0);
}

TEST_F(IncompleteBeta, TwoLargeShapesKeepBothTails)
{
    // Both shapes large: the uniform expansion near the mean gives each tail
    // directly to the grid's tolerance, past shapes of 1e10 as well.
    // References: mpmath 1.3.0, tanh-sinh quadrature of the density at 90
    // digits (make_distribution_grid.py), and the positive series at 60 digits
    // for the shapes of 100 and 1e4.
    struct Case {
        double x, a, b, lower, upper;
    };
    const Case cases[] = {
        {0.5000070710678117, 1e10, 1e10, 0.97724986805373774687, 0.022750131946262253131},
        {0.4998727207793896, 1e10, 1e10, 4.182536387358952336e-284, 1.0},
        {0.0009989650529335778, 1e12, 1e15, 4.1181735125098101437e-284, 1.0},
        {0.0009990029960047445, 1e12, 1e15, 0.97724981413627921995, 0.02275018586372078005},
        {0.5000003913118961, 1e15, 1e15, 1.0, 1.124910543917729176e-268},
        {0.39419815762121024, 100.0, 100.0, 0.0012510080322466805531, 0.99874899196775331945},
        {0.2543300728933493, 1e4, 3e4, 0.97693971094988919786, 0.023060289050110802141},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case &c : cases) {
        double lower, upper;
        ASSERT_TRUE(incompleteBetaTails(c.x, 1.0 - c.x, c.a, c.b, lower, upper))
            << c.x << " " << c.a << " " << c.b;
        const double tolerance = std::min(c.lower, c.upper) < 1e-100 ? 1e-9 : 1e-13;
        EXPECT_NEAR(lower, c.lower, tolerance * c.lower) << c.x << " " << c.a << " " << c.b;
        EXPECT_NEAR(upper, c.upper, tolerance * c.upper) << c.x << " " << c.a << " " << c.b;
    }
    // Away from the mean past shapes of 1e10 the small tail is below the
    // smallest double: 0, not a refusal.
    EXPECT_EQ(incompleteBeta(0.4, 1e12, 1e12), 0.0);
    EXPECT_EQ(incompleteBeta(0.6, 1e12, 1e12), 1.0);
    EXPECT_EQ(incompleteBeta(1e-300, 1e12, 1e15), 0.0);
    // The inverse rests on the same tails.
    EXPECT_NEAR(inverseIncompleteBeta(0.97724986805373774687, 1e10, 1e10), 0.5000070710678117,
                1e-15);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(errorCode(), 0);
}

} // namespace
} // namespace zolvin
