// var_estimation_test.cpp: VAR estimation through the command road: the least squares against an
// exact rational reference and against the single-equation least squares, NIST's linear sets,
// the VAR and VAREST commands with their failures, the outcome the VAR takes, the @-members, the
// output table, MAKERESIDS and the inverse moments rebuilt for a VAR that lacks them.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/nist_linear.h"
#include "output/dense_table.h"
#include "output/table.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/vec_services.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include "var/johansen_spec.h"
#include <cmath>
#include <fstream>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// var/testdata/var_estimation_reference.py, from var_estimation_fixture.csv:
// `var v1.ls 1 2 y1 y2 y3`, exact rational least squares, T = 60, k = 7.
constexpr int referenceT = 60;
constexpr int referenceK = 7;
constexpr double referenceCoefficients[3][7] = {
    {0.226985368030672, 0.0442066454308223, 0.0378362108813945, -0.0639443085774645,
     -0.0728807213621954, 0.047072624629738, 0.567441160332669},
    {0.432325976901248, 0.0452550793532249, 0.41387830572851, -0.0383267404288165,
     0.121721607501801, 0.0262017014435928, -0.37161089820934},
    {-0.1471189804055, -0.00688289250344961, 0.0415602957885362, 0.0659131268319121,
     0.462725857244101, -0.235295721412116, 0.692899525853287},
};
constexpr double referenceStdErrors[3][7] = {
    {0.139061272280507, 0.154064189393449, 0.125674696313388, 0.119859141766661, 0.121883455718496,
     0.123973975385731, 0.194361958882095},
    {0.157527609564426, 0.17452280621794, 0.142363392541449, 0.13577557415741, 0.138068702449787,
     0.140436828100635, 0.220171829804605},
    {0.157026362205213, 0.173967480735753, 0.141910397191889, 0.135343541016171, 0.137629372654304,
     0.139989963011929, 0.219471250721563},
};
// Per equation: R2, adjusted R2, SSR, S.E., F, logL, AIC, SC, HQ, mean, S.D.
constexpr const char *equationMembers[] = {"@R2",   "@RBAR2",   "@SSR",   "@SE",
                                           "@F",    "@EQLOGL",  "@EQAIC", "@EQSC",
                                           "@EQHQ", "@MEANDEP", "@SDDEP"};
constexpr double referenceEquationStatistics[3][11] = {
    {0.0674837591489772, -0.0380841171737801, 42.1461885903682, 0.891746099222556,
     0.639245208861227, -74.540302789327, 2.71801009297757, 2.96235029190348, 2.81358497714432,
     0.742564483333333, 0.875235541426876},
    {0.34116210000712, 0.266576677366416, 54.0828132940728, 1.01016357067101, 4.57411231214151,
     -82.0214686661757, 2.96738228887252, 3.21172248779844, 3.06295717303928, 0.153224816666667,
     1.17954453947976},
    {0.194819951706273, 0.10366749340887, 53.7391816261755, 1.00694926542274, 2.13729783425735,
     -81.8302463659776, 2.96100821219925, 3.20534841112517, 3.05658309636601, 0.772410266666667,
     1.06358698911136},
};
constexpr double referenceSigma[3][3] = {
    {0.795211105478645, -0.00404684706668292, 0.202409657718918},
    {-0.00404684706668292, 1.02043043951081, 0.113392378896777},
    {0.202409657718918, 0.113392378896777, 1.01394682313539},
};
// det, logL, AIC, SC, HQ of the system.
constexpr double referenceDet = 0.770541115858791;
constexpr double referenceLogL = -247.589068084516;
constexpr double referenceAic = 8.95296893615053;
constexpr double referenceSc = 9.68598953292827;
constexpr double referenceHq = 9.2396935886508;

// Relative agreement to tol (absolute below 1).
::testing::AssertionResult near(double actual, double expected, double tol)
{
    const double scale = std::max(1.0, std::fabs(expected));
    if (std::fabs(actual - expected) <= tol * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

class VarEstimation : public ::testing::Test {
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

    // Runs a command; the code of the error it showed, 0 when none.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    // The same as a line of a running program.
    static int runInProgram(const std::string &text)
    {
        programState().programRunning = true;
        const int code = run(text);
        programState().programRunning = false;
        return code;
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    static VAR *varNamed(const char *name) { return asVAR(find(name)); }
    static series *seriesNamed(const char *name) { return dynamic_cast<series *>(find(name)); }
    // A new series of the values from observation 0 on.
    static void makeSeries(const std::string &name, const std::vector<double> &values)
    {
        ASSERT_EQ(run("series " + name), 0);
        series *made = seriesNamed(name.c_str());
        ASSERT_NE(made, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *made->elementAddress(0, static_cast<int>(obs)) = values[obs];
    }
    // Y1, Y2 and Y3 of var/testdata/var_estimation_fixture.csv.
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
        ASSERT_EQ(columns[0].size(), 62u);
        makeSeries("Y1", columns[0]);
        makeSeries("Y2", columns[1]);
        makeSeries("Y3", columns[2]);
    }
    // A scalar member's value; NA when the member fails (the error stays).
    static double member(object &obj, const std::string &text)
    {
        ObjectRef ref = obj.evaluateDataMember(vstring(std::string_view(text)));
        const auto *scalar = dynamic_cast<Scalar *>(ref.obj);
        const double value = scalar ? scalar->value() : naValue;
        ref.release();
        return value;
    }
    // The code of the error a member leaves (cleared), 0 when none.
    static int memberError(object &obj, const std::string &text)
    {
        ObjectRef ref = obj.evaluateDataMember(vstring(std::string_view(text)));
        ref.release();
        const int code = errorCode();
        clearError();
        return code;
    }
    // Element i (0-based) of a vector member; NA when it fails.
    static double vectorMember(object &obj, const char *text, int i)
    {
        ObjectRef ref = obj.evaluateDataMember(vstring(text));
        const auto *values = dynamic_cast<Matrix *>(ref.obj);
        double value = naValue;
        if (values && i < values->rowCount() * values->columnCount())
            value = values->rowCount() > 1 ? *values->elementAddress(0, i)
                                           : *values->elementAddress(i, 0);
        ref.release();
        return value;
    }
    static double at(const Matrix &m, int row, int column)
    {
        return *m.elementAddress(column, row);
    }

    platform::TestClock clock{1700000000};
};

TEST_F(VarEstimation, LeastSquaresMatchTheExactReference)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    VAR *var = varNamed("V1");
    ASSERT_NE(var, nullptr);
    ASSERT_EQ(var->estimated, 1);
    EXPECT_EQ(var->observationCount, referenceT);
    EXPECT_EQ(var->coefficientCount, referenceK);
    EXPECT_EQ(var->equationCount, 3);
    EXPECT_EQ(var->regressorNames, vstring("Y1(-1) Y1(-2) Y2(-1) Y2(-2) Y3(-1) Y3(-2) C "));
    EXPECT_EQ(var->estimationTime(), 1700000000);
    for (int eq = 0; eq < 3; ++eq) {
        for (int j = 0; j < referenceK; ++j) {
            EXPECT_TRUE(near(at(*var->coefficients, j, eq), referenceCoefficients[eq][j], 1e-12))
                << eq << "," << j;
            EXPECT_TRUE(near(at(*var->coefficientSE, j, eq), referenceStdErrors[eq][j], 1e-12))
                << eq << "," << j;
            EXPECT_TRUE(near(
                member(*var, "c(" + std::to_string(eq + 1) + "," + std::to_string(j + 1) + ")"),
                referenceCoefficients[eq][j], 1e-12));
        }
        for (int s = 0; s < 11; ++s)
            EXPECT_TRUE(near(
                member(*var, std::string(equationMembers[s]) + "(" + std::to_string(eq + 1) + ")"),
                referenceEquationStatistics[eq][s], 1e-10))
                << equationMembers[s] << "(" << eq + 1 << ")";
        for (int other = 0; other <= eq; ++other)
            EXPECT_TRUE(near(*var->residualCovariance->elementAddress(other, eq),
                             referenceSigma[eq][other], 1e-12));
    }
    EXPECT_TRUE(near(member(*var, "@detresid"), referenceDet, 1e-12));
    EXPECT_TRUE(near(member(*var, "@logl"), referenceLogL, 1e-10));
    EXPECT_TRUE(near(member(*var, "@aic"), referenceAic, 1e-10));
    EXPECT_TRUE(near(member(*var, "@sc"), referenceSc, 1e-10));
    EXPECT_TRUE(near(member(*var, "@schwarz"), referenceSc, 1e-10));
    EXPECT_TRUE(near(member(*var, "@hq"), referenceHq, 1e-10));
    EXPECT_EQ(member(*var, "@ncoef"), 21);
    EXPECT_EQ(member(*var, "@totalobs"), 180);
    EXPECT_EQ(member(*var, "@eqncoef(2)"), 7);
    EXPECT_EQ(member(*var, "@eqregobs(3)"), 60);
}

// Each equation of a VAR is the single-equation least squares of the same
// regression: coefficients, standard errors and R-squared agree to rounding.
TEST_F(VarEstimation, EveryEquationEqualsLeastSquaresOfTheEquation)
{
    ASSERT_EQ(run("series tr = @trend"), 0);
    ASSERT_EQ(run("var v1.ls 1 1 3 3 y1 y2 y3 @ c tr"), 0);
    VAR *var = varNamed("V1");
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->coefficientCount, 8);
    const char *names[] = {"Y1", "Y2", "Y3"};
    for (int eq = 0; eq < 3; ++eq) {
        const std::string name = "E" + std::to_string(eq + 1);
        ASSERT_EQ(run("equation " + name + ".ls " + names[eq] +
                      " y1(-1) y1(-3) y2(-1) y2(-3) y3(-1) y3(-3) c tr"),
                  0);
        object *equation = find(name.c_str());
        ASSERT_NE(equation, nullptr);
        for (int j = 0; j < 8; ++j) {
            const std::string index = "(" + std::to_string(j + 1) + ")";
            EXPECT_TRUE(
                near(at(*var->coefficients, j, eq), vectorMember(*equation, "@coefs", j), 1e-10))
                << name << index;
            EXPECT_TRUE(
                near(at(*var->coefficientSE, j, eq), vectorMember(*equation, "@stderrs", j), 1e-10))
                << name << index;
        }
        const std::string eqIndex = "(" + std::to_string(eq + 1) + ")";
        EXPECT_TRUE(near(member(*var, "@r2" + eqIndex), member(*equation, "@r2"), 1e-10));
        EXPECT_TRUE(near(member(*var, "@ssr" + eqIndex), member(*equation, "@ssr"), 1e-10));
        EXPECT_TRUE(near(member(*var, "@eqlogl" + eqIndex), member(*equation, "@logl"), 1e-10));
        EXPECT_EQ(member(*var, "@eqregobs" + eqIndex), member(*equation, "@regobs"));
    }
    // A VAR(1) of one variable is the regression of y on y(-1) and C.
    ASSERT_EQ(run("var v2.ls 1 1 y2"), 0);
    ASSERT_EQ(run("equation e9.ls y2 y2(-1) c"), 0);
    VAR *single = varNamed("V2");
    object *equation = find("E9");
    ASSERT_TRUE(single && equation);
    EXPECT_TRUE(near(member(*single, "c(1,1)"), vectorMember(*equation, "@coefs", 0), 1e-10));
    EXPECT_TRUE(near(member(*single, "c(1,2)"), vectorMember(*equation, "@coefs", 1), 1e-10));
    EXPECT_TRUE(
        near(at(*single->coefficientSE, 0, 0), vectorMember(*equation, "@stderrs", 0), 1e-10));
    EXPECT_TRUE(near(member(*single, "@f(1)"), member(*equation, "@f"), 1e-10));
}

// Samples whose observations do not follow one another (a hole, a missing
// observation of every variable) and one that starts late: every equation is still the least
// squares of its own regression over the same observations.
TEST_F(VarEstimation, SamplesWithGapsEqualLeastSquaresOfTheEquation)
{
    for (const char *name : {"Y1", "Y2", "Y3"})
        *seriesNamed(name)->elementAddress(0, 40) = naValue;
    const char *samples[] = {"smpl @all", "smpl 1 25 34 62", "smpl 10 62"};
    const char *names[] = {"Y1", "Y2", "Y3"};
    for (const char *smpl : samples) {
        ASSERT_EQ(run(smpl), 0);
        ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0) << smpl;
        VAR *var = varNamed("V1");
        ASSERT_NE(var, nullptr);
        for (int eq = 0; eq < 3; ++eq) {
            ASSERT_EQ(run(std::string("equation e1.ls ") + names[eq] +
                          " y1(-1) y1(-2) y2(-1) y2(-2) y3(-1) y3(-2) c"),
                      0);
            object *equation = find("E1");
            ASSERT_NE(equation, nullptr);
            EXPECT_EQ(var->observationCount, member(*equation, "@regobs")) << smpl;
            for (int j = 0; j < 7; ++j) {
                EXPECT_TRUE(near(at(*var->coefficients, j, eq),
                                 vectorMember(*equation, "@coefs", j), 1e-10))
                    << smpl << " " << names[eq] << " b" << j;
                EXPECT_TRUE(near(at(*var->coefficientSE, j, eq),
                                 vectorMember(*equation, "@stderrs", j), 1e-10))
                    << smpl << " " << names[eq] << " se" << j;
            }
            EXPECT_TRUE(near(member(*var, "@ssr(" + std::to_string(eq + 1) + ")"),
                             member(*equation, "@ssr"), 1e-10))
                << smpl << " " << names[eq];
        }
    }
    EXPECT_EQ(varNamed("V1")->observationCount, 50); // 10 to 62 less 41 to 43
}

// NIST's linear sets as exogenous-only VARs (lags "0 0") keep the digits the
// single-equation least squares keeps (equation/testdata/nist/least_squares_floors.csv).
TEST_F(VarEstimation, NistLinearSetsKeepTheLeastSquaresFloors)
{
    struct Case {
        const char *set;
        int powers; // x, x^2 ... up to this power (0: Longley's six columns)
        double coefficientFloor;
        double errorFloor;
    };
    const Case cases[] = {
        {"Norris", 1, 14.0, 13.9},
        {"Pontius", 2, 13.5, 13.9},
        {"Longley", 0, 14.3, 14.8},
    };
    for (const Case &c : cases) {
        const nist_testing::CertifiedLinearProblem problem =
            nist_testing::readCertifiedLinear(c.set);
        ASSERT_FALSE(problem.rows.empty()) << c.set;
        const int n = static_cast<int>(problem.rows.size());
        ASSERT_EQ(run("CREATE U " + std::to_string(n)), 0);
        std::vector<double> y;
        for (const auto &row : problem.rows)
            y.push_back(row[0]);
        makeSeries("Y", y);
        std::string regressors;
        const int columns = c.powers == 0 ? 6 : c.powers;
        for (int j = 1; j <= columns; ++j) {
            std::vector<double> x;
            for (const auto &row : problem.rows)
                x.push_back(c.powers == 0 ? row[static_cast<std::size_t>(j)] : std::pow(row[1], j));
            makeSeries("X" + std::to_string(j), x);
            regressors += " x" + std::to_string(j);
        }
        ASSERT_EQ(run("var v2.ls 0 0 y @ c" + regressors), 0) << c.set;
        VAR *var = varNamed("V2");
        ASSERT_NE(var, nullptr);
        ASSERT_EQ(var->coefficientCount, static_cast<int>(problem.beta.size()));
        for (std::size_t j = 0; j < problem.beta.size(); ++j) {
            const int row = static_cast<int>(j);
            EXPECT_GE(nist_testing::correctDigits(at(*var->coefficients, row, 0), problem.beta[j]),
                      c.coefficientFloor)
                << c.set << " b" << j;
            EXPECT_GE(nist_testing::correctDigits(at(*var->coefficientSE, row, 0), problem.se[j]),
                      c.errorFloor)
                << c.set << " se" << j;
        }
    }
}

// The command road: what each command makes, shows or refuses.
TEST_F(VarEstimation, CommandsDeclareEstimateAndRefuse)
{
    // VAR V1 only declares; VAR V1.LS estimates.
    ASSERT_EQ(run("var v1"), 0);
    ASSERT_NE(varNamed("V1"), nullptr);
    EXPECT_EQ(varNamed("V1")->estimated, 0);
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2"), 0);
    EXPECT_EQ(varNamed("V1")->estimated, 1);
    EXPECT_EQ(varNamed("V1")->currentViewCode(), 1);
    ASSERT_EQ(run("DO_ v1.ls 1 1 4 4 y1 y2"), 0);
    EXPECT_EQ(varNamed("V1")->coefficientCount, 5);
    EXPECT_EQ(varNamed("V1")->maxLag, 4);
    EXPECT_EQ(varNamed("V1")->observationCount, 58);
    // VAREST estimates an untitled VAR: nothing joins the workfile.
    ASSERT_EQ(run("varest 1 2 y1 y2"), 0);
    EXPECT_EQ(find("VAR01"), nullptr);

    struct Case {
        const char *command;
        bool inProgram;
        int error;
    };
    const Case cases[] = {
        {"var y1.ls 1 2 y1 y2", false, errWrongType},
        {"var v9.ls 1 2 2 3 y1 y2", false, errIllegalLagSpecification},
        {"var v9.ls 2 1 y1 y2", false, errIllegalLagSpecification},
        {"var v9.ls 1 2 3 y1", false, errIllegalLagSpecification},
        {"var v9.ls y1 y2", true, errIllegalLagSpecification},
        {"var v9.ls 1 2 @ c", true, errVarNoEndogenous},
        {"var v9.ls 1 2 y1 y1", false, errNearSingular},
        {"var v9.ls 1 2 y1 nosuch", true, errNotDefined},
        {"var v9.ec(3) 1 1 y1 y2", false, errCointegrationCount},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.inProgram ? runInProgram(c.command) : run(c.command), c.error) << c.command;
        EXPECT_EQ(varNamed("V9"), nullptr) << c.command << ": a failed command leaves no VAR";
    }
    // k = 10 and T = 10 (observations 4 to 13): error 29; T = 11 leaves one
    // degree of freedom.
    ASSERT_EQ(run("smpl 1 13"), 0);
    EXPECT_EQ(run("var v9.ls 1 3 y1 y2 y3"), errInsufficientObservations);
    ASSERT_EQ(run("smpl 1 14"), 0);
    EXPECT_EQ(run("var v9.ls 1 3 y1 y2 y3"), 0);
    ASSERT_NE(varNamed("V9"), nullptr);
    EXPECT_EQ(varNamed("V9")->observationCount, 11);
    EXPECT_EQ(varNamed("V9")->coefficientCount, 10);
    EXPECT_TRUE(std::isfinite(member(*varNamed("V9"), "@se(1)")));
}

TEST_F(VarEstimation, TooFewObservationsNameTheCoefficientCount)
{
    ASSERT_EQ(run("smpl 1 9"), 0);
    VAR var;
    const std::vector<vstring> options(20);
    (void)var.estimateFromCommand(0, vstring("1 3 Y1 Y2 Y3"), options);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorDetail(), vstring("to estimate 10 coefficients per equation in VAR."));
    clearError();
    // A group of 31 series is refused at estimation.
    std::string names;
    for (int i = 1; i <= 31; ++i)
        names += " z" + std::to_string(i);
    ASSERT_EQ(run("smpl @all"), 0);
    for (int i = 1; i <= 31; ++i)
        ASSERT_EQ(run("series z" + std::to_string(i) + " = y1 + " + std::to_string(i)), 0);
    ASSERT_EQ(run("group g31" + names), 0);
    EXPECT_EQ(run("var v9.ls 1 1 g31"), errTooManyVarEndogenous);
}

// A failed re-estimation leaves the VAR as it was: results, texts and
// cointegration settings.
TEST_F(VarEstimation, FailedReestimationKeepsTheEarlierVar)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    VAR *var = varNamed("V1");
    ASSERT_NE(var, nullptr);
    var->johansenSpec = std::make_unique<JohansenSpec>(var);
    var->johansenSpec->trendCase = 2;
    var->appendRestrictionText(vstring("B(1,1) = 1"), vstring("COINT"));
    const double before = at(*var->coefficients, 0, 0);
    const char *failing[] = {"DO_ v1.ls 1 2 2 3 y1 y2", "DO_ v1.ls 1 2 y1 y1",
                             "DO_ v1.ec(b, 2) 1 1 y1 y2"};
    for (const char *command : failing) {
        EXPECT_NE(run(command), 0) << command;
        ASSERT_EQ(var->estimated, 1) << command;
        EXPECT_EQ(at(*var->coefficients, 0, 0), before) << command;
        EXPECT_EQ(var->equationCount, 3);
        EXPECT_EQ(var->coefficientCount, 7);
        EXPECT_EQ(var->kind, 0);
        EXPECT_EQ(var->endogenousText, vstring("Y1 Y2 Y3 "));
        EXPECT_EQ(var->lagText, vstring("1 2 "));
        ASSERT_TRUE(var->johansenSpec);
        EXPECT_EQ(var->johansenSpec->trendCase, 2);
        ASSERT_TRUE(var->cointRestrictionText);
        EXPECT_TRUE(near(member(*var, "@logl"), referenceLogL, 1e-10));
    }
}

// Estimating never touches the results before it succeeds: after a failure
// the VAR holds the very matrices and impulse settings it held before (no
// copy was made and put back), whether the specification was new or its own
// (data that no longer estimate); only a successful outcome is taken.
TEST_F(VarEstimation, OnlyASuccessfulOutcomeReachesTheResults)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    VAR *var = varNamed("V1");
    ASSERT_NE(var, nullptr);
    var->impulseSettings = std::make_unique<ImpRsp>(*var, 0);
    const Matrix *coefficients = var->coefficients.get();
    const TriangularMatrix *covariance = var->residualCovariance.get();
    const ImpRsp *settings = var->impulseSettings.get();
    const std::int64_t stamp = var->estimatedAt;
    const auto unchanged = [&](const std::string &where) {
        EXPECT_EQ(var->estimated, 1) << where;
        EXPECT_EQ(var->coefficients.get(), coefficients) << where;
        EXPECT_EQ(var->residualCovariance.get(), covariance) << where;
        EXPECT_EQ(var->impulseSettings.get(), settings) << where;
        EXPECT_EQ(var->estimatedAt, stamp) << where;
        EXPECT_EQ(var->endogenousText, vstring("Y1 Y2 Y3 ")) << where;
        EXPECT_TRUE(near(member(*var, "@logl"), referenceLogL, 1e-10)) << where;
    };
    // New specifications that fail: an unknown series, more coefficients
    // than observations, more than 30 endogenous names.
    VarSpecification next = var->specification();
    next.endogenousText = vstring("Y1 NOSUCH");
    EXPECT_FALSE(var->estimateWith(next));
    EXPECT_NE(errorCode(), 0);
    clearError();
    unchanged("unknown series");
    next = var->specification();
    next.lagText = vstring("1 30");
    EXPECT_FALSE(var->estimateWith(next));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    unchanged("lags 1 to 30");
    std::string many;
    for (int i = 0; i < 31; ++i)
        many += i % 2 ? " Y1" : " Y2";
    EXPECT_NE(run("DO_ v1.ls 1 1" + many), 0);
    unchanged("31 names");
    // Its own specification over data that no longer estimate: Y2 is NA
    // from observation 5 on, leaving too few observations.
    ASSERT_EQ(run("series keep = y2"), 0);
    ASSERT_EQ(run("smpl 5 62"), 0);
    ASSERT_EQ(run("genr y2 = na"), 0);
    ASSERT_EQ(run("smpl @all"), 0);
    EXPECT_FALSE(var->estimate());
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    unchanged("own specification");
    ASSERT_EQ(run("genr y2 = keep"), 0);
    // An outcome without results, or one taken while an error is pending, is dropped.
    EXPECT_FALSE(var->acceptEstimation(VarEstimationOutcome{}));
    VarEstimationOutcome made;
    made.specification = var->specification();
    made.results = std::make_unique<VarEstimates>();
    setErrorCode(errInsufficientObservations);
    EXPECT_FALSE(var->acceptEstimation(std::move(made)));
    clearError();
    unchanged("dropped outcomes");
    // A success replaces the results and drops the settings of the old ones.
    EXPECT_TRUE(var->estimate());
    EXPECT_EQ(var->impulseSettings, nullptr);
    EXPECT_NE(var->coefficients.get(), nullptr);
    EXPECT_TRUE(near(member(*var, "@logl"), referenceLogL, 1e-10));
}

TEST_F(VarEstimation, MembersRefuseWhatTheyCannotAnswer)
{
    VAR *unestimated = nullptr;
    ASSERT_EQ(run("var v0"), 0);
    unestimated = varNamed("V0");
    ASSERT_NE(unestimated, nullptr);
    EXPECT_EQ(memberError(*unestimated, "@r2(1)"), errEstimatesInvalid);
    ObjectRef name = unestimated->evaluateDataMember(vstring("@name"));
    EXPECT_NE(name.obj, nullptr);
    name.release();
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    VAR &var = *varNamed("V1");
    struct Case {
        const char *member;
        int error;
    };
    const Case cases[] = {
        {"@r2", errInvalidEquationNumber},
        {"@r2(4)", errInvalidEquationNumber},
        {"@r2(0)", errInvalidEquationNumber},
        {"@eqncoef", errInvalidEquationNumber},
        {"@neqn(1)", errTakesNoEquationIndex},
        {"@logl(2)", errTakesNoEquationIndex},
        {"@neqn()", 0},
        {"@neqn", 0},
        {"a(1,1)", errOnlyInVec},
        {"b(1,1)", errOnlyInVec},
        {"c(1,7)", 0},
        {"c(1,8)", errInvalidIndex},
        {"c(4,1)", errInvalidIndex},
        {"c(0,1)", errInvalidIndex},
        {"@svarcvgtype", 0},
        {"@svaramat", errEstimatesInvalid},
        {"@cointvec", errEstimatesInvalid},
        {"@nosuch", errNotAMember},
        {"@impfact", 0},
        {"@lrrsp", 0},
        {"@ReSiDcOv", 0},
        {"@coefmat", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memberError(var, c.member), c.error) << c.member;
    EXPECT_EQ(member(var, "@neqn()"), 3);
    EXPECT_EQ(member(var, "@svarcvgtype"), 4);
    EXPECT_EQ(member(var, "c(1,7)"), at(*var.coefficients, 6, 0));
    // The subjects of the 635 errors name what is missing.
    ObjectRef ref = var.evaluateDataMember(vstring("@svaramat"));
    EXPECT_EQ(errorSubject(), "Structural VAR");
    clearError();
    ref = var.evaluateDataMember(vstring("@cointvec"));
    EXPECT_EQ(errorSubject(), "VEC");
    clearError();
    // The impulse factor of a VAR without impulse settings: n x n of NA.
    ref = var.evaluateDataMember(vstring("@impfact"));
    const auto *impulse = dynamic_cast<Matrix *>(ref.obj);
    ASSERT_NE(impulse, nullptr);
    EXPECT_EQ(impulse->rowCount(), 3);
    EXPECT_TRUE(isNA(at(*impulse, 2, 2)));
    ref.release();
}

// The system likelihood of many equations with small residual variances:
// the determinant underflows, its logarithm from the Cholesky pivots does not.
TEST_F(VarEstimation, LogLikelihoodSurvivesAnUnderflowingDeterminant)
{
    ASSERT_EQ(run("CREATE U 40"), 0);
    std::string names;
    std::uint64_t state = 12345;
    for (int v = 1; v <= 30; ++v) {
        std::vector<double> values;
        for (int obs = 0; obs < 40; ++obs) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            values.push_back(1e-6 * (static_cast<double>(state >> 11) / 9007199254740992.0));
        }
        makeSeries("Z" + std::to_string(v), values);
        names += " z" + std::to_string(v);
    }
    ASSERT_EQ(run("var v1.ls 0 0" + names), 0);
    VAR &var = *varNamed("V1");
    // Variances near 1e-13 / 12: ln D near 30 ln(8e-15), far below ln of the
    // smallest double; the determinant itself is 0.
    EXPECT_EQ(member(var, "@detresid"), 0.0);
    const double logL = member(var, "@logl");
    ASSERT_TRUE(std::isfinite(logL));
    // Independent check: det(1e12 Sigma) = 1e360 D does not underflow, so
    // ln D = ln det(1e12 Sigma) - 30 ln 1e12.
    TriangularMatrix scaled(*var.residualCovariance);
    for (int col = 0; col < 30; ++col)
        for (int row = col; row < 30; ++row)
            *scaled.elementAddress(col, row) *= 1e12;
    const double logD = std::log(scaled.determinant()) - 30 * std::log(1e12);
    const double expected = -(40 / 2.0) * (logD + 30 * std::log(2 * M_PI) + 30);
    EXPECT_TRUE(near(logL, expected, 1e-10));
    EXPECT_TRUE(std::isfinite(member(var, "@aic")));
}

TEST_F(VarEstimation, MakeResidsWritesResidualsOverTheSample)
{
    ASSERT_EQ(run("var v0"), 0);
    EXPECT_EQ(run("DO_ v0.makeresids"), errEstimatesInvalid);
    ASSERT_EQ(run("smpl 1 50"), 0);
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    ASSERT_EQ(run("smpl @all"), 0);
    ASSERT_EQ(runInProgram("DO_ v1.makeresids r1"), 0);
    // In a program without N= the group goes and the series stay.
    series *named = seriesNamed("R1");
    series *second = seriesNamed("RESID01");
    series *third = seriesNamed("RESID02");
    ASSERT_TRUE(named && second && third);
    VAR &var = *varNamed("V1");
    const series *sources[] = {seriesNamed("Y1"), seriesNamed("Y2"), seriesNamed("Y3")};
    series *targets[] = {named, second, third};
    for (int eq = 0; eq < 3; ++eq) {
        double ssr = 0;
        for (int obs = 2; obs < 50; ++obs) {
            double fitted = at(*var.coefficients, 6, eq);
            for (int v = 0; v < 3; ++v)
                for (int lag = 1; lag <= 2; ++lag)
                    fitted += at(*var.coefficients, v * 2 + lag - 1, eq) *
                              *sources[v]->elementAddress(0, obs - lag);
            const double e = *targets[eq]->elementAddress(0, obs);
            EXPECT_NEAR(e, *sources[eq]->elementAddress(0, obs) - fitted, 1e-12);
            ssr += e * e;
        }
        EXPECT_TRUE(near(ssr, member(var, "@ssr(" + std::to_string(eq + 1) + ")"), 1e-12));
        EXPECT_TRUE(isNA(*targets[eq]->elementAddress(0, 1)));
        EXPECT_TRUE(isNA(*targets[eq]->elementAddress(0, 50)));
    }
    // With N= the group keeps the name.
    ASSERT_EQ(runInProgram("DO_ v1.makeresids(n=gres)"), 0);
    auto *group = dynamic_cast<series_list *>(find("GRES"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 3);
    EXPECT_EQ(group->getMemberText(0), vstring("RESID03"));
}

// Residuals written over one of the VAR's own variables: every equation's
// residuals are those of the data as it was before the first one was written.
TEST_F(VarEstimation, MakeResidsOverItsOwnVariableKeepsTheOtherResiduals)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    ASSERT_EQ(runInProgram("DO_ v1.makeresids ra rb rc"), 0);
    ASSERT_EQ(runInProgram("DO_ v1.makeresids y1 rd re"), 0);
    const series *pairs[][2] = {{seriesNamed("RA"), seriesNamed("Y1")},
                                {seriesNamed("RB"), seriesNamed("RD")},
                                {seriesNamed("RC"), seriesNamed("RE")}};
    for (const auto &pair : pairs) {
        ASSERT_TRUE(pair[0] && pair[1]);
        for (int obs = 2; obs < 62; ++obs)
            EXPECT_EQ(*pair[0]->elementAddress(0, obs), *pair[1]->elementAddress(0, obs)) << obs;
    }
}

// A VAR without inverse moments (as read from an older record) rebuilds
// them from its data: the coefficient covariance is that of the estimation.
TEST_F(VarEstimation, InverseMomentsAreRebuiltFromTheData)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    VAR &var = *varNamed("V1");
    const std::unique_ptr<TriangularMatrix> estimated = var.equationCoefCovariance(0);
    ASSERT_TRUE(estimated);
    var.inverseMoments.reset();
    const std::unique_ptr<TriangularMatrix> rebuilt = var.equationCoefCovariance(0);
    ASSERT_TRUE(rebuilt) << errorMessageText().text();
    for (int col = 0; col < 7; ++col)
        for (int row = col; row < 7; ++row)
            EXPECT_TRUE(near(*rebuilt->elementAddress(col, row),
                             *estimated->elementAddress(col, row), 1e-14));
    // reference: se(1,1)^2 of the exact computation.
    EXPECT_TRUE(near(*rebuilt->elementAddress(0, 0),
                     referenceStdErrors[0][0] * referenceStdErrors[0][0], 1e-12));
}

// The lines of a table's text form.
std::vector<std::string> tableLines(Table &table)
{
    std::vector<std::string> lines;
    std::istringstream in(table.toDisplayText().toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of the cell in the column of the row whose column 0 is the label;
// empty when there is no such row or the cell is empty.
std::string rowCell(Table &table, const std::string &label, int column)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto text = table.cellText(0, row, false);
        if (!text || text->toStdString() != label)
            continue;
        const auto value = table.cellText(column, row, false);
        return value ? value->trimmed().toStdString() : std::string();
    }
    return std::string();
}

// A constant fitted by its own constant: one equation (no system block), k = 1
// (F is NA), a perfect fit (no likelihood rows) and a zero standard error
// ("[NA]" for its t-statistic). Written by hand from the layout: column 0 is
// 21 characters wide, column 1 12 (names and numbers centred in them); the
// test clock reads 14 Nov 2023 22:13 UTC.
TEST_F(VarEstimation, OutputOfAPerfectFitOfOneEquation)
{
    ASSERT_EQ(run("CREATE U 8"), 0);
    ASSERT_EQ(run("series k = 5"), 0);
    ASSERT_EQ(run("var v1.ls 0 0 k"), 0);
    std::unique_ptr<DenseTable> table(varNamed("V1")->makeOutputTable());
    ASSERT_TRUE(table);
    const std::vector<std::string> expected = {
        " Vector Autoregression Estimates",
        "=================================",
        " Vector Autoregression Estimates",
        " Date: 11/14/23   Time: 22:13",
        " Sample: 1 8",
        " Included observations: 8",
        " Standard errors in ( ) & t-statistics in [",
        "=================================",
        "                          K",
        "=================================",
        "          C            5.000000",
        "                       (0.00000)",
        "                      [   NA   ]",
        "=================================",
        " R-squared                NA",
        " Adj. R-squared           NA",
        " Sum sq. resids        0.000000",
        " S.E. equation         0.000000",
        " F-statistic              NA",
        " Log likelihood",
        " Akaike AIC",
        " Schwarz SC",
        " Mean dependent        5.000000",
        " S.D. dependent        0.000000",
        "=================================",
    };
    const std::vector<std::string> lines = tableLines(*table);
    ASSERT_GE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << "line " << i;
    EXPECT_EQ(rowCell(*table, " Determinant Residual Covariance", 2), "");
}

// The reference VAR's output: its numbers in the best-fit formats, the t-
// statistics in brackets and the system block in column 2.
TEST_F(VarEstimation, OutputShowsTheReferenceNumbers)
{
    ASSERT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
    std::unique_ptr<DenseTable> table(varNamed("V1")->makeOutputTable());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->title(), vstring(" Vector Autoregression Estimates"));
    EXPECT_EQ(table->columnCount(), 4);
    // var_estimation_reference.txt, to the printed digits.
    EXPECT_EQ(rowCell(*table, "Y1(-1)", 1), "0.226985");
    EXPECT_EQ(rowCell(*table, "Y1(-1)", 2), "0.432326");
    EXPECT_EQ(rowCell(*table, " R-squared", 1), "0.067484");
    EXPECT_EQ(rowCell(*table, " Adj. R-squared", 1), "-0.038084");
    EXPECT_EQ(rowCell(*table, " Sum sq. resids", 2), "54.08281");
    EXPECT_EQ(rowCell(*table, " F-statistic", 2), "4.574112");
    // -(60/2)(ln(54.0828.../60) + 2.837877) = -82.0214667...
    EXPECT_EQ(rowCell(*table, " Log likelihood", 2), "-82.02147");
    EXPECT_EQ(rowCell(*table, " Schwarz SC", 3), "3.205348");
    EXPECT_EQ(rowCell(*table, " Mean dependent", 3), "0.772410");
    EXPECT_EQ(rowCell(*table, " Determinant Residual Covariance", 2), "0.770541");
    EXPECT_EQ(rowCell(*table, " Log Likelihood (d.f. adjusted)", 2), "-247.5891");
    EXPECT_EQ(rowCell(*table, " Akaike Information Criteria", 2), "8.952969");
    EXPECT_EQ(rowCell(*table, " Schwarz Criteria", 2), "9.685990");
    EXPECT_EQ(rowCell(*table, " Log Likelihood", 2), "");
    // Coefficient 0.226985... over its standard error 0.139061...: 1.632267.
    const std::vector<std::string> lines = tableLines(*table);
    bool found = false;
    for (const std::string &line : lines)
        found = found || line.find("[ 1.63227]") != std::string::npos;
    EXPECT_TRUE(found);
}

// The cointegration layer's VEC services as a stand-in: the relations are
// fixed vectors (one column per relation, rows 1, -0.5, 0.25, ... over the
// levels Y1(-1), Y2(-1), ...), the dependent variables the endogenous series,
// the regressors the endogenous series at the listed lags and C.
class FixedVecServices final : public VecServices {
public:
    bool estimateVECCointegration(VARhandler &handler) override
    {
        const int n = handler.n;
        const int r = handler.spec.cointCount; // the specification being estimated
        auto relations = std::make_unique<VecRelationEstimates>();
        relations->cointVectors = std::make_unique<Matrix>(r, n);
        relations->cointVectorSE = std::make_unique<Matrix>(r, n);
        for (int c = 0; c < r; ++c)
            for (int i = 0; i < n; ++i)
                *relations->cointVectors->elementAddress(c, i) = i == c ? 1.0 : -0.5 / (i + c + 1);
        handler.relations = std::move(relations);
        ++estimations;
        return true;
    }
    bool buildVECLists(VARhandler &handler) override
    {
        handler.levels = std::make_unique<var_list>(44, handler.n);
        handler.regressors.clear();
        for (int i = 0; i < handler.endogenous.count(); ++i) {
            nobject *member = handler.endogenous.getMember(i);
            (void)handler.levels->insertMember(member, -1, false, -1, true);
            for (std::size_t pair = 0; pair + 1 < handler.lagPairs.size(); pair += 2)
                for (int lag = handler.lagPairs[pair]; lag <= handler.lagPairs[pair + 1]; ++lag)
                    (void)handler.regressors.insertMember(member, -lag, false, -1, true);
        }
        (void)handler.regressors.addSeriesByName(vstring("C"), false, true, -1, true, 0, false,
                                                 false, false, false);
        handler.dependent = &handler.endogenous;
        handler.k = handler.regressors.count();
        handler.results.coefficientCount = handler.k;
        handler.setUpSample();
        return !errorPending();
    }
    void writeCointegrationRestrictionSummary(VAR &, Table &, int &) override {}

    int estimations = 0;
};

TEST_F(VarEstimation, VecPutsItsCointegrationTermsFirst)
{
    FixedVecServices services;
    installVecServices(&services);
    // The stand-in's regressors are levels, so the lags 2 2 keep the terms
    // (combinations of the levels at lag 1) apart from them.
    ASSERT_EQ(run("var v2.ec(a, 2) 2 2 y1 y2 y3"), 0);
    VAR &apart = *varNamed("V2");
    EXPECT_EQ(apart.kind, 1);
    EXPECT_EQ(apart.trendCase, 3);
    EXPECT_EQ(apart.cointCount, 2);
    EXPECT_EQ(services.estimations, 1);
    EXPECT_EQ(apart.regressorNames, vstring("CointEq1 CointEq2 Y1(-2) Y2(-2) Y3(-2) C "));
    EXPECT_EQ(apart.coefficientCount, 6);
    // The VEC's first equation is the least squares of Y1 on the same terms
    // made by hand: CointEq1 = Y1(-1) - 0.25 Y2(-1) - Y3(-1) / 6 and so on.
    ASSERT_EQ(run("series ce1 = y1(-1) - 0.25 * y2(-1) - y3(-1) / 6"), 0);
    ASSERT_EQ(run("series ce2 = -0.25 * y1(-1) + y2(-1) - 0.125 * y3(-1)"), 0);
    ASSERT_EQ(run("equation e1.ls y1 ce1 ce2 y1(-2) y2(-2) y3(-2) c"), 0);
    object *equation = find("E1");
    ASSERT_NE(equation, nullptr);
    EXPECT_TRUE(near(member(apart, "a(1,1)"), vectorMember(*equation, "@coefs", 0), 1e-10));
    EXPECT_TRUE(near(member(apart, "a(1,2)"), vectorMember(*equation, "@coefs", 1), 1e-10));
    EXPECT_TRUE(near(member(apart, "c(1,1)"), vectorMember(*equation, "@coefs", 2), 1e-10));
    EXPECT_TRUE(near(member(apart, "b(2,1)"), -0.25, 1e-15));
    EXPECT_EQ(memberError(apart, "a(1,3)"), errInvalidIndex);
    EXPECT_EQ(memberError(apart, "b(3,1)"), errInvalidIndex);
    EXPECT_EQ(memberError(apart, "@lrrsp"), errMessageInSubject);
    // P = k n + r n, and + r in trend cases 1 and 4 (here case 3).
    const double T = apart.observationCount;
    const double logL = member(apart, "@logl");
    EXPECT_TRUE(near(member(apart, "@aic"), -2 * logL / T + 2.0 * (6 * 3 + 2 * 3) / T, 1e-12));
    ASSERT_EQ(run("DO_ v2.ec(b, 2) 2 2 y1 y2 y3"), 0);
    EXPECT_TRUE(near(member(apart, "@aic"),
                     -2 * member(apart, "@logl") / T + 2.0 * (6 * 3 + 2 * 3 + 2) / T, 1e-12));

    // r = 0 is accepted: no terms; r = n is error 92 and changes nothing.
    VAR plain;
    plain.setSpecification(vstring("Y1 Y2"), vstring("1 1"), 1, nullptr, 0, 0, nullptr);
    plain.estimate();
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(plain.regressorNames, vstring("Y1(-1) Y2(-1) C "));
    plain.setSpecification(vstring("Y1 Y2"), vstring("1 1"), 1, nullptr, 0, 2, nullptr);
    plain.estimate();
    EXPECT_EQ(errorCode(), errCointegrationCount);
    clearError();
    installVecServices(nullptr);
    EXPECT_EQ(run("var v3.ec 1 1 y1 y2"), errNotAvailable);
}

// The EC options: letters and a count read in order, MAXITER/M and CVG/C only
// with a value (a bare C is no convergence), the last of a repeated word
// counting, and values out of range taking the defaults.
TEST(VarEstimationOptions, EcOptionsSetTrendCountAndIterationSettings)
{
    struct Case {
        std::vector<const char *> items;
        int trendCase;
        int cointCount;
        int maxIterations;  // 0: the default
        double convergence; // 0: the default
    };
    const Case cases[] = {
        {{}, 0, 1, 0, 0},
        {{"A", "2"}, 3, 2, 0, 0},
        {{"B", "D"}, 1, 1, 0, 0},
        {{"E", "12"}, 2, 1, 0, 0}, // a count beyond 11 becomes 1
        {{"MAXITER=50", "CVG=0.001"}, 0, 1, 50, 0.001},
        {{"M=7", "C=1e-6"}, 0, 1, 7, 1e-6},
        {{"MAXITER=50", "MAXITER=60"}, 0, 1, 60, 0},
        {{"M=0", "CVG=-1"}, 0, 1, 0, 0}, // non-positive: the defaults
        {{"C"}, 0, 1, 0, 0},             // a bare C sets no convergence
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.empty() ? "none" : c.items.front());
        VAR var;
        std::vector<vstring> options(20);
        for (std::size_t i = 0; i < c.items.size(); ++i)
            options[i] = vstring(c.items[i]);
        VarSpecification next;
        next.kind = 1;
        var.parseEstimationOptions(next, options);
        // The options go into the specification only; the VAR is not touched.
        EXPECT_EQ(var.johansenSpec, nullptr);
        ASSERT_TRUE(next.vecSettings);
        const JohansenSpec defaults(&var);
        EXPECT_EQ(next.trendCase, c.trendCase);
        EXPECT_EQ(next.cointCount, c.cointCount);
        EXPECT_EQ(next.vecSettings->maxIterations,
                  c.maxIterations ? c.maxIterations : defaults.maxIterations);
        EXPECT_DOUBLE_EQ(next.vecSettings->convergence,
                         c.convergence ? c.convergence : defaults.convergence);
        EXPECT_EQ(next.vecSettings->restrict, 0); // RESTRICT needs a restriction text
    }
    // A VAR's options give no relation settings; a VEC's start from the VAR's own.
    VAR var;
    VarSpecification plain;
    var.parseEstimationOptions(plain, std::vector<vstring>{vstring("A"), vstring("M=5")});
    EXPECT_FALSE(plain.vecSettings);
    EXPECT_EQ(plain.trendCase, 0);
    var.johansenSpec = std::make_unique<JohansenSpec>(&var);
    var.johansenSpec->maxIterations = 321;
    var.johansenSpec->convergence = 0.25;
    var.appendRestrictionText(vstring("B(1,1)=1"), vstring("COINT"));
    VarSpecification next;
    next.kind = 1;
    var.parseEstimationOptions(next, std::vector<vstring>{vstring("CVG=0.5"), vstring("RESTRICT")});
    ASSERT_TRUE(next.vecSettings);
    EXPECT_EQ(next.vecSettings->maxIterations, 321);
    EXPECT_EQ(next.vecSettings->convergence, 0.5);
    EXPECT_EQ(next.vecSettings->restrict, 1);
    EXPECT_EQ(var.johansenSpec->convergence, 0.25);
    EXPECT_EQ(var.johansenSpec->restrict, 0);
}

} // namespace
} // namespace zolvin
