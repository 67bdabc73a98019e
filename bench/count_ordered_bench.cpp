// count_ordered_bench.cpp: the commands `COUNT YC C X1 X2` (Poisson) and `ORDERED Y X1 X2`
// (ordered probit, three values) over workfile series of 1,000,000 observations in memory, from
// the command to the results (data set-up, starting values, the optimiser, statistics,
// covariance, RESID). Their peers are R's glm(family = poisson) and MASS::polr on data made the
// same way (bench/peer/count_ordered.R); the goal is at most a quarter of the peer's time on
// the same machine.
//
// Figures (Release -O2, GCC 12, 8 x AMD EPYC in a virtual machine, pinned with taskset -c 5,
// load average about 40 from other builds; median CPU time of 3 repetitions): poissonCommand
// 850 ms, orderedCommand 2070 ms (wall 1.0 s and 2.6 s). R was not timed here (no R on this
// machine): run bench/peer/count_ordered.R beside this benchmark on one machine for the
// ratios. For scale, gretl's poisson takes about 3.1 s and its ordered logit 10.7 s on two
// cores of a current x86-64 machine.
// Later (-O2 build with the benchmarks, taskset -c 6, load about 24, old and new binaries
// alternated, medians of three, processor time): poissonCommand 874 / 766 -> 711 / 714 ms (0.87
// of the old time), beside statsmodels' Poisson in the same run 0.73 (0.67-0.78; goal 0.5, not
// met; bench/peer/discrete_statsmodels.py). What changed, the same sums in the same order: the
// Poisson curvature strip by strip with its long double sums in registers (they went through
// memory at each observation), ln y! of small whole counts formed once instead of at every row;
// then the likelihood pass strip by strip (indices column by column, exp, contributions, the
// long double sum in the rows' order): 0.67 of statsmodels (0.48-0.82, load 20-22).
// Then (taskset -c 5, load 15-25, old and new binaries in turn, medians of three, processor
// time): poissonCommand 579 / 826 -> 317 / 335 ms; beside statsmodels' Poisson in one run
// (pairs.py, core 6, load 13-16) 0.68 (0.59-0.73) -> 0.28 (0.25-0.28), goal 0.5 met. What
// changed: the model's three arrays of 8 MB shared by every estimation of the thread (a new
// equation mapped and touched them afresh: about 30 % of the command), the statistics reading
// the residuals in place instead of a fresh copy, exp through the library's strip function and
// the row terms in a strip kernel, no second likelihood pass at coefficients already evaluated,
// and the screening's short list of values.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/count_ordered_bench --benchmark_repetitions=5
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;

// x1 standard normal, x2 uniform on 0..3; y in 0, 1, 2 from 0.8 x1 - 0.5 x2 plus a logistic
// draw cut at -1.3 and -0.2; yc a Poisson count of mean exp(0.4 + 0.3 x1 - 0.25 x2).
struct Data {
    std::vector<double> y;
    std::vector<double> yc;
    std::vector<double> x1;
    std::vector<double> x2;

    Data() : y(observations), yc(observations), x1(observations), x2(observations)
    {
        std::mt19937_64 generator(63);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int obs = 0; obs < observations; ++obs) {
            x1[obs] = normal(generator);
            x2[obs] = 3.0 * uniform(generator);
            const double u = uniform(generator);
            const double latent = 0.8 * x1[obs] - 0.5 * x2[obs] + std::log(u / (1.0 - u));
            y[obs] = latent < -1.3 ? 0.0 : latent < -0.2 ? 1.0 : 2.0;
            std::poisson_distribution<int> count(std::exp(0.4 + 0.3 * x1[obs] - 0.25 * x2[obs]));
            yc[obs] = count(generator);
        }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

// The command over the workfile's series, repeated.
void runCommand(benchmark::State &state, const char *text)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    const bool created =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    const std::pair<const char *, const std::vector<double> *> columns[] = {
        {"Y", &d.y}, {"YC", &d.yc}, {"X1", &d.x1}, {"X2", &d.x2}};
    for (const auto &[name, values] : columns) {
        if (!created)
            break;
        (void)zolvin::executeCommandText(zolvin::vstring(std::string("SERIES ") + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = (*values)[static_cast<std::size_t>(obs)];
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

void poissonCommand(benchmark::State &state)
{
    runCommand(state, "COUNT YC C X1 X2");
}
BENCHMARK(poissonCommand)->Unit(benchmark::kMillisecond);

void orderedCommand(benchmark::State &state)
{
    runCommand(state, "ORDERED Y X1 X2");
}
BENCHMARK(orderedCommand)->Unit(benchmark::kMillisecond);

} // namespace
