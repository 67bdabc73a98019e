// nonparametric_fit_views_test.cpp: LINEFIT, KERFIT and NNFIT on R's cars data against R
// (testdata/cars_fits.R: lm, lowess, KernSmooth's locpoly, weighted lm on the grid and the
// transcription of the local regression steps): the saved series, their label lines, the
// titles and plotted columns, and the option checks.
#include "stats/nonparametric/nonparametric_fit_views.h"

#include "command/command_interpreter.h"
#include "command/name_lookup.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/spec/graph_spec.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/nonparametric/nonparametric_fit_testing.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// What the graph layer was asked to draw.
class RecordingFitGraphs final : public GraphSpecHook {
public:
    // Holds copies instead of a reference to the spec, so a test can inspect them after the view
    // has returned. An untitled request leaves title empty and titlePoints at 0.
    struct Drawn {
        int graphType = 0;
        int specialKind = 0;
        std::vector<std::vector<double>> columns;
        std::vector<std::string> labels;
        std::string title;
        double titlePoints = 0;
        std::array<double, 2> frame{0, 0};
        std::vector<GraphSpec::SeriesStyle> styles;
    };
    bool drawsGraphs() const override { return true; }
    // Records the request and returns null, so no graph object is made; fit() accordingly expects
    // a null result from the view.
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        Drawn made;
        made.graphType = spec.graphType;
        // The options are code and value pairs: without the special kind code the field stays 0,
        // and if the code came twice the later value would win.
        for (const auto &[code, value] : spec.options)
            if (code == graphOptionSpecialKind)
                made.specialKind = value;
        made.columns = spec.columns;
        for (const vstring &label : spec.names)
            made.labels.push_back(label.toStdString());
        // Only the first title is kept. The check is needed because front() on an empty list is
        // undefined.
        if (!spec.titles.empty()) {
            made.title = spec.titles.front().text.toStdString();
            made.titlePoints = spec.titles.front().points;
        }
        made.frame = spec.frameSize;
        made.styles = spec.styles;
        // Requests accumulate in call order, so a test that runs several fits clears the list
        // before it counts or reads the next graph.
        drawn.push_back(std::move(made));
        return nullptr;
    }
    std::vector<Drawn> drawn;
};

using FitView = viewObject *(*)(series_list &, std::span<const vstring>);

// Gives each test a fresh 50-observation workfile with SPEED, DIST and the group G of both, in
// that order: X is the first member and Y the second. The tests call the view functions directly
// through fit() and then look at the saved series, the recorded graphs and the error detail.
class FitViewTest : public ::testing::Test {
protected:
    // The command session and the object commands are installed first because the create, series
    // and group commands below run through them.
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWorkfileNameLookup(&names);
        installNonparametricFitViews();
        installGraphSpecHook(&graphs);
        // The setting outlives the fixture, so its old value is kept for TearDown before it is
        // switched on.
        savedAutoLabel = zolvinIni().autoLabel;
        zolvinIni().autoLabel = true;
        ASSERT_EQ(run("create u 50"), 0);
        makeSeries("SPEED", carsColumn(0));
        makeSeries("DIST", carsColumn(1));
        ASSERT_EQ(run("group g speed dist"), 0);
    }
    void TearDown() override
    {
        // Only the dialog test sets these two flags. Resetting them here also covers a test that
        // stops early at a failed assertion.
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = false;
        zolvinIni().autoLabel = savedAutoLabel;
        clearViewBuilders();
        // The graph hook and the name lookup point at members of this fixture, so both are removed
        // before the fixture is destroyed.
        installGraphSpecHook(nullptr);
        installWorkfileNameLookup(nullptr);
        clearError();
        command_testing::uninstallCommandSession();
        clearError();
    }
    // Returns 0 on success, otherwise the code of the last error shown, so a setup failure prints
    // its code in the assertion.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(text.c_str())))
            return 0;
        return lastShownCommandErrorCode();
    }
    // Creates the series by command, filled with NA, and then writes the values straight into its
    // storage. The copy does no range check, so values must not be longer than the workfile's 50
    // observations.
    static void makeSeries(const char *name, const std::vector<double> &values)
    {
        ASSERT_EQ(run(std::string("series ") + name + " = na"), 0);
        auto *made = named<series>(name);
        std::copy(values.begin(), values.end(), made->storage());
    }
    // Gives null both when no object has the name and when the object is of another type, since
    // dynamic_cast passes null through.
    template <typename T> static T *named(const char *name)
    {
        return dynamic_cast<T *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Runs the view on the group with the option words: the error code it leaves (the detail
    // in `detail`).
    int fit(FitView view, std::initializer_list<const char *> words, const char *group = "G")
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        // The group must exist, since it is dereferenced unchecked. EXPECT is used because the
        // ASSERT macros return without a value and cannot stand in a function returning int.
        EXPECT_EQ(view(*named<series_list>(group), options), nullptr);
        // Code and detail are read before clearError() wipes them; clearing lets the next call
        // start without a pending error.
        const int code = errorCode();
        detail = errorDetail().toStdString();
        clearError();
        return code;
    }
    // The values of a series at the 50 observations.
    static std::vector<double> values(const char *name)
    {
        const series *s = named<series>(name);
        // A missing series gives an empty vector, which relativeError() then turns into a failure
        // through its size check.
        return s ? std::vector<double>(s->storage(), s->storage() + 50) : std::vector<double>();
    }
    static std::string history(const char *name)
    {
        const series *s = named<series>(name);
        return s ? s->lastHistoryLine().toStdString() : std::string();
    }
    // The largest relative difference of a series from a reference case.
    static double relativeError(const char *name, const char *reference)
    {
        const std::vector<double> got = values(name);
        const std::vector<double> want = carsReference(reference);
        // Infinity fails any tolerance check. Without the test for an empty reference, a missing
        // series and an empty reference would compare as equal with error 0.
        if (got.size() != want.size() || want.empty())
            return INFINITY;
        double worst = 0;
        // Each difference is divided by the reference value, so 2.02 against 2.0 counts as 0.01.
        // The reference must therefore have no zeros.
        for (std::size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::fabs(got[i] - want[i]) / std::fabs(want[i]));
        return worst;
    }

    command_testing::CurrentWorkfileNames names;
    RecordingFitGraphs graphs;
    bool savedAutoLabel = false;
    // Belongs to the latest fit() call only; the next call overwrites it.
    std::string detail;
};

TEST_F(FitViewTest, LineFitsAgainstLm)
{
    struct Case {
        std::initializer_list<const char *> words;
        const char *reference;
        const char *title;
        const char *history;
    };
    // yb=0 and yl share one reference, as both take the log of Y, and powers of 1 must leave the
    // plain line unchanged. The m= word comes back as i= in the label line, and degree 1 is not
    // named in the title.
    const Case cases[] = {
        {{"s=fit"}, "lm_1", "DIST vs. SPEED", "g.linefit(s=fit)"},
        {{"xd=3", "s=fit"},
         "lm_3",
         "DIST vs. Polynomial (degree=3) of SPEED",
         "g.linefit(xd=3,s=fit)"},
        {{"yb=0", "s=fit"}, "lm_log", "Log DIST vs. SPEED", "g.linefit(yb=0,s=fit)"},
        {{"yl", "s=fit"}, "lm_log", "Log DIST vs. SPEED", "g.linefit(yl,s=fit)"},
        {{"yp=1", "xp=1", "s=fit"}, "lm_1", "DIST vs. SPEED", "g.linefit(yp=1,xp=1,s=fit)"},
        {{"m=2", "s=fit"}, "robust_poly_1_2", "DIST vs. SPEED (iters = 2)", "g.linefit(i=2,s=fit)"},
        {{"xd=3", "m=2", "s=fit"},
         "robust_poly_3_2",
         "DIST vs. Polynomial (degree=3) of SPEED (iters = 2)",
         "g.linefit(xd=3,i=2,s=fit)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.history);
        // Cleared for each case so that the size check below counts this fit's graph alone. FIT
        // itself is overwritten from case to case.
        graphs.drawn.clear();
        ASSERT_EQ(fit(lineFitView, c.words), errNone);
        EXPECT_LT(relativeError("FIT", c.reference), 1e-12);
        // Searches for the command within the label line, so other text around it does not matter.
        EXPECT_NE(history("FIT").find(c.history), std::string::npos) << history("FIT");
        ASSERT_EQ(graphs.drawn.size(), 1u);
        EXPECT_EQ(graphs.drawn[0].title, c.title);
    }
    // lm(dist ~ poly(speed, 3, raw = TRUE)) at speed 4 (observation 1).
    ASSERT_EQ(fit(lineFitView, {"xd=3", "s=fit"}), errNone);
    // Index 0 is observation 1. The literal checks the fit independently of the reference file.
    EXPECT_NEAR(values("FIT")[0], 2.76098084161, 1e-10);
}

TEST_F(FitViewTest, TheGraphIsTheScatterWithTheSavedFitInAscendingX)
{
    ASSERT_EQ(fit(nearestNeighborFitView, {"s=lw"}), errNone);
    ASSERT_EQ(graphs.drawn.size(), 1u);
    const RecordingFitGraphs::Drawn &g = graphs.drawn[0];
    EXPECT_EQ(g.graphType, graphTypeXYLineStored);
    EXPECT_EQ(g.specialKind, 5);
    EXPECT_EQ(g.frame[0], 3.0);
    EXPECT_EQ(g.frame[1], 3.0);
    EXPECT_EQ(g.titlePoints, 12.0);
    EXPECT_EQ(g.title, "LOESS Fit (degree = 1, span =0.3000)");
    ASSERT_EQ(g.labels.size(), 3u);
    EXPECT_EQ(g.labels[0], "SPEED");
    EXPECT_EQ(g.labels[1], "DIST");
    EXPECT_EQ(g.labels[2], "");
    // Stops the test here if styles are missing, because entries 0 and 1 are read next.
    ASSERT_GE(g.styles.size(), 2u);
    EXPECT_EQ(g.styles[0].linePattern, 0x80); // Y as symbols
    EXPECT_EQ(g.styles[1].colour, 255);       // the fit as a red line
    EXPECT_EQ(g.styles[1].symbol, 0x80);
    EXPECT_EQ(g.styles[1].width, 0.75);
    // Columns in ascending speed; each (X, Y, fit) row is an observation's, the fit the saved
    // series' value there.
    ASSERT_EQ(g.columns.size(), 3u);
    EXPECT_TRUE(std::is_sorted(g.columns[0].begin(), g.columns[0].end()));
    const std::vector<double> speed = carsColumn(0);
    const std::vector<double> dist = carsColumn(1);
    const std::vector<double> saved = values("LW");
    for (std::size_t row = 0; row < 50; ++row) {
        // The view has reordered the rows, so each is looked up among the observations instead of
        // by index. The comparison is exact on purpose: the plotted fit must be the saved value
        // itself, not a recomputed one. Matching X, Y and fit together keeps repeated speeds
        // apart.
        bool found = false;
        for (std::size_t obs = 0; obs < 50 && !found; ++obs)
            found = speed[obs] == g.columns[0][row] && dist[obs] == g.columns[1][row] &&
                    saved[obs] == g.columns[2][row];
        EXPECT_TRUE(found) << row;
    }
    // The default is subsampling with 100 points: the script's delta = 21/99 case.
    EXPECT_LT(relativeError("LW", "loess_1_15_0_0.21212121212121213"), 1e-13);
}

TEST_F(FitViewTest, LineFitFailures)
{
    // Degree 26 or empty: the batch check fails with its detail.
    for (auto words : {std::initializer_list<const char *>{"xd=26"}, {"xd="}, {"yb=abc"}}) {
        EXPECT_EQ(fit(lineFitView, words), errBatchMode);
        EXPECT_EQ(detail, "Regression scatterplot options may be invalid.");
    }
    // One member.
    ASSERT_EQ(run("group one speed"), 0);
    // The group ONE serves twice: here as input with too few series, and below as a save name
    // already taken by an object that is not a series.
    EXPECT_EQ(fit(lineFitView, {}, "ONE"), errTooFewSeries);
    // The name of another kind of object (the group).
    EXPECT_EQ(fit(lineFitView, {"s=one"}), errWrongType);
    EXPECT_EQ(fit(nearestNeighborFitView, {"s=one"}), errWrongType);
    EXPECT_EQ(fit(kernelFitView, {"s=one"}), errWrongType);
}

TEST_F(FitViewTest, ObservationsWithNAAreNeitherFittedNorWritten)
{
    // Observation 3 of DIST missing: the line of the other 49, and FIT keeps its old value 7
    // there. lm(dist ~ speed, cars[-3, ]): intercept -17.8584..., checked as the slope from
    // two fitted values against the hand formula of the 49 points.
    ASSERT_EQ(run("series fit = 7"), 0);
    // Storage counts from 0, so index 2 is observation 3.
    named<series>("DIST")->storage()[2] = naValue;
    ASSERT_EQ(fit(lineFitView, {"s=fit"}), errNone);
    const std::vector<double> got = values("FIT");
    EXPECT_EQ(got[2], 7.0);
    std::vector<double> speed = carsColumn(0);
    std::vector<double> dist = carsColumn(1);
    // The same position is removed from both vectors; otherwise the later speeds and distances
    // would no longer pair up.
    speed.erase(speed.begin() + 2);
    dist.erase(dist.begin() + 2);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < speed.size(); ++i) {
        sx += speed[i];
        sy += dist[i];
        sxx += speed[i] * speed[i];
        sxy += speed[i] * dist[i];
    }
    const double m = static_cast<double>(speed.size());
    // Least squares from the raw sums of the 49 remaining points: the centred cross product over
    // the centred sum of squares.
    const double slope = (sxy - sx * sy / m) / (sxx - sx * sx / m);
    const double intercept = (sy - slope * sx) / m;
    // Observations 1 and 50 have speeds 4 and 25. Agreement at two different speeds fixes both the
    // intercept and the slope.
    EXPECT_NEAR(got[0], intercept + slope * 4.0, 1e-10);
    EXPECT_NEAR(got[49], intercept + slope * 25.0, 1e-10);
}

TEST_F(FitViewTest, NearestNeighbourFitsAgainstLowess)
{
    // A span of 0.3 over 50 observations gives 15 neighbours. The word x selects the exact method
    // instead of the default subsampling, so the result can be held against lowess with delta 0.
    ASSERT_EQ(fit(nearestNeighborFitView, {"b=0.3", "x", "s=lw"}), errNone);
    EXPECT_LT(relativeError("LW", "lowess_0"), 1e-12);
    EXPECT_NEAR(values("LW")[0], 5.65868492524, 1e-10);
    EXPECT_NEAR(values("LW")[2], 13.1210814379, 1e-10);
    EXPECT_NE(history("LW").find("g.nnfit(b=0.3,d=1,s=lw)"), std::string::npos);

    // The fit above has already recorded a graph, which would make the count below 2.
    graphs.drawn.clear();
    ASSERT_EQ(fit(nearestNeighborFitView, {"b=0.3", "m=3", "x", "s=lw3"}), errNone);
    EXPECT_LT(relativeError("LW3", "lowess_3"), 1e-12);
    EXPECT_NE(history("LW3").find("g.nnfit(b=0.3,d=1,i=3,s=lw3)"), std::string::npos);
    ASSERT_EQ(graphs.drawn.size(), 1u);
    EXPECT_EQ(graphs.drawn[0].title, "LOESS Fit (degree = 1, span =0.3000, iters = 3)");

    // Degrees 0 and 2, and a span so small that one neighbour remains (k = 1).
    ASSERT_EQ(fit(nearestNeighborFitView, {"d=0", "x", "s=l0"}), errNone);
    EXPECT_LT(relativeError("L0", "loess_0_15_0_0"), 1e-13);
    ASSERT_EQ(fit(nearestNeighborFitView, {"d=2", "m=2", "x", "s=l2"}), errNone);
    EXPECT_LT(relativeError("L2", "loess_2_15_2_0"), 1e-12);
    // 0.001 * 50 is 0.05, less than one observation, yet the reference has one neighbour: the
    // count must not fall to 0.
    ASSERT_EQ(fit(nearestNeighborFitView, {"b=0.001", "x", "s=l1"}), errNone);
    EXPECT_LT(relativeError("L1", "loess_1_1_0_0"), 1e-13);
}

TEST_F(FitViewTest, NearestNeighbourTitlesAndChecks)
{
    struct Case {
        std::initializer_list<const char *> words;
        const char *title;
    };
    // A bare s asks for symmetric neighbours, whereas s=name saves the fit. The word u changes the
    // leading words of the title, and iterations appear there only when m is given.
    const Case titles[] = {
        {{"u"}, "Nearest Neighbor Fit (degree = 1, span =0.3000)"},
        {{"s", "d=2"}, "LOESS Fit (degree = 2, span =0.3000, symmetric)"},
        {{"b=0.5", "x", "m=1"}, "LOESS Fit (degree = 1, span =0.5000, iters = 1)"},
    };
    for (const Case &c : titles) {
        graphs.drawn.clear();
        ASSERT_EQ(fit(nearestNeighborFitView, c.words), errNone) << c.title;
        ASSERT_EQ(graphs.drawn.size(), 1u);
        EXPECT_EQ(graphs.drawn[0].title, c.title);
    }
    // Bracket: three fits, the spans on the legend, the series _L, _M, _H.
    graphs.drawn.clear();
    // A bare b brackets the default span 0.3 with 0.5 and 1.5 times its value: 0.15, 0.30 and
    // 0.45. As the spans move to the legend, the title no longer names one.
    ASSERT_EQ(fit(nearestNeighborFitView, {"b", "s=nb"}), errNone);
    ASSERT_EQ(graphs.drawn.size(), 1u);
    EXPECT_EQ(graphs.drawn[0].title, "LOESS Fit (degree = 1)");
    EXPECT_EQ(graphs.drawn[0].labels, (std::vector<std::string>{"SPEED", "DIST", "span =0.1500",
                                                                "span =0.3000", "span =0.4500"}));
    // The middle fit uses the default span, so it must match the same reference as an unbracketed
    // default fit.
    EXPECT_LT(relativeError("NB_M", "loess_1_15_0_0.21212121212121213"), 1e-13);
    EXPECT_NE(named<series>("NB_L"), nullptr);
    // The label line of the _H series still gives the centre span 0.3, not its own 0.45; the word
    // b and the suffixed name tell the fits apart.
    EXPECT_NE(history("NB_H").find("g.nnfit(b=0.3,d=1,b,s=nb_h)"), std::string::npos);

    // Symmetric neighbours: the rows of equal X are ordered by Y.
    graphs.drawn.clear();
    ASSERT_EQ(fit(nearestNeighborFitView, {"s"}), errNone);
    // at(0) throws if nothing was drawn, which fails the test instead of reading past the end. The
    // reference is used up before the next fit can add to the list and move its elements.
    const auto &columns = graphs.drawn.at(0).columns;
    for (std::size_t row = 1; row < 50; ++row)
        if (columns[0][row] == columns[0][row - 1])
            EXPECT_LE(columns[1][row - 1], columns[1][row]) << row;

    // The checks.
    struct Failure {
        std::initializer_list<const char *> words;
    };
    // b=2 is refused here without x, while b=1.5 with x passes at the end of this test. The other
    // words cover a zero or unreadable span, too many or missing iterations, too high a degree and
    // too large a bare number.
    const Failure failures[] = {{{"b=2"}}, {{"b=0"}},  {{"b=abc", "x"}}, {{"m=1001"}},
                                {{"m="}},  {{"d=26"}}, {{"20000"}}};
    for (const Failure &f : failures) {
        EXPECT_EQ(fit(nearestNeighborFitView, f.words), errBatchMode) << *f.words.begin();
        EXPECT_EQ(detail, "Local regression scatterplot options may be invalid.");
    }
    // A span above 1 with the exact method uses all observations: the global weighted line
    // there equals the k = 50 case.
    ASSERT_EQ(fit(nearestNeighborFitView, {"b=1.5", "x", "s=all"}), errNone);
    EXPECT_LT(relativeError("ALL", "loess_1_50_0_0"), 1e-12);
}

TEST_F(FitViewTest, KernelFitsAgainstTheGridFits)
{
    // The default: Epanechnikov, binned, local linear, h = 0.15 * 21.
    graphs.drawn.clear();
    ASSERT_EQ(fit(kernelFitView, {"s=kf"}), errNone);
    EXPECT_NE(history("KF").find("g.kernfit(b=3.15,k=e,d=1,s=kf)"), std::string::npos)
        << history("KF");
    ASSERT_EQ(graphs.drawn.size(), 1u);
    EXPECT_EQ(graphs.drawn[0].title, "Kernel Fit (Epanechnikov, h=3.1500)");

    // The tolerance is part of the case because the digits reached depend on how the reference
    // itself was computed.
    struct Case {
        std::initializer_list<const char *> words;
        const char *reference;
        double tolerance;
    };
    // Words left out take the defaults seen in the label line above: Epanechnikov, degree 1 and h
    // = 3.15. So locpoly_n_1 needs no d=1, and x alone switches from binned to exact.
    const Case cases[] = {
        {{"s=kf"}, "kernel_binned", 1e-12},
        // The quadratic: the moments solved by Cholesky against R's QR, 12 digits agree.
        {{"d=2", "s=kf"}, "kernel_binned_d2", 1e-11},
        {{"x", "s=kf"}, "kernel_exact", 1e-10},
        {{"x", "d=0", "s=kf"}, "kernel_exact_d0", 1e-10},
        {{"x", "d=3", "s=kf"}, "kernel_exact_d3", 1e-10},
        {{"k=n", "b=1.72", "22", "d=0", "s=kf"}, "locpoly_n_0", 1e-12},
        {{"k=n", "b=1.72", "22", "s=kf"}, "locpoly_n_1", 1e-12},
        {{"k=n", "b=1.72", "22", "d=2", "s=kf"}, "locpoly_n_2", 1e-12},
        // locpoly solves the cubic's moments uncentred: 11 digits agree.
        {{"k=n", "b=1.72", "22", "d=3", "s=kf"}, "locpoly_n_3", 1e-10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        ASSERT_EQ(fit(kernelFitView, c.words), errNone);
        EXPECT_LT(relativeError("KF", c.reference), c.tolerance);
    }
    // The loop left one graph per case, so without this at(0) would return the first case's graph.
    graphs.drawn.clear();
    ASSERT_EQ(fit(kernelFitView, {"x", "d=3"}), errNone);
    EXPECT_EQ(graphs.drawn.at(0).title, "Kernel Fit (Epanechnikov, h=3.1500, degree = 3)");

    // Bracket: FIT_L, FIT_M and FIT_H, the bandwidths on the legend.
    graphs.drawn.clear();
    // The default h of 3.15 is bracketed by 0.5 and 1.5 times its value: 1.575 and 4.725.
    ASSERT_EQ(fit(kernelFitView, {"b", "x", "s=fit"}), errNone);
    // The middle bandwidth is the default one, so FIT_M must equal the unbracketed exact fit. The
    // outer two are only checked to exist.
    EXPECT_LT(relativeError("FIT_M", "kernel_exact"), 1e-10);
    EXPECT_NE(named<series>("FIT_L"), nullptr);
    EXPECT_NE(named<series>("FIT_H"), nullptr);
    EXPECT_EQ(graphs.drawn.at(0).title, "Kernel Fit (Epanechnikov)");
    EXPECT_EQ(graphs.drawn.at(0).labels,
              (std::vector<std::string>{"SPEED", "DIST", "h =1.5750", "h =3.1500", "h =4.7250"}));

    // The checks.
    for (auto words : {std::initializer_list<const char *>{"d=26"}, {"d="}, {"b=-1"}}) {
        EXPECT_EQ(fit(kernelFitView, words), errBatchMode) << *words.begin();
        EXPECT_EQ(detail, "Kernel regression scatterplot options may be invalid.");
    }
}

// With X constant at 3 the range is 0, so the default rule gives h = 0.15 * 0 = 0. The label line
// must show 1e-06 instead, and the fit must still end without error.
TEST_F(FitViewTest, KernelFitOfEqualXUsesTheSmallestBandwidth)
{
    ASSERT_EQ(run("series cx = 3"), 0);
    ASSERT_EQ(run("group gc cx dist"), 0);
    ASSERT_EQ(fit(kernelFitView, {"x", "s=kc"}, "GC"), errNone);
    EXPECT_NE(history("KC").find("gc.kernfit(b=1e-06,k=e,d=1,s=kc)"), std::string::npos)
        << history("KC");
}

// The error concerns the graph alone: FIT must already hold the full line when the view reports
// it, which shows that the series is saved even if drawing fails.
TEST_F(FitViewTest, WithoutAGraphLayerTheSeriesAreSavedAndTheGraphIsNotAvailable)
{
    installGraphSpecHook(nullptr);
    EXPECT_EQ(fit(lineFitView, {"s=fit"}), errNotAvailable);
    EXPECT_LT(relativeError("FIT", "lm_1"), 1e-12);
}

TEST_F(FitViewTest, TheDialogOpensAgainUntilTheOptionsPass)
{
    // The view is called without option words below, so with these flags on it takes its options
    // from the dialog.
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    // The starting values differ from the expected ones, so the checks after the call also fail if
    // a callback never ran.
    std::string shownDegree = "unset";
    std::string status;
    bool iterationsEnabled = true;
    // The two scripts answer successive openings in this order. The first types degree 30, above
    // the limit of 25, so the view must refuse it and open the dialog again.
    driver.scriptDialog("FITOPTIONS")
        .then([&](platform::Dialog &dialog) {
            iterationsEnabled = dialog.control(1459)->isEnabled();
        })
        .check(1469, false)
        .check(1474)
        .type(1456, "30")
        .press(1);
    driver.scriptDialog("FITOPTIONS")
        .then([&](platform::Dialog &dialog) {
            // Read on the second opening, before anything is typed: the refused degree must be
            // gone and the status line must name the allowed range.
            shownDegree = dynamic_cast<platform::Edit *>(dialog.control(1456))->text();
            status = platform::statusText();
        })
        .type(1456, "3")
        .type(1483, "fit")
        .press(1);
    // One call covers both openings and ends without error, because the second script gives degree
    // 3 and the save name fit.
    EXPECT_EQ(fit(lineFitView, {}), errNone);
    EXPECT_FALSE(iterationsEnabled);
    EXPECT_EQ(shownDegree, "");
    EXPECT_EQ(status, "Degree of polynomial must be between 0 and 25");
    EXPECT_LT(relativeError("FIT", "lm_3"), 1e-12);
    // Leaving the dialog with button 2 must end the view with errSilent, not with errNone or an
    // options error.
    driver.scriptDialog("LOCALREGRESSION").press(2);
    EXPECT_EQ(fit(nearestNeighborFitView, {}), errSilent);
}

} // namespace
} // namespace zolvin
