// pump_bench.cpp: the busy-time pump as long loops call it between steps, with nothing pending
// and with windows open.
#include "core/app/shell_services.h"
#include "platform/ui/window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An empty queue: the call should cost a few loads, however many windows exist.
void pumpWithNothingPending(benchmark::State &state)
{
    std::vector<std::unique_ptr<zolvin::platform::Window>> windows;
    for (int i = 0; i < state.range(0); ++i) {
        windows.push_back(std::make_unique<zolvin::platform::Window>(nullptr));
        windows.back()->Create();
    }
    zolvin::pumpAndCheckBreak(); // paints what creation left invalid
    for (auto _ : state)
        benchmark::DoNotOptimize(zolvin::pumpAndCheckBreak());
}
BENCHMARK(pumpWithNothingPending)->Arg(0)->Arg(100);

} // namespace
