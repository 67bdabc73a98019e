// graph_window.cpp: the graph pane: pictures of the graph at the terminal, printing, and the
// paint thread stopped before the pane goes.
#include "shell/graph_window.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/output_routing.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_picture.h"
#include "output/print_options.h"
#include "platform/draw/device_context.h"
#include "shell/base_window.h"

#include <atomic>
#include <cctype>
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
}

TGraphSubWindow::~TGraphSubWindow()
{
    graph_->stopPaintThread(true);
}

void TGraphSubWindow::showPicture()
{
    (void)showGraphPicture(*graph_);
}

void TGraphSubWindow::Paint(platform::DeviceContext &dc, bool, const platform::Rect &)
{
    if (errorPending())
        return;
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

void TGraphSubWindow::rightClick(int, platform::Point point)
{
    (void)rightClickGraphObject(*graph_, selection_, point.x, point.y, nullptr);
    invalidate();
}

void TGraphSubWindow::EvLButtonDown(int, platform::Point point)
{
    (void)clickGraphObject(*graph_, selection_, point.x, point.y, nullptr);
    invalidate();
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

} // namespace zolvin
