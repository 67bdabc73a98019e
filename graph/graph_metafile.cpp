// graph_metafile.cpp: the metafile export of graphs: the layout passes on a reference device, the
// paint into the metafile writers, the file and clipboard targets, METAFILE, and the pictures
// of the rich-text filter.
#include "graph/graph_metafile.h"

#include "graph/graph_dialogs.h"
#include "graph/graph_selection.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "graph/graph.h"
#include "graph/graph_device.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_option_words.h"
#include "graph/graph_picture.h"
#include "graph/graph_selection.h"
#include "output/output_filter.h"
#include "platform/draw/cairo_device.h"
#include "platform/draw/metafile_device.h"
#include "platform/fs/file.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/settings/user_folders.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace zolvin {

namespace {

// A drawing is at most this many units deep while the layout passes measure it.
constexpr int enhancedLayoutDepth = 32000;
constexpr int windowsLayoutDepth = 30000;
// The width the Windows metafile's first layout pass works at (4 inches).
constexpr int windowsLayoutWidth = 2880;
// The widest pictures, in inches.
constexpr double enhancedWidest = 10;
constexpr double windowsWidest = 8;
// The filter lists of the file dialog: enhanced metafiles first, or Windows ones first.
constexpr int enhancedFilterList = 826;
constexpr int windowsFilterList = 814;

// Waits, 100 ms at a time, until no paint thread of the tree runs: the export
// borrows the graph's device. False on a user break (pending).
bool waitForPaintThread(Graph &graph)
{
    while (graph.rootPaintThread()) {
        if (pumpAndCheckBreak() != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// One paint of the graph with the layout thrown away first.
void paintAfresh(Graph &graph)
{
    graph.laidOut = 0;
    graph.paint();
}

// The graph's extent in 1/7200 inch with its margin, after a layout on the device.
void measuredExtent(Graph &graph, int &extentX, int &extentY)
{
    extentX = extentY = 0;
    if (errorPending())
        return;
    graph.x = graph.y = 0;
    graph.measureWithMargin(extentX, extentY);
}

// The device goes back to the screen's settings and the layout is thrown away.
void restoreScreenDevice(Graph &graph)
{
    GraphDC &dc = graph.device();
    dc.detach();
    dc.stopRecording();
    dc.setOutputEnabled(true);
    dc.setKind(0);
    dc.setColour(1);
    graph.laidOut = 0;
}

// A failed export that set no error of its own names the graph's picture.
bool paintFailed()
{
    if (!errorPending())
        setErrorWithText(errWritingFile, vstring("metafile"),
                         vstring("the graph could not be painted"));
    return false;
}

// The first layout pass on the reference device, the device set up for a
// metafile of the kind at the resolution: the picture's size in inches, held
// to the widest; empty when the graph has no extent or an error is pending.
std::optional<MetafileInches> firstLayoutPass(Graph &graph, platform::DeviceContext &reference,
                                              int kind, bool colour, const platform::Rect &area,
                                              double widest)
{
    GraphDC &dc = graph.device();
    dc.attach(&reference);
    dc.setPrinting(0);
    dc.setKind(kind);
    dc.setColour(colour ? 1 : 0);
    dc.setMetafileResolution(reference.pixelsPerInch());
    dc.setKerning(zolvinIni().metafileKern);
    dc.setOutputEnabled(false);
    dc.setDrawingRect(area);
    paintAfresh(graph);
    int extentX = 0, extentY = 0;
    measuredExtent(graph, extentX, extentY);
    if (errorPending() || extentX <= 0 || extentY <= 0)
        return std::nullopt;
    return metafileInches(extentX, extentY, widest);
}

// The enhanced metafile: laid out at the resolution over ten inches, measured,
// laid out at its own size and drawn.
std::optional<std::vector<std::uint8_t>> enhancedBytes(Graph &graph, bool colour)
{
    GraphDC &dc = graph.device();
    const int R = enhancedMetafileResolution;
    platform::RecordingDevice reference(R);
    const std::optional<MetafileInches> size = firstLayoutPass(
        graph, reference, 1, colour, {0, 0, 10 * R, enhancedLayoutDepth}, enhancedWidest);
    if (!size)
        return std::nullopt;
    const platform::Size drawing = metafileDrawingSize(*size, R);
    dc.setDrawingRect({0, 0, drawing.width, drawing.height});
    paintAfresh(graph);
    dc.setOutputEnabled(true);
    if (errorPending())
        return std::nullopt;
    platform::EmfDevice metafile(drawing.width, drawing.height, R, enhancedMetafileFrame(*size));
    dc.attach(&metafile);
    dc.setDrawingRect({0, 0, drawing.width, drawing.height});
    graph.paint();
    dc.detach();
    if (errorPending())
        return std::nullopt;
    (void)metafile.finish();
    return metafile.bytes();
}

// The Windows metafile: laid out over four inches, measured at its own size
// with every text measure recorded, then drawn with the measures replayed.
std::optional<std::vector<std::uint8_t>> windowsBytes(Graph &graph, bool colour)
{
    GraphDC &dc = graph.device();
    const int R = windowsMetafileResolution;
    platform::RecordingDevice reference(R);
    const std::optional<MetafileInches> size = firstLayoutPass(
        graph, reference, 2, colour, {0, 0, windowsLayoutWidth, windowsLayoutDepth}, windowsWidest);
    if (!size)
        return std::nullopt;
    const platform::Size drawing = metafileDrawingSize(*size, R);
    dc.setDrawingRect({0, 0, drawing.width, drawing.height});
    dc.startRecording();
    paintAfresh(graph);
    dc.setOutputEnabled(true);
    if (errorPending())
        return std::nullopt;
    platform::WmfDevice metafile(drawing.width, drawing.height);
    dc.attach(&metafile);
    dc.setDrawingRect({0, 0, drawing.width, drawing.height});
    dc.startReplay();
    paintAfresh(graph);
    dc.detach();
    if (errorPending())
        return std::nullopt;
    (void)metafile.finish();
    return metafile.bytes();
}

// The PNG of the picture for programs that paste no metafile; empty when it cannot be made.
std::string pictureAsPng(Graph &graph)
{
    const std::string folder = platform::privateTempFolder();
    if (folder.empty())
        return {};
    const std::string path = platform::makeUniqueFile(folder, "clip-");
    if (path.empty())
        return {};
    std::string message;
    std::string bytes;
    if (renderGraphPicture(graph, platform::PictureFormat::png, path, graphPictureSize(graph),
                           message)) {
        platform::File file;
        if (file.open(path, platform::FileMode::read)) {
            char block[65536];
            for (std::size_t got; (got = file.read(block, sizeof block)) > 0;)
                bytes.append(block, got);
            if (file.failed())
                bytes.clear();
        }
    }
    std::string failure;
    (void)platform::removeFile(path, failure);
    return bytes;
}

// The bytes of an export to its target: the file, or the clipboard.
bool deliverMetafile(Graph &graph, const std::string *fileName, bool windows,
                     const std::vector<std::uint8_t> &bytes)
{
    if (fileName)
        return writeMetafileFile(*fileName, bytes);
    const std::string picture = pictureAsPng(graph);
    if (errorPending())
        return false;
    platform::emptyClipboard();
    platform::setClipboardData(windows ? clipboardWmfFormat : clipboardEmfFormat,
                               std::string(bytes.begin(), bytes.end()));
    if (!picture.empty())
        platform::setClipboardData(clipboardPngFormat, picture);
    return true;
}

// The filters of the dialog from the string table's "text|pattern|..." list.
std::vector<platform::FileFilter> metafileFilters(int listId)
{
    const std::string list = platform::loadString(listId).value_or(std::string());
    std::vector<platform::FileFilter> filters;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t bar = list.find('|', at);
        if (bar == std::string::npos)
            break;
        const std::size_t end = list.find('|', bar + 1);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        filters.push_back({list.substr(at, bar - at), list.substr(bar + 1, stop - bar - 1)});
        at = stop + 1;
    }
    return filters;
}

// The file a dialog export writes, chosen in the file dialog; empty when none was chosen.
vstring chooseMetafileName(bool &enhanced)
{
    platform::FileDialogRequest request;
    request.filters = metafileFilters(enhanced ? enhancedFilterList : windowsFilterList);
    request.isOpen = false;
    request.title = "SaveAs";
    request.startFolder = zolvinIni().currentFolder.toStdString();
    const platform::FileDialogResult result = platform::fileDialogService().runFileDialog(request);
    if (!result.accepted || result.paths.empty() || result.paths.front().empty())
        return vstring();
    vstring name = metafileTargetName(vstring(result.paths.front().c_str()), enhanced);
    completeFileName(name, vstring());
    return name;
}

// The controls of the "Graph Metafile" dialog.
enum : int {
    copyMetaClipboard = 575,
    copyMetaDisk = 576,
    copyMetaColour = 578,
    copyMetaWindows = 580,
    copyMetaEnhanced = 581,
    copyMetaShowDialog = 584,
};

platform::DialogTemplate copyMetaTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form;
    form.name = "COPYMETA";
    form.caption = "Graph Metafile";
    form.size = {220, 150};
    form.controls = {
        {ControlKind::radio, copyMetaClipboard, "&Copy to clipboard", {10, 10, 110, 22}},
        {ControlKind::radio, copyMetaDisk, "&Save metafile to disk ", {10, 24, 110, 36}},
        {ControlKind::check, copyMetaColour, "&Use color in metafile", {10, 44, 150, 56}},
        {ControlKind::radio, copyMetaEnhanced, "&EMF - enhanced metafile", {10, 64, 150, 76}},
        {ControlKind::radio, copyMetaWindows, "&WMF - metafile (placeable)", {10, 78, 150, 90}},
        {ControlKind::check,
         copyMetaShowDialog,
         "&Display this dialog on all metafile operations",
         {10, 98, 210, 110}},
        {ControlKind::staticText,
         -1,
         "Options/Graph Defaults sets default metafile options",
         {10, 114, 210, 124}},
        {ControlKind::defaultButton, 1, "OK", {40, 128, 90, 144}},
        {ControlKind::pushButton, 2, "Cancel", {130, 128, 180, 144}},
    };
    return form;
}

// The "Graph Metafile" dialog over a copy of the options.
class CopyMetaDialog final : public platform::Dialog {
public:
    explicit CopyMetaDialog(MetafileOptions &record) : Dialog(nullptr, "COPYMETA"), record_(record)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(copyMetaClipboard, record_.copyToClipboard);
        transfer.radio(copyMetaDisk, record_.saveToDisk);
        transfer.check(copyMetaColour, record_.useColour);
        transfer.radio(copyMetaEnhanced, record_.enhanced);
        transfer.radio(copyMetaWindows, record_.windows);
        transfer.check(copyMetaShowDialog, record_.showDialog);
    }

private:
    MetafileOptions &record_;
};

// Runs the dialog over the options; false unless it ended with OK. A changed
// dialog switch is stored in the settings at once.
bool runCopyMetaDialog(MetafileOptions &options)
{
    platform::registerDialogTemplate(copyMetaTemplate());
    MetafileOptions buffer = options;
    const int button = runWorkfileDialog([&buffer] {
        CopyMetaDialog dialog(buffer);
        return dialog.Execute();
    });
    if (button != 1)
        return false;
    if ((buffer.showDialog != 0) != (options.showDialog != 0)) {
        TZolvinIni &settings = zolvinIni();
        settings.metafileDialog = buffer.showDialog != 0;
        (void)settings.writeInt(SettingsSection::options, SettingsKey::metafileDialog,
                                buffer.showDialog != 0);
    }
    options = buffer;
    return true;
}

// The rich-text filter's pictures: a graph as its enhanced metafile.
class GraphMetafilePictures final : public GraphPictureHook {
public:
    bool saveMetafile(viewObject &view, const std::string &fileName) override
    {
        auto *graph = dynamic_cast<Graph *>(&view);
        if (!graph)
            return GraphPictureHook::saveMetafile(view, fileName);
        return graph->exportEnhancedMetafile(&fileName, zolvinIni().metafileColor);
    }
};

} // namespace

MetafileOptions MetafileOptions::fromSettings(bool toFile)
{
    const TZolvinIni &settings = zolvinIni();
    MetafileOptions options;
    options.enhanced = settings.metafileFourth ? 1 : 0;
    options.windows = options.enhanced ? 0 : 1;
    options.useColour = settings.metafileColor ? 1 : 0;
    options.showDialog = settings.metafileDialog ? 1 : 0;
    options.saveToDisk = toFile ? 1 : 0;
    options.copyToClipboard = toFile ? 0 : 1;
    return options;
}

MetafileInches metafileInches(int extentX, int extentY, double widestInches)
{
    MetafileInches size{extentX / 7200.0, extentY / 7200.0};
    if (size.width > widestInches) {
        size.height = size.height * widestInches / size.width;
        size.width = widestInches;
    }
    return size;
}

platform::Rect enhancedMetafileFrame(const MetafileInches &size)
{
    return {-150, -150, static_cast<int>(2540 * size.width + 150),
            static_cast<int>(2540 * size.height + 150)};
}

platform::Size metafileDrawingSize(const MetafileInches &size, int resolution)
{
    return {static_cast<int>(resolution * size.width), static_cast<int>(resolution * size.height)};
}

std::optional<std::vector<std::uint8_t>> graphMetafileBytes(Graph &graph, bool windows, bool colour)
{
    if (errorPending() || !waitForPaintThread(graph))
        return std::nullopt;
    graph.invalidateLayout();
    std::optional<std::vector<std::uint8_t>> bytes =
        windows ? windowsBytes(graph, colour) : enhancedBytes(graph, colour);
    restoreScreenDevice(graph);
    if (!bytes) {
        (void)paintFailed();
        return std::nullopt;
    }
    return bytes;
}

bool writeMetafileFile(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    // A name that is there must be a regular file: a folder, a pipe or a
    // device is refused before anything is written.
    platform::FileStatus status;
    int error = 0;
    if (platform::fileSystemCalls().status(path, status, error) && !status.isRegularFile) {
        const int reason = status.isFolder ? EISDIR : platform::notRegularFileError;
        setErrorWithText(errWritingFile, vstring(path.c_str()),
                         vstring(platform::systemErrorText(reason).c_str()));
        return false;
    }
    platform::File file;
    if (!file.open(path, platform::FileMode::atomicWrite)) {
        setErrorWithText(errWritingFile, vstring(path.c_str()),
                         vstring(file.failureReason().c_str()));
        return false;
    }
    if (!file.write(bytes.data(), bytes.size()) || !file.close()) {
        const std::string reason = file.failureReason();
        file.abandon();
        setErrorWithText(errWritingFile, vstring(path.c_str()), vstring(reason.c_str()));
        return false;
    }
    return true;
}

vstring metafileTargetName(const vstring &chosen, bool &enhanced)
{
    const vstring extension = getFileExtension(chosen);
    if (!extension.isEmpty()) {
        enhanced = equalsIgnoringCase(extension.view(), ".emf");
        return chosen;
    }
    vstring name = chosen;
    name += vstring(enhanced ? ".emf" : ".wmf");
    return name;
}

void installGraphMetafilePictures()
{
    static GraphMetafilePictures pictures;
    installGraphPictureHook(&pictures);
}

// ---- Graph operations -----------------------------------------------------------------------

bool Graph::exportEnhancedMetafile(const std::string *fileName, bool colour)
{
    const std::optional<std::vector<std::uint8_t>> bytes = graphMetafileBytes(*this, false, colour);
    return bytes && deliverMetafile(*this, fileName, false, *bytes);
}

bool Graph::exportWindowsMetafile(const std::string *fileName, bool colour)
{
    const std::optional<std::vector<std::uint8_t>> bytes = graphMetafileBytes(*this, true, colour);
    return bytes && deliverMetafile(*this, fileName, true, *bytes);
}

bool Graph::exportMetafile(bool toFile)
{
    if (errorPending())
        return false;
    MetafileOptions options = MetafileOptions::fromSettings(toFile);
    if (options.showDialog && !runCopyMetaDialog(options))
        return false;
    bool enhanced = options.enhanced != 0;
    std::string path;
    if (options.saveToDisk) {
        const vstring name = chooseMetafileName(enhanced);
        if (name.isEmpty() || errorPending())
            return false;
        path = name.toStdString();
    }
    const std::string *target = options.saveToDisk ? &path : nullptr;
    const bool colour = options.useColour != 0;
    const bool done =
        enhanced ? exportEnhancedMetafile(target, colour) : exportWindowsMetafile(target, colour);
    invalidateLayout();
    return done;
}

void Graph::viewCommand(int commandCode)
{
    constexpr int exportToFile = 8;
    if (commandCode == 0 || commandCode == 1) {
        (void)showOptionsSheet(nullptr, -1);
        return;
    }
    if (commandCode == exportToFile) {
        (void)exportMetafile(true);
        return;
    }
    switch (commandCode) {
    case 2:
        showAlignDialog();
        return;
    case 3:
        if (paneSelection)
            paneSelection->selected = nullptr;
        addLineOrShade(paneSelection);
        return;
    case 4: {
        // From the window's menu: the dialog wherever a user can answer it.
        vstring name;
        bool copyObjects = false;
        if (!programState().programRunning && dialogState().dialogsAvailable &&
            askTemplate(name, copyObjects))
            applyTemplate(name, copyObjects, true);
        return;
    }
    case 5:
        addTextLabel(paneSelection);
        return;
    case 6:
        addLineOrShade(paneSelection);
        return;
    case 7:
        editSelection(*this, paneSelection);
        return;
    default:
        break;
    }
    viewObject::viewCommand(commandCode);
}

bool Graph::saveMetafile(const vstring &arguments, std::span<const vstring> options)
{
    command words(arguments);
    const vstring name = words.nextToken(' ', 0);
    if (errorPending())
        return false;
    if (name.isEmpty()) {
        setErrorCode(errNoFileName);
        return false;
    }
    const bool windows = hasGraphOptionWord(options, "O");
    const bool colour = hasGraphOptionWord(options, "C");
    vstring path = removeFileExtension(name);
    completeFileName(path, vstring(windows ? ".wmf" : ".emf"));
    if (errorPending())
        return false;
    const std::string target = path.toStdString();
    return windows ? exportWindowsMetafile(&target, colour)
                   : exportEnhancedMetafile(&target, colour);
}

} // namespace zolvin
