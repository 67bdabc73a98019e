// quantile_filter.h: filters that estimate a lower and an upper quantile of a stream of values
// per channel without keeping the stream: exact order statistics from the k smallest and k
// largest values, or the P-square running estimate with seven markers.
#pragma once

#include <memory>
#include <vector>

namespace zolvin {

// A set of independent channels, each receiving values one at a time and
// answering the p and 1 - p quantiles of what it has seen.
class QuantileFilter {
public:
    virtual ~QuantileFilter() {}
    // Adds a value (never NA) to the channel (in [0, channel count)).
    virtual void addValue(int channel, double value) = 0;
    // Adds count values to the channel, in order: the same as count calls of
    // addValue.
    virtual void addValues(int channel, const double *values, int count)
    {
        for (int k = 0; k < count; ++k)
            addValue(channel, values[k]);
    }
    // The 1 - p quantile into upper and the p quantile into lower; NA into
    // both while the channel holds too few values. The channel is unchanged.
    virtual void getBounds(int channel, double &upper, double &lower) = 0;
};

// Exact quantiles: per channel the k smallest values (a max-heap) and the k
// largest (a max-heap of their negations), k = ceil(n p + 0.5). A channel
// receives at most n values.
class SampleQuantileFilter final : public QuantileFilter {
public:
    SampleQuantileFilter(int channels, double p, int n);
    void addValue(int channel, double value) override;
    // Linear interpolation at rank f = count p + 0.5 between the floor(f)-th
    // and the next order statistic from each end; NA while f < 1.
    void getBounds(int channel, double &upper, double &lower) override;
    int heapSize() const { return k_; }

private:
    double p_;
    int k_;
    std::vector<double> values_; // 2k per channel: low heap, then high heap
    std::vector<int> counts_;
};

// The P-square estimate (Jain and Chlamtac) of the p and 1 - p quantiles
// with seven markers per channel: minimum, p/2, p, median, 1 - p, 1 - p/2,
// maximum. NA bounds before the seventh value.
class UpdateQuantileFilter final : public QuantileFilter {
public:
    UpdateQuantileFilter(int channels, double p);
    void addValue(int channel, double value) override;
    // The channel's markers held in registers over the values.
    void addValues(int channel, const double *values, int count) override;
    void getBounds(int channel, double &upper, double &lower) override;
    // The channel's seven marker heights (for inspection).
    const double *heights(int channel) const { return &heights_[7 * channel]; }
    const int *positions(int channel) const { return &positions_[7 * channel]; }

private:
    double increments_[7];
    std::vector<double> heights_;
    std::vector<int> positions_;
    std::vector<int> counts_;
};

// The reduced-memory P-square filter when reducedMemory is non-zero, else the
// exact filter for at most n values per channel.
std::unique_ptr<QuantileFilter> makeQuantileFilter(int reducedMemory, int channels, double p,
                                                   int n);

} // namespace zolvin
