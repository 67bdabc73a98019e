// index_bench.cpp: sorting an observation index by key and taking a median by selection over
// 4,000,000 keys.
#include "stats/index/index.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int keyCount = 4000000;

// Uniform keys with some repeats, the same for every run.
const std::vector<double> &keys()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 generator(42);
        std::uniform_int_distribution<int> draw(0, keyCount / 4);
        std::vector<double> out(keyCount);
        for (double &value : out)
            value = draw(generator) * 0.25;
        return out;
    }();
    return values;
}

void sortByKey(benchmark::State &state)
{
    const std::vector<double> &values = keys();
    for (auto _ : state) {
        zolvin::Index index(keyCount);
        index.sortByKey(values.data(), false, 0);
        benchmark::DoNotOptimize(index.position(0));
    }
}

void medianByIndex(benchmark::State &state)
{
    const std::vector<double> &values = keys();
    std::vector<std::int32_t> positions(keyCount);
    for (auto _ : state) {
        for (int i = 0; i < keyCount; ++i)
            positions[i] = i;
        benchmark::DoNotOptimize(zolvin::medianByIndex(positions.data(), keyCount, values.data()));
    }
}

} // namespace

BENCHMARK(sortByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(medianByIndex)->Unit(benchmark::kMillisecond);
