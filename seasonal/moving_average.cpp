// moving_average.cpp: the ratio-to and difference-from moving average methods.
#include "seasonal/moving_average.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"

#include <cmath>

namespace zolvin {

std::vector<double> seasonalIndices(std::span<const double> x, int first, int last, int s,
                                    int firstPeriod, bool additive)
{
    if (last - first + 1 < 4 * s) {
        setErrorCode(errSeasonalNeedsFourYears);
        return {};
    }
    const int h = s / 2;
    std::vector<double> sums(static_cast<std::size_t>(s), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(s), 0);
    // One pass over the centres of full windows, the period running round with them. A window
    // is its two half-weighted ends and the 2h - 1 values between; the inner sum slides along,
    // one value in and one out, and is summed afresh once a year so that rounding cannot
    // gather over a long series.
    const int inner = 2 * h - 1;
    const auto innerSum = [&](int c) {
        const double *w = x.data() + (c - h + 1);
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
    };
    int period = (firstPeriod + h) % s;
    double slide = 0.0;
    int sinceFresh = s;
    for (int c = first + h; c <= last - h; ++c) {
        if (sinceFresh == s) {
            slide = innerSum(c);
            sinceFresh = 0;
        } else {
            slide += x[c + h - 1] - x[c - h];
        }
        ++sinceFresh;
        const double window = slide + 0.5 * (x[c - h] + x[c + h]);
        if (additive) {
            sums[static_cast<std::size_t>(period)] += x[c] - window / s;
        } else {
            if (!(x[c] > 0.0) || !(window > 0.0)) {
                setErrorCode(errSeasonalNeedsPositive);
                return {};
            }
            sums[static_cast<std::size_t>(period)] += s * x[c] / window;
        }
        ++counts[static_cast<std::size_t>(period)];
        if (++period == s)
            period = 0;
    }
    std::vector<double> index(static_cast<std::size_t>(s), 0.0);
    for (int p = 0; p < s; ++p)
        index[static_cast<std::size_t>(p)] =
            sums[static_cast<std::size_t>(p)] / counts[static_cast<std::size_t>(p)];
    if (additive) {
        double mean = 0.0;
        for (double v : index)
            mean += v;
        mean /= s;
        for (double &v : index)
            v -= mean;
    } else {
        // The geometric mean through the logarithms: a product of twelve ratios stays far from
        // the range's ends, but the mean of logs is the more accurate road.
        double logs = 0.0;
        for (double v : index)
            logs += std::log(v);
        const double mean = std::exp(logs / s);
        for (double &v : index)
            v /= mean;
    }
    return index;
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
    const std::vector<double> index = seasonalIndices(x, first, last, s, periodOf(first), additive);
    if (index.empty())
        return nullptr;
    const int firstPeriod = periodOf(first);
    // The period of each observation runs round from the first's: no division per value.
    int period = firstPeriod;
    for (int i = first; i <= last; ++i) {
        const double f = index[static_cast<std::size_t>(period)];
        adjusted[static_cast<std::size_t>(i)] = additive ? x[i] - f : x[i] / f;
        if (++period == s)
            period = 0;
    }
    if (!factors.empty()) {
        // Observation 0 falls in the period that lies first % s periods before the first's.
        period = ((firstPeriod - first) % s + s) % s;
        for (double &f : factors) {
            f = index[static_cast<std::size_t>(period)];
            if (++period == s)
                period = 0;
        }
    }

    auto table = std::make_unique<DenseTable>(3, s + 12, 100, true);
    table->setColumnWidth(0, 90);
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
        table->setNumberWithFlags(2, row++, index[static_cast<std::size_t>(j - 1)], -9,
                                  cellCentred);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    if (errorPending())
        return nullptr;
    return table;
}

} // namespace zolvin
