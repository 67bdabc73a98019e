// statistics_record.h: `StatisticsRecord`, the summary of one column or one sample of values, and
// the moment kernels the statistic operations of numeric objects feed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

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

// A stretch of contiguous values a statistic reads: count values from data,
// the first standing at `position` among the places the statistic visits (the
// observation of a series, the row of a column). With include flags, only the
// values whose flag is not 0 are read (a sample broken into many short runs
// is read as one stretch this way). A statistic over several stretches reads
// them in order.
struct ValueStretch {
    const double *data = nullptr;
    long long position = 0; // place of data[0]; its remainder by 8 and its block count
    int count = 0;
    const std::int16_t *included = nullptr; // flag of each value; null: every value is read
    const double *paired = nullptr; // a pair pass's second value beside each of data; else null
};

// The stretches a statistic reads, handed out in order as often as it passes
// over them (a series over a sample finds them anew in the sample's runs of
// included observations on every pass instead of keeping a list).
class StretchSource {
public:
    virtual ~StretchSource() = default;
    // Calls visit with every stretch, in order.
    virtual void forEachStretch(const std::function<void(const ValueStretch &)> &visit) const = 0;
};

// A list of stretches as a source; the list must outlive it.
class StretchList final : public StretchSource {
public:
    explicit StretchList(std::span<const ValueStretch> stretches) : stretches_(stretches) {}
    void forEachStretch(const std::function<void(const ValueStretch &)> &visit) const override;

private:
    std::span<const ValueStretch> stretches_; // not owned
};

// Every sum below is kept as eight partial sums, the value at position p going
// to partial sum p mod 8, and the eight joined pairwise at the end. The
// positions are cut into blocks of 65,536 (from 0): within a block each partial
// sum is added in order starting from 0, and the blocks' partial sums are added
// in the order of the blocks. The result depends on the values and their
// positions only, not on how they are cut into stretches, where they lie in
// memory or how many threads share the blocks (a pass over at least 262,144
// values in rising positions shares them among the worker pool's threads).
// Values inside one block are summed exactly as one running sum per partial
// sum. A sum that leaves the range of doubles is NA.

// Fills count, sum, mean, variance, sum of squares, squared deviations and
// standard deviation by two passes over the values (the second corrects the
// mean). keepNA lets NA values into the sums (so one NA makes them NA);
// otherwise NA values are skipped. With no value used the count stays 0 and the
// statistics NA. The run's value i stands at position i.
void momentsOf(StatisticsRecord &record, const ValueRun &run, bool keepNA);
void momentsOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA);
// The first of those passes alone: count, sum and sum of squares (the other
// fields are not touched).
void sumsOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA);
// momentsOf, then a third pass for skewness, kurtosis, Jarque-Bera, minimum
// and maximum (the first three NA unless the variance is above 0).
void descriptiveOf(StatisticsRecord &record, const ValueRun &run, bool keepNA);
void descriptiveOf(StatisticsRecord &record, const StretchSource &stretches, bool keepNA);
// The smallest and largest value (NA when none is used; with keepNA, NA when
// any value is). Among values equal to the extreme the first met is answered,
// so that of 0 and -0 the one that comes first.
void extremesOf(double &minimum, double &maximum, const ValueRun &run, bool keepNA);
void extremesOf(double &minimum, double &maximum, const StretchSource &stretches, bool keepNA);

} // namespace zolvin
