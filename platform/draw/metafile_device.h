// metafile_device.h: the program's own writers of enhanced (EMF) and placeable Windows (WMF)
// metafiles, drawing devices that build the file's record stream in memory.
#pragma once

#include "platform/draw/device_context.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin::platform {

// The 22-byte placeable header of a Windows metafile file: key 0x9AC6CDD7,
// bounds (0, 0, right, bottom) in units of 1/unitsPerInch inch, and the XOR
// of its first ten 16-bit words as checksum, all little-endian.
std::array<std::uint8_t, 22> placeableHeader(int right, int bottom, int unitsPerInch = 720);

// An enhanced metafile of width x height logical units at `pixelsPerInch`
// units an inch, drawn in the units as they stand (one unit one device
// pixel). The header's frame is the picture's physical size as given, in
// 0.01 mm; its reference device measures 10 inches each way at the
// resolution. Objects are created when a drawing first needs them and
// deleted when replaced, so that every object made is deleted by the end;
// text carries the advance of every character as the font table measures
// graph text. Nothing is final until `finish`.
class EmfDevice final : public DeviceContext {
public:
    EmfDevice(int width, int height, int pixelsPerInch, const Rect &frame);

    // Deletes the objects still made, adds the end record and completes the
    // header (bounds, size, record and handle counts). True; a second call
    // does nothing.
    bool finish() override;
    // The file's bytes (complete after finish).
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }

protected:
    void render(const DrawCommand &command) override;

private:
    void beginRecord(std::uint32_t type, std::uint32_t size);
    void put32(std::uint32_t value);
    void putPoint(Point point);
    void putRect(const Rect &rect);
    void usePen(const Pen &pen);
    void useBrush(const Brush &brush);
    void useFont(const LogicalFont &font);
    void useClip(const DrawCommand &command);
    void useTextState(const DrawCommand &command);
    void selectStock(std::uint32_t stock);
    void replaceObject(int &handle, int first);
    void fill(const Rect &rect, const Brush &brush);
    void shape(std::uint32_t type, const Rect &rect);
    void points(std::uint32_t type16, std::uint32_t type32, const std::vector<Point> &points);
    void text(const DrawCommand &command);
    void extendBounds(const Rect &rect);

    std::vector<std::uint8_t> bytes_; // header first, records after it
    std::uint32_t records_ = 0;       // records written, the header included
    Rect bounds_;                     // what was drawn, right and bottom excluded
    bool drawn_ = false;              // bounds_ holds something
    bool finished_ = false;
    // The objects selected: made ones by handle (0: a stock one is selected).
    int penHandle_ = 0;   // handles 1 and 2 alternate
    int brushHandle_ = 0; // handles 3 and 4
    int fontHandle_ = 0;  // handles 5 and 6
    bool penKnown_ = false, brushKnown_ = false, fontKnown_ = false;
    Pen pen_;
    Brush brush_;
    LogicalFont font_;
    Colour textColour_ = 0;
    Colour backgroundColour_ = rgb(255, 255, 255);
    BackgroundMode backgroundMode_ = BackgroundMode::opaque;
    bool clipped_ = false;
    Rect clip_;
};

// A placeable Windows metafile of width x height units at 720 units an inch
// (coordinates are 16-bit: a drawing beyond -32768..32767 is held to it),
// mapped anisotropically onto the frame the placeable header gives.
// Clipping is not recorded (a graph does not clip on Windows metafiles).
// Objects are created when needed and deleted when replaced; text carries
// its characters in Windows-1252 ("?" for the rest) with their advances.
class WmfDevice final : public DeviceContext {
public:
    WmfDevice(int width, int height);

    bool finish() override;
    // The file's bytes: placeable header, metafile header, records (complete
    // after finish).
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }

protected:
    void render(const DrawCommand &command) override;

private:
    void beginRecord(std::uint16_t function, std::uint32_t words);
    void put16(int value);
    void put32(std::uint32_t value);
    int createObject();
    void deleteObject(int &slot);
    void usePen(const Pen &pen);
    void useBrush(const Brush &brush);
    void useFont(const LogicalFont &font);
    void useTextState(const DrawCommand &command);
    void fill(const Rect &rect, const Brush &brush);
    void shape(std::uint16_t function, const Rect &rect);
    void points(std::uint16_t function, const std::vector<Point> &points, std::size_t from,
                std::size_t count);
    void text(const DrawCommand &command);

    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t largestRecord_ = 0; // words
    std::vector<bool> slots_;         // the object table: true where an object lives
    int penSlot_ = -1, brushSlot_ = -1, fontSlot_ = -1;
    Pen pen_;
    Brush brush_;
    LogicalFont font_;
    Colour textColour_ = 0;
    Colour backgroundColour_ = rgb(255, 255, 255);
    BackgroundMode backgroundMode_ = BackgroundMode::opaque;
    bool finished_ = false;
};

} // namespace zolvin::platform
