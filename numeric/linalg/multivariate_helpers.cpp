// multivariate_helpers.cpp: the auxiliary matrix routines of the multivariate estimators: cross
// moments, lagged covariances, cumulation of stacked blocks, Gauss-Jordan reduction with column
// pivoting, and small tests and searches over the elements.
#include "numeric/matrix/matrix.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// Whether every index names a column of the matrix.
bool columnsExist(const Matrix &x, std::initializer_list<int> columns)
{
    for (int column : columns)
        if (column < 0 || column >= x.columnCount())
            return false;
    return true;
}

// Whether row t of the column-major block (rows doubles per column) has NA.
bool rowHasNA(const double *x, int rows, int columns, int t)
{
    // Columns lie one after another, so row t advances by rows doubles from column to column: with
    // rows = 4, row 2 of column 1 is element 1 * 4 + 2 = 6. The index is widened before the
    // multiplication, so a large block does not overflow int.
    for (int col = 0; col < columns; ++col)
        if (isNA(x[static_cast<std::ptrdiff_t>(col) * rows + t]))
            return true;
    return false;
}

} // namespace

double Matrix::thirdCrossMoment(int a, int b, int c) const
{
    const int rows = rowCount();
    // Checked before the columns are fetched and before the division by rows, so a bad index or an
    // empty matrix gives NA. The same index may be passed more than once; (0, 0, 0) gives the raw
    // mean of cubes.
    if (errorPending() || rows == 0 || !columnsExist(*this, {a, b, c}))
        return naValue;
    const double *xa = column(a).data();
    const double *xb = column(b).data();
    const double *xc = column(c).data();
    double sum = 0.0;
    for (int t = 0; t < rows; ++t)
        sum += xa[t] * xb[t] * xc[t];
    return sum / rows;
}

double Matrix::fourthCrossMoment(int a, int b, int c, int d) const
{
    const int rows = rowCount();
    if (errorPending() || rows == 0 || !columnsExist(*this, {a, b, c, d}))
        return naValue;
    const double *xa = column(a).data();
    const double *xb = column(b).data();
    const double *xc = column(c).data();
    const double *xd = column(d).data();
    double sum = 0.0;
    for (int t = 0; t < rows; ++t)
        sum += xa[t] * xb[t] * xc[t] * xd[t];
    return sum / rows;
}

// Entry (p, q) pairs column p at t with column q at t - lag, so the result is generally not
// symmetric unless lag is 0. The sign of lag has no effect. The result is resized before the data
// are read, so it must be a different matrix from this one.
void Matrix::laggedCovariance(Matrix &result, int lag) const
try {
    if (errorPending())
        return;
    const int k = columnCount();
    const int rows = rowCount();
    lag = std::abs(lag);
    // 1. k x k of NA.
    result.resize(k, k, naValue, false);
    if (errorPending())
        return;
    // 2. Row t is usable when neither it nor row t - lag has NA.
    const double *x = storage();
    // One list serves every pair of columns: an NA in one column drops the row for all of them, so
    // all entries share the same rows and the same n.
    std::vector<int> usable;
    // Starting at lag keeps t - lag at 0 or above. A lag of rows or more leaves the list empty,
    // and the result keeps its NA fill.
    for (int t = lag; t < rows; ++t)
        if (!rowHasNA(x, rows, k, t) && !rowHasNA(x, rows, k, t - lag))
            usable.push_back(t);
    const int n = static_cast<int>(usable.size());
    if (n == 0)
        return;
    // 3. Means of each column at t and at t - lag over the usable rows, by
    // two passes: the mean, then the sum of deviations from it as correction.
    std::vector<double> mean(k), laggedMean(k), deviation(k), laggedDeviation(k);
    for (int col = 0; col < k; ++col) {
        const double *values = x + static_cast<std::ptrdiff_t>(col) * rows;
        double sum = 0.0, laggedSum = 0.0;
        for (int t : usable) {
            sum += values[t];
            laggedSum += values[t - lag];
        }
        mean[col] = sum / n;
        laggedMean[col] = laggedSum / n;
        // In exact arithmetic these sums would be zero; what they hold is the rounding error of
        // the first-pass mean.
        for (int t : usable) {
            deviation[col] += values[t] - mean[col];
            laggedDeviation[col] += values[t - lag] - laggedMean[col];
        }
        mean[col] += deviation[col] / n;
        laggedMean[col] += laggedDeviation[col] / n;
    }
    // 4. The cross products over the same usable rows, divisor n.
    for (int p = 0; p < k && !errorPending(); ++p) {
        const double *xp = x + static_cast<std::ptrdiff_t>(p) * rows;
        for (int q = 0; q < k; ++q) {
            const double *xq = x + static_cast<std::ptrdiff_t>(q) * rows;
            // For x = (1, 2, 4, 7) at lag 1, the deviations (-7, -1, 8)/3 and (-4, -1, 5)/3 give
            // 69/9 here, and dividing by n = 3 gives 23/9.
            double c = 0.0;
            for (int t : usable)
                c += (xp[t] - mean[p]) * (xq[t - lag] - laggedMean[q]);
            result.column(q)[p] = (c - deviation[p] * laggedDeviation[q] / n) / n;
        }
    }
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Matrix::cumulateByBlocks(int blockLength)
{
    if (errorPending())
        return;
    const int rows = rowCount();
    // The test for a length below 1 comes first, so the remainder is never taken by zero. Nothing
    // has been changed when the error is set.
    if (blockLength < 1 || rows % blockLength != 0) {
        setErrorWithCStrings(errMatrixSize, "",
                             "Number of rows must be an integer multiple of block argument");
        return;
    }
    for (int col = 0; col < columnCount(); ++col) {
        double *values = column(col).data();
        // Rows must ascend, because the element one block above has to be a running sum already.
        // With blocks of 2 over 1..6, row 4 becomes 5 + 4 = 9, where the 4 is itself 3 + 1. The
        // first block stays as it is.
        for (int row = blockLength; row < rows; ++row)
            values[row] += values[row - blockLength];
    }
}

// Works in place on the matrix and b. After a return of 1 the first m columns are the identity,
// and permutation[j] is the original index of the column now at j, so setting x[permutation[j]] =
// b[j] and the other unknowns to 0 solves the system. A return of 0 from within the elimination
// leaves all three partly changed.
int Matrix::reduceWithColumnPivoting(Vector &b, std::vector<int> &permutation)
try {
    const int m = rowCount();
    const int q = columnCount();
    if (q < m || b.length() != m)
        return 0;
    double *rhs = b.storage();
    // Element (row, col) of the matrix.
    auto a = [this](int row, int col) -> double & { return column(col)[row]; };
    // 1. No interchange yet.
    permutation.resize(q);
    std::iota(permutation.begin(), permutation.end(), 0);
    // 2. Forward elimination with the largest element of row j as pivot.
    for (int j = 0; j < m; ++j) {
        // The strict comparison keeps the leftmost of equal candidates. Comparisons with NaN are
        // false, so a NaN at column j stays the candidate and stops the reduction below, while one
        // further right is not picked.
        int pivotColumn = j;
        for (int col = j + 1; col < q; ++col)
            if (std::fabs(a(j, col)) > std::fabs(a(j, pivotColumn)))
                pivotColumn = col;
        const double pivot = a(j, pivotColumn);
        if (pivot == 0.0 || std::isnan(pivot))
            return 0;
        if (pivotColumn != j) {
            std::swap(permutation[j], permutation[pivotColumn]);
            // Whole columns are exchanged, including the rows above j, which still hold entries
            // that the back elimination needs.
            for (int row = 0; row < m; ++row)
                std::swap(a(row, j), a(row, pivotColumn));
        }
        // The pivot is a copy, since this loop's first step overwrites a(j, j) with 1. Columns
        // left of j are already zero in this row.
        for (int col = j; col < q; ++col)
            a(j, col) /= pivot;
        rhs[j] /= pivot;
        for (int row = j + 1; row < m; ++row) {
            // Copied for the same reason: the step at col = j clears a(row, j) while the factor is
            // still needed for the rest of the row and for b.
            const double factor = a(row, j);
            for (int col = j; col < q; ++col)
                a(row, col) -= factor * a(j, col);
            rhs[row] -= factor * rhs[j];
        }
    }
    // 3. Back elimination above the unit diagonal.
    for (int i = m - 1; i >= 0; --i)
        for (int j = 0; j < i; ++j) {
            // Going from the last row upwards, row i already has zeros in columns i + 1 to m - 1,
            // so subtracting it brings back no cleared entry. For rows (1, 1/3, 2/3 | 2) and (0,
            // 1, 1/5 | 6/5) the factor is 1/3, and the first becomes (1, 0, 3/5 | 8/5).
            const double factor = a(j, i);
            for (int col = i; col < q; ++col)
                a(j, col) -= factor * a(i, col);
            rhs[j] -= factor * rhs[i];
        }
    return 1;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(0);
}

// The comparison is exact, without tolerance: 1e-300 off the diagonal fails and -0.0 passes. A
// pending error also gives 0, so 0 alone does not prove that the matrix differs from the identity.
int Matrix::isIdentity() const
{
    if (errorPending() || rowCount() != columnCount())
        return 0;
    for (int col = 0; col < columnCount(); ++col) {
        const std::span<double> values = column(col);
        for (int row = 0; row < rowCount(); ++row)
            if (values[row] != (row == col ? 1.0 : 0.0))
                return 0;
    }
    return 1;
}

int TriangularMatrix::isIdentity() const
{
    if (errorPending())
        return 0;
    const int n = order();
    // For n = 3 the diagonal elements are at packed positions 0, 3 and 5. The pointer moves on
    // with each test, so the loops must visit the elements in storage order.
    const double *packed = storage();
    // Packed by columns: column col holds rows col..n-1, the diagonal first.
    for (int col = 0; col < n; ++col) {
        if (*packed++ != 1.0)
            return 0;
        for (int row = col + 1; row < n; ++row)
            if (*packed++ != 0.0)
                return 0;
    }
    return 1;
}

// An NA argument counts the NA elements; with an ordinary value, NA elements are excluded before
// the equality test.
int Matrix::countEqual(double value) const
{
    if (errorPending())
        return 0;
    const double *x = storage();
    const int count = columnCount() * rowCount();
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (isNA(value) ? isNA(x[i]) : (!isNA(x[i]) && x[i] == value))
            ++found;
    return found;
}

void Matrix::findExtreme(bool minimum, double &value, int &row, int &column) const
{
    if (errorPending())
        return;
    const double largestDouble = std::numeric_limits<double>::max();
    // Starting from the opposite end of the range lets ordinary elements replace it. If none does,
    // as when all are NA, row and column stay -1, which callers can test.
    value = minimum ? largestDouble : -largestDouble;
    row = -1;
    column = -1;
    // Row by row, the columns in order within each row: the first extreme wins.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            // The parameter named column hides the method, hence the explicit this.
            const double x = this->column(c)[r];
            if (isNA(x) || (minimum ? !(x < value) : !(x > value)))
                continue;
            value = x;
            row = r;
            column = c;
        }
}

double Matrix::maxAbsolute() const
{
    if (errorPending())
        return naValue;
    const double *x = storage();
    const int count = columnCount() * rowCount();
    // No absolute value is negative, so -1 means that no element was compared, as distinct from 0
    // for a matrix of zeros.
    double largest = -1.0;
    for (int i = 0; i < count; ++i)
        if (!isNA(x[i]) && std::fabs(x[i]) > largest)
            largest = std::fabs(x[i]);
    return largest;
}

double Matrix::maxRelativeDifference(const Matrix &other) const
{
    // The other matrix may be larger; its extra rows and columns are ignored. A smaller one would
    // be read past its end.
    if (other.rowCount() < rowCount() || other.columnCount() < columnCount()) {
        setErrorCode(errSizeMismatch);
        return naValue;
    }
    double largest = -1.0;
    for (int col = 0; col < columnCount(); ++col) {
        const std::span<double> x = column(col);
        const std::span<double> y = other.column(col);
        for (int row = 0; row < rowCount(); ++row) {
            // The divisor is the larger magnitude but at least 1, so small values are compared
            // absolutely: 100 against 90 gives 10/100 = 0.1, and 0.5 against 0.2 gives 0.3/1 =
            // 0.3.
            const double z = std::fabs(x[row]) > std::fabs(y[row]) ? x[row] : y[row];
            const double difference = std::fabs(x[row] - y[row]) / std::max(std::fabs(z), 1.0);
            if (difference > largest)
                largest = difference;
        }
    }
    return largest;
}

} // namespace zolvin
