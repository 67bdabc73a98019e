// polynomial_roots_test.cpp: roots of polynomials with known roots, the order of the roots, the
// rounding of nearly real roots, and the failures of the root finder.
#include "numeric/misc/polynomial_roots.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class PolynomialRootsTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// A complex array holding the given values.
std::unique_ptr<complexArray> makeArray(const std::vector<ComplexNumber> &values)
{
    auto array = std::make_unique<complexArray>(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        array->values()[2 * i] = values[i].re;
        array->values()[2 * i + 1] = values[i].im;
    }
    return array;
}

// Value i of a complex array.
ComplexNumber at(const complexArray &array, int i)
{
    return {array.values()[2 * i], array.values()[2 * i + 1]};
}

// Roots of the real polynomial with coefficients a[0..m] (places 1..m).
std::vector<ComplexNumber> rootsOf(const std::vector<double> &a, bool polish)
{
    std::vector<ComplexNumber> coefficients;
    for (const double c : a)
        coefficients.push_back({c, 0.0});
    const auto array = makeArray(coefficients);
    complexArray roots(static_cast<int>(a.size()));
    const int m = static_cast<int>(a.size()) - 1;
    EXPECT_TRUE(findPolynomialRoots(*array, m, roots, polish));
    std::vector<ComplexNumber> result;
    for (int j = 1; j <= m; ++j)
        result.push_back(at(roots, j));
    return result;
}

// How far the search may stop from a simple real root r: it stops once
// abs(p(x)) <= 1e-7 sum abs(a[i]) abs(x)^i, and p(x) = p'(r) (x - r) to first
// order, so abs(x - r) <= 1e-7 sum abs(a[i]) abs(r)^i / abs(p'(r)).
double stoppingDistance(const std::vector<double> &a, double r)
{
    double bound = 0.0;
    double slope = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        bound += std::fabs(a[i]) * std::pow(std::fabs(r), static_cast<double>(i));
        if (i > 0)
            slope += static_cast<double>(i) * a[i] * std::pow(r, static_cast<double>(i - 1));
    }
    return 1e-7 * bound / std::fabs(slope);
}

TEST_F(PolynomialRootsTest, RealRootsOfKnownPolynomials)
{
    // Expanded by hand: (x-1)(x-2)(x-3) = x^3 - 6x^2 + 11x - 6;
    // (x-1)...(x-5) = x^5 - 15x^4 + 85x^3 - 225x^2 + 274x - 120;
    // 2 + 4x has the root -2/4.
    const struct {
        std::vector<double> a; // a[i] multiplies x^i
        std::vector<double> roots;
    } cases[] = {
        {{2, 4}, {-0.5}},
        {{-6, 11, -6, 1}, {1, 2, 3}},
        {{-120, 274, -225, 85, -15, 1}, {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases)
        for (const bool polish : {false, true}) {
            const std::vector<ComplexNumber> found = rootsOf(c.a, polish);
            ASSERT_EQ(found.size(), c.roots.size());
            for (std::size_t j = 0; j < found.size(); ++j) {
                // The stopping rule's distance (2.5e-4 at the root 4 of the
                // quintic, where the search in fact stops 1.3e-5 away), and
                // never worse than 1e-12 where the rule allows less.
                const double tolerance = std::fmax(stoppingDistance(c.a, c.roots[j]), 1e-12);
                EXPECT_NEAR(found[j].re, c.roots[j], tolerance)
                    << "degree " << found.size() << " polish " << polish;
                EXPECT_EQ(found[j].im, 0.0); // nearly real roots come back real
            }
        }
}

TEST_F(PolynomialRootsTest, ConjugatePairsKeepTheOrderFound)
{
    // z^2 + 1: the search from 0 finds i first (place 2); deflation leaves
    // z + i, whose root -i goes to place 1; equal real parts stay in order.
    // Laguerre's step is exact on a quadratic: from 0, dx = 2 / 2i = -i.
    const std::vector<ComplexNumber> found = rootsOf({1, 0, 1}, true);
    EXPECT_EQ(found[0].re, 0.0);
    EXPECT_EQ(found[0].im, -1.0);
    EXPECT_EQ(found[1].re, 0.0);
    EXPECT_EQ(found[1].im, 1.0);
    // The search takes one step and one confirming evaluation.
    const ComplexNumber a[] = {{1, 0}, {0, 0}, {1, 0}};
    ComplexNumber x{0, 0};
    int iterations = 0;
    ASSERT_TRUE(laguerreRoot(a, 2, x, iterations));
    EXPECT_EQ(iterations, 2);
    EXPECT_EQ(x.im, 1.0);
}

TEST_F(PolynomialRootsTest, ComplexCoefficients)
{
    // (z - i)(z - (2 + i)) = z^2 - (2 + 2i) z + (-1 + 2i), by hand.
    const auto a = makeArray({{-1, 2}, {-2, -2}, {1, 0}});
    complexArray roots(3);
    ASSERT_TRUE(findPolynomialRoots(*a, 2, roots, true));
    EXPECT_NEAR(at(roots, 1).re, 0.0, 1e-14);
    EXPECT_NEAR(at(roots, 1).im, 1.0, 1e-14);
    EXPECT_NEAR(at(roots, 2).re, 2.0, 1e-14);
    EXPECT_NEAR(at(roots, 2).im, 1.0, 1e-14);
}

TEST_F(PolynomialRootsTest, MultipleRootsToTheAccuracyOfTheStoppingRule)
{
    // (x-1)^2: Laguerre's step is exact on a quadratic, so the double root is
    // exact.
    for (const ComplexNumber root : rootsOf({1, -2, 1}, true)) {
        EXPECT_EQ(root.re, 1.0);
        EXPECT_EQ(root.im, 0.0);
    }
    // (x-1)^2 (x+2) = x^3 - 3x + 2. The search stops once abs(p(x)) is below
    // 1e-7 of sum abs(a[i]) abs(x)^i (= 6 at x = 1); near the double root
    // p(x) = 3 (x-1)^2, so the stop is only guaranteed for abs(x-1) below
    // sqrt(1e-7 * 6 / 3) = 4.5e-4, and the pair may come back as a complex
    // pair of that size.
    const std::vector<ComplexNumber> found = rootsOf({2, -3, 0, 1}, true);
    EXPECT_NEAR(found[0].re, -2.0, stoppingDistance({2, -3, 0, 1}, -2.0)); // 1.8e-7
    for (int j = 1; j <= 2; ++j) {
        EXPECT_NEAR(found[j].re, 1.0, 4.5e-4);
        EXPECT_NEAR(found[j].im, 0.0, 4.5e-4);
    }
}

TEST_F(PolynomialRootsTest, InverseRootsOfARPolynomials)
{
    // The ARMA code reports the inverses of the roots of 1 - phi1 z - phi2 z^2.
    // Real pair: phi = (1.1, -0.3) factors as (1 - 0.5z)(1 - 0.6z), inverse
    // roots 0.5 and 0.6. Complex pair: phi = (1, -0.5) has roots 1 +- i, and
    // both inverse roots have modulus sqrt(-phi2) = sqrt(0.5) (their product
    // is -phi2).
    const std::vector<ComplexNumber> real = rootsOf({1, -1.1, 0.3}, true);
    EXPECT_NEAR(complexModulus(complexReciprocal(real[0])), 0.6, 1e-14); // root 1/0.6 first
    EXPECT_NEAR(complexModulus(complexReciprocal(real[1])), 0.5, 1e-14);
    const std::vector<ComplexNumber> pair = rootsOf({1, -1, 0.5}, true);
    for (const ComplexNumber root : pair) {
        EXPECT_NEAR(root.re, 1.0, 1e-14);
        EXPECT_NEAR(std::fabs(root.im), 1.0, 1e-14);
        EXPECT_NEAR(complexModulus(complexReciprocal(root)), std::sqrt(0.5), 1e-14);
    }
    EXPECT_LT(pair[0].im * pair[1].im, 0.0); // a conjugate pair
}

TEST_F(PolynomialRootsTest, NearlyRealRootsBecomeReal)
{
    // (z-1)^2 + s^2 has the roots 1 +- s i. An imaginary part up to 4e-6 of
    // the real part is set to 0; 5e-6 is kept.
    for (const double s : {3e-6, 5e-6}) {
        const std::vector<ComplexNumber> found = rootsOf({1 + s * s, -2, 1}, false);
        for (const ComplexNumber root : found) {
            EXPECT_NEAR(root.re, 1.0, 1e-12);
            if (s < 4e-6)
                EXPECT_EQ(root.im, 0.0);
            else
                EXPECT_NEAR(std::fabs(root.im), s, 1e-12);
        }
    }
}

TEST_F(PolynomialRootsTest, FailuresLeaveTheRootsNotFound)
{
    const double sentinel = 7.0;
    // NA coefficient: 469, no root written.
    {
        const auto a = makeArray({{1, 0}, {naValue, 0}, {1, 0}});
        complexArray roots(3);
        roots.fill(sentinel);
        EXPECT_FALSE(findPolynomialRoots(*a, 2, roots, false));
        EXPECT_EQ(errorCode(), 469);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(roots.values()[i], sentinel);
    }
    // A coefficient part beyond 1e100 meets the product test: 60.
    {
        clearError();
        const auto a = makeArray({{1, 0}, {2e101, 0}});
        complexArray roots(2);
        EXPECT_FALSE(findPolynomialRoots(*a, 1, roots, false));
        EXPECT_EQ(errorCode(), errOverflow);
    }
    // The constant 1 given as degree 2 has no root: 80 iterations, then 122
    // naming the degree; through the root finder the same (a zero leading
    // coefficient deflates to a constant).
    {
        clearError();
        const ComplexNumber a[] = {{1, 0}, {0, 0}, {0, 0}};
        ComplexNumber x{0, 0};
        int iterations = 0;
        EXPECT_FALSE(laguerreRoot(a, 2, x, iterations));
        EXPECT_EQ(errorCode(), errMaxIterations);
        EXPECT_NE(std::string(errorDetail().c_str()).find("degree 2"), std::string::npos);
        EXPECT_EQ(iterations, 80);
        clearError();
        const auto b = makeArray({{1, 0}, {1, 0}, {0, 0}, {0, 0}});
        complexArray roots(4);
        EXPECT_FALSE(findPolynomialRoots(*b, 3, roots, false));
        EXPECT_EQ(errorCode(), errMaxIterations);
        EXPECT_NE(std::string(errorDetail().c_str()).find("degree 3"), std::string::npos);
    }
    // Degree outside 0..99 or arrays too short: 19.
    {
        complexArray big(101);
        complexArray short2(2);
        const struct {
            int m;
            const complexArray &a;
            complexArray &roots;
        } cases[] = {{100, big, big}, {-1, big, big}, {2, short2, big}, {2, big, short2}};
        for (const auto &c : cases) {
            clearError();
            EXPECT_FALSE(findPolynomialRoots(c.a, c.m, c.roots, false)) << c.m;
            EXPECT_EQ(errorCode(), 19) << c.m;
        }
    }
    // An error already pending: nothing done, the error kept.
    {
        clearError();
        setErrorCode(errUserBreak);
        const auto a = makeArray({{-1, 0}, {1, 0}});
        complexArray roots(2);
        roots.fill(sentinel);
        EXPECT_FALSE(findPolynomialRoots(*a, 1, roots, true));
        EXPECT_EQ(errorCode(), errUserBreak);
        EXPECT_EQ(roots.values()[2], sentinel);
    }
}

} // namespace
} // namespace zolvin
