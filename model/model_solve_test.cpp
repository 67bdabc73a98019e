// model_solve_test.cpp: solving models: Klein's model I against R's period-by-period solution
// (model/testdata/klein_solve.R) by every solver, static, dynamic and fit, rounding, a scenario
// with an override and an exclusion, the errors of the driver, residuals, forward solutions and
// the minimisers' safeguards.
#include "model/block_solvers.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/message_log.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "numeric/misc/na_comparisons.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The columns of a CSV file by name.
std::map<std::string, std::vector<double>> readCsv(const std::string &file)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/testdata" / file);
    std::map<std::string, std::vector<double>> columns;
    std::string line;
    std::vector<std::string> names;
    std::getline(in, line);
    for (std::stringstream header(line); std::getline(header, line, ',');)
        names.push_back(line.substr(line.find_first_not_of("\" "),
                                    line.find_last_not_of("\" ") -
                                        line.find_first_not_of("\" ") + 1));
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string cell;
        for (const std::string &name : names) {
            std::getline(row, cell, ',');
            const auto at = cell.find_first_not_of(' ');
            columns[name].push_back(at == std::string::npos || cell.substr(at) == "NA"
                                        ? naValue
                                        : std::stod(cell.substr(at)));
        }
    }
    return columns;
}

const char *const kleinEndogenous[] = {"cn", "inv", "wp", "x", "p", "k", "w"};

const char *const kleinTsls =
    "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w\r\n"
    "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)\r\n"
    "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a\r\n";
const char *const kleinFiml =
    "cn = 18.34 + 0.8018*w - 0.2324*p + 0.3857*p(-1)\r\n"
    "inv = 27.26 - 0.8010*p + 1.052*p(-1) - 0.1481*k(-1)\r\n"
    "wp = 5.794 + 0.2341*x + 0.2847*x(-1) + 0.2348*a\r\n";
const char *const kleinIdentities = "@identity x = cn + inv + g\r\n"
                                    "@identity p = x - tx - wp\r\n"
                                    "@identity k = k(-1) + inv\r\n"
                                    "@identity w = wp + wg\r\n";

class ModelSolveTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        reference = readCsv("klein_solve.csv");
        makeWorkfile(freqAnnual, "1920", "1941");
        const auto data = readCsv("klein.csv");
        for (const auto &[name, values] : data)
            if (name != "year")
                addSeries(upper(name).c_str(), values);
    }
    static std::string upper(std::string text)
    {
        for (char &c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    Model *model(const char *name, const std::string &text)
    {
        auto *made = new Model(0);
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(made));
        EXPECT_TRUE(made->setText(text));
        made->compile();
        EXPECT_FALSE(errorPending()) << errorCode();
        return made;
    }
    Model *klein(const char *coefficients = kleinTsls)
    {
        Model *m = model("KLEIN", std::string(coefficients) + kleinIdentities);
        m->solveSpec().convergence = 1e-12;
        m->solveSpec().roundResults = 0;
        return m;
    }
    series *find(const std::string &name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(upper(name)), typeSeries, false));
    }
    double value(const std::string &name, int year) const
    {
        series *s = find(name);
        return s ? s->storage()[year - 1920] : -999.0;
    }
    // Every endogenous variable of the solution suffix against the reference
    // column, 1921-1941, to the tolerance relative to max(|value|, 1).
    void expectSolution(const std::string &suffix, const std::string &column, double tolerance)
    {
        for (const char *v : kleinEndogenous)
            for (int year = 1921; year <= 1941; ++year) {
                const double want = reference[std::string(v) + "_" + column][year - 1920];
                EXPECT_NEAR(value(std::string(v) + suffix, year), want,
                            tolerance * std::max(std::abs(want), 1.0))
                    << v << " " << year << " (" << column << ")";
            }
    }
    std::pair<int, std::string> takeError()
    {
        std::pair<int, std::string> taken{errorCode(), errorSubject().toStdString()};
        clearError();
        return taken;
    }
    static std::string logText(Model &m)
    {
        std::string text(m.messages().view());
        for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r'))
            text.erase(at, 1);
        return text;
    }

    std::map<std::string, std::vector<double>> reference;
};

// ---- Klein's model I against R ----------------------------------------------------------------

TEST_F(ModelSolveTest, KleinMatchesTheReferenceByEverySolver)
{
    struct Case {
        int solver;
        int extended;
        int dynamic;
        const char *column;
        double tolerance;
    };
    const Case cases[] = {
        {solverGaussSeidel, 0, 1, "dyn", 1e-9},  {solverGaussSeidel, 0, 0, "sta", 1e-9},
        {solverNewton, 0, 1, "dyn", 1e-9},
        {solverNewton, 0, 0, "sta", 1e-9},       {solverNewton, 1, 1, "dyn", 1e-9},
        {solverSteepestDescent, 0, 1, "dyn", 1e-4}, {solverBroydenNoMixing, 0, 1, "dyn", 1e-4},
        {solverBroydenFullMixing, 0, 1, "dyn", 1e-4}, {solverBroydenHalfMixing, 0, 0, "sta", 1e-4},
    };
    Model *m = klein();
    for (const Case &c : cases) {
        m->solveSpec().solverCode = c.solver;
        m->solveSpec().extendedSearch = c.extended;
        m->solveSpec().dynamic = c.dynamic;
        m->solveSpec().detailedMessages = 1;
        m->solve();
        ASSERT_FALSE(errorPending()) << "solver " << c.solver << ": " << takeError().first << logText(*m);
        expectSolution("_0", c.column, c.tolerance);
    }
    // 1921 reads only actual lags: the same in both.
    EXPECT_NEAR(value("cn_0", 1921), 45.12275697, 1e-8);
}

TEST_F(ModelSolveTest, KleinWithThePublishedFullInformationEstimates)
{
    // Gauss-Seidel diverges on these estimates; Newton (O=N) and its halving search (O=M).
    Model *m = klein(kleinFiml);
    m->solveSpec().solverCode = solverNewton;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
    expectSolution("_0", "fiml", 1e-9);
    m->solveSpec().extendedSearch = 1;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
    expectSolution("_0", "fiml", 1e-9);
    EXPECT_NEAR(value("inv_0", 1941), -1.46317683, 1e-8);
}

TEST_F(ModelSolveTest, RoundingToSevenDigitsGivesTheReferenceRounded)
{
    Model *m = klein();
    m->solveSpec().convergence = 1e-8;
    m->solveSpec().solverCode = solverNewton;
    m->solveSpec().roundResults = 1;
    m->solveSpec().roundDigits = 7;
    m->solve();
    ASSERT_FALSE(errorPending());
    for (const char *v : kleinEndogenous)
        for (int year = 1921; year <= 1941; ++year)
            EXPECT_EQ(value(std::string(v) + "_0", year),
                      roundToSignificant(reference[std::string(v) + "_dyn"][year - 1920], 7,
                                         1e-7))
                << v << " " << year;
}

TEST_F(ModelSolveTest, FitEvaluatesEachEquationAtActuals)
{
    Model *m = klein();
    m->solveSpec().dynamic = 0;
    m->solveSpec().interactions = 0;
    m->solveSpec().detailedMessages = 1;
    for (const int solver : {solverGaussSeidel, solverNewton, solverBroydenFullMixing}) {
        m->solveSpec().solverCode = solver;
        m->solve();
        ASSERT_FALSE(errorPending()) << solver;
        expectSolution("_0", "fit", 1e-12);
    }
}

TEST_F(ModelSolveTest, ScenarioOverrideAndExclusion)
{
    Model *m = klein();
    Scenario *scenario = m->createScenario();
    ASSERT_NE(scenario, nullptr);
    const std::string alias = scenario->alias.toStdString();
    series *g = find("g");
    series *g0 = addSeries(("G" + alias).c_str(), {});
    for (int t = 0; t < g->length(); ++t)
        g0->storage()[t] = g->storage()[t] + 1;
    m->overrideCommand(vstring("g"), {});
    m->excludeCommand(vstring("inv(1930 1935)"), {});
    ASSERT_FALSE(errorPending()) << errorCode();
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    expectSolution(alias, "scen", 1e-9);
    EXPECT_EQ(value("inv" + alias, 1932), value("inv", 1932));
}

// ---- Log, block report and errors ---------------------------------------------------------------

TEST_F(ModelSolveTest, BlockReportAndMessageLog)
{
    Model *m = klein();
    std::unique_ptr<viewObject> view(m->makeBlockView());
    auto *text = dynamic_cast<TextObject *>(view.get());
    ASSERT_NE(text, nullptr);
    const std::string report(text->view());
    EXPECT_NE(report.find("Number of equations: 7"), std::string::npos) << report;
    EXPECT_NE(report.find("Number of independent blocks: 2"), std::string::npos);
    EXPECT_NE(report.find("Block 1: 6 Simultaneous Equations"), std::string::npos);
    EXPECT_NE(report.find("Block 2: 1 Recursive Equations"), std::string::npos);

    m->solve();
    const std::string log = logText(*m);
    for (const char *line : {"Model: KLEIN\n", "\tDynamic-Deterministic Simulation\n",
                             "\tSolver: Gauss-Seidel\n", "Scenario: Baseline\n",
                             "Solve begin ", "Solve complete "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(ModelSolveTest, DriverErrors)
{
    Model *m = klein();
    // Two iterations are not enough: 1023, and the rest of the sample NA.
    m->solveSpec().maxIterations = 2;
    m->solve();
    EXPECT_EQ(takeError().first, errConvergenceNotAchieved);
    EXPECT_NE(logText(*m).find("Solve terminated - Convergence not achieved"), std::string::npos);
    EXPECT_FALSE(std::isnan(value("cn_0", 1921)));
    for (int year = 1922; year <= 1941; ++year)
        EXPECT_TRUE(std::isnan(value("cn_0", year))) << year;
    m->solveSpec().maxIterations = 5000;
    // A sample that lags leave empty.
    m->solveSpec().sampleText = vstring("1920 1920");
    m->solve();
    EXPECT_EQ(takeError().first, errNoSolveObservations);
    m->solveSpec().sampleText = vstring();
    // A stored solver code outside 0 to 5.
    m->solveSpec().solverCode = 6;
    m->solve();
    EXPECT_EQ(takeError().first, errInternal);
    // Stochastic with leads.
    Model *lead = model("LEADS", "y = 0.5*y(1) + g\r\n");
    lead->solveSpec().stochastic = 1;
    lead->solve();
    EXPECT_EQ(takeError().first, errStochasticWithLeads);
}

TEST_F(ModelSolveTest, ResidualsUnderActuals)
{
    Model *m = klein();
    m->scenarios().setActive(m->scenarios().at(0));
    (void)m->makeResiduals();
    ASSERT_FALSE(errorPending()) << errorCode();
    for (const char *v : kleinEndogenous)
        for (int year = 1921; year <= 1941; ++year) {
            const double want = reference[std::string(v) + "_res"][year - 1920];
            EXPECT_NEAR(value(std::string(v) + "_r", year), want, 1e-12 * std::max(1.0, 0.0) + 1e-11)
                << v << " " << year;
        }
    EXPECT_NEAR(value("cn_r", 1941), -1.893174, 1e-9);
    EXPECT_TRUE(std::isnan(value("cn_r", 1920)));
}

TEST_F(ModelSolveTest, ASampleInsideTheRangeReadsActualLags)
{
    // The workfile's sample starts in 1925: the new solution series hold
    // values there only, and 1924's lags come from the actual series. The
    // first period of a dynamic solve is then the static solution.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1925 1941"), 0));
    Model *m = klein();
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode() << logText(*m);
    EXPECT_NEAR(value("cn_0", 1925), reference["cn_sta"][5], 1e-9 * reference["cn_sta"][5]);
    EXPECT_FALSE(std::isnan(value("cn_0", 1941)));
}

// ---- Forward solution --------------------------------------------------------------------------

TEST_F(ModelSolveTest, ForwardSolutionEqualsTheBackwardRecursion)
{
    // y = 0.5 y(1) + x with the terminal value in the actuals: y_t = x_t + 0.5 y_{t+1}.
    addSeriesOf("XF", [](int t) { return std::sin(t) + 2; });
    series *y = addSeriesOf("YF", [](int) { return naValue; });
    y->storage()[21] = 3.0; // 1941, the terminal value
    Model *m = model("FWD", "yf = 0.5*yf(1) + xf\r\n");
    m->solveSpec().convergence = 1e-12;
    m->solveSpec().roundResults = 0;
    m->solveSpec().sampleText = vstring("1920 1940");
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    double next = 3.0;
    for (int t = 20; t >= 0; --t) {
        next = std::sin(t) + 2 + 0.5 * next;
        EXPECT_NEAR(value("yf_0", 1920 + t), next, 1e-10 * std::abs(next)) << t;
    }
    EXPECT_NE(logText(*m).find("\tPass "), std::string::npos);
}

TEST_F(ModelSolveTest, ForwardPassesMeasureNegativeLevelsLikePositiveOnes)
{
    // A two-equation model and its mirror (every value negated) take as many passes.
    addSeriesOf("UP", [](int t) { return 100.0 + t; });
    addSeriesOf("DN", [](int t) { return -100.0 - t; });
    addSeriesOf("A1", [](int) { return naValue; });
    addSeriesOf("B1", [](int) { return naValue; });
    addSeriesOf("A2", [](int) { return naValue; });
    addSeriesOf("B2", [](int) { return naValue; });
    for (const char *n : {"A1", "B1"})
        find(n)->storage()[21] = 50.0;
    for (const char *n : {"A2", "B2"})
        find(n)->storage()[21] = -50.0;
    Model *plus = model("PLUS", "a1 = 0.4*a1(1) + 0.2*b1 + up\r\nb1 = 0.3*b1(1) + 0.1*a1\r\n");
    Model *minus = model("MINUS", "a2 = 0.4*a2(1) + 0.2*b2 + dn\r\nb2 = 0.3*b2(1) + 0.1*a2\r\n");
    for (Model *m : {plus, minus}) {
        m->solveSpec().sampleText = vstring("1920 1940");
        m->solveSpec().roundResults = 0;
        m->solve();
        ASSERT_FALSE(errorPending()) << errorCode();
    }
    EXPECT_EQ(plus->forwardPasses(), minus->forwardPasses());
    EXPECT_NEAR(value("a1_0", 1925), -value("a2_0", 1925), 1e-6);
}

TEST_F(ModelSolveTest, TerminalConditionOfConstantDifference)
{
    // yt = xt solves to 10 at L - 1 and 12 at L; its lead 2 runs on by the difference.
    addSeriesOf("XT", [](int t) { return t == 18 ? 10.0 : t == 19 ? 12.0 : 1.0; });
    addSeriesOf("YT", [](int) { return naValue; });
    Model *m = model("TERM", "yt = xt + 0*yt(2)\r\n");
    m->solveSpec().sampleText = vstring("1920 1939");
    m->solveSpec().terminalCondition = 2;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(value("yt_0", 1940), 14.0);
    EXPECT_EQ(value("yt_0", 1941), 16.0);
}

// ---- Newton's sparse path ----------------------------------------------------------------------

// A linear model of n equations in one simultaneous block: y_i reads three
// other y's with small coefficients (a contraction, J diagonally dominant)
// and its own input x_i. Newton solves it in one step, so the solutions of
// the sparse and the explicit-inverse paths compare the steps d.
std::string randomBlockModel(int n, unsigned seed)
{
    std::string text;
    unsigned state = seed;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    for (int i = 0; i < n; ++i) {
        text += "y" + std::to_string(i) + " = x" + std::to_string(i % 7);
        text += " + 0.3*y" + std::to_string((i + 1) % n); // the cycle makes one block
        for (int k = 0; k < 2; ++k) {
            const double a = (static_cast<double>(next()) / 65535.0 - 0.5) * 0.4;
            text += " + " + std::to_string(a) + "*y" + std::to_string(next() % n);
        }
        text += "\r\n";
    }
    return text;
}

TEST_F(ModelSolveTest, SparseAndDenseNewtonStepsAgree)
{
    for (int i = 0; i < 7; ++i)
        addSeriesOf(("X" + std::to_string(i)).c_str(), [i](int t) { return 1.0 + i + 0.1 * t; });
    for (const int n : {51, 300, 2000}) {
        for (int i = 0; i < n; ++i)
            if (!find("y" + std::to_string(i)))
                addSeriesOf(("Y" + std::to_string(i)).c_str(), [](int) { return 1.0; });
        Model *m = model(("BLOCK" + std::to_string(n)).c_str(), randomBlockModel(n, 17u + n));
        m->solveSpec().solverCode = solverNewton;
        m->solveSpec().roundResults = 0;
        m->solveSpec().convergence = 1e-10;
        // The explicit inverse of 2,000 equations costs seconds a step: one period there.
        m->solveSpec().sampleText = vstring(n > 1000 ? "1931 1931" : "1930 1933");
        // y3 held at its actual value in 1931: that period's block has another pattern.
        const std::string alias = m->createScenario()->alias.toStdString();
        m->excludeCommand(vstring("y3(1931 1931)"), {});
        std::vector<std::vector<double>> sparse(n);
        for (int dense = 0; dense < 2; ++dense) {
            m->setNewtonDenseInverse(dense == 1);
            m->solve();
            ASSERT_FALSE(errorPending()) << n << " " << errorCode();
            const int first = n > 1000 ? 1931 : 1930, last = n > 1000 ? 1931 : 1933;
            for (int i = 0; i < n; ++i)
                for (int year = first; year <= last; ++year) {
                    const double v = value("y" + std::to_string(i) + alias, year);
                    if (dense == 0)
                        sparse[i].push_back(v);
                    else
                        EXPECT_NEAR(v, sparse[i][year - first], 1e-12 * std::abs(v))
                            << n << " y" << i << " " << year;
                }
        }
        EXPECT_EQ(value("y3" + alias, 1931), 1.0) << "excluded: kept at its actual value";
        if (n < 1000)
            EXPECT_NE(value("y3" + alias, 1932), 1.0);
    }
}

TEST_F(ModelSolveTest, SingularBlocksAreErrorFifteenOnBothPaths)
{
    addSeriesOf("XS", [](int t) { return 1.0 + t; });
    for (const int n : {2, 60}) {
        std::string text = "s0 = s1 + xs\r\ns1 = s0 - xs + 0*s2\r\n";
        for (int i = 2; i < n; ++i)
            text += "s" + std::to_string(i) + " = 0.5*s" + std::to_string((i + 1) % n) + " + xs\r\n";
        if (n == 2)
            text = "s0 = s1 + xs\r\ns1 = s0 - xs\r\n";
        for (int i = 0; i < n; ++i)
            if (!find("s" + std::to_string(i)))
                addSeriesOf(("S" + std::to_string(i)).c_str(), [](int) { return 1.0; });
        Model *m = model(("SING" + std::to_string(n)).c_str(), text);
        m->solveSpec().solverCode = solverNewton;
        for (const bool dense : {false, true}) {
            m->setNewtonDenseInverse(dense);
            m->solve();
            EXPECT_EQ(takeError().first, errNearSingular) << n << (dense ? " inverse" : " LU");
        }
    }
}

// ---- Solver details, by hand ------------------------------------------------------------------

class SolverDetailTest : public ModelSolveTest {
protected:
    // ya = 0.5 yb + 1, yb = 0.5 ya + 1 from ya = yb = 0 in 1930, both traced.
    Model *pair(const char *name)
    {
        for (const char *v : {"YA", "YB"})
            if (!find(v))
                addSeriesOf(v, [](int) { return 0.0; });
        Model *m = model(name, "ya = 0.5*yb + 1\r\nyb = 0.5*ya + 1\r\n");
        m->solveSpec().sampleText = vstring("1930 1930");
        m->solveSpec().roundResults = 0;
        (void)m->setTraced(vstring("YA"), true);
        (void)m->setTraced(vstring("YB"), true);
        m->applyScenarioFlags();
        return m;
    }
    double traced(Model &m, int col, int row)
    {
        auto *number = dynamic_cast<numCell *>(m.traceTable().getCell(col, row));
        return number ? number->value() : -999.0;
    }
};

TEST_F(SolverDetailTest, GaussSeidelDampsByAQuarterThenNotAtAll)
{
    Model *m = pair("GS2");
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    // Columns: Date, Block, Iteration, YA, YB.
    EXPECT_EQ(m->traceTable().columnCount(), 5);
    // Iteration 0, damping 0.25: ya = 0.25 x 1; yb = 0.25 x (0.5 x 0.25 + 1).
    EXPECT_EQ(traced(*m, 1, 1), 0.0) << "the first block is block 0";
    EXPECT_EQ(traced(*m, 2, 1), 0.0);
    EXPECT_EQ(traced(*m, 3, 1), 0.25);
    EXPECT_EQ(traced(*m, 4, 1), 0.28125);
    // Iteration 1, damping 1: ya = 0.5 x 0.28125 + 1; yb = 0.5 ya + 1.
    EXPECT_EQ(traced(*m, 2, 2), 1.0);
    EXPECT_EQ(traced(*m, 3, 2), 1.140625);
    EXPECT_EQ(traced(*m, 4, 2), 1.5703125);
    EXPECT_NEAR(value("ya_0", 1930), 2.0, 1e-8);
}

TEST_F(SolverDetailTest, FitConvergesAtTheSecondIteration)
{
    Model *m = pair("FIT2");
    m->solveSpec().interactions = 0;
    m->solveSpec().dynamic = 0;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    // Both equations at the starting values 0, twice; no third row.
    EXPECT_EQ(traced(*m, 2, 1), 0.0);
    EXPECT_EQ(traced(*m, 2, 2), 1.0);
    EXPECT_EQ(traced(*m, 3, 2), 1.0);
    EXPECT_EQ(traced(*m, 4, 2), 1.0);
    EXPECT_EQ(traced(*m, 2, 3), -999.0) << "no third iteration";
    EXPECT_EQ(value("ya_0", 1930), 1.0);
    EXPECT_EQ(value("yb_0", 1930), 1.0);
}

TEST_F(SolverDetailTest, ThreeTracedVariablesMakeSixColumns)
{
    for (const char *v : {"YC", "YD", "YE"})
        addSeriesOf(v, [](int) { return 1.0; });
    Model *m = model("THREE", "yc = 0.2*yd + 1\r\nyd = 0.2*yc + 1\r\nye = yc + yd\r\n");
    m->solveSpec().sampleText = vstring("1930 1931");
    for (const char *v : {"YC", "YD", "YE"})
        (void)m->setTraced(vstring(v), true);
    m->applyScenarioFlags();
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(m->traceTable().columnCount(), 6);
}

TEST_F(SolverDetailTest, NamesOfTheSolvers)
{
    Model *m = pair("NAMES");
    const std::pair<int, const char *> names[] = {
        {solverGaussSeidel, "Gauss-Seidel"},
        {solverNewton, "Newton"},
        {solverSteepestDescent, "Steepest Descent"},
        {solverBroydenNoMixing, "DFP"},
        {solverBroydenFullMixing, "BFGS"},
        {solverBroydenHalfMixing, "Broyden, BFGS step contributing 0.5"},
    };
    for (const auto &[code, name] : names) {
        auto solver = makeModelSolver(*m, code);
        ASSERT_NE(solver, nullptr);
        EXPECT_EQ(solver->name().toStdString(), name);
        solver.reset();
        m->equations().reset();
    }
    EXPECT_EQ(makeModelSolver(*m, 6), nullptr);
    EXPECT_EQ(takeError().first, errInternal);
}

TEST_F(SolverDetailTest, StartsOfNAValuesAreTinyNumbers)
{
    // yn = 0.5*yn + 1 reads itself: a block of one. NA now and before: the start is 1e-05,
    // and the solution is found from there.
    addSeriesOf("YN", [](int) { return naValue; });
    Model *m = model("NASTART", "yn = 0.5*yn + 1\r\n");
    m->solveSpec().sampleText = vstring("1930 1930");
    m->solveSpec().roundResults = 0;
    (void)m->setTraced(vstring("YN"), true);
    m->applyScenarioFlags();
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    // Iteration 0 with damping 0.25 from 1e-05: 0.75e-05 + 0.25 x (0.5e-05 + 1).
    EXPECT_DOUBLE_EQ(traced(*m, 3, 1), 0.75e-05 + 0.25 * (0.5e-05 + 1));
    EXPECT_NEAR(value("yn_0", 1930), 2.0, 1e-7);
}

// ---- Minimiser safeguards ----------------------------------------------------------------------

TEST(LineMinimisationTest, StopsAfterAHundredIterationsAndOnNA)
{
    int iterations = 0;
    // A short interval: the minimum of (t - 0.3)^2 well within the limit.
    EXPECT_NEAR(minimizeOnLine([](double t) { return (t - 0.3) * (t - 0.3); }, 1.0, 1e-10,
                               iterations),
                0.3, 1e-6);
    EXPECT_LT(iterations, 100);
    // An interval of 1e300 needs some 1,500 golden steps to close: stopped at 100
    // with the best point so far.
    const double x = minimizeOnLine([](double t) { return std::abs(t - 1); }, 1e300, 0.0,
                                    iterations);
    EXPECT_EQ(iterations, 100);
    EXPECT_FALSE(errorPending());
    EXPECT_LT(x, 1e300);
    // An NA objective ends the search as an error does.
    EXPECT_EQ(minimizeOnLine([](double t) { return t > 0.2 ? naValue : 1.0 - t; }, 1.0, 1e-8,
                             iterations),
              0.0);
    EXPECT_EQ(errorCode(), errMissingData);
    clearError();
}

TEST(BroydenUpdateTest, DegenerateStepsLeaveTheEstimateAlone)
{
    std::vector<double> h{1, 0, 0, 1};
    // s'y = 0: skipped.
    EXPECT_FALSE(broydenUpdate(h, {1, 0}, {0, 1}, 1.0));
    EXPECT_EQ(h, (std::vector<double>{1, 0, 0, 1}));
    // y = 0: skipped.
    EXPECT_FALSE(broydenUpdate(h, {1, 1}, {0, 0}, 0.5));
    EXPECT_EQ(h, (std::vector<double>{1, 0, 0, 1}));
    // A regular BFGS step satisfies the secant condition H y = s.
    const std::vector<double> s{1.0, 0.5}, y{2.0, 0.25};
    EXPECT_TRUE(broydenUpdate(h, s, y, 1.0));
    EXPECT_NEAR(h[0] * y[0] + h[1] * y[1], s[0], 1e-12);
    EXPECT_NEAR(h[2] * y[0] + h[3] * y[1], s[1], 1e-12);
    // And so does DFP.
    std::vector<double> d{1, 0, 0, 1};
    EXPECT_TRUE(broydenUpdate(d, s, y, 0.0));
    EXPECT_NEAR(d[0] * y[0] + d[1] * y[1], s[0], 1e-12);
    EXPECT_NEAR(d[2] * y[0] + d[3] * y[1], s[1], 1e-12);
}

} // namespace
} // namespace zolvin
