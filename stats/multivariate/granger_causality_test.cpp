// granger_causality_test.cpp: the pairwise Granger causality table against lmtest's grangertest
// (testdata/granger_lmtest.R) on the project's fixture and on lmtest's ChickEgg, its layout, its
// edge cases (a constant member, a member without common observations, one member, lag 0) and a
// user break.
#include "stats/multivariate/granger_causality.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/dense_table.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "stats/multivariate/multivariate_test_fixture_internal.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <memory>

namespace zolvin {
namespace {

using multivariate_testing::readCsv;
using multivariate_testing::readText;
using multivariate_testing::testDataPath;

class GrangerTest : public multivariate_testing::MultivariateTest {
protected:
    void SetUp() override
    {
        MultivariateTest::SetUp();
        ASSERT_TRUE(run("CREATE U 40"));
        std::vector<double> columns[3];
        for (const auto &cells : readCsv(testDataPath("granger_fixture.csv")))
            for (int k = 0; k < 3; ++k)
                columns[k].push_back(cells.at(k + 1) == "NA" ? naValue
                                                             : std::stod(cells.at(k + 1)));
        ASSERT_EQ(columns[0].size(), 40U);
        makeSeries("A", columns[0]);
        makeSeries("B", columns[1]);
        makeSeries("W", columns[2]);
    }
    std::unique_ptr<ActiveDenseTable> causality(series_list &group, int lags)
    {
        group.setOptionByte(3, lags);
        return std::unique_ptr<ActiveDenseTable>(runGrangerCausality(group, nullptr));
    }
    // Every test of the table against the rows of a file of granger_lmtest.R for lags 1 ..
    // maxLags: F to 11 digits, the probability to 8 (both reach 15 against grangertest); the
    // observation count on the first row of each pair. Answers the count of rows checked.
    static int expectGrangerRows(series_list &group, int maxLags, const char *referenceFile)
    {
        int checked = 0;
        for (int lags = 1; lags <= maxLags; ++lags) {
            SCOPED_TRACE(lags);
            group.setOptionByte(3, lags);
            const std::unique_ptr<ActiveDenseTable> table(runGrangerCausality(group, nullptr));
            EXPECT_TRUE(table) << errorMessageText().toStdString();
            if (!table)
                return checked;
            EXPECT_EQ(cellText(*table, 0, 3), "Lags: " + std::to_string(lags));
            for (const auto &cells : readCsv(testDataPath(referenceFile))) {
                if (std::stoi(cells[0]) != lags)
                    continue;
                const std::string hypothesis =
                    "  " + cells[2] + " does not Granger Cause " + cells[1];
                SCOPED_TRACE(hypothesis);
                const int row = findRow(*table, hypothesis);
                EXPECT_GE(row, 0);
                if (row < 0)
                    continue;
                const double f = std::stod(cells[4]);
                const double probability = std::stod(cells[5]);
                EXPECT_NEAR(cellNumber(*table, 2, row), f, 1e-11 * f);
                EXPECT_NEAR(cellNumber(*table, 3, row), probability, 1e-12 + 1e-8 * probability);
                // The count stands on the first row of a pair only: the rows with
                // the earlier member as dependent variable.
                const bool firstOfPair = cells[1] < cells[2];
                EXPECT_EQ(cellText(*table, 1, row), firstOfPair ? cells[3] : "");
                ++checked;
            }
        }
        return checked;
    }
};

TEST_F(GrangerTest, AgreesWithLmtest)
{
    // testdata/granger_reference.csv: grangertest on the fixture, W starting after 3 NAs.
    EXPECT_EQ(expectGrangerRows(*makeGroup("G", "A B W"), 3, "granger_reference.csv"), 18);
    EXPECT_FALSE(errorPending());
}

TEST_F(GrangerTest, ChickEggAgreesWithLmtest)
{
    // lmtest's ChickEgg, 1930-1983: grangertest(egg ~ chicken, order = 1..4) and the reverse
    // (testdata/chickegg_granger.csv); chickens Granger-cause eggs at no order, eggs cause
    // chickens at 2 to 4 lags (F = 8.8175 at 2 lags, probability 0.00056).
    ASSERT_TRUE(run("CREATE A 1930 1983"));
    std::vector<double> chicken, egg;
    for (const auto &cells : readCsv(testDataPath("chickegg.csv"))) {
        chicken.push_back(std::stod(cells.at(1)));
        egg.push_back(std::stod(cells.at(2)));
    }
    ASSERT_EQ(chicken.size(), 54U);
    makeSeries("CHICKEN", chicken);
    makeSeries("EGG", egg);
    EXPECT_EQ(expectGrangerRows(*makeGroup("G", "CHICKEN EGG"), 4, "chickegg_granger.csv"), 8);
    EXPECT_FALSE(errorPending());
}

TEST_F(GrangerTest, TextFormFollowsTheLayout)
{
    // Hand-laid from the layout: columns of 38, 6, 11 and 11 characters, a
    // double rule after each pair, the numbers as lmtest gives them to 5
    // significant digits (testdata/granger_reference.csv, 2 lags).
    series_list *group = makeGroup("G", "A B W");
    const auto table = causality(*group, 2);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->toDisplayText().toStdString(), readText(testDataPath("granger_table.txt")));
    // The lag count stays with the group.
    EXPECT_EQ(group->optionByte(3), 2);
}

TEST_F(GrangerTest, EdgeCasesOfMembersAndLags)
{
    makeSeries("K", std::vector<double>(40, 3.5));
    makeSeries("E", std::vector<double>(40, naValue));
    // One member: no table and no error.
    EXPECT_EQ(causality(*makeGroup("G1", "A"), 2), nullptr);
    EXPECT_FALSE(errorPending());
    // Lag 0 runs with 2 lags and stores 2.
    series_list *pair = makeGroup("G2", "A B");
    auto table = causality(*pair, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(cellText(*table, 0, 3), "Lags: 2");
    EXPECT_EQ(pair->optionByte(3), 2);
    // A constant member: both of its tests are NA and the other pairs go on;
    // a member without any observation writes no rows for its pairs.
    table = causality(*makeGroup("G3", "A K E B"), 1);
    ASSERT_TRUE(table) << errorMessageText().toStdString();
    for (const char *text : {"  K does not Granger Cause A", "  A does not Granger Cause K"}) {
        const int row = findRow(*table, text);
        ASSERT_GE(row, 0) << text;
        EXPECT_TRUE(isNA(cellNumber(*table, 2, row)));
        EXPECT_TRUE(isNA(cellNumber(*table, 3, row)));
    }
    EXPECT_EQ(cellText(*table, 1, findRow(*table, "  K does not Granger Cause A")), "39");
    EXPECT_EQ(findRow(*table, "  E does not Granger Cause A"), -1);
    const int row = findRow(*table, "  B does not Granger Cause A");
    ASSERT_GE(row, 0);
    EXPECT_NEAR(cellNumber(*table, 2, row), 3.8446447068129026, 1e-9); // grangertest, 1 lag
    EXPECT_FALSE(errorPending());
}

// The break comes with the status text of the first pair.
void breakOnTesting(const std::string &next)
{
    if (next.rfind("Testing ", 0) == 0)
        platform::requestBreak();
}

TEST_F(GrangerTest, UserBreakLeavesNoTable)
{
    series_list *group = makeGroup("G", "A B W");
    platform::installStatusListener(breakOnTesting);
    const auto table = causality(*group, 2);
    platform::installStatusListener(nullptr);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(errorCode(), errUserBreak);
    EXPECT_EQ(platform::statusText(), "Testing A against B");
    clearError();
    (void)platform::takeBreakRequest();
}

TEST_F(GrangerTest, InteractiveCommandAsksForTheLags)
{
    series_list *group = makeGroup("G", "A B");
    group->setOptionByte(3, 5);
    dialogState().dialogsAvailable = true;
    programState().commandInProgress = true;
    platform::TestDriver driver;
    // The prompt's answer is used and stored; below 1 it is 2; Cancel makes nothing.
    struct Case {
        const char *typed;
        int lags;
    };
    for (const Case &c : {Case{"3", 3}, Case{"0", 2}, Case{"x", 2}}) {
        SCOPED_TRACE(c.typed);
        driver.scriptDialog("LagSpec").type(340, c.typed).press(1);
        const std::unique_ptr<ActiveDenseTable> table(runGrangerCausality(*group, nullptr));
        ASSERT_TRUE(table);
        EXPECT_EQ(cellText(*table, 0, 3), "Lags: " + std::to_string(c.lags));
        EXPECT_EQ(group->optionByte(3), c.lags);
    }
    driver.scriptDialog("LagSpec").press(2);
    EXPECT_EQ(runGrangerCausality(*group, nullptr), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST(GrangerRegression, SumOfSquaresAndSingularRegressors)
{
    command_testing::installCommandSession();
    ASSERT_TRUE(executeCommandText(vstring("CREATE U 5")));
    auto *y = new series(vstring("Y"), true, true);
    auto *k = new series(vstring("K"), true, true);
    for (int obs = 0; obs < 5; ++obs) {
        y->storage()[obs] = obs + 1;
        k->storage()[obs] = 2;
    }
    // The lists go out of scope before the session closes the workfile that
    // owns their members.
    {
        const sample &smpl = *currentWorkfile()->currentSample();
        // Y on the constant: the sum of squares about the mean of 1 .. 5 is 10.
        series_list list(3);
        (void)list.insertMember(y, 0, false, listAppendPosition, true);
        (void)list.insertMember(currentWorkfile()->constant(), 0, false, listAppendPosition, true);
        TriangularMatrix moments(2);
        TriangularMatrix::computeMomentMatrix(moments, list, smpl);
        EXPECT_NEAR(regressionSSR(moments, list, smpl), 10.0, 1e-12);
        // Y on its lag and the constant over 2 .. 5: an exact fit.
        series_list lagged(3);
        (void)lagged.insertMember(y, 0, false, listAppendPosition, true);
        (void)lagged.insertMember(y, -1, false, listAppendPosition, true);
        (void)lagged.insertMember(currentWorkfile()->constant(), 0, false, listAppendPosition,
                                  true);
        sample later(smpl);
        (void)later.excludeMissing(membersAsColumns(lagged), nullptr, 0, 0, 9999);
        EXPECT_EQ(later.included(), 4);
        TriangularMatrix exact(3);
        TriangularMatrix::computeMomentMatrix(exact, lagged, later);
        EXPECT_NEAR(regressionSSR(exact, lagged, later), 0.0, 1e-20);
        // A constant series beside the constant: NA, and no error.
        (void)list.insertMember(k, 0, false, listAppendPosition, true);
        TriangularMatrix singular(3);
        TriangularMatrix::computeMomentMatrix(singular, list, smpl);
        EXPECT_TRUE(isNA(regressionSSR(singular, list, smpl)));
        EXPECT_FALSE(errorPending());
    }
    command_testing::uninstallCommandSession();
}

} // namespace
} // namespace zolvin
