// allocator_bench.cpp: allocate and free through the object allocator against malloc.
#include "core/memory/allocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Request sizes of the three pools and of a block with a range of its own.
constexpr std::int64_t smallSize = 64;
constexpr std::int64_t mediumSize = 1024;
constexpr std::int64_t largeSize = 16384;
constexpr std::int64_t singleSize = 100000;

// Allocates and frees one block per iteration.
void objectAllocateFree(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    zolvin::Allocator& allocator = zolvin::objectAllocator();
    for (auto _ : state) {
        void* block = allocator.allocate(n);
        benchmark::DoNotOptimize(block);
        allocator.free(block);
    }
}

void mallocAllocateFree(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(n);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

// Holds 1000 blocks at a time and frees them in an interleaved order, so that
// free chunks merge and the free ring is searched.
void objectBatch(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    zolvin::Allocator& allocator = zolvin::objectAllocator();
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (std::size_t index = 0; index < blocks.size(); ++index)
            blocks[index] = allocator.allocate(n + index % 32);
        for (std::size_t index = 0; index < blocks.size(); index += 2)
            allocator.free(blocks[index]);
        for (std::size_t index = 1; index < blocks.size(); index += 2)
            allocator.free(blocks[index]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

void mallocBatch(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (std::size_t index = 0; index < blocks.size(); ++index)
            blocks[index] = std::malloc(n + index % 32);
        for (std::size_t index = 0; index < blocks.size(); index += 2)
            std::free(blocks[index]);
        for (std::size_t index = 1; index < blocks.size(); index += 2)
            std::free(blocks[index]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks.size()));
}

} // namespace

BENCHMARK(objectAllocateFree)->Arg(smallSize)->Arg(mediumSize)->Arg(largeSize)->Arg(singleSize);
BENCHMARK(mallocAllocateFree)->Arg(smallSize)->Arg(mediumSize)->Arg(largeSize)->Arg(singleSize);
BENCHMARK(objectBatch)->Arg(smallSize)->Arg(mediumSize)->Arg(largeSize);
BENCHMARK(mallocBatch)->Arg(smallSize)->Arg(mediumSize)->Arg(largeSize);
