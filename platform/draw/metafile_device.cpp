// metafile_device.cpp: the EMF and WMF record streams, written from their published record
// layouts: every number little-endian, EMF records in bytes and 32-bit units, WMF records in
// 16-bit words.
#include "platform/draw/metafile_device.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zolvin::platform {

namespace {

// EMF record types.
enum : std::uint32_t {
    emrHeader = 1,
    emrPolygon = 3,
    emrPolyline = 4,
    emrEof = 14,
    emrSetBkMode = 18,
    emrSetTextColor = 24,
    emrSetBkColor = 25,
    emrMoveToEx = 27,
    emrIntersectClipRect = 30,
    emrSelectObject = 37,
    emrCreatePen = 38,
    emrCreateBrushIndirect = 39,
    emrDeleteObject = 40,
    emrEllipse = 42,
    emrRectangle = 43,
    emrLineTo = 54,
    emrExtSelectClipRgn = 75,
    emrExtCreateFontIndirectW = 82,
    emrExtTextOutW = 84,
    emrPolygon16 = 86,
    emrPolyline16 = 87,
};

// Stock objects, selected by index with the top bit set.
enum : std::uint32_t {
    stockWhiteBrush = 0,
    stockNullBrush = 5,
    stockBlackPen = 7,
    stockNullPen = 8,
    stockSystemFont = 13,
};

// 108 bytes is 27 fields of 32 bits, the type and size included. The constructor must write
// exactly that many, because `finish` goes back to fixed offsets within them.
constexpr std::uint32_t emfHeaderSize = 108;
constexpr int emfHandleCount = 7; // the metafile itself, then two each of pen, brush, font

// WMF record functions.
enum : std::uint16_t {
    metaEof = 0x0000,
    metaSetBkMode = 0x0102,
    metaSetMapMode = 0x0103,
    metaSetBkColor = 0x0201,
    metaSetTextColor = 0x0209,
    metaSetWindowOrg = 0x020B,
    metaSetWindowExt = 0x020C,
    metaSelectObject = 0x012D,
    metaDeleteObject = 0x01F0,
    metaLineTo = 0x0213,
    metaMoveTo = 0x0214,
    metaCreatePenIndirect = 0x02FA,
    metaCreateFontIndirect = 0x02FB,
    metaCreateBrushIndirect = 0x02FC,
    metaPolygon = 0x0324,
    metaPolyline = 0x0325,
    metaEllipse = 0x0418,
    metaRectangle = 0x041B,
    metaExtTextOut = 0x0A32,
};

// Passed to the base class as the resolution, so text is measured in these units too: the fallback
// of 10 points comes to (10 x 720 + 36) / 72 = 100 units.
constexpr int wmfUnitsPerInch = 720;
// The placeable header comes before the metafile proper, so `finish` adds this to its header
// offsets and leaves it out of the size in words.
constexpr std::size_t placeableSize = 22;
constexpr std::size_t wmfHeaderWords = 9;
constexpr std::size_t wmfPointsPerRecord = 8000; // a polyline's count is 16-bit

// The pen style numbers of both formats.
std::uint32_t penStyleNumber(PenStyle style)
{
    switch (style) {
    case PenStyle::solid:
        return 0;
    case PenStyle::dash:
        return 1;
    case PenStyle::dot:
        return 2;
    case PenStyle::none:
        return 5;
    }
    // A new style needs its own case above: running past the switch is undefined behaviour, not an
    // error value.
    __builtin_unreachable();
}

std::uint32_t brushStyleNumber(BrushStyle style)
{
    switch (style) {
    case BrushStyle::solid:
        return 0;
    case BrushStyle::hollow:
        return 1;
    case BrushStyle::hatched:
        return 2;
    }
    __builtin_unreachable();
}

std::uint32_t hatchNumber(HatchStyle hatch)
{
    switch (hatch) {
    // A brush that is not hatched still has a hatch field to fill, and its number is ignored
    // there, so `none` can share 0 with `horizontal`.
    case HatchStyle::none:
    case HatchStyle::horizontal:
        return 0;
    case HatchStyle::vertical:
        return 1;
    case HatchStyle::forwardDiagonal:
        return 2;
    case HatchStyle::backwardDiagonal:
        return 3;
    case HatchStyle::cross:
        return 4;
    case HatchStyle::diagonalCross:
        return 5;
    }
    __builtin_unreachable();
}

std::uint32_t backgroundModeNumber(BackgroundMode mode)
{
    return mode == BackgroundMode::transparent ? 1 : 2;
}

// One character of a UTF-8 text and the byte just past it.
struct TextCharacter {
    char32_t code = 0;
    // Measured from the start of the text, so that `characterAdvances` can take it as the length
    // of the prefix ending with this character.
    std::size_t end = 0;
};

// The characters of a UTF-8 text; a byte that begins no valid sequence is U+FFFD.
std::vector<TextCharacter> decodeText(std::string_view text)
{
    std::vector<TextCharacter> characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong
        // forms, and from 0xF5 on the code would pass U+10FFFF. These get length 0 and count as
        // invalid.
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        // The sequence must end within the text before its further bytes are looked at, so a text
        // cut off in mid-character is never read past its end.
        bool valid = length > 0 && at + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
        // Just one byte is consumed, whatever length the lead byte promised, so decoding picks up
        // again at the next byte and the loop still advances.
        if (!valid) {
            characters.push_back({0xFFFD, ++at});
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9, 0xC3 gives 3, then 3 << 6 | 0x29 gives U+00E9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        at += static_cast<std::size_t>(length);
        characters.push_back({code, at});
    }
    return characters;
}

// The advance of every character as graph text measures in the font: the
// differences of the text's running widths, so that they add up to the width.
std::vector<int> characterAdvances(std::string_view text,
                                   const std::vector<TextCharacter> &characters,
                                   const LogicalFont &font, int pixelsPerInch)
{
    // A height of 0 gives an em of 0, and the font then measures as 10 points. Adding 36, half of
    // 72, rounds to the nearest unit: at 96 per inch (960 + 36) / 72 = 13. `EmfDevice::text`
    // repeats this rule for the height and must stay in step.
    const int fontEm = graphFontEm(font.height);
    const int em = fontEm > 0 ? fontEm : (10 * pixelsPerInch + 36) / 72;
    const bool bold = font.weight >= 700;
    std::vector<int> advances;
    advances.reserve(characters.size());
    int before = 0;
    for (const TextCharacter &character : characters) {
        // Each prefix is measured from the start and rounded once, so rounding errors do not pile
        // up. With advances of 7.4 units the prefixes measure 7, 15 and 22, giving advances 7, 8
        // and 7; rounding each alone would add up to 21. The cost grows with the square of the
        // text's length.
        const int upTo = graphTextExtent(bold, em, text.substr(0, character.end));
        advances.push_back(upTo - before);
        before = upTo;
    }
    return advances;
}

// The area a text covers: its box from the origin, or around the origin when it is turned.
Rect textArea(Point origin, int width, int height, bool turned)
{
    if (!turned)
        return {origin.x, origin.y, origin.x + width, origin.y + height};
    // The angle itself is not used: the longer side is taken in every direction. A text 40 by 12
    // at (100, 100) gives 60 to 141 both ways, the extra 1 because right and bottom are exclusive.
    const int reach = std::max(width, height);
    return {origin.x - reach, origin.y - reach, origin.x + reach + 1, origin.y + reach + 1};
}

Rect pointsArea(const std::vector<Point> &points)
{
    // The area starts inside out, so the first point sets all four sides without a special case.
    Rect area{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Point &point : points) {
        area.left = std::min(area.left, point.x);
        area.top = std::min(area.top, point.y);
        area.right = std::max(area.right, point.x);
        area.bottom = std::max(area.bottom, point.y);
    }
    if (points.empty())
        return {};
    // The largest coordinates are points that belong to the area, while a `Rect` ends just past
    // its last unit. A single point thus gives a 1 by 1 area and not an empty one.
    ++area.right;
    ++area.bottom;
    return area;
}

// The four one-unit bands a frame fills; none for an empty rectangle.
std::vector<Rect> frameSides(const Rect &r)
{
    if (r.isEmpty())
        return {};
    // For 0, 0, 10, 5 the bands are the rows at 0 and 4 and the columns at 0 and 9, each over the
    // full length. They share the corners, and in a rectangle one unit high the top and bottom
    // bands are the same.
    return {{r.left, r.top, r.right, r.top + 1},
            {r.left, r.bottom - 1, r.right, r.bottom},
            {r.left, r.top, r.left + 1, r.bottom},
            {r.right - 1, r.top, r.right, r.bottom}};
}

// True when every coordinate within the area can be stored as a signed 16-bit number. Right and
// bottom may be 32768 because they are exclusive: the last unit is then 32767.
bool fits16(const Rect &area)
{
    return area.left >= -32768 && area.top >= -32768 && area.right <= 32768 && area.bottom <= 32768;
}

// Out-of-range values stop at the nearest limit instead of wrapping: 40000 becomes 32767, where
// cutting off the high bits would give -25536.
int held16(int value)
{
    return std::clamp(value, -32768, 32767);
}

// Overwrites two bytes that must already exist, low byte first; bits above the lowest 16 are
// dropped. Appending is left to the `put` methods of the devices.
void store16(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

void store32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    store16(bytes, at, value & 0xFFFF);
    store16(bytes, at + 2, value >> 16);
}

} // namespace

// Builds ten words and appends a checksum over them. Left and top stay 0, so `right` and `bottom`
// are also the picture's width and height in units.
std::array<std::uint8_t, 22> placeableHeader(int right, int bottom, int unitsPerInch)
{
    const std::uint16_t words[10] = {0xCDD7,
                                     0x9AC6,
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint16_t>(held16(right)),
                                     static_cast<std::uint16_t>(held16(bottom)),
                                     static_cast<std::uint16_t>(unitsPerInch),
                                     0,
                                     0};
    std::array<std::uint8_t, 22> header{};
    // The checksum is the exclusive or of the ten words before it, so it depends on the size and
    // resolution and any change to a word must be made before this loop.
    std::uint16_t checksum = 0;
    for (int k = 0; k < 10; ++k) {
        header[2 * k] = static_cast<std::uint8_t>(words[k] & 0xFF);
        header[2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
        checksum ^= words[k];
    }
    header[20] = static_cast<std::uint8_t>(checksum & 0xFF);
    header[21] = static_cast<std::uint8_t>(checksum >> 8);
    return header;
}

// ---- Enhanced metafile ----------------------------------------------------------------------

EmfDevice::EmfDevice(int width, int height, int pixelsPerInch, const Rect &frame)
    : DeviceContext(pixelsPerInch)
{
    bytes_.reserve(4096);
    // The fields follow in a fixed order, and `finish` later overwrites the bounds at byte 8, the
    // byte count at 48, the record count at 52 and the handle count at 56. Adding or dropping a
    // field here would move those places.
    beginRecord(emrHeader, emfHeaderSize);
    // An empty rectangle goes out with right and bottom at -1, the same values `finish` stores
    // when nothing was drawn.
    putRect({0, 0, 0, 0}); // bounds, set at finish
    // The frame is written as given, without the one-unit reduction of `putRect`. The format
    // counts it in hundredths of a millimetre, not in device units.
    put32(static_cast<std::uint32_t>(frame.left));
    put32(static_cast<std::uint32_t>(frame.top));
    put32(static_cast<std::uint32_t>(frame.right));
    put32(static_cast<std::uint32_t>(frame.bottom));
    put32(0x464D4520); // " EMF"
    put32(0x00010000); // version
    put32(0);          // bytes, set at finish
    put32(0);          // records, set at finish
    put32(0);          // handles (16 bits) and a reserved 16 bits, set at finish
    put32(0);          // description: none
    put32(0);
    put32(0); // palette entries
    // The reference device: 10 inches each way at the resolution.
    put32(static_cast<std::uint32_t>(10 * pixelsPerInch));
    put32(static_cast<std::uint32_t>(10 * pixelsPerInch));
    // 254 millimetres are the same 10 inches, so a reader dividing pixels by size gets the
    // resolution back: 960 pixels over 254 mm is 96 per inch. The micrometre fields below must
    // agree with it.
    put32(254); // millimetres
    put32(254);
    put32(0); // pixel format: none
    put32(0);
    put32(0);      // no OpenGL records
    put32(254000); // micrometres
    put32(254000);
    (void)width;
    (void)height;
}

void EmfDevice::put32(std::uint32_t value)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    store32(bytes_, at, value);
}

void EmfDevice::putPoint(Point point)
{
    put32(static_cast<std::uint32_t>(point.x));
    put32(static_cast<std::uint32_t>(point.y));
}

// Rectangles of the record stream are inclusive: the right and bottom are the last unit in.
void EmfDevice::putRect(const Rect &rect)
{
    put32(static_cast<std::uint32_t>(rect.left));
    put32(static_cast<std::uint32_t>(rect.top));
    put32(static_cast<std::uint32_t>(rect.right - 1));
    put32(static_cast<std::uint32_t>(rect.bottom - 1));
}

// The size is in bytes and counts the type and size fields themselves, so a record with one value
// has 12. Readers step from record to record by it, so the caller must append exactly the rest.
// The count kept here ends up in the header.
void EmfDevice::beginRecord(std::uint32_t type, std::uint32_t size)
{
    put32(type);
    put32(size);
    ++records_;
}

// What the clip lets through counts.
void EmfDevice::extendBounds(const Rect &drawn)
{
    // Uses the clip last written by `useClip`, which is why `render` calls that before drawing
    // anything.
    Rect rect = drawn;
    if (clipped_)
        rect = {std::max(rect.left, clip_.left), std::max(rect.top, clip_.top),
                std::min(rect.right, clip_.right), std::min(rect.bottom, clip_.bottom)};
    // When the drawing lies wholly outside the clip, the intersection comes out inside out, which
    // also counts as empty, and the bounds stay as they were.
    if (rect.isEmpty())
        return;
    // The first drawing replaces the initial bounds. `drawn_` also tells `finish` whether there
    // are bounds to store.
    bounds_ = drawn_ ? bounds_.united(rect) : rect;
    drawn_ = true;
}

void EmfDevice::selectStock(std::uint32_t stock)
{
    beginRecord(emrSelectObject, 12);
    // The top bit marks an index into the system's stock objects instead of a handle of this file:
    // the black pen is 0x80000007.
    put32(0x80000000u | stock);
}

// The new object's record has just been written under the other handle of the
// pair: it is selected and the one it replaces deleted.
void EmfDevice::replaceObject(int &handle, int first)
{
    // Must pick the same handle the caller has just written into the create record. For pens, with
    // `first` 1, the handles run 1, 2, 1 and so on; a `handle` of 0 means none is held and leads
    // to `first`.
    const int made = handle == first ? first + 1 : first;
    beginRecord(emrSelectObject, 12);
    put32(static_cast<std::uint32_t>(made));
    // The old object is deleted only after the new one is selected, because an object still
    // selected cannot be deleted.
    if (handle) {
        beginRecord(emrDeleteObject, 12);
        put32(static_cast<std::uint32_t>(handle));
    }
    handle = made;
}

void EmfDevice::usePen(const Pen &pen)
{
    // Repeated drawing with one pen adds no records. `penKnown_` is needed because `pen_` has a
    // value before any pen was selected, and a first pen equal to it would otherwise never be
    // written.
    if (penKnown_ && pen == pen_)
        return;
    pen_ = pen;
    penKnown_ = true;
    // Drawing without outline needs no object of its own: the stock pen is selected, then the old
    // pen is deleted. Handle 0 makes the next real pen start again at 1.
    if (pen.style == PenStyle::none) {
        selectStock(stockNullPen);
        if (penHandle_) {
            beginRecord(emrDeleteObject, 12);
            put32(static_cast<std::uint32_t>(penHandle_));
            penHandle_ = 0;
        }
        return;
    }
    beginRecord(emrCreatePen, 28);
    put32(static_cast<std::uint32_t>(penHandle_ == 1 ? 2 : 1));
    put32(penStyleNumber(pen.style));
    // A negative width is written as 0. The width field is a point, and the 0 after it is the y
    // part, which is not used.
    put32(static_cast<std::uint32_t>(std::max(pen.width, 0)));
    put32(0);
    put32(pen.colour);
    replaceObject(penHandle_, 1);
}

void EmfDevice::useBrush(const Brush &brush)
{
    if (brushKnown_ && brush == brush_)
        return;
    brush_ = brush;
    brushKnown_ = true;
    // Works as the pen does: a hollow brush is the stock one, and the handle given up is deleted
    // once it is no longer selected.
    if (brush.style == BrushStyle::hollow) {
        selectStock(stockNullBrush);
        if (brushHandle_) {
            beginRecord(emrDeleteObject, 12);
            put32(static_cast<std::uint32_t>(brushHandle_));
            brushHandle_ = 0;
        }
        return;
    }
    beginRecord(emrCreateBrushIndirect, 24);
    // Brushes alternate between handles 3 and 4 as pens do between 1 and 2, so the choice here has
    // to match the `first` of 3 passed to `replaceObject`.
    put32(static_cast<std::uint32_t>(brushHandle_ == 3 ? 4 : 3));
    put32(brushStyleNumber(brush.style));
    put32(brush.colour);
    put32(hatchNumber(brush.hatch));
    replaceObject(brushHandle_, 3);
}

void EmfDevice::useFont(const LogicalFont &font)
{
    if (fontKnown_ && font == font_)
        return;
    font_ = font;
    fontKnown_ = true;
    // 104 bytes: 8 of type and size, 4 of handle, 20 for five numbers, 8 single-byte fields and 64
    // for the face name.
    beginRecord(emrExtCreateFontIndirectW, 104);
    put32(static_cast<std::uint32_t>(fontHandle_ == 5 ? 6 : 5));
    put32(static_cast<std::uint32_t>(font.height));
    put32(static_cast<std::uint32_t>(font.width));
    put32(static_cast<std::uint32_t>(font.escapement));
    put32(static_cast<std::uint32_t>(font.orientation));
    put32(static_cast<std::uint32_t>(font.weight));
    bytes_.insert(bytes_.end(),
                  {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
                   font.clipPrecision, font.quality, font.pitchAndFamily});
    // The face name in UTF-16, 32 units with the terminating zero.
    const std::vector<TextCharacter> face = decodeText(font.faceNameText());
    for (std::size_t k = 0; k < 32; ++k) {
        // At most 31 characters are taken, so the last unit is zero however long the name is; a
        // shorter name is filled up with zeros.
        const char32_t code = k < face.size() && k < 31 ? face[k].code : 0;
        // A character beyond U+FFFF would need two units. It becomes one replacement character, so
        // one character is one unit; `text` does the same.
        const std::uint32_t unit = code > 0xFFFF ? 0xFFFD : code;
        bytes_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    replaceObject(fontHandle_, 5);
}

void EmfDevice::useClip(const DrawCommand &command)
{
    // While neither the old nor the new state is clipped, a different `clip` rectangle makes no
    // difference and writes nothing.
    if (command.clipped == clipped_ && (!clipped_ || command.clip == clip_))
        return;
    // The old clip must be lifted first: the intersect record can only narrow the clip in force,
    // so without this a new clip would be cut down to its overlap with the last one.
    beginRecord(emrExtSelectClipRgn, 16);
    put32(0); // no region data: the clip is lifted
    put32(5); // RGN_COPY
    clipped_ = command.clipped;
    clip_ = command.clip;
    if (!clipped_)
        return;
    beginRecord(emrIntersectClipRect, 24);
    // Right and bottom go out as they are, not through `putRect`: the clip record takes the
    // exclusive corner.
    put32(static_cast<std::uint32_t>(clip_.left));
    put32(static_cast<std::uint32_t>(clip_.top));
    put32(static_cast<std::uint32_t>(clip_.right));
    put32(static_cast<std::uint32_t>(clip_.bottom));
}

// Shapes and lines call this as well as text, because the background mode and colour also fill the
// gaps of dashed pens and hatched brushes.
void EmfDevice::useTextState(const DrawCommand &command)
{
    if (command.backgroundMode != backgroundMode_) {
        backgroundMode_ = command.backgroundMode;
        beginRecord(emrSetBkMode, 12);
        put32(backgroundModeNumber(backgroundMode_));
    }
    if (command.backgroundColour != backgroundColour_) {
        backgroundColour_ = command.backgroundColour;
        beginRecord(emrSetBkColor, 12);
        put32(backgroundColour_);
    }
}

void EmfDevice::fill(const Rect &rect, const Brush &brush)
{
    if (rect.isEmpty())
        return;
    usePen(Pen{PenStyle::none, 0, 0});
    useBrush(brush);
    // With no pen a rectangle fills up to one unit short of its right and bottom.
    beginRecord(emrRectangle, 24);
    put32(static_cast<std::uint32_t>(rect.left));
    put32(static_cast<std::uint32_t>(rect.top));
    // For 0, 0, 10, 5 the record says 11 and 6 and fills 10 by 5 units. The bounds below take the
    // rectangle actually filled, not the enlarged one.
    put32(static_cast<std::uint32_t>(rect.right + 1));
    put32(static_cast<std::uint32_t>(rect.bottom + 1));
    extendBounds(rect);
}

// Rectangle and ellipse records share this layout. The record names no pen or brush, so the caller
// must have selected both beforehand.
void EmfDevice::shape(std::uint32_t type, const Rect &rect)
{
    beginRecord(type, 24);
    put32(static_cast<std::uint32_t>(rect.left));
    put32(static_cast<std::uint32_t>(rect.top));
    put32(static_cast<std::uint32_t>(rect.right));
    put32(static_cast<std::uint32_t>(rect.bottom));
    extendBounds(rect);
}

void EmfDevice::points(std::uint32_t type16, std::uint32_t type32, const std::vector<Point> &list)
{
    if (list.empty())
        return;
    const Rect area = pointsArea(list);
    // If every point fits, each takes 4 bytes instead of 8. One point out of range moves the whole
    // list to the 32-bit record, since a record cannot mix the two.
    const bool small = fits16(area);
    const std::size_t each = small ? 4 : 8;
    // 28 bytes are the type, size, bounds and count. Three points make 40 bytes in the small form
    // and 52 in the large one.
    const std::size_t size = 28 + each * list.size();
    // The size field has 32 bits. A longer list is dropped before anything is written, so the
    // stream never holds half a record.
    if (size > UINT32_MAX)
        return;
    beginRecord(small ? type16 : type32, static_cast<std::uint32_t>(size));
    putRect(area);
    put32(static_cast<std::uint32_t>(list.size()));
    std::size_t at = bytes_.size();
    // The space is made in one step and then filled in place, 2 or 4 bytes per coordinate; a
    // negative coordinate keeps its two's complement form.
    bytes_.resize(at + each * list.size());
    for (const Point &point : list) {
        if (small) {
            store16(bytes_, at, static_cast<std::uint16_t>(point.x));
            store16(bytes_, at + 2, static_cast<std::uint16_t>(point.y));
        } else {
            store32(bytes_, at, static_cast<std::uint32_t>(point.x));
            store32(bytes_, at + 4, static_cast<std::uint32_t>(point.y));
        }
        at += each;
    }
    extendBounds(area);
}

void EmfDevice::text(const DrawCommand &command)
{
    if (command.text.empty() || command.points.empty())
        return;
    // The state records must be complete before the text record begins: a record started inside
    // another would break its size.
    useFont(command.font);
    useTextState(command);
    if (command.textColour != textColour_) {
        textColour_ = command.textColour;
        beginRecord(emrSetTextColor, 12);
        put32(textColour_);
    }
    const std::vector<TextCharacter> characters = decodeText(command.text);
    const std::vector<int> advances =
        characterAdvances(command.text, characters, command.font, pixelsPerInch());
    const std::uint32_t count = static_cast<std::uint32_t>(characters.size());
    // Two bytes per character, rounded up to a multiple of 4 so that the advances begin on a
    // 32-bit boundary: 3 characters take 6 bytes and are given 8.
    const std::uint32_t stringBytes = (2 * count + 3) / 4 * 4;
    // The bytes from the start of the record to the string: 8 of type and size, 16 of bounds, 12
    // of mode and scales, then 40 for the text description down to `offDx`. For 3 characters the
    // advances start at 84 and the record has 96 bytes.
    const std::uint32_t offString = 76;
    const std::uint32_t offDx = offString + stringBytes;
    beginRecord(emrExtTextOutW, offDx + 4 * count);
    // The advances are differences of running widths, so their sum is the measured width of the
    // whole text.
    int width = 0;
    for (int advance : advances)
        width += advance;
    const int fontEm = graphFontEm(command.font.height);
    const int height = graphFontMetrics(command.font.weight >= 700,
                                        fontEm > 0 ? fontEm : (10 * pixelsPerInch() + 36) / 72)
                           .height;
    const Rect area = textArea(command.points[0], width, height, command.font.escapement != 0);
    putRect(area);
    put32(1); // compatible graphics mode
    put32(0); // scales: unused in that mode
    put32(0);
    putPoint(command.points[0]);
    put32(count);
    put32(offString);
    put32(0); // no options: the rectangle below is not used
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    put32(offDx);
    for (const TextCharacter &character : characters) {
        const std::uint32_t unit = character.code > 0xFFFF ? 0xFFFD : character.code;
        bytes_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // Fills the gap up to `offDx` with zeros; for an even number of characters there is none.
    bytes_.resize(bytes_.size() + (stringBytes - 2 * count));
    for (int advance : advances)
        put32(static_cast<std::uint32_t>(advance));
    extendBounds(area);
}

void EmfDevice::render(const DrawCommand &command)
{
    // The stream has been closed with its end record and its sizes stored, so later commands are
    // ignored rather than appended behind the end.
    if (finished_)
        return;
    // Comes before every kind of drawing, since the clip decides both what shows and what
    // `extendBounds` counts.
    useClip(command);
    switch (command.kind) {
    case DrawKind::fillRect:
        fill(command.rect, command.brush);
        return;
    case DrawKind::frameRect:
        // A frame is drawn with the brush, not the pen, as four fills. The brush record is written
        // at most once, as `useBrush` finds it unchanged for the later sides.
        for (const Rect &side : frameSides(command.rect))
            fill(side, command.brush);
        return;
    case DrawKind::rectangle:
    case DrawKind::ellipse:
        usePen(command.pen);
        useBrush(command.brush);
        useTextState(command);
        shape(command.kind == DrawKind::rectangle ? emrRectangle : emrEllipse, command.rect);
        return;
    case DrawKind::line:
        if (command.points.size() < 2)
            return;
        usePen(command.pen);
        useTextState(command);
        beginRecord(emrMoveToEx, 16);
        putPoint(command.points[0]);
        beginRecord(emrLineTo, 16);
        putPoint(command.points[1]);
        extendBounds(pointsArea(command.points));
        return;
    case DrawKind::polyline:
        usePen(command.pen);
        useTextState(command);
        // Both record types are passed on, and `points` picks one by the range of the coordinates.
        // An empty list writes no drawing record.
        points(emrPolyline16, emrPolyline, command.points);
        return;
    case DrawKind::polygon:
        usePen(command.pen);
        useBrush(command.brush);
        useTextState(command);
        points(emrPolygon16, emrPolygon, command.points);
        return;
    case DrawKind::text:
        text(command);
        return;
    }
    __builtin_unreachable();
}

bool EmfDevice::finish()
{
    // A second call changes nothing and still reports success; another end record would spoil the
    // stored size and count.
    if (finished_)
        return true;
    // Stock objects go back in, so that the objects made can be deleted.
    if (penHandle_ || brushHandle_ || fontHandle_) {
        selectStock(stockBlackPen);
        selectStock(stockWhiteBrush);
        selectStock(stockSystemFont);
    }
    for (int *handle : {&penHandle_, &brushHandle_, &fontHandle_}) {
        if (!*handle)
            continue;
        beginRecord(emrDeleteObject, 12);
        put32(static_cast<std::uint32_t>(*handle));
        *handle = 0;
    }
    // Comes before the header is completed, so that the byte and record counts stored below
    // include this record.
    beginRecord(emrEof, 20);
    put32(0);  // palette entries
    put32(16); // their offset
    put32(20); // this record's size
    const Rect bounds = drawn_ ? bounds_ : Rect{0, 0, 0, 0};
    // The header's bounds are inclusive, hence the 1 taken off right and bottom below. Without any
    // drawing they become 0, 0, -1, -1, which marks them as empty.
    store32(bytes_, 8, static_cast<std::uint32_t>(bounds.left));
    store32(bytes_, 12, static_cast<std::uint32_t>(bounds.top));
    store32(bytes_, 16, static_cast<std::uint32_t>(bounds.right - 1));
    store32(bytes_, 20, static_cast<std::uint32_t>(bounds.bottom - 1));
    store32(bytes_, 48, static_cast<std::uint32_t>(bytes_.size()));
    store32(bytes_, 52, records_);
    // The highest handle in use can be 6, and handle 0 is the metafile, so the table has 7 places.
    // Only 16 bits are stored; the reserved half keeps its zero.
    store16(bytes_, 56, emfHandleCount);
    finished_ = true;
    return true;
}

// ---- Windows metafile -----------------------------------------------------------------------

WmfDevice::WmfDevice(int width, int height)
    : DeviceContext(wmfUnitsPerInch), width_(width), height_(height)
{
    bytes_.reserve(4096);
    const std::array<std::uint8_t, 22> placeable = placeableHeader(width, height);
    bytes_.insert(bytes_.end(), placeable.begin(), placeable.end());
    put16(1); // a metafile in memory
    put16(wmfHeaderWords);
    put16(0x0300);
    put32(0); // size in words, set at finish
    put16(0); // objects, set at finish
    put32(0); // largest record, set at finish
    put16(0); // no members
    // Sizes are in 16-bit words here and include the three words of size and function, so a record
    // with one parameter has 4.
    beginRecord(metaSetMapMode, 4);
    put16(8); // MM_ANISOTROPIC
    beginRecord(metaSetWindowOrg, 5);
    put16(0);
    put16(0);
    beginRecord(metaSetWindowExt, 5);
    // Height goes before width: records of this format mostly list their parameters in reverse
    // order, last one first.
    put16(held16(height));
    put16(held16(width));
}

// Appends the low 16 bits, so a negative number goes out in two's complement. Larger values lose
// their high bits here, which is why coordinates pass through `held16` first.
void WmfDevice::put16(int value)
{
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

void WmfDevice::put32(std::uint32_t value)
{
    put16(static_cast<int>(value & 0xFFFF));
    put16(static_cast<int>(value >> 16));
}

// The size comes first and the function after it, the other way round from the EMF records. The
// largest size seen is kept for the header, where a player learns how much room one record needs.
void WmfDevice::beginRecord(std::uint16_t function, std::uint32_t words)
{
    put32(words);
    put16(function);
    largestRecord_ = std::max(largestRecord_, words);
}

// Objects take the lowest free place of the object table.
int WmfDevice::createObject()
{
    // The create records carry no number: a player puts each new object in the lowest free place
    // of its table. `slots_` repeats that rule, so the numbers written in select and delete
    // records match only if creations and deletions are noted here in record order.
    const auto free = std::find(slots_.begin(), slots_.end(), false);
    const int slot = static_cast<int>(free - slots_.begin());
    // The table grows only when every place is taken and never shrinks, so its final size is the
    // largest number of objects held at one time.
    if (free == slots_.end())
        slots_.push_back(true);
    else
        *free = true;
    return slot;
}

void WmfDevice::deleteObject(int &slot)
{
    // A negative slot means no object is held, so the first selection of a kind and a kind never
    // used both pass through without a record.
    if (slot < 0)
        return;
    beginRecord(metaDeleteObject, 4);
    put16(slot);
    slots_[static_cast<std::size_t>(slot)] = false;
    slot = -1;
}

void WmfDevice::usePen(const Pen &pen)
{
    // The slot doubles as the sign that a pen was selected. A pen of style `none` is a created
    // object here like any other, with no stock object in its place.
    if (penSlot_ >= 0 && pen == pen_)
        return;
    pen_ = pen;
    // The new pen takes its place while the old one still holds its own, so the two differ. With
    // pen 0 and brush 1, the next pen gets 2, place 0 is then freed, and the object after that
    // gets 0.
    const int made = createObject();
    beginRecord(metaCreatePenIndirect, 8);
    put16(static_cast<int>(penStyleNumber(pen.style)));
    put16(held16(std::max(pen.width, 0)));
    put16(0);
    put32(pen.colour);
    beginRecord(metaSelectObject, 4);
    put16(made);
    deleteObject(penSlot_);
    penSlot_ = made;
}

void WmfDevice::useBrush(const Brush &brush)
{
    if (brushSlot_ >= 0 && brush == brush_)
        return;
    brush_ = brush;
    const int made = createObject();
    // Seven words: three of size and function, one of style, two of colour and one of hatch.
    beginRecord(metaCreateBrushIndirect, 7);
    put16(static_cast<int>(brushStyleNumber(brush.style)));
    put32(brush.colour);
    put16(static_cast<int>(hatchNumber(brush.hatch)));
    beginRecord(metaSelectObject, 4);
    put16(made);
    deleteObject(brushSlot_);
    brushSlot_ = made;
}

void WmfDevice::useFont(const LogicalFont &font)
{
    if (fontSlot_ >= 0 && font == font_)
        return;
    font_ = font;
    const int made = createObject();
    // 28 words: three of size and function, five numbers, four words for the eight single-byte
    // fields and sixteen for the face name.
    beginRecord(metaCreateFontIndirect, 28);
    put16(held16(font.height));
    put16(held16(font.width));
    put16(held16(font.escapement));
    put16(held16(font.orientation));
    put16(held16(font.weight));
    bytes_.insert(bytes_.end(),
                  {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
                   font.clipPrecision, font.quality, font.pitchAndFamily});
    char face[32] = {};
    const std::string_view name = font.faceNameText();
    // Copying at most 31 bytes into the zeroed buffer leaves a terminating zero whatever the
    // name's length; the whole field is written even for a short name.
    std::memcpy(face, name.data(), std::min<std::size_t>(name.size(), 31));
    bytes_.insert(bytes_.end(), face, face + 32);
    beginRecord(metaSelectObject, 4);
    put16(made);
    deleteObject(fontSlot_);
    fontSlot_ = made;
}

void WmfDevice::useTextState(const DrawCommand &command)
{
    if (command.backgroundMode != backgroundMode_) {
        backgroundMode_ = command.backgroundMode;
        beginRecord(metaSetBkMode, 4);
        put16(static_cast<int>(backgroundModeNumber(backgroundMode_)));
    }
    if (command.backgroundColour != backgroundColour_) {
        backgroundColour_ = command.backgroundColour;
        beginRecord(metaSetBkColor, 5);
        put32(backgroundColour_);
    }
}

void WmfDevice::shape(std::uint16_t function, const Rect &rect)
{
    beginRecord(function, 7);
    // The corners go in reverse order: bottom, right, top, left. Each is held to 16 bits, so a
    // shape reaching beyond the range ends at its edge.
    put16(held16(rect.bottom));
    put16(held16(rect.right));
    put16(held16(rect.top));
    put16(held16(rect.left));
}

void WmfDevice::fill(const Rect &rect, const Brush &brush)
{
    if (rect.isEmpty())
        return;
    usePen(Pen{PenStyle::none, 0, 0});
    useBrush(brush);
    shape(metaRectangle, {rect.left, rect.top, rect.right + 1, rect.bottom + 1});
}

void WmfDevice::points(std::uint16_t function, const std::vector<Point> &list, std::size_t from,
                       std::size_t count)
{
    // Three words of size and function, one of count and two per point: 5 points take 14. The
    // caller keeps `from + count` within the list and the count within 16 bits.
    beginRecord(function, static_cast<std::uint32_t>(4 + 2 * count));
    put16(static_cast<int>(count));
    for (std::size_t k = from; k < from + count; ++k) {
        // Points in a list go x first, unlike the separate coordinates of the other records.
        put16(held16(list[k].x));
        put16(held16(list[k].y));
    }
}

void WmfDevice::text(const DrawCommand &command)
{
    if (command.text.empty() || command.points.empty())
        return;
    useFont(command.font);
    useTextState(command);
    if (command.textColour != textColour_) {
        textColour_ = command.textColour;
        beginRecord(metaSetTextColor, 5);
        put32(textColour_);
    }
    const std::vector<TextCharacter> characters = decodeText(command.text);
    const std::vector<int> advances =
        characterAdvances(command.text, characters, command.font, pixelsPerInch());
    // Longer texts are cut to 8000 characters. The limit covers the characters and the advances
    // alike, as the record needs one advance for each character it holds.
    const std::size_t count = std::min<std::size_t>(characters.size(), 8000);
    // Seven words are size, function, y, x, count and options; then two characters to a word,
    // rounded up, and one word per advance. Three characters make 7 + 2 + 3 = 12.
    beginRecord(metaExtTextOut, static_cast<std::uint32_t>(7 + (count + 1) / 2 + count));
    put16(held16(command.points[0].y));
    put16(held16(command.points[0].x));
    put16(static_cast<int>(count));
    put16(0); // no options, so no rectangle
    for (std::size_t k = 0; k < count; ++k) {
        const char32_t code = characters[k].code;
        // Windows-1252 has Latin-1's letters from 0xA0 on.
        const bool latin = code < 0x80 || (code >= 0xA0 && code <= 0xFF);
        // One byte per character keeps the count equal to the number of advances. Characters
        // outside the two ranges become a question mark but keep the width measured for the
        // original.
        bytes_.push_back(static_cast<std::uint8_t>(latin ? code : '?'));
    }
    // Records are whole words, so an odd number of characters gets a zero byte, already allowed
    // for in the record size above.
    if (count % 2)
        bytes_.push_back(0);
    for (std::size_t k = 0; k < count; ++k)
        put16(held16(advances[k]));
}

void WmfDevice::render(const DrawCommand &command)
{
    if (finished_)
        return;
    switch (command.kind) {
    case DrawKind::fillRect:
        fill(command.rect, command.brush);
        return;
    case DrawKind::frameRect:
        for (const Rect &side : frameSides(command.rect))
            fill(side, command.brush);
        return;
    case DrawKind::rectangle:
    case DrawKind::ellipse:
        usePen(command.pen);
        useBrush(command.brush);
        useTextState(command);
        shape(command.kind == DrawKind::rectangle ? metaRectangle : metaEllipse, command.rect);
        return;
    case DrawKind::line:
        // Tested before the pen and background are touched, so a line without two points leaves no
        // records at all.
        if (command.points.size() < 2)
            return;
        usePen(command.pen);
        useTextState(command);
        beginRecord(metaMoveTo, 5);
        put16(held16(command.points[0].y));
        put16(held16(command.points[0].x));
        beginRecord(metaLineTo, 5);
        put16(held16(command.points[1].y));
        put16(held16(command.points[1].x));
        return;
    // 20000 points go out as 8000 from point 0, 8000 from point 7999 and 4002 from point 15998.
    // Stepping one less than a full piece repeats the end point, without which a gap would show at
    // each join. A single point draws nothing.
    case DrawKind::polyline:
        usePen(command.pen);
        useTextState(command);
        // Long lines go in pieces that share their end points.
        for (std::size_t from = 0; from + 1 < command.points.size(); from += wmfPointsPerRecord - 1)
            points(metaPolyline, command.points, from,
                   std::min(wmfPointsPerRecord, command.points.size() - from));
        return;
    case DrawKind::polygon:
        if (command.points.empty())
            return;
        usePen(command.pen);
        useBrush(command.brush);
        useTextState(command);
        // A polygon's count is 16-bit: a longer outline keeps its first 32767 corners.
        points(metaPolygon, command.points, 0, std::min<std::size_t>(command.points.size(), 32767));
        return;
    case DrawKind::text:
        text(command);
        return;
    }
    __builtin_unreachable();
}

bool WmfDevice::finish()
{
    if (finished_)
        return true;
    for (int *slot : {&penSlot_, &brushSlot_, &fontSlot_})
        deleteObject(*slot);
    // The end record is just its size and function. It must be written before the size is taken,
    // so that the total includes it.
    beginRecord(metaEof, 3);
    // The size excludes the placeable header and is in words. The division leaves no remainder,
    // since odd texts are padded to a whole word.
    const std::size_t words = (bytes_.size() - placeableSize) / 2;
    store32(bytes_, placeableSize + 6, static_cast<std::uint32_t>(words));
    // The number of places, not of objects made: freed places are used again, so this is the table
    // size a player has to provide.
    store16(bytes_, placeableSize + 10, static_cast<std::uint32_t>(slots_.size()));
    store32(bytes_, placeableSize + 12, largestRecord_);
    finished_ = true;
    return true;
}

} // namespace zolvin::platform
