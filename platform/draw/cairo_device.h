// cairo_device.h: the drawing device that makes pictures: PNG at a chosen resolution, PDF and SVG
// sized in points, drawn through cairo with the sans-serif faces of Debian's Liberation family.
#pragma once

#include "platform/draw/device_context.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

enum class PictureFormat { png, pdf, svg, ps };

// Takes the bytes of a streamed picture in order; false when they could not be kept.
using PictureWriter = std::function<bool(const unsigned char *bytes, unsigned int length)>;

// The format a file name's extension asks for (.png, .pdf, .svg in any case).
std::optional<PictureFormat> pictureFormatOf(std::string_view path);

// The font files the pictures draw text with, found by path (no name matching),
// so that a picture is the same on every machine that has the family installed.
std::string pictureFontPath(bool bold, bool fixedPitch);
// Whether a font draws with the fixed-pitch face: its pitch bits say so, or
// it names Courier New or Courier.
bool isFixedPitch(const LogicalFont &font);
// Italic text is the upright glyphs leaned by a fixed 12 degrees: the shear, x per unit of height.
inline constexpr double italicShear = 0.21255656167002213;

// A picture of width x height device units at `pixelsPerInch` units per inch.
// A PNG has one pixel per unit; PDF, PostScript and SVG pages measure width x 72 /
// pixelsPerInch by height x 72 / pixelsPerInch points. The page starts white.
// Shapes are drawn without antialiasing so that every unit lands on the pixel
// the drawing conventions give it; text is antialiased in grey, unhinted.
// Nothing is written until `finish`.
class CairoDevice final : public DeviceContext {
public:
    ~CairoDevice() override;

    // The device, or null with `lastPictureError` set (a size below 1 or
    // above 32,767 units, a file that cannot be made).
    static std::unique_ptr<CairoDevice> create(PictureFormat format, const std::string &path,
                                               int width, int height, int pixelsPerInch);
    // A PDF or PostScript document of many pages whose bytes go to the writer as cairo makes
    // them (a file of the caller's, a print job); a writer that fails makes `finish` fail.
    // Null with `lastPictureError` set for other formats or a size out of range.
    static std::unique_ptr<CairoDevice> createForStream(PictureFormat format, PictureWriter writer,
                                                        int width, int height, int pixelsPerInch);

    int width() const { return width_; }
    int height() const { return height_; }

    // Writes the file (PNG) or ends the page and closes it (PDF, SVG). False
    // when that fails, with `lastPictureError` set; a second call does nothing.
    bool finish() override;

    // Ends the page of a PDF or SVG picture and starts a blank one of the same
    // size; false for a PNG picture or a finished one.
    bool newPage();

    // The colour of a pixel of a PNG picture (0 outside it or on other formats).
    Colour pixel(int x, int y) const;

protected:
    void render(const DrawCommand &command) override;

private:
    struct State;
    explicit CairoDevice(int pixelsPerInch);
    static std::unique_ptr<CairoDevice> make(PictureFormat format, const std::string &path,
                                             PictureWriter writer, int width, int height,
                                             int pixelsPerInch);
    void strokePendingLines() const;
    std::unique_ptr<State> state_;
    int width_ = 0;
    int height_ = 0;
};

// The pixels of a PNG file, row by row, for comparing pictures.
struct PictureImage {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // width x height, row by row
};

// Reads a PNG file; false when it cannot be read.
bool readPngPicture(const std::string &path, PictureImage &image);

// The reason the last picture could not be made or written.
const std::string &lastPictureError();

} // namespace zolvin::platform
