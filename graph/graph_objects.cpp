// graph_objects.cpp: the object tree, the layout and drawing of text labels, and the legend's
// columns, placement, samples and stored position.
#include "graph/graph_objects.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolvin {

SeriesStyle styleOf(const GrSeriesAttr &entry)
{
    SeriesStyle style;
    style.lineColour = entry.lineColour;
    style.fillColour = entry.fillColour;
    style.widthIndex = entry.widthIndex;
    style.lineByte = entry.lineByte;
    style.symbolByte = entry.symbolByte;
    // The shade and the hatch are read as signed bytes, so a stored 255 becomes -1.
    style.greyShade = static_cast<std::int8_t>(entry.greyShade);
    style.hatch = static_cast<std::int8_t>(entry.hatch);
    return style;
}

namespace {

// A length in device units or 1/7200 inch truncated toward zero, allowing for
// the rounding of a zoom such as 96 / 7200, which is not exact in binary: a
// product or quotient within a millionth of an integer counts as that integer.
int truncated(double v)
{
    // For example 383.9999999 gives 384 while 383.99 gives 383, and -2.99 gives -2. The small
    // allowance follows the sign, so negative positions behave as the mirror image of positive
    // ones.
    return static_cast<int>(v + (v < 0 ? -1e-6 : 1e-6));
}

constexpr int legendGap = 1350; // G: the space before and after a legend sample

// The width of a scale object in a fixed slot of a single graph (0 when empty).
int scaleWidth(Graph &graph, int slot)
{
    // The children of a multiple graph are not held in these fixed slots, so slot 0 or 1 there
    // need not be a scale and no width is taken from it.
    if (graph.isMultiple())
        return 0;
    const GraphObject *scale = graph.child(slot);
    return scale ? scale->width : 0;
}

} // namespace

int mulDiv(int value, int n, int old)
{
    // The product is formed in double, so it cannot overflow an int. Halves round away from zero:
    // 5 x 1 / 2 gives 3 and -5 x 1 / 2 gives -3. The divisor must not be zero; the rescale methods
    // test the old resolution before they call.
    return static_cast<int>(std::lround(static_cast<double>(value) * n / old));
}

// ---- GraphObject -----------------------------------------------------------------

GraphObject::GraphObject(GraphObject *parent) : parent_(parent)
{
    // Only the root owns a device; the objects below it borrow the same pointer. The constructor
    // does not enter the object in its parent's list: that is done by appendChild or setChild,
    // which take ownership.
    if (parent)
        device_ = parent->device_;
    else {
        ownDevice_ = std::make_unique<GraphDC>();
        device_ = ownDevice_.get();
    }
}

GraphObject::~GraphObject()
{
    // The children go first, while the shared device still exists, because each of them releases
    // its own font through that device.
    children_.clear();
    releaseFont();
}

double GraphObject::unitsPerPointX() const
{
    const Graph *graph = parentGraph();
    return graph ? graph->zoomXPercent() : 0;
}

double GraphObject::unitsPerPointY() const
{
    const Graph *graph = parentGraph();
    return graph ? graph->zoomYPercent() : 0;
}

// The new resolution is passed in while resolution() still reports the old one, since the factor
// is n / old. Set the graph's resolution only after its objects have been rescaled, or they find n
// equal to old and keep their sizes.
void GraphObject::rescale(int n)
{
    rescaleBase(n, true);
}

void GraphObject::rescaleBase(int n, bool includeFont)
{
    const int old = resolution();
    if (n == old || old <= 0)
        return;
    x = mulDiv(x, n, old);
    y = mulDiv(y, n, old);
    width = mulDiv(width, n, old);
    height = mulDiv(height, n, old);
    if (includeFont && font_)
        font_->height = mulDiv(font_->height, n, old);
}

int GraphObject::resolution() const
{
    // The question goes up the tree to the root; 72 is the answer where no object on the way
    // overrides this.
    return parent_ ? parent_->resolution() : 72;
}

const platform::LogicalFont *GraphObject::fontRecord() const
{
    // The nearest record on the way up counts. The result points into the object that owns it and
    // is null when none has one.
    if (font_)
        return font_.get();
    return parent_ ? parent_->fontRecord() : nullptr;
}

Graph *GraphObject::parentGraph() const
{
    // The search starts at the parent, so a graph asked for its parent graph does not find itself.
    for (GraphObject *up = parent_; up; up = up->parent_)
        if (Graph *graph = up->asGraph())
            return graph;
    return nullptr;
}

Graph *GraphObject::topGraph()
{
    GraphObject *top = this;
    while (top->parent_)
        top = top->parent_;
    return top->asGraph();
}

GraphObject *GraphObject::child(int index) const
{
    // Null stands both for an index out of range and for an empty slot, so callers need a single
    // test.
    if (index < 0 || index >= childCount())
        return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

void GraphObject::growChildList(int n)
{
    // The list gets exactly n slots. New ones are empty, and a smaller n destroys the children
    // beyond it.
    children_.resize(static_cast<std::size_t>(std::max(n, 0)));
}

GraphObject *GraphObject::appendChild(std::unique_ptr<GraphObject> object)
{
    children_.push_back(std::move(object));
    return children_.back().get();
}

GraphObject *GraphObject::setChild(int index, std::unique_ptr<GraphObject> object)
{
    // Slots skipped on the way to the index stay null, which is why walks over the children test
    // each entry. An object already in the slot is destroyed by the assignment.
    if (index >= childCount())
        growChildList(index + 1);
    children_[static_cast<std::size_t>(index)] = std::move(object);
    return child(index);
}

// In a single graph the slots 0 to 5 have fixed meanings, so they are emptied and not erased:
// taking out slot 1 leaves the object of slot 4 at 4. Later entries, and the children of a
// multiple graph, are erased and those after them move up.
void GraphObject::removeFromParent()
{
    if (!parent_)
        return;
    auto &list = parent_->children_;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [this](const auto &entry) { return entry.get() == this; });
    if (found == list.end())
        return;
    const Graph *graph = parent_->asGraph();
    const bool multiple = graph && graph->isMultiple();
    // Either way this object is destroyed here: nothing of it is touched after.
    if (found - list.begin() > 5 || multiple)
        list.erase(found);
    else
        found->reset();
}

void GraphObject::absolutePosition(int &ax, int &ay) const
{
    // Each position is relative to the parent, so the offsets are added up to and including the
    // root's own.
    ax = ay = 0;
    for (const GraphObject *object = this; object; object = object->parent_) {
        ax += object->x;
        ay += object->y;
    }
}

void GraphObject::rootZoom(double &zx, double &zy)
{
    const Graph *top = topGraph();
    // A zoom of 0 means that the root is no graph or has no zoom yet. The layout and font methods
    // take it as a sign to do nothing, which also keeps them from dividing by it.
    zx = top ? top->zoomX : 0;
    zy = top ? top->zoomY : 0;
}

void GraphObject::setFontRecord(const platform::LogicalFont &font)
{
    font_ = std::make_unique<platform::LogicalFont>(font);
}

platform::Rect GraphObject::selectionRect(int margin)
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    int ax = 0, ay = 0;
    absolutePosition(ax, ay);
    // The margin is added after the zoom, in device units: a margin of 1 widens the rectangle by 6
    // on each side at whatever zoom.
    const int grow = 6 * margin;
    return {static_cast<int>(ax * zx) - grow, static_cast<int>(ay * zy) - grow,
            static_cast<int>((ax + width) * zx) + grow,
            static_cast<int>((ay + height) * zy) + grow};
}

// Finds the object at a point given in the tree's own units, not device units. The first pass
// looks for anything but a graph at every depth, the second admits graphs, so a label beats a
// graph that overlaps it. Children are tried from last to first, so the later of two overlapping
// ones is found.
GraphObject *GraphObject::hitTest(int px, int py, bool skipGraphs)
{
    for (bool graphs : {false, true}) {
        if (graphs && skipGraphs)
            break;
        for (auto it = children_.rbegin(); it != children_.rend(); ++it)
            if (*it)
                if (GraphObject *hit = (*it)->hitTest(px, py, !graphs))
                    return hit;
    }
    // In the first pass a graph offers its descendants but not itself.
    if (skipGraphs && kind() == graphObjectGraph)
        return nullptr;
    int ax = 0, ay = 0;
    absolutePosition(ax, ay);
    if (px >= ax && px <= ax + width && py >= ay && py <= ay + height)
        return this;
    return nullptr;
}

FontSlot &GraphObject::createScaledFont(int fontWidth)
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    const platform::LogicalFont *record = fontRecord();
    // Without a zoom or a font record the slot is handed back as it is, and no font is made.
    if (zy == 0 || !record)
        return fontObject_;
    platform::LogicalFont font = *record;
    // Rounded to the nearest unit and held to at least 1, because a height of 0 would ask for a
    // default size. A record height of 1000 at zoom 0.1 gives -100; the negative sign asks for the
    // height of the characters, not of the cell.
    const double scaled = std::floor(zy * std::abs(record->height) + 0.5);
    font.height = -static_cast<std::int32_t>(std::max(1.0, scaled));
    font.width = fontWidth;
    setFontObject(fontObject_, font, device_);
    // Line height and text widths depend on the font in use, so the device measures it as soon as
    // it has been set.
    if (device_->device() && fontObject_.filled)
        device_->measureFont();
    return fontObject_;
}

void GraphObject::releaseFont()
{
    releaseGdiObject(fontObject_, device_);
}

// ---- GrTextObject ----------------------------------------------------------------

GrTextObject::GrTextObject(GraphObject *parent, bool useRecordFont) : GraphObject(parent)
{
    // Either way the text gets a copy of its own. The layout writes the rotation into that record,
    // which must not reach the font of the parent or of the graph.
    Graph *top = topGraph();
    if (useRecordFont && top) {
        setFontRecord(top->attributes().textFont);
        recordFont = 1;
        return;
    }
    const platform::LogicalFont *parentFont = parent ? parent->fontRecord() : nullptr;
    setFontRecord(parentFont ? *parentFont : defaultGraphFont());
}

void GrTextObject::rescale(int n)
{
    const int old = resolution();
    // The sign of the fixed width survives the scaling: -500 going from 72 to 144 becomes -1000
    // and still means a width noted at layout and not yet used.
    if (n != old && old > 0)
        fixedWidth = mulDiv(fixedWidth, n, old);
    rescaleBase(n, true);
}

void GrTextObject::movedByUser()
{
    // Clearing the side flags also ends the rotation, which is derived from them, so a rotated
    // label stands upright once it is moved. With the fixed width at 0 the next layout measures
    // the text afresh.
    top = bottom = leftRotated = rightRotated = 0;
    fixedWidth = 0;
    user = 1;
}

void GrTextObject::remove()
{
    // The graph's option is changed first, because removeFromParent destroys this object and
    // nothing of it may be read afterwards.
    Graph *graph = parent() ? parent()->asGraph() : nullptr;
    if (graph && !graph->isMultiple() && graph->attributes().isGraphType(graphTypeXYLineStored) &&
        (graph->child(4) == this || graph->child(5) == this))
        graph->setOption(13, 0);
    removeFromParent();
}

// Cuts the text at each carriage return and skips the character after it, the line feed of a pair:
// "A\r\nB" gives "A" and "B", "A\r\n" gives "A" and an empty line. An empty text is one empty
// line, and what follows the twentieth line is left out. The pieces point into the text, which has
// to outlive them.
std::vector<std::string_view> GrTextObject::splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (lines.size() < 20) {
        const std::size_t cr = text.find('\r');
        if (cr == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, cr));
        text.remove_prefix(std::min(text.size(), cr + 2));
    }
    return lines;
}

std::vector<int> GrTextObject::tabShifts(GraphDC &dc, const std::vector<std::string_view> &lines,
                                         int tabCharacters)
{
    // Lines up the first tab stop of the lines. With stops at 40 and 60 the first line is shifted
    // by 20 and the second by 0; a line whose stop is 0 is left where it is.
    std::vector<int> stops(lines.size(), 0);
    int furthest = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        stops[k] = dc.firstTabStop(lines[k], tabCharacters);
        furthest = std::max(furthest, stops[k]);
    }
    std::vector<int> shifts(lines.size(), 0);
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (stops[k] > 0)
            shifts[k] = furthest - stops[k];
    return shifts;
}

// Runs once to lay out and again to draw. Both passes measure the text in device units and convert
// the size back to 1/7200 inch, so that x, y, width and height do not depend on the device. Only
// the drawing pass goes on to drawLines.
void GrTextObject::measureAndDraw(bool drawing)
{
    if (errorPending())
        return;
    // A text read without a font record of its own takes a copy of its parent's.
    if (!font_) {
        const GraphObject *up = parent();
        const platform::LogicalFont *inherited = up ? up->fontRecord() : nullptr;
        setFontRecord(inherited ? *inherited : defaultGraphFont());
    }
    // 1. Rotation.
    const int escapement = leftRotated ? 900 : (rightRotated ? 2700 : 0);
    // Angles are in tenths of a degree counter-clockwise: 900 reads upwards, 2700 downwards. The
    // sign r carries the direction through the rest: -1 up, 1 down, 0 upright.
    font_->escapement = font_->orientation = escapement;
    const int r = escapement == 900 ? -1 : (escapement == 2700 ? 1 : 0);

    // 2. Zoom, font and line advance.
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    if (zx == 0 || zy == 0)
        return;
    createScaledFont(0);
    GraphDC &dc = device();
    // A line takes 115 per cent of the font height and 100 units more, in device units. At a
    // height of 1200 that is 1480 before the zoom, so two lines make a text 2960 high.
    const double advance = (std::abs(font_->height) * 1.15 + 100) * zy;

    // 3. Lines, cut in a list of this call's own.
    const std::vector<std::string_view> lines = splitLines(text.view());
    const std::vector<int> shifts = tabShifts(dc, lines, tabWidth);
    int widest = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (!lines[k].empty())
            widest = std::max(widest, dc.tabbedTextWidth(lines[k], tabWidth, shifts[k]));
    height = truncated(static_cast<double>(lines.size()) * advance / zy);
    width = truncated(widest / zx);

    // 4. The fixed width: remembered at layout, fitted to at drawing.
    double fit = 1;
    // A negative width is one noted at layout; the next layout may replace it. The first drawing
    // makes it positive, and from then on layouts keep it. If 3000 was noted and the text measures
    // 310 at a zoom of 0.1, the fit is 300 / 310, so the text keeps its size on a device with
    // other font widths.
    if (!drawing && fixedWidth < 1)
        fixedWidth = -width;
    if (drawing && fixedWidth != 0) {
        fixedWidth = std::abs(fixedWidth);
        fit = widest > 0 ? fixedWidth * zx / widest : 1;
        // A width that only the rounding of the zoom tells from the natural
        // one draws the text as it is.
        if (std::abs(fit - 1) < 1e-9)
            fit = 1;
        width = fixedWidth;
    }

    // 5.-6. Rotation swaps the sides; the box adds its margins.
    if (r != 0)
        std::swap(width, height);
    // With a font height of 1200 the margins are 375 above and below and 600 at the sides. They
    // swap with the rotation, as the sides did.
    const int fontHeight = std::abs(font_->height);
    int marginV = truncated(fontHeight * 0.0625 + 300);
    int marginH = truncated(fontHeight * 0.25 + 300);
    if (r != 0)
        std::swap(marginV, marginH);
    if (box) {
        height += 2 * marginV;
        width += 2 * marginH;
    }

    // 7. Placement.
    placeOnSide();

    // 8. Layout ends here.
    if (!drawing) {
        // The layout pass gives its font back here; the drawing pass does so at the end of
        // drawLines.
        releaseFont();
        return;
    }
    drawLines(lines, shifts, advance, widest, fit, r, marginH, marginV);
}

// Uses the width and height just measured, so it has to run after them. A text moved by the user,
// or one with no side flag, keeps its x and y.
void GrTextObject::placeOnSide()
{
    GraphObject *up = parent();
    if (!up || user)
        return;
    Graph *graph = up->asGraph();
    const int m = graph && graph->isMultiple() ? 2880 : 0;
    const int pw = up->width, ph = up->height;
    if (top) {
        // The gap above the graph is at least 1440 units, 0.2 inch. A font height of 1200 gives
        // -1140 and so takes -1440; a height of 2000 gives -1660.
        const double t = std::min(-360 - 0.65 * std::abs(font_->height), -1440.0);
        y = truncated(t - height - m);
        x = (pw - width) / 2;
    } else if (bottom) {
        const platform::LogicalFont *parentFont = up->fontRecord();
        const int parentHeight = parentFont ? std::abs(parentFont->height) : 0;
        y = truncated(parentHeight * 1.5 + ph + 1800);
        x = (pw - width) / 2;
    } else if (leftRotated) {
        // The label goes outside the scale in slot 0, whose width must therefore be known before
        // this runs.
        x = -width - m - 1080 - (graph ? scaleWidth(*graph, 0) : 0);
        y = (ph - height) / 2;
    } else if (rightRotated) {
        const bool xy = graph && graph->attributes().isGraphType(graphTypeXYLineStored);
        x = m + pw + 1080 + (graph && !xy ? scaleWidth(*graph, 1) : 0);
        y = (ph - height) / 2;
    }
}

void GrTextObject::drawLines(const std::vector<std::string_view> &lines,
                             const std::vector<int> &tabShifts, double advance, int widest,
                             double fit, int r, int marginH, int marginV)
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    GraphDC &dc = device();
    int ax = 0, ay = 0;
    absolutePosition(ax, ay);
    int X = truncated(ax * zx + 0.5);
    int Y = truncated(ay * zy + 0.5);

    // 9. The box.
    if (box && dc.device()) {
        platform::DeviceContext &device = *dc.device();
        device.selectPen(dc.sharedFramePen().pen());
        device.selectBrush(platform::stockBrush(platform::StockBrush::white));
        device.rectangle(platform::Rect{X - (r == -1 ? 1 : 0), Y,
                                        X + truncated(width * zx) + (r == 1 ? 1 : 0),
                                        Y + truncated(height * zy) + (r == 0 ? 1 : 0)});
        // The white brush is needed only to clear the box. The hollow one goes back so that shapes
        // drawn later are not filled.
        device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
        X += truncated(std::lround(marginH * zx));
        Y += truncated(std::lround(marginV * zy));
    }

    // 10. The start.
    const int full = fixedWidth != 0 ? truncated(fixedWidth * zx + 0.5) : widest;
    // Text reading upwards starts at the lower end, so the full length is added to Y. Text reading
    // downwards starts at the right edge inside the margins, as its lines proceed to the left.
    // Upright text is centred in its line advance.
    if (r == -1)
        Y += full;
    else if (r == 1)
        X += truncated((width - 2 * (box ? marginH : 0)) * zx + 0.5);
    else
        Y += truncated((advance - dc.lineHeight()) / 2);

    // 11. The lines.
    const int count = static_cast<int>(lines.size());
    for (int k = 0; k < count; ++k) {
        const std::string_view line = lines[static_cast<std::size_t>(k)];
        const int shift = tabShifts[static_cast<std::size_t>(k)];
        const int w = line.empty() ? 0 : dc.tabbedTextWidth(line, tabWidth, shift);
        // An empty line draws nothing but still takes its room, because the positions come from k
        // and not from a running sum.
        if (w <= 0)
            continue;
        double factor = fit;
        // When the text must shrink, a shorter line is squeezed only as far as it needs. With a
        // widest line of 200 and 180 available the fit is 0.9, yet a line of 150 is drawn at its
        // natural width and one of 190 at 180 / 190.
        if (count > 1 && factor < 1 && w < widest)
            factor = std::min(1.0, static_cast<double>(full) / w);
        int offset = 0;
        if (centre)
            offset = truncated((full - factor * w) / 2);
        else if (right)
            offset = truncated(full - factor * w);
        // The offset runs along the line and the advance across it. For r = -1 the lines step to
        // the right and the offset moves up; for r = 1 they step to the left and it moves down.
        const int lx = X + (r == 0 ? offset : 0) - truncated(r * k * advance);
        const int ly = Y + (r == 0 ? truncated(k * advance) : 0) + r * offset;
        dc.drawFittedText(lx, ly, line, tabWidth, font_->escapement, factor, shift);
    }
    releaseFont();
}

// ---- Legend ----------------------------------------------------------------------

Legend::Legend(Graph &graph) : GraphObject(&graph), graph_(graph)
{
    LegendPosition &place = settings();
    // 1. Automatic columns from the entries and their text lengths.
    int lines = 0, symbols = 0;
    const int entries = graph.legendEntryCount(lines, symbols);
    // The longest name in whole fifteens of characters: 14 gives 0, 15 gives 1, 30 gives 2. Slots
    // without a series are skipped.
    int a = 0;
    for (int i = 0; i < graph.legendSlotCount(); ++i)
        if (graph.legendSeries(i) >= 0)
            a = std::max(a, graph.legendText(i).length() / 15);
    columns = 1;
    // Three short names fit in one row of three columns, and two names of 20 characters in two.
    // Three names of 20 characters make 4 and stay in one column. From four entries on there are
    // two columns, or three for seven or more short names. A name of 30 characters or more forces
    // a single column.
    if (a < 2) {
        if (a + entries <= 3)
            columns = std::max(entries, 1);
        else if (entries > 3)
            columns = entries >= 7 && a == 0 ? 3 : 2;
    }
    // 2. A column count of the user's, or automatic.
    const char c = place.legendColumns[0];
    if (c >= '1' && c <= '5')
        columns = c - '0';
    else {
        // Anything but a digit from 1 to 5 is written back as 'A', so the record holds a valid
        // choice afterwards. A legend beside the graph gets one column here, while a count set by
        // the user holds there too.
        place.legendColumns[0] = 'A';
        if (graph.attributes().isGraphType(graphTypeXYLineStored) && !graph.isXYPairsGraph() &&
            place.legendPosition == 0)
            place.legendPosition = 4;
        if (place.legendPosition == 3 || place.legendPosition == 4)
            columns = 1;
    }
    place.legendColumns[1] = 0;
    // 3. A user position within 50 inches.
    if (place.legendPosition == 5) {
        const auto inches = [](const char(&text)[8]) {
            // The field may fill its eight characters without a terminator, so the length is
            // bounded. A text that is no number, or lies outside the limits, leaves that
            // coordinate alone; "1.5" gives 10800.
            const std::string_view view(text, strnlen(text, sizeof text));
            return isNumberText(view) ? toNumber(view) : naValue;
        };
        const double ix = inches(place.legendXText), iy = inches(place.legendYText);
        if (!isNA(ix) && ix > -50 && ix < 50)
            x = truncated(ix * 7200);
        if (!isNA(iy) && iy > -50 && iy < 50)
            y = truncated(iy * 7200);
    }
    // A drawing with zoom 0 returns early, so 0 differs from every zoom that gets through and the
    // first pass works out the sizes.
    storedZoom = 0;
}

LegendPosition &Legend::settings() const
{
    // This refers to the graph's own record, so what the legend writes there lasts beyond the
    // legend object.
    return graph_.attributes().legendSettings;
}

const platform::LogicalFont *Legend::fontRecord() const
{
    return &graph_.attributes().textFont;
}

void Legend::rescale(int n)
{
    const int old = resolution();
    if (n == old || old <= 0)
        return;
    sampleLength = mulDiv(sampleLength, n, old);
    // The sample and the column widths are kept between drawings at the same zoom, so they have to
    // be scaled along with the box.
    for (int c = 0; c < columns && c < 5; ++c)
        columnWidths[c] = mulDiv(columnWidths[c], n, old);
    // The font is the record's text font, which the graph rescales itself.
    rescaleBase(n, false);
}

void Legend::movedByUser()
{
    // Code 5 has no case in placeByCode, so later layouts keep x and y. The stored texts let a
    // legend built anew from the record find the place again.
    settings().legendPosition = 5;
    storePosition();
}

void Legend::remove()
{
    // The legend is only marked as not shown; the object stays in the tree, unlike a text object,
    // which is destroyed on removal.
    graph_.attributes().legendShown = 0;
}

void Legend::draw()
{
    layoutAndDraw(true);
    // Stored after the layout, because the drawing may have worked out a new position from the
    // code.
    storePosition();
}

std::vector<int> Legend::entryList() const
{
    std::vector<int> entries;
    // Entries are slot numbers, not positions in the list: an unused slot or an empty name leaves
    // a gap, and the style of an entry is looked up by its slot.
    for (int i = 0; i < graph_.legendSlotCount(); ++i)
        if (graph_.legendSeries(i) >= 0 && graph_.legendText(i).length() > 0)
            entries.push_back(i);
    return entries;
}

void Legend::layoutAndDraw(bool drawing)
{
    if (errorPending())
        return;
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    if (zx == 0 || zy == 0)
        return;
    const std::vector<int> entries = entryList();
    const int n = static_cast<int>(entries.size());
    int lineEntries = 0, symbolEntries = 0;
    graph_.legendEntryCount(lineEntries, symbolEntries);

    // 1.-2. Sample length and device spacings.
    double length = n >= 3 ? (1 + 0.1 * n) * 2160 : 2160;
    // Three entries give 1.3 x 2160 = 2808, four 3024, and from five on the cap of 3240 holds.
    // Without an entry drawn as a line the shorter 1296 replaces all of these.
    length = std::min(length, 3240.0);
    if (lineEntries == 0)
        length = 1296;
    sampleLength = truncated(length);
    const double g = legendGap;
    // Within a column the sample runs from g1 to t, and the text starts at g2 plus the sample's
    // length. The pen width in g1 keeps the sample clear of the edge, and g2 is not allowed to
    // fall below g1.
    const int g1 = truncated(0.35 * g * zx + graph_.thinPenWidth);
    const int g2 = std::max(g1, truncated(0.7 * g * zx));
    const int t = truncated((0.35 * g + sampleLength) * zx);

    createScaledFont(0);
    GraphDC &dc = device();
    // 3. Columns, rows and size.
    if (zx != storedZoom || !drawing) {
        // Layout always comes through here, drawing only when the zoom has changed, since text
        // widths differ between zooms. Seven entries in three columns need (7 - 1) / 3 + 1 = 3
        // rows.
        if (n >= 1)
            columns = std::min(columns, n);
        columns = std::clamp(columns, 1, 5);
        rows = (n - 1) / columns + 1;
        std::fill(std::begin(columnWidths), std::end(columnWidths), 0);
        for (int e = 0; e < n; ++e) {
            const vstring text = graph_.legendText(entries[static_cast<std::size_t>(e)]);
            // Entries fill a column downwards before the next begins. With three rows, entries 0
            // to 2 are in column 0 and entry 6 in column 2. The limit of 4 keeps the index inside
            // the five widths.
            const int c = std::min(e / std::max(rows, 1), 4);
            columnWidths[c] =
                std::max(columnWidths[c], truncated(dc.tabbedTextWidth(text.view(), 10) / zx));
        }
        const int rowHeight = truncated((dc.lineHeight() + (drawing ? 0 : 0.5)) / zy);
        height = rowHeight * rows + 600;
        width = (legendGap + sampleLength) * columns;
        for (int c = 0; c < 5; ++c)
            width += columnWidths[c];
        // 4. Position.
        placeByCode(rowHeight);
        storedZoom = zx;
    }
    if (!drawing) {
        releaseFont();
        return;
    }
    drawEntries(entries, g1, g2, t);
}

void Legend::placeByCode(int rowHeight)
{
    // Codes 0, 1 and 2 put the legend below the graph: centred, left and right. Code 3 is to the
    // left and 4 to the right, outside the scales in slots 0 and 1. Any other code leaves x and y
    // as they are.
    const int code = settings().legendPosition;
    const platform::LogicalFont *graphFont = graph_.fontRecord();
    const int graphFontHeight = graphFont ? std::abs(graphFont->height) : 0;
    if (code >= 0 && code <= 2) {
        y = truncated(graphFontHeight * 1.1 + 1800 + graph_.height);
        x = code == 0 ? (graph_.width - width) / 2 : (code == 1 ? 0 : graph_.width - width);
    } else if (code == 3 || code == 4) {
        y = truncated(0.35 * rowHeight + (graph_.height - height) / 2);
        x = code == 4 ? graph_.width + 2160 + scaleWidth(graph_, 1)
                      : -2160 - width - scaleWidth(graph_, 0);
    }
}

void Legend::drawEntries(const std::vector<int> &entries, int g1, int g2, int t)
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    GraphDC &dc = device();
    if (!dc.device())
        return;
    platform::DeviceContext &device = *dc.device();
    int ax = 0, ay = 0;
    absolutePosition(ax, ay);
    const int X = truncated(ax * zx);
    const int Y = truncated(ay * zy);
    const double p = unitsPerPointY();
    // An even number of device units, so that exactly half of it lies above the first row.
    const int margin = 2 * truncated(3 * p + 1);
    const int lineHeight = dc.lineHeight();
    if (settings().legendInBox) {
        device.selectPen(dc.sharedFramePen().pen());
        device.selectBrush(platform::stockBrush(platform::StockBrush::white));
        device.rectangle(
            platform::Rect{X, Y, X + truncated(width * zx), Y + lineHeight * rows + margin});
        device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
        // The height is taken again from the rows as drawn, so the object's box agrees with the
        // visible one.
        height = truncated((lineHeight * rows + margin) / zy);
    }

    const GrAttributes &record = graph_.attributes();
    const bool xy = record.isGraphType(graphTypeXYLineStored);
    const int xIndex = xy && !graph_.isXYPairsGraph() ? graph_.xSeriesIndex() : -1;
    const int type = record.graphType;
    const bool lineKind =
        type == graphTypeLine || type == graphTypeSpike || type == graphTypeMixedSpike;
    StyleScale scale;
    scale.unitsPerPointX = unitsPerPointX();
    scale.unitsPerPointY = p;
    scale.colourInUse = dc.colour() != 0 && record.useColour != 0;
    scale.solidAlways = record.solidAlways != 0;
    scale.patternAlways = record.patternAlways != 0;

    int columnX = X;
    int rowTop = Y + margin / 2;
    int row = 0, column = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // With the X series in slot 0 of an XY graph, slot 1 takes style 0. In a graph without a
        // single X series xIndex is -1 and slot and style agree. A missing style still gets its
        // text drawn, without a sample.
        const int entry = entries[e];
        // An XY line graph draws its lines in the styles after the X series' entry.
        const GrSeriesAttr *style =
            record.seriesEntry(xIndex >= 0 && entry > xIndex ? entry - 1 : entry);
        const bool first = entry == 0;
        if (style) {
            // Types that are neither XY nor of the line kind show a filled bar. In a mixed bar and
            // line graph that holds for slot 0 alone, and the other slots get a line.
            const bool bars = (!xy && !lineKind) || (first && type == graphTypeMixedBarLine);
            if (bars && !(type == graphTypeMixedBarLine && !first)) {
                GraphBar bar(dc);
                bar.set(style->fillColour, style->greyShade, style->hatch, scale.colourInUse);
                bar.fill(columnX + g1, truncated(rowTop + 1.8 * p), columnX + t,
                         truncated(rowTop + lineHeight - p));
            } else
                drawSample(*style, scale, columnX, rowTop, g1, t,
                           type == graphTypeSpike || (first && type == graphTypeMixedSpike));
        }
        dc.drawFittedText(truncated(columnX + g2 + sampleLength * zx), rowTop,
                          graph_.legendText(entry).view(), 10, 0, 1);
        rowTop += lineHeight;
        // After the last row the next column starts at the top. The step is the same sum of
        // sample, gap and text width that went into the legend's width.
        if (++row == rows) {
            columnX +=
                truncated((sampleLength + legendGap + columnWidths[std::min(column, 4)]) * zx);
            ++column;
            row = 0;
            rowTop = Y + margin / 2;
        }
    }
    device.selectPen(dc.sharedFramePen().pen());
    releaseFont();
}

void Legend::drawSample(const GrSeriesAttr &entry, const StyleScale &scale, int left, int rowTop,
                        int g1, int t, bool spikeSample)
{
    double zx = 0, zy = 0;
    rootZoom(zx, zy);
    GraphDC &dc = device();
    GraphLine line(dc, scale, styleOf(entry), false);
    const int strokes = line.strokeCount();
    // Puts the strokes a little below the middle of the row: for a line height of 16, one stroke
    // lands at 21 x 16 / 40 = 8 and three begin at 21 x 14 / 40 = 7.
    const int offset = (21 * (dc.lineHeight() - strokes + 1)) / 40;
    for (int k = 0; k < strokes; ++k) {
        // A thick line is made of single strokes, one device unit below the other.
        const int yk = rowTop + offset + k;
        if (line.lineOn()) {
            line.moveTo(left + g1, yk);
            line.lineTo(left + t, yk);
        }
        if (!line.symbolOn())
            continue;
        // Symbols are repeated across as well as down, so they thicken with the line. A spike's
        // symbol sits at the left end of the sample, others in its middle.
        for (int l = 0; l < strokes; ++l) {
            const int xs = spikeSample && line.lineOn()
                               ? left + g1 + l
                               : truncated(left + g1 + sampleLength * zx * 0.5 + l);
            line.drawSymbolAt(xs, yk);
        }
    }
}

void Legend::storePosition()
{
    // Reading takes back positions strictly within 50 inches; one dragged
    // further is held at 49.9 inches, whose text ("-49.9" at the negative
    // end) fits the five characters of the field and reads back.
    const auto inches = [](int units) { return std::clamp(units / 7200.0, -49.9, 49.9); };
    LegendPosition &place = settings();
    // Both texts are written after each drawing, whatever the position code. The constructor reads
    // them back for code 5 alone, where 10800 units stored as 1.5 inches become 10800 again.
    setFixedText(place.legendXText, formatNumberInField(inches(x), 5.2f).view());
    setFixedText(place.legendYText, formatNumberInField(inches(y), 5.2f).view());
}

} // namespace zolvin
