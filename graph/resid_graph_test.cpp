// resid_graph_test.cpp: the residual graphs of an equation over the Longley data (NIST StRD),
// forecast graphs with their band, multiple residual graphs, and the graph builder the layers
// beneath ask for graphs through.
#include "graph/resid_graph.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_services.h"
#include "equation/equation_view_codes.h"
#include "equation/views/graph_builder.h"
#include "graph/graph_builder_service.h"
#include "graph/spec/graph_spec.h"
#include "graph/graph_picture.h"
#include "graph/line_shade.h"
#include "graph/sample_sheets.h"
#include "numeric/testing/longley.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A command session with equations estimated by their own engine and the
// graph builder of this layer installed.
class ResidGraphTest : public ::testing::Test {
protected:
    // The session is installed first and the graph builder last. The flag set at the end is
    // program-wide state, so TearDown() has to reset it or it would carry over into later tests of
    // the same program.
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installEqHandlerFactory(nullptr);
        buildDefaultRecord();
        installGraphBuilderService();
        programState().programRunning = true;
    }
    // Removes the equation services before the session, the opposite order to SetUp(). The error
    // state is cleared at both ends: an error that a test left pending must not meet the
    // uninstalling calls, and none may reach the next test.
    void TearDown() override
    {
        clearError();
        installGraphSpecHook(nullptr);
        programState().programRunning = false;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        clearError();
    }
    // Runs one command and reports a failure with the command's text and the pending error. The
    // check is an EXPECT, so the test goes on after a failed command; a test that cannot continue
    // then has to ask errorPending() itself.
    static void run(const std::string &text)
    {
        EXPECT_TRUE(executeCommandText(vstring(text)))
            << text << ": " << errorMessageText().toStdString();
    }
    // The cast gives null when the object found is not a series. The callers use the result
    // without testing it, so the command that creates the series has to have run before.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // The Longley data in an undated workfile of 16 observations, EQ1 = LS Y C X1 .. X6.
    static Equation &longleyEquation()
    {
        // The 16 has to cover longley::observations, because the loop below writes that many
        // values straight into the storage of each series.
        run("CREATE U 16");
        const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
        // One index serves both the names and the data columns: column 0 is Y and columns 1 to 6
        // are X1 to X6. certifiedFit() relies on the same order.
        for (int column = 0; column < longley::regressors; ++column) {
            // The command creates the series with zeros, so that it exists and has storage before
            // the data are written over them.
            run(std::string("SERIES ") + names[column] + "=0");
            series *values = seriesNamed(names[column]);
            for (int obs = 0; obs < longley::observations; ++obs)
                values->storage()[obs] = longley::data[obs][column];
        }
        // The estimation comes last because it has to read the Longley values and not the zeros.
        run("EQUATION EQ1.LS Y C X1 X2 X3 X4 X5 X6");
        auto *equation =
            dynamic_cast<Equation *>(currentWorkfile()->findObject(vstring("EQ1"), 0, false));
        EXPECT_NE(equation, nullptr);
        return *equation;
    }
    // The lines (draw objects) of a graph: their values in child order.
    static std::vector<double> linesOf(const Graph &graph)
    {
        std::vector<double> lines;
        // Children of other types, such as titles, fail the cast and are skipped. A position in
        // the result therefore counts draw objects only and is not an index for child().
        for (const auto &child : graph.children())
            if (const auto *line = dynamic_cast<const DrawObj *>(child.get()))
                lines.push_back(line->from);
        return lines;
    }
};

// NIST StRD Longley certified values: the coefficients and the residual
// standard deviation 304.854073561965.
constexpr double certifiedBeta[7] = {-3482258.63459582, 15.0618722713733,  -0.358191792925910e-01,
                                     -2.02022980381683, -1.03322686717359, -0.511041056535807e-01,
                                     1829.15146461355};
// Serves twice in the test below: as the height of the band lines and as the divisor of the
// standardized residuals.
constexpr double certifiedSe = 304.854073561965;

// Works out a fitted value independently of the estimation under test. Coefficient 0 is the
// constant and has no data column, while data column 0 is Y; so from k = 1 on, coefficient k
// belongs to column k.
double certifiedFit(int obs)
{
    double fit = certifiedBeta[0];
    for (int k = 1; k < 7; ++k)
        fit += certifiedBeta[k] * longley::data[obs][k];
    return fit;
}

// The expected values come from the certified coefficients and not from the equation's own
// results, so an error in the estimation shows as well as one in the plotting.
TEST_F(ResidGraphTest, LongleyResidualViewsPlotTheCertifiedFit)
{
    Equation &equation = longleyEquation();
    ASSERT_FALSE(errorPending());
    // The view belongs to the test and is freed with this pointer; graph below is only a cast of
    // it and must not outlive it.
    std::unique_ptr<viewObject> view(equation.makeView(viewResiduals, 1));
    ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
    auto *graph = dynamic_cast<SeriesGraph *>(view.get());
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->seriesCount, 3);
    EXPECT_EQ(graph->legendText(0).toStdString(), "Residual");
    EXPECT_EQ(graph->legendText(1).toStdString(), "Actual");
    EXPECT_EQ(graph->legendText(2).toStdString(), "Fitted");
    // Entry 1 means the right axis, as the builder test at the end shows. Actual and fitted values
    // lie between about 60000 and 71000, the residuals within some hundreds of zero, so a shared
    // axis would flatten the residuals.
    EXPECT_EQ(graph->attributes().seriesEntry(1)->axisRequested, 1);
    EXPECT_EQ(graph->attributes().seriesEntry(2)->axisRequested, 1);
    EXPECT_EQ(graph->observationCount, 16);
    // Fitted values from the certified coefficients; residuals y - fit.
    double fitLow = 1e300, fitHigh = -1e300, residualLow = 1e300, residualHigh = -1e300;
    for (int obs = 0; obs < 16; ++obs) {
        const double fit = certifiedFit(obs);
        // The starting values of 1e300 and -1e300 lie outside the data, so the first observation
        // replaces all four.
        fitLow = std::min(fitLow, fit);
        fitHigh = std::max(fitHigh, fit);
        residualLow = std::min(residualLow, longley::data[obs][0] - fit);
        residualHigh = std::max(residualHigh, longley::data[obs][0] - fit);
    }
    EXPECT_NEAR(graph->series(2)->minimum, fitLow, 1e-6);
    EXPECT_NEAR(graph->series(2)->maximum, fitHigh, 1e-6);
    EXPECT_NEAR(graph->series(0)->minimum, residualLow, 1e-6);
    EXPECT_NEAR(graph->series(0)->maximum, residualHigh, 1e-6);
    // The actual values are copied and not computed, so they are compared exactly; fitted values
    // and residuals carry rounding and need the tolerance.
    EXPECT_EQ(graph->series(1)->minimum, 60171); // the smallest y
    EXPECT_EQ(graph->series(1)->maximum, 70551);
    // A least squares regression with a constant has residuals that sum to zero, apart from
    // rounding.
    EXPECT_NEAR(graph->series(0)->mean, 0, 1e-6);
    // Lines at plus and minus the certified standard error, then zero.
    const std::vector<double> lines = linesOf(*graph);
    // Asserted and not just expected, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0], certifiedSe, 1e-8);
    EXPECT_NEAR(lines[1], -certifiedSe, 1e-8);
    EXPECT_EQ(lines[2], 0);
    EXPECT_EQ(graph->pictureName.toStdString(), "EQ1_RESID");

    // The residuals alone (view 29) and standardized (view 30).
    struct Case {
        int code;
        const char *legend;
        double high; // the largest residual
    };
    // Dividing by a positive standard error keeps the order of the residuals, so the largest
    // standardized residual is the largest residual divided by it.
    const Case cases[] = {
        {viewPrediction, "Y Residuals", residualHigh},
        {viewStandardizedResiduals, "Standardized Residuals", residualHigh / certifiedSe},
    };
    for (const Case &c : cases) {
        std::unique_ptr<viewObject> shown(equation.makeView(c.code, 1));
        ASSERT_FALSE(errorPending()) << errorMessageText().toStdString();
        auto *one = dynamic_cast<SeriesGraph *>(shown.get());
        ASSERT_NE(one, nullptr) << c.code;
        ASSERT_EQ(one->seriesCount, 1);
        EXPECT_EQ(one->legendText(0).toStdString(), c.legend);
        // The tolerance is relative, since the two cases differ in size by a factor of about 305.
        EXPECT_NEAR(one->series(0)->maximum, c.high, 1e-8 * std::fabs(c.high)) << c.code;
    }
}

TEST_F(ResidGraphTest, KindsFillTheirSeriesLegendsAndLines)
{
    run("CREATE A 1991 2000");
    // Taken after CREATE, since it refers to the sample of the workfile made there. The years 1991
    // to 2000 give ten observations, the length of the columns below.
    const sample &over = *currentWorkfile()->currentSample();
    // A forecast of three series: two legend entries, the band in one colour,
    // every line patterned.
    std::vector<std::vector<double>> columns(3, std::vector<double>(10));
    for (int obs = 0; obs < 10; ++obs) {
        columns[0][obs] = obs;
        columns[1][obs] = obs + 2;
        columns[2][obs] = obs - 2;
    }
    ForecastGraph forecast(columns, vstring("YF"), over, nullptr);
    ASSERT_FALSE(errorPending());
    int lineEntries = 0, symbolEntries = 0;
    // Three series give two entries because the upper and lower band share one. The two counts
    // filled through the arguments are not checked.
    EXPECT_EQ(forecast.legendEntryCount(lineEntries, symbolEntries), 2);
    EXPECT_EQ(forecast.legendText(0).toStdString(), "YF");
    EXPECT_EQ(forecast.legendText(1).toStdString(), "\u00B1 2 S.E.");
    const GrAttributes &a = forecast.attributes();
    EXPECT_EQ(a.seriesEntry(1)->lineColour, a.seriesEntry(2)->lineColour);
    EXPECT_NE(a.seriesEntry(0)->lineColour, a.seriesEntry(1)->lineColour);
    EXPECT_EQ(a.patternAlways, 1);
    // The upper band peaks at the last observation: 9 + 2 = 11.
    EXPECT_EQ(forecast.series(1)->maximum, 11);

    // Residual lines: with a band three lines, without one (NA) only zero.
    Graph banded(graphTypeLine, nullptr, nullptr), bare(graphTypeLine, nullptr, nullptr);
    addResidualLines(banded, 1.5);
    addResidualLines(bare, naValue);
    EXPECT_EQ(linesOf(banded), (std::vector<double>{1.5, -1.5, 0}));
    EXPECT_EQ(linesOf(bare), std::vector<double>{0});
    // The first line added to a new graph is child 6. In the bare graph that is the solid zero
    // line, of pattern 0; in the banded graph it is the upper band line, of pattern 1, since the
    // zero line is added last.
    const auto *zero = dynamic_cast<const DrawObj *>(bare.child(6));
    EXPECT_EQ(zero->linePattern, 0);
    EXPECT_EQ(dynamic_cast<const DrawObj *>(banded.child(6))->linePattern, 1);
}

TEST_F(ResidGraphTest, ForecastGraphPictureMatchesItsReference)
{
    // A forecast 1991-2010 of a trend with a wave, its band widening by 0.1 a year.
    run("CREATE A 1991 2010");
    const sample &over = *currentWorkfile()->currentSample();
    std::vector<std::vector<double>> columns(3, std::vector<double>(20));
    for (int obs = 0; obs < 20; ++obs) {
        // The divisor 2.0 keeps the fraction; an integer division would turn the wave into steps
        // of two years.
        const double forecast = 10 + 0.5 * obs + std::sin(obs / 2.0);
        // Two standard errors: 2 * 0.5 = 1 in 1991, growing to 2 * (0.5 + 1.9) = 4.8 in 2010.
        const double band = 2 * (0.5 + 0.1 * obs);
        columns[0][obs] = forecast;
        columns[1][obs] = forecast + band;
        columns[2][obs] = forecast - band;
    }
    ForecastGraph graph(columns, vstring("YF"), over, nullptr);
    ASSERT_FALSE(errorPending());
    // The folder has to live until the picture has been compared and copied.
    platform::ScratchFolder folder;
    const std::string path = folder.file("forecast.png");
    std::string message;
    ASSERT_TRUE(
        renderGraphPicture(graph, platform::PictureFormat::png, path, graphPaneSize, message))
        << message;
    const std::string reference =
        std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/kinds/forecast.png";
    // When the variable names a folder, the picture and its difference are kept there; otherwise
    // the empty path tells pictureDifferenceShare() to write no difference. The folder has to
    // exist already, because copy_file throws when it cannot write.
    const char *keep = std::getenv("ZOLVIN_KEEP_PICTURES");
    const double share = pictureDifferenceShare(
        path, reference, keep ? std::string(keep) + "/forecast_difference.png" : std::string(),
        message);
    // Copied before the share is judged, so the picture is kept even when the reference could not
    // be read.
    if (keep)
        std::filesystem::copy_file(path, std::string(keep) + "/forecast.png",
                                   std::filesystem::copy_options::overwrite_existing);
    // A comparison that failed returns -1, which would pass the upper limit below, so it is ruled
    // out first.
    EXPECT_GE(share, 0) << message;
    EXPECT_LE(share, 0.005);
}

TEST_F(ResidGraphTest, MultipleResidualGraphsStopAtTheLimitAndAtOverflow)
{
    run("CREATE A 1991 2000");
    run("SERIES R = @TREND");
    const sample &over = *currentWorkfile()->currentSample();
    // 901 members: 900 sub-graphs and the status text.
    series_list many(1000);
    std::string names;
    for (int i = 0; i < 901; ++i)
        names += "R ";
    many.addNameList(vstring(names.c_str()), false, true, 1, false, false);
    // The same series is named 901 times; the count confirms that repeated names stay separate
    // members, without which the limit would not be reached.
    ASSERT_EQ(many.count(), 901);
    // With no band values of their own, all sub-graphs take the common band of 2.0.
    MultipleResidGraph all(many, vstring("A B"), {}, over, 2.0);
    // Reaching the limit is not an error; only the status text tells of it.
    ASSERT_FALSE(errorPending());
    const std::vector<Graph *> subgraphs = all.subgraphs();
    ASSERT_EQ(subgraphs.size(), 900u);
    EXPECT_EQ(all.statusText.toStdString(), "Only the first 900 graphs are displayed.");
    // Titles from the names, then " Residuals" alone; legend off; band lines.
    const auto title = [](Graph *sub) {
        // Reads the title as the last child, so it depends on the title being added after the band
        // lines.
        return dynamic_cast<GrTextObject *>(sub->child(sub->childCount() - 1))->text.toStdString();
    };
    EXPECT_EQ(title(subgraphs[0]), "A Residuals");
    EXPECT_EQ(title(subgraphs[1]), "B Residuals");
    // The names hold two words only. From the third graph on the word is empty, and the blank
    // before "Residuals" remains.
    EXPECT_EQ(title(subgraphs[2]), " Residuals");
    EXPECT_EQ(subgraphs[0]->attributes().legendShown, 0);
    EXPECT_EQ(linesOf(*subgraphs[5]), (std::vector<double>{2, -2, 0}));

    // Band values of their own; one above 1e37 stops with 822, the
    // sub-graphs before it keeping their lines.
    series_list three(3);
    three.addNameList(vstring("R R R"), false, true, 1, false, false);
    // One entry for each outcome: 1 draws the band, NA leaves just the zero line, and 2e37 is
    // above the limit of 1e37. The common band of 0 passed below must not show in any of them.
    const double bands[3] = {1, naValue, 2e37};
    MultipleResidGraph overflowing(three, vstring("X Y Z"), bands, over, 0);
    EXPECT_EQ(errorCode(), errGraphicsOverflow);
    clearError();
    EXPECT_EQ(linesOf(*overflowing.subgraphs()[0]), (std::vector<double>{1, -1, 0}));
    EXPECT_EQ(linesOf(*overflowing.subgraphs()[1]), std::vector<double>{0});
    // The third sub-graph exists, but the stop comes before its lines, so even the zero line is
    // absent.
    EXPECT_TRUE(linesOf(*overflowing.subgraphs()[2]).empty());
}

// Drives the builder as the layers beneath do: graphs are known by integer handles, changed
// through them, and turned into a view at the end.
TEST_F(ResidGraphTest, TheBuilderMakesRealGraphsByHandle)
{
    run("CREATE A 1991 2000");
    run("SERIES R = @TREND");
    GraphBuilder &builder = graphBuilder();
    const sample &over = *currentWorkfile()->currentSample();
    const series *members[] = {seriesNamed("R")};
    const vstring names[] = {vstring("R")};
    const int parent = builder.makeMultipleGraph();
    const int first = builder.makeLineGraph(members, names, over, parent);
    // Two columns of three values. No sample is passed for them, so the observation count of 3
    // checked below comes from the columns themselves.
    const std::vector<std::vector<double>> values{{1, 4, 9}, {2, 3, 4}};
    const vstring valueNames[] = {vstring("SQUARES"), vstring("STEPS")};
    const int second = builder.makeValuesGraph(values, valueNames, graphTypeBar, parent);
    builder.setLegendText(first, 0, vstring("Trend"));
    builder.setRightAxis(second, 1, true);
    builder.alignSubgraphs(parent, 2, 50, 50);
    EXPECT_EQ(builder.frameWidth(first), 4 * 7200);
    // The handle given is that of the first sub-graph, yet the view returned is the whole multiple
    // graph with both sub-graphs. It belongs to the test from here on.
    std::unique_ptr<viewObject> view(builder.finishGraph(first));
    auto *graph = dynamic_cast<Graph *>(view.get());
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->isMultiple());
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    ASSERT_EQ(subgraphs.size(), 2u);
    EXPECT_EQ(subgraphs[0]->legendText(0).toStdString(), "Trend");
    // The trend counts from 0, so it reaches 9 in the tenth year. The 9 expected of the second
    // graph is the last of the SQUARES.
    EXPECT_EQ(subgraphs[0]->series(0)->maximum, 9);
    EXPECT_EQ(subgraphs[1]->attributes().graphType, graphTypeBar);
    EXPECT_EQ(subgraphs[1]->observationCount, 3);
    EXPECT_EQ(subgraphs[1]->series(0)->maximum, 9);
    EXPECT_EQ(subgraphs[1]->attributes().seriesEntry(1)->axisRequested, 1);
    // The second graph stands to the right of the first: the frame width of 28800 plus a gap of
    // 3600 gives 32400.
    EXPECT_EQ(subgraphs[1]->x, 4 * 7200 + 3600);
    // Handles end with the finished view.
    builder.setOption(first, 13, 0);
    // The call above used a handle that had already ended, so it must leave the finished graph
    // unchanged.
    EXPECT_EQ(subgraphs[0]->attributes().legendShown, 1);
}

} // namespace
} // namespace zolvin
