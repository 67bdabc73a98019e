// sheet_paging_bench.cpp: one page of a series sheet as a grid pane reads it: the 40 display
// rows from the middle of the sheet, each row's table row found from its display row and its
// date and value cells built from the series, over undated workfiles of 100 and 100,000
// observations whose sheets show the sample's rows only (the label rows hidden). Target: the
// page of the 100,000-row sheet within twice the time of the same page of the 100-row one.
//
// The sheet reads the series when a cell is asked for, so a page costs its cells whatever the
// series' length; what grows with the length is finding the table row of a display row, which
// counted the shown rows from the top for every row asked. The shown rows are now listed once
// and kept until a row's flags change.
//
// Figures (time per page on the shared 8-core virtual machine under load, one run each):
//                                  100 rows     100,000 rows    ratio
//   before (counted every time)    24.6 us      1763 us         72
//   now (listed once)              23.3 us      30.3 us         1.3
#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "output/spreadsheet.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace zolvin {
namespace {

// Display rows of one page.
constexpr int pageRows = 40;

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

void BM_SheetPageFromTheMiddle(benchmark::State &state)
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
    const int first = sheet.countVisibleRows(purposeScreen) / 2;
    std::size_t characters = 0;
    for (auto _ : state) {
        for (int shown = first; shown < first + pageRows; ++shown) {
            const int row = sheet.visibleRowToRow(shown, purposeScreen);
            for (int col = 0; col < sheet.columnCount(); ++col)
                if (const auto text = sheet.cellText(col, row, false))
                    characters += text->view().size();
        }
    }
    benchmark::DoNotOptimize(characters);
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_SheetPageFromTheMiddle)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zolvin
