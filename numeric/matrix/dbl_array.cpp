// dbl_array.cpp: the light array of doubles.
#include "numeric/matrix/dbl_array.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/nv_matrix.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace zolvin {

namespace {

// The placeholder that stands for NA in stored records.
constexpr double arrayNaPlaceholder = 1e-37;

// The most doubles one block can carry (block sizes are ints).
constexpr int largestLength = (std::numeric_limits<int>::max() - objectHeaderBytes) / 8;

} // namespace

// Keeps a column of doubles directly in the object's block, so the length is worked out from the
// payload size and no separate count can disagree with it. Construction and resizing both go
// through setLength, which reports failure through the error state. Addresses taken from the array
// must be fetched again after a resize.
dblArray::dblArray(int length, double value)
{
    if (setLength(length))
        fill(value);
}

dblArray *dblArray::copyOf(const dblArray &other)
try {
    if (errorPending())
        return nullptr;
    auto copy = std::make_unique<dblArray>(other.length());
    // The constructor cannot return a failure, so the error state is checked before the values are
    // copied; unique_ptr then destroys the unfinished copy.
    if (errorPending())
        return nullptr;
    std::copy(other.values(), other.values() + other.length(), copy->values());
    return copy.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

ColumnPointers dblArray::columnPointers(int origin) const
{
    if (errorPending())
        return {};
    // Refreshed on each call, since a resize may have moved the doubles.
    column_ = {values(), 0};
    return ColumnPointers(std::span<const ColumnEntries>(&column_, 1), origin);
}

ColumnPointers dblArray::vmatrixColumnPointers(int origin) const
{
    return columnPointers(origin);
}

int dblArray::columnCount() const
{
    return 1;
}

int dblArray::rowCount() const
{
    return length();
}

double *dblArray::elementAddress(int column, int row) const
{
    // A positive column wins: (3, 0) and (0, 3) both give element 3, while (2, 5) gives element 2.
    const int index = column > 0 ? column : row;
    if (index < 0 || index >= length())
        return nullptr;
    return values() + index;
}

int dblArray::length() const
{
    return payloadCount(sizeof(double));
}

bool dblArray::setLength(int n)
{
    if (n < 0) {
        setErrorCode(errMatrixSize);
        return false;
    }
    // Tested before the byte count is formed, so header plus payload stays within an int.
    if (n > largestLength) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    return reallocateBuffer(objectHeaderBytes + static_cast<std::size_t>(n) * sizeof(double)) !=
           nullptr;
}

void dblArray::fill(double value)
{
    std::fill(values(), values() + length(), value);
}

double *dblArray::values() const
{
    return reinterpret_cast<double *>(payload());
}

void dblArray::replaceNAWithTiny()
{
    double *elements = values();
    for (int i = 0; i < length(); ++i)
        if (isNA(elements[i]))
            elements[i] = arrayNaPlaceholder;
}

void dblArray::replaceTinyWithNA()
{
    double *elements = values();
    // Exact comparison suffices because replaceNAWithTiny stores this same constant.
    for (int i = 0; i < length(); ++i)
        if (elements[i] == arrayNaPlaceholder)
            elements[i] = naValue;
}

} // namespace zolvin
