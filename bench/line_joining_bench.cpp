// line_joining_bench.cpp: holding a command line continued with " _" over many typed lines.
#include "command/command_line.h"
#include "core/text/vstring.h"

#include <benchmark/benchmark.h>

namespace {

// Types n continued lines, then drops the held text; time should grow in
// proportion to n.
void joinContinuedLines(benchmark::State &state)
{
    const auto n = static_cast<int>(state.range(0));
    const zolvin::vstring line("series_name_ _");
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            zolvin::RunCommandLine(line);
        benchmark::DoNotOptimize(zolvin::isCommandLineContinuing());
        zolvin::clearCommandLineContinuation();
    }
    state.SetComplexityN(n);
}
BENCHMARK(joinContinuedLines)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

} // namespace
