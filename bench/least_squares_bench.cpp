// least_squares_bench.cpp: least squares of Y on C X1 .. X10 over 1,000,000 observations, the
// linear estimation to coefficients, standard errors and statistics, beside a plain one-pass loop
// that forms X'X and X'y and solves by Cholesky (the yardstick: the estimation should stay within
// three times its time).
//
// Figures (Release -O2, GCC 12, 8 x AMD EPYC with AVX-512 in a virtual machine whose page
// faults are slow, pinned with taskset -c 5, load average 5 to 10; median CPU time of 5
// repetitions, the median of three rounds that ran the build before and the build after in
// turn, so both columns come from the same run; the loop is the same code in both):
//                            before     after
//   plainCholeskyLoop        37 ms      41 ms   (the yardstick)
//   leastSquaresCore         69 ms      55 ms   (the residual and gradient sums in long double
//                                                now run four rows or columns at a time; about
//                                                20 ms of either is the first touch of the
//                                                results' fresh residual vector)
//   leastSquaresWhite       180 ms     148 ms   (a second panel pass with the residuals as scale)
//   panelMomentMatrix        11 ms      11 ms   (X'X and X'y alone)
//   leastSquaresCommand     196 ms      56 ms   (5.3 times the yardstick before, 1.4 times after)
// Where the command's time went before: a fresh 8 MB residual vector and a 4 MB list of the
// included observations, each first touched page by page (about 20 ms apiece here), RESID
// written twice through a checked element lookup per observation, and the missing-value scan
// testing every member of every observation through calls. Now the residuals go straight into
// RESID's storage, a sample without gaps is one run with no list, and the scan tests blocks
// of observations; what is left is five passes over the data (the scan, the moments, the
// refinement, the residuals, the statistics) where the yardstick makes one.
//
// Measured again on 2026-12-14 with the passes over the rows shared by the worker pool
// (leastSquaresCore/N: at most N threads, 0 the pool's), Release -O2 unity build, median of 7
// repetitions, wall time, at load average 30 to 38 on the 8 processors (every core shared by
// four or five other processes):
//                                 taskset -c 5    taskset -c 0-7
//   leastSquaresCore/1            76 ms           65-98 ms
//   leastSquaresCore/0            80 ms           103-188 ms (see below)
//   panelMomentMatrix/1           14 ms           14-16 ms
//   panelMomentMatrix/0           16 ms           13-16 ms
// and the whole command `LS Y C X1 .. X10` in zolvin, TIC/TOC around it, 20 runs (bench/peer/
// ls_large.inp is the peer's script): before 0.065-0.076 s at best, 0.079-0.115 s median on
// 8 cores; after 0.076-0.081 s and 0.119-0.125 s; on one core 0.067 / 0.093 before, 0.064 /
// 0.078 after. Against gretl's 0.171 s that is 0.38 to 0.73 either way: the aim of 0.25 is
// not shown here. One thread is bound by memory: each of the five passes over the 96 MB of
// data (the missing-value scan, the moments, the refinement's residuals and gradient, the
// residuals, the statistics) takes 9 to 15 ms (perf: residualRows 30%, addGradient 15%,
// addPanelProducts 13%, the statistics 6%), and the passes cannot be joined without changing
// the sums. The threads share every pass but the statistics, each part giving the bits of one
// thread (the moments of a panel summed apart and added in panel order, each gradient sum
// carried by one thread over the rows in order, the sums of squares added in row order by the
// caller). On this machine the helpers hardly ran: a job waits for its slowest thread, and the
// first build, with 64 jobs per estimation, took twice the time of one thread (188 against 87
// ms). Now an estimation makes about 14 jobs (parts of 4,096 rows, jobs of 262,144), and where
// the helpers took less than half their share of a job the rest runs on the calling thread,
// which brought the shared runs back to the time of one thread. On idle processors the
// threads should divide the memory-bound passes; that could not be measured here.
// Measured on 2026-12-15 beside gretl's ols by bench/peer/pairs.py (3 rounds, load 23 to 25):
// on one core (`--core 6`, processor time) 96 ms against 207 ms, 0.47 (0.38-0.63); on two
// (`--core 6,7`, the pool's two threads, wall) 303 ms against 162 ms, 1.87 (1.35-2.79): on
// cores every one of which other processes share, a pass waits for its slower thread, and
// the moment matrix alone (panelMomentMatrix/0) took 12-13 ms of wall time on one, two or
// four cores though its processor time fell from 10 to 2.5 ms. The goal of 0.25 is not
// reached. Where the time goes on one core (perf, leastSquaresCommand): the refinement's
// residuals in long double 22% and its X'e 9% (x87 arithmetic, bound by the processor, not
// memory: about 22 operations per row each), the missing-value scan 13% (vectorised, bound
// by reading the 96 MB), the moment matrix 9%, the statistics 5%, the sample's copies of
// its include flags (four 2 MB copies per estimation) a few %. The refinement step is what
// holds the NIST certified digits; a faster form (double-double sums with FMA, vectorised)
// would change the last bits of every estimate and was not attempted here.
//
// Looked at again on 2026-12-15 (later), one core (`taskset -c 6`, load 17 to 25), perf over
// leastSquaresCommand: the refinement's and the final residuals in long double 23% (two
// passes), the missing-value scan 15-19%, the refinement's X'e 13-14%, the moment matrix 13%,
// the statistics 7% (three chains of long double additions over y and the residuals), the
// sums of squares 3%, first touches about 5%. Tried and dropped: the scan as one store-free
// vectorised or of the not-finite bits per block of 256 observations, testing observation by
// observation only in a block that holds an NA (the same flags): no faster, and its share
// stayed at 15-19%, since it is bound by reading the 88 MB of the eleven series from memory
// (about 8 GB/s on one core of this machine), not by its arithmetic. Every pass over the 96 MB
// costs 10-14 ms here whatever it computes, and the command makes five (the scan, the
// moments, the refinement, the residuals, the statistics' reads of y): about 55 ms of
// reading against gretl's 130-210 ms. The goal of 0.25 needs at most three: the scan joined
// to the moment pass (moments summed on the assumption of no NA while the panel's values are
// tested, the pass repeated over the sample without them when one is found), the
// refinement, and the final residuals with the statistics' raw sums of y and of the
// residuals' differences in the same pass (the same additions in the same order), the
// centred sum of y staying a pass over y alone. The first crosses the sample's and the
// estimator's layers; neither was built in this session.
//
// 2026-12-15 (evening), one core (`taskset -c 7`, load 9 to 13): the second is built. Without
// weights the final residual pass carries sum y, sum y^2 and the Durbin-Watson sum of squared
// steps (ResidualPassSums), in a loop of its own over each 512-row panel just formed; carried
// inside the residual loop itself the x87 stack spilled and the command took 6-10 ms longer.
// Five alternating rounds of leastSquaresCommand, before / after, median processor time:
// 70.9/70.1, 70.5/65.8, 68.9/64.9, 69.2/76.8, 88.3/85.3 ms (after faster by a median 3 ms,
// within the noise of this machine); perf: the statistics' own loops 3.0% of the run before,
// the carried sums 1.7% plus 1.4% for the centred pass after. bench/peer/pairs.py (3 rounds,
// core 7, load 11-13): 0.456 (0.442-0.459) of gretl's ols after, 0.378 (0.342-0.432) for the
// build before run just after it: the pairs move more between runs than the change. The scan
// joined to the moment pass was not built: the engine's constructor prepares the data (the
// scan included) before anything tells it whether the engine will estimate, and the sample
// lines and the count test (error 29) are formed from the scanned sample before the
// estimator runs, so a sample that finds NA only in the moment pass would have to restart the
// whole estimation from a fresh sample; that is a change to the engine's steps, not to this
// kernel. Where the time goes now (perf over the run, setup included): residualRows 15.5%,
// the scan (clearMissingInside) 10.4%, addGradient 7.6%, addPanelProducts 7.5%, first
// touches of fresh pages (clear_page) and copies (memmove) about 24% between them, the
// statistics 3.1%.
// 2026-12-15 (later still), one core (`taskset -c 5`, load about 20): the scan is joined to
// the moment pass. The estimation command's engine (made for `estimate` alone, so that no
// view reads its sample) leaves the missing-value test of a long sample of plain series to
// the kernel: every column enters the moment matrix, so a value NA or infinite in any row
// leaves its column's sum of squares not finite; then the engine removes the missing
// observations and begins the results again (today's road, the same bits), else the
// moments stand. leastSquaresCommand, old and new binaries in turn, median processor time
// of 5: 60.5 / 63.5 ms before, 50.7 / 53.8 ms after. bench/peer/pairs.py (3 rounds, core 7,
// load 18-23): 0.504 (0.311-0.554) of gretl's ols before, 0.341 (0.321-0.358) after.
// Where the time goes now (perf over 100 iterations of the command): the residuals in long
// double (residualRows, the refinement's and the final pass) 33 %, the refinement's X'e
// (addGradient) 14 %, the moment matrix (addPanelProducts) 14 %, the statistics' sums the
// final pass carries 4 %, the rest of that pass 3 %, the statistics 2 %; the copies and
// first touches left in the profile are the benchmark's set-up. Two of the three passes
// (the refinement's and the final residuals, in long double) are bound by the x87
// arithmetic, not by memory: the goal of 0.25 needs them in another form (double-double
// sums with FMA), which moves the last bits of every estimate. On one core the threads of
// the moment pass cannot lower the processor time the pair measures.
// 2026-12-16, one core (`taskset -c 6`, load 12-15): the refinement's residuals and X'e and
// the final residual pass carry each value as two doubles (exact products from a fused
// multiply-add, exact sums from the two-sum) instead of a long double, eight rows at a time in
// vector registers, every column read in one sweep; the rows are cut into fixed parts whatever
// the threads, each summed from zero and the parts added in order, so the bits still do not
// depend on the threads. Old and new binaries in turn, median processor time of 5:
// leastSquaresCore/1 59.6-61.9 -> 35.9-36.7 ms, leastSquaresCommand 65.6-65.7 -> 37.5-38.5 ms.
// bench/peer/pairs.py (3 rounds, core 6, load 13-15): 36.6 ms against gretl's 176 ms, 0.209
// (0.192-0.220): the goal of 0.25 is met on one core. On two (`--core 6,7`, wall) 0.418
// (0.334-0.523): under this load the helpers are held back. The wider sums gain digits on
// NIST's sets (equation/testdata/nist/least_squares_floors.csv: Wampler5's coefficients 9.9 ->
// 15.0, Wampler4's 11.5 -> 15.0, Wampler1's standard errors 11.8 -> 15.0). Where the time goes
// now (perf, the estimation's share): the two residual passes 46 % (bound by reading the
// columns again), the moment matrix 35 %, X'e 7 %, the final pass's sums 6 %, the statistics 6 %.
// 2026-12-17, one core (`taskset -c 7`, load average 4 to 6 from other work): the moment
// matrix by blocks of four columns (the ten products within a block, the sixteen between two
// blocks, their sums in vector registers), the same bits. Counted per panel, the groups of four
// products of one left column left lone products whose additions each waited on the one
// before (a multiply and an add of eight lanes take one cycle apiece here, a load one too):
// in the cache the kernel took 5.2 ms per 1e6 rows, now 2.7. Old and new binaries in turn, 5
// rounds, medians: panelMomentMatrix/1 8.8 -> 6.9 ms, leastSquaresCore/1 25.0 -> 24.0 ms,
// leastSquaresCommand 26.8 -> 24.0 ms. bench/peer/pairs.py (core 7, 5 rounds, two runs each,
// the old binary in between): 0.207 (0.195-0.209) and 0.213 (0.191-0.294) of gretl's ols, old
// 0.214 and 0.222; with a 64 MB memcpy loop pinned to core 6, 0.204 (0.199-0.223) and 0.233
// (0.201-0.247), old 0.269 (0.250-0.275) and 0.239. Where the time goes now (perf,
// the command): the two residual passes 34 %, the moment matrix 26 % (now bound by reading the
// columns: 6.9 ms against 2.7 in the cache), X'e 7 %, the final pass's sums 6 %, the
// statistics' centred pass 6 %. Tried and dropped: asking for the columns of the panel two
// ahead while a panel's products are formed (every distance and cache level: no change); tiles
// of three by four columns (more products formed than kept: no faster); the final pass's
// statistics' sums carried inside the residuals' loop (the x87 additions share the vector
// unit's pipes here: no faster). The residual passes are bound by their arithmetic (twelve
// operations per value, a multiply and an add a cycle) about as much as by reading the 96 MB:
// forming the final residuals from the refinement's (e - X d, with e kept in two doubles)
// would read more than it saves.
// 2026-12-17 (later), a processor with AVX2 and FMA but no AVX-512 (`taskset -c 3`, load 6-8):
// one vector operation of four doubles issues per cycle, multiply or add alike, so each pass is
// bound by its arithmetic (the refinement's residuals take 15.5 ms on rows in the cache and 16
// streaming). The blocks above need 32 registers; here the moment matrix takes tiles of two left
// columns by up to four right ones, each product's lanes in two sweeps of four (rows 0-3 of
// each group of eight, then 4-7) while the tile's columns are in the first-level cache: 19.0 ->
// 16.9 ms per 1e6 rows streaming, 14.3 -> 13.4 in the cache (a copy of the kernels outside the
// program; asking for the next panel's rows ahead: no better). The final residual pass leaves
// out the products of the coefficients' low parts, +0 for double coefficients (the sum they
// join never holds -0, so the bits stay); the residual passes take sixteen rows at a time (15.6
// -> 14.6 ms streaming) and write the residuals straight into RESID; on one thread the
// statistics' long double sums run in the loop of the residuals' squares, where their waits are
// hidden. bench/peer/pairs.py (5 rounds, two runs each, old and new binaries in turn): 0.334
// (0.323-0.340) and 0.337 (0.335-0.351) of gretl's ols before, 0.284 (0.279-0.295) and 0.301
// (0.294-0.325) after, ours 78-79 -> 69 ms. At one operation a cycle the four passes' own
// arithmetic (about 570 operations a row) is some 58 ms: the goal of 0.25 (about 60 ms) is
// not reached here.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/least_squares_bench --benchmark_repetitions=5
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "equation/least_squares_kernel.h"
#include "series/series.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;
constexpr int slopes = 10;

// Y = 1 + sum j X_j / 10 + noise, with C and ten varied regressors.
struct Data {
    std::vector<double> y;
    std::vector<std::vector<double>> x; // C, X1 .. X10
    std::vector<std::span<const double>> columns;

    Data() : y(observations), x(slopes + 1, std::vector<double>(observations, 1.0))
    {
        std::mt19937_64 generator(45);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int obs = 0; obs < observations; ++obs) {
            double value = 1.0 + normal(generator);
            for (int j = 1; j <= slopes; ++j) {
                x[j][obs] = 10.0 * j + normal(generator);
                value += j / 10.0 * x[j][obs];
            }
            y[obs] = value;
        }
        for (const std::vector<double> &column : x)
            columns.emplace_back(column);
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

void runCore(benchmark::State &state, zolvin::CovarianceKind covariance, int threadLimit = 0)
{
    const Data &d = data();
    zolvin::LinearEstimationInput input;
    input.dependent = d.y;
    input.regressors = d.columns;
    input.hasConstant = true;
    input.covariance = covariance;
    input.threadLimit = threadLimit;
    zolvin::LinearEstimationResults results;
    for (auto _ : state) {
        if (!zolvin::estimateLinear(input, results))
            state.SkipWithError("estimation failed");
        benchmark::DoNotOptimize(results.covariance.data());
    }
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}

// The linear estimation with ordinary standard errors, its passes over the
// rows on one thread (argument 1) or shared by the worker pool's (0).
void leastSquaresCore(benchmark::State &state)
{
    runCore(state, zolvin::CovarianceKind::ordinary, static_cast<int>(state.range(0)));
}
BENCHMARK(leastSquaresCore)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with White standard errors (a second moment pass).
void leastSquaresWhite(benchmark::State &state)
{
    runCore(state, zolvin::CovarianceKind::white);
}
BENCHMARK(leastSquaresWhite)->Unit(benchmark::kMillisecond);

// The yardstick: one pass over the observations forming the full X'X and
// X'y, then Cholesky, the solve and the diagonal of the inverse for the
// standard errors, all in double.
void plainCholeskyLoop(benchmark::State &state)
{
    const Data &d = data();
    constexpr int k = slopes + 1;
    for (auto _ : state) {
        double xtx[k][k] = {};
        double xty[k] = {};
        double row[k];
        for (int obs = 0; obs < observations; ++obs) {
            for (int j = 0; j < k; ++j)
                row[j] = d.x[j][obs];
            for (int a = 0; a < k; ++a) {
                for (int b = 0; b <= a; ++b)
                    xtx[a][b] += row[a] * row[b];
                xty[a] += row[a] * d.y[obs];
            }
        }
        double l[k][k] = {};
        for (int j = 0; j < k; ++j) {
            double h = xtx[j][j];
            for (int q = 0; q < j; ++q)
                h -= l[j][q] * l[j][q];
            l[j][j] = std::sqrt(h);
            for (int i = j + 1; i < k; ++i) {
                double sum = xtx[i][j];
                for (int q = 0; q < j; ++q)
                    sum -= l[i][q] * l[j][q];
                l[i][j] = sum / l[j][j];
            }
        }
        double beta[k];
        for (int i = 0; i < k; ++i) {
            double sum = xty[i];
            for (int q = 0; q < i; ++q)
                sum -= l[i][q] * beta[q];
            beta[i] = sum / l[i][i];
        }
        for (int i = k - 1; i >= 0; --i) {
            double sum = beta[i];
            for (int q = i + 1; q < k; ++q)
                sum -= l[q][i] * beta[q];
            beta[i] = sum / l[i][i];
        }
        // The diagonal of (L L')^-1: the squared norms of the columns of L^-1.
        double se[k];
        for (int col = 0; col < k; ++col) {
            double t[k] = {};
            t[col] = 1.0 / l[col][col];
            for (int i = col + 1; i < k; ++i) {
                double sum = 0.0;
                for (int q = col; q < i; ++q)
                    sum -= l[i][q] * t[q];
                t[i] = sum / l[i][i];
            }
            double squares = 0.0;
            for (int i = col; i < k; ++i)
                squares += t[i] * t[i];
            se[col] = std::sqrt(squares);
        }
        benchmark::DoNotOptimize(beta);
        benchmark::DoNotOptimize(se);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(plainCholeskyLoop)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The moment matrix of [X y] alone, the part the panels speed up.
void panelMomentMatrix(benchmark::State &state)
{
    const Data &d = data();
    std::vector<const double *> columns;
    for (const std::span<const double> column : d.columns)
        columns.push_back(column.data());
    columns.push_back(d.y.data());
    std::vector<double> packed;
    for (auto _ : state) {
        if (!zolvin::accumulateMomentMatrix(columns, observations, {}, packed,
                                            static_cast<int>(state.range(0))))
            state.SkipWithError("break");
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(panelMomentMatrix)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace {
// The whole command `LS Y C X1 .. X10` over workfile series of 1,000,000
// observations: parsing, the data set-up (sample, missing values), the
// estimation, the results, C and RESID.
void leastSquaresCommand(benchmark::State &state)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    const bool created =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    std::string text = "LS Y C";
    for (int j = 0; j <= slopes && created; ++j) {
        const std::string name = j == 0 ? "Y" : "X" + std::to_string(j);
        if (j > 0)
            text += " " + name;
        (void)zolvin::executeCommandText(zolvin::vstring("SERIES " + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        const std::vector<double> &values = j == 0 ? d.y : d.x[j];
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = values[obs];
    }
    const zolvin::vstring command(text);
    for (auto _ : state)
        if (!zolvin::executeCommandText(command)) {
            state.SkipWithError("estimation failed");
            break;
        }
    zolvin::uninstallEquationServices();
    zolvin::command_testing::uninstallCommandSession();
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(leastSquaresCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
