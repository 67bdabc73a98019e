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
