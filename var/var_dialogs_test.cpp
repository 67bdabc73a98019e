// var_dialogs_test.cpp: the VAR's sheets and dialogs driven by scripts: the "VAR Specification"
// sheet and the Estimate loop over it, the "Impulse Responses" sheet, the "VAR Variance
// Decompositions" dialog and the "SVAR Options" sheet.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/model_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "model/model_services.h"
#include "output/text_object.h"
#include "platform/clock/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/property_sheet.h"
#include "series/series.h"
#include "var/imp_rsp.h"
#include "var/imp_rsp_dialogs.h"
#include "var/johansen_spec.h"
#include "var/svar/svar_handler.h"
#include "var/svar/svar_results.h"
#include "var/svar/svar_sheet.h"
#include "var/var_estimate_loop.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "var/var_spec_sheet.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::Dialog;
using platform::DialogScript;

// Case folding goes through vstring, the program's own text type, so expected and actual texts are
// folded by the same rules.
std::string upper(std::string text)
{
    return vstring(std::string_view(text)).upperCased().toStdString();
}

// The words of a text, upper-cased, joined by one blank.
std::string words(const std::string &text)
{
    // Extraction splits at any white space, so line ends and repeated blanks vanish: " c  y3 "
    // becomes "C Y3". Comparisons through this helper therefore can't see spacing or case.
    std::istringstream in(upper(text));
    std::string joined;
    for (std::string word; in >> word;)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

std::string controlText(const Dialog &dialog, int id)
{
    // A dynamic_cast of a null pointer is null again, so the one test below covers both an unknown
    // id and a window that is no Control.
    auto *item = dynamic_cast<platform::Control *>(dialog.control(id));
    return item ? item->text() : std::string("<none>");
}

// An id the dialog doesn't have counts as not visible. An expectation of false therefore holds for
// a hidden control and for a missing one alike.
bool visible(const Dialog &dialog, int id)
{
    const platform::Window *item = dialog.control(id);
    return item && item->isVisible();
}

// As with visible, a missing control answers false. This looks at the enabled state alone, so a
// hidden control can still answer true.
bool enabled(const Dialog &dialog, int id)
{
    const platform::Window *item = dialog.control(id);
    return item && item->isEnabled();
}

// Fixture for the dialog tests. SetUp builds a command session with a workfile and the series Y1
// to Y3; a test then queues scripts by caption and runs a dialog, which plays them in place of a
// user. Button 1 is OK and 2 is Cancel, and the run functions return that number. Results are
// checked in the transfer record, in the VAR and in the error log.
class VarDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before the session and comes out after it, so the session has it for
        // its whole life. TearDown replaces it with null because the installed pointer refers to a
        // member of this fixture.
        platform::installClock(&clock);
        command_testing::installCommandSession();
        installObjectCommands();
        installEquationServices();
        installVarServices();
        installModelServices();
        // A failed assertion here leaves SetUp at once. GoogleTest then skips the test body but
        // still calls TearDown, which must cope with a half-built session.
        ASSERT_EQ(run("CREATE U 62"), 0);
        // The assertions inside loadFixture return from that function alone, so the lines below
        // still run; the recorded fatal failure is what keeps the test body from starting.
        loadFixture();
        setErrorBoxEnabled(false);
        // Emptied last, so that a stop code read by a test comes from that test and not from
        // creating the workfile or loading the series.
        ErrorLog::reset();
    }
    // Puts back the process-wide state that SetUp and the tests change, because the next test in
    // the same process starts from it.
    void TearDown() override
    {
        setErrorBoxEnabled(true);
        clearError();
        programState().programRunning = false;
        uninstallEquationServices();
        // The model services are taken back in two steps: the object family registered for
        // typeModel, then the hook.
        unregisterObjectFamily(typeModel);
        installModelHook(nullptr);
        command_testing::uninstallCommandSession();
        platform::installClock(nullptr);
        // Repeated after the uninstalling calls, so that an error raised by one of them doesn't
        // reach the next test.
        clearError();
    }

    // Gives 0 for success, else the code of the error the command showed, so that a failed
    // EXPECT_EQ(run(...), 0) prints the code.
    static int run(const std::string &text)
    {
        if (executeCommandText(vstring(std::string_view(text))))
            return 0;
        return lastShownCommandErrorCode();
    }
    // Callers pass the name in upper case even where the command wrote it in lower case: "var
    // v1.ls" is looked up as "V1".
    static VAR *varNamed(const char *name)
    {
        return asVAR(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Reads the rows into three columns first and creates the series afterwards, so column 0
    // becomes Y1, column 1 Y2 and column 2 Y3. It returns void because the ASSERT macros need
    // that.
    static void loadFixture()
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                         "/var/testdata/var_estimation_fixture.csv");
        ASSERT_TRUE(in) << "fixture missing";
        std::string line;
        // The first line is read and dropped, so it isn't passed to std::stod, which throws on
        // text that isn't a number.
        std::getline(in, line);
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (auto &column : columns) {
                // The last field has no comma after it, so getline reads it to the end of the
                // line. Further columns in a row would be ignored.
                std::getline(fields, field, ',');
                column.push_back(std::stod(field));
            }
        }
        for (int v = 0; v < 3; ++v) {
            const std::string name = "Y" + std::to_string(v + 1);
            ASSERT_EQ(run("series " + name), 0);
            auto *made = dynamic_cast<series *>(
                currentWorkfile()->findObject(vstring(std::string_view(name)), 0, false));
            ASSERT_NE(made, nullptr);
            // The values are written straight into the series' storage, with observations counted
            // from 0. The file's row count drives the loop, so the rows have to fit the 62
            // observations of the workfile.
            for (std::size_t obs = 0; obs < columns[v].size(); ++obs)
                *made->elementAddress(0, static_cast<int>(obs)) = columns[v][obs];
        }
    }
    // Estimates three equations with lags 1 to 2 and hands out the workfile's own object, not a
    // copy; edits by a test change that object. EXPECT stands in place of ASSERT because the
    // function returns a value.
    VAR &estimated()
    {
        EXPECT_EQ(run("var v1.ls 1 2 y1 y2 y3"), 0);
        VAR *var = varNamed("V1");
        EXPECT_NE(var, nullptr);
        return *var;
    }
    // The returned script is still open, so steps can be chained or added later. Several scripts
    // under one caption are played one per run, in the order in which they were requested.
    static DialogScript &script(const char *caption)
    {
        return platform::scriptedDialogs().script(caption);
    }
    // The list of runs grows over the whole test, so a caller that wants the runs of one step
    // takes the count before and after and subtracts.
    static int runsOf(const char *caption)
    {
        int count = 0;
        for (const auto &done : platform::scriptedDialogs().runs())
            count += done.templateName == caption ? 1 : 0;
        return count;
    }

    platform::TestClock clock{1700000000};
};

// --- "VAR Specification" ---

TEST_F(VarDialogs, SpecificationSheetPagesAndTheConstantOfTheExogenousList)
{
    VAR &var = estimated();
    VARSpecTransfer record;
    fillSpecificationRecord(var, var.specification(), record);
    EXPECT_EQ(words(record.exogenous), "C");

    // Page order and captions; a VAR's Cointegration and VEC Restrictions pages.
    std::vector<std::string> titles;
    std::string note, restrictionsHelp;
    // Starts as the opposite of the expected value, so the test also fails if the script's step is
    // not reached. The flags in the tests below are set up the same way where they are expected to
    // change.
    bool noteShown = false;
    std::vector<bool> trendEnabled;
    script("VAR Specification")
        .then([&](Dialog &sheet) {
            // The cast to a reference throws std::bad_cast if the dialog isn't a property sheet,
            // so no null test is needed.
            auto &pages = dynamic_cast<platform::PropertySheet &>(sheet);
            titles = pages.tabTitles();
        })
        .page(1)
        .then([&](Dialog &sheet) {
            note = controlText(sheet, 3190);
            noteShown = visible(sheet, 3190);
            // Pages count from 0, so this is Cointegration. 3159 to 3163 are the radios of the
            // five trend cases and 3164 is the edit for the number of relations, which makes the
            // six values checked below.
            for (int id = 3159; id <= 3164; ++id)
                trendEnabled.push_back(enabled(sheet, id));
        })
        .page(2)
        .then([&](Dialog &sheet) { restrictionsHelp = controlText(sheet, 3156); })
        .press(2);
    EXPECT_EQ(runVARSpecPropertySheet(nullptr, record, var), 2);
    EXPECT_EQ(titles, (std::vector<std::string>{"Basics", "Cointegration", "VEC Restrictions"}));
    EXPECT_EQ(note, "Options do not apply to Unrestricted VAR");
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(trendEnabled, std::vector<bool>(6, false));
    EXPECT_EQ(restrictionsHelp, "\r\n      Options do not apply to Unrestricted VARs");

    // VEC chosen on Basics reaches the other pages when they become active.
    bool noteShownForVec = true;
    std::vector<bool> vecEnabled;
    std::string vecHelp;
    script("VAR Specification")
        .check(704)
        .type(700, "y1 y2")
        .pageTitled("Cointegration")
        .then([&](Dialog &sheet) {
            noteShownForVec = visible(sheet, 3190);
            // The first and the last trend radio and the relations edit stand for the range 3159
            // to 3164.
            for (int id : {3159, 3163, 3164})
                vecEnabled.push_back(enabled(sheet, id));
        })
        .pageTitled("VEC Restrictions")
        .then([&](Dialog &sheet) {
            vecHelp = controlText(sheet, 3156);
            // 3158 is the box that imposes the restrictions and 3153 the edit for their text. The
            // edit is looked at before and after the box is checked.
            vecEnabled.push_back(enabled(sheet, 3158));
            vecEnabled.push_back(enabled(sheet, 3153)); // restrictions not imposed
        })
        .check(3158)
        .then([&](Dialog &sheet) { vecEnabled.push_back(enabled(sheet, 3153)); })
        .press(2);
    EXPECT_EQ(runVARSpecPropertySheet(nullptr, record, var), 2);
    EXPECT_FALSE(noteShownForVec);
    // In the order of collection: 3159, 3163, 3164 and 3158 enabled, 3153 disabled while 3158 is
    // unchecked, then 3153 enabled.
    EXPECT_EQ(vecEnabled, (std::vector<bool>{true, true, true, true, false, true}));
    // The help names the endogenous series typed on Basics.
    EXPECT_NE(vecHelp.find("B(r,1)*Y1 + B(r,2)*Y2"), std::string::npos) << vecHelp;

    // VAR and VEC switched on the Basics page: a VEC's list has no "C", a
    // VAR's exactly one, first.
    struct Case {
        const char *exogenous;
        std::vector<int> clicks; // 703 VAR, 704 VEC
        const char *expected;
    };
    // In the third case, each 704 takes the "C" out and each 703 puts it back, so three rounds
    // still end with one. "Y3 C" with a click on 703 moves the constant to the front, and "C C Y3"
    // loses its duplicate. A VEC whose list held only the constant ends up empty.
    const Case cases[] = {
        {"C Y3", {704}, "Y3"},
        {"C Y3", {704, 703}, "C Y3"},
        {"C Y3", {704, 703, 704, 703, 704, 703}, "C Y3"},
        {"Y3 C", {703}, "C Y3"},
        {"C C Y3", {703, 703}, "C Y3"},
        {"C", {704, 704}, ""},
    };
    for (const Case &c : cases) {
        // Filled anew for each case, so the sheet opens as a VAR each time whatever the clicks of
        // the case before chose.
        VARSpecTransfer edited;
        fillSpecificationRecord(var, var.specification(), edited);
        edited.exogenous = c.exogenous;
        DialogScript &steps = script("VAR Specification");
        for (int id : c.clicks)
            steps.check(id);
        steps.press(1);
        EXPECT_EQ(runVARSpecPropertySheet(nullptr, edited, var), 1) << c.exogenous;
        EXPECT_EQ(words(edited.exogenous), c.expected) << c.exogenous;
    }
}

TEST_F(VarDialogs, SpecificationSheetChecksAVecAndAsksAgain)
{
    VAR &var = estimated();
    // Copied into a string of its own, because the view refers to the text held by the VAR and
    // would follow a change that the last check is meant to catch.
    const std::string lags(var.lagText.view());

    // Relations outside 1 .. k - 1 and a single series: each refused with
    // its message and the sheet again with the entries kept; then OK.
    struct Case {
        const char *endogenous;
        const char *relations;
        int shown;
    };
    // With y1 and y2, k is 2 and 1 is the only number of relations accepted, so 0 and 2 lie just
    // outside; an empty entry is refused with the same code. y1 alone is refused even with 1
    // relation.
    const Case refused[] = {
        {"y1 y2", "0", errCointegrationCount},
        {"y1 y2", "2", errCointegrationCount},
        {"y1 y2", "", errCointegrationCount},
        {"y1", "1", errMessageInSubject},
    };
    VARSpecPropertySheet sheet;
    for (const Case &c : refused) {
        ErrorLog::reset();
        const int before = runsOf("VAR Specification");
        std::string endogenousAgain;
        // Two scripts per case: this one presses OK on the bad entries, and the next plays when
        // the sheet comes back, reads the endogenous list and cancels.
        script("VAR Specification")
            .check(704)
            .type(700, c.endogenous)
            .page(1)
            .type(3164, c.relations)
            .press(1);
        script("VAR Specification")
            .then([&](Dialog &again) { endogenousAgain = controlText(again, 700); })
            .press(2);
        VarSpecification asked = var.specification();
        // False comes from the Cancel in the second run; the refusal itself only brings the sheet
        // back.
        EXPECT_FALSE(sheet.ask(var, asked)) << c.endogenous << " r=" << c.relations;
        EXPECT_EQ(ErrorLog::stopCode(), c.shown) << c.endogenous << " r=" << c.relations;
        // One run for the refused OK and one for the sheet shown again.
        EXPECT_EQ(runsOf("VAR Specification") - before, 2);
        EXPECT_EQ(words(endogenousAgain), upper(c.endogenous));
        // The error has been shown and cleared by the time ask returns; its code stays readable in
        // the log alone.
        EXPECT_FALSE(errorPending());
    }

    // OK: texts upper-cased, the lags as typed, the trend codes of cases 1 .. 5.
    const int codes[5] = {3, 4, 0, 1, 2};
    for (int trendCase = 1; trendCase <= 5; ++trendCase) {
        script("VAR Specification")
            .check(704)
            .type(700, "y1 y2")
            .type(701, "y3")
            .type(705, "1 1")
            .page(1)
            .type(3164, "1")
            .check(3158 + trendCase)
            .page(2)
            .check(3158)
            .type(3153, "b(1,1)=1")
            .type(3154, "0")
            .press(1);
        VarSpecification asked = var.specification();
        ASSERT_TRUE(sheet.ask(var, asked)) << trendCase;
        EXPECT_EQ(asked.kind, 1);
        EXPECT_EQ(words(std::string(asked.endogenousText.view())), "Y1 Y2");
        // words upper-cases whatever it gets, so the check above can't tell the stored case.
        // Comparing the text with its own upper-cased form does.
        EXPECT_EQ(std::string(asked.endogenousText.view()),
                  upper(std::string(asked.endogenousText.view())));
        EXPECT_EQ(words(std::string(asked.exogenousText.view())), "Y3");
        EXPECT_EQ(std::string(asked.lagText.view()), "1 1");
        EXPECT_EQ(asked.trendCase, codes[trendCase - 1]) << trendCase;
        EXPECT_EQ(asked.cointCount, 1);
        ASSERT_TRUE(asked.vecSettings.has_value());
        EXPECT_EQ(asked.vecSettings->restrict, 1);
        EXPECT_EQ(asked.vecSettings->maxIterations, 0); // stored as typed
        // The restriction text keeps its lower case, unlike the series lists. value_or turns a
        // missing text into a failed comparison, not an exception.
        EXPECT_EQ(asked.vecSettings->restrictionText.value_or(""), "b(1,1)=1");
    }
    // The VAR itself is untouched by asking.
    EXPECT_EQ(var.kind, 0);
    EXPECT_EQ(std::string(var.lagText.view()), lags);
}

TEST_F(VarDialogs, EstimateLoopRunsTheSpecificationSheet)
{
    VAR &var = estimated();
    const int coefficients = var.coefficientCount;
    // The value is copied, not its address, so the later comparison doesn't depend on the matrix
    // staying in place.
    const double b = *var.coefficients->elementAddress(1, 2);

    // Two failing estimations (an unknown series, an unpaired lag), then Cancel.
    script("VAR Specification").type(700, "y1 nosuch").press(1);
    // Lags are given in pairs of first and last, so a single "1" can't be estimated, though the
    // sheet itself accepts it.
    script("VAR Specification").type(700, "y1 y2").type(705, "1").press(1);
    script("VAR Specification").press(2);
    // The loop runs the sheet three times: each failed estimation asks again, and the third
    // script's Cancel ends it with false.
    EXPECT_FALSE(runVarEstimateLoop(var, varSpecificationSheet()));
    EXPECT_NE(ErrorLog::stopCode(), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(var.equationCount, 3);
    EXPECT_EQ(var.coefficientCount, coefficients);
    // Compared exactly, since a failed estimation has to leave the coefficients alone; recomputing
    // them is not expected to happen.
    EXPECT_EQ(*var.coefficients->elementAddress(1, 2), b);

    // 31 endogenous names: 1114 after OK, the VAR as it was.
    std::string many;
    // The limit counts names, not different series, so repeating y1 is enough to reach it.
    for (int i = 0; i < 31; ++i)
        many += "y1 ";
    ErrorLog::reset();
    script("VAR Specification").type(700, many).press(1);
    EXPECT_FALSE(runVarEstimateLoop(var, varSpecificationSheet()));
    EXPECT_EQ(ErrorLog::stopCode(), errTooManyVarEndogenous);
    EXPECT_EQ(var.coefficientCount, coefficients);

    // A good specification: estimated.
    script("VAR Specification").type(700, "y1 y2").type(705, "1 1").press(1);
    EXPECT_TRUE(runVarEstimateLoop(var, varSpecificationSheet()));
    EXPECT_EQ(var.equationCount, 2);
    // Per equation: one lag of each of the two series, plus the constant.
    EXPECT_EQ(var.coefficientCount, 3);

    // LS(?) asks with the command's words; OK estimates them.
    script("VAR Specification").press(1);
    // The script changes nothing before OK, so what is estimated has to come from the command's
    // own words by way of the sheet.
    EXPECT_EQ(run("var v9.ls(?) 1 1 y1 y3"), 0);
    ASSERT_NE(varNamed("V9"), nullptr);
    EXPECT_EQ(varNamed("V9")->estimated, 1);
    EXPECT_EQ(words(std::string(varNamed("V9")->endogenousText.view())), "Y1 Y3");
}

TEST_F(VarDialogs, VecSpecificationReachesTheVarAndItsCointegrationSettings)
{
    VAR &var = estimated();
    script("VAR Specification")
        .check(704)
        .type(700, "y1 y2")
        .type(705, "1 1")
        .page(1)
        .type(3164, "1")
        .check(3162) // case 4: trend code 1
        .page(2)
        .type(3153, "b(1,1)=1")
        .type(3155, "0.001")
        .press(1);
    ASSERT_TRUE(runVarEstimateLoop(var, varSpecificationSheet()));
    EXPECT_EQ(var.kind, 1);
    EXPECT_EQ(var.trendCase, 1);
    ASSERT_NE(var.johansenSpec, nullptr);
    EXPECT_EQ(var.johansenSpec->trendCase, 1);
    // The script leaves 3158 unchecked, so the restrictions aren't imposed; their text is still
    // kept, as the next checks show.
    EXPECT_EQ(var.johansenSpec->restrict, 0);
    EXPECT_DOUBLE_EQ(var.johansenSpec->convergence, 0.001);
    ASSERT_NE(var.cointRestrictionText, nullptr);
    std::string kept;
    var.cointRestrictionText->copyTextTo(kept);
    EXPECT_EQ(kept, "b(1,1)=1");

    // The VEC's settings come back into the sheet; a restriction text longer
    // than the edit's capacity shows and reads back whole.
    std::string longText;
    // Each round adds 10 characters, so the text ends at exactly 3000.
    while (longText.size() < 3000)
        longText += "B(1,1)=1, ";
    ASSERT_TRUE(var.cointRestrictionText->setText(longText));
    VARSpecTransfer record;
    fillSpecificationRecord(var, var.specification(), record);
    EXPECT_EQ(record.vectorErrorCorrection, 1);
    // The radios count from 0 by case, so case 4 is at index 3, although its trend code is 1.
    EXPECT_EQ(record.trendRadio, (std::array<int, 5>{0, 0, 0, 1, 0}));
    EXPECT_EQ(record.restrictionText, longText);
    std::string shown;
    script("VAR Specification")
        .page(2)
        .then([&](Dialog &sheet) { shown = controlText(sheet, 3153); })
        .press(1);
    // OK without an edit still writes the controls back into the record, so a text cut short by
    // the edit would show up here.
    ASSERT_EQ(runVARSpecPropertySheet(nullptr, record, var), 1);
    EXPECT_EQ(shown, longText);
    EXPECT_EQ(record.restrictionText, longText);
}

// --- "Impulse Responses" and "VAR Variance Decompositions" ---

TEST_F(VarDialogs, ImpulseSheetFollowsTheVarAndItsStructuralResults)
{
    VAR &var = estimated();
    ImpRsp settings(var, 0);
    settings.owner = &var;

    // Without structural results: 2119 and 3114 disabled; 3104 hidden;
    // combined graphs disable the standard errors.
    bool structuralImpulse = true, structuralDecomp = true, analyticShown = true;
    bool errorsAfterCombined = true, monteCarloShown = false;
    ImpRspTransfer record;
    settings.fillImpulseDialog(record);
    script("Impulse Responses")
        .check(2113)
        .then([&](Dialog &sheet) { errorsAfterCombined = enabled(sheet, 2107); })
        .page(1)
        .then([&](Dialog &sheet) { structuralImpulse = enabled(sheet, 2119); })
        .press(2);
    EXPECT_EQ(runImpRspPropertySheet(nullptr, record, var, settings), 2);
    EXPECT_FALSE(structuralImpulse);
    EXPECT_FALSE(errorsAfterCombined);
    VDecompTransfer decomp;
    settings.fillDecompDialog(decomp);
    // This script has no button press; a dialog whose script runs out ends like Cancel, hence the
    // 2 expected below.
    script("VDecomp").then([&](Dialog &dialog) {
        structuralDecomp = enabled(dialog, 3114);
        analyticShown = visible(dialog, 3104);
        monteCarloShown = visible(dialog, 3105);
    });
    EXPECT_EQ(runVDecompDialog(decomp, var), 2);
    EXPECT_FALSE(structuralDecomp);
    EXPECT_FALSE(analyticShown);
    EXPECT_TRUE(monteCarloShown);

    // With them: impulses become numbers under the structural decomposition
    // and names again under Cholesky; entries that are no variable drop out.
    var.structuralResults = std::make_unique<SVARresults>(&var);
    // Set by hand, because no structural estimation is run here and the sheet needs results marked
    // as converged.
    var.structuralResults->convergenceStatus = svarConverged;
    struct Case {
        const char *typed;
        const char *asNumbers;
        const char *asNames;
    };
    // Y1 to Y3 are numbers 1 to 3. "y1 y3 x" loses x on the way to numbers. "2 5 1 0" already
    // consists of numbers and is left as typed; turning it into names drops 5 and 0, which fit no
    // variable, and keeps the order, giving Y2 Y1.
    const Case cases[] = {
        {"y1 y3 x", "1 3", "Y1 Y3"},
        {"y2", "2", "Y2"},
        {"2 5 1 0", "2 5 1 0", "Y2 Y1"},
    };
    for (const Case &c : cases) {
        std::string numbers, names;
        settings.fillImpulseDialog(record);
        // The list is on page 0 and the choice of decomposition on page 1, so the script goes back
        // to page 0 each time before reading what the switch did to the text.
        script("Impulse Responses")
            .type(2114, c.typed)
            .page(1)
            .check(2119)
            .page(0)
            .then([&](Dialog &sheet) { numbers = controlText(sheet, 2114); })
            .page(1)
            .check(2105)
            .page(0)
            .then([&](Dialog &sheet) { names = controlText(sheet, 2114); })
            .press(2);
        EXPECT_EQ(runImpRspPropertySheet(nullptr, record, var, settings), 2);
        EXPECT_EQ(words(numbers), c.asNumbers) << c.typed;
        EXPECT_EQ(words(names), c.asNames) << c.typed;
    }
}

TEST_F(VarDialogs, ImpulseSheetOfAVecHasNoStandardErrors)
{
    VAR &var = estimated();
    // Only the kind is switched, which is enough for the sheet to treat the object as a VEC
    // without estimating one. It is set back at the end, since the estimates are still those of a
    // VAR.
    var.kind = 1;
    ImpRsp settings(var, 0);
    ImpRspTransfer record;
    settings.fillImpulseDialog(record);
    EXPECT_EQ(record.stdErrorNone, 1);
    std::vector<bool> shown;
    std::string message;
    script("Impulse Responses").then([&](Dialog &sheet) {
        for (int id : {2121, 2107, 2108, 2109, 2110, 2122})
            shown.push_back(visible(sheet, id));
        // A hidden message is recorded as empty, so the comparison below checks its visibility as
        // well as its wording.
        message = visible(sheet, 2124) ? controlText(sheet, 2124) : "";
    });
    EXPECT_EQ(runImpRspPropertySheet(nullptr, record, var, settings), 2);
    EXPECT_EQ(shown, std::vector<bool>(6, false));
    EXPECT_EQ(message, "Impulse response standard errors are not available for VECs");
    var.kind = 0;
}

TEST_F(VarDialogs, DialogSettingsEqualThoseOfTheCommand)
{
    VAR &var = estimated();
    const vstring lists("Y1 Y2 Y3 @ Y1 Y2 Y3");
    ImpRsp typed(var, 0);
    typed.owner = &var;
    // Each option has its counterpart in the script further down: 10 is typed into 2100, M checks
    // 2112, SE=MC checks 2109 and REP=200 is typed into 2110.
    const std::vector<vstring> options{vstring("10"), vstring("M"), vstring("SE=MC"),
                                       vstring("REP=200")};
    ASSERT_EQ(typed.parseOptions(lists, options), 1);

    // The same through the sheet, asked at the terminal without options.
    ImpRsp asked(var, 0);
    asked.owner = &var;
    // Set to a different display beforehand, so that equality with the command's settings can only
    // come from the script's choice of 2112.
    asked.display = ImpRsp::displayTable;
    script("Impulse Responses")
        .type(2100, "10")
        .check(2112)
        .check(2109)
        .type(2110, "200")
        .type(2114, "y1 y2 y3")
        .type(2115, "y1 y2 y3")
        .press(1);
    programState().programRunning = false;
    // Empty lists and options make parseOptions ask through the sheet. It returns 1 to go on and 0
    // after Cancel.
    ASSERT_EQ(asked.parseOptions(vstring(), {}), 1) << errorMessageText().toStdString();
    EXPECT_EQ(asked.periods, typed.periods);
    EXPECT_EQ(asked.display, typed.display);
    EXPECT_EQ(asked.stdErrorKind, typed.stdErrorKind);
    EXPECT_EQ(asked.repetitions, typed.repetitions);
    EXPECT_EQ(asked.factorization, typed.factorization);
    EXPECT_EQ(asked.accumulate, typed.accumulate);
    EXPECT_EQ(words(std::string(asked.shocksText.view())),
              words(std::string(typed.shocksText.view())));

    // Cancel: 0 and no error.
    script("Impulse Responses").press(2);
    EXPECT_EQ(asked.parseOptions(vstring(), {}), 0);
    EXPECT_FALSE(errorPending());

    // The decomposition dialog: Monte Carlo, 50 repetitions, multiple graphs.
    ImpRsp decomposed(var, 1);
    decomposed.owner = &var;
    script("VDecomp").type(3101, "12").check(3105).type(3107, "50").check(3109).press(1);
    ASSERT_EQ(decomposed.parseOptions(vstring(), {}), 1) << errorMessageText().toStdString();
    EXPECT_EQ(decomposed.periods, 12);
    EXPECT_EQ(decomposed.stdErrorKind, 2);
    EXPECT_EQ(decomposed.repetitions, 50);
    EXPECT_EQ(decomposed.display, ImpRsp::displayMultipleGraphs);
    EXPECT_EQ(decomposed.factorization, 0);
}

// --- "SVAR Options" ---

TEST_F(VarDialogs, SvarSheetFormsAndWholeTexts)
{
    VAR &var = estimated();
    struct Case {
        int form;
        bool textShown, aEnabled, lrEnabled;
    };
    // Form 0 shows the text edit, form 1 enables 3307 and 3308 together, and form 2 enables 3309.
    // One flag therefore serves as the expected value for both controls of form 1.
    const Case cases[] = {
        {0, true, false, false}, {1, false, true, false}, {2, false, false, true}};
    for (const Case &c : cases) {
        SVARTransfer record;
        record.form = c.form;
        bool textShown = false, aEnabled = false, bEnabled = false, lrEnabled = false;
        script("SVAR Options").then([&](Dialog &sheet) {
            textShown = visible(sheet, 3301);
            // Both states are needed, because a hidden control may still be enabled.
            aEnabled = visible(sheet, 3307) && enabled(sheet, 3307);
            bEnabled = visible(sheet, 3308) && enabled(sheet, 3308);
            lrEnabled = visible(sheet, 3309) && enabled(sheet, 3309);
        });
        EXPECT_EQ(runSVARPropertySheet(nullptr, record, var), 2);
        EXPECT_EQ(textShown, c.textShown) << c.form;
        EXPECT_EQ(aEnabled, c.aEnabled) << c.form;
        EXPECT_EQ(bEnabled, c.aEnabled) << c.form;
        EXPECT_EQ(lrEnabled, c.lrEnabled) << c.form;
    }

    // The help of 3 variables.
    const std::string help = SVARhandler::makeRestrictionHelp(vstring("Y1 Y2 Y3"));
    EXPECT_NE(help.find("@e2 = C(2)*@e1 + C(3)*@u2"), std::string::npos);
    EXPECT_NE(help.find("@LR2(@u1) = 0"), std::string::npos);

    // 25 variables: a help text over 3600 characters shows and reads back whole;
    // the trace box and the implicit-form names change nothing.
    std::string names;
    for (int i = 1; i <= 25; ++i)
        names += "X" + std::to_string(i) + " ";
    SVARTransfer record;
    record.helpText = SVARhandler::makeRestrictionHelp(vstring(std::string_view(names)));
    // Guards the test itself: with a shorter help text, the round trip below would say nothing
    // about long ones.
    ASSERT_GT(record.helpText.size(), 3600u);
    record.maxIterations = "500";
    record.convergence = "1e-8";
    record.fixedStart = "0.1";
    // Copied once the fields are filled and before the sheet runs, so each field can be compared
    // with what went in. The numbers are kept as text, so "1e-8" must come back in the same
    // spelling.
    const SVARTransfer before = record;
    std::string shownHelp;
    script("SVAR Options")
        .then([&](Dialog &sheet) { shownHelp = controlText(sheet, 3302); })
        .type(3301, "@e1 = c(1)*@u1")
        .page(1)
        .check(3312)
        .type(3319, "AA")
        .type(3320, "BB")
        .press(1);
    ASSERT_EQ(runSVARPropertySheet(nullptr, record, var), 1);
    EXPECT_EQ(shownHelp, before.helpText);
    EXPECT_EQ(record.helpText, before.helpText);
    EXPECT_EQ(record.restrictionText, "@e1 = c(1)*@u1");
    EXPECT_EQ(record.form, 0);
    EXPECT_EQ(record.maxIterations, before.maxIterations);
    EXPECT_EQ(record.convergence, before.convergence);
    EXPECT_EQ(record.signNormalization, before.signNormalization);
    EXPECT_EQ(record.startKind, before.startKind);
    EXPECT_EQ(record.aName, before.aName);
    EXPECT_EQ(record.bName, before.bName);

    // Read back by the handler: the text and restriction type 3.
    SVARresults results(&var);
    SVARhandler handler(var, results);
    // Writes to two places: the restriction type goes into results, and the text goes into the VAR
    // that the handler was built with.
    handler.readDialogBuffer(record);
    EXPECT_EQ(results.restrictionType, svarShortRunText);
    ASSERT_NE(var.svarRestrictionText, nullptr);
    std::string stored;
    var.svarRestrictionText->copyTextTo(stored);
    EXPECT_EQ(stored, "@e1 = c(1)*@u1");
}

} // namespace
} // namespace zolvin
