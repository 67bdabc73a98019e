// graph_window.h: TGraphSubWindow, the pane that shows a graph: painted by the graph's paint
// thread, and at the terminal written as a picture file whose path is printed.
#pragma once

#include "graph/graph_selection.h"
#include "graph/paint_thread.h"
#include "shell/sub_window.h"

#include <string>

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
    // The graph printed as a PDF page (`Graph::print`).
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
    // The object under the point selected with its frame shown (the paint
    // stopped first), then the pane's context menu.
    void rightClick(int keyFlags, platform::Point point) override;
    const GraphSelection &selection() const { return selection_; }

    // The graph over the pane's client area, painted by the graph's paint
    // thread into the paint's device; the paint is over when this returns.
    void Paint(platform::DeviceContext &dc, bool erase, const platform::Rect &area) override;

protected:
    // A click selects the object under the point, or deselects it when it
    // was selected already.
    void EvLButtonDown(int keyFlags, platform::Point point) override;
    // A new size: the layout is out of date and the whole pane repaints.
    void EvSize(int sizeType, platform::Size clientSize) override;

private:
    Graph *graph_;             // the view shown; owned as the pane's view
    GraphSelection selection_; // objects of the graph's tree
};

// The terminal's picture of a graph: painted by its paint thread, at the
// graph's own size (`graphPictureSize`), into the
// file named after it in the folder relative names use, the path printed and
// a status text of the layout shown. False with error 48 when the file
// cannot be written.
bool showGraphPicture(Graph &graph);

// The pane of a graph view for the window.
TSubWindow *makeGraphPane(Graph &graph, TBaseWindow &window);

} // namespace zolvin
