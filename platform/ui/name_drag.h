// name_drag.h: the drag of names (list entries) from one window onto another: the names the
// pointer carries, the window under a screen point, and the drop message the target receives.
#pragma once

#include "platform/draw/geometry.h"

#include <string>
#include <vector>

namespace zolvin::platform {

class Window;

// The deepest shown window at a point of the screen: visible top-level windows latest first,
// visible MDI children from the top of their stacking order, other children latest first
// (dialogs and minimised windows are passed over); a point on a window's frame or caption
// answers that window. Null when no window is there.
Window *windowAtScreenPoint(Point screen);

// Starts carrying the names dragged from the window (the caller holds the mouse capture until
// the button is released); the cursor shows the drag. Replaces a drag under way. Nothing
// without names.
void beginNameDrag(const Window &source, std::vector<std::string> names);
// Whether names are being dragged.
bool nameDragActive();
// The names being dragged; empty when none.
const std::vector<std::string> &draggedNames();
// Ends the drag at the screen point: the window there (windowAtScreenPoint), unless it is the
// source, is posted a drop message (MessageKind::dropNames: code the source window's id,
// point in its client coordinates, the names); a window that takes no drop passes it up to
// its parent. Answers the window posted to, null when none was (no drag, nothing there, the
// source itself). The cursor shows the arrow again.
Window *dropDraggedNames(Point screen);
// Ends the drag without a drop.
void cancelNameDrag();

} // namespace zolvin::platform
