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

// The inverse of a small square matrix, false with error 15 pending.
[[nodiscard]] static bool invertSmallSquare(Matrix &m)
{
    m.invertInPlace();
    // An error that was pending before the call also reads as failure here.
    return !errorPending();
}

// The first double of column col of a matrix (column-major, rowCount() per column).
static const double *columnOf(const Matrix &m, int col)
{
    // Both factors are widened before the product, so a large matrix does not overflow int. With
    // 50 rows, column 2 starts at element 100.
    return m.storage() + static_cast<std::size_t>(col) * static_cast<std::size_t>(m.rowCount());
}

// Residuals of the first n columns of y after least squares on z (T x m),
// whose moment matrix is already factored in factor (unused when m = 0).
[[nodiscard]] static bool regressOnShortRun(const Matrix &y, int n, const Matrix &z,
                                            TriangularMatrix &factor, Matrix &target)
{
    const int observations = y.rowCount();
    const int m = z.columnCount();
    target.resize(n, observations, 0.0, false);
    if (errorPending())
        return false;
    // At least one element, so that the vectors stay valid when there are no short-run terms.
    Vector sums(m > 0 ? m : 1);
    Vector coefficients(m > 0 ? m : 1);
    // The columns are read through their storage: the loops run over every
    // observation of every term.
    for (int col = 0; col < n && !errorPending(); ++col) {
        const double *yc = columnOf(y, col);
        for (int term = 0; term < m; ++term) {
            const double *zc = columnOf(z, term);
            double sum = 0.0;
            for (int obs = 0; obs < observations; ++obs)
                sum += zc[obs] * yc[obs];
            *sums.elementAddress(0, term) = sum;
        }
        // Solves (z'z) b = z'y with the factor made once by the caller, so each further column of
        // y costs only one solve. With m = 0 the fitted values stay zero and the residuals are y
        // itself.
        if (m > 0)
            factor.solveCholesky(coefficients, &sums);
        double *out = target.storage() + static_cast<std::size_t>(col) * observations;
        std::vector<double> fitted(static_cast<std::size_t>(observations), 0.0);
        for (int term = 0; term < m; ++term) {
            const double b = *coefficients.elementAddress(0, term);
            const double *zc = columnOf(z, term);
            for (int obs = 0; obs < observations; ++obs)
                fitted[static_cast<std::size_t>(obs)] += b * zc[obs];
        }
        for (int obs = 0; obs < observations; ++obs)
            out[obs] = yc[obs] - fitted[static_cast<std::size_t>(obs)];
    }
    return !errorPending();
}

// a'b / divisor for two matrices of the same row count, into target.
static void crossProductOver(const Matrix &a, const Matrix &b, double divisor, Matrix &target)
{
    // Matrices are sized and addressed column first. The columns of a become the rows of the
    // result and those of b its columns, so R0 with R1 gives S01 as k x s.
    target.resize(b.columnCount(), a.columnCount(), 0.0, false);
    if (errorPending())
        return;
    const int observations = a.rowCount();
    for (int row = 0; row < a.columnCount(); ++row) {
        const double *ac = columnOf(a, row);
        for (int col = 0; col < b.columnCount(); ++col) {
            const double *bc = columnOf(b, col);
            double sum = 0.0;
            for (int obs = 0; obs < observations; ++obs)
                sum += ac[obs] * bc[obs];
            *target.elementAddress(col, row) = sum / divisor;
        }
    }
}

// a b into target (a: p x q, b: q x n).
static void multiplyInto(const Matrix &a, const Matrix &b, Matrix &target)
{
    // The target is resized before a and b are read, so it must be a different matrix from both.
    target.resize(b.columnCount(), a.rowCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < b.columnCount(); ++col) {
            double sum = 0.0;
            for (int inner = 0; inner < a.columnCount(); ++inner)
                sum += *a.elementAddress(inner, row) * *b.elementAddress(col, inner);
            *target.elementAddress(col, row) = sum;
        }
}

// A copy of a into target.
static void copyMatrixInto(const Matrix &a, Matrix &target)
{
    target.resize(a.columnCount(), a.rowCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.columnCount(); ++col)
            *target.elementAddress(col, row) = *a.elementAddress(col, row);
}

// The transpose of a into target.
static void transposeInto(const Matrix &a, Matrix &target)
{
    target.resize(a.rowCount(), a.columnCount(), 0.0, false);
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.columnCount(); ++col)
            *target.elementAddress(row, col) = *a.elementAddress(col, row);
}

// The lower triangle of a full symmetric matrix as a sym.
static void symmetricFromLower(const Matrix &a, TriangularMatrix &target)
{
    const int n = a.rowCount();
    target.resizeOrder(n, 0.0, false);
    // Only cells on or below the diagonal are read, so rounding differences between the two halves
    // of a computed product do not matter.
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *target.elementAddress(col, row) = *a.elementAddress(col, row);
}

// Makes each column's largest-magnitude element positive (the first on
// ties), so that the eigenvectors do not depend on the solver's signs.
static void orientEigenvectors(Matrix &vectors)
{
    for (int col = 0; col < vectors.columnCount(); ++col) {
        // The strict comparison keeps the first of equal magnitudes. A column (0.3, -0.8, 0.5)
        // turns into (-0.3, 0.8, -0.5), and (-0.7, 0.7) into (0.7, -0.7).
        int largest = 0;
        for (int row = 1; row < vectors.rowCount(); ++row)
            if (std::fabs(*vectors.elementAddress(col, row)) >
                std::fabs(*vectors.elementAddress(col, largest)))
                largest = row;
        if (*vectors.elementAddress(col, largest) >= 0.0)
            continue;
        for (int row = 0; row < vectors.rowCount(); ++row)
            *vectors.elementAddress(col, row) = -*vectors.elementAddress(col, row);
    }
}

int johansenAugmentedCount(int trendCase, int endogenousCount)
{
    // The restricted constant (B) or trend (D) joins the series inside the relations as one more
    // variable: three series give order 4 in these cases and 3 in the others.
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
        // A result of -1 means that the factorization went through; any other value ends the
        // estimation. Without short-run columns the factor is never made, and regressOnShortRun
        // does not touch it.
        if (factor.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
            return false;
    }
    Matrix r0, r1;
    // Both regressions share the one factor. Only the first s columns of levels take part; columns
    // after them, such as an unrestricted constant, are left to fitRelationDeterministics.
    if (!regressOnShortRun(dependent, k, shortRun, factor, r0) ||
        !regressOnShortRun(levels, s, shortRun, factor, r1))
        return false;
    crossProductOver(r0, r0, divisor, s00);
    crossProductOver(r1, r1, divisor, s11);
    crossProductOver(r0, r1, divisor, s01);
    // L^-1 with S11 = L L'.
    TriangularMatrix s11Factor(s);
    // The factorization works on a copy, because S11 itself is a result that
    // estimateNormalizedRelations needs unfactored.
    symmetricFromLower(s11, s11Factor);
    if (s11Factor.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
        return false;
    Matrix lowerInverse(s, s);
    // Only the lower triangle is written, so the cells above the diagonal have to be zero already
    // for this to be L.
    for (int col = 0; col < s; ++col)
        for (int row = col; row < s; ++row)
            *lowerInverse.elementAddress(col, row) = *s11Factor.elementAddress(col, row);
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
    // multiplyInto takes full matrices, so the symmetric inverse is spread over both triangles
    // first.
    for (int row = 0; row < k; ++row)
        for (int col = 0; col < k; ++col)
            *s00InverseFull.elementAddress(col, row) = *s00Inverse.elementAddress(col, row);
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
    // Values and vectors are reversed together, so column e still belongs to eigenvalue e: with s
    // = 3, column 0 takes the solver's column 2.
    Matrix ordered(s, s);
    for (int col = 0; col < s; ++col) {
        *eigenvalues.elementAddress(0, col) = *values->elementAddress(0, s - 1 - col);
        for (int row = 0; row < s; ++row)
            *ordered.elementAddress(col, row) = *vectors->elementAddress(s - 1 - col, row);
    }
    // The signs are settled before beta is formed, and alpha is computed from that beta, so both
    // flip together and alpha beta' does not depend on them.
    orientEigenvectors(ordered);
    // beta = L^-T V, alpha = S01 beta.
    multiplyInto(lowerInverseT, ordered, beta);
    // No division by beta' S11 beta is needed here, as that product is the identity for these
    // vectors; the normalized relations further down do need it.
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
    // The dimensions are kept as fields because the later steps take k, s, T and m from here
    // rather than from their arguments.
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
    // Columns are the maximum-eigenvalue statistic, the trace statistic and the log likelihood.
    // Row k has no test, so its first two cells keep the NA fill.
    statistics.resize(3, k + 1, naValue, false);
    TriangularMatrix s00Sym(k);
    symmetricFromLower(s00, s00Sym);
    const double lnDetS00 = std::log(s00Sym.determinant());
    const double ln2pi = std::log(2.0 * std::numbers::pi);
    *statistics.elementAddress(2, k) = -t / 2.0 * (k + k * ln2pi + lnDetS00);
    // Runs from the bottom row up, because each log likelihood adds half of its row's
    // maximum-eigenvalue statistic to the one below. Row k - 1 takes the largest eigenvalue, row 0
    // the k-th. In cases B and D the extra last eigenvalue is not used; it is zero apart from
    // rounding, since S01 has rank k at most.
    for (int i = k - 1; i >= 0; --i) {
        const int e = k - 1 - i;
        *statistics.elementAddress(0, i) = -t * std::log(1.0 - *eigenvalues.elementAddress(0, e));
        *statistics.elementAddress(2, i) =
            *statistics.elementAddress(0, i) / 2.0 + *statistics.elementAddress(2, i + 1);
        // The trace statistic sums over this eigenvalue and all smaller ones up to the k-th. With
        // T = 100 and eigenvalues 0.3 and 0.1, row 1 holds 35.67 and 46.20, and row 0 holds 10.54
        // in both columns.
        double sum = 0.0;
        for (int j = e; j < k; ++j)
            sum += std::log(1.0 - *eigenvalues.elementAddress(0, j));
        *statistics.elementAddress(1, i) = -t * sum;
    }
}

int Johansen::countCointegratingEquations(const Matrix &statistics, int level, int traceFlag) const
{
    const int k = endogenousCount;
    // Tests r = 0 first and stops at the first hypothesis not rejected; later rows are not looked
    // at, even if their statistics would reject.
    for (int r = 0; r < k; ++r) {
        // The same index k - 1 - r picks the row and the critical value, since k - r common trends
        // remain under r relations and the table is indexed by trends minus one.
        const double statistic = *statistics.elementAddress(traceFlag ? 1 : 0, k - 1 - r);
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
            *omega.elementAddress(col, row) -= *explained.elementAddress(col, row);
}

bool Johansen::estimateNormalizedRelations(int r, double &logLikelihood)
{
    logLikelihood = naValue;
    if (errorPending())
        return false;
    const int k = endogenousCount;
    const int s = augmentedCount;
    // The number of coefficients left free in each relation once r of them are fixed by the
    // identity. It must be at least 1, which is why r stays below s.
    const int free = s - r;
    // 1.-5. C = (S11 beta_rest)' restricted to beta's space: C beta = 0 with
    // the first r rows the identity gives the free rows -(C2^-1 C1).
    Matrix rest(free, s), c, c2(free, free);
    // The eigenvectors are orthogonal with respect to S11, so the last s - r of them, multiplied
    // by S11, give rows that vanish on the space of the first r. Any basis of that space can be
    // found from these rows, here the one with the identity on top.
    for (int col = 0; col < free; ++col)
        for (int row = 0; row < s; ++row)
            *rest.elementAddress(col, row) = *beta.elementAddress(r + col, row);
    Matrix w;
    multiplyInto(s11, rest, w);
    transposeInto(w, c);
    for (int row = 0; row < free; ++row)
        for (int col = 0; col < free; ++col)
            *c2.elementAddress(col, row) = *c.elementAddress(r + col, row);
    normalizedBeta.resize(r, s, 0.0, false);
    Vector column(free), solution(free);
    // Each relation needs one solve with C2. For r = 1, s = 2 and C = (2, 4) the relation is (1,
    // -0.5), as 2 * 1 + 4 * (-0.5) = 0.
    for (int rel = 0; rel < r; ++rel) {
        *normalizedBeta.elementAddress(rel, rel) = 1.0;
        for (int row = 0; row < free; ++row)
            *column.elementAddress(0, row) = *c.elementAddress(rel, row);
        c2.solveSystem(column, solution);
        if (errorPending())
            return false;
        for (int row = 0; row < free; ++row)
            *normalizedBeta.elementAddress(rel, r + row) = -*solution.elementAddress(0, row);
    }
    // 6. alpha = S01 beta B^-1, the least squares of R0 on R1 beta.
    Matrix betaT, betaTS11, b, bInverse, s01Beta;
    transposeInto(normalizedBeta, betaT);
    multiplyInto(betaT, s11, betaTS11);
    multiplyInto(betaTS11, normalizedBeta, b);
    // The inversion overwrites its matrix, and B itself is still needed for Omega below.
    copyMatrixInto(b, bInverse);
    if (!invertSmallSquare(bInverse))
        return false;
    multiplyInto(s01, normalizedBeta, s01Beta);
    multiplyInto(s01Beta, bInverse, normalizedAlpha);
    // 7. Omega, its log determinant and the log likelihood.
    omegaFromAlpha(s00, normalizedAlpha, b, residualCovariance);
    const double det = residualCovariance.determinant();
    // A determinant that is not positive has no logarithm: the field becomes NA and the log
    // likelihood keeps the NA set at the start.
    logDetResidualCovariance = det > 0.0 ? std::log(det) : naValue;
    const double ln2pi = std::log(2.0 * std::numbers::pi);
    if (!isNA(logDetResidualCovariance))
        logLikelihood = -observationCount / 2.0 * (k * (1.0 + ln2pi) + logDetResidualCovariance);
    // Standard errors, divisor T - p with p = short-run terms + r.
    const double divisor = observationCount - (shortRunCount + r);
    // Inverted in a copy, because the diagonal of Omega itself enters the standard errors of alpha
    // at the end.
    Matrix omegaInverse;
    copyMatrixInto(residualCovariance, omegaInverse);
    if (!invertSmallSquare(omegaInverse))
        return false;
    // Beta: K = (alpha' Omega^-1 alpha) (x) S22 over the free rows, inverted.
    Matrix alphaT, alphaTOmega, information;
    transposeInto(normalizedAlpha, alphaT);
    multiplyInto(alphaT, omegaInverse, alphaTOmega);
    multiplyInto(alphaTOmega, normalizedAlpha, information);
    // One row per free coefficient, relation by relation: coefficient u of relation a sits at a *
    // free + u. With r = 2 and free = 3, the last coefficient of relation 1 is row 5.
    const int order = r * free;
    Matrix kron(order, order);
    for (int a = 0; a < r; ++a)
        for (int bb = 0; bb < r; ++bb)
            for (int u = 0; u < free; ++u)
                for (int v = 0; v < free; ++v)
                    *kron.elementAddress(bb * free + v, a * free + u) =
                        *information.elementAddress(bb, a) * *s11.elementAddress(r + v, r + u);
    if (!invertSmallSquare(kron))
        return false;
    // The zero fill stands for the first r rows, which are fixed by the normalization and have no
    // sampling error.
    normalizedBetaStdErrors.resize(r, s, 0.0, false);
    for (int rel = 0; rel < r; ++rel)
        for (int u = 0; u < free; ++u)
            *normalizedBetaStdErrors.elementAddress(rel, r + u) =
                std::sqrt(*kron.elementAddress(rel * free + u, rel * free + u) / divisor);
    // Alpha: (Omega^-1 (x) B)^-1 = Omega (x) B^-1.
    normalizedAlphaStdErrors.resize(r, k, 0.0, false);
    // Only the diagonal of the Kronecker product is needed, and it is a product of two diagonal
    // elements, so the large matrix is never built.
    for (int eq = 0; eq < k; ++eq)
        for (int rel = 0; rel < r; ++rel)
            *normalizedAlphaStdErrors.elementAddress(rel, eq) =
                std::sqrt(*residualCovariance.elementAddress(eq, eq) *
                          *bInverse.elementAddress(rel, rel) / divisor);
    return !errorPending();
}

bool Johansen::fitRelationDeterministics(const Matrix &levels)
{
    if (errorPending())
        return false;
    // These cases have no deterministic term outside the relations, so relationDeterministics is
    // left as it was.
    if (trendCase == johansenCaseA || trendCase == johansenCaseB)
        return true;
    const int s = augmentedCount;
    // The rank comes from normalizedBeta, so estimateNormalizedRelations has to run first.
    const int r = normalizedBeta.columnCount();
    // The columns of levels after the first s are the unrestricted terms: the constant alone in
    // cases C and D, the trend and then the constant in case E.
    const int terms = levels.columnCount() - s;
    const int observations = levels.rowCount();
    Matrix deterministic(terms, observations), relation(r, observations);
    for (int term = 0; term < terms; ++term)
        for (int obs = 0; obs < observations; ++obs)
            *deterministic.elementAddress(term, obs) = *levels.elementAddress(s + term, obs);
    // Each relation is evaluated at every observation from the levels themselves, not from the
    // residuals R1.
    for (int rel = 0; rel < r; ++rel)
        for (int obs = 0; obs < observations; ++obs) {
            double sum = 0.0;
            for (int row = 0; row < s; ++row)
                sum += *levels.elementAddress(row, obs) * *normalizedBeta.elementAddress(rel, row);
            *relation.elementAddress(rel, obs) = sum;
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
                sum +=
                    *relation.elementAddress(rel, obs) * *deterministic.elementAddress(term, obs);
            *sums.elementAddress(0, term) = sum;
        }
        factor.solveCholesky(solution, &sums);
        // The sign turns so that the term is added to the relation: with a constant only and a
        // relation averaging 2.5, the coefficient is -2.5 and the sum averages zero.
        for (int term = 0; term < terms; ++term)
            *relationDeterministics.elementAddress(rel, term) = -*solution.elementAddress(0, term);
    }
    return !errorPending();
}

} // namespace zolvin
