// plots.cpp: the plot of each graph type inside the plot rectangle: line, bar and mixed bar-line,
// spike, error bar, high-low, XY, XY pairs and pie plots, over the slot geometry of bar kinds.
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/axis_scales.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Draws a graph's observations in device units inside plotRect, with drawPlot choosing the method
// by graph type. Each plot method walks the included observations and mostly uses the device
// coordinates that the series supply, so scales, plotRect and axis transforms must be ready
// beforehand; pie slices are sized from the values themselves. The kinds built on slots share
// barGeometry, and the two mixed kinds draw their first series as bars or spikes and hand the rest
// to drawLinePlot. All of them change the pen, brush or background mode of one shared device, so
// the frame pen is selected again at the end.
constexpr double plotPi = 3.141592654;

// A value that has no place on the device is marked by one reserved coordinate. It must be tested
// before any arithmetic, or it would be drawn as a real position.
bool isMissingCoordinate(std::int32_t y)
{
    return y == missingDeviceCoordinate;
}

// Selects the graph's frame pen on the device.
void selectFramePen(GraphDC &dc)
{
    if (dc.device())
        dc.device()->selectPen(dc.sharedFramePen().pen());
}

// A pie slice inside the box from the radial at angle `from` counterclockwise
// to the radial at angle `to` (radians), filled with the selected brush.
void drawPieSlice(platform::DeviceContext &device, const platform::Rect &box, double from,
                  double to)
{
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // An end angle that isn't past the start is moved on by whole turns, so the sweep below is
    // positive.
    while (to <= from)
        to += 2 * plotPi;
    // The centre is the first corner of the polygon, which makes the closed outline a slice and
    // not just a segment cut off by a chord.
    std::vector<platform::Point> points{
        {static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))}};
    // The arc gets about 96 steps for a full turn and never fewer than two. A quarter slice has a
    // share of 0.25, which gives 24 + 1 = 25 steps, so small slices stay cheap and large ones stay
    // round.
    const int steps = std::max(2, static_cast<int>((to - from) / (2 * plotPi) * 96) + 1);
    for (int k = 0; k <= steps; ++k) {
        const double t = from + (to - from) * k / steps;
        // The sine is subtracted because device y grows downwards while angles run
        // counterclockwise.
        points.push_back({static_cast<int>(std::lround(cx + std::cos(t) * rx)),
                          static_cast<int>(std::lround(cy - std::sin(t) * ry))});
    }
    device.polygon(points);
}

// The points of a solid line without symbols, drawn as one polyline per run
// of present values: the same line as its segments one by one, at the cost of
// one device call (repeated points, many to a device unit on long series,
// are dropped).
class PolylineRun {
public:
    PolylineRun(platform::DeviceContext &device, bool active) : device_(device), active_(active) {}
    // Draws the last run when the object goes out of scope, so a series that ends on a present
    // value needs no flush of its own.
    ~PolylineRun() { flush(); }
    bool active() const { return active_; }
    void add(int x, int y)
    {
        const platform::Point p{x, y};
        if (points_.empty() || !(points_.back() == p))
            points_.push_back(p);
    }
    void flush()
    {
        // A run with a single point has no segment and draws nothing. The points are cleared
        // either way, so the next run can't be joined to this one.
        if (points_.size() >= 2)
            device_.polyline(points_);
        points_.clear();
    }

private:
    platform::DeviceContext &device_;
    bool active_;
    std::vector<platform::Point> points_;
};

} // namespace

StyleScale Graph::styleScale()
{
    StyleScale scale;
    scale.unitsPerPointX = zoomXPercent();
    scale.unitsPerPointY = zoomYPercent();
    // Colour needs both sides to agree: a device that shows colour and a graph whose attributes
    // ask for it.
    scale.colourInUse = device().colour() != 0 && attributes_->useColour != 0;
    scale.solidAlways = attributes_->solidAlways != 0;
    scale.patternAlways = attributes_->patternAlways != 0;
    return scale;
}

Graph::BarGeometry Graph::barGeometry()
{
    // Divides the plot width into slots of equal width, with a gap before each observation and one
    // after the last when the bars are spaced. Callers add gap before an observation and slotWidth
    // after each slot, starting from plotRect.left + indent.
    BarGeometry g;
    const GrAttributes &a = *attributes_;
    const int type = a.graphType;
    const int n = observationCount;
    const double width = plotRect.right - plotRect.left;
    // 1-3.
    g.slots = n;
    g.spaced = (a.spaceBars || type == graphTypeHighLow || type == graphTypeErrorBar) &&
               type != graphTypeSpike;
    // These kinds put all series of an observation into one slot. The others give each series a
    // slot, so 6 observations of 2 series take 12 slots.
    const bool grouped = a.stacked || type == graphTypeStackedBar || type == graphTypeMixedSpike ||
                         type == graphTypeMixedBarLine || type == graphTypeHighLow ||
                         type == graphTypeErrorBar;
    if (!grouped)
        g.slots = n * drawnSeriesCount;
    // For planning, a gap counts as half a slot, and n observations have n + 1 gaps: 12 slots over
    // 6 observations give 12 + 3.5 = 15.5.
    double c = g.slots + (g.spaced ? (n + 1) * 0.5 : 0);
    // Spacing is dropped when a counted slot would be narrower than 5 units. With 100 slots over
    // 100 observations c is 150.5, so a width of 700 gives 140 < 150.5 and the slots become 7 wide
    // without gaps.
    if (0.2 * width < c) {
        g.spaced = false;
        c = g.slots;
    }
    // 4-6.
    if (!g.spaced && a.indent)
        g.indent = static_cast<int>(std::floor(0.02 * width));
    // With no observation there are no slots: nothing is drawn.
    g.slotWidth = n > 0 && c > 0 ? (width - 2 * g.indent) / c : 0;
    // Whole slot widths keep spaced bars equally wide after truncation. Slots of 2 units or less
    // keep their fraction, since cutting it would lose too much of the width.
    if (g.spaced && g.slotWidth > 2)
        g.slotWidth = std::floor(g.slotWidth);
    // What the rounding of the slots left over goes into the gaps. Width 240 with 12 slots and 7
    // gaps gives a slot of 15 and a gap of 60.1 / 7 = 8.59. The extra 0.1 keeps rounding errors in
    // the running x from truncating to one unit less.
    if (g.spaced && n > 0)
        g.gap = (width - g.slots * g.slotWidth + 0.1) / (n + 1);
    return g;
}

void Graph::drawPlot()
{
    // A pending error, a graph made of several graphs, no sample or no device each mean that there
    // is nothing to plot, and the device is left untouched.
    if (errorPending() || isMultiple() || !sample_ || !device().device())
        return;
    // The clip must be cleared again after the switch, or whatever is drawn later outside the plot
    // rectangle would be cut off.
    if (clipToPlot)
        device().setClipRect(plotRect);
    switch (attributes_->graphType) {
    case graphTypeXYLineStored:
    case graphTypeXYLine:
    case graphTypeScatter:
        drawXYPlot();
        break;
    case graphTypeXYPairs:
    case graphTypeScatterPairs:
        drawXYPairsPlot();
        break;
    case graphTypePie:
        drawPiePlot();
        break;
    case graphTypeLine:
    case graphTypeStackedLine:
        drawLinePlot(0);
        break;
    case graphTypeBar:
    case graphTypeMixedBarLine:
    case graphTypeStackedBar:
    case graphTypeBarVariant:
        drawBarPlot();
        break;
    case graphTypeSpike:
    case graphTypeMixedSpike:
        drawSpikePlot();
        break;
    case graphTypeErrorBar:
        drawErrorBarPlot();
        break;
    case graphTypeHighLow:
        drawHighLowPlot();
        break;
    // Any other type draws no plot, but the clip and the pen are still put back below.
    default:
        break;
    }
    if (clipToPlot)
        device().clearClip();
    // The plot methods leave pens of their own selected, and code that draws next relies on the
    // frame pen.
    selectFramePen(device());
}

void Graph::drawLinePlot(double offset)
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    if (!dates || !dc.device() || dates->included() == 0)
        return;
    // A pass with output disabled only lays the graph out; lines measure
    // nothing, so the observations need not be walked.
    if (!dc.outputEnabled())
        return;
    const int type = attributes_->graphType;
    const double width = plotRect.right - plotRect.left;
    // 1-2. Indent and step; one observation has no step.
    const double b =
        attributes_->indent && type != graphTypeMixedBarLine && type != graphTypeMixedSpike
            ? std::trunc(0.02 * width)
            : 0;
    // The points on the two sides of a gap share one x, so a gap costs a step. Ten included
    // observations with one gap make 10 - 1 - 1 = 8 steps, and a width of 240 gives 30 units each.
    const int steps = dates->included() - dates->gaps() - 1;
    const double f = steps > 0 ? (width - 2 * offset - 2 * b) / steps : 0;
    const StyleScale scale = styleScale();
    platform::DeviceContext &device = *dc.device();
    // A positive offset comes from the mixed kinds, whose series 0 is already drawn as bars or
    // spikes; the lines then start with series 1.
    const int firstSeries = offset > 0 ? 1 : 0;
    for (int i = firstSeries; i < drawnSeriesCount; ++i) {
        GrSeries *plotted = series(i);
        if (!plotted || !plotted->attributes)
            continue;
        GraphLine line(dc, scale, styleOf(*plotted->attributes), false);
        // Only a plain solid stroke can be collected into a polyline; symbols, patterns or several
        // strokes need the point-by-point path. Declared after line, the run is flushed at the end
        // of the series while line still exists.
        PolylineRun run(device, line.solid() && line.lineOn() && !line.symbolOn() &&
                                    line.strokeCount() == 1 && dc.outputEnabled());
        // The position is kept as a double and truncated only for drawing, so the fractions of f
        // don't add up to a drift along a long series.
        double m = offset + plotRect.left + b;
        bool penDown = false;
        for (int obs = dates->first(); obs <= dates->last(); ++obs) {
            if (!dates->isIncluded(obs))
                continue;
            const std::int32_t y = plotted->deviceCoordinate(obs);
            const int x = static_cast<int>(m);
            // A missing value breaks the line but keeps its place: m still moves on below, so
            // later points stay under their own dates.
            if (isMissingCoordinate(y)) {
                penDown = false;
                run.flush();
            } else if (run.active()) {
                run.add(x, y);
                penDown = true;
            } else if (!penDown) {
                // A point that starts a stretch has no segment leading to it, so its symbol is
                // drawn here.
                if (line.symbolOn())
                    line.drawSymbolAt(x, y);
                line.moveTo(x, y);
                penDown = true;
            } else
                line.segmentTo(x, y);
            if (obs >= dates->last())
                continue;
            if (dates->isIncluded(obs + 1)) {
                m += f;
                continue;
            }
            // A gap: the divider at the last point before it; the next
            // included observation is drawn at the same x.
            penDown = false;
            run.flush();
            // One divider for each gap is enough, so only the first drawn series draws it, and the
            // line's own pen is selected again for the points that follow.
            if (i == firstSeries) {
                selectFramePen(dc);
                device.moveTo({x, plotRect.top});
                device.lineTo({x, plotRect.bottom});
                device.selectPen(
                    platform::Pen{platform::PenStyle::solid, line.penWidth(), line.colour()});
            }
        }
    }
}

void Graph::drawBarPlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    if (!dates || !dc.device() || observationCount == 0)
        return;
    const GrAttributes &a = *attributes_;
    const int type = a.graphType;
    const BarGeometry g = barGeometry();
    const bool stacked = a.stacked || type == graphTypeStackedBar;
    // In the mixed kind only series 0 becomes bars; the lines follow in step 7.
    const int barSeries =
        type == graphTypeMixedBarLine ? std::min(1, drawnSeriesCount) : drawnSeriesCount;
    GrSeries *first = series(0);
    if (!first || !first->axis)
        return;
    platform::DeviceContext &device = *dc.device();
    const StyleScale scale = styleScale();
    device.setBackgroundMode(platform::BackgroundMode::opaque);
    // The outline is about half the thin pen but at least one unit: a thin pen of 1 gives 1, and 5
    // gives 3.
    const platform::Pen outline{platform::PenStyle::solid, thinPenWidth / 2 + 1, 0};
    const platform::Pen previousPen = device.selectPen(outline);
    const AxisSettings &axis0 = *first->axis;
    const bool dual = hasDualAxes() && type != graphTypeMixedBarLine;

    // 2. Bar labels, sized from the slot and the axis's label format.
    const bool labels = a.barLabelAbove || a.barLabelInside;
    double format = axis0.scale.labelFormat;
    FontSlot labelFont;
    int labelHeight = 0;
    if (labels) {
        double smaller = format;
        // With two axes the wider format decides the font size, so labels of both axes fit their
        // slots, while the smaller one must still be positive for labels to appear at all.
        if (dual) {
            const double other = a.axis[1].scale.labelFormat;
            format = std::max(format, other);
            smaller = std::min(axis0.scale.labelFormat, other);
        }
        // The whole part of the format serves as the number of characters to fit. A slot of 30
        // with format 4.1 gives d = 4 and a height of 40.5 / 4, cut to 10; a format without a
        // fraction counts one character more, except for special kind 3.
        int d = static_cast<int>(std::trunc(format));
        if (format == std::trunc(format) && a.specialKind != 3)
            ++d;
        const int height = d > 0 ? std::abs(static_cast<int>(1.35 * g.slotWidth / d)) : 0;
        // Below 3 units the text would be unreadable, so no font is made, and the later test of
        // labelFont.filled then skips the labels.
        if (height > 2 && smaller > 0) {
            platform::LogicalFont font = a.textFont;
            font.height = -height;
            font.width = 0;
            setFontObject(labelFont, font, &dc);
            dc.measureFont();
            labelHeight = dc.lineHeight();
        }
    }

    // 3. The zero line.
    const bool zeroAxis = !dual || type == graphTypeMixedBarLine || type == graphTypeMixedSpike;
    // The product is zero or negative exactly when the scale's ends have different signs or one of
    // them is zero, that is when zero lies on the axis.
    const bool zeroInside = axis0.scale.bottom * axis0.scale.top <= 0;
    const int zeroY = axisValueToDevice(axis0, 0.0);
    if (zeroAxis && zeroInside && !isMissingCoordinate(zeroY)) {
        device.moveTo({plotRect.left, zeroY});
        device.lineTo({plotRect.right, zeroY});
    }

    // 4-5. The bars.
    std::vector<std::unique_ptr<GraphBar>> fills;
    // One fill for each bar series is made before the walk and reused for every observation. A
    // series without a style entry still gets a GraphBar, so the indexes of fills match the
    // series.
    for (int j = 0; j < barSeries; ++j) {
        auto bar = std::make_unique<GraphBar>(dc);
        const GrSeriesAttr *entry = a.seriesEntry(barStyleSeries(j));
        if (entry)
            bar->set(entry->fillColour, static_cast<std::int8_t>(entry->greyShade),
                     static_cast<std::int8_t>(entry->hatch), scale.colourInUse);
        fills.push_back(std::move(bar));
    }
    device.selectPen(outline);
    // A bar is one unit wider than its slot, so neighbouring bars share an edge. The minimum of 3
    // keeps very narrow bars visible, at the price of overlap.
    const int barWidth = std::max(3, static_cast<int>(g.slotWidth + 1));
    const double zx = zoomXPercent(), zy = zoomYPercent();
    // Keeps the foot of a bar inside the plot when zero lies off the scale.
    const auto clampY = [&](double y) {
        return static_cast<int>(std::clamp(y, double(plotRect.top), double(plotRect.bottom)));
    };
    double x = plotRect.left + g.indent;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        x += g.gap;
        // Each stack starts afresh at the zero line, or at the bottom of the plot when zero has no
        // coordinate.
        int stackTop = clampY(isMissingCoordinate(zeroY) ? plotRect.bottom : zeroY);
        for (int j = 0; j < barSeries; ++j) {
            GrSeries *plotted = series(j);
            const std::int32_t y =
                plotted ? plotted->deviceCoordinate(obs) : missingDeviceCoordinate;
            if (!plotted || isMissingCoordinate(y)) {
                // Side by side, a missing bar leaves its slot empty so the others keep their
                // places. In a stack the next series simply starts where the last present one
                // ended.
                if (!stacked)
                    x += g.slotWidth;
                continue;
            }
            int base = 0;
            // A stacked bar runs from the coordinate of the series before it to its own, so the
            // coordinates are taken as running totals. Side by side, bars start at zero; with two
            // axes they start at the bottom of the plot, since the zeros of the axes need not
            // coincide.
            if (stacked)
                base = stackTop;
            else if (!dual || type == graphTypeMixedBarLine)
                base = plotted->axis && plotted->axis->transformsValues
                           ? plotRect.bottom
                           : axisValueToDevice(*plotted->axis, 0.0);
            else
                base = plotRect.bottom;
            base = clampY(base);
            const int top = std::min<int>(base, y), bottom = std::max<int>(base, y);
            // A bar of no height is left out, but its label is still drawn below.
            if (top != bottom) {
                // On a printer the area is first painted white, so a fill that leaves parts open
                // shows white there and not what lies behind the bar.
                if (dc.printing()) {
                    GraphBar white(dc);
                    white.set(platform::rgb(255, 255, 255), 0, 0, true);
                    white.fill(static_cast<int>(x), top, static_cast<int>(x) + barWidth,
                               bottom + 1);
                }
                fills[static_cast<std::size_t>(j)]->fill(
                    static_cast<int>(x), top, static_cast<int>(x) + barWidth, bottom + 1);
                device.selectPen(outline);
            }
            if (labelFont.filled) {
                const double value = plotted->value(obs);
                const double spec =
                    plotted->axis->scale.labelFormat + (a.specialKind == 3 ? 1 : 2.1);
                const vstring text = formatNumberInField(value, static_cast<float>(spec)).trimmed();
                const int centre = static_cast<int>(x + g.slotWidth / 2);
                int ty = 0;
                // Labels stand beyond the end of the bar, two points away: above it for zero and
                // positive values, below it for negative ones.
                if (a.barLabelAbove)
                    ty = value >= 0 ? static_cast<int>(top - labelHeight - 2 * zy)
                                    : static_cast<int>(bottom + 2 * zy + 1);
                else {
                    // Inside the bar the label keeps 3 points plus a quarter of its height from
                    // the end: one unit to the point and a height of 12 give 3 + 3 + 1 = 7.
                    const int inset = static_cast<int>(std::trunc(3 * zy + 0.25 * labelHeight)) + 1;
                    ty = value > 0 ? top + inset : bottom - labelHeight - inset;
                    // Half of what the text and its small margin leave free in the slot. With a
                    // slot of 30, text 18 wide and zx = 1 this is 4, so the white box is 22 wide
                    // and the text stays readable on a dark fill.
                    const int free = static_cast<int>(
                        (g.slotWidth - dc.textWidth(text.view()) - 3 * zx - 1) / 2);
                    device.fillRect(platform::Rect{static_cast<int>(x) + free,
                                                   static_cast<int>(ty - zy),
                                                   static_cast<int>(x + g.slotWidth) - free,
                                                   static_cast<int>(ty + labelHeight + zy)},
                                    platform::solidBrush(platform::rgb(255, 255, 255)));
                }
                dc.drawAlignedText(text.view(), centre, ty, 2);
            }
            // The next series of the stack starts here. A stack moves x on only once for each
            // observation, after the loop over the series.
            if (stacked)
                stackTop = clampY(y);
            else
                x += g.slotWidth;
        }
        if (stacked)
            x += g.slotWidth;
    }
    // 6.
    if (labelFont.filled)
        releaseGdiObject(labelFont, &dc);
    device.setBackgroundMode(platform::BackgroundMode::transparent);
    device.selectPen(previousPen);
    // The fills are let go before the line series are drawn on the same device.
    fills.clear();
    // 7. The line series of the mixed kind through the bar centres.
    if (type == graphTypeMixedBarLine && drawnSeriesCount > 1)
        drawLinePlot(g.slotWidth / 2 + g.gap + g.indent);
}

void Graph::drawSpikePlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    if (!dates || !dc.device() || observationCount == 0)
        return;
    const int type = attributes_->graphType;
    const BarGeometry g = barGeometry();
    // As with mixed bars, the mixed kind draws only its first series here and leaves the others to
    // drawLinePlot.
    const int spiked =
        type == graphTypeMixedSpike ? std::min(1, drawnSeriesCount) : drawnSeriesCount;
    platform::DeviceContext &device = *dc.device();
    device.setBackgroundMode(platform::BackgroundMode::opaque);
    const StyleScale scale = styleScale();
    GrSeries *first = series(0);
    if (!first || !first->axis)
        return;
    const bool dual = hasDualAxes() && type != graphTypeMixedSpike;
    const bool zeroInside = first->axis->scale.bottom * first->axis->scale.top <= 0;
    if ((!dual || type == graphTypeMixedSpike) && zeroInside) {
        const int zeroY = axisValueToDevice(*first->axis, 0.0);
        device.selectPen(platform::Pen{platform::PenStyle::solid, thinPenWidth / 2 + 1, 0});
        device.moveTo({plotRect.left, zeroY});
        device.lineTo({plotRect.right, zeroY});
    }
    std::vector<std::unique_ptr<GraphLine>> lines;
    for (int i = 0; i < spiked; ++i) {
        const GrSeriesAttr *entry = series(i) ? series(i)->attributes : nullptr;
        // A series without style attributes keeps an empty place, so the index in lines still
        // equals the series number.
        lines.push_back(entry ? std::make_unique<GraphLine>(dc, scale, styleOf(*entry), false)
                              : nullptr);
    }
    // Starts half a slot in, so x is the centre of a slot and not its left edge as in the bar
    // plot.
    double x = plotRect.left + g.indent + g.slotWidth / 2;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        x += g.gap;
        for (int i = 0; i < spiked; ++i) {
            GrSeries *plotted = series(i);
            GraphLine *line = lines[static_cast<std::size_t>(i)].get();
            const std::int32_t y =
                plotted ? plotted->deviceCoordinate(obs) : missingDeviceCoordinate;
            if (line && !isMissingCoordinate(y)) {
                // A spike stands on zero only where its own axis shows zero and the axes aren't
                // dual; otherwise it rises from the bottom of the plot.
                const bool zeroOk = (!dual || type == graphTypeMixedSpike) &&
                                    plotted->axis->scale.bottom * plotted->axis->scale.top <= 0;
                int base = zeroOk ? axisValueToDevice(*plotted->axis, 0.0) : plotRect.bottom;
                base = std::clamp(base, plotRect.top, plotRect.bottom);
                // Holds the spike back from its base by about a third of the pen width, so thick
                // pens don't paint over the zero line. With a pen of 5 and a base at 200, u is 2:
                // a point at 150 is drawn from 150 to 198, one at 250 from 203 to 250.
                const int u = (line->penWidth() + 1) / 3;
                const int from = base < y ? base + u + 1 : y;
                const int to = base < y ? y : base - u;
                const int px = static_cast<int>(x);
                if (line->lineOn() && from != to) {
                    // The series take turns within each observation on one device, so the pen has
                    // to be selected for every spike.
                    device.selectPen(
                        platform::Pen{platform::PenStyle::solid, line->penWidth(), line->colour()});
                    line->moveTo(px, from);
                    line->lineTo(px, to);
                }
                if (line->symbolOn())
                    line->drawSymbolAt(px, y);
            }
            x += g.slotWidth;
        }
        if (spiked == 0)
            x += g.slotWidth;
    }
    lines.clear();
    device.setBackgroundMode(platform::BackgroundMode::transparent);
    if (type == graphTypeMixedSpike && drawnSeriesCount > 1)
        drawLinePlot(g.slotWidth / 2 + g.gap + g.indent);
}

void Graph::drawErrorBarPlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    GrSeries *first = series(0);
    if (!dates || !dc.device() || observationCount == 0 || !first || !first->attributes)
        return;
    const BarGeometry g = barGeometry();
    const int half = static_cast<int>(0.5 * g.slotWidth);
    const StyleScale scale = styleScale();
    GraphLine line(dc, scale, styleOf(*first->attributes), false);
    GrSeries *second = series(1);
    // The third series is optional and supplies the value marked by a symbol between the caps.
    GrSeries *third = drawnSeriesCount >= 3 ? series(2) : nullptr;
    const bool inverted = first->axis && first->axis->invert;
    double x = plotRect.left + g.indent;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        x += g.gap;
        // Here 0 stands for an end that isn't there, so the tests below need only compare with 0.
        const auto at = [&](GrSeries *s) {
            const std::int32_t y = s ? s->deviceCoordinate(obs) : missingDeviceCoordinate;
            return isMissingCoordinate(y) ? 0 : y;
        };
        int p = at(first), q = at(second);
        // On an inverted axis the larger value lies lower on the device. The swap keeps p as the
        // upper end, which the test p < q relies on.
        if (inverted)
            std::swap(p, q);
        const int px = static_cast<int>(x), w = static_cast<int>(g.slotWidth);
        // 3. Caps; 4. the bar, or stubs from the caps.
        if (p != 0) {
            line.moveTo(px, p);
            line.lineTo(px + w, p);
        }
        if (q != 0) {
            line.moveTo(px, q);
            line.lineTo(px + w, q);
        }
        // With both ends present and in order, one line joins the caps. Otherwise each end that
        // exists gets a stub of half a slot, down from p and up from q, which shows that its
        // partner is missing or out of order.
        if (p != 0 && p < q) {
            line.moveTo(px + half, p);
            line.lineTo(px + half, q);
        } else {
            if (p != 0) {
                line.moveTo(px + half, p);
                line.lineTo(px + half, p + half);
            }
            if (q != 0) {
                line.moveTo(px + half, q);
                line.lineTo(px + half, q - half);
            }
        }
        const std::int32_t e = third ? third->deviceCoordinate(obs) : missingDeviceCoordinate;
        if (third && !isMissingCoordinate(e)) {
            // The mark has a GraphLine of its own, which takes width and symbol from the first
            // series but not its colour, and clears the top bit of the symbol byte.
            GraphLine mark(dc, scale, 0, lineWidthFromIndex(first->attributes->widthIndex), 0,
                           static_cast<std::uint8_t>(first->attributes->symbolByte & 0x7F), false);
            mark.drawSymbolAt(px + half, e);
        }
        x += g.slotWidth;
    }
}

void Graph::drawHighLowPlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    GrSeries *first = series(0);
    if (!dates || !dc.device() || observationCount == 0 || !first || !first->attributes)
        return;
    const BarGeometry g = barGeometry();
    // Rounds half a slot up, so a slot of 9 gives 5 and the stroke stands at px + 5.
    const int half = static_cast<int>(std::trunc((g.slotWidth + 1) * 0.5));
    GraphLine line(dc, styleScale(), styleOf(*first->attributes), false);
    GrSeries *second = series(1);
    GrSeries *openSeries = drawnSeriesCount >= 4 ? series(2) : nullptr;
    // With four series the third is the open and the fourth the close. With three the last is the
    // close and there is no open tick; with two only the high-low stroke is drawn.
    GrSeries *closeSeries = drawnSeriesCount >= 4   ? series(3)
                            : drawnSeriesCount == 3 ? series(2)
                                                    : nullptr;
    const bool inverted = first->axis && first->axis->invert;
    double x = plotRect.left + g.indent;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        x += g.gap;
        const auto at = [&](GrSeries *s) {
            const std::int32_t y = s ? s->deviceCoordinate(obs) : missingDeviceCoordinate;
            return isMissingCoordinate(y) ? 0 : y;
        };
        // As in the error bar plot, 0 means absent and an inverted axis swaps the ends, so that
        // high is the upper one on the device.
        int high = at(first), low = at(second);
        if (inverted)
            std::swap(high, low);
        const int px = static_cast<int>(x);
        if (high != 0 && high < low) {
            line.moveTo(px + half, high);
            line.lineTo(px + half, low);
        } else {
            if (high != 0) {
                line.moveTo(px + half, high);
                line.lineTo(px + half, high + half);
            }
            if (low != 0) {
                line.moveTo(px + half, low);
                line.lineTo(px + half, low - half);
            }
        }
        // The open tick points left from the stroke and the close tick right. With half = 5 they
        // run from px to px + 5 and from px + 5 to px + 11.
        const int close = at(closeSeries), open = at(openSeries);
        if (closeSeries && close != 0) {
            line.moveTo(px + half, close);
            line.lineTo(px + 2 * half + 1, close);
        }
        if (openSeries && open != 0) {
            line.moveTo(px, open);
            line.lineTo(px + half, open);
        }
        x += g.slotWidth;
    }
}

void Graph::drawXYPlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    const int xIndex = xSeriesIndex();
    if (!dates || !dc.device() || xIndex < 0 || dates->included() == 0)
        return;
    GrSeries *xs = series(xIndex);
    // The connection selects how points are joined: 0 straight, 1 and 2 across and then up or
    // down, 3 up or down and then across. Values 2 and 3 also extend the steps to both edges of
    // the plot.
    const int c = attributes_->xyConnection;
    const StyleScale scale = styleScale();
    for (int i = 0; i < drawnSeriesCount; ++i) {
        GrSeries *ys = series(i);
        if (i == xIndex || !ys || !ys->axis)
            continue;
        // The styles skip the X series' entry.
        const GrSeriesAttr *entry = attributes_->seriesEntry(i > xIndex ? i - 1 : i);
        if (!entry)
            continue;
        GraphLine line(dc, scale, styleOf(*entry), false);
        const int zeroY = axisValueToDevice(*ys->axis, 0.0);
        bool have = false;
        int px = 0, py = 0;
        // 2. Steps from the left edge.
        if (c >= 2) {
            const std::int32_t fx = xs->deviceCoordinate(dates->first());
            const std::int32_t fy = ys->deviceCoordinate(dates->first());
            if (!isMissingCoordinate(fx) && !isMissingCoordinate(fy)) {
                px = fx;
                py = fy;
                // Connection 2 comes in along the zero line and rises at the first point.
                // Connection 3 starts at the left edge at the height of the first point. Setting
                // have makes the loop join the first point to this start.
                if (c == 2) {
                    py = zeroY;
                    line.moveTo(plotRect.left, py);
                    line.lineTo(px, py);
                } else
                    px = plotRect.left;
                line.moveTo(px, py);
                have = true;
            }
        }
        // 3.
        for (int obs = dates->first(); obs <= dates->last(); ++obs) {
            if (!dates->isIncluded(obs))
                continue;
            const std::int32_t x = xs->deviceCoordinate(obs), y = ys->deviceCoordinate(obs);
            // A missing X or Y breaks the line, and the next present point starts a new one. An
            // excluded observation is merely passed over, so the line runs straight on across it.
            if (isMissingCoordinate(x) || isMissingCoordinate(y)) {
                have = false;
                continue;
            }
            if (c != 0 && have) {
                // Draws the first leg of the step and moves px or py to the corner; the segment to
                // (x, y) below is the second leg.
                if (c == 3)
                    line.segmentTo(px, y);
                else
                    line.segmentTo(x, py);
                px = c == 3 ? px : x;
                py = c == 3 ? y : py;
            }
            if (have)
                line.segmentTo(x, y);
            else if (line.symbolOn())
                line.drawSymbolAt(x, y);
            line.moveTo(x, y);
            px = x;
            py = y;
            have = true;
        }
        // 4. Steps to the right edge.
        if (c >= 2 && have) {
            if (c == 3) {
                line.lineTo(px, zeroY);
                py = zeroY;
            }
            line.lineTo(plotRect.right, py);
        }
    }
}

void Graph::drawXYPairsPlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    if (!dates || !dc.device())
        return;
    const int xIndex = xSeriesIndex();
    // The parity of the X index tells which member of every pair is X: index 0 gives a = 0, so X
    // comes first, and index 1 gives a = 1, so X comes second. A negative index counts as 0.
    const int a = xIndex < 0 ? 0 : xIndex % 2;
    const StyleScale scale = styleScale();
    // The integer division leaves out a last series without a partner, so five series give two
    // pairs. Styles are counted by pair, not by series.
    for (int k = 0; k < drawnSeriesCount / 2; ++k) {
        GrSeries *xs = series(2 * k + a), *ys = series(2 * k + 1 - a);
        const GrSeriesAttr *entry = attributes_->seriesEntry(k);
        if (!xs || !ys || !entry)
            continue;
        GraphLine line(dc, scale, styleOf(*entry), false);
        bool have = false;
        for (int obs = dates->first(); obs <= dates->last(); ++obs) {
            if (!dates->isIncluded(obs))
                continue;
            const std::int32_t x = xs->deviceCoordinate(obs), y = ys->deviceCoordinate(obs);
            if (isMissingCoordinate(x) || isMissingCoordinate(y)) {
                have = false;
                continue;
            }
            if (have)
                line.segmentTo(x, y);
            else if (line.symbolOn())
                line.drawSymbolAt(x, y);
            line.moveTo(x, y);
            have = true;
        }
    }
}

void Graph::drawPiePlot()
{
    const sample *dates = sample_.get();
    GraphDC &dc = device();
    const int n = observationCount;
    if (!dates || !dc.device() || n <= 0)
        return;
    platform::DeviceContext &device = *dc.device();
    const int W = plotRect.right - plotRect.left, H = plotRect.bottom - plotRect.top;
    // 1-2. Rows, columns and label room.
    int r = n <= 3 ? 1 : (n < 9 || n == 10) ? 2 : 3;
    if (n > 15)
        r = static_cast<int>(std::trunc(std::sqrt(0.7 * n + 6)));
    const int k = (n + r - 1) / r;
    const int e = attributes_->pieLabels
                      ? static_cast<int>(std::trunc(4.3 * zoomYPercent())) + dc.lineHeight()
                      : 0;
    // 3-5. Pie size and gaps.
    int pw = 0, ph = 0, gx = 0, gy = 0;
    // Many columns for the rows make the width decide. A pie is three parts wide and a gap one
    // part, so k columns need 4k - 1 parts: 3 pies in a width of 440 have v = 11, pies of 120 and
    // gaps of 40.
    if (4 * r < 3 * k) {
        const int v = 4 * k - 1;
        pw = W * 3 / v;
        ph = H * 4 / v;
        gx = k > 1 ? (W - k * pw) / (k - 1) : 0;
        gy = pw > 0 ? ph * gx / pw : 0;
        // Widens the row gap towards the label room for as long as the margins above and below the
        // grid can spare the space.
        while (e > gy && r < (H - r * ph - gy * (r - 1)) / 2)
            ++gy;
    } else {
        // Here the height decides in the same way, and 2.25 is 3 times 3/4. Two rows in 280 by 210
        // have v = 7, which gives pies of 90 by 90 and gaps of 30.
        const int v = 4 * r - 1;
        ph = H * 3 / v;
        pw = static_cast<int>(std::trunc(2.25 * W / v));
        gy = r >= 2 ? (H - r * ph) / (r - 1) : e;
        gx = ph > 0 ? pw * gy / ph : 0;
    }
    // When labels still don't fit, the gaps grow by the shortfall s and the pies pay for it. With
    // s = 10 and m = 2 each pie loses 5, so two pies and one gap take the same room as before.
    if (gy < e) {
        const int s = e - gy;
        const int m = std::max(r, k);
        gx += s;
        gy += s;
        pw -= static_cast<int>(std::trunc(static_cast<double>(s) * (m - 1) / m));
        ph -= static_cast<int>(std::trunc(static_cast<double>(s) * (m - 1) / m));
    }
    // Even sizes give each pie a whole number as its centre, and the minimum keeps a pie visible
    // in a tiny plot. The unit that an odd height loses goes to the row gap.
    const int hw = std::max(1, pw / 2);
    const int oldHeight = ph;
    pw = 2 * hw;
    const int hh = std::max(1, ph / 2);
    ph = 2 * hh;
    gy += oldHeight % 2;
    // 6. The grid, centred; a short last row is centred too.
    const int y0 = plotRect.top + (H - r * ph - (r - 1) * gy) / 2;
    const int x0 = plotRect.left + (W - k * pw - (k - 1) * gx) / 2;
    // Each empty place in the last row shifts its start by half a pie and half a gap. Five pies in
    // rows of 3 leave one place empty, so the last two pies move in by (pw + gx) / 2.
    const int lastRowStart = n % k != 0 ? x0 + (k - n % k) * (pw + gx) / 2 : x0;
    // 7. Labels, every other column when they do not fit.
    basedate calendar = *dates;
    const int reference = dc.referenceCharWidth();
    // Judges the room by the date text just past the first n periods; if that is wider than a pie
    // with its gap, only even columns are labelled.
    const bool allLabels =
        pw + gx >=
        static_cast<int>(calendar.dateText(dates->first() + n, 0, 0, 0).length()) * reference;
    // The fills of the series.
    const StyleScale scale = styleScale();
    std::vector<std::unique_ptr<GraphBar>> fills;
    for (int j = 0; j < drawnSeriesCount; ++j) {
        auto bar = std::make_unique<GraphBar>(dc);
        if (const GrSeriesAttr *entry = attributes_->seriesEntry(barStyleSeries(j)))
            bar->set(entry->fillColour, static_cast<std::int8_t>(entry->greyShade),
                     static_cast<std::int8_t>(entry->hatch), scale.colourInUse);
        fills.push_back(std::move(bar));
    }
    int x = x0, y = y0, column = 0, row = 0;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        const platform::Rect box{x, y, x + pw, y + ph};
        if (attributes_->pieLabels && (allLabels || column % 2 == 0))
            dc.drawAlignedText(calendar.dateText(obs, 0, 0, 0).view(), x + hw,
                               static_cast<int>(y + ph + 2 * zoomYPercent()), 2);
        // 9. Slices of the present, positive values from the left side clockwise.
        double total = 0;
        // Missing, zero and negative values count neither here nor in the slices. A total of 0
        // leaves the pie's place empty, with its label still drawn.
        for (int j = 0; j < drawnSeriesCount; ++j) {
            const double v = series(j) ? series(j)->value(obs) : naValue;
            if (!isNA(v) && v > 0)
                total += v;
        }
        double sum = 0, angle = plotPi;
        for (int j = 0; j < drawnSeriesCount && total > 0; ++j) {
            const double v = series(j)->value(obs);
            if (isNA(v) || !(v > 0))
                continue;
            sum += v;
            // Each end is worked out from the running sum and not by adding up slice angles, so
            // the last slice closes the circle. Values 3, 2 and 1 give the first slice the angles
            // from pi down to 0, the upper half.
            const double next = plotPi - sum / total * 2 * plotPi;
            GraphBar &fill = *fills[static_cast<std::size_t>(j)];
            device.selectBrush(fill.solidBrush());
            device.selectPen(platform::Pen{platform::PenStyle::solid, 1, 0});
            drawPieSlice(device, box, next, angle);
            // The hatch goes over the solid colour, so the same slice is drawn a second time with
            // the other brush.
            if (fill.hatched()) {
                device.selectBrush(fill.hatchBrush());
                drawPieSlice(device, box, next, angle);
            }
            angle = next;
        }
        // 8. The next pie.
        x += pw + gx;
        if (++column == k) {
            column = 0;
            ++row;
            y += ph + gy;
            // When the next row is the last one, it starts at its own centred position.
            x = row == r - 1 ? lastRowStart : x0;
        }
    }
    // 10.
    device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
}

void Graph::drawPlotFrame()
{
    GraphDC &dc = device();
    if (!dc.device())
        return;
    GraphLine frame(dc, styleScale(), 0, defaultLineWidth(), 0, 0x80, false);
    // Moves the strokes out by half the pen width, so a thick frame lies around the plot rectangle
    // and doesn't cover the data at its edges.
    const int h = frame.penWidth() / 2;
    const platform::Rect &p = plotRect;
    frame.moveTo(p.left - h, p.top - h);
    frame.lineTo(p.left - h, p.bottom + h);
    frame.lineTo(p.right + h, p.bottom + h);
    // The frame is one continuous path from the top left down, across and up. The right side is
    // drawn for a box or when series use the second axis; the top is drawn only for a box, which
    // also guarantees the right side it continues from.
    if (attributes_->boxed || attributes_->axis[1].seriesOnAxis > 0)
        frame.lineTo(p.right + h, p.top - h);
    if (attributes_->boxed)
        frame.lineTo(p.left - h, p.top - h);
    selectFramePen(dc);
}

void Graph::drawGuideLine(int x, int y)
{
    GraphDC &dc = device();
    if (!dc.device())
        return;
    {
        GraphLine guide(dc, styleScale(), 0, 0.25, 1, 0x80, true);
        // An x of 0 means that no vertical guide is wanted. An x on or next to the plot's edge is
        // refused as well, and then y is tried, so a call draws one line at most.
        if (x != 0 && x > plotRect.left + 1 && x < plotRect.right - 1) {
            guide.moveTo(x, plotRect.top);
            guide.lineTo(x, plotRect.bottom);
        } else if (y > plotRect.top + 1 && y < plotRect.bottom - 1) {
            guide.moveTo(plotRect.left, y);
            guide.lineTo(plotRect.right, y);
        }
    }
    // The inner block ends the guide first, so nothing its destruction does to the device can undo
    // this selection.
    selectFramePen(dc);
}

} // namespace zolvin
