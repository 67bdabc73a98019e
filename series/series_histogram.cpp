// series_histogram.cpp: the histogram computation of a series: statistics, bin rule, counts and
// the statistics text.
#include "series/series_histogram.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "series/series.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zolvin {

namespace {

// Most target bin counts the rule starts from.
constexpr int mostTargetBins = 40;
// Fewest target bin counts the rule tries.
constexpr int fewestTargetBins = 5;
// Characters of the name shown on the "Series: " line.
constexpr std::size_t shownNameLength = 22;
// Best fit in 9 characters, and 9 characters with 6 decimals.
constexpr float statisticFormat = -9.0f;
constexpr float probabilityFormat = 9.6f;

// The step a normalized width rounds to: 1, 2.5 or 5; 9 and 10 round up to
// 1 of the next power of ten.
double roundedStep(double normalized, int &exponent)
{
    const double m = std::floor(normalized + 0.5);
    if (m == 2 || m == 3)
        return 2.5;
    if (m >= 4 && m <= 8)
        return 5;
    if (m >= 9) {
        ++exponent;
        return 1;
    }
    return 1;
}

// The bins of one target count k.
HistogramBins binsForTarget(int k, double minimum, double maximum)
{
    double w = (maximum - minimum) / k;
    int exponent = 0;
    normalizeToDecade(w, exponent);
    const double step = roundedStep(w, exponent);
    HistogramBins bins;
    bins.width = exponent == 0 ? step : step * std::pow(10.0, exponent);
    bins.start = std::floor((minimum + bins.width * 1e-6) / bins.width) * bins.width;
    if (bins.start > minimum)
        bins.start -= bins.width;
    bins.count = static_cast<int>((maximum - bins.start) / bins.width) + 1;
    if (bins.start + bins.count * 0.99999999 * bins.width < maximum)
        ++bins.count;
    return bins;
}

// One statistics line: label, tab, value.
vstring statisticLine(const char *label, double value, float format)
{
    return vstring(label) + "\t" + formatNumberInField(value, format) + "\r\n";
}

} // namespace

void normalizeToDecade(double &value, int &exponent)
{
    exponent = 0;
    if (isNA(value))
        return;
    while (value > 10) {
        value *= 0.1;
        ++exponent;
    }
    while (value > 0 && value < 1) {
        value *= 10;
        --exponent;
    }
}

HistogramBins histogramBins(int n, double minimum, double maximum)
{
    const int k0 = n / 3 + 5;
    const int limit = static_cast<int>(std::min(1.1 * k0, double(mostTargetBins)));
    HistogramBins bins;
    bins.count = INT_MAX;
    for (int k = std::min(k0, mostTargetBins); k >= fewestTargetBins && bins.count > limit; --k)
        bins = binsForTarget(k, minimum, maximum);
    return bins;
}

bool computeHistogram(const series &values, const sample &smpl, SeriesHistogram &histogram)
{
    if (errorPending())
        return false;
    histogram.name = values.nameText();
    sample s(smpl);
    if (errorPending())
        return false;
    (void)s.excludeMissingOfSeries(std::span<const double>(values.storage(), values.rowCount()), 0);
    if (s.included() < 2) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    StatisticsRecord &record = histogram.statistics;
    record = StatisticsRecord();
    values.statDescriptive(record, &s, 0, false);
    values.statMedianAndCount(record, &s, 0, false);
    if (!errorPending() && record.minimum == record.maximum)
        setErrorCode(errZeroVariance);
    // Values near both ends of the doubles span more than a double holds: no
    // bin width covers them, and the bin count would be no number.
    if (!errorPending() && !std::isfinite(record.maximum - record.minimum))
        setErrorWithText(errOverflow, histogram.name,
                         "of the range of the values, beyond the largest number");
    if (errorPending())
        return false;
    int first = -1;
    int last = -1;
    for (int obs = s.first(); obs <= s.last(); ++obs) {
        if (!s.isIncluded(obs))
            continue;
        first = first < 0 ? obs : first;
        last = obs;
    }
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    histogram.firstDate = s.obsToText(first, 0, 0, dayFirst);
    histogram.lastDate = s.obsToText(last, 0, 0, dayFirst);
    histogram.bins = histogramBins(record.count, record.minimum, record.maximum);
    histogram.counts.assign(static_cast<std::size_t>(histogram.bins.count), 0);
    const double *data = values.storage();
    for (int obs = first; obs <= last; ++obs) {
        if (!s.isIncluded(obs))
            continue;
        const double place =
            (data[obs] - histogram.bins.start) * 1.0000000001 / histogram.bins.width;
        const int bin = std::clamp(static_cast<int>(place), 0, histogram.bins.count - 1);
        ++histogram.counts[static_cast<std::size_t>(bin)];
    }
    return true;
}

vstring histogramStatisticsText(const SeriesHistogram &histogram)
{
    const StatisticsRecord &record = histogram.statistics;
    const std::string_view name = histogram.name.view();
    vstring text =
        "Series: " + vstring(name.substr(0, std::min(name.size(), shownNameLength))) + "\r\n";
    text += "Sample " + histogram.firstDate + " " + histogram.lastDate + "\r\n";
    text += "Observations " + formatInt(record.count) + "\r\n\r\n";
    text += statisticLine("Mean      ", record.mean, statisticFormat);
    text += statisticLine("Median  ", record.median, statisticFormat);
    text += statisticLine("Maximum ", record.maximum, statisticFormat);
    vstring minimum = statisticLine("Minimum ", record.minimum, statisticFormat);
    if (isNA(record.standardDeviation)) {
        // Without a standard deviation the text ends with the minimum, no line end after it.
        text += vstring(minimum.view().substr(0, minimum.view().size() - 2));
        return text;
    }
    text += minimum;
    text += statisticLine("Std. Dev.  ", record.standardDeviation, statisticFormat);
    text += statisticLine("Skewness  ", record.skewness, statisticFormat);
    text += statisticLine("Kurtosis  ", record.kurtosis, statisticFormat) + "\r\n";
    text += statisticLine("Jarque-Bera", record.jarqueBera, statisticFormat);
    text +=
        statisticLine("Probability", chiSquareProbability(record.jarqueBera, 2), probabilityFormat);
    return text;
}

} // namespace zolvin
