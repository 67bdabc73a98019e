// pool_views_test.cpp: the pool's views on the Grunfeld data: representations (golden text by
// hand, values from plm), the residual table, graphs and matrices (plm's within residuals), the
// Wald test (plm's t statistic squared), the stacked spreadsheet, the descriptive statistics
// (R on the stacked values, system/testdata/pool_views_reference.R) and the identifier screen.
#include "system/pool_views.h"

#include "core/objects/object_list.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "output/table.h"
#include "series/series.h"
#include "system/pool_codes.h"
#include "system/pool_test_fixture_internal.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using namespace pool_testing;

// Checks the pool's views against reference numbers from R and against hand-written texts. The
// fixture loads a second reference file on top of the Grunfeld series and offers helpers that read
// table cells as numbers or as trimmed text. Tests of estimate-based views first run ls on a fresh
// pool, while those of the statistics, the stacked sheet and the identifier screen need no
// estimation. Views come back as raw pointers, so the tests take them into unique_ptr. Tests that
// provoke an error clear it before they go on.
class PoolViewsTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        views = referenceValues("pool_views_reference.csv");
    }
    // A misspelt reference name throws from at() and fails the test, where operator[] would
    // quietly compare with 0.
    double view(const std::string &name) const { return views.at(name); }
    // The full-precision number of a cell.
    static double number(Table &table, int col, int row)
    {
        // The last argument asks for the number in full precision, so the comparisons are not
        // limited by the digits a cell displays. A missing cell, an empty one and "NA" all come
        // back as NA.
        const std::optional<vstring> text = table.cellText(col, row, true);
        if (!text)
            return naValue;
        const std::string s = text->trimmed().toStdString();
        try {
            // std::stod throws on text that is not a number. The catch turns that into a failure
            // naming the cell, and the test can carry on with NA.
            return s == "NA" || s.empty() ? naValue : std::stod(s);
        } catch (...) {
            ADD_FAILURE() << "not a number: \"" << s << "\" at " << col << ", " << row;
            return naValue;
        }
    }
    // The text of a cell, trimmed; empty for an empty cell.
    static std::string text(Table &table, int col, int row)
    {
        const std::optional<vstring> cell = table.cellText(col, row, false);
        return cell ? cell->trimmed().toStdString() : std::string();
    }
    // The row whose column 0 holds the label; -1 when none.
    static int rowOf(Table &table, const char *label)
    {
        // Compares trimmed text, so " Mean" with its leading blank is found as "Mean". The first
        // matching row is returned.
        for (int row = 0; row < table.rowCount(); ++row)
            if (text(table, 0, row) == label)
                return row;
        return -1;
    }
    // Sets the series' values at the years to NA.
    void clearYears(const char *name, int from, int to)
    {
        // A name that is not a series makes the cast null. The assertion then leaves only this
        // helper, not the test that called it.
        auto *s = dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        ASSERT_NE(s, nullptr);
        // The workfile starts in 1935, so the year 1945 is element 10. Both end years are
        // included.
        for (int year = from; year <= to; ++year)
            s->storage()[year - 1935] = naValue;
    }
    std::map<std::string, double> views;
};

TEST_F(PoolViewsTest, RepresentationsWriteTheCommandAndBothEquationForms)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    std::unique_ptr<viewObject> shown(pool.representationsView());
    ASSERT_NE(shown, nullptr);
    const std::string text = shown->textForm(true).toStdString();
    // Written by hand from the rules of the text; the values are plm's within
    // estimates and fixed effects printed with %.10g by R.
    std::string expected = "Estimation Command:\n=====================\n"
                           "EST(F) INV? VALUE? CAPITAL?\n\n"
                           "Estimation Equations:\n=====================\n";
    // The two slopes take C(1) and C(2), so the fixed effect of firm i is C(i + 2): C(3) for F1 up
    // to C(12) for F10.
    for (int i = 1; i <= 10; ++i) {
        const std::string id = "F" + std::to_string(i);
        expected += "INV" + id + " = C(" + std::to_string(i + 2) + ") + C(1)*VALUE" + id +
                    " + C(2)*CAPITAL" + id + "\n";
    }
    // Only the first two substituted equations are written out; the comparison below stops at the
    // length of the expected text, so the other eight are not checked.
    expected += "\nSubstituted Coefficients:\n=====================\n"
                "INVF1 = -70.29671746 + 0.1101238041*VALUEF1 + 0.3100653413*CAPITALF1\n"
                "INVF2 = 101.9058137 + 0.1101238041*VALUEF2 + 0.3100653413*CAPITALF2\n";
    // Carriage returns are removed so that the expected text can be written with plain line feeds.
    std::string shownText;
    for (const char c : text)
        if (c != '\r')
            shownText += c;
    EXPECT_EQ(shownText.substr(0, expected.size()), expected) << shownText;
    EXPECT_EQ(pool.estimationCommand(), "EST(F)");
}

TEST_F(PoolViewsTest, OptionLettersFollowEffectsAndWeighting)
{
    const struct {
        int effects;
        int weighting;
        const char *letters;
    } cases[] = {
        {poolEffectsCommon, poolWeightingNone, ""},
        {poolEffectsNone, poolWeightingNone, "N"},
        {poolEffectsRandom, poolWeightingNone, "R"},
        {poolEffectsFixed, poolWeightingSur | poolWeightingIterate, "F,S,I"},
        {poolEffectsCommon, poolWeightingCrossSection, "W"},
        {poolEffectsCommon, poolWeightingIterate, "I"},
        {poolEffectsFixed, poolWeightingIterate, "F,I"},
    };
    // The fields are set directly, without an estimation, because optionLetters reads nothing but
    // these two.
    for (const auto &c : cases) {
        Panel pool{vstring("A")};
        pool.effects = c.effects;
        pool.weighting = c.weighting;
        EXPECT_EQ(pool.optionLetters(), c.letters) << c.effects << " " << c.weighting;
    }
    Panel pool{vstring(tenFirms)};
    // The options are given with S before F on purpose: the command is rebuilt in its own order,
    // with the effects first, and B and M=20 follow as the remaining options.
    ASSERT_TRUE(ls(pool, {"S", "F", "I", "B", "M=20"}, grunfeld));
    EXPECT_EQ(pool.estimationCommand(), "EST(F,S,I,B,M=20)");
}

TEST_F(PoolViewsTest, ResidualCovarianceAndCorrelationAgainstPlmWithinResiduals)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    for (const bool correlation : {false, true}) {
        std::unique_ptr<TriangularMatrix> s(pool.residualCovarianceMatrix(correlation));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->order(), 10);
        const std::string prefix = correlation ? "within_residcor_" : "within_residcov_";
        // The reference names count from 1 with the larger index first, while elementAddress
        // counts from 0 with the smaller index first. The name ending in 3_1 is therefore read at
        // (0, 2).
        for (int i = 1; i <= 10; ++i)
            for (int j = 1; j <= i; ++j) {
                const std::string name = prefix + std::to_string(i) + "_" + std::to_string(j);
                // The tolerance is relative for large values and absolute below 1: a covariance of
                // 5000 may differ by 0.00005, a correlation by 0.00000001.
                EXPECT_NEAR(*s->elementAddress(j - 1, i - 1), view(name),
                            1e-8 * std::max(1.0, std::fabs(view(name))))
                    << name;
            }
    }
    std::unique_ptr<viewObject> table(pool.residualMatrixView(false));
    ASSERT_NE(table, nullptr);
    // A cast to a reference throws when the view is not a table, which fails the test at this
    // point.
    auto &shown = dynamic_cast<Table &>(*table);
    EXPECT_EQ(shown.title(), "Residual Covariance Matrix");
    // Row 0 and column 0 hold the identifiers, so the numbers start at cell 1, 1.
    EXPECT_EQ(text(shown, 1, 0), "F1");
    EXPECT_EQ(text(shown, 0, 10), "F10");

    // One cross section: a 1 x 1 correlation holding 1.
    Panel one{vstring("F1")};
    ASSERT_TRUE(ls(one, {}, grunfeld));
    std::unique_ptr<TriangularMatrix> r(one.residualCovarianceMatrix(true));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->order(), 1);
    EXPECT_DOUBLE_EQ(*r->elementAddress(0, 0), 1.0);
}

TEST_F(PoolViewsTest, ResidualTableAndGraphsLeaveNoSeriesBehind)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    // Counted before the first view; the same number afterwards shows that the residual series
    // never entered the workfile.
    const int before = currentWorkfile()->objects()->count();
    std::unique_ptr<viewObject> sheet(pool.residualsView(false));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(currentWorkfile()->objects()->count(), before);
    auto &table = dynamic_cast<GroupDisplaySheet &>(*sheet);
    EXPECT_FALSE(table.isLive());
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(text(table, i, 0), "Res-F" + std::to_string(i));
    // Row 0 is the heading, so the twenty years fill rows 1 to 20.
    EXPECT_EQ(text(table, 0, 1), "1935");
    EXPECT_EQ(text(table, 0, 20), "1954");
    // plm's within residual of firm 1 in 1935.
    EXPECT_NEAR(number(table, 1, 1), 48.0124035142396, 1e-8);

    // The bands: the S.E. of regression, unless weighted or random effects.
    GraphRecorder recorder;
    // The recorder takes the place of the graph builder and keeps what it is asked to draw, so the
    // bands can be inspected without a window.
    installGraphBuilder(&recorder);
    const struct {
        std::vector<std::string> options;
        bool banded;
    } cases[] = {{{"F"}, true}, {{"F", "W"}, false}, {{"R"}, false}};
    for (const auto &c : cases) {
        // Cleared on each pass, so that the count of one graph below refers to the current options
        // alone.
        recorder.clear();
        // The same pool is estimated again, so each case also shows that the bands follow the
        // latest options and not the earlier ones.
        ASSERT_TRUE(ls(pool, c.options, grunfeld));
        std::unique_ptr<viewObject> graph(pool.residualsView(true));
        EXPECT_FALSE(errorPending()) << errorCode();
        ASSERT_EQ(recorder.graphs().size(), 1u);
        const RecordedGraph &made = recorder.graphs().front();
        EXPECT_TRUE(made.residual);
        ASSERT_EQ(made.bands.size(), 10u);
        if (c.banded)
            EXPECT_NEAR(made.bands[0], ref("within_se_reg"), 1e-8);
        else
            EXPECT_EQ(made.bands[0], 0);
        EXPECT_EQ(currentWorkfile()->objects()->count(), before);
    }
    // The recorder is local to this test, so it has to be uninstalled before it goes out of scope.
    installGraphBuilder(nullptr);
}

TEST_F(PoolViewsTest, WaldTestOfOneSlopeIsTheSquaredTStatistic)
{
    Panel pool{vstring(tenFirms)};
    ASSERT_TRUE(ls(pool, {"F"}, grunfeld));
    // A changed C(1) is put back after the test, which reads the estimates.
    Vector *c = currentWorkfile()->coefs();
    ASSERT_NE(c, nullptr);
    // A value far from the estimate: were the test to read this 5, the statistic would be about
    // 177,800 instead of 86.27. Finding 5 again afterwards shows that the old coefficients were
    // put back.
    c->storage()[0] = 5;
    std::unique_ptr<viewObject> test(pool.waldView(vstring("c(1)=0")));
    ASSERT_NE(test, nullptr) << errorCode();
    EXPECT_EQ(c->storage()[0], 5);
    const std::string shown = test->textForm(true).toStdString();
    // (0.1101238041 / 0.01185669421)^2 from plm's estimate and standard error.
    EXPECT_NE(shown.find("86.26511"), std::string::npos) << shown;
    // The pool was never named, so the title falls back to "Untitled".
    EXPECT_NE(shown.find("Pool: Untitled"), std::string::npos) << shown;
}

TEST_F(PoolViewsTest, StackedStatisticsAgainstRAndTheirSampleKinds)
{
    Panel pool{vstring(tenFirms)};
    // The pool has not been estimated: these statistics need only its identifiers and the series
    // in the workfile.
    std::unique_ptr<DenseTable> table(
        pool.stackedStatisticsTable(vstring("INV?"), false, poolSampleCommon));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(text(*table, 2, 0), "");
    EXPECT_EQ(text(*table, 0, 2), "Common sample");
    // The heading row is located from the "Mean" label just below it, because its number depends
    // on whether the line about subtracted means is there.
    const int heading = rowOf(*table, "Mean") - 1;
    ASSERT_GT(heading, 0);
    EXPECT_EQ(text(*table, 1, heading), "INV?");
    const struct {
        const char *label;
        const char *reference;
        double tolerance;
    } rows[] = {
        {"Mean", "mean", 1e-12},      {"Sum", "sum", 1e-12},       {"Median", "median", 1e-12},
        {"Maximum", "max", 1e-12},    {"Minimum", "min", 1e-12},   {"Sum Sq. Dev.", "ssd", 1e-11},
        {"Std. Dev.", "sd", 1e-11},   {"Skewness", "skew", 1e-10}, {"Kurtosis", "kurt", 1e-10},
        {"Jarque-Bera", "jb", 1e-10}, {"Observations", "obs", 0},
    };
    // Tolerances are relative to the expected value. The zero for the observations demands an
    // exact match.
    for (const auto &r : rows) {
        const int row = rowOf(*table, r.label);
        ASSERT_GE(row, 0) << r.label;
        const double expected = view(std::string("stacked_inv_") + r.reference);
        EXPECT_NEAR(number(*table, 1, row), expected, r.tolerance * std::fabs(expected)) << r.label;
    }
    EXPECT_EQ(number(*table, 1, rowOf(*table, "Cross sections")), 10);
    // The statistic for the investment data is so large that its chi-square probability is 0 to
    // within the tolerance.
    EXPECT_NEAR(number(*table, 1, rowOf(*table, "Probability")), 0, 1e-12);

    // Means removed: mean and sum show as 0.
    table.reset(pool.stackedStatisticsTable(vstring("INV?"), true, poolSampleCommon));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(text(*table, 0, 3), "Cross section specific means subtracted");
    // Exactly 0 can be expected because the table replaces a remainder below 1e-6 by 0 when means
    // are removed.
    EXPECT_EQ(number(*table, 1, rowOf(*table, "Mean")), 0);
    EXPECT_EQ(number(*table, 1, rowOf(*table, "Sum")), 0);
    EXPECT_NEAR(number(*table, 1, rowOf(*table, "Std. Dev.")), view("demeaned_inv_sd"),
                1e-11 * view("demeaned_inv_sd"));

    // Firm 3 without values and firm 5 without its last ten years: firm 3 is
    // not counted; the balanced sample keeps only the years every firm has.
    clearYears("INVF3", 1935, 1954);
    // This leaves 200 - 20 - 10 = 170 values in nine firms. Because firm 3 has no value in any
    // year, no year is complete for every firm, and the balanced sample comes out with no
    // observations and no cross sections.
    clearYears("INVF5", 1945, 1954);
    const struct {
        int kind;
        double observations;
        double sections;
    } kinds[] = {
        {poolSampleIndividual, 170, 9}, {poolSampleCommon, 170, 9}, {poolSampleBalanced, 0, 0}};
    for (const auto &k : kinds) {
        table.reset(pool.stackedStatisticsTable(vstring("INV?"), false, k.kind));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(number(*table, 1, rowOf(*table, "Observations")), k.observations) << k.kind;
        EXPECT_EQ(number(*table, 1, rowOf(*table, "Cross sections")), k.sections) << k.kind;
        // With a single listed series the individual and common samples coincide, so both are held
        // to the same mean. The empty balanced sample must show NA rather than 0.
        if (k.observations > 0)
            EXPECT_NEAR(number(*table, 1, rowOf(*table, "Mean")), view("holes_inv_mean"), 1e-8)
                << k.kind;
        else
            EXPECT_TRUE(isNA(number(*table, 1, rowOf(*table, "Mean"))));
    }
    // Common: a cross section loses the years where another of its listed series is NA.
    clearYears("VALUEF1", 1935, 1944);
    table.reset(pool.stackedStatisticsTable(vstring("INV? VALUE?"), false, poolSampleCommon));
    ASSERT_NE(table, nullptr);
    // Firm 1 loses ten more years of INV? because VALUE? is NA there, so 170 becomes 160. With
    // individual samples, checked next, the gap in VALUE? leaves the 170 values of INV? alone.
    EXPECT_EQ(number(*table, 1, rowOf(*table, "Observations")), 160);
    table.reset(pool.stackedStatisticsTable(vstring("INV? VALUE?"), false, poolSampleIndividual));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(number(*table, 1, rowOf(*table, "Observations")), 170);
}

TEST_F(PoolViewsTest, StatisticsOptionsChooseTheOrganisation)
{
    Panel pool{vstring(tenFirms)};
    const int before = currentWorkfile()->objects()->count();
    // T: the per-period series, unnamed, against R at 1935.
    const vstring periodOption[] = {vstring("T")};
    std::unique_ptr<viewObject> shown(pool.statisticsFromCommand(vstring("inv?"), periodOption));
    ASSERT_NE(shown, nullptr);
    // The period statistics are computed into series, and an unchanged count shows that none of
    // them was stored in the workfile.
    EXPECT_EQ(currentWorkfile()->objects()->count(), before);
    auto &period = dynamic_cast<Table &>(*shown);
    const char *words[] = {"Obs", "Mean", "Sd", "Min", "Max"};
    const char *references[] = {"obs", "mean", "sd", "min", "max"};
    for (int k = 0; k < 5; ++k) {
        // Column 0 holds the dates, so statistic k is in column k + 1, and row 1 is 1935.
        EXPECT_EQ(text(period, k + 1, 0), std::string(words[k]) + " INV?");
        const double expected = view(std::string("period_1935_") + references[k]);
        EXPECT_NEAR(number(period, k + 1, 1), expected, 1e-10 * expected) << words[k];
    }
    // C: the group statistics of INVF1 ... INVF10.
    const vstring crossOption[] = {vstring("C")};
    // Resetting shown destroys the period sheet, so the reference taken from it above must not be
    // used from here on.
    shown.reset(pool.statisticsFromCommand(vstring("inv?"), crossOption));
    ASSERT_NE(shown, nullptr);
    const std::string text = shown->textForm(true).toStdString();
    EXPECT_NE(text.find("INVF1"), std::string::npos);
    EXPECT_NE(text.find("INVF10"), std::string::npos);
    // The list was typed in lower case; the pool remembers it upper-cased.
    EXPECT_EQ(pool.lastSeriesList, "INV?");
    // An unknown name: nothing, with the error of the list.
    EXPECT_EQ(pool.statisticsFromCommand(vstring("nothere?"), {}), nullptr);
    clearError();
}

TEST_F(PoolViewsTest, StackedSheetMakesNewSeriesAndLabelsRowsByIdentifierAndDate)
{
    Panel pool{vstring(tenFirms)};
    // No NEWX series exists yet. Opening the sheet has to create one for each of the ten firms.
    std::unique_ptr<viewObject> sheet(pool.stackedSheetView(vstring("inv? newx?")));
    ASSERT_NE(sheet, nullptr) << errorCode();
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(currentWorkfile()->findObject(vstring("NEWXF" + std::to_string(i)), 0, false),
                  nullptr)
            << i;
    auto &table = dynamic_cast<Table &>(*sheet);
    EXPECT_EQ(text(table, 1, 0), "INV?");
    EXPECT_EQ(text(table, 2, 0), "NEWX?");
    // Rows run through all years of one firm before the next, so firm i in year y is row (i - 1) *
    // 20 + y - 1934: F2 in 1935 is row 21 and F10 in 1954 is row 200.
    EXPECT_EQ(text(table, 0, 1), "F1-1935");
    EXPECT_EQ(text(table, 0, 21), "F2-1935");
    EXPECT_EQ(text(table, 0, 200), "F10-1954");
    EXPECT_EQ(number(table, 1, 1), 317.6);
    EXPECT_EQ(number(table, 1, 41), 33.1); // INVF3 at 1935
    // A series created by the sheet starts without values.
    EXPECT_TRUE(isNA(number(table, 2, 1)));
    EXPECT_EQ(pool.lastSeriesList, "INV? NEWX?");
}

// A pane that hands back what was typed on it.
class TypedPane final : public TextPaneLink {
public:
    TypedPane(TextObject &text, std::string typed) : text_(text), typed_(std::move(typed)) {}
    // The commit reaches the typed text through this call, which replaces the whole text of the
    // screen, heading included.
    bool storeText(bool) override { return text_.setText(typed_); }
    void appendLine(std::string_view) override {}

private:
    TextObject &text_;
    std::string typed_;
};

TEST_F(PoolViewsTest, IdentifierScreenCommitsWhatWasTyped)
{
    const struct {
        const char *typed;
        const char *identifiers;
    } cases[] = {
        {"Cross Section Identifiers:  (Enter identifiers below this line)\r\nf1\r\n f2 \r\n",
         "F1 F2"},
        // The heading deleted: every line is an identifier.
        {"f1\r\nf2 f3\r\n", "F1 F2 F3"},
        {"Cross Section Identifiers:  (Enter identifiers below this line)\r\n", ""},
    };
    for (const auto &c : cases) {
        // The pool starts with identifiers that occur in none of the cases, so the expected result
        // can come only from the typed text.
        Panel pool{vstring("A B")};
        auto screen = std::make_unique<PanelDefScreen>(pool);
        EXPECT_EQ(pool.identifierScreen, screen.get());
        EXPECT_EQ(screen->textForm(false).toStdString().substr(0, 9), "Cross Sec");
        TypedPane pane(*screen, c.typed);
        screen->setShownPane(&pane);
        // Any view reads the identifiers through the screen first.
        std::unique_ptr<viewObject> shown(pool.makeView(poolViewIdentifiers, 0));
        EXPECT_EQ(pool.identifiers, c.identifiers) << c.typed;
        shown.reset();
        // The pane is declared after the screen and is local to this pass, so the link is cut
        // before either of them goes away.
        screen->setShownPane(nullptr);
        screen.reset();
        EXPECT_EQ(pool.identifierScreen, nullptr);
        // Checked again after the screen is gone, because its destructor may commit once more and
        // must not alter the result.
        EXPECT_EQ(pool.identifiers, c.identifiers) << c.typed;
    }
    // A screen outliving its pool commits nothing.
    auto screen = std::make_unique<PanelDefScreen>(*std::make_unique<Panel>(vstring("A")));
    EXPECT_EQ(screen->pool(), nullptr);
}

TEST_F(PoolViewsTest, ViewsWithoutIdentifiersOrEstimatesShowTheScreen)
{
    const struct {
        const char *identifiers;
        int code;
        int error;
    } cases[] = {
        {"", poolViewResidualCovariance, errNoIdentifiers},
        {"", poolViewDescriptiveStatistics, errNoIdentifiers},
        {"F1 F2", poolViewRepresentations, errEstimatesInvalid},
        {"F1 F2", poolViewResidualTable, errEstimatesInvalid},
        {"F1 F2", poolViewResidualCorrelation, errEstimatesInvalid},
        {"F1 F2", poolViewWald, errEstimatesInvalid},
    };
    for (const auto &c : cases) {
        Panel pool{vstring(c.identifiers)};
        // Whichever requirement is missing, the request does not come back empty: the error is
        // raised and the identifier screen is returned in place of the view.
        std::unique_ptr<viewObject> shown(pool.makeView(c.code, 1));
        EXPECT_EQ(errorCode(), c.error) << c.code;
        if (c.error == errEstimatesInvalid) {
            // Only the missing estimates carry a subject that is checked here.
            EXPECT_EQ(errorSubject(), "Pool");
        }
        clearError();
        EXPECT_NE(dynamic_cast<PanelDefScreen *>(shown.get()), nullptr) << c.code;
    }
}

TEST_F(PoolViewsTest, CommandCodesRouteToTheirViews)
{
    Panel pool{vstring(tenFirms)};
    // STATS with a list is the descriptive statistics, without estimates too.
    int code = poolViewOutput;
    std::unique_ptr<viewObject> shown(pool.runCommand(code, {}, vstring("inv?")));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(code, poolViewDescriptiveStatistics);
    // Without estimates: the Wald test answers code -1 and 635 "Pool".
    code = poolViewWald;
    EXPECT_EQ(pool.runCommand(code, {}, vstring("c(1)=0")), nullptr);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_EQ(errorSubject(), "Pool");
    // Needed before the estimation: ls reports success by the absence of a pending error, so an
    // old one would make it look failed.
    clearError();
    ASSERT_TRUE(ls(pool, {}, grunfeld));
    // RESIDS(G) is the graphs.
    const vstring graphOption[] = {vstring("g")};
    code = poolViewResidualTable;
    // No recorder is installed in this test, so no graph comes back. That no error is pending and
    // that the code has changed are what show the route taken.
    EXPECT_EQ(pool.runCommand(code, graphOption, vstring()), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(code, poolViewResidualGraphs);
    // WALD answers its table under the output's code.
    code = poolViewWald;
    shown.reset(pool.runCommand(code, {}, vstring("c(2)=0")));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(code, poolViewOutput);
    // DEFINE drops the screen; the new identifiers stand.
    auto screen = std::make_unique<PanelDefScreen>(pool);
    code = poolProcDefine;
    EXPECT_EQ(pool.runCommand(code, {}, vstring("a b")), nullptr);
    EXPECT_EQ(code, poolViewIdentifiers);
    EXPECT_EQ(pool.identifierScreen, nullptr);
    // Destroying the screen after DEFINE must not write its ten firms back over the new
    // identifiers, which is what the last check confirms.
    screen.reset();
    EXPECT_EQ(pool.identifiers, "A B");
}

} // namespace
} // namespace zolvin
