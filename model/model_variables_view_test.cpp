// model_variables_view_test.cpp: the variables view of Klein's model I: the rows and header
// texts, the name filter, the sort keys, the dependency modes, the row colours, the Display
// Control and Dependency Tree dialogs through the scripted driver, and Open Link. Expected lists
// are read off the model's equations by hand.
#include "model/model_variables_view.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_property_pages.h"
#include "model/model_variables.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

const char *const kleinVariablesText =
    "cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w\r\n"
    "inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)\r\n"
    "wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a\r\n"
    "@identity x = cn + inv + g\r\n"
    "@identity p = x - tx - wp\r\n"
    "@identity k = k(-1) + inv\r\n"
    "@identity w = wp + wg\r\n";

class VariablesViewTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        makeWorkfile(freqAnnual, "1920", "1941");
        model = new Model(0);
        ASSERT_TRUE(model->rename(vstring("KLEIN"), true, true));
        ASSERT_TRUE(wf->addObject(model));
        ASSERT_TRUE(model->setText(kleinVariablesText));
        model->compile();
        ASSERT_FALSE(errorPending()) << errorCode();
        // Scenario 1 active.
        model->scenarios().setActive(model->scenarios().at(2));
        ASSERT_EQ(model->activeScenarioName(), vstring("Scenario 1"));
    }
    ModSerList &variables() { return model->variables(); }
    ModSeries &variable(const char *name) { return *variables().findVariable(vstring(name)); }
    // The names the view lists now, in order.
    std::vector<std::string> shown()
    {
        std::unique_ptr<ModSerFilteredList> list = variables().makeFilteredList();
        std::vector<std::string> names;
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->variable(i)->nameText().toStdString());
        return names;
    }
    std::string headers()
    {
        std::unique_ptr<ModSerFilteredList> list = variables().makeFilteredList();
        return list->titleText().toStdString() + " | " + list->countsText().toStdString();
    }

    Model *model = nullptr; // the workfile's
};

using Names = std::vector<std::string>;

TEST_F(VariablesViewTest, TheViewPrintsTitleCountsAndOneRowPerVariable)
{
    std::unique_ptr<viewObject> view(model->makeView(modelViewVariables, 1));
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(errorPending());
    const std::string scenario(model->activeScenarioName().view());
    const std::string title = "All Model Variables";
    const std::string expected = title + std::string(72 - title.size() - scenario.size(), ' ') +
                                 scenario + "\n" +
                                 "Variables: 11  (Endog = 7 , Exog = 4 , Adds = 0)\n"
                                 "a                 Exog\n"
                                 "cn                Eq1\n"
                                 "g                 Exog\n"
                                 "inv               Eq2\n"
                                 "k                 Eq6\n"
                                 "p                 Eq5\n"
                                 "tx                Exog\n"
                                 "w                 Eq7\n"
                                 "wg                Exog\n"
                                 "wp                Eq3\n"
                                 "x                 Eq4\n";
    EXPECT_EQ(std::string(view->textForm(true).view()), expected);

    // A description follows in the column after the step; the display name
    // stands in when there is none.
    variable("G").setLabelField(1, vstring("Government spending"));
    vstring name;
    vstring detail;
    int kind = 0;
    variable("G").listRow(name, kind, &detail, 256);
    EXPECT_EQ(kind, 66);
    EXPECT_EQ(std::string(detail.view()), "Exog  \x01\x08Government spending");
    variable("CN").listRow(name, kind, &detail, 8);
    EXPECT_EQ(kind, 65);
    EXPECT_EQ(std::string(detail.view()), "Eq1  \x01\x08") << "cut to the buffer";
}

TEST_F(VariablesViewTest, ThePatternFiltersByNameWhateverTheCase)
{
    struct Case {
        const char *typed;
        const char *stored;
        Names listed;
    };
    const Case cases[] = {
        {"c*", "C*", {"CN"}},
        {"w *", "W*", {"W", "WG", "WP"}},
        {"   ", "*", {"A", "CN", "G", "INV", "K", "P", "TX", "W", "WG", "WP", "X"}},
        {"?", "?", {"A", "G", "K", "P", "W", "X"}},
        {"zz*", "ZZ*", {}},
    };
    for (const Case &c : cases) {
        applySortFilter(variables(), variables().sortWord, vstring(c.typed));
        EXPECT_EQ(shown(), c.listed) << c.typed;
        EXPECT_EQ(variables().filterPattern, vstring(c.stored)) << c.typed;
    }
    applySortFilter(variables(), 16, vstring("c*"));
    EXPECT_EQ(
        headers(),
        "All Variables with Names Matching C* | Variables: 1  (Endog = 1 , Exog = 0 , Adds = 0)");
    applySortFilter(variables(), 16, vstring("zz*"));
    EXPECT_EQ(headers(), "All Variables with Names Matching ZZ* | Variables: 0  (Endog = 0 , Exog "
                         "= 0 , Adds = 0)");
}

TEST_F(VariablesViewTest, SortKeysOrderTheRows)
{
    struct Case {
        std::vector<int> keys;
        Names listed;
    };
    const Case cases[] = {
        // Type, then equation number: endogenous in equation order, then the
        // exogenous (no equation) by name.
        {{sortKeyType, sortKeyEquation, sortKeyName},
         {"CN", "INV", "WP", "X", "P", "K", "W", "A", "G", "TX", "WG"}},
        // A name key first: the later keys never count.
        {{sortKeyName, sortKeyType, sortKeyEquation},
         {"A", "CN", "G", "INV", "K", "P", "TX", "W", "WG", "WP", "X"}},
        // Equation number alone: the exogenous last, by name.
        {{sortKeyEquation, sortKeyName, sortKeyName},
         {"CN", "INV", "WP", "X", "P", "K", "W", "A", "G", "TX", "WG"}},
        // Overridden first (G), then type.
        {{sortKeyOverride, sortKeyType, sortKeyName},
         {"G", "CN", "INV", "K", "P", "W", "WP", "X", "A", "TX", "WG"}},
    };
    model->overrideCommand(vstring("G"), {});
    model->applyScenarioFlags();
    ASSERT_FALSE(errorPending()) << errorCode() << " " << std::string(errorMessageText().view());
    for (const Case &c : cases) {
        int word = 0;
        for (int i = 0; i < 3; ++i)
            word = withSortKey(word, i, c.keys[static_cast<std::size_t>(i)]);
        EXPECT_EQ(sortKeyOf(word, 1), c.keys[1]);
        applySortFilter(variables(), word, vstring("*"));
        EXPECT_EQ(shown(), c.listed) << word;
    }
}

TEST_F(VariablesViewTest, DependencyModesWalkTheEquations)
{
    model->appendLine(vstring("z = x + 1"));
    model->appendLine(vstring("@add inv inv_a"));
    ASSERT_FALSE(errorPending()) << errorCode();
    struct Case {
        int mode;
        const char *reference;
        Names listed;
        const char *headers;
    };
    const Case cases[] = {
        {variablesViewDown,
         "CN",
         {"P", "W"},
         "Variables in the CN Equation | Variables: 2  (Endog = 2 , Exog = 0 , Adds = 0)"},
        // The lagged dependent variable comes in through its lagged use.
        {variablesViewDown, "K", {"INV", "K"}, nullptr},
        // The equation's add factor is listed too.
        {variablesViewDown,
         "INV",
         {"INV_A", "K", "P"},
         "Variables in the INV Equation | Variables: 3  (Endog = 2 , Exog = 0 , Adds = 1)"},
        // No equation: nothing.
        {variablesViewDown, "G", {}, nullptr},
        {variablesViewUp,
         "G",
         {"X"},
         "Endogenous that Depend On G | Variables: 1  (Endog = 1 , Exog = 0 , Adds = 0)"},
        {variablesViewUp, "X", {"P", "WP", "Z"}, nullptr},
        {variablesViewUp,
         "Z",
         {},
         "Endogenous that Depend On Z | Variables: 0  (Endog = 0 , Exog = 0 , Adds = 0)"},
    };
    for (const Case &c : cases) {
        variables().viewMode = c.mode;
        variables().referenceName = vstring(c.reference);
        EXPECT_EQ(shown(), c.listed) << c.mode << " " << c.reference;
        if (c.headers)
            EXPECT_EQ(headers(), c.headers);
    }
    // A reference that is no longer a variable turns the mode into All.
    variables().viewMode = variablesViewUp;
    variables().referenceName = vstring("GONE");
    EXPECT_EQ(shown().size(), 13u);
    EXPECT_EQ(variables().viewMode, variablesViewAll);
}

TEST_F(VariablesViewTest, RowColoursFollowTrackingAndActiveOverrides)
{
    model->solveSpec().trackAll = 0;
    EXPECT_EQ(model->setTracked(vstring("CN"), true), 1);
    model->overrideCommand(vstring("G"), {});
    model->applyScenarioFlags();
    ASSERT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(variable("CN").textColour(), 0xFF0000u);
    EXPECT_EQ(variable("INV").textColour(), 0u);
    EXPECT_EQ(variable("G").textColour(), 0x0000FFu);
    EXPECT_EQ(variable("TX").textColour(), 0u);
    // Overridden only in the alternate scenario: plain.
    variable("TX").setOverrideFlags(overriddenInAlternate);
    EXPECT_EQ(variable("TX").textColour(), 0u);
}

TEST_F(VariablesViewTest, DisplayControlStoresTwoKeysAndThePatternOnOk)
{
    platform::TestDriver driver;
    variables().sortWord = withSortKey(16, 2, sortKeyOverride);
    driver.scriptDialog("SortOrder")
        .choose(2281, sortKeyType)
        .choose(2282, sortKeyEquation)
        .type(2889, "w p")
        .press(1);
    runSortFilterDialog(*model);
    EXPECT_EQ(variables().sortWord, 1 | 2 << 4 | 3 << 8) << "the third key kept";
    EXPECT_EQ(variables().filterPattern, vstring("wp"));
    EXPECT_EQ(shown(), Names({"WP"}));

    driver.scriptDialog("SortOrder").choose(2281, sortKeyName).type(2889, "x").press(2);
    runSortFilterDialog(*model);
    EXPECT_EQ(variables().sortWord, 1 | 2 << 4 | 3 << 8);
    EXPECT_EQ(variables().filterPattern, vstring("WP"));
}

TEST_F(VariablesViewTest, DependencyTreeDialogChoosesModeAndReference)
{
    platform::TestDriver driver;
    // Down from the first selected variable.
    driver.scriptDialog("ModSerDep").press(2287);
    runDependenciesDialog(*model, &variable("CN"));
    EXPECT_EQ(variables().viewMode, variablesViewDown);
    EXPECT_EQ(variables().referenceName, vstring("CN"));
    EXPECT_EQ(shown(), Names({"P", "W"}));

    // An exogenous reference chosen while Down is the mode: All, Down disabled.
    bool downEnabled = true;
    const int gAt = variables().indexOfPointer(&variable("G"), false);
    driver.scriptDialog("ModSerDep").choose(2285, gAt).then([&](platform::Dialog &dialog) {
        downEnabled = dialog.control(2287)->isEnabled();
    });
    runDependenciesDialog(*model, nullptr);
    EXPECT_FALSE(downEnabled);
    EXPECT_EQ(variables().viewMode, variablesViewDown) << "cancelled: the mode as it was";
    EXPECT_EQ(variables().referenceName, vstring("CN")) << "cancelled: the reference as it was";

    driver.scriptDialog("ModSerDep")
        .choose(2285, gAt)
        .then([&](platform::Dialog &dialog) {
            downEnabled = dialog.control(2287)->isEnabled();
            EXPECT_EQ(variables().viewMode, variablesViewAll);
        })
        .press(2288);
    runDependenciesDialog(*model, nullptr);
    EXPECT_EQ(variables().viewMode, variablesViewUp);
    EXPECT_EQ(shown(), Names({"X"}));
}

TEST_F(VariablesViewTest, OpenLinkEditsAnInlineLineAndRefusesExogenous)
{
    platform::TestDriver driver;
    openVariableLink(*model, {&variable("G")});
    EXPECT_EQ(errorCode(), errExogenousHasNoEquation);
    clearError();
    openVariableLink(*model, {});
    EXPECT_FALSE(errorPending());

    std::string shownText;
    driver.scriptDialog("SpecInsert")
        .then([&](platform::Dialog &dialog) { shownText = dialog.control(2300)->caption(); })
        .type(2300, "@identity x = cn + inv + g + 1")
        .press(1);
    openVariableLink(*model, {&variable("X")});
    EXPECT_FALSE(errorPending()) << errorCode();
    EXPECT_EQ(shownText, "x = cn + inv + g");
    EXPECT_NE(model->specificationText().find("x = cn + inv + g + 1"), std::string::npos);
    EXPECT_EQ(variables().count(), 11);
}

// The Exogenous Series page of G under Scenario 1 (alias _1): Use override
// asks to make the missing G_1; Set Override = Actual makes G_1 equal G; an
// uncertainty of "na" is emptied; Cancel restores the flags, the text and
// the override list; a protected scenario refuses.
TEST_F(VariablesViewTest, TheExogenousPageOverridesAndCancelRestores)
{
    platform::TestDriver driver;
    const std::vector<double> g = {2.4, 3.9, 3.2, 2.8, 3.5, 3.3, 3.3, 4.0, 4.2, 4.1, 5.2,
                                   5.9, 4.9, 3.7, 4.0, 4.4, 2.9, 4.3, 5.3, 6.6, 7.4, 13.8};
    addSeries("G", g);
    ModSeries &variable = this->variable("G");
    Scenario &active = *model->activeScenario();

    // Use override, No to the question: overridden, no series made.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    driver.scriptDialog("Properties").check(2352).type(2361, "na").press(1);
    EXPECT_EQ(openExogenousProperties(*model, variable), 1);
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              "The override series G_1 does not exit.\r\nCreate it?");
    EXPECT_EQ(variable.overrideFlags() & overriddenInActive, overriddenInActive);
    EXPECT_EQ(active.overrideList.trimmed(), vstring("G"));
    EXPECT_EQ(wf->findObject(vstring("G_1"), 0, false), nullptr);
    EXPECT_TRUE(variable.uncertaintyText().isEmpty()) << "NA is no uncertainty";

    // Set Override = Actual: G_1 made with G's values.
    driver.scriptDialog("Properties").press(2353).press(1);
    EXPECT_EQ(openExogenousProperties(*model, variable), 1);
    auto *made = dynamic_cast<series *>(wf->findObject(vstring("G_1"), 0, false));
    ASSERT_NE(made, nullptr);
    for (std::size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(made->storage()[i], g[i]) << i;
    EXPECT_FALSE(errorPending());

    // Cancel after unchecking and typing: all as before.
    variable.setUncertaintyText(vstring("SDG"));
    driver.scriptDialog("Properties").check(2352, false).type(2361, "0.5").press(2);
    EXPECT_EQ(openExogenousProperties(*model, variable), 2);
    EXPECT_EQ(variable.overrideFlags() & overriddenInActive, overriddenInActive);
    EXPECT_EQ(active.overrideList.trimmed(), vstring("G"));
    EXPECT_EQ(variable.uncertaintyText(), vstring("SDG"));

    // A protected scenario refuses the change with its message.
    model->scenarios().setActive(model->scenarios().at(1));
    model->applyScenarioFlags();
    platform::scriptedQuestions().clearAsked();
    const int before = variable.overrideFlags();
    driver.scriptDialog("Properties").check(2352).press(1);
    (void)openExogenousProperties(*model, variable);
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              std::string(model->activeScenarioName().view()) +
                  " is write protected - Overrides can not be modified.\n\r\n\rTo modify "
                  "Overrides you must change the Active Scenario in Solve Options.");
    EXPECT_EQ(variable.overrideFlags(), before);
}

// The equation sheet of CN: Cancel after Track, Trace, Exclude and the add
// factor's override restores the lists; Exclude with "@ALL" stores the name
// alone; the endogenous variable shift attaches CN_A and offers its series;
// opened from the variable the list holds its one equation; a protected
// scenario refuses exclusion.
TEST_F(VariablesViewTest, TheEquationSheetEditsAndCancelRestoresTheLists)
{
    platform::TestDriver driver;
    Scenario &active = *model->activeScenario();
    ModSeries &cn = variable("CN");
    auto *node = dynamic_cast<EqNode *>(cn.equationLink());
    ASSERT_NE(node, nullptr);
    model->solveSpec().trackAll = 0;
    model->applyScenarioFlags();
    ASSERT_EQ(node->tracked, 0);
    const vstring tracked = model->solveSpec().trackedList;
    const vstring traced = model->solveSpec().tracedList;

    // OK with Exclude checked: the name alone.
    driver.scriptDialog("Properties").page(1).check(2341).press(1);
    EXPECT_EQ(openEquationProperties(*model, *node, 0, node->owner), 1);
    EXPECT_EQ(active.excludeList.trimmed(), vstring("CN"));

    // Endogenous variable shift: CN_A attached, its series offered (No).
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    driver.scriptDialog("Properties").page(2).check(2338).press(1);
    EXPECT_EQ(openEquationProperties(*model, *node, 0, node->owner), 1);
    node = dynamic_cast<EqNode *>(variable("CN").equationLink());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->addFactor, nullptr);
    EXPECT_EQ(node->addFactor->nameText(), vstring("CN_A"));
    EXPECT_EQ(node->addFactorType, 2);
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              "The add factor series CN_A does not exit.\r\nCreate it?");

    // Track, Trace, Exclude off and the factor overridden, then Cancel.
    const vstring excludes = active.excludeList;
    const vstring overrides = active.overrideList;
    std::vector<vstring> midway;
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    driver.scriptDialog("Properties")
        .page(1)
        .check(2349)
        .check(2348)
        .check(2341, false)
        .page(2)
        .check(2356)
        .then([&](platform::Dialog &) {
            midway = {model->solveSpec().trackedList, model->solveSpec().tracedList,
                      active.excludeList, active.overrideList};
        })
        .press(2);
    EXPECT_EQ(openEquationProperties(*model, *node, 0, node->owner), 2);
    // Each edit reached the model while the sheet was open.
    ASSERT_EQ(midway.size(), 4u);
    EXPECT_NE(midway[0], tracked);
    EXPECT_NE(midway[1], traced);
    EXPECT_NE(midway[2], excludes);
    EXPECT_NE(midway[3], overrides);
    EXPECT_EQ(active.excludeList, excludes);
    EXPECT_EQ(active.overrideList, overrides);
    EXPECT_EQ(model->solveSpec().trackedList, tracked);
    EXPECT_EQ(model->solveSpec().tracedList, traced);

    // From the variable: the Endogenous page, one equation in the list.
    std::vector<std::string> listed;
    int shownPage = -1;
    driver.scriptDialog("Properties").then([&](platform::Dialog &dialog) {
        shownPage = dynamic_cast<platform::PropertySheet &>(dialog).activeIndex();
        dialog.selectPage(0);
        listed = dynamic_cast<platform::DropDownList *>(dialog.control(2330))->items();
    });
    (void)openVariableProperties(*model, variable("CN"));
    EXPECT_EQ(shownPage, 1);
    EXPECT_EQ(listed, std::vector<std::string>({"CN"}));

    // A protected active scenario refuses the exclusion.
    model->scenarios().setActive(model->scenarios().at(1));
    platform::scriptedQuestions().clearAsked();
    const vstring baselineExcludes = model->activeScenario()->excludeList;
    driver.scriptDialog("Properties").page(1).check(2341).press(1);
    (void)openEquationProperties(*model, *node, 0, node->owner);
    EXPECT_EQ(model->activeScenario()->excludeList, baselineExcludes);
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_NE(platform::scriptedQuestions().asked()[0].text.find(
                  " is write protected - Excludes can not be modified. \n\r\n\rTo modify Excludes"),
              std::string::npos);
}

// Cancel puts the member back as its written lines had it: the text edited
// through SpecEdit, the identity clicked, the "@INNOV" standard deviation
// and the add factors, including one attached while the sheet was open.
// An accepted SpecEdit keeps the member's factor. The sheet is the dialog
// owner once the Add Factors page raised its messages, and no longer after.
TEST_F(VariablesViewTest, CancelPutsTheMemberBackAsItsLinesHadIt)
{
    platform::TestDriver driver;
    model->appendLine(vstring("@ADD WP WP_A"));
    model->appendLine(vstring("@INNOV CN 2.5"));
    ASSERT_FALSE(errorPending());
    const auto nodeOf = [this](const char *name) {
        return dynamic_cast<EqNode *>(variable(name).equationLink());
    };
    ASSERT_NE(nodeOf("WP")->addFactor, nullptr);
    ASSERT_EQ(nodeOf("CN")->innovationSD, 2.5);
    ModNode *wpMember = nodeOf("WP")->owner;
    const std::string wpText(wpMember->text.view());

    // WP: a new line accepted (its factor stays on the new equation), the
    // identity clicked, the factor removed; Cancel.
    std::string factorAfterEdit;
    driver.scriptDialog("SpecEdit").type(2300, "wp = 1.5 + 0.4*x + 0.13*a").press(1);
    driver.scriptDialog("Properties")
        .press(2357)
        .then([&](platform::Dialog &) {
            const EqNode *now = nodeOf("WP");
            factorAfterEdit = now && now->addFactor ? now->addFactor->nameText().toStdString() : "";
        })
        .check(2340)
        .page(2)
        .check(2354)
        .press(2);
    EXPECT_EQ(openEquationProperties(*model, *nodeOf("WP"), 0, wpMember), 2);
    EXPECT_EQ(factorAfterEdit, "WP_A");
    EXPECT_EQ(std::string(wpMember->text.view()), wpText);
    const EqNode *wp = nodeOf("WP");
    ASSERT_NE(wp, nullptr);
    EXPECT_EQ(wp->identity, 0);
    ASSERT_NE(wp->addFactor, nullptr);
    EXPECT_EQ(wp->addFactor->nameText(), vstring("WP_A"));
    EXPECT_EQ(wp->addFactorType, 1);

    // CN: the identity clicked and a factor attached (its series not made);
    // Cancel: stochastic again with its standard deviation, no factor.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    const platform::Window *ownerWhileOpen = nullptr;
    const platform::Window *sheetShown = nullptr;
    driver.scriptDialog("Properties")
        .check(2340)
        .page(2)
        .check(2338)
        .then([&](platform::Dialog &dialog) {
            ownerWhileOpen = dialogOwner();
            sheetShown = &dialog;
        })
        .press(2);
    EXPECT_EQ(openEquationProperties(*model, *nodeOf("CN"), 0, nodeOf("CN")->owner), 2);
    EXPECT_EQ(ownerWhileOpen, sheetShown);
    EXPECT_EQ(dialogOwner(), nullptr);
    const EqNode *cn = nodeOf("CN");
    ASSERT_NE(cn, nullptr);
    EXPECT_EQ(cn->identity, 0);
    EXPECT_EQ(cn->innovationSD, 2.5);
    EXPECT_EQ(cn->addFactor, nullptr);
    EXPECT_EQ(variables().findVariable(vstring("CN_A")), nullptr);
    EXPECT_EQ(variables().endogenousCount(), 7);
    EXPECT_FALSE(errorPending());
}

// The Equation page's standard deviation: shown as NA or its number, a
// typed number taken, any other text NA.
TEST_F(VariablesViewTest, TheEquationPageReadsTheStandardDeviation)
{
    platform::TestDriver driver;
    const auto cn = [this] { return dynamic_cast<EqNode *>(variable("CN").equationLink()); };
    struct Case {
        const char *typed;
        double expected; // NA for naValue
        const char *shownBefore;
    };
    // Shown in a field of 10 with as many decimals as fit (a sign's place kept).
    const Case cases[] = {{"3.5", 3.5, "NA"},
                          {" 1e-2 ", 0.01, "3.5000000"},
                          {"abc", naValue, "0.0100000"},
                          {"na", naValue, "NA"}};
    for (const Case &c : cases) {
        std::string shown;
        driver.scriptDialog("Properties")
            .then([&shown](platform::Dialog &dialog) {
                shown = dynamic_cast<platform::Edit *>(dialog.control(2361))->text();
            })
            .type(2361, c.typed)
            .press(1);
        EXPECT_EQ(openEquationProperties(*model, *cn(), 0, cn()->owner), 1) << c.typed;
        EXPECT_EQ(shown, c.shownBefore) << c.typed;
        ASSERT_NE(cn(), nullptr);
        if (isNA(c.expected))
            EXPECT_TRUE(isNA(cn()->innovationSD)) << c.typed;
        else
            EXPECT_DOUBLE_EQ(cn()->innovationSD, c.expected) << c.typed;
    }
}

// The pages' edits reach the model as they are typed, before the sheet
// closes: the equation's standard deviation, the exclusion's sample and the
// exogenous uncertainty text.
TEST_F(VariablesViewTest, PageEditsAreReadAsTheyAreTyped)
{
    platform::TestDriver driver;
    Scenario &active = *model->activeScenario();
    const auto cn = [this] { return dynamic_cast<EqNode *>(variable("CN").equationLink()); };
    double sdMidway = 0;
    std::vector<vstring> excludesMidway;
    driver.scriptDialog("Properties")
        .type(2361, "2.5")
        .then([&](platform::Dialog &) { sdMidway = cn()->innovationSD; })
        .page(1)
        .check(2341)
        .then([&](platform::Dialog &) { excludesMidway.push_back(active.excludeList.trimmed()); })
        .type(2342, "1930 1935")
        .then([&](platform::Dialog &) { excludesMidway.push_back(active.excludeList.trimmed()); })
        .type(2342, "@all")
        .then([&](platform::Dialog &) { excludesMidway.push_back(active.excludeList.trimmed()); })
        .type(2342, "1931 1941")
        .press(1);
    EXPECT_EQ(openEquationProperties(*model, *cn(), 0, cn()->owner), 1);
    EXPECT_EQ(sdMidway, 2.5);
    EXPECT_EQ(excludesMidway,
              std::vector<vstring>({vstring("CN"), vstring("CN(\"1930 1935\")"), vstring("CN")}));
    EXPECT_EQ(active.excludeList.trimmed(), vstring("CN(\"1931 1941\")"));
    EXPECT_EQ(cn()->innovationSD, 2.5);

    // Cancel after typing: the sample and the standard deviation as they were.
    driver.scriptDialog("Properties").type(2361, "7").page(1).type(2342, "1925 1926").press(2);
    EXPECT_EQ(openEquationProperties(*model, *cn(), 0, cn()->owner), 2);
    EXPECT_EQ(active.excludeList.trimmed(), vstring("CN(\"1931 1941\")"));
    EXPECT_EQ(cn()->innovationSD, 2.5);

    ModSeries &g = variable("G");
    vstring uncertaintyMidway;
    driver.scriptDialog("Properties")
        .type(2361, "sdg")
        .then([&](platform::Dialog &) { uncertaintyMidway = g.uncertaintyText(); })
        .press(1);
    EXPECT_EQ(openExogenousProperties(*model, g), 1);
    EXPECT_EQ(uncertaintyMidway, vstring("sdg"));
    EXPECT_EQ(g.uncertaintyText(), vstring("SDG"));
}

// A write-protected active scenario refuses the add factor's override with
// the page's message; the factor stays as it was.
TEST_F(VariablesViewTest, AProtectedScenarioRefusesTheFactorsOverride)
{
    platform::TestDriver driver;
    model->appendLine(vstring("@ADD WP WP_A"));
    ASSERT_FALSE(errorPending());
    model->scenarios().setActive(model->scenarios().at(1));
    model->applyScenarioFlags();
    auto *wp = dynamic_cast<EqNode *>(variable("WP").equationLink());
    ASSERT_NE(wp, nullptr);
    ASSERT_NE(wp->addFactor, nullptr);
    const vstring overrides = model->activeScenario()->overrideList;
    const int flags = wp->addFactor->overrideFlags();
    platform::scriptedQuestions().clearAsked();
    bool shownChecked = true;
    driver.scriptDialog("Properties")
        .page(2)
        .check(2356)
        .then([&](platform::Dialog &dialog) {
            shownChecked = dynamic_cast<platform::Button *>(dialog.control(2356))->isChecked();
        })
        .press(1);
    (void)openEquationProperties(*model, *wp, 0, wp->owner);
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].templateName, "Exclamation");
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              std::string(model->activeScenarioName().view()) +
                  " is write protected - Overrides can not be modified. \n\r\n\rTo modify "
                  "Overrides you must change the Active Scenario in Solve Options.");
    EXPECT_FALSE(shownChecked);
    EXPECT_EQ(model->activeScenario()->overrideList, overrides);
    EXPECT_EQ(wp->addFactor->overrideFlags(), flags);
}

// Edit Equation or Link Specification: a faulty line shows its ErrorBox and
// the dialog comes again; an emptied line leaves the member without
// equations and closes the sheet as with OK.
TEST_F(VariablesViewTest, TheSpecificationEditLoopsUntilTheLineReads)
{
    platform::TestDriver driver;
    ModNode *member = model->members().at(0);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(member->equations.size(), 1u);
    platform::scriptedQuestions().clearAsked();
    driver.scriptDialog("SpecEdit").type(2300, "cn = (p").press(1);
    driver.scriptDialog("SpecEdit").type(2300, "").press(1);
    driver.scriptDialog("Properties").press(2357);
    EXPECT_EQ(openEquationProperties(*model, *member->equations.front(), 0, member), 1);
    int errorBoxes = 0;
    for (const platform::Question &asked : platform::scriptedQuestions().asked())
        errorBoxes += asked.templateName == "ErrorBox" ? 1 : 0;
    EXPECT_EQ(errorBoxes, 1);
    ASSERT_EQ(model->members().at(0), member);
    EXPECT_TRUE(member->equations.empty());
    ASSERT_NE(variables().findVariable(vstring("CN")), nullptr);
    EXPECT_EQ(variables().findVariable(vstring("CN"))->variableKind(), exogenousVariable)
        << "no equation determines CN any more";
    EXPECT_FALSE(errorPending());

    // Cancel puts the member back as it was.
    ModNode *second = model->members().at(1);
    driver.scriptDialog("SpecEdit").type(2300, "inv = p + 1").press(2);
    driver.scriptDialog("Properties").press(2357).press(2);
    (void)openEquationProperties(*model, *second->equations.front(), 0, second);
    EXPECT_EQ(std::string(second->text.view()).substr(0, 6), "inv = ");
    EXPECT_EQ(second->equations.size(), 1u);
    EXPECT_NE(std::string(second->text.view()), "inv = p + 1");
}

} // namespace
} // namespace zolvin
