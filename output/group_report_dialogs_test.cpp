// group_report_dialogs_test.cpp: the report settings a group keeps (defaults and accessors) and
// the table and row option dialogs that edit them, list positions and formats both ways.
#include "output/group_report_dialogs.h"

#include "expr/expression_services.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/ui/dialog.h"
#include "series/report_spec.h"
#include "series/series.h"
#include "series/series_list.h"

#include <string>

namespace zolvin {
namespace {

// Checks the settings behind a group's report at two levels: the specifications and their setters
// on the group itself, and the dialogs that turn list positions and edit texts into row codes and
// formats. The fixture supplies a quarterly workfile with X and Y, and group() joins them into a
// list. The mapping tests call loadSpec and storeSpec on a dialog object directly. The last two
// tests queue answers in the scripted dialog service first, because the run functions take their
// input from there.
class ReportSettingsTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installExpressionServices();
        ASSERT_TRUE(run("CREATE Q 1990 1992"));
        for (const char *name : {"X", "Y"})
            (void)new series(vstring(name), true, true);
    }
    // Member 0 is X and member 1 is Y, the indexes used throughout these tests. SetUp must have
    // made both series, since the list finds them by name.
    static series_list &group()
    {
        auto *made = new series_list();
        made->addNameList(vstring("X Y"), false, true, 1, false, false);
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(made->rename(vstring("G"), true, true));
        return *made;
    }
};

TEST_F(ReportSettingsTest, NewSpecificationsTakeTheDefaults)
{
    series_list &g = group();
    // reportSpec() just reads, so it is null until ensureReportSpec() makes the specification;
    // later calls answer that same object.
    EXPECT_EQ(g.reportSpec(), nullptr);
    const GrpReportSpec &t = *g.ensureReportSpec();
    EXPECT_EQ(&t, g.reportSpec());
    // These are the codes that the row test below pairs with list items: 0x1002 is item 1 in both
    // lists, and 0x1001 is transform item 7, no second row.
    EXPECT_EQ(t.rowCode[0], 0x1002);
    EXPECT_EQ(t.rowCode[1], 0x1001);
    EXPECT_EQ(t.rowFormat[0], -999);
    EXPECT_EQ(t.rowFormat[1], -999);
    // 51 follows the frequency of the data and 0 is annual, so a quarterly group shows quarters
    // and then years.
    EXPECT_EQ(t.blockFrequency[0], 51);
    EXPECT_EQ(t.blockFrequency[1], 0);
    EXPECT_EQ(t.layoutMode, 0);
    EXPECT_EQ(t.yearsPerRow, 1);
    EXPECT_EQ(t.periodColumns, 4);
    EXPECT_EQ(t.useDisplayNames, 1);
    EXPECT_EQ(t.naText, vstring("-- "));
    const ReportEntrySpec &s = *g.reportEntrySpec(1);
    // A member starts by deferring to the table: 0x4020 is item 0 of both lists, and -99 is the
    // format of the "Table default" radio.
    EXPECT_EQ(s.rowCode[0], 0x4020);
    EXPECT_EQ(s.rowCode[1], 0x4020);
    EXPECT_EQ(s.rowFormat[0], -99);
    EXPECT_EQ(s.rowFormat[1], -99);
    EXPECT_EQ(g.reportEntrySpec(2), nullptr);

    // The constructor takes its defaults from the workfile in use, so annual data gets five years
    // per row and one period column.
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    EXPECT_EQ(GrpReportSpec().yearsPerRow, 5);
    EXPECT_EQ(GrpReportSpec().periodColumns, 1);
}

TEST_F(ReportSettingsTest, AccessorsSetLabelsHeadersAndTitle)
{
    series_list &g = group();
    g.setEntryRowLabel(vstring("Output"), 1, 1);
    g.setEntryHeader(vstring("Prices"), 0);
    g.setReportTitle(vstring("Quarterly"));
    // Row 2 is past the two rows and member 5 past the two members; the checks below find member 1
    // as the first call left it.
    g.setEntryRowLabel(vstring("ignored"), 1, 2);
    g.setEntryRowLabel(vstring("ignored"), 5, 0);
    EXPECT_EQ(g.reportEntryOf(1)->rowLabel[1], vstring("Output"));
    EXPECT_FALSE(g.reportEntryOf(1)->rowLabel[0]);
    EXPECT_EQ(g.reportEntryOf(0)->headerText, vstring("Prices"));
    ASSERT_NE(g.reportSpec(), nullptr);
    EXPECT_EQ(g.reportSpec()->rowLabel[0], vstring("Quarterly"));
    g.clearEntryHeader(0);
    EXPECT_FALSE(g.reportEntryOf(0)->headerText);
}

// The list items and the codes they stand for, both ways: loading a code
// selects the item, storing the item gives the code.
TEST_F(ReportSettingsTest, RowListsMapToDisplayCodes)
{
    struct Case {
        int transform;
        int conversion;
        int code;
    };
    // A code is the sum of a conversion part and a transform part. Item 2 in both lists gives
    // 0x0100 + 0x0040 = 0x0140.
    const Case cases[] = {
        {0, 0, 0x4020}, {1, 1, 0x1002}, {2, 2, 0x0140}, {3, 3, 0x0280},
        {4, 4, 0x0404}, {5, 5, 0x0810}, {6, 1, 0x1008}, {7, 1, 0x1001},
    };
    series_list &g = group();
    int member = 0;
    for (const Case &c : cases) {
        GRentryDialog dialog(g, member, "GRS_Entry");
        ReportEntrySpec spec;
        spec.rowCode[1] = c.code;
        dialog.loadSpec(spec);
        EXPECT_EQ(dialog.record().rows[1].transformIndex, c.transform) << c.code;
        EXPECT_EQ(dialog.record().rows[1].conversionIndex, c.conversion) << c.code;
        ReportEntrySpec stored;
        dialog.storeSpec(stored);
        EXPECT_EQ(stored.rowCode[1], c.code);
        EXPECT_EQ(stored.rowCode[0], 0x4020);
    }
}

TEST_F(ReportSettingsTest, FormatChoicesStoreTheirCodes)
{
    struct Case {
        int decimal, chars, automatic, tableDefault;
        const char *decimals;
        const char *characters;
        int format;
    };
    // Fixed decimals are stored as they are and fixed characters negated, so "5" characters
    // becomes -5. Texts out of range fall back to the automatic -999: 13 decimals, 20 characters,
    // and 0 characters, whose negation would read as zero decimals.
    const Case cases[] = {
        {1, 0, 0, 0, "3", "7", 3},    {1, 0, 0, 0, "12", "7", 12},  {1, 0, 0, 0, "13", "7", -999},
        {0, 1, 0, 0, "2", "5", -5},   {0, 1, 0, 0, "2", "15", -15}, {0, 1, 0, 0, "2", "20", -999},
        {0, 1, 0, 0, "2", "0", -999}, {0, 0, 1, 0, "2", "7", -999}, {0, 0, 0, 1, "2", "7", -99},
    };
    series_list &g = group();
    int member = 0;
    for (const Case &c : cases) {
        GRentryDialog dialog(g, member, "GRS_Entry");
        ReportRowFields &row = dialog.record().rows[0];
        row.fixedDecimal = c.decimal;
        row.fixedChars = c.chars;
        row.autoFormat = c.automatic;
        row.tableDefault = c.tableDefault;
        row.decimals = c.decimals;
        row.characters = c.characters;
        ReportEntrySpec stored;
        dialog.storeSpec(stored);
        EXPECT_EQ(stored.rowFormat[0], c.format) << c.decimals << " " << c.characters;
    }
    // Loading: the edit not used keeps its first text.
    GRentryDialog dialog(g, member, "GRS_Entry");
    ReportEntrySpec spec;
    // The sign picks the radio: -5 loads as five characters, 4 as four decimals.
    spec.rowFormat = {-5, 4};
    dialog.loadSpec(spec);
    EXPECT_EQ(dialog.record().rows[0].fixedChars, 1);
    EXPECT_EQ(dialog.record().rows[0].characters, "5");
    EXPECT_EQ(dialog.record().rows[0].decimals, "2");
    EXPECT_EQ(dialog.record().rows[1].fixedDecimal, 1);
    EXPECT_EQ(dialog.record().rows[1].decimals, "4");
    EXPECT_EQ(dialog.record().rows[1].characters, "7");
}

// The table dialog through the dialog service, as a user answers it.
TEST_F(ReportSettingsTest, TableDialogStoresLayoutAndBlocks)
{
    series_list &g = group();
    auto &dialogs = platform::scriptedDialogs();
    // Lists without "Table default": position 0 of the transform list is levels.
    dialogs.script("GRS_Table")
        .set(1667, "1")
        .choose(1670, 0)
        .type(1668, "6")
        .choose(1601, 2)
        .choose(1631, 4)
        .choose(1602, 3)
        .choose(1633, 2)
        .type(1662, "NA")
        .check(1661, false)
        .press(1);
    EXPECT_EQ(runReportTableDialog(g), 1);
    // Radio 1667 with position 0 of list 1670 gives layout 2. Position 1 gives 1, and radio 1666
    // gives 0, as the next two runs show.
    const GrpReportSpec &t = *g.reportSpec();
    EXPECT_EQ(t.layoutMode, 2);
    EXPECT_EQ(t.periodColumns, 6);
    EXPECT_EQ(t.blockFrequency[0], 1);
    EXPECT_EQ(t.blockFrequency[1], 50);
    // Without "Table default" a position is one below its item: position 3 is item 4 (0x0004), and
    // position 2 is item 3 (0x0200). The halves not touched keep their defaults, 0x1000 and
    // 0x0001.
    EXPECT_EQ(t.rowCode[0], 0x1004);
    EXPECT_EQ(t.rowCode[1], 0x0201);
    EXPECT_EQ(t.naText, vstring("NA"));
    EXPECT_EQ(t.useDisplayNames, 0);

    dialogs.script("GRS_Table").set(1667, "1").choose(1670, 1).press(1);
    EXPECT_EQ(runReportTableDialog(g), 1);
    EXPECT_EQ(g.reportSpec()->layoutMode, 1);

    dialogs.script("GRS_Table").set(1666, "1").type(1660, "0").press(1);
    EXPECT_EQ(runReportTableDialog(g), 1);
    EXPECT_EQ(g.reportSpec()->layoutMode, 0);
    EXPECT_EQ(g.reportSpec()->yearsPerRow, 1);

    // Cancel changes nothing.
    const GrpReportSpec before = *g.reportSpec();
    dialogs.script("GRS_Table").set(1667, "1").type(1668, "9").choose(1601, 3).press(2);
    EXPECT_EQ(runReportTableDialog(g), 2);
    EXPECT_EQ(g.reportSpec()->layoutMode, before.layoutMode);
    EXPECT_EQ(g.reportSpec()->periodColumns, before.periodColumns);
    EXPECT_EQ(g.reportSpec()->blockFrequency, before.blockFrequency);
}

TEST_F(ReportSettingsTest, RowDialogFollowsTheChosenMemberAndHeaderBox)
{
    series_list &g = group();
    auto &dialogs = platform::scriptedDialogs();
    // Choosing Y in the member list opens the dialog again on Y.
    dialogs.script("GRS_Entry").choose(1665, 1);
    // This list still begins with "Table default", so position 7 is item 7; with the untouched
    // conversion that makes 0x4000 + 0x0001.
    dialogs.script("GRS_Entry").check(1669).choose(1632, 7).press(1);
    EXPECT_EQ(runReportEntryDialog(g, 0), 1);
    // The first run ended through the member list and not through OK, so nothing was stored for X,
    // which may have no specification at all.
    EXPECT_FALSE(g.reportEntryOf(0) && g.reportEntryOf(0)->headerText);
    ASSERT_NE(g.reportEntryOf(1), nullptr);
    // An empty header differs from an unset one: the ticked box without text asks for a blank
    // line.
    EXPECT_EQ(g.reportEntryOf(1)->headerText, vstring());
    EXPECT_EQ(g.reportEntryOf(1)->rowCode[1], 0x4001);

    dialogs.script("GRS_Entry").check(1669, false).press(1);
    EXPECT_EQ(runReportEntryDialog(g, 7), 1); // clamped to the last member
    EXPECT_FALSE(g.reportEntryOf(1)->headerText);
}

} // namespace
} // namespace zolvin
