// var_views_test.cpp: the smaller views of a VAR on the estimated three-variable fixture: the
// representations text and the equations with values or @COEF placeholders, the regression
// standard errors, the residual covariance and correlation tables, the endogenous group, the
// view dispatch by keyword and by menu code, and the cointegrating relations of a hand-filled
// VEC.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/model_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/simulation_coef.h"
#include "equation/views/graph_builder.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "output/labeled_tables.h"
#include "output/series_view_builders.h"
#include "output/table.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/var_estimate_loop.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// var/testdata/var_estimation_reference.py: regression standard errors and the residual
// covariance of `var v1.ls 1 2 y1 y2 y3` on var_estimation_fixture.csv.
constexpr double fittedSE[3] = {0.891746099222556, 1.01016357067101, 1.00694926542274};
// The covariance divides by degrees of freedom, 60 observations less 7 coefficients: equation 1's
// sum of squares 42.14619 over 53 gives 0.795211, and the square root of that is fittedSE[0],
// 0.891746. The diagonal and fittedSE must therefore change together if the fixture does.
constexpr double fittedSigma[3][3] = {
    {0.795211105478645, -0.00404684706668292, 0.202409657718918},
    {-0.00404684706668292, 1.02043043951081, 0.113392378896777},
    {0.202409657718918, 0.113392378896777, 1.01394682313539},
};

// Equation 1's estimates and standard errors from the same reference.
constexpr double fittedCoefficients1[7] = {
    0.226985368030672,   0.0442066454308223, 0.0378362108813945, -0.0639443085774645,
    -0.0728807213621954, 0.047072624629738,  0.567441160332669};
// Both arrays follow the regressor order of an equation: the two lags of Y1, the two of Y2, the
// two of Y3, then the constant, so index 6 is the constant's.
constexpr double fittedStdErrors1[7] = {0.139061272280507, 0.154064189393449, 0.125674696313388,
                                        0.119859141766661, 0.121883455718496, 0.123973975385731,
                                        0.194361958882095};

// The number a table cell shows; NA for a cell without one.
double valueAt(Table &table, int col, int row)
{
    // A cell that is missing gives a null pointer, and dynamic_cast turns that into null just as
    // it does a text cell, so both cases end as naValue. The column comes before the row, as in
    // getCell.
    const auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
    return number ? number->value() : naValue;
}

// The lines of a text object, without their line ends.
std::vector<std::string> linesOf(TextObject &text)
{
    std::vector<std::string> lines;
    // The characters are copied into a string of their own, so the splitting below does not depend
    // on how long the result of textForm lives.
    std::string all(text.textForm(false).view());
    std::size_t start = 0;
    // A final line end adds no empty line, because start then equals the size and the loop stops:
    // "a\r\n\r\n" gives "a" and "". The tests that count lines rely on this.
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        // Text that does not end in a line feed still yields its last line; start then moves one
        // past the size, which ends the loop.
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Gives a test its own command session with a 62-observation workfile holding the series Y1, Y2
// and Y3. The VAR is not estimated here; a test that needs V1 calls estimated(), so tests of an
// unestimated VAR can share the fixture.
class VarViews : public ::testing::Test {
protected:
    // The session and the services come first because the workfile and the series are then made
    // through commands. A fatal assertion in here, or in the helpers it calls, makes googletest
    // skip the test body, while TearDown still runs.
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        installModelServices();
        // The 62 observations match the rows of the fixture file. Two lags take the first two,
        // which leaves the 60 the reference values are estimated on.
        ASSERT_EQ(run("CREATE U 62"), 0);
        loadFixture();
    }
    void TearDown() override
    {
        // The pending error is cleared before the services go and again at the end, so neither an
        // error left by the test nor one raised while uninstalling is carried into the next test.
        clearError();
        programState().programRunning = false;
        uninstallEquationServices();
        // The model services are undone in two steps, the object family here and the hook on the
        // next line.
        unregisterObjectFamily(typeModel);
        installModelHook(nullptr);
        command_testing::uninstallCommandSession();
        // The platform was given the address of a member of this fixture, so it has to let go of
        // the clock before the fixture is destroyed.
        platform::installClock(nullptr);
        clearError();
    }

    // Turns a command's outcome into one number for the assertions: 0 when it succeeds, otherwise
    // the code of the last error shown. A test can thus compare directly with a code such as 635.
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
    static VAR *varNamed(const char *name) { return asVAR(find(name)); }
    static void makeSeries(const std::string &name, const std::vector<double> &values)
    {
        // The command creates the series in the workfile, and the values are then written straight
        // into its storage, counted from observation 0. Nothing here checks the length, so values
        // must not hold more entries than the workfile has observations.
        ASSERT_EQ(run("series " + name), 0);
        auto *made = dynamic_cast<series *>(find(name.c_str()));
        ASSERT_NE(made, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *made->elementAddress(0, static_cast<int>(obs)) = values[obs];
    }
    static void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/var_estimation_fixture.csv");
        ASSERT_TRUE(in) << "fixture missing";
        std::string line;
        // The first line of the file holds the column headings and is read only to get past it.
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            // One field is taken for Y1, Y2 and Y3 in turn, and whatever follows on the line is
            // ignored. std::stod throws on an empty field, so a blank line in the file ends the
            // test with an exception instead of adding a zero.
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        makeSeries("Y1", columns[0]);
        makeSeries("Y2", columns[1]);
        makeSeries("Y3", columns[2]);
    }
    // The estimated fixture VAR V1.
    VAR &estimated()
    {
        // These are EXPECT checks because googletest's ASSERT macros return without a value and so
        // cannot stand in a function that returns a reference. The VAR handed back is the object
        // found in the workfile, so changes a test makes to it change V1 itself.
        EXPECT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
        VAR *var = varNamed("V1");
        EXPECT_NE(var, nullptr);
        return *var;
    }

    platform::TestClock clock{1700000000};
};

TEST_F(VarViews, RepresentationsShowCommandNamedAndSubstitutedEquations)
{
    VAR &var = estimated();
    std::unique_ptr<TextObject> text(var.makeRepresentationsView());
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> lines = linesOf(*text);
    ASSERT_GE(lines.size(), 20u);
    const std::string rule(31, '=');
    EXPECT_EQ(lines[0], "Estimation Proc:");
    EXPECT_EQ(lines[1], rule);
    // The expected command is put together from the VAR's own stored texts, so this line tests how
    // the parts are joined and not how the estimation command stored them.
    EXPECT_EQ(lines[2], "LS " + std::string(var.lagText.view()) + " " +
                            std::string(var.endogenousText.view()) + " @ " +
                            std::string(var.exogenousText.view()));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "VAR Model:");
    EXPECT_EQ(lines[5], rule);
    // C(i,j) counts j anew within an equation, by variable first and by lag within it: the second
    // lag of Y2 is 2 + 2 = 4. The constant comes last as 7 and is written without a name.
    EXPECT_EQ(lines[6], "Y1 = C(1,1)*Y1(-1) + C(1,2)*Y1(-2) + C(1,3)*Y2(-1) + C(1,4)*Y2(-2) + "
                        "C(1,5)*Y3(-1) + C(1,6)*Y3(-2) + C(1,7)");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[10], "Y3 = C(3,1)*Y1(-1) + C(3,2)*Y1(-2) + C(3,3)*Y2(-1) + C(3,4)*Y2(-2) + "
                         "C(3,5)*Y3(-1) + C(3,6)*Y3(-2) + C(3,7)");
    EXPECT_EQ(lines[12], "VAR Model - Substituted Coefficients:");
    EXPECT_EQ(lines[13], rule);
    // Written by hand from the reference estimates, ten significant digits.
    EXPECT_EQ(lines[14], "Y1 = 0.226985368*Y1(-1) + 0.04420664543*Y1(-2) + 0.03783621088*Y2(-1) "
                         "- 0.06394430858*Y2(-2) - 0.07288072136*Y3(-1) + 0.04707262463*Y3(-2) "
                         "+ 0.5674411603");
    // A negative first coefficient: " - " after " = ", two blanks.
    EXPECT_EQ(lines[18].substr(0, 38), "Y3 =  - 0.1471189804*Y1(-1) - 0.006882");
    EXPECT_EQ(lines.size(), 20u);
}

// Missing estimates are reported through the results themselves: a one-line text, a null pointer
// or NA. No error is left pending, so a caller has to look at what it gets back.
TEST_F(VarViews, RepresentationsOfUnestimatedVarHoldOneLine)
{
    VAR var;
    std::unique_ptr<TextObject> text(var.makeRepresentationsView());
    EXPECT_EQ(linesOf(*text), std::vector<std::string>{"VAR does not have estimates"});
    EXPECT_EQ(var.makeRepresentationText(0), nullptr);
    EXPECT_TRUE(isNA(var.regressionStandardError(0)));
    EXPECT_FALSE(errorPending());
}

TEST_F(VarViews, ModelLinkTextAndStandardErrors)
{
    VAR &var = estimated();
    // The argument 1 asks for the @COEF placeholders. Their number starts again at 1 in each
    // equation, unlike C(i,j), so the text has to be paired with the coefficients of the matching
    // equation.
    std::unique_ptr<nobject> made(var.makeRepresentationText(1));
    auto *text = dynamic_cast<TextObject *>(made.get());
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> lines = linesOf(*text);
    ASSERT_EQ(lines.size(), 6u); // each of the 3 equations and an empty line
    EXPECT_EQ(lines[0], "Y1 = @COEF(1)*Y1(-1) + @COEF(2)*Y1(-2) + @COEF(3)*Y2(-1) + "
                        "@COEF(4)*Y2(-2) + @COEF(5)*Y3(-1) + @COEF(6)*Y3(-2) + @COEF(7)");
    // Placeholders never take the coefficient's sign: equation 3 starts negative.
    EXPECT_EQ(lines[4].substr(0, 19), "Y3 = @COEF(1)*Y1(-1");
    EXPECT_EQ(lines[1], "");
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(var.regressionStandardError(i), fittedSE[i], 1e-10) << i;
    // An index past the last equation or below zero gives NA and raises no error, as the check at
    // the end of the test confirms.
    EXPECT_TRUE(isNA(var.regressionStandardError(3)));
    EXPECT_TRUE(isNA(var.regressionStandardError(-1)));

    // Equation 1's draws: its estimates, and a factor L with L L' = s^2 (X'X)^-1,
    // whose diagonal gives the reference standard errors back.
    std::unique_ptr<nobject> drawn(var.makeSimulationCoef(0));
    auto *coef = dynamic_cast<SimulationCoef *>(drawn.get());
    ASSERT_NE(coef, nullptr);
    ASSERT_TRUE(coef->hasFactor());
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(*coef->elementAddress(0, j), fittedCoefficients1[j], 1e-12) << j;
        // Entry (j,j) of L L' is the sum of the squares in row j of L, and the sum stops at m = j
        // because L is lower triangular. For j = 0 that leaves one square, so the absolute value
        // of L(0,0) must be the first standard error, 0.139061.
        double variance = 0.0;
        for (int m = 0; m <= j; ++m) {
            const double l = coef->lowerFactor(j, m);
            variance += l * l;
        }
        EXPECT_NEAR(std::sqrt(variance), fittedStdErrors1[j], 1e-10) << j;
    }
    // There are three equations counted from 0, so 3 is one too many: the result is null, again
    // without an error.
    EXPECT_EQ(var.makeSimulationCoef(3), nullptr);
    EXPECT_FALSE(errorPending());
}

// The model link reads the placeholder equations and takes equation i's
// coefficients from makeSimulationCoef(i): iterated over the four periods after
// the data they give statsmodels' dynamic forecast (forecast(y[-2:], 4), the line
// "forecast" of var/testdata/var_statsmodels.csv; 14 digits reached).
TEST_F(VarViews, PlaceholderEquationsWithDrawnCoefficientsForecast)
{
    std::vector<std::vector<double>> expected;
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/var_statsmodels.csv");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("forecast,", 0) != 0)
                continue;
            // The prefix is cut by its length of 13 characters. Its 4 and 3, the periods and the
            // variables, are taken as given and not read from the line.
            std::istringstream fields(line.substr(std::string("forecast,4,3,").size()));
            std::vector<double> values;
            for (std::string field; std::getline(fields, field, ',');)
                values.push_back(std::stod(field));
            // The numbers run period by period, three to a period, so 12 values become 4 rows. A
            // tail shorter than three would be left out.
            for (std::size_t row = 0; row + 3 <= values.size(); row += 3)
                expected.emplace_back(values.begin() + static_cast<long>(row),
                                      values.begin() + static_cast<long>(row) + 3);
        }
    }
    ASSERT_EQ(expected.size(), 4u) << "var_statsmodels.csv has no forecast line";
    VAR &var = estimated();
    std::unique_ptr<nobject> made(var.makeRepresentationText(1));
    auto *text = dynamic_cast<TextObject *>(made.get());
    ASSERT_NE(text, nullptr);
    struct Term {
        int coefficient; // from 1
        int variable;    // from 0; -1 the constant
        int lag;
    };
    std::vector<std::vector<Term>> equations;
    std::vector<std::vector<double>> values;
    for (const std::string &line : linesOf(*text)) {
        if (line.empty())
            continue;
        // The equation's number comes from how many were parsed so far, which ties the line, the
        // coefficients fetched below and the variable Y(i+1) together. The next check confirms
        // that the left side names that variable.
        const int i = static_cast<int>(equations.size());
        ASSERT_EQ(line.substr(0, 5), "Y" + std::to_string(i + 1) + " = ");
        std::vector<Term> terms;
        std::size_t at = 5;
        while (at < line.size()) {
            // Splitting at " + " is enough here because placeholder terms are not written with a
            // minus between them; the substituted equations could not be read this way.
            std::size_t end = line.find(" + ", at);
            if (end == std::string::npos)
                end = line.size();
            const std::string item = line.substr(at, end - at);
            // The defaults describe the constant. For "@COEF(7)" sscanf converts one number and
            // stops, so variable stays -1 and the check below compares the whole item.
            Term term{0, -1, 0};
            // The minus sign belongs to the format, so a lag is read as a positive count:
            // "@COEF(4)*Y2(-2)" gives 4, 2 and 2. The variable is then lowered to 1 to count from
            // 0.
            if (std::sscanf(item.c_str(), "@COEF(%d)*Y%d(-%d)", &term.coefficient, &term.variable,
                            &term.lag) == 3)
                --term.variable;
            else
                ASSERT_EQ(item, "@COEF(" + std::to_string(term.coefficient) + ")");
            terms.push_back(term);
            at = end + 3;
        }
        equations.push_back(terms);
        std::unique_ptr<nobject> drawn(var.makeSimulationCoef(i));
        auto *coef = dynamic_cast<SimulationCoef *>(drawn.get());
        ASSERT_NE(coef, nullptr);
        std::vector<double> b;
        for (int j = 0; j < 7; ++j)
            b.push_back(*coef->elementAddress(0, j));
        values.push_back(b);
    }
    ASSERT_EQ(equations.size(), 3u);
    // Holds one history per variable, first the 62 observed values and later the forecasts
    // appended to them.
    std::vector<std::vector<double>> path(3);
    for (int v = 0; v < 3; ++v) {
        auto *data = dynamic_cast<series *>(find(("Y" + std::to_string(v + 1)).c_str()));
        ASSERT_NE(data, nullptr);
        for (int obs = 0; obs < 62; ++obs)
            path[static_cast<std::size_t>(v)].push_back(*data->elementAddress(0, obs));
    }
    for (int step = 0; step < 4; ++step) {
        // The three forecasts of a period are worked out before one is appended, so that the
        // equations see the same history. Appending inside the equation loop would shift the lags
        // for the equations that follow.
        double next[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            for (const Term &term : equations[static_cast<std::size_t>(i)]) {
                const double b = values[static_cast<std::size_t>(i)]
                                       [static_cast<std::size_t>(term.coefficient - 1)];
                if (term.variable < 0) {
                    next[i] += b;
                } else {
                    const std::vector<double> &history =
                        path[static_cast<std::size_t>(term.variable)];
                    // Lag 1 is the last entry. In the first step, with 62 values, lags 1 and 2
                    // read the indexes 61 and 60; a step later lag 1 reads the forecast just made.
                    next[i] += b * history[history.size() - static_cast<std::size_t>(term.lag)];
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            // The tolerance is relative to the size of the forecast, unlike the absolute ones used
            // for the estimates above.
            EXPECT_NEAR(next[i], expected[step][i], 1e-10 * std::fabs(expected[step][i]))
                << "step " << step << " equation " << i;
            path[static_cast<std::size_t>(i)].push_back(next[i]);
        }
    }
}

TEST_F(VarViews, ResidualCovarianceAndCorrelationTables)
{
    VAR &var = estimated();
    std::unique_ptr<viewObject> covView(var.makeView(varViewResidualCovariance, 1));
    std::unique_ptr<viewObject> corView(var.makeView(varViewResidualCorrelation, 1));
    auto *cov = dynamic_cast<LabeledMatrixTable *>(covView.get());
    auto *cor = dynamic_cast<LabeledMatrixTable *>(corView.get());
    ASSERT_NE(cov, nullptr);
    ASSERT_NE(cor, nullptr);
    EXPECT_NE(std::string(cov->title().view()).find("Residual Covariance Matrix"),
              std::string::npos);
    EXPECT_NE(std::string(cor->title().view()).find("Residual Correlation Matrix"),
              std::string::npos);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row 0 and column 0 of the table are taken by labels, so element (r,c) stands one
            // cell further both ways: the covariance of Y1 and Y3 is in column 3, row 1.
            EXPECT_NEAR(valueAt(*cov, c + 1, r + 1), fittedSigma[r][c], 1e-10);
            // The covariance is divided by the root of the product of the two variances. For Y1
            // and Y3 that is 0.20241 / sqrt(0.79521 * 1.01395), about 0.2254.
            const double expected =
                fittedSigma[r][c] / std::sqrt(fittedSigma[r][r] * fittedSigma[c][c]);
            EXPECT_NEAR(valueAt(*cor, c + 1, r + 1), expected, 1e-10);
        }
    }
    EXPECT_NEAR(valueAt(*cor, 2, 2), 1.0, 1e-14);
    EXPECT_EQ(std::string(cov->getCell(1, 0)->text(false).value_or(vstring()).view()), "Y1");
    EXPECT_FALSE(errorPending());
}

// One row per view code asked through makeView: estimated or not, what comes back and the
// error shown on the way (0 none).
TEST_F(VarViews, MakeViewRoutesEveryCode)
{
    struct Case {
        int code;
        bool estimated;
        enum { none, text, output, matrix, sheet } made;
        int shown;
    };
    // Codes 2, 4 and 9 without estimates show error 635 and still return a text in place of the
    // table, whereas code 1 returns the text with no error. Code 5 works either way, since it
    // needs the endogenous names and not the estimates. Null is an expected result too, so a
    // caller has to allow for it.
    const Case cases[] = {
        {0, true, Case::text, 0},    {1, true, Case::output, 0},  {-1, true, Case::output, 0},
        {2, true, Case::matrix, 0},  {9, true, Case::matrix, 0},  {24, true, Case::output, 0},
        {26, true, Case::output, 0}, {25, true, Case::text, 635}, {22, true, Case::none, 0},
        {30, true, Case::none, 0},   {39, true, Case::none, 0},   {1, false, Case::text, 0},
        {-1, false, Case::text, 0},  {2, false, Case::text, 635}, {9, false, Case::text, 635},
        {4, false, Case::text, 635}, {12, false, Case::none, 0},  {5, true, Case::sheet, 0},
        {5, false, Case::sheet, 0},
    };
    setErrorBoxEnabled(false);
    VAR &fitted = estimated();
    VAR empty;
    // This VAR is not in the workfile, but its names match the fixture's series, which gives code
    // 5 something to show without an estimation.
    empty.endogenousText = vstring("Y1 Y2 Y3");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        VAR &var = c.estimated ? fitted : empty;
        // The pending error and the log are both shared between the cases, so both are emptied
        // first; otherwise the stop code of one case would be counted in the next.
        clearError();
        ErrorLog::reset();
        std::unique_ptr<viewObject> view(var.makeView(c.code, 1));
        // A builder's error stays for the command to show; outside a program
        // every error shown sets the stop code.
        showPendingError();
        EXPECT_EQ(ErrorLog::stopCode(), c.shown);
        switch (c.made) {
        case Case::none:
            EXPECT_EQ(view, nullptr);
            break;
        case Case::text:
            EXPECT_NE(dynamic_cast<TextObject *>(view.get()), nullptr);
            break;
        case Case::output:
            EXPECT_NE(dynamic_cast<DenseTable *>(view.get()), nullptr);
            break;
        case Case::matrix:
            EXPECT_NE(dynamic_cast<LabeledMatrixTable *>(view.get()), nullptr);
            break;
        case Case::sheet:
            EXPECT_NE(dynamic_cast<GroupDisplaySheet *>(view.get()), nullptr);
            EXPECT_EQ(view ? view->paneCode() : -1, 5);
            break;
        }
        clearError();
    }
    ErrorLog::reset();
    // The switch is shared state and outlives the test, so it is put back after the last case.
    setErrorBoxEnabled(true);
}

// Commands: the code left for the command layer and the error they raise.
TEST_F(VarViews, RunCommandLeavesCodesAndErrors)
{
    // The keyword's code goes into runCommand as a variable and is compared again afterwards,
    // because the call changes it. WHITE goes in as 24 and comes back as 1 together with a view,
    // while ENDOG makes no view itself and leaves 5, or 8 with the option G.
    VAR &var = estimated();
    struct Case {
        const char *word;
        const char *option;
        int code;
        int error;
        bool made = false; // a view comes back
    };
    const Case cases[] = {
        {"WHITE", "", 1, 0, true}, {"WHITE", "CROSS", 1, 0, true}, {"ENDOG", "G", 8, 0},
        {"ENDOG", "", 5, 0},       {"RESIDCOV", "", 2, 0},         {"DEFAULT", "", 1, 0},
        {"SVAR", "", 0, 0},        {"ARROOTS", "", 1, 0, true},
    };
    const KeywordEntry *table = var.getAttributes().keywords;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        clearError();
        int code = -1;
        // The table ends with an entry whose name is null. The search stops at the first match,
        // and the -1 set before it makes a missing keyword fail the assertion below.
        for (const KeywordEntry *entry = table; entry->name; ++entry)
            if (std::string(entry->name) == c.word) {
                code = entry->code;
                break;
            }
        ASSERT_GE(code, 0);
        std::vector<vstring> options;
        // An empty string in the table stands for no option at all, so the list stays empty and
        // does not hold a blank option.
        if (*c.option)
            options.emplace_back(c.option);
        std::unique_ptr<viewObject> view(var.runCommand(code, options, vstring()));
        EXPECT_EQ(view != nullptr, c.made);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(errorCode(), c.error);
    }
    clearError();
    // The table's second WHITE (cross terms) is reached only by its code.
    int white = -1;
    for (const KeywordEntry *entry = table; entry->name; ++entry)
        if (std::string(entry->name) == "WHITE") {
            white = entry->code;
            break;
        }
    EXPECT_EQ(white, 24);
}

TEST_F(VarViews, MakeModelOfUnestimatedVarAndOfEstimatedOne)
{
    EXPECT_EQ(run("var v0"), 0);
    EXPECT_EQ(run("DO_ v0.makemodel(m1)"), 635);
    (void)estimated();
    EXPECT_EQ(run("DO_ v1.makemodel(m1)"), 0);
    auto *model = dynamic_cast<Model *>(find("M1"));
    ASSERT_NE(model, nullptr);
    // The model's text holds a link to V1 and not the equations. They appear as members once the
    // model is compiled, which is why ensureCompiled has to come before the member checks.
    EXPECT_EQ(model->specificationText(), ":V1\r\n");
    // Compiled: one member of three equations, each bound to a set of its
    // own holding its column of the coefficients.
    ASSERT_TRUE(model->ensureCompiled());
    ASSERT_EQ(model->members().count(), 1);
    const ModNode &member = *model->members().at(0);
    ASSERT_EQ(member.equations.size(), 3u);
    const VAR &var = *varNamed("V1");
    for (int e = 0; e < 3; ++e) {
        const RPNequation &equation = member.equations[static_cast<std::size_t>(e)]->equation;
        ASSERT_NE(equation.sourceCoefficients(), nullptr) << e;
        // The placeholder numbers start at 1 in each equation, so two equations sharing one set
        // would read each other's values. Comparing with the earlier equations covers the three
        // pairs once.
        for (int e2 = 0; e2 < e; ++e2)
            EXPECT_NE(equation.sourceCoefficients(),
                      member.equations[static_cast<std::size_t>(e2)]->equation.sourceCoefficients());
        // The comparison is exact because the values should be the VAR's own numbers and not
        // recomputed ones. In the coefficient matrix the column is the equation and the row the
        // regressor.
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(equation.ownCoefficientValue(j), *var.coefficients->elementAddress(e, j))
                << e << " " << j;
    }
}

TEST_F(VarViews, EndogenousSpreadsheetHoldsTheSeriesAndRefusesAnEmptyList)
{
    VAR &var = estimated();
    std::unique_ptr<viewObject> view(var.makeView(5, 1));
    auto *sheet = dynamic_cast<GroupDisplaySheet *>(view.get());
    ASSERT_NE(sheet, nullptr);
    auto *y2 = dynamic_cast<series *>(find("Y2"));
    ASSERT_NE(y2, nullptr);
    EXPECT_EQ(std::string(sheet->getCell(2, 0)->text(false).value_or(vstring()).view()), "Y2");
    // Row 0 holds the names, so observation 0 is in row 1. That observation lies before the
    // estimation sample, which shows that the sheet is not cut to the sample.
    for (int obs : {0, 7, 40})
        EXPECT_EQ(valueAt(*sheet, 2, obs + 1), *y2->elementAddress(0, obs)) << obs;
    // A list naming nothing: 636, and the representations in its place.
    VAR empty;
    empty.endogenousText = vstring("");
    std::unique_ptr<viewObject> none(empty.makeEndogenousSpreadsheet());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(errorCode(), 636);
    clearError();
}

TEST_F(VarViews, EndogenousGroup)
{
    VAR &var = estimated();
    EXPECT_EQ(run("DO_ v1.makeendog g1"), 0);
    auto *group = dynamic_cast<series_list *>(find("G1"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 3);
    // A blank follows each name, the last one included, so the text ends in a blank.
    EXPECT_EQ(std::string(group->getNamesText(false, false).view()), "Y1 Y2 Y3 ");

    // An endogenous text naming nothing.
    var.endogenousText = vstring("");
    std::unique_ptr<series_list> none(var.makeEndogenousList());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(errorCode(), errBadEndogenousList);
    EXPECT_EQ(errorMessageText().toStdString(),
              "Invalid endogenous variable specification for system");
    clearError();
}

TEST_F(VarViews, ResidualAndEndogenousGraphsGoThroughTheBuilder)
{
    VAR &var = estimated();
    // Sums of squared residuals by equation. They agree with fittedSE through the 53 degrees of
    // freedom: sqrt(54.08281 / 53) is 1.01016 for equation 2.
    const double ssr[3] = {42.1461885903682, 54.0828132940728, 53.7391816261755};
    // The recorder is shared and keeps what earlier calls drew, so it is emptied before the graphs
    // are counted.
    graphRecorder().clear();
    std::unique_ptr<viewObject> view(var.makeView(varViewResidualGraphs, 1));
    EXPECT_EQ(view, nullptr); // the recorder shows nothing
    EXPECT_FALSE(errorPending());
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    // The multiple graph that holds the others comes first, at index 0, and equation eq follows at
    // eq + 1; the parent value 0 checked below points back to it.
    ASSERT_EQ(graphs.size(), 4u);
    EXPECT_TRUE(graphs[0].multiple);
    for (int eq = 0; eq < 3; ++eq) {
        SCOPED_TRACE(eq);
        const RecordedGraph &g = graphs[static_cast<std::size_t>(eq + 1)];
        EXPECT_EQ(g.parent, 0);
        // The estimation sample: observations 3 to 62 (from 0: 2 to 61).
        EXPECT_EQ(g.first, 2);
        EXPECT_EQ(g.last, 61);
        // The three lines are the residuals and a band of plus and minus the regression's standard
        // error, checked at its first and last point.
        ASSERT_EQ(g.values.size(), 3u);
        // y - Xb: with a constant the residuals sum to zero and their squares to SSR.
        double sum = 0.0;
        double squares = 0.0;
        for (double e : g.values[0]) {
            sum += e;
            squares += e * e;
        }
        EXPECT_NEAR(sum, 0.0, 1e-10);
        EXPECT_NEAR(squares, ssr[eq], 1e-9);
        EXPECT_NEAR(g.values[1].front(), fittedSE[eq], 1e-12);
        EXPECT_NEAR(g.values[2].back(), -fittedSE[eq], 1e-12);
        ASSERT_FALSE(g.legends.empty());
        EXPECT_EQ(std::string(g.legends[0].second.view()),
                  std::string(1, 'Y') + std::to_string(eq + 1) + " Residuals");
    }
    // The residual of Y3 at observation 10, as MAKERESIDS writes it.
    EXPECT_NEAR(graphs[3].values[0][10 - 3], 0.963326252645, 1e-11);

    // The name graphs refers to the recorder's own list, so the checks that read it have to come
    // before this call.
    graphRecorder().clear();
    view.reset(var.makeView(varViewEndogenousGraph, 1));
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    const RecordedGraph &endog = graphRecorder().graphs()[0];
    EXPECT_EQ(endog.graphType, 16);
    ASSERT_EQ(endog.names.size(), 3u);
    EXPECT_EQ(std::string(endog.names[2].view()), "Y3");
    // The endogenous graph covers the whole workfile and not the estimation sample, so here index
    // 2 is observation 3 with no offset for lags.
    EXPECT_EQ(endog.first, 0);
    EXPECT_EQ(endog.last, 61);
    EXPECT_DOUBLE_EQ(endog.values[0][2], 1.066408); // Y1 at observation 3 of the fixture
    graphRecorder().clear();
}

// The sheet's test double: each ask applies the next scripted specification
// (accepted) or, past the script, cancels.
class ScriptedSheet final : public VarSpecificationSheet {
public:
    struct Step {
        const char *endogenous;
        const char *lags;
    };
    explicit ScriptedSheet(std::vector<Step> steps) : steps_(std::move(steps)) {}
    bool ask(const VAR & /*var*/, VarSpecification &specification) override
    {
        // Counted before the script is looked at, so the call that cancels counts as well: two
        // steps and a cancel make 3.
        ++asked;
        if (next_ >= steps_.size())
            return false;
        const Step &step = steps_[next_++];
        // Two fields are replaced and the rest of the specification stays as the loop passed it
        // in.
        specification.endogenousText = vstring(step.endogenous);
        specification.lagText = vstring(step.lags);
        return true;
    }
    int asked = 0;

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

TEST_F(VarViews, EstimateLoopRestoresTheVarOnCancelAndKeepsASuccess)
{
    setErrorBoxEnabled(false);
    VAR &var = estimated();
    // Column 1, row 6 is the constant of equation 2. The value and the two texts are copied out
    // beforehand, because the loop works on this same VAR and pointers into it could not show a
    // change.
    const double b12 = *var.coefficients->elementAddress(1, 6);
    const std::string endogenous(var.endogenousText.view());
    const std::string lags(var.lagText.view());

    // Two failing estimations (an unknown series, an unpaired lag), then Cancel.
    ScriptedSheet failing({{"Y1 NOSUCH", "1 2"}, {"Y1 Y2", "1"}});
    ErrorLog::reset();
    EXPECT_FALSE(runVarEstimateLoop(var, failing));
    EXPECT_EQ(failing.asked, 3);
    EXPECT_NE(ErrorLog::stopCode(), 0); // the estimation errors were shown
    EXPECT_FALSE(errorPending());
    // After the cancel the VAR has to be whole again: its texts, its counts and its coefficients,
    // although two specifications were tried on it in between. The coefficient is compared
    // exactly, since it should be put back and not estimated anew.
    EXPECT_EQ(var.estimated, 1);
    EXPECT_EQ(std::string(var.endogenousText.view()), endogenous);
    EXPECT_EQ(std::string(var.lagText.view()), lags);
    EXPECT_EQ(var.equationCount, 3);
    EXPECT_EQ(var.coefficientCount, 7);
    ASSERT_NE(var.coefficients, nullptr);
    EXPECT_EQ(*var.coefficients->elementAddress(1, 6), b12);

    // The specification sheet cancelled (no script answers it): nothing
    // shown, the VAR as it was.
    ErrorLog::reset();
    EXPECT_FALSE(runVarEstimateLoop(var, defaultVarSpecificationSheet()));
    EXPECT_EQ(ErrorLog::stopCode(), 0);
    EXPECT_EQ(var.coefficientCount, 7);
    EXPECT_EQ(*var.coefficients->elementAddress(1, 6), b12);

    // A failure, then a success: the new estimates stay.
    ScriptedSheet succeeding({{"Y1 NOSUCH", "1 2"}, {"Y1 Y2", "1 1"}});
    EXPECT_TRUE(runVarEstimateLoop(var, succeeding));
    EXPECT_EQ(succeeding.asked, 2);
    // Lags are given as pairs of first and last, so "1 1" is the single lag 1. Two variables with
    // one lag and a constant make 2 * 1 + 1 = 3 coefficients in each of the two equations.
    EXPECT_EQ(var.equationCount, 2);
    EXPECT_EQ(var.coefficientCount, 3);
    EXPECT_FALSE(errorPending());
    ErrorLog::reset();
    setErrorBoxEnabled(true);
}

// The VAR's popups are chosen by its menu indexes; every item of a view popup
// carries 1000 + a code the view routing takes.
TEST_F(VarViews, MenusHoldTheRoutedViewCodes)
{
    const std::optional<platform::Menu> menus = platform::loadMenu("ViewEq");
    ASSERT_TRUE(menus.has_value());
    VAR unestimated;
    // The popups belong to menus, so these pointers are good only while it exists.
    const platform::Menu *view = menus->popupAt(unestimated.viewMenuIndex());
    const platform::Menu *procs = menus->popupAt(unestimated.procMenuIndex());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(procs, nullptr);
    // Without estimates: the views that need none, and Estimate.
    for (int id : {1000, 1005, 1008, 1080})
        EXPECT_NE(view->findItem(id), nullptr) << id;
    // Item 1001 is code 1, the estimation output, which has nothing to show yet.
    EXPECT_EQ(view->findItem(1001), nullptr);
    EXPECT_NE(procs->findItem(204), nullptr);

    VAR &var = estimated();
    // The indexes are asked for again because they depend on whether the VAR has estimates; the
    // popups found above lack items such as 1001 that are expected here.
    view = menus->popupAt(var.viewMenuIndex());
    procs = menus->popupAt(var.procMenuIndex());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(procs, nullptr);
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1015,
                   1017, 1018, 1019, 1020, 1021, 1024, 1026, 1027, 1029, 1040, 1080})
        EXPECT_NE(view->findItem(id), nullptr) << id;
    EXPECT_EQ(view->findItem(1025), nullptr); // only with a structural factorization
    for (int id : {204, 1010, 1011, 1012, 1013, 1014, 1023})
        EXPECT_NE(procs->findItem(id), nullptr) << id;
    EXPECT_EQ(procs->findItem(1016), nullptr); // a VEC's
}

TEST(VarLagIntervals, TextOfLagPairs)
{
    // The text is read as pairs of first and last lag, joined by commas. A leading 0 means no lags
    // whatever follows it, as "0 3" shows, while an empty text stays empty and does not become "No
    // lags".
    const struct {
        const char *lags;
        const char *text;
    } cases[] = {
        {"1 2", "1 to 2"}, {"1 2 4 5", "1 to 2, 4 to 5"}, {"0", "No lags"}, {"0 3", "No lags"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(formatLagIntervals(command(c.lags)).view()), c.text) << c.lags;
}

TEST(VarVecRepresentations, RelationsAndErrorCorrectionTerms)
{
    clearError();
    VAR vec;
    var_testing::fillEstimatedVec(vec);
    // The trend case is held by both the VAR and its Johansen specification, and the test sets the
    // two alike.
    vec.trendCase = 0;
    vec.johansenSpec->trendCase = 0;
    vec.endogenousText = vstring("Y1 Y2");
    vec.dependentNames = vstring("D(Y1) D(Y2)");
    vec.regressorNames = vstring("CointEq1 D(Y1(-1)) D(Y2(-1)) C");
    vec.levelsNames = vstring("Y1(-1) Y2(-1) C");
    // One cointegrating relation with three elements, matching the three names in levelsNames: the
    // column is the relation and the row the element.
    vec.cointVectors = std::make_unique<Matrix>(1, 3);
    // The rows fix the writing rules: a coefficient of 1 is dropped before a name but -1 is
    // written as "- 1*", a zero coefficient removes its whole term, and the constant is a bare
    // number without the name C.
    const struct {
        double b[3];
        const char *text;
    } relations[] = {
        {{1.0, -0.5, 2.3}, "( Y1(-1) - 0.5*Y2(-1) + 2.3 )"},
        {{1.0, 0.0, 2.3}, "( Y1(-1) + 2.3 )"},
        {{2.0, -1.0, 1.0}, "( 2*Y1(-1) - 1*Y2(-1) + 1 )"},
        {{-1.0, 0.25, 0.0}, "( - 1*Y1(-1) + 0.25*Y2(-1) )"},
    };
    // The loop leaves its last row, -1, 0.25 and 0, in the vector, and the substituted equation
    // checked at the end is built from it. Moving or adding rows after it changes that expected
    // text.
    for (const auto &r : relations) {
        for (int j = 0; j < 3; ++j)
            *vec.cointVectors->elementAddress(0, j) = r.b[j];
        EXPECT_EQ(std::string(vec.cointegratingRelationText(vstring("CointEq1")).view()), r.text);
    }
    std::unique_ptr<TextObject> text(vec.makeRepresentationsView());
    const std::vector<std::string> lines = linesOf(*text);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[2].substr(0, 8), "EC(C,1) ");
    // The first regressor, CointEq1, becomes A(1,1) times the relation, so the C numbers start
    // with the regressor after it: D(Y1(-1)) is C(1,1). B(1,3) is written although its value is 0,
    // because the named form does not look at the values.
    EXPECT_EQ(lines[6], "D(Y1) = A(1,1)*(B(1,1)*Y1(-1) + B(1,2)*Y2(-1) + B(1,3)) + "
                        "C(1,1)*D(Y1(-1)) + C(1,2)*D(Y2(-1)) + C(1,3)");
    // Values: the error-correction term multiplies the written relation.
    ASSERT_GE(lines.size(), 13u);
    // With values in place the zero constant of the relation is gone, and the negative adjustment
    // coefficient -0.2 leads to the two blanks after the equals sign.
    EXPECT_EQ(lines[12], "D(Y1) =  - 0.2*( - 1*Y1(-1) + 0.25*Y2(-1) ) + 0.3*D(Y1(-1)) + "
                         "0.1*D(Y2(-1)) + 0.5");
}

} // namespace
} // namespace zolvin
