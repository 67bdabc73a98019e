// moving_average.cpp: the ratio-to and difference-from moving average methods.
#include "seasonal/moving_average.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolvin {

namespace {

// Most periods in a year (monthly data).
constexpr int maxPeriods = 12;

// Two observations side by side; s is even, so a pair of neighbouring observations that
// starts at an even offset into the year never straddles its end.
using Lanes = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Lanes loadLanes(const double *from)
{
    Lanes made;
    std::memcpy(&made, from, sizeof made);
    return made;
}

[[gnu::always_inline]] inline void storeLanes(double *to, Lanes from)
{
    std::memcpy(to, &from, sizeof from);
}

// The sum of the 2h - 1 values inside the window centred at centre[0], in four running parts.
[[gnu::always_inline]] inline double innerSum(const double *centre, int h)
{
    const int inner = 2 * h - 1;
    const double *w = centre - h + 1;
    double part[4] = {0.0, 0.0, 0.0, 0.0};
    int j = 0;
    for (; j + 4 <= inner; j += 4) {
        part[0] += w[j];
        part[1] += w[j + 1];
        part[2] += w[j + 2];
        part[3] += w[j + 3];
    }
    for (; j < inner; ++j)
        part[j & 3] += w[j];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// The indices of seasonalIndices into index[0 .. s - 1]; false (error 404) when a window
// centre or a window sum is not above 0 (multiplicative).
template <bool additive>
bool periodIndices(const double *x, int first, int last, int s, int firstPeriod, double *index)
{
    const int h = s / 2;
    const int centres = last - first + 1 - 2 * h;
    // The centres of full windows a year at a time: slot k sums the terms of the centres k,
    // k + s, k + 2s, ... from the first, all of one period, in their order. A window is its two
    // half-weighted ends and the 2h - 1 values between; the inner sum slides along, one value
    // in and one out, and is summed afresh at each year's first centre so that rounding cannot
    // gather over a long series.
    double sums[maxPeriods] = {};
    bool refused = false;
    for (int start = 0; start < centres; start += s) {
        const double *centre = x + first + h + start;
        const int length = std::min(s, centres - start);
        double slide = innerSum(centre, h);
        for (int k = 0;;) {
            const double window = slide + 0.5 * (centre[k - h] + centre[k + h]);
            if constexpr (additive) {
                sums[k] += centre[k] - window / s;
            } else {
                refused |= !(centre[k] > 0.0) | !(window > 0.0);
                sums[k] += s * centre[k] / window;
            }
            if (++k == length)
                break;
            slide += centre[k + h - 1] - centre[k - h];
        }
    }
    if (refused) {
        setErrorCode(errSeasonalNeedsPositive);
        return false;
    }
    // Slot k holds the period of the first centre moved on by k, counted once a year.
    const int firstCentrePeriod = (firstPeriod + h) % s;
    for (int k = 0; k < s; ++k)
        index[(firstCentrePeriod + k) % s] = sums[k] / ((centres - k + s - 1) / s);
    if constexpr (additive) {
        double mean = 0.0;
        for (int p = 0; p < s; ++p)
            mean += index[p];
        mean /= s;
        for (int p = 0; p < s; ++p)
            index[p] -= mean;
    } else {
        // The geometric mean through the logarithms: a product of twelve ratios stays far from
        // the range's ends, but the mean of logs is the more accurate road.
        double logs = 0.0;
        for (int p = 0; p < s; ++p)
            logs += std::log(index[p]);
        const double mean = std::exp(logs / s);
        for (int p = 0; p < s; ++p)
            index[p] /= mean;
    }
    return true;
}

// periodIndices with the method chosen at run time; 405 with fewer than 4 s values.
bool computeIndices(std::span<const double> x, int first, int last, int s, int firstPeriod,
                    bool additive, double *index)
{
    if (last - first + 1 < 4 * s) {
        setErrorCode(errSeasonalNeedsFourYears);
        return false;
    }
    return additive ? periodIndices<true>(x.data(), first, last, s, firstPeriod, index)
                    : periodIndices<false>(x.data(), first, last, s, firstPeriod, index);
}

// year[k] = the index of the period k periods after startPeriod, k = 0 .. s - 1.
void yearFrom(const double *index, int s, int startPeriod, double *year)
{
    for (int k = 0; k < s; ++k)
        year[k] = index[(startPeriod + k) % s];
}

// adjusted[first .. last] = x minus (additive) or over the index of each observation's
// period, year holding the indices from the first observation's period on; two observations
// at a time.
template <bool additive>
void adjustRange(const double *x, double *adjusted, int first, int last, int s, const double *year)
{
    int obs = first;
    int k = 0;
    for (; obs + 1 <= last; obs += 2) {
        const Lanes value = loadLanes(x + obs);
        const Lanes factor = loadLanes(year + k);
        storeLanes(adjusted + obs, additive ? value - factor : value / factor);
        k += 2;
        if (k == s)
            k = 0;
    }
    if (obs == last)
        adjusted[obs] = additive ? x[obs] - year[k] : x[obs] / year[k];
}

} // namespace

std::vector<double> seasonalIndices(std::span<const double> x, int first, int last, int s,
                                    int firstPeriod, bool additive)
{
    double index[maxPeriods];
    if (!computeIndices(x, first, last, s, firstPeriod, additive, index))
        return {};
    return std::vector<double>(index, index + s);
}

std::unique_ptr<DenseTable> adjustByMovingAverage(std::span<const double> x,
                                                  std::span<double> adjusted,
                                                  std::span<double> factors, bool additive,
                                                  sample &smpl, const vstring &originalName,
                                                  const vstring &adjustedName)
{
    if (errorPending())
        return nullptr;
    const int s = smpl.periods;
    const int first = smpl.first();
    const int last = smpl.last();
    const auto periodOf = [&](int obs) {
        return smpl.frequency == freqQuarterly ? smpl.quarterOf(obs) - 1 : smpl.monthOf(obs) - 1;
    };
    const int firstPeriod = periodOf(first);
    double index[maxPeriods];
    if (!computeIndices(x, first, last, s, firstPeriod, additive, index))
        return nullptr;
    double year[maxPeriods];
    yearFrom(index, s, firstPeriod, year);
    if (additive)
        adjustRange<true>(x.data(), adjusted.data(), first, last, s, year);
    else
        adjustRange<false>(x.data(), adjusted.data(), first, last, s, year);
    if (!factors.empty()) {
        // Observation 0 falls in the period that lies first % s periods before the first's;
        // from there the factors repeat the year.
        yearFrom(index, s, ((firstPeriod - first) % s + s) % s, year);
        for (std::size_t obs = 0; obs < factors.size(); obs += static_cast<std::size_t>(s))
            std::memcpy(factors.data() + obs, year,
                        sizeof(double) *
                            std::min(static_cast<std::size_t>(s), factors.size() - obs));
    }

    auto table = std::make_unique<DenseTable>(3, s + 12, 100, true);
    table->setColumnWidth(0, 90);
    DenseTable::Fill fill(*table);
    int row = 0;
    table->writeStandardHeader(&smpl, row, false);
    table->setCStringWithFlags(
        0, row++, additive ? "Difference from Moving Average" : "Ratio to Moving Average", 0);
    table->setTextWithFlags(0, row++, "Original Series: " + originalName, 0);
    table->setTextWithFlags(0, row++, "Adjusted Series: " + adjustedName, 0);
    table->addDoubleRule(row++);
    table->setCStringWithFlags(0, row++, "Scaling Factors:", 0);
    table->addDoubleRule(row++);
    for (int j = 1; j <= s; ++j) {
        table->setNumberWithFlags(0, row, j, 5.0, 0);
        table->setNumberWithFlags(2, row++, index[j - 1], -9, cellCentred);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
