// quantile_filter.cpp: the exact order-statistic filter (two bounded heaps per channel) and the
// seven-marker P-square filter.
#include "numeric/misc/quantile_filter.h"

#include "core/text/na.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zolvin {

namespace {

// Max-heap over heap[0..size-1] addressed with 1-based positions.
void siftUp(double *heap, int i, double value)
{
    // Parents not above the value move down into the hole, so the value is stored once, when its
    // place is known.
    while (i > 1 && heap[i / 2 - 1] <= value) {
        heap[i - 1] = heap[i / 2 - 1];
        i /= 2;
    }
    heap[i - 1] = value;
}

// Refills a hole at position i from its larger child until the value is at least as large as both
// children. Callers start at position 1, so the old root is dropped or has already been saved.
void siftDown(double *heap, int i, int size, double value)
{
    while (i <= size / 2) {
        int child = 2 * i;
        if (child + 1 <= size && heap[child - 1] < heap[child])
            ++child;
        if (value >= heap[child - 1])
            break;
        heap[i - 1] = heap[child - 1];
        i = child;
    }
    heap[i - 1] = value;
}

} // namespace

// ---- SampleQuantileFilter -----------------------------------------------------------------------

SampleQuantileFilter::SampleQuantileFilter(int channels, double p, int n)
    : p_(p), k_(static_cast<int>(std::ceil(static_cast<double>(n) * p + 0.5))),
      values_(static_cast<std::size_t>(2) * static_cast<std::size_t>(std::max(k_, 0)) *
              static_cast<std::size_t>(std::max(channels, 0))),
      counts_(static_cast<std::size_t>(std::max(channels, 0)), 0)
{
}

void SampleQuantileFilter::addValue(int channel, double value)
{
    // With no slots per channel values_ is empty, so this return must come before any address is
    // taken; the value is not counted either.
    if (k_ <= 0)
        return;
    // A channel owns 2k doubles: first the k smallest values, then the k largest stored negated,
    // so that one max-heap routine serves both ends.
    double *low = &values_[static_cast<std::size_t>(2 * k_) * static_cast<std::size_t>(channel)];
    double *high = low + k_;
    int &count = counts_[static_cast<std::size_t>(channel)];
    if (count < k_) {
        siftUp(low, count + 1, value);
        siftUp(high, count + 1, -value);
    } else {
        // Each root is the worst value kept at its end, so a full heap changes only when the new
        // value beats it. Both tests run, since one value may belong to both ends.
        if (value < low[0])
            siftDown(low, 1, k_, value);
        if (-value < high[0])
            siftDown(high, 1, k_, -value);
    }
    // Counts past k as well, because the rank in getBounds depends on how many values were seen,
    // not on how many are kept.
    ++count;
}

void SampleQuantileFilter::getBounds(int channel, double &upper, double &lower)
{
    const int count = counts_[static_cast<std::size_t>(channel)];
    const double f = count * p_ + 0.5;
    // The rank is below 1 until count * p reaches 0.5: with p = 0.05 the bounds stay NA for the
    // first nine values.
    if (f < 1.0 || k_ <= 0) {
        upper = lower = naValue;
        return;
    }
    double *low = &values_[static_cast<std::size_t>(2 * k_) * static_cast<std::size_t>(channel)];
    double *high = low + k_;
    const int h = std::min(count, k_);
    const int m = std::min(static_cast<int>(std::floor(f)), h);
    // Weight of the m-th order statistic. With count = 10 and p = 0.1, f is 1.5, so m = 1 and g =
    // 0.5: the lower bound is the mean of the two smallest values.
    const double g = std::ceil(f) - f;
    // Partial heap sort: the roots become the m-th order statistics and slot
    // m (when it exists) the next.
    for (double *heap : {low, high})
        for (int i = h - 1; i >= m; --i) {
            const double moved = heap[i];
            heap[i] = heap[0];
            siftDown(heap, 1, i, moved);
        }
    if (g != 0.0 && m < h) {
        lower = g * low[0] + (1 - g) * low[m];
        upper = -(g * high[0] + (1 - g) * high[m]);
    } else {
        lower = low[0];
        upper = -high[0];
    }
    // Restore both heaps.
    for (double *heap : {low, high})
        for (int i = m; i <= h - 1; ++i) {
            // Slots m to h-1 ascend, so each one in turn is the largest so far and becomes the
            // root, while the old root is sifted up from the end. Without this, later addValue
            // calls would compare against the wrong root.
            std::swap(heap[0], heap[i]);
            siftUp(heap, i + 1, heap[i]);
        }
}

// ---- UpdateQuantileFilter -----------------------------------------------------------------------

UpdateQuantileFilter::UpdateQuantileFilter(int channels, double p)
    : increments_{0, p / 2, p, 0.5, 1 - p, 1 - p / 2, 1},
      heights_(static_cast<std::size_t>(7) * static_cast<std::size_t>(std::max(channels, 0))),
      positions_(static_cast<std::size_t>(7) * static_cast<std::size_t>(std::max(channels, 0))),
      counts_(static_cast<std::size_t>(std::max(channels, 0)), 0)
{
}

namespace {

// One value x into the seven markers (heights H, positions P) of a channel
// that has seen count values.
inline void addMarkerValue(double *H, int *P, int count, const double *increments, double x)
{
    // The first seven values are insertion-sorted into the heights, with positions 1 to 7.
    if (count < 7) {
        if (count == 0) {
            H[0] = x;
            P[0] = 1;
        } else {
            int slot = count;
            while (slot > 0 && x < H[slot - 1]) {
                H[slot] = H[slot - 1];
                --slot;
            }
            H[slot] = x;
            P[count] = count + 1;
        }
        if (count == 6) {
            const double p = increments[2];
            // The seventh value replaces the four inner heights around the median by interpolated
            // ones. The cap keeps w below 1, so H[2] stays off the minimum: for values 1 to 7 and
            // p = 0.05, w is 0.99, H[2] = 1.03 and H[4] = 6.97.
            double w = (0.5 - p) * 2.331002331002331;
            if (w > 0.99)
                w = 0.99;
            H[2] = w * H[0] + (1 - w) * H[3];
            H[1] = (H[0] + H[2]) / 2;
            H[4] = w * H[6] + (1 - w) * H[3];
            H[5] = (H[4] + H[6]) / 2;
        }
        return;
    }
    // j becomes the first marker above x; the positions from there on grow by one, as x now ranks
    // below them. The end markers hold the exact minimum and maximum.
    int j = 0;
    while (j < 7 && !(x < H[j]))
        ++j;
    if (j == 0) {
        H[0] = x;
        for (int i = 1; i < 7; ++i)
            ++P[i];
    } else if (j == 7) {
        H[6] = x;
        ++P[6];
    } else {
        for (int i = j; i < 7; ++i)
            ++P[i];
    }
    for (int i = 1; i <= 5; ++i) {
        // Distance from the wanted rank, where count excludes x. For the median marker at count =
        // 26 the wanted rank is 4 + 20 * 0.5 = 14, the middle of 27 values.
        const double d = (i + 1) + (count - 6) * increments[i] - P[i];
        // A marker moves only into a free rank, which keeps positions strictly increasing and the
        // divisors below nonzero.
        if (!((d >= 1 && P[i + 1] - P[i] > 1) || (d <= -1 && P[i] - P[i - 1] > 1)))
            continue;
        const int s = d > 0 ? 1 : -1;
        const double pm = P[i - 1], pi = P[i], pp = P[i + 1];
        // Parabola through the marker and its neighbours, evaluated one rank away. Heights 1, 2, 4
        // at positions 1, 2, 5 with s = 1 give about 2.83.
        double q = H[i] + s / (pp - pm) *
                              ((pi - pm + s) * (H[i + 1] - H[i]) / (pp - pi) +
                               (pp - pi - s) * (H[i] - H[i - 1]) / (pi - pm));
        // A parabola that leaves the neighbours' interval would break the height order, so the
        // line towards the neighbour on side s is used instead.
        if (!(H[i - 1] < q && q < H[i + 1]))
            q = H[i] + s * (H[i + s] - H[i]) / static_cast<double>(P[i + s] - P[i]);
        H[i] = q;
        P[i] += s;
    }
}

} // namespace

void UpdateQuantileFilter::addValue(int channel, double x)
{
    const std::size_t base = static_cast<std::size_t>(7) * static_cast<std::size_t>(channel);
    int &count = counts_[static_cast<std::size_t>(channel)];
    addMarkerValue(&heights_[base], &positions_[base], count, increments_, x);
    ++count;
}

// Gives the same state as n calls of addValue, but works on local copies of the markers, which
// must be written back after the loop.
void UpdateQuantileFilter::addValues(int channel, const double *values, int n)
{
    const std::size_t base = static_cast<std::size_t>(7) * static_cast<std::size_t>(channel);
    double H[7];
    int P[7];
    std::copy_n(&heights_[base], 7, H);
    std::copy_n(&positions_[base], 7, P);
    int &count = counts_[static_cast<std::size_t>(channel)];
    for (int k = 0; k < n; ++k, ++count)
        addMarkerValue(H, P, count, increments_, values[k]);
    std::copy_n(H, 7, &heights_[base]);
    std::copy_n(P, 7, &positions_[base]);
}

void UpdateQuantileFilter::getBounds(int channel, double &upper, double &lower)
{
    // Before the seventh value the heights are just a sorted sample, not yet quantile markers.
    if (counts_[static_cast<std::size_t>(channel)] < 7) {
        upper = lower = naValue;
        return;
    }
    const double *H = heights(channel);
    lower = H[2];
    upper = H[4];
}

std::unique_ptr<QuantileFilter> makeQuantileFilter(int reducedMemory, int channels, double p, int n)
{
    // Only the exact filter needs n, which fixes its heap size: p = 0.025 and n = 1000 give k =
    // 26, so 52 doubles per channel against seven heights and seven positions.
    if (reducedMemory != 0)
        return std::make_unique<UpdateQuantileFilter>(channels, p);
    return std::make_unique<SampleQuantileFilter>(channels, p, n);
}

} // namespace zolvin
