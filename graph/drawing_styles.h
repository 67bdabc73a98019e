// drawing_styles.h: how series lines, symbols and bars are drawn on a graph device: the width
// table, dash patterns walked one device unit at a time, twelve symbols, grey shades and hatches.
#pragma once

#include "graph/graph_device.h"

#include <cstdint>

namespace zolvin {

// Line widths in points for width index 0-14.
double lineWidthFromIndex(int index);
// The nearest width index of a width in points (a width on a midpoint takes
// the lower index; 14 at most).
int lineWidthIndex(double points);

// A plotted series' style as its attribute entry holds it.
struct SeriesStyle {
    Colour lineColour = 0;
    Colour fillColour = 0;
    int widthIndex = 2;
    std::uint8_t lineByte = 0;      // bit 7: no line; else pattern 0 solid, 1-9 dashed
    std::uint8_t symbolByte = 0x80; // bit 7: no symbol; else the symbol kind
    std::int8_t greyShade = 0;
    std::int8_t hatch = 0;
};

// What a style takes from the graph it draws for: device units per point
// (the zoom), whether colour is in use, and the record's forcing switches.
struct StyleScale {
    double unitsPerPointX = 96.0 / 72.0;
    double unitsPerPointY = 96.0 / 72.0;
    bool colourInUse = true;
    bool solidAlways = false;
    bool patternAlways = false;
};

// The style scale of a bare device: its resolution over 72, colour in use.
StyleScale bareDeviceScale(GraphDC &device);

// The marker drawn at data points.
class GraphSymbol {
public:
    GraphSymbol(GraphDC &device, int kind, double widthPoints, double unitsPerPointX,
                double unitsPerPointY);
    // The outline pen of the width and colour; hollow kinds (0, 7, 9, 11) fill
    // in white, the others in the colour.
    void setPens(int width, Colour colour);
    void draw(int x, int y, bool lineOn);

    int kind() const { return kind_; }
    int halfWidth() const { return a_; }
    int halfHeight() const { return b_; }

private:
    GraphDC &device_;
    int kind_;
    int a_;
    int b_;
    int tiny_;
    platform::Pen outline_;
    platform::Pen fill_;
    platform::Brush brush_;
};

// A series line with its dash pattern and symbol.
class GraphLine {
public:
    // The style of a plotted series from its entry.
    GraphLine(GraphDC &device, const StyleScale &scale, const SeriesStyle &entry, bool multiStroke);
    // An explicit style; the thin-grey flag turns a thin black pattern-1 line grey.
    GraphLine(GraphDC &device, const StyleScale &scale, Colour colour, double widthPoints,
              int pattern, std::uint8_t symbolByte, bool thinGrey);
    // A sample on a bare device.
    GraphLine(GraphDC &device, Colour colour, double widthPoints, int pattern,
              std::uint8_t symbolByte);
    ~GraphLine();

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void segmentTo(int x, int y);
    void drawSymbolAt(int x, int y);

    bool solid() const { return solid_; }
    Colour colour() const { return colour_; }
    int penWidth() const { return penWidth_; }
    int strokeCount() const { return strokes_; }
    float dashUnit() const { return unit_; }
    int dashBudget() const { return dashBudget_; }
    int gapBudget() const { return gapBudget_; }
    int shortDashBudget() const { return shortDashBudget_; }
    bool lineOn() const { return lineOn_; }
    bool symbolOn() const { return symbolOn_; }
    const GraphSymbol &symbol() const { return symbol_; }

private:
    void setup(Colour colour, std::uint8_t patternByte, std::uint8_t symbolByte);
    void restartDash();
    void step(int x, int y);
    void deviceLineTo(int x, int y);
    void deviceMoveTo(int x, int y);

    GraphDC &device_;
    bool solid_ = true;
    int dashBudget_ = 0, gapBudget_ = 0, shortDashBudget_ = 0;
    int subKind_ = 0;
    double aspect_ = 1;
    int dashCounter_ = 0;
    int remainingGap_ = 0, remainingDash_ = 0;
    bool penDown_ = true;
    int cx_ = 0, cy_ = 0;
    bool multiStroke_ = false;
    int strokes_ = 1;
    TGPen pen_;
    GraphSymbol symbol_;
    bool lineOn_ = true, symbolOn_ = false;
    int penWidth_ = 1;
    double widthPoints_ = 0.75;
    double widthUnits_ = 1;
    float unit_ = 0;
    Colour colour_ = 0;
};

// The plotted series whose style bar series `series` takes (they repeat every ten).
int barStyleSeries(int series);

// The fill of bars, legend boxes and shades: a solid brush and an optional hatch.
class GraphBar {
public:
    explicit GraphBar(GraphDC &device);
    // Colour, or with colour off a grey of the shade; hatch code modulo 7
    // (1-6; 0 and negative codes none).
    void set(Colour colour, int greyShade, int hatchCode, bool colourInUse);
    void fill(int left, int top, int right, int bottom);

    const platform::Brush &solidBrush() const { return solid_.brush; }
    bool hatched() const { return hatched_; }
    const platform::Brush &hatchBrush() const { return hatch_.brush; }

private:
    GraphDC &device_;
    BrushSlot solid_;
    BrushSlot hatch_;
    bool hatched_ = false;
};

// One brush; destroying it forgets the brush.
class TGBrush {
public:
    explicit TGBrush(const platform::Brush &brush) : brush_(brush) {}
    const platform::Brush &brush() const { return brush_; }

private:
    platform::Brush brush_;
};

// The grey of a shade: 255 - 16 s from 0 up, 255 + 8 s below, never below 0.
Colour greyOfShade(int shade);

} // namespace zolvin
