// date_axes.cpp: date axes labelled by frequency, with the label steps chosen against the room of
// an observation, and the bin axis of histograms labelled every few bins.
#include "graph/date_axes.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/graph.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace zolvin {

namespace {

// a modulo b, never negative (b > 0).
long long positiveModulo(long long a, long long b)
{
    // The remainder in C++ takes the sign of a, so -52 % 5 is -2; adding b turns that into 3, the
    // distance up to the next multiple of 5.
    const long long r = a % b;
    return r < 0 ? r + b : r;
}

// The number a step text gives (at least 1).
int stepCountOf(const char (&text)[16])
{
    // The array may be filled to its last character without a terminator, so strnlen bounds the
    // read at 16.
    const std::string_view view(text, strnlen(text, sizeof text));
    const double value = view.empty() ? naValue : toNumberLenient(view);
    // A step beyond a million units (a damaged or absurd text) is taken as a million.
    if (isNA(value) || value < 1)
        return 1;
    // A fraction is cut off, so 2.9 counts as 2; the cap is applied before the cast so that a huge
    // value cannot overflow the int.
    return value > 1e6 ? 1000000 : static_cast<int>(value);
}

} // namespace

// Walks the included runs of the sample and returns the units whose key differs from alignKey by a
// multiple of the step. With alignKey 1900 and a step of 5, an observation of 1952 gives a ticked
// key of 1955, and everything before 1955 is skipped in one search. The key function must never
// fall as the observation rises, since both searches rely on it. lastIndex receives the plot
// position of the last included observation, or -1 if there is none.
std::vector<AxisUnit> tickedAxisUnits(const sample &dates, bool slots, long long alignKey,
                                      int stepCount, const std::function<long long(int)> &key,
                                      int &lastIndex)
{
    const long long every = std::max(stepCount, 1);
    // The last observation of from..end whose key is below the bound, the key
    // of `from` being below it: strides that double from `from`, then halves.
    // The keys never fall, so a unit is found in steps of the log of its size.
    const auto lastBelow = [&key](int from, int end, long long bound) {
        // The key at low stays below the bound, and high is either end + 1 or an observation at or
        // past the bound. The 64-bit type keeps end + 1 and the doubled strides from overflowing.
        long long low = from, high = static_cast<long long>(end) + 1;
        // For a unit that ends at 9, with from 0 and a far end, the probes are 1, 3, 7 and 15; the
        // halving then narrows 7..15 through 11, 9 and 10 and stops at 9.
        for (long long stride = 1; low + stride <= end; stride *= 2) {
            if (key(static_cast<int>(low + stride)) >= bound) {
                high = low + stride;
                break;
            }
            low += stride;
        }
        while (high - low > 1) {
            const long long middle = low + (high - low) / 2;
            (key(static_cast<int>(middle)) < bound ? low : high) = middle;
        }
        return static_cast<int>(low);
    };
    std::vector<AxisUnit> units;
    int index = -1;
    const int last = dates.last();
    for (int runStart = dates.nextIncludedFrom(dates.first(), last); runStart <= last;) {
        const int runEnd = dates.includedRunEnd(runStart, last);
        // Positions do not advance over a gap of the sample on line graphs,
        // as the line plot draws the observation after a gap at the same x.
        if (index < 0)
            index = 0;
        else if (slots)
            ++index;
        // With included runs 0..9 and 20..29, the second run starts at position 10 with slots but
        // at 9 without them, where it shares the position of the last observation before the gap.
        const int runIndex = index;
        for (int obs = runStart; obs <= runEnd;) {
            const long long unit = key(obs);
            const long long ticked = unit + positiveModulo(alignKey - unit, every);
            if (ticked != unit) {
                // The key of obs is below the ticked key here, as the search requires. If no
                // observation of the run reaches that key, obs becomes runEnd + 1 and the inner
                // loop ends.
                obs = lastBelow(obs, runEnd, ticked) + 1;
                continue;
            }
            // Keys are whole numbers, so a bound of unit + 1 finds the last observation that still
            // has this key.
            const int unitEnd = lastBelow(obs, runEnd, unit + 1);
            const int count = unitEnd - obs + 1;
            // A unit the gap cut in two goes on.
            if (!units.empty() && units.back().key == unit)
                units.back().count += count;
            else
                units.push_back(AxisUnit{runIndex + (obs - runStart), obs, unit, count});
            obs = unitEnd + 1;
        }
        index = runIndex + (runEnd - runStart);
        if (runEnd >= last)
            break;
        runStart = dates.nextIncludedFrom(runEnd + 1, last);
    }
    lastIndex = index;
    return units;
}

// ---- TimeScaleObject ---------------------------------------------------------------

TimeScaleObject::TimeScaleObject(Graph &graph) : GraphObject(&graph), graph_(graph)
{
    layer = 0;
}

// The pointer refers to the label font inside the graph's own attributes, so it is valid only as
// long as they are.
const platform::LogicalFont *TimeScaleObject::fontRecord() const
{
    return &graph_.attributes().axis[2].labelFont;
}

// Nothing is deleted: tick mode 3 draws no ticks and the hidden flag drops the labels, then the
// layout is invalidated so that the change takes effect.
void TimeScaleObject::remove()
{
    AxisSettings &bottom = graph_.attributes().axis[2];
    bottom.ticks = 3;
    bottom.labelsHidden = 1;
    graph_.invalidateLayout();
}

// Computes the object's box in unzoomed units and marks the intervals as stale, so that the next
// draw chooses them again. The box reaches two digit widths beyond the frame on either side,
// leaving room for labels centred near its ends.
void TimeScaleObject::layout()
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    // This is set before the zoom test, so the intervals are renewed even when the box cannot be
    // computed; a zero zoom would otherwise be divided by below.
    pending = true;
    if (zx == 0 || zy == 0)
        return;
    createScaledFont(0);
    GraphDC &dc = device();
    const double zeroWidth = dc.textWidth("0") / zx;
    const double lineHeight = dc.lineHeight() / zy;
    releaseFont();
    x = static_cast<int>(-2 * zeroWidth);
    width = static_cast<int>(graph_.frameWidth() + 4 * zeroWidth);
    y = graph_.frameHeight();
    height = static_cast<int>(1.5 * lineHeight);
}

std::string TimeScaleObject::dateLabel(int obs, int style)
{
    const sample *dates = graph_.graphSample();
    if (!dates)
        return {};
    const int separator = graph_.attributes().dateSeparator;
    return dates->dateText(obs, style, separator, dateDisplayOptions().dayFirst ? 1 : 0)
        .toStdString();
}

// Estimates the width from the label of the first observation, in widths of "0": a digit counts 1,
// a capital 1.2 and other characters 0.65. A label "1990" gives 4, or 5.6 with the margin. The
// font created here is not released here; draw() does that once all levels are drawn.
double TimeScaleObject::labelWidth(int style, bool margin)
{
    const sample *dates = graph_.graphSample();
    GraphDC &dc = device();
    createScaledFont(0);
    const double zeroWidth = dc.textWidth("0");
    double sum = 0;
    // These two monthly styles use fixed widths, so the estimate does not depend on the month in
    // which the sample starts.
    if (dates && dates->frequency == freqMonthly && (style == 8 || style == 9))
        sum = style == 8 ? 7.3 : 5.3;
    else if (dates)
        for (char c : dateLabel(dates->first(), style))
            sum += std::isdigit(static_cast<unsigned char>(c))   ? 1.0
                   : std::isupper(static_cast<unsigned char>(c)) ? 1.2
                                                                 : 0.65;
    return (margin ? sum * 0.9 + 2 : sum) * zeroWidth;
}

// Numbers the unit that holds an observation: unit 0 is the year, 1 the period within the year and
// 2 the observation itself, so a smaller number means a coarser unit. March 1990 in monthly data
// has the period key 1990 * 12 + 2 = 23882. It needs a graph sample, and periodsPerYear_ must have
// been set by chooseIntervals().
long long TimeScaleObject::unitKey(int obs, int unit)
{
    const sample *dates = graph_.graphSample();
    basedate calendar = *dates;
    const std::int32_t *date = calendar.obsToDate(obs);
    if (dates->frequency == freqUndated) {
        const long long n = date[0];
        // Division truncates toward zero, so -3 / 5 and 3 / 5 are both 0; subtracting 1 for
        // negative numbers keeps the groups on either side of zero apart.
        return unit == 0 ? n / 125 - (n < 0) : unit == 1 ? n / 5 - (n < 0) : n;
    }
    if (unit == 0)
        return date[0];
    if (unit == 1)
        return static_cast<long long>(date[0]) * periodsPerYear_ + (date[1] - 1);
    return obs;
}

// Sets the key from which each level counts its steps. It must run after chooseIntervals() has
// filled the levels and periodsPerYear_, as both enter the keys.
void TimeScaleObject::alignStart()
{
    const sample *dates = graph_.graphSample();
    const GrAttributes &a = graph_.attributes();
    alignYear = 1900;
    alignPeriod = 1;
    if (!dates)
        return;
    const std::string_view text(a.dateTickStart, strnlen(a.dateTickStart, 16));
    bool converted = false;
    // Success is read from the error state after the call, which would tell nothing if an error
    // were already pending.
    if (!text.empty() && !errorPending()) {
        // The returned observation is not used; the call only tests whether the text is a date of
        // this sample.
        dates->textToObs(vstring(text));
        converted = !errorPending();
        // A start text that is no date of the sample is no failure: the
        // default alignment serves.
        if (!converted && !dropRecoverableError())
            return;
    }
    if (converted && intervalMode > 2) {
        int numbers[3] = {0, 1, 1};
        int count = 0;
        std::size_t k = 0;
        // Collects up to three runs of digits and skips whatever separates them, so "1990:3" gives
        // 1990 and 3.
        while (k < text.size() && count < 3) {
            if (!std::isdigit(static_cast<unsigned char>(text[k]))) {
                ++k;
                continue;
            }
            int value = 0;
            while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])))
                value = value * 10 + (text[k++] - '0');
            numbers[count++] = value;
        }
        // A year below 999 is taken as counted from 1900, so 85 becomes 1985; semiannual samples
        // keep the number as written.
        alignYear =
            numbers[0] < 999 && dates->frequency != freqSemiannual ? numbers[0] + 1900 : numbers[0];
        alignPeriod = count > 1 ? numbers[1] : 1;
    }
    // With quarterly data and a start of 1990:3 the period key is 1990 * 4 + 3 - 1 = 7962. Levels
    // that count observations are aligned to the first one of the sample.
    for (DateAxisLevel &level : levels) {
        if (level.unit == 0)
            level.alignKey = alignYear;
        else if (level.unit == 1)
            level.alignKey = static_cast<long long>(alignYear) * periodsPerYear_ + alignPeriod - 1;
        else
            level.alignKey = unitKey(dates->first(), 2);
    }
}

// Chooses unit, step and label style for the main level, then derives the coarser levels. In the
// automatic modes it compares the label width with the room of a step and moves to larger steps,
// or a coarser unit, until the label fits.
void TimeScaleObject::chooseIntervals()
{
    const sample *dates = graph_.graphSample();
    if (!dates)
        return;
    const GrAttributes &a = graph_.attributes();
    const int frequency = dates->frequency;
    // P is the number of periods in a year and S the number of observations in a period; for an
    // undated axis they give 25 groups of 5 observations.
    int P = dates->periods > 0 ? dates->periods : 1, S = 1;
    switch (frequency) {
    case freqWeekly:
        P = 12, S = 4;
        break;
    case freqFiveDay:
        P = 12, S = 22;
        break;
    case freqSevenDay:
        P = 12, S = 30;
        break;
    case freqUndated:
        P = 25, S = 5;
        break;
    default:
        break;
    }
    periodsPerYear_ = P;
    subPeriods_ = S;
    quarterable_ = frequency == freqMonthly || frequency == freqWeekly ||
                   frequency == freqFiveDay || frequency == freqSevenDay;
    // This is the finest unit the data has, and ticks are never placed on a finer one.
    ownUnit_ =
        frequency == freqAnnual ? 0
        : (frequency == freqQuarterly || frequency == freqMonthly || frequency == freqSemiannual)
            ? 1
            : 2;
    graph_.observationAxis(start, step, 0);
    const double v = step;
    // An attribute value of 0 becomes -1, which leaves the style to the choice below.
    dateStyle = a.dateFormat - 1;
    intervalMode = a.dateTickMode;
    const bool q = quarterable_;
    // With five-day data at 2 pixels per observation, a period has 2 * 22 = 44 pixels and a year 2
    // * 12 * 22 = 528.
    const auto roomOf = [&](int unit) { return unit == 0 ? v * P * S : unit == 1 ? v * S : v; };
    int U = ownUnit_, C = 1, style = 0;
    // U and C are captured by reference, so the same style may fit after either has changed;
    // update them before asking again.
    const auto fits = [&](int st) { return labelWidth(st, true) <= roomOf(U) * C; };

    if (intervalMode >= 2) {
        C = intervalMode == 2 ? 1 : stepCountOf(a.dateTickStep);
        if (intervalMode == 4)
            U = 0;
        else if (intervalMode == 6)
            U = 1;
        else if (intervalMode == 5) {
            U = 1;
            if (q)
                C *= 3;
        }
        // Smaller numbers are coarser units, so the minimum makes annual data use years even when
        // periods are asked for.
        U = std::min(U, ownUnit_);
        // Styles come in pairs of a long form and the next number as its short form, which is why
        // one increment is enough when the long one does not fit.
        style = U == 0 ? 2 : (U == 1 && q ? 6 : 0);
        if (!fits(style))
            ++style;
    } else {
        int longStyle = 0, shortStyle = 1;
        style = fits(0) ? 0 : 1;
        if (U == 2 && !fits(style)) {
            // The ratio tells how many observations one label covers: 48 pixels of label over 10
            // pixels of room give 4.8, hence steps of 5. From 6 upward the axis changes to
            // periods.
            const double r = labelWidth(style, true) / roomOf(U);
            if (r < 3)
                C = 2;
            else if (r < 6)
                C = 5;
            else {
                U = 1;
                longStyle = 6, shortStyle = 7;
                style = fits(6) ? 6 : 7;
            }
        }
        if (U > 0 && !fits(style)) {
            const double r = labelWidth(style, true) / (roomOf(U) * C);
            if (r >= 3.2) {
                if (r >= 6.2 || !q) {
                    // The unit is 1 at this point, so this moves to years. Unit 2 cannot arrive
                    // here, because its steps of 2 or 5 have already brought the ratio below 3.2.
                    --U;
                    C = 1;
                    longStyle = 2, shortStyle = 3;
                } else
                    C = 6;
            } else if (q) {
                C = 3;
                longStyle = 6, shortStyle = 7;
            } else
                C = 2;
            style = fits(longStyle) ? longStyle : shortStyle;
        }
        if (!fits(style)) {
            longStyle = 2, shortStyle = 3;
            style = fits(longStyle) ? longStyle : shortStyle;
            // The step grows until the labels fit; it stops short of overflowing, since a
            // step past every observation labels nothing more.
            for (int guard = 0; guard < 40 && !fits(style) && C <= INT_MAX / 25; ++guard) {
                const double r = labelWidth(style, true) / (roomOf(U) * C);
                // A ratio of 1.7 doubles the step, 3 multiplies it by 5, 7 by 10 and 12 by 25; a
                // ratio of 30 takes 10 first and 5 in the next round.
                C *= r < 2 ? 2 : r < 5 ? 5 : (r < 25 && r >= 10) ? 25 : 10;
            }
            // The growth was measured with the short form, and the larger step may now have room
            // for the long one.
            if (fits(longStyle))
                style = longStyle;
        }
        if (intervalMode == 1)
            style = 0;
    }
    if (dateStyle >= 0)
        style = dateStyle;

    // The levels: the chosen one, then the next coarser unit with longer ticks,
    // then years as interval labels under sub-periods.
    const double zy = graph_.zoomYPercent();
    const int tick = static_cast<int>(1.8 * zy + (graph_.thinPenWidth + 1) / 2 + 1.6);
    // The last member, the alignment key, is only a placeholder until alignStart() fills it in
    // below.
    levels[0] = DateAxisLevel{U, C, style, tick, true, true, 0};
    levels[1] = DateAxisLevel{};
    levels[2] = DateAxisLevel{};
    // Observation numbers have no coarser unit of their own: the groups of 5
    // and 125 an undated axis counts in get no level, neither labels (which
    // would only repeat the numbers of the row above) nor longer ticks (which
    // stood between two numbers, a stray mark under every period axis).
    const bool undated = frequency == freqUndated;
    const bool intervalLabels = !a.noIntervalLabels && !undated;
    if (U > 0 && !undated)
        levels[1] = DateAxisLevel{U - 1,          1, U - 1 == 0 ? 2 : (q ? 6 : 0), tick * 2, true,
                                  intervalLabels, 0};
    if (U == 2 && !undated)
        levels[2] = DateAxisLevel{0, 1, 2, tick * 2, true, intervalLabels, 0};
    labelTop = graph_.frameRect.bottom + static_cast<int>(4 * zy + (graph_.thinPenWidth + 1) / 2);
    alignStart();
    pending = false;
}

// Intervals are chosen here rather than in layout(), and only when a layout has made them stale or
// none have been chosen yet. Each labelled level gets its own row below the axis.
void TimeScaleObject::draw()
{
    if (errorPending() || !device().device() || !graph_.graphSample())
        return;
    if (pending || !levels[0].active)
        chooseIntervals();
    const auto labelledRow = [this](int level) {
        return levels[level].active && levels[level].labelled;
    };
    const int rows = labelledRow(2) ? 3 : labelledRow(1) ? 2 : 1;
    labelBottom = labelTop + rows * device().lineHeight();
    for (int level = 0; level < 3; ++level)
        drawLevel(level, level == 2);
    releaseFont();
}

// Draws the ticks, guide lines and labels of one level. Positions follow from the unit's index,
// not its observation number, so excluded observations take no room.
void TimeScaleObject::drawLevel(int level, bool last)
{
    DateAxisLevel &spec = levels[level];
    const sample *dates = graph_.graphSample();
    if (!spec.active || !dates || dates->included() == 0)
        return;
    const GrAttributes &a = graph_.attributes();
    const AxisSettings &bottom = a.axis[2];
    GraphDC &dc = device();
    platform::DeviceContext &device = *dc.device();
    createScaledFont(0);
    const int lineHeight = dc.lineHeight();

    // The units that get a tick, each with its first observation and its size.
    int index = -1;
    const std::vector<AxisUnit> units = tickedAxisUnits(
        *dates, graph_.isSlotKind(), spec.alignKey, spec.stepCount,
        [this, &spec](int obs) { return unitKey(obs, spec.unit); }, index);

    // Ticks at the boundaries of every step-th unit: before the first
    // observation of a unit wider than one observation or of a bar slot.
    const bool between = spec.unit < ownUnit_ || graph_.isSlotKind();
    const int row = level == 0 ? 0 : level;
    const int labelY = labelTop + row * lineHeight;
    const bool inside = bottom.ticks == 1;
    const bool minorHidden = level == 0 && levels[1].active && a.noMinorTicks;
    const double labelRoom = 1.1 * labelWidth(spec.style, false);
    // This lies far left of any plot position, so the first label always passes the distance test.
    double lastLabel = -1e9;
    device.selectPen(dc.sharedFramePen().pen());
    const bool onlyEnds = intervalMode == 1 && level == 0;
    const double outside = std::max(2.0, 1.5 * graph_.zoomXPercent());
    for (const AxisUnit &unit : units) {
        const double at = start + unit.index * step;
        // With start 100 and step 10, a unit at index 3 stands at 130, and its boundary tick falls
        // at 125.
        const int p = static_cast<int>(between ? at - step / 2 : at);
        // A boundary before the first observation of a line graph lies outside
        // the frame: like value ticks, only those just outside are drawn.
        const bool nearPlot =
            p >= graph_.plotRect.left - outside && p <= graph_.plotRect.right + outside;
        if (bottom.ticks != 3 && !minorHidden && nearPlot) {
            const int from = inside ? graph_.plotRect.bottom : graph_.frameRect.bottom;
            device.moveTo({p, from});
            device.lineTo({p, inside ? from - spec.tickLength : from + spec.tickLength});
        }
        if (last && bottom.grid)
            graph_.drawGuideLine(p, 0);
        if (!spec.labelled || bottom.labelsHidden || onlyEnds)
            continue;
        // The label is centred over all observations of the unit: 12 of them at a step of 10 put
        // it 55 pixels after the first.
        const double centre = at + (unit.count - 1) * step / 2;
        // The distance is measured from the last label actually drawn, so a skipped label does not
        // push out the next. This also thins labels whose style was set by the user and does not
        // fit.
        if (centre - lastLabel <= labelRoom)
            continue;
        dc.drawAlignedText(dateLabel(unit.obs, spec.style), static_cast<int>(centre), labelY, 2);
        lastLabel = centre;
    }
    if (onlyEnds && !bottom.labelsHidden) {
        dc.drawAlignedText(dateLabel(dates->first(), spec.style), static_cast<int>(start), labelY,
                           2);
        // index was set by tickedAxisUnits() to the position of the last included observation, so
        // the end label stands under the last point drawn.
        const double end = start + index * step;
        dc.drawAlignedText(dateLabel(dates->last(), spec.style), static_cast<int>(end), labelY, 2);
    }
}

// ---- UserScaleObject ---------------------------------------------------------------

UserScaleObject::UserScaleObject(Graph &graph, double start, double width, int count, int offset)
    : TimeScaleObject(graph), startValue(start), binWidth(width), binCount(count), binOffset(offset)
{
}

// Adds to the inherited box the number of decimals, the label width in characters and the distance
// between labelled bin values, which draw() then uses.
void UserScaleObject::layout()
{
    TimeScaleObject::layout();
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    // Decimals from the bin width's exponent, 1.1 characters each.
    const double magnitude = std::abs(binWidth);
    // A width of 0.05 gives ceil(1.301) = 2 decimals. The small subtraction keeps rounding in the
    // logarithm from adding a decimal to exact powers such as 0.01.
    decimals = magnitude > 0 && magnitude < 1
                   ? static_cast<int>(std::ceil(-std::log10(magnitude) - 1e-9))
                   : 0;
    // Widths above 1 that are not whole, such as 2.5, get one decimal.
    if (magnitude > 0 && decimals == 0 && std::abs(binWidth - std::round(binWidth)) > 1e-9)
        decimals = 1;
    const double end = startValue + binWidth * binCount;
    const auto digitsOf = [](double v) {
        const double whole = std::floor(std::abs(v));
        return whole >= 1 ? static_cast<int>(std::log10(whole)) + 1 : 1;
    };
    double chars = std::max(digitsOf(startValue), digitsOf(end)) + 1.001;
    if (startValue < 0)
        chars += 1;
    chars += 1.1 * decimals;
    labelChars = std::min(chars, 8.0);
    if (zx == 0)
        return;
    createScaledFont(0);
    const double zeroWidth = device().textWidth("0");
    releaseFont();
    const double frame = graph_.frameWidth() * zx;
    // Counts the bins one label spans: 4 characters at 6 pixels, with 20 bins on a 400 pixel
    // frame, need 5.2 * 6 * 20 / 400 = 1.56 bins, so every second bin is labelled.
    int u = static_cast<int>((labelChars * 1.05 + 1) * zeroWidth * binCount / frame) + 1;
    if (u > 1) {
        const bool unitBins = magnitude > 0.99 && magnitude < 1.01;
        // For bins of width 1 the step becomes 1, 2, 5 or a multiple of ten: 3 gives 5, 7 gives 10
        // and 12 gives 20.
        if (unitBins)
            u = u > 5 ? (u + 9) / 10 * 10 : (u > 2 ? 5 : u);
        else {
            // Other widths use even counts: 3 becomes 4, while 5 becomes 6 and then 10.
            u += u % 2;
            if (u > 5)
                u = 10;
        }
    }
    labelStep = u * binWidth;
}

// Draws one tick per position and labels those whose value is a multiple of labelStep, so layout()
// must have run first.
void UserScaleObject::draw()
{
    if (errorPending() || !device().device())
        return;
    const sample *dates = graph_.graphSample();
    const AxisSettings &bottom = graph_.attributes().axis[2];
    GraphDC &dc = device();
    platform::DeviceContext &device = *dc.device();
    createScaledFont(0);
    const double p = graph_.zoomYPercent();
    graph_.observationAxis(start, step, 0);
    const int frameBottom = graph_.frameRect.bottom;
    int t0 = frameBottom;
    int t1 = static_cast<int>((graph_.thinPenWidth + 1) * 0.5 + frameBottom + 3 * p);
    int labelY = static_cast<int>(t1 + 3 * p);
    if (bottom.ticks == 1) {
        // Mirrors the tick end to the other side of the frame's bottom edge, so the tick points
        // inward and the label can move closer.
        t1 = frameBottom - (t1 - frameBottom);
        labelY = static_cast<int>(frameBottom + 2 * p);
    } else if (bottom.ticks == 2)
        t0 = static_cast<int>(graph_.plotRect.bottom - 1.5 * p);
    const int positions = (dates ? dates->included() : 0) + binOffset;
    // The field format is packed into one number, width before the point and decimals after it: 6
    // characters with 2 decimals give 6.2.
    const double spec = labelChars + decimals / 10.0;
    device.selectPen(dc.sharedFramePen().pen());
    double value = startValue;
    const double width = std::abs(binWidth);
    for (int k = 0; k < positions; ++k, value += binWidth) {
        const int at = static_cast<int>(start + k * step);
        // Repeated addition leaves value slightly off, so anything within a tenth of a bin of a
        // multiple counts. With bins of 0.5 and a label step of 1, the value 2.0 gives a fraction
        // of 0.05, within the limit of 0.1, while 2.5 gives 0.55 and gets no label.
        const double ratio = (value + 0.1 * width) / labelStep;
        const bool labelled = ratio - std::floor(ratio) <= 0.2 * width / std::abs(labelStep);
        if (labelled && !bottom.labelsHidden)
            dc.drawAlignedText(
                formatNumberInField(value, static_cast<float>(spec)).trimmed().view(), at, labelY,
                2);
        if (bottom.ticks == 3)
            continue;
        // Labelled bins get longer ticks, except when ticks point inward.
        const int extra = labelled && bottom.ticks != 1 ? static_cast<int>(2.5 * p + 1) : 0;
        device.moveTo({at, t0});
        device.lineTo({at, t1 + extra});
    }
    releaseFont();
}

} // namespace zolvin
