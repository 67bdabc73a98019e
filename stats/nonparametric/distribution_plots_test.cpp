// distribution_plots_test.cpp: QQPLOT and CDFPLOT: the quantile method words, the plotted
// columns against R's (testdata/distplot_reference.R: ppoints, the q-functions, qbeta's
// Clopper-Pearson limits, pbinom and qbinom, quantile types 4-9; precip with ties, nile), and
// the views through a recording graph hook.
#include "stats/nonparametric/distribution_plots.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/spec/graph_spec.h"
#include "core/text/na.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/category/by_stat_options.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::string plotTestdataPath(const std::string &file)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/stats/" + file;
}

std::vector<double> readPlotColumn(const std::string &file)
{
    std::ifstream in(plotTestdataPath(file));
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty())
            values.push_back(std::stod(line));
    return values;
}

std::vector<double> precipValues()
{
    return readPlotColumn("distributions/testdata/precip.csv");
}

std::vector<double> nileValues()
{
    return readPlotColumn("nonparametric/testdata/nile.csv");
}

using ReferenceRow = std::array<double, 4>;

// case -> its rows of up to four values (NA as NaN).
const std::map<std::string, std::vector<ReferenceRow>> &referenceCases()
{
    static const auto cases = [] {
        std::map<std::string, std::vector<ReferenceRow>> read;
        std::ifstream in(plotTestdataPath("nonparametric/testdata/distplot_reference.csv"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string name;
            std::string cell;
            std::getline(fields, name, ',');
            std::getline(fields, cell, ',');
            ReferenceRow row{NAN, NAN, NAN, NAN};
            for (double &value : row)
                if (std::getline(fields, cell, ',') && !cell.empty() && cell != "NA")
                    value = std::stod(cell);
            read[name].push_back(row);
        }
        return read;
    }();
    return cases;
}

// Values equal within the tolerance, NA only against NA.
::testing::AssertionResult closeOrBothNA(double expected, double actual, double tolerance)
{
    if (std::isnan(expected) || !std::isfinite(actual)) {
        if (std::isnan(expected) && !std::isfinite(actual))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
    }
    if (std::fabs(expected - actual) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual
                                         << " (difference " << expected - actual << ")";
}

int takePlotError()
{
    const int code = errorCode();
    clearError();
    return code;
}

std::vector<vstring> plotWords(std::initializer_list<const char *> words)
{
    std::vector<vstring> out;
    for (const char *word : words)
        out.emplace_back(word);
    return out;
}

TEST(QuantileMethodWords, ChooseTheMethodTheLastValidWordNames)
{
    const std::string filler = "U";
    const struct {
        std::vector<vstring> words;
        int code;
        const char *text;
        const char *name;
    } cases[] = {
        {{}, 0, "Q=C", "Cleveland"},
        {plotWords({"Q=C"}), 0, "Q=C", "Cleveland"},
        {plotWords({"Q=O"}), 1, "Q=O", "Ordinary"},
        {plotWords({"q=v"}), 2, "Q=V", "Van DerWaerden"},
        {plotWords({"Q=B"}), 3, "Q=B", "Blom"},
        {plotWords({"Q=T"}), 4, "Q=T", "Tukey"},
        {plotWords({"Q=V", "Q=X"}), 2, "Q=V", "Van DerWaerden"}, // X keeps the choice
        {plotWords({"Q=T", "E", "Q=B"}), 3, "Q=B", "Blom"},      // the last one wins
        {plotWords({"Q=TB", "Q", "T"}), 0, "Q=C", "Cleveland"},  // not a method word
        {std::vector<vstring>(20, vstring("E")), 0, "Q=C", "Cleveland"},
    };
    for (const auto &c : cases) {
        QuantileMethodOptions method;
        method.setMethod(4);
        method.parse(c.words);
        EXPECT_EQ(method.methodCode(), c.code) << c.text;
        EXPECT_EQ(method.optionText(), c.text);
        EXPECT_STREQ(method.methodName(), c.name);
    }
    // Only the first 20 words are read.
    std::vector<vstring> late(20, vstring("E"));
    late.emplace_back("Q=T");
    QuantileMethodOptions method;
    method.parse(late);
    EXPECT_EQ(method.methodCode(), 0);
}

TEST(DistributionPlotOptionWords, ReadLettersNamesAndTheMatrix)
{
    clearError();
    QuantileMethodOptions method;
    QQPlotOptions qq;
    ASSERT_TRUE(qq.parse(method, plotWords({"u", "S=", "x"})));
    EXPECT_EQ(qq.distributionCode(), qqExtremeValue);
    EXPECT_FALSE(qq.seriesOrGroup); // an empty S= changes nothing
    // N and S= together: the list wins whatever their order.
    for (const auto &words : {plotWords({"N", "S=z"}), plotWords({"s=z", "n"})}) {
        ASSERT_TRUE(qq.parse(method, words));
        EXPECT_TRUE(qq.seriesOrGroup);
        EXPECT_EQ(qq.names, "Z");
    }
    DistPlotOptions dist;
    ASSERT_TRUE(dist.parse(method, plotWords({"o=Saved", "s", "n", "quantile"})));
    EXPECT_EQ(dist.matrixName, "Saved");
    EXPECT_EQ(dist.optionText(), "S,N");
    ASSERT_TRUE(dist.parse(method, plotWords({"A"})));
    EXPECT_EQ(dist.optionText(), "A");
    ASSERT_TRUE(dist.parse(method, {}));
    EXPECT_EQ(dist.optionText(), "C");
    ASSERT_TRUE(dist.parse(method, plotWords({"q"})));
    EXPECT_EQ(dist.optionText(), "Q");
}

TEST(DistributionPlotColumns, TheoreticalQuantilesMatchTheReference)
{
    clearError();
    const std::map<std::string, std::vector<double>> data{{"precip", precipValues()},
                                                          {"nile", nileValues()}};
    ASSERT_EQ(data.at("precip").size(), 70u);
    ASSERT_EQ(data.at("nile").size(), 100u);
    const std::map<char, int> codes{{'N', qqNormal},
                                    {'U', qqUniform},
                                    {'E', qqExponential},
                                    {'L', qqLogistic},
                                    {'X', qqExtremeValue}};
    int checked = 0;
    for (const auto &[name, rows] : referenceCases()) {
        if (name.rfind("qq_", 0) != 0)
            continue;
        // qq_<data>_<method>_<distribution>
        const std::size_t second = name.find('_', 3);
        const std::string set = name.substr(3, second - 3);
        const int method = name[second + 1] - '0';
        const int distribution = codes.at(name.back());
        Matrix columns;
        ASSERT_TRUE(theoreticalQQColumns(data.at(set), method, distribution, columns)) << name;
        ASSERT_EQ(columns.rowCount(), static_cast<int>(rows.size())) << name;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(columns.column(0)[row], rows[row][0]) << name << " row " << row;
            EXPECT_TRUE(closeOrBothNA(rows[row][1], columns.column(1)[row], 1e-13))
                << name << " row " << row;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2 * (5 * 5 - 3));
    // precip's 7.8 twice (sorted rows 3 and 4) share the quantile of rank 4: (4 - 0.5)/70.
    Matrix rankit;
    ASSERT_TRUE(theoreticalQQColumns(data.at("precip"), 0, qqUniform, rankit));
    EXPECT_DOUBLE_EQ(rankit.column(1)[2], 3.5 / 70);
    EXPECT_DOUBLE_EQ(rankit.column(1)[3], 3.5 / 70);
}

TEST(DistributionPlotColumns, OrdinaryPositionsEndAtOne)
{
    clearError();
    const std::vector<double> x{3, 1, 2, 2};
    Matrix columns;
    // Normal: NA at the largest value, no error.
    ASSERT_TRUE(theoreticalQQColumns(x, 1, qqNormal, columns));
    EXPECT_FALSE(std::isfinite(columns.column(1)[3]));
    // The tie (2, 2) has rank 3: 0.75 for both.
    ASSERT_TRUE(theoreticalQQColumns(x, 1, qqUniform, columns));
    EXPECT_DOUBLE_EQ(columns.column(1)[1], 0.75);
    EXPECT_DOUBLE_EQ(columns.column(1)[2], 0.75);
    for (int distribution : {qqExponential, qqExtremeValue}) {
        EXPECT_FALSE(theoreticalQQColumns(x, 1, distribution, columns));
        EXPECT_EQ(takePlotError(), errOverflow) << distribution;
    }
}

TEST(DistributionPlotColumns, EmpiricalQuantilesMatchTheReference)
{
    clearError();
    const std::vector<double> precip = precipValues();
    const std::vector<double> nile = nileValues();
    for (int method = 0; method < 5; ++method) {
        const auto &rows = referenceCases().at("emp_precip_nile_" + std::to_string(method));
        Matrix columns;
        ASSERT_TRUE(empiricalQQColumns(precip, nile, method, columns));
        ASSERT_EQ(columns.rowCount(), 70);
        // R's quantile rounds its position through a + p (n + 1 - a - b): at Nile's values
        // near 1000 its figure lies up to 5 ulps from the exact rational one (type 8 at row 56:
        // R 1087.203791469195, exact 1087.2037914691944), so the bound is 1e-12 or 2e-15 of the
        // value, whichever is larger.
        for (int row = 0; row < 70; ++row)
            for (int col = 0; col < 2; ++col)
                EXPECT_TRUE(closeOrBothNA(rows[row][col], columns.column(col)[row],
                                          std::max(1e-12, 2e-15 * std::fabs(rows[row][col]))))
                    << "method " << method << " row " << row << " column " << col;
        // The other order swaps the columns.
        Matrix swapped;
        ASSERT_TRUE(empiricalQQColumns(nile, precip, method, swapped));
        EXPECT_EQ(swapped.column(0)[10], columns.column(1)[10]);
        EXPECT_EQ(swapped.column(1)[10], columns.column(0)[10]);
    }
    // m = the smaller size; with the ordinary rule a sample of m gives its sorted values.
    Matrix small;
    ASSERT_TRUE(empiricalQQColumns(std::vector<double>{40, 10, 30, 20}, std::vector<double>{9, 1},
                                   1, small));
    ASSERT_EQ(small.rowCount(), 2);
    EXPECT_DOUBLE_EQ(small.column(0)[0], 20); // g = 1 x 4/2 = 2
    EXPECT_DOUBLE_EQ(small.column(0)[1], 40);
    EXPECT_DOUBLE_EQ(small.column(1)[0], 1);
    EXPECT_DOUBLE_EQ(small.column(1)[1], 9);
}

TEST(DistributionPlotColumns, BandsOfTheThreePlotsMatchTheReference)
{
    clearError();
    const std::map<std::string, std::vector<double>> data{{"precip", precipValues()},
                                                          {"nile", nileValues()}};
    for (const auto &[set, values] : data) {
        for (int method = 0; method < 5; ++method) {
            std::vector<double> sorted;
            std::vector<double> positions;
            ASSERT_TRUE(sortedPlottingPositions(values, method, sorted, positions));
            const std::string suffix = set + "_" + std::to_string(method);
            Matrix cdf;
            Matrix survivor;
            Matrix quantile;
            ASSERT_TRUE(distributionPlotColumns(sorted, positions, DistributionPlotKind::cumulative,
                                                true, cdf));
            ASSERT_TRUE(distributionPlotColumns(sorted, positions, DistributionPlotKind::survivor,
                                                true, survivor));
            ASSERT_TRUE(distributionPlotColumns(sorted, positions, DistributionPlotKind::quantile,
                                                true, quantile));
            const auto &cdfRows = referenceCases().at("cdf_" + suffix);
            const auto &survivorRows = referenceCases().at("surv_" + suffix);
            const auto &quantileRows = referenceCases().at("quant_" + suffix);
            for (std::size_t row = 0; row < sorted.size(); ++row) {
                const std::string where = suffix + " row " + std::to_string(row);
                EXPECT_EQ(cdf.column(0)[row], sorted[row]) << where;
                EXPECT_EQ(survivor.column(0)[row], sorted[row]) << where;
                for (int col = 1; col < 4; ++col) {
                    EXPECT_TRUE(closeOrBothNA(cdfRows[row][col - 1], cdf.column(col)[row], 1e-12))
                        << "cdf " << where << " column " << col;
                    EXPECT_TRUE(
                        closeOrBothNA(survivorRows[row][col - 1], survivor.column(col)[row], 1e-12))
                        << "survivor " << where << " column " << col;
                }
                for (int col = 0; col < 4; ++col)
                    EXPECT_TRUE(
                        closeOrBothNA(quantileRows[row][col], quantile.column(col)[row], 1e-14))
                        << "quantile " << where << " column " << col;
            }
            // The survivor plot starts at 1 with the upper band at 1.
            EXPECT_EQ(survivor.column(1)[0], 1.0);
            EXPECT_EQ(survivor.column(3)[0], 1.0);
        }
    }
    // The 10th sorted precip value, Rankit: the bands of k = 10 of 70.
    const auto &row10 = referenceCases().at("cdf_precip_0")[9];
    EXPECT_NEAR(row10[1], 0.07069045427, 1e-11);
    EXPECT_NEAR(row10[2], 0.2470682478, 1e-10);
}

TEST(DistributionPlotColumns, BandEdgesAndBreaks)
{
    clearError();
    // Ordinary positions reach 1: k = n gives the upper band 1.
    const std::vector<double> sorted{1, 2, 3, 4};
    const std::vector<double> positions{0.25, 0.5, 0.75, 1.0};
    Matrix cdf;
    ASSERT_TRUE(
        distributionPlotColumns(sorted, positions, DistributionPlotKind::cumulative, true, cdf));
    EXPECT_EQ(cdf.column(3)[3], 1.0);
    // k = 1: the lower band is the beta(1, n) quantile 1 - 0.975^(1/n).
    EXPECT_NEAR(cdf.column(2)[0], 1 - std::pow(0.975, 0.25), 1e-14);
    // Without bands: two columns.
    Matrix plain;
    ASSERT_TRUE(
        distributionPlotColumns(sorted, positions, DistributionPlotKind::quantile, false, plain));
    EXPECT_EQ(plain.columnCount(), 2);
    EXPECT_EQ(plain.column(0)[1], 0.5);
    EXPECT_EQ(plain.column(1)[1], 2.0);
    // A user break ends the bands.
    platform::requestBreak();
    EXPECT_FALSE(
        distributionPlotColumns(sorted, positions, DistributionPlotKind::cumulative, true, cdf));
    EXPECT_EQ(takePlotError(), errUserBreak);
    (void)platform::takeBreakRequest();
}

// A graph hook that keeps the plots it was asked to draw: each description (or sub-graph of a
// multiple one) read back as a plot of its columns, labels and title.
class RecordingGraphs final : public GraphSpecHook {
public:
    bool drawsGraphs() const override { return true; }
    bool drawsMultipleGraphs() const override { return multipleGraphs; }
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        calls += 1;
        plots.clear();
        wasMultiple = !spec.subgraphs.empty();
        if (!wasMultiple)
            plots.push_back(plotOf(spec));
        for (const GraphSpec &sub : spec.subgraphs)
            plots.push_back(plotOf(sub));
        return std::make_unique<viewObject>();
    }

    bool multipleGraphs = true;
    int calls = 0;
    std::vector<DistributionPlot> plots;
    bool wasMultiple = false;

private:
    static DistributionPlot plotOf(const GraphSpec &spec)
    {
        DistributionPlot plot;
        const int rows = spec.columns.empty() ? 0 : static_cast<int>(spec.columns[0].size());
        plot.columns.resize(static_cast<int>(spec.columns.size()), rows, 0.0, false);
        for (std::size_t col = 0; col < spec.columns.size(); ++col)
            std::copy(spec.columns[col].begin(), spec.columns[col].end(),
                      plot.columns.column(static_cast<int>(col)).begin());
        if (!spec.names.empty())
            plot.firstLabel = spec.names[0];
        if (spec.names.size() > 1)
            plot.secondLabel = spec.names[1];
        for (std::size_t i = 2; i < spec.names.size(); ++i)
            plot.laterLabels.push_back(spec.names[i]);
        if (!spec.titles.empty())
            plot.title = spec.titles.front().text;
        return plot;
    }
};

class DistributionPlotViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWorkfileNameLookup(&names);
        installDistributionPlotViews();
        installGraphSpecHook(&graphs);
        savedAutoLabel = zolvinIni().autoLabel;
        zolvinIni().autoLabel = true;
    }
    void TearDown() override
    {
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = false;
        zolvinIni().autoLabel = savedAutoLabel;
        installGraphSpecHook(nullptr);
        clearViewBuilders();
        installWorkfileNameLookup(nullptr);
        clearError();
        command_testing::uninstallCommandSession();
        clearError();
    }
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(text.c_str())))
            return 0;
        return lastShownCommandErrorCode();
    }
    static nobject *named(const char *name)
    {
        return dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static void makeSeries(const char *name, const std::vector<double> &values)
    {
        ASSERT_EQ(run(std::string("series ") + name + " = na"), 0);
        auto *made = dynamic_cast<series *>(named(name));
        std::copy(values.begin(), values.end(), made->storage());
    }
    // 1 .. n with a pattern that has ties.
    static std::vector<double> pattern(int n)
    {
        std::vector<double> values(n);
        for (int i = 0; i < n; ++i)
            values[i] = (i * 37) % 23;
        return values;
    }
    // Runs a view of an object with the option words: the error code it leaves, the view
    // destroyed; shown tells whether a view came back.
    int view(bool cdf, const char *name, std::initializer_list<const char *> words,
             bool *shown = nullptr)
    {
        const std::vector<vstring> options = plotWords(words);
        nobject *object = named(name);
        std::unique_ptr<viewObject> made;
        if (auto *one = dynamic_cast<series *>(object))
            made.reset(cdf ? seriesDistributionPlotView(*one, options)
                           : seriesQQPlotView(*one, options));
        else if (auto *group = dynamic_cast<series_list *>(object))
            made.reset(cdf ? distributionPlotView(*group, options, vstring())
                           : groupQQPlotView(*group, options));
        if (shown)
            *shown = made != nullptr;
        return takePlotError();
    }
    std::vector<std::string> plotLabels() const
    {
        std::vector<std::string> labels;
        for (const DistributionPlot &plot : graphs.plots)
            labels.push_back(plot.firstLabel.toStdString() + " | " +
                             plot.secondLabel.toStdString() + " | " + plot.title.toStdString());
        return labels;
    }

    command_testing::CurrentWorkfileNames names;
    RecordingGraphs graphs;
    bool savedAutoLabel = false;
};

TEST_F(DistributionPlotViewTest, QQPlotsOfSeriesGroupsAndLists)
{
    ASSERT_EQ(run("create u 12"), 0);
    makeSeries("A", pattern(12));
    makeSeries("B", {1, 2, 3, 4, 5, 6, 7, 8, NAN, NAN, NAN, NAN});
    makeSeries("Z", {5, 1, 4, 2, 3, 6, 7, 8, 9, 10, 11, 12});
    makeSeries("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, NAN, NAN});
    ASSERT_EQ(run("group g3 a b z"), 0);
    ASSERT_EQ(run("group h p z"), 0);
    ASSERT_EQ(run("group g2 a b"), 0);

    // One series, no options: sorted values against the normal quantiles at Rankit positions.
    EXPECT_EQ(view(false, "B", {}), errNone);
    ASSERT_EQ(graphs.plots.size(), 1u);
    EXPECT_FALSE(graphs.wasMultiple);
    EXPECT_EQ(plotLabels()[0], "B | Normal Quantile | ");
    const Matrix &normal = graphs.plots[0].columns;
    ASSERT_EQ(normal.rowCount(), 8);
    EXPECT_EQ(normal.column(0)[0], 1.0);
    EXPECT_NEAR(normal.column(1)[0], -1.5341205443525459, 1e-14); // qnorm(0.5/8)

    // A group of three with U: three plots labelled "Uniform Quantile".
    EXPECT_EQ(view(false, "G3", {"u"}), errNone);
    EXPECT_TRUE(graphs.wasMultiple);
    EXPECT_EQ(plotLabels(),
              (std::vector<std::string>{"A | Uniform Quantile | ", "B | Uniform Quantile | ",
                                        "Z | Uniform Quantile | "}));

    // S=H, a group of two, on a group of two: four plots, the first list's member major,
    // each with m = the smaller non-NA count.
    EXPECT_EQ(view(false, "G2", {"s=h"}), errNone);
    EXPECT_EQ(plotLabels(), (std::vector<std::string>{"Quantile of A | Quantile of P | ",
                                                      "Quantile of A | Quantile of Z | ",
                                                      "Quantile of B | Quantile of P | ",
                                                      "Quantile of B | Quantile of Z | "}));
    const int rows[] = {10, 12, 8, 8};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graphs.plots[i].columns.rowCount(), rows[i]) << i;

    // A lagged member is plotted at its lag under its own text.
    ASSERT_EQ(run("group gl a(-1)"), 0);
    EXPECT_EQ(view(false, "GL", {"u"}), errNone);
    EXPECT_EQ(plotLabels()[0], "A(-1) | Uniform Quantile | ");
    EXPECT_EQ(graphs.plots[0].columns.rowCount(), 11);

    // N and S=X: the empirical plot; an empty S= leaves the theoretical one.
    EXPECT_EQ(view(false, "A", {"n", "s=z"}), errNone);
    EXPECT_EQ(plotLabels()[0], "Quantile of A | Quantile of Z | ");
    EXPECT_EQ(view(false, "A", {"s=", "l"}), errNone);
    EXPECT_EQ(plotLabels()[0], "A | Logistic Quantile | ");
}

TEST_F(DistributionPlotViewTest, QQPlotFailuresLeaveNoGraph)
{
    ASSERT_EQ(run("create u 12"), 0);
    makeSeries("A", pattern(12));
    ASSERT_EQ(run("group g2 a a"), 0);
    bool shown = true;
    // A name of nothing: the list reader's error.
    EXPECT_EQ(view(false, "A", {"s=nosuch"}, &shown), errNotDefined);
    EXPECT_FALSE(shown);
    // A series without a value in the sample.
    makeSeries("E", std::vector<double>(12, NAN));
    EXPECT_EQ(view(false, "E", {}, &shown), errInsufficientObservations);
    EXPECT_EQ(view(true, "E", {"o=none"}, &shown), errInsufficientObservations);
    EXPECT_EQ(named("NONE"), nullptr);
    // Ordinary positions with the exponential: the overflow of position 1.
    EXPECT_EQ(view(false, "A", {"q=o", "e"}, &shown), errOverflow);
    EXPECT_EQ(view(false, "A", {"q=o", "x"}, &shown), errOverflow);
    EXPECT_FALSE(shown);
    // Without multiple graphs: 950 before anything is drawn.
    graphs.multipleGraphs = false;
    graphs.calls = 0;
    EXPECT_EQ(view(false, "G2", {}, &shown), errNotAvailable);
    EXPECT_EQ(view(false, "A", {"s=g2"}, &shown), errNotAvailable);
    EXPECT_EQ(view(true, "A", {"a"}, &shown), errNotAvailable);
    EXPECT_EQ(graphs.calls, 0);
    // One member still draws.
    EXPECT_EQ(view(false, "A", {}, &shown), errNone);
    EXPECT_TRUE(shown);
    // Without the graph layer: 950 naming the graph.
    installGraphSpecHook(nullptr);
    EXPECT_EQ(view(false, "A", {}, &shown), errNotAvailable);
    EXPECT_FALSE(shown);
}

TEST_F(DistributionPlotViewTest, CdfPlotsWithTheSavedMatrix)
{
    ASSERT_EQ(run("create u 100"), 0);
    makeSeries("X", pattern(100));
    std::vector<double> shortValues(100, NAN);
    for (int i = 0; i < 30; ++i)
        shortValues[i] = i;
    makeSeries("Y", shortValues);
    ASSERT_EQ(run("group g x y"), 0);

    // No options: one plot titled with the name, with bands.
    EXPECT_EQ(view(true, "X", {}), errNone);
    ASSERT_EQ(graphs.plots.size(), 1u);
    EXPECT_EQ(plotLabels()[0], "X |  | Empirical CDF of X");
    EXPECT_TRUE(graphs.plots[0].hasBands());
    EXPECT_FALSE(graphs.wasMultiple);

    // O=M with A: 100 rows, 12 columns, the history line of the command.
    EXPECT_EQ(view(true, "X", {"o=m", "a"}), errNone);
    EXPECT_EQ(plotLabels(), (std::vector<std::string>{"X |  | Empirical CDF of X",
                                                      "X |  | Empirical Survivor Function of X",
                                                      "f-value |  | Empirical Quantiles of X"}));
    auto *saved = dynamic_cast<Matrix *>(named("M"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->rowCount(), 100);
    EXPECT_EQ(saved->columnCount(), 12);
    EXPECT_EQ(saved->lastHistoryLine().toStdString().find("x.cdfplot(q=c,a)") == std::string::npos,
              false)
        << saved->lastHistoryLine().toStdString();
    // Columns 9..12 are the quantile plot: P, sorted values, bands.
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(saved->column(8 + col)[50], graphs.plots[2].columns.column(col)[50]);

    // A group of two with A: six plots, three per series; a shorter member leaves NA rows.
    EXPECT_EQ(view(true, "G", {"a", "q=t", "n", "o=m2"}), errNone);
    ASSERT_EQ(graphs.plots.size(), 6u);
    EXPECT_EQ(plotLabels()[3], "Y |  | Empirical CDF of Y");
    EXPECT_FALSE(graphs.plots[0].hasBands()); // N
    auto *saved2 = dynamic_cast<Matrix *>(named("M2"));
    ASSERT_NE(saved2, nullptr);
    EXPECT_EQ(saved2->columnCount(), 12);
    EXPECT_EQ(saved2->rowCount(), 100);
    EXPECT_FALSE(std::isfinite(saved2->column(6)[30]));
    EXPECT_NE(saved2->lastHistoryLine().toStdString().find("g.cdfplot(q=t,a,n)"), std::string::npos)
        << saved2->lastHistoryLine().toStdString();

    // The matrix is replaced; an object of another type keeps its name (83) and the graph
    // still comes back.
    bool shown = false;
    EXPECT_EQ(view(true, "Y", {"o=m", "s"}, &shown), errNone);
    EXPECT_EQ(dynamic_cast<Matrix *>(named("M"))->rowCount(), 30);
    EXPECT_EQ(dynamic_cast<Matrix *>(named("M"))->columnCount(), 4);
    EXPECT_EQ(view(true, "X", {"o=y"}, &shown), errWrongType);
    EXPECT_TRUE(shown);
    ASSERT_NE(dynamic_cast<series *>(named("Y")), nullptr);
    EXPECT_EQ(dynamic_cast<series *>(named("Y"))->storage()[29], 29.0);
}

TEST_F(DistributionPlotViewTest, LargeSamplesDropTheBandsAndABreakKeepsNothing)
{
    ASSERT_EQ(run("create u 2501"), 0);
    makeSeries("X", pattern(2501));
    EXPECT_EQ(view(true, "X", {"o=big"}), errNone);
    EXPECT_FALSE(graphs.plots[0].hasBands());
    auto *big = dynamic_cast<Matrix *>(named("BIG"));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->columnCount(), 2);
    EXPECT_EQ(big->rowCount(), 2501);
    ASSERT_EQ(run("smpl 1 2500"), 0);
    EXPECT_EQ(view(true, "X", {"o=bands"}), errNone);
    EXPECT_TRUE(graphs.plots[0].hasBands());
    // A break while the bands are computed: no graph, no matrix.
    graphs.calls = 0;
    platform::requestBreak();
    bool shown = true;
    EXPECT_EQ(view(true, "X", {"o=broken"}, &shown), errUserBreak);
    (void)platform::takeBreakRequest();
    EXPECT_FALSE(shown);
    EXPECT_EQ(graphs.calls, 0);
    EXPECT_EQ(named("BROKEN"), nullptr);
}

TEST_F(DistributionPlotViewTest, TheDialogsAndTheirQuantileOptions)
{
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    ASSERT_EQ(run("create u 4"), 0);
    makeSeries("X", {4, 1, 3, 2});
    platform::TestDriver driver;
    // Options opened and cancelled: the method of the words (Tukey) stays.
    driver.scriptDialog("QQPLOT").check(1431, false).check(1432).press(159).press(1);
    driver.scriptDialog("QUANTOPTIONS").check(1428, false).check(1431).press(2);
    EXPECT_EQ(view(false, "X", {"q=t"}), errNone);
    ASSERT_EQ(graphs.plots.size(), 1u);
    EXPECT_EQ(plotLabels()[0], "X | Uniform Quantile | ");
    EXPECT_DOUBLE_EQ(graphs.plots[0].columns.column(1)[0], (1 - 1.0 / 3) / (4 + 1.0 / 3));
    // OK takes the dialog's method (Blom).
    driver.scriptDialog("QQPLOT").check(1431, false).check(1432).press(159).press(1);
    driver.scriptDialog("QUANTOPTIONS").check(1428, false).check(1431).press(1);
    EXPECT_EQ(view(false, "X", {}), errNone);
    EXPECT_DOUBLE_EQ(graphs.plots[0].columns.column(1)[0], (1 - 0.375) / 4.25);
    // The list chosen without names: the reason shown and the dialog again.
    std::string status;
    driver.scriptDialog("QQPLOT").check(1431, false).check(1434).press(1);
    driver.scriptDialog("QQPLOT")
        .then([&status](platform::Dialog &) { status = platform::statusText(); })
        .type(1435, "x")
        .press(1);
    EXPECT_EQ(view(false, "X", {}), errNone);
    EXPECT_EQ(status, "Please enter a list of series/groups");
    EXPECT_EQ(plotLabels()[0], "Quantile of X | Quantile of X | ");
    // CDFPLOT's dialog: survivor without standard errors; Cancel ends silently.
    driver.scriptDialog("DISTPLOT").check(1424, false).check(1426).check(1427, false).press(1);
    EXPECT_EQ(view(true, "X", {}), errNone);
    EXPECT_EQ(plotLabels()[0], "X |  | Empirical Survivor Function of X");
    EXPECT_FALSE(graphs.plots[0].hasBands());
    driver.scriptDialog("DISTPLOT").press(2);
    EXPECT_EQ(view(true, "X", {}), errSilent);
    driver.scriptDialog("QQPLOT").press(2);
    EXPECT_EQ(view(false, "X", {}), errSilent);
}

} // namespace
} // namespace zolvin
