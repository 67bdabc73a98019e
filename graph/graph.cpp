// graph.cpp: the graph's construction, attribute synchronisation, legend queries, option setters
// and the fill of its plotted series from data.
#include "graph/graph.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/drawing_styles.h"
#include "graph/line_shade.h"
#include "graph/paint_thread.h"
#include "numeric/matrix/vmatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolvin {

namespace {

// Builds a graph, keeps its attributes in step with a saved set, answers legend questions and
// loads its series from data. reset() replaces the attributes, fonts and series; the fill methods
// then set the counts and the sample, create the series entries and copy values and names into
// them. Series hold plain pointers into the sample and the attributes, so these must be set up in
// that order and refreshed when entries change, which syncAttributes() does. Most setters change
// one attribute and then invalidate the layout, and setOption() also passes the change down to the
// subgraphs of a multiple graph.
constexpr float floatNA = 1e-37f;

// The axis block of an axis number: 0 left, 1 right, 2 or more bottom.
int axisBlock(int axis)
{
    return axis <= 0 ? 0 : (axis == 1 ? 1 : 2);
}

// A limit written in the best fit of nine characters, without the blanks
// around it and without the zeros the fit pads its decimals with (50 reads
// "50", not "50.00000").
void setLimitText(char (&field)[16], double value)
{
    vstring text = formatNumberInField(value, -9.0f);
    std::string_view view = text.view();
    while (!view.empty() && view.front() == ' ')
        view.remove_prefix(1);
    while (!view.empty() && view.back() == ' ')
        view.remove_suffix(1);
    const bool exponent = view.find_first_of("eE") != std::string_view::npos;
    // Zeros are cut only after a decimal point and without an exponent: otherwise "50" would
    // become "5" and "1.5e+10" would become "1.5e+1". The point also ends the loop, so the view
    // cannot run empty.
    if (!exponent && view.find('.') != std::string_view::npos) {
        while (view.back() == '0')
            view.remove_suffix(1);
        if (view.back() == '.')
            view.remove_suffix(1);
    }
    setFixedText(field, view);
}

// The frame size in inches of a dimension: a preset, else the custom text,
// rewritten to the fallback when it is no number or outside 0.5-20 inches.
int frameDimension(std::uint8_t preset, char (&custom)[6], const double (&presets)[5],
                   double fallback)
{
    double inches = 0;
    if (preset < 5)
        inches = presets[preset];
    else {
        // The six characters may be filled to the end without a terminator, so the length is
        // bounded by the array.
        const std::string_view text(custom, strnlen(custom, sizeof custom));
        inches = isNumberText(text) ? toNumber(text) : naValue;
        if (isNA(inches) || inches < 0.5 || inches > 20) {
            inches = fallback;
            setFixedText(custom, formatNumberInField(fallback, 4.2f).view());
        }
    }
    // Sizes are returned in units of 7200 to the inch, rounded to the nearest: 4 inches give
    // 28800.
    return static_cast<int>(inches * 7200 + 0.5);
}

} // namespace

Graph::Graph(int graphType, GraphObject *parent, GrAttributes *saved)
    : GraphObject(parent), savedAttributes_(saved)
{
    Graph *up = parentGraph();
    // Set before reset(), which scales the font by it. The graph type is stored after reset(),
    // because reset() creates the attributes that hold it.
    resolution_ = up ? up->resolution() : 72;
    reset();
    attributes_->setGraphType(graphType);
    if (graphType == graphTypeMultiple)
        growChildList(0);
}

Graph::~Graph()
{
    // Painting is stopped before the attributes are taken apart.
    stopPaintThread(false);
    if (attributes_)
        attributes_->cutChain();
}

int Graph::typeCode() const
{
    return 4;
}

// The caller owns the copy; a pending error gives null instead.
nobject *Graph::freezeCopy()
{
    if (errorPending())
        return nullptr;
    return clone(nullptr).release();
}

viewObject *Graph::makeView(int, int)
{
    return makeDetachedView(0);
}

viewObject *Graph::makeDetachedView(int)
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<Graph> copy = clone(nullptr);
    // The copy remembers this graph's name as its picture name, but only when there is one.
    if (name() && *name())
        copy->pictureName = vstring(name());
    return copy.release();
}

void Graph::reset()
{
    std::fill(std::begin(arrangementValues), std::end(arrangementValues), floatNA);
    growChildList(0);
    growChildList(6);
    // Series go first, as they hold plain pointers to the sample and to entries of the attributes
    // that are replaced below.
    series_.clear();
    sample_.reset();
    seriesCount = drawnSeriesCount = observationCount = 0;
    if (attributes_)
        attributes_->cutChain();
    attributes_ = defaultAttributes() ? std::make_unique<GrAttributes>(*defaultAttributes())
                                      : std::make_unique<GrAttributes>();
    if (savedAttributes_) {
        // Every setting from the frame through the XY connection; the graph
        // keeps its own special kind, type and multiple switch.
        const std::int32_t special = attributes_->specialKind;
        const std::int32_t type = attributes_->graphType;
        const std::int32_t multiple = attributes_->isMultiple;
        // Only the base part is assigned, so members that GrAttributes adds to it keep their
        // defaults. The three fields set aside above belong to this graph and would otherwise be
        // overwritten by the saved ones.
        static_cast<BaseGrAttributes &>(*attributes_) =
            static_cast<const BaseGrAttributes &>(*savedAttributes_);
        attributes_->specialKind = special;
        attributes_->graphType = type;
        attributes_->isMultiple = multiple;
    }
    laidOut = 0;
    const GraphObject *up = parent();
    const platform::LogicalFont *parentFont = up ? up->fontRecord() : nullptr;
    platform::LogicalFont font = parentFont ? *parentFont : defaultGraphFont();
    // Only a graph without a parent scales its font, from 72 to its own resolution: a height of 12
    // becomes 24 at 144. A child takes its parent's font height as it stands.
    if (!up && resolution_ != 72)
        font.height = mulDiv(font.height, resolution_, 72);
    setFontRecord(font);
    wideMargin = 0;
}

void Graph::setResolution(int n)
{
    // Children are told even when this graph's own resolution does not change.
    for (auto &child : children())
        if (child)
            child->rescale(n);
    const int old = resolution_;
    // The old value is the divisor, so it must be above zero, and it is replaced only after all
    // heights are scaled. Going from 72 to 144 doubles each one.
    if (n != old && old > 0) {
        attributes_->textFont.height = mulDiv(attributes_->textFont.height, n, old);
        for (AxisSettings &axis : attributes_->axis)
            axis.labelFont.height = mulDiv(axis.labelFont.height, n, old);
        rescaleBase(n, true);
    }
    resolution_ = n;
}

// Settles which attributes win. Without a saved set the type's own styles apply; with force, or
// when type and stacking agree, the saved groups are copied in; otherwise the styles are reset for
// the new type and written back to the saved set.
void Graph::syncAttributes(bool force)
{
    // Done ahead of the early return, so the series get current entry pointers even when the
    // attributes are already in step.
    for (int i = 0; i < static_cast<int>(series_.size()); ++i)
        series_[static_cast<std::size_t>(i)]->attributes = attributes_->seriesEntry(i, true);
    if (attributes_->syncState() == 2)
        return;
    // Marked before the work, so further calls return early until the state changes.
    attributes_->setSyncState(2);
    if (!savedAttributes_) {
        resetStylesForType();
        return;
    }
    if (force || (savedAttributes_->graphType == attributes_->graphType &&
                  savedAttributes_->stacked == attributes_->stacked)) {
        attributes_->copyGroups(*savedAttributes_, 127);
        return;
    }
    resetStylesForType();
    savedAttributes_->copyGroups(*attributes_, 127);
    savedAttributes_->setSyncState(1);
}

// Scatter types get a square frame with symbols on and lines off, the line types the reverse;
// other types keep their styles.
void Graph::resetStylesForType()
{
    const int type = attributes_->graphType;
    const bool scatter = type == graphTypeScatter || type == graphTypeScatterPairs;
    const bool lines =
        type == graphTypeXYLine || type == graphTypeSpike || type == graphTypeMixedSpike;
    if (scatter)
        attributes_->setFrameSize(3.0, 3.0, -1.0);
    if (!scatter && !lines)
        return;
    for (int i = 0; i < attributes_->seriesEntryCount(); ++i) {
        GrSeriesAttr &entry = *attributes_->seriesEntry(i, false);
        if (scatter) {
            // Bit 7 switches the line off and leaves the pattern below it intact: 0x03 becomes
            // 0x83, and clearing the bit later brings pattern 3 back.
            entry.lineByte |= 0x80;
            entry.symbolByte &= 0x7F;
        } else {
            entry.symbolByte |= 0x80;
            entry.lineByte &= 0x7F;
        }
    }
}

// A single graph answers with itself, so callers can loop without asking. For a multiple graph the
// list ends at the first child that is not a graph, which means subgraphs must stand at the front
// of the child list.
std::vector<Graph *> Graph::subgraphs()
{
    if (!isMultiple())
        return {this};
    std::vector<Graph *> found;
    for (auto &child : children()) {
        Graph *graph = child ? child->asGraph() : nullptr;
        if (!graph)
            break;
        found.push_back(graph);
    }
    return found;
}

bool Graph::isXYPairsGraph() const
{
    const int type = attributes_->graphType;
    // Pairs need at least four drawn series; with two or three the graph is treated as an ordinary
    // XY graph.
    return !isMultiple() && (type == graphTypeXYPairs || type == graphTypeScatterPairs) &&
           drawnSeriesCount > 3;
}

int Graph::lineSeriesCount()
{
    const GrAttributes &a = *attributes_;
    if (isXYPairsGraph())
        return drawnSeriesCount / 2;
    if (a.isMultiple || a.graphType == graphTypeDefaults)
        return maxSubgraphSeries();
    if (a.graphType == graphTypeMixedBarLine || a.isGraphType(graphTypeXYLineStored))
        return drawnSeriesCount - 1;
    if (a.graphType == graphTypeLine || a.graphType == graphTypeMixedSpike ||
        a.graphType == graphTypeSpike)
        return drawnSeriesCount;
    return 0;
}

int Graph::barSeriesCount()
{
    const GrAttributes &a = *attributes_;
    if (a.isMultiple || a.graphType == graphTypeDefaults)
        return maxSubgraphSeries();
    if (a.graphType == graphTypeBar || a.graphType == graphTypePie)
        return drawnSeriesCount;
    if (a.graphType == graphTypeMixedBarLine)
        return 1;
    return 0;
}

// Besides counting, this grows the graph's own style entries to the largest subgraph, so each
// series index found there has an entry. Asking for the line or bar count can therefore change the
// attributes.
int Graph::maxSubgraphSeries()
{
    int largest = 0;
    for (Graph *graph : subgraphs())
        largest = std::max(largest, graph->seriesCount);
    attributes_->growSeriesEntries(largest);
    return largest;
}

double Graph::defaultLineWidth() const
{
    return lineWidthFromIndex(attributes_->frameWidthIndex);
}

int Graph::xSeriesIndex() const
{
    for (int i = 0; i < drawnSeriesCount; ++i) {
        const GrSeriesAttr *entry = attributes_->seriesEntry(i);
        // Axis numbers from 2 up mean the bottom axis, so the first series placed there is the x
        // series.
        if (entry && entry->axisInUse >= 2)
            return i;
    }
    return -1;
}

int Graph::legendSlotCount() const
{
    // Seven series in pairs give three slots; the odd one out gets none.
    return isXYPairsGraph() ? drawnSeriesCount / 2 : drawnSeriesCount;
}

int Graph::legendSeries(int entry) const
{
    if (entry < 0 || entry >= legendSlotCount())
        return -1;
    if (isXYPairsGraph())
        return entry;
    // The x series has no legend entry of its own. Callers treat -1 as a slot to skip, the same as
    // an index out of range.
    return entry == xSeriesIndex() ? -1 : entry;
}

vstring Graph::legendText(int i) const
{
    if (!isXYPairsGraph()) {
        const GrSeriesAttr *entry = attributes_->seriesEntry(i);
        return entry ? entry->legendText : vstring();
    }
    // Slot 1 joins entries 2 and 3, as in "(income, sales)". When the first name is empty, the
    // second stands alone without brackets.
    const GrSeriesAttr *first = attributes_->seriesEntry(2 * i);
    const GrSeriesAttr *second = attributes_->seriesEntry(2 * i + 1);
    const vstring x = first ? first->legendText : vstring();
    const vstring y = second ? second->legendText : vstring();
    if (x.length() == 0)
        return y;
    return vstring(std::string("(") + x.toStdString() + ", " + y.toStdString() + ")");
}

// Counts the slots that have a series and a text, and tallies how many show a line and how many a
// symbol.
int Graph::legendEntryCount(int &lineEntries, int &symbolEntries) const
{
    const GrAttributes &a = *attributes_;
    const bool xy = a.isGraphType(graphTypeXYLineStored);
    const bool lineKind = xy || a.graphType == graphTypeLine || a.graphType == graphTypeSpike ||
                          a.graphType == graphTypeMixedSpike;
    int count = 0;
    lineEntries = symbolEntries = 0;
    for (int i = 0; i < legendSlotCount(); ++i) {
        if (legendSeries(i) < 0 || legendText(i).length() == 0)
            continue;
        ++count;
        const GrSeriesAttr *entry = a.seriesEntry(i);
        const bool lineOn = entry && !(entry->lineByte & 0x80);
        const bool symbolOn = entry && !(entry->symbolByte & 0x80);
        // Types without lines count each entry here, whatever its line bit says.
        if (!lineKind || lineOn)
            ++lineEntries;
        if (symbolOn)
            ++symbolEntries;
    }
    // With a single entry on an XY graph there is nothing to tell apart, so no legend entries are
    // reported and its tallies are taken back, not below zero.
    if (xy && count == 1) {
        lineEntries = std::max(0, lineEntries - 1);
        symbolEntries = std::max(0, symbolEntries - 1);
        return 0;
    }
    return count;
}

Legend *Graph::legend() const
{
    GraphObject *object = child(3);
    // Slot 3 may be empty or hold another object, so the kind is checked before the cast.
    return object && object->kind() == graphObjectLegend ? static_cast<Legend *>(object) : nullptr;
}

// Returns 1 when the option was stored and 0 when the code or value is refused, in which case
// nothing changes.
int Graph::setOption(int code, int value)
{
    if (code < 0 || code == 12 || code > 17)
        return 0;
    // Codes 4, 5, 6 and 9 do not use the value at all, and 7 and 8 only ask whether it is zero, so
    // -1 switches those on.
    const bool signIgnored = code >= 4 && code <= 9;
    if (!signIgnored && value < 0)
        return 0;
    GrAttributes &a = *attributes_;
    const auto v = static_cast<std::uint8_t>(value != 0);
    switch (code) {
    case 0:
        a.boxed = v;
        break;
    case 1:
        a.indent = v;
        break;
    case 2:
        a.useColour = v;
        break;
    case 3:
        a.stacked = v;
        break;
    case 4:
        a.solidAlways = a.patternAlways = 0;
        break;
    case 5:
        a.solidAlways = 1;
        a.patternAlways = 0;
        break;
    case 6:
        a.solidAlways = 0;
        a.patternAlways = 1;
        break;
    case 7:
        a.barLabelAbove = v;
        // The two label positions exclude each other: switching one on clears the other, but
        // switching one off leaves the other as it was.
        if (v)
            a.barLabelInside = 0;
        break;
    case 8:
        a.barLabelInside = v;
        if (v)
            a.barLabelAbove = 0;
        break;
    case 9:
        a.barLabelAbove = a.barLabelInside = 0;
        break;
    case 10:
        a.spaceBars = v;
        break;
    case 11:
        a.pieLabels = v;
        break;
    case 13:
        a.legendShown = v;
        break;
    case 14:
        a.labelBothAxes = v;
        break;
    case 15:
        a.dualScaleCrossing = v;
        break;
    case 16:
        // This option and the next keep the number itself, not just on or off.
        a.specialKind = value;
        break;
    case 17:
        a.xyConnection = value;
        break;
    default:
        return 0;
    }
    invalidateLayout();
    // This return must come before the loop, because subgraphs() of a single graph is the graph
    // itself and the call would repeat without end.
    if (!isMultiple())
        return 1;
    for (Graph *graph : subgraphs())
        if (!graph->setOption(code, value))
            return 0;
    return 1;
}

void Graph::setAxisScale(int axis, int scaleType, int invert)
{
    // axisBlock() maps any number to one of three blocks, so -1 reaches the left axis and 5 the
    // bottom one, and no index can leave the array.
    AxisSettings &block = attributes_->axis[axisBlock(axis)];
    block.scaleType = scaleType;
    block.invert = static_cast<std::uint8_t>(invert != 0);
    invalidateLayout();
}

void Graph::setAxisTicks(int axis, int ticks)
{
    attributes_->axis[axisBlock(axis)].ticks = ticks;
    invalidateLayout();
}

void Graph::setAxisLabels(int axis, bool shown)
{
    attributes_->axis[axisBlock(axis)].labelsHidden = shown ? 0 : 1;
    invalidateLayout();
}

void Graph::setAxisZeroLine(int axis, bool on)
{
    attributes_->axis[axisBlock(axis)].zeroLine = on ? 1 : 0;
    invalidateLayout();
}

void Graph::setAxisRange(int axis, int mode, double low, double high)
{
    AxisSettings &block = attributes_->axis[axisBlock(axis)];
    // The limits start inside out, lowest above highest, so no old limits survive a change of
    // mode. They stay that way unless mode 3 brings a valid pair.
    block.minLimit = 1e200;
    block.maxLimit = -1e200;
    block.rangeMode = mode;
    invalidateLayout();
    // The negated test also refuses equal limits and NaN. The mode has already been stored by
    // then.
    if (isNA(low) || isNA(high) || !(high > low))
        return;
    // Mode 2 keeps its limits as text and mode 3 as numbers; other modes ignore the values passed.
    if (mode == 2) {
        setLimitText(block.minText, low);
        setLimitText(block.maxText, high);
    } else if (mode == 3) {
        block.minLimit = low;
        block.maxLimit = high;
    }
}

AxisSettings &Graph::axisRecord(int axis)
{
    return attributes_->axis[axisBlock(axis)];
}

DrawObj *Graph::addLineObject(int orientation, double position, platform::Colour colour,
                              int pattern, double widthPoints)
{
    if (orientation < 0 || orientation > 2 || isNA(position))
        return nullptr;
    auto drawing = std::make_unique<DrawObj>(this, orientation, position, position, true, colour,
                                             pattern, widthPoints);
    // The graph takes ownership, and the pointer returned is only for further changes to the
    // object.
    auto *added = static_cast<DrawObj *>(appendChild(std::move(drawing)));
    invalidateLayout();
    return added;
}

bool Graph::setLegendOptions(const vstring &position, std::span<const vstring> words)
{
    return applyLegendWords(position, words);
}

int Graph::frameWidth()
{
    // Read together with the heights in frameHeight(), the presets are 8 by 2, 4 by 2, 4 by 3, 3
    // by 3 and 3 by 4 inches. An unusable custom size falls back to 4 by 3.
    static const double widths[5] = {8, 4, 4, 3, 3};
    return frameDimension(attributes_->frameSize, attributes_->customWidth, widths, 4);
}

int Graph::frameHeight()
{
    static const double heights[5] = {2, 2, 3, 3, 4};
    return frameDimension(attributes_->frameSize, attributes_->customHeight, heights, 3);
}

GrTextObject *Graph::addTextObject(const vstring &text, double points, bool box, int flag)
{
    auto object = std::make_unique<GrTextObject>(this, true);
    object->text = text;
    object->left = object->right = 0;
    object->centre = 1;
    object->top = 1;
    object->user = 0;
    object->box = box ? 1 : 0;
    // Zero or negative points leave the object's font height as it was created.
    if (points > 0)
        setFontSizeInPoints(object->ownFontRecord()->height, points);
    if (flag == 0)
        object->layer |= layerKeptByTemplate;
    auto *added = static_cast<GrTextObject *>(appendChild(std::move(object)));
    invalidateLayout();
    return added;
}

GrTextObject *Graph::addTextAt(const vstring &text, int atX, int atY, double points, bool box,
                               int tabWidth, int flag)
{
    auto object = std::make_unique<GrTextObject>(this, true);
    object->text = text;
    // Unlike addTextObject(), which centres the text at the top, this one stores an explicit
    // position and a tab width.
    object->x = atX;
    object->y = atY;
    object->box = box ? 1 : 0;
    object->tabWidth = tabWidth;
    if (points > 0)
        setFontSizeInPoints(object->ownFontRecord()->height, points);
    if (flag == 0)
        object->layer |= layerKeptByTemplate;
    auto *added = static_cast<GrTextObject *>(appendChild(std::move(object)));
    invalidateLayout();
    return added;
}

void Graph::setSeriesStyle(int index, platform::Colour colour, std::uint8_t lineByte,
                           double widthPoints, std::uint8_t symbolByte)
{
    if (index < 0 || index >= seriesCount)
        return;
    GrSeriesAttr &entry = *attributes_->seriesEntry(index, true);
    entry.lineColour = colour;
    entry.lineByte = lineByte;
    // The width is rounded to the table, so 1.2 points is stored as index 3 and drawn as 1 point.
    entry.widthIndex = static_cast<std::uint8_t>(lineWidthIndex(widthPoints));
    entry.symbolByte = symbolByte;
}

void Graph::setSeriesColor(int index, int palette)
{
    GrSeriesAttr *entry = attributes_->seriesEntry(index, true);
    if (!entry)
        return;
    entry->lineColour = defaultSeriesColor(palette);
    // The palette number also serves as the dash pattern, so series still differ when the graph is
    // drawn without colour. Width index 2 is 0.75 points, and 0x80 means no symbol.
    entry->lineByte = static_cast<std::uint8_t>(palette);
    entry->widthIndex = 2;
    entry->symbolByte = 0x80;
}

void Graph::fillFromData(const vmatrix &data, std::span<const vstring> names,
                         const vstring &displayName, bool isGroup)
{
    if (errorPending())
        return;
    // At most 30 columns are taken; further ones are ignored.
    const int n = std::min(data.columnCount(), 30);
    seriesCount = drawnSeriesCount = n;
    observationCount = std::max(data.rowCount(), 0);
    vstring base("1");
    // The sample and the counts must be in place before createSeriesEntries(), which reads both.
    sample_ = std::make_unique<sample>(6, base, observationCount);
    createSeriesEntries();
    for (int i = 0; i < n; ++i)
        series_[static_cast<std::size_t>(i)]->setFromMatrix(*this, data, i);
    for (int i = 0; i < n; ++i) {
        // A given name comes first, then the column's label; the display name is used only for a
        // lone column that is not from a group. If that name is empty too, the legend is switched
        // off, as it would have nothing to show.
        GrSeriesAttr &entry = *attributes_->seriesEntry(i, true);
        if (static_cast<int>(names.size()) > i)
            entry.legendText = names[static_cast<std::size_t>(i)];
        else if (n != 1 || isGroup)
            entry.legendText = data.columnLabel(i);
        else {
            entry.legendText = displayName;
            if (displayName.length() == 0)
                setOption(13, 0);
        }
    }
    laidOut = 0;
}

void Graph::fillFromColumns(const sample &range, std::span<const std::vector<double>> columns,
                            std::span<const vstring> names)
{
    // The views only point into the caller's vectors, and passing them as spans selects the
    // overload that does the work.
    std::vector<std::span<const double>> views(columns.begin(), columns.end());
    fillFromColumns(range, std::span<const std::span<const double>>(views), names);
}

void Graph::fillFromColumns(const sample &range, std::span<const std::span<const double>> columns,
                            std::span<const vstring> names)
{
    if (errorPending())
        return;
    const int n = std::min(static_cast<int>(columns.size()), 30);
    seriesCount = drawnSeriesCount = n;
    sample_ = std::make_unique<sample>(range);
    observationCount = sample_->included();
    createSeriesEntries();
    // Two series at a time: their passes over the values run side by side.
    for (int i = 0; i < n; i += 2) {
        const auto at = static_cast<std::size_t>(i);
        // With five columns, 0 and 1 go together, then 2 and 3, and column 4 is loaded alone.
        if (i + 1 < n)
            GrSeries::setPairFromValues(*this, *series_[at], *series_[at + 1], columns[at],
                                        columns[at + 1]);
        else
            series_[at]->setFromValues(*this, columns[at]);
    }
    // Series beyond the names given keep the legend text they already have.
    for (int i = 0; i < n && i < static_cast<int>(names.size()); ++i)
        attributes_->seriesEntry(i, true)->legendText = names[static_cast<std::size_t>(i)];
    laidOut = 0;
}

// Rebuilds the list from seriesCount. Each entry points back to this graph and to its sample
// without owning them, so a new sample calls for new entries.
void Graph::createSeriesEntries()
{
    series_.clear();
    for (int i = 0; i < seriesCount; ++i) {
        auto entry = std::make_unique<GrSeries>();
        entry->index = i;
        entry->owner = this;
        entry->graphSample = sample_.get();
        entry->attributes = attributes_->seriesEntry(i, true);
        series_.push_back(std::move(entry));
    }
}

// Gives null for an index out of range, which includes every index before the first fill.
GrSeries *Graph::series(int i) const
{
    if (i < 0 || i >= static_cast<int>(series_.size()))
        return nullptr;
    return series_[static_cast<std::size_t>(i)].get();
}

} // namespace zolvin
