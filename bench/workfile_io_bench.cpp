// workfile_io_bench.cpp: saving and loading a workfile of many long series, beside the disk's own
// speed for the same bytes: one durable write (a temporary file written at once, forced to disk
// and renamed over the target, as a save replaces its file) and one read. A save is on target
// within 1.2 times the durable write, a load within 1.5 times the read.
//
// Each load is measured beside the read of the same bytes in the same state of memory:
//   LoadWorkfile              loads again and again; the object allocator keeps the blocks of
//                             large pages the last load freed (up to 256 MB) and hands them
//                             out again, so their pages are in memory already
//   ReadOfTheSameBytes        the hot read: the file in the system's cache, read into a buffer
//                             touched before; the baseline of the load's target
//   LoadWorkfileIntoNewMemory the kept blocks given back before each load, as the first load
//                             of a session finds memory: every block new to the system
//   ReadIntoNewLargePages     the fair baseline of that: the read into new memory in large
//                             pages, as the load makes its blocks
//   ReadIntoNewMemory         the read into new memory in small pages, as malloc gives it
//
// Figures for 20 series of 1,000,000 observations (160 MB), medians of five, processor time,
// pinned with taskset to one core of the shared 8-core virtual machine (load average about 19;
// wall times there vary by a factor of two or more from run to run, processor times less), the
// build before and after these changes measured back to back, twice:
//   load            before 54.6 / 50.2 ms, after 29.6 / 33.5 ms; hot read 10.7-12.5 ms:
//                   before 4.4-5.1 times the hot read, after 2.7 times (target 1.5: not met)
//   load into new   before 69.6 / 80.1 ms, after 63.9 / 54.3 ms
//   save            unchanged here; earlier: 88-100 ms processor beside a durable write of
//                   89-216 ms (within 1.2)
// What changed: the scan for the file's NA loads each value straight into a vector register
// and gathers the matches of 64 values before looking (its old form went through memory and
// took a third of the load); the stored sample's flags are taken in runs; a stored sample that
// is the whole range under the range's own text is not copied and read again (the text could
// name nothing else). Before that, two earlier changes made most of the difference (165-200 ms
// wall): sample flags in whole large pages and freed blocks of large pages reused.
// Later (load average 15-19, core 7, medians of five, old and new build back to back three
// times): load before 46.0 / 42.6 / 43.6 ms, after 36.0 / 39.9 / 37.9 ms; hot read 11.7-12.8 ms:
// before 3.4-3.6 times the hot read, after 3.1-3.2 (target 1.5: not met). Save 114-153 ms either
// way, within its target. What changed: the values of a series are read into the file's
// reused 256 KB buffer and copied into the series with the NA replaced in the same pass, so
// the scan no longer fetches them from memory again after the system's copy (the scan had
// become half of the load's own processor time). Tried and dropped: reads of 32 KB to 4 MB
// (no difference beyond the noise); stores past the cache need intrinsics outside platform/.
// The load's processor time is now about half the system's copy and half the copy into the
// series; both are bound by memory bandwidth, which the other engineers' builds share.
// The rest of the load (a few ms): the provisional and stored samples' flags (2 bytes per
// observation, filled, copied and scanned), and the constant series made zero then filled.
// What was left of a load before that (perf, loading again and again): the system copying the file
// from its cache, about half, more than the hot read's own copy, which reads once into memory
// touched just before; the NA scan under a tenth; the system's cache lookups about 7%; the zeroing
// of new pages about a tenth. Latest (load average 4-5, core 7, old and new build alternated five
// times, medians of 15, processor time): load 25.4 -> 19.4 ms beside a hot read of 11.0-11.2 ms
// (2.26 -> 1.77 times; target 1.5: not met); load into new memory 36.2 -> 27.7 ms beside a read
// into new large pages of 19.1-19.8 ms (1.83 -> 1.45 times); save 243 -> 204 ms wall (processor 74
// -> 55 ms) beside a durable write of 200-210 ms (1.02 times). Timers around the stages of the old
// load (medians): the reads 15-18 ms, the copy with the NA replaced 7-8 ms, the stored sample 1.1
// ms, the provisional sample and the constant series 1.0 ms, the rest under 0.5 ms. What changed:
// the values are read in 1 MB blocks straight into the series and the file's NA replaced in place
// while the block is in the cache (the copy is gone; the pass costs about 2.3 ms); the save
// writes values in 2 MB pieces, because the system keeps a file written in 256 KB pieces in
// small pages of its cache and reads it back about a fifth slower (the hot read's file is written
// at once); sample flags are filled, taken from the record and compared sixteen at a time.
// Left: the system's reads in blocks, about 1.3 times the one hot read of the same bytes; the NA
// pass; the constant series made zero and then filled (8 MB twice, about 1 ms); the samples'
// flags (about 1 ms); the file holds RESID besides the 20 series (5% more bytes).
// Then the blocks of a long series are read by the worker pool's threads, each reading its block
// at its own offset and replacing the file's NA in it. The two loads now measure wall time and
// the processor time of all threads. Old and new build alternated three times, medians of seven,
// load average about 2, hot read 9.4-11.3 ms:
//   8 cores   load 19.8-22.9 -> 7.1-10.6 ms wall (0.63-0.95 times the hot read), processor time
//             of all threads 26-28 ms; load into new memory 29.8-32.8 -> 17.0-19.2 ms wall
//             beside a read into new large pages of 19.1-31.4 ms
//   2 cores   load 18.6-24.1 -> 12.4-13.3 ms wall (1.16-1.24 times), processor time 21-23 ms;
//             load into new memory 25.8-31.6 -> 22.4-25.6 ms wall beside 17.7-26.8 ms
// On one core nothing is shared: 19-21 ms, 1.8-1.9 times the hot read, as before. Tried and
// dropped: copying the values out of the file mapped into memory in one pass. It is faster than
// the read only when the system holds the file in large pages and maps them so; a file written
// in pieces that do not start on a 2 MB boundary (every workfile: its header comes first) maps
// in small pages, and the copy then took 80 ms.
// SAVE at the disk's floor (load average 20-23, wall times, medians of five; the peer
// bench/peer/save_load.sh runs dd bs=2M conv=fsync of the same 160,000,000 bytes, and
// bench/peer/save_load.py is the numpy peer, run where numpy is installed):
//   in the program (TIC/TOC around SAVE over the file of the last save, "Backup WF" on, as
//   by default; old and new build alternated twice, five saves each): before 0.59-0.64 s,
//   after 0.248 s, beside dd's 0.269 s (before 2.2-2.4 times dd, after 0.92)
//   SaveWorkfile (no backup) 302 ms, SaveWorkfileKeepingBackup 262 ms wall, beside dd's
//   0.30-0.38 s in the same minutes
// What changed: the backup was a copy of the old file (160 MB read, written, forced to disk,
// renamed); it is now the old file itself, given the backup name by a link at the commit.
// The older backup takes a temporary name when the save begins and a helper thread removes
// it while the new file is written (releasing a 160 MB file's blocks took the system
// 60-280 ms inside the rename over it). The parts written are handed to the disk in 8 MB
// steps (sync_file_range), so the sync at close waits for the last of them only. A block of
// values without NA goes to the file straight from the series; the NA scan compares 32-bit
// lanes (the 64-bit compare of the old scan had no instruction on the base processor).
// One sync of the file and one of the folder. The file's bytes are as before: it holds RESID
// and one flag byte per observation of the workfile's sample beside the 20 series (9 bytes per
// observation), both of the format. Left (strace, perf): the copy into the system's cache
// (about 0.17 s for 169 MB here, with the NA scan beside it at about half the copy's
// processor time) and the end of the disk's work at the sync (about 0.09 s). Without a
// backup, the rename over the old file still releases its blocks (60-90 ms).
// Loads: LoadWorkfile 27.1 ms wall, LoadWorkfileIntoNewMemory 67.1 ms, beside the hot read's
// 15.6 ms; a LOAD in a new program 0.13-0.26 s (np.load, figure of the issue: 0.047 s):
// unchanged here.
// Later: the save waited in the rename over the old file while the file system freed its
// 160 MB and, the disk being mounted with discard, discarded them (61-73 ms of a save of
// 177-190 ms, strace). The file replaced is now held open across the rename and closed on a
// helper thread once the save is durable. BM_SaveWorkfile settles that release outside the
// clock, as the peer's script removes its old file before its clock starts (0.71-0.91 of dd,
// 5 rounds, load 8-9); BM_SaveWorkfileBackToBack leaves it beside the next save, which then
// shares the disk with the discard (0.77-1.15). BM_SaveHundredSeries and
// BM_LoadHundredSeriesFromDisk are the 800 MB save and the load after the system's cache is
// dropped; bench/README.md has the figures and where the cold load's time goes.
#include "core/dates/basedate.h"
#include "core/memory/object_allocator.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "platform/fs/file.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/memory/virtual_memory.h"
#include "platform/testing/scratch_folder.h"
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
workfile *makeBenchWorkfile(int observations, int count)
{
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    auto *wf = new workfile();
    const std::string last = std::to_string(observations);
    if (!wf->create(freqUndated, "1", vstring(last.c_str()))) {
        delete wf;
        return nullptr;
    }
    setCurrentWorkfile(wf);
    for (int index = 0; index < count; ++index) {
        const std::string name = "X" + std::to_string(index);
        series *data = seriesServices().makeNamedSeries(vstring(name.c_str()), true, true);
        double *values = data->storage();
        for (int obs = 0; obs < observations; ++obs)
            values[obs] = 0.5 * obs + index;
    }
    return wf;
}

// Saves the benchmark's workfile of 20 series to path and deletes it; false,
// with the benchmark stopped, when it cannot be made or saved.
bool saveBenchWorkfile(benchmark::State &state, const vstring &path, int observations)
{
    workfile *wf = makeBenchWorkfile(observations, 20);
    const bool saved = wf && saveWorkfileToFile(*wf, path, false);
    setCurrentWorkfile(nullptr);
    delete wf;
    if (!saved)
        state.SkipWithError("workfile not saved");
    return saved;
}

// Saves the benchmark's workfile of count series again and again over the
// file of the last save. The file replaced is let go on a helper thread after
// the save (the file system frees its blocks then, discarding them on the
// disk here); with settled the timing pauses until that is over, as the peer
// removes its old file before its clock starts, else it runs beside the next
// save, as saves made back to back find it.
void saveRepeatedly(benchmark::State &state, int count, bool settled)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    workfile *wf = makeBenchWorkfile(observations, count);
    if (!wf) {
        state.SkipWithError("workfile not made");
        return;
    }
    for (auto _ : state) {
        if (!saveWorkfileToFile(*wf, path, false)) {
            state.SkipWithError(errorMessageText().text());
            break;
        }
        if (settled) {
            state.PauseTiming();
            platform::finishBackgroundClose();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(observations) * count *
                            8);
    setCurrentWorkfile(nullptr);
    delete wf;
    clearError();
}

void BM_SaveWorkfile(benchmark::State &state)
{
    saveRepeatedly(state, 20, true);
}
BENCHMARK(BM_SaveWorkfile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same saves back to back: the file each replaced is freed beside the next.
void BM_SaveWorkfileBackToBack(benchmark::State &state)
{
    saveRepeatedly(state, 20, false);
}
BENCHMARK(BM_SaveWorkfileBackToBack)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 100 series of 1,000,000 observations (800 MB).
void BM_SaveHundredSeries(benchmark::State &state)
{
    saveRepeatedly(state, 100, true);
}
BENCHMARK(BM_SaveHundredSeries)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One LOAD of the file, the workfile then dropped; false (the benchmark told
// why) when the load fails.
bool loadAndDrop(benchmark::State &state, const vstring &path)
{
    workfile *loaded = loadWorkfileFromFile(path);
    if (!loaded) {
        state.SkipWithError(errorMessageText().text());
        return false;
    }
    setCurrentWorkfile(nullptr);
    delete loaded;
    return true;
}

// The save as SAVE makes it by default ("Backup WF" on): over the file of the
// last save, which becomes the backup, the backup before it let go.
void BM_SaveWorkfileKeepingBackup(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    workfile *wf = makeBenchWorkfile(observations, 20);
    if (!wf) {
        state.SkipWithError("workfile not made");
        return;
    }
    const bool backups = zolvinIni().backupWorkfile;
    zolvinIni().backupWorkfile = true;
    // Two saves first, so that every timed save finds a file and a backup.
    for (int i = 0; i < 2 && saveWorkfileToFile(*wf, path, false); ++i) {
    }
    for (auto _ : state) {
        if (!saveWorkfileToFile(*wf, path, false)) {
            state.SkipWithError(errorMessageText().text());
            break;
        }
    }
    zolvinIni().backupWorkfile = backups;
    state.SetBytesProcessed(state.iterations() * observations * 20 * 8);
    setCurrentWorkfile(nullptr);
    delete wf;
    clearError();
}
BENCHMARK(BM_SaveWorkfileKeepingBackup)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Loads the benchmark's workfile again and again; with newMemory the blocks
// the last load freed are given back first, so that every block is new to
// the system.
void loadRepeatedly(benchmark::State &state, bool newMemory)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    if (!saveBenchWorkfile(state, path, observations))
        return;
    for (auto _ : state) {
        if (newMemory) {
            state.PauseTiming();
            releaseRetainedObjectBlocks();
            state.ResumeTiming();
        }
        if (!loadAndDrop(state, path))
            break;
    }
    state.SetBytesProcessed(state.iterations() * observations * 20 * 8);
    clearError();
}

void BM_LoadWorkfile(benchmark::State &state)
{
    loadRepeatedly(state, false);
}
BENCHMARK(BM_LoadWorkfile)
    ->Arg(10000)
    ->Arg(1000000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The load as the first of a session makes it.
void BM_LoadWorkfileIntoNewMemory(benchmark::State &state)
{
    loadRepeatedly(state, true);
}
BENCHMARK(BM_LoadWorkfileIntoNewMemory)
    ->Arg(10000)
    ->Arg(1000000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Loads a workfile of 100 series of 1,000,000 observations (800 MB) from the
// disk: the system's cache is dropped before each load (as root; the
// benchmark stops where that is refused). The floor is a read of as many
// bytes from the disk (bench/peer/save_load.sh with bytes and cold).
void BM_LoadHundredSeriesFromDisk(benchmark::State &state)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const vstring path((folder.path() + "/bench.zf1").c_str());
    {
        workfile *wf = makeBenchWorkfile(observations, 100);
        const bool saved = wf && saveWorkfileToFile(*wf, path, false);
        setCurrentWorkfile(nullptr);
        delete wf;
        if (!saved) {
            state.SkipWithError("workfile not saved");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The file is on the disk since its save: its pages are clean, and
        // the drop lets them all go.
        FILE *drop = std::fopen("/proc/sys/vm/drop_caches", "w");
        const bool dropped = drop && std::fputs("3\n", drop) >= 0 && std::fclose(drop) == 0;
        if (!dropped) {
            state.SkipWithError("the system's cache cannot be dropped (not root?)");
            break;
        }
        state.ResumeTiming();
        if (!loadAndDrop(state, path))
            break;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(observations) * 100 *
                            8);
    clearError();
}
BENCHMARK(BM_LoadHundredSeriesFromDisk)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The bytes of 20 series of that many observations.
std::vector<char> seriesBytes(int observations)
{
    return std::vector<char>(static_cast<std::size_t>(observations) * 20 * 8, '\x5a');
}

// Writes the bytes to path as a save replaces its file: a temporary written at
// once, forced to disk and renamed over the target. False, with the benchmark
// stopped, when that fails.
bool writeDurably(benchmark::State &state, const std::string &path, const std::vector<char> &bytes)
{
    platform::File file;
    if (file.open(path, platform::FileMode::atomicWrite) &&
        file.write(bytes.data(), bytes.size()) && file.close())
        return true;
    state.SkipWithError(file.failureText().c_str());
    return false;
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
    if (!writeDurably(state, path, bytes))
        return;
    for (auto _ : state) {
        if (!writeDurably(state, path, bytes))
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
    if (!writeDurably(state, path, bytes))
        return;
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

// Reads the same bytes into memory made for each read, as a load must make
// room for the values it reads: in small pages as malloc gives them, or in
// large pages as the load makes the blocks of long series. The system zeroes
// new memory as the read first touches it.
void readIntoNewMemory(benchmark::State &state, bool largePages)
{
    const int observations = static_cast<int>(state.range(0));
    platform::ScratchFolder folder;
    const std::string path = folder.path() + "/baseline.bin";
    if (!writeDurably(state, path, seriesBytes(observations)))
        return;
    const std::size_t size = static_cast<std::size_t>(observations) * 20 * 8;
    constexpr std::size_t largePage = platform::largePageBytes;
    const std::size_t rounded = (size + largePage - 1) / largePage * largePage;
    for (auto _ : state) {
        void *memory = largePages ? std::aligned_alloc(largePage, rounded) : std::malloc(size);
        auto *bytes = static_cast<char *>(memory);
        if (!bytes) {
            state.SkipWithError("no memory");
            break;
        }
        if (largePages)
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

// For comparison, not a target: the read into new small pages.
void BM_ReadIntoNewMemory(benchmark::State &state)
{
    readIntoNewMemory(state, false);
}
BENCHMARK(BM_ReadIntoNewMemory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The fair baseline of a load into new memory: the read into new large pages.
void BM_ReadIntoNewLargePages(benchmark::State &state)
{
    readIntoNewMemory(state, true);
}
BENCHMARK(BM_ReadIntoNewLargePages)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
