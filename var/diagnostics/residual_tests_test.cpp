// residual_tests_test.cpp: the residual diagnostics engine and the CORREL, QSTATS, ARLM, JBERA and
// WHITE views of a VAR. Peer figures: statsmodels 0.13.5 and numpy on the West German data of
// Lutkepohl (2005), var/testdata/lutkepohl_e1_diagnostics.py (its output
// lutkepohl_e1_diagnostics.csv), to 1e-11 relative (12 digits or more reached: the worst, a
// correlation of -0.0017, agrees to 7e-13); the engine's edge cases on small hand fixtures.
// Normality and White's test (JBERA, WHITE): var/testdata/lutkepohl_e1_normality.py (numpy
// transcriptions of Lutkepohl's, Doornik and Hansen's and Urzua's statistics, statsmodels'
// test_normality, White's regressions) and lutkepohl_e1_white.R (R's lm), to 1e-10 relative.
// (11.8 digits or more reached: the worst figure, a probability of the cross-term test, agrees
// to 1.4e-12).
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "output/correlogram_dialogs.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/diagnostics/multivariate_diagnostics.h"
#include "var/diagnostics/residual_tests.h"
#include "var/svar/svar_results.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin::residual_diagnostics_testing {

using var_testing::element;

// The figures of lutkepohl_e1_diagnostics.csv by (statistic, lag, row, column).
using Reference = std::map<std::tuple<std::string, int, int, int>, double>;

// The lambda reads the file on the first call and later calls share the map. A file that cannot be
// opened is not reported here: the map stays empty and each lookup through figure() then fails
// with its key.
const Reference &reference()
{
    static const Reference figures = [] {
        Reference read;
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/lutkepohl_e1_diagnostics.csv");
        std::string line;
        // Drops the header line, whose column names std::stoi below could not convert.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string statistic, lag, row, col, value;
            std::getline(fields, statistic, ',');
            std::getline(fields, lag, ',');
            std::getline(fields, row, ',');
            std::getline(fields, col, ',');
            std::getline(fields, value, ',');
            // The key is built from text converted to numbers, so a malformed field throws instead
            // of giving a figure of zero. A key that occurs twice keeps its last value.
            read[{statistic, std::stoi(lag), std::stoi(row), std::stoi(col)}] = std::stod(value);
        }
        return read;
    }();
    return figures;
}

// A missing key is reported with its parts and the function still returns a value, NA, because the
// ASSERT macros cannot be used in a function that returns a result. The test goes on and can
// report further missing figures in the same run.
double figure(const std::string &statistic, int lag, int row, int col)
{
    const auto found = reference().find({statistic, lag, row, col});
    EXPECT_NE(found, reference().end()) << statistic << " " << lag << " " << row << " " << col;
    return found == reference().end() ? naValue : found->second;
}

// The allowance shrinks with the figure: 1e-11 on a correlation of -0.0017 leaves 1.7e-14. An
// expected value of exactly 0 would demand equality, so exact zeros and the unit diagonal are
// compared in other ways.
void expectRelative(double actual, double expected, double tolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

// Takes the column before the row, whereas element() on a matrix takes the row first. A cell
// without text reads as an empty string, so a test cannot tell the two apart.
std::string cellText(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string();
}

// Reads the stored number rather than its printed digits, which is what lets the tables be held to
// 1e-11. A cell that is absent or holds text gives NA.
double cellNumber(Table &table, int col, int row)
{
    const auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
    return number ? number->value() : naValue;
}

// The first row whose column 0 reads the text; -1 when none.
int findRow(Table &table, const std::string &text)
{
    // The whole cell must equal the text, so "1" does not stop at "12". The first match wins,
    // which matters for tables that repeat a label such as "Joint"; those tests scan for the last
    // one themselves.
    for (int row = 0; row < table.rowCount(); ++row)
        if (cellText(table, 0, row) == text)
            return row;
    return -1;
}

// Each test starts from freshly installed services and drives the views as a user would: commands
// build the workfile and the VAR, view() runs a view by its code, and the results are read from
// the returned table or from the matrix saved in the workfile.
class ResidualTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        // With the recorder as graph builder, graph views leave their specification to be
        // inspected instead of showing a graph. It is emptied here so that graphs recorded by an
        // earlier test are not counted.
        installGraphBuilder(&graphRecorder());
        graphRecorder().clear();
    }
    void TearDown() override
    {
        clearError();
        installGraphBuilder(nullptr);
        // These flags are program-wide and the dialog tests change them. Left as they were, they
        // would decide whether the views of the next test open a dialog.
        programState().programRunning = false;
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = true;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        // The installed clock is a member of this fixture, so the pointer has to be withdrawn
        // before the fixture is destroyed.
        platform::installClock(nullptr);
        clearError();
    }

    static int run(const std::string &text)
    {
        // Gives 0 on success, otherwise the code of the last error shown, so a failing
        // EXPECT_EQ(run(...), 0) prints the error code itself.
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    static series *makeSeries(const std::string &name, const std::vector<double> &values)
    {
        // The command creates the series and the values then go straight into its storage, element
        // 0 being the first observation of the workfile. There must be no more values than the
        // workfile has observations; observations past the last value keep what the command gave
        // them.
        EXPECT_EQ(run("series " + name), 0);
        auto *made = dynamic_cast<series *>(find(name.c_str()));
        if (made)
            for (std::size_t obs = 0; obs < values.size(); ++obs)
                made->storage()[obs] = values[obs];
        return made;
    }
    // The Lutkepohl model: VAR V over DLI DLY DLC, 1960Q4-1978Q4 (T = 73).
    VAR &lutkepohl(const std::string &endogenous = "dli dly dlc")
    {
        // The sample below has 76 quarters, 1960Q1 to 1978Q4. The log difference costs one and the
        // two lags two more, which leaves T = 73. Each equation of the full model has 3 * 2 lags
        // and a constant, m = 7. Many expected figures in this file derive from these two numbers.
        EXPECT_EQ(run("CREATE Q 1960:1 1982:4"), 0);
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/lutkepohl_e1.csv");
        EXPECT_TRUE(in) << "fixture missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            // The fields are taken by position: investment, income, consumption. The header line
            // was skipped above, so a file with its columns in another order would load without
            // complaint and fail only in the comparisons.
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        makeSeries("INVEST", columns[0]);
        makeSeries("INCOME", columns[1]);
        makeSeries("CONS", columns[2]);
        EXPECT_EQ(run("series dli = dlog(invest)"), 0);
        EXPECT_EQ(run("series dly = dlog(income)"), 0);
        EXPECT_EQ(run("series dlc = dlog(cons)"), 0);
        // The data run on to 1982Q4, but the reference figures belong to the shorter sample. It
        // must be set before the estimation, which takes the current sample.
        EXPECT_EQ(run("smpl 1960:1 1978:4"), 0);
        EXPECT_EQ(run("var v.ls 1 2 " + endogenous), 0);
        VAR *var = asVAR(find("V"));
        EXPECT_NE(var, nullptr);
        return *var;
    }
    // A view by its keyword and options, as a command gives them.
    static std::unique_ptr<viewObject> view(VAR &var, int code, std::vector<vstring> options)
    {
        // Pads the options to the twenty entries handed to runCommand; those not given are
        // default-constructed texts. The returned view belongs to the caller, hence the
        // unique_ptr, and is null when the view failed, was cancelled or only drew on the
        // recorder.
        options.resize(20);
        return std::unique_ptr<viewObject>(var.runCommand(code, options, vstring()));
    }
    // Null both when no object has the name and when the object is not a matrix, so one ASSERT_NE
    // covers either case.
    static Matrix *matrixNamed(const char *name) { return dynamic_cast<Matrix *>(find(name)); }

    platform::TestClock clock{1700000000};
};

// --- The engine on hand fixtures ---

// An engine over the series of the current workfile named, on the whole range.
struct HandEngine {
    // Members are destroyed in reverse order, so the engine goes before the sample and the group
    // it was built from. Keep this order when adding members.
    series_list group{8};
    std::unique_ptr<sample> range;
    std::unique_ptr<multivariateDiagnostics> engine;
    HandEngine(const std::vector<std::vector<double>> &columns)
    {
        // The series live in the group alone, not in the workfile, and are filled by position from
        // the first observation. Each column must fit the range of the current workfile.
        group.appendEmptySeries(static_cast<int>(columns.size()));
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const var_list::MemberColumn member = group.memberColumn(static_cast<int>(j));
            for (std::size_t t = 0; t < columns[j].size(); ++t)
                *member.at(static_cast<long long>(t)) = columns[j][t];
        }
        range = std::make_unique<sample>(*currentWorkfile()->currentSample());
        // The constructor reports failure through the pending error, not by an exception. A test
        // therefore checks errorPending() or errorCode() right after creating a HandEngine.
        engine = std::make_unique<multivariateDiagnostics>(group, *range);
    }
};

TEST_F(ResidualTests, EngineEdgeCases)
{
    // A workfile of six observations keeps every expected figure within reach of hand arithmetic.
    // The blocks below share it, and each builds its own engine.
    ASSERT_EQ(run("CREATE U 6"), 0);
    const std::vector<double> a = {1, 3, -2, 4, 0, 6};  // mean 2
    const std::vector<double> b = {2, -1, 5, 1, 3, -4}; // mean 1
    {
        SCOPED_TRACE("a lag at or beyond T: empty sums over the divisor T");
        HandEngine hand({a, b});
        ASSERT_FALSE(errorPending()) << errorCode();
        ASSERT_EQ(hand.engine->observationCount(), 6);
        Matrix c(2, 2);
        hand.engine->crossCovariance(c, 5, false);
        // One pair: a(5) with b(0), demeaned, over T = 6, not over the one pair.
        EXPECT_DOUBLE_EQ(element(c, 0, 1), (6 - 2) * (2 - 1) / 6.0);
        // Element (i, j) takes variable i at t and variable j at t - 5. So (0, 1) is 4 * 1 / 6 =
        // 0.667 and (1, 0) is b(5) with a(0), -5 * -1 / 6 = 0.833. The unequal values would expose
        // swapped indices.
        EXPECT_DOUBLE_EQ(element(c, 1, 0), (-4 - 1) * (1 - 2) / 6.0);
        for (int lag : {6, 40}) {
            // The matrix still holds the figures of lag 5, so the zeros show that the engine
            // writes its result even when no pair of observations exists. Lag 6 equals T and 40
            // lies well beyond it.
            hand.engine->crossCovariance(c, lag, true);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    EXPECT_EQ(element(c, i, j), 0.0);
        }
    }
    {
        SCOPED_TRACE("an NA residual drops its observation everywhere");
        std::vector<double> withNA = b;
        withNA[2] = naValue; // b over 0 1 3 4 5: mean 0.2
        HandEngine hand({a, withNA});
        // One missing value in b removes observation 2 for both variables. The count, the means
        // and the divisor all become those of the five complete observations, which is why a's
        // mean moves from 2 to 2.8.
        EXPECT_EQ(hand.engine->observationCount(), 5);
        Matrix c(2, 2);
        hand.engine->crossCovariance(c, 0, false);
        // a over 0 1 3 4 5: mean 2.8.
        const double ea[] = {1 - 2.8, 3 - 2.8, 4 - 2.8, 0 - 2.8, 6 - 2.8};
        const double eb[] = {2 - 0.2, -1 - 0.2, 1 - 0.2, 3 - 0.2, -4 - 0.2};
        double ab = 0, aa = 0;
        for (int r = 0; r < 5; ++r) {
            ab += ea[r] * eb[r];
            aa += ea[r] * ea[r];
        }
        EXPECT_NEAR(element(c, 0, 1), ab / 5, 1e-14);
        EXPECT_NEAR(element(c, 0, 0), aa / 5, 1e-14);
        // Lag 1 pairs only included observations: (1,0), (4,3), (5,4) — not (3,2) nor (2,1).
        hand.engine->crossCovariance(c, 1, false);
        // The arrays are compressed: entries 2, 3 and 4 stand for observations 3, 4 and 5. The
        // product ea[2] * eb[1] is left out because it would join observations 3 and 1 as if
        // adjacent. The sum is 0.36 - 2.24 + 8.96 = 7.08, and over the divisor 5 that gives 1.416.
        EXPECT_NEAR(element(c, 0, 1), (ea[1] * eb[0] + ea[3] * eb[2] + ea[4] * eb[3]) / 5, 1e-14);
        // The excluded observation is left as it was.
        EXPECT_TRUE(isNA(*hand.group.memberColumn(1).at(2)));
        // Here a has a value of its own and is dropped only because b is missing. It must stay -2,
        // neither demeaned nor turned into NA.
        EXPECT_EQ(*hand.group.memberColumn(0).at(2), -2.0);
    }
    {
        SCOPED_TRACE("portmanteau sums never decrease");
        HandEngine hand({a, b});
        // Matrix takes the number of columns before the number of rows: two statistics, Q and
        // adjusted Q, for lags 1 to 5. The accessor element() takes the row first.
        Matrix q(2, 5);
        hand.engine->portmanteau(q);
        ASSERT_FALSE(errorPending());
        // Each lag adds a term that cannot be negative, a quadratic form in the inverse of the
        // lag-0 covariance. Equality is allowed because a lag may add nothing.
        for (int h = 1; h < 5; ++h) {
            EXPECT_GE(element(q, h, 0), element(q, h - 1, 0));
            EXPECT_GE(element(q, h, 1), element(q, h - 1, 1));
        }
        // With T = 6 the first lag is weighted 36/5 = 7.2 in the adjusted statistic against 6 in
        // the plain one, and lag 5 is weighted 36, so the adjusted sum must come out larger.
        EXPECT_GT(element(q, 4, 1), element(q, 4, 0)); // T^2/(T-j) > T
    }
    {
        SCOPED_TRACE("LM without degrees of freedom: error 29 and nothing written");
        HandEngine hand({a, b});
        series_list regressors(4);
        regressors.appendEmptySeries(2);
        for (int t = 0; t < 6; ++t) {
            *regressors.memberColumn(0).at(t) = 1.0;
            *regressors.memberColumn(1).at(t) = t;
        }
        // T_L - m - k - 0.5 = 6 - 2 - 2 - 0.5 >= 0 passes; with m = 4 it falls below 0.
        Matrix passing(1, 1);
        // Two regressors and two residuals leave 6 - 2 - 2 - 0.5 = 1.5, which is enough. The 1 by
        // 1 matrix comes back with two rows, one per lag: the engine sizes the result itself.
        hand.engine->serialCorrelationLM(regressors, 2, passing);
        ASSERT_FALSE(errorPending()) << errorCode();
        EXPECT_EQ(passing.rowCount(), 2);
        // The 7 is a marker. If it and the single row are still there after the error, the refused
        // call has neither resized nor written its result.
        Matrix out(1, 1, 0, 0, 7.0);
        // These two join the constant and the trend, giving m = 4, so the bound becomes 6 - 4 - 2
        // - 0.5 = -0.5. The columns are linearly independent, so the count of observations is what
        // fails and not a singular regression.
        regressors.appendEmptySeries(2);
        for (int t = 0; t < 6; ++t) {
            *regressors.memberColumn(2).at(t) = t * t;
            *regressors.memberColumn(3).at(t) = (t % 2);
        }
        hand.engine->serialCorrelationLM(regressors, 3, out);
        EXPECT_EQ(errorCode(), errInsufficientObservations);
        clearError();
        EXPECT_EQ(out.rowCount(), 1);
        EXPECT_EQ(element(out, 0, 0), 7.0);
    }
    {
        SCOPED_TRACE("a near-singular lag-0 covariance: error 15");
        std::vector<double> twice(a.size());
        // With the second series twice the first, the covariance is v times (1 2; 2 4), whose
        // determinant 4 - 4 is zero. The portmanteau statistic needs its inverse.
        for (std::size_t t = 0; t < a.size(); ++t)
            twice[t] = 2 * a[t];
        HandEngine hand({a, twice});
        Matrix q(2, 3);
        hand.engine->portmanteau(q);
        EXPECT_EQ(errorCode(), errNearSingular);
        clearError();
    }
    {
        SCOPED_TRACE("no observation left: error 29 at construction");
        const std::vector<double> missing(6, naValue);
        // Series a is complete, but an observation counts only if every series has it, so nothing
        // is left. Construction itself raises the error; no method is called.
        HandEngine hand({a, missing});
        EXPECT_EQ(errorCode(), errInsufficientObservations);
        clearError();
    }
}

// --- The views on the Lutkepohl model against statsmodels and numpy ---

TEST_F(ResidualTests, PortmanteauMatchesStatsmodels)
{
    VAR &var = lutkepohl();
    // The reference figures hold for exactly this sample and model. Stopping here separates an
    // estimation that went wrong from a wrong diagnostic.
    ASSERT_EQ(var.observationCount, 73);
    ASSERT_EQ(var.coefficientCount, 7);
    std::unique_ptr<viewObject> shown =
        view(var, varViewQStatistics, {vstring("12"), vstring("SAVE=Q")});
    auto *table = dynamic_cast<DenseTable *>(shown.get());
    ASSERT_NE(table, nullptr);
    Matrix *saved = matrixNamed("Q");
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->rowCount(), 12);
    ASSERT_EQ(saved->columnCount(), 2);
    for (int h = 1; h <= 12; ++h) {
        SCOPED_TRACE(h);
        // The matrix holds the running sums from lag 1 on, including the two lags for which no
        // probability exists. They are compared with a separate set of figures, since the
        // statsmodels test below begins at lag 3.
        expectRelative(element(*saved, h - 1, 0), figure("qsum", h, 0, 0), 1e-11);
        expectRelative(element(*saved, h - 1, 1), figure("qsum", h, 0, 1), 1e-11);
    }
    // The table: two rows of NA* below the lag order, then statsmodels' test_whiteness.
    const int first = findRow(*table, "1");
    // Row "1" anchors all later positions: lag h stands in row first + h - 1 and the column heads
    // two rows above lag 1.
    ASSERT_GT(first, 0);
    EXPECT_EQ(cellText(*table, 0, first - 2), "Lags");
    EXPECT_EQ(cellText(*table, 3, first - 2), "Adj Q-Stat");
    // Columns 2, 4 and 5 are the two probabilities and the degrees of freedom. At lags not above
    // the order p = 2, the degrees of freedom k^2 (h - p) would be zero or negative, so there is
    // no distribution to refer to.
    for (int h = 1; h <= 2; ++h)
        for (int col : {2, 4, 5})
            EXPECT_EQ(cellText(*table, col, first + h - 1), "NA*");
    for (int h = 3; h <= 12; ++h) {
        SCOPED_TRACE(h);
        const int row = first + h - 1;
        expectRelative(cellNumber(*table, 1, row), figure("qstat", h, 0, 0), 1e-11);
        expectRelative(cellNumber(*table, 2, row), figure("qstat", h, 0, 1), 1e-11);
        expectRelative(cellNumber(*table, 3, row), figure("qadj", h, 0, 0), 1e-11);
        expectRelative(cellNumber(*table, 4, row), figure("qadj", h, 0, 1), 1e-11);
        // The degrees of freedom are a text cell, so the reference value is cut to an integer and
        // printed before comparing. With k = 3 they run from 9 * (3 - 2) = 9 at lag 3 to 9 * (12 -
        // 2) = 90 at lag 12.
        EXPECT_EQ(cellText(*table, 5, row),
                  std::to_string(static_cast<int>(figure("qstat", h, 0, 2))));
    }
    EXPECT_EQ(cellText(*table, 0, 0), "VAR Residual Portmanteau Tests for Autocorrelations");
    EXPECT_EQ(saved->noteLine(0).toStdString(), "Created by v.qstats(12)");
    // The lag count given as an option is also kept in the VAR, where the next prompt starts from
    // it.
    EXPECT_EQ(var.portmanteauLags, 12);
}

TEST_F(ResidualTests, SerialCorrelationLMMatchesTheAuxiliaryRegressions)
{
    VAR &var = lutkepohl();
    // The name of the saved matrix comes through NAME= here and through SAVE= in the portmanteau
    // test, so both spellings are exercised.
    std::unique_ptr<viewObject> shown =
        view(var, varViewLmTest, {vstring("5"), vstring("NAME=LM")});
    auto *table = dynamic_cast<DenseTable *>(shown.get());
    ASSERT_NE(table, nullptr);
    Matrix *saved = matrixNamed("LM");
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->rowCount(), 5);
    const int first = findRow(*table, "1");
    ASSERT_GT(first, 0);
    for (int h = 1; h <= 5; ++h) {
        SCOPED_TRACE(h);
        expectRelative(element(*saved, h - 1, 0), figure("lm", h, 0, 0), 1e-11);
        // Column 2 holds the probability; the statistic itself was compared in the saved matrix.
        expectRelative(cellNumber(*table, 2, first + h - 1), figure("lm", h, 0, 1), 1e-11);
    }
    // Each lag is tested on its own with k^2 = 9 degrees of freedom, so a single note under the
    // rows serves all of them, unlike the portmanteau table, where the figure grows with the lag.
    EXPECT_EQ(findRow(*table, "Probs from chi-square with 9 df.") > first, true);
    EXPECT_EQ(saved->noteLine(0).toStdString(), "Created by v.lmstats(5)");
    EXPECT_EQ(var.lmTestLags, 5);
}

TEST_F(ResidualTests, CrossCorrelationsByLagAndByVariable)
{
    VAR &var = lutkepohl();
    std::unique_ptr<viewObject> byLag =
        view(var, varViewCorrelogram, {vstring("2"), vstring("BYLAG"), vstring("SAVE=CC")});
    std::unique_ptr<viewObject> byVariable =
        view(var, varViewCorrelogram, {vstring("2"), vstring("BYVAR"), vstring("SAVE=CV")});
    auto *lagTable = dynamic_cast<DenseTable *>(byLag.get());
    auto *variableTable = dynamic_cast<DenseTable *>(byVariable.get());
    ASSERT_NE(lagTable, nullptr);
    ASSERT_NE(variableTable, nullptr);
    Matrix *cc = matrixNamed("CC");
    Matrix *cv = matrixNamed("CV");
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(cv, nullptr);
    // Nine rows are three lags, 0 to 2, times three variables. Lag 0 is part of the table, though
    // the graph leaves it out.
    ASSERT_EQ(cc->rowCount(), 9);
    ASSERT_EQ(cc->columnCount(), 3);
    // Row (lagged j, lag h), column i: residual i at t with residual j at t - h; statsmodels'
    // resid_acorr holds it at [h][i, j].
    for (int h = 0; h <= 2; ++h)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(std::to_string(h) + " " + std::to_string(j) + " " + std::to_string(i));
                const double expected = figure("correl", h, i, j);
                if (h == 0 && i == j) {
                    // Correlation of a residual with itself at lag 0 is 1 by construction, so it
                    // is held to 1 directly instead of to a figure from the file.
                    EXPECT_NEAR(element(*cc, 3 * h + j, i), 1.0, 1e-14);
                } else {
                    expectRelative(element(*cc, 3 * h + j, i), expected, 1e-11);
                }
                // The same numbers are stored in two row orders and must agree exactly. For lag 1
                // of DLC (h = 1, j = 2) the rows are 3 * 1 + 2 = 5 and 3 * 2 + 1 = 7. The 3 counts
                // variables in the first product and lags 0 to 2 in the second; another lag count
                // would change only the second.
                EXPECT_EQ(element(*cv, 3 * j + h, i), element(*cc, 3 * h + j, i));
            }
    // The two directions differ: DLC with DLY(-1) against DLY with DLC(-1).
    EXPECT_NEAR(element(*cc, 3 + 2, 2), -0.09592703, 1e-8);
    EXPECT_NEAR(element(*cc, 3 + 2, 1), -0.06779607, 1e-8);
    EXPECT_NEAR(element(*cc, 3 + 1, 2), -0.04515454, 1e-8);
    EXPECT_EQ(cc->noteLine(0).toStdString(), "Created by v.correl(2,L)");
    EXPECT_EQ(cv->noteLine(0).toStdString(), "Created by v.correl(2,V)");

    // The labels: lagged names by lag, each variable's block by variable.
    const int header = findRow(*lagTable, "DLI");
    // The first "DLI" in column 0 is the lag-0 row. Three rows per lag and a separating row put
    // DLI(-1) at header + 4 and DLC(-1) at header + 6, the latter being row 5 of the matrix.
    ASSERT_GT(header, 0);
    EXPECT_EQ(cellText(*lagTable, 1, header - 2), "DLI");
    EXPECT_EQ(cellText(*lagTable, 3, header - 2), "DLC");
    EXPECT_EQ(cellText(*lagTable, 0, header + 4), "DLI(-1)");
    EXPECT_EQ(cellNumber(*lagTable, 3, header + 6), element(*cc, 5, 2));
    EXPECT_EQ(cellText(*variableTable, 0, findRow(*variableTable, "DLI") + 1), "DLI(-1)");
    // A variable's block has lags 0, 1 and 2 and then a separating row, so the next variable
    // starts four rows below.
    EXPECT_EQ(cellText(*variableTable, 0, findRow(*variableTable, "DLI") + 4), "DLY");
    const int note = findRow(*lagTable, "Asymptotic standard error (lag>0):  0.117041");
    EXPECT_GT(note, header) << "1/sqrt(73) = 0.11704114719613057";
    EXPECT_EQ(cellText(*lagTable, 0, 1), "Ordered by: lags");
    EXPECT_EQ(cellText(*variableTable, 0, 1), "Ordered by: variables");

    // Lag 0 alone: the unit diagonal and no standard-error line.
    std::unique_ptr<viewObject> lagZero =
        view(var, varViewCorrelogram, {vstring("0"), vstring("BYLAG")});
    auto *zeroTable = dynamic_cast<DenseTable *>(lagZero.get());
    ASSERT_NE(zeroTable, nullptr);
    // Searching backwards from position 0 matches the word only at the start of the cell. The
    // standard error applies to lags above 0, so a table of lag 0 alone has no use for the line.
    for (int row = 0; row < zeroTable->rowCount(); ++row)
        EXPECT_EQ(cellText(*zeroTable, 0, row).rfind("Asymptotic", 0), std::string::npos);
}

// The views' edge cases: errors, settings and remarks.
TEST_F(ResidualTests, ViewEdgeCases)
{
    VAR &var = lutkepohl();
    struct Case {
        const char *what;
        int code;
        std::vector<const char *> options;
        int error;
    };
    // With p = 2 and T = 73 the portmanteau count must lie above 2 and below 73, so both limits
    // are refused here and 3 is accepted further down. The ARLM case with NAME= before the count
    // shows that the options may come in either order. The correlogram graph refuses a taken name
    // even though a graph saves no matrix.
    const Case cases[] = {
        {"QSTATS at the lag order", varViewQStatistics, {"2"}, errPortmanteauLagOrder},
        {"QSTATS at T", varViewQStatistics, {"73"}, errPortmanteauLagOrder},
        {"QSTATS of a negative count", varViewQStatistics, {"-5"}, errPortmanteauLagOrder},
        {"ARLM at T", varViewLmTest, {"73"}, errInsufficientObservations},
        {"ARLM below -T", varViewLmTest, {"-80"}, errInsufficientObservations},
        {"ARLM far below -T", varViewLmTest, {"-1000"}, errInsufficientObservations},
        {"save name held (QSTATS)", varViewQStatistics, {"4", "SAVE=DLI"}, errAlreadyExists},
        {"save name held (ARLM)", varViewLmTest, {"NAME=DLY", "3"}, errAlreadyExists},
        {"save name held (CORREL graph)",
         varViewCorrelogram,
         {"5", "G", "SAVE=DLC"},
         errAlreadyExists},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A pending error of the previous case would otherwise be mistaken for the result of this
        // one.
        clearError();
        std::vector<vstring> options;
        for (const char *option : c.options)
            options.emplace_back(option);
        std::unique_ptr<viewObject> shown = view(var, c.code, options);
        EXPECT_EQ(shown, nullptr);
        EXPECT_EQ(errorCode(), c.error);
    }
    clearError();
    // The settings taken from the options stay after a refused save name.
    EXPECT_EQ(var.portmanteauLags, 4);
    // The kept settings come from the last case of each view: 4 for QSTATS, 3 for ARLM, 5 with the
    // graph layout for CORREL. A case added at the end of the list would change what is expected
    // here.
    EXPECT_EQ(var.lmTestLags, 3);
    EXPECT_EQ(var.correlogramLags, 5);
    EXPECT_EQ(var.correlogramLayout, correlogramGraph);

    // QSTATS one past the lag order: one row with probabilities, df k^2.
    std::unique_ptr<viewObject> shown = view(var, varViewQStatistics, {vstring("3")});
    auto *table = dynamic_cast<DenseTable *>(shown.get());
    ASSERT_NE(table, nullptr);
    const int third = findRow(*table, "3");
    ASSERT_GT(third, 0);
    // Lag 3 is the first with a distribution: 3^2 * (3 - 2) = 9 degrees of freedom.
    EXPECT_EQ(cellText(*table, 5, third), "9");
    expectRelative(cellNumber(*table, 2, third), 0.4075039270022716, 1e-11);

    // A negative CORREL count is its absolute value; the view asks nothing in a program.
    std::unique_ptr<viewObject> three =
        view(var, varViewCorrelogram, {vstring("-3"), vstring("BYLAG")});
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(var.correlogramLags, 3);
    EXPECT_EQ(var.correlogramLayout, correlogramByLag);
    // The row of the deepest lag shows that the three lags were really computed, not just stored
    // as a setting.
    EXPECT_GT(findRow(*dynamic_cast<DenseTable *>(three.get()), "DLC(-3)"), 0);

    // The settings go with a copy.
    std::unique_ptr<nobject> copied(var.copy(vstring()));
    VAR *copy = asVAR(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->correlogramLags, 3);
    EXPECT_EQ(copy->correlogramLayout, correlogramByLag);
    EXPECT_EQ(copy->portmanteauLags, 3);
    EXPECT_EQ(copy->lmTestLags, 3);

    // Nothing of the views reached the workfile or the VAR's results.
    EXPECT_EQ(find("RESID01"), nullptr);
    EXPECT_EQ(var.observationCount, 73);

    // An unestimated VAR: 635 "VAR" for each view.
    VAR empty;
    for (int code : {varViewQStatistics, varViewCorrelogram, varViewLmTest}) {
        SCOPED_TRACE(code);
        clearError();
        EXPECT_EQ(view(empty, code, {vstring("4")}), nullptr);
        EXPECT_EQ(errorCode(), errEstimatesInvalid);
        EXPECT_EQ(errorSubject().toStdString(), "VAR");
    }
    clearError();
}

// A VEC's tables differ from a VAR's in the title word; df k^2 (h - p), p the largest lag.
TEST_F(ResidualTests, VecTablesTitleAndDegreesOfFreedom)
{
    // Called for the workfile, the differenced series and the sample; the VAR it returns is not
    // used in this test.
    lutkepohl();
    ASSERT_EQ(run("series li = log(invest)"), 0);
    ASSERT_EQ(run("series ly = log(income)"), 0);
    ASSERT_EQ(run("series lc = log(cons)"), 0);
    ASSERT_EQ(run("var e.ec(c, 1) 1 2 li ly lc"), 0);
    VAR *vec = asVAR(find("E"));
    ASSERT_NE(vec, nullptr);
    ASSERT_EQ(vec->kind, 1);
    ASSERT_EQ(vec->maxLag, 2);
    std::unique_ptr<viewObject> shown = view(*vec, varViewQStatistics, {vstring("4")});
    auto *table = dynamic_cast<DenseTable *>(shown.get());
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_EQ(cellText(*table, 0, 0), "VEC Residual Portmanteau Tests for Autocorrelations");
    const int first = findRow(*table, "1");
    ASSERT_GT(first, 0);
    // Row first + 1 is lag 2, still without a distribution. Lag 3 has 9 * (3 - 2) = 9 degrees of
    // freedom and lag 4 has 9 * (4 - 2) = 18.
    EXPECT_EQ(cellText(*table, 5, first + 1), "NA*");
    EXPECT_EQ(cellText(*table, 5, first + 2), "9");
    EXPECT_EQ(cellText(*table, 5, first + 3), "18");
    std::unique_ptr<viewObject> lm = view(*vec, varViewLmTest, {vstring("2")});
    auto *lmTable = dynamic_cast<DenseTable *>(lm.get());
    ASSERT_NE(lmTable, nullptr) << errorCode();
    EXPECT_EQ(cellText(*lmTable, 0, 0), "VEC Residual Serial Correlation LM Tests");
}

TEST_F(ResidualTests, CorrelogramGraphOnTheRecorder)
{
    VAR &var = lutkepohl();
    graphRecorder().clear();
    std::unique_ptr<viewObject> shown = view(var, varViewCorrelogram, {vstring("12")});
    // A null view is not a failure in this case, so the absence of a pending error has to be
    // checked separately.
    EXPECT_EQ(shown, nullptr); // the recorder shows none
    EXPECT_FALSE(errorPending());
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    // One enclosing graph and 3 * 3 panels. The enclosing graph comes first, so the panels are
    // entries 1 to 9 and name 0 as their parent.
    ASSERT_EQ(graphs.size(), 10u);
    const RecordedGraph &top = graphs[0];
    EXPECT_TRUE(top.multiple);
    EXPECT_TRUE(top.finished);
    ASSERT_EQ(top.titles.size(), 1u);
    EXPECT_EQ(top.titles[0].first.toStdString(), "Autocorrelations with 2 Std.Err. Bounds");
    EXPECT_EQ(top.titles[0].second, 18);
    EXPECT_EQ(top.arrangedColumns, -1);

    // The correlations of the table, by pair.
    std::unique_ptr<viewObject> table =
        view(var, varViewCorrelogram, {vstring("12"), vstring("BYLAG"), vstring("SAVE=CC")});
    ASSERT_NE(table, nullptr);
    const Matrix *cc = matrixNamed("CC");
    ASSERT_NE(cc, nullptr);
    const char *names[] = {"DLI", "DLY", "DLC"};
    // The comparison with the recorded bound further down is exact, so the expected value goes
    // through the same rounding to float: 2 / sqrt(73) = 0.234082 to six places.
    const double bound = static_cast<float>(2.0 / std::sqrt(73.0));
    EXPECT_NEAR(bound, 0.2340823, 5e-8);
    // All panels share one symmetric axis that reaches the largest absolute correlation of the
    // nine, or the bound if that is larger. Panels can then be compared by eye and the bound lines
    // always fit.
    double top_ = 0;
    for (int p = 1; p <= 9; ++p)
        for (double v : graphs[static_cast<std::size_t>(p)].values[0])
            top_ = std::max(top_, std::fabs(v));
    top_ = std::max(top_, bound);
    for (int o = 0; o < 3; ++o)
        for (int u = 0; u < 3; ++u) {
            // Panels run by current variable and then by lagged variable. For o = 2 and u = 1 the
            // index is 1 + 6 + 1 = 8, the panel of DLC against DLY(-i).
            const RecordedGraph &panel = graphs[static_cast<std::size_t>(1 + 3 * o + u)];
            SCOPED_TRACE(std::string(names[o]) + names[u]);
            EXPECT_EQ(panel.parent, 0);
            EXPECT_EQ(panel.graphType, graphTypeSpike);
            ASSERT_EQ(panel.titles.size(), 1u);
            EXPECT_EQ(panel.titles[0].first.toStdString(),
                      std::string("Cor(") + names[o] + "," + names[u] + "(-i))");
            EXPECT_EQ(panel.titles[0].second, 16);
            ASSERT_EQ(panel.values.size(), 1u);
            ASSERT_EQ(panel.values[0].size(), 12u);
            // Current variable o against lagged u at lags 1 .. 12.
            for (int h = 1; h <= 12; ++h)
                EXPECT_EQ(panel.values[0][static_cast<std::size_t>(h - 1)],
                          element(*cc, 3 * h + u, o));
            ASSERT_EQ(panel.valueLines.size(), 2u);
            EXPECT_EQ(panel.valueLines[0].value, bound);
            EXPECT_EQ(panel.valueLines[1].value, -bound);
            EXPECT_EQ(panel.valueLines[0].linePattern, 1);
            EXPECT_EQ(panel.valueLines[0].width, 0.25);
            EXPECT_EQ(panel.axes[0].rangeMode, 3);
            EXPECT_EQ(panel.axes[0].low, -top_);
            EXPECT_EQ(panel.axes[0].high, top_);
            EXPECT_TRUE(panel.axes[0].zeroLine);
            ASSERT_GE(panel.styles.size(), 1u);
            EXPECT_EQ(panel.styles[0].colour, 0xFF0000);
        }

    // CORREL 1 as a graph draws 2 lags.
    graphRecorder().clear();
    // A request for one lag is drawn with two points per panel, yet the setting keeps the 1 that
    // was asked for. The widening must stay out of the VAR.
    shown = view(var, varViewCorrelogram, {vstring("1"), vstring("GRAPH")});
    ASSERT_EQ(graphRecorder().graphs().size(), 10u);
    EXPECT_EQ(graphRecorder().graphs()[1].values[0].size(), 2u);
    EXPECT_EQ(var.correlogramLags, 1);
}

// One variable: a single spike panel, still inside a multiple graph, which the graph layer
// draws with both titles (it draws no sub-graph inside a line graph).
TEST_F(ResidualTests, OneVariableGivesOneSpikePanel)
{
    VAR &var = lutkepohl("dli");
    graphRecorder().clear();
    std::unique_ptr<viewObject> shown = view(var, varViewCorrelogram, {vstring("4"), vstring("G")});
    EXPECT_FALSE(errorPending());
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    // Even a single panel gets an enclosing graph, so two graphs are recorded and the panel is
    // number 1.
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_TRUE(graphs[0].multiple);
    EXPECT_EQ(graphs[1].parent, 0);
    EXPECT_EQ(graphs[1].graphType, graphTypeSpike);
    EXPECT_EQ(graphs[1].titles[0].first.toStdString(), "Cor(DLI,DLI(-i))");
    EXPECT_EQ(graphs[1].titles[0].second, 14);
    EXPECT_EQ(graphs[0].titles[0].second, 16);
    EXPECT_EQ(graphs[1].valueLines.size(), 2u);
}

TEST_F(ResidualTests, MenuAndDialogs)
{
    VAR &var = lutkepohl();
    // A view opens its dialog when dialogs are available, no program is running and no options
    // were given. The blocks below vary the last two of these; TearDown restores the flags.
    dialogState().dialogsAvailable = true;
    programState().commandInProgress = true;
    platform::TestDriver driver;
    installCorrelogramDialogs(); // the lag prompt's template

    // The correlogram dialog starts from the settings and writes them back after OK.
    var.correlogramLayout = correlogramByVariable;
    var.correlogramLags = 7;
    std::string presetLags;
    int presetByVariable = -1;
    // The script is laid down before the view runs and is played when the dialog opens. Its first
    // step reads the preset controls, which must happen before the later steps change them: 3501
    // is the by-lag radio, 3502 the by-variable radio and 340 the lags field.
    driver.scriptDialog("MultCorrelogram")
        .then([&](platform::Dialog &dialog) {
            auto *edit = dynamic_cast<platform::Edit *>(dialog.control(340));
            presetLags = edit ? edit->text() : std::string();
            auto *radio = dynamic_cast<platform::Button *>(dialog.control(3502));
            presetByVariable = radio ? radio->isChecked() : -1;
        })
        .check(3501)
        .check(3502, false)
        .type(340, "4")
        .press(1);
    // An empty option list is what makes the view ask; with options it would take its settings
    // from them.
    std::unique_ptr<viewObject> shown = view(var, varViewCorrelogram, {});
    EXPECT_EQ(presetLags, "7");
    EXPECT_EQ(presetByVariable, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(var.correlogramLags, 4);
    EXPECT_EQ(var.correlogramLayout, correlogramByLag);
    // The table has to follow the answers of the dialog, four lags in the by-lag layout, and not
    // the seven lags it started from.
    EXPECT_GT(findRow(*dynamic_cast<DenseTable *>(shown.get()), "DLC(-4)"), 0);

    // Cancel: no view, no error, the settings as they were.
    driver.scriptDialog("MultCorrelogram").press(2);
    EXPECT_EQ(view(var, varViewCorrelogram, {}), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(var.correlogramLags, 4);

    // The lag prompts start from max(setting, maxLag + 1) and max(setting, lagCount + 1).
    struct Prompt {
        int code;
        int setting;
        const char *preset;
        const char *typed;
        int kept;
    };
    // With two lags both floors are 3. A setting of 1 or 0 is raised to 3, while 10 and 8 are
    // offered as they stand. The preset is a proposal, not a limit: the LM prompt shows 3 and
    // accepts 2.
    const Prompt prompts[] = {
        {varViewQStatistics, 1, "3", "6", 6},
        {varViewQStatistics, 10, "10", "5", 5},
        {varViewLmTest, 0, "3", "2", 2},
        {varViewLmTest, 8, "8", "4", 4},
    };
    for (const Prompt &p : prompts) {
        // The prompt for either view is the same dialog, so the view's code decides which setting
        // is written before the run and read after it.
        SCOPED_TRACE(std::to_string(p.code) + " " + p.preset);
        (p.code == varViewQStatistics ? var.portmanteauLags : var.lmTestLags) = p.setting;
        std::string preset;
        driver.scriptDialog("LagSpec")
            .then([&](platform::Dialog &dialog) {
                auto *edit = dynamic_cast<platform::Edit *>(dialog.control(340));
                preset = edit ? edit->text() : std::string();
            })
            .type(340, p.typed)
            .press(1);
        std::unique_ptr<viewObject> table = view(var, p.code, {});
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(preset, p.preset);
        EXPECT_EQ(p.code == varViewQStatistics ? var.portmanteauLags : var.lmTestLags, p.kept);
    }
    // An empty answer counts as Cancel.
    driver.scriptDialog("LagSpec").type(340, "").press(1);
    EXPECT_EQ(view(var, varViewQStatistics, {}), nullptr);
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("LagSpec").press(2);
    EXPECT_EQ(view(var, varViewLmTest, {}), nullptr);
    EXPECT_FALSE(errorPending());

    // In a program no dialog opens: the settings serve.
    programState().programRunning = true;
    // A scripted answer is not laid down here, and the view has to produce its table from the
    // stored count of 4.
    var.portmanteauLags = 4;
    EXPECT_NE(view(var, varViewQStatistics, {}), nullptr);
    programState().programRunning = false;

    // From the menu the correlogram starts from the graph (the recorder shows none).
    var.correlogramLayout = correlogramByLag;
    // OK is pressed without touching a radio. The stored layout was by lag, so the graph that
    // results shows that the menu path presets the graph, and the OK then stores it.
    driver.scriptDialog("MultCorrelogram").press(1);
    graphRecorder().clear();
    std::unique_ptr<viewObject> menu(var.makeView(varViewCorrelogram, 1));
    EXPECT_EQ(menu, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(var.correlogramLayout, correlogramGraph);
    EXPECT_EQ(graphRecorder().graphs().size(), 10u);
}

// --- Normality and White's test ---

// The figures of lutkepohl_e1_normality.csv (the numpy transcriptions of the
// published formulas and statsmodels' test_normality) or lutkepohl_e1_white_lm.csv
// (R's lm) by (statistic, row, column).
using TableReference = std::map<std::tuple<std::string, int, int>, double>;

TableReference readTableReference(const char *file)
{
    TableReference read;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/" + file);
    // The file is checked here, so a missing fixture is named once before the lookups that depend
    // on it fail.
    EXPECT_TRUE(in) << file;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string statistic, row, col, value;
        std::getline(fields, statistic, ',');
        std::getline(fields, row, ',');
        std::getline(fields, col, ',');
        std::getline(fields, value, ',');
        read[{statistic, std::stoi(row), std::stoi(col)}] =
            value == "nan" ? naValue : std::stod(value);
    }
    return read;
}

const TableReference &normalityReference()
{
    // Read once and shared, since the normality file serves several tests. The file of R's figures
    // is read by the one test that needs it.
    static const TableReference figures = readTableReference("lutkepohl_e1_normality.csv");
    return figures;
}

double normalityFigure(const std::string &statistic, int row, int col)
{
    const auto found = normalityReference().find({statistic, row, col});
    EXPECT_NE(found, normalityReference().end()) << statistic << " " << row << " " << col;
    return found == normalityReference().end() ? naValue : found->second;
}

// Every figure of the statistic against the result matrix, NA against NA.
void expectMatchesReference(const Matrix &result, const std::string &statistic, double tolerance)
{
    // Counts the figures that were really compared. A misspelt statistic would match no key and
    // pass without testing anything; the check after the loop turns that into a failure.
    int compared = 0;
    for (const auto &[key, value] : normalityReference()) {
        if (std::get<0>(key) != statistic)
            continue;
        const int row = std::get<1>(key), col = std::get<2>(key);
        SCOPED_TRACE(statistic + " (" + std::to_string(row) + "," + std::to_string(col) + ")");
        ++compared;
        if (isNA(value)) {
            // NA has to meet NA: a number in a place where the reference has none is as wrong as a
            // different number.
            EXPECT_TRUE(isNA(element(result, row, col)));
            continue;
        }
        expectRelative(element(result, row, col), value, tolerance);
    }
    EXPECT_GT(compared, 0) << statistic;
}

// The engine over the VAR's residuals and regressors, as the views build it.
struct VarEngine {
    explicit VarEngine(VAR &var) : worker(var)
    {
        // The call prepares the worker's data along with the residuals, so the worker's sample and
        // regressors are ready only after it. If it fails, the engine stays null with the error
        // pending, and tests assert on the engine before using it.
        if (makeResidualGroup(worker, residuals))
            engine = std::make_unique<multivariateDiagnostics>(residuals, *worker.estimationSample);
    }
    // Destroyed last, because the engine is built from the residuals and from the worker's sample.
    // Declare anything that depends on them further down.
    VARhandler worker;
    series_list residuals{varMaxEndogenous};
    std::unique_ptr<multivariateDiagnostics> engine;
};

// The four orthogonalizations against the reference figures (12 digits or
// more are reached; the tolerance is 1e-10 relative): d = 0 (statsmodels'
// test_normality and Lutkepohl's statistics), and the views' d = m = 7.
TEST_F(ResidualTests, NormalityMatchesTheReferences)
{
    VAR &var = lutkepohl();
    VarEngine work(var);
    ASSERT_NE(work.engine, nullptr);
    Matrix result(4, 4);
    // Divides by T without a correction for the regressors (d = 0), as statsmodels does. The views
    // divide by T - m, here 73 - 7 = 66, and are therefore compared with a different set of
    // figures.
    work.engine->normalityCholesky(result, 0, nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    expectMatchesReference(result, "chol0", 1e-10);
    // statsmodels 0.13.5 test_normality(): 21.96343686.
    expectRelative(element(result, 3, 1) + element(result, 3, 3), normalityFigure("sm_joint", 0, 0),
                   1e-10);

    // The settings do not follow the order of the option words: COR is 2 and COV is 1. The pairs
    // are spelled out so that an exchange of the two would be noticed.
    const struct {
        const char *factor;
        const char *statistic;
        int setting;
    } views[] = {
        {"CHOL", "chol", 0},
        {"COR", "cor", 2},
        {"COV", "cov", 1},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.factor);
        const std::string name = std::string("JB") + v.factor;
        std::unique_ptr<viewObject> shown =
            view(var, varViewNormality,
                 {vstring(std::string_view(std::string("FACTOR=") + v.factor)),
                  vstring(std::string_view("SAVE=" + name))});
        ASSERT_NE(shown, nullptr) << errorCode();
        EXPECT_EQ(var.normalityFactorization, v.setting);
        const Matrix *saved = matrixNamed(name.c_str());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->rowCount(), 4);
        EXPECT_EQ(saved->columnCount(), 4);
        expectMatchesReference(*saved, v.statistic, 1e-10);
        // The joint Jarque-Bera and its probability in the table.
        auto *table = dynamic_cast<DenseTable *>(shown.get());
        ASSERT_NE(table, nullptr);
        // The table has several blocks, each closing with a "Joint" row, so the scan runs to the
        // end and keeps the last.
        int joint = -1;
        for (int row = 0; row < table->rowCount(); ++row)
            if (cellText(*table, 0, row) == "Joint")
                joint = row; // the last is the Jarque-Bera block's
        ASSERT_GT(joint, 0);
        expectRelative(cellNumber(*table, 3, joint),
                       normalityFigure(std::string(v.statistic) + "_jbprob", 0, 0), 1e-9);
        // The covariance form has k(k + 1)(k + 2)(k + 7)/24 degrees of freedom, 3 * 4 * 5 * 10 /
        // 24 = 25. The other two have skewness and kurtosis for each component, 2 * 3 = 6.
        EXPECT_EQ(cellText(*table, 2, joint), v.setting == 1 ? "25" : "6");
    }
    EXPECT_EQ(matrixNamed("JBCOV")->noteLine(0).toStdString(), "Created by v.jbera(factor=cov)");
    EXPECT_EQ(matrixNamed("JBCOR")->noteLine(0).toStdString(), "Created by v.jbera(factor=cor)");
    EXPECT_EQ(matrixNamed("JBCHOL")->noteLine(0).toStdString(), "Created by v.jbera(factor=chol)");
}

// White's regressions against the numpy figures and R's lm (13 digits or
// more; tolerance 1e-10 relative): without cross terms d = 12 (the constant's
// level and square drop), with them d = 27 (its six products too); the
// regressions with a constant in the peers are the demeaned ones here (cross products that
// joined the regressors undemeaned would move every figure of the cross-term test).
TEST_F(ResidualTests, WhiteMatchesTheReferences)
{
    VAR &var = lutkepohl();
    const TableReference lm = readTableReference("lutkepohl_e1_white_lm.csv");
    for (bool cross : {false, true}) {
        const std::string statistic = cross ? "whitec" : "white";
        SCOPED_TRACE(statistic);
        const std::string name = cross ? "WC" : "W";
        std::vector<vstring> options = {vstring(std::string_view("SAVE=" + name))};
        if (cross)
            options.emplace_back("C");
        std::unique_ptr<viewObject> shown = view(var, varViewWhite, options);
        ASSERT_NE(shown, nullptr) << errorCode();
        const Matrix *saved = matrixNamed(name.c_str());
        ASSERT_NE(saved, nullptr);
        // Six dependents, the squares and products of three residuals (3 * 4 / 2), and the joint
        // row below them.
        EXPECT_EQ(saved->rowCount(), 7);
        EXPECT_EQ(saved->columnCount(), 5);
        expectMatchesReference(*saved, statistic, 1e-10);
        EXPECT_EQ(saved->noteLine(0).toStdString(), "Created by v.white");
        // The joint chi-square's probability in the table.
        auto *table = dynamic_cast<DenseTable *>(shown.get());
        ASSERT_NE(table, nullptr);
        // The figures stand two rows under the head. When the head is missing, findRow gives -1
        // and joint becomes 1, so the bound in the assertion is 2 and not 0.
        const int joint = findRow(*table, "Chi-sq") + 2;
        ASSERT_GT(joint, 2);
        expectRelative(cellNumber(*table, 2, joint),
                       normalityFigure(statistic + "_jointprob", 0, 0), 1e-9);
        // The individual regressions are checked a second time against R's lm, so the saved matrix
        // rests on two independent sets of figures.
        for (const auto &[key, value] : lm) {
            if (std::get<0>(key) != statistic)
                continue;
            SCOPED_TRACE("lm " + std::to_string(std::get<1>(key)) + " " +
                         std::to_string(std::get<2>(key)));
            expectRelative(element(*saved, std::get<1>(key), std::get<2>(key)), value, 1e-10);
        }
    }
}

// The computations' edge cases on small fixtures and other models.
TEST_F(ResidualTests, NormalityAndWhiteEdgeCases)
{
    (void)lutkepohl(); // the workfile and its data, which the cases below use
    {
        SCOPED_TRACE("one variable: Urzua's joint statistic from the plain moments, 2 df");
        VAR &one = lutkepohl("dli");
        VarEngine work(one);
        ASSERT_NE(work.engine, nullptr);
        // Four columns by two rows: one component and the joint row.
        Matrix result(4, 2);
        // Two lags of DLI and the constant. This is the m = 3 passed as the correction in the next
        // line.
        EXPECT_EQ(work.worker.regressors.count(), 3);
        work.engine->normalitySquareRoot(result, 3, true);
        ASSERT_FALSE(errorPending()) << errorCode();
        // The script's cov1: n (sk^2/6 + (ku - 3)^2/24) of the standardized residual.
        expectRelative(element(result, 1, 0), normalityFigure("cov1", 0, 0), 1e-10);
        // For the covariance form the joint statistic is not the sum of the component statistics.
        // With one variable the two could be confused, so the test demands a visible gap between
        // them.
        EXPECT_GT(std::fabs(element(result, 1, 0) - element(result, 0, 1) - element(result, 0, 3)),
                  1e-3);
        std::unique_ptr<viewObject> shown = view(one, varViewNormality, {vstring("F=COV")});
        auto *table = dynamic_cast<DenseTable *>(shown.get());
        ASSERT_NE(table, nullptr);
        int joint = -1;
        for (int row = 0; row < table->rowCount(); ++row)
            if (cellText(*table, 0, row) == "Joint")
                joint = row;
        // The formula for the covariance form gives 1 * 2 * 3 * 8 / 24 = 2 for a single variable.
        EXPECT_EQ(cellText(*table, 2, joint), "2");
        clearError();
        // The one-variable model is removed and the three-variable V is built again, because the
        // lines after this block look it up by name.
        ASSERT_EQ(run("delete v"), 0);
        lutkepohl();
    }
    VAR &model = *asVAR(find("V"));
    VarEngine work(model);
    ASSERT_NE(work.engine, nullptr);
    {
        SCOPED_TRACE("a given factor ignores d; with d = 0 the factor is C0's");
        Matrix c0(3, 3);
        work.engine->crossCovariance(c0, 0, false);
        // The engine factors the covariance itself when no factor is given. The same factor is
        // made by hand here, from the lower half of C0, so that both routes can be compared.
        std::unique_ptr<TriangularMatrix> lower(Matrix::copyLowerToTriangular(c0, nullptr, false));
        Matrix factor;
        ASSERT_NE(lower->choleskyFactor(&factor), nullptr);
        Matrix given(4, 4), givenScaled(4, 4), own(4, 4);
        work.engine->normalityCholesky(given, 0, &factor);
        // A correction of 50 would rescale the covariance by 73/23 if it were used. With a factor
        // supplied, the figures must equal those for d = 0.
        work.engine->normalityCholesky(givenScaled, 50, &factor);
        work.engine->normalityCholesky(own, 0, nullptr);
        ASSERT_FALSE(errorPending()) << errorCode();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                EXPECT_DOUBLE_EQ(element(given, row, col), element(givenScaled, row, col));
                // The two routes may round differently. Adding 1 to the size of the figure keeps
                // the allowance from vanishing for values near zero.
                EXPECT_NEAR(element(given, row, col), element(own, row, col),
                            1e-12 * (1 + std::fabs(element(own, row, col))));
            }
    }
    {
        SCOPED_TRACE("the names of two residuals");
        VarEngine two(lutkepohl("dli dly"));
        ASSERT_NE(two.engine, nullptr);
        Matrix result(5, 4);
        vstring names;
        two.engine->whiteTest(two.worker.regressors, result, names, false);
        ASSERT_FALSE(errorPending()) << errorCode();
        // Squares come first and then the products, the later residual named first. The row order
        // of the result, with its three dependents and a joint row, follows these names.
        EXPECT_EQ(names.toStdString(), "res1*res1 res2*res2 res2*res1");
        EXPECT_EQ(result.rowCount(), 4);
        // m = 5 with the constant: 2m - 2 regressors kept.
        EXPECT_EQ(element(result, 3, 2), 8.0);
        ASSERT_EQ(run("delete v"), 0);
        lutkepohl();
    }
    {
        SCOPED_TRACE("a singular residual covariance: 15 in every form");
        ASSERT_EQ(run("CREATE U 8"), 0);
        const std::vector<double> a = {1, 3, -2, 4, 0, 6, 2, -1};
        const std::vector<double> b = {2, -1, 5, 1, 3, -4, 0, 2};
        std::vector<double> sum(a.size());
        for (std::size_t t = 0; t < a.size(); ++t)
            sum[t] = a[t] - 2 * b[t];
        HandEngine hand({a, b, sum});
        ASSERT_FALSE(errorPending());
        Matrix identity(3, 3);
        for (int i = 0; i < 3; ++i)
            *identity.elementAddress(i, i) = 1.0;
        // Covers both methods with and without a df correction, since the scaled and the unscaled
        // covariance are singular alike.
        const std::function<void(Matrix &)> forms[] = {
            [&](Matrix &out) { hand.engine->normalityCholesky(out, 0, nullptr); },
            [&](Matrix &out) { hand.engine->normalityCholesky(out, 2, nullptr); },
            [&](Matrix &out) { hand.engine->normalitySquareRoot(out, 0, true); },
            [&](Matrix &out) { hand.engine->normalitySquareRoot(out, 2, false); },
        };
        for (const auto &form : forms) {
            clearError();
            Matrix out(4, 4);
            form(out);
            EXPECT_EQ(errorCode(), errNearSingular);
        }
        clearError();
        // The same residuals with a full-rank structural factor run.
        Matrix out(4, 4);
        hand.engine->normalityCholesky(out, 0, &identity);
        EXPECT_FALSE(errorPending());
        // A df correction of T or more leaves no scaled covariance.
        hand.engine->normalityCholesky(out, 8, nullptr);
        EXPECT_EQ(errorCode(), errInsufficientObservations);
        clearError();
        ASSERT_EQ(run("CREATE Q 1960:1 1982:4"), 0);
    }
}

// Models whose White groups hold more than 30 members: a VAR(5) of three
// variables with a constant (m = 16: 32 regressors built, 30 kept; 137 with
// cross terms) and a VAR(1) of nine variables (45 dependents).
TEST_F(ResidualTests, WhiteGroupsHoldWhatTheyNeed)
{
    // 160 quarters leave 155 after five lags, enough for the largest auxiliary regression below
    // with its 135 regressors and a constant.
    ASSERT_EQ(run("CREATE Q 1960:1 1999:4"), 0);
    // Normal deviates by Box and Muller from a fixed generator.
    std::mt19937_64 generator(11);
    const auto uniform = [&generator] {
        // Keeps the upper 53 bits and divides by 2^53. The added half keeps the result above 0, so
        // the logarithm in the next loop stays finite.
        return (static_cast<double>(generator() >> 11) + 0.5) / 9007199254740992.0;
    };
    std::string names;
    for (int i = 1; i <= 9; ++i) {
        std::vector<double> values(160);
        // The factor in the cosine is 2 pi. The checks below concern counts and finiteness, so
        // they do not depend on the particular values drawn.
        for (double &value : values)
            value = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        ASSERT_NE(makeSeries("X" + std::to_string(i), values), nullptr);
        names += " x" + std::to_string(i);
    }
    // g is k(k + 1)/2: 6 for three variables and 45 for nine. d is twice the number of lagged
    // regressors, 2 * 15 = 30 and 2 * 9 = 18. Cross terms add the pairs of the fifteen, 15 * 14 /
    // 2 = 105.
    const struct {
        const char *name;
        std::string command;
        const char *option;
        int g;
        int d;
    } models[] = {
        {"V5", "var v5.ls 1 5 x1 x2 x3", "", 6, 30},
        {"V5", "var v5.ls 1 5 x1 x2 x3", "C", 6, 30 + 105},
        {"V9", "var v9.ls 1 1" + names, "", 45, 18},
    };
    for (const auto &model : models) {
        SCOPED_TRACE(model.command + " " + model.option);
        // The second case works on V5 again, so the model is estimated only when it is not there
        // yet.
        if (!find(model.name))
            ASSERT_EQ(run(model.command), 0);
        VAR *var = asVAR(find(model.name));
        ASSERT_NE(var, nullptr);
        std::vector<vstring> options = {vstring("SAVE=WHITEOUT")};
        if (*model.option)
            options.emplace_back(model.option);
        std::unique_ptr<viewObject> shown = view(*var, varViewWhite, options);
        ASSERT_NE(shown, nullptr) << errorCode();
        const Matrix *saved = matrixNamed("WHITEOUT");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->rowCount(), model.g + 1);
        EXPECT_EQ(element(*saved, model.g, 2), model.d);
        // The joint test covers every dependent at once, so its degrees of freedom are the
        // product: 30 * 6 = 180 for the first model, and 810 for each of the other two (135 * 6
        // and 18 * 45).
        EXPECT_EQ(element(*saved, model.g, 1), static_cast<double>(model.d) * model.g);
        for (int q = 0; q <= model.g; ++q)
            EXPECT_TRUE(std::isfinite(element(*saved, q, 0))) << q;
        // A taken save name is refused, so the matrix must go before the next model saves under
        // the same name.
        ASSERT_EQ(run("delete whiteout"), 0);
    }
}

// The JBERA and WHITE views: settings, titles, remarks, errors and the dialog.
TEST_F(ResidualTests, NormalityAndWhiteViewEdgeCases)
{
    VAR &var = lutkepohl();
    dialogState().dialogsAvailable = true;
    programState().commandInProgress = true;
    platform::TestDriver driver;
    const auto tableOf = [](const std::unique_ptr<viewObject> &shown) {
        return dynamic_cast<DenseTable *>(shown.get());
    };
    {
        SCOPED_TRACE("F=XYZ keeps the setting and asks nothing; the setting is preselected");
        var.normalityFactorization = 2;
        std::unique_ptr<viewObject> shown = view(var, varViewNormality, {vstring("F=XYZ")});
        ASSERT_NE(tableOf(shown), nullptr) << errorCode();
        // An unknown factor word leaves the setting at 2. It still counts as an option, so no
        // dialog opens although dialogs are enabled here.
        EXPECT_EQ(var.normalityFactorization, 2);
        EXPECT_EQ(cellText(*tableOf(shown), 0, 1),
                  "Orthogonalization: Residual Correlation (Doornik-Hansen)");
        int correlationOn = -1, structuralEnabled = -1;
        // The opening state is read before the script moves the choice from correlation (3402) to
        // covariance (3403). The variables start at -1 so that a dialog that did not open is told
        // apart from a radio that is off.
        driver.scriptDialog("MultJBera")
            .then([&](platform::Dialog &dialog) {
                auto *radio = dynamic_cast<platform::Button *>(dialog.control(3402));
                correlationOn = radio ? radio->isChecked() : -1;
                platform::Window *structural = dialog.control(3404);
                structuralEnabled = structural ? structural->isEnabled() : -1;
            })
            .check(3402, false)
            .check(3403)
            .press(1);
        shown = view(var, varViewNormality, {});
        ASSERT_NE(tableOf(shown), nullptr) << errorCode();
        EXPECT_EQ(correlationOn, 1);
        EXPECT_EQ(structuralEnabled, 0); // no structural results
        EXPECT_EQ(var.normalityFactorization, 1);
        EXPECT_EQ(cellText(*tableOf(shown), 0, 1),
                  "Orthogonalization: Residual Covariance (Urzua)");
        // Cancel: nothing, no error, the setting as it was.
        driver.scriptDialog("MultJBera").check(3401).press(2);
        EXPECT_EQ(view(var, varViewNormality, {}), nullptr);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(var.normalityFactorization, 1);
        // The copy keeps the setting.
        std::unique_ptr<nobject> copied(var.copy(vstring()));
        EXPECT_EQ(asVAR(copied.get())->normalityFactorization, 1);
    }
    {
        SCOPED_TRACE("the structural factor: Cholesky without results, A^-1 B with them");
        std::unique_ptr<viewObject> shown = view(var, varViewNormality, {vstring("FACTOR=SVAR")});
        ASSERT_NE(tableOf(shown), nullptr) << errorCode();
        // Without structural results the request falls back to Cholesky, and the stored setting
        // records the factor really used, not the one asked for.
        EXPECT_EQ(var.normalityFactorization, 0);
        EXPECT_EQ(cellText(*tableOf(shown), 0, 1), "Orthogonalization: Cholesky (Lutkepohl)");
        // A = I and B the Cholesky factor of C0 T/(T - m): the Cholesky figures again.
        VarEngine work(var);
        ASSERT_NE(work.engine, nullptr);
        Matrix c0(3, 3);
        work.engine->crossCovariance(c0, 0, false);
        // Rescales the covariance from the divisor 73 to 66 = T - m. The normality view makes the
        // same correction in its Cholesky form, whose figures serve as the reference below.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                *c0.elementAddress(j, i) *= 73.0 / 66.0;
        std::unique_ptr<TriangularMatrix> lower(Matrix::copyLowerToTriangular(c0, nullptr, false));
        auto results = std::make_unique<SVARresults>(&var);
        results->estimatedA = std::make_unique<Matrix>(3, 3);
        results->estimatedB = std::make_unique<Matrix>(3, 3);
        for (int i = 0; i < 3; ++i)
            *results->estimatedA->elementAddress(i, i) = 2.0;
        ASSERT_NE(lower->choleskyFactor(results->estimatedB.get()), nullptr);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                *results->estimatedB->elementAddress(j, i) *= 2.0;
        // The VAR takes the results over; the block ends by resetting them, so the cases after it
        // see a VAR without a structural factor.
        var.structuralResults = std::move(results);
        shown = view(var, varViewNormality, {vstring("F=SVAR"), vstring("SAVE=JBSVAR")});
        ASSERT_NE(tableOf(shown), nullptr) << errorCode();
        EXPECT_EQ(var.normalityFactorization, 3);
        EXPECT_EQ(cellText(*tableOf(shown), 0, 1),
                  "Orthogonalization: Estimated from Structural VAR");
        expectMatchesReference(*matrixNamed("JBSVAR"), "chol", 1e-9);
        EXPECT_EQ(matrixNamed("JBSVAR")->noteLine(0).toStdString(),
                  "Created by v.jbera(factor=svar)");
        int structuralEnabled = -1;
        driver.scriptDialog("MultJBera")
            .then([&](platform::Dialog &dialog) {
                structuralEnabled = dialog.control(3404)->isEnabled();
            })
            .press(2);
        EXPECT_EQ(view(var, varViewNormality, {}), nullptr);
        // The same radio that was disabled earlier in this test is now open, because both the
        // estimated A and B are present.
        EXPECT_EQ(structuralEnabled, 1);
        var.structuralResults.reset();
    }
    {
        SCOPED_TRACE("WHITE: cross terms only from C, CROSS or the menu's 26");
        // The option must be the whole word: CR and C=1 come close but leave cross terms out.
        const struct {
            int code;
            const char *option;
            bool cross;
        } cases[] = {
            {varViewWhite, "", false},      {varViewWhite, "C", true},
            {varViewWhite, "CROSS", true},  {varViewWhite, "CR", false},
            {varViewWhite, "C=1", false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.option);
            std::vector<vstring> options;
            if (*c.option)
                options.emplace_back(c.option);
            std::unique_ptr<viewObject> shown = view(var, c.code, options);
            ASSERT_NE(tableOf(shown), nullptr) << errorCode();
            EXPECT_EQ(cellText(*tableOf(shown), 0, 0),
                      c.cross ? "VAR Residual Heteroskedasticity Tests: Includes Cross Terms"
                              : "VAR Residual Heteroskedasticity Tests: No Cross Terms (only "
                                "levels and squares)");
            const int header = findRow(*tableOf(shown), "Dependent");
            ASSERT_GT(header, 0);
            // The second figure is T - d - 1: 73 - 12 - 1 = 60 without cross terms and 73 - 27 - 1
            // = 45 with them.
            EXPECT_EQ(cellText(*tableOf(shown), 2, header), c.cross ? "F(27,45)" : "F(12,60)");
            EXPECT_EQ(cellText(*tableOf(shown), 4, header), c.cross ? "Chi-sq(27)" : "Chi-sq(12)");
            // The last of the six dependents, three squares and then three products, stands seven
            // rows under the head.
            EXPECT_EQ(cellText(*tableOf(shown), 0, header + 7), "res3*res2");
        }
        std::unique_ptr<viewObject> menu(var.makeView(varViewWhiteCross, 1));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(cellText(*dynamic_cast<Table *>(menu.get()), 0, 0),
                  "VAR Residual Heteroskedasticity Tests: Includes Cross Terms");
        // The plain menu entry comes after the cross-term one on purpose: the choice must not
        // carry over from one view to the next.
        menu.reset(var.makeView(varViewWhite, 1));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(cellText(*dynamic_cast<Table *>(menu.get()), 0, 0),
                  "VAR Residual Heteroskedasticity Tests: No Cross Terms (only levels and "
                  "squares)");
    }
    {
        SCOPED_TRACE("errors: unestimated 635, a taken save name 8");
        VAR empty;
        for (int code : {varViewNormality, varViewWhite}) {
            clearError();
            EXPECT_EQ(view(empty, code, {vstring("F=COV")}), nullptr);
            EXPECT_EQ(errorCode(), errEstimatesInvalid);
            EXPECT_EQ(errorSubject().toStdString(), "VAR");
            clearError();
            // The same options go to both views. The normality view reads F=CHOL and asks nothing;
            // the point is the name, which belongs to a series and is therefore refused.
            EXPECT_EQ(view(var, code, {vstring("F=CHOL"), vstring("NAME=DLI")}), nullptr);
            EXPECT_EQ(errorCode(), errAlreadyExists);
            EXPECT_EQ(errorSubject().toStdString(), "DLI");
        }
        clearError();
    }
}

// The tables as text against the files laid out by hand from the reference
// figures (var/testdata/normality_white_tables.py): v.jbera(factor=cov) and v.white.
TEST_F(ResidualTests, NormalityAndWhiteTablesMatchTheHandLaidFiles)
{
    VAR &var = lutkepohl();
    const struct {
        int code;
        const char *option;
        const char *file;
    } cases[] = {
        {varViewNormality, "F=COV", "normality_cov_table.txt"},
        {varViewWhite, "", "white_table.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<vstring> options;
        if (*c.option)
            options.emplace_back(c.option);
        std::unique_ptr<viewObject> shown = view(var, c.code, options);
        auto *table = dynamic_cast<DenseTable *>(shown.get());
        ASSERT_NE(table, nullptr) << errorCode();
        std::istringstream lines(table->toDisplayText().toStdString());
        std::string line, text;
        while (std::getline(lines, line)) {
            // The table is stamped with the time it was made. The line is replaced by the fixed
            // wording of the expected files, so everything else can be compared character by
            // character.
            if (line.rfind("Date: ", 0) == 0)
                line = "Date: DATE   Time: TIME";
            text += line + "\n";
        }
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/" + c.file);
        ASSERT_TRUE(in);
        std::string expected;
        // The first line of each expected file names its origin and is not part of the table.
        std::getline(in, line); // where the file came from
        while (std::getline(in, line))
            expected += line + "\n";
        // One comparison of the whole text covers spacing, heads and rounding, which the cell
        // checks of the other tests do not see. Both sides are rebuilt line by line, so a missing
        // newline at the end of either does not count.
        EXPECT_EQ(text, expected);
    }
}

} // namespace zolvin::residual_diagnostics_testing
