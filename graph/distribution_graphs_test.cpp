// distribution_graphs_test.cpp: the matrix graphs of the QQ and distribution plots, as the
// statistics layer describes them and this layer's hook draws them: labels, title, axis limits
// and series styles, and several plots as the sub-graphs of a multiple graph.
#include "graph/graph_builder_service.h"
#include "graph/spec/graph_spec.h"

#include "core/text/error_state.h"
#include "graph/graph.h"
#include "graph/graph_device.h"
#include "graph/graph_services.h"
#include "platform/draw/device_context.h"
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
    // Values are 10 x column + row + 2: column 0 holds 2..6, column 1 holds 12..16, column 3 holds
    // 32..36. Each column rises, and no two columns share a value.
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
    // Texts come in child order. The cast passes over children of other types, and a graph with no
    // text object gives an empty list.
    for (int i = 0; i < graph.childCount(); ++i)
        if (const auto *text = dynamic_cast<const GrTextObject *>(graph.child(i)))
            texts.push_back(text->text.toStdString());
    return texts;
}

// The tests share process-wide state: the pending error, the default record and the installed
// hooks. The fixture therefore sets these up before each test instead of relying on what an
// earlier one left.
class DistributionGraphsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook answers null while an error is pending, so an error left by another test would
        // make each graph here come back null.
        clearError();
        buildDefaultRecord();
        installGraphBuilderService();
    }
    void TearDown() override
    {
        // The spec hook outlives the test, so it is taken out here; the next SetUp installs the
        // service again.
        installGraphSpecHook(nullptr);
        clearError();
    }
    // Draws a single plot as a graph of its own. The hook releases ownership with the pointer it
    // returns, so the result is held at once and then handed on as a Graph. It is null when
    // nothing was made, which callers check before use.
    std::unique_ptr<Graph> draw(const DistributionPlot &plot)
    {
        const DistributionPlot plots[] = {plot};
        std::unique_ptr<viewObject> made(makeDistributionGraph(plots, false));
        EXPECT_FALSE(errorPending());
        return std::unique_ptr<Graph>(dynamic_cast<Graph *>(made.release()));
    }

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
    // The quantile-quantile case returns from the styling before a title is added, so the graph
    // has no text object.
    EXPECT_TRUE(textsOf(*graph).empty());
}

TEST_F(DistributionGraphsTest, CdfSurvivorAndQuantileGraphsCarryTitleAxesAndBands)
{
    // Survivor and cumulative plots differ in the connection code, 3 against 2. A quantile plot
    // sets none even with bands, so 0 is what the record already held.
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
        // Four columns: the plot's first two, then the two bands in columns 2 and 3.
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
        // Mode 2 holds fixed limits, here 0..1 with 0.05 to spare at each end. The probability
        // lies on the left axis of the cumulative and survivor plots, but on the bottom axis of
        // the quantile plot. The limits are kept as text, hence the string comparison.
        const AxisSettings &limited = c.leftMode == 2 ? left : bottom;
        EXPECT_STREQ(limited.minText, "-0.05") << c.title;
        EXPECT_STREQ(limited.maxText, "1.05") << c.title;
        EXPECT_EQ(graph->attributes().xyConnection, c.connection) << c.title;
        EXPECT_EQ(graph->attributes().legendShown, 0);
        // No second label was given to the plot, so column 1 gets an empty name.
        EXPECT_EQ(graph->legendText(1).toStdString(), "");
        // The bands in palette entry 1.
        EXPECT_EQ(graph->attributes().seriesEntry(2)->lineColour, defaultSeriesColor(1));
        EXPECT_EQ(graph->attributes().seriesEntry(3)->lineColour, defaultSeriesColor(1));
    }
}

TEST_F(DistributionGraphsTest, ADensityGraphShowsItsTitleAndLabelsEveryLine)
{
    // A bracket of three bandwidths: the grid in column 0, a line per bandwidth.
    DistributionPlot plot = samplePlot(DistributionPlotKind::density, 4);
    plot.firstLabel = vstring("X");
    plot.secondLabel = vstring("h = 0.1000");
    // Later labels start at column 2: entry 0 names column 2 and entry 1 names column 3.
    plot.laterLabels = {vstring("h = 0.2000"), vstring("h = 0.3000")};
    plot.title = vstring("Kernel Density (Normal)");
    const auto graph = draw(plot);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->attributes().graphType, graphTypeXYLineStored);
    EXPECT_EQ(graph->attributes().specialKind, 5);
    EXPECT_EQ(textsOf(*graph), std::vector<std::string>{"Kernel Density (Normal)"});
    EXPECT_EQ(graph->axisSettings(2, false).rangeMode, 1);
    // The density case returns before the step that turns the legend off for the other titled
    // plots, so the legend stays on and tells the bandwidths apart.
    EXPECT_EQ(graph->attributes().legendShown, 1);
    const char *labels[] = {"X", "h = 0.1000", "h = 0.2000", "h = 0.3000"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graph->legendText(i).toStdString(), labels[i]);
}

// The lines after the X series are drawn in the styles from entry 0 on; the legend shows each
// line's label beside a sample in the style it is drawn in.
TEST_F(DistributionGraphsTest, TheLegendOfAnXYGraphShowsTheStylesItsLinesAreDrawnIn)
{
    DistributionPlot plot = samplePlot(DistributionPlotKind::density, 4);
    plot.firstLabel = vstring("X");
    plot.secondLabel = vstring("h = 0.1000");
    plot.laterLabels = {vstring("h = 0.2000"), vstring("h = 0.3000")};
    plot.title = vstring("Kernel Density (Normal)");
    const auto graph = draw(plot);
    ASSERT_NE(graph, nullptr);
    auto owned = std::make_unique<platform::RecordingDevice>(96);
    // The reference is taken before ownership moves to the graph's device; it stays usable only
    // while the graph lives.
    platform::RecordingDevice &device = *owned;
    graph->device().attachOwned(std::move(owned));
    graph->device().setColour(1);
    // At 96 dots per inch, 576 by 432 units are 6 by 4.5 inches.
    graph->device().setDrawingRect({0, 0, 576, 432});
    graph->paint();
    // The pen of the last line drawn before each legend text.
    std::vector<std::pair<std::string, platform::Colour>> samples;
    platform::Colour lastPen = 0;
    // Commands are read in drawing order, so lines of the plot itself are overwritten by the
    // legend's own sample before its text arrives. The prefix test leaves out the title and the
    // axis labels.
    for (const platform::DrawCommand &c : device.commands()) {
        if (c.kind == platform::DrawKind::line || c.kind == platform::DrawKind::polyline)
            lastPen = c.pen.colour;
        else if (c.kind == platform::DrawKind::text && c.text.rfind("h = ", 0) == 0)
            samples.emplace_back(c.text, lastPen);
    }
    // Column 0 is the X series and has no line, so the label of column k goes with palette entry k
    // - 1: "h = 0.2000" is column 2 and has entry 1.
    const std::vector<std::pair<std::string, platform::Colour>> expected{
        {"h = 0.1000", defaultSeriesColor(0)},
        {"h = 0.2000", defaultSeriesColor(1)},
        {"h = 0.3000", defaultSeriesColor(2)}};
    EXPECT_EQ(samples, expected);
}

TEST_F(DistributionGraphsTest, SeveralPlotsMakeAMultipleGraphInTheirOrder)
{
    EXPECT_TRUE(graphSpecHook().drawsMultipleGraphs());
    const DistributionPlotKind kinds[] = {DistributionPlotKind::cumulative,
                                          DistributionPlotKind::survivor,
                                          DistributionPlotKind::quantile};
    std::vector<DistributionPlot> plots;
    // Name is the outer loop, so plot i belongs to "A" for i below 3 and to "B" from 3 on, and its
    // kind is kinds[i % 3].
    for (const char *name : {"A", "B"})
        for (DistributionPlotKind kind : kinds) {
            plots.push_back(samplePlot(kind, 4));
            plots.back().title = vstring((std::string("Plot of ") + name).c_str());
            plots.back().firstLabel = vstring(name);
        }
    std::unique_ptr<viewObject> made(makeDistributionGraph(plots, true));
    ASSERT_NE(made, nullptr);
    // A borrowed view: `made` keeps ownership of the multiple graph and, through it, of the
    // sub-graphs used below.
    auto *graph = dynamic_cast<Graph *>(made.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isMultiple());
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    ASSERT_EQ(subgraphs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(textsOf(*subgraphs[i]),
                  std::vector<std::string>{i < 3 ? "Plot of A" : "Plot of B"});
        // The remainders 0, 1, 2 give the codes 2, 3, 0. For i = 4, the survivor plot of "B", this
        // is 2 + 1 = 3.
        EXPECT_EQ(subgraphs[i]->attributes().xyConnection, i % 3 == 2 ? 0 : 2 + i % 3) << i;
    }
    // A grid: the sub-graphs do not all sit at one place.
    EXPECT_NE(subgraphs[0]->x, subgraphs[1]->x);
}

} // namespace
} // namespace zolvin
