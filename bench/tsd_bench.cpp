// tsd_bench.cpp: TSDLOAD and TSDSAVE of 20 seven-day series of 100,000 observations (about 31 MB)
// beside READ and WRITE of the same values as a CSV file, through the commands over real files
// (the files are made outside the timing). Target: each TSD command within 1.5 times its text
// counterpart of the same run.
//
// Figures: three iterations each, four runs in a row on the shared 8-core virtual machine
// (load average 19 from the other builds), wall time / processor time of the benchmark's thread:
//   TSDLOAD data (about 31 MB)         357/268, 252/233, 208/197, 215/192 ms
//   READ data.csv 20 (about 21 MB)     342/166, 431/166, 289/112, 194/87 ms
//   TSDSAVE out                        982/782, 732/644, 546/473, 878/642 ms
//   WRITE(D=C) out.csv S0 ... S19      1126/929, 899/770, 628/506, 884/750 ms
// TSDSAVE takes 0.84 to 0.87 times WRITE's wall time. TSDLOAD takes 0.58 to 1.11 times READ's
// wall time; READ parses a file of this size on the worker pool's threads, whose time the
// processor column leaves out, so the processor ratio (1.4 to 2.2) overstates TSDLOAD's share.
// The first run is of the build before the value fields were trimmed in place and the value
// lines skipped without copying in the scan (268 ms then, about 195 ms after).
#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "foreign/tsd/tsd_commands.h"
#include "workfile/store/workfile_list.h"

#include "bench/transfer_session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace zolvin {
namespace {

constexpr int observations = 100000;
constexpr int seriesCount = 20;

using bench_session::benchFolder;

void installSession()
{
    bench_session::installTransferSession();
    installTSDCommands();
}

bool run(const std::string &text)
{
    return executeCommandText(vstring(text.c_str()));
}

// The date text of an observation of seven-day data from 1 January 1800.
std::string dateOf(int obs)
{
    basedate dates;
    vstring base("1/1/1800");
    (void)dates.setFrequency(freqSevenDay, base, 0);
    return dates.obsToText(obs, 0, 0, 0).toStdString();
}

// data.tsd and data.csv: the same normal draws, to nine significant digits in both.
void writeDataFiles()
{
    static bool written = false;
    if (written)
        return;
    written = true;
    std::mt19937_64 generator(175);
    std::normal_distribution<double> draw;
    std::vector<std::vector<double>> values(seriesCount, std::vector<double>(observations));
    for (std::vector<double> &column : values)
        for (double &value : column)
            value = draw(generator);
    const std::string folder = benchFolder().path() + "/";
    std::FILE *tsd = std::fopen((folder + "data.tsd").c_str(), "wb");
    for (int s = 0; s < seriesCount; ++s) {
        std::fprintf(tsd, "S%-15d\r\n%32s%12s%-8s%-8s%s\r\n", s, "", "01/01/001200", "18000101",
                     "20731015", "D0 0         1111111");
        for (int obs = 0; obs < observations; ++obs)
            std::fprintf(tsd, "% 15.8E%s", values[s][obs],
                         obs % 5 == 4 || obs + 1 == observations ? "\r\n" : "");
    }
    std::fclose(tsd);
    std::FILE *csv = std::fopen((folder + "data.csv").c_str(), "wb");
    for (int s = 0; s < seriesCount; ++s)
        std::fprintf(csv, "S%d%c", s, s + 1 < seriesCount ? ',' : '\n');
    for (int obs = 0; obs < observations; ++obs)
        for (int s = 0; s < seriesCount; ++s)
            std::fprintf(csv, "%.9g%c", values[s][obs], s + 1 < seriesCount ? ',' : '\n');
    std::fclose(csv);
}

// A workfile of the seven-day range holding the series (outside the timing).
bool loadedWorkfile()
{
    openWorkfiles().removeAll();
    return run("TSDLOAD data");
}

void BM_TSDLoad(benchmark::State &state)
{
    installSession();
    writeDataFiles();
    for (auto _ : state) {
        state.PauseTiming();
        openWorkfiles().removeAll();
        state.ResumeTiming();
        if (!run("TSDLOAD data")) {
            state.SkipWithError("TSDLOAD failed");
            break;
        }
    }
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_TSDLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CSVRead(benchmark::State &state)
{
    installSession();
    writeDataFiles();
    const std::string create = "CREATE 7 1/1/1800 " + dateOf(observations - 1);
    for (auto _ : state) {
        state.PauseTiming();
        openWorkfiles().removeAll();
        if (!run(create)) {
            state.SkipWithError("workfile not made");
            break;
        }
        state.ResumeTiming();
        if (!run("READ data.csv " + std::to_string(seriesCount))) {
            state.SkipWithError("READ failed");
            break;
        }
    }
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_CSVRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TSDSave(benchmark::State &state)
{
    installSession();
    writeDataFiles();
    if (!loadedWorkfile()) {
        state.SkipWithError("TSDLOAD failed");
        return;
    }
    for (auto _ : state)
        if (!run("TSDSAVE out")) {
            state.SkipWithError("TSDSAVE failed");
            break;
        }
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_TSDSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CSVWrite(benchmark::State &state)
{
    installSession();
    writeDataFiles();
    if (!loadedWorkfile()) {
        state.SkipWithError("TSDLOAD failed");
        return;
    }
    std::string names;
    for (int s = 0; s < seriesCount; ++s)
        names += " S" + std::to_string(s);
    for (auto _ : state)
        if (!run("WRITE(D=C) out.csv" + names)) {
            state.SkipWithError("WRITE failed");
            break;
        }
    openWorkfiles().removeAll();
    clearError();
}
BENCHMARK(BM_CSVWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace zolvin
