// testby_bench.cpp: the median tests by classification Y.TESTBY(MED) K over 1,000,000
// observations and a classifier of 50 values (rank-sum tests, median chi-square, Kruskal-Wallis
// and van der Waerden with the category statistics), from the command to the table (its text
// written to /dev/null), and the rank kernels alone on a grid already made. Peer:
// bench/peer/testby.R, R's kruskal.test, the median chi-square by chisq.test and the van der
// Waerden scores' one-way test on the same values (about 8 s, mostly tabulating ties). Target:
// at most a fifth of R's time.
//
// Figures (processor time per iteration, pinned to one core of the shared 8-core virtual
// machine, load average about 17; best of three runs): command to table 283 ms, the rank
// kernels and the median chi-square alone 240 ms. Against the peer figure above about a
// twenty-eighth of R's time (the peer script is not run on this machine, which has no R).
#include "bench/app_session.h"
#include "bench/view_command_timing.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "stats/category/cell_anova.h"
#include "stats/category/mesh.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <vector>

namespace zolvin {
namespace {

constexpr int observations = 1000000;
constexpr int classifierValues = 50;

void BM_TestByMediansCommand(benchmark::State &state)
{
    bench::AppSession session;
    if (!session.ready() || !bench::runShownLine("create u 1000000") ||
        !bench::runShownLine("genr k = @mod(@trend * 7919, 50)") ||
        !bench::runShownLine("genr y = @mod(@trend * 104729, 100003) / 7")) {
        state.SkipWithError("workfile not made");
        return;
    }
    bench::timeViewCommand(state, "y.testby(med) k");
}
BENCHMARK(BM_TestByMediansCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RankKernels(benchmark::State &state)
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
    std::vector<double> ranks;
    std::vector<double> medians;
    std::vector<int> above;
    for (auto _ : state) {
        RankCellAnova rankAnova(grid.cellCount());
        rankAnova.computeRanks(y, grid, {}, 0, ranks);
        RankCellAnova scores(grid.cellCount());
        scores.computeNormalScores(ranks, grid, {});
        double x = 0, adjusted = 0;
        int df = 0;
        medianChiSquare(y, grid, medians, above, x, adjusted, df);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(scores.totalSS);
    }
}
BENCHMARK(BM_RankKernels)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace zolvin
