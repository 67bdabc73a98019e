// gui_repaint_bench.cpp: a full repaint of a series sheet's grid pane the size of a maximised
// object window (1,000 x 640 pixels), scrolled to the middle of an undated workfile of 100,000
// observations, on the recording device and on the desktop's Qt device (Qt's offscreen
// platform). Target: the Qt repaint within twice the recording one.
//
// Both devices receive the same drawing operations; the Qt device also turns them into pixels
// (cells, lines and text runs through QPainter), which is what the ratio measures.
//
// Figures (least CPU time per repaint of 12 runs on the shared 8-core virtual machine under a
// load of 10 to 20; instructions per repaint counted by callgrind, which is steadier here):
//   recording device              98 us   2.3 M instructions
//   Qt device, first              464 us  11.0 M             ratio 4.7
//   Qt device, glyphs through Qt  329 us   7.0 M             ratio 3.4 (3.0 in instructions)
// and, measured again under the load of that hour (the recording device then 81 to 83 us):
//   Qt device                     140-149 us                 ratio 1.7 to 1.8
// The grid draws 92 text runs and 61 lines and fills nothing. Each plain text run is painted
// once, per text, face, size and colour, onto a transparent picture cut to its glyphs' pixels;
// a repaint blends the kept pictures into the image four pixels at a time, and writes the
// lines across and down straight into it. Instructions of a repaint with the runs' pictures
// kept (callgrind: the first repaint's cost taken from the average over 62 and 242 repaints):
//   recording device  1.36 M;  Qt device  2.17 M  (ratio 1.6)
// The first repaint paints the pictures, about 36 M instructions more. What is left is
// mostly writing pixels: a line down the pane touches 640 image lines.

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "output/spreadsheet.h"
#include "platform/draw/device_context.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_device.h"
#include "series/series.h"
#include "shell/start_up.h"
#include "shell/table_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zolvin {
namespace {

constexpr int paneWidth = 1000;
constexpr int paneHeight = 640;

// The Qt application on the offscreen platform, and the layers' services, once. The backend
// is never deleted: Qt's application must not end among the static destructors.
void installSession()
{
    static platform::QtBackend *desktop = nullptr;
    if (desktop)
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "gui_repaint_bench";
    static char *argv[] = {name, nullptr};
    desktop = platform::QtBackend::create(argc, argv).release();
    dialogState().dialogsAvailable = false;
    installLayerServices();
}

// Repaints the pane of X's sheet, scrolled to its middle, on the device made by `device`.
template <typename MakeDevice> void repaint(benchmark::State &state, MakeDevice makeDevice)
{
    installSession();
    openWorkfiles().removeAll();
    if (!executeCommandText(vstring("CREATE U 100000")) ||
        !executeCommandText(vstring("GENR X = @TREND * 1.5"))) {
        state.SkipWithError("workfile not made");
        return;
    }
    auto *x =
        dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
    SeriesSpreadSheet sheet(*x, currentWorkfile());
    auto *pane = new TTableWindow(nullptr, &sheet, gridPaneKind);
    pane->setKeepTable(true);
    if (!pane->Create()) {
        state.SkipWithError("pane not made");
        delete pane;
        return;
    }
    pane->moveWindow(0, 0, paneWidth, paneHeight);
    pane->layout();
    pane->scroller()->scrollTo(0, sheet.countVisibleRows(purposeScreen) / 2);
    for (auto _ : state) {
        std::unique_ptr<platform::DeviceContext> dc = makeDevice();
        pane->paintGrid(*dc, pane->clientRect());
        benchmark::DoNotOptimize(dc.get());
    }
    pane->Destroy();
    delete pane;
    openWorkfiles().removeAll();
}

void BM_SheetRepaintRecording(benchmark::State &state)
{
    repaint(state, [] { return std::make_unique<platform::RecordingDevice>(); });
}

void BM_SheetRepaintQt(benchmark::State &state)
{
    installSession();
    platform::QtPicture picture(paneWidth, paneHeight);
    repaint(state, [&] { return picture.device(); });
}

BENCHMARK(BM_SheetRepaintRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetRepaintQt)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zolvin
