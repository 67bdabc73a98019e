// graph_picture.cpp: a graph painted into a picture file by its paint thread, the names of such
// pictures, and the printed page of a graph as a one-page PDF.
#include "graph/graph_picture.h"

#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "graph/graph.h"
#include "platform/draw/device_context.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace zolvin {

namespace {

// A4 in units of a 720-dot-per-inch page: 8.27 by 11.69 inches.
constexpr int printPixelsPerInch = 720;
constexpr platform::Size a4Page{5953, 8419};
// A graph page keeps 0.35 inch free on every side (a PDF page has no unprintable border to
// take off it): 252 units at 720 dots per inch.
constexpr int graphPageMargin = printPixelsPerInch * 35 / 100;
// The longest side of a picture, in pixels (well inside what a picture file can hold).
constexpr double maxPictureSide = 30000.0;

// The number of the last unnamed picture.
std::atomic<int> &pictureCounter()
{
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace

GraphPicturePane::GraphPicturePane(platform::PictureFormat format, std::string path,
                                   platform::Size size, int pixelsPerInch)
    : format_(format), path_(std::move(path)), size_(size), pixelsPerInch_(pixelsPerInch)
{
}

platform::DeviceContext *GraphPicturePane::beginPaint()
{
    written_ = false;
    device_ =
        platform::CairoDevice::create(format_, path_, size_.width, size_.height, pixelsPerInch_);
    if (!device_)
        failure_ = platform::lastPictureError();
    return device_.get();
}

void GraphPicturePane::endPaint(bool stopped)
{
    if (!device_)
        return;
    if (stopped) {
        // A stopped paint leaves no partial picture behind: the next one writes it.
        device_.reset();
        return;
    }
    written_ = device_->finish();
    if (!written_)
        failure_ = platform::lastPictureError();
    device_.reset();
}

namespace {

// Whether a picture may be written at the path: a name that exists must be
// a regular file. A pipe, a socket or a device would block the writer (and
// the wait on it) for ever; refused with the file-type message before
// anything is painted.
bool pictureTargetAllowed(const std::string &path, std::string &message)
{
    platform::FileStatus status;
    int error = 0;
    if (!platform::fileSystemCalls().status(path, status, error))
        return true; // absent: made by the writer
    if (status.isRegularFile)
        return true;
    message = platform::systemErrorText(status.isFolder ? EISDIR : platform::notRegularFileError);
    return false;
}

} // namespace

vstring nextGraphPictureName(std::string_view extension)
{
    // A name whose file is there already, from an earlier run or another
    // program, is passed over: an unnamed picture never replaces a file.
    for (;;) {
        char text[24];
        std::snprintf(text, sizeof text, "GRAPH%02d", ++pictureCounter());
        std::string found;
        if (!platform::findExistingPath(graphFilePath(vstring(text), extension), found))
            return vstring(text);
    }
}

vstring graphPictureName(const Graph &graph, std::string_view extension)
{
    const char *own = graph.name();
    if (own && *own)
        return vstring(own);
    if (!graph.pictureName.isEmpty())
        return graph.pictureName;
    return nextGraphPictureName(extension);
}

platform::Size graphPictureSize(Graph &graph)
{
    if (errorPending())
        return graphPaneSize;
    graph.stopPaintThread(false);
    // Text is measured on a device of the picture's resolution, as the paint will measure it.
    platform::RecordingDevice reference(96);
    GraphDC &dc = graph.device();
    dc.attach(&reference);
    dc.setPrinting(0);
    dc.setColour(1);
    dc.setDrawingRect({0, 0, graphPaneSize.width, graphPaneSize.height});
    graph.laidOut = 0;
    graph.layout();
    int extentX = 0, extentY = 0;
    if (!errorPending()) {
        graph.x = graph.y = 0;
        graph.measureWithMargin(extentX, extentY);
    }
    graph.laidOut = 0;
    dc.detach();
    if (errorPending() || extentX <= 0 || extentY <= 0)
        return graphPaneSize;
    // Graph units are 1/7200 inch.
    double width = extentX * 96.0 / 7200.0;
    double height = extentY * 96.0 / 7200.0;
    const double largest = std::max(width, height);
    if (largest > maxPictureSide) {
        width *= maxPictureSide / largest;
        height *= maxPictureSide / largest;
    }
    return {std::max(1, static_cast<int>(std::lround(width))),
            std::max(1, static_cast<int>(std::lround(height)))};
}

bool renderGraphPicture(Graph &graph, platform::PictureFormat format, const std::string &path,
                        platform::Size size, std::string &message)
{
    if (!pictureTargetAllowed(path, message))
        return false;
    GraphPicturePane pane(format, path, size);
    // Nothing else paints with the device while it is set up for the picture.
    graph.stopPaintThread(false);
    GraphDC &dc = graph.device();
    dc.setPrinting(0);
    dc.setColour(1);
    dc.setDrawingRect({0, 0, size.width, size.height});
    // The picture is written when the paint ends: wait for it.
    std::shared_ptr<graphPaintThread> thread = graph.startPaintThread(pane, true);
    if (!thread) {
        message = "no paint thread could be made";
        return false;
    }
    if (!pane.written()) {
        message = pane.failure().empty() ? "the paint was stopped" : pane.failure();
        return false;
    }
    return true;
}

std::string graphFilePath(const vstring &base, std::string_view extension)
{
    const vstring &folder = zolvinIni().currentFolder;
    std::string path = folder.isEmpty() ? std::string() : folder.toStdString() + "/";
    path += base.toStdString();
    path += extension;
    return path;
}

void Graph::print(const vstring &)
{
    if (errorPending())
        return;
    const std::string path = graphFilePath(graphPictureName(*this, ".pdf"), ".pdf");
    std::string message;
    if (!printGraphPage(*this, path, message)) {
        if (!errorPending())
            setErrorWithText(errWritingFile, vstring(path.c_str()), vstring(message.c_str()));
        return;
    }
    showStatusOutput(vstring(path.c_str()));
}

bool printGraphPage(Graph &graph, const std::string &path, std::string &message)
{
    if (!pictureTargetAllowed(path, message))
        return false;
    graph.stopPaintThread(false);
    auto page = platform::CairoDevice::create(platform::PictureFormat::pdf, path, a4Page.width,
                                              a4Page.height, printPixelsPerInch);
    if (!page) {
        message = platform::lastPictureError();
        return false;
    }
    GraphDC &dc = graph.device();
    graph.laidOut = 0;
    dc.attach(page.get());
    dc.setDrawingRect({graphPageMargin, graphPageMargin, a4Page.width - graphPageMargin,
                       a4Page.height - graphPageMargin});
    dc.setPrinting(1);
    dc.setColour(1);
    graph.paint();
    dc.setColour(1);
    dc.setPrinting(0);
    graph.laidOut = 0;
    dc.detach();
    if (errorPending())
        return false;
    if (!page->finish()) {
        message = platform::lastPictureError();
        return false;
    }
    return true;
}

} // namespace zolvin
