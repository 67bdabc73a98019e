// vec_estimation_test.cpp: the vector error-correction model of the Danish money data (Johansen
// and Juselius 1990) through `v.ec`, against statsmodels' VECM (testdata/
// vec_denmark_statsmodels.py) and urca's ca.jo (testdata/denmark_cajo.R): the relations, the
// adjustment and short-run coefficients with their standard errors, the log likelihood and the
// impulse responses; the outcome of the relation estimation, its failures, the output table
// against hand-written files, and the relation graph and series.
#include "var/coint/johansen.h"

#include "var/coint/johansen_peer_testing_internal.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_services.h"
#include "equation/views/graph_builder.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "numeric/misc/random.h"
#include "output/dense_table.h"
#include "output/output_services.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/johansen_spec.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/vec_services.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin::vec_estimation_testing {
namespace {

const std::string testdata = std::string(ZOLVIN_SOURCE_DIR) + "/var/coint/testdata/";

// statsmodels' figures, keyed by (case, rank, quantity), as (row, col) -> value.
using PeerMatrix = std::map<std::pair<int, int>, double>;
using PeerFigures = std::map<std::tuple<std::string, int, std::string>, PeerMatrix>;

const PeerFigures &statsmodels()
{
    static const PeerFigures figures = [] {
        PeerFigures read;
        std::ifstream in(testdata + "vec_denmark_statsmodels.csv");
        std::string line;
        std::getline(in, line); // heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string trendCase, rank, quantity, row, col, value;
            std::getline(fields, trendCase, ',');
            std::getline(fields, rank, ',');
            std::getline(fields, quantity, ',');
            std::getline(fields, row, ',');
            std::getline(fields, col, ',');
            std::getline(fields, value, ',');
            read[{trendCase, std::stoi(rank), quantity}][{std::stoi(row), std::stoi(col)}] =
                std::stod(value);
        }
        return read;
    }();
    return figures;
}

// The peer's element; a failure and NA when it has none.
double peer(const std::string &trendCase, int rank, const std::string &quantity, int row,
            int col = 0)
{
    const auto found = statsmodels().find({trendCase, rank, quantity});
    if (found == statsmodels().end() || !found->second.count({row, col})) {
        ADD_FAILURE() << "no " << trendCase << " " << quantity << " (" << row << ", " << col << ")";
        return naValue;
    }
    return found->second.at({row, col});
}

// Agreement to rel relative digits (absolute below floor).
::testing::AssertionResult near(double actual, double expected, double rel, double floor = 1e-9)
{
    if (std::fabs(actual - expected) <= rel * std::max(std::fabs(expected), floor))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

double at(const Matrix &m, int row, int col)
{
    return *m.elementAddress(col, row);
}

class VecDenmark : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installOutputServices();
        installEquationServices();
        installVarServices();
        ASSERT_EQ(run("CREATE Q 1974:1 1987:3"), 0);
        loadDenmark();
        // The centred seasonal dummies of quarters 1 to 3.
        for (int q = 1; q <= 3; ++q)
            ASSERT_EQ(
                run("series s" + std::to_string(q) + " = @seas(" + std::to_string(q) + ") - 0.25"),
                0);
    }
    void TearDown() override
    {
        clearError();
        programState().programRunning = false;
        graphRecorder().clear();
        uninstallEquationServices();
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        clearError();
    }
    // Runs a command line; 0, or the error code it left. Object commands
    // ("name.procedure ...") run through DO_ in this session.
    static int run(const std::string &text)
    {
        const std::size_t dot = text.find('.');
        const bool method = dot != std::string::npos && text.find(' ') > dot;
        if (executeCommandText(vstring(std::string_view(method ? "DO_ " + text : text))))
            return 0;
        return lastShownCommandErrorCode();
    }

public:
    static int runCommand(const std::string &text) { return run(text); }

protected:
    // Runs a command line as a running program does.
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
    static VAR &vec(const char *name)
    {
        VAR *var = asVAR(find(name));
        EXPECT_NE(var, nullptr) << name;
        return *var;
    }
    static series *seriesNamed(const char *name) { return dynamic_cast<series *>(find(name)); }
    // The message of the pending error, which is cleared; empty when none.
    static std::string takeMessage()
    {
        const std::string text = errorPending() ? errorMessageText().toStdString() : std::string();
        clearError();
        return text;
    }
    // LRM LRY LPY IBO IDE SD1 SD2 SD3 of testdata/denmark.csv (55 quarters from 1974Q1).
    static void loadDenmark()
    {
        std::ifstream in(testdata + "denmark.csv");
        ASSERT_TRUE(in) << "denmark.csv missing";
        std::string line;
        std::getline(in, line);
        std::vector<std::string> names;
        std::istringstream heading(line);
        for (std::string name; std::getline(heading, name, ',');)
            names.push_back(name);
        std::vector<std::vector<double>> columns(names.size());
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (auto &column : columns) {
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        ASSERT_EQ(columns[0].size(), 55u);
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(run("series " + names[i]), 0);
            series *made = seriesNamed(names[i].c_str());
            ASSERT_NE(made, nullptr);
            for (std::size_t obs = 0; obs < columns[i].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[i][obs];
        }
    }
    platform::TestClock clock{1700000000};
};

// The five trend cases with the statsmodels deterministic terms they stand for, their option
// letter and the number of unrestricted deterministic regressors (C, then @TREND in E).
struct TrendCase {
    const char *letter;
    const char *option; // "" for case C, the default
    int relationRows;   // k, k + 1 (restricted C or the constant of the relation), k + 2
    int shortRunDeterministics;
};
const TrendCase trendCases[] = {
    {"A", "a,", 4, 0}, {"B", "b,", 5, 0}, {"C", "", 5, 1}, {"D", "d,", 6, 1}, {"E", "e,", 6, 2},
};

// Relations, adjustment and short-run coefficients, their standard errors and the log
// likelihood of every trend case against statsmodels (the first k rows of beta, B's restricted
// constant and D's restricted trend), and cases B, C and D against urca's eigenvectors. The
// standard errors: statsmodels divides the residual sums by T, the program by T - p (p the
// regressors of an equation), so its errors are the peer's times sqrt(T / (T - p)). Digits
// reached: 1e-9 relative for every coefficient, 1e-8 for the standard errors.
TEST_F(VecDenmark, EveryTrendCaseMatchesStatsmodels)
{
    for (const TrendCase &c : trendCases) {
        SCOPED_TRACE(c.letter);
        ASSERT_EQ(run(std::string("var ve.ec(") + c.option + "1) 1 1 lrm lry ibo ide @ s1 s2 s3"),
                  0);
        VAR &v = vec("VE");
        ASSERT_TRUE(v.cointVectors && v.cointVectorSE && v.adjustmentCoefficients);
        const int T = v.observationCount;
        const int p = v.coefficientCount;
        EXPECT_EQ(T, 53); // 1974Q3-1987Q3
        EXPECT_EQ(p, 1 + 4 + c.shortRunDeterministics + 3);
        EXPECT_EQ(T, static_cast<int>(peer(c.letter, 1, "nobs", 0)));
        const double scale = std::sqrt(static_cast<double>(T) / (T - p));
        // The relation: k rows, then statsmodels' restricted terms (B: C; D: the trend).
        ASSERT_EQ(v.cointVectors->rowCount(), c.relationRows);
        ASSERT_EQ(v.cointVectors->columnCount(), 1);
        const int restricted = c.letter[0] == 'B' || c.letter[0] == 'D' ? 1 : 0;
        for (int row = 0; row < 4 + restricted; ++row)
            EXPECT_TRUE(near(at(*v.cointVectors, row, 0), peer(c.letter, 1, "beta", row), 1e-9))
                << "beta " << row;
        // The normalized element has no standard error; the free ones have statsmodels'.
        EXPECT_EQ(at(*v.cointVectorSE, 0, 0), 0.0);
        for (int row = 1; row < 4 + restricted; ++row)
            EXPECT_TRUE(
                near(at(*v.cointVectorSE, row, 0), peer(c.letter, 1, "beta_se", row) * scale, 1e-8))
                << "beta se " << row;
        for (int eq = 0; eq < 4; ++eq) {
            SCOPED_TRACE(eq);
            // The adjustment coefficients, as the relation estimation has them and as the least
            // squares of the error-correction equation gives them.
            const double alpha = peer(c.letter, 1, "alpha", eq);
            const double alphaSe = peer(c.letter, 1, "alpha_se", eq) * scale;
            EXPECT_TRUE(near(at(*v.adjustmentCoefficients, eq, 0), alpha, 1e-9));
            EXPECT_TRUE(near(at(*v.adjustmentStdErrors, eq, 0), alphaSe, 1e-8));
            EXPECT_TRUE(near(at(*v.coefficients, 0, eq), alpha, 1e-9));
            EXPECT_TRUE(near(at(*v.coefficientSE, 0, eq), alphaSe, 1e-8));
            // Gamma: rows 1 .. 4 are D(LRM(-1)) .. D(IDE(-1)).
            for (int j = 0; j < 4; ++j) {
                EXPECT_TRUE(
                    near(at(*v.coefficients, 1 + j, eq), peer(c.letter, 1, "gamma", eq, j), 1e-9))
                    << "gamma " << j;
                EXPECT_TRUE(near(at(*v.coefficientSE, 1 + j, eq),
                                 peer(c.letter, 1, "gamma_se", eq, j) * scale, 1e-8))
                    << "gamma se " << j;
            }
            // The unrestricted deterministic terms: the program's relation carries its own
            // constant (and trend in case E), so that the constant and trend of the equation
            // are statsmodels' less alpha times those of the relation; statsmodels' trend
            // outside the relation counts from 1 at 1974Q1, @TREND from 0. A difference of
            // parameterization: their standard errors are not compared.
            const Matrix &b = *v.cointVectors;
            const double relationConstant = at(b, b.rowCount() - 1, 0);
            if (c.shortRunDeterministics == 1)
                EXPECT_TRUE(near(at(*v.coefficients, 5, eq) + alpha * relationConstant,
                                 peer(c.letter, 1, "det", eq, 0), 1e-8));
            if (c.shortRunDeterministics == 2) {
                const double slope = at(*v.coefficients, 6, eq) + alpha * at(b, 4, 0);
                EXPECT_TRUE(near(slope, peer(c.letter, 1, "det", eq, 1), 1e-8));
                EXPECT_TRUE(near(at(*v.coefficients, 5, eq) + alpha * relationConstant - slope,
                                 peer(c.letter, 1, "det", eq, 0), 1e-8));
            }
            // S1 .. S3.
            for (int j = c.shortRunDeterministics; j < c.shortRunDeterministics + 3; ++j) {
                EXPECT_TRUE(near(at(*v.coefficients, 5 + j, eq), peer(c.letter, 1, "det", eq, j),
                                 1e-8, 1e-6))
                    << "det " << j;
                EXPECT_TRUE(near(at(*v.coefficientSE, 5 + j, eq),
                                 peer(c.letter, 1, "det_se", eq, j) * scale, 1e-8))
                    << "det se " << j;
            }
            // Sums of squared residuals of the equations.
            EXPECT_TRUE(near(at(*v.equationSums, 2, eq), peer(c.letter, 1, "resid_ssr", eq), 1e-9));
        }
        ASSERT_TRUE(v.johansenSpec);
        EXPECT_TRUE(
            near(v.johansenSpec->restrictedLogLikelihood, peer(c.letter, 1, "llf", 0), 1e-11));
    }
}

// The issue's figures of case B and C, written out: statsmodels' beta, det_coef_coint,
// alpha, gamma, their standard errors times sqrt(53/45), and llf.
TEST_F(VecDenmark, CaseBShowsThePublishedFigures)
{
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    VAR &v = vec("VE");
    const double relation[] = {1, -1.032949, 5.206919, -4.215879, -6.059932};
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(near(at(*v.cointVectors, row, 0), relation[row], 1e-6)) << row;
    const double alpha[] = {-0.2129549, 0.1150220, 0.02317724, 0.02941109};
    const double alphaSe[] = {0.06435357, 0.06738682, 0.02546966, 0.01716551};
    const double gamma[] = {0.2627710, 0.6026685, 0.05734892, 0.06133954};
    const double gammaSe[] = {0.1587400, 0.1662221, 0.06282562, 0.04234191};
    for (int eq = 0; eq < 4; ++eq) {
        EXPECT_TRUE(near(at(*v.coefficients, 0, eq), alpha[eq], 1e-6)) << eq;
        EXPECT_TRUE(near(at(*v.coefficientSE, 0, eq), alphaSe[eq], 1e-6)) << eq;
        EXPECT_TRUE(near(at(*v.coefficients, 1, eq), gamma[eq], 1e-6)) << eq;
        EXPECT_TRUE(near(at(*v.coefficientSE, 1, eq), gammaSe[eq], 1e-6)) << eq;
    }
    EXPECT_TRUE(near(v.johansenSpec->restrictedLogLikelihood, 669.1153890, 1e-10));
    EXPECT_EQ(v.regressorNames.toStdString(),
              "CointEq1 D(LRM(-1)) D(LRY(-1)) D(IBO(-1)) D(IDE(-1)) S1 S2 S3 ");
    EXPECT_EQ(v.levelsNames.toStdString(), "LRM(-1) LRY(-1) IBO(-1) IDE(-1) C ");
    ASSERT_EQ(run("var we.ec(1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    const double caseC[] = {1, -1.035892, 5.215895, -4.226471};
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(near(at(*vec("WE").cointVectors, row, 0), caseC[row], 1e-6)) << row;
    EXPECT_TRUE(near(vec("WE").johansenSpec->restrictedLogLikelihood, 670.1067537, 1e-10));
}

// urca's first eigenvector normalized on LRM (ca.jo's V[, 1]) for ecdet = "const", "none" and
// "trend": the program's cases B, C and D, to 1e-9.
TEST_F(VecDenmark, RelationsMatchUrca)
{
    const std::pair<const char *, const char *> cases[] = {{"B", "b,"}, {"C", ""}, {"D", "d,"}};
    for (const auto &[letter, option] : cases) {
        SCOPED_TRACE(letter);
        ASSERT_EQ(run(std::string("var ve.ec(") + option + "1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
        const std::vector<double> &v1 = johansen_testing::peerValues(
            johansen_testing::peerFile("denmark_cajo.txt"), std::string(letter) + " longrun V1");
        ASSERT_FALSE(v1.empty());
        for (std::size_t row = 0; row < v1.size(); ++row)
            EXPECT_TRUE(near(at(*vec("VE").cointVectors, static_cast<int>(row), 0), v1[row], 1e-9))
                << row;
    }
}

// The deterministic rows of the relations (C in cases C and D; @TREND then C in case E) give
// the relation mean zero against those terms over the sample: its sums with C and with @TREND
// vanish. Case A has none; two relations have the identity on top.
TEST_F(VecDenmark, RelationTermsAndTheirDeterministicRows)
{
    const std::pair<const char *, const char *> cases[] = {{"C", ""}, {"D", "d,"}, {"E", "e,"}};
    const sample *used = nullptr;
    for (const auto &[letter, option] : cases) {
        SCOPED_TRACE(letter);
        ASSERT_EQ(run(std::string("var ve.ec(") + option + "1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
        VAR &v = vec("VE");
        const Matrix &b = *v.cointVectors;
        const bool trendRow = letter[0] != 'C';
        EXPECT_EQ(v.levelsNames.toStdString(), trendRow
                                                   ? "LRM(-1) LRY(-1) IBO(-1) IDE(-1) @TREND C "
                                                   : "LRM(-1) LRY(-1) IBO(-1) IDE(-1) C ");
        const char *names[] = {"LRM", "LRY", "IBO", "IDE"};
        double sum = 0.0, trendSum = 0.0, size = 0.0;
        for (int obs = 2; obs < 55; ++obs) { // 1974Q3-1987Q3
            double relation = 0.0;
            for (int i = 0; i < 4; ++i)
                relation += at(b, i, 0) * *seriesNamed(names[i])->elementAddress(0, obs - 1);
            if (trendRow)
                relation += at(b, 4, 0) * obs;
            relation += at(b, b.rowCount() - 1, 0);
            sum += relation;
            trendSum += relation * obs;
            size += std::fabs(at(b, 0, 0) * *seriesNamed("LRM")->elementAddress(0, obs - 1));
        }
        EXPECT_LT(std::fabs(sum), 1e-12 * size);
        if (letter[0] == 'E')
            EXPECT_LT(std::fabs(trendSum), 1e-12 * size * 55);
        // The deterministic rows carry no standard error.
        EXPECT_EQ(at(*v.cointVectorSE, b.rowCount() - 1, 0), 0.0);
    }
    (void)used;
    ASSERT_EQ(run("var ve.ec(a, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    EXPECT_EQ(vec("VE").cointVectors->rowCount(), 4);
    ASSERT_EQ(run("var ve2.ec(2) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    const Matrix &two = *vec("VE2").cointVectors;
    ASSERT_EQ(two.columnCount(), 2);
    for (int rel = 0; rel < 2; ++rel) {
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(at(two, row, rel), row == rel ? 1.0 : 0.0);
        for (int row = 2; row < 4; ++row)
            EXPECT_TRUE(near(at(two, row, rel), peer("C", 2, "beta", row, rel), 1e-9));
        for (int eq = 0; eq < 4; ++eq)
            EXPECT_TRUE(near(at(*vec("VE2").adjustmentCoefficients, eq, rel),
                             peer("C", 2, "alpha", eq, rel), 1e-9));
    }
    EXPECT_TRUE(
        near(vec("VE2").johansenSpec->restrictedLogLikelihood, peer("C", 2, "llf", 0), 1e-11));
}

// Unit impulses of the case B VEC through its levels form: statsmodels' irf(9).irfs, period h
// (from 1) at row h - 1 of MATBYS, column shock * 4 + response; 1e-9 of the unit impulse.
TEST_F(VecDenmark, ImpulseResponsesMatchStatsmodels)
{
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    ASSERT_EQ(run("ve.impulse(10, imp=unit, matbys=u) lrm lry ibo ide @ lrm lry ibo ide"), 0);
    auto *u = dynamic_cast<Matrix *>(find("U"));
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->rowCount(), 10);
    ASSERT_EQ(u->columnCount(), 16);
    for (int h = 0; h < 10; ++h)
        for (int response = 0; response < 4; ++response)
            for (int shock = 0; shock < 4; ++shock)
                EXPECT_TRUE(near(at(*u, h, shock * 4 + response),
                                 peer("B", 1, "irf", h * 4 + response, shock), 1e-9, 1.0))
                    << h << " " << response << " " << shock;
    EXPECT_TRUE(near(at(*u, 1, 0), 1.049816046, 1e-9));   // period 2, LRM to LRM
    EXPECT_TRUE(near(at(*u, 2, 11), 0.6801899316, 1e-9)); // period 3, IDE to IBO
}

// The outcome of a normalized estimation in the VEC's settings, the count error, the
// restricted road and COINT on a VEC.
TEST_F(VecDenmark, OutcomeOfTheRelationEstimationAndItsFailures)
{
    struct Case {
        const char *option;
        int degreesOfFreedom; // 0 with s = k, -r with s = k + 1
    };
    const Case cases[] = {{"a, 1", 0}, {"b, 1", -1}, {"1", 0},    {"d, 1", -1},
                          {"e, 1", 0}, {"b, 2", -2}, {"d, 3", -3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(run(std::string("var ve.ec(") + c.option + ") 1 1 lrm lry ibo ide @ s1 s2 s3"),
                  0);
        const JohansenSpec &spec = *vec("VE").johansenSpec;
        EXPECT_EQ(spec.estimationConverged, 1);
        EXPECT_EQ(spec.restrictionsIdentify, 1);
        EXPECT_EQ(spec.iterationCount, 1);
        EXPECT_EQ(spec.restrictionTestDF, c.degreesOfFreedom);
        EXPECT_TRUE(isNA(spec.restrictionTestLR));
        EXPECT_FALSE(isNA(spec.restrictedLogLikelihood));
    }
    // The VEC of case B kept while everything below fails.
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    VAR &v = vec("VE");
    const double kept = at(*v.coefficients, 1, 0);
    const double keptRelation = at(*v.cointVectors, 1, 0);
    // r = n is error 92.
    EXPECT_EQ(run("ve.ec(b, 4) 1 1 lrm lry ibo ide @ s1 s2 s3"), errCointegrationCount);
    // RESTRICT with a restriction text takes the restricted road: B(1,1)=1 only normalizes, so
    // the relation is the normalized one, with no degrees of freedom and no LR statistic.
    ASSERT_EQ(run("ve.append(coint) b(1,1)=1"), 0);
    const std::vector<vstring> restrictOptions = {vstring("B"), vstring("1"), vstring("RESTRICT"),
                                                  vstring("C=1E-10")};
    programState().programRunning = true;
    (void)v.estimateFromCommand(1, vstring("1 1 lrm lry ibo ide @ s1 s2 s3"), restrictOptions);
    programState().programRunning = false;
    ASSERT_FALSE(errorPending()) << takeMessage();
    EXPECT_EQ(v.johansenSpec->restrict, 1);
    EXPECT_EQ(v.johansenSpec->estimationConverged, 1);
    EXPECT_EQ(v.johansenSpec->restrictionsIdentify, 1);
    EXPECT_EQ(v.johansenSpec->restrictionTestDF, 0);
    EXPECT_TRUE(isNA(v.johansenSpec->restrictionTestLR));
    EXPECT_TRUE(near(at(*v.cointVectors, 1, 0), keptRelation, 1e-8));
    EXPECT_TRUE(near(at(*v.coefficients, 1, 0), kept, 1e-8));
    // The settings' restrict switch without a restriction text imposes nothing: the normalized
    // road, its outcome words and its very relation.
    ASSERT_EQ(run("ve.cleartext(coint)"), 0);
    v.cointRestrictionText.reset();
    ASSERT_EQ(run("ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    EXPECT_EQ(v.johansenSpec->restrict, 1);
    EXPECT_EQ(v.johansenSpec->iterationCount, 1);
    EXPECT_EQ(v.johansenSpec->restrictionTestDF, -1);
    EXPECT_EQ(at(*v.cointVectors, 1, 0), keptRelation);
    // COINT on the VEC leaves its settings and relations as they are.
    ASSERT_EQ(run("ve.coint(e) 1 1"), 0);
    EXPECT_EQ(v.johansenSpec->trendCase, 4);
    EXPECT_EQ(v.johansenSpec->estimationConverged, 1);
    EXPECT_EQ(at(*v.cointVectors, 1, 0), keptRelation);
    EXPECT_EQ(v.cointVectors->rowCount(), 5);
}

// Services that estimate the relations as the installed ones do and then fail to build the
// VEC's lists: an estimation that fails after its relations were estimated.
class FailingAfterRelations final : public VecServices {
public:
    explicit FailingAfterRelations(VecServices &real) : real_(real) {}
    bool estimateVECCointegration(VARhandler &handler) override
    {
        relationsEstimated = real_.estimateVECCointegration(handler) && handler.relations;
        return relationsEstimated;
    }
    bool buildVECLists(VARhandler &) override
    {
        setErrorWithText(errNotAvailable, vstring("VEC lists"), vstring());
        return false;
    }
    bool relationsEstimated = false;

private:
    VecServices &real_;
};

// A VEC estimation that fails after estimating its relations leaves the VEC's results, its
// relations and the outcome words of its settings as they were (the very matrices: nothing
// was cleared or put back); the next success takes the relations of its own outcome.
TEST_F(VecDenmark, AFailureAfterTheRelationsKeepsTheEarlierResults)
{
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    VAR &v = vec("VE");
    const Matrix *coefficients = v.coefficients.get();
    const Matrix *relations = v.cointVectors.get();
    const Matrix *relationErrors = v.cointVectorSE.get();
    const Matrix *adjustment = v.adjustmentCoefficients.get();
    const double keptRelation = at(*v.cointVectors, 1, 0);
    const double keptLogLikelihood = v.johansenSpec->restrictedLogLikelihood;
    ASSERT_EQ(v.johansenSpec->restrictionTestDF, -1);
    VecServices &real = vecServices();
    FailingAfterRelations failing(real);
    installVecServices(&failing);
    // Case A with two relations: other degrees of freedom (0) and other relations.
    const int code = run("ve.ec(a, 2) 1 1 lrm lry ibo ide @ s1 s2 s3");
    installVecServices(&real);
    EXPECT_TRUE(failing.relationsEstimated);
    EXPECT_EQ(code, errNotAvailable);
    EXPECT_EQ(v.estimated, 1);
    EXPECT_EQ(v.trendCase, 4);
    EXPECT_EQ(v.cointCount, 1);
    EXPECT_EQ(v.coefficients.get(), coefficients);
    EXPECT_EQ(v.cointVectors.get(), relations);
    EXPECT_EQ(v.cointVectorSE.get(), relationErrors);
    EXPECT_EQ(v.adjustmentCoefficients.get(), adjustment);
    EXPECT_EQ(at(*v.cointVectors, 1, 0), keptRelation);
    EXPECT_EQ(v.johansenSpec->restrictionTestDF, -1);
    EXPECT_EQ(v.johansenSpec->restrictedLogLikelihood, keptLogLikelihood);
    // The same estimation with the installed services succeeds and takes its own relations.
    ASSERT_EQ(run("ve.ec(a, 2) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    EXPECT_EQ(v.cointVectors->columnCount(), 2);
    EXPECT_EQ(v.adjustmentCoefficients->columnCount(), 2);
    EXPECT_EQ(v.johansenSpec->restrictionTestDF, 0);
    EXPECT_NE(v.johansenSpec->restrictedLogLikelihood, keptLogLikelihood);
}

// A failing EC command leaves the VEC as it was, its cointegration settings included: the
// trend, count, lags and relation settings of the command travel in the specification
// estimated, never in the VAR, so the VAR's record is the same bytes afterwards and reads
// back with the settings of the last success. A VAR without cointegration settings gets none.
TEST_F(VecDenmark, AFailedCommandLeavesTheRecordAsItWas)
{
    ASSERT_EQ(run("var ve.ec(b, 1, m=50, cvg=1e-5) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    ASSERT_EQ(run("var vv.ls 1 1 lrm lry"), 0);
    VAR &v = vec("VE");
    VAR &plain = vec("VV");
    ASSERT_TRUE(v.johansenSpec);
    ASSERT_EQ(plain.johansenSpec, nullptr);
    const std::vector<std::uint8_t> before = objectImageBytes(v);
    const std::vector<std::uint8_t> plainBefore = objectImageBytes(plain);
    ASSERT_FALSE(before.empty());
    struct Case {
        const char *command;
        int error;
        bool inProgram;
    };
    const Case cases[] = {
        {"ve.ec(e, 4, m=9, cvg=0.001) 2 2 lrm lry ibo ide", errCointegrationCount, false},
        {"ve.ec(d, 2, maxiter=9) 2 3 lrm lry ibo nosuch", errNotDefined, true},
        {"vv.ec(a, 2, m=9) 1 1 lrm lry", errCointegrationCount, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.inProgram ? runInProgram(c.command) : run(c.command), c.error);
        EXPECT_EQ(objectImageBytes(v), before);
        EXPECT_EQ(objectImageBytes(plain), plainBefore);
        EXPECT_EQ(plain.johansenSpec, nullptr);
    }
    // A success takes the command's settings.
    const double keptRelation = at(*v.cointVectors, 1, 0);
    ASSERT_EQ(run("ve.ec(d, 2, m=9, cvg=0.001) 2 2 lrm lry ibo ide"), 0);
    EXPECT_EQ(v.johansenSpec->trendCase, 1);
    EXPECT_EQ(v.johansenSpec->cointegratingCount, 2);
    EXPECT_EQ(v.johansenSpec->maxIterations, 9);
    EXPECT_EQ(v.johansenSpec->convergence, 0.001);
    EXPECT_FALSE(v.vecSettings);
    // The record taken before the failures reads back with the first success's settings.
    ASSERT_EQ(run("delete ve"), 0);
    std::unique_ptr<object> back(readObjectImageBytes(before.data(), before.size()));
    VAR *read = asVAR(back.get());
    ASSERT_NE(read, nullptr) << errorMessageText().text();
    ASSERT_TRUE(read->johansenSpec);
    EXPECT_EQ(read->trendCase, 4);
    EXPECT_EQ(read->cointCount, 1);
    EXPECT_EQ(read->johansenSpec->trendCase, 4);
    EXPECT_EQ(read->johansenSpec->cointegratingCount, 1);
    EXPECT_EQ(std::string(read->johansenSpec->lagText.view()), "1 1 ");
    EXPECT_EQ(read->johansenSpec->maxIterations, 50);
    EXPECT_EQ(read->johansenSpec->convergence, 1e-5);
    EXPECT_EQ(at(*read->cointVectors, 1, 0), keptRelation);
}

// The table lines with the date and time of the header masked.
std::vector<std::string> outputLines(VAR &var)
{
    std::unique_ptr<DenseTable> table(var.makeOutputTable());
    std::vector<std::string> lines;
    if (!table)
        return lines;
    std::istringstream in(table->toDisplayText().toStdString());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(" Date: ", 0) == 0)
            line = " Date: DATE   Time: TIME";
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> fileLines(const std::string &name)
{
    std::ifstream in(testdata + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The estimation output of the case B and case E VECs against testdata/vec_output_case_b.txt
// and vec_output_case_e.txt, laid out from statsmodels' figures by vec_output_tables.py: the
// relation with standard errors and t-statistics where the element is free (none under the
// normalized LRM(-1) nor under case E's deterministic rows), the error-correction equations,
// no restrictions block.
TEST_F(VecDenmark, OutputTablesMatchTheHandWrittenFiles)
{
    const std::pair<const char *, const char *> cases[] = {{"b", "vec_output_case_b.txt"},
                                                           {"e", "vec_output_case_e.txt"}};
    for (const auto &[option, file] : cases) {
        SCOPED_TRACE(file);
        ASSERT_EQ(run(std::string("var ve.ec(") + option + ", 1) 1 1 lrm lry ibo ide @ s1 s2 s3"),
                  0);
        const std::vector<std::string> actual = outputLines(vec("VE"));
        const std::vector<std::string> expected = fileLines(file);
        ASSERT_FALSE(expected.empty());
        for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
            EXPECT_EQ(i < actual.size() ? actual[i] : "(none)",
                      i < expected.size() ? expected[i] : "(none)")
                << "line " << i + 1;
    }
    // The cells of the CointEq1 row of the error-correction block: the standard error in
    // parentheses and centred (flags 0x44), the t-statistic centred (4).
    std::unique_ptr<DenseTable> table(vec("VE").makeOutputTable());
    ASSERT_TRUE(table);
    int rowOfTerm = -1;
    for (int row = 0; row < table->rowCount() && rowOfTerm < 0; ++row) {
        const auto text = table->cellText(0, row, false);
        if (text && text->toStdString() == "CointEq1")
            rowOfTerm = row;
    }
    ASSERT_GE(rowOfTerm, 0);
    for (int col = 1; col <= 4; ++col) {
        EXPECT_EQ(table->cellFlags(col, rowOfTerm + 1) & 0x44, 0x44) << col;
        EXPECT_EQ(table->cellFlags(col, rowOfTerm + 2) & 0x44, 0x04) << col;
    }
}

// The restrictions block of a VEC whose settings restrict (written from the settings alone,
// the restricted estimation not being in this version): the text upper-cased without blank
// lines, the outcome lines and the LR test, or the not-binding line.
TEST_F(VecDenmark, RestrictionsBlockFollowsTheSettings)
{
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    ASSERT_EQ(run("ve.append(coint) b(1,2) = -1"), 0);
    ASSERT_EQ(run("ve.append(coint) "), 0);
    VAR &v = vec("VE");
    struct Case {
        int converged, iterations, maxIterations, identified, df;
        double lr;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1,
         12,
         500,
         1,
         2,
         3.0,
         {"Cointegration Restrictions: ", "      B(1,2) = -1",
          "Convergence achieved after 12 iterations.",
          "Restrictions identify all cointegrating vectors",
          "LR test for binding restrictions (rank = 1): ", "Chi-square(2)", "Probability"}},
        {0,
         500,
         500,
         0,
         0,
         naValue,
         {"Cointegration Restrictions: ", "      B(1,2) = -1", "Maximum iterations (500) reached.",
          "Not all cointegrating vectors are identified",
          "Restrictions are not binding (LR test not available)"}},
    };
    for (const Case &c : cases) {
        JohansenSpec &spec = *v.johansenSpec;
        spec.restrict = 1;
        spec.estimationConverged = c.converged;
        spec.iterationCount = c.iterations;
        spec.maxIterations = c.maxIterations;
        spec.restrictionsIdentify = c.identified;
        spec.restrictionTestDF = c.df;
        spec.restrictionTestLR = c.lr;
        DenseTable table(5, 200, 120, false);
        int row = 0;
        v.writeCointegrationRestrictionSummary(table, row);
        ASSERT_FALSE(errorPending());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const auto text = table.cellText(0, static_cast<int>(i), false);
            EXPECT_EQ(text ? text->toStdString() : "", c.lines[i]) << i;
        }
        if (c.df >= 1) {
            const auto lr = table.cellText(1, 5, false);
            const auto probability = table.cellText(1, 6, false);
            EXPECT_EQ(lr ? lr->trimmed().toStdString() : "", "3.000000");
            // Upper tail of chi-square(2) at 3: exp(-1.5) = 0.22313016.
            EXPECT_EQ(probability ? probability->trimmed().toStdString() : "", "0.223130");
        }
        // Without identification the relation shows coefficients only: no "(" row under LRY.
        int lry = -1;
        for (int row2 = 0; row2 < row; ++row2) {
            const auto text = table.cellText(0, row2, false);
            if (text && text->toStdString() == "LRY(-1)")
                lry = row2;
        }
        ASSERT_GE(lry, 0);
        const auto below = table.cellText(1, lry + 1, false);
        EXPECT_EQ(below.has_value() && !below->trimmed().isEmpty(), c.identified == 1);
    }
    v.johansenSpec->restrict = 0;
}

// COINTGRAPH and MAKECOINT: their errors, the panels and titles of one, two, three and five
// relations, and the relation series against the stored relation applied to the data.
TEST_F(VecDenmark, RelationGraphAndSeries)
{
    // Not estimated; a VAR neither tested nor a VEC; a plain VAR tested with COINT.
    ASSERT_EQ(run("var pv"), 0);
    EXPECT_EQ(run("pv.cointgraph"), errEstimatesInvalid);
    VAR &p = vec("PV");
    EXPECT_EQ(p.makeCointegrationGraph(), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_NE(takeMessage().find("VAR/VEC"), std::string::npos);
    ASSERT_EQ(run("var pv.ls 1 1 lrm lry ibo ide"), 0);
    EXPECT_EQ(run("pv.cointgraph"), errMessageInSubject);
    EXPECT_EQ(p.makeCointegrationGraph(), nullptr);
    EXPECT_EQ(takeMessage(),
              "This view is available only if you tested for cointegration or estimated a VEC.");
    ASSERT_EQ(run("pv.coint(c) 1 1"), 0);
    graphRecorder().clear();
    EXPECT_EQ(run("pv.cointgraph"), 0);
    // The test stored all four eigenvectors: four panels under the multiple graph.
    EXPECT_EQ(graphRecorder().graphs().size(), 5u);
    EXPECT_EQ(run("pv.makecoint"), errEstimatesInvalid);
    p.makeCointegrationSeries(vstring());
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
    EXPECT_NE(takeMessage().find("VEC"), std::string::npos);

    struct Case {
        const char *count;
        int panels;
        double titlePoints;
        int alignedColumns; // 0: the multiple graph's own arrangement
    };
    // Five relations need six series: LPY joins the list.
    const Case cases[] = {{"1", 1, 16, 1}, {"3", 3, 18, 3}, {"5", 5, 18, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const std::string list = c.panels == 5 ? "lrm lry lpy ibo ide sd1" : "lrm lry ibo ide";
        ASSERT_EQ(run(std::string("var gv.ec(b, ") + c.count + ") 1 1 " + list), 0);
        graphRecorder().clear();
        EXPECT_EQ(run("gv.cointgraph"), 0);
        const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
        ASSERT_EQ(static_cast<int>(graphs.size()), c.panels + 1);
        EXPECT_TRUE(graphs[0].multiple);
        ASSERT_EQ(graphs[0].titles.size(), 1u);
        EXPECT_EQ(graphs[0].titles[0].second, c.titlePoints);
        EXPECT_EQ(graphs[0].alignedColumns, c.alignedColumns);
        if (c.alignedColumns)
            EXPECT_EQ(std::make_pair(graphs[0].alignedX, graphs[0].alignedY),
                      std::make_pair(100, 100));
        for (int i = 1; i <= c.panels; ++i) {
            const RecordedGraph &panel = graphs[static_cast<std::size_t>(i)];
            EXPECT_EQ(panel.parent, 0);
            ASSERT_EQ(panel.legends.size(), 1u);
            EXPECT_EQ(panel.legends[0].second,
                      vstring(std::string_view("Cointegrating relation " + std::to_string(i))));
            EXPECT_NE(std::find(panel.options.begin(), panel.options.end(), std::make_pair(13, 1)),
                      panel.options.end());
            EXPECT_TRUE(panel.axes[0].zeroLine);
            EXPECT_EQ(panel.first, 2); // 1974Q3
            EXPECT_EQ(panel.last, 54); // 1987Q3
        }
    }

    // MAKECOINT of the case B VEC: COINTEQ01 is the stored relation over the sample, NA elsewhere.
    ASSERT_EQ(run("var ve.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    ASSERT_EQ(runInProgram("ve.makecoint cg"), 0);
    auto *group = dynamic_cast<series_list *>(find("CG"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count(), 1);
    series *relation = seriesNamed("COINTEQ01");
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(group->getMember(0), relation);
    const Matrix &b = *vec("VE").cointVectors;
    const char *names[] = {"LRM", "LRY", "IBO", "IDE"};
    // The issue's figures: LRM(-1) - 1.032949 LRY(-1) + 5.206919 IBO(-1) - 4.215879 IDE(-1)
    // - 6.059932, to the six decimals given.
    const double published[] = {1, -1.032949, 5.206919, -4.215879};
    for (int obs = 0; obs < 55; ++obs) {
        const double value = *relation->elementAddress(0, obs);
        if (obs < 2) {
            EXPECT_TRUE(isNA(value)) << obs;
            continue;
        }
        double expected = at(b, 4, 0), rounded = -6.059932;
        for (int i = 0; i < 4; ++i) {
            const double level = *seriesNamed(names[i])->elementAddress(0, obs - 1);
            expected += at(b, i, 0) * level;
            rounded += published[i] * level;
        }
        EXPECT_TRUE(near(value, expected, 1e-10, 1.0)) << obs;
        EXPECT_NEAR(value, rounded, 2e-5) << obs;
    }
    // Again: COINTEQ02; in a program without a name the series stays and no group does.
    ASSERT_EQ(runInProgram("ve.makecoint"), 0);
    ASSERT_NE(seriesNamed("COINTEQ02"), nullptr);
    EXPECT_EQ(*seriesNamed("COINTEQ02")->elementAddress(0, 10), *relation->elementAddress(0, 10));
    EXPECT_EQ(group->count(), 1);
    // The menu's view 16 is MAKECOINT without a name: COINTEQ03.
    programState().programRunning = true;
    EXPECT_EQ(vec("VE").makeView(varViewMakeCointegration, 0), nullptr);
    programState().programRunning = false;
    EXPECT_FALSE(errorPending());
    EXPECT_NE(seriesNamed("COINTEQ03"), nullptr);
}

// testdata/denmark_restricted.csv (denmark_restricted.R): urca's blrtest and alrtest at rank 1 and
// the script's own switching run, keyed by (case, rank, source, quantity) with values by index.
using RestrictedFigures =
    std::map<std::tuple<int, int, std::string, std::string>, std::vector<double>>;

const RestrictedFigures &restrictedPeer()
{
    static const RestrictedFigures figures = [] {
        RestrictedFigures read;
        std::ifstream in(testdata + "denmark_restricted.csv");
        std::string line;
        std::getline(in, line); // heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string trendCase, rank, source, quantity, index, value;
            std::getline(fields, trendCase, ',');
            std::getline(fields, rank, ',');
            std::getline(fields, source, ',');
            std::getline(fields, quantity, ',');
            std::getline(fields, index, ',');
            std::getline(fields, value, ',');
            read[{std::stoi(trendCase), std::stoi(rank), source, quantity}].push_back(
                value == "NA" ? naValue : std::stod(value));
        }
        return read;
    }();
    return figures;
}

// The peer's values; a failure and an empty vector when it has none.
const std::vector<double> &restricted(int restrictionCase, int rank, const char *source,
                                      const char *quantity)
{
    static const std::vector<double> none;
    const auto found = restrictedPeer().find({restrictionCase, rank, source, quantity});
    if (found == restrictedPeer().end()) {
        ADD_FAILURE() << "no " << restrictionCase << " " << rank << " " << source << " "
                      << quantity;
        return none;
    }
    return found->second;
}

// The restriction texts of denmark_restricted.R by case number.
const char *const restrictionTexts[] = {
    "",
    "b(1,1)=1, b(1,2)=-1",
    "b(1,1)=1, b(1,2)=-1, b(1,3)+b(1,4)=0",
    "a(3,1)=0, a(4,1)=0",
    "b(1,1)=1",
    "b(1,1)=1, b(1,2)=-1, b(2,1)=0, b(2,3)=1, b(2,4)=0",
};

// A restricted VEC of case B with r relations under the text, at convergence 1e-10.
int estimateRestrictedVEC(const char *text, int r, const char *more = "")
{
    if (int code = VecDenmark::runCommand("var ve.ec(b, " + std::to_string(r) +
                                          ") 1 1 lrm lry ibo ide @ s1 s2 s3"))
        return code;
    if (int code = VecDenmark::runCommand("ve.cleartext(coint)"))
        return code;
    if (int code = VecDenmark::runCommand(std::string("ve.append(coint) ") + text))
        return code;
    return VecDenmark::runCommand("ve.ec(b, " + std::to_string(r) + ", restrict, c=1e-10" + more +
                                  ") 1 1 lrm lry ibo ide @ s1 s2 s3");
}

// The restricted VEC at rank 1 against urca's blrtest and alrtest: the LR statistic, its
// degrees of freedom, the restricted relation (normalized on LRM by the restriction B(1,1)=1;
// up to scale under the alpha restrictions) and alpha, to 1e-6 relative; the outcome words.
TEST_F(VecDenmark, RestrictedRelationsMatchUrca)
{
    struct Case {
        int number;
        int identified;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 0}}) {
        SCOPED_TRACE(restrictionTexts[c.number]);
        ASSERT_EQ(estimateRestrictedVEC(restrictionTexts[c.number], 1), 0) << takeMessage();
        VAR &v = vec("VE");
        const JohansenSpec &spec = *v.johansenSpec;
        EXPECT_EQ(spec.restrict, 1);
        EXPECT_EQ(spec.estimationConverged, 1);
        EXPECT_EQ(spec.restrictionsIdentify, c.identified);
        EXPECT_GT(spec.iterationCount, 1);
        EXPECT_EQ(spec.restrictionTestDF, restricted(c.number, 1, "urca", "df")[0]);
        EXPECT_TRUE(near(spec.restrictionTestLR, restricted(c.number, 1, "urca", "lr")[0], 1e-6));
        EXPECT_TRUE(near(chiSquareProbability(spec.restrictionTestLR, spec.restrictionTestDF),
                         restricted(c.number, 1, "urca", "p")[0], 1e-6));
        const std::vector<double> &beta = restricted(c.number, 1, "urca", "beta");
        const std::vector<double> &alpha = restricted(c.number, 1, "urca", "alpha");
        const double scale = at(*v.cointVectors, 0, 0);
        for (int row = 0; row < 5; ++row)
            EXPECT_TRUE(near(at(*v.cointVectors, row, 0) / scale, beta[row], 1e-6)) << row;
        for (int eq = 0; eq < 4; ++eq) {
            EXPECT_TRUE(near(at(*v.adjustmentCoefficients, eq, 0) * scale, alpha[eq], 1e-6)) << eq;
        }
    }
}

// The test's restricted section over the ranks the restrictions leave, through the SAVE matrix's
// fourth column: the restricted log likelihood of every tested rank against the script's own
// switching run (ranks 2 and 3 with relations added free), to 1e-10 relative, NA in row 0,
// in row k and, for restrictions that speak of relation 2, in row 1. A relation added free
// starts its alpha from random draws, and the restricted likelihood has other stationary points
// that the switching may settle on from some draws (the script's own run finds them too, from
// other seeds: 670.3532 at rank 2 of the second case; 675.47, 675.29, 675.84 at rank 3): the
// seed fixes a path that reaches the maximum at every rank.
TEST_F(VecDenmark, RestrictedTestRanksMatchTheSwitchingScript)
{
    ASSERT_EQ(run("var ve.ls 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    for (int number : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(restrictionTexts[number]);
        ASSERT_EQ(run("ve.cleartext(coint)"), 0);
        ASSERT_EQ(run(std::string("ve.append(coint) ") + restrictionTexts[number]), 0);
        seedRandomGenerator(4);
        ASSERT_EQ(run("ve.coint(b, 1, r, c=1e-10, m=20000, save=jm) 1 1 @ s1 s2 s3"), 0)
            << takeMessage();
        const auto *saved = dynamic_cast<const Matrix *>(find("JM"));
        ASSERT_NE(saved, nullptr);
        ASSERT_EQ(saved->rowCount(), 5);
        const int first = number == 5 ? 2 : 1;
        for (int rank = 0; rank <= 4; ++rank) {
            const double value = at(*saved, rank, 3);
            if (rank < first || rank == 4) {
                EXPECT_TRUE(isNA(value)) << rank;
                continue;
            }
            EXPECT_TRUE(near(value, restricted(number, rank, "switching", "loglik")[0], 1e-10))
                << rank;
        }
    }
}

// The edges of the restricted estimation: an iteration limit of 1 (one switching step, not
// converged: the VEC's line and the test's "*" row and note), beta fixed entirely (beta = hbeta,
// standard errors 0, converged on psi alone), restrictions on more relations than the VEC has
// (998), and the random start of a relation added free, reproduced by the same seed.
TEST_F(VecDenmark, RestrictedEstimationEdges)
{
    // One switching step.
    ASSERT_EQ(estimateRestrictedVEC(restrictionTexts[1], 1, ", m=1"), 0) << takeMessage();
    VAR &v = vec("VE");
    EXPECT_EQ(v.johansenSpec->estimationConverged, 0);
    EXPECT_EQ(v.johansenSpec->iterationCount, 1);
    EXPECT_EQ(v.johansenSpec->maxIterations, 1);
    const std::vector<std::string> lines = outputLines(v);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Maximum iterations (1) reached."),
              lines.end());
    std::unique_ptr<viewObject> view(
        makeCointegrationTest(v, vstring("1 1 @ s1 s2 s3"),
                              std::vector<vstring>{vstring("B"), vstring("R"), vstring("M=1")}, 1));
    auto *table = dynamic_cast<DenseTable *>(view.get());
    ASSERT_NE(table, nullptr) << takeMessage();
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find("*  indicates convergence not achieved."), std::string::npos);
    EXPECT_NE(text.find("1 Cointegrating Equation(s): Maximum iterations (1) reached."),
              std::string::npos);
    // Beta fixed entirely (case C: s = k, every element can be named): the relation is the
    // text's, with standard errors 0; the constant fitted outside the relation.
    ASSERT_EQ(run("ve.cleartext(coint)"), 0);
    ASSERT_EQ(run("ve.append(coint) b(1,1)=1, b(1,2)=-1, b(1,3)=5.3, b(1,4)=-4.3"), 0);
    ASSERT_EQ(run("ve.ec(c, 1, restrict) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0) << takeMessage();
    const double fixed[] = {1, -1, 5.3, -4.3};
    ASSERT_EQ(v.cointVectors->rowCount(), 5);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(at(*v.cointVectors, row, 0), fixed[row]) << row;
        EXPECT_EQ(at(*v.cointVectorSE, row, 0), 0.0) << row;
    }
    EXPECT_EQ(v.johansenSpec->estimationConverged, 1);
    EXPECT_EQ(v.johansenSpec->restrictionsIdentify, 1);
    EXPECT_EQ(v.johansenSpec->restrictionTestDF, 3); // (4 + 4 - 1) 1 less the rank 4 of alpha
    EXPECT_GT(at(*v.adjustmentStdErrors, 0, 0), 0.0);
    // Restrictions on relation 2 of a VEC with one relation.
    EXPECT_EQ(estimateRestrictedVEC("b(2,1)=1", 1), errMessageInSubject);
    // A relation added free to a restricted one: the same seed, the same estimates.
    ASSERT_EQ(estimateRestrictedVEC(restrictionTexts[1], 2), 0) << takeMessage();
    std::vector<double> first;
    for (int pass = 0; pass < 2; ++pass) {
        seedRandomGenerator(4);
        ASSERT_EQ(run("ve.ec(b, 2, restrict, c=1e-10) 1 1 lrm lry ibo ide @ s1 s2 s3"), 0)
            << takeMessage();
        std::vector<double> values(v.cointVectors->storage(),
                                   v.cointVectors->storage() + 2 * v.cointVectors->rowCount());
        if (pass == 0)
            first = values;
        else
            EXPECT_EQ(values, first);
    }
    EXPECT_EQ(at(*v.cointVectors, 0, 0), 1.0);
    EXPECT_EQ(at(*v.cointVectors, 1, 0), -1.0);
}

// The restricted VEC's output from its restrictions block to the CointEq1 row against
// testdata/vec_restricted_case1.txt (vec_restricted_block.py, from urca's blrtest and the
// script's standard errors): the restriction line upper-cased after six blanks, the convergence
// (its count masked as N), identification and LR lines, the relation with errors under its free
// elements only, and alpha with its errors in the error-correction block.
TEST_F(VecDenmark, RestrictedOutputMatchesTheLaidOutFile)
{
    ASSERT_EQ(estimateRestrictedVEC(restrictionTexts[1], 1), 0) << takeMessage();
    std::vector<std::string> actual = outputLines(vec("VE"));
    const auto start = std::find(actual.begin(), actual.end(), "Cointegration Restrictions:");
    ASSERT_NE(start, actual.end());
    actual.erase(actual.begin(), start);
    const std::vector<std::string> expected = fileLines("vec_restricted_case1.txt");
    ASSERT_GE(actual.size(), expected.size());
    const std::string converged = "Convergence achieved after ";
    ASSERT_EQ(actual[2].rfind(converged, 0), 0u) << actual[2];
    actual[2] = converged + "N iterations.";
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

// The test's restricted section of the first and third restriction texts against the files
// testdata/johansen_restricted_case1.txt and case3.txt, written by hand from the layout of the
// section with urca's and the switching script's figures (the log likelihoods of ranks 1-3, the
// LR statistics, their degrees of freedom and chi-square probabilities, case 1's relation and
// alpha with their errors); the first rank's iteration count is masked as N, and the
// coefficients of relations that are not identified (their scale is the switching's own) are
// not compared. The seed and limit as in RestrictedTestRanksMatchTheSwitchingScript.
TEST_F(VecDenmark, RestrictedTestSectionMatchesTheHandWrittenFiles)
{
    ASSERT_EQ(run("var ve.ls 1 1 lrm lry ibo ide @ s1 s2 s3"), 0);
    const std::pair<int, const char *> cases[] = {{1, "johansen_restricted_case1.txt"},
                                                  {3, "johansen_restricted_case3.txt"}};
    for (const auto &[number, file] : cases) {
        SCOPED_TRACE(file);
        ASSERT_EQ(run("ve.cleartext(coint)"), 0);
        ASSERT_EQ(run(std::string("ve.append(coint) ") + restrictionTexts[number]), 0);
        seedRandomGenerator(4);
        std::unique_ptr<viewObject> view(
            makeCointegrationTest(vec("VE"), vstring("1 1 @ s1 s2 s3"),
                                  std::vector<vstring>{vstring("B"), vstring("R"),
                                                       vstring("C=1E-10"), vstring("M=20000")},
                                  1));
        auto *table = dynamic_cast<DenseTable *>(view.get());
        ASSERT_NE(table, nullptr) << takeMessage();
        std::vector<std::string> actual;
        std::istringstream in(table->toDisplayText().toStdString());
        for (std::string line; std::getline(in, line);)
            actual.push_back(line);
        const auto start = std::find(actual.begin(), actual.end(), "Restrictions:");
        ASSERT_NE(start, actual.end());
        actual.erase(actual.begin(), start);
        const std::vector<std::string> expected = fileLines(file);
        ASSERT_GE(actual.size(), expected.size());
        const std::string heading = "1 Cointegrating Equation(s): Convergence achieved after ";
        ASSERT_EQ(actual[16].rfind(heading, 0), 0u) << actual[16];
        actual[16] = heading + "N iterations.";
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
}

// The outcome of a restricted estimation kept through the VAR's record: the settings' restrict
// switch and outcome words, the LR statistic, the restricted log likelihood and the relation.
TEST_F(VecDenmark, RestrictedOutcomeSurvivesTheRecord)
{
    ASSERT_EQ(estimateRestrictedVEC(restrictionTexts[1], 1), 0) << takeMessage();
    VAR &v = vec("VE");
    JohansenSpec spec(nullptr);
    spec.copyFrom(*v.johansenSpec);
    std::vector<double> relation(v.cointVectors->storage(), v.cointVectors->storage() + 5);
    const std::vector<std::uint8_t> bytes = objectImageBytes(v);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(run("delete ve"), 0);
    std::unique_ptr<object> back(readObjectImageBytes(bytes.data(), bytes.size()));
    VAR *read = asVAR(back.get());
    ASSERT_NE(read, nullptr) << errorMessageText().text();
    ASSERT_TRUE(read->johansenSpec);
    const JohansenSpec &kept = *read->johansenSpec;
    EXPECT_EQ(kept.restrict, 1);
    EXPECT_EQ(kept.estimationConverged, 1);
    EXPECT_EQ(kept.restrictionsIdentify, 1);
    EXPECT_EQ(kept.iterationCount, spec.iterationCount);
    EXPECT_EQ(kept.restrictionTestDF, 1);
    EXPECT_EQ(kept.restrictionTestLR, spec.restrictionTestLR);
    EXPECT_EQ(kept.restrictedLogLikelihood, spec.restrictedLogLikelihood);
    // urca: the unrestricted rank-1 log likelihood less half the LR statistic.
    EXPECT_TRUE(
        near(kept.restrictedLogLikelihood, restricted(1, 1, "switching", "loglik")[0], 1e-10));
    ASSERT_TRUE(read->cointVectors);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(at(*read->cointVectors, row, 0), relation[row]) << row;
}

} // namespace
} // namespace zolvin::vec_estimation_testing
