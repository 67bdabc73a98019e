// tabulation_bench.cpp: the one-way frequency table X.FREQ(V=1000) of 1,000,000 observations of
// 300 distinct values, from the command to the table (its text written to /dev/null), and the
// grid alone (distinct values, NA categories dropped). Peer: bench/peer/tabulation.R, data.table's
// dt[, .N, keyby = x] with cumulatives and base R's table, prop.table and cumsum. Target: at most
// twice data.table's time (about 0.04 s on a current x86-64 machine; base R about 0.7 s).
//
// Figures (processor time per iteration, pinned to one core of the shared 8-core virtual
// machine, load average 7 to 10; two runs each):
//                              command to table      grid alone
//   sorting the index by value   246 / 259 ms         228 / 237 ms
//   distinct values by hashing    32 /  27 ms          14 /  15 ms
// The first build sorted the included observations by value through the observation index
// and took the tie groups as categories; now the distinct values are gathered in one pass
// through a hash table and only they are sorted, which gives the same categories. Against the
// peer figures above: 0.7 to 0.8 times data.table's time and a twentieth of base R's (the peer
// script is not run on this machine, which has no R; wall times here are twice the processor
// times under the machine's load).
#include "bench/app_session.h"
#include "bench/view_command_timing.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "stats/category/mesh.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Observations of the series tabulated.
constexpr int observations = 1000000;

void BM_FrequencyCommand(benchmark::State &state)
{
    bench::AppSession session;
    if (!session.ready() || !bench::runShownLine("create u 1000000") ||
        !bench::runShownLine("genr x = @mod(@trend * 7919, 300)")) {
        state.SkipWithError("workfile not made");
        return;
    }
    bench::timeViewCommand(state, "x.freq(v=1000)");
}
BENCHMARK(BM_FrequencyCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DistinctValueGrid(benchmark::State &state)
{
    std::vector<double> data(observations);
    for (int obs = 0; obs < observations; ++obs)
        data[obs] = static_cast<double>((static_cast<long long>(obs) * 7919) % 300);
    for (auto _ : state) {
        LabeledMesh grid(observations);
        if (!grid.addValueCategories(data, "Value")) {
            state.SkipWithError("grid not made");
            break;
        }
        grid.dropNACategories();
        grid.removeEmptyCategories();
        benchmark::DoNotOptimize(grid.cellCount());
    }
}
BENCHMARK(BM_DistinctValueGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace zolvin
