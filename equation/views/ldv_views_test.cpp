// ldv_views_test.cpp: the views of binary, ordered and censored equations on 40 annual
// observations, against testdata/ldv_views_reference.csv (made by ldv_views_reference.R: R's
// probit and ordered probit fits, Hosmer-Lemeshow and Andrews from their papers): frequencies, statistics by category and censoring class, the
// expectation-prediction table with its cutoff, the Hosmer-Lemeshow and Andrews tests with
// their grouping choices, and the ordered equation's limit points and prediction table.
#include "equation/views/binary_views.h"
#include "equation/views/frequency_views.h"
#include "equation/views/ordered_views.h"

#include "command/command_interpreter.h"
#include "core/settings/zolvin_ini.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "output/dense_table.h"
#include "platform/ui/test_driver.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;

const char *const ldvCommands[] = {
    "CREATE A 1961 2000",
    "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)",
    "SERIES Z = @COS(2*TT)",
    "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "SERIES V = 0.3*@SIN(TT^2) + 0.1*Z",
    "SERIES YB = V > 0",
    "SERIES YO = (V > -0.15) + (V > 0.15)",
    "SERIES YC = (Y - 1.8)*(Y > 1.8)",
    "EQUATION EQ5.BINARY YB C X Z",
    "EQUATION EQ6.ORDERED YO X Z",
    "EQUATION EQ7.CENSORED YC C X Z",
    "EQUATION EQ8.LS Y C X",
};

// Reads lines of name,value split at the first comma. A line without a comma is skipped, a
// repeated name keeps its last value, and a value that does not start as a number makes std::stod
// throw. A file that cannot be opened yields an empty map, which SetUp turns into a failure.
std::map<std::string, double> readCsv(const std::string &path)
{
    std::map<std::string, double> values;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/" + path);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return values;
}

// Strips spaces only, not tabs. Text of nothing but spaces returns early, so the last-position
// search below is sure to find something: for "  C " both positions are 2 and the length is 2 - 2
// + 1 = 1.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A cell without text and a cell of spaces both come back as the empty string, so callers cannot
// tell them apart.
std::string cellString(Table &table, int col, int row)
{
    const auto text = table.cellText(col, row, true);
    return text ? trimmed(text->toStdString()) : std::string();
}

// The first row at or after from whose column 0 reads label; -1 when none.
int rowOf(Table &table, const std::string &label, int from = 0)
{
    for (int row = from; row < table.rowCount(); ++row)
        if (cellString(table, 0, row) == label)
            return row;
    return -1;
}

// Blank and NA cells become naValue, to be checked with isNA rather than by equality. Any other
// text has to start with a number, or std::stod throws and the test fails.
double number(Table &table, int col, int row)
{
    const std::string text = cellString(table, col, row);
    return text.empty() || text == "NA" ? naValue : std::stod(text);
}

// The whole line has to match once its outer spaces are gone, so a title that shares its row with
// other text is not found.
bool showsLine(Table &table, const std::string &line)
{
    std::istringstream in(table.toDisplayText().toStdString());
    for (std::string shown; std::getline(in, shown);)
        if (trimmed(shown) == line)
            return true;
    return false;
}

// An empty list gives no words at all, while a list holding "" gives one empty word; the cutoff
// test uses both forms.
std::vector<vstring> words(std::initializer_list<const char *> list)
{
    std::vector<vstring> out;
    for (const char *word : list)
        out.emplace_back(word);
    return out;
}

// GoogleTest runs SetUp before each test, so the workfile, the series and the four equations are
// estimated anew every time. That lets a test damage an equation's results without restoring them.
class LdvViews : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        // The assertion leaves SetUp at the first command that fails, and GoogleTest then skips
        // the test body, so no test runs on a half-made set of equations.
        for (const char *line : ldvCommands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readCsv("equation/testdata/ldv_views_reference.csv");
        ASSERT_FALSE(reference.empty());
    }
    // at() throws for a name the reference file lacks, so a misspelt key fails the test instead of
    // being compared with some default number.
    double ref(const std::string &name) const { return reference.at(name); }
    Equation &eq(const char *name) { return *equationNamed(name); }
    // The error code a view left, cleared.
    static int takeError()
    {
        // The code is read before it is cleared. Clearing matters because shared steps such as
        // ViewEngine stop while an error is pending, so a refusal left behind would disturb the
        // next view.
        const int code = errorCode();
        clearError();
        return code;
    }

    std::map<std::string, double> reference;
};

TEST_F(LdvViews, FrequenciesCountEachDependentValueWithRunningPercents)
{
    auto table = dependentFrequencies(eq("EQ5"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const int first = rowOf(*table, "0");
    ASSERT_GT(first, 0);
    // The columns are the value, its count, its percent, and the running count and percent. 25 of
    // 40 is 62.5 percent, 15 of 40 is 37.5, and the running figures end at 40 and 100.
    const double rows[2][5] = {{0, 25, 62.50, 25, 62.50}, {1, 15, 37.50, 40, 100.00}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_DOUBLE_EQ(number(*table, c, first + r), rows[r][c]) << r << "," << c;
    auto ordered = dependentFrequencies(eq("EQ6"));
    ASSERT_TRUE(ordered);
    const int zero = rowOf(*ordered, "0");
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(number(*ordered, 1, zero + j), ref("ordered_count" + std::to_string(j)));
    EXPECT_EQ(number(*ordered, 4, zero + 2), 100.0);
}

TEST_F(LdvViews, BinaryMeansSplitTheRegressorsByOutcome)
{
    auto table = binaryDescriptiveStats(eq("EQ5"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const int meanC = rowOf(*table, "C");
    // Each regressor is listed twice, first with its means and then with its standard deviations,
    // so the second C is searched from the row after the first.
    const int sdC = rowOf(*table, "C", meanC + 1);
    ASSERT_GT(meanC, 0);
    ASSERT_GT(sdC, meanC);
    const char *sides[] = {"dep0", "dep1", "all"};
    for (int c = 0; c < 3; ++c) {
        // The constant is 1 in every observation, so its mean is 1 and its deviation 0 in both
        // outcome groups and in the total.
        EXPECT_EQ(number(*table, c + 1, meanC), 1.0);
        EXPECT_EQ(number(*table, c + 1, sdC), 0.0);
        for (const char *name : {"x", "z"}) {
            const std::string label = name[0] == 'x' ? "X" : "Z";
            EXPECT_NEAR(number(*table, c + 1, rowOf(*table, label)),
                        ref(std::string("mean_") + name + "_" + sides[c]), 1e-6);
            // The means of C, X and Z take the rows meanC to meanC + 2. Starting at meanC + 3
            // therefore skips them, and the label found is the one in the deviation block.
            EXPECT_NEAR(number(*table, c + 1, rowOf(*table, label, meanC + 3)),
                        ref(std::string("sd_") + name + "_" + sides[c]), 1e-6);
        }
    }
    const int observations = rowOf(*table, "Observations");
    EXPECT_EQ(number(*table, 1, observations), 25);
    EXPECT_EQ(number(*table, 2, observations), 15);
    EXPECT_EQ(number(*table, 3, observations), 40);
}

TEST_F(LdvViews, CensoredMeansShowOnlyTheClassesThatOccur)
{
    auto table = censoredDescriptiveStats(eq("EQ7"));
    ASSERT_TRUE(table) << errorMessageText().text();
    // Left censoring only: Variable, Dep=L, L<Dep, All; "Mean" in column 2.
    EXPECT_EQ(table->columnCount(), 4);
    const int heading = rowOf(*table, "Variable");
    EXPECT_EQ(cellString(*table, 1, heading), "Dep=L");
    EXPECT_EQ(cellString(*table, 2, heading), "L<Dep");
    EXPECT_EQ(cellString(*table, 3, heading), "All");
    EXPECT_EQ(cellString(*table, 2, heading - 1), "Mean");
    // The dependent variable comes before the regressors, two rows below the headings, so one row
    // lies between them.
    EXPECT_EQ(cellString(*table, 0, heading + 2), "YC");
    const int meanX = rowOf(*table, "X");
    const int sdX = rowOf(*table, "X", meanX + 1);
    const char *sides[] = {"left", "mid", "all"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(number(*table, c + 1, meanX), ref(std::string("censored_mean_x_") + sides[c]),
                    1e-6);
        EXPECT_NEAR(number(*table, c + 1, sdX), ref(std::string("censored_sd_x_") + sides[c]),
                    1e-6);
    }
    const int observations = rowOf(*table, "Observations");
    // The 17 observations are those with Y at or below 1.8, where YC is 0; the other 23 lie above
    // the limit, and 17 + 23 = 40.
    EXPECT_EQ(number(*table, 1, observations), 17);
    EXPECT_EQ(number(*table, 2, observations), 23);
    EXPECT_EQ(number(*table, 3, observations), 40);
}

// Each view is called on an equation of the wrong kind and has to leave the method error. The
// error is taken after every call, so that each check sees the code of its own view and not one
// left by the call before.
TEST_F(LdvViews, ViewsRefuseOtherEstimators)
{
    const std::vector<vstring> none;
    EXPECT_FALSE(binaryDescriptiveStats(eq("EQ8")));
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    EXPECT_FALSE(binaryGoodnessOfFit(eq("EQ8"), words({"H"})));
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    EXPECT_FALSE(dependentFrequencies(eq("EQ7")));
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    EXPECT_FALSE(censoredDescriptiveStats(eq("EQ5")));
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    EXPECT_FALSE(orderedPredictionTable(eq("EQ5")));
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    // This one returns nothing, so the error code is the only sign of the refusal.
    makeOrderedLimits(eq("EQ5"), vstring(), false);
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    // Through the equation's views: MEANS of a least-squares equation, and
    // DEPFREQ of a binary one.
    std::unique_ptr<viewObject> refused(eq("EQ8").makeView(24, 1));
    // With 1 as the second argument the refusal is still pending here. The test of menu code 27
    // passes 0 and expects no pending error afterwards.
    EXPECT_EQ(takeError(), errNotWithThisMethod);
    std::unique_ptr<viewObject> shown(eq("EQ5").makeView(28, 1));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_TRUE(dynamic_cast<DenseTable *>(shown.get()));
}

TEST_F(LdvViews, EstimatesWithoutTheirCountsAreReportedNotSilent)
{
    // Only the matrix is removed; the equation is still of the right kind. The view therefore
    // passes its estimator check and has to notice the lack of statistics itself.
    eq("EQ5").results()->extraMatrix.reset();
    EXPECT_FALSE(binaryDescriptiveStats(eq("EQ5")));
    EXPECT_EQ(takeError(), errNoCategoryStatistics);
    eq("EQ7").results()->extraMatrix.reset();
    EXPECT_FALSE(censoredDescriptiveStats(eq("EQ7")));
    EXPECT_EQ(takeError(), errNoCategoryStatistics);
}

TEST_F(LdvViews, PredictionTableClassifiesAtTheCutoffAndExpectsByProbability)
{
    auto table = binaryPredictionTable(eq("EQ5"), words({"0.5"}));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_TRUE(showsLine(*table, "Prediction Evaluation (success cutoff C = 0.5)"));
    const int atMost = rowOf(*table, "P(Dep=1)<=C");
    const int above = rowOf(*table, "P(Dep=1)>C");
    const double a0 = ref("class_gt_dep0");
    const double a1 = ref("class_gt_dep1");
    // a0 and a1 count the observations with Dep=0 and Dep=1 whose probability exceeds the cutoff.
    // The rest of the 25 and the 15 fall in the first row, and the third column adds the two
    // outcomes.
    const double estimated[2][3] = {{25 - a0, 15 - a1, 40 - a0 - a1}, {a0, a1, a0 + a1}};
    // A model with only a constant gives every observation the probability 15/40 = 0.375. That is
    // not above 0.5, so all 40 land in the first row.
    const double constant[2][3] = {{25, 15, 40}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(number(*table, c + 1, atMost), estimated[0][c]);
        EXPECT_EQ(number(*table, c + 1, above), estimated[1][c]);
        EXPECT_EQ(number(*table, c + 4, atMost), constant[0][c]);
        EXPECT_EQ(number(*table, c + 4, above), constant[1][c]);
    }
    const int correct = rowOf(*table, "% Correct");
    // 72.5 percent means 29 of 40 classified rightly by the equation; the constant alone gets the
    // 25 zeros right, which is 62.5 percent.
    EXPECT_NEAR(number(*table, 3, correct), 72.5, 1e-9);
    EXPECT_NEAR(number(*table, 6, correct), 62.5, 1e-9);
    const int gain = rowOf(*table, "Percent Gain**");
    EXPECT_TRUE(isNA(number(*table, 1, gain))); // F = 0: nothing to correct
    // The gain is measured against what the constant model got wrong: (72.5 - 62.5) / (100 - 62.5)
    // = 10 / 37.5, or 26.67 percent.
    EXPECT_NEAR(number(*table, 3, gain), 26.6666666667, 1e-6);
    // The expectation block.
    const int expected0 = rowOf(*table, "E(# of Dep=0)");
    // The two probabilities of an observation add to 1, so the expected number of zeros in a group
    // is the group's size less the sum of its P(Dep=1).
    EXPECT_NEAR(number(*table, 1, expected0), 25 - ref("expect_dep1_dep0"), 1e-5);
    EXPECT_NEAR(number(*table, 2, expected0), 15 - ref("expect_dep1_dep1"), 1e-5);
    // The constant model gives each of the 25 zeros the probability 0.625 of being zero, and 25 *
    // 0.625 = 15.625.
    EXPECT_NEAR(number(*table, 4, expected0), 15.625, 1e-12);
    // The expectation block repeats the row labels of the classification block. This search starts
    // below the first "% Correct", and the two gain rows are then searched from correct2, or the
    // figures of the upper block would be read.
    const int correct2 = rowOf(*table, "% Correct", correct + 1);
    EXPECT_NEAR(number(*table, 3, correct2), ref("expect_pct_correct_total"), 1e-5);
    // The constant model expects 25 * 0.625 + 15 * 0.375 = 21.25 right answers, and 21.25 of 40 is
    // 53.125 percent.
    EXPECT_NEAR(number(*table, 6, correct2), 53.125, 1e-12);
    EXPECT_NEAR(number(*table, 3, rowOf(*table, "Total Gain*", correct2)),
                ref("expect_total_gain_total"), 1e-5);
    EXPECT_NEAR(number(*table, 3, rowOf(*table, "Percent Gain**", correct2)),
                ref("expect_pct_gain_total"), 1e-5);
}

TEST_F(LdvViews, CutoffComesFromTheOptionTheDialogOrTheDefault)
{
    struct Case {
        const char *option;
        const char *title;
    };
    // In a program (no dialog) an absent or out-of-range cutoff is 0.5.
    const Case cases[] = {{"1/3", "Prediction Evaluation (success cutoff C = 0.3333333333)"},
                          {"1", "Prediction Evaluation (success cutoff C = 0.5)"},
                          {"0", "Prediction Evaluation (success cutoff C = 0.5)"},
                          {"", "Prediction Evaluation (success cutoff C = 0.5)"},
                          {"NOSUCH+1", "Prediction Evaluation (success cutoff C = 0.5)"}};
    for (const Case &c : cases) {
        // The option is evaluated as an expression, so 1/3 is accepted. The bounds 0 and 1 are
        // themselves out of range, and text that cannot be evaluated falls back to the default
        // without an error.
        auto table = binaryPredictionTable(eq("EQ5"), words({c.option}));
        ASSERT_TRUE(table) << c.option << ": " << errorMessageText().text();
        EXPECT_TRUE(showsLine(*table, c.title)) << c.option;
    }
    // Interactively the dialog asks until it gets a number inside (0, 1).
    platform::TestDriver driver;
    // Both flags are set so that the view may open its dialog; the cases above ran without it.
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // The 2 lies outside the range, so the dialog opens again and the second script answers it
    // with 0.25. Without that second script the repeat would have no answer.
    driver.scriptDialog("EqBinaryPredict").type(645, "2").press(1);
    driver.scriptDialog("EqBinaryPredict").type(645, "0.25").press(1);
    auto asked = binaryPredictionTable(eq("EQ5"), words({}));
    ASSERT_TRUE(asked) << errorMessageText().text();
    EXPECT_TRUE(showsLine(*asked, "Prediction Evaluation (success cutoff C = 0.25)"));
    // Cancel stops silently.
    driver.scriptDialog("EqBinaryPredict").press(2);
    EXPECT_FALSE(binaryPredictionTable(eq("EQ5"), words({})));
    // Cancelling still leaves an error code, the silent one, so a null table never comes without a
    // reason.
    EXPECT_EQ(takeError(), errSilent);
    programState().commandInProgress = false;
}

TEST_F(LdvViews, GoodnessOfFitByPredictedRiskMatchesTheTextbookStatistics)
{
    // No number of groups is passed, so this also fixes the default of ten.
    auto table = binaryGoodnessOfFit(eq("EQ5"), words({"H", "U"}));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_TRUE(showsLine(*table, "Andrews and Hosmer-Lemeshow Goodness-of-Fit Tests"));
    EXPECT_TRUE(showsLine(*table, "Grouping based upon predicted risk"));
    // Ten cells of four observations.
    const int first = rowOf(*table, "1");
    ASSERT_GT(first, 0);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(number(*table, 0, first + c), c + 1);
        EXPECT_EQ(number(*table, 7, first + c), 4);
    }
    const int hl = rowOf(*table, "H-L Statistic:");
    ASSERT_GT(hl, 0);
    EXPECT_NEAR(number(*table, 3, hl), ref("hosmer_lemeshow"), 1e-6);
    // The Hosmer-Lemeshow statistic has two degrees of freedom fewer than there are cells, 10 - 2
    // = 8, while the Andrews statistic below has one per cell, 10.
    EXPECT_EQ(cellString(*table, 6, hl), "Prob. Chi-Sq(8)");
    const int andrews = rowOf(*table, "Andrews Statistic:");
    ASSERT_GT(andrews, 0);
    EXPECT_NEAR(number(*table, 3, andrews), ref("andrews"), 1e-6);
    EXPECT_EQ(cellString(*table, 6, andrews), "Prob. Chi-Sq(10)");
    EXPECT_NEAR(number(*table, 8, andrews), 0.2278, 1e-4);
    EXPECT_NEAR(number(*table, 8, hl), 0.3175, 1e-4);
}

TEST_F(LdvViews, GoodnessOfFitCellCountsSetTheDegreesOfFreedom)
{
    struct Case {
        const char *groups;
        int cells;    // non-empty cells of equal size 40 / cells
        bool hlShown; // H-L needs 3 cells for a positive df
    };
    // The group counts divide 40 evenly, which gives cells of 5, 8, 10 and 20. With two groups the
    // Hosmer-Lemeshow degrees of freedom would be 2 - 2 = 0, so that row has to be absent while
    // the Andrews row remains.
    const Case cases[] = {{"8", 8, true}, {"5", 5, true}, {"4", 4, true}, {"2", 2, false}};
    for (const Case &c : cases) {
        auto table = binaryGoodnessOfFit(eq("EQ5"), words({"H", "U", c.groups}));
        ASSERT_TRUE(table) << c.groups << ": " << errorMessageText().text();
        const int first = rowOf(*table, "1");
        for (int cell = 0; cell < c.cells; ++cell)
            EXPECT_EQ(number(*table, 7, first + cell), 40 / c.cells) << c.groups;
        // Column 0 must not hold the next number, for example 9 when 8 groups were asked for,
        // which shows that the table ends after the requested cells.
        EXPECT_EQ(rowOf(*table, std::to_string(c.cells + 1)), -1) << c.groups;
        const int hl = rowOf(*table, "H-L Statistic:");
        EXPECT_EQ(hl > 0, c.hlShown) << c.groups;
        if (hl > 0)
            EXPECT_EQ(cellString(*table, 6, hl),
                      "Prob. Chi-Sq(" + std::to_string(c.cells - 2) + ")");
        const int andrews = rowOf(*table, "Andrews Statistic:");
        ASSERT_GT(andrews, 0) << c.groups;
        EXPECT_EQ(cellString(*table, 6, andrews), "Prob. Chi-Sq(" + std::to_string(c.cells) + ")");
    }
}

TEST_F(LdvViews, GoodnessOfFitDialogOpensUnlessHOrASeriesIsGiven)
{
    platform::TestDriver driver;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // A number of groups alone still opens the dialog; Cancel stops silently.
    driver.scriptDialog("EqBinaryChiSquare").press(2);
    EXPECT_FALSE(binaryGoodnessOfFit(eq("EQ5"), words({"8"})));
    EXPECT_EQ(takeError(), errSilent);
    // An invalid number of groups asks again.
    driver.scriptDialog("EqBinaryChiSquare").type(650, "0").press(1);
    driver.scriptDialog("EqBinaryChiSquare").type(650, "5").press(1);
    auto asked = binaryGoodnessOfFit(eq("EQ5"), words({"U"}));
    ASSERT_TRUE(asked) << errorMessageText().text();
    // The accepted answer of 5 gives cells of 40 / 5 = 8 observations, and there is no sixth row.
    EXPECT_EQ(number(*asked, 7, rowOf(*asked, "5")), 8);
    EXPECT_EQ(rowOf(*asked, "6"), -1);
    // H: no dialog (none is scripted, so one would cancel).
    auto direct = binaryGoodnessOfFit(eq("EQ5"), words({"H", "U", "8"}));
    ASSERT_TRUE(direct) << errorMessageText().text();
    EXPECT_EQ(number(*direct, 7, rowOf(*direct, "8")), 5);
    programState().commandInProgress = false;
    // In a program an empty series text cannot be asked for.
    EXPECT_FALSE(binaryGoodnessOfFit(eq("EQ5"), words({"S="})));
    EXPECT_EQ(takeError(), errBatchMode);
}

TEST_F(LdvViews, GoodnessOfFitBySeriesGroupsTiesAndDropsMissingValues)
{
    // Distinct values of YO over a limit of 2 cells.
    EXPECT_FALSE(binaryGoodnessOfFit(eq("EQ5"), words({"V", "L=2", "S=yo"})));
    EXPECT_EQ(errorCode(), errTooManyCells);
    // YO takes the values 0, 1 and 2. The error's subject is the number of distinct values found,
    // and its detail is the limit given by L=.
    EXPECT_EQ(errorSubject().toStdString(), "3");
    EXPECT_EQ(errorDetail().toStdString(), "2");
    clearError();
    // Quantiles of YO with ties at their lowest rank: cells 1, 4 and 8 of g = 8.
    auto tied = binaryGoodnessOfFit(eq("EQ5"), words({"S=yo", "U"}));
    ASSERT_TRUE(tied) << errorMessageText().text();
    EXPECT_EQ(tied->columnCount(), 8);
    // The Hosmer-Lemeshow row belongs to grouping by predicted risk, so grouping by a series shows
    // the Andrews statistic alone. Its label is in column 5 here, against column 6 in the risk
    // table.
    EXPECT_EQ(rowOf(*tied, "H-L Statistic:"), -1);
    const int andrews = rowOf(*tied, "Andrews Statistic:");
    ASSERT_GT(andrews, 0);
    EXPECT_EQ(cellString(*tied, 5, andrews), "Prob. Chi-Sq(8)");
    // The rows shown are numbered without gaps, so the three cells in use read 1 to 3. The degrees
    // of freedom checked above are 8 all the same, and do not follow the number of rows.
    EXPECT_GT(rowOf(*tied, "3"), 0);
    EXPECT_EQ(rowOf(*tied, "4"), -1);
    // A lagged series is NA at the first observation.
    auto lagged = binaryGoodnessOfFit(eq("EQ5"), words({"S=x(-1)", "U"}));
    ASSERT_TRUE(lagged) << errorMessageText().text();
    EXPECT_TRUE(showsLine(*lagged, "Sample adjusted for NAs in grouping series"));
    // A constant makes one cell.
    EXPECT_FALSE(binaryGoodnessOfFit(eq("EQ5"), words({"S=1", "U"})));
    EXPECT_EQ(errorCode(), errTooFewCategories);
    clearError();
}

TEST_F(LdvViews, RandomisedTiesRepeatAfterTheSameSeed)
{
    // Without the U option ties are split at random, so the generator is seeded alike before each
    // of the two calls. Leaving out the second seeding would let the second call go on from where
    // the first one stopped.
    seedRandomGenerator(12345);
    auto first = binaryGoodnessOfFit(eq("EQ5"), words({"S=yo"}));
    ASSERT_TRUE(first) << errorMessageText().text();
    EXPECT_TRUE(showsLine(*first, "Grouping based upon YO (randomize ties)"))
        << first->toDisplayText().text();
    seedRandomGenerator(12345);
    auto second = binaryGoodnessOfFit(eq("EQ5"), words({"S=yo"}));
    ASSERT_TRUE(second);
    // The comparison starts at the word "Grouping", so the output header above it takes no part.
    // Text without that word would make substr throw.
    const auto text = [](Table &table) {
        std::string shown = table.toDisplayText().toStdString();
        return shown.substr(shown.find("Grouping"));
    };
    EXPECT_EQ(text(*first), text(*second));
    // Ten balanced cells of four.
    const int cell = rowOf(*first, "1");
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(number(*first, 7, cell + c), 4);
}

TEST_F(LdvViews, MakeLimitsStoresTheLimitPointsOrTheirCovariance)
{
    workfile &wf = *currentWorkfile();
    // With Auto Label on each made object carries the command that made it in its history.
    zolvinIni().autoLabel = true;
    // An empty name lets the view choose one: LIMITS01 for the limit points and, with the last
    // argument true, VLIMITS01 for their covariance.
    makeOrderedLimits(eq("EQ6"), vstring(), false);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    auto *limits = dynamic_cast<Vector *>(wf.findObject(vstring("LIMITS01"), 0, false));
    ASSERT_TRUE(limits);
    EXPECT_NE(limits->lastHistoryLine().toStdString().find("// eq6.makelimits"),
              std::string::npos)
        << limits->lastHistoryLine().toStdString();
    EXPECT_NEAR(*limits->elementAddress(0, 0), ref("ordered_limit1"), 1e-5);
    EXPECT_NEAR(*limits->elementAddress(0, 1), ref("ordered_limit2"), 1e-5);
    makeOrderedLimits(eq("EQ6"), vstring(), true);
    auto *block = dynamic_cast<TriangularMatrix *>(wf.findObject(vstring("VLIMITS01"), 0, false));
    ASSERT_TRUE(block);
    EXPECT_NE(block->lastHistoryLine().toStdString().find("eq6.makelimits(v)"), std::string::npos)
        << block->lastHistoryLine().toStdString();
    zolvinIni().autoLabel = false;
    // EQ6 has two slopes, X and Z, and no constant, so the limit points follow at positions 2 and
    // 3 of the full covariance. Element (0, 1) of the stored block is thus compared with (2, 3).
    const TriangularMatrix &full = *eq("EQ6").results()->covariance;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ(*block->elementAddress(a, b), *full.elementAddress(2 + a, 2 + b));
    // LIMITS01 is taken by now, so a second call without a name moves on to the next number and
    // leaves the first vector as it was.
    makeOrderedLimits(eq("EQ6"), vstring(), false);
    EXPECT_TRUE(wf.findObject(vstring("LIMITS02"), 0, false));
    // An existing vector of the same length is overwritten; another length is refused.
    (void)(new Vector(2))->rename(vstring("LIM"), true, true);
    // The name is given in lower case on purpose of the lookup: it has to reach the existing LIM
    // and fill it, and the values then equal those of LIMITS01 exactly.
    makeOrderedLimits(eq("EQ6"), vstring("lim"), false);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    auto *lim = dynamic_cast<Vector *>(wf.findObject(vstring("LIM"), 0, false));
    ASSERT_TRUE(lim);
    EXPECT_EQ(*lim->elementAddress(0, 1), *limits->elementAddress(0, 1));
    (void)(new Vector(3))->rename(vstring("LIM3"), true, true);
    // The equation has two limit points, which do not fill a vector of three, and the view may not
    // resize an object that already exists.
    makeOrderedLimits(eq("EQ6"), vstring("LIM3"), false);
    EXPECT_EQ(takeError(), errResizeNotAllowed);
    // Estimates without a covariance say so.
    eq("EQ6").results()->covariance = std::make_unique<TriangularMatrix>(0);
    makeOrderedLimits(eq("EQ6"), vstring(), true);
    EXPECT_EQ(takeError(), errNoCoefficientCovariance);
}

// Menu code 27 (View: Expectation-Prediction Table) shows the binary table of a binary
// equation and the ordered one of an ordered equation; another method refuses it (error 77,
// shown), and the window shows the equation's own view instead.
TEST_F(LdvViews, MenuCode27ShowsThePredictionTableOfTheEquationsMethod)
{
    // The helper takes over the view and deletes it once its text is copied. A null view, or one
    // that is not a table, gives the empty string.
    const auto viewText = [](viewObject *view) {
        auto *table = dynamic_cast<DenseTable *>(view);
        std::string text = table ? table->toDisplayText().toStdString() : std::string();
        delete view;
        return text;
    };
    const std::string binary = viewText(eq("EQ5").makeView(27, 0));
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    // The direct call passes no cutoff, so the menu view has to use the same default as the view
    // called by itself.
    EXPECT_EQ(binary, binaryPredictionTable(eq("EQ5"), {})->toDisplayText().toStdString());
    EXPECT_NE(binary.find("Prediction Evaluation (success cutoff C = 0.5)"), std::string::npos)
        << binary;
    const std::string ordered = viewText(eq("EQ6").makeView(27, 0));
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(ordered, orderedPredictionTable(eq("EQ6"))->toDisplayText().toStdString());
    EXPECT_NE(ordered.find("Prediction table for ordered dependent variable"), std::string::npos);
    const std::string refused = viewText(eq("EQ8").makeView(27, 0));
    // The refused request may still show something, so the check is only that it is not a
    // prediction table; the error has to be gone as well.
    EXPECT_EQ(refused.find("Prediction"), std::string::npos) << refused;
    EXPECT_FALSE(errorPending());
}

TEST_F(LdvViews, OrderedPredictionTableComparesObservedAndPredictedCounts)
{
    auto table = orderedPredictionTable(eq("EQ6"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const int first = rowOf(*table, "0");
    ASSERT_GT(first, 0);
    double maxError = 0;
    double sumError = 0;
    for (int j = 0; j < 3; ++j) {
        const std::string k = std::to_string(j);
        EXPECT_EQ(number(*table, 0, first + j), j);
        EXPECT_EQ(number(*table, 1, first + j), ref("ordered_count" + k));
        EXPECT_EQ(number(*table, 2, first + j), ref("ordered_maxprob" + k));
        EXPECT_NEAR(number(*table, 4, first + j), ref("ordered_probsum" + k), 5e-4);
        maxError += number(*table, 3, first + j);
        sumError += number(*table, 5, first + j);
    }
    // The observed and the predicted counts each add up to the same 40 observations, so their
    // differences cancel over the three categories.
    EXPECT_EQ(maxError, 0);
    // Each observation's three probabilities add to 1, so their sums also total 40. The tolerance
    // allows for the rounding of the figures read back from the cells.
    EXPECT_NEAR(sumError, 0, 2e-3);
}

} // namespace
} // namespace zolvin
