// longley_test.cpp: the Longley regression of the NIST StRD (Statistical Reference Datasets,
// linear least squares, "Longley.dat", higher level of difficulty) solved from its normal
// equations through the Cholesky factor and through LU, against the certified values.
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/longley.h"

#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace zolvin {
namespace {

using longley::certifiedBeta;
using longley::certifiedResidualSd;
using longley::certifiedSe;
using longley::data;
using longley::observations;
using longley::regressors;

// Regressor k of an observation: 1 for the constant, else x_k.
double regressor(int obs, int k)
{
    return k == 0 ? 1.0 : data[obs][k];
}

// The augmented moment matrix [y'y, y'X; X'X, X'y] of order 8, built here
// by plain sums over the observations.
std::unique_ptr<TriangularMatrix> augmentedMoments()
{
    auto sym = std::make_unique<TriangularMatrix>(regressors + 1);
    auto column = [](int obs, int k) { return k == 0 ? data[obs][0] : regressor(obs, k - 1); };
    for (int col = 0; col <= regressors; ++col)
        for (int row = col; row <= regressors; ++row) {
            double sum = 0.0;
            for (int obs = 0; obs < observations; ++obs)
                sum += column(obs, col) * column(obs, row);
            *sym->elementAddress(col, row) = sum;
        }
    return sym;
}

// The residual sum of squares of the estimates.
double residualSumOfSquares(const double *beta)
{
    double sum = 0.0;
    for (int obs = 0; obs < observations; ++obs) {
        double fitted = 0.0;
        for (int k = 0; k < regressors; ++k)
            fitted += beta[k] * regressor(obs, k);
        sum += (data[obs][0] - fitted) * (data[obs][0] - fitted);
    }
    return sum;
}

// The normal equations of Longley have a scaled condition number near 2e9
// (the square of the scaled condition number 4.3e4 of X, Belsley, Kuh and
// Welsch, Regression Diagnostics, 1980), so a backward-stable solve in
// double precision (unit round-off 1.1e-16) may lose about 9 of the 16
// digits. The Cholesky route keeps 8 significant digits here (relative
// error 1e-8), the LU route of the scaled system 7 (its worst coefficient,
// B5, is off by 7e-8); a wrong pivot or substitution index gives errors of
// order 1.
constexpr double relativeTolerance = 1e-8;
constexpr double luRelativeTolerance = 1e-7;

class LongleyTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(LongleyTest, CholeskyOfTheAugmentedMomentsGivesTheCertifiedEstimates)
{
    auto sym = augmentedMoments();
    ASSERT_EQ(sym->factorCholesky(1, choleskyTolerance), -1);
    Vector beta(regressors);
    sym->solveCholesky(beta, nullptr);
    ASSERT_FALSE(errorPending());
    for (int k = 0; k < regressors; ++k)
        EXPECT_NEAR(beta.storage()[k], certifiedBeta[k],
                    std::fabs(certifiedBeta[k]) * relativeTolerance)
            << "B" << k;

    // Standard errors: sqrt(s^2 (X'X)^-1 (k, k)) with s^2 = RSS / (16 - 7).
    const double s2 = residualSumOfSquares(beta.storage()) / (observations - regressors);
    EXPECT_NEAR(std::sqrt(s2), certifiedResidualSd, certifiedResidualSd * relativeTolerance);
    TriangularMatrix inverse(regressors);
    sym->invertFromCholesky(inverse, 1);
    ASSERT_FALSE(errorPending());
    for (int k = 0; k < regressors; ++k)
        EXPECT_NEAR(std::sqrt(s2 * *inverse.elementAddress(k, k)), certifiedSe[k],
                    certifiedSe[k] * relativeTolerance)
            << "se B" << k;
}

TEST_F(LongleyTest, SymmetricInverseAndTheLuSolveAgree)
{
    auto moments = augmentedMoments();
    // X'X alone (the trailing block) and X'y (column 0 below the diagonal).
    TriangularMatrix xtx(regressors);
    Vector xty(regressors);
    for (int col = 0; col < regressors; ++col) {
        xty.storage()[col] = *moments->elementAddress(0, col + 1);
        for (int row = col; row < regressors; ++row)
            *xtx.elementAddress(col, row) = *moments->elementAddress(col + 1, row + 1);
    }

    // Through LU with partial pivoting. Unscaled, X'X spans 16 to 4e12 on
    // its diagonal and its reciprocal condition estimate falls below 2^-53:
    // the LU path calls it near singular. The system scaled to a unit
    // diagonal, D X'X D (D^-1 beta) = D X'y with D = diag(X'X)^-1/2, has the
    // scaled condition number of about 2e9 and solves.
    std::unique_ptr<Matrix> full(xtx.toMatrix(nullptr));
    Vector unscaled(regressors);
    full->solveSystem(xty, unscaled);
    EXPECT_EQ(errorCode(), 15);
    clearError();
    std::array<double, regressors> scale{};
    for (int k = 0; k < regressors; ++k)
        scale[k] = 1.0 / std::sqrt(full->column(k)[k]);
    Matrix scaled(regressors, regressors);
    Vector scaledXty(regressors);
    for (int col = 0; col < regressors; ++col) {
        scaledXty.storage()[col] = scale[col] * xty.storage()[col];
        for (int row = 0; row < regressors; ++row)
            scaled.column(col)[row] = scale[row] * full->column(col)[row] * scale[col];
    }
    Vector gamma(regressors);
    scaled.solveSystem(scaledXty, gamma);
    ASSERT_FALSE(errorPending());
    for (int k = 0; k < regressors; ++k)
        EXPECT_NEAR(scale[k] * gamma.storage()[k], certifiedBeta[k],
                    std::fabs(certifiedBeta[k]) * luRelativeTolerance)
            << "LU B" << k;

    // The symmetric inverse (Cholesky) and the general inverse (LU) give
    // the certified standard deviations from the certified residual variance.
    std::unique_ptr<TriangularMatrix> symInverse(xtx.inverse());
    std::unique_ptr<Matrix> luInverse(scaled.inverse()); // (D X'X D)^-1 = D^-1 (X'X)^-1 D^-1
    ASSERT_TRUE(symInverse && luInverse);
    const double s2 = certifiedResidualSd * certifiedResidualSd;
    for (int k = 0; k < regressors; ++k) {
        EXPECT_NEAR(std::sqrt(s2 * *symInverse->elementAddress(k, k)), certifiedSe[k],
                    certifiedSe[k] * relativeTolerance)
            << "sym se B" << k;
        EXPECT_NEAR(scale[k] * std::sqrt(s2 * luInverse->column(k)[k]), certifiedSe[k],
                    certifiedSe[k] * relativeTolerance)
            << "LU se B" << k;
    }
}

} // namespace
} // namespace zolvin
