// ss_ml_bench.cpp: maximum likelihood of a state-space object, the whole command, beside the
// filter passes it needs.
//   mlCommand: the ML procedure of SS2 (`StateSpace::estimate`, all the command does after its
//     line is read: text taken back, handler built, estimation, results) of an ARMA(1,1) written in
//     two states (the MA loading and the error variance as coefficients, the stationary prior) over
//     10,000 observations, from 0.5, 0.1 and 0 to convergence (Marquardt, accurate numeric scores).
//   likelihoodPasses: as many bare log likelihood passes of the Kalman filter on a prepared
//     handler as the estimation evaluated (each from a fresh prior, as the estimation's are);
//     counted once before timing. Goal: mlCommand within 1.5 times this.
// The data: y_t = 0.6 y_(t-1) + e_t + 0.3 e_(t-1), e_t standard normal by Box-Muller from a
// Park-Miller sequence (seed 11), the same numbers on the peers' side:
// bench/peer/ss_ml_arma.R (R's arima(method = "ML")) and bench/peer/ss_ml_statsmodels.py
// (statsmodels' SARIMAX fit).
// Figures (bench/README.md, -O2, load average 19-20): mlCommand 187-199 ms processor time for
// 87 passes, the bare passes 153-158 ms (1.2 times; goal met), R 38-40 ms, SARIMAX 387-472 ms.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/release/bench/ss_ml_bench --benchmark_repetitions=5
#include "bench/command_session.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "statespace/kalman_filter.h"
#include "statespace/ss_handler.h"
#include "statespace/state_space.h"
#include "statespace/state_space_family.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using zolvin::bench::closeCommandSession;
using zolvin::bench::openCommandSession;
using zolvin::bench::run;
using zolvin::bench::setSeries;

constexpr int observations = 10000;

std::vector<double> armaData()
{
    std::vector<double> y(observations);
    double state = 11.0;
    const double modulus = 2147483647.0;
    auto next = [&] {
        state = std::fmod(16807.0 * state, modulus);
        return state / modulus;
    };
    double previousY = 0.0;
    double previousE = 0.0;
    for (int t = 0; t < observations; ++t) {
        const double u1 = next();
        const double u2 = next();
        const double e = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
        y[static_cast<std::size_t>(t)] = 0.6 * previousY + e + 0.3 * previousE;
        previousY = y[static_cast<std::size_t>(t)];
        previousE = e;
    }
    return y;
}

const char *const lines[] = {"@ename e1", "@evar var(e1) = exp(c(3))",
                             "@state sv1 = c(1)*sv1(-1) + sv2(-1) + e1", "@state sv2 = c(2)*e1",
                             "@signal y = sv1"};

// The session with the workfile and SS2; the failing step's message in why.
bool setUpSession(std::string &why)
{
    openCommandSession(zolvin::installStateSpaceServices);
    if (!run("CREATE U " + std::to_string(observations)) || !setSeries("Y", armaData())) {
        why = "workfile: " + zolvin::errorMessageText().toStdString();
        return false;
    }
    auto *space = new zolvin::StateSpace(0);
    if (!space->rename(zolvin::vstring("SS2"), true, true) ||
        !zolvin::currentWorkfile()->addObject(space)) {
        why = "SS2: " + zolvin::errorMessageText().toStdString();
        return false;
    }
    for (const char *line : lines)
        space->appendLine(line);
    return true;
}

zolvin::StateSpace *object()
{
    return zolvin::asStateSpace(
        zolvin::currentWorkfile()->findObject(zolvin::vstring("SS2"), 0, false));
}

// The passes one estimation from the start values evaluates.
long long passesOfOneEstimation()
{
    (void)run("PARAM C(1) 0.5 C(2) 0.1 C(3) 0");
    zolvin::StateSpace *space = object();
    if (!space)
        return 0;
    space->clearResults();
    zolvin::SSHandler handler(space, zolvin::ssHandlerEstimationMode);
    (void)handler.estimate();
    return handler.likelihoodPasses;
}

void mlCommand(benchmark::State &state)
{
    if (std::string why; !setUpSession(why)) {
        state.SkipWithError(why.c_str());
        closeCommandSession();
        return;
    }
    for (auto _ : state) {
        (void)run("PARAM C(1) 0.5 C(2) 0.1 C(3) 0");
        object()->estimate({});
        if (zolvin::errorPending() || object()->estimated != 1) {
            const std::string why = "ML failed: " + zolvin::errorMessageText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
    }
    zolvin::StateSpace *space = object();
    state.counters["L"] = space->logLikelihood;
    state.counters["phi"] = space->coefs ? space->coefs->storage()[0] : 0.0;
    state.counters["theta"] = space->coefs ? space->coefs->storage()[1] : 0.0;
    state.counters["passes"] = static_cast<double>(passesOfOneEstimation());
    closeCommandSession();
}
BENCHMARK(mlCommand)->Unit(benchmark::kMillisecond);

void likelihoodPasses(benchmark::State &state)
{
    if (std::string why; !setUpSession(why)) {
        state.SkipWithError(why.c_str());
        closeCommandSession();
        return;
    }
    const long long passes = passesOfOneEstimation();
    (void)run("PARAM C(1) 0.6 C(2) 0.3 C(3) 0");
    zolvin::StateSpace *space = object();
    space->clearResults();
    zolvin::SSHandler handler(space, zolvin::ssHandlerEstimationMode);
    zolvin::kalman_filter &filter = *handler.kalmanFilter;
    double logL = 0.0;
    for (auto _ : state) {
        for (long long i = 0; i < passes; ++i) {
            filter.initialize(*handler.priorMean, *handler.priorVariance);
            logL = filter.logLikelihood(nullptr);
        }
        benchmark::DoNotOptimize(logL);
    }
    state.counters["L"] = logL;
    state.counters["passes"] = static_cast<double>(passes);
    closeCommandSession();
}
BENCHMARK(likelihoodPasses)->Unit(benchmark::kMillisecond);

} // namespace
