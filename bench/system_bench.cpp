// system_bench.cpp: SUR and 3SLS of a system of ten equations, each a constant and three
// regressors, over 2,000 simulated observations (3SLS: twenty instruments, the exogenous
// regressors among them), from the command to the stored results, beside a plain loop forming
// the same first-step fits, the residual covariance, sum_t X_t' S^-1 X_t and its solve (the
// yardstick, target: within 3 times). bench/peer/system_sur.R times systemfit's SUR and 3SLS on
// data of the same kind on the same core (goal: a fiftieth of its time).
//
// Run, in a build configured with -DZOLVIN_BENCH=ON:
//   taskset -c 5 build/release/bench/system_bench --benchmark_repetitions=3
//
// Figures of 2026-12-16 (Release -O2, GCC 12, unity build, load average 11 to 18 on the 8 shared
// processors, the processor shared with other work; median of 9, processor time; three runs on
// cores 4 and 5): plainSurLoop 2.24-4.08 ms (the yardstick), systemSur 4.39-6.10 ms (1.5 to 2.0
// times), systemThreeStage 5.30-8.30 ms (1.9 to 2.4 times): both within the target of 3. Before
// the changes of that day: systemSur 16.5 ms and systemThreeStage 36.8 ms beside plainSurLoop
// 1.96 ms (8.4 and 19 times).
// systemfit on the same core (bench/peer/system_sur.R, elapsed, 2026-12-15): SUR 6.46 s, 3SLS
// 22.5 s, so about 1/1000 and 1/3000 of its time (the goal: a fiftieth). Where the time went
// (perf): the moments took a pass over every stacked zero per observation (now the cross
// products of the blocks that hold values, once for a linear system); the fitted values one
// observation at a time (now strips); the first stages formed Z'Z for each equation of one
// instrument list and projected the columns that are instruments themselves (now shared, and
// such a column is its own projection), their long-double sums in single dependent chains (now
// four chains, each in its old order); each estimation filled and first touched new stacked
// arrays (now kept for the next of the same shape). What is left is spread thin: the cross
// products, the refinement's long-double sums, the equation statistics, the strips.
#include "bench/command_session.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "system/system_codes.h"
#include "system/system_object.h"
#include "system/system_services.h"
#include "workfile/store/workfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using zolvin::bench::closeCommandSession;
using zolvin::bench::openCommandSession;
using zolvin::bench::run;
using zolvin::bench::setSeries;

constexpr int observations = 2000;
constexpr int equations = 10;
constexpr int regressors = 3; // besides the constant
constexpr int instruments = 20;

// Z1..Z20 standard normal; equation i's regressors X<i>_1 .. X<i>_3: the first a mix of the
// instruments plus a shock shared with the equation's error (endogenous), the others
// instruments; errors correlated across equations through a common factor.
struct SystemData {
    std::vector<std::vector<double>> z;              // 20 columns
    std::vector<std::vector<std::vector<double>>> x; // [i][j]
    std::vector<std::vector<double>> y;              // [i]

    SystemData()
        : z(instruments, std::vector<double>(observations)),
          x(equations,
            std::vector<std::vector<double>>(regressors, std::vector<double>(observations))),
          y(equations, std::vector<double>(observations))
    {
        std::mt19937_64 generator(131);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (auto &column : z)
            for (double &v : column)
                v = normal(generator);
        for (int t = 0; t < observations; ++t) {
            const double common = normal(generator);
            for (int i = 0; i < equations; ++i) {
                const double error = 0.7 * common + normal(generator);
                const double shock = normal(generator);
                x[i][0][t] = z[i][t] + 0.5 * z[i + equations][t] + shock + 0.5 * error;
                x[i][1][t] = z[(i + 3) % instruments][t];
                x[i][2][t] = z[(i + 7) % instruments][t];
                y[i][t] = 1.0 + 0.5 * x[i][0][t] - 0.3 * x[i][1][t] + 0.2 * x[i][2][t] + error;
            }
        }
    }
};

const SystemData &systemData()
{
    static const SystemData made;
    return made;
}

bool setUpSession()
{
    const SystemData &d = systemData();
    openCommandSession(zolvin::installSystemServices);
    if (!run("CREATE U " + std::to_string(observations)))
        return false;
    for (int m = 0; m < instruments; ++m)
        if (!setSeries("Z" + std::to_string(m + 1), d.z[m]))
            return false;
    for (int i = 0; i < equations; ++i) {
        if (!setSeries("Y" + std::to_string(i + 1), d.y[i]))
            return false;
        for (int j = 0; j < regressors; ++j)
            if (!setSeries("X" + std::to_string(i + 1) + "_" + std::to_string(j + 1), d.x[i][j]))
                return false;
    }
    return true;
}

void estimateSystem(benchmark::State &state, int method)
{
    if (!setUpSession()) {
        state.SkipWithError("no workfile");
        closeCommandSession();
        return;
    }
    zolvin::System system(1, nullptr);
    int c = 1;
    for (int i = 0; i < equations; ++i) {
        std::string line = "Y" + std::to_string(i + 1) + " = C(" + std::to_string(c++) + ")";
        for (int j = 0; j < regressors; ++j)
            line += " + C(" + std::to_string(c++) + ")*X" + std::to_string(i + 1) + "_" +
                    std::to_string(j + 1);
        system.appendLine(line);
    }
    if (method == zolvin::systemMethodThreeStage) {
        std::string inst = "INST";
        for (int m = 0; m < instruments; ++m)
            inst += " Z" + std::to_string(m + 1);
        system.appendLine(inst);
    }
    system.method = method;
    const std::vector<zolvin::vstring> options;
    for (auto _ : state) {
        if (!system.estimate(options)) {
            const std::string why =
                "estimation failed: " + zolvin::errorMessageText().toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
    }
    closeCommandSession();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}

void systemSur(benchmark::State &state)
{
    estimateSystem(state, zolvin::systemMethodSur);
}
BENCHMARK(systemSur)->Unit(benchmark::kMillisecond);

void systemThreeStage(benchmark::State &state)
{
    estimateSystem(state, zolvin::systemMethodThreeStage);
}
BENCHMARK(systemThreeStage)->Unit(benchmark::kMillisecond);

// Cholesky solve of the packed-by-rows matrix a (order m) for b, in place.
void choleskySolve(std::vector<double> &a, std::vector<double> &b, int m)
{
    for (int j = 0; j < m; ++j) {
        double d = a[j * m + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * m + k] * a[j * m + k];
        d = std::sqrt(d);
        a[j * m + j] = d;
        for (int i = j + 1; i < m; ++i) {
            double s = a[i * m + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * m + k] * a[j * m + k];
            a[i * m + j] = s / d;
        }
    }
    for (int i = 0; i < m; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= a[i * m + k] * b[k];
        b[i] = s / a[i * m + i];
    }
    for (int i = m - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < m; ++k)
            s -= a[k * m + i] * b[k];
        b[i] = s / a[i * m + i];
    }
}

// The yardstick of SUR: per-equation OLS, the residual covariance, its inverse, then
// sum_t X_t' S^-1 X_t and X_t' S^-1 y_t and the solve.
void plainSurLoop(benchmark::State &state)
{
    const SystemData &d = systemData();
    constexpr int k = regressors + 1;
    constexpr int m = equations * k;
    const auto x = [&](int i, int j, int t) { return j == 0 ? 1.0 : d.x[i][j - 1][t]; };
    for (auto _ : state) {
        std::vector<std::vector<double>> e(equations, std::vector<double>(observations));
        for (int i = 0; i < equations; ++i) {
            std::vector<double> a(k * k, 0.0), b(k, 0.0);
            for (int t = 0; t < observations; ++t)
                for (int p = 0; p < k; ++p) {
                    b[p] += x(i, p, t) * d.y[i][t];
                    for (int q = 0; q <= p; ++q)
                        a[p * k + q] += x(i, p, t) * x(i, q, t);
                }
            choleskySolve(a, b, k);
            for (int t = 0; t < observations; ++t) {
                double f = 0.0;
                for (int p = 0; p < k; ++p)
                    f += x(i, p, t) * b[p];
                e[i][t] = d.y[i][t] - f;
            }
        }
        std::vector<double> s(equations * equations, 0.0);
        for (int i = 0; i < equations; ++i)
            for (int j = 0; j <= i; ++j) {
                double sum = 0.0;
                for (int t = 0; t < observations; ++t)
                    sum += e[i][t] * e[j][t];
                s[i * equations + j] = s[j * equations + i] = sum / observations;
            }
        // The inverse column by column.
        std::vector<double> w(equations * equations);
        for (int c = 0; c < equations; ++c) {
            std::vector<double> a(s), b(equations, 0.0);
            b[c] = 1.0;
            choleskySolve(a, b, equations);
            for (int r = 0; r < equations; ++r)
                w[r * equations + c] = b[r];
        }
        std::vector<double> mm(m * m, 0.0), v(m, 0.0);
        for (int t = 0; t < observations; ++t)
            for (int i = 0; i < equations; ++i)
                for (int j = 0; j <= i; ++j) {
                    const double wij = w[i * equations + j];
                    for (int p = 0; p < k; ++p) {
                        const double xp = x(i, p, t) * wij;
                        for (int q = 0; q < k; ++q)
                            mm[(i * k + p) * m + j * k + q] += xp * x(j, q, t);
                        if (i != j)
                            v[i * k + p] += xp * d.y[j][t];
                    }
                    for (int q = 0; q < k; ++q)
                        if (i != j)
                            v[j * k + q] += x(j, q, t) * wij * d.y[i][t];
                        else
                            v[j * k + q] += x(j, q, t) * wij * d.y[j][t];
                }
        choleskySolve(mm, v, m);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(plainSurLoop)->Unit(benchmark::kMillisecond);

} // namespace
