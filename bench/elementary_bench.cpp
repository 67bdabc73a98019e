// elementary_bench.cpp: the library's exp and log alone, in nanoseconds per value, over a
// 256-value strip held in the processor's first-level cache (the strip evaluator's unit) and
// one value at a time (the per-observation road); the arguments are those of the mixed formula
// of expression_bench.cpp: LOG(ABS(X1)+1) and EXP(-X3^2) for standard normal X1 and X3.
//
// Measured on 2026-12-15 (figures in expression_bench.cpp's opening comment, where the whole
// formula is compared with numpy).
#include "numeric/misc/elementary_functions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int stripLength = 256;

// 256 arguments of LOG (|x| + 1) or EXP (-x^2) for standard normal x.
std::vector<double> arguments(bool forExp)
{
    std::mt19937_64 generator(20240101);
    std::normal_distribution<double> normal;
    std::vector<double> values(stripLength);
    for (double &value : values) {
        const double x = normal(generator);
        value = forExp ? -x * x : std::fabs(x) + 1.0;
    }
    return values;
}

void reportPerValue(benchmark::State &state)
{
    state.counters["ns/value"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * stripLength,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void stripOf(benchmark::State &state, bool forExp)
{
    const std::vector<double> x = arguments(forExp);
    std::vector<double> result(stripLength);
    for (auto _ : state) {
        if (forExp)
            zolvin::elementaryExpStrip(x.data(), stripLength, result.data());
        else
            zolvin::elementaryLogStrip(x.data(), stripLength, result.data());
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    reportPerValue(state);
}
BENCHMARK_CAPTURE(stripOf, log, false);
BENCHMARK_CAPTURE(stripOf, exp, true);

void oneValueAtATime(benchmark::State &state, bool forExp)
{
    const std::vector<double> x = arguments(forExp);
    std::vector<double> result(stripLength);
    for (auto _ : state) {
        for (int i = 0; i < stripLength; ++i) {
            // Each value through an opaque copy, as the interpreter hands them over.
            double value = x[i];
            benchmark::DoNotOptimize(value);
            result[i] = forExp ? zolvin::elementaryExp(value) : zolvin::elementaryLog(value);
        }
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    reportPerValue(state);
}
BENCHMARK_CAPTURE(oneValueAtATime, log, false);
BENCHMARK_CAPTURE(oneValueAtATime, exp, true);

} // namespace
