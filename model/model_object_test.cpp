// model_object_test.cpp: the model object: the default scenarios, SCENARIO with its options
// and errors, aliases, OVERRIDE and EXCLUDE, the toggles and name lists, the scenario pages'
// operations (create, delete, rename, protect, copy, apply to baseline), the scenario flags and
// the copy of a model, the solve options echo, and the views and procedures of this version.
#include "model/model_object.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/message_log.h"
#include "model/model_variables.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Builds the option list that the model's commands take, keeping the order of the literals. An
// empty brace list gives an empty vector, which stands for a command with no options.
std::vector<vstring> words(std::vector<const char *> texts)
{
    std::vector<vstring> made;
    for (const char *text : texts)
        made.emplace_back(text);
    return made;
}

std::string text(const vstring &value)
{
    return value.toStdString();
}

// The names and aliases of the list, "NAME:ALIAS" in order.
std::vector<std::string> listed(const Model &model)
{
    // Each entry joins name and alias with a colon, so one vector comparison checks names,
    // aliases, positions and length together. Actuals has an empty alias and shows as "Actuals:".
    std::vector<std::string> out;
    for (int i = 0; i < model.scenarios().count(); ++i) {
        const Scenario &s = *model.scenarios().at(i);
        out.push_back(text(s.name) + ":" + text(s.alias));
    }
    return out;
}

// The model variables as the scenario flags see them, recording what is set.
class RecordingVariables : public ScenarioFlagTarget {
public:
    // A test fills this in place of real model variables. In the entries used below the last value
    // tells whether the variable has an equation, which decides whether it can be traced.
    std::vector<ScenarioFlagVariable> list;
    // Each map keeps the latest value set for a name. Reading a name with [] inserts 0 when
    // nothing was recorded, so a test that must tell a missing call from a recorded 0 asks count()
    // instead.
    std::map<std::string, int> overrides, tracked, traced;
    std::vector<ScenarioFlagVariable> variables() const override { return list; }
    void setOverrideFlags(const vstring &name, int flags) override
    {
        overrides[text(name)] = flags;
    }
    void setEquationTracked(const vstring &name, int on) override { tracked[text(name)] = on; }
    void setEquationTraced(const vstring &name, int on) override { traced[text(name)] = on; }
};

// GoogleTest builds a new fixture for each test, so each one starts from a fresh model with its
// default scenarios. The workfile and the series helper come from the base fixture.
class ModelObjectTest : public expr_testing::ExprTest {
protected:
    // Tests install a ScriptedQuestions object that lives on their own stack and is gone by the
    // time this runs. Clearing the service here keeps the next test from asking questions through
    // a dangling pointer.
    void TearDown() override
    {
        platform::installQuestionService(nullptr);
        ExprTest::TearDown();
    }
    // Runs one SCENARIO command on the fixture's model. An error it raises is left pending, so the
    // calling test must check it and clear it before it goes on.
    void scenario(const char *arguments, std::vector<const char *> options)
    {
        const std::vector<vstring> opts = words(options);
        model.scenarioCommand(vstring(arguments), opts);
    }
    Model model;
};

TEST_F(ModelObjectTest, NewModelListsActualsBaselineAndScenarioOne)
{
    EXPECT_EQ(listed(model),
              (std::vector<std::string>{"Actuals:", "Baseline:_0", "Scenario 1:_1"}));
    // Both the active and the alternate place start at position 1, Baseline, and not at the
    // writable Scenario 1. Tests that edit lists therefore activate Scenario 1 first.
    EXPECT_EQ(model.activeScenario(), model.scenarios().at(1));
    EXPECT_EQ(model.alternateScenario(), model.scenarios().at(1));
    EXPECT_EQ(model.scenarios().at(0)->protection, scenarioBuiltIn);
    EXPECT_EQ(model.scenarios().at(1)->protection, scenarioBuiltIn);
    EXPECT_EQ(model.scenarios().at(2)->protection, scenarioWritable);
    // The argument chooses the form of the number: true gives it with the underscore of an alias,
    // "_2", and false gives the bare digits, "2".
    EXPECT_EQ(text(model.scenarios().nextScenarioNumber(true)), "_2");
    // Scenario 1 renamed High keeps _1, so the next number is still 2.
    model.renameScenario(model.scenarios().at(2), vstring("High"));
    EXPECT_EQ(text(model.scenarios().nextScenarioNumber(false)), "2");
}

TEST_F(ModelObjectTest, AliasRules)
{
    struct Case {
        const char *alias;
        bool addUnderscore;
        int valid;
        const char *after;
    };
    // A valid alias is an underscore and one to three more characters, so "_ABC" passes and
    // "_ABCD" fails. A dot is refused and a dollar sign is accepted. With addUnderscore "1"
    // becomes "_1" and passes; without it "1" stays as it is and fails. The empty alias shows that
    // the text can change although it is refused: it comes back as "_".
    const Case cases[] = {
        {"1", true, 1, "_1"},     {"_1", true, 1, "_1"},     {"_ABC", false, 1, "_ABC"},
        {"_A$", false, 1, "_A$"}, {"1", false, 0, "1"},      {"_ABCD", true, 0, "_ABCD"},
        {"_", true, 0, "_"},      {"_1.5", true, 0, "_1.5"}, {"", true, 0, "_"},
    };
    for (const Case &c : cases) {
        // The check edits its argument in place, so it gets a copy of the case's text, and that
        // copy is compared with the expected text afterwards.
        vstring alias(c.alias);
        EXPECT_EQ(checkScenarioAlias(alias, c.addUnderscore), c.valid) << c.alias;
        EXPECT_EQ(text(alias), c.after) << c.alias;
    }
}

// One table of SCENARIO commands run in order on one model: the error each
// gives and the list, active and alternate after it.
TEST_F(ModelObjectTest, ScenarioCommandTable)
{
    // One command with its expected outcome. The detail is compared just for steps that expect an
    // error, and active and alternate are positions in the scenario list, with 0 for Actuals.
    struct Step {
        const char *arguments;
        std::vector<const char *> options;
        int error;
        const char *detail;
        std::vector<std::string> list; // empty: unchanged from before
        int active;
        int alternate;
    };
    const std::vector<std::string> four{"Actuals:", "Baseline:_0", "Scenario 1:_1", "test:_2"};
    // The rows depend on each other, so a row moved or added changes what the later ones start
    // from. N creates a scenario and makes it active, but N with C makes it the alternate: after
    // "alt" the active position is still 3 and the alternate is 4. A refused command leaves both
    // places alone, as the rejected aliases for "alt" show. Naming "alt" with A=HI and no C then
    // makes it active. Names match without regard to case, as in "scenario 1".
    const Step steps[] = {
        {"test", {"N"}, 0, "", four, 3, 1},
        {"test", {"N"}, errScenarioExists, "- test", four, 3, 1},
        {"  ", {"N"}, errNoScenario, "", four, 3, 1},
        {"nothing", {}, errScenarioNotFound, "- nothing", four, 3, 1},
        {"test", {"I=Nowhere"}, errScenarioNotFound, " - Nowhere", four, 3, 1},
        {"\"alt\" ' a comment",
         {"N", "C"},
         0,
         "",
         {"Actuals:", "Baseline:_0", "Scenario 1:_1", "test:_2", "alt:_3"},
         3,
         4},
        {"alt", {"A=ABCD"}, errIllegalScenarioAlias, "_ABCD", {}, 3, 4},
        {"alt", {"A=_"}, errIllegalScenarioAlias, "_", {}, 3, 4},
        {"alt", {"A=1.5"}, errIllegalScenarioAlias, "_1.5", {}, 3, 4},
        // An alias in use by another scenario would share its series.
        {"alt", {"A=_1"}, errIllegalScenarioAlias, "_1", {}, 3, 4},
        {"alt",
         {"A=HI"},
         0,
         "",
         {"Actuals:", "Baseline:_0", "Scenario 1:_1", "test:_2", "alt:_HI"},
         4,
         4},
        {"Baseline", {"A=_7"}, errScenarioProtected, "", {}, 4, 4},
        {"Baseline", {"D"}, errScenarioProtected, "", {}, 4, 4},
        // Deleting the active (and alternate) scenario leaves Actuals in both places.
        {"alt", {"D"}, 0, "", four, 0, 0},
        {"scenario 1", {"C"}, 0, "", four, 0, 2},
        {"new one",
         {"N", "A=9"},
         0,
         "",
         {"Actuals:", "Baseline:_0", "Scenario 1:_1", "test:_2", "new one:_9"},
         4,
         2},
    };
    for (const Step &step : steps) {
        const std::string label =
            std::string(step.arguments) + (step.options.empty() ? "" : step.options[0]);
        // The list is taken before the command runs, because a step with an empty expected list
        // must leave names and aliases exactly as they were.
        const std::vector<std::string> before = listed(model);
        scenario(step.arguments, step.options);
        EXPECT_EQ(errorCode(), step.error) << label;
        if (step.error != 0) {
            EXPECT_EQ(text(errorDetail()), step.detail) << label;
        }
        // The error is cleared after each step, so a code found after the next command belongs to
        // that command.
        clearError();
        EXPECT_EQ(listed(model), step.list.empty() ? before : step.list) << label;
        EXPECT_EQ(model.scenarios().indexOf(model.activeScenario()), step.active) << label;
        EXPECT_EQ(model.scenarios().indexOf(model.alternateScenario()), step.alternate) << label;
    }
}

TEST_F(ModelObjectTest, SourceScenarioCopiesBothListsAndProtectionIsChecked)
{
    // Baseline is built in, so the test writes its lists directly and not through OVERRIDE or
    // EXCLUDE. The I= option then copies both lists into the scenario named in the command.
    model.scenarios().at(1)->overrideList = vstring("X Y");
    model.scenarios().at(1)->excludeList = vstring("Z(\"1990 1995\")");
    scenario("Scenario 1", {"I=Baseline"});
    ASSERT_EQ(errorCode(), 0);
    EXPECT_EQ(text(model.activeScenario()->overrideList), "X Y");
    EXPECT_EQ(text(model.activeScenario()->excludeList), "Z(\"1990 1995\")");
    // With Scenario 1 protected, the copy must be refused before it touches the lists. Actuals was
    // given no overrides here, so a copy that went through would show as the loss of "X Y".
    model.protectScenario(model.activeScenario(), true);
    scenario("Scenario 1", {"I=Actuals"});
    EXPECT_EQ(errorCode(), errScenarioProtected);
    clearError();
    EXPECT_EQ(text(model.activeScenario()->overrideList), "X Y");
}

TEST_F(ModelObjectTest, OverrideAndExcludeEditTheActiveList)
{
    // A new model has Baseline active, and its lists can not be edited, so Scenario 1 must be made
    // active before the commands below.
    scenario("Scenario 1", {});
    model.activeScenario()->overrideList = vstring("X");
    // With M the names are merged into the list. The match ignores case and new names are stored
    // in upper case: "X" merged with "x y" gives "X Y", with X kept once.
    model.overrideCommand(vstring("x y"), words({"M"}));
    EXPECT_EQ(text(model.activeScenario()->overrideList), "X Y");
    model.activeScenario()->overrideList = vstring("W");
    // Without M the given names replace the whole list, so W disappears.
    model.overrideCommand(vstring("X Y"), {});
    EXPECT_EQ(text(model.activeScenario()->overrideList), "X Y");
    model.excludeCommand(vstring("X(1990 1995)"), words({"M"}));
    EXPECT_EQ(text(model.activeScenario()->excludeList), "X(1990 1995)");
    // A second exclusion of X, whatever its sample, is not added by a merge.
    model.excludeCommand(vstring("X(2000 2001) Z"), words({"M"}));
    EXPECT_EQ(text(model.activeScenario()->excludeList), "X(1990 1995) Z");
    // Baseline is built in: 1028 and no change.
    scenario("Baseline", {});
    // The refusal must hold with and without M, so OVERRIDE is tried as a replacement and EXCLUDE
    // as a merge. The error is cleared between them to keep the second result separate.
    model.overrideCommand(vstring("Q"), {});
    EXPECT_EQ(errorCode(), errActiveScenarioProtected);
    clearError();
    model.excludeCommand(vstring("Q"), words({"M"}));
    EXPECT_EQ(errorCode(), errActiveScenarioProtected);
    clearError();
    EXPECT_TRUE(model.activeScenario()->overrideList.isEmpty());
}

TEST_F(ModelObjectTest, NameListEntriesReplaceTheirNameAndMoveToTheEnd)
{
    struct Case {
        const char *entry;
        const char *list;
        bool removeOnly;
        const char *after;
    };
    // The entry's name is matched up to its parenthesis, ignoring case, so x("2000 2001") gives
    // way to X("1990 1995"), which goes to the end. The rewritten list is in upper case with two
    // blanks between entries. That happens even when nothing is removed: taking out the absent q
    // still turns "a" and "b" into "A" and "B".
    const Case cases[] = {
        {"x", "", false, "X"},
        {"x", "x  y", false, "Y  X"},
        {"X(\"1990 1995\")", "y x(\"2000 2001\") z", false, "Y  Z  X(\"1990 1995\")"},
        {"x", "Y  X(\"1990 1995\")", true, "Y"},
        {"q", "a(\"1 2\")  b", true, "A(\"1 2\")  B"},
    };
    for (const Case &c : cases) {
        vstring list(c.list);
        setNameListEntry(vstring(c.entry), list, c.removeOnly);
        EXPECT_EQ(text(list), c.after) << c.entry << " in " << c.list;
    }
    // Blanks inside parentheses do not split a word. Splitting at each blank would give five
    // pieces here instead of two.
    EXPECT_EQ(nameListWords(vstring(" A( \"1 2\" )  B ")).size(), 2u);
}

TEST_F(ModelObjectTest, TogglesEditTheirLists)
{
    scenario("Scenario 1", {});
    EXPECT_EQ(model.setTraced(vstring("y"), true), 1);
    EXPECT_EQ(model.setTraced(vstring("x"), true), 1);
    // Turning on a name that is already listed moves it to the end. After y and x the list has Y
    // first; adding Y again gives "X  Y".
    EXPECT_EQ(model.setTraced(vstring("Y"), true), 1);
    EXPECT_EQ(text(model.solveSpec().tracedList), "X  Y");
    EXPECT_EQ(model.setOverridden(vstring("g"), true), 1);
    EXPECT_EQ(text(model.activeScenario()->overrideList), "G");
    (void)model.setExcluded(vstring("x"), vstring(" @all "), true);
    // A sample of @all, with blanks around it and in any case, means the whole range and is stored
    // as the bare name. A real sample is stored in quotes within parentheses, and it replaces the
    // earlier entry for X.
    EXPECT_EQ(text(model.activeScenario()->excludeList), "X");
    (void)model.setExcluded(vstring("x"), vstring("1990 1995"), true);
    EXPECT_EQ(text(model.activeScenario()->excludeList), "X(\"1990 1995\")");
    (void)model.setExcluded(vstring("x"), vstring(), false);
    EXPECT_TRUE(model.activeScenario()->excludeList.isEmpty());
    // Tracking off with Track All on asks first: No keeps everything.
    platform::ScriptedQuestions answers;
    // From here on questions are answered from the queue. Each queued answer serves one question,
    // so it has to be queued before the call that asks.
    platform::installQuestionService(&answers);
    answers.queueAnswer(answerNo);
    EXPECT_EQ(model.setTracked(vstring("y"), false), 0);
    EXPECT_EQ(model.solveSpec().trackAll, 1);
    answers.queueAnswer(answerYes);
    // The list is filled before the Yes answer, so the result shows both effects: Track All goes
    // off, and Y leaves the named variables while Z stays.
    model.solveSpec().trackedList = vstring("Y  Z");
    EXPECT_EQ(model.setTracked(vstring("y"), false), 1);
    EXPECT_EQ(model.solveSpec().trackAll, 0);
    EXPECT_EQ(text(model.solveSpec().trackedList), "Z");
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].templateName, "YNQuestion");
    EXPECT_EQ(model.setTracked(vstring("w"), true), 1);
    EXPECT_EQ(text(model.solveSpec().trackedList), "Z  W");
}

TEST_F(ModelObjectTest, PageOperationsCreateDeleteRenameAndProtect)
{
    // The page operation picks a free name and a free alias itself, makes the scenario active and
    // returns a pointer to it that stays owned by the model.
    Scenario *made = model.createScenario();
    EXPECT_EQ(text(made->name), "Scenario 2");
    EXPECT_EQ(text(made->alias), "_2");
    EXPECT_EQ(model.activeScenario(), made);
    Scenario *first = model.scenarios().at(2);
    model.renameScenario(first, vstring("High"));
    // Names are compared without regard to case, so "high" clashes with "High" and gets the first
    // free digit while keeping its own spelling: "high1". The next clash, "HIGH", finds 1 taken
    // and becomes "HIGH2".
    model.renameScenario(made, vstring("high"));
    EXPECT_EQ(text(made->name), "high1");
    Scenario *third = model.createScenario();
    model.renameScenario(third, vstring("HIGH"));
    EXPECT_EQ(text(third->name), "HIGH2");
    // These seven scenarios take High3 to High9. With High, high1 and HIGH2 from above, the plain
    // name and the nine single-digit suffixes are then used up.
    for (int k = 3; k <= 9; ++k)
        model.renameScenario(model.createScenario(), vstring("High"));
    Scenario *last = model.createScenario();
    const vstring before = last->name;
    model.renameScenario(last, vstring("High"));
    EXPECT_EQ(last->name, before) << "High and High1 .. High9 are all taken";
    // Protection: user protection forbids renaming and deleting; built in stays.
    model.protectScenario(first, true);
    model.renameScenario(first, vstring("Low"));
    EXPECT_EQ(errorCode(), errScenarioProtected);
    clearError();
    // Unprotecting works on user protection alone. A built-in scenario keeps its state, and the
    // call raises no error that would need clearing.
    model.protectScenario(model.scenarios().at(1), false);
    EXPECT_EQ(model.scenarios().at(1)->protection, scenarioBuiltIn);
    // Deleting makes the last scenario active; a deleted alternate becomes position 1.
    model.scenarios().setAlternate(third);
    model.deleteScenario(third);
    EXPECT_EQ(model.activeScenario(), last);
    EXPECT_EQ(model.alternateScenario(), model.scenarios().at(1));
}

TEST_F(ModelObjectTest, DeletingTheLastUserScenarioLeavesBaselineActive)
{
    // With just the two built-in scenarios left, the last one is Baseline at position 1. This
    // differs from the D option of SCENARIO, which in the command table leaves Actuals active.
    model.deleteScenario(model.scenarios().at(2));
    EXPECT_EQ(model.scenarios().count(), 2);
    EXPECT_EQ(model.activeScenario(), model.scenarios().at(1));
}

TEST_F(ModelObjectTest, CopyMergesOrReplacesAndMakesSeries)
{
    // The two sources have different formulas, so a copied value tells which series it came from:
    // observation 4 is 5 in X and 104 in Y_1.
    addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("Y_1", [](int obs) { return 100.0 + obs; });
    // This reference and the one to the second scenario are used after more scenarios are added,
    // so the test relies on scenarios keeping their addresses while the list grows.
    Scenario &one = *model.scenarios().at(2);
    one.overrideList = vstring("X Y Q");
    one.excludeList = vstring("A(\"1990 1991\") B");
    Scenario &two = *model.createScenario();
    two.overrideList = vstring("Y W");
    two.excludeList = vstring("A(\"2000 2001\")");
    RecordingVariables variables;
    // X and Y are known as model variables and Q is not. That is why the overridden Q gets no
    // series in the copy.
    variables.list = {{vstring("X"), 1, false}, {vstring("Y"), 1, false}};
    model.setScenarioFlagTarget(&variables);
    // Merges position 2, Scenario 1, into position 3, Scenario 2, and asks for the override series
    // as well.
    ScenarioCopyData merge;
    merge.replace = 0;
    merge.merge = 1;
    merge.createSeries = 1;
    merge.sourceIndex = 2;
    merge.destinationIndex = 3;
    model.copyScenario(merge);
    ASSERT_EQ(errorCode(), 0);
    // The destination's own entries come first and keep their form. Y is in both lists and stays
    // once, X and Q are added after W, and A keeps its own sample of 2000 to 2001 while B is
    // added.
    EXPECT_EQ(text(two.overrideList), "Y W X Q");
    EXPECT_EQ(text(two.excludeList), "A(\"2000 2001\") B");
    // X_2 from X (no X_1, X a model variable), Y_2 from Y_1; Q names nothing.
    auto *x2 = dynamic_cast<series *>(wf->findObject(vstring("X_2"), 0, false));
    auto *y2 = dynamic_cast<series *>(wf->findObject(vstring("Y_2"), 0, false));
    ASSERT_NE(x2, nullptr);
    ASSERT_NE(y2, nullptr);
    EXPECT_EQ(x2->storage()[4], 5.0);
    EXPECT_EQ(y2->storage()[4], 104.0);
    EXPECT_EQ(wf->findObject(vstring("Q_2"), 0, false), nullptr);
    // The fields not set here keep their defaults, which replace the lists and copy from position
    // 2, as the expected lists show. Series creation is on by default and is switched off.
    ScenarioCopyData replace;
    replace.createSeries = 0;
    replace.destinationIndex = 3;
    model.copyScenario(replace);
    EXPECT_EQ(text(two.overrideList), "X Y Q");
    EXPECT_EQ(text(two.excludeList), "A(\"1990 1991\") B");
    // Errors: the same scenario (1029 also over a protected one), a protected destination.
    replace.destinationIndex = 2;
    model.protectScenario(&one, true);
    model.copyScenario(replace);
    EXPECT_EQ(errorCode(), errSameScenarios);
    clearError();
    // Source and destination now differ, so the protection of Scenario 1 at position 2 becomes the
    // error that is reported.
    replace.sourceIndex = 3;
    model.copyScenario(replace);
    EXPECT_EQ(errorCode(), errDestinationProtected);
    clearError();
    // A destination past the list makes a new scenario.
    replace.destinationIndex = model.scenarios().count();
    model.copyScenario(replace);
    ASSERT_EQ(model.scenarios().count(), 5);
    // The new scenario holds the lists of position 3, which received "X Y Q" in the replacing copy
    // above.
    EXPECT_EQ(text(model.scenarios().at(4)->overrideList), "X Y Q");
}

TEST_F(ModelObjectTest, ApplyToBaselineCopiesOverrideSeriesIntoActuals)
{
    series *x = addSeriesOf("X", [](int obs) { return obs + 1.0; });
    addSeriesOf("X_1", [](int obs) { return -1.0 * obs; });
    Scenario &one = *model.scenarios().at(2);
    // X has an override series. Z has none, and neither has W, whose entry also carries an
    // argument, so the operation must pass over both without an error.
    one.overrideList = vstring("X Z W(\"1990\")");
    platform::ScriptedQuestions answers;
    platform::installQuestionService(&answers);
    // Cancel must leave X alone: observation 3 keeps 3 + 1 = 4. After OK the same observation
    // holds the value from X_1, which is -3.
    answers.queueAnswer(answerCancel);
    model.applyScenarioToBaseline(&one);
    EXPECT_EQ(x->storage()[3], 4.0);
    answers.queueAnswer(answerOk);
    model.applyScenarioToBaseline(&one);
    ASSERT_EQ(errorCode(), 0);
    EXPECT_EQ(x->storage()[3], -3.0);
    EXPECT_EQ(wf->findObject(vstring("Z"), 0, false), nullptr) << "Z_1 does not exist";
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[1].text,
              "Clicking OK will copy all Scenario 1 overrides into Actuals (Baseline).");
    EXPECT_EQ(answers.asked()[1].templateName, "OCExclamation");
    // Baseline is built in and can not be applied to itself; the call is refused as protected.
    model.applyScenarioToBaseline(model.scenarios().at(1));
    EXPECT_EQ(errorCode(), errScenarioProtected);
}

TEST_F(ModelObjectTest, ScenarioFlagsMarkOverridesTrackingAndTracing)
{
    RecordingVariables variables;
    variables.list = {{vstring("Y"), 0, true},    {vstring("Z"), 0, true},
                      {vstring("GDP"), 1, false}, {vstring("GOV"), 1, false},
                      {vstring("Y_A"), 2, false}, {vstring("TAX"), 1, false}};
    model.setScenarioFlagTarget(&variables);
    // List entries can be patterns. G* covers GDP and GOV, and GD? covers GDP alone. An entry with
    // an argument counts by its name, so Y_A("1990") marks Y_A.
    model.scenarios().at(2)->overrideList = vstring("G* Y_A(\"1990\") Y");
    model.scenarios().at(1)->overrideList = vstring("GD? TAX");
    model.solveSpec().tracedList = vstring("Z GDP");
    // Track All has to be off for the tracked list to matter. Y is then tracked, and Z is
    // explicitly set to 0.
    model.solveSpec().trackAll = 0;
    model.solveSpec().trackedList = vstring("Y");
    scenario("Scenario 1", {}); // active Scenario 1, alternate Baseline; re-applies
    // The flags add 1 for the active scenario and 2 for the alternate. GDP matches in both and
    // gets 3, GOV just in the active one and gets 1, and TAX just in the alternate and gets 2.
    EXPECT_EQ(variables.overrides["GDP"], 3);
    EXPECT_EQ(variables.overrides["GOV"], 1);
    EXPECT_EQ(variables.overrides["Y_A"], 1);
    EXPECT_EQ(variables.overrides["TAX"], 2);
    EXPECT_EQ(variables.overrides["Y"], 0) << "an endogenous variable is never overridden";
    EXPECT_EQ(variables.tracked["Y"], 1);
    EXPECT_EQ(variables.tracked["Z"], 0);
    EXPECT_EQ(variables.traced["Z"], 1);
    EXPECT_EQ(variables.traced.count("GDP"), 0u) << "GDP has no equation";
}

// The model's own variables name their series from the model's scenarios and
// take the override flags OVERRIDE gives them.
TEST_F(ModelObjectTest, VariablesNameTheirSeriesFromTheModelsScenarios)
{
    ModSerList &list = model.variables();
    // Creating a variable does not put it in the list; addObject does that, and the lookups below
    // depend on it.
    for (const char *name : {"GDP", "GOV"}) {
        seriesProxy *made = list.createByName(vstring(name));
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(list.addObject(made, false));
    }
    ModSeries *gdp = list.findVariable(vstring("GDP"));
    ModSeries *gov = list.findVariable(vstring("GOV"));
    gdp->setVariableKind(endogenousVariable);
    gov->setVariableKind(exogenousVariable);

    scenario("Scenario 1", {});                // active _1, alternate Baseline _0
    model.overrideCommand(vstring("GOV"), {}); // on Scenario 1's list
    EXPECT_EQ(gov->overrideFlags(), overriddenInActive);
    EXPECT_EQ(text(gov->seriesName(0)), "GOV_1");
    EXPECT_EQ(text(gov->seriesName(6)), "GOV") << "not overridden in Baseline";
    // The number picks which series is named. For GDP, 0 gives the active scenario's alias, 7 the
    // alternate's alias followed by M, and 12 the active alias followed by the alternate one.
    EXPECT_EQ(text(gdp->seriesName(0)), "GDP_1");
    EXPECT_EQ(text(gdp->seriesName(7)), "GDP_0M");
    EXPECT_EQ(text(gdp->seriesName(12)), "GDP_1_0");
    EXPECT_FALSE(model.isFirstScenario(activeScenarioRow));

    // Changing the active scenario applies the flags again, so GOV loses the flag it had from
    // Scenario 1's list.
    scenario("Actuals", {}); // the first scenario: its series are the actual ones
    EXPECT_TRUE(model.isFirstScenario(activeScenarioRow));
    EXPECT_EQ(text(gdp->seriesName(0)), "GDP");
    EXPECT_EQ(gov->overrideFlags(), 0) << "Actuals overrides nothing";

    // The grid holds three values for each row, in the order mean, standard deviation, bounds. The
    // second group, 1 1 0, belongs to the alternate scenario and the third, 0 0 1, to the
    // deviations.
    model.solveSpec().trackGrid = {1, 0, 0, 1, 1, 0, 0, 0, 1};
    EXPECT_TRUE(model.tracksMean(alternateScenarioRow));
    EXPECT_TRUE(model.tracksStandardDeviation(alternateScenarioRow));
    EXPECT_FALSE(model.tracksBounds(alternateScenarioRow));
    EXPECT_TRUE(model.tracksBounds(deviationsRow));
    EXPECT_FALSE(model.tracksMean(deviationsRow));
}

TEST_F(ModelObjectTest, CopyCarriesLaterScenariosChoicesAndOptions)
{
    ASSERT_TRUE(model.setText("Y = 2*X"));
    scenario("High", {"N", "A=HI"});
    model.activeScenario()->overrideList = vstring("X");
    scenario("Scenario 1", {"C"});
    // Baseline's list is set directly, so the test can see that a copy does not take it over.
    model.scenarios().at(1)->overrideList = vstring("BASE ONLY");
    ASSERT_TRUE(model.solveSpec().applyOptions(words({"M=77", "S=A"})));
    // The caller owns the copy, so it is held in a unique_ptr and looked at through the cast
    // pointer.
    std::unique_ptr<nobject> copy(model.copy(vstring()));
    auto *made = dynamic_cast<Model *>(copy.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(listed(*made), listed(model));
    EXPECT_EQ(made->scenarios().indexOf(made->activeScenario()), 3);
    EXPECT_EQ(made->scenarios().indexOf(made->alternateScenario()), 2);
    EXPECT_EQ(text(made->activeScenario()->overrideList), "X");
    EXPECT_TRUE(made->scenarios().at(1)->overrideList.isEmpty()) << "Baseline stays the copy's own";
    EXPECT_EQ(made->solveSpec().maxIterations, 77);
    EXPECT_EQ(made->solveSpec().stochastic, 1);
    EXPECT_EQ(made->specificationText(), "Y = 2*X");
    // A model whose active scenario is Baseline gives a copy with its own Baseline active.
    Model plain;
    std::unique_ptr<nobject> second(plain.copy(vstring()));
    auto *other = dynamic_cast<Model *>(second.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->activeScenario(), other->scenarios().at(1));
}

TEST_F(ModelObjectTest, ModelFromNamesLinksEachWord)
{
    Model linked(0, vstring("EQ1  EQ2"));
    // Each word becomes a link line of its own, with a colon before it and CR LF after it. The two
    // blanks between the words add no empty line.
    EXPECT_EQ(linked.specificationText(), ":EQ1\r\n:EQ2\r\n");
    EXPECT_EQ(linked.typeCode(), 8);
}

// The lines of the log, split at its CR LF line ends.
std::vector<std::string> logLines(MessageLog &log)
{
    std::vector<std::string> lines;
    std::string all(log.view());
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find("\r\n", at);
        // Without a further line end, end is npos and the length runs past the text; substr then
        // stops at the end, so an unfinished last line is kept. A final CR LF leaves nothing to
        // read and adds no empty line.
        lines.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 2;
    }
    return lines;
}

TEST_F(ModelObjectTest, SolveOptionsEchoHeadsTheLog)
{
    ASSERT_TRUE(model.applySolveOptions(words({"S=A", "A=T", "M=500", "C=1E-6", "O=M"})));
    model.messages().begin(0);
    model.logSolveOptions();
    EXPECT_EQ(
        logLines(model.messages()),
        (std::vector<std::string>{
            "Solve Options: ", "\tDynamic-Stochastic Simulation",
            "\tSolver: Newton(extended search)", "\tMax iterations = 500, Convergence = 1e-06",
            "\tRequested repetitions = 1000, Allow up to 2 percent failures",
            "\tSolution does not account for coefficient uncertainty in linked equations",
            "\tTrack endogenous: mean, standard deviation, 95 % confidence interval"}));
    // A second model takes D=F alone, so its 5000 iterations and convergence of 1e-08 are the
    // defaults. Its echo has none of the lines about repetitions, coefficient uncertainty and
    // tracked statistics.
    Model fit;
    ASSERT_TRUE(fit.applySolveOptions(words({"D=F"})));
    fit.setLargestEndogenousLead(1);
    fit.messages().begin(0);
    fit.logSolveOptions();
    EXPECT_EQ(logLines(fit.messages()),
              (std::vector<std::string>{"Solve Options: ", "\tStatic-Deterministic Simulation",
                                        "\tForward Solution", "\tNo interactions between periods ",
                                        "\tSolver: Gauss-Seidel",
                                        "\tMax iterations = 5000, Convergence = 1e-08"}));
}

TEST_F(ModelObjectTest, ViewsOfThisVersionAndTheOnesStillToCome)
{
    ASSERT_TRUE(model.setText(":EQ1"));
    // The text view is the model itself, so it must not go into a unique_ptr: that would delete
    // the fixture's member. The other views here are separate objects that the caller frees.
    EXPECT_EQ(model.makeView(modelViewText, 1), &model);
    std::unique_ptr<viewObject> trace(model.makeView(modelViewTrace, 1));
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->typeCode(), typeTable);
    model.messages().begin(0);
    model.messages().addLine(vstring("one line"));
    std::unique_ptr<viewObject> messages(model.makeView(modelViewMessages, 1));
    auto *log = dynamic_cast<TextObject *>(messages.get());
    ASSERT_NE(log, nullptr);
    EXPECT_NE(log, &model.messages()) << "the view is a copy the caller owns";
    EXPECT_EQ(std::string(log->view()), "one line\r\n");
    // The equations view lists the members (the link to a missing EQ1 an error).
    std::unique_ptr<viewObject> equations(model.makeView(modelViewEquations, 1));
    ASSERT_NE(equations, nullptr);
    // The comparison stops after 24 characters, just before the error count, so the test does not
    // depend on that number.
    EXPECT_EQ(std::string(equations->textForm(true).view()).substr(0, 24),
              "Equations: 0    Errors: ");
    std::unique_ptr<nobject> frozen(equations->freezeCopy());
    auto *rows = dynamic_cast<TextObject *>(frozen.get());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::string(rows->view()).substr(0, 24), "Equations: 0    Errors: ");
    // The variables view of a model whose only member is in error lists nothing.
    std::unique_ptr<viewObject> variables(model.makeView(modelViewVariables, 1));
    ASSERT_NE(variables, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_NE(std::string(variables->textForm(true).view()).find("Variables: 0  (Endog = 0"),
              std::string::npos);
    // The dialogs of views 30 to 32 open no dialog in a running program.
    programState().programRunning = true;
    for (const int code : {30, 31, 32}) {
        std::unique_ptr<viewObject> fallback(model.makeView(code, 1));
        EXPECT_EQ(errorCode(), errBatchMode) << code;
        clearError();
    }
    // The program state is shared by the whole process. Left on, the flag would make later dialogs
    // fail with the batch mode error.
    programState().programRunning = false;
    int code = modelProcSolve;
    // The block view and SOLVE need a model free of error members.
    std::unique_ptr<viewObject> blocks(model.makeView(modelViewBlocks, 1));
    EXPECT_EQ(errorCode(), errModelHasErrors);
    clearError();
    EXPECT_EQ(model.runCommand(code, words({"M=9"}), vstring()), nullptr);
    EXPECT_EQ(errorCode(), errModelHasErrors);
    EXPECT_EQ(model.solveSpec().maxIterations, 9) << "the options apply before the solve";
    clearError();
    code = modelProcSolveOptions;
    // Zero iterations are out of range, and the refusal reaches the caller as a pending error,
    // while runCommand returns null just as it does for the failed solve.
    EXPECT_EQ(model.runCommand(code, words({"M=0"}), vstring()), nullptr);
    EXPECT_EQ(errorCode(), errIterationRange);
    clearError();
    EXPECT_EQ(lookupKeyword(modelKeywordTable(), "MESSAGES"), modelViewMessages);
    EXPECT_EQ(lookupKeyword(modelKeywordTable(), "TABLE"), modelProcMakeGroup);
    EXPECT_TRUE(isModelLinkType(typeVar));
    EXPECT_FALSE(isModelLinkType(typeGroup));
}

} // namespace
} // namespace zolvin
