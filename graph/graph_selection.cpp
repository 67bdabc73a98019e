// graph_selection.cpp: selection, selection frames, drops on the grid and the pane commands of a
// graph, each stopping the paint thread before it draws or changes the graph.
#include "graph/graph_selection.h"

#include "graph/graph.h"
#include "graph/paint_thread.h"

#include <cstdlib>

namespace zolvin {

namespace {

// The object under a device point: the point in units of position.
GraphObject *objectAt(Graph &graph, int x, int y)
{
    if (graph.zoomX <= 0 || graph.zoomY <= 0)
        return nullptr;
    return graph.hitTest(static_cast<int>(x / graph.zoomX), static_cast<int>(y / graph.zoomY),
                         false);
}

// The frame of the selection drawn straight on the device, after the paint
// thread has stopped.
void frameSelection(Graph &graph, GraphObject &object, GraphDC *device)
{
    graph.stopPaintThread(true);
    if (device)
        drawSelectionFrame(object, *device);
}

} // namespace

GraphObject *clickGraphObject(Graph &graph, GraphSelection &selection, int x, int y,
                              GraphDC *device)
{
    selection.previous = selection.selected;
    GraphObject *hit = objectAt(graph, x, y);
    selection.frameShown = true;
    if (hit && hit == selection.previous) {
        selection.selected = selection.previous = nullptr;
        selection.frameShown = false;
        return nullptr;
    }
    selection.selected = hit;
    if (hit)
        frameSelection(graph, *hit, device);
    return hit;
}

GraphObject *rightClickGraphObject(Graph &graph, GraphSelection &selection, int x, int y,
                                   GraphDC *device)
{
    selection.previous = selection.selected;
    selection.frameShown = true;
    selection.selected = objectAt(graph, x, y);
    if (selection.selected)
        frameSelection(graph, *selection.selected, device);
    return selection.selected;
}

bool dropGraphObject(Graph &graph, GraphSelection &selection, GraphObject &object, int x, int y)
{
    graph.stopPaintThread(false);
    const int oldX = object.x, oldY = object.y;
    if (!object.asGraph()) {
        x = snapGraphPosition(x);
        y = snapGraphPosition(y);
    }
    object.x = x;
    object.y = y;
    const bool moved = std::abs(x - oldX) > 1 || std::abs(y - oldY) > 1;
    if (moved) {
        object.movedByUser();
        selection.selected = nullptr;
    }
    graph.invalidateLayout();
    return moved;
}

void toggleWideMargin(Graph &graph)
{
    graph.wideMargin = graph.wideMargin ? 0 : 1;
    graph.invalidateLayout();
}

bool removeSelected(Graph &graph, GraphSelection &selection)
{
    if (!selection.selected)
        return false;
    graph.stopPaintThread(false);
    GraphObject *object = selection.selected;
    selection.selected = selection.previous = nullptr;
    object->remove();
    graph.invalidateLayout();
    return true;
}

int Graph::contextMenuCode(const GraphObject *selected) const
{
    if (!isMultiple())
        return 18;
    if (!selected || selected == this)
        return 50;
    return const_cast<GraphObject *>(selected)->asGraph() ? 51 : 68;
}

} // namespace zolvin
