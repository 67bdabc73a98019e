// var_matrices.cpp: the matrices built from a VAR's coefficients and covariances: lag and
// companion matrices, the levels form of a VEC, moving-average matrices and their derivatives,
// and the asymptotic covariances behind analytic impulse-response standard errors.
#include "var/var_object.h"

#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vec_operators.h"
#include "var/var_handler.h"
#include "var/var_lists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// A small dense work matrix, element (row, column) at column * rows + row.
struct DenseWork {
    DenseWork(int rowCount, int columnCount)
        : rows(rowCount), columns(columnCount),
          values(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount), 0.0)
    {
    }
    double &operator()(int row, int column)
    {
        return values[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(row)];
    }
    double operator()(int row, int column) const
    {
        return values[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(row)];
    }
    int rows;
    int columns;
    std::vector<double> values;
};

// The n x n identity.
DenseWork identityWork(int n)
{
    DenseWork result(n, n);
    for (int i = 0; i < n; ++i)
        result(i, i) = 1.0;
    return result;
}

// a b, or a' b with transposeA.
DenseWork multiplyWork(const DenseWork &a, const DenseWork &b, bool transposeA = false)
{
    const int rows = transposeA ? a.columns : a.rows;
    const int inner = transposeA ? a.rows : a.columns;
    DenseWork result(rows, b.columns);
    for (int col = 0; col < b.columns; ++col)
        for (int k = 0; k < inner; ++k) {
            const double factor = b(k, col);
            if (factor == 0.0)
                continue;
            for (int row = 0; row < rows; ++row)
                result(row, col) += (transposeA ? a(k, row) : a(row, k)) * factor;
        }
    return result;
}

DenseWork transposeWork(const DenseWork &a)
{
    DenseWork result(a.columns, a.rows);
    for (int col = 0; col < a.columns; ++col)
        for (int row = 0; row < a.rows; ++row)
            result(col, row) = a(row, col);
    return result;
}

DenseWork workFromMatrix(const Matrix &m)
{
    DenseWork result(m.rowCount(), m.columnCount());
    for (int col = 0; col < m.columnCount(); ++col)
        for (int row = 0; row < m.rowCount(); ++row)
            result(row, col) = *m.elementAddress(col, row);
    return result;
}

// The work matrix into the target, resized to its shape.
void storeWork(const DenseWork &work, Matrix &target)
{
    target.resize(work.columns, work.rows, 0.0, false);
    if (errorPending())
        return;
    for (int col = 0; col < work.columns; ++col)
        for (int row = 0; row < work.rows; ++row)
            *target.elementAddress(col, row) = work(row, col);
}

double symmetricAt(const TriangularMatrix &s, int row, int column)
{
    return *s.elementAddress(column, row);
}

double matrixAt(const Matrix &m, int row, int column)
{
    return *m.elementAddress(column, row);
}

// The identity ordering when none is given.
std::vector<int> orderingOrIdentity(std::span<const int> order, int n)
{
    std::vector<int> result(order.begin(), order.end());
    if (static_cast<int>(result.size()) != n) {
        result.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            result[static_cast<std::size_t>(i)] = i;
    }
    return result;
}

// The largest lag of a list; 0 for none.
int largestLag(const std::vector<int> &lags)
{
    return lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end());
}

// The np x np companion matrix of the lag coefficients in the ordering.
DenseWork companionWork(const VAR &var, const std::vector<int> &order)
{
    const int n = var.equationCount;
    const std::vector<int> lags = var.lagList();
    const int lagTotal = static_cast<int>(lags.size());
    const int p = largestLag(lags);
    DenseWork result(n * p, n * p);
    for (int j = 0; j < lagTotal; ++j) {
        const int lag = lags[static_cast<std::size_t>(j)];
        if (lag < 1)
            continue;
        for (int i = 0; i < n; ++i)
            for (int m = 0; m < n; ++m)
                result(i, n * (lag - 1) + m) =
                    matrixAt(*var.coefficients, order[static_cast<std::size_t>(m)] * lagTotal + j,
                             order[static_cast<std::size_t>(i)]);
    }
    for (int i = n; i < n * p; ++i)
        result(i, i - n) = 1.0;
    return result;
}

// The ordered residual covariance.
DenseWork orderedCovariance(const VAR &var, const std::vector<int> &order)
{
    const int n = var.equationCount;
    DenseWork result(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result(i, j) = symmetricAt(*var.residualCovariance, order[static_cast<std::size_t>(i)],
                                       order[static_cast<std::size_t>(j)]);
    return result;
}

// The largest lag the record's 16-bit word holds.
constexpr int largestStoredLag = 32767;

// Whether the stored results fit the counts they are read with (a VAR read
// from a file is untrusted): 1 to 30 equations, n columns of at least r + n L
// coefficient rows, an order-n residual covariance, listed lags up to the
// stored largest lag, and a VEC's relations over at least n variables.
bool resultsFitCounts(const VAR &var)
{
    const int n = var.equationCount;
    const int leading = var.kind == 1 ? var.cointCount : 0;
    if (n < 1 || n > varMaxEndogenous || var.lagCount < 0 || leading < 0 || var.maxLag < 0 ||
        var.maxLag > largestStoredLag)
        return false;
    const std::int64_t rowsNeeded = leading + static_cast<std::int64_t>(n) * var.lagCount;
    if (var.coefficients->columnCount() != n || var.coefficients->rowCount() < rowsNeeded ||
        var.residualCovariance->order() != n)
        return false;
    if (largestLag(var.lagList()) > var.maxLag)
        return false;
    return var.kind != 1 || (var.cointVectors && var.cointVectors->rowCount() >= n &&
                             var.cointVectors->columnCount() >= var.cointCount);
}

// Error 635 with the subject "VAR" and the detail; false.
bool setEstimatesInvalid(const char *detail)
{
    setErrorWithCStrings(errEstimatesInvalid, "VAR", detail);
    return false;
}

// Whether the VAR holds the estimates the matrices are built from; error 635
// with the subject "VAR" when not, or when they do not fit its counts.
bool checkEstimates(const VAR &var)
{
    if (var.estimated == 0 || !var.coefficients || !var.residualCovariance)
        return setEstimatesInvalid(nullptr);
    if (!resultsFitCounts(var))
        return setEstimatesInvalid("(results that do not fit the equation and lag counts)");
    return true;
}

// Whether the VAR is an estimated VEC with its relations; false without an
// error for any other VAR, with error 635 for results that do not fit.
bool isEstimatedVec(const VAR &var)
{
    if (var.kind != 1 || var.estimated == 0 || !var.coefficients || !var.cointVectors ||
        !var.residualCovariance)
        return false;
    return checkEstimates(var);
}

// alpha(e, m): the adjustment coefficient of relation m in equation e.
double adjustment(const VAR &var, int equation, int relation)
{
    return matrixAt(*var.coefficients, relation, equation);
}

// Pi(e, v) = sum over the relations of alpha(e, m) beta(v, m).
double longRunImpact(const VAR &var, int equation, int variable)
{
    double sum = 0.0;
    for (int m = 0; m < var.cointCount; ++m)
        sum += adjustment(var, equation, m) * matrixAt(*var.cointVectors, variable, m);
    return sum;
}

// Gamma at the j-th listed difference lag, (e, v).
double differenceCoefficient(const VAR &var, int j, int equation, int variable)
{
    return matrixAt(*var.coefficients, var.cointCount + variable * var.lagCount + j, equation);
}

} // namespace

std::vector<int> VAR::lagList() const
{
    return lagListOf(lagText, lagCount);
}

double VAR::lagCoefficient(int lag, int equation, int variable) const
{
    const std::vector<int> lags = lagList();
    double value = 0.0;
    for (std::size_t j = 0; j < lags.size(); ++j)
        if (lags[j] == lag)
            value = matrixAt(*coefficients, variable * lagCount + static_cast<int>(j), equation);
    return value;
}

void VAR::companionMatrix(Matrix &result, std::span<const int> order) const
{
    if (errorPending())
        return;
    if (kind == 1) {
        vecCompanionMatrix(result);
        return;
    }
    if (!checkEstimates(*this))
        return;
    storeWork(companionWork(*this, orderingOrIdentity(order, equationCount)), result);
}

void VAR::vecLongRunImpact(Matrix &result) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    DenseWork pi(n, n);
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            pi(e, v) = longRunImpact(*this, e, v);
    storeWork(pi, result);
}

void VAR::vecCompanionMatrix(Matrix &result) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    const std::vector<int> lags = lagList();
    const int p = largestLag(lags);
    DenseWork companion(n * (p + 1), n * (p + 1));
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            companion(e, v) = (e == v ? 1.0 : 0.0) + longRunImpact(*this, e, v);
    for (int j = 0; j < static_cast<int>(lags.size()); ++j) {
        const int lag = lags[static_cast<std::size_t>(j)];
        for (int e = 0; e < n && lag >= 1; ++e)
            for (int v = 0; v < n; ++v) {
                const double gamma = differenceCoefficient(*this, j, e, v);
                companion(e, n * (lag - 1) + v) += gamma;
                companion(e, n * lag + v) -= gamma;
            }
    }
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < n; ++k)
            companion(n * (i + 1) + k, n * i + k) = 1.0;
    storeWork(companion, result);
}

void VAR::levelsLagCoefficients(Matrix &result, std::vector<int> &lags) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    const std::vector<int> differenceLags = lagList();
    const int q = largestLag(differenceLags) + 1;
    DenseWork levels(n * q, n);
    for (int e = 0; e < n; ++e) {
        levels(e * q, e) += 1.0;
        for (int v = 0; v < n; ++v)
            levels(v * q, e) += longRunImpact(*this, e, v);
        for (int j = 0; j < static_cast<int>(differenceLags.size()); ++j) {
            const int lag = differenceLags[static_cast<std::size_t>(j)];
            for (int v = 0; v < n && lag >= 1; ++v) {
                const double gamma = differenceCoefficient(*this, j, e, v);
                levels(v * q + lag - 1, e) += gamma;
                levels(v * q + lag, e) -= gamma;
            }
        }
    }
    lags.resize(static_cast<std::size_t>(q));
    for (int lag = 1; lag <= q; ++lag)
        lags[static_cast<std::size_t>(lag - 1)] = lag;
    storeWork(levels, result);
}

void VAR::longRunMatrix(Matrix &result, bool invert) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    DenseWork work = identityWork(n);
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            for (int j = 0; j < lagCount; ++j)
                work(e, v) -= matrixAt(*coefficients, v * lagCount + j, e);
    storeWork(work, result);
    if (invert)
        result.invertInPlace();
}

void VAR::movingAverageMatrices(std::span<const int> order, Matrix &result, int periods) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    DenseWork phi(n * std::max(periods, 1), n);
    for (int i = 0; i < n; ++i)
        phi(i, i) = 1.0;
    const DenseWork companion = companionWork(*this, orderingOrIdentity(order, n));
    if (companion.rows > 0) {
        DenseWork power = companion;
        for (int h = 1; h < periods; ++h) {
            for (int col = 0; col < n; ++col)
                for (int row = 0; row < n; ++row)
                    phi(n * h + row, col) = power(row, col);
            power = multiplyWork(power, companion);
        }
    }
    storeWork(phi, result);
}

void VAR::movingAverageDerivatives(int periods, std::span<const int> order, const Matrix &phi,
                                   Matrix &result) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    const DenseWork companion = companionWork(*this, orderingOrIdentity(order, n));
    const DenseWork companionTransposed = transposeWork(companion);
    const int np = companion.rows;
    const int nn = n * n;
    if (phi.rowCount() < n * periods || phi.columnCount() < n) {
        setErrorCode(errSizesDiffer);
        return;
    }
    DenseWork derivatives(nn * periods, nn * (np / std::max(n, 1)));
    for (int h = 1; h < periods; ++h) {
        // G_h = sum over m < h of J (F')^(h-1-m) (x) Phi_m (Luetkepohl 2005, Prop. 3.6).
        DenseWork power = identityWork(np);
        for (int m = h - 1; m >= 0; --m) {
            for (int aCol = 0; aCol < np; ++aCol)
                for (int aRow = 0; aRow < n; ++aRow) {
                    const double a = power(aRow, aCol);
                    if (a == 0.0)
                        continue;
                    for (int bCol = 0; bCol < n; ++bCol)
                        for (int bRow = 0; bRow < n; ++bRow)
                            derivatives(nn * h + aRow * n + bRow, aCol * n + bCol) +=
                                a * matrixAt(phi, n * m + bRow, bCol);
                }
            power = multiplyWork(power, companionTransposed);
        }
    }
    storeWork(derivatives, result);
}

void VAR::lagCoefficientCovariance(Matrix &result, std::span<const int> order,
                                   int factorization) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    if (factorization == 5) {
        setErrorWithText(errNotAvailable, vstring("Structural VAR factorization"), vstring());
        return;
    }
    if (!inverseMoments) {
        setErrorWithText(errNotAvailable, vstring("Rebuilding the VAR's inverse moment matrix"),
                         vstring());
        return;
    }
    const int n = equationCount;
    const std::vector<int> ordering = orderingOrIdentity(order, n);
    const int listed = lagCount;
    if (inverseMoments->order() < n * listed) {
        setEstimatesInvalid("(inverse moments of a lower order than the lagged regressors)");
        return;
    }
    // V: T times the block of the lagged endogenous regressors in (X'X)^-1,
    // arranged lag-major over the ordering positions.
    Matrix lagged(n * listed, n * listed);
    for (int a = 0; a < n * listed; ++a)
        for (int b = 0; b < n * listed; ++b) {
            const int rowA = ordering[static_cast<std::size_t>(a % n)] * listed + a / n;
            const int rowB = ordering[static_cast<std::size_t>(b % n)] * listed + b / n;
            *lagged.elementAddress(b, a) =
                observationCount * symmetricAt(*inverseMoments, rowA, rowB);
        }
    Matrix sigma;
    storeWork(orderedCovariance(*this, ordering), sigma);
    Matrix listedCovariance;
    if (!lagged.kroneckerProduct(sigma, &listedCovariance) || errorPending())
        return;
    const int p = largestLag(lagList());
    if (listed < p) {
        expandLagCovariance(listedCovariance, result);
        return;
    }
    storeWork(workFromMatrix(listedCovariance), result);
}

void VAR::expandLagCovariance(const Matrix &listed, Matrix &result) const
{
    if (errorPending())
        return;
    const int nn = equationCount * equationCount;
    const std::vector<int> lags = lagList();
    const int p = largestLag(lags);
    const int listedSize = nn * static_cast<int>(lags.size());
    if (listed.rowCount() < listedSize || listed.columnCount() < listedSize) {
        setErrorCode(errSizesDiffer);
        return;
    }
    DenseWork expanded(nn * p, nn * p);
    for (std::size_t a = 0; a < lags.size(); ++a)
        for (std::size_t b = a; b < lags.size(); ++b) {
            const int la = lags[a] - 1;
            const int lb = lags[b] - 1;
            if (la < 0 || lb < 0)
                continue;
            for (int col = 0; col < nn; ++col)
                for (int row = 0; row < nn; ++row) {
                    const double value = matrixAt(listed, static_cast<int>(a) * nn + row,
                                                  static_cast<int>(b) * nn + col);
                    expanded(la * nn + row, lb * nn + col) = value;
                    if (la != lb)
                        expanded(lb * nn + col, la * nn + row) = value;
                }
        }
    storeWork(expanded, result);
}

void VAR::vechCovariance(std::span<const int> order, Matrix &result) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    Matrix sigma;
    storeWork(orderedCovariance(*this, orderingOrIdentity(order, n)), sigma);
    Matrix sigmaKronecker;
    Matrix duplication;
    duplicationMatrix(n, duplication);
    if (!sigma.kroneckerProduct(sigma, &sigmaKronecker) || errorPending())
        return;
    // D+ = (D'D)^-1 D'; D'D is diagonal (1 for a diagonal element, 2 otherwise).
    const DenseWork d = workFromMatrix(duplication);
    DenseWork pseudoInverse = transposeWork(d);
    for (int row = 0; row < pseudoInverse.rows; ++row) {
        double count = 0.0;
        for (int col = 0; col < pseudoInverse.columns; ++col)
            count += pseudoInverse(row, col);
        for (int col = 0; col < pseudoInverse.columns; ++col)
            pseudoInverse(row, col) /= count;
    }
    const DenseWork middle = multiplyWork(pseudoInverse, workFromMatrix(sigmaKronecker));
    DenseWork covariance = multiplyWork(middle, transposeWork(pseudoInverse));
    for (double &value : covariance.values)
        value *= 2.0;
    storeWork(covariance, result);
}

void VAR::factorizationDerivative(const TriangularMatrix &factored, Matrix &result,
                                  int factorization) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    const int nn = n * n;
    const int nv = n * (n + 1) / 2;
    DenseWork derivative(nn, nv);
    const TriangularMatrix &sigma = *residualCovariance;
    switch (factorization) {
    case 5:
        setErrorWithText(errNotAvailable, vstring("Structural VAR factorization"), vstring());
        return;
    case 2:
        // P(v, j) = Sigma(v, j) / sqrt(Sigma(j, j)).
        for (int j = 0; j < n; ++j) {
            const double jj = symmetricAt(sigma, j, j);
            const double s = 1.0 / std::sqrt(jj);
            for (int v = 0; v < n; ++v) {
                const int vec = vecIndex(v, j, n);
                if (v == j) {
                    derivative(vec, vechIndex(j, j, n)) = s / 2.0;
                    continue;
                }
                derivative(vec, v > j ? vechIndex(v, j, n) : vechIndex(j, v, n)) = s;
                derivative(vec, vechIndex(j, j, n)) = -s * symmetricAt(sigma, j, v) / (2.0 * jj);
            }
        }
        break;
    case 1:
        for (int i = 0; i < n; ++i)
            derivative(vecIndex(i, i, n), vechIndex(i, i, n)) =
                0.5 / std::sqrt(symmetricAt(sigma, i, i));
        break;
    case 0:
    case 6: {
        // E' [E (I + K)(P (x) I) E']^-1 (Luetkepohl 2005, Prop. 3.4).
        Matrix elimination;
        Matrix commutation;
        eliminationMatrix(n, elimination);
        commutationMatrix(n, commutation);
        const DenseWork e = workFromMatrix(elimination);
        DenseWork identityPlusK = workFromMatrix(commutation);
        for (int i = 0; i < nn; ++i)
            identityPlusK(i, i) += 1.0;
        DenseWork pKronecker(nn, nn);
        for (int c = 0; c < n; ++c)
            for (int r = c; r < n; ++r)
                for (int k = 0; k < n; ++k)
                    pKronecker(r * n + k, c * n + k) = symmetricAt(factored, r, c);
        const DenseWork bracket = multiplyWork(
            multiplyWork(multiplyWork(e, identityPlusK), pKronecker), transposeWork(e));
        Matrix inverse;
        storeWork(bracket, inverse);
        inverse.invertInPlace();
        if (errorPending())
            return;
        derivative = multiplyWork(e, workFromMatrix(inverse), true);
        break;
    }
    default:
        // A user matrix or unit impulses do not depend on Sigma.
        break;
    }
    storeWork(derivative, result);
}

std::unique_ptr<TriangularMatrix> VAR::equationCoefCovariance(int equation) const
{
    if (errorPending())
        return nullptr;
    if (estimated == 0 || !equationSums) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR"), vstring());
        return nullptr;
    }
    if (equation < 0 || equation >= equationCount) {
        setErrorWithCStrings(errMessageInSubject, "Equation number (0-based) out of range.",
                             nullptr);
        return nullptr;
    }
    if (!inverseMoments) {
        // A VAR read from an older record keeps no inverse moments: they are
        // rebuilt once from its data and kept, as the estimation would have.
        VAR &self = const_cast<VAR &>(*this);
        self.handler = std::make_unique<VARhandler>(self);
        self.handler->computeInverseMoments();
        self.releaseHandler();
        if (errorPending() || !inverseMoments)
            return nullptr;
    }
    if (equationSums->rowCount() < 3 || equationSums->columnCount() < equationCount) {
        setEstimatesInvalid("(equation statistics that do not cover every equation)");
        return nullptr;
    }
    auto result = std::make_unique<TriangularMatrix>(*inverseMoments);
    const double ssr = matrixAt(*equationSums, 2, equation);
    const double scale = ssr / (observationCount - coefficientCount);
    const int k = result->order();
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *result->elementAddress(col, row) *= scale;
    return result;
}

} // namespace zolvin
