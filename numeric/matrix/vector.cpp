// vector.cpp: construction, index checks, resizing and orientation of vectors and coefficient
// vectors.
#include "numeric/matrix/vector.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix_internal.h"

namespace zolvin {

using matrix_internal::setNotOffered;

namespace {

// Record codes of the vector kinds.
constexpr int vectorRecordCode = 14;
constexpr int coefficientRecordCode = 12;

// Bit 0 of the flags word: a row vector.
constexpr std::uint16_t rowFlag = 1;

} // namespace

Vector::Vector(int n, int rowOrigin, bool column, double initialValue)
    : Matrix(column ? 1 : n, column ? n : 1, rowOrigin, 0, initialValue)
{
    // Matrix takes its shape as (columns, rows), so a column of 3 is built as 1 x 3. The flag is
    // set as well because a vector of one element has the same shape either way.
    setOrientation(column);
}

Vector::Vector(int n, UnsetValues unset) : Matrix(1, n, 0, 0, unset)
{
    setOrientation(true);
}

Vector::Vector() : Vector(0) {}

Vector::Vector(const nvMatrix &source)
    : Matrix(source.columnCount(), source.rowCount(), source.rowOrigin(), flagsOf(source))
{
    // With an error pending after the base construction, neither the shape test nor the copy below
    // runs.
    if (errorPending())
        return;
    if (columnCount() > 1 && rowCount() > 1) {
        // A vector stays one-dimensional: a two-dimensional source leaves an
        // empty vector.
        setErrorCode(errVectorDimension);
        setShapeWords(1, 0, 0);
        (void)resizeStorage(0);
        return;
    }
    (void)assignFrom(&source);
}

// The cast selects the matrix-like constructor; without it this constructor would delegate to
// itself.
Vector::Vector(const Vector &source) : Vector(static_cast<const nvMatrix &>(source)) {}

int Vector::typeCode() const
{
    return typeVector;
}

bool Vector::checkIndex(int column, int row, bool report) const
{
    // The sum is formed in 64 bits so that two large int indexes cannot overflow before the range
    // test.
    const std::int64_t index = static_cast<std::int64_t>(column) + row;
    // With one dimension equal to 1, rows + columns - 2 is the last position: 5 x 1 gives 4. An
    // empty column gives -1, so every index fails.
    if (column >= 0 && row >= 0 && index <= rowCount() + columnCount() - 2)
        return true;
    if (report)
        setErrorWithText(errBadIndex, vstring("vector-series-coefficient ") + nameText(),
                         formatLong(index + 1));
    return false;
}

void Vector::resize(int columns, int rows, double fillValue, bool keep)
{
    if (errorPending())
        return;
    if (columns != 1 && rows != 1) {
        setErrorCode(errVectorDimension);
        return;
    }
    Matrix::resize(columns, rows, fillValue, keep);
    // A length of 0 or 1 does not show a direction, so the old flag stays: a row vector resized to
    // 1 x 1 is still a row.
    if (!errorPending() && (columns > 1 || rows > 1))
        setOrientation(columns == 1);
}

int Vector::recordTypeCode() const
{
    return vectorRecordCode;
}

int Vector::linearIndex(int column, int row) const
{
    if (errorPending())
        return 0;
    return column > 0 ? column : row;
}

double *Vector::elementAddress(int column, int row) const
{
    if (errorPending())
        return nullptr;
    // (0, 3) and (3, 0) both reach element 3. A positive column wins outright, so row counts only
    // when column is 0 or negative.
    const int index = column > 0 ? column : row;
    if (index < 0 || index >= storageLength())
        return nullptr;
    return storage() + index;
}

bool Vector::isColumn() const
{
    return (flags() & rowFlag) == 0;
}

void Vector::setOrientation(bool column)
{
    if (errorPending())
        return;
    setFlagsWord(column ? 0 : static_cast<std::uint16_t>(flags() | rowFlag));
}

// ---- coefficient ---------------------------------------------------------------

coefficient::coefficient(int n) : Vector(n) {}

coefficient::coefficient(const vstring &name, int n, bool check, bool persistent) : Vector(n)
{
    (void)rename(name, check, persistent);
}

coefficient::coefficient(const nvMatrix &source) : Vector(source) {}

coefficient::~coefficient()
{
    // Runs here, while the Vector and Matrix parts still exist.
    detachFromWorkfile();
}

int coefficient::typeCode() const
{
    return typeCoef;
}

int coefficient::recordTypeCode() const
{
    return coefficientRecordCode;
}

void coefficient::restoreMean() {}

int coefficient::draw()
{
    return -1;
}

int Vector::searchCumulative(const Vector &c, double x)
{
    const int m = c.length();
    if (errorPending() || m == 0 || isNA(x))
        return 0;
    const double *entries = c.storage();
    // Once this test is passed the last entry exceeds x, which the search below relies on. The
    // negated form also returns m when the last entry is NaN.
    if (!(x < entries[m - 1]))
        return m;
    int low = 0;
    int high = m - 1;
    // Entries before low are at most x and entries[high] exceeds x. For c = {0.2, 0.2, 0.5, 1.0}
    // and x = 0.2, middle 1 moves low to 2, middle 2 moves high to 2, and the answer 2 skips the
    // zero-weight entry 1.
    while (low != high) {
        const int middle = low + (high - low) / 2;
        if (entries[middle] > x)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace zolvin
