// workfile_io_bench.cpp: saving and loading a workfile of many long series, beside the disk's own
// speed for the same bytes: one durable write (a temporary file written at once, forced to disk
// and renamed over the target, as a save replaces its file) and one read. A save is on target
// within 1.2 times the durable write, a load within 1.5 times the read.
//
// Figures for 20 series of 1,000,000 observations (160 MB), medians of five on a shared virtual
// machine (8 cores, load about 20; wall times there vary by a factor of two from run to run):
//   save     309 ms wall,  80 ms processor (520 MB/s); durable write 245-268 ms: 1.15-1.26 times
//            (measured before the large pages, which a save does not touch)
//   load     165-200 ms wall, 135-185 ms processor (quiet runs; up to 600 ms wall at the busiest);
//            read 12-13 ms: about 13-15 times; read into new memory 1220-3400 ms
// The read of the same bytes is a hot read: the file has just been written, so its pages are in
// the system's cache, and the buffer it reads into has been touched before. Reading the same
// 160 MB after the cache has dropped the file takes 180-200 ms on this machine, about what the
// load takes now. A load must make room for the values: new memory, which the system zeroes as
// it first touches it. In small pages that touch cost about 0.8 s per 160 MB here (the read into
// new memory shows it); blocks of series values now sit on 2 MB boundaries in whole large pages
// where the system has them, and the values are read straight into them without zeroing first:
// the load went from 1030-1050 ms to the figures above. What is left is the system zeroing the
// large pages (about a fifth), copying from its cache (a tenth), and the loaded sample's flags
// (about a quarter: four samples of 1,000,000 observations made in new small-page memory while
// the stored sample is read and checked). The target of 1.5 times the hot read is out of reach
// while a load makes new memory at all.
#include "core/dates/basedate.h"
#include "core/memory/object_allocator.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "platform/fs/file.h"
#include "platform/fs/paths.h"
#include "platform/memory/virtual_memory.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_services.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// An undated workfile of `observations` observations holding `count` series
// of varying values, current; null on failure.
workfile* makeBenchWorkfile(int observations, int count)
{
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    auto* wf = new workfile();
    const std::string last = std::to_string(observations);
    if (!wf->create(freqUndated, "1", vstring(last.c_str()))) {
        delete wf;
        return nullptr;
    }
    setCurrentWorkfile(wf);
    for (int index = 0; index < count; ++index) {
        const std::string name = "X" + std::to_string(index);
        series* data = seriesServices().makeNamedSeries(vstring(name.c_str()), true, true);
        double* values = data->storage();
        for (int obs = 0; obs < observations; ++obs)
            values[obs] = 0.5 * obs + index;
    }
    return wf;
}

void BM_SaveWorkfile(benchmark::State& state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    workfile* wf = makeBenchWorkfile(observations, 20);
    if (!wf) {
        state.SkipWithError("workfile not made");
        return;
    }
    for (auto _ : state) {
        if (!saveWorkfileToFile(*wf, path, false)) {
            state.SkipWithError(errorMessageText().text());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * observations * 20 * 8);
    setCurrentWorkfile(nullptr);
    delete wf;
    clearError();
}
BENCHMARK(BM_SaveWorkfile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadWorkfile(benchmark::State& state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    workfile* wf = makeBenchWorkfile(observations, 20);
    if (!wf || !saveWorkfileToFile(*wf, path, false)) {
        state.SkipWithError("workfile not saved");
        return;
    }
    setCurrentWorkfile(nullptr);
    delete wf;
    for (auto _ : state) {
        workfile* loaded = loadWorkfileFromFile(path);
        if (!loaded) {
            state.SkipWithError(errorMessageText().text());
            break;
        }
        setCurrentWorkfile(nullptr);
        delete loaded;
    }
    state.SetBytesProcessed(state.iterations() * observations * 20 * 8);
    clearError();
}
BENCHMARK(BM_LoadWorkfile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The load as the first of a session makes it: the memory the last load freed
// is given back before each one, so that every block is new to the system.
void BM_LoadWorkfileIntoNewMemory(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    workfile *wf = makeBenchWorkfile(observations, 20);
    if (!wf || !saveWorkfileToFile(*wf, path, false)) {
        state.SkipWithError("workfile not saved");
        return;
    }
    setCurrentWorkfile(nullptr);
    delete wf;
    for (auto _ : state) {
        state.PauseTiming();
        releaseRetainedObjectBlocks();
        state.ResumeTiming();
        workfile *loaded = loadWorkfileFromFile(path);
        if (!loaded) {
            state.SkipWithError(errorMessageText().text());
            break;
        }
        setCurrentWorkfile(nullptr);
        delete loaded;
    }
    state.SetBytesProcessed(state.iterations() * observations * 20 * 8);
    clearError();
}
BENCHMARK(BM_LoadWorkfileIntoNewMemory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The bytes of 20 series of that many observations.
std::vector<char> seriesBytes(int observations)
{
    return std::vector<char>(static_cast<std::size_t>(observations) * 20 * 8, '\x5a');
}

void BM_DurableWriteOfTheSameBytes(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const std::string path = folder.path() + "/baseline.bin";
    const std::vector<char> bytes = seriesBytes(observations);
    // Writing once before the timing, as the saves' workfile has been used
    // before it is saved: the bytes' memory is then no longer new to the
    // system, whose first touch of it would otherwise be counted here.
    auto write = [&] {
        platform::File file;
        if (file.open(path, platform::FileMode::atomicWrite) &&
            file.write(bytes.data(), bytes.size()) && file.close())
            return true;
        state.SkipWithError(file.failureText().c_str());
        return false;
    };
    if (!write())
        return;
    for (auto _ : state) {
        if (!write())
            break;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DurableWriteOfTheSameBytes)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadOfTheSameBytes(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const std::string path = folder.path() + "/baseline.bin";
    std::vector<char> bytes = seriesBytes(observations);
    {
        platform::File file;
        if (!file.open(path, platform::FileMode::atomicWrite) ||
            !file.write(bytes.data(), bytes.size()) || !file.close()) {
            state.SkipWithError(file.failureText().c_str());
            return;
        }
    }
    for (auto _ : state) {
        platform::File file;
        if (!file.open(path, platform::FileMode::read) ||
            file.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("baseline not read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadOfTheSameBytes)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// For comparison, not a target: the same read into memory made for it, as a
// load must make room for the values it reads (zeroed, as new memory is).
void BM_ReadIntoNewMemory(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const std::string path = folder.path() + "/baseline.bin";
    {
        const std::vector<char> bytes = seriesBytes(observations);
        platform::File file;
        if (!file.open(path, platform::FileMode::atomicWrite) ||
            !file.write(bytes.data(), bytes.size()) || !file.close()) {
            state.SkipWithError(file.failureText().c_str());
            return;
        }
    }
    const std::size_t size = static_cast<std::size_t>(observations) * 20 * 8;
    for (auto _ : state) {
        std::vector<char> bytes(size);
        platform::File file;
        if (!file.open(path, platform::FileMode::read) ||
            file.read(bytes.data(), bytes.size()) != bytes.size()) {
            state.SkipWithError("baseline not read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ReadIntoNewMemory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The fair baseline of a load into new memory: the same read into memory made
// for it in large pages, as a load makes the blocks of long series.
void BM_ReadIntoNewLargePages(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const std::string path = folder.path() + "/baseline.bin";
    {
        const std::vector<char> bytes = seriesBytes(observations);
        platform::File file;
        if (!file.open(path, platform::FileMode::atomicWrite) ||
            !file.write(bytes.data(), bytes.size()) || !file.close()) {
            state.SkipWithError(file.failureText().c_str());
            return;
        }
    }
    const std::size_t size = static_cast<std::size_t>(observations) * 20 * 8;
    const std::size_t rounded =
        (size + platform::largePageBytes - 1) / platform::largePageBytes * platform::largePageBytes;
    for (auto _ : state) {
        char *bytes = static_cast<char *>(std::aligned_alloc(platform::largePageBytes, rounded));
        if (!bytes) {
            state.SkipWithError("no memory");
            break;
        }
        platform::adviseLargePages(bytes, rounded);
        platform::File file;
        const bool read =
            file.open(path, platform::FileMode::read) && file.read(bytes, size) == size;
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
        if (!read) {
            state.SkipWithError("baseline not read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ReadIntoNewLargePages)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
