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
#include "equation/equation_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/message_log.h"
#include "model/model_commands.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/na_comparisons.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "output/text_records.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <cstring>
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
        names.push_back(
            line.substr(line.find_first_not_of("\" "),
                        line.find_last_not_of("\" ") - line.find_first_not_of("\" ") + 1));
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

const char *const kleinTsls = "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w\r\n"
                              "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)\r\n"
                              "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a\r\n";
const char *const kleinFiml = "cn = 18.34 + 0.8018*w - 0.2324*p + 0.3857*p(-1)\r\n"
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
        {solverGaussSeidel, 0, 1, "dyn", 1e-9},
        {solverGaussSeidel, 0, 0, "sta", 1e-9},
        {solverNewton, 0, 1, "dyn", 1e-9},
        {solverNewton, 0, 0, "sta", 1e-9},
        {solverNewton, 1, 1, "dyn", 1e-9},
        {solverSteepestDescent, 0, 1, "dyn", 1e-4},
        {solverBroydenNoMixing, 0, 1, "dyn", 1e-4},
        {solverBroydenFullMixing, 0, 1, "dyn", 1e-4},
        {solverBroydenHalfMixing, 0, 0, "sta", 1e-4},
    };
    Model *m = klein();
    for (const Case &c : cases) {
        m->solveSpec().solverCode = c.solver;
        m->solveSpec().extendedSearch = c.extended;
        m->solveSpec().dynamic = c.dynamic;
        m->solveSpec().detailedMessages = 1;
        m->solve();
        ASSERT_FALSE(errorPending())
            << "solver " << c.solver << ": " << takeError().first << logText(*m);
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
                      roundToSignificant(reference[std::string(v) + "_dyn"][year - 1920], 7, 1e-7))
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

// The command language sets only codes 0 and 1; the minimisers and a code the program does not
// know come from a stored record. Klein's model is written to its record, the i16 of the solver
// code (28 bytes before the convergence, 1e-12 here, in the record's main part) patched, and the
// record read back and solved.
TEST_F(ModelSolveTest, StoredSolverCodesFromARecord)
{
    installTextRecords();
    installModelObject();
    Model *m = klein();
    const std::vector<std::uint8_t> image = objectImageBytes(*m);
    ASSERT_FALSE(image.empty()) << errorCode();
    // The records read back take the name the image holds.
    ASSERT_TRUE(m->rename(vstring("SOURCE"), true, true));
    std::uint8_t convergence[8];
    const double c = 1e-12;
    std::memcpy(convergence, &c, 8);
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at + 8 <= image.size(); ++at)
        if (std::memcmp(image.data() + at, convergence, 8) == 0)
            found.push_back(at);
    ASSERT_EQ(found.size(), 1u);
    const std::size_t codeAt = found[0] - 28;
    ASSERT_EQ(image[codeAt] | image[codeAt + 1] << 8, solverGaussSeidel);
    const struct {
        int code;
        int error;
    } cases[] = {{solverSteepestDescent, 0},
                 {solverBroydenNoMixing, 0},
                 {solverBroydenFullMixing, 0},
                 {solverBroydenHalfMixing, 0},
                 {6, errInternal}};
    for (const auto &cs : cases) {
        std::vector<std::uint8_t> patched = image;
        patched[codeAt] = static_cast<std::uint8_t>(cs.code);
        auto *stored = dynamic_cast<Model *>(readObjectImageBytes(patched.data(), patched.size()));
        ASSERT_NE(stored, nullptr) << errorCode();
        EXPECT_EQ(stored->solveSpec().solverCode, cs.code);
        const std::string name = "STORED" + std::to_string(cs.code);
        ASSERT_TRUE(stored->rename(vstring(name.c_str()), true, true));
        ASSERT_TRUE(wf->addObject(stored));
        stored->compile();
        ASSERT_FALSE(errorPending()) << errorCode();
        stored->solve();
        EXPECT_EQ(takeError().first, cs.error) << cs.code;
        if (cs.error == 0)
            expectSolution("_0", "dyn", 1e-4);
    }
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
    for (const char *line :
         {"Model: KLEIN\n", "\tDynamic-Deterministic Simulation\n", "\tSolver: Gauss-Seidel\n",
          "Scenario: Baseline\n", "Solve begin ", "Solve complete "})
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
            EXPECT_NEAR(value(std::string(v) + "_r", year), want,
                        1e-12 * std::max(1.0, 0.0) + 1e-11)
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

TEST_F(ModelSolveTest, ForwardPassesAlternateTheirDirection)
{
    // The trace's dates run up in pass 1, down in pass 2, up in pass 3; with detailed
    // messages every pass has its "\tPass" line.
    addSeriesOf("XP", [](int t) { return 1.0 + t; });
    addSeriesOf("YP", [](int) { return 1.0; });
    Model *m = model("ALT", "yp = 0.5*yp(1) + xp\r\n");
    m->solveSpec().sampleText = vstring("1930 1933");
    m->solveSpec().detailedMessages = 1;
    (void)m->setTraced(vstring("YP"), true);
    m->applyScenarioFlags();
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_GE(m->forwardPasses(), 3);
    std::string dates;
    for (int row = 1; row <= 12; ++row) {
        const auto text = m->traceTable().getCell(0, row)->text(false);
        dates += (text ? text->toStdString() : std::string("?")) + " ";
    }
    EXPECT_EQ(dates, "1930 1931 1932 1933 1933 1932 1931 1930 1930 1931 1932 1933 ");
    const std::string log = logText(*m);
    for (int pass = 1; pass <= m->forwardPasses(); ++pass)
        EXPECT_NE(log.find("\tPass " + std::to_string(pass) + " successful"), std::string::npos)
            << pass << "\n"
            << log;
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
struct BlockTerm {
    int column;       // the y read
    std::string text; // its coefficient as the equation writes it
};
std::vector<std::vector<BlockTerm>> randomBlockTerms(int n, unsigned seed)
{
    std::vector<std::vector<BlockTerm>> terms(n);
    unsigned state = seed;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffff;
    };
    for (int i = 0; i < n; ++i) {
        terms[i].push_back({(i + 1) % n, "0.3"}); // the cycle makes one block
        for (int k = 0; k < 2; ++k) {
            const double a = (static_cast<double>(next()) / 65535.0 - 0.5) * 0.4;
            terms[i].push_back({static_cast<int>(next() % n), std::to_string(a)});
        }
    }
    return terms;
}

std::string randomBlockModel(int n, unsigned seed)
{
    std::string text;
    const std::vector<std::vector<BlockTerm>> terms = randomBlockTerms(n, seed);
    for (int i = 0; i < n; ++i) {
        text += "y" + std::to_string(i) + " = x" + std::to_string(i % 7);
        for (const BlockTerm &term : terms[i])
            text += " + " + term.text + "*y" + std::to_string(term.column);
        text += "\r\n";
    }
    return text;
}

// The solution of randomBlockModel at observation t (x_k = 1 + k + 0.1 t) with y_held kept at
// its actual value 1, by the model's fixed point: Gauss-Seidel sweeps of a contraction (the
// coefficients of a row add up to at most 0.7 in absolute value) until a sweep changes nothing,
// a reference independent of either factorisation.
std::vector<double> randomBlockSolution(int n, unsigned seed, int t, int held)
{
    const std::vector<std::vector<BlockTerm>> terms = randomBlockTerms(n, seed);
    std::vector<std::vector<double>> coefficients(n);
    for (int i = 0; i < n; ++i)
        for (const BlockTerm &term : terms[i])
            coefficients[i].push_back(std::stod(term.text));
    std::vector<double> y(n, 1.0);
    for (int sweep = 0; sweep < 500; ++sweep) {
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (i == held)
                continue;
            double v = 1.0 + i % 7 + 0.1 * t;
            for (std::size_t k = 0; k < terms[i].size(); ++k)
                v += coefficients[i][k] * y[terms[i][k].column];
            changed = changed || v != y[i];
            y[i] = v;
        }
        if (!changed)
            break;
    }
    return y;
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
        // The explicit inverse of 2,000 equations costs seconds a step: there the sparse path
        // is held to the model's fixed point instead, over one period.
        const bool large = n > 1000;
        m->solveSpec().sampleText = vstring(large ? "1931 1931" : "1930 1933");
        // y3 held at its actual value in 1931: that period's block has another pattern.
        const std::string alias = m->createScenario()->alias.toStdString();
        m->excludeCommand(vstring("y3(1931 1931)"), {});
        // The values each path is held to: the sparse path's, or the fixed point's.
        std::vector<std::vector<double>> want(n);
        if (large) {
            const std::vector<double> solution = randomBlockSolution(n, 17u + n, 1931 - 1920, 3);
            for (int i = 0; i < n; ++i)
                want[i].push_back(solution[i]);
        }
        const int paths = large ? 1 : 2; // the sparse path, then the explicit inverse
        for (int dense = 0; dense < paths; ++dense) {
            m->setNewtonDenseInverse(dense == 1);
            m->solve();
            ASSERT_FALSE(errorPending()) << n << " " << errorCode();
            const int first = large ? 1931 : 1930, last = large ? 1931 : 1933;
            for (int i = 0; i < n; ++i)
                for (int year = first; year <= last; ++year) {
                    const double v = value("y" + std::to_string(i) + alias, year);
                    if (dense == 0 && !large)
                        want[i].push_back(v);
                    else
                        EXPECT_NEAR(v, want[i][year - first], 1e-12 * std::abs(v))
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
            text +=
                "s" + std::to_string(i) + " = 0.5*s" + std::to_string((i + 1) % n) + " + xs\r\n";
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

// ---- A linked equation with AR errors ----------------------------------------------------------

// An estimated equation as a link reads it: its line with @COEF placeholders
// (the AR term's among them) and its coefficient set.
class ArErrorEquation : public nobject {
public:
    explicit ArErrorEquation(std::vector<double> values) : values_(std::move(values)) {}
    int typeCode() const override { return typeEquation; }
    nobject *makeRepresentationText(int) override
    {
        auto *text = new TextObject(0);
        text->appendLine("YR = @COEF(1) + @COEF(2)*YR(-1) + @COEF(3)*XR + [AR(1) = @COEF(4)]");
        return text;
    }
    nobject *makeSimulationCoef(int equation) override
    {
        if (equation != 0)
            return nullptr;
        auto *made = new coefficient(static_cast<int>(values_.size()));
        for (int i = 0; i < static_cast<int>(values_.size()); ++i)
            *made->elementAddress(0, i) = values_[static_cast<std::size_t>(i)];
        return made;
    }
    double regressionStandardError(int) const override { return 0.5; }

private:
    std::vector<double> values_;
};

TEST_F(ModelSolveTest, LinkedEquationWithArErrorsSolvesStaticAndDynamic)
{
    // The AR coefficient comes from the linked equation's set like the
    // others: the disturbance forecast u(t) = rho u(t-1) starts from the
    // residual at actuals, one period back (static) or before the sample
    // (dynamic), as the equation's own forecasts do.
    struct Services {
        Services() { installEquationServices(); }
        ~Services() { uninstallEquationServices(); }
    } services;
    const double c1 = 1.0, c2 = 0.5, c3 = 2.0, rho = 0.6;
    addSeriesOf("XR", [](int t) { return std::sin(0.7 * t) + 0.1 * t; });
    addSeriesOf("YR", [](int t) { return 3.0 + std::cos(1.3 * t) + 0.2 * t; });
    const auto x = [&](int year) { return value("xr", year); };
    const auto y = [&](int year) { return value("yr", year); };
    const auto residual = [&](int year) { return y(year) - c1 - c2 * y(year - 1) - c3 * x(year); };
    auto *link = new ArErrorEquation({c1, c2, c3, rho});
    ASSERT_TRUE(link->rename(vstring("EQAR"), true, true));
    ASSERT_TRUE(wf->addObject(link));
    Model *m = model("MAR", ":eqar\r\n");
    m->solveSpec().convergence = 1e-12;
    m->solveSpec().roundResults = 0;
    m->solveSpec().sampleText = vstring("1925 1941");
    for (const int dynamic : {0, 1}) {
        m->solveSpec().dynamic = dynamic;
        m->solve();
        ASSERT_FALSE(errorPending()) << dynamic << " " << errorCode() << " "
                                     << errorMessageText().toStdString() << logText(*m);
        double previous = y(1924);
        double u = residual(1924);
        for (int year = 1925; year <= 1941; ++year) {
            double want = 0.0;
            if (dynamic) {
                u *= rho;
                want = c1 + c2 * previous + c3 * x(year) + u;
                previous = want;
            } else {
                want = c1 + c2 * y(year - 1) + c3 * x(year) + rho * residual(year - 1);
            }
            EXPECT_NEAR(value("yr_0", year), want, 1e-10 * std::max(std::abs(want), 1.0))
                << (dynamic ? "dynamic " : "static ") << year;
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

TEST_F(SolverDetailTest, ExtendedGaussSeidelWorkedByHand)
{
    // The pair from 0, 0 under extended search, worked by hand. The change of an equation is
    // |v - old| / max(|old|, 0.01) and the search sums (change / damping)^2.
    // Iteration 0, damping 0.25: ya: v = 1, x = 0.25, change 100; yb: v = 1.125, x = 0.28125,
    //   change 112.5; sum = 400^2 + 450^2 = 362500, the first best; damping 1.1 x 0.25.
    // Iteration 1 sets damping 1 whatever the search did: ya = 0.5 x 0.28125 + 1 = 1.140625,
    //   change 0.890625 / 0.25; yb = 1.5703125, change 1.2890625 / 0.28125; sum 33.70 is under
    //   half the best: damping 1.1, kept from now on (no 0.9 / 0.95 rule).
    // Iteration 2, damping 1.1: ya: v = 0.5 x 1.5703125 + 1 = 1.78515625,
    //   x = -0.1 x 1.140625 + 1.1 x 1.78515625 = 1.849609375; yb: v = 0.5 x 1.849609375 + 1 =
    //   1.9248046875, x = -0.1 x 1.5703125 + 1.1 x 1.9248046875 = 1.96025390625.
    // Without the search iteration 2 would damp by 1 + 0.95 x 0 = 1: ya = 1.78515625.
    Model *m = pair("GSX");
    m->solveSpec().extendedSearch = 1;
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    const struct {
        int row;
        double ya, yb;
    } rows[] = {{1, 0.25, 0.28125}, {2, 1.140625, 1.5703125}, {3, 1.849609375, 1.96025390625}};
    for (const auto &r : rows) {
        EXPECT_EQ(traced(*m, 2, r.row), r.row - 1);
        EXPECT_NEAR(traced(*m, 3, r.row), r.ya, 1e-15) << r.row;
        EXPECT_NEAR(traced(*m, 4, r.row), r.yb, 1e-15) << r.row;
    }
    EXPECT_NEAR(value("ya_0", 1930), 2.0, 1e-7);
}

TEST_F(SolverDetailTest, NewtonHalvesARisingStepTwiceOrTenTimes)
{
    // yh = yh - @atan(yh) has the residual atan(yh), nearly flat at 3000: the Newton step
    // d = atan(y)(1 + y^2) = 1.413e7 overshoots, and every trial point up to d / 2^11 has a
    // larger |atan|. Plain Newton tries d and d / 2 and keeps the second; the extended search
    // starts at d / 2 and stops after ten trials at d / 2^10. The numeric derivative is good
    // to some 1e-3 here, neighbouring answers are a factor 2 apart.
    addSeriesOf("YH", [](int) { return 100.0; });
    Model *m = model("HALVE", "yh = yh - yh/(1 + yh^2)^0.5\r\n");
    m->solveSpec().sampleText = vstring("1930 1930");
    m->solveSpec().solverCode = solverNewton;
    m->solveSpec().maxIterations = 1;
    (void)m->setTraced(vstring("YH"), true);
    m->applyScenarioFlags();
    const double y0 = 100.0, d = y0 * (1 + y0 * y0);
    const struct {
        int extended;
        double divisor;
    } cases[] = {{0, 2.0}, {1, 1024.0}};
    for (const auto &c : cases) {
        m->solveSpec().extendedSearch = c.extended;
        m->solve();
        // Not converged (1023), or at the second iteration, far out on the flat residual,
        // a nearly singular J (15): either way after the traced first iteration.
        EXPECT_NE(takeError().first, errNone);
        const double step = y0 - traced(*m, 3, 1);
        EXPECT_NEAR(step, d / c.divisor, 0.01 * d / c.divisor) << "extended " << c.extended;
    }
}

TEST_F(SolverDetailTest, BroydenResetsUnderExtendedSearch)
{
    // A nonlinear pair (2 equations): with extended search the estimate H is reset to the
    // identity instead of updated after 3 iterations, so each Broyden solver follows its
    // plain path through iteration 3 and leaves it at iteration 4. The search does not
    // change the solver's name.
    for (const char *v : {"YQ", "YR"})
        addSeriesOf(v, [](int) { return 0.0; });
    Model *m = model("BROYDEN", "yq = 0.2*yr^2 + 1\r\nyr = 0.5*yq + 1\r\n");
    m->solveSpec().sampleText = vstring("1930 1930");
    m->solveSpec().convergence = 1e-14;
    m->solveSpec().roundResults = 0;
    (void)m->setTraced(vstring("YQ"), true);
    m->applyScenarioFlags();
    const struct {
        int code;
        const char *name;
    } cases[] = {{solverBroydenNoMixing, "DFP"},
                 {solverBroydenFullMixing, "BFGS"},
                 {solverBroydenHalfMixing, "Broyden, BFGS step contributing 0.5"}};
    for (const auto &c : cases) {
        std::map<std::string, std::vector<double>> path[2]; // by year, CN per iteration
        for (const int extended : {0, 1}) {
            m->solveSpec().solverCode = c.code;
            m->solveSpec().extendedSearch = extended;
            m->solve();
            ASSERT_FALSE(errorPending()) << c.name << " " << extended << ": " << errorCode();
            const std::string line =
                std::string("\tSolver: ") + c.name + (extended ? "(extended search)\n" : "\n");
            EXPECT_NE(logText(*m).find(line), std::string::npos) << logText(*m);
            for (int row = 1; traced(*m, 2, row) != -999.0; ++row)
                if (traced(*m, 1, row) == 0) // the simultaneous block
                    path[extended][m->traceTable().getCell(0, row)->text(false)->toStdString()]
                        .push_back(traced(*m, 3, row));
            // The smaller root of 0.05 yq^2 - 0.8 yq + 1.2 = 0.
            EXPECT_NEAR(value("yq_0", 1930), 8 - std::sqrt(40.0), 1e-6) << c.name;
        }
        const std::vector<double> &plain = path[0]["1930"], &searched = path[1]["1930"];
        ASSERT_GE(plain.size(), 5u) << c.name;
        ASSERT_GE(searched.size(), 5u) << c.name;
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(plain[i], searched[i]) << c.name << " iteration " << i;
        EXPECT_NE(plain[4], searched[4]) << c.name;
    }
}

// ---- Minimiser safeguards ----------------------------------------------------------------------

TEST(LineMinimisationTest, StopsAfterAHundredIterationsAndOnNA)
{
    int iterations = 0;
    // A short interval: the minimum of (t - 0.3)^2 well within the limit.
    EXPECT_NEAR(
        minimizeOnLine([](double t) { return (t - 0.3) * (t - 0.3); }, 1.0, 1e-10, iterations), 0.3,
        1e-6);
    EXPECT_LT(iterations, 100);
    // An interval of 1e300 needs some 1,500 golden steps to close: stopped at 100
    // with the best point so far.
    const double x =
        minimizeOnLine([](double t) { return std::abs(t - 1); }, 1e300, 0.0, iterations);
    EXPECT_EQ(iterations, 100);
    EXPECT_FALSE(errorPending());
    EXPECT_LT(x, 1e300);
    // An NA objective ends the search as an error does.
    EXPECT_EQ(
        minimizeOnLine([](double t) { return t > 0.2 ? naValue : 1.0 - t; }, 1.0, 1e-8, iterations),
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
