// about_box_test.cpp: the about box: its credit lines, the keys that close it, and the frame it
// holds while open.
#include "shell/about_box.h"

#include "command/command_interpreter.h"
#include "platform/draw/device_context.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/message.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"

#include <string>
#include <vector>

namespace zolvin {
namespace {

// Drives the about box through scripted dialog steps and checks what it shows and what it leaves
// behind. Callbacks run while the box is open and record its state in local variables, which are
// compared after the command returns. The fixture must be started and dialogs marked available
// before a script is run.
class AboutBoxTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLayerServices();
        start();
        dialogState().dialogsAvailable = true;
    }
    // The credit lines the box shows, checked against the project's own three.
    static int creditLinesShown(platform::Dialog &box)
    {
        int count = 0;
        for (int line = 0; line < 3; ++line) {
            const platform::Window *text = box.control(aboutFirstCredit + line);
            // A fatal assertion cannot be used in a function that returns a value, so the null
            // test is repeated below.
            EXPECT_NE(text, nullptr);
            if (text && text->isVisible() &&
                text->caption() == aboutCreditLines()[static_cast<std::size_t>(line)])
                ++count;
        }
        return count;
    }
};

TEST_F(AboutBoxTest, CreditsToggleAndAnyKeyClosesTheBox)
{
    platform::Window *frameWindow = platform::shellWindows().frame;
    ASSERT_NE(frameWindow, nullptr);
    std::vector<int> linesSeen;
    std::string caption;
    // Starts as true so that the check further down fails if the callback never ran.
    bool frameEnabledWhileOpen = true;
    driver.scriptDialog("AboutBox")
        .then([&](platform::Dialog &box) {
            caption = box.caption();
            frameEnabledWhileOpen = frameWindow->isEnabled();
            linesSeen.push_back(creditLinesShown(box));
        })
        .press(aboutCredits)
        .then([&](platform::Dialog &box) { linesSeen.push_back(creditLinesShown(box)); })
        .press(aboutCredits)
        .then([&](platform::Dialog &box) {
            linesSeen.push_back(creditLinesShown(box));
            platform::Message key(platform::MessageKind::keyDown, box.windowId());
            // An ordinary letter that is no button's key still ends the box with the result of OK.
            key.code = 'Q';
            (void)box.sendMessage(key);
            EXPECT_TRUE(box.isEnded());
            EXPECT_EQ(box.result(), aboutOk);
        });
    // Focus starts on the frame, so finding it in the command pane afterwards shows that it was
    // moved.
    frameWindow->SetFocus();
    // The frame's Help/About.
    ASSERT_TRUE(frameWindow->dispatchCommand(248));
    EXPECT_EQ(caption, "About Zolvin");
    EXPECT_FALSE(frameEnabledWhileOpen);
    // Hidden at first, all three after the first press, hidden again after the second.
    EXPECT_EQ(linesSeen, (std::vector<int>{0, 3, 0}));
    EXPECT_TRUE(frameWindow->isEnabled());
    // Fatal, because the following lines go through both pointers.
    ASSERT_TRUE(commandWindow() && commandWindow()->pane());
    EXPECT_TRUE(commandWindow()->pane()->hasFocus());

    // OK closes it the same way.
    driver.scriptDialog("AboutBox").press(aboutOk);
    showAboutBox();
    EXPECT_TRUE(frameWindow->isEnabled());
    EXPECT_TRUE(commandWindow()->pane()->hasFocus());
}

} // namespace
} // namespace zolvin
