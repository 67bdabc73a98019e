// statby_bench.cpp: the descriptive statistics by classification Y.STATBY(V=1000,MED) K over
// 1,000,000 observations and a classifier of 200 values (mean, median, standard deviation and
// count per cell and over all), from the command to the table (its text written to /dev/null),
// and the per-cell statistics alone on a grid already made. Peer: bench/peer/statby.R,
// data.table's dt[, .(mean(y), median(y), sd(y), .N), keyby = c] with the overall row, and base
// R's tapply. Target: at most three times data.table's time (about 0.09 s on a current x86-64
// machine; tapply about 2.3 s).
//
// Figures (processor time per iteration, pinned to one core of the shared 8-core virtual
// machine, load average 15 to 24; best of three to five runs):
//                                        command to table   statistics alone
//   groups found by walking the marks         200 ms             166 ms
//   groups walked once in order                95 ms              70 ms
// The first build looked up each group's bounds of the cell index from its first place, which
// made the median quadratic in the number of cells. Against the peer figures above: about 1.1
// times data.table's time and a twenty-fourth of tapply's (the peer script is not run on this
// machine, which has no R).
#include "bench/app_session.h"
#include "bench/view_command_timing.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "stats/category/cell_statistics.h"
#include "stats/category/mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Observations of the series and the classifier's distinct values.
constexpr int observations = 1000000;
constexpr int classifierValues = 200;

void BM_StatByCommand(benchmark::State &state)
{
    bench::AppSession session;
    if (!session.ready() || !bench::runShownLine("create u 1000000") ||
        !bench::runShownLine("genr k = @mod(@trend * 7919, 200)") ||
        !bench::runShownLine("genr y = @mod(@trend * 104729, 100003) / 7")) {
        state.SkipWithError("workfile not made");
        return;
    }
    bench::timeViewCommand(state, "y.statby(v=1000,med) k");
}
BENCHMARK(BM_StatByCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatisticsPerMarginCell(benchmark::State &state)
{
    std::vector<double> classifier(observations);
    std::vector<double> y(observations);
    for (int obs = 0; obs < observations; ++obs) {
        const long long t = obs;
        classifier[obs] = static_cast<double>((t * 7919) % classifierValues);
        y[obs] = static_cast<double>((t * 104729) % 100003) / 7;
    }
    LabeledMesh grid(observations);
    if (!grid.addValueCategories(classifier, "C")) {
        state.SkipWithError("grid not made");
        return;
    }
    grid.dropNACategories();
    grid.removeEmptyCategories();
    std::vector<double> values;
    std::vector<int> counts;
    for (auto _ : state) {
        meanPerMarginCell(y, values, grid);
        medianPerMarginCell(y, values, grid);
        variancePerMarginCell(y, values, grid, true, true);
        countPerMarginCell(y, counts, grid);
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BM_StatisticsPerMarginCell)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace zolvin
