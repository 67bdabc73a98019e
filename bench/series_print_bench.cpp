// series_print_bench.cpp: PRINT and FREEZE of one series of a large undated workfile, through
// the commands as typed (CREATE U n, GENR X = @TREND, PRINT X, FREEZE(T1) X, PRINT T1), at
// 250,000 and 1,000,000 observations. Target: time in proportion to the rows (four times the
// rows in at most 4.5 times the time); a 1,000,000-row sheet printed at the speed of writing its
// text. The printed text goes to /dev/null through the terminal's view output.
//
// FIGURES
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
void commandBenchmark(benchmark::State &state, const std::string &command,
                      const std::string &after)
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
