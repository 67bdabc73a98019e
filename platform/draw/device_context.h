// device_context.h: the one drawing interface (pens, brushes, fonts, text, lines, fills and
// clipping) and the recording device that keeps what was drawn.
#pragma once

#include "platform/draw/font_table.h"
#include "platform/draw/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

// A colour as red | green << 8 | blue << 16.
using Colour = std::uint32_t;

constexpr Colour rgb(int red, int green, int blue)
{
    return static_cast<Colour>(red & 0xFF) | static_cast<Colour>(green & 0xFF) << 8 |
           static_cast<Colour>(blue & 0xFF) << 16;
}

// The colours windows take from the system, fixed so that every machine draws alike.
enum class SystemColour {
    buttonFace,
    buttonShadow,
    buttonHighlight,
    buttonText,
    window,
    windowText,
    highlight,
    highlightText,
    grayText,
    menu,
    menuText,
};

Colour systemColour(SystemColour which);

enum class PenStyle { solid, dash, dot, none };

struct Pen {
    PenStyle style = PenStyle::solid;
    int width = 1; // pixels; 0 draws one pixel wide
    Colour colour = 0;
    friend bool operator==(const Pen &, const Pen &) = default;
};

enum class BrushStyle { solid, hollow, hatched };

// The line patterns of a hatched brush: one-pixel lines every eight pixels.
enum class HatchStyle { none, horizontal, vertical, forwardDiagonal, backwardDiagonal, cross,
                        diagonalCross };

struct Brush {
    BrushStyle style = BrushStyle::solid;
    Colour colour = rgb(255, 255, 255);
    HatchStyle hatch = HatchStyle::none; // hatched brushes: the lines, in the colour
    friend bool operator==(const Brush &, const Brush &) = default;
};

// The brushes every device has without making one.
enum class StockBrush { white, lightGray, gray, black, hollow };

Brush stockBrush(StockBrush which);
Brush solidBrush(Colour colour);
// Lines of the colour; between them the background colour shows when the
// background mode is opaque.
Brush hatchBrush(HatchStyle hatch, Colour colour);

// A font as settings and objects store it: a 60-byte record of five 32-bit
// numbers, eight flag bytes and a 32-byte face name. A negative height is the
// em in pixels, a positive one the cell height; 0 asks for the default size.
struct LogicalFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 400; // 700 and more is bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0; // low bits 1: fixed pitch
    char faceName[32] = {};          // zero-terminated

    // Sets the face name, cut to 31 bytes.
    void setFaceName(std::string_view name);
    std::string_view faceNameText() const;
    friend bool operator==(const LogicalFont &, const LogicalFont &) = default;
};
static_assert(sizeof(LogicalFont) == 60, "a font record is 60 bytes");

// The system's default GUI font: "MS Sans Serif" of 8 points (11 pixels at 96 per inch).
LogicalFont guiFont();

// The font as the fixed font table measures it on a device of the resolution:
// a height in pixels becomes points (pixels x 72 / resolution, rounded).
ScreenFont screenFontOf(const LogicalFont &font, int pixelsPerInch);

// What the selected font measures, in pixels.
struct TextMetrics {
    int height = 0;           // ascent plus descent
    int externalLeading = 0;  // space between lines
    int averageCharWidth = 0; // by the rule of `averageCharacterWidth`
};

enum class BackgroundMode { transparent, opaque };

// One drawing operation with the device state it was made in.
enum class DrawKind { fillRect, frameRect, rectangle, line, polyline, polygon, text, ellipse };

struct DrawCommand {
    DrawKind kind = DrawKind::fillRect;
    Rect rect;                 // fills, frames, rectangles
    std::vector<Point> points; // lines (two), polylines, polygons; text: its origin
    // Rectangles, fills and ellipses cover `rect` up to (not including) its
    // right and bottom; a line leaves its end point out.
    std::string text;          // text
    Pen pen;                   // lines, outlines
    Brush brush;               // fills (the given brush), rectangle insides
    LogicalFont font;          // text
    Colour textColour = 0;     // text
    BackgroundMode backgroundMode = BackgroundMode::opaque;
    Colour backgroundColour = rgb(255, 255, 255);
    bool clipped = false; // a clip rectangle was set
    Rect clip;            // the clip rectangle when clipped
};

// A surface to draw on. Selections and measures are the same on every device
// (text is measured from the fixed font table); each device renders the
// drawing operations its own way. It never owns windows or reads the screen.
class DeviceContext {
public:
    explicit DeviceContext(int pixelsPerInch = 96);
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext &) = delete;
    DeviceContext &operator=(const DeviceContext &) = delete;

    int pixelsPerInch() const { return pixelsPerInch_; }

    // Selections give back what was selected before.
    LogicalFont selectFont(const LogicalFont &font);
    Pen selectPen(const Pen &pen);
    Brush selectBrush(const Brush &brush);
    Colour setTextColour(Colour colour);
    Colour setBackgroundColour(Colour colour);
    BackgroundMode setBackgroundMode(BackgroundMode mode);
    // Limits drawing to the rectangle; clearClip lifts the limit.
    void setClip(const Rect &rect);
    void clearClip();

    const LogicalFont &font() const { return font_; }
    const Pen &pen() const { return pen_; }
    const Brush &brush() const { return brush_; }

    // The width of a UTF-8 text in the selected font and the font's height.
    Size textExtent(std::string_view text) const;
    TextMetrics textMetrics() const;

    void fillRect(const Rect &rect, const Brush &brush);
    void frameRect(const Rect &rect, const Brush &brush);
    // Outline in the selected pen, inside in the selected brush.
    void rectangle(const Rect &rect);
    void moveTo(Point point);
    // A line from the current point, which moves to its end.
    void lineTo(Point point);
    void polyline(const std::vector<Point> &points);
    void polygon(const std::vector<Point> &points);
    // Text with its left-top corner at the point; a font with an escapement
    // turns the text about that corner (tenths of a degree, counterclockwise).
    void textOut(Point point, std::string_view text);
    // The ellipse inside the rectangle: outline in the selected pen, inside in
    // the selected brush.
    void ellipse(const Rect &rect);
    // The current point lineTo starts from.
    Point currentPoint() const { return current_; }
    // Finishes what was drawn (a file device writes its file); true unless
    // that failed.
    virtual bool finish() { return true; }

protected:
    // Draws one operation.
    virtual void render(const DrawCommand &command) = 0;

private:
    DrawCommand commandOf(DrawKind kind) const;

    int pixelsPerInch_; // vertical resolution, above 0
    LogicalFont font_;  // selected font (the GUI font at first)
    Pen pen_;           // selected pen
    Brush brush_;       // selected brush
    Colour textColour_ = 0;
    Colour backgroundColour_ = rgb(255, 255, 255);
    BackgroundMode backgroundMode_ = BackgroundMode::opaque;
    bool clipped_ = false;
    Rect clip_;
    Point current_; // where lineTo starts
};

// Keeps every drawing operation in order, for tests and the headless windows.
class RecordingDevice final : public DeviceContext {
public:
    using DeviceContext::DeviceContext;
    const std::vector<DrawCommand> &commands() const { return commands_; }
    void clear() { commands_.clear(); }

protected:
    void render(const DrawCommand &command) override { commands_.push_back(command); }

private:
    std::vector<DrawCommand> commands_; // in drawing order
};

} // namespace zolvin::platform
