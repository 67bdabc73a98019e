// graph_builder_service_test.cpp: the graph builder that the views of lower layers draw
// through: line graphs of series read while the call runs, line graphs of plain values, multiple
// graphs with their titles, legends and axes, and the handles of one build.
#include "graph/graph_builder_service.h"
#include "graph/spec/graph_spec.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "graph/graph.h"
#include "graph/graph_objects.h"
#include "graph/graph_services.h"
#include "graph/line_shade.h"
#include "graph/plotted_series.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The texts of the graph's text objects.
std::vector<std::string> titlesOf(const Graph &graph)
{
    std::vector<std::string> texts;
    for (int i = 0; i < graph.childCount(); ++i)
        if (const auto *text = dynamic_cast<const GrTextObject *>(graph.child(i)))
            texts.push_back(text->text.toStdString());
    return texts;
}

class GraphBuilderServiceTest : public ::testing::Test {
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
        ASSERT_TRUE(wf->create(freqAnnual, "1901", "1920"));
        ASSERT_EQ(&graphBuilder(), &graphRecorder());
        installGraphBuilderService();
    }
    void TearDown() override
    {
        installGraphSpecHook(nullptr);
        wf.reset();
        setCurrentWorkfile(nullptr);
        clearError();
    }
    // Takes the finished view as a graph.
    static std::unique_ptr<Graph> finished(int handle)
    {
        std::unique_ptr<viewObject> view(graphBuilder().finishGraph(handle));
        return std::unique_ptr<Graph>(dynamic_cast<Graph *>(view.release()));
    }

    std::unique_ptr<workfile> wf;
};

TEST_F(GraphBuilderServiceTest, ALineGraphCopiesTheSeriesOverTheSample)
{
    GraphBuilder &builder = graphBuilder();
    ASSERT_NE(&builder, &graphRecorder());
    auto *kept = new series(vstring("KEPT"), true, true); // held by the workfile
    int graph = -1;
    {
        // A series of the view's own, gone before the graph is finished.
        series passing;
        for (int obs = 0; obs < 20; ++obs) {
            kept->storage()[obs] = obs;
            passing.storage()[obs] = 100.0 - obs;
        }
        const series *members[] = {kept, &passing};
        const vstring names[] = {vstring("KEPT"), vstring("Passing")};
        sample smpl(*wf->currentSample());
        smpl.setRange(5, 14); // 1906 .. 1915
        graph = builder.makeLineGraph(members, names, smpl, -1);
    }
    ASSERT_EQ(graph, 0);
    builder.setGraphType(graph, 16);
    builder.setRightAxis(graph, 1, true);
    const std::unique_ptr<Graph> made = finished(graph);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(made->attributes().graphType, graphTypeLine);
    ASSERT_NE(made->graphSample(), nullptr);
    EXPECT_EQ(made->graphSample()->first(), 5);
    EXPECT_EQ(made->graphSample()->last(), 14);
    EXPECT_EQ(made->legendText(0).toStdString(), "KEPT");
    EXPECT_EQ(made->legendText(1).toStdString(), "Passing");
    EXPECT_EQ(made->attributes().seriesEntry(1)->axisRequested, 1);
    // The values of the sample alone: 5 .. 14 and 95 .. 86.
    ASSERT_NE(made->series(1), nullptr);
    EXPECT_EQ(made->series(0)->minimum, 5);
    EXPECT_EQ(made->series(0)->maximum, 14);
    EXPECT_EQ(made->series(1)->minimum, 86);
    EXPECT_EQ(made->series(1)->maximum, 95);
}

// The graph reads the series' storage in place: an NA and an observation the sample
// excludes plot as missing codes, and neither enters the summary.
TEST_F(GraphBuilderServiceTest, ALineGraphSkipsMissingAndExcludedObservations)
{
    auto *member = new series(vstring("GAPPY"), true, true); // held by the workfile
    for (int obs = 0; obs < 20; ++obs)
        member->storage()[obs] = 10.0 * obs;
    member->storage()[7] = naValue;
    member->storage()[19] = 1e9; // outside the sample
    const series *members[] = {member};
    const vstring names[] = {vstring("GAPPY")};
    sample smpl(*wf->currentSample());
    smpl.setRange(5, 14);
    smpl.setFlag(12, false);
    smpl.countObs();
    const int handle = graphBuilder().makeLineGraph(members, names, smpl, -1);
    const std::unique_ptr<Graph> made = finished(handle);
    ASSERT_NE(made, nullptr);
    const GrSeries *plotted = made->series(0);
    ASSERT_NE(plotted, nullptr);
    ASSERT_EQ(plotted->valueCount, 9); // 5 .. 14 less 12
    EXPECT_EQ(plotted->minimum, 50);
    EXPECT_EQ(plotted->maximum, 140);
    // (50 + 60 + 80 + 90 + 100 + 110 + 130 + 140) / 8
    EXPECT_DOUBLE_EQ(plotted->mean, 95);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // Code index 2 is observation 7, the NA; 12 has no code of its own.
        EXPECT_EQ(plotted->code(k) == missingPlotCode, k == 2);
    }
    EXPECT_EQ(plotted->code(0), 0);
    EXPECT_EQ(plotted->code(8), largestPlotCode);
}

TEST_F(GraphBuilderServiceTest, ValueGraphsUnderAMultipleGraphKeepTheirSettings)
{
    GraphBuilder &builder = graphBuilder();
    const int top = builder.makeMultipleGraph();
    ASSERT_EQ(top, 0);
    std::vector<int> panels;
    for (int p = 0; p < 2; ++p) {
        std::vector<std::vector<double>> data(3, std::vector<double>(12));
        for (std::size_t t = 0; t < 12; ++t) {
            data[0][t] = (p + 1) * 0.5 * static_cast<double>(t);
            data[1][t] = data[0][t] + 1;
            data[2][t] = data[0][t] - 1;
        }
        const int panel = builder.makeValuesGraph(data, {}, 16, top);
        ASSERT_EQ(panel, 1 + p);
        panels.push_back(panel);
        builder.setLegendText(panel, 0, vstring(p == 0 ? "Y1" : "Y2"));
        builder.setLegendText(panel, 1, vstring("\u00b1 2 S.E."));
        builder.setSeriesColor(panel, 2, 1);
        builder.setAxisZeroLine(panel, 0, true);
        builder.setAxisScale(panel, 0, 0, false);
        builder.setAxisRange(panel, 0, 3, -1.0, 6.5);
        builder.setOption(panel, 13, 0);
        builder.addTitle(panel, vstring(p == 0 ? "Response of Y1 to Y1" : "Response of Y1 to Y2"),
                         14);
    }
    builder.addTitle(top, vstring("Response to Cholesky One S.D. Innovations"), 18);
    const std::unique_ptr<Graph> made = finished(top);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMultiple());
    EXPECT_EQ(titlesOf(*made),
              std::vector<std::string>{"Response to Cholesky One S.D. Innovations"});
    const std::vector<Graph *> subgraphs = made->subgraphs();
    ASSERT_EQ(subgraphs.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        const Graph &sub = *subgraphs[static_cast<std::size_t>(p)];
        EXPECT_EQ(sub.attributes().graphType, graphTypeLine);
        // Periods 1 .. 12, not dates.
        ASSERT_NE(sub.graphSample(), nullptr);
        EXPECT_EQ(sub.graphSample()->included(), 12);
        EXPECT_EQ(sub.legendText(0).toStdString(), p == 0 ? "Y1" : "Y2");
        EXPECT_EQ(sub.legendText(1).toStdString(), "\u00b1 2 S.E.");
        EXPECT_EQ(sub.attributes().seriesEntry(2)->lineColour, defaultSeriesColor(1));
        EXPECT_EQ(sub.attributes().legendShown, 0);
        const AxisSettings &left = const_cast<Graph &>(sub).axisSettings(0, false);
        EXPECT_EQ(left.rangeMode, 3);
        EXPECT_EQ(left.minLimit, -1.0);
        EXPECT_EQ(left.maxLimit, 6.5);
        EXPECT_EQ(left.zeroLine, 1);
        EXPECT_EQ(titlesOf(sub).size(), 1u);
        ASSERT_NE(sub.series(0), nullptr);
        EXPECT_EQ(sub.series(0)->maximum, (p + 1) * 0.5 * 11);
    }
    // Laid out in a grid by the builder: the panels do not sit at one place.
    EXPECT_NE(subgraphs[0]->x + subgraphs[0]->y, subgraphs[1]->x + subgraphs[1]->y);

    // The handles of a finished build are free again; unknown ones are ignored.
    builder.setOption(7, 13, 0);
    EXPECT_EQ(graphBuilder().finishGraph(-1), nullptr);
    const std::vector<std::vector<double>> one{{1.0, 2.0}};
    EXPECT_EQ(builder.makeValuesGraph(one, {}, 16, -1), 0);
    EXPECT_NE(finished(0), nullptr);
    EXPECT_FALSE(errorPending());
}

// A frame size of a preset (3 by 3 inches, the roots graph's) is kept as that preset; another
// as a custom size.
TEST_F(GraphBuilderServiceTest, FrameSizesArePresetsOrCustom)
{
    GraphBuilder &builder = graphBuilder();
    const std::vector<std::vector<double>> data = {{0.1, -0.2, 0.05}, {1.0, 2.0, 3.0}};
    const int square = builder.makeValuesGraph(data, {}, graphTypeXYPairs, -1);
    builder.setFrameSize(square, 3.0, 3.0);
    const std::unique_ptr<Graph> made = finished(square);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->attributes().frameSize, 3);
    EXPECT_EQ(made->frameWidth(), 3 * 7200);
    const int wide = builder.makeValuesGraph(data, {}, graphTypeXYPairs, -1);
    builder.setFrameSize(wide, 5.0, 2.5);
    const std::unique_ptr<Graph> custom = finished(wide);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->attributes().frameSize, 5);
    EXPECT_EQ(custom->frameWidth(), 5 * 7200);
    EXPECT_FALSE(errorPending());
}

// A value line on a spike panel: a DrawObj line across the plot at the value of the left axis,
// in the colour, pattern and width given (the correlogram's bounds).
TEST_F(GraphBuilderServiceTest, ValueLinesBecomeDrawingsOfTheValueAxis)
{
    GraphBuilder &builder = graphBuilder();
    const std::vector<std::vector<double>> data = {{0.1, -0.2, 0.05}};
    const int panel = builder.makeValuesGraph(data, {}, graphTypeSpike, -1);
    builder.addValueLine(panel, 0, 0.25, 0x0000FF, 1, 0.25);
    builder.addValueLine(panel, 0, -0.25, 0, 1, 0.25);
    const std::unique_ptr<Graph> made = finished(panel);
    ASSERT_NE(made, nullptr);
    std::vector<const DrawObj *> lines;
    for (int i = 0; i < made->childCount(); ++i)
        if (const auto *line = dynamic_cast<const DrawObj *>(made->child(i)))
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    for (const DrawObj *line : lines) {
        EXPECT_EQ(line->axis, 0);
        EXPECT_TRUE(line->line);
        EXPECT_EQ(line->from, line->to);
        EXPECT_EQ(line->linePattern, 1);
    }
    EXPECT_EQ(lines[0]->from, 0.25);
    EXPECT_EQ(lines[1]->from, -0.25);
    EXPECT_EQ(lines[0]->lineColour, 0x0000FFu);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
