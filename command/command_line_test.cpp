// command_line_test.cpp: tests of line joining, classification, rewriting and line texts.
#include "command/command_line.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/program/program_variables.h"
#include "command/testing/fake_workfile.h"
#include "core/app/program_state.h"
#include "core/testing/text_testing.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

namespace zolvin {

namespace {

// A program text for line records.
class TestProgram final : public ProgramText {
public:
    // The text is moved in and kept by this object, while a LineRecord holds only a plain pointer
    // to the program. The TestProgram must therefore be declared before the records that use it
    // are read, and live as long as they are.
    explicit TestProgram(std::string text, bool encrypted = false)
        : text_(std::move(text)), encrypted_(encrypted)
    {
    }
    // Returns a view into text_, not a copy, so offsets such as textStart and textEnd index this
    // same string and stay valid while the object lives.
    std::string_view text() const override { return text_; }
    bool isEncrypted() const override { return encrypted_; }

private:
    std::string text_;
    bool encrypted_;
};

// Records every command the dispatcher runs and every statement, as text.
class CommandLines : public ::testing::Test {
protected:
    // Runs before each test. The state is cleared first because the error, the continued line, the
    // program state and the asked questions are global and outlast a single test.
    void SetUp() override
    {
        reset();
        // The handler ids run without gaps from 0 to commandHandlerCount - 1, so counting through
        // them replaces every handler and no real command can run during a test.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id),
                                  [this](CommandInterpreter &interpreter, int) {
                                      // Stores the line as the dispatcher hands it over, after
                                      // rewriting. A prefix added on the way, such as GENR or DO_,
                                      // is therefore visible to the tests.
                                      commands.push_back(interpreter.line.toStdString());
                                  });
        // Takes the place of compiling and evaluating: a statement is only noted by its text, so
        // even a meaningless one such as "foo" raises no error here.
        installStatementRunner([this](ExecutionHandler &, LineRecord &, const vstring &text) {
            statements.push_back(text.toStdString());
        });
    }
    void TearDown() override
    {
        // A null handler puts the default back. This has to happen before the fixture is
        // destroyed, because the recording lambdas hold its this pointer and would otherwise be
        // left in the global table.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        installStatementRunner(nullptr);
        reset();
    }
    // Called from both SetUp and TearDown, so a test neither inherits state from an earlier one
    // nor leaves any behind, even after a failed assertion.
    static void reset()
    {
        clearError();
        clearCommandLineContinuation();
        programState() = ProgramState{};
        platform::scriptedQuestions().clearAsked();
        platform::setStatusText("");
    }
    // Collects the texts of all questions asked since the last clearAsked, oldest first. Errors
    // reach the user this way, so the tests compare whole lists and thereby also catch an
    // unexpected extra message.
    static std::vector<std::string> shownMessages()
    {
        std::vector<std::string> messages;
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            messages.push_back(question.text);
        return messages;
    }

    std::vector<std::string> commands;
    std::vector<std::string> statements;
};

TEST_F(CommandLines, ContinuedLinesAreJoined)
{
    // A blank followed by an underscore at the end holds the line back. Nothing is dispatched
    // until a line without the mark arrives, which then runs the whole joined text once.
    RunCommandLine(vstring("ls y c _"));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(isCommandLineContinuing());
    RunCommandLine(vstring("x"));
    EXPECT_EQ(commands, std::vector<std::string>{"ls y c x"});
    EXPECT_FALSE(isCommandLineContinuing());

    // Without a blank before it the underscore is part of the line.
    RunCommandLine(vstring("ls y c_"));
    EXPECT_EQ(commands.back(), "ls y c_");

    // Several continuations, and a comment after the mark.
    RunCommandLine(vstring("  ls y _ ' the dependent variable"));
    RunCommandLine(vstring("c _"));
    RunCommandLine(vstring("x z  "));
    // The blanks around the whole command and the comment behind the mark are gone, while one
    // blank separates the joined parts.
    EXPECT_EQ(commands.back(), "ls y c x z");
}

// Joining grows the held text at its end only: 100,000 continued lines (and
// blanks around them) join to one command in time in proportion to their length.
TEST_F(CommandLines, ManyContinuedLinesJoinInOnePass)
{
    constexpr int lineCount = 100000;
    const auto start = std::chrono::steady_clock::now();
    RunCommandLine(vstring("ls y _"));
    for (int i = 0; i < lineCount; ++i)
        RunCommandLine(vstring(i % 2 == 0 ? "  x   _" : "z _"));
    RunCommandLine(vstring("w"));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(commands.size(), 1u);
    std::string expected = "ls y";
    // Only the underscore itself is lost from a typed line, so the other blanks survive. "ls y _",
    // "  x   _" and "z _" join to "ls y   x   z ": the three blanks before x are one from the
    // first line and two from the second.
    for (int i = 0; i < lineCount; ++i)
        expected += i % 2 == 0 ? "   x  " : " z"; // blanks inside the joined text stay
    expected += " w";
    EXPECT_EQ(commands.back(), expected);
    EXPECT_FALSE(isCommandLineContinuing());
    // The clock was stopped before the program part below, so the limit covers only the typed
    // lines. It is elapsed time, which a heavily loaded machine can stretch.
    EXPECT_LT(seconds.count(), 10.0); // seconds where the old joining took minutes

    // A program line continued 100,000 times reads back as one text the same way.
    std::string programText = "ls y _\n";
    for (int i = 0; i < lineCount; ++i)
        programText += "x _ ' note\n";
    programText += "w\n";
    const TestProgram program(programText);
    ExecutionHandler handler(ExecutionHandler::Form::program);
    LineRecord record;
    record.program = &program;
    record.textStart = 0;
    // The record spans only the first physical line, up to its newline. lineText has to see the
    // mark there and read on in the program text beyond textEnd.
    record.textEnd = static_cast<int>(programText.find('\n'));
    std::string joined = "ls y";
    for (int i = 0; i < lineCount; ++i)
        joined += " x";
    joined += " w";
    EXPECT_EQ(lineText(handler, record).toStdString(), joined);
}

TEST_F(CommandLines, BlankAndCommentLinesDoNothing)
{
    RunCommandLine(vstring(""));
    RunCommandLine(vstring("   "));
    RunCommandLine(vstring("' a comment"));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(CommandLines, ClassificationAndRewriting)
{
    // The kinds of these objects decide the cases below: the same form of assignment goes
    // different ways for a series, a group and a matrix. They are added in upper case and typed in
    // lower case, so the lookup must ignore case.
    FakeWorkfile workfile;
    workfile.add("X", typeSeries);
    workfile.add("G", typeGroup);
    workfile.add("M", typeMatrix);
    struct Case {
        const char *typed;
        const char *command;   // what reaches the dispatcher, or null
        const char *statement; // what reaches the statement runner, or null
    };
    // An assignment to a whole series or to a group element becomes GENR, but x(3) = 5 on a series
    // stays a statement. A type word without an object name gets NEW, whereas "matrix m" is a
    // statement. "eq1.ls" gets DO_, but "1eq.ls" does not, since a name cannot start with a digit.
    const Case cases[] = {
        {"x = y*2", "GENR x = y*2", nullptr},
        {"x(3) = 5", nullptr, "x(3) = 5"},
        {"g(1) = y", "GENR g(1) = y", nullptr},
        {"g = y", nullptr, "g = y"},
        {"m = 5", nullptr, "m = 5"},
        {"newname = 1", nullptr, "newname = 1"},
        {"eq1.ls y c x", "DO_ eq1.ls y c x", nullptr},
        {"1eq.ls y", nullptr, "1eq.ls y"},
        {"matrix", "NEW matrix", nullptr},
        {"matrix (3,3)", "NEW matrix (3,3)", nullptr},
        {"matrix(3, 3)", "NEW matrix(3, 3)", nullptr},
        {"matrix m", nullptr, "matrix m"},
        {"matrix(3,3) m", nullptr, "matrix(3,3) m"},
        {"Vector(2)   ", "NEW Vector(2)", nullptr},
        {"smpl 1 10", "smpl 1 10", nullptr},
        {"genr x = 1", "genr x = 1", nullptr},
        {"return", nullptr, "return"},
        {"exitloop", nullptr, "exitloop"},
        {"foo", nullptr, "foo"},
    };
    for (const Case &c : cases) {
        // Both lists grow with every line run, so they are emptied to let each case be compared on
        // its own.
        commands.clear();
        statements.clear();
        RunCommandLine(vstring(c.typed));
        // A null in the table becomes an empty list here. Each case therefore checks both that the
        // line took the expected route and that it did not also take the other one.
        EXPECT_EQ(commands,
                  c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(statements,
                  c.statement ? std::vector<std::string>{c.statement} : std::vector<std::string>{})
            << c.typed;
        EXPECT_TRUE(shownMessages().empty()) << c.typed;
    }
}

TEST_F(CommandLines, AssignmentToANameWithoutAWorkfileIsAStatement)
{
    // The same text becomes GENR when x is known to be a series. Without a workfile there is no
    // type to go by, so it reaches the statement runner unchanged.
    RunCommandLine(vstring("x = y*2"));
    EXPECT_EQ(statements, std::vector<std::string>{"x = y*2"});
}

TEST_F(CommandLines, FlowOfControlFromTheCommandLine)
{
    // These words are refused in either case of letters, while "return" and "exitloop" are passed
    // on as statements in the classification test.
    for (const char *typed : {"FOR !i = 1 TO 3", "if x > 1 then", "while 1", "call sub(1)",
                              "include other.prg", "subroutine s", "stop"}) {
        // Cleared for each word so that exactly one message is expected every time, not a growing
        // list.
        platform::scriptedQuestions().clearAsked();
        RunCommandLine(vstring(typed));
        EXPECT_EQ(
            shownMessages(),
            std::vector<std::string>{"Flow of control statement executed from the command line"})
            << typed;
    }
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(statements.empty());
}

TEST_F(CommandLines, APendingErrorIsShownAndTheLineDropped)
{
    // The error is set before the line is typed. RunCommandLine must report it and give up, even
    // though "smpl 1 10" by itself is a valid command that would reach the dispatcher.
    setErrorCode(errSyntax);
    RunCommandLine(vstring("smpl 1 10"));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Syntax error"});
}

TEST_F(CommandLines, DefaultStatementRunnerCompilesAndEvaluates)
{
    // Removes the recording runner for this test, so its results are seen only through the
    // messages. TearDown makes the same call again, which does no harm.
    installStatementRunner(nullptr);
    RunCommandLine(vstring("foo bar"));
    RunCommandLine(vstring("1x"));
    RunCommandLine(vstring("scalar s = (1"));
    // Five lines give four messages, as the blank one adds none. Each failure also has to be
    // cleared once shown, or the next line would be dropped with the old error instead of giving
    // its own.
    RunCommandLine(vstring(""));
    // This line compiles, unlike the ones before it, and fails only when evaluated, because no
    // workfile is open to hold the scalar.
    RunCommandLine(vstring("scalar s = 1"));
    EXPECT_EQ(shownMessages(),
              (std::vector<std::string>{"FOO is not defined or is an illegal command",
                                        "1X is not defined or is an illegal command",
                                        "Unmatched parenthesis",
                                        "No workfile exists - Use NEW or OPEN to create or "
                                        "load a workfile."}));
}

TEST_F(CommandLines, CommandLinesAreSubstitutedOnlyInPrograms)
{
    ExecutionHandler handler(ExecutionHandler::Form::program);
    assignStringVariable(handler, "%first", vstring("1"));
    assignStringVariable(handler, "%last", vstring("10"));
    handler.currentLineText = "smpl %first {%last}";
    LineRecord record;
    record.kind = lineCommand;
    // With the kind already settled the line is not classified again, so what reaches the handler
    // differs from currentLineText only by substitution.
    record.classified = true;
    handler.lines.push_back(std::move(record));
    runHandlerLines(handler);
    EXPECT_EQ(commands, std::vector<std::string>{"smpl %first {%last}"});

    commands.clear();
    // The same record is run a second time with only this flag changed. Now both the bare %first
    // and the braced {%last} are replaced, giving "smpl 1 10".
    programState().programRunning = true;
    runHandlerLines(handler);
    EXPECT_EQ(commands, std::vector<std::string>{"smpl 1 10"});
}

TEST_F(CommandLines, LinesWithMarksAreClassifiedAgain)
{
    ExecutionHandler handler(ExecutionHandler::Form::program);
    programState().programRunning = true;
    LineRecord record;
    record.kind = lineStatement;
    // The first word comes from a variable, so the kind found on one run may be wrong on the next.
    // This flag makes every run classify the line afresh, whatever kind it holds.
    record.reclassify = true;
    handler.lines.push_back(std::move(record));
    handler.currentLineText = "{%cmd} x";
    assignStringVariable(handler, "%cmd", vstring("show"));
    runHandlerLines(handler);
    // With %cmd as "show" the line is a command and is dispatched with its marks substituted. With
    // "m" it is no command word, so it goes to the statement runner, which receives the text with
    // its marks still in place.
    assignStringVariable(handler, "%cmd", vstring("m"));
    runHandlerLines(handler);
    EXPECT_EQ(commands, std::vector<std::string>{"show x"});
    EXPECT_EQ(statements, std::vector<std::string>{"{%cmd} x"});
}

TEST_F(CommandLines, ALineThatNowGeneratesASeriesDropsItsStatementTree)
{
    FakeWorkfile workfile;
    workfile.add("X", typeSeries);
    ExecutionHandler handler(ExecutionHandler::Form::program);
    LineRecord record;
    record.kind = lineStatement;
    record.classified = true;
    record.reclassify = true;
    // An empty statement node serves as the compiled tree; the test looks only at whether it is
    // still there after each classification.
    record.tree = std::make_unique<Node>(nodeEmptyStatement, nullptr);
    assignStringVariable(handler, "%t", vstring("m"));
    classifyAndRewrite(handler, record, vstring("{%t} = 1"));
    EXPECT_EQ(record.kind, lineStatement);
    EXPECT_NE(record.tree, nullptr);
    // The text passed in is the same both times; only %t changes. "m" is not in the workfile, so
    // the line stays a statement and keeps its tree. "x" is a series, so it becomes GENR and the
    // tree compiled for the statement must go.
    assignStringVariable(handler, "%t", vstring("x"));
    classifyAndRewrite(handler, record, vstring("{%t} = 1"));
    EXPECT_EQ(record.kind, lineCommand);
    EXPECT_EQ(record.prefix, prefixGenr);
    EXPECT_EQ(record.tree, nullptr);
}

TEST_F(CommandLines, SubstitutionMarks)
{
    struct Case {
        const char *text;
        bool strict;
        bool marked;
    };
    // Without strict only braces count as marks. With strict a % or ! inside a word counts too, as
    // in x%i or a!i, but one that begins a word, as in !i or %s, is an ordinary variable and does
    // not.
    const Case cases[] = {
        {"{%x} = 1", false, true}, {"y = a{%i}", false, true}, {"x%i = 1", false, false},
        {"x%i = 1", true, true},   {"!i = 1", true, false},    {"y = !i + %s", true, false},
        {"y = a!i", true, true},   {"ls y c x", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasSubstitutionMarks(c.text, c.strict), c.marked) << c.text;
}

TEST_F(CommandLines, ProgramLineTextsJoinContinuationsAndDropComments)
{
    // Covers both line endings and a comment after the mark. Unlike typed lines, program lines
    // lose their leading blanks when joined, so "   x z _" adds just " x z".
    const TestProgram program("ls y c _ ' dependent first\r\n   x z _\n  w 'last\nshow x\n");
    ExecutionHandler handler(ExecutionHandler::Form::program);
    LineRecord record;
    record.program = &program;
    record.textStart = 0;
    record.textEnd = static_cast<int>(program.text().find('\n'));
    handler.lines.push_back(std::move(record));
    EXPECT_EQ(lineText(handler, handler.lines.back()), "ls y c x z w");

    LineRecord last;
    last.program = &program;
    last.textStart = static_cast<int>(program.text().find("show"));
    // The offset of the final newline, so the record ends right after "show x". This record is not
    // in the handler's list, which lineText does not require.
    last.textEnd = static_cast<int>(program.text().size()) - 1;
    EXPECT_EQ(lineText(handler, last), "show x");
}

TEST_F(CommandLines, DisplayTexts)
{
    ExecutionHandler handler(ExecutionHandler::Form::program);
    assignStringVariable(handler, "%s", vstring("gdp"));
    handler.lines.push_back(LineRecord{});

    struct Case {
        const char *line;
        const char *shown;
    };
    // In the first case the cut falls after "=": the left part is shown as typed in upper case,
    // the right part is substituted and trimmed, giving "GENR Y =" and "GDP + GDP". An undefined
    // variable leaves the whole line unsubstituted, with its blanks kept.
    const Case cases[] = {
        // The substituted part loses its blanks at both ends.
        {"genr y = %s + {%s}", "GENR Y =GDP + GDP"},
        {"%s.ls y(%s) c", "%S.LS Y(GDP) C"}, // the part before the cut is not substituted
        {"show x", "SHOW X"},
        {"dbpassword Top%Secret", "DBPASSWORD ****"},
        {"genr y = {!nothere}", "GENR Y = {!NOTHERE}"},
    };
    for (const Case &c : cases) {
        handler.currentLineText = c.line;
        EXPECT_EQ(lineDisplayText(handler, 0), c.shown) << c.line;
        // Substitution can fail while a display text is made, as for {!nothere}. That failure must
        // not leak out, or merely showing a line would stop the run.
        EXPECT_FALSE(errorPending()) << c.line;
    }

    // A pending error is kept as it was.
    setErrorWithCStrings(errSyntax, "KEEP", nullptr);
    handler.currentLineText = "genr y = {!nothere}";
    // The returned text does not matter here. The call fails inside, and both the code and the
    // subject of the earlier error must survive that.
    lineDisplayText(handler, 0);
    EXPECT_EQ(errorCode(), 14);
    EXPECT_EQ(errorSubject(), "KEEP");
    clearError();

    const TestProgram secret("genr x = 1\n", true);
    // currentLineText still holds the previous case, yet neither it nor the program text may be
    // shown once the record belongs to an encrypted program.
    handler.lines[0].program = &secret;
    handler.lines[0].textEnd = 10;
    EXPECT_EQ(lineDisplayText(handler, 0), "Encrypted program line");
}

TEST_F(CommandLines, SecretLinesAreRecognisedAcrossContinuations)
{
    EXPECT_TRUE(typedLineCarriesSecret(vstring("dbpassword pw")));
    EXPECT_FALSE(typedLineCarriesSecret(vstring("show x")));
    RunCommandLine(vstring("dbpassword _"));
    // "pw" alone says nothing; it counts as secret only because the held line starts with
    // dbpassword. The question must be asked before the line is run, since running it ends the
    // continuation and the same text is then harmless.
    EXPECT_TRUE(typedLineCarriesSecret(vstring("pw")));
    RunCommandLine(vstring("pw"));
    EXPECT_FALSE(typedLineCarriesSecret(vstring("pw")));
    EXPECT_EQ(commands, std::vector<std::string>{"dbpassword pw"});
}

} // namespace
} // namespace zolvin
