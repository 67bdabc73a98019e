// view_command_timing.h: the benchmarks of views that print tables time one command line as the
// command window runs it, with the printed text thrown away and the text windows it opened
// closed between iterations, outside the timing.
#pragma once

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

namespace zolvin::bench {

// Runs one line as the command window runs it; false when the command level showed an error.
inline bool runShownLine(const char *line)
{
    const unsigned shownBefore = shownCommandErrorCount();
    RunCommandLine(vstring(line));
    return shownCommandErrorCount() == shownBefore;
}

// Times the command over the benchmark's iterations; a failure stops it with the command named.
inline void timeViewCommand(benchmark::State &state, const char *command)
{
    std::ofstream nowhere("/dev/null");
    std::streambuf *terminal = std::cout.rdbuf(nowhere.rdbuf());
    platform::setViewOutput(true);
    for (auto _ : state) {
        if (!runShownLine(command)) {
            state.SkipWithError((std::string(command) + " failed").c_str());
            break;
        }
        state.PauseTiming();
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        state.ResumeTiming();
    }
    platform::setViewOutput(false);
    std::cout.rdbuf(terminal);
    clearError();
}

} // namespace zolvin::bench
