// attribute_combos.cpp: the pictures of the style combos and series lists, drawn through the graph
// device with the drawing styles the plots use, and the colour choice.
#include "graph/attribute_combos.h"

#include "graph/drawing_styles.h"

#include <string>

namespace zolvin {

using platform::rgb;

namespace {

// Used for texts and black-and-white samples, and as the fallback where no series entry supplies a
// colour.
constexpr Colour black = rgb(0, 0, 0);

// A text at the point, black on the transparent background.
void writeText(GraphDC &dc, int x, int y, std::string_view text)
{
    platform::DeviceContext *device = dc.device();
    if (!device)
        return;
    // The setters return the previous mode and colour, which are put back at the end because the
    // same device goes on to draw other things.
    const platform::BackgroundMode mode =
        device->setBackgroundMode(platform::BackgroundMode::transparent);
    const Colour colour = device->setTextColour(black);
    device->textOut({x, y}, text);
    device->setTextColour(colour);
    device->setBackgroundMode(mode);
}

// A bar of the colour (or, without colour, of the grey shade) with the hatch.
void drawBar(GraphDC &dc, Colour colour, int shade, int hatch, bool colourInUse, int left, int top,
             int right, int bottom)
{
    GraphBar bar(dc);
    bar.set(colour, shade, hatch, colourInUse);
    bar.fill(left, top, right, bottom);
}

// A series' line and symbols on the row at y: a line from x0 to x1 when the
// entry has one, three symbols at the offsets when it has symbols.
void drawSeriesSample(GraphDC &dc, const GrSeriesAttr &entry, Colour colour, int pattern, int y,
                      int x0, int x1, const int (&symbols)[3])
{
    // Bit 7 of the entry's line byte means no line and is kept; the low seven bits are replaced by
    // the pattern the caller chose. An entry byte of 0x83 thus stays without a line whatever the
    // pattern.
    const std::uint8_t lineByte = static_cast<std::uint8_t>((entry.lineByte & 0x80) | pattern);
    // Made even for an entry without a line, because the symbols are drawn through the same
    // object. Bit 7 of the symbol byte likewise means no symbols.
    GraphLine line(dc, colour, lineWidthFromIndex(entry.widthIndex), pattern, entry.symbolByte);
    if ((lineByte & 0x80) == 0) {
        line.moveTo(x0, y);
        line.lineTo(x1, y);
    }
    if ((entry.symbolByte & 0x80) == 0)
        for (int x : symbols)
            line.drawSymbolAt(x, y);
}

} // namespace

// One set of custom colours shared by all colour combos, built on first use and kept for the run.
// Slot 7 is left white here because chooseColour overwrites it with the colour being edited.
platform::CustomColours &sharedCustomColours()
{
    static platform::CustomColours colours = [] {
        const Colour white = rgb(255, 255, 255);
        platform::CustomColours c{};
        c.fill(white);
        c[0] = 0x7F;
        c[1] = 0x7F00;
        c[2] = 0x7F0000;
        c[8] = rgb(208, 208, 208);
        c[9] = rgb(224, 224, 224);
        c[10] = rgb(240, 240, 240);
        return c;
    }();
    return colours;
}

const char *widthLabel(int index)
{
    // The labels must stay in the order of lineWidthFromIndex, since LWidthCombo shows both for
    // the same item. Index 4 gives "1.5 pt"; an index outside 0 to 11 gives an empty text.
    static const char *const labels[12] = {"1/4 pt", "1/2 pt", "3/4 pt", "1.0 pt",
                                           "1.5 pt", "2.0 pt", "2.5 pt", "3.0 pt",
                                           "4.0 pt", "5.0 pt", "6.0 pt", "7.0 pt"};
    return index >= 0 && index < 12 ? labels[index] : "";
}

void OwnerDrawnList::fill(int count, int itemHeight)
{
    // The items stay blank: they only give the list its length, and each picture is derived from
    // the item's index when it is drawn. A count of zero leaves the list empty.
    clear();
    for (int i = 0; i < count; ++i)
        addItem({});
    itemHeight_ = itemHeight;
}

// Draws the parts common to all lists, the background and the device's state, and leaves the
// picture to drawPicture. The GraphDC is attached only for the length of this call, so a picture
// must not keep it for later.
void OwnerDrawnList::drawItem(platform::DeviceContext &device, int item, bool selected,
                              const Rect &rect)
{
    dc_.attach(&device);
    dc_.setColour(1);
    const platform::Pen pen = device.selectPen(platform::Pen{platform::PenStyle::none, 0, 0});
    const platform::Brush brush = device.selectBrush(
        platform::solidBrush(selected ? rgb(0xE0, 0xE0, 0xE0) : rgb(255, 255, 255)));
    device.rectangle(Rect{rect.left, rect.top + 1, rect.right, rect.bottom + backgroundOverhang()});
    // The original brush and pen go back before the picture, so that it does not start with the
    // background's, and once more after it, in case the picture left its own selected.
    device.selectBrush(brush);
    device.selectPen(pen);
    drawPicture(dc_, item, selected, rect);
    device.selectBrush(brush);
    device.selectPen(pen);
    dc_.detach();
}

void LPatCombo::drawPicture(GraphDC &dc, int item, bool, const Rect &rect)
{
    // Items are used directly as line pattern numbers, except item 10, which stands for no line
    // and is shown as a word.
    if (item == 10) {
        writeText(dc, rect.left + 2, rect.top + 1, "None");
        return;
    }
    GraphLine line(dc, black, 0.75, item, 0x80);
    line.moveTo(rect.left + 1, rect.top + 8);
    line.lineTo(500, rect.top + 8);
}

LColorCombo::LColorCombo(platform::Window *parent, int controlId, GrSeriesAttr *const *entry,
                         bool fill, Colour *explicitColour)
    : LAttrCombo(parent, controlId), entry_(entry), fill_(fill), explicit_(explicitColour)
{
}

// The explicit colour wins over the series entry. The entry is reached through a pointer to the
// owner's pointer, so the combo follows when the owner moves to another series. Null means there
// is nothing to edit.
Colour *LColorCombo::locationOfColour() const
{
    if (explicit_)
        return explicit_;
    GrSeriesAttr *entry = entry_ ? *entry_ : nullptr;
    if (!entry)
        return nullptr;
    return fill_ ? &entry->fillColour : &entry->lineColour;
}

Colour LColorCombo::currentColour() const
{
    const Colour *location = locationOfColour();
    return location ? *location : black;
}

bool LColorCombo::chooseColour()
{
    Colour *location = locationOfColour();
    if (!location)
        return false;
    platform::CustomColours &custom = sharedCustomColours();
    // Offers the current colour among the custom ones. This is written to the shared set at once,
    // so it stays there even when the dialog is cancelled; other changes to the set are taken over
    // only on acceptance.
    custom[7] = *location;
    platform::ColourDialogRequest request;
    request.initial = *location;
    request.custom = custom;
    const platform::ColourDialogResult answer =
        platform::colourDialogService().runColourDialog(request);
    if (!answer.accepted)
        return false;
    custom = answer.custom;
    // The callback runs while the old colour is still in place, and only for a series entry; a
    // change of the explicit colour does not call it.
    if (!explicit_ && edited_)
        edited_();
    *location = answer.colour;
    if (parent())
        parent()->invalidate();
    invalidate();
    return true;
}

void LColorCombo::drawPicture(GraphDC &dc, int, bool, const Rect &rect)
{
    drawBar(dc, currentColour(), 0, 0, true, rect.left + 4, rect.top + 2, rect.left + 66,
            rect.bottom + 2);
}

void LGrayShadeCombo::drawPicture(GraphDC &dc, int item, bool, const Rect &rect)
{
    // With negate_ set, item 3 is drawn as shade -3; the item number itself is unchanged.
    drawBar(dc, 0, negate_ ? -item : item, 0, false, rect.left + 4, rect.top + 2, rect.left + 66,
            rect.bottom);
}

void LHatchCombo::drawPicture(GraphDC &dc, int item, bool, const Rect &rect)
{
    drawBar(dc, 0, 2, item, false, rect.left + 4, rect.top + 2, rect.left + 66, rect.bottom);
}

void LWidthCombo::drawPicture(GraphDC &dc, int item, bool, const Rect &rect)
{
    const int mid = (rect.top + rect.bottom) / 2;
    {
        // The inner block ends the GraphLine before the label is written. The line starts at 35 to
        // leave room for the label on its left.
        GraphLine line(dc, black, lineWidthFromIndex(item), 0, 0x80);
        line.moveTo(rect.left + 35, mid);
        line.lineTo(500, mid);
    }
    writeText(dc, rect.left + 1, rect.top + 2, widthLabel(item));
}

void LSymbolCombo::drawPicture(GraphDC &dc, int item, bool, const Rect &rect)
{
    const int mid = (rect.top + rect.bottom) / 2;
    const GrSeriesAttr *entry = entry_ ? *entry_ : nullptr;
    const Colour colour = entry ? entry->lineColour : black;
    // Clearing bit 7 makes sure the symbol is drawn, since a set bit would mean none. The picture
    // shows the symbol alone and on a line, first in the series' colour and then in black.
    const std::uint8_t symbol = static_cast<std::uint8_t>(item & 0x7F);
    {
        GraphLine line(dc, colour, 1.0, 0, symbol);
        line.moveTo(rect.left + 33, mid);
        line.lineTo(rect.left + 51, mid);
        line.drawSymbolAt(rect.left + 9, mid);
        line.drawSymbolAt(rect.left + 42, mid);
    }
    GraphLine line(dc, black, 1.0, 0, symbol);
    line.moveTo(rect.left + 50, mid);
    line.lineTo(rect.left + 67, mid);
    line.drawSymbolAt(rect.left + 24, mid);
    line.drawSymbolAt(rect.left + 57, mid);
}

void SeriesDisplayList::drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect)
{
    // The owner's selection is updated as a side effect of painting: it changes when the selected
    // row is drawn, not at the click. Items count from 0, the numbers shown from 1.
    if (selected && selected_)
        *selected_ = item;
    writeText(dc, rect.left + 5, rect.top + numberTop(), std::to_string(item + 1));
    drawRow(dc, item, rect);
}

int LineDisplayList::entryOfRow(const GrAttributes &record, int row)
{
    // In a mixed graph entry 0 has no row in this list, so row 0 shows entry 1. Code that turns a
    // row into an entry must go through here.
    return record.graphType == graphTypeMixedBarLine ? row + 1 : row;
}

void LineDisplayList::drawRow(GraphDC &dc, int row, const Rect &rect)
{
    // record() must not be null here. A row without an entry shows just the number already written
    // by drawPicture.
    const GrSeriesAttr *entry = record()->seriesEntry(entryOfRow(*record(), row));
    if (!entry)
        return;
    const int y = rect.top + 11;
    const int pattern = entry->lineByte & 0x7F;
    const int colourAt[3] = {rect.left + 32, rect.left + 50, rect.left + 68};
    const int blackAt[3] = {rect.left + 97, rect.left + 115, rect.left + 133};
    // The coloured sample is solid unless patternAlways is set, while the black one below uses the
    // pattern unless solidAlways is set. With pattern 3 and neither flag, the left line is solid
    // and the right one patterned.
    drawSeriesSample(dc, *entry, entry->lineColour, record()->patternAlways ? pattern : 0, y,
                     rect.left + 22, rect.left + 78, colourAt);
    drawSeriesSample(dc, *entry, black, record()->solidAlways ? 0 : pattern, y, rect.left + 87,
                     rect.left + 143, blackAt);
}

void BarDisplayList::drawRow(GraphDC &dc, int row, const Rect &rect)
{
    const GrSeriesAttr *entry = record()->seriesEntry(row);
    if (!entry)
        return;
    const int top = rect.top + 4, bottom = rect.top + 28;
    // A wide and a narrow bar, 20 and 10 across, in the fill colour; the second pair repeats them
    // in the grey shade used without colour. The hatch is the same in all four.
    drawBar(dc, entry->fillColour, 0, entry->hatch, true, rect.left + 29, top, rect.left + 49,
            bottom);
    drawBar(dc, entry->fillColour, 0, entry->hatch, true, rect.left + 55, top, rect.left + 65,
            bottom);
    drawBar(dc, 0, entry->greyShade, entry->hatch, false, rect.left + 89, top, rect.left + 109,
            bottom);
    drawBar(dc, 0, entry->greyShade, entry->hatch, false, rect.left + 115, top, rect.left + 125,
            bottom);
}

void ScaleDisplayList::drawRow(GraphDC &dc, int row, const Rect &rect)
{
    static const char *const axes[4] = {"Left", "Right", "Bottom", "Top"};
    const GrSeriesAttr *entry = record()->seriesEntry(row);
    if (!entry)
        return;
    // The mask keeps the index within the four names whatever other bits are set: 5 gives 1,
    // "Right".
    writeText(dc, rect.left + 22, rect.top + 2, axes[entry->axisRequested & 3]);
}

void LegendDisplayList::drawRow(GraphDC &dc, int row, const Rect &rect)
{
    const GrSeriesAttr *entry = record()->seriesEntry(row);
    if (!entry)
        return;
    writeText(dc, rect.left + 22, rect.top + 2, std::string(entry->legendText.c_str()));
}

} // namespace zolvin
