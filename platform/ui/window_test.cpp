// window_test.cpp: MDI children, activation and focus order, closing, deferred deletion and paints.
#include "platform/ui/test_driver.h"

#include "platform/ui/busy.h"

#include "platform/draw/device_context.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

// A child that logs its activation and focus events into a shared list.
class LoggingChild : public MdiChild {
public:
    // The base takes a copy of the name before the member moves it: bases are initialised first,
    // so the title is still whole when MdiChild receives it.
    LoggingChild(MdiClient &client, std::string name, std::vector<std::string> &log)
        : MdiChild(client, name), name_(std::move(name)), log_(log)
    {
    }
    // The answer CanClose gives; a test sets it to false to make this child refuse closing.
    bool mayClose = true;

    bool CanClose() override { return mayClose; }

protected:
    void EvMdiActivate(bool activated) override
    {
        log_.push_back(name_ + (activated ? " activated" : " deactivated"));
    }
    void EvSetFocus(int) override { log_.push_back(name_ + " gains focus"); }
    void EvKillFocus(int) override { log_.push_back(name_ + " loses focus"); }
    // Records exactly two drawing calls, the fill and then the text; the paint test relies on that
    // count and order.
    void Paint(DeviceContext &device, bool, const Rect &) override
    {
        device.fillRect({0, 0, 40, 10}, stockBrush(StockBrush::white));
        device.textOut({2, 1}, name_);
    }

private:
    std::string name_;
    // Not owned: the list must outlive the child, which may still log while it is being torn down.
    std::vector<std::string> &log_;
};

// Member order matters. The client exists before the frame that adopts it, and since members are
// destroyed in reverse, the frame goes first, while the log and the driver are still there.
struct MdiFixture {
    TestDriver driver;
    std::vector<std::string> log;
    // Made with new because the frame becomes its parent and deletes it; the fixture must not.
    MdiClient *client = new MdiClient();
    FrameWindow frame{"Zolvin", Menu(), client};

    MdiFixture()
    {
        frame.moveWindow(0, 0, 800, 600);
        EXPECT_TRUE(frame.Create());
    }
    // The client owns the child, so the returned pointer holds only until the child is deleted,
    // which for a closed child happens in a pump.
    LoggingChild *open(const std::string &name)
    {
        auto *child = new LoggingChild(*client, name, log);
        EXPECT_TRUE(child->Create());
        return child;
    }
};

TEST(MdiClient, KeepsChildrenInCreationOrderAndActivatesWithFocusEvents)
{
    MdiFixture fixture;
    LoggingChild *first = fixture.open("one");
    LoggingChild *second = fixture.open("two");
    LoggingChild *third = fixture.open("three");
    EXPECT_EQ(fixture.client->mdiChildren(), (std::vector<MdiChild *>{first, second, third}));
    EXPECT_EQ(fixture.client->activeChild(), third);
    EXPECT_TRUE(third->hasFocus());

    // Drops the events logged while the three children were opened, so that only the switch is
    // compared.
    fixture.log.clear();
    first->activate();
    // Both activation events come before either focus event, and the old child hears of each
    // change before the new one.
    EXPECT_EQ(fixture.log, (std::vector<std::string>{"three deactivated", "one activated",
                                                     "three loses focus", "one gains focus"}));
    EXPECT_EQ(fixture.driver.screen().focusId(), first->windowId());
    fixture.log.clear();
    first->activate(); // already active: nothing
    EXPECT_TRUE(fixture.log.empty());
}

TEST(MdiClient, DestroyingTheActiveChildActivatesTheOneActiveBefore)
{
    MdiFixture fixture;
    LoggingChild *first = fixture.open("one");
    fixture.open("two");
    LoggingChild *third = fixture.open("three");
    // Activation order becomes two, one, three, so closing three must lead back to one and not to
    // two, its neighbour in creation order.
    first->activate();
    third->activate();
    third->CloseWindow();
    EXPECT_FALSE(third->hasHandle());
    EXPECT_EQ(fixture.client->activeChild(), first);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(fixture.client->mdiChildren().size(), 2u);
    // The closed child waits for the deferred deletion.
    const int closedId = third->windowId();
    EXPECT_NE(findWindow(closedId), nullptr);
    fixture.driver.pump();
    EXPECT_EQ(findWindow(closedId), nullptr);
}

TEST(MdiClient, AChildThatMayNotCloseStays)
{
    MdiFixture fixture;
    LoggingChild *kept = fixture.open("kept");
    LoggingChild *closed = fixture.open("closed");
    kept->mayClose = false;
    kept->CloseWindow();
    EXPECT_TRUE(kept->hasHandle());
    // One refusal makes the result false but does not spare the others: "closed" still loses its
    // handle.
    EXPECT_FALSE(fixture.client->CloseChildren());
    EXPECT_EQ(fixture.client->mdiChildren(), (std::vector<MdiChild *>{kept}));
    EXPECT_FALSE(closed->hasHandle());
    // "closed" was opened last and so was active; its going hands activation to the child that
    // stayed.
    EXPECT_EQ(fixture.client->activeChild(), kept);
}

TEST(MdiClient, ThePressOnTheCloseButtonClosesUnlessBusy)
{
    MdiFixture fixture;
    LoggingChild *kept = fixture.open("kept");
    LoggingChild *closed = fixture.open("closed");
    {
        // The inner block bounds the masker's life: the first press is pumped while it exists, the
        // second comes after it is gone.
        MessageMasker busy;
        fixture.driver.pressNonClient(*kept, hitClose);
        pumpBusyMessages();
    }
    EXPECT_TRUE(kept->hasHandle());
    fixture.driver.pressNonClient(*closed, hitClose);
    fixture.driver.pump();
    // The closed child is gone with its object: only the client's list is read.
    EXPECT_EQ(fixture.client->mdiChildren(), (std::vector<MdiChild *>{kept}));
    EXPECT_TRUE(kept->hasHandle());
}

TEST(Window, PaintComesBackAsARecording)
{
    MdiFixture fixture;
    LoggingChild *child = fixture.open("one");
    child->moveWindow(10, 20, 200, 100);
    EXPECT_TRUE(child->isInvalid());
    const auto &painted = fixture.driver.paintOf(*child);
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].rect, (Rect{0, 0, 40, 10}));
    EXPECT_EQ(painted[1].text, "one");
    EXPECT_FALSE(child->isInvalid());
    // An invalidation is painted by the message loop.
    const int paints = fixture.driver.screen().paintCount(child->windowId());
    // The update rectangle equals this one exactly because the preceding paint left nothing
    // invalid.
    child->invalidateRect({0, 0, 5, 5});
    EXPECT_EQ(child->updateRect(), (Rect{0, 0, 5, 5}));
    fixture.driver.pump();
    EXPECT_EQ(fixture.driver.screen().paintCount(child->windowId()), paints + 1);
}

TEST(Window, RectanglesStatesAndScrollBars)
{
    MdiFixture fixture;
    // The frame's client lies inside its sizing frame, caption and menu bar.
    const SystemMetrics &metrics = systemMetrics();
    EXPECT_EQ(fixture.frame.clientRect().width(), 800 - 2 * metrics.frameWidth);
    EXPECT_EQ(fixture.frame.clientRect().height(),
              600 - 2 * metrics.frameHeight - metrics.captionHeight - metrics.menuHeight);
    LoggingChild *child = fixture.open("one");
    child->Show(ShowCommand::maximised);
    EXPECT_TRUE(child->isMaximised());
    // The client looks only at its active child, which is this one, the only child open.
    EXPECT_TRUE(fixture.client->isChildMaximised());
    child->Show(ShowCommand::restore);
    EXPECT_FALSE(fixture.client->isChildMaximised());
    child->Show(ShowCommand::minimised);
    EXPECT_TRUE(child->isMinimised());
    child->enableWindow(false);
    EXPECT_FALSE(child->isEnabled());

    child->setScrollRange(ScrollBarKind::vertical, -5, 40000);
    // The range has to be set first, since the position is held within it: 50000 is cut to the
    // maximum, itself cut from 40000 to 32767, while the minimum rises from -5 to 0.
    child->setScrollPosition(ScrollBarKind::vertical, 50000);
    const ScrollBarState bar = child->scrollBar(ScrollBarKind::vertical);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 32767);
    EXPECT_EQ(bar.position, 32767);
}

} // namespace
} // namespace zolvin::platform
