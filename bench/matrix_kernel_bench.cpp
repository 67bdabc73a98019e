// matrix_kernel_bench.cpp: the in-place matrix kernels the estimators' inner loops use: the
// general product of two 300 x 300 matrices in its four transpose forms, and the element-wise
// kernels over 1,000,000 elements.
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int order = 300;
constexpr int elements = 1000000;

// A columns x rows matrix of varied values with no zero.
std::unique_ptr<zolvin::Matrix> makeMatrix(int columns, int rows, int seed)
{
    auto m = std::make_unique<zolvin::Matrix>(columns, rows);
    const int count = m->storedElementCount();
    for (int i = 0; i < count; ++i)
        m->storage()[i] = 1.0 + static_cast<double>((i * 37 + seed) % 1009) / 97.0;
    return m;
}

// C = op(A) op(B) at 300 x 300; the argument picks the transposes (bit 0 A, bit 1 B).
void multiplyInto(benchmark::State &state)
{
    const bool transposeA = state.range(0) & 1;
    const bool transposeB = state.range(0) & 2;
    const auto a = makeMatrix(order, order, 1);
    const auto b = makeMatrix(order, order, 2);
    zolvin::Matrix c(order, order);
    for (auto _ : state) {
        a->multiplyInto(*b, c, transposeA, transposeB);
        benchmark::DoNotOptimize(c.storage());
    }
    state.SetItemsProcessed(state.iterations() * order * order * order);
}
BENCHMARK(multiplyInto)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The element-wise kernels over 1,000,000 elements, in place and into a target.
void elementWiseKernels(benchmark::State &state)
{
    const auto a = makeMatrix(1, elements, 1);
    const auto b = makeMatrix(1, elements, 2);
    zolvin::Matrix c(1, elements);
    for (auto _ : state) {
        a->sumElementsInto(*b, 1, c);
        c.scale(0.5);
        c.addScalar(1.0, 0);
        c.multiplyElementsInPlace(*b, 1);
        a->multiplyElementsInto(*b, 0, c);
        benchmark::DoNotOptimize(c.storage());
    }
    zolvin::clearError();
    state.SetItemsProcessed(state.iterations() * 5 * static_cast<std::int64_t>(elements));
}
BENCHMARK(elementWiseKernels)->Unit(benchmark::kMillisecond);

} // namespace
