// graph_device.h: the one device every part of a graph draws and measures through, with its
// pens, font and brush slots, the measurement record and the default series colours.
#pragma once

#include "platform/draw/device_context.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {

using platform::Colour;

// What a graph's drawing rectangle comes from on screen: the client area of
// its pane.
class GraphPaneArea {
public:
    virtual ~GraphPaneArea() = default;
    virtual platform::Rect clientRect() const = 0;
};

// The printer document a device draws into while printing; ended when the
// device goes away in the middle of it.
class GraphPrinterDocument {
public:
    virtual ~GraphPrinterDocument() = default;
    virtual void endDocument() = 0;
};

// The drawing device of a graph. It wraps one device (attached for a paint
// and detached after), knows what kind of device it stands for, holds the
// drawing rectangle and the metrics of the selected font, clips, draws and
// measures text, and can record every measurement of one paint and replay
// them in a later one. Drawing with no device attached draws nothing.
class GraphDC {
public:
    enum MeasurementMode { direct = 0, record = 1, replay = 2 };

    GraphDC() = default;
    explicit GraphDC(std::unique_ptr<platform::DeviceContext> device);
    ~GraphDC();
    GraphDC(const GraphDC &) = delete;
    GraphDC &operator=(const GraphDC &) = delete;

    // Takes a device of its own (destroyed at detach), or the caller's; both
    // detach first and, on screen with a pane, take the pane's client area as
    // the drawing rectangle. Null detaches only.
    void attachOwned(std::unique_ptr<platform::DeviceContext> device);
    void attach(platform::DeviceContext *device);
    void detach();
    platform::DeviceContext *device() const { return device_; }

    // 1 colour output, 0 monochrome.
    int colour() const { return colour_; }
    void setColour(int colour) { colour_ = colour; }
    int printing() const { return printing_; }
    // While printing, the document that a destroyed device ends.
    void setPrinting(int printing, GraphPrinterDocument *document = nullptr);
    // 0 screen or printer, 1 enhanced metafile, 2 Windows metafile.
    int kind() const { return kind_; }
    void setKind(int kind) { kind_ = kind; }
    void setPane(const GraphPaneArea *pane) { pane_ = pane; }
    const platform::Rect &drawingRect() const { return drawingRect_; }
    void setDrawingRect(const platform::Rect &rect) { drawingRect_ = rect; }
    // Drawing of lines, symbols and fills happens only while output is enabled.
    bool outputEnabled() const { return outputEnabled_; }
    void setOutputEnabled(bool enabled) { outputEnabled_ = enabled; }
    // The resolution metafiles are laid out at (set by the export).
    void setMetafileResolution(int resolution) { metafileResolution_ = resolution; }
    // The metafile options' kerning switch: fitted text is spread on
    // printers and metafiles only when it is on.
    void setKerning(bool on) { kerning_ = on; }
    bool kerning() const { return kerning_; }

    // Device units per inch (recorded and replayed on screen devices).
    int logPixelsX();
    int logPixelsY();

    // Font metrics of the selected font, set by `measureFont`.
    int lineHeight() const { return lineHeight_; }
    int referenceCharWidth() const { return referenceCharWidth_; }
    int averageCharWidth() const { return averageCharWidth_; }
    int externalLeading() const { return externalLeading_; }
    int internalLeading() const { return internalLeading_; }
    void measureFont();

    // Clips to the box from (left, top) to (right, bottom) inclusive; nothing
    // on a Windows metafile.
    void setClipRect(int left, int top, int right, int bottom);
    void setClipRect(const platform::Rect &rect);
    void clearClip();
    void ellipse(int left, int top, int right, int bottom);
    // Fills the drawing rectangle, or the four bands around `inner` and then
    // `inner` in white, with the brush (only while output is enabled).
    void fillAround(const platform::Brush &brush, const platform::Rect *inner = nullptr);

    // Text. Widths are device units; tab characters set the tab step in
    // reference character widths (1 below 2).
    int textWidth(std::string_view text);
    // Alignment 0 draws from x, 1 ends at x, other values centre on x.
    void drawAlignedText(std::string_view text, int x, int y, int alignment);
    int drawTabbedText(int x, int y, std::string_view text, int tabCharacters, bool draw, int angle,
                       int extraPerTab);
    int drawText(int x, int y, std::string_view text, int tabCharacters, int angle);
    // extraPerTab widens every tab of the text by that many device units.
    int tabbedTextWidth(std::string_view text, int tabCharacters, int extraPerTab = 0);
    // The stop the first tab of a line reaches, 0 for a line without a tab.
    int firstTabStop(std::string_view text, int tabCharacters);
    int drawFittedText(int x, int y, std::string_view text, int tabCharacters, int angle,
                       double factor, int extraPerTab = 0);

    // The measurement record: every measurement the device answers is kept
    // while recording and given back in the same order while replaying.
    void startRecording();
    void startReplay();
    void stopRecording();
    MeasurementMode measurementMode() const { return mode_; }
    std::size_t recordedCount() const { return record_.size(); }
    // True when a replay asked for more values than were recorded (those
    // calls answered 0): the paint did not repeat the recorded one.
    bool replayMismatched() const { return replayMismatched_; }

    // The pen the paint passes frame with, one per device.
    class TGPen &sharedFramePen();

private:
    // A measurement: asked of the device, recorded or replayed by mode.
    int measured(int value);
    int replayed();
    int measureOnDevice(std::string_view text) const;
    void takePaneRect();

    platform::DeviceContext *device_ = nullptr;
    std::unique_ptr<platform::DeviceContext> owned_;
    int colour_ = 0;
    int printing_ = 0;
    GraphPrinterDocument *printerDocument_ = nullptr;
    int kind_ = 0;
    const GraphPaneArea *pane_ = nullptr;
    platform::Rect drawingRect_;
    int lineHeight_ = 0;
    int referenceCharWidth_ = 0;
    int averageCharWidth_ = 0;
    int externalLeading_ = 0;
    int internalLeading_ = 0;
    MeasurementMode mode_ = direct;
    bool clipped_ = false;
    std::vector<int> record_;
    std::size_t position_ = 0; // full width: a paint may measure any number of values
    bool replayMismatched_ = false;
    bool outputEnabled_ = true;
    int metafileResolution_ = 96;
    bool kerning_ = true;
    std::unique_ptr<class TGPen> framePen_;
};

// A pen of the graph code; destroying it forgets the pen.
class TGPen {
public:
    TGPen() = default;
    TGPen(platform::PenStyle style, int width, Colour colour, GraphDC *device);
    ~TGPen() = default;

    // Puts back the pen the device had before (when a device is given),
    // makes the new pen (on an enhanced metafile black becomes RGB(1, 1, 1))
    // and selects it when a device is given.
    void set(platform::PenStyle style, int width, Colour colour, GraphDC *device);
    void restore(GraphDC *device);
    bool exists() const { return exists_; }
    const platform::Pen &pen() const { return pen_; }

private:
    platform::Pen pen_;
    platform::Pen previous_;
    bool exists_ = false;
    bool selected_ = false;
};

// Font slot of a graph object: a font record or none.
struct FontSlot {
    bool filled = false;
    platform::LogicalFont font;
    platform::LogicalFont previous; // the device's font before this one was selected
    bool selected = false;
};

void setFontObject(FontSlot &slot, const platform::LogicalFont &font, GraphDC *device);
void selectFontObject(FontSlot &slot, GraphDC *device);
void releaseGdiObject(FontSlot &slot, GraphDC *device);

// Brush slot of the drawing styles: a brush or none.
struct BrushSlot {
    bool filled = false;
    platform::Brush brush;
};

void setSolidBrush(BrushSlot &slot, Colour colour);
void setHatchBrush(BrushSlot &slot, platform::HatchStyle hatch, Colour colour);

// The default colour of plotted series i, taken at i modulo 13; a negative
// index gives black.
Colour defaultSeriesColor(int index);

} // namespace zolvin
