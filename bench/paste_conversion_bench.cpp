// paste_conversion_bench.cpp: pasting 100 seven-day series of 36,500 observations (1990-01-01
// to 2089-12-06) into a monthly workfile (1990:01 to 2089:12), each averaged by month, beside a
// plain loop averaging the same values by month. The paste (copy into a holding workfile,
// period comparisons, replacement series, the move with the overwrite answer standing) is on
// target within 3 times the plain loop.
//
// Figures on the shared 8-core virtual machine, medians of five: the paste 34.1 ms (32.9 ms
// processor time), the plain loop 12.7 ms (12.1 ms): 2.7 times. The periods of the aggregation
// depend on the two ranges alone and are worked out once for all the series of a paste.
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "series/series.h"
#include "series/series_services.h"
#include "shell/holder_copy.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr int seriesCount = 100;
constexpr int dayCount = 36500;

// The seven-day source with X0 .. X99 and the monthly target, the target current.
struct PasteWorkfiles {
    std::unique_ptr<workfile> daily;
    std::unique_ptr<workfile> monthly;
    std::vector<vstring> names;

    bool make()
    {
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        daily = std::make_unique<workfile>();
        setCurrentWorkfile(daily.get());
        if (!daily->create(freqSevenDay, vstring("1/1/1990"), vstring("12/6/2089")) ||
            daily->obsCount() != dayCount)
            return false;
        for (int index = 0; index < seriesCount; ++index) {
            names.emplace_back(("X" + std::to_string(index)).c_str());
            series *made = seriesServices().makeNamedSeries(names.back(), true, true);
            double *values = made->storage();
            for (int obs = 0; obs < dayCount; ++obs)
                values[obs] = 0.25 * obs + index;
        }
        monthly = std::make_unique<workfile>();
        setCurrentWorkfile(monthly.get());
        return monthly->create(freqMonthly, vstring("1990:01"), vstring("2089:12"));
    }
    ~PasteWorkfiles()
    {
        setCurrentWorkfile(nullptr);
        monthly.reset();
        daily.reset();
    }
};

void BM_PasteSevenDayIntoMonthly(benchmark::State &state)
{
    PasteWorkfiles files;
    if (!files.make()) {
        state.SkipWithError("the workfiles could not be made");
        return;
    }
    // A program runs: the overwrite question is answered Overwrite without asking.
    programState().programRunning = true;
    for (auto _ : state) {
        copyBetweenWorkfiles(*files.daily, files.names);
        if (errorPending()) {
            state.SkipWithError("the paste failed");
            break;
        }
    }
    programState().programRunning = false;
    clearError();
}
BENCHMARK(BM_PasteSevenDayIntoMonthly)->Unit(benchmark::kMillisecond);

// The baseline: the month of each day worked out once, then each series
// averaged into its months by a plain loop.
void BM_PlainMonthlyAverages(benchmark::State &state)
{
    PasteWorkfiles files;
    if (!files.make()) {
        state.SkipWithError("the workfiles could not be made");
        return;
    }
    basedate days = *files.daily->dates();
    const int monthCount = files.monthly->obsCount();
    std::vector<std::vector<double>> averages(seriesCount, std::vector<double>(monthCount));
    for (auto _ : state) {
        std::vector<int> monthOf(dayCount);
        for (int obs = 0; obs < dayCount; ++obs) {
            const std::int32_t *date = days.obsToDate(obs);
            monthOf[obs] = (date[0] - 1990) * 12 + date[1] - 1;
        }
        for (int index = 0; index < seriesCount; ++index) {
            auto *source = dynamic_cast<series *>(
                files.daily->findObject(files.names[static_cast<std::size_t>(index)], 0, false));
            const double *values = source->storage();
            std::vector<double> sums(monthCount, 0.0);
            std::vector<int> counts(monthCount, 0);
            for (int obs = 0; obs < dayCount; ++obs) {
                sums[monthOf[obs]] += values[obs];
                ++counts[monthOf[obs]];
            }
            std::vector<double> &out = averages[static_cast<std::size_t>(index)];
            for (int month = 0; month < monthCount; ++month)
                out[month] = counts[month] ? sums[month] / counts[month] : 0.0;
        }
        benchmark::DoNotOptimize(averages.data());
    }
}
BENCHMARK(BM_PlainMonthlyAverages)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolvin
