// bds_test_bench.cpp: the BDS test `x.bdstest(m=p, e=0.7, d=6)` on 10,000 observations (counted
// by the full bit matrix) and on 20,000 (by the row ring), beside the plain pair loop of the
// definitions (stats/independence/testdata/bds_reference.py: every pair of histories compared
// element by element) over the same values and epsilon in the same run. The goal: the view
// takes at most a tenth of the pair loop's time.
//
// Measured on 2026-12-16, -O2 unity build, `taskset -c 5`, load average 25 to 30, processor
// time, median of 3 repetitions:
//                    BDSTEST (epsilon search, counts, table)   pair loop    ratio
//   10,000 obs       14.8 ms (bit matrix)                       2594 ms      0.006
//   20,000 obs       182 ms (row ring)                          10635 ms     0.017
// Where the ring's time goes: building each row from the window's complement (about 0.3 n
// bits a row at a fraction of pairs of 0.7), which the matrix does a word at a time.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "series/series.h"
#include "stats/independence/bds_test_view.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int dimension = 6;

// An AR(1) series with coefficient 0.3 driven by xorshift uniforms.
std::vector<double> simulated(int n)
{
    std::vector<double> values(static_cast<std::size_t>(n));
    std::uint64_t state = 88172645463325252ULL;
    double level = 0;
    for (double &v : values) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        level = 0.3 * level + (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
        v = level;
    }
    return values;
}

void BdsTestView(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    if (!zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(n))) ||
        !zolvin::executeCommandText(zolvin::vstring("SERIES X = 0"))) {
        state.SkipWithError("no workfile");
        return;
    }
    auto *x = dynamic_cast<zolvin::series *>(
        zolvin::currentWorkfile()->findObject(zolvin::vstring("X"), 0, false));
    const std::vector<double> values = simulated(n);
    std::copy(values.begin(), values.end(), x->storage());
    const std::vector<zolvin::vstring> options{zolvin::vstring("M=P"), zolvin::vstring("E=0.7"),
                                               zolvin::vstring("D=6")};
    for (auto _ : state) {
        std::unique_ptr<zolvin::DenseTable> table(zolvin::bdsTestView(*x, options));
        if (zolvin::errorPending() || !table) {
            state.SkipWithError("BDSTEST failed");
            break;
        }
        benchmark::DoNotOptimize(table.get());
    }
    zolvin::command_testing::uninstallCommandSession();
}
BENCHMARK(BdsTestView)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The pair loop of the definitions at the epsilon the view chooses (found here by sorting the
// absolute differences: the 70th percentile of the pairs, outside the timing).
void BdsPairLoop(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = simulated(n);
    std::vector<double> gaps;
    gaps.reserve(static_cast<std::size_t>(n) * (n - 1) / 2);
    for (int s = 0; s < n; ++s)
        for (int t = s + 1; t < n; ++t)
            gaps.push_back(std::fabs(x[s] - x[t]));
    const std::size_t at = static_cast<std::size_t>(0.7 * static_cast<double>(gaps.size()));
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(at), gaps.end());
    const double eps = gaps[at];
    gaps = std::vector<double>();
    for (auto _ : state) {
        std::vector<double> counts(dimension + 1, 0.0);
        for (int m = 1; m <= dimension; ++m)
            for (int s = 0; s + m - 1 < n; ++s)
                for (int t = s + 1; t + m - 1 < n; ++t) {
                    bool close = true;
                    for (int j = 0; j < m && close; ++j)
                        close = std::fabs(x[s + j] - x[t + j]) <= eps;
                    counts[m] += close ? 1 : 0;
                }
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BdsPairLoop)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
