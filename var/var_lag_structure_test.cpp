// var_lag_structure_test.cpp: the lag-structure views of a VAR (LAGLEN, ARROOTS, TESTLAGS,
// TESTEXOG) and MAKESYSTEM. Peer figures: statsmodels 0.13.5 and numpy on the West German data
// of Lutkepohl (2005), var/testdata/lutkepohl_e1_lag_structure.py (its output
// lutkepohl_e1_lag_structure.csv), to 1e-9 relative; the edges on hand-filled VARs and small
// series whose answers follow by hand.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/views/graph_builder.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "output/correlogram_dialogs.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "system/system_services.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin::lag_structure_testing {

using var_testing::element;
using var_testing::setElement;

// The figures of lutkepohl_e1_lag_structure.csv by (statistic, row, column).
using Reference = std::map<std::tuple<std::string, int, int>, double>;

// Parses the fixture on the first call only; the function-local static then serves each later
// lookup. Keys are (statistic, row, column), and a repeated key keeps its last value. If the file
// can't be opened the map stays empty, and the failure surfaces in figure() at the first lookup.
const Reference &reference()
{
    static const Reference figures = [] {
        Reference read;
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/lutkepohl_e1_lag_structure.csv");
        std::string line;
        // The first line holds the column names; passed on to the loop, its text would make
        // std::stoi throw.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string statistic, row, col, value;
            std::getline(fields, statistic, ',');
            std::getline(fields, row, ',');
            std::getline(fields, col, ',');
            std::getline(fields, value, ',');
            read[{statistic, std::stoi(row), std::stoi(col)}] = std::stod(value);
        }
        return read;
    }();
    return figures;
}

// A missing key records a failure but still returns NA, so the calling test runs on and reports
// its other comparisons too.
double figure(const std::string &statistic, int row, int col)
{
    const auto found = reference().find({statistic, row, col});
    EXPECT_NE(found, reference().end()) << statistic << " " << row << " " << col;
    return found == reference().end() ? naValue : found->second;
}

// The tolerance is scaled by the expected value: 1e-9 on 22.4 allows a difference of about 2.2e-8.
// An expected value of 0 leaves no tolerance at all, so a figure that may be 0 needs another
// scale, as the imaginary parts in RootsMatchStatsmodels do.
void expectRelative(double actual, double expected, double tolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

// The column comes before the row. A cell without text and a cell with empty text both give "", so
// a comparison with "" can't tell them apart.
std::string cellText(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string();
}

// The first row whose column holds the text; -1 when none.
int findRow(Table &table, const std::string &text, int col = 0)
{
    for (int row = 0; row < table.rowCount(); ++row)
        if (cellText(table, col, row) == text)
            return row;
    return -1;
}

// Strips spaces only, so the mark after a chosen order survives: " 22.44588*" becomes "22.44588*".
// A text of nothing but spaces has no first position and must take the empty branch, since substr
// would throw on npos.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Gives each test a command session, the equation and VAR services, a graph recorder and a fixed
// clock, with dialogs held off. These are process-wide installations, so TearDown has to undo them
// and reset the flags a test may have flipped. Tests usually build a workfile by commands through
// run(), call one view through view(), and then check the table, the saved objects and the error
// state.
class LagStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        installGraphBuilder(&graphRecorder());
        // The recorder is reached through a shared reference and may still hold graphs of an
        // earlier test; RootsGraphOnTheRecorder counts on finding exactly one.
        graphRecorder().clear();
        programState().programRunning = true; // no dialogs, nothing shown
    }
    void TearDown() override
    {
        // Errors are cleared twice: here, so that one left by the test is not pending during the
        // uninstalling, and at the end, so that none raised by it reaches the next test.
        clearError();
        installGraphBuilder(nullptr);
        // The prompt tests switch programRunning off and commandInProgress on; both are put back
        // here even when such a test stops early at an ASSERT.
        programState().programRunning = false;
        programState().commandInProgress = false;
        dialogState().dialogsAvailable = true;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        // The installed clock is a member of this fixture, so the global pointer must be dropped
        // before the fixture is destroyed.
        platform::installClock(nullptr);
        clearError();
    }

    // Returns 0 on success and otherwise the code of the error shown. The code is read only after
    // a failure, so one left by an earlier command can't turn a success into an error.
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
    // Creates the series by command, then writes the values straight into its storage from
    // observation 0. The workfile must already exist and have at least as many observations as
    // there are values, since nothing here checks the range. The ASSERTs leave only this helper,
    // not the calling test.
    static void makeSeries(const std::string &name, const std::vector<double> &values)
    {
        ASSERT_EQ(run("series " + name), 0);
        auto *made = dynamic_cast<series *>(find(name.c_str()));
        ASSERT_NE(made, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            made->storage()[obs] = values[obs];
    }
    // The Lutkepohl model: VAR V over DLI DLY DLC, lags 1 2 and C, 1960Q4-1978Q4.
    VAR &lutkepohl(const std::string &lags = "1 2", const std::string &endogenous = "dli dly dlc")
    {
        EXPECT_EQ(run("CREATE Q 1960:1 1982:4"), 0);
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/lutkepohl_e1.csv");
        EXPECT_TRUE(in) << "fixture missing";
        std::string line;
        // Skips the header, which std::stod could not convert.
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
        makeSeries("INVEST", columns[0]);
        makeSeries("INCOME", columns[1]);
        makeSeries("CONS", columns[2]);
        EXPECT_EQ(run("series dli = dlog(invest)"), 0);
        EXPECT_EQ(run("series dly = dlog(income)"), 0);
        EXPECT_EQ(run("series dlc = dlog(cons)"), 0);
        // The sample is narrowed only after the log differences are made. Differencing loses
        // 1960Q1 and two lags lose two quarters more, so estimation starts at 1960Q4: 1 + 17 * 4 +
        // 4 = 73 observations, the T on which the prompt test relies.
        EXPECT_EQ(run("smpl 1960:1 1978:4"), 0);
        EXPECT_EQ(run("var v.ls " + lags + " " + endogenous), 0);
        VAR *var = asVAR(find("V"));
        EXPECT_NE(var, nullptr);
        return *var;
    }
    // A view by its code and options, as a command gives them.
    static std::unique_ptr<viewObject> view(VAR &var, int code, std::vector<vstring> options)
    {
        // Pads the list with empty strings to 20 entries, so a test names only the options it
        // cares about. The returned view is owned by the caller; null means that the command made
        // none, which is an error in some tests and the normal outcome in others.
        options.resize(20);
        return std::unique_ptr<viewObject>(var.runCommand(code, options, vstring()));
    }
    // Null both when there is no view and when the view is not a table. The pointer is borrowed,
    // so the unique_ptr has to outlive it.
    static Table *asTable(const std::unique_ptr<viewObject> &made)
    {
        return dynamic_cast<Table *>(made.get());
    }
    static Matrix *matrixNamed(const char *name) { return dynamic_cast<Matrix *>(find(name)); }
    // Gives "" when the object is absent, so a failed save shows up as a remark mismatch instead
    // of a crash.
    static std::string remarkOf(const char *name)
    {
        auto *obj = dynamic_cast<nobject *>(find(name));
        return obj ? obj->noteLine(0).toStdString() : std::string();
    }

    platform::TestClock clock{1700000000};
};

// --- The peer's figures on the Lutkepohl model ---

TEST_F(LagStructure, LagLengthCriteriaMatchStatsmodels)
{
    VAR &var = lutkepohl();
    const auto made =
        view(var, varViewLagLength, {vstring("4"), vstring("MNAME=LL"), vstring("VNAME=LS")});
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_NE(asTable(made), nullptr);
    // The view stores the order it was given on the VAR, and a later interactive prompt offers it
    // as its preset.
    EXPECT_EQ(var.lagLengthMaxLag, 4);
    const Matrix *ll = matrixNamed("LL");
    ASSERT_NE(ll, nullptr);
    // The model has a constant, so the orders start at 0: rows 0 to 4 hold the criteria and row 5
    // the chosen orders.
    ASSERT_EQ(ll->rowCount(), 6);
    ASSERT_EQ(ll->columnCount(), 6);
    for (int q = 0; q <= 4; ++q)
        for (int col = 0; col < 6; ++col) {
            SCOPED_TRACE("order " + std::to_string(q) + " column " + std::to_string(col));
            // The LR statistic compares an order with the one before it, and order 0 has none
            // before it.
            if (q == 0 && col == 1)
                EXPECT_TRUE(isNA(element(*ll, 0, 1)));
            else
                expectRelative(element(*ll, q, col), figure("laglen", q, col), 1e-9);
        }
    // The log likelihood chooses no order, so its cell in the row of choices is NA.
    EXPECT_TRUE(isNA(element(*ll, 5, 0)));
    const Matrix *ls = matrixNamed("LS");
    ASSERT_NE(ls, nullptr);
    // The saved vector leaves out the LogL column, hence the shift: entry 0 is the LR choice from
    // column 1 and entry 4 the HQ choice from column 5. Orders are whole numbers, so they are
    // compared exactly.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(*ls->elementAddress(0, j), figure("laglen", 5, j + 1)) << j;
    EXPECT_NE(remarkOf("LS").find("Created by v.laglen(4)"), std::string::npos) << remarkOf("LS");
    EXPECT_NE(remarkOf("LL").find("Created by v.laglen(4)"), std::string::npos);

    // The table: the common sample, the marks of the chosen orders.
    Table &table = *asTable(made);
    // The reference file keeps the size of the common sample under row -1, apart from the rows of
    // the orders.
    EXPECT_EQ(findRow(table, "Included observations: " +
                                 std::to_string(static_cast<int>(figure("laglen", -1, 0)))),
              5);
    const int lag0 = findRow(table, "0");
    ASSERT_GT(lag0, 0);
    // The trailing space fills the place where a chosen order would carry its asterisk.
    EXPECT_EQ(cellText(table, 2, lag0), "NA ");
    // Table columns lie one to the right of the matrix columns, because column 0 holds the lag. LR
    // and FPE mark order 2 here, while SC and HQ mark order 0, so marks in different rows of one
    // table are covered.
    EXPECT_EQ(trimmed(cellText(table, 2, lag0 + 2)), "22.44588*");
    EXPECT_EQ(trimmed(cellText(table, 3, lag0 + 2)), "2.27E-11*");
    EXPECT_EQ(trimmed(cellText(table, 5, lag0)), "-15.72930*");
    EXPECT_EQ(trimmed(cellText(table, 6, lag0)), "-15.78689*");
    EXPECT_EQ(trimmed(cellText(table, 4, lag0 + 1)), "-15.89884");
}

TEST_F(LagStructure, RootsMatchStatsmodels)
{
    VAR &var = lutkepohl();
    const auto made = view(var, varViewArRoots, {vstring("SAVE=R")});
    ASSERT_FALSE(errorPending()) << errorCode();
    const Matrix *r = matrixNamed("R");
    ASSERT_NE(r, nullptr);
    // Three variables with two lags give a companion matrix of size 3 * 2 = 6, hence six roots.
    ASSERT_EQ(r->rowCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("root " + std::to_string(i));
        expectRelative(element(*r, i, 0), figure("eig", i, 0), 1e-9);
        // A real root has imaginary part 0, for which a relative tolerance would demand exact
        // equality; the root's modulus serves as the scale instead.
        EXPECT_NEAR(element(*r, i, 1), figure("eig", i, 1), 1e-9 * figure("roots", i, 2));
        expectRelative(std::hypot(element(*r, i, 0), element(*r, i, 1)), figure("roots", i, 2),
                       1e-9);
    }
    EXPECT_NE(remarkOf("R").find("Created by v.arroots"), std::string::npos);
    Table *table = asTable(made);
    ASSERT_NE(table, nullptr);
    // Roots start at table row 8, so this conjugate pair is the second and third root. Their
    // moduli are equal, and the order expected within the pair is the positive imaginary part
    // first.
    EXPECT_EQ(findRow(*table, "-0.390551 + 0.389068i"), 9);
    EXPECT_EQ(findRow(*table, "-0.390551 - 0.389068i"), 10);
    // Six roots fill rows 8 to 13 and the rule takes row 14, so the notes can only come below
    // that.
    EXPECT_GT(findRow(*table, " No root lies outside the unit circle."), 14);
    EXPECT_GT(findRow(*table, " VAR satisfies the stability condition."), 14);
}

TEST_F(LagStructure, WaldTestsMatchStatsmodels)
{
    VAR &var = lutkepohl();
    {
        SCOPED_TRACE("TESTEXOG: statsmodels' test_causality(kind='wald')");
        const auto made = view(var, varViewExogeneity, {vstring("NAME=TE")});
        ASSERT_FALSE(errorPending()) << errorCode();
        const Matrix *te = matrixNamed("TE");
        ASSERT_NE(te, nullptr);
        // Rows 0 to 2 are the excluded variables and row 3 is all of them together. The loop below
        // skips row e of column e, since an equation's own lags are not among the exclusions
        // compared.
        ASSERT_EQ(te->rowCount(), 4);
        ASSERT_EQ(te->columnCount(), 3);
        for (int e = 0; e < 3; ++e)
            for (int j = 0; j <= 3; ++j)
                if (j != e)
                    expectRelative(element(*te, j, e), figure("exog", j, e), 1e-9);
        Table *table = asTable(made);
        ASSERT_NE(table, nullptr);
        const int dlc = findRow(*table, "Dependent variable: DLC");
        ASSERT_GT(dlc, 0);
        // The search returns the first "DLY" in the table, and that may belong to the block of an
        // earlier equation. Such a row lies above the DLC heading and is replaced by the fixed
        // position five rows below it.
        const int dly = findRow(*table, "DLY", 0) > dlc ? findRow(*table, "DLY") : dlc + 5;
        // Excluding one variable removes its two lags, so df is 2; the "All" row removes both
        // other variables, so df is 2 * 2 = 4.
        EXPECT_EQ(cellText(*table, 2, dlc + 5), "2");
        EXPECT_EQ(trimmed(cellText(*table, 3, dly)), "0.0021");
        EXPECT_EQ(cellText(*table, 0, dlc + 7), "All");
        EXPECT_EQ(cellText(*table, 2, dlc + 7), "4");
        EXPECT_EQ(trimmed(cellText(*table, 3, dlc + 7)), "0.0045");
    }
    {
        SCOPED_TRACE("TESTLAGS: per equation and jointly with Sigma (x) (X'X)^-1");
        const auto made = view(var, varViewLagExclusion, {vstring("NAME=TL")});
        ASSERT_FALSE(errorPending()) << errorCode();
        const Matrix *tl = matrixNamed("TL");
        ASSERT_NE(tl, nullptr);
        ASSERT_EQ(tl->rowCount(), 2);
        // One column for each of the three equations, then the joint test in column 3.
        ASSERT_EQ(tl->columnCount(), 4);
        for (int l = 0; l < 2; ++l)
            for (int e = 0; e <= 3; ++e)
                expectRelative(element(*tl, l, e), figure("lags", l, e), 1e-9);
        EXPECT_NE(remarkOf("TL").find("Created by v.testlags(name = TL)"), std::string::npos)
            << remarkOf("TL");
        Table *table = asTable(made);
        ASSERT_NE(table, nullptr);
        const int lag1 = findRow(*table, "Lag 1");
        ASSERT_GT(lag1, 0);
        // Labels take table column 0 and the equations columns 1 to 3, which puts the joint test
        // in column 4.
        EXPECT_EQ(cellText(*table, 4, lag1 - 2), "Joint");
        EXPECT_EQ(findRow(*table, "Lag 2"), lag1 + 3);
        // One lag has three terms in each of three equations, so the joint test has 3 * 3 = 9
        // degrees of freedom.
        EXPECT_EQ(cellText(*table, 4, findRow(*table, "df")), "9");
    }
}

// --- LAGLEN edges ---

TEST_F(LagStructure, LagLengthEdges)
{
    VAR &var = lutkepohl();
    struct Case {
        const char *what;
        std::vector<vstring> options;
        int error;
    };
    const Case cases[] = {
        {"more lags than observations", {vstring("40")}, 29},
        {"a maximum lag of 0", {vstring("0")}, 1109},
        {"NA counts as 0", {vstring("NA")}, 1109},
        {"a vector name in use", {vstring("2"), vstring("VNAME=DLI")}, 8},
        {"a matrix name in use", {vstring("2"), vstring("MSAVE=DLY")}, 8},
    };
    // The cases share one VAR, so each error is cleared before the next case; otherwise a pending
    // one could be mistaken for its result. With 40 lags, 73 - 3 * 40 - 1 is negative, which gives
    // error 29. DLI and DLY are already series in the workfile, so saving a vector or matrix under
    // those names gives error 8.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto made = view(var, varViewLagLength, c.options);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(errorCode(), c.error);
        clearError();
    }
    clearError();
    {
        SCOPED_TRACE("a VEC is refused");
        ASSERT_EQ(run("var e.ec 1 1 dli dly dlc"), 0);
        VAR *e = asVAR(find("E"));
        ASSERT_NE(e, nullptr);
        // An order of 2 would be acceptable for a plain VAR, so the refusal can only come from the
        // error correction form.
        EXPECT_EQ(view(*e, varViewLagLength, {vstring("2")}), nullptr);
        EXPECT_EQ(errorCode(), 1108);
        clearError();
    }
}

TEST_F(LagStructure, LagLengthWithoutExogenousTermsStartsAtOne)
{
    ASSERT_EQ(run("CREATE U 60"), 0);
    std::vector<double> a(60), b(60);
    // A deterministic, non-degenerate pair: a small autoregression of a sine and a saw.
    for (int t = 0; t < 60; ++t) {
        a[static_cast<std::size_t>(t)] = std::sin(0.7 * t) + 0.3 * std::cos(2.1 * t * t);
        b[static_cast<std::size_t>(t)] = ((t * 7) % 11) / 11.0 - 0.5;
    }
    makeSeries("A", a);
    makeSeries("B", b);
    // The VAR is built directly because the commands in these tests add a constant, and this case
    // needs a model without exogenous terms. The assertion on exogenousText guards that premise.
    VAR var;
    var.setSpecification(vstring("A B"), vstring("1 2"), 0, nullptr, 0, 1, nullptr);
    ASSERT_TRUE(var.exogenousText.isEmpty());
    ASSERT_TRUE(var.estimate()) << errorCode();
    const auto made = view(var, varViewLagLength, {vstring("3")});
    ASSERT_FALSE(errorPending()) << errorCode();
    Table *table = asTable(made);
    ASSERT_NE(table, nullptr);
    // Without exogenous terms order 0 would have no regressors at all, so the table begins at
    // order 1.
    EXPECT_EQ(findRow(*table, "0"), -1);
    const int first = findRow(*table, "1");
    ASSERT_GT(first, 0);
    EXPECT_EQ(findRow(*table, "3"), first + 2);
    // Row 1's LR cell is "NA " or "NA*", never a number.
    EXPECT_EQ(cellText(*table, 2, first).substr(0, 2), "NA");
    // pmax 1: one row; FPE, AIC, SC and HQ choose it, no LR test chooses anything.
    const auto one = view(var, varViewLagLength, {vstring("1"), vstring("MNAME=L1")});
    ASSERT_FALSE(errorPending()) << errorCode();
    const Matrix *l1 = matrixNamed("L1");
    ASSERT_NE(l1, nullptr);
    // Row 0 is order 1 and row 1 the choices. With a single order there is nothing to test
    // against, so the LR choice is 0, meaning none, while the other criteria can only pick order
    // 1.
    ASSERT_EQ(l1->rowCount(), 2);
    EXPECT_EQ(element(*l1, 1, 1), 0.0);
    for (int col = 2; col <= 5; ++col)
        EXPECT_EQ(element(*l1, 1, col), 1.0) << col;
    EXPECT_EQ(cellText(*asTable(one), 2, findRow(*asTable(one), "1")), "NA ");
    EXPECT_EQ(findRow(*asTable(one), "2"), -1);
}

// An order whose residuals lose rank (Tc - np below k) has no criteria and is
// never chosen; a common sample without a degree of freedom at pmax is error 29.
TEST_F(LagStructure, LagLengthExactFitAndCommonSample)
{
    ASSERT_EQ(run("CREATE U 14"), 0);
    const std::vector<double> a = {0.3, -1.2, 0.8,  2.1, -0.4, 1.7,  -2.2,
                                   0.5, 1.1,  -0.9, 0.2, 1.4,  -1.6, 0.7};
    const std::vector<double> b = {1.1,  0.4, -0.7, 0.9,  2.3,  -1.5, 0.6,
                                   -0.2, 1.8, -1.1, 0.05, -0.6, 1.3,  0.35};
    makeSeries("A", a);
    makeSeries("B", b);
    ASSERT_EQ(run("var v.ls 1 1 a b"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    // T = 13: 13 - 2*4 - 1 >= 0 passes; Tc = 10, np = 9 at order 4: U has rank 1 < 2.
    const auto made = view(*var, varViewLagLength, {vstring("4"), vstring("MNAME=L")});
    ASSERT_FALSE(errorPending()) << errorCode();
    const Matrix *l = matrixNamed("L");
    ASSERT_NE(l, nullptr);
    // Order 4 uses 2 * 4 + 1 = 9 coefficients on 14 - 4 = 10 common observations. The single
    // degree of freedom left can't give two residual series a positive definite covariance.
    for (int col = 0; col < 6; ++col)
        EXPECT_TRUE(isNA(element(*l, 4, col))) << col;
    // Row 5 holds the choices. The NA row must not win a comparison by accident, and the criteria
    // from FPE on must still settle on one of the remaining orders.
    for (int col = 1; col <= 5; ++col)
        EXPECT_NE(element(*l, 5, col), 4.0) << col;
    for (int col = 2; col <= 5; ++col)
        EXPECT_FALSE(isNA(element(*l, 5, col))) << col;
    // T - 2*5 - 1 = 2 passes the first check; Tc = 9 < np = 11 does not.
    EXPECT_EQ(view(*var, varViewLagLength, {vstring("5")}), nullptr);
    EXPECT_EQ(errorCode(), 29);
    clearError();
}

// --- ARROOTS edges ---

// A one-variable VAR(1) with C filled by hand: y = a y(-1) + c.
void fillScalarVar(VAR &var, double a)
{
    // Sets by hand the fields an estimation would leave, so the views can run without data. The
    // companion matrix of this model is the single number a, which makes a itself the root.
    var.setSpecification(vstring("Y"), vstring("1 1"), 0, nullptr, 0, 1, nullptr);
    var.exogenousText = vstring("C");
    var.dependentNames = vstring("Y");
    var.regressorNames = vstring("Y(-1) C");
    var.equationCount = 1;
    var.coefficientCount = 2;
    var.observationCount = 50;
    var.lagCount = 1;
    var.maxLag = 1;
    var.estimated = 1;
    // One column for the equation and two rows for its terms: row 0 is the lag coefficient, row 1
    // the constant, in the order of regressorNames.
    var.coefficients = std::make_unique<Matrix>(1, 2);
    setElement(*var.coefficients, 0, 0, a);
    setElement(*var.coefficients, 1, 0, 0.2);
    var.residualCovariance = std::make_unique<TriangularMatrix>(1);
    *var.residualCovariance->elementAddress(0, 0) = 1.0;
}

TEST_F(LagStructure, RootsEdges)
{
    ASSERT_EQ(run("CREATE U 10"), 0);
    struct Case {
        double a;
        const char *first;
        const char *second;
    };
    // The three cases are a root on the circle, one outside it and a negative one. A root of 1.0
    // is not outside, so it shares its notes with -0.5; the latter shows that a sign alone changes
    // nothing.
    const Case cases[] = {
        {1.0, " No root lies outside the unit circle.", " VAR satisfies the stability condition."},
        {1.1, " Warning: At least one root outside the unit circle.",
         " VAR does not satisfy the stability condition."},
        {-0.5, " No root lies outside the unit circle.", " VAR satisfies the stability condition."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        VAR var;
        fillScalarVar(var, c.a);
        const auto made = view(var, varViewArRoots, {});
        ASSERT_FALSE(errorPending()) << errorCode();
        Table *table = asTable(made);
        ASSERT_NE(table, nullptr);
        const int note = findRow(*table, c.first);
        ASSERT_GT(note, 9);
        EXPECT_EQ(cellText(*table, 0, note + 1), c.second);
        EXPECT_EQ(note, 10); // one root at row 8, the rule at row 9
    }
    {
        SCOPED_TRACE("a VAR without lags");
        VAR var;
        fillScalarVar(var, 0.5);
        // Everything else still describes an estimated model, so the maximum lag alone brings
        // about the refusal.
        var.maxLag = 0;
        EXPECT_EQ(view(var, varViewArRoots, {}), nullptr);
        EXPECT_EQ(errorCode(), 1106);
        clearError();
    }
    {
        SCOPED_TRACE("a VEC: k (p + 1) roots and the imposed unit roots");
        VAR vec;
        var_testing::fillEstimatedVec(vec);
        const auto made = view(vec, varViewArRoots, {vstring("NAME=VR")});
        ASSERT_FALSE(errorPending()) << errorCode();
        const Matrix *vr = matrixNamed("VR");
        ASSERT_NE(vr, nullptr);
        // In levels a VEC has one lag more than in differences: 2 variables * (1 + 1) lags = 4
        // roots.
        EXPECT_EQ(vr->rowCount(), 4);
        // One unit root: 2 variables, 1 relation.
        EXPECT_NEAR(std::hypot(element(*vr, 0, 0), element(*vr, 0, 1)), 1.0, 1e-12);
        Table *table = asTable(made);
        ASSERT_NE(table, nullptr);
        // Four roots take rows 8 to 11 and the rule row 12. A VEC has unit roots by construction,
        // so it gets their count, 2 - 1 = 1, in place of the stability verdict.
        EXPECT_GT(findRow(*table, " VEC specification imposes 1 unit root(s)."), 12);
        EXPECT_EQ(findRow(*table, " VAR satisfies the stability condition."), -1);
    }
}

TEST_F(LagStructure, RootsGraphOnTheRecorder)
{
    ASSERT_EQ(run("CREATE U 10"), 0);
    VAR var;
    var_testing::fillEstimatedVar(var);
    const auto made = view(var, varViewArRoots, {vstring("G")});
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(made, nullptr); // the recorder shows none
    ASSERT_EQ(graphRecorder().graphs().size(), 1U);
    const RecordedGraph &graph = graphRecorder().graphs()[0];
    ASSERT_EQ(graph.values.size(), 4U);
    for (const auto &column : graph.values)
        ASSERT_EQ(column.size(), 128U);
    // The first and last points coincide, so the drawn circle closes. The last one gets a wider
    // tolerance because its angle carries rounding.
    EXPECT_NEAR(graph.values[0][0], -1.0, 1e-15);
    EXPECT_NEAR(graph.values[0][127], -1.0, 1e-12);
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(std::hypot(graph.values[0][static_cast<std::size_t>(i)],
                               graph.values[1][static_cast<std::size_t>(i)]),
                    1.0, 1e-14);
    // The expected roots are computed again from the VAR's companion matrix by the same routine,
    // which allows an exact comparison. Matrix(2, 6) has two columns, real and imaginary, and six
    // rows.
    Matrix companion;
    var.companionMatrix(companion);
    Matrix roots(2, 6);
    companion.generalEigenvalues(roots, true);
    for (int i = 0; i < 6; ++i) {
        // The graph takes the imaginary part before the real part, the reverse of the roots
        // matrix.
        EXPECT_EQ(graph.values[2][static_cast<std::size_t>(i)], element(roots, i, 1));
        EXPECT_EQ(graph.values[3][static_cast<std::size_t>(i)], element(roots, i, 0));
    }
    // All four columns are 128 long but there are only six roots, so NA fills indices 6 to 127.
    EXPECT_TRUE(isNA(graph.values[2][6]));
    EXPECT_TRUE(isNA(graph.values[3][127]));
    // The range leaves a margin around the unit circle, and the square frame keeps the circle
    // round.
    EXPECT_EQ(graph.axes[0].low, -1.5);
    EXPECT_EQ(graph.axes[0].high, 1.5);
    EXPECT_EQ(graph.frameWidthInches, 3.0);
    EXPECT_EQ(graph.frameHeightInches, 3.0);
    ASSERT_EQ(graph.titles.size(), 1U);
    EXPECT_EQ(graph.titles[0].first, "Inverse Roots of AR Characteristic Polynomial");
    EXPECT_EQ(graph.titles[0].second, 12);
}

// --- TESTLAGS and TESTEXOG edges ---

TEST_F(LagStructure, LagTestEdges)
{
    {
        SCOPED_TRACE("lags 1 and 3: rows by the listed lags, Granger df 2");
        // Lags are given as pairs of first and last, so "1 1 3 3" means lags 1 and 3 without 2.
        VAR &var = lutkepohl("1 1 3 3");
        const auto lags = view(var, varViewLagExclusion, {});
        ASSERT_FALSE(errorPending()) << errorCode();
        ASSERT_NE(asTable(lags), nullptr);
        const int lag1 = findRow(*asTable(lags), "Lag 1");
        EXPECT_GT(lag1, 0);
        EXPECT_EQ(findRow(*asTable(lags), "Lag 3"), lag1 + 3);
        EXPECT_EQ(findRow(*asTable(lags), "Lag 2"), -1);
        const auto exog = view(var, varViewExogeneity, {});
        ASSERT_FALSE(errorPending()) << errorCode();
        const int all = findRow(*asTable(exog), "All");
        ASSERT_GT(all, 0);
        // Degrees of freedom follow the number of listed lags, not the largest one: 2 for one
        // variable and 2 * 2 = 4 for both.
        EXPECT_EQ(cellText(*asTable(exog), 2, all - 2), "2");
        EXPECT_EQ(cellText(*asTable(exog), 2, all), "4");
    }
    {
        SCOPED_TRACE("a VEC: titles and rows, the relation terms left out");
        ASSERT_EQ(run("var e.ec 1 2 dli dly dlc"), 0);
        VAR *vec = asVAR(find("E"));
        ASSERT_NE(vec, nullptr);
        const auto lags = view(*vec, varViewLagExclusion, {vstring("SAVE=EL")});
        ASSERT_FALSE(errorPending()) << errorCode();
        Table *table = asTable(lags);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(cellText(*table, 0, 0), "VEC Lag Exclusion Wald Tests");
        EXPECT_GT(findRow(*table, "DLag 2"), 0);
        // Equation 0's lag-1 statistic: the difference terms at rows 1, 3, 5
        // (row 0 the relation), W = b' V^-1 b with V = s^2 (X'X)^-1 there.
        const Matrix *el = matrixNamed("EL");
        ASSERT_NE(el, nullptr);
        ASSERT_EQ(el->rowCount(), 2);
        ASSERT_EQ(el->columnCount(), 4);
        // The covariance already includes the residual variance, so this route to W is independent
        // of the view, which works from the inverse moments and sigma. The returned matrix is the
        // caller's to free.
        std::unique_ptr<TriangularMatrix> cov(vec->equationCoefCovariance(0));
        ASSERT_NE(cov, nullptr);
        const int at[3] = {1, 3, 5};
        double v[3][3], b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = element(*vec->coefficients, at[i], 0);
            // Only one triangle is stored, addressed by column and then row, so the larger index
            // must always be passed as the row.
            for (int j = 0; j < 3; ++j)
                v[i][j] = at[i] >= at[j] ? *cov->elementAddress(at[j], at[i])
                                         : *cov->elementAddress(at[i], at[j]);
        }
        // Solve V x = b by Gaussian elimination (V positive definite).
        double x[3] = {b[0], b[1], b[2]};
        for (int c = 0; c < 3; ++c)
            for (int r = c + 1; r < 3; ++r) {
                const double f = v[r][c] / v[c][c];
                for (int j = c; j < 3; ++j)
                    v[r][j] -= f * v[c][j];
                x[r] -= f * x[c];
            }
        // Back substitution from the last row up: each x[r] needs the later ones already solved.
        // With V x = b solved, W is simply b' x.
        for (int r = 2; r >= 0; --r) {
            for (int j = r + 1; j < 3; ++j)
                x[r] -= v[r][j] * x[j];
            x[r] /= v[r][r];
        }
        expectRelative(element(*el, 0, 0), b[0] * x[0] + b[1] * x[1] + b[2] * x[2], 1e-9);
        const auto exog = view(*vec, varViewExogeneity, {});
        ASSERT_NE(asTable(exog), nullptr);
        EXPECT_EQ(cellText(*asTable(exog), 0, 0).substr(0, 4), "VEC ");
    }
    {
        SCOPED_TRACE("one variable: TESTEXOG refused before any computation");
        VAR var;
        // This VAR has no series behind it, so the expected code 626 also shows that the refusal
        // comes before any data are read.
        fillScalarVar(var, 0.5);
        EXPECT_EQ(view(var, varViewExogeneity, {}), nullptr);
        EXPECT_EQ(errorCode(), 626);
        clearError();
    }
    {
        SCOPED_TRACE("no lags: both refused");
        VAR var;
        fillScalarVar(var, 0.5);
        var.maxLag = 0;
        var.lagCount = 0;
        for (int code : {varViewExogeneity, varViewLagExclusion}) {
            EXPECT_EQ(view(var, code, {}), nullptr);
            EXPECT_EQ(errorCode(), 1106);
            clearError();
        }
    }
    {
        SCOPED_TRACE("not estimated");
        VAR var;
        EXPECT_EQ(view(var, varViewLagExclusion, {}), nullptr);
        EXPECT_EQ(errorCode(), 635);
        clearError();
    }
}

// --- MAKESYSTEM ---

std::vector<std::string> linesOf(const TextObject &text)
{
    std::vector<std::string> lines;
    std::istringstream in{std::string(text.view())};
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return, so the comparisons hold whether the text ends its lines with
        // CR LF or with LF alone.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LagStructure, SystemText)
{
    ASSERT_EQ(run("CREATE U 10"), 0);
    VAR var;
    var_testing::fillEstimatedVar(var);
    {
        // With 1 the terms are grouped by variable, all lags of Y1 before those of Y2; with 0 they
        // are grouped by lag. The argument changes which term a coefficient number belongs to, so
        // the two texts number the same model differently.
        const std::unique_ptr<TextObject> text = var.makeSystemText(1);
        ASSERT_NE(text, nullptr);
        const std::vector<std::string> lines = linesOf(*text);
        ASSERT_GE(lines.size(), 6U);
        EXPECT_EQ(lines[0], "Y1 = C(1)*Y1(-1) + C(2)*Y1(-2) + C(3)*Y2(-1) + C(4)*Y2(-2) + "
                            "C(5)*Y3(-1) + C(6)*Y3(-2) + C(7)");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2].substr(0, 18), "Y2 = C(8)*Y1(-1) +");
        EXPECT_EQ(lines[4].substr(0, 19), "Y3 = C(15)*Y1(-1) +");
        EXPECT_EQ(lines[5], "");
    }
    {
        const std::unique_ptr<TextObject> text = var.makeSystemText(0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(linesOf(*text)[0], "Y1 = C(1)*Y1(-1) + C(2)*Y2(-1) + C(3)*Y3(-1) + "
                                     "C(4)*Y1(-2) + C(5)*Y2(-2) + C(6)*Y3(-2) + C(7)");
    }
    {
        SCOPED_TRACE("a VEC: the relation times its own coefficient");
        VAR vec;
        var_testing::fillEstimatedVec(vec);
        // The names are replaced so that the expected text can be written out: levelsNames
        // supplies the terms inside the cointegrating relation, regressorNames those outside it.
        vec.regressorNames = vstring("CointEq1 D(X(-1)) D(Z(-1)) C");
        vec.levelsNames = vstring("X(-1) Z(-1)");
        const std::unique_ptr<TextObject> text = vec.makeSystemText(1);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(linesOf(*text)[0],
                  "D(X) = C(1)*( X(-1) - 0.8*Z(-1) ) + C(2)*D(X(-1)) + C(3)*D(Z(-1)) + C(4)");
        // The first equation uses four coefficients: the relation, two differences and the
        // constant.
        EXPECT_EQ(linesOf(*text)[2].substr(0, 10), "D(Z) = C(5");
    }
}

TEST_F(LagStructure, MakeSystemThroughTheCommand)
{
    VAR &var = lutkepohl();
    // A procedure shows nothing, so null is the success result here; the text is looked up in the
    // workfile under the name given.
    EXPECT_EQ(view(var, varProcMakeSystem, {vstring("N=SV")}), nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    object *made = find("SV");
    ASSERT_NE(made, nullptr);
    auto *text = dynamic_cast<TextObject *>(made);
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> lines = linesOf(*text);
    ASSERT_GE(lines.size(), 6U);
    EXPECT_EQ(lines[0], "DLI = C(1)*DLI(-1) + C(2)*DLI(-2) + C(3)*DLY(-1) + C(4)*DLY(-2) + "
                        "C(5)*DLC(-1) + C(6)*DLC(-2) + C(7)");
    EXPECT_EQ(lines[2].substr(0, 20), "DLY = C(8)*DLI(-1) +");
    EXPECT_EQ(lines[4].substr(0, 21), "DLC = C(15)*DLI(-1) +");
    EXPECT_EQ(view(var, varProcMakeSystem, {vstring("N=SL"), vstring("BYLAG")}), nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    auto *byLag = dynamic_cast<TextObject *>(find("SL"));
    ASSERT_NE(byLag, nullptr);
    EXPECT_EQ(linesOf(*byLag)[0].substr(0, 48), "DLI = C(1)*DLI(-1) + C(2)*DLY(-1) + C(3)*DLC(-1)");
    // An unestimated VAR has nothing to write.
    VAR unestimated;
    EXPECT_EQ(view(unestimated, varProcMakeSystem, {vstring("N=SU")}), nullptr);
    EXPECT_EQ(errorCode(), 635);
    // The refusal must come before the object is created, or an empty SU would stay in the
    // workfile.
    EXPECT_EQ(find("SU"), nullptr);
    clearError();
}

} // namespace zolvin::lag_structure_testing

namespace zolvin::lag_structure_testing {

// The "LagSpec" prompt of an interactive LAGLEN: min(8, (T - k) / 10) until a
// maximum lag is remembered, then that; Cancel gives nothing and no error.
TEST_F(LagStructure, LagLengthPrompt)
{
    VAR &var = lutkepohl();
    // The fixture suppresses dialogs by marking a program as running; this test needs the
    // opposite, an interactive command with dialogs available.
    programState().programRunning = false;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    installCorrelogramDialogs(); // the lag prompt's template
    struct Prompt {
        int remembered;
        const char *preset;
        const char *typed;
        int kept;
    };
    // T = 73, k = 3: (73 - 3) / 10 = 7.
    const Prompt prompts[] = {{0, "7", "3", 3}, {3, "3", "2", 2}, {-4, "7", "1", 1}};
    // A remembered order of 0 or below counts as none, so -4 gives the same preset of 7 as 0 does.
    // Each accepted entry becomes the new remembered order.
    for (const Prompt &p : prompts) {
        SCOPED_TRACE(p.preset);
        var.lagLengthMaxLag = p.remembered;
        std::string preset;
        // The script has to be in place before the view opens the dialog. It reads the edit
        // control first, since typing replaces the preset.
        driver.scriptDialog("LagSpec")
            .then([&](platform::Dialog &dialog) {
                auto *edit = dynamic_cast<platform::Edit *>(dialog.control(340));
                preset = edit ? edit->text() : std::string();
            })
            .type(340, p.typed)
            .press(1);
        const auto made = view(var, varViewLagLength, {});
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(preset, p.preset);
        EXPECT_EQ(var.lagLengthMaxLag, p.kept);
    }
    // Button 2 cancels, which has to be distinguishable from a failure: no view, but no pending
    // error either.
    driver.scriptDialog("LagSpec").press(2);
    EXPECT_EQ(view(var, varViewLagLength, {}), nullptr);
    EXPECT_FALSE(errorPending());
    // A number given keeps the prompt away.
    EXPECT_NE(view(var, varViewLagLength, {vstring("2")}), nullptr);
    EXPECT_EQ(var.lagLengthMaxLag, 2);
}

// With fewer than 10 observations beyond k the preset is 0, and accepting it is error 1109.
TEST_F(LagStructure, LagLengthPromptOfAShortSample)
{
    ASSERT_EQ(run("CREATE U 12"), 0);
    std::vector<double> a(12), b(12);
    for (int t = 0; t < 12; ++t) {
        a[static_cast<std::size_t>(t)] = std::sin(1.3 * t) + 0.1 * t;
        b[static_cast<std::size_t>(t)] = std::cos(0.4 * t * t);
    }
    makeSeries("A", a);
    makeSeries("B", b);
    // One lag leaves 12 - 1 = 11 observations, and (11 - 2) / 10 is 0 in integer division.
    ASSERT_EQ(run("var v.ls 1 1 a b"), 0);
    VAR *var = asVAR(find("V"));
    ASSERT_NE(var, nullptr);
    programState().programRunning = false;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    installCorrelogramDialogs(); // the lag prompt's template
    std::string preset;
    // Nothing is typed, so the preset itself is accepted and must meet the same check as an
    // entered 0.
    driver.scriptDialog("LagSpec")
        .then([&](platform::Dialog &dialog) {
            auto *edit = dynamic_cast<platform::Edit *>(dialog.control(340));
            preset = edit ? edit->text() : std::string();
        })
        .press(1);
    EXPECT_EQ(view(*var, varViewLagLength, {}), nullptr);
    EXPECT_EQ(preset, "0");
    EXPECT_EQ(errorCode(), 1109);
    clearError();
}

} // namespace zolvin::lag_structure_testing

namespace zolvin::lag_structure_testing {

// The system MAKESYSTEM writes, estimated by least squares, gives back the VAR's coefficients.
TEST_F(LagStructure, MadeSystemEstimatesTheVarCoefficients)
{
    // The fixture installs only the equation and VAR services; estimating a system needs its own.
    installSystemServices();
    VAR &var = lutkepohl();
    EXPECT_EQ(view(var, varProcMakeSystem, {vstring("N=SV")}), nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    System *system = asSystem(find("SV"));
    ASSERT_NE(system, nullptr);
    int code = systemProcLeastSquares;
    std::vector<vstring> none(20);
    std::unique_ptr<viewObject> estimated(system->runCommand(code, none, vstring()));
    ASSERT_FALSE(errorPending()) << errorCode();
    // Three equations of seven terms. All have the same regressors, so least squares on the system
    // gives what the VAR gets equation by equation.
    ASSERT_EQ(system->coefficientCount, 21);
    ASSERT_NE(system->coefficientValues, nullptr);
    command names(static_cast<const vstring &>(system->coefficientNames));
    // The values are matched by the number in each name, not by position, so the check holds in
    // whatever order the system lists its coefficients. C(10) gives (10 - 1) / 7 = 1 and (10 - 1)
    // % 7 = 2: the DLY(-1) term of the DLY equation.
    for (int c = 0; c < 21; ++c) {
        // C(n) in the order of the names: equation (n - 1) / 7, row (n - 1) % 7.
        const std::string name = names.nextToken().toStdString();
        ASSERT_EQ(name.substr(0, 2), "C(") << name;
        const int n = std::stoi(name.substr(2));
        const double expected = element(*var.coefficients, (n - 1) % 7, (n - 1) / 7);
        EXPECT_NEAR(*system->coefficientValues->elementAddress(0, c), expected,
                    1e-12 * std::fabs(expected))
            << name;
    }
}

} // namespace zolvin::lag_structure_testing
