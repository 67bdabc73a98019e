// johansen.cpp: the reduced-rank regression of the Johansen test (Johansen 1988; Johansen and
// Juselius 1990), its rank statistics and the relations normalized on the first series.
#include "var/coint/johansen.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace zolvin {

// Element (row, column) of a full matrix.
static double &elementRef(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// Element (row, column) of a symmetric matrix.
static double &symmetricElementRef(const TriangularMatrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// The inverse of a small square matrix, false with error 15 pending.
[[nodiscard]] static bool invertSmallSquare(Matrix &m)
{
    m.invertInPlace();
    return !errorPending();
}

// Residuals of the first n columns of y after least squares on z (T x m),
// whose moment matrix is already factored in factor (unused when m = 0).
[[nodiscard]] static bool regressOnShortRun(const Matrix &y, int n, const Matrix &z,
                                            TriangularMatrix &factor, Matrix &target)
{
    const int observations = y.rowCount();
    const int m = z.columnCount();
    target.resize(n, observations, 0.0, false);
    Vector sums(m > 0 ? m : 1);
    Vector coefficients(m > 0 ? m : 1);
    for (int col = 0; col < n && !errorPending(); ++col) {
        for (int term = 0; term < m; ++term) {
            double sum = 0.0;
            for (int obs = 0; obs < observations; ++obs)
                sum += elementRef(z, obs, term) * elementRef(y, obs, col);
            elementRef(sums, term, 0) = sum;
        }
        if (m > 0)
            factor.solveCholesky(coefficients, &sums);
        for (int obs = 0; obs < observations; ++obs) {
            double fitted = 0.0;
            for (int term = 0; term < m; ++term)
                fitted += elementRef(coefficients, term, 0) * elementRef(z, obs, term);
            elementRef(target, obs, col) = elementRef(y, obs, col) - fitted;
        }
    }
    return !errorPending();
}

// a'b / divisor for two matrices of the same row count, into target.
static void crossProductOver(const Matrix &a, const Matrix &b, double divisor, Matrix &target)
{
    target.resize(b.columnCount(), a.columnCount(), 0.0, false);
    for (int row = 0; row < a.columnCount(); ++row)
        for (int col = 0; col < b.columnCount(); ++col) {
            double sum = 0.0;
            for (int obs = 0; obs < a.rowCount(); ++obs)
                sum += elementRef(a, obs, row) * elementRef(b, obs, col);
            elementRef(target, row, col) = sum / divisor;
        }
}

// a b into target (a: p x q, b: q x n).
static void multiplyInto(const Matrix &a, const Matrix &b, Matrix &target)
{
    target.resize(b.columnCount(), a.rowCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < b.columnCount(); ++col) {
            double sum = 0.0;
            for (int inner = 0; inner < a.columnCount(); ++inner)
                sum += elementRef(a, row, inner) * elementRef(b, inner, col);
            elementRef(target, row, col) = sum;
        }
}

// A copy of a into target.
static void copyMatrixInto(const Matrix &a, Matrix &target)
{
    target.resize(a.columnCount(), a.rowCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.columnCount(); ++col)
            elementRef(target, row, col) = elementRef(a, row, col);
}

// The transpose of a into target.
static void transposeInto(const Matrix &a, Matrix &target)
{
    target.resize(a.rowCount(), a.columnCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.columnCount(); ++col)
            elementRef(target, col, row) = elementRef(a, row, col);
}

// The lower triangle of a full symmetric matrix as a sym.
static void symmetricFromLower(const Matrix &a, TriangularMatrix &target)
{
    const int n = a.rowCount();
    target.resizeOrder(n, 0.0, false);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            symmetricElementRef(target, row, col) = elementRef(a, row, col);
}

// Makes each column's largest-magnitude element positive (the first on
// ties), so that the eigenvectors do not depend on the solver's signs.
static void orientEigenvectors(Matrix &vectors)
{
    for (int col = 0; col < vectors.columnCount(); ++col) {
        int largest = 0;
        for (int row = 1; row < vectors.rowCount(); ++row)
            if (std::fabs(elementRef(vectors, row, col)) >
                std::fabs(elementRef(vectors, largest, col)))
                largest = row;
        if (elementRef(vectors, largest, col) >= 0.0)
            continue;
        for (int row = 0; row < vectors.rowCount(); ++row)
            elementRef(vectors, row, col) = -elementRef(vectors, row, col);
    }
}

int johansenAugmentedCount(int trendCase, int endogenousCount)
{
    const bool restrictedTerm = trendCase == johansenCaseB || trendCase == johansenCaseD;
    return endogenousCount + (restrictedTerm ? 1 : 0);
}

Johansen::Johansen(int trendCase)
    : trendCase(trendCase), maxIterations(zolvinIni().maxIterations),
      convergence(zolvinIni().convergenceTolerance)
{
}

bool johansenReducedRank(const Matrix &dependent, const Matrix &levels, int s,
                         const Matrix &shortRun, double divisor, Matrix &s00, Matrix &s11,
                         Matrix &s01, Vector &eigenvalues, Matrix &beta, Matrix &alpha)
{
    if (errorPending())
        return false;
    const int k = dependent.columnCount();
    const int shortRunCount = shortRun.columnCount();
    // R0 and R1 from one factor of the short-run moments.
    TriangularMatrix factor(shortRunCount);
    if (shortRunCount > 0) {
        Matrix moments;
        crossProductOver(shortRun, shortRun, 1.0, moments);
        symmetricFromLower(moments, factor);
        if (factor.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
            return false;
    }
    Matrix r0, r1;
    if (!regressOnShortRun(dependent, k, shortRun, factor, r0) ||
        !regressOnShortRun(levels, s, shortRun, factor, r1))
        return false;
    crossProductOver(r0, r0, divisor, s00);
    crossProductOver(r1, r1, divisor, s11);
    crossProductOver(r0, r1, divisor, s01);
    // L^-1 with S11 = L L'.
    TriangularMatrix s11Factor(s);
    symmetricFromLower(s11, s11Factor);
    if (s11Factor.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
        return false;
    Matrix lowerInverse(s, s);
    for (int col = 0; col < s; ++col)
        for (int row = col; row < s; ++row)
            elementRef(lowerInverse, row, col) = symmetricElementRef(s11Factor, row, col);
    if (!invertSmallSquare(lowerInverse))
        return false;
    // S00^-1.
    TriangularMatrix s00Inverse(k);
    symmetricFromLower(s00, s00Inverse);
    s00Inverse.invertInPlace();
    if (errorPending())
        return false;
    // U = S01 L^-T; C = U' S00^-1 U.
    Matrix lowerInverseT, u, s00InverseFull(k, k);
    transposeInto(lowerInverse, lowerInverseT);
    multiplyInto(s01, lowerInverseT, u);
    for (int row = 0; row < k; ++row)
        for (int col = 0; col < k; ++col)
            elementRef(s00InverseFull, row, col) = symmetricElementRef(s00Inverse, row, col);
    Matrix uT, left, product;
    transposeInto(u, uT);
    multiplyInto(uT, s00InverseFull, left);
    multiplyInto(left, u, product);
    TriangularMatrix c(s);
    symmetricFromLower(product, c);
    // Eigenvalues, ascending from the solver, stored descending.
    std::unique_ptr<Vector> values(c.eigenvalues());
    std::unique_ptr<Matrix> vectors(c.eigenvectors());
    if (errorPending() || !values || !vectors)
        return false;
    eigenvalues.resize(1, s, 0.0, false);
    Matrix ordered(s, s);
    for (int col = 0; col < s; ++col) {
        elementRef(eigenvalues, col, 0) = elementRef(*values, s - 1 - col, 0);
        for (int row = 0; row < s; ++row)
            elementRef(ordered, row, col) = elementRef(*vectors, row, s - 1 - col);
    }
    orientEigenvectors(ordered);
    // beta = L^-T V, alpha = S01 beta.
    multiplyInto(lowerInverseT, ordered, beta);
    multiplyInto(s01, beta, alpha);
    return !errorPending();
}

bool Johansen::computeEigenvalues(const Matrix &dependent, const Matrix &levels,
                                  const Matrix &shortRun, int lagCount)
{
    if (errorPending())
        return false;
    const int k = dependent.columnCount();
    const int s = johansenAugmentedCount(trendCase, k);
    const int observations = dependent.rowCount();
    endogenousCount = k;
    augmentedCount = s;
    observationCount = observations;
    shortRunCount = shortRun.columnCount();
    // Enough observations for the test's own lags.
    if (observations < k * (lagCount + 2) + 3) {
        const std::string detail = "the test has " + std::to_string(observations) +
                                   " observations, needs at least " +
                                   std::to_string(k * (lagCount + 2) + 3);
        setErrorWithText(errInsufficientObservations, vstring(), vstring(std::string_view(detail)));
        return false;
    }
    return johansenReducedRank(dependent, levels, s, shortRun, observations, s00, s11, s01,
                               eigenvalues, beta, alpha);
}

void Johansen::computeRankStatistics(Matrix &statistics) const
{
    const int k = endogenousCount;
    const double t = observationCount;
    statistics.resize(3, k + 1, naValue, false);
    TriangularMatrix s00Sym(k);
    symmetricFromLower(s00, s00Sym);
    const double lnDetS00 = std::log(s00Sym.determinant());
    const double ln2pi = std::log(2.0 * std::numbers::pi);
    elementRef(statistics, k, 2) = -t / 2.0 * (k + k * ln2pi + lnDetS00);
    for (int i = k - 1; i >= 0; --i) {
        const int e = k - 1 - i;
        elementRef(statistics, i, 0) = -t * std::log(1.0 - elementRef(eigenvalues, e, 0));
        elementRef(statistics, i, 2) =
            elementRef(statistics, i, 0) / 2.0 + elementRef(statistics, i + 1, 2);
        double sum = 0.0;
        for (int j = e; j < k; ++j)
            sum += std::log(1.0 - elementRef(eigenvalues, j, 0));
        elementRef(statistics, i, 1) = -t * sum;
    }
}

int Johansen::countCointegratingEquations(const Matrix &statistics, int level, int traceFlag) const
{
    const int k = endogenousCount;
    for (int r = 0; r < k; ++r) {
        const double statistic = elementRef(statistics, k - 1 - r, traceFlag ? 1 : 0);
        const double critical = johansenCriticalValue(trendCase, k - 1 - r, level, traceFlag);
        if (isNA(critical) || statistic < critical)
            return r;
    }
    return k;
}

// Residual covariance Omega = S00 - alpha B alpha' with B = beta' S11 beta.
static void omegaFromAlpha(const Matrix &s00, const Matrix &alpha, const Matrix &b, Matrix &omega)
{
    Matrix alphaB, alphaT, explained;
    multiplyInto(alpha, b, alphaB);
    transposeInto(alpha, alphaT);
    multiplyInto(alphaB, alphaT, explained);
    copyMatrixInto(s00, omega);
    for (int row = 0; row < omega.rowCount(); ++row)
        for (int col = 0; col < omega.columnCount(); ++col)
            elementRef(omega, row, col) -= elementRef(explained, row, col);
}

bool Johansen::estimateNormalizedRelations(int r, double &logLikelihood)
{
    logLikelihood = naValue;
    if (errorPending())
        return false;
    const int k = endogenousCount;
    const int s = augmentedCount;
    const int free = s - r;
    // 1.-5. C = (S11 beta_rest)' restricted to beta's space: C beta = 0 with
    // the first r rows the identity gives the free rows -(C2^-1 C1).
    Matrix rest(free, s), c, c2(free, free);
    for (int col = 0; col < free; ++col)
        for (int row = 0; row < s; ++row)
            elementRef(rest, row, col) = elementRef(beta, row, r + col);
    Matrix w;
    multiplyInto(s11, rest, w);
    transposeInto(w, c);
    for (int row = 0; row < free; ++row)
        for (int col = 0; col < free; ++col)
            elementRef(c2, row, col) = elementRef(c, row, r + col);
    normalizedBeta.resize(r, s, 0.0, false);
    Vector column(free), solution(free);
    for (int rel = 0; rel < r; ++rel) {
        elementRef(normalizedBeta, rel, rel) = 1.0;
        for (int row = 0; row < free; ++row)
            elementRef(column, row, 0) = elementRef(c, row, rel);
        c2.solveSystem(column, solution);
        if (errorPending())
            return false;
        for (int row = 0; row < free; ++row)
            elementRef(normalizedBeta, r + row, rel) = -elementRef(solution, row, 0);
    }
    // 6. alpha = S01 beta B^-1, the least squares of R0 on R1 beta.
    Matrix betaT, betaTS11, b, bInverse, s01Beta;
    transposeInto(normalizedBeta, betaT);
    multiplyInto(betaT, s11, betaTS11);
    multiplyInto(betaTS11, normalizedBeta, b);
    copyMatrixInto(b, bInverse);
    if (!invertSmallSquare(bInverse))
        return false;
    multiplyInto(s01, normalizedBeta, s01Beta);
    multiplyInto(s01Beta, bInverse, normalizedAlpha);
    // 7. Omega, its log determinant and the log likelihood.
    omegaFromAlpha(s00, normalizedAlpha, b, residualCovariance);
    const double det = residualCovariance.determinant();
    logDetResidualCovariance = det > 0.0 ? std::log(det) : naValue;
    const double ln2pi = std::log(2.0 * std::numbers::pi);
    if (!isNA(logDetResidualCovariance))
        logLikelihood = -observationCount / 2.0 * (k * (1.0 + ln2pi) + logDetResidualCovariance);
    // Standard errors, divisor T - p with p = short-run terms + r.
    const double divisor = observationCount - (shortRunCount + r);
    Matrix omegaInverse;
    copyMatrixInto(residualCovariance, omegaInverse);
    if (!invertSmallSquare(omegaInverse))
        return false;
    // Beta: K = (alpha' Omega^-1 alpha) (x) S22 over the free rows, inverted.
    Matrix alphaT, alphaTOmega, information;
    transposeInto(normalizedAlpha, alphaT);
    multiplyInto(alphaT, omegaInverse, alphaTOmega);
    multiplyInto(alphaTOmega, normalizedAlpha, information);
    const int order = r * free;
    Matrix kron(order, order);
    for (int a = 0; a < r; ++a)
        for (int bb = 0; bb < r; ++bb)
            for (int u = 0; u < free; ++u)
                for (int v = 0; v < free; ++v)
                    elementRef(kron, a * free + u, bb * free + v) =
                        elementRef(information, a, bb) * elementRef(s11, r + u, r + v);
    if (!invertSmallSquare(kron))
        return false;
    normalizedBetaStdErrors.resize(r, s, 0.0, false);
    for (int rel = 0; rel < r; ++rel)
        for (int u = 0; u < free; ++u)
            elementRef(normalizedBetaStdErrors, r + u, rel) =
                std::sqrt(elementRef(kron, rel * free + u, rel * free + u) / divisor);
    // Alpha: (Omega^-1 (x) B)^-1 = Omega (x) B^-1.
    normalizedAlphaStdErrors.resize(r, k, 0.0, false);
    for (int eq = 0; eq < k; ++eq)
        for (int rel = 0; rel < r; ++rel)
            elementRef(normalizedAlphaStdErrors, eq, rel) = std::sqrt(
                elementRef(residualCovariance, eq, eq) * elementRef(bInverse, rel, rel) / divisor);
    return !errorPending();
}

bool Johansen::fitRelationDeterministics(const Matrix &levels)
{
    if (errorPending())
        return false;
    if (trendCase == johansenCaseA || trendCase == johansenCaseB)
        return true;
    const int s = augmentedCount;
    const int r = normalizedBeta.columnCount();
    const int terms = levels.columnCount() - s;
    const int observations = levels.rowCount();
    Matrix deterministic(terms, observations), relation(r, observations);
    for (int term = 0; term < terms; ++term)
        for (int obs = 0; obs < observations; ++obs)
            elementRef(deterministic, obs, term) = elementRef(levels, obs, s + term);
    for (int rel = 0; rel < r; ++rel)
        for (int obs = 0; obs < observations; ++obs) {
            double sum = 0.0;
            for (int row = 0; row < s; ++row)
                sum += elementRef(levels, obs, row) * elementRef(normalizedBeta, row, rel);
            elementRef(relation, obs, rel) = sum;
        }
    Matrix moments;
    crossProductOver(deterministic, deterministic, 1.0, moments);
    TriangularMatrix factor(terms);
    symmetricFromLower(moments, factor);
    if (factor.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
        return false;
    // M c = D'(relation) for each relation; the terms enter with -c.
    relationDeterministics.resize(r, terms, 0.0, false);
    Vector sums(terms), solution(terms);
    for (int rel = 0; rel < r; ++rel) {
        for (int term = 0; term < terms; ++term) {
            double sum = 0.0;
            for (int obs = 0; obs < observations; ++obs)
                sum += elementRef(relation, obs, rel) * elementRef(deterministic, obs, term);
            elementRef(sums, term, 0) = sum;
        }
        factor.solveCholesky(solution, &sums);
        for (int term = 0; term < terms; ++term)
            elementRef(relationDeterministics, term, rel) = -elementRef(solution, term, 0);
    }
    return !errorPending();
}

} // namespace zolvin
