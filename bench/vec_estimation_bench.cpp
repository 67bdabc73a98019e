// vec_estimation_bench.cpp: the command `VAR V.EC(C, 2) 1 4 Y1 Y2 Y3 Y4 Y5` over 10,000
// simulated observations in memory, from the command text to the results stored in the VAR
// (the Johansen eigen solution, the normalized relations and their deterministic terms, the
// least squares of the five error-correction equations). bench/peer/vecm_statsmodels.py times
// statsmodels' VECM(y, k_ar_diff=4, coint_rank=2, deterministic="co").fit() on data of the same
// rule (numpy's draws, not these: the timing, not the numbers, is compared). Goal: a tenth of
// statsmodels' time.
//
// Figures (GCC 12, build/release at -O2 with -DZOLVIN_BENCH=ON, an 8-core virtual machine
// shared with seven other builds, load 18 to 30, bench/peer/pairs.py: pinned with taskset -c 5,
// processor time, 3 alternating rounds, 2026-12-15): vecCommand 0.115 s against statsmodels'
// 14.9 s, ratio 0.008 (0.005 to 0.008 by round), inside the tenth aimed at. statsmodels forms
// T x T projection matrices in its fit, hence its seconds. Where the time went (perf): the
// Johansen regressions read every element through the matrices' checked element address
// (261 ms processor time); read through their storage, 83 ms, of which about half is now the
// filling and first touch of the data matrices (page faults of fresh memory on this machine).
//
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, `make bench`):
//   taskset -c 5 build/bench/bench/vec_estimation_bench --benchmark_repetitions=5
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

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int observations = 10000;
constexpr int variables = 5;

// Three random walks with drift; Y4 = Y1 - 0.5 Y2 + u4 and Y5 = Y2 + 0.3 Y3 + u5 with AR(1)
// errors: two cointegrating relations.
struct Data {
    std::vector<std::vector<double>> y;

    Data() : y(variables, std::vector<double>(observations, 0.0))
    {
        std::mt19937_64 generator(119);
        std::normal_distribution<double> normal(0.0, 1.0);
        double u4 = 0.0, u5 = 0.0;
        for (int t = 1; t < observations; ++t) {
            double e[variables];
            for (double &draw : e)
                draw = normal(generator);
            y[0][t] = y[0][t - 1] + 0.01 + e[0];
            y[1][t] = y[1][t - 1] + 0.02 + e[1];
            y[2][t] = y[2][t - 1] + 0.03 + e[2];
            u4 = 0.5 * u4 + e[3];
            u5 = 0.5 * u5 + e[4];
            y[3][t] = y[0][t] - 0.5 * y[1][t] + u4;
            y[4][t] = y[1][t] + 0.3 * y[2][t] + u5;
        }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

void vecCommand(benchmark::State &state)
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
    const zolvin::vstring command("VAR V.EC(C, 2) 1 4 Y1 Y2 Y3 Y4 Y5");
    for (auto _ : state)
        if (!ready || !zolvin::executeCommandText(command)) {
            state.SkipWithError("estimation failed");
            break;
        }
    zolvin::clearError();
    zolvin::command_testing::uninstallCommandSession();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(vecCommand)->Unit(benchmark::kMillisecond);

} // namespace
