// garch_bench.cpp: the command `ARCH(1,1) R C` over 10,000 GARCH(1,1) returns (alpha 0.08,
// beta 0.9; equation/testdata/garch_bench.csv, made by equation/testdata/arch_reference.py)
// with default options, from the command to the results (data set-up, starting values, the
// optimiser on numeric scores, statistics, covariance, RESID), beside one likelihood
// evaluation alone. Its peers are R's tseries::garch and fGarch::garchFit on the same file
// (bench/peer/garch.R); the goal is at most half the faster peer's time on the same machine.
//
// Figures (Release -O2, GCC 12, 8 x AMD EPYC in a virtual machine, pinned with taskset -c 5,
// load from other builds; median of 3 repetitions): garchCommand 30 ms CPU (48 ms wall; 8
// Marquardt iterations, accurate derivatives: about 4 evaluations per coefficient and
// iteration), garchEvaluation 0.13 to 0.16 ms. tseries and fGarch were not timed here (no R
// on this machine): run bench/peer/garch.R beside this benchmark on one machine for the
// ratios.
// Later (-O2 build with the benchmarks, taskset -c 4, load 10-24, old and new binaries
// alternated, medians of three, processor time): garchCommand 24.7-40.1 -> 16.4-19.1 ms,
// garchEvaluation 106-182 -> 75-60 us (about 0.68 and 0.6 of the old times). The peer now
// stands beside it in the same run: gretl 2022c's `garch 1 1 ; r const` (bench/peer/garch.inp;
// the same estimates to the digits gretl prints, its log likelihood -13934.16), 0.41 of gretl's
// time (0.33-0.60 over five rounds, load 22-24; goal 0.5). The same fit: with option Z (the
// pre-sample variance the starting fit's residual variance, as gretl starts) the estimates
// are gretl's to the digits it prints (0.0667326, 0.0220710, 0.0844432 against its 0.0844431,
// 0.895593; log likelihood -13934.163 against -13934.16); the benchmark's default backcast
// starts the recursion otherwise (0.066862, 0.022487, 0.084816, 0.894865; -13933.464), a
// difference of definition, at the same cost. What changed, every likelihood the
// same to the bit (the end-to-end fits print the same digits and iteration counts): GARCH(1,1)
// without variance regressors or an in-mean term runs its recursion in a loop of its own
// (the general loop dispatched on the model per observation and asked the error state at each)
// and the logarithms of a strip in a loop of their own, which keeps nothing in registers
// across the calls; the cross products of the scores are summed up to four side by side in
// registers (the x87 accumulators went through memory at each observation, 16 % of the time);
// the sum of squares of the mean residuals is formed only when read. Tried and dropped: the
// library's vectorised logarithm (evaluation 48 us, command 13 ms), which is not glibc's to the
// last bit: the fits of tests/equation/arch_estimation.prg then took 31 and 144 iterations
// instead of 33 and 147 and a z-statistic moved in its seventh digit; the contribution of a
// row 32 behind the recursion in the same loop (the calls spill the recursion's registers).
// Where the time goes now (perf): the glibc logarithm about 35 %, the recursion 30 %, the
// scores' differences and the mean residuals 10 %; the accurate derivatives need four
// evaluations per coefficient and iteration, some 20 evaluations an iteration.
// Later still (the -O2 build with the benchmarks, taskset -c 3, load 6-9, old and new binaries
// alternated, medians of five, processor time): garchCommand 14.6-15.7 -> 8.2-9.0 ms (0.56 to
// 0.60 of the old time); beside gretl (pairs.py, five rounds, load 6-7) 0.35 (0.33-0.38). Every
// likelihood, score and estimate the same to the bit (13 fits over the fixture and over these
// 10,000 returns with options Z, H, B, fast derivatives, several mean regressors and none:
// coefficients, covariance, statistics, variance series and score columns compared as bits).
// What changed: the perturbed likelihoods of one pass of the scores (up to eight of them: the
// variance coefficients' over the same mean residuals, the mean coefficients' over residuals of
// their own) run their recursions side by side in one loop, each in its own order, so that the
// chains of dependent operations overlap; their checks for bad variances, contributions and
// differences run several rows at a time (equation/arch_chains.cpp); accurate derivatives take
// the likelihood at the working values from the optimiser's last evaluation there instead of
// evaluating it again; the score cross products take seven sums a pass instead of four; the
// evaluations that only put the mean residuals back between and after the passes are gone.
// 16 likelihoods a gradient instead of 19. A pass with a bad variance anywhere falls back to
// the one-at-a-time evaluations, which halve the steps as before. Where the time goes now
// (perf): the glibc logarithm 55-60 % (one per observation and likelihood, some 1.45 million
// a fit), the batched recursions and contributions 16 %, the cross products 8 %, the
// optimiser's own evaluations 6 %.
// Later (the clang -O2 build with the benchmarks, an 8-vCPU AMD EPYC of the first Zen generation,
// AVX2 versions, taskset -c 5, processor time, load 5-8): garchCommand 16.1-16.4 -> 14.0-14.2 ms;
// beside gretl (pairs.py, three runs of five rounds, the old binary in the same minutes) 0.467
// (0.455-0.485), 0.471 (0.458-0.479) and 0.467 (0.452-0.474) against 0.526-0.539 before. The
// estimates, their covariances and the log likelihoods the same to the bit (fits with no option and
// with Z, H and T over these returns, compared through a saved workfile). What changed: the score
// cross products take five long double sums a pass (with seven clang kept two or three of the x87
// accumulators in memory, each row loading and storing 80-bit values; 13 % of the time, now 5-6 %)
// and the plain sums add the scores without a multiply; above a normal variance floor the chains
// take each logarithm from the library's core in the loop of the contribution, with the floor and
// overflow test, which drops the strip's own test for arguments outside the core and a pass over
// the strip; the optimiser's one-at-a-time evaluation does the same for a strip without a bad row
// (garchEvaluation 106 -> 99 us); the recursions run at most four chains a loop, which clang keeps
// in one vector (with eight, their coefficients were loaded from memory at each row). Tried and
// dropped: strips of 128 or 64 rows (no change), the squares of each distinct set of residuals
// formed once a strip for the recursions (slower), the column totals four chains a loop (no
// change). The logarithm itself runs at about 5 ns a value on this processor (about 4 without its
// table lookups): its 23 additions and 13 multiplications a lane, each split into two halves on
// this processor, leave little to gain at the same bits. Where the time goes now (perf): the
// chains' logarithms and contributions 58 %, their recursions 9 %, the optimiser's own evaluations
// 12 %, the cross products 6 %, the score differences 6 %.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/garch_bench --benchmark_repetitions=5
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/arch_variance.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::vector<double> &returns()
{
    static const std::vector<double> values = [] {
        std::vector<double> read;
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/equation/testdata/garch_bench.csv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            read.push_back(std::stod(line));
        return read;
    }();
    return values;
}

void garchCommand(benchmark::State &state)
{
    const std::vector<double> &r = returns();
    if (r.empty()) {
        state.SkipWithError("no data");
        return;
    }
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(r.size()))) &&
        zolvin::executeCommandText(zolvin::vstring("SERIES R"));
    zolvin::series *s =
        ready ? zolvin::currentWorkfile()->findSeries(zolvin::vstring("R"), false, false) : nullptr;
    for (std::size_t obs = 0; s && obs < r.size(); ++obs)
        *s->elementAddress(0, static_cast<int>(obs)) = r[obs];
    const zolvin::vstring command("EQUATION EQ1.ARCH(1,1) R C");
    for (auto _ : state)
        if (!s || !zolvin::executeCommandText(command)) {
            state.SkipWithError("estimation failed");
            break;
        }
    zolvin::uninstallEquationServices();
    zolvin::command_testing::uninstallCommandSession();
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.size()));
}
BENCHMARK(garchCommand)->Unit(benchmark::kMillisecond);

// One likelihood evaluation with the mean residuals reused, as a variance
// coefficient's perturbation costs.
void garchEvaluation(benchmark::State &state)
{
    const std::vector<double> &r = returns();
    zolvin::ArchShape shape;
    shape.meanCount = 1;
    zolvin::ArchVarianceModel model(shape, static_cast<int>(r.size()));
    const std::vector<double> one(r.size(), 1.0);
    model.dependent = r;
    model.meanRegressors = {one};
    std::vector<double> c = {0.05, 0.02, 0.08, 0.9};
    (void)model.logLikelihood(c, true, false, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.logLikelihood(c, false, false, nullptr, nullptr));
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.size()));
}
BENCHMARK(garchEvaluation)->Unit(benchmark::kMicrosecond);

} // namespace
