// var_matrices.cpp: the matrices built from a VAR's coefficients and covariances: lag and
// companion matrices, the levels form of a VEC, moving-average matrices and their derivatives,
// and the asymptotic covariances behind analytic impulse-response standard errors.
#include "var/var_object.h"

#include "core/text/error_state.h"
#include "numeric/matrix/dense_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vec_operators.h"
#include "var/svar/svar_results.h"
#include "var/var_handler.h"
#include "var/var_lists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// The identity ordering when none is given.
std::vector<int> orderingOrIdentity(std::span<const int> order, int n)
{
    std::vector<int> result(order.begin(), order.end());
    // A span of any length other than n, an empty one included, gives 0, 1, ..., n-1. A span of
    // length n is taken as it stands, so its entries must already be valid 0-based variable
    // indices.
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
    // The guard matters because max_element of an empty range returns the end iterator, which must
    // not be dereferenced.
    return lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end());
}

// The np x np companion matrix of the lag coefficients in the ordering.
DenseMatrix companionWork(const VAR &var, const std::vector<int> &order)
{
    const int n = var.equationCount;
    const std::vector<int> lags = var.lagList();
    const int lagTotal = static_cast<int>(lags.size());
    const int p = largestLag(lags);
    // Dense matrices here are sized and indexed column first, then row. With no lags p is 0 and
    // the matrix is empty, which callers must allow for.
    DenseMatrix result(n * p, n * p);
    for (int j = 0; j < lagTotal; ++j) {
        // The coefficient row depends on the position j in the list, the companion block on the
        // lag itself. With lags 1 and 3, the lag 3 coefficient of variable 1 is read from row 1 *
        // 2 + 1 = 3 and goes to block column 2; block column 1, for the unlisted lag 2, stays
        // zero.
        const int lag = lags[static_cast<std::size_t>(j)];
        if (lag < 1)
            continue;
        for (int i = 0; i < n; ++i)
            for (int m = 0; m < n; ++m)
                result(n * (lag - 1) + m, i) = *var.coefficients->elementAddress(
                    order[static_cast<std::size_t>(i)],
                    order[static_cast<std::size_t>(m)] * lagTotal + j);
    }
    // Below the first n rows, each row copies a variable from one block earlier, which shifts the
    // lagged values down by one period.
    for (int i = n; i < n * p; ++i)
        result(i - n, i) = 1.0;
    return result;
}

// The ordered residual covariance.
DenseMatrix orderedCovariance(const VAR &var, const std::vector<int> &order)
{
    const int n = var.equationCount;
    DenseMatrix result(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result(j, i) = *var.residualCovariance->elementAddress(
                order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(i)]);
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
    // In a VEC the adjustment coefficients take the first cointCount rows of each equation's
    // column, ahead of the lagged differences; other kinds have no such rows.
    const int leading = var.kind == 1 ? var.cointCount : 0;
    if (n < 1 || n > varMaxEndogenous || var.lagCount < 0 || leading < 0 || var.maxLag < 0 ||
        var.maxLag > largestStoredLag)
        return false;
    // The product is formed in 64 bits so that a huge lag count cannot wrap around and pass the
    // row test below.
    const std::int64_t rowsNeeded = leading + static_cast<std::int64_t>(n) * var.lagCount;
    if (var.coefficients->columnCount() != n || var.coefficients->rowCount() < rowsNeeded ||
        var.residualCovariance->order() != n)
        return false;
    // The listed lags need their own test because they size the companion matrices, and a short
    // list can still name a large lag.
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
    // This runs after the null tests because resultsFitCounts dereferences both matrices.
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
    return *var.coefficients->elementAddress(equation, relation);
}

// Pi(e, v) = sum over the relations of alpha(e, m) beta(v, m).
double longRunImpact(const VAR &var, int equation, int variable)
{
    double sum = 0.0;
    // The relations are columns of cointVectors and the variables its rows. With no relations the
    // sum is empty and the impact is 0.
    for (int m = 0; m < var.cointCount; ++m)
        sum += adjustment(var, equation, m) * *var.cointVectors->elementAddress(m, variable);
    return sum;
}

// Gamma at the j-th listed difference lag, (e, v).
double differenceCoefficient(const VAR &var, int j, int equation, int variable)
{
    // Skips the adjustment rows, then reads variable by variable with the listed lags adjacent.
    // With 1 relation and 2 lags, variable 1 at j = 0 is row 1 + 1 * 2 + 0 = 3.
    return *var.coefficients->elementAddress(equation,
                                             var.cointCount + variable * var.lagCount + j);
}

// The structural factor F = A^-1 B of the VAR's structural estimates and A^-1;
// false with error 998 when the VAR keeps none.
bool structuralFactor(const VAR &var, DenseMatrix &factor, DenseMatrix &aInverse)
{
    const SVARresults *results = var.structuralResults.get();
    const int n = var.equationCount;
    const auto square = [n](const Matrix *m) {
        return m && m->rowCount() == n && m->columnCount() == n;
    };
    // Both matrices must exist and be n x n, since the callers multiply them with other order-n
    // matrices without a further size check.
    if (!results || !square(results->estimatedA.get()) || !square(results->impactMatrix.get())) {
        setErrorWithCStrings(errMessageInSubject, "SVAR factorization matrix not valid.", nullptr);
        return false;
    }
    factor = denseFromMatrix(*results->impactMatrix);
    // Inverts a copy so that the stored estimate of A is left as it was. A failed inversion shows
    // up as a pending error, and aInverse is then not assigned.
    Matrix inverse(*results->estimatedA);
    inverse.invertInPlace();
    if (errorPending())
        return false;
    aInverse = denseFromMatrix(inverse);
    return true;
}

} // namespace

// The list is built anew on each call, so the methods below keep it in a local variable. A lag's
// position in it is also its position within each variable's group of coefficient rows.
std::vector<int> VAR::lagList() const
{
    return lagListOf(lagText, lagCount);
}

// Looks the lag up in the list and returns 0 for one that is not listed. It makes no checks of its
// own: the coefficients must exist, and they are read in the plain VAR layout, without the leading
// adjustment rows of a VEC.
double VAR::lagCoefficient(int lag, int equation, int variable) const
{
    const std::vector<int> lags = lagList();
    double value = 0.0;
    for (std::size_t j = 0; j < lags.size(); ++j)
        if (lags[j] == lag)
            value =
                *coefficients->elementAddress(equation, variable * lagCount + static_cast<int>(j));
    return value;
}

void VAR::companionMatrix(Matrix &result, std::span<const int> order) const
{
    // An error that is already pending stops the work before result is touched; the other matrix
    // builders follow the same rule.
    if (errorPending())
        return;
    // A VEC has another coefficient layout and needs one more lag in levels, so it takes its own
    // route. The order argument is not used there: the variables stay in their stored order.
    if (kind == 1) {
        vecCompanionMatrix(result);
        return;
    }
    if (!checkEstimates(*this))
        return;
    storeDense(companionWork(*this, orderingOrIdentity(order, equationCount)), result);
}

// Stores Pi = alpha beta' with equations as rows and variables as columns. For a VAR that is not
// an estimated VEC it returns without an error and leaves result unchanged, so a caller has to
// check the kind itself if it needs to tell the two apart.
void VAR::vecLongRunImpact(Matrix &result) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    DenseMatrix pi(n, n);
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            pi(v, e) = longRunImpact(*this, e, v);
    storeDense(pi, result);
}

// Rewrites the difference equation in levels. Since dy(t) = y(t) - y(t-1), the first lag gets I +
// Pi, and each Gamma times y(t-lag) - y(t-lag-1) adds to one lag and subtracts from the next. With
// one variable, Pi = -0.2 and Gamma_1 = 0.5, the levels coefficients are 1 - 0.2 + 0.5 = 1.3 and
// -0.5.
void VAR::vecCompanionMatrix(Matrix &result) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    const std::vector<int> lags = lagList();
    const int p = largestLag(lags);
    // The extra block holds the level one period beyond the largest difference lag. Without lagged
    // differences p is 0 and only the n x n block I + Pi remains.
    DenseMatrix companion(n * (p + 1), n * (p + 1));
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            companion(v, e) = (e == v ? 1.0 : 0.0) + longRunImpact(*this, e, v);
    for (int j = 0; j < static_cast<int>(lags.size()); ++j) {
        const int lag = lags[static_cast<std::size_t>(j)];
        for (int e = 0; e < n && lag >= 1; ++e)
            for (int v = 0; v < n; ++v) {
                const double gamma = differenceCoefficient(*this, j, e, v);
                // Block lag - 1 belongs to level lag, because blocks count from 0. The updates
                // accumulate since neighbouring difference lags meet in the same block: Gamma_1
                // subtracts from level 2, to which Gamma_2 adds.
                companion(n * (lag - 1) + v, e) += gamma;
                companion(n * lag + v, e) -= gamma;
            }
    }
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < n; ++k)
            companion(n * i + k, n * (i + 1) + k) = 1.0;
    storeDense(companion, result);
}

// Gives the same levels coefficients as vecCompanionMatrix, but in the layout of a plain VAR's
// coefficient matrix: one column per equation and, for each variable, q adjacent rows for lags 1
// to q. The lags returned match those rows.
void VAR::levelsLagCoefficients(Matrix &result, std::vector<int> &lags) const
{
    if (errorPending() || !isEstimatedVec(*this))
        return;
    const int n = equationCount;
    const std::vector<int> differenceLags = lagList();
    const int q = largestLag(differenceLags) + 1;
    DenseMatrix levels(n, n * q);
    for (int e = 0; e < n; ++e) {
        // Row v * q is lag 1 of variable v, so the identity term of I + Pi falls on row e * q of
        // equation e. With q = 2, lag 2 of variable 1 is row 1 * 2 + 1 = 3.
        levels(e, e * q) += 1.0;
        for (int v = 0; v < n; ++v)
            levels(e, v * q) += longRunImpact(*this, e, v);
        for (int j = 0; j < static_cast<int>(differenceLags.size()); ++j) {
            const int lag = differenceLags[static_cast<std::size_t>(j)];
            for (int v = 0; v < n && lag >= 1; ++v) {
                const double gamma = differenceCoefficient(*this, j, e, v);
                levels(e, v * q + lag - 1) += gamma;
                levels(e, v * q + lag) -= gamma;
            }
        }
    }
    // The levels form has rows for every lag up to q, even where the difference lags have gaps, so
    // the list is always the full run 1 to q.
    lags.resize(static_cast<std::size_t>(q));
    for (int lag = 1; lag <= q; ++lag)
        lags[static_cast<std::size_t>(lag - 1)] = lag;
    storeDense(levels, result);
}

void VAR::longRunMatrix(Matrix &result, bool invert) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    DenseMatrix work = denseIdentity(n);
    for (int e = 0; e < n; ++e)
        for (int v = 0; v < n; ++v)
            for (int j = 0; j < lagCount; ++j)
                work(v, e) -= *coefficients->elementAddress(e, v * lagCount + j);
    storeDense(work, result);
    if (invert)
        result.invertInPlace();
}

// Stacks Phi_0 to Phi_(periods-1) as n x n blocks of rows, with shocks as columns. Phi_0 is the
// identity and Phi_h is the top left block of the companion matrix raised to the power h. With one
// variable and coefficients 0.5 and 0.2, Phi_1 = 0.5 and Phi_2 = 0.5 * 0.5 + 0.2 = 0.45.
void VAR::movingAverageMatrices(std::span<const int> order, Matrix &result, int periods) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    // At least one block is allocated because the identity is written even when periods is 0.
    DenseMatrix phi(n, n * std::max(periods, 1));
    for (int i = 0; i < n; ++i)
        phi(i, i) = 1.0;
    const DenseMatrix companion = companionWork(*this, orderingOrIdentity(order, n));
    // With no lags the companion matrix is empty and has no top left block to read; the responses
    // after period 0 then stay zero.
    if (companion.rows > 0) {
        DenseMatrix power = companion;
        for (int h = 1; h < periods; ++h) {
            for (int col = 0; col < n; ++col)
                for (int row = 0; row < n; ++row)
                    phi(col, n * h + row) = power(col, row);
            power = denseProduct(power, companion);
        }
    }
    storeDense(phi, result);
}

// Stacks, for each period h, the n^2 rows of the derivative of vec Phi_h by the vec of the lag
// matrices A_1 to A_p. The phi passed in must come from movingAverageMatrices with the same
// ordering and at least as many periods.
void VAR::movingAverageDerivatives(int periods, std::span<const int> order, const Matrix &phi,
                                   Matrix &result) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    const DenseMatrix companion = companionWork(*this, orderingOrIdentity(order, n));
    const DenseMatrix companionTransposed = denseTranspose(companion);
    const int np = companion.rows;
    const int nn = n * n;
    if (phi.rowCount() < n * periods || phi.columnCount() < n) {
        setErrorCode(errSizesDiffer);
        return;
    }
    // There are n^2 p columns, p being the largest lag, so gaps in the lag list count too. Period
    // 0 keeps its zero block, as Phi_0 is constant.
    DenseMatrix derivatives(nn * (np / std::max(n, 1)), nn * periods);
    for (int h = 1; h < periods; ++h) {
        // G_h = sum over m < h of J (F')^(h-1-m) (x) Phi_m (Luetkepohl 2005, Prop. 3.6).
        DenseMatrix power = denseIdentity(np);
        // Running m downwards lets the power of F' grow by one factor per step, starting from the
        // identity. With one variable and coefficient 0.5, h = 2 gives 1 * Phi_1 + 0.5 * Phi_0 =
        // 1, the derivative of a^2 at 0.5.
        for (int m = h - 1; m >= 0; --m) {
            for (int aCol = 0; aCol < np; ++aCol)
                for (int aRow = 0; aRow < n; ++aRow) {
                    const double a = power(aCol, aRow);
                    // Skipping zeros changes no sum; it only saves the inner loops, and the first
                    // powers consist mostly of zeros.
                    if (a == 0.0)
                        continue;
                    for (int bCol = 0; bCol < n; ++bCol)
                        for (int bRow = 0; bRow < n; ++bRow)
                            derivatives(aCol * n + bCol, nn * h + aRow * n + bRow) +=
                                a * *phi.elementAddress(bCol, n * m + bRow);
                }
            power = denseProduct(power, companionTransposed);
        }
    }
    storeDense(derivatives, result);
}

// Forms V (x) S, the covariance of the lag coefficients scaled by the number of observations. Its
// index runs over lag, variable and equation, so that it lines up with the columns of
// movingAverageDerivatives.
void VAR::lagCoefficientCovariance(Matrix &result, std::span<const int> order,
                                   int factorization) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    // S: the ordered residual covariance, or F F' of the structural factor.
    DenseMatrix structuralS;
    if (factorization == 5) {
        DenseMatrix factor;
        DenseMatrix aInverse;
        if (!structuralFactor(*this, factor, aInverse))
            return;
        structuralS = denseProduct(factor, denseTranspose(factor));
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
            // Turns a lag-major index into the variable-major row of the regressors: a % n is the
            // position in the ordering and a / n the place in the lag list. With n = 2, 3 lags and
            // the identity ordering, a = 3 is position 1, second lag, hence row 1 * 3 + 1 = 4.
            const int rowA = ordering[static_cast<std::size_t>(a % n)] * listed + a / n;
            const int rowB = ordering[static_cast<std::size_t>(b % n)] * listed + b / n;
            *lagged.elementAddress(b, a) =
                observationCount * *inverseMoments->elementAddress(rowB, rowA);
        }
    Matrix sigma;
    storeDense(factorization == 5 ? structuralS : orderedCovariance(*this, ordering), sigma);
    Matrix listedCovariance;
    if (!lagged.kroneckerProduct(sigma, &listedCovariance) || errorPending())
        return;
    const int p = largestLag(lagList());
    // Fewer listed lags than the largest lag means the list has gaps. The matrix is then widened
    // to n^2 p, the column count of the derivatives it is to be combined with.
    if (listed < p) {
        expandLagCovariance(listedCovariance, result);
        return;
    }
    storeDense(denseFromMatrix(listedCovariance), result);
}

// Moves each n^2 x n^2 block from its place in the lag list to the place of its lag, leaving zeros
// for unlisted lags, whose coefficients are fixed at 0. With n = 2 and lags 1 and 3, an 8 x 8
// matrix becomes 12 x 12: indices 4 to 7 move to 8 to 11, and 4 to 7 are zero.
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
    DenseMatrix expanded(nn * p, nn * p);
    for (std::size_t a = 0; a < lags.size(); ++a)
        for (std::size_t b = a; b < lags.size(); ++b) {
            const int la = lags[a] - 1;
            const int lb = lags[b] - 1;
            if (la < 0 || lb < 0)
                continue;
            for (int col = 0; col < nn; ++col)
                for (int row = 0; row < nn; ++row) {
                    const double value = *listed.elementAddress(static_cast<int>(b) * nn + col,
                                                                static_cast<int>(a) * nn + row);
                    expanded(lb * nn + col, la * nn + row) = value;
                    // The loops visit each pair of lags once, with b at or after a, so the
                    // transposed block is filled here. A diagonal block is already copied whole.
                    if (la != lb)
                        expanded(la * nn + row, lb * nn + col) = value;
                }
        }
    storeDense(expanded, result);
}

// Computes 2 D+ (S (x) S) D+', the covariance of the distinct elements of the residual covariance,
// on the same observation-scaled footing as lagCoefficientCovariance. For one variable with
// variance 4 it is 2 * 16 = 32.
void VAR::vechCovariance(std::span<const int> order, Matrix &result) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    Matrix sigma;
    storeDense(orderedCovariance(*this, orderingOrIdentity(order, n)), sigma);
    Matrix sigmaKronecker;
    Matrix duplication;
    duplicationMatrix(n, duplication);
    // The pending-error test also catches a failure in duplicationMatrix, before its output is
    // used below.
    if (!sigma.kroneckerProduct(sigma, &sigmaKronecker) || errorPending())
        return;
    // D+ = (D'D)^-1 D'; D'D is diagonal (1 for a diagonal element, 2 otherwise).
    const DenseMatrix d = denseFromMatrix(duplication);
    DenseMatrix pseudoInverse = denseTranspose(d);
    for (int row = 0; row < pseudoInverse.rows; ++row) {
        // The row sum of D' equals the diagonal element of D'D, because D holds only zeros and
        // ones. For n = 2 the sums are 1, 2 and 1, so the row of the off-diagonal element becomes
        // 0.5 and 0.5.
        double count = 0.0;
        for (int col = 0; col < pseudoInverse.columns; ++col)
            count += pseudoInverse(col, row);
        for (int col = 0; col < pseudoInverse.columns; ++col)
            pseudoInverse(col, row) /= count;
    }
    const DenseMatrix middle = denseProduct(pseudoInverse, denseFromMatrix(sigmaKronecker));
    DenseMatrix covariance = denseProduct(middle, denseTranspose(pseudoInverse));
    for (double &value : covariance.values)
        value *= 2.0;
    storeDense(covariance, result);
}

// Gives the derivative of the vec of the impact factor, one row per element, by the parameters it
// depends on, one column each. These are the distinct elements of Sigma, except in case 5, where
// they are the elements of A and then B. The factored argument is read only in cases 0 and 6.
void VAR::factorizationDerivative(const TriangularMatrix &factored, Matrix &result,
                                  int factorization) const
{
    if (errorPending() || !checkEstimates(*this))
        return;
    const int n = equationCount;
    const int nn = n * n;
    const int nv = n * (n + 1) / 2;
    DenseMatrix derivative(nv, nn);
    const TriangularMatrix &sigma = *residualCovariance;
    switch (factorization) {
    case 5: {
        // d vec(A^-1 B) / d (vec A, vec B)' = [-(F' (x) A^-1), I (x) A^-1], n^2 x 2n^2.
        DenseMatrix factor;
        DenseMatrix aInverse;
        if (!structuralFactor(*this, factor, aInverse))
            return;
        const DenseMatrix byA = denseKronecker(denseTranspose(factor), aInverse);
        const DenseMatrix byB = denseKronecker(denseIdentity(n), aInverse);
        // The matrix is replaced because this case has 2 n^2 columns, not n (n + 1) / 2. With one
        // variable, A = 2 and B = 3, F is 1.5 and the two entries are -1.5 * 0.5 = -0.75 and 0.5.
        derivative = DenseMatrix(2 * nn, nn);
        for (int c = 0; c < nn; ++c)
            for (int r = 0; r < nn; ++r) {
                derivative(c, r) = -byA(c, r);
                derivative(nn + c, r) = byB(c, r);
            }
        break;
    }
    case 2:
        // P(v, j) = Sigma(v, j) / sqrt(Sigma(j, j)).
        for (int j = 0; j < n; ++j) {
            const double jj = *sigma.elementAddress(j, j);
            const double s = 1.0 / std::sqrt(jj);
            for (int v = 0; v < n; ++v) {
                const int vec = vecIndex(v, j, n);
                if (v == j) {
                    // The diagonal element is sqrt(Sigma(j, j)), which depends on that variance
                    // alone, so its derivative is s / 2 and the two entries below do not apply.
                    derivative(vechIndex(j, j, n), vec) = s / 2.0;
                    continue;
                }
                // The vech index is taken with the larger index as the row, hence the swap when v
                // lies above the diagonal. With Sigma(j, j) = 4 and Sigma(v, j) = 2, s is 0.5 and
                // the two derivatives are 0.5 and -0.5 * 2 / 8 = -0.125.
                derivative(v > j ? vechIndex(v, j, n) : vechIndex(j, v, n), vec) = s;
                derivative(vechIndex(j, j, n), vec) = -s * *sigma.elementAddress(v, j) / (2.0 * jj);
            }
        }
        break;
    case 1:
        // The factor is the diagonal matrix of standard deviations, so only its n diagonal
        // elements have a derivative; a variance of 4 gives 0.5 / 2 = 0.25.
        for (int i = 0; i < n; ++i)
            derivative(vechIndex(i, i, n), vecIndex(i, i, n)) =
                0.5 / std::sqrt(*sigma.elementAddress(i, i));
        break;
    case 0:
    case 6: {
        // E' [E (I + K)(P (x) I) E']^-1 (Luetkepohl 2005, Prop. 3.4).
        Matrix elimination;
        Matrix commutation;
        eliminationMatrix(n, elimination);
        commutationMatrix(n, commutation);
        const DenseMatrix e = denseFromMatrix(elimination);
        DenseMatrix identityPlusK = denseFromMatrix(commutation);
        for (int i = 0; i < nn; ++i)
            identityPlusK(i, i) += 1.0;
        DenseMatrix pKronecker(nn, nn);
        // Only elements on and below the diagonal of the factor are read; those above stay zero,
        // as a lower triangular P requires.
        for (int c = 0; c < n; ++c)
            for (int r = c; r < n; ++r)
                for (int k = 0; k < n; ++k)
                    pKronecker(c * n + k, r * n + k) = *factored.elementAddress(c, r);
        // The bracket is the derivative of vech(P P') by vech P, so its inverse is the one wanted,
        // and E' then spreads it over vec P with zero rows above the diagonal. With one variable
        // and P = 2 the bracket is 2 * 2 = 4 and the result 0.25.
        const DenseMatrix bracket = denseProduct(
            denseProduct(denseProduct(e, identityPlusK), pKronecker), denseTranspose(e));
        Matrix inverse;
        storeDense(bracket, inverse);
        inverse.invertInPlace();
        if (errorPending())
            return;
        derivative = denseProduct(e, denseFromMatrix(inverse), true);
        break;
    }
    default:
        // A user matrix or unit impulses do not depend on Sigma.
        break;
    }
    storeDense(derivative, result);
}

// Returns a new matrix, owned by the caller, holding the inverse moments scaled by the equation's
// residual variance. On failure it returns null with an error pending.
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
        std::unique_ptr<TriangularMatrix> rebuilt;
        if (VARhandler worker(self); !errorPending())
            rebuilt = worker.computeInverseMoments();
        if (errorPending() || !rebuilt)
            return nullptr;
        self.inverseMoments = std::move(rebuilt);
    }
    // The sum of squared residuals is read from row 2 of the equation's column, so at least three
    // rows are needed.
    if (equationSums->rowCount() < 3 || equationSums->columnCount() < equationCount) {
        setEstimatesInvalid("(equation statistics that do not cover every equation)");
        return nullptr;
    }
    // Scales a copy, since the stored inverse moments are shared by all equations and must stay
    // unscaled.
    auto result = std::make_unique<TriangularMatrix>(*inverseMoments);
    const double ssr = *equationSums->elementAddress(equation, 2);
    // The residual variance corrected for degrees of freedom: a sum of 180 with 100 observations
    // and 10 coefficients gives 180 / 90 = 2.
    const double scale = ssr / (observationCount - coefficientCount);
    const int k = result->order();
    // Only one triangle is visited, so each symmetric pair is scaled once.
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *result->elementAddress(col, row) *= scale;
    return result;
}

} // namespace zolvin
