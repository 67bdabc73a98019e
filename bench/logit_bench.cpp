// logit_bench.cpp: the command `LOGIT Y C X1 X2` over workfile series of 1,000,000
// observations in memory, from the command to the results (data set-up, starting values, the
// optimiser, statistics, covariance, RESID), beside the likelihood and curvature passes alone.
// Its peer is R's glm(y ~ x1 + x2, family = binomial) on data made the same way
// (bench/peer/logit.R); the goal is at most a quarter of glm's time on the same machine.
//
// Figures (Release -O2, GCC 12, 8 x AMD EPYC in a virtual machine whose page faults are slow,
// pinned with taskset -c 5, load average about 30 from other builds; median CPU time of 5
// repetitions): logitCommand 690 to 835 ms (4 Marquardt iterations; about 11 likelihood and 6
// curvature passes, the first touch of the model's work arrays and RESID), logitPasses 37 to
// 40 ms (one likelihood and one curvature pass). glm was not timed here (no R on this
// machine): run bench/peer/logit.R beside this benchmark on one machine for the ratio.
// Later (-O2 build with the benchmarks, taskset -c 6, load 17-25, old and new binaries
// alternated, medians of two or three, processor time): logitPasses 57.9 / 39.0 -> 41.0 / 27.3
// ms, logitCommand 883 / 811 -> 558 / 570 ms (0.67 of the old time). Beside statsmodels'
// Logit in the same run (bench/peer/discrete_statsmodels.py): 0.94 (0.74-1.35; goal 0.5, not
// met). What changed, the same arithmetic per row: the likelihood and curvature of the logit
// strip by strip with the link written out instead of called through a pointer, the indices
// x'b of a strip formed column by column, the curvature's sums in registers; no array of
// indices (the logistic density needs p alone); the statistics read the residuals by row in
// place. Where the time goes now: bench/README.md.
// Then (-O2 build with the benchmarks, taskset -c 5, load 15-25, old and new binaries in turn,
// medians of three, processor time): logitCommand 539 / 614 / 692 -> 189 / 196 ms; beside
// statsmodels' Logit in one run (pairs.py, core 6, load 13-16) 1.24 (0.99-1.27) -> 0.35
// (0.34-0.36), goal 0.5 met. What changed: e^z and ln through the library's strip functions
// (several values at a time, within 0.52 ulp; the estimates, standard errors and likelihood of a
// 200,000-observation fit came out the same to the 17 digits written), the per-row arithmetic
// in strip kernels built per processor kind, no second likelihood pass at coefficients already
// evaluated (the optimiser's closing evaluation and the statistics), the work arrays shared by
// every estimation of the thread (a new untitled equation touched fresh pages each time), the
// screening counting values in a short list instead of a map per observation, and the
// means-only category table straight from the category numbers instead of an index.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/logit_bench --benchmark_repetitions=5
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/binary_choice.h"
#include "equation/equation_services.h"
#include "numeric/matrix/triangular_matrix.h"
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

// y = 1 when 0.3 + 0.9 x1 - 0.7 x2 plus a logistic draw is positive; x1
// standard normal, x2 uniform on 0..3 (the fixture's design, larger).
struct Data {
    std::vector<double> y;
    std::vector<double> x1;
    std::vector<double> x2;

    Data() : y(observations), x1(observations), x2(observations)
    {
        std::mt19937_64 generator(62);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int obs = 0; obs < observations; ++obs) {
            x1[obs] = normal(generator);
            x2[obs] = 3.0 * uniform(generator);
            const double u = uniform(generator);
            const double noise = std::log(u / (1.0 - u));
            y[obs] = 0.3 + 0.9 * x1[obs] - 0.7 * x2[obs] + noise > 0.0 ? 1.0 : 0.0;
        }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

// The whole command over the workfile's series.
void logitCommand(benchmark::State &state)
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
    const zolvin::vstring command("LOGIT Y C X1 X2");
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
BENCHMARK(logitCommand)->Unit(benchmark::kMillisecond);

// One log-likelihood evaluation and one curvature pass of the model at
// coefficients near the estimates: what each optimiser iteration costs.
void logitPasses(benchmark::State &state)
{
    const Data &d = data();
    double b[3] = {0.3, 0.9, -0.7};
    const std::vector<double> constant(observations, 1.0);
    zolvin::BinaryChoiceData model;
    model.methodCode = 3;
    model.dependent = d.y;
    model.regressors = {constant, d.x1, d.x2};
    model.coefficients = {&b[0], &b[1], &b[2]};
    zolvin::BinaryChoiceModel logit(std::move(model));
    zolvin::TriangularMatrix moments(4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(logit.logLikelihood());
        if (!logit.curvature(moments, true, nullptr))
            state.SkipWithError("curvature failed");
    }
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(logitPasses)->Unit(benchmark::kMillisecond);

} // namespace
