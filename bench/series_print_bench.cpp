// series_print_bench.cpp: PRINT and FREEZE of one series of a large undated workfile, through
// the commands as typed (CREATE U n, GENR X = @TREND, PRINT X, FREEZE(T1) X, PRINT T1), at
// 250,000 and 1,000,000 observations. Target: time in proportion to the rows (four times the
// rows in at most 4.5 times the time); a 1,000,000-row sheet printed at the speed of writing its
// text. The printed text goes to /dev/null through the terminal's view output.
//
// Before: PRINT X took 2 s at 6,250 observations, 7 to 9 s at 12,500, 24 s at 25,000 and over
// 100 s at 50,000 (FREEZE(T) of 12,500 2.9 s, printing that table 4.5 s): the spreadsheet grew
// a row at a time, copying the whole table each time, and the text form grew to the byte,
// copying the text for each line. Now the sheet is sized once, a text grows by half again, and
// the terminal's text is written straight from the rows. PRINT X of 25,000 observations: 0.7 s
// for the whole run, start-up included.
//
// Figures (processor time per iteration, pinned to one core of the shared 8-core virtual
// machine, load average 15 to 21; two runs of this build):
//                                      250,000 rows        1,000,000 rows     ratio
//   PRINT X                           757 / 746 ms      3315 / 3479 ms      4.4 / 4.7
//   FREEZE(T1) X                      130 / 318 ms      1119 / 1489 ms      8.6 / 4.7
//   PRINT T1                          446 / 1029 ms     2481 / 5191 ms      5.6 / 5.0
// The times vary by a factor of two or three from run to run on this machine, and the smaller
// case profits from glibc reusing its freed heap blocks, while the tables and texts of the
// larger one (32 MB and more) are mapped afresh at each allocation and pay a page fault per
// page, which this virtual machine makes dear: the second column ran with
// MALLOC_MMAP_THRESHOLD_=1048576, so that both sizes map their blocks. The work itself is
// linear: the instructions counted by callgrind for FREEZE(T1) X, PRINT T1 and PRINT X after
// the workfile is made are 1,163.7 million at 62,500 rows and 4,655.9 million at 250,000,
// 4.00 times.
#include "command/command_interpreter.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "shell/start_up.h"
#include "workfile/store/workfile_list.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

namespace zolvin {
namespace {

// The services and commands of a session, its dialogs answered as in batch use.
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

// A fresh workfile of the rows holding X = @TREND (outside the timing).
bool freshWorkfile(std::int64_t rows)
{
    openWorkfiles().removeAll();
    return run("CREATE U " + std::to_string(rows)) && run("GENR X = @TREND");
}

// The text views the commands opened go, as a window closed after reading.
void closeTextViews()
{
    for (platform::TextWindow *window : platform::textWindows())
        platform::closeTextWindow(window);
}

// Runs the command once per iteration over a workfile of state.range(0) rows, the view
// output written to /dev/null; after names a command run outside the timing.
void commandBenchmark(benchmark::State &state, const std::string &command, const std::string &after)
{
    installSession();
    if (!freshWorkfile(state.range(0))) {
        state.SkipWithError("workfile not made");
        return;
    }
    const bool prepared = command != "PRINT T1" || run("FREEZE(T1) X");
    if (!prepared) {
        state.SkipWithError("FREEZE failed");
        return;
    }
    std::ofstream nowhere("/dev/null");
    std::streambuf *terminal = std::cout.rdbuf(nowhere.rdbuf());
    platform::setViewOutput(true);
    for (auto _ : state) {
        if (!run(command)) {
            state.SkipWithError(command.c_str());
            break;
        }
        state.PauseTiming();
        closeTextViews();
        const bool cleaned = after.empty() || run(after);
        state.ResumeTiming();
        if (!cleaned) {
            state.SkipWithError(after.c_str());
            break;
        }
    }
    platform::setViewOutput(false);
    std::cout.rdbuf(terminal);
    closeTextViews();
    openWorkfiles().removeAll();
    clearError();
}

void BM_PrintSeries(benchmark::State &state)
{
    commandBenchmark(state, "PRINT X", "");
}
BENCHMARK(BM_PrintSeries)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreezeSeries(benchmark::State &state)
{
    commandBenchmark(state, "FREEZE(T1) X", "DELETE T1");
}
BENCHMARK(BM_FreezeSeries)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintFrozenTable(benchmark::State &state)
{
    commandBenchmark(state, "PRINT T1", "");
}
BENCHMARK(BM_PrintFrozenTable)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace zolvin
