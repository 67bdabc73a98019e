// message_queue_test.cpp: taking messages by target, accelerators, command tables and popup
// tracking.
#include "platform/ui/test_driver.h"

#include "platform/clock/clock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

// A window with one command-table entry that counts its runs.
class CommandWindow : public Window {
public:
    // The entry's function holds this window's address, so the entry belongs in the window's own
    // table, where both go together.
    explicit CommandWindow(Window *parent, int commandId) : Window(parent)
    {
        addCommand(commandId, [this] { ++runs; });
    }
    int runs = 0;
    std::vector<int> keys;

protected:
    // Keeps the key presses that arrive as keys; a press turned into a command on the way leaves
    // no trace here.
    void EvKeyDown(int key, int) override { keys.push_back(key); }
};

TEST(MessageQueue, TakesByTargetThenAny)
{
    TestDriver driver;
    FrameWindow frame("Zolvin", Menu());
    auto *child = new CommandWindow(&frame, 1);
    ASSERT_TRUE(frame.Create());
    driver.pump(); // nothing waits for a paint any more
    // The child's character is posted first, so it is the older of the two messages when the
    // frame's key press is asked for.
    driver.typeCharacter(*child, 'a');
    driver.pressKey(frame, keyF1);

    // The older character is passed over and stays queued: a message for a child does not count as
    // one for its parent.
    const std::optional<Message> forFrame = takeMessage(&frame);
    ASSERT_TRUE(forFrame);
    EXPECT_EQ(forFrame->kind, MessageKind::keyDown);
    EXPECT_EQ(forFrame->code, keyF1);
    // Empty although the child's character still waits, since asking for one window does not fall
    // back to others.
    EXPECT_FALSE(takeMessage(&frame));
    const std::optional<Message> any = takeMessage();
    ASSERT_TRUE(any);
    EXPECT_EQ(any->kind, MessageKind::character);
    EXPECT_EQ(any->target, child->windowId());
    EXPECT_FALSE(takeMessage());

    // A message for a window that is gone is dropped.
    driver.typeCharacter(*child, 'b');
    // The message names its target by window id, not by pointer, so it can outlive the window and
    // be recognised as stale.
    const Message stale = *takeMessage();
    delete child;
    EXPECT_EQ(dispatchMessage(stale), -1);
}

TEST(MessageQueue, MenuCommandsReachTheCommandTableOfTheirWindowOrItsParents)
{
    TestDriver driver;
    FrameWindow frame("Zolvin", Menu());
    auto *pane = new CommandWindow(&frame, 24323);
    CommandWindow *inner = new CommandWindow(pane, 1);
    ASSERT_TRUE(frame.Create());
    driver.chooseMenuCommand(*pane, 24323);
    driver.chooseMenuCommand(*inner, 24323); // not its own: its parent's entry runs
    driver.chooseMenuCommand(*inner, 999);   // nobody's: nothing runs
    driver.pump();
    // One run comes from the choice made on the pane itself, the other from the choice passed up
    // by the inner window.
    EXPECT_EQ(pane->runs, 2);
    EXPECT_EQ(inner->runs, 0);
}

TEST(MessageQueue, AcceleratorsBecomeCommandsForTheirOwner)
{
    TestDriver driver;
    FrameWindow frame("Zolvin", Menu());
    auto *child = new CommandWindow(&frame, 1);
    ASSERT_TRUE(frame.Create());
    int swaps = 0;
    // The using declarations make addCommand public and inherit the constructors, so the test can
    // add an entry from outside the class.
    struct Counting : Window {
        using Window::addCommand;
        using Window::Window;
    };
    const std::optional<AcceleratorTable> table = loadAccelerators("FileCommands");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->commandOf(keyF5, 0), 199);
    EXPECT_EQ(table->commandOf('S', modifierControl), 24333);
    // 0 means no accelerator matches: the same key without Control is not the command found above.
    EXPECT_EQ(table->commandOf('S', 0), 0);
    auto *owner = new Counting(&frame);
    owner->addCommand(199, [&swaps] { ++swaps; });
    // The frame was created before this window existed, so the window needs its own Create.
    ASSERT_TRUE(owner->Create());
    setApplicationAccelerators(&*table, &frame);
    // F5 pressed in the child comes to the frame as command 199; frames have no
    // entry, so nothing runs there, while F5 for the owner itself runs its entry.
    driver.pressKey(*child, keyF5);
    driver.pressKey(*owner, 'Q');
    driver.pump();
    // The press became a command before dispatch, so the child saw no key even though no entry ran
    // for it.
    EXPECT_TRUE(child->keys.empty());
    setApplicationAccelerators(&*table, owner);
    driver.pressKey(*owner, keyF5);
    driver.pump();
    // Exactly one run: the first F5 went to the frame as command 199 and was not handed down to
    // this child of the frame, which has the entry. Had it been, the count would be 2.
    EXPECT_EQ(swaps, 1);
}

TEST(MessageQueue, LoopEndsAtQuitOrWhenIdle)
{
    TestDriver driver;
    EXPECT_EQ(runMessageLoop(), -1);
    // Posted before the loop starts, the quit still ends it, and its status 3 replaces the -1 of
    // the idle loop above.
    postQuitMessage(3);
    EXPECT_EQ(runMessageLoop(), 3);
}

TEST(PopupMenus, TrackingAnswersTheChosenIdAndPostsIt)
{
    TestDriver driver;
    FrameWindow frame("Zolvin", Menu());
    auto *owner = new CommandWindow(&frame, 24324);
    ASSERT_TRUE(frame.Create());
    // The popup is copied into a local Menu, which the test can then grey without going back to
    // the loaded menu.
    Menu popup = *loadMenu("ViewEq")->popupAt(73);
    // The user's choice is arranged beforehand, because trackPopupMenu answers within the call and
    // leaves no moment to choose.
    driver.choosePopupItem(24324);
    EXPECT_EQ(trackPopupMenu(popup, {100, 120}, *owner), 24324);
    // The id was answered at once, but the command is only posted, so the entry runs during this
    // pump.
    driver.pump();
    EXPECT_EQ(owner->runs, 1);
    // A grey item cannot be chosen; no choice answers 0.
    popup.greyItem(24324, true);
    driver.choosePopupItem(24324);
    EXPECT_EQ(trackPopupMenu(popup, {100, 120}, *owner), 0);
    EXPECT_EQ(trackPopupMenu(popup, {100, 120}, *owner), 0);
    driver.pump();
    EXPECT_EQ(owner->runs, 1);
    // All three trackings are recorded, including the two that answered 0.
    ASSERT_EQ(driver.screen().trackedPopups().size(), 3u);
    EXPECT_EQ(driver.screen().trackedPopups()[0].second, (Point{100, 120}));
}

// A window that records its timer and mouse messages.
class TimedWindow : public Window {
public:
    explicit TimedWindow(Window *parent) : Window(parent) {}
    std::vector<int> fired;
    std::vector<Point> moves;

protected:
    void EvTimer(int timerId) override { fired.push_back(timerId); }
    void EvMouseMove(int, Point point) override { moves.push_back(point); }
};

TEST(MessageQueue, TimersFireByTheProgramsClockUntilKilled)
{
    TestDriver driver;
    TestClock clock(0);
    // Installed before the timer is set, so that its interval is measured on the test's clock from
    // the start.
    const ScopedClock installed(clock);
    FrameWindow frame("Zolvin", Menu());
    auto *window = new TimedWindow(&frame);
    ASSERT_TRUE(frame.Create());
    driver.pump();
    window->setTimer(7, 60);
    driver.pump();
    EXPECT_TRUE(window->fired.empty());
    // The timer's 60 equals 60'000'000 on this clock, so this stops 1'000'000 short and the next
    // step lands exactly on the due time.
    clock.advance(59'000'000);
    driver.pump();
    EXPECT_TRUE(window->fired.empty());
    clock.advance(1'000'000);
    driver.pump();
    EXPECT_EQ(window->fired, std::vector<int>{7});
    // Intervals missed while busy come as one.
    clock.advance(200'000'000);
    driver.pump();
    // The 200'000'000 just passed hold three whole intervals of 60'000'000, yet a single 7 is
    // added.
    EXPECT_EQ(window->fired, (std::vector<int>{7, 7}));
    window->killTimer(7);
    clock.advance(200'000'000);
    driver.pump();
    // The same advance that fired the timer before adds nothing once it is killed.
    EXPECT_EQ(window->fired, (std::vector<int>{7, 7}));
}

TEST(MessageQueue, TheCaptureTakesMouseMessagesInItsOwnCoordinates)
{
    TestDriver driver;
    FrameWindow frame("Zolvin", Menu());
    auto *left = new TimedWindow(&frame);
    auto *right = new TimedWindow(&frame);
    ASSERT_TRUE(frame.Create());
    left->moveWindow(0, 0, 100, 100);
    right->moveWindow(100, 0, 100, 100);
    driver.pump();
    left->setCapture();
    // The message is addressed to the right window, with its point in that window's client
    // coordinates; only the capture sends it elsewhere.
    Message move(MessageKind::mouseMove, right->windowId());
    move.point = {5, 6};
    dispatchMessage(move);
    EXPECT_TRUE(right->moves.empty());
    // The right window starts 100 further along than the left one, so its point (5, 6) becomes
    // (105, 6) for the left.
    EXPECT_EQ(left->moves, (std::vector<Point>{Point{105, 6}}));
    Window::releaseCapture();
    // Dispatch takes the message as const, so the same one can be sent again and now arrives with
    // its original point.
    dispatchMessage(move);
    EXPECT_EQ(right->moves, (std::vector<Point>{Point{5, 6}}));
    EXPECT_EQ(Window::captureWindow(), nullptr);
}

} // namespace
} // namespace zolvin::platform
