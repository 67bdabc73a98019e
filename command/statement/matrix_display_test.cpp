// matrix_display_test.cpp: the text layout of matrices, vectors and syms shown by display lines.
#include "command/statement/matrix_display.h"

#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

void setElement(BaseMatrix &matrix, int row, int column, double value)
{
    *matrix.elementAddress(column - 1, row - 1) = value;
}

// Elements in the ten-character best fit of table cells, trimmed and
// right-aligned under labels at least as wide as the widest text of their
// column, two blanks apart; NA reads "NA".
TEST(MatrixDisplay, ColumnsLineUpUnderTheirLabels)
{
    Matrix m(3, 2);
    setElement(m, 1, 1, 1.5);
    setElement(m, 1, 2, naValue);
    setElement(m, 2, 3, -20);
    EXPECT_EQ(matrixDisplayText(m).toStdString(), "           C1         C2          C3\n"
                                                  "R1  1.5000000         NA   0.0000000\n"
                                                  "R2  0.0000000  0.0000000  -20.000000\n");
}

TEST(MatrixDisplay, ShapesOfTheMatrixKinds)
{
    TriangularMatrix sym(2);
    setElement(sym, 1, 1, 2);
    setElement(sym, 2, 1, 1e12);
    setElement(sym, 2, 2, 3);
    Vector row(2, 0, false);
    setElement(row, 1, 2, 0.25);
    Vector tall(10);
    setElement(tall, 10, 1, 123.456);
    Matrix empty(0, 0);
    struct Case {
        const BaseMatrix *matrix;
        std::string text;
    };
    const Case cases[] = {
        // A sym shows both triangles.
        {&sym, "           C1         C2\n"
               "R1  2.0000000  1.000E+12\n"
               "R2  1.000E+12  3.0000000\n"},
        {&row, "           C1         C2\n"
               "R1  0.0000000  0.2500000\n"},
        // Row labels take the width of the longest.
        {&tall, "            C1\n"
                "R1   0.0000000\n"
                "R2   0.0000000\n"
                "R3   0.0000000\n"
                "R4   0.0000000\n"
                "R5   0.0000000\n"
                "R6   0.0000000\n"
                "R7   0.0000000\n"
                "R8   0.0000000\n"
                "R9   0.0000000\n"
                "R10  123.45600\n"},
        {&empty, "\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matrixDisplayText(*c.matrix).toStdString(), c.text);
}

} // namespace
} // namespace zolvin
