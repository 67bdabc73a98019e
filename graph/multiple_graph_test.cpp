// multiple_graph_test.cpp: multiple graphs of groups, their grid arrangement, graphs merged from
// frozen graphs, and copies of graphs with their texts, lines and shades.
#include "graph/multiple_graph.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/graph_services.h"
#include "graph/line_shade.h"
#include "graph/plotted_series.h"
#include "platform/draw/device_context.h"
#include "platform/testing/test_files.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A workfile of the annual Nile flows 1871-1970 with the series NILE.
class MultipleGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        installWorkfileServices();
        installSeriesServices();
        buildDefaultRecord();
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqAnnual, "1871", "1970"));
        const std::string folder = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/";
        std::istringstream csv(file_testing::fileText(folder + "nile.csv"));
        std::string line;
        std::getline(csv, line);
        nile = new series(vstring("NILE"), true, true);
        int obs = 0;
        while (std::getline(csv, line))
            nile->storage()[obs++] = std::stod(line.substr(line.find(',') + 1));
        ASSERT_EQ(obs, 100);
    }
    void TearDown() override
    {
        wf.reset();
        setCurrentWorkfile(nullptr);
        clearError();
    }

    // A group of the names (held by the test).
    std::unique_ptr<series_list> group(const char *names)
    {
        auto made = std::make_unique<series_list>(30);
        made->addNameList(vstring(names), false, true, 1, false, false);
        EXPECT_FALSE(errorPending());
        return made;
    }

    // A multiple graph of n empty line sub-graphs of the default 4 by 3 inch frame.
    static std::unique_ptr<Graph> emptyMultiple(int n)
    {
        auto graph = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            graph->appendChild(std::make_unique<Graph>(graphTypeLine, graph.get(), nullptr));
        return graph;
    }

    std::unique_ptr<workfile> wf;
    series *nile = nullptr; // held by the workfile
};

TEST_F(MultipleGraphTest, GroupsMakeOneSubgraphPerSeries)
{
    struct Case {
        const char *names;
        int type;
        int subgraphs;
        int subgraphType;
        std::vector<std::vector<std::string>> legends; // of each sub-graph's series
    };
    const Case cases[] = {
        // XY kinds plot the first series against each later one.
        {"NILE NILE(-1) NILE(-2) NILE(-3)",
         graphTypeXYLine,
         3,
         graphTypeXYLine,
         {{"NILE", "NILE(-1)"}, {"NILE", "NILE(-2)"}, {"NILE", "NILE(-3)"}}},
        {"NILE NILE(-1) NILE(-2) NILE(-3)",
         graphTypeScatter,
         3,
         graphTypeScatter,
         {{"NILE", "NILE(-1)"}, {"NILE", "NILE(-2)"}, {"NILE", "NILE(-3)"}}},
        // One series has nothing to plot against: a multiple line graph.
        {"NILE", graphTypeXYLine, 1, graphTypeLine, {{"NILE"}}},
        {"NILE NILE(-1)", graphTypeBar, 2, graphTypeBar, {{"NILE"}, {"NILE(-1)"}}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<series_list> members = group(c.names);
        MultipleGraph graph(*members, c.type, nullptr, *wf->currentSample(), false);
        ASSERT_FALSE(errorPending()) << c.names;
        EXPECT_TRUE(graph.isMultiple());
        const std::vector<Graph *> subgraphs = graph.subgraphs();
        ASSERT_EQ(static_cast<int>(subgraphs.size()), c.subgraphs) << c.names;
        for (int i = 0; i < c.subgraphs; ++i) {
            Graph &sub = *subgraphs[static_cast<std::size_t>(i)];
            EXPECT_EQ(sub.parent(), &graph);
            EXPECT_EQ(sub.attributes().graphType, c.subgraphType) << c.names << " " << i;
            const auto &legends = c.legends[static_cast<std::size_t>(i)];
            ASSERT_EQ(sub.seriesCount, static_cast<int>(legends.size())) << c.names;
            for (int k = 0; k < sub.seriesCount; ++k)
                EXPECT_EQ(sub.legendText(k).toStdString(), legends[static_cast<std::size_t>(k)]);
            // The first year of a lag is missing; the flows' largest value is 1370.
            EXPECT_EQ(sub.series(0)->maximum, 1370) << c.names;
            EXPECT_EQ(sub.observationCount, 100);
        }
    }
}

TEST_F(MultipleGraphTest, SubgraphsPaintInTheirGridWithTheirLegends)
{
    std::unique_ptr<series_list> members = group("NILE NILE(-1) NILE(-2) NILE(-3)");
    MultipleGraph graph(*members, graphTypeLine, nullptr, *wf->currentSample(), false);
    ASSERT_FALSE(errorPending());
    auto owned = std::make_unique<platform::RecordingDevice>(96);
    platform::RecordingDevice &device = *owned;
    graph.device().attachOwned(std::move(owned));
    graph.device().setColour(1);
    graph.device().setDrawingRect({0, 0, 576, 432});
    graph.paint();
    ASSERT_FALSE(errorPending());
    const std::vector<Graph *> subgraphs = graph.subgraphs();
    ASSERT_EQ(subgraphs.size(), 4u);
    // Two columns and two rows: the unlaid arrangement puts column 2 at
    // 4 inches + 8650 units (37450) and row 2 at 3 inches + 9400 units (31000).
    const platform::Rect first = subgraphs[0]->plotRect;
    const double zx = graph.zoomX, zy = graph.zoomY;
    ASSERT_GT(zx, 0);
    EXPECT_DOUBLE_EQ(zx, zy); // a square-pixel device keeps the proportions
    const auto near = [](int a, double b) { return std::abs(a - b) <= 1.0; };
    EXPECT_TRUE(near(subgraphs[1]->plotRect.left - first.left, 37450 * zx));
    EXPECT_EQ(subgraphs[1]->plotRect.top, first.top);
    EXPECT_TRUE(near(subgraphs[2]->plotRect.top - first.top, 31000 * zy));
    EXPECT_EQ(subgraphs[2]->plotRect.left, first.left);
    EXPECT_EQ(subgraphs[3]->plotRect.left, subgraphs[1]->plotRect.left);
    EXPECT_EQ(subgraphs[3]->plotRect.top, subgraphs[2]->plotRect.top);
    for (Graph *sub : subgraphs) {
        EXPECT_EQ(sub->plotRect.right - sub->plotRect.left, first.right - first.left);
        EXPECT_EQ(sub->plotRect.bottom - sub->plotRect.top, first.bottom - first.top);
    }
    // The grid fits the pane with its margin.
    EXPECT_GE(first.left, 0);
    EXPECT_LE(subgraphs[3]->plotRect.right, 576);
    EXPECT_LE(subgraphs[3]->plotRect.bottom, 432);
    // Each legend text stands under its own sub-graph's plot.
    const char *texts[4] = {"NILE", "NILE(-1)", "NILE(-2)", "NILE(-3)"};
    for (int k = 0; k < 4; ++k) {
        const platform::Rect &plot = subgraphs[static_cast<std::size_t>(k)]->plotRect;
        int found = 0;
        for (const platform::DrawCommand &command : device.commands()) {
            if (command.kind != platform::DrawKind::text || command.text != texts[k])
                continue;
            const platform::Point at = command.points.front();
            if (at.x >= plot.left && at.x <= plot.right && at.y > plot.bottom &&
                at.y < plot.bottom + 100)
                ++found;
        }
        EXPECT_EQ(found, 1) << texts[k];
    }
}

// The same graph, its positions worked out from the layout rules, the zoom and
// origin of the fit to the 576 by 432 pane taken from the graph (units of
// 1/7200 inch, z device units per unit):
// - grid: unlaid sub-graphs with legends give gaps of 75 and 85 hundredths,
//   rounded up to 120 and 130: 8650 and 9400 units; the grid starts 750 in, so
//   the frames (4 by 3 inches) stand at x 750 and 38200, y 750 and 31750, and
//   the multiple graph is 67750 by 54100;
// - frames: plot = trunc(z (origin + position)) and trunc(z x 28800) wide,
//   trunc(z x 21600) high; the frame pen is 1 unit wide: frame = plot with
//   its right and bottom one further;
// - date axis: annual 1871-1970 labelled every ten years with two digits
//   ("80" ... "70"), centred on their observations (observation k at
//   plot left + k x plot width / 99), on one row trunc(4 x 100 z + 1) below
//   the frame;
// - legend: its top 1.1 x 1200 (the 12-point text font) + 1800 below the
//   frame's top, 24720; centred under the frame, 1350 + 2160 + the text's
//   width wide; the text at its left + trunc(945 z) + 2160 z, margin/2 =
//   trunc(3 x 100 z + 1) below its top.
TEST_F(MultipleGraphTest, SubgraphFramesAxesAndLegendsStandWhereWorkedOut)
{
    std::unique_ptr<series_list> members = group("NILE NILE(-1) NILE(-2) NILE(-3)");
    MultipleGraph graph(*members, graphTypeLine, nullptr, *wf->currentSample(), false);
    ASSERT_FALSE(errorPending());
    auto owned = std::make_unique<platform::RecordingDevice>(96);
    platform::RecordingDevice &device = *owned;
    graph.device().attachOwned(std::move(owned));
    graph.device().setColour(1);
    graph.device().setDrawingRect({0, 0, 576, 432});
    graph.paint();
    ASSERT_FALSE(errorPending());
    const double z = graph.zoomY;
    ASSERT_GT(z, 0);
    ASSERT_DOUBLE_EQ(graph.zoomX, z);
    EXPECT_EQ(graph.width, 67750);
    EXPECT_EQ(graph.height, 54100);
    const auto trunc = [](double v) { return static_cast<int>(v); };

    struct Expected {
        const char *legend;
        int x, y; // the frame's position in the multiple graph
    };
    const Expected expected[4] = {{"NILE", 750, 750},
                                  {"NILE(-1)", 38200, 750},
                                  {"NILE(-2)", 750, 31750},
                                  {"NILE(-3)", 38200, 31750}};
    const std::vector<Graph *> subgraphs = graph.subgraphs();
    ASSERT_EQ(subgraphs.size(), 4u);

    // The text commands: which ones fall inside a box, with their widths.
    struct Text {
        std::string text;
        int x, y, width;
    };
    std::vector<Text> texts;
    for (const platform::DrawCommand &command : device.commands()) {
        if (command.kind != platform::DrawKind::text)
            continue;
        device.selectFont(command.font);
        texts.push_back({command.text, command.points.front().x, command.points.front().y,
                         device.textExtent(command.text).width});
    }

    for (int k = 0; k < 4; ++k) {
        const Expected &e = expected[k];
        const Graph &sub = *subgraphs[static_cast<std::size_t>(k)];
        EXPECT_EQ(sub.x, e.x) << k;
        EXPECT_EQ(sub.y, e.y) << k;
        const int left = trunc(z * (graph.x + e.x));
        const int top = trunc(z * (graph.y + e.y));
        const int right = left + trunc(z * 28800);
        const int bottom = top + trunc(z * 21600);
        EXPECT_EQ(sub.plotRect.left, left) << k;
        EXPECT_EQ(sub.plotRect.top, top) << k;
        EXPECT_EQ(sub.plotRect.right, right) << k;
        EXPECT_EQ(sub.plotRect.bottom, bottom) << k;
        EXPECT_EQ(sub.frameRect.left, left) << k;
        EXPECT_EQ(sub.frameRect.right, right + 1) << k;
        EXPECT_EQ(sub.frameRect.bottom, bottom + 1) << k;

        // The date labels of this sub-graph: those on its label row inside its columns.
        const int labelRow = bottom + 1 + trunc(4 * 100 * z + 1);
        std::vector<const Text *> labels;
        for (const Text &t : texts)
            if (t.y == labelRow && t.x >= left - 10 && t.x <= right)
                labels.push_back(&t);
        ASSERT_EQ(labels.size(), 10u) << k;
        for (int d = 0; d < 10; ++d) {
            const int year = 1880 + 10 * d;
            const Text &label = *labels[static_cast<std::size_t>(d)];
            EXPECT_EQ(label.text, std::to_string(year % 100 + 100).substr(1)) << k;
            const int centre = trunc(left + (year - 1871) * (right - left) / 99.0);
            EXPECT_NEAR(label.x, centre - label.width / 2, 1) << k << " " << label.text;
        }

        // The legend and its one text.
        const Text *legend = nullptr;
        for (const Text &t : texts)
            if (t.text == e.legend)
                legend = &t;
        ASSERT_NE(legend, nullptr) << e.legend;
        const int legendTop = trunc(1.1 * 1200 + 1800 + 21600);
        ASSERT_EQ(legendTop, 24720);
        const int legendWidth = 1350 + 2160 + trunc(legend->width / z);
        const int legendLeft = (28800 - legendWidth) / 2;
        const int boxLeft = trunc(z * (graph.x + e.x + legendLeft));
        EXPECT_EQ(legend->x, trunc(boxLeft + trunc(945 * z) + 2160 * z)) << e.legend;
        EXPECT_EQ(legend->y, trunc(z * (graph.y + e.y + legendTop)) + trunc(3 * 100 * z + 1))
            << e.legend;
    }
}

TEST_F(MultipleGraphTest, TitlesReplaceTheLegendsOfSubgraphs)
{
    std::unique_ptr<series_list> members = group("NILE NILE(-1)");
    MultipleGraph graph(*members, graphTypeLine, nullptr, *wf->currentSample(), true);
    ASSERT_FALSE(errorPending());
    for (Graph *sub : graph.subgraphs()) {
        EXPECT_EQ(sub->attributes().legendShown, 0);
        auto *title = dynamic_cast<GrTextObject *>(sub->child(sub->childCount() - 1));
        ASSERT_NE(title, nullptr);
        // Two sub-graphs: titles of 16 points (font height -1600).
        EXPECT_EQ(title->ownFontRecord()->height, -1600);
    }
    EXPECT_EQ(dynamic_cast<GrTextObject *>(graph.subgraphs()[1]->child(6))->text.toStdString(),
              "NILE(-1)");
}

TEST_F(MultipleGraphTest, ColumnsAndTextSizeFollowTheSubgraphCount)
{
    struct Case {
        int count;
        int columns;
        int fontHeight; // -100 x points
    };
    const Case cases[] = {
        {1, 1, -1200},  {2, 1, -1200},  {3, 1, -1400},  {4, 2, -1400},
        {6, 2, -1400},  {7, 3, -1400},  {9, 3, -1400},  {10, 4, -1600},
        {17, 5, -1600}, {25, 5, -1600}, {26, 6, -2000}, {900, 30, -2000},
    };
    for (const Case &c : cases) {
        Graph graph(graphTypeMultiple, nullptr, nullptr);
        EXPECT_EQ(graph.subgraphColumns(c.count), c.columns) << c.count;
        EXPECT_EQ(graph.attributes().textFont.height, c.fontHeight) << c.count;
        EXPECT_EQ(graph.arrangementValues[0], c.columns);
        EXPECT_EQ(graph.arrangementValues[3], c.count);
    }
    // A stored column count within the stored sub-graph count stands.
    std::unique_ptr<Graph> three = emptyMultiple(3);
    three->alignSubgraphs(3, 75, 75);
    EXPECT_EQ(three->subgraphColumns(0), 3);
    // Another count chooses anew.
    EXPECT_EQ(three->subgraphColumns(7), 3);
    EXPECT_EQ(three->subgraphColumns(4), 2);
}

TEST_F(MultipleGraphTest, AlignPlacesSubgraphsRowByRow)
{
    std::unique_ptr<Graph> graph = emptyMultiple(4);
    const int w = 4 * 7200, h = 3 * 7200; // the default frame, 4 by 3 inches
    // ALIGN(2, 0.5, 0.25): spacings in hundredths of an inch, 72 units each,
    // rounded to 50: 50 -> 3600, 25 -> 1800.
    graph->alignSubgraphs(2, 50, 25);
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    const int expected[4][2] = {{0, 0}, {w + 3600, 0}, {0, h + 1800}, {w + 3600, h + 1800}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(k)]->x, expected[k][0]) << k;
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(k)]->y, expected[k][1]) << k;
    }
    EXPECT_FLOAT_EQ(graph->arrangementValues[1], 0.5f);
    EXPECT_FLOAT_EQ(graph->arrangementValues[2], 0.25f);
    EXPECT_EQ(graph->arrangementValues[3], 4);
    // A spacing below -4 is taken as -5: 50 x ((72 x -5 + 40) / 50) = -300.
    graph->alignSubgraphs(4, -10, 0);
    EXPECT_EQ(subgraphs[1]->x, w - 300);
    EXPECT_EQ(subgraphs[3]->x, 3 * (w - 300));
    // Zero columns choose them for one sub-graph less than there are (the
    // count ALIGN asks for): three, which take one column.
    graph->alignSubgraphs(0, 0, 0);
    EXPECT_EQ(subgraphs[1]->x, 0);
    EXPECT_EQ(subgraphs[2]->y, 2 * h); // spacing 50 x ((0 + 40) / 50) = 0
    // A single graph has nothing to align.
    Graph single(graphTypeLine, nullptr, nullptr);
    single.alignSubgraphs(2, 50, 50);
    EXPECT_EQ(single.arrangementValues[0], 1e-37f);
}

TEST_F(MultipleGraphTest, ArrangingUnlaidSubgraphsLeavesRoomForLegends)
{
    // Sub-graphs not laid out yet: the vertical gap is at least 85 + 0 - 0
    // hundredths (a legend shown, no user objects), raised by 50 to whole
    // tens: 10 x ((85 + 50) / 10) = 130; 50 x ((72 x 130 + 40) / 50) = 9400 units.
    std::unique_ptr<Graph> graph = emptyMultiple(4);
    EXPECT_EQ(graph->arrangeSubgraphs(-1), 0);
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    EXPECT_EQ(subgraphs[2]->y, 3 * 7200 + 9400);
    // gapX 75 -> 10 x (125 / 10) = 120; 50 x ((8640 + 40) / 50) = 8650.
    EXPECT_EQ(subgraphs[1]->x, 4 * 7200 + 8650);
    Graph single(graphTypeBar, nullptr, nullptr);
    EXPECT_EQ(single.arrangeSubgraphs(-1), graphTypeBar);
}

TEST_F(MultipleGraphTest, MergedGraphsCopyTheirSubgraphsAndStopAtAnotherKind)
{
    std::unique_ptr<series_list> members = group("NILE NILE(-1)");
    MultipleGraph pair(*members, graphTypeLine, nullptr, *wf->currentSample(), false);
    SeriesGraph one(graphTypeBar, nullptr, nullptr);
    one.fillFromSeries(*nile, *wf->currentSample());
    SeriesGraph later(graphTypeLine, nullptr, nullptr);
    ASSERT_FALSE(errorPending());

    nobject *list[] = {&one, &pair, nile, &later};
    std::unique_ptr<Graph> merged = mergeGraphs(list);
    EXPECT_EQ(errorCode(), errMixedObjectTypes);
    clearError();
    // The copies made before the series stay: the bar graph and both sub-graphs.
    const std::vector<Graph *> subgraphs = merged->subgraphs();
    ASSERT_EQ(subgraphs.size(), 3u);
    EXPECT_EQ(subgraphs[0]->attributes().graphType, graphTypeBar);
    EXPECT_EQ(subgraphs[2]->legendText(0).toStdString(), "NILE(-1)");
    EXPECT_NE(subgraphs[1], pair.subgraphs()[0]);
    EXPECT_EQ(subgraphs[1]->parent(), merged.get());

    nobject *graphs[] = {&one, &pair};
    merged = mergeGraphs(graphs);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(merged->subgraphs().size(), 3u);
    EXPECT_EQ(merged->arrangementValues[3], 3);
}

TEST_F(MultipleGraphTest, CopiesKeepSeriesTextsAndCarryShadesByDate)
{
    SeriesGraph graph(graphTypeLine, nullptr, nullptr);
    graph.fillFromSeries(*nile, *wf->currentSample());
    graph.addTextObject(vstring("Flows"), 14, true, 1);
    auto shade = std::make_unique<DrawObj>(&graph, 2, 0, 1, false, -1, 0, -1.0);
    ASSERT_TRUE(shade->timeAxis);
    ASSERT_TRUE(shade->setRange(vstring("1900"), vstring("1920"), true));
    graph.appendChild(std::move(shade));
    ASSERT_FALSE(errorPending());

    std::unique_ptr<Graph> copy = graph.clone(nullptr);
    ASSERT_EQ(copy->seriesCount, 1);
    EXPECT_EQ(copy->observationCount, 100);
    for (int obs = 0; obs < 100; ++obs)
        ASSERT_EQ(copy->series(0)->code(obs), graph.series(0)->code(obs)) << obs;
    EXPECT_EQ(copy->legendText(0).toStdString(), "NILE");
    ASSERT_EQ(copy->childCount(), graph.childCount());
    auto *text = dynamic_cast<GrTextObject *>(copy->child(6));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.toStdString(), "Flows");
    EXPECT_EQ(text->box, 1);
    auto *band = dynamic_cast<DrawObj *>(copy->child(7));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->from, 29); // 1900 is observation 29 of 1871-1970
    EXPECT_EQ(band->to, 49);
    EXPECT_FALSE(band->line);

    // Into other samples: a shorter one clamps the band, another frequency
    // or a sample wholly after it drops it.
    struct Case {
        int frequency;
        const char *base;
        int count;
        bool kept;
        double from, to;
    };
    const Case cases[] = {
        {freqAnnual, "1910", 30, true, 0, 10},  // 1910-1939: 1900 clamped to 1910
        {freqAnnual, "1890", 20, true, 10, 19}, // 1890-1909: 1920 clamped to 1909
        {freqAnnual, "1930", 10, false, 0, 0},  // 1930-1939: after the band
        {freqQuarterly, "1900:1", 40, false, 0, 0},
    };
    for (const Case &c : cases) {
        Graph target(graphTypeLine, nullptr, nullptr);
        vstring base(c.base);
        target.setGraphSample(std::make_unique<sample>(c.frequency, base, c.count));
        ASSERT_FALSE(errorPending()) << c.base;
        std::unique_ptr<GraphObject> carried = graph.child(7)->cloneInto(target);
        ASSERT_FALSE(errorPending()) << c.base;
        ASSERT_EQ(carried != nullptr, c.kept) << c.base;
        if (!carried)
            continue;
        auto *moved = static_cast<DrawObj *>(carried.get());
        EXPECT_EQ(moved->from, c.from) << c.base;
        EXPECT_EQ(moved->to, c.to) << c.base;
    }
}

TEST_F(MultipleGraphTest, ScatterMatrixPlotsEveryPairInRowOrder)
{
    // Members told apart by their lags: NILE(-k) misses its first k years.
    const auto lagOf = [](const GrSeries &plotted) {
        int first = 0;
        while (first < 100 && plotted.code(first) == missingPlotCode)
            ++first;
        return first;
    };
    std::unique_ptr<series_list> three = group("NILE NILE(-1) NILE(-2)");
    std::unique_ptr<Graph> matrix = scatterMatrixView(*three, *wf->currentSample());
    ASSERT_NE(matrix, nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(matrix->isMultiple());
    const std::vector<Graph *> subgraphs = matrix->subgraphs();
    ASSERT_EQ(subgraphs.size(), 9u);
    const char *names[3] = {"NILE", "NILE(-1)", "NILE(-2)"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            Graph &sub = *subgraphs[static_cast<std::size_t>(3 * r + c)];
            EXPECT_EQ(sub.attributes().graphType, graphTypeScatter);
            ASSERT_EQ(sub.seriesCount, 2);
            // Member c across (series 0), member r up (series 1), each at its lag.
            EXPECT_EQ(lagOf(*sub.series(0)), c);
            EXPECT_EQ(lagOf(*sub.series(1)), r);
            EXPECT_NEAR(sub.series(0)->rawValue(c), nile->storage()[0], 0.05);
            EXPECT_NEAR(sub.series(1)->rawValue(r), nile->storage()[0], 0.05);
            // Only the first column keeps the vertical axis and its label, only
            // the last row the horizontal one.
            const AxisSettings &left = sub.axisSettings(0, false);
            const AxisSettings &bottom = sub.axisSettings(2, false);
            EXPECT_EQ(left.ticks == 3, c != 0);
            EXPECT_EQ(left.labelsHidden != 0, c != 0);
            EXPECT_EQ(bottom.ticks == 3, r != 2);
            EXPECT_EQ(bottom.labelsHidden != 0, r != 2);
            EXPECT_EQ(sub.legendText(1).toStdString(), c == 0 ? names[r] : "");
            EXPECT_EQ(sub.legendText(0).toStdString(), r == 2 ? names[c] : "");
            EXPECT_EQ(sub.frameWidth(), 3 * 7200);
            EXPECT_EQ(sub.frameHeight(), 3 * 7200);
        }
    // Aligned three to a row, 3-inch frames 0.35 inch apart: 72 x 35 units
    // rounded to 50, 2550; a step of 21600 + 2550.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(k)]->x, (k % 3) * 24150) << k;
        EXPECT_EQ(subgraphs[static_cast<std::size_t>(k)]->y, (k / 3) * 24150) << k;
    }

    // Thirty-one members: the first thirty, 900 sub-graphs.
    std::string names31 = "NILE";
    for (int k = 1; k <= 30; ++k)
        names31 += " NILE(-" + std::to_string(k) + ")";
    std::unique_ptr<series_list> many = group(names31.c_str());
    ASSERT_EQ(many->count(), 31);
    std::unique_ptr<Graph> big = scatterMatrixView(*many, *wf->currentSample());
    ASSERT_NE(big, nullptr);
    const std::vector<Graph *> all = big->subgraphs();
    ASSERT_EQ(all.size(), 900u);
    EXPECT_EQ(lagOf(*all.back()->series(0)), 29); // NILE(-29) against itself
    EXPECT_EQ(lagOf(*all.back()->series(1)), 29);
    EXPECT_EQ(lagOf(*all[29]->series(0)), 29); // the end of the first row: NILE(-29) across
    EXPECT_EQ(lagOf(*all[29]->series(1)), 0);

    // One member: error 626 and no graph.
    std::unique_ptr<series_list> one = group("NILE");
    EXPECT_EQ(scatterMatrixView(*one, *wf->currentSample()), nullptr);
    EXPECT_EQ(errorCode(), errTooFewSeries);
    clearError();
}

} // namespace
} // namespace zolvin
