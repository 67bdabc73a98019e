// graph_attributes.cpp: defaults, graph types, series entries, copies by group and frame sizes
// of the graph attribute record.
#include "graph/graph_attributes.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/drawing_styles.h"
#include "graph/graph_device.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zolvin {

namespace {

// Fills, copies and queries the attribute record of a graph: a block of plain settings, a growing
// list of per-series entries and an owned chain of further records. Two function-local statics are
// shared program-wide, the default record and the default font. A new series entry takes its style
// from the default record's entry of the same index, or computes it from the index when there is
// none. A changed default font reaches only settings constructed afterwards. Whole copies go
// through copyTo, partial ones through copyGroups, which leaves the chain, sync state and apply
// flags alone.
std::unique_ptr<GrAttributes> &defaultRecordSlot()
{
    static std::unique_ptr<GrAttributes> record;
    return record;
}

// The default grey shade of series i: 3, 11, 7, 15 for the first four, then
// 0, 8, 4, 12 for every later group of four.
std::uint8_t defaultGreyShade(int index)
{
    // Index 1 gives 3 + 4 x 2 = 11; index 5 has quotient 1 and remainder 1, so 0 + 4 x 2 = 8. The
    // index must not be negative, because a negative remainder would read outside the table.
    static const int order[4] = {0, 2, 1, 3};
    const int m = order[index % 4];
    const int q = index / 4;
    return static_cast<std::uint8_t>(3 * std::max(0, 1 - q) + 4 * m);
}

// A text that the scale group carries: a number or NA.
bool isLimitText(const char *text)
{
    return isNumberText(std::string_view(text));
}

// Copies the axis settings field by field instead of assigning AxisSettings, so the target keeps
// its own numeric limits, axis index and layout results.
void copyScaleGroup(BaseGrAttributes &to, const BaseGrAttributes &from, bool multipleTarget)
{
    to.dualScaleCrossing = from.dualScaleCrossing;
    to.labelBothAxes = from.labelBothAxes;
    to.noMinorTicks = from.noMinorTicks;
    to.noIntervalLabels = from.noIntervalLabels;
    to.dateFormat = from.dateFormat;
    to.dateSeparator = from.dateSeparator;
    to.dateTickMode = from.dateTickMode;
    std::memcpy(to.dateTickStart, from.dateTickStart, sizeof to.dateTickStart);
    std::memcpy(to.dateTickStep, from.dateTickStep, sizeof to.dateTickStep);
    for (int a = 0; a < 3; ++a) {
        AxisSettings &t = to.axis[a];
        const AxisSettings &f = from.axis[a];
        t.scaleType = f.scaleType;
        t.ticks = f.ticks;
        t.rangeMode = f.rangeMode;
        t.invert = f.invert;
        t.labelsHidden = f.labelsHidden;
        t.grid = f.grid;
        t.zeroLine = f.zeroLine;
        t.labelFont = f.labelFont;
        t.seriesOnAxis = f.seriesOnAxis;
        // Limits are local to each sub-graph of a multiple graph.
        if (multipleTarget) {
            setFixedText(t.maxText, "Local Max");
            setFixedText(t.minText, "Local Min");
            continue;
        }
        // A text that is neither a number nor NA is not carried; the target then keeps the limit
        // text it had.
        if (isLimitText(f.maxText))
            std::memcpy(t.maxText, f.maxText, sizeof t.maxText);
        if (isLimitText(f.minText))
            std::memcpy(t.minText, f.minText, sizeof t.minText);
    }
}

} // namespace

namespace {

// The font is built on the first call, so it is ready even when the first user is a member
// initialiser of the settings structs.
platform::LogicalFont &defaultGraphFontSlot()
{
    static platform::LogicalFont font = [] {
        platform::LogicalFont f;
        f.height = -1200;
        f.weight = 400;
        f.quality = 1;
        f.pitchAndFamily = 34;
        f.setFaceName("Arial");
        return f;
    }();
    return font;
}

} // namespace

const platform::LogicalFont &defaultGraphFont()
{
    return defaultGraphFontSlot();
}

void setDefaultGraphFont(const platform::LogicalFont &font)
{
    defaultGraphFontSlot() = font;
}

BaseGrAttributes::BaseGrAttributes() = default;

GrSeriesAttr::GrSeriesAttr(int i) : index(i)
{
    const GrAttributes *defaults = defaultAttributes();
    const GrSeriesAttr *model = defaults ? defaults->seriesEntry(i) : nullptr;
    // The style comes without the legend text, which belongs to one graph's data. While the
    // default record itself is being filled it is not yet published, so its entries take the
    // computed path below.
    if (model && model != this) {
        model->copyTo(false, this);
        index = i;
        return;
    }
    // Clamped because the remainders below, and the table lookup for the grey shade, need an index
    // of at least 0.
    const int k = std::max(i, 0);
    lineColour = fillColour = defaultSeriesColor(k % 10);
    lineByte = static_cast<std::uint8_t>(k % 10);
    // Twelve symbols in rotation with the high bit set, which means line only: index 14 gives
    // symbol 2, stored as 0x82.
    symbolByte = static_cast<std::uint8_t>(k % 12 + 0x80);
    widthIndex = 2;
    greyShade = defaultGreyShade(k);
    hatch = 0;
}

GrSeriesAttr *GrSeriesAttr::copyTo(bool withText, GrSeriesAttr *target) const
{
    // The constructor may call copyTo on the default record's entry, but it passes itself as the
    // target, so this branch is not entered a second time.
    if (!target)
        target = new GrSeriesAttr(index);
    target->lineColour = lineColour;
    target->fillColour = fillColour;
    target->lineByte = lineByte;
    target->symbolByte = symbolByte;
    target->widthIndex = widthIndex;
    target->greyShade = greyShade;
    target->hatch = hatch;
    target->axisInUse = axisInUse;
    target->axisRequested = axisRequested;
    if (withText)
        target->legendText = legendText;
    return target;
}

GrAttributes::GrAttributes() = default;

// Only the settings base is copied. The record base is default-constructed, so the template's sync
// state does not come along, and neither do its apply flags.
GrAttributes::GrAttributes(const GrAttributes &templateRecord)
    : GraphAttributeRecord(),
      BaseGrAttributes(static_cast<const BaseGrAttributes &>(templateRecord))
{
}

// Each record deletes its successor, so this destroys the whole linked chain. Records that belong
// to someone else must be unlinked with cutChain first.
GrAttributes::~GrAttributes()
{
    delete next_;
}

void GrAttributes::makeDefaults(int count, int state, bool chained)
{
    static_cast<BaseGrAttributes &>(*this) = BaseGrAttributes();
    applyFlags = 0;
    kind = state != 0 ? 1 : 0;
    clearSeriesEntries();
    delete next_;
    next_ = nullptr;
    // The cap of 30 applies to the entries only; the loop below makes count chained records,
    // however many that is.
    growSeriesEntries(std::min(count, 30));
    if (!chained)
        return;
    GrAttributes *last = this;
    for (int i = 0; i < count; ++i) {
        auto *record = new GrAttributes();
        record->makeDefaults(1, state, false);
        last->next_ = record;
        last = record;
    }
}

void GrAttributes::setGraphType(int type)
{
    if (type == graphTypeBarAlias)
        type = graphTypeBar;
    if (type == graphTypeMultiple)
        isMultiple = 1;
    else
        graphType = type;
    // The 0x2000 bit is a stacking mark, not part of the stored type: 0x2010 is kept as type 16
    // with stacked set to 1.
    if (graphType & 0x2000) {
        stacked = 1;
        graphType &= ~0x2000;
    }
    if (kind == 2)
        kind = 1;
    // The line width of -1 lies outside the accepted range, so the frame becomes 3 by 3 and its
    // line width index stays as it was.
    if (type == graphTypeScatter || type == graphTypeScatterPairs)
        setFrameSize(3.0, 3.0, -1.0);
}

bool GrAttributes::isGraphType(int code) const
{
    if (code == graphTypeMultiple)
        return isMultiple != 0;
    // A multiple record still holds an ordinary type in graphType, but it must not answer to it.
    if (isMultiple)
        return false;
    // This one code stands for the whole XY family, while asking for another member of the family
    // needs an exact match. The bar code below likewise covers its variant, but not the other way
    // round.
    if (code == graphTypeXYLineStored)
        return graphType == graphTypeXYLine || graphType == graphTypeScatter ||
               graphType == graphTypeXYPairs || graphType == graphTypeScatterPairs ||
               graphType == graphTypeXYLineStored;
    if (code == graphTypeBar && graphType == graphTypeBarVariant)
        return true;
    return graphType == code;
}

int GrAttributes::reportedGraphType() const
{
    if (isMultiple)
        return graphTypeMultiple;
    if (graphType == graphTypeXYLine || graphType == graphTypeScatter)
        return graphTypeXYLineStored;
    return graphType;
}

void GrAttributes::setApplyFlag(std::uint32_t bits, bool on)
{
    applyFlags = on ? (applyFlags | bits) : (applyFlags & ~bits);
}

GrSeriesAttr *GrAttributes::seriesEntry(int index, bool create)
{
    if (index < 0)
        return nullptr;
    // Growth may move the vector's storage, but the entries live on the heap, so pointers to
    // entries handed out earlier stay valid.
    if (index >= seriesEntryCount() && create)
        growSeriesEntries(index + 1);
    return index < seriesEntryCount() ? entries_[static_cast<std::size_t>(index)].get() : nullptr;
}

const GrSeriesAttr *GrAttributes::seriesEntry(int index) const
{
    if (index < 0 || index >= seriesEntryCount())
        return nullptr;
    return entries_[static_cast<std::size_t>(index)].get();
}

void GrAttributes::growSeriesEntries(int count)
{
    while (seriesEntryCount() < count)
        entries_.push_back(std::make_unique<GrSeriesAttr>(seriesEntryCount()));
}

void GrAttributes::clearSeriesEntries()
{
    entries_.clear();
}

std::unique_ptr<GraphAttributeRecord> GrAttributes::clone() const
{
    std::unique_ptr<GrAttributes> copy(copyTo(true, nullptr));
    // copyTo carries neither the apply flags nor the sync state, so both are set here on the head
    // record.
    copy->applyFlags = applyFlags;
    copy->setSyncState(syncState());
    return copy;
}

GrAttributes *GrAttributes::copyTo(bool withTexts, GrAttributes *target) const
{
    if (!target)
        target = new GrAttributes();
    static_cast<BaseGrAttributes &>(*target) = static_cast<const BaseGrAttributes &>(*this);
    // Growing never shortens, so a target with more entries than this record keeps the extra ones.
    target->growSeriesEntries(seriesEntryCount());
    for (int i = 0; i < seriesEntryCount(); ++i)
        entries_[static_cast<std::size_t>(i)]->copyTo(withTexts, target->seriesEntry(i, true));
    // Recurses along the chain, reusing the target's chained records where they exist and adding
    // new ones at its end.
    if (next_) {
        if (!target->next_)
            target->next_ = new GrAttributes();
        next_->copyTo(withTexts, target->next_);
    }
    return target;
}

void GrAttributes::copyGroups(const GrAttributes &source, std::uint32_t groups)
{
    const BaseGrAttributes &from = source;
    if (groups & attributeGroupFrame) {
        frameSize = from.frameSize;
        std::memcpy(customHeight, from.customHeight, sizeof customHeight);
        std::memcpy(customWidth, from.customWidth, sizeof customWidth);
        boxed = from.boxed;
        indent = from.indent;
        useColour = from.useColour;
        yellowBackground = from.yellowBackground;
        frameWidthIndex = from.frameWidthIndex;
    }
    if (groups & attributeGroupLines) {
        solidAlways = from.solidAlways;
        patternAlways = from.patternAlways;
    }
    if (groups & attributeGroupBars) {
        barLabelAbove = from.barLabelAbove;
        barLabelInside = from.barLabelInside;
        spaceBars = from.spaceBars;
        pieLabels = from.pieLabels;
    }
    if (groups & attributeGroupScales)
        copyScaleGroup(*this, from, isMultiple != 0);
    if (groups & attributeGroupLegend) {
        legendShown = from.legendShown;
        legendSettings = from.legendSettings;
        textFont = from.textFont;
    }
    if (groups & attributeGroupType) {
        stacked = from.stacked;
        xyConnection = from.xyConnection;
        specialKind = from.specialKind;
        graphType = from.graphType;
    }
    // Legend texts move only when the legend group is named without the keep flag and neither
    // record is a multiple graph.
    const bool legendTexts = (groups & attributeGroupLegend) &&
                             !(groups & attributeGroupKeepLegendTexts) && !isMultiple &&
                             !source.isMultiple;
    // The target gains the source's missing entries whichever groups are named. New ones start
    // with default style, and only the fields of the named groups are then overwritten.
    for (int i = 0; i < source.seriesEntryCount(); ++i) {
        const GrSeriesAttr &f = *source.seriesEntry(i);
        GrSeriesAttr &t = *seriesEntry(i, true);
        if (groups & attributeGroupLines) {
            t.lineColour = f.lineColour;
            t.lineByte = f.lineByte;
            t.symbolByte = f.symbolByte;
            t.widthIndex = f.widthIndex;
        }
        if (groups & attributeGroupBars) {
            t.fillColour = f.fillColour;
            t.greyShade = f.greyShade;
            t.hatch = f.hatch;
        }
        if (groups & attributeGroupScales) {
            t.axisInUse = f.axisInUse;
            t.axisRequested = f.axisRequested;
        }
        if (legendTexts)
            t.legendText = f.legendText;
    }
}

void GrAttributes::setFrameSize(double width, double height, double lineWidthPoints)
{
    const auto outside = [](double v) { return isNA(v) || v < 0.25 || v > 20; };
    // One bad dimension replaces both: 5 by 21 becomes 4 by 3, not 5 by 3.
    if (outside(width) || outside(height)) {
        width = 4;
        height = 3;
    }
    setFixedText(customWidth, formatNumberInField(width, 4.2f).view());
    setFixedText(customHeight, formatNumberInField(height, 4.2f).view());
    static const double presets[5][2] = {{8, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 4}};
    frameSize = 5;
    // The match is exact and uses the numbers, not the rounded texts, so a width slightly off 3
    // counts as custom.
    for (int p = 0; p < 5; ++p)
        if (presets[p][0] == width && presets[p][1] == height) {
            frameSize = static_cast<std::uint8_t>(p);
            break;
        }
    if (lineWidthPoints > 0 && lineWidthPoints < 10)
        frameWidthIndex = static_cast<std::uint8_t>(lineWidthIndex(lineWidthPoints));
}

// Ownership passes to the caller, since the destructor no longer reaches the cut records.
GrAttributes *GrAttributes::cutChain()
{
    GrAttributes *chain = next_;
    next_ = nullptr;
    return chain;
}

void setFontSizeInPoints(std::int32_t &fontHeight, double points)
{
    // Written as a negated range test, so a value that fails every comparison is rejected too.
    // Both bounds are excluded.
    if (isNA(points) || !(points > 0.5 && points < 100))
        return;
    fontHeight = -static_cast<std::int32_t>(points * 100);
}

GrAttributes *defaultAttributes()
{
    return defaultRecordSlot().get();
}

void buildDefaultRecord()
{
    if (defaultRecordSlot())
        return;
    auto record = std::make_unique<GrAttributes>();
    record->makeDefaults(30, 0, false);
    // Published only after it is filled; until then defaultAttributes answers null and the new
    // entries compute their style from their index.
    defaultRecordSlot() = std::move(record);
}

// Pointers obtained from defaultAttributes dangle after this. Series entries made later fall back
// to the computed defaults until the record is built again.
void destroyDefaultRecord()
{
    defaultRecordSlot().reset();
}

} // namespace zolvin
