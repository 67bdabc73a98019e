// pool_bench.cpp: pooled estimation over 1,000 cross sections x 1,000 periods (1,000,000
// stacked rows) of y? on x1? and x2?: the command `p.ls(f) y? x1? x2?` typed into the running
// program (the 3,000 series read, stacked and estimated: coefficients, errors, effects,
// statistics and the output table), the fixed-effects and random-effects estimators from
// stacked data, and beside them a plain loop of one pass per step (group means, the demeaned
// X'X and X'y, a 2 x 2 solve), the yardstick the command should stay within three times of.
// bench/peer/pool_panel.R times plm's within estimator with fixef, and its random effects, on
// the same kind of data.
//
// Figures of 2026-12-16, 22:26 UTC (Release -O2 -g, GCC 12, unity build, taskset -c 6, load
// average 8-11 on the 8 shared processors; the old and new binaries in turn, three rounds,
// each the median of 3 repetitions; processor time):
//                              before        after
//   plainWithinLoop            2.0-2.3 ms    2.1-2.3 ms (the yardstick)
//   poolFixedEffectsCommand    13.7-15.1 ms  5.7-6.6 ms (2.5 to 2.9 times the yardstick, the
//                                                        same round's; before 6.4 to 6.8:
//                                                        goal 3, met without much margin)
//   poolFixedEffects           6.3-7.5 ms    4.2-4.8 ms
//   poolRandomEffects          21-22 ms      19-21 ms
// What changed: the stacking reads each series once (its sample's runs copied; the column
// sums over them are finite unless a value there is missing, so only such a cross section
// looks for its missing values) and takes each cross section's means, within moments and
// moments of consecutive differences while its rows are in the cache; with fixed effects the
// estimation then makes no pass over the stacked data: the moments come from those blocks, and
// the statistics (sums of squares, Durbin-Watson) from quadratic forms of them, unless the fit
// leaves less than 1e-4 of their magnitudes, when the residuals are summed as before; the row
// kernels run two rows at a time in the lanes of a pair of doubles, without the sample's flags
// where every row is in it; the statistics of the residuals take each cross section's as they
// sum (none written in full).
// Where the time goes now (perf, the command): about 30% copying the 3,000 series into the
// stacked block (memory), 45% the three per-cross-section kernels (column sums, within and
// difference moments, each two rows at a time), 8% finding the 3,000 series by name, the rest
// the results, the coefficient names and the table. The yardstick is a latency-bound loop of
// two passes over data already stacked; the command reads the series and writes the block
// besides, which alone takes about the yardstick's time on this machine.
// Figures of 2026-12-17, 01:00 UTC (the same build settings without -g, taskset -c 7 beside a
// two-job build on cores 6-7, load average 16-17; the previous and the present binary in turn,
// five pairs, each the median of 3 repetitions; processor time):
//                              before        after
//   plainWithinLoop            2.16-2.36 ms  2.15-2.79 ms (the yardstick)
//   poolFixedEffectsCommand    6.12-6.99 ms  4.84-7.90 ms (2.25 to 2.83 times the yardstick,
//                                                        median 2.50; before 2.77 to 3.08,
//                                                        median 2.96)
//   poolFixedEffects, poolRandomEffects: unchanged (4.4-6.6 and 19.7-21.5 ms on either side).
// A second set of five pairs at 01:14 UTC, beside another session's test programs on the same
// core (load average 16-17): 2.66 to 3.10 times, median 2.77, against 2.96 to 3.38, median
// 3.10, for the previous binary. Under that contention the target is met in most pairs, not
// with the margin asked.
// What changed: without weights over a stretch of consecutive observations the stacking does
// not copy a cross section whose series hold every value of the sample: the estimation reads
// its rows where the series keep them (the intercept from one column of ones), and only a
// cross section with a missing value, or a weighted estimation, writes the stacked block; the
// coefficient list written to C is not searched for duplicates as its names are added.
// Where the time goes now (perf, the command): 31% the column sums, which bring each cross
// section's series into the cache (memory: the other kernels then find them there), 32% the
// within and difference moments, 12% finding the 3,000 series by name, 6% the coefficient
// list of C, the rest the results, the names and the table. The yardstick reads data already
// stacked in three long arrays; the command reads 3,000 series of 8 KB each.
// plm on core 4 (bench/peer/pool_panel.R, one run of 2026-12-15): within with fixef 13.7 s,
// random effects 18.6 s; the command is 0.0005 of plm's within time.
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "series/series.h"
#include "system/pool_estimation.h"
#include "system/pool_object.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int crossSections = 1000;
constexpr int periods = 1000;

// y = effect_i + 0.5 x1 - 0.25 x2 + noise, columns y, x1, x2 (no intercept) or y, C, x1, x2.
zolvin::PoolData makeData(bool intercept)
{
    zolvin::PoolData data;
    data.n = crossSections;
    data.periods = periods;
    data.m = intercept ? 4 : 3;
    const std::int64_t rows = data.rows();
    data.columns.assign(static_cast<std::size_t>(data.m * rows), 0.0);
    data.own.assign(static_cast<std::size_t>(rows), 1);
    data.counts.assign(crossSections, periods);
    std::mt19937_64 generator(132);
    std::normal_distribution<double> normal(0.0, 1.0);
    const int first = intercept ? 2 : 1;
    for (int i = 0; i < crossSections; ++i) {
        const double effect = normal(generator);
        for (int t = 0; t < periods; ++t) {
            const std::int64_t row = static_cast<std::int64_t>(i) * periods + t;
            const double x1 = normal(generator) + effect;
            const double x2 = normal(generator);
            data.at(first, row) = x1;
            data.at(first + 1, row) = x2;
            if (intercept)
                data.at(1, row) = 1.0;
            data.at(0, row) = effect + 0.5 * x1 - 0.25 * x2 + normal(generator);
        }
    }
    return data;
}

const zolvin::PoolData &withoutIntercept()
{
    static const zolvin::PoolData data = makeData(false);
    return data;
}

const zolvin::PoolData &withIntercept()
{
    static const zolvin::PoolData data = makeData(true);
    return data;
}

void run(benchmark::State &state, const zolvin::PoolData &data, int effects)
{
    zolvin::PoolSettings settings;
    settings.effects = effects;
    zolvin::PoolEstimates out;
    for (auto _ : state) {
        if (!zolvin::estimatePoolData(data, settings, out))
            state.SkipWithError("estimation failed");
        benchmark::DoNotOptimize(out.coefficients.data());
    }
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * data.rows());
}

void poolFixedEffects(benchmark::State &state)
{
    run(state, withoutIntercept(), zolvin::poolEffectsFixed);
}
BENCHMARK(poolFixedEffects)->Unit(benchmark::kMillisecond);

void poolRandomEffects(benchmark::State &state)
{
    run(state, withIntercept(), zolvin::poolEffectsRandom);
}
BENCHMARK(poolRandomEffects)->Unit(benchmark::kMillisecond);

// The command `P.LS(F) Y? X1? X2?` typed into the running program, on a pool
// of the identifiers _1 ... _1000 over the series Y_i, X1_i and X2_i of an
// undated workfile of 1,000 observations (the data of withoutIntercept()):
// from the command line to coefficients, errors, effects, statistics and the
// output table it shows.
void poolFixedEffectsCommand(benchmark::State &state)
{
    const zolvin::PoolData &d = withoutIntercept();
    zolvin::bench::AppSession session;
    if (!session.ready()) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    zolvin::RunCommandLine(zolvin::vstring("create u " + std::to_string(periods)));
    std::string identifiers;
    for (int i = 0; i < crossSections; ++i) {
        const std::string id = "_" + std::to_string(i + 1);
        identifiers += " " + id;
        const char *names[] = {"Y", "X1", "X2"};
        for (int c = 0; c < 3; ++c) {
            const std::string name = names[c] + id;
            zolvin::RunCommandLine(zolvin::vstring("series " + name));
            zolvin::workfile *wf = zolvin::currentWorkfile();
            zolvin::series *s = wf ? wf->findSeries(zolvin::vstring(name), false, false) : nullptr;
            for (int t = 0; s && t < periods; ++t)
                *s->elementAddress(0, t) = d.at(c, static_cast<std::int64_t>(i) * periods + t);
        }
    }
    zolvin::RunCommandLine(zolvin::vstring("pool p" + identifiers));
    if (zolvin::shownCommandErrorCount() != shownAtStart) {
        state.SkipWithError("the data could not be made");
        return;
    }
    const zolvin::vstring command("p.ls(f) y? x1? x2?");
    std::string failure;
    for (auto _ : state) {
        zolvin::RunCommandLine(command);
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            failure = "the estimation failed: error " +
                      std::to_string(zolvin::lastShownCommandErrorCode());
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * d.rows());
}
BENCHMARK(poolFixedEffectsCommand)->Unit(benchmark::kMillisecond);

// The yardstick: group means, the demeaned moments and the solve, no statistics.
void plainWithinLoop(benchmark::State &state)
{
    const zolvin::PoolData &d = withoutIntercept();
    for (auto _ : state) {
        double xx11 = 0, xx12 = 0, xx22 = 0, xy1 = 0, xy2 = 0;
        for (int i = 0; i < crossSections; ++i) {
            const std::int64_t start = static_cast<std::int64_t>(i) * periods;
            double my = 0, m1 = 0, m2 = 0;
            for (int t = 0; t < periods; ++t) {
                my += d.at(0, start + t);
                m1 += d.at(1, start + t);
                m2 += d.at(2, start + t);
            }
            my /= periods;
            m1 /= periods;
            m2 /= periods;
            for (int t = 0; t < periods; ++t) {
                const double y = d.at(0, start + t) - my;
                const double a = d.at(1, start + t) - m1;
                const double b = d.at(2, start + t) - m2;
                xx11 += a * a;
                xx12 += a * b;
                xx22 += b * b;
                xy1 += a * y;
                xy2 += b * y;
            }
        }
        const double det = xx11 * xx22 - xx12 * xx12;
        double beta[2] = {(xx22 * xy1 - xx12 * xy2) / det, (xx11 * xy2 - xx12 * xy1) / det};
        benchmark::DoNotOptimize(beta);
    }
    state.SetItemsProcessed(state.iterations() * withoutIntercept().rows());
}
BENCHMARK(plainWithinLoop)->Unit(benchmark::kMillisecond);

} // namespace
