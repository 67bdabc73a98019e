// tobit_bench.cpp: the command `TOBIT Y C X1 X2` over workfile series of 1,000,000 observations
// in memory, from the command to the results (data set-up and screening, least-squares start,
// the optimiser, statistics with the expected values, covariance, RESID), beside the likelihood
// and curvature passes alone. Its peer is R's survival::survreg of the same left-censored
// normal model on data made the same way (bench/peer/tobit.R); the goal is at most a quarter
// of survreg's time on the same machine.
//
// Figures (Release -O2, GCC 12, 8 x AMD EPYC in a virtual machine whose page faults are slow,
// pinned with taskset -c 5, load average about 30 from other builds; median CPU time of 5
// repetitions): tobitCommand 1.2 to 1.5 s (6 Marquardt iterations; about a third of it the
// first touch of the data set-up's and the model's work arrays), tobitPasses 71 to 84 ms (one
// likelihood and one curvature pass). survreg was not timed here (no R on this machine): run
// bench/peer/tobit.R beside this benchmark on one machine for the ratio.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/tobit_bench --benchmark_repetitions=5
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/censored_regression.h"
#include "equation/equation_services.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;

// y = max(0, -0.1 + x1 + 0.5 x2 + 1.2 e), e standard normal; x1 standard
// normal, x2 uniform on 0..3 (the fixture's design, larger): about a third at 0.
struct Data {
    std::vector<double> y;
    std::vector<double> x1;
    std::vector<double> x2;

    Data() : y(observations), x1(observations), x2(observations)
    {
        std::mt19937_64 generator(64);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int obs = 0; obs < observations; ++obs) {
            x1[obs] = normal(generator);
            x2[obs] = 3.0 * uniform(generator);
            y[obs] = std::max(0.0, -0.1 + x1[obs] + 0.5 * x2[obs] + 1.2 * normal(generator));
        }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

// The whole command over the workfile's series.
void tobitCommand(benchmark::State &state)
{
    const Data &d = data();
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installEquationServices();
    const bool created =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    const std::pair<const char *, const std::vector<double> *> columns[] = {
        {"Y", &d.y}, {"X1", &d.x1}, {"X2", &d.x2}};
    for (const auto &[name, values] : columns) {
        if (!created)
            break;
        (void)zolvin::executeCommandText(zolvin::vstring(std::string("SERIES ") + name));
        zolvin::series *s =
            zolvin::currentWorkfile()->findSeries(zolvin::vstring(name), false, false);
        for (int obs = 0; s && obs < observations; ++obs)
            *s->elementAddress(0, obs) = (*values)[static_cast<std::size_t>(obs)];
    }
    const zolvin::vstring command("TOBIT Y C X1 X2");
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
BENCHMARK(tobitCommand)->Unit(benchmark::kMillisecond);

// One log-likelihood evaluation and one curvature pass of the model at
// coefficients near the estimates: what each optimiser iteration costs.
void tobitPasses(benchmark::State &state)
{
    const Data &d = data();
    double b[4] = {-0.1, 1.0, 0.5, 1.2};
    const std::vector<double> constant(observations, 1.0);
    zolvin::CensoredRegressionData model;
    model.methodCode = 27;
    model.dependent = d.y;
    model.regressors = {constant, d.x1, d.x2};
    const std::vector<double> left(observations, 0.0);
    const std::vector<double> right(observations, zolvin::noRightPoint);
    model.left = left;
    model.right = right;
    model.coefficients = {&b[0], &b[1], &b[2], &b[3]};
    zolvin::CensoredRegressionModel tobit(std::move(model));
    zolvin::TriangularMatrix moments(5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tobit.logLikelihood());
        if (!tobit.curvature(moments, true, nullptr))
            state.SkipWithError("curvature failed");
    }
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(tobitPasses)->Unit(benchmark::kMillisecond);

} // namespace
