// moment_matrix_bench.cpp: the moment matrix X'X and the moment vector X'y of 1,000,000
// observations of 10 columns (X'X also of 4,000,000), the sums every least-squares estimator
// starts from.
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int observations = 1000000;
constexpr int columns = 10;

// The regressors: a constant and nine columns of varied values.
std::unique_ptr<zolvin::Matrix> makeRegressors(int rows = observations)
{
    auto x = std::make_unique<zolvin::Matrix>(columns, rows);
    for (int col = 0; col < columns; ++col) {
        const std::span<double> values = x->column(col);
        for (int obs = 0; obs < rows; ++obs)
            values[obs] = col == 0 ? 1.0 : static_cast<double>((obs * (col + 3)) % 1000) / 7.0;
    }
    return x;
}

// X'X over every observation (the sample a workfile of 1,000,000 rows has).
void momentMatrix(benchmark::State &state)
{
    const auto x = makeRegressors();
    zolvin::sample smpl(observations, nullptr);
    zolvin::TriangularMatrix s(columns);
    for (auto _ : state) {
        zolvin::TriangularMatrix::computeMomentMatrix(s, *x, smpl);
        benchmark::DoNotOptimize(s.storage());
    }
    if (zolvin::errorPending())
        state.SkipWithError("moment matrix failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(momentMatrix)->Unit(benchmark::kMillisecond);

// X'X over 4,000,000 observations, the size of a large panel.
void largeMomentMatrix(benchmark::State &state)
{
    constexpr int rows = 4000000;
    const auto x = makeRegressors(rows);
    zolvin::sample smpl(rows, nullptr);
    zolvin::TriangularMatrix s(columns);
    for (auto _ : state) {
        zolvin::TriangularMatrix::computeMomentMatrix(s, *x, smpl);
        benchmark::DoNotOptimize(s.storage());
    }
    if (zolvin::errorPending())
        state.SkipWithError("moment matrix failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(largeMomentMatrix)->Unit(benchmark::kMillisecond);

// X'W^2X with a weight column, the packed triangle updated observation by observation.
void weightedMomentMatrix(benchmark::State &state)
{
    const auto x = makeRegressors();
    zolvin::Matrix weights(1, observations);
    weights.fill(0.5);
    zolvin::sample smpl(observations, nullptr);
    zolvin::TriangularMatrix s(columns);
    for (auto _ : state) {
        zolvin::TriangularMatrix::computeWeightedMomentMatrix(s, *x, smpl, &weights, 0);
        benchmark::DoNotOptimize(s.storage());
    }
    if (zolvin::errorPending())
        state.SkipWithError("weighted moment matrix failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(weightedMomentMatrix)->Unit(benchmark::kMillisecond);

// X'y with y the last column.
void momentVector(benchmark::State &state)
{
    const auto x = makeRegressors();
    zolvin::sample smpl(observations, nullptr);
    zolvin::Vector xy(columns);
    for (auto _ : state) {
        zolvin::Vector::computeMomentVector(xy, *x, columns - 1, *x, smpl, nullptr);
        benchmark::DoNotOptimize(xy.storage());
    }
    if (zolvin::errorPending())
        state.SkipWithError("moment vector failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(observations));
}
BENCHMARK(momentVector)->Unit(benchmark::kMillisecond);

} // namespace
