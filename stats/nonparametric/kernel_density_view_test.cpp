// kernel_density_view_test.cpp: KDENSITY through the command level: option words, the
// automatic bandwidth, the saved matrix and its history line, and the failures.
#include "stats/nonparametric/kernel_density_view.h"

#include "command/command_interpreter.h"
#include "command/name_lookup.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/spec/graph_spec.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_views.h"
#include "stats/nonparametric/distribution_plots.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// What a graph layer was asked to draw: the plots as copies; no view is shown.
class RecordingDensityGraphs final : public GraphSpecHook {
public:
    // One entry is made per makeGraph call. The columns and labels are held as standard vectors
    // and strings, so a test can compare them after the GraphSpec has gone.
    struct Drawn {
        int specialKind = 0;       // the special-kind option (5 a stored XY line)
        bool legendHidden = false; // the legend option set to 0
        std::vector<std::vector<double>> columns;
        std::vector<std::string> labels; // of every column
        std::string title;
    };
    // Answering true gets the view past its first test; with false it would stop before reading
    // any option.
    bool drawsGraphs() const override { return true; }
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        // A single plot is expected to arrive as a plain graph, with its columns directly in the
        // spec and not in subgraphs.
        EXPECT_TRUE(spec.subgraphs.empty());
        Drawn made;
        // Options come as code and value pairs. One that is absent leaves the default of Drawn, so
        // legendHidden turns true only on an explicit legend value of 0.
        for (const auto &[code, value] : spec.options) {
            if (code == graphOptionSpecialKind)
                made.specialKind = value;
            if (code == graphOptionLegend && value == 0)
                made.legendHidden = true;
        }
        made.columns = spec.columns;
        for (const vstring &label : spec.names)
            made.labels.push_back(label.toStdString());
        if (!spec.titles.empty())
            made.title = spec.titles.front().text.toStdString();
        drawn.push_back(std::move(made));
        // A null graph without an error counts as success for the view. It spares the tests a real
        // view object and is why kdensity() expects null in every case.
        return nullptr;
    }
    std::vector<Drawn> drawn;
};

// Gives each test a fresh command session with the density view and the recording graph layer
// installed. The hooks receive pointers to members of the fixture, so TearDown must take them out
// before the fixture is destroyed.
class KernelDensityViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWorkfileNameLookup(&names);
        installKernelDensityView();
        installGraphSpecHook(&graphs);
        // The setting is global and outlives the test, so its old value is kept here and put back
        // in TearDown.
        savedAutoLabel = zolvinIni().autoLabel;
        zolvinIni().autoLabel = true;
    }
    void TearDown() override
    {
        // Only the dialog test turns these two flags on. They are reset here because TearDown runs
        // even after a failed ASSERT, and the next test must not meet a dialog.
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = false;
        zolvinIni().autoLabel = savedAutoLabel;
        clearViewBuilders();
        installGraphSpecHook(nullptr);
        installWorkfileNameLookup(nullptr);
        clearError();
        command_testing::uninstallCommandSession();
        clearError();
    }
    // Answers 0 when the command succeeds and otherwise the code of the error last shown, so
    // callers can compare one number.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(text.c_str())))
            return 0;
        return lastShownCommandErrorCode();
    }
    // The series is declared through the command level and then filled directly in its storage.
    // The values start at the first observation and must not outnumber the observations of the
    // workfile.
    static series *makeSeries(const char *name, const std::vector<double> &values)
    {
        EXPECT_EQ(run(std::string("series ") + name + " = na"), 0);
        auto *made =
            dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        std::copy(values.begin(), values.end(), made->storage());
        return made;
    }
    // Runs the view on the series with the option words; the error code it leaves.
    static int kdensity(const char *name, std::initializer_list<const char *> words)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        auto *source =
            dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        // The pointer is null on success and on failure alike, so the error code is the only sign
        // of the outcome. It is cleared afterwards because the view returns at once when an error
        // is already pending.
        EXPECT_EQ(kernelDensityView(*source, options), nullptr);
        const int code = errorCode();
        clearError();
        return code;
    }
    static series *seriesX()
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring("X"), 0, false));
    }
    // Null when no object has the name or when the object is not a matrix, so one check against
    // null covers both.
    static Matrix *matrixNamed(const char *name)
    {
        return dynamic_cast<Matrix *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }

    // Both members are declared here because SetUp installs their addresses; locals of SetUp would
    // be gone by the time a test body runs.
    command_testing::CurrentWorkfileNames names;
    RecordingDensityGraphs graphs;
    bool savedAutoLabel = false;
};

// Covers the branches that choose the spread: s when it is smaller, the scaled quartile range
// under an outlier, s again when that range is 0, and NA when both are 0.
TEST(KernelBandwidth, RuleOfThumbWithItsKernelFactors)
{
    // 1..10: s = sqrt(8.25), quartiles by p m: 2.5 and 7.5, IQR/1.34 = 3.7313...; s smaller.
    std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The mean is 5.5 and the squared deviations sum to 82.5, so dividing by n = 10 gives 8.25.
    // Dividing by n - 1 would give 9.17 and fail the checks.
    const double s = std::sqrt(8.25);
    const double base = 0.9 * s * std::pow(10.0, -0.2);
    EXPECT_NEAR(automaticKernelBandwidth(x, kernelNormal), base, 1e-14);
    EXPECT_NEAR(automaticKernelBandwidth(x, kernelEpanechnikov), 2.214 * base, 1e-13);
    EXPECT_NEAR(automaticKernelBandwidth(x, kernelCosinus), 2.288 * base, 1e-13);
    // A long tail: the IQR sets h0.
    std::vector<double> tail{1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
    // The 100 lifts s to about 28.6 but leaves the quartiles at 2.5 and 7.5, so 5 / 1.34 = 3.731
    // is the smaller and the bandwidth is about 2.119.
    EXPECT_NEAR(automaticKernelBandwidth(tail, kernelNormal),
                0.9 * (7.5 - 2.5) / 1.34 * std::pow(10.0, -0.2), 1e-12);
    // An IQR of 0 with a spread: s alone sets h0.
    std::vector<double> spike{5, 5, 5, 5, 5, 5, 5, 5, 5, 15};
    // Nine values of 5 and one of 15 have mean 6 and squared deviations 9 * 1 + 81 = 90, so s =
    // sqrt(90 / 10) = 3.
    EXPECT_NEAR(automaticKernelBandwidth(spike, kernelNormal),
                0.9 * 3.0 * std::pow(10.0, -0.2), 1e-12);
    // No spread: NA.
    std::vector<double> flat(8, 3.0);
    // Eight equal values leave no spread in either measure. Any result that is not a finite number
    // is accepted as NA.
    EXPECT_TRUE(std::isnan(automaticKernelBandwidth(flat, kernelNormal)) ||
                !std::isfinite(automaticKernelBandwidth(flat, kernelNormal)));
}

TEST(KernelDensityOptionWords, ParseAndCheck)
{
    // This test runs without the fixture, so it clears the global error state itself.
    clearError();
    KernelDensityOptions o;
    // The order is part of the test. "b=0.3" and the bare "b" must set different fields, and the
    // closing "k=z" and "-4" must leave the normal kernel and the 50 points from the earlier words
    // untouched.
    const std::vector<vstring> words{vstring("k=n"), vstring("b=0.3"), vstring("50"),
                                     vstring("x"), vstring("b"), vstring("o=dens"),
                                     vstring("k=z"), vstring("-4")};
    o.parse(words);
    EXPECT_TRUE(o.normal);
    EXPECT_FALSE(o.epanechnikov);
    EXPECT_TRUE(o.userBandwidth);
    EXPECT_EQ(o.bandwidthText, "0.3");
    EXPECT_EQ(o.pointsText, "50");
    EXPECT_TRUE(o.exact);
    EXPECT_FALSE(o.linearBinning);
    EXPECT_TRUE(o.bracket);
    EXPECT_EQ(o.matrixName, "dens");
    // Conversion evaluates the stored texts, so "50" and "0.3" must come out as the numbers 50 and
    // 0.3 with no error left behind.
    KernelOptions record;
    o.toKernelOptions(record);
    EXPECT_EQ(record.kernel, kernelNormal);
    EXPECT_EQ(record.kernelName, "Normal");
    EXPECT_EQ(record.gridPoints, 50);
    EXPECT_DOUBLE_EQ(record.bandwidth, 0.3);
    EXPECT_EQ(errorCode(), errNone);

    // The points just outside both ends, 0 and 10001, and a bandwidth at and below 0 are tried. An
    // empty bandwidth stands for a row that tests the points alone.
    struct Case {
        const char *points;
        const char *bandwidth;
        const char *reason;
    } cases[] = {
        {"0", "", "Number of grid points must be an integer between 1 and 10000"},
        {"10001", "", "Number of grid points must be an integer between 1 and 10000"},
        {"100", "0", "User-specified bandwidth must be a positive number"},
        {"100", "-1", "User-specified bandwidth must be a positive number"},
    };
    for (const Case &c : cases) {
        KernelDensityOptions bad;
        bad.pointsText = c.points;
        // True when the row's bandwidth string has at least one character, so only those rows
        // reach the bandwidth part of check().
        bad.userBandwidth = *c.bandwidth != 0;
        bad.bandwidthText = c.bandwidth;
        std::string reason;
        EXPECT_FALSE(bad.check(reason)) << c.points << " " << c.bandwidth;
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(bad.pointsText.empty() || bad.bandwidthText.empty());
        // No dialog is available here, so confirm() goes straight to its final check and reports
        // the batch error in place of the reason.
        EXPECT_FALSE(bad.confirm());
        EXPECT_EQ(errorCode(), errBatchMode);
        clearError();
    }
}

// Recomputes the estimate by hand for each saved matrix, so the grid range, the sample filter and
// the stored columns are tested together. The later steps reuse the same workfile and matrices, so
// their order matters.
TEST_F(KernelDensityViewTest, SavesGridAndDensitiesWithTheCommandInTheHistory)
{
    ASSERT_EQ(run("create u 40"), 0);
    std::vector<double> values(40);
    // A wave on a slow trend gives a spread of distinct values, so the automatic bandwidth used
    // further down exists.
    for (int i = 0; i < 40; ++i)
        values[i] = std::sin(0.7 * i) + 0.05 * i;
    makeSeries("X", values);
    EXPECT_EQ(kdensity("X", {"k=e", "b=0.3", "101", "x", "o=d1"}), errNone);
    Matrix *d1 = matrixNamed("D1");
    ASSERT_NE(d1, nullptr);
    ASSERT_EQ(d1->columnCount(), 2);
    ASSERT_EQ(d1->rowCount(), 101);
    // Mirrors what the view should build from the words: Epanechnikov widens the range by one
    // bandwidth, hence 0.3 at each end.
    KernelOptions record;
    record.kernel = kernelEpanechnikov;
    record.bandwidth = 0.3;
    record.gridPoints = 101;
    record.gridLow = *std::min_element(values.begin(), values.end()) - 0.3;
    record.gridHigh = *std::max_element(values.begin(), values.end()) + 0.3;
    Matrix expected;
    kernelDensityExact(values, expected, record);
    // Equality within a few units in the last place is a fair demand because both sides come from
    // kernelDensityExact with the same inputs.
    for (int j = 0; j < 101; ++j) {
        EXPECT_DOUBLE_EQ(d1->column(0)[j], expected.column(0)[j]);
        EXPECT_DOUBLE_EQ(d1->column(1)[j], expected.column(1)[j]);
    }
    EXPECT_NE(d1->lastHistoryLine().toStdString().find("x.kdensity(b=0.3,k=e)"),
              std::string::npos)
        << d1->lastHistoryLine().toStdString();

    // Bracket, normal kernel, automatic bandwidth: four columns, the grid widened by 2h.
    EXPECT_EQ(kdensity("X", {"k=n", "b", "50", "o=d3"}), errNone);
    Matrix *d3 = matrixNamed("D3");
    ASSERT_NE(d3, nullptr);
    EXPECT_EQ(d3->columnCount(), 4);
    EXPECT_EQ(d3->rowCount(), 50);
    // Computed from the full series, which matches the view as long as the sample covers all 40
    // observations and none is NA.
    const double h = automaticKernelBandwidth(values, kernelNormal);
    EXPECT_NEAR(d3->column(0)[0], *std::min_element(values.begin(), values.end()) - 2 * h,
                1e-12);
    EXPECT_NE(d3->lastHistoryLine().toStdString().find(",k=n,b)"), std::string::npos);
    // A later run replaces the matrix of the name; a series of the name is not replaced.
    EXPECT_EQ(kdensity("X", {"b=0.5", "20", "o=d3"}), errNone);
    // The same pointer shows that the matrix was refilled in place. Its shape drops from 4 by 50
    // to 2 by 20, so nothing of the bracket run may remain.
    EXPECT_EQ(matrixNamed("D3"), d3);
    EXPECT_EQ(d3->columnCount(), 2);
    EXPECT_EQ(d3->rowCount(), 20);
    // X is the source series itself. The name is taken by an object of another kind, so the save
    // is refused.
    EXPECT_EQ(kdensity("X", {"b=0.5", "o=x"}), errWrongType);

    // The current sample, gaps and NA values left out: observations 3 .. 9 and 21 .. 30.
    seriesX()->storage()[5] = naValue;
    ASSERT_EQ(run("smpl 3 10 21 30"), 0);
    EXPECT_EQ(kdensity("X", {"b=0.3", "x", "31", "o=part"}), errNone);
    std::vector<double> part;
    // Storage counts from 0, so observations 3 to 10 are indexes 2 to 9 and 21 to 30 are 20 to 29.
    // Index 5 was set to NA above, which leaves 7 + 10 = 17 values.
    for (int obs : {2, 3, 4, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29})
        part.push_back(values[obs]);
    // The record still holds the Epanechnikov kernel and bandwidth 0.3 from the first run; only
    // the grid changes. The command gives no K= word because that kernel is the default.
    record.gridPoints = 31;
    record.gridLow = *std::min_element(part.begin(), part.end()) - 0.3;
    record.gridHigh = *std::max_element(part.begin(), part.end()) + 0.3;
    kernelDensityExact(part, expected, record);
    Matrix *partial = matrixNamed("PART");
    ASSERT_NE(partial, nullptr);
    for (int j = 0; j < 31; ++j) {
        EXPECT_DOUBLE_EQ(partial->column(0)[j], expected.column(0)[j]);
        EXPECT_DOUBLE_EQ(partial->column(1)[j], expected.column(1)[j]);
    }
}

// Compares what reaches the graph layer with the saved matrix and counts the drawings, so it also
// shows which failures happen before a graph is made and which after.
TEST_F(KernelDensityViewTest, DrawsTheGridAgainstTheDensities)
{
    ASSERT_EQ(run("create u 40"), 0);
    std::vector<double> values(40);
    for (int i = 0; i < 40; ++i)
        values[i] = std::sin(0.7 * i) + 0.05 * i;
    makeSeries("X", values);
    // One bandwidth: in the title; the grid labelled by the series, the density line unlabelled;
    // the graph shows the numbers that the matrix keeps.
    EXPECT_EQ(kdensity("X", {"k=e", "b=0.3", "101", "o=d1"}), errNone);
    ASSERT_EQ(graphs.drawn.size(), 1u);
    const RecordingDensityGraphs::Drawn &one = graphs.drawn[0];
    // A density: a stored XY line with its legend shown.
    EXPECT_EQ(one.specialKind, 5);
    EXPECT_FALSE(one.legendHidden);
    EXPECT_EQ(one.title, "Kernel Density (Epanechnikov, h = 0.3000)");
    EXPECT_EQ(one.labels, (std::vector<std::string>{"X", ""}));
    const Matrix *d1 = matrixNamed("D1");
    ASSERT_NE(d1, nullptr);
    ASSERT_EQ(one.columns.size(), 2u);
    // Exact equality is expected because the graph and the matrix are filled from the same
    // columns, with no second estimate.
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(one.columns[c].begin(), one.columns[c].end(), d1->column(c).begin(),
                               d1->column(c).end()));

    // A bracket: the three lines labelled by 0.5h, h and 1.5h; no bandwidth in the title.
    EXPECT_EQ(kdensity("X", {"k=n", "b=0.2", "b", "30"}), errNone);
    ASSERT_EQ(graphs.drawn.size(), 2u);
    const RecordingDensityGraphs::Drawn &bracket = graphs.drawn[1];
    // A bracket has three bandwidths, so the title closes right after the kernel name and the
    // labels carry the numbers, 0.5, 1 and 1.5 times 0.2.
    EXPECT_EQ(bracket.title, "Kernel Density (Normal)");
    EXPECT_EQ(bracket.labels,
              (std::vector<std::string>{"X", "h = 0.1000", "h = 0.2000", "h = 0.3000"}));
    EXPECT_EQ(bracket.columns.size(), 4u);

    // A series named by O= keeps its name: the graph is drawn and error 83 stays pending.
    EXPECT_EQ(kdensity("X", {"b=0.3", "o=x"}), errWrongType);
    // The count rises although the save fails, because the graph is made before the matrix is
    // stored.
    EXPECT_EQ(graphs.drawn.size(), 3u);

    // Without a graph layer the view answers 950 naming the graph and keeps nothing.
    installGraphSpecHook(nullptr);
    auto *x = seriesX();
    const std::vector<vstring> words{vstring("b=0.3"), vstring("o=none")};
    // Called directly and not through kdensity(), which would clear the error before its text
    // could be read.
    EXPECT_EQ(kernelDensityView(*x, words), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_NE(std::string(errorMessageText().text()).find("Kernel density graph"),
              std::string::npos);
    clearError();
    EXPECT_EQ(matrixNamed("NONE"), nullptr);
    EXPECT_EQ(graphs.drawn.size(), 3u);
}

TEST_F(KernelDensityViewTest, ConstantSeriesAndBadOptions)
{
    ASSERT_EQ(run("create u 10"), 0);
    makeSeries("FLAT", std::vector<double>(10, 4.0));
    auto *flat = dynamic_cast<series *>(currentWorkfile()->findObject(vstring("FLAT"), 0, false));
    // With no options the bandwidth is automatic, and ten equal values give none, so the view
    // stops before it estimates anything.
    EXPECT_EQ(kernelDensityView(*flat, {}), nullptr);
    EXPECT_EQ(errorCode(), errZeroVariance);
    EXPECT_NE(std::string(errorMessageText().text())
                  .find("Data have zero variance or automatic bandwidth cannot be computed"),
              std::string::npos)
        << errorMessageText().text();
    clearError();
    // A user bandwidth estimates around the single value on [v - h, v + h] ([v - 2h, v + 2h]).
    EXPECT_EQ(kdensity("FLAT", {"b=1", "21", "o=e1"}), errNone);
    EXPECT_EQ(kdensity("FLAT", {"b=1", "k=n", "21", "o=n1"}), errNone);
    ASSERT_NE(matrixNamed("E1"), nullptr);
    ASSERT_NE(matrixNamed("N1"), nullptr);
    // The 21 points have indexes 0 to 20, so these are the two ends of the grid: 4 - 1 and 4 + 1
    // for Epanechnikov, 4 - 2 and 4 + 2 for the normal kernel.
    EXPECT_EQ(matrixNamed("E1")->column(0)[0], 3.0);
    EXPECT_EQ(matrixNamed("E1")->column(0)[20], 5.0);
    EXPECT_EQ(matrixNamed("N1")->column(0)[0], 2.0);
    EXPECT_EQ(matrixNamed("N1")->column(0)[20], 6.0);
    // A word that is not a positive integer is ignored (0 leaves 100 points); 10001 points
    // and a bandwidth that is not positive fail the check: error 80 in a program.
    const struct {
        std::initializer_list<const char *> words;
        int code;
    } cases[] = {{{"b=1", "0", "o=dens"}, errNone},
                 {{"b=1", "10001", "o=bad"}, errBatchMode},
                 {{"b=0", "o=bad"}, errBatchMode},
                 {{"b=-2", "o=bad"}, errBatchMode}};
    // The second word is printed on failure because it tells most of the rows apart.
    for (const auto &c : cases)
        EXPECT_EQ(kdensity("FLAT", c.words), c.code) << *(c.words.begin() + 1);
    ASSERT_NE(matrixNamed("DENS"), nullptr);
    EXPECT_EQ(matrixNamed("DENS")->rowCount(), 100);
    // The three rejected runs end in confirm(), long before the save, so the name was never given.
    EXPECT_EQ(matrixNamed("BAD"), nullptr);
}

// Drives the loop in confirm() through one refused and one accepted round, then through Cancel.
TEST_F(KernelDensityViewTest, TheDialogOpensAgainUntilTheOptionsPass)
{
    // Both flags are set so that confirm() takes its dialog branch; the other tests run with them
    // off.
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    ASSERT_EQ(run("create u 30"), 0);
    std::vector<double> values(30);
    for (int i = 0; i < 30; ++i)
        values[i] = std::cos(0.4 * i) + 0.02 * i;
    makeSeries("W", values);
    platform::TestDriver driver;
    // First: 0 points; the dialog comes back with the field emptied and the reason shown.
    std::string shownPoints = "unset";
    std::string status;
    // The scripts are queued before the view runs. This one types 0 into the points field and
    // presses OK, which check() must refuse.
    driver.scriptDialog("KERNELDENSITY").type(1448, "0").press(1);
    // The callback reads the field and the status line before anything is typed, so it sees what
    // the refused round left. Epanechnikov is then unchecked by hand because each radio has its
    // own flag, and toKernelOptions() would prefer it to normal if both stayed on.
    driver.scriptDialog("KERNELDENSITY")
        .then([&](platform::Dialog &dialog) {
            shownPoints = dynamic_cast<platform::Edit *>(dialog.control(1448))->text();
            status = platform::statusText();
        })
        .check(1438, false)
        .check(1436)
        .type(1448, "25")
        .type(1498, "wd")
        .press(1);
    // The bandwidth given as a word must survive both rounds, since neither script touches that
    // field.
    EXPECT_EQ(kdensity("W", {"b=0.5"}), errNone);
    EXPECT_EQ(shownPoints, "");
    EXPECT_EQ(status, "Number of grid points must be an integer between 1 and 10000");
    Matrix *saved = matrixNamed("WD");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->rowCount(), 25);
    // The normal kernel widens the grid by 2h.
    EXPECT_NEAR(saved->column(0)[0], *std::min_element(values.begin(), values.end()) - 1.0,
                1e-12);
    EXPECT_NE(saved->lastHistoryLine().toStdString().find("w.kdensity(b=0.5,k=n)"),
              std::string::npos);
    // Cancel ends silently.
    driver.scriptDialog("KERNELDENSITY").press(2);
    EXPECT_EQ(kdensity("W", {}), errSilent);
}

} // namespace
} // namespace zolvin
