// graph_paint_test.cpp: the graph's layout, place and fit passes, its paint thread (stopped,
// joined and restarted by new paints and by changes), and the selection commands of its pane.
#include "graph/graph.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "graph/graph_selection.h"
#include "graph/paint_thread.h"
#include "graph/plot_fixture_test_internal.h"
#include "platform/draw/device_context.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using platform::RecordingDevice;
using testing::collect;
using testing::treeBox;

constexpr platform::Rect paneRect{0, 0, 576, 432};

sample annualFrom(const char *first, int count)
{
    vstring base(first);
    return sample(freqAnnual, base, count);
}

// n columns of count values that differ from column to column.
std::vector<std::vector<double>> columnsOf(int n, int count)
{
    std::vector<std::vector<double>> columns(n, std::vector<double>(count));
    for (int col = 0; col < n; ++col)
        for (int obs = 0; obs < count; ++obs)
            columns[col][obs] = 10 + col * 3 + (obs * 7 + col) % 11;
    return columns;
}

// A top graph of the type over annual data from 1990, drawing on a recording
// device of the resolution whose drawing rectangle is the rectangle given.
struct DeviceGraph {
    std::unique_ptr<Graph> graph;
    RecordingDevice *device = nullptr;

    DeviceGraph(int type, const std::vector<std::vector<double>> &columns, int count, int dpi = 96,
                platform::Rect rect = paneRect)
    {
        buildDefaultRecord();
        graph = std::make_unique<Graph>(type, nullptr, nullptr);
        std::vector<vstring> names;
        for (std::size_t k = 0; k < columns.size(); ++k)
            names.push_back(vstring("S") + vstring(std::to_string(k + 1).c_str()));
        graph->fillFromColumns(annualFrom("1990", count), columns, names);
        auto owned = std::make_unique<RecordingDevice>(dpi);
        device = owned.get();
        graph->device().attachOwned(std::move(owned));
        graph->device().setColour(1);
        graph->device().setDrawingRect(rect);
    }
};

// The drawing commands as text, for comparing two paints.
std::string summaryOf(const std::vector<DrawCommand> &commands)
{
    std::ostringstream out;
    for (const DrawCommand &c : commands) {
        out << static_cast<int>(c.kind) << ' ' << c.rect.left << ',' << c.rect.top << ','
            << c.rect.right << ',' << c.rect.bottom << ' ' << c.text << ' ' << c.pen.width << ' '
            << c.pen.colour;
        for (const platform::Point &p : c.points)
            out << ' ' << p.x << ',' << p.y;
        out << '\n';
    }
    return out.str();
}

// The paint of a graph on the calling thread, no paint thread involved.
std::string uninterruptedPaint(int type, const std::vector<std::vector<double>> &columns, int count)
{
    DeviceGraph reference(type, columns, count);
    reference.graph->paint();
    return summaryOf(reference.device->commands());
}

// The pane of the paint-thread tests: a recording device per paint. A held
// pane keeps its paint from starting until the paint is asked to stop.
class RecordingPane final : public GraphPaintPane {
public:
    RecordingPane(Graph &graph, bool held) : graph_(graph), held_(held) {}

    platform::DeviceContext *beginPaint() override
    {
        if (held_) {
            graphPaintThread *thread = graph_.rootPaintThread();
            while (thread && !thread->checkPoint())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (failing)
            setErrorCode(errInternal);
        device.clear();
        return &device;
    }
    void endPaint(bool stopped) override
    {
        ++paints;
        stoppedPaints += stopped ? 1 : 0;
        errorSeen = errorPending();
    }
    GraphObject *framedSelection() const override { return nullptr; }
    void invalidatePane() override { ++invalidations; }

    RecordingDevice device{96};
    int paints = 0;
    int stoppedPaints = 0;
    int invalidations = 0;
    bool failing = false;
    bool errorSeen = false;

private:
    Graph &graph_;
    bool held_;
};

// ---- Layout ---------------------------------------------------------------------------------

TEST(GraphLayout, TypeAndDrawnSeriesSettleFromTheData)
{
    struct Case {
        int type;
        int series;
        int observations;
        int settledType;
        int drawn;
        const char *status;
    };
    const Case cases[] = {
        {graphTypeScatter, 1, 10, graphTypeLine, 1, "Two series are required for specified graph"},
        {graphTypePie, 1, 10, graphTypeLine, 1, "Two series are required for specified graph"},
        {graphTypeLine, 1, 1, graphTypeBar, 1, "Too few observations for line graph"},
        {graphTypeLine, 2, 2, graphTypeLine, 2, ""},
        {graphTypeErrorBar, 5, 10, graphTypeErrorBar, 3, ""},
        {graphTypeHighLow, 6, 10, graphTypeHighLow, 4, ""},
        {graphTypeScatterPairs, 5, 10, graphTypeScatterPairs, 4, ""},
        {graphTypeXYPairs, 3, 10, graphTypeXYLineStored, 3, ""},
    };
    for (const Case &c : cases) {
        DeviceGraph g(c.type, columnsOf(c.series, c.observations), c.observations);
        g.graph->layout();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(g.graph->attributes().graphType, c.settledType) << c.type;
        EXPECT_EQ(g.graph->drawnSeriesCount, c.drawn) << c.type;
        EXPECT_EQ(g.graph->statusText.toStdString(), c.status) << c.type;
        EXPECT_EQ(g.graph->laidOut, 1);
    }
}

TEST(GraphLayout, PositionsOnTheGridAndTheTreeInsideTheDevice)
{
    for (int type : {graphTypeLine, graphTypeBar, graphTypeScatter, graphTypeXYLine}) {
        DeviceGraph g(type, columnsOf(2, 12), 12);
        g.graph->layout();
        // The graph's position, found by fitting and centring, is on the grid.
        EXPECT_EQ(g.graph->x % 50, 0) << type;
        EXPECT_EQ(g.graph->y % 50, 0) << type;
        EXPECT_GT(g.graph->x, 0) << type;
        // One resolution across and down: the zooms agree.
        EXPECT_DOUBLE_EQ(g.graph->zoomY / g.graph->zoomX, 1.0);
        // The tree with its margin fits the pane, and the plot lies inside it.
        int left = 0, top = 0, right = 0, bottom = 0;
        treeBox(*g.graph, left, top, right, bottom);
        EXPECT_GE(left * g.graph->zoomX, -0.5) << type;
        EXPECT_GE(top * g.graph->zoomY, -0.5) << type;
        EXPECT_LE(right * g.graph->zoomX, paneRect.right + 0.5) << type;
        EXPECT_LE(bottom * g.graph->zoomY, paneRect.bottom + 0.5) << type;
        const platform::Rect &plot = g.graph->plotRect;
        EXPECT_GT(plot.left, 0);
        EXPECT_LT(plot.right, paneRect.right);
        EXPECT_GT(plot.top, 0);
        EXPECT_LT(plot.bottom, paneRect.bottom);
    }
}

TEST(GraphLayout, RescalingDoublesAndRestoresEveryObject)
{
    DeviceGraph g(graphTypeLine, columnsOf(2, 12), 12);
    g.graph->layout();
    g.graph->addTextAt(vstring("note"), 1230, 2470, 0, true, 8, 0);
    std::vector<GraphObject *> tree;
    collect(*g.graph, tree);
    struct Geometry {
        int x, y, width, height, font;
    };
    const auto geometry = [](GraphObject *o) {
        const platform::LogicalFont *own = o->ownFontRecord();
        return Geometry{o->x, o->y, o->width, o->height, own ? own->height : 0};
    };
    std::vector<Geometry> before;
    for (GraphObject *object : tree)
        before.push_back(geometry(object));
    const int textFont = g.graph->attributes().textFont.height;
    const int labelFont = g.graph->attributes().axis[0].labelFont.height;

    g.graph->setResolution(144);
    EXPECT_EQ(g.graph->resolution(), 144);
    EXPECT_EQ(g.graph->attributes().textFont.height, 2 * textFont);
    EXPECT_EQ(g.graph->attributes().axis[0].labelFont.height, 2 * labelFont);
    for (std::size_t k = 0; k < tree.size(); ++k) {
        const Geometry now = geometry(tree[k]);
        EXPECT_EQ(now.x, 2 * before[k].x) << k;
        EXPECT_EQ(now.y, 2 * before[k].y) << k;
        EXPECT_EQ(now.width, 2 * before[k].width) << k;
        EXPECT_EQ(now.height, 2 * before[k].height) << k;
        EXPECT_EQ(now.font, 2 * before[k].font) << k;
    }
    g.graph->setResolution(72);
    g.graph->setResolution(72); // the current resolution changes nothing
    EXPECT_EQ(g.graph->attributes().textFont.height, textFont);
    for (std::size_t k = 0; k < tree.size(); ++k) {
        const Geometry now = geometry(tree[k]);
        EXPECT_EQ(now.x, before[k].x) << k;
        EXPECT_EQ(now.width, before[k].width) << k;
        EXPECT_EQ(now.font, before[k].font) << k;
    }
}

TEST(GraphLayout, ThinPenFromTheDeviceResolution)
{
    // 0.65 point at the fitted zoom: below 2 units at 96 dots per inch, so 1.
    DeviceGraph screen(graphTypeLine, columnsOf(1, 12), 12, 96);
    screen.graph->layout();
    EXPECT_LT(0.65 * screen.graph->zoomY * 100, 2);
    EXPECT_EQ(screen.graph->thinPenWidth, 1);
    // At 600 dots per inch on 6 by 4.5 inches: 0.65 x 100 x zoom, rounded.
    DeviceGraph fine(graphTypeLine, columnsOf(1, 12), 12, 600, {0, 0, 3600, 2700});
    fine.graph->layout();
    const double units = 0.65 * fine.graph->zoomY * 100;
    EXPECT_GT(units, 5);
    EXPECT_EQ(fine.graph->thinPenWidth, static_cast<int>(units + 0.5));
}

TEST(GraphLayout, PrinterKeepsTheFixedSizeAndShrinksToASmallerPage)
{
    // A4 at 720 dots per inch: the graph comes out at its own size, one
    // device unit per 1/7200 inch times 720 / 7200 = 0.1.
    DeviceGraph page(graphTypeLine, columnsOf(1, 12), 12, 720, {0, 0, 5953, 8419});
    page.graph->device().setPrinting(1);
    page.graph->printLayout.scaleToPage = false;
    page.graph->layout();
    EXPECT_DOUBLE_EQ(page.graph->zoomX, 0.1);
    EXPECT_DOUBLE_EQ(page.graph->zoomY, 0.1);
    // Small (75 %): 7200 x 4/3 units per inch.
    DeviceGraph small(graphTypeLine, columnsOf(1, 12), 12, 720, {0, 0, 5953, 8419});
    small.graph->device().setPrinting(1);
    small.graph->printLayout.scaleToPage = false;
    small.graph->printLayout.sizeChoice = 1;
    small.graph->layout();
    EXPECT_DOUBLE_EQ(small.graph->zoomX, 720 / 9600.0);
    // A page of 2 by 1.5 inches is smaller than the graph: it shrinks to fit.
    DeviceGraph tiny(graphTypeLine, columnsOf(1, 12), 12, 720, {0, 0, 1440, 1080});
    tiny.graph->device().setPrinting(1);
    tiny.graph->printLayout.scaleToPage = false;
    tiny.graph->layout();
    EXPECT_LT(tiny.graph->zoomX, 0.1);
    EXPECT_LE(tiny.graph->plotRect.right, 1440);
}

TEST(GraphLayout, APrintedPageIsFilledAcrossAndCentredDown)
{
    // A4 at 720 dots per inch, scaled to the page: no margin on a printer,
    // the tree as wide as the page and as far from its top as from its bottom
    // (up to the grid of 50 units the position snaps to).
    const platform::Rect page{0, 0, 5953, 8419};
    DeviceGraph g(graphTypeLine, columnsOf(2, 12), 12, 720, page);
    g.graph->device().setPrinting(1);
    g.graph->layout();
    int left = 0, top = 0, right = 0, bottom = 0;
    treeBox(*g.graph, left, top, right, bottom);
    const double zoom = g.graph->zoomX;
    EXPECT_NEAR(left * zoom, 0, 50 * zoom);
    EXPECT_NEAR(right * zoom, page.right, 50 * zoom);
    EXPECT_NEAR(top * zoom, page.bottom - bottom * zoom, 100 * zoom);
    EXPECT_GT(top * zoom, 1000); // a page is taller than a graph of 4 by 3 inches is wide
    // The pane's fill is left to the printer: no background is painted.
    g.graph->paint();
    for (const DrawCommand &c : g.device->commands())
        EXPECT_NE(c.kind, DrawKind::fillRect);
}

// ---- Structure of a painted graph -----------------------------------------------------------

// The line graphs of R's Lake Huron levels (equation/testdata/lakehuron.csv, 1875-1972, written
// by lakehuron_reference.R there) and of the Nile flows (1871-1970): the value labels, the
// legend and the series line.
TEST(GraphPaint, LinesOfLakeHuronAndTheNile)
{
    const struct {
        const char *file;
        const char *name;
        const char *base;
        std::size_t count;
        int highest, lowest;              // the years of the extremes
        std::vector<const char *> labels; // the left axis and the legend
    } cases[] = {
        // The levels run from 575.96 (1964) to 581.86 (1876): steps of 1 from 575 to 582.
        {"equation/testdata/lakehuron.csv",
         "LAKEHURON",
         "1875",
         98,
         1876,
         1964,
         {"575", "576", "577", "578", "579", "580", "581", "582", "LAKEHURON"}},
        // The flows run from 456 (1913) to 1370 (1879): steps of 200 from 400 to 1400.
        {"graph/testdata/nile.csv",
         "NILE",
         "1871",
         100,
         1879,
         1913,
         {"400", "600", "800", "1000", "1200", "1400", "NILE"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        std::istringstream csv(
            file_testing::fileText(std::string(ZOLVIN_SOURCE_DIR) + "/" + test.file));
        std::string line;
        std::getline(csv, line);
        std::vector<double> values;
        while (std::getline(csv, line))
            values.push_back(std::stod(line.substr(line.find(',') + 1)));
        ASSERT_EQ(values.size(), test.count);
        buildDefaultRecord();
        Graph graph(graphTypeLine, nullptr, nullptr);
        vstring base(test.base);
        const vstring names[1] = {vstring(test.name)};
        const std::vector<std::vector<double>> columns{values};
        graph.fillFromColumns(sample(freqAnnual, base, static_cast<int>(test.count)), columns,
                              names);
        auto owned = std::make_unique<RecordingDevice>(96);
        RecordingDevice &device = *owned;
        graph.device().attachOwned(std::move(owned));
        graph.device().setColour(1);
        graph.device().setDrawingRect(paneRect);
        graph.paint();
        ASSERT_FALSE(errorPending());

        std::vector<std::string> texts;
        for (const DrawCommand &c : device.commands())
            if (c.kind == DrawKind::text)
                texts.push_back(c.text);
        for (const char *label : test.labels)
            EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
        // The series line: one point per year, evenly spaced across the plot, the highest
        // value at the top-most point and the lowest at the bottom-most.
        std::vector<platform::Point> points;
        for (const DrawCommand &c : device.commands())
            if (c.kind == DrawKind::polyline && c.pen.colour != 0)
                points.insert(points.end(), c.points.begin(), c.points.end());
        ASSERT_EQ(points.size(), test.count);
        const auto top = std::min_element(points.begin(), points.end(),
                                          [](auto a, auto b) { return a.y < b.y; });
        const auto bottom = std::max_element(points.begin(), points.end(),
                                             [](auto a, auto b) { return a.y < b.y; });
        const int first = std::stoi(test.base);
        EXPECT_EQ(top - points.begin(), test.highest - first);
        EXPECT_EQ(bottom - points.begin(), test.lowest - first);
        for (std::size_t k = 1; k < points.size(); ++k)
            EXPECT_GT(points[k].x, points[k - 1].x);
        const platform::Rect &plot = graph.plotRect;
        EXPECT_GE(points.front().x, plot.left);
        EXPECT_LE(points.back().x, plot.right);
    }
}

// ---- The paint thread -----------------------------------------------------------------------

TEST(GraphPaintThread, ANewPaintStopsAndJoinsTheRunningOne)
{
    const auto columns = columnsOf(2, 12);
    DeviceGraph g(graphTypeLine, columns, 12);
    RecordingPane first(*g.graph, true);
    RecordingPane second(*g.graph, false);
    std::shared_ptr<graphPaintThread> one = g.graph->startPaintThread(first);
    ASSERT_TRUE(one);
    std::shared_ptr<graphPaintThread> two = g.graph->startPaintThread(second);
    ASSERT_TRUE(two);
    // The first was stopped at its first check point and had ended before
    // the second began: it drew nothing and asked for a new paint.
    EXPECT_EQ(one->state(), ThreadState::stopped);
    EXPECT_EQ(first.paints, 1);
    EXPECT_EQ(first.stoppedPaints, 1);
    EXPECT_EQ(first.invalidations, 1);
    EXPECT_TRUE(first.device.commands().empty());
    two->join();
    EXPECT_EQ(two->state(), ThreadState::finished);
    EXPECT_EQ(second.stoppedPaints, 0);
    EXPECT_EQ(summaryOf(second.device.commands()), uninterruptedPaint(graphTypeLine, columns, 12));
    EXPECT_FALSE(g.graph->hasPaintThread());
}

TEST(GraphPaintThread, ALayoutChangeDuringAPaintAsksForAFullRepaint)
{
    const auto columns = columnsOf(1, 12);
    DeviceGraph g(graphTypeLine, columns, 12);
    RecordingPane held(*g.graph, true);
    std::shared_ptr<graphPaintThread> running = g.graph->startPaintThread(held);
    ASSERT_TRUE(running);
    g.graph->invalidateLayout(); // as a resize of the pane does
    EXPECT_EQ(running->state(), ThreadState::stopped);
    EXPECT_EQ(held.invalidations, 1);
    EXPECT_EQ(g.graph->laidOut, 0);
    RecordingPane repaint(*g.graph, false);
    g.graph->startPaintThread(repaint)->join();
    EXPECT_EQ(g.graph->laidOut, 1);
    EXPECT_EQ(summaryOf(repaint.device.commands()), uninterruptedPaint(graphTypeLine, columns, 12));
}

TEST(GraphPaintThread, WhileAProgramRunsThePaintEndsBeforeTheStartReturns)
{
    DeviceGraph g(graphTypeBar, columnsOf(2, 8), 8);
    RecordingPane pane(*g.graph, false);
    programState().programRunning = true;
    std::shared_ptr<graphPaintThread> thread = g.graph->startPaintThread(pane);
    programState().programRunning = false;
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->state(), ThreadState::finished);
    EXPECT_EQ(pane.paints, 1);
    EXPECT_FALSE(pane.device.commands().empty());
}

// A paint that does not end by itself (the held pane waits for a stop) ends
// the wait of a running program when the user breaks: the paint is stopped
// and the break stays for the command.
TEST(GraphPaintThread, ABreakEndsTheWaitForAPaint)
{
    DeviceGraph g(graphTypeBar, columnsOf(2, 8), 8);
    RecordingPane held(*g.graph, true);
    programState().programRunning = true;
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::requestBreak();
    });
    std::shared_ptr<graphPaintThread> thread = g.graph->startPaintThread(held, true);
    breaker.join();
    programState().programRunning = false;
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->state(), ThreadState::stopped);
    EXPECT_EQ(held.stoppedPaints, 1);
    EXPECT_TRUE(platform::isBreakRequested());
    EXPECT_TRUE(platform::takeBreakRequest());
    EXPECT_FALSE(g.graph->hasPaintThread());
}

TEST(GraphPaintThread, AnErrorInAPaintEndsThatPaintOnly)
{
    DeviceGraph g(graphTypeLine, columnsOf(1, 12), 12);
    RecordingPane pane(*g.graph, false);
    pane.failing = true;
    g.graph->startPaintThread(pane)->join();
    EXPECT_TRUE(pane.errorSeen);
    EXPECT_TRUE(pane.device.commands().empty());
    EXPECT_FALSE(errorPending());
}

TEST(GraphPaintThread, TwoGraphsPaintAtOnceAsEachAlone)
{
    const auto lineColumns = columnsOf(2, 30);
    const auto barColumns = columnsOf(3, 9);
    DeviceGraph line(graphTypeLine, lineColumns, 30);
    DeviceGraph bars(graphTypeBar, barColumns, 9);
    for (int round = 0; round < 5; ++round) {
        RecordingPane linePane(*line.graph, false);
        RecordingPane barPane(*bars.graph, false);
        line.graph->invalidateLayout();
        bars.graph->invalidateLayout();
        std::shared_ptr<graphPaintThread> a = line.graph->startPaintThread(linePane);
        std::shared_ptr<graphPaintThread> b = bars.graph->startPaintThread(barPane);
        a->join();
        b->join();
        EXPECT_EQ(summaryOf(linePane.device.commands()),
                  uninterruptedPaint(graphTypeLine, lineColumns, 30));
        EXPECT_EQ(summaryOf(barPane.device.commands()),
                  uninterruptedPaint(graphTypeBar, barColumns, 9));
    }
}

// ---- Selection and pane commands ------------------------------------------------------------

TEST(GraphSelectionTest, ARightClickStopsThePaintBeforeTheFrame)
{
    DeviceGraph g(graphTypeLine, columnsOf(1, 12), 12);
    g.graph->layout();
    const platform::Rect plot = g.graph->plotRect;
    RecordingPane held(*g.graph, true);
    std::shared_ptr<graphPaintThread> running = g.graph->startPaintThread(held);
    GraphDC frameDevice;
    auto owned = std::make_unique<RecordingDevice>(96);
    RecordingDevice &frames = *owned;
    frameDevice.attachOwned(std::move(owned));
    GraphSelection selection;
    GraphObject *hit = rightClickGraphObject(*g.graph, selection, (plot.left + plot.right) / 2,
                                             (plot.top + plot.bottom) / 2, &frameDevice);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(running->state(), ThreadState::stopped);
    EXPECT_TRUE(held.device.commands().empty());
    EXPECT_TRUE(selection.frameShown);
    // The frame: three rectangles around the object's box.
    int rectangles = 0;
    for (const DrawCommand &c : frames.commands())
        rectangles += c.kind == DrawKind::rectangle ? 1 : 0;
    EXPECT_EQ(rectangles, 3);
}

TEST(GraphSelectionTest, DroppedLabelsSnapToTheGrid)
{
    struct Case {
        int toX, toY;
        int snappedX, snappedY;
        bool userPlaced;
    };
    // (v + 40) / 50 x 50 from a label at (1000, 1000).
    const Case cases[] = {
        {1009, 1000, 1000, 1000, false}, // 1049 / 50 = 20: back where it was
        {1010, 990, 1050, 1000, true},   // 1050 goes up to the next multiple
        {960, 1001, 1000, 1000, false},
        {959, 1000, 950, 1000, true},
    };
    for (const Case &c : cases) {
        DeviceGraph g(graphTypeLine, columnsOf(1, 12), 12);
        auto label = std::make_unique<GrTextObject>(g.graph.get(), true);
        label->text = vstring("label");
        label->user = 0;
        label->bottom = 1;
        label->x = label->y = 1000;
        auto *placed = static_cast<GrTextObject *>(g.graph->appendChild(std::move(label)));
        GraphSelection selection;
        selection.selected = placed;
        EXPECT_EQ(dropGraphObject(*g.graph, selection, *placed, c.toX, c.toY), c.userPlaced);
        EXPECT_EQ(placed->x, c.snappedX) << c.toX;
        EXPECT_EQ(placed->y, c.snappedY) << c.toY;
        EXPECT_EQ(placed->user, c.userPlaced ? 1 : 0) << c.toX;
        EXPECT_EQ(selection.selected, c.userPlaced ? nullptr : placed) << c.toX;
    }
}

TEST(GraphSelectionTest, ClickingTheSelectedObjectAgainDeselectsIt)
{
    DeviceGraph g(graphTypeLine, columnsOf(2, 12), 12);
    g.graph->layout();
    Legend *legend = g.graph->legend();
    ASSERT_NE(legend, nullptr);
    const platform::Rect box = legend->selectionRect(0);
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    GraphSelection selection;
    EXPECT_EQ(clickGraphObject(*g.graph, selection, x, y, nullptr), legend);
    EXPECT_EQ(selection.selected, legend);
    EXPECT_EQ(clickGraphObject(*g.graph, selection, x, y, nullptr), nullptr);
    EXPECT_EQ(selection.selected, nullptr);
    EXPECT_EQ(selection.previous, nullptr);
}

TEST(GraphSelectionTest, ZoomWidensTheMarginAndRemoveHidesTheLegend)
{
    DeviceGraph g(graphTypeLine, columnsOf(2, 12), 12);
    g.graph->layout();
    const double narrowZoom = g.graph->zoomX;
    toggleWideMargin(*g.graph);
    EXPECT_EQ(g.graph->laidOut, 0);
    g.graph->layout();
    EXPECT_LT(g.graph->zoomX, narrowZoom);
    toggleWideMargin(*g.graph);
    g.graph->layout();
    EXPECT_DOUBLE_EQ(g.graph->zoomX, narrowZoom);

    GraphSelection selection;
    EXPECT_FALSE(removeSelected(*g.graph, selection));
    selection.selected = g.graph->legend();
    ASSERT_NE(selection.selected, nullptr);
    EXPECT_TRUE(removeSelected(*g.graph, selection));
    EXPECT_EQ(selection.selected, nullptr);
    EXPECT_EQ(g.graph->attributes().legendShown, 0);
    EXPECT_EQ(g.graph->laidOut, 0);
    g.graph->layout();
    EXPECT_EQ(g.graph->legend(), nullptr);
}

} // namespace
} // namespace zolvin
