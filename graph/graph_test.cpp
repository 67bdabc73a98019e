// graph_test.cpp: the graph's setters of other subsystems, its legend queries and its plotted
// series filled from data.
#include "graph/graph.h"
#include "graph/line_shade.h"

#include "core/objects/graph_hook.h"
#include "graph/graph_services.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/vmatrix.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Columns of doubles as a data object, labelled as given.
class Columns : public vmatrix {
public:
    Columns(std::vector<std::vector<double>> columns, std::vector<std::string> labels = {})
        : columns_(std::move(columns)), labels_(std::move(labels))
    {
    }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    int rowCount() const override
    {
        return columns_.empty() ? 0 : static_cast<int>(columns_[0].size());
    }
    double *elementAddress(int column, int row) const override
    {
        return const_cast<double *>(&columns_[column][row]);
    }
    vstring columnLabel(int column) const override
    {
        return column < static_cast<int>(labels_.size()) ? vstring(labels_[column])
                                                         : vmatrix::columnLabel(column);
    }

private:
    std::vector<std::vector<double>> columns_;
    std::vector<std::string> labels_;
};

struct GraphDefaults {
    GraphDefaults() { buildDefaultRecord(); }
};

// A graph of the type filled from the columns (labels as legend texts).
std::unique_ptr<Graph> filledGraph(int type, std::vector<std::vector<double>> columns,
                                   std::vector<std::string> labels = {})
{
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    Columns data(std::move(columns), std::move(labels));
    graph->fillFromData(data, {}, "", true);
    return graph;
}

TEST(GraphSetters, FrameWidthReadsBackTheCustomTexts)
{
    GraphDefaults defaults;
    Graph graph(16, nullptr, nullptr);
    EXPECT_EQ(graph.frameWidth(), 4 * 7200);
    EXPECT_EQ(graph.frameHeight(), 3 * 7200);
    graph.attributes().setFrameSize(3, 4, -1);
    EXPECT_EQ(graph.attributes().frameSize, 4);
    EXPECT_EQ(graph.frameWidth(), 3 * 7200);
    EXPECT_EQ(graph.frameHeight(), 4 * 7200);
    // 0.3 inches is stored (accepted from 0.25) but read back as out of range
    // (below 0.5): the width text becomes the default 4.00.
    graph.attributes().setFrameSize(0.3, 2, -1);
    EXPECT_STREQ(graph.attributes().customWidth, "0.30");
    EXPECT_EQ(graph.frameWidth(), 28800);
    EXPECT_STREQ(graph.attributes().customWidth, "4.00");
    EXPECT_EQ(graph.frameHeight(), 14400);
    // A custom size of 2.51 inches rounds to the nearest unit: 18072.
    setFixedText(graph.attributes().customHeight, "2.51");
    EXPECT_EQ(graph.frameHeight(), 18072);
    setFixedText(graph.attributes().customHeight, "wide");
    EXPECT_EQ(graph.frameHeight(), 21600);
    EXPECT_STREQ(graph.attributes().customHeight, "3.00");
}

TEST(GraphSetters, SetOptionRefusesAndSets)
{
    GraphDefaults defaults;
    Graph graph(16, nullptr, nullptr);
    // Codes whose values may not be negative, codes that ignore the sign,
    // and codes that are not options.
    for (int code : {0, 1, 2, 3, 10, 11, 13, 14, 15, 16, 17})
        EXPECT_EQ(graph.setOption(code, -1), 0) << code;
    for (int code : {4, 5, 6, 7, 8, 9})
        EXPECT_EQ(graph.setOption(code, -1), 1) << code;
    for (int code : {-1, 12, 18, 40})
        EXPECT_EQ(graph.setOption(code, 1), 0) << code;

    const GrAttributes &a = graph.attributes();
    EXPECT_EQ(graph.setOption(7, 1), 1);
    EXPECT_EQ(a.barLabelAbove, 1);
    EXPECT_EQ(graph.setOption(8, 1), 1);
    EXPECT_EQ(a.barLabelAbove, 0);
    EXPECT_EQ(a.barLabelInside, 1);
    EXPECT_EQ(graph.setOption(6, 0), 1);
    EXPECT_EQ(a.patternAlways, 1);
    EXPECT_EQ(graph.setOption(17, 3), 1);
    EXPECT_EQ(a.xyConnection, 3);
    EXPECT_EQ(graph.setOption(13, 0), 1);
    EXPECT_EQ(a.legendShown, 0);
}

TEST(GraphSetters, SetOptionOnAMultipleGraphSetsEverySubgraph)
{
    GraphDefaults defaults;
    Graph multiple(0x100000, nullptr, nullptr);
    EXPECT_EQ(multiple.childCount(), 0);
    for (int i = 0; i < 3; ++i)
        multiple.appendChild(std::make_unique<Graph>(16, &multiple, nullptr));
    multiple.appendChild(std::make_unique<GrTextObject>(&multiple, true));
    ASSERT_EQ(multiple.subgraphs().size(), 3u);
    EXPECT_EQ(multiple.setOption(0, 0), 1);
    EXPECT_EQ(multiple.attributes().boxed, 0);
    for (Graph *sub : multiple.subgraphs())
        EXPECT_EQ(sub->attributes().boxed, 0);
    // A sub-graph leaves a multiple graph's list altogether.
    multiple.child(1)->remove();
    EXPECT_EQ(multiple.childCount(), 3);
    EXPECT_EQ(multiple.subgraphs().size(), 2u);
}

TEST(GraphSetters, AxisSetters)
{
    GraphDefaults defaults;
    Graph graph(16, nullptr, nullptr);
    const GrAttributes &a = graph.attributes();
    graph.setAxisRange(0, 2, 0, 50);
    EXPECT_STREQ(a.axis[0].minText, "0");
    EXPECT_STREQ(a.axis[0].maxText, "50");
    EXPECT_EQ(a.axis[0].rangeMode, 2);
    EXPECT_EQ(a.axis[0].minLimit, 1e200);
    EXPECT_EQ(a.axis[0].maxLimit, -1e200);
    graph.setAxisRange(2, 2, -0.125, 1234.5);
    EXPECT_STREQ(a.axis[2].minText, "-0.125");
    EXPECT_STREQ(a.axis[2].maxText, "1234.5");
    graph.setAxisRange(1, 3, -1.5, 2.25);
    EXPECT_EQ(a.axis[1].minLimit, -1.5);
    EXPECT_EQ(a.axis[1].maxLimit, 2.25);
    EXPECT_STREQ(a.axis[1].minText, "");
    // An empty range or an NA limit leaves the limits automatic; the mode is set.
    graph.setAxisRange(1, 3, 2, 2);
    EXPECT_EQ(a.axis[1].minLimit, 1e200);
    EXPECT_EQ(a.axis[1].rangeMode, 3);
    graph.setAxisRange(5, 2, naValue, 3);
    EXPECT_STREQ(a.axis[2].maxText, "1234.5"); // left as it was
    EXPECT_EQ(a.axis[2].rangeMode, 2);

    graph.setAxisScale(7, 2, 1);
    EXPECT_EQ(a.axis[2].scaleType, 2);
    EXPECT_EQ(a.axis[2].invert, 1);
    graph.setAxisTicks(1, 3);
    EXPECT_EQ(a.axis[1].ticks, 3);
    graph.setAxisLabels(0, false);
    EXPECT_EQ(a.axis[0].labelsHidden, 1);
    graph.setAxisZeroLine(0, true);
    EXPECT_EQ(a.axis[0].zeroLine, 1);
}

// Lines the way DRAW makes them, on a value axis and at values of an XY graph's horizontal
// axis; the legend settings of LEGEND's letters; the axis record is the axis block itself.
TEST(GraphSetters, LinesLegendAndAxisRecord)
{
    GraphDefaults defaults;
    std::unique_ptr<Graph> graph = filledGraph(1, {{0, 0.25, 0.5}, {1, 2, 3}});
    const int before = graph->childCount();
    DrawObj *vertical = graph->addLineObject(2, 0.25, 255, 1, 0.25);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(graph->child(before), vertical);
    EXPECT_EQ(vertical->axis, 2);
    EXPECT_FALSE(vertical->timeAxis);
    EXPECT_TRUE(vertical->line);
    EXPECT_EQ(vertical->from, 0.25);
    EXPECT_EQ(vertical->to, 0.25);
    EXPECT_EQ(vertical->lineColour, 255u);
    EXPECT_EQ(vertical->linePattern, 1);
    DrawObj *level = graph->addLineObject(0, -3.5, static_cast<platform::Colour>(-1), 0, -1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->from, -3.5);
    EXPECT_EQ(level->lineColour, 0u); // the default kept
    EXPECT_EQ(level->widthIndex, 1);
    // Another orientation or an NA position adds nothing.
    EXPECT_EQ(graph->addLineObject(3, 0.1, 0, 0, 1), nullptr);
    EXPECT_EQ(graph->addLineObject(2, naValue, 0, 0, 1), nullptr);
    EXPECT_EQ(graph->childCount(), before + 2);

    const vstring letters[] = {vstring("R"), vstring("S"), vstring("X")};
    ASSERT_TRUE(graph->setLegendOptions(vstring(), letters));
    const LegendPosition &legend = graph->attributes().legendSettings;
    EXPECT_EQ(legend.legendPosition, 4);
    EXPECT_EQ(legend.legendColumns[0], '1');
    EXPECT_EQ(legend.legendInBox, 1);
    const vstring none[] = {vstring("B")};
    ASSERT_TRUE(graph->setLegendOptions(vstring(), none));
    EXPECT_EQ(legend.legendPosition, 0);
    EXPECT_EQ(legend.legendInBox, 0);
    EXPECT_FALSE(graph->setLegendOptions(vstring("NOSUCHWORD"), {}));
    clearError();

    EXPECT_EQ(&graph->axisRecord(7), &graph->attributes().axis[2]);
    EXPECT_EQ(&graph->axisRecord(-1), &graph->attributes().axis[0]);
}

TEST(GraphSetters, TextObjectsAreAppendedWithTheirFlags)
{
    GraphDefaults defaults;
    Graph graph(16, nullptr, nullptr);
    ASSERT_EQ(graph.childCount(), 6);
    GrTextObject *title = graph.addTextObject("Title", 14, true, 0);
    EXPECT_EQ(graph.childCount(), 7);
    EXPECT_EQ(graph.child(6), title);
    EXPECT_EQ(title->centre, 1);
    EXPECT_EQ(title->left, 0);
    EXPECT_EQ(title->top, 1);
    EXPECT_EQ(title->user, 0);
    EXPECT_EQ(title->box, 1);
    EXPECT_EQ(title->ownFontRecord()->height, -1400);
    EXPECT_EQ(title->layer, layerAfterPlot | layerKeptByTemplate);
    EXPECT_TRUE(title->isMovable());

    GrTextObject *note = graph.addTextAt("Mean\t1.5", 1800, 200, 0, true, 10, 1);
    EXPECT_EQ(note->left, 1);
    EXPECT_EQ(note->user, 1);
    EXPECT_EQ(note->x, 1800);
    EXPECT_EQ(note->tabWidth, 10);
    EXPECT_EQ(note->ownFontRecord()->height, -1200); // size 0 keeps the record's font
    EXPECT_EQ(note->layer, layerAfterPlot);
    EXPECT_FALSE(graph.isMovable()); // a top graph has no parent
}

TEST(GraphObjects, RemovingFixedObjectsAndTheLegend)
{
    GraphDefaults defaults;
    auto graph = filledGraph(16, {{1, 2}, {3, 4}}, {"A", "B"});
    auto *legend = static_cast<Legend *>(graph->setChild(3, std::make_unique<Legend>(*graph)));
    legend->remove();
    EXPECT_EQ(graph->child(3), legend);
    EXPECT_EQ(graph->attributes().legendShown, 0);

    graph->setChild(4, std::make_unique<GrTextObject>(graph.get(), true));
    graph->child(4)->remove();
    EXPECT_EQ(graph->childCount(), 6);
    EXPECT_EQ(graph->child(4), nullptr);

    graph->addTextObject("user text", 0, false, 1);
    graph->child(6)->remove();
    EXPECT_EQ(graph->childCount(), 6);

    // On an XY graph an axis label's removal also hides the legend.
    auto xy = filledGraph(0x10001, {{1, 2}, {3, 4}}, {"X", "Y"});
    xy->setChild(5, std::make_unique<GrTextObject>(xy.get(), true));
    EXPECT_EQ(xy->attributes().legendShown, 1);
    xy->child(5)->remove();
    EXPECT_EQ(xy->child(5), nullptr);
    EXPECT_EQ(xy->attributes().legendShown, 0);
}

TEST(GraphLegendQueries, EntriesByGraphKind)
{
    GraphDefaults defaults;
    int lines = 0, symbols = 0;
    // A line graph: every named series; the unnamed one has no entry.
    auto line = filledGraph(16, {{1}, {2}, {3}}, {"A", "", "C"});
    EXPECT_EQ(line->legendEntryCount(lines, symbols), 2);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(symbols, 0);

    // An XY graph: the X series (on the bottom axis) has no entry, and one Y
    // series leaves none.
    auto xy = filledGraph(0x10001, {{1, 2}, {3, 4}}, {"X", "Y"});
    xy->attributes().seriesEntry(0, true)->axisInUse = 2;
    EXPECT_EQ(xy->xSeriesIndex(), 0);
    EXPECT_EQ(xy->legendEntryCount(lines, symbols), 0);
    auto xy2 = filledGraph(0x10001, {{1}, {3}, {5}}, {"X", "Y", "Z"});
    xy2->attributes().seriesEntry(0, true)->axisInUse = 2;
    EXPECT_EQ(xy2->legendEntryCount(lines, symbols), 2);

    // XY pairs: one entry per pair, "(X, Y)", or the second name alone.
    auto pairs = filledGraph(2, {{1}, {2}, {3}, {4}}, {"X1", "Y1", "", "Y2"});
    EXPECT_TRUE(pairs->isXYPairsGraph());
    EXPECT_STREQ(pairs->legendText(0).c_str(), "(X1, Y1)");
    EXPECT_STREQ(pairs->legendText(1).c_str(), "Y2");
    EXPECT_EQ(pairs->legendEntryCount(lines, symbols), 2);
    auto fewPairs = filledGraph(2, {{1}, {2}}, {"X1", "Y1"});
    EXPECT_FALSE(fewPairs->isXYPairsGraph());

    // A scatter: symbols only, so no entry draws a line.
    auto scatter = filledGraph(0x20001, {{1}, {2}, {3}}, {"X", "Y", "Z"});
    scatter->attributes().seriesEntry(0, true)->axisInUse = 2;
    scatter->resetStylesForType();
    EXPECT_EQ(scatter->legendEntryCount(lines, symbols), 2);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(symbols, 2);
}

TEST(GraphLegendQueries, LegendColumns)
{
    GraphDefaults defaults;
    struct Case {
        int entries;
        char columnsSetting;
        int position;
        int columns;
    } cases[] = {
        {5, 'A', 0, 2}, {8, 'A', 0, 3}, {3, 'A', 0, 3}, {2, 'A', 0, 2}, {4, 'A', 0, 2},
        {7, 'A', 0, 3}, {8, 'A', 4, 1}, {6, '4', 4, 4}, {6, 'x', 0, 2},
    };
    for (const Case &c : cases) {
        std::vector<std::vector<double>> columns(static_cast<std::size_t>(c.entries), {1.0});
        std::vector<std::string> names;
        for (int i = 0; i < c.entries; ++i)
            names.push_back("S" + std::to_string(i));
        auto graph = filledGraph(16, columns, names);
        LegendPosition &place = graph->attributes().legendSettings;
        place.legendColumns[0] = c.columnsSetting;
        place.legendPosition = c.position;
        Legend legend(*graph);
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(legend.columns, c.columns);
        EXPECT_EQ(place.legendColumns[1], 0);
        EXPECT_EQ(place.legendColumns[0], c.columnsSetting == '4' ? '4' : 'A');
    }
    // Long names (30 characters and more) keep one column.
    auto wide = filledGraph(16, {{1}, {2}, {3}}, {std::string(30, 'w'), std::string(30, 'v'), "c"});
    EXPECT_EQ(Legend(*wide).columns, 1);
    // An XY graph's automatic legend goes to the right.
    auto xy = filledGraph(0x10001, {{1}, {2}, {3}}, {"X", "Y", "Z"});
    Legend right(*xy);
    EXPECT_EQ(xy->attributes().legendSettings.legendPosition, 4);
    EXPECT_EQ(right.columns, 1);
}

TEST(GraphLegendQueries, UserPositionsBeyondFiftyInchesAreIgnoredAndNeverStored)
{
    GraphDefaults defaults;
    auto graph = filledGraph(16, {{1}, {2}}, {"A", "B"});
    LegendPosition &place = graph->attributes().legendSettings;
    place.legendPosition = 5;
    setFixedText(place.legendXText, " 1.25");
    setFixedText(place.legendYText, "55");
    Legend legend(*graph);
    EXPECT_EQ(legend.x, 9000);
    EXPECT_EQ(legend.y, 0);

    legend.x = 9000;
    legend.y = 3600;
    legend.movedByUser();
    EXPECT_EQ(place.legendPosition, 5);
    EXPECT_STREQ(place.legendXText, " 1.25");
    EXPECT_STREQ(place.legendYText, " 0.50");

    // Dragged to 80 and -400 inches: the texts stay within the field and read back.
    legend.x = 80 * 7200;
    legend.y = -400 * 7200;
    legend.movedByUser();
    EXPECT_STREQ(place.legendXText, "49.90");
    EXPECT_STREQ(place.legendYText, "-49.9");
    Legend again(*graph);
    EXPECT_EQ(again.x, static_cast<int>(49.9 * 7200));
    EXPECT_EQ(again.y, static_cast<int>(-49.9 * 7200));
}

TEST(PlottedSeries, CodesAndSummary)
{
    GraphDefaults defaults;
    // Equal values: step 1 and every code 0.
    auto flat = filledGraph(16, {{4, 4, 4}});
    GrSeries &equal = *flat->series(0);
    EXPECT_EQ(equal.step, 1.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(equal.code(k), 0);
    EXPECT_EQ(equal.rawValue(1), 4.0);

    // 0 and 1.9: (1.9 - 0) / ((1.9 - 0) / 61439) rounds below 61439, yet the
    // maximum gets the largest code, and NA the missing code.
    auto wide = filledGraph(16, {{0, 1.9, naValue, 0.95}});
    GrSeries &s = *wide->series(0);
    EXPECT_EQ(s.code(0), 0);
    EXPECT_EQ(s.code(1), 61439);
    EXPECT_EQ(s.code(2), missingPlotCode);
    EXPECT_EQ(s.code(3), 30719); // floor(0.95 / (1.9 / 61439)) = floor(30719.5)
    EXPECT_TRUE(isNA(s.rawValue(2)));
    EXPECT_NEAR(s.rawValue(1), 1.9, 1e-12);
    EXPECT_DOUBLE_EQ(s.mean, 2.85 / 3);

    // No values at all: the sentinel summary, every code missing.
    auto empty = filledGraph(16, {{naValue, naValue}});
    GrSeries &none = *empty->series(0);
    EXPECT_EQ(none.minimum, 61440.0);
    EXPECT_EQ(none.maximum, 61440.0);
    EXPECT_EQ(none.mean, 61440.0);
    EXPECT_EQ(none.deviation, 1.0);
    EXPECT_EQ(none.code(0), missingPlotCode);
    EXPECT_EQ(none.code(1), missingPlotCode);
}

TEST(PlottedSeries, AStretchWithoutMissingValuesCodesAsOneWithThem)
{
    // A column without missing values is coded by a road of its own; the same column with a
    // missing value after it takes the one that tests each observation. Summary and codes
    // agree to the bit.
    GraphDefaults defaults;
    std::vector<double> walk;
    double level = 0.5;
    for (int t = 0; t < 1000; ++t) {
        level += (t * 7919 % 113) / 56.0 - 1;
        walk.push_back(level);
    }
    const std::vector<std::vector<double>> cases = {
        {0, 1.9, 0.95},           // the maximum just short of the largest code
        {-0.0, 0.0, 3},           // the first of two zeros is the minimum
        {0.0, -0.0, 3},           //
        {-3, -0.0, 0.0},          // and the maximum
        {-1e308, 1e308, 0},       // a spread beyond the doubles: step 1
        {5, 5, 5},                // no spread
        {7},                      //
        {1e-300, 3e-300, 2e-300}, // tiny values
        walk,                     // several blocks and a part
        // Values the doubles hold as infinite or not a number are missing, wherever they lie.
        {1, std::numeric_limits<double>::infinity(), 2},
        {-std::numeric_limits<double>::infinity(), 0, 1},
        {2, std::numeric_limits<double>::quiet_NaN(), 1, 3},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<double> withMissing = cases[c];
        withMissing.push_back(naValue);
        auto whole = filledGraph(16, {cases[c]});
        auto tested = filledGraph(16, {withMissing});
        const GrSeries &a = *whole->series(0);
        const GrSeries &b = *tested->series(0);
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        EXPECT_EQ(bits(a.minimum), bits(b.minimum)) << c;
        EXPECT_EQ(bits(a.maximum), bits(b.maximum)) << c;
        EXPECT_EQ(bits(a.mean), bits(b.mean)) << c;
        EXPECT_EQ(bits(a.deviation), bits(b.deviation)) << c;
        EXPECT_EQ(bits(a.step), bits(b.step)) << c;
        for (int k = 0; k < static_cast<int>(cases[c].size()); ++k)
            ASSERT_EQ(a.code(k), b.code(k)) << c << " at " << k;
        EXPECT_EQ(b.code(static_cast<int>(cases[c].size())), missingPlotCode);
    }
    // Two columns filled together take their passes side by side; with a missing value in one
    // of them each takes its own road. Either way each series is as when graphed alone.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<double> &v = cases[c];
        const std::vector<double> reversed(v.rbegin(), v.rend());
        std::vector<double> holed(v.rbegin(), v.rend());
        holed.back() = naValue;
        const std::vector<double> *seconds[2] = {&reversed, &holed};
        for (const std::vector<double> *second : seconds) {
            vstring base("1");
            const std::vector<std::vector<double>> columns{v, *second};
            Graph pair(16, nullptr, nullptr);
            pair.fillFromColumns(sample(freqUndated, base, static_cast<int>(v.size())), columns,
                                 {});
            for (int i = 0; i < 2; ++i) {
                auto alone = filledGraph(16, {columns[static_cast<std::size_t>(i)]});
                const GrSeries &a = *alone->series(0);
                const GrSeries &b = *pair.series(i);
                const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
                EXPECT_EQ(bits(a.minimum), bits(b.minimum)) << c << " series " << i;
                EXPECT_EQ(bits(a.mean), bits(b.mean)) << c << " series " << i;
                EXPECT_EQ(bits(a.deviation), bits(b.deviation)) << c << " series " << i;
                for (int k = 0; k < static_cast<int>(v.size()); ++k)
                    ASSERT_EQ(a.code(k), b.code(k)) << c << " series " << i << " at " << k;
            }
        }
    }
    // By hand: the signed zeros and the spread beyond the doubles.
    EXPECT_TRUE(std::signbit(filledGraph(16, {cases[1]})->series(0)->minimum));
    EXPECT_FALSE(std::signbit(filledGraph(16, {cases[2]})->series(0)->minimum));
    EXPECT_TRUE(std::signbit(filledGraph(16, {cases[3]})->series(0)->maximum));
    auto spread = filledGraph(16, {cases[4]});
    EXPECT_EQ(spread->series(0)->step, 1.0);
    EXPECT_EQ(spread->series(0)->code(0), 0);
    EXPECT_EQ(spread->series(0)->code(1), 61439);
    EXPECT_EQ(spread->series(0)->code(2), 61439);
    for (const std::size_t c : {9, 10, 11}) {
        auto holed = filledGraph(16, {cases[c]});
        for (int k = 0; k < static_cast<int>(cases[c].size()); ++k)
            EXPECT_EQ(holed->series(0)->code(k) == missingPlotCode, !std::isfinite(cases[c][k]))
                << c << " at " << k;
    }
    EXPECT_EQ(filledGraph(16, {cases[11]})->series(0)->maximum, 3.0);
}

TEST(PlottedSeries, AtMostThirtySeriesAndLegendTexts)
{
    GraphDefaults defaults;
    std::vector<std::vector<double>> columns(35, {1.0, 2.0});
    auto graph = filledGraph(16, columns);
    EXPECT_EQ(graph->seriesCount, 30);
    EXPECT_EQ(graph->drawnSeriesCount, 30);
    EXPECT_EQ(graph->series(30), nullptr);
    EXPECT_STREQ(graph->legendText(29).c_str(), "C30");

    // One series of a data object that is not a group: its display name, and
    // without one the legend is hidden.
    Columns one({{1, 2}});
    Graph named(16, nullptr, nullptr);
    named.fillFromData(one, {}, "GDP", false);
    EXPECT_STREQ(named.legendText(0).c_str(), "GDP");
    EXPECT_EQ(named.attributes().legendShown, 1);
    Graph unnamed(16, nullptr, nullptr);
    unnamed.fillFromData(one, {}, "", false);
    EXPECT_EQ(unnamed.attributes().legendShown, 0);
    // Names given win over labels.
    const vstring names[2] = {"first", "second"};
    Columns two({{1}, {2}}, {"a", "b"});
    Graph given(16, nullptr, nullptr);
    given.fillFromData(two, names, "", true);
    EXPECT_STREQ(given.legendText(1).c_str(), "second");
}

TEST(PlottedSeries, SequentialReaderGoesBack)
{
    GraphDefaults defaults;
    std::vector<double> values;
    for (int t = 0; t < 20; ++t)
        values.push_back(t * t);
    auto graph = filledGraph(16, {values});
    GrSeries &s = *graph->series(0);
    const double step = 361.0 / 61439;
    EXPECT_NEAR(s.rawValue(12), 144, step);
    EXPECT_NEAR(s.rawValue(7), 49, step);
    EXPECT_NEAR(s.rawValue(19), 361, 1e-9);
    EXPECT_NEAR(s.rawValue(0), 0, 1e-12);
    EXPECT_TRUE(isNA(s.rawValue(20)));
    EXPECT_TRUE(isNA(s.rawValue(-1)));
}

TEST(PlottedSeries, StackedValuesAddTheEarlierSeries)
{
    GraphDefaults defaults;
    auto graph = filledGraph(0x2010, {{1, 2, naValue}, {10, naValue, 30}, {100, 200, 300}});
    ASSERT_EQ(graph->attributes().stacked, 1);
    GrSeries &third = *graph->series(2);
    EXPECT_EQ(third.mode & 1, 1);
    // Within the steps of the three series (at most 200 / 61439 each).
    EXPECT_NEAR(third.value(0), 111, 0.01);
    EXPECT_NEAR(third.value(1), 202, 0.01); // the second series is missing at 1
    EXPECT_NEAR(third.value(2), 330, 0.01); // the first series is missing at 2
    EXPECT_NEAR(third.scaleMaximum(), 300 + 30 + 2, 1e-12);
    EXPECT_NEAR(third.scaleMinimum(), 100 + 10 + 1, 1e-12);
    // A series on the right axis is not stacked on those of the left.
    graph->attributes().seriesEntry(1, false)->axisInUse = 1;
    graph->series(1)->prepare();
    EXPECT_NEAR(third.value(0), 101, 0.01);
    EXPECT_NEAR(graph->series(1)->value(0), 10, 0.01);
}

TEST(PlottedSeries, NileFlowsSummaryAndCodes)
{
    GraphDefaults defaults;
    const std::string folder = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/";
    std::istringstream csv(file_testing::fileText(folder + "nile.csv"));
    std::string line;
    std::getline(csv, line); // header
    std::vector<double> flows;
    while (std::getline(csv, line))
        flows.push_back(std::stod(line.substr(line.find(',') + 1)));
    ASSERT_EQ(flows.size(), 100u);
    std::istringstream summary(file_testing::fileText(folder + "nile_summary.txt"));
    std::string word;
    double count = 0, minimum = 0, maximum = 0, mean = 0, deviation = 0;
    summary >> word >> count >> word >> minimum >> word >> maximum >> word >> mean >> word >>
        deviation;
    ASSERT_EQ(count, 100);

    auto graph = filledGraph(16, {flows});
    GrSeries &s = *graph->series(0);
    EXPECT_EQ(s.minimum, minimum);
    EXPECT_EQ(s.maximum, maximum);
    EXPECT_NEAR(s.mean, mean, 1e-12 * mean);
    EXPECT_NEAR(s.deviation, deviation, 1e-12 * deviation);
    const double step = (maximum - minimum) / 61439;
    for (int t = 0; t < 100; ++t) {
        const double decoded = s.value(t);
        EXPECT_LE(decoded, flows[t] + 1e-9) << t;
        EXPECT_GT(decoded, flows[t] - step) << t;
    }
}

TEST(GraphResolution, RescalingDoublesObjectsAndFonts)
{
    GraphDefaults defaults;
    auto graph = filledGraph(16, {{1}, {2}, {3}}, {"A", "B", "C"});
    auto *legend = static_cast<Legend *>(graph->setChild(3, std::make_unique<Legend>(*graph)));
    legend->x = 100;
    legend->sampleLength = 2160;
    legend->columns = 3;
    legend->columnWidths[0] = 333;
    legend->columnWidths[2] = 501;
    legend->columnWidths[3] = 7; // beyond the column count: kept
    GrTextObject *text = graph->addTextAt("t", 50, 75, 10, false, 8, 1);
    text->fixedWidth = 1234;
    graph->width = 28800;

    graph->setResolution(144);
    EXPECT_EQ(graph->resolution(), 144);
    EXPECT_EQ(graph->width, 57600);
    EXPECT_EQ(graph->attributes().textFont.height, -2400);
    EXPECT_EQ(graph->attributes().axis[2].labelFont.height, -2400);
    EXPECT_EQ(graph->ownFontRecord()->height, -2400);
    EXPECT_EQ(legend->x, 200);
    EXPECT_EQ(legend->sampleLength, 4320);
    EXPECT_EQ(legend->columnWidths[0], 666);
    EXPECT_EQ(legend->columnWidths[2], 1002);
    EXPECT_EQ(legend->columnWidths[3], 7);
    EXPECT_EQ(text->fixedWidth, 2468);
    EXPECT_EQ(text->x, 100);
    EXPECT_EQ(text->y, 150);
    EXPECT_EQ(text->ownFontRecord()->height, -2000);
    // Rescaling to the current resolution changes nothing.
    graph->setResolution(144);
    EXPECT_EQ(text->fixedWidth, 2468);
    EXPECT_EQ(graph->attributes().textFont.height, -2400);
}

TEST(GraphAttributesSync, SavedRecordsAndTypes)
{
    GraphDefaults defaults;
    GrAttributes saved;
    saved.boxed = 0;
    saved.seriesEntry(0, true)->hatch = 4;
    saved.seriesEntry(0, true)->legendText = "saved text";
    // Same type: the saved settings come over, the legend texts do not.
    auto same = filledGraph(16, {{1}}, {"own"});
    same->setSavedAttributes(&saved);
    same->syncAttributes(false);
    EXPECT_EQ(same->attributes().syncState(), 2);
    EXPECT_EQ(same->attributes().seriesEntry(0, false)->hatch, 4);
    EXPECT_STREQ(same->legendText(0).c_str(), "own");
    EXPECT_EQ(same->series(0)->attributes, same->attributes().seriesEntry(0, false));
    // Another type: the graph's styles go back into the saved record.
    auto scatter = filledGraph(0x20001, {{1}, {2}}, {"X", "Y"});
    scatter->setSavedAttributes(&saved);
    scatter->syncAttributes(false);
    EXPECT_EQ(saved.syncState(), 1);
    EXPECT_EQ(saved.graphType, 0x20001);
    EXPECT_EQ(saved.frameSize, 3);
    EXPECT_EQ(saved.seriesEntry(1, false)->lineByte & 0x80, 0x80);
    EXPECT_EQ(saved.seriesEntry(1, false)->symbolByte & 0x80, 0);
}

TEST(GraphServices, TheHookMakesRecordsAndSettlesViews)
{
    installGraphServices();
    ASSERT_NE(defaultAttributes(), nullptr);
    EXPECT_EQ(defaultAttributes()->seriesEntryCount(), 30);
    defaultAttributes()->boxed = 0;
    auto made = graphHook().makeDefaultGraphAttributes();
    auto *record = dynamic_cast<GrAttributes *>(made.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->seriesEntryCount(), 30);
    EXPECT_EQ(record->boxed, 0);
    defaultAttributes()->boxed = 1;

    // A view of an owner takes the owner's saved record, made on demand.
    Graph owner(16, nullptr, nullptr);
    Graph view(16, nullptr, nullptr);
    graphHook().syncGraphView(view, owner);
    GraphAttributeRecord *saved = owner.graphAttributes(0, true);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(view.savedAttributes(), saved);
    EXPECT_EQ(view.attributes().syncState(), 2);
    installGraphHook(nullptr);
}

} // namespace
} // namespace zolvin
