// matrix_text.h: the delimited text renderings of numeric matrices, vectors and syms.
#pragma once

#include "core/text/vstring.h"

#include <string_view>

namespace zolvin {

class BaseMatrix;
class Matrix;
class TriangularMatrix;

// Each number is written by formatNumber ("%.10g", "NA" for NA); within a row
// the elements are followed by the column separator except the last, and the
// rows are joined by the row separator (a line feed unless the caller gives
// another). An empty matrix gives an empty text.

// The rows of the matrix: [[1, 1/3], [NA, 4]] with "," gives
// "1,0.3333333333\nNA,4".
vstring delimitedMatrixText(const Matrix &m, std::string_view columnSeparator,
                            std::string_view rowSeparator = "\n");
// Every stored element in storage order on one line (a vector of either
// orientation).
vstring delimitedVectorText(const BaseMatrix &v, std::string_view columnSeparator);
// The full symmetric matrix, or with lowerTriangleOnly row r's elements up to
// the diagonal: (1, 2, 3) of order 2 gives "1,2\n2,3", or "1\n2,3".
vstring delimitedSymText(const TriangularMatrix &s, std::string_view columnSeparator,
                         bool lowerTriangleOnly, std::string_view rowSeparator = "\n");

} // namespace zolvin
