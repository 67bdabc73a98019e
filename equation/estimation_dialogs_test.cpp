// estimation_dialogs_test.cpp: the estimation and options dialogs, scripted: the method list,
// method switches keeping what was typed, Cancel leaving the equation as it was, the settings
// each method writes into the option strings, the controls each dialog enables, and the dialog
// road that reopens after a failed estimation.
#include "equation/estimation_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "numeric/testing/longley.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;

// Y and X1 .. X6 of the Longley data in a 16-observation workfile, the
// equation's own engine, and commands run as typed at the command window.
class EstimationDialogTest : public EquationSession {
protected:
    // The global program and dialog states are copied before anything here changes them, so that
    // TearDown can put them back. The interactive flags are set last, once the CREATE, SERIES and
    // EQUATION commands have run. An ASSERT that fails here returns from SetUp at once, which is
    // why the two copies are taken before the first one.
    void SetUp() override
    {
        EquationSession::SetUp();
        savedState_ = programState();
        savedDialogs_ = dialogState();
        installEqHandlerFactory(nullptr);
        ASSERT_EQ(run("CREATE U 16"), 0);
        const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
        // A column number serves both as the index into names and as the column of the Longley
        // table, so the names must stay in the table's column order, and there must be at least as
        // many of them as longley::regressors.
        for (int column = 0; column < longley::regressors; ++column) {
            ASSERT_EQ(run((std::string("SERIES ") + names[column] + "=0").c_str()), 0);
            // The cast gives null when the object found is not a series, and the assertion below
            // stops the set-up before the pointer is written through.
            auto *values = dynamic_cast<series *>(
                currentWorkfile()->findObject(vstring(names[column]), 0, false));
            ASSERT_NE(values, nullptr);
            for (int obs = 0; obs < longley::observations; ++obs)
                *values->elementAddress(0, obs) = longley::data[obs][column];
        }
        ASSERT_EQ(run("EQUATION EQ1"), 0);
        // These flags stand for a command typed by a user, not run from a program. The
        // bare-command test later turns programRunning on to get the batch refusal.
        programState().commandInProgress = true;
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
    }
    // Undoes SetUp in reverse: the saved states go back first, then the base class tears down its
    // own session. Tests may therefore change the global flags without restoring them.
    void TearDown() override
    {
        programState() = savedState_;
        dialogState() = savedDialogs_;
        EquationSession::TearDown();
    }
    // Looks the equation up afresh on each call and dereferences the result unchecked, so it is
    // usable only while the EQ1 made in SetUp exists.
    Equation &eq1() { return *equationNamed("EQ1"); }
    // A missing control and one that is not an edit field both give the marker text, so a failed
    // expectation tells them apart from a field that is merely empty.
    static std::string fieldText(platform::Dialog &dialog, int id)
    {
        auto *field = dynamic_cast<platform::Edit *>(dialog.control(id));
        return field ? field->text() : std::string("(no field)");
    }
    // A control the dialog does not have counts as disabled, so a false answer covers both cases.
    static bool enabled(platform::Dialog &dialog, int id)
    {
        return dialog.control(id) && dialog.control(id)->isEnabled();
    }
    // Counts over all the runs the driver has recorded, so earlier dialogs of the same test are
    // included and the place of the call in a test matters.
    int runsOf(const std::string &templateName) const
    {
        int count = 0;
        for (const auto &ran : driver.dialogs().runs())
            count += ran.templateName == templateName ? 1 : 0;
        return count;
    }
    // Keeps the order of the strings but drops the empty ones, so an expected list such as "H"
    // holds whichever slot the option sits in.
    static std::vector<std::string> optionTexts(const EquationOptions &options)
    {
        std::vector<std::string> texts;
        for (const vstring &option : options)
            if (!option.isEmpty())
                texts.push_back(option.toStdString());
        return texts;
    }

    // Mutable so that the const runsOf can call dialogs() on it. The fixture is built anew for
    // each test, so scripts queued in one test never reach another.
    mutable platform::TestDriver driver;
    ProgramState savedState_;
    DialogState savedDialogs_;
};

TEST(EstimationDialogMaps, MethodListAndEstimatorTypes)
{
    // The codes stand in list order, not in numeric order: place 3 gives 6 and place 4 gives 3, so
    // a place must never be used as a code.
    const int codes[] = {1, 2, 5, 6, 3, 13, 12, 14};
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(methodIndexToCode(index), codes[index]) << index;
    // The first place past the end of the list falls back to least squares.
    EXPECT_EQ(methodIndexToCode(8), 1);
    struct Case {
        EstimatorKind type;
        int index;
    };
    // The last row is a type with no place of its own. It shares place 0 with leastSquares, so the
    // type cannot be recovered from the place.
    const Case cases[] = {{EstimatorKind::leastSquares, 0},
                          {EstimatorKind::twoStage, 1},
                          {EstimatorKind::arch, 2},
                          {EstimatorKind::gmm, 3},
                          {EstimatorKind::binary, 4},
                          {EstimatorKind::ordered, 5},
                          {EstimatorKind::censored, 6},
                          {EstimatorKind::count, 7},
                          {EstimatorKind::leastSquaresDropping, 0}};
    // The type is printed as an integer because a scoped enumeration has no stream output of its
    // own.
    for (const Case &c : cases)
        EXPECT_EQ(estimatorTypeToMethodIndex(c.type), c.index) << static_cast<int>(c.type);
}

// Runs each case both ways: the state is stored into option strings, compared with the expected
// texts in order, then loaded again from those same strings.
TEST(EstimationDialogSettings, WhatEachMethodWrites)
{
    struct Case {
        const char *what;
        EstimatorKind type;
        EstimationDialogState state;
        std::vector<std::string> written;
    };
    // The bandwidth kind stays at 0, fixed, so the number itself is written, as "B=5". With the
    // starting value of -1 no bandwidth string is written, which the "GMM none" case shows.
    EstimationDialogState fixed5;
    fixed5.gmmFixedBandwidth = 5;
    EstimationDialogState variable;
    variable.gmmBandwidthKind = 2;
    variable.gmmQuadratic = 1;
    variable.gmmPrewhitening = 1;
    // Cross-section weighting overrides the kernel: although the quadratic kernel is also set,
    // only "W" is written.
    EstimationDialogState white;
    white.gmmCrossSection = 1;
    white.gmmQuadratic = 1;
    // The GARCH order is still 1, but because the two orders are not both 1 both are written,
    // giving "2" and "1" ahead of "T" for model 16 and "V" for in-mean choice 2.
    EstimationDialogState arch21;
    arch21.archOrder = 2;
    arch21.archModel = 16;
    arch21.archInMean = 2;
    // A left point of "0" with no right point writes nothing, whereas the next case, which adds
    // the right point LIMIT, writes "L=0" as well.
    EstimationDialogState leftZero;
    leftZero.leftCensoring = vstring("0");
    EstimationDialogState bounds;
    bounds.leftCensoring = vstring("0");
    bounds.rightCensoring = vstring("LIMIT");
    bounds.truncated = 1;
    // Here the letter V carries a value, "V=2", while in the ARCH case a bare "V" is the in-mean
    // variance. The same letter is read by the estimator type and by whether a value follows.
    EstimationDialogState variance2;
    variance2.countVariance = 2;
    const Case cases[] = {
        {"GMM fixed 5", EstimatorKind::gmm, fixed5, {"B=5"}},
        {"GMM variable", EstimatorKind::gmm, variable, {"Q", "B=V", "N"}},
        {"GMM none", EstimatorKind::gmm, EstimationDialogState{}, {}},
        {"GMM white", EstimatorKind::gmm, white, {"W"}},
        {"ARCH(1,1)", EstimatorKind::arch, EstimationDialogState{}, {}},
        {"ARCH(2,1)", EstimatorKind::arch, arch21, {"2", "1", "T", "V"}},
        {"censored 0 alone", EstimatorKind::censored, leftZero, {}},
        {"censored bounds", EstimatorKind::censored, bounds, {"L=0", "R=LIMIT", "T"}},
        {"count variance 1", EstimatorKind::count, EstimationDialogState{}, {}},
        {"count variance 2", EstimatorKind::count, variance2, {"V=2"}},
    };
    for (const Case &c : cases) {
        EquationOptions options;
        // No case writes more than four strings, so slot 5 is never overwritten by a new one.
        // "OLD" vanishes only if storing empties the unused slots too.
        options[5] = vstring("OLD");
        storeDialogOptions(c.type, c.state, options);
        std::vector<std::string> texts;
        for (const vstring &option : options)
            if (!option.isEmpty())
                texts.push_back(option.toStdString());
        EXPECT_EQ(texts, c.written) << c.what;
        // What is written reads back as the same settings.
        const EstimationDialogState back = loadDialogOptions(c.type, options);
        // The fields compared are ones that come back in each case, by being written or by
        // matching the starting values. The quadratic kernel under "W" and the lone left point "0"
        // are carried by no string, so they are not compared.
        EXPECT_EQ(back.gmmFixedBandwidth, c.state.gmmFixedBandwidth) << c.what;
        EXPECT_EQ(back.gmmBandwidthKind, c.state.gmmBandwidthKind) << c.what;
        EXPECT_EQ(back.archOrder, c.state.archOrder) << c.what;
        EXPECT_EQ(back.archModel, c.state.archModel) << c.what;
        EXPECT_EQ(back.truncated, c.state.truncated) << c.what;
        EXPECT_EQ(back.countVariance, c.state.countVariance) << c.what;
    }
}

TEST_F(EstimationDialogTest, SwitchingToTslsKeepsTextsAndOptions)
{
    std::string carried;
    bool instrumentShown = false;
    // Scripts are queued before the dialog is opened. Button 159 runs LSOptions while EqSpec is
    // still up, and choosing place 1 in the method list 635 then leads to EqWithInst, so the three
    // scripts form one chain.
    driver.scriptDialog("EqSpec")
        .type(604, "y c x1")
        .then([](platform::Dialog &dialog) { dialog.pressButton(159); })
        .choose(635, 1);
    driver.scriptDialog("LSOptions").check(633).press(1);
    // The values are captured inside the step because the dialog can be inspected only while it
    // runs; the expectations follow after it has closed.
    driver.scriptDialog("EqWithInst")
        .then([&](platform::Dialog &dialog) {
            carried = fieldText(dialog, 604);
            instrumentShown = dialog.control(605) != nullptr;
        })
        .type(605, "c x2 x3")
        .press(1);
    ASSERT_TRUE(eq1().openEstimationDialog()) << errorMessageText().text();
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(carried, "y c x1");
    EXPECT_TRUE(instrumentShown);
    // Place 1 of the method list is code 2. The draft carried the text as typed, "y c x1", and the
    // equation receives it in upper case.
    EXPECT_EQ(eq1().methodCode(), 2);
    EXPECT_EQ(eq1().specification.toStdString(), "Y C X1");
    ASSERT_TRUE(eq1().instruments.has_value());
    EXPECT_EQ(eq1().instruments->toStdString(), "C X2 X3");
    // The robust covariance set before the switch: White's, the option H.
    EXPECT_EQ(optionTexts(eq1().options), std::vector<std::string>{"H"});
}

TEST_F(EstimationDialogTest, CancelLeavesMethodTextsAndOptionsAsTheyWere)
{
    // The equation begins with estimates and the option H, so there is something of each kind for
    // Cancel to preserve.
    ASSERT_EQ(run("EQUATION EQ2.LS(H) Y C X1"), 0);
    Equation &eq2 = *equationNamed("EQ2");
    const std::string sampleBefore = eq2.sampleText.toStdString();
    // The specification, the sample and the method are all changed before the switch, and Cancel
    // comes only in the second dialog. This shows that a method switch writes nothing into the
    // equation by itself.
    driver.scriptDialog("EqSpec").type(604, "z c").type(607, "3 9").choose(635, 3);
    driver.scriptDialog("EqGMM").type(605, "c x2").press(2);
    EXPECT_FALSE(eq2.openEstimationDialog());
    EXPECT_EQ(eq2.methodCode(), 1);
    EXPECT_EQ(eq2.specification.toStdString(), "Y C X1");
    EXPECT_EQ(eq2.sampleText.toStdString(), sampleBefore);
    EXPECT_FALSE(eq2.instruments.has_value());
    EXPECT_EQ(optionTexts(eq2.options), std::vector<std::string>{"H"});
    EXPECT_TRUE(eq2.hasEstimates());
}

TEST_F(EstimationDialogTest, GmmBandwidthFieldAndItsControls)
{
    std::string shown;
    bool editAfter = false;
    bool crossSectionGreys = false;
    bool andrewsGreys = false;
    driver.scriptDialog("EqSpec").type(604, "y c x1").choose(635, 3);
    // The steps depend on their order: 759 greys the bandwidth field 767 and control 760, 756
    // leaves that mode, 764 greys the field again for the automatic bandwidth, and 763 makes it
    // editable so that "5" can be typed.
    driver.scriptDialog("EqGMM")
        .type(605, "c x2 x3")
        .then([&](platform::Dialog &dialog) { shown = fieldText(dialog, 767); })
        .press(759)
        .then([&](platform::Dialog &dialog) {
            crossSectionGreys = !enabled(dialog, 767) && !enabled(dialog, 760);
        })
        .press(756)
        .press(764)
        .then([&](platform::Dialog &dialog) { andrewsGreys = !enabled(dialog, 767); })
        .press(763)
        .then([&](platform::Dialog &dialog) { editAfter = enabled(dialog, 767); })
        .type(767, "5")
        .press(1);
    ASSERT_TRUE(eq1().openEstimationDialog());
    clearError();
    EXPECT_EQ(shown, "NW");
    EXPECT_EQ(eq1().methodCode(), 6);
    // Only the final state of the controls is written; the choices pressed and then left behind
    // add no strings.
    EXPECT_EQ(optionTexts(eq1().options), std::vector<std::string>{"B=5"});
    EXPECT_TRUE(crossSectionGreys);
    EXPECT_TRUE(andrewsGreys);
    EXPECT_TRUE(editAfter);
}

TEST_F(EstimationDialogTest, CountVarianceFieldFollowsTheMethod)
{
    // Both flags start at the opposite of what is expected, so a script step that never ran would
    // fail the test.
    bool negativeBinomialMl = true;
    bool normalQml = false;
    driver.scriptDialog("EqSpec").type(604, "y c x1").choose(635, 7);
    driver.scriptDialog("EqCountSpec")
        .press(658)
        .then([&](platform::Dialog &dialog) { negativeBinomialMl = enabled(dialog, 659); })
        .press(656)
        .then([&](platform::Dialog &dialog) { normalQml = enabled(dialog, 659); })
        .press(2);
    EXPECT_FALSE(eq1().openEstimationDialog());
    EXPECT_FALSE(negativeBinomialMl);
    EXPECT_TRUE(normalQml);
}

TEST_F(EstimationDialogTest, OptionsDialogLabelsAndCovarianceChoices)
{
    // Binary equations: the binary resource's first starting value.
    EqOpTransfer record(EstimatorKind::binary, nullptr);
    // Robust covariance starts switched on with Newey-West chosen, so that unchecking 633 can be
    // seen to clear the first field and leave the second.
    record.robustCovariance = 1;
    record.neweyWestCovariance = 1;
    record.whiteCovariance = 0;
    std::vector<std::string> labels;
    bool greyed = false;
    driver.scriptDialog("BinaryOptions")
        .then([&](platform::Dialog &dialog) {
            if (auto *list = dynamic_cast<platform::DropDownList *>(dialog.control(615)))
                labels = list->items();
        })
        .check(633, false)
        .then([&](platform::Dialog &dialog) {
            greyed = !enabled(dialog, 634) && !enabled(dialog, 612) && !enabled(dialog, 668);
        })
        .choose(615, 4)
        .press(1);
    EXPECT_EQ(runEstimationOptionsDialog(record, optionsResourceFor(EstimatorKind::binary)), 1);
    // The list stays empty when control 615 is missing or of another type, and front() on an empty
    // vector is undefined, so the test has to stop here.
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Zolvin Supplied");
    EXPECT_TRUE(greyed);
    // Unchecking keeps the choice among the greyed buttons.
    EXPECT_EQ(record.robustCovariance, 0);
    EXPECT_EQ(record.neweyWestCovariance, 1);
    EXPECT_EQ(record.startingValues, 4);
    // Cancel keeps the new starting values and nothing else.
    driver.scriptDialog("BinaryOptions").choose(615, 2).check(633, true).press(2);
    // The script changes two controls before Cancel: the starting value moves from 4 to 2 and is
    // kept, while the check on 633 is dropped.
    EXPECT_EQ(runEstimationOptionsDialog(record, "BinaryOptions"), 2);
    EXPECT_EQ(record.startingValues, 2);
    EXPECT_EQ(record.robustCovariance, 0);
    // ARCH: numeric derivatives only, and fixed.
    bool numericChecked = false;
    bool numericEnabled = true;
    driver.scriptDialog("ARCHOptions")
        .then([&](platform::Dialog &dialog) {
            // A null box leaves numericChecked false, so a missing control fails the expectation
            // instead of crashing.
            auto *box = dynamic_cast<platform::Button *>(dialog.control(619));
            numericChecked = box && box->isChecked();
            numericEnabled = enabled(dialog, 619);
        })
        .press(2);
    (void)runEstimationOptionsDialog(record, "ARCHOptions");
    EXPECT_TRUE(numericChecked);
    EXPECT_FALSE(numericEnabled);
}

TEST_F(EstimationDialogTest, LongTextsOpenAndReturnWhole)
{
    std::string list = "Y C";
    // Each turn adds six characters to the initial three, so the loop ends at 9003. The text is
    // already in upper case, which lets the stored specification be compared with it exactly.
    while (list.size() < 9000)
        list += " X1 X2";
    eq1().specification = vstring(std::string_view(list));
    std::string shown;
    driver.scriptDialog("EqSpec")
        .then([&](platform::Dialog &dialog) { shown = fieldText(dialog, 604); })
        .press(1);
    EXPECT_TRUE(eq1().openEstimationDialog());
    clearError();
    EXPECT_EQ(shown.size(), list.size());
    EXPECT_EQ(eq1().specification.toStdString(), list);
}

TEST_F(EstimationDialogTest, FailedEstimationReopensUntilItSucceeds)
{
    // An empty specification (37) and an unknown series reopen the dialog on what was typed.
    std::string reopened;
    // The three scripts are for the same template and are used in the order queued, one for each
    // reopening: an empty specification, an unknown series, then a valid one.
    driver.scriptDialog("EqSpec").press(1);
    driver.scriptDialog("EqSpec").type(604, "y c nosuch").press(1);
    driver.scriptDialog("EqSpec")
        .then([&](platform::Dialog &dialog) { reopened = fieldText(dialog, 604); })
        .type(604, "y c x1")
        .press(1);
    ASSERT_TRUE(eq1().estimateInteractively(currentWorkfile()->resid()))
        << errorMessageText().text();
    EXPECT_EQ(reopened, "y c nosuch");
    // Taken before the Cancel script below runs, as that would make the count four.
    EXPECT_EQ(runsOf("EqSpec"), 3);
    EXPECT_TRUE(eq1().hasEstimates());
    EXPECT_EQ(eq1().currentView(), 1);
    EXPECT_EQ(eq1().specification.toStdString(), "Y C X1");
    // Estimate, then Cancel: the results stay.
    driver.scriptDialog("EqSpec").type(604, "y c x2").press(2);
    EXPECT_FALSE(eq1().estimateInteractively(currentWorkfile()->resid()));
    EXPECT_TRUE(eq1().hasEstimates());
    EXPECT_EQ(eq1().specification.toStdString(), "Y C X1");
}

TEST_F(EstimationDialogTest, BareCommandOpensTheDialogAndBatchRefuses)
{
    driver.scriptDialog("EqSpec").type(604, "y c x1 x2").press(1);
    ASSERT_EQ(run("EQUATION EQ4.LS"), 0);
    ASSERT_NE(equationNamed("EQ4"), nullptr);
    EXPECT_TRUE(equationNamed("EQ4")->hasEstimates());
    // In a program: error 80, no dialog.
    programState().programRunning = true;
    // No script is left for a second EqSpec, and the count below stays at the one run from the
    // first command, so the refusal comes before a dialog is made.
    EXPECT_EQ(run("EQUATION EQ5.LS"), errBatchMode);
    EXPECT_EQ(runsOf("EqSpec"), 1);
}

TEST_F(EstimationDialogTest, TheTerminalCancelsTheDialogWithANote)
{
    // A terminal driver would answer OK with what the dialog opened with, again
    // after every failure: the dialog is refused, the equation untouched.
    const int none = ::open("/dev/null", O_RDWR);
    ASSERT_GE(none, 0);
    // One descriptor on the null device serves as both input and output: reads meet end of file at
    // once and whatever is written is discarded.
    platform::TerminalDialogs terminal(none, none);
    platform::installDialogDriver(&terminal);
    EXPECT_FALSE(eq1().estimateInteractively(currentWorkfile()->resid()));
    EXPECT_FALSE(eq1().openEstimationDialog());
    // The installed driver is a pointer to a local object, so the fixture's driver must be put
    // back before the terminal goes out of scope. Both attempts are made before this, and the
    // expectations below look only at what they left.
    platform::installDialogDriver(&driver.dialogs());
    ::close(none);
    // Refusing the dialog counts as a Cancel and not as a failure, so no error may be left
    // pending.
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(eq1().hasEstimates());
    EXPECT_TRUE(eq1().specification.isEmpty());
}

} // namespace
} // namespace zolvin
