// busy_test.cpp: the busy cursor, the input filter and pump of busy time, and window centring.
#include "platform/ui/busy.h"

#include "platform/clock/clock.h"
#include "platform/ui/message_queue.h"

#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin::platform {
namespace {

// A window that logs the input that reaches it.
class InputLog : public Window {
public:
    // The log is kept by reference, so windows that share one list record the order in which input
    // reached them as a group. The list has to outlive each window that writes to it.
    InputLog(Window *parent, std::vector<std::string> &log) : Window(parent), log_(log)
    {
        // Shows whether a menu command ran: command 500 leaves an entry only when it gets through
        // to this window's command table.
        addCommand(500, [this] { log_.push_back("command 500"); });
    }

protected:
    void EvChar(int character, int) override
    {
        log_.push_back("char " + std::string(1, static_cast<char>(character)));
    }
    // The key is logged as its decimal code, so F5 reads "key 116" in the expectations.
    void EvKeyDown(int key, int) override { log_.push_back("key " + std::to_string(key)); }
    void EvLButtonDown(int, Point) override { log_.push_back("click"); }
    void EvNcLButtonDown(int hitTest, Point) override
    {
        log_.push_back("non-client " + std::to_string(hitTest));
    }

private:
    std::vector<std::string> &log_;
};

// Members are destroyed in reverse order, so the windows go before the log they write to and
// before the driver. Keep the driver and the log declared ahead of the frame.
struct BusyFixture {
    TestDriver driver;
    std::vector<std::string> log;
    InputLog frame{nullptr, log};
    InputLog *pane = new InputLog(&frame, log); // owned by the frame

    BusyFixture()
    {
        // The break flag, the shell windows and the cursor depth are shared by the whole program.
        // They are brought to a known state here so that an earlier test can't colour this one.
        takeBreakRequest();
        frame.moveWindow(0, 0, 600, 400);
        EXPECT_TRUE(frame.Create());
        // Registered so that the pump takes the frame's messages ahead of those of its pane.
        shellWindows().frame = &frame;
        busyCursor().setIdle();
    }
    // The body runs before the members are destroyed, so the shell's pointers are null again
    // before the frame goes.
    ~BusyFixture()
    {
        shellWindows() = ShellWindows{};
        busyCursor().setIdle();
        takeBreakRequest();
    }
};

TEST(BusyCursor, DepthDecidesTheShape)
{
    TestDriver driver;
    T_Cursor &cursor = busyCursor();
    cursor.setIdle();
    // A pop at depth 0 must leave 0; a depth of -1 would make the next push show the arrow.
    cursor.popBusy();
    EXPECT_EQ(cursor.depth(), 0);
    EXPECT_EQ(driver.cursor(), CursorShape::arrow);
    cursor.pushBusy();
    cursor.pushBusy();
    // Two pushes and one pop leave depth 1, so the wait shape stays until the last pop.
    cursor.popBusy();
    EXPECT_EQ(cursor.depth(), 1);
    EXPECT_EQ(driver.cursor(), CursorShape::wait);
    // Unlike a push, this sets the depth to 1 whatever it was, so a single pop would end it.
    cursor.setBusy();
    EXPECT_EQ(cursor.depth(), 1);
    cursor.setIdle();
    EXPECT_EQ(driver.cursor(), CursorShape::arrow);
}

TEST(BusyPump, BreakKeysStopAndOtherInputIsFilteredAsBusyTimeSays)
{
    struct Case {
        const char *what;
        Message message;
        bool breaks;
        std::vector<std::string> reached; // what the windows saw
    };
    BusyFixture f;
    // The meaning of the code follows the kind: a key, a character, a command number or a hit-test
    // value.
    const auto key = [&](MessageKind kind, int code, Window &target) {
        Message message{kind, target.windowId()};
        message.code = code;
        return message;
    };
    // Each row is posted alone. A row that breaks expects an empty log, since the pump drops the
    // key after raising the flag; the rows with entries are those the filter lets pass.
    const Case cases[] = {
        {"F1 key", key(MessageKind::keyDown, keyF1, *f.pane), true, {}},
        {"Esc key up", key(MessageKind::keyUp, keyEscape, *f.pane), true, {}},
        {"Esc system key", key(MessageKind::systemKeyDown, keyEscape, f.frame), true, {}},
        {"Esc character", key(MessageKind::character, keyEscape, *f.pane), true, {}},
        {"letter", key(MessageKind::character, 'x', *f.pane), false, {"char x"}},
        {"F5 key", key(MessageKind::keyDown, keyF5, *f.pane), false, {"key 116"}},
        {"menu command", key(MessageKind::command, 500, f.frame), false, {}},
        {"click in a pane", key(MessageKind::leftDown, 0, *f.pane), false, {}},
        {"system menu", key(MessageKind::nonClientLeftDown, hitSystemMenu, f.frame), false, {}},
        {"menu bar", key(MessageKind::nonClientLeftDown, hitMenu, f.frame), false, {}},
        {"close box", key(MessageKind::nonClientLeftDown, hitClose, f.frame), false, {}},
        {"caption double click",
         key(MessageKind::nonClientLeftDoubleClick, hitCaption, f.frame),
         false,
         {}},
        {"caption drag",
         key(MessageKind::nonClientLeftDown, hitCaption, f.frame),
         false,
         {"non-client 2"}},
        {"sizing border",
         key(MessageKind::nonClientLeftDown, hitBottomRight, f.frame),
         false,
         {"non-client 17"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.log.clear();
        // The cursor depth is separate from the busy depth. The pump raises the busy depth itself,
        // but the wait shape it shows at its end comes from this push.
        busyCursor().pushBusy();
        f.driver.post(c.message);
        pumpBusyMessages();
        // Reading the request also clears it, so a break from one row doesn't carry over into the
        // next.
        EXPECT_EQ(takeBreakRequest(), c.breaks);
        EXPECT_EQ(f.log, c.reached);
        EXPECT_EQ(f.driver.cursor(), CursorShape::wait); // the wait cursor stays
        EXPECT_EQ(messageMaskDepth(), 0);
        EXPECT_FALSE(hasPendingMessages());
        busyCursor().setIdle();
    }

    // Not busy, nothing is filtered: the same menu command runs.
    f.log.clear();
    f.driver.chooseMenuCommand(f.frame, 500);
    // At depth 0 the filter answers false before it looks at the kind. It only examines the
    // message it is given, so the queued command still runs in the pump below.
    EXPECT_FALSE(filterBusyInput(Message{MessageKind::command, f.frame.windowId()}));
    f.driver.pump();
    EXPECT_EQ(f.log, std::vector<std::string>{"command 500"});
}

TEST(BusyPump, CaptionDragMovesTheFrameWhileBusy)
{
    TestDriver driver;
    // A plain window, so the library's own handling of the caption press moves the frame.
    Window frame(nullptr, "frame");
    frame.style().caption = true;
    frame.moveWindow(10, 10, 600, 400);
    ASSERT_TRUE(frame.Create());
    shellWindows().frame = &frame;
    busyCursor().pushBusy();
    driver.dragCaption(frame, {50, 40});
    driver.pressNonClient(frame, hitMenu); // swallowed: the frame stays where the drag left it
    pumpBusyMessages();
    // The drag changes the position only: from (50, 40) the 600 x 400 size gives right 650 and
    // bottom 440.
    EXPECT_EQ(frame.windowRect(), (Rect{50, 40, 650, 440}));
    EXPECT_EQ(driver.cursor(), CursorShape::wait);
    EXPECT_FALSE(takeBreakRequest());
    busyCursor().setIdle();
    // The frame is local to this test, so the shell must forget it before it is destroyed.
    shellWindows() = ShellWindows{};
}

TEST(BusyPump, BreakFocusWindowIsServedFirstAndDepthsNest)
{
    BusyFixture f;
    InputLog breakSheet(nullptr, f.log);
    ASSERT_TRUE(breakSheet.Create());
    shellWindows().breakFocus = &breakSheet;
    // Typed in the order pane, frame, break sheet, which is the reverse of the order the pump
    // serves them, so the log can't come out right by arrival order alone.
    f.driver.typeCharacter(*f.pane, 'p');
    f.driver.typeCharacter(f.frame, 'f');
    f.driver.typeCharacter(breakSheet, 'b');
    // Characters other than Esc pass the filter, so all three are dispatched and counted: first
    // the break focus, then the frame, then the pane through the take for any window.
    EXPECT_EQ(pumpBusyMessages(), 3);
    EXPECT_EQ(f.log, (std::vector<std::string>{"char b", "char f", "char p"}));

    EXPECT_EQ(messageMaskDepth(), 0);
    {
        MessageMasker outer;
        EXPECT_EQ(messageMaskDepth(), 1);
        {
            MessageMasker inner;
            // The pump nests like a masker: it goes from depth 2 to 3 and must come back to 2, not
            // to 0.
            pumpBusyMessages();
            EXPECT_EQ(messageMaskDepth(), 2);
        }
        // Busy: a click is swallowed even outside the pump.
        EXPECT_TRUE(filterBusyInput(Message{MessageKind::leftDown, f.pane->windowId()}));
        // The inner masker has ended and the outer one still holds the depth at 1.
        EXPECT_EQ(messageMaskDepth(), 1);
    }
    EXPECT_EQ(messageMaskDepth(), 0);
    // The same click that was swallowed above passes once the depth is 0.
    EXPECT_FALSE(filterBusyInput(Message{MessageKind::leftDown, f.pane->windowId()}));
}

TEST(BusyPump, PendingWorkIsCheapToRuleOut)
{
    BusyFixture f;
    TestClock clock(0);
    // Declared after the clock it installs, so it ends first and the clock outlives its use.
    ScopedClock scopedClock(clock);
    // Clears what creating the windows left pending, so that the next check starts from nothing.
    f.driver.pump();
    EXPECT_FALSE(mayHaveMessages());
    f.pane->invalidate();
    EXPECT_TRUE(mayHaveMessages());
    pumpBusyMessages(); // paints the pane
    EXPECT_FALSE(f.pane->isInvalid());
    EXPECT_FALSE(mayHaveMessages());
    f.driver.typeCharacter(f.frame, 'a');
    EXPECT_TRUE(mayHaveMessages());
}

// Busy time paints at most five times a second: a window invalidated again
// within a fifth of a second of the last busy-time paint stays invalid (its
// new state recorded) while input is still served; the paint comes once the
// time is up, or whenever the message loop takes its turn.
TEST(BusyPump, PaintsAtMostFiveTimesASecond)
{
    BusyFixture f;
    TestClock clock(0);
    ScopedClock scopedClock(clock);
    f.pane->moveWindow(0, 0, 100, 50);
    // Paints left over from creation and the move are done here, outside busy time, so the count
    // below is a steady base.
    f.driver.pump();
    const int start = f.driver.screen().paintCount(f.pane->windowId());
    f.pane->invalidate();
    // This busy-time paint starts the interval that the steps are measured from, with the clock at
    // 0.
    pumpBusyMessages();
    EXPECT_EQ(f.driver.screen().paintCount(f.pane->windowId()), start + 1);
    struct Step {
        std::int64_t advance; // nanoseconds the clock moves on before the pump
        bool painted;
    };
    // Clock after each step: 0 and 199,999,999 are too early, 200,000,000 is exactly a fifth of a
    // second and paints. Then 300,000,000 is only 100,000,000 after that paint, and 400,000,000 is
    // due again.
    const Step steps[] = {{0, false}, {199'999'999, false}, {1, true}, {100'000'000, false},
                          {100'000'000, true}};
    int paints = start + 1;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.advance);
        clock.advance(step.advance);
        f.pane->invalidate();
        // The character shows that input is served in each step, also when the paint is held back.
        f.driver.typeCharacter(*f.pane, 'x');
        EXPECT_TRUE(mayHaveMessages());
        f.log.clear();
        pumpBusyMessages();
        EXPECT_EQ(f.log, (std::vector<std::string>{"char x"}));
        paints += step.painted ? 1 : 0;
        EXPECT_EQ(f.driver.screen().paintCount(f.pane->windowId()), paints);
        EXPECT_EQ(f.pane->isInvalid(), !step.painted);
        // A window that is still invalid but not yet due for painting doesn't count as pending
        // work, otherwise a long computation would keep pumping for nothing.
        EXPECT_EQ(mayHaveMessages(), false);
    }
    // Left invalid by busy time, the message loop paints it at its turn.
    f.pane->invalidate();
    // The clock hasn't moved since the paint at 400,000,000, so busy time leaves the pane invalid.
    // The message loop below paints it without waiting for the interval.
    pumpBusyMessages();
    EXPECT_TRUE(f.pane->isInvalid());
    pumpMessages();
    EXPECT_FALSE(f.pane->isInvalid());
    EXPECT_EQ(f.driver.screen().paintCount(f.pane->windowId()), paints + 1);
}

// A program without a screen paints nothing nobody can see: a window that
// becomes invalid gives busy time no work (and no clock to read), and the
// message loop's paint draws nothing. A test's screen, asked for, records.
TEST(BusyPump, NothingIsPaintedWithoutAScreen)
{
    BusyFixture f;
    f.pane->moveWindow(0, 0, 100, 50);
    f.driver.pump();
    HeadlessBackend unseen(false);
    // Replaces the driver's screen while the fixture's windows stay alive, so the same windows can
    // be tried without and with a screen.
    installBackend(&unseen);
    f.pane->invalidate();
    f.frame.invalidate();
    EXPECT_TRUE(f.pane->isInvalid());
    EXPECT_FALSE(mayHaveMessages());
    EXPECT_EQ(pumpBusyMessages(), 0);
    // The message loop still clears the invalid state, although no paint is recorded; otherwise
    // the windows would stay invalid for good.
    pumpMessages();
    EXPECT_FALSE(f.pane->isInvalid());
    EXPECT_FALSE(f.frame.isInvalid());
    EXPECT_EQ(unseen.paintCount(f.pane->windowId()), 0);
    EXPECT_EQ(unseen.paintCount(f.frame.windowId()), 0);
    // Put back before the test ends, because the local backend is destroyed before the fixture,
    // which was declared first.
    installBackend(&f.driver.screen());
    const int recorded = f.driver.screen().paintCount(f.pane->windowId());
    f.pane->invalidate();
    EXPECT_TRUE(mayHaveMessages());
    pumpMessages();
    EXPECT_EQ(f.driver.screen().paintCount(f.pane->windowId()), recorded + 1);
}

TEST(CenterWindowOver, CentresInsideTheWorkArea)
{
    // The work area is (0, 0)-(1024, 740).
    struct Case {
        const char *what;
        Rect window; // on the screen
        Rect reference;
        bool overWorkArea;
        Point expected;
    };
    // Without a reference: (1024 - 200) / 2 = 412 and (740 - 100) / 2 = 320. Too wide: (1024 -
    // 1100) / 2 = -38 becomes 0. Right edge: 900 + (120 - 200) / 2 = 860 would end at 1060, so it
    // becomes 1024 - 200 = 824. Bottom: 600 + (140 - 300) / 2 = 520 would end at 820, so it
    // becomes 740 - 300 = 440.
    const Case cases[] = {
        {"no reference", {0, 0, 200, 100}, {}, true, {412, 320}},
        {"over a window", {0, 0, 200, 100}, {100, 100, 500, 300}, false, {200, 150}},
        {"wider than the work area", {0, 0, 1100, 100}, {}, true, {0, 320}},
        {"crossing the right edge", {0, 0, 200, 100}, {900, 0, 1020, 100}, false, {824, 0}},
        {"crossing the left edge", {0, 0, 200, 100}, {-50, 600, 50, 740}, false, {0, 620}},
        {"crossing the bottom", {0, 0, 200, 300}, {0, 600, 200, 740}, false, {0, 440}},
    };
    TestDriver driver;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Neither window has a parent, so their rectangles are screen coordinates and compare
        // directly with the expected point.
        Window window(nullptr);
        window.moveWindow(c.window);
        Window reference(nullptr);
        reference.moveWindow(c.reference);
        centerWindowOver(window, c.overWorkArea ? nullptr : &reference);
        EXPECT_EQ(window.windowRect().left, c.expected.x);
        EXPECT_EQ(window.windowRect().top, c.expected.y);
        EXPECT_EQ(window.windowRect().width(), c.window.width());
        EXPECT_EQ(window.windowRect().height(), c.window.height());
    }
}

TEST(CenterWindowOver, DialogsOverTheCommandWindowCentreOverTheMdiClient)
{
    TestDriver driver;
    MdiClient *client = new MdiClient();
    FrameWindow frame{"Zolvin", Menu(), client};
    frame.moveWindow(0, 0, 1000, 700);
    ASSERT_TRUE(frame.Create());
    client->moveWindow(0, 100, 1000, 500);
    // Small and placed at the top left on purpose: a box centred over it would start near x 20,
    // far from the 370 that centring over the client gives.
    Window commandWindow(nullptr);
    commandWindow.moveWindow(0, 0, 300, 120);
    ASSERT_TRUE(commandWindow.Create());
    shellWindows().commandWindow = &commandWindow;
    shellWindows().mdiClient = client;

    Rect placed;
    // The script runs while Execute is under way, which is the time to read where the box was
    // placed.
    driver.scriptDialog("YNQuestion").then([&](Dialog &dialog) {
        const Point origin = commandWindow.clientOrigin();
        placed = dialog.windowRect();
        // A window with a parent keeps its rectangle in the parent's client coordinates, so the
        // origin is added to get the place on the screen.
        placed = {placed.left + origin.x, placed.top + origin.y, placed.right + origin.x,
                  placed.bottom + origin.y};
        dialog.EndDialog(buttonNo);
    });
    QuestionDialog box(&commandWindow, "YNQuestion", "Continue?");
    EXPECT_EQ(box.Execute(), buttonNo);
    // The client's screen rectangle: the frame's client origin (0, 19 + 19 +
    // 0) plus (0, 100); the 260 x 90 box centred over its 1000 x 500.
    const Point clientOrigin = frame.clientOrigin();
    // With the client origin at (0, 38) the top is 138, so the box is expected at 370 across and
    // 138 + 205 = 343 down.
    const int clientTop = clientOrigin.y + 100;
    EXPECT_EQ(placed.left, clientOrigin.x + (1000 - 260) / 2);
    EXPECT_EQ(placed.top, clientTop + (500 - 90) / 2);

    // Without a parent: over the work area.
    driver.scriptDialog("YNQuestion").then([&](Dialog &dialog) {
        placed = dialog.windowRect();
        dialog.EndDialog(buttonYes);
    });
    QuestionDialog alone(nullptr, "YNQuestion", "Continue?");
    EXPECT_EQ(alone.Execute(), buttonYes);
    // No parent means no conversion: the rectangle is already on the screen, at (382, 325).
    EXPECT_EQ(placed.left, (1024 - 260) / 2);
    EXPECT_EQ(placed.top, (740 - 90) / 2);
    shellWindows() = ShellWindows{};
}

} // namespace
} // namespace zolvin::platform
