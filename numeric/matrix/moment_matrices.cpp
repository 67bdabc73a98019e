// moment_matrices.cpp: the moment matrices X'X and X'W^2X and the moment vector X'W^2y of
// column sources over a sample, the sums at the heart of every least-squares estimator.
#include "numeric/matrix/matrix_products.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/pivoted_cholesky.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// Blocks gathered between two runs of the busy-time pump.
constexpr int blocksPerPump = 10;
// Values read between two runs of the pump in the weighted moment matrix.
constexpr int valuesPerPump = 1000;
// Observations between two runs of the pump in the refinement's pass.
constexpr int observationsPerPump = 10000;

// Whether entries first..last of the columns firstColumn..endColumn - 1 lie
// inside the source's data (entry t of column c is logical row t + its lag). When
// they do not: error 16 with a detail naming the column, and false. An empty
// range always fits.
bool columnsCoverRange(const vmatrix &source, int firstColumn, int endColumn, int first, int last)
{
    if (first > last)
        return true;
    const int low = source.rowOrigin();
    const int high = low + source.rowCount() - 1;
    for (int col = firstColumn; col < endColumn; ++col) {
        const int lag = source.columnLag(col);
        if (first + lag >= low && last + lag <= high)
            continue;
        setErrorWithText(errSizeMismatch, source.columnLabel(col),
                         vstring("observations ") + formatInt(first + lag) + " to " +
                             formatInt(last + lag) + " are read, the data hold rows " +
                             formatInt(low) + " to " + formatInt(high));
        return false;
    }
    return true;
}

// Whether a sym's storage holds a packed triangle of order n; error 16 when not.
bool holdsOrder(const TriangularMatrix &s, int n)
{
    if (s.storageLength() >= packedCount(n))
        return true;
    setErrorWithText(errSizeMismatch, s.nameText(),
                     vstring("a moment matrix of order ") + formatInt(n) + " needs " +
                         formatLong(packedCount(n)) + " values, the sym holds " +
                         formatInt(s.storageLength()));
    return false;
}

// Gathers up to blockLength included observations from obs on into the block
// (column c at block[c * stride]); answers how many and moves obs past them.
int gatherBlock(const ColumnPointers &columns, const sample &smpl, int &obs, int blockLength,
                std::vector<double> &block, int stride)
{
    const int k = columns.columnCount();
    int count = 0;
    for (; obs <= smpl.last() && count < blockLength; ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        for (int col = 0; col < k; ++col)
            block[static_cast<std::size_t>(col) * stride + count] = columns[col][obs];
        ++count;
    }
    return count;
}

// Adds the block's cross products to the packed triangle, or writes them for
// the first block (a target that held NA before is overwritten, not multiplied).
// Four products of a left column are summed side by side: each keeps its own
// sum in observation order (the same bits as one at a time), and the four
// chains of additions overlap in the processor instead of waiting on each other.
void addBlockProducts(const std::vector<double> &block, int stride, int count, int k,
                      bool firstBlock, double *packed)
{
    const auto store = [firstBlock](double *to, double sum) { *to = firstBlock ? sum : sum + *to; };
    double *position = packed;
    for (int l = 0; l < k; ++l) {
        const double *left = block.data() + static_cast<std::size_t>(l) * stride;
        int i = l;
        for (; i + 4 <= k; i += 4, position += 4) {
            const double *r0 = block.data() + static_cast<std::size_t>(i) * stride;
            const double *r1 = r0 + stride;
            const double *r2 = r1 + stride;
            const double *r3 = r2 + stride;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int n = 0; n < count; ++n) {
                const double x = left[n];
                s0 += r0[n] * x;
                s1 += r1[n] * x;
                s2 += r2[n] * x;
                s3 += r3[n] * x;
            }
            store(position, s0);
            store(position + 1, s1);
            store(position + 2, s2);
            store(position + 3, s3);
        }
        for (; i < k; ++i, ++position) {
            const double *right = block.data() + static_cast<std::size_t>(i) * stride;
            double sum = 0.0;
            for (int n = 0; n < count; ++n)
                sum += right[n] * left[n];
            store(position, sum);
        }
    }
}

// What the refinement's pass over the data sums: the gradient X'e and e'e.
struct ResidualSums {
    std::vector<long double> gradient;
    long double squares = 0.0L;
};

// The column pointers of x and of the weights, fetched again every
// observationsPerPump observations after the pump has let the user act on the
// program (which may move the columns). False after a break or when a column
// source fails.
struct PumpedColumns {
    ColumnPointers columns;
    ColumnPointers weightColumn;
    int counter = observationsPerPump;

    bool refresh(const vmatrix &x, const vmatrix *weights)
    {
        if (++counter <= observationsPerPump)
            return true;
        if (pumpAndCheckBreak() != 0)
            return false;
        counter = 0;
        columns = x.columnPointers(0);
        weightColumn = weights ? weights->columnPointers(0) : ColumnPointers();
        return columns && (!weights || weightColumn);
    }
};

// The residuals e = y - X beta (y column 0 of x, X the columns 1..k, each row
// scaled by its weight) formed in long double, and their sums. False after a
// break or a failure of the column sources.
bool sumResiduals(ResidualSums &sums, const double *beta, const vmatrix &x, const sample &smpl,
                  const vmatrix *weights)
{
    const int k = x.columnCount() - 1;
    sums.gradient.assign(static_cast<std::size_t>(k), 0.0L);
    PumpedColumns pumped;
    const ColumnPointers &columns = pumped.columns;
    const ColumnPointers &weightColumn = pumped.weightColumn;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        if (!pumped.refresh(x, weights))
            return false;
        const long double w = weights ? weightColumn[0][obs] : 1.0;
        long double e = columns[0][obs];
        for (int j = 0; j < k; ++j)
            e -= static_cast<long double>(beta[j]) * columns[j + 1][obs];
        e *= w;
        for (int j = 0; j < k; ++j)
            sums.gradient[j] += w * columns[j + 1][obs] * e;
        sums.squares += e * e;
    }
    return true;
}

// A double-double number hi + lo, |lo| below half an ulp of hi after normalising.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

// Adds the exact product a b to the sum: the product's rounding error comes
// from fma and the addition's from Knuth's two-sum; both gather in lo (Ogita,
// Rump and Oishi 2005, Algorithm 4.5, Dot2).
void addExactProduct(DoubleDouble &sum, double a, double b)
{
    const double product = a * b;
    const double productError = std::fma(a, b, -product);
    const double total = sum.hi + product;
    const double back = total - sum.hi;
    const double sumError = (sum.hi - (total - back)) + (product - back);
    sum.hi = total;
    sum.lo += productError + sumError;
}

// The packed moments X'X of columns first..first+m-1 of x, each row scaled by
// its weight, summed exactly over the sample. False after a break or a
// failure of the column sources.
bool sumExactMoments(std::vector<DoubleDouble> &moments, const vmatrix &x, int first, int m,
                     const sample &smpl, const vmatrix *weights)
{
    moments.assign(static_cast<std::size_t>(packedCount(m)), DoubleDouble());
    std::vector<double> z(static_cast<std::size_t>(m));
    PumpedColumns pumped;
    const ColumnPointers &columns = pumped.columns;
    const ColumnPointers &weightColumn = pumped.weightColumn;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        if (!pumped.refresh(x, weights))
            return false;
        const double w = weights ? weightColumn[0][obs] : 1.0;
        for (int j = 0; j < m; ++j)
            z[j] = weights ? columns[first + j][obs] * w : columns[first + j][obs];
        std::size_t position = 0;
        for (int a = 0; a < m; ++a)
            for (int b = a; b < m; ++b)
                addExactProduct(moments[position++], z[a], z[b]);
    }
    return true;
}

} // namespace

void TriangularMatrix::computeMomentMatrix(TriangularMatrix &s, const vmatrix &x,
                                           const sample &smpl)
try {
    if (errorPending())
        return;
    const int k = x.columnCount();
    if (errorPending() || k < 1 || !holdsOrder(s, k))
        return;
    s.setShapeWords(k, k, static_cast<int>(packedCount(k)));
    s.markModified();
    if (!columnsCoverRange(x, 0, k, smpl.first(), smpl.last()))
        return;
    const ColumnPointers columns = x.columnPointers(0);
    if (!columns)
        return;
    const int blockLength = momentBlockLength(k);
    const int stride = blockLength + 1;
    std::vector<double> block(static_cast<std::size_t>(k) * stride);
    int obs = smpl.first();
    for (int blockNumber = 0; obs <= smpl.last(); ++blockNumber) {
        if (blockNumber % blocksPerPump == 0 && pumpAndCheckBreak() != 0)
            return;
        const int count = gatherBlock(columns, smpl, obs, blockLength, block, stride);
        addBlockProducts(block, stride, count, k, blockNumber == 0, s.storage());
    }
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void TriangularMatrix::computeWeightedMomentMatrix(TriangularMatrix &s, const vmatrix &x,
                                                   const sample &smpl, const vmatrix *weights,
                                                   int first)
try {
    if (!weights) {
        computeMomentMatrix(s, x, smpl);
        return;
    }
    if (errorPending())
        return;
    s.fill(0.0);
    const int columnTotal = x.columnCount();
    const int m = columnTotal - first;
    if (errorPending() || m < 0 || first < 0 || !holdsOrder(s, m))
        return;
    s.setShapeWords(m, m, static_cast<int>(packedCount(m)));
    if (!columnsCoverRange(x, first, columnTotal, smpl.first(), smpl.last()) ||
        !columnsCoverRange(*weights, 0, 1, smpl.first(), smpl.last()))
        return;
    std::vector<double> z(static_cast<std::size_t>(m));
    ColumnPointers columns;
    ColumnPointers weightColumn;
    double *packed = nullptr;
    int counter = 10 * valuesPerPump;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs, counter += columnTotal) {
        if (!smpl.isIncluded(obs))
            continue;
        if (counter > valuesPerPump) {
            // The pump lets the user act on the program: every pointer is
            // fetched again after it.
            if (pumpAndCheckBreak() != 0)
                return;
            counter = 0;
            columns = x.columnPointers(0);
            weightColumn = weights->columnPointers(0);
            packed = s.storage();
            if (!columns || !weightColumn)
                return;
        }
        const double w = weightColumn[0][obs];
        for (int j = 0; j < m; ++j)
            z[j] = columns[first + j][obs] * w;
        std::ptrdiff_t position = 0;
        for (int a = 0; a < m; ++a)
            for (int b = a; b < m; ++b)
                packed[position++] += z[a] * z[b];
    }
    s.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

double TriangularMatrix::refineLeastSquares(Vector &beta, const vmatrix &x, const sample &smpl,
                                            const vmatrix *weights) const
try {
    if (errorPending())
        return naValue;
    const int k = x.columnCount() - 1;
    if (errorPending())
        return naValue;
    if (k < 1 || order() != k + 1 || beta.length() < k) {
        setErrorWithText(errSizeMismatch, beta.nameText(),
                         vstring("refining ") + formatInt(k) +
                             " coefficients needs a factor of order " + formatInt(k + 1) +
                             " and as many values, the factor has order " + formatInt(order()) +
                             ", the vector " + formatInt(beta.length()) + " values");
        return naValue;
    }
    if (!columnsCoverRange(x, 0, k + 1, smpl.first(), smpl.last()) ||
        (weights && !columnsCoverRange(*weights, 0, 1, smpl.first(), smpl.last())))
        return naValue;
    ResidualSums sums;
    if (!sumResiduals(sums, beta.storage(), x, smpl, weights))
        return naValue;
    bool finite = std::isfinite(static_cast<double>(sums.squares));
    for (const long double g : sums.gradient)
        finite = finite && std::isfinite(static_cast<double>(g));
    if (!finite) {
        setErrorWithText(errNaInMatrix, beta.nameText(), "a value of the data is missing");
        return naValue;
    }
    std::vector<long double> step = sums.gradient;
    forwardSubstitute(storage(), k + 1, 1, nullptr, step.data());
    backSubstitute(storage(), k + 1, 1, nullptr, step.data());
    // The residuals of beta + d are e - X d, and X'X d = X'e makes their sum
    // of squares e'e - d'X'e.
    long double squares = sums.squares;
    double *b = beta.storage();
    for (int j = 0; j < k; ++j) {
        squares -= step[j] * sums.gradient[j];
        b[j] = static_cast<double>(b[j] + step[j]);
    }
    beta.markModified();
    return squares > 0.0L ? static_cast<double>(squares) : 0.0;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

void TriangularMatrix::refineMomentInverse(const vmatrix &x, const sample &smpl,
                                           const vmatrix *weights, int first)
try {
    if (errorPending())
        return;
    const int m = x.columnCount() - first;
    if (errorPending())
        return;
    if (first < 0 || m < 1 || order() != m) {
        setErrorWithText(errSizeMismatch, nameText(),
                         vstring("the inverse of the moments of ") + formatInt(m) +
                             " columns has order " + formatInt(m) + ", the sym " +
                             formatInt(order()));
        return;
    }
    if (!columnsCoverRange(x, first, first + m, smpl.first(), smpl.last()) ||
        (weights && !columnsCoverRange(*weights, 0, 1, smpl.first(), smpl.last())))
        return;
    std::vector<DoubleDouble> moments;
    if (!sumExactMoments(moments, x, first, m, smpl, weights))
        return;
    for (const DoubleDouble &moment : moments)
        if (!std::isfinite(moment.hi + moment.lo)) {
            setErrorWithText(errNaInMatrix, nameText(), "a value of the data is missing");
            return;
        }
    const double *z = storage();
    auto inverse = [&](int a, int b) { return z[symmetricPackedIndex(a, b, m)]; };
    auto moment = [&](int a, int b) -> const DoubleDouble & {
        return moments[symmetricPackedIndex(a, b, m)];
    };
    // R = I - X'X Z, each element a dot product carried in double-double.
    std::vector<double> residual(static_cast<std::size_t>(m) * m);
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < m; ++row) {
            DoubleDouble sum{row == col ? -1.0 : 0.0, 0.0};
            for (int q = 0; q < m; ++q) {
                addExactProduct(sum, moment(row, q).hi, inverse(q, col));
                sum.lo += moment(row, q).lo * inverse(q, col);
            }
            residual[static_cast<std::size_t>(col) * m + row] = -(sum.hi + sum.lo);
        }
    // Z + Z R, whose two triangles differ only by rounding: each element
    // takes the mean of its two correction terms.
    std::vector<long double> correction(static_cast<std::size_t>(m) * m);
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < m; ++row) {
            long double sum = 0.0L;
            for (int q = 0; q < m; ++q)
                sum += static_cast<long double>(inverse(row, q)) *
                       residual[static_cast<std::size_t>(col) * m + q];
            correction[static_cast<std::size_t>(col) * m + row] = sum;
        }
    double *target = storage();
    for (int col = 0; col < m; ++col)
        for (int row = col; row < m; ++row) {
            const long double mean = (correction[static_cast<std::size_t>(col) * m + row] +
                                      correction[static_cast<std::size_t>(row) * m + col]) /
                                     2.0L;
            double &element = target[packedIndex(row, col, m)];
            element = static_cast<double>(element + mean);
        }
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Vector::computeMomentVector(Vector &result, const vmatrix &y, int column, const vmatrix &x,
                                 const sample &smpl, const vmatrix *weights)
{
    if (errorPending())
        return;
    const int k = x.columnCount();
    if (errorPending())
        return;
    if (result.storedElementCount() < k) {
        setErrorWithText(errSizeMismatch, result.nameText(),
                         vstring("a moment vector of ") + formatInt(k) +
                             " values, the vector has " + formatInt(result.storedElementCount()));
        return;
    }
    result.fill(0.0);
    if (column < 0 || column >= y.columnCount()) {
        setErrorWithText(errSizeMismatch, vstring(),
                         vstring("column ") + formatInt(column + 1) + " of " +
                             formatInt(y.columnCount()));
        return;
    }
    if (!columnsCoverRange(x, 0, k, smpl.first(), smpl.last()) ||
        !columnsCoverRange(y, column, column + 1, smpl.first(), smpl.last()) ||
        (weights && !columnsCoverRange(*weights, 0, 1, smpl.first(), smpl.last())))
        return;
    const ColumnPointers columns = x.columnPointers(0);
    const ColumnPointers yColumns = y.columnPointers(0);
    const ColumnPointers weightColumn = weights ? weights->columnPointers(0) : ColumnPointers();
    if (!columns || !yColumns || (weights && !weightColumn))
        return;
    const ColumnEntries dependent = yColumns[column];
    double *out = result.storage();
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        double a = dependent[obs];
        if (weights) {
            const double w = weightColumn[0][obs];
            a *= w * w;
        }
        for (int j = 0; j < k; ++j)
            out[j] += a * columns[j][obs];
    }
    result.markModified();
}

} // namespace zolvin
