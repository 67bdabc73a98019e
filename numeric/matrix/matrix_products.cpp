// matrix_products.cpp: sums, differences and products of matrix objects, scalar arithmetic, cross,
// Kronecker, inner and outer products and the matrix-vector products of the optimisers.
#include "numeric/matrix/matrix_products.h"

#include "core/app/shell_services.h"
#include "core/dates/sample_services.h"
#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Whether an operand is copied into a new matrix before the operation: series,
// groups and everything below the sym always; a sym unless it meets another sym
// in a sum or difference.
bool needsConversion(const object &operand, const object &other, char op)
{
    const int code = operand.typeCode();
    if (code == typeSeries || code < typeSym)
        return true;
    if (code == typeSym)
        return op == '*' || other.typeCode() != typeSym;
    return dynamic_cast<const BaseMatrix *>(&operand) == nullptr;
}

// Whether the operand is of a kind the operators take: the matrix kinds, and
// series and groups, which the assignment converts into a matrix. Any other
// object meets the operator's type mismatch before a conversion is tried.
bool isMatrixOperand(const object &operand)
{
    if (!dynamic_cast<const nvMatrix *>(&operand))
        return false;
    switch (operand.typeCode()) {
    case typeGroup:
    case typeSym:
    case typeMatrix:
    case typeVector:
    case typeCoef:
        return true;
    case typeSeries:
        return dynamic_cast<const Vector *>(&operand) != nullptr;
    default:
        return false;
    }
}

// The operand as the operation reads it: itself, or a matrix copy over the
// current sample kept in holder. Null when the conversion failed (its error
// pending: out of memory, a user break, too few observations ...).
const BaseMatrix *prepareOperand(const object &operand, const object &other, char op,
                                 std::unique_ptr<Matrix> &holder)
{
    if (!needsConversion(operand, other, op))
        return dynamic_cast<const BaseMatrix *>(&operand);
    holder = std::make_unique<Matrix>();
    if (!BaseMatrix::assign(holder.get(), &operand, true, sampleContext().currentSample(), nullptr,
                            nullptr, true))
        return nullptr;
    return holder.get();
}

// Whether the shapes suit the operator: inner dimensions for '*', equal shapes
// for '+' and '-'.
bool shapesMatch(const BaseMatrix &left, const BaseMatrix &right, char op)
{
    if (op == '*')
        return left.columnCount() == right.rowCount();
    return left.columnCount() == right.columnCount() && left.rowCount() == right.rowCount();
}

// The new result object of left op right when no target can take it.
std::unique_ptr<BaseMatrix> makeResult(const BaseMatrix &left, const BaseMatrix &right, bool packed)
{
    if (packed)
        return std::make_unique<TriangularMatrix>(left.columnCount());
    const int columns = right.columnCount();
    const int rows = left.rowCount();
    if (rows == 1 || columns == 1)
        return std::make_unique<Vector>(std::max(columns, rows), 0, columns == 1);
    return std::make_unique<Matrix>(columns, rows);
}

// result = left right, both full column-major; each element summed from 0 in
// increasing k. A large product polls for a user break once per column and
// answers false when one stopped it (error 1 pending).
bool multiplyOperands(const BaseMatrix &left, const BaseMatrix &right, BaseMatrix &result)
{
    const int rows = left.rowCount();
    const int inner = left.columnCount();
    const int columns = right.columnCount();
    const double *a = left.storage();
    const double *b = right.storage();
    double *out = result.storage();
    // Below this many multiplications a column takes well under a millisecond.
    constexpr std::int64_t breakableColumn = 1 << 16;
    const bool breakable = static_cast<std::int64_t>(rows) * inner >= breakableColumn;
    for (int col = 0; col < columns; ++col) {
        if (breakable && pumpAndCheckBreak() != 0)
            return false;
        double *target = out + static_cast<std::ptrdiff_t>(col) * rows;
        std::fill(target, target + rows, 0.0);
        for (int k = 0; k < inner; ++k) {
            const double factor = b[static_cast<std::ptrdiff_t>(col) * inner + k];
            const double *column = a + static_cast<std::ptrdiff_t>(k) * rows;
            for (int row = 0; row < rows; ++row)
                target[row] += column[row] * factor;
        }
    }
    return true;
}

// result_e = left_e + right_e (or -) over the left operand's elements in use.
void sumOperands(const BaseMatrix &left, const BaseMatrix &right, BaseMatrix &result, char op)
{
    const int count = left.storedElementCount();
    const double *a = left.storage();
    const double *b = right.storage();
    double *out = result.storage();
    if (op == '+') {
        for (int e = 0; e < count; ++e)
            out[e] = a[e] + b[e];
        return;
    }
    for (int e = 0; e < count; ++e)
        out[e] = a[e] - b[e];
}

// The value of e op x for the scalar operators; NA for a division by 0.
double applyScalar(double e, double x, char op)
{
    switch (op) {
    case '*':
        return x * e;
    case '+':
        return x + e;
    case '-':
        return e - x;
    default:
        return x == 0.0 ? naValue : e / x;
    }
}

// Whether op is one of the operators of the binary operation.
bool isBinaryOperator(char op)
{
    return op == '*' || op == '+' || op == '-';
}

// The storage length of a matrix kind; -1 for an object without own storage.
int storageLengthOf(const nvMatrix &object)
{
    const auto *base = dynamic_cast<const BaseMatrix *>(&object);
    return base ? base->storageLength() : -1;
}

} // namespace

int momentBlockLength(int columns)
{
    return std::max(2048 / std::max(columns, 1), 1);
}

void reportOperatorMismatch(char op, const object &left, const object &right)
{
    int code = errMultipliedBy;
    if (op == '+')
        code = errAddedTo;
    else if (op == '-')
        code = errSubtractedFrom;
    vstring detail = typeNameOf(right);
    detail.lowerCaseOutsideQuotes();
    setErrorWithText(code, typeNameOf(left), detail);
}

// ---- BaseMatrix -------------------------------------------------------------------

nvMatrix *BaseMatrix::applyBinaryOperator(const object *left, const object *right, nvMatrix *target,
                                          char op)
try {
    if (errorPending() || !left || !right)
        return nullptr;
    if (!isBinaryOperator(op)) {
        setErrorWithText(errBadArgument, vstring(),
                         vstring("operator ") + vstring(std::string(1, op).c_str()));
        return nullptr;
    }
    if (!isMatrixOperand(*left) || !isMatrixOperand(*right)) {
        reportOperatorMismatch(op, *left, *right);
        return nullptr;
    }
    std::unique_ptr<Matrix> leftCopy;
    std::unique_ptr<Matrix> rightCopy;
    const BaseMatrix *a = prepareOperand(*left, *right, op, leftCopy);
    const BaseMatrix *b = a ? prepareOperand(*right, *left, op, rightCopy) : nullptr;
    if (!a || !b || errorPending())
        return nullptr;
    if (!shapesMatch(*a, *b, op)) {
        setErrorCode(errSizesDiffer);
        return nullptr;
    }
    const bool packed = op != '*' && a->typeCode() == typeSym && b->typeCode() == typeSym;
    const bool targetIsOperand = target && (target == a || target == b);
    auto *targetStorage = dynamic_cast<BaseMatrix *>(target);
    const bool rightKind =
        targetStorage && (packed ? target->typeCode() == typeSym : target->typeCode() > typeSym);
    const bool direct = rightKind && !(targetIsOperand && op == '*');
    std::unique_ptr<BaseMatrix> made;
    BaseMatrix *result = targetStorage;
    if (direct && !targetIsOperand)
        targetStorage->resize(b->columnCount(), a->rowCount(), 0.0, false);
    if (!direct) {
        made = makeResult(*a, *b, packed);
        result = made.get();
    }
    if (errorPending())
        return nullptr;
    if (op == '*') {
        if (!multiplyOperands(*a, *b, *result))
            return nullptr;
    } else {
        sumOperands(*a, *b, *result, op);
    }
    result->markModified();
    if (direct)
        return target;
    if (!target)
        return made.release();
    // The result goes to a target of another kind, or to an operand of the
    // product, through the assignment: the same shape is required.
    (void)assign(target, made.get(), false, sampleContext().currentSample(), nullptr, nullptr,
                 true);
    return errorPending() ? nullptr : target;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

nvMatrix *BaseMatrix::applyScalarOperator(BaseMatrix &matrix, double x, nvMatrix *target, char op)
try {
    if (errorPending())
        return nullptr;
    if (!isBinaryOperator(op) && op != '/') {
        setErrorWithText(errBadArgument, vstring(),
                         vstring("operator ") + vstring(std::string(1, op).c_str()));
        return nullptr;
    }
    const bool inPlace = target == &matrix;
    std::unique_ptr<nobject> copyHolder;
    BaseMatrix *work = &matrix;
    if (!inPlace) {
        copyHolder.reset(matrix.copy(vstring()));
        work = dynamic_cast<BaseMatrix *>(copyHolder.get());
        if (!work || errorPending())
            return nullptr;
    }
    double *values = work->storage();
    const int count = work->storedElementCount();
    for (int e = 0; e < count; ++e)
        values[e] = applyScalar(values[e], x, op);
    work->markModified();
    if (inPlace)
        return target;
    if (!target) {
        (void)copyHolder.release();
        return work;
    }
    (void)assign(target, work, true, sampleContext().currentSample(), nullptr, nullptr, true);
    return errorPending() ? nullptr : target;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

void BaseMatrix::addScaled(const BaseMatrix &a, double x, const BaseMatrix &b, BaseMatrix &result)
{
    if (errorPending())
        return;
    if (b.storageLength() != a.storageLength() || result.storageLength() != a.storageLength()) {
        setErrorCode(errSizesDiffer);
        return;
    }
    const double *av = a.storage();
    const double *bv = b.storage();
    double *out = result.storage();
    const int count = a.storedElementCount();
    for (int e = 0; e < count; ++e)
        out[e] = bv[e] * x + av[e];
    result.markModified();
}

// ---- Matrix -----------------------------------------------------------------------

TriangularMatrix *Matrix::crossProduct(TriangularMatrix *target) const
try {
    if (errorPending())
        return nullptr;
    const int columns = columnCount();
    const int rows = rowCount();
    if (target && target->order() != columns) {
        setErrorCode(errTargetSize);
        return nullptr;
    }
    std::unique_ptr<TriangularMatrix> made;
    if (!target) {
        made = std::make_unique<TriangularMatrix>(columns);
        if (errorPending())
            return nullptr;
    }
    TriangularMatrix *result = target ? target : made.get();
    double *packed = result->storage();
    std::ptrdiff_t position = 0;
    for (int i = 0; i < columns; ++i) {
        const std::span<double> first = column(i);
        for (int j = i; j < columns; ++j) {
            if (errorPending())
                return nullptr;
            const std::span<double> second = column(j);
            double sum = 0.0;
            for (int row = 0; row < rows; ++row)
                sum += first[row] * second[row];
            packed[position++] = sum;
        }
    }
    result->markModified();
    return target ? target : made.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

Matrix *Matrix::kroneckerProduct(const nvMatrix &other, Matrix *target) const
try {
    if (errorPending())
        return nullptr;
    std::unique_ptr<Matrix> expanded;
    const Matrix *b = nullptr;
    if (other.typeCode() == typeSym) {
        expanded.reset(static_cast<const TriangularMatrix &>(other).toMatrix(nullptr));
        b = expanded.get();
    } else if (other.typeCode() > typeSym) {
        b = dynamic_cast<const Matrix *>(&other);
    }
    if (!b) {
        if (!errorPending())
            setErrorCode(errKroneckerOperand);
        return nullptr;
    }
    const int aColumns = columnCount();
    const int aRows = rowCount();
    const int bColumns = b->columnCount();
    const int bRows = b->rowCount();
    // A target that is an operand would be cleared by its resize before it is
    // read: the product is then formed in a matrix of its own and copied.
    const bool aliased = target == this || target == b;
    // The shape in 64 bits: a product of two dimensions may pass an int.
    const std::int64_t productColumns = static_cast<std::int64_t>(aColumns) * bColumns;
    const std::int64_t productRows = static_cast<std::int64_t>(aRows) * bRows;
    if (productColumns > std::numeric_limits<int>::max() ||
        productRows > std::numeric_limits<int>::max()) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
    std::unique_ptr<Matrix> made;
    Matrix *result = target;
    if (!target || aliased) {
        made = std::make_unique<Matrix>();
        result = made.get();
    }
    result->resize(static_cast<int>(productColumns), static_cast<int>(productRows), 0.0, false);
    if (errorPending())
        return nullptr;
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(aRows) * bRows;
    const double *av = storage();
    const double *bv = b->storage();
    double *out = result->storage();
    for (int i = 0; i < aColumns; ++i)
        for (int j = 0; j < aRows; ++j) {
            const double factor = av[static_cast<std::ptrdiff_t>(i) * aRows + j];
            for (int k = 0; k < bColumns; ++k) {
                double *column = out + (k + static_cast<std::ptrdiff_t>(bColumns) * i) * rows +
                                 static_cast<std::ptrdiff_t>(bRows) * j;
                const double *source = bv + static_cast<std::ptrdiff_t>(k) * bRows;
                for (int l = 0; l < bRows; ++l)
                    column[l] = source[l] * factor;
            }
        }
    result->markModified();
    if (!aliased)
        return target ? target : made.release();
    target->resize(result->columnCount(), result->rowCount(), 0.0, false);
    if (errorPending())
        return nullptr;
    std::copy(result->storage(), result->storage() + result->storedElementCount(),
              target->storage());
    return target;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

Matrix *Matrix::outerProduct(const BaseMatrix &a, const BaseMatrix &b)
try {
    if (errorPending())
        return nullptr;
    const int rows = a.storageLength();
    const int columns = b.storageLength();
    auto *result = new Matrix(columns, rows);
    if (errorPending()) {
        delete result;
        return nullptr;
    }
    if (rows != columns) {
        setErrorCode(errSizesDiffer);
        return result;
    }
    const double *av = a.storage();
    const double *bv = b.storage();
    double *out = result->storage();
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            out[static_cast<std::ptrdiff_t>(i) * rows + j] = av[j] * bv[i];
    result->markModified();
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

void Matrix::multiplyVector(const Matrix &m, const BaseMatrix &x, BaseMatrix &y)
try {
    if (errorPending())
        return;
    const int rows = m.rowCount();
    const int columns = m.columnCount();
    if (x.storageLength() != columns || y.storageLength() != rows) {
        setErrorCode(errSizesDiffer);
        return;
    }
    // x is copied first so that y may be x itself.
    const std::vector<double> xv(x.storage(), x.storage() + columns);
    const double *mv = m.storage();
    double *out = y.storage();
    for (int i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (int j = 0; j < columns; ++j)
            sum += mv[static_cast<std::ptrdiff_t>(j) * rows + i] * xv[j];
        out[i] = sum;
    }
    y.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Matrix::multiplyTransposedVector(const Matrix &m, const BaseMatrix &x, BaseMatrix &y)
try {
    if (errorPending())
        return;
    const int rows = m.rowCount();
    const int columns = m.columnCount();
    if (x.storageLength() != rows || y.storageLength() != columns) {
        setErrorCode(errSizesDiffer);
        return;
    }
    const std::vector<double> xv(x.storage(), x.storage() + rows);
    double *out = y.storage();
    for (int i = 0; i < columns; ++i) {
        const std::span<double> column = m.column(i);
        double sum = 0.0;
        for (int j = 0; j < rows; ++j)
            sum += xv[j] * column[j];
        out[i] = sum;
    }
    y.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// ---- TriangularMatrix ----------------------------------------------------------------

TriangularMatrix *TriangularMatrix::crossProduct(TriangularMatrix *target) const
try {
    if (errorPending() || pumpAndCheckBreak() != 0)
        return nullptr;
    const int n = order();
    // The full square is read while the packed result is written, so a target
    // that is this sym itself stays correct.
    std::vector<double> full(scratchCount<double>(n, n));
    const double *packedSource = storage();
    std::ptrdiff_t position = 0;
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row, ++position) {
            full[static_cast<std::size_t>(col) * n + row] = packedSource[position];
            full[static_cast<std::size_t>(row) * n + col] = packedSource[position];
        }
    std::unique_ptr<TriangularMatrix> made;
    TriangularMatrix *result = target;
    if (target) {
        target->resizeOrder(n, 0.0, false);
    } else {
        made = std::make_unique<TriangularMatrix>(n);
        result = made.get();
    }
    if (errorPending())
        return nullptr;
    double *packed = result->storage();
    position = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            const double *rowJ = full.data() + static_cast<std::size_t>(j) * n;
            const double *columnI = full.data() + static_cast<std::size_t>(i) * n;
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += columnI[k] * rowJ[k];
            packed[position++] = sum;
        }
    result->markModified();
    return target ? target : made.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

Matrix *TriangularMatrix::kroneckerProduct(const nvMatrix &other, Matrix *target) const
try {
    if (errorPending())
        return nullptr;
    std::unique_ptr<Matrix> expanded(toMatrix(nullptr));
    if (!expanded)
        return nullptr;
    Matrix *result = expanded->kroneckerProduct(other, target);
    if (!errorPending())
        return result;
    if (result != target)
        delete result;
    return nullptr;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// ---- Vector ---------------------------------------------------------------------------

double Vector::innerProduct(const nvMatrix &other) const
{
    if (errorPending())
        return naValue;
    const int length = storageLength();
    if (storageLengthOf(other) != length) {
        setErrorCode(errSizesDiffer);
        return 0.0;
    }
    const double *av = storage();
    const double *bv = static_cast<const BaseMatrix &>(other).storage();
    double sum = 0.0;
    for (int e = 0; e < length; ++e)
        sum += av[e] * bv[e];
    return sum;
}

} // namespace zolvin
