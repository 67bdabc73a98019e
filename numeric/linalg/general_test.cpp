// general_test.cpp: LU-based inverse, determinant, singularity and solve, singular values and
// rank, norms, condition number and trace of general matrices, vectors and syms.
#include "numeric/matrix/matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::at;
using matrix_testing::matrixFromRows;
using matrix_testing::vectorOf;

// Runs the dense linear algebra routines on small matrices whose results can be worked by hand,
// and on two large ones with closed-form answers. The error state lives outside the matrices and
// outlasts a call, so the fixture clears it around each test, and the tests clear it again after
// provoking an error, before the next code is read. Failures are checked in two parts: the error
// code, and what the call returned or left in its operands. Exact comparisons are kept for values
// expected without rounding; the others get a tolerance.
class GeneralLinearAlgebraTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(GeneralLinearAlgebraTest, DeterminantAsMantissaAndPowerOfTen)
{
    struct Case {
        std::vector<std::vector<double>> rows;
        double determinant;
    };
    const Case cases[] = {
        {{{1, 2}, {3, 4}}, -2},                 // 4 - 6
        {{{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6}, // cofactors: 2(6 - 2) - 0 + 1(1 - 3)
        {{{0, 1}, {1, 0}}, -1},                 // one row exchange
        {{{1e-5, 0}, {0, 2e-3}}, 2e-8},         // mantissa 2, power -8
        {{{1, 2}, {2, 4}}, 0},                  // singular: 0 and no error
    };
    for (const Case &c : cases) {
        clearError();
        auto m = matrixFromRows(c.rows);
        // The tolerance is absolute near zero and relative for large values: 1e-14 for the
        // singular case, 7e-14 for the determinant 6. For 2e-8 it is still about 1e-14, which
        // checks some six digits.
        EXPECT_NEAR(m->determinant(), c.determinant, 1e-14 * (1 + std::fabs(c.determinant)));
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(GeneralLinearAlgebraTest, SingularMatrix)
{
    // The second row is twice the first. With 2 as the pivot the multiplier is 0.5 and the
    // remainder 2 - 0.5 x 4 is exactly 0, so rounding cannot hide the singularity.
    auto m = matrixFromRows({{1, 2}, {2, 4}});
    // Asking about singularity is a question, not a failure: the answer is 1 and no error is set.
    // Only the inverse, which has no result to give, raises 15.
    EXPECT_EQ(m->isSingular(), 1);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(m->inverse(), nullptr);
    EXPECT_EQ(errorCode(), 15);
    clearError();
    // In place: the LU factors stay, the pivot row (2, 4) first.
    m->invertInPlace();
    EXPECT_EQ(errorCode(), 15);
    EXPECT_EQ(at(*m, 0, 0), 2.0);
    EXPECT_EQ(at(*m, 0, 1), 4.0);

    clearError();
    auto regular = matrixFromRows({{4, 7}, {2, 6}});
    EXPECT_EQ(regular->isSingular(), 0);
}

TEST_F(GeneralLinearAlgebraTest, NonSquareMatrix)
{
    // The constructor takes columns before rows, so this is a 2 x 3 matrix.
    Matrix m(3, 2);
    EXPECT_TRUE(isNA(m.determinant()));
    EXPECT_EQ(errorCode(), 126);
    clearError();
    // The 0 here does not mean regular. A matrix that is not square also answers 0, and only the
    // error code tells the two apart.
    EXPECT_EQ(m.isSingular(), 0);
    EXPECT_EQ(errorCode(), 126);
    clearError();
    EXPECT_EQ(m.inverse(), nullptr);
    EXPECT_EQ(errorCode(), 126);
}

TEST_F(GeneralLinearAlgebraTest, InverseOfARegularMatrix)
{
    // [[4,7],[2,6]]^-1 = [[6,-7],[-2,4]] / 10.
    auto m = matrixFromRows({{4, 7}, {2, 6}});
    // The caller owns the matrix that inverse() returns, hence the unique_ptr; a null pointer is
    // the sign of failure.
    std::unique_ptr<Matrix> inverse(m->inverse());
    ASSERT_TRUE(inverse);
    const double expected[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_NEAR(at(*inverse, row, col), expected[row][col], 1e-15);
    EXPECT_EQ(at(*m, 0, 1), 7.0); // the source is untouched
}

TEST_F(GeneralLinearAlgebraTest, SolveSystemAndItsChecks)
{
    // [[2,1],[1,3]] x = (3, 5): x = (0.8, 1.4).
    auto a = matrixFromRows({{2, 1}, {1, 3}});
    auto b = vectorOf({3, 5});
    Vector x(2);
    a->solveSystem(*b, x);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(x.storage()[0], 0.8, 1e-15);
    EXPECT_NEAR(x.storage()[1], 1.4, 1e-15);

    Vector y(2);
    // The free function gets the same operands as the method call before it. Its answer is right
    // only if that call left both the matrix and the right side unfactored and unchanged.
    solveLinearSystem(*a, *b, y);
    EXPECT_NEAR(y.storage()[1], 1.4, 1e-15);

    // The same system through a sym.
    TriangularMatrix sym(*a);
    Vector z(2);
    sym.solveSystem(*b, z);
    EXPECT_NEAR(z.storage()[0], 0.8, 1e-15);

    // From here on each call breaks one condition and has its own code: 205 for the kind of
    // solution object, 126 for a matrix that is not square, 127 for the length of the solution,
    // 116 for the length of the right side, 15 for a singular matrix.
    coefficient notAVector(2);
    a->solveSystem(*b, notAVector);
    EXPECT_EQ(errorCode(), 205);
    clearError();
    Matrix wide(3, 2);
    wide.solveSystem(*b, x);
    EXPECT_EQ(errorCode(), 126);
    clearError();
    Vector longer(3);
    a->solveSystem(*b, longer);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    auto shortSide = vectorOf({1});
    a->solveSystem(*shortSide, x);
    EXPECT_EQ(errorCode(), 116);
    clearError();
    auto singular = matrixFromRows({{1, 2}, {2, 4}});
    // A marker value: the singular system must fail before anything is written to the solution.
    x.storage()[0] = 42.0;
    singular->solveSystem(*b, x);
    EXPECT_EQ(errorCode(), 15);
    EXPECT_EQ(x.storage()[0], 42.0);
}

TEST_F(GeneralLinearAlgebraTest, SingularValuesAndRank)
{
    // [[3,0],[4,5]]: A'A = [[25,20],[20,25]] has eigenvalues 45 and 5.
    auto a = matrixFromRows({{3, 0}, {4, 5}});
    // Starts empty; singularValues gives it its length, one value per column of the matrix, and
    // the same vector is resized from 2 to 3 further down.
    Vector s;
    a->singularValues(s);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(s.length(), 2);
    EXPECT_NEAR(s.storage()[0], std::sqrt(45.0), 1e-14);
    EXPECT_NEAR(s.storage()[1], std::sqrt(5.0), 1e-14);
    // A negative tolerance selects the default one, which is relative to the largest singular
    // value.
    EXPECT_EQ(a->rank(-1), 2);

    // A wide matrix: p = 3 values, the last one 0 (rank at most 2).
    auto wide = matrixFromRows({{1, 0, 1}, {0, 1, 1}});
    wide->singularValues(s);
    ASSERT_EQ(s.length(), 3);
    EXPECT_NEAR(s.storage()[0], std::sqrt(3.0), 1e-14); // A A' = [[2,1],[1,2]]
    EXPECT_NEAR(s.storage()[1], 1.0, 1e-14);
    EXPECT_EQ(s.storage()[2], 0.0);

    auto deficient = matrixFromRows({{1, 0}, {0, 0}});
    EXPECT_EQ(deficient->rank(-1), 1);
    // With tolerance 0 a singular value of exactly 0 is still not counted, so the comparison is
    // strict. An NA tolerance counts nothing.
    EXPECT_EQ(deficient->rank(0.0), 1);
    EXPECT_EQ(deficient->rank(naValue), 0);
    // 1e-12 x the largest singular value 1: 1e-13 is not counted.
    auto nearly = matrixFromRows({{1, 0}, {0, 1e-13}});
    EXPECT_EQ(nearly->rank(-1), 1);
    EXPECT_EQ(nearly->rank(0.0), 2);

    Vector empty;
    EXPECT_EQ(empty.rank(-1), 0);
    EXPECT_EQ(errorCode(), 121);
    clearError();
    // A vector counts as a single column, so its rank is at most 1 whatever its length.
    EXPECT_EQ(vectorOf({0, 2})->rank(-1), 1);
}

TEST_F(GeneralLinearAlgebraTest, SingularValueDecompositionRebuildsTheMatrix)
{
    // Kept apart from the matrix because the decomposition overwrites its operand; the rebuilt
    // product needs the original numbers to compare with.
    const std::vector<std::vector<double>> rows = {{1, 2}, {3, 4}, {5, 6}};
    auto x = matrixFromRows(rows);
    Vector s;
    Matrix v;
    singularValueDecomposition(*x, s, v);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(x->columnCount(), 2);
    ASSERT_EQ(v.columnCount(), 2);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 2; ++k)
                sum += at(*x, row, k) * s.storage()[k] * at(v, col, k);
            EXPECT_NEAR(sum, rows[row][col], 1e-13);
        }
    // The singular values of [[1,2],[3,4],[5,6]]: A'A = [[35,44],[44,56]],
    // eigenvalues 45.5 +- sqrt(10.5^2 + 44^2).
    EXPECT_NEAR(s.storage()[0], std::sqrt(45.5 + std::sqrt(10.5 * 10.5 + 44.0 * 44.0)), 1e-13);

    // One row and three columns: the decomposition refuses a matrix with more columns than rows,
    // although singularValues accepts one.
    auto wide = matrixFromRows({{1, 2, 3}});
    singularValueDecomposition(*wide, s, v);
    EXPECT_EQ(errorCode(), 16);
}

TEST_F(GeneralLinearAlgebraTest, SingularVectorsFollowTheSignRule)
{
    // A and -A have the same left vectors under the rule (the largest component
    // of each is positive) and negated right vectors; diag(-3, -2) over a zero
    // row gives U = the unit columns and V = -I.
    const std::vector<std::vector<std::vector<double>>> cases = {
        {{1, 2}, {3, 4}, {5, 6}},
        {{-1, -2}, {-3, -4}, {-5, -6}},
        {{-3, 0}, {0, -2}, {0, 0}},
        {{2, -7, 1}, {-4, 1, 0}, {3, 3, -9}, {-1, 0, 5}},
    };
    std::vector<std::unique_ptr<Matrix>> lefts;
    std::vector<std::unique_ptr<Matrix>> rights;
    for (const auto &rows : cases) {
        auto x = matrixFromRows(rows);
        const int n = x->rowCount();
        const int p = x->columnCount();
        Vector s;
        auto right = std::make_unique<Matrix>();
        Matrix &v = *right;
        singularValueDecomposition(*x, s, v);
        ASSERT_FALSE(errorPending());
        for (int k = 0; k < p; ++k) {
            // Finds the row of the largest component by absolute value; the strict comparison
            // keeps the first of equals. Negating column k in both U and V leaves the product
            // unchanged, so the rebuild below cannot detect a wrong sign and this check has to.
            int largest = 0;
            for (int row = 1; row < n; ++row)
                if (std::fabs(at(*x, row, k)) > std::fabs(at(*x, largest, k)))
                    largest = row;
            EXPECT_GT(at(*x, largest, k), 0.0) << "column " << k;
        }
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < p; ++col) {
                double sum = 0.0;
                for (int k = 0; k < p; ++k)
                    sum += at(*x, row, k) * s.storage()[k] * at(v, col, k);
                EXPECT_NEAR(sum, rows[row][col], 1e-13);
            }
        lefts.push_back(std::move(x));
        rights.push_back(std::move(right));
    }
    // Compares the first two cases, A and -A. V has only two rows while the loop runs over the
    // three of U, so row % 2 visits rows 0, 1, 0 and stays in range.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(at(*lefts[0], row, k), at(*lefts[1], row, k), 1e-14);
            EXPECT_NEAR(at(*rights[0], row % 2, k), -at(*rights[1], row % 2, k), 1e-14);
        }
    EXPECT_EQ(at(*lefts[2], 0, 0), 1.0);
    EXPECT_EQ(at(*rights[2], 0, 0), -1.0);
    EXPECT_EQ(at(*lefts[2], 1, 1), 1.0);
    EXPECT_EQ(at(*rights[2], 1, 1), -1.0);
}

TEST_F(GeneralLinearAlgebraTest, LargeInverseAndDeterminantAgainstTheKnownOnes)
{
    // A = D + c 11' of order 500 with D = diag(d) between 1 and 2: by
    // Sherman-Morrison A^-1 = D^-1 - c D^-1 11' D^-1 / (1 + c sum 1/d) and
    // det A = prod d (1 + c sum 1/d). Its condition number is below 200.
    constexpr int n = 500;
    constexpr double c = 0.3;
    std::vector<double> d(n);
    double sumInverse = 0.0;
    // Summing logarithms avoids carrying the huge product itself: the determinant has about 85
    // digits before the decimal point. An absolute error in the sum becomes a relative error after
    // exp, hence the long double.
    long double logDeterminant = 0.0L;
    for (int i = 0; i < n; ++i) {
        d[i] = 1.0 + (i % 11) / 10.0;
        sumInverse += 1.0 / d[i];
        logDeterminant += std::log(static_cast<long double>(d[i]));
    }
    const double denominator = 1.0 + c * sumInverse;
    logDeterminant += std::log(static_cast<long double>(denominator));
    Matrix a(n, n);
    TriangularMatrix sym(n);
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row) {
            a.column(col)[row] = (row == col ? d[row] : 0.0) + c;
            // The sym stores one triangle, addressed by column and then row with row >= col, so
            // each mirrored pair is written once.
            if (row >= col)
                *sym.elementAddress(col, row) = a.column(col)[row];
        }
    // The closed form of one inverse element. For (0, 0), d is 1 and the denominator about 106,
    // giving 1 - 0.3 / 106, or about 0.9972.
    auto known = [&](int row, int col) {
        return (row == col ? 1.0 / d[row] : 0.0) - c / (d[row] * d[col] * denominator);
    };
    std::unique_ptr<Matrix> inverse(a.inverse());
    std::unique_ptr<TriangularMatrix> symInverse(sym.inverse());
    ASSERT_TRUE(inverse && symInverse);
    // Collects the largest deviation, so that a failure gives one message and not up to 250000.
    double worst = 0.0;
    double worstSym = 0.0;
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row) {
            worst = std::max(worst, std::fabs(at(*inverse, row, col) - known(row, col)));
            if (row >= col)
                worstSym = std::max(
                    worstSym, std::fabs(*symInverse->elementAddress(col, row) - known(row, col)));
        }
    EXPECT_LT(worst, 1e-13);
    EXPECT_LT(worstSym, 1e-13);
    const double expected = static_cast<double>(std::exp(logDeterminant));
    // The tolerance is scaled by the expected value; an absolute one would mean nothing at this
    // magnitude.
    EXPECT_NEAR(a.determinant(), expected, expected * 1e-11);
    EXPECT_NEAR(sym.determinant(), expected, expected * 1e-11);
    EXPECT_FALSE(errorPending());
}

TEST_F(GeneralLinearAlgebraTest, UserBreakStopsTheInverseAndTheSolveOfALargeMatrix)
{
    // Order 300: the factorisation and the inverse ask for a user break
    // between columns, as a product does. A break raised before the call
    // stands in for Ctrl-C: each routine ends with error 1 and no result, the
    // operand and the solution as they were.
    constexpr int n = 300;
    Matrix a(n, n);
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            a.column(col)[row] = (row == col ? 2.0 : 0.0) + 0.3;
    platform::requestBreak();
    EXPECT_EQ(a.inverse(), nullptr);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(a.column(0)[0], 2.3);

    auto b = vectorOf(std::vector<double>(n, 1.0));
    Vector solution(n);
    solution.fill(7.0);
    // The inverse used up the first request, so the solve needs one of its own. The check of
    // takeBreakRequest below shows that the solve consumed this one too; a request left over would
    // stop the last solve.
    platform::requestBreak();
    a.solveSystem(*b, solution);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(solution.storage()[0], 7.0);
    EXPECT_FALSE(platform::takeBreakRequest());

    // Without a break both run: (2 I + 0.3 11') x = 1 gives x = 1 / (2 + 0.3 n).
    a.solveSystem(*b, solution);
    EXPECT_FALSE(errorPending());
    EXPECT_NEAR(solution.storage()[n - 1], 1.0 / (2.0 + 0.3 * n), 1e-15);
}

TEST_F(GeneralLinearAlgebraTest, MatrixNorms)
{
    auto a = matrixFromRows({{1, -2}, {3, 4}});
    // The argument selects the norm: 0 is the root of the sum of squares, 1 the largest column sum
    // of absolute values, -1 the largest row sum, 2 the largest singular value. Any other value
    // tried here gives 0 and error 122.
    EXPECT_NEAR(a->norm(0), std::sqrt(30.0), 1e-15); // 1 + 4 + 9 + 16
    EXPECT_EQ(a->norm(1), 6.0);                      // column sums 4 and 6
    EXPECT_EQ(a->norm(-1), 7.0);                     // row sums 3 and 7
    // A'A = [[10,10],[10,20]]: largest eigenvalue 15 + sqrt 125.
    EXPECT_NEAR(a->norm(2), std::sqrt(15.0 + std::sqrt(125.0)), 1e-14);
    EXPECT_EQ(a->norm(3), 0.0);
    EXPECT_EQ(errorCode(), 122);
    EXPECT_EQ(errorDetail().toStdString(), " - Matrix norms only defined to L2");
    clearError();
    // The inverse [[4,2],[-3,1]] / 10 has row sums 0.6, 0.4 and column sums 0.7, 0.3.
    EXPECT_NEAR(a->conditionNumber(-1), 7.0 * 0.6, 1e-14);
    EXPECT_NEAR(a->conditionNumber(1), 6.0 * 0.7, 1e-14);
    auto singular = matrixFromRows({{1, 2}, {2, 4}});
    EXPECT_TRUE(isNA(singular->conditionNumber(-1)));
    EXPECT_EQ(errorCode(), 15);
    clearError();
    TriangularMatrix sym(*matrixFromRows({{2, 1}, {1, 2}}));
    EXPECT_EQ(sym.norm(-1), 3.0);
    EXPECT_EQ(sym.trace(), 4.0);
    EXPECT_EQ(sym.rank(-1), 2);
    EXPECT_EQ(TriangularMatrix(*singular).isSingular(), 1);
}

TEST_F(GeneralLinearAlgebraTest, VectorNorms)
{
    auto v = vectorOf({3, -4});
    // For vectors -1 is the largest absolute element, and 0 and 2 are both the Euclidean length.
    // Unlike for matrices, 3 is accepted: the cube root of 27 + 64.
    const struct {
        int p;
        double expected;
    } cases[] = {{-1, 4}, {0, 5}, {2, 5}, {1, 7}, {3, std::cbrt(91.0)}}; // 27 + 64
    for (const auto &c : cases)
        EXPECT_NEAR(v->norm(c.p), c.expected, 1e-14) << c.p;
    EXPECT_EQ(v->norm(-2), 0.0);
    EXPECT_EQ(errorCode(), 122);
    EXPECT_EQ(errorDetail().toStdString(), " - Invalid vector norm type");
}

TEST_F(GeneralLinearAlgebraTest, Trace)
{
    auto m = matrixFromRows({{1, 2, 3}, {4, 5, 6}}); // 2 x 3: (0,0) + (1,1)
    EXPECT_EQ(m->trace(), 6.0);
    // As a single column, a vector has only its first element on the diagonal.
    EXPECT_EQ(vectorOf({7, 8})->trace(), 7.0);
    Vector empty;
    EXPECT_EQ(empty.trace(), 0.0);
    EXPECT_EQ(errorCode(), 121);
}

TEST_F(GeneralLinearAlgebraTest, MatrixWithNAIsSingularWithoutStoppingTheProgram)
{
    auto m = matrixFromRows({{1, naValue}, {2, 3}});
    // An NA element gives the same answer as true singularity, so 1 also covers a matrix that
    // cannot be factored meaningfully. The singular values report error 122 instead.
    EXPECT_EQ(m->isSingular(), 1);
    Vector s;
    m->singularValues(s);
    EXPECT_EQ(errorCode(), 122);
}

} // namespace
} // namespace zolvin
