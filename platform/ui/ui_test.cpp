// ui_test.cpp: the headless interface: break flag, scripted questions, text windows.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <csignal>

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
