// var_impulse_test.cpp: impulse responses, variance decompositions, their settings, output
// matrices and long-run members on the VAR of var/testdata/var_estimation_fixture.csv, against
// statsmodels (var/testdata/var_statsmodels.csv) and, for the impulse types it lacks, the
// published formulas over statsmodels' VAR results (var/testdata/var_impulse_reference.csv).
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/views/graph_builder.h"
#include "numeric/matrix/matrix.h"
#include "numeric/misc/random.h"
#include "output/dense_table.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/var_test_support_internal.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

struct Reference {
    int rows = 0;
    int columns = 0;
    std::vector<double> values; // row by row
};

// The results of statsmodels (var_statsmodels.csv: Cholesky, unit, accumulated and
// reordered responses with their standard errors, decomposition, long run) and the published
// formulas over statsmodels' results for the impulse types it lacks (var_impulse_reference.csv: MLECHOL,
// NONORT, GEN, user matrices), by name.
std::map<std::string, Reference> loadReferences()
{
    std::map<std::string, Reference> cases;
    std::ifstream statsmodels(std::string(ZOLVIN_SOURCE_DIR) +
                              "/var/testdata/var_statsmodels.csv");
    std::ifstream byHand(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/var_impulse_reference.csv");
    std::stringstream in;
    in << statsmodels.rdbuf() << byHand.rdbuf();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string field;
        std::getline(fields, name, ',');
        Reference made;
        std::getline(fields, field, ',');
        made.rows = std::stoi(field);
        std::getline(fields, field, ',');
        made.columns = std::stoi(field);
        while (std::getline(fields, field, ','))
            made.values.push_back(std::stod(field));
        cases[name] = made;
    }
    return cases;
}

// Relative agreement to tol (absolute below 1).
::testing::AssertionResult nearImpulse(double actual, double expected, double tol)
{
    const double scale = std::max(1.0, std::fabs(expected));
    if (std::fabs(actual - expected) <= tol * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

class VarImpulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE U 62"), 0);
        loadFixture();
        ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
        references = loadReferences();
        ASSERT_FALSE(references.empty()) << "reference file missing";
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
        // Object commands run through DO_ in this session.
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
    static void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/var_estimation_fixture.csv");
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
        const char *names[] = {"Y1", "Y2", "Y3"};
        for (int v = 0; v < 3; ++v) {
            ASSERT_EQ(run(std::string("series ") + names[v]), 0);
            auto *made = dynamic_cast<series *>(find(names[v]));
            ASSERT_NE(made, nullptr);
            for (std::size_t obs = 0; obs < columns[v].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[v][obs];
        }
    }
    // A matrix of the workfile made from rows.
    static void makeMatrix(const std::string &name, const std::vector<std::vector<double>> &rows)
    {
        const int r = static_cast<int>(rows.size());
        const int c = static_cast<int>(rows[0].size());
        auto *made = new Matrix(c, r);
        ASSERT_TRUE(made->rename(vstring(std::string_view(name)), true, true));
        ASSERT_EQ(matrixNamed(name), made);
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j)
                *made->elementAddress(j, i) = rows[i][j];
    }
    // Every element of the matrix against the reference case.
    void expectMatrix(const Matrix *actual, const std::string &name, double tol = 1e-10)
    {
        ASSERT_NE(actual, nullptr) << name;
        const Reference &expected = references.at(name);
        ASSERT_EQ(actual->rowCount(), expected.rows) << name;
        ASSERT_EQ(actual->columnCount(), expected.columns) << name;
        for (int i = 0; i < expected.rows; ++i)
            for (int j = 0; j < expected.columns; ++j)
                EXPECT_TRUE(nearImpulse(
                    *actual->elementAddress(j, i),
                    expected.values[static_cast<std::size_t>(i) * expected.columns + j], tol))
                    << name << " (" << i << ", " << j << ")";
    }
    // A matrix member of V1 against the reference; the error code when it fails.
    void expectMember(const std::string &member, const std::string &name, double tol = 1e-10)
    {
        VAR *var = asVAR(find("V1"));
        ASSERT_NE(var, nullptr);
        ObjectRef ref = var->evaluateDataMember(vstring(std::string_view(member)));
        EXPECT_FALSE(errorPending()) << member << ": error " << errorCode();
        expectMatrix(dynamic_cast<Matrix *>(ref.obj), name, tol);
        ref.release();
    }
    static int memberError(const std::string &member)
    {
        VAR *var = asVAR(find("V1"));
        ObjectRef ref = var->evaluateDataMember(vstring(std::string_view(member)));
        ref.release();
        const int code = errorCode();
        clearError();
        return code;
    }

    std::map<std::string, Reference> references;
    platform::TestClock clock{1700000000};
};

TEST_F(VarImpulse, ResponsesOfEveryFactorizationMatchTheReference)
{
    makeMatrix("P3", {{1.0, 0.0, 0.0}, {0.5, 2.0, 0.0}, {-0.25, 0.5, 1.5}});
    makeMatrix("P1", {{1.0}, {-0.5}, {2.0}});
    struct Case {
        const char *options;
        const char *arguments;
        const char *reference;
    };
    const Case cases[] = {
        {"", "y1 y2 y3", "chol"},
        {",imp=chol", "y1 y2 y3 @ y1 y2 y3 @ y1 y2 y3", "chol"},
        {",imp=mlechol", "y1 y2 y3", "mlechol"},
        {",imp=unit", "y1 y2 y3", "unit"},
        {",imp=nonort", "y1 y2 y3", "nonort"},
        {",imp=gen", "y1 y2 y3", "gen"},
        {",imp=user,fname=p3", "y1 y2 y3", "user3"},
        {",imp=user,fname=p1", "y1 y2 y3", "user1"},
        {",a", "y1 y2 y3", "acc"},
        // The ordering y3 y1 y2, by names and by numbers: positions index the ordering.
        {"", "y1 y2 y3 @ y1 y2 y3 @ y3 y1 y2", "order312"},
        {"", "1 2 3 @ 1 @ 3 1 2", "order312"},
    };
    int serial = 0;
    for (const Case &c : cases) {
        const std::string name = "M" + std::to_string(++serial);
        ASSERT_EQ(
            run(std::string("v1.impulse(10, t, matbys=") + name + c.options + ") " + c.arguments),
            0)
            << c.options << " " << c.arguments;
        expectMatrix(matrixNamed(name), c.reference);
    }
    // A one-column user matrix gives one shock, labelled by the first variable.
    ASSERT_EQ(run("v1.impulse(10, t, imp=user, fname=p1) y1 y2 y3 @ y1 y2 y3"), 0);
    EXPECT_EQ(asVAR(find("V1"))->impulseSettings->shocksText.toStdString(), "Y1");
    // MATBYR holds the same numbers by response: column j*n + s = by-shock column s*n + j.
    ASSERT_EQ(run("v1.impulse(10, t, matbys=s, matbyr=r) y1"), 0);
    const Matrix *byShock = matrixNamed("S");
    const Matrix *byResponse = matrixNamed("R");
    ASSERT_NE(byShock, nullptr);
    ASSERT_NE(byResponse, nullptr);
    for (int t = 0; t < 10; ++t)
        for (int s = 0; s < 3; ++s)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(*byResponse->elementAddress(j * 3 + s, t),
                          *byShock->elementAddress(s * 3 + j, t));
    EXPECT_NE(byResponse->descriptionText().toStdString().find(
                  "Created by v1.impulse(matbyr=r,imp=chol)"),
              std::string::npos)
        << byResponse->descriptionText().toStdString();
    ASSERT_EQ(run("v1.impulse(10, t, a, imp=user, fname=p3, matbys=s2) y1"), 0);
    EXPECT_NE(matrixNamed("S2")->descriptionText().toStdString().find(
                  "Created by v1.impulse(matbys=s2,imp=user,fname=p3,a)"),
              std::string::npos);
}

TEST_F(VarImpulse, DecompositionSharesAndForecastErrors)
{
    ASSERT_EQ(run("v1.decomp(10, t, matbys=vd) y1 y2 y3"), 0);
    const Matrix *shares = matrixNamed("VD");
    expectMatrix(shares, "decomp");
    expectMatrix(matrixNamed("VD_FSE"), "decomp_fse");
    ASSERT_NE(shares, nullptr);
    for (int t = 0; t < 10; ++t)
        for (int j = 0; j < 3; ++j) {
            double total = 0;
            for (int s = 0; s < 3; ++s)
                total += *shares->elementAddress(s * 3 + j, t);
            EXPECT_NEAR(total, 100.0, 1e-10) << t << " " << j;
        }
    EXPECT_NE(matrixNamed("VD_FSE")->descriptionText().toStdString().find(
                  "Created by v1.decomp(matbys=vd,imp=chol)"),
              std::string::npos);
}

// A VAR(1) of one variable: the unit response at period h + 1 is phi^h, the
// accumulated one 1 + phi + ... + phi^h, and the long run 1/(1 - phi).
TEST_F(VarImpulse, OneVariableVarRespondsByPowersOfItsCoefficient)
{
    ASSERT_EQ(run("var v9.ls 1 1 y1"), 0);
    VAR *var = asVAR(find("V9"));
    ASSERT_NE(var, nullptr);
    const double phi = *var->coefficients->elementAddress(0, 0);
    ASSERT_EQ(run("v9.impulse(6, t, imp=unit, matbys=h1) y1"), 0);
    ASSERT_EQ(run("v9.impulse(6, t, imp=unit, a, matbys=h2) y1"), 0);
    double power = 1.0;
    double sum = 0.0;
    for (int t = 0; t < 6; ++t) {
        sum += power;
        EXPECT_NEAR(*matrixNamed("H1")->elementAddress(0, t), power, 1e-14);
        EXPECT_NEAR(*matrixNamed("H2")->elementAddress(0, t), sum, 1e-13);
        power *= phi;
    }
    ObjectRef ref = var->evaluateDataMember(vstring("@LRRSP"));
    ASSERT_NE(ref.obj, nullptr);
    EXPECT_NEAR(*dynamic_cast<Matrix *>(ref.obj)->elementAddress(0, 0), 1.0 / (1.0 - phi), 1e-13);
    ref.release();
}

TEST_F(VarImpulse, LongRunMembersFollowTheKeptSettings)
{
    // Before any impulse view the members are NA.
    {
        VAR *var = asVAR(find("V1"));
        ObjectRef ref = var->evaluateDataMember(vstring("@IMPFACT"));
        ASSERT_NE(ref.obj, nullptr);
        EXPECT_TRUE(isNA(*dynamic_cast<Matrix *>(ref.obj)->elementAddress(0, 0)));
        ref.release();
    }
    ASSERT_EQ(run("v1.impulse(10, t) y1"), 0);
    expectMember("@IMPFACT", "impfact");
    expectMember("@LRRSP", "lrrsp");
    expectMember("@LRRSPSE", "lrrspse_chol", 1e-10);
    ASSERT_EQ(run("v1.impulse(10, t, imp=unit) y1"), 0);
    expectMember("@LRRSP", "lrrsp_unit");
    expectMember("@LRRSPSE", "lrrspse_unit");
}

TEST_F(VarImpulse, SettingsAreClampedAndKeptOnlyAfterSuccess)
{
    VAR *var = asVAR(find("V1"));
    ASSERT_NE(var, nullptr);
    struct Case {
        const char *command;
        int periods;
        int repetitions;
    };
    const Case cases[] = {
        {"v1.impulse(1, t) y1", 2, 100},
        {"v1.impulse(5000, t) y1", 1000, 100},
        {"v1.impulse(4, t, rep=3) y1", 4, 10},
        {"v1.impulse(4, t, rep=40000) y1", 4, 32767},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run(c.command), 0) << c.command;
        ASSERT_NE(var->impulseSettings, nullptr);
        EXPECT_EQ(var->impulseSettings->periods, c.periods) << c.command;
        EXPECT_EQ(var->impulseSettings->repetitions, c.repetitions) << c.command;
    }
    // Options reset factorization, standard errors and accumulation.
    ASSERT_EQ(run("v1.impulse(4, t, a, imp=gen) y1"), 0);
    EXPECT_EQ(var->impulseSettings->factorization, 2);
    EXPECT_EQ(var->impulseSettings->accumulate, 1);
    ASSERT_EQ(run("v1.impulse(7, t) y2 @ y3"), 0);
    EXPECT_EQ(var->impulseSettings->factorization, 0);
    EXPECT_EQ(var->impulseSettings->accumulate, 0);
    EXPECT_EQ(var->impulseSettings->stdErrorKind, 0);
    EXPECT_EQ(var->impulseSettings->responsesText.toStdString(), "y2");
    // A failing view leaves the kept settings as they were.
    EXPECT_EQ(run("v1.impulse(9, t, a) y5"), 82);
    EXPECT_EQ(var->impulseSettings->periods, 7);
    EXPECT_EQ(var->impulseSettings->accumulate, 0);
    // Bootstrap standard errors are not in this version: error 400, settings kept.
    EXPECT_EQ(run("v1.impulse(9, t, se=boot) y1"), 400);
    EXPECT_EQ(var->impulseSettings->periods, 7);
}

// Analytic standard errors of every impulse type, accumulated responses and another
// ordering: Cholesky, unit, accumulated and reordered against statsmodels' stderr and
// cum_effect_stderr (10 digits reached), the other types against Luetkepohl's delta method
// over statsmodels' G, coefficient covariance and covariance of vech(Sigma) (the factor
// derivatives by central differences, hence 1e-8).
TEST_F(VarImpulse, AnalyticStandardErrorsOfEveryFactorizationMatchTheReference)
{
    makeMatrix("P3", {{1.0, 0.0, 0.0}, {0.5, 2.0, 0.0}, {-0.25, 0.5, 1.5}});
    makeMatrix("P1", {{1.0}, {-0.5}, {2.0}});
    struct Case {
        const char *options;
        const char *arguments;
        const char *reference;
    };
    const Case cases[] = {
        {"", "y1 y2 y3", "chol"},
        {",imp=mlechol", "y1 y2 y3", "mlechol"},
        {",imp=unit", "y1 y2 y3", "unit"},
        {",imp=unit,a", "y1 y2 y3", ""},
        {",imp=nonort", "y1 y2 y3", "nonort"},
        {",imp=gen", "y1 y2 y3", "gen"},
        {",imp=user,fname=p3", "y1 y2 y3", "user3"},
        {",imp=user,fname=p1", "y1 y2 y3", "user1"},
        {",a", "y1 y2 y3", "acc"},
        {"", "y1 y2 y3 @ y1 y2 y3 @ y3 y1 y2", "order312"},
    };
    int serial = 0;
    for (const Case &c : cases) {
        const std::string name = "E" + std::to_string(++serial);
        ASSERT_EQ(run(std::string("v1.impulse(10, t, se=a, matbys=") + name + c.options + ") " +
                      c.arguments),
                  0)
            << c.options << " " << c.arguments;
        if (*c.reference == 0)
            continue;
        expectMatrix(matrixNamed(name), c.reference);
        expectMatrix(matrixNamed(name + "_SE"), std::string(c.reference) + "_se", 1e-8);
    }
    const Matrix *unit = matrixNamed("E3_SE");
    const Matrix *unitAccumulated = matrixNamed("E4_SE");
    const Matrix *chol = matrixNamed("E1_SE");
    const Matrix *mle = matrixNamed("E2_SE");
    const Matrix *acc = matrixNamed("E9_SE");
    ASSERT_TRUE(unit && unitAccumulated && chol && mle && acc);
    for (int c = 0; c < 9; ++c) {
        // Unit impulses: 0 at period 0; the accumulated ones agree through period 2
        // (Phi_0 carries no coefficient) and differ after.
        EXPECT_EQ(*unit->elementAddress(c, 0), 0.0);
        EXPECT_EQ(*unitAccumulated->elementAddress(c, 0), 0.0);
        EXPECT_DOUBLE_EQ(*unitAccumulated->elementAddress(c, 1), *unit->elementAddress(c, 1));
        // Accumulated Cholesky starts where the plain one does.
        EXPECT_DOUBLE_EQ(*acc->elementAddress(c, 0), *chol->elementAddress(c, 0));
        // The rescaled Cholesky factor carries its scale into the standard errors.
        if (*chol->elementAddress(c, 0) != 0.0) {
            EXPECT_NEAR(*mle->elementAddress(c, 0) / *chol->elementAddress(c, 0),
                        std::sqrt((60.0 - 7.0) / 60.0), 1e-12);
        }
    }
    EXPECT_NE(unitAccumulated->descriptionText().toStdString().find("se=a"), std::string::npos);
    // Unit responses at period 2 are the lag-1 coefficients: their standard errors are
    // the VAR's own coefficient standard errors (row v L of equation j for j's response
    // to v: L = 2 listed lags).
    const Matrix *coefficientErrors = asVAR(find("V1"))->coefficientSE.get();
    ASSERT_NE(coefficientErrors, nullptr);
    for (int s = 0; s < 3; ++s)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(*unit->elementAddress(s * 3 + j, 1),
                        *coefficientErrors->elementAddress(j, s * 2), 1e-12)
                << s << " " << j;
}

// A lag text with a gap (listed lags 1 and 3): the Cholesky errors (row by row) and
// the MLECHOL ones (the whole delta method, factor c P with c = sqrt((T - k)/T)) must
// differ by c in every cell, so both routines read the second listed lag as lag 3.
TEST_F(VarImpulse, LagGapErrorsAgreeAcrossBothAnalyticRoutines)
{
    ASSERT_EQ(run("var vg.ls 1 1 3 3 y1 y2 y3"), 0);
    VAR *gap = asVAR(find("VG"));
    ASSERT_NE(gap, nullptr);
    const double T = gap->observationCount;
    const double scale = std::sqrt((T - gap->coefficientCount) / T);
    for (const char *ordering : {"y1 y2 y3", "y3 y1 y2"}) {
        run("delete g1 g1_se g2 g2_se");
        ASSERT_EQ(run(std::string("vg.impulse(8, t, se=a, matbys=g1) y1 y2 y3 @ y1 y2 y3 @ ") +
                      ordering),
                  0);
        ASSERT_EQ(run(std::string("vg.impulse(8, t, se=a, imp=mlechol, matbys=g2) y1 y2 y3 @ y1 "
                                  "y2 y3 @ ") +
                      ordering),
                  0);
        const Matrix *chol = matrixNamed("G1_SE");
        const Matrix *mle = matrixNamed("G2_SE");
        ASSERT_TRUE(chol && mle);
        int compared = 0;
        for (int t = 0; t < 8; ++t)
            for (int c = 0; c < 9; ++c) {
                const double a = *chol->elementAddress(c, t);
                if (a == 0.0) {
                    EXPECT_EQ(*mle->elementAddress(c, t), 0.0) << t << " " << c;
                    continue;
                }
                ++compared;
                EXPECT_NEAR(*mle->elementAddress(c, t) / a, scale, 1e-10)
                    << ordering << " " << t << " " << c;
            }
        EXPECT_EQ(compared, 8 * 9 - 3);
    }
}

// One variable: the period-0 standard error is sqrt(sigma / 2T); and a VAR without
// lags has standard errors only at period 0, on every analytic path.
TEST_F(VarImpulse, AnalyticStandardErrorsOfSmallVars)
{
    ASSERT_EQ(run("var v9.ls 1 1 y1"), 0);
    ASSERT_EQ(run("v9.impulse(5, t, se=a, matbys=o1) y1"), 0);
    VAR *one = asVAR(find("V9"));
    const double sigma = *one->residualCovariance->elementAddress(0, 0);
    const double T = one->observationCount;
    EXPECT_NEAR(*matrixNamed("O1_SE")->elementAddress(0, 0), std::sqrt(sigma / (2 * T)), 1e-14);
    EXPECT_GT(*matrixNamed("O1_SE")->elementAddress(0, 1), 0.0);
    ASSERT_EQ(run("var v0.ls 0 0 y1 y2"), 0);
    const char *options[] = {"", ",a", ",imp=unit", ",imp=gen", ",imp=nonort", ",imp=mlechol"};
    int serial = 0;
    for (const char *option : options) {
        const std::string name = "Z" + std::to_string(++serial);
        ASSERT_EQ(run(std::string("v0.impulse(4, t, se=a, matbys=") + name + option + ") y1 y2"),
                  0)
            << option;
        const Matrix *se = matrixNamed(name + "_SE");
        ASSERT_NE(se, nullptr);
        // Accumulated responses stay at the impact matrix, and so do their errors.
        const bool accumulated = std::string(option) == ",a";
        for (int c = 0; c < 4; ++c)
            for (int t = 1; t < 4; ++t)
                EXPECT_EQ(*se->elementAddress(c, t), accumulated ? *se->elementAddress(c, 0) : 0.0)
                    << option << " " << c << " " << t;
        if (std::string(option) != ",imp=unit") {
            EXPECT_GT(*se->elementAddress(0, 0), 0.0) << option;
        }
    }
}

// Monte Carlo: the seeded generator repeats its standard errors; with many
// repetitions they approach the analytic ones; a decomposition gets the errors of
// its shares; fewer than 10 repetitions run 10; fixed shocks of zero stay 0. On this
// short sample (T = 60) the later responses are small and the draws' spread exceeds
// the delta method's two- to threefold by period 5, so the statistical check of
// periods 0-5 against a peer runs on macrodata (var_macrodata_test.cpp).
TEST_F(VarImpulse, MonteCarloStandardErrors)
{
    ASSERT_EQ(run("v1.impulse(10, t, se=a, matbys=an) y1 y2 y3"), 0);
    seedRandomGenerator(12345);
    ASSERT_EQ(run("v1.impulse(10, t, se=mc, rep=2000, matbys=m1) y1 y2 y3"), 0);
    seedRandomGenerator(12345);
    ASSERT_EQ(run("v1.impulse(10, t, se=mc, rep=2000, matbys=m2) y1 y2 y3"), 0);
    const Matrix *analytic = matrixNamed("AN_SE");
    const Matrix *first = matrixNamed("M1_SE");
    const Matrix *second = matrixNamed("M2_SE");
    ASSERT_TRUE(analytic && first && second);
    expectMatrix(matrixNamed("M1"), "chol", 1e-12);
    for (int t = 0; t < 10; ++t)
        for (int c = 0; c < 9; ++c) {
            const double a = *analytic->elementAddress(c, t);
            const double m = *first->elementAddress(c, t);
            EXPECT_EQ(m, *second->elementAddress(c, t)) << t << " " << c;
            if (t == 0 && a != 0.0) {
                EXPECT_NEAR(m / a, 1.0, 0.1) << t << " " << c;
            } else if (a == 0.0) {
                EXPECT_EQ(m, 0.0) << t << " " << c;
            }
        }
    EXPECT_NE(first->descriptionText().toStdString().find("se=mc,rep=2000"), std::string::npos);
    // Unit responses at period 2 are the lag-1 coefficients: drawn with covariance
    // Sigma* (x) (X'X)^-1, E Sigma* = Sigma T / (T - n - 1) for Sigma* = W^-1, so their
    // standard deviation is the analytic one times sqrt(60 / 56), up to draw noise.
    ASSERT_EQ(run("v1.impulse(3, t, se=a, imp=unit, matbys=ua) y1 y2 y3"), 0);
    seedRandomGenerator(3);
    ASSERT_EQ(run("v1.impulse(3, t, se=mc, rep=4000, imp=unit, matbys=um) y1 y2 y3"), 0);
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(*matrixNamed("UM_SE")->elementAddress(c, 1) /
                        *matrixNamed("UA_SE")->elementAddress(c, 1),
                    std::sqrt(60.0 / 56.0), 0.035)
            << c;

    ASSERT_EQ(run("v1.decomp(10, t, se=mc, rep=1000, matbys=d1) y1 y2 y3"), 0);
    expectMatrix(matrixNamed("D1"), "decomp");
    const Matrix *shareErrors = matrixNamed("D1_SE");
    ASSERT_NE(shareErrors, nullptr);
    // The first variable's shares at period 1 are 100, 0, 0 in every draw (to the
    // rounding of the share's division).
    for (int s = 0; s < 3; ++s)
        EXPECT_NEAR(*shareErrors->elementAddress(s * 3, 0), 0.0, 1e-12) << s;
    for (int t = 1; t < 10; ++t)
        for (int c = 0; c < 9; ++c)
            EXPECT_GT(*shareErrors->elementAddress(c, t), 0.0) << t << " " << c;

    // rep=5 is raised to 10: the same draws as rep=10.
    seedRandomGenerator(7);
    ASSERT_EQ(run("v1.impulse(4, t, se=mc, rep=5, matbys=r5) y1 y2 y3"), 0);
    seedRandomGenerator(7);
    ASSERT_EQ(run("v1.impulse(4, t, se=mc, rep=10, matbys=r10) y1 y2 y3"), 0);
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(*matrixNamed("R5_SE")->elementAddress(c, t),
                      *matrixNamed("R10_SE")->elementAddress(c, t));

    // One user shock: the other shocks' responses are 0 in every draw.
    makeMatrix("P1", {{1.0}, {-0.5}, {2.0}});
    ASSERT_EQ(run("v1.impulse(4, t, se=mc, imp=user, fname=p1, matbys=u1) y1 y2 y3"), 0);
    for (int t = 0; t < 4; ++t)
        for (int c = 3; c < 9; ++c)
            EXPECT_EQ(*matrixNamed("U1_SE")->elementAddress(c, t), 0.0);
    EXPECT_GT(*matrixNamed("U1_SE")->elementAddress(0, 1), 0.0);
}

// Each Monte Carlo draw inverts its Wishart draw W and factors the inverse; both fail with
// error 15 "Near singular matrix" below the pivot ratio 1e-11. Y5 = Y1 + 0.5 Y1(-1) +
// 3e-6 Y3 leaves the two equations' residuals correlated so closely that the estimated
// covariance just passes (its point responses are made) while draws of W, whose pivot ratio
// scatters around the estimate's, fall below it: the simulation stops with error 15 and
// keeps nothing (no matrices, the earlier settings stay). With 4e-6 every draw passes.
TEST_F(VarImpulse, MonteCarloDrawStopsOnANearSingularDraw)
{
    ASSERT_EQ(run("series y5 = y1 + 0.5 * y1(-1) + 3e-6 * y3"), 0);
    ASSERT_EQ(run("var v8.ls 1 1 y1 y5"), 0);
    ASSERT_EQ(run("v8.impulse(4, t, matbys=p8) y1 y5"), 0);
    EXPECT_NE(matrixNamed("P8"), nullptr);
    seedRandomGenerator(5);
    EXPECT_EQ(run("v8.impulse(5, t, se=mc, rep=100, matbys=q8) y1 y5"), errNearSingular);
    EXPECT_EQ(matrixNamed("Q8"), nullptr);
    EXPECT_EQ(matrixNamed("Q8_SE"), nullptr);
    const VAR *var = asVAR(find("V8"));
    ASSERT_NE(var, nullptr);
    ASSERT_NE(var->impulseSettings, nullptr);
    EXPECT_EQ(var->impulseSettings->periods, 4);
    EXPECT_EQ(var->impulseSettings->stdErrorKind, 0);
    ASSERT_EQ(run("series y6 = y1 + 0.5 * y1(-1) + 4e-6 * y3"), 0);
    ASSERT_EQ(run("var v9.ls 1 1 y1 y6"), 0);
    seedRandomGenerator(5);
    EXPECT_EQ(run("v9.impulse(5, t, se=mc, rep=100, matbys=q9) y1 y6"), 0);
    EXPECT_NE(matrixNamed("Q9_SE"), nullptr);
}

// The estimates are bit-identical after simulations that end normally, by an
// error (a name already taken) and by a user break.
TEST_F(VarImpulse, MonteCarloLeavesTheEstimatesAlone)
{
    VAR *var = asVAR(find("V1"));
    ASSERT_NE(var, nullptr);
    const Matrix before = *var->coefficients;
    const auto same = [&] {
        for (int c = 0; c < before.columnCount(); ++c)
            for (int r = 0; r < before.rowCount(); ++r)
                if (std::memcmp(before.elementAddress(c, r), var->coefficients->elementAddress(c, r),
                                sizeof(double)) != 0)
                    return false;
        return true;
    };
    ASSERT_EQ(run("v1.impulse(6, t, se=mc, rep=50, a) y1 y2 y3"), 0);
    EXPECT_TRUE(same());
    ASSERT_EQ(run("v1.decomp(6, t, se=mc, rep=50) y1 y2 y3"), 0);
    EXPECT_TRUE(same());
    makeMatrix("TAKEN_SE", {{1}});
    EXPECT_EQ(run("v1.impulse(6, t, se=mc, rep=50, matbys=taken) y1 y2 y3"), errAlreadyExists);
    EXPECT_TRUE(same());
    platform::requestBreak();
    EXPECT_EQ(run("v1.impulse(6, t, se=mc, rep=50) y1 y2 y3"), errUserBreak);
    EXPECT_TRUE(same());
    platform::takeBreakRequest();
    EXPECT_EQ(run("v1.impulse(6, t, se=boot) y1"), errNotImplemented);
}

TEST_F(VarImpulse, BadSettingsAreRefused)
{
    makeMatrix("P23", {{1, 0, 0}, {0, 1, 0}});
    makeMatrix("TAKEN", {{1}});
    makeMatrix("USED_SE", {{1}});
    makeMatrix("USED_FSE", {{1}});
    struct Case {
        const char *command;
        int code;
    };
    const Case cases[] = {
        {"v1.decomp(10, t, imp=gen) y1", 998},
        {"v1.impulse(10, t) y1 @ y1 @ y1 y1 y2", 81},
        {"v1.impulse(10, t) y1 @ y1 @ y1 y2", 81},
        {"v1.impulse(10, t) y1 @ y1 @ 1 2 4", 81},
        {"v1.impulse(10, t) y1 y7", 82},
        {"v1.impulse(10, t) y1 @ 4", 82},
        {"v1.impulse(10, t, imp=user, fname=nothere) y1", 182},
        {"v1.impulse(10, t, imp=user) y1", 998},
        {"v1.impulse(10, t, imp=user, fname=p23) y1", 998},
        {"v1.impulse(10, t, imp=struct) y1", 635},
        {"v1.impulse(10, t, matbys=taken) y1", 8},
        // The companions of an output name are checked before anything is made.
        {"v1.impulse(10, t, se=a, matbys=used) y1", 8},
        {"v1.decomp(10, t, matbyr=used) y1", 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.command), c.code) << c.command;
    EXPECT_EQ(find("USED"), nullptr);
    EXPECT_EQ(matrixNamed("TAKEN")->rowCount(), 1);
    // A name longer than 12 characters is refused (error 17), never cut to
    // another name: the matrix of its first 12 characters is left alone, and
    // none is made once that name is free.
    makeMatrix("IRF13CHARNAM", {{1}});
    EXPECT_EQ(run("v1.impulse(10, t, matbyr=irf13charname1) y1"), 17);
    EXPECT_EQ(matrixNamed("IRF13CHARNAM")->rowCount(), 1);
    ASSERT_EQ(run("delete irf13charnam"), 0);
    EXPECT_EQ(run("v1.impulse(10, t, matbyr=irf13charname1) y1"), 17);
    EXPECT_EQ(find("IRF13CHARNAM"), nullptr);
    ASSERT_EQ(run("v1.impulse(10, t, matbyr=irf13charnam) y1"), 0);
    ASSERT_NE(matrixNamed("IRF13CHARNAM"), nullptr);
    EXPECT_EQ(matrixNamed("IRF13CHARNAM")->rowCount(), 10);
}

TEST_F(VarImpulse, TablesLayTheListsOut)
{
    VAR *var = asVAR(find("V1"));
    ASSERT_NE(var, nullptr);
    struct Case {
        const char *arguments;
        int mode;
        const char *title;
        int columns;
    };
    const Case cases[] = {
        {"y1 @ y2", 0, "Effect of Cholesky (d.f. adjusted) One S.D. Y2 Innovation on Y1", 2},
        {"y1 y2 @ y1", 0, "Effect of Cholesky (d.f. adjusted) One S.D. Y1 Innovation", 3},
        {"y2 @ y1 y2", 0, "Response of Y2 to Cholesky (d.f. adjusted) One S.D. Innovations", 3},
        {"y1 y2 @ y1 y2", 0, "Impulse Response to Cholesky (d.f. adjusted) One S.D. Innovations",
         3},
        {"y1", 1, "Variance Decomposition of Y1", 5},
        {"y1 y3", 1, "Variance Decomposition", 5},
    };
    for (const Case &c : cases) {
        const vstring options[] = {vstring("4"), vstring("T")};
        std::unique_ptr<viewObject> view(
            var->makeImpulseView(vstring(c.arguments), options, c.mode));
        ASSERT_NE(view, nullptr) << c.arguments << " error " << errorCode();
        auto *table = dynamic_cast<DenseTable *>(view.get());
        ASSERT_NE(table, nullptr);
        const std::string text = view->textForm(true).toStdString();
        const std::string firstLine = text.substr(0, text.find('\n'));
        EXPECT_EQ(firstLine.substr(firstLine.find_first_not_of(' ')), c.title) << text;
        EXPECT_EQ(table->columnCount(), c.columns) << c.arguments;
        EXPECT_NE(text.find(" Cholesky Ordering: Y1 Y2 Y3"), std::string::npos);
        if (c.mode == 1)
            EXPECT_NE(text.find("S.E."), std::string::npos);
    }
}

// The graphs go through the graph builder (the recorder here): panels per response and
// shock or one graph per response, their data the kept responses, titles, legends and axes.
TEST_F(VarImpulse, GraphsShowTheKeptResponses)
{
    const std::string plusMinus = "\u00b1 2 S.E.";
    const auto column = [](const Matrix *m, int c) {
        std::vector<double> values(m->column(c).begin(), m->column(c).end());
        return values;
    };
    const auto text = [](const RecordedGraph &g, std::size_t k) {
        return k < g.titles.size() ? g.titles[k].first.toStdString() : std::string();
    };
    const auto hasOption = [](const RecordedGraph &g, int code, int value) {
        return std::find(g.options.begin(), g.options.end(), std::make_pair(code, value)) !=
               g.options.end();
    };

    // Multiple panels: one per response and shock, responses first; a response's panels
    // share the left axis from their smallest to their largest value.
    graphRecorder().clear();
    ASSERT_EQ(run("v1.impulse(10, m, matbys=m9) y1 y2 y3 @ y1 y2 y3"), 0);
    const Matrix *m9 = matrixNamed("M9");
    ASSERT_NE(m9, nullptr);
    {
        const std::vector<RecordedGraph> &g = graphRecorder().graphs();
        ASSERT_EQ(g.size(), 10u);
        EXPECT_TRUE(g[0].multiple);
        EXPECT_TRUE(g[0].finished);
        EXPECT_EQ(text(g[0], 0), "Response to Cholesky One S.D. Innovations");
        EXPECT_EQ(g[0].titles[0].second, 18.0);
        const char *names[] = {"Y1", "Y2", "Y3"};
        for (int x = 0; x < 3; ++x) {
            double low = 1e30, high = -1e30;
            for (int s = 0; s < 3; ++s) {
                const std::vector<double> values = column(m9, s * 3 + x);
                low = std::min(low, *std::min_element(values.begin(), values.end()));
                high = std::max(high, *std::max_element(values.begin(), values.end()));
            }
            for (int s = 0; s < 3; ++s) {
                const RecordedGraph &panel = g[static_cast<std::size_t>(1 + x * 3 + s)];
                EXPECT_EQ(panel.graphType, 16);
                EXPECT_EQ(panel.parent, 0);
                EXPECT_EQ(panel.first, 0);
                EXPECT_EQ(panel.last, 9);
                ASSERT_EQ(panel.values.size(), 1u);
                EXPECT_EQ(panel.values[0], column(m9, s * 3 + x));
                EXPECT_EQ(text(panel, 0),
                          std::string("Response of ") + names[x] + " to " + names[s]);
                EXPECT_EQ(panel.titles[0].second, 14.0);
                ASSERT_EQ(panel.legends.size(), 1u);
                EXPECT_EQ(panel.legends[0].second.toStdString(), names[s]);
                EXPECT_TRUE(hasOption(panel, 13, 0));
                EXPECT_TRUE(panel.axes[0].zeroLine);
                EXPECT_EQ(panel.axes[0].scale, 0);
                EXPECT_EQ(panel.axes[0].rangeMode, 3);
                EXPECT_EQ(panel.axes[0].low, static_cast<double>(static_cast<float>(low)));
                EXPECT_EQ(panel.axes[0].high, static_cast<double>(static_cast<float>(high)));
            }
        }
    }

    // Title sizes by the number of panels; combined graphs of more than 10 shocks fall back
    // to panels; a decomposition's panels and top graph have their own titles.
    struct Sizes {
        const char *command;
        std::size_t graphs;
        double panelSize;
        double topSize;
        const char *topTitle;
        const char *firstPanelTitle;
    };
    const Sizes sizes[] = {
        {"v1.impulse(4, m) y1 y2 y3 y1 @ y1 y2 y3 y1", 17, 18, 22,
         "Response to Cholesky One S.D. Innovations", "Response of Y1 to Y1"},
        {"v1.impulse(4, g, a) y2 @ y1 y2 y3 y1 y2 y3 y1 y2 y3 y1 y2", 12, 18, 22,
         "Accumulated Response to Cholesky One S.D. Innovations",
         "Accumulated Response of Y2 to Y1"},
        {"v1.impulse(4, m, imp=unit) y1 @ y1 y2", 3, 14, 18,
         "Response to Nonfactorized One Unit Innovations", "Response of Y1 to Y1"},
        // A decomposition splits among every shock.
        {"v1.decomp(4, m) y3", 4, 14, 18, "Variance Decomposition",
         "Percent Y3 variance due to Y1"},
    };
    for (const Sizes &c : sizes) {
        graphRecorder().clear();
        ASSERT_EQ(run(c.command), 0) << c.command;
        const std::vector<RecordedGraph> &g = graphRecorder().graphs();
        ASSERT_EQ(g.size(), c.graphs) << c.command;
        EXPECT_EQ(text(g[0], 0), c.topTitle) << c.command;
        EXPECT_EQ(g[0].titles[0].second, c.topSize) << c.command;
        EXPECT_EQ(text(g[1], 0), c.firstPanelTitle) << c.command;
        EXPECT_EQ(g[1].titles[0].second, c.panelSize) << c.command;
    }

    // Combined: one graph per response with a line per shock, under a multiple graph.
    graphRecorder().clear();
    ASSERT_EQ(run("v1.impulse(10, g, matbys=c9) y1 y2 @ y1 y3"), 0);
    const Matrix *c9 = matrixNamed("C9");
    {
        const std::vector<RecordedGraph> &g = graphRecorder().graphs();
        ASSERT_EQ(g.size(), 3u);
        EXPECT_TRUE(g[0].multiple);
        EXPECT_TRUE(g[0].titles.empty());
        for (int x = 0; x < 2; ++x) {
            const RecordedGraph &graph = g[static_cast<std::size_t>(1 + x)];
            ASSERT_EQ(graph.values.size(), 2u);
            EXPECT_EQ(graph.values[0], column(c9, 0 * 3 + x));
            EXPECT_EQ(graph.values[1], column(c9, 2 * 3 + x));
            EXPECT_EQ(text(graph, 0), std::string("Response of Y") + char('1' + x) +
                                          " to Cholesky\r\nOne S.D. Innovations");
            EXPECT_EQ(graph.titles[0].second, 14.0);
            ASSERT_EQ(graph.legends.size(), 2u);
            EXPECT_EQ(graph.legends[1].second.toStdString(), "Y3");
            EXPECT_FALSE(hasOption(graph, 13, 0));
        }
    }

    // One response and one shock with standard errors: the top graph itself, the value and
    // the bands 2 S.E. on either side, one legend entry for both bands.
    graphRecorder().clear();
    ASSERT_EQ(run("v1.impulse(6, m, se=a, matbys=b1) y2 @ y1"), 0);
    const Matrix *b1 = matrixNamed("B1");
    const Matrix *b1se = matrixNamed("B1_SE");
    ASSERT_NE(b1se, nullptr);
    {
        const std::vector<RecordedGraph> &g = graphRecorder().graphs();
        ASSERT_EQ(g.size(), 1u);
        const RecordedGraph &graph = g[0];
        EXPECT_FALSE(graph.multiple);
        EXPECT_EQ(graph.parent, -1);
        EXPECT_TRUE(graph.finished);
        ASSERT_EQ(graph.values.size(), 3u);
        for (int t = 0; t < 6; ++t) {
            const double v = b1->column(1)[t];
            const double e = b1se->column(1)[t];
            EXPECT_EQ(graph.values[0][t], v);
            EXPECT_EQ(graph.values[1][t], v + 2 * e);
            EXPECT_EQ(graph.values[2][t], v - 2 * e);
        }
        EXPECT_EQ(text(graph, 0), "Response of Y2 to Cholesky\r\nOne S.D. Y1 Innovation");
        EXPECT_EQ(graph.titles[0].second, 12.0);
        EXPECT_TRUE(hasOption(graph, 13, 0));
        EXPECT_TRUE(hasOption(graph, 6, -1));
        std::vector<std::pair<int, std::string>> legends;
        for (const auto &[index, legend] : graph.legends)
            legends.emplace_back(index, legend.toStdString());
        EXPECT_EQ(legends,
                  (std::vector<std::pair<int, std::string>>{{0, "Y1"}, {1, plusMinus}, {2, ""}}));
        ASSERT_EQ(graph.styles.size(), 3u);
        EXPECT_EQ(graph.styles[0].colorEntry, 0);
        EXPECT_EQ(graph.styles[1].colorEntry, 1);
        EXPECT_EQ(graph.styles[2].colorEntry, 1);
    }

    // Panels with standard errors: the shared axis reaches the bands; the top title ends
    // with the bands' text.
    graphRecorder().clear();
    ASSERT_EQ(run("v1.impulse(6, m, se=a, matbys=b2) y3 @ y1 y2"), 0);
    {
        const Matrix *b2 = matrixNamed("B2");
        const Matrix *b2se = matrixNamed("B2_SE");
        ASSERT_NE(b2se, nullptr);
        const std::vector<RecordedGraph> &g = graphRecorder().graphs();
        ASSERT_EQ(g.size(), 3u);
        EXPECT_EQ(text(g[0], 0), "Response to Cholesky One S.D. Innovations " + plusMinus);
        float low = 1e30f, high = -1e30f;
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 6; ++t) {
                const double v = b2->column(s * 3 + 2)[t];
                const double e = b2se->column(s * 3 + 2)[t];
                low = std::min(low, static_cast<float>(v - 2 * e));
                high = std::max(high, static_cast<float>(v + 2 * e));
            }
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(g[static_cast<std::size_t>(1 + s)].values.size(), 3u);
            EXPECT_EQ(g[static_cast<std::size_t>(1 + s)].axes[0].low, low);
            EXPECT_EQ(g[static_cast<std::size_t>(1 + s)].axes[0].high, high);
        }
    }
}

// A VEC responds through its levels form: the unit responses at period h + 1
// are the top-left block of the levels companion matrix to the power h.
TEST_F(VarImpulse, VecRespondsThroughItsLevelsForm)
{
    auto *vec = new VAR();
    var_testing::fillEstimatedVec(*vec);
    ASSERT_TRUE(vec->rename(vstring("VE"), true, true));
    ASSERT_EQ(run("DO_ ve.impulse(5, t, imp=unit, se=a, matbys=vm) x z @ x z"), 0);
    const Matrix *responses = matrixNamed("VM");
    ASSERT_NE(responses, nullptr);
    EXPECT_EQ(find("VM_SE"), nullptr); // a VEC shows no standard errors
    Matrix companion(1, 1);
    vec->vecCompanionMatrix(companion);
    const int m = companion.rowCount();
    ASSERT_EQ(m, 4); // two variables, one difference lag: two levels lags
    std::vector<double> power(static_cast<std::size_t>(m * m), 0.0);
    for (int i = 0; i < m; ++i)
        power[static_cast<std::size_t>(i * m + i)] = 1.0;
    for (int t = 0; t < 5; ++t) {
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(*responses->elementAddress(s * 2 + j, t),
                            power[static_cast<std::size_t>(j * m + s)], 1e-13)
                    << t << " " << s << " " << j;
        std::vector<double> next(power.size(), 0.0);
        for (int i = 0; i < m; ++i)
            for (int k = 0; k < m; ++k)
                for (int j = 0; j < m; ++j)
                    next[static_cast<std::size_t>(i * m + j)] +=
                        *companion.elementAddress(k, i) *
                        power[static_cast<std::size_t>(k * m + j)];
        power = next;
    }
    ASSERT_EQ(memberError("@LRRSP"), 0); // V1 is a VAR
    ObjectRef ref = vec->evaluateDataMember(vstring("@LRRSP"));
    ref.release();
    EXPECT_EQ(errorCode(), 998);
    clearError();
}

TEST_F(VarImpulse, WorkEstimateGrowsWithSimulatedErrors)
{
    VAR *var = asVAR(find("V1"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->impulseWorkEstimate(), 0); // no kept settings
    ASSERT_EQ(run("v1.impulse(10, t) y1"), 0);
    struct Case {
        int kind;
        int periods;
        int repetitions;
        int estimate;
    };
    // n*n*k*H = 9 * 7 * H before the factor of the kind.
    const Case cases[] = {
        {0, 1000, 100, 0},  {1, 1000, 100, 35},      {2, 1000, 100, 350},
        {3, 1000, 35, 105}, {2, 1000, 32767, 30000},
    };
    for (const Case &c : cases) {
        var->impulseSettings->stdErrorKind = c.kind;
        var->impulseSettings->periods = c.periods;
        var->impulseSettings->repetitions = c.repetitions;
        EXPECT_EQ(var->impulseWorkEstimate(), c.estimate) << c.kind << " " << c.repetitions;
    }
}

} // namespace
} // namespace zolvin
