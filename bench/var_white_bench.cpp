// var_white_bench.cpp: White's heteroskedasticity test with cross terms (`v.white(c)`) on a
// VAR(4) of five variables with a constant over 10,000 simulated observations (21 regressors
// per equation: 252 White regressors built, 230 kept once the constant's level, square and
// products drop out; 15 dependents), beside a plain loop that forms the 230 demeaned
// regressors, R'R and R'Y once and solves the 15 regressions by Cholesky (the yardstick: the
// view should stay within two times its time).
//
// Figures (Release -O2 unity build, taskset -c 7, load average 5 to 11, 2026-12-16): repeated
// calls, median of 3 repetitions, three rounds: whiteCrossView 193-194 ms, plainCholeskyLoop
// 205-216 ms (0.89 to 0.95 times); the first call of a fresh process 294-302 ms against the
// loop's first 294-302 ms (about 1). The goal of 2 is met. The view's time had gone mostly to
// the 267 derived series' fresh pages; the object allocator now keeps freed ranges of every
// size within its budget, and the moment matrix sums four products at once.
#include "bench/var_session.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int observations = 10004; // 4 presample rows, 10,000 in the VAR
constexpr int variables = 5;
constexpr int lags = 4;

// y_t = 0.2 y_{t-1} - 0.1 y_{t-2} + e_t, e_t normal with a variance that moves with y_{t-1}.
struct Data {
    std::vector<std::vector<double>> y;

    Data() : y(variables, std::vector<double>(observations, 0.0))
    {
        std::mt19937_64 generator(151);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int t = 2; t < observations; ++t)
            for (int i = 0; i < variables; ++i) {
                const double previous = y[i][t - 1];
                const double scale = std::sqrt(1.0 + 0.3 * previous * previous);
                y[i][t] = 0.2 * previous - 0.1 * y[i][t - 2] + scale * normal(generator);
            }
    }
};

const Data &data()
{
    static const Data made;
    return made;
}

// The view on an estimated VAR, the estimation outside the timing.
void whiteCrossView(benchmark::State &state)
{
    const Data &d = data();
    zolvin::bench_var::timeVarView(state, d.y, "1 4", zolvin::varViewWhite, "C");
}
BENCHMARK(whiteCrossView)->Unit(benchmark::kMillisecond);

// The yardstick: plain arrays, the kept regressors built and demeaned, R'R and R'Y in one
// pass, one Cholesky factor, 15 solves.
void plainCholeskyLoop(benchmark::State &state)
{
    const Data &d = data();
    const int n = observations - lags;
    const int m = variables * lags; // the lagged values, without the constant
    const int p = 2 * m + m * (m - 1) / 2;
    const int g = variables * (variables + 1) / 2;
    for (auto _ : state) {
        std::vector<double> x(static_cast<std::size_t>(m) * n);
        for (int lag = 1; lag <= lags; ++lag)
            for (int i = 0; i < variables; ++i)
                for (int r = 0; r < n; ++r)
                    x[static_cast<std::size_t>((lag - 1) * variables + i) * n + r] =
                        d.y[i][static_cast<std::size_t>(r + lags - lag)];
        std::vector<double> rr(static_cast<std::size_t>(p) * n);
        int column = 0;
        const auto put = [&](auto value) {
            double *to = rr.data() + static_cast<std::size_t>(column++) * n;
            double mean = 0.0;
            for (int r = 0; r < n; ++r)
                mean += (to[r] = value(r));
            mean /= n;
            for (int r = 0; r < n; ++r)
                to[r] -= mean;
        };
        const auto at = [&](int j, int r) { return x[static_cast<std::size_t>(j) * n + r]; };
        for (int j = 0; j < m; ++j)
            put([&](int r) { return at(j, r); });
        for (int j = 0; j < m; ++j)
            put([&](int r) { return at(j, r) * at(j, r); });
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < i; ++j)
                put([&](int r) { return at(i, r) * at(j, r); });
        std::vector<double> yy(static_cast<std::size_t>(g) * n);
        int q = 0;
        for (int i = 0; i < variables; ++i)
            for (int j = 0; j <= i; ++j, ++q)
                for (int r = 0; r < n; ++r)
                    yy[static_cast<std::size_t>(q) * n + r] =
                        d.y[i][static_cast<std::size_t>(r + lags)] *
                        d.y[j][static_cast<std::size_t>(r + lags)];
        // R'R (lower triangle) and R'Y.
        std::vector<double> s(static_cast<std::size_t>(p) * p, 0.0);
        for (int a = 0; a < p; ++a)
            for (int b = 0; b <= a; ++b) {
                const double *ra = rr.data() + static_cast<std::size_t>(a) * n;
                const double *rb = rr.data() + static_cast<std::size_t>(b) * n;
                double sum = 0.0;
                for (int r = 0; r < n; ++r)
                    sum += ra[r] * rb[r];
                s[static_cast<std::size_t>(a) * p + b] = sum;
            }
        std::vector<double> v(static_cast<std::size_t>(p) * g, 0.0);
        for (int k = 0; k < g; ++k)
            for (int a = 0; a < p; ++a) {
                const double *ra = rr.data() + static_cast<std::size_t>(a) * n;
                const double *yk = yy.data() + static_cast<std::size_t>(k) * n;
                double sum = 0.0;
                for (int r = 0; r < n; ++r)
                    sum += ra[r] * yk[r];
                v[static_cast<std::size_t>(k) * p + a] = sum;
            }
        // Cholesky in place, then the forward and back substitutions.
        for (int j = 0; j < p; ++j) {
            double diagonal = s[static_cast<std::size_t>(j) * p + j];
            for (int h = 0; h < j; ++h)
                diagonal -=
                    s[static_cast<std::size_t>(j) * p + h] * s[static_cast<std::size_t>(j) * p + h];
            diagonal = std::sqrt(diagonal);
            s[static_cast<std::size_t>(j) * p + j] = diagonal;
            for (int i = j + 1; i < p; ++i) {
                double sum = s[static_cast<std::size_t>(i) * p + j];
                for (int h = 0; h < j; ++h)
                    sum -= s[static_cast<std::size_t>(i) * p + h] *
                           s[static_cast<std::size_t>(j) * p + h];
                s[static_cast<std::size_t>(i) * p + j] = sum / diagonal;
            }
        }
        for (int k = 0; k < g; ++k) {
            double *b = v.data() + static_cast<std::size_t>(k) * p;
            for (int i = 0; i < p; ++i) {
                for (int h = 0; h < i; ++h)
                    b[i] -= s[static_cast<std::size_t>(i) * p + h] * b[h];
                b[i] /= s[static_cast<std::size_t>(i) * p + i];
            }
            for (int i = p - 1; i >= 0; --i) {
                for (int h = i + 1; h < p; ++h)
                    b[i] -= s[static_cast<std::size_t>(h) * p + i] * b[h];
                b[i] /= s[static_cast<std::size_t>(i) * p + i];
            }
        }
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(plainCholeskyLoop)->Unit(benchmark::kMillisecond);

} // namespace
