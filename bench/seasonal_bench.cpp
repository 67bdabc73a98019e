// seasonal_bench.cpp: SEAS by ratio to the moving average on 1,000 monthly series of 240
// observations: the command `x.seas(m) xsa xsf` per series (the series' values written first,
// as the peer's loop takes a ready series), the adjustment alone (adjustByMovingAverage), and a
// plain two-pass loop of the same arithmetic beside it. The series are the peer's: Park-Miller
// uniforms from seed 12345, x = 100 + 0.1 t + 10 sin(2 pi t / 12) + 20 u. The peer is
// bench/peer/seasonal_decompose.R (R's decompose(x, "multiplicative") over the same series).
//
// Measured on 2026-12-16, -O2 unity build, `taskset -c 7` on the 8-core virtual machine busy
// with other builds (load average 17 to 20), processor time, median of 5 repetitions, three
// runs; R 4.2 in the same session: decompose 3.29 ms a series (median of 5 loops of 1,000):
//   x.seas(m) xsa xsf per series                    9.5 to 15.1 us  (0.003 to 0.005 of R's time;
//                                                                    goal 0.1)
//   adjustByMovingAverage alone                     2.26 to 3.54 us
//   a plain two-pass loop                           1.52 to 1.88 us (the function 1.49 to 1.88
//                                                                    times it, median 1.86;
//                                                                    goal 2)
// The moving average slides (summed afresh once a year) and the indices are summed a year at a
// time; the adjustment divides two observations at a time. The factor table is filled in one go
// (one modification mark, its long texts packed straight into the store): what is left of it,
// the standard header above all, is still about half the function's time.
#include "bench/command_session.h"
#include "command/command_line.h"
#include "command/name_lookup.h"
#include "core/dates/sample.h"
#include "output/dense_table.h"
#include "seasonal/moving_average.h"
#include "seasonal/seasonal_adjustment.h"

#include "core/settings/zolvin_ini.h"
#include "platform/process/process.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int seriesCount = 1000;
constexpr int observations = 240;

std::vector<std::vector<double>> peerSeries()
{
    std::vector<std::vector<double>> all(seriesCount, std::vector<double>(observations));
    double state = 12345;
    for (auto &x : all)
        for (int t = 0; t < observations; ++t) {
            state = std::fmod(16807 * state, 2147483647.0);
            x[static_cast<std::size_t>(t)] =
                100 + 0.1 * t + 10 * std::sin(2 * M_PI * t / 12) + 20 * state / 2147483647.0;
        }
    return all;
}

void SeasCommandPerSeries(benchmark::State &state)
{
    zolvin::bench::openCommandSession(&zolvin::installSeasonalProcedures);
    zolvin::command_testing::CurrentWorkfileNames names;
    zolvin::installWorkfileNameLookup(&names);
    if (!zolvin::bench::run("CREATE M 1990:01 2009:12") || !zolvin::bench::run("SERIES X = 0")) {
        state.SkipWithError("no workfile");
        return;
    }
    const auto all = peerSeries();
    for (auto _ : state)
        for (const auto &x : all) {
            zolvin::bench::setSeries("X", x);
            zolvin::RunCommandLine(zolvin::vstring("X.SEAS(M) XSA XSF"));
            if (zolvin::lastShownCommandErrorCode() != 0) {
                state.SkipWithError(std::to_string(zolvin::lastShownCommandErrorCode()).c_str());
                break;
            }
        }
    state.counters["ms_per_series"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * seriesCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zolvin::installWorkfileNameLookup(nullptr);
    zolvin::bench::closeCommandSession();
}
BENCHMARK(SeasCommandPerSeries)->Unit(benchmark::kMillisecond);

void AdjustByMovingAverage(benchmark::State &state)
{
    zolvin::bench::openCommandSession(nullptr);
    (void)zolvin::bench::run("CREATE M 1990:01 2009:12");
    zolvin::sample smpl(-1, nullptr);
    const auto all = peerSeries();
    std::vector<double> adjusted(observations), factors(observations);
    const zolvin::vstring name("X"), adjustedName("XSA");
    for (auto _ : state)
        for (const auto &x : all) {
            auto table = zolvin::adjustByMovingAverage(x, adjusted, factors, false, smpl, name,
                                                       adjustedName);
            benchmark::DoNotOptimize(table.get());
        }
    zolvin::bench::closeCommandSession();
}
BENCHMARK(AdjustByMovingAverage)->Unit(benchmark::kMillisecond);

// The floor: the centred moving average's ratios summed by period in one pass, the indices
// scaled to a product of 1, the adjustment in a second pass.
void PlainTwoPassLoop(benchmark::State &state)
{
    const auto all = peerSeries();
    std::vector<double> adjusted(observations), factors(observations);
    for (auto _ : state)
        for (const auto &x : all) {
            double sum[12] = {}, count[12] = {};
            double window = 0;
            for (int j = 1; j < 12; ++j)
                window += x[static_cast<std::size_t>(j)];
            for (int i = 6; i + 6 < observations; ++i) {
                const double full = window + 0.5 * (x[static_cast<std::size_t>(i - 6)] +
                                                    x[static_cast<std::size_t>(i + 6)]);
                sum[i % 12] += x[static_cast<std::size_t>(i)] * 12 / full;
                count[i % 12] += 1;
                window += x[static_cast<std::size_t>(i + 6)] - x[static_cast<std::size_t>(i - 5)];
            }
            double logSum = 0;
            for (int p = 0; p < 12; ++p)
                logSum += std::log(sum[p] / count[p]);
            const double scale = std::exp(logSum / 12);
            for (int i = 0; i < observations; ++i) {
                factors[static_cast<std::size_t>(i)] = sum[i % 12] / count[i % 12] / scale;
                adjusted[static_cast<std::size_t>(i)] =
                    x[static_cast<std::size_t>(i)] / factors[static_cast<std::size_t>(i)];
            }
            benchmark::DoNotOptimize(adjusted.data());
        }
}
BENCHMARK(PlainTwoPassLoop)->Unit(benchmark::kMillisecond);

// X12 on 200 of the series through the X-12 stand-in (tests/seasonal/x12_standin.cpp) in its
// copying mode, which only copies the data file into the D11 table: what the procedure adds to
// the program's own run (the options, the two files written, the table and listing read back,
// the output series) beside a bare spawn-and-wait of the same program with the same files
// written and read.
//
// Measured on 2026-12-16, -O2 unity build, `taskset -c 6,7`, load average 24 on 8 cores (other
// builds), wall time, median of 3 rounds of 200: the command 102 ms a series, the bare spawn
// 81 ms, 1.26 times (goal 1.5). On this load a shell starts /bin/true in 60 ms: the spawn itself
// is nearly all of both.
constexpr int x12SeriesCount = 200;

// A private folder of stand-in programs and their exchange folder, named by the benchmark and
// this process, found through ZOLVIN_SEASONALPATH while it lasts.
struct StandInFolders {
    std::filesystem::path root, temp, programs;
    explicit StandInFolders(const std::string &name)
    {
        root = std::filesystem::temp_directory_path() /
               ("zolvin-" + name + "-bench-" + std::to_string(::getpid()));
        temp = root / "temp";
        programs = root / "programs";
        std::filesystem::create_directories(temp);
        std::filesystem::create_directories(programs);
        ::setenv("ZOLVIN_SEASONALPATH", programs.c_str(), 1);
    }
    ~StandInFolders() { std::filesystem::remove_all(root); }
    StandInFolders(const StandInFolders &) = delete;
    StandInFolders &operator=(const StandInFolders &) = delete;
    // The build's test programs, where the stand-ins are made.
    static std::filesystem::path testPrograms()
    {
        return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tests";
    }
};

struct X12Folders : StandInFolders {
    X12Folders() : StandInFolders("x12")
    {
        std::filesystem::copy_file(testPrograms() / "x12_standin", programs / "x12a");
        ::setenv("X12_STANDIN_MODE", "copy", 1);
    }
    ~X12Folders() { ::unsetenv("X12_STANDIN_MODE"); }
};

// The command on the first `count` peer series, one after another, in a session whose
// temporary folder is `temp`.
void commandPerSeries(benchmark::State &state, const std::filesystem::path &temp,
                      const char *command, int count)
{
    zolvin::bench::openCommandSession(&zolvin::installSeasonalProcedures);
    zolvin::command_testing::CurrentWorkfileNames names;
    zolvin::installWorkfileNameLookup(&names);
    zolvin::zolvinIni().tempPath = zolvin::vstring(temp.c_str());
    if (!zolvin::bench::run("CREATE M 1990:01 2009:12") || !zolvin::bench::run("SERIES X = 0")) {
        state.SkipWithError("no workfile");
        return;
    }
    const auto all = peerSeries();
    for (auto _ : state)
        for (int k = 0; k < count; ++k) {
            zolvin::bench::setSeries("X", all[static_cast<std::size_t>(k)]);
            zolvin::RunCommandLine(zolvin::vstring(command));
            if (zolvin::lastShownCommandErrorCode() != 0) {
                state.SkipWithError(std::to_string(zolvin::lastShownCommandErrorCode()).c_str());
                break;
            }
        }
    state.counters["ms_per_series"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zolvin::installWorkfileNameLookup(nullptr);
    zolvin::bench::closeCommandSession();
}

void X12CommandPerSeries(benchmark::State &state)
{
    X12Folders folders;
    commandPerSeries(state, folders.temp, "X.X12(SAVE=\"D11\") S", x12SeriesCount);
}
BENCHMARK(X12CommandPerSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same data and spec files written, the program spawned and waited for, its
// table read.
void X12BareSpawn(benchmark::State &state)
{
    X12Folders folders;
    const auto all = peerSeries();
    zolvin::platform::SystemProcessRunner runner;
    const std::string spec = (folders.temp / "QZX12TMP").string();
    for (auto _ : state)
        for (int k = 0; k < x12SeriesCount; ++k) {
            {
                std::ofstream data(folders.temp / "QZX12TMP.DAT");
                char line[64];
                for (double v : all[static_cast<std::size_t>(k)]) {
                    std::snprintf(line, sizeof line, " %.12g\n", v);
                    data << line;
                }
                std::ofstream(spec + ".SPC")
                    << "series{\n\ttitle = \"X\"\n\tstart = 1990.1\n\tname = \"X\"\n\tfile = \""
                    << (folders.temp / "QZX12TMP.DAT").string()
                    << "\"\n}\n\nx11{\n\tsave = (D11)\n}\n\n";
            }
            zolvin::platform::ProcessRequest request;
            request.program = (folders.programs / "x12a").string();
            request.arguments = {spec};
            request.workingFolder = folders.temp.string();
            request.outputFile = (folders.temp / "QZX12LOG.TXT").string();
            if (!runner.run(request).succeeded()) {
                state.SkipWithError("the stand-in failed");
                break;
            }
            std::ifstream table(folders.temp / "qzx12tmp.d11");
            std::stringstream text;
            text << table.rdbuf();
            benchmark::DoNotOptimize(text.str().size());
        }
}
BENCHMARK(X12BareSpawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// TRAMOSEATS on 100 of the series through the TRAMO and SEATS stand-ins
// (tests/seasonal/tramo_standin.cpp, seats_standin.cpp): what the procedure adds to the two
// programs' runs (the options, the folders and old tables cleared, the input file written,
// seats.itr carried to SEATS's input, both listings read, the adjusted series and its
// forecasts read back into a new group) beside a bare write, spawn and wait of the same two
// programs with the same input, and the adjusted table read (goal: within 1.5 times it).
//
// Measured on 2026-12-16, -O2 unity build, `taskset -c 7`, load average 12 to 14 on 8 cores
// (other builds and tests), median of 3 rounds of 100: wall time, the command 137 ms a series,
// the bare spawns 151 ms (0.90 times: the two spawns are all of both, the difference is the
// load's noise); processor time of this process, the command 8.97 ms a series against 4.86 ms
// (the options, the old tables cleared, both listings and the group).
constexpr int tramoSeriesCount = 100;

struct TramoFolders : StandInFolders {
    TramoFolders() : StandInFolders("tramo")
    {
        for (const char *folder : {"tramo/output", "tramo/graph/series", "tramo/graph/forecast",
                                   "seats/output", "seats/graph/series", "seats/graph/forecast"})
            std::filesystem::create_directories(temp / folder);
        std::filesystem::copy_file(testPrograms() / "tramo_standin", programs / "tramo");
        std::filesystem::copy_file(testPrograms() / "seats_standin", programs / "seats");
    }
};

void TramoSeatsCommandPerSeries(benchmark::State &state)
{
    TramoFolders folders;
    commandPerSeries(state, folders.temp, "X.TRAMOSEATS(OPT=\"seats=2\", SAVE=\"SA\") S",
                     tramoSeriesCount);
}
BENCHMARK(TramoSeatsCommandPerSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string readWhole(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The floor: the same input file written, TRAMO spawned and waited for, its seats.itr written
// as SEATS's input, SEATS spawned and waited for, the adjusted table read.
void TramoSeatsBareSpawn(benchmark::State &state)
{
    TramoFolders folders;
    const auto all = peerSeries();
    zolvin::platform::SystemProcessRunner runner;
    const std::string temp = folders.temp.string() + "/";
    for (auto _ : state)
        for (int k = 0; k < tramoSeriesCount; ++k) {
            {
                std::ofstream input(temp + "tramo/serie");
                input << "qztramo\n" << observations << " 1990 1 12\n";
                char line[64];
                for (double v : all[static_cast<std::size_t>(k)]) {
                    std::snprintf(line, sizeof line, " %.12g\n", v);
                    input << line;
                }
                input << "$INPUT seats=2, $\n";
            }
            zolvin::platform::ProcessRequest request;
            request.program = (folders.programs / "tramo").string();
            request.arguments = {temp + "tramo/seats.itr", temp + "tramo/output",
                                 temp + "tramo/graph", temp + "tramo/serie", "qztramo.out"};
            request.workingFolder = temp;
            request.outputFile = temp + "QZTSLOG.TXT";
            if (!runner.run(request).succeeded()) {
                state.SkipWithError("the TRAMO stand-in failed");
                break;
            }
            std::ofstream(temp + "seats/serie2") << readWhole(temp + "tramo/seats.itr");
            request.program = (folders.programs / "seats").string();
            request.arguments = {temp + "seats/serie2", "qztramo.out", temp + "seats/output",
                                 temp + "seats/graph"};
            if (!runner.run(request).succeeded()) {
                state.SkipWithError("the SEATS stand-in failed");
                break;
            }
            benchmark::DoNotOptimize(readWhole(temp + "seats/graph/series/safin.t").size());
        }
}
BENCHMARK(TramoSeatsBareSpawn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
