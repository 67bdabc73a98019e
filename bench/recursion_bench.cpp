// recursion_bench.cpp: `SERIES Y = X + 0.9*Y(-1)` over 4,000,000 observations, the whole command
// as typed, into an existing Y (warm) and into a Y the command makes (new), beside the
// interpreter one call per observation (the road every recursion took before the compiled loop)
// and a second-order recursion. The peer is bench/peer/recursion.py (scipy.signal.lfilter).
//
// Measured on 2026-12-14, Release build (-O2), pinned with `taskset -c 3` on the 8-core virtual
// machine (2.1 GHz) busy with other builds (load average 33 to 45), processor time, median of
// 5 repetitions (`--benchmark_repetitions=5 --benchmark_report_aggregates_only=true`), two runs:
//   interpreter per observation, first order        97.5-102 ms   (24-26 ns/obs)
//   interpreter per observation, second order       134-145 ms    (34-36 ns/obs)
//   SERIES Y = X + 0.9*Y(-1), Y existing             11.0-12.8 ms  (2.8-3.2 ns/obs)
//   the same, Y made by the command                  11.9-15.0 ms
//   SERIES Y = X + 0.5*Y(-1) - 0.25*Y(-2)            36.8-44.0 ms  (9-11 ns/obs)
//   SERIES Y = LOG(ABS(X)+1) + 0.9*Y(-1)             20.9-26.7 ms
// In-program TIC/TOC around the same command (wall time, `taskset -c 6`, ten runs each, old and
// new program back to back): Y existing 0.062-0.090 s before, 0.0093-0.014 s now (median 0.011);
// Y made by the command 0.079-0.099 s before, 0.011-0.025 s now (median 0.013). Against the
// peer's figures (scipy lfilter 0.023 s warm, 0.045 s into new memory; python3-scipy is not
// installed here, bench/peer/recursion.py is the script to run beside this one): 0.5 and 0.3
// times its time, the goals being 1.0 and 1.5.
// Where the time goes: the first-order command is one loop compiled for its two steps (a
// multiply and an add, 8 cycles of latency per observation, the value just written kept in a
// register), the pump and the sample's run finder; a new Y adds its NA fill and first touch
// (about 1-2 ms), so the fill was left as it is. A spine of two values (second order) goes
// through one dispatch per step, 6 steps per observation: 3.5 times faster than the
// interpreter, not compiled per form.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "expr/rpn_equation.h"
#include "numeric/misc/random.h"
#include "series/series.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int observations = 4000000;

// A command session with an undated workfile of 4,000,000 observations, X
// standard normal draws from a fixed seed and Y = X.
bool makeSession()
{
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    zolvin::seedRandomGenerator(20240101);
    ready = ready && zolvin::executeCommandText(zolvin::vstring("SERIES X = NRND"));
    ready = ready && zolvin::executeCommandText(zolvin::vstring("SERIES Y = X"));
    return ready;
}

void endSession()
{
    zolvin::command_testing::uninstallCommandSession();
    zolvin::clearError();
}

// Milliseconds per run and nanoseconds per observation.
void reportPerObservation(benchmark::State &state)
{
    state.counters["ns_per_obs"] = benchmark::Counter(
        static_cast<double>(observations) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The formula one interpreter call per observation, written forward: the road
// every recursion took before the compiled loop.
void interpreterPerObservation(benchmark::State &state, const char *text)
{
    if (!makeSession())
        state.SkipWithError("set-up failed");
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring(text), zolvin::compileHasLeftSide) ||
        !equation.bindData())
        state.SkipWithError("compile failed");
    auto *target = dynamic_cast<zolvin::series *>(equation.getTargetObject());
    double *y = target ? target->storage() : nullptr;
    for (auto _ : state) {
        for (int obs = 0; y && obs < observations; ++obs)
            y[obs] = zolvin::evaluateRpnAt(equation, obs);
        benchmark::DoNotOptimize(y);
    }
    endSession();
    reportPerObservation(state);
}
BENCHMARK_CAPTURE(interpreterPerObservation, firstOrder, "Y = X + 0.9*Y(-1)")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(interpreterPerObservation, secondOrder, "Y = X + 0.5*Y(-1) - 0.25*Y(-2)")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The whole command: parse, compile, bind, generate, history, dependents. With
// makeNew Y is deleted before each run (outside the timing), so the command
// makes it as well.
void command(benchmark::State &state, const char *text, bool makeNew)
{
    if (!makeSession())
        state.SkipWithError("set-up failed");
    const zolvin::vstring line(text);
    for (auto _ : state) {
        if (makeNew) {
            state.PauseTiming();
            (void)zolvin::executeCommandText(zolvin::vstring("DELETE Y"));
            state.ResumeTiming();
        }
        if (!zolvin::executeCommandText(line)) {
            state.SkipWithError("generation failed");
            break;
        }
    }
    endSession();
    reportPerObservation(state);
}
BENCHMARK_CAPTURE(command, firstOrderWarm, "SERIES Y = X + 0.9*Y(-1)", false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(command, firstOrderNew, "SERIES Y = X + 0.9*Y(-1)", true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(command, secondOrderWarm, "SERIES Y = X + 0.5*Y(-1) - 0.25*Y(-2)", false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// A recursion with a free piece the strips compute: LOG(ABS(X)+1).
BENCHMARK_CAPTURE(command, withFunctionWarm, "SERIES Y = LOG(ABS(X)+1) + 0.9*Y(-1)", false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
