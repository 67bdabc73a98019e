// model_add_factors_test.cpp: add factors and the control-variable search on Klein's model I
// against R (model/testdata/klein_solve.R for the residuals at actuals, klein_control.R for
// the control path), and the cases of assignment, initialisation and the search's errors on
// Klein's model and on small models worked by hand.
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/message_log.h"
#include "model/model_dialogs.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The columns of a CSV file of model/testdata by lower-case name.
std::map<std::string, std::vector<double>> readColumns(const std::string &file)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/testdata" / file);
    std::map<std::string, std::vector<double>> columns;
    std::string line;
    std::vector<std::string> names;
    std::getline(in, line);
    for (std::stringstream header(line); std::getline(header, line, ',');) {
        std::string name;
        for (char c : line)
            if (c != '"' && c != ' ')
                name += c;
        names.push_back(name);
    }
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

const char *const kleinText = "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w\r\n"
                              "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)\r\n"
                              "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a\r\n"
                              "@identity x = cn + inv + g\r\n"
                              "@identity p = x - tx - wp\r\n"
                              "@identity k = k(-1) + inv\r\n"
                              "@identity w = wp + wg\r\n";

class AddFactorTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        makeWorkfile(freqAnnual, "1920", "1941");
        for (const auto &[name, values] : readColumns("klein.csv"))
            if (name != "year")
                addSeries(upper(name).c_str(), values);
    }
    void TearDown() override
    {
        programState().programRunning = false;
        ExprTest::TearDown();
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
        made->solveSpec().convergence = 1e-12;
        made->solveSpec().roundResults = 0;
        return made;
    }
    Model *klein() { return model("KLEIN", kleinText); }
    // A procedure of the model as the command road runs it.
    void run(Model &m, int code, const char *arguments, std::vector<vstring> options = {})
    {
        (void)m.runCommand(code, options, vstring(arguments));
    }
    series *find(const std::string &name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(upper(name)), typeSeries, false));
    }
    double value(const std::string &name, int year) const
    {
        series *s = find(name);
        return s ? s->storage()[year - firstYear] : -999.0;
    }
    int firstYear = 1920; // of the workfile

    static EqNode *equationOf(Model &m, const char *endogenous)
    {
        ModSeries *v = m.variables().findVariable(vstring(endogenous));
        return v ? dynamic_cast<EqNode *>(v->equationLink()) : nullptr;
    }
    // "CN_A:1" per equation with a factor (name and type), in equation order.
    static std::string factors(Model &m)
    {
        std::string out;
        for (EqNode *node : m.equationArray())
            if (node->addFactor)
                out += node->addFactor->nameText().upperCased().toStdString() + ":" +
                       std::to_string(node->addFactorType) + " ";
        return out;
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
};

// ---- Klein's model I ----------------------------------------------------------------------------

TEST_F(AddFactorTest, KleinFactorsReproduceTheActuals)
{
    const auto reference = readColumns("klein_solve.csv");
    Model *m = klein();
    run(*m, modelProcAddAssign, "@stochastic");
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 ");
    EXPECT_EQ(m->variables().addFactorCount(), 3);
    for (const char *name : {"cn_a", "inv_a", "wp_a"}) {
        ASSERT_NE(find(name), nullptr) << name;
        for (int year = 1920; year <= 1941; ++year)
            EXPECT_TRUE(isNA(value(name, year))) << name << " " << year;
    }
    EXPECT_EQ(find("x_a"), nullptr);

    run(*m, modelProcAddInit, "@s", {vstring("V=N")});
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_NEAR(value("cn_a", 1941), -1.893174, 1e-12);
    for (const char *v : {"cn", "inv", "wp"}) {
        const std::string name = std::string(v) + "_a";
        EXPECT_TRUE(isNA(value(name, 1920))) << name; // the lags are missing
        for (int year = 1921; year <= 1941; ++year)
            EXPECT_NEAR(value(name, year), reference.at(std::string(v) + "_res")[year - 1920],
                        1e-12)
                << name << " " << year;
    }

    // With the factors at the residuals a static solve gives the actuals.
    ASSERT_TRUE(m->applySolveOptions(
        std::vector<vstring>{vstring("D=S"), vstring("C=1e-12"), vstring("G=N")}));
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    const std::string alias = m->activeScenarioAlias().toStdString();
    for (const char *v : {"cn", "inv", "wp", "x", "p", "k", "w"})
        for (int year = 1921; year <= 1941; ++year)
            EXPECT_NEAR(value(v + alias, year), value(v, year), 1e-9 * std::fabs(value(v, year)))
                << v << " " << year;

    // CN's equation is linear in CN: as an endogenous shift its factor is the same.
    std::vector<double> intercept;
    for (int year = 1920; year <= 1941; ++year)
        intercept.push_back(value("cn_a", year));
    run(*m, modelProcAddAssign, "cn", {vstring("V"), vstring("C")});
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(factors(*m), "CN_A:2 INV_A:1 WP_A:1 ");
    for (int year = 1920; year <= 1941; ++year)
        find("cn_a")->storage()[year - 1920] = 99.0;
    run(*m, modelProcAddInit, "cn", {vstring("V=N")});
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(isNA(value("cn_a", 1920)));
    for (int year = 1921; year <= 1941; ++year)
        EXPECT_NEAR(value("cn_a", year), intercept[year - 1920], 1e-12) << year;
}

TEST_F(AddFactorTest, AssignmentCases)
{
    Model *m = klein();
    // Without C existing factors keep their types; only new ones get the choice.
    run(*m, modelProcAddAssign, "@stochastic", {vstring("V")});
    run(*m, modelProcAddAssign, "@all");
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(factors(*m), "CN_A:2 INV_A:2 WP_A:2 X_A:1 P_A:1 K_A:1 W_A:1 ");
    // With C every chosen factor takes it.
    run(*m, modelProcAddAssign, "@all", {vstring("C")});
    EXPECT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 X_A:1 P_A:1 K_A:1 W_A:1 ");
    run(*m, modelProcAddAssign, "@i", {vstring("V"), vstring("C")});
    EXPECT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 X_A:2 P_A:2 K_A:2 W_A:2 ");
    // The assignment dialog's defaults: stochastic equations, identities' factors dropped.
    vstring all("@ALL");
    std::vector<ModSeries *> list;
    ASSERT_TRUE(m->selectAddFactorEquations(all, list, false));
    m->assignAddFactors(list, addFactorIntercept, false, true, true);
    EXPECT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 ");
    // N removes them all; their series stay.
    run(*m, modelProcAddAssign, "@all", {vstring("N")});
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(factors(*m), "");
    EXPECT_EQ(m->variables().addFactorCount(), 0);
    EXPECT_NE(find("x_a"), nullptr);

    // Errors of the names, in a table.
    const struct {
        int code;
        const char *arguments;
        std::vector<vstring> options;
        int error;
        const char *subject;
    } cases[] = {
        {modelProcAddAssign, "", {}, errNoAddFactorEquations, ""},
        {modelProcAddAssign, "cn g", {}, errNotEndogenous, "G"},
        {modelProcAddAssign, "cn nosuch", {}, errNotDefined, "NOSUCH"},
        {modelProcAddInit, "cn", {vstring("V=N")}, errNoAddFactor, "CN"},
        {modelProcAddInit, "  ", {}, errNoAddFactorEquations, ""},
    };
    for (const auto &c : cases) {
        run(*m, c.code, c.arguments, c.options);
        EXPECT_EQ(takeError(), std::make_pair(c.error, std::string(c.subject))) << c.arguments;
    }
    // Nothing was assigned by the failing commands (CN before G included).
    EXPECT_EQ(factors(*m), "");
}

TEST_F(AddFactorTest, InitialisationMethods)
{
    Model *m = klein();
    run(*m, modelProcAddAssign, "cn inv");
    ASSERT_FALSE(errorPending()) << errorCode();
    series *cnA = find("cn_a");
    ASSERT_NE(cnA, nullptr);
    for (int t = 0; t < cnA->length(); ++t)
        cnA->storage()[t] = 0.5 * t;
    // A scenario overriding CN_A only.
    m->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
    const std::string alias = m->activeScenarioAlias().toStdString();
    m->overrideCommand(vstring("cn_a"), {});
    ASSERT_FALSE(errorPending()) << errorCode();

    // V=B S=O: the overridden factor's series takes the baseline, the other
    // is passed over (no INV_A override series made).
    run(*m, modelProcAddInit, "@all", {vstring("V=B"), vstring("S=O")});
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_NE(find("cn_a" + alias), nullptr);
    for (int year = 1920; year <= 1941; ++year)
        EXPECT_EQ(value("cn_a" + alias, year), 0.5 * (year - 1920));
    EXPECT_EQ(find("inv_a" + alias), nullptr);

    // V=B S=B changes nothing.
    run(*m, modelProcAddInit, "@all", {vstring("V=B"), vstring("S=B")});
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int year = 1920; year <= 1941; ++year)
        EXPECT_EQ(value("cn_a", year), 0.5 * (year - 1920));

    // Zero over a sample with a gap writes every observation between its ends.
    ASSERT_TRUE(wf->currentSample()->parse(vstring("1925 1926 1929 1930"), 0));
    run(*m, modelProcAddInit, "cn", {vstring("V=Z")});
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int year = 1920; year <= 1941; ++year)
        EXPECT_EQ(value("cn_a" + alias, year),
                  year >= 1925 && year <= 1930 ? 0.0 : 0.5 * (year - 1920))
            << year;
    ASSERT_TRUE(wf->currentSample()->parse(vstring("@ALL"), 0));

    // Without the baseline series: 851 naming it; nothing else set.
    ASSERT_TRUE(wf->objects()->deleteByName(vstring("CN_A"), 0, false));
    run(*m, modelProcAddInit, "cn", {vstring("V=B")});
    EXPECT_EQ(errorCode(), errBaselineNotFound);
    EXPECT_EQ(errorDetail(), vstring("CN_A "));
    clearError();
    EXPECT_EQ(value("cn_a" + alias, 1925), 0.0);
}

TEST_F(AddFactorTest, AttachingByName)
{
    Model *m = klein();
    EqNode *cn = equationOf(*m, "CN");
    ASSERT_NE(cn, nullptr);
    // An exogenous variable the equations use is refused.
    m->setAddFactorName(*cn, vstring("g"));
    EXPECT_EQ(takeError(), std::make_pair(int(errAddFactorIsVariable), std::string("G")));
    EXPECT_EQ(cn->addFactor, nullptr);
    m->setAddFactorName(*cn, vstring("adj"));
    ASSERT_FALSE(errorPending());
    ASSERT_NE(cn->addFactor, nullptr);
    ModSeries *attached = cn->addFactor;
    EXPECT_EQ(attached->variableKind(), addFactorVariable);
    m->setAddFactorName(*cn, vstring("ADJ")); // the same again: nothing
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(cn->addFactor, attached);
    m->setAddFactorName(*cn, vstring(""));
    EXPECT_EQ(cn->addFactor, nullptr);
    EXPECT_EQ(attached->variableKind(), unusedVariable);
}

// An equation that no factor value satisfies: with the endogenous shift,
// y = (y - a)^2 + 1 + a leaves y - (y - a)^2 - 1 - a = u - u^2 - 1 (u = y - a),
// below 0 for every a. Each observation is left NA, not at the last value
// the search tried, and reported; the command does not fail.
TEST_F(AddFactorTest, UnsolvableObservationIsNAAndReported)
{
    addSeriesOf("Y", [](int) { return 2.0; });
    Model *m = model("SQ", "y = y^2 + 1 + 0*g\r\n");
    run(*m, modelProcAddAssign, "y", {vstring("V")});
    ASSERT_FALSE(errorPending()) << errorCode();
    run(*m, modelProcAddInit, "y", {vstring("V=N")});
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int year = 1920; year <= 1941; ++year)
        EXPECT_TRUE(isNA(value("y_a", year))) << year << " " << value("y_a", year);
    const std::string log = logText(*m);
    EXPECT_NE(log.find("Add factor Y_A not solved in the Y equation at 1941: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("Unable to find an appropriate interval for control variable"),
              std::string::npos)
        << log;
}

// ---- The control search -------------------------------------------------------------------------

TEST_F(AddFactorTest, KleinControlPathMatchesR)
{
    const auto reference = readColumns("klein_control.csv");
    Model *m = klein();
    ASSERT_TRUE(m->applySolveOptions(std::vector<vstring>{vstring("O=N")}));
    m->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
    const std::string alias = m->activeScenarioAlias().toStdString();
    EXPECT_EQ(alias, "_2");
    m->overrideCommand(vstring("g"), {});
    addSeriesOf("XT", [this](int t) { return 1.02 * find("x")->storage()[t]; });
    const std::vector<double> g(find("g")->storage(), find("g")->storage() + 22);
    programState().programRunning = true;
    run(*m, modelProcControl, "g x xt");
    ASSERT_FALSE(errorPending()) << errorCode() << " " << errorMessageText().toStdString();
    for (int year = 1921; year <= 1941; ++year) {
        const double want = reference.at("g_ctl")[year - 1920];
        EXPECT_NEAR(value("g_2", year), want, 1e-9 * std::fabs(want)) << year;
        EXPECT_EQ(value("g", year), g[year - 1920]) << year;
    }
    EXPECT_NEAR(value("g_2", 1941), 14.38230509, 1e-8);
    const std::string log = logText(*m);
    for (const char *line : {"Control:    \tG\n", "Target:    \tX\n", "Trajectory: \tXT\n",
                             "Solving for 'ctl G' over 1921-1941,\n", " to set 'ctl X' = XT\n",
                             "  1921     \t   ", "  1941     \t   "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("period lag"), std::string::npos);

    // Solved again on the path found, X follows the trajectory.
    m->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    for (int year = 1921; year <= 1941; ++year)
        EXPECT_NEAR(value("x_2", year), value("xt", year), 1e-9 * value("xt", year)) << year;
}

TEST_F(AddFactorTest, ControlErrors)
{
    Model *m = klein();
    const struct {
        const char *arguments;
        int error;
        const char *subject;
    } cases[] = {
        {"g x", errControlIncomplete, " No Trajectory Series specified."},
        {"g", errControlIncomplete, " No Target Variable specified."},
        {"cn x x", errControlIsEndogenous, "CN"},
        {"g tx x", errTargetIsExogenous, "TX"},
        {"g x nosuch", errNotDefined, "NOSUCH"},
        {"nosuch x x", errNotDefined, "NOSUCH"},
        // G is not overridden: the search would write its actual data.
        {"g x x", errControlIncomplete,
         " Control Variable is not overridden in the active "
         "scenario."},
    };
    for (const auto &c : cases) {
        run(*m, modelProcControl, c.arguments);
        EXPECT_EQ(takeError(), std::make_pair(c.error, std::string(c.subject))) << c.arguments;
    }
    EXPECT_EQ(find("g_0"), nullptr);
    // Under Actuals the control's series is its actual data: refused too.
    m->scenarioCommand(vstring("Actuals"), {});
    ASSERT_FALSE(errorPending()) << errorCode();
    const double g1930 = value("g", 1930);
    addSeriesOf("XT", [this](int t) { return 1.02 * find("x")->storage()[t]; });
    run(*m, modelProcControl, "g x xt");
    EXPECT_EQ(takeError(), std::make_pair(int(errControlIncomplete),
                                          std::string(" Control Variable is not overridden in "
                                                      "the active scenario.")));
    EXPECT_EQ(value("g", 1930), g1930);
}

// The dialogs of the Procs menu: a program asks for none (80); the overrides
// of a protected scenario are refused before anything opens (1028).
TEST_F(AddFactorTest, DialogViewsInAProgram)
{
    Model *m = klein();
    m->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
    programState().programRunning = true;
    for (int view : {modelViewControl, modelViewAddFactorAssign, modelViewAddFactorSet,
                     modelViewAddFactorOverrides}) {
        // The equations view stands in; the error stays for the command.
        std::unique_ptr<viewObject> fallback(m->makeView(view, 1));
        EXPECT_EQ(takeError().first, int(errBatchMode)) << view;
    }
    m->scenarioCommand(vstring("Actuals"), {});
    ASSERT_FALSE(errorPending()) << errorCode();
    std::unique_ptr<viewObject> fallback(m->makeView(modelViewAddFactorOverrides, 1));
    EXPECT_EQ(takeError().first, int(errActiveScenarioProtected));
}

// The dialogs through the scripted driver: GlobalAFAssign's defaults,
// GlobalAFSet's enable rules with and without overrides, FactorInit's
// Baseline only for an overridden factor, LEVERSEARCH filled from a variable.
TEST_F(AddFactorTest, DialogsThroughScriptedAnswers)
{
    using namespace modeldlg;
    platform::TestDriver driver;
    Model *m = klein();
    run(*m, modelProcAddAssign, "@all");
    ASSERT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 X_A:1 P_A:1 K_A:1 W_A:1 ");
    // The assignment dialog's defaults drop the identities' factors.
    driver.scriptDialog("GlobalAFAssign").press(1);
    m->addFactorAssignDialog();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(factors(*m), "CN_A:1 INV_A:1 WP_A:1 ");

    // Set values without overrides: the baseline choice, the overrides and the
    // baseline factors are disabled; Cancel changes nothing.
    m->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
    bool inspected = false;
    driver.scriptDialog("GlobalAFSet").then([&](platform::Dialog &dialog) {
        EXPECT_FALSE(dialog.control(setBaseline)->isEnabled());
        EXPECT_FALSE(dialog.control(setOverridesOnly)->isEnabled());
        EXPECT_FALSE(dialog.control(setAllBaseline)->isEnabled());
        EXPECT_EQ(dialog.control(setAllActive)->caption(), "All ctl factors");
        EXPECT_EQ(dialog.control(setOverridesOnly)->caption(), "ctl overrides");
        inspected = true;
        dialog.pressButton(2);
    });
    m->setAddFactorsDialog();
    EXPECT_TRUE(inspected);
    // With an override all are enabled; choosing the baseline factors while
    // the baseline method is chosen falls back to zero and disables it.
    m->overrideCommand(vstring("cn_a"), {});
    inspected = false;
    driver.scriptDialog("GlobalAFSet")
        .then([&](platform::Dialog &dialog) {
            EXPECT_TRUE(dialog.control(setBaseline)->isEnabled());
            EXPECT_TRUE(dialog.control(setAllBaseline)->isEnabled());
        })
        .check(setBaseline)
        .check(setAllBaseline)
        .then([&](platform::Dialog &dialog) {
            const auto *baseline = dynamic_cast<platform::Button *>(dialog.control(setBaseline));
            const auto *zero = dynamic_cast<platform::Button *>(dialog.control(setZero));
            EXPECT_FALSE(baseline->isChecked());
            EXPECT_TRUE(zero->isChecked());
            EXPECT_FALSE(baseline->isEnabled());
            inspected = true;
            dialog.pressButton(2);
        });
    m->setAddFactorsDialog();
    EXPECT_TRUE(inspected);
    // OK with "no residual at actuals" sets the factors like ADDINIT(V=N).
    driver.scriptDialog("GlobalAFSet").check(setNoResidual).press(1);
    m->setAddFactorsDialog();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_NEAR(value("cn_a_2", 1941), -1.893174, 1e-12);
    EXPECT_NEAR(value("inv_a", 1941), 0.363551, 1e-12);

    // Overrides: all, with their series made (NA), then none again.
    driver.scriptDialog("GlobalAFOverride").check(overrideAll).press(1);
    m->addFactorOverrideDialog();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(m->activeScenario()->overrideList.upperCased().trimmed().toStdString().find(
                  "INV_A") != std::string::npos,
              true)
        << m->activeScenario()->overrideList.toStdString();
    ASSERT_NE(find("inv_a_2"), nullptr);
    EXPECT_TRUE(isNA(value("inv_a_2", 1941)));
    driver.scriptDialog("GlobalAFOverride").check(overrideNone).press(1);
    m->addFactorOverrideDialog();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(m->activeScenario()->overrideList.trimmed().isEmpty())
        << m->activeScenario()->overrideList.toStdString();
    m->overrideCommand(vstring("cn_a"), {});

    // FactorInit: Baseline enabled for the overridden CN_A only.
    for (const char *name : {"CN", "INV"}) {
        bool seen = false;
        driver.scriptDialog("FactorInit").then([&](platform::Dialog &dialog) {
            const bool overridden = std::string(name) == "CN";
            EXPECT_EQ(dialog.control(initBaseline)->isEnabled(), overridden) << name;
            EXPECT_EQ(dialog.control(initGroup)->caption(),
                      overridden ? "Set Add Factor CN_A_2 to:" : "Set Add Factor INV_A to:");
            seen = true;
            dialog.pressButton(2);
        });
        m->initializeAddFactor(*equationOf(*m, name));
        EXPECT_TRUE(seen) << name;
    }

    // LEVERSEARCH from an endogenous and from an exogenous variable.
    for (const char *name : {"X", "G"}) {
        bool seen = false;
        driver.scriptDialog("LEVERSEARCH").then([&](platform::Dialog &dialog) {
            const auto text = [&](int id) { return dialog.control(id)->caption(); };
            const bool endogenous = std::string(name) == "X";
            EXPECT_EQ(text(leverTarget), endogenous ? name : "");
            EXPECT_EQ(text(leverTrajectory), endogenous ? name : "");
            EXPECT_EQ(text(leverControl), endogenous ? "" : name);
            EXPECT_EQ(text(leverSample), "1920 1941");
            seen = true;
            dialog.pressButton(2);
        });
        m->openControlSearchDialog(m->variables().findVariable(vstring(name)));
        EXPECT_TRUE(seen) << name;
    }
    EXPECT_FALSE(errorPending()) << errorCode();
}

// y = 0.5 y(-1) + 2 u(-1) + z over 2000-2010: u reaches y a period later.
class ControlLagTest : public AddFactorTest {
protected:
    void SetUp() override
    {
        AddFactorTest::SetUp();
        makeWorkfile(freqAnnual, "2000", "2010");
        firstYear = 2000;
        addSeriesOf("Y", [](int t) { return 10.0 + t; });
        addSeriesOf("U", [](int t) { return 1.0 + 0.1 * t; });
        addSeriesOf("Z", [](int t) { return 3.0 - 0.2 * t; });
        addSeriesOf("YT", [](int t) { return 12.0 + 0.5 * t; });
        programState().programRunning = true;
    }
    Model *lagged(const char *text)
    {
        Model *m = model("LAGGED", text);
        m->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
        m->overrideCommand(vstring("u"), {});
        EXPECT_FALSE(errorPending()) << errorCode();
        return m;
    }
};

TEST_F(ControlLagTest, LagOfOnePeriod)
{
    Model *m = lagged("y = 0.5*y(-1) + 2*u(-1) + z\r\n");
    run(*m, modelProcControl, "u y yt");
    ASSERT_FALSE(errorPending()) << errorCode() << " " << errorMessageText().toStdString();
    const std::string log = logText(*m);
    EXPECT_NE(log.find("Control influences Target with a 1 period lag.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(" to set 'ctl Y' = YT over 2002-2010\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Solving for 'ctl U' over 2001-2009,\n"), std::string::npos) << log;
    // Worked by hand: the dynamic solution follows YT from 2002 on, so
    // u(t) = (yt(t+1) - 0.5 yt(t) - z(t+1)) / 2 for t from 2002; for 2001 the
    // lag y(2001) is the solution's own: y(2001) = 0.5*10 + 2*u(2000) + z(2001).
    const auto yt = [](int t) { return 12.0 + 0.5 * t; };
    const auto z = [](int t) { return 3.0 - 0.2 * t; };
    const double y2001 = 0.5 * 10.0 + 2 * 1.0 + z(1);
    EXPECT_NEAR(value("u_2", 2001), (yt(2) - 0.5 * y2001 - z(2)) / 2.0, 1e-12);
    for (int t = 2; t <= 9; ++t)
        EXPECT_NEAR(value("u_2", 2000 + t), (yt(t + 1) - 0.5 * yt(t) - z(t + 1)) / 2.0, 1e-12) << t;
}

TEST_F(ControlLagTest, MissingTrajectoryAndUnreactiveTarget)
{
    Model *m = lagged("y = 0.5*y(-1) + 2*u + z\r\n");
    find("yt")->storage()[5] = naValue;
    run(*m, modelProcControl, "u y yt");
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(isNA(value("u_2", 2005)));
    EXPECT_FALSE(isNA(value("u_2", 2006)));
    EXPECT_NE(logText(*m).find("  2005     \t         NA       Trajectory has missing data"),
              std::string::npos)
        << logText(*m);

    // No period solved inside a program: 52.
    for (int t = 0; t < 11; ++t)
        find("yt")->storage()[t] = naValue;
    run(*m, modelProcControl, "u y yt");
    EXPECT_EQ(takeError().first, int(errMissingData));

    // A target that does not react: lag 0, and the bracket search fails.
    Model *flat = model("FLAT", "y = 0.5*y(-1) + 0*u + z\r\n");
    flat->scenarioCommand(vstring("ctl"), std::vector<vstring>{vstring("N")});
    flat->overrideCommand(vstring("u"), {});
    for (int t = 0; t < 11; ++t)
        find("yt")->storage()[t] = 12.0;
    run(*flat, modelProcControl, "u y yt");
    EXPECT_EQ(takeError().first, int(errNoControlInterval));
    const std::string log = logText(*flat);
    EXPECT_EQ(log.find("period lag"), std::string::npos) << log;
    EXPECT_NE(log.find("Solve terminated - "), std::string::npos) << log;
}

} // namespace
} // namespace zolvin
