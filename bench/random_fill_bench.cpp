// random_fill_bench.cpp: `SERIES R = RND` and `SERIES R = NRND` over 4,000,000 observations, in
// nanoseconds per value, beside the generator's own draws one call at a time and a block at a
// time, and beside the road every random formula took before: one interpreter call per
// observation. The numpy peer is bench/peer/random_fill.py.
//
// Measured on 2026-12-14, Release build (-O2), one thread pinned with `taskset -c 3` on an
// 8-core virtual machine busy with other builds (load average 13.5 to 16), processor time,
// median of 5 repetitions (`--benchmark_repetitions=5`), ns per value:
//                                              before    after
//   SERIES R = RND  (generation/rnd)           25.8      12.7   (before: byObservation/rnd,
//                                                                the road it took)
//   SERIES R = NRND (generation/nrnd)          50.0      30.8
//   the generator, one call per value          13.4
//   the generator, a block at a time           11.9
//   numpy default_rng().random(4e6)            3 (the issue's figure; python3-numpy is not
//                                              installed here, bench/peer/random_fill.py is
//                                              the script to run beside this one)
// The fill now runs at the generator's own speed. The generator computes 1009 values of
// the lagged Fibonacci recurrence for each 100 it hands out, so its own cost is about 10
// additions and fraction steps per value: that, not the fill, keeps RND at about 4 times
// numpy's time; keeping the same draws rules out a cheaper recurrence. Tried and dropped:
// the fraction step as a select (sum >= 1 ? sum - 1 : sum) in place of the integer
// conversion gave the same bits but a branch the processor mispredicts half the time
// (84 ns per value). NRND's polar method rejects about a fifth of its pairs and takes a
// logarithm and a square root per pair; it is filled one deviate at a time.
//
// Measured again on 2026-12-14 (load average 35 to 40, every core shared with other builds),
// `taskset -c 3`, median of 5 repetitions, old and new binaries back to back in two rounds,
// ns per value:
//                                              before     after
//   SERIES R = RND  (generation/rnd)           9.1-9.1    5.4-7.3
//   the generator, a block at a time           8.4-8.4    4.9-6.0
//   the generator, one call per value          10.1-10.2  6.2-8.9
// The recurrence a[j] = frac(a[j-100] + a[j-37]) now runs 8 values at a time (AVX-512; 4 with
// AVX2, 2 on the baseline): its reads reach back 37 places, and GCC vectorises it, integer
// conversion included, once its cost model may weigh the loop's remainder (random.cpp is
// compiled with -fvect-cost-model=dynamic). Same additions, conversions and subtractions per
// value, so the same draws. Against numpy's 3 ns per value: 1.8 to 2.4 times (the aim is 1.5).
// Where the time goes now (perf, blockFill): the recurrence 56%, bound by its own chain (each
// block of 37 values waits for the one before through memory, about 0.45 ns per value
// computed, ten computed per value handed out), the copy of the state and its update 19%, the
// benchmark's own memset 15%. Tried and dropped: the fraction step as a vector select (no
// faster: the chain's latency, not its operations, decides); the recurrence on the 52-bit
// integers the values are (exact, same bits, about 25% faster in a loop of its own, but a
// second representation of the state for a small gain).
//
// Measured on 2026-12-15, -O2 build, the build before and after this change and numpy
// alternating in three rounds, `taskset -c 6`, load average about 23, processor time, median
// of 3 repetitions, per 4,000,000 values:
//                                              before        after
//   the generator, a block at a time           20.2-22.3 ms  18.1-20.3 ms
//   SERIES R = RND  (generation/rnd)           22.9-26.5 ms  20.8-22.1 ms  (numpy 11.7-12.9 ms)
// and beside numpy by bench/peer/pairs.py (core 6, 3 rounds, load 23): 1.99 (1.91-2.19), the
// goal being 1.5. What changed: the recurrence runs on the 52-bit integers after all, in a
// work area of its own: k[j] = (k[j-100] + k[j-37]) & (2^52 - 1), an addition and a mask in
// place of the addition, conversion and subtraction; the state stays in doubles and passes
// to and from the integers through the mantissa of 1 + v (an OR and a subtraction, exact,
// vectorised), with a check that every state value lies on the 2^-52 grid (else the
// floating loop runs). Only the 100 values a refill hands out are turned back into doubles,
// not all 1009. The same values bit for bit (the pinned draws of random_test.cpp). Where the
// time goes now (perf, generation/rnd): the integer recurrence about 45% (1009 values
// computed for each 100 handed out: numpy's generator makes one step per value), the
// strip's copy into the series 8%, the state's conversion 7%, the strip machinery (prefetch
// planning, the sample's runs) 8%; the first touch of pages in the profile is the set-up's.
// Tried and dropped: the recurrence unfolded so that every read lies 100 places back or
// more (k[j] = k[j-100] + k[j-111] + k[j-137] + k[j-174]; no faster), the state kept as
// integers between refills (no measurable gain). What would reach the goal: the refills of
// a long fill shared among threads, each starting from the state a jump ahead (x^(1009 m)
// modulo the recurrence's polynomial, on the integers), with the same draws in order.
//
// Measured on 2026-12-15 (later), -O2 unity build, `taskset -c 5`, load 16 to 25, processor
// time, the build before and after one after the other (median of 3 repetitions), per
// 4,000,000 values:
//                                              before        after
//   the generator, a block at a time           14.8-16.2 ms  8.1-9.2 ms
//   SERIES R = RND  (generation/rnd)           18.9-19.2 ms  11.6-12.6 ms
// and beside numpy by bench/peer/pairs.py (core 5, 3 rounds, load 18-19): 0.98 (0.97-1.06),
// the goal being 1.5 (1.79, 1.43-2.11, in the same session before). What changed: (1) the
// recurrence goes in blocks of 37 with the block before held in five registers of eight
// lanes, each block that one plus the values 100 places back; the loop before read the
// values 37 places back from memory, each vector load straddling two vector stores just
// made, which the processor cannot forward, so that every block waited for the one before to
// reach the cache (perf: 77% of the fill in that loop, now about 40%); the sums run modulo
// 2^64 and are reduced modulo 2^52 where read, the same low bits. (2) A fill hands out whole
// refills straight from the recurrence's integers to the output: a refill hands out its
// state as it stands, so the buffer, the state's conversions both ways and the copy are not
// needed between refills. (3) The integers of the state are kept from one refill or fill to
// the next (the strips of a series fill come 256 values a call). The same draws: the pinned
// draws of random_test.cpp, fills against single draws, and long fills against the sequence
// written out whole. Where the time goes now (perf, generation/rnd, load about 25): the
// recurrence 39%, the strip machinery 22% (the output's prefetches 16%, the sample's runs
// 4%), first touches of pages 8%, the strip's copy into the series 7%, the handed-out
// values' conversion 4%.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/scalar.h"
#include "numeric/misc/random.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int observations = 4000000;

// An undated workfile of 4,000,000 observations with the series R.
struct BenchWorkfile {
    BenchWorkfile()
    {
        zolvin::installScalarServices();
        zolvin::installWorkfileServices();
        zolvin::installSeriesServices();
        wf = std::make_unique<zolvin::workfile>();
        zolvin::setCurrentWorkfile(wf.get());
        (void)wf->create(zolvin::freqUndated, zolvin::vstring("1"),
                         zolvin::vstring(std::to_string(observations)));
        (void)new zolvin::series(zolvin::vstring("R"), true, true);
        zolvin::seedRandomGenerator(20240101);
    }
    ~BenchWorkfile() { zolvin::setCurrentWorkfile(nullptr); }
    std::unique_ptr<zolvin::workfile> wf;
};

BenchWorkfile &benchWorkfile()
{
    static BenchWorkfile made;
    return made;
}

// Nanoseconds per value as a counter.
void reportPerValue(benchmark::State &state)
{
    state.counters["ns_per_value"] = benchmark::Counter(
        static_cast<double>(observations) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The generator alone: one call through `uniformDraw` per value.
void singleDraws(benchmark::State &state)
{
    std::vector<double> out(observations);
    for (auto _ : state) {
        for (double &value : out)
            value = zolvin::uniformDraw();
        benchmark::DoNotOptimize(out.data());
    }
    reportPerValue(state);
}
BENCHMARK(singleDraws)->Unit(benchmark::kMillisecond);

// The generator alone, a block at a time.
void blockFill(benchmark::State &state)
{
    std::vector<double> out(observations);
    for (auto _ : state) {
        zolvin::fillUniformDraws(out.data(), observations);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerValue(state);
}
BENCHMARK(blockFill)->Unit(benchmark::kMillisecond);

// The formula one interpreter call per observation: the road of every random
// formula before the strips took single draws.
void byObservation(benchmark::State &state, const char *formula)
{
    benchWorkfile();
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring(formula), 0) || !equation.bindData())
        state.SkipWithError("compile failed");
    std::vector<double> out(observations);
    for (auto _ : state) {
        for (int obs = 0; obs < observations; ++obs)
            out[obs] = zolvin::evaluateRpnAt(equation, obs);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerValue(state);
}
BENCHMARK_CAPTURE(byObservation, rnd, "RND")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(byObservation, nrnd, "NRND")->Unit(benchmark::kMillisecond);

// Series generation as `SERIES R = ...` ends: compile, bind, generate over the
// whole range with the pump between stretches.
void generation(benchmark::State &state, const char *text)
{
    benchWorkfile();
    for (auto _ : state) {
        zolvin::RPNequation equation;
        if (!equation.generateInto(zolvin::vstring(text), nullptr, nullptr,
                                   zolvin::compileGenerateFlags))
            state.SkipWithError("generation failed");
    }
    reportPerValue(state);
}
BENCHMARK_CAPTURE(generation, rnd, "R = RND")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generation, nrnd, "R = NRND")->Unit(benchmark::kMillisecond);

} // namespace
