// model_stochastic_bench.cpp: a stochastic solve of the generated backward-looking model cut to
// 10 regions (700 equations, bench/models/backward10_eqs.txt, written by
// `python3 make_backward.py FOLDER 10`): 100 repetitions over the 40 quarters 2000q1-2009q4
// with means, standard deviations and P-square bounds of every variable; beside it the floor,
// one deterministic solve of the same model over 4,000 quarters (the same periods' work without
// the draws, resets, accumulation and filters). Goal: within 1.3 times the floor.
//
// Figures (Release -O2, cores 6 and 7 at load average 10 to 13, processor time of 3 solves, eight
// runs alternating with the build before): 1,485 to 1,887 ms against 1,340 to 1,988 ms, median
// ratio 1.11 (the build before: 1.29); bench/README.md has the runs and where the time goes.
// With the compiled equations (cores 1-3 building, load average 5 to 12, core 3): 806 to 959 ms
// against 569 to 685 ms, ratios 1.31 to 1.67, mostly 1.33 to 1.43 (the same tree before: 1.66 to
// 1.78). With the repetitions' paths added sixteen at a time and the resets read from one block
// per variable (cores 4 and 5 side by side, load average 17 to 18, interleaved medians of 7):
// 1,163 against 895 ms and 1,164 against 903 ms, 1.30 and 1.29. With the tracked rows gathered
// once per solve and the resets as planned block copies (core 4, load average 9 to 10, interleaved
// medians of 7, the build before in the same runs at 1.31 and 1.31): 1.18 and 1.18.
#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/series_generation_commands.h"
#include "command/testing/installed_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "model/model_object.h"
#include "model/model_services.h"
#include "numeric/misc/random.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The workfile 1900q1-2920q4 with make_backward.py's series and the model BACK.
zolvin::Model *backwardModel()
{
    static zolvin::Model *made = nullptr;
    if (made)
        return made;
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    zolvin::installSeriesGenerationCommands();
    zolvin::installEquationServices();
    zolvin::installModelServices();
    bool ready = zolvin::executeCommandText(zolvin::vstring("CREATE Q 1900Q1 2920Q4"));
    const std::pair<const char *, double> levels[] = {
        {"Y", 100}, {"C", 60}, {"YD", 80}, {"T", 20},  {"I", 15}, {"M", 15},
        {"X", 14},  {"W", 30}, {"K", 300}, {"P", 1.5}, {"G", 20}, {"ZX", 5}};
    for (int r = 0; r < 10 && ready; ++r) {
        const std::string p = "R" + std::to_string(r) + "_";
        const auto add = [&](const std::string &name, double level) {
            ready = ready && zolvin::executeCommandText(
                                 zolvin::vstring("SERIES " + name + " = " + std::to_string(level) +
                                                 " * (1 + 0.002*@TREND) + 0.1*SIN(@TREND)"));
        };
        for (const auto &[name, level] : levels)
            add(p + name, level);
        for (int k = 1; k <= 60; ++k)
            add(p + "Z" + std::to_string(k), 10 + k % 7);
    }
    ready = ready && zolvin::executeCommandText(zolvin::vstring("MODEL BACK"));
    if (!ready) {
        std::fprintf(stderr, "set-up failed: error %d\n", zolvin::errorCode());
        return nullptr;
    }
    made = dynamic_cast<zolvin::Model *>(
        zolvin::currentWorkfile()->findObject(zolvin::vstring("BACK"), 0, false));
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/bench/models/backward10_eqs.txt");
    std::string text;
    for (std::string line; std::getline(in, line);)
        text += line + "\r\n";
    if (!made || !made->setText(text)) {
        std::fprintf(stderr, "the model text was not taken\n");
        return made = nullptr;
    }
    made->compile();
    if (zolvin::errorPending()) {
        std::fprintf(stderr, "compile failed: error %d\n", zolvin::errorCode());
        return made = nullptr;
    }
    made->solveSpec().roundResults = 0;
    made->solveSpec().zeroSmall = 0;
    return made;
}

// Solves the model once per iteration; a failed solve ends the benchmark.
// One solve before the timing makes the result series the workfile keeps
// (made once for a model, not once per solve).
void timeSolves(benchmark::State &state, zolvin::Model &m, bool stochastic)
{
    m.solve();
    if (zolvin::errorPending()) {
        state.SkipWithError("the solve failed");
        zolvin::clearError();
        return;
    }
    if (stochastic) {
        zolvin::selectRandomGenerator(zolvin::mersenneTwisterType);
        zolvin::seedRandomGenerator(7);
    }
    for (auto _ : state) {
        m.solve();
        if (zolvin::errorPending()) {
            state.SkipWithError("the solve failed");
            zolvin::clearError();
            break;
        }
    }
}

void stochasticSolve(benchmark::State &state)
{
    zolvin::Model *m = backwardModel();
    if (!m) {
        state.SkipWithError("the model was not made");
        return;
    }
    zolvin::SolveSpec &spec = m->solveSpec();
    spec.stochastic = 1;
    spec.repetitions = 100;
    // The generated data are not the model's: their residuals would drive
    // the log-linear equations below zero; innovations of a hundredth of them.
    spec.covarianceMultiplier = 1e-4;
    spec.trackGrid = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    spec.sampleText = zolvin::vstring("2000Q1 2009Q4");
    timeSolves(state, *m, true);
}
BENCHMARK(stochasticSolve)->Unit(benchmark::kMillisecond)->Iterations(3);

void deterministicFloor(benchmark::State &state)
{
    zolvin::Model *m = backwardModel();
    if (!m) {
        state.SkipWithError("the model was not made");
        return;
    }
    zolvin::SolveSpec &spec = m->solveSpec();
    spec.stochastic = 0;
    spec.trackGrid = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    spec.sampleText = zolvin::vstring("1901Q1 2900Q4");
    timeSolves(state, *m, false);
}
BENCHMARK(deterministicFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
