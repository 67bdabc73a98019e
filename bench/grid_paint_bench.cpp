// grid_paint_bench.cpp: one page of a series sheet painted by the grid pane on the recording
// device, scrolled to the middle of the sheet, over undated workfiles of 100 and 100,000
// observations whose sheets show the sample's rows only (the label rows hidden). Target: the
// page of the 100,000-row sheet within twice the time of the same page of the 100-row one.
//
// The pane visits only the rows and columns that meet the area painted, and finds each row's
// table row from the sheet's list of shown rows, so a page costs its cells whatever the
// series' length.
//
// Figures (time per page on the shared 8-core virtual machine under load, one run):
//                 100 rows    100,000 rows    ratio
//   page          207 us      209 us          1.0
#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/spreadsheet.h"
#include "platform/draw/device_context.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/start_up.h"
#include "shell/table_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <benchmark/benchmark.h>

#include <string>

namespace zolvin {
namespace {

void installSession()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    dialogState().dialogsAvailable = false;
    installLayerServices();
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

void BM_GridPageFromTheMiddle(benchmark::State &state)
{
    installSession();
    openWorkfiles().removeAll();
    if (!run("CREATE U " + std::to_string(state.range(0))) || !run("GENR X = @TREND * 1.5")) {
        state.SkipWithError("workfile not made");
        return;
    }
    auto *x =
        dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), typeSeries, false));
    x->setOptionByte(0, sheetSampleRowsOnly | sheetLabelsHidden);
    SeriesSpreadSheet sheet(*x, currentWorkfile());
    // A pane of its own (no object window) of 40 rows, laid out and scrolled to the middle.
    auto *pane = new TTableWindow(nullptr, &sheet, gridPaneKind);
    pane->setKeepTable(true); // the sheet is the benchmark's own
    if (!pane->Create()) {
        state.SkipWithError("pane not made");
        delete pane;
        return;
    }
    pane->moveWindow(0, 0, 400, 40 * pane->rowHeight());
    pane->layout();
    pane->scroller()->scrollTo(0, sheet.countVisibleRows(purposeScreen) / 2);
    platform::RecordingDevice dc;
    std::size_t commands = 0;
    for (auto _ : state) {
        dc.clear();
        pane->paintGrid(dc, pane->clientRect());
        commands += dc.commands().size();
    }
    benchmark::DoNotOptimize(commands);
    pane->Destroy();
    delete pane;
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_GridPageFromTheMiddle)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zolvin
