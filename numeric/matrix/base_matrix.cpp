// base_matrix.cpp: storage, shape words, element access and value operations of the matrix kinds.
#include "numeric/matrix/base_matrix.h"

#include "core/dates/sample_services.h"
#include "core/memory/scratch_space.h"
#include "core/objects/class_attributes.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/objects/worker_pool.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/matrix_views.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/na_comparisons.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace zolvin {

namespace {

// Doubles one thread of the worker pool writes at a time when a new payload is
// filled: a large page's worth, so that each large page is first touched (and
// so made ready by the system) by one thread, many at once.
constexpr std::int64_t fillPartLength = 262144;

// Sets count doubles at values to value; a payload of at least four parts is
// shared by the worker pool.
void fillShared(double *values, std::int64_t count, double value)
{
    // The division rounds up: 786432 doubles make 3 parts and are filled by the calling thread,
    // while one more makes 4 and goes to the pool.
    const std::int64_t parts = (count + fillPartLength - 1) / fillPartLength;
    if (parts < 4) {
        std::fill(values, values + count, value);
        return;
    }
    WorkerPool &pool = WorkerPool::shared();
    pool.run(static_cast<int>(parts), pool.participants(), [&](int part, int) {
        // The product is formed in 64 bits because fillPartLength is. The parts do not overlap, so
        // the threads need no lock, and the last one is cut off at count.
        const std::int64_t from = part * fillPartLength;
        std::fill(values + from, values + std::min(count, from + fillPartLength), value);
    });
}

// The menus of the matrix windows.
constexpr int matrixViewMenu = 23;
constexpr int matrixProcMenu = 49;
constexpr int matrixContextMenu = 19;

// The record code of the abstract base.
constexpr int baseRecordCode = 9;

// The placeholder that stands for NA in stored records.
constexpr double naPlaceholder = 1e-37;

// The largest payload a block can carry (block sizes are ints).
constexpr std::int64_t largestPayload =
    std::numeric_limits<int>::max() - static_cast<std::int64_t>(objectHeaderBytes);

// Whether the count and extra bytes make a payload: neither negative.
bool isValidSize(std::int64_t count, int extraBytes)
{
    return count >= 0 && extraBytes >= 0;
}

// Whether a valid count and extra bytes fit in one block.
bool fitsInBlock(std::int64_t count, int extraBytes)
{
    // Dividing the limit instead of multiplying count by 8 keeps a huge count from overflowing the
    // test itself. Both arguments must already have passed isValidSize.
    return count <= (largestPayload - extraBytes) / 8;
}

// The payload bytes the base constructor asks for; 0 for a size it refuses.
std::size_t constructionPayload(std::int64_t count, int extraBytes)
{
    // This runs in the constructor's initializer list, before an error can be reported, so a
    // refused size asks for 0 bytes and the constructor body then repeats the tests to set the
    // error.
    if (!isValidSize(count, extraBytes) || !fitsInBlock(count, extraBytes))
        return 0;
    return static_cast<std::size_t>(count * 8 + extraBytes);
}

// The text of the error position: "(row + 1,column + 1)".
vstring positionText(int column, int row)
{
    // The arguments come column first but the text puts the row first: column 2, row 0 reads
    // "(1,3)".
    return vstring("(") + formatInt(row + 1) + "," + formatInt(column + 1) + ")";
}

// The attribute record shared by the matrix kinds, with their keyword table.
NobAttr &matrixAttributes()
{
    return classAttributes(AttributeClassKind::matrix, matrixKeywords());
}

// The empty copy of the kind of a type code; null for other codes.
BaseMatrix *makeCopyOfKind(int code, const BaseMatrix &source)
{
    switch (code) {
    case typeSym:
        return new TriangularMatrix(source);
    case typeMatrix:
        return new Matrix(source);
    case typeVector:
        return new Vector(source);
    case typeCoef:
        return new coefficient(source);
    case typeSeries: {
        Vector *series = matrixConversionServices().makeSeries();
        // The series is made empty by the conversion service and then filled by assign, so a
        // failed assign has to delete it here. In the other cases the constructor does the
        // copying. The caller owns the result.
        if (series && !BaseMatrix::assign(series, &source, true, nullptr, nullptr, nullptr, true)) {
            delete series;
            return nullptr;
        }
        return series;
    }
    default:
        return nullptr;
    }
}

} // namespace

BaseMatrix::BaseMatrix(std::int64_t elementCount, std::uint16_t flags, int extraBytes,
                       int rowOrigin, double initialValue)
    : BaseMatrix(elementCount, flags, extraBytes, rowOrigin, UnsetValues())
{
    // The delegated constructor returns normally after refusing a size, so its tests are repeated
    // before anything is written.
    if (isValidSize(elementCount, extraBytes) && fitsInBlock(elementCount, extraBytes) && data())
        fillShared(storage(), std::max<std::int64_t>(elementCount, 0), initialValue);
}

BaseMatrix::BaseMatrix(std::int64_t elementCount, std::uint16_t flags, int extraBytes,
                       int rowOrigin, UnsetValues)
    : nvMatrix(constructionPayload(std::max<std::int64_t>(elementCount, 0), extraBytes))
{
    // The sign is tested before the fit because fitsInBlock expects valid input. On each early
    // return the flags and row origin are left unassigned by this body.
    if (!isValidSize(elementCount, extraBytes)) {
        setErrorCode(errMatrixSize);
        return;
    }
    if (!fitsInBlock(elementCount, extraBytes)) {
        setErrorCode(errOutOfMemory);
        return;
    }
    if (!data())
        return; // the allocator has set error 4
    flags_ = flags;
    rowOrigin_ = rowOrigin;
    // Every byte after the doubles zero.
    const std::int64_t count = std::max<std::int64_t>(elementCount, 0);
    // byteSize() includes the object header, so the header and the doubles are both subtracted to
    // get the length of the tail. The doubles themselves stay unset for the caller to fill.
    std::memset(storage() + count, 0,
                static_cast<std::size_t>(byteSize() - objectHeaderBytes) -
                    static_cast<std::size_t>(count) * sizeof(double));
}

bool BaseMatrix::checkIndex(int column, int row, bool report) const
{
    if (column >= 0 && column < columns_ && row >= 0 && row < rows_)
        return true;
    // With report false the caller can probe a position without disturbing the error state.
    if (report)
        setErrorWithText(errBadIndex, vstring("matrix ") + nameText(), positionText(column, row));
    return false;
}

nobject *BaseMatrix::copy(const vstring &newName)
try {
    if (errorPending())
        return nullptr;
    BaseMatrix *duplicate = makeCopyOfKind(typeCode(), *this);
    // Constructors signal failure through the error state, so a non-null duplicate may still be
    // unusable and is deleted. A type code with no copy gives null without an error being set
    // here.
    if (duplicate && errorPending()) {
        delete duplicate;
        return nullptr;
    }
    if (!duplicate)
        return nullptr;
    return finishCopy(*this, duplicate, newName);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

bool BaseMatrix::fetchFromDatabase(HelperWF &holding)
{
    if (errorPending())
        return false;
    CurrentWorkfileHook &current = currentWorkfileHook();
    objectList *objects = current.workfileObjectList();
    const int slot = objects ? objects->findSlot(nameText(), 0, false) : -1;
    auto *existing = slot >= 0 ? dynamic_cast<BaseMatrix *>(objects->at(slot)) : nullptr;
    // The object in the workfile is overwritten in place only if it is a different object of the
    // same type code and is built in. Anything else, including having no workfile list (slot -1),
    // takes the general path of nobject.
    if (!existing || existing == this || existing->typeCode() != typeCode() ||
        !current.isBuiltInObject(*existing))
        return nobject::fetchFromDatabase(holding);
    // Declining the overwrite returns false and leaves the existing object as it was.
    if (!confirmOverwriteOnFetch(nameText()))
        return false;
    return assign(existing, this, false, nullptr, nullptr, nullptr, false);
}

NobAttr &BaseMatrix::getAttributes()
{
    return matrixAttributes();
}

int BaseMatrix::viewMenuIndex() const
{
    return matrixViewMenu;
}

int BaseMatrix::procMenuIndex() const
{
    return matrixProcMenu;
}

int BaseMatrix::contextMenuIndex() const
{
    return matrixContextMenu;
}

void BaseMatrix::fill(double value)
{
    if (errorPending())
        return;
    double *values = storage();
    // The range is the storage length, not elementCount_, so whatever the payload holds beyond the
    // elements is overwritten too.
    if (values)
        std::fill(values, values + storageLength(), value);
    markModified();
}

Vector *BaseMatrix::convertToVector() const
try {
    if (errorPending())
        return nullptr;
    // Only a shape with both sides above 1 is refused; a single row or a single column can be
    // copied straight through because its elements are contiguous.
    if (columns_ > 1 && rows_ > 1) {
        setErrorCode(errTwoDimensional);
        return nullptr;
    }
    const int n = std::max(columns_, rows_);
    auto *result = new Vector(n, 0, columns_ == 1);
    if (errorPending()) {
        // The new vector may have failed to get its storage, which shows as a pending error, so it
        // is freed before null is returned. On success the caller owns it.
        delete result;
        return nullptr;
    }
    if (n > 0)
        std::copy(storage(), storage() + n, result->storage());
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

int BaseMatrix::recordTypeCode() const
{
    // Reaching the base version is itself an error; a kind that can be stored has to supply its
    // own code.
    setErrorCode(errAbstractRecord);
    return baseRecordCode;
}

int BaseMatrix::storageLength() const
{
    return payloadCount(sizeof(double));
}

int BaseMatrix::linearIndex(int column, int row) const
{
    if (errorPending())
        return 0;
    // Storage runs column by column: with 3 rows, column 2, row 1 is 2 * 3 + 1 = 7. The position
    // is not checked against the shape.
    return column * rows_ + row;
}

double *BaseMatrix::elementAddress(int column, int row) const
{
    if (errorPending() || column < 0 || row < 0)
        return nullptr;
    // The index is formed in 64 bits so that a large column cannot wrap round. The bound is the
    // storage and not the shape: with 3 rows, column 0, row 4 gives the address of column 1, row
    // 1. Use checkIndex where the shape matters.
    const std::int64_t index = static_cast<std::int64_t>(column) * rows_ + row;
    if (index >= storageLength())
        return nullptr;
    return storage() + index;
}

void BaseMatrix::replaceValue(double oldValue, double newValue)
{
    if (errorPending())
        return;
    double *values = storage();
    const int n = storageLength();
    // The comparison goes through equalWithNA and not ==, so that an NA can be given as the value
    // to replace.
    for (int i = 0; i < n; ++i)
        if (equalWithNA(values[i], oldValue))
            values[i] = newValue;
}

BaseMatrix *BaseMatrix::assignFrom(const object *source)
{
    if (errorPending())
        return nullptr;
    // The current sample is passed on to assign, so the outcome can depend on the sample set at
    // the time of the call.
    if (!assign(this, source, false, sampleContext().currentSample(), nullptr, nullptr, true))
        return nullptr;
    return this;
}

void BaseMatrix::fillFromList(const vstring &list, std::span<const vstring> options)
{
    matrix_internal::setNotOffered();
}

double *BaseMatrix::storage() const
{
    return reinterpret_cast<double *>(payload());
}

int BaseMatrix::checkNoNA() const
{
    if (errorPending())
        return 0;
    const double *values = storage();
    // Only the counted elements are examined, since bytes stored after them are not values. The
    // first NA sets the error and ends the search. A return of 0 can also mean that an error was
    // already pending and nothing was looked at.
    for (int i = 0; i < elementCount_; ++i) {
        if (isNA(values[i])) {
            setErrorCode(errNaInMatrix);
            return 1;
        }
    }
    return 0;
}

void BaseMatrix::replaceNAWithTiny()
{
    // This and replaceTinyWithNA are inverses, to be called as a pair around the use of a stored
    // record. Neither looks at the error state, so the second still restores the values after a
    // failure in between.
    double *values = storage();
    const int n = storageLength();
    for (int i = 0; i < n; ++i)
        if (isNA(values[i]))
            values[i] = naPlaceholder;
}

void BaseMatrix::replaceTinyWithNA()
{
    double *values = storage();
    const int n = storageLength();
    // The exact comparison works because both directions use the same double constant. An element
    // that held exactly 1e-37 beforehand comes back as NA.
    for (int i = 0; i < n; ++i)
        if (values[i] == naPlaceholder)
            values[i] = naValue;
}

bool BaseMatrix::setStoredShape(int columns, int rows, int elementCount, int rowOrigin,
                                std::uint16_t flags)
{
    if (errorPending())
        return false;
    // elementCount is taken as given and not compared with columns * rows, so a kind may store
    // fewer elements than its full shape has.
    if (columns < 0 || rows < 0 || elementCount < 0) {
        setErrorCode(errMatrixSize);
        return false;
    }
    // Storage is resized before the shape words change, so a failed resize leaves the old shape,
    // origin and flags in place.
    if (!resizeStorage(elementCount))
        return false;
    setShapeWords(columns, rows, elementCount);
    rowOrigin_ = rowOrigin;
    flags_ = flags;
    return true;
}

std::uint16_t BaseMatrix::flagsOf(const nvMatrix &source)
{
    const auto *base = dynamic_cast<const BaseMatrix *>(&source);
    // A source that is not a BaseMatrix has no flags to give and counts as 0.
    return base ? base->flags() : 0;
}

void BaseMatrix::setShapeWords(int columns, int rows, int elementCount)
{
    // Only the words change here; the storage must already match, as setStoredShape ensures by
    // resizing first.
    columns_ = columns;
    rows_ = rows;
    elementCount_ = elementCount;
}

bool BaseMatrix::resizeStorage(std::int64_t count)
{
    // The sign is tested first, which also decides the error: a negative count is a size error,
    // one too large for a block is out of memory.
    if (count < 0 || !fitsInBlock(count, 0)) {
        setErrorCode(count < 0 ? errMatrixSize : errOutOfMemory);
        return false;
    }
    return resizePayload(static_cast<std::size_t>(count) * sizeof(double));
}

void reportAssignMismatch(const object &target, const object &source)
{
    // Only the target's type name is put in lower case; the source's name goes into the error as
    // it is.
    vstring detail = typeNameOf(target);
    detail.lowerCaseOutsideQuotes();
    setErrorWithText(errAssignedTo, typeNameOf(source), detail);
}

} // namespace zolvin
