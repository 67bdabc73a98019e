// logl_bench.cpp: a probit written as a likelihood object over 100,000 simulated observations
// and four coefficients, estimated from zeros to convergence: with its scores as @DERIV series,
// and with accurate numeric scores, beside the built-in PROBIT on the same data in the same
// run (target: the analytic likelihood object within 5 times the built-in). The peer is R
// maxLik's BHHH with the same analytic gradient on data made the same way
// (bench/peer/logl_probit.R; goal: at most its time on the same core).
//
// Figures (Release -O2, GCC 12, taskset -c 5 on a machine shared with other builds, load
// average 16-19, median processor time of 5 repetitions, the code before and after run
// alternately in one session, two rounds): loglProbitAnalytic (Marquardt) 141-150 ms (the
// code before: 297-315 ms), loglProbitAnalyticBhhh 122-125 ms (194-195 ms),
// loglProbitNumeric 558-595 ms (848-876 ms), probitCommand 49-51 ms (one outlier of 67 ms;
// unchanged). The analytic likelihood object takes 2.9 to 3.0 (Marquardt) and 2.5 (BHHH)
// times the built-in probit (target 5: met by both; the code before 5.8 to 6.4 and 3.8 to
// 3.9). R maxLik's BHHH on the same core in the same session: 0.50 s (5 iterations), three
// and a half times the analytic likelihood object (goal met).
// Where the time went: the normal CDF and exp (five @CNORM and two @DNORM per observation
// and pass, 18 passes in 6 iterations). Now the lines of the @DERIV series run only where the
// optimiser may take the point (10 of the 18 passes: the rejected trials near the optimum
// skip them), and a line's repeated @CNORM(XB) or @DNORM(XB) is computed once per strip,
// so a pass takes one @CNORM (likelihood lines) plus one @CNORM and one @DNORM (score
// lines) per observation; the normal CDF and exp remain about half the time.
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
