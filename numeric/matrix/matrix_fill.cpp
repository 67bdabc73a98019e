// matrix_fill.cpp: FILL, the elements of a matrix, vector, coef or sym loaded from a comma list
// of expressions.
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"

#include "core/objects/expression_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"

#include <cctype>
#include <cstdlib>

namespace zolvin {

namespace {

// The order in which FILL walks the stored elements.
enum class FillOrderKind {
    byColumns, // storage order: column after column (a sym's packed triangle too)
    byRows,    // row after row of a full matrix
};

// The start position of O=n: n - 1 (by rows, column n - 1 of row 0), 0
// without O. -1 on error: 286 when the value is no integer, 33 when n - 1 lies
// outside the elements.
long long fillStartPosition(std::span<const vstring> options, int length, int rows,
                            FillOrderKind order)
{
    if (!hasOptionLetter('O', options))
        return 0;
    const vstring start = optionValueOfLetter('O', options);
    if (!isInteger(start.view())) {
        setErrorWithText(errFillStart, start, vstring());
        return -1;
    }
    const long long n = std::strtoll(start.text(), nullptr, 10);
    if (n < 1 || n > length) {
        setErrorWithText(errInvalidIndex, start, vstring());
        return -1;
    }
    const long long position = n - 1;
    return order == FillOrderKind::byRows ? position * rows : position;
}

// Stores the list's items into the elements from the start position on in
// the given order, as FILL's steps 2 to 4 say; the options are checked.
void fillElements(BaseMatrix &m, const vstring &list, std::span<const vstring> options,
                  FillOrderKind order)
{
    const int length = m.storedElementCount();
    const int rows = m.rowCount();
    const bool loop = hasOptionLetter('L', options);
    long long position = fillStartPosition(options, length, rows, order);
    if (position < 0)
        return;
    if (list.trimmed().isEmpty()) {
        setErrorCode(errFillCount);
        return;
    }
    command items(list);
    bool listEnded = false;
    while (position < length) {
        vstring item = items.nextToken(',', 1);
        if (item.isEmpty() && loop) {
            items.assign(list);
            item = items.nextToken(',', 1);
        }
        if (item.isEmpty()) {
            listEnded = true;
            break;
        }
        const double value = expressionHook().evaluateScalarExpression(item);
        if (errorPending())
            return;
        m.storage()[position] = value;
        if (order == FillOrderKind::byColumns) {
            ++position;
            continue;
        }
        // Down a row's columns; past the last column, the next row's first.
        position += rows;
        if (position >= length && (position = position % rows + 1) >= rows)
            break;
    }
    if (!loop && !listEnded && !items.nextToken(',', 1).isEmpty())
        setErrorCode(errFillCount);
}

} // namespace

void Matrix::fillFromList(const vstring &list, std::span<const vstring> options)
{
    if (errorPending())
        return;
    FillOrderKind order = FillOrderKind::byColumns;
    if (hasOptionLetter('B', options)) {
        const char by = static_cast<char>(
            std::toupper(static_cast<unsigned char>(optionValueOfLetter('B', options)[0])));
        if (by != 'R' && by != 'C') {
            setErrorCode(errFillOption);
            return;
        }
        order = by == 'R' ? FillOrderKind::byRows : FillOrderKind::byColumns;
    }
    if (hasOptionLetter('S', options)) {
        setErrorCode(errFillOption);
        return;
    }
    fillElements(*this, list, options, order);
    markModified();
}

void TriangularMatrix::fillFromList(const vstring &list, std::span<const vstring> options)
{
    if (errorPending())
        return;
    if (hasOptionLetter('B', options) || hasOptionLetter('S', options)) {
        setErrorCode(errFillOption);
        return;
    }
    fillElements(*this, list, options, FillOrderKind::byColumns);
    markModified();
}

} // namespace zolvin
