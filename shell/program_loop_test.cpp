// program_loop_test.cpp: loops of a running program: lines that keep their compiled form between
// iterations give what compiling every run gives, whatever changes between the iterations, and a
// user break stops a tight loop at once.
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/command_table.h"
#include "command/program/run_command.h"
#include "command/statement/compile_line.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "numeric/matrix/scalar.h"
#include "platform/clock/clock.h"
#include "platform/fs/paths.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"
#include "shell/program_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zolvin {
namespace {

std::vector<std::string> loopStatusTexts; // every text put on the status line, in order

void noteLoopStatusText(const std::string &next)
{
    loopStatusTexts.push_back(next);
}

// What a run showed: standard output, standard error (with the program's error
// log echoed there) and every status text, in order.
struct RunOutcome {
    std::string output;
    std::string errors;
    std::vector<std::string> statusTexts;
};

class ProgramLoopTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLayerServices();
        installProgramWindows();
        installRunCommand();
        start();
        setErrorBoxEnabled(false);
    }
    void TearDown() override
    {
        keepCompiledLines(true);
        setErrorBoxEnabled(true);
        platform::installStatusListener(nullptr);
        installProgramWindowHook(nullptr);
        closeAllOpenPrograms();
        installCommandHandler(CommandHandlerId::run, nullptr);
        ShellTest::TearDown();
    }

    // Runs the program text as a program file allowing 100 errors, compiling
    // its statement lines once or at every run.
    RunOutcome run(const std::string &text, bool keepCompiled)
    {
        const std::string path = scratch.file("case.prg");
        std::ofstream(path, std::ios::binary) << text;
        keepCompiledLines(keepCompiled);
        platform::setStatusText(std::string());
        loopStatusTexts.clear();
        platform::installStatusListener(noteLoopStatusText);
        platform::setTextWindowEcho(true);
        std::ostringstream output;
        std::ostringstream errors;
        std::streambuf *savedOutput = std::cout.rdbuf(output.rdbuf());
        std::streambuf *savedErrors = std::cerr.rdbuf(errors.rdbuf());
        (void)executeCommandText(vstring(std::string_view("RUN(Q,100) " + path)));
        showCommandError();
        std::cout.rdbuf(savedOutput);
        std::cerr.rdbuf(savedErrors);
        platform::setTextWindowEcho(false);
        platform::installStatusListener(nullptr);
        keepCompiledLines(true);
        return RunOutcome{output.str(), errors.str(), loopStatusTexts};
    }

    // The value of a scalar object of the current workfile; NaN when there is none.
    static double scalarValue(const char *name)
    {
        workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(vstring(name), 0, false) : nullptr;
        const auto *scalar = dynamic_cast<const Scalar *>(found);
        return scalar ? scalar->value() : std::nan("");
    }

    platform::ScratchFolder scratch;
};

// A line compiled once and run again gives, iteration by iteration, the
// results, errors and status texts that compiling it at every run gives,
// while what its names stand for changes under it. Each case's final values
// are worked by hand.
TEST_F(ProgramLoopTest, KeptLinesRunAsLinesCompiledEveryTime)
{
    struct Case {
        const char *name;
        const char *program;
        std::vector<std::pair<const char *, double>> finals; // scalar objects after the run
        int errors;                                          // errors the run logs
    };
    const std::vector<Case> cases = {
        // s + x: 0 + 2 = 2; then x is a series and a matrix, and the sum fails twice.
        {"an operand that becomes a series, then a matrix",
         "create u 5\nscalar x = 2\nscalar s = 0\nfor !k = 1 to 3\n  s = s + x\n"
         "  if !k = 1 then\n    delete x\n    series x = 1\n  endif\n"
         "  if !k = 2 then\n    delete x\n    matrix(2,2) x\n  endif\nnext\n",
         {{"S", 2}},
         2},
        // 0 + 1*1 = 1, a = 101; 1 + 10*2 = 21, b = 110; 21 + 110*3 = 351, b = 210.
        {"a substituted %name that changes",
         "create u 5\nscalar a = 1\nscalar b = 10\nscalar s = 0\n%n = \"a\"\n"
         "for !k = 1 to 3\n  s = s + {%n} * !k\n  {%n} = {%n} + 100\n  %n = \"b\"\nnext\n",
         {{"S", 351}, {"A", 101}, {"B", 210}},
         0},
        // {%v} names the scalar a (5), then reads as the number 7: 5 + 7 = 12.
        {"a substitution that names an object, then a number",
         "create u 5\nscalar a = 5\nscalar s = 0\n%v = \"a\"\n!t = 0\n"
         "for !k = 1 to 2\n  !t = !t + {%v}\n  %v = \"7\"\nnext\ns = !t\n",
         {{"S", 12}},
         0},
        // 3 + 3 = 6, then a is gone: "not defined" once.
        {"an operand deleted in the loop",
         "create u 5\nscalar a = 3\nscalar s = 0\nfor !k = 1 to 3\n  s = s + a\n"
         "  if !k = 2 then\n    delete a\n  endif\nnext\n",
         {{"S", 6}},
         1},
        // a is renamed b after the first run and a new a made: 1 + 10 + 10 = 21.
        {"an operand renamed and another object made under its name",
         "create u 5\nscalar a = 1\nscalar s = 0\nfor !k = 1 to 3\n  s = s + a\n"
         "  if !k = 1 then\n    rename a b\n    scalar a = 10\n  endif\nnext\n",
         {{"S", 21}, {"B", 1}},
         0},
        // A new workfile becomes current after the first run: its s, 100 + 1.
        {"another workfile made current",
         "create u 5\nscalar s = 0\nfor !k = 1 to 2\n  s = s + 1\n"
         "  if !k = 1 then\n    create u 5\n    scalar s = 100\n  endif\nnext\n",
         {{"S", 101}},
         0},
        // Inside the subroutine a is its argument: 1, + 10, + 1; twice: 24.
        {"a subroutine whose argument shadows an object",
         "create u 5\nscalar a = 1\nscalar s = 0\nsubroutine bump(scalar a)\n  s = s + a\nendsub\n"
         "for !k = 1 to 2\n  s = s + a\n  call bump(10)\n  call bump(a)\nnext\n",
         {{"S", 24}, {"A", 1}},
         0},
        // A program string that reads as a number adds as one: 4, 4 + 5 = 9,
        // 9 + 5 = 14; then it reads as none: "abc" cannot be added, once.
        {"a program string that reads as a number, then as none",
         "create u 5\nscalar s = 0\n%v = \"4\"\nfor !k = 1 to 4\n  s = s + %v\n  %v = \"5\"\n"
         "  if !k = 3 then\n    %v = \"abc\"\n  endif\nnext\n",
         {{"S", 14}},
         1},
        // 1/(1-2) = -1, division by zero at k = 2 (s keeps -1), 1/(3-2) = 1;
        // 10^100 and 10^200 stand, 10^300 * 10^100 overflows once.
        {"failed operations",
         "create u 5\nscalar s = 0\nscalar p = 0\nfor !k = 1 to 3\n  s = 1 / (!k - 2)\nnext\n"
         "for !k = 1 to 2\n  p = 10 ^ (100 * !k)\nnext\n!q = 10 ^ 300\np = !q * p / p * 1e100\n",
         {{"S", 1}, {"P", 1e200}},
         2},
        // The target t: 2, 4, then a 2x2 matrix that 6 fills.
        {"a target that becomes a matrix",
         "create u 5\nscalar t = 0\nfor !k = 1 to 3\n  t = !k * 2\n"
         "  if !k = 2 then\n    delete t\n    matrix(2,2) t\n  endif\nnext\nscalar u = t(2,2)\n",
         {{"U", 6}},
         0},
        // a.@ncoef: 1 (y on c), then 2 (y on c and x); then a is a matrix, which
        // has no such member: a syntax error once. {%e}.@ncoef names e1 (1),
        // e2 (2), then the matrix m: 1 + 2 = 3 and one error more.
        {"a member word whose object changes kind",
         "create u 10\nseries x = @trend ^ 2\nseries y = 1 + @trend\nequation e1.ls y c\n"
         "equation e2.ls y c x\nmatrix(2,2) m\nscalar s = 0\nscalar t = 0\n%e = \"e1\"\n"
         "for !k = 1 to 3\n  if !k = 1 then\n    equation a.ls y c\n  endif\n"
         "  if !k = 2 then\n    delete a\n    equation a.ls y c x\n  endif\n"
         "  if !k = 3 then\n    delete a\n    matrix(2,3) a\n  endif\n"
         "  s = s + a.@ncoef\n  t = t + {%e}.@ncoef\n"
         "  if !k = 1 then\n    %e = \"e2\"\n  else\n    %e = \"m\"\n  endif\nnext\n",
         {{"S", 3}, {"T", 3}},
         2},
        // z is no object at k = 1 (error); made at k = 2: 0 + 2 = 2, 2 + 3 = 5.
        {"a target that does not exist yet",
         "create u 5\nfor !k = 1 to 3\n  if !k = 2 then\n    scalar z = 0\n  endif\n"
         "  z = z + !k\nnext\n",
         {{"Z", 5}},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome compiledEveryTime = run(c.program, false);
        for (const auto &[name, value] : c.finals)
            EXPECT_DOUBLE_EQ(scalarValue(name), value) << name;
        const RunOutcome kept = run(c.program, true);
        for (const auto &[name, value] : c.finals)
            EXPECT_DOUBLE_EQ(scalarValue(name), value) << name;
        EXPECT_EQ(kept.output, compiledEveryTime.output);
        EXPECT_EQ(kept.errors, compiledEveryTime.errors);
        EXPECT_EQ(kept.statusTexts, compiledEveryTime.statusTexts);
        // The error log's window echoes its title, then one line per error.
        const std::size_t log = kept.errors.find("[ERRORS.LOG]\n");
        const long logged =
            log == std::string::npos
                ? 0
                : std::count(kept.errors.begin() + static_cast<long>(log), kept.errors.end(),
                             '\n') - 1;
        EXPECT_EQ(logged, c.errors) << kept.errors;
    }
}

// A series formula generated again from its kept compiled code gives, run by
// run, the values, errors and status texts that compiling it every time
// gives, while what its names stand for changes under it: SERIES, GENR and an
// assignment to an existing series alike. Each case's final values are worked
// by hand over the 5 observations of the workfile.
TEST_F(ProgramLoopTest, KeptSeriesFormulasRunAsFormulasCompiledEveryTime)
{
    struct Case {
        const char *name;
        const char *program;
        std::vector<std::pair<const char *, double>> finals; // scalar objects after the run
        int errors;                                          // errors the run logs
    };
    const std::vector<Case> cases = {
        // y = 0 + 1 (sum 5); x the scalar 10: y = 11 (55); x a matrix without
        // an index, then no object: two errors, y stays 11. s = 5 + 55 + 55 + 55.
        {"a name that becomes a scalar, then a matrix, then nothing",
         "smpl @all\ndelete *\nseries x = 1\nseries y = 0\nscalar s = 0\nfor !k = 1 to 4\n"
         "  series y = y + x\n  s = s + @sum(y)\n"
         "  if !k = 1 then\n    delete x\n    scalar x = 10\n  endif\n"
         "  if !k = 2 then\n    delete x\n    matrix(2,2) x\n  endif\n"
         "  if !k = 3 then\n    delete x\n  endif\nnext\n",
         {{"S", 170}},
         2},
        // {%n} names a (1), then b (2): y = 1, 3, 5 at each observation.
        {"a substituted name that changes",
         "smpl @all\ndelete *\nseries a = 1\nseries b = 2\nseries y = 0\n%n = \"a\"\n"
         "for !k = 1 to 3\n  series y = y + {%n}\n  %n = \"b\"\nnext\nscalar s = @sum(y)\n",
         {{"S", 25}},
         0},
        // x is 1, then a new series x of 10, then the series renamed away and a
        // new x of 100: y = 1, 11, 111 at each observation; x2 keeps 10.
        {"a series replaced by another of the same name",
         "smpl @all\ndelete *\nseries x = 1\nseries y = 0\nfor !k = 1 to 3\n  genr y = y + x\n"
         "  if !k = 1 then\n    delete x\n    series x = 10\n  endif\n"
         "  if !k = 2 then\n    rename x x2\n    series x = 100\n  endif\nnext\n"
         "scalar s = @sum(y)\nscalar t = @sum(x2)\n",
         {{"S", 555}, {"T", 50}},
         0},
        // y = 1 everywhere, then 2 over the first two observations: 2+2+1+1+1.
        {"a sample change",
         "smpl @all\ndelete *\nseries y = 0\nfor !k = 1 to 2\n  y = y + 1\n  smpl 1 2\nnext\n"
         "smpl @all\nscalar s = @sum(y)\n",
         {{"S", 7}},
         0},
        // 1/x with x = 1, 0 (an error: NA generated), 2: y ends at 0.5.
        {"an error in one iteration",
         "smpl @all\ndelete *\nseries x = 1\nfor !k = 1 to 3\n  series y = 1 / x\n"
         "  if !k = 1 then\n    x = x - 1\n  endif\n  if !k = 2 then\n    x = x + 2\n  endif\n"
         "next\nscalar s = @sum(y)\n",
         {{"S", 2.5}},
         1},
        // The scalar a doubles (1, 2, 4) and the element m(1,1) grows (10,
        // 20, 30): y = 7 + 60 at each observation.
        {"values taken from a scalar and a matrix element",
         "smpl @all\ndelete *\nscalar a = 1\nmatrix(2,2) m\nseries y = 0\nfor !k = 1 to 3\n"
         "  m(1,1) = 10 * !k\n  series y = y + a + m(1,1)\n  a = a * 2\nnext\n"
         "scalar s = @sum(y)\n",
         {{"S", 335}},
         0},
        // An equation estimated at every turn while the observations of its
        // sample change: 5 observations, then 4 (x is NA at the first), then 5
        // again, so the sums of included observations are 5 + 4 + 5.
        {"an estimation whose sample loses and regains an observation",
         "smpl @all\ndelete *\nseries x = @trend\nseries y = x*x + 1\nscalar s = 0\n"
         "for !k = 1 to 3\n  equation e.ls y c x\n  s = s + e.@regobs\n"
         "  if !k = 1 then\n    smpl 1 1\n    x = na\n    smpl @all\n  endif\n"
         "  if !k = 2 then\n    x = @trend\n  endif\nnext\n",
         {{"S", 14}},
         0},
        // The target y a series (1), then a scalar: the wrong-type error, and
        // the scalar keeps 3.
        {"a target that becomes a scalar",
         "smpl @all\ndelete *\nfor !k = 1 to 2\n  series y = 1\n  delete y\n  scalar y = 3\nnext\n"
         "scalar s = y\n",
         {{"S", 3}},
         1},
    };
    // One workfile of 5 observations for every case, each program emptying it first.
    ASSERT_TRUE(executeCommandText(vstring("CREATE U 5")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome compiledEveryTime = run(c.program, false);
        for (const auto &[name, value] : c.finals)
            EXPECT_DOUBLE_EQ(scalarValue(name), value) << name;
        const RunOutcome kept = run(c.program, true);
        for (const auto &[name, value] : c.finals)
            EXPECT_DOUBLE_EQ(scalarValue(name), value) << name;
        EXPECT_EQ(kept.output, compiledEveryTime.output);
        EXPECT_EQ(kept.errors, compiledEveryTime.errors);
        EXPECT_EQ(kept.statusTexts, compiledEveryTime.statusTexts);
        const std::size_t log = kept.errors.find("[ERRORS.LOG]\n");
        const long logged =
            log == std::string::npos
                ? 0
                : std::count(kept.errors.begin() + static_cast<long>(log), kept.errors.end(),
                             '\n') - 1;
        EXPECT_EQ(logged, c.errors) << kept.errors;
    }
}

// Ctrl-C during a loop that would run for ever: the break switch, thrown from
// another thread as the signal handler throws it, stops the program within a
// tenth of a second of the program's clock, with the user-break error.
TEST_F(ProgramLoopTest, BreakStopsATightLoopAtOnce)
{
    const std::string path = scratch.file("endless.prg");
    std::ofstream(path, std::ios::binary)
        << "create u 5\nscalar s = 0\nwhile 1\n  s = s + 1\nwend\n";
    std::atomic<std::int64_t> breakAt{0};
    std::thread breaker([&breakAt] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        breakAt.store(platform::programClock().elapsedNanoseconds());
        platform::requestBreak();
    });
    (void)executeCommandText(vstring(std::string_view("RUN(Q) " + path)));
    const std::int64_t stoppedAt = platform::programClock().elapsedNanoseconds();
    breaker.join();
    clearError();
    ASSERT_GT(breakAt.load(), 0);
    EXPECT_LT(stoppedAt - breakAt.load(), 100'000'000);
    EXPECT_GT(scalarValue("S"), 0);
    EXPECT_EQ(lastShownCommandErrorCode(), errUserBreak);
}

// A status text set again while a program runs is recorded but does not
// invalidate the frame that was invalidated for it: a loop's lines repaint
// nothing. Another text, or output shown on the status line in between,
// invalidates it again, and what the frame paints is always the status
// line's text.
TEST_F(ProgramLoopTest, StatusTextSetAgainLeavesTheFrameAsItIs)
{
    ProgramState &state = programState();
    const ProgramState saved = state;
    state.programRunning = true;
    state.verbose = false;
    struct Step {
        const char *text; // shown as a status message
        bool output;      // output shown on the status line before the message
        bool invalidated; // the frame is invalid after the message
    };
    const Step steps[] = {
        {"A successfully computed", false, true},
        {"A successfully computed", false, false},
        {"B successfully computed", false, true},
        {"B successfully computed", true, true},
        {"B successfully computed", false, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        if (step.output)
            showStatusOutput(vstring("output"));
        platform::pumpMessages();
        ASSERT_FALSE(frame().isInvalid());
        showStatusMessage(vstring(step.text), true);
        EXPECT_EQ(frame().isInvalid(), step.invalidated);
        EXPECT_EQ(platform::statusText(), step.text);
        platform::pumpMessages();
        std::string painted;
        for (const platform::DrawCommand &command : driver.screen().lastPaint(frame().windowId()))
            if (command.kind == platform::DrawKind::text)
                painted = command.text;
        EXPECT_EQ(painted, step.text);
    }
    state = saved;
}

} // namespace
} // namespace zolvin
