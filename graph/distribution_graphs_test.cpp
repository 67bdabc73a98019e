// distribution_graphs_test.cpp: the matrix graphs of the QQ and distribution plots: labels,
// title, axis limits and series styles as the views ask for them, and several plots as the
// sub-graphs of a multiple graph.
#include "graph/distribution_graphs.h"

#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_device.h"
#include "graph/graph_services.h"
#include "stats/nonparametric/distribution_plots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A plot of the kind over the rows 1..5 with columns count columns.
DistributionPlot samplePlot(DistributionPlotKind kind, int columns)
{
    DistributionPlot plot;
    plot.kind = kind;
    plot.columns.resize(columns, 5, 0.0, false);
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < 5; ++row)
            plot.columns.column(col)[row] = 10.0 * col + row + 2;
    return plot;
}

// The texts of the graph's text objects.
std::vector<std::string> textsOf(const Graph &graph)
{
    std::vector<std::string> texts;
    for (int i = 0; i < graph.childCount(); ++i)
        if (const auto *text = dynamic_cast<const GrTextObject *>(graph.child(i)))
            texts.push_back(text->text.toStdString());
    return texts;
}

class DistributionGraphsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        buildDefaultRecord();
        installDistributionGraphs();
        hook = distributionGraphHook();
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override
    {
        installDistributionGraphHook(nullptr);
        clearError();
    }
    std::unique_ptr<Graph> draw(const DistributionPlot &plot)
    {
        const DistributionPlot plots[] = {plot};
        std::unique_ptr<viewObject> made(hook->makeDistributionGraph(plots, false));
        EXPECT_FALSE(errorPending());
        return std::unique_ptr<Graph>(dynamic_cast<Graph *>(made.release()));
    }

    DistributionGraphHook *hook = nullptr;
};

TEST_F(DistributionGraphsTest, AQQPlotIsAThreeInchMatrixGraphWithTwoLabels)
{
    DistributionPlot plot = samplePlot(DistributionPlotKind::quantileQuantile, 2);
    plot.firstLabel = vstring("X");
    plot.secondLabel = vstring("Uniform Quantile");
    const auto graph = draw(plot);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->attributes().graphType, graphTypeXYLineStored);
    EXPECT_EQ(graph->attributes().specialKind, 5);
    EXPECT_EQ(graph->attributes().frameSize, 3); // 3 by 3 inches
    EXPECT_EQ(graph->legendText(0).toStdString(), "X");
    EXPECT_EQ(graph->legendText(1).toStdString(), "Uniform Quantile");
    EXPECT_EQ(graph->attributes().seriesEntry(0)->lineColour, defaultSeriesColor(0));
    EXPECT_EQ(graph->attributes().seriesEntry(0)->lineByte, 0x80);
    EXPECT_TRUE(textsOf(*graph).empty());
}

TEST_F(DistributionGraphsTest, CdfSurvivorAndQuantileGraphsCarryTitleAxesAndBands)
{
    const struct {
        DistributionPlotKind kind;
        const char *title;
        int leftMode;
        int bottomMode;
        int connection;
    } cases[] = {
        {DistributionPlotKind::cumulative, "Empirical CDF of X", 2, 1, 2},
        {DistributionPlotKind::survivor, "Empirical Survivor Function of X", 2, 1, 3},
        {DistributionPlotKind::quantile, "Empirical Quantiles of X", 0, 2, 0},
    };
    for (const auto &c : cases) {
        DistributionPlot plot = samplePlot(c.kind, 4);
        plot.firstLabel = vstring(c.kind == DistributionPlotKind::quantile ? "f-value" : "X");
        plot.title = vstring(c.title);
        const auto graph = draw(plot);
        ASSERT_NE(graph, nullptr) << c.title;
        EXPECT_EQ(textsOf(*graph), std::vector<std::string>{c.title});
        const AxisSettings &left = graph->axisSettings(0, false);
        const AxisSettings &bottom = graph->axisSettings(2, false);
        EXPECT_EQ(left.rangeMode, c.leftMode) << c.title;
        EXPECT_EQ(bottom.rangeMode, c.bottomMode) << c.title;
        const AxisSettings &limited = c.leftMode == 2 ? left : bottom;
        EXPECT_STREQ(limited.minText, "-0.05") << c.title;
        EXPECT_STREQ(limited.maxText, "1.05") << c.title;
        EXPECT_EQ(graph->attributes().xyConnection, c.connection) << c.title;
        EXPECT_EQ(graph->attributes().legendShown, 0);
        EXPECT_EQ(graph->legendText(1).toStdString(), "");
        // The bands in palette entry 1.
        EXPECT_EQ(graph->attributes().seriesEntry(2)->lineColour, defaultSeriesColor(1));
        EXPECT_EQ(graph->attributes().seriesEntry(3)->lineColour, defaultSeriesColor(1));
    }
}

TEST_F(DistributionGraphsTest, SeveralPlotsMakeAMultipleGraphInTheirOrder)
{
    EXPECT_TRUE(hook->hasMultipleGraphs());
    const DistributionPlotKind kinds[] = {DistributionPlotKind::cumulative,
                                          DistributionPlotKind::survivor,
                                          DistributionPlotKind::quantile};
    std::vector<DistributionPlot> plots;
    for (const char *name : {"A", "B"})
        for (DistributionPlotKind kind : kinds) {
            plots.push_back(samplePlot(kind, 4));
            plots.back().title = vstring((std::string("Plot of ") + name).c_str());
            plots.back().firstLabel = vstring(name);
        }
    std::unique_ptr<viewObject> made(hook->makeDistributionGraph(plots, true));
    ASSERT_NE(made, nullptr);
    auto *graph = dynamic_cast<Graph *>(made.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isMultiple());
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    ASSERT_EQ(subgraphs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(textsOf(*subgraphs[i]),
                  std::vector<std::string>{i < 3 ? "Plot of A" : "Plot of B"});
        EXPECT_EQ(subgraphs[i]->attributes().xyConnection, i % 3 == 2 ? 0 : 2 + i % 3) << i;
    }
    // A grid: the sub-graphs do not all sit at one place.
    EXPECT_NE(subgraphs[0]->x, subgraphs[1]->x);
}

} // namespace
} // namespace zolvin
