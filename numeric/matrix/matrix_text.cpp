// matrix_text.cpp: the delimited text renderings of numeric matrices, vectors and syms.
#include "numeric/matrix/matrix_text.h"

#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"

#include <cstdint>

namespace zolvin {

// Appends the numbers read(0) .. read(count - 1), separated.
template <class Read>
static void appendRow(vstring &text, int count, std::string_view columnSeparator, Read read)
{
    for (int col = 0; col < count; ++col) {
        // The separator goes before each element but the first, so a row has no trailing separator
        // and a count of 0 appends nothing.
        if (col > 0)
            text.appendText(columnSeparator);
        text.append(formatNumber(read(col)));
    }
}

vstring delimitedMatrixText(const Matrix &m, std::string_view columnSeparator,
                            std::string_view rowSeparator)
{
    vstring text;
    // Held in 64 bits so that col * rows + row below is computed in 64 bits and cannot overflow
    // int on a large matrix.
    const std::int64_t rows = m.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (row > 0)
            text.appendText(rowSeparator);
        // Storage runs column by column while the text runs row by row, so neighbours in a row lie
        // rows elements apart: with 2 rows, row 1, column 2 is element 5.
        appendRow(text, m.columnCount(), columnSeparator,
                  [&](int col) { return m.storage()[col * rows + row]; });
    }
    return text;
}

vstring delimitedVectorText(const BaseMatrix &v, std::string_view columnSeparator)
{
    vstring text;
    // The position in the row is the storage index itself; the vector's shape plays no part.
    appendRow(text, v.storedElementCount(), columnSeparator, [&](int i) { return v.storage()[i]; });
    return text;
}

vstring delimitedSymText(const TriangularMatrix &s, std::string_view columnSeparator,
                         bool lowerTriangleOnly, std::string_view rowSeparator)
{
    vstring text;
    const int n = s.order();
    for (int row = 0; row < n; ++row) {
        if (row > 0)
            text.appendText(rowSeparator);
        // The full form also asks for columns right of the diagonal, so the index must accept row
        // and column in either order; the lower form stops at col == row.
        appendRow(text, lowerTriangleOnly ? row + 1 : n, columnSeparator,
                  [&](int col) { return s.storage()[symmetricPackedIndex(row, col, n)]; });
    }
    return text;
}

} // namespace zolvin
