// drawing_styles.cpp: series lines walked unit by unit for their dashes, symbols, bars.
#include "graph/drawing_styles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zolvin {

using platform::Point;
using platform::Rect;
using platform::rgb;

namespace {

// Draws series lines, data-point symbols and bar fills on a graph device. GraphLine turns a style
// into a pen, a symbol and squared-distance budgets for dashes and gaps in setup(); lineTo() then
// either strokes straight to the target or walks the segment through step(), which lifts and
// lowers the pen as the budgets run out. The position, the pen state and the rest of a dash carry
// over between segments, so moveTo() has to come before the first lineTo(). GraphBar works on its
// own: set() prepares the brushes that fill() paints with.
constexpr double widths[15] = {0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10};
// Entry i lies halfway between widths i and i + 1: 0.4 points passes 0.375, stops at 0.625 and
// gets index 1, the 0.5 point width.
constexpr double midpoints[15] = {0.375, 0.625, 0.875, 1.25, 1.75, 2.25, 2.75, 3.5,
                                  4.5,   5.5,   6.5,   7.5,  8.5,  9.5,  10.5};

// The number of short dashes after each long one, by pattern.
int dashSubKind(int pattern)
{
    switch (pattern) {
    case 3:
    case 7:
        return 1;
    case 4:
    case 9:
        return 2;
    case 6:
        return 3;
    default:
        return 0;
    }
}

bool isHollowSymbol(int kind)
{
    return kind == 0 || kind == 7 || kind == 9 || kind == 11;
}

} // namespace

double lineWidthFromIndex(int index)
{
    // An index outside the table takes the nearer end, so 200 reads as 14 and gives 10 points.
    return widths[std::clamp(index, 0, 14)];
}

int lineWidthIndex(double points)
{
    for (int i = 0; i < 15; ++i)
        if (midpoints[i] >= points)
            return i;
    // Reached above 10.5 points, and by a NaN, which fails every comparison.
    return 14;
}

StyleScale bareDeviceScale(GraphDC &device)
{
    StyleScale scale;
    scale.unitsPerPointX = device.logPixelsX() / 72.0;
    scale.unitsPerPointY = device.logPixelsY() / 72.0;
    return scale;
}

Colour greyOfShade(int shade)
{
    // Shade 3 gives 207 and shade -4 gives 223; shade 16 would give -1, which the lower bound
    // turns into black.
    const int level = std::max(0, shade >= 0 ? 255 - 16 * shade : 255 + 8 * shade);
    return rgb(level, level, level);
}

GraphSymbol::GraphSymbol(GraphDC &device, int kind, double widthPoints, double unitsPerPointX,
                         double unitsPerPointY)
    : device_(device), kind_(kind & 0x7F)
{
    // Half the width, cut to whole units: a 0.75 point line at 96 units per inch gives 0.625 +
    // 1.33 + 1 = 2.96, so 2.
    a_ = static_cast<int>((unitsPerPointX * widthPoints + 0.25) * 0.5 + unitsPerPointX + 1);
    b_ = static_cast<int>((unitsPerPointY * widthPoints + 0.25) * 0.5 + unitsPerPointY + 1);
    // At a half width of 1 the shapes are too small to read, so draw() enlarges several of them by
    // this one unit.
    tiny_ = a_ == 1 ? 1 : 0;
}

void GraphSymbol::setPens(int width, Colour colour)
{
    outline_ = platform::Pen{platform::PenStyle::solid, width, colour};
    const Colour inside = isHollowSymbol(kind_) ? rgb(255, 255, 255) : colour;
    brush_ = platform::solidBrush(inside);
    // The inside pen is about half the half width thick, so one stroke around a small inner shape
    // covers most of the symbol's interior.
    fill_ = platform::Pen{platform::PenStyle::solid, (a_ + 1) / 2, inside};
}

// Needs setPens() first. It changes the device's pen and leaves it changed, which is why
// GraphLine::drawSymbolAt() sets the line's pen again afterwards.
void GraphSymbol::draw(int x, int y, bool lineOn)
{
    platform::DeviceContext *dc = device_.device();
    if (!device_.outputEnabled() || !dc)
        return;
    const platform::Brush hollow = platform::stockBrush(platform::StockBrush::hollow);
    dc->selectBrush(hollow);
    const int a = a_, b = b_, t = tiny_;
    const int h = (a + 1) / 2, v = (b + 1) / 2;
    auto stroke = [dc](int x0, int y0, int x1, int y1) {
        dc->moveTo({x0, y0});
        dc->lineTo({x1, y1});
    };
    switch (kind_) {
    case 0:
    case 1:
    case 2: {
        // Kind 0 gets its white inside only when a line is drawn, so that the line does not show
        // through; without a line it stays an open circle.
        const bool filled = kind_ == 1 || (kind_ == 0 && lineOn);
        if (filled && device_.printing()) {
            dc->selectPen(fill_);
            dc->selectBrush(brush_);
            dc->ellipse(Rect{x - h, y - v, x + h, y + v});
        }
        dc->selectPen(outline_);
        dc->selectBrush(filled ? brush_ : hollow);
        dc->ellipse(Rect{x - a, y - b, x + a + t + 1, y + b + t + 1});
        if (kind_ == 2 && !lineOn)
            stroke(x, y - b + 1, x, y + b + 1);
        break;
    }
    case 3: {
        dc->selectPen(outline_);
        stroke(x - a, y - b, x, y);
        stroke(x + a, y - b, x, y);
        stroke(x - a, y + b, x, y);
        stroke(x + a, y + b, x, y);
        // The upright arms are 1.4 times the half size, close to the square root of 2, so they
        // match the diagonals: with a = 5 they reach 7 units and the diagonals 7.07.
        const int A = t + static_cast<int>(1.4 * a);
        const int B = t + static_cast<int>(1.4 * b);
        stroke(x - A, y, x + A + 1, y);
        stroke(x, y - B, x, y + B + 1);
        break;
    }
    case 4:
        stroke(x - a, y - b, x, y);
        stroke(x + a, y - b, x, y);
        stroke(x - a, y + b, x, y);
        stroke(x + a, y + b, x, y);
        break;
    case 5: {
        const int A = t + static_cast<int>(1.4 * a);
        const int B = t + static_cast<int>(1.4 * b);
        stroke(x - A, y, x + A + 1, y);
        stroke(x, y - B, x, y + B + 1);
        break;
    }
    case 6:
    case 7:
        dc->selectPen(fill_);
        dc->rectangle(Rect{x - h, y - v, x + h, y + v});
        dc->selectPen(outline_);
        dc->selectBrush(brush_);
        dc->rectangle(Rect{x - a - t, y - b - t, x + a + 1, y + b + 1});
        break;
    case 8:
    case 9:
    case 10:
    case 11: {
        const int m = static_cast<int>((1.4 * b + 1) * 0.5);
        const int C = static_cast<int>(1.4 * b) + t;
        // Device y grows downwards, so the apex is at y - C for sign 1 and the same formulas give
        // the mirrored triangle for sign -1.
        const int sign = kind_ <= 9 ? 1 : -1; // up: apex above the centre
        dc->selectPen(fill_);
        dc->polygon({{x + 1, y - sign * m}, {x + h, y + sign * v}, {x - h, y + sign * v}});
        dc->selectPen(outline_);
        dc->selectBrush(brush_);
        dc->polygon({{x, y - sign * C}, {x + a + t, y + sign * b}, {x - a - t, y + sign * b}});
        break;
    }
    default:
        break;
    }
    dc->selectBrush(hollow);
    // Strokes move the device's current point, and deviceLineTo() starts from it, so it is put
    // back on the centre.
    dc->moveTo({x, y});
}

GraphLine::GraphLine(GraphDC &device, const StyleScale &scale, const SeriesStyle &entry,
                     bool multiStroke)
    : device_(device),
      symbol_(device, entry.symbolByte, lineWidthFromIndex(entry.widthIndex), scale.unitsPerPointX,
              scale.unitsPerPointY)
{
    widthPoints_ = lineWidthFromIndex(entry.widthIndex);
    widthUnits_ = std::floor(widthPoints_ * scale.unitsPerPointY + 0.5);
    multiStroke_ = multiStroke && !device.printing() && device.kind() == 0;
    aspect_ = scale.unitsPerPointY > 0 ? scale.unitsPerPointX / scale.unitsPerPointY : 1;
    const Colour colour = scale.colourInUse ? entry.lineColour : rgb(0, 0, 0);
    const int pattern = entry.lineByte & 0x7F;
    // The order of these rules decides: colour makes the line solid, patternAlways overrides both
    // colour and solidAlways for a dashed pattern, and pattern 0 stays solid whatever the switches
    // say.
    solid_ = scale.colourInUse;
    if (scale.solidAlways)
        solid_ = true;
    if (scale.patternAlways && pattern != 0)
        solid_ = false;
    // Pattern 0 must not reach the dash walk, since the formula in setup() gives it a negative
    // dash budget.
    if (pattern == 0)
        solid_ = true;
    setup(colour, entry.lineByte, entry.symbolByte);
}

GraphLine::GraphLine(GraphDC &device, const StyleScale &scale, Colour colour, double widthPoints,
                     int pattern, std::uint8_t symbolByte, bool thinGrey)
    : device_(device),
      symbol_(device, symbolByte, widthPoints, scale.unitsPerPointX, scale.unitsPerPointY)
{
    if (!scale.colourInUse)
        colour = rgb(0, 0, 0);
    // Tested after the colour was dropped, so a coloured line on a graph without colour can turn
    // grey too.
    if (thinGrey && colour == rgb(0, 0, 0) && widthPoints <= 0.5 && pattern == 1)
        colour = device.printing() || device.kind() != 0 ? rgb(128, 128, 128) : rgb(192, 192, 192);
    widthPoints_ = widthPoints;
    widthUnits_ = std::floor(widthPoints * scale.unitsPerPointY + 0.5);
    aspect_ = scale.unitsPerPointY > 0 ? scale.unitsPerPointX / scale.unitsPerPointY : 1;
    // Only the pattern decides here; the scale's solidAlways and patternAlways switches are not
    // consulted, and multiStroke_ stays false.
    solid_ = (pattern & 0x7F) == 0;
    setup(colour, static_cast<std::uint8_t>(pattern), symbolByte);
}

GraphLine::GraphLine(GraphDC &device, Colour colour, double widthPoints, int pattern,
                     std::uint8_t symbolByte)
    : GraphLine(device, bareDeviceScale(device), colour, widthPoints, pattern, symbolByte, false)
{
}

GraphLine::~GraphLine()
{
    // The device is used here once more, so it must outlive the line.
    pen_.restore(&device_);
}

void GraphLine::setup(Colour colour, std::uint8_t patternByte, std::uint8_t symbolByte)
{
    const double p = device_.logPixelsX() / 72.0;
    const double w = widthPoints_;
    const int pattern = patternByte & 0x7F;
    lineOn_ = (patternByte & 0x80) == 0;
    symbolOn_ = (symbolByte & 0x80) == 0;
    subKind_ = dashSubKind(pattern);

    // The width is never below its size at the device's own resolution, or a quarter point. Three
    // points at half zoom on 96 units per inch give 2 units from the scale but 4 from the device,
    // so 4 are used.
    double W = std::max({widthUnits_, p * w, 0.25 * p});
    widthUnits_ = W;
    const double atLeastOne = std::max(W, 1.0);
    if (multiStroke_) {
        strokes_ = static_cast<int>(atLeastOne);
        penWidth_ = 1;
    } else {
        strokes_ = 1;
        penWidth_ = static_cast<int>(atLeastOne);
    }
    if (device_.kind() == 1 && colour == rgb(0, 0, 0))
        colour = rgb(1, 1, 1);
    colour_ = colour;

    // The dash unit grows with the resolution and the width; the width's own
    // term counts whole points, so hairlines keep the unit of a bare pen.
    const double wholePoints = std::floor(w);
    unit_ = static_cast<float>(p * (0.25 + (device_.kind() != 0 ? 0.2 : 0.0)) + 0.1 * atLeastOne +
                               std::min(0.5 * p, 0.3 * atLeastOne) +
                               std::min(0.3 * wholePoints, 0.3));
    const float U = unit_ * unit_;
    // Budgets are squared distances, as step() measures them. At 96 units per inch and 0.75 points
    // on a device of kind 0, the unit is 0.733 and its square 0.538, so a short dash gets 7,
    // pattern 1 also 7, pattern 3 gets 58, and the gap 9.
    shortDashBudget_ = static_cast<int>(14 * U);
    const double n = pattern;
    dashBudget_ = static_cast<int>(((4.25 - 0.25 * n) * n * n + 34 * n - 24) * U);
    gapBudget_ = static_cast<int>(p * (2.5 + (device_.kind() != 0 ? 1.0 : 0.0)) + 4.15 * W * W +
                                  std::min(1.5 * p, 2 * W * W));

    // Starting at subKind_ makes the first restartDash() pass the limit and wrap to 0, so a line
    // opens with its long dash.
    dashCounter_ = subKind_;
    pen_.set(platform::PenStyle::solid, penWidth_, colour, &device_);
    restartDash();
    symbol_.setPens(penWidth_ / 2 + 1, colour);
}

// Begins the next dash and refills the gap after it. With two short dashes the counter runs 0, 1,
// 2, 0, which draws long, short, short, long.
void GraphLine::restartDash()
{
    penDown_ = true;
    remainingGap_ = gapBudget_;
    remainingDash_ = dashBudget_;
    if (subKind_ != 0) {
        ++dashCounter_;
        if (dashCounter_ > subKind_)
            dashCounter_ = 0;
        else
            remainingDash_ = shortDashBudget_;
    }
}

void GraphLine::deviceMoveTo(int x, int y)
{
    if (platform::DeviceContext *dc = device_.device())
        dc->moveTo({x, y});
}

void GraphLine::deviceLineTo(int x, int y)
{
    platform::DeviceContext *dc = device_.device();
    if (!dc)
        return;
    const Point from = dc->currentPoint();
    dc->lineTo({x, y});
    // Extra strokes of a wide line drawn with a thin pen, side by side across
    // the line's direction.
    if (strokes_ > 1) {
        const bool steep = std::abs(y - from.y) > std::abs(x - from.x);
        for (int k = 1; k < strokes_; ++k) {
            // The offsets fan out from the middle as 1, -1, 2, -2, so four strokes cover -1 to 2.
            const int shift = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
            const int sx = steep ? shift : 0, sy = steep ? 0 : shift;
            dc->moveTo({from.x + sx, from.y + sy});
            dc->lineTo({x + sx, y + sy});
        }
        // The next line starts at the device's current point, so the last side stroke must not
        // leave it off the axis.
        dc->moveTo({x, y});
    }
}

void GraphLine::moveTo(int x, int y)
{
    cx_ = x;
    cy_ = y;
    deviceMoveTo(x, y);
}

// Nothing is drawn while a dash grows; one stroke is made when its end is found. With a dash
// budget of 7 on a level line, one unit along gives 4 + 1 = 5 and two give 9 + 1 = 10, so the dash
// ends after two units.
void GraphLine::step(int x, int y)
{
    // Distances are counted the same way in both directions, so a segment
    // drawn backwards is dashed as the mirror image of one drawn forwards.
    const long long dx = std::abs(x - cx_) + 1;
    const long long dy = static_cast<long long>(std::abs(y - cy_) * aspect_ + 1);
    const long long d = dx * dx + dy * dy;
    if (penDown_) {
        if (d > remainingDash_) {
            deviceLineTo(x, y);
            cx_ = x;
            cy_ = y;
            penDown_ = false;
        }
    } else if (d > remainingGap_) {
        restartDash();
        deviceMoveTo(x, y);
        cx_ = x;
        cy_ = y;
    }
}

void GraphLine::lineTo(int x, int y)
{
    if (!device_.outputEnabled())
        return;
    if (solid_) {
        cx_ = x;
        cy_ = y;
        deviceLineTo(x, y);
        return;
    }
    // step() moves cx_ and cy_, so the walk must measure from a copy of the start.
    const int startX = cx_, startY = cy_;
    const int dx = x - startX, dy = y - startY;
    if (std::abs(dx) < std::abs(dy)) {
        const int steps = std::abs(dy) + 1;
        const int sy = dy > 0 ? 1 : -1;
        for (int k = 0; k < steps; ++k)
            step(startX + static_cast<int>(static_cast<double>(dx) * k / steps), startY + sy * k);
    } else {
        const int steps = std::abs(dx) + 1;
        const int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
        for (int k = 0; k < steps; ++k)
            step(startX + sx * k, startY + static_cast<int>(static_cast<double>(dy) * k / steps));
    }
    // The walk rounds the shorter axis down and may stop short: 10 across and 4 down takes 11
    // steps and ends at 3 down. The rest is drawn or skipped here, and the budget shrinks by it:
    // 58 less 3 units is 4.62 squared, so 21.
    if (cx_ != x || cy_ != y) {
        const double e = std::hypot(static_cast<double>(x) - cx_, static_cast<double>(y) - cy_);
        cx_ = x;
        cy_ = y;
        // What is left of the dash or gap, as a squared distance; a segment longer than any
        // int distance (coordinates of a damaged graph) leaves the largest, never a negative.
        const auto leftAfter = [e](int remaining) {
            const double left = std::sqrt(static_cast<double>(std::max(remaining, 0))) - e;
            return static_cast<int>(std::min(left * left, static_cast<double>(INT_MAX)));
        };
        if (penDown_) {
            deviceLineTo(x, y);
            remainingDash_ = leftAfter(remainingDash_);
        } else {
            deviceMoveTo(x, y);
            remainingGap_ = leftAfter(remainingGap_);
        }
    }
}

// Symbols go on after the line to lie over it, and a point shared by two segments is drawn twice,
// because the second line would otherwise cross the first symbol.
void GraphLine::segmentTo(int x, int y)
{
    const int fromX = cx_, fromY = cy_;
    if (lineOn_)
        lineTo(x, y);
    if (symbolOn_) {
        drawSymbolAt(fromX, fromY);
        drawSymbolAt(x, y);
    }
    cx_ = x;
    cy_ = y;
    deviceMoveTo(x, y);
}

void GraphLine::drawSymbolAt(int x, int y)
{
    symbol_.draw(x, y, lineOn_);
    pen_.set(platform::PenStyle::solid, penWidth_, colour_, &device_);
}

int barStyleSeries(int series)
{
    return series < 0 ? 0 : series % 10;
}

GraphBar::GraphBar(GraphDC &device) : device_(device)
{
    if (platform::DeviceContext *dc = device.device())
        dc->selectBrush(platform::stockBrush(platform::StockBrush::hollow));
}

void GraphBar::set(Colour colour, int greyShade, int hatchCode, bool colourInUse)
{
    static const platform::HatchStyle hatches[7] = {
        platform::HatchStyle::none,          platform::HatchStyle::diagonalCross,
        platform::HatchStyle::horizontal,    platform::HatchStyle::forwardDiagonal,
        platform::HatchStyle::vertical,      platform::HatchStyle::cross,
        platform::HatchStyle::backwardDiagonal};
    setSolidBrush(solid_, colourInUse ? colour : greyOfShade(greyShade));
    // Codes repeat every seven, so 9 picks entry 2, horizontal, and 7 means no hatch.
    const int code = hatchCode > 0 ? hatchCode % 7 : 0;
    hatched_ = code != 0;
    if (hatched_)
        setHatchBrush(hatch_, hatches[code], rgb(16, 16, 16));
}

void GraphBar::fill(int left, int top, int right, int bottom)
{
    platform::DeviceContext *dc = device_.device();
    if (!dc || !device_.outputEnabled())
        return;
    const platform::BackgroundMode before = dc->setBackgroundMode(platform::BackgroundMode::opaque);
    const platform::Brush previous = dc->selectBrush(solid_.brush);
    dc->rectangle(Rect{left, top, right, bottom});
    if (hatched_) {
        // A transparent background lets the solid colour painted first show between the hatch
        // lines; an opaque one would cover it.
        dc->setBackgroundMode(platform::BackgroundMode::transparent);
        dc->selectBrush(hatch_.brush);
        dc->rectangle(Rect{left, top, right, bottom});
    }
    dc->selectBrush(previous);
    dc->setBackgroundMode(before);
}

} // namespace zolvin
