// statistics_record.h: `StatisticsRecord`, the summary of one column or one sample of values, and
// the moment kernels the statistic operations of numeric objects feed.
#pragma once

#include <cstdint>

namespace zolvin {

// Count, moments, extremes and median of a run of values. A fresh record has
// count 0 and every statistic NA.
struct StatisticsRecord {
    StatisticsRecord();
    // Count 0 and all twelve statistics set to the value.
    void fill(double value);

    std::int32_t count = 0;
    double sum;
    double mean;     // with the corrective second pass
    double variance; // squared deviations / n; NA when negative
    double sumOfSquares;
    double squaredDeviations; // in corrected form
    double standardDeviation; // sqrt(n variance / (n - 1)); NA for n < 2
    double skewness;
    double kurtosis;
    double jarqueBera;
    double minimum;
    double maximum;
    double median;
};

// The values a statistic reads: count values, the i-th at data[i * stride].
struct ValueRun {
    const double *data = nullptr;
    int count = 0;
    int stride = 1;
    double at(int i) const { return data[static_cast<long long>(i) * stride]; }
};

// Fills count, sum, mean, variance, sum of squares, squared deviations and
// standard deviation by two passes over the run. keepNA lets NA values into
// the sums (so one NA makes them NA); otherwise NA values are skipped. With no
// value used the count stays 0 and the statistics NA.
void momentsOf(StatisticsRecord &record, const ValueRun &run, bool keepNA);
// momentsOf, then a third pass for skewness, kurtosis, Jarque-Bera, minimum
// and maximum (the first three NA unless the variance is above 0).
void descriptiveOf(StatisticsRecord &record, const ValueRun &run, bool keepNA);
// The smallest and largest value of the run (NA when none is used).
void extremesOf(double &minimum, double &maximum, const ValueRun &run, bool keepNA);

} // namespace zolvin
