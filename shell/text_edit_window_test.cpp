// text_edit_window_test.cpp: the text file window: a large file's round trip, Save As and Save
// through the file dialog, Merge at the caret, failed saves at each file call, and EDIT.
#include "shell/text_edit_window.h"

#include "command/command_interpreter.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/text_sub_window.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace zolvin {
namespace {

// Runs each test in a started shell with a scratch folder as its default path. File dialogs are
// answered from a script, so a test queues its answer before the command that asks; with none
// queued the dialog counts as cancelled.
class TextEditWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // This state is global, so it is reset here and again in TearDown to keep one test's
        // windows from reaching the next.
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        // Bare names in the queued dialog answers, such as "part.txt", resolve to this folder.
        ASSERT_TRUE(zolvinIni().setDefaultPath(vstring(folder_.path()), false));
        platform::scriptedFileDialogs().clear();
        // Without this an untitled save would fail with error 80 before any dialog is asked.
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        platform::scriptedFileDialogs().clear();
        // Windows waiting for deletion go before the base fixture takes the shell down.
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    std::string file(const std::string &name) const { return folder_.file(name); }
    static std::string contents(const std::string &path)
    {
        // Binary mode keeps the "\r\n" pairs as they are on disk, so the tests can compare exact
        // bytes.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::string &path, const std::string &text)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when the function returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    static void type(TTextEditWindow &window, std::string_view text)
    {
        TEditClient &editor = *window.textPane()->editor();
        editor.setText(text);
        // The flag is set by hand after the text, so that the window counts as changed whatever
        // setText does to it.
        editor.setModified(true);
    }

    platform::ScratchFolder folder_;
};

TEST_F(TextEditWindows, ALargeUtf8TextSurvivesSaveSaveAsAndReopening)
{
    // About 2 MB of lines with two-byte letters, one long line without breaks among them.
    std::string text;
    // The line numbers gain digits as they grow, so line lengths vary and the multi-byte letters
    // fall at shifting offsets.
    for (int line = 0; text.size() < 2'000'000; ++line)
        text +=
            "Zeile " + std::to_string(line) + " mit \xc3\xa4\xc3\xb6\xc3\xbc und \xe2\x82\xac\r\n";
    text += std::string(70'000, 'x') + "\r\n";
    write(file("big.txt"), text);
    TTextEditWindow *window = openTextEditWindow(vstring(file("big.txt")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->editorText(), text);
    EXPECT_FALSE(window->isModified());

    ASSERT_TRUE(window->saveAs(vstring(file("copy.txt"))));
    // One line break was added: the text ends in exactly two.
    EXPECT_EQ(contents(file("copy.txt")), text + "\r\n");
    EXPECT_EQ(window->getName().toStdString(), file("copy.txt"));

    TTextEditWindow *again = openTextEditWindow(vstring(file("copy.txt")));
    ASSERT_NE(again, nullptr);
    // The reopened text already ends in two line breaks, so the save below must add no third one:
    // saving again leaves the file unchanged.
    EXPECT_EQ(again->editorText(), text + "\r\n");
    ASSERT_TRUE(again->save());
    EXPECT_EQ(contents(file("copy.txt")), text + "\r\n");
}

TEST_F(TextEditWindows, UntitledSaveAsksThroughTheDialogAndCancelKeepsItUntitled)
{
    ASSERT_TRUE(executeCommandText(vstring("EDIT")));
    auto *window = dynamic_cast<TTextEditWindow *>(getActiveObjectWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isUntitled());
    type(*window, "first\r\nsecond \r\n\r\n");

    // Cancel: still untitled, still modified, nothing written.
    EXPECT_FALSE(window->save());
    // Cancelling is no error: saveToFile returns before it reaches showPendingError.
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(window->isUntitled());
    EXPECT_TRUE(window->isModified());
    ASSERT_EQ(platform::scriptedFileDialogs().requests().size(), 1u);
    // This refers into the list of requests, so it is read before the next dialog adds to that
    // list.
    const platform::FileDialogRequest &asked = platform::scriptedFileDialogs().requests().back();
    EXPECT_EQ(asked.title, "SaveAs");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].description, "Text-ASCII(*.*)");
    EXPECT_EQ(asked.filters[1].pattern, "*.prg");

    // A name typed under the text filter is kept as typed.
    platform::scriptedFileDialogs().queueAnswer({{"Notes Of Mine"}, 1, -1});
    ASSERT_TRUE(window->menuCommand(24333));
    // The blank after "second" is gone and the two closing line breaks stay: this is the
    // normalised text, not the text as typed.
    EXPECT_EQ(contents(file("Notes Of Mine")), "first\r\nsecond\r\n\r\n");
    EXPECT_EQ(window->getName().toStdString(), file("Notes Of Mine"));
    EXPECT_FALSE(window->isModified());
    // Under the program filter the extension comes in lower case.
    platform::scriptedFileDialogs().queueAnswer({{"run"}, 2, -1});
    // The 2 in the answer picks the second filter, *.prg, so "run" is saved as "run.prg".
    ASSERT_TRUE(window->menuCommand(24334));
    EXPECT_EQ(contents(file("run.prg")), "first\r\nsecond\r\n\r\n");
}

TEST_F(TextEditWindows, MergeInsertsTheChosenFileAtTheCaret)
{
    write(file("part.txt"), "inserted\r\n");
    TTextEditWindow *window = openTextEditWindow(vstring());
    ASSERT_NE(window, nullptr);
    type(*window, "before|after");
    // "before|" is seven characters long, so the caret stands right behind the bar.
    window->textPane()->editor()->setSelection(7, 7);
    platform::scriptedFileDialogs().queueAnswer({{"part.txt"}, 1, -1});
    ASSERT_TRUE(window->menuCommand(225));
    EXPECT_EQ(window->editorText(), "before|inserted\r\nafter");
    EXPECT_TRUE(platform::scriptedFileDialogs().requests().back().isOpen);

    // A missing file: the error is shown, the text stays.
    platform::scriptedFileDialogs().queueAnswer({{"missing.txt"}, 1, -1});
    // The command still returns true, because the id is known even though the merge failed. merge
    // has already shown the error, so none is pending afterwards.
    ASSERT_TRUE(window->menuCommand(225));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(window->editorText(), "before|inserted\r\nafter");
}

TEST_F(TextEditWindows, ASaveFailingAtAnyFileCallLeavesTheOldFileAndTheEditorModified)
{
    write(file("kept.txt"), "old text\r\n");
    TTextEditWindow *window = openTextEditWindow(vstring(file("kept.txt")));
    ASSERT_NE(window, nullptr);
    platform::RecordingFileSystemCalls calls;
    // Installed only after the window was opened, so the calls made by reading the file are not
    // counted.
    const platform::ScopedFileSystemCalls installed(calls);
    type(*window, "new text");
    ASSERT_TRUE(window->save());
    // A first save without failures tells how many file calls there are; the loop below then fails
    // each position in turn.
    const int callsOfASave = calls.count(platform::FsOperation::any);
    ASSERT_GT(callsOfASave, 2);
    write(file("kept.txt"), "old text\r\n");
    int failures = 0;
    for (int n = 1; n <= callsOfASave; ++n) {
        SCOPED_TRACE(n);
        // A successful save clears the modified flag, so the changed state is set up again for
        // each round.
        type(*window, "new text");
        // Counting starts afresh, so n means the nth call of this save.
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, EIO);
        const bool saved = window->save();
        if (!calls.failureHappened())
            continue;
        // A pending error would make the next writeFile return false at once, without any file
        // call.
        clearError();
        if (saved) {
            // A failure after the file was replaced (syncing its folder) is not a lost save.
            EXPECT_EQ(contents(file("kept.txt")), "new text\r\n\r\n");
            // The old text is put back so that the next round can tell whether its save replaced
            // the file.
            write(file("kept.txt"), "old text\r\n");
            continue;
        }
        ++failures;
        EXPECT_EQ(contents(file("kept.txt")), "old text\r\n");
        // writeFile must have restored the flag, or closing the window could lose the text
        // unnoticed.
        EXPECT_TRUE(window->isModified());
        EXPECT_EQ(window->editorText(), "new text");
    }
    // Guards against a loop in which every round was skipped or saved and the checks above never
    // ran.
    EXPECT_GT(failures, 0);
}

TEST_F(TextEditWindows, TheFileMenuOpensThroughTheDialogOfItsKind)
{
    write(file("notes.txt"), "from the menu\r\n");
    // File: Open: Text File lists the text entry first; the chosen file opens in a text window.
    platform::scriptedFileDialogs().queueAnswer({{"notes.txt"}, 1, -1});
    frame().dispatchCommand(24344);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(platform::scriptedFileDialogs().requests().size(), 1u);
    EXPECT_EQ(platform::scriptedFileDialogs().requests()[0].filters[0].description, "Text-ASCII");
    auto *window = dynamic_cast<TTextEditWindow *>(getActiveObjectWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->editorText(), "from the menu\r\n");
    // File: New: Text File opens an untitled one; File: Open: Program lists programs first
    // and Cancel opens nothing.
    frame().dispatchCommand(24331);
    window = dynamic_cast<TTextEditWindow *>(getActiveObjectWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isUntitled());
    // No answer is queued, so this dialog is cancelled, and the untitled window from the step
    // before stays active.
    frame().dispatchCommand(24343);
    EXPECT_EQ(platform::scriptedFileDialogs().requests().back().filters[0].description,
              "Program(*.prg)");
    EXPECT_EQ(getActiveObjectWindow(), window);
}

TEST_F(TextEditWindows, FindReplaceAndFindNextWorkOnTheEditor)
{
    TTextEditWindow *window = openTextEditWindow(vstring());
    ASSERT_NE(window, nullptr);
    type(*window, "smpl 1 5\r\nSMPL 2 6\r\n");
    TEditClient &editor = *window->textPane()->editor();
    // The script types into field 1152 of the dialog and presses button 1.
    driver.dialogs().script("FindText").type(1152, "smpl").press(1);
    ASSERT_TRUE(window->menuCommand(24351));
    EXPECT_EQ(editor.selection(), (platform::Selection{0, 4}));
    // Find Next repeats the search without a dialog.
    ASSERT_TRUE(window->menuCommand(24353));
    // The first line is eight characters plus "\r\n", so the second begins at 10 and the match
    // ends at 14. It also shows that the search ignores case.
    EXPECT_EQ(editor.selection(), (platform::Selection{10, 14}));
    driver.dialogs().script("ReplaceText").type(1152, "smpl").type(1153, "sample").press(1);
    ASSERT_TRUE(window->menuCommand(24352));
    // The selection stood on the second match, yet the first is replaced too, so the replacement
    // covers the whole text.
    EXPECT_EQ(window->editorText(), "sample 1 5\r\nsample 2 6\r\n");
    EXPECT_EQ(platform::statusText(), "2 replaced");
    driver.dialogs().script("FindText").type(1152, "missing").press(1);
    ASSERT_TRUE(window->menuCommand(24351));
    // A failed search is reported in the status line, and the command still counts as taken.
    EXPECT_EQ(platform::statusText(), "Cannot find \"missing\"");
}

TEST_F(TextEditWindows, BatchInputNeverAsksForAName)
{
    TTextEditWindow *window = openTextEditWindow(vstring());
    ASSERT_NE(window, nullptr);
    type(*window, "text");
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(window->save());
    // No program is running yet, so the check for available dialogs decides.
    EXPECT_EQ(errorCode(), 80);
    // saveToFile returns at once while an error is pending, so the old code 80 would still be
    // there at the next check.
    clearError();
    programState().programRunning = true;
    EXPECT_FALSE(window->save());
    // Dialogs are still unavailable here, but the running program is tested first and decides the
    // code.
    EXPECT_EQ(errorCode(), 465);
    clearError();
    // The program state is shared, so the flag is not left set for later tests.
    programState().programRunning = false;
    EXPECT_TRUE(platform::scriptedFileDialogs().requests().empty());
}

} // namespace
} // namespace zolvin
