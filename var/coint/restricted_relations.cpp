// restricted_relations.cpp: maximum likelihood of cointegrating relations under linear
// restrictions vec(beta) = Hbeta phi + hbeta and vec(alpha') = Halpha psi by switching between
// generalised least squares for beta given alpha and for alpha given beta (Boswijk and Doornik
// 2004, section 4; Johansen 1995, chapter 7), its standard errors, identification and LR test.
#include "var/coint/johansen.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/dense_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zolvin {

// The working values of one restricted estimation: the free forms, the moment matrices as
// dense work matrices and the current estimates.
struct SwitchingState {
    int k = 0, s = 0, r = 0;
    DenseMatrix betaBasis;  // Hbeta, s r x columns (1 row: beta fixed at hbeta)
    DenseMatrix betaOffset; // hbeta, s r x 1
    DenseMatrix alphaBasis; // Halpha, k r x columns (1 row: alpha fixed at zero)
    bool betaFixed = false;
    bool alphaFixed = false;
    DenseMatrix s00, s11, s01;
    DenseMatrix v;            // vec(S10), k s x 1: element i s + j = S01(i, j)
    DenseMatrix phi, psi;     // free parameters, column vectors (empty when fixed)
    DenseMatrix beta;         // s x r
    DenseMatrix alpha;        // k x r
    DenseMatrix omega;        // k x k
    DenseMatrix omegaInverse; // k x k
};

namespace {

constexpr double machineEpsilon = std::numeric_limits<double>::epsilon(); // 2^-52

DenseMatrix leadingColumns(const DenseMatrix &m, int first, int count)
{
    DenseMatrix out(count, m.rows);
    for (int col = 0; col < count; ++col)
        for (int row = 0; row < m.rows; ++row)
            out(col, row) = m(first + col, row);
    return out;
}

DenseMatrix transposedProduct(const DenseMatrix &a, const DenseMatrix &b)
{
    return denseProduct(a, b, true);
}

DenseMatrix product(const DenseMatrix &a, const DenseMatrix &b)
{
    return denseProduct(a, b, false);
}

// a + sign b, elementwise.
DenseMatrix combined(const DenseMatrix &a, const DenseMatrix &b, double sign)
{
    DenseMatrix out = a;
    for (std::size_t i = 0; i < out.values.size(); ++i)
        out.values[i] += sign * b.values[i];
    return out;
}

// ln det of a symmetric matrix by the LU determinant; NA when det <= 0.
double logDeterminant(const DenseMatrix &m)
{
    Matrix full;
    storeDense(m, full);
    const double det = full.determinant();
    return det > 0.0 ? std::log(det) : naValue;
}

// The symmetric inverse (Cholesky, the general inverse when near singular); false with error
// 15 pending.
[[nodiscard]] bool symmetricInverse(const DenseMatrix &m, DenseMatrix &inverse)
{
    Matrix full;
    storeDense(m, full);
    full.invertSymmetricInPlace();
    if (errorPending())
        return false;
    inverse = denseFromMatrix(full);
    for (int col = 0; col < inverse.columns; ++col)
        for (int row = 0; row < col; ++row)
            inverse(col, row) = inverse(row, col);
    return true;
}

// Solves Q x = y for symmetric Q by the packed Cholesky factorisation with pivot tolerance
// 1e-11. Answers -1 on success, else the failing column (no error; x then zero). The user
// break answers -1 with error 1 pending.
int choleskySolve(const DenseMatrix &q, const DenseMatrix &y, DenseMatrix &x)
{
    const int n = q.rows;
    x = DenseMatrix(1, n);
    TriangularMatrix factor(n);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *factor.elementAddress(col, row) = q(col, row);
    const int failed = factor.tryFactorCholesky(0, choleskyTolerance);
    if (failed != -1 || errorPending())
        return failed;
    Vector rhs(n), solution(n);
    for (int row = 0; row < n; ++row)
        *rhs.elementAddress(0, row) = y(0, row);
    factor.solveCholesky(solution, &rhs);
    for (int row = 0; row < n; ++row)
        x(0, row) = *solution.elementAddress(0, row);
    return -1;
}

// The same, a singular block being error 15 "Near singular matrix".
[[nodiscard]] bool choleskySolveOrFail(const DenseMatrix &q, const DenseMatrix &y, DenseMatrix &x)
{
    if (choleskySolve(q, y, x) != -1 && !errorPending())
        setErrorCode(errNearSingular);
    return !errorPending();
}

// beta = Hbeta phi + hbeta read column by column into s x r (hbeta alone when fixed).
void betaFromFreeForm(SwitchingState &st)
{
    const DenseMatrix stacked =
        st.betaFixed ? st.betaOffset : combined(product(st.betaBasis, st.phi), st.betaOffset, 1.0);
    st.beta = DenseMatrix(st.r, st.s);
    st.beta.values = stacked.values;
}

// alpha(i, j) = (Halpha psi)[i r + j].
void alphaFromFreeForm(SwitchingState &st)
{
    const DenseMatrix stacked = product(st.alphaBasis, st.psi);
    st.alpha = DenseMatrix(st.r, st.k);
    for (int i = 0; i < st.k; ++i)
        for (int j = 0; j < st.r; ++j)
            st.alpha(j, i) = stacked(0, i * st.r + j);
}

// `Johansen::betaStep`: phi solves Hbeta' K2 Hbeta phi = Hbeta' (K1 v - K2 hbeta) with A =
// alpha' Omega^-1, K1 = A (x) I_s, K2 = (A alpha) (x) S11. False with error 15 pending.
[[nodiscard]] bool betaStep(SwitchingState &st)
{
    if (st.betaFixed)
        return true;
    const DenseMatrix a = transposedProduct(st.alpha, st.omegaInverse);
    const DenseMatrix k1 = denseKronecker(a, denseIdentity(st.s));
    const DenseMatrix k2 = denseKronecker(product(a, st.alpha), st.s11);
    const DenseMatrix q = transposedProduct(st.betaBasis, product(k2, st.betaBasis));
    const DenseMatrix y = combined(product(k1, st.v), product(k2, st.betaOffset), -1.0);
    return choleskySolveOrFail(q, transposedProduct(st.betaBasis, y), st.phi);
}

// `Johansen::alphaStep`: psi solves Halpha' (Omega^-1 (x) B) Halpha psi = Halpha' (Omega^-1 (x)
// beta') v with B = beta' S11 beta. On the start step a singular system leaves psi at small
// random numbers (0.01 times draws of the current generator) instead of failing.
[[nodiscard]] bool alphaStep(SwitchingState &st, bool start)
{
    if (st.alphaFixed)
        return true;
    const DenseMatrix b = transposedProduct(st.beta, product(st.s11, st.beta));
    const DenseMatrix q = transposedProduct(
        st.alphaBasis, product(denseKronecker(st.omegaInverse, b), st.alphaBasis));
    const DenseMatrix betaT = denseTranspose(st.beta);
    const DenseMatrix y =
        transposedProduct(st.alphaBasis, product(denseKronecker(st.omegaInverse, betaT), st.v));
    const int failed = choleskySolve(q, y, st.psi);
    if (errorPending())
        return false;
    if (failed != -1) {
        if (!start) {
            setErrorCode(errNearSingular);
            return false;
        }
        for (double &value : st.psi.values)
            if (std::fabs(value) < machineEpsilon)
                value = 0.01 * uniformDraw();
    }
    alphaFromFreeForm(st);
    return true;
}

// `Johansen::updateResidualCovariance`: Omega = S00 - B - B' + P S11 P' with P = alpha beta'
// and B = P S10; answers ln det Omega (NA when det <= 0).
double updateResidualCovariance(SwitchingState &st)
{
    const DenseMatrix p = product(st.alpha, denseTranspose(st.beta));
    const DenseMatrix b = product(p, denseTranspose(st.s01));
    const DenseMatrix explained = product(product(p, st.s11), denseTranspose(p));
    st.omega =
        combined(combined(combined(st.s00, b, -1.0), denseTranspose(b), -1.0), explained, 1.0);
    return logDeterminant(st.omega);
}

// `Johansen::hasConverged`'s measure: the largest |x - y| / max(1, |x|, |y|); -1 when empty.
double relativeChange(const DenseMatrix &now, const DenseMatrix &before)
{
    if (now.values.empty())
        return -1.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < now.values.size(); ++i) {
        const double x = now.values[i], y = before.values[i];
        largest = std::max(largest, std::fabs(x - y) / std::max({1.0, std::fabs(x), std::fabs(y)}));
    }
    return largest;
}

// `Johansen::switchingStep`: a beta step, then an alpha step, then Omega; ln det Omega.
[[nodiscard]] bool switchingStep(SwitchingState &st, double &logDet)
{
    if (!symmetricInverse(st.omega, st.omegaInverse) || !betaStep(st))
        return false;
    betaFromFreeForm(st);
    if (!alphaStep(st, false))
        return false;
    logDet = updateResidualCovariance(st);
    return true;
}

// V = H [H' M H]^-1 H' / divisor, the covariance of a free form with information M; false
// with error 15 pending.
[[nodiscard]] bool freeFormCovariance(const DenseMatrix &basis, const DenseMatrix &information,
                                      double divisor, DenseMatrix &covariance)
{
    DenseMatrix inner;
    if (!symmetricInverse(transposedProduct(basis, product(information, basis)), inner))
        return false;
    covariance = product(product(basis, inner), denseTranspose(basis));
    for (double &value : covariance.values)
        value /= divisor;
    return true;
}

// The count of singular values above 1e-12 times the largest.
int singularValueRank(const DenseMatrix &m)
{
    Matrix full;
    storeDense(m, full);
    return full.rank(-1.0);
}

// The columns of a and b side by side.
DenseMatrix sideBySide(const DenseMatrix &a, const DenseMatrix &b)
{
    DenseMatrix out(a.columns + b.columns, a.rows);
    std::copy(a.values.begin(), a.values.end(), out.values.begin());
    std::copy(b.values.begin(), b.values.end(),
              out.values.begin() + static_cast<std::ptrdiff_t>(a.values.size()));
    return out;
}

} // namespace

void Johansen::extendRestrictions(Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                                  int extra) const
{
    if (errorPending())
        return;
    const int k = endogenousCount;
    const int s = augmentedCount;
    const int d = betaOffset.rowCount() / s;
    // 1. Only relations that leave at least one common trend.
    if (extra < 1 || d + extra >= k) {
        setErrorCode(errInternal);
        return;
    }
    // 2. Beta: the old block, then the identity for the new relations; hbeta grows by zeros.
    const DenseMatrix oldBeta = denseFromMatrix(betaBasis);
    const int betaColumns = betaBasis.rowCount() == 1 ? 0 : betaBasis.columnCount();
    DenseMatrix newBeta(betaColumns + s * extra, s * (d + extra));
    for (int col = 0; col < betaColumns; ++col)
        for (int row = 0; row < s * d; ++row)
            newBeta(col, row) = oldBeta(col, row);
    for (int t = 0; t < s * extra; ++t)
        newBeta(betaColumns + t, s * d + t) = 1.0;
    storeDense(newBeta, betaBasis);
    betaOffset.resize(1, s * (d + extra), 0.0, true);
    // 3. Alpha: for each equation its d old rows, then one new free element per new relation.
    const DenseMatrix oldAlpha = denseFromMatrix(alphaBasis);
    const int alphaColumns = alphaBasis.rowCount() == 1 ? 0 : alphaBasis.columnCount();
    DenseMatrix newAlpha(alphaColumns + k * extra, k * (d + extra));
    int nextColumn = alphaColumns;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < d && alphaColumns > 0; ++j)
            for (int col = 0; col < alphaColumns; ++col)
                newAlpha(col, i * (d + extra) + j) = oldAlpha(col, i * d + j);
        for (int j = d; j < d + extra; ++j)
            newAlpha(nextColumn++, i * (d + extra) + j) = 1.0;
    }
    storeDense(newAlpha, alphaBasis);
}

int Johansen::estimateRestrictedRelations(int r, const Matrix &betaBasis, const Matrix &betaOffset,
                                          const Matrix &alphaBasis, int iterationLimit,
                                          double tolerance, RestrictedOutcome &outcome)
{
    outcome = RestrictedOutcome();
    if (errorPending())
        return 0;
    const int k = endogenousCount;
    const int s = augmentedCount;
    SwitchingState st;
    st.k = k;
    st.s = s;
    st.r = r;
    st.betaBasis = denseFromMatrix(betaBasis);
    st.betaOffset = denseFromMatrix(betaOffset);
    st.alphaBasis = denseFromMatrix(alphaBasis);
    st.betaFixed = betaBasis.rowCount() == 1;
    st.alphaFixed = alphaBasis.rowCount() == 1;
    st.s00 = denseFromMatrix(s00);
    st.s11 = denseFromMatrix(s11);
    st.s01 = denseFromMatrix(s01);
    // 1. v = vec(S10).
    st.v = DenseMatrix(1, k * s);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < s; ++j)
            st.v(0, i * s + j) = st.s01(j, i);
    // 2. Starting values.
    double logDet = naValue;
    if (!restrictedStartingValues(st, logDet))
        return 0;
    // 3. Switching until phi and psi stop moving; a user break between steps ends it.
    bool converged = false;
    int iterations = 0;
    while (!converged && iterations < iterationLimit) {
        if (pumpAndCheckBreak() != 0)
            return 0;
        ++iterations;
        const DenseMatrix phiBefore = st.phi, psiBefore = st.psi;
        if (!switchingStep(st, logDet))
            return 0;
        converged = std::max(relativeChange(st.phi, phiBefore),
                             relativeChange(st.psi, psiBefore)) <= tolerance;
    }
    storeDense(st.beta, normalizedBeta);
    storeDense(st.alpha, normalizedAlpha);
    storeDense(st.omega, residualCovariance);
    // 4. Standard errors, identification and degrees of freedom.
    if (!restrictedStdErrors(st))
        return 0;
    identificationRank(st, outcome);
    // 5. The LR test against the unrestricted model of the same rank.
    outcome.converged = converged ? 1 : 0;
    outcome.iterations = iterations;
    outcome.logDet = logDet;
    outcome.lrStatistic =
        outcome.degreesOfFreedom < 1 || isNA(logDet) || isNA(logDetResidualCovariance)
            ? naValue
            : observationCount * (logDet - logDetResidualCovariance);
    return outcome.converged;
}

bool Johansen::restrictedStartingValues(SwitchingState &st, double &logDet)
{
    const int r = st.r;
    const int s = st.s;
    // 1. The unrestricted rank-r values: Omega = S00 - P S11 P' with P = alpha beta'.
    const DenseMatrix eigenBeta = denseFromMatrix(beta);
    st.beta = leadingColumns(eigenBeta, 0, r);
    st.alpha = leadingColumns(denseFromMatrix(alpha), 0, r);
    const DenseMatrix w = product(st.s11, leadingColumns(eigenBeta, r, s - r));
    const DenseMatrix p = product(st.alpha, denseTranspose(st.beta));
    st.omega = combined(st.s00, product(product(p, st.s11), denseTranspose(p)), -1.0);
    logDetResidualCovariance = logDeterminant(st.omega);
    if (!symmetricInverse(st.omega, st.omegaInverse))
        return false;
    // 2. The restricted beta nearest the space of the first r eigenvectors: the minimum-norm
    // least squares of (I_r (x) W)' (Hbeta phi + hbeta) = 0; a beta step when that leaves phi
    // at zero (restrictions on alpha only).
    if (!st.betaFixed) {
        const DenseMatrix kw = denseTranspose(denseKronecker(denseIdentity(r), w));
        Matrix e, y, phi0;
        storeDense(product(kw, st.betaBasis), e);
        DenseMatrix target = product(kw, st.betaOffset);
        for (double &value : target.values)
            value = -value;
        storeDense(target, y);
        phi0.resize(1, e.columnCount(), 0.0, false);
        e.solvePseudoInverse(y, phi0);
        if (errorPending())
            return false;
        st.phi = denseFromMatrix(phi0);
        double largest = 0.0;
        for (double value : st.phi.values)
            largest = std::max(largest, std::fabs(value));
        if (largest < machineEpsilon && !betaStep(st))
            return false;
    }
    // 3. beta from the free form.
    betaFromFreeForm(st);
    // 4. alpha by a start step.
    if (st.alphaFixed) {
        setErrorWithText(
            errMessageInSubject,
            vstring(
                "Adjustment matrix cannot be restricted to a null matrix (beta not identified)."),
            vstring());
        return false;
    }
    if (!alphaStep(st, true))
        return false;
    // 5. Omega.
    logDet = updateResidualCovariance(st);
    return true;
}

bool Johansen::restrictedStdErrors(SwitchingState &st)
{
    const int k = st.k, s = st.s, r = st.r;
    const double divisor = observationCount - (shortRunCount + cointegratingCount);
    if (!symmetricInverse(st.omega, st.omegaInverse))
        return false;
    normalizedBetaStdErrors.resize(r, s, 0.0, false);
    normalizedAlphaStdErrors.resize(r, k, 0.0, false);
    if (errorPending())
        return false;
    if (!st.betaFixed) {
        const DenseMatrix information =
            denseKronecker(transposedProduct(st.alpha, product(st.omegaInverse, st.alpha)), st.s11);
        DenseMatrix covariance;
        if (!freeFormCovariance(st.betaBasis, information, divisor, covariance))
            return false;
        for (int j = 0; j < r; ++j)
            for (int v = 0; v < s; ++v)
                *normalizedBetaStdErrors.elementAddress(j, v) =
                    std::sqrt(covariance(j * s + v, j * s + v));
    }
    if (!st.alphaFixed) {
        const DenseMatrix b = transposedProduct(st.beta, product(st.s11, st.beta));
        DenseMatrix covariance;
        if (!freeFormCovariance(st.alphaBasis, denseKronecker(st.omegaInverse, b), divisor,
                                covariance))
            return false;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < r; ++j)
                *normalizedAlphaStdErrors.elementAddress(j, i) =
                    std::sqrt(covariance(i * r + j, i * r + j));
    }
    return !errorPending();
}

void Johansen::identificationRank(const SwitchingState &st, RestrictedOutcome &outcome) const
{
    const int k = st.k, s = st.s, r = st.r;
    // 1. The derivatives of vec(beta alpha') with respect to phi and psi.
    DenseMatrix j1, j2;
    if (!st.betaFixed)
        j1 = product(denseKronecker(st.alpha, denseIdentity(s)), st.betaBasis);
    if (!st.alphaFixed)
        j2 = product(denseKronecker(denseIdentity(k), st.beta), st.alphaBasis);
    // 2. Their rank against the free parameters.
    int rank = 0;
    int parameters = 0;
    if (st.betaFixed && !st.alphaFixed) {
        rank = singularValueRank(j2);
        parameters = j2.columns;
    } else if (st.alphaFixed && !st.betaFixed) {
        rank = singularValueRank(j1);
        parameters = j1.columns;
    } else if (!st.alphaFixed) {
        rank = singularValueRank(sideBySide(j1, j2));
        parameters = j1.columns + j2.columns;
    }
    outcome.identified = rank == parameters ? 1 : 0;
    // 3. The restrictions' degrees of freedom.
    outcome.degreesOfFreedom = (k + s - r) * r - rank;
}

bool Johansen::estimateRestrictedVEC(Matrix &betaBasis, Matrix &betaOffset, Matrix &alphaBasis,
                                     RestrictedOutcome &outcome)
{
    outcome = RestrictedOutcome();
    if (errorPending())
        return false;
    const int r = cointegratingCount;
    const int d = betaOffset.rowCount() / augmentedCount;
    if (d > r) {
        setErrorWithText(
            errMessageInSubject,
            vstring(
                "Restrictions not consistent with specified number of cointegrating relations."),
            vstring());
        return false;
    }
    if (d < r)
        extendRestrictions(betaBasis, betaOffset, alphaBasis, r - d);
    if (errorPending())
        return false;
    (void)estimateRestrictedRelations(r, betaBasis, betaOffset, alphaBasis, maxIterations,
                                      convergence, outcome);
    if (errorPending())
        return false;
    outcome.logLikelihood = restrictedLogLikelihood(outcome.logDet);
    return true;
}

double Johansen::restrictedLogLikelihood(double logDet) const
{
    if (isNA(logDet))
        return naValue;
    const double ln2pi = std::log(2.0 * std::numbers::pi);
    return -observationCount / 2.0 * (endogenousCount * (1.0 + ln2pi) + logDet);
}

} // namespace zolvin
