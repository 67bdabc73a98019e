// cell_test.cpp: number texts of cells, text cells and their packing, and bar cells.
#include "output/cell.h"

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

std::string textOf(const cell &c, bool fullPrecision = false)
{
    const std::optional<vstring> text = c.text(fullPrecision);
    return text ? text->toStdString() : std::string("<none>");
}

TEST(NumberCell, TextsFollowTheFormatAndTheFlags)
{
    // Worked from the number field rules: 12.3 is a fixed field of 3 decimals
    // as narrow as the integer part allows with at least 2 places before the
    // point (F = 2 + 3 + 1 = 6); -10 the best fit in 10 characters.
    struct Case {
        double value;
        double spec;
        int flags;
        const char *expected;
    };
    const Case cases[] = {
        {3.14159, 12.3, cellCentred, " 3.142"},
        {3.14159, 12.3, cellRightJustified, "3.142"},    // one leading blank dropped
        {3.14159, 12.3, cellParenthesized, " (3.142)"},  // the blank stays outside
        {-3.14159, 12.3, cellParenthesized, "(-3.142)"}, // no blank: around the text
        {12345.678, 0.0, cellCentred, " 12345.678"},     // a fresh cell's -10
        {0.001234, -10.0, cellCentred, " 0.0012340"},    // m = 0: 10 - 3 decimals
        {naValue, -10.0, cellCentred, "    NA    "},     // NA centred in the field
        {2.5, 0.5, cellCentred, "2.5"},                  // width 0: the general form
        {1234567.0, 12.0, 0, " 1234567"},                // d = 0: no point
    };
    for (const Case &c : cases) {
        valCell number;
        number.setFlags(static_cast<std::uint8_t>(c.flags));
        number.setNumber(c.value, c.spec);
        EXPECT_EQ(textOf(number), c.expected) << c.value << " at " << c.spec;
    }
    valCell missing;
    missing.setNumber(naValue, 0.0);
    EXPECT_EQ(textOf(missing, true), "");
    valCell exact;
    exact.setNumber(1.0 / 3.0, 0.0);
    EXPECT_EQ(textOf(exact, true), "0.333333333333");
}

TEST(NumberCell, WidthAndDecimalsFromSpecsAndCodes)
{
    struct Case {
        double spec;
        int width;
        int decimals;
    };
    for (const Case c : {Case{10.4, 10, 4}, Case{-8, -8, 0}, Case{0.5, 0, 0}, Case{12.3, 12, 3}}) {
        valCell number;
        number.setWidthAndDecimals(c.spec);
        EXPECT_EQ(number.width(), c.width) << c.spec;
        EXPECT_EQ(number.decimals(), c.decimals) << c.spec;
    }
    valCell number;
    number.setFormat(3);
    EXPECT_EQ(number.width(), 12);
    EXPECT_EQ(number.decimals(), 3);
    number.setFormat(-7);
    EXPECT_EQ(number.width(), -7);
    EXPECT_EQ(number.decimals(), 0);
    // A spec of 0 keeps the format; a spec no byte can hold keeps it too.
    number.setNumber(1.5, 0.0);
    EXPECT_EQ(number.width(), -7);
    number.setNumber(1.5, 1e9);
    EXPECT_EQ(number.width(), -7);
    // Text typed into a number cell reads leniently.
    number.setText("$1,234.5");
    EXPECT_EQ(number.value(), 1234.5);
    number.setText("abc");
    EXPECT_TRUE(isNA(number.value()));
}

TEST(TextCell, PacksInlineUpToNineBytesAndIntoTheStoreBeyond)
{
    CellStringStore store;
    PackedTableCell packed;

    strCell nine;
    nine.setText("123456789");
    nine.setFlags(cellRightJustified | cellReadOnly);
    nine.packInto(packed, store);
    EXPECT_EQ(packed.kind, cellKindInlineText);
    EXPECT_EQ(packed.flags, cellRightJustified); // packing clears the read-only bit
    EXPECT_EQ(packedCellText(packed, store)->toStdString(), "123456789");
    EXPECT_EQ(store.count(), 0);

    strCell ten;
    ten.setText("1234567890");
    ten.packInto(packed, store);
    EXPECT_EQ(packed.kind, cellKindHeapText);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(packedCellText(packed, store)->toStdString(), "1234567890");

    // UTF-8 counts bytes: "äöüäö" is 10 bytes and goes to the store.
    strRefCell wide;
    wide.setText("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6");
    wide.packInto(packed, store);
    EXPECT_EQ(packed.kind, cellKindHeapText);

    // An empty text cell packs as an empty inline text, not as kind 0.
    strCell empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(textOf(empty), "");
    empty.packInto(packed, store);
    EXPECT_EQ(packed.kind, cellKindInlineText);
    EXPECT_EQ(packedCellText(packed, store)->toStdString(), "");

    // The 16 bytes: reserved, flags, kind, payload.
    valCell number;
    number.setNumber(0.5, 8.3);
    number.packInto(packed, store);
    EXPECT_EQ(sizeof packed, 16u);
    EXPECT_EQ(packed.kind, cellKindValue);
    EXPECT_EQ(packed.payload[0], 8);
    EXPECT_EQ(packed.payload[1], 3);
    EXPECT_EQ(packed.payload[9], 0x3F); // 0.5 = 0x3FE0000000000000, little-endian
    EXPECT_EQ(packed.payload[8], 0xE0);
    valCell back;
    back.loadFrom(packed);
    EXPECT_EQ(textOf(back), textOf(number));

    // An empty text deletes the text; a number becomes its field text.
    ten.setText("");
    EXPECT_TRUE(ten.isEmpty());
    ten.setNumber(2.5, 0.0);
    EXPECT_EQ(textOf(ten), " 2.5000000");
}

TEST(InlineCell, KeepsAtMostNineBytesOfWholeCharacters)
{
    inlineCell c;
    EXPECT_TRUE(c.isEmpty());
    c.setText("abcdefghijk");
    EXPECT_EQ(textOf(c), "abcdefghi");
    // Eight ASCII bytes and a two-byte character: the character does not fit whole.
    c.setText("abcdefgh\xC3\xA4");
    EXPECT_EQ(textOf(c), "abcdefgh");
}

TEST(BarCell, DrawsMarksRunsAndAClampedCentre)
{
    graphCell bar;
    bar.setMark(3, 126); // the reference: centre floor(21 x 126 / 253) = 10
    bar.setMark(4, 200); // (74 x 20 + 127) div 253 = 6: position 16
    bar.setMark(5, 50);  // (76 x 20 + 127) div 253 = 6 below: position 4
    bar.setMark(0, 180); // (54 x 20 + 127) div 253 = 4: position 14
    EXPECT_EQ(bar.textForWidth(21)->toStdString(), "    |     |   * |    ");
    EXPECT_FALSE(bar.text(false));
    EXPECT_FALSE(bar.isBlankWhenEmpty());

    // A fresh cell: every mark 255, so the centre would be 21 x 255 / 253 = 21,
    // past the last column; it is clamped to 20, where the run and the '|' fall.
    graphCell fresh;
    EXPECT_EQ(fresh.textForWidth(21)->toStdString(), std::string(20, ' ') + "|");
    EXPECT_EQ(fresh.textForWidth(0)->toStdString(), "");
    EXPECT_EQ(fresh.textForWidth(-3)->toStdString(), "");

    // Mark 0 unset: a run of '*' from mark 1 to mark 2 with '|' at the centre.
    graphCell run;
    run.setMark(3, 100); // centre floor(11 x 100 / 253) = 4
    run.setMark(1, 0);   // (100 x 10 + 127) div 253 = 4 below: 0
    run.setMark(2, 200); // (100 x 10 + 127) div 253 = 4: 8
    EXPECT_EQ(run.textForWidth(11)->toStdString(), "****|****  ");

    run.resetMarks(); // the first seven marks become the eighth less one
    EXPECT_EQ(run.mark(0), 254);
    EXPECT_EQ(run.mark(6), 254);
    EXPECT_EQ(run.mark(7), 255);
}

} // namespace
} // namespace zolvin
