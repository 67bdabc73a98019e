// program_engine_test.cpp: programs built from text and run through the execution handler: the
// statement reader, preparation and linking, loops and branches, subroutines with their
// arguments and LOCAL scopes, the error log, and the program files under tests/programs/.
#include "command/program/program_engine.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/command_table.h"
#include "command/group_commands.h"
#include "command/name_lookup.h"
#include "command/program/program_variables.h"
#include "command/program/statement_reader.h"
#include "command/program/subroutines.h"
#include "command/testing/installed_services.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

using command_testing::CurrentWorkfileNames;

// Real workfiles, series and groups, the formula engine, and the program
// engine; STATUSLINE records its text, GENR sets a series (made when
// missing) to the value of its formula at the first observation, DELETE
// deletes one object of the current workfile by name.
class ProgramEngine : public ::testing::Test {
protected:
    // Installs the real services first and then the three command handlers the programs here rely
    // on: STATUSLINE, GENR and DELETE. The STATUSLINE handler captures this fixture and the name
    // lookup gets a pointer to `names_`, so TearDown must take both out again before the fixture
    // is destroyed.
    void SetUp() override
    {
        resetState();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installWorkfileCommands();
        installGroupCommands();
        installWorkfileNameLookup(&names_);
        installProgramEngine();
        installCommandHandler(CommandHandlerId::statusLine,
                              [this](CommandInterpreter &record, int) {
                                  // The raw arguments keep the case the program was written in,
                                  // which is why the tests expect "before" and "hello" in lower
                                  // case while names in error messages are upper case.
                                  output.push_back(record.rawArguments.toStdString());
                                  // The hook runs after the text is recorded, so a hook that
                                  // closes the workfile or asks for a break still leaves its line
                                  // in `output`.
                                  if (onStatusLine)
                                      onStatusLine();
                              });
        installCommandHandler(CommandHandlerId::genr, generate);
        installCommandHandler(CommandHandlerId::deleteObjects, [](CommandInterpreter &record, int) {
            if (requireWorkfile() == 0)
                (void)currentWorkfile()->objects()->deleteByName(record.arguments.trimmed(), 0,
                                                                 true);
        });
    }
    void TearDown() override
    {
        // Workfiles go first, while the services and the `destroyed` hook they may need on
        // destruction are still installed; the hooks and services are removed below.
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        // Clears the whole handler table, not just the three set in SetUp. The STATUSLINE lambda
        // holds `this`, which would dangle once this test object is gone.
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        installWorkfileNameLookup(nullptr);
        installProgramHook(nullptr);
        workfileHooks().destroyed = nullptr;
        command_testing::uninstallWorkfileAndExpressionServices();
        resetState();
    }
    // Runs at both ends of a test, because the error state, the program state, the asked
    // questions, the text windows and a pending break request are all global. A break left over
    // from one test would otherwise end a loop in the next.
    static void resetState()
    {
        clearError();
        programState() = ProgramState{};
        // Error boxes count as asked questions, and `messages()` reads them back, so old ones must
        // go before a run whose messages are compared.
        platform::scriptedQuestions().clearAsked();
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        (void)platform::takeBreakRequest();
        setErrorBoxEnabled(true);
    }

    // GENR NAME = FORMULA, as far as these programs use it.
    static void generate(CommandInterpreter &record, int)
    {
        const vstring text = record.arguments;
        // Positions count from 1 and 0 means not found. In "X = 1" the sign is at 3: `left(2)`
        // gives "X " and `mid(4)` gives " 1", both trimmed afterwards.
        const int equals = text.findChar('=');
        if (requireWorkfile() != 0 || equals == 0) {
            setErrorCode(errSyntax);
            return;
        }
        const vstring name = text.left(equals - 1).trimmed();
        // The formula is evaluated before the target is looked up or made. A failing formula
        // therefore leaves no new series behind, and "T = T + 5" reads the old value of T before
        // it is overwritten.
        const double value = evaluateScalarExpression(text.mid(equals + 1).trimmed());
        if (errorPending())
            return;
        object *found = currentWorkfile()->findObject(name, 0, false);
        auto *target = dynamic_cast<series *>(found);
        // An object of that name that is not a series is an error, not something to replace. When
        // nothing is found both pointers are null, and the code goes on to make the series.
        if (found && !target) {
            setErrorWithText(errTypeMismatch, name, vstring("is not a series"));
            return;
        }
        if (!target)
            target = new series(name, true, true);
        // The value was computed once as a scalar, so the whole series gets the same number. That
        // is what lets `valueOf` judge a series by its first observation.
        for (int obs = 0; obs < target->rowCount(); ++obs)
            target->storage()[obs] = value;
    }

    // Runs the program text; true when no error was shown.
    bool run(const std::string &text, int maximumErrors = 1, const char *arguments = "")
    {
        // The name is given in upper case because `ProgramSource` keeps it as passed. With the
        // default maximum of 1 error, the first error ends the run, so tests that need the program
        // to go on pass a larger number.
        const ProgramSource program(vstring("TEST"), vstring(std::string_view(text)));
        return runProgram(program, vstring(arguments), maximumErrors);
    }
    // The messages of the errors the run showed: those logged in ERRORS.LOG,
    // else the one shown in the error box.
    static std::vector<std::string> messages() { return command_testing::shownErrorMessages(); }
    // Gives NA when there is no current workfile, no object of that name, or an object that is not
    // a series, so a missing series shows up as a failed comparison and not as a crash.
    static double valueOf(const char *name)
    {
        workfile *wf = currentWorkfile();
        auto *found =
            wf ? dynamic_cast<series *>(wf->findObject(vstring(name), 0, false)) : nullptr;
        return found ? found->storage()[0] : naValue;
    }

    // Installed by address in SetUp, so it has to live as long as the lookup does; TearDown
    // uninstalls it while this member still exists.
    CurrentWorkfileNames names_;
    std::vector<std::string> output;    // the STATUSLINE texts, in order
    std::function<void()> onStatusLine; // run after each STATUSLINE
};

// ---- The statement reader -------------------------------------------------------------

TEST(StatementReader, SplitsProgramTextsIntoStatements)
{
    struct Case {
        const char *text;
        std::vector<std::string> statements; // each statement's text on its first line
    };
    const Case cases[] = {
        // Comment lines and "@ note" lines are skipped; "@elapsed" is no note.
        {"'comment\n@ note\ngenr x = 1\n@elapsed\n", {"genr x = 1", "@elapsed"}},
        // A comment after the statement is cut off.
        {"genr x = 1 'comment\nnext", {"genr x = 1", "next"}},
        // An apostrophe between double quotes is text.
        {"statusline \"it's\" here\n", {"statusline \"it's\" here"}},
        // A line continued with " _" is one statement, recorded up to the mark.
        {"genr x = a + _\nb\nstop", {"genr x = a + _", "stop"}},
        // A one-line IF with ELSE and ENDIF gives five statements.
        {"IF !x > 0 THEN genr a = 1 ELSE genr a = 2 ENDIF\n",
         {"IF !x > 0 THEN", "genr a = 1", "ELSE", "genr a = 2", "ENDIF"}},
        // Without ENDIF the IF stays open: the next line is a statement of its own.
        {"if 1 then genr a = 1\ngenr b = 2\n", {"if 1 then", "genr a = 1", "genr b = 2"}},
        // IF, ELSE and ENDIF on lines of their own stand as they are.
        {"if 1 then\n genr a = 1\nelse\n genr a = 2\nendif",
         {"if 1 then", "genr a = 1", "else", "genr a = 2", "endif"}},
        // Carriage returns belong to the line ends.
        {"stop\r\nnext\r\n", {"stop", "next"}},
        {"", {}},
        {"   \n\t\n' only comments\n", {}},
    };
    for (const Case &c : cases) {
        StatementReader reader(c.text);
        ReadStatement statement;
        std::vector<std::string> found;
        // A statement's `start` and `end` are offsets into the program text, with `end` exclusive,
        // so this view must cover the same characters the reader was given.
        const std::string_view text(c.text);
        while (reader.nextStatement(statement)) {
            std::string piece(text.substr(statement.start, statement.end - statement.start));
            // Blanks at the end are dropped, so the comparison does not depend on whether a
            // statement's range stops before or after the spaces in front of a comment or a
            // following ELSE.
            while (!piece.empty() && piece.back() == ' ')
                piece.pop_back();
            found.push_back(piece);
        }
        EXPECT_EQ(found, c.statements) << c.text;
    }
}

TEST(StatementReader, MarksStatementsToClassifyAgainAndFindsTheirTerminator)
{
    // The four statements cover the cases in turn: the first word of "x.ls y" ends at '.', that of
    // "%n = 3" at '=' with the blank skipped, and the braces in "genr {%s} = 1" mean the line can
    // change with its variables and must be classified again when it runs.
    StatementReader reader("x.ls y\n%n = 3\ngenr {%s} = 1\ngenr y = 1\n");
    ReadStatement statement;
    ASSERT_TRUE(reader.nextStatement(statement));
    EXPECT_EQ(statement.terminator, '.');
    EXPECT_FALSE(statement.reclassify);
    ASSERT_TRUE(reader.nextStatement(statement));
    EXPECT_EQ(statement.terminator, '=');
    ASSERT_TRUE(reader.nextStatement(statement));
    EXPECT_TRUE(statement.reclassify);
    ASSERT_TRUE(reader.nextStatement(statement));
    // The same record is filled for each statement, so this also shows that the mark set by the
    // line before does not linger.
    EXPECT_FALSE(statement.reclassify);
    EXPECT_FALSE(reader.nextStatement(statement));
}

// ---- Preparation and validation ---------------------------------------------------------

TEST_F(ProgramEngine, PreparationLinksBlocksAndReportsBrokenOnes)
{
    struct Case {
        const char *text;
        int code;            // the error of preparation and validation; 0 for none
        const char *subject; // its subject
        const char *detail;  // its detail
    };
    // The second case crosses its blocks: ENDIF comes while the FOR is still open, yet each closer
    // finds an opener of its own kind, so it passes. "if 1 then, else" passes preparation and is
    // caught by `validateFlow`, whereas a stray closer is already refused in `prepareProgram`.
    const Case cases[] = {
        {"if 1 then\nelse\nelse\nendif\n", 0, "", ""},
        {"if 1 then\nfor !i = 1 to 2\nendif\nnext\n", 0, "", ""},
        {"next\n", errOutsideLoopOrIf, "Next", ""},
        {"wend\n", errOutsideLoopOrIf, "Wend", ""},
        {"if 1 then\nelse\n", errUnterminatedStatement, "Else", "at \"IF 1 THEN\""},
        {"subroutine f(series s)\nstop\n", errUnendedBlock, "F", ""},
        {"subroutine f\nsubroutine g\nendsub\nendsub\n", errNestedSubroutine, "", ""},
        {"subroutine f\ninclude other\nendsub\n", errNestedSubroutine, "", ""},
        {"endsub\n", errEndsubOutsideSubroutine, "", ""},
        {"subroutine f\nnext\nendsub\n", errOutsideLoopOrIf, "Next", "inside F"},
        // An IF without ENDIF is reported only when it runs.
        {"if 1 then\n", 0, "", ""},
    };
    for (const Case &c : cases) {
        clearError();
        const ProgramSource program(vstring("TEST"), vstring(c.text));
        // A new handler for each case, since `prepareProgram` adds its records after those already
        // there and the blocks of one case would mix with the next.
        ExecutionHandler handler(ExecutionHandler::Form::program);
        // Validation is skipped once preparation has failed, so the error compared below is the
        // first one raised.
        if (prepareProgram(handler, program))
            (void)validateFlow(handler);
        EXPECT_EQ(errorCode(), c.code) << c.text;
        EXPECT_EQ(errorSubject().toStdString(), c.subject) << c.text;
        EXPECT_EQ(errorDetail().toStdString(), c.detail) << c.text;
    }
    clearError();
}

TEST_F(ProgramEngine, RecordsCarryTheirLinks)
{
    const ProgramSource program(vstring("TEST"), vstring("if 1 then\nelse\nelse\nendif\ncall f\n"
                                                         "stop\ngoto\nsubroutine f\nendsub\n"));
    ExecutionHandler handler(ExecutionHandler::Form::program);
    ASSERT_TRUE(prepareProgram(handler, program) && validateFlow(handler));
    struct Link {
        int type;
        // The line a jump goes to, counted from 1. With 11 lines, 12 is one past the last and ends
        // the run.
        int target;
        int next;
        // Set when the record has been linked with its partner. STOP, GOTO and the jump over the
        // subroutine have no partner and stay false although their targets are filled in.
        bool closed;
    };
    const Link expected[] = {
        {flowIf, 3, 2, true},    // a false IF goes past the first ELSE
        {flowElse, 4, 2, true},  // the first ELSE goes past the second, which it pairs with
        {flowElse, 5, 2, true},  // the second ELSE pairs with the ENDIF
        {flowEndif, 5, 2, true}, //
        {flowCall, 7, 6, true},  // a CALL makes two records ...
        {flowReturnFromCall, 7, 6, true}, // ... the line after the call follows the second
        {flowStop, 12, 8, false},         // STOP and GOTO end the run
        {flowGoto, 12, 9, false},         //
        {flowGotoSub, 12, 10, false},     // normal flow jumps over the subroutine
        {flowSubroutine, 12, 11, true},   //
        {flowEndsub, 12, 11, true},       //
    };
    // Asserted, not just expected, because the loop below indexes eleven records and would run
    // past the end of a shorter list.
    ASSERT_EQ(handler.lineCount(), 11);
    for (int n = 1; n <= 11; ++n) {
        // Line numbers start at 1 but `lines` at 0, hence `n - 1`. The program consists of flow
        // statements alone, so each record has a flow record to dereference.
        const FlowRecord &flow = *handler.lines[static_cast<std::size_t>(n - 1)].flow;
        const Link &link = expected[n - 1];
        EXPECT_EQ(flow.type, link.type) << "line " << n;
        EXPECT_EQ(flow.target, link.target) << "line " << n;
        EXPECT_EQ(flow.next, link.next) << "line " << n;
        EXPECT_EQ(flow.closed, link.closed) << "line " << n;
    }
    EXPECT_EQ(handler.routines.size(), 1u);
    EXPECT_EQ(handler.routines[0].firstLine, 11);
    EXPECT_EQ(handler.routines[0].lastLine, 11);
}

// ---- Loops and branches -----------------------------------------------------------------

TEST_F(ProgramEngine, NumericLoopLeavesItsCounterPastTheEnd)
{
    double counter = 0;
    onStatusLine = [&counter] {
        // The symbol can be read here because the hook is called from inside the run, while the
        // handler is current. Symbol names are looked up in upper case.
        counter = findSymbol(*ExecutionHandler::current(), "!I")->scalarValue();
    };
    // NEXT adds the step before the bound is tested, so the counter goes 1, 2, 3, 4 and the loop
    // ends because 4 is past 3. The last STATUSLINE and the hook both see that 4.
    EXPECT_TRUE(run("for !i = 1 to 3\nstatusline {!i}\nnext\nstatusline {!i}\n"));
    EXPECT_EQ(output, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(counter, 4);
}

TEST_F(ProgramEngine, SeriesCounterIsIllegalAndAnIfWithoutEndifFailsWhenReached)
{
    EXPECT_FALSE(run("create u 5\ngenr x = 1\nfor x = 1 to 2\nnext\n"));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"X Illegal loop counter in \"FOR X =1 TO 2\""}));
    // Without this the box of the first run would still be among the messages read after the
    // second.
    platform::scriptedQuestions().clearAsked();
    // The condition is true, yet "inside" is not reached: the missing ENDIF is raised when the IF
    // itself runs. "before" is recorded since neither preparation nor validation objects to the
    // open block.
    EXPECT_FALSE(run("statusline before\nif 1 then\nstatusline inside\n"));
    EXPECT_EQ(output, (std::vector<std::string>{"before"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"If statement unterminated in \"IF 1 THEN\""}));
}

TEST_F(ProgramEngine, BreakEndsALoopWithoutStep)
{
    // With step 0 the counter stays at 1 and cannot pass 2, so the break is the way out. It is
    // asked for during the third STATUSLINE and seen at the NEXT that follows, which gives three
    // texts and no "after".
    int passes = 0;
    onStatusLine = [&passes] {
        if (++passes == 3)
            platform::requestBreak();
    };
    EXPECT_FALSE(run("for !i = 1 to 2 step 0\nstatusline {!i}\nnext\nstatusline after\n"));
    EXPECT_EQ(output, (std::vector<std::string>{"1", "1", "1"}));
    ASSERT_EQ(messages().size(), 1u);
    // `rfind` with position 0 can match at the very start only, so this tests that the message
    // begins with "User Break" and leaves the rest of the text open.
    EXPECT_EQ(messages()[0].rfind("User Break", 0), 0u) << messages()[0];
}

TEST_F(ProgramEngine, LinesWithSubstitutionMarksAreClassifiedOnEveryPass)
{
    std::vector<std::string> statements;
    // Stands in for the runner of statements that are not commands. It notes the text and sets no
    // error, so the run still counts as successful.
    installStatementRunner([&statements](ExecutionHandler &, LineRecord &, const vstring &text) {
        statements.push_back(text.toStdString());
    });
    // On the first pass {%c} is "statusline" and the line runs as that command. On the second it
    // is "other", which is no command, so the line goes to the statement runner, with its text as
    // written and not substituted. A classification kept from the first pass would send both to
    // STATUSLINE.
    EXPECT_TRUE(run("for %c statusline other\n{%c} hello\nnext\n"));
    // The runner refers to the local vector `statements`, so it has to be removed before the test
    // returns.
    installStatementRunner(nullptr);
    EXPECT_EQ(output, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(statements, (std::vector<std::string>{"{%c} hello"}));
}

TEST_F(ProgramEngine, TypedFlowStatementsStayRefused)
{
    // With no program running, a FOR from the command line has no line records to loop over and is
    // refused with its own error code.
    programState().programRunning = false;
    RunCommandLine(vstring("FOR !i = 1 TO 3"));
    EXPECT_EQ(lastShownCommandErrorCode(), errFlowFromCommandLine);
}

// ---- Subroutines ------------------------------------------------------------------------

TEST_F(ProgramEngine, ArgumentsReachTheCallersObjects)
{
    // X goes from 1 to 10 through S, then to 15 through T, which refers to S, which refers to X. Y
    // is set to 20 by its own name, which a subroutine that is not LOCAL may use.
    EXPECT_TRUE(run("create u 5\ngenr x = 1\ngenr y = 2\ngroup g x y\n"
                    "call set(x, g)\n"
                    "subroutine set(series s, group h)\n"
                    "genr s = 10\n"   // the caller's X through the alias S
                    "genr y = 20\n"   // the group's member by its own name
                    "call inner(s)\n" // an alias of an alias
                    "endsub\n"
                    "subroutine inner(series t)\n"
                    "genr t = t + 5\n"
                    "endsub\n"));
    EXPECT_EQ(valueOf("X"), 15);
    EXPECT_EQ(valueOf("Y"), 20);
    // The parameter names were aliases and not copies: no S is left in the workfile, and the alias
    // list is gone once the outermost call has returned.
    EXPECT_EQ(currentWorkfile()->findObject(vstring("S"), 0, false), nullptr);
    EXPECT_EQ(currentWorkfile()->aliases(), nullptr);
}

TEST_F(ProgramEngine, LocalRoutinesSeeOnlyTheirArgumentsAndBuiltIns)
{
    // The run fails on purpose at "genr w = x": X exists in the workfile but was not passed, so
    // the LOCAL scope hides it. With a maximum of 1 error the run ends there, and "back" is not
    // recorded.
    EXPECT_FALSE(run("create u 5\ngenr x = 1\ngenr y = 2\ngroup g y\n"
                     "call loc(g)\n"
                     "statusline back\n"
                     "subroutine local loc(group h)\n"
                     "genr z = 3\n"     // its own series
                     "genr y = z + 4\n" // a member of the group argument
                     "genr resid = 8\n" // the built-in residual series
                     "statusline {%0}\n"
                     "genr w = x\n" // X is not visible: the run stops here
                     "endsub\n",
                     1, "arg"));
    EXPECT_EQ(output, (std::vector<std::string>{""}));
    // Z is 3 inside the routine, so Y becomes 3 + 4 = 7. Y can be reached because it is a member
    // of the group passed as H, and the change lands in the caller's series.
    EXPECT_EQ(valueOf("Y"), 7);
    EXPECT_EQ(valueOf("RESID"), 8);
    // Z was made in the local scope and vanishes with it, even though the run ended by an error
    // and not by ENDSUB. W was not made at all, since its formula failed first.
    EXPECT_EQ(currentWorkfile()->findObject(vstring("Z"), 0, false), nullptr);
    EXPECT_EQ(currentWorkfile()->findObject(vstring("W"), 0, false), nullptr);
    EXPECT_EQ(currentWorkfile()->localObjects(), nullptr);
}

TEST_F(ProgramEngine, CallErrors)
{
    struct Case {
        const char *text;
        const char *message;
    };
    // Every message ends with the CALL line or RETURN that was running, also when the fault lies
    // in the SUBROUTINE line: the type SCALR and the missing parameter name come to light when the
    // routine is called. The last case calls itself without end and is stopped by the nesting
    // limit.
    const Case cases[] = {
        {"call f(1, 2)\nsubroutine f(scalar a)\nendsub\n",
         "Too many arguments in \"CALL F(1, 2)\""},
        {"call f\nsubroutine f(scalar a)\nendsub\n", "More arguments required in \"CALL F\""},
        {"create u 5\ngenr s = 1\ncall f(s)\nsubroutine f(matrix m)\nendsub\n",
         "Type mismatch at argument 1 in \"CALL F(S)\""},
        {"call g\n", "G is not a defined subroutine in \"CALL G\""},
        {"return\n", "Internal error - invalid return in \"RETURN\""},
        {"call f(1)\nsubroutine f(scalr a)\nendsub\n",
         "A can not be created with the invalid type SCALR defined by SUBROUTINE F(SCALR A) in "
         "\"CALL F(1)\""},
        {"call f(1)\nsubroutine f(scalar)\nendsub\n",
         "Scalar missing name in SUBROUTINE F(SCALAR) called in \"CALL F(1)\""},
        {"call f\nsubroutine f\ncall f\nendsub\n",
         "F calls subroutines nested more deeply than the limit of 2000 in \"CALL F\""},
    };
    for (const Case &c : cases) {
        platform::scriptedQuestions().clearAsked();
        EXPECT_FALSE(run(c.text)) << c.text;
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message})) << c.text;
        // Just one of the cases creates a workfile. Closing it here keeps the later ones from
        // running with it still current.
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
    }
}

TEST_F(ProgramEngine, LaterDefinitionWinsAndReturnDropsOpenLoops)
{
    // Two routines share the name F and the second is called, so "first" is missing. RETURN leaves
    // in the middle of the FOR and its loop is dropped with the call: the second call starts again
    // at 1, giving "1", "1" and not "1", "2".
    EXPECT_TRUE(run("call f\ncall f\nstatusline done\n"
                    "subroutine f\nstatusline first\nendsub\n"
                    "subroutine f\nfor !i = 1 to 3\nstatusline {!i}\nreturn\nnext\nendsub\n"));
    EXPECT_EQ(output, (std::vector<std::string>{"1", "1", "done"}));
}

TEST_F(ProgramEngine, ScalarAndStringParametersBindTheArguments)
{
    // The scalar argument is an expression, computed to 5 before the body runs. The string
    // parameter is bound to the caller's %s: the inner FOR sets %t to "changed", and after the
    // call %s has that value too.
    EXPECT_TRUE(run("for %s x\ncall f(%s, 2 + 3)\nstatusline after {%s}\nnext\n"
                    "subroutine f(string %t, scalar !n)\n"
                    "statusline {%t} {!n}\n"
                    "for %t changed\nnext\n"
                    "endsub\n"));
    EXPECT_EQ(output, (std::vector<std::string>{"x 5", "after changed"}));
}

TEST_F(ProgramEngine, DeletingAnArgumentDuringACallLeavesNoReference)
{
    // Deleting X also removes the alias S, so "call g(s)" reports S as undefined and does not
    // follow a reference to a deleted object. The maximum of 5 lets the run go on to ENDSUB and
    // back to the caller, which records "back".
    EXPECT_FALSE(run("create u 5\ngenr x = 1\ncall f(x)\nstatusline back\n"
                     "subroutine f(series s)\n"
                     "delete x\n"
                     "call g(s)\n" // S is gone with X
                     "endsub\n"
                     "subroutine g(series t)\nstatusline never\nendsub\n",
                     5));
    EXPECT_EQ(output, (std::vector<std::string>{"back"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"S is not defined in \"CALL G(S)\""}));
    EXPECT_EQ(currentWorkfile()->findObject(vstring("X"), 0, false), nullptr);
}

TEST_F(ProgramEngine, ClosingTheWorkfileDuringACallLeavesNothingBehind)
{
    // Closes the workfile in the middle of a LOCAL call, while its scope and the alias S still
    // exist. Leaving the routine must then cope with a workfile that is gone.
    onStatusLine = [] {
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
    };
    // The maximum of 5 would allow more errors, but having no workfile is fatal and ends the run
    // at once: one message, and no "back".
    EXPECT_FALSE(run("create u 5\ngenr x = 1\ncall loc(x)\nstatusline back\n"
                     "subroutine local loc(series s)\n"
                     "genr z = 2\n"
                     "statusline closing\n"
                     "genr s = 3\n" // no workfile any more: a fatal error
                     "endsub\n",
                     5));
    EXPECT_EQ(output, (std::vector<std::string>{"closing"}));
    EXPECT_EQ(messages().size(), 1u);
}

// ---- The error log -----------------------------------------------------------------------

TEST_F(ProgramEngine, ErrorLogLetsTheRunGoOnUpToItsMaximum)
{
    // The lines at fault alternate with STATUSLINE texts. With a maximum of 5 the three errors are
    // logged and all three texts appear; with 1 the EXITLOOP on the first line already ends the
    // run, so no text is recorded.
    const std::string text = "exitloop\nstatusline one\ncall nothing\nstatusline two\n"
                             "next_is_no_command\nstatusline three\n";
    EXPECT_FALSE(run(text, 5));
    EXPECT_EQ(output, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Break encountered when no flow of control statement executing in \"EXITLOOP\"",
                  "NOTHING is not a defined subroutine in \"CALL NOTHING\"",
                  "NEXT_IS_NO_COMMAND is not defined or is an illegal command in "
                  "\"NEXT_IS_NO_COMMAND\""}));
    output.clear();
    platform::scriptedQuestions().clearAsked();
    // The error log of the first run is a text window, and `messages()` prefers the log to the
    // error box, so a window left open would supply the old messages for the second run.
    for (platform::TextWindow *window : platform::textWindows())
        platform::closeTextWindow(window);
    EXPECT_FALSE(run(text, 1));
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(messages().size(), 1u);
}

// ---- The program files ------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string &text)
{
    // A newline at the end of the text adds no empty last line, but empty lines in between are
    // kept: "a\n\nb\n" gives "a", "" and "b". An empty text gives no lines, which compares equal
    // to a run without output.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a golden file without its header line, "'! source: ..." (tests/README.md).
std::vector<std::string> goldenLinesOf(const std::string &text)
{
    std::vector<std::string> lines = linesOf(text);
    // The first line is dropped only if it is a header; a file without one keeps all its lines.
    // The test for an empty list must come first, as `front()` needs an element.
    if (!lines.empty() && lines.front().starts_with("'! source: "))
        lines.erase(lines.begin());
    return lines;
}

// Each tests/programs/NAME.prg runs as a program (with the error maximum of
// "--max-errors N" in NAME.args); the STATUSLINE texts must equal NAME.out,
// the error messages NAME.err (none without it).
TEST_F(ProgramEngine, ProgramFilesGiveTheirExpectedOutput)
{
    const fs::path folder = fs::path(ZOLVIN_SOURCE_DIR) / "tests" / "programs";
    int files = 0;
    // The directory is walked in no fixed order, so no program may depend on what another one left
    // behind; the state is cleared before each run and the workfiles are closed after it.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".prg")
            continue;
        ++files;
        // The path without its extension, to which ".args", ".out" and ".err" are added to find
        // the files that belong to the program.
        const fs::path base = entry.path().parent_path() / entry.path().stem();
        int maximum = 1;
        std::istringstream arguments(file_testing::fileText(base.string() + ".args"));
        // Reads word by word and skips words it does not know. For "--max-errors 5" the inner read
        // takes the 5 as the number, so the loop does not see it as a word.
        for (std::string word; arguments >> word;)
            if (word == "--max-errors")
                arguments >> maximum;
        output.clear();
        platform::scriptedQuestions().clearAsked();
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        (void)run(file_testing::fileText(entry.path()), maximum);
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(output, goldenLinesOf(file_testing::fileText(base.string() + ".out"))) << name;
        EXPECT_EQ(messages(), goldenLinesOf(file_testing::fileText(base.string() + ".err"))) << name;
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
    }
    // Without this a folder holding no .prg files would let the test pass without having run
    // anything.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace zolvin
