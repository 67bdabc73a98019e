// kalman_bench.cpp: the Kalman filter's log likelihood on prepared filters, the stationary prior
// and the product that sets the dense floor.
//   largeStructured: a (6,0,0)(15,0,0)12 autoregression in companion form, 186 states, 296
//     non-zeros in T, 407 observations, the stationary prior given (statespace/testdata).
//   stationaryPrior: that prior itself (the Schur vectors of T's Cayley transform, back
//     substitution on the quasi-triangular form).
//   largeDense: the same model in a random orthogonal state basis (T -> S T S', Z -> Z S',
//     Q -> S Q S'): nothing to skip.
//   denseProduct: one product of two 186 x 186 matrices by the linked BLAS's dgemm; the dense
//     floor is 407 x (4 m^3 + 10 m^2) flops at its rate.
//   smallLong: the local level at Nile's variances over 2,000,000 observations.
//   structuredFilterPass, denseFilterPass: the filter run that the smoother's full pass needs
//     (v, F^-1, the gain, a_t and P_t stored), from a fresh prior.
//   structuredSmootherPass, denseSmootherPass: that filter run and the smoother's full pass
//     for the smoothed states and their variances, into the objects of the first pass. The
//     dense floor of the two together is 407 x 12 m^3 flops (4 m^3 for the filter's P, 4 m^3
//     for N, 4 m^3 for V) at denseProduct's rate. The peer:
//     bench/peer/kalman_smoother_statsmodels.py.
// The peers' script is bench/peer/kalman_statsmodels.py (statsmodels' plain filter, scipy's
// solve_discrete_lyapunov) and bench/peer/kalman_like.R (R's KalmanLike); the long series is
// the same deterministic sequence on every side (Weyl sequences, see localLevelData).
// Figures: bench/README.md, issue 142.
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/linalg/schur.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/ss_spec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::vector<double> readColumn(const std::string &file)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + file);
    std::string line;
    std::getline(in, line);
    std::vector<double> values;
    while (std::getline(in, line))
        values.push_back(std::stod(line));
    return values;
}

// A time-invariant model written as constants (column-major), P0 left diffuse.
struct Model {
    int m = 1;
    std::vector<double> t, q, z;
    double h = 0;
};

Model bigAutoregression()
{
    const std::vector<double> coefficients = readColumn("big_ar_coefficients.csv");
    Model model;
    model.m = static_cast<int>(coefficients.size());
    const int m = model.m;
    model.t.assign(static_cast<std::size_t>(m) * m, 0.0);
    model.q.assign(static_cast<std::size_t>(m) * m, 0.0);
    model.z.assign(static_cast<std::size_t>(m), 0.0);
    for (int j = 0; j < m; ++j)
        model.t[static_cast<std::size_t>(j) * m] = coefficients[j];
    for (int i = 1; i < m; ++i)
        model.t[static_cast<std::size_t>(i - 1) * m + i] = 1;
    model.q[0] = 1;
    model.z[0] = 1;
    return model;
}

// The model in a random orthogonal basis S (Gram-Schmidt of normal draws).
Model rotated(const Model &model)
{
    const int m = model.m;
    std::mt19937_64 engine(186);
    std::normal_distribution<double> normal;
    std::vector<double> s(static_cast<std::size_t>(m) * m);
    for (double &x : s)
        x = normal(engine);
    for (int col = 0; col < m; ++col) {
        for (int prev = 0; prev < col; ++prev) {
            double dot = 0;
            for (int r = 0; r < m; ++r)
                dot += s[col * m + r] * s[prev * m + r];
            for (int r = 0; r < m; ++r)
                s[col * m + r] -= dot * s[prev * m + r];
        }
        double norm = 0;
        for (int r = 0; r < m; ++r)
            norm += s[col * m + r] * s[col * m + r];
        for (int r = 0; r < m; ++r)
            s[col * m + r] /= std::sqrt(norm);
    }
    auto sandwich = [&](const std::vector<double> &a) {
        std::vector<double> sa(a.size()), result(a.size());
        platform::lapack::multiply(false, false, m, m, m, 1.0, s.data(), m, a.data(), m, 0.0,
                                   sa.data(), m);
        platform::lapack::multiply(false, true, m, m, m, 1.0, sa.data(), m, s.data(), m, 0.0,
                                   result.data(), m);
        return result;
    };
    Model dense = model;
    dense.t = sandwich(model.t);
    dense.q = sandwich(model.q);
    for (int col = 0; col < m; ++col)
        dense.z[col] = s[col]; // Z S' with Z = e1'
    return dense;
}

void writeModel(ss_spec &spec, const Model &model)
{
    const int m = model.m;
    for (int col = 0; col < m; ++col) {
        (void)spec.stateIntercept.setElementConstant(0, col);
        (void)spec.loadingMatrix.setElementConstant(model.z[col], 0, col);
        for (int row = 0; row < m; ++row)
            (void)spec.transitionMatrix.setElementConstant(model.t[col * m + row], row, col);
        for (int row = col; row < m; ++row)
            (void)spec.stateErrorVariance.setElementConstant(model.q[col * m + row], row, col);
    }
    (void)spec.signalIntercept.setElementConstant(0, 0);
    (void)spec.signalErrorVariance.setElementConstant(model.h, 0, 0);
    spec.fillDefaults();
}

Matrix signalColumn(const std::vector<double> &values)
{
    Matrix signals(1, static_cast<int>(values.size()));
    for (std::size_t t = 0; t < values.size(); ++t)
        signals.storage()[t] = values[t];
    return signals;
}

// A filter built and initialised with the system's own prior, as the estimation prepares it.
struct Prepared {
    Prepared(const Model &model, const std::vector<double> &y)
        : spec(model.m, 1), signals(signalColumn(y)), data(signals)
    {
        writeModel(spec, model);
        filter = std::make_unique<kalman_filter>(data, spec);
        Vector mean(model.m);
        TriangularMatrix variance(model.m);
        for (int i = 0; i < model.m; ++i) {
            mean.storage()[i] = spec.initialStateMean.value(i);
            for (int j = 0; j <= i; ++j)
                variance.storage()[packedIndex(i, j, model.m)] =
                    spec.initialStateVariance.value(i, j);
        }
        filter->initialize(mean, variance);
        prior = std::make_unique<Vector>(mean);
        priorVariance = std::make_unique<TriangularMatrix>(variance);
    }
    // The prior again: the stored results go stale.
    void refresh() { filter->initialize(*prior, *priorVariance); }
    std::unique_ptr<Vector> prior;
    std::unique_ptr<TriangularMatrix> priorVariance;
    ss_spec spec;
    Matrix signals;
    MatrixSignalData data;
    std::unique_ptr<kalman_filter> filter;
};

void largeStructured(benchmark::State &state)
{
    Prepared prepared(bigAutoregression(), readColumn("big_ar_data.csv"));
    double value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = prepared.filter->logLikelihood(nullptr));
    state.counters["loglike"] = value;
}
BENCHMARK(largeStructured)->Unit(benchmark::kMillisecond);

void stationaryPrior(benchmark::State &state)
{
    const Model model = bigAutoregression();
    ss_spec spec(model.m, 1);
    writeModel(spec, model);
    for (auto _ : state)
        benchmark::DoNotOptimize(spec.computeInitialConditions(1));
    state.counters["p11"] = spec.initialStateVariance.value(0, 0);
}
BENCHMARK(stationaryPrior)->Unit(benchmark::kMillisecond);

void largeDense(benchmark::State &state)
{
    Prepared prepared(rotated(bigAutoregression()), readColumn("big_ar_data.csv"));
    double value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = prepared.filter->logLikelihood(nullptr));
    state.counters["loglike"] = value;
}
BENCHMARK(largeDense)->Unit(benchmark::kMillisecond)->Iterations(3);

void denseProduct(benchmark::State &state)
{
    const int m = 186;
    std::vector<double> a(static_cast<std::size_t>(m) * m), b(a.size()), c(a.size());
    std::mt19937_64 engine(7);
    std::normal_distribution<double> normal;
    for (double &x : a)
        x = normal(engine);
    for (double &x : b)
        x = normal(engine);
    for (auto _ : state) {
        platform::lapack::multiply(false, false, m, m, m, 1.0, a.data(), m, b.data(), m, 0.0,
                                   c.data(), m);
        benchmark::DoNotOptimize(c.data());
    }
    // The dense floor, 407 x (4 m^3 + 10 m^2) flops at this rate, is worked out from the
    // gflops counter in bench/README.md.
    const double flops = 2.0 * m * m * m;
    state.counters["gflops"] =
        benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(denseProduct)->Unit(benchmark::kMillisecond);

// The local level's data: level increments and noise from Weyl sequences, scaled to the Nile
// variances (uniforms of variance 1/12 times sqrt(12 var)); peer scripts build the same.
std::vector<double> localLevelData(int count)
{
    std::vector<double> y(static_cast<std::size_t>(count));
    const double golden = 0.6180339887498949, root2 = 0.4142135623730951;
    double level = 1000;
    for (int t = 0; t < count; ++t) {
        const double u1 = std::fmod(t * golden, 1.0) - 0.5;
        const double u2 = std::fmod(t * root2, 1.0) - 0.5;
        y[t] = level + std::sqrt(12 * 15099.0) * u2;
        level += std::sqrt(12 * 1469.1) * u1;
    }
    return y;
}

void smallLong(benchmark::State &state)
{
    Model model;
    model.m = 1;
    model.t = {1};
    model.q = {1469.1};
    model.z = {1};
    model.h = 15099;
    Prepared prepared(model, localLevelData(2000000));
    double value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = prepared.filter->logLikelihood(nullptr));
    state.counters["loglike"] = value;
}
BENCHMARK(smallLong)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t smootherFilterKinds = kalmanPredictionError | kalmanPredictionErrorInverse |
                                              kalmanPredictionGain | kalmanPredictedState |
                                              kalmanPredictedStateVariance;

void filterPass(benchmark::State &state, const Model &model)
{
    Prepared prepared(model, readColumn("big_ar_data.csv"));
    prepared.filter->run(smootherFilterKinds); // the result objects made once, as below
    for (auto _ : state) {
        prepared.refresh();
        prepared.filter->run(smootherFilterKinds);
    }
    state.counters["p0"] = static_cast<const TriangularMatrix *>(
                               prepared.filter->result(kalmanPredictedStateVariance, 406))
                               ->storage()[0];
}

void smootherPass(benchmark::State &state, const Model &model)
{
    Prepared prepared(model, readColumn("big_ar_data.csv"));
    kalman_smoother smoother(*prepared.filter);
    smoother.run(smootherState | smootherStateVariance);
    for (auto _ : state) {
        prepared.refresh();
        smoother.run(smootherState | smootherStateVariance);
    }
    state.counters["v0"] =
        static_cast<const TriangularMatrix *>(smoother.result(smootherStateVariance, 0))
            ->storage()[0];
}

void structuredFilterPass(benchmark::State &state)
{
    filterPass(state, bigAutoregression());
}
BENCHMARK(structuredFilterPass)->Unit(benchmark::kMillisecond);

void structuredSmootherPass(benchmark::State &state)
{
    smootherPass(state, bigAutoregression());
}
BENCHMARK(structuredSmootherPass)->Unit(benchmark::kMillisecond);

void denseFilterPass(benchmark::State &state)
{
    filterPass(state, rotated(bigAutoregression()));
}
BENCHMARK(denseFilterPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void denseSmootherPass(benchmark::State &state)
{
    smootherPass(state, rotated(bigAutoregression()));
}
BENCHMARK(denseSmootherPass)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace zolvin
