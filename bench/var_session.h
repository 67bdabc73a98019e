// var_session.h: the session of the VAR view benchmarks: an undated workfile holding the
// simulated columns as Y1 .. Yk and the VAR V estimated on them, and one view of V timed.
#pragma once

#include "bench/command_session.h"
#include "var/var_object.h"
#include "var/var_services.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::bench_var {

// Times the view of the code with the first option on V, estimated as "VAR V.LS lags Y1 .. Yk"
// over the columns y (the estimation outside the timing).
inline void timeVarView(benchmark::State &state, const std::vector<std::vector<double>> &y,
                        const std::string &lags, int viewCode, const char *firstOption)
{
    bench::openCommandSession(installVarServices);
    const int observations = y.empty() ? 0 : static_cast<int>(y.front().size());
    std::string names;
    bool ready = bench::run("CREATE U " + std::to_string(observations));
    for (std::size_t i = 0; i < y.size() && ready; ++i) {
        const std::string name = "Y" + std::to_string(i + 1);
        names += " " + name;
        ready = bench::setSeries(name, y[i]);
    }
    ready = ready && executeCommandText(vstring("VAR V.LS " + lags + names));
    VAR *var = ready ? asVAR(currentWorkfile()->findObject(vstring("V"), 0, false)) : nullptr;
    if (!var)
        state.SkipWithError("the VAR was not estimated");
    std::vector<vstring> options(20);
    options[0] = vstring(firstOption);
    for (auto _ : state) {
        if (!var)
            break;
        int code = viewCode;
        std::unique_ptr<viewObject> view(var->runCommand(code, options, vstring()));
        if (!view) {
            state.SkipWithError("the view failed");
            break;
        }
    }
    bench::closeCommandSession();
}

} // namespace zolvin::bench_var
