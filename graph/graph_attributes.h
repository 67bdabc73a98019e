// graph_attributes.h: the graph attribute record: every setting of one graph with its default,
// the per-series style entries, copies by setting group and the chain of sub-graph records.
#pragma once

#include "core/objects/graph_attributes.h"
#include "core/text/vstring.h"
#include "graph/spec/graph_spec.h"
#include "platform/draw/device_context.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {

// Graph type codes (`GraphTypeCode`) are declared with the graph description (graph_spec.h).

// Setting groups of `GrAttributes::copyGroups` and of a multiple graph's apply flags.
enum AttributeGroup : std::uint32_t {
    attributeGroupFrame = 1,
    attributeGroupLines = 2,
    attributeGroupBars = 4,
    attributeGroupScales = 8,
    attributeGroupLegend = 0x10,
    attributeGroupType = 0x20,
    attributeGroupKeepLegendTexts = 0x40,
};

// The program's default font of graph texts: Arial of 12 points in 1/7200 inch
// (height -1200), draft quality, variable-pitch Swiss.
const platform::LogicalFont &defaultGraphFont();
// Replaces the default font of new graph texts (the global options sheet).
void setDefaultGraphFont(const platform::LogicalFont &font);

// What the scale code computes for an axis at layout; never stored.
struct AxisScaleValues {
    double step = 0;  // tick step; on a log axis the start tick
    double ratio = 0; // 0 linear; log axes the factor between ticks (negative:
                      // every other tick labelled)
    double firstTick = 0;
    double top = 0; // the axis runs from bottom to top
    double bottom = 0;
    double labelFormat = 0; // width.decimals, or below 1 the exponent form
    int labelLength = 0;    // characters
    int logAxis = 0;
    int firstLabelHidden = 0;
};

// The settings of one axis (left, right or bottom).
struct AxisSettings {
    std::int32_t scaleType = 0; // 0 linear, 1 linear through zero, 2 log, 3 normalised
    std::int32_t ticks = 0;     // 0 outside, 1 inside, 2 both, 3 none
    std::int32_t rangeMode = 0; // 0 automatic, 1 data, 2 limits as text, 3 numeric limits
    std::uint8_t invert = 0;
    char maxText[16] = {}; // upper limit as text, zero-terminated
    char minText[16] = {}; // lower limit as text, zero-terminated
    std::uint8_t labelsHidden = 0;
    std::uint8_t grid = 0;
    std::uint8_t zeroLine = 0;
    platform::LogicalFont labelFont = defaultGraphFont();
    double minLimit = 1e200;  // 1e200: automatic
    double maxLimit = -1e200; // -1e200: automatic
    // Run-time values of the scale code; not stored.
    std::int32_t seriesOnAxis = 0; // series drawn against the axis (copied with the scale group)
    std::int32_t axisIndex = 0;    // 0 left, 1 right, 2 bottom
    std::uint8_t transformsValues = 0; // the axis maps values itself (log scales)
    double scaleFactor = 0;            // device units per value
    double scaleOffset = 0;            // device coordinate of value 0
    AxisScaleValues scale;             // range, ticks and labels of the last layout
};

// Where and how the legend stands: 23 bytes in the record's file image.
struct LegendPosition {
    std::int32_t legendPosition = 0; // 0 bottom centre, 1 bottom left, 2 bottom right,
                                     // 3 left, 4 right, 5 user position
    std::uint8_t legendInBox = 1;
    char legendColumns[2] = {'A', 0}; // 'A' automatic or a digit, then a zero byte
    char legendXText[8] = {};         // user position in inches as text
    char legendYText[8] = {};
};

// The settings proper, in the order block copies use. Copyable as a whole.
struct BaseGrAttributes {
    std::uint8_t frameSize = 2; // 0 8x2, 1 4x2, 2 4x3, 3 3x3, 4 3x4 inches, 5 custom
    char customHeight[6] = {};  // inches as text
    char customWidth[6] = {};
    std::uint8_t boxed = 1;
    std::uint8_t indent = 0;
    std::uint8_t useColour = 1;
    std::uint8_t yellowBackground = 1;
    std::uint8_t frameWidthIndex = 3; // index of the width table
    std::uint8_t solidAlways = 0;
    std::uint8_t patternAlways = 0;
    std::uint8_t barLabelAbove = 0;
    std::uint8_t barLabelInside = 0;
    std::uint8_t spaceBars = 1;
    std::uint8_t pieLabels = 0;
    std::uint8_t legendShown = 1;
    LegendPosition legendSettings;
    platform::LogicalFont textFont = defaultGraphFont();
    std::uint8_t dualScaleCrossing = 0;
    std::uint8_t labelBothAxes = 0;
    std::uint8_t noMinorTicks = 0;
    std::uint8_t noIntervalLabels = 0;
    std::int32_t dateFormat = 0;
    std::int32_t dateSeparator = 0;
    std::int32_t dateTickMode = 0;
    char dateTickStart[16] = {};
    char dateTickStep[16] = {};
    AxisSettings axis[3]; // left, right, bottom
    std::uint8_t stacked = 0;
    std::int32_t xyConnection = 0; // 0 segments, 1-3 steps
    std::int32_t specialKind = 0;  // 0 ordinary; else a graph built by a view
    std::int32_t graphType = graphTypeLine;
    std::int32_t isMultiple = 0;

    BaseGrAttributes();
};

// The style and legend text of one plotted series. Owned by its record.
struct GrSeriesAttr {
    // The entry of the index: colours and style bytes of the default record's
    // entry of that index when it has one, else the defaults of the index.
    explicit GrSeriesAttr(int index);
    // Copies the colours and the seven style bytes (with text also the legend
    // text) into the target, or into a new entry of the same index when the
    // target is null; answers the target (the new entry is the caller's).
    GrSeriesAttr *copyTo(bool withText, GrSeriesAttr *target) const;

    std::int32_t index = 0;
    platform::Colour lineColour = 0;
    platform::Colour fillColour = 0;
    std::uint8_t lineByte = 0;   // bits 0-6 dash pattern; 0x80 symbols only
    std::uint8_t symbolByte = 0; // bits 0-6 symbol; 0x80 line only
    std::uint8_t widthIndex = 2;
    std::uint8_t greyShade = 0; // 0-15
    std::uint8_t hatch = 0;
    std::uint8_t axisInUse = 0;     // 0 left, 1 right, 2 bottom, 3 top
    std::uint8_t axisRequested = 0; // as axisInUse
    vstring legendText;
};

// The attribute record of one graph, of a named object's saved settings, or
// the program's default record. It owns its per-series entries and the next
// record of its chain (a graph cuts the chain before it destroys its record,
// because the chained records of a graph's sub-graphs belong to them). The
// record's `kind` is its sync state: 0 not synchronised, 1 saved record
// written from a graph, 2 synchronised.
class GrAttributes : public GraphAttributeRecord, public BaseGrAttributes {
public:
    // Base defaults, no entries, no chain.
    GrAttributes();
    // Base defaults, then every setting of the template; no entries, no chain.
    explicit GrAttributes(const GrAttributes &templateRecord);
    ~GrAttributes() override;
    // `copyTo` with texts into a new record, sync state kept.
    std::unique_ptr<GraphAttributeRecord> clone() const override;

    // Base defaults, sync state 1 when syncState is not 0 (else 0), entries
    // for min(count, 30) series; with chained, count chained records made the
    // same way with one entry each.
    void makeDefaults(int count, int syncState, bool chained);

    void setGraphType(int type);
    bool isGraphType(int code) const;
    int reportedGraphType() const;

    void setApplyFlag(std::uint32_t bits, bool on);
    bool applyFlag(std::uint32_t bits) const { return (applyFlags & bits) != 0; }

    // The entry of the index; when missing and create is set the entries grow
    // to index + 1 first; else null. Negative indexes: null.
    GrSeriesAttr *seriesEntry(int index, bool create);
    const GrSeriesAttr *seriesEntry(int index) const;
    // Appends default entries until there are count (a smaller count does nothing).
    void growSeriesEntries(int count);
    void clearSeriesEntries();
    int seriesEntryCount() const { return static_cast<int>(entries_.size()); }

    // A deep copy into the target (a new record when null, then the caller's):
    // settings, every entry (texts when asked) and the chain. Answers the target.
    GrAttributes *copyTo(bool withTexts, GrAttributes *target) const;
    // Copies the named setting groups (`AttributeGroup`) from the source, and
    // for each of the source's entries the entry fields of those groups.
    void copyGroups(const GrAttributes &source, std::uint32_t groups);

    // The frame: an NA size or one outside 0.25-20 inches gives 4 by 3; both
    // texts written with two decimals; the preset that matches, else 5 (custom).
    // A line width strictly between 0 and 10 points also sets frameWidthIndex.
    void setFrameSize(double width, double height, double lineWidthPoints);

    int syncState() const { return kind; }
    void setSyncState(int state) { kind = state; }

    // The chain: the next record (owned while linked), or null.
    GrAttributes *next() const { return next_; }
    void setNext(GrAttributes *record) { next_ = record; }
    // Unlinks the chain without destroying it; answers what was linked.
    GrAttributes *cutChain();

    std::uint32_t applyFlags = 0; // groups carried from a multiple graph to its sub-graphs

private:
    std::vector<std::unique_ptr<GrSeriesAttr>> entries_; // entry i has index i
    GrAttributes *next_ = nullptr;
};

// Sets a font height to n points (-(n x 100), toward zero) when 0.5 < n < 100;
// other sizes and NA leave it as it was.
void setFontSizeInPoints(std::int32_t &fontHeight, double points);

// The program-wide default record (null before `buildDefaultRecord`).
GrAttributes *defaultAttributes();
// Makes the default record with 30 entries (once; again after a destroy).
void buildDefaultRecord();
// Destroys the default record and its chain.
void destroyDefaultRecord();

// Copies text into a fixed field, cut to its size less the terminator.
template <std::size_t N> void setFixedText(char (&field)[N], std::string_view text)
{
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < n ? text[i] : '\0';
}

} // namespace zolvin
