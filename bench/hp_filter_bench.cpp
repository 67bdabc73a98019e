// hp_filter_bench.cpp: the Hodrick-Prescott trend of 1,000,000 observations with lambda 1600: the
// HPF procedure from the series to the stored trend, its band LU solve alone, and beside them a
// plain symmetric LDL' solve of the same pentadiagonal system. The peer is bench/peer/hpfilt.inp
// (gretl's hpfilt on the same series, timed by its own stopwatch around the call).
//
// Measured on 2026-12-14, Release build (-O2, unity batches), pinned with `taskset -c 7` on the
// 8-core virtual machine busy with other builds (load average about 10), processor time, median
// of 5 repetitions:
//   HPF from the series to the stored trend            61-63 ms
//   the trend's solve (L D L')                          36-37 ms
//   the band LU decomposition with pivoting            79-83 ms
//   a plain L D L' loop over the same system           22-38 ms
// The trend's solve takes 0.97-1.7 times the plain loop (the two ran 22 and 38 ms in runs
// minutes apart on the loaded machine; the goal is 1.5). gretl is not installed here: the ratio
// to hpfilt is not known (bench/peer/hpfilt.inp is the script to run beside this one).
//
// Measured on 2026-12-15, -O2 build, `taskset -c 2`, load average 10 to 17, processor time,
// median of 3 repetitions, gretl 2022c's hpfilt (bench/peer/hpfilt.inp) in the same run:
//                                              before      after
//   HPF from the series to the stored trend    624 ms      174-183 ms   (hpfilt 486-571 ms)
//   the same, glibc keeping freed memory       272 ms      18 ms        (hpfilt 40-44 ms)
//   the trend's solve (L D L')                 36-37 ms    9.0 ms
//   a plain L D L' loop over the same system   22-38 ms    27-29 ms
// (glibc keeping memory: GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4294967295:
// glibc.malloc.trim_threshold=4294967295 for both sides.) What changed: the factors of
// L D L' are no longer three arrays of n values: in floating point the factoring's map of
// two rows to the next runs round a cycle within a few hundred rows (84 rows from row 146
// for lambda 1600), so the rows up to the first repeated pair and the last three are kept
// and the others read from the cycle, with the bits a row by row factoring gives (checked
// against it for n from 1 to 1,000,000 and lambda from 0 to 1e9); the forward solve and the
// division by D are one pass; the trend goes straight into the output series (the source's
// storage when they are one) instead of a vector, a second vector of the range and a copy.
// Where the time goes now: the line graph of the series and its trend, which the view
// records as two fresh copies of the 1,000,000 values (the recorder standing in for the
// graph builder here; the builder itself copies them too), about 80%, nearly all of it the
// first touch of the copies' fresh pages (slow in this virtual machine); the solve 4%.
// Beside gretl by bench/peer/pairs.py (`--core 6`, 3 rounds, load 29 to 30): 247 ms against
// 525 ms, 0.47 (0.44-0.50), the goal being 0.25; without the graph's copies the procedure
// would be the solve's 9 ms and the output series' first touch.
//
// Measured on 2026-12-15 (later), -O2 unity build, beside gretl by bench/peer/pairs.py
// (`--core 5`, 3 rounds, load 16 to 17): 28.8 ms against 430 ms, 0.067 (0.048-0.072), the
// goal being 0.25. What changed: the benchmark now draws through the graph layer's builder,
// as the program does (the recorder is a test's stand-in and keeps copies for the tests to
// read; it no longer stands in here), and that builder hands each member's own storage to
// the plotted series instead of a fresh column of the workfile's range per member (two 8 MB
// copies, each page first touched). Same procedure before and after in the same run
// (`taskset -c 5`, median of 3): 225 ms with the recorder's copies, 28 ms now. Where the time
// goes now (perf): the plotted series' two passes over the values (summary, then the 16-bit
// codes) 46%, the solve 34%, the codes' and the flags' first touches and fills about 10%.
//
// Measured on 2026-12-17, -O2 unity build, `taskset -c 3`, load 4 to 6, processor time:
// before and after in alternate runs (median of 5 repetitions each, 5 rounds) 50-54 ms and
// 25-29 ms; beside gretl by bench/peer/pairs.py (5 rounds, two runs each) 0.55 (0.53-0.57)
// and 0.59 (0.44-0.59) before, 0.31 (0.29-0.31) and 0.30 (0.30-0.32) after, the goal being
// 0.25. What changed: the plotted series of a sample without gaps over values without
// missing ones are summarised and coded without a test per observation (the codes two at a
// time beside the one chain of squares, the graph's two series side by side, no fill of
// codes that are then written); the sample's recount counts its flags in lanes and its
// missing-value scan passes a block without missing values in one test. Where the time goes
// now (perf): the solve 47% (both passes bound by the chain of a multiply, an addition and a
// subtraction per observation), the graph's two passes over the two series 36%, the sample's
// missing-value scan and recount 7%, the copies of its flags and fresh pages about 5%.
//
// Measured on 2026-12-17 (later), -O2 unity build, `taskset -c 7`, load 5 to 8, processor time:
// before and after in alternate runs (median of 5 repetitions each, 7 rounds) 22-28 ms
// (median 24.1) and 17.7-21.6 ms (median 18.5); beside gretl by bench/peer/pairs.py (5 rounds,
// two runs of each build in turn, load 5) 0.298 (0.297-0.302) and 0.285 (0.273-0.301) before,
// 0.237 (0.236-0.244) and 0.227 (0.227-0.240) after (17.1-17.3 ms against hpfilt's 72-76 ms),
// the goal being 0.25. What changed: the solve walks the factors' stored runs (the rows up to the
// cycle, each turn of the cycle, the last rows) with a plain loop each instead of a cursor
// tested at every row, and the back pass keeps z[i + 1] and z[i + 2] in registers instead of
// reading back what it has just stored; the graph's first pass no longer tests each value for
// being finite (the least, the largest and the sum tell it). Where the time goes now (perf):
// the solve 47% (each pass one chain of a multiply, an addition and a subtraction per
// observation, which the same bits leave as it is), the graph's two passes 34%, the sample's
// missing-value scan and recount 9%, copies of the sample's flags, fills and fresh pages 5%.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "graph/graph_builder_service.h"
#include "graph/spec/graph_spec.h"
#include "numeric/misc/random.h"
#include "series/series.h"
#include "stats/filters/hp_filter.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;
constexpr double lambda = 1600;

// A random walk with drift, the kind of series the filter is for.
std::vector<double> walk()
{
    std::vector<double> values(observations);
    double level = 100;
    std::uint64_t state = 88172645463325252ULL;
    for (double &v : values) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        level += 0.1 + (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
        v = level;
    }
    return values;
}

// The same system factored as L D L' (symmetric, no pivoting) and solved.
void solveBySymmetricFactors(std::vector<double> &b)
{
    const int n = static_cast<int>(b.size());
    std::vector<double> d(n), l1(n), l2(n);
    auto diagonal = [n](int i) {
        const double count = (i == 0 || i == n - 1) ? 1 : (i == 1 || i == n - 2) ? 5 : 6;
        return 1 + lambda * count;
    };
    auto first = [n](int i) { return lambda * ((i == 0 || i == n - 2) ? -2 : -4); };
    for (int i = 0; i < n; ++i) {
        double di = diagonal(i);
        if (i >= 1)
            di -= l1[i - 1] * l1[i - 1] * d[i - 1];
        if (i >= 2)
            di -= l2[i - 2] * l2[i - 2] * d[i - 2];
        d[i] = di;
        if (i + 1 < n) {
            double e = first(i);
            if (i >= 1)
                e -= l2[i - 1] * l1[i - 1] * d[i - 1];
            l1[i] = e / di;
        }
        if (i + 2 < n)
            l2[i] = lambda / di;
    }
    for (int i = 1; i < n; ++i)
        b[i] -= l1[i - 1] * b[i - 1] + (i >= 2 ? l2[i - 2] * b[i - 2] : 0);
    for (int i = 0; i < n; ++i)
        b[i] /= d[i];
    for (int i = n - 2; i >= 0; --i)
        b[i] -= l1[i] * b[i + 1] + (i + 2 < n ? l2[i] * b[i + 2] : 0);
}

void HpProcedureToStoredTrend(benchmark::State &state)
{
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    if (!zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations))) ||
        !zolvin::executeCommandText(zolvin::vstring("SERIES X = 0"))) {
        state.SkipWithError("no workfile");
        return;
    }
    auto *x = dynamic_cast<zolvin::series *>(
        zolvin::currentWorkfile()->findObject(zolvin::vstring("X"), 0, false));
    const std::vector<double> values = walk();
    std::copy(values.begin(), values.end(), x->storage());
    const std::vector<zolvin::vstring> options{zolvin::vstring("1600")};
    // The graph layer's builder, as the program has it: the view is a real line graph.
    zolvin::installGraphBuilderService();
    for (auto _ : state) {
        std::unique_ptr<zolvin::viewObject> view(
            zolvin::hpFilterProcedure(*x, options, zolvin::vstring("T")));
        if (zolvin::errorPending() || !view) {
            state.SkipWithError("HPF failed");
            break;
        }
        benchmark::DoNotOptimize(view.get());
    }
    zolvin::installGraphSpecHook(nullptr);
    zolvin::command_testing::uninstallCommandSession();
}
BENCHMARK(HpProcedureToStoredTrend)->Unit(benchmark::kMillisecond);

void HpTrendSolve(benchmark::State &state)
{
    const std::vector<double> values = walk();
    for (auto _ : state)
        benchmark::DoNotOptimize(zolvin::hpTrend(values, lambda));
}
BENCHMARK(HpTrendSolve)->Unit(benchmark::kMillisecond);

void HpBandLUSolve(benchmark::State &state)
{
    const std::vector<double> values = walk();
    for (auto _ : state)
        benchmark::DoNotOptimize(zolvin::hpTrendByBandLU(values, lambda));
}
BENCHMARK(HpBandLUSolve)->Unit(benchmark::kMillisecond);

void HpSymmetricFactorsLoop(benchmark::State &state)
{
    const std::vector<double> values = walk();
    for (auto _ : state) {
        std::vector<double> b = values;
        solveBySymmetricFactors(b);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(HpSymmetricFactorsLoop)->Unit(benchmark::kMillisecond);

} // namespace
