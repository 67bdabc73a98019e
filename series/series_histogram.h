// series_histogram.h: the computation behind the histogram of a series: its statistics over the
// non-missing observations, the bin rule, the bin counts and the statistics text beside the bars.
#pragma once

#include "core/text/vstring.h"
#include "stats/index/statistics_record.h"

#include <vector>

namespace zolvin {

class sample;
class series;

// Scales a positive value by powers of ten into 1 .. 10 (10 itself stays),
// with value x 10^exponent equal to the value before; other values are left
// with exponent 0 (a value of 0 or below stays as it is).
void normalizeToDecade(double &value, int &exponent);

// The bins of a histogram: a width of 1, 2.5 or 5 times a power of ten,
// the first left edge a multiple of the width at or below the minimum, and
// enough bins that the last one holds the maximum.
struct HistogramBins {
    double start = 0; // left edge of the first bin
    double width = 0; // > 0
    int count = 0;    // number of bins, >= 1
};

// The bin rule for n values between minimum and maximum (minimum < maximum):
// target counts from min(n / 3 + 5, 40) down to 5, stopping at the first
// whose bin count is no more than trunc(min(1.1 (n / 3 + 5), 40)); the last
// pass's bins when none is.
HistogramBins histogramBins(int n, double minimum, double maximum);

// What the histogram view of a series shows: the series' name, the first
// and last observation with a value, the statistics over the observations
// with a value and the count per bin. The graph draws it; until graphs exist
// it is shown as its text.
struct SeriesHistogram {
    vstring name;                // the series' name
    vstring firstDate;           // date text of the first observation with a value
    vstring lastDate;            // date text of the last one
    StatisticsRecord statistics; // count, moments, extremes and median
    HistogramBins bins;
    std::vector<int> counts; // bins.count entries
};

// Computes the histogram of the series over the sample, leaving out the
// observations where it is NA. False with error 29 "Insufficient number of
// observations" below two values, error 74 "Data have zero variance" when
// all values are equal, or the error of the statistics (41 without a sample).
[[nodiscard]] bool computeHistogram(const series &values, const sample &smpl,
                                    SeriesHistogram &histogram);

// The statistics text, lines separated by CR LF, label and value by a tab:
// "Series: " with the first 22 characters of the name, "Sample " with the
// first and last date, "Observations " with the count, an empty line, then
// "Mean      ", "Median  ", "Maximum ", "Minimum " and, when the standard
// deviation is not NA, "Std. Dev.  ", "Skewness  ", "Kurtosis  ", an empty
// line, "Jarque-Bera" and "Probability" and a final line end. Values in the
// best fit of 9 characters, the probability with 6 decimals.
vstring histogramStatisticsText(const SeriesHistogram &histogram);

} // namespace zolvin
