// graph_attributes_test.cpp: the graph attribute record: types, series entries, copies by group,
// chains and frame sizes.
#include "graph/graph_attributes.h"

#include "core/text/na.h"
#include "graph/graph_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace zolvin {
namespace {

using platform::rgb;

// Checks the attribute record through its public interface: type codes, series defaults, group
// copies, chains, frame sizes and font heights. Tests that depend on the program-wide default
// record create this fixture first, and the others work on local records. Building is a no-op when
// the record exists and nothing here destroys it, so it outlives the test that made it. A test
// that changes it therefore has to put it back.
struct AttributeDefaults {
    AttributeDefaults() { buildDefaultRecord(); }
};

TEST(GraphAttributes, TypeCodesStoreAndAnswer)
{
    // Each row: the type set, then what is stored and how the record answers.
    struct Case {
        // The code passed to setGraphType; 0x2010, for example, is type 16 with the stacking bit
        // 0x2000 added.
        int set;
        int stored;
        int stacked;
        int reported;
        // A code isGraphType must accept. It may differ from the stored one: 0x300000 also answers
        // to 32, and 2 also answers to 1.
        int trueFor;
        // A code it must refuse, such as 0x2010 after the stacking bit was stripped, or 2 for a
        // record that stores 0x20002.
        int falseFor;
    } cases[] = {
        {0x2010, 16, 1, 16, 16, 0x2010},           {0x2020, 32, 1, 32, 32, 0x2020},
        {0x300000, 0x300000, 0, 0x300000, 32, 16}, {0x10001, 0x10001, 0, 1, 1, 2},
        {0x20001, 0x20001, 0, 1, 1, 16},           {2, 2, 0, 2, 1, 0x10001},
        {0x20002, 0x20002, 0, 0x20002, 1, 2},      {0x400000, 32, 0, 32, 32, 0x400000},
    };
    for (const Case &c : cases) {
        // A new record for each row, because a stacked flag set by one row would otherwise still
        // be set in the next.
        GrAttributes record;
        record.setGraphType(c.set);
        SCOPED_TRACE(c.set);
        EXPECT_EQ(record.graphType, c.stored);
        EXPECT_EQ(record.stacked, c.stacked);
        EXPECT_EQ(record.reportedGraphType(), c.reported);
        EXPECT_TRUE(record.isGraphType(c.trueFor));
        EXPECT_FALSE(record.isGraphType(c.falseFor));
    }
}

TEST(GraphAttributes, MultipleRecordKeepsItsTypeAndAnswersOnlyMultiple)
{
    GrAttributes record;
    record.setGraphType(32);
    // Starts as synchronised, so the drop to state 1 checked at the end can only come from the
    // second setGraphType call.
    record.setSyncState(2);
    record.setGraphType(0x100000);
    EXPECT_EQ(record.graphType, 32);
    EXPECT_EQ(record.reportedGraphType(), 0x100000);
    EXPECT_TRUE(record.isGraphType(0x100000));
    // The list includes 32, the type still stored underneath, to show that the multiple flag hides
    // it.
    for (int code : {1, 2, 3, 16, 32, 64, 0x300000, 0x10001})
        EXPECT_FALSE(record.isGraphType(code)) << code;
    // A change of type un-settles a synchronised record.
    EXPECT_EQ(record.syncState(), 1);
}

TEST(GraphAttributes, ScatterTypesGetASquareFrame)
{
    for (int type : {0x20001, 0x20002}) {
        GrAttributes record;
        record.setGraphType(type);
        EXPECT_EQ(record.frameSize, 3) << type;
        EXPECT_STREQ(record.customWidth, "3.00");
        EXPECT_STREQ(record.customHeight, "3.00");
    }
    // The counter-example: an XY line type leaves the default 4 by 3 frame, preset 2.
    GrAttributes line;
    line.setGraphType(0x10001);
    EXPECT_EQ(line.frameSize, 2);
}

TEST(GraphAttributes, SeriesEntryDefaults)
{
    // Makes entries 0 to 29 copies of the default record's entries, while 30 and above lie beyond
    // it and are computed from their index.
    AttributeDefaults defaults;
    GrAttributes record;
    record.makeDefaults(30, 0, false);
    ASSERT_EQ(record.seriesEntryCount(), 30);
    // Asking without create must neither add an entry nor fail, so the count is still 30 when
    // entry 35 is created next.
    EXPECT_EQ(record.seriesEntry(35, false), nullptr);
    GrSeriesAttr *entry35 = record.seriesEntry(35, true);
    ASSERT_NE(entry35, nullptr);
    EXPECT_EQ(record.seriesEntryCount(), 36);
    // Growth fills the gap, so entries 30 to 34 exist too. For 35 the expected values are line
    // byte 5, symbol byte 11 + 0x80 and palette colour 5.
    for (int i = 30; i <= 35; ++i) {
        const GrSeriesAttr &entry = *record.seriesEntry(i, false);
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(entry.lineByte, i % 10) << i;
        EXPECT_EQ(entry.symbolByte, i % 12 + 0x80) << i;
        EXPECT_EQ(entry.lineColour, defaultSeriesColor(i % 10)) << i;
    }
    // Entry 12: palette colour 2, dash pattern 2, symbol 0 drawn as line only,
    // width index 2, grey 0 (the second group of four starts at 0).
    const GrSeriesAttr &twelve = *record.seriesEntry(12, false);
    EXPECT_EQ(twelve.lineColour, rgb(0, 127, 0));
    EXPECT_EQ(twelve.fillColour, rgb(0, 127, 0));
    EXPECT_EQ(twelve.lineByte, 2);
    EXPECT_EQ(twelve.symbolByte, 0x80);
    EXPECT_EQ(twelve.widthIndex, 2);
    EXPECT_EQ(twelve.greyShade, 0);
    // Greys: 3 x max(0, 1 - i / 4) + 4 x (0, 2, 1, 3)[i mod 4].
    const int greys[8] = {3, 11, 7, 15, 0, 8, 4, 12};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(record.seriesEntry(i, false)->greyShade, greys[i]) << i;
    // A negative index gives null even with create set.
    EXPECT_EQ(record.seriesEntry(-1, true), nullptr);
}

TEST(GraphAttributes, NewEntriesTakeTheAttributeDefaultssStyleButNotItsText)
{
    AttributeDefaults defaults;
    // A reference into the shared default record, not a copy, so the edits below affect entries
    // constructed anywhere afterwards.
    GrSeriesAttr &model = *defaultAttributes()->seriesEntry(4, false);
    // A full copy including the legend text, used to restore the shared entry at the end. The
    // checks in between are of the non-fatal kind, so a failing one does not skip the restore.
    const GrSeriesAttr saved = model;
    model.lineColour = rgb(1, 2, 3);
    model.hatch = 5;
    model.legendText = "kept in the default";
    // Constructed after the edits, because the style is taken over once, at construction.
    GrSeriesAttr entry(4);
    EXPECT_EQ(entry.lineColour, rgb(1, 2, 3));
    EXPECT_EQ(entry.hatch, 5);
    EXPECT_EQ(entry.legendText.length(), 0);
    model = saved;
}

// Reads the member initialisers alone, without makeDefaults. The font values hold as long as
// nothing has replaced the default graph font before.
TEST(GraphAttributes, DefaultsOfTheRecord)
{
    GrAttributes record;
    EXPECT_EQ(record.frameSize, 2);
    EXPECT_EQ(record.frameWidthIndex, 3);
    EXPECT_EQ(record.boxed, 1);
    EXPECT_EQ(record.legendSettings.legendColumns[0], 'A');
    EXPECT_EQ(record.legendSettings.legendInBox, 1);
    EXPECT_EQ(record.textFont.height, -1200);
    EXPECT_EQ(record.textFont.quality, 1);
    EXPECT_EQ(record.textFont.pitchAndFamily, 34);
    EXPECT_EQ(record.textFont.faceNameText(), "Arial");
    for (const AxisSettings &axis : record.axis) {
        EXPECT_EQ(axis.minLimit, 1e200);
        EXPECT_EQ(axis.maxLimit, -1e200);
        EXPECT_EQ(axis.labelFont, defaultGraphFont());
    }
    EXPECT_EQ(record.graphType, 16);
    // The fields take 4 + 1 + 2 + 8 + 8 = 23 bytes, rounded up to the 4-byte alignment of the
    // position field.
    EXPECT_EQ(sizeof(LegendPosition), 24u); // 23 bytes of settings and one of padding
}

TEST(GraphAttributes, CopyGroupsCarriesGroupsAndLimitTexts)
{
    GrAttributes source;
    // Each of these settings differs from its default and belongs to a different group, so the
    // target shows which groups were copied.
    source.boxed = 0;
    source.solidAlways = 1;
    source.spaceBars = 0;
    source.legendShown = 0;
    source.stacked = 1;
    source.axis[0].grid = 1;
    // Numeric limits are set only to prove that the scale group leaves them out.
    source.axis[0].minLimit = 5;
    source.axis[0].maxLimit = 9;
    setFixedText(source.axis[0].minText, "0.5");
    setFixedText(source.axis[0].maxText, "top"); // not a number: not carried
    setFixedText(source.axis[1].minText, "na");  // NA is carried
    // Creating entry 1 also creates entry 0, which is why the target ends with two entries.
    source.seriesEntry(1, true)->lineColour = rgb(9, 9, 9);
    source.seriesEntry(1, true)->hatch = 3;
    source.seriesEntry(1, true)->legendText = "GDP";

    GrAttributes target;
    // Gives the target a limit of its own, which must survive because the source's "top" is
    // rejected.
    setFixedText(target.axis[0].maxText, "7");
    target.copyGroups(source, attributeGroupLines | attributeGroupScales);
    EXPECT_EQ(target.boxed, 1);       // frame group not named
    EXPECT_EQ(target.solidAlways, 1); // lines
    EXPECT_EQ(target.spaceBars, 1);   // bars not named
    EXPECT_EQ(target.axis[0].grid, 1);
    EXPECT_STREQ(target.axis[0].minText, "0.5");
    EXPECT_STREQ(target.axis[0].maxText, "7");
    EXPECT_STREQ(target.axis[1].minText, "na");
    EXPECT_EQ(target.axis[0].minLimit, 1e200); // never copied
    EXPECT_EQ(target.axis[0].maxLimit, -1e200);
    ASSERT_EQ(target.seriesEntryCount(), 2);
    EXPECT_EQ(target.seriesEntry(1, false)->lineColour, rgb(9, 9, 9));
    // The hatch belongs to the bar group, so the source's 3 stays behind although the line colour
    // of the same entry is carried.
    EXPECT_EQ(target.seriesEntry(1, false)->hatch, 0);
    EXPECT_EQ(target.seriesEntry(1, false)->legendText.length(), 0);

    // A second copy into the same target adds the legend and type groups; the legend text now
    // arrives because the keep flag is absent.
    target.copyGroups(source, attributeGroupLegend | attributeGroupType);
    EXPECT_EQ(target.legendShown, 0);
    EXPECT_EQ(target.stacked, 1);
    EXPECT_STREQ(target.seriesEntry(1, false)->legendText.c_str(), "GDP");

    GrAttributes keeps;
    keeps.seriesEntry(1, true)->legendText = "own";
    keeps.copyGroups(source, attributeGroupLegend | attributeGroupKeepLegendTexts);
    EXPECT_STREQ(keeps.seriesEntry(1, false)->legendText.c_str(), "own");

    GrAttributes multiple;
    multiple.setGraphType(0x100000);
    // 127 sets all seven group bits, the keep flag among them. The target stays multiple, since
    // the type group does not carry that flag.
    multiple.copyGroups(source, 127);
    for (const AxisSettings &axis : multiple.axis) {
        EXPECT_STREQ(axis.maxText, "Local Max");
        EXPECT_STREQ(axis.minText, "Local Min");
    }
    EXPECT_EQ(multiple.seriesEntry(1, false)->legendText.length(), 0);
}

TEST(GraphAttributes, DeepCopyOfAChain)
{
    auto head = std::make_unique<GrAttributes>();
    // Gives a head with three entries and three chained records with one entry each, four records
    // in all.
    head->makeDefaults(3, 1, true);
    EXPECT_EQ(head->syncState(), 1);
    ASSERT_NE(head->next(), nullptr);
    // Each change sits on a different record or entry, so a copy that stopped early along the
    // chain would miss at least one.
    head->next()->boxed = 0;
    head->next()->seriesEntry(0, false)->legendText = "second";
    head->next()->next()->seriesEntry(0, false)->hatch = 6;
    head->seriesEntry(2, false)->legendText = "third series";

    // The caller owns a record made from a null target; destroying the head frees its copied chain
    // as well.
    std::unique_ptr<GrAttributes> copy(head->copyTo(true, nullptr));
    int depth = 0;
    for (const GrAttributes *r = copy.get(); r; r = r->next())
        ++depth;
    EXPECT_EQ(depth, 4);
    EXPECT_EQ(copy->seriesEntryCount(), 3);
    EXPECT_STREQ(copy->seriesEntry(2, false)->legendText.c_str(), "third series");
    EXPECT_EQ(copy->next()->boxed, 0);
    EXPECT_STREQ(copy->next()->seriesEntry(0, false)->legendText.c_str(), "second");
    EXPECT_EQ(copy->next()->next()->seriesEntry(0, false)->hatch, 6);
    // A deep copy: changing the source leaves the copy alone.
    head->next()->next()->seriesEntry(0, false)->hatch = 1;
    EXPECT_EQ(copy->next()->next()->seriesEntry(0, false)->hatch, 6);
    // Without texts the entries keep their style but not their text.
    std::unique_ptr<GrAttributes> bare(head->copyTo(false, nullptr));
    EXPECT_EQ(bare->next()->seriesEntry(0, false)->legendText.length(), 0);
    // The template constructor takes the settings only.
    GrAttributes fromTemplate(*head->next());
    EXPECT_EQ(fromTemplate.boxed, 0);
    EXPECT_EQ(fromTemplate.seriesEntryCount(), 0);
    EXPECT_EQ(fromTemplate.next(), nullptr);
}

TEST(GraphAttributes, FrameSizes)
{
    struct Case {
        double width, height, line;
        int frameSize;
        const char *widthText;
        const char *heightText;
        // Stays at the default 3 for line widths -1, 0 and 10, since the accepted range excludes
        // both ends; only 1.5 changes it.
        int widthIndex;
    } cases[] = {
        {3, 4, -1, 4, "3.00", "4.00", 3},     {8, 2, 0, 0, "8.00", "2.00", 3},
        {0.3, 2, 0, 5, "0.30", "2.00", 3},    {naValue, 2, 0, 2, "4.00", "3.00", 3},
        {0.2, 2, 0, 2, "4.00", "3.00", 3},    {5, 21, 0, 2, "4.00", "3.00", 3},
        {12.5, 3, 1.5, 5, "12.5", "3.00", 4}, // 4.2 is too narrow: one decimal
        {3, 3, 10, 3, "3.00", "3.00", 3},
    };
    for (const Case &c : cases) {
        // A fresh record per row, so that an index of 3 means the line width was ignored and not
        // left over from an earlier row.
        GrAttributes record;
        record.setFrameSize(c.width, c.height, c.line);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(record.frameSize, c.frameSize);
        EXPECT_STREQ(record.customWidth, c.widthText);
        EXPECT_STREQ(record.customHeight, c.heightText);
        EXPECT_EQ(record.frameWidthIndex, c.widthIndex);
    }
}

TEST(GraphAttributes, FontSizeInPoints)
{
    struct Case {
        double points;
        int height;
    } cases[] = {{12, -1200},     {10.5, -1050},   {0.5, -777}, {100, -777},
                 {99.999, -9999}, {naValue, -777}, {0.51, -51}};
    for (const Case &c : cases) {
        // A start value that no row computes, so finding it afterwards proves the height was left
        // alone. The rows 0.5 and 100 show that both bounds are excluded, and 99.999 that 9999.9
        // is cut to 9999, not rounded.
        std::int32_t height = -777;
        setFontSizeInPoints(height, c.points);
        EXPECT_EQ(height, c.height) << c.points;
    }
}

} // namespace
} // namespace zolvin
