// line_shade.cpp: user lines and shades: their range from date or number texts, their place along
// the observation axis, and their drawing clipped to the plot.
#include "graph/line_shade.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/axis_scales.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

// Holds the range of a line or band as two numbers, from and to: observation numbers on a time
// axis, axis values otherwise. The constructor settles them together with line, timeAxis and the
// colours, and setRange replaces them from texts. On a time axis layout turns them into
// startPosition and endPosition, distances from the plot's left divided by zoomX, and draw
// multiplies those back by the zoom; on a value axis draw asks the axis settings directly. Both
// ask isValid afresh.
DrawObj::DrawObj(GraphObject *parent, int axisIndex, double fromValue, double toValue, bool isLine,
                 platform::Colour colour, int pattern, double widthPoints)
    : GraphObject(parent), axis(axisIndex), line(isLine), linePattern(pattern)
{
    layer = 0;
    widthIndex = widthPoints < 0 ? 1 : lineWidthIndex(widthPoints);
    from = isNA(fromValue) ? 0 : fromValue;
    to = isNA(toValue) ? fromValue : toValue;
    if (isNA(to))
        to = from;
    // Must come before the colour is stored: a band given as 5 to 5 becomes a line here, and its
    // colour then goes to lineColour, not shadeColour.
    if (from == to)
        line = true;
    if (colour != static_cast<platform::Colour>(-1)) {
        if (line)
            lineColour = colour;
        else
            shadeColour = colour;
    }
    Graph *owner = graph();
    timeAxis = axis == 2 && owner && owner->hasTimeAxis();
}

Graph *DrawObj::graph() const
{
    return parentGraph();
}

bool DrawObj::isValid() const
{
    Graph *owner = graph();
    if (!owner)
        return false;
    if (timeAxis)
        return owner->graphSample() != nullptr;
    // Axes 0 and 1 are looked up in the child slot of the same number, 2 and above in slot 2; an
    // empty slot means the graph lacks that axis.
    return owner->child(axis >= 2 ? 2 : axis) != nullptr;
}

void DrawObj::settleZeroWidth()
{
    Graph *owner = graph();
    const int type = owner ? owner->attributes().graphType : 0;
    // With slots a band from 7 to 7 still covers one slot, since layout widens it by half a step
    // each way, so it stays a band. A mixed spike graph counts as having no slots here.
    const bool slots = owner && owner->isSlotKind() && type != graphTypeMixedSpike;
    if (!line && from == to && !slots)
        line = true;
}

bool DrawObj::setRange(const vstring &fromText, const vstring &toText, bool check)
{
    if (errorPending())
        return false;
    Graph *owner = graph();
    if (timeAxis && owner) {
        const sample *dates = owner->graphSample();
        if (!dates && owner->isMultiple() && !owner->subgraphs().empty())
            dates = owner->subgraphs().front()->graphSample();
        // Without a sample nothing is set; the check below still applies.
        if (dates) {
            // Both texts are converted before anything is stored, so a date error leaves from and
            // to as they were.
            const int fromObs = dates->textToObs(fromText);
            if (errorPending())
                return false;
            const int toObs = line ? fromObs : dates->textToObs(toText);
            if (errorPending())
                return false;
            from = std::clamp(fromObs, dates->first(), std::max(dates->first(), dates->last()));
            // An end before the start is raised to it, not swapped: with observations 1 to 100, 20
            // to 5 gives 20 to 20, and 120 to 130 gives 100 to 100.
            to = std::min(std::max(static_cast<double>(toObs), from),
                          static_cast<double>(dates->last()));
            settleZeroWidth();
        }
    } else {
        const vstring lower = fromText.trimmed();
        const std::string_view text = lower.view();
        if (!isNumberText(text) || isNA(toNumber(text))) {
            setErrorWithText(errBadLineShade, fromText, vstring());
            return false;
        }
        from = toNumber(text);
        const vstring upperText = toText.trimmed();
        const std::string_view upper = upperText.view();
        if (!line && isNumberText(upper) && !isNA(toNumber(upper)))
            to = toNumber(upper);
        else {
            to = from;
            line = true;
        }
        settleZeroWidth();
        if (from > to)
            std::swap(from, to);
    }
    // Comes after the range is stored, so a refusal here still leaves the new from and to in
    // place.
    if (check && !isValid()) {
        setErrorWithText(errBadLineShade, fromText, vstring());
        return false;
    }
    return true;
}

void DrawObj::layout()
{
    x = y = width = height = 0;
    valid = isValid();
    layer = !line && from != to ? layerBeneath : 0;
    Graph *owner = graph();
    if (!valid || !timeAxis || !owner || owner->zoomX == 0)
        return;
    const sample *dates = owner->graphSample();
    double start = 0, step = 0;
    owner->observationAxis(start, step, 0);
    const bool slots = owner->isSlotKind();
    // The positions among the included observations of from and to.
    int index = -1, fromIndex = 0, toIndex = 0;
    for (int obs = dates->first(); obs <= dates->last(); ++obs) {
        if (!dates->isIncluded(obs))
            continue;
        // Without slots, the first included observation after a gap does not advance the index.
        // With 1, 2, 4 and 5 included the indexes are 0, 1, 1, 2, but 0, 1, 2, 3 with slots.
        if (index < 0 || slots || dates->isIncluded(obs - 1))
            ++index;
        // The last match wins, so a from on an excluded observation takes the included one before
        // it, and one ahead of them all keeps 0.
        if (obs <= from)
            fromIndex = index;
        if (obs <= to)
            toIndex = index;
    }
    const double left = owner->plotRect.left;
    // With slots the range reaches half a step out at both ends: index 2 to 2 with step 10 runs
    // from start + 15 to start + 25, one full step.
    startPosition = (start + fromIndex * step - (slots ? step / 2 : 0) - left) / owner->zoomX;
    endPosition = (start + toIndex * step + (slots ? step / 2 : 0) - left) / owner->zoomX;
    if (line || from == to)
        endPosition = line ? startPosition : endPosition;
}

void DrawObj::draw()
{
    Graph *owner = graph();
    valid = isValid();
    if (!valid || !owner || errorPending() || !device().device() || !device().outputEnabled())
        return;
    // Positions along a time axis follow the plot rectangle, which the graph
    // places only after its children's layout: settle them on the one drawn.
    if (timeAxis)
        layout();
    GraphDC &dc = device();
    const platform::Rect plot = owner->plotRect;
    const platform::Rect frame = owner->frameRect;
    const bool horizontalAxis = axis >= 2;
    const int odd = owner->thinPenWidth % 2;
    const bool flat = line || (from == to && !owner->isSlotKind());
    // 1. Start and end along the axis.
    int s = 0, e = 0;
    if (timeAxis) {
        s = static_cast<int>(plot.left + startPosition * owner->zoomX);
        e = flat ? s : static_cast<int>(plot.left + endPosition * owner->zoomX) + 1 + odd;
    } else {
        const AxisSettings &block = owner->axisSettings(axis, true);
        s = axisValueToDevice(block, from);
        e = flat ? s : axisValueToDevice(block, to) + 1 + odd;
    }
    // 2. Inside the plot; the box along the other direction for hit tests.
    const int low = horizontalAxis ? plot.left : plot.top;
    const int high = horizontalAxis ? plot.right : plot.bottom;
    // Ends beyond the plot move to its nearer edge: in a plot from 100 to 500, a band from 50 to
    // 300 becomes 100 to 300.
    s = std::clamp(s, low, high);
    e = std::clamp(e, low, high);
    const int nearEnd = std::min(s, e), farEnd = std::max(s, e);
    if (horizontalAxis) {
        x = static_cast<int>((nearEnd - plot.left) / owner->zoomX) - 200;
        width = static_cast<int>((farEnd - nearEnd) / owner->zoomX) + 400;
        y = 0;
        height = owner->frameHeight();
    } else {
        y = static_cast<int>((nearEnd - plot.top) / owner->zoomY) - 200;
        height = static_cast<int>((farEnd - nearEnd) / owner->zoomY) + 400;
        x = 0;
        width = owner->frameWidth();
    }
    // 3. Clipped drawing.
    dc.setClipRect(plot);
    if (flat) {
        StyleScale scale = owner->styleScale();
        GraphLine rule(dc, scale, lineColour, lineWidthFromIndex(widthIndex), linePattern, 0x80,
                       true);
        if (horizontalAxis) {
            rule.moveTo(s, plot.top + 1);
            rule.lineTo(s, plot.bottom - 1);
        } else {
            rule.moveTo(plot.left + 1, s);
            rule.lineTo(plot.right - 1, s);
        }
    } else {
        platform::DeviceContext &device = *dc.device();
        const platform::Pen previous =
            device.selectPen(platform::Pen{platform::PenStyle::none, 1, 0});
        {
            // The inner block ends the lifetime of band before the earlier pen is selected again.
            GraphBar band(dc);
            band.set(shadeColour, 0, 0, true);
            if (horizontalAxis)
                band.fill(s, plot.top - 1, e, frame.bottom);
            else
                band.fill(frame.left + 1, e - 1, frame.right, s + 1);
        }
        device.selectPen(previous);
    }
    // Undoes setClipRect above, so no return may be put between the two.
    dc.clearClip();
}

} // namespace zolvin
