// general.cpp: linear algebra of general matrices through the LINPACK routines: LU with the
// near-singular test, inverse, determinant, solve, singular values and rank, norms, condition
// number and trace; the variants of vectors and syms.
#include "numeric/matrix/matrix.h"

#include "core/app/shell_services.h"
#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/na_comparisons.h"
#include "platform/linalg/linpack.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// The reciprocal condition estimate below which a matrix counts as singular:
// 2^-53.
constexpr double nearSingularLimit = 1.1102230246251565e-16;

// The default rank tolerance as a share of the largest singular value.
constexpr double rankToleranceFactor = 1e-12;

using Pivots = std::vector<std::int32_t>;

// Asked by the LINPACK routines between the columns of a large matrix: a
// user break (then error 1 pending) stops them, as it stops a product.
bool userBreakStops()
{
    return pumpAndCheckBreak() != 0;
}

// The stop question for a matrix of order n: below order 256 the whole
// factorisation takes a few milliseconds and asks nothing.
platform::linpack::StopRequest stopRequestFor(int n)
{
    constexpr std::int64_t breakableOrder = 256;
    return n >= breakableOrder ? userBreakStops : nullptr;
}

// A private copy of the matrix for a routine that must not disturb it; null
// (error 4) when its storage could not be had.
std::unique_ptr<Matrix> copyOf(const Matrix &source)
{
    auto copy = std::make_unique<Matrix>(source.columnCount(), source.rowCount());
    if (errorPending())
        return nullptr;
    std::copy(source.storage(), source.storage() + source.storedElementCount(), copy->storage());
    return copy;
}

// The full matrix of a sym for the variants that work through it; null when
// the expansion failed.
std::unique_ptr<Matrix> expanded(const TriangularMatrix &sym)
{
    std::unique_ptr<Matrix> full(sym.toMatrix(nullptr));
    if (errorPending())
        return nullptr;
    return full;
}

// LU factors of the square matrix in place, pivots receiving the pivot
// indices; whether the reciprocal condition estimate reaches 2^-53. A
// near-singular matrix is an answer here, not an error. A large matrix asks
// for a user break once per column: one ends the factorisation with error 1
// pending (false). Marks it modified.
bool factorWithConditionTest(Matrix &m, Pivots &pivots)
{
    const int n = m.rowCount();
    pivots.assign(n, 0);
    std::vector<double> work(n, 0.0);
    double rcond = 0.0;
    if (!platform::linpack::dgeco(m.storage(), n, n, pivots.data(), rcond, work.data(),
                                  stopRequestFor(n))) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    m.markModified();
    return !errorPending() && rcond >= nearSingularLimit;
}

// The largest of the values by the NA-aware less-than (start 0).
double largest(const std::vector<double> &values)
{
    double result = 0.0;
    for (double value : values)
        if (lessWithNA(result, value))
            result = value;
    return result;
}

// The sign rule of the singular vectors: each pair (column j of U, column j of
// V) is negated when the first largest-magnitude component of U's column is
// negative, so the result does not depend on the library's choice of sign.
// U is n x p and V p x p, both column-major.
void fixSingularVectorSigns(double *u, int n, double *v, int p)
{
    for (int j = 0; j < p; ++j) {
        double *left = u + static_cast<std::ptrdiff_t>(j) * n;
        int largest = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs(left[i]) > std::fabs(left[largest]))
                largest = i;
        if (n == 0 || !(left[largest] < 0.0))
            continue;
        for (int i = 0; i < n; ++i)
            left[i] = -left[i];
        double *right = v + static_cast<std::ptrdiff_t>(j) * p;
        for (int i = 0; i < p; ++i)
            right[i] = -right[i];
    }
}

} // namespace

void Matrix::factorLU(Pivots &pivots)
try {
    if (errorPending())
        return;
    if (columnCount() != rowCount()) {
        setErrorCode(errNotSquare);
        return;
    }
    if (!factorWithConditionTest(*this, pivots) && !errorPending())
        setErrorCode(errNearSingular);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Matrix::invertInPlace()
try {
    if (errorPending())
        return;
    Pivots pivots;
    factorLU(pivots);
    if (errorPending())
        return;
    const int n = columnCount();
    std::vector<double> work(n, 0.0);
    double det[2] = {0.0, 0.0};
    const int status = platform::linpack::dgedi(storage(), n, n, pivots.data(), det, work.data(), 1,
                                                stopRequestFor(n));
    if (status == platform::linpack::stoppedOnRequest)
        return; // the user break is pending
    if (status != 0)
        setErrorCode(status == platform::noWorkSpace ? errOutOfMemory : errNearSingular);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

Matrix *Matrix::inverse() const
try {
    if (errorPending())
        return nullptr;
    auto copy = copyOf(*this);
    if (!copy)
        return nullptr;
    copy->invertInPlace();
    if (errorPending())
        return nullptr;
    return copy.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

double Matrix::determinant() const
try {
    if (errorPending())
        return naValue;
    if (columnCount() != rowCount()) {
        setErrorCode(errNotSquare);
        return naValue;
    }
    auto copy = copyOf(*this);
    if (!copy || errorPending())
        return naValue;
    Pivots pivots;
    // A near-singular matrix still has its determinant.
    (void)factorWithConditionTest(*copy, pivots);
    if (errorPending())
        return naValue;
    const int n = columnCount();
    std::vector<double> work(n, 0.0);
    double det[2] = {1.0, 0.0};
    if (platform::linpack::dgedi(copy->storage(), n, n, pivots.data(), det, work.data(), 10) ==
        platform::noWorkSpace) {
        setErrorCode(errOutOfMemory);
        return naValue;
    }
    return det[0] * std::pow(10.0, det[1]);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

int Matrix::isSingular() const
try {
    if (errorPending())
        return 1;
    if (columnCount() != rowCount()) {
        setErrorCode(errNotSquare);
        return 0;
    }
    auto copy = copyOf(*this);
    if (!copy || errorPending())
        return 1;
    Pivots pivots;
    return factorWithConditionTest(*copy, pivots) ? 0 : 1;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(1);
}

void Matrix::solveSystem(const nvMatrix &rightHandSide, Vector &solution) const
try {
    if (errorPending())
        return;
    if (solution.typeCode() != typeVector) {
        setErrorCode(errVectorArgument);
        return;
    }
    if (columnCount() != rowCount()) {
        setErrorCode(errNotSquare);
        return;
    }
    if (solution.length() != rowCount()) {
        setErrorCode(errSizesDiffer);
        return;
    }
    auto copy = copyOf(*this);
    if (!copy)
        return;
    Pivots pivots;
    copy->factorLU(pivots);
    if (errorPending())
        return;
    if (!solution.assignFrom(&rightHandSide))
        return;
    const int n = rowCount();
    platform::linpack::dgesl(copy->storage(), n, n, pivots.data(), solution.storage(), 0);
    solution.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void solveLinearSystem(const Matrix &a, const Vector &b, Vector &x)
try {
    if (errorPending())
        return;
    if (b.typeCode() != typeVector || x.typeCode() != typeVector) {
        setErrorCode(errVectorArgument);
        return;
    }
    if (a.columnCount() != a.rowCount()) {
        setErrorCode(errNotSquare);
        return;
    }
    if (b.length() != a.rowCount() || x.length() != a.columnCount()) {
        setErrorCode(errSizesDiffer);
        return;
    }
    auto copy = copyOf(a);
    if (!copy || !x.assignFrom(&b))
        return;
    Pivots pivots;
    copy->factorLU(pivots);
    if (errorPending())
        return;
    const int n = a.rowCount();
    platform::linpack::dgesl(copy->storage(), n, n, pivots.data(), x.storage(), 0);
    x.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Matrix::singularValues(Vector &values) const
try {
    if (errorPending())
        return;
    const int n = rowCount();
    const int p = columnCount();
    values.resize(1, p, 0.0, false);
    values.fill(0.0);
    if (errorPending())
        return;
    auto copy = copyOf(*this);
    if (!copy)
        return;
    std::vector<double> e(p, 0.0);
    std::vector<double> work(n, 0.0);
    double dummy = 0.0;
    std::int32_t info = 0;
    platform::linpack::dsvdc(copy->storage(), n, n, p, values.storage(), e.data(), &dummy, n,
                             &dummy, p, work.data(), 0, info);
    if (info != 0)
        setErrorCode(info == platform::noWorkSpace ? errOutOfMemory : errMaxIterations);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

int Matrix::rank(double tolerance) const
try {
    if (errorPending())
        return 0;
    Vector values;
    singularValues(values);
    if (errorPending())
        return 0;
    std::vector<double> s(values.storage(), values.storage() + values.length());
    if (lessWithNA(tolerance, 0.0))
        tolerance = largest(s) * rankToleranceFactor;
    int count = 0;
    for (double value : s)
        if (greaterWithNA(std::fabs(value), tolerance))
            ++count;
    return count;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(0);
}

void singularValueDecomposition(Matrix &x, Vector &s, Matrix &v)
try {
    if (errorPending())
        return;
    const int p = x.columnCount();
    const int n = x.rowCount();
    if (p > n) {
        setErrorCode(errSizeMismatch);
        return;
    }
    auto work = copyOf(x);
    if (!work)
        return;
    s.resize(1, p, 0.0, false);
    s.fill(0.0);
    v.resize(p, p, 0.0, false);
    if (errorPending())
        return;
    std::vector<double> e(p, 0.0);
    std::vector<double> scratch(n, 0.0);
    std::int32_t info = 0;
    platform::linpack::dsvdc(work->storage(), n, n, p, s.storage(), e.data(), x.storage(), n,
                             v.storage(), p, scratch.data(), 21, info);
    x.markModified();
    v.markModified();
    if (info != 0) {
        setErrorCode(info == platform::noWorkSpace ? errOutOfMemory : errMaxIterations);
        return;
    }
    fixSingularVectorSigns(x.storage(), n, v.storage(), p);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

double Matrix::norm(int type) const
try {
    if (errorPending())
        return naValue;
    const int rows = rowCount();
    const int columns = columnCount();
    const double *a = storage();
    switch (type) {
    case 0: {
        double sum = 0.0;
        for (int i = 0; i < rows * columns; ++i)
            sum += std::pow(a[i], 2);
        return std::sqrt(sum);
    }
    case 1:
    case -1: {
        // Absolute column sums (type 1) or row sums (type -1).
        const int lines = type == 1 ? columns : rows;
        std::vector<double> sums(lines, 0.0);
        for (int col = 0; col < columns; ++col)
            for (int row = 0; row < rows; ++row)
                sums[type == 1 ? col : row] += std::fabs(a[col * rows + row]);
        return largest(sums);
    }
    case 2: {
        // sqrt of the largest eigenvalue of A'A.
        TriangularMatrix xtx(columns);
        if (errorPending())
            return naValue;
        for (int col = 0; col < columns; ++col)
            for (int other = col; other < columns; ++other) {
                double sum = 0.0;
                for (int row = 0; row < rows; ++row)
                    sum += a[col * rows + row] * a[other * rows + row];
                *xtx.elementAddress(col, other) = sum;
            }
        std::unique_ptr<Vector> eigen(xtx.eigenvalues());
        if (!eigen || eigen->length() == 0)
            return errorPending() ? naValue : 0.0;
        double result = eigen->storage()[0];
        for (int k = 1; k < eigen->length(); ++k)
            if (lessWithNA(result, eigen->storage()[k]))
                result = eigen->storage()[k];
        return std::sqrt(result);
    }
    default:
        setErrorWithCStrings(errMaxIterations, "", " - Matrix norms only defined to L2");
        return 0.0;
    }
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double Vector::norm(int p) const
{
    if (errorPending())
        return naValue;
    if (p < -1) {
        setErrorWithCStrings(errMaxIterations, "", " - Invalid vector norm type");
        return 0.0;
    }
    const double *x = storage();
    const int n = length();
    if (p == -1) {
        double result = 0.0;
        for (int i = 0; i < n; ++i)
            if (lessWithNA(result, std::fabs(x[i])))
                result = std::fabs(x[i]);
        return result;
    }
    if (p == 0 || p == 2) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += std::pow(x[i], 2);
        return std::sqrt(sum);
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::pow(std::fabs(x[i]), p);
    return std::pow(sum, 1.0 / p);
}

double Matrix::conditionNumber(int normType) const
{
    if (errorPending())
        return naValue;
    std::unique_ptr<Matrix> inverted(inverse());
    if (errorPending())
        return naValue;
    return norm(normType) * inverted->norm(normType);
}

double Matrix::trace() const
{
    if (errorPending())
        return naValue;
    double sum = 0.0;
    const int rows = rowCount();
    for (int i = 0; i < std::min(rows, columnCount()); ++i)
        sum += storage()[i * rows + i];
    return sum;
}

int Vector::rank(double tolerance) const
{
    if (errorPending())
        return 0;
    if (length() == 0) {
        setErrorCode(errInvalidMatrix);
        return 0;
    }
    return 1;
}

double Vector::trace() const
{
    if (errorPending())
        return naValue;
    if (length() == 0) {
        setErrorCode(errInvalidMatrix);
        return 0.0;
    }
    return storage()[0];
}

int TriangularMatrix::isSingular() const
try {
    if (errorPending())
        return 1;
    auto full = expanded(*this);
    return full ? full->isSingular() : 1;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(1);
}

double TriangularMatrix::conditionNumber(int normType) const
try {
    if (errorPending())
        return naValue;
    auto full = expanded(*this);
    return full ? full->conditionNumber(normType) : 0.0;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

double TriangularMatrix::norm(int type) const
try {
    if (errorPending())
        return naValue;
    auto full = expanded(*this);
    return full ? full->norm(type) : 0.0;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(naValue);
}

int TriangularMatrix::rank(double tolerance) const
try {
    if (errorPending())
        return 0;
    auto full = expanded(*this);
    return full ? full->rank(tolerance) : 0;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(0);
}

void TriangularMatrix::solveSystem(const nvMatrix &rightHandSide, Vector &solution) const
try {
    if (errorPending())
        return;
    auto full = expanded(*this);
    if (full)
        full->solveSystem(rightHandSide, solution);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
