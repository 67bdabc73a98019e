// sample_sheets.cpp: the `styles` sheet: dash patterns, symbols, hatches, grey shades, fitted,
// rotated and tabbed text, and the drawing conventions of clips, frames and fills.
#include "graph/sample_sheets.h"

#include "graph/drawing_styles.h"
#include "graph/object_sheet.h"
#include "graph/plot_sheet.h"
#include "platform/draw/cairo_device.h"

#include <algorithm>
#include <vector>

namespace zolvin {

using platform::Rect;
using platform::rgb;

namespace {

// In units at 96 dots per inch; renderSampleSheet() multiplies it by its scale, which gives 1280
// by 940 pixels at 192.
constexpr platform::Size stylesSize{640, 470};

// The sheet's text font: a sans-serif face of 10 points at the device's resolution.
platform::LogicalFont sheetFont(int scale, int escapement)
{
    // Ten points at 96 dots per inch are 13.3 pixels, hence 13; the negative sign asks for the
    // character height without internal leading. The angle is in tenths of a degree, and the
    // orientation follows it so that the letters turn with their baseline.
    platform::LogicalFont font;
    font.height = -13 * scale;
    font.escapement = escapement;
    font.orientation = escapement;
    font.setFaceName("Arial");
    return font;
}

// Draws the sheet from top to bottom in 96-dot units, each coordinate multiplied by s. Pens,
// brushes and fonts stay selected from one part to the next, so a part that depends on one has to
// select it itself.
void drawStyles(GraphDC &dc)
{
    platform::DeviceContext &device = *dc.device();
    // Whole steps only: 96 gives 1, 192 gives 2, 150 gives 1 again. Below 96 the division gives 0,
    // which would collapse the sheet to a point, so 1 is used.
    const int s = dc.logPixelsX() / 96 > 0 ? dc.logPixelsX() / 96 : 1;
    device.setBackgroundMode(platform::BackgroundMode::transparent);

    // The conventions: a filled rectangle clipped to (0, 0, 99, 49), a
    // one-unit frame and a fill that leaves its right and bottom edges.
    dc.setClipRect(0, 0, 99 * s + (s - 1), 49 * s + (s - 1));
    // The clip above includes its last column and row: it ends at 99 for s = 1 and at 199 for s =
    // 2, so it covers 100 * s pixels. Without a pen the rectangle is all fill, up to the clip's
    // edge.
    device.selectPen(platform::Pen{platform::PenStyle::none, 1, 0});
    device.selectBrush(platform::solidBrush(rgb(0, 0, 127)));
    device.rectangle(Rect{20 * s, 10 * s, 160 * s, 80 * s});
    // The frame and the red fill lie to the right of the clip and would not appear if it stayed.
    dc.clearClip();
    device.selectPen(platform::Pen{platform::PenStyle::solid, 1, 0});
    // A rectangle is filled with the selected brush, so without the hollow one the frame would
    // come out navy.
    device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    device.rectangle(Rect{110 * s, 5 * s, 210 * s, 45 * s});
    device.fillRect(Rect{220 * s, 5 * s, 260 * s, 45 * s}, platform::solidBrush(rgb(255, 0, 0)));

    // Dash patterns 0-9 at 0.25, 1 and 3 points.
    const double widths[3] = {0.25, 1, 3};
    for (int column = 0; column < 3; ++column)
        for (int pattern = 0; pattern < 10; ++pattern) {
            // The value 0x80 stands here in the place of the symbol kind; in the symbol loop below
            // it stands in the place of the line pattern.
            GraphLine line(dc, defaultSeriesColor(pattern), widths[column], pattern, 0x80);
            const int y = (70 + 12 * pattern) * s;
            line.moveTo((10 + 210 * column) * s, y);
            line.lineTo((200 + 210 * column) * s, y);
        }

    // The twelve symbols at 0.75 and 3 points.
    const double symbolWidths[2] = {0.75, 3};
    for (int row = 0; row < 2; ++row)
        for (int kind = 0; kind < 12; ++kind) {
            GraphLine line(dc, defaultSeriesColor(kind), symbolWidths[row], 0x80,
                           static_cast<std::uint8_t>(kind));
            line.drawSymbolAt((20 + 30 * kind) * s, (210 + 25 * row) * s);
        }

    // Hatches 0-6 over a colour and over white.
    for (int row = 0; row < 2; ++row)
        for (int hatch = 0; hatch < 7; ++hatch) {
            GraphBar bar(dc);
            bar.set(row == 0 ? rgb(255, 200, 0) : rgb(255, 255, 255), 0, hatch, true);
            const int left = (10 + 50 * hatch) * s, top = (260 + 30 * row) * s;
            bar.fill(left, top, left + 40 * s, top + 24 * s);
        }

    // The sixteen grey shades of monochrome bars.
    for (int shade = 0; shade < 16; ++shade) {
        // The last argument is false here and true for the hatches, where a colour is given. The
        // sixteenth bar ends at 10 + 36 * 15 + 30 = 580, within the sheet's width of 640.
        GraphBar bar(dc);
        bar.set(0, shade, 0, false);
        const int left = (10 + 36 * shade) * s, top = 325 * s;
        bar.fill(left, top, left + 30 * s, top + 20 * s);
    }

    // Text: fitted at three factors, a tabbed line, and text turned both ways.
    device.setTextColour(0);
    device.selectFont(sheetFont(s, 0));
    // Has to follow the font selection, since it measures the selected font. The turned fonts
    // below have the same face and height and are not measured again.
    dc.measureFont();
    const double factors[3] = {0.8, 1.0, 1.2};
    for (int k = 0; k < 3; ++k)
        dc.drawFittedText(10 * s, (355 + 20 * k) * s, "Fitted text", 0, 0, factors[k]);
    dc.drawText(10 * s, 425 * s, "Mean\t1.234\tStd. Dev.\t0.5678", 10, 0);
    // The angle is given twice, in the font and to drawText(), and the two have to agree. 900 is a
    // quarter turn, read upwards; 2700 is three quarters, read downwards.
    device.selectFont(sheetFont(s, 900));
    dc.drawText(560 * s, 450 * s, "Rotated 900", 0, 900);
    device.selectFont(sheetFont(s, 2700));
    dc.drawText(610 * s, 260 * s, "Rotated 2700", 0, 2700);
}

} // namespace

// A width of 0 is the sign for an unknown sheet that the functions below test. Names match in all
// lower or all upper case only, so "Styles" is unknown.
platform::Size sampleSheetSize(std::string_view sheet)
{
    if (sheet == "styles" || sheet == "STYLES")
        return stylesSize;
    if (sheet == "objects" || sheet == "OBJECTS")
        return objectSheetSize();
    if (sheet == "plots" || sheet == "PLOTS")
        return plotSheetSize();
    return {0, 0};
}

// The styles sheet is the last branch, reached by any name that sampleSheetSize() knows and the
// branches before it do not. A new sheet therefore needs an entry in both functions. A device
// context with nothing attached is refused too.
bool drawSampleSheet(std::string_view sheet, GraphDC &device)
{
    if (sampleSheetSize(sheet).width == 0 || !device.device())
        return false;
    if (sheet == "objects" || sheet == "OBJECTS")
        drawObjectSheet(device);
    else if (sheet == "plots" || sheet == "PLOTS")
        drawPlotSheet(device);
    else
        drawStyles(device);
    return true;
}

// The sheet and the format are checked before the picture is created, so a wrong name leaves no
// file behind.
bool renderSampleSheet(std::string_view sheet, const std::string &path, int pixelsPerInch,
                       std::string &message)
{
    const platform::Size size = sampleSheetSize(sheet);
    if (size.width == 0) {
        message = "unknown sheet " + std::string(sheet);
        return false;
    }
    const auto format = platform::pictureFormatOf(path);
    if (!format) {
        message = "the name must end in .png, .pdf or .svg";
        return false;
    }
    // The picture grows in whole multiples and its resolution with it, so the sheet keeps its size
    // in inches: 150 pixels per inch gives the same picture as 96.
    const int scale = pixelsPerInch / 96 > 0 ? pixelsPerInch / 96 : 1;
    auto picture = platform::CairoDevice::create(*format, path, size.width * scale,
                                                 size.height * scale, 96 * scale);
    if (!picture) {
        message = platform::lastPictureError();
        return false;
    }
    GraphDC dc;
    dc.setColour(1);
    dc.attach(picture.get());
    dc.setDrawingRect(Rect{0, 0, picture->width(), picture->height()});
    // The result is not needed: the sheet is known from its size and a device is attached.
    drawSampleSheet(sheet, dc);
    // The context only borrows the picture, so it lets go before the picture is finished.
    dc.detach();
    // Finishing can still fail after all the drawing has gone well, so success is reported only
    // after it.
    if (!picture->finish()) {
        message = platform::lastPictureError();
        return false;
    }
    return true;
}

namespace {

// Compares the three colour bytes and returns the largest distance, from 0 to 255. The casts to
// int let a difference be negative before its sign is dropped: 200 against 255 gives -55, hence
// 55.
int channelDifference(Colour a, Colour b)
{
    int largest = 0;
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

} // namespace

double pictureDifferenceShare(const std::string &picture, const std::string &reference,
                              const std::string &differencePath, std::string &message)
{
    platform::PictureImage a, b;
    if (!platform::readPngPicture(picture, a) || !platform::readPngPicture(reference, b)) {
        message = platform::lastPictureError();
        return -1;
    }
    // Without pixels the share at the end would divide by zero, so an empty picture is refused
    // together with unequal sizes.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        message = "the pictures differ in size";
        return -1;
    }
    std::vector<unsigned char> differs(a.pixels.size());
    std::size_t count = 0;
    for (std::size_t k = 0; k < a.pixels.size(); ++k) {
        // The limit itself does not count: a distance of 48 is taken as equal, 49 as different.
        differs[k] = channelDifference(a.pixels[k], b.pixels[k]) > 48 ? 1 : 0;
        count += differs[k];
    }
    // Marks are drawn pixel by pixel at index y * width + x, the row order of the pixels. If this
    // picture cannot be created, the share is returned all the same.
    if (count > 0 && !differencePath.empty()) {
        auto device = platform::CairoDevice::create(platform::PictureFormat::png, differencePath,
                                                    a.width, a.height, 96);
        if (device) {
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    if (differs[static_cast<std::size_t>(y) * a.width + x])
                        device->fillRect({x, y, x + 1, y + 1}, platform::solidBrush(rgb(255, 0, 0)));
            device->finish();
        }
    }
    return static_cast<double>(count) / static_cast<double>(a.pixels.size());
}

} // namespace zolvin
