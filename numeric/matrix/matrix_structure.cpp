// matrix_structure.cpp: taking matrices apart and putting them together (columns, rows,
// diagonals, sub-matrices, vec and vech, appending) and element-wise scalar functions.
#include "numeric/matrix/matrix_structure.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/function_dispatch.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// It serves two tests: matrixLikeSource accepts only codes above it, and inTargetOrder compares
// for equality to tell packed lower-triangle storage from full storage.
constexpr int typeSym = 40;
// The one code that applyFunction4 and applyFunction4Elementwise evaluate; isBetaDerivativeCode
// turns the others away.
constexpr int betaDerivativeCode = 710;

// The element (row, column) of a full kind, read from the column-major storage.
double &fullElement(const BaseMatrix &m, int column, int row)
{
    // With 2 rows, column 2 and row 1 give position 2 * 2 + 1 = 5. The formula does not hold for
    // the packed storage of a sym, and nothing is checked here, so callers must pass indices
    // already in range. The reference is writable even though m is const; copyBlock and the place
    // functions write through it.
    return m.storage()[column * m.rowCount() + row];
}

// The element (row, column) of the sym of full symmetric meaning.
double structureSymElement(const TriangularMatrix &s, int column, int row)
{
    // Unlike elementOf, this dereferences the address without a null test, so callers must keep
    // both indices below order().
    return *s.elementAddress(column, row);
}

// The source as a matrix-like object with stored elements (type code above
// the sym's), or null with error 117.
const BaseMatrix *matrixLikeSource(const nvMatrix &source)
{
    const auto *base = dynamic_cast<const BaseMatrix *>(&source);
    // The comparison includes the sym's own code, so a sym is refused here although the cast
    // succeeds. placeColumn, placeRow and placeSubmatrix therefore take no sym, while
    // appendColumns does its own cast and does.
    if (base == nullptr || source.typeCode() <= typeSym) {
        setErrorCode(errNotAMatrix);
        return nullptr;
    }
    return base;
}

// The element (row, column) of any stored kind through its element address.
double elementOf(const BaseMatrix &m, int column, int row)
{
    // A position without an address reads as NA instead of being dereferenced.
    const double *address = m.elementAddress(column, row);
    return address ? *address : naValue;
}

// Whether index lies in 0..count-1; error 119 otherwise.
bool indexInRange(int index, int count)
{
    // With a count of 0 no index passes, so an empty dimension also ends in the error.
    if (index >= 0 && index < count)
        return true;
    setErrorCode(errIndexRange);
    return false;
}

// A new vector made here, or null with error 4 (with the detail) when it could not be made.
Vector *newVector(int n, bool column, const char *detail)
try {
    auto made = std::make_unique<Vector>(n, 0, column);
    // The constructor can report failure through the error state as well as by throwing, so both
    // ways are handled. The test cannot tell a new error from an old one: callers must have
    // checked errorPending() before, or an earlier error would be replaced by the out-of-memory
    // one.
    if (errorPending()) {
        setErrorWithCStrings(errOutOfMemory, "", detail);
        return nullptr;
    }
    // Ownership passes to the caller here; on the failing path above, the unique_ptr has already
    // deleted the vector.
    return made.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// The target resized to a column of n elements, or a new column vector; null
// (a vector made here deleted) when either fails.
Vector *diagonalTarget(Vector *target, int n, const char *detail)
{
    if (target == nullptr)
        return newVector(n, true, detail);
    // A given target is changed in place and stays the caller's, so it is not deleted when the
    // resize fails. The detail text is used only for a vector made here.
    target->resize(1, n, 0.0, false);
    return errorPending() ? nullptr : target;
}

// Resolves -1 for the last index and checks 0 <= first <= last < count (119).
bool blockInRange(int first, int &last, int count)
{
    // last is a reference, so the caller goes on with the resolved index: with count 5, first 2
    // and last -1, it becomes 4 and the block has three entries. With count 0 it stays -1 and
    // fails the range test.
    if (last == -1)
        last = count - 1;
    if (first >= 0 && first <= last && last < count)
        return true;
    setErrorCode(errIndexRange);
    return false;
}

// The result object of a block of the given shape: a column vector for one
// column, a row vector for one row, a matrix otherwise.
Matrix *newBlock(int columns, int rows)
try {
    std::unique_ptr<Matrix> made;
    // Columns are tested first, so a 1 by 1 block becomes a column vector, not a row vector.
    if (columns == 1)
        made = std::make_unique<Vector>(rows, 0, true);
    else if (rows == 1)
        made = std::make_unique<Vector>(columns, 0, false);
    else
        made = std::make_unique<Matrix>(columns, rows);
    if (errorPending()) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
    return made.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// Copies the block through an element reader into a new block object.
template <class Read>
Matrix *copyBlock(int firstColumn, int firstRow, int lastColumn, int lastRow, Read read)
{
    // Both ends are inclusive: columns 1 to 3 make a block of three.
    const int columns = lastColumn - firstColumn + 1;
    const int rows = lastRow - firstRow + 1;
    Matrix *block = newBlock(columns, rows);
    if (block == nullptr)
        return nullptr;
    // The reader gets source coordinates and hides the source's layout, which lets full matrices
    // and syms share this loop. The block itself is always a full kind, so fullElement is valid
    // for writing.
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row)
            fullElement(*block, col, row) = read(firstColumn + col, firstRow + row);
    return block;
}

// Whether the operand has the target's columns and rows; error 127 otherwise.
bool sameShape(const BaseMatrix &target, const BaseMatrix &operand)
{
    // The logical shape is compared, not the number of stored elements: a sym of order 2 with 3
    // stored values matches a 2 by 2 matrix with 4. inTargetOrder bridges that difference
    // afterwards.
    if (operand.columnCount() == target.columnCount() && operand.rowCount() == target.rowCount())
        return true;
    setErrorWithCStrings(errSizesDiffer, "", "");
    return false;
}

// The operand's elements in the target's storage order: its own storage when
// both keep the same layout, else element (row, column) for each stored
// position of the target (a sym beside a full kind).
std::vector<double> inTargetOrder(const BaseMatrix &target, const BaseMatrix &operand)
{
    const int n = target.storedElementCount();
    const bool targetSym = target.typeCode() == typeSym;
    // Equal layouts need no index work, but the raw copy relies on sameShape having passed, since
    // n is the target's count and is used to read the operand.
    if (targetSym == (operand.typeCode() == typeSym))
        return std::vector<double>(operand.storage(), operand.storage() + n);
    std::vector<double> values;
    values.reserve(n);
    const int rows = target.rowCount();
    // For a sym target each column starts at its diagonal, so a 2 by 2 operand stored as (1, 2, 0,
    // 1) yields (1, 2, 1) and its upper element 0 is ignored. For a full target beside a sym, all
    // four positions are read. Either way, entry i belongs to the target's stored element i, which
    // the element-wise loops depend on.
    for (int col = 0; col < target.columnCount(); ++col)
        for (int row = targetSym ? col : 0; row < rows; ++row)
            values.push_back(elementOf(operand, col, row));
    return values;
}

// Error 281 for a fixed-code member given another code.
bool isBetaDerivativeCode(int code)
{
    // Callers use the result to skip evaluation, so elements keep their values when the code is
    // refused. Code 12, for example, gives the detail "distribution 12".
    if (code == betaDerivativeCode)
        return true;
    const std::string detail = "distribution " + std::to_string(code);
    setErrorWithCStrings(errBadDistribution, "", detail.c_str());
    return false;
}

// k truncated toward zero to an integer kind (NA kinds are left to the derivative).
int derivativeKind(double k)
{
    // The finite test comes before the cast because converting NaN or infinity to int is
    // undefined. 2.9 gives 2 and -0.5 gives 0.
    return std::isfinite(k) ? static_cast<int>(std::trunc(k)) : -1;
}

} // namespace

// --- Matrix ---

Vector *Matrix::extractColumn(int column) const
{
    // The pending error is tested first so that a bad index cannot overwrite it with its own
    // error; the other methods keep the same order.
    if (errorPending() || !indexInRange(column, columnCount()))
        return nullptr;
    Vector *result = newVector(rowCount(), true, "");
    if (result == nullptr)
        return nullptr;
    // A column is contiguous in column-major storage: with 3 rows, column 2 starts at position 6.
    std::copy_n(storage() + column * rowCount(), rowCount(), result->storage());
    return result;
}

// The elements of a row lie rowCount() apart in storage, so they are gathered one at a time into a
// row vector instead of being copied as a run.
Vector *Matrix::extractRow(int row) const
{
    if (errorPending() || !indexInRange(row, rowCount()))
        return nullptr;
    Vector *result = newVector(columnCount(), false, "");
    if (result == nullptr)
        return nullptr;
    for (int col = 0; col < columnCount(); ++col)
        result->storage()[col] = fullElement(*this, col, row);
    return result;
}

// The source's first column is what gets placed. Only its row count must match, so further columns
// of a wider source are ignored. All checks come before the first write, and a refused call leaves
// the matrix as it was.
void Matrix::placeColumn(const nvMatrix &vector, int column)
{
    if (errorPending())
        return;
    const BaseMatrix *source = matrixLikeSource(vector);
    if (source == nullptr || !indexInRange(column, columnCount()))
        return;
    if (source->rowCount() != rowCount()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    for (int row = 0; row < rowCount(); ++row)
        fullElement(*this, column, row) = elementOf(*source, 0, row);
    markModified();
}

// The counterpart of placeColumn reads the source's first row and compares column counts.
// Orientation matters: a column vector has one column, so it fits only a matrix with a single
// column.
void Matrix::placeRow(const nvMatrix &vector, int row)
{
    if (errorPending())
        return;
    const BaseMatrix *source = matrixLikeSource(vector);
    if (source == nullptr || !indexInRange(row, rowCount()))
        return;
    if (source->columnCount() != columnCount()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    for (int col = 0; col < columnCount(); ++col)
        fullElement(*this, col, row) = elementOf(*source, col, 0);
    markModified();
}

// Column-major storage already is the stacked order, so one run is copied: [1 2 3; 4 5 6] gives
// (1, 4, 2, 5, 3, 6).
Vector *Matrix::stackColumns() const
{
    if (errorPending())
        return nullptr;
    const int n = columnCount() * rowCount();
    Vector *result = newVector(n, true, "");
    if (result != nullptr)
        std::copy_n(storage(), n, result->storage());
    return result;
}

// The matrix need not be square. Columns beyond the last row have nothing on or below the diagonal
// and are left out: 3 rows by 2 columns give 3 + 2 = 5 elements, 2 rows by 3 columns give 2 + 1 =
// 3.
Vector *Matrix::stackLowerTriangle() const
{
    if (errorPending())
        return nullptr;
    const int rows = rowCount();
    const int columns = std::min(columnCount(), rows);
    int n = 0;
    for (int col = 0; col < columns; ++col)
        n += rows - col;
    Vector *result = newVector(n, true, "");
    if (result == nullptr)
        return nullptr;
    double *out = result->storage();
    // These bounds must stay in step with the count above, because out advances without a check of
    // its own.
    for (int col = 0; col < columns; ++col)
        for (int row = col; row < rows; ++row)
            *out++ = fullElement(*this, col, row);
    return result;
}

// The diagonal ends at the shorter dimension, so 2 rows by 3 columns give two elements. The caller
// owns a vector returned for a null target; otherwise the same target comes back, resized.
Vector *Matrix::extractDiagonal(Vector *target) const
{
    if (errorPending())
        return nullptr;
    const int m = std::min(rowCount(), columnCount());
    Vector *result = diagonalTarget(target, m, "");
    if (result == nullptr)
        return nullptr;
    for (int i = 0; i < m; ++i)
        result->storage()[i] = fullElement(*this, i, i);
    return result;
}

void Matrix::placeSubmatrix(const nvMatrix &source, int firstColumn, int firstRow)
{
    if (errorPending())
        return;
    const BaseMatrix *block = matrixLikeSource(source);
    if (block == nullptr || !indexInRange(firstRow, rowCount()) ||
        !indexInRange(firstColumn, columnCount()))
        return;
    // A start outside the matrix has already failed as an index error; a block that starts inside
    // but runs over the edge is a size mismatch. In a matrix with 4 columns, a block of 2 placed
    // at column 3 needs 5. The whole block is checked before anything is written, so it is never
    // placed in part.
    if (firstColumn + block->columnCount() > columnCount() ||
        firstRow + block->rowCount() > rowCount()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    for (int col = 0; col < block->columnCount(); ++col)
        for (int row = 0; row < block->rowCount(); ++row)
            fullElement(*this, firstColumn + col, firstRow + row) = elementOf(*block, col, row);
    markModified();
}

Matrix *Matrix::extractSubmatrix(int firstColumn, int firstRow, int lastColumn, int lastRow) const
{
    // The last indices are the function's own copies, and blockInRange replaces a -1 in them. The
    // checks must therefore run before copyBlock, which computes the block's size from them.
    if (errorPending() || !blockInRange(firstColumn, lastColumn, columnCount()) ||
        !blockInRange(firstRow, lastRow, rowCount()))
        return nullptr;
    return copyBlock(firstColumn, firstRow, lastColumn, lastRow,
                     [this](int col, int row) { return fullElement(*this, col, row); });
}

void Matrix::appendColumns(const nvMatrix &source, bool allowRowMismatch, double fillValue)
{
    if (errorPending())
        return;
    // A plain cast is enough here, so a sym can be appended; elementOf reads it by position, not
    // by storage order.
    const auto *block = dynamic_cast<const BaseMatrix *>(&source);
    if (block == nullptr) {
        setErrorCode(errNotAMatrix);
        return;
    }
    if (!allowRowMismatch && block->rowCount() != rowCount()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // The old count is saved because columnCount() changes with the resize, and it is the index of
    // the first new column.
    const int oldColumns = columnCount();
    resize(oldColumns + block->columnCount(), std::max(rowCount(), block->rowCount()), fillValue,
           true);
    if (errorPending())
        return;
    // Only the source's own rows are written. With 3 rows here and 2 in the source, the last row
    // of the new columns is left as the resize filled it.
    for (int col = 0; col < block->columnCount(); ++col)
        for (int row = 0; row < block->rowCount(); ++row)
            fullElement(*this, oldColumns + col, row) = elementOf(*block, col, row);
    markModified();
}

// The stored elements are taken in storage order whatever the operand's orientation, so a column
// vector can be appended as a row. With a length mismatch allowed, a longer operand widens the
// matrix, and a shorter one leaves the end of the new row as the resize filled it.
void Matrix::appendRow(const BaseMatrix &vector, bool allowLengthMismatch, double fillValue)
{
    if (errorPending())
        return;
    const int n = vector.storedElementCount();
    if (!allowLengthMismatch && n != columnCount()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // The row count before the resize is the index of the row being added.
    const int newRow = rowCount();
    resize(std::max(n, columnCount()), newRow + 1, fillValue, true);
    if (errorPending())
        return;
    for (int i = 0; i < n; ++i)
        fullElement(*this, i, newRow) = vector.storage()[i];
    markModified();
}

void Matrix::growBy(double fillValue, int count)
{
    if (errorPending())
        return;
    // A single row grows sideways and everything else grows downwards: 1 by 4 with count 2 becomes
    // 1 by 6, while 4 by 1 becomes 6 by 1. A 1 by 1 matrix counts as a row.
    if (rowCount() == 1)
        resize(columnCount() + count, 1, fillValue, true);
    else
        resize(columnCount(), rowCount() + count, fillValue, true);
}

// --- TriangularMatrix ---

Vector *TriangularMatrix::extractColumn(int column) const
{
    if (errorPending() || !indexInRange(column, order()))
        return nullptr;
    Vector *result = newVector(order(), true, "");
    if (result == nullptr)
        return nullptr;
    // Packed storage holds a column only from its diagonal down, so each element goes through its
    // address. Column 1 of [2 1; 1 3] is (1, 3), although only the 3 is stored in that column.
    for (int row = 0; row < order(); ++row)
        result->storage()[row] = structureSymElement(*this, column, row);
    return result;
}

// By symmetry the values equal those of extractColumn for the same index; only the orientation of
// the result differs.
Vector *TriangularMatrix::extractRow(int row) const
{
    if (errorPending() || !indexInRange(row, order()))
        return nullptr;
    Vector *result = newVector(order(), false, "");
    if (result == nullptr)
        return nullptr;
    for (int col = 0; col < order(); ++col)
        result->storage()[col] = structureSymElement(*this, col, row);
    return result;
}

// The result has n * n elements although fewer are stored, so the storage cannot simply be copied:
// packed (2, 1, 3) expands to (2, 1, 1, 3).
Vector *TriangularMatrix::stackColumns() const
{
    if (errorPending())
        return nullptr;
    const int n = order();
    Vector *result = newVector(n * n, true, "");
    if (result == nullptr)
        return nullptr;
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            result->storage()[col * n + row] = structureSymElement(*this, col, row);
    return result;
}

// The packed storage already is the lower triangle by columns, so it is copied as it stands,
// without the index loops the full matrix needs.
Vector *TriangularMatrix::stackLowerTriangle() const
{
    if (errorPending())
        return nullptr;
    const int n = storedElementCount();
    Vector *result = newVector(n, true, "");
    if (result != nullptr)
        std::copy_n(storage(), n, result->storage());
    return result;
}

// In packed storage the diagonal elements are not evenly spaced, so they are read by position: (2,
// 1, 3) gives (2, 3).
Vector *TriangularMatrix::extractDiagonal(Vector *target) const
{
    if (errorPending())
        return nullptr;
    Vector *result = diagonalTarget(target, order(), " - Alloc failure");
    if (result == nullptr)
        return nullptr;
    for (int i = 0; i < order(); ++i)
        result->storage()[i] = structureSymElement(*this, i, i);
    return result;
}

// The block may cross the diagonal, since the reader returns symmetric values on both sides. The
// result is a full matrix or a vector, even for a square block on the diagonal.
Matrix *TriangularMatrix::extractSubmatrix(int firstColumn, int firstRow, int lastColumn,
                                           int lastRow) const
{
    if (errorPending() || !blockInRange(firstColumn, lastColumn, order()) ||
        !blockInRange(firstRow, lastRow, order()))
        return nullptr;
    return copyBlock(firstColumn, firstRow, lastColumn, lastRow,
                     [this](int col, int row) { return structureSymElement(*this, col, row); });
}

// --- Diagonal matrices ---

Matrix *makeDiagonalMatrix(const nvMatrix &v, int k)
try {
    if (errorPending())
        return nullptr;
    const auto *source = dynamic_cast<const BaseMatrix *>(&v);
    if (source == nullptr) {
        setErrorCode(errNotAMatrix);
        return nullptr;
    }
    // The source is read in storage order, whatever its shape. The order of the result grows by
    // the offset, so all n values fit on the shifted diagonal.
    const int n = source->storedElementCount();
    const int m = n + std::abs(k);
    auto result = std::make_unique<Matrix>(m, m);
    if (errorPending()) {
        setErrorWithCStrings(errOutOfMemory, "", " - Main Diagonal.");
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        const double value = source->storage()[i];
        // A positive k shifts the diagonal to the right, a negative one downwards. For two values,
        // k = 1 gives order 3 with the values at (row 0, column 1) and (1, 2); k = -1 puts them at
        // (1, 0) and (2, 1).
        if (k >= 0)
            fullElement(*result, k + i, i) = value;
        else
            fullElement(*result, i, -k + i) = value;
    }
    return result.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

// --- Element-wise functions ---

void BaseMatrix::applyFunction1(int code, bool ownElements)
{
    if (errorPending())
        return;
    double *values = storage();
    // Without ownElements the function takes no argument but is still called once per element. The
    // loop runs over stored elements, so in a sym an off-diagonal pair shares one evaluation.
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction1(values[i], code) : evaluateFunction0(code);
    markModified();
}

// The element is the function's first argument and x its second. Without ownElements the element
// drops out and the function with one argument fewer is called, a scheme the variants below
// follow.
void BaseMatrix::applyFunction2(double x, int code, bool ownElements)
{
    if (errorPending())
        return;
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] =
            ownElements ? evaluateFunction2(values[i], x, code) : evaluateFunction1(x, code);
    markModified();
}

void BaseMatrix::applyFunction3(double x, double y, int code, bool ownElements)
{
    if (errorPending())
        return;
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] =
            ownElements ? evaluateFunction3(values[i], x, y, code) : evaluateFunction2(x, y, code);
    markModified();
}

void BaseMatrix::applyFunction4(double x, double y, double k, int code, bool /*ownElements*/)
{
    if (errorPending())
        return;
    // The element is always the first argument here, whatever the last parameter says. NA is
    // tested before derivativeKind, which would otherwise turn a non-finite kind into -1.
    if (isBetaDerivativeCode(code)) {
        double *values = storage();
        for (int i = 0; i < storedElementCount(); ++i)
            values[i] =
                isNA(k) ? naValue : incompleteBetaDerivative(values[i], x, y, derivativeKind(k));
    }
    markModified();
}

void BaseMatrix::applyFunction2Elementwise(const BaseMatrix &b, int code, bool ownElements)
try {
    if (errorPending() || !sameShape(*this, b))
        return;
    // The operand is copied in full before the first element is overwritten, so running out of
    // memory at this point leaves the matrix unchanged.
    const std::vector<double> bv = inTargetOrder(*this, b);
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction2(values[i], bv[i], code)
                                : evaluateFunction1(bv[i], code);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// The argument order is element, b, x; without ownElements, b moves to the front. The scalar is
// the same for every element.
void BaseMatrix::applyFunction3WithMatrix(const BaseMatrix &b, double x, int code, bool ownElements)
try {
    if (errorPending() || !sameShape(*this, b))
        return;
    const std::vector<double> bv = inTargetOrder(*this, b);
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction3(values[i], bv[i], x, code)
                                : evaluateFunction2(bv[i], x, code);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// As above with two scalars, which follow the matrix operand: element, b, x, y.
void BaseMatrix::applyFunction4WithMatrix(const BaseMatrix &b, double x, double y, int code,
                                          bool ownElements)
try {
    if (errorPending() || !sameShape(*this, b))
        return;
    const std::vector<double> bv = inTargetOrder(*this, b);
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction4(values[i], bv[i], x, y, code)
                                : evaluateFunction3(bv[i], x, y, code);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void BaseMatrix::applyFunction3Elementwise(const BaseMatrix &b, const BaseMatrix &c, int code,
                                           bool ownElements)
try {
    if (errorPending() || !sameShape(*this, b) || !sameShape(*this, c))
        return;
    // Each operand is brought into the target's order separately, so b may be a sym while c is
    // full. The two copies can then be indexed by the same i.
    const std::vector<double> bv = inTargetOrder(*this, b);
    const std::vector<double> cv = inTargetOrder(*this, c);
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction3(values[i], bv[i], cv[i], code)
                                : evaluateFunction2(bv[i], cv[i], code);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// Both matrix operands come before the scalar: element, b, c, x, or b, c, x without ownElements.
void BaseMatrix::applyFunction4WithMatrices(const BaseMatrix &b, const BaseMatrix &c, double x,
                                            int code, bool ownElements)
try {
    if (errorPending() || !sameShape(*this, b) || !sameShape(*this, c))
        return;
    const std::vector<double> bv = inTargetOrder(*this, b);
    const std::vector<double> cv = inTargetOrder(*this, c);
    double *values = storage();
    for (int i = 0; i < storedElementCount(); ++i)
        values[i] = ownElements ? evaluateFunction4(values[i], bv[i], cv[i], x, code)
                                : evaluateFunction3(bv[i], cv[i], x, code);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void BaseMatrix::applyFunction4Elementwise(const BaseMatrix &b, const BaseMatrix &c,
                                           const BaseMatrix &d, int code, bool /*ownElements*/)
try {
    if (errorPending() || !sameShape(*this, b) || !sameShape(*this, c) || !sameShape(*this, d))
        return;
    // The code is checked before the three copies are made, so a refused one costs no memory.
    // Every argument varies by element here, including the last one, taken from d, and evaluation
    // goes through evaluateFunction4 instead of the direct derivative call in applyFunction4.
    if (isBetaDerivativeCode(code)) {
        const std::vector<double> bv = inTargetOrder(*this, b);
        const std::vector<double> cv = inTargetOrder(*this, c);
        const std::vector<double> dv = inTargetOrder(*this, d);
        double *values = storage();
        for (int i = 0; i < storedElementCount(); ++i)
            values[i] = evaluateFunction4(values[i], bv[i], cv[i], dv[i], code);
    }
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
