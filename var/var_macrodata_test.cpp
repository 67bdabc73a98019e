// var_macrodata_test.cpp: the VAR(2) of statsmodels' documentation on macrodata (log
// differences of real GDP, consumption and investment, 1959Q2-2009Q3) against statsmodels
// (var/testdata/macrodata_var.py): estimates, impulse responses with their asymptotic standard
// errors, accumulated and long-run responses, variance decompositions, and a statistical check
// of the Monte Carlo standard errors.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/object_values.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

const std::string macrodataFolder = std::string(ZOLVIN_SOURCE_DIR) + "/var/testdata/";

// One result of macrodata_var.csv: rows x columns, row by row.
struct PeerMatrix {
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
    double operator()(int row, int col) const
    {
        return values[static_cast<std::size_t>(row) * columns + col];
    }
};

std::map<std::string, PeerMatrix> readStatsmodels()
{
    std::map<std::string, PeerMatrix> out;
    std::ifstream in(macrodataFolder + "macrodata_var.csv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, field;
        std::getline(fields, name, ',');
        PeerMatrix made;
        std::getline(fields, field, ',');
        made.rows = std::stoi(field);
        std::getline(fields, field, ',');
        made.columns = std::stoi(field);
        while (std::getline(fields, field, ','))
            made.values.push_back(std::stod(field));
        out[name] = made;
    }
    return out;
}

// Relative agreement to tol, absolute below floor.
::testing::AssertionResult nearStatsmodels(double actual, double expected, double tol, double floor)
{
    if (std::fabs(actual - expected) <= tol * std::max(std::fabs(expected), floor))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

class VarMacrodata : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE Q 1959:2 2009:3"), 0);
        loadData();
        ASSERT_EQ(run("var v1.ls 1 2 dlgdp dlcons dlinv"), 0);
        peer = readStatsmodels();
        ASSERT_FALSE(peer.empty()) << "macrodata_var.csv missing";
    }
    void TearDown() override
    {
        clearError();
        programState().programRunning = false;
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }
    // A line of a running program; the code of the error it showed, 0 when none.
    static int run(const std::string &text)
    {
        programState().programRunning = true;
        const bool method = text.size() > 3 && text[0] == 'v' && text[2] == '.';
        const bool ok =
            executeCommandText(vstring(std::string_view(method ? "DO_ " + text : text)));
        programState().programRunning = false;
        return ok ? 0 : lastShownCommandErrorCode();
    }
    static object *find(const std::string &name)
    {
        return currentWorkfile()->findObject(vstring(std::string_view(name)), 0, false);
    }
    static Matrix *matrixNamed(const std::string &name)
    {
        return dynamic_cast<Matrix *>(find(name));
    }
    static VAR &var() { return *asVAR(find("V1")); }
    // DLGDP, DLCONS, DLINV of macrodata.csv (202 quarters).
    static void loadData()
    {
        std::ifstream in(macrodataFolder + "macrodata.csv");
        ASSERT_TRUE(in) << "macrodata.csv missing";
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
        ASSERT_EQ(columns[0].size(), 202u);
        const char *names[] = {"DLGDP", "DLCONS", "DLINV"};
        for (int v = 0; v < 3; ++v) {
            ASSERT_EQ(run(std::string("series ") + names[v]), 0);
            auto *made = dynamic_cast<series *>(find(names[v]));
            ASSERT_NE(made, nullptr);
            for (std::size_t obs = 0; obs < columns[v].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[v][obs];
        }
    }
    // Every element of a periods x 9 matrix against the peer's, to tol (absolute below floor
    // times the largest peer value).
    void expectByPeriod(const Matrix *actual, const std::string &name, double tol,
                        double floor = 1e-6)
    {
        ASSERT_NE(actual, nullptr) << name;
        const PeerMatrix &expected = peer.at(name);
        ASSERT_EQ(actual->rowCount(), expected.rows) << name;
        ASSERT_EQ(actual->columnCount(), expected.columns) << name;
        double largest = 0.0;
        for (double v : expected.values)
            largest = std::max(largest, std::fabs(v));
        for (int t = 0; t < expected.rows; ++t)
            for (int c = 0; c < expected.columns; ++c)
                EXPECT_TRUE(nearStatsmodels(*actual->elementAddress(c, t), expected(t, c), tol,
                                            floor * largest))
                    << name << " (" << t << ", " << c << ")";
    }
    // A 3 x 3 matrix member of V1 against the peer's (rows responses, columns shocks).
    void expectMember(const char *member, const std::string &name, double tol)
    {
        ObjectRef ref = var().evaluateDataMember(vstring(member));
        EXPECT_FALSE(errorPending()) << member << ": error " << errorCode();
        auto *actual = dynamic_cast<Matrix *>(ref.obj);
        ASSERT_NE(actual, nullptr) << member;
        const PeerMatrix &expected = peer.at(name);
        ASSERT_EQ(actual->rowCount(), 3);
        ASSERT_EQ(actual->columnCount(), 3);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_TRUE(nearStatsmodels(*actual->elementAddress(col, row), expected(row, col),
                                            tol, 1e-12))
                    << member << " (" << row << ", " << col << ")";
        ref.release();
    }

    std::map<std::string, PeerMatrix> peer;
    platform::TestClock clock{1700000000};
};

// Coefficients and standard errors of VAR(data).fit(2): the program's rows are y(-1), y(-2)
// of each variable and then C; statsmodels' A_l are equations x variables. 12 digits for the
// coefficients, the standard errors and the residual covariance (divided by T - k in both).
// The log likelihood differs by definition: @LOGL is the d.f.-adjusted one of the VAR's
// output, -T/2 (n ln 2 pi + ln det(E'E/(T - k)) + n), statsmodels' llf the maximum,
// -T/2 (n ln 2 pi + ln det(E'E/T) + n); so @LOGL = llf - T n/2 ln(T/(T - k)), 12 digits.
TEST_F(VarMacrodata, EstimatesAgreeWithStatsmodels)
{
    const VAR &v = var();
    ASSERT_EQ(v.observationCount, 200);
    ASSERT_EQ(v.coefficientCount, 7);
    for (int lag = 0; lag < 2; ++lag) {
        const PeerMatrix &coef = peer.at("coef_" + std::to_string(lag + 1));
        const PeerMatrix &se = peer.at("coef_se_" + std::to_string(lag + 1));
        for (int eq = 0; eq < 3; ++eq)
            for (int variable = 0; variable < 3; ++variable) {
                const int row = variable * 2 + lag;
                EXPECT_TRUE(nearStatsmodels(*v.coefficients->elementAddress(eq, row),
                                            coef(eq, variable), 1e-12, 1e-3))
                    << "lag " << lag + 1 << " eq " << eq << " variable " << variable;
                EXPECT_TRUE(nearStatsmodels(*v.coefficientSE->elementAddress(eq, row),
                                            se(eq, variable), 1e-12, 1e-3))
                    << "se lag " << lag + 1 << " eq " << eq << " variable " << variable;
            }
    }
    for (int eq = 0; eq < 3; ++eq) {
        EXPECT_TRUE(nearStatsmodels(*v.coefficients->elementAddress(eq, 6), peer.at("const")(0, eq),
                                    1e-12, 1e-3));
        EXPECT_TRUE(nearStatsmodels(*v.coefficientSE->elementAddress(eq, 6),
                                    peer.at("const_se")(0, eq), 1e-12, 1e-3));
        for (int other = 0; other <= eq; ++other)
            EXPECT_TRUE(nearStatsmodels(*v.residualCovariance->elementAddress(other, eq),
                                        peer.at("sigma")(eq, other), 1e-12, 1e-6))
                << eq << ", " << other;
    }
    ObjectRef logl = var().evaluateDataMember(vstring("@LOGL"));
    ASSERT_NE(logl.obj, nullptr) << errorCode();
    const double adjustment = 200.0 * 3.0 / 2.0 * std::log(200.0 / 193.0);
    EXPECT_TRUE(
        nearStatsmodels(numericValueOf(logl.obj), peer.at("llf")(0, 0) - adjustment, 1e-12, 1.0));
    logl.release();
}

// Responses with their asymptotic standard errors (se=a), period 1 of the program being
// statsmodels' period 0: orthogonalised (Cholesky of the residual covariance divided by T - k,
// statsmodels' P), unit impulses (statsmodels' irfs), and both accumulated. Responses to 12
// digits, standard errors to 10.
TEST_F(VarMacrodata, ResponsesAndAsymptoticErrorsAgreeWithStatsmodels)
{
    struct Case {
        const char *options;
        const char *responses;
        const char *errors;
    };
    const Case cases[] = {
        {"", "orth_irf", "orth_irf_se"},
        {",imp=unit", "irf", "irf_se"},
        {",a", "orth_cum", "orth_cum_se"},
        {",imp=unit,a", "cum", "cum_se"},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.responses);
        const std::string name = "M" + std::to_string(++serial);
        ASSERT_EQ(run(std::string("v1.impulse(10, t, se=a, matbys=") + name + c.options +
                      ") dlgdp dlcons dlinv"),
                  0);
        expectByPeriod(matrixNamed(name), c.responses, 1e-12);
        expectByPeriod(matrixNamed(name + "_SE"), c.errors, 1e-10);
    }
}

// Long-run responses (I - A_1 - A_2)^-1 P and their delta-method errors: @LRRSP and @LRRSPSE
// after a Cholesky and a unit impulse view against lr_effects, orth_lr_effects and
// lr_effect_stderr (12 and 10 digits). Under Cholesky statsmodels 0.13's lr_effect_stderr
// leaves out the 1/T of the factor's covariance term (its responses' and accumulated
// responses' errors have it), which makes its errors 2 to 6 times too large; the accumulated
// responses' errors of statsmodels at period 1000, which converge to the long-run ones, agree
// with the program's to 13 digits.
TEST_F(VarMacrodata, LongRunResponsesAgreeWithStatsmodels)
{
    ASSERT_EQ(run("v1.impulse(10, t) dlgdp"), 0);
    expectMember("@LRRSP", "orth_lr", 1e-12);
    expectMember("@LRRSPSE", "orth_lr_se_cum", 1e-12);
    ASSERT_EQ(run("v1.impulse(10, t, imp=unit) dlgdp"), 0);
    expectMember("@LRRSP", "lr", 1e-12);
    expectMember("@LRRSPSE", "lr_se", 1e-10);
}

// Forecast-error variance shares under the Cholesky order against fevd(10).decomp in percent.
TEST_F(VarMacrodata, VarianceDecompositionAgreesWithStatsmodels)
{
    ASSERT_EQ(run("v1.decomp(10, t, matbys=vd) dlgdp dlcons dlinv"), 0);
    expectByPeriod(matrixNamed("VD"), "fevd", 1e-11);
}

// Monte Carlo standard errors (se=mc, 2000 repetitions, seeded) over periods 0-5 against the
// asymptotic ones of statsmodels and against statsmodels' own Monte Carlo (irf_resim, 2000
// replications). The standard deviation of 2000 normal draws has a relative error of
// 1/sqrt(4000) = 1.6%; the program's Sigma draws have the mean Sigma T/(T - n - 1), 1% up.
// Periods 0-2 (responses linear or quadratic in the coefficients): each element within 7%
// (4 draw errors and the 1%) of the asymptotic value and within 9% of statsmodels' draws (two
// draw errors), the mean ratio of a period within 3.5%. Periods 3-5: the responses are cubic
// and higher in the coefficients, and the spread of such draws exceeds the delta method's:
// with the coefficients drawn from their asymptotic normal law and Sigma fixed, 20000 draws
// give 2-15% more than statsmodels' stderr at these periods, rising with the period; so each
// element lies between 0.95 and 1.25 times the asymptotic value, and each period's mean ratio
// is at least that of the period before less the draw error.
TEST_F(VarMacrodata, MonteCarloErrorsOverPeriodsZeroToFive)
{
    struct Case {
        const char *options;
        const char *asymptotic;
        const char *simulated;
    };
    const Case cases[] = {{"", "orth_irf_se", "mc_orth_irf_se"},
                          {",imp=unit", "irf_se", "mc_irf_se"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asymptotic);
        seedRandomGenerator(12345);
        ASSERT_EQ(run(std::string("v1.impulse(6, t, se=mc, rep=2000, matbys=mc") + c.options +
                      ") dlgdp dlcons dlinv"),
                  0);
        const Matrix *drawn = matrixNamed("MC_SE");
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(drawn->rowCount(), 6);
        const PeerMatrix &asymptotic = peer.at(c.asymptotic);
        const PeerMatrix &simulated = peer.at(c.simulated);
        double previousMean = 0.0;
        for (int t = 0; t < 6; ++t) {
            double sum = 0.0;
            int count = 0;
            for (int col = 0; col < 9; ++col) {
                const double value = *drawn->elementAddress(col, t);
                if (asymptotic(t, col) == 0.0) {
                    EXPECT_EQ(value, 0.0) << t << ", " << col;
                    continue;
                }
                const double ratio = value / asymptotic(t, col);
                sum += ratio;
                ++count;
                if (t <= 2) {
                    EXPECT_NEAR(ratio, 1.0, 0.07) << t << ", " << col;
                    EXPECT_NEAR(value / simulated(t, col), 1.0, 0.09) << t << ", " << col;
                } else {
                    EXPECT_GT(ratio, 0.95) << t << ", " << col;
                    EXPECT_LT(ratio, 1.25) << t << ", " << col;
                }
            }
            if (count == 0)
                continue;
            const double mean = sum / count;
            if (t <= 2)
                EXPECT_NEAR(mean, 1.0, 0.035) << t;
            EXPECT_GT(mean, previousMean - 0.02) << t;
            previousMean = mean;
        }
        ASSERT_EQ(run("delete mc mc_se"), 0);
    }
}

} // namespace
} // namespace zolvin
