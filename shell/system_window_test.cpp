// system_window_test.cpp: the system's window over the started application on Klein's model I
// (system/testdata/klein_data.csv, the KleinI data of R's systemfit): the estimation dialog and
// its two templates through the scripted dialogs, the window's Estimate and MergeText, and the
// question asked before edits of an estimated system's text drop its estimates.
#include "shell/system_window.h"

#include "command/command_interpreter.h"
#include "core/objects/view_object.h"
#include "core/text/text_case.h"
#include "numeric/matrix/nv_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "shell/edit_client.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "shell/text_sub_window.h"
#include "system/system_codes.h"
#include "system/system_dialog.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Three equations of four coefficients each, c(1) to c(12), and an instrument line. Tests that
// append equations go on from c(13), so that they share no coefficient with these.
const char *const kleinText[] = {
    "cons = c(1) + c(2)*p + c(3)*plag + c(4)*w",
    "i = c(5) + c(6)*p + c(7)*plag + c(8)*klag",
    "wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend",
    "inst g t wg trend klag plag xlag",
};

// Every test starts with two systems of identical text in a fresh workfile: KLEIN is the one
// worked on, TWIN a reference to estimate by command and compare with. Dialogs, questions and file
// choices are answered from scripts queued beforehand, and the logs of what was asked are then
// examined.
class SystemWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Reset here and again in TearDown, so that window state does not carry over from one test
        // to the next.
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        // The log is emptied after the start and before the commands below, so that what these ask
        // can still be printed when one of them fails.
        platform::scriptedQuestions().clearAsked();
        platform::scriptedFileDialogs().clear();
        const std::string data = std::string(ZOLVIN_SOURCE_DIR) + "/system/testdata/klein_data.csv";
        // A failed ASSERT in SetUp also keeps the test body from running, so the tests may rely on
        // the workfile and both systems being there.
        for (const std::string &line : {std::string("CREATE A 1920 1941"), "READ " + data + " 14",
                                        std::string("SYSTEM KLEIN"), std::string("SYSTEM TWIN")})
            ASSERT_TRUE(executeCommandText(vstring(line))) << line << errorMessageText().text();
        // One APPEND command for each line, eight in all, so the text of both systems has the
        // lines in the order of the array.
        for (const char *name : {"KLEIN", "TWIN"})
            for (const char *line : kleinText)
                ASSERT_TRUE(
                    executeCommandText(vstring("SYSTEM " + std::string(name) + ".APPEND " + line)))
                    << line << " " << lastQuestion();
    }
    void TearDown() override
    {
        // Condemned windows are deleted first, while the fixture they were made in is still up.
        platform::deleteCondemnedWindows();
        platform::scriptedFileDialogs().clear();
        // Some tests change the case flags and put them back themselves, but a failed ASSERT
        // returns before they do, so they are reset here as well.
        textCaseFlags() = TextCaseFlags();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    // The text of the latest question, or an empty string when none was asked. It mainly explains
    // failures, since an error box leaves its text in the same log.
    static std::string lastQuestion()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        return asked.empty() ? std::string() : asked.back().text;
    }
    // The name must be that of a system in the current workfile, because the result is
    // dereferenced at once. The reference ends with its workfile, so a test that closes and
    // reloads looks the system up again.
    static System &systemNamed(const char *name)
    {
        return *asSystem(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Null when the system gives no window or one of another class; the tests assert on it before
    // use.
    static TSystemWindow *windowOf(System &system)
    {
        return dynamic_cast<TSystemWindow *>(system.openWindow());
    }
    static int shownCode(TBaseWindow &window)
    {
        // The answer -1 for no pane or no view differs from every view code expected here, above
        // all from the specification's 0.
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
    // Searches everything asked since the log was last cleared. The template name must match
    // exactly, while the fragment may stand anywhere in the text.
    static bool wasAsked(const std::string &templateName, const std::string &fragment)
    {
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName == templateName &&
                question.text.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    // Counts since the last clearAsked, so a test that wants the count of one step clears the log
    // just before it.
    static int askedCount(const std::string &templateName)
    {
        int count = 0;
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            count += question.templateName == templateName ? 1 : 0;
        return count;
    }
    static bool checked(platform::Dialog &dialog, int id)
    {
        auto *button = dynamic_cast<platform::Button *>(dialog.control(id));
        // A control that is missing or is no button counts as not checked.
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
        // The marker tells a missing field from one that is empty.
        return field ? field->text() : "<none>";
    }
    // The driver's list grows over the whole test and is not emptied between openings, so later
    // checks look at its size or its last entries.
    std::vector<std::string> runTemplates()
    {
        std::vector<std::string> names;
        for (const auto &run : driver.dialogs().runs())
            names.push_back(run.templateName);
        return names;
    }
    // Both kinds of GMM share one method code and differ in whiteCovariance: 0 is the time series
    // form, which opens the GMMEstimate template, and 1 the cross section form, which stays in
    // SysEstimate.
    static void makeTimeSeriesGmm(System &system)
    {
        system.method = systemMethodGmmEstimation;
        system.whiteCovariance = 0;
    }
    static TTextSubWindow &textPane(TBaseWindow &window)
    {
        auto *pane = dynamic_cast<TTextSubWindow *>(window.pane());
        // ASSERT needs a function returning void, so this can only EXPECT; the caller must have
        // the specification on show for the dereference to hold.
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    // Types a line at the end of the pane's editor, as a user would.
    static void typeIntoPane(TBaseWindow &window, const std::string &line)
    {
        TTextSubWindow &pane = textPane(window);
        pane.appendLine(line);
        // The modified flag is what hasPendingEdit looks at, so it is set explicitly, as
        // appendThroughPane does after its own lines.
        pane.editor()->setModified(true);
    }
    // Estimation starts from the workfile's coefficients: each starts from zeros.
    static void resetCoefficients()
    {
        auto *values =
            dynamic_cast<nvMatrix *>(currentWorkfile()->findObject(vstring("C"), 0, false));
        ASSERT_NE(values, nullptr);
        values->fill(0.0);
    }
    static double coefficient(const System &system, int i)
    {
        // The index counts from 0, and the system must have been estimated, as the values come
        // from its coefficient matrix.
        return *system.coefficientValues->elementAddress(0, i);
    }
    static std::string storedText(System &system)
    {
        std::string text;
        system.copyTextTo(text);
        return text;
    }
    // Estimates the system through its command, as a program would.
    static void estimateBy(const char *command)
    {
        ASSERT_TRUE(executeCommandText(vstring(command))) << errorMessageText().text();
    }
};

// ---- The dialog ----------------------------------------------------------------------------

TEST_F(SystemWindows, TemplatesSwitchWithTheMethodAndCancelPutsTheSettingsBack)
{
    // First a switch from GMMEstimate to SysEstimate that ends with OK, then one the other way
    // that ends with Cancel and must undo what was set in both templates.
    System &klein = systemNamed("KLEIN");
    makeTimeSeriesGmm(klein);
    // A start value different from the 0 expected at the end, so that the fallback of the mode is
    // seen to be stored.
    klein.iterationMode = 1;
    // GMMEstimate: 2SLS with GMM standard errors, then SUR, switches to SysEstimate, where
    // SUR is selected and mode 4 has fallen back to "Iterate coefs to convergence".
    bool surSelected = false;
    bool iterateSelected = false;
    // A script without a press ends with the radio that switches templates; the next template's
    // script then takes over. In these scripts press(1) is OK and press(2) is Cancel.
    driver.scriptDialog("GMMEstimate").check(sysTwoStepRadio).check(sysSurRadio);
    driver.scriptDialog("SysEstimate")
        .then([&](platform::Dialog &dialog) {
            // Looked at inside the dialog, because the radios exist only while it is open; the
            // expectations follow after it has closed.
            surSelected = checked(dialog, sysSurRadio);
            iterateSelected =
                checked(dialog, sysIterateCoefficientsRadio) && !checked(dialog, sysTwoStepRadio);
        })
        .press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    EXPECT_EQ(runTemplates(), (std::vector<std::string>{"GMMEstimate", "SysEstimate"}));
    EXPECT_TRUE(surSelected);
    EXPECT_TRUE(iterateSelected);
    EXPECT_EQ(klein.method, systemMethodSur);
    EXPECT_EQ(klein.iterationMode, 0);

    // Back to GMM with HAC from SysEstimate, then Cancel in GMMEstimate: the method, mode,
    // sample and GMM settings are those the dialog opened with.
    klein.iterationMode = 2;
    klein.sampleText = command("1925 1941");
    // The sample is typed in the first template and Cancel comes in the second, so the old sample
    // must survive the switch too.
    driver.scriptDialog("SysEstimate")
        .type(sysSampleEdit, "1930 1941")
        .check(sysGmmTimeSeriesRadio);
    driver.scriptDialog("GMMEstimate").check(sysQuadraticRadio).press(2);
    EXPECT_EQ(klein.openEstimationDialog(), 0);
    // Four runs in total: two from the first opening and two from this one.
    EXPECT_EQ(runTemplates().size(), 4u);
    EXPECT_EQ(runTemplates()[3], "GMMEstimate");
    EXPECT_EQ(klein.method, systemMethodSur);
    EXPECT_EQ(klein.iterationMode, 2);
    EXPECT_EQ(klein.sampleText.toStdString(), "1925 1941");
    EXPECT_EQ(klein.quadraticKernel, 0);
    EXPECT_EQ(klein.whiteCovariance, 0);
}

TEST_F(SystemWindows, SwitchingKeepsWhatWasTypedAndCrossSectionGmmStaysInSysEstimate)
{
    // Three-stage is no time series GMM, so the dialog opens with SysEstimate.
    System &klein = systemNamed("KLEIN");
    klein.method = systemMethodThreeStage;
    std::string sampleShown;
    // 759 (GMM with White weighting) stays in SysEstimate; 756 switches with the typed sample.
    driver.scriptDialog("SysEstimate")
        .check(sysGmmCrossSectionRadio)
        .type(sysSampleEdit, "1925 1941")
        .check(sysGmmTimeSeriesRadio);
    // The sample is read before OK, which shows that it was carried into the new template and not
    // merely stored on closing.
    driver.scriptDialog("GMMEstimate")
        .then([&](platform::Dialog &dialog) { sampleShown = editText(dialog, sysSampleEdit); })
        .press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    EXPECT_EQ(runTemplates(), (std::vector<std::string>{"SysEstimate", "GMMEstimate"}));
    EXPECT_EQ(sampleShown, "1925 1941");
    EXPECT_EQ(klein.method, systemMethodGmmEstimation);
    EXPECT_EQ(klein.whiteCovariance, 0);
    EXPECT_EQ(klein.sampleText.toStdString(), "1925 1941");

    // The system now holds time series GMM from the first half, so GMMEstimate opens first, and
    // choosing the cross section form leads back to SysEstimate.
    driver.scriptDialog("GMMEstimate").check(sysGmmCrossSectionRadio);
    driver.scriptDialog("SysEstimate").press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    EXPECT_EQ(klein.method, systemMethodGmmEstimation);
    EXPECT_EQ(klein.whiteCovariance, 1);
}

TEST_F(SystemWindows, BandwidthEditGivesTheFixedBandwidth)
{
    System &klein = systemNamed("KLEIN");
    // Text that is no number means -1, the automatic choice shown as NW; a negative number is
    // raised to 0, and a leading blank is skipped.
    const struct {
        const char *typed;
        int expected;
    } cases[] = {{"NW", -1}, {"3", 3}, {"-2", 0}, {"x", -1}, {" 12", 12}};
    for (const auto &entry : cases) {
        makeTimeSeriesGmm(klein);
        // None of the rows expects 5, so a value that was simply left unchanged fails the check.
        klein.fixedBandwidth = 5;
        driver.scriptDialog("GMMEstimate").type(sysBandwidthEdit, entry.typed).press(1);
        ASSERT_EQ(klein.openEstimationDialog(), 1) << entry.typed;
        EXPECT_EQ(klein.fixedBandwidth, entry.expected) << entry.typed;
    }
    // A negative bandwidth opens as "NW" in the dialog case; a stored value longer than the
    // edit's four characters opens and comes back whole, as does a long sample.
    const struct {
        int stored;
        const char *shown;
        bool lowerDialogs;
    } opened[] = {{-1, "NW", false}, {-1, "nw", true}, {123456, "123456", false}};
    // Nothing is typed here: the dialog is opened and accepted, and the stored number must come
    // back unchanged, whatever the case or length of the text shown for it.
    for (const auto &entry : opened) {
        textCaseFlags().dialogLowerCase = entry.lowerDialogs;
        makeTimeSeriesGmm(klein);
        klein.fixedBandwidth = entry.stored;
        std::string shown;
        driver.scriptDialog("GMMEstimate")
            .then([&](platform::Dialog &dialog) { shown = editText(dialog, sysBandwidthEdit); })
            .press(1);
        ASSERT_EQ(klein.openEstimationDialog(), 1);
        EXPECT_EQ(shown, entry.shown);
        EXPECT_EQ(klein.fixedBandwidth, entry.stored);
    }
    textCaseFlags() = TextCaseFlags();
    // 13 characters, 600 digits and 4 more make a sample of 617 characters.
    const std::string longSample = "1921 1941 IF " + std::string(600, '1') + " > 0";
    klein.sampleText = command(std::string_view(longSample));
    driver.scriptDialog("GMMEstimate").press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    EXPECT_EQ(klein.sampleText.toStdString(), longSample);
    // Typing stays within the limit: a five-digit bandwidth is refused.
    driver.scriptDialog("GMMEstimate").type(sysBandwidthEdit, "12345").press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    // The refused typing is counted as a step that was not carried out, while the press after it
    // still closes the dialog with OK.
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
}

TEST_F(SystemWindows, ControlsAreEnabledByMethod)
{
    System &klein = systemNamed("KLEIN");
    // For each method radio: whether the group of iteration controls is enabled, and whether the
    // two controls meant for GMM alone are. Cross section GMM is the one row with both.
    const struct {
        int radio;
        bool iterated;
        bool gmm;
    } cases[] = {{sysLeastSquaresRadio, false, false},
                 {sysWeightedRadio, true, false},
                 {sysSurRadio, true, false},
                 {sysTwoStageRadio, false, false},
                 {sysWeightedTwoStageRadio, true, false},
                 {sysThreeStageRadio, true, false},
                 {sysFimlRadio, false, false},
                 {sysGmmCrossSectionRadio, true, true}};
    const int iterationGroup[] = {sysIterateWeightsLabel,      sysSimultaneousRadio,
                                  sysSequentialRadio,          sysUpdateWeightsOnceLabel,
                                  sysIterateCoefficientsRadio, sysUpdateOnceRadio};
    for (const auto &entry : cases) {
        // Each row starts from least squares, where both groups are disabled, so enabled controls
        // must result from the radio checked in that row.
        klein.method = systemMethodLeastSquares;
        driver.scriptDialog("SysEstimate")
            .check(entry.radio)
            .then([&](platform::Dialog &dialog) {
                for (int id : iterationGroup)
                    EXPECT_EQ(enabled(dialog, id), entry.iterated) << entry.radio << " " << id;
                EXPECT_EQ(enabled(dialog, sysNoWeightsLabel), entry.gmm) << entry.radio;
                EXPECT_EQ(enabled(dialog, sysTwoStepRadio), entry.gmm) << entry.radio;
            })
            .press(2);
        // Cancel answers 0 and keeps the method, so no row leaves a setting behind for the next.
        EXPECT_EQ(klein.openEstimationDialog(), 0);
    }
    // The bandwidth edit and its labels follow "Fixed: " (763).
    makeTimeSeriesGmm(klein);
    // A bandwidth method other than the fixed one, so the first look must find the edit disabled.
    klein.bandwidthMethod = 1;
    std::vector<bool> editEnabled;
    auto look = [&](platform::Dialog &dialog) {
        // One entry for each look, true when the edit and both its labels are enabled together.
        editEnabled.push_back(enabled(dialog, sysBandwidthEdit) && enabled(dialog, sysFixedLabel) &&
                              enabled(dialog, sysFixedUnitLabel));
    };
    driver.scriptDialog("GMMEstimate")
        .then(look)
        .check(sysFixedBandwidthRadio)
        .then(look)
        .check(sysNeweyWestRadio)
        .then(look)
        .press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    EXPECT_EQ(editEnabled, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(klein.bandwidthMethod, 2);
    // Changing the bandwidth method does not switch templates: the last run is still GMMEstimate.
    EXPECT_EQ(runTemplates().back(), "GMMEstimate");
}

TEST_F(SystemWindows, OkRewritesTheOptionStrings)
{
    System &klein = systemNamed("KLEIN");
    // Settings: 500 iterations, convergence 1e-4, accurate analytic derivatives, no display.
    const struct {
        std::vector<const char *> given;
        std::vector<std::string> written;
    } cases[] = {
        {{"M=500"}, {}},
        {{"M=7"}, {"M=7"}},
        {{"C=0.000100005"}, {}},
        {{"C=0.00010002"}, {"C=0.00010002"}},
        {{"C=1e-8", "M=20"}, {"M=20", "C=1e-08"}},
        {{"DERIV=FN"}, {"DERIV=FN"}},
        {{"DERIV=AA"}, {}},
        {{"+SHOWOPTS"}, {"+SHOWOPTS"}},
        {{"-SHOWOPTS"}, {}},
        {{"B"}, {"B"}},
        {{"O", "W", "B=3"}, {}},
    };
    for (const auto &entry : cases) {
        // Cleared for each row, since the OK of the row before rewrote the strings.
        klein.options = {};
        for (std::size_t i = 0; i < entry.given.size(); ++i)
            klein.options[i] = vstring(entry.given[i]);
        driver.scriptDialog("SysEstimate").press(1);
        ASSERT_EQ(klein.openEstimationDialog(), 1) << entry.given[0];
        std::vector<std::string> written;
        // Empty slots are skipped, so the comparison covers the strings and their order but not
        // their slots.
        for (const vstring &option : klein.options)
            if (!option.isEmpty())
                written.push_back(option.toStdString());
        EXPECT_EQ(written, entry.written) << entry.given[0];
    }
}

TEST_F(SystemWindows, OptionsButtonOpensTheOptionsDialogOfTheMethod)
{
    System &klein = systemNamed("KLEIN");
    // The options dialog must suit the radio just checked, although the estimation dialog has not
    // been accepted yet.
    const struct {
        int radio;
        const char *resource;
    } cases[] = {{sysFimlRadio, "SysFimlOptions"},
                 {sysSurRadio, "BaseEqOptions"},
                 {sysLeastSquaresRadio, "BaseEqOptions"}};
    for (const auto &entry : cases) {
        klein.method = systemMethodThreeStage;
        klein.options = {};
        // Scripts are found by template name, so the inner dialog can be scripted before the outer
        // one that opens it.
        driver.scriptDialog(entry.resource).type(613, "77").check(627).press(1);
        driver.scriptDialog("SysEstimate").check(entry.radio).press(sysOptionsButton).press(2);
        EXPECT_EQ(klein.openEstimationDialog(), 0);
        // The inner options dialog is listed before the estimation dialog that opened it, hence
        // second from the end. The size is checked first because the index subtracts 2.
        ASSERT_GE(runTemplates().size(), 2u);
        EXPECT_EQ(runTemplates()[runTemplates().size() - 2], entry.resource);
    }
    // The options' OK rewrites the option strings at once; OK in the estimation dialog keeps them.
    klein.options = {};
    driver.scriptDialog("BaseEqOptions").type(613, "77").check(627).press(1);
    driver.scriptDialog("SysEstimate").press(sysOptionsButton).press(1);
    ASSERT_EQ(klein.openEstimationDialog(), 1);
    // The strings fill the slots from the first one on: the iteration limit, then B for the box
    // checked, then an empty slot.
    EXPECT_EQ(klein.options[0].toStdString(), "M=77");
    EXPECT_EQ(klein.options[1].toStdString(), "B");
    EXPECT_TRUE(klein.options[2].isEmpty());
}

TEST_F(SystemWindows, SampleShowsTheWorkfileSampleInTheOutputCase)
{
    // The new quarterly workfile becomes the current one, and systemNamed looks for QS there.
    ASSERT_TRUE(executeCommandText(vstring("CREATE Q 1990 1995")));
    ASSERT_TRUE(executeCommandText(vstring("SYSTEM QS")));
    System &quarterly = systemNamed("QS");
    // An empty sample is shown as the whole range of the workfile. A stored sample is shown in the
    // output case, whichever case it was stored in.
    const struct {
        const char *stored;
        bool lowerOutput;
        const char *shown;
    } cases[] = {{"", false, "1990:1 1995:4"},
                 {"1991q1 1992q4", false, "1991Q1 1992Q4"},
                 {"1991Q1 1992Q4", true, "1991q1 1992q4"}};
    for (const auto &entry : cases) {
        textCaseFlags().outputLowerCase = entry.lowerOutput;
        quarterly.sampleText = command(entry.stored);
        std::string shown;
        driver.scriptDialog("SysEstimate")
            .then([&](platform::Dialog &dialog) { shown = editText(dialog, sysSampleEdit); })
            .press(1);
        ASSERT_EQ(quarterly.openEstimationDialog(), 1);
        EXPECT_EQ(shown, entry.shown);
        // Taken back in upper case.
        EXPECT_EQ(quarterly.sampleText.toStdString(), asciiUpperCopy(entry.shown));
    }
}

// ---- The window ----------------------------------------------------------------------------

TEST_F(SystemWindows, WindowEstimatesThroughTheDialog)
{
    System &klein = systemNamed("KLEIN");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr) << errorMessageText().text() << lastQuestion();
    // Unestimated: Stats asks for the output, error 635 is shown, then the specification.
    ASSERT_TRUE(window->dispatchCommand(1001));
    EXPECT_TRUE(wasAsked("ErrorBox", "System")) << askedCount("ErrorBox");
    EXPECT_EQ(shownCode(*window), systemViewSpecification);
    EXPECT_NE(dynamic_cast<TTextSubWindow *>(window->pane()), nullptr);

    // Estimate with SUR and OK: the coefficients are the SUR command's, to the bit.
    resetCoefficients();
    estimateBy("SYSTEM TWIN.SUR");
    // Zeros once more before KLEIN is estimated: an exact match needs both estimations to start
    // from the same coefficients.
    resetCoefficients();
    const System &twin = systemNamed("TWIN");
    ASSERT_NE(twin.hasEstimates, 0);
    driver.scriptDialog("SysEstimate").check(sysSurRadio).press(1);
    // Command 204 is Estimate; it runs the dialog scripted above and then estimates with the
    // options the system holds.
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_NE(klein.hasEstimates, 0);
    EXPECT_EQ(klein.method, systemMethodSur);
    ASSERT_EQ(klein.coefficientCount, 12);
    ASSERT_EQ(twin.coefficientCount, 12);
    // Compared exactly and without a tolerance, because the dialog must lead to the same
    // computation as the command.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(coefficient(klein, i), coefficient(twin, i)) << i;
    EXPECT_EQ(shownCode(*window), systemViewOutput);

    // Estimate, then Cancel: nothing changes.
    const double first = coefficient(klein, 0);
    // Another method is chosen before Cancel, so a method that was kept by mistake would show in
    // the checks below.
    driver.scriptDialog("SysEstimate").check(sysLeastSquaresRadio).press(2);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_NE(klein.hasEstimates, 0);
    EXPECT_EQ(klein.method, systemMethodSur);
    EXPECT_EQ(coefficient(klein, 0), first);
    EXPECT_EQ(shownCode(*window), systemViewOutput);
    window->shutDown();
}

TEST_F(SystemWindows, FailedEstimationShowsItsErrorAndTheSpecification)
{
    System &klein = systemNamed("KLEIN");
    // The extra equation names a series the workfile does not have, so estimation fails. It is
    // appended before the window is fetched.
    ASSERT_TRUE(executeCommandText(vstring("SYSTEM KLEIN.APPEND y = c(13) + c(14)*nosuch")));
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);
    driver.scriptDialog("SysEstimate").check(sysSurRadio).press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    // The window has shown the error already, so none may be left pending for the next command.
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(wasAsked("ErrorBox", "NOSUCH")) << askedCount("ErrorBox");
    EXPECT_EQ(klein.hasEstimates, 0);
    EXPECT_EQ(shownCode(*window), systemViewSpecification);
    window->shutDown();
}

// ---- The save-changes question -------------------------------------------------------------

TEST_F(SystemWindows, EditsOfAnEstimatedSystemAskBeforeAViewTakesThem)
{
    // A loop over the three answers to the save question, after a first part that estimates again
    // with an edit pending and must not ask at all.
    System &klein = systemNamed("KLEIN");
    estimateBy("SYSTEM KLEIN.SUR");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);
    const std::string stored = storedText(klein);
    const std::string edit = "' a note";
    // Re-estimating from the dialog takes the edit over without a question.
    ASSERT_TRUE(window->dispatchCommand(1000));
    typeIntoPane(*window, edit);
    driver.scriptDialog("SysEstimate").press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(askedCount("YNCQuestion"), 0);
    ASSERT_NE(klein.hasEstimates, 0);
    EXPECT_NE(storedText(klein).find(edit), std::string::npos);
    // This text holds the first note but not the one typed in the loop, so it is what the answer
    // No must bring back.
    const std::string estimated = storedText(klein);

    // Edit, then a view that builds a handler (the gradients): the question. Cancel keeps the edit
    // in the pane and the estimates.
    const struct {
        int answer;
        bool estimatesKept;
        bool editStored;
        bool editInPane;
    } cases[] = {{platform::buttonCancel, true, false, true},
                 {platform::buttonNo, true, false, false},
                 {platform::buttonYes, false, true, false}};
    for (const auto &entry : cases) {
        // Applies to a row that follows a Yes answer, which leaves the system without estimates.
        if (klein.hasEstimates == 0)
            estimateBy("SYSTEM KLEIN.SUR");
        // With the text already on show this returns the same pane, edits included, so the edit
        // kept by Cancel is still there for the next row.
        ASSERT_TRUE(window->dispatchCommand(1000));
        TTextSubWindow &pane = textPane(*window);
        if (!pane.editor()->isModified())
            typeIntoPane(*window, "' another note");
        // The log is cleared for each row, so that the question and error counts belong to this
        // answer alone.
        platform::scriptedQuestions().clearAsked();
        platform::scriptedQuestions().queueAnswer(entry.answer);
        ASSERT_TRUE(window->dispatchCommand(1000 + systemViewGradients));
        // Declining stops the view silently (error 999): nothing is shown.
        EXPECT_FALSE(errorPending()) << entry.answer;
        EXPECT_TRUE(wasAsked("YNCQuestion", "Changes have been made to the System object. Saving "
                                            "changes will invalidate estimates.\nSave changes?"))
            << entry.answer;
        EXPECT_EQ(askedCount("ErrorBox"), 0) << entry.answer;
        EXPECT_EQ(klein.hasEstimates != 0, entry.estimatesKept) << entry.answer;
        EXPECT_EQ(storedText(klein).find("another note") != std::string::npos, entry.editStored)
            << entry.answer;
        // After Yes the gradients have replaced the text pane, so the checks on the editor below
        // do not apply.
        if (entry.answer == platform::buttonYes) {
            EXPECT_EQ(shownCode(*window), systemViewGradients);
            continue;
        }
        // Declined, the pane stays.
        const std::string inPane = textPane(*window).editor()->text();
        EXPECT_EQ(inPane.find("another note") != std::string::npos, entry.editInPane)
            << entry.answer;
        if (entry.answer == platform::buttonNo) {
            // This is the state dropEdits produces: the stored text back in the editor and the
            // modified flag off.
            EXPECT_FALSE(textPane(*window).editor()->isModified());
            EXPECT_EQ(storedText(klein), estimated);
        }
    }
    (void)stored;
    window->shutDown();
}

TEST_F(SystemWindows, ProgramsTakeEditsOverWithoutAsking)
{
    System &klein = systemNamed("KLEIN");
    estimateBy("SYSTEM KLEIN.SUR");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1000));
    typeIntoPane(*window, "' edited");
    programState().programRunning = true;
    // The sync is called directly with the program flag set. It must accept the edit without a
    // question and, unlike a Yes answer, keep the estimates.
    EXPECT_TRUE(klein.syncFromWindow());
    // EXPECT does not return from the test, so the flag is put back even when the check above
    // fails.
    programState().programRunning = false;
    EXPECT_EQ(askedCount("YNCQuestion"), 0);
    EXPECT_NE(storedText(klein).find("' edited"), std::string::npos);
    EXPECT_NE(klein.hasEstimates, 0);
    window->shutDown();
}

TEST_F(SystemWindows, SavingTheWorkfileWritesTheStoredTextWhenTheQuestionIsDeclined)
{
    platform::ScratchFolder folder;
    const std::string path = folder.file("klein.zf1");
    System &klein = systemNamed("KLEIN");
    estimateBy("SYSTEM KLEIN.SUR");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->dispatchCommand(1000));
    typeIntoPane(*window, "' unsaved note");
    // Taken after the typing: the note is only in the editor so far, and the stored text must
    // still lack it once the workfile is saved.
    const std::string stored = storedText(klein);
    // Cancel declines taking the edit over but does not stop the save: the SAVE command is still
    // expected to succeed.
    platform::scriptedQuestions().queueAnswer(platform::buttonCancel);
    ASSERT_TRUE(executeCommandText(vstring("SAVE " + path))) << lastQuestion();
    EXPECT_TRUE(wasAsked("YNCQuestion", "Save changes?"));
    // Declined: the record carries the stored text and the estimates; the edit stays in the pane.
    EXPECT_EQ(storedText(klein), stored);
    EXPECT_NE(klein.hasEstimates, 0);
    EXPECT_NE(textPane(*window).editor()->text().find("unsaved note"), std::string::npos);
    window->shutDown();
    ASSERT_TRUE(executeCommandText(vstring("CLOSE UNTITLED")));
    ASSERT_TRUE(executeCommandText(vstring("LOAD " + path))) << lastQuestion();
    // The earlier reference went with the closed workfile, so the system is looked up again in the
    // loaded one.
    System &loaded = systemNamed("KLEIN");
    EXPECT_EQ(storedText(loaded), stored);
    EXPECT_NE(loaded.hasEstimates, 0);
}

// ---- MergeText -----------------------------------------------------------------------------

TEST_F(SystemWindows, MergeTextAppendsAFileThroughThePane)
{
    platform::ScratchFolder folder;
    const std::string file = folder.file("more.prg");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the merge reads it.
    std::ofstream(file) << "c1 = c(13) + c(14)*x\r\nc2 = c(15) + c(16)*x\r\n";
    System &klein = systemNamed("KLEIN");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);

    // Unestimated: appended, no question, the specification shown.
    platform::scriptedFileDialogs().queueAnswer({{file}, 2, -1});
    // Command 225 is MergeText, which takes its file from the answer queued above.
    ASSERT_TRUE(window->dispatchCommand(225));
    ASSERT_FALSE(platform::scriptedFileDialogs().requests().empty());
    EXPECT_TRUE(platform::scriptedFileDialogs().requests().back().isOpen);
    // The second entry of the filter list is the one for programs, after the one for text files.
    EXPECT_EQ(platform::scriptedFileDialogs().requests().back().filters[1].description,
              "Program(*.prg)");
    EXPECT_EQ(askedCount("YNCQuestion"), 0);
    // The last line of the file is looked for, which shows that the reading went on past the
    // first.
    EXPECT_NE(storedText(klein).find("c2 = c(15) + c(16)*x"), std::string::npos)
        << storedText(klein);
    EXPECT_EQ(shownCode(*window), systemViewSpecification);

    // An unreadable file: its error, nothing changed.
    const std::string before = storedText(klein);
    platform::scriptedFileDialogs().queueAnswer({{folder.file("missing.prg")}, 2, -1});
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_TRUE(wasAsked("ErrorBox", "missing.prg")) << askedCount("ErrorBox");
    EXPECT_EQ(storedText(klein), before);
    // appendThroughPane sets the modified flag after adding its lines, so a clear flag shows that
    // a file that failed to load never got that far.
    EXPECT_FALSE(textPane(*window).editor()->isModified());
    window->shutDown();
}

TEST_F(SystemWindows, MergeTextIntoAnEstimatedSystemAsksAndYesClearsTheEstimates)
{
    platform::ScratchFolder folder;
    const std::string file = folder.file("more.prg");
    std::ofstream(file) << "c1 = c(13) + c(14)*x\r\nc2 = c(15) + c(16)*x\r\n";
    System &klein = systemNamed("KLEIN");
    estimateBy("SYSTEM KLEIN.SUR");
    TSystemWindow *window = windowOf(klein);
    ASSERT_NE(window, nullptr);
    // The text must be on show for the merge to go through the editor. That makes it a pending
    // edit, and a pending edit of an estimated system is what brings up the question.
    ASSERT_TRUE(window->dispatchCommand(1000));
    platform::scriptedFileDialogs().queueAnswer({{file}, 2, -1});
    platform::scriptedQuestions().queueAnswer(platform::buttonYes);
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_TRUE(wasAsked("YNCQuestion", "Save changes?"));
    // On Yes the sync accepts the edit, and merge then clears the results and shows the
    // specification.
    EXPECT_EQ(klein.hasEstimates, 0);
    EXPECT_NE(storedText(klein).find("c1 = c(13) + c(14)*x"), std::string::npos);
    EXPECT_EQ(shownCode(*window), systemViewSpecification);
    window->shutDown();
}

} // namespace
} // namespace zolvin
