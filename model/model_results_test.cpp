// model_results_test.cpp: result groups, graphs and series lists of Klein's model I solved under
// a scenario raising G by 1 beside the Baseline. Solutions from R (model/testdata/klein_results.R,
// its output klein_results.csv); transforms and deviations worked from those columns.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/views/graph_builder.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/model_object.h"
#include "model/model_results.h"
#include "model/model_series_dialog.h"
#include "model/model_series_select.h"
#include "model/model_variables.h"
#include "numeric/misc/random.h"
#include "platform/ui/dialog.h"
#include "series/report_spec.h"
#include "series/series_list.h"
#include "series/series_services.h"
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

// The heading line fixes the column order, and each later line adds one value to every column, so
// index i in any column is data row i. A file that cannot be opened gives an empty map rather than
// an error.
std::map<std::string, std::vector<double>> readResultsCsv(const std::string &file)
{
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "model/testdata" / file);
    std::map<std::string, std::vector<double>> columns;
    std::string line;
    std::vector<std::string> names;
    std::getline(in, line);
    for (std::stringstream header(line); std::getline(header, line, ',');) {
        // Strips quotes and blanks from both ends of a heading: for "cn" in quotes, first is 1 and
        // the last kept position is 2, so substr(1, 2) leaves cn.
        const auto first = line.find_first_not_of("\" ");
        names.push_back(line.substr(first, line.find_last_not_of("\" ") - first + 1));
    }
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string cell;
        for (const std::string &name : names) {
            std::getline(row, cell, ',');
            const auto at = cell.find_first_not_of(' ');
            // A blank cell or NA still pushes a value, naValue. Skipping it would shift every
            // later year of that column up by one row and break the year arithmetic in ref().
            columns[name].push_back(at == std::string::npos || cell.substr(at) == "NA"
                                        ? naValue
                                        : std::stod(cell.substr(at)));
        }
    }
    return columns;
}

std::string upperText(std::string text)
{
    // Going through unsigned char matters because std::toupper is undefined for negative values,
    // which a plain char can hold.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The three stochastic equations carry their coefficients as constants, so nothing is estimated
// here. p, x and k enter with one lag; data from 1920 therefore allow a first solution in 1921,
// which is where the comparisons start. g, tx, wg and a have no equation and are the exogenous
// variables.
const char *const kleinResultsText = "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w\r\n"
                              "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)\r\n"
                              "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a\r\n"
                              "@identity x = cn + inv + g\r\n"
                              "@identity p = x - tx - wp\r\n"
                              "@identity k = k(-1) + inv\r\n"
                              "@identity w = wp + wg\r\n";

// The workfile and the reference columns both begin in 1920, so the tests use year - 1920 as the
// index everywhere: 1921 is 1 and 1941 is 21. Changing the workfile range means changing that
// offset too.
class ModelResultsTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        // From here the graph commands hand their graphs to the recorder, whose contents the tests
        // read back.
        installGraphBuilder(&recorder);
        reference = readResultsCsv("klein_results.csv");
        makeWorkfile(freqAnnual, "1920", "1941");
        // The year column is only the row index and does not become a series. The other names are
        // put in capitals because find() looks them up that way.
        for (const auto &[name, values] : readResultsCsv("klein.csv"))
            if (name != "year")
                addSeries(upperText(name).c_str(), values);
    }
    void TearDown() override
    {
        // The builder hook points at a member of this fixture, so it has to be cleared before the
        // fixture is destroyed; the expression hooks are global as well and would otherwise carry
        // over into the next test.
        installGraphBuilder(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        ExprTest::TearDown();
    }
    // Klein's model with scenario "hi" (alias _2, G overridden by G_2 = G + 1) active, the
    // Baseline alternate, solved dynamically with the alternate.
    Model *solvedKlein()
    {
        auto *m = new Model(0);
        EXPECT_TRUE(m->rename(vstring("KLEIN"), true, true));
        EXPECT_TRUE(wf->addObject(m));
        EXPECT_TRUE(m->setText(kleinResultsText));
        m->compile();
        Scenario *hi = m->createScenario();
        m->renameScenario(hi, vstring("hi"));
        EXPECT_EQ(hi->alias, vstring("_2"));
        // G_2 is G's name with the alias of "hi" appended, which is how the scenario's override
        // series is found. Under the Baseline the model keeps reading plain G.
        series *g = find("G");
        series *g2 = addSeries("G_2", {});
        // G_2 was made with no values, so the loop has to cover the full length of G.
        for (int t = 0; t < g->length(); ++t)
            g2->storage()[t] = g->storage()[t] + 1;
        m->overrideCommand(vstring("g"), {});
        // The 1E-12 lies well below the 1e-9 relative tolerance the tests allow against R. Both
        // the _2 and the _0 solutions come out of the single solve() below.
        const vstring options[] = {vstring("A=T"), vstring("G=N"), vstring("C=1E-12")};
        EXPECT_TRUE(m->applySolveOptions(options));
        m->solve();
        // These checks are EXPECT and not ASSERT because the function returns a value;
        // GoogleTest's fatal assertions need a void function.
        EXPECT_FALSE(errorPending()) << errorCode() << " " << errorSubject().text();
        return m;
    }
    // Returns null when there is no such series, which the deletion tests rely on. Tests that read
    // the storage directly assume that the solve has made the series.
    series *find(const std::string &name) const
    {
        return dynamic_cast<series *>(wf->findObject(vstring(upperText(name)), typeSeries, false));
    }
    // The name is looked up as given, without the change to capitals that find() makes, so callers
    // write "G1" for the group that the command called g1.
    series_list *group(const char *name) const
    {
        return dynamic_cast<series_list *>(wf->findObject(vstring(name), typeGroup, false));
    }
    static std::vector<vstring> opts(std::initializer_list<const char *> items)
    {
        std::vector<vstring> out;
        for (const char *item : items)
            out.emplace_back(item);
        return out;
    }
    // The names come back in member order, and the tests compare whole vectors, so a changed order
    // fails just as a missing member does.
    std::vector<std::string> memberNames(series_list &g) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < g.count(); ++i)
            out.push_back(g.getMember(i)->nameText().toStdString());
        return out;
    }
    static std::string label(series_list &g, int i)
    {
        const ReportEntrySpec *entry = g.reportEntryOf(i);
        return entry && entry->rowLabel[0] ? entry->rowLabel[0]->toStdString() : "<none>";
    }
    static std::string heading(series_list &g, int i)
    {
        const ReportEntrySpec *entry = g.reportEntryOf(i);
        return entry && entry->headerText ? entry->headerText->toStdString() : "<none>";
    }
    // Neither index is checked: a misspelled column would be added as an empty vector and then
    // read past its end, so the name has to match a heading of the results file exactly.
    double ref(const std::string &column, int year) { return reference[column][year - 1920]; }

    GraphRecorder recorder;
    // Filled anew by SetUp for each test, with one value per year from 1920; the columns carry the
    // same _0 and _2 suffixes as the solved series, but in lower case.
    std::map<std::string, std::vector<double>> reference;
};

// Checks the solved levels themselves. The other tests build on these numbers, so when this one
// fails, their failures are likely to be consequences of it.
TEST_F(ModelResultsTest, ScenarioSolutionsMatchR)
{
    solvedKlein();
    for (const std::string var : {"cn", "inv", "wp", "x", "p", "k", "w"})
        for (int year = 1921; year <= 1941; ++year)
            for (const std::string suffix : {"_0", "_2"}) {
                const double want = ref(var + suffix, year);
                // The tolerance is relative above 1 and absolute below it: a value of 50 may be
                // off by 5e-8, one of 0.3 by 1e-9. A purely relative bound would be too strict for
                // values near zero.
                EXPECT_NEAR(find(var + suffix)->storage()[year - 1920], want,
                            1e-9 * std::max(1.0, std::fabs(want)))
                    << var << suffix << " " << year;
            }
    // The gap between the two scenarios is far smaller than the levels, so these fixed figures
    // also catch errors that a levels check could let through. Index 21 is 1941 and index 10 is
    // 1930.
    const double cn41 = find("cn_2")->storage()[21] - find("cn_0")->storage()[21];
    EXPECT_NEAR(cn41, 1.437616026, 1e-9 * 1.437616026);
    const double x41 = find("x_2")->storage()[21] - find("x_0")->storage()[21];
    EXPECT_NEAR(x41, 2.497735711, 1e-9 * 2.497735711);
    const double cn30 = find("cn_2")->storage()[10] - find("cn_0")->storage()[10];
    EXPECT_NEAR(cn30, 1.060518871, 1e-9 * 1.060518871);
}

// Members, labels and headings of the group layouts, one row per request.
TEST_F(ModelResultsTest, GroupLayouts)
{
    Model *m = solvedKlein();
    // A, C and D add the actuals, the compare series and the deviation to the active series, which
    // is on without being asked for. Two variables with four series each give the eight members
    // below.
    makeGroupCommand(*m, vstring("g1 cn x"), opts({"A", "C", "D"}));
    ASSERT_FALSE(errorPending()) << errorCode() << " " << errorSubject().text();
    series_list *g1 = group("G1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(memberNames(*g1), (std::vector<std::string>{"CN", "CN_2", "CN_0", "CN_2-CN_0", "X",
                                                          "X_2", "X_0", "X_2-X_0"}));
    // Compares pointers: the group has to hold the very auto series the workfile returns for this
    // expression, even though the text here has blanks around the minus and the member's name has
    // none.
    EXPECT_EQ(g1->getMember(3), wf->findOrMakeAutoSeries(vstring("CN_2 - CN_0"), true));
    EXPECT_EQ(label(*g1, 0), "      Actuals");
    EXPECT_EQ(label(*g1, 1), "      hi");
    EXPECT_EQ(label(*g1, 2), "      Baseline");
    EXPECT_EQ(label(*g1, 3), "      Deviation");
    // Only the first row of a variable's block carries the heading. With four rows to a block, CN
    // stands at 0 and X at 4, and the rows between have none.
    EXPECT_EQ(heading(*g1, 0), "CN");
    EXPECT_EQ(heading(*g1, 1), "<none>");
    EXPECT_EQ(heading(*g1, 4), "X");
    ASSERT_NE(g1->reportSpec(), nullptr);
    // 2 is the display code for levels. In this layout the headings name the variables and the
    // labels name the types, so the table as a whole has no title in rowLabel[0].
    EXPECT_EQ(g1->reportSpec()->rowCode[0], 0x1000 | 2);
    EXPECT_FALSE(g1->reportSpec()->rowLabel[0].has_value());
    // The deviation against R's two solutions.
    auto *dev = dynamic_cast<series *>(g1->getMember(3));
    // Starts in 1921, the first solved year. The bound can be purely relative because the
    // deviations are not close to zero; CN's is about 1.06 in 1930.
    for (int year = 1921; year <= 1941; ++year) {
        const double want = ref("cn_2", year) - ref("cn_0", year);
        EXPECT_NEAR(dev->storage()[year - 1920], want, 1e-9 * std::fabs(want)) << year;
    }

    // By series type: one block per type, each headed by its label.
    makeGroupCommand(*m, vstring("g2 cn x"), opts({"A", "C", "D", "G=S"}));
    series_list *g2 = group("G2");
    ASSERT_NE(g2, nullptr);
    // The same eight series as in G1, regrouped: with two variables per type the blocks begin at
    // 0, 2, 4 and 6. Headings and labels swap roles, so a row is now labelled with its variable.
    EXPECT_EQ(memberNames(*g2), (std::vector<std::string>{"CN", "X", "CN_2", "X_2", "CN_0", "X_0",
                                                          "CN_2-CN_0", "X_2-X_0"}));
    EXPECT_EQ(heading(*g2, 0), "Actuals");
    EXPECT_EQ(heading(*g2, 2), "hi");
    EXPECT_EQ(heading(*g2, 4), "Baseline");
    EXPECT_EQ(heading(*g2, 6), "Deviation");
    EXPECT_EQ(label(*g2, 1), "      X");

    // Deviations alone: one block titled by the scenarios.
    makeGroupCommand(*m, vstring("g3 cn"), opts({"N", "D"}));
    series_list *g3 = group("G3");
    ASSERT_NE(g3, nullptr);
    // N switches off the active series that would otherwise be included, which leaves the
    // deviation as the only type. With one type the table needs no block headings: the type moves
    // to the title and the row label is the bare variable name, without indentation.
    EXPECT_EQ(memberNames(*g3), (std::vector<std::string>{"CN_2-CN_0"}));
    ASSERT_TRUE(g3->reportSpec()->rowLabel[0].has_value());
    EXPECT_EQ(g3->reportSpec()->rowLabel[0]->toStdString(), "hi Deviation From Baseline");
    EXPECT_EQ(label(*g3, 0), "CN");

    // A transform: the display code and the heading's suffix.
    makeGroupCommand(*m, vstring("g4 cn"), opts({"A", "T=PCH"}));
    series_list *g4 = group("G4");
    ASSERT_NE(g4, nullptr);
    // The percent change appears in the display code, 4 in place of the 2 for levels, and in the
    // heading's suffix.
    EXPECT_EQ(g4->reportSpec()->rowCode[0], 0x1000 | 4);
    EXPECT_EQ(heading(*g4, 0), "CN (% ch.)");

    // No type chosen: the active series.
    makeGroupCommand(*m, vstring("g5 cn"), opts({"N"}));
    ASSERT_NE(group("G5"), nullptr);
    // N without any other type would leave nothing to show, so normalisation turns the active
    // series back on.
    EXPECT_EQ(memberNames(*group("G5")), (std::vector<std::string>{"CN_2"}));
    EXPECT_EQ(group("G5")->reportSpec()->rowLabel[0]->toStdString(), "hi");

    // Exogenous variables: the override series of G, plain names for the others.
    makeGroupCommand(*m, vstring("g6 @exog"), {});
    ASSERT_NE(group("G6"), nullptr);
    // With no options the active type applies, and "hi" overrides only G. A, TX and WG have no
    // scenario version and are listed under their own names.
    EXPECT_EQ(memberNames(*group("G6")), (std::vector<std::string>{"A", "G_2", "TX", "WG"}));
}

// Builds the same group twice to show that the percent deviation is looked up by its expression
// and shared, and not created afresh for each group.
TEST_F(ModelResultsTest, PercentDeviationIsOneAutoSeries)
{
    Model *m = solvedKlein();
    ModSerSelectSpec record;
    // The record starts from a plain command and is then edited by hand. The active series has to
    // be switched off explicitly, as it is on by default and would be a second member.
    record.initFromCommand(*m, vstring("p1 cn"), {});
    record.active = 0;
    record.percentDeviations = 1;
    // Has to come after the edits and before the build, since buildSeriesGroup expects a
    // normalised record.
    record.normalize(false);
    auto first = buildSeriesGroup(*m, record, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->count(), 1);
    // Asked for only after the first build, so the comparison below shows that both routes lead to
    // one object for the same expression.
    series *made = wf->findOrMakeAutoSeries(vstring("100*(CN_2 - CN_0)/CN_0"), true);
    EXPECT_EQ(first->getMember(0), made);
    auto second = buildSeriesGroup(*m, record, nullptr);
    // The first group is still alive here, so both groups refer to the same series at the same
    // time.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getMember(0), first->getMember(0));
    EXPECT_EQ(first->reportSpec()->rowLabel[0]->toStdString(),
              "hi Percent Deviation From Baseline");
    for (int year = 1921; year <= 1941; ++year) {
        // With 51 under the scenario and 50 under the Baseline this gives 100 * (51 - 50) / 50 = 2
        // percent.
        const double want = 100 * (ref("cn_2", year) - ref("cn_0", year)) / ref("cn_0", year);
        EXPECT_NEAR(made->storage()[year - 1920], want, 1e-9 * std::fabs(want)) << year;
    }
}

// Each table row sets up a record, normalises it and checks which series types survive, how many
// there are and which layout results. The second part shows that normalising also changes the
// model.
TEST_F(ModelResultsTest, NormalisationRules)
{
    Model *m = solvedKlein();
    struct Case {
        // Printed with each failed check, since all rows share the same assertions and a line
        // number alone would not tell which row failed.
        const char *what;
        std::vector<const char *> options;
        // The two indexes are positions in the model's scenario list: 3 is "hi", 1 is the Baseline
        // and 0 stands for the actuals. A solution above 0 also makes the loop request percent
        // deviations.
        int activeIndex, compareIndex, solution;
        bool graph;
        // expected
        int actuals, active, compare, deviations, percent, typeCount, layout;
    };
    // typeCount is the number of types left on: A, C and D with the active series give 4. Layout
    // is 0 for a single type, 1 by variable and 2 by series type; G=U gives a graph 0 even with
    // three types. Equal scenarios drop the compare series and the deviation, as there is nothing
    // to compare. A scenario index of 0 already means the actuals, so the separate actuals flag is
    // cleared and the series does not appear twice.
    const Case cases[] = {
        {"default", {}, 3, 1, 0, false, 0, 1, 0, 0, 0, 1, 0},
        {"three types by variable", {"A", "C", "D"}, 3, 1, 0, false, 1, 1, 1, 1, 0, 4, 1},
        {"by series type", {"A", "C", "G=S"}, 3, 1, 0, false, 1, 1, 1, 0, 0, 3, 2},
        {"graph by variable", {"A", "C"}, 3, 1, 0, true, 1, 1, 1, 0, 0, 3, 1},
        {"graph by type", {"A", "C", "G=S"}, 3, 1, 0, true, 1, 1, 1, 0, 0, 3, 2},
        {"graph each alone", {"A", "C", "G=U"}, 3, 1, 0, true, 1, 1, 1, 0, 0, 3, 0},
        {"same scenarios", {"C", "D"}, 1, 1, 0, false, 0, 1, 0, 0, 0, 1, 0},
        {"actuals active", {"A"}, 0, 1, 0, false, 0, 1, 0, 0, 0, 1, 0},
        {"actuals compare", {"A", "N", "C"}, 3, 0, 0, false, 0, 0, 1, 0, 0, 1, 0},
        {"stochastic drops percent", {"D"}, 3, 1, 1, false, 0, 1, 0, 1, 0, 2, 1},
        {"no type", {"N"}, 3, 1, 0, false, 0, 1, 0, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        ModSerSelectSpec r;
        std::vector<vstring> options;
        for (const char *o : c.options)
            options.emplace_back(o);
        r.initFromCommand(*m, vstring("out @endog"), options);
        // Set after initFromCommand, which fills the record itself, and before normalize, which
        // acts on the values. Each row sets both indexes, so it does not depend on the scenarios
        // an earlier row left in the model.
        r.activeIndex = c.activeIndex;
        r.compareIndex = c.compareIndex;
        r.solutionSeries = c.solution;
        // Asks for something the stochastic row must lose: percent is expected to be 0 there,
        // leaving the active series and the plain deviation, a count of 2.
        if (c.solution > 0)
            r.percentDeviations = 1;
        r.normalize(c.graph);
        EXPECT_EQ(r.actuals, c.actuals) << c.what;
        EXPECT_EQ(r.active, c.active) << c.what;
        EXPECT_EQ(r.compare, c.compare) << c.what;
        EXPECT_EQ(r.deviations, c.deviations) << c.what;
        EXPECT_EQ(r.percentDeviations, c.percent) << c.what;
        EXPECT_EQ(r.typeCount, c.typeCount) << c.what;
        EXPECT_EQ(r.layout, c.layout) << c.what;
        // The workfile is annual, which is a regular frequency; weekly data are covered by
        // WeeklyGroupsAndWideGraphs.
        EXPECT_EQ(r.irregularFrequency, 0) << c.what;
    }
    // A record whose scenarios differ from the model's makes them the model's.
    ModSerSelectSpec r;
    // The last table row normalised with 3 and 1, so the model is back at "hi" and the Baseline
    // when this record is filled. A row added at the end with other indexes could change the next
    // two results.
    r.initFromCommand(*m, vstring("out @endog"), {});
    EXPECT_EQ(r.activeIndex, 3);
    EXPECT_EQ(r.compareIndex, 1);
    r.activeIndex = 2;
    r.compareIndex = 1;
    r.normalize(false);
    // Normalising writes to the model and not just to the record, so anything that reads the
    // active scenario afterwards sees the new choice.
    EXPECT_EQ(m->activeScenario(), m->scenarios().at(2));
    EXPECT_EQ(m->alternateScenario(), m->scenarios().at(1));
}

// Covers how the argument words and options of the commands turn into record fields, without
// building a group or a graph.
TEST_F(ModelResultsTest, CommandWords)
{
    Model *m = solvedKlein();
    struct Case {
        const char *arguments;
        std::vector<const char *> options;
        const char *output;
        // all tells whether a whole class of variables was named rather than single names, and
        // kind says which class: 0 for @ALL, 1 for @endog, 3 for @exog and 4 for @addfactor.
        int all, kind, transform, solution;
        const char *listed;
    };
    // T= maps LEVEL to 0, DIFY to 2, PCH to 3, PCHA to 4 and PCHY to 5; S= maps M to 1, S to 2 and
    // B to 3. An unknown word such as T=WHAT is ignored and leaves levels. Listed names are kept
    // as typed, with the double blank in "cn  x", and empty arguments mean all variables with no
    // output name.
    const Case cases[] = {
        {"gr @endog", {"C", "T=PCH"}, "gr", 1, 1, 3, 0, ""},
        {"gr @ALL", {"T=DIFY"}, "gr", 1, 0, 2, 0, ""},
        {"gr @exog", {"T=PCA", "S=B"}, "gr", 1, 3, 4, 3, ""},
        {"gr @addfactor", {"T=PCY", "S=S"}, "gr", 1, 4, 5, 2, ""},
        {"gr cn  x", {"T=LEVEL", "S=M"}, "gr", 0, 0, 0, 1, "cn  x"},
        {"gr cn", {"T=WHAT"}, "gr", 0, 0, 0, 0, "cn"},
        {"", {}, "", 1, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        ModSerSelectSpec r;
        std::vector<vstring> options;
        for (const char *o : c.options)
            options.emplace_back(o);
        r.initFromCommand(*m, vstring(c.arguments), options);
        EXPECT_EQ(r.outputName.toStdString(), c.output) << c.arguments;
        EXPECT_EQ(r.allVariables, c.all) << c.arguments;
        // allVariables and listedVariables are a pair in which exactly one is 1, like two radio
        // buttons, so code that sets one by hand has to set the other.
        EXPECT_EQ(r.listedVariables, 1 - c.all) << c.arguments;
        EXPECT_EQ(r.variableKind, c.kind) << c.arguments;
        EXPECT_EQ(r.transform, c.transform) << c.arguments;
        EXPECT_EQ(r.solutionSeries, c.solution) << c.arguments;
        EXPECT_EQ(r.listedNames.toStdString(), c.listed) << c.arguments;
    }
    // A listed name that is no model variable stops the selection.
    ModSerSelectSpec r;
    // "cn" is valid and "nosuch" is not. One bad name fails the whole selection; the remaining
    // names are not quietly used without it.
    r.initFromCommand(*m, vstring("gr cn nosuch"), {});
    std::vector<ModSeries *> chosen;
    EXPECT_FALSE(r.selectVariables(chosen));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    // The pending error has to go before the next command, or the errorPending() check after it
    // would report this one.
    clearError();
    // Nothing is made without an output name.
    makeGroupCommand(*m, vstring(""), {});
    EXPECT_FALSE(errorPending());
}

// The graphs through the recorder: per variable, per type and per series, with the titles,
// sizes, colours and axes the layouts ask for, and the transformed values.
TEST_F(ModelResultsTest, Graphs)
{
    // The recorder adds up graphs across commands, so it is cleared before each request; otherwise
    // graphs()[0] would be a graph from an earlier one.
    Model *m = solvedKlein();
    recorder.clear();
    // One variable and one type: one graph, title size 14.
    makeGraphCommand(*m, vstring("gr1 cn"), {});
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_EQ(recorder.graphs().size(), 1u);
    const RecordedGraph &one = recorder.graphs()[0];
    // With a single frame there is no enclosing multiple graph, and as only one type is shown, its
    // scenario goes into the title after the variable.
    EXPECT_FALSE(one.multiple);
    ASSERT_EQ(one.titles.size(), 1u);
    EXPECT_EQ(one.titles[0].first.toStdString(), "CN (hi)");
    EXPECT_EQ(one.titles[0].second, 14);
    ASSERT_EQ(one.names.size(), 1u);

    // Levels and deviations mixed: levels on the right, the deviation on the left in the first
    // colour again.
    recorder.clear();
    makeGraphCommand(*m, vstring("gr2 cn x"), opts({"A", "D"}));
    ASSERT_FALSE(errorPending()) << errorCode();
    // Index 0 is the enclosing multiple graph, and the frames for CN and X follow at 1 and 2, each
    // pointing back to it through parent.
    ASSERT_EQ(recorder.graphs().size(), 3u);
    EXPECT_TRUE(recorder.graphs()[0].multiple);
    const RecordedGraph &cn = recorder.graphs()[1];
    EXPECT_EQ(cn.parent, 0);
    ASSERT_EQ(cn.titles.size(), 1u);
    EXPECT_EQ(cn.titles[0].first.toStdString(), "CN");
    EXPECT_EQ(cn.titles[0].second, 16);
    // The lines are the actual, the active solution and the deviation, in that order. The
    // deviation is on another scale than the levels and so gets the left axis to itself.
    ASSERT_EQ(cn.styles.size(), 3u);
    EXPECT_TRUE(cn.styles[0].rightAxis);
    EXPECT_TRUE(cn.styles[1].rightAxis);
    EXPECT_FALSE(cn.styles[2].rightAxis);
    // The second level line takes palette entry 2, not 1. In the band graphs of
    // ModelResultBandsTest entry 1 belongs to the bounds.
    EXPECT_EQ(cn.styles[0].colorEntry, 0);
    EXPECT_EQ(cn.styles[1].colorEntry, 2);
    EXPECT_EQ(cn.styles[2].colorEntry, 0); // the deviations start the colours again
    for (int year = 1921; year <= 1941; ++year) {
        const double want = ref("cn_2", year) - ref("cn_0", year);
        EXPECT_NEAR(cn.values[2][static_cast<std::size_t>(year - 1920)], want,
                    1e-9 * std::fabs(want));
    }

    // One-period and annual-rate percent changes and a one-year difference against the
    // reference columns (annual data: the year transforms lag one observation).
    struct Transform {
        const char *option;
        // A plain function pointer is enough because the lambdas in the table capture nothing. The
        // arguments are the current value and the one a year earlier.
        double (*f)(double now, double before);
    };
    // On annual data one period is one year, so DIF equals DIFY and all three percent changes
    // agree: 110 after 100 gives 10 each time. The quarterly test further down is the one that
    // tells them apart.
    const Transform transforms[] = {
        {"T=DIF", [](double a, double b) { return a - b; }},
        {"T=DIFY", [](double a, double b) { return a - b; }},
        {"T=PCH", [](double a, double b) { return 100 * (a / b - 1); }},
        {"T=PCHA", [](double a, double b) { return 100 * (a / b - 1); }},
        {"T=PCHY", [](double a, double b) { return 100 * (a / b - 1); }},
    };
    for (const Transform &t : transforms) {
        recorder.clear();
        makeGraphCommand(*m, vstring("gr3 cn"), opts({t.option}));
        ASSERT_FALSE(errorPending()) << t.option;
        ASSERT_EQ(recorder.graphs().size(), 1u) << t.option;
        const RecordedGraph &g = recorder.graphs()[0];
        EXPECT_FALSE(std::isfinite(g.values[0][0])) << t.option; // no observation before the first
        // Begins in 1922 because 1921 is the first solved year, which makes 1922 the first change
        // between two solved values.
        for (int year = 1922; year <= 1941; ++year) {
            const double want = t.f(ref("cn_2", year), ref("cn_2", year - 1));
            EXPECT_NEAR(g.values[0][static_cast<std::size_t>(year - 1920)], want,
                        1e-9 * std::max(1.0, std::fabs(want)))
                << t.option << " " << year;
        }
    }

    // By series type: one graph per type with every variable.
    recorder.clear();
    makeGraphCommand(*m, vstring("gr4 @endog"), opts({"A", "C", "G=S"}));
    ASSERT_FALSE(errorPending());
    // One enclosing graph and three type graphs, in the order actual, active, compare. Each of the
    // three holds all seven endogenous variables, one for every equation in kleinResultsText.
    ASSERT_EQ(recorder.graphs().size(), 4u);
    EXPECT_EQ(recorder.graphs()[1].titles[0].first.toStdString(), "Actual");
    EXPECT_EQ(recorder.graphs()[2].titles[0].first.toStdString(), "hi");
    EXPECT_EQ(recorder.graphs()[3].titles[0].first.toStdString(), "Baseline");
    EXPECT_EQ(recorder.graphs()[1].names.size(), 7u);
}

TEST_F(ModelResultsTest, PlusMinusSign)
{
    const vstring text = plusMinusTwoSE();
    // One blank, the sign as a single character and the seven characters of " 2 S.E." make 9. A
    // sign stored as two bytes would give 10.
    ASSERT_EQ(text.length(), 9);
    // Where char is signed, the character 177 reads as -79, so it is converted before the
    // comparison.
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 177);
    EXPECT_EQ(text.toStdString().substr(2), " 2 S.E.");
}

// A database layer that keeps the names each call was handed.
class ListRecorder final : public DatabaseHook {
public:
    bool storeObjects(std::span<const vstring> names) override
    {
        // Copies the names, because a span only refers to the caller's storage, which may be gone
        // when the test looks. assign() replaces the earlier list, so just the latest call is
        // kept.
        stored.assign(names.begin(), names.end());
        return true;
    }
    bool fetchObjects(std::span<const vstring> names) override
    {
        // Reports success without creating any series, so a test can check what was asked for but
        // not a fetched result.
        fetched.assign(names.begin(), names.end());
        return true;
    }
    // Kept apart so that a store which wrongly ended up as a fetch would show.
    std::vector<vstring> stored, fetched;
};

// Turns the names into standard strings so that a whole list can be compared with literals in one
// check.
std::vector<std::string> texts(const std::vector<vstring> &names)
{
    std::vector<std::string> out;
    for (const vstring &n : names)
        out.push_back(n.toStdString());
    return out;
}

// Follows one record through listing, storing, fetching and deleting. The steps depend on each
// other: CN_0 is deleted midway, and that is what makes the store and fetch lists differ.
TEST_F(ModelResultsTest, SeriesLists)
{
    Model *m = solvedKlein();
    ListRecorder databases;
    installDatabaseHook(&databases);
    ModSerSelectSpec record;
    record.initFromModel(*m, nullptr, nullptr);
    // Selects the series-list use of the record and is set before normalize, so that normalisation
    // already sees the variant.
    record.variant = modVariantSeriesList;
    record.listedNames = vstring("CN G TX");
    record.allVariables = 0;
    record.listedVariables = 1;
    record.actuals = 1;
    record.active = 1;
    record.compare = 1;
    record.normalize(false);
    // CN_0 exists, the compare series of G does not (G is overridden in "hi" only).
    std::vector<vstring> names;
    // Three variables with three types could give nine names, yet six come back. G has no compare
    // series of its own, TX is the same series under each type, and a repeated name is listed
    // once. While all of them exist, both values of the flag give the same list.
    ASSERT_TRUE(modelSeriesNameList(record, nullptr, false, names));
    EXPECT_EQ(texts(names), (std::vector<std::string>{"CN", "CN_2", "CN_0", "G", "G_2", "TX"}));
    ASSERT_TRUE(modelSeriesNameList(record, nullptr, true, names));
    EXPECT_EQ(texts(names), (std::vector<std::string>{"CN", "CN_2", "CN_0", "G", "G_2", "TX"}));
    // Without the Baseline solution of CN, Store lists only what exists; Fetch lists all.
    delete find("CN_0");
    // Storing needs data, so a series that has gone from the workfile is left out and the call
    // still succeeds.
    ASSERT_TRUE(storeModelSeries(record, nullptr));
    EXPECT_EQ(texts(databases.stored), (std::vector<std::string>{"CN", "CN_2", "G", "G_2", "TX"}));
    // A fetch may bring in series that are not in the workfile yet, so CN_0 is named although it
    // was deleted above.
    ASSERT_TRUE(fetchModelSeries(record, nullptr));
    EXPECT_EQ(texts(databases.fetched),
              (std::vector<std::string>{"CN", "CN_2", "CN_0", "G", "G_2", "TX"}));
    // Delete removes exactly the listed series that exist.
    record.actuals = 0;
    // With the actuals still on, the plain data series CN and G would be among the series to
    // delete. X_2 and X_0 have to survive because X is not in listedNames.
    ASSERT_TRUE(deleteModelSeries(record, nullptr));
    EXPECT_EQ(find("CN_2"), nullptr);
    EXPECT_EQ(find("G_2"), nullptr);
    EXPECT_NE(find("CN"), nullptr);
    EXPECT_NE(find("G"), nullptr);
    EXPECT_NE(find("X_2"), nullptr);
    EXPECT_NE(find("X_0"), nullptr);
    // The recorder is a local of this test, so the hook must let go of it before the function
    // ends.
    installDatabaseHook(nullptr);
}

// A scenario alias can only be a legal name part, but a name handed on is checked again:
// a crafted name never reaches the database as words.
TEST_F(ModelResultsTest, SeriesListNamesAreCheckedOneByOne)
{
    Model *m = solvedKlein();
    ListRecorder databases;
    installDatabaseHook(&databases);
    ModSerSelectSpec record;
    record.initFromModel(*m, nullptr, nullptr);
    record.variant = modVariantSeriesList;
    record.listedNames = vstring("CN");
    record.allVariables = 0;
    record.listedVariables = 1;
    record.normalize(false);
    // Written straight into the field after normalising, which goes round the check on renaming.
    // The name for CN then becomes "CN_2 X", which would read as two words.
    m->activeScenario()->alias = vstring("_2 X");
    EXPECT_FALSE(fetchModelSeries(record, nullptr));
    EXPECT_EQ(errorCode(), errIllegalName);
    // The call has to fail before the database layer is reached; an error reported after passing
    // the names on would not be enough.
    EXPECT_TRUE(databases.fetched.empty());
    clearError();
    // Puts the legal alias back so that the model is consistent again when the fixture is torn
    // down.
    m->activeScenario()->alias = vstring("_2");
    installDatabaseHook(nullptr);
}

// The transforms of a graph on quarterly data, where the year transforms lag four quarters and
// the annual rate raises to the fourth power: against numpy
// (model/testdata/quarterly_transforms.py).
TEST_F(ModelResultsTest, QuarterlyTransformsMatchNumpy)
{
    const auto expected = readResultsCsv("quarterly_transforms.csv");
    // Replaces the annual workfile from SetUp. It has 24 quarters, which the expected columns must
    // match row for row.
    makeWorkfile(freqQuarterly, "1990:1", "1995:4");
    addSeries("X", expected.at("x"));
    addSeriesOf("Y", [](int) { return 0.0; });
    auto *q = new Model(0);
    ASSERT_TRUE(q->rename(vstring("Q"), true, true));
    ASSERT_TRUE(wf->addObject(q));
    // An identity without lags makes Y exactly x + 1 in each quarter, so any difference from the
    // numpy columns comes from the transforms and not from the solving.
    ASSERT_TRUE(q->setText("@identity y = x + 1\r\n"));
    q->compile();
    // Switched off before the solve, as rounded solution values could not meet the 1e-12 tolerance
    // below.
    q->solveSpec().roundResults = 0;
    q->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    // Quarterly data separate the transforms. With 102 after 100, PCH gives 2 while PCHA gives 100
    // * (1.02^4 - 1), about 8.24; DIFY and PCHY look back four quarters instead of one. T=LEVEL is
    // compared with the untransformed column y.
    const struct {
        const char *option;
        const char *column;
    } cases[] = {{"T=DIF", "dif"},   {"T=DIFY", "dify"}, {"T=PCH", "pch"},
                 {"T=PCHA", "pcha"}, {"T=PCHY", "pchy"}, {"T=LEVEL", "y"}};
    for (const auto &c : cases) {
        recorder.clear();
        makeGraphCommand(*q, vstring("gq y"), std::vector<vstring>{vstring(c.option)});
        ASSERT_FALSE(errorPending()) << c.option << " " << errorCode();
        ASSERT_EQ(recorder.graphs().size(), 1u) << c.option;
        const std::vector<double> &got = recorder.graphs()[0].values.at(0);
        const std::vector<double> &want = expected.at(c.column);
        // Checked first, and fatally, because the loop below indexes both vectors with the same t.
        ASSERT_EQ(got.size(), want.size()) << c.option;
        for (std::size_t t = 0; t < want.size(); ++t) {
            // The first quarter, and the first four for the year transforms, have no earlier value
            // to compare with. These rows are only checked for being missing, since EXPECT_NEAR
            // would fail on a NaN even when both sides are missing.
            if (!std::isfinite(want[t])) {
                EXPECT_FALSE(std::isfinite(got[t])) << c.option << " " << t;
                continue;
            }
            EXPECT_NEAR(got[t], want[t], 1e-12 * std::max(1.0, std::fabs(want[t])))
                << c.option << " " << t;
        }
    }
}

// A stochastic solve of y = 1 + 0.5 y(-1) + x with an innovation of 0.5 over 1991-2000, graphed
// from 1985: the mean with its bands.
class ModelResultBandsTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        installGraphBuilder(&recorder);
        // Forty years, so the storage index is year - 1961 here, not the year - 1920 of the other
        // fixture.
        makeWorkfile(freqAnnual, "1961", "2000");
        std::vector<double> x(40), y(40);
        for (int i = 0; i < 40; ++i) {
            const double t = i + 1;
            x[i] = t / 10 + std::sin(t);
            // Each value needs the one before it, so the loop must run forwards, and the first
            // year is set to 1 for lack of a lag. The sine terms stand in for noise and give the
            // same data on every run.
            y[i] = i == 0 ? 1 : 1 + 0.5 * y[i - 1] + x[i] + 0.3 * std::sin(t * t);
        }
        addSeries("X", x);
        addSeries("Y", y);
        m = new Model(0);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use m without checking it.
        ASSERT_TRUE(m->rename(vstring("M1"), true, true));
        ASSERT_TRUE(wf->addObject(m));
        ASSERT_TRUE(m->setText("y = 1 + 0.5*y(-1) + x\r\n@innov y 0.5\r\n"));
        m->compile();
        ASSERT_TRUE(m->applySolveOptions(std::vector<vstring>{vstring("S=A"), vstring("R=200")}));
        // The sample at the time of solve() limits the stochastic solution to the ten years from
        // 1991. It is widened afterwards so that the graphs also show six years before the bands
        // begin.
        ASSERT_TRUE(wf->currentSample()->parse(vstring("1991 2000"), 0));
        // Both the generator and its seed are fixed so that the draws, and with them the mean and
        // bounds, repeat from run to run.
        selectRandomGenerator(mersenneTwisterType);
        seedRandomGenerator(12345);
        m->solve();
        ASSERT_FALSE(errorPending()) << errorCode();
        ASSERT_TRUE(wf->currentSample()->parse(vstring("1985 2000"), 0));
    }
    void TearDown() override
    {
        installGraphBuilder(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        ExprTest::TearDown();
    }
    // A missing series gives -999, so a wrong name makes the comparison fail and does not
    // dereference null.
    double at(const char *name, int year) const
    {
        auto *s = dynamic_cast<series *>(wf->findObject(vstring(name), typeSeries, false));
        return s ? s->storage()[year - 1961] : -999.0;
    }
    GraphRecorder recorder;
    Model *m = nullptr;
};

// The bounds exist for the solved years only. The test checks them there and then looks at the
// point where they meet the mean line.
TEST_F(ModelResultBandsTest, ConfidenceBoundsJoinTheMean)
{
    makeGraphCommand(*m, vstring("gr1 @endog"), std::vector<vstring>{vstring("S=B")});
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_EQ(recorder.graphs().size(), 1u);
    const RecordedGraph &g = recorder.graphs()[0];
    // The order is mean, upper bound, lower bound; the comparisons below rely on it.
    ASSERT_EQ(g.values.size(), 3u);
    EXPECT_EQ(g.titles[0].first.toStdString(), "Y (Baseline)");
    // The mean in colour 0, both bounds in palette colour 1, line patterns on.
    ASSERT_EQ(g.styles.size(), 3u);
    EXPECT_EQ(g.styles[0].colorEntry, 0);
    EXPECT_EQ(g.styles[1].colorEntry, 1);
    EXPECT_EQ(g.styles[2].colorEntry, 1);
    EXPECT_NE(std::find(g.options.begin(), g.options.end(), std::make_pair(6, 1)), g.options.end());
    // Graph rows from 1985: the bounds over the stochastic years, the mean's value in 1990.
    for (int year = 1991; year <= 2000; ++year) {
        // Graph rows count from the start of the current sample and at() counts from the start of
        // the workfile: 1991 is row 6 of the graph but index 30 of the series.
        const auto row = static_cast<std::size_t>(year - 1985);
        // Exact equality is right here, because with S=B the stored mean and bounds are plotted
        // without any arithmetic.
        EXPECT_EQ(g.values[0][row], at("Y_0M", year)) << year;
        EXPECT_EQ(g.values[1][row], at("Y_0H", year)) << year;
        EXPECT_EQ(g.values[2][row], at("Y_0L", year)) << year;
        EXPECT_GT(g.values[1][row], g.values[0][row]) << year;
        EXPECT_LT(g.values[2][row], g.values[0][row]) << year;
    }
    // Row 5 is 1990, the year before the stochastic solution starts. Both bounds take the mean's
    // value there, so the band opens from a point on the line; in 1989, row 4, they are missing
    // again.
    const double mean1990 = g.values[0][5];
    ASSERT_TRUE(std::isfinite(mean1990));
    EXPECT_EQ(g.values[1][5], mean1990);
    EXPECT_EQ(g.values[2][5], mean1990);
    EXPECT_FALSE(std::isfinite(g.values[1][4]));
}

TEST_F(ModelResultBandsTest, TwoStandardErrors)
{
    makeGraphCommand(*m, vstring("gr2 y"), std::vector<vstring>{vstring("S=S")});
    ASSERT_FALSE(errorPending()) << errorCode();
    ASSERT_EQ(recorder.graphs().size(), 1u);
    const RecordedGraph &g = recorder.graphs()[0];
    ASSERT_EQ(g.values.size(), 3u);
    // Built from vstrings, so the plus-minus character is compared in the program's own character
    // set.
    EXPECT_EQ(g.titles[0].first, vstring("Y") + plusMinusTwoSE() + " (Baseline)");
    for (int year = 1991; year <= 2000; ++year) {
        const auto row = static_cast<std::size_t>(year - 1985);
        const double mean = at("Y_0M", year);
        const double sd = at("Y_0S", year);
        // Unlike S=B, these bounds are calculated: a mean of 10 with a standard error of 0.5 gives
        // 11 and 9. That is why a small tolerance replaces exact equality.
        EXPECT_NEAR(g.values[1][row], mean + 2 * sd, 1e-12 * std::fabs(mean)) << year;
        EXPECT_NEAR(g.values[2][row], mean - 2 * sd, 1e-12 * std::fabs(mean)) << year;
    }
    // A group of the same choice lists the S.E. under the mean.
    makeGroupCommand(*m, vstring("g1 y"), std::vector<vstring>{vstring("A"), vstring("S=S")});
    ASSERT_FALSE(errorPending()) << errorCode();
    auto *group = dynamic_cast<series_list *>(wf->findObject(vstring("G1"), typeGroup, false));
    ASSERT_NE(group, nullptr);
    // The members are the actual, the mean and its standard error. In a group the error stays a
    // series of its own, with a deeper indent than the type labels, where the graph turns it into
    // two bounds.
    ASSERT_EQ(group->count(), 3);
    EXPECT_EQ(group->getMember(1)->nameText(), vstring("Y_0M"));
    EXPECT_EQ(group->getMember(2)->nameText(), vstring("Y_0S"));
    EXPECT_EQ(*group->reportEntryOf(2)->rowLabel[0], vstring("         S.E."));
}

// Irregular data get no display code, title, headings or labels; thirty variables graphed by
// series type show the first twenty.
TEST_F(ModelResultsTest, WeeklyGroupsAndWideGraphs)
{
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        const std::string k = std::to_string(i);
        // i is captured by value, so each series keeps its own offset: X3 starts at 3 and its
        // identity makes y3 start at 4.
        addSeriesOf(("X" + k).c_str(), [i](int t) { return t + i; });
        addSeriesOf(("Y" + k).c_str(), [](int) { return 0.0; });
        text += "@identity y" + k + " = x" + k + " + 1\r\n";
    }
    auto *wide = new Model(0);
    ASSERT_TRUE(wide->rename(vstring("WIDE"), true, true));
    ASSERT_TRUE(wf->addObject(wide));
    ASSERT_TRUE(wide->setText(text));
    wide->compile();
    wide->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    recorder.clear();
    makeGraphCommand(*wide, vstring("gr @endog"),
                     std::vector<vstring>{vstring("A"), vstring("G=S")});
    ASSERT_FALSE(errorPending()) << errorCode();
    // The enclosing graph plus one for the actuals and one for the active solution. Each of the
    // latter is cut to 20 of the 30 variables, without an error.
    ASSERT_EQ(recorder.graphs().size(), 3u);
    EXPECT_EQ(recorder.graphs()[1].names.size(), 20u);
    EXPECT_EQ(recorder.graphs()[2].names.size(), 20u);
    EXPECT_EQ(recorder.graphs()[1].titles[0].second, 16);

    // A new weekly workfile takes the place of the annual one, and the lookups below go to it.
    makeWorkfile(freqWeekly, "1/3/2000", "6/26/2000");
    addSeriesOf("X", [](int t) { return t; });
    addSeriesOf("Y", [](int) { return 0.0; });
    auto *weekly = new Model(0);
    ASSERT_TRUE(weekly->rename(vstring("WEEKLY"), true, true));
    ASSERT_TRUE(wf->addObject(weekly));
    ASSERT_TRUE(weekly->setText("@identity y = x + 1\r\n"));
    weekly->compile();
    weekly->solve();
    ASSERT_FALSE(errorPending()) << errorCode();
    makeGroupCommand(*weekly, vstring("g y"), std::vector<vstring>{vstring("A"), vstring("T=DIF")});
    ASSERT_FALSE(errorPending()) << errorCode();
    series_list *g = group("G");
    ASSERT_NE(g, nullptr);
    // The group is still made with its usual members; only the report layout is left out. T=DIF is
    // accepted but leaves no display code, because there is no report specification to hold one.
    EXPECT_EQ(memberNames(*g), (std::vector<std::string>{"Y", "Y_0"}));
    EXPECT_EQ(g->reportSpec(), nullptr);
    EXPECT_EQ(g->reportEntryOf(0), nullptr);
    EXPECT_EQ(g->reportEntryOf(1), nullptr);
}

// The result dialogs run by a script: choices copied back into the model's records, the
// listed-names field enabled with its radio, the two exclamation rules, series lists, and the
// batch-mode error where nobody can answer.
class ModelResultDialogTest : public ModelResultsTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the solved model and the graph recorder are needed
        // before any dialog runs.
        ModelResultsTest::SetUp();
        installModelResultDialogs();
        platform::installDialogDriver(&dialogs);
        platform::installQuestionService(&questions);
        // Together these two settings let a command open dialogs; ProgramsGetTheBatchModeError
        // turns the second one off again.
        programState().commandInProgress = true;
        dialogState().dialogsAvailable = true;
    }
    void TearDown() override
    {
        programState().commandInProgress = false;
        platform::installQuestionService(nullptr);
        platform::installDialogDriver(nullptr);
        ModelResultsTest::TearDown();
    }
    // Answers each dialog from the script queued under its template name. A dialog with no script
    // left ends with result 2, the same as Cancel.
    platform::ScriptedDialogs dialogs;
    platform::ScriptedQuestions questions;
};

TEST_F(ModelResultDialogTest, MakeGroupKeepsTheChoices)
{
    Model *m = solvedKlein();
    // Both flags start at the opposite of what is expected, so a scripted step that never ran
    // fails the test.
    bool listedEnabledAtFirst = true;
    bool listedEnabledAfter = false;
    // 2417 is the radio button for listed names and 2404 the field it enables, so the check has to
    // come before the typing. 2400 ticks the actuals and 2402 the compare series; pressing 1
    // accepts.
    dialogs.script("MAKEGROUP")
        .then([&](platform::Dialog &d) { listedEnabledAtFirst = d.control(2404)->isEnabled(); })
        .check(2400)
        .check(2402)
        .check(2417)
        .then([&](platform::Dialog &d) { listedEnabledAfter = d.control(2404)->isEnabled(); })
        .type(2404, "cn x")
        .press(1);
    std::unique_ptr<viewObject> view(modelMakeGroupView(*m, nullptr));
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_NE(view, nullptr);
    EXPECT_FALSE(listedEnabledAtFirst);
    EXPECT_TRUE(listedEnabledAfter);
    // active is 1 without having been ticked, because the dialog starts from the record's
    // defaults.
    const ModSerSelectSpec &kept = m->resultRecords().group;
    EXPECT_EQ(kept.actuals, 1);
    EXPECT_EQ(kept.active, 1);
    EXPECT_EQ(kept.compare, 1);
    EXPECT_EQ(kept.allVariables, 0);
    EXPECT_EQ(kept.listedVariables, 1);
    // Cancel leaves the record as it was.
    std::unique_ptr<viewObject> none(modelMakeGroupView(*m, nullptr));
    // No script is queued for this second run, so it ends as a cancel: no view, no error and an
    // unchanged record.
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(m->resultRecords().group.compare, 1);
    ASSERT_EQ(dialogs.runs().size(), 2u);
    EXPECT_EQ(dialogs.runs()[0].result, 1);
    EXPECT_EQ(dialogs.runs()[1].result, 2);
}

// Means with bands are offered for levels only. Whichever of the two lists is changed second gets
// refused, and its own selection goes back while the other list stays as it was.
TEST_F(ModelResultDialogTest, StatisticsOnlyForLevels)
{
    Model *m = solvedKlein();
    // -1 is no valid selection, so a step that was skipped cannot pass as a result.
    int solution = -1, transform = -1, solutionAfter = -1, transformAfter = -1;
    auto selected = [](platform::Dialog &d, int id) {
        return dynamic_cast<platform::DropDownList *>(d.control(id))->selected();
    };
    // With transform 3 chosen, statistic 2 is refused and 2406 falls to 1. With transform 0 the
    // same statistic is accepted, and then transform 1 is refused, so 1602 returns to 0. Pressing
    // 2 cancels, which is why the call returns no view.
    dialogs.script("MAKEGRAPH")
        .choose(1602, 3)
        .choose(2406, 2)
        .then([&](platform::Dialog &d) {
            solution = selected(d, 2406);
            transform = selected(d, 1602);
        })
        .choose(1602, 0)
        .choose(2406, 2)
        .choose(1602, 1)
        .then([&](platform::Dialog &d) {
            solutionAfter = selected(d, 2406);
            transformAfter = selected(d, 1602);
        })
        .press(2);
    EXPECT_EQ(modelSeriesGraphView(*m, nullptr), nullptr);
    EXPECT_EQ(solution, 1);
    EXPECT_EQ(transform, 3);
    EXPECT_EQ(solutionAfter, 2);
    EXPECT_EQ(transformAfter, 0);
    // One message for each refusal and none for the accepted steps. The first tells the user to
    // change the units, the second to change the series.
    ASSERT_EQ(questions.asked().size(), 2u);
    EXPECT_EQ(questions.asked()[0].templateName, "Exclamation");
    EXPECT_EQ(questions.asked()[0].text, modOutUnitsFirstText);
    EXPECT_EQ(questions.asked()[1].text, modOutSeriesFirstText);
}

TEST_F(ModelResultDialogTest, SeriesListsThroughTheDialog)
{
    Model *m = solvedKlein();
    ListRecorder databases;
    installDatabaseHook(&databases);
    dialogs.script("MODSERSELECT").check(2417).type(2404, "cn").check(2402).press(1);
    modelStoreSeries(*m, nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    // The actuals were not ticked, so plain CN is not listed; the active series is there by
    // default.
    EXPECT_EQ(texts(databases.stored), (std::vector<std::string>{"CN_2", "CN_0"}));
    // The choices come back (the compare series stays ticked; the names are typed again, as a
    // record's names are not kept): Delete removes the same two series.
    bool compareTicked = false;
    // A script serves one dialog run, so the delete needs its own. It does not tick the compare
    // series again but reads whether the earlier choice was kept.
    dialogs.script("MODSERSELECT")
        .then([&](platform::Dialog &d) {
            compareTicked = dynamic_cast<platform::Button *>(d.control(2402))->isChecked();
        })
        .check(2417)
        .type(2404, "cn")
        .press(1);
    modelDeleteSeries(*m, nullptr);
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_TRUE(compareTicked);
    EXPECT_EQ(find("CN_2"), nullptr);
    EXPECT_EQ(find("CN_0"), nullptr);
    EXPECT_NE(find("CN"), nullptr);
    EXPECT_NE(find("X_2"), nullptr);
    installDatabaseHook(nullptr);
}

TEST_F(ModelResultDialogTest, ProgramsGetTheBatchModeError)
{
    Model *m = solvedKlein();
    // Commands are still in progress, but nobody can answer a dialog.
    dialogState().dialogsAvailable = false;
    for (int code :
         {modelViewSeriesTable, modelViewSeriesGraph, modelViewStoreSeries, modelViewFetchSeries,
          modelViewDeleteSeries, modelViewMakeGroup, modelViewMakeGraph}) {
        // The model falls back to its first view, the error kept for the command to show.
        std::unique_ptr<viewObject> fallback(m->makeView(code, 1));
        EXPECT_EQ(errorCode(), errBatchMode) << code;
        // Cleared on each pass, so that every code has to raise the error itself and cannot pass
        // on the one left by the code before.
        clearError();
    }
    // The error has to be raised before a dialog is opened, not after an unanswered one has
    // closed.
    EXPECT_TRUE(dialogs.runs().empty());
}

} // namespace
} // namespace zolvin
