// command_interpreter_test.cpp: tests of the keyword dispatcher and the option helpers.
#include "command/command_interpreter.h"

#include "command/command_table.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/testing/text_testing.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// What a handler saw of its record.
struct Seen {
    // The flag starts at -1 because a handler can be given 0, as READ is, so an untouched record
    // stays distinguishable from one filled by a call.
    int calls = 0;
    int flag = -1;
    std::string keyword;
    std::string option0;
    std::string rawOption0;
    std::string arguments;
    std::string rawArguments;
    std::string line;
};

// Handlers, the pending error, program state and status text outlive a single test, so the fixture
// clears them on both sides: SetUp guards against what ran before, and TearDown leaves nothing for
// whatever runs next.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Installed handlers capture locals of the test body by reference. Those locals are gone
        // once the body returns, so every slot must be emptied before another command can reach
        // it.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        // An error left pending would make the next executeCommandText return false without
        // calling its handler, and the failure would appear in an unrelated test.
        clearError();
        programState() = ProgramState{};
        dialogState() = DialogState{};
        outputSettings() = OutputSettings{};
        clearProgramExitRequest();
        // shownMessages() reads this list, so clearing it is what starts a new count of messages.
        platform::scriptedQuestions().clearAsked();
        platform::setStatusText("");
        platform::takeBreakRequest();
        // The prompt in AskForArguments also refers to a local of its test and must not outlive
        // it.
        installArgumentPrompt(nullptr);
    }

    // Installs a handler that records what it was given.
    void record(CommandHandlerId id, Seen &seen)
    {
        // The lambda keeps a reference to the caller's Seen, which must therefore live as long as
        // the handler may run. The texts are copied out because the interpreter record belongs to
        // the running command, and the checks come after it has ended. Installing for the same id
        // again replaces the earlier handler.
        installCommandHandler(id, [&seen](CommandInterpreter &interpreter, int flag) {
            ++seen.calls;
            seen.flag = flag;
            seen.keyword = interpreter.keyword.toStdString();
            seen.option0 = interpreter.options[0].toStdString();
            seen.rawOption0 = interpreter.rawOptions[0].toStdString();
            seen.arguments = interpreter.arguments.toStdString();
            seen.rawArguments = interpreter.rawArguments.toStdString();
            seen.line = interpreter.line.toStdString();
        });
    }

    // The messages shown since the last reset, in order.
    static std::vector<std::string> shownMessages()
    {
        // The result is a copy, so a list taken earlier does not change when more messages are
        // shown or the questions are cleared.
        std::vector<std::string> messages;
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            messages.push_back(question.text);
        return messages;
    }
};

TEST_F(Dispatcher, SplitsKeywordOptionsAndArguments)
{
    Seen seen;
    record(CommandHandlerId::estimation, seen);
    // From "ls(h) y c x" the keyword is LS, the group gives the option h, and the rest gives the
    // arguments. Each piece except the keyword is checked twice, upper case for matching and as
    // typed, while the line itself stays untouched.
    EXPECT_TRUE(executeCommandText(vstring("ls(h) y c x")));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.keyword, "LS");
    EXPECT_EQ(seen.option0, "H");
    EXPECT_EQ(seen.rawOption0, "h");
    EXPECT_EQ(seen.arguments, "Y C X");
    EXPECT_EQ(seen.rawArguments, "y c x");
    EXPECT_EQ(seen.line, "ls(h) y c x");

    // A file name keeps its case, and one trailing line feed is cut.
    Seen opened;
    record(CommandHandlerId::open, opened);
    // The two blanks after OPEN separate the keyword and are dropped, but the blank inside "My
    // File.wf" belongs to the argument and stays.
    EXPECT_TRUE(executeCommandText(vstring("OPEN  Data/My File.wf\n")));
    EXPECT_EQ(opened.rawArguments, "Data/My File.wf");
    EXPECT_EQ(opened.arguments, "DATA/MY FILE.WF");
}

// In each word the part before the first "::" keeps its typed case and everything after it is
// upper case. So "a::b::c" gives "a::B::C", while "Data/x.db", having no colons, becomes
// "DATA/X.DB". Quotes hold a database name with blanks together as one word.
TEST(CommandArguments, DatabasesBeforeTheColonsKeepTheirCaseAndNamesAreUpperCase)
{
    const struct {
        const char *typed;
        const char *expected;
    } cases[] = {
        {"ex::x* t/Ex.zdb::q*", "ex::X* t/Ex.zdb::Q*"},
        {"gdp  Data/Macro.zdb::gdp ::cpi", "GDP  Data/Macro.zdb::GDP ::CPI"},
        {"\"My Data/Us Macro.zdb\"::m1 x", "\"My Data/Us Macro.zdb\"::M1 X"},
        {"a::b::c", "a::B::C"},
        {"Data/x.db", "DATA/X.DB"},
        {"", ""},
    };
    for (const auto &each : cases) {
        CommandInterpreter interpreter;
        // The two fields are filled by hand with the same text in two cases, the state a typed
        // command has, so no dispatcher is needed here.
        interpreter.rawArguments.assign(vstring(each.typed));
        interpreter.arguments.assignUpperCase(each.typed);
        EXPECT_EQ(interpreter.argumentsWithDatabasesAsTyped().toStdString(), each.expected)
            << each.typed;
    }
    // Arguments a prompt replaced are taken as they are.
    CommandInterpreter prompted;
    // The raw text "x" no longer corresponds to the arguments, so there is no typed spelling to
    // restore and MACRO keeps its upper case.
    prompted.rawArguments.assign(vstring("x"));
    prompted.arguments.assign(vstring("MACRO::X Y"));
    EXPECT_EQ(prompted.argumentsWithDatabasesAsTyped().toStdString(), "MACRO::X Y");
}

TEST_F(Dispatcher, KeywordsMatchWholeAndInAnyCase)
{
    Seen seen;
    record(CommandHandlerId::estimation, seen);
    EXPECT_TRUE(executeCommandText(vstring("Ls y c")));
    EXPECT_EQ(seen.keyword, "LS");
    // LSQ is longer than LS and L is shorter, so neither extending nor abbreviating a keyword
    // finds it. The questions are cleared on each pass so that the size check counts the message
    // of this text alone.
    for (const char *text : {"LSQ y c", "L y", "KERNEL x", "1X", "YES", "ZZ"}) {
        platform::scriptedQuestions().clearAsked();
        EXPECT_FALSE(executeCommandText(vstring(text))) << text;
        ASSERT_EQ(shownMessages().size(), 1u) << text;
        EXPECT_NE(shownMessages()[0].find("Illegal command"), std::string::npos) << text;
    }
    // The count is still the one from "Ls y c": none of the refused texts reached the handler.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(shownMessages()[0], "ZZ Illegal command");
}

TEST_F(Dispatcher, SharedHandlersGetTheirKeywordAndFlag)
{
    Seen deleted, rewritten, done;
    record(CommandHandlerId::deleteObjects, deleted);
    record(CommandHandlerId::readWrite, rewritten);
    record(CommandHandlerId::doProcedure, done);
    executeCommandText(vstring("d x"));
    EXPECT_EQ(deleted.keyword, "D");
    executeCommandText(vstring("delete x"));
    EXPECT_EQ(deleted.keyword, "DELETE");
    EXPECT_EQ(deleted.calls, 2);
    executeCommandText(vstring("write f.txt x"));
    // READ and WRITE share one handler and differ only in the flag, 1 for WRITE and 0 for READ.
    EXPECT_EQ(rewritten.flag, 1);
    executeCommandText(vstring("read f.txt x"));
    EXPECT_EQ(rewritten.flag, 0);
    // DO_ reaches the object commands as DO, told apart by its flag.
    executeCommandText(vstring("do_ eq1.ls"));
    EXPECT_EQ(done.keyword, "DO");
    EXPECT_EQ(done.flag, 1);
    executeCommandText(vstring("do eq1.ls"));
    EXPECT_EQ(done.flag, 0);
}

TEST_F(Dispatcher, TooManyOptionsFailBeforeTheHandler)
{
    Seen seen;
    record(CommandHandlerId::estimation, seen);
    // Builds "ls(1,2,...,21) y c", one item more than the option group accepts.
    std::string text = "ls(";
    for (int item = 1; item <= 21; ++item)
        text += (item > 1 ? "," : "") + std::to_string(item);
    text += ") y c";
    EXPECT_FALSE(executeCommandText(vstring(text)));
    EXPECT_EQ(seen.calls, 0);
    ASSERT_EQ(shownMessages().size(), 1u);
    // rfind with position 0 tests for a prefix, so the message may go on after these words.
    EXPECT_EQ(shownMessages()[0].rfind("Too many arguments", 0), 0u);

    // Twenty items fit.
    text = "ls(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,t=20) y";
    // Nineteen numbers and "t=20" make twenty items; an option with a value counts as one.
    EXPECT_TRUE(executeCommandText(vstring(text)));
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(Dispatcher, ErrorsAreShownOnceWithTheCommandAsContextInPrograms)
{
    // The handler only sets the error. Showing it, counting it and clearing it is left to the
    // dispatcher, which the checks below rely on.
    installCommandHandler(CommandHandlerId::genr, [](CommandInterpreter &, int) {
        setErrorWithCStrings(errSyntax, nullptr, nullptr);
    });
    // The count is compared with its value beforehand, so errors shown by earlier tests do not
    // matter.
    const unsigned before = shownCommandErrorCount();
    EXPECT_FALSE(executeCommandText(vstring("genr x = (")));
    EXPECT_EQ(shownCommandErrorCount(), before + 1);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Syntax error"});

    programState().programRunning = true;
    EXPECT_FALSE(executeCommandText(vstring("genr x = (")));
    // The first message is still in the list, hence back(). The context is the command in upper
    // case, added only because a program is now marked as running.
    EXPECT_EQ(shownMessages().back(), "Syntax error in \"GENR X = (\"");

    // A secret never reaches the context.
    EXPECT_FALSE(executeCommandText(vstring("dbpassword mySecret")));
    EXPECT_EQ(shownMessages().back(),
              "DBPASSWORD is not available in this version in \"DBPASSWORD ****\"");
}

TEST_F(Dispatcher, PendingErrorOrEmptyTextRunsNothing)
{
    Seen seen;
    record(CommandHandlerId::estimation, seen);
    // An empty text counts as success and shows nothing, unlike an unknown keyword.
    EXPECT_TRUE(executeCommandText(vstring()));
    EXPECT_TRUE(shownMessages().empty());
    // With an error already pending the command is dropped: the old error is shown and cleared,
    // and LS never starts. The next command would then run normally.
    setErrorCode(errIllegalCommand);
    EXPECT_FALSE(executeCommandText(vstring("ls y c")));
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(shownMessages().size(), 1u);
    EXPECT_FALSE(errorPending());
}

TEST_F(Dispatcher, NestedCommandsKeepTheOuterRecord)
{
    Seen inner;
    record(CommandHandlerId::genr, inner);
    std::string outerArgumentsAfter;
    // This handler starts another command while its own is running, so the dispatcher must use a
    // separate record for the inner one and return to the outer one afterwards.
    installCommandHandler(CommandHandlerId::run, [&](CommandInterpreter &interpreter, int) {
        EXPECT_EQ(activeCommandInterpreter(), &interpreter);
        EXPECT_TRUE(programState().commandInProgress);
        executeCommandText(vstring("genr y = 1"));
        // The inner command must restore the flag to what it found rather than switch it off,
        // since the outer command has not finished.
        EXPECT_TRUE(programState().commandInProgress);
        outerArgumentsAfter = interpreter.arguments.toStdString();
    });
    EXPECT_TRUE(executeCommandText(vstring("run prog a b")));
    EXPECT_EQ(inner.arguments, "Y = 1");
    EXPECT_EQ(outerArgumentsAfter, "PROG A B");
    EXPECT_FALSE(programState().commandInProgress);
    EXPECT_EQ(activeCommandInterpreter(), nullptr);
}

TEST_F(Dispatcher, EveryCommandRunsUnderTheWaitCursor)
{
    std::vector<int> depths;
    // Each handler notes the nesting depth of the wait cursor: RUN sees 1, and GENR started inside
    // it sees 2.
    installCommandHandler(CommandHandlerId::genr, [&](CommandInterpreter &, int) {
        depths.push_back(platform::busyCursor().depth());
    });
    installCommandHandler(CommandHandlerId::run, [&](CommandInterpreter &, int) {
        depths.push_back(platform::busyCursor().depth());
        executeCommandText(vstring("genr y = 1"));
        throw std::bad_alloc(); // the cursor comes back however the command ends
    });
    // The exception does not leave executeCommandText; it comes back as false, with the depth at 0
    // and the arrow restored.
    EXPECT_FALSE(executeCommandText(vstring("run prog")));
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(platform::busyCursor().depth(), 0);
    EXPECT_EQ(platform::cursorShape(), platform::CursorShape::arrow);
    clearError();
}

TEST_F(Dispatcher, UserBreakDuringACommandIsError1)
{
    // The handler sets no error and returns normally, so the failure can only come from the
    // dispatcher noticing the break request.
    installCommandHandler(CommandHandlerId::sort, [](CommandInterpreter &, int) {
        platform::requestBreak(); // Ctrl-C arrives while the command works
    });
    EXPECT_FALSE(executeCommandText(vstring("sort x")));
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"User Break"});
}

TEST_F(Dispatcher, ExceptionsEscapingAHandlerFailTheCommandAndTheNextOneRuns)
{
    Seen after;
    record(CommandHandlerId::genr, after);
    struct Case {
        const char *keyword;
        std::function<void()> body;
        // Compared with find() == 0, so it only has to be the start of the message shown.
        std::string message;
    };
    // The oversized vector throws std::length_error rather than std::bad_alloc, which is why its
    // message differs from the first case. The last case asks for 100000 x 100000 = 10,000,000,000
    // elements.
    const std::vector<Case> cases = {
        {"sort", [] { throw std::bad_alloc(); }, "Out of memory"},
        // A std::vector asked for more elements than it can hold.
        {"sort", [] { std::vector<double>(std::size_t{1} << 62); }, "Internal Error"},
        // The error the handler set before the exception is the one shown.
        {"sort",
         [] {
             setErrorCode(errUserBreak);
             throw std::bad_alloc();
         },
         "User Break"},
        // A matrix whose storage cannot be had fails through the error state.
        {"sort", [] { Matrix huge(100000, 100000); }, "Out of memory"},
    };
    for (const Case &c : cases) {
        // Each pass replaces the SORT handler. Capturing c by reference is sound because it refers
        // to an element of cases, which outlives the loop.
        installCommandHandler(CommandHandlerId::sort,
                              [&c](CommandInterpreter &, int) { c.body(); });
        platform::scriptedQuestions().clearAsked();
        EXPECT_FALSE(executeCommandText(vstring(c.keyword)));
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0].find(c.message), 0u) << shownMessages()[0];
        EXPECT_FALSE(errorPending());
        EXPECT_FALSE(programState().commandInProgress);
        EXPECT_EQ(activeCommandInterpreter(), nullptr);
        // A good command after each failure shows that neither an error nor a stale record blocks
        // the dispatcher.
        EXPECT_TRUE(executeCommandText(vstring("genr y = 1")));
    }
    EXPECT_EQ(after.calls, static_cast<int>(cases.size()));
}

TEST_F(Dispatcher, ADialogEndedByAnExceptionIsNoLongerActive)
{
    installCommandHandler(CommandHandlerId::data, [](CommandInterpreter &, int) {
        (void)executeDialog([]() -> int { throw std::bad_alloc(); });
    });
    EXPECT_FALSE(executeCommandText(vstring("data x")));
    // The flag has to be dropped even when the dialog body leaves by an exception, not just when
    // it returns.
    EXPECT_FALSE(dialogState().dialogActive);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Out of memory"});
}

TEST_F(Dispatcher, CommandsOfMissingSubsystemsSayTheyAreNotAvailable)
{
    // SMPL is a known keyword with no handler installed, so it gets this message instead of
    // "Illegal command", which is for words not recognised at all.
    EXPECT_FALSE(executeCommandText(vstring("smpl 1 10")));
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"SMPL is not available in this version"});
}

TEST_F(Dispatcher, TicAndToc)
{
    EXPECT_TRUE(executeCommandText(vstring("tic")));
    EXPECT_TRUE(executeCommandText(vstring("toc")));
    const std::string status = platform::statusText();
    const std::string prefix = "Elapsed time in seconds = ";
    // An ASSERT, because the substr and stod below need the prefix to be there; a different status
    // text would make stod throw.
    ASSERT_EQ(status.rfind(prefix, 0), 0u) << status;
    const double seconds = std::stod(status.substr(prefix.size()));
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, 60.0);
}

TEST_F(Dispatcher, StatusLineShowsTheTextAsTyped)
{
    // Only the keyword and the blanks after it are removed; case and double quotes in the text
    // survive.
    EXPECT_TRUE(executeCommandText(vstring("STATUSLINE Hello World")));
    EXPECT_EQ(platform::statusText(), "Hello World");
    EXPECT_TRUE(executeCommandText(vstring("statusline  mixed Case \"quoted\"")));
    EXPECT_EQ(platform::statusText(), "mixed Case \"quoted\"");
    // The next command starts with an empty status line.
    EXPECT_TRUE(executeCommandText(vstring("tic")));
    EXPECT_EQ(platform::statusText(), "");
}

TEST_F(Dispatcher, PrintOnOnlyInPrograms)
{
    // Outside a program PON fails and leaves the setting off, whereas POFF is accepted both inside
    // and outside one.
    EXPECT_FALSE(executeCommandText(vstring("pon")));
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"PON can only be used in programs"});
    EXPECT_FALSE(outputSettings().printOn);
    EXPECT_TRUE(executeCommandText(vstring("poff")));

    programState().programRunning = true;
    EXPECT_TRUE(executeCommandText(vstring("pon")));
    EXPECT_TRUE(outputSettings().printOn);
    programState().programRunning = false;
    EXPECT_TRUE(executeCommandText(vstring("poff")));
    EXPECT_FALSE(outputSettings().printOn);
}

TEST_F(Dispatcher, ExitAsksTheProgramToEnd)
{
    EXPECT_FALSE(isProgramExitRequested());
    EXPECT_TRUE(executeCommandText(vstring("exit")));
    EXPECT_TRUE(isProgramExitRequested());
}

TEST_F(Dispatcher, RecordOptionServices)
{
    Seen seen;
    installCommandHandler(CommandHandlerId::show, [&](CommandInterpreter &interpreter, int) {
        // The option was typed as "p" but is looked up in the upper case copies. The value of "t =
        // 5" is "5", without the blanks around the equals sign.
        EXPECT_TRUE(interpreter.hasOption("P"));
        EXPECT_EQ(interpreter.getOptionValue('T'), "5");
        // Taking an option also removes it, so asking again, by either method, finds nothing.
        EXPECT_TRUE(interpreter.takeOption("P"));
        EXPECT_FALSE(interpreter.hasOption("P"));
        EXPECT_FALSE(interpreter.takeOption("P"));
        // These are the items as typed: "p" is still in slot 0 although P was taken above, and the
        // blanks inside "t = 5" are kept.
        vstring *items = interpreter.firstWordOptions();
        EXPECT_EQ(items[0], "p");
        EXPECT_EQ(items[1], "t = 5");
        // The count proves that the handler, and with it the checks inside it, really ran.
        ++seen.calls;
    });
    EXPECT_TRUE(executeCommandText(vstring("show(p, t = 5) x")));
    EXPECT_EQ(seen.calls, 1);
}

TEST(OptionHelpers, Cases)
{
    vstring options[optionSlotCount];
    // Empties every slot first so that nothing remains from the previous case. It does not check
    // the number of items, which must not exceed optionSlotCount.
    auto set = [&options](std::initializer_list<const char *> items) {
        for (vstring &option : options)
            option.clear();
        int slot = 0;
        for (const char *item : items)
            options[slot++] = item;
    };
    set({"T", "T=5"});
    EXPECT_EQ(getOptionValueOfLetter('T', options), "5"); // the first slot has no '='
    set({"P2"});
    // The word test needs the whole option to match, so "P2" is not P, while the letter test looks
    // only at how the option begins.
    EXPECT_FALSE(hasOptionWord("P", options));
    EXPECT_TRUE(hasOptionLetter('P', options));
    set({"X", "P"});
    EXPECT_TRUE(hasOptionWord("P", options));
    // A null option list is allowed and means that there are no options.
    EXPECT_FALSE(hasOptionWord("P", nullptr));
    set({"B= 12 "});
    EXPECT_EQ(getOptionValueOfLetter('B', options), "12");
    EXPECT_EQ(getOptionValueOfLetter('C', options), "");

    struct SignCase {
        const char *option;
        char letter;
        int sign;
    };
    // The sign is -1 or 1 when the letter is found and 0 when it is not. A plus may stand before
    // the minus, so "+-S" gives -1, but "--S" is not recognised and gives 0.
    const SignCase signs[] = {
        {"-S", 'S', -1}, {"+S", 'S', 1},  {"S", 'S', 1}, {"+-S", 'S', -1},
        {"-X", 'S', 0},  {"--S", 'S', 0}, {"", 'S', 0},
    };
    for (const SignCase &c : signs) {
        set({c.option});
        EXPECT_EQ(optionLetterSign(c.letter, options), c.sign) << c.option;
    }
}

TEST_F(Dispatcher, OptionSignOfATypedLowerCaseOption)
{
    // Zero is also the answer for an absent option, so -1 shows both that the handler ran and that
    // "-s" was matched against 'S'.
    int sign = 0;
    installCommandHandler(CommandHandlerId::seriesView, [&](CommandInterpreter &interpreter, int) {
        sign = optionLetterSign('S', interpreter.options);
    });
    executeCommandText(vstring("hist(-s) x"));
    EXPECT_EQ(sign, -1);
}

TEST_F(Dispatcher, DialogsOnlyWhileATypedCommandRuns)
{
    bool asked = false;
    // The question is put from inside the handler because a dialog needs a command in progress,
    // dialogs available and no program running. The steps below break one of these conditions at a
    // time.
    installCommandHandler(CommandHandlerId::data,
                          [&](CommandInterpreter &, int) { asked = shouldShowDialog(); });
    EXPECT_FALSE(shouldShowDialog()); // no command in progress
    executeCommandText(vstring("data x"));
    EXPECT_TRUE(asked);
    dialogState().dialogsAvailable = false;
    executeCommandText(vstring("data x"));
    EXPECT_FALSE(asked);
    dialogState().dialogsAvailable = true;
    programState().programRunning = true;
    executeCommandText(vstring("data x"));
    EXPECT_FALSE(asked);
}

TEST_F(Dispatcher, ExecuteDialogWithAnErrorPendingShowsNothing)
{
    bool ran = false;
    setErrorCode(errSyntax);
    // The result 2 comes from executeDialog itself, without calling the body. Once the error is
    // cleared, the body's own 1 is passed back.
    EXPECT_EQ(executeDialog([&] {
                  ran = true;
                  return 1;
              }),
              2);
    EXPECT_FALSE(ran);
    clearError();
    EXPECT_EQ(executeDialog([&] {
                  // Storing the flag instead of true checks two things at once: that the body ran,
                  // and that the dialog was marked active while it did.
                  ran = dialogState().dialogActive;
                  return 1;
              }),
              1);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dialogState().dialogActive);
}

TEST_F(Dispatcher, AskForArguments)
{
    // This local hides the fixture's record() for the rest of the test.
    CommandInterpreter record;
    // No prompt: a silent stop.
    EXPECT_EQ(askForArguments(record, "Show", 100, vstring()), 2);
    // Stopping without a prompt still leaves an error pending, the silent one, so that the calling
    // command ends.
    EXPECT_EQ(errorCode(), errSilent);
    clearError();

    std::string answer = "gdp(-1) m1";
    // The answer is captured by reference, so assigning it later changes what the installed prompt
    // replies.
    installArgumentPrompt([&](const char *templateName, int limit, vstring &text) {
        EXPECT_STREQ(templateName, "Series");
        EXPECT_EQ(limit, 100);
        text = vstring(std::string_view(answer));
        return 1;
    });
    EXPECT_EQ(askForArguments(record, "Series", 100, vstring()), 1);
    EXPECT_EQ(record.arguments, "GDP(-1) M1");
    EXPECT_FALSE(errorPending());
    answer = "  ";
    // The prompt still returns 1 here; it is the blank text that turns the reply into a cancel
    // with result 2 and the silent error.
    EXPECT_EQ(askForArguments(record, "Series", 100, vstring()), 2); // empty counts as cancel
    EXPECT_EQ(errorCode(), errSilent);
}

TEST(Redaction, SecretArgumentsAreHidden)
{
    EXPECT_EQ(redactSecrets(vstring("dbpassword s3cret")), "dbpassword ****");
    // Leading blanks, the spelling of the keyword and its option group are kept. Everything after
    // them becomes one blank and four asterisks, so not even the length of the argument shows.
    EXPECT_EQ(redactSecrets(vstring("  DBPassword(x)  s3cret ")), "  DBPassword(x) ****");
    // Without an argument there is nothing to hide, and no asterisks are added.
    EXPECT_EQ(redactSecrets(vstring("dbpassword")), "dbpassword");
    EXPECT_EQ(redactSecrets(vstring("db s3cret")), "db s3cret");
    EXPECT_TRUE(carriesSecret("dbpassword x"));
    EXPECT_FALSE(carriesSecret("dbpasswords x"));
    // CBOC's password option: its value alone is hidden, wherever it stands in the group.
    const struct {
        // The hidden value runs from the equals sign to the next comma or closing parenthesis,
        // blanks included, or to the end of the line if the group is not closed. "wx" is another
        // option, and "w=" after the group is an ordinary argument.
        const char *line;
        const char *shown;
    } cboc[] = {
        {"cboc(u=me,p=proj,w=secret) gdp", "cboc(u=me,p=proj,w=****) gdp"},
        {"CBOC(W=s3,B=1990) gdp", "CBOC(W=****,B=1990) gdp"},
        {"cboc( w = two words ,k) x", "cboc( w =****,k) x"},
        {"cboc(w=unclosed", "cboc(w=****"},
        {"cboc(u=me) w=notanoption", "cboc(u=me) w=notanoption"},
        {"cboc(wx,b=1) gdp", "cboc(wx,b=1) gdp"},
    };
    for (const auto &item : cboc)
        EXPECT_EQ(redactSecrets(vstring(item.line)), item.shown) << item.line;
    // For CBOC the keyword alone is not enough: the line counts as secret only when the group
    // holds the w option.
    EXPECT_TRUE(carriesSecret("cboc(w=x) gdp"));
    EXPECT_FALSE(carriesSecret("cboc(u=me) gdp"));
}

} // namespace
} // namespace zolvin
