// system_gmm_bench.cpp: GMM of a system of two equations with six instruments each (twelve
// moment conditions) over 2,000 simulated observations with the quadratic-spectral kernel, whose
// long-run covariance sums every lag (about 3e8 multiply-adds per Omega), beside a plain loop
// forming the same Omega by direct lag sums (the yardstick, target: within 1.5 times) and the
// system's own long-run covariance of the same moments. bench/peer/system_gmm_kernhac.R times
// sandwich::kernHAC on a moment matrix of the same shape on the same core (goal: at most its
// time).
//
// Run, in a build configured with -DZOLVIN_BENCH=ON:
//   taskset -c 5 build/release/bench/system_gmm_bench --benchmark_repetitions=3
//
// Figures of 2026-12-16 (Release -O2, GCC 12, unity build, taskset -c 5, load average 30 on the
// 8 shared processors; median of 3, processor time): plainQuadraticOmega 151 ms (the yardstick),
// systemQuadraticOmega 115 ms (0.76 times the yardstick: within the target of 1.5, by direct
// sums, no FFT), systemGmmQuadratic 248 ms (two Omegas, 2SLS and one GMM step);
// sandwich::kernHAC on the same core (bench/peer/system_gmm_kernhac.R, elapsed) 1.59 s, so one
// Omega (215 ms elapsed) takes about a seventh of its time (the goal: at most its time).
#include "bench/command_session.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "system/system_codes.h"
#include "system/system_gmm.h"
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
constexpr int instruments = 6; // Z1 .. Z5 and C, in both equations
constexpr int moments = 2 * instruments;

// Z1..Z5 AR(1) with 0.5; X1, X2 mixes of them; errors AR(1) with 0.6, correlated.
struct GmmData {
    std::vector<std::vector<double>> z;
    std::vector<double> x1, x2, y1, y2;

    GmmData()
        : z(instruments - 1, std::vector<double>(observations)), x1(observations), x2(observations),
          y1(observations), y2(observations)
    {
        std::mt19937_64 generator(134);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (auto &column : z) {
            double previous = 0.0;
            for (double &v : column)
                previous = v = 0.5 * previous + normal(generator);
        }
        double u1 = 0.0, u2 = 0.0;
        for (int t = 0; t < observations; ++t) {
            u1 = 0.6 * u1 + normal(generator);
            u2 = 0.6 * u2 + 0.4 * u1 + normal(generator);
            x1[t] = z[0][t] + 0.5 * z[1][t] + normal(generator);
            x2[t] = z[2][t] - 0.5 * z[3][t] + 0.3 * z[4][t] + normal(generator);
            y1[t] = 1.0 + 0.5 * x1[t] - 0.3 * x2[t] + u1;
            y2[t] = 2.0 + 0.7 * x2[t] + u2;
        }
    }
};

const GmmData &gmmData()
{
    static const GmmData made;
    return made;
}

bool setUpSession()
{
    const GmmData &d = gmmData();
    openCommandSession(zolvin::installSystemServices);
    if (!run("CREATE U " + std::to_string(observations)))
        return false;
    for (int m = 0; m < instruments - 1; ++m)
        if (!setSeries("Z" + std::to_string(m + 1), d.z[static_cast<std::size_t>(m)]))
            return false;
    return setSeries("X1", d.x1) && setSeries("X2", d.x2) && setSeries("Y1", d.y1) &&
           setSeries("Y2", d.y2);
}

// s.gmm(q): two-stage least squares, Omega, one GMM step, Omega again.
void systemGmmQuadratic(benchmark::State &state)
{
    if (!setUpSession()) {
        state.SkipWithError("no workfile");
        closeCommandSession();
        return;
    }
    zolvin::System system(1, nullptr);
    system.appendLine("Y1 = C(1) + C(2)*X1 + C(3)*X2");
    system.appendLine("Y2 = C(4) + C(5)*X2");
    system.appendLine("INST Z1 Z2 Z3 Z4 Z5");
    system.method = zolvin::systemMethodGmmEstimation;
    const std::vector<zolvin::vstring> options = {zolvin::vstring("Q")};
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
BENCHMARK(systemGmmQuadratic)->Unit(benchmark::kMillisecond);

// Moment series of the kind the estimation forms: instruments times AR(1) residuals.
std::vector<double> momentSeries()
{
    const GmmData &d = gmmData();
    std::vector<double> g(static_cast<std::size_t>(observations) * moments);
    for (int t = 0; t < observations; ++t)
        for (int i = 0; i < 2; ++i) {
            const double e = i == 0 ? d.y1[t] - 1.0 - 0.5 * d.x1[t] + 0.3 * d.x2[t]
                                    : d.y2[t] - 2.0 - 0.7 * d.x2[t];
            for (int j = 0; j < instruments; ++j) {
                const double z = j < instruments - 1 ? d.z[static_cast<std::size_t>(j)][t] : 1.0;
                g[static_cast<std::size_t>(t) * moments + i * instruments + j] = e * z;
            }
        }
    return g;
}

constexpr double bandwidth = 7.0;

double quadraticSpectral(double x)
{
    const double pi = 4.0 * std::atan(1.0);
    const double z = 6.0 * pi * x / 5.0;
    return 25.0 / (12.0 * pi * pi * x * x) * (std::sin(z) / z - std::cos(z));
}

// The yardstick: Gamma_0 + sum_j w_j (Gamma_j + Gamma_j') / n by direct sums.
void plainQuadraticOmega(benchmark::State &state)
{
    const std::vector<double> g = momentSeries();
    std::vector<double> omega(moments * moments);
    std::vector<double> gamma(moments * moments);
    for (auto _ : state) {
        std::fill(omega.begin(), omega.end(), 0.0);
        for (int j = 0; j < observations; ++j) {
            const double w = j == 0 ? 1.0 : quadraticSpectral(j / bandwidth);
            std::fill(gamma.begin(), gamma.end(), 0.0);
            for (int t = j; t < observations; ++t)
                for (int a = 0; a < moments; ++a)
                    for (int b = 0; b < moments; ++b)
                        gamma[a * moments + b] += g[static_cast<std::size_t>(t) * moments + a] *
                                                  g[static_cast<std::size_t>(t - j) * moments + b];
            for (int a = 0; a < moments; ++a)
                for (int b = 0; b < moments; ++b)
                    omega[a * moments + b] +=
                        w *
                        (j == 0 ? gamma[a * moments + b]
                                : gamma[a * moments + b] + gamma[b * moments + a]) /
                        observations;
        }
        benchmark::DoNotOptimize(omega.data());
    }
}
BENCHMARK(plainQuadraticOmega)->Unit(benchmark::kMillisecond);

// The system's long-run covariance of the same moments.
void systemQuadraticOmega(benchmark::State &state)
{
    const std::vector<double> g = momentSeries();
    zolvin::MomentLayout layout;
    layout.observations = observations;
    for (int m = 0; m < moments; ++m)
        layout.equationOf.push_back(m / instruments);
    layout.included.assign(2, std::vector<char>(observations, 1));
    layout.counts = {observations, observations};
    std::vector<double> omega;
    for (auto _ : state) {
        if (!zolvin::longRunCovariance(g, layout, zolvin::LagWeighting::quadraticSpectral,
                                       bandwidth, omega)) {
            state.SkipWithError("long-run covariance failed");
            zolvin::clearError();
            break;
        }
        benchmark::DoNotOptimize(omega.data());
    }
}
BENCHMARK(systemQuadraticOmega)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
