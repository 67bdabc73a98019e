// graph_window.h: TGraphSubWindow, the pane that shows a graph: painted by the graph's paint
// thread, and at the terminal written as a picture file whose path is printed.
#pragma once

#include "graph/graph_selection.h"
#include "graph/paint_thread.h"
#include "platform/draw/device_context.h"
#include "shell/nob_window.h"
#include "shell/sub_window.h"

#include <string>
#include <vector>

namespace zolvin {

class Graph;

// The pane of a graph view (window class "GrWindow"). Every paint runs on
// the graph's paint thread; the pane stops that thread before it goes. At
// the terminal the pane's picture is a file in the folder relative names
// use, named after the graph (`graphPictureName`), in the format of the
// setting "Graph Picture" (png, svg or pdf).
class TGraphSubWindow : public TSubWindow {
public:
    TGraphSubWindow(TBaseWindow *parent, viewObject *hostView, Graph &graph);
    // Stops the graph's paint thread first.
    ~TGraphSubWindow() override;
    std::string GetClassName() const override { return "GrWindow"; }

    Graph &graph() const { return *graph_; }
    // Paints the graph into its picture file and prints the path; a status
    // text of the layout goes to the status line. Error 48 when the file
    // cannot be written.
    void showPicture();
    // The graph printed on the printer object (`Graph::print`).
    void print(const std::string &title) override;
    // The graph as a metafile onto the clipboard (`copyGraph`).
    void copy() override { copyGraph(); }
    // The pane's graph exported to the clipboard as the metafile settings
    // say (`Graph::exportMetafile` not to a file).
    void copyGraph();
    void redraw() override;
    // 474 Zoom +/- (the wide margin flipped), 475 Remove selected; other
    // codes go to the graph's view commands. The pane is invalidated.
    void paneCommand(int n) override;
    // The pane's right click: `rightButton`.
    void rightClick(int keyFlags, platform::Point point) override { rightButton(point); }
    // The object under the point selected with its frame shown (the paint
    // stopped first), then the graph's context menu (`Graph::contextMenuCode`).
    void rightButton(platform::Point point);
    const GraphSelection &selection() const { return selection_; }
    GraphSelection &selection() { return selection_; }
    // The code of the context menu shown last; 0 before the first.
    int lastContextMenu() const { return lastContextMenu_; }
    // Whether an object is being dragged, and its outline (device units).
    bool isDragging() const { return dragging_; }
    platform::Rect dragOutline() const { return dragBox_; }
    // The font of the selected object, else of the graph, through the font dialog.
    void editFont();

    // The graph over the pane's client area, painted by the graph's paint
    // thread into the paint's device; the paint is over when this returns.
    void Paint(platform::DeviceContext &dc, bool erase, const platform::Rect &area) override;

protected:
    // The press selects the object under the point (the one before is
    // remembered, the frame hidden), takes the mouse and starts a possible drag.
    void EvLButtonDown(int keyFlags, platform::Point point) override;
    // With the button held a movable selection starts to drag once the cursor
    // has gone max(1, 3 - moves) device units; the outline follows the cursor.
    void EvMouseMove(int keyFlags, platform::Point point) override;
    // A drag drops the object there (snapped to the grid, `dropGraphObject`);
    // a click on the object selected before deselects it, any other shows
    // the selection's frame. The mouse is let go.
    void EvLButtonUp(int keyFlags, platform::Point point) override;
    // The object under the point opens its dialog, then nothing is selected.
    void EvLButtonDblClk(int keyFlags, platform::Point point) override;
    // A new size: the layout is out of date and the whole pane repaints.
    void EvSize(int sizeType, platform::Size clientSize) override;

private:
    // The object under a device point; null for none.
    GraphObject *objectAt(platform::Point point) const;

    Graph *graph_;             // the view shown; owned as the pane's view
    GraphSelection selection_; // objects of the graph's tree
    // The drag: one at a time, the pane's own.
    bool buttonDown_ = false;
    bool dragging_ = false;
    int moveCount_ = 0;
    platform::Rect dragBox_;                   // device units
    platform::Point dragOffset_;               // box corner less the cursor
    std::vector<platform::DrawCommand> shown_; // the last paint, drawn again under the outline
    int lastContextMenu_ = 0;
};

// The window of a named graph: its pane shows the graph itself, so that what
// the pane's dialogs and mouse change is the object's. View items 0-8 are the
// graph's view commands on the pane's selection.
class TGraphWindow final : public TNOBWindow {
public:
    TGraphWindow(platform::MdiClient &client, Graph &graph);
    std::string GetClassName() const override { return "TGraphWindow"; }

    Graph *graph() const;
    TSubWindow *runViewItem(int item, int flag) override;
    viewObject *paneViewFor(viewObject *view) override;
    int viewMenuIndex() const override;
};

// The graph pane's context menu of the code (18, 50, 51 or 68): items 1000 +
// a view command, 474 Zoom +/- and 475 Remove selected.
platform::Menu graphContextMenu(int code);

// The terminal's picture of a graph: painted by its paint thread, at the
// graph's own size (`graphPictureSize`), into the
// file named after it in the folder relative names use, the path printed and
// a status text of the layout shown. False with error 48 when the file
// cannot be written.
bool showGraphPicture(Graph &graph);

// The pane of a graph view for the window.
TSubWindow *makeGraphPane(Graph &graph, TBaseWindow &window);

} // namespace zolvin
