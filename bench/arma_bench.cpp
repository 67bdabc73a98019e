// arma_bench.cpp: ARMA(1,1) with a constant by least squares on the innovations over 10,000
// observations, command to results: `equation e.ls(z) y c ar(1) ma(1)` (zero pre-sample
// innovations, the conditional sum of squares) and `equation e.ls y c ar(1) ma(1)` (backcast),
// typed on the command line of the running program with the frame up on the headless screen.
// The data: y - 3 = 0.6 (y(-1) - 3) + v + 0.3 v(-1), v drawn with a fixed seed.
// The peer's script is bench/peer/arma.inp (gretl `arma 1 1 ; y --conditional`).
//
// Peer (the figures, two cores of a current x86-64 machine): gretl about 16 ms per
// conditional fit, 41 ms exact maximum likelihood.
// Here, `taskset -c 7 arma_bench` under a load of about 35 on 8 cores, processor time per fit:
//   first version (three matrix objects per run, element calls in the filters):
//     conditional 37 ms, backcast 46 ms;
//   the filters binding their columns, the run's arrays plain vectors:
//     conditional 19-26 ms, backcast 28-32 ms (the load varies);
//   the derivatives reusing the residuals of the point the optimiser evaluated:
//     conditional 19 ms, backcast 24 ms.
// A profile (perf record) of the conditional fit: about a quarter in the innovation passes (some
// ten iterations, each with the objective, four MA-side difference runs and the filtering of
// the other columns), a quarter in first touches of the run's fresh arrays (page faults, which
// this loaded virtual machine makes slow), the starting values' least squares about a tenth.
// `taskset -c 5 arma_bench`, load 14-18 before and 23-32 after (processor time per fit; the
// wall time under that load is up to twice it):
//   before: conditional 16.6-20.8 ms, backcast 19.8-21.7 ms;
//   the equation keeping the run's arrays between its estimations, the backcast decision made
//   once per set of MA values, the MA(1) passes carrying the neighbouring innovation in a
//   register: conditional 6.1-7.5 ms, backcast 8.5-9.2 ms.
// The profile then: about 30 % in the innovation passes (each a chain of dependent multiplies and
// subtractions, seven runs of 10,000 observations per iteration), 13 % forming the
// pseudo-regressors, 9 % the residuals and 5 % the AR filter (lookups through the sample's flags
// and bounds-checked member values per observation), the rest the starting values' least squares,
// the statistics and the command's own work (parsing, results object, RESID).
// `taskset -c 6 arma_bench`, old and new binaries run in turn, load 20-34 (processor time per
// fit; the wall time under that load is up to four times it):
//   before: conditional 4.3-5.8 ms, backcast 5.7-7.6 ms;
//   the derivatives' innovation runs (four MA-side differences, the constant and AR columns
//   through the MA filter) made side by side in one pass of up to six chains, the members' values
//   copied once by observation so that the residuals, AR filter and pseudo-regressors read plain
//   arrays, the NA marking of the lag-1 passes done only when the last value is not finite:
//   conditional 2.4-3.0 ms, backcast 3.3-4.2 ms. Every estimate, statistic and innovation is
//   the same to the bit. Against gretl's 16 ms per conditional fit: about 0.15-0.19 of its time
//   conditional, 0.21-0.26 with backcasting.
// Where the time goes now (perf, conditional; backcast alike with more in the passes): the
// objective about 29 % (residuals and the sum of squares in long double 13 %, the innovation
// run 8 %, the AR filter 7 %), the pseudo-regressors 25 % (the side-by-side runs 12 %, the
// columns and differences 13 %), the starting values' least squares 11 %, the statistics and
// covariance 6 %, the cross products 6 %, binding the run's arrays 6 %, the parse of the
// command and the results object the rest. Counted per iteration the runs are as before (one
// objective run, four per MA coefficient, one per other column): the differences need their
// own MA values, so no run is left out; they share passes instead.
// Then (-O2 build with the benchmarks, the old and new binaries beside gretl in the same minutes,
// pairs.py on cores 6 and 7, then swapped, load 9 and 14-16, processor time): conditional 2.93 /
// 3.18 -> 1.32 / 1.85 ms, 0.60 / 0.62 -> 0.39 / 0.38 of gretl's (goal 0.25, not met); backcast
// 3.72 / 4.18 -> 2.11 / 2.73 ms, 0.76 / 0.82 -> 0.63 / 0.56. What changed,
// every estimate, standard error and residual the same to the bit: the structural residuals,
// the AR filter (from u into w rather than in place), the filtered regressors, the lagged
// residuals and the MA-side differences as column passes built per processor kind; over a
// sample without gaps plain runs instead of gathers by observation; no second objective run at
// the starting values; the starting regression's coefficients alone (its statistics and
// covariance were thrown away); the lag-1 passes reading one input array per run (the input
// itself, or input plus column formed once) instead of a masked read and an addition per step;
// the objective's sum of squares added beside the innovation chain instead of in its own pass.
// Where the time goes now: bench/README.md (the chains of the innovation runs, mostly).
// 2026-12-15 (evening), the lag-1 passes of the derivative runs: the compiler had kept the
// six lanes' values in a stack array, a store and a reload in every step of every chain
// (the store-to-load round trip lengthening each chain's step), and read each lane's
// pointers again at every step; their pointers and values now sit in locals and the lanes'
// loop is unrolled, the same operations in the same order (estimates, standard errors and
// residuals of conditional, backcast, seasonal and fast-derivative fits the same at 19
// digits). `taskset -c 4`, old and new binaries in turn, load about 20, processor time per
// fit: conditional 1.79 / 1.48 -> 1.13 / 1.29 ms, backcast 2.34 / 2.00 -> 1.51 / 1.63 ms;
// computeInnovationRuns from 29 % of the fit to 13 %. pairs.py (5 rounds, core 7, load
// 19-24): see bench/README.md. Where the time goes now (perf, conditional): the derivative
// runs 13 %, the objective's innovation chain with its long double sum of squares 9 % (one
// chain of a multiply and a subtraction, bound by its latency), zero fills of the fit's
// fresh arrays 5 % (the equation declared anew at each fit brings no kept arrays), the
// cross products 5 %, the structural residuals 4 %, copies 5 %, the statistics and the
// closing of the results 8 %, the AR filter, sums and differences 12 %, the sample's
// set-up (missing-value test, lags, counts) 6 %.
// 2026-12-16, `taskset -c 6`, load 12-15, old and new binaries in turn (processor time per
// conditional fit): 1.14-1.47 -> 1.05-1.08 ms. The equation declared anew at each fit now shares
// the work arrays of the thread's last ARMA estimation (no allocation, zero fill or first touch
// of fresh pages), the closing statistics' sums ride on two passes of two chains each instead of
// four passes of their own, and the run's binding reads the include flags and copies the
// members' values in runs; the estimates are the same to the bit. pairs.py (3 rounds, core 6):
// 1.005 ms against gretl's 3.20 ms, 0.314 (0.297-0.349), goal 0.25 not met; see bench/README.md
// for where the time goes (the chains of the innovation runs, mostly).
// 2026-12-17: counted per fit, the optimiser evaluates the sum of squares 7 times and asks for
// the pseudo-regressors 7 times, each time at the point it has just evaluated (every trial
// kept). The objective's innovation chain now runs in the pass of the derivative runs of the
// same point, the step of the MA-side differences taken as the next iteration takes it (a
// request at other coefficients or another step forms the matrix anew); with one MA term at
// lag 1 and no backcasting that pass also takes the pairs' differences and the filtered
// columns as it goes, so the runs' values are not stored and read again (the chains were
// bound by the stores, not by their latency: seven chains and the x87 sum took 27 us a pass
// against 18 us for one chain alone). The structural residuals and the AR filter run over
// cache-sized blocks, the closing statistics' four sums ride on one pass, and a block of the
// object allocator keeps up to 32 spare pages past its end instead of 8: each fit's samples
// (20 KB of flags apiece at 10,000 observations) were freed at a block's end, their pages
// given back and taken again by the next fit (madvise with its TLB flushes about 15 % of a
// profile, the faults of the sample's copy 7 %). Estimates, standard errors, statistics and
// residuals of 14 ARMA, SMA/SAR, TSLS and fast-derivative fits are the same to the bit.
// Where the time goes now (perf, conditional): the one pass of chains about 30 %, the cross
// products 10 %, the structural residuals and AR filter 13 %, the statistics 6 %, the MA
// derivatives from the differences 3 %, the sample's set-up (missing values, lags, counts)
// 7 %, the command and results the rest. See bench/README.md for the figures beside gretl.
// 2026-12-17 (night), an AVX2 machine without AVX-512, `taskset -c 6`, old and new binaries in
// turn (processor time per conditional fit): 1.44-1.46 -> 1.18-1.31 ms. The moment matrix's
// products left over by its groups of four take one pass per left column instead of one per
// product; the structural residuals with one regressor and the AR filter with one term take
// each element's terms and flag test in one loop (the test no longer a masked load); the
// filtered regressors their copy and first AR term in one pass. The same bits throughout.
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The data of the fits in a new workfile of 10,000 observations.
bool makeArmaData()
{
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    for (const char *line :
         {"create u 10000", "rndseed 61", "series v = @nrnd", "smpl 1 1", "series y = 3 + v",
          "smpl 2 10000", "series y = 3 + 0.6*(y(-1) - 3) + v + 0.3*v(-1)", "smpl @all"})
        zolvin::RunCommandLine(zolvin::vstring(line));
    return zolvin::shownCommandErrorCount() == shownAtStart;
}

void armaFit(benchmark::State &state, const char *command)
{
    zolvin::bench::AppSession session;
    if (!session.ready()) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    if (!makeArmaData()) {
        state.SkipWithError("the data could not be made");
        return;
    }
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    for (auto _ : state) {
        zolvin::RunCommandLine(zolvin::vstring(command));
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            state.SkipWithError("the estimation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void conditionalArma(benchmark::State &state)
{
    armaFit(state, "equation e.ls(z) y c ar(1) ma(1)");
}
void backcastArma(benchmark::State &state)
{
    armaFit(state, "equation e.ls y c ar(1) ma(1)");
}
BENCHMARK(conditionalArma)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(backcastArma)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
