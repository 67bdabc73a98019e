// matrix_display.h: the text a display line shows for a matrix, vector, row vector, sym or
// coefficient vector, until the matrix spreadsheet views replace it.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class BaseMatrix;

// The matrix as lines of text with LF line ends: a header line of column
// labels C1, C2, ... and one line per row led by its label R1, R2, ...;
// every element in the best-fit field of ten characters that matrix cells of
// tables use, all right-aligned under their label (NA as "NA"). A sym shows
// both triangles. No trailing blanks; an empty matrix gives the header only.
vstring matrixDisplayText(const BaseMatrix &matrix);

// Shows the matrix in a text window of its own (written on standard output
// by the terminal front end), titled by its type and name.
void displayMatrix(const BaseMatrix &matrix);

} // namespace zolvin
