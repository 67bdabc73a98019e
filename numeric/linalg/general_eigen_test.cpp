// general_eigen_test.cpp: eigenvalues of general real matrices, their order by modulus, and the
// failure cases.
#include "numeric/matrix/matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::matrixFromRows;

class GeneralEigenTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

using Eigenvalue = std::pair<double, double>; // real, imaginary

// The eigenvalues of the result matrix in row order.
std::vector<Eigenvalue> eigenvaluesOf(const Matrix &result)
{
    std::vector<Eigenvalue> values;
    for (int row = 0; row < result.rowCount(); ++row)
        values.emplace_back(result.column(0)[row], result.column(1)[row]);
    return values;
}

// Whether the eigenvalues are those expected in some order: each expected
// one matched by a different computed one within the tolerance.
void expectSameSet(const std::vector<Eigenvalue> &actual, const std::vector<Eigenvalue> &expected,
                   double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    std::vector<bool> used(actual.size(), false);
    for (const auto &[re, im] : expected) {
        bool found = false;
        for (std::size_t i = 0; i < actual.size() && !found; ++i)
            if (!used[i] && std::fabs(actual[i].first - re) <= tolerance &&
                std::fabs(actual[i].second - im) <= tolerance)
                used[i] = found = true;
        EXPECT_TRUE(found) << "no eigenvalue " << re << " + " << im << "i";
    }
}

// The eigenvalues in the given order.
void expectEigenvalues(const std::vector<Eigenvalue> &actual,
                       const std::vector<Eigenvalue> &expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, tolerance) << "eigenvalue " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << "eigenvalue " << i;
    }
}

TEST_F(GeneralEigenTest, KnownRealAndComplexEigenvalues)
{
    const double r3 = std::sqrt(3.0);
    struct Case {
        const char *what;
        std::vector<std::vector<double>> rows;
        std::vector<Eigenvalue> expected; // in any order
    };
    const Case cases[] = {
        // Rotation by 90 degrees: x^2 + 1.
        {"rotation", {{0, -1}, {1, 0}}, {{0, -1}, {0, 1}}},
        // Companion matrix of (x-1)(x-2)(x-3) = x^3 - 6x^2 + 11x - 6.
        {"companion 1 2 3", {{6, -11, 6}, {1, 0, 0}, {0, 1, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        // Companion matrix of (x-2)(x^2+1) = x^3 - 2x^2 + x - 2.
        {"companion 2 +-i", {{2, -1, 2}, {1, 0, 0}, {0, 1, 0}}, {{0, -1}, {0, 1}, {2, 0}}},
        // Upper triangular: the diagonal.
        {"triangular", {{2, 1, 4}, {0, -3, 5}, {0, 0, 0.5}}, {{-3, 0}, {0.5, 0}, {2, 0}}},
        // Tridiagonal Toeplitz, diagonal a = 1, super b = 2, sub c = 0.5: by the
        // closed form a + 2 sqrt(bc) cos(k pi / (n + 1)), k = 1..5:
        // 1 + sqrt(3), 2, 1, 0, 1 - sqrt(3).
        {"toeplitz real",
         {{1, 2, 0, 0, 0},
          {0.5, 1, 2, 0, 0},
          {0, 0.5, 1, 2, 0},
          {0, 0, 0.5, 1, 2},
          {0, 0, 0, 0.5, 1}},
         {{1 - r3, 0}, {0, 0}, {1, 0}, {2, 0}, {1 + r3, 0}}},
        // Sub-diagonal -0.5: sqrt(2 x -0.5) = i, so 1 + 2i cos(k pi / 6):
        // 1 +- i sqrt(3), 1 +- i, 1.
        {"toeplitz complex",
         {{1, 2, 0, 0, 0},
          {-0.5, 1, 2, 0, 0},
          {0, -0.5, 1, 2, 0},
          {0, 0, -0.5, 1, 2},
          {0, 0, 0, -0.5, 1}},
         {{1, -r3}, {1, -1}, {1, 0}, {1, 1}, {1, r3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto a = matrixFromRows(c.rows);
        const std::vector<double> before(a->storage(), a->storage() + a->storedElementCount());
        Matrix result(2, a->rowCount());
        a->generalEigenvalues(result, false);
        ASSERT_FALSE(errorPending());
        expectSameSet(eigenvaluesOf(result), c.expected, 1e-12);
        // The matrix itself is left as it was.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), a->storage()));
    }
}

TEST_F(GeneralEigenTest, ConjugatePairPositiveImaginaryPartFirst)
{
    auto a = matrixFromRows({{0, -1}, {1, 0}});
    Matrix result(2, 2);
    a->generalEigenvalues(result, false);
    expectEigenvalues(eigenvaluesOf(result), {{0, 1}, {0, -1}}, 1e-15);
    // Both have modulus 1; the sort keeps their order.
    a->generalEigenvalues(result, true);
    expectEigenvalues(eigenvaluesOf(result), {{0, 1}, {0, -1}}, 1e-15);
}

TEST_F(GeneralEigenTest, SortByDecreasingModulus)
{
    struct Case {
        std::vector<std::vector<double>> rows;
        std::vector<Eigenvalue> expected;
    };
    const Case cases[] = {
        // Eigenvalues 0.5, -2 and 1 (triangular) come out as -2, 1, 0.5.
        {{{0.5, 3, 1}, {0, -2, 7}, {0, 0, 1}}, {{-2, 0}, {1, 0}, {0.5, 0}}},
        // 2 and +-i: modulus 2 first, then the pair positive part first.
        {{{2, -1, 2}, {1, 0, 0}, {0, 1, 0}}, {{2, 0}, {0, 1}, {0, -1}}},
    };
    for (const Case &c : cases) {
        auto a = matrixFromRows(c.rows);
        Matrix result(2, 3);
        a->generalEigenvalues(result, true);
        ASSERT_FALSE(errorPending());
        expectEigenvalues(eigenvaluesOf(result), c.expected, 1e-12);
    }
}

TEST_F(GeneralEigenTest, SumAndProductMatchTraceAndDeterminant)
{
    // A dense 6 x 6 of small integers without structure: the eigenvalues
    // sum to the trace, 0 + 0 + 1 - 2 - 3 + 4 = 0, and multiply to the
    // determinant, 58564 (exact rational elimination, worked apart).
    std::vector<std::vector<double>> rows(6, std::vector<double>(6));
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col)
            rows[row][col] = (7 * row + 3 * col * col + row * col * col + 5) % 11 - 5;
    auto a = matrixFromRows(rows);
    Matrix result(3, 6); // a third column is allowed and untouched
    result.column(2)[0] = 42;
    a->generalEigenvalues(result, true);
    ASSERT_FALSE(errorPending());
    double sum = 0, productRe = 1, productIm = 0, previousModulus = INFINITY;
    for (const auto &[re, im] : eigenvaluesOf(result)) {
        sum += re;
        const double next = productRe * re - productIm * im;
        productIm = productRe * im + productIm * re;
        productRe = next;
        const double modulus = std::hypot(re, im);
        EXPECT_LE(modulus, previousModulus * (1 + 1e-15));
        previousModulus = modulus;
    }
    EXPECT_NEAR(sum, 0.0, 1e-12);
    EXPECT_NEAR(productRe, 58564.0, 1e-12 * 58564);
    EXPECT_NEAR(productIm, 0.0, 1e-12 * 58564);
    EXPECT_EQ(result.column(2)[0], 42);
}

TEST_F(GeneralEigenTest, Failures)
{
    // NA: the iteration cannot succeed; error 998 with its subject, NA results.
    auto a = matrixFromRows({{1, 2}, {naValue, 4}});
    Matrix result(2, 2);
    a->generalEigenvalues(result, true);
    EXPECT_EQ(errorCode(), 998);
    EXPECT_STREQ(errorSubject().c_str(), "Max iterations exceeded in eigenvalue computation.");
    EXPECT_TRUE(isNA(result.column(0)[0]) && isNA(result.column(1)[1]));
    clearError();
    // Shapes the routine cannot write: error 16, result untouched.
    auto square = matrixFromRows({{1, 2}, {3, 4}});
    auto wide = matrixFromRows({{1, 2, 3}, {3, 4, 5}});
    Matrix oneColumn(1, 2), threeRows(2, 3);
    struct Case {
        Matrix *a;
        Matrix *result;
    };
    for (const Case &c : {Case{wide.get(), &threeRows}, Case{square.get(), &oneColumn},
                          Case{square.get(), &threeRows}}) {
        clearError();
        c.a->generalEigenvalues(*c.result, false);
        EXPECT_EQ(errorCode(), 16);
        EXPECT_EQ(c.result->column(0)[0], 0.0);
    }
    // Nothing while an error is pending.
    clearError();
    setErrorCode(errInternal);
    result.column(0)[0] = 7;
    square->generalEigenvalues(result, false);
    EXPECT_EQ(result.column(0)[0], 7);
    EXPECT_EQ(errorCode(), 500);
}

} // namespace
} // namespace zolvin
