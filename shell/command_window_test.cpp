// command_window_test.cpp: batch input stops as a running program does, an exception escaping a
// line becomes a shown error after which the session goes on, and the command window's editing:
// Enter, older lines, trimming, soft wraps, Down arrow, Esc, paste, the guards and Save.
#include "shell/command_window.h"

#include "command/command_interpreter.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/busy.h"
#include "platform/ui/resources.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/shell_state.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Lines go to a stand-in for the command road: "ok" succeeds, "bad" fails
// with error 2, "silent" with 999, "break" with the user break (1), "late"
// succeeds with a break arriving just after it (past its last check), "oom"
// throws std::bad_alloc, "throw" a std::runtime_error and "EXIT" asks the
// program to end; every line run is recorded.
class CommandWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        ErrorLog::setMaximum(1);
        ErrorLog::reset();
        platform::scriptedQuestions().clearAsked();
        setCommandLineHandler([this](const vstring &line) {
            const std::string text = line.toStdString();
            ran.push_back(text);
            programState().commandInProgress = true; // left set when a throw abandons the line
            if (text == "bad")
                setErrorWithText(errIllegalCommand, line, vstring());
            else if (text == "silent")
                setErrorCode(errSilent);
            else if (text == "break")
                setErrorCode(errUserBreak);
            else if (text == "late")
                platform::requestBreak();
            else if (text == "oom")
                throw std::bad_alloc();
            else if (text == "throw")
                throw std::runtime_error("vector too long");
            else if (text == "EXIT")
                requestProgramExit();
            programState().commandInProgress = false;
            if (errorPending())
                showCommandError();
        });
    }
    void TearDown() override
    {
        setCommandLineHandler(nullptr);
        clearProgramExitRequest();
        ErrorLog::setMaximum(1);
        ErrorLog::reset();
        programState() = ProgramState{};
        clearError();
    }

    // Runs the lines as batch input with the limit of failed lines; answers the exit status.
    int runBatch(const std::string &lines, BatchErrorLimit limit = {})
    {
        std::istringstream input(lines);
        return runCommandWindow(input, false, limit);
    }
    static std::string lastShown()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        std::string text = asked.empty() ? std::string() : asked.back().text;
        std::erase(text, '\r');
        return text;
    }

    std::vector<std::string> ran; // the lines the road was given, in order
};

TEST_F(CommandWindow, BatchInputStopsWhereAProgramWould)
{
    struct Case {
        const char *input;
        unsigned maximum; // the batch run's limit of failed lines (--max-errors)
        std::vector<std::string> ran;
        int status;
    };
    const Case cases[] = {
        {"ok\nok\n", 1, {"ok", "ok"}, 0},
        // The first failure ends the run, the last line failing no differently.
        {"ok\nbad\nok\n", 1, {"ok", "bad"}, 1},
        {"bad\n", 1, {"bad"}, 1},
        // Below the maximum the run goes on to the end; reaching it stops.
        {"bad\nok\nbad\nok\n", 3, {"bad", "ok", "bad", "ok"}, 1},
        {"bad\nbad\nbad\nok\n", 3, {"bad", "bad", "bad"}, 1},
        // A fatal code stops at once: the user break, out of memory.
        {"break\nok\n", 3, {"break"}, 1},
        // A break between two lines stops the run before the next one runs.
        {"ok\nlate\nok\nok\n", 3, {"ok", "late"}, 1},
        {"oom\nok\n", 3, {"oom"}, 1},
        // An internal error (an exception no layer caught, here) fails its
        // line only: it counts as one failure toward the maximum.
        {"throw\nok\nbad\nok\n", 3, {"throw", "ok", "bad", "ok"}, 1},
        {"throw\nthrow\nok\n", 2, {"throw", "throw"}, 1},
        {"throw\nok\n", 1, {"throw"}, 1},
        // 999 is not counted.
        {"silent\nok\n", 1, {"silent", "ok"}, 0},
        // EXIT ends the run; a failed line before it still fails the run.
        {"ok\nEXIT\nbad\n", 1, {"ok", "EXIT"}, 0},
        {"bad\nEXIT\nok\n", 2, {"bad", "EXIT"}, 1},
    };
    for (const Case &c : cases) {
        ran.clear();
        clearProgramExitRequest();
        EXPECT_EQ(runBatch(c.input, {c.maximum, 0}), c.status) << c.input;
        EXPECT_EQ(ran, c.ran) << c.input;
    }
}

// The limit of batch input is its own: the error log's maximum, which
// programs stop by, neither raises it nor is changed by it; a failure
// counted before the input (a failed start-up file) counts toward it.
TEST_F(CommandWindow, BatchLimitIsApartFromTheProgramLimit)
{
    ErrorLog::setMaximum(5);
    EXPECT_EQ(runBatch("bad\nok\n"), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"bad"}));
    EXPECT_EQ(ErrorLog::maximum(), 5);

    ran.clear();
    ErrorLog::setMaximum(1);
    EXPECT_EQ(runBatch("bad\nok\nbad\nok\n", {3, 0}), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"bad", "ok", "bad", "ok"}));
    EXPECT_EQ(ErrorLog::maximum(), 1);

    ran.clear();
    EXPECT_EQ(runBatch("ok\nbad\nok\n", {2, 1}), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "bad"}));
}

TEST_F(CommandWindow, EscapedExceptionIsShownAndTheSessionGoesOn)
{
    const unsigned before = shownCommandErrorCount();
    EXPECT_TRUE(runCommandLine(vstring("oom")));
    EXPECT_EQ(shownCommandErrorCount(), before + 1);
    EXPECT_EQ(lastShownCommandErrorCode(), errOutOfMemory);
    EXPECT_EQ(lastShown(), "Out of memory");
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(programState().commandInProgress);

    EXPECT_TRUE(runCommandLine(vstring("throw")));
    EXPECT_EQ(lastShownCommandErrorCode(), errInternal);
    EXPECT_NE(lastShown().find("vector too long"), std::string::npos) << lastShown();

    // The next line runs as usual.
    EXPECT_TRUE(runCommandLine(vstring("ok")));
    EXPECT_EQ(shownCommandErrorCount(), before + 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"oom", "throw", "ok"}));
}

// The command window in the window harness: lines typed into its pane and
// Enter pressed, as the user would.
class CommandWindowEditing : public CommandWindow {
protected:
    void SetUp() override
    {
        CommandWindow::SetUp();
        client.moveWindow(0, 0, 2100, 400);
        window.moveWindow(0, 0, 2000, 200);
        ASSERT_TRUE(client.Create());
        ASSERT_TRUE(window.Create());
        edit = window.pane();
        ASSERT_NE(edit, nullptr);
    }
    void TearDown() override
    {
        client.Destroy();
        CommandWindow::TearDown();
    }
    // The text with its CR LF line breaks shown as '|'.
    std::string shownText() const
    {
        std::string text = edit->text();
        std::string shown;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (text.compare(at, 2, "\r\n") == 0) {
                shown += '|';
                ++at;
            } else {
                shown += text[at];
            }
        return shown;
    }
    // Puts the text ('|' for CR LF) in the pane with the caret at the position.
    void setText(const std::string &shown, int caret)
    {
        std::string text;
        for (char c : shown)
            text += c == '|' ? std::string("\r\n") : std::string(1, c);
        edit->setText(text);
        edit->setSelection(caret, caret);
    }
    void press(int character)
    {
        driver.typeCharacter(*edit, character);
        driver.pump();
    }
    void pressKey(int key)
    {
        driver.pressKey(*edit, key);
        driver.pump();
    }

    platform::TestDriver driver;
    platform::MdiClient client;                                         // the window's owner
    zolvin::CommandWindow &window = *new zolvin::CommandWindow(client); // no frame: not docked
    TEditClient *edit = nullptr;
};

TEST_F(CommandWindowEditing, EnterRunsTheLineUnderTheCaret)
{
    struct Case {
        const char *what;
        const char *text; // '|' for CR LF
        int caret;
        const char *after;
        int caretAfter;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"last line", "ls", 2, "ls|", 4, {"ls"}},
        {"caret inside the last line", "ok", 0, "ok|", 4, {"ok"}},
        {"older line", "ls|dir|", 1, "ls|dir|ls|", 13, {"ls"}},
        {"older line, empty lines after", "ls|dir|||", 0, "ls|dir|ls|||", 13, {"ls"}},
        {"line just above the empty last line", "ls|", 0, "ls|", 4, {"ls"}},
        {"empty last line after a line", "ls|", 4, "ls||", 6, {}},
        {"second empty line", "ls||", 6, "ls||", 6, {}},
        {"empty text", "", 0, "", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        setText(c.text, c.caret);
        press(platform::keyReturn);
        EXPECT_EQ(shownText(), c.after);
        EXPECT_EQ(edit->caret(), c.caretAfter);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST_F(CommandWindowEditing, SoftWrappedLinesRunWhole)
{
    // Ten characters a display line: "abcdefghijklmnopqrstuvwxy" takes three.
    edit->moveWindow(0, 0, 10 * edit->characterWidth(), 100);
    ASSERT_EQ(edit->wrapColumns(), 10);
    for (int caret : {3, 12, 25}) {
        SCOPED_TRACE(caret);
        ran.clear();
        setText("abcdefghijklmnopqrstuvwxy", caret);
        press(platform::keyReturn);
        EXPECT_EQ(ran, std::vector<std::string>{"abcdefghijklmnopqrstuvwxy"});
        EXPECT_EQ(shownText(), "abcdefghijklmnopqrstuvwxy|");
    }
    // An older wrapped line, from its second display line.
    ran.clear();
    setText("abcdefghijklmno|x|", 12);
    press(platform::keyReturn);
    EXPECT_EQ(ran, std::vector<std::string>{"abcdefghijklmno"});
    EXPECT_EQ(shownText(), "abcdefghijklmno|x|abcdefghijklmno|");
}

TEST_F(CommandWindowEditing, LongTextIsTrimmedAndLongLinesAreRefused)
{
    // The last line starts at 30,000: the first 30,000 - 24,576 = 5,424
    // characters go, the last line stays.
    std::string text;
    while (text.size() < 30000)
        text += std::string(98, 'a') + "\r\n";
    ASSERT_EQ(text.size(), 30000u);
    text += "last";
    edit->setText(text);
    edit->setSelection(-1, -1);
    edit->setSelection(edit->textLength(), edit->textLength());
    press(platform::keyReturn);
    EXPECT_EQ(ran, std::vector<std::string>{"last"});
    EXPECT_EQ(edit->textLength(), 30000 - 5424 + 4 + 2);
    EXPECT_EQ(edit->text().substr(0, 6), std::string(6, 'a')); // 5424 = 54 x 100 + 24
    EXPECT_EQ(edit->text().substr(edit->textLength() - 6), "last\r\n");

    // Over 4,000 characters: not run, error 242 with the length.
    ran.clear();
    const std::string tooLong(4001, 'x');
    setText(tooLong, 4001);
    const unsigned shownBefore = shownCommandErrorCount();
    press(platform::keyReturn);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(shownCommandErrorCount(), shownBefore + 1);
    EXPECT_EQ(lastShownCommandErrorCode(), errStatementTooLong);
    EXPECT_NE(lastShown().find("4001 characters"), std::string::npos) << lastShown();
    EXPECT_FALSE(errorPending());
    // 4,000 characters run.
    const std::string longest(4000, 'y');
    setText(longest, 0);
    press(platform::keyReturn);
    EXPECT_EQ(ran, std::vector<std::string>{longest});
}

TEST_F(CommandWindowEditing, ManyEnteredLinesKeepOnlyTheNewestText)
{
    // Lines entered one after another, as batch input does: before each Enter
    // the text before the last display line is cut to its last 24,576
    // characters (the oldest go, a line in part), so the window holds a
    // bounded text that is the tail of everything entered, laid out as the
    // same text afresh.
    edit->moveWindow(0, 0, 10 * edit->characterWidth(), 100); // wraps at 10
    std::string entered;                                      // every line with its CR LF
    for (int i = 0; i < 4000; ++i) {
        const std::string line = "s" + std::to_string(i) + std::string(i % 23, '_');
        window.enterLine(line);
        entered += line + "\r\n";
        // The line's last display line starts this far into it.
        const std::size_t wrapped = (line.size() - 1) / 10 * 10;
        const std::size_t kept = std::min(entered.size(), 24576 + line.size() - wrapped + 2);
        ASSERT_EQ(edit->text(), entered.substr(entered.size() - kept)) << "line " << i;
    }
    ASSERT_EQ(ran.size(), 4000u);
    EXPECT_EQ(ran.back(), "s3999" + std::string(3999 % 23, '_'));
    EXPECT_EQ(edit->caret(), edit->textLength());

    platform::RichEdit fresh(nullptr, 2);
    ASSERT_TRUE(fresh.Create());
    fresh.moveWindow(0, 0, 10 * fresh.characterWidth(), 100);
    fresh.setText(edit->text());
    ASSERT_EQ(edit->lineCount(), fresh.lineCount());
    for (int line = 0; line < fresh.lineCount(); ++line) {
        ASSERT_EQ(edit->lineStart(line), fresh.lineStart(line)) << line;
        ASSERT_EQ(edit->lineLength(line), fresh.lineLength(line)) << line;
    }
}

// The wheel scrolls the pane's lines back three a notch; typing shows the
// caret's line again.
TEST_F(CommandWindowEditing, TheWheelScrollsBackAndTypingReturnsToTheCaret)
{
    std::string lines;
    for (int k = 1; k <= 40; ++k)
        lines += "line " + std::to_string(k) + "|";
    setText(lines, static_cast<int>(lines.size()) + 40); // past the end: the caret at the end
    driver.paintOf(*edit);
    const int following = edit->firstVisibleLine();
    ASSERT_GT(following, 6);
    driver.turnWheel(*edit, 2 * platform::wheelDelta);
    driver.pump();
    driver.paintOf(*edit);
    EXPECT_EQ(edit->firstVisibleLine(), following - 6);
    press('x');
    driver.paintOf(*edit);
    EXPECT_EQ(edit->firstVisibleLine(), following);
}

TEST_F(CommandWindowEditing, DownArrowEscAndPaste)
{
    setText("ls|dir", 4);
    pressKey(platform::keyDown);
    EXPECT_EQ(shownText(), "ls|dir|");
    EXPECT_EQ(edit->caret(), 9);
    pressKey(platform::keyDown); // an empty last line: the caret only moves
    EXPECT_EQ(shownText(), "ls|dir|");
    setText("ls|dir|x", 0);
    pressKey(platform::keyDown); // not on the last line: nothing
    EXPECT_EQ(shownText(), "ls|dir|x");

    setText("ls|dir|x", 5);
    press(platform::keyEscape);
    EXPECT_EQ(shownText(), "ls||x");
    EXPECT_TRUE(ran.empty());

    // Formatted text arrives as its plain text.
    platform::emptyClipboard();
    platform::setClipboardData(platform::clipboardRichTextFormat, "{\\rtf1 {\\b bold}}");
    platform::setClipboardData(platform::clipboardTextFormat, "bold");
    setText("show ", 5);
    driver.chooseMenuCommand(*edit, 24324);
    driver.pump();
    EXPECT_EQ(shownText(), "show bold");
    // Paste chosen from the right button's edit popup does the same.
    shellState().viewEqMenu = platform::loadMenu("ViewEq");
    ASSERT_TRUE(shellState().viewEqMenu);
    setText("show ", 5);
    driver.choosePopupItem(24324);
    driver.clickMouse(*edit, {3, 3}, true);
    driver.pump();
    shellState().viewEqMenu.reset();
    EXPECT_EQ(shownText(), "show bold");
}

TEST_F(CommandWindowEditing, LinesEnteredWhileBusyWaitForTheWorkInHand)
{
    programState().programRunning = true;
    setText("ls|", 0);
    press(platform::keyReturn);
    EXPECT_TRUE(ran.empty());
    programState().programRunning = false;
    {
        platform::MessageMasker busy;
        setText("ls|dir", 0);
        press(platform::keyReturn);
        EXPECT_EQ(shownText(), "ls|dir|ls|");
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(typedAheadLineCount(), 2u);
    // While busy the pane's own input filter turns Esc into a break and
    // swallows it, and swallows a menu command: the text stays.
    platform::takeBreakRequest();
    platform::emptyClipboard();
    platform::setClipboardData(platform::clipboardTextFormat, "x");
    {
        platform::MessageMasker busy;
        setText("ls", 2);
        platform::Message escape{platform::MessageKind::character, edit->windowId()};
        escape.code = platform::keyEscape;
        edit->sendMessage(escape);
        platform::Message paste{platform::MessageKind::command, edit->windowId()};
        paste.code = 24324;
        edit->sendMessage(paste);
        EXPECT_EQ(shownText(), "ls");
    }
    EXPECT_TRUE(platform::takeBreakRequest());
    // The next line entered runs after the two that waited.
    setText("ok", 2);
    press(platform::keyReturn);
    EXPECT_EQ(ran, (std::vector<std::string>{"ls", "ls", "ok"}));
    EXPECT_EQ(typedAheadLineCount(), 0u);
}

// Lines typed while a command runs (its busy-time pump takes the keys) run
// after it, in the order typed, each once; an EXIT among them ends the run
// and the lines after it are dropped.
TEST_F(CommandWindowEditing, LinesTypedDuringACommandRunAfterIt)
{
    const auto typeLine = [this](const std::string &line) {
        for (const char c : line)
            driver.typeCharacter(*edit, c);
        driver.typeCharacter(*edit, platform::keyReturn);
        platform::pumpBusyMessages();
    };
    setCommandLineHandler([&](const vstring &line) {
        const std::string text = line.toStdString();
        ran.push_back(text);
        if (text == "long") {
            typeLine("one");
            typeLine("two");
            EXPECT_EQ(typedAheadLineCount(), 2u);
        } else if (text == "stop") {
            typeLine("EXIT");
            typeLine("never");
        } else if (text == "EXIT") {
            requestProgramExit();
        }
    });
    setText("", 0);
    for (const char c : std::string("long"))
        driver.typeCharacter(*edit, c);
    press(platform::keyReturn);
    EXPECT_EQ(ran, (std::vector<std::string>{"long", "one", "two"}));
    EXPECT_EQ(shownText(), "long|one|two|");

    ran.clear();
    for (const char c : std::string("stop"))
        driver.typeCharacter(*edit, c);
    press(platform::keyReturn);
    EXPECT_EQ(ran, (std::vector<std::string>{"stop", "EXIT"}));
    EXPECT_EQ(typedAheadLineCount(), 0u);
}

TEST_F(CommandWindowEditing, SecretsAreRedactedAndSaveWritesTheLog)
{
    window.enterLine("dbpassword mydb secret");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], "dbpassword mydb secret");
    EXPECT_EQ(shownText().find("secret"), std::string::npos) << shownText();
    window.enterLine("ok");
    EXPECT_EQ(ran.back(), "ok");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zolvin-command-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const vstring saved = zolvinIni().currentFolder;
    zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
    ASSERT_TRUE(window.save()) << errorMessageText().toStdString();
    std::ifstream in(folder / "command.log", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, edit->text());
    EXPECT_EQ(written.find("secret"), std::string::npos);
    zolvinIni().currentFolder = saved;
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(window.CanClose());
}

} // namespace
} // namespace zolvin
