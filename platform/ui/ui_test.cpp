// ui_test.cpp: the headless interface: break flag, scripted questions, text windows.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace zolvin::platform {
namespace {

TEST(BreakFlag, SigintRaisesItAndTakingLowersIt)
{
    installBreakSignal();
    EXPECT_FALSE(takeBreakRequest());
    std::raise(SIGINT);
    EXPECT_TRUE(isBreakRequested());
    EXPECT_TRUE(takeBreakRequest());
    EXPECT_FALSE(takeBreakRequest());
}

TEST(ScriptedQuestions, AnswersFromTheQueueThenByDefault)
{
    ScriptedQuestions questions;
    questions.queueAnswer(buttonYes);
    EXPECT_EQ(questions.ask({"YNCQuestion", "Replace?", 0}), buttonYes);
    EXPECT_EQ(questions.ask({"YNCQuestion", "Replace?", 0}), buttonCancel);
    EXPECT_EQ(questions.ask({"ErrorBox", "Syntax error", 0}), buttonOk);
    ASSERT_EQ(questions.asked().size(), 3u);
    EXPECT_EQ(questions.asked()[2].text, "Syntax error");
}

// The status texts of one command, as each echo shows them: in place on a
// terminal, rewritten with a carriage return and no new line until the
// command ends; elsewhere only the last text, when the command ends. A
// STATUSLINE text goes to standard output at once and is not echoed again.
TEST(StatusLine, EchoShowsTheTextsOfACommandByItsKind)
{
    struct Case {
        StatusEchoKind echo;
        std::vector<std::string> texts; // set in order; "!" marks an output text
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {StatusEchoKind::commandEnd,
         {"Reading file: 90% remaining", "Reading file: 10% remaining", "Read"},
         "",
         "Read\n"},
        // A text emptied before the end (the read's own clearing) leaves nothing.
        {StatusEchoKind::commandEnd, {"Iteration 1", "Iteration 2", ""}, "", ""},
        {StatusEchoKind::commandEnd, {"Iteration 1", "!hello"}, "hello\n", ""},
        {StatusEchoKind::commandEnd,
         {"!hello", "X successfully computed."},
         "hello\n",
         "X successfully computed.\n"},
        {StatusEchoKind::inPlace,
         {"Iteration 10", "Iteration 9"},
         "",
         "\rIteration 10\x1b[K\rIteration 9\x1b[K\n"},
        {StatusEchoKind::inPlace, {"Iteration 1", ""}, "", "\rIteration 1\x1b[K\r\x1b[K"},
        {StatusEchoKind::inPlace,
         {"Iteration 1", "!hello"},
         "hello\n",
         "\rIteration 1\x1b[K\r\x1b[K"},
        // Without an echo the frame paints the line: nothing is printed.
        {StatusEchoKind::none, {"Iteration 1", "!hello", "Iteration 2"}, "", ""},
    };
    for (const Case &c : cases) {
        setStatusText("");
        setStatusEcho(c.echo);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (const std::string &text : c.texts) {
            if (!text.empty() && text.front() == '!')
                setStatusOutput(text.substr(1));
            else
                setStatusText(text);
        }
        finishStatusLine();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        setStatusEcho(StatusEchoKind::none);
        EXPECT_EQ(out, c.out) << c.texts.back();
        EXPECT_EQ(err, c.err) << c.texts.back();
        EXPECT_EQ(statusText(), c.texts.back().substr(c.texts.back().rfind('!') == 0 ? 1 : 0));
    }
    setStatusText("");
}

TEST(StatusEcho, TextsOfAQuickLoopAreWrittenInPlaceAtMostFiveTimesASecond)
{
    // A program setting a text per line writes the terminal for the first
    // and, once the command ends, the last; the texts between wait (a slow
    // machine may write one or two of them when a fifth of a second passes).
    setStatusText("");
    setStatusEcho(StatusEchoKind::inPlace);
    testing::internal::CaptureStderr();
    for (int line = 1; line <= 10000; ++line)
        setStatusText("Line " + std::to_string(line));
    EXPECT_EQ(statusText(), "Line 10000");
    finishStatusLine();
    const std::string err = testing::internal::GetCapturedStderr();
    setStatusEcho(StatusEchoKind::none);
    const auto writes = std::count(err.begin(), err.end(), '\r');
    EXPECT_GE(writes, 2);
    EXPECT_LE(writes, 5) << err;
    EXPECT_EQ(err.rfind("\rLine 1\x1b[K", 0), 0u) << err;
    EXPECT_TRUE(err.ends_with("\rLine 10000\x1b[K\n")) << err;
    setStatusText("");
}

TEST(TextWindows, KeepTheirTextUntilClosed)
{
    TextWindow* window = openTextWindow("TEXT", "ERRORS.LOG");
    appendToTextWindow(window, "one\r\n");
    appendToTextWindow(window, "two\r\n");
    EXPECT_EQ(window->text, "one\r\ntwo\r\n");
    EXPECT_EQ(textWindows().back(), window);
    closeTextWindow(window);
    for (TextWindow* open : textWindows())
        EXPECT_NE(open, window);
}

} // namespace
} // namespace zolvin::platform
