// axis_scales.cpp: which series go on which axis, each value axis's range, tick step and label
// format, the transforms from values to device coordinates, and the drawing of value axes.
#include "graph/axis_scales.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/date_axes.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"
#include "graph/line_shade.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zolvin {

namespace {

// The block index of an axis number: 0 left, 1 right, 2 or more bottom.
int scaleBlockOf(int axis)
{
    // Turns the values of the series into axis ranges, ticks, labels and device coordinates.
    // rebuildScales settles which series use which axis, finds a range and tick step for every
    // value axis in use, and creates the objects that draw them; computeAxisTransforms then
    // derives a factor and an offset from the plot rectangle, which axisValueToDevice applies. The
    // results travel in the AxisSettings blocks of the graph's attributes, which the range,
    // transform and drawing steps share. The order matters: series counts before ranges, ranges
    // before transforms, and the series are prepared again whenever a block they read has changed.
    return axis <= 0 ? 0 : (axis == 1 ? 1 : 2);
}

// 10 to the power n.
double powerOfTen(int n)
{
    return std::pow(10.0, n);
}

// x times 10 to the power n, in two factors: 10^n alone overflows or
// underflows for the powers the smallest and largest values need.
double timesPowerOfTen(double x, int n)
{
    // The two exponents always add up to n, also for odd and negative n: 5 splits into 2 and 3, -5
    // into -2 and -3. For n = 400 the factors are 1e200 twice, where 1e400 would be infinite.
    return x * powerOfTen(n / 2) * powerOfTen(n - n / 2);
}

// Device coordinates beyond this lie far off any page; clamping there keeps
// them clear of the int range and of the missing-value mark.
constexpr double maxDeviceCoordinate = 1e8;

// A limit text of the block's label format, without the blanks around it.
void writeLimitText(char (&field)[16], double value, double format)
{
    // limitValue reads this text back later, so a limit stored this way is rounded to the decimals
    // of the axis labels.
    const vstring text = formatNumberInField(value, static_cast<float>(format)).trimmed();
    setFixedText(field, text.view());
}

// The number of a limit text; NA when it holds none.
double limitValue(const char (&field)[16])
{
    // strnlen stops at the size of the field, so a text that fills all 16 characters without an
    // end mark is still read within bounds.
    const std::string_view text(field, strnlen(field, sizeof field));
    return text.empty() ? naValue : toNumberLenient(text);
}

// Whether a series has no data to scale (its summary says so).
bool hasNoData(const GrSeries &series)
{
    return series.valueCount == 0 || series.minimum == 61440.0;
}

// The decimals the step needs, from the remainder of the step at the finest
// power of ten that leaves one.
int stepDecimals(double step, double q, int e, int decimals)
{
    // Starts one decimal place finer than e and moves to coarser powers until a remainder appears.
    // For step 0.05 and e = 2, f = 1000 and 100 give the whole numbers 50 and 5; f = 10 gives 0.5,
    // so v = 0.05. The cap at 300 keeps the power finite.
    double f = e < 1 ? 10.0 : powerOfTen(std::min(e + 1, 300));
    double v = 0;
    while (f >= 1 && std::isfinite(f)) {
        const double scaled = f * step / q;
        v = (scaled - std::floor(scaled)) / f;
        if (!(v < 1e-12))
            break;
        f /= 10;
    }
    // Turns the remainder into a count of decimals: 0.05 has the logarithm -1.3, cut to -1, less 1
    // is -2, so 2 decimals. The small addend is for exact powers: 0.1 gives -1, which must be cut
    // to 0 to yield 1 decimal and not 2. A whole step leaves v at 0 and decimals unchanged.
    if (v > 0 && !(v < 1e-12))
        decimals = std::max(decimals, std::abs(static_cast<int>(std::log10(v) + 2.5e-8) - 1));
    return decimals;
}

} // namespace

std::int32_t axisValueToDevice(const AxisSettings &block, double value)
{
    if (isNA(value))
        return missingDeviceCoordinate;
    if (block.scale.logAxis) {
        // Zero and negative values have no logarithm, so on a log axis they count as missing. The
        // natural logarithm must match the one used for the factor in computeAxisTransforms.
        if (value <= 0)
            return missingDeviceCoordinate;
        value = std::log(value);
    }
    // Clamped before the conversion: a value far off the axis lies off the
    // page, never at a wrapped coordinate.
    const double device = block.scaleFactor * value + block.scaleOffset + 0.001;
    // std::clamp lets a NaN through, and converting a NaN to an integer is undefined, so it has to
    // be caught before the cast.
    if (std::isnan(device))
        return missingDeviceCoordinate;
    // The cast cuts off the fraction. The 0.001 added above makes up for rounding: 99.9999 becomes
    // 100.0009 and lands on 100, not on 99.
    return static_cast<std::int32_t>(std::clamp(device, -maxDeviceCoordinate, maxDeviceCoordinate));
}

double tickWaste(double hi, double lo, double s)
{
    // Adds the empty space above hi and below lo when the range is stretched to multiples of s.
    // For 2 to 23, s = 5 wastes 2 + 2 = 4 and s = 4 wastes 1 + 2 = 3.
    return (s * std::ceil(hi / s) - hi) + (lo - s * std::floor(lo / s));
}

vstring axisLabelText(const AxisSettings &block, double value)
{
    return formatNumberInField(value, static_cast<float>(block.scale.labelFormat)).trimmedLeft();
}

// ---- Axes of the graph -------------------------------------------------------------

AxisSettings &Graph::axisSettings(int axis, bool substitute)
{
    GrAttributes &a = *attributes_;
    // With substitution, a side axis without series gets the block of the opposite side when both
    // sides are to be labelled. The result is a reference, so a caller that writes through it
    // changes the other side's settings.
    const int block = scaleBlockOf(axis);
    if (substitute && a.labelBothAxes && block < 2 && a.axis[block].seriesOnAxis == 0)
        return a.axis[1 - block];
    return a.axis[block];
}

bool Graph::hasTimeAxis() const
{
    switch (attributes_->graphType) {
    case graphTypeBarVariant:
        return false;
    case graphTypeLine:
    case graphTypeBar:
    case graphTypeMixedBarLine:
    case graphTypeHighLow:
    case graphTypeErrorBar:
    case graphTypeSpike:
    case graphTypeMixedSpike:
        return true;
    default:
        return isMultiple();
    }
}

bool Graph::sharesOneAxis() const
{
    const int type = attributes_->graphType;
    if (type == graphTypeHighLow || type == graphTypeErrorBar || type == graphTypeStackedBar ||
        type == graphTypeStackedLine || type == graphTypeBarVariant)
        return true;
    return attributes_->stacked && !attributes_->isGraphType(graphTypeXYLineStored);
}

bool Graph::isSlotKind() const
{
    // Kinds that place each observation in a group of slots; observationAxis takes its positions
    // from the bar geometry for them. Every kind in isBarKind is also listed here.
    const int type = attributes_->graphType;
    return type == graphTypeBar || type == graphTypeStackedBar || type == graphTypeBarVariant ||
           type == graphTypeMixedBarLine || type == graphTypeSpike || type == graphTypeMixedSpike ||
           type == graphTypeErrorBar || type == graphTypeHighLow;
}

bool Graph::isBarKind() const
{
    const int type = attributes_->graphType;
    return type == graphTypeBar || type == graphTypeStackedBar || type == graphTypeBarVariant ||
           type == graphTypeMixedBarLine;
}

bool Graph::hasDualAxes() const
{
    // Reads the counts that normaliseSeriesAxes fills in, so the answer is stale until that has
    // run after a change of axes.
    return attributes_->axis[0].seriesOnAxis > 0 && attributes_->axis[1].seriesOnAxis > 0;
}

void Graph::normaliseSeriesAxes(bool keep, int x)
{
    // axisInUse is 0 for left, 1 for right, and 2 or 3 for the two horizontal axes. The steps
    // below first put the horizontal axis right for the kind of graph, then apply a shared axis,
    // and count last, so that the counts match the final choice.
    GrAttributes &a = *attributes_;
    const int n = seriesCount;
    const auto entry = [&](int i) -> GrSeriesAttr & { return *a.seriesEntry(i, true); };
    const auto horizontal = [](int axis) { return axis == 2 || axis == 3; };
    const bool xyKind = a.isGraphType(graphTypeXYLineStored);

    if (isXYPairsGraph()) {
        // In the first pair, member b keeps its axis and its partner must take the crossing
        // direction. With x = -1 and both series on the left, b is 0 and series 1 moves to axis 2.
        // A partner already on 1 or 3 stays if that crosses.
        const int b = x < 0 ? 0 : x % 2;
        const int y = 1 - b;
        if (b < n && y < n) {
            if (horizontal(entry(b).axisInUse) && entry(y).axisInUse != 1)
                entry(y).axisInUse = 0;
            else if (!horizontal(entry(b).axisInUse) && entry(y).axisInUse != 3)
                entry(y).axisInUse = 2;
        }
        // e is the member of the first pair that lies on a horizontal axis. The same member of
        // every later pair copies it from the pair before, while the other members may stay left
        // or right but lose a horizontal axis.
        const int e = n > 0 && !horizontal(entry(0).axisInUse) ? 1 : 0;
        for (int i = e + 2; i < n; i += 2)
            entry(i).axisInUse = entry(i - 2).axisInUse;
        for (int i = (1 - e) + 2; i < n; i += 2)
            if (horizontal(entry(i).axisInUse))
                entry(i).axisInUse = 0;
    } else if (!xyKind) {
        // Graphs that are not XY cannot have a series on a horizontal axis, so such series go back
        // to the left one.
        for (int i = 0; i < n; ++i)
            if (horizontal(entry(i).axisInUse))
                entry(i).axisInUse = 0;
    } else {
        // On these graphs exactly one series may hold the horizontal axis. The first one found
        // keeps it, unless the series named by x also asks for it.
        int first = -1;
        for (int i = 0; i < n; ++i) {
            if (!horizontal(entry(i).axisInUse))
                continue;
            if (first < 0) {
                first = i;
                continue;
            }
            // A later series asking for the horizontal axis: the named X series keeps it.
            if (i == x) {
                entry(first).axisInUse = 0;
                first = i;
            } else
                entry(i).axisInUse = 0;
        }
        if (first < 0 && n > 0)
            entry(std::min(x == 0 ? 1 : 0, n - 1)).axisInUse = 2;
    }

    if (sharesOneAxis() && n > 0) {
        const int from = x < 0 ? 0 : std::min(x, n - 1);
        // The axis is copied out before the loop because the loop writes to the same entries. The
        // series named by x decides for all, or series 0 when none is named.
        const std::uint8_t axis = entry(from).axisInUse;
        for (int i = 0; i < n; ++i)
            entry(i).axisInUse = axis;
    }

    for (int block = 0; block < 3; ++block) {
        a.axis[block].seriesOnAxis = 0;
        a.axis[block].axisIndex = block;
    }
    // Both horizontal axes count in block 2. These counts tell the later steps which axes exist.
    for (int i = 0; i < n; ++i)
        ++a.axis[scaleBlockOf(entry(i).axisInUse)].seriesOnAxis;
    if (keep)
        for (int i = 0; i < n; ++i)
            entry(i).axisRequested = entry(i).axisInUse;

    // The interval modes a frequency allows.
    int largest = 7;
    // Each finer frequency allows more interval modes: up to 4 without a sample or for annual and
    // undated ones, 5 for quarterly, 6 for monthly, and 7 for the rest. A mode above the limit
    // falls back to 0.
    const int frequency = sample_ ? sample_->frequency : -1;
    if (!sample_ || frequency == freqAnnual || frequency == freqUndated)
        largest = 4;
    else if (frequency == freqQuarterly)
        largest = 5;
    else if (frequency == freqMonthly)
        largest = 6;
    if (a.dateTickMode > largest)
        a.dateTickMode = 0;
}

bool Graph::logScaleAllowed(int axis)
{
    const int block = scaleBlockOf(axis);
    for (int i = 0; i < seriesCount; ++i) {
        GrSeries *s = series(i);
        if (!s || !s->attributes || scaleBlockOf(s->attributes->axisInUse) != block ||
            hasNoData(*s))
            continue;
        // The smallest value must be at least 1e-20 and the largest at most 1e20 times as big: a
        // minimum of 0.001 allows a maximum up to 1e17. The negated comparison also refuses a NaN.
        const double low = s->scaleMinimum();
        if (!(low >= 1e-20) || s->scaleMaximum() > 1e20 * low)
            return false;
    }
    return true;
}

double Graph::axisLengthInches(int axis)
{
    if (scaleBlockOf(axis) == 2)
        return (frameWidth() / 72) * 0.01;
    // The frame is measured in 7200 units to the inch, so a height of 21600 is 300 hundredths, or
    // 3 inches. With two axes that do not cross, three quarters count, here 2.25 inches, because
    // splitDualAxes may squeeze each axis into part of the height. The minimum of 1 keeps later
    // divisions by the length away from zero.
    int hundredths = frameHeight() / 72;
    if (hasDualAxes() && !attributes_->dualScaleCrossing)
        hundredths = std::max(1, hundredths * 3 / 4);
    return hundredths * 0.01;
}

void Graph::rebuildScales()
{
    if (errorPending())
        return;
    GrAttributes &a = *attributes_;
    // Slots 0 to 2 hold the axes, and computeAxisRange looks for user lines and shades from slot 6
    // on, so the list has to reach that far before slots are set.
    growChildList(std::max(childCount(), 6));
    setChild(0, nullptr);
    setChild(1, nullptr);
    // A bin axis (histograms) is the view's own and stays.
    const bool binAxis = child(2) && child(2)->kind() == graphObjectUserScale;
    if (!isMultiple() && !binAxis)
        setChild(2, nullptr);
    // Must come before the ranges: it sets the axis each series uses and the count of series on
    // each axis, and the loops below skip an axis whose count is 0.
    normaliseSeriesAxes(false, -1);
    for (int i = 0; i < seriesCount; ++i)
        if (GrSeries *s = series(i))
            s->prepare();
    // Cleared once here; computeAxisRange sets it to 1 when one of the axes needs the drawing
    // clipped.
    clipToPlot = 0;
    if (a.graphType == graphTypePie)
        return;
    const bool time = hasTimeAxis();
    for (int axis = 0; axis < 3; ++axis)
        if (a.axis[axis].seriesOnAxis > 0 && !(axis == 2 && time))
            computeAxisRange(axis);
    if (errorPending())
        return;
    // Changes the finished ranges, so it has to follow the computation of both axes.
    if (hasDualAxes())
        alignDualAxes();
    for (int axis = 0; axis < 3; ++axis)
        if (a.axis[axis].seriesOnAxis > 0 && !(axis == 2 && time))
            setChild(axis, std::make_unique<DataScaleObject>(*this, axis));
    // A side without series still gets a scale object when both sides are labelled; it reads its
    // settings from the side that has them. computeAxisTransforms recognises it by this child.
    if (a.labelBothAxes)
        for (int axis = 0; axis < 2; ++axis)
            if (a.axis[axis].seriesOnAxis == 0 && a.axis[1 - axis].seriesOnAxis > 0)
                setChild(axis, std::make_unique<DataScaleObject>(*this, axis));
    if (time && !isMultiple() && !binAxis)
        setChild(2, std::make_unique<TimeScaleObject>(*this));
    // The series read their blocks again (stacked and log modes).
    for (int i = 0; i < seriesCount; ++i)
        if (GrSeries *s = series(i))
            s->prepare();
}

void Graph::computeAxisRange(int axis)
{
    if (errorPending())
        return;
    GrAttributes &a = *attributes_;
    const int blockIndex = scaleBlockOf(axis);
    AxisSettings &block = a.axis[blockIndex];
    // The search starts from the block's numeric limits. Limits of 1e200 and -1e200, as set at the
    // end of this method, lie the wrong way round, so that the first data value replaces them.
    double lo = block.minLimit, hi = block.maxLimit;

    // 1-2. Log switch, the user's limits, and the kind of range.
    bool log = block.scaleType == 2 && logScaleAllowed(axis);
    double umax = 0, umin = 0;
    if (block.rangeMode == 2) {
        umax = limitValue(block.maxText);
        umin = limitValue(block.minText);
        // A log axis cannot start at zero or below, so such a lower limit from the user turns the
        // log scale off.
        if (umin <= 0)
            log = false;
    }
    const bool xyKind = a.isGraphType(graphTypeXYLineStored);
    // The connection mode matters here only while the user's limits leave no range, that is while
    // umax and umin are equal.
    const int xy = xyKind && umax == umin ? a.xyConnection : 0;
    const bool minmax = block.rangeMode == 1;
    const bool automatic = !(umax > umin) && !minmax && xy < 2;

    // 3-4. Through zero, then the data of the series on the axis.
    if (block.scaleType == 1) {
        // This scale type takes zero into the range whatever the data are: 20 to 50 becomes 0 to
        // 50, and -8 to -3 becomes -8 to 0.
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    for (int i = 0; i < seriesCount; ++i) {
        GrSeries *s = series(i);
        if (!s || !s->attributes || scaleBlockOf(s->attributes->axisInUse) != blockIndex)
            continue;
        // Symbols and wide lines can stick out beyond the plot even when their values lie inside
        // the range, so they ask for clipping. A clear high bit in symbolByte means symbols are
        // drawn.
        if (!(s->attributes->symbolByte & 0x80) || s->attributes->widthIndex > 2)
            clipToPlot = 1;
        if (hasNoData(*s))
            continue;
        lo = std::min(lo, s->scaleMinimum());
        hi = std::max(hi, s->scaleMaximum());
    }
    // 5-6. No data; user lines and shades on the axis widen the range.
    if (lo > hi) {
        // lo still above hi means that nothing was found on the axis; this gives it a small range
        // around 1 so that the steps below have something to divide.
        lo = 0.9;
        hi = 1.1;
    }
    for (int slot = 6; slot < childCount(); ++slot) {
        auto *shade = dynamic_cast<DrawObj *>(child(slot));
        if (!shade || shade->timeAxis || scaleBlockOf(shade->axis) != blockIndex)
            continue;
        if (!isNA(shade->from)) {
            lo = std::min(lo, shade->from);
            hi = std::max(hi, shade->from);
        }
        if (!isNA(shade->to))
            hi = std::max(hi, shade->to);
    }
    // Kept from before the margins are added, to tell later whether the user's range cuts off real
    // data.
    const double dataLo = lo, dataHi = hi;
    // 7. Data limits; XY steps run over the unit range.
    if (minmax) {
        umin = lo;
        umax = hi;
    } else if (xy >= 2) {
        umin = 0;
        umax = 1;
    }
    // 8-10. Margins: fractions and percentages keep their top; the bottom
    // margin stops at zero on a linear axis.
    double fraction = 0.00001;
    if (automatic)
        fraction = isBarKind() ? (a.barLabelAbove ? 0.1 : 0.01) : 0.008;
    else if (minmax)
        fraction = 0;
    // Each end scaled on its own: hi - lo overflows for ranges near the
    // largest double.
    double m = hi * fraction - lo * fraction;
    // The top with its margin, held to the largest double. It is a trial value: keepTop refuses it
    // when the margin alone would carry a share up to 1 or a percentage up to 100. For 0.2 to
    // 0.995 the margin gives 1.0014, so hi stays 0.995 and no tick above 1 is needed.
    const double h2 = std::min(hi + m, std::numeric_limits<double>::max());
    const bool keepTop = lo >= 0 && ((hi <= 1 && h2 >= 1) || (hi <= 100 && h2 >= 100));
    if (!keepTop && hi * h2 > 0)
        hi = h2;
    // A margin sized for a linear range is far too big at the low end of a log axis. For 100 to
    // 10000 it would be 79.2; the log rule limits it to 3.75, and the bottom becomes about 96.25.
    if (log && lo > 0)
        m = std::min(m, std::exp(std::log(lo) + std::abs(0.008 * std::log(lo))) - lo);
    // The margin may not carry the bottom across zero. For 0.5 to 100 the trial bottom is about
    // -0.3, the product is negative, and a linear axis starts at 0; a log axis keeps its lo.
    const double l2 = std::max(lo - m, -std::numeric_limits<double>::max());
    if (lo * l2 > 0)
        lo = l2;
    else if (!log)
        lo = 0;
    // 11. The user's range; data outside it are clipped.
    if (!automatic && umax > umin) {
        // Compares the data without margins, so that a margin alone does not cause clipping.
        if (dataLo < umin || dataHi > umax)
            clipToPlot = 1;
        lo = umin;
        hi = umax;
    }
    // 12. A range of no width opens around its value.
    if (std::abs(hi - lo) <= std::abs(lo) * 1e-8 + std::numeric_limits<double>::min()) {
        // One constant value of 100 becomes 95 to 105, and -100 becomes -105 to -95. Zero has no
        // size to take a share of, so it gets -1 to 1.
        if (hi == 0) {
            lo = -1;
            hi = 1;
        } else {
            lo = hi > 0 ? 0.95 * hi : 1.05 * hi;
            hi = 2 * hi - lo;
        }
    }
    // 13. Ticks.
    block.axisIndex = blockIndex;
    // Set before chooseTickStep is called, which reads the log flag and the axis index from the
    // block.
    block.scale.logAxis = log ? 1 : 0;
    block.transformsValues = log ? 1 : 0;
    // Ranges near the largest double are chosen in units of 1e10 and scaled
    // back, so that no step, tick or span overflows; the label format does
    // not change with the unit.
    const double unit =
        std::max(std::abs(lo), std::abs(hi)) > 1e300 || !std::isfinite(hi - lo) ? 1e10 : 1.0;
    lo /= unit;
    hi /= unit;
    double firstTick = lo;
    double step = chooseTickStep(lo, hi, firstTick, block, automatic);
    if (unit != 1.0) {
        // Scaling back can pass the largest double again when a tick was rounded outwards, so the
        // results are clamped to finite values.
        const auto back = [unit](double value) {
            return std::clamp(value * unit, -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max());
        };
        lo = back(lo);
        hi = back(hi);
        firstTick = back(firstTick);
        step = back(step);
    }
    // 14. XY graphs leave room at both ends.
    if (xyKind && (a.indent || xy >= 2)) {
        // Five hundredths of an inch as a share of the axis. On a 5-inch axis f is 0.01, so a
        // linear range of 0 to 100 becomes -1 to 101.
        const double f = 0.05 / axisLengthInches(axis);
        if (log) {
            // On a log axis the same share is taken of the logarithmic length, so both ends move
            // by one common factor instead of one common distance.
            const double widen = std::exp(f * (std::log(hi) - std::log(lo)));
            lo /= widen;
            hi *= widen;
        } else {
            const double d = (xy >= 2 && minmax ? 0.08 : f) * (hi - lo);
            lo -= d;
            hi += d;
            // The added room may hold one more tick below the first; otherwise the ticks stay
            // where they were chosen.
            if (firstTick - step > lo)
                firstTick -= step;
        }
        if (block.scale.ratio == 0 && lo - 0.00001 * step > firstTick)
            firstTick += step;
    }
    // 15. Stored; numeric limits become limit texts.
    block.scale.top = hi;
    block.scale.firstTick = firstTick;
    block.scale.bottom = lo;
    block.scale.step = step;
    if (block.rangeMode == 3) {
        // Mode 3 is turned into mode 2: the computed range is written as the user's limit texts,
        // with the first tick as the lower one. The numeric limits are then set the wrong way
        // round so that they no longer widen the range of the data.
        block.rangeMode = 2;
        writeLimitText(block.maxText, hi, block.scale.labelFormat);
        writeLimitText(block.minText, firstTick, block.scale.labelFormat);
        block.minLimit = 1e200;
        block.maxLimit = -1e200;
    }
}

double Graph::chooseTickStep(double &lo, double &hi, double &firstTick, AxisSettings &block,
                             bool automatic)
{
    const bool log = block.scale.logAxis != 0;
    const bool horizontalAxis = block.axisIndex >= 2;
    // Works in units of 10 to the power -o and then picks 1, 2, 4 or 5 of them as the step. For an
    // automatic side axis of 3 inches from 0 to 1: o rises to 2 with 100 units, 33 per inch is too
    // many, o drops to 1 with 10 units, 3.3 per inch selects 2, and the step is 0.2.
    double length = axisLengthInches(block.axisIndex);
    // 1.
    if (log && (hi - lo) / lo > 2)
        return chooseLogTicks(lo, hi, firstTick, block, automatic);
    block.scale.firstLabelHidden = 0;
    // A ratio of 0 marks evenly spaced ticks; drawAxis then adds the step instead of multiplying.
    // A log axis over a narrow range takes this path too.
    block.scale.ratio = 0;
    firstTick = lo;
    // 2. The power of ten that gives at least four units per inch.
    int o = 0;
    double d = hi - lo;
    // The limit on o ends the loop when the range is so small that multiplying does not bring it
    // up to size.
    while (d < 4 * length && o < 400) {
        d *= 10;
        ++o;
    }
    // The number of whole units the range touches, counting units it covers only in part, since an
    // automatic range is stretched to whole ticks.
    const auto span = [&](int power) {
        return std::ceil(timesPowerOfTen(hi, power)) - std::floor(timesPowerOfTen(lo, power));
    };
    if (automatic)
        d = span(o);
    // 3-4. Units per inch; long labels on the horizontal axis need more room.
    const double c = log && (hi - lo) / lo > 1 ? 1.25 : 1.0;
    double used = length;
    double w = c * d / used;
    if (horizontalAxis) {
        // Labels run along a horizontal axis, so their length limits how many fit. A trial format
        // gives that length, and longer labels make the axis count as shorter: more than 7
        // characters halve it, more than 4 leave 0.625 of it.
        const int e = w > 10 ? o - 1 : o;
        computeLabelFormat(hi, lo, powerOfTen(-e), e, block);
        if (block.scale.labelLength > 7)
            used = length / 2;
        else if (block.scale.labelLength > 4)
            used = 0.625 * length;
        w = c * d / used;
    }
    // 5.
    while (w > 12 && o > -400) {
        --o;
        d = automatic ? span(o) : d / 10;
        w = c * d / used;
    }
    // 6. The multiplier that wastes least.
    int b = 1;
    if (w > 5) {
        // Between 4 and 5 units, one wins outright if it wastes less than half of what the other
        // does. Otherwise the density decides: 5 above 8 units per inch, else 4.
        const double e5 = tickWaste(hi, lo, 5 * powerOfTen(-o));
        const double e4 = tickWaste(hi, lo, 4 * powerOfTen(-o));
        if (2 * e5 < e4)
            b = 5;
        else if (2 * e4 < e5)
            b = 4;
        else
            b = w > 8 ? 5 : 4;
    } else
        b = w > 3 ? 2 : 1;
    // 7-8.
    const double step = b * powerOfTen(-o);
    // Rounds the start down to a multiple of the step. On a log axis this can give zero, which has
    // no logarithm, and the choice is then passed to chooseLogTicks.
    firstTick = step * std::floor(lo / step);
    const double topTick = step * std::ceil(hi / step);
    if (log && firstTick < 1e-30)
        return chooseLogTicks(lo, hi, firstTick, block, automatic);
    computeLabelFormat(topTick, firstTick, step, o, block);
    // 9.
    if (automatic) {
        // Only an automatic range is stretched to its ticks. For a fixed range the ends stay, and
        // a first tick that lies below lo moves up one step: with lo = 3 and step 5 it goes from 0
        // to 5.
        hi = topTick;
        if (log) {
            // Decides whether the tick below is close enough to serve as the bottom. For lo = 50
            // and hi = 100 with k = 0.3 the limit is about 40.6: a first tick of 45 becomes the
            // bottom, while for 40 the bottom moves just to about 48.6 and the tick falls outside.
            const double k = isBarKind() ? 0.425 : 0.3;
            if (std::exp(std::log(lo) * (1 + k) - std::log(hi) * k) < firstTick && firstTick > 0)
                lo = firstTick;
            else {
                const double j = isBarKind() ? 0.09 : 0.04;
                lo = std::exp(std::log(lo) * (1 + j) - std::log(hi) * j);
            }
        } else
            lo = firstTick;
    } else if (lo - 0.00001 * step > firstTick)
        firstTick += step;
    return step;
}

double Graph::chooseLogTicks(double &lo, double &hi, double &firstTick, AxisSettings &block,
                             bool automatic)
{
    // 1.
    block.scale.firstLabelHidden = 0;
    // Ticks here follow one another by a fixed factor. The method picks a start and a factor,
    // counts the ticks these give, and swaps the factor when there are too many or too few.
    firstTick = lo;
    double length = axisLengthInches(block.axisIndex);
    if (block.axisIndex >= 2) {
        computeLabelFormat(hi, lo, lo, 0, block);
        if (block.scale.labelLength > 7)
            length /= 2;
        else if (block.scale.labelLength > 4)
            length *= 0.625;
    }
    // 2. The start: 5, 4, 2 or 1 times the power of ten of lo.
    const int k = static_cast<int>(std::floor(std::log10(lo)));
    // The start is the largest of 1, 2, 4 or 5 times this power that does not exceed lo: for lo =
    // 300 the power is 100, the mantissa 3, and the start 200.
    const double power = powerOfTen(k);
    const double mantissa = lo / power;
    double start = power * (mantissa >= 5 ? 5 : mantissa >= 4 ? 4 : mantissa >= 2 ? 2 : 1);
    // 3. The ratio and the number of ticks it takes to reach hi.
    const double range = (hi - lo) / lo;
    // Aims at 2.5 ticks per inch, at most 20. On 3 inches u is 7.5: doubling covers a range up to
    // about 362 and is taken for it, and wider ranges use factors of 10, or 100 when even those
    // give too many.
    const double u = std::min(2.5 * length, 20.0);
    double r = std::pow(10.0, u + 1) < range ? 100 : (std::pow(2.0, u + 1) >= range ? 2 : 10);
    // Counts the ticks below hi; the limit of 1000 ends the loop should the product stop growing.
    const auto countTo = [&](double from, double factor) {
        int count = 0;
        for (double v = from; v < hi && count < 1000; v *= factor)
            ++count;
        return count;
    };
    int i = countTo(start, r);
    // 4. Powers of ten (or of its root) when they give a handier count.
    if (r != 2 || i > 4) {
        const double factor = r == 2 ? std::sqrt(10.0) : r;
        const int j = countTo(power, factor);
        if (!(i - (r == 2 ? 1 : 0) < j && j < 6)) {
            // A negative ratio means that every other tick goes without a label. For 1 to 100 on 3
            // inches, doubling gives 7 ticks and the root of ten gives 4, so r becomes -3.16:
            // ticks at 1, 3.16, 10, 31.6 and 100, with labels on 1, 10 and 100.
            const bool halves = r == 2 && j >= 2;
            start = power;
            r = halves ? -factor : factor;
            i = j;
        }
    }
    // 5. Few ticks of a whole ratio: its square root, labels on every other one.
    const double whole = std::abs(r);
    if (whole == std::floor(whole) && (i < 3 || length / std::max(i, 1) > 0.6)) {
        // The root puts one extra tick between two old ones, and the negative sign keeps the
        // labels on the old ones. With r = 10 and 4 ticks on 3 inches, the spacing of 0.75 inch is
        // above 0.6, so r becomes -3.16.
        r = std::sqrt(whole);
        if (i >= 2)
            r = -r;
    }
    // 6.
    if (std::abs(r) * start < lo && i > 2) {
        // The second tick is also below lo, so the first is dropped. With alternating labels the
        // new first tick is one that goes unlabelled, and the flag tells drawAxis to start with
        // the label off.
        if (r < 0)
            block.scale.firstLabelHidden = 1;
        start *= std::abs(r);
    }
    // 7.
    block.scale.ratio = r;
    double last = start;
    // The tolerance keeps rounding in the repeated product from adding a tick: a value a hair
    // under 100 counts as having reached 100.
    while (last < hi * (1 - 1e-12))
        last *= std::abs(r);
    computeLabelFormat(last, start, start, std::max(0, -k), block);
    if (automatic) {
        hi = last;
        lo = start;
    }
    // The start is returned as the step as well. drawAxis needs the two equal on such an axis,
    // because it gets the next tick from the step times the ratio.
    firstTick = start;
    return start;
}

void Graph::computeLabelFormat(double top, double first, double step, int e, AxisSettings &block)
{
    // Very large and very small axes are labelled in scaled form: q takes the power of ten out of
    // the numbers, so that digits and decimals are counted on what is left. The step's exponent e
    // no longer fits after that and is set to 0.
    double largest = std::max(std::abs(top), std::abs(first));
    double q = 1;
    if (largest > 1e7) {
        while (largest > 10) {
            largest /= 10;
            q *= 10;
        }
        e = 0;
    } else if (largest > 0 && (largest < 1e-6 || std::abs(step) < 1e-7)) {
        while (largest < 1) {
            largest *= 10;
            q /= 10;
        }
        e = 0;
    }
    // Two places are the least, one digit and one more in front, and larger numbers add theirs:
    // 100 has the logarithm 2 and gets 4.
    int digits = 2;
    for (double v : {std::abs(top) / q, std::abs(first) / q}) {
        const double whole = std::floor(v);
        if (whole >= 1)
            digits = std::max(digits, static_cast<int>(std::log10(whole)) + 2);
    }
    const int decimals = stepDecimals(step, q, e, 0);
    const int width = digits + decimals + (decimals > 0 ? 1 : 0);
    // Packs width and decimals into one number. For 0 to 1 in steps of 0.2 there are 2 digits, 1
    // decimal and the point, so the width is 4 and the format 4.1.
    block.scale.labelFormat = width + decimals / 10.0;
    block.scale.labelLength = width;
    if (q != 1) {
        block.scale.labelFormat = (decimals + 1) * 0.010001000100010001;
        // Scaled labels count as at least 8 characters, which is above the limit of 7 at which the
        // tick choice halves a horizontal axis.
        block.scale.labelLength = decimals + 8;
    }
}

void Graph::alignDualAxes()
{
    GrAttributes &a = *attributes_;
    if (!a.dualScaleCrossing)
        return;
    AxisSettings *blocks[2] = {&a.axis[0], &a.axis[1]};
    for (AxisSettings *block : blocks)
        if (block->scale.logAxis || block->rangeMode == 1 || block->rangeMode == 2)
            return;
    double k[2];
    for (int i = 0; i < 2; ++i) {
        const AxisScaleValues &s = blocks[i]->scale;
        // The number of steps on each axis. The factor just above 1 saves a quotient such as
        // 4.99999 from being rounded down to 4.
        k[i] = std::floor((s.top - s.bottom) * 1.00005 / s.step);
    }
    // The axis with fewer steps is extended until both have the same number. With equal counts the
    // loop below runs zero times.
    const int fewer = k[0] < k[1] ? 0 : 1;
    AxisScaleValues &s = blocks[fewer]->scale;
    // Grow at the top and the bottom in turn; an axis that ends at zero keeps
    // ending there and grows at its other end only.
    const double tolerance = 0.001 * s.step;
    const bool zeroAtBottom = std::abs(s.bottom) <= tolerance;
    const bool zeroAtTop = std::abs(s.top) <= tolerance;
    bool atTop = true;
    for (int n = static_cast<int>(k[1 - fewer] - k[fewer]); n > 0; --n) {
        // With 5 and 8 steps, the shorter axis gains three: top, bottom, top. If its bottom is
        // zero, all three go to the top, and if its top is zero, all three go to the bottom. The
        // first tick follows the bottom down.
        if (zeroAtBottom || (atTop && !zeroAtTop))
            s.top += s.step;
        else {
            s.bottom -= s.step;
            s.firstTick = s.bottom;
        }
        atTop = !atTop;
    }
}

void Graph::computeAxisTransforms()
{
    if (errorPending() || attributes_->graphType == graphTypePie)
        return;
    GrAttributes &a = *attributes_;
    for (int axis = 0; axis < 3; ++axis) {
        // An axis without series is passed over, unless it is a side axis for which rebuildScales
        // made a mirrored scale object.
        if (a.axis[axis].seriesOnAxis == 0 && !(axis < 2 && child(axis)))
            continue;
        AxisSettings &block = axisSettings(axis, true);
        if (axis == 2 && hasTimeAxis())
            continue;
        const bool horizontalAxis = axis == 2;
        const double start = horizontalAxis ? plotRect.left : plotRect.bottom;
        const double end = horizontalAxis ? plotRect.right : plotRect.top;
        double d = (end - start) * 1.00000001;
        // Inverting reverses the direction and measures from the top value. With the plot from 400
        // up to 100 and values 0 to 10, the factor is -30 and the offset 400; inverted they are 30
        // and 100, so that 0 lands on 100 and 10 on 400.
        if (block.invert)
            d = -d;
        const double bottom = block.scale.bottom, top = block.scale.top;
        const double reference = block.invert ? top : bottom;
        if (block.scale.logAxis) {
            // The factor applies to the natural logarithm of a value, the same one that
            // axisValueToDevice takes.
            block.scaleFactor = d / (std::log(top) - std::log(bottom));
            block.scaleOffset = start - std::log(reference) * block.scaleFactor;
        } else {
            block.scaleFactor = (d / 2) / (top / 2 - bottom / 2); // no overflow of top - bottom
            block.scaleOffset = start - reference * block.scaleFactor;
        }
        if (&block != &a.axis[axis] && a.axis[axis].seriesOnAxis == 0) {
            // A mirrored axis gets a copy of the transform in its own block too, for code that
            // reads that block directly.
            a.axis[axis].scaleFactor = block.scaleFactor;
            a.axis[axis].scaleOffset = block.scaleOffset;
        }
    }
    // The series must see the new factors before splitDualAxes, which asks them for device
    // coordinates.
    for (int i = 0; i < seriesCount; ++i)
        if (GrSeries *s = series(i))
            s->prepare();
    if (hasDualAxes() && !a.dualScaleCrossing && !isBarKind())
        splitDualAxes();
}

void Graph::splitDualAxes()
{
    const sample *dates = sample_.get();
    if (!dates)
        return;
    GrAttributes &a = *attributes_;
    // The gap allowed between a point on one axis and the neighbouring observation on the other;
    // it is taken off the comparison with neighbours below.
    const int g = static_cast<int>(2 * zoomYPercent());
    // The overlap: left-axis series (their highest point, the smallest y)
    // against right-axis series (their lowest point), observation by
    // observation and against the neighbours.
    bool any = false, havePrevious = false;
    long long overlap = 0;
    long long previousE = 0, previousF = 0;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        // -1 means that no point was found on that side. Coordinates of zero or less are skipped
        // further down, so a real point cannot be mistaken for it.
        long long e = -1, f = -1;
        for (int i = 0; i < seriesCount; ++i) {
            GrSeries *s = series(i);
            if (!s || !s->attributes || s->attributes->axisInUse > 1)
                continue;
            const std::int32_t y = s->deviceCoordinate(obs);
            if (y == missingDeviceCoordinate || y <= 0)
                continue;
            if (s->attributes->axisInUse == 0)
                e = e < 0 ? y : std::min<long long>(e, y);
            else
                f = std::max<long long>(f, y);
        }
        if (e < 0 || f < 0)
            continue;
        // Device y grows downwards, so a positive difference means that the right-axis points
        // reach below the top of the left-axis points: the two groups overlap by that many pixels.
        long long d = f - e;
        // Lines join neighbouring observations and can cross between them, so each side is also
        // compared with the other side's previous point.
        if (havePrevious)
            d = std::max({d, previousF - e - g, f - previousE - g});
        // The first difference is taken as it is, even when negative; starting from 0 would be the
        // same as claiming that the groups touch.
        overlap = any ? std::max(overlap, d) : d;
        any = true;
        havePrevious = true;
        previousE = e;
        previousF = f;
    }
    const double H = plotRect.bottom - plotRect.top;
    if (!any || overlap <= 0 || H <= 0)
        return;
    const double D = static_cast<double>(overlap);
    // Squeezing shrinks the overlap as well, to D x (H - shift) / H, and the shift must exceed
    // that by 7 zoomed units. Solving for the shift gives this formula. With H = 300, D = 100 and
    // zoom 1 it is 80: the overlap shrinks to 73.3 and a gap of 6.7 remains.
    const int shift = static_cast<int>((7 * zoomYPercent() + D) / (D / H + 1));
    const double band = H - shift;
    if (band <= 0)
        return;
    // y' = base + (y - B) x band / H, for y = scale x v + offset.
    const double k = band / H;
    const double B = plotRect.bottom;
    // The left axis stays on the plot's bottom and the right one is raised by the shift, so the
    // left group fills the lower band and the right group the upper.
    const double bases[2] = {B, B - shift};
    for (int axis = 0; axis < 2; ++axis) {
        AxisSettings &block = a.axis[axis];
        block.scaleOffset = bases[axis] + (block.scaleOffset - B) * k;
        block.scaleFactor *= k;
    }
    for (int i = 0; i < seriesCount; ++i)
        if (GrSeries *s = series(i))
            s->prepare();
}

void Graph::observationAxis(double &start, double &step, int offset)
{
    const double width = plotRect.right - plotRect.left;
    if (isSlotKind()) {
        // The observations stand where the bar plots draw their groups: a
        // group of slots after each gap; offset 1 gives the group's start.
        const BarGeometry g = barGeometry();
        // For 3 observations with 6 slots of width 10 a group is 20 wide, and with a gap of 5 the
        // step is 25. The first centre lies 15 past the indent, the first group's start 5 past it.
        const double group = observationCount > 0 ? g.slotWidth * g.slots / observationCount : 0;
        step = group + g.gap;
        start = plotRect.left + g.indent + g.gap + (offset ? 0 : group / 2);
        return;
    }
    // Counts intervals, one fewer than the observations shown. With a single observation it is 0,
    // and the step is then set to 0 instead of dividing by it.
    const int n = graphSample() ? sample_->included() - sample_->gaps() - 1 : observationCount - 1;
    const double margin = attributes_->indent ? std::floor(0.02 * width) : 0;
    const double even = thinPenWidth % 2 == 0 ? 1 : 0;
    step = n > 0 ? (plotRect.right + even - plotRect.left - 2 * margin) / n : 0;
    start = plotRect.left + margin;
}

// ---- DataScaleObject ---------------------------------------------------------------

DataScaleObject::DataScaleObject(Graph &graph, int axis)
    : GraphObject(&graph), graph_(graph), axis_(axis)
{
    layer = 0;
}

AxisSettings &DataScaleObject::block() const
{
    return graph_.axisSettings(axis_, true);
}

const platform::LogicalFont *DataScaleObject::fontRecord() const
{
    return &block().labelFont;
}

void DataScaleObject::remove()
{
    // Axes 2 and 3 share one block. rebuildScales creates the scale object again whenever the axis
    // has series, so the removal is recorded in the settings: 3 stands for no tick marks, and the
    // labels are hidden.
    AxisSettings &settings = graph_.attributes().axis[axis_ >= 2 ? 2 : axis_];
    settings.ticks = 3;
    settings.labelsHidden = 1;
    graph_.invalidateLayout();
}

void DataScaleObject::layout()
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    // The sizes below are divided by the zoom, so a zoom of zero has to leave the old layout as it
    // is.
    if (zx == 0 || zy == 0)
        return;
    createScaledFont(0);
    GraphDC &dc = device();
    // The font is measured at its zoomed size, and dividing by the zoom gives back the units in
    // which x, y, width and height are kept.
    const double lineHeight = dc.lineHeight() / zy;
    const double zeroWidth = dc.textWidth("0") / zx;
    releaseFont();
    const int graphWidth = graph_.frameWidth(), graphHeight = graph_.frameHeight();
    if (axis_ < 2) {
        const int length = block().scale.labelLength;
        // Side axes reserve room for the label length chosen with the ticks, but at least 3
        // digits, so short labels do not make the box too narrow.
        width = static_cast<int>((length >= 4 ? length : 3) * zeroWidth);
        x = axis_ == 0 ? -width : graphWidth;
        // The box starts a little above the frame and is one line taller, because the labels of
        // the end ticks stand around their ticks and reach past both ends.
        y = static_cast<int>(-0.6 * lineHeight);
        height = static_cast<int>(graphHeight + lineHeight);
        return;
    }
    x = static_cast<int>(-2 * zeroWidth);
    width = static_cast<int>(graphWidth + 4 * zeroWidth);
    y = axis_ == 3 ? static_cast<int>(-1.5 * lineHeight) : graphHeight;
    height = static_cast<int>(1.5 * lineHeight);
}

void DataScaleObject::drawAxis()
{
    if (errorPending())
        return;
    GraphDC &dc = device();
    if (!dc.device())
        return;
    const AxisSettings &settings = block();
    const AxisScaleValues &s = settings.scale;
    const bool horizontalAxis = axis_ >= 2;
    const double zx = graph_.zoomXPercent(), zy = graph_.zoomYPercent();
    const platform::Rect &plot = graph_.plotRect;
    const platform::Rect &frame = graph_.frameRect;
    // Selected before any text is measured, and released at the end of the method. The two early
    // returns stand before it, so they leave no font behind.
    createScaledFont(0);
    const int lineHeight = dc.lineHeight();
    const double q = dc.textWidth("0") / 4.0;
    const double c = (graph_.thinPenWidth + 1) / 2;
    // Tick lengths, 3.5 units plus about half the pen. tx is used on horizontal axes, where ticks
    // run up and down, and so takes the vertical zoom; ty is its counterpart for the side axes.
    const int tx = static_cast<int>(3.5 * zy + c), ty = static_cast<int>(3.5 * zx + c);
    const int ticks = settings.ticks;

    // 1. Tick ends and the label anchor.
    int t1 = 0, t2 = 0, anchor = 0, alignment = 2;
    switch (axis_) {
    case 2:
        // Mode 1 draws ticks inside the plot, mode 2 across its edge, and other modes outside.
        // Mode 3, without ticks, also takes the last branch, as the labels still need an anchor.
        if (ticks == 1) {
            t1 = plot.bottom;
            t2 = plot.bottom - tx - 1;
            anchor = static_cast<int>(frame.bottom + q + 1.5 * zy);
        } else {
            t1 = ticks == 2 ? plot.bottom - tx : frame.bottom;
            t2 = frame.bottom + tx + 1;
            anchor = static_cast<int>(t2 + 1.1 * zy);
        }
        break;
    case 3:
        if (ticks == 1) {
            t1 = plot.top - 1;
            t2 = plot.top + tx;
            anchor = static_cast<int>(frame.top - q - 1.5 * zy - lineHeight);
        } else {
            t1 = frame.top;
            t2 = static_cast<int>(frame.top - tx - 0.75 * zy);
            anchor = static_cast<int>(t2 - 0.35 * zy - lineHeight);
        }
        break;
    case 1:
        alignment = 0;
        if (ticks == 1) {
            t1 = plot.right;
            t2 = plot.right - ty - 1;
            anchor = static_cast<int>(frame.right + ty + q + 1 - 2 * zx);
        } else {
            t1 = ticks == 2 ? plot.right - ty - 1 : (frame.right + plot.right) / 2;
            t2 = frame.right + ty + 1;
            anchor = static_cast<int>(frame.right + ty + 1 + q + 1 + 1.5 * zx);
        }
        break;
    default:
        alignment = 1;
        if (ticks == 1) {
            t1 = plot.left - 1;
            t2 = plot.left + ty - 1;
            anchor = static_cast<int>(frame.left - q - ty + 1);
        } else {
            t1 = ticks == 2 ? plot.left + ty - 1 : (frame.left + plot.left) / 2;
            t2 = frame.left - ty;
            anchor = static_cast<int>(frame.left - ty - q - 0.75 * zx);
        }
        break;
    }

    // 2-3. The loop over tick values; fractions lose their leading zero.
    platform::DeviceContext &device = *dc.device();
    device.selectPen(dc.sharedFramePen().pen());
    double step = s.step;
    const double eps = step * 0.000005;
    // Applies when both ends of the axis are below 0.99 in size; a label of 1 or more among them
    // would make the shortened ones look uneven.
    bool dropZero = std::abs(s.firstTick) < 0.99 && std::abs(s.top) < 0.99;
    const double outside = std::max(2.0, 1.5 * (horizontalAxis ? zx : zy));
    // Far above the page, so that the first label cannot be refused for being too close to a
    // previous one.
    int lastLabelled = -1000000;
    bool labelOn = !s.firstLabelHidden;
    bool first = true;
    // An axis near the largest double can overflow a tick value to infinity, or
    // have a step below the values' spacing: the loop ends on a value that is
    // no number or does not move, and after a count no readable axis exceeds.
    constexpr int mostTicks = 10000;
    int tickCount = 0;
    for (double v = s.firstTick; v <= s.top + eps && step > 0 && std::isfinite(v) &&
                                 tickCount < mostTicks;
         first = false, ++tickCount) {
        // Repeated adding can leave a tiny remainder where zero is meant, which would be printed
        // as such; it is replaced by a plain 0.
        const double value = std::abs(v) < eps ? 0 : v;
        std::string label = axisLabelText(settings, value).toStdString();
        // A label with an exponent switches the shortening off for the rest of the axis as well.
        if (label.find_first_of("Ee") != std::string::npos)
            dropZero = false;
        if (dropZero) {
            // "0.5" becomes ".5", and "-0.5" becomes "-.5" with its sign kept.
            if (label.rfind("0.", 0) == 0)
                label.erase(0, 1);
            else if (label.rfind("-0.", 0) == 0)
                label.erase(1, 1);
        }
        // The first tick is moved slightly up and the others slightly down, towards the inside of
        // the range, so that rounding does not push an end tick over the edge.
        const int p = axisValueToDevice(settings, first ? v + eps : v - eps);
        const bool labelShown = !settings.labelsHidden && labelOn;
        if (horizontalAxis) {
            if (p >= plot.left - outside && p <= plot.right + outside) {
                if (labelShown)
                    dc.drawAlignedText(label, p, anchor, 2);
                // Ticks inside the plot are left out within 3 pixels of its ends, where they would
                // merge with the frame.
                if (ticks != 3 && (ticks != 1 || (p > plot.left + 3 && p < plot.right - 3))) {
                    device.moveTo({p, t1});
                    device.lineTo({p, t2});
                }
                if (settings.grid)
                    graph_.drawGuideLine(p, 0);
            }
        } else if (p >= plot.top - outside && p <= plot.bottom + outside) {
            // Labels on a side axis need more than a line's height between them. The position is
            // remembered only when a label is really drawn, so a skipped label does not push out
            // the next one.
            if (labelShown && std::abs(p - lastLabelled) > lineHeight) {
                dc.drawAlignedText(label, anchor, p - (2 * lineHeight / 3 - 1), alignment);
                lastLabelled = p;
            }
            if (ticks != 3 && (ticks != 1 || (p > plot.top + 3 && p < plot.bottom - 3))) {
                device.moveTo({t1, p});
                device.lineTo({t2, p});
            }
            if (settings.grid)
                graph_.drawGuideLine(0, p);
        }
        // 5. The next tick: times the ratio on a log axis.
        if (s.ratio != 0) {
            // Moves by the ratio without a separate start: with v and step both 1 and a ratio of
            // 10, v becomes 0 + 10 and step 10, then 0 + 100. A negative ratio also switches the
            // labels on and off in turn.
            v = (v - step) + step * std::abs(s.ratio);
            step *= std::abs(s.ratio);
            if (s.ratio < 0)
                labelOn = !labelOn;
        } else {
            const double next = v + step;
            if (!(next > v))
                break;
            v = next;
        }
    }

    // 6. The zero line.
    if (settings.zeroLine && !s.logAxis) {
        // A log axis has no zero and was ruled out above. Within 2 pixels of the plot's ends the
        // line is left out, since the frame is already there.
        const int p = axisValueToDevice(settings, 0.0);
        device.selectPen(dc.sharedFramePen().pen());
        if (horizontalAxis && p > plot.left + 2 && p < plot.right - 2) {
            device.moveTo({p, plot.top});
            device.lineTo({p, plot.bottom});
        } else if (!horizontalAxis && p > plot.top + 2 && p < plot.bottom - 2) {
            device.moveTo({plot.left, p});
            device.lineTo({plot.right, p});
        }
    }
    releaseFont();
}

} // namespace zolvin
