// text_sub_window_test.cpp: the text pane's stored text, appended lines and encrypted display,
// and the text object's window through the commands.
#include "shell/text_sub_window.h"

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "output/print_options.h"
#include "output/text_object.h"
#include "output/text_printing.h"
#include "platform/testing/scratch_folder.h"
#include "shell/edit_client.h"
#include "shell/nob_window.h"
#include "shell/print_setup_dialog.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A pane outside any window over a text of its own, which goes with the pane.
struct LonePane {
    // The text is declared before the pane, so it exists when the pane takes its address. Nothing
    // here runs SetupWindow, so the text does not yet know its pane; a test that needs the link
    // calls setShownPane itself.
    LonePane() : text(*new TextObject(0)), pane(std::make_unique<TTextSubWindow>(nullptr, &text)) {}
    // Stands in for typing. setText alone leaves the modified flag clear, and storeText(false)
    // would then return without copying anything.
    void edit(std::string_view shown)
    {
        pane->editor()->setText(shown);
        pane->editor()->setModified(true);
    }
    TextObject &text;
    std::unique_ptr<TTextSubWindow> pane;
};

TEST(TextPane, StoredTextEndsInExactlyTwoLineBreaks)
{
    struct Case {
        std::string edited;
        std::string stored;
    };
    // In the first case 14 bytes shrink to the 3 of "abc", then four break bytes make 7. A tab is
    // dropped only at the end, so "x\ty" keeps its own. The last case gives its length, 5, because
    // a plain literal would end at the zero byte; the text is cut there to "ab".
    const Case cases[] = {
        {"abc   \r\n  \r\n\r\n", "abc\r\n\r\n"},
        {"   ", " \r\n\r\n"},
        {"", "\r\n\r\n"},
        // Bytes of 128 and more are letters, never trailing blanks.
        {"Gr\xc3\xb6\xc3\x9f"
         "e \r\n",
         "Gr\xc3\xb6\xc3\x9f"
         "e\r\n\r\n"},
        {"zwei \xc3\xa9", "zwei \xc3\xa9\r\n\r\n"},
        {"x\ty\t\x01", "x\ty\r\n\r\n"},
        {std::string("ab\0cd", 5), "ab\r\n\r\n"},
    };
    // Each case gets a new pane and text, so no flag set by an earlier store can make a later
    // check pass.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited);
        LonePane lone;
        lone.edit(c.edited);
        ASSERT_TRUE(lone.pane->storeText(false));
        EXPECT_EQ(std::string(lone.text.view()), c.stored);
        EXPECT_EQ(lone.text.length(), static_cast<int>(c.stored.size()));
        EXPECT_TRUE(lone.text.unsavedChanges());
        EXPECT_FALSE(lone.pane->editor()->isModified());
    }
}

TEST(TextPane, StoresOnlyAChangeUnlessForced)
{
    LonePane lone;
    ASSERT_TRUE(lone.text.setText("old\r\n\r\n"));
    lone.pane->editor()->setText("new");
    // The modified flag is clear, so this reports success but returns before it touches the text
    // or its unsaved flag.
    ASSERT_TRUE(lone.pane->storeText(false));
    EXPECT_EQ(lone.text.view(), "old\r\n\r\n");
    EXPECT_FALSE(lone.text.unsavedChanges());
    ASSERT_TRUE(lone.pane->storeText(true));
    EXPECT_EQ(lone.text.view(), "new\r\n\r\n");
    // The text object reads the editor through its pane.
    lone.edit("again");
    // The text has no link to its pane yet, so it can only give what was last stored. Once linked
    // below, it gives the edit, normalised in the same way.
    EXPECT_EQ(lone.text.textForm(false).toStdString(), "new\r\n\r\n");
    lone.text.setShownPane(lone.pane.get());
    EXPECT_EQ(lone.text.textForm(false).toStdString(), "again\r\n\r\n");
}

TEST(TextPane, EncryptedDisplayNeverReachesTheText)
{
    LonePane lone;
    lone.edit("secret line");
    lone.pane->showEncrypted();
    // Setting the display stored what was edited first.
    EXPECT_EQ(lone.text.view(), "secret line\r\n\r\n");
    EXPECT_EQ(lone.pane->editor()->text(), encryptedProgramText);
    // setEditorText swaps its argument for the placeholder, whatever it is given.
    lone.pane->setEditorText("other");
    EXPECT_EQ(lone.pane->editor()->text(), encryptedProgramText);
    // This writes to the editor directly, past the pane's guard. Even a forced store then only
    // puts the placeholder back and returns true before it reaches the text.
    lone.edit("typed over");
    ASSERT_TRUE(lone.pane->storeText(true));
    EXPECT_EQ(lone.text.view(), "secret line\r\n\r\n");
    EXPECT_EQ(lone.pane->editor()->text(), encryptedProgramText);
}

// Lines printed by the last print, through the installed printer.
std::vector<std::string> printedLines;

// Collects the lines instead of printing them. They go to a global list because the print owns the
// printer through a unique_ptr, so the test has no printer left to ask.
class LinePrinter final : public TextPrinter {
public:
    bool startDocument(const vstring &, bool) override { return true; }
    // With a line height of 10 and a width of one unit per byte, the short texts here come nowhere
    // near the page's limits, so neither wrapping nor a page change affects the lines.
    PageArea pageArea() const override { return {0, 0, 1000, 100000}; }
    int lineHeight() const override { return 10; }
    int textWidth(std::string_view text) const override { return static_cast<int>(text.size()); }
    void newPage() override {}
    void printTextAt(int, int, std::string_view text) override { printedLines.emplace_back(text); }
    bool endDocument() override { return true; }
};

TEST(TextPane, PrintsWhatTheEditorShowsUnlessTheDisplayIsEncrypted)
{
    // No question for print options here: the print setup has its own tests.
    installPrintOptionsAsker(nullptr);
    installTextPrinterFactory(
        []() -> std::unique_ptr<TextPrinter> { return std::make_unique<LinePrinter>(); });
    LonePane lone;
    lone.edit("shown \r\nlines");
    printedLines.clear();
    lone.pane->print("T");
    // The space after "shown" stays because only the end of the whole text is trimmed. The empty
    // third entry comes from the two line breaks that storeText adds.
    EXPECT_EQ(printedLines, (std::vector<std::string>{"shown ", "lines", ""}));

    lone.pane->showEncrypted();
    lone.edit("typed later");
    printedLines.clear();
    // storeText succeeds without copying, so the print uses the text stored when the display was
    // switched, not "typed later".
    lone.pane->print("T");
    EXPECT_EQ(printedLines, (std::vector<std::string>{"shown ", "lines", ""}));
    // Printer factory and options asker outlive this test, so both are put back for the tests that
    // follow. The checks above are EXPECTs, so a failed one still gets here.
    installTextPrinterFactory(nullptr);
    installPrintSetup();
}

TEST(TextPane, AppendedLineStartsOnANewLineOnlyAfterText)
{
    struct Case {
        const char *before;
        const char *after;
    };
    // appendLine looks two bytes before the end. For "abc" that is 'b', so a break goes in first;
    // for "abc\r\n" it is '\r', 13, so none does. In the last case it is 0xc3, which counts as
    // text only because the byte is compared unsigned.
    const Case cases[] = {
        {"abc", "abc\r\nnext\r\n"},
        {"abc\r\n", "abc\r\nnext\r\n"},
        {"", "next\r\n"},
        {"a\r\n\r\n", "a\r\n\r\nnext\r\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9\r\nnext\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        LonePane lone;
        lone.pane->editor()->setText(c.before);
        lone.pane->appendLine("next");
        EXPECT_EQ(lone.pane->editor()->text(), c.after);
    }
    // Lines shown through the text go to its pane's editor, not into the text.
    LonePane lone;
    lone.text.setShownPane(lone.pane.get());
    lone.text.appendLineShown(vstring("shown"));
    EXPECT_EQ(lone.pane->editor()->text(), "shown\r\n");
    // appendLine changes the editor alone; the text would get the line only at the next store.
    EXPECT_EQ(lone.text.length(), 0);
}

TEST(TextPane, InsertsAnotherTextAtTheCaret)
{
    LonePane lone;
    lone.pane->editor()->setText("ab");
    // An empty selection is a plain caret, so the insertion between "a" and "b" replaces nothing.
    lone.pane->editor()->setSelection(1, 1);
    TextObject merged;
    merged.appendLine("x");
    lone.pane->insertText(&merged);
    EXPECT_EQ(lone.pane->editor()->text(), "ax\r\nb");
    lone.pane->insertText(nullptr);
    EXPECT_EQ(lone.pane->editor()->text(), "ax\r\nb");
}

class TextWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        // SAVE and LOAD name no folder, so the default path keeps their files in the scratch
        // folder.
        ASSERT_TRUE(zolvinIni().setDefaultPath(vstring(folder_.path()), false));
        // text() uses the current workfile without a null check, so one must exist before any test
        // body runs.
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 5")));
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static TextObject *text(const char *name)
    {
        // Null when there is no such object or it is not a text, so callers check before use.
        return dynamic_cast<TextObject *>(
            currentWorkfile()->findObject(vstring(name), typeText, false));
    }
    static TTextSubWindow *paneOf(TextObject &text)
    {
        auto *window = dynamic_cast<TBaseWindow *>(text.window());
        return window ? dynamic_cast<TTextSubWindow *>(window->pane()) : nullptr;
    }

    platform::ScratchFolder folder_;
};

TEST_F(TextWindows, TextObjectOpensInAnEditorAndFreezeTakesTheEditedText)
{
    ASSERT_TRUE(executeCommandText(vstring("TEXT T1")));
    TextObject *t1 = text("T1");
    ASSERT_NE(t1, nullptr);
    TTextSubWindow *pane = paneOf(*t1);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->paneKind(), textPane);
    EXPECT_EQ(t1->shownPane(), pane);

    pane->editor()->setText("first line\r\nsecond  ");
    pane->editor()->setModified(true);
    // The edit is still only in the editor, so the command has to have it stored first. That is
    // why T1 itself changes too, with the two trailing spaces gone.
    ASSERT_TRUE(executeCommandText(vstring("FREEZE(T2) T1")));
    TextObject *t2 = text("T2");
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->view(), "first line\r\nsecond\r\n\r\n");
    EXPECT_EQ(t1->view(), "first line\r\nsecond\r\n\r\n");

    // Edited again, the text reaches the saved workfile.
    pane->editor()->setText("kept");
    // The earlier store cleared the flag, so the new edit has to set it again.
    pane->editor()->setModified(true);
    ASSERT_TRUE(executeCommandText(vstring("SAVE keep")));
    // Closing everything makes LOAD read the saved file. The pane, t1 and t2 must not be used from
    // here on, so T1 is looked up again by name.
    openWorkfiles().removeAll();
    platform::deleteCondemnedWindows();
    ASSERT_TRUE(executeCommandText(vstring("LOAD keep")));
    ASSERT_NE(text("T1"), nullptr);
    EXPECT_EQ(text("T1")->view(), "kept\r\n\r\n");
}

TEST_F(TextWindows, AnUntitledTextGoesWithItsWindow)
{
    ASSERT_TRUE(executeCommandText(vstring("TEXT")));
    // An untitled text has no name to look up, so it is reached through the active window.
    auto *window = dynamic_cast<TBaseWindow *>(getActiveObjectWindow());
    ASSERT_NE(window, nullptr);
    auto *pane = dynamic_cast<TTextSubWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    pane->editor()->setText("never stored");
    pane->editor()->setModified(true);
    // The window drops the text when it goes; its pane goes after it
    // without reaching the text again (the checking build sees any read).
    window->CloseWindow();
    platform::deleteCondemnedWindows();
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
