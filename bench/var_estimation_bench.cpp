// var_estimation_bench.cpp: the command `VAR V.LS 1 4 Y1 Y2 Y3` over 10,000 simulated
// observations in memory, from the command text to the results stored in the VAR, beside a
// plain one-pass loop that forms X'X and X'Y of the same 13 regressors and three equations and
// solves them by Cholesky (the yardstick: the command should stay within three times its time).
// bench/peer/var_statsmodels.py times statsmodels' VAR(y).fit(4, trend='c') on the same data
// (written by it from the same generator's rule, not the same draws: the timing, not the
// numbers, is compared).
//
// Figures (GCC 12, an 8-core virtual machine shared with seven other builds, load near
// 16, pinned with taskset -c 5, processor time, median of 5 repetitions, old and new binaries
// in alternating rounds, 2026-12-14). build/bench is CMake's Release (-O3), the build of
// `make bench`; build/release is the program's own -O2:
//                    first build   before     now (-O3)   now (-O2, build/release)
//   varCommand         5.2 ms      2.0 ms     1.16 ms     0.72 ms  (before: 1.59 ms)
//   plainVarLoop       0.4 ms      0.3 ms     0.30 ms     0.69 ms  (the yardstick)
// At -O3 the command is 3.9 times the yardstick (6.8 before), short of the three times aimed
// at; at -O2, where the loop is not vectorised, it takes about the loop's time. Where the time
// goes now (perf, -O3): the moment matrix of the 16 columns (46%, 0.53 ms: the panel kernel of
// the single-equation least squares, which takes 0.10 ms of the -O2 build: -O3 costs it its
// vectorised sums), the compensated residuals (24%: each equation's refinement step and the
// final pass, 13 products a row), the refinement's X'e (13%), the sample's missing-value scan
// (4%). The first build kept every equation's residual vector and formed each residual column
// by column; then the residuals were formed a row at a time in registers, 256 rows at a block,
// in long double, and one pass gave every sum and cross product. Now the columns of a sample
// of consecutive observations are read in place in their series (no copy, no fresh pages),
// one pass over the rows refines every equation, and the residuals and X'e are summed in
// compensated double arithmetic (exact products by fused multiply-adds, two-sum) on vectors
// of four doubles instead of x87 long double: as accurate (every estimation test and the NIST
// floors unchanged) and vectorised. Tried and dropped: X'e in plain double (Longley lost two
// digits of every coefficient), lane loops left to the vectoriser (vectorised at -O2, scalar
// at -O3). Left alone: a refinement step only where the factor's pivot ratios ask for one (a
// coefficient near zero beside large regressors loses digits at any ratio, which is why the
// single-equation least squares always takes the step; the lag-4 coefficients here are such).
// statsmodels was not timed here (no numpy on this machine); the ratio to
// bench/peer/var_statsmodels.py is open.
//
// varImpulseCommand (the impulse responses of that VAR over 10 periods, command to kept
// matrix, table included) takes 96 us of wall time, 48 us of CPU (median of 5, pinned, same
// machine, 2026-12-14). The peer script also times statsmodels' irf(10).orth_irfs; the ratio,
// aimed at one tenth of statsmodels' time, is open until it runs on a machine with numpy.
//
// varImpulseStdErrors adds analytic standard errors to that view: 228 us with Cholesky
// responses (the row-by-row routine) and 277 us accumulated (the full delta method), against
// 1.15 ms for varCommand in the same run (median of 5, -O3, pinned to core 5, load near 5,
// 2026-12-14): each about a fifth of the estimation, inside the twice aimed at. The peer script
// times statsmodels' irf(10).stderr() and cum_effect_stderr(orth=True); that ratio is open
// until it runs on a machine with numpy.
//
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, `make bench`):
//   taskset -c 5 build/bench/bench/var_estimation_bench --benchmark_repetitions=5
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int observations = 10000;
constexpr int variables = 3;
constexpr int lags = 4;

// A stable VAR(1) with a constant and normal noise, three variables.
struct Data {
    std::vector<std::vector<double>> y;

    Data() : y(variables, std::vector<double>(observations, 0.0))
    {
        const double a[variables][variables] = {{0.5, 0.1, 0.0}, {0.2, 0.3, 0.1}, {-0.1, 0.2, 0.4}};
        std::mt19937_64 generator(98);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int obs = 1; obs < observations; ++obs)
            for (int e = 0; e < variables; ++e) {
                double value = 0.1 * (e + 1) + normal(generator);
                for (int v = 0; v < variables; ++v)
                    value += a[e][v] * y[v][obs - 1];
                y[e][obs] = value;
            }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

// The whole command: parsing, lists, sample, one moment matrix and factor,
// the refined solves, the residual sums, the inverse moments and the texts.
void varCommand(benchmark::State &state)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    zolvin::installVarServices();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    for (int v = 0; v < variables && ready; ++v) {
        const std::string name = "Y" + std::to_string(v + 1);
        ready = zolvin::executeCommandText(zolvin::vstring("SERIES " + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = d.y[v][obs];
    }
    const zolvin::vstring command("VAR V.LS 1 4 Y1 Y2 Y3");
    for (auto _ : state)
        if (!ready || !zolvin::executeCommandText(command)) {
            state.SkipWithError("estimation failed");
            break;
        }
    zolvin::clearError();
    zolvin::command_testing::uninstallCommandSession();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(varCommand)->Unit(benchmark::kMillisecond);

// The impulse responses of the estimated VAR(4): the command
// `V.IMPULSE(10, T, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3` from its text to the kept
// matrix M (options, ordering, Cholesky factor, the recursion over 10
// periods, the table and the matrix). The matrix is deleted between runs,
// outside the timing, since an existing name is refused.
void varImpulseCommand(benchmark::State &state)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    zolvin::installVarServices();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    for (int v = 0; v < variables && ready; ++v) {
        const std::string name = "Y" + std::to_string(v + 1);
        ready = zolvin::executeCommandText(zolvin::vstring("SERIES " + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = d.y[v][obs];
    }
    ready = ready && zolvin::executeCommandText(zolvin::vstring("VAR V.LS 1 4 Y1 Y2 Y3"));
    const zolvin::vstring command("DO_ V.IMPULSE(10, T, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3");
    const zolvin::vstring removal("DELETE M");
    for (auto _ : state) {
        if (!ready || !zolvin::executeCommandText(command)) {
            state.SkipWithError("impulse responses failed");
            break;
        }
        state.PauseTiming();
        ready = zolvin::executeCommandText(removal);
        state.ResumeTiming();
    }
    zolvin::clearError();
    zolvin::command_testing::uninstallCommandSession();
}
BENCHMARK(varImpulseCommand)->Unit(benchmark::kMicrosecond);

// Analytic standard errors of those responses: `V.IMPULSE(10, T, SE=A, MATBYS=M)`
// with Cholesky responses (argument 0: the row-by-row routine) and accumulated
// ones (argument 1: the delta method over the whole vectorised responses), from
// the command text to the kept M and M_SE. Aimed at within twice varCommand.
void varImpulseStdErrors(benchmark::State &state)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    zolvin::installVarServices();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    for (int v = 0; v < variables && ready; ++v) {
        const std::string name = "Y" + std::to_string(v + 1);
        ready = zolvin::executeCommandText(zolvin::vstring("SERIES " + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = d.y[v][obs];
    }
    ready = ready && zolvin::executeCommandText(zolvin::vstring("VAR V.LS 1 4 Y1 Y2 Y3"));
    const zolvin::vstring command(state.range(0) == 0
                                      ? "DO_ V.IMPULSE(10, T, SE=A, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3"
                                      : "DO_ V.IMPULSE(10, T, SE=A, A, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3");
    const zolvin::vstring removal("DELETE M M_SE");
    for (auto _ : state) {
        if (!ready || !zolvin::executeCommandText(command)) {
            state.SkipWithError("impulse-response standard errors failed");
            break;
        }
        state.PauseTiming();
        ready = zolvin::executeCommandText(removal);
        state.ResumeTiming();
    }
    zolvin::clearError();
    zolvin::command_testing::uninstallCommandSession();
}
BENCHMARK(varImpulseStdErrors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The yardstick: one pass forming X'X and X'Y of the 13 regressors (three
// variables at lags 1 to 4, C) and the three dependent variables, Cholesky,
// the three solves and the diagonal of the inverse, all in double.
void plainVarLoop(benchmark::State &state)
{
    const Data &d = data();
    constexpr int k = variables * lags + 1;
    for (auto _ : state) {
        double xtx[k][k] = {};
        double xty[k][variables] = {};
        double row[k];
        for (int obs = lags; obs < observations; ++obs) {
            for (int v = 0; v < variables; ++v)
                for (int lag = 1; lag <= lags; ++lag)
                    row[v * lags + lag - 1] = d.y[v][obs - lag];
            row[k - 1] = 1.0;
            for (int a = 0; a < k; ++a) {
                for (int b = 0; b <= a; ++b)
                    xtx[a][b] += row[a] * row[b];
                for (int e = 0; e < variables; ++e)
                    xty[a][e] += row[a] * d.y[e][obs];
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
        double beta[variables][k];
        for (int e = 0; e < variables; ++e) {
            for (int i = 0; i < k; ++i) {
                double sum = xty[i][e];
                for (int q = 0; q < i; ++q)
                    sum -= l[i][q] * beta[e][q];
                beta[e][i] = sum / l[i][i];
            }
            for (int i = k - 1; i >= 0; --i) {
                double sum = beta[e][i];
                for (int q = i + 1; q < k; ++q)
                    sum -= l[q][i] * beta[e][q];
                beta[e][i] = sum / l[i][i];
            }
        }
        double diagonal[k];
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
            diagonal[col] = squares;
        }
        benchmark::DoNotOptimize(beta);
        benchmark::DoNotOptimize(diagonal);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(plainVarLoop)->Unit(benchmark::kMillisecond);

} // namespace
