// cell_address.h: cell addresses in spreadsheet form: column letters (bijective base 26, "A" to
// "Z", then "AA") followed by the row number counting from 1.
#pragma once

#include <string>
#include <string_view>

namespace zolvin {

// A column and a row, both counting from 0.
struct CellPosition {
    int column = 0;
    int row = 0;
};

// The letters of a column: 0 "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA"; a negative column
// counts as 0.
std::string columnLetters(int col);
// The row's number counting from 1; a negative row counts as 0 ("1").
std::string rowNumberText(int row);
// The letters followed by the row number; "A1" when either is negative.
std::string cellAddress(int col, int row);
// Reads an address, case ignored: the leading letters as a column (A = 0), the rest as a row
// number (1 = row 0). Missing or unreadable parts, and numbers below 1, give 0.
CellPosition parseCellAddress(std::string_view text);
// The column of an address (`parseCellAddress`'s column).
int parseColumn(std::string_view text);

} // namespace zolvin
