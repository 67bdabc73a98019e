// graph_window.cpp: the graph pane: pictures of the graph at the terminal, printing, and the
// paint thread stopped before the pane goes.
#include "shell/graph_window.h"

#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_picture.h"
#include "shell/base_window.h"

#include <cctype>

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

} // namespace

bool showGraphPicture(Graph &graph)
{
    if (errorPending())
        return false;
    const char *extension = ".png";
    const platform::PictureFormat format = pictureSetting(extension);
    const std::string path = graphFilePath(graphPictureName(graph), extension);
    std::string message;
    if (!renderGraphPicture(graph, format, path, graphPaneSize, message)) {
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

void TGraphSubWindow::print(const std::string &title)
{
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
