// stability_tests_test.cpp: the Chow breakpoint and forecast tests on 40 annual observations
// against R (testdata/stability_reference.R: anova, lrtest and sctest): the tables, the
// statistics, the errors of the breakpoint list, and the coefficients left as they were.
#include "equation/views/stability_tests.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "output/table.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::tableRowNumber;
using equation_testing::tableLines;

const char *const stabilityReferenceFile = "equation/testdata/stability_reference.txt";

const char *const chowD40Commands[] = {
    "CREATE A 1961 2000",          "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)", "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "EQUATION EQ0.LS Y C X",
};

// The program writes the log likelihood of the pieces with 2.837877 in place of 1 + ln(2 pi)
// (the constant its output has always used), R's lrtest with the exact constant: over the 40
// observations the program's LR is larger by 40 (1 + ln(2 pi) - 2.837877) = 2.66e-6.
const double lrConstantShift = 40 * (1 + std::log(2 * 3.14159265358979323846) - 2.837877);

class ChowTests : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        for (const char *line : chowD40Commands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues(stabilityReferenceFile);
        ASSERT_FALSE(reference.empty()) << stabilityReferenceFile;
    }

    double ref(const std::string &name, std::size_t i = 0) { return reference.at(name).at(i); }

    Equation &eq0() { return *equationNamed("EQ0"); }

    std::map<std::string, std::vector<double>> reference;
};

TEST_F(ChowTests, BreakpointTestSortsItsDatesAndComparesThePieces)
{
    setC(1, 7);
    setC(2, 8);
    auto table = chowBreakpointTest(eq0(), vstring("1991 1971"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const std::vector<std::string> lines = tableLines(*table);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Chow Breakpoint Test: 1971 1991");
    EXPECT_EQ(lines[3], "F-statistic            0.143687    Probability            0.964558");
    EXPECT_EQ(lines[4], "Log likelihood ratio   0.670523    Probability            0.954914");
    // No test equation after the statistics.
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("Test Equation:"), std::string::npos);
    // R's regressions on 1961-1970, 1971-1990 and 1991-2000 (to the table's 6 decimals).
    EXPECT_NEAR(tableRowNumber(*table, "F-statistic", 1), ref("chow_1971_1991.f"), 5e-7);
    EXPECT_NEAR(tableRowNumber(*table, "F-statistic", 4), ref("chow_1971_1991.f", 1), 5e-7);
    EXPECT_NEAR(tableRowNumber(*table, "Log likelihood ratio", 1),
                ref("chow_1971_1991.lr") + lrConstantShift, 5e-7);
    EXPECT_NEAR(tableRowNumber(*table, "Log likelihood ratio", 4), ref("chow_1971_1991.lr", 1),
                5e-7);
    // The coefficients are back as they were.
    EXPECT_EQ(coefficientC(1), 7);
    EXPECT_EQ(coefficientC(2), 8);
}

TEST_F(ChowTests, OneBreakpointMatchesTheTextbookStatistics)
{
    // sctest(y ~ x, type = "Chow", point = 20): F(2, 36) = 0.500582 (p 0.610334); lrtest
    // 1.097218 (p 0.577753), with the constant 2.837877 1.097221 (p 0.577752).
    auto table = chowBreakpointTest(eq0(), vstring("1981"));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(tableLines(*table).at(3),
              "F-statistic            0.500582    Probability            0.610334");
    EXPECT_EQ(tableLines(*table).at(4),
              "Log likelihood ratio   1.097221    Probability            0.577752");
    EXPECT_NEAR(ref("chow_1981.f"), 0.500582343, 1e-9);
    EXPECT_NEAR(ref("chow_1981.lr") + lrConstantShift, 1.097221, 5e-7);
}

TEST_F(ChowTests, OneRegressorGivesTheFStatisticToo)
{
    // An equation with one regressor has no F-statistic of its own; the breakpoint test still
    // compares the pieces by F. R's Nile flows (nile.csv, written by stability_reference.R) on
    // a constant, broken at 1899: sctest's F(1, 98) = 75.929769; and D40's Y on X alone.
    const std::map<std::string, std::vector<double>> nile =
        readFixtureColumns("equation/testdata/nile.csv");
    const std::vector<double> &flowsRead = nile.at("nile");
    ASSERT_EQ(flowsRead.size(), 100u);
    ASSERT_EQ(run("EQUATION EQX.LS Y X"), 0) << errorMessageText().text();
    auto origin = chowBreakpointTest(*equationNamed("EQX"), vstring("1981"));
    ASSERT_TRUE(origin) << errorMessageText().text();
    ASSERT_EQ(run("CREATE A 1871 1970"), 0);
    ASSERT_EQ(run("SERIES NILE"), 0);
    auto *flowSeries =
        dynamic_cast<series *>(currentWorkfile()->findObject(vstring("NILE"), 0, false));
    ASSERT_NE(flowSeries, nullptr);
    for (std::size_t obs = 0; obs < flowsRead.size(); ++obs)
        *flowSeries->elementAddress(0, static_cast<int>(obs)) = flowsRead[obs];
    ASSERT_EQ(run("EQUATION EN.LS NILE C"), 0) << errorMessageText().text();
    auto flows = chowBreakpointTest(*equationNamed("EN"), vstring("1899"));
    ASSERT_TRUE(flows) << errorMessageText().text();
    const struct {
        Table *table;
        const char *name;
        int n;
    } cases[] = {{origin.get(), "origin_chow_1981", 40}, {flows.get(), "nile_chow_1899", 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const double shift = c.n * (1 + std::log(2 * 3.14159265358979323846) - 2.837877);
        // The table's 6 decimals; the probability of the Nile's F is 7.4e-14.
        EXPECT_NEAR(tableRowNumber(*c.table, "F-statistic", 1), ref(name + ".f"), 5e-7);
        EXPECT_NEAR(tableRowNumber(*c.table, "F-statistic", 4), ref(name + ".f", 1), 5e-7);
        EXPECT_NEAR(tableRowNumber(*c.table, "Log likelihood ratio", 1), ref(name + ".lr") + shift,
                    5e-7);
        EXPECT_NEAR(tableRowNumber(*c.table, "Log likelihood ratio", 4), ref(name + ".lr", 1),
                    5e-7);
    }
    EXPECT_EQ(tableLines(*flows).at(3),
              "F-statistic            75.92977    Probability            0.000000");
}

TEST_F(ChowTests, ForecastTestShowsTheShortenedEstimation)
{
    ASSERT_EQ(run("SMPL 1961 1990"), 0);
    ASSERT_EQ(run("EQUATION EQS.LS Y C X"), 0) << errorMessageText().text();
    ASSERT_EQ(run("SMPL @ALL"), 0);
    // Only the first breakpoint counts.
    for (const char *text : {"1991", "1991 1995"}) {
        SCOPED_TRACE(text);
        auto table = chowForecastTest(eq0(), vstring(text));
        ASSERT_TRUE(table) << errorMessageText().text();
        const std::vector<std::string> lines = tableLines(*table);
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[1], "Chow Forecast Test: Forecast from 1991 to 2000");
        EXPECT_EQ(lines[3], "F-statistic            0.746438    Probability            0.676182");
        EXPECT_EQ(lines[4], "Log likelihood ratio   9.452969    Probability            0.489721");
        // R: anova and lrtest of EQ0 against EQ0 with a dummy for each year from 1991 on.
        EXPECT_NEAR(tableRowNumber(*table, "F-statistic", 1), ref("chowforecast_1991.f"), 5e-7);
        EXPECT_NEAR(tableRowNumber(*table, "F-statistic", 4), ref("chowforecast_1991.f", 1),
                    5e-7);
        EXPECT_NEAR(tableRowNumber(*table, "Log likelihood ratio", 1),
                    ref("chowforecast_1991.lr") + lrConstantShift, 5e-7);
        EXPECT_NEAR(tableRowNumber(*table, "Log likelihood ratio", 4),
                    ref("chowforecast_1991.lr", 1), 5e-7);
        EXPECT_EQ(lines[6], "");
        EXPECT_EQ(lines[7].find_first_not_of(' '), lines[7].find("Test Equation:"));
        // The estimation output of LS Y C X over 1961 1990, after its title rule.
        std::unique_ptr<Table> shortened(equationNamed("EQS")->buildOutputTable(nullptr, 0));
        ASSERT_TRUE(shortened);
        const std::vector<std::string> expected = tableLines(*shortened);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
                  std::vector<std::string>(expected.begin() + 1, expected.end()));
    }
}

TEST_F(ChowTests, BreakpointErrors)
{
    ASSERT_EQ(run("SMPL 1961 1970 1981 2000"), 0);
    ASSERT_EQ(run("EQUATION EQG.LS Y C X"), 0) << errorMessageText().text();
    ASSERT_EQ(run("SMPL @ALL"), 0);
    const struct {
        const char *equation;
        const char *text;
        int code;
        const char *subject;
    } cases[] = {
        {"EQ0", "1961", errOutsideEquationSample, "1961"}, // the sample's first observation
        {"EQ0", "1970 2001", errOutsideEquationSample, "2001"},
        {"EQ0", "1971 1981 1971", errOutsideEquationSample, "1971"}, // a repeated date
        {"EQ0", "19x1", errIllegalDate, nullptr},
        {"EQG", "1990", errSampleHasBreaks, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.equation) + " " + c.text);
        clearError();
        EXPECT_FALSE(chowBreakpointTest(*equationNamed(c.equation), vstring(c.text)));
        EXPECT_EQ(errorCode(), c.code);
        if (c.subject) {
            EXPECT_EQ(errorMessageText().toStdString().rfind(std::string(c.subject) + " ", 0), 0u)
                << errorMessageText().toStdString();
        }
        clearError();
        EXPECT_FALSE(chowForecastTest(*equationNamed(c.equation), vstring(c.text)));
        EXPECT_EQ(errorCode(), c.code);
    }
    clearError();
    // No text where no dialog may open: no view and no error.
    EXPECT_FALSE(chowBreakpointTest(eq0(), vstring("  ")));
    EXPECT_FALSE(errorPending());
    // No estimates: 53.
    Equation empty;
    EXPECT_FALSE(chowForecastTest(empty, vstring("1990")));
    EXPECT_EQ(errorCode(), errEstimatesNotValid);
    clearError();
}

TEST_F(ChowTests, EmptyTextAsksOnTheChowDialog)
{
    platform::TestDriver driver;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // Cancel: no view and no error; an answer is read as the typed text.
    driver.scriptDialog("CHOW").press(2);
    EXPECT_FALSE(chowBreakpointTest(eq0(), vstring()));
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("CHOW").type(340, "1981").press(1);
    auto table = chowBreakpointTest(eq0(), vstring());
    programState().commandInProgress = false;
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(tableLines(*table).at(1), "Chow Breakpoint Test: 1981");
}

TEST_F(ChowTests, LastObservationMakesAOneObservationPiece)
{
    ASSERT_EQ(run("EQUATION EQC.LS Y C"), 0) << errorMessageText().text();
    auto table = chowBreakpointTest(*equationNamed("EQC"), vstring("2000"));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(tableLines(*table).at(1), "Chow Breakpoint Test: 2000");
}

TEST_F(ChowTests, OnlyTheFirstFiftyDatesAreRead)
{
    ASSERT_EQ(run("CREATE A 1901 2000"), 0);
    ASSERT_EQ(run("SERIES Y = @SIN(@TREND)"), 0);
    ASSERT_EQ(run("EQUATION EQC.LS Y C"), 0) << errorMessageText().text();
    // 1902 .. 1951 and a 51st word that is no date.
    std::string text;
    std::string title = "Chow Breakpoint Test:";
    for (int year = 1902; year <= 1951; ++year) {
        text += std::to_string(year) + " ";
        title += " " + std::to_string(year);
    }
    text += "junk";
    auto table = chowBreakpointTest(*equationNamed("EQC"), vstring(std::string_view(text)));
    ASSERT_TRUE(table) << errorMessageText().text();
    std::string shown;
    for (const std::string &line : tableLines(*table)) {
        if (line.find("Probability") != std::string::npos)
            break;
        if (line.find_first_not_of("= ") != std::string::npos)
            shown += (shown.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
    }
    EXPECT_EQ(shown, title);
}

} // namespace
} // namespace zolvin
