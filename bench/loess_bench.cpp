// loess_bench.cpp: the LOESS engine on 100,000 points: span 0.3 (30,000 neighbours), local
// linear with tricube weights, Cleveland subsampling at a hundredth of the range (100 local fits
// a pass) and 3 robustness passes, as `g.nnfit(m=3)` runs it; and beside it a plain loop that
// accumulates the same tricube-weighted moments over the same windows for the same passes (the
// floor). The peer is bench/peer/loess.R (R's lowess(f = 0.3, iter = 3, delta = range/99) on the
// same values, the same Park-Miller generator, timed by system.time).
//
// Measured on 2026-12-16, Release build (-O2, unity batches), pinned with `taskset -c 7` on the
// 8-core virtual machine shared with other builds (load average about 24), median of 5,
// processor time:
//   the engine (4 passes of about 100 local fits)        158 ms
//   the plain moment loop (the floor)                      39 ms
//   R lowess on the same core, same minute                112 ms
// 4.0 times the floor, 1.4 times R. Before, every local fit checked the whole Index for its
// largest position (a scan of n) through the public neighbour and fit operations: 216 ms; the
// pass now checks once and runs unchecked helpers. What remains above the floor: the window
// slid from the centre for every fit, the scratch vectors of n elements and the median of the
// absolute residuals (a copy and a selection of n) at every robustness pass.
#include "numeric/matrix/vector.h"
#include "stats/index/index.h"
#include "stats/nonparametric/local_regression.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int points = 100000;
constexpr int neighbours = 30000;
constexpr int passes = 4; // the fit and 3 robustness passes

// x ascending on (0, 1) (sorted Park-Miller uniforms), y = sin(2 pi x) + uniform noise.
void makeData(std::vector<double> &x, std::vector<double> &y)
{
    double state = 12345;
    auto uniform = [&state] {
        state = std::fmod(16807.0 * state, 2147483647.0);
        return state / 2147483647.0;
    };
    x.resize(points);
    y.resize(points);
    for (double &v : x)
        v = uniform();
    std::sort(x.begin(), x.end());
    for (int i = 0; i < points; ++i)
        y[i] = std::sin(6.283185307179586 * x[i]) + uniform() - 0.5;
}

void loessEngine(benchmark::State &state)
{
    std::vector<double> xs, ys;
    makeData(xs, ys);
    zolvin::Vector x(points), y(points), fitted(points);
    std::copy(xs.begin(), xs.end(), x.storage());
    std::copy(ys.begin(), ys.end(), y.storage());
    const zolvin::Index index(points);
    const double delta = (xs.back() - xs.front()) / 99.0;
    for (auto _ : state) {
        zolvin::localRegressionFit(y, fitted, x, 1, neighbours, passes - 1, true, delta, index,
                                   false);
        benchmark::DoNotOptimize(fitted.storage()[0]);
    }
}
BENCHMARK(loessEngine)->Unit(benchmark::kMillisecond);

// The floor: per pass, at about 100 evenly spread points, the window of k points around it and
// the five tricube-weighted moments of a local line; then the residual pass over all points.
void plainMoments(benchmark::State &state)
{
    std::vector<double> x, y;
    makeData(x, y);
    std::vector<double> weights(points, 1.0);
    for (auto _ : state) {
        double total = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int fit = 0; fit < 100; ++fit) {
                const int centre =
                    static_cast<int>(static_cast<long long>(fit) * (points - 1) / 99);
                const int start = std::clamp(centre - neighbours / 2, 0, points - neighbours);
                const double x0 = x[centre];
                const double h = std::max(x[start + neighbours - 1] - x0, x0 - x[start]);
                double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
                for (int i = start; i < start + neighbours; ++i) {
                    const double z = (x[i] - x0) / h;
                    const double u = 1.0 - std::fabs(z * z * z);
                    const double w = weights[i] * u * u * u;
                    s0 += w;
                    s1 += w * z;
                    s2 += w * z * z;
                    t0 += w * y[i];
                    t1 += w * y[i] * z;
                }
                total += (t0 * s2 - t1 * s1) / (s0 * s2 - s1 * s1);
            }
            for (int i = 0; i < points; ++i)
                weights[i] = 1.0 / (1.0 + std::fabs(y[i] - total * 1e-9));
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(plainMoments)->Unit(benchmark::kMillisecond);

} // namespace
