// correlogram_test.cpp: the correlogram and cross-correlogram tables against R's figures
// (acf, pacf, Box.test, ccf: output/test_data/correlogram_cases.csv, written by
// make_correlogram_fixture.R) and the NIST univariate sets, their lag rules, errors and text
// layout.
#include "output/correlogram.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "output/output_test_fixtures_internal.h"
#include "output/series_view_builders.h"
#include "output/spreadsheet.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/index/testing/certified_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace zolvin {
namespace {

using Values = std::vector<double>;

// The fixture's rows by kind and name ("ac,AR60"), the cells after the two.
std::map<std::string, Values> fixtureRows()
{
    // The path starts at the source directory compiled into the test, so the directory the test
    // runs from does not matter. A file that cannot be opened yields no lines and an empty map,
    // which SetUp turns into a failure.
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "output/test_data/correlogram_cases.csv");
    std::map<std::string, Values> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string kind;
        std::string name;
        std::string text;
        std::getline(cells, kind, ',');
        std::getline(cells, name, ',');
        // The entry is created even when no cells follow the name, and a second line with the same
        // kind and name appends its cells to the first.
        Values &values = rows[kind + "," + name];
        // Only the exact text NA becomes naValue; any other text that does not start with a number
        // makes std::stod throw, so a damaged fixture stops the test.
        while (std::getline(cells, text, ','))
            values.push_back(text == "NA" ? naValue : std::stod(text));
    }
    return rows;
}

// A cell that is not a number cell, such as a text, a bar or an empty one, reads as naValue, the
// same as a number cell holding NA. Where the difference matters, the tests ask isCellEmpty
// instead.
double number(Table &table, int col, int row)
{
    auto *found = dynamic_cast<valCell *>(table.getCell(col, row));
    return found ? found->value() : naValue;
}

// A cell without text and a cell with an empty text both give an empty string.
std::string text(Table &table, int col, int row)
{
    const auto found = table.cellText(col, row, false);
    return found ? found->toStdString() : std::string();
}

// The row of the column labels: the one whose column 0 reads "Autocorrelation".
int labelRow(Table &table)
{
    // The search runs from the top and returns the first match. It gives -1 when the table stopped
    // before its headings, which FailuresKeepTheRowsWritten relies on.
    for (int row = 0; row < table.rowCount(); ++row)
        if (text(table, 0, row) == "Autocorrelation")
            return row;
    return -1;
}

// Reads the whole expected layout, line ends included. A missing file gives an empty string, so
// the comparison with a filled table fails rather than passing unnoticed.
std::string golden(const char *name)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "output/test_data" / name);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class CorrelogramTest : public OutputWorkfileTest {
protected:
    // A fatal assertion in here keeps the test body from running, so the bodies may use the
    // workfile and the fixture rows without checking them again.
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installExpressionServices();
        // An undated workfile of 5000 observations, so samples print as "1 5000". The longest
        // series stored in it, the PiDigits set, fills it completely.
        ASSERT_TRUE(run("CREATE U 5000"));
        rows = fixtureRows();
        ASSERT_FALSE(rows.empty());
    }
    // A series of the values from observation 1 on, NA after them.
    series *makeSeries(const char *name, const Values &values)
    {
        // The tests do not delete the series. A group finds it later by its name, so a series must
        // be made before the group that lists it.
        auto *made = new series(vstring(name), true, true);
        // Index 0 is observation 1. Nothing checks the length here, so the values must fit the
        // 5000 observations of the workfile.
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            made->storage()[obs] = values[obs];
        return made;
    }
    series *fixtureSeries(const std::string &name)
    {
        // at() throws when the fixture has no data row of this name, so a misspelt name fails
        // instead of analysing an empty series.
        return makeSeries(name.c_str(), rows.at("data," + name));
    }
    series_list *group(const char *name, const char *members)
    {
        // The members are one blank-separated list as a user would type it, so lags and
        // expressions such as Y(-1) or LOG(Y) work as well as plain names.
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        return made;
    }
    // The sample is looked up at each call, so after a SMPL command the next call gives the new
    // sample. It needs the workfile SetUp creates.
    const sample &current() { return *currentWorkfile()->currentSample(); }

    std::map<std::string, Values> rows;
    // The tables start with a date row, so the time must be fixed for the stored layouts to match.
    // The clock is declared before the ScopedClock that refers to it: members are destroyed in
    // reverse order, so the clock outlives its installation.
    platform::TestClock clock{1797152820}; // 12/13/26 09:07:00 UTC
    platform::ScopedClock installedClock{clock};
};

TEST(CorrelogramLags, RulesOfTheDefaultsAndBounds)
{
    // The division is an integer one. 61 observations give 4 x (41 / 10) + 12 = 28; 100 give 4 x 8
    // + 12 = 44, cut to 36; 10 give 8, raised to 12 and then cut to n - 2 = 8. The neighbours 60
    // and 61, and 100 and 101, pin the steps of the cointegration default from 1 to 2 and from 2
    // to 4.
    struct Case {
        int observations, correlogram, cointegration, cross;
    };
    // The Part's worked cases: 4 ((n - 20) / 10) + 12, at least 12 for the
    // correlogram, at most n - 2 and 36.
    const Case cases[] = {
        {10, 8, 1, 8},    {15, 12, 1, 12}, {25, 12, 1, 12}, {40, 20, 1, 20},
        {50, 24, 1, 24},  {60, 28, 1, 28}, {61, 28, 2, 28}, {100, 36, 2, 36},
        {101, 36, 4, 36}, {5, 3, 1, 3},    {4, 2, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.observations);
        EXPECT_EQ(defaultCorrelogramLags(c.observations), c.correlogram);
        // A request of 0 lags stands for the default, so it must agree with the default function.
        EXPECT_EQ(limitCorrelogramLags(0, c.observations), c.correlogram);
        EXPECT_EQ(defaultCointegrationLags(c.observations), c.cointegration);
        EXPECT_EQ(crossCorrelogramLags(0, c.observations), c.cross);
        EXPECT_FALSE(errorPending());
    }
    // A request above n - 2 is cut to n - 2; a negative one counts as 1.
    EXPECT_EQ(limitCorrelogramLags(30, 20), 18);
    // A request between the bounds is kept as it is.
    EXPECT_EQ(limitCorrelogramLags(5, 20), 5);
    EXPECT_EQ(crossCorrelogramLags(50, 20), 18);
    // 3 observations allow 1 lag: error 29, for both tables.
    EXPECT_EQ(limitCorrelogramLags(0, 3), 1);
    // The function still returns its 1 lag; the failure shows only in the error state, which has
    // to be cleared before the next check can mean anything.
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    // Here 10 observations would allow 8 lags, but the request itself comes down to 1, and a
    // single lag is refused whatever the number of observations.
    EXPECT_EQ(limitCorrelogramLags(-4, 10), 1);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    crossCorrelogramLags(0, 3);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
}

TEST(CorrelogramLags, BarPositions)
{
    // trunc((v + 1) x 122 + 5): 0 at the centre 127; NA at the centre.
    EXPECT_EQ(barScalePosition(0), 127);
    // Correlations cover positions 5 to 249: -1 gives 0 x 122 + 5 = 5 and 1 gives 2 x 122 + 5 =
    // 249.
    EXPECT_EQ(barScalePosition(-1), 5);
    EXPECT_EQ(barScalePosition(1), 249);
    EXPECT_EQ(barScalePosition(0.5), 188);
    // 0.8 x 122 + 5 = 102.6, which is truncated and not rounded.
    EXPECT_EQ(barScalePosition(-0.2), 102);
    EXPECT_EQ(barScalePosition(naValue), 127);
    // The formula's result for 1e300 does not fit an int, and converting it would be undefined, so
    // positions are bounded. The bound of 253 lies four beyond the position of a correlation of 1.
    EXPECT_EQ(barScalePosition(1e300), 253);
}

TEST_F(CorrelogramTest, ValuesMatchTheReference)
{
    for (const std::string name : {"AR60", "WN60", "TR60", "AR200", "WN200", "TR200", "NA60"}) {
        SCOPED_TRACE(name);
        series *x = fixtureSeries(name);
        // The numbers after the series are the lags asked for, with 0 for the default, and the
        // order of differencing; the one after the sample is the count of ARMA terms.
        IdentTable table(*x, 0, 0, current(), 0);
        ASSERT_FALSE(errorPending()) << errorCode();
        const Values &ac = rows.at("ac," + name);
        const Values &pac = rows.at("pac," + name);
        const Values &q = rows.at("q," + name);
        const Values &prob = rows.at("prob," + name);
        // The fixture must hold as many lags as the default rule gives. The assertion is fatal
        // because the loop below indexes the fixture rows by the table's lag count.
        ASSERT_EQ(table.lagCount(), static_cast<int>(ac.size()));
        // This is the row just below the column labels, so lag k stands in row heading + k.
        const int heading = labelRow(table) + 1;
        for (int k = 1; k <= table.lagCount(); ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(number(table, 2, heading + k), k);
            // The autocorrelation, partial autocorrelation and Q columns are held to a relative
            // tolerance. The probability gets an absolute one, so a value close to 0 is not held
            // to a tolerance close to 0.
            EXPECT_NEAR(number(table, 3, heading + k), ac[i], 1e-10 * std::fabs(ac[i])) << k;
            EXPECT_NEAR(number(table, 4, heading + k), pac[i], 1e-10 * std::fabs(pac[i])) << k;
            EXPECT_NEAR(number(table, 5, heading + k), q[i], 1e-10 * q[i]) << k;
            EXPECT_NEAR(number(table, 6, heading + k), prob[i], 1e-10) << k;
        }
        // PAC(1) is AC(1); PAC(2) = (r2 - r1^2) / (1 - r1^2).
        const double r1 = number(table, 3, heading + 1);
        const double r2 = number(table, 3, heading + 2);
        EXPECT_NEAR(number(table, 4, heading + 1), r1, 1e-14);
        // This compares the table with itself and not with the fixture, so it can be tighter than
        // the checks above.
        EXPECT_NEAR(number(table, 4, heading + 2), (r2 - r1 * r1) / (1 - r1 * r1), 1e-13);
        EXPECT_EQ(table.title().toStdString(), "Correlogram of " + name);
        EXPECT_TRUE(table.isLive());
    }
}

TEST_F(CorrelogramTest, NaInTheMiddleLeavesItsPairsOut)
{
    // Observations 21 and 34 are NA: 58 remain (24 lags by default), and the
    // sample line still shows the sample as given.
    series *x = fixtureSeries("NA60");
    IdentTable table(*x, 0, 0, current(), 0);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(text(table, 0, 1), "Sample: 1 5000");
    EXPECT_EQ(text(table, 0, 2), "Included observations: 58");
    // 4 x (38 / 10) + 12 = 24. Counting the two NA observations would give 4 x (40 / 10) + 12 =
    // 28, so the lag count shows that they were left out before the rule was applied.
    EXPECT_EQ(table.lagCount(), 24);
}

TEST_F(CorrelogramTest, ArmaTermsTakeDegreesOfFreedom)
{
    for (const std::string name : {"AR60", "WN200"}) {
        SCOPED_TRACE(name);
        series *x = fixtureSeries(name);
        IdentTable table(*x, 6, 0, current(), 2);
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(table.lagCount(), 6);
        const int heading = labelRow(table) + 1;
        // Counted upwards from heading: the labels are at heading - 1, the double rule at heading
        // - 2 and the note on the ARMA terms at heading - 3.
        EXPECT_EQ(text(table, 0, heading - 3),
                  "Q-statistic probabilities adjusted for 2 ARMA term(s)");
        EXPECT_EQ(table.rowFlags(heading - 3), 0);
        EXPECT_EQ(table.rowFlags(heading - 2), rowDoubleRule);
        const Values &prob = rows.at("prob2," + name);
        // With 2 ARMA terms, Q at lag k has k - 2 degrees of freedom. Lags 1 and 2 have none left,
        // so their probability cells stay empty; lag 3 is the first with a probability.
        EXPECT_TRUE(table.isCellEmpty(6, heading + 1, true));
        EXPECT_TRUE(table.isCellEmpty(6, heading + 2, true));
        for (int k = 3; k <= 6; ++k)
            EXPECT_NEAR(number(table, 6, heading + k), prob[static_cast<std::size_t>(k - 1)], 1e-10)
                << k;
    }
}

TEST_F(CorrelogramTest, LagOneAgreesWithTheCertifiedValues)
{
    struct Case {
        const char *name;
        double digits; // the floor an independent double-precision run of the formulas reaches
    };
    // NumAcc3 and NumAcc4 have large levels and a tiny spread, so subtracting the mean cancels
    // leading digits and fewer correct ones can be asked for.
    const Case cases[] = {{"Lew", 12},     {"Lottery", 12},  {"Mavro", 12},   {"Michelso", 12},
                          {"NumAcc2", 12}, {"PiDigits", 12}, {"NumAcc3", 10}, {"NumAcc4", 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const nist_testing::UnivariateReference set = nist_testing::readUnivariateReference(c.name);
        // Three values or fewer would end in the error for too few observations, so a reference
        // file that was not read is caught here first.
        ASSERT_GT(set.values.size(), 3u);
        std::string name = c.name;
        // The set names are plain ASCII, so no negative char reaches toupper.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        series *x = makeSeries(name.c_str(), set.values);
        // Two lags are asked for although only the first is checked, because a request for one lag
        // is refused as too few.
        IdentTable table(*x, 2, 0, current(), 0);
        ASSERT_FALSE(errorPending()) << errorCode();
        // The first lag stands two rows below the labels, after the rule.
        const double got = number(table, 3, labelRow(table) + 2);
        EXPECT_GE(nist_testing::correctDigits(got, set.lagOneAutocorrelation), c.digits)
            << got << " against " << set.lagOneAutocorrelation;
    }
    // NumAcc1 has 3 values: one lag is too few.
    series *x = makeSeries("NUMACC1", nist_testing::readUnivariateReference("NumAcc1").values);
    IdentTable table(*x, 0, 0, current(), 0);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
}

TEST_F(CorrelogramTest, FailuresKeepTheRowsWritten)
{
    // A constant series: error 413 after the header.
    series *x = makeSeries("C5", Values(30, 4.25));
    IdentTable constant(*x, 0, 0, current(), 0);
    EXPECT_EQ(errorCode(), errInsufficientVariation);
    EXPECT_EQ(text(constant, 0, 2), "Included observations: 30");
    // The table stopped after its heading rows and before the column labels.
    EXPECT_EQ(labelRow(constant), -1);
    // The pending error outlives the table that set it, so without this the check on the next
    // table would see the old one.
    clearError();
    // 4 observations give 2 lags, 3 give error 29.
    x = makeSeries("F4", {1, 3, 2, 5});
    IdentTable four(*x, 0, 0, current(), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(four.lagCount(), 2);
    x = makeSeries("F3", {1, 3, 2});
    IdentTable three(*x, 0, 0, current(), 0);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    // The view fails as a whole: no table, the error pending; the series'
    // window then falls back to its spreadsheet.
    x = makeSeries("C6", Values(10, 1.0));
    EXPECT_EQ(makeCorrelogramView(*x, current()), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientVariation);
    clearError();
    // The caller owns the view. A view comes back here although the error is still pending, so a
    // non-null result alone does not mean the correlogram was made.
    std::unique_ptr<viewObject> view(x->makeView(4, 1));
    EXPECT_NE(dynamic_cast<SeriesSpreadSheet *>(view.get()), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientVariation);
    clearError();
    // A series that answers: its correlogram, as a live view.
    x = fixtureSeries("WN60");
    // The new view is made before reset deletes the spreadsheet it replaces.
    view.reset(x->makeView(4, 1));
    ASSERT_NE(dynamic_cast<IdentTable *>(view.get()), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(CorrelogramTest, DifferencesAnalyseTheDifferencedSeries)
{
    series *x = fixtureSeries("AR60");
    const Values &levels = rows.at("data,AR60");
    Values differences;
    // The loop starts at the second value, so the result is one shorter than the levels. It is
    // stored from observation 1, while D(AR60) starts at observation 2; the shift changes nothing,
    // as both have NA around the same run of values.
    for (std::size_t obs = 1; obs < levels.size(); ++obs)
        differences.push_back(levels[obs] - levels[obs - 1]);
    series *d = makeSeries("DX", differences);
    IdentTable byHand(*d, 0, 0, current(), 0);
    IdentTable differenced(*x, 0, 1, current(), 0);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(differenced.title(), "Correlogram of D(AR60)");
    // Equal counts show that the default lag rule uses the observations left after differencing.
    ASSERT_EQ(differenced.lagCount(), byHand.lagCount());
    const int heading = labelRow(differenced) + 1;
    for (int k = 1; k <= differenced.lagCount(); ++k)
        for (int col : {3, 4, 5, 6})
            EXPECT_NEAR(number(differenced, col, heading + k), number(byHand, col, heading + k),
                        1e-12)
                << k << " " << col;
    // The group form analyses the first member at its lag; D2 titles D(X,2).
    fixtureSeries("WN60");
    series_list *g = group("G", "AR60(-1) WN60");
    // The cast selects the constructor that takes a list of members rather than a single series.
    IdentTable lagged(static_cast<const var_list &>(*g), 6, 0, current(), 0);
    IdentTable twice(static_cast<const var_list &>(*g), 6, 2, current(), 0);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(lagged.title(), "Correlogram of AR60(-1)");
    EXPECT_EQ(twice.title(), "Correlogram of D(AR60(-1),2)");
    IdentTable plain(*x, 6, 0, current(), 0);
    const int row = labelRow(plain) + 1;
    // The lag moves the 60 values to observations 2 to 61, still inside the sample of 5000, so no
    // value is lost and the autocorrelations stay the same.
    EXPECT_DOUBLE_EQ(number(lagged, 3, row + 1), number(plain, 3, row + 1));
}

TEST_F(CorrelogramTest, CrossCorrelationsMatchTheReference)
{
    fixtureSeries("AR60");
    fixtureSeries("WN60");
    fixtureSeries("YNA60");
    fixtureSeries("AR200");
    fixtureSeries("WN200");
    for (const auto &[pair, members] :
         std::map<std::string, const char *>{{"AR60_WN60", "AR60 WN60"},
                                             {"AR60_YNA60", "AR60 YNA60"},
                                             {"AR200_WN200", "AR200 WN200"}}) {
        SCOPED_TRACE(pair);
        // Each pair gets a group name of its own, such as GAR60_WN60, because the groups stay in
        // one workfile.
        series_list *g = group(("G" + pair).c_str(), members);
        std::unique_ptr<ActiveDenseTable> table(makeCrossCorrelogram(*g, current()));
        ASSERT_NE(table, nullptr) << errorCode();
        const Values &lag = rows.at("lag," + pair);
        const Values &lead = rows.at("lead," + pair);
        // Rows: date, sample, observations, note, rule, headings, rule, data.
        const int data = 7;
        // A double rule straight after the last expected row proves that the table has exactly as
        // many lags as the fixture; a longer or shorter table has its rule elsewhere.
        ASSERT_EQ(table->rowFlags(data + static_cast<int>(lag.size())), rowDoubleRule);
        for (std::size_t i = 0; i < lag.size(); ++i) {
            const int row = data + static_cast<int>(i);
            // Lags count from 0 here, while the correlogram starts at 1, so the row is data + i
            // without a further offset.
            EXPECT_EQ(number(*table, 2, row), static_cast<double>(i));
            EXPECT_NEAR(number(*table, 3, row), lag[i], 1e-12) << i;
            EXPECT_NEAR(number(*table, 4, row), lead[i], 1e-12) << i;
        }
        // At lag 0 the lag and the lead are the same correlation, so the two cells must be equal
        // to the last bit.
        EXPECT_EQ(number(*table, 3, data), number(*table, 4, data));
        EXPECT_TRUE(table->isLive());
    }
    // The NA in y leaves 59 common observations.
    series_list *g = group("GNA", "AR60 YNA60");
    std::unique_ptr<ActiveDenseTable> table(makeCrossCorrelogram(*g, current()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(text(*table, 0, 2), "Included observations: 59");
    EXPECT_EQ(table->title(), "Cross Correlogram of AR60 and YNA60");
}

TEST_F(CorrelogramTest, CrossCorrelogramHeadingsAndFailures)
{
    makeSeries("X", {1, 2, 4, 3, 5, 7, 6, 8});
    makeSeries("Y", {2, 1, 3, 5, 4, 4, 8, 7});
    struct Case {
        const char *members, *lagHeading, *leadHeading;
    };
    // A member that already has a lag takes the running i inside its brackets, so Y(-1) becomes
    // Y(-1-i). A plain name gets new brackets, and so does LOG(Y), whose own brackets hold an
    // argument and not a lag.
    const Case cases[] = {
        {"X Y", "X,Y(-i)", "X,Y(+i)"},
        {"X Y(-1)", "X,Y(-1-i)", "X,Y(-1+i)"},
        {"X Y(2)", "X,Y(2-i)", "X,Y(2+i)"},
        {"X LOG(Y)", "X,LOG(Y)(-i)", "X,LOG(Y)(+i)"},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.members);
        series_list *g = group(("H" + std::to_string(made++)).c_str(), c.members);
        std::unique_ptr<ActiveDenseTable> table(makeCrossCorrelogram(*g, current()));
        ASSERT_NE(table, nullptr) << errorCode();
        EXPECT_EQ(text(*table, 0, 5), c.lagHeading);
        EXPECT_EQ(text(*table, 1, 5), c.leadHeading);
    }
    // One member: error 93 with the subject; 3 common observations: 29;
    // no common observation: no table and no error.
    series_list *single = group("ONE", "X");
    EXPECT_EQ(makeCrossCorrelogram(*single, current()), nullptr);
    EXPECT_EQ(errorCode(), errRequiresTwoSeries);
    EXPECT_EQ(errorSubject(), "Cross Correlogram");
    clearError();
    makeSeries("S3", {1, 2, 4});
    // X has 8 values, but only the 3 observations that both members share count.
    series_list *short3 = group("SHORT", "X S3");
    EXPECT_EQ(makeCrossCorrelogram(*short3, current()), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    // No value is stored, so the series is NA throughout. The group refers to it by name and the
    // pointer is not needed.
    auto *empty = new series(vstring("E"), true, true);
    (void)empty;
    series_list *none = group("NONE", "X E");
    EXPECT_EQ(makeCrossCorrelogram(*none, current()), nullptr);
    // A null table can come without an error, so callers that must tell the two cases apart have
    // to look at the error state.
    EXPECT_FALSE(errorPending());
}

TEST_F(CorrelogramTest, ZeroDrawsItsBarToTheLeft)
{
    // x and y orthogonal at lag 0 (deviations -1, 1, -1, 1 and -1, -1, 1, 1
    // over a sample of 4): r_lag(0) is exactly 0.
    makeSeries("X", {0, 2, 0, 2});
    makeSeries("Y", {0, 0, 2, 2});
    series_list *g = group("G", "X Y");
    std::unique_ptr<ActiveDenseTable> table(makeCrossCorrelogram(*g, current()));
    ASSERT_NE(table, nullptr);
    // Row 7 is lag 0. The value must be exactly 0, not merely small, for the bar check below to
    // test the case it is meant for.
    ASSERT_EQ(number(*table, 3, 7), 0.0);
    auto *bar = dynamic_cast<graphCell *>(table->getCell(0, 7));
    ASSERT_NE(bar, nullptr);
    // Both ends of the bar fall on the centre, (0 + 1) x 122 + 5 = 127.
    EXPECT_EQ(bar->mark(1), 127);
    EXPECT_EQ(bar->mark(2), 127);
    // r_lag(1) = (1 x -1 + -1 x -1 + 1 x 1) / 4 = 0.25 runs rightwards to
    // trunc(1.25 x 122 + 5) = 157; r_lead(1) = (-1 x -1 + 1 x 1 + -1 x 1) / 4
    // as well; r_lag(2) = (-1 x -1 + 1 x -1) / 4 = 0.
    EXPECT_EQ(number(*table, 3, 8), 0.25);
    bar = dynamic_cast<graphCell *>(table->getCell(0, 8));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mark(1), 127);
    EXPECT_EQ(bar->mark(2), 157);
    // The band at +-2 / sqrt(4) = +-1.
    EXPECT_EQ(bar->mark(6), 5);
    // The band's ends go through the same scale as the bars, so -1 and +1 land on 5 and 249.
    EXPECT_EQ(bar->mark(7), 249);
}

TEST_F(CorrelogramTest, TextFormsMatchTheLayouts)
{
    // The sample is narrowed to the 20 values before the tables are made, as the stored layouts
    // include the sample line.
    ASSERT_TRUE(run("SMPL 1 20"));
    // A saw-tooth with a drift and a second series (the end-to-end program's X and Y).
    series *x = makeSeries("X", {1, 2.1, 3.2, 4.3, 1.4, 2.5, 3.6, 4.7, 1.8, 2.9,
                                 4, 5.1, 2.2, 3.3, 4.4, 5.5, 2.6, 3.7, 4.8, 5.9});
    IdentTable table(*x, 6, 0, current(), 0);
    ASSERT_FALSE(errorPending());
    // The texts are compared whole, so a change in a width, a rule, a number format or the date
    // line shows up here even when the values are right.
    EXPECT_EQ(table.toDisplayText().toStdString(), golden("correlogram_layout.txt"));
    makeSeries("Y", {0,     1.875, 3.75, 0.625,  2.5,  -0.625, 1.25, 3.125, 0,     1.875,
                     -1.25, 0.625, 2.5,  -0.625, 1.25, -1.875, 0,    1.875, -1.25, 0.625});
    series_list *g = group("G", "X Y");
    // The option has to be set before the table is made, because makeCrossCorrelogram receives
    // nothing but the group and the sample.
    g->setOptionByte(1, 4);
    std::unique_ptr<ActiveDenseTable> cross(makeCrossCorrelogram(*g, current()));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->toDisplayText().toStdString(), golden("cross_correlogram_layout.txt"));
}

} // namespace
} // namespace zolvin
