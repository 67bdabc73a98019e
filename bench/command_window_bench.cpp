// command_window_bench.cpp: batch input entered line by line into the command window.
//
// Target: entering a line costs time in the line's length, not the window's:
// 4 times the lines take at most 4.5 times as long, and 100,000 continuation
// lines (" _") take under a second. Each line is entered in the command
// window (its text kept within its limit, the oldest lines dropped) and runs
// by its Enter through the command road, as standard input does.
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
    for (auto _ : state) {
        std::istringstream input(lines);
        benchmark::DoNotOptimize(zolvin::runCommandWindow(input, false));
    }
    state.SetComplexityN(state.range(0));
}

// Continued lines: the window's text grows by a short line each time.
void continuationLines(benchmark::State &state)
{
    runLines(state, " _");
}
BENCHMARK(continuationLines)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Plain commands, each run as it is entered.
void scalarLines(benchmark::State &state)
{
    runLines(state, "scalar s = 1");
}
BENCHMARK(scalarLines)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
