// johansen_summary_test.cpp: the five-model summary of the Johansen test: log likelihoods and
// criteria of every model and rank against gretl's vecm on the fixture
// (testdata/johansen_fixture_gretl.txt), the ranks selected, the marks of the smallest criteria,
// the rows of the table, and the errors that leave no table.
#include "var/coint/johansen.h"

#include "var/coint/johansen_peer_testing_internal.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/command.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "output/dense_table.h"
#include "output/output_services.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/var_object.h"
#include "var/var_handler.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class JohansenSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installOutputServices();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE U 90"), 0);
        loadFixture();
        ASSERT_EQ(run("group g y1 y2 y3"), 0);
    }
    void TearDown() override
    {
        clearError();
        (void)platform::takeBreakRequest();
        programState().programRunning = false;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    // A series of the given values, made by name.
    static void makeSeries(const std::string &name, const std::vector<double> &values)
    {
        ASSERT_EQ(run("series " + name), 0);
        std::string upper = name;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto *made = dynamic_cast<series *>(find(upper.c_str()));
        ASSERT_NE(made, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *made->elementAddress(0, static_cast<int>(obs)) = values[obs];
    }
    static void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/coint/testdata/johansen_fixture.csv");
        ASSERT_TRUE(in) << "fixture missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        for (int i = 0; i < 3; ++i)
            makeSeries("Y" + std::to_string(i + 1), columns[static_cast<std::size_t>(i)]);
    }
    // The summary of the named series over the workfile's sample; the error left, 0 when none.
    static int summarize(const std::string &names, const std::string &lagText,
                         const std::string &exogenous, JohansenSummary &summary)
    {
        VAR scratch;
        const vstring none;
        scratch.setSpecification(vstring(std::string_view(names)),
                                 vstring(std::string_view(lagText)), 2, &none, 5, 1, nullptr);
        if (!computeJohansenSummary(scratch, exogenous, lagText, summary)) {
            const int code = errorCode();
            clearError();
            return code;
        }
        return 0;
    }
    // The summary table's text through the group view road with the options; empty on error.
    static std::string summaryText(const std::vector<const char *> &words, const char *arguments,
                                   int &code)
    {
        std::vector<vstring> options;
        for (const char *word : words)
            options.emplace_back(word);
        auto *group = dynamic_cast<series_list *>(find("G"));
        std::unique_ptr<viewObject> view(
            makeGroupCointegrationTest(*group, vstring(arguments), options));
        code = errorCode();
        clearError();
        auto *table = dynamic_cast<DenseTable *>(view.get());
        return table ? std::string(table->toDisplayText().view()) : std::string();
    }
    platform::TestClock clock{1700000000};
};

// The log likelihood of every model and rank against gretl's vecm on the fixture
// (testdata/johansen_fixture_gretl.txt: VAR order 2 for lags 1 1, order 1 for lags 0 0; 10
// digits), and the criteria against AIC = -2 LL / T + 2 np / T and SC = -2 LL / T + np ln T / T
// from gretl's likelihoods with the summary's parameter count np = k^2 L + 2 k r, plus k for the
// unrestricted constant of models C, D, E, r for the restricted term of B and D, k for the
// trend of E.
TEST_F(JohansenSummaryTest, EveryModelAndRankAgreesWithGretl)
{
    const auto &gretl = johansen_testing::peerFile("johansen_fixture_gretl.txt");
    const int k = 3;
    for (int lags : {1, 0}) {
        JohansenSummary summary;
        ASSERT_EQ(summarize("y1 y2 y3", lags ? "1 1" : "0 0", "", summary), 0);
        ASSERT_EQ(summary.endogenousCount, k);
        EXPECT_EQ(summary.observationCount, lags ? 88 : 89);
        const double t = summary.observationCount;
        for (int model = 0; model < 5; ++model) {
            const std::string letter = johansen_testing::caseLetter(model);
            const std::vector<double> &ll = johansen_testing::peerValues(
                gretl, letter + " gretl " + (lags ? "loglik" : "loglik_order1"));
            ASSERT_EQ(ll.size(), 4u);
            for (int j = 0; j <= k; ++j) {
                const std::string where =
                    "lags " + std::to_string(lags) + " model " + letter + " rank " +
                    std::to_string(j);
                const std::size_t rank = static_cast<std::size_t>(j);
                double np = k * k * lags + 2 * k * j;
                if (model == johansenCaseC || model == johansenCaseD || model == johansenCaseE)
                    np += k;
                if (model == johansenCaseD || model == johansenCaseB)
                    np += j;
                if (model == johansenCaseE)
                    np += k;
                EXPECT_NEAR(summary.logLikelihood[model][rank], ll[rank],
                            1e-10 * std::fabs(ll[rank]))
                    << where;
                EXPECT_NEAR(summary.akaike[model][rank], -2.0 * ll[rank] / t + 2.0 * np / t, 1e-10)
                    << where;
                EXPECT_NEAR(summary.schwarz[model][rank],
                            -2.0 * ll[rank] / t + np * std::log(t) / t, 1e-10)
                    << where;
            }
            EXPECT_EQ(summary.logDetByRank[model][0], 0.0);
        }
        // Models A and B add nothing to the short-run terms: at rank 0 they are one model.
        EXPECT_EQ(summary.logLikelihood[johansenCaseA][0], summary.logLikelihood[johansenCaseB][0]);
    }
}

TEST_F(JohansenSummaryTest, UserLagOnAMemberShiftsItsWholeTermSet)
{
    // Y1(-1) among the members is the series Y1 moved one observation on: its difference,
    // level and lagged differences all move, and the summary equals that of the moved copy.
    auto *y1 = dynamic_cast<series *>(find("Y1"));
    ASSERT_NE(y1, nullptr);
    std::vector<double> moved(90, naValue);
    for (int obs = 1; obs < 90; ++obs)
        moved[static_cast<std::size_t>(obs)] = *y1->elementAddress(0, obs - 1);
    makeSeries("y1lag", moved);
    JohansenSummary lagged, copy;
    ASSERT_EQ(summarize("y1(-1) y2 y3", "1 1", "", lagged), 0);
    ASSERT_EQ(summarize("y1lag y2 y3", "1 1", "", copy), 0);
    EXPECT_EQ(lagged.observationCount, 87);
    EXPECT_EQ(copy.observationCount, 87);
    for (int model = 0; model < 5; ++model)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(lagged.logLikelihood[model][j], copy.logLikelihood[model][j], 1e-9)
                << model << " " << j;
}

TEST_F(JohansenSummaryTest, RestrictedConstantWithTwoSeriesHasAZeroLastEigenvalue)
{
    // Case B, k = 2: the eigenproblem has order s = 3 but rank at most 2.
    VAR scratch;
    const vstring none;
    scratch.setSpecification(vstring("y1 y2"), vstring("1 1"), 2, &none, johansenCaseB, 1,
                             nullptr);
    Johansen test(johansenCaseB);
    test.lagText = "1 1";
    Johansen::Design design;
    ASSERT_TRUE(test.prepareData(scratch, design));
    ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun,
                                        design.lagCount));
    ASSERT_EQ(test.augmentedCount, 3);
    ASSERT_EQ(test.eigenvalues.rowCount() * test.eigenvalues.columnCount(), 3);
    EXPECT_GT(*test.eigenvalues.elementAddress(0, 1), 1e-6);
    EXPECT_NEAR(*test.eigenvalues.elementAddress(0, 2), 0.0, 1e-12);
}

TEST_F(JohansenSummaryTest, RanksSelectedAtFivePercent)
{
    // Lags 1 to 1. Statistics 2 (LL(3) - LL(r)) and 2 (LL(r + 1) - LL(r)) from gretl's
    // likelihoods (johansen_fixture_gretl.txt) against the 5% values (k = 3):
    // C trace 42.79 > 29.68, 9.54 < 15.41 -> 1; max 33.25 > 20.97, 7.75 < 14.07 -> 1.
    // D trace 53.15 > 42.44, 19.72 < 25.32 -> 1; max 33.43 > 25.54, 12.63 < 18.96 -> 1.
    // E trace 52.91 > 34.55, 19.50 > 18.17, 6.87 > 3.74 -> 3 (every hypothesis rejected);
    //   max 33.41 > 23.78, 12.63 < 16.87 -> 1.
    // A trace 17.78 < 24.31 -> 0; max 15.78 < 17.89 -> 0.
    // B trace 44.07 > 34.91, 10.74 < 19.96 -> 1; max 33.33 > 22.00, 8.95 < 15.67 -> 1.
    JohansenSummary summary;
    ASSERT_EQ(summarize("y1 y2 y3", "1 1", "", summary), 0);
    const int trace[5] = {1, 1, 3, 0, 1};
    const int maxEigen[5] = {1, 1, 1, 0, 1};
    for (int model = 0; model < 5; ++model) {
        EXPECT_EQ(summary.traceSelection[model], trace[model]) << model;
        EXPECT_EQ(summary.maxEigenSelection[model], maxEigen[model]) << model;
    }
}

TEST_F(JohansenSummaryTest, TableRowsAndMarks)
{
    int code = 0;
    const std::string text = summaryText({"F"}, "1 1", code);
    ASSERT_EQ(code, 0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    auto rowOf = [&lines](const std::string &piece) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(piece) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    for (const char *piece :
         {"Series: Y1 Y2 Y3", "Lags interval: 1 to 1",
          " Selected (5% level) Number of Cointegrating Relations by Model",
          " Information Criteria by Rank and Model",
          " Log Likelihood by Rank (rows) and Model (columns)",
          " Akaike Information Criteria by Rank (rows) and Model (columns)",
          " Schwarz Criteria by Rank (rows) and Model (columns)", "No. of CEs", "Quadratic"})
        EXPECT_GE(rowOf(piece), 0) << piece << "\n" << text;
    EXPECT_LT(rowOf("Exogenous series: "), 0);
    // Selections in the order A, B, C, D, E.
    const std::string traceRow = lines[static_cast<std::size_t>(rowOf("Trace"))];
    const std::string maxRow = lines[static_cast<std::size_t>(rowOf("Max-Eig"))];
    std::istringstream traceWords(traceRow.substr(traceRow.find("Trace") + 5));
    std::istringstream maxWords(maxRow.substr(maxRow.find("Max-Eig") + 7));
    std::vector<int> traceShown, maxShown;
    for (int v = 0; traceWords >> v;)
        traceShown.push_back(v);
    for (int v = 0; maxWords >> v;)
        maxShown.push_back(v);
    EXPECT_EQ(traceShown, (std::vector<int>{0, 1, 1, 1, 3}));
    EXPECT_EQ(maxShown, (std::vector<int>{0, 1, 1, 1, 1}));
    // Smallest AIC and SC: both model B at rank 1 (6.953947 and 7.404372 from gretl's
    // likelihood -289.9737, as in EveryModelAndRankAgreesWithGretl); the AIC mark has a leading
    // blank. Nothing else is marked.
    std::size_t marks = 0;
    for (std::size_t pos = text.find('*'); pos != std::string::npos; pos = text.find('*', pos + 1))
        ++marks;
    EXPECT_EQ(marks, 2u) << text;
    const auto rankRow = [&](const char *block, int rank) {
        return lines[static_cast<std::size_t>(rowOf(block) + 2 + rank)];
    };
    EXPECT_NE(rankRow(" Akaike Information Criteria", 1).find(" 6.953947*"), std::string::npos)
        << text;
    EXPECT_NE(rankRow(" Schwarz Criteria", 1).find("7.404372*"), std::string::npos) << text;
    // A lag word 0 gives no lagged differences.
    const std::string noLags = summaryText({"F", "0"}, "", code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(noLags.find("Lags interval: No lags"), std::string::npos) << noLags;
    EXPECT_NE(noLags.find("Included observations: 89"), std::string::npos) << noLags;
    // The five-model summary is also the answer to "S" with a numeric lag word.
    const std::string again = summaryText({"S", "1"}, "", code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(again.find("Lags interval: 1 to 1"), std::string::npos);
    EXPECT_NE(again.find(" 6.953947*"), std::string::npos);
}

TEST_F(JohansenSummaryTest, ExogenousSeriesAddTwoRowsAndShiftTheRest)
{
    std::vector<double> dummy(90);
    for (int obs = 0; obs < 90; ++obs)
        dummy[static_cast<std::size_t>(obs)] = (obs % 4 == 0 ? 1.0 : 0.0) - 0.25;
    makeSeries("s1", dummy);
    int code = 0;
    const std::string plain = summaryText({"F"}, "1 1", code);
    ASSERT_EQ(code, 0);
    // "C" alone adds nothing; "C S1" adds S1.
    EXPECT_EQ(summaryText({"F"}, "1 1 @ c", code), plain);
    const std::string withExogenous = summaryText({"F"}, "1 1 @ c s1", code);
    ASSERT_EQ(code, 0);
    auto lineIndex = [](const std::string &text, const std::string &piece) {
        const std::size_t at = text.find(piece);
        if (at == std::string::npos)
            return -1;
        return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    };
    EXPECT_GE(lineIndex(withExogenous, "Exogenous series: S1"), 0) << withExogenous;
    EXPECT_GE(lineIndex(withExogenous,
                        "Warning: Rank Test critical values derived assuming no exogenous series"),
              0);
    for (const char *piece : {"Lags interval", "Trace", " Schwarz Criteria by Rank"})
        EXPECT_EQ(lineIndex(withExogenous, piece), lineIndex(plain, piece) + 2) << piece;
}

TEST_F(JohansenSummaryTest, SelectionBlockOnlyUpToElevenSeries)
{
    // Twelve random walks from a fixed linear congruential stream.
    unsigned long long state = 12345;
    std::string names;
    for (int i = 1; i <= 12; ++i) {
        std::vector<double> walk(90);
        double level = 0.0;
        for (double &v : walk) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            level += static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
            v = level;
        }
        makeSeries("w" + std::to_string(i), walk);
        names += " w" + std::to_string(i);
    }
    for (int k : {11, 12}) {
        const std::string members = k == 12 ? names : names.substr(0, names.find(" w12"));
        ASSERT_EQ(run("group gk" + std::to_string(k) + members), 0);
        auto *group = dynamic_cast<series_list *>(find(("GK" + std::to_string(k)).c_str()));
        ASSERT_NE(group, nullptr);
        const std::vector<vstring> options = {vstring("F"), vstring("1")};
        std::unique_ptr<viewObject> view(makeGroupCointegrationTest(*group, vstring(), options));
        auto *table = dynamic_cast<DenseTable *>(view.get());
        ASSERT_NE(table, nullptr) << k << " " << errorCode();
        const std::string text(table->toDisplayText().view());
        const bool warned =
            text.find("Warning: Rank test critical values not available for more than 11") !=
            std::string::npos;
        const bool selected = text.find(" Selected (5% level)") != std::string::npos;
        EXPECT_EQ(warned, k == 12) << text;
        EXPECT_EQ(selected, k == 11) << text;
        // Every rank 0 .. k of the three criteria blocks.
        EXPECT_NE(text.find(" Schwarz Criteria by Rank"), std::string::npos);
        std::size_t count = 0;
        std::istringstream rows(text);
        for (std::string line; std::getline(rows, line);) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            count += first == std::to_string(k) ? 1 : 0;
        }
        EXPECT_EQ(count, 3u) << text;
        // Independent walks: the smallest SC is rank 0 of models A and B, whose terms are the
        // same; both cells are marked.
        const std::size_t scBlock = text.find(" Schwarz Criteria by Rank");
        const std::size_t firstMark = text.find('*', scBlock);
        ASSERT_NE(firstMark, std::string::npos);
        const std::size_t lineEnd = text.find('\n', firstMark);
        EXPECT_NE(text.find('*', firstMark + 1), std::string::npos);
        EXPECT_LT(text.find('*', firstMark + 1), lineEnd) << text;
    }
}

TEST_F(JohansenSummaryTest, FailuresLeaveNoTable)
{
    // Four uncentred seasonal dummies add up to the constant of models C, D and E.
    std::string dummies;
    for (int q = 0; q < 4; ++q) {
        std::vector<double> d(90);
        for (int obs = 0; obs < 90; ++obs)
            d[static_cast<std::size_t>(obs)] = obs % 4 == q ? 1.0 : 0.0;
        makeSeries("q" + std::to_string(q + 1), d);
        dummies += " q" + std::to_string(q + 1);
    }
    struct Case {
        const char *lags;
        std::string exogenous;
        int code;
    };
    const Case cases[] = {
        // Lags 1 to 25 leave T = 64 < 3 (25 + 2) + 3.
        {"1 25", "", errInsufficientObservations},
        // Lags 1 to 20 leave T = 69 = 3 (20 + 2) + 3: just enough for every model.
        {"1 20", "", 0},
        {"1 1", dummies, errNearSingular},
    };
    for (const Case &c : cases) {
        JohansenSummary summary;
        EXPECT_EQ(summarize("y1 y2 y3", c.lags, c.exogenous, summary), c.code) << c.lags;
    }
    // A user break before the models are estimated.
    platform::requestBreak();
    JohansenSummary summary;
    EXPECT_EQ(summarize("y1 y2 y3", "1 1", "", summary), errUserBreak);
    int code = 0;
    EXPECT_TRUE(summaryText({"F"}, "1 25", code).empty());
    EXPECT_EQ(code, errInsufficientObservations);
}

TEST_F(JohansenSummaryTest, VarKeepsItsEstimatesAfterTheSummary)
{
    ASSERT_EQ(run("var v.ls 1 1 y1 y2 y3"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    ASSERT_NE(var->coefficients, nullptr);
    const double first = *var->coefficients->elementAddress(0, 0);
    const std::vector<vstring> options = {vstring("S"), vstring("1")};
    programState().commandInProgress = true;
    std::unique_ptr<viewObject> view(makeCointegrationTest(*var, vstring(), options, 1));
    programState().commandInProgress = false;
    ASSERT_NE(dynamic_cast<DenseTable *>(view.get()), nullptr) << errorCode();
    EXPECT_EQ(var->estimated, 1);
    ASSERT_NE(var->coefficients, nullptr);
    EXPECT_EQ(*var->coefficients->elementAddress(0, 0), first);
    EXPECT_EQ(var->johansenSpec, nullptr);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The handler's term lists as texts, members separated by blanks.
std::string listTexts(const series_list &list)
{
    std::string out;
    for (int i = 0; i < list.count(); ++i)
        out += (i ? " " : "") + std::string(list.getMemberText(i).view());
    return out;
}

TEST_F(JohansenSummaryTest, HandlerTermListsByTrendCase)
{
    makeSeries("z", std::vector<double>(90, 1.5));
    for (int obs = 0; obs < 90; ++obs)
        *dynamic_cast<series *>(find("Z"))->elementAddress(0, obs) = std::sin(obs * 0.7);
    struct Case {
        int trend;
        const char *lags, *exogenous, *dependent, *levels, *shortRun;
        int s;
    };
    const Case cases[] = {
        {johansenCaseC, "1 2", "C", "D(Y1) D(Y2)", "Y1(-1) Y2(-1) C",
         "D(Y1)(-1) D(Y1)(-2) D(Y2)(-1) D(Y2)(-2) C", 2},
        {johansenCaseD, "1 1", "", "D(Y1) D(Y2)", "Y1(-1) Y2(-1) @TREND C",
         "D(Y1)(-1) D(Y2)(-1) C", 3},
        {johansenCaseE, "1 1", "C Z", "D(Y1) D(Y2)", "Y1(-1) Y2(-1) @TREND C",
         "D(Y1)(-1) D(Y2)(-1) C @TREND Z", 2},
        {johansenCaseA, "0 0", "", "D(Y1) D(Y2)", "Y1(-1) Y2(-1)", "", 2},
        {johansenCaseB, "0 0", "C", "D(Y1) D(Y2)", "Y1(-1) Y2(-1) C", "", 3},
    };
    for (const Case &c : cases) {
        VAR scratch;
        scratch.endogenousText = command("y1 y2");
        scratch.lagText = command(c.lags);
        scratch.exogenousText = command(c.exogenous);
        scratch.trendCase = c.trend;
        VARhandler handler(scratch);
        handler.estimateJohansen();
        ASSERT_FALSE(errorPending()) << c.trend << " " << errorMessageText().text();
        EXPECT_EQ(listTexts(*handler.dependentList), c.dependent) << c.trend;
        EXPECT_EQ(listTexts(*handler.levelList), c.levels) << c.trend;
        EXPECT_EQ(listTexts(handler.shortRunList), c.shortRun) << c.trend;
        EXPECT_EQ(handler.cointegrationOrder(), c.s) << c.trend;
        EXPECT_EQ(handler.beta.rowCount(), c.s) << c.trend;
    }
}

TEST_F(JohansenSummaryTest, HandlerAndTestRoadsGiveTheSameReducedRankSolution)
{
    // The handler keeps moment sums, the test divides by T: the eigenvalues agree, beta
    // scales by 1/sqrt(T), alpha by sqrt(T); ln det Omega at rank k is ln det(S00/T) plus
    // the sum of ln(1 - lambda).
    for (const char *lags : {"1 1", "0 0", "1 2"})
        for (int trend = 0; trend < 5; ++trend) {
            const std::string where = std::string(lags) + " case " + std::to_string(trend);
            VAR scratch;
            const vstring none;
            scratch.setSpecification(vstring("y1 y2 y3"), vstring(lags), 2, &none, trend, 1,
                                     nullptr);
            VARhandler handler(scratch);
            handler.estimateJohansen();
            ASSERT_FALSE(errorPending()) << where << errorMessageText().text();
            Johansen test(trend);
            test.lagText = lags;
            Johansen::Design design;
            ASSERT_TRUE(test.prepareData(scratch, design)) << where;
            ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels,
                                                design.shortRun, design.lagCount))
                << where;
            ASSERT_EQ(scratch.observationCount, test.observationCount) << where;
            const double t = test.observationCount;
            const int s = test.augmentedCount;
            ASSERT_EQ(handler.eigenvalues.rowCount() * handler.eigenvalues.columnCount(), s);
            double sumLog = 0.0;
            for (int j = 0; j < s; ++j) {
                const double mine = *handler.eigenvalues.elementAddress(0, j);
                EXPECT_NEAR(mine, *test.eigenvalues.elementAddress(0, j), 1e-12) << where;
                if (j < 3)
                    sumLog += std::log(1.0 - mine);
                for (int row = 0; row < s; ++row)
                    EXPECT_NEAR(*handler.beta.elementAddress(j, row) * std::sqrt(t),
                                *test.beta.elementAddress(j, row),
                                1e-8 * (1.0 + std::fabs(*test.beta.elementAddress(j, row))))
                        << where;
                for (int row = 0; row < 3; ++row)
                    EXPECT_NEAR(*handler.alpha.elementAddress(j, row) / std::sqrt(t),
                                *test.alpha.elementAddress(j, row), 1e-10)
                        << where;
            }
            Matrix s00(3, 3);
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    EXPECT_NEAR(*handler.s00.elementAddress(col, row) / t,
                                *test.s00.elementAddress(col, row), 1e-14)
                        << where;
                    *s00.elementAddress(col, row) = *test.s00.elementAddress(col, row);
                }
            ASSERT_EQ(handler.logDetByRank.size(), 4u);
            EXPECT_EQ(handler.logDetByRank[0], 0.0);
            EXPECT_NEAR(handler.logDetByRank[3], std::log(s00.determinant()) + sumLog, 1e-10)
                << where;
        }
}

TEST_F(JohansenSummaryTest, HandlerNeedsObservationsForItsOwnLags)
{
    // k = 2, one lag: at least k (L + 2) + 3 = 9 observations; obs 3 .. 10 give 8.
    for (const auto &[sampleText, code] :
         std::vector<std::pair<const char *, int>>{{"3 10", 29}, {"3 11", 0}}) {
        VAR scratch;
        scratch.endogenousText = command("y1 y2");
        scratch.lagText = command("1 1");
        scratch.sampleText = command(sampleText);
        scratch.trendCase = johansenCaseC;
        VARhandler handler(scratch);
        handler.estimateJohansen();
        EXPECT_EQ(errorPending() ? errorCode() : 0, code) << sampleText;
        EXPECT_EQ(scratch.observationCount, code ? 8 : 9) << sampleText;
        clearError();
    }
    // A lag beyond the sample's last observation is refused before any term is listed.
    VAR far;
    far.endogenousText = command("y1 y2");
    far.lagText = command("1 5000");
    VARhandler handler(far);
    handler.estimateJohansen();
    EXPECT_EQ(errorCode(), 29);
    EXPECT_EQ(handler.shortRunList.count(), 0);
    clearError();
}

} // namespace
} // namespace zolvin
