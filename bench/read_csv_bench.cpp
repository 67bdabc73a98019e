// read_csv_bench.cpp: READ of a 1,000,000 x 10 CSV file into ten new series on one thread and on
// the worker pool's threads, wall time, beside a small file read both ways (which must not get
// slower: it starts no thread). The files are made in the set-up, outside the timing.
// Peer: peer/read_csv.R, data.table::fread (threaded) on a file of the same shape.
// Target: the threaded READ within the time fread takes for the same file.
//
// Figures: wall time, mean of five reads, three runs one after the other on the shared 8-core
// virtual machine under a load average of 33 to 40 (so threads often wait for a core):
//                                          run 1     run 2     run 3
//   one thread                             426 ms    594 ms    559 ms
//   two threads                            274 ms    417 ms    393 ms
//   four threads                           329 ms    392 ms    363 ms
//   the pool's (eight) threads             355 ms    365 ms    399 ms
//   small file, one thread / default      4.3-5.2 ms both ways (no thread started)
// fread of the same shape took 0.656 s on this machine when the issue measured it (not run
// here): the threaded READ is about 0.55 to 0.6 of it. Where the time of a threaded read goes
// (profile, eight threads, set-up included): the plain number reading and the line scan of
// the blocks, spread over the threads, most of it; on the program's thread besides its own
// blocks the kernel's copy of each 16 MiB chunk into the buffer (one thread, not overlapped
// with the parsing) and page zeroing (the ten new series, filled on the pool, and the set-up's
// file); counting the blocks' lines, a second pass over the bytes, a few per cent.
#include "command/command_interpreter.h"
#include "command/read_write_command.h"
#include "command/workfile_commands.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "expr/expression_services.h"
#include "foreign/ascii_file.h"
#include "foreign/foreign_transfer.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include "bench/transfer_session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace zolvin {
namespace {

constexpr int largeRows = 1000000;
constexpr int smallRows = 2000;
constexpr int columns = 10;

using bench_session::benchFolder;
using bench_session::installTransferSession;

// The file of rows: a names line, then normal draws written to two decimals (as peer/read_csv.R
// writes them), made once.
std::string dataFile(int rows)
{
    const std::string name = "data" + std::to_string(rows) + ".csv";
    const std::string path = benchFolder().path() + "/" + name;
    if (std::FILE *existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return name;
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::mt19937_64 generator(2026);
    std::normal_distribution<double> draw;
    std::fputs("X0,X1,X2,X3,X4,X5,X6,X7,X8,X9\n", file);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            std::fprintf(file, column + 1 < columns ? "%.2f," : "%.2f\n", draw(generator));
    std::fclose(file);
    return name;
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

// READ of the file of rows into ten new series of a fresh workfile (made outside the timing),
// with threads as ReadThreading takes them (1: one thread; 0: the pool's).
void readBenchmark(benchmark::State &state, int rows, int threads)
{
    installTransferSession();
    const std::string name = dataFile(rows);
    const ReadThreading saved = readThreading();
    readThreading().threads = threads;
    const std::int64_t chunksBefore = readThreading().chunksRead;
    for (auto _ : state) {
        state.PauseTiming();
        openWorkfiles().removeAll();
        if (!run("CREATE U " + std::to_string(rows))) {
            state.SkipWithError("workfile not made");
            break;
        }
        state.ResumeTiming();
        if (!run("READ " + name + " 10")) {
            state.SkipWithError("READ failed");
            break;
        }
    }
    state.counters["chunks"] = static_cast<double>(readThreading().chunksRead - chunksBefore);
    readThreading() = saved;
    openWorkfiles().removeAll();
    clearError();
}

// The argument is the most threads that take part (1: the one-thread read; 0: the pool's).
void BM_ReadCsv(benchmark::State &state)
{
    readBenchmark(state, largeRows, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ReadCsv)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// 2,000 rows (about 130 KB): below the threaded read's minimum, so both read on one thread.
void BM_ReadSmallCsvOneThread(benchmark::State &state)
{
    readBenchmark(state, smallRows, 1);
}
BENCHMARK(BM_ReadSmallCsvOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadSmallCsvDefault(benchmark::State &state)
{
    readBenchmark(state, smallRows, 0);
}
BENCHMARK(BM_ReadSmallCsvDefault)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace zolvin
