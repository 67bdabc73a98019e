// moment_matrices_test.cpp: X'X, X'W^2X and X'W^2y over samples, checked against sums taken
// independently in long double, and against the certified Longley regression.
#include "numeric/matrix/matrix_products.h"
#include "numeric/testing/longley.h"

#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/matrix_test_doubles.h"
#include "platform/ui/ui.h"

#include <cmath>
#include <span>

namespace zolvin {
namespace {

using matrix_testing::makeSample;
using matrix_testing::MatrixTest;
using matrix_testing::storedValues;
using matrix_testing::TestGroup;
using matrix_testing::TestSeries;

using Values = std::vector<double>;

using longley::certifiedBeta;
constexpr auto &longleyData = longley::data;

// The regressors: a constant, then x1 .. x6, 16 rows.
std::unique_ptr<Matrix> longleyRegressors()
{
    auto x = std::make_unique<Matrix>(7, 16);
    for (int obs = 0; obs < 16; ++obs) {
        x->storage()[obs] = 1.0;
        for (int col = 1; col < 7; ++col)
            x->storage()[col * 16 + obs] = longleyData[obs][col];
    }
    return x;
}

// The packed element (row, col) of a sym.
double packedAt(const TriangularMatrix &s, int row, int col)
{
    return *s.elementAddress(col, row);
}

// Sum over the included observations of column a times column b, in long double.
long double independentSum(const Matrix &x, int a, int b, const sample &smpl)
{
    long double sum = 0.0L;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
        if (smpl.isIncluded(obs))
            sum += static_cast<long double>(x.column(a)[obs]) * x.column(b)[obs];
    return sum;
}

// Expects s = X'X over the sample element by element, within a relative 1e-14
// (a double sum of n terms is within about n ulp of the long double one).
void expectMoments(const TriangularMatrix &s, const Matrix &x, const sample &smpl)
{
    const int k = x.columnCount();
    ASSERT_EQ(s.order(), k);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row) {
            const long double expected = independentSum(x, row, col, smpl);
            EXPECT_NEAR(packedAt(s, row, col), static_cast<double>(expected),
                        1e-14 * std::fabs(static_cast<double>(expected)) + 1e-300)
                << "element (" << row << "," << col << ")";
        }
}

using MomentMatrixTest = MatrixTest;

TEST_F(MomentMatrixTest, BlockLengthsFollowTheColumnCount)
{
    EXPECT_EQ(momentBlockLength(1), 2048);
    EXPECT_EQ(momentBlockLength(3), 682); // 2048 / 3
    EXPECT_EQ(momentBlockLength(2048), 1);
    EXPECT_EQ(momentBlockLength(5000), 1); // beyond 2,048 columns: one observation per block
}

TEST_F(MomentMatrixTest, LongleyMomentsMatchIndependentSumsAndTheCertifiedFit)
{
    auto x = longleyRegressors();
    auto all = makeSample(16, 0, 15);
    TriangularMatrix s(7);
    TriangularMatrix::computeMomentMatrix(s, *x, *all);
    ASSERT_FALSE(errorPending());
    expectMoments(s, *x, *all);
    // Element (0, 0) is the observation count; (2, 0) the sum of the file's x2
    // column (6,203,175).
    EXPECT_EQ(packedAt(s, 0, 0), 16.0);
    EXPECT_EQ(packedAt(s, 2, 0), 6203175.0);
    // The sym is symmetric by construction: (r, c) and (c, r) are one value.
    EXPECT_EQ(s.elementAddress(3, 5), s.elementAddress(5, 3));
    // Matrix::crossProduct sums the same terms in the same order (one block).
    std::unique_ptr<TriangularMatrix> cross(x->crossProduct(nullptr));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(storedValues(*cross), storedValues(s));

    // X'y, with y the file's response.
    Matrix y(1, 16);
    for (int obs = 0; obs < 16; ++obs)
        y.storage()[obs] = longleyData[obs][0];
    Vector xy(7);
    Vector::computeMomentVector(xy, y, 0, *x, *all, nullptr);
    ASSERT_FALSE(errorPending());
    long double sumY = 0.0L;
    for (int col = 0; col < 7; ++col) {
        long double expected = 0.0L;
        for (int obs = 0; obs < 16; ++obs)
            expected += static_cast<long double>(x->column(col)[obs]) * longleyData[obs][0];
        EXPECT_NEAR(xy.storage()[col], static_cast<double>(expected),
                    1e-14 * std::fabs(static_cast<double>(expected)));
        if (col == 0)
            sumY = expected;
    }
    EXPECT_EQ(static_cast<double>(sumY), 1045072.0); // sum of the file's y column

    // The certified estimates solve the normal equations X'X b = X'y: with b
    // given to 15 digits the two sides agree to about 1e-12 relative.
    for (int row = 0; row < 7; ++row) {
        long double lhs = 0.0L;
        for (int col = 0; col < 7; ++col)
            lhs += static_cast<long double>(packedAt(s, row, col)) * certifiedBeta[col];
        EXPECT_NEAR(static_cast<double>(lhs), xy.storage()[row],
                    1e-9 * std::fabs(xy.storage()[row]))
            << "row " << row;
    }
}

TEST_F(MomentMatrixTest, ManyBlocksAndGapsInTheSample)
{
    // 3 columns over 5,000 observations: blocks of 682, so eight blocks. The
    // values are small integers, so every sum is exact in a double.
    const int n = 5000;
    auto x = std::make_unique<Matrix>(3, n);
    for (int obs = 0; obs < n; ++obs) {
        x->column(0)[obs] = 1.0;
        x->column(1)[obs] = obs % 17 - 8;
        x->column(2)[obs] = (obs * 7) % 23;
    }
    auto smpl = makeSample(n, 3, 4990, {10, 11, 700, 2500});
    TriangularMatrix s(3);
    TriangularMatrix::computeMomentMatrix(s, *x, *smpl);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(packedAt(s, 0, 0), 4984.0); // 3..4990 is 4,988 observations, less 4 gaps
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            EXPECT_EQ(packedAt(s, row, col),
                      static_cast<double>(independentSum(*x, row, col, *smpl)));
}

TEST_F(MomentMatrixTest, MoreColumnsThanABlockHoldsValues)
{
    // 2,100 columns: beyond 2,048 a block is one observation, still summed
    // over all of them (values small integers, so every sum is exact).
    const int k = 2100;
    const int n = 4;
    auto x = std::make_unique<Matrix>(k, n);
    for (int col = 0; col < k; ++col)
        for (int obs = 0; obs < n; ++obs)
            x->column(col)[obs] = (col * 3 + obs * 5) % 11 - 5;
    auto smpl = makeSample(n, 0, n - 1, {2});
    TriangularMatrix s(k);
    TriangularMatrix::computeMomentMatrix(s, *x, *smpl);
    ASSERT_FALSE(errorPending());
    for (int col : {0, 1, 2047, 2048, k - 1})
        for (int row : {col, k - 1})
            EXPECT_EQ(packedAt(s, row, col),
                      static_cast<double>(independentSum(*x, row, col, *smpl)))
                << "element (" << row << "," << col << ")";
}

TEST_F(MomentMatrixTest, NAPropagatesToItsRowAndColumnUnlessExcluded)
{
    // X = [1 1; 1 2; 1 NA; 1 4] (rows).
    auto x = matrix_testing::matrixOf(2, 4, {1, 1, 1, 1, 1, 2, naValue, 4});
    TriangularMatrix s(2);
    auto all = makeSample(4, 0, 3);
    TriangularMatrix::computeMomentMatrix(s, *x, *all);
    EXPECT_EQ(packedAt(s, 0, 0), 4.0);
    EXPECT_TRUE(isNA(packedAt(s, 1, 0)));
    EXPECT_TRUE(isNA(packedAt(s, 1, 1)));

    // Without observation 2: [3 7; 7 21] (1+2+4, 1+4+16). A sym that held NA
    // is overwritten by the first block.
    auto gap = makeSample(4, 0, 3, {2});
    TriangularMatrix::computeMomentMatrix(s, *x, *gap);
    EXPECT_EQ(storedValues(s), (Values{3, 7, 21}));

    // A range with no observation (first past last) leaves the elements as
    // they were; a sample that includes nothing sums over nothing.
    sample noRange(0, nullptr);
    TriangularMatrix::computeMomentMatrix(s, *x, noRange);
    EXPECT_EQ(storedValues(s), (Values{3, 7, 21}));
    auto empty = makeSample(4, 3, 2);
    TriangularMatrix::computeMomentMatrix(s, *x, *empty);
    EXPECT_EQ(storedValues(s), (Values{0, 0, 0}));
    EXPECT_FALSE(errorPending());
}

TEST_F(MomentMatrixTest, GroupsAreReadAtTheirLags)
{
    // A group of x and x(-1): over observations 1..4 the columns are
    // (2, 3, 4, 5) and (1, 2, 3, 4); X'X = [54 40; 40 30].
    TestSeries series(5, {1, 2, 3, 4, 5});
    TestGroup group;
    group.add(&series, 0);
    group.add(&series, -1);
    TriangularMatrix s(2);
    auto smpl = makeSample(5, 1, 4);
    TriangularMatrix::computeMomentMatrix(s, group, *smpl);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(storedValues(s), (Values{54, 40, 30}));

    // From observation 0 the lag would read before the data: error 16.
    auto early = makeSample(5, 0, 4);
    TriangularMatrix::computeMomentMatrix(s, group, *early);
    EXPECT_EQ(errorCode(), 16);
}

TEST_F(MomentMatrixTest, SizeErrors)
{
    auto x = matrix_testing::matrixOf(3, 2, {1, 2, 3, 4, 5, 6});
    auto smpl = makeSample(2, 0, 1);

    // A sym of order 2 holds 3 doubles, not the 6 of order 3; it keeps its order.
    TriangularMatrix small(2);
    TriangularMatrix::computeMomentMatrix(small, *x, *smpl);
    EXPECT_EQ(errorCode(), 16);
    EXPECT_EQ(small.order(), 2);
    clearError();
    TriangularMatrix::computeWeightedMomentMatrix(small, *x, *smpl, x.get(), 0);
    EXPECT_EQ(errorCode(), 16);
    clearError();

    // A moment vector shorter than the column count.
    Vector shortVector(2);
    Vector::computeMomentVector(shortVector, *x, 0, *x, *smpl, nullptr);
    EXPECT_EQ(errorCode(), 16);
    clearError();

    // A sample past the rows of a matrix.
    TriangularMatrix s(3);
    auto longer = makeSample(5, 0, 4);
    TriangularMatrix::computeMomentMatrix(s, *x, *longer);
    EXPECT_EQ(errorCode(), 16);
    clearError();

    // A sym that grew earlier takes a smaller order without reallocating.
    TriangularMatrix grown(3);
    auto one = matrix_testing::matrixOf(1, 2, {3, 4});
    TriangularMatrix::computeMomentMatrix(grown, *one, *smpl);
    EXPECT_EQ(grown.order(), 1);
    EXPECT_EQ(storedValues(grown), (Values{25}));
}

TEST_F(MomentMatrixTest, WeightedMomentsAndMomentVectors)
{
    // X = [9 1 2; 9 3 4; 9 5 6] (rows), W = (1, 2, 3), y = (1, 1, 2). From
    // column 1 on, X'W^2X = [1+36+225, 2+48+270; ., 4+64+324] = [262 320; 320 392].
    auto x = matrix_testing::matrixOf(3, 3, {9, 9, 9, 1, 3, 5, 2, 4, 6});
    auto w = matrix_testing::matrixOf(1, 3, {1, 2, 3});
    auto y = matrix_testing::matrixOf(1, 3, {1, 1, 2});
    auto smpl = makeSample(3, 0, 2);
    TriangularMatrix s(2);
    TriangularMatrix::computeWeightedMomentMatrix(s, *x, *smpl, w.get(), 1);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(storedValues(s), (Values{262, 320, 392}));

    // X'W^2y: (9(1+4+18), 1+12+90, 2+16+108) = (207, 103, 126).
    Vector v(3);
    Vector::computeMomentVector(v, *y, 0, *x, *smpl, w.get());
    EXPECT_EQ(storedValues(v), (Values{207, 103, 126}));
    // Unweighted X'y: (36, 14, 18).
    Vector::computeMomentVector(v, *y, 0, *x, *smpl, nullptr);
    EXPECT_EQ(storedValues(v), (Values{36, 14, 18}));

    // Without weights the weighted form is the plain moment matrix (all columns).
    TriangularMatrix plain(3);
    TriangularMatrix::computeWeightedMomentMatrix(plain, *x, *smpl, nullptr, 1);
    EXPECT_EQ(plain.order(), 3);
    EXPECT_EQ(packedAt(plain, 2, 1), 44.0); // 2 + 12 + 30
}

// The weighted fit of y = (1, 2, 4) on a constant and t = (0, 1, 2) with
// W = (1, 1, 2), worked by hand: X'W^2X = [6 9; 9 17] (determinant 21),
// X'W^2y = (19, 34), beta = (17/21, 33/21), residuals (4, -8, 1)/21 and
// e'W^2e = (16 + 64 + 4)/441 = 4/21; (X'W^2X)^-1 = [17 -9; -9 6]/21.
struct WeightedFit {
    std::unique_ptr<Matrix> data = matrix_testing::matrixOf(3, 3, {1, 2, 4, 1, 1, 1, 0, 1, 2});
    std::unique_ptr<Matrix> weights = matrix_testing::matrixOf(1, 3, {1, 1, 2});
    std::unique_ptr<sample> smpl = makeSample(3, 0, 2);
    TriangularMatrix factor{3};

    // The augmented weighted moments, factored on their block 1..2.
    WeightedFit()
    {
        TriangularMatrix::computeWeightedMomentMatrix(factor, *data, *smpl, weights.get(), 0);
        (void)factor.factorCholesky(1, 1e-11);
    }
};

TEST_F(MomentMatrixTest, RefinementCorrectsTheSolveAndGivesTheResidualSumOfSquares)
{
    WeightedFit fit;
    ASSERT_FALSE(errorPending());
    // From beta = 0 the step is a whole solve through the factor.
    Vector fromZero(2);
    (void)fit.factor.refineLeastSquares(fromZero, *fit.data, *fit.smpl, fit.weights.get());
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(fromZero.storage()[0], 17.0 / 21.0, 1e-14);
    EXPECT_NEAR(fromZero.storage()[1], 33.0 / 21.0, 1e-14);
    // From the solve, as an estimator calls it: to the last bit, and the sum
    // of squares of the residuals with it.
    Vector beta(2);
    fit.factor.solveCholesky(beta, nullptr);
    const double rss = fit.factor.refineLeastSquares(beta, *fit.data, *fit.smpl, fit.weights.get());
    ASSERT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(beta.storage()[0], 17.0 / 21.0);
    EXPECT_DOUBLE_EQ(beta.storage()[1], 33.0 / 21.0);
    EXPECT_DOUBLE_EQ(rss, 4.0 / 21.0);

    // An excluded observation takes no part: with t = 1 left out, the line
    // through (0, 1) and (2, 4) fits exactly.
    auto gapped = makeSample(3, 0, 2, {1});
    TriangularMatrix twoPoints(3);
    TriangularMatrix::computeMomentMatrix(twoPoints, *fit.data, *gapped);
    (void)twoPoints.factorCholesky(1, 1e-11);
    Vector through(2);
    twoPoints.solveCholesky(through, nullptr);
    EXPECT_LT(twoPoints.refineLeastSquares(through, *fit.data, *gapped, nullptr), 1e-28);
    EXPECT_DOUBLE_EQ(through.storage()[1], 1.5);

    // Unweighted, an exact fit: y = 1 + 2t leaves no residual.
    auto exact = matrix_testing::matrixOf(3, 3, {1, 3, 5, 1, 1, 1, 0, 1, 2});
    TriangularMatrix moments(3);
    TriangularMatrix::computeMomentMatrix(moments, *exact, *fit.smpl);
    (void)moments.factorCholesky(1, 1e-11);
    Vector line(2);
    moments.solveCholesky(line, nullptr);
    EXPECT_LT(moments.refineLeastSquares(line, *exact, *fit.smpl, nullptr), 1e-28);
    EXPECT_EQ(storedValues(line), (Values{1, 2}));
}

TEST_F(MomentMatrixTest, NewtonStepRestoresTheInverseOfTheMoments)
{
    WeightedFit fit;
    ASSERT_FALSE(errorPending());
    TriangularMatrix inverse(2);
    fit.factor.invertFromCholesky(inverse, 1);
    // Spoil the inverse by 1e-8 relative: one step squares the error.
    for (double &element : std::span(inverse.storage(), 3))
        element *= 1.0 + 1e-8;
    inverse.refineMomentInverse(*fit.data, *fit.smpl, fit.weights.get(), 1);
    ASSERT_FALSE(errorPending());
    const Values expected{17.0 / 21.0, -9.0 / 21.0, 6.0 / 21.0};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(inverse.storage()[k], expected[k], 1e-14) << k;
}

TEST_F(MomentMatrixTest, RefinementFailuresLeaveTheirTargets)
{
    WeightedFit fit;
    Vector beta(2);
    beta.fill(5.0);
    TriangularMatrix inverse(2);
    inverse.fill(7.0);

    // A factor of another order than the regressors' count plus one.
    TriangularMatrix small(2);
    EXPECT_TRUE(isNA(small.refineLeastSquares(beta, *fit.data, *fit.smpl, nullptr)));
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    // A coefficient vector too short.
    Vector one(1);
    EXPECT_TRUE(isNA(fit.factor.refineLeastSquares(one, *fit.data, *fit.smpl, nullptr)));
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    // An inverse of another order than the columns from first on.
    inverse.refineMomentInverse(*fit.data, *fit.smpl, nullptr, 0);
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();

    // A missing value at an included observation.
    auto gap = matrix_testing::matrixOf(3, 3, {1, 2, 4, 1, 1, 1, 0, naValue, 2});
    EXPECT_TRUE(isNA(fit.factor.refineLeastSquares(beta, *gap, *fit.smpl, nullptr)));
    EXPECT_EQ(errorCode(), errNaInMatrix);
    clearError();
    inverse.refineMomentInverse(*gap, *fit.smpl, nullptr, 1);
    EXPECT_EQ(errorCode(), errNaInMatrix);
    clearError();

    // A user break stops the pass over the data.
    platform::requestBreak();
    EXPECT_TRUE(isNA(fit.factor.refineLeastSquares(beta, *fit.data, *fit.smpl, nullptr)));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    platform::requestBreak();
    inverse.refineMomentInverse(*fit.data, *fit.smpl, nullptr, 1);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    (void)platform::takeBreakRequest();

    // A pending error: nothing happens.
    setErrorCode(errNearSingular);
    EXPECT_TRUE(isNA(fit.factor.refineLeastSquares(beta, *fit.data, *fit.smpl, nullptr)));
    inverse.refineMomentInverse(*fit.data, *fit.smpl, nullptr, 1);
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();

    EXPECT_EQ(storedValues(beta), (Values{5, 5}));
    EXPECT_EQ(storedValues(inverse), (Values{7, 7, 7}));
}

TEST_F(MomentMatrixTest, UserBreakStopsTheMomentRoutines)
{
    auto x = matrix_testing::matrixOf(1, 3, {1, 2, 3});
    auto smpl = makeSample(3, 0, 2);
    TriangularMatrix s(1);
    platform::requestBreak();
    TriangularMatrix::computeMomentMatrix(s, *x, *smpl);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    platform::requestBreak();
    TriangularMatrix::computeWeightedMomentMatrix(s, *x, *smpl, x.get(), 0);
    EXPECT_EQ(errorCode(), errUserBreak);
    EXPECT_EQ(storedValues(s), (Values{0})); // zeroed, nothing added
    (void)platform::takeBreakRequest();
}

} // namespace
} // namespace zolvin
