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
