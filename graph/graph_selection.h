// graph_selection.h: what a graph pane does with the mouse and its commands: select objects by
// hit test, frame them, drop dragged ones on the grid, remove the selected one, zoom the margin.
#pragma once

namespace zolvin {

class Graph;
class GraphDC;
class GraphObject;

// The selection of a graph pane: one object of the graph's tree or none,
// the one before it, and whether its frame is shown.
struct GraphSelection {
    GraphObject *selected = nullptr;
    GraphObject *previous = nullptr;
    bool frameShown = false;
};

// A left click (button up, no drag) at (x, y) in device units: clicking the
// selected object again clears both selections; otherwise the object hit
// becomes the selection and, when there is one, the paint thread is stopped
// and the frame drawn on the device at once. Answers the selection.
GraphObject *clickGraphObject(Graph &graph, GraphSelection &selection, int x, int y,
                              GraphDC *device);
// A right click at (x, y): the object hit is selected with its frame shown;
// the paint thread is stopped before the frame is drawn on the device.
GraphObject *rightClickGraphObject(Graph &graph, GraphSelection &selection, int x, int y,
                                   GraphDC *device);
// Drops a dragged object at the new position (units of position, relative
// to its parent): an object that is not a graph snaps to the grid of 50
// ((v + 40) / 50 x 50); moved by more than 1 unit in either direction it is
// user-placed (its movedByUser operation) and the selection cleared, else it
// stays selected. The graph is marked not laid out. Answers whether it was
// user-placed.
bool dropGraphObject(Graph &graph, GraphSelection &selection, GraphObject &object, int x, int y);
// Zoom +/- (474): flips the wide margin; the layout is out of date.
void toggleWideMargin(Graph &graph);
// Remove selected (475): the selected object's remove operation (a legend
// is hidden), no selection, the graph not laid out. False with nothing selected.
bool removeSelected(Graph &graph, GraphSelection &selection);

} // namespace zolvin
