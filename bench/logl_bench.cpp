// logl_bench.cpp: a probit written as a likelihood object over 100,000 simulated observations
// and four coefficients, estimated from zeros to convergence: with its scores as @DERIV series,
// and with accurate numeric scores, beside the built-in PROBIT on the same data in the same
// run (target: the analytic likelihood object within 5 times the built-in). The peer is R
// maxLik's BHHH with the same analytic gradient on data made the same way
// (bench/peer/logl_probit.R; goal: at most its time on the same core).
//
// Figures (Release -O2, GCC 12, taskset -c 5 beside R on the same core in the same session, load
// average 22-24 from other builds, median processor time of 5 repetitions, two sessions):
// loglProbitAnalytic 237-266 ms (Marquardt; the code before, same session: 856 ms),
// loglProbitAnalyticBhhh 160-199 ms (was 660 ms), loglProbitNumeric 660-698 ms (was 1,676 ms),
// probitCommand 42-44 ms; R maxLik's BHHH 0.60-0.70 s (5 iterations). The analytic likelihood
// object takes 3.8 to 4.5 (BHHH) and 5.4 to 6.0 (Marquardt) times the built-in probit (target 5:
// met by BHHH, not quite by Marquardt) and about a third to two fifths of maxLik's time (goal
// met). The equation set runs each equation over the whole sample in strips, a pass at the point
// of the last one is not repeated, and the @DERIV series are read in place for the scores.
// Where the time goes now (perf, Marquardt): the normal CDF 31% and exp 24% (five @CNORM and
// two @DNORM per observation and pass, 18 passes in 6 iterations), the strip evaluator's
// per-element function calls and library-error checks about 10%, the moments 2%.
// Run, in a build configured with -DZOLVIN_BENCH=ON (build/bench, or build/release):
//   taskset -c 5 build/bench/bench/logl_bench --benchmark_repetitions=5
#include "bench/command_session.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "system/logl_object.h"
#include "system/system_services.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using zolvin::bench::closeCommandSession;
using zolvin::bench::openCommandSession;
using zolvin::bench::run;
using zolvin::bench::setSeries;

constexpr int observations = 100000;

// y = 1 when 0.2 + 0.5 x1 - 0.4 x2 + 0.3 x3 plus a standard normal draw is positive; x1 and
// x3 standard normal, x2 uniform on 0..3.
struct ProbitData {
    std::vector<double> y, x1, x2, x3;

    ProbitData() : y(observations), x1(observations), x2(observations), x3(observations)
    {
        std::mt19937_64 generator(133);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int obs = 0; obs < observations; ++obs) {
            x1[obs] = normal(generator);
            x2[obs] = 3.0 * uniform(generator);
            x3[obs] = normal(generator);
            const double index = 0.2 + 0.5 * x1[obs] - 0.4 * x2[obs] + 0.3 * x3[obs];
            y[obs] = index + normal(generator) > 0.0 ? 1.0 : 0.0;
        }
    }
};

const ProbitData &probitData()
{
    static const ProbitData made;
    return made;
}

// A workfile with Y, X1, X2, X3; false when it could not be made.
bool setUpSession()
{
    const ProbitData &d = probitData();
    openCommandSession(zolvin::installSystemServices);
    if (!run("CREATE U " + std::to_string(observations)))
        return false;
    const std::pair<const char *, const std::vector<double> *> columns[] = {
        {"Y", &d.y}, {"X1", &d.x1}, {"X2", &d.x2}, {"X3", &d.x3}};
    for (const auto &[name, values] : columns)
        if (!setSeries(name, *values))
            return false;
    return true;
}

// The likelihood object from zeros; analytic adds the scores as @DERIV series.
void loglProbit(benchmark::State &state, bool analytic, const char *option)
{
    if (!setUpSession()) {
        state.SkipWithError("no workfile");
        closeCommandSession();
        return;
    }
    zolvin::LogL logl;
    for (const char *line : {"XB = C(1) + C(2)*X1 + C(3)*X2 + C(4)*X3",
                             "LF = Y*LOG(@CNORM(XB)) + (1 - Y)*LOG(1 - @CNORM(XB))", "@LOGL LF"})
        logl.appendLine(line);
    if (analytic)
        for (const char *line :
             {"LAM = Y*@DNORM(XB)/@CNORM(XB) - (1 - Y)*@DNORM(XB)/(1 - @CNORM(XB))", "G1 = LAM",
              "G2 = LAM*X1", "G3 = LAM*X2", "G4 = LAM*X3",
              "@DERIV C(1) G1 C(2) G2 C(3) G3 C(4) G4"})
            logl.appendLine(line);
    std::vector<zolvin::vstring> options(zolvin::loglOptionSlots);
    options[0] = zolvin::vstring(option);
    for (auto _ : state) {
        (void)run("PARAM C(1) 0 C(2) 0 C(3) 0 C(4) 0");
        if (!logl.estimate(options)) {
            const std::string why =
                "estimation failed: " + zolvin::errorMessageText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["L"] = logl.logLikelihood;
    closeCommandSession();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}

void loglProbitAnalytic(benchmark::State &state)
{
    loglProbit(state, true, "");
}
BENCHMARK(loglProbitAnalytic)->Unit(benchmark::kMillisecond);

void loglProbitAnalyticBhhh(benchmark::State &state)
{
    loglProbit(state, true, "B");
}
BENCHMARK(loglProbitAnalyticBhhh)->Unit(benchmark::kMillisecond);

void loglProbitNumeric(benchmark::State &state)
{
    loglProbit(state, false, "");
}
BENCHMARK(loglProbitNumeric)->Unit(benchmark::kMillisecond);

// The built-in probit on the same data.
void probitCommand(benchmark::State &state)
{
    if (!setUpSession()) {
        state.SkipWithError("no workfile");
        closeCommandSession();
        return;
    }
    for (auto _ : state)
        if (!run("EQUATION E1.PROBIT Y C X1 X2 X3")) {
            state.SkipWithError("estimation failed");
            break;
        }
    closeCommandSession();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(probitCommand)->Unit(benchmark::kMillisecond);

} // namespace
