// group_report_bench.cpp: SHOW G.DTABLE, the dated data table of a group of 100 quarterly
// series over 1900-2009 (440 observations), beside SHOW G, the text of the same group's
// spreadsheet, in the same run. Both build their view and write its text to the terminal's view
// output (/dev/null here). The report lays out 110 year blocks of 100 rows, computes every
// annual average and sizes its columns from the magnitudes of all its numbers; the goal is the
// report within 3 times the spreadsheet text.
//
// Figures of 2026-12-16 (Release -O2 unity build, processor time, load average 11; one run on
// core 6, medians of 3 on cores 5 and 7): report 70.2 / 92.3 / 61.2 ms, sheet text 27.5 / 40.5 /
// 26.4 ms, 2.55 / 2.28 / 2.32 times. Goal met.
#include "command/command_interpreter.h"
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

constexpr int members = 100;

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

// The quarterly workfile 1900-2009 with S1 .. S100 (levels of different magnitudes, with
// fractions) and the group G of them; false when not made.
bool makeGroup()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        dialogState().dialogsAvailable = false;
        installLayerServices();
    }
    openWorkfiles().removeAll();
    if (!run("CREATE Q 1900 2009"))
        return false;
    std::string names;
    for (int k = 1; k <= members; ++k) {
        const std::string name = "S" + std::to_string(k);
        const std::string scale = std::to_string(k);
        if (!run("SERIES " + name + " = " + scale + " * (100 + @TREND / 7 + @SIN(@TREND / " +
                 scale + "))"))
            return false;
        names += " " + name;
    }
    return run("GROUP G" + names);
}

// The text views the command opened go, as a window closed after reading.
void closeTextViews()
{
    for (platform::TextWindow *window : platform::textWindows())
        platform::closeTextWindow(window);
}

void showBenchmark(benchmark::State &state, const std::string &command)
{
    if (!makeGroup()) {
        state.SkipWithError("workfile not made");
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
        state.ResumeTiming();
    }
    platform::setViewOutput(false);
    std::cout.rdbuf(terminal);
    closeTextViews();
    openWorkfiles().removeAll();
    clearError();
}

void BM_ShowGroupReport(benchmark::State &state)
{
    showBenchmark(state, "SHOW G.DTABLE");
}
BENCHMARK(BM_ShowGroupReport)->Unit(benchmark::kMillisecond);

// The floor: the same group's spreadsheet text.
void BM_ShowGroupSheet(benchmark::State &state)
{
    showBenchmark(state, "SHOW G");
}
BENCHMARK(BM_ShowGroupSheet)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
