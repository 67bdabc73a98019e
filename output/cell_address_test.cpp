// cell_address_test.cpp: addresses written and read back, letters of the base-26 boundaries.
#include "output/cell_address.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// Checks addresses in both directions from tables of cases. The first test writes positions and
// reads the valid ones back; the second reads irregular text and confirms that the column reader
// agrees with the full parse, then tries input too long for an int.
TEST(CellAddress, WritesLettersAndRowNumbers)
{
    // 26 + 676 + 17576 = 18278 columns have up to three letters, so 18277 is the last of them and
    // 18278 the first with four.
    struct Case {
        int col;
        int row;
        const char *address;
    } const cases[] = {
        {0, 0, "A1"},        {25, 0, "Z1"},   {26, 1, "AA2"},   {51, 9, "AZ10"},
        {52, 0, "BA1"},      {701, 0, "ZZ1"}, {702, 2, "AAA3"}, {18277, 0, "ZZZ1"},
        {18278, 0, "AAAA1"}, {-1, 5, "A1"},   {3, -1, "A1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cellAddress(c.col, c.row), c.address) << c.col << "," << c.row;
        // A negative position is written as A1, which reads back as 0, 0, so it cannot survive the
        // round trip.
        if (c.col >= 0 && c.row >= 0) {
            const CellPosition back = parseCellAddress(c.address);
            EXPECT_EQ(back.column, c.col) << c.address;
            EXPECT_EQ(back.row, c.row) << c.address;
        }
    }
    EXPECT_EQ(columnLetters(-4), "A");
    EXPECT_EQ(rowNumberText(-4), "1");
    EXPECT_EQ(rowNumberText(41), "42");
}

TEST(CellAddress, ReadsLenientlyAndClampsAtZero)
{
    // In "B2x9" the digits stop at x, so the row is 2 - 1 = 1 and the 9 is not read; "7" has no
    // letters and leaves the column at 0.
    struct Case {
        const char *text;
        int col;
        int row;
    } const cases[] = {
        {"AAA", 702, 0}, {"b3", 1, 2},     {"", 0, 0},   {"A0", 0, 0},   {"c", 2, 0},
        {"7", 0, 6},     {"zz10", 701, 9}, {"?!", 0, 0}, {"B2x9", 1, 1}, {" d4", 3, 3},
    };
    for (const Case &c : cases) {
        const CellPosition at = parseCellAddress(c.text);
        EXPECT_EQ(at.column, c.col) << '"' << c.text << '"';
        EXPECT_EQ(at.row, c.row) << '"' << c.text << '"';
        EXPECT_EQ(parseColumn(c.text), c.col) << '"' << c.text << '"';
    }
    // Absurdly long letters or digits saturate instead of wrapping round to small numbers.
    EXPECT_GT(parseCellAddress("ZZZZZZZZZZZZZZZZ").column, 1000000);
    EXPECT_GT(parseCellAddress("A99999999999999999").row, 1000000);
}

} // namespace
} // namespace zolvin
