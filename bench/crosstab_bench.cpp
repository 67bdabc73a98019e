// crosstab_bench.cpp: the N-way tabulation G.XTAB(TEST) of two series of 20 distinct values each
// (400 cells) over 1,000,000 observations, from the command to the table (its text written to
// /dev/null). Peer: bench/peer/crosstab.R, data.table's dt[, .N, keyby = .(a, b)] with
// chisq.test on the counts and base R's table, chisq.test and addmargins. Target: at most twice
// data.table's time (about 0.09 s on a current x86-64 machine; base R about 1.1 s).
//
// Figures (processor time per iteration, pinned to one core of the shared 8-core virtual
// machine, load average 16 to 20; two runs of three repetitions): best 33 ms, median 48 ms.
// Against the peer figures above: 0.4 to 0.55 times data.table's time and about a twenty-fifth
// of base R's (the peer script is not run on this machine, which has no R).
#include "bench/app_session.h"
#include "bench/view_command_timing.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>

namespace zolvin {
namespace {

void BM_CrossTabulationCommand(benchmark::State &state)
{
    bench::AppSession session;
    if (!session.ready() || !bench::runShownLine("create u 1000000") ||
        !bench::runShownLine("genr a = @mod(@trend * 7919, 20)") ||
        !bench::runShownLine("genr b = @mod(@floor(@trend / 20) * 7, 20)") ||
        !bench::runShownLine("group g a b")) {
        state.SkipWithError("workfile not made");
        return;
    }
    bench::timeViewCommand(state, "g.xtab(test)");
}
BENCHMARK(BM_CrossTabulationCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace zolvin
