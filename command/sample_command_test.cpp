// sample_command_test.cpp: SMPL on the workfile sample and on sample objects, its dialog and
// its IF conditions.
#include "command/sample_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The condition "NAME > number" over a series of the current workfile, in
// place of the expression compiler; any other text is a syntax error (14).
class GreaterThanCondition : public CompiledExpression {
public:
    // Splits the text at its first ">": "X > 0" gives the name "X" and the bound 0.0. The series
    // pointer and the bound stay in the object, so this must run before evaluateAt. Without a ">"
    // it sets errSyntax; a name that finds no series only makes it return false.
    bool compileWithSample(vstring &text, int, const vstring &) override
    {
        const std::string spec = text.trimmed().toStdString();
        const std::size_t op = spec.find('>');
        if (op == std::string::npos) {
            setErrorCode(errSyntax);
            return false;
        }
        // The part before the ">" still ends in a blank ("X "), hence the trim in the lookup
        // below.
        const vstring name(std::string_view(spec.substr(0, op)));
        values_ = currentWorkfile()->findSeries(name.trimmed(), false, true);
        bound_ = std::stod(spec.substr(op + 1));
        return values_ != nullptr;
    }
    // No lag, since evaluateAt reads no observation but the one it is asked for.
    int largestLag() const override { return 0; }
    bool bindData() override { return true; }
    bool evaluateStatistics() override { return true; }
    // Gives 1.0 or 0.0, or NA where the series is missing. The NA test comes first so that a
    // missing value is passed on as missing rather than compared with the bound.
    double evaluateAt(int obs) override
    {
        const double x = values_->storage()[obs];
        return isNA(x) ? naValue : static_cast<double>(x > bound_);
    }

private:
    series *values_ = nullptr; // the series compared
    double bound_ = 0;         // the number it must exceed
};

// Has the form setExpressionFactory takes. Each call makes a new condition, so no series pointer
// or bound carries over from an earlier compile.
std::unique_ptr<CompiledExpression> makeGreaterThanCondition()
{
    return std::make_unique<GreaterThanCondition>();
}

// An annual workfile 1980-2000 (21 observations) with the commands
// installed; dialogs can be shown unless a test says otherwise.
class SampleCommand : public ::testing::Test {
protected:
    // State is reset before anything is installed, so an error, message or prompt left by an
    // earlier test cannot reach this one. The commands under test work on the current workfile, so
    // wf is made current here.
    void SetUp() override
    {
        resetState();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installWorkfileCommands();
        wf = new workfile;
        setCurrentWorkfile(wf);
        // Observation indexes in these tests are the year minus 1980: 1980 is 0, 1990 is 10, 2000
        // is 20.
        ASSERT_TRUE(wf->create(freqAnnual, vstring("1980"), vstring("2000")));
    }
    // Handlers, hooks and services are shared by the whole process, so they are set back to null
    // here. That includes the expression factory, which a single test installs.
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        // Runs over the full range of ids instead of naming the handlers SetUp installed, so this
        // need not change when another command is added.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        setCommandInContextRunner(nullptr);
        setExpressionFactory(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setUniqueNameMaker(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        resetState();
    }
    static void resetState()
    {
        clearError();
        programState() = ProgramState{};
        dialogState() = DialogState{};
        platform::scriptedQuestions().clearAsked();
        // A prompt may be a lambda holding references to a test's local variables, so it must not
        // outlive that test, even when an ASSERT ends the test early.
        installArgumentPrompt(nullptr);
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // Reads the last entry of a log that is cleared only by resetState. After a command that shows
    // nothing, this still returns the message of an earlier one; it is empty when nothing has been
    // shown since the reset.
    static std::string lastShown()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        return asked.empty() ? std::string() : asked.back().text;
    }
    sample &current() const { return *wf->currentSample(); }
    // A sample object S named into the workfile, set from the text.
    sample *makeSampleObject(const char *name, const char *text) const
    {
        auto *made = new sample(-1, nullptr);
        // EXPECT is used because the ASSERT macros can only stand in functions returning void.
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        EXPECT_TRUE(made->parse(vstring(text), 0));
        return made;
    }

    workfile *wf = nullptr;
};

TEST_F(SampleCommand, SetsTheWorkfileSampleFromDatePairsAndKeywords)
{
    struct Case {
        const char *text;
        int first; // 0 is 1980
        int last;
        int included;
        const char *normalized;
    };
    // In the second row the pairs cover observations 1-2 and 10-20, so 2 + 11 = 13 are included
    // although first and last span 20. The normalized text puts two blanks between pairs. @LAST-2
    // is 20 - 2 = 18, which is 1998.
    const Case cases[] = {
        {"SMPL 1990 1995", 10, 15, 6, "1990 1995"},
        {"smpl 1981 1982 1990 2000", 1, 20, 13, "1981 1982  1990 2000"},
        {"SMPL @FIRST 1984", 0, 4, 5, "1980 1984"},
        {"SMPL @LAST-2 @LAST", 18, 20, 3, "1998 2000"},
        {"SMPL @ALL", 0, 20, 21, "1980 2000"},
    };
    for (const Case &c : cases) {
        // Cleared for each row; otherwise the flag set by one command would satisfy the check for
        // the next.
        wf->setModified(false);
        ASSERT_TRUE(run(c.text)) << c.text << ": " << lastShown();
        EXPECT_EQ(current().first(), c.first) << c.text;
        EXPECT_EQ(current().last(), c.last) << c.text;
        EXPECT_EQ(current().included(), c.included) << c.text;
        EXPECT_EQ(current().text().toStdString(), c.normalized) << c.text;
        EXPECT_TRUE(wf->isModified()) << c.text;
    }
    // A bad range leaves the sample as it was.
    ASSERT_TRUE(run("SMPL 1990 1995"));
    EXPECT_FALSE(run("SMPL 1995 1990"));
    EXPECT_EQ(lastShown(), "Range error in SMPL");
    EXPECT_FALSE(run("SMPL 1990 2010"));
    // Compares only the start of the message: rfind with position 0 can match nowhere else. The
    // year 2010 would be observation 30, past the last one, 20.
    EXPECT_EQ(lastShown().rfind("Attempt to set sample outside of workfile range.", 0), 0u);
    EXPECT_EQ(current().text().toStdString(), "1990 1995");
    EXPECT_EQ(current().included(), 6);
}

TEST_F(SampleCommand, ConditionsGoThroughTheExpressionService)
{
    auto *x = new series(vstring("X"), true, true);
    for (int obs = 0; obs < 21; ++obs)
        x->storage()[obs] = obs % 3 == 0 ? -1.0 : obs; // 1980, 1983, ... are negative
    // Without this, observation 11 would hold 11 and pass "X > 0", so its absence from the result
    // shows that an NA condition excludes.
    x->storage()[11] = naValue;                        // 1991 is missing

    // Without an expression compiler the condition cannot be read.
    EXPECT_FALSE(run("SMPL 1990 1999 IF X > 0"));
    EXPECT_EQ(lastShown(), "Sample condition is not available in this version");
    EXPECT_EQ(current().included(), 21);

    setExpressionFactory(makeGreaterThanCondition);
    ASSERT_TRUE(run("SMPL 1990 1999 IF X > 0")) << lastShown();
    // 1990..1999 are obs 10..19; excluded: 12, 15, 18 (multiples of 3) and 11 (NA).
    std::vector<int> included;
    // Collects the indexes themselves, because a count of 6 would not show which observations were
    // dropped.
    for (int obs = 0; obs < 21; ++obs)
        if (current().isIncluded(obs))
            included.push_back(obs);
    EXPECT_EQ(included, (std::vector<int>{10, 13, 14, 16, 17, 19}));
    EXPECT_EQ(current().text().toStdString(), "1990 1999 IF X > 0");
}

TEST_F(SampleCommand, SampleObjectsAreSetCopiedAndSetThemselves)
{
    sample *s1 = makeSampleObject("S1", "1985 1989");
    // SMPL with a sample object as the context changes that object only.
    ASSERT_TRUE(executeCommandInContext(vstring("SMPL 1990 1992"), s1));
    EXPECT_EQ(s1->first(), 10);
    EXPECT_EQ(s1->last(), 12);
    EXPECT_EQ(current().included(), 21);

    // The sample object's SET procedure runs SMPL on itself.
    int code = 120;
    // The outcome is read from the error state and from the sample's new range.
    s1->runCommand(code, std::span<const vstring>(), vstring("1993 1994"));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(s1->first(), 13);
    EXPECT_EQ(s1->last(), 14);

    // A sample name copies that sample into the workfile sample.
    ASSERT_TRUE(run("SMPL S1"));
    // S1 holds 1993-1994 from the SET step above, so this check depends on that step having run.
    EXPECT_EQ(current().first(), 13);
    EXPECT_EQ(current().last(), 14);
    EXPECT_FALSE(run("SMPL NOSUCH"));
    EXPECT_EQ(lastShown(), "NOSUCH is not defined");
}

TEST_F(SampleCommand, WithoutTextTheDialogAsksWhereItCan)
{
    // Gives the sample a known text, which the refused commands must leave alone and the first
    // prompt must offer.
    ASSERT_TRUE(run("SMPL 1990 1995"));
    programState().programRunning = true;
    EXPECT_FALSE(run("SMPL"));
    // Inside a program only the start of the message is checked; outside one, below, the whole
    // text must match.
    EXPECT_EQ(lastShown().rfind("Incomplete command in batch mode", 0), 0u);
    programState().programRunning = false;
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(run("SMPL"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_EQ(current().text().toStdString(), "1990 1995");

    // The dialog shows the target's text; its answer sets the target.
    dialogState().dialogsAvailable = true;
    // The prompt captures both variables by reference: it appends what it was offered to asked and
    // replies with whatever answer holds at that moment, so assigning answer sets the next reply.
    std::vector<std::string> asked;
    std::string answer = "1991 1992";
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        asked.push_back(std::string(templateName) + ": " + text.toStdString());
        text = vstring(std::string_view(answer));
        return static_cast<int>(answerOk);
    });
    ASSERT_TRUE(run("SMPL"));
    EXPECT_EQ(current().text().toStdString(), "1991 1992");

    // On a sample object whose "set workfile sample" box is checked, the
    // workfile sample becomes a copy of it.
    sample *s1 = makeSampleObject("S1", "1985 1989");
    s1->setOptionByte(0, 1);
    answer = "1996 1997";
    ASSERT_TRUE(executeCommandInContext(vstring("SMPL"), s1));
    EXPECT_EQ(s1->text().toStdString(), "1996 1997");
    EXPECT_EQ(current().text().toStdString(), "1996 1997");
    EXPECT_EQ(current().first(), 16);
    // Unchecked, only the object changes.
    s1->setOptionByte(0, 0);
    answer = "1981 1982";
    ASSERT_TRUE(executeCommandInContext(vstring("SMPL"), s1));
    EXPECT_EQ(s1->first(), 1);
    EXPECT_EQ(current().first(), 16);
    // The template is "Sample" for the workfile sample and "SampleOb" for a sample object. The
    // third entry offers 1996 1997, the text the previous answer gave S1.
    EXPECT_EQ(asked, (std::vector<std::string>{"Sample: 1990 1995", "SampleOb: 1985 1989",
                                               "SampleOb: 1996 1997"}));

    // Cancel changes nothing.
    installArgumentPrompt(
        [](const char *, int, vstring &) { return static_cast<int>(answerCancel); });
    EXPECT_FALSE(run("SMPL"));
    EXPECT_EQ(current().text().toStdString(), "1996 1997");
}

TEST_F(SampleCommand, NeedsAWorkfile)
{
    // Only the current pointer is cleared; the fixture keeps wf and still deletes it in TearDown.
    setCurrentWorkfile(nullptr);
    EXPECT_FALSE(run("SMPL 1990 1995"));
    EXPECT_EQ(lastShown(), "No workfile exists - Use NEW or OPEN to create or load a workfile.");
    // Made current again so that TearDown starts from the same state as in the other tests. The
    // checks above are EXPECTs, so this line is reached even when one fails.
    setCurrentWorkfile(wf);
}

} // namespace
} // namespace zolvin
