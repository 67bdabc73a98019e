// var_matrices_test.cpp: the matrices built from a VAR's coefficients: moving-average matrices
// against the textbook recursion and a plain-Python reference, their derivatives and the
// factorization derivatives against central differences, the long-run matrix, the covariances
// of the lag coefficients and of vech(Sigma), the equation covariance and the levels form of a
// VEC.
#include "var/var_object.h"

#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "var/var_test_support_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace zolvin {
namespace {

using var_testing::element;
using var_testing::fillEstimatedVar;
using var_testing::fillEstimatedVec;
using var_testing::fixtureA1;
using var_testing::fixtureA2;
using var_testing::fixtureSigma;
using var_testing::setElement;

// Each test starts from its own filled VAR and may damage it freely. The pending error is kept
// outside the VAR, so TearDown clears it; an error provoked by one test would otherwise still be
// pending when the next one begins.
class VarMatrices : public ::testing::Test {
protected:
    void SetUp() override { fillEstimatedVar(var); }
    void TearDown() override { clearError(); }

    // Phi_0 .. Phi_{H-1} of the VAR in the ordering.
    Matrix movingAverage(std::span<const int> order, int periods)
    {
        // The check below is an EXPECT because a gtest ASSERT returns without a value, which a
        // function returning a Matrix cannot do. After a failure the caller still receives phi and
        // goes on.
        Matrix phi;
        var.movingAverageMatrices(order, phi, periods);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        return phi;
    }

    // Three equations with lags 1 and 2. A column of the coefficients is an equation; rows 0 to 5
    // hold the lags, variable v at a given lag in row v * 2 + lag - 1, and row 6 holds the one
    // coefficient that belongs to no lag.
    VAR var;
};

// Phi_h = sum over j <= min(h, 2) of Phi_{h-j} A_j (Luetkepohl 2005, eq. 2.1.22).
std::vector<std::array<std::array<double, 3>, 3>> recursionPhi(int periods)
{
    // The vector value-initializes its arrays to zero, so Phi_0 needs only its diagonal set.
    std::vector<std::array<std::array<double, 3>, 3>> phi(static_cast<std::size_t>(periods));
    for (int i = 0; i < 3; ++i)
        phi[0][i][i] = 1.0;
    // The periods must be filled in rising order, since each one reads the two before it. Phi_1
    // comes out as A_1 and Phi_2 as A_1 A_1 + A_2.
    for (int h = 1; h < periods; ++h)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (int m = 0; m < 3; ++m) {
                    sum += phi[h - 1][r][m] * fixtureA1[m][c];
                    // At h = 1 there is no Phi_{-1}; without the guard the index h - 2 would wrap
                    // around.
                    if (h >= 2)
                        sum += phi[h - 2][r][m] * fixtureA2[m][c];
                }
                phi[h][r][c] = sum;
            }
    return phi;
}

TEST_F(VarMatrices, MovingAverageMatricesFollowTheRecursionInAnyOrdering)
{
    // The reference is computed once in the natural ordering; the loop permutes its indices
    // instead of running the recursion again for each ordering.
    const auto expected = recursionPhi(10);
    // The ordering {2, 0, 1} is not its own inverse, so using the inverse permutation by mistake
    // would show as a difference.
    for (const std::array<int, 3> order : {std::array{0, 1, 2}, std::array{2, 0, 1}}) {
        const Matrix phi = movingAverage(order, 10);
        ASSERT_EQ(phi.rowCount(), 30);
        ASSERT_EQ(phi.columnCount(), 3);
        // The matrices are stacked by period, Phi_h in rows 3h to 3h + 2. Both rows and columns
        // follow the ordering: under {2, 0, 1}, position (0, 1) of a block is compared with the
        // element of variables (2, 0).
        for (int h = 0; h < 10; ++h)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(element(phi, 3 * h + i, j), expected[h][order[i]][order[j]], 1e-14)
                        << "h " << h << " position (" << i << ", " << j << ")";
    }
    // Row 1 of Phi_2 and Phi_9 from var/testdata/var_matrices_reference.py.
    const Matrix phi = movingAverage({}, 10);
    // These values do not depend on recursionPhi, so a mistake shared by the recursion and the
    // tested method would still be caught. The empty ordering stands for the natural one, and the
    // first rows of Phi_2 and Phi_9 are stacked rows 6 and 27.
    const double phi2[3] = {0.07, 0.13, 0.11};
    const double phi9[3] = {-0.001471155, 0.001055031, 0.001789065};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(element(phi, 6, j), phi2[j], 1e-15);
        EXPECT_NEAR(element(phi, 27, j), phi9[j], 1e-15);
    }
}

TEST_F(VarMatrices, WithoutLagsOnlyTheIdentityLeads)
{
    // The three lag fields are changed together so that they keep describing the same lag
    // structure. The coefficient matrix keeps its old rows, so the test also shows that they are
    // not read when there are no lags.
    var.lagText = vstring("0");
    var.lagCount = 0;
    var.maxLag = 0;
    const Matrix phi = movingAverage({}, 3);
    // With col below 3, row == col can hold only in the first block, so this asks for an identity
    // at h = 0 and exact zeros in the two periods after it.
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(element(phi, row, col), row == col ? 1.0 : 0.0) << row << ", " << col;
}

TEST_F(VarMatrices, MovingAverageDerivativesMatchCentralDifferences)
{
    const int periods = 6;
    // Phi at the unchanged coefficients is an input of the derivative method, so it is computed
    // before any coefficient is shifted.
    const Matrix phi = movingAverage({}, periods);
    Matrix derivatives;
    var.movingAverageDerivatives(periods, {}, phi, derivatives);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // Each period contributes vec(Phi_h), nine rows, and there is one column for each of the 3 * 3
    // * 2 lag coefficients. The coefficient in row 6 has no column, as Phi does not depend on it.
    ASSERT_EQ(derivatives.rowCount(), 9 * periods);
    ASSERT_EQ(derivatives.columnCount(), 18);
    // The truncation error of a central difference is of order step squared, about 1e-10, and the
    // rounding error about 1e-16 / 1e-5 = 1e-11. Both stay well below the tolerance of 1e-7.
    const double step = 1e-5;
    for (int lag = 1; lag <= 2; ++lag)
        for (int e = 0; e < 3; ++e)
            for (int v = 0; v < 3; ++v) {
                // Storage and derivative columns count differently: rows group the lags of a
                // variable, columns group the variables of a lag. For equation 2, variable 1 and
                // lag 2 the row is 1 * 2 + 2 - 1 = 3, while the column is 2 + 3 * (3 * 1 + 1) =
                // 14.
                const int row = v * 2 + lag - 1;
                const double saved = element(*var.coefficients, row, e);
                setElement(*var.coefficients, row, e, saved + step);
                const Matrix up = movingAverage({}, periods);
                setElement(*var.coefficients, row, e, saved - step);
                const Matrix down = movingAverage({}, periods);
                // Writing back the saved value restores the coefficient exactly; subtracting the
                // step again could leave a rounding error that spreads to later differences.
                setElement(*var.coefficients, row, e, saved);
                // vec[A_1 A_2]: element (e, 3(lag-1) + v).
                const int column = e + 3 * (3 * (lag - 1) + v);
                for (int h = 0; h < periods; ++h)
                    for (int c = 0; c < 3; ++c)
                        for (int r = 0; r < 3; ++r) {
                            const double difference =
                                (element(up, 3 * h + r, c) - element(down, 3 * h + r, c)) /
                                (2 * step);
                            // Within a period the rows run down the columns of Phi: for h = 2, r =
                            // 1, c = 2 the row is 18 + 1 + 6 = 25.
                            EXPECT_NEAR(element(derivatives, 9 * h + r + 3 * c, column), difference,
                                        1e-7)
                                << "h " << h << " Phi(" << r << ", " << c << ") by A_" << lag << "("
                                << e << ", " << v << ")";
                        }
            }
}

TEST_F(VarMatrices, ScalarSecondLagDerivativeIsOne)
{
    // y_t = 0.5 y_{t-1} + 0.3 y_{t-2}: Phi_2 = a1^2 + a2, so dPhi_2/da1 = 2 a1 = 1
    // and dPhi_2/da2 = 1 (not a2); Phi_3 = a1^3 + 2 a1 a2: 3 a1^2 + 2 a2 = 1.35 and 2 a1 = 1.
    VAR scalar;
    // Only the specification is set here, nothing is estimated, so the counts, the estimated flag
    // and the matrices below are filled in by hand and must agree with the lags "1 2".
    scalar.setSpecification(vstring("Y"), vstring("1 2"), 0, nullptr, 0, 1, nullptr);
    scalar.equationCount = 1;
    scalar.coefficientCount = 3;
    scalar.lagCount = 2;
    scalar.maxLag = 2;
    scalar.estimated = 1;
    // The Matrix constructor takes columns first: one equation by three coefficients. The two lags
    // occupy rows 0 and 1.
    scalar.coefficients = std::make_unique<Matrix>(1, 3);
    setElement(*scalar.coefficients, 0, 0, 0.5);
    setElement(*scalar.coefficients, 1, 0, 0.3);
    scalar.residualCovariance = std::make_unique<TriangularMatrix>(1);
    *scalar.residualCovariance->elementAddress(0, 0) = 1.0;
    Matrix phi;
    scalar.movingAverageMatrices({}, phi, 4);
    Matrix derivatives;
    scalar.movingAverageDerivatives(4, {}, phi, derivatives);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // One row per period and one column per lag, since with one variable vec(Phi_h) is a single
    // number. Row 0 is zero because Phi_0 is the constant 1, and row 1 is {1, 0} because Phi_1 =
    // a1.
    const double expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {1.35, 1}};
    for (int h = 0; h < 4; ++h)
        for (int lag = 0; lag < 2; ++lag)
            EXPECT_NEAR(element(derivatives, h, lag), expected[h][lag], 1e-15) << h << " " << lag;
}

TEST_F(VarMatrices, CompanionMatrixHoldsTheLagsAndTheShiftedIdentity)
{
    Matrix companion;
    var.companionMatrix(companion);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The order is equations times largest lag, 3 * 2.
    ASSERT_EQ(companion.rowCount(), 6);
    for (int e = 0; e < 3; ++e)
        for (int v = 0; v < 3; ++v) {
            // Exact comparison is right here: the companion matrix holds copies of coefficients,
            // ones and zeros, and nothing is computed that could round.
            EXPECT_EQ(element(companion, e, v), fixtureA1[e][v]);
            EXPECT_EQ(element(companion, e, 3 + v), fixtureA2[e][v]);
            EXPECT_EQ(element(companion, 3 + e, v), e == v ? 1.0 : 0.0);
            EXPECT_EQ(element(companion, 3 + e, 3 + v), 0.0);
        }

    // y_t = 0.5 y_{t-1} + 0.3 y_{t-2}: the roots of z^2 - 0.5 z - 0.3 are
    // (0.5 +- sqrt(1.45)) / 2 = 0.852079729..., -0.352079729... (by hand).
    VAR scalar;
    scalar.setSpecification(vstring("Y"), vstring("1 2"), 0, nullptr, 0, 1, nullptr);
    scalar.equationCount = 1;
    scalar.lagCount = 2;
    scalar.maxLag = 2;
    scalar.estimated = 1;
    scalar.coefficients = std::make_unique<Matrix>(1, 3);
    setElement(*scalar.coefficients, 0, 0, 0.5);
    setElement(*scalar.coefficients, 1, 0, 0.3);
    scalar.residualCovariance = std::make_unique<TriangularMatrix>(1);
    Matrix scalarCompanion;
    scalar.companionMatrix(scalarCompanion);
    // One row per eigenvalue, with the real part in column 0 and the imaginary part in column 1.
    Matrix roots(2, 2);
    scalarCompanion.generalEigenvalues(roots, true);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The order of the roots is tested too: 0.852 must come before -0.352. The discriminant 0.25 +
    // 1.2 = 1.45 is positive, so both roots are real and the imaginary part below must be exactly
    // zero.
    EXPECT_NEAR(element(roots, 0, 0), (0.5 + std::sqrt(1.45)) / 2, 1e-14);
    EXPECT_NEAR(element(roots, 1, 0), (0.5 - std::sqrt(1.45)) / 2, 1e-14);
    EXPECT_EQ(element(roots, 0, 1), 0.0);
}

TEST_F(VarMatrices, LongRunMatrixInvertedMatchesReference)
{
    Matrix longRun;
    // The second argument asks for the inverse. In a stable VAR this inverse is also the sum of
    // all the Phi_h, that is, the accumulated long-run response.
    var.longRunMatrix(longRun, true);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // var/testdata/var_matrices_reference.py: (I - A_1 - A_2)^-1.
    const double expected[3][3] = {{1.53020134228188, 0.355704697986577, 0.275167785234899},
                                   {0.402684563758389, 1.40939597315436, 0.335570469798658},
                                   {0.107382550335571, 0.375838926174497, 1.42281879194631}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(element(longRun, i, j), expected[i][j], 1e-13);
}

TEST_F(VarMatrices, LagCoefficientCovarianceIsInverseMomentsBlockTimesSigma)
{
    // A cyclic ordering differs from its inverse, so confusing a position with the variable at
    // that position would change the result.
    const std::array<int, 3> order{1, 2, 0};
    Matrix covariance;
    var.lagCoefficientCovariance(covariance, order, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_EQ(covariance.rowCount(), 18);
    // Element (e + 3a, f + 3b): T M(row a, row b) Sigma(order e, order f), where
    // position a = 3 j + i stands for variable order[i] at lag j + 1 (coefficient row
    // order[i] * 2 + j).
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            for (int e = 0; e < 3; ++e)
                for (int f = 0; f < 3; ++f) {
                    // For a = 4 the position is variable order[1] = 2 at the second lag (4 / 3 =
                    // 1), which is coefficient row 2 * 2 + 1 = 5.
                    const int rowA = order[a % 3] * 2 + a / 3;
                    const int rowB = order[b % 3] * 2 + b / 3;
                    // The factor 200 is the number of observations T, so the expected matrix is
                    // the covariance of sqrt(T) times the coefficients and not that of the
                    // coefficients themselves.
                    const double expected = 200 * var_testing::fixtureMoment(rowA, rowB) *
                                            fixtureSigma[order[e]][order[f]];
                    EXPECT_NEAR(element(covariance, e + 3 * a, f + 3 * b), expected, 1e-14);
                }
}

TEST_F(VarMatrices, LagCoefficientCovarianceLeavesUnlistedLagsZero)
{
    // Lag pairs 1 1 3 3: two listed lags, p = 3.
    var.lagText = vstring("1 1 3 3");
    // The largest lag is raised along with the lag text, because the covariance is sized by it: 3
    // * 3 * 3 = 27 rows, although only two lags have coefficients.
    var.maxLag = 3;
    Matrix covariance;
    var.lagCoefficientCovariance(covariance, {}, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_EQ(covariance.rowCount(), 27);
    ASSERT_EQ(covariance.columnCount(), 27);
    // Rows and columns 9 to 17 belong to lag 2, which is not listed. They have to be present and
    // zero, so that lag 3 keeps its place at 18 to 26.
    for (int a = 0; a < 27; ++a)
        for (int b = 9; b < 18; ++b) {
            EXPECT_EQ(element(covariance, a, b), 0.0);
            EXPECT_EQ(element(covariance, b, a), 0.0);
        }
    // Lag 3 against lag 1 keeps listed position 1 against 0: variable 0 at lag 3 is
    // coefficient row 1, at lag 1 row 0.
    EXPECT_NEAR(element(covariance, 18, 0), 200 * var_testing::fixtureMoment(1, 0) * 1.0, 1e-14);
    // A tolerance of zero demands exact symmetry.
    EXPECT_NEAR(element(covariance, 0, 18), element(covariance, 18, 0), 0.0);
}

TEST_F(VarMatrices, CovarianceFailuresNameWhatIsMissing)
{
    Matrix result;
    // The structural factorization without structural estimates.
    var.lagCoefficientCovariance(result, {}, 5);
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_EQ(errorSubject(), vstring("SVAR factorization matrix not valid."));
    // The error is cleared between the cases, so that each code checked below can only come from
    // the call just before it.
    clearError();
    var.inverseMoments.reset();
    var.lagCoefficientCovariance(result, {}, 0);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
    var.estimated = 0;
    var.vechCovariance({}, result);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "VAR");
}

TEST_F(VarMatrices, ResultsThatDoNotFitTheirCountsAreRefused)
{
    // A VAR read from a file may hold counts its matrices do not have: each
    // gives error 635 before anything is read out of bounds.
    struct Case {
        const char *what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*damage)(VAR &);
    };
    // Each entry makes one count or matrix disagree with the rest. With a lag count of 3, for
    // example, 3 * 3 = 9 lag rows would be needed, but the coefficient matrix has 7; lag 5 exceeds
    // the largest lag of 2.
    const Case cases[] = {
        {"four equations, three columns", [](VAR &v) { v.equationCount = 4; }},
        {"31 equations", [](VAR &v) { v.equationCount = 31; }},
        {"a lag beyond the largest", [](VAR &v) { v.lagText = vstring("1 1 5 5"); }},
        {"more lags than rows", [](VAR &v) { v.lagCount = 3; }},
        {"a negative lag count", [](VAR &v) { v.lagCount = -1; }},
        {"a covariance of another order",
         [](VAR &v) { v.residualCovariance = std::make_unique<TriangularMatrix>(2); }},
    };
    for (const Case &c : cases) {
        // A fresh VAR for each case keeps the damages from adding up, so that each must be
        // detected on its own.
        VAR damaged;
        fillEstimatedVar(damaged);
        c.damage(damaged);
        Matrix phi;
        damaged.movingAverageMatrices({}, phi, 4);
        EXPECT_EQ(errorCode(), errEstimatesInvalid) << c.what;
        clearError();
        // The same damage is tried on a second method, because both read the coefficients or
        // moments through the same counts.
        Matrix covariance;
        damaged.lagCoefficientCovariance(covariance, {}, 0);
        EXPECT_EQ(errorCode(), errEstimatesInvalid) << c.what;
        clearError();
    }
}

TEST_F(VarMatrices, VechCovarianceIsTheGaussianFourthMomentFormula)
{
    const std::array<int, 3> order{2, 0, 1};
    Matrix covariance;
    var.vechCovariance(order, covariance);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // A symmetric 3 x 3 matrix has 3 * 4 / 2 = 6 distinct elements.
    ASSERT_EQ(covariance.rowCount(), 6);
    // Cov(s_ij, s_kl) = s_ik s_jl + s_il s_jk over the vech pairs (i >= j, k >= l).
    std::vector<std::pair<int, int>> pairs;
    // The vech order goes down the columns of the lower triangle: (0,0), (1,0), (2,0), (1,1),
    // (2,1), (2,2).
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            pairs.emplace_back(row, col);
    // Sigma is read through the ordering, so position 0 is variable 2. The first expected element
    // is then twice the squared variance of variable 2, with no division by T.
    auto s = [&](int a, int b) { return fixtureSigma[order[a]][order[b]]; };
    for (int p = 0; p < 6; ++p)
        for (int q = 0; q < 6; ++q) {
            const auto [i, j] = pairs[p];
            const auto [k, l] = pairs[q];
            EXPECT_NEAR(element(covariance, p, q), s(i, k) * s(j, l) + s(i, l) * s(j, k), 1e-15)
                << p << ", " << q;
        }
}

// The lower Cholesky factor of a 3 x 3 matrix.
std::array<std::array<double, 3>, 3> cholesky3(const std::array<std::array<double, 3>, 3> &a)
{
    // Value-initialized, so the part above the diagonal stays zero.
    std::array<std::array<double, 3>, 3> l{};
    // Column j uses the finished columns to its left. Only the lower triangle of the input is
    // read, and the input must be positive definite, or the square root below gives no usable
    // number.
    for (int j = 0; j < 3; ++j) {
        double diagonal = a[j][j];
        for (int m = 0; m < j; ++m)
            diagonal -= l[j][m] * l[j][m];
        l[j][j] = std::sqrt(diagonal);
        for (int i = j + 1; i < 3; ++i) {
            double sum = a[i][j];
            for (int m = 0; m < j; ++m)
                sum -= l[i][m] * l[j][m];
            l[i][j] = sum / l[j][j];
        }
    }
    return l;
}

// P of a factorization code from Sigma: 0 Cholesky, 1 diagonal standard deviations, 2
// generalized impulses.
std::array<std::array<double, 3>, 3> impactOf(int code,
                                              const std::array<std::array<double, 3>, 3> &s)
{
    // Each code yields a P with the residual standard deviations in reach of Sigma alone, so that
    // a shifted Sigma gives a shifted P for the differences.
    if (code == 0)
        return cholesky3(s);
    std::array<std::array<double, 3>, 3> p{};
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 3; ++j) {
            // Code 1 keeps only the standard deviations. Code 2 divides column j of Sigma by the
            // standard deviation of j: a variance of 4 and a covariance of 2 give 2 on the
            // diagonal and 1 beside it.
            if (code == 1)
                p[v][j] = v == j ? std::sqrt(s[j][j]) : 0.0;
            else
                p[v][j] = s[v][j] / std::sqrt(s[j][j]);
        }
    return p;
}

TEST_F(VarMatrices, FactorizationDerivativesMatchCentralDifferences)
{
    std::array<std::array<double, 3>, 3> sigma{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sigma[i][j] = fixtureSigma[i][j];
    // The factorization overwrites its matrix, so it works on a copy and the VAR keeps its
    // covariance. A return value of -1 means success.
    TriangularMatrix factored(*var.residualCovariance);
    ASSERT_EQ(factored.factorCholesky(0, 1e-11), -1);
    const double step = 1e-6;
    for (int code : {0, 1, 2}) {
        Matrix derivative;
        var.factorizationDerivative(factored, derivative, code);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        ASSERT_EQ(derivative.rowCount(), 9);
        ASSERT_EQ(derivative.columnCount(), 6);
        // Counts the lower-triangle elements in step with the row loop, and so names the column of
        // the derivative.
        int vech = 0;
        for (int col = 0; col < 3; ++col)
            for (int row = col; row < 3; ++row, ++vech) {
                auto up = sigma;
                auto down = sigma;
                up[row][col] += step;
                down[row][col] -= step;
                // An off-diagonal vech element stands for both mirrored entries of Sigma, so both
                // are shifted. With only one shifted, the generalized impulses, which read both
                // triangles, would show a zero derivative where there is one.
                if (row != col) {
                    up[col][row] += step;
                    down[col][row] -= step;
                }
                const auto pUp = impactOf(code, up);
                const auto pDown = impactOf(code, down);
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r)
                        EXPECT_NEAR(element(derivative, r + 3 * c, vech),
                                    (pUp[r][c] - pDown[r][c]) / (2 * step), 1e-7)
                            << "code " << code << " P(" << r << ", " << c << ") by vech " << vech;
            }
    }
    Matrix derivative;
    // The structural code fails here as well, because the fixture has no structural estimates.
    var.factorizationDerivative(factored, derivative, 5);
    EXPECT_EQ(errorCode(), errMessageInSubject);
}

TEST_F(VarMatrices, EquationCoefficientCovarianceScalesTheInverseMoments)
{
    const std::unique_ptr<TriangularMatrix> covariance = var.equationCoefCovariance(0);
    ASSERT_TRUE(covariance) << errorMessageText().text();
    // One row for each of the seven coefficients of the equation.
    ASSERT_EQ(covariance->order(), 7);
    // var/testdata/var_matrices_reference.py: (X'X)^-1 * 0.386 / (200 - 7).
    EXPECT_NEAR(*covariance->elementAddress(0, 0), 0.00014, 1e-18);
    EXPECT_NEAR(*covariance->elementAddress(1, 3), 1.33333333333333e-05, 1e-18);
    EXPECT_NEAR(*covariance->elementAddress(6, 6), 0.00014, 1e-18);

    struct Case {
        int equation;
        bool dropInverseMoments;
        int error;
        const char *subject;
    };
    const Case cases[] = {
        {3, false, errMessageInSubject, "Equation number (0-based) out of range."},
        {-1, false, errMessageInSubject, "Equation number (0-based) out of range."},
        // Rebuilding the inverse moments needs the VAR's data: no workfile here.
        {0, true, errNoWorkfile, nullptr},
    };
    for (const Case &c : cases) {
        VAR other;
        fillEstimatedVar(other);
        if (c.dropInverseMoments)
            other.inverseMoments.reset();
        // Failure is reported twice: an empty pointer and a pending error.
        EXPECT_FALSE(other.equationCoefCovariance(c.equation));
        EXPECT_EQ(errorCode(), c.error) << c.equation;
        // A null subject in the table means that only the error code is checked.
        if (c.subject) {
            EXPECT_EQ(errorSubject(), c.subject);
        }
        clearError();
    }
    VAR unestimated;
    EXPECT_FALSE(unestimated.equationCoefCovariance(0));
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
}

TEST(VecMatrices, LevelsFormLongRunImpactAndUnitRoots)
{
    VAR vec;
    fillEstimatedVec(vec);
    // Pi = alpha beta' = [[-0.2, 0.16], [0.1, -0.08]].
    Matrix pi;
    // A VEC with two variables and one cointegrating relation, so Pi has rank 1: its second row is
    // -0.5 times its first.
    vec.vecLongRunImpact(pi);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const double expectedPi[2][2] = {{-0.2, 0.16}, {0.1, -0.08}};
    for (int e = 0; e < 2; ++e)
        for (int v = 0; v < 2; ++v)
            EXPECT_NEAR(element(pi, e, v), expectedPi[e][v], 1e-15);

    // A_1 = I + Pi + Gamma_1, A_2 = -Gamma_1, in rows v * 2 + lag - 1.
    Matrix levels;
    std::vector<int> lags;
    vec.levelsLagCoefficients(levels, lags);
    // One lagged difference in the VEC becomes two lags in levels.
    EXPECT_EQ(lags, (std::vector<int>{1, 2}));
    ASSERT_EQ(levels.rowCount(), 4);
    const double gamma[2][2] = {{0.3, 0.1}, {0.05, 0.2}};
    for (int e = 0; e < 2; ++e)
        for (int v = 0; v < 2; ++v) {
            // For e = v = 0 this gives 1 - 0.2 + 0.3 = 1.1, and the second lag gives -0.3. Their
            // sum 0.8 is 1 + Pi(0, 0), as Gamma_1 cancels.
            EXPECT_NEAR(element(levels, v * 2, e), (e == v) + expectedPi[e][v] + gamma[e][v],
                        1e-15);
            EXPECT_NEAR(element(levels, v * 2 + 1, e), -gamma[e][v], 1e-15);
        }

    // The levels companion matrix has n - r = 1 eigenvalue 1.
    Matrix companion;
    vec.vecCompanionMatrix(companion);
    ASSERT_EQ(companion.rowCount(), 4);
    Matrix roots(2, 4);
    companion.generalEigenvalues(roots, true);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    int unitRoots = 0;
    // Eigenvalues may be complex, so the distance to 1 is taken in the plane; comparing real parts
    // alone could count a complex pair.
    for (int i = 0; i < 4; ++i)
        if (std::hypot(element(roots, i, 0) - 1.0, element(roots, i, 1)) < 1e-10)
            ++unitRoots;
    EXPECT_EQ(unitRoots, 1);

    // The unrestricted companion of a VEC is its levels companion.
    Matrix viaCompanion;
    vec.companionMatrix(viaCompanion);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(element(viaCompanion, row, col), element(companion, row, col));

    // Nothing for an unestimated VEC.
    vec.estimated = 0;
    // The matrix starts as 1 x 1 while Pi would be 2 x 2, so an unchanged row count shows that
    // nothing was stored. Unlike the covariance methods, this one leaves no error behind.
    Matrix untouched(1, 1);
    vec.vecLongRunImpact(untouched);
    EXPECT_EQ(untouched.rowCount(), 1);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
