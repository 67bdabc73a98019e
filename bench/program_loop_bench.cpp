// program_loop_bench.cpp: the scalar loop `for !i = 1 to 100000` / `s = s + !i` / `next` run as a
// program file through RUN, with the frame and its status line up on the headless screen.
//
// Every statement of the loop leaves "S successfully computed" on the status line. The text used
// to be painted at once for every line (a program started from the command line runs with
// display updates allowed): the frame's status line through the headless device, text extents,
// font metrics, the sunken boxes' lines and the field texts with their allocations. The text is
// now recorded at once and painted only when the busy-time pump (at most five times a second by
// the program's clock) or the message loop takes its turn.
//
// Figures: the same loop as a program file given to the release binary
// (`zolvin loop.prg -e "=s"`, with `create u 5` and `scalar s = 0` before the loop), processor
// time, pinned by `taskset -c 5`, old and new binaries alternated, three runs each, on the
// shared 8-core machine at a load of about 9:
//   before: 0.86-0.94 s user (0.89-0.96 s wall)
//   after:  0.17-0.21 s user (0.19-0.23 s wall), about 4.5 times faster
// After the change a profile (perf record) shows no painting: the statement evaluation
// (EvaluateNode, about 40%, of it the loop counter's lookup 20%), the modification stamp's
// calendar readings (clock_gettime, 13%) and the start-up's dynamic linking (16%) remain.
// This benchmark measures the same loop in process, one RUN per iteration: after the change
// 185 ms processor time per run (taskset -c 5, same load).
//
// Loops pay for their work only. The peer runs the loop in 0.008 s (bench/peer/scalar_loop.inp,
// the figure). A statement line keeps its compiled form and, when it computes a number
// from numbers, program scalars and scalar objects, a scalar plan that computes with doubles
// instead of a temporary scalar object per operand and result; a program line's text is read
// once; the FOR counter !i is a slot, not a lookup per NEXT; the modification stamp reads the
// coarse calendar clock (117 ns per reading of the fine one on this machine, 23 ns); status
// texts are copied into kept storage; the headless screen, which nobody sees, is not painted.
// Whole process, `taskset -c 6 zolvin loop.prg` (create, scalar s = 0 and the loop), processor
// time (perf stat -r 5 task-clock), old and new binaries in turn, load about 35 on 8 cores:
//   before: 298 ms (start-up alone, create and scalar only: 53 ms)
//   after:   88 ms (start-up alone: 46 ms), the loop itself from about 245 ms to about 42 ms
// The start-up (dynamic linking of the C++, LAPACK and Fortran libraries, page faults of a
// paravirtualised machine) is now half of the process; the loop's 300,000 lines cost about
// 0.4 us each, spread over the name lookups of S, the status text and the stamps.
//
// Start-up. zolvin now carries the C++ runtime in itself and is linked with -Wl,-O1,
// --as-needed and --hash-style=gnu (shell/CMakeLists.txt). The loader's symbol relocations at
// each start fall from 4,154 to 2,470 (LD_DEBUG=statistics), the instructions of a start with
// `create u 5` from 6.19 M to 4.26 M (valgrind), page faults from 302 to 280. Processor time,
// `taskset -c 4 perf stat` one run at a time, old and new binaries in turn, 20 each, load about
// 31 on 8 cores (no core idle), minimum and median:
//   start alone (create u 5):        before 41.4 / 51.4 ms, after 29.3 / 42.1 ms
//   the scalar loop program:         before 54.9 / 66.8 ms, after 45.6 / 53.9 ms
//   1,000 regressions (program):     before 61.9 / 74.0 ms, after 56.0 / 64.9 ms
// Tried and left: -no-pie takes another 12,000 relative relocations and 40 page faults away but
// gives up the randomised placement of the program; LAPACK with its Fortran libraries loaded
// at the first call would save about 6 ms and 60 page faults (measured with a program that only
// links them) but needs every routine of platform/linalg reached through a loaded table and a
// failure path for a library that cannot be loaded.
//
// The per-line cost. valgrind --tool=callgrind counts of `zolvin loop.prg` (create, scalar s = 0
// and the loop; start-up alone 6.2 M instructions), before and after:
//   before: 167.2 M instructions, about 1,610 per iteration (two executed lines)
//   after:   96.3 M instructions, about 900 per iteration
// What went: the workfile name lookup of S at every run (sorted-list search, name comparison,
// dynamic cast: about 350 instructions per iteration; the plan now keeps the scalar a name
// found while no object is destroyed or renamed, no workfile is destroyed, the workfile is the
// same and no subroutine's aliases or local objects are in the way, the engine's object hook
// counting destructions and renames); the frame invalidated again for the status text it was
// invalidated for already (the text is still recorded and every status listener still sees it);
// a second calendar reading for the workfile's stamp (it takes the time just read for the
// object); the NEXT of a loop over a program scalar looked up again through the generic
// next/test steps; the statement runner reached through a std::function; pending-error checks
// where no error can have been set; out-of-line reads of a program scalar.
// What remains per iteration (perf record, cpu-clock): the line dispatch and loop step (about
// 25%), the plan's evaluation (about 15%), the status text (recording, listener, busy cursor:
// about 15%), the stamps of the scalar and its workfile with their hooks (about 15%), the
// pending-error and break checks (about 10%).
// Processor time of this benchmark (taskset -c 5, load about 12 to 16 on 8 cores):
//   before: 14.0 ms (the figure of the change before)
//   after:  6.80 / 6.81 / 6.91 / 7.43 ms in four runs at a load of about 5, 11.1 ms in a fifth
//           as the load rose again (median of the five 6.91 ms): under the peer's 8 ms
// Whole process, `perf stat -r 15 -e task-clock taskset -c 5 zolvin loop.prg`, old and new
// binaries in turn, three rounds: before 20.0 / 18.8 / 20.2 ms, after 14.3 / 10.9 / 11.7 ms;
// start-up alone (create u 5, scalar s = 0) 5.0-5.4 ms either way. Of the start-up's 6.2 M
// instructions the loader's relocations take 3.2 M (52%); of the 2.5 M in main the frame and
// its window (0.9 M), the layer services with their dialog templates (0.95 M, 0.7 M of it the
// templates' registration), the settings read and written (0.4 M and 0.3 M).
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

void scalarLoopProgram(benchmark::State &state)
{
    zolvin::bench::AppSession session;
    if (!session.ready()) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    const std::string program = session.file("loop.prg");
    std::ofstream(program) << "for !i = 1 to 100000\n  s = s + !i\nnext\n";
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    zolvin::RunCommandLine(zolvin::vstring("create u 5"));
    for (auto _ : state) {
        zolvin::RunCommandLine(zolvin::vstring("scalar s = 0"));
        zolvin::RunCommandLine(zolvin::vstring(("run " + program).c_str()));
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(scalarLoopProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
