// graph_picture.cpp: a graph painted into a picture file by its paint thread, the names of such
// pictures, and a graph printed as a page of the printer object's job.
#include "graph/graph_picture.h"

#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "graph/graph.h"
#include "output/print_options.h"
#include "output/zolvin_printer.h"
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

namespace {

// The printer object's document, ended should the graph's device go away while it prints.
class PrinterObjectDocument final : public GraphPrinterDocument {
public:
    void endDocument() override { zolvinPrinter().endDocument(); }
};

PrinterObjectDocument &printerObjectDocument()
{
    static PrinterObjectDocument document;
    return document;
}

} // namespace

void Graph::print(const vstring &)
{
    if (errorPending())
        return;
    // Nothing else paints with the device while the printer has it.
    stopPaintThread(false);
    TZolvinPrinter &printer = zolvinPrinter();
    if (!printer.readSettings()) {
        setErrorWithText(errPrinterDriver, vstring(), vstring());
        return;
    }
    // The document is named as the graph's pictures are (NILE_LINE, G1, GRAPH03); an unnamed
    // graph passes over the files of its printer's kind.
    const vstring name = graphPictureName(*this, currentPrinter().driver == "PS" ? ".ps" : ".pdf");
    if (!printer.startDocument(1, &name, 1, nullptr))
        return;
    const PrintOptions &options = printOptions();
    printLayout.scaleToPage = options.graphScaleToPage != 0;
    printLayout.sizeChoice = options.graphSmall ? 1 : options.graphLarge ? 2 : 0;
    printLayout.topOfPage = options.graphTop != 0;
    printLayout.centred = options.graphCenter != 0;
    platform::Rect body;
    printer.computePageLayout(body, 1);
    GraphDC &dc = device();
    laidOut = 0;
    dc.attach(printer.device());
    dc.setDrawingRect(body);
    dc.setPrinting(1, &printerObjectDocument());
    dc.setColour(options.colorGraphs ? 1 : 0);
    paint();
    dc.setColour(1);
    laidOut = 0;
    dc.setPrinting(0);
    // The job's device goes with its document: the graph lets go of it first.
    dc.detach();
    printer.endDocument();
}

} // namespace zolvin
