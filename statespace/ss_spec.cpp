// ss_spec.cpp: the system matrices: construction, defaults, evaluation, the check of their
// values and the stationary initial state.
#include "statespace/ss_spec.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/linalg/linpack.h"
#include "platform/linalg/schur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zolvin {

namespace {

constexpr int constantExpressionKind = 2;
constexpr int fixedKind = 3;

// The reciprocal condition below which I - T counts as singular (the dense solve's rule).
constexpr double singularLimit = 1.1102230246251565e-16;

std::size_t cellOf(int row, int col, int rows)
{
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
           static_cast<std::size_t>(row);
}

// Whether every equation of the member is a constant expression or fixed (no time variation).
bool isTimeInvariant(const ExpressionArray &member)
{
    for (int k = 0; k < member.equationCount(); ++k)
        if (member.equationKind(k) != constantExpressionKind && member.equationKind(k) != fixedKind)
            return false;
    return true;
}

// Solves the s x s system a x = b (s <= 4, column-major) by elimination with partial pivoting;
// false when a pivot is zero.
bool solveSmall(int s, double *a, double *b)
{
    for (int col = 0; col < s; ++col) {
        int pivot = col;
        for (int row = col + 1; row < s; ++row)
            if (std::fabs(a[col * s + row]) > std::fabs(a[col * s + pivot]))
                pivot = row;
        if (a[col * s + pivot] == 0 || !std::isfinite(a[col * s + pivot]))
            return false;
        if (pivot != col) {
            for (int j = 0; j < s; ++j)
                std::swap(a[j * s + col], a[j * s + pivot]);
            std::swap(b[col], b[pivot]);
        }
        for (int row = col + 1; row < s; ++row) {
            const double factor = a[col * s + row] / a[col * s + col];
            for (int j = col; j < s; ++j)
                a[j * s + row] -= factor * a[j * s + col];
            b[row] -= factor * b[col];
        }
    }
    for (int row = s - 1; row >= 0; --row) {
        double x = b[row];
        for (int j = row + 1; j < s; ++j)
            x -= a[j * s + row] * b[j];
        b[row] = x / a[row * s + row];
    }
    return true;
}

// The starts of the diagonal blocks of the quasi-triangular s (one more entry: m).
std::vector<int> diagonalBlocks(int m, const double *s)
{
    std::vector<int> starts;
    for (int i = 0; i < m;) {
        starts.push_back(i);
        i += (i + 1 < m && s[cellOf(i + 1, i, m)] != 0) ? 2 : 1;
    }
    starts.push_back(m);
    return starts;
}

// Solves X = S X S' + R for the quasi upper triangular S (Bartels and Stewart's back
// substitution, here for the discrete equation): column blocks J from the last, the columns
// after J known; within J, row blocks I from the last, each a system of order at most 4. Every
// update is a column operation (axpy), so that the work runs along contiguous memory.
bool solveQuasiTriangularStein(int m, const double *s, const double *r, double *x)
{
    const std::vector<int> blocks = diagonalBlocks(m, s);
    std::vector<double> rhs(static_cast<std::size_t>(m) * 2);
    std::vector<double> y(static_cast<std::size_t>(m) * 2);
    for (int jb = static_cast<int>(blocks.size()) - 2; jb >= 0; --jb) {
        const int j0 = blocks[jb];
        const int bj = blocks[jb + 1] - j0;
        const int after = j0 + bj;
        // y = X(:, after:) S(J, after:)'; rhs = S y + R(:, J).
        for (int col = 0; col < bj; ++col) {
            double *__restrict target = &y[cellOf(0, col, m)];
            std::fill(target, target + m, 0.0);
            for (int l = after; l < m; ++l) {
                const double factor = s[cellOf(j0 + col, l, m)];
                const double *__restrict source = &x[cellOf(0, l, m)];
                for (int row = 0; row < m; ++row)
                    target[row] += factor * source[row];
            }
            double *__restrict sum = &rhs[cellOf(0, col, m)];
            for (int row = 0; row < m; ++row)
                sum[row] = r[cellOf(row, j0 + col, m)];
            // S is zero below its subdiagonal: column k reaches row k + 1.
            for (int k = 0; k < m; ++k) {
                const double factor = target[k];
                const double *__restrict column = &s[cellOf(0, k, m)];
                const int rows = std::min(m, k + 2);
                for (int row = 0; row < rows; ++row)
                    sum[row] += factor * column[row];
            }
        }
        const double sjj[4] = {s[cellOf(j0, j0, m)], bj == 2 ? s[cellOf(j0 + 1, j0, m)] : 0.0,
                               bj == 2 ? s[cellOf(j0, j0 + 1, m)] : 0.0,
                               bj == 2 ? s[cellOf(j0 + 1, j0 + 1, m)] : 0.0};
        for (int ib = static_cast<int>(blocks.size()) - 2; ib >= 0; --ib) {
            const int i0 = blocks[ib];
            const int bi = blocks[ib + 1] - i0;
            // rhs_I already holds R_I + (S y)_I + the sum over K after I of S_IK V_K.
            double b[4];
            for (int col = 0; col < bj; ++col)
                for (int row = 0; row < bi; ++row)
                    b[col * bi + row] = rhs[cellOf(i0 + row, col, m)];
            // (I - S_JJ (x) S_II) vec(Z_I) = b.
            const int order = bi * bj;
            double a[16];
            for (int p = 0; p < order; ++p)
                for (int q = 0; q < order; ++q) {
                    const int rowI = p % bi, colJ = p / bi, rowK = q % bi, colL = q / bi;
                    const double kron = // S_JJ(j, l) S_II(i, k)
                        sjj[colL * 2 + colJ] * s[cellOf(i0 + rowI, i0 + rowK, m)];
                    a[q * order + p] = (p == q ? 1.0 : 0.0) - kron;
                }
            if (!solveSmall(order, a, b))
                return false;
            for (int col = 0; col < bj; ++col)
                for (int row = 0; row < bi; ++row)
                    x[cellOf(i0 + row, j0 + col, m)] = b[col * bi + row];
            // V_I = Z_I S_JJ', carried into the rows above: rhs(0:i0) += S(0:i0, I) V_I.
            for (int col = 0; col < bj; ++col)
                for (int row = 0; row < bi; ++row) {
                    double v = 0;
                    for (int l = 0; l < bj; ++l)
                        v += x[cellOf(i0 + row, j0 + l, m)] * sjj[l * 2 + col];
                    double *__restrict sum = &rhs[cellOf(0, col, m)];
                    const double *__restrict column = &s[cellOf(0, i0 + row, m)];
                    for (int above = 0; above < i0; ++above)
                        sum[above] += column[above] * v;
                }
        }
    }
    return true;
}

} // namespace

namespace {

// The reciprocal condition of T + I below which the Schur vectors come from T itself.
constexpr double cayleyConditionLimit = 1e-6;
// The largest share of T's Frobenius norm that U' T U may hold below its quasi-triangular form
// when U comes from the Cayley transform; beyond it the Schur form of T itself is used.
constexpr double cayleyResidueLimit = 1e-12;

// The quasi upper triangular S = U' T U from Schur vectors U of the Cayley transform of T (a
// 2 x 2 block from each eigenvalue of positive imaginary part in wi), the elements below the
// form dropped; work holds m x m doubles. False when they hold too much of T.
bool schurFormFromVectors(int m, const double *t, const double *u, const double *wi, double *s,
                          double *work)
{
    namespace lapack = platform::lapack;
    const std::size_t size = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    struct Entry {
        int row;
        int col;
        double value;
    };
    std::vector<Entry> entries;
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < m; ++row)
            if (t[cellOf(row, col, m)] != 0)
                entries.push_back({row, col, t[cellOf(row, col, m)]});
    double *tu = work;
    if (entries.size() * 4 <= size) {
        // T U through T's non-zeros, a column of U at a time.
        std::fill(tu, tu + size, 0.0);
        for (int j = 0; j < m; ++j) {
            double *__restrict target = &tu[cellOf(0, j, m)];
            const double *__restrict source = &u[cellOf(0, j, m)];
            for (const Entry &e : entries)
                target[e.row] += e.value * source[e.col];
        }
    } else {
        lapack::multiply(false, false, m, m, m, 1.0, t, m, u, m, 0.0, tu, m);
    }
    lapack::multiply(true, false, m, m, m, 1.0, u, m, tu, m, 0.0, s, m);
    double norm = 0;
    for (std::size_t i = 0; i < size; ++i)
        norm += t[i] * t[i];
    double dropped = 0;
    for (int col = 0; col < m; ++col) {
        // A complex pair's 2 x 2 block starts at the eigenvalue of positive imaginary part.
        const int keep = wi[col] > 0 ? col + 2 : col + 1;
        for (int row = keep; row < m; ++row) {
            dropped += s[cellOf(row, col, m)] * s[cellOf(row, col, m)];
            s[cellOf(row, col, m)] = 0;
        }
    }
    return std::isfinite(dropped) && dropped <= cayleyResidueLimit * cayleyResidueLimit * norm;
}

// The real Schur form T = U S U' and T's eigenvalues; work holds 2 m x m doubles. The QR
// iteration converges slowly on eigenvalues of equal modulus, as a seasonal autoregression's
// crowd near the unit circle, and quickly on those of the Cayley transform B = (T + I)^-1
// (T - I), which keeps T's invariant subspaces (eigenvalue l becomes (l - 1) / (l + 1)): its
// Schur vectors serve T when T + I is well conditioned and U' T U comes out quasi triangular;
// else T's own Schur form.
bool stationarySchurForm(int m, const double *t, double *s, double *u, double *wr, double *wi,
                         double *work)
{
    namespace lapack = platform::lapack;
    const std::size_t size = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    if (m > 2) {
        double *shifted = work;
        double *b = work + size;
        std::copy(t, t + size, shifted);
        std::copy(t, t + size, b);
        for (int i = 0; i < m; ++i) {
            shifted[cellOf(i, i, m)] += 1.0;
            b[cellOf(i, i, m)] -= 1.0;
        }
        double rcond = 0;
        if (lapack::solveGeneral(m, shifted, m, b, rcond) && rcond >= cayleyConditionLimit &&
            lapack::realSchur(m, b, u, wr, wi) && schurFormFromVectors(m, t, u, wi, s, work)) {
            // l = (1 + mu) / (1 - mu) for the eigenvalue mu = a + ci of B.
            for (int i = 0; i < m; ++i) {
                const double a = wr[i], c = wi[i];
                const double denominator = (1 - a) * (1 - a) + c * c;
                wr[i] = ((1 + a) * (1 - a) - c * c) / denominator;
                wi[i] = 2 * c / denominator;
            }
            return true;
        }
    }
    std::copy(t, t + size, s);
    return lapack::realSchur(m, s, u, wr, wi);
}

} // namespace

bool solveStationaryVariance(int m, const double *t, const double *q, double *p)
{
    namespace lapack = platform::lapack;
    const std::size_t size = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    // One block for the work: S, U, R, X and two more of m x m (fresh pages are costly).
    std::unique_ptr<double[]> block(
        new (std::nothrow) double[6 * size + 2 * static_cast<std::size_t>(m)]);
    if (!block)
        return false;
    double *s = block.get();
    double *u = s + size;
    double *r = u + size;
    double *x = r + size;
    double *work = x + size; // 2 m x m
    double *wr = work + 2 * size;
    double *wi = wr + m;
    if (!stationarySchurForm(m, t, s, u, wr, wi, work))
        return false;
    for (int i = 0; i < m; ++i)
        if (!(std::hypot(wr[i], wi[i]) < 1.0))
            return false;
    // R = U' Q U through the rows of U that Q's non-zero rows name (a disturbance of few
    // states); X = S X S' + R; P = U X U'.
    std::vector<int> rows;
    for (int row = 0; row < m; ++row)
        for (int col = 0; col < m; ++col)
            if (q[cellOf(row, col, m)] != 0) {
                rows.push_back(row);
                break;
            }
    const int k = static_cast<int>(rows.size());
    if (k > 0) {
        double *qk = work;                                   // k x k
        double *uk = work + static_cast<std::size_t>(k) * k; // k x m
        double *qu = x;                                      // k x m
        for (int col = 0; col < k; ++col)
            for (int row = 0; row < k; ++row)
                qk[cellOf(row, col, k)] = q[cellOf(rows[row], rows[col], m)];
        for (int col = 0; col < m; ++col)
            for (int row = 0; row < k; ++row)
                uk[cellOf(row, col, k)] = u[cellOf(rows[row], col, m)];
        lapack::multiply(false, false, k, m, k, 1.0, qk, k, uk, k, 0.0, qu, k);
        lapack::multiply(true, false, m, m, k, 1.0, uk, k, qu, k, 0.0, r, m);
    } else {
        std::fill(r, r + size, 0.0);
    }
    std::fill(x, x + size, 0.0);
    if (!solveQuasiTriangularStein(m, s, r, x))
        return false;
    lapack::multiply(false, false, m, m, m, 1.0, u, m, x, m, 0.0, work, m);
    lapack::multiply(false, true, m, m, m, 1.0, work, m, u, m, 0.0, p, m);
    for (int col = 0; col < m; ++col)
        for (int row = col; row < m; ++row) {
            const double mean = 0.5 * (p[cellOf(row, col, m)] + p[cellOf(col, row, m)]);
            p[cellOf(row, col, m)] = mean;
            p[cellOf(col, row, m)] = mean;
        }
    for (std::size_t i = 0; i < size; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

ss_spec::ss_spec(int states, int signals)
{
    if (errorPending())
        return;
    if (states < 1) {
        setErrorWithText(
            errNonPositiveCount, vstring(),
            vstring(("(" + std::to_string(states) + ") of states is not allowed").c_str()));
        return;
    }
    if (signals < 1) {
        setErrorWithText(
            errNonPositiveCount, vstring(),
            vstring(("(" + std::to_string(signals) + ") of signals is not allowed").c_str()));
        return;
    }
    stateCount = states;
    signalCount = signals;
    reset();
}

void ss_spec::reset()
{
    if (errorPending() || stateCount < 1)
        return;
    const int m = stateCount, n = signalCount;
    stateIntercept.resize(m);
    transitionMatrix.resize(m, m);
    stateErrorVariance.resize(m);
    signalIntercept.resize(n);
    loadingMatrix.resize(n, m);
    signalErrorVariance.resize(n);
    errorCovariance.resize(m, n);
    initialStateMean.resize(m);
    initialStateVariance.resize(m);
    signalHasError.assign(static_cast<std::size_t>(n), 0);
    stateHasError.assign(static_cast<std::size_t>(m), 0);
    hasCovariance = 0;
    hasError = 0;
}

void ss_spec::fillDefaults()
{
    if (errorPending() || stateCount < 1)
        return;
    stateIntercept.fillUnsetElements(0);
    transitionMatrix.fillUnsetElements(0);
    stateErrorVariance.fillUnsetElements(0);
    signalIntercept.fillUnsetElements(0);
    loadingMatrix.fillUnsetElements(0);
    signalErrorVariance.fillUnsetElements(0);
    errorCovariance.fillUnsetElements(0);
    initialStateMean.fillUnsetElements(0);
    hasError = 0;
    // A diagonal element is an error term when it is an equation in coefficients or series,
    // whatever its value, or a constant other than 0 (kind 2: a constant, or an equation of
    // constants only, which the classification turns into one). An unspecified P0 element
    // stays NA: diffuse.
    auto isErrorTerm = [](const UpdateTriangularMatrix &v, int i) {
        const int kind = v.getElementKind(i, i);
        return (kind != 0 && kind != constantExpressionKind) || v.value(i, i) != 0;
    };
    for (int i = 0; i < signalCount; ++i) {
        signalHasError[i] = isErrorTerm(signalErrorVariance, i) ? 1 : 0;
        hasError |= signalHasError[i];
    }
    for (int i = 0; i < stateCount; ++i) {
        stateHasError[i] = isErrorTerm(stateErrorVariance, i) ? 1 : 0;
        hasError |= stateHasError[i];
    }
}

int ss_spec::evaluateAll()
{
    if (errorPending() || stateCount < 1)
        return 0;
    bool any = false;
    any |= stateIntercept.evaluateAll();
    any |= transitionMatrix.evaluateAll();
    any |= stateErrorVariance.evaluateAll();
    any |= signalIntercept.evaluateAll();
    any |= loadingMatrix.evaluateAll();
    any |= signalErrorVariance.evaluateAll();
    any |= errorCovariance.evaluateAll();
    any |= initialStateMean.evaluateAll();
    any |= initialStateVariance.evaluateAll();
    return any ? 1 : 0;
}

int ss_spec::evaluateAt(int t)
{
    if (errorPending() || stateCount < 1)
        return 0;
    bool any = false;
    any |= stateIntercept.evaluateAt(t);
    any |= transitionMatrix.evaluateAt(t);
    any |= stateErrorVariance.evaluateAt(t);
    any |= signalIntercept.evaluateAt(t);
    any |= loadingMatrix.evaluateAt(t);
    any |= signalErrorVariance.evaluateAt(t);
    any |= errorCovariance.evaluateAt(t);
    return any ? 1 : 0;
}

bool ss_spec::hasVaryingEquations(const ExpressionArray &member)
{
    for (int k = 0; k < member.equationCount(); ++k)
        if (member.equationKind(k) != constantExpressionKind)
            return true;
    return false;
}

bool ss_spec::isTimeVarying() const
{
    return !isTimeInvariant(stateIntercept) || !isTimeInvariant(transitionMatrix) ||
           !isTimeInvariant(stateErrorVariance) || !isTimeInvariant(signalIntercept) ||
           !isTimeInvariant(loadingMatrix) || !isTimeInvariant(signalErrorVariance) ||
           !isTimeInvariant(errorCovariance);
}

namespace {

void setMemberError(int code, const char *detail)
{
    setErrorWithText(code, vstring(), vstring(detail));
}

// The first NA of a general member: 704 with its detail.
bool checkGeneral(const UpdateMatrix &member, const char *detail)
{
    for (int col = 0; col < member.columns(); ++col)
        for (int row = 0; row < member.rows(); ++row)
            if (isNA(member.value(row, col))) {
                setMemberError(errMissingValue, detail);
                return false;
            }
    return true;
}

bool checkVector(const UpdateVector &member, const char *detail)
{
    for (int i = 0; i < member.length(); ++i)
        if (isNA(member.value(i))) {
            setMemberError(errMissingValue, detail);
            return false;
        }
    return true;
}

bool checkSym(const UpdateTriangularMatrix &member, const char *detail)
{
    for (int col = 0; col < member.order(); ++col)
        for (int row = col; row < member.order(); ++row)
            if (isNA(member.value(row, col))) {
                setMemberError(errMissingValue, detail);
                return false;
            }
    return true;
}

// A negative or NA diagonal: 705 naming the 1-based equation of the owner.
bool checkDiagonal(const UpdateTriangularMatrix &member, const char *owner)
{
    for (int i = 0; i < member.order(); ++i) {
        const double x = member.value(i, i);
        if (isNA(x) || x < 0) {
            setMemberError(
                errMissingOrNegativeVariance,
                (std::string("in ") + owner + "equation " + std::to_string(i + 1)).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int ss_spec::check(int report, int full)
{
    if (errorPending() || stateCount < 1)
        return 0;
    auto tested = [full](const ExpressionArray &member) {
        return full == 1 || hasVaryingEquations(member);
    };
    bool valid = true;
    if (valid && tested(transitionMatrix))
        valid = checkGeneral(transitionMatrix, "in state transition matrix");
    if (valid && tested(stateIntercept))
        valid = checkVector(stateIntercept, "in state innovation vector");
    if (valid && tested(stateErrorVariance))
        valid = checkSym(stateErrorVariance, "in state variance matrix");
    if (valid && tested(initialStateMean))
        valid = checkVector(initialStateMean, "in initial state vector");
    if (valid && tested(stateErrorVariance))
        valid = checkDiagonal(stateErrorVariance, "state ");
    if (valid && tested(loadingMatrix))
        valid = checkGeneral(loadingMatrix, "in signal transition matrix");
    if (valid && tested(signalIntercept))
        valid = checkVector(signalIntercept, "in signal innovation vector");
    if (valid && tested(signalErrorVariance))
        valid = checkSym(signalErrorVariance, "in signal variance matrix");
    if (valid && tested(signalErrorVariance))
        valid = checkDiagonal(signalErrorVariance, "signal ");
    if (valid && tested(errorCovariance)) {
        valid = checkGeneral(errorCovariance, "in state/signal covariance matrix");
        for (int col = 0; valid && hasCovariance == 0 && col < signalCount; ++col)
            for (int row = 0; row < stateCount; ++row)
                if (errorCovariance.value(row, col) != 0) {
                    hasCovariance = 1;
                    break;
                }
    }
    if (valid)
        return 1;
    if (report == 0 &&
        (errorCode() == errMissingValue || errorCode() == errMissingOrNegativeVariance))
        (void)dropRecoverableError();
    return 0;
}

void ss_spec::makeEveryStateDiffuse()
{
    for (int col = 0; col < stateCount; ++col)
        for (int row = col; row < stateCount; ++row)
            initialStateVariance.storeValue(row == col ? naValue : 0.0, row, col);
}

void ss_spec::computeStationaryMean()
{
    const int m = stateCount;
    bool zero = true;
    for (int i = 0; i < m; ++i)
        zero = zero && stateIntercept.value(i) == 0;
    std::vector<double> mean(static_cast<std::size_t>(m), 0.0);
    if (!zero) {
        std::vector<double> a(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
        for (int col = 0; col < m; ++col)
            for (int row = 0; row < m; ++row)
                a[cellOf(row, col, m)] =
                    (row == col ? 1.0 : 0.0) - transitionMatrix.value(row, col);
        std::vector<std::int32_t> pivots(static_cast<std::size_t>(m));
        std::vector<double> work(static_cast<std::size_t>(m));
        double rcond = 0;
        const bool factored =
            platform::linpack::dgeco(a.data(), m, m, pivots.data(), rcond, work.data());
        if (factored && rcond >= singularLimit) {
            for (int i = 0; i < m; ++i)
                mean[i] = stateIntercept.value(i);
            platform::linpack::dgesl(a.data(), m, m, pivots.data(), mean.data(), 0);
        } else {
            mean.assign(static_cast<std::size_t>(m), 0.0);
        }
    }
    for (int i = 0; i < m; ++i)
        initialStateMean.storeValue(mean[i], i);
}

void ss_spec::computeStationaryVariance()
{
    const int m = stateCount;
    const std::size_t size = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    std::vector<double> t(size), q(size), p(size);
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < m; ++row) {
            t[cellOf(row, col, m)] = transitionMatrix.value(row, col);
            q[cellOf(row, col, m)] = stateErrorVariance.value(row, col);
        }
    bool solved = true;
    for (std::size_t i = 0; i < size && solved; ++i)
        solved = std::isfinite(q[i]);
    solved = solved && solveStationaryVariance(m, t.data(), q.data(), p.data());
    for (int i = 0; i < m && solved; ++i)
        solved = p[cellOf(i, i, m)] >= 0;
    if (!solved) {
        makeEveryStateDiffuse();
        return;
    }
    for (int col = 0; col < m; ++col)
        for (int row = col; row < m; ++row)
            initialStateVariance.storeValue(p[cellOf(row, col, m)], row, col);
}

int ss_spec::computeInitialConditions(int force)
{
    if (errorPending() || stateCount < 1)
        return 0;
    if (evaluateAll() == 0 && force != 1)
        return 0;
    if (isTimeInvariant(transitionMatrix) && isTimeInvariant(stateIntercept) &&
        isTimeInvariant(stateErrorVariance)) {
        computeStationaryMean();
        computeStationaryVariance();
    }
    (void)initialStateMean.evaluateAll();
    (void)initialStateVariance.evaluateAll();
    return 1;
}

} // namespace zolvin
