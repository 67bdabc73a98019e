// command_window_bench.cpp: batch input entered line by line into the command window.
//
// Target: entering a line costs time in the line's length, not the window's:
// 4 times the lines take at most 4.5 times as long, and 100,000 continued
// lines take under a second. Each line is entered in the command window (its
// text kept within its limit, the oldest text dropped) and runs by its Enter;
// a stand-in for the command road takes the lines, so that the window's own
// cost is measured.
//
// Whole program, lines on standard input, one core (taskset), loaded machine:
//   before (layout of the whole text after every edit): 25,000 continued lines
//   1.18 s, 100,000 5.29 s; 40,000 lines "scalar s = 1" 1.80 s.
//   after (lines laid out once and kept): 25,000 continued lines 0.11 s,
//   100,000 0.33 s; "scalar s = 1" 40,000 lines 0.30 s, 250,000 1.89 s,
//   1,000,000 7.47 s (3.95 times); resident memory after 1,000,000 lines
//   7.7 MB, as after 40,000 (/usr/bin/time %M).
// This benchmark, after, same conditions: continued lines 25,000 83.5 ms,
// 100,000 336 ms (4.0 times); plain lines 250,000 879 ms, 1,000,000 3426 ms
// (3.9 times).
#include "core/text/vstring.h"
#include "shell/command_window.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

std::string repeatedLines(const std::string &line, long count)
{
    std::string lines;
    lines.reserve((line.size() + 1) * count);
    for (long i = 0; i < count; ++i)
        lines.append(line).push_back('\n');
    return lines;
}

void runLines(benchmark::State &state, const std::string &line)
{
    const std::string lines = repeatedLines(line, state.range(0));
    zolvin::setCommandLineHandler([](const zolvin::vstring &) {});
    for (auto _ : state) {
        std::istringstream input(lines);
        if (zolvin::runCommandWindow(input, false) != 0)
            state.SkipWithError("a line failed");
    }
    zolvin::setCommandLineHandler(nullptr);
    state.SetComplexityN(state.range(0));
}

// Continued lines: the window's text grows by a short line each time.
void continuationLines(benchmark::State &state)
{
    runLines(state, " _");
}
BENCHMARK(continuationLines)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Plain commands of a dozen characters.
void plainLines(benchmark::State &state)
{
    runLines(state, "scalar s = 1");
}
BENCHMARK(plainLines)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
