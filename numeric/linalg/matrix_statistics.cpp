// matrix_statistics.cpp: descriptive statistics, covariances and correlations of the matrix
// family, and the all-elements comparisons of matrices.
#include "numeric/matrix/base_matrix.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/na_comparisons.h"
#include "stats/index/index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace zolvin {

namespace {

constexpr int vectorTypeCode = 42;
constexpr int symTypeCode = 40;

// The stored elements in use.
std::span<const double> storedValues(const BaseMatrix &m)
{
    if (!m.storage())
        return {};
    return {m.storage(), static_cast<std::size_t>(m.storedElementCount())};
}

// Every element (row, column) of the full symmetric matrix, column by column.
std::vector<double> expandedValues(const TriangularMatrix &s)
{
    const int n = s.order();
    std::vector<double> values;
    values.reserve(scratchCount<double>(n, n));
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            values.push_back(*s.elementAddress(col, row));
    return values;
}

// The largest (wantMaximum) or smallest non-NA value; NA when there is none.
double extremeOf(std::span<const double> values, bool wantMaximum)
{
    double best = naValue;
    for (const double x : values) {
        if (isNA(x))
            continue;
        if (isNA(best) || (wantMaximum ? greaterWithNA(x, best) : lessWithNA(x, best)))
            best = x;
    }
    return best;
}

// Count, sum and sum of squares of the non-NA values.
struct Sums {
    double count = 0.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
};

Sums sumsOf(std::span<const double> values)
{
    Sums sums;
    for (const double x : values) {
        if (isNA(x))
            continue;
        sums.count += 1.0;
        sums.sum += x;
        sums.sumOfSquares += x * x;
    }
    return sums;
}

// The mean of the non-NA values, NA without values. A second pass adds the
// mean deviation from the first pass's mean, which recovers what rounding the
// sum lost (the corrected two-pass mean, as below).
double meanOf(std::span<const double> values)
{
    const Sums sums = sumsOf(values);
    if (sums.count == 0.0)
        return naValue;
    const double mean = sums.sum / sums.count;
    double sumOfDeviations = 0.0;
    for (const double x : values)
        if (!isNA(x))
            sumOfDeviations += x - mean;
    return mean + sumOfDeviations / sums.count;
}

// Divisor n variance by the corrected two-pass formula (Chan, Golub and
// LeVeque 1983, eq. 1.7): the second pass removes most of the error of the
// first pass's mean. NA without values; a negative rounding result is 0.
double varianceOf(std::span<const double> values)
{
    const Sums sums = sumsOf(values);
    if (sums.count == 0.0)
        return naValue;
    const double mean = sums.sum / sums.count;
    double sumOfDeviations = 0.0;
    double sumOfSquaredDeviations = 0.0;
    for (const double x : values) {
        if (isNA(x))
            continue;
        const double d = x - mean;
        sumOfDeviations += d;
        sumOfSquaredDeviations += d * d;
    }
    const double result =
        (sumOfSquaredDeviations - sumOfDeviations * sumOfDeviations / sums.count) / sums.count;
    return result < 0.0 ? 0.0 : result;
}

// sqrt(variance n / (n - 1)); NA below two observations.
double standardDeviationFrom(double variance, double observations)
{
    const int n = static_cast<int>(observations);
    if (n <= 1 || isNA(variance))
        return naValue;
    return std::sqrt(variance * n / (n - 1));
}

// The non-NA values of data at the given positions.
std::vector<double> valuesAt(const double *data, std::span<const int> positions)
{
    std::vector<double> values;
    values.reserve(positions.size());
    for (const int position : positions)
        if (!isNA(data[position]))
            values.push_back(data[position]);
    return values;
}

// The positions 0 .. n - 1 as the selection routines take them.
std::vector<std::int32_t> selectionPositions(std::size_t n)
{
    std::vector<std::int32_t> positions(n);
    for (std::size_t i = 0; i < n; ++i)
        positions[i] = static_cast<std::int32_t>(i);
    return positions;
}

// The median of the values (`computeMedian` of the observation index: NA
// values skipped, NA when none is left).
double medianOfValues(const std::vector<double> &values)
{
    std::vector<std::int32_t> positions = selectionPositions(values.size());
    return computeMedian(positions.data(), static_cast<int>(values.size()), values.data());
}

// The quantile p of the values by the position method (`computeQuantile`:
// NA when none is left or the position falls outside them, error 500 for an
// unknown method).
double quantileOfValues(const std::vector<double> &values, int method, double p)
{
    std::vector<std::int32_t> positions = selectionPositions(values.size());
    return computeQuantile(positions.data(), static_cast<int>(values.size()), values.data(), method,
                           p);
}

// The positions 0 .. n - 1.
std::vector<int> identityPositions(std::size_t n)
{
    std::vector<int> positions(n);
    for (std::size_t i = 0; i < n; ++i)
        positions[i] = static_cast<int>(i);
    return positions;
}

// The positions first .. first + count - 1 of the saved index, checked
// against the vector; empty with error 33 for a bad block.
std::vector<int> blockPositions(const Index *saved, int first, int count, int length)
{
    if (!saved || first < 0 || count <= 0 || saved->count() - first < count ||
        length < saved->count() || saved->largestPosition() >= length) {
        setErrorCode(errInvalidIndex);
        return {};
    }
    const Index copy(*saved);
    std::vector<int> positions(static_cast<std::size_t>(count));
    for (int place = 0; place < count; ++place)
        positions[place] = copy.position(first + place);
    return positions;
}

// Whether the pair (a, b) satisfies the relation; pairs with NA pass the
// ordering relations.
bool satisfiesRelation(double a, double b, int relation)
{
    if (relation == 0)
        return equalWithNA(a, b) != 0;
    if (relation < 1 || relation > 4 || isNA(a) || isNA(b))
        return true;
    switch (relation) {
    case 1:
        return greaterWithNA(a, b) != 0;
    case 2:
        return greaterOrEqualWithNA(a, b) != 0;
    case 3:
        return lessWithNA(a, b) != 0;
    default:
        return lessOrEqualWithNA(a, b) != 0;
    }
}

// A new sym of order k filled with NA; null on failure.
std::unique_ptr<TriangularMatrix> naSym(int k)
{
    auto result = std::make_unique<TriangularMatrix>(k);
    if (errorPending())
        return nullptr;
    result->fill(naValue);
    return result;
}

} // namespace

// --- BaseMatrix ---

double BaseMatrix::maximum() const
{
    if (errorPending())
        return naValue;
    return extremeOf(storedValues(*this), true);
}

double BaseMatrix::minimum() const
{
    if (errorPending())
        return naValue;
    return extremeOf(storedValues(*this), false);
}

double BaseMatrix::mean() const
{
    if (errorPending())
        return naValue;
    return meanOf(storedValues(*this));
}

double BaseMatrix::median() const
try {
    if (errorPending())
        return naValue;
    const std::vector<int> positions = identityPositions(storedValues(*this).size());
    return medianOfValues(valuesAt(storage(), positions));
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double BaseMatrix::observations() const
{
    if (errorPending())
        return naValue;
    return sumsOf(storedValues(*this)).count;
}

double BaseMatrix::standardDeviation() const
{
    if (errorPending())
        return naValue;
    return standardDeviationFrom(variance(), observations());
}

double BaseMatrix::sum() const
{
    if (errorPending())
        return naValue;
    return sumsOf(storedValues(*this)).sum;
}

double BaseMatrix::sumOfSquares() const
{
    if (errorPending())
        return naValue;
    return sumsOf(storedValues(*this)).sumOfSquares;
}

double BaseMatrix::variance() const
{
    if (errorPending())
        return naValue;
    return varianceOf(storedValues(*this));
}

double BaseMatrix::quantile(double p, double unused, int method) const
try {
    if (errorPending() || checkProbabilityArgument(p))
        return naValue;
    const std::vector<int> positions = identityPositions(storedValues(*this).size());
    return quantileOfValues(valuesAt(storage(), positions), method, p);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

int BaseMatrix::compareAllWithScalar(double x, int relation) const
{
    if (errorPending())
        return 0;
    for (const double element : storedValues(*this))
        if (!satisfiesRelation(element, x, relation))
            return 0;
    return 1;
}

int BaseMatrix::compareAll(const BaseMatrix &other, int relation) const
{
    if (errorPending())
        return 0;
    if (columnCount() != other.columnCount() || rowCount() != other.rowCount()) {
        setErrorCode(errSizesDiffer);
        return 0;
    }
    const bool thisSym = typeCode() == symTypeCode;
    const bool otherSym = other.typeCode() == symTypeCode;
    if (thisSym == otherSym) {
        const std::span<const double> mine = storedValues(*this);
        const std::span<const double> theirs = storedValues(other);
        const std::size_t n = std::min(mine.size(), theirs.size());
        for (std::size_t i = 0; i < n; ++i)
            if (!satisfiesRelation(mine[i], theirs[i], relation))
                return 0;
        return 1;
    }
    // A packed sym against a full kind: element by element.
    for (int col = 0; col < columnCount(); ++col)
        for (int row = 0; row < rowCount(); ++row)
            if (!satisfiesRelation(*elementAddress(col, row), *other.elementAddress(col, row),
                                   relation))
                return 0;
    return 1;
}

// --- nvMatrix ---

TriangularMatrix *nvMatrix::correlationOfColumns() const
try {
    if (errorPending())
        return nullptr;
    const std::unique_ptr<TriangularMatrix> covariance(covarianceOfColumns());
    if (!covariance)
        return nullptr;
    return covariance->toCorrelation();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

TriangularMatrix *nvMatrix::covarianceOrCorrelation(bool correlation) const
{
    return correlation ? correlationOfColumns() : covarianceOfColumns();
}

// --- Matrix ---

TriangularMatrix *Matrix::covarianceOfColumns() const
try {
    if (errorPending())
        return nullptr;
    const int k = columnCount();
    const int rows = rowCount();
    std::unique_ptr<TriangularMatrix> result = naSym(k);
    if (!result)
        return nullptr;
    // Listwise deletion: a row counts only when no column is NA in it.
    std::vector<char> usable(static_cast<std::size_t>(rows), 1);
    double n = 0.0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < k && usable[row]; ++col)
            if (isNA(column(col)[row]))
                usable[row] = 0;
        n += usable[row];
    }
    if (n == 0.0)
        return result.release();
    // Means, each corrected by the mean of its deviations from the first pass.
    std::vector<double> means(static_cast<std::size_t>(k));
    std::vector<double> deviationSums(static_cast<std::size_t>(k));
    for (int col = 0; col < k; ++col) {
        const std::span<double> x = column(col);
        double total = 0.0;
        for (int row = 0; row < rows; ++row)
            if (usable[row])
                total += x[row];
        const double mean = total / n;
        double deviations = 0.0;
        for (int row = 0; row < rows; ++row)
            if (usable[row])
                deviations += x[row] - mean;
        deviationSums[col] = deviations;
        means[col] = mean + deviations / n;
    }
    // The cross products about the corrected means, with the same
    // correction as the variance's two-pass formula.
    for (int i = 0; i < k && !errorPending(); ++i) {
        const std::span<double> xi = column(i);
        for (int j = i; j < k; ++j) {
            const std::span<double> xj = column(j);
            double c = 0.0;
            for (int row = 0; row < rows; ++row)
                if (usable[row])
                    c += (xi[row] - means[i]) * (xj[row] - means[j]);
            *result->elementAddress(i, j) = (c - deviationSums[i] * deviationSums[j] / n) / n;
        }
    }
    if (errorPending())
        return nullptr;
    return result.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// --- Vector ---

double Vector::medianOfBlock(const Index *saved, int firstPosition, int count, int column) const
try {
    if (errorPending())
        return naValue;
    const std::vector<int> positions = blockPositions(saved, firstPosition, count, length());
    if (errorPending())
        return naValue;
    return medianOfValues(valuesAt(storage(), positions));
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double Vector::quantileOfBlock(double p, int method, const Index *saved, int firstPosition,
                               int count, int column) const
try {
    if (errorPending())
        return naValue;
    const std::vector<int> positions = blockPositions(saved, firstPosition, count, length());
    if (errorPending())
        return naValue;
    return quantileOfValues(valuesAt(storage(), positions), method, p);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

Scalar *Vector::covarianceWith(const nvMatrix &other, bool correlation) const
try {
    if (errorPending())
        return nullptr;
    // Of the two checks the type's error is the one left when both fail.
    const auto *otherVector = dynamic_cast<const Vector *>(&other);
    if (other.typeCode() != vectorTypeCode || !otherVector) {
        setErrorCode(errTypeMismatch);
        return nullptr;
    }
    const int n = length();
    if (otherVector->length() != n) {
        setErrorCode(errSizeMismatch);
        return nullptr;
    }
    Matrix pair(2, n);
    if (errorPending())
        return nullptr;
    std::copy_n(storage(), n, pair.column(0).data());
    std::copy_n(otherVector->storage(), n, pair.column(1).data());
    const std::unique_ptr<TriangularMatrix> result(pair.covarianceOrCorrelation(correlation));
    const double value = result ? *result->elementAddress(0, 1) : naValue;
    if (errorPending())
        return nullptr;
    return new Scalar(value);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// --- TriangularMatrix: the full symmetric matrix ---

double TriangularMatrix::sum() const
{
    if (errorPending())
        return naValue;
    double total = 0.0;
    for (int col = 0; col < order(); ++col)
        for (int row = col; row < order(); ++row) {
            const double x = *elementAddress(col, row);
            if (!isNA(x))
                total += row == col ? x : 2.0 * x;
        }
    return total;
}

double TriangularMatrix::sumOfSquares() const
{
    if (errorPending())
        return naValue;
    double total = 0.0;
    for (int col = 0; col < order(); ++col)
        for (int row = col; row < order(); ++row) {
            const double x = *elementAddress(col, row);
            if (!isNA(x))
                total += (row == col ? 1.0 : 2.0) * x * x;
        }
    return total;
}

double TriangularMatrix::observations() const
{
    if (errorPending())
        return naValue;
    double count = 0.0;
    for (int col = 0; col < order(); ++col)
        for (int row = col; row < order(); ++row)
            if (!isNA(*elementAddress(col, row)))
                count += row == col ? 1.0 : 2.0;
    return count;
}

double TriangularMatrix::mean() const
{
    if (errorPending())
        return naValue;
    const double count = observations();
    return count == 0.0 ? naValue : sum() / count;
}

double TriangularMatrix::median() const
try {
    if (errorPending())
        return naValue;
    std::vector<double> values = expandedValues(*this);
    std::erase_if(values, [](double x) { return isNA(x); });
    return medianOfValues(std::move(values));
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double TriangularMatrix::variance() const
try {
    if (errorPending())
        return naValue;
    return varianceOf(expandedValues(*this));
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double TriangularMatrix::standardDeviation() const
{
    if (errorPending())
        return naValue;
    return standardDeviationFrom(variance(), observations());
}

double TriangularMatrix::quantile(double p, double unused, int method) const
try {
    if (errorPending() || checkProbabilityArgument(p))
        return naValue;
    std::vector<double> values = expandedValues(*this);
    std::erase_if(values, [](double x) { return isNA(x); });
    return quantileOfValues(std::move(values), method, p);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

TriangularMatrix *TriangularMatrix::covarianceOfColumns() const
try {
    if (errorPending())
        return nullptr;
    const std::unique_ptr<Matrix> full(toMatrix(nullptr));
    if (!full)
        return nullptr;
    return full->covarianceOfColumns();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

} // namespace zolvin
