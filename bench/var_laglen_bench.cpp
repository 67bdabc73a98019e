// var_laglen_bench.cpp: the lag-order selection view `v.laglen(12)` on a VAR of five variables
// with a constant over 10,000 simulated observations (orders 0 to 12 on one common sample: one
// moment matrix of the 61 regressors, one Cholesky factor per order, the residuals of each
// order), beside statsmodels' `VAR(y).select_order(12)` on data of the same rule
// (bench/peer/var_laglen_statsmodels.py, pinned to the same core: goal a tenth of its time).
//
// Figures (Release -O2 unity build, taskset -c 5, load average 19 to 21, 2026-12-16):
// lagLengthView median 66 ms processor time (3 repetitions); select_order(12) best 539 ms,
// median 612 ms (10 runs) in the same minute: 0.11 to 0.12 of its time, the goal of 0.1 about
// met. What is left is mostly the residuals of the 13 orders (20 million products) and the
// page faults of the copied columns.
#include "bench/var_session.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int observations = 10000;
constexpr int variables = 5;

// y_t = 0.3 y_{t-1} - 0.1 y_{t-2} + 0.05 (the next variable at t-1) + e_t, e_t standard normal.
struct Data {
    std::vector<std::vector<double>> y;

    Data() : y(variables, std::vector<double>(observations, 0.0))
    {
        std::mt19937_64 generator(152);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int t = 2; t < observations; ++t)
            for (int i = 0; i < variables; ++i)
                y[i][t] = 0.3 * y[i][t - 1] - 0.1 * y[i][t - 2] +
                          0.05 * y[(i + 1) % variables][t - 1] + normal(generator);
    }
};

void lagLengthView(benchmark::State &state)
{
    static const Data d;
    zolvin::bench_var::timeVarView(state, d.y, "1 2", zolvin::varViewLagLength, "12");
}
BENCHMARK(lagLengthView)->Unit(benchmark::kMillisecond);

} // namespace
