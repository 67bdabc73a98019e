// var_laglen_bench.cpp: the lag-order selection view `v.laglen(12)` on a VAR of five variables
// with a constant over 10,000 simulated observations (orders 0 to 12 on one common sample: one
// moment matrix of the 61 regressors, one Cholesky factor per order, the residuals of each
// order), beside statsmodels' `VAR(y).select_order(12)` on data of the same rule
// (bench/peer/var_laglen_statsmodels.py, pinned to the same core: goal a tenth of its time).
//
// Figures (Release -O2 unity build, taskset -c 5, load average 19 to 21, 2026-12-16):
// lagLengthView median 66 ms processor time (3 repetitions); select_order(12) best 539 ms,
// median 612 ms (10 runs) in the same minute: 0.11 to 0.12 of its time, the goal of 0.1 about
// met. What is left is mostly the residuals of the 13 orders (20 million products) and the
// page faults of the copied columns.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int observations = 10000;
constexpr int variables = 5;

// y_t = 0.3 y_{t-1} - 0.1 y_{t-2} + 0.05 (the next variable at t-1) + e_t, e_t standard normal.
struct Data {
    std::vector<std::vector<double>> y;

    Data() : y(variables, std::vector<double>(observations, 0.0))
    {
        std::mt19937_64 generator(152);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int t = 2; t < observations; ++t)
            for (int i = 0; i < variables; ++i)
                y[i][t] = 0.3 * y[i][t - 1] - 0.1 * y[i][t - 2] +
                          0.05 * y[(i + 1) % variables][t - 1] + normal(generator);
    }
};

void lagLengthView(benchmark::State &state)
{
    static const Data d;
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    zolvin::installVarServices();
    std::string names;
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    for (int i = 0; i < variables && ready; ++i) {
        const std::string name = "Y" + std::to_string(i + 1);
        names += " " + name;
        ready = zolvin::executeCommandText(zolvin::vstring("SERIES " + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = d.y[i][static_cast<std::size_t>(obs)];
    }
    ready = ready && zolvin::executeCommandText(zolvin::vstring("VAR V.LS 1 2" + names));
    zolvin::VAR *var =
        ready ? zolvin::asVAR(zolvin::currentWorkfile()->findObject(zolvin::vstring("V"), 0, false))
              : nullptr;
    if (!var)
        state.SkipWithError("the VAR was not estimated");
    std::vector<zolvin::vstring> options(20);
    options[0] = zolvin::vstring("12");
    for (auto _ : state) {
        if (!var)
            break;
        int code = zolvin::varViewLagLength;
        std::unique_ptr<zolvin::viewObject> view(var->runCommand(code, options, zolvin::vstring()));
        if (!view) {
            state.SkipWithError("the view failed");
            break;
        }
    }
    zolvin::uninstallEquationServices();
    zolvin::command_testing::uninstallCommandSession();
    zolvin::clearError();
}
BENCHMARK(lagLengthView)->Unit(benchmark::kMillisecond);

} // namespace
