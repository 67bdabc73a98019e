// complex_number_test.cpp: complex arithmetic against the standard library's complex type, the
// branch rules of the square root and the NA and error rules.
#include "numeric/misc/complex_number.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <iterator>

namespace zolvin {
namespace {

class ComplexNumberTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// Relative agreement of a result with the std::complex reference.
void expectCloseTo(ComplexNumber z, std::complex<double> reference, const char *what)
{
    const double scale = std::abs(reference) > 1.0 ? std::abs(reference) : 1.0;
    EXPECT_NEAR(z.re, reference.real(), 4e-16 * scale) << what;
    EXPECT_NEAR(z.im, reference.imag(), 4e-16 * scale) << what;
}

bool isNAValue(ComplexNumber z)
{
    return isNA(z.re) && isNA(z.im);
}

TEST_F(ComplexNumberTest, ArithmeticAgreesWithStdComplex)
{
    // Operand pairs in every quadrant, with either part of the divisor the
    // larger (both branches of the scaled division) and a tie.
    const ComplexNumber values[] = {{3, 4},  {-1.5, 2.25}, {0.1, -7},   {-2, -0.5}, {5, 0},
                                    {0, -3}, {2, 2},       {1e-8, 3e5}, {-4, 1e-9}};
    for (const ComplexNumber a : values) {
        const std::complex<double> sa(a.re, a.im);
        expectCloseTo(complexSqrt(a), std::sqrt(sa), "sqrt");
        expectCloseTo(complexReciprocal(a), 1.0 / sa, "reciprocal");
        EXPECT_NEAR(complexModulus(a), std::abs(sa), 4e-16 * std::abs(sa));
        expectCloseTo(complexScale(-2.5, a), -2.5 * sa, "scale");
        for (const ComplexNumber b : values) {
            const std::complex<double> sb(b.re, b.im);
            expectCloseTo(complexAdd(a, b), sa + sb, "add");
            expectCloseTo(complexSubtract(a, b), sa - sb, "subtract");
            expectCloseTo(complexMultiply(a, b), sa * sb, "multiply");
            expectCloseTo(complexDivide(a, b), sa / sb, "divide");
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(ComplexNumberTest, SquareRootBranchesAndExactValues)
{
    // Hand values: sqrt(-4) = 2i; (1 - 2i)^2 = -3 - 4i; (2 + i)^2 = 3 + 4i;
    // sqrt(-4 - 0i) keeps +2i (the sign test is im >= 0, and -0 >= 0).
    const struct {
        ComplexNumber z, root;
    } cases[] = {
        {{0, 0}, {0, 0}}, {{-4, 0}, {0, 2}}, {{-4, -0.0}, {0, 2}}, {{-3, -4}, {1, -2}},
        {{3, 4}, {2, 1}}, {{9, 0}, {3, 0}},  {{0, 2}, {1, 1}},
    };
    for (const auto &c : cases) {
        const ComplexNumber r = complexSqrt(c.z);
        EXPECT_DOUBLE_EQ(r.re, c.root.re) << c.z.re << " " << c.z.im;
        EXPECT_DOUBLE_EQ(r.im, c.root.im) << c.z.re << " " << c.z.im;
    }
}

TEST_F(ComplexNumberTest, ReciprocalAndModulusOfLargeParts)
{
    // 1 / 2i = -0.5i; 1 / 2 = 0.5.
    const ComplexNumber r1 = complexReciprocal({0, 2});
    EXPECT_EQ(r1.re, 0.0);
    EXPECT_EQ(r1.im, -0.5);
    const ComplexNumber r2 = complexReciprocal({2, 0});
    EXPECT_EQ(r2.re, 0.5);
    EXPECT_EQ(r2.im, 0.0);
    // The 3-4-5 triangle scaled by 1e200: the squares would overflow.
    EXPECT_DOUBLE_EQ(complexModulus({3e200, -4e200}), 5e200);
    EXPECT_DOUBLE_EQ(complexModulus({0, -7}), 7.0);
    // The scaled division also survives parts whose squares overflow:
    // (1e300 + 1e300 i) / (1e300 - 1e300 i) = i.
    const ComplexNumber q = complexDivide({1e300, 1e300}, {1e300, -1e300});
    EXPECT_DOUBLE_EQ(q.re, 0.0);
    EXPECT_DOUBLE_EQ(q.im, 1.0);
    EXPECT_FALSE(errorPending());
}

TEST_F(ComplexNumberTest, NAOperandSetsError469AndGivesNA)
{
    const ComplexNumber na{naValue, 1.0};
    const ComplexNumber one{1.0, 0.0};
    EXPECT_EQ(complexCheck(one), 0);
    EXPECT_FALSE(errorPending());
    // Every checked operation, with the NA as either operand (an imaginary NA
    // counts as well).
    const ComplexNumber naImaginary{1.0, naValue};
    const std::function<ComplexNumber()> operations[] = {
        [&] { return complexAdd(na, one); },      [&] { return complexAdd(one, naImaginary); },
        [&] { return complexSubtract(one, na); }, [&] { return complexMultiply(na, one); },
        [&] { return complexDivide(one, na); },   [&] { return complexDivide(na, one); },
        [&] { return complexSqrt(na); },          [&] { return complexReciprocal(naImaginary); }};
    for (std::size_t i = 0; i < std::size(operations); ++i) {
        clearError();
        EXPECT_TRUE(isNAValue(operations[i]())) << i;
        EXPECT_EQ(errorCode(), 469) << i;
    }
    clearError();
    EXPECT_TRUE(isNA(complexModulus(na)));
    EXPECT_EQ(errorCode(), 469);
    EXPECT_STREQ(stringTableText(2469), "Complex number contains NA");
    // complexMake and complexScale do not check.
    clearError();
    EXPECT_TRUE(isNA(complexScale(2.0, na).re));
    EXPECT_TRUE(isNA(complexMake(naValue, 0).re));
    EXPECT_FALSE(errorPending());
}

TEST_F(ComplexNumberTest, PendingErrorGivesNAAndSetsNothing)
{
    setErrorCode(errOverflow);
    const ComplexNumber a{1, 2};
    const ComplexNumber na{naValue, naValue};
    EXPECT_EQ(complexCheck(a), 1);
    EXPECT_TRUE(isNAValue(complexAdd(a, a)));
    EXPECT_TRUE(isNAValue(complexSubtract(a, na)));
    EXPECT_TRUE(isNAValue(complexMultiply(a, a)));
    EXPECT_TRUE(isNAValue(complexDivide(a, a)));
    EXPECT_TRUE(isNAValue(complexSqrt(a)));
    EXPECT_TRUE(isNAValue(complexReciprocal(a)));
    EXPECT_TRUE(isNA(complexModulus(a)));
    EXPECT_EQ(errorCode(), errOverflow); // 469 never replaces it
    // The unchecked operations still compute.
    EXPECT_EQ(complexScale(2.0, a).im, 4.0);
}

TEST_F(ComplexNumberTest, OverflowAndZeroDivisor)
{
    // A factor part beyond 1e100, in either operand and either part: error 60.
    const ComplexNumber factors[][2] = {
        {{1e101, 0}, {1, 0}}, {{1, -1e101}, {1, 0}}, {{1, 0}, {-1e101, 0}}, {{1, 0}, {0, 2e101}}};
    for (const auto &f : factors) {
        clearError();
        EXPECT_TRUE(isNAValue(complexMultiply(f[0], f[1])));
        EXPECT_EQ(errorCode(), errOverflow);
    }
    // 1e100 itself is allowed.
    clearError();
    EXPECT_EQ(complexMultiply({1e100, 0}, {2, 0}).re, 2e100);
    EXPECT_FALSE(errorPending());
    // A zero divisor: division by zero, not a silent NaN.
    EXPECT_TRUE(isNAValue(complexDivide({1, 1}, {0, 0})));
    EXPECT_EQ(errorCode(), errDivisionByZero);
    clearError();
    EXPECT_TRUE(isNAValue(complexReciprocal({0, 0})));
    EXPECT_EQ(errorCode(), errDivisionByZero);
    // A quotient beyond the double range: overflow.
    clearError();
    EXPECT_TRUE(isNAValue(complexDivide({1e300, 0}, {1e-300, 0})));
    EXPECT_EQ(errorCode(), errOverflow);
}

TEST_F(ComplexNumberTest, ArrayKeepsTwoDoublesPerValue)
{
    complexArray array(3);
    EXPECT_EQ(array.length(), 6);
    EXPECT_EQ(array.values()[5], 0.0);
    EXPECT_FALSE(errorPending());
    complexArray negative(-1);
    EXPECT_EQ(errorCode(), 19);
}

} // namespace
} // namespace zolvin
