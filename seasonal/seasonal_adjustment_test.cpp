// seasonal_adjustment_test.cpp: SEAS by ratio to and difference from the moving average against
// R's decompose() on AirPassengers and UKgas (testdata/make_seasonal_reference.R), its checks
// and errors, and the seasonal adjustment dialog.
#include "seasonal/seasonal_test_session.h"

namespace zolvin {
namespace {

using seasonal_testing::csvColumn;
using seasonal_testing::reference;
using seasonal_testing::SeasonalSession;

// Runs the moving-average adjustment through the command session and checks what it leaves behind:
// the output series, the returned table or the error code. The tests create a workfile with a
// command, fill series through makeSeries, which writes the storage directly, then call seas and
// compare stored values with figures computed in R. The workfile and sample last set by a command
// govern the seas calls that follow, so the order of create, makeSeries, smpl and seas matters.
TEST_F(SeasonalSession, AgreesWithDecomposeOnAirPassengersAndUKgas)
{
    ASSERT_EQ(run("create m 1949 1960"), 0);
    makeSeries("AIR", csvColumn("air.csv"));
    ASSERT_EQ(seas("AIR", {"M"}, "airsa airsf"), 0);
    expectRelative(values("AIRSF", 0, 12), reference("air_m_factors"), 1e-12, "AIRSF");
    // Observation 132 is 11 times 12, the first month of 1960, so the last year must repeat the
    // first year's twelve factors.
    expectRelative(values("AIRSF", 132, 12), reference("air_m_factors"), 1e-12, "AIRSF 1960");
    expectRelative(values("AIRSA", 0, 144), reference("air_m_adjusted"), 1e-12, "AIRSA");
    // Ratio factors are held to a geometric normalization: the twelve multiply to 1, whatever
    // their sum comes to.
    double product = 1.0;
    for (double f : values("AIRSF", 0, 12))
        product *= f;
    EXPECT_NEAR(product, 1.0, 1e-14);
    ASSERT_EQ(seas("AIR", {"A"}, "aa af"), 0);
    // Additive factors can lie close to zero, where a relative bound would shrink to nothing, so
    // they are compared within an absolute 1e-10.
    const std::vector<double> additive = values("AF", 0, 12);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(additive[i], reference("air_a_factors")[i], 1e-12 * 100) << i;
    expectRelative(values("AA", 0, 144), reference("air_a_adjusted"), 1e-12, "AA");

    ASSERT_EQ(run("create q 1960 1986"), 0);
    makeSeries("GAS", csvColumn("ukgas.csv"));
    ASSERT_EQ(seas("GAS", {"M"}, "gassa gassf"), 0);
    expectRelative(values("GASSF", 0, 4), reference("ukgas_m_factors"), 1e-12, "GASSF");
    // The table: four factor rows numbered 1 to 4 between double rules.
    Table &table = dynamic_cast<Table &>(*lastTable);
    const std::string text = table.toDisplayText().toStdString();
    EXPECT_NE(text.find("Ratio to Moving Average"), std::string::npos) << text;
    EXPECT_NE(text.find("Original Series: GAS"), std::string::npos) << text;
    EXPECT_NE(text.find("Adjusted Series: GASSA"), std::string::npos) << text;
    EXPECT_NE(text.find("Scaling Factors:"), std::string::npos) << text;
    // The factor rows: the period and R's figure to seven digits, four rows, then a rule.
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    const auto at = std::find(all.begin(), all.end(), "Scaling Factors:");
    ASSERT_NE(at, all.end()) << text;
    // Seven lines are needed from the heading on: the heading itself, a rule, four factor rows at
    // offsets 2 to 5 and the closing rule at offset 6.
    ASSERT_GE(all.end() - at, 7) << text;
    const char *const rows[] = {"1 1.536724", "2 1.010521", "3 0.590334", "4 1.090840"};
    for (int r = 0; r < 4; ++r) {
        // Reading the row through a stream drops the column padding, and comparing the factor as
        // text also checks how it is rounded.
        std::istringstream fields(*(at + 2 + r));
        std::string period, factor;
        fields >> period >> factor;
        EXPECT_EQ(period + " " + factor, rows[r]) << text;
    }
    EXPECT_EQ((at + 6)->find_first_not_of('='), std::string::npos) << text;
}

TEST_F(SeasonalSession, WindowsCutInsideTheYearAgreeWithDecompose)
{
    // Windows of AirPassengers (1949-1960) and UKgas (1960-1986) starting inside the year, of
    // odd lengths and not whole years (testdata/make_seasonal_reference.R).
    struct Case {
        const char *workfile;
        const char *file;
        const char *sample;
        // Must be at least 1, with first + length still inside the workfile, because the
        // observation on either side of the window is read too. In a file starting 1949:01,
        // 1950:08 is 12 + 7 = 19.
        int first; // the window's first observation in the workfile
        int length;
        const char *method;
    };
    const Case cases[] = {
        {"create m 1949 1960", "air.csv", "1949:03 1953:07", 2, 53, "M"},
        {"create m 1949 1960", "air.csv", "1950:08 1955:08", 19, 61, "A"},
        {"create m 1949 1960", "air.csv", "1951:12 1955:12", 35, 49, "M"},
        {"create q 1960 1986", "ukgas.csv", "1960:2 1964:4", 1, 19, "M"},
        {"create q 1960 1986", "ukgas.csv", "1962:4 1966:4", 11, 17, "A"},
    };
    int k = 0;
    for (const Case &c : cases) {
        // The running number also builds the reference keys, such as seas_window_1_factors, so
        // these cases must stay in the order of the reference file.
        const std::string what = std::string("window ") + std::to_string(++k);
        // A new workfile for each case means no XSA is left from the case before, and the NA
        // checks at the window's edges depend on that.
        ASSERT_EQ(run(c.workfile), 0) << what;
        makeSeries("X", csvColumn(c.file));
        ASSERT_EQ(run(std::string("smpl ") + c.sample), 0) << what;
        ASSERT_EQ(seas("X", {c.method}, "xsa xsf"), 0) << what;
        const std::vector<double> &factors =
            reference("seas_window_" + std::to_string(k) + "_factors");
        const std::vector<double> &adjusted =
            reference("seas_window_" + std::to_string(k) + "_adjusted");
        expectRelative(values("XSA", c.first, c.length), adjusted, 1e-12, what + " XSA");
        // Outside the window the new adjusted series is not written.
        EXPECT_TRUE(isNA(values("XSA", c.first - 1, 1)[0])) << what;
        EXPECT_TRUE(isNA(values("XSA", c.first + c.length, 1)[0])) << what;
        if (std::string(c.method) == "M") {
            expectRelative(values("XSF", c.first, c.length), factors, 1e-12, what + " XSF");
            continue;
        }
        // Additive factors lie near 0: compared to the series' scale.
        const std::vector<double> got = values("XSF", c.first, c.length);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], factors[i], 1e-12 * 100) << what << " XSF " << i;
    }
}

TEST_F(SeasonalSession, ChecksAndErrorsLeaveNoNewSeries)
{
    ASSERT_EQ(run("create m 1990 1999"), 0);
    std::vector<double> x(120);
    // The values stay at 90 or above, so a zero or negative figure under the ratio method can come
    // only from a case's changes.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 100.0 + static_cast<double>(i) + 10.0 * std::sin(static_cast<double>(i));
    makeSeries("X", x);
    makeSeries("LONGNAME12", x);
    struct Case {
        const char *what;
        const char *sample;
        std::vector<double> changes; // observation, value pairs applied to a copy of X as Y
        std::vector<std::string> items;
        const char *arguments;
        int error;
    };
    // The first two cases sit on either side of the minimum, 4 times 12 = 48 months. Observation
    // 60 is 1995:01, well inside the data, while 0 and 119 are the two ends, where NAs are
    // expected to be tolerated.
    const Case cases[] = {
        {"48 months adjust", "1990:01 1993:12", {}, {"M"}, "ysa", 0},
        {"47 months", "1990:01 1993:11", {}, {"M"}, "ysa", errSeasonalNeedsFourYears},
        {"0 in the first six", "@all", {0, 0.0}, {"M"}, "ysa", 0},
        {"-1e6 at the start", "@all", {0, -1e6}, {"M"}, "ysa", errSeasonalNeedsPositive},
        {"0 in the middle", "@all", {60, 0.0}, {"M"}, "ysa", errSeasonalNeedsPositive},
        {"0 in the middle, additive", "@all", {60, 0.0}, {"A"}, "ysa", 0},
        {"NA inside", "@all", {60, naValue}, {"M"}, "ysa", errSampleHasBreaks},
        {"NAs at the ends", "@all", {0, naValue, 119, naValue}, {"M"}, "ysa", 0},
        {"itself", "@all", {}, {"M"}, "y", errSameDestination},
        {"same two names", "@all", {}, {"M"}, "ysa ysa", errSameDestination},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(std::string("smpl ") + c.sample), 0) << c.what;
        std::vector<double> y = x;
        // Changes are taken two at a time, index then value; an empty list leaves the copy equal
        // to X.
        for (std::size_t i = 0; i + 1 < c.changes.size(); i += 2)
            y[static_cast<std::size_t>(c.changes[i])] = c.changes[i + 1];
        makeSeries("Y", y);
        (void)run("delete ysa");
        // Deleting YSA can fail when the case before made none, and that error must not be
        // mistaken for one from SEAS.
        clearError();
        EXPECT_EQ(seas("Y", c.items, c.arguments), c.error) << c.what;
        EXPECT_EQ(seriesNamed("YSA") != nullptr, c.error == 0) << c.what;
    }
    ASSERT_EQ(run("smpl @all"), 0);
    ASSERT_EQ(seas("LONGNAME12", {"M"}, ""), 0);
    // With no name given, the adjusted series is named from the first seven letters of the source
    // and SA.
    EXPECT_NE(seriesNamed("LONGNAMSA"), nullptr);
    // With Auto Label both outputs carry the command.
    zolvinIni().autoLabel = true;
    ASSERT_EQ(seas("X", {"M"}, "xsa xsf"), 0);
    EXPECT_EQ(seriesNamed("XSA")->lastHistoryLine(),
              "Modified: 1990:01 1999:12 // x.seas(m) xsa xsf");
    EXPECT_EQ(seriesNamed("XSF")->lastHistoryLine(),
              "Modified: 1990:01 1999:12 // x.seas(m) xsa xsf");
    ASSERT_EQ(run("create a 1950 2000"), 0);
    // The annual file holds 51 observations, so makeSeries uses only the first 51 of the 120
    // values.
    makeSeries("Z", x);
    EXPECT_EQ(seas("Z", {"M"}, "zsa"), errSeasonalNeedsQuarterlyOrMonthly);
}

TEST_F(SeasonalSession, DialogChoosesTheMethodAndNames)
{
    platform::TestDriver driver;
    // With these flags and no options, SEAS asks through the dialog; the fixture restores both
    // states afterwards.
    programState().commandInProgress = true;
    programState().programRunning = false;
    dialogState().dialogsAvailable = true;
    ASSERT_EQ(run("create q 1960 1986"), 0);
    makeSeries("GAS", csvColumn("ukgas.csv"));
    // The control states are copied out while the dialog is open and examined after the call, when
    // the dialog is no longer there to ask.
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    // The states are read before anything is typed or pressed, so they show the defaults: ratio is
    // found checked although the script then picks difference.
    driver.scriptDialog("SEASXM")
        .then([&](platform::Dialog &dialog) {
            for (int id : {850, 851, 963, 964, 965, 966, 967, 968}) {
                enabled[id] = dialog.control(id)->isEnabled();
                checked[id] = platform::isControlChecked(dialog, id);
            }
        })
        .type(852, "gsa")
        .type(853, "gsf")
        .press(850)
        .press(1);
    ASSERT_EQ(seas("GAS", {}, ""), 0);
    EXPECT_TRUE(checked[851]);
    EXPECT_TRUE(checked[963] && checked[966]);
    for (int id : {964, 965, 967, 968})
        EXPECT_FALSE(enabled[id]) << id;
    EXPECT_TRUE(enabled[963] && enabled[966]);
    ASSERT_NE(seriesNamed("GSA"), nullptr); // upper case
    ASSERT_NE(seriesNamed("GSF"), nullptr);
    // A sum near zero shows that button 850 took effect: the ratio factors of the same data, 1.537
    // + 1.011 + 0.590 + 1.091, sum to about 4.23.
    double sum = 0.0;
    for (double f : values("GSF", 0, 4))
        sum += f;
    EXPECT_NEAR(sum, 0.0, 1e-9); // the difference method
    // Cancel must give the silent error and create nothing, even though a name was passed.
    driver.scriptDialog("SEASXM").press(2);
    EXPECT_EQ(seas("GAS", {}, "hsa"), errSilent);
    EXPECT_EQ(seriesNamed("HSA"), nullptr);
}

} // namespace
} // namespace zolvin
