// name_drag_test.cpp: names dragged from one MDI child onto another: the window under a screen
// point by stacking order, the drop message with its source, point and names passed up from a
// child that takes none, and the cursor during the drag.
#include "platform/ui/name_drag.h"

#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin::platform {
namespace {

// An MDI child with a pane covering its client area; the child keeps the drops it receives.
class HolderChild final : public MdiChild {
public:
    HolderChild(MdiClient &client, std::string name) : MdiChild(client, std::move(name))
    {
        pane = new Window(this);
    }
    struct Drop {
        int sourceId;
        std::vector<std::string> names;
        Point point;
    };
    std::vector<Drop> drops;
    Window *pane; // owned by this window

protected:
    bool SetupWindow() override
    {
        pane->moveWindow(clientRect());
        return MdiChild::SetupWindow();
    }
    long EvDropNames(int sourceId, const std::vector<std::string> &names, Point point) override
    {
        drops.push_back({sourceId, names, point});
        return 1;
    }
};

struct DragFixture {
    TestDriver driver;
    MdiClient *client = new MdiClient();
    FrameWindow frame{"Zolvin", Menu(), client};
    HolderChild *first = nullptr;
    HolderChild *second = nullptr;

    DragFixture()
    {
        frame.moveWindow(0, 0, 800, 600);
        client->moveWindow(0, 0, 780, 540);
        EXPECT_TRUE(frame.Create());
        frame.Show(ShowCommand::normal);
        first = open("first", {0, 0, 300, 200});
        second = open("second", {200, 100, 500, 400});
    }
    HolderChild *open(const std::string &name, const Rect &rect)
    {
        auto *child = new HolderChild(*client, name);
        child->moveWindow(rect);
        EXPECT_TRUE(child->Create());
        return child;
    }
    // A point of a window's client area on the screen.
    static Point onScreen(const Window &window, Point client)
    {
        const Point origin = window.clientOrigin();
        return {origin.x + client.x, origin.y + client.y};
    }
};

TEST(NameDrag, TheWindowUnderAPointFollowsTheStackingOrder)
{
    DragFixture f;
    // Where the two overlap the one activated last is on top.
    const Point overlap = f.onScreen(*f.client, {250, 150});
    EXPECT_EQ(windowAtScreenPoint(overlap), f.second->pane);
    f.first->activate();
    EXPECT_EQ(windowAtScreenPoint(overlap), f.first->pane);
    // The caption answers the child itself, the MDI client's bare area the client, and
    // nothing lies outside the frame.
    EXPECT_EQ(windowAtScreenPoint(f.onScreen(*f.client, {450, 105})), f.second);
    EXPECT_EQ(windowAtScreenPoint(f.onScreen(*f.client, {700, 500})), f.client);
    EXPECT_EQ(windowAtScreenPoint({900, 700}), nullptr);
    // A minimised child takes nothing.
    f.first->Show(ShowCommand::minimised);
    EXPECT_EQ(windowAtScreenPoint(overlap), f.second->pane);
}

TEST(NameDrag, TheDropReachesTheWindowUnderThePointerWithItsSourceAndNames)
{
    DragFixture f;
    beginNameDrag(*f.first->pane, {"GDP", "CPI"});
    EXPECT_TRUE(nameDragActive());
    EXPECT_EQ(f.driver.cursor(), CursorShape::drag);
    const Point at = f.onScreen(*f.second->pane, {120, 200});
    EXPECT_EQ(dropDraggedNames(at), f.second->pane);
    EXPECT_FALSE(nameDragActive());
    EXPECT_EQ(f.driver.cursor(), CursorShape::arrow);
    f.driver.pump();
    // The pane takes no drop: it goes up to its window, the point in the window's client area.
    ASSERT_EQ(f.second->drops.size(), 1u);
    EXPECT_EQ(f.second->drops[0].sourceId, f.first->pane->windowId());
    EXPECT_EQ(f.second->drops[0].names, (std::vector<std::string>{"GDP", "CPI"}));
    EXPECT_EQ(f.second->drops[0].point, (Point{120, 200}));

    // Released over the source itself, over nothing, or without a drag: no drop.
    beginNameDrag(*f.first->pane, {"X"});
    EXPECT_EQ(dropDraggedNames(f.onScreen(*f.first->pane, {10, 10})), nullptr);
    beginNameDrag(*f.first->pane, {"X"});
    EXPECT_EQ(dropDraggedNames({900, 700}), nullptr);
    EXPECT_EQ(dropDraggedNames(at), nullptr);
    // Nothing is dragged without names; a cancelled drag drops nothing.
    beginNameDrag(*f.first->pane, {});
    EXPECT_FALSE(nameDragActive());
    beginNameDrag(*f.first->pane, {"X"});
    cancelNameDrag();
    EXPECT_EQ(f.driver.cursor(), CursorShape::arrow);
    EXPECT_EQ(dropDraggedNames(at), nullptr);
    f.driver.pump();
    EXPECT_EQ(f.second->drops.size(), 1u);
    EXPECT_TRUE(f.first->drops.empty());
}

} // namespace
} // namespace zolvin::platform
