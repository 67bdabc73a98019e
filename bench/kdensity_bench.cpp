// kdensity_bench.cpp: the binned kernel density of 1,000,000 simulated normal values with the
// Epanechnikov kernel, bandwidth 0.1 and 1000 grid points: KDENSITY from the series to the
// saved matrix, and beside it a plain loop that bins the same values and convolves the bins
// with the same weights. The peer is bench/peer/kdensity.R (R's density() on the same values,
// the same Park-Miller generator and Box-Muller transform, timed by system.time).
//
// Measured on 2026-12-14, Release build (-O2, unity batches), pinned with `taskset -c 7` on the
// 8-core virtual machine shared with other builds (load average about 5), median of 5:
//   KDENSITY from the series to the saved matrix        9.9 ms
//   the plain binning and convolution loop              5.4 ms
// 1.8 times the plain loop (the goal is 2). R is not installed here: the ratio to density()
// is not known (bench/peer/kdensity.R is the script to run beside this one).
//
// The estimate is kept in the matrix; the graph is handed to a stand-in for the graph layer
// that draws nothing, so that the timing is the command to the saved matrix.
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/spec/graph_spec.h"
#include "core/objects/view_object.h"
#include "series/series.h"
#include "stats/nonparametric/distribution_plots.h"
#include "stats/nonparametric/kernel_density_view.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int observations = 1000000;
constexpr int gridPoints = 1000;
constexpr double bandwidth = 0.1;

// Standard normal values: Park-Miller uniforms (exact in doubles) through Box-Muller.
std::vector<double> normals()
{
    std::vector<double> values(observations);
    double state = 12345;
    auto uniform = [&state] {
        state = std::fmod(16807.0 * state, 2147483647.0);
        return state / 2147483647.0;
    };
    for (int i = 0; i < observations; i += 2) {
        const double r = std::sqrt(-2.0 * std::log(uniform()));
        const double angle = 6.283185307179586 * uniform();
        values[i] = r * std::cos(angle);
        if (i + 1 < observations)
            values[i + 1] = r * std::sin(angle);
    }
    return values;
}

// Takes the density graph and draws nothing.
class NoGraphs final : public zolvin::GraphSpecHook {
public:
    bool drawsGraphs() const override { return true; }
    std::unique_ptr<zolvin::viewObject> makeGraph(const zolvin::GraphSpec &) override
    {
        return nullptr;
    }
};

void KdensityToSavedMatrix(benchmark::State &state)
{
    zolvin::command_testing::installCommandSession();
    zolvin::installObjectCommands();
    if (!zolvin::executeCommandText(zolvin::vstring("CREATE U " + std::to_string(observations))) ||
        !zolvin::executeCommandText(zolvin::vstring("SERIES X = 0"))) {
        state.SkipWithError("no workfile");
        return;
    }
    auto *x = dynamic_cast<zolvin::series *>(
        zolvin::currentWorkfile()->findObject(zolvin::vstring("X"), 0, false));
    const std::vector<double> values = normals();
    std::copy(values.begin(), values.end(), x->storage());
    const std::vector<zolvin::vstring> options{zolvin::vstring("b=0.1"), zolvin::vstring("1000"),
                                               zolvin::vstring("o=dens")};
    NoGraphs graphs;
    zolvin::installGraphSpecHook(&graphs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zolvin::kernelDensityView(*x, options));
        if (zolvin::errorPending()) {
            state.SkipWithError(("KDENSITY failed: " + std::to_string(zolvin::errorCode())).c_str());
            break;
        }
    }
    zolvin::command_testing::uninstallCommandSession();
    zolvin::installGraphSpecHook(nullptr);
}
BENCHMARK(KdensityToSavedMatrix)->Unit(benchmark::kMillisecond);

// Binning and convolution written out: the least the estimate can cost.
void PlainBinAndConvolveLoop(benchmark::State &state)
{
    const std::vector<double> values = normals();
    for (auto _ : state) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        const double low = *lo - bandwidth;
        const double delta = (*hi + bandwidth - low) / (gridPoints - 1);
        std::vector<double> bins(gridPoints, 0.0);
        for (double v : values) {
            const double d = (v - low) / delta;
            const int k = static_cast<int>(d);
            const double f = d - k;
            bins[k] += 1.0 - f;
            if (k + 1 < gridPoints)
                bins[k + 1] += f;
        }
        const int c = static_cast<int>(std::floor(2.0 * bandwidth / delta) / 2) + 1;
        std::vector<double> table(c);
        double sum = 0.0;
        for (int k = 0; k < c; ++k) {
            const double u = k * delta / bandwidth;
            table[k] = 0.75 * (1.0 - u * u);
            sum += table[k];
        }
        const double norm = (2.0 * sum - table[0]) * observations * delta;
        std::vector<double> density(gridPoints, 0.0);
        for (int j = 0; j < gridPoints; ++j) {
            double s = 0.0;
            for (int k = std::max(0, j - c + 1); k <= std::min(gridPoints - 1, j + c - 1); ++k)
                s += table[std::abs(j - k)] * bins[k];
            density[j] = s / norm;
        }
        benchmark::DoNotOptimize(density.data());
    }
}
BENCHMARK(PlainBinAndConvolveLoop)->Unit(benchmark::kMillisecond);

} // namespace
