// graph_window.cpp: the graph pane: pictures of the graph at the terminal, printing, and the
// paint thread stopped before the pane goes.
#include "shell/graph_window.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/output_routing.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_picture.h"
#include "output/print_options.h"
#include "platform/draw/device_context.h"
#include "platform/ui/message_queue.h"
#include "shell/base_window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace zolvin {

namespace {

// The picture format the settings ask for: png unless "svg" or "pdf".
platform::PictureFormat pictureSetting(const char *&extension)
{
    const vstring chosen =
        zolvinIni().readVstring(SettingsSection::options, SettingsKey::graphPicture).trimmed();
    std::string lower = chosen.toStdString();
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "svg") {
        extension = ".svg";
        return platform::PictureFormat::svg;
    }
    if (lower == "pdf") {
        extension = ".pdf";
        return platform::PictureFormat::pdf;
    }
    extension = ".png";
    return platform::PictureFormat::png;
}

// One paint of the pane as the graph's paint thread sees it: the thread
// draws into a recording (the desktop's devices are only drawn on by the
// thread that shows the windows), which the window's paint then draws on its
// own device. A new paint asked from the thread is kept for the pane to ask
// once the thread has ended.
class PanePaint final : public GraphPaintPane {
public:
    PanePaint(int pixelsPerInch, GraphObject *framed) : recording_(pixelsPerInch), framed_(framed)
    {
    }
    platform::DeviceContext *beginPaint() override
    {
        recording_.clear();
        return &recording_;
    }
    void endPaint(bool) override {}
    GraphObject *framedSelection() const override { return framed_; }
    void invalidatePane() override { repaint_.store(true); }
    bool repaintAsked() const { return repaint_.load(); }
    const std::vector<platform::DrawCommand> &commands() const { return recording_.commands(); }

private:
    platform::RecordingDevice recording_;
    GraphObject *framed_;
    std::atomic<bool> repaint_{false};
};

// Draws one recorded operation on the device with the selections it was drawn with.
void drawRecorded(platform::DeviceContext &dc, const platform::DrawCommand &command)
{
    using platform::DrawKind;
    if (command.clipped)
        dc.setClip(command.clip);
    else
        dc.clearClip();
    dc.setBackgroundMode(command.backgroundMode);
    dc.setBackgroundColour(command.backgroundColour);
    dc.selectPen(command.pen);
    dc.selectBrush(command.brush);
    switch (command.kind) {
    case DrawKind::fillRect:
        dc.fillRect(command.rect, command.brush);
        break;
    case DrawKind::frameRect:
        dc.frameRect(command.rect, command.brush);
        break;
    case DrawKind::rectangle:
        dc.rectangle(command.rect);
        break;
    case DrawKind::line:
        if (command.points.size() == 2) {
            dc.moveTo(command.points[0]);
            dc.lineTo(command.points[1]);
        }
        break;
    case DrawKind::polyline:
        dc.polyline(command.points);
        break;
    case DrawKind::polygon:
        dc.polygon(command.points);
        break;
    case DrawKind::text:
        if (!command.points.empty()) {
            dc.selectFont(command.font);
            dc.setTextColour(command.textColour);
            dc.textOut(command.points[0], command.text);
        }
        break;
    case DrawKind::ellipse:
        dc.ellipse(command.rect);
        break;
    }
}

} // namespace

bool showGraphPicture(Graph &graph)
{
    if (errorPending())
        return false;
    const char *extension = ".png";
    const platform::PictureFormat format = pictureSetting(extension);
    const std::string path = graphFilePath(graphPictureName(graph, extension), extension);
    std::string message;
    if (!renderGraphPicture(graph, format, path, graphPictureSize(graph), message)) {
        setErrorWithText(errWritingFile, vstring(path.c_str()), vstring(message.c_str()));
        return false;
    }
    showStatusOutput(vstring(path.c_str()));
    // What the layout said about the graph's type stays on the status line.
    if (!graph.statusText.isEmpty()) {
        showStatusMessage(graph.statusText);
        graph.statusText = vstring();
    }
    return true;
}

TGraphSubWindow::TGraphSubWindow(TBaseWindow *parent, viewObject *hostView, Graph &graph)
    : TSubWindow(parent, hostView, &graph, graphPane), graph_(&graph)
{
    graph.device().setPrinting(0);
    graph.device().setColour(1);
    graph.paneWindow = this;
    graph.paneSelection = &selection_;
}

TGraphSubWindow::~TGraphSubWindow()
{
    graph_->stopPaintThread(true);
    if (graph_->paneWindow == this) {
        graph_->paneWindow = nullptr;
        graph_->paneSelection = nullptr;
    }
    if (Window::captureWindow() == this)
        Window::releaseCapture();
}

void TGraphSubWindow::showPicture()
{
    (void)showGraphPicture(*graph_);
}

void TGraphSubWindow::Paint(platform::DeviceContext &dc, bool, const platform::Rect &)
{
    if (errorPending())
        return;
    // While a drag runs the paint thread stays stopped: the last picture is
    // drawn again with the outline over it, which goes with the next paint.
    if (dragging_ && !shown_.empty()) {
        for (const platform::DrawCommand &command : shown_)
            drawRecorded(dc, command);
        dc.clearClip();
        dc.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
        dc.selectPen(platform::Pen{platform::PenStyle::dot, 1, 0});
        dc.rectangle(dragBox_);
        return;
    }
    const platform::Rect client = clientRect();
    graph_->device().setDrawingRect({0, 0, client.width(), client.height()});
    PanePaint paint(dc.pixelsPerInch(), selection_.frameShown ? selection_.selected : nullptr);
    // The recording is drawn once the thread has ended: wait for it.
    if (!graph_->startPaintThread(paint, true)) {
        showPendingError();
        return;
    }
    for (const platform::DrawCommand &command : paint.commands())
        drawRecorded(dc, command);
    dc.clearClip();
    shown_ = paint.commands();
    if (paint.repaintAsked())
        invalidate();
}

void TGraphSubWindow::print(const std::string &title)
{
    // The graph print options first, unless a program runs; output routed elsewhere takes the
    // graph instead (a text spool file leaves graphs to the printer).
    if (!programState().programRunning && askPrintOptions(this, "GRPRINTOPT") != 1)
        return;
    if (routeViewToOutput(*graph_) || errorPending())
        return;
    graph_->print(vstring(title.c_str()));
}

void TGraphSubWindow::redraw()
{
    graph_->stopPaintThread(true);
    TSubWindow::redraw();
}

void TGraphSubWindow::paneCommand(int n)
{
    constexpr int zoomCommand = 474;
    constexpr int removeCommand = 475;
    if (n == zoomCommand) {
        toggleWideMargin(*graph_);
        invalidate();
        return;
    }
    if (n == removeCommand) {
        if (removeSelected(*graph_, selection_))
            invalidate();
        return;
    }
    TSubWindow::paneCommand(n);
}

void TGraphSubWindow::copyGraph()
{
    (void)graph_->exportMetafile(false);
}

void TGraphSubWindow::rightButton(platform::Point point)
{
    GraphObject *before = selection_.selected;
    // The paint is stopped before the frame is drawn; the frame comes with the next paint.
    GraphObject *hit = rightClickGraphObject(*graph_, selection_, point.x, point.y, nullptr);
    if (before && before != hit)
        invalidateRect(before->selectionRect(1));
    invalidate();
    lastContextMenu_ = graph_->contextMenuCode(hit);
    TBaseWindow *owner = ownerWindow();
    if (!owner)
        return;
    platform::Menu menu = graphContextMenu(lastContextMenu_);
    const platform::Point origin = clientOrigin();
    (void)platform::trackPopupMenu(menu, {origin.x + point.x, origin.y + point.y}, *owner);
}

GraphObject *TGraphSubWindow::objectAt(platform::Point point) const
{
    if (graph_->zoomX <= 0 || graph_->zoomY <= 0)
        return nullptr;
    return graph_->hitTest(static_cast<int>(point.x / graph_->zoomX),
                           static_cast<int>(point.y / graph_->zoomY), false);
}

void TGraphSubWindow::EvLButtonDown(int, platform::Point point)
{
    buttonDown_ = true;
    selection_.previous = selection_.selected;
    selection_.frameShown = false;
    selection_.selected = objectAt(point);
    if (selection_.previous)
        invalidateRect(selection_.previous->selectionRect(1));
    if (selection_.selected) {
        dragBox_ = selection_.selected->selectionRect(0);
        dragOffset_ = {dragBox_.left - point.x, dragBox_.top - point.y};
    }
    setCapture();
    moveCount_ = 0;
}

void TGraphSubWindow::EvMouseMove(int, platform::Point point)
{
    if (!buttonDown_ || !selection_.selected)
        return;
    const platform::Point corner{point.x + dragOffset_.x, point.y + dragOffset_.y};
    if (!dragging_) {
        if (!selection_.selected->isMovable())
            return;
        ++moveCount_;
        const int distance = std::abs(dragBox_.left - corner.x) + std::abs(dragBox_.top - corner.y);
        if (distance < std::max(1, 3 - moveCount_))
            return;
        // The outline is drawn over the last picture: no paint may run meanwhile.
        graph_->stopPaintThread(false);
        dragging_ = true;
    }
    invalidateRect(dragBox_);
    dragBox_ = {corner.x, corner.y, corner.x + dragBox_.width(), corner.y + dragBox_.height()};
    invalidateRect(dragBox_);
}

void TGraphSubWindow::EvLButtonUp(int, platform::Point)
{
    if (!buttonDown_)
        return;
    buttonDown_ = false;
    selection_.frameShown = true;
    if (Window::captureWindow() == this)
        Window::releaseCapture();
    if (dragging_) {
        dragging_ = false;
        GraphObject &object = *selection_.selected;
        int absoluteX = 0, absoluteY = 0;
        object.absolutePosition(absoluteX, absoluteY);
        const int x = object.x + static_cast<int>(dragBox_.left / graph_->zoomX - absoluteX);
        const int y = object.y + static_cast<int>(dragBox_.top / graph_->zoomY - absoluteY);
        (void)dropGraphObject(*graph_, selection_, object, x, y);
        graph_->markModified();
        invalidate();
        return;
    }
    if (selection_.selected && selection_.selected == selection_.previous) {
        selection_.selected = selection_.previous = nullptr;
        selection_.frameShown = false;
    } else if (selection_.selected) {
        graph_->stopPaintThread(true);
    }
    invalidate();
}

void TGraphSubWindow::EvLButtonDblClk(int, platform::Point point)
{
    selection_.frameShown = false;
    selection_.selected = objectAt(point);
    if (!selection_.selected)
        return;
    (void)selection_.selected->editDialog();
    selection_.selected = selection_.previous = nullptr;
    showPendingError();
    invalidate();
}

void TGraphSubWindow::editFont()
{
    (void)editGraphFont(*graph_, &selection_);
}

void TGraphSubWindow::EvSize(int, platform::Size)
{
    graph_->invalidateLayout();
    invalidate();
}

TSubWindow *makeGraphPane(Graph &graph, TBaseWindow &window)
{
    return new TGraphSubWindow(&window, &graph, graph);
}

platform::Menu graphContextMenu(int code)
{
    constexpr int viewItem = 1000;
    platform::Menu menu;
    const auto add = [&menu](int id, const char *text) { menu.appendItem(id, text); };
    switch (code) {
    case 68: // an object of a multiple graph that is not a sub-graph
        add(viewItem + 7, "&Edit selected...");
        add(475, "&Remove selected");
        return menu;
    case 51: // a sub-graph of a multiple graph
        add(viewItem + 7, "&Options on selected graph...");
        add(viewItem + 6, "Add &shading to selected graph...");
        add(475, "&Remove selected");
        return menu;
    case 50: // a multiple graph, nothing selected
        add(viewItem + 0, "&Options on all graphs...");
        add(viewItem + 2, "&Position and align graphs...");
        add(viewItem + 5, "Add &text...");
        add(viewItem + 3, "Add &shading to all graphs...");
        add(viewItem + 4, "T&emplate...");
        menu.appendSeparator();
        add(474, "&Zoom +/-");
        return menu;
    default:
        add(viewItem + 0, "&Options...");
        add(viewItem + 5, "Add &text...");
        add(viewItem + 6, "Add &shading...");
        add(viewItem + 4, "T&emplate...");
        add(viewItem + 7, "&Edit selected...");
        menu.appendSeparator();
        add(474, "&Zoom +/-");
        add(475, "&Remove selected");
        add(viewItem + 8, "Save graph as &metafile...");
        return menu;
    }
}

TGraphWindow::TGraphWindow(platform::MdiClient &client, Graph &graph) : TNOBWindow(client, graph) {}

Graph *TGraphWindow::graph() const
{
    return dynamic_cast<Graph *>(getObject());
}

viewObject *TGraphWindow::paneViewFor(viewObject *view)
{
    Graph *own = graph();
    if (!own || view == own)
        return view;
    // The graph's copies are for other windows: this one shows the graph itself.
    (void)releaseIfUnnamed(view);
    return own;
}

TSubWindow *TGraphWindow::runViewItem(int item, int flag)
{
    Graph *own = graph();
    if (!own)
        return nullptr;
    auto *shown = dynamic_cast<TGraphSubWindow *>(pane());
    if (!shown || shown->getView() != own)
        return showView(own);
    if (item < 0 || item > 8)
        return TNOBWindow::runViewItem(item, flag);
    own->viewCommand(item);
    showPendingError();
    if (pane())
        pane()->invalidate();
    return pane();
}

int TGraphWindow::viewMenuIndex() const
{
    const Graph *own = graph();
    return own ? own->windowKindCode() : TNOBWindow::viewMenuIndex();
}

} // namespace zolvin
