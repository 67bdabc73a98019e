// graph_device.cpp: the graph device: attaching, clipping, text with tabs, rotation and fitting,
// the measurement record, pens, font and brush slots.
#include "graph/graph_device.h"

#include "platform/draw/font_table.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace zolvin {

using platform::Rect;

namespace {

// The em and weight the device's selected font measures with.
int selectedEm(const platform::DeviceContext &device)
{
    // Without a usable font height this falls back to ten points in device units, rounded: at 96
    // per inch, (960 + 36) / 72 gives 13.
    const int em = platform::graphFontEm(device.font().height);
    return em > 0 ? em : (10 * device.pixelsPerInch() + 36) / 72;
}

bool selectedBold(const platform::DeviceContext &device)
{
    return device.font().weight >= 700;
}

// The next piece of text up to a tab (or the end); `endedAtTab` tells which.
std::string_view nextTabPiece(std::string_view text, std::size_t &at, bool &endedAtTab)
{
    // `at` moves past the tab, so "a\tb" yields "a" and then "b". A leading tab yields an empty
    // piece, and text that ends in a tab yields no empty piece after it.
    const std::size_t tab = text.find('\t', at);
    const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
    const std::string_view piece = text.substr(at, end - at);
    endedAtTab = tab != std::string_view::npos;
    at = endedAtTab ? end + 1 : end;
    return piece;
}

} // namespace

GraphDC::GraphDC(std::unique_ptr<platform::DeviceContext> device)
{
    attachOwned(std::move(device));
}

GraphDC::~GraphDC()
{
    // The document is ended while the device is still attached; detach then destroys an owned one.
    if (printing_ && printerDocument_)
        printerDocument_->endDocument();
    record_.clear();
    detach();
}

void GraphDC::setPrinting(int printing, GraphPrinterDocument *document)
{
    printing_ = printing;
    // Turning printing off forgets the document, so the destructor won't end it.
    printerDocument_ = printing ? document : nullptr;
}

void GraphDC::takePaneRect()
{
    // Metafiles and devices without a pane keep the rectangle given by setDrawingRect.
    if (pane_ && kind_ == 0)
        drawingRect_ = pane_->clientRect();
}

void GraphDC::attachOwned(std::unique_ptr<platform::DeviceContext> device)
{
    // The old device is let go first, so its clip is cleared before it is replaced.
    detach();
    if (!device)
        return;
    owned_ = std::move(device);
    device_ = owned_.get();
    takePaneRect();
}

void GraphDC::attach(platform::DeviceContext *device)
{
    detach();
    if (!device)
        return;
    // The caller keeps ownership, so the device must live until detach.
    device_ = device;
    takePaneRect();
}

void GraphDC::detach()
{
    // The clip is cleared before the device is released, so a borrowed device goes back to its
    // caller unclipped. Pens and fonts are not put back here; that is up to TGPen::restore and
    // releaseGdiObject.
    if (device_ && clipped_)
        device_->clearClip();
    clipped_ = false;
    owned_.reset();
    device_ = nullptr;
}

int GraphDC::replayed()
{
    if (position_ < record_.size())
        return record_[position_++];
    // The flag stays set until the next startRecording or startReplay. stopRecording leaves it
    // alone, so it can still be read afterwards.
    replayMismatched_ = true;
    return 0;
}

int GraphDC::measured(int value)
{
    // Replay has to be handled before this is reached, as the callers do, because here the value
    // passes straight through.
    if (mode_ == record)
        record_.push_back(value);
    return value;
}

int GraphDC::logPixelsX()
{
    // Metafiles answer from the fixed resolution and take no place in the record.
    if (kind_ != 0)
        return metafileResolution_;
    if (mode_ == replay)
        return replayed();
    return measured(device_ ? device_->pixelsPerInch() : 96);
}

int GraphDC::logPixelsY()
{
    return logPixelsX();
}

void GraphDC::measureFont()
{
    // The five values are read in the order in which they are recorded below. Changing one order
    // without the other would give each metric the wrong number.
    if (mode_ == replay) {
        lineHeight_ = replayed();
        referenceCharWidth_ = replayed();
        externalLeading_ = replayed();
        internalLeading_ = replayed();
        averageCharWidth_ = replayed();
        return;
    }
    // With no device the earlier metrics stay and nothing is recorded.
    if (!device_)
        return;
    const platform::GraphFontMeasures m =
        platform::graphFontMetrics(selectedBold(*device_), selectedEm(*device_));
    lineHeight_ = measured(m.height + m.externalLeading);
    // The width of the zero is the unit of the tab steps; a font that reports none uses its
    // average width.
    referenceCharWidth_ = measured(m.zeroWidth >= 1 ? m.zeroWidth : m.averageWidth);
    externalLeading_ = measured(m.externalLeading);
    internalLeading_ = measured(m.internalLeading);
    averageCharWidth_ = measured(m.averageWidth);
}

void GraphDC::setClipRect(int left, int top, int right, int bottom)
{
    if (kind_ == 2 || !device_)
        return;
    // The rectangle's right and bottom edges are exclusive, so one is added to keep the last
    // column and row: a right of 99 becomes 100.
    device_->setClip(Rect{left, top, right + 1, bottom + 1});
    clipped_ = true;
}

void GraphDC::setClipRect(const Rect &rect)
{
    setClipRect(rect.left, rect.top, rect.right, rect.bottom);
}

void GraphDC::clearClip()
{
    if (device_)
        device_->clearClip();
    clipped_ = false;
}

void GraphDC::ellipse(int left, int top, int right, int bottom)
{
    if (device_)
        device_->ellipse(Rect{left, top, right, bottom});
}

void GraphDC::fillAround(const platform::Brush &brush, const Rect *inner)
{
    if (!outputEnabled_ || !device_)
        return;
    const Rect &d = drawingRect_;
    if (!inner) {
        device_->fillRect(d, brush);
        return;
    }
    // The side bands take the full height and the top and bottom ones only the width of `inner`,
    // so no area is filled twice by the bands.
    device_->fillRect(Rect{d.left, d.top, inner->left, d.bottom}, brush);
    device_->fillRect(Rect{inner->right, d.top, d.right, d.bottom}, brush);
    device_->fillRect(Rect{inner->left, d.top, inner->right, inner->top}, brush);
    device_->fillRect(Rect{inner->left, inner->bottom, inner->right, d.bottom}, brush);
    device_->fillRect(*inner, platform::stockBrush(platform::StockBrush::white));
}

int GraphDC::measureOnDevice(std::string_view text) const
{
    if (!device_)
        return 0;
    return platform::graphTextExtent(selectedBold(*device_), selectedEm(*device_), text);
}

int GraphDC::textWidth(std::string_view text)
{
    // Empty text leaves the record untouched both when recording and when replaying, which keeps
    // the two in step.
    if (text.empty())
        return 0;
    if (mode_ == replay)
        return replayed();
    return measured(measureOnDevice(text));
}

void GraphDC::drawAlignedText(std::string_view text, int x, int y, int alignment)
{
    int left = x;
    // Alignment 0 measures nothing, so it takes no value from the record.
    if (alignment != 0) {
        const int width = textWidth(text);
        left = alignment == 1 ? x - width : x - width / 2;
    }
    if (device_ && !text.empty())
        device_->textOut({left, y + externalLeading_}, text);
}

// Lays the text out piece by piece between tab stops and, when `draw` is set, draws each piece.
// The result is the end of the last piece, without the gap of a tab that closes the text.
int GraphDC::drawTabbedText(int x, int y, std::string_view text, int tabCharacters, bool draw,
                            int angle, int extraPerTab)
{
    if (text.empty())
        return 0;
    // Angles are tenths of a degree: 900 runs up the page and 2700 down it. The external leading
    // is applied across the direction of the text, so it moves to x for those two. Any other angle
    // is laid out along x without it.
    int offsetX = 0, offsetY = 0, direction = 0; // direction 0: along x
    if (angle == 0) {
        offsetY = externalLeading_;
    } else if (angle == 900) {
        offsetX = externalLeading_;
        direction = -1;
    } else if (angle == 2700) {
        offsetX = -externalLeading_;
        direction = 1;
    }
    const int step = (tabCharacters < 2 ? 1 : tabCharacters) * referenceCharWidth_;
    int position = 0, lastStart = 0, lastWidth = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        bool endedAtTab = false;
        const std::string_view piece = nextTabPiece(text, at, endedAtTab);
        const int width = static_cast<std::uint16_t>(textWidth(piece));
        const int end = position + width;
        // The end is rounded up to the next stop. With a step of 21, an end of 50 goes to 63,
        // while an end of 42 is on a stop already and stays there.
        int next = step > 0 ? (end + step - 1) / step * step : end;
        // A leading tab therefore moves nothing by itself; only extraPerTab does.
        if (end <= 0)
            next = end;
        if (endedAtTab)
            next += extraPerTab;
        if (draw && device_ && !piece.empty()) {
            const int room = next - position;
            const int px = direction == 0 ? x + offsetX + position : x + offsetX;
            const int py = direction == 0 ? y + offsetY : y + offsetY + direction * position;
            // A negative extraPerTab can leave less room than the piece needs, and the piece is
            // then squeezed by room / width. The offsets are taken off because the inner call adds
            // them again. The recursion ends there, since the single characters are drawn with no
            // extra per tab.
            if (width > 10 && width > room)
                drawFittedText(px - offsetX, py - offsetY, piece, tabCharacters, angle,
                               static_cast<double>(room) / width);
            else
                device_->textOut({px, py}, piece);
        }
        lastStart = position;
        lastWidth = width;
        position = next;
        if (!endedAtTab)
            break;
    }
    return lastStart + lastWidth;
}

int GraphDC::drawText(int x, int y, std::string_view text, int tabCharacters, int angle)
{
    return drawTabbedText(x, y, text, tabCharacters, true, angle, 0);
}

// Runs the same layout without drawing, so the measured width agrees with where the pieces are
// placed. It still records or replays one value for each piece that isn't empty.
int GraphDC::tabbedTextWidth(std::string_view text, int tabCharacters, int extraPerTab)
{
    return drawTabbedText(0, 0, text, tabCharacters, false, 0, extraPerTab);
}

int GraphDC::firstTabStop(std::string_view text, int tabCharacters)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return 0;
    // The stop after the label, as `drawTabbedText` finds it.
    const int step = (tabCharacters < 2 ? 1 : tabCharacters) * referenceCharWidth_;
    // The width is narrowed to 16 bits just as in drawTabbedText, so that both find the same stop.
    const int end = static_cast<std::uint16_t>(textWidth(text.substr(0, tab)));
    if (end <= 0 || step <= 0)
        return end;
    return (end + step - 1) / step * step;
}

// Draws the text at `factor` times its natural width by spreading the difference over its gaps.
// Take "ab cd ef", 72 wide with a space of 8, at factor 1.25: the target is 90 and the difference
// 18. Each of the 7 gaps gets 1, leaving 11; the two spaces get 3 more each, leaving 5; the five
// other gaps get 1 each.
int GraphDC::drawFittedText(int x, int y, std::string_view text, int tabCharacters, int angle,
                            double factor, int extraPerTab)
{
    // A factor of 0 means no fitting. Kerning matters only for metafile kinds here, and with it on
    // they are placed character by character even at factor 1. The plain path returns the natural
    // extent, the others the target.
    const bool plain =
        factor == 0 || (factor == 1 && kind_ == 0) || text.size() < 2 || (kind_ != 0 && !kerning_);
    if (plain)
        return drawTabbedText(x, y, text, tabCharacters, true, angle, extraPerTab);

    const int width = tabbedTextWidth(text, tabCharacters, extraPerTab);
    const int target = static_cast<int>(factor * width);
    int d = static_cast<int>((factor - 1) * width);
    const int sign = d >= 0 ? 1 : -1;
    int tabs = 0;
    for (char c : text)
        tabs += c == '\t';
    // With tabs, the gaps at the tabs take the whole difference and the characters keep their
    // spacing. The division drops the remainder: 20 over 3 tabs adds 6 to each.
    if (tabs > 0) {
        drawTabbedText(x, y, text, tabCharacters, true, angle, extraPerTab + d / tabs);
        return target;
    }

    // There is one gap after every byte but the last, and `extra[k]` is what is added after byte
    // k.
    const int n = static_cast<int>(text.size()) - 1;
    std::vector<int> extra(text.size(), 0);
    if (std::abs(d) >= n) {
        for (int k = 0; k < n; ++k)
            extra[k] += sign;
        d -= sign * n;
    }
    int spaces = 0;
    for (int k = 0; k < n; ++k)
        spaces += text[k] == ' ';
    std::vector<bool> stretchedSpace(text.size(), false);
    if (spaces > 0 && d != 0) {
        // A space may change by less than half its width, so words neither merge nor drift apart:
        // a space of 8 allows 3. This measurement is recorded too.
        const int limit = std::max(0, textWidth(" ") / 2 - 1);
        int perSpace = std::abs(d) / spaces;
        if (perSpace > limit)
            perSpace = limit;
        for (int k = 0; k < n; ++k)
            if (text[k] == ' ') {
                extra[k] += sign * perSpace;
                stretchedSpace[k] = perSpace > 0;
            }
        d -= sign * perSpace * spaces;
        // Below the limit the remainder is smaller than the number of spaces, so one unit each
        // from the left uses it up and the letters get nothing more. At the limit, what is left
        // goes to the letters.
        if (perSpace < limit) {
            for (int k = 0; k < n && d != 0; ++k)
                if (text[k] == ' ') {
                    extra[k] += sign;
                    stretchedSpace[k] = true;
                    d -= sign;
                }
            d = 0;
        }
    }
    const int gaps = n - spaces;
    if (d != 0 && gaps > 0) {
        const int per = std::abs(d) / gaps;
        int remainder = std::abs(d) % gaps;
        // The remainder is spread evenly by counting in tenths of a gap. With 5 gaps and 2 units
        // left, the step is 25, so the third gap gets one (30, leaving 5) and the fifth the other.
        const int stepTenths = remainder > 0 ? 10 * gaps / remainder : 0;
        int counter = 0;
        for (int k = 0; k < n; ++k) {
            if (text[k] == ' ')
                continue;
            extra[k] += sign * per;
            counter += 10;
            if (remainder > 0 && counter >= stepTenths) {
                // A character right after a widened or narrowed space is passed over, and the
                // counter keeps its value so that a later gap takes the unit. When nearly every
                // gap is due one, with a step under 15, this is waived.
                const bool afterStretchedSpace = k > 0 && stretchedSpace[k - 1];
                if (!afterStretchedSpace || stepTenths < 15) {
                    extra[k] += sign;
                    --remainder;
                    counter -= stepTenths;
                }
            }
        }
    }

    int position = 0;
    for (std::size_t k = 0; k < text.size();) {
        // A character is its whole UTF-8 sequence (such as "\u00b1"): a byte of one drawn
        // alone is no text, and the device draws nothing after it.
        const auto lead = static_cast<unsigned char>(text[k]);
        const std::size_t length = std::min<std::size_t>(
            lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 1)), text.size() - k);
        const std::string_view character = text.substr(k, length);
        if (angle == 900)
            drawText(x, y - position, character, tabCharacters, angle);
        else if (angle == 2700)
            drawText(x, y + position, character, tabCharacters, angle);
        else
            drawText(x + position, y, character, tabCharacters, angle);
        position += textWidth(character);
        // Every byte of a sequence may have been given a share, so all are added; the character
        // itself is not split.
        for (std::size_t j = k; j < k + length; ++j)
            position += extra[j];
        k += length;
    }
    return target;
}

void GraphDC::startRecording()
{
    // Room is reserved only when there is none, so a repeated recording reuses the memory it has.
    if (record_.capacity() == 0)
        record_.reserve(2500);
    record_.clear();
    mode_ = record;
    position_ = 0;
    replayMismatched_ = false;
}

// The record is kept and read from the start, so one recording can serve several replays.
void GraphDC::startReplay()
{
    mode_ = replay;
    position_ = 0;
    replayMismatched_ = false;
}

void GraphDC::stopRecording()
{
    mode_ = direct;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<int>().swap(record_);
    position_ = 0;
}

TGPen &GraphDC::sharedFramePen()
{
    // Made on first use and then kept, so the reference holds as long as the device object does.
    if (!framePen_)
        framePen_ = std::make_unique<TGPen>();
    return *framePen_;
}

TGPen::TGPen(platform::PenStyle style, int width, Colour colour, GraphDC *device)
{
    set(style, width, colour, device);
}

void TGPen::set(platform::PenStyle style, int width, Colour colour, GraphDC *device)
{
    // The earlier pen is put back first, so `previous_` below is the device's own pen and not the
    // last one set here.
    if (exists_ && device)
        restore(device);
    if (device && device->kind() == 1 && colour == 0)
        colour = platform::rgb(1, 1, 1);
    pen_ = platform::Pen{style, width, colour};
    exists_ = true;
    if (device && device->device()) {
        previous_ = device->device()->selectPen(pen_);
        selected_ = true;
    }
}

void TGPen::restore(GraphDC *device)
{
    // This has to be the device the pen was selected on, and still attached: the pen is forgotten
    // either way, and destroying a TGPen restores nothing.
    if (selected_ && device && device->device())
        device->device()->selectPen(previous_);
    selected_ = false;
}

void setFontObject(FontSlot &slot, const platform::LogicalFont &font, GraphDC *device)
{
    // Releasing first puts the device's own font back, so the selection below saves that one as
    // `previous`.
    if (slot.filled && device)
        releaseGdiObject(slot, device);
    slot.filled = true;
    slot.font = font;
    slot.selected = false;
    if (device)
        selectFontObject(slot, device);
}

void selectFontObject(FontSlot &slot, GraphDC *device)
{
    if (!slot.filled || !device || !device->device())
        return;
    const platform::LogicalFont previous = device->device()->selectFont(slot.font);
    // Only the first selection saves the device's font. Saving again on a repeat would store the
    // slot's own font and lose the one to put back.
    if (!slot.selected)
        slot.previous = previous;
    slot.selected = true;
}

void releaseGdiObject(FontSlot &slot, GraphDC *device)
{
    if (device && device->device() && slot.selected)
        device->device()->selectFont(slot.previous);
    // The slot is emptied even without a device, and then the saved font is gone as well.
    slot = FontSlot{};
}

void setSolidBrush(BrushSlot &slot, Colour colour)
{
    slot.filled = true;
    slot.brush = platform::solidBrush(colour);
}

void setHatchBrush(BrushSlot &slot, platform::HatchStyle hatch, Colour colour)
{
    slot.filled = true;
    slot.brush = platform::hatchBrush(hatch, colour);
}

Colour defaultSeriesColor(int index)
{
    using platform::rgb;
    // The order is the order of the series: series 0 is blue, series 3 black, and series 13 starts
    // again at blue.
    static const Colour colours[13] = {
        rgb(0, 0, 255),     rgb(255, 0, 0),   rgb(0, 127, 0),  rgb(0, 0, 0),     rgb(0, 127, 127),
        rgb(127, 0, 127),   rgb(127, 127, 0), rgb(0, 0, 127),  rgb(255, 0, 255), rgb(127, 127, 127),
        rgb(192, 192, 192), rgb(0, 255, 255), rgb(255, 255, 0)};
    return index < 0 ? rgb(0, 0, 0) : colours[index % 13];
}

} // namespace zolvin
