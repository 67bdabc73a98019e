// name_drag.cpp: the names carried by a drag, the window under a screen point and the drop
// message.
#include "platform/ui/name_drag.h"

#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

#include <memory>

namespace zolvin::platform {

namespace {

struct NameDrag {
    int sourceId = 0;               // the window the names come from; 0 without a drag
    std::vector<std::string> names; // in the order the source gave them
};

NameDrag &nameDrag()
{
    static NameDrag drag;
    return drag;
}

bool containsPoint(const Rect &rect, Point point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Whether a screen shows the window: created, not minimised, not a dialog (a dialog is modal
// and takes no drop); a top-level window or an MDI child while visible, other children always.
bool isShown(const Window &window)
{
    if (!window.hasHandle() || window.isMinimised() || dynamic_cast<const Dialog *>(&window))
        return false;
    return window.isVisible() || (window.parent() && !dynamic_cast<const MdiChild *>(&window));
}

// The deepest shown window at a point of the window's client area (in its coordinates).
Window *deepestAt(Window &window, Point client)
{
    std::vector<Window *> order;
    if (const auto *mdi = dynamic_cast<const MdiClient *>(&window)) {
        const std::vector<MdiChild *> stacking = mdi->stackingOrder();
        order.assign(stacking.rbegin(), stacking.rend());
    } else {
        order.assign(window.children().rbegin(), window.children().rend());
    }
    const Point origin = window.clientOrigin();
    for (Window *child : order) {
        if (!isShown(*child) || !containsPoint(child->windowRect(), client))
            continue;
        const Point childOrigin = child->clientOrigin();
        const Point inner{client.x + origin.x - childOrigin.x, client.y + origin.y - childOrigin.y};
        return containsPoint(child->clientRect(), inner) ? deepestAt(*child, inner) : child;
    }
    return &window;
}

} // namespace

Window *windowAtScreenPoint(Point screen)
{
    const std::vector<Window *> windows = allWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Window &top = **it;
        if (top.parent() || !isShown(top) || !containsPoint(top.windowRect(), screen))
            continue;
        const Point origin = top.clientOrigin();
        const Point client{screen.x - origin.x, screen.y - origin.y};
        return containsPoint(top.clientRect(), client) ? deepestAt(top, client) : &top;
    }
    return nullptr;
}

void beginNameDrag(const Window &source, std::vector<std::string> names)
{
    if (names.empty())
        return;
    nameDrag() = NameDrag{source.windowId(), std::move(names)};
    setCursorShape(CursorShape::drag);
}

bool nameDragActive()
{
    return nameDrag().sourceId != 0;
}

const std::vector<std::string> &draggedNames()
{
    return nameDrag().names;
}

Window *dropDraggedNames(Point screen)
{
    if (!nameDragActive())
        return nullptr;
    NameDrag drag = std::move(nameDrag());
    cancelNameDrag();
    Window *target = windowAtScreenPoint(screen);
    if (!target || target->windowId() == drag.sourceId)
        return nullptr;
    const Point origin = target->clientOrigin();
    Message drop{MessageKind::dropNames, target->windowId()};
    drop.code = drag.sourceId;
    drop.point = {screen.x - origin.x, screen.y - origin.y};
    drop.names = std::make_shared<const std::vector<std::string>>(std::move(drag.names));
    postMessage(drop);
    return target;
}

void cancelNameDrag()
{
    const bool wasActive = nameDragActive();
    nameDrag() = NameDrag{};
    if (wasActive)
        setCursorShape(CursorShape::arrow);
}

} // namespace zolvin::platform
