// sample_statistics_bench.cpp: whole-sample statistics over 1,000,000 observations: 20 times
// `scalar s = @sum(x)` (and @mean, @stdev) as command lines, the series operations alone over a
// sample without and with gaps, and the moment kernels alone. The numpy peer is
// bench/peer/sample_statistics.py (20 x sum, mean, std over the same count).
//
// Measured on 2026-12-14, Release build (-O2), one thread pinned with `taskset -c 6` on the
// shared 8-core virtual machine (load average 20 to 35), processor time, median of 5
// repetitions, per call:
//                                              before     after
//   scalar s = @sum(x)   (commandLines/sum)      4.2 ms    0.35 ms
//   scalar s = @mean(x)  (commandLines/mean)     4.2 ms    0.78 ms
//   scalar s = @stdev(x) (commandLines/stdev)    7.7 ms    1.17 ms
//   @sum(x) under SMPL IF X > 0 (half the observations in short runs)
//                                               11.6 ms    about 0.5 ms
//   series sum alone, whole range                         0.33 ms
//   series sum, runs of 3 (include flags)                 0.78 ms
//   series sum, runs of 999 (run by run)                  0.42 ms
//   the first pass alone over one stretch (kernel/sums)   0.24 ms
// "before" is the release binary of the branch point running a program of 100 calls
// against one of none (perf stat -r 3 task-clock, same core, same hour): the benchmark's
// command-line road did not exist there. 20 x @sum now takes 7.0 ms against numpy's
// 0.019 s (the figure; bench/peer/sample_statistics.py is the script to run
// beside this one, python3-numpy is not installed here): a ratio of 0.37 against the
// goal of 1.0.
// What changed: the statistics went observation by observation (an include test and a
// branch for NA per value, then a gathered copy for a sample with gaps, then two passes
// with an NA test per value in a single running sum). They now read the sample's runs of
// included observations straight from the series (or, when the runs are short on
// average, the whole visited range through the include flags, masked eight at a time),
// keep eight partial sums by observation that the compiler vectorises, and look for NA
// once per 1,024 values (a length that holds one is added again value by value). @sum,
// @sumsq and @obs make the first pass only. The remaining time of a command line is the
// kernel (memory bound at about 4 GB/s here: 8 MB a pass), the run finder over 2 MB of
// flags, and the statement's own compile, sample text parse and assignment.
//
// Measured on 2026-12-15, Release build (-O2), pinned with `taskset -c 2,3` (two cores) on
// the same machine (load average 6 to 11), wall time, median of 3 repetitions, per call:
//                                              before     after
//   scalar s = @sum(x)   (commandLines/sum)    230 us     115 to 155 us
//   scalar s = @mean(x)  (commandLines/mean)   534 us     350 to 420 us
//   scalar s = @stdev(x) (commandLines/stdev)  792 us     510 to 590 us
//   series sum, runs of 3 (include flags)      560 us     280 to 370 us
//   series sum, runs of 999 (run by run)       260 us     200 to 300 us
// and against numpy's 20 x sum in the same run (bench/peer/pairs.py --core 2,3
// sample_statistics_two_cores, 5 rounds, ours wall, numpy's processor time): 2.9 ms
// against 4.8 ms, a ratio of 0.61 (0.60 to 0.72) against the goal of 1.0; on one core
// (--core 2, 3 rounds) 2.8 ms against 4.2 ms, 0.66.
// What changed: every pass keeps its partial sums per block of 65,536 positions, the
// blocks added in order, so that a pass over at least 262,144 values shares its blocks
// between the worker pool's threads and gives the same digits on any number of them
// (a sample inside one block gets the digits it had before); @sum adds the values alone
// instead of the values and their squares (most of the gain on one core); a sample
// without gaps is read as one run without scanning its 2 MB of include flags. Two
// threads do not halve a pass: 16 blocks of 512 KB each take about 15 us, and the
// helper's wake-up through the pool's condition variable costs a few blocks' time on
// this shared machine. @mean and @stdev make two passes; the second (deviations) is
// now the larger part of their time.
//
// @COV and @COR (commandLines/cov, cor) measured on 2026-12-15, -O2 build, `taskset -c 2`
// (one core), load average 10 to 17, processor time, median of 3 repetitions, 20 calls:
//   pairsByObservation (the group's covariance, the road @COV took)    2007 ms
//   scalar s = @cov(x, y)                                               27.7 ms
//   scalar s = @cor(x, y)                                               28.6 ms
//   numpy np.cov(x, y, bias=True), np.corrcoef(x, y) (the same run)     113 ms, 113 ms
// The pair now makes three passes over the two series' runs (the sums, the deviations from
// the means, the cross products and squares about the corrected means) with the partial
// sums and blocks of the one-series passes, instead of the sample's missing-value scan, two
// passes per member and three cross-product passes, each one observation at a time through
// the group's checked lookups. Beside numpy by bench/peer/pairs.py (3 rounds, load 19 to 28):
// @COV 0.22 (0.20-0.28) and @COR 0.22 (0.21-0.29) of numpy's time on one core (`--core 6`,
// processor time), 0.20 (0.18-0.27) and 0.19 (0.18-0.26) on two (`--core 6,7`, wall).
// The digits: each sum is now kept in the eight partial sums and blocks of the one-series
// passes instead of one running sum, so @COV and @COR moved in their last bits (the
// accuracy is that of the moment passes, not worse); the result depends on the values
// and their positions only, as for @SUM.
//
// The median (seriesOperation/median, one call, `taskset -c 3`, load about 20): 16.4 ms
// through an index of positions before, 15.0 ms selecting on a copy of the values now
// (numpy's median 14.7 ms in the same minutes); most of what is left is the selection
// itself and the first touch of the copy's 8 MB.
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/var_list.h"
#include "stats/index/statistics_record.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;
constexpr int calls = 20;

// A running program with an undated workfile of 1,000,000 observations and the
// series X of standard normal draws.
struct StatisticsSession {
    StatisticsSession()
    {
        if (!session.ready())
            return;
        zolvin::RunCommandLine(zolvin::vstring("create u 1000000"));
        zolvin::RunCommandLine(zolvin::vstring("rndseed 12345"));
        zolvin::RunCommandLine(zolvin::vstring("series x = nrnd"));
        zolvin::RunCommandLine(zolvin::vstring("series y = 0.5 * x + nrnd"));
        ready = zolvin::shownCommandErrorCount() == 0 && !zolvin::errorPending();
    }
    zolvin::bench::AppSession session;
    bool ready = false;
};

StatisticsSession &statisticsSession()
{
    static StatisticsSession made;
    return made;
}

// The series X of the session's workfile.
const zolvin::series *seriesX()
{
    const zolvin::workfile *wf = zolvin::currentWorkfile();
    if (!wf)
        return nullptr;
    return dynamic_cast<const zolvin::series *>(wf->findObject(zolvin::vstring("X"), 0, false));
}

// The time of one of the 20 calls.
void reportCalls(benchmark::State &state)
{
    state.counters["per_call"] = benchmark::Counter(
        calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 20 command lines `scalar s = @F(x)` over the whole workfile, as a program runs them.
void commandLines(benchmark::State &state, const char *line)
{
    StatisticsSession &made = statisticsSession();
    if (!made.ready) {
        state.SkipWithError("the workfile could not be made");
        return;
    }
    zolvin::RunCommandLine(zolvin::vstring("smpl @all"));
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    const zolvin::vstring text(line);
    for (auto _ : state) {
        for (int call = 0; call < calls; ++call)
            zolvin::RunCommandLine(text);
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    reportCalls(state);
}
BENCHMARK_CAPTURE(commandLines, sum, "scalar s = @sum(x)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandLines, mean, "scalar s = @mean(x)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandLines, stdev, "scalar s = @stdev(x)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandLines, cov, "scalar s = @cov(x, y)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commandLines, cor, "scalar s = @cor(x, y)")->Unit(benchmark::kMillisecond);

// 20 covariances of X and Y over the whole range through the group's covariance
// matrix, one observation at a time: the road @COV took before the pair passes.
void pairsByObservation(benchmark::State &state)
{
    StatisticsSession &made = statisticsSession();
    const zolvin::workfile *wf = made.ready ? zolvin::currentWorkfile() : nullptr;
    auto *x = wf ? dynamic_cast<zolvin::series *>(wf->findObject(zolvin::vstring("X"), 0, false))
                 : nullptr;
    auto *y = wf ? dynamic_cast<zolvin::series *>(wf->findObject(zolvin::vstring("Y"), 0, false))
                 : nullptr;
    if (!x || !y) {
        state.SkipWithError("the workfile could not be made");
        return;
    }
    zolvin::sample smpl(observations, nullptr);
    zolvin::var_list pair(zolvin::typeSeries, 2);
    pair.insertMember(x, 0, false, -1, true);
    pair.insertMember(y, 0, false, -1, true);
    for (auto _ : state) {
        for (int call = 0; call < calls; ++call) {
            const std::unique_ptr<zolvin::TriangularMatrix> moments(pair.covariance(&smpl));
            benchmark::DoNotOptimize(moments.get());
        }
    }
    reportCalls(state);
}
BENCHMARK(pairsByObservation)->Unit(benchmark::kMillisecond);

// The series operations alone, 20 calls, over the whole range or over a sample
// with one observation in every `gap` left out (4: runs of 3 included, read
// through the include flags; 1000: runs of 999, read run by run).
void seriesOperation(benchmark::State &state, int gap, int statistic)
{
    StatisticsSession &made = statisticsSession();
    const zolvin::series *x = made.ready ? seriesX() : nullptr;
    if (!x) {
        state.SkipWithError("the workfile could not be made");
        return;
    }
    zolvin::sample smpl(observations, nullptr);
    if (gap > 0) {
        for (int obs = gap - 1; obs < observations; obs += gap)
            smpl.setFlag(obs, false);
        smpl.countObs();
    }
    for (auto _ : state) {
        double result = 0;
        for (int call = 0; call < calls; ++call) {
            switch (statistic) {
            case 0:
                result += x->sumOverSample(&smpl, 0);
                break;
            case 1:
                result += x->meanOverSample(&smpl, 0);
                break;
            case 2:
                result += x->varianceOverSample(&smpl, 0);
                break;
            default:
                result += x->medianOverSample(&smpl, 0);
                break;
            }
        }
        benchmark::DoNotOptimize(result);
    }
    reportCalls(state);
}
BENCHMARK_CAPTURE(seriesOperation, sum, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, mean, 0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, variance, 0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, sumShortRuns, 4, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, varianceShortRuns, 4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, sumLongRuns, 1000, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(seriesOperation, median, 0, 3)->Unit(benchmark::kMillisecond);

// The kernels alone over one stretch of 1,000,000 values, 20 calls.
void kernel(benchmark::State &state, int pass)
{
    std::vector<double> values(observations);
    std::mt19937_64 generator(20240101);
    std::normal_distribution<double> normal;
    for (double &value : values)
        value = normal(generator);
    const zolvin::ValueStretch stretch{values.data(), 0, observations};
    const zolvin::StretchList stretches(std::span<const zolvin::ValueStretch>(&stretch, 1));
    for (auto _ : state) {
        for (int call = 0; call < calls; ++call) {
            zolvin::StatisticsRecord record;
            switch (pass) {
            case 0:
                zolvin::sumsOf(record, stretches, false);
                break;
            case 1:
                zolvin::momentsOf(record, stretches, false);
                break;
            default:
                zolvin::descriptiveOf(record, stretches, false);
                break;
            }
            benchmark::DoNotOptimize(record.sum);
        }
    }
    reportCalls(state);
}
BENCHMARK_CAPTURE(kernel, sums, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernel, moments, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernel, descriptive, 2)->Unit(benchmark::kMillisecond);

} // namespace
