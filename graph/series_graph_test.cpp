// series_graph_test.cpp: the graph views of series and groups: the graphs their builders make,
// and the histogram of a series drawn as bars over its bins with the statistics beside them.
#include "graph/series_graph.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/dependency_spec.h"
#include "core/text/error_state.h"
#include "graph/graph_services.h"
#include "graph/multiple_graph.h"
#include "platform/draw/device_context.h"
#include "platform/testing/test_files.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_histogram.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;

// A workfile of the annual Nile flows 1871-1970 with the series NILE.
class SeriesGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        installWorkfileServices();
        installSeriesServices();
        buildDefaultRecord();
        installGraphViewBuilders();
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
        clearViewBuilders();
        wf.reset();
        setCurrentWorkfile(nullptr);
        clearError();
    }

    // Lays the graph out and paints it on a recording device of a 576 by 432 pane.
    std::vector<DrawCommand> painted(Graph &graph)
    {
        auto owned = std::make_unique<platform::RecordingDevice>(96);
        platform::RecordingDevice &device = *owned;
        graph.device().attachOwned(std::move(owned));
        graph.device().setColour(1);
        graph.device().setDrawingRect({0, 0, 576, 432});
        graph.paint();
        return device.commands();
    }

    std::unique_ptr<workfile> wf;
    series *nile = nullptr; // held by the workfile
};

TEST_F(SeriesGraphTest, ViewsOfSeriesAndGroupsMakeTheirGraphs)
{
    auto *pair = new series_list(30);
    pair->addNameList(vstring("NILE NILE(-1)"), false, true, 1, false, false);
    ASSERT_FALSE(errorPending());
    struct Case {
        ViewClassKind kind;
        int code;
        int type;
        int series;
    };
    const Case cases[] = {
        {ViewClassKind::series, seriesLine, graphTypeLine, 1},
        {ViewClassKind::series, seriesBar, graphTypeBar, 1},
        {ViewClassKind::series, seriesSpike, graphTypeSpike, 1},
        {ViewClassKind::group, groupScatter, graphTypeScatter, 2},
        {ViewClassKind::group, groupXyLine, graphTypeXYLine, 2},
        {ViewClassKind::group, groupPie, graphTypePie, 2},
        {ViewClassKind::group, groupHighLow, graphTypeHighLow, 2},
    };
    for (const Case &c : cases) {
        nobject &object = c.kind == ViewClassKind::series ? static_cast<nobject &>(*nile) : *pair;
        ViewRequest request{object, c.code, {}, vstring(), true};
        std::unique_ptr<viewObject> view(buildRegisteredView(c.kind, request));
        ASSERT_TRUE(view) << c.code;
        auto *graph = dynamic_cast<Graph *>(view.get());
        ASSERT_NE(graph, nullptr) << c.code;
        EXPECT_EQ(graph->attributes().graphType, c.type) << c.code;
        EXPECT_EQ(graph->seriesCount, c.series) << c.code;
        EXPECT_EQ(graph->observationCount, 100) << c.code;
        // A lag of the first year is missing; the flows themselves are all there.
        EXPECT_EQ(graph->series(0)->maximum, 1370) << c.code;
    }
    // The picture of a named object's view is named after it and the view.
    ViewRequest line{*nile, seriesLine, {}, vstring(), true};
    std::unique_ptr<viewObject> view(buildRegisteredView(ViewClassKind::series, line));
    EXPECT_EQ(static_cast<Graph *>(view.get())->pictureName.toStdString(), "NILE_LINE");
    // Multiple graphs come later: error 950.
    ViewRequest multiple{*pair, groupMultiple, {}, vstring(), true};
    EXPECT_EQ(buildRegisteredView(ViewClassKind::group, multiple), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
    delete pair;
}

// The multiple graphs of a group (views 40-44, and 52 that makes the current
// one again) become the view its dependency specification refreshes, until
// they go or a newer one takes over. View 52 takes its sub-graphs' kind from
// the group's saved record and follows the group's members.
TEST_F(SeriesGraphTest, MultipleGraphsOfAGroupFollowIt)
{
    auto *group = new series_list(30);
    group->addNameList(vstring("NILE NILE(-1) NILE(-2)"), false, true, 1, false, false);
    ASSERT_FALSE(errorPending());
    const auto make = [&](int code) {
        ViewRequest request{*group, code, {}, vstring(), false};
        std::unique_ptr<viewObject> view(buildRegisteredView(ViewClassKind::group, request));
        EXPECT_FALSE(errorPending()) << code << " " << errorMessageText().text();
        return view;
    };
    const auto subgraphTypes = [](viewObject &view) {
        std::vector<int> types;
        for (Graph *sub : dynamic_cast<Graph &>(view).subgraphs())
            types.push_back(sub->attributes().graphType);
        return types;
    };
    struct Case {
        int code;
        std::vector<int> types;
    };
    // XY kinds plot the first member against each later one.
    const Case cases[] = {
        {groupMultipleLineGraph, {graphTypeLine, graphTypeLine, graphTypeLine}},
        {groupMultipleLineGraph + 1, {graphTypeBar, graphTypeBar, graphTypeBar}},
        {groupMultipleLineGraph + 2, {graphTypeScatter, graphTypeScatter}},
        {groupMultipleSpikeGraph, {graphTypeSpike, graphTypeSpike, graphTypeSpike}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<viewObject> view = make(c.code);
        ASSERT_TRUE(view) << c.code;
        EXPECT_EQ(subgraphTypes(*view), c.types) << c.code;
        ASSERT_NE(group->dependency(), nullptr);
        EXPECT_EQ(group->dependency()->currentView(), view.get()) << c.code;
        view.reset();
        EXPECT_EQ(group->dependency()->currentView(), nullptr) << c.code;
    }

    // Without a saved record view 52 draws lines; with one saved for bars, bars.
    std::unique_ptr<viewObject> lines = make(groupMultipleGraphRebuild);
    ASSERT_TRUE(lines);
    EXPECT_EQ(subgraphTypes(*lines),
              (std::vector<int>{graphTypeLine, graphTypeLine, graphTypeLine}));
    auto saved = std::make_unique<GrAttributes>();
    saved->setGraphType(graphTypeBar);
    group->setGraphAttributes(std::move(saved));
    group->addNameList(vstring("NILE(-3)"), false, true, 1, false, false);
    ASSERT_FALSE(errorPending());
    std::unique_ptr<viewObject> bars = make(groupMultipleGraphRebuild);
    ASSERT_TRUE(bars);
    EXPECT_EQ(subgraphTypes(*bars), std::vector<int>(4, graphTypeBar));
    // The newer graph is the one refreshed; the older going leaves it so.
    EXPECT_EQ(group->dependency()->currentView(), bars.get());
    lines.reset();
    EXPECT_EQ(group->dependency()->currentView(), bars.get());
    bars.reset();
    EXPECT_EQ(group->dependency()->currentView(), nullptr);
    delete group;
}

TEST_F(SeriesGraphTest, HistogramDrawsOneBarPerBinWithTheStatisticsBeside)
{
    SeriesHistogram record;
    ASSERT_TRUE(computeHistogram(*nile, *wf->currentSample(), record));
    HistGraph graph(*nile, *wf->currentSample());
    ASSERT_FALSE(errorPending());
    const std::vector<DrawCommand> commands = painted(graph);
    ASSERT_FALSE(errorPending());

    // One bar (an outlined rectangle) per bin with a count, heights in the
    // proportion of the counts, left to right in bin order.
    std::vector<DrawCommand> bars;
    for (const DrawCommand &c : commands)
        if (c.kind == DrawKind::rectangle && c.rect.bottom > c.rect.top &&
            c.rect.left >= graph.plotRect.left && c.rect.right <= graph.plotRect.right + 1 &&
            c.rect.bottom >= graph.plotRect.bottom - 1)
            bars.push_back(c);
    std::vector<int> counted;
    for (int count : record.counts)
        if (count > 0)
            counted.push_back(count);
    ASSERT_EQ(bars.size(), counted.size());
    const auto tallest = std::max_element(counted.begin(), counted.end());
    const auto heightOf = [&](std::size_t k) { return bars[k].rect.bottom - bars[k].rect.top; };
    const std::size_t top = static_cast<std::size_t>(tallest - counted.begin());
    const double unit = double(heightOf(top) - heightOf(0)) / (*tallest - counted[0]);
    for (std::size_t k = 0; k < bars.size(); ++k) {
        EXPECT_NEAR(heightOf(k) - heightOf(0), (counted[k] - counted[0]) * unit, 1.5) << k;
        if (k > 0)
            EXPECT_GT(bars[k].rect.left, bars[k - 1].rect.left);
    }
    EXPECT_EQ(*tallest, 10); // ten years of the bin from 825 to 850 (bins of 25 from 450)
    // The statistics text, right of the plot.
    bool series = false, jarqueBera = false;
    for (const DrawCommand &c : commands) {
        if (c.kind != DrawKind::text)
            continue;
        if (c.text.rfind("Series: NILE", 0) == 0) {
            series = true;
            EXPECT_GT(c.points.front().x, graph.plotRect.right);
        }
        jarqueBera = jarqueBera || c.text.rfind("Jarque-Bera", 0) == 0;
    }
    EXPECT_TRUE(series);
    EXPECT_TRUE(jarqueBera);
}

} // namespace
} // namespace zolvin
