// find_dialog_test.cpp: searches over an editor's text: case, whole words, Find Next wrapping
// round, Replace All, and the dialogs' records.
#include "platform/ui/find_dialog.h"

#include "platform/ui/rich_edit.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

// Tests the searches on plain strings first, then on an editor whose selection and text show the
// effect, and last the dialogs driven by a script. The table here sets the case and whole word
// flags and the start position, and expects the index of the match or -1.
TEST(FindInText, CaseAndWholeWords)
{
    struct Case {
        const char *text;
        const char *what;
        int matchCase;
        int wholeWord;
        int from;
        int found;
    };
    // The first line with its "\r\n" takes 10 characters, so the second "smpl" starts at 10. In
    // "series xs x" the "x" at 7 touches an "s", which leaves the one at 10. The split literal
    // keeps the "e" from being read as a further hex digit of \x9f.
    const Case cases[] = {
        {"Smpl 1 5\r\nsmpl 2 6", "smpl", 0, 0, 0, 0},
        {"Smpl 1 5\r\nsmpl 2 6", "smpl", 1, 0, 0, 10},
        {"Smpl 1 5\r\nsmpl 2 6", "smpl", 0, 0, 1, 10},
        {"series xs x", "x", 0, 1, 0, 10},
        {"x_1 x", "x", 0, 1, 0, 4},
        {"gr\xc3\xb6\xc3\x9f"
         "e",
         "e", 0, 1, 0, -1}, // a letter outside ASCII is part of a word
        {"abc", "", 0, 0, 0, -1},
        {"abc", "abcd", 0, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what);
        SearchRecord record;
        record.findWhat = c.what;
        record.matchCase = c.matchCase;
        record.wholeWord = c.wholeWord;
        EXPECT_EQ(findInText(c.text, record, c.from), c.found);
    }
}

TEST(FindInText, FindNextWrapsAndReplaceAllReplacesEachMatchOnce)
{
    RichEdit editor(nullptr, 1);
    editor.setText("ab ab ab");
    SearchRecord record;
    record.findWhat = "ab";
    ASSERT_TRUE(findNext(editor, record));
    EXPECT_EQ(editor.selection(), (Selection{0, 2}));
    ASSERT_TRUE(findNext(editor, record));
    EXPECT_EQ(editor.selection(), (Selection{3, 5}));
    ASSERT_TRUE(findNext(editor, record));
    EXPECT_EQ(editor.selection(), (Selection{6, 8}));
    // The search from 8, the end of the text, finds nothing, so the one from 0 gives the first
    // match again.
    ASSERT_TRUE(findNext(editor, record)); // round to the top
    EXPECT_EQ(editor.selection(), (Selection{0, 2}));
    record.findWhat = "zz";
    EXPECT_FALSE(findNext(editor, record));
    // A failed search leaves the selection where it was.
    EXPECT_EQ(editor.selection(), (Selection{0, 2}));

    // A replacement holding the pattern is not replaced again.
    record.findWhat = "ab";
    record.replaceWith = "xaby";
    // Matches are found at 0, 5 and 10, as each replacement moves the rest two places on.
    EXPECT_EQ(replaceAll(editor, record), 3);
    EXPECT_EQ(editor.text(), "xaby xaby xaby");
    EXPECT_TRUE(editor.isModified());
}

TEST(FindDialogs, TheRecordsComeFromTheFields)
{
    registerFindTemplates();
    SearchRecord record;
    // The controls are addressed by their template ids; 1 is the button that accepts.
    scriptedDialogs()
        .script("ReplaceText")
        .type(1152, "old")
        .type(1153, "new")
        .check(1041)
        .press(1);
    ReplaceTextDialog replace(nullptr, record);
    EXPECT_EQ(replace.Execute(), 1);
    EXPECT_EQ(record.findWhat, "old");
    EXPECT_EQ(record.replaceWith, "new");
    EXPECT_EQ(record.matchCase, 1);
    EXPECT_EQ(record.wholeWord, 0);
    // Cancel keeps the record.
    FindTextDialog find(nullptr, record);
    // No script was set up for this dialog, and it ends with 2, the id of Cancel.
    EXPECT_EQ(find.Execute(), 2);
    EXPECT_EQ(record.findWhat, "old");
}

} // namespace
} // namespace zolvin::platform
