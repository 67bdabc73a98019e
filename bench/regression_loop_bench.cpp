// regression_loop_bench.cpp: a program that draws y afresh and fits it by least squares in a
// loop, `series y = 1 + 2*x + @nrnd` / `equation e.ls y c x` over 100 observations, 1,000 and
// 10,000 times, run as a program file through RUN with the frame up on the headless screen.
// The peer's loop is bench/peer/regression_loop.inp.
//
// Peer (the figures, gretl `ols` in a loop): 0.0125 s for 1,000, 0.25-0.47 s for 10,000.
// Before, a profile (perf record) showed the processor mostly in the kernel: every text made and
// freed at the end of a block of the string allocator gave its page back and took it again at
// the next turn (madvise, page faults, carving new chunks). A block now keeps up to 8 spare pages
// past its end. The program loop's other savings (kept line texts, no painting of the headless
// screen, status texts in kept storage) apply here too; what remains is spread over the
// command road's texts, the formula's evaluation, the random numbers and the fit.
// Whole process, `taskset -c 6 zolvin loop.prg` (create u 100, series x = @nrnd and the loop),
// processor time (perf stat task-clock), old and new binaries in turn, load about 35 on 8 cores:
//   1,000 regressions:  before 468 ms, after 137 ms (start-up alone 46-53 ms)
//   10,000 regressions: before 1330-2580 ms, after 485-515 ms
//
// Estimation in a loop. A profile (perf record, call graphs) showed the equation's road at two
// thirds of the loop, the fit itself at a tenth of it: the specification was parsed twice per
// command (once to check it, once for the estimation) with the names looked up and the texts
// written again, the coefficient list of C(1) C(2) was made four times from its text, and the
// results were begun twice, the sample describing itself twice. Now the equation keeps what the
// engine parsed of a list of series names and C (`KeptListParse`), taken while the
// specification, method and options are the same and each name finds the series it found; one
// estimation makes its coefficient list once and hands it to the equation's update of C; the
// linear estimator keeps the results the common start began.
// This benchmark, processor time, `taskset -c 3`, old and new binaries in turn, twice each,
// load about 25 on 8 cores:
//   1,000 regressions:  before 45.9-49.3 ms, after 29.3-31.9 ms (peer 12.5 ms)
//   10,000 regressions: before 438-440 ms, after 288-302 ms (peer 250-470 ms)
// Left, by the profile after the change: the series line (compiling and evaluating the formula
// and the normal draws, a third of the loop), the sample parsed from its text at each estimation,
// the coefficient list made from the names at each command, the saved copy of the named
// equation that a failed estimation would bring back, and the string allocator under all of
// them; the least-squares kernel is about 8%.
//
// Kept sample and coefficient list. Instructions counted (valgrind --tool=callgrind, whole
// process, 1,000 regressions, start-up subtracted) showed the sample parsed from its text (6%)
// and the coefficient list made from the names C(1) C(2) (5%) at every estimation. The equation
// now keeps the sample parsed from a text of dates alone while the text, the date settings and
// the workfile's dates and length are the same, and the elements of its coefficient list while
// each name finds the same object still holding the element:
//   instructions per 1,000 regressions: before 276.5 M, after 246.8 M (-11%)
// This benchmark, processor time, `taskset -c 4`, old and new binaries in turn, twice each,
// load about 31 on 8 cores (the same binaries gave 29 ms for 1,000 at a load of 25):
//   1,000 regressions:  before 54.4-54.9 ms, after 42.6-50.4 ms (peer 12.5 ms)
//   10,000 regressions: before 491-526 ms, after 439-465 ms (peer 250-470 ms)
// Left, by the same count: the series line (the formula's evaluation, the normal draws and the
// binding of its work arrays, a third), the specification checked by one engine and estimated
// by a second, each taking the kept parse (8%), the sample's description (4%) and the string
// allocator under all of them; the least-squares kernel is about 9%.
//
// The series line in strips, no check engine, the kept description. Instructions counted
// (valgrind --tool=callgrind, this benchmark's 1,000 case, three runs of the program, 3,000
// iterations in all) showed the series line observation by observation, because the product 2*x
// came before the draw and only operands counted as unable to fail: the interpreter per
// observation and the formula's work arrays cleared at every binding (a tenth of the loop). Now
// +, -, *, negation and ABS count as unable to fail (NA in, NA out), so the line takes the strips
// and draws its 100 normal values as one block (the same draws in the same order), and binding
// again keeps the work arrays. The specification check, an engine made only to take the kept
// parse and thrown away, is done from the kept parse alone while it holds; the sample's
// description is taken from the kept sample when the estimation sample is in the state it
// described last time (text, range, counts and every flag the same).
//   instructions per 3,000 iterations: before 705.8 M, after 509.2 M (-28%)
// Whole process, `zolvin loop.prg` (create u 100, series x = @nrnd and 1,000 turns of the loop),
// start-up 5.7 M instructions: before 243.2 M, after 175.4 M; with the kept estimation sample
// copied without first making a sample of the whole range (its text written afresh each time),
// 171.5 M; with a command's upper-case option slots set only for the items written (the record
// is fresh, so the other slots are empty already), 167.8 M: about 162,000 instructions per turn
// against 237,000 before. 10,000 turns: before 2,377 M, after 1,624 M (-32%). A program line
// without "%" no longer rebuilt by the drop of unresolved string references: 165.6 M.
// This benchmark after all of it, `taskset -c 2`, old and new binaries in turn, five rounds,
// load about 17 on 8 cores (range, median):
//   1,000 regressions:  before 25.7-33.0 ms (29.3), after 18.0-24.7 ms (21.2); peer 12.5 ms
//   10,000 regressions: before 232-315 ms (258),    after 177-241 ms (205);    peer 250-470 ms
// This benchmark, processor time, `taskset -c 3`, old and new binaries in turn, three rounds,
// load about 7 to 13 on 8 cores:
//   1,000 regressions:  before 28.1-29.0 ms, after 18.2-23.3 ms (peer 12.5 ms)
//   10,000 regressions: before 224-248 ms,  after 176-195 ms   (peer 250-470 ms)
// At a load of 9 to 10 (`taskset -c 4`, four rounds) the same pair gave 22-36 against 20-31 ms
// and 219-322 against 178-242 ms: the machine's load moves single figures by half; the
// instruction count does not move. Where the 170,000 instructions of one iteration go now: the
// estimation command about 100,000 (the least-squares arithmetic in long double 23,000, the
// engine's data set-up 14,000 of which the missing-value scan 7,000, the kept parse taken 10,600,
// the results copied into the equation 12,000, the saved copy of the named equation that a
// failed estimation would bring back 7,700, the specification set 8,500), the series line 26,000
// (the 100 normal draws 10,600, the history line 4,800), the command road's texts and dispatch
// 17,000 and the program's own line handling 9,000. Under all of them the string allocator,
// whose lock and block lists take about a fifth of the processor time (perf).
//
// Text blocks kept per thread, no dynamic casts where the lists are bound, option slots emptied
// in place. Instructions counted (valgrind --tool=callgrind) showed about 96 texts made and
// dropped per turn, each taking the allocator lock twice and searching the free ring; the lists
// of the estimation and the formula recognised their series and coefficient vectors by a dynamic
// cast (about 450 instructions each, some 20 a turn with the named objects); the equation's
// clear, the saved copy of a named equation and the declaration wrote their 20 option slots
// each from fresh empty texts (and the saved copy cleared a new equation). Now the string pool
// keeps up to 32 freed blocks of each chunk size up to 256 bytes per thread and gives them out
// again without the lock or a search (92% of the texts of a turn are served so); a plain series
// or coefficient vector is recognised by its exact type; the slots are emptied in place; the
// missing-value scan of a sample shorter than 256 observations runs in vectorised groups of 16.
// Whole benchmark process, three runs of the program:
//   1,000 turns each:  before 497.0 M, after 359.1 M instructions
//   10,000 turns each: before 4,874.8 M, after 3,501.3 M (per turn, from the difference of the
//   two over 27,000 turns: 162,100 before, 116,400 after)
// This benchmark, processor time, `taskset -c 3`, old and new binaries in alternating rounds
// (fifteen and five), load 12 to 14 on 8 cores (range, median):
//   1,000 regressions:  before 19.1-22.7 ms (20.7), after 13.2-16.4 ms (15.2); peer 12.5 ms
//   10,000 regressions: before 175-189 ms (178),    after 127-161 ms (131);    peer 250-470 ms
// Where the 116,000 instructions of a turn go now: the estimation command 73,000 (the
// least-squares arithmetic in long double 23,000; the engine made from the kept parse 18,000,
// of which the data set-up 8,900 with the missing-value scan 6,300, and the kept parse taken
// 5,900; the results written into the equation 7,000; the saved copy of the named equation and
// its release 4,200; the specification set 4,700), the series line 21,000 (the 100 normal draws
// 10,600, the history line 4,000), the program's line handling and the command road's texts the
// rest. The string pool takes about 11,700 of it (6,200 to give blocks, 5,500 to take them
// back); under the processor's clock the text road (release, the pool, malloc and free of the
// estimation's work vectors) is about a sixth of the time.
//
// Strings inline and the pool's own road. By the same count the strings' release, destructor,
// move and empty text were calls made some 650 times a turn, mostly on empty strings, and each
// text's block went through a virtual call and the pool's whole frame: now the first four are
// inline (an empty string calls nothing) and texts take and give their blocks through the
// pool's own entry points, the shared road out of line.
//   1,000 turns each:  359.1 M -> 326.4 M instructions; 10,000 turns each: 3,501.3 M -> 3,175.5 M
//   per turn 116,400 -> 105,500 (162,100 before all of these)
// This benchmark, processor time, `taskset -c 2`, the first binary of these notes and this one
// in alternating rounds (fifteen and seven), load 11 to 14 on 8 cores (range, median):
//   1,000 regressions:  before 17.9-34.2 ms (20.7), after 11.3-22.6 ms (12.9); peer 12.5 ms
//   10,000 regressions: before 176-261 ms (193),    after 112-167 ms (124);    peer 250-470 ms
// With the program's error state constant-initialised (errorPending, some 160 times a turn, read
// a function's static behind its guard): 326.4 M -> 319.2 M and 3,175.5 M -> 3,101.2 M
// instructions, 103,000 a turn. The same pair of binaries, `taskset -c 2`, alternating rounds
// (fifteen and seven), load 19 to 22 on 8 cores (range, median):
//   1,000 regressions:  before 18.5-26.3 ms (23.7), after 11.5-17.5 ms (12.2); peer 12.5 ms
//   10,000 regressions: before 180-250 ms (187),    after 113-145 ms (136);    peer 250-470 ms
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

void regressionLoopProgram(benchmark::State &state)
{
    zolvin::bench::AppSession session;
    if (!session.ready()) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    const std::string program = session.file("regressions.prg");
    std::ofstream(program) << "for !i = 1 to " << state.range(0)
                           << "\n  series y = 1 + 2*x + @nrnd\n  equation e.ls y c x\nnext\n";
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    zolvin::RunCommandLine(zolvin::vstring("create u 100"));
    zolvin::RunCommandLine(zolvin::vstring("series x = @nrnd"));
    for (auto _ : state) {
        zolvin::RunCommandLine(zolvin::vstring(("run(q) " + program).c_str()));
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(regressionLoopProgram)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
