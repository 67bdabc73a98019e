// text_transfer_bench.cpp: READ of a large CSV file into ten series and WRITE of the same group,
// through the READ and WRITE commands over real files (the files are made outside the timing).
// Target: READ data.csv 10 of 1,000,000 rows x 10 columns (a names line, normal draws to two
// decimals, about 64 MB) in 0.5 s or less.
//
// Figures: processor time of three iterations each, pinned with taskset to one core of the
// shared 8-core virtual machine (load average about 19, so wall times run long), the build before
// and after measured back to back:
//                                                        before       after
//   READ  1,000,000 x 10, two decimals (about 64 MB)     1720 ms      802 ms   (2.1 times faster)
//   READ  1,000,000 x 10, full precision (about 180 MB)  1829 ms     1041 ms
//   WRITE the same group                                 2904 ms     2391 ms
// The read is still short of its 0.5 s target (1.6 times it). What changed: each member's data is
// looked up once per transfer instead of through two casts per cell, and a short decimal
// without exponent ("-0.53") is divided out exactly (a whole number of at most 2^53 over an
// exact power of ten) instead of going through std::from_chars. The profile taken between the
// two changes (1212 ms): std::from_chars a fifth of the read, the item scan (readItem,
// appendSpan) a quarter, the system zeroing the new series' memory under a tenth, the error-state
// checks of the item loop a twentieth, the three calls per cell through the transfer slots
// (mapping, the data test, the store) with the sample lookups about a tenth. The item scan and
// a column-at-a-time path for plain numeric cells, past those calls, are the next steps.
//
// Then (core 7, old and new build back to back; load average 14 in the first pair, 19 after):
//                                                        before       after
//   READ  1,000,000 x 10, two decimals                   1009 ms      416 ms   (2.4 times)
//                                                        1352 ms      561 ms
//                                                        1497 ms      703 ms
//   READ  1,000,000 x 10, full precision                 1743 ms      972 ms
//                                                        1662 ms      934 ms
// The 0.5 s target is met in the quieter run only; on a loaded machine it is not. What
// changed: a rectangular read takes the plain numbers it finds whole in the buffer one after
// another, read from the buffer in place (no copy into the item's text, no per-byte calls),
// and stores each straight into its member's column when the transfer sample has no gaps,
// past the three slot calls per cell; the progress line and the pump still come at each
// refill of the buffer. Any other item (quotes, blanks at its end, text, NA codes, an item
// across the buffer's edge) goes through the item-by-item reader as before.
//
// The same build measured again on a quieter machine (load average 2 to 3, five runs of three
// iterations pinned to core 0 or 1 while other work ran on the remaining cores):
//   READ  1,000,000 x 10, two decimals                   294, 303, 325, 375, 453 ms
//   READ  1,000,000 x 10, full precision                 670, 670, 807, 980 ms
// Within the 0.5 s target in every run.
#include "command/command_interpreter.h"
#include "command/read_write_command.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "expr/expression_services.h"
#include "foreign/foreign_transfer.h"
#include "numeric/matrix/scalar.h"
#include "platform/fs/paths.h"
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

constexpr int rows = 1000000;
constexpr int columns = 10;

using bench_session::benchFolder;
using bench_session::installTransferSession;

// data.csv: a names line, then normal draws written with the format given.
void writeDataFile(const char *name, const char *format)
{
    const std::string path = benchFolder().path() + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::mt19937_64 generator(2026);
    std::normal_distribution<double> draw;
    std::fputs("X0,X1,X2,X3,X4,X5,X6,X7,X8,X9\n", file);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            std::fprintf(file, format, draw(generator));
            std::fputc(column + 1 < columns ? ',' : '\n', file);
        }
    std::fclose(file);
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

// A fresh workfile of the rows (outside the timing).
bool freshWorkfile()
{
    openWorkfiles().removeAll();
    return run("CREATE U " + std::to_string(rows));
}

void readBenchmark(benchmark::State &state, const char *name, const char *format)
{
    installTransferSession();
    writeDataFile(name, format);
    for (auto _ : state) {
        state.PauseTiming();
        if (!freshWorkfile()) {
            state.SkipWithError("workfile not made");
            break;
        }
        state.ResumeTiming();
        if (!run(std::string("READ ") + name + " 10")) {
            state.SkipWithError("READ failed");
            break;
        }
    }
    openWorkfiles().removeAll();
    clearError();
}

void BM_ReadTwoDecimals(benchmark::State &state)
{
    readBenchmark(state, "data.csv", "%.2f");
}
BENCHMARK(BM_ReadTwoDecimals)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadFullPrecision(benchmark::State &state)
{
    readBenchmark(state, "full.csv", "%.17g");
}
BENCHMARK(BM_ReadFullPrecision)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteGroup(benchmark::State &state)
{
    installTransferSession();
    writeDataFile("data.csv", "%.2f");
    if (!freshWorkfile() || !run("READ data.csv 10")) {
        state.SkipWithError("READ failed");
        return;
    }
    for (auto _ : state) {
        if (!run("WRITE(D=C) out.csv X0 X1 X2 X3 X4 X5 X6 X7 X8 X9")) {
            state.SkipWithError("WRITE failed");
            break;
        }
    }
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_WriteGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace zolvin
