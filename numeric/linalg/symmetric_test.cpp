// symmetric_test.cpp: the packed Cholesky factorisation, solve and inverse from the factor, the
// symmetric inverse and determinant, and the symmetric eigen-decomposition.
#include "numeric/matrix/triangular_matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class SymmetricTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// A sym of order n from its lower triangle given row by row: (0,0), (1,0),
// (1,1), (2,0), (2,1), (2,2), ...
std::unique_ptr<TriangularMatrix> symFromRows(int n, std::vector<double> rowWise)
{
    auto sym = std::make_unique<TriangularMatrix>(n);
    std::size_t next = 0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col <= row; ++col)
            *sym->elementAddress(col, row) = rowWise[next++];
    return sym;
}

// Element (row, col), row >= col, of a sym, read from the packed storage
// (also while an error is pending).
double storedAt(const TriangularMatrix &sym, int row, int col)
{
    const int n = sym.order();
    return sym.storage()[col * n + row - col * (col + 1) / 2];
}

// A list that records the positions removed from it.
class RecordingList : public ColumnList {
public:
    void removeMember(int index) override { removed.push_back(index); }
    std::vector<int> removed;
};

// The Gram matrix X'X of the columns of X (each column a vector of values).
std::unique_ptr<TriangularMatrix> gramOf(const std::vector<std::vector<double>> &columns)
{
    const int p = static_cast<int>(columns.size());
    auto sym = std::make_unique<TriangularMatrix>(p);
    for (int col = 0; col < p; ++col)
        for (int other = col; other < p; ++other) {
            double sum = 0.0;
            for (std::size_t obs = 0; obs < columns[col].size(); ++obs)
                sum += columns[col][obs] * columns[other][obs];
            *sym->elementAddress(col, other) = sum;
        }
    return sym;
}

TEST_F(SymmetricTest, CholeskyFactorOfAKnownProduct)
{
    // A = L L' with L = [[2,0,0],[1,3,0],[-1,1,2]] (worked by hand).
    auto sym = symFromRows(3, {4, 2, 10, -2, 2, 6});
    EXPECT_EQ(sym->factorCholesky(0, 1e-11), -1);
    EXPECT_FALSE(errorPending());
    const std::vector<double> expected = {2, 1, 3, -1, 1, 2};
    std::size_t next = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col <= row; ++col)
            EXPECT_DOUBLE_EQ(storedAt(*sym, row, col), expected[next++]) << row << "," << col;

    // The full lower-triangular factor, the sym itself untouched.
    auto original = symFromRows(3, {4, 2, 10, -2, 2, 6});
    std::unique_ptr<Matrix> l(original->choleskyFactor(nullptr));
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->column(0)[2], -1.0);
    EXPECT_DOUBLE_EQ(l->column(2)[0], 0.0);
    EXPECT_DOUBLE_EQ(storedAt(*original, 2, 2), 6.0);
}

TEST_F(SymmetricTest, CollinearColumnFailsAndIsDroppedWithAList)
{
    // x3 = x1 + x2: X'X = [[6,3,9],[3,3,6],[9,6,15]]; the third pivot leaves
    // 15 - 81/6 - 1.5 = 0 (by hand).
    const std::vector<double> x1 = {1, 0, 1, 2};
    const std::vector<double> x2 = {0, 1, 1, 1};
    const std::vector<double> x3 = {1, 1, 2, 3};
    auto sym = gramOf({x1, x2, x3});
    EXPECT_EQ(sym->factorCholesky(0, 1e-11), 2);
    EXPECT_EQ(errorCode(), 15);
    // Columns 0 and 1 hold L; column 2 is unchanged.
    EXPECT_DOUBLE_EQ(storedAt(*sym, 0, 0), std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(storedAt(*sym, 2, 2), 15.0);
    clearError();

    // As an answer: the same column, no error.
    auto tried = gramOf({x1, x2, x3});
    EXPECT_EQ(tried->tryFactorCholesky(0, 1e-11), 2);
    EXPECT_FALSE(errorPending());

    // A user break is no collinear column: nothing dropped, the break pending.
    auto interrupted = gramOf({x1, x2, x3});
    RecordingList none;
    platform::requestBreak();
    EXPECT_EQ(interrupted->factorCholeskyDroppingCollinear(0, &none, 1e-11), 0);
    EXPECT_EQ(errorCode(), errUserBreak);
    EXPECT_TRUE(none.removed.empty());
    EXPECT_EQ(interrupted->order(), 3);
    (void)platform::takeBreakRequest();
    clearError();

    auto dropping = gramOf({x1, x2, x3});
    RecordingList list;
    EXPECT_EQ(dropping->factorCholeskyDroppingCollinear(0, &list, 1e-11), 1);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.removed, std::vector<int>{2});
    ASSERT_EQ(dropping->order(), 2);
    // The factor of [[6,3],[3,3]]: sqrt 6, 3 / sqrt 6, sqrt 1.5.
    EXPECT_DOUBLE_EQ(storedAt(*dropping, 0, 0), std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(storedAt(*dropping, 1, 0), 3.0 / std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(storedAt(*dropping, 1, 1), std::sqrt(1.5));

    // A collinear middle column: x1, 2 x1, x2 drops index 1 and keeps the
    // factor of the Gram matrix of x1 and x2.
    std::vector<double> twice = {2, 0, 2, 4};
    auto middle = gramOf({x1, twice, x2});
    RecordingList middleList;
    EXPECT_EQ(middle->factorCholeskyDroppingCollinear(0, &middleList, 1e-11), 1);
    EXPECT_EQ(middleList.removed, std::vector<int>{1});
    ASSERT_EQ(middle->order(), 2);
    EXPECT_DOUBLE_EQ(storedAt(*middle, 1, 0), 3.0 / std::sqrt(6.0));
}

TEST_F(SymmetricTest, ZeroOrNegativeDiagonalFailsWhateverTheTolerance)
{
    struct Case {
        std::vector<double> lower;
        int failing;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0},  // a(0,0) = 0
        {{1, 0, -2}, 1}, // a(1,1) < 0
    };
    for (const Case &c : cases) {
        clearError();
        auto sym = symFromRows(2, c.lower);
        EXPECT_EQ(sym->factorCholesky(0, -1.0), c.failing);
        EXPECT_EQ(errorCode(), 15);
    }
}

TEST_F(SymmetricTest, PivotRatioEqualToTheTolerancePasses)
{
    // [[1, 0.5], [0.5, 1]]: the second pivot keeps 1 - 0.25 = 0.75 of its
    // diagonal, exactly.
    auto sym = symFromRows(2, {1, 0.5, 1});
    EXPECT_EQ(sym->factorCholesky(0, 0.75), -1);
    EXPECT_FALSE(errorPending());
    auto stricter = symFromRows(2, {1, 0.5, 1});
    EXPECT_EQ(stricter->factorCholesky(0, std::nextafter(0.75, 1.0)), 1);
    EXPECT_EQ(errorCode(), 15);
}

TEST_F(SymmetricTest, AugmentedMomentMatrixSolvesTheNormalEquations)
{
    // y = (1, 3, 2, 5) on a constant and x = (1, 2, 3, 4): slope
    // Sxy / Sxx = 5.5 / 5 = 1.1, intercept 2.75 - 1.1 x 2.5 = 0 (by hand).
    // [y'y, y'X; X'y, X'X] = [[39, 11, 33], [11, 4, 10], [33, 10, 30]].
    auto sym = symFromRows(3, {39, 11, 4, 33, 10, 30});
    EXPECT_EQ(sym->factorCholesky(1, 1e-11), -1);
    Vector beta(2);
    sym->solveCholesky(beta, nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(beta.storage()[0], 0.0, 1e-14);
    EXPECT_NEAR(beta.storage()[1], 1.1, 1e-14);
    // Column 0 keeps y'y and holds z = L^-1 X'y: 11 / 2 and (33 - 5 x 5.5) / sqrt 5;
    // y'y - z'z = 2.7 is the residual sum of squares.
    EXPECT_DOUBLE_EQ(storedAt(*sym, 0, 0), 39.0);
    EXPECT_DOUBLE_EQ(storedAt(*sym, 1, 0), 5.5);
    EXPECT_DOUBLE_EQ(storedAt(*sym, 2, 0), 5.5 / std::sqrt(5.0));
    EXPECT_NEAR(39.0 - 5.5 * 5.5 - 5.5 * 5.5 / 5.0, 2.7, 1e-12);

    // (X'X)^-1 = [[30, -10], [-10, 4]] / 20 from the factor of the block.
    TriangularMatrix inverse(2);
    sym->invertFromCholesky(inverse, 1);
    ASSERT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(storedAt(inverse, 0, 0), 1.5);
    EXPECT_DOUBLE_EQ(storedAt(inverse, 1, 0), -0.5);
    EXPECT_DOUBLE_EQ(storedAt(inverse, 1, 1), 0.2);
}

TEST_F(SymmetricTest, SolveCholeskyFillsARowOrAColumnOrRefusesASmallTarget)
{
    auto sym = symFromRows(2, {2, 1, 2}); // [[2,1],[1,2]] x = (3, 3) gives x = (1, 1)
    ASSERT_EQ(sym->factorCholesky(0, 1e-11), -1);
    Matrix row(2, 1);
    Vector b(2);
    b.storage()[0] = b.storage()[1] = 3.0;
    sym->solveCholesky(row, &b);
    EXPECT_DOUBLE_EQ(row.column(0)[0], 1.0);
    EXPECT_DOUBLE_EQ(row.column(1)[0], 1.0);

    Matrix column(1, 2);
    b.storage()[0] = b.storage()[1] = 3.0;
    sym->solveCholesky(column, &b);
    EXPECT_DOUBLE_EQ(column.column(0)[1], 1.0);

    Matrix small(1, 1);
    b.storage()[0] = b.storage()[1] = 3.0;
    sym->solveCholesky(small, &b);
    EXPECT_EQ(errorCode(), 125);
    clearError();

    // A right-hand side shorter than the system is refused, not read past its end.
    Vector shortSide(1);
    sym->solveCholesky(column, &shortSide);
    EXPECT_EQ(errorCode(), 127);
}

TEST_F(SymmetricTest, InverseByOrder)
{
    struct Case {
        std::string what;
        int n;
        std::vector<double> lower;
        std::vector<double> inverse; // lower triangle row by row
    };
    const Case cases[] = {
        {"1 x 1 (4)", 1, {4}, {0.25}},
        // [[2,1],[1,2]]^-1 = [[2,-1],[-1,2]] / 3.
        {"2 x 2 closed form", 2, {2, 1, 2}, {2.0 / 3, -1.0 / 3, 2.0 / 3}},
        // The second-difference matrix: inverse [[3,2,1],[2,4,2],[1,2,3]] / 4.
        {"3 x 3 by Cholesky", 3, {2, -1, 2, 0, -1, 2}, {0.75, 0.5, 1.0, 0.25, 0.5, 0.75}},
        // Indefinite: [[1,2,0],[2,1,0],[0,0,1]] has the inverse
        // [[-1,2,0],[2,-1,0],[0,0,3]] / 3 through the general inverse.
        {"3 x 3 indefinite", 3, {1, 2, 1, 0, 0, 1}, {-1.0 / 3, 2.0 / 3, -1.0 / 3, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        clearError();
        auto sym = symFromRows(c.n, c.lower);
        std::unique_ptr<TriangularMatrix> inverse(sym->inverse());
        ASSERT_TRUE(inverse) << c.what;
        EXPECT_FALSE(errorPending()) << c.what;
        std::size_t next = 0;
        for (int row = 0; row < c.n; ++row)
            for (int col = 0; col <= row; ++col)
                EXPECT_NEAR(storedAt(*inverse, row, col), c.inverse[next++], 1e-15) << c.what;
    }
}

TEST_F(SymmetricTest, SingularInverseFailsAndLeavesTheSym)
{
    const std::vector<std::pair<int, std::vector<double>>> singular = {
        {1, {0}}, {2, {1, 1, 1}}, {3, {1, 1, 1, 1, 1, 1}}};
    for (const auto &[n, lower] : singular) {
        clearError();
        auto sym = symFromRows(n, lower);
        EXPECT_EQ(sym->inverse(), nullptr) << n;
        EXPECT_EQ(errorCode(), 15) << n;
        clearError();
        sym->invertInPlace();
        EXPECT_EQ(errorCode(), 15) << n;
        if (n > 1) {
            EXPECT_EQ(storedAt(*sym, n - 1, 0), 1.0) << n;
        }
    }
}

TEST_F(SymmetricTest, InverseFromCholeskyRefusesASmallResult)
{
    auto sym = symFromRows(3, {2, -1, 2, 0, -1, 2});
    ASSERT_EQ(sym->factorCholesky(0, 1e-11), -1);
    TriangularMatrix small(1);
    sym->invertFromCholesky(small, 0);
    EXPECT_EQ(errorCode(), 16);
    EXPECT_EQ(small.order(), 1); // the header never claims more than the storage holds
}

TEST_F(SymmetricTest, DeterminantByOrderAndOfAnIndefiniteSym)
{
    struct Case {
        int n;
        std::vector<double> lower;
        double determinant;
    };
    const Case cases[] = {
        {1, {-3}, -3},                            // order 1: the element
        {2, {1, 2, 1}, -3},                       // 1 x 1 - 2^2
        {3, {2, -1, 2, 0, -1, 2}, 4},             // second differences of order 3: n + 1
        {3, {1, 2, 1, 0, 0, 1}, -3},              // indefinite: its LU determinant, no error
        {3, {0, 1, 0, 0, 0, 1}, -1},              // zero leading diagonal, indefinite
        {3, {-1, 0, -2, 0, 0, -3}, -6},           // negative definite
        {3, {1, 1, 1, 1, 1, 1}, 0.0},             // singular: 0.0 and no error
        {4, {1, 2, 1, 1, 1, 1, 1, 1, 1, 1}, 0.0}, // indefinite and singular
        {3, {4, 2, 10, -2, 2, 6}, 144},           // (2 x 3 x 2)^2 from the known factor
    };
    for (const Case &c : cases) {
        clearError();
        auto sym = symFromRows(c.n, c.lower);
        EXPECT_NEAR(sym->determinant(), c.determinant, 1e-12) << c.n;
        EXPECT_FALSE(errorPending());
        TriangularMatrix work(1);
        EXPECT_NEAR(sym->determinant(work), c.determinant, 1e-12) << c.n;
    }
}

TEST_F(SymmetricTest, AnyMissingValueIsRefusedBeforeFactorising)
{
    // An NA off the diagonal of order 3 or more used to pass the pivot test
    // and leave NaN in the factor, the inverse and the determinant.
    const std::vector<std::pair<int, std::vector<double>>> cases = {
        {1, {naValue}},
        {2, {naValue, 0, 1}},
        {2, {1, naValue, 1}},
        {3, {2, naValue, 2, 0, -1, 2}},
        {3, {2, -1, 2, 0, naValue, 2}},
        {4, {4, 0, 0, 0, 4, 0, 0, 4, 0, naValue}},
    };
    for (const auto &[n, lower] : cases) {
        clearError();
        auto sym = symFromRows(n, lower);
        EXPECT_EQ(sym->factorCholesky(0, 1e-11), 0) << n;
        EXPECT_EQ(errorCode(), errNaInMatrix) << n;
        clearError();
        auto unfactored = symFromRows(n, lower);
        EXPECT_EQ(unfactored->inverse(), nullptr) << n;
        EXPECT_EQ(errorCode(), errNaInMatrix) << n;
        clearError();
        EXPECT_TRUE(isNA(unfactored->determinant())) << n;
        EXPECT_EQ(errorCode(), errNaInMatrix) << n;
        clearError();
        EXPECT_EQ(unfactored->choleskyFactor(nullptr), nullptr) << n;
        EXPECT_EQ(errorCode(), errNaInMatrix) << n;
    }
    // With first = 1 only the block 1..n-1 counts: column 0 may hold NA.
    clearError();
    auto augmented = symFromRows(3, {naValue, 1, 2, 2, -1, 2});
    EXPECT_EQ(augmented->factorCholesky(1, 1e-11), -1);
    EXPECT_FALSE(errorPending());
}

TEST_F(SymmetricTest, EigenvaluesAscendingWithMatchingVectors)
{
    // [[2,1],[1,2]]: eigenvalues 1 and 3, vectors (1,-1)/sqrt 2 and (1,1)/sqrt 2.
    auto two = symFromRows(2, {2, 1, 2});
    std::unique_ptr<Vector> values(two->eigenvalues());
    ASSERT_TRUE(values);
    EXPECT_NEAR(values->storage()[0], 1.0, 1e-15);
    EXPECT_NEAR(values->storage()[1], 3.0, 1e-15);
    std::unique_ptr<Matrix> vectors(two->eigenvectors());
    ASSERT_TRUE(vectors);
    EXPECT_NEAR(vectors->column(0)[0] + vectors->column(0)[1], 0.0, 1e-15);
    EXPECT_NEAR(vectors->column(1)[0] - vectors->column(1)[1], 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(vectors->column(1)[0]), std::sqrt(0.5), 1e-15);

    // Second differences of order 3: 2 - sqrt 2, 2, 2 + sqrt 2.
    auto three = symFromRows(3, {2, -1, 2, 0, -1, 2});
    values.reset(three->eigenvalues());
    ASSERT_TRUE(values);
    EXPECT_NEAR(values->storage()[0], 2.0 - std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(values->storage()[1], 2.0, 1e-15);
    EXPECT_NEAR(values->storage()[2], 2.0 + std::sqrt(2.0), 1e-15);

    // A diagonal sym comes out sorted.
    auto diagonal = symFromRows(3, {3, 0, 1, 0, 0, 2});
    values.reset(diagonal->eigenvalues());
    EXPECT_EQ(std::vector<double>(values->storage(), values->storage() + 3),
              (std::vector<double>{1, 2, 3}));
}

TEST_F(SymmetricTest, EigenvectorsSatisfyTheDefinitionAndAreOrthonormal)
{
    // A dense 5 x 5 sym: A v = lambda v, V'V = I, and the eigenvalues sum to the trace.
    auto sym = symFromRows(5, {4, 1, 3, -2, 0.5, 6, 0, 2, -1, 5, 1.5, -3, 0.25, 1, 2});
    std::unique_ptr<Vector> values(sym->eigenvalues());
    std::unique_ptr<Matrix> vectors(sym->eigenvectors());
    ASSERT_TRUE(values && vectors);
    std::unique_ptr<Matrix> full(sym->toMatrix(nullptr));
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
        sum += values->storage()[k];
        if (k > 0) {
            EXPECT_LE(values->storage()[k - 1], values->storage()[k]);
        }
        for (int row = 0; row < 5; ++row) {
            double av = 0.0;
            for (int col = 0; col < 5; ++col)
                av += full->column(col)[row] * vectors->column(k)[col];
            EXPECT_NEAR(av, values->storage()[k] * vectors->column(k)[row], 1e-13);
        }
        for (int other = 0; other < 5; ++other) {
            double dot = 0.0;
            for (int row = 0; row < 5; ++row)
                dot += vectors->column(k)[row] * vectors->column(other)[row];
            EXPECT_NEAR(dot, k == other ? 1.0 : 0.0, 1e-14);
        }
    }
    EXPECT_NEAR(sum, sym->trace(), 1e-13); // 4 + 3 + 6 + 5 + 2 = 20
}

TEST_F(SymmetricTest, EigenSystemIsBothCallsInOneReduction)
{
    // Dense syms of odd and even orders (the reduction's row loops run two
    // elements at a time with a tail): one call gives the very bits of
    // eigenvalues() and eigenvectors(), A v = lambda v and V'V = I.
    for (const int n : {1, 2, 3, 16, 17, 40}) {
        std::vector<double> lower;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col <= row; ++col)
                lower.push_back(std::sin(3.0 * row + 7.0 * col + 1.0) +
                                std::sin(7.0 * row + 3.0 * col + 1.0) + (row == col ? row : 0.0));
        auto sym = symFromRows(n, lower);
        Vector values(0);
        Matrix vectors;
        ASSERT_TRUE(sym->eigenSystem(values, vectors)) << n;
        std::unique_ptr<Vector> alone(sym->eigenvalues());
        std::unique_ptr<Matrix> alongside(sym->eigenvectors());
        ASSERT_TRUE(alone && alongside) << n;
        ASSERT_EQ(values.length(), n);
        ASSERT_EQ(vectors.columnCount(), n);
        ASSERT_EQ(vectors.rowCount(), n);
        std::unique_ptr<Matrix> full(sym->toMatrix(nullptr));
        double scale = 0.0;
        for (int k = 0; k < n; ++k)
            scale = std::max(scale, std::fabs(values.storage()[k]));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(values.storage()[k], alone->storage()[k]) << n << " " << k;
            if (k > 0) {
                EXPECT_LE(values.storage()[k - 1], values.storage()[k]) << n;
            }
            for (int row = 0; row < n; ++row) {
                EXPECT_EQ(vectors.column(k)[row], alongside->column(k)[row]) << n << " " << k;
                double av = 0.0;
                for (int col = 0; col < n; ++col)
                    av += full->column(col)[row] * vectors.column(k)[col];
                EXPECT_NEAR(av, values.storage()[k] * vectors.column(k)[row], 1e-13 * scale)
                    << n << " " << k;
            }
            for (int other = 0; other < n; ++other) {
                double dot = 0.0;
                for (int row = 0; row < n; ++row)
                    dot += vectors.column(k)[row] * vectors.column(other)[row];
                EXPECT_NEAR(dot, k == other ? 1.0 : 0.0, 1e-13) << n << " " << k;
            }
        }
    }
}

TEST_F(SymmetricTest, QlGivesUpAfterThirtyIterations)
{
    // An NA element keeps every convergence test false.
    auto sym = symFromRows(2, {1, naValue, 1});
    std::unique_ptr<Vector> values(sym->eigenvalues());
    EXPECT_TRUE(values); // the partly converged values come back
    EXPECT_EQ(errorCode(), 122);
    EXPECT_EQ(errorDetail().toStdString(), " - Maximum iterations of QL algorithm exceeded");
    clearError();
    EXPECT_EQ(sym->eigenvectors(), nullptr);
    EXPECT_EQ(errorCode(), 122);
}

TEST_F(SymmetricTest, HouseholderNeedsBothWorkVectors)
{
    auto sym = symFromRows(2, {2, 1, 2});
    Vector d(2);
    sym->householderTridiagonal(&d, nullptr, nullptr);
    EXPECT_EQ(errorCode(), 121);
    EXPECT_EQ(errorDetail().toStdString(), " - Householder; diagonal or offDiagonal null");
}

TEST_F(SymmetricTest, ScaledHypotenuse)
{
    const struct {
        double a, b, expected;
    } cases[] = {
        {3, 4, 5},
        {-5, 12, 13},
        {0, 0, 0},
        {0, -2, 2},
        {1e300, 1e300, std::sqrt(2.0) * 1e300}, // the plain formula would overflow
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(scaledHypotenuse(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST_F(SymmetricTest, FullSymmetricMatrixRoutinesReadTheLowerTriangle)
{
    // [[2,-1,0],[-1,2,-1],[0,-1,2]] with garbage above the diagonal.
    Matrix a(3, 3);
    const double lower[3][3] = {{2, 0, 0}, {-1, 2, 0}, {0, -1, 2}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            a.column(col)[row] = col <= row ? lower[row][col] : 99.0;

    // A x = (1, 0, 1) has x = (1, 1, 1).
    Vector b(3);
    b.storage()[0] = b.storage()[2] = 1.0;
    Vector x(3);
    a.solveSymmetric(b, x);
    ASSERT_FALSE(errorPending());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(x.storage()[k], 1.0, 1e-15);

    Vector values(3);
    Matrix vectors(3, 3);
    a.symmetricEigen(values, vectors);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(values.storage()[0], 2.0 - std::sqrt(2.0), 1e-15);
    // The middle eigenvector is (1, 0, -1) / sqrt 2 up to sign.
    EXPECT_NEAR(vectors.column(1)[1], 0.0, 1e-15);

    Matrix inverse(a);
    inverse.invertSymmetricInPlace();
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(inverse.column(0)[0], 0.75, 1e-15);
    EXPECT_NEAR(inverse.column(2)[0], 0.25, 1e-15); // upper triangle rebuilt by symmetry

    Matrix lowerOnly(3, 3);
    auto sym = symFromRows(3, {2, -1, 2, 0, -1, 2});
    EXPECT_EQ(sym->copyToLowerTriangle(lowerOnly), 3);
    EXPECT_EQ(lowerOnly.column(1)[0], 0.0);
    EXPECT_EQ(lowerOnly.column(0)[1], -1.0);
}

TEST_F(SymmetricTest, PendingErrorStopsEveryOperation)
{
    auto sym = symFromRows(2, {2, 1, 2});
    setErrorCode(errSilent);
    EXPECT_EQ(sym->factorCholesky(0, 1e-11), -1);
    EXPECT_EQ(storedAt(*sym, 0, 0), 2.0);
    EXPECT_EQ(sym->inverse(), nullptr);
    EXPECT_TRUE(isNA(sym->determinant()));
    EXPECT_EQ(sym->eigenvalues(), nullptr);
    EXPECT_EQ(sym->choleskyFactor(nullptr), nullptr);
    EXPECT_EQ(errorCode(), 999);
}

} // namespace
} // namespace zolvin
