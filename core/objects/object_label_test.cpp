// object_label_test.cpp: tests of object labels: the tagged text, reading it back, modification
// entries, line access and the LABEL procedure.
#include "core/objects/object_label.h"

#include "core/objects/nobject.h"
#include "core/objects/object_test_doubles_internal.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using object_testing::LoggedObject;

// The lines of a list of strings.
std::vector<std::string> lines(const vstringArray &array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.count(); ++i)
        out.push_back(array.at(i).toStdString());
    return out;
}

// A label read from a text.
nobLabel labelFrom(const char *text)
{
    // The answer of the parse is dropped because a text without pieces simply leaves the label
    // empty, which the tests check through the fields.
    nobLabel label;
    (void)parseLabelText(label, text);
    return label;
}

// Tests with "Auto Label" on and a pretend workfile whose sample reads "1990 2000".
class LabelTest : public object_testing::RecordingHooksTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the values stored below are the ones each test starts
        // with.
        RecordingHooksTest::SetUp();
        zolvinIni().autoLabel = true;
        services.workfile = true;
        services.sampleText = "1990 2000";
    }
    void TearDown() override
    {
        // The setting is reached through zolvinIni() and outlives the fixture, so it is switched
        // off again for the tests that run afterwards.
        zolvinIni().autoLabel = false;
        RecordingHooksTest::TearDown();
    }
};

// ---- Label text -------------------------------------------------------------------------

TEST(LabelText, FieldsInOrderWithoutTrailingTab)
{
    nobLabel units;
    units.units = "kg";
    EXPECT_EQ(labelText(units, true), "[Units] kg");
    EXPECT_EQ(labelText(units, false), "kg");

    nobLabel notes;
    // The tag stands only before the first line of each list. Without tags the two lists run
    // together as "r1\tr2\th1", so that form cannot be read back into the same fields.
    notes.remarks.append("r1");
    notes.remarks.append("r2");
    notes.history.append("h1");
    EXPECT_EQ(labelText(notes, true), "[Remarks] r1\tr2\t[History] h1");
    EXPECT_EQ(labelText(notes, false), "r1\tr2\th1");

    // The fields are filled in another order than they are expected in the text, which shows that
    // the order comes from labelText and not from the assignments.
    nobLabel full;
    full.units = "kg";
    full.source = "Office";
    full.description = "Output";
    full.displayName = "GDP";
    full.history.append("h1");
    EXPECT_EQ(
        labelText(full, true),
        "[Display Name] GDP\t[Description] Output\t[Source] Office\t[Units] kg\t[History] h1");
    EXPECT_EQ(labelText(nobLabel{}, true), "");
}

TEST(LabelText, ReadingTaggedPieces)
{
    const nobLabel two = labelFrom("[Display Name] GDP\t[Description] Gross domestic product");
    EXPECT_EQ(two.displayName, "GDP");
    EXPECT_EQ(two.description, "Gross domestic product");
    EXPECT_TRUE(two.source.isEmpty());
    EXPECT_TRUE(two.units.isEmpty());
    // Counts are not negative, so a sum of 0 proves that both lists are empty.
    EXPECT_EQ(two.remarks.count() + two.history.count(), 0);

    // Untagged pieces after a remark or history tag continue that list.
    const nobLabel notes = labelFrom("[Remarks] r1\tr2\t[History] h1\th2\t[Units] kg\tfree");
    EXPECT_EQ(lines(notes.remarks), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(lines(notes.history), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(notes.units, "kg");
    EXPECT_EQ(notes.description, "free"); // after [Units] untagged pieces are read afresh

    // A piece no longer than its tag and blank gives an empty field.
    const nobLabel shortTags = labelFrom("[Units]\t[Source] ");
    EXPECT_TRUE(shortTags.units.isEmpty());
    EXPECT_TRUE(shortTags.source.isEmpty());
    // Tags compare case-sensitively: an unknown bracketed piece is a remark.
    const nobLabel lower = labelFrom("[units] kg");
    EXPECT_TRUE(lower.units.isEmpty());
    EXPECT_EQ(lines(lower.remarks), std::vector<std::string>{"[units] kg"});
}

TEST(LabelText, ReadingUntaggedPieces)
{
    // "first" takes the empty description. After that the description is occupied, so "second" and
    // the piece with the unknown bracketed word both become remarks.
    const nobLabel plain = labelFrom("first\tsecond\t[odd] third");
    EXPECT_EQ(plain.description, "first");
    EXPECT_EQ(lines(plain.remarks), (std::vector<std::string>{"second", "[odd] third"}));

    // The first piece ends with " =>", so the command after it joins the history although it has
    // no "Modified:" of its own. "Modified: Y" has no such ending, so "note" is read afresh and
    // lands in the empty description.
    const nobLabel entry =
        labelFrom("Modified: 1990 2000 =>\tGENR X = A_VERY_LONG_EXPRESSION\tModified: Y\tnote");
    EXPECT_EQ(lines(entry.history),
              (std::vector<std::string>{"Modified: 1990 2000 =>", "GENR X = A_VERY_LONG_EXPRESSION",
                                        "Modified: Y"}));
    EXPECT_EQ(entry.description, "note");

    nobLabel empty;
    EXPECT_FALSE(parseLabelText(empty, ""));
    // Two tabs cut the text into three empty pieces. All are skipped, so the answer is the same as
    // for an empty text.
    EXPECT_FALSE(parseLabelText(empty, "\t\t"));
}

TEST(LabelText, RoundTrip)
{
    // A text comes back unchanged only if it already has the field order, single tags and tab
    // placement that labelText writes. "r2" and "GENR Y=1" carry no tag and depend on continuing
    // the list before them.
    const char *text = "[Display Name] Output\t[Description] Real output\t[Source] Office\t"
                       "[Units] kg\t[Remarks] r1\tr2\t[History] Modified: 1990 2000 =>\tGENR Y=1";
    EXPECT_EQ(labelText(labelFrom(text), true), text);
}

// ---- Modification entries ---------------------------------------------------------------

TEST(ModificationEntry, OneOrTwoLines)
{
    vstringArray history;
    // The command decides: with an empty one nothing is stored, even though a sample is given.
    EXPECT_FALSE(addModificationEntry(history, "1990 2000", ""));
    EXPECT_TRUE(addModificationEntry(history, "", "GENR X=1"));
    EXPECT_TRUE(addModificationEntry(history, "1990 2000", "GENR X=1"));
    // 9 + 41 = 50 characters: two lines; 9 + 40 = 49: one.
    const std::string command40(40, 'A');
    EXPECT_TRUE(addModificationEntry(history, "1990 2000", vstring(command40 + "B")));
    EXPECT_TRUE(addModificationEntry(history, "1990 2000", vstring(command40)));
    // The four successful calls give 1 + 1 + 2 + 1 = 5 lines. That stays under the limit of 6, so
    // no trimming disturbs the comparison.
    EXPECT_EQ(lines(history), (std::vector<std::string>{
                                  "Modified: GENR X=1",
                                  "Modified: 1990 2000 // GENR X=1",
                                  "Modified: 1990 2000 =>",
                                  command40 + "B",
                                  "Modified: 1990 2000 // " + command40,
                              }));
}

TEST(ModificationEntry, SeventhEntryDropsTheOldest)
{
    vstringArray history;
    // An empty sample makes each entry a single line. The seventh call brings the count to 7, one
    // over the limit, and only "Modified: C1" goes.
    for (int i = 1; i <= 7; ++i)
        addModificationEntry(history, "", vstring(("C" + std::to_string(i)).c_str()));
    EXPECT_EQ(lines(history),
              (std::vector<std::string>{"Modified: C2", "Modified: C3", "Modified: C4",
                                        "Modified: C5", "Modified: C6", "Modified: C7"}));
}

TEST(ModificationEntry, TwoLineEntryIsDroppedWhole)
{
    vstringArray history;
    // With the sample, 9 + 45 = 54 characters reach the bound of 50, so this command is stored on
    // a line of its own.
    const std::string longCommand(45, 'L');
    addModificationEntry(history, "1990 2000", vstring(longCommand)); // two lines
    for (int i = 1; i <= 4; ++i)
        addModificationEntry(history, "", vstring(("C" + std::to_string(i)).c_str()));
    // Two lines and four single ones fill the limit exactly without trimming. The test stops here
    // if that fails, since the next step relies on the count.
    ASSERT_EQ(history.count(), 6);
    addModificationEntry(history, "", "C5"); // 7 lines: the front entry goes with its continuation
    // Removing the pair takes the count from 7 to 5, below the limit. Removing just one line would
    // leave the long command at the front without its "Modified:" line.
    EXPECT_EQ(lines(history),
              (std::vector<std::string>{"Modified: C1", "Modified: C2", "Modified: C3",
                                        "Modified: C4", "Modified: C5"}));
}

// ---- Label operations of named objects ------------------------------------------------------

TEST_F(LabelTest, HistoryLinesFollowTheAutoLabelSetting)
{
    LoggedObject x("X", typeSeries);
    x.addHistoryLine("GENR X=1", nullptr);
    EXPECT_EQ(x.lastHistoryLine(), "Modified: 1990 2000 // GENR X=1");
    // A sample passed as the third argument is used in place of the "1990 2000" that the fixture's
    // services supply.
    const vstring given = "1995 1996";
    x.addHistoryLine("GENR X=2", nullptr, &given);
    EXPECT_EQ(x.lastHistoryLine(), "Modified: 1995 1996 // GENR X=2");

    // With the setting off, an object without a label does not even get an empty record, and an
    // object with one keeps its last line.
    zolvinIni().autoLabel = false;
    LoggedObject y("Y", typeSeries);
    y.addHistoryLine("GENR Y=1", nullptr);
    EXPECT_EQ(y.labelRecord(), nullptr);
    x.addHistoryLine("GENR X=3", nullptr);
    EXPECT_EQ(x.lastHistoryLine(), "Modified: 1995 1996 // GENR X=2");
}

TEST_F(LabelTest, FieldsAreMadeOnDemandAndMarkTheObject)
{
    LoggedObject x("X", typeSeries);
    // The count restarts here so that only the label calls below are measured.
    services.modifiedMarks = 0;
    x.setLabelField(labelUnits, "");
    EXPECT_EQ(x.labelRecord(), nullptr); // nothing to store
    EXPECT_EQ(services.modifiedMarks, 0);
    x.setLabelField(labelSource, "Office");
    EXPECT_EQ(x.labelField(labelSource), "Office");
    EXPECT_EQ(services.modifiedMarks, 1);
    x.setLabelField(labelSource, ""); // a label exists: the field is cleared
    EXPECT_TRUE(x.labelField(labelSource).isEmpty());
    x.setLabelField(7, "ignored");
    x.setLabelField(labelLastUpdated, "ignored");
    // The two marks come from storing "Office" and from clearing it. The unknown number 7 and the
    // made-up "Last updated" line cannot be written, so they add no mark.
    EXPECT_EQ(services.modifiedMarks, 2);
    EXPECT_TRUE(x.labelField(7).isEmpty());
    EXPECT_TRUE(x.labelField(labelLastUpdated).view().starts_with("Last updated: "));

    // The first text fills the empty description, the second finds it taken and becomes a remark,
    // and the empty one adds nothing.
    x.addDescriptionOrRemark("first");
    x.addDescriptionOrRemark("second");
    x.addDescriptionOrRemark("");
    EXPECT_EQ(x.descriptionText(), "[Description] first\t[Remarks] second");

    setErrorCode(errSyntax); // nothing while an error is pending
    x.appendRemark("late");
    EXPECT_TRUE(x.descriptionText().isEmpty());
    clearError();
    // The same text as before the error shows that "late" was dropped and not merely hidden while
    // the error was pending.
    EXPECT_EQ(x.descriptionText(), "[Description] first\t[Remarks] second");
}

TEST_F(LabelTest, ClearingAndCopying)
{
    LoggedObject x("X", typeSeries), y("Y", typeSeries);
    x.appendRemark("r1");
    x.appendHistory("h1");
    y.copyLabelFrom(x.labelRecord());
    // Source and destination are the same record here, so a copy that discarded the old label
    // first would lose the very text it is to copy.
    x.copyLabelFrom(x.labelRecord()); // its own label: kept
    EXPECT_EQ(x.descriptionText(), "[Remarks] r1\t[History] h1");
    x.clearHistory();
    EXPECT_EQ(x.descriptionText(), "[Remarks] r1");
    x.clearRemarks();
    EXPECT_EQ(x.descriptionText(), "");
    EXPECT_EQ(y.descriptionText(), "[Remarks] r1\t[History] h1"); // a copy, not shared
    // A null source removes the label record altogether instead of leaving an empty one.
    y.copyLabelFrom(nullptr);
    EXPECT_EQ(y.labelRecord(), nullptr);
}

TEST_F(LabelTest, LabelFromTextReplacesTheLabel)
{
    LoggedObject x("X", typeSeries);
    x.appendRemark("old");
    // The remark "old" must be gone afterwards: the text replaces the whole label and is not
    // merged into it.
    x.setLabelFromText("[Units] kg");
    EXPECT_EQ(x.descriptionText(), "[Units] kg");
    x.setLabelFromText("");
    EXPECT_EQ(x.labelRecord(), nullptr);
    services.modifiedMarks = 0;
    // The object has no label at this point, so the untagged text becomes the description, and the
    // whole reading counts as one modification.
    x.readLabelText("Output");
    EXPECT_EQ(x.labelField(labelDescription), "Output");
    EXPECT_EQ(services.modifiedMarks, 1);
}

TEST_F(LabelTest, LinesAsTheLabelViewNumbersThem)
{
    LoggedObject x("X", typeSeries);
    x.setLabelLine(1, "described"); // past the end without a description: the description
    x.setLabelLine(5, "r1");        // past the end with one: a remark
    x.setLabelLine(9, "r2");
    x.appendHistory("h1");
    EXPECT_TRUE(x.labelLine(0).view().starts_with("Last updated: "));
    const char *expected[] = {"described", "r1", "r2", "h1", ""};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(x.labelLine(n), expected[n - 1]) << n;

    x.setLabelLine(2, "R1");
    x.setLabelLine(4, "H1");
    x.setLabelLine(3, ""); // deletes r2
    EXPECT_EQ(x.descriptionText(), "[Description] described\t[Remarks] R1\t[History] H1");
    x.setLabelLine(1, ""); // clears the description: the remarks move up
    EXPECT_EQ(x.labelLine(1), "R1");
    x.setLabelLine(0, "ignored");
    EXPECT_EQ(x.descriptionText(), "[Remarks] R1\t[History] H1");

    LoggedObject none("NONE", typeSeries);
    // Storing an empty line in an object without a label must not create a record.
    none.setLabelLine(3, "");
    EXPECT_EQ(none.labelRecord(), nullptr);
}

TEST_F(LabelTest, LinesAsTheRemarksEditorNumbersThem)
{
    LoggedObject x("X", typeSeries);
    x.appendRemark("r1");
    x.appendRemark("r2");
    x.appendHistory("h1");
    // Here numbering starts at 0 with the remarks. One empty separator line follows, then the
    // history, with no line for the date or the description.
    const char *expected[] = {"r1", "r2", "", "h1", ""};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(x.noteLine(n), expected[n]) << n;

    x.setNoteLine(2, "r3"); // the separator: a new remark
    EXPECT_EQ(x.noteLine(2), "r3");
    EXPECT_EQ(x.noteLine(4), "h1");
    x.setNoteLine(4, "H1");
    x.setNoteLine(9, "r4"); // past the history: a new remark
    x.setNoteLine(0, "");   // deletes r1
    EXPECT_EQ(x.descriptionText(), "[Remarks] r2\tr3\tr4\t[History] H1");
    x.setNoteLine(4, ""); // deletes the history line
    EXPECT_EQ(x.descriptionText(), "[Remarks] r2\tr3\tr4");
}

TEST_F(LabelTest, LabelProcedureOptions)
{
    LoggedObject x("X", typeSeries);
    using Options = std::vector<vstring>;
    // The option letter picks the field. Small letters and surrounding blanks are accepted, and a
    // text without an option is added as a remark.
    x.labelProcedure("Output", Options{"D"});
    x.labelProcedure("Office", Options{"s"});
    x.labelProcedure("kg", Options{" U "});
    x.labelProcedure("r1", Options{"R"});
    x.labelProcedure("r2", Options{});
    EXPECT_EQ(x.descriptionText(),
              "[Description] Output\t[Source] Office\t[Units] kg\t[Remarks] r1\tr2");
    x.labelProcedure("", Options{"R"}); // clears the remarks
    x.labelProcedure("", Options{"u"}); // clears the units
    EXPECT_EQ(x.descriptionText(), "[Description] Output\t[Source] Office");
    // The whole word has to match: "DX" must not be taken for D, which would clear the
    // description.
    x.labelProcedure("", Options{"DX"}); // not an option word: an empty text changes nothing
    EXPECT_EQ(x.descriptionText(), "[Description] Output\t[Source] Office");
    // C drops the record itself, while R and u above emptied one field each and left the rest.
    x.labelProcedure("", Options{"C"});
    EXPECT_EQ(x.labelRecord(), nullptr);
    x.labelProcedure("fresh", Options{"C", "D"}); // removed, then set
    EXPECT_EQ(x.descriptionText(), "[Description] fresh");
}

} // namespace
} // namespace zolvin
