// solve_sheet_test.cpp: the solve sheet's record (filled from and stored into the solve options),
// the "Model Solution" pages scripted page by page, the scenario pages and the copy dialog, and
// the merge dialog. Expected values follow the sheet's rules worked by hand.
#include "model/solve_sheet.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/model_object.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Dialog;

// Gives the tests a std::string, which they can compare with literals and cut with substr.
std::string sheetText(const vstring &value)
{
    return value.toStdString();
}

// ---- The record ------------------------------------------------------------------------------

TEST(SolveSheetData, FillsEveryControlByTheSheetsRules)
{
    // The functions are plain pointers, so the lambdas of the table cannot capture anything: set
    // changes a default spec and check sees nothing but the record filled from it.
    struct Case {
        const char *what;
        void (*set)(SolveSpec &);
        void (*check)(const SolveSheetData &);
    };
    const Case cases[] = {
        {"defaults: deterministic presets the active Std Dev, the alternate's mirror it",
         [](SolveSpec &) {},
         [](const SolveSheetData &d) {
             EXPECT_EQ(d.deterministic, 1);
             EXPECT_EQ(d.stochastic, 0);
             EXPECT_EQ(d.dynamicSolution, 1);
             // The default spec has the active and alternate Std Dev at 0 or mirrored over: the
             // deterministic preset sets index 1, and with index 3 off the mirror copies it to
             // index 4.
             EXPECT_EQ(d.track, (std::array<int, 9>{1, 1, 0, 0, 1, 0, 0, 0, 0}));
             EXPECT_EQ(d.convergence, "1e-08");
             EXPECT_EQ(d.maxIterations, "5000");
             EXPECT_EQ(d.digits, "7");
             EXPECT_EQ(d.threshold, "1e-07");
             EXPECT_EQ(d.repetitions, "1000");
             // The default failure fraction is 0.02, shown as a percentage; the interval size
             // below is 1 - 0.05.
             EXPECT_EQ(d.failurePercent, "2");
             EXPECT_EQ(d.intervalSize, "0.95");
             EXPECT_EQ(d.multiplier, "1");
             EXPECT_EQ(d.terminal, (std::array<int, 4>{1, 0, 0, 0}));
         }},
        {"stochastic: no preset, the alternate on keeps its own boxes, no structural",
         [](SolveSpec &s) {
             s.stochastic = 1;
             // Set although the solve is stochastic, to show that the record drops it: structural
             // comes out as 0.
             s.ignoreArma = 1;
             s.trackGrid = {1, 0, 1, 1, 1, 0, 1, 1, 1};
         },
         [](const SolveSheetData &d) {
             EXPECT_EQ(d.stochastic, 1);
             EXPECT_EQ(d.structural, 0);
             // Index 3, the alternate's own box, is on, so nothing is mirrored. Index 1 also stays
             // 0, as the preset belongs to the deterministic case.
             EXPECT_EQ(d.track, (std::array<int, 9>{1, 0, 1, 1, 1, 0, 1, 1, 1}));
         }},
        {"stochastic with the alternate off: its boxes mirror the active ones",
         [](SolveSpec &s) {
             s.stochastic = 1;
             // The alternate's Std Dev at index 4 is on here while the active one at index 1 is
             // off, so the check can tell a mirrored value from one that was kept.
             s.trackGrid = {1, 0, 1, 0, 1, 0, 0, 0, 0};
         },
         [](const SolveSheetData &d) {
             // Index 4 takes the 0 of index 1, and index 5 the 1 of index 2.
             EXPECT_EQ(d.track, (std::array<int, 9>{1, 0, 1, 0, 0, 1, 0, 0, 0}));
         }},
        {"static and structural",
         [](SolveSpec &s) {
             s.dynamic = 0;
             s.ignoreArma = 1;
         },
         [](const SolveSheetData &d) {
             EXPECT_EQ(d.staticSolution, 1);
             // The sum is 0 only if neither of the other two buttons is set, so the group has a
             // single choice.
             EXPECT_EQ(d.dynamicSolution + d.fitSolution, 0);
             EXPECT_EQ(d.structural, 1);
         }},
        {"fit whatever the direction", [](SolveSpec &s) { s.interactions = 0; },
         [](const SolveSheetData &d) {
             // The spec's dynamic flag is still on in this case, which shows that fit takes
             // precedence over it.
             EXPECT_EQ(d.fitSolution, 1);
             EXPECT_EQ(d.dynamicSolution + d.staticSolution, 0);
         }},
        {"interval size rounded to 5 decimals: 1 - 0.0123456 = 0.9876544",
         [](SolveSpec &s) { s.tailProbability = 0.0123456; },
         [](const SolveSheetData &d) { EXPECT_EQ(d.intervalSize, "0.98765"); }},
        {"the terminal condition, the previous period's start and the solver",
         [](SolveSpec &s) {
             s.terminalCondition = 3;
             s.startFromActuals = 0;
             // No item of the combo box has this code, yet the record passes it on unchanged.
             s.solverCode = 3;
         },
         [](const SolveSheetData &d) {
             EXPECT_EQ(d.terminal, (std::array<int, 4>{0, 0, 0, 1}));
             EXPECT_EQ(d.startFromPrevious, 1);
             EXPECT_EQ(d.solverCode, 3);
         }},
    };
    // A fresh spec and record for each case keep one row's changes from reaching the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SolveSpec spec;
        c.set(spec);
        SolveSheetData data;
        data.fillFromSpec(spec);
        c.check(data);
    }
}

TEST(SolveSheetData, StoresInRangeValuesAndKeepsTheOthers)
{
    // Here edit changes the record as someone at the sheet would, and error is the code expected
    // afterwards, 0 for none.
    struct Case {
        const char *what;
        void (*edit)(SolveSheetData &);
        int error;
        void (*check)(const SolveSpec &);
    };
    const Case cases[] = {
        {"convergence 0.02 is 294; the other fields are stored",
         [](SolveSheetData &d) {
             // Two fields are wrong in different ways: the convergence is rejected with an error,
             // while the digits are limited without one. That the digits are stored at all shows
             // that the first error does not end the work.
             d.convergence = "0.02";
             d.digits = "20";
         },
         errConvergenceRange,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.convergence, 1e-8);
             EXPECT_EQ(s.roundDigits, 12);
         }},
        {"convergence 0.01 and 1e-15 are the ends of the range",
         [](SolveSheetData &d) { d.convergence = "0.01"; }, 0,
         [](const SolveSpec &s) { EXPECT_EQ(s.convergence, 0.01); }},
        {"convergence NA is out of range", [](SolveSheetData &d) { d.convergence = "na"; },
         errConvergenceRange, [](const SolveSpec &s) { EXPECT_EQ(s.convergence, 1e-8); }},
        {"convergence that is no number is ignored",
         [](SolveSheetData &d) { d.convergence = "tight"; }, 0,
         [](const SolveSpec &s) { EXPECT_EQ(s.convergence, 1e-8); }},
        {"100001 iterations is 295", [](SolveSheetData &d) { d.maxIterations = "100001"; },
         errIterationRange, [](const SolveSpec &s) { EXPECT_EQ(s.maxIterations, 5000); }},
        {"0 iterations is 295", [](SolveSheetData &d) { d.maxIterations = "0"; }, errIterationRange,
         [](const SolveSpec &s) { EXPECT_EQ(s.maxIterations, 5000); }},
        {"100000 iterations", [](SolveSheetData &d) { d.maxIterations = "100000"; }, 0,
         [](const SolveSpec &s) { EXPECT_EQ(s.maxIterations, 100000); }},
        {"digits 0 and threshold 0.5 are limited",
         [](SolveSheetData &d) {
             // Digits are limited to 1 to 12 and the threshold to 0 to 0.1, so 0 becomes 1 and 0.5
             // becomes 0.1 with no error set.
             d.digits = "0";
             d.threshold = "0.5";
         },
         0,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.roundDigits, 1);
             EXPECT_EQ(s.zeroThreshold, 0.1);
         }},
        {"interval size 1, failure 100, multiplier 1e6 and 0 repetitions are ignored",
         [](SolveSheetData &d) {
             // Each value sits on or just past an exclusive limit: 1 is not below 0.9999, 100 not
             // below 100, 1e6 not below 1e6, and 0 not above 0. The defaults must all survive.
             d.intervalSize = "1";
             d.failurePercent = "100";
             d.multiplier = "1e6";
             d.repetitions = "0";
         },
         0,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.tailProbability, 0.05);
             EXPECT_EQ(s.failureFraction, 0.02);
             EXPECT_EQ(s.covarianceMultiplier, 1.0);
             EXPECT_EQ(s.repetitions, 1000);
         }},
        {"interval size 0.9, failure 50, multiplier 2.5, 250 repetitions",
         [](SolveSheetData &d) {
             d.intervalSize = "0.9";
             d.failurePercent = "50";
             d.multiplier = "2.5";
             d.repetitions = "250";
         },
         0,
         [](const SolveSpec &s) {
             // 1 - 0.9 is not exactly 0.1 in binary floating point, so this one value is compared
             // with a tolerance of a few units in the last place.
             EXPECT_DOUBLE_EQ(s.tailProbability, 0.1);
             EXPECT_EQ(s.failureFraction, 0.5);
             EXPECT_EQ(s.covarianceMultiplier, 2.5);
             EXPECT_EQ(s.repetitions, 250);
         }},
        {"fit clears dynamic and interactions",
         [](SolveSheetData &d) {
             // storeToSpec decides from the static and fit fields; dynamicSolution is cleared here
             // just to keep the radio group consistent.
             d.dynamicSolution = 0;
             d.fitSolution = 1;
         },
         0,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.dynamic, 0);
             EXPECT_EQ(s.interactions, 0);
         }},
        {"the alternate off clears its Std Dev, Bounds and the deviations",
         [](SolveSheetData &d) { d.track = {1, 1, 1, 0, 1, 1, 1, 1, 1}; }, 0,
         [](const SolveSpec &s) {
             // Indexes 0 to 3 are copied as they are. With index 3 off, the rest becomes 0
             // although the record had every one of those boxes on.
             EXPECT_EQ(s.trackGrid, (std::array<int, 9>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
         }},
        {"stochastic with the alternate: the deviations follow either row",
         [](SolveSheetData &d) {
             d.stochastic = 1;
             d.deterministic = 0;
             // The deviations row is left at 0 on purpose, so the three ones expected at its end
             // can come from nowhere but the rule. Std Dev is on in the alternate row alone and
             // Bounds in the active row alone, which tests both sides of the either-or.
             d.track = {1, 0, 1, 1, 1, 0, 0, 0, 0};
         },
         0,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.stochastic, 1);
             EXPECT_EQ(s.trackGrid, (std::array<int, 9>{1, 0, 1, 1, 1, 0, 1, 1, 1}));
         }},
        {"lists upper-cased and whole",
         [](SolveSheetData &d) {
             // Makes 30000 + 1 + 30000 = 60001 characters, so a cut at some buffer size would show
             // in the length.
             d.trackedList = std::string(30000, 'x') + " " + std::string(30000, 'y');
             // The two spaces must come back as two: the list is upper-cased, not tidied.
             d.tracedList = "cn  wp";
             d.trackAll = 0;
             d.trackListed = 1;
         },
         0,
         [](const SolveSpec &s) {
             EXPECT_EQ(s.trackAll, 0);
             EXPECT_EQ(s.trackedList.length(), 60001);
             // Positions 29999 to 30001 are the last X, the space and the first Y, which proves
             // that the two halves met without loss.
             EXPECT_EQ(sheetText(s.trackedList).substr(29999, 3), "X Y");
             EXPECT_EQ(sheetText(s.tracedList), "CN  WP");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SolveSpec spec;
        SolveSheetData data;
        // The record is filled from the same spec it is later stored into, so a field that edit
        // does not touch is written back with its own value, and a rejected one shows the default.
        data.fillFromSpec(spec);
        c.edit(data);
        EXPECT_EQ(data.storeToSpec(spec), c.error == 0);
        EXPECT_EQ(errorCode(), c.error);
        // Must happen before the next case. An error left pending would count as one from before
        // the call, and storeToSpec would then answer true and set no new code.
        clearError();
        c.check(spec);
    }
}

// ---- The sheets ------------------------------------------------------------------------------

class SolveSheetTest : public expr_testing::ExprTest {
protected:
    // Each test starts with a new model named KLEIN in the fixture's workfile. From here on, the
    // question service records the message boxes instead of showing them.
    void SetUp() override
    {
        ExprTest::SetUp();
        model = new Model(0);
        ASSERT_TRUE(model->rename(vstring("KLEIN"), true, true));
        ASSERT_TRUE(wf->addObject(model));
        platform::installQuestionService(&answers);
    }
    void TearDown() override
    {
        // The service points at a member of this fixture, so it is taken out before the fixture
        // goes away.
        platform::installQuestionService(nullptr);
        ExprTest::TearDown();
    }
    // The tests compare positions in the scenario list: 0 is Actuals, 1 Baseline, and 2 the first
    // user scenario.
    int activeIndex() const { return model->scenarios().indexOf(model->activeScenario()); }
    int alternateIndex() const { return model->scenarios().indexOf(model->alternateScenario()); }
    // The control of the dialog, as the type.
    template <class T> static T *of(Dialog &dialog, int id)
    {
        // Gives null for a missing control or one of another type. The tests use the result
        // without a check, so the type asked for must be right.
        return dynamic_cast<T *>(dialog.control(id));
    }
    // The messages of the error boxes shown so far.
    std::vector<std::string> errorBoxes() const
    {
        // The list grows over the whole test, so a second refusal in the same test is expected as
        // a count of 2. Questions of other templates are left out.
        std::vector<std::string> shown;
        for (const platform::Question &question : answers.asked())
            if (question.templateName == "ErrorBox" || question.templateName == "BigErrorBox")
                shown.push_back(question.text);
        return shown;
    }

    platform::TestDriver driver;
    platform::ScriptedQuestions answers;
    Model *model = nullptr;
};

// Opens the sheet twice with Actuals as the alternate, first with Stochastic checked and then as
// it comes up, and reads the same controls each time.
TEST_F(SolveSheetTest, BasicOptionsPageFollowsTheScenarioChoices)
{
    // The alternate is Actuals and Stochastic is chosen: the texts of the
    // stochastic comparison with Actuals.
    model->scenarios().setAlternate(model->scenarios().at(0));
    std::string alternateText, deviationsText;
    bool stdDevShown = false, warningShown = false;
    // The script has to be set up before the sheet is opened: the call below returns only when the
    // sheet is closed, and the lambda runs while it is up.
    driver.scriptDialog("Model Solution")
        .check(806)
        .then([&](Dialog &sheet) {
            // The texts are copied out while the sheet is open, because its controls can no longer
            // be asked after it closes.
            alternateText = of<platform::Control>(sheet, 816)->text();
            deviationsText = of<platform::Control>(sheet, 829)->text();
            stdDevShown = sheet.control(814)->isVisible();
            warningShown = sheet.control(831)->isVisible();
        })
        .press(2);
    // Button 2 is Cancel, and the result of the sheet is that same number.
    EXPECT_EQ(openSolveDialog(*model), 2);
    EXPECT_EQ(alternateText, "Treat Actuals as non-stochastic");
    EXPECT_EQ(deviationsText, "and calc deviations (Active-Actuals)");
    EXPECT_TRUE(stdDevShown);
    // Hidden because the text of box 816 already says how Actuals is treated.
    EXPECT_FALSE(warningShown);

    // Deterministic: the Std Dev boxes hidden, the Actuals warning of the alternate shown.
    driver.scriptDialog("Model Solution")
        .then([&](Dialog &sheet) {
            // The Cancel above stored nothing, so this sheet starts as deterministic again without
            // any click.
            alternateText = of<platform::Control>(sheet, 816)->text();
            stdDevShown = sheet.control(814)->isVisible();
            warningShown = sheet.control(831)->isVisible();
        })
        .press(2);
    (void)openSolveDialog(*model);
    EXPECT_EQ(alternateText, "Solve for Alternate along with Active");
    EXPECT_FALSE(stdDevShown);
    EXPECT_TRUE(warningShown);
}

TEST_F(SolveSheetTest, StochasticToActualsIsRefusedAtOnce)
{
    // Actuals active: clicking Stochastic shows 1027 and checks Deterministic again.
    model->scenarios().setActive(model->scenarios().at(0));
    // Both start as the opposite of what is expected, so a script that did not run would fail the
    // test.
    bool deterministic = false, stochastic = true;
    driver.scriptDialog("Model Solution")
        .check(806)
        .then([&](Dialog &sheet) {
            deterministic = of<platform::Button>(sheet, 805)->isChecked();
            stochastic = of<platform::Button>(sheet, 806)->isChecked();
        })
        .press(1);
    EXPECT_EQ(openSolveDialog(*model), 1);
    EXPECT_TRUE(deterministic);
    EXPECT_FALSE(stochastic);
    // OK was pressed after the refusal, so the spec must hold the button that was put back, not
    // the one that was clicked.
    EXPECT_EQ(model->solveSpec().stochastic, 0);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_NE(errorBoxes()[0].find("Can not solve to Actuals by stochastic simualtion"),
              std::string::npos);
    // Showing the message used up the error; were it still pending, the next sheet would answer
    // Cancel without opening.
    EXPECT_FALSE(errorPending());

    // Choosing Actuals in the active combo with Stochastic checked is refused likewise.
    model->scenarios().setActive(model->scenarios().at(1));
    // Set directly in the spec so that the sheet opens with Stochastic already checked and
    // Baseline active. The refusal then has to come from the combo box.
    model->solveSpec().stochastic = 1;
    driver.scriptDialog("Model Solution").choose(2240, 0).press(1);
    EXPECT_EQ(openSolveDialog(*model), 1);
    // The refused choice left Baseline active, even though the sheet was closed with OK.
    EXPECT_EQ(activeIndex(), 1);
    // One message from each half of the test.
    EXPECT_EQ(errorBoxes().size(), 2u);
}

TEST_F(SolveSheetTest, OkStoresCancelRestores)
{
    // std::function is needed here because the checks capture the fixture to reach its model.
    struct Case {
        const char *what;
        std::function<void(platform::DialogScript &)> script;
        int result;
        int error;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a new active scenario in the combo, then Cancel: as before",
         [](platform::DialogScript &s) { s.choose(2240, 2).choose(2242, 0).press(2); }, 2, 0,
         [this] {
             // Both choices had already been made in the model's own list while the sheet was
             // open; Cancel brings them back from the copy taken at the start.
             EXPECT_EQ(activeIndex(), 1);
             EXPECT_EQ(alternateIndex(), 1);
         }},
        {"the same with OK: kept",
         [](platform::DialogScript &s) { s.choose(2240, 2).choose(2242, 0).press(1); }, 1, 0,
         [this] {
             EXPECT_EQ(activeIndex(), 2);
             EXPECT_EQ(alternateIndex(), 0);
         }},
        {"a position outside the list is ignored",
         [](platform::DialogScript &s) { s.choose(2240, 7).press(1); }, 1, 0,
         [this] { EXPECT_EQ(activeIndex(), 1); }},
        {"convergence 0.02 gives 294 on OK; the digits are stored",
         [](platform::DialogScript &s) { s.page(4).type(800, "0.02").type(833, "20").press(1); }, 1,
         errConvergenceRange,
         [this] {
             // The sheet answers 1 although an error is pending: a range error neither keeps it
             // open nor undoes the other fields.
             EXPECT_EQ(model->solveSpec().convergence, 1e-8);
             EXPECT_EQ(model->solveSpec().roundDigits, 12);
         }},
        {"pages 2 to 4 on OK",
         [](platform::DialogScript &s) {
             // Pages count from 0, so page 1 is the stochastic page, 2 the tracked variables and 3
             // the diagnostics. What is entered on one page must outlast the move to the next.
             s.page(1)
                 .check(808)
                 .type(822, "50")
                 .page(2)
                 .check(825)
                 .type(826, "cn wp")
                 .page(3)
                 .check(844)
                 .type(827, "x")
                 .press(1);
         },
         1, 0,
         [this] {
             const SolveSpec &spec = model->solveSpec();
             // Follows from checking 808, the button for bounds from all draws, which is off by
             // default.
             EXPECT_EQ(spec.boundsFromAllDraws, 1);
             EXPECT_EQ(spec.repetitions, 50);
             EXPECT_EQ(spec.trackAll, 0);
             EXPECT_EQ(sheetText(spec.trackedList), "CN WP");
             EXPECT_EQ(spec.detailedMessages, 1);
             EXPECT_EQ(sheetText(spec.tracedList), "X");
         }},
        {"the same with Cancel: nothing stored",
         [](platform::DialogScript &s) {
             s.page(1).type(822, "50").page(4).type(798, "7").press(2);
         },
         2, 0,
         [this] {
             // The edits had changed the sheet's record alone. Without OK that record is dropped,
             // so the spec needs no restoring.
             EXPECT_EQ(model->solveSpec().repetitions, 1000);
             EXPECT_EQ(model->solveSpec().maxIterations, 5000);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The scenarios and the whole spec are reset for each case, since the model is shared by
        // all of them and the OK cases change it.
        model->scenarios().setActive(model->scenarios().at(1));
        model->scenarios().setAlternate(model->scenarios().at(1));
        model->solveSpec() = SolveSpec();
        c.script(driver.scriptDialog("Model Solution"));
        EXPECT_EQ(openSolveDialog(*model), c.result);
        EXPECT_EQ(errorCode(), c.error);
        // The convergence case leaves an error pending, and with one pending the next sheet would
        // not open.
        clearError();
        c.check();
    }
}

// The solver combo box has two items, and its position doubles as the solver code. The test covers
// a code beyond them, first left alone and then replaced by a real choice.
TEST_F(SolveSheetTest, SolverCodeOfNoItemShowsNoSelection)
{
    model->solveSpec().solverCode = solverBroydenNoMixing;
    // Starts at 0, a valid position, so that the expected -1 must come from the script.
    int shown = 0;
    driver.scriptDialog("Model Solution")
        .page(4)
        .then([&](Dialog &sheet) { shown = of<platform::DropDownList>(sheet, 795)->selected(); })
        .press(1);
    EXPECT_EQ(openSolveDialog(*model), 1);
    EXPECT_EQ(shown, -1);
    // The page writes the code when an item is chosen, so visiting it and pressing OK does not
    // change the old one.
    EXPECT_EQ(model->solveSpec().solverCode, solverBroydenNoMixing);
    driver.scriptDialog("Model Solution").page(4).choose(795, 1).press(1);
    EXPECT_EQ(openSolveDialog(*model), 1);
    // Item 1 of the combo box is Newton, so its position is stored directly as the code.
    EXPECT_EQ(model->solveSpec().solverCode, solverNewton);
}

TEST_F(SolveSheetTest, LongListsSurviveTheSheetWhole)
{
    // Longer than the list edits' old buffers (48000 and 16000 characters).
    std::string tracked, traced;
    // The names have one to four digits, so the text has 50 + 540 + 6300 + 64000 = 70890
    // characters, well above the 48000 checked below. The second list comes to 22890.
    for (int i = 0; i < 9000; ++i)
        tracked += "VAR" + std::to_string(i) + " ";
    for (int i = 0; i < 4000; ++i)
        traced += "T" + std::to_string(i) + " ";
    ASSERT_GT(tracked.size(), 48000u);
    ASSERT_GT(traced.size(), 16000u);
    // A user scenario is made active because the second half types into its override lists, and
    // those edits are disabled for Baseline.
    model->scenarios().setActive(model->scenarios().at(2));
    model->solveSpec().trackedList = vstring(std::string_view(tracked));
    model->solveSpec().tracedList = vstring(std::string_view(traced));
    // Visits both list pages without typing, so each text goes from the spec into its edit and
    // back.
    driver.scriptDialog("Model Solution").page(2).page(3).press(1);
    EXPECT_EQ(openSolveDialog(*model), 1);
    // The texts are all capitals already, so upper-casing leaves them equal. Comparing inside
    // EXPECT_TRUE keeps a failure from printing tens of thousands of characters.
    EXPECT_TRUE(sheetText(model->solveSpec().trackedList) == tracked);
    EXPECT_TRUE(sheetText(model->solveSpec().tracedList) == traced);

    // The override page takes the whole lists back too.
    const std::string overrides = tracked + "EXTRA";
    // Page 1 of the scenario sheet holds the overrides in 2245 and the excluded names in 2246.
    driver.scriptDialog("Scenario Specification")
        .page(1)
        .type(2245, overrides)
        .type(2246, traced)
        .press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(model->activeScenario()->overrideList.length(), static_cast<int>(overrides.size()));
    EXPECT_TRUE(sheetText(model->activeScenario()->overrideList) == overrides);
    EXPECT_TRUE(sheetText(model->activeScenario()->excludeList) == traced);
}

// ---- The scenario pages ------------------------------------------------------------------------

std::vector<std::string> scenarioNames(const Model &model)
{
    // Keeps the order of the list, so the tests check positions as well as names.
    std::vector<std::string> out;
    for (int i = 0; i < model.scenarios().count(); ++i)
        out.push_back(sheetText(model.scenarios().at(i)->name));
    return out;
}

// Button 2243 creates, 2241 renames and 2240 is the list of scenarios. Each press of Rename opens
// a ScenarioName dialog and uses up one of the scripts set up for it.
TEST_F(SolveSheetTest, SelectPageActions)
{
    // Create makes and activates Scenario 2; Rename to a used name adds a digit.
    driver.scriptDialog("ScenarioName").type(340, "High").press(1);
    driver.scriptDialog("ScenarioName").type(340, "High").press(1);
    driver.scriptDialog("Scenario Specification")
        .press(2243)
        .press(2241)
        .choose(2240, 2)
        .press(2241)
        .press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    // The new scenario at position 3 is renamed first and gets "High". Scenario 1 at position 2
    // asks for the same name afterwards and becomes "High1".
    EXPECT_EQ(scenarioNames(*model),
              (std::vector<std::string>{"Actuals", "Baseline", "High1", "High"}));
    // Renaming leaves the alias alone: it is still the one the scenario got as Scenario 2.
    EXPECT_EQ(sheetText(model->scenarios().at(3)->alias), "_2");
    EXPECT_EQ(activeIndex(), 2);

    // Renaming to High again, with High1 .. High9 all taken, keeps the name.
    for (int k = 2; k <= 9; ++k)
        model->scenarios().findOrAdd(vstring(std::string_view("High" + std::to_string(k))),
                                     vstring(std::string_view("_h" + std::to_string(k))), false);
    // Typed in lower case, so the unchanged "High" below also shows that the typed text was not
    // taken over.
    driver.scriptDialog("ScenarioName").type(340, "high").press(1);
    driver.scriptDialog("Scenario Specification").choose(2240, 3).press(2241).press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(sheetText(model->scenarios().at(3)->name), "High");
}

// Deletes the scenario that is both active and alternate, twice, until no user scenario is left.
TEST_F(SolveSheetTest, DeleteChoosesTheNextActive)
{
    (void)model->createScenario(); // Scenario 2
    // Goes back to Scenario 1, because creating Scenario 2 has made that one active.
    model->scenarios().setActive(model->scenarios().at(2));
    model->scenarios().setAlternate(model->scenarios().at(2));
    driver.scriptDialog("Scenario Specification").press(2244).press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(scenarioNames(*model),
              (std::vector<std::string>{"Actuals", "Baseline", "Scenario 2"}));
    // Scenario 2 has moved up from position 3 to 2 and is the next active one. The alternate does
    // not follow it but falls back to Baseline.
    EXPECT_EQ(activeIndex(), 2);
    EXPECT_EQ(alternateIndex(), 1);
    // The last user scenario: Baseline becomes active.
    driver.scriptDialog("Scenario Specification").press(2244).press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(scenarioNames(*model), (std::vector<std::string>{"Actuals", "Baseline"}));
    EXPECT_EQ(activeIndex(), 1);
}

TEST_F(SolveSheetTest, ProtectionEnablesTheButtonsAndEdits)
{
    // What the two pages let one do with the chosen scenario: its four controls on the select
    // page, the state of the protection box, and the override edit on page 1.
    struct Shown {
        bool rename, remove, apply, protect, protectChecked, overrides;
    };
    // Position 2 is Scenario 1. Baseline needs no such step, as it is protected from the start.
    model->scenarios().at(2)->protection = scenarioProtectedByUser;
    // Both rows are protected and neither can be renamed, deleted or overridden. They differ in
    // the protection box itself, which can be changed for a protection set by the user but not for
    // the built-in one.
    const struct {
        int index;
        Shown want;
    } cases[] = {
        {1, {false, false, false, false, true, false}}, // Baseline, built in
        {2, {false, false, true, true, true, false}},   // protected by the user
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        Shown got{};
        driver.scriptDialog("Scenario Specification")
            .choose(2240, c.index)
            .then([&](Dialog &sheet) {
                // Read before the move to page 1, while the select page is the one shown.
                got.rename = sheet.control(2241)->isEnabled();
                got.remove = sheet.control(2244)->isEnabled();
                got.apply = sheet.control(2307)->isEnabled();
                got.protect = sheet.control(2249)->isEnabled();
                got.protectChecked = of<platform::Button>(sheet, 2249)->isChecked();
            })
            .page(1)
            .then([&](Dialog &sheet) { got.overrides = sheet.control(2245)->isEnabled(); })
            .press(2);
        // Cancel undoes the choice made in the list, so each case starts with the same active
        // scenario.
        EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 2);
        EXPECT_EQ(got.rename, c.want.rename);
        EXPECT_EQ(got.remove, c.want.remove);
        EXPECT_EQ(got.apply, c.want.apply);
        EXPECT_EQ(got.protect, c.want.protect);
        EXPECT_EQ(got.protectChecked, c.want.protectChecked);
        EXPECT_EQ(got.overrides, c.want.overrides);
    }
    // Unchecking the write protection of a user-protected scenario frees it.
    driver.scriptDialog("Scenario Specification").choose(2240, 2).check(2249, false).press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(model->scenarios().at(2)->protection, scenarioWritable);
}

// Covers the examples drawn from the alias, a refused alias and one that is completed.
TEST_F(SolveSheetTest, AliasPageExamplesAndChecks)
{
    model->scenarios().setActive(model->scenarios().at(2)); // Scenario 1, _1
    std::vector<std::string> examples;
    std::string title;
    driver.scriptDialog("Scenario Specification")
        .page(2)
        .then([&](Dialog &sheet) {
            // The examples are read before anything is typed, so they show the alias "_1" the
            // scenario came with.
            for (int id : {2255, 2256, 2257, 2258, 2259, 2260})
                examples.push_back(of<platform::Control>(sheet, id)->text());
            // The same id is the Rename button on the select page; the page shown decides which
            // control is found.
            title = of<platform::Control>(sheet, 2241)->text();
        })
        .type(2265, "_abcd")
        .page(0)
        .press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(examples, (std::vector<std::string>{"*_1", "*_1M", "*_1S", "*_1H", "*_1L", "*_1"}));
    EXPECT_EQ(title, "Aliases for Scenario 1");
    // The refused "_abcd" left the old alias in place, and the one message was shown when the page
    // was left.
    EXPECT_EQ(sheetText(model->activeScenario()->alias), "_1");
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_NE(errorBoxes()[0].find("Illegal scenario alias"), std::string::npos);

    // "q7" becomes "_Q7" when the sheet closes.
    driver.scriptDialog("Scenario Specification").page(2).type(2265, "q7").press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    // The missing underscore is put in front and the letter is upper-cased.
    EXPECT_EQ(sheetText(model->activeScenario()->alias), "_Q7");
}

// Button 2300 opens the copy dialog from the select page. In it, 2305 is the source and 2304 the
// destination.
TEST_F(SolveSheetTest, CopyDialogOffersUserScenariosOnly)
{
    (void)model->createScenario(); // Scenario 2, active
    model->scenarios().at(2)->overrideList = vstring("G");
    std::vector<std::string> sources, destinations;
    driver.scriptDialog("ScenarioCopy")
        .then([&](Dialog &dialog) {
            sources = of<platform::DropDownList>(dialog, 2305)->items();
            destinations = of<platform::DropDownList>(dialog, 2304)->items();
        })
        .choose(2304, 0)
        .press(1);
    driver.scriptDialog("Scenario Specification").press(2300).press(1);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    // Actuals and Baseline are in neither list, so position 0 is Scenario 1 in both. Choosing 0 as
    // the destination therefore makes it the same as the preset source.
    EXPECT_EQ(sources, (std::vector<std::string>{"Scenario 1", "Scenario 2"}));
    EXPECT_EQ(destinations, (std::vector<std::string>{"Scenario 1", "Scenario 2", "New Scenario"}));
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_NE(errorBoxes()[0].find("Source and Destination scenarios are the same."),
              std::string::npos);

    // Scenario 1 into Scenario 2 (preselected as the selected one).
    driver.scriptDialog("ScenarioCopy").check(2306, false).press(1);
    driver.scriptDialog("Scenario Specification").press(2300).press(1);
    // Set after the scripts but before the sheet opens, which is soon enough, because the scripts
    // run inside the call below. The new value proves that this second copy took place.
    model->scenarios().at(2)->overrideList = vstring("G TX");
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 1);
    EXPECT_EQ(sheetText(model->scenarios().at(3)->overrideList), "G TX");
}

// Creates a scenario, renames it and makes Actuals active, all of which reach the model at once,
// and then cancels.
TEST_F(SolveSheetTest, CancelRestoresTheScenarioList)
{
    driver.scriptDialog("ScenarioName").type(340, "Low").press(1);
    driver.scriptDialog("Scenario Specification")
        .press(2243)
        .press(2241)
        .choose(2240, 0)
        .page(1)
        .press(2);
    // Taken before the sheet opens, since the scripted steps run during the call on the next line.
    const std::vector<std::string> before = scenarioNames(*model);
    EXPECT_EQ(showSolveSheet(*model, 0, nullptr, false), 2);
    EXPECT_EQ(scenarioNames(*model), before);
    // Creating a scenario and choosing Actuals both moved the active one; it must be back on
    // Baseline.
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_EQ(alternateIndex(), 1);
}

TEST_F(SolveSheetTest, ModesShowTheAlternatesPages)
{
    // The active scenario stays Baseline, so a page that worked on the wrong one would show
    // another title.
    model->scenarios().setAlternate(model->scenarios().at(2));
    std::vector<std::string> titles;
    std::string overrideTitle;
    driver.scriptDialog("Scenario Specification")
        .then([&](Dialog &sheet) {
            // A cast to a reference throws if the dialog is no property sheet, so the test cannot
            // go on with a wrong object.
            auto &shown = dynamic_cast<platform::PropertySheet &>(sheet);
            titles = shown.tabTitles();
            overrideTitle = of<platform::Control>(sheet, 2241)->text();
        })
        .type(2245, "g")
        .press(1);
    EXPECT_EQ(showSolveSheet(*model, 2, nullptr, false), 1);
    // Mode 2 leaves out the select page, which makes the override page the first one; the script
    // can type into it without changing pages.
    EXPECT_EQ(titles, (std::vector<std::string>{"Scenario Overrides", "Aliasing"}));
    EXPECT_EQ(overrideTitle, "Overrides for Scenario 1");
    // The text was typed as "g" and is stored in upper case, in the alternate's list.
    EXPECT_EQ(sheetText(model->scenarios().at(2)->overrideList), "G");
}

// ---- Merge -------------------------------------------------------------------------------------

TEST_F(SolveSheetTest, MergeDialogOffersObjectsAndTextFiles)
{
    // A second model in the same workfile serves as the object to merge.
    auto *other = new Model(0);
    ASSERT_TRUE(other->rename(vstring("EQCN"), true, true));
    ASSERT_TRUE(wf->addObject(other));
    // Starts as true, so the expected false must come from the disabled control.
    bool databaseChoice = true;
    driver.scriptDialog("ModelMerge")
        .then([&](Dialog &dialog) { databaseChoice = dialog.control(731)->isEnabled(); })
        .type(737, "eqcn")
        .press(1);
    EXPECT_EQ(runModelMergeDialog(*model, nullptr), 1);
    EXPECT_FALSE(databaseChoice);
    // The script left the preset choice alone, so the name was taken as an object of the workfile,
    // and in lower case it still found EQCN.
    EXPECT_NE(std::string(model->view()).find(":EQCN"), std::string::npos);
    driver.scriptDialog("ModelMerge").type(737, "eqcn").press(2);
    EXPECT_EQ(runModelMergeDialog(*model, nullptr), 2);
    // The first and the last match are at the same place, so the text occurs once: the cancelled
    // dialog merged nothing a second time.
    EXPECT_EQ(std::string(model->view()).find(":EQCN"), std::string(model->view()).rfind(":EQCN"));
}

} // namespace
} // namespace zolvin
