// shell_services_test.cpp: status line, question boxes, one-field input and the busy-time pump
// as every subsystem calls them, over the headless window library.
#include "core/app/shell_services.h"

#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "platform/ui/busy.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Dialog;

// A frame that counts its paints.
class CountingFrame : public platform::Window {
public:
    CountingFrame() : Window(nullptr, "Zolvin") {}
    // SetUp zeroes this after the first pump, so the tests count from a frame that has already
    // been painted once on creation.
    int paints = 0;

protected:
    // Draws nothing. Read together with isInvalid(), the count tells a repaint that is still
    // waiting from one that has been carried out.
    void Paint(platform::DeviceContext &, bool, const platform::Rect &) override { ++paints; }
};

// The status text, the program state, the error state and the break flag are global, so they are
// reset both before and after a test; otherwise one test's leftovers would change the next one's
// result.
class ShellServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        platform::setStatusText(std::string());
        // The result is dropped on purpose: the call is made to consume a break left from earlier,
        // which would end the first pump loop at step 0.
        platform::takeBreakRequest();
        frame.moveWindow(0, 0, 800, 600);
        ASSERT_TRUE(frame.Create());
        // Lets the paint caused by creation happen now, before the counter is zeroed.
        driver.pump();
        frame.paints = 0;
        platform::shellWindows().frame = &frame;
        // A one-field template of a caller.
        platform::DialogTemplate oneField;
        // The button ids double as the answers the tests expect: 1 for OK, 2 for Cancel, 6 for
        // Yes. Id 340 is the field that the scripts read and type into.
        oneField.name = "TestOneField";
        oneField.caption = "Name";
        oneField.size = {200, 80};
        oneField.controls = {{platform::ControlKind::edit, 340, "", {10, 10, 190, 30}},
                             {platform::ControlKind::defaultButton, 1, "&OK", {10, 50, 60, 70}},
                             {platform::ControlKind::pushButton, 2, "&Cancel", {80, 50, 130, 70}},
                             {platform::ControlKind::pushButton, 6, "&Yes", {140, 50, 190, 70}}};
        platform::registerDialogTemplate(oneField);
    }
    void TearDown() override
    {
        // The frame is a member and is destroyed after TearDown, so the global pointer to it has
        // to go first.
        platform::shellWindows() = platform::ShellWindows{};
        // Undoes the pushBusy of the status line test, which has no matching pop.
        platform::busyCursor().setIdle();
        programState() = ProgramState{};
        platform::setStatusText(std::string());
        platform::takeBreakRequest();
        clearError();
    }

    platform::TestDriver driver;
    CountingFrame frame;
};

TEST_F(ShellServices, StatusLinePaintsOnlyWhileDisplayUpdatesAreAllowed)
{
    // With true the paint happens inside the call: the count is 1 although nothing was pumped.
    // With false, as below, the frame is just marked invalid and the next pump paints it.
    showStatusMessage("Estimating", true);
    EXPECT_EQ(platform::statusText(), "Estimating");
    EXPECT_EQ(frame.paints, 1);
    showStatusText("Later", false);
    EXPECT_EQ(frame.paints, 1);
    EXPECT_TRUE(frame.isInvalid());
    driver.pump();
    EXPECT_EQ(frame.paints, 2);

    // A running program, quiet or verbose, and batch input: the text is kept
    // at once, the frame paints later, when the pump or the loop takes its turn.
    programState().programRunning = true;
    showStatusMessage("Step 3", true);
    EXPECT_EQ(frame.paints, 2);
    EXPECT_EQ(platform::statusText(), "Step 3");
    programState().verbose = true;
    showStatusMessage("Step 4", true);
    EXPECT_EQ(frame.paints, 2);
    EXPECT_EQ(platform::statusText(), "Step 4");
    EXPECT_TRUE(frame.isInvalid());
    // Step 3 and Step 4 both left the frame invalid, yet one pump paints once, taking the count
    // from 2 to 3.
    driver.pump();
    EXPECT_EQ(frame.paints, 3);
    programState().programRunning = false;
    // A nonzero line number holds back the immediate paint just as a running program does; setting
    // it to 0 lifts that again. Step 5 is never pumped, so the single paint of Step 6 covers both
    // and the count goes from 3 to 4.
    platform::setBatchInputLine(12);
    showStatusMessage("Step 5", true);
    EXPECT_EQ(frame.paints, 3);
    EXPECT_EQ(platform::statusText(), "Step 5");
    platform::setBatchInputLine(0);
    showStatusMessage("Step 6", true);
    EXPECT_EQ(frame.paints, 4);

    // The cursor shows the busy depth again.
    platform::busyCursor().pushBusy();
    // Puts the visible shape at odds with the busy depth of one. The message must bring back the
    // wait cursor even though it asks for no immediate paint.
    platform::setCursorShape(platform::CursorShape::arrow);
    showStatusMessage("Busy", false);
    EXPECT_EQ(driver.cursor(), platform::CursorShape::wait);
}

TEST_F(ShellServices, ClearingAndRefreshingTheStatusLine)
{
    clearStatusLine();
    EXPECT_FALSE(frame.isInvalid()); // nothing to clear: nothing happens
    showStatusText("Reading", false);
    driver.pump();
    clearStatusLine();
    EXPECT_EQ(platform::statusText(), "");
    EXPECT_TRUE(frame.isInvalid());
    // The one paint comes from pumping "Reading"; clearing added none.
    EXPECT_EQ(frame.paints, 1); // no immediate repaint
    driver.pump();

    showStatusText("kept", false);
    driver.pump();
    refreshStatusLine(false);
    EXPECT_EQ(platform::statusText(), "kept");
    EXPECT_TRUE(frame.isInvalid());
    driver.pump();
    // The argument decides the text's fate: false keeps it, true empties it. The frame becomes
    // invalid either way.
    refreshStatusLine(true);
    EXPECT_EQ(platform::statusText(), "");
    EXPECT_TRUE(frame.isInvalid());

    // Without a frame the terminal still keeps the text.
    platform::shellWindows().frame = nullptr;
    showStatusText("no frame", true);
    EXPECT_EQ(platform::statusText(), "no frame");
}

TEST_F(ShellServices, QuestionBoxesAnswerTheButtonPressed)
{
    struct Case {
        const char *templateName;
        std::vector<int> buttons;
    };
    const Case cases[] = {
        {"YNQuestion", {6, 7}},
        {"YNCQuestion", {6, 7, 2}},
        {"YANCQuestion", {6, 160, 7, 2}},
        {"YNCExclamation", {6, 7, 2}},
        {"Exclamation", {1}},
        {"OCExclamation", {1, 2}},
        {"ErrorBox", {1}},
        {"BigErrorBox", {1}},
        {"OverwriteMerge", {6, 102, 7}},
        {"OverwriteMergeAll", {6, 160, 102, 161, 7, 2}},
    };
    // Each button needs two runs of the box, and the two scripts are used up in the order they
    // were queued. The first has no press, so its result is Cancel even for templates without a
    // Cancel button, such as YNQuestion.
    for (const Case &c : cases)
        for (int button : c.buttons) {
            SCOPED_TRACE(std::string(c.templateName) + " " + std::to_string(button));
            std::string shown;
            driver.scriptDialog(c.templateName).then([&](Dialog &dialog) {
                // The cast is unchecked, so control 101 has to be the message text in all the
                // templates listed.
                shown = static_cast<platform::StaticText *>(dialog.control(101))->text();
            });
            driver.scriptDialog(c.templateName).press(button);
            // The first run only reads the message; the box then ends with Cancel.
            EXPECT_EQ(showQuestionDialog(c.templateName, "Replace X?"), platform::buttonCancel);
            EXPECT_EQ(shown, "Replace X?");
            EXPECT_EQ(showQuestionDialog(c.templateName, "Replace X?"), button);
        }

    // Esc, as a key or a character, gives 2.
    for (platform::MessageKind kind :
         {platform::MessageKind::keyDown, platform::MessageKind::character}) {
        driver.scriptDialog("YNQuestion").then([kind](Dialog &dialog) {
            platform::Message esc{kind, dialog.windowId()};
            esc.code = platform::keyEscape;
            dialog.sendMessage(esc);
        });
        EXPECT_EQ(showQuestionDialog("YNQuestion", "Continue?"), answerCancel);
    }

    // With an error pending nothing is shown and the answer is 2.
    const std::size_t runs = driver.dialogs().runs().size();
    // This script stays unused. Had the box been shown, the answer would have been 6 and the run
    // count would have grown.
    driver.scriptDialog("YNQuestion").press(6);
    setErrorCode(errUserBreak);
    EXPECT_EQ(showQuestionDialog("YNQuestion", "Continue?"), answerCancel);
    EXPECT_EQ(driver.dialogs().runs().size(), runs);
    EXPECT_EQ(errorCode(), errUserBreak);
}

TEST_F(ShellServices, AskForTextTakesOneLine)
{
    // The fixture does not reset this flag, so the test restores it at its end. The checks are
    // EXPECT, which carry on after a failure; an ASSERT would return early and leave the flag
    // changed.
    const bool lowerCase = textCaseFlags().dialogLowerCase;
    textCaseFlags().dialogLowerCase = true;
    struct Case {
        const char *what;
        const char *initial;
        bool keepCase;
        bool emptyIsCancel;
        const char *typed; // null: nothing typed
        int button;
        int result;
        const char *text;  // the text afterwards
        const char *shown; // what the field showed
    };
    // The table keeps c_str() pointers into both strings, so they must outlive it. They straddle
    // the limit: 1399 characters are taken, while 1400 leave the field's "x" in place and OK still
    // returns 1.
    const std::string longest(1399, 'a');
    const std::string tooLong(1400, 'a');
    const Case cases[] = {
        {"upper case by default", "", false, false, "new title", 1, 1, "NEW TITLE", ""},
        {"kept case", "", true, false, "New Title", 1, 1, "New Title", ""},
        {"initial text in dialog case", "OLD", false, false, nullptr, 1, 1, "OLD", "old"},
        {"initial text kept", "Old", true, false, nullptr, 1, 1, "Old", "Old"},
        {"empty is cancel", "OLD", false, true, "", 1, 2, "OLD", "old"},
        {"empty accepted", "OLD", false, false, "", 1, 1, "", "old"},
        {"cancel keeps the text", "OLD", false, false, "other", 2, 2, "OLD", "old"},
        {"yes counts as OK", "", true, false, "yes", 6, 6, "yes", ""},
        {"1399 characters", "", true, false, longest.c_str(), 1, 1, longest.c_str(), ""},
        {"1400 refused", "x", true, false, tooLong.c_str(), 1, 1, "x", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown;
        // The steps run in the order added: read the field before typing, then type, then press.
        platform::DialogScript &script = driver.scriptDialog("TestOneField");
        script.then([&](Dialog &dialog) {
            shown = static_cast<platform::Edit *>(dialog.control(340))->text();
        });
        // Null and "" differ: null leaves the initial text alone, while "" empties the field,
        // which emptyIsCancel then turns into answer 2.
        if (c.typed)
            script.type(340, c.typed);
        script.press(c.button);
        vstring text(c.initial);
        EXPECT_EQ(askForText("TestOneField", text, c.keepCase, nullptr, c.emptyIsCancel), c.result);
        EXPECT_EQ(text.toStdString(), c.text);
        EXPECT_EQ(shown, c.shown);
    }
    vstring text("kept");
    setErrorCode(errUserBreak);
    EXPECT_EQ(askForText("TestOneField", text, true, nullptr, false), answerCancel);
    EXPECT_EQ(text.toStdString(), "kept");
    clearError();
    textCaseFlags().dialogLowerCase = lowerCase;
}

// A loop that pumps between its steps, as long computations do; the steps it ran.
int runLongLoop(int steps)
{
    // The pump comes first in each step, so 0 means the very first pump reported a break and 10
    // means that none did.
    for (int step = 0; step < steps; ++step)
        if (pumpAndCheckBreak() != 0)
            return step;
    return steps;
}

TEST_F(ShellServices, PumpTurnsABreakIntoUserBreak)
{
    struct Case {
        const char *what;
        platform::MessageKind kind;
        int code;
        bool breaks;
    };
    const Case cases[] = {
        {"F1 key", platform::MessageKind::keyDown, platform::keyF1, true},
        {"Esc key", platform::MessageKind::keyDown, platform::keyEscape, true},
        {"Esc character", platform::MessageKind::character, platform::keyEscape, true},
        {"letter", platform::MessageKind::character, 'a', false},
        {"menu command", platform::MessageKind::command, 500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::Message message{c.kind, frame.windowId()};
        message.code = c.code;
        driver.post(message);
        EXPECT_EQ(runLongLoop(10), c.breaks ? 0 : 10);
        EXPECT_EQ(errorCode(), c.breaks ? errUserBreak : 0);
        if (c.breaks) {
            EXPECT_EQ(errorMessageText().toStdString(), "User Break");
        }
        // The message is gone from the queue whether or not it caused a break, and the mask depth
        // is back at 0 on both paths.
        EXPECT_FALSE(platform::hasPendingMessages());
        EXPECT_EQ(platform::messageMaskDepth(), 0);
        // Without this the next case would start with an error pending, and its pump would leave
        // the posted message untouched.
        clearError();
    }

    // Ctrl-C raises the same flag.
    platform::requestBreak();
    EXPECT_EQ(runLongLoop(10), 0);
    EXPECT_EQ(errorCode(), errUserBreak);

    // With an error pending the pump takes no message.
    driver.typeCharacter(frame, 'a');
    EXPECT_EQ(pumpAndCheckBreak(), errUserBreak);
    EXPECT_TRUE(platform::hasPendingMessages());
    clearError();
}

} // namespace
} // namespace zolvin
