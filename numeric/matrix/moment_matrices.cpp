// moment_matrices.cpp: the moment matrices X'X and X'W^2X and the moment vector X'W^2y of
// column sources over a sample, the sums at the heart of every least-squares estimator.
#include "numeric/matrix/matrix_products.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// Blocks gathered between two runs of the busy-time pump.
constexpr int blocksPerPump = 10;
// Values read between two runs of the pump in the weighted moment matrix.
constexpr int valuesPerPump = 1000;

// n(n+1)/2, the doubles of a sym of order n.
std::int64_t packedCount(int n)
{
    return static_cast<std::int64_t>(n) * (n + 1) / 2;
}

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
void addBlockProducts(const std::vector<double> &block, int stride, int count, int k,
                      bool firstBlock, double *packed)
{
    std::ptrdiff_t position = 0;
    for (int l = 0; l < k; ++l) {
        const double *left = block.data() + static_cast<std::size_t>(l) * stride;
        for (int i = l; i < k; ++i, ++position) {
            const double *right = block.data() + static_cast<std::size_t>(i) * stride;
            double sum = 0.0;
            for (int n = 0; n < count; ++n)
                sum += right[n] * left[n];
            packed[position] = firstBlock ? sum : sum + packed[position];
        }
    }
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
