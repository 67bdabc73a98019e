// expression_bench.cpp: formulas evaluated over 4,000,000 observations, in nanoseconds per
// observation, through the per-observation interpreter, the strip evaluator and series
// generation.
//
// Measured on 2026-12-13, Release build, one thread pinned with `taskset -c 3` on an 8-core AMD
// EPYC virtual machine (AVX-512, 8 logical processors) whose cores were busy with other builds,
// processor time, each figure the best of 8 repetitions (`--benchmark_repetitions=8`), the
// numpy figure from bench/numpy_formula.py (best of 15 runs) run right after on the same core,
// back to back. At load average 13 to 15:
//   mixed formula in strips          5.4-5.5 ns/obs (before the library's own exp and log and
//                                    the multi-versioned strip loops: 14-16)
//   numpy 1.24.2, same expression    6.1-6.8 ns/obs (its log and exp use AVX-512)
//   mixed formula per observation    59-60 ns/obs (was 44-47: the library's exp and log cost
//                                    about 17 ns a pair one value at a time against 9 for the
//                                    C library's, which use fused multiply-add and tables
//                                    and so could not give the strips' bits on every machine)
//   Y = 0.9*Y(-1) + X per observation   10-10.5 ns/obs
// At load average 18 to 25 the strips took 6.5-11 ns/obs and numpy 6.2-9.5. Ours takes 0.8 to
// 0.9 times numpy's time (up to 1.3 under heavier load), against the project's aim of at most
// 0.25 times: not reached. Where the time goes (perf, strips): log 19%, exp 10%, the first
// reads of X1 and X3 from memory inside ABS and ^2 17%, +, -, * 14%, the rest the end rule,
// the division and the domain tests. A plain loop over three 4,000,000-value inputs and one
// output needs 1.0 ns/obs here, so one core is not memory-bound at the aim (about 1.5
// ns/obs); what is left is arithmetic and one pass over a 256-value strip per instruction.
// Fusing whole formulas into one pass, so that values stay in registers between
// instructions, is the step that remains.
//
// Measured again on 2026-12-13 after the strips' results began to swap buffers with the
// scratch strip (no copies) and long ranges began to be shared by threads, same machine, same
// build type, `taskset -c 3`, best of 8 repetitions, processor time of every thread, numpy
// right after, back to back. At load average 19 to 33:
//   mixed formula in strips, 1 thread (stretches of 32,768)   5.1-6.1 ns/obs
//   mixed formula in strips, whole range (4 threads, 1 core)  5.5-6.1 ns/obs processor time
//   numpy 1.24.2, same expression                             7.0-7.3 ns/obs
//   mixed formula per observation                             55-56 ns/obs
// so 0.7 to 0.87 times numpy's processor time on one core: the aim of 0.25 is not reached.
// Four threads on `taskset -c 0-3` gave 10-13 ns/obs of wall time at load average 33 (the
// other cores were busy with other builds; processor time stayed at 6 ns/obs), so the
// threads could not be shown to help on this machine; on idle cores they divide the wall
// time, never the processor time. At load average 45 everything took 1.4 to 1.8 times as
// long (strips 8.4-8.6, numpy 8.35, per observation 101).
// A hand-fused loop of the same formula with the library's exp and log built for AVX-512
// (outside the system, same machine) took 2.3 ns/obs and a plain pass over three inputs and
// one output 1.1: one core cannot reach 1.5 ns/obs with these exp and log, even fused.
// In the per-observation path LOG costs 10.8 ns a call against 3.8 for the C library's:
// choosing its wide-mantissa form by a bit mask in place of a branch measured 8.4.
//
// Measured again on 2026-12-13 in the -O2 build (RelWithDebInfo: -O2 -g, the
// flags `make` builds with too), old and new binaries back to back in two rounds,
// each figure the median of 5 repetitions, at load average 18 to 19 with all 8
// cores busy with other builds. In this build the strip loops of exp and log had stayed
// scalar (GCC's cost model at -O2 refuses loops with a remainder), and series
// generation never took the strips (its target's own binding counted as read):
//                                                old            new
//   mixed formula in strips, 1 thread            25-32 ns/obs   9.1-9.6 ns/obs   (`taskset -c 3`,
//                                                                                 processor time)
//   generation in strips, 1 thread               60-75          8.8-13
//   mixed formula, whole range on 4 cores,       70-87          23-27            (`taskset -c 2-5`,
//     wall time (4 threads)                                                       wall time)
// The threads now come from a pool started once (one participant per usable
// processor, at most 8), taking parts of 16,384 observations as they come free,
// so a helper that a busy core holds back leaves its parts to the others. With
// every core shared by two or three other processes the wall time of 4 threads
// stays 2.5 times their processor time (44-46 ms in all, against 37 on one
// thread); on idle cores it should divide by up to 4, which this machine could
// not show. Against numpy's last figure
// (7.0-7.3 ns/obs, python3-numpy not installed here) one thread of this build
// takes 1.3 times numpy's processor time; the aim of 0.25 is not shown on this
// machine: it needs the threads on free cores (9.3 / 4 = 2.3 ns/obs of wall
// time, 0.33 times numpy) and a fused single pass beyond that.
//
// Measured again on 2026-12-13 (22:40 UTC), the whole command `SERIES Y = <mixed
// formula>` as typed (generationCommand: parse, compile, bind, generate, history,
// dependents; wall time), old and new binaries back to back in the same run, -O2
// -DNDEBUG unity build, median of 5 repetitions, load average 2.4 to 3.5 (quiet):
//                                    1 core (taskset -c 5)  6 cores (-c 2-7)  8 cores (-c 0-7)
//   strips, whole range (reference)  19.5 -> 20.9 ms         5.9 -> 6.1 ms     4.3 -> 4.5 ms
//   command, Y existing              26.7 -> 22.8 ms         22.8 -> 6.2 ms    27.9 -> 5.2 ms
//   command, Y made anew (reused)    30.3 -> 24.3 ms         33.8 -> 5.8 ms    35.8 -> 5.1 ms
//   numpy 1.24.2, same expression    25.4 ms (6.4 ns/obs), processor time, taskset -c 5
// The generation used to cut its range into pumped stretches of 65,536
// observations: each stretch was a job of its own on the pool (61 jobs, each
// waiting for its slowest helper), and every observation's sample flag was
// read one at a time on the calling thread. Now the whole sample is one job in
// parts of 16,384 observations; each part finds its runs of included
// observations a block of flags at a time, and the calling thread runs the pump
// between its own parts. A new series is filled with NA once, by the pool's
// threads, in place of zeroing and a second fill on one thread; its pages are
// then first touched by several threads at once, which on this virtual machine
// cut the first `series y = ...` in a new workfile from 35-91 ms to 10-26 ms
// (6 cores; 48-106 ms to 38-43 ms on one). The command on 6 to 8 free cores
// takes 0.20 to 0.24 times numpy's time, the project's aim of 0.25 times.
//
// Measured again on 2026-12-14, one core (`taskset -c 5`), median of 5 repetitions, load average
// 28 to 33: strips on one thread 8.6-8.9 ns/obs, the command into an existing Y 48-52 ms of wall
// time (12-13 ns/obs); against numpy's 0.045 s for the same work that is 1.1, the aim 0.5. Where one
// core's time goes (perf, strips): the arithmetic passes 14%, LOG 11%, ABS 9% and X3^2 9% (each
// the first read of X1 or X3 from memory), EXP 6%, the end rule's copy 4%, the dispatch 6%.
// Tried and dropped: asking the processor to prefetch each series' next strip while the strip
// is worked on (no change: 8.7-8.9 against 8.6-9.3 ns/obs). What is left is one pass over a
// 256-value strip per instruction; fusing a formula into one pass per strip is the step.
//
// Measured again on 2026-12-14 (Intel Xeon virtual machine with AVX-512, 2 MB of second-level
// cache per core), one core (`taskset -c 5`), median of 5 repetitions, load average 7 to 10:
// strips on one thread 7.4-8.0 ns/obs (29-32 ms), the command into an existing Y 28-31 ms, into a
// new Y 32-36 ms of processor time; numpy's 0.045 s gives 0.62-0.69, the aim 0.5. The new case
// `mixedFormulaInCache` runs the same formula over 16,384 observations again and again, so that
// nothing is read from memory: 4.7-4.8 ns/obs. The difference, 3 to 3.3 ns/obs, is the reads of
// X1, X2 and X3 and the writes of Y, which do not overlap the arithmetic: each strip reads each
// series in one short burst, at the instruction that first reads it. A plain loop `o = a*b + c`
// over four arrays of this size takes 2.7 ns/obs on this machine (about 12 GB/s for one core), so
// memory alone bounds one core near 3 ns/obs, and arithmetic overlapping it fully would give
// about 4.7-5 ns/obs (19-20 ms, 0.44 times numpy's time). Of the 4.7 ns/obs of arithmetic, LOG and
// EXP take about three fifths (perf). Tried and dropped, each measured against the old binary in
// alternating rounds: asking the processor to prefetch every series' strip two strips ahead and
// the output's cells (no difference beyond the noise of 30-45 ms), and strips of 512 or 1,024
// observations (the same or slower). A fused pass per strip, or the library's LOG and EXP
// interleaved with the reads, is what remains.
//
// Measured again on 2026-12-14 (20:00 UTC, every core busy with other work, load average 16-17),
// `taskset -c 6`, old and new binaries in alternating rounds, medians of 5 repetitions, processor
// time. Each strip now asks the processor for the lines of every series and of the result two
// strips (512 observations) ahead, one prefetch per cache line, within the run being evaluated:
//                                        before          after
//   mixed formula in strips, 1 thread    29.1-31.8 ms    27.8-28.7 ms
//   mixed formula, whole range           27.4-30.0       26.1-27.0
//   mixed formula in the cache           17.9-18.2       18.4-18.8 (the prefetches cost 3%)
//   SERIES Y = <formula>, existing Y     27.9-30.1       27.4-28.3 (0.61-0.63 of numpy's 45 ms)
//   SERIES Y = <formula>, new Y          33.0-35.1       32.3-33.8
// The aim of 0.5 (22.5 ms) is not reached. Where the time goes: the arithmetic alone is 4.6-4.7
// ns/obs (18.4-18.8 ms, already 0.41-0.42 of numpy's time), LOG and EXP about three fifths of it;
// the reads and writes that still do not overlap it add 2.2-2.4 ns/obs. Prefetches written in a
// function of their own are dropped by the compiler (a function that only prefetches is taken as
// one without effect; the disassembly showed no prefetch at all), which may be why the earlier
// attempt saw no change: they stand in the strip loop itself. Stores that bypass the cache for the results of
// ranges over 8 MB were tried in the same rounds and dropped: the command into an existing Y
// took 35-44 ms against 30-40 without them. A pass that fuses the formula's element loops into
// one per strip, bit for bit the strips' operations, is the step that remains.
//
// Measured again on 2026-12-14 (22:30-22:40 UTC, load average 15 to 25, every core shared with
// other builds), `taskset -c 6`, old and new binaries in alternating rounds, medians of 5
// repetitions, processor time. perf showed the strip's prefetches themselves holding 22% of the
// time: asked for all at once (160 lines for three series and the result), they fill the
// processor's few outstanding-miss slots, and every further prefetch waits for one to free while
// no arithmetic proceeds. The lines are now asked for a few at a time before each instruction of
// the strip (the plan's lines divided by the strip's instructions), so the reads overlap the work:
//                                        before          after
//   mixed formula in strips, 1 thread    28.4-34.1 ms    23.5-26.2 ms
//   mixed formula in the cache           19.3-19.5       19.9 (the same within the noise)
//   SERIES Y = <formula>, existing Y     28.3-30.2       23.6-28.9, mostly 24-26
//   SERIES Y = <formula>, new Y          32.8-34.2       27.5-28.5
//   generation in strips                 19.0-19.8       16.4-17.0
// and at load average 11 to 12 (22:47 UTC), three rounds:
//   mixed formula in strips, 1 thread    27.5-28.0 ms    23.4-24.1 ms
//   mixed formula in the cache           19.4-19.7       20.0-20.4 (the prefetches cost 2-3%)
//   SERIES Y = <formula>, existing Y     27.6-28.1       23.6-23.8
// Against numpy's 45 ms the command into an existing Y takes 0.52-0.53 (0.53-0.58 under the
// heavier load): the aim of 0.5 (22.5 ms) is near but not reached. Where the time goes now (perf, strips):
// LOG 23%, EXP 12%, the waits for memory at the prefetches 18% (one core's bandwidth: a plain
// `o = a*b + c` over such arrays takes 2.7 ns/obs), +, -, * 10%, the division 9%, ABS, the end
// rule's copy, ^2 and negation 9%, the dispatch 5%. LOG and EXP each hold one division per value
// (vdivpd), which their bits need; lowering them needs other LOG and EXP (the same value on
// every road, within 1 ulp). Tried in the same rounds and dropped: prefetches 256, 1,024 or
// 2,048 observations ahead in place of 512 (no better), the result's lines left to the
// processor (strips 27.6-28.5 against 24.5-25.2 ms), one prefetch per distinct line where a
// series is named twice (no difference), the lines asked for one of each series in turn in place
// of series after series (command 25.5-28.5 against 23.7-27.9 ms), and, again, stores that bypass
// the cache for the results of long runs, now without prefetching their lines (command 35.5-37.3
// against 23.7-24.7 ms: the stores' write-combining buffers compete with the reads).
//
// Measured again on 2026-12-15 (00:51-00:54 UTC, load average 15 to 18, every core shared with
// other builds), `taskset -c 6`, old and new binaries in four alternating rounds, medians of 5
// repetitions, processor time. LOG and EXP no longer divide: log looks up a 20-bit inverse v of
// its interval's centre and -log v (128 intervals; r = z v - 1 exact as two products), exp
// 2^(j/128) and its tail; both within 0.52 ulp (0.88 and 0.85 before), the lookups gathered in
// the AVX2 and AVX-512 loops (GCC's generic tuning builds them from scalar loads, which cost a
// third more), the range flag folded into the core loop:
//                                        before          after
//   mixed formula in strips, 1 thread    23.1-23.5 ms    21.7-22.4 ms (0.48-0.50 of numpy's 45)
//   SERIES Y = <formula>, existing Y     22.9-23.7       21.7-22.5    (0.48-0.50; was 0.51-0.53)
//   mixed formula in the cache           19.8-20.1       18.3-18.7
//   mixed formula per observation        207-212         160-164 (00:43 UTC, load 18-23)
// and the kernels alone (elementary_bench, 256-value strips in the first-level cache, three
// rounds): LOG 1.54 -> 1.21 ns/value, EXP 0.81-0.84 -> 0.73 ns/value. The aim of 0.5 is
// reached, narrowly. Where the time goes now (perf, formula in the cache): LOG 22%, EXP 13%, the
// division 11%, +, -, * 10%, the dispatch 12%; of LOG's time a quarter is its two gathers (0.92
// ns/value with the lookups taken out), the rest some 50 vector operations.
//
// Measured again on 2026-12-15 (01:40-01:55 UTC, load average 1 to 2, other helpers' tests and
// benchmarks now and then), `taskset -c 5`, old and new binaries in alternating rounds (eight for
// the two cases below, four in the cache), medians of 7 repetitions; rounds that another process
// disturbed (every binary 27-34 ms) left out. The strip evaluator now takes short runs of
// instructions in one pass over the strip, each element the same IEEE operations in the same
// order: -X^2, a product taken by + or - (1+X1*X1, - 0.5*X2), a product-sum taken as a divisor
// (the divisor's multiply and add ride under the division), ABS taken by +, - or * with an
// operand; a product-sum that is the last step writes the results themselves, so the end rule
// copies nothing:
//                                        before          after
//   mixed formula in strips, 1 thread    22.3-22.8 ms    20.2-21.8 ms
//   SERIES Y = <formula>, existing Y     22.3-23.6       19.9-21.6, mostly 20.4-20.9
//                                                        (0.44-0.48 of numpy's 45 ms)
//   mixed formula in the cache           18.9-19.6       16.3-17.8
// Where the time goes now (perf, strips): LOG 19%, EXP 11%, the division 10%, the waits for
// memory at the prefetches some 15%. Tried and dropped, each inconclusive within the noise of
// these rounds: the result's lines prefetched one or four strips ahead in place of two, and the
// series' lines asked for the second-level cache only.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/scalar.h"
#include "numeric/misc/random.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int observations = 4000000;
// The formula whose speed the project compares with vectorised array code.
constexpr const char *mixedFormula = "LOG(ABS(X1)+1)*X2 + EXP(-X3^2)/(1+X1*X1) - 0.5*X2";

// An undated workfile of 4,000,000 observations with X1, X2, X3 standard
// normal draws from a fixed seed, and Y and X for the recursive formula.
struct BenchWorkfile {
    BenchWorkfile()
    {
        zolvin::installScalarServices();
        zolvin::installWorkfileServices();
        zolvin::installSeriesServices();
        wf = std::make_unique<zolvin::workfile>();
        zolvin::setCurrentWorkfile(wf.get());
        (void)wf->create(zolvin::freqUndated, zolvin::vstring("1"),
                         zolvin::vstring(std::to_string(observations)));
        zolvin::seedRandomGenerator(20240101);
        for (const char *name : {"X1", "X2", "X3", "X", "Y"}) {
            auto *s = new zolvin::series(zolvin::vstring(name), true, true);
            for (int obs = 0; obs < s->length(); ++obs)
                s->storage()[obs] = zolvin::drawStandardNormal();
        }
    }
    ~BenchWorkfile() { zolvin::setCurrentWorkfile(nullptr); }
    std::unique_ptr<zolvin::workfile> wf;
};

BenchWorkfile &benchWorkfile()
{
    static BenchWorkfile made;
    return made;
}

// Nanoseconds per observation as a counter.
void reportPerObservation(benchmark::State &state)
{
    state.counters["ns_per_obs"] = benchmark::Counter(
        static_cast<double>(observations) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The mixed formula, one call of the interpreter per observation.
void mixedFormulaByObservation(benchmark::State &state)
{
    benchWorkfile();
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring(mixedFormula), 0) || !equation.bindData())
        state.SkipWithError("compile failed");
    std::vector<double> out(observations);
    for (auto _ : state) {
        for (int obs = 0; obs < observations; ++obs)
            out[obs] = zolvin::evaluateRpnAt(equation, obs);
        benchmark::DoNotOptimize(out.data());
    }
    reportPerObservation(state);
}
BENCHMARK(mixedFormulaByObservation)->Unit(benchmark::kMillisecond);

// The mixed formula through the strip evaluator, in stretches of stretch
// observations: stretches under 65,536 stay on the calling thread, the whole
// range is shared by the worker pool's threads (one per processor that
// taskset leaves, at most 8). Processor time counts every thread.
void mixedFormulaInStrips(benchmark::State &state, int stretch)
{
    benchWorkfile();
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring(mixedFormula), 0) || !equation.bindData())
        state.SkipWithError("compile failed");
    std::vector<double> out(observations);
    std::vector<zolvin::ObservationError> errors;
    for (auto _ : state) {
        errors.clear();
        for (int done = 0; done < observations; done += stretch) {
            const int count = std::min(stretch, observations - done);
            if (!equation.evaluateRangeInStrips(done, count, out.data() + done, errors))
                state.SkipWithError("strip evaluation failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["threads"] = equation.stripWorkersFor(stretch);
    reportPerObservation(state);
}
BENCHMARK_CAPTURE(mixedFormulaInStrips, oneThread, 32768)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(mixedFormulaInStrips, wholeRange, observations)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(mixedFormulaInStrips, wholeRangeWallTime, observations)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The mixed formula in strips over the first 16,384 observations again and
// again: its inputs and output stay in the processor's cache, so this is the
// arithmetic alone, without the reads from memory of the full range.
void mixedFormulaInCache(benchmark::State &state)
{
    benchWorkfile();
    constexpr int cached = 16384;
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring(mixedFormula), 0) || !equation.bindData())
        state.SkipWithError("compile failed");
    std::vector<double> out(cached);
    std::vector<zolvin::ObservationError> errors;
    for (auto _ : state) {
        for (int round = 0; round < observations / cached; ++round) {
            errors.clear();
            if (!equation.evaluateRangeInStrips(0, cached, out.data(), errors))
                state.SkipWithError("strip evaluation failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    reportPerObservation(state);
}
BENCHMARK(mixedFormulaInCache)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Y = 0.9*Y(-1) + X written forward as it goes, as series generation does: each
// observation reads the value just written, so only the per-observation path serves.
void recursiveFormulaByObservation(benchmark::State &state)
{
    benchWorkfile();
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring("Y = 0.9*Y(-1) + X"), zolvin::compileHasLeftSide) ||
        !equation.bindData())
        state.SkipWithError("compile failed");
    auto *target = dynamic_cast<zolvin::series *>(equation.getTargetObject());
    double *y = target->storage();
    for (auto _ : state) {
        for (int obs = 0; obs < observations; ++obs)
            y[obs] = zolvin::evaluateRpnAt(equation, obs);
        benchmark::DoNotOptimize(y);
    }
    if (zolvin::errorPending())
        state.SkipWithError("evaluation failed");
    reportPerObservation(state);
}
BENCHMARK(recursiveFormulaByObservation)->Unit(benchmark::kMillisecond);

// The recursive formula's right-hand side through the range entry, which
// falls back to the per-observation path for a formula that reads its target.
void recursiveFormulaThroughRange(benchmark::State &state)
{
    benchWorkfile();
    zolvin::RPNequation equation;
    if (!equation.compile(zolvin::vstring("Y = 0.9*Y(-1) + X"), zolvin::compileHasLeftSide) ||
        !equation.bindData())
        state.SkipWithError("compile failed");
    std::vector<double> out(observations);
    std::vector<zolvin::ObservationError> errors;
    for (auto _ : state) {
        errors.clear();
        if (!equation.evaluateRange(0, observations, out.data(), errors))
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(out.data());
    }
    reportPerObservation(state);
}
BENCHMARK(recursiveFormulaThroughRange)->Unit(benchmark::kMillisecond);

// Series generation, the end of GENR: a formula that does not read its target
// (strips) and the recursive one (the compiled recurrence loop), over the whole
// range with the busy-time pump between stretches.
void generation(benchmark::State &state, const char *text)
{
    benchWorkfile();
    for (auto _ : state) {
        zolvin::RPNequation equation;
        if (!equation.generateInto(zolvin::vstring(text), nullptr, nullptr,
                                   zolvin::compileGenerateFlags))
            state.SkipWithError("generation failed");
    }
    reportPerObservation(state);
}
BENCHMARK_CAPTURE(generation, inStrips, "Z = LOG(ABS(X1)+1)*X2 + X(-1)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generation, recursive, "Y = 0.9*Y(-1) + X")->Unit(benchmark::kMillisecond);

// The whole command a user types, `SERIES Y = <mixed formula>`, through the
// command interpreter in a workfile of its own: parsing, compiling, binding,
// generating over the sample, the history line and the dependents' notice.
// With makeNew the target is deleted before each run (outside the timing), so
// the command makes the series as well. Wall time: the range is shared by the
// worker pool. Registered last, since it replaces the current workfile that the
// cases above use.
void generationCommand(benchmark::State &state, bool makeNew)
{
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    bool ready =
        zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations)));
    zolvin::seedRandomGenerator(20240101);
    for (const char *name : {"X1", "X2", "X3"})
        ready =
            ready && zolvin::executeCommandText(zolvin::vstring("SERIES ") + zolvin::vstring(name) +
                                                zolvin::vstring(" = NRND"));
    const zolvin::vstring command = zolvin::vstring("SERIES Y = ") + zolvin::vstring(mixedFormula);
    ready = ready && zolvin::executeCommandText(command);
    if (!ready)
        state.SkipWithError("set-up failed");
    for (auto _ : state) {
        if (makeNew) {
            state.PauseTiming();
            (void)zolvin::executeCommandText(zolvin::vstring("DELETE Y"));
            state.ResumeTiming();
        }
        if (!zolvin::executeCommandText(command)) {
            state.SkipWithError("generation failed");
            break;
        }
    }
    zolvin::command_testing::uninstallCommandSession();
    zolvin::clearError();
    reportPerObservation(state);
}
BENCHMARK_CAPTURE(generationCommand, existingTarget, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(generationCommand, newTarget, true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
