// series_views_test.cpp: the keyword tables of series and groups, the option items their view
// words store, the dispatch to the table of view builders, pairwise covariances and the
// histogram computation, over a small annual workfile.
#include "series/series_views.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_histogram.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Texts = std::vector<std::string>;

// NA is kept as an ordinary double in the data, so a test can place it in a value list and
// recognise it in a result with isNA.
const double missingValue = naValue;

// A view that only records that it was made.
class MarkerView : public viewObject {
public:
    explicit MarkerView(int code) : code(code) {}
    int code; // the slot that made it
};

// Builders that record what they were asked and answer a marker view.
struct BuilderLog {
    // The three lists grow together, one entry per builder run, so equal indexes describe the same
    // run and back() is the latest.
    std::vector<int> codes;
    std::vector<Texts> options;
    // Taken from the program state while the builder runs, not from the request's own fromCommand
    // field.
    std::vector<bool> commandFlags;
};

// Fixture over process-wide state: the pending error, the program state, the current workfile and
// the table of view builders. SetUp and TearDown reset these between them, so a test can leave an
// error or filled slots behind without affecting the next one.
class SeriesViewsTest : public ::testing::Test {
protected:
    // The services are installed and the workfile made current before create runs. The range 1981
    // to 2000 gives 20 annual observations, the length the data tests rely on. If create fails,
    // the fatal assertion keeps the test body from running, while TearDown still does its work.
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqAnnual, "1981", "2000"));
    }
    void TearDown() override
    {
        // The registered builders hold a pointer to this fixture, which is destroyed after
        // TearDown. Slots left filled would call into a dead object from a later test.
        clearViewBuilders();
        wf.reset();
        // The current-workfile hook holds a plain pointer, so it must be nulled once the workfile
        // is gone or it would dangle into the next test.
        setCurrentWorkfile(nullptr);
        programState() = ProgramState{};
        clearError();
    }

    // Makes a named series and writes the values from its first observation on, so index 0 is 1981
    // and index 3 is 1984. A shorter list leaves the rest of the storage as the constructor made
    // it; a list longer than the 20 observations would write past the range.
    series *named(const char *name, std::vector<double> values)
    {
        auto *made = new series(vstring(name), true, true);
        for (std::size_t i = 0; i < values.size(); ++i)
            made->storage()[i] = values[i];
        return made;
    }
    // Makes a group from a blank-separated list of member names, in that order, and names it
    // afterwards. A failed rename is reported but does not stop the test, so the group is still
    // returned.
    series_list *group(const char *name, const char *members)
    {
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        return made;
    }
    // Fills the slots of a class with recording builders.
    void recordSlots(ViewClassKind kind, std::vector<int> codes)
    {
        for (int code : codes)
            registerViewBuilder(kind, code, [this](const ViewRequest &request) -> viewObject * {
                // The code is read from the request, not from the registration loop, so the log
                // shows what the dispatcher passed on. That matters where a command rewrites its
                // code before building.
                log.codes.push_back(request.code);
                Texts items;
                // The options are a span over the caller's strings, so they are copied; the log is
                // read after the command has returned.
                for (const vstring &item : request.options)
                    items.push_back(item.toStdString());
                log.options.push_back(items);
                log.commandFlags.push_back(programState().commandInProgress);
                // The view is allocated here and handed to the caller, which is why the tests wrap
                // results in a unique_ptr.
                return new MarkerView(request.code);
            });
    }
    // The commands take a span that does not own its strings. A result used by a command is
    // therefore kept in a local variable that outlives the call.
    static std::vector<vstring> items(Texts texts)
    {
        std::vector<vstring> result;
        for (const auto &text : texts)
            result.emplace_back(std::string_view(text));
        return result;
    }
    // Makes the view of a code and answers the code of the slot that built it. The result -100
    // stands both for no view and for a view that is not a marker; it cannot be confused with a
    // slot code used here. The view is deleted on return, so the code is copied out first.
    static int makeCode(nobject &object, int code)
    {
        std::unique_ptr<viewObject> view(object.makeView(code, 1));
        auto *marker = dynamic_cast<MarkerView *>(view.get());
        return marker ? marker->code : -100;
    }

    // Owns the workfile; the current-workfile hook refers to the same object without owning it.
    std::unique_ptr<workfile> wf;
    BuilderLog log;
};

// The lookup picks the table by the object's class, so one word can have two codes: LINE is 1 for
// a series and 30 for a group, UROOT 5 and 7. Several words may also share a code, as HISTOGRAM
// and HIST do.
TEST_F(SeriesViewsTest, EveryKeywordOfBothTablesGivesItsCode)
{
    const std::vector<std::pair<const char *, int>> seriesRows = {
        {"SPREADSHEET", 0},  {"SHEET", 0},        {"TABLE", 0},    {"LINE", 1},
        {"BAR", 2},          {"HISTOGRAM", 3},    {"HIST", 3},     {"STATS", 24},
        {"CORRELOGRAM", 4},  {"CORREL", 4},       {"IDENT", 4},    {"ADF", 5},
        {"UROOT", 5},        {"CDFPLOT", 7},      {"QQPLOT", 8},   {"KDENSITY", 9},
        {"ONEWAY", 13},      {"TABULATE", 13},    {"FREQ", 13},    {"TESTSTAT", 14},
        {"STATBY", 15},      {"TESTBY", 16},      {"SPIKE", 20},   {"EDFTEST", 22},
        {"SEASPLOT", 25},    {"BDSTEST", 27},     {"SMOOTH", 101}, {"SEAS", 102},
        {"X11", 103},        {"X12", 107},        {"HPF", 104},    {"FILL", 105},
        {"SETCONVERT", 106}, {"TRAMOSEATS", 108}, {"TRAMO", 108},  {"RESAMPLE", 109},
    };
    const std::vector<std::pair<const char *, int>> groupRows = {
        {"SPREADSHEET", 0},  {"SHEET", 0},         {"TABLE", 0},      {"DTABLE", 1},
        {"CORRELATIONS", 3}, {"COR", 3},           {"COVARIANCE", 4}, {"COV", 4},
        {"CORRELOGRAM", 5},  {"CORREL", 5},        {"IDENT", 5},      {"CROSSCORRELATION", 6},
        {"CROSS", 6},        {"COINTEGRATION", 7}, {"COINT", 7},      {"UROOT", 7},
        {"STATS", 8},        {"CAUSE", 10},        {"XTAB", 13},      {"CROSSTAB", 13},
        {"FREQ", 13},        {"TESTBTW", 14},      {"CDFPLOT", 17},   {"QQPLOT", 18},
        {"SCATMAT", 19},     {"NNFIT", 20},        {"LINEFIT", 21},   {"KERFIT", 22},
        {"PCOMP", 26},       {"LINE", 30},         {"PLOT", 30},      {"BAR", 31},
        {"SCAT", 32},        {"XY", 33},           {"XYLINE", 33},    {"SPIKE", 34},
        {"HILO", 48},        {"ERRBAR", 38},       {"PIE", 39},       {"MULTIPLE", 37},
        {"MULT", 37},        {"XYPAIR", 50},       {"XYPAIRS", 50},   {"SCATPAIRS", 49},
        {"SCATPAIR", 49},    {"GRAPH", 30},        {"APPEND", 101},   {"ADD", 101},
        {"DROP", 102},       {"RESAMPLE", 123},
    };
    series *x = named("X", {});
    series_list *g = group("G", "X");
    for (const auto &[word, code] : seriesRows)
        EXPECT_EQ(lookupProcedureCode(*x, vstring(word)), code) << "series " << word;
    for (const auto &[word, code] : groupRows)
        EXPECT_EQ(lookupProcedureCode(*g, vstring(word)), code) << "group " << word;
    // Checked before the unknown word is tried, because that lookup sets an error on purpose.
    EXPECT_FALSE(errorPending());
    // Lower case finds the same row; an unknown word is error 187.
    EXPECT_EQ(lookupProcedureCode(*x, vstring("hist")), 3);
    EXPECT_EQ(lookupProcedureCode(*g, vstring("NOSUCHVIEW")), -1);
    EXPECT_EQ(errorCode(), errNotAValidView);
}

// The view menu separates an empty group (34) from one with a member (3). The procedures menu
// draws its line elsewhere: none or one member gives 35, and two give 4.
TEST_F(SeriesViewsTest, GroupMenusDependOnTheMemberCount)
{
    named("X", {});
    named("Y", {});
    series_list *empty = group("E", "");
    series_list *one = group("G1", "X");
    series_list *two = group("G2", "X Y");
    EXPECT_EQ(empty->viewMenuIndex(), 34);
    EXPECT_EQ(one->viewMenuIndex(), 3);
    EXPECT_EQ(empty->procMenuIndex(), 35);
    EXPECT_EQ(one->procMenuIndex(), 35);
    EXPECT_EQ(two->procMenuIndex(), 4);
}

// Byte 0 holds the sheet flags and byte 1 the lag count. Byte 2 packs two values as difference * 7
// + remainder, so a new difference order must be stored without disturbing the remainder.
TEST_F(SeriesViewsTest, SeriesSheetAndCorrelogramOptionsFillTheOptionBytes)
{
    series *x = named("X", {});
    int code = 0;
    x->setOptionByte(0, 0);
    // From 0, "S" sets bit 0 and "N" sets bit 2, which gives 1 + 4 = 5. The command returns no
    // view because it just stores the options.
    const auto sn = items({"S", "N"});
    EXPECT_EQ(x->runCommand(code, sn, vstring()), nullptr);
    EXPECT_EQ(x->optionByte(0), 0x5);
    // The items are applied left to right, so the closing "A" undoes the "S" before it.
    const auto sa = items({"S", "A"});
    (void)x->runCommand(code, sa, vstring());
    EXPECT_EQ(x->optionByte(0) & 0x1, 0);

    struct Case {
        Texts options;
        int lagsBefore;
        int lags;       // option byte 1 afterwards
        int difference; // option byte 2 / 7 afterwards
        bool flagAfter; // commandInProgress afterwards (set before)
    };
    // A lag count is taken from the first item alone: {"D2", "24"} stores difference 2 but leaves
    // the lags at 5. Numbers are clamped, 300 to 200 and -3 to 0, while NA counts as no number.
    // commandInProgress is dropped in just those cases where a lag count was found.
    const std::vector<Case> cases = {
        {{"12"}, 5, 12, 0, false},   {{"D1"}, 5, 5, 1, true},  {{"D2", "24"}, 5, 5, 2, true},
        {{"300"}, 5, 200, 0, false}, {{"-3"}, 5, 0, 0, false}, {{"NA"}, 5, 5, 0, true},
    };
    for (const Case &c : cases) {
        x->setOptionByte(1, c.lagsBefore);
        // Packs to 25. "D1" must turn it into 1 * 7 + 4 = 11, and options without a "D" item into
        // 4: the old difference is replaced by 0, not kept.
        x->setOptionByte(2, 7 * 3 + 4); // difference 3, the kept remainder 4
        programState().commandInProgress = true;
        int ident = 4;
        const auto options = items(c.options);
        EXPECT_EQ(x->runCommand(ident, options, vstring()), nullptr);
        // The code passed by reference is unchanged, which leaves the correlogram itself to a
        // later makeView.
        EXPECT_EQ(ident, 4);
        EXPECT_EQ(x->optionByte(1), c.lags) << c.options[0];
        EXPECT_EQ(x->optionByte(2), c.difference * 7 + 4) << c.options[0];
        EXPECT_EQ(programState().commandInProgress, c.flagAfter) << c.options[0];
    }
}

TEST_F(SeriesViewsTest, X11HandsEveryItemAndXToTheSeasonalAdjustment)
{
    series *x = named("X", {});
    // X11 has code 103, yet the slot filled is 102: the command runs the seasonal adjustment's
    // builder with its own item list.
    recordSlots(ViewClassKind::series, {102});
    const std::vector<Texts> given = {{"M"}, {"M", "H", "T", "S", "W"}};
    for (const Texts &options : given) {
        int code = 103;
        const auto items20 = items(options);
        std::unique_ptr<viewObject> view(x->runCommand(code, items20, vstring()));
        // The command has already built the view, and it sets the code to 0.
        EXPECT_EQ(code, 0);
        ASSERT_FALSE(log.options.empty());
        // For {"M"} the builder must see "M", "X" and 18 empty items; resize supplies the empty
        // ones.
        Texts expected = options;
        expected.push_back("X");
        expected.resize(20);
        EXPECT_EQ(log.options.back(), expected);
        // The flag is up while the builder runs and down again once the command has returned.
        EXPECT_TRUE(log.commandFlags.back());
        EXPECT_FALSE(programState().commandInProgress);
    }
    // All twenty items given: "X" comes after them.
    const Texts full(20, "A");
    EXPECT_EQ(x11OptionItems(items(full)).back(), vstring("X"));
    EXPECT_EQ(x11OptionItems(items(full)).size(), 21u);
}

// Slots 4 and 5 are left empty on purpose, so that the fallback can be seen beside the views that
// do reach their builders.
TEST_F(SeriesViewsTest, SeriesViewsReachTheirSlotsAndFallBackToTheSheet)
{
    series *x = named("X", {});
    recordSlots(ViewClassKind::series, {0, 3, 24});
    EXPECT_EQ(makeCode(*x, 3), 3);
    EXPECT_EQ(makeCode(*x, 24), 24);
    // The current view (negative code) is rebuilt.
    x->setCurrentView(24);
    // The code asked for is -1, and the slot of the stored current view, 24, answers.
    EXPECT_EQ(makeCode(*x, -1), 24);

    // An empty slot: error 950 naming the view word, then the spreadsheet
    // for a view that keeps its code; the unit-root test hands on 0 and so
    // leaves no view.
    std::unique_ptr<viewObject> view(x->makeView(4, 1));
    // A view and a pending error come back together here: the sheet from slot 0 is shown although
    // error 950 is set. A caller cannot take a non-null view as proof that no error occurred.
    ASSERT_NE(dynamic_cast<MarkerView *>(view.get()), nullptr);
    EXPECT_EQ(dynamic_cast<MarkerView *>(view.get())->code, 0);
    EXPECT_EQ(errorCode(), errNotAvailable);
    // Code 4 has three keywords; the subject is the one that stands first in the table, before
    // CORREL and IDENT.
    EXPECT_EQ(errorSubject(), vstring("CORRELOGRAM"));
    // A registered builder is not run while an error is pending, so the error must be cleared
    // before the next request for its result to mean anything.
    clearError();
    EXPECT_EQ(x->makeView(5, 1), nullptr);
    EXPECT_EQ(errorSubject(), vstring("ADF"));
    clearError();

    // A unit-root word run as a command: the error and no view.
    int code = 5;
    EXPECT_EQ(x->runCommand(code, {}, vstring()), nullptr);
    // The code drops to 0 even though nothing was built, and the filled slot 0 is not used in its
    // place.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
    // HIST and STATS are views: the command leaves them for makeView.
    code = 3;
    EXPECT_EQ(x->runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(errorPending());
}

// No builders are registered in this test, so the absence of an error at the end also shows that
// these commands change codes and option bytes without asking for a view.
TEST_F(SeriesViewsTest, GroupCommandsRewriteCodesAndStoreOptions)
{
    named("X", {});
    named("Y", {});
    series_list *g = group("G", "X Y");
    struct Case {
        int code;
        Texts options;
        int codeAfter;
    };
    // "I" turns correlations (3) into 25 and covariances (4) into 24, and "IND" turns statistics
    // (8) into 9. Other options, or none, leave the code alone, and 37 passes through unchanged.
    const std::vector<Case> cases = {
        {3, {"I"}, 25}, {4, {"I"}, 24}, {3, {}, 3},   {8, {"IND"}, 9},
        {8, {"C"}, 8},  {8, {}, 8},     {37, {}, 37},
    };
    for (const Case &c : cases) {
        int code = c.code;
        const auto options = items(c.options);
        EXPECT_EQ(g->runCommand(code, options, vstring()), nullptr);
        EXPECT_EQ(code, c.codeAfter) << c.code;
    }

    // Packs to 17. The correlogram command gets no "D" item, so the difference becomes 0 and the
    // remainder 3 is what stays.
    g->setOptionByte(2, 2 * 7 + 3); // second differences, trend case 3
    int correl = 5;
    const auto eight = items({"8"});
    (void)g->runCommand(correl, eight, vstring());
    EXPECT_EQ(g->optionByte(1), 8);
    EXPECT_EQ(g->optionByte(2), 3);
    // Both bytes are set again so that the 8 can come from the cross-correlation command alone.
    // That command stores the lag count but leaves the packed 17 as it is.
    g->setOptionByte(1, 0);
    g->setOptionByte(2, 2 * 7 + 3);
    int cross = 6;
    (void)g->runCommand(cross, eight, vstring());
    EXPECT_EQ(g->optionByte(1), 8);
    EXPECT_EQ(g->optionByte(2), 2 * 7 + 3);

    int sheet = 0;
    // Bit 0x8 starts set because a group's sheet command clears it before reading the items: 0x8
    // becomes 0, and "S" then makes it 0x1.
    g->setOptionByte(0, 0x8);
    const auto sheetOptions = items({"S"});
    (void)g->runCommand(sheet, sheetOptions, vstring());
    EXPECT_EQ(g->optionByte(0), 0x1);
    EXPECT_FALSE(errorPending());
}

TEST_F(SeriesViewsTest, GroupViewsReachTheirSlots)
{
    named("X", {});
    named("Y", {});
    series_list *g = group("G", "X Y");
    series_list *empty = group("E", "");
    // Slot 40 is filled beside 30 because LINE with "M" is redirected to it.
    recordSlots(ViewClassKind::group, {0, 3, 4, 7, 8, 9, 15, 24, 25, 30, 40});
    EXPECT_EQ(makeCode(*g, 3), 3);
    EXPECT_EQ(makeCode(*g, 25), 25);
    // A group without members shows its spreadsheet for any code.
    for (int code : {3, 4, 8, 24})
        EXPECT_EQ(makeCode(*empty, code), 0) << code;
    // UROOT runs the cointegration test.
    int code = lookupProcedureCode(*g, vstring("UROOT"));
    // The word resolves to 7, and the command runs that slot itself, then sets the code to 0.
    std::unique_ptr<viewObject> view(g->runCommand(code, {}, vstring()));
    EXPECT_EQ(log.codes.back(), 7);
    EXPECT_EQ(code, 0);
    // MULT builds nothing.
    const std::size_t before = log.codes.size();
    code = 37;
    EXPECT_EQ(g->runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(log.codes.size(), before);
    // LINE(M) is one graph per member (code 40); codes 15 and 16 attach no view.
    code = 30;
    const auto m = items({"M"});
    view.reset(g->runCommand(code, m, vstring()));
    // Unlike the UROOT command, which zeroes its code, this one leaves the rewritten code in place
    // after building the view.
    EXPECT_EQ(code, 40);
    EXPECT_EQ(log.codes.back(), 40);
    // The builder does run, as the log shows, but makeView answers null for this code.
    EXPECT_EQ(g->makeView(15, 1), nullptr);
    EXPECT_EQ(log.codes.back(), 15);
    EXPECT_FALSE(errorPending());
}

TEST_F(SeriesViewsTest, AppendAndDropChangeTheMembers)
{
    named("X", {});
    named("Y", {});
    named("Z", {});
    series_list *g = group("G", "X Y");
    // Gives the group a current view, so that the code handed back after the append can be told
    // from the command's own: 101 becomes 8.
    g->setCurrentView(8);
    int code = 101;
    EXPECT_EQ(g->runCommand(code, {}, vstring("Z")), nullptr);
    EXPECT_EQ(code, 8);
    code = 102;
    (void)g->runCommand(code, {}, vstring("X"));
    // Appending puts Z last and dropping X closes the gap, so X Y becomes X Y Z and then Y Z. The
    // count is asserted first, since the member texts are read by index.
    ASSERT_EQ(g->count(), 2);
    EXPECT_EQ(g->getMemberText(0), vstring("Y"));
    EXPECT_EQ(g->getMemberText(1), vstring("Z"));
    EXPECT_FALSE(errorPending());
}

// With X and Y the constant is added as a last word without a trailing blank. With X and C nothing
// is added, so the blank after the last member remains. The VAR text gets no constant in either
// case.
TEST_F(SeriesViewsTest, MakeEquationAddsTheConstantOnlyWhenMissing)
{
    named("X", {});
    named("Y", {});
    EXPECT_EQ(makeEquationCommandText(*group("G", "X Y")), vstring("LS(?) X Y C"));
    EXPECT_EQ(makeEquationCommandText(*group("H", "X C")), vstring("LS(?) X C "));
    EXPECT_EQ(makeVarCommandText(*group("V", "X Y")), vstring("VAREST(?) 1 2 X Y "));
}

TEST_F(SeriesViewsTest, PairwiseCovarianceUsesEachPairsObservations)
{
    // Y is NA at 3 of the 20 observations; C is constant.
    std::vector<double> xs;
    std::vector<double> ys;
    for (int t = 0; t < 20; ++t) {
        xs.push_back(t * 0.5 - 3);
        // Y has no value at indexes 2, 7 and 15, which leaves 17 observations for a pair that
        // includes it.
        ys.push_back(t == 2 || t == 7 || t == 15 ? missingValue : (t % 5) * 1.25);
    }
    named("X", xs);
    named("Y", ys);
    named("K", std::vector<double>(20, 4.0));
    series_list *g = group("G", "X Y K");
    // Starts as 1 by 1 although element (1, 1) is read below: the call gives the matrix its size.
    // Both (0, 1) and (1, 0) are filled, unlike the triangular result.
    Matrix counts(1, 1);
    std::unique_ptr<TriangularMatrix> cov(
        g->pairwiseCovariance(false, &counts, wf->currentSample()));
    ASSERT_NE(cov, nullptr);
    EXPECT_EQ(*counts.elementAddress(0, 0), 20);
    EXPECT_EQ(*counts.elementAddress(0, 1), 17);
    EXPECT_EQ(*counts.elementAddress(1, 0), 17);
    EXPECT_EQ(*counts.elementAddress(1, 1), 17);
    // X alone: the variance of 0.5 t - 3, t = 0..19, divisor n: 0.25 (400 - 1) / 12.
    EXPECT_NEAR(*cov->elementAddress(0, 0), 0.25 * 399 / 12, 1e-12);
    EXPECT_EQ(*cov->elementAddress(2, 2), 0);
    // With true the call gives correlations, and the count matrix may be left out by passing null.
    std::unique_ptr<TriangularMatrix> cor(
        g->pairwiseCovariance(true, nullptr, wf->currentSample()));
    ASSERT_NE(cor, nullptr);
    EXPECT_NEAR(*cor->elementAddress(0, 0), 1, 1e-14);
    // K does not vary, so its correlations have a zero denominator. They are NA, even on the
    // diagonal, and no error is raised.
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(isNA(*cor->elementAddress(2, j))) << j;
    EXPECT_FALSE(errorPending());
}

// A bin includes its lower edge, so a maximum that falls on an edge opens one more bin: 0 to 1 in
// steps of 0.05 takes 21 bins, not 20, and 1 to 3 in steps of 0.5 takes 5.
TEST_F(SeriesViewsTest, HistogramBinsFollowTheRule)
{
    struct Case {
        int n;
        double minimum;
        double maximum;
        double width;
        double start;
        int count;
    };
    // The first two are worked through pass by pass beside the bin rule.
    const std::vector<Case> cases = {
        {100, 0, 1, 0.05, 0, 21},
        {3, 1, 3, 0.5, 1, 5},
        // K0 8, limit 8; k = 8: w 2.425, m 2, width 2.5, start -7.5, B trunc(7.84) + 1 = 8.
        {10, -7.3, 12.1, 2.5, -7.5, 8},
        // K0 18, limit 19; k = 18: w 50 (5 e1), m 5, width 50, start 1000, B 19.
        {40, 1000, 1900, 50, 1000, 19},
    };
    for (const Case &c : cases) {
        const HistogramBins bins = histogramBins(c.n, c.minimum, c.maximum);
        EXPECT_NEAR(bins.width, c.width, 1e-12) << c.n;
        EXPECT_NEAR(bins.start, c.start, 1e-12) << c.n;
        EXPECT_EQ(bins.count, c.count) << c.n;
    }
    // The upper end of the decade is inclusive: 10 stays 10 with exponent 0 and does not become 1
    // with exponent 1. The value 0.0357 becomes 3.57 with exponent -2.
    double value = 10;
    int exponent = 0;
    normalizeToDecade(value, exponent);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(exponent, 0);
    value = 0.0357;
    normalizeToDecade(value, exponent);
    EXPECT_NEAR(value, 3.57, 1e-12);
    EXPECT_EQ(exponent, -2);
}

TEST_F(SeriesViewsTest, HistogramCountsEdgesAndTrimsTheSample)
{
    // NA at both ends; values on the bin edges 1, 1.5, ... and the maximum 3.
    std::vector<double> values(20, missingValue);
    // Seven values from index 3 on cover 1984 to 1990. The bins receive 1 and 1.2, then 1.5, then
    // 2, then 2.5 twice, then 3, which gives the counts 2, 1, 1, 2, 1.
    const std::vector<double> inside = {1, 2, 3, 1.5, 2.5, 2.5, 1.2};
    for (std::size_t i = 0; i < inside.size(); ++i)
        values[3 + i] = inside[i];
    series *x = named("X", values);
    SeriesHistogram histogram;
    ASSERT_TRUE(computeHistogram(*x, *wf->currentSample(), histogram));
    // n = 7: K0 = 7, limit 7; k = 7 and 6 give width 0.25 and 9 bins; k = 5:
    // w 0.4, m 4, width 0.5, start 1, 5 bins. 1.5, 2, 2.5 and 3 start their bins.
    EXPECT_EQ(histogram.bins.width, 0.5);
    EXPECT_EQ(histogram.bins.start, 1);
    ASSERT_EQ(histogram.counts, (std::vector<int>{2, 1, 1, 2, 1}));
    EXPECT_EQ(histogram.firstDate, vstring("1984"));
    EXPECT_EQ(histogram.lastDate, vstring("1990"));
    // Kept in a variable because the views taken below point into its characters.
    const vstring text = histogramStatisticsText(histogram);
    const std::string_view head = "Series: X\r\nSample 1984 1990\r\nObservations 7\r\n\r\n";
    EXPECT_EQ(text.view().substr(0, head.size()), head);
    EXPECT_NE(text.view().find("Mean      \t"), std::string_view::npos);
    EXPECT_NE(text.view().find("Jarque-Bera\t"), std::string_view::npos);
    EXPECT_EQ(text.view().substr(text.view().size() - 2), "\r\n");
}

// The two failures have separate codes: a single value is too few observations, while 20 equal
// values are enough observations but have no spread to divide into bins.
TEST_F(SeriesViewsTest, HistogramNeedsTwoValuesThatDiffer)
{
    std::vector<double> one(20, missingValue);
    one[4] = 2;
    series *x = named("X", one);
    SeriesHistogram histogram;
    EXPECT_FALSE(computeHistogram(*x, *wf->currentSample(), histogram));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    // Cleared so that the second code can come from the second call alone.
    clearError();
    series *k = named("K", std::vector<double>(20, 3.0));
    EXPECT_FALSE(computeHistogram(*k, *wf->currentSample(), histogram));
    EXPECT_EQ(errorCode(), errZeroVariance);
    clearError();
}

} // namespace
} // namespace zolvin
