// plotted_series.cpp: quantising a column into plot codes, the sequential reader, stacked values
// and the summary the scales read.
#include "graph/plotted_series.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "graph/axis_scales.h"
#include "graph/graph.h"
#include "numeric/matrix/vmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zolvin {

namespace {

// The step of a range of codes: (max - min) / 61439, or 1 when that is NA or not positive.
double codeStep(double minimum, double maximum)
{
    const double step = (maximum - minimum) / largestPlotCode;
    return isNA(step) || !(step > 0) ? 1.0 : step;
}

// The code of a value: floor((x - min) / step). The maximum always gets the
// largest code, however the division rounds (it may fall just short, as for
// 0 and 1.9, or just beyond, which would be the missing code).
std::uint16_t encode(double x, double minimum, double maximum, double step)
{
    if (x >= maximum && maximum > minimum)
        return largestPlotCode;
    const double q = std::floor((x - minimum) / step);
    if (!(q > 0))
        return 0;
    return static_cast<std::uint16_t>(q >= largestPlotCode ? largestPlotCode : q);
}

// Two observations side by side.
using Lanes = double __attribute__((vector_size(16)));
using LaneMarks = std::int64_t __attribute__((vector_size(16)));
using LaneCodes = std::int32_t __attribute__((vector_size(8)));

// The first pass over a stretch: its least and largest values, their sum in order and
// whether all are finite.
struct StretchSums {
    double low = 1e200;
    double high = -1e200;
    double sum = 0;
    bool finite = true;
};

// The first pass over the n values of count stretches side by side: each sum is one chain of
// additions, so that two of them run in the time of one. Whether all are finite needs no test
// of its own: an infinite value makes the least or the largest infinite, and a missing one
// (not a number) the sum, which finite values cannot make one.
template <int count> void sumStretches(const double *const *x, int n, StretchSums *sums)
{
    double low[count], high[count], sum[count];
    for (int c = 0; c < count; ++c) {
        low[c] = sums[c].low;
        high[c] = sums[c].high;
        sum[c] = sums[c].sum;
    }
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < count; ++c) {
            low[c] = std::min(low[c], x[c][k]);
            high[c] = std::max(high[c], x[c][k]);
            sum[c] += x[c][k];
        }
    for (int c = 0; c < count; ++c)
        sums[c] = {low[c], high[c], sum[c],
                   sums[c].finite && std::isfinite(low[c]) && std::isfinite(high[c]) &&
                       !std::isnan(sum[c])};
}

// The coding of a stretch: its summary and codes.
struct StretchCoding {
    const double *x;
    double minimum, maximum, step, mean;
    double squares;
    std::uint16_t *codes;
};

// The codes of the n values of count stretches, all finite and within their minimum ..
// maximum, as encode gives them, two at a time, with the sum of the squares of their distances
// from the mean added in order to squares (the codes' lanes run beside the chains of
// additions).
template <int count> void encodeStretches(int n, StretchCoding *codings)
{
    const Lanes largest = Lanes{} + static_cast<double>(largestPlotCode);
    const Lanes one = Lanes{} + 1.0;
    const double *x[count];
    double mean[count], squares[count];
    Lanes low[count], high[count], width[count];
    LaneMarks spread[count];
    std::uint16_t *codes[count];
    for (int c = 0; c < count; ++c) {
        const StretchCoding &coding = codings[c];
        x[c] = coding.x;
        mean[c] = coding.mean;
        squares[c] = coding.squares;
        low[c] = Lanes{} + coding.minimum;
        high[c] = Lanes{} + coding.maximum;
        width[c] = Lanes{} + coding.step;
        spread[c] = LaneMarks{} + (coding.maximum > coding.minimum ? -1 : 0);
        codes[c] = coding.codes;
    }
    int k = 0;
    for (; k + 2 <= n; k += 2)
        for (int c = 0; c < count; ++c) {
            const double d0 = x[c][k] - mean[c];
            squares[c] += d0 * d0;
            const double d1 = x[c][k + 1] - mean[c];
            squares[c] += d1 * d1;
            Lanes v;
            std::memcpy(&v, x[c] + k, sizeof v);
            // floor(q) for q in 1 .. largest: its truncation; 0 below 1; the largest code
            // from it on and for the maximum.
            const Lanes q = (v - low[c]) / width[c];
            const LaneMarks top = (q >= largest) | ((v >= high[c]) & spread[c]);
            const LaneMarks some = q >= one;
            const Lanes t = reinterpret_cast<Lanes>((reinterpret_cast<LaneMarks>(q) & some & ~top) |
                                                    (reinterpret_cast<LaneMarks>(largest) & top));
            const LaneCodes made = __builtin_convertvector(t, LaneCodes);
            codes[c][k] = static_cast<std::uint16_t>(made[0]);
            codes[c][k + 1] = static_cast<std::uint16_t>(made[1]);
        }
    for (int c = 0; c < count; ++c) {
        StretchCoding &coding = codings[c];
        if (k < n) {
            const double d = x[c][k] - mean[c];
            squares[c] += d * d;
            codes[c][k] = encode(x[c][k], coding.minimum, coding.maximum, coding.step);
        }
        coding.squares = squares[c];
    }
}

// Whether the flags are all set (not 0).
bool allIncluded(std::span<const std::int16_t> flags)
{
    std::int16_t none = 0;
    for (const std::int16_t flag : flags)
        none |= static_cast<std::int16_t>(flag == 0);
    return none == 0;
}

} // namespace

template <int count>
bool GrSeries::setFromStretches(GrSeries *const *series, const double *const *x)
{
    const int n = series[0]->valueCount;
    StretchSums sums[count];
    sumStretches<count>(x, n, sums);
    for (int c = 0; c < count; ++c)
        if (!sums[c].finite || n == 0)
            return false;
    StretchCoding codings[count];
    for (int c = 0; c < count; ++c) {
        GrSeries &s = *series[c];
        s.minimum = sums[c].low;
        s.maximum = sums[c].high;
        s.mean = sums[c].sum / n;
        s.base = s.minimum;
        s.step = codeStep(s.minimum, s.maximum);
        codings[c] = {x[c], s.minimum, s.maximum, s.step, s.mean, 0.0, s.values.get()};
    }
    encodeStretches<count>(n, codings);
    for (int c = 0; c < count; ++c) {
        GrSeries &s = *series[c];
        const double squares = codings[c].squares;
        s.deviation = squares == 0 ? 1.0 : std::sqrt(squares / (n > 1 ? n - 1 : 1));
        s.prepare();
    }
    return true;
}

void GrSeries::setFromMatrix(Graph &graph, const vmatrix &matrix, int column)
{
    std::vector<double> column_(static_cast<std::size_t>(matrix.rowCount()));
    for (int row = 0; row < matrix.rowCount(); ++row)
        column_[static_cast<std::size_t>(row)] = elementValue(matrix, column, row);
    setFromValues(graph, column_);
}

const double *GrSeries::startFromValues(Graph &graph, std::span<const double> data)
{
    owner = &graph;
    graphSample = graph.graphSample();
    valueCount = graph.observationCount;
    const int first = graphSample ? graphSample->first() : 0;
    const int last = graphSample ? graphSample->last() : -1;
    sampleSpan = last - first + 1;
    values = std::make_unique_for_overwrite<std::uint16_t[]>(
        static_cast<std::size_t>(std::max(valueCount, 0)));
    cursorObservation = cursorIndex = 4000000;
    if (!graphSample || first < 0 || valueCount != sampleSpan ||
        last >= static_cast<int>(data.size()))
        return nullptr;
    const std::span<const std::int16_t> included = graphSample->includeFlags();
    if (last >= static_cast<int>(included.size()) ||
        !allIncluded(included.subspan(static_cast<std::size_t>(first),
                                      static_cast<std::size_t>(sampleSpan))))
        return nullptr;
    return data.data() + first;
}

void GrSeries::setFromValues(Graph &graph, std::span<const double> data)
{
    GrSeries *self = this;
    const double *stretch = startFromValues(graph, data);
    if (!stretch || !setFromStretches<1>(&self, &stretch))
        setFromObservations(data);
}

void GrSeries::setPairFromValues(Graph &graph, GrSeries &first, GrSeries &second,
                                 std::span<const double> firstData,
                                 std::span<const double> secondData)
{
    GrSeries *const pair[2] = {&first, &second};
    const double *const stretches[2] = {first.startFromValues(graph, firstData),
                                        second.startFromValues(graph, secondData)};
    if (stretches[0] && stretches[1] && setFromStretches<2>(pair, stretches))
        return;
    if (!stretches[0] || !setFromStretches<1>(&pair[0], &stretches[0]))
        first.setFromObservations(firstData);
    if (!stretches[1] || !setFromStretches<1>(&pair[1], &stretches[1]))
        second.setFromObservations(secondData);
}

void GrSeries::setFromObservations(std::span<const double> data)
{
    const int first = graphSample ? graphSample->first() : 0;
    const int last = graphSample ? graphSample->last() : -1;
    // The include flags read once: a call per observation would cost more
    // than the values' own pass over a million observations.
    const std::span<const std::int16_t> included =
        graphSample ? graphSample->includeFlags() : std::span<const std::int16_t>();
    std::fill_n(values.get(), std::max(valueCount, 0), missingPlotCode);
    const auto isIn = [&](int obs) {
        return obs >= 0 && obs < static_cast<int>(included.size()) &&
               included[static_cast<std::size_t>(obs)] != 0;
    };
    const auto present = [&](int obs) {
        return isIn(obs) && obs < static_cast<int>(data.size()) &&
               !isNA(data[static_cast<std::size_t>(obs)]);
    };
    double low = 1e200, high = -1e200, sum = 0;
    int count = 0;
    for (int obs = first; graphSample && obs <= last; ++obs) {
        if (!present(obs))
            continue;
        const double x = data[static_cast<std::size_t>(obs)];
        low = std::min(low, x);
        high = std::max(high, x);
        sum += x;
        ++count;
    }
    if (count == 0) {
        minimum = maximum = mean = 61440.0;
        deviation = 1.0;
        prepare();
        return;
    }
    minimum = low;
    maximum = high;
    mean = sum / count;
    base = minimum;
    step = codeStep(minimum, maximum);
    double squares = 0;
    int k = 0;
    for (int obs = first; obs <= last && k < valueCount; ++obs) {
        if (!isIn(obs))
            continue;
        if (present(obs)) {
            const double x = data[static_cast<std::size_t>(obs)];
            squares += (x - mean) * (x - mean);
            values[k] = encode(x, minimum, maximum, step);
        }
        ++k;
    }
    deviation = squares == 0 ? 1.0 : std::sqrt(squares / (count > 1 ? count - 1 : 1));
    prepare();
}

void GrSeries::copyFrom(Graph &graph, const GrSeries &source)
{
    owner = &graph;
    graphSample = graph.graphSample();
    sampleSpan = source.sampleSpan;
    valueCount = source.valueCount;
    minimum = source.minimum;
    maximum = source.maximum;
    mean = source.mean;
    deviation = source.deviation;
    base = source.base;
    step = source.step;
    plainStep = source.plainStep;
    deviceScale = source.deviceScale;
    deviceOffset = source.deviceOffset;
    mode = source.mode;
    values = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(std::max(valueCount, 0)));
    for (int k = 0; k < valueCount; ++k)
        values[k] = source.code(k);
    cursorObservation = cursorIndex = 4000000;
}

void GrSeries::prepare()
{
    if (!owner)
        return;
    GrAttributes &record = owner->attributes();
    const int axisInUse = attributes ? attributes->axisInUse : 0;
    const int block = axisInUse >= 2 ? 2 : axisInUse;
    axis = &record.axis[block];
    base = minimum;
    step = plainStep = codeStep(minimum, maximum);
    mode = axis->transformsValues ? 4 : 0;
    if (record.stacked && block != 2)
        mode |= 1;
    else if (axis->scaleType == 3) {
        base = (minimum - mean) / deviation;
        step = ((maximum - minimum) / deviation) / largestPlotCode;
        mode = 2;
    }
    if (axis->scaleFactor != 0) {
        deviceOffset = axis->scaleFactor * base + axis->scaleOffset;
        deviceScale = step * axis->scaleFactor;
        if (deviceScale == 0)
            deviceScale = -1.0;
    }
}

int GrSeries::codeIndex(int observation)
{
    if (!graphSample || observation < graphSample->first() || observation > graphSample->last())
        return -1;
    if (observation < cursorObservation || cursorObservation == 4000000) {
        cursorObservation = graphSample->first();
        cursorIndex = 0;
    }
    while (cursorObservation < observation) {
        if (graphSample->isIncluded(cursorObservation))
            ++cursorIndex;
        ++cursorObservation;
    }
    return graphSample->isIncluded(observation) ? cursorIndex : -1;
}

double GrSeries::rawValue(int observation)
{
    const int k = codeIndex(observation);
    if (k < 0 || k >= valueCount || code(k) == missingPlotCode)
        return naValue;
    return code(k) * plainStep + minimum;
}

double GrSeries::value(int observation)
{
    const int k = codeIndex(observation);
    if (k < 0 || k >= valueCount || code(k) == missingPlotCode)
        return naValue;
    double v = code(k) * step + base;
    if (!(mode & 1) || !owner)
        return v;
    for (int i = 0; i < index; ++i) {
        GrSeries *earlier = owner->series(i);
        if (!earlier || !sharesAxisWith(*earlier))
            continue;
        const double below = earlier->rawValue(observation);
        if (!isNA(below))
            v += below;
    }
    return v;
}

std::int32_t GrSeries::deviceCoordinate(int observation)
{
    const int k = codeIndex(observation);
    if (k < 0 || k >= valueCount || code(k) == missingPlotCode)
        return missingDeviceCoordinate;
    if (!(mode & 5))
        return static_cast<std::int32_t>(code(k) * deviceScale + deviceOffset);
    const double v = value(observation);
    if (isNA(v) || !axis)
        return missingDeviceCoordinate;
    if (mode & 4)
        return axisValueToDevice(*axis, v);
    return static_cast<std::int32_t>(v * axis->scaleFactor + axis->scaleOffset);
}

double GrSeries::scaleMinimum() const
{
    if (mode & 1) {
        double low = minimum;
        for (int i = 0; owner && i < index; ++i) {
            const GrSeries *earlier = owner->series(i);
            if (earlier && sharesAxisWith(*earlier) && earlier->minimum != 61440.0)
                low += earlier->minimum;
        }
        return low;
    }
    if (mode & 2)
        return (minimum - mean) / deviation;
    return minimum;
}

double GrSeries::scaleMaximum() const
{
    if (mode & 1) {
        double high = maximum;
        for (int i = 0; owner && i < index; ++i) {
            const GrSeries *earlier = owner->series(i);
            if (earlier && sharesAxisWith(*earlier) && earlier->minimum != 61440.0)
                high += earlier->maximum;
        }
        return high;
    }
    if (mode & 2)
        return (maximum - mean) / deviation;
    return maximum;
}

} // namespace zolvin
