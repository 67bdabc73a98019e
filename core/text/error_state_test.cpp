// error_state_test.cpp: the pending error, its messages, display rules and math faults.
#include "core/text/error_state.h"

#include "core/app/program_state.h"
#include "core/text/math_faults.h"
#include "core/text/na.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

// Every test starts with no error, no program running and a fresh log.
class ErrorStateTest : public ::testing::Test {
protected:
    // The pending error and the log state outlive a single test, and setErrorCode ignores a new
    // error while one is pending, so anything left over from an earlier test would hide the errors
    // this one sets.
    void SetUp() override
    {
        clearError();
        programState().programRunning = false;
        // reset() leaves the maximum alone, so it is put back separately. With 1, the first
        // counted error already reaches the limit.
        ErrorLog::setMaximum(1);
        // Forgets the log's window pointer before the loop below closes the windows, so a later
        // append opens a new window rather than writing to a closed one.
        ErrorLog::reset();
        platform::scriptedQuestions().clearAsked();
        for (platform::TextWindow* window : platform::textWindows())
            platform::closeTextWindow(window);
    }
    // The plain TEST cases further down share the same process-wide state without this fixture, so
    // it is left clean for them too.
    void TearDown() override
    {
        clearError();
        programState().programRunning = false;
        ErrorLog::setMaximum(1);
        ErrorLog::reset();
    }
};

TEST_F(ErrorStateTest, MessagesAreComposedFromSubjectTextDetailAndContext)
{
    struct Case {
        int code;
        const char* subject;
        const char* detail;
        const char* context;
        const char* expected;
    };
    // Code 512 lies in the internal range: the number moves into the detail ("512 abc") and the
    // text of errInternal is used. Code 200 takes the same path as errNoObject. The number is
    // followed by a blank even when the detail is empty, hence the trailing blank after 200 and
    // 500. ARCSIN shows two blanks because one is added after the subject and the table text
    // begins with its own. With no text, subject, detail or context, 12345 falls back to "Error"
    // and the number.
    const Case cases[] = {
        {7, "", "", "SMPL 1990", "Range error in SMPL in \"SMPL 1990\""},
        {17, "X", "Y", "", "X is an illegal or reserved name Y"},
        {512, "", "abc", "", "Internal Error 512 abc"},
        {200, "", "", "", "Internal Error 200 "},
        {500, "", "", "", "Internal Error 500 "},
        {68, "ARCSIN", "", "", "ARCSIN  function given an out of range argument"},
        {12345, "", "", "", "Error 12345"},
        // A text ending in a blank is completed by the detail, without a second blank.
        {450, "", "LOG(X)*C(3)", "",
         "Regressors specified by list contains coefficients. Specify by explicit equation, "
         "i.e. Y=C(1)+C(2)*X, or correct error in LOG(X)*C(3)"},
        {22, "", "MACRO", "", "Workfile not loaded can not activate MACRO"},
    };
    for (const Case& c : cases) {
        // Must come before the two setters: a pending error would make setErrorWithCStrings do
        // nothing, and clearError also empties the context.
        clearError();
        setErrorContext(vstring(c.context));
        setErrorWithCStrings(c.code, c.subject, c.detail);
        EXPECT_EQ(errorMessageText().toStdString(), c.expected) << "code " << c.code;
    }
}

TEST_F(ErrorStateTest, TheFirstErrorSetIsKeptAndSilentStopHasNoMessage)
{
    setErrorWithCStrings(errSampleRange, "A", "B");
    setErrorCode(errOutOfMemory);
    setErrorWithCStrings(errSyntax, "C", "D");
    EXPECT_EQ(errorCode(), 7);
    EXPECT_EQ(errorSubject().toStdString(), "A");
    clearError();
    setErrorCode(errSilent);
    EXPECT_TRUE(errorMessageText().isEmpty());
    vstring taken;
    // The answer depends on the pending code, not on the text, so a silent stop is taken with an
    // empty message and still cleared.
    EXPECT_TRUE(takeErrorMessage(taken));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(takeErrorMessage(taken));
}

TEST_F(ErrorStateTest, DetailsAppendOnlyWhileAnErrorIsPending)
{
    appendErrorDetailText("ignored");
    EXPECT_TRUE(errorDetail().isEmpty());
    setErrorCode(errSyntax);
    appendErrorDetailText("first");
    // The first append fills the empty detail without a blank; this one adds a blank and then the
    // quoted name.
    appendErrorDetailInName(vstring("EQ1"));
    EXPECT_EQ(errorDetail().toStdString(), "first in \"EQ1\"");
}

TEST_F(ErrorStateTest, HolderRestoresTheSavedErrorOrKeepsANewOne)
{
    setErrorContext(vstring("LS Y C"));
    setErrorWithCStrings(errNearSingular, "M", "");
    {
        // The constructor saves the error and clears the state, context included. That is why the
        // new error below is accepted at first, and why the destructor, which uses forceError, has
        // to put the context back as well.
        GlobalErrorHolder holder;
        EXPECT_FALSE(errorPending());
        setErrorCode(errOutOfMemory); // raised while held: replaced by the saved one
    }
    EXPECT_EQ(errorCode(), 15);
    EXPECT_EQ(errorSubject().toStdString(), "M");
    EXPECT_EQ(errorContext().toStdString(), "LS Y C");
    clearError();
    {
        // With a saved code of 0 the destructor returns early, so error 66 raised inside the scope
        // survives it.
        GlobalErrorHolder holder;  // nothing saved
        setErrorCode(errDivisionByZero);
    }
    EXPECT_EQ(errorCode(), 66);
}

TEST_F(ErrorStateTest, DroppingKeepsUserBreakAndOutOfMemoryAndTheContext)
{
    struct Case {
        int code;      // pending before the drop (0: none)
        bool dropped;  // the answer: no error pending afterwards
    };
    const Case cases[] = {
        {errNone, true},       {errDivisionByZero, true}, {errObjectNotFound, true},
        {errUserBreak, false}, {errOutOfMemory, false},
    };
    for (const Case& c : cases) {
        clearError();
        setErrorContext(vstring("EQUATION E.LS Y C X"));
        if (c.code != errNone)
            setErrorWithCStrings(c.code, "SUBJECT", "detail");
        // volatile keeps the division from being worked out at compile time, so the processor flag
        // is really raised.
        volatile double zero = 0;
        volatile double result = 1.0 / zero;  // raises the division flag
        (void)result;
        EXPECT_EQ(dropRecoverableError(), c.dropped) << "code " << c.code;
        EXPECT_EQ(errorCode(), c.dropped ? errNone : c.code) << "code " << c.code;
        // The command's context stays either way: a later error still names it.
        EXPECT_EQ(errorContext().toStdString(), "EQUATION E.LS Y C X") << "code " << c.code;
        // A kept error returns before the floating-point flags are cleared, so the flag check at
        // the end of the loop applies to dropped errors alone. The clearError of the next round
        // removes the flag.
        if (!c.dropped) {
            EXPECT_EQ(errorSubject().toStdString(), "SUBJECT");
            continue;
        }
        EXPECT_TRUE(errorSubject().isEmpty());
        EXPECT_TRUE(errorDetail().isEmpty());
        EXPECT_EQ(checkFloatingPointFlags(), 0) << "code " << c.code;
    }
}

TEST_F(ErrorStateTest, InteractiveErrorsAreShownInABoxByLength)
{
    // With no program running shouldStop is true whatever the count, so each message that is not
    // silent reaches the box.
    setErrorWithCStrings(errSampleRange, "", "");
    showPendingError();
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].templateName, "ErrorBox");
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text, "Range error in SMPL");
    EXPECT_FALSE(errorPending());

    // A detail of 110 characters with blanks makes a message above 120.
    std::string longDetail;
    for (int i = 0; i < 22; ++i)
        longDetail += "word ";
    // The message has 19 characters of text, a blank and 110 of detail, 130 in all. Its words are
    // too short for wrapping to add anything, so 130 is compared with 120.
    setErrorWithCStrings(errSampleRange, "", longDetail.c_str());
    showPendingError();
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 2u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[1].templateName, "BigErrorBox");

    setErrorCode(errSilent);
    showPendingError();
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 2u);
    EXPECT_FALSE(errorPending());
}

TEST_F(ErrorStateTest, ErrorBoxOffPutsTheMessageOnTheStatusLine)
{
    // The fixture does not reset this switch, so the test turns it on again itself.
    setErrorBoxEnabled(false);
    setErrorCode(errDivisionByZero);
    showPendingError();
    setErrorBoxEnabled(true);
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(platform::statusText(), "Division by zero");
}

TEST_F(ErrorStateTest, ErrorBoxOffNamesTheBatchLine)
{
    setErrorBoxEnabled(false);
    // The batch line is likewise outside the fixture's reset. Any number above 0 puts the "line N:
    // " prefix on the status text.
    platform::setBatchInputLine(12);
    setErrorCode(errDivisionByZero);
    showPendingError();
    EXPECT_EQ(platform::statusText(), "line 12: Division by zero");
    // Outside batch input (line 0) the message stands alone.
    platform::setBatchInputLine(0);
    setErrorCode(errDivisionByZero);
    showPendingError();
    setErrorBoxEnabled(true);
    EXPECT_EQ(platform::statusText(), "Division by zero");
}

TEST_F(ErrorStateTest, ARunningProgramLogsUntilItsMaximumThenStops)
{
    programState().programRunning = true;
    ErrorLog::setMaximum(3);
    ErrorLog::reset();
    // Counts 1 and 2 stay below the maximum of 3, so these errors go to the log window and neither
    // a box nor a stop code follows.
    for (int i = 1; i <= 2; ++i) {
        setErrorCode(errSyntax);
        showPendingError();
        EXPECT_EQ(ErrorLog::stopCode(), 0) << "error " << i;
    }
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    auto windows = platform::textWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->title, "ERRORS.LOG");
    EXPECT_EQ(windows[0]->text, "Syntax error\r\nSyntax error\r\n");

    // The error is counted before the stop rule is tested, so this one makes the count 3, reaches
    // the maximum and sets stop code 14.
    setErrorCode(errSyntax);
    showPendingError();
    EXPECT_EQ(ErrorLog::stopCode(), 14);
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 1u);

    // A fatal error stops at once, and a silent stop is not counted.
    ErrorLog::reset();
    // The reset above matters here: shouldStop is also true while a stop code is set, and the
    // silent code would then replace it.
    setErrorCode(errSilent);
    showPendingError();
    EXPECT_EQ(ErrorLog::count(), 0u);
    EXPECT_EQ(ErrorLog::stopCode(), 0);
    setErrorCode(errOutOfMemory);
    showPendingError();
    EXPECT_EQ(ErrorLog::stopCode(), errOutOfMemory);
}

TEST_F(ErrorStateTest, MaximumOneMakesNoLogWindow)
{
    // The maximum is still 1 from SetUp. append counts the error but returns before opening a
    // window, and a count of 1 already stops the program.
    programState().programRunning = true;
    ErrorLog::reset();
    setErrorCode(errSyntax);
    showPendingError();
    EXPECT_TRUE(platform::textWindows().empty());
    EXPECT_EQ(ErrorLog::stopCode(), 14);
}

TEST_F(ErrorStateTest, EncryptedProgramLinesHideTheirText)
{
    // The context is compared as an exact text; on a match the message is built from the code
    // alone.
    setErrorContext(vstring("Encrypted program line"));
    setErrorCode(errSyntax);
    showPendingError();
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text, "Error 14 in encrypted program");
}

TEST(WrapErrorText, BreaksLongRunsAfterASeparatorNearTheWidth)
{
    // 100 characters of path: "\\dir1234567\\" repeated; lower-case letters
    // are 1 unit, digits 1.15, so 41 units are reached within the fourth part.
    std::string path;
    while (path.size() < 100)
        path += "\\dir1234567";
    path.resize(100);
    // Each 11-character part measures 12.05 units, so three make 36.15 and the fourth passes 41
    // after its first digit, at 38 characters. The search then goes back to the backslash at index
    // 33, and the first line holds 34 characters.
    const std::string wrapped = wrapErrorText(vstring(path.c_str())).toStdString();
    const std::size_t firstBreak = wrapped.find('\r');
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_EQ(wrapped[firstBreak - 1], '\\');
    EXPECT_GT(firstBreak, 25u);
    EXPECT_LE(firstBreak, 42u);
    std::string unwrapped;
    for (char c : wrapped)
        if (c != '\r')
            unwrapped += c;
    EXPECT_EQ(unwrapped, path);

    // Ordinary words are never broken, and blanks stay as they are.
    const char* words = "The quick  brown fox";
    EXPECT_EQ(wrapErrorText(vstring(words)).toStdString(), words);
}

TEST(WrapErrorText, BreaksAfterTheMeasuredCharactersWithoutASeparator)
{
    const std::string run(60, 'a');  // 41 units are reached after 41 characters
    const std::string wrapped = wrapErrorText(vstring(run.c_str())).toStdString();
    // A remainder of fewer than two characters is not split off: a run of 42 would stay whole,
    // while here 19 are left for a second line.
    EXPECT_EQ(wrapped, std::string(41, 'a') + "\r" + std::string(19, 'a'));
}

TEST_F(ErrorStateTest, LongMessagesKeepTheirReason)
{
    // A file name of 2,000 characters, the reason after it: the composed
    // message, the wrapped box text and what the box shows keep all of it.
    std::string path;
    while (path.size() < 2000)
        path += "/folder1234";
    path.resize(2000);
    const std::string reason = "No such file or directory";
    const std::string expected = "Unable to open file " + path + ": " + reason;
    setErrorWithText(errUnableToOpenFile, vstring(), vstring(path + ": " + reason));
    EXPECT_EQ(errorMessageText().toStdString(), expected);

    std::string unwrapped;
    for (char c : wrapErrorText(errorMessageText()).toStdString())
        if (c != '\r')
            unwrapped += c;
    EXPECT_EQ(unwrapped, expected);

    showPendingError();
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    const platform::Question& shown = platform::scriptedQuestions().asked()[0];
    EXPECT_EQ(shown.templateName, "BigErrorBox");
    std::string text;
    for (char c : shown.text)
        if (c != '\r')
            text += c;
    EXPECT_EQ(text, expected);
}

TEST(MathFaults, OutOfRangeArgumentsSetTheirErrors)
{
    struct Case {
        const char* what;
        // The calls are stored as functions so that each runs after the clearError of its own
        // round, not while the table is built.
        double (*call)();
        int code;
        const char* subject;
    };
    const Case cases[] = {
        {"sqrt(-1)", [] { return checkedSqrt(-1); }, 67, ""},
        {"log(0)", [] { return checkedLog(0); }, 64, ""},
        {"pow(-8,1/3)", [] { return checkedPow(-8, 1.0 / 3); }, 471, ""},
        {"asin(2)", [] { return checkedAsin(2); }, 68, "ARCSIN"},
        {"acos(-2)", [] { return checkedAcos(-2); }, 68, "ARCCOS"},
        {"pow(0,-1)", [] { return checkedPow(0, -1); }, 68, "^"},
        {"exp(1000)", [] { return checkedExp(1000); }, 60, ""},
    };
    for (const Case& c : cases) {
        clearError();
        EXPECT_TRUE(isNA(c.call())) << c.what;
        EXPECT_EQ(errorCode(), c.code) << c.what;
        EXPECT_EQ(errorSubject().toStdString(), c.subject) << c.what;
    }
    clearError();
}

TEST(MathFaults, NAInGivesNAOutSilentlyAndGoodArgumentsWork)
{
    clearError();
    EXPECT_TRUE(isNA(checkedSqrt(naValue)));
    EXPECT_TRUE(isNA(checkedLog(naValue)));
    EXPECT_TRUE(isNA(checkedPow(naValue, 0.5)));
    EXPECT_TRUE(isNA(checkedAsin(naValue)));
    EXPECT_FALSE(errorPending());
    // A negative base is accepted with a whole exponent, unlike the 1/3 power that gives error 471
    // above.
    EXPECT_DOUBLE_EQ(checkedPow(-8, 3), -512);
    EXPECT_DOUBLE_EQ(checkedSqrt(2.25), 1.5);
    EXPECT_EQ(checkedExp(-1000), 0.0);  // underflow gives 0
    EXPECT_FALSE(errorPending());
}

TEST(MathFaults, StickyFlagsBecomeErrors)
{
    clearError();
    volatile double zero = 0;
    volatile double result = 1.0 / zero;
    (void)result;
    EXPECT_EQ(checkFloatingPointFlags(), errDivisionByZero);
    // This clears the processor flags as well as the pending error, so the next check finds
    // nothing.
    clearError();
    EXPECT_EQ(checkFloatingPointFlags(), 0);
}

} // namespace
} // namespace zolvin
