// pool_window_test.cpp: the pool's window over the started application on the Grunfeld data
// (system/testdata/grunfeld.csv, firms F1 ... F10): the pooled estimation dialog through the
// scripted dialogs (its boxes, its options and the iterate box), and the window's Estimate
// with its retry after an error and Cancel.
#include "command/command_interpreter.h"
#include "core/objects/view_object.h"
#include "platform/ui/controls.h"
#include "series/series_list.h"
#include "shell/pool_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "system/pool_codes.h"
#include "system/pool_dialog.h"
#include "system/pool_object.h"
#include "system/pool_views.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The fixture gives each test a workfile with the Grunfeld data and a pool P of ten firms. The
// tests estimate by command or through queued dialog scripts, then check the pool's own fields and
// the view its window shows.
class PoolWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The shared window state is reset before the start and again after the teardown, so no
        // test sees what another left there.
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        platform::scriptedQuestions().clearAsked();
        const std::string data = std::string(ZOLVIN_SOURCE_DIR) + "/system/testdata/grunfeld.csv";
        // The order is needed: READ and POOL work in the workfile that CREATE makes. The pool's
        // identifiers later replace the "?" in a name, so inv? stands for INVF1 to INVF10.
        for (const std::string &line : {std::string("CREATE A 1935 1954"), "READ " + data + " 31",
                                        std::string("POOL P F1 F2 F3 F4 F5 F6 F7 F8 F9 F10")})
            ASSERT_TRUE(executeCommandText(vstring(line))) << line << errorMessageText().text();
    }
    void TearDown() override
    {
        // Shutting a window down does not yet destroy it. The windows still waiting are deleted
        // here, before the base fixture is torn down.
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    // The pool is looked up in the current workfile on each call and dereferenced unchecked, so P
    // has to exist, as SetUp() ensures.
    static Panel &pool() { return *asPanel(currentWorkfile()->findObject(vstring("P"), 0, false)); }
    // The LS procedure with the options, as the command gives it.
    static bool ls(Panel &p, std::vector<vstring> options, const char *specification)
    {
        // The view returned is not used. Success is read from the error state, so an error already
        // pending before the call would count as a failure too.
        int code = poolProcEstimate;
        (void)p.runCommand(code, options, vstring(specification));
        return !errorPending();
    }
    static bool checked(platform::Dialog &dialog, int id)
    {
        // A missing control, or one that is no button, counts as not checked.
        auto *button = dynamic_cast<platform::Button *>(dialog.control(id));
        return button && button->isChecked();
    }
    static bool enabled(platform::Dialog &dialog, int id)
    {
        platform::Window *control = dialog.control(id);
        return control && control->isEnabled();
    }
    static std::string editText(platform::Dialog &dialog, int id)
    {
        auto *field = dynamic_cast<platform::Edit *>(dialog.control(id));
        return field ? field->text() : "<none>";
    }
    static int shownCode(TBaseWindow &window)
    {
        // The -1 stands for a window without a pane or a pane without a view, so a failed
        // comparison does not crash the test.
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
    static std::vector<std::string> optionTexts(const Panel &p)
    {
        std::vector<std::string> texts;
        // Empty entries are skipped, so the tests can count and index the options that are really
        // set.
        for (const vstring &option : p.options)
            if (!option.isEmpty())
                texts.push_back(option.toStdString());
        return texts;
    }
    static std::string lastQuestion()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        return asked.empty() ? std::string() : asked.back().text;
    }
    static bool wasAsked(const std::string &templateName, const std::string &fragment)
    {
        // Template and fragment must match in the same question; a fitting text in another box
        // does not count.
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName == templateName &&
                question.text.find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(PoolWindows, DialogSplitsTheSpecificationAndRebuildsTheOptions)
{
    Panel &p = pool();
    // The command fills the pool without a dialog. The "@" parts the common regressors from the
    // cross section specific ones, so the dialog has something for each of its three fields.
    ASSERT_TRUE(ls(p, {}, "inv? value? @ capital?")) << errorCode();
    std::string dependent, common, specific;
    // It starts as true, so the false expected later can only come from the dialog.
    bool iterateEnabled = true;
    // The function in then() runs before the typing and checking that follow it, so it sees the
    // fields as the dialog filled them. The iterate box comes after the SUR radio because it is
    // disabled while no weighting is selected.
    driver.scriptDialog("PanelEq")
        .then([&](platform::Dialog &dialog) {
            dependent = editText(dialog, panelDependentEdit);
            common = editText(dialog, panelCommonEdit);
            specific = editText(dialog, panelSpecificEdit);
            iterateEnabled = enabled(dialog, panelIterateCheck);
        })
        .type(panelSpecificEdit, "")
        .type(panelCommonEdit, "value? capital?")
        .check(panelEffectsFixedRadio)
        .check(panelSurRadio)
        .check(panelIterateCheck)
        .check(panelBalancedCheck)
        .press(1);
    ASSERT_EQ(p.openEstimationDialog(true), 1);
    EXPECT_EQ(dependent, "inv?");
    EXPECT_EQ(common, "value?");
    EXPECT_EQ(specific, "capital?");
    // No weighting was selected: the iterate box was disabled.
    EXPECT_FALSE(iterateEnabled);
    // The fields are joined again in upper case. The specific field was emptied, so no "@" is left
    // in the text.
    EXPECT_EQ(p.specification, "INV? VALUE? CAPITAL?");
    EXPECT_EQ(p.effects, poolEffectsFixed);
    // The weighting holds the method and the iterate choice as bits of one number.
    EXPECT_EQ(p.weighting, poolWeightingSur | poolWeightingIterate);
    const std::vector<std::string> options = optionTexts(p);
    // The order is fixed: the balanced flag first, then the entries starting "M=" and "C=". Their
    // numbers come from the dialog's defaults, so only the first two characters are compared.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0], "B");
    EXPECT_EQ(options[1].substr(0, 2), "M=");
    EXPECT_EQ(options[2].substr(0, 2), "C=");

    // "No weighting" keeps the iterate bit out, whatever the box says.
    driver.scriptDialog("PanelEq").check(panelNoWeightingRadio).press(1);
    ASSERT_EQ(p.openEstimationDialog(true), 1);
    // The iterate bit was set by the run before, so the 0 shows that it is removed along with the
    // method.
    EXPECT_EQ(p.weighting, 0);
    // The make-system variant takes no "B".
    driver.scriptDialog("PanelToSys").check(panelBalancedCheck).press(1);
    ASSERT_EQ(p.openEstimationDialog(false), 1);
    // The balanced box is ticked here as well, yet the list starts with "M=", so the "B" was left
    // out.
    EXPECT_EQ(optionTexts(p).front().substr(0, 2), "M=");

    // Cancel leaves the pool as it was.
    driver.scriptDialog("PanelEq")
        .check(panelEffectsRandomRadio)
        .type(panelCommonEdit, "x?")
        .press(2);
    // The return value tells the caller how the dialog ended: 1 for OK, 0 for Cancel.
    EXPECT_EQ(p.openEstimationDialog(true), 0);
    EXPECT_EQ(p.effects, poolEffectsFixed);
    EXPECT_EQ(p.specification, "INV? VALUE? CAPITAL?");
}

TEST_F(PoolWindows, WindowEstimateRetriesAfterAnErrorAndCancelKeepsTheEstimates)
{
    Panel &p = pool();
    ASSERT_TRUE(ls(p, {"F"}, "inv? value? capital?")) << errorCode();
    // The coefficient is compared exactly later on, as the same stored results must still be there
    // and not merely similar new ones.
    const double slope = p.results()->values()[0];
    auto *window = dynamic_cast<TBaseWindow *>(p.openWindow());
    ASSERT_NE(window, nullptr) << errorMessageText().text();
    // A series that does not exist fails; the error is shown and the dialog
    // opens again on what was typed; Cancel then keeps the fixed-effects estimates.
    std::string typedAgain;
    // One Estimate command uses both scripts: the first leads to the error, the second answers the
    // dialog opened for the retry.
    driver.scriptDialog("PanelEq").type(panelCommonEdit, "nosuch?").press(1);
    driver.scriptDialog("PanelEq")
        .then([&](platform::Dialog &dialog) { typedAgain = editText(dialog, panelCommonEdit); })
        .press(2);
    // Command 204 is the window's Estimate. It returns only after the retry has ended, so all the
    // checks below see the final state.
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(typedAgain, "nosuch?");
    EXPECT_TRUE(wasAsked("ErrorBox", "NOSUCH"));
    ASSERT_TRUE(p.hasEstimates());
    EXPECT_EQ(p.results()->values()[0], slope);
    EXPECT_EQ(p.effects, poolEffectsFixed);
    // The failed attempt had replaced value? capital? by nosuch?, so the old specification must
    // have been put back together with the effects.
    EXPECT_EQ(p.specification, "INV? VALUE? CAPITAL?");

    // OK with common effects estimates and shows the output.
    driver.scriptDialog("PanelEq").check(panelEffectsCommonRadio).press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(p.effects, poolEffectsCommon);
    // Three coefficients are the slopes of value? and capital? and the single constant shared by
    // all firms.
    EXPECT_EQ(p.results()->coefficientCount(), 3);
    EXPECT_EQ(shownCode(*window), poolViewOutput);
    window->shutDown();
}

TEST_F(PoolWindows, StatisticsDialogsTakeListOrganisationSampleAndStatistics)
{
    Panel &p = pool();
    // PanelStats: opens on the default list with the command's organisation and sample.
    std::string listShown;
    bool timeShown = false;
    bool balancedShown = false;
    driver.scriptDialog("PanelStats")
        .then([&](platform::Dialog &dialog) {
            listShown = editText(dialog, panelStatListEdit);
            timeShown = checked(dialog, panelStatTimePeriodRadio);
            balancedShown = checked(dialog, panelStatBalancedRadio);
        })
        .type(panelStatListEdit, "inv?")
        .check(panelStatCrossSectionRadio)
        .check(panelStatIndividualRadio)
        .press(1);
    // The remembered list is set by hand, because the command below gives none and the dialog
    // takes its default from here.
    p.lastSeriesList = vstring("VALUE?");
    // "T" preselects the time period organisation and "B" the balanced sample; the script then
    // changes the organisation.
    const vstring given[] = {vstring("T"), vstring("B")};
    // With an empty list the command asks through the dialog. The view returned belongs to the
    // caller, so a unique_ptr holds it.
    std::unique_ptr<viewObject> shown(p.statisticsFromCommand(vstring(), given));
    ASSERT_NE(shown, nullptr) << errorCode();
    EXPECT_EQ(listShown, "VALUE?");
    EXPECT_TRUE(timeShown);
    EXPECT_TRUE(balancedShown);
    // Cross section specific: the group statistics of INVF1 ... INVF10.
    const std::string text = shown->textForm(true).toStdString();
    EXPECT_NE(text.find("INVF10"), std::string::npos) << text;
    // The list typed is remembered in upper case as the default for the next time.
    EXPECT_EQ(p.lastSeriesList, "INV?");
    // Cancel: no view.
    driver.scriptDialog("PanelStats").press(2);
    // A null view without a pending error means Cancel, so the caller can tell it from a failure.
    EXPECT_EQ(p.statisticsFromCommand(vstring(), {}), nullptr);
    EXPECT_FALSE(errorPending());

    // MakePanelStats: the names, two statistics and the sample kind.
    driver.scriptDialog("MakePanelStats")
        .type(panelStatListEdit, "inv?")
        .check(panelStatFirstStatisticCheck + 1)
        .check(panelStatFirstStatisticCheck + 9)
        .check(panelStatBalancedRadio)
        .press(1);
    // The boxes are numbered from the first statistic on: +1 makes the MEAN series and +9 the MAX
    // series, each named after the list's stem, as in INVMEAN.
    std::unique_ptr<series_list> made(p.makeStatisticsFromCommand(vstring(), {}));
    EXPECT_FALSE(errorPending()) << errorCode();
    for (const char *name : {"INVMEAN", "INVMAX"})
        EXPECT_NE(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;
    // The first box, offset 0, stands for OBS and was not ticked, so its series must not appear.
    EXPECT_EQ(currentWorkfile()->findObject(vstring("INVOBS"), 0, false), nullptr);
    // Cancel makes nothing.
    driver.scriptDialog("MakePanelStats")
        .type(panelStatListEdit, "value?")
        .check(panelStatFirstStatisticCheck)
        .press(2);
    EXPECT_EQ(p.makeStatisticsFromCommand(vstring(), {}), nullptr);
    // This time the OBS box was ticked, so a Cancel that was ignored would have left VALUEOBS
    // behind.
    EXPECT_EQ(currentWorkfile()->findObject(vstring("VALUEOBS"), 0, false), nullptr);
}

TEST_F(PoolWindows, MakeSystemDialogMakesTheSystemAndRestoresThePool)
{
    Panel &p = pool();
    ASSERT_TRUE(ls(p, {}, "inv? value? capital?")) << errorCode();
    // The value is kept to show that making a system does not estimate the pool anew or change its
    // results.
    const double slope = p.results()->values()[1];
    // Common effects show as fixed effects in the dialog.
    bool fixedShown = false;
    driver.scriptDialog("PanelToSys")
        .then(
            [&](platform::Dialog &dialog) { fixedShown = checked(dialog, panelEffectsFixedRadio); })
        .press(1);
    System *made = p.makeSystemFromDialog();
    ASSERT_NE(made, nullptr) << errorCode();
    EXPECT_TRUE(fixedShown);
    std::string text;
    made->copyTextTo(text);
    // The two slopes C(1) and C(2) are shared, and each firm gets its own constant from C(3) on:
    // the first firm C(3), the tenth C(3 + 9) = C(12).
    EXPECT_NE(text.find("INVF1 = C(3) + C(1)*VALUEF1 + C(2)*CAPITALF1"), std::string::npos) << text;
    EXPECT_NE(text.find("INVF10 = C(12) + C(1)*VALUEF10 + C(2)*CAPITALF10"), std::string::npos);
    // The pool is as it was.
    EXPECT_EQ(p.effects, poolEffectsCommon);
    EXPECT_EQ(p.specification, "INV? VALUE? CAPITAL?");
    ASSERT_TRUE(p.hasEstimates());
    EXPECT_EQ(p.results()->values()[1], slope);
    // Cancel makes nothing; so does the Procs menu's code 17 with Cancel.
    driver.scriptDialog("PanelToSys").check(panelEffectsNoneRadio).press(2);
    EXPECT_EQ(p.makeSystemFromDialog(), nullptr);
    EXPECT_EQ(p.effects, poolEffectsCommon);
    driver.scriptDialog("PanelToSys").press(2);
    // The menu code opens the same dialog as makeSystemFromDialog(), so it uses a script for the
    // same template and also returns null on Cancel.
    EXPECT_EQ(p.makeView(17, 1), nullptr);
    EXPECT_FALSE(errorPending());
    // One OK and two Cancels make three dialogs; the LS command at the start opened none.
    EXPECT_EQ(driver.dialogs().runs().size(), 3u);
}

TEST_F(PoolWindows, IdentifierScreenIsTheWindowsViewWithoutEstimates)
{
    // The pool is not estimated here, so its window has only the identifier screen to open with.
    Panel &p = pool();
    auto *window = dynamic_cast<TBaseWindow *>(p.openWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shownCode(*window), poolViewIdentifiers);
    EXPECT_NE(dynamic_cast<PanelDefScreen *>(window->pane()->getView()), nullptr);
    // The pool points to the very view in the pane, not to a second screen of its own.
    EXPECT_EQ(p.identifierScreen, window->pane()->getView());
    // An estimation view without estimates: error 635 shown, the screen again.
    (void)window->runViewItem(poolViewResidualCovariance, 1);
    EXPECT_TRUE(wasAsked("ErrorBox", "Pool"));
    EXPECT_EQ(shownCode(*window), poolViewIdentifiers);
    window->shutDown();
    // shutDown() only marks the window for deletion. The screen goes with it here, and the pool's
    // pointer must then be null, or it would point to a destroyed view.
    platform::deleteCondemnedWindows();
    EXPECT_EQ(p.identifierScreen, nullptr);
}

} // namespace
} // namespace zolvin
