// least_squares_kernel.cpp: moment matrices in column panels, the refined least-squares solve, the
// first stage of two-stage least squares, and the linear estimation that joins them with the
// statistics and covariance.
#include "equation/least_squares_kernel.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/worker_pool.h"
#include "core/text/compiler_support.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimator_types.h"
#include "numeric/linalg/refined_solve.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace zolvin {

// The panel kernel in one version per processor kind, chosen once at load
// time; every version is the same sequence of IEEE operations (the file is
// compiled without contraction into fused multiply-adds).
namespace {

// Rows of one panel: 12 columns of 512 doubles stay in the second-level cache
// while all their products are formed.
constexpr int panelRows = 512;
// Partial sums per product, so that the compiler can vectorise the sums
// without reordering any of them.
constexpr int lanes = 8;
// Panels between two runs of the busy-time pump.
constexpr int panelsPerPump = 64;
// Passes over at least this many rows share their work with the worker pool's
// threads; shorter ones run on the calling thread alone.
constexpr std::int64_t sharedPassRows = 65536;
// Panels of rows of one part of a pass, the work one thread takes at a time:
// small, so that a thread the system holds back (a busy machine) holds back
// little work. The residual passes cut the rows into these parts whatever the
// threads, so that their sums never depend on them.
constexpr int panelsPerPart = 8;
constexpr int rowsPerPart = panelsPerPart * panelRows;
// Rows of one job of a residual pass (64 parts), and the bytes of the panel
// sums one job of the moment matrix keeps: few jobs, since each waits for its
// slowest thread.
constexpr std::int64_t rowsPerJob = 262144;
constexpr std::size_t panelSumBytesPerJob = std::size_t{4} << 20;
// Below this smallest pivot ratio the inverse of the moment matrix, and so
// the standard errors, have lost enough digits that the inverse takes one
// Newton step against moments summed in long double.
constexpr double inverseRefinementPivotRatio = 1e-4;

// The sum of the lanes of one product.
inline double laneSum(const double *acc)
{
    double sum = 0.0;
    for (int u = 0; u < lanes; ++u)
        sum += acc[u];
    return sum;
}

// Threads a pass over n rows takes: one below sharedPassRows rows, else the
// worker pool's participants, at most limit where limit is positive.
int passWorkers(std::int64_t n, int limit)
{
    if (n < sharedPassRows || limit == 1)
        return 1;
    const int participants = WorkerPool::shared().participants();
    return limit > 0 ? std::min(participants, limit) : participants;
}

// The threads of one estimation's shared passes. Each job waits for its
// slowest thread, so where the helpers took less than half their share of a
// job's parts (processors busy with other work hold them back) the jobs after
// it run on the calling thread alone. The parts give the same bits on any
// thread, so the choice changes no result.
class PassThreads {
public:
    explicit PassThreads(int workers) : workers_(workers) {}
    // The most threads a job may take (the buffers per thread are sized by it).
    int capacity() const { return capacity_; }
    // Whether the next job may take helpers: a pass that starts without them
    // takes the one-thread road, whose buffers are smaller.
    bool shared() const { return workers_ > 1; }
    // Calls part(index, participant) for every index below parts.
    template <class Part> void run(int parts, Part &&part)
    {
        if (workers_ == 1) {
            for (int index = 0; index < parts; ++index)
                part(index, 0);
            return;
        }
        std::atomic<int> byHelpers{0};
        WorkerPool::shared().run(parts, workers_, [&](int index, int participant) {
            part(index, participant);
            if (participant > 0)
                byHelpers.fetch_add(1, std::memory_order_relaxed);
        });
        // The helpers' share is (workers - 1) / workers of the parts.
        if (2 * static_cast<std::int64_t>(byHelpers.load()) * workers_ <
            static_cast<std::int64_t>(parts) * (workers_ - 1))
            workers_ = 1;
    }

private:
    int workers_;                   // threads the next job takes
    const int capacity_ = workers_; // threads the first job may take
};

// Adds the products of the panel's columns (length rows each) to the packed
// triangle of order m: for each left column, four right columns at a time
// with lanes partial sums each, then the remaining three or two right columns
// together (one pass over the left column instead of one per product), a last
// one alone.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void addPanelProducts(const double *const *panel, int m, int length, double *packed)
{
    // The lanes of a product's partial sums as one vector, and its load (by
    // reference: a vector returned by value would change the baseline
    // version's calling convention).
    using Lanes = double __attribute__((vector_size(lanes * sizeof(double))));
    const auto loadLanes = [](Lanes &value, const double *at) {
        __builtin_memcpy(&value, at, sizeof value);
    };
    const int whole = length - length % lanes;
    for (int a = 0; a < m; ++a) {
        const double *left = panel[a];
        int b = a;
        for (; b + 4 <= m; b += 4) {
            const double *r0 = panel[b];
            const double *r1 = panel[b + 1];
            const double *r2 = panel[b + 2];
            const double *r3 = panel[b + 3];
            double acc0[lanes] = {}, acc1[lanes] = {}, acc2[lanes] = {}, acc3[lanes] = {};
            for (int row = 0; row < whole; row += lanes)
                for (int u = 0; u < lanes; ++u) {
                    const double x = left[row + u];
                    acc0[u] += x * r0[row + u];
                    acc1[u] += x * r1[row + u];
                    acc2[u] += x * r2[row + u];
                    acc3[u] += x * r3[row + u];
                }
            for (int row = whole; row < length; ++row) {
                acc0[0] += left[row] * r0[row];
                acc1[0] += left[row] * r1[row];
                acc2[0] += left[row] * r2[row];
                acc3[0] += left[row] * r3[row];
            }
            packed[packedIndex(b, a, m)] += laneSum(acc0);
            packed[packedIndex(b + 1, a, m)] += laneSum(acc1);
            packed[packedIndex(b + 2, a, m)] += laneSum(acc2);
            packed[packedIndex(b + 3, a, m)] += laneSum(acc3);
        }
        // Three or two right columns left: together, their sums in vectors of
        // the lanes (the same additions per lane as the loops above). Where
        // the two are the last left column's own and the next (b == a), the
        // last column's product with itself rides in the same pass, the pass
        // of its own left out.
        if (m - b == 3 || m - b == 2) {
            const int group = m - b;
            const bool closing = group == 2 && b == a;
            const double *r0 = panel[b];
            const double *r1 = panel[b + 1];
            const double *r2 = panel[b + group - 1];
            Lanes s0 = {}, s1 = {}, s2 = {};
            if (group == 3) {
                for (int row = 0; row < whole; row += lanes) {
                    Lanes x;
                    loadLanes(x, left + row);
                    Lanes y;
                    loadLanes(y, r0 + row);
                    s0 += x * y;
                    loadLanes(y, r1 + row);
                    s1 += x * y;
                    loadLanes(y, r2 + row);
                    s2 += x * y;
                }
            } else {
                for (int row = 0; row < whole; row += lanes) {
                    Lanes x;
                    loadLanes(x, left + row);
                    Lanes y;
                    loadLanes(y, r0 + row);
                    s0 += x * y;
                    loadLanes(y, r1 + row);
                    s1 += x * y;
                    if (closing)
                        s2 += y * y;
                }
            }
            const Lanes *sums[3] = {&s0, &s1, &s2};
            const auto store = [&](const Lanes &sum, const double *l, const double *r, int row,
                                   int col) {
                double acc[lanes];
                for (int u = 0; u < lanes; ++u)
                    acc[u] = sum[u];
                for (int at = whole; at < length; ++at)
                    acc[0] += l[at] * r[at];
                packed[packedIndex(row, col, m)] += laneSum(acc);
            };
            for (int j = 0; j < group; ++j)
                store(*sums[j], left, panel[b + j], b + j, a);
            if (closing) {
                store(s2, r1, r1, m - 1, m - 1);
                return;
            }
            b += group;
        }
        for (; b < m; ++b) {
            const double *right = panel[b];
            double acc[lanes] = {};
            for (int row = 0; row < whole; row += lanes)
                for (int u = 0; u < lanes; ++u)
                    acc[u] += left[row + u] * right[row + u];
            for (int row = whole; row < length; ++row)
                acc[0] += left[row] * right[row];
            packed[packedIndex(b, a, m)] += laneSum(acc);
        }
    }
}

// The products of addPanelProducts by blocks of four columns: for each block
// the ten products among its own columns, then the sixteen between it and
// each later block, their sums held in vector registers (sixteen of the 32)
// while the columns' rows stream past. Every load then feeds two to four
// products and no sum waits on the one before, where the version above loads
// a column for each lone product left over by its groups of four and waits
// on its additions. Every product takes the same lanes and additions in the
// same order, so the sums are the same bits. The last block's missing columns
// repeat its first and their products are left out.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "default")
void addPanelBlocks(const double *const *panel, int m, int length, double *packed)
{
    using Lanes = double __attribute__((vector_size(lanes * sizeof(double))));
    // The lanes' rows from at (by reference: a vector returned by value would
    // change the baseline version's calling convention).
    const auto load = [](Lanes &value, const double *at) {
        __builtin_memcpy(&value, at, sizeof value);
    };
    const int whole = length - length % lanes;
    // Adds the product of columns a0 + i and b0 + j, its lanes in sum, to the
    // triangle, with the rows past the last whole group of lanes.
    const auto store = [&](int a0, int i, int b0, int j, const Lanes &sum, const double *left,
                           const double *right) {
        if (a0 + i >= m || b0 + j >= m)
            return;
        double acc[lanes];
        for (int u = 0; u < lanes; ++u)
            acc[u] = sum[u];
        for (int row = whole; row < length; ++row)
            acc[0] += left[row] * right[row];
        packed[packedIndex(b0 + j, a0 + i, m)] += laneSum(acc);
    };
    for (int a0 = 0; a0 < m; a0 += 4) {
        const double *x[4];
        for (int i = 0; i < 4; ++i)
            x[i] = panel[a0 + i < m ? a0 + i : a0];
        {
            Lanes s00 = {}, s01 = {}, s02 = {}, s03 = {}, s11 = {}, s12 = {}, s13 = {}, s22 = {},
                  s23 = {}, s33 = {};
            for (int row = 0; row < whole; row += lanes) {
                Lanes x0;
                load(x0, x[0] + row);
                Lanes x1;
                load(x1, x[1] + row);
                Lanes x2;
                load(x2, x[2] + row);
                Lanes x3;
                load(x3, x[3] + row);
                s00 += x0 * x0;
                s01 += x0 * x1;
                s02 += x0 * x2;
                s03 += x0 * x3;
                s11 += x1 * x1;
                s12 += x1 * x2;
                s13 += x1 * x3;
                s22 += x2 * x2;
                s23 += x2 * x3;
                s33 += x3 * x3;
            }
            store(a0, 0, a0, 0, s00, x[0], x[0]);
            store(a0, 0, a0, 1, s01, x[0], x[1]);
            store(a0, 0, a0, 2, s02, x[0], x[2]);
            store(a0, 0, a0, 3, s03, x[0], x[3]);
            store(a0, 1, a0, 1, s11, x[1], x[1]);
            store(a0, 1, a0, 2, s12, x[1], x[2]);
            store(a0, 1, a0, 3, s13, x[1], x[3]);
            store(a0, 2, a0, 2, s22, x[2], x[2]);
            store(a0, 2, a0, 3, s23, x[2], x[3]);
            store(a0, 3, a0, 3, s33, x[3], x[3]);
        }
        for (int b0 = a0 + 4; b0 < m; b0 += 4) {
            const double *y[4];
            for (int j = 0; j < 4; ++j)
                y[j] = panel[b0 + j < m ? b0 + j : b0];
            // Named one by one, so that the compiler keeps them in registers.
            Lanes s00 = {}, s01 = {}, s02 = {}, s03 = {}, s10 = {}, s11 = {}, s12 = {}, s13 = {},
                  s20 = {}, s21 = {}, s22 = {}, s23 = {}, s30 = {}, s31 = {}, s32 = {}, s33 = {};
            for (int row = 0; row < whole; row += lanes) {
                Lanes x0;
                load(x0, x[0] + row);
                Lanes x1;
                load(x1, x[1] + row);
                Lanes x2;
                load(x2, x[2] + row);
                Lanes x3;
                load(x3, x[3] + row);
                Lanes yj;
                load(yj, y[0] + row);
                s00 += x0 * yj;
                s10 += x1 * yj;
                s20 += x2 * yj;
                s30 += x3 * yj;
                load(yj, y[1] + row);
                s01 += x0 * yj;
                s11 += x1 * yj;
                s21 += x2 * yj;
                s31 += x3 * yj;
                load(yj, y[2] + row);
                s02 += x0 * yj;
                s12 += x1 * yj;
                s22 += x2 * yj;
                s32 += x3 * yj;
                load(yj, y[3] + row);
                s03 += x0 * yj;
                s13 += x1 * yj;
                s23 += x2 * yj;
                s33 += x3 * yj;
            }
            const Lanes *sums[4][4] = {{&s00, &s01, &s02, &s03},
                                       {&s10, &s11, &s12, &s13},
                                       {&s20, &s21, &s22, &s23},
                                       {&s30, &s31, &s32, &s33}};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    store(a0, i, b0, j, *sums[i][j], x[i], y[j]);
        }
    }
}

// The products of addPanelProducts by tiles for processors with 16 vector
// registers of four doubles: for each pair of left columns, the three
// products among them, then those with up to four right columns at a time
// (eight sums in registers, every load feeding two to four products). Each
// product's lanes are summed four at a time, rows 0-3 of each group of lanes
// in one sweep and rows 4-7 in a second while the tile's columns are in the
// first-level cache; every product takes the same lanes and additions in the
// same order as above, so the sums are the same bits.
using HalfLanes = double __attribute__((vector_size(lanes / 2 * sizeof(double))));

// The four doubles at at (by reference: a vector returned by value would
// change the baseline version's calling convention).
inline void loadHalf(HalfLanes &value, const double *at)
{
    __builtin_memcpy(&value, at, sizeof value);
}

// The lanes half * 4 .. half * 4 + 3 of the products of the left columns l0
// and l1 with the right columns right[0 .. C-1] over the rows below whole,
// into acc (first l0's products, then l1's).
template <int C>
inline __attribute__((always_inline)) void addPairTile(const double *l0, const double *l1,
                                                       const double *const *right, int whole,
                                                       int half, double (*acc)[lanes])
{
    HalfLanes s0[C] = {};
    HalfLanes s1[C] = {};
    for (int row = half * (lanes / 2); row < whole; row += lanes) {
        HalfLanes x0;
        loadHalf(x0, l0 + row);
        HalfLanes x1;
        loadHalf(x1, l1 + row);
        for (int j = 0; j < C; ++j) {
            HalfLanes y;
            loadHalf(y, right[j] + row);
            s0[j] += x0 * y;
            s1[j] += x1 * y;
        }
    }
    for (int j = 0; j < C; ++j)
        for (int u = 0; u < lanes / 2; ++u) {
            acc[j][half * (lanes / 2) + u] = s0[j][u];
            acc[C + j][half * (lanes / 2) + u] = s1[j][u];
        }
}

// Adds the rows from whole to length to lane 0 of the product of columns
// a <= b, then the lanes' sum to the triangle.
inline __attribute__((always_inline)) void finishTileProduct(const double *const *panel, int m,
                                                             int whole, int length, double *acc,
                                                             int a, int b, double *packed)
{
    for (int row = whole; row < length; ++row)
        acc[0] += panel[a][row] * panel[b][row];
    packed[packedIndex(b, a, m)] += laneSum(acc);
}

// The products of the left columns a and a + 1 with the C right columns from b.
template <int C>
inline __attribute__((always_inline)) void addTile(const double *const *panel, int m, int length,
                                                   int a, int b, double *packed)
{
    const int whole = length - length % lanes;
    double acc[2 * C][lanes];
    addPairTile<C>(panel[a], panel[a + 1], panel + b, whole, 0, acc);
    addPairTile<C>(panel[a], panel[a + 1], panel + b, whole, 1, acc);
    for (int j = 0; j < C; ++j)
        finishTileProduct(panel, m, whole, length, acc[j], a, b + j, packed);
    for (int j = 0; j < C; ++j)
        finishTileProduct(panel, m, whole, length, acc[C + j], a + 1, b + j, packed);
}

ZOLVIN_PROCESSOR_VERSIONS("avx2", "default")
void addPanelTiles(const double *const *panel, int m, int length, double *packed)
{
    const int whole = length - length % lanes;
    int a = 0;
    for (; a + 2 <= m; a += 2) {
        const double *l0 = panel[a];
        const double *l1 = panel[a + 1];
        double pair[3][lanes];
        for (int half = 0; half < 2; ++half) {
            HalfLanes s00 = {}, s01 = {}, s11 = {};
            for (int row = half * (lanes / 2); row < whole; row += lanes) {
                HalfLanes x0;
                loadHalf(x0, l0 + row);
                HalfLanes x1;
                loadHalf(x1, l1 + row);
                s00 += x0 * x0;
                s01 += x0 * x1;
                s11 += x1 * x1;
            }
            for (int u = 0; u < lanes / 2; ++u) {
                pair[0][half * (lanes / 2) + u] = s00[u];
                pair[1][half * (lanes / 2) + u] = s01[u];
                pair[2][half * (lanes / 2) + u] = s11[u];
            }
        }
        finishTileProduct(panel, m, whole, length, pair[0], a, a, packed);
        finishTileProduct(panel, m, whole, length, pair[1], a, a + 1, packed);
        finishTileProduct(panel, m, whole, length, pair[2], a + 1, a + 1, packed);
        int b = a + 2;
        for (; b + 4 <= m; b += 4)
            addTile<4>(panel, m, length, a, b, packed);
        switch (m - b) {
        case 3:
            addTile<3>(panel, m, length, a, b, packed);
            break;
        case 2:
            addTile<2>(panel, m, length, a, b, packed);
            break;
        case 1:
            addTile<1>(panel, m, length, a, b, packed);
            break;
        default:
            break;
        }
    }
    if (a < m) {
        // The last column of an odd order: its square alone.
        const double *l0 = panel[a];
        double acc[lanes];
        for (int half = 0; half < 2; ++half) {
            HalfLanes s = {};
            for (int row = half * (lanes / 2); row < whole; row += lanes) {
                HalfLanes x0;
                loadHalf(x0, l0 + row);
                s += x0 * x0;
            }
            for (int u = 0; u < lanes / 2; ++u)
                acc[half * (lanes / 2) + u] = s[u];
        }
        finishTileProduct(panel, m, whole, length, acc, a, a, packed);
    }
}

// The kernel whose registers the processor holds, asked once.
PanelKernel processorPanelKernel()
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const PanelKernel kernel = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return PanelKernel::blocks;
        return __builtin_cpu_supports("avx2") ? PanelKernel::tiles : PanelKernel::products;
    }();
    return kernel;
#else
    return PanelKernel::products;
#endif
}

// The kernel preferPanelKernel asked for; automatic: the processor's.
std::atomic<PanelKernel> preferredPanelKernel{PanelKernel::automatic};

PanelKernel panelKernel()
{
    const PanelKernel preferred = preferredPanelKernel.load(std::memory_order_relaxed);
    return preferred == PanelKernel::automatic ? processorPanelKernel() : preferred;
}

// The panel's products by the version that suits the processor (the same bits).
void addPanel(const double *const *panel, int m, int length, double *packed)
{
    switch (panelKernel()) {
    case PanelKernel::blocks:
        addPanelBlocks(panel, m, length, packed);
        break;
    case PanelKernel::tiles:
        addPanelTiles(panel, m, length, packed);
        break;
    case PanelKernel::automatic:
    case PanelKernel::products:
        addPanelProducts(panel, m, length, packed);
        break;
    }
}

// Points panel at the columns' rows start .. start + length - 1, or, with a
// scale, at their scaled copies in buffer (m rows of panelRows).
void preparePanel(std::span<const double *const> columns, std::span<const double> scale,
                  std::int64_t start, int length, double *buffer, const double **panel)
{
    const int m = static_cast<int>(columns.size());
    for (int col = 0; col < m; ++col) {
        if (scale.empty()) {
            panel[col] = columns[col] + start;
            continue;
        }
        double *target = buffer + static_cast<std::size_t>(col) * panelRows;
        const double *source = columns[col] + start;
        const double *w = scale.data() + start;
        for (int row = 0; row < length; ++row)
            target[row] = source[row] * w[row];
        panel[col] = target;
    }
}

// The moments of accumulateMomentMatrix on several threads, a chunk of panels
// at a time: each panel's products are summed apart, by whichever thread
// takes it, into a zeroed triangle of its own, and the calling thread adds
// the triangles to the total in panel order. Each total thus takes the one
// thread's additions in the same order (a sum that starts from +0 never
// becomes -0, so a panel's own zero start changes no bit). False after a
// user break.
bool accumulateShared(std::span<const double *const> columns, std::int64_t n,
                      std::span<const double> scale, PassThreads &threads,
                      std::vector<double> &packed)
{
    const int m = static_cast<int>(columns.size());
    const std::size_t triangle = packed.size();
    if (triangle == 0)
        return true;
    const int workers = threads.capacity();
    const std::int64_t panels = (n + panelRows - 1) / panelRows;
    const int chunkPanels = static_cast<int>(std::min<std::int64_t>(
        panels, std::max<std::int64_t>(workers * panelsPerPart,
                                       panelSumBytesPerJob / (triangle * sizeof(double)))));
    std::vector<double> sums(static_cast<std::size_t>(chunkPanels) * triangle);
    std::vector<double> buffers(scale.empty() ? 0
                                              : static_cast<std::size_t>(workers) * m * panelRows);
    std::vector<const double *> pointers(static_cast<std::size_t>(workers) * m);
    for (std::int64_t first = 0; first < panels; first += chunkPanels) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const int count = static_cast<int>(std::min<std::int64_t>(chunkPanels, panels - first));
        std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(count * triangle), 0.0);
        threads.run((count + panelsPerPart - 1) / panelsPerPart, [&](int part, int participant) {
            const double **panel = pointers.data() + static_cast<std::size_t>(participant) * m;
            double *buffer =
                buffers.empty()
                    ? nullptr
                    : buffers.data() + static_cast<std::size_t>(participant) * m * panelRows;
            const int end = std::min(count, (part + 1) * panelsPerPart);
            for (int local = part * panelsPerPart; local < end; ++local) {
                const std::int64_t start = (first + local) * panelRows;
                const int length = static_cast<int>(std::min<std::int64_t>(panelRows, n - start));
                preparePanel(columns, scale, start, length, buffer, panel);
                addPanel(panel, m, length, sums.data() + local * triangle);
            }
        });
        for (int local = 0; local < count; ++local) {
            const double *panelSums = sums.data() + local * triangle;
            for (std::size_t index = 0; index < triangle; ++index)
                packed[index] += panelSums[index];
        }
    }
    return true;
}

// The moment matrix of accumulateMomentMatrix on the estimation's threads.
bool accumulateMoments(std::span<const double *const> columns, std::int64_t n,
                       std::span<const double> scale, PassThreads &threads,
                       std::vector<double> &packed)
{
    const int m = static_cast<int>(columns.size());
    packed.assign(static_cast<std::size_t>(m) * (m + 1) / 2, 0.0);
    if (threads.shared())
        return accumulateShared(columns, n, scale, threads, packed);
    std::vector<double> buffer(scale.empty() ? 0 : static_cast<std::size_t>(m) * panelRows);
    std::vector<const double *> panel(static_cast<std::size_t>(m));
    std::int64_t panelNumber = 0;
    for (std::int64_t start = 0; start < n; start += panelRows, ++panelNumber) {
        if (panelNumber % panelsPerPump == 0 && pumpAndCheckBreak() != 0)
            return false;
        const int length = static_cast<int>(std::min<std::int64_t>(panelRows, n - start));
        preparePanel(columns, scale, start, length, buffer.data(), panel.data());
        addPanel(panel.data(), m, length, packed.data());
    }
    return true;
}

// Whether every element is finite; error 265 naming the matrix when not.
bool momentsAreFinite(const std::vector<double> &packed, const char *what)
{
    if (std::all_of(packed.begin(), packed.end(), [](double v) { return std::isfinite(v); }))
        return true;
    setErrorWithCStrings(errNaInMatrix, what, "a moment of the data is missing or infinite");
    return false;
}

// The regression a solve runs on: k regressor columns (projected for TSLS),
// the dependent column and the weights, all over the n rows.
struct Design {
    std::vector<const double *> regressors;
    const double *dependent = nullptr;
    std::span<const double> weights;
    std::int64_t n = 0;
    // The rows were not screened for NA: a moment that is not finite sets
    // this flag in place of error 265.
    bool *missingFound = nullptr;
};

// --- Sums in double-double ---
// A value carried as the unevaluated sum high + low of two doubles keeps about
// 106 bits. The exact error of a product comes from one fused multiply-add and
// that of a sum from Knuth's six additions, so that the passes below run in
// vector registers instead of on the x87 unit. A fused multiply-add is one
// IEEE operation, rounded once on every processor (the baseline version calls
// the library's), so every version still gives the same bits.

// high + low = a + b exactly, high the double nearest the sum.
inline void twoSum(double a, double b, double &high, double &low)
{
    const double sum = a + b;
    const double back = sum - a;
    low = (a - (sum - back)) + (b - back);
    high = sum;
}

// Adds a * b and the small term extra to the double-double (high, low): the
// product's high part through the two-sum, its rounding error and extra to
// the low part.
inline void addProduct(double &high, double &low, double a, double b, double extra)
{
    const double product = a * b;
    const double productError = std::fma(a, b, -product);
    const double sum = high + product;
    const double back = sum - high;
    const double sumError = (high - (sum - back)) + (product - back);
    high = sum;
    low += (sumError + productError) + extra;
}

// Adds (addHigh, addLow) to the double-double (high, low).
inline void addWide(double &high, double &low, double addHigh, double addLow)
{
    double sum = 0.0;
    double error = 0.0;
    twoSum(high, addHigh, sum, error);
    error += low + addLow;
    high = sum + error;
    low = error - (high - sum);
}

// The kept columns of a pass and their coefficients b = high + low.
struct KeptColumns {
    std::vector<const double *> columns;
    std::vector<double> high;
    std::vector<double> low;
    void add(const double *column, long double coefficient)
    {
        columns.push_back(column);
        high.push_back(static_cast<double>(coefficient));
        low.push_back(static_cast<double>(coefficient - static_cast<long double>(high.back())));
    }
};

// The residuals e = y - X b of the rows start .. start + length - 1 as
// double-doubles (high, low), high the double nearest e: each product's high
// part taken from a running double with its rounding errors and the product's
// low part gathered in a second double. A group of rows at a time, its
// sums held in registers while every column streams past, so that the
// columns are read in one sweep; each row is the same operations whatever
// group it falls in. With lowZero every coefficient's low part is +0 (the
// coefficients are doubles) and its product with x is left out: the sum it
// joins never holds -0 (it starts at +0, and a sum of doubles is -0 only when
// both are), and a difference with a signed zero leaves any other value as it
// was, so the bits are those of the full sum; a value not finite makes the
// sum NaN either way.
template <bool lowZero>
inline __attribute__((always_inline)) void residualRows(const double *y, const KeptColumns &kept,
                                                        std::int64_t start, int length,
                                                        double *high, double *low)
{
    const int k = static_cast<int>(kept.columns.size());
    const double *const *columns = kept.columns.data();
    const double *coefficientHigh = kept.high.data();
    const double *coefficientLow = kept.low.data();
    const auto step = [&](double &sumHigh, double &sumLow, double x, int j) {
        const double b = coefficientHigh[j];
        const double product = b * x;
        const double productError = std::fma(b, x, -product);
        const double sum = sumHigh - product;
        const double back = sum - sumHigh;
        const double sumError = (sumHigh - (sum - back)) - (product + back);
        sumHigh = sum;
        if constexpr (lowZero)
            sumLow += sumError - productError;
        else
            sumLow += (sumError - productError) - coefficientLow[j] * x;
    };
    const auto finish = [](double sumHigh, double sumLow, double &outHigh, double &outLow) {
        twoSum(sumHigh, sumLow, outHigh, outLow);
    };
    // Rows of one group: sixteen keep four chains of four in flight where
    // the vector registers hold four doubles (each step of a row waits on the
    // one before).
    constexpr int group = 2 * lanes;
    const int whole = length - length % group;
    for (int row = 0; row < whole; row += group) {
        const std::int64_t obs = start + row;
        double sumHigh[group];
        double sumLow[group];
        for (int u = 0; u < group; ++u) {
            sumHigh[u] = y[obs + u];
            sumLow[u] = 0.0;
        }
        for (int j = 0; j < k; ++j) {
            const double *column = columns[j] + obs;
            for (int u = 0; u < group; ++u)
                step(sumHigh[u], sumLow[u], column[u], j);
        }
        for (int u = 0; u < group; ++u)
            finish(sumHigh[u], sumLow[u], high[row + u], low[row + u]);
    }
    for (int row = whole; row < length; ++row) {
        const std::int64_t obs = start + row;
        double sumHigh = y[obs];
        double sumLow = 0.0;
        for (int j = 0; j < k; ++j)
            step(sumHigh, sumLow, columns[j][obs], j);
        finish(sumHigh, sumLow, high[row], low[row]);
    }
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void wideResidualRows(const double *y, const KeptColumns &kept, std::int64_t start, int length,
                      double *high, double *low)
{
    residualRows<false>(y, kept, start, length, high, low);
}

// wideResidualRows for coefficients that are doubles (their low parts +0).
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void doubleCoefficientResidualRows(const double *y, const KeptColumns &kept, std::int64_t start,
                                   int length, double *high, double *low)
{
    residualRows<true>(y, kept, start, length, high, low);
}

// Multiplies the double-doubles (high, low) of the rows start .. start +
// length - 1 by the weights, `times` times.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void weighWide(std::span<const double> weights, std::int64_t start, int length, int times,
               double *high, double *low)
{
    for (int time = 0; time < times; ++time)
        for (int row = 0; row < length; ++row) {
            const double w = weights[start + row];
            const double product = high[row] * w;
            const double error = std::fma(high[row], w, -product) + low[row] * w;
            high[row] = product + error;
            low[row] = error - (high[row] - product);
        }
}

// Adds x_j'e over the rows start .. start + length - 1 to each column's lanes
// of double-double sums (lanes high sums of column j at high + j * lanes, the
// low ones likewise), e the double-doubles (eHigh, eLow) of the rows.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void addWideGradient(std::span<const double *const> x, const double *eHigh, const double *eLow,
                     std::int64_t start, int length, double *high, double *low)
{
    const int whole = length - length % lanes;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double *column = x[j] + start;
        double sumHigh[lanes];
        double sumLow[lanes];
        for (int u = 0; u < lanes; ++u) {
            sumHigh[u] = high[j * lanes + u];
            sumLow[u] = low[j * lanes + u];
        }
        const auto add = [&](int u, int row) {
            addProduct(sumHigh[u], sumLow[u], column[row], eHigh[row], column[row] * eLow[row]);
        };
        for (int row = 0; row < whole; row += lanes)
            for (int u = 0; u < lanes; ++u)
                add(u, row + u);
        for (int row = whole; row < length; ++row)
            add(0, row);
        for (int u = 0; u < lanes; ++u) {
            high[j * lanes + u] = sumHigh[u];
            low[j * lanes + u] = sumLow[u];
        }
    }
}

// Adds the squares of the double-doubles (eHigh, eLow) of length rows to the
// lanes of one double-double sum.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void addWideSquares(const double *eHigh, const double *eLow, int length, double *high, double *low)
{
    const int whole = length - length % lanes;
    // The lanes are summed in registers and stored once: through the
    // pointers the compiler must assume a store to a lane may change the rows.
    double sumHigh[lanes];
    double sumLow[lanes];
    for (int u = 0; u < lanes; ++u) {
        sumHigh[u] = high[u];
        sumLow[u] = low[u];
    }
    const auto add = [&](int u, int row) {
        addProduct(sumHigh[u], sumLow[u], eHigh[row], eHigh[row], 2.0 * eHigh[row] * eLow[row]);
    };
    for (int row = 0; row < whole; row += lanes)
        for (int u = 0; u < lanes; ++u)
            add(u, row + u);
    for (int row = whole; row < length; ++row)
        add(0, row);
    for (int u = 0; u < lanes; ++u) {
        high[u] = sumHigh[u];
        low[u] = sumLow[u];
    }
}

// addWideSquares with the statistics' sums of addPassSums over the same rows
// of a pass without gaps (obs > 0 has its row before directly), in one loop:
// the long double sums wait on their additions row after row, and beside the
// squares' vector work their waits are hidden. The same operations in the
// same order as the two apart, so the same bits.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "fma", "default")
void addWideSquaresAndSums(const double *eHigh, const double *eLow, int length, double *high,
                           double *low, const double *y, std::int64_t start,
                           ResidualPassSums &sums, double &previous)
{
    const int whole = length - length % lanes;
    double sumHigh[lanes];
    double sumLow[lanes];
    for (int u = 0; u < lanes; ++u) {
        sumHigh[u] = high[u];
        sumLow[u] = low[u];
    }
    long double sum = sums.dependentSum;
    long double squares = sums.dependentSquares;
    long double differences = sums.differenceSquares;
    std::int64_t pairs = sums.differencePairs;
    double before = previous;
    const auto addSums = [&](int row) {
        const double value = y[start + row];
        sum += value;
        squares += static_cast<long double>(value) * value;
        const double rounded = eHigh[row];
        if (start + row > 0) {
            const long double step = static_cast<long double>(rounded) - before;
            differences += step * step;
            ++pairs;
        }
        before = rounded;
    };
    const auto add = [&](int u, int row) {
        addProduct(sumHigh[u], sumLow[u], eHigh[row], eHigh[row], 2.0 * eHigh[row] * eLow[row]);
    };
    for (int row = 0; row < whole; row += lanes) {
        for (int u = 0; u < lanes; ++u)
            add(u, row + u);
        for (int u = 0; u < lanes; ++u)
            addSums(row + u);
    }
    for (int row = whole; row < length; ++row) {
        add(0, row);
        addSums(row);
    }
    for (int u = 0; u < lanes; ++u) {
        high[u] = sumHigh[u];
        low[u] = sumLow[u];
    }
    sums.dependentSum = sum;
    sums.dependentSquares = squares;
    sums.differenceSquares = differences;
    sums.differencePairs = pairs;
    previous = before;
}

// The one double-double of a set of lanes, added lane by lane in order.
void sumLanes(const double *high, const double *low, double &sumHigh, double &sumLow)
{
    sumHigh = 0.0;
    sumLow = 0.0;
    for (int u = 0; u < lanes; ++u)
        addWide(sumHigh, sumLow, high[u], low[u]);
}

// The parts of the rows of a pass: parts of rowsPerPart rows, whatever the
// threads, each summed from zero by one thread and the parts' sums added in
// part order by the calling thread, a job of partsPerJob parts at a time (the
// busy-time pump runs between jobs). So the bits never depend on the threads.
constexpr int partsPerJob = static_cast<int>(rowsPerJob / rowsPerPart);

// The gradient X'W e, e = w (y - X b), summed in double-double from the data
// on the estimation's threads: each part's residuals formed a panel at a time
// and their products with every column added in the same pass over the rows
// while the panel is in cache. False after a user break.
bool sumGradient(const Design &design, const PivotedCholesky &factor,
                 const std::vector<long double> &beta, PassThreads &threads,
                 std::vector<long double> &gradient)
{
    const int k = static_cast<int>(design.regressors.size());
    KeptColumns kept;
    for (int j = 0; j < k; ++j)
        if (!factor.dropped[j])
            kept.add(design.regressors[j], beta[j]);
    const std::int64_t parts = (design.n + rowsPerPart - 1) / rowsPerPart;
    const std::size_t laneSums = static_cast<std::size_t>(k) * lanes;
    // Per part: k high sums, then k low ones; per thread: its lanes.
    std::vector<double> partSums(static_cast<std::size_t>(partsPerJob) * 2 * k);
    std::vector<double> threadLanes(static_cast<std::size_t>(threads.capacity()) * 2 * laneSums);
    std::vector<double> totalHigh(static_cast<std::size_t>(k), 0.0);
    std::vector<double> totalLow(static_cast<std::size_t>(k), 0.0);
    for (std::int64_t first = 0; first < parts; first += partsPerJob) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const int count = static_cast<int>(std::min<std::int64_t>(partsPerJob, parts - first));
        threads.run(count, [&](int index, int participant) {
            double *laneHigh = threadLanes.data() + participant * 2 * laneSums;
            double *laneLow = laneHigh + laneSums;
            std::fill(laneHigh, laneHigh + 2 * laneSums, 0.0);
            alignas(64) double eHigh[panelRows];
            alignas(64) double eLow[panelRows];
            const std::int64_t partStart = (first + index) * rowsPerPart;
            const std::int64_t partEnd = std::min(design.n, partStart + rowsPerPart);
            for (std::int64_t start = partStart; start < partEnd; start += panelRows) {
                const int length =
                    static_cast<int>(std::min<std::int64_t>(panelRows, partEnd - start));
                wideResidualRows(design.dependent, kept, start, length, eHigh, eLow);
                if (!design.weights.empty())
                    weighWide(design.weights, start, length, 2, eHigh, eLow);
                addWideGradient(design.regressors, eHigh, eLow, start, length, laneHigh, laneLow);
            }
            double *sums = partSums.data() + static_cast<std::size_t>(index) * 2 * k;
            for (int j = 0; j < k; ++j)
                sumLanes(laneHigh + j * lanes, laneLow + j * lanes, sums[j], sums[k + j]);
        });
        for (int index = 0; index < count; ++index) {
            const double *sums = partSums.data() + static_cast<std::size_t>(index) * 2 * k;
            for (int j = 0; j < k; ++j)
                addWide(totalHigh[j], totalLow[j], sums[j], sums[k + j]);
        }
    }
    for (int j = 0; j < k; ++j)
        gradient[j] = static_cast<long double>(totalHigh[j]) + totalLow[j];
    return true;
}

// The first regressor that holds one non-zero value in every row (C), or -1.
int constantColumn(const Design &design)
{
    for (int j = 0; j < static_cast<int>(design.regressors.size()); ++j) {
        const double *x = design.regressors[static_cast<std::size_t>(j)];
        if (design.n == 0 || x[0] == 0.0)
            continue;
        bool constant = true;
        for (std::int64_t row = 1; row < design.n && constant; ++row)
            constant = x[row] == x[0];
        if (constant)
            return j;
    }
    return -1;
}

// The regressors a regression with the constant column c drops as collinear:
// the pivot-ratio test at collinearDropPivotRatio over the moments of the
// other regressors about their means (weighted as the moments are), so that a
// regressor is judged by the share of its variation the earlier ones leave,
// not by the share of its sum of squares: levels far from zero (logarithms
// near 8, their squares and cross products) keep terms that are collinear
// only with the constant's help. k flags; false with the error pending after
// a user break.
bool collinearAboutTheMeans(const std::vector<double> &moments, int k, int c,
                            std::vector<char> &dropped)
{
    const auto a = [&](int i, int j) { return moments[symmetricPackedIndex(i, j, k + 1)]; };
    std::vector<double> centred(static_cast<std::size_t>(k) * (k + 1) / 2, 0.0);
    const double cc = a(c, c);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row) {
            double value = 0.0;
            if (row == c && col == c)
                value = cc;
            else if (row != c && col != c)
                value = a(row, col) - a(c, row) * a(c, col) / cc;
            centred[packedIndex(row, col, k)] = value;
        }
    PivotedCholesky test;
    (void)test.factorize(centred, k, collinearDropPivotRatio, true);
    if (errorPending())
        return false;
    dropped = test.dropped;
    return true;
}

// b = (X'WX)^-1 X'Wy from one moment matrix of [X y], the factor kept for
// the covariance, then one refinement step b += (X'WX)^-1 X'We by the numeric
// library's refined solve. The step is always taken: the moments summed in
// double cost a small coefficient beside large regressors its digits even
// where every pivot ratio is near 1 (a straight line far from the origin keeps
// 12 digits of its intercept without it). Error 15 (or 265, or 1) and false on
// failure.
bool solveDesign(const Design &design, double tolerance, bool drop, PassThreads &threads,
                 PivotedCholesky &factor, std::vector<long double> &beta)
{
    const int k = static_cast<int>(design.regressors.size());
    std::vector<const double *> columns = design.regressors;
    columns.push_back(design.dependent);
    std::vector<double> moments;
    if (!accumulateMoments(columns, design.n, design.weights, threads, moments))
        return false;
    // Every column enters the matrix, so a value NA or infinite in any row
    // leaves its column's sum of squares not finite.
    if (design.missingFound &&
        !std::all_of(moments.begin(), moments.end(), [](double v) { return std::isfinite(v); })) {
        *design.missingFound = true;
        return false;
    }
    if (!momentsAreFinite(moments, "moment matrix"))
        return false;
    // Dropping collinear regressors with a constant among them: the test about
    // the means decides, and the plain test at the near-singular ratio then
    // drops only what rounding alone still holds apart (a copy of the constant).
    std::vector<char> aboutTheMeans;
    const int c = drop ? constantColumn(design) : -1;
    if (c >= 0) {
        if (!collinearAboutTheMeans(moments, k, c, aboutTheMeans))
            return false;
        tolerance = nearSingularPivotRatio;
    }
    const int dependent[] = {k};
    MomentSolveRequest request;
    request.moments = &moments;
    request.order = k + 1;
    request.k = k;
    request.rightHandSides = dependent;
    request.tolerance = tolerance;
    request.drop = drop;
    request.alreadyDropped = c >= 0 ? &aboutTheMeans : nullptr;
    MomentSolution solution;
    request.residual = [&](std::span<const std::vector<long double>> solved,
                           std::vector<std::vector<long double>> &corrections) {
        return sumGradient(design, solution.factor, solved[0], threads, corrections[0]);
    };
    if (!solveRefined(request, solution))
        return false;
    factor = std::move(solution.factor);
    if (solution.failedColumn >= 0) {
        setErrorWithText(errNearSingular, vstring(),
                         vstring("regressor ") + formatInt(solution.failedColumn + 1) + " of " +
                             formatInt(k) + " is collinear with those before it");
        return false;
    }
    beta = std::move(solution.solutions[0]);
    return true;
}

// One Newton step on Z, the inverse of X'WX over the columns, by the numeric
// library against moments summed exactly from the data, so that the standard
// errors keep the digits the moments in double lost to the condition of X'WX.
// It is taken only where the pivot ratios show that loss: it copies the
// columns and costs k(k+1)/2 exact products per observation. False with the
// error pending.
bool refineInverse(std::span<const double *const> columns, std::span<const double> weights,
                   std::int64_t n, std::vector<double> &inverse)
{
    const int r = static_cast<int>(columns.size());
    const int rows = static_cast<int>(n);
    Matrix x(r, rows);
    for (int col = 0; col < r; ++col)
        std::copy(columns[col], columns[col] + n, x.column(col).begin());
    std::unique_ptr<Matrix> w;
    if (!weights.empty()) {
        w = std::make_unique<Matrix>(1, rows);
        std::copy(weights.begin(), weights.end(), w->column(0).begin());
    }
    TriangularMatrix z(r);
    std::copy(inverse.begin(), inverse.end(), z.storage());
    const sample smpl(rows, nullptr);
    z.refineMomentInverse(x, smpl, w.get(), 0);
    if (errorPending())
        return false;
    std::copy(z.storage(), z.storage() + inverse.size(), inverse.begin());
    return true;
}

// Sums of squared residuals of one pass over the data.
struct ResidualSquares {
    long double weighted = 0.0L;   // sum (w e)^2, or sum e^2 without weights
    long double unweighted = 0.0L; // sum e^2
};

// Adds the rows start .. start + length - 1 to the statistics' sums, in row
// order: y, and the step between adjacent residuals rounded to double where a
// row follows the one before directly. e holds the rows' rounded residuals,
// previous the residual of the row before start, and takes that of the last
// row.
void addPassSums(ResidualPassSums &sums, std::span<const std::int64_t> positions, const double *y,
                 const double *e, std::int64_t start, int length, double &previous)
{
    long double sum = sums.dependentSum;
    long double squares = sums.dependentSquares;
    long double differences = sums.differenceSquares;
    std::int64_t pairs = sums.differencePairs;
    double before = previous;
    for (int row = 0; row < length; ++row) {
        const std::int64_t obs = start + row;
        const double value = y[obs];
        sum += value;
        squares += static_cast<long double>(value) * value;
        const double rounded = e[row];
        if (obs > 0 && (positions.empty() || positions[obs] == positions[obs - 1] + 1)) {
            const long double step = static_cast<long double>(rounded) - before;
            differences += step * step;
            ++pairs;
        }
        before = rounded;
    }
    sums.dependentSum = sum;
    sums.dependentSquares = squares;
    sums.differenceSquares = differences;
    sums.differencePairs = pairs;
    previous = before;
}

// e = y - X b over the kept regressors, in double-double, into residuals
// (rounded to double, when given) with the sums of squares, on the
// estimation's threads in the parts of sumGradient: each part's sums of
// squares summed apart, the parts' added in order. With sums, the
// statistics' sums over y and e (positions telling the gaps) are added by the
// calling thread in row order after each job.
ResidualSquares formResiduals(std::span<const double> y, std::span<const double *const> x,
                              const std::vector<char> &dropped, const std::vector<double> &beta,
                              std::span<const double> weights, double *residuals,
                              std::span<const std::int64_t> positions, ResidualPassSums *sums,
                              PassThreads &threads)
{
    KeptColumns kept;
    for (std::size_t j = 0, next = 0; j < x.size(); ++j)
        if (!dropped[j])
            kept.add(x[j], beta[next++]);
    const auto n = static_cast<std::int64_t>(y.size());
    const std::int64_t parts = (n + rowsPerPart - 1) / rowsPerPart;
    // Per part: sum e^2 then sum (w e)^2, each high and low.
    std::vector<double> partSums(static_cast<std::size_t>(partsPerJob) * 4);
    // The statistics' sums read the rounded residuals of a job; without
    // residual storage they go to a buffer of the job's rows.
    std::vector<double> rounded(sums && !residuals ? static_cast<std::size_t>(rowsPerJob) : 0);
    double *target = residuals ? residuals : rounded.empty() ? nullptr : rounded.data();
    double unweightedHigh = 0.0;
    double unweightedLow = 0.0;
    double weightedHigh = 0.0;
    double weightedLow = 0.0;
    double previous = 0.0;
    for (std::int64_t first = 0; first < parts; first += partsPerJob) {
        const int count = static_cast<int>(std::min<std::int64_t>(partsPerJob, parts - first));
        const std::int64_t jobStart = first * rowsPerPart;
        // On one thread the parts run in row order, and the statistics' sums
        // go with the squares of each panel.
        const bool sumsWithSquares = sums && !threads.shared() && positions.empty();
        threads.run(count, [&](int index, int) {
            alignas(64) double eHigh[panelRows];
            alignas(64) double eLow[panelRows];
            double laneHigh[2][lanes] = {};
            double laneLow[2][lanes] = {};
            const std::int64_t partStart = (first + index) * rowsPerPart;
            const std::int64_t partEnd = std::min(n, partStart + rowsPerPart);
            for (std::int64_t start = partStart; start < partEnd; start += panelRows) {
                const int length =
                    static_cast<int>(std::min<std::int64_t>(panelRows, partEnd - start));
                // Without weights the residuals go straight to their target.
                double *out = !target     ? nullptr
                              : residuals ? residuals + start
                                          : target + (start - jobStart);
                double *high = out && weights.empty() ? out : eHigh;
                doubleCoefficientResidualRows(y.data(), kept, start, length, high, eLow);
                if (out && high != out)
                    std::copy(eHigh, eHigh + length, out);
                if (sumsWithSquares)
                    addWideSquaresAndSums(high, eLow, length, laneHigh[0], laneLow[0], y.data(),
                                          start, *sums, previous);
                else
                    addWideSquares(high, eLow, length, laneHigh[0], laneLow[0]);
                if (!weights.empty()) {
                    weighWide(weights, start, length, 1, eHigh, eLow);
                    addWideSquares(eHigh, eLow, length, laneHigh[1], laneLow[1]);
                }
            }
            double *partSum = partSums.data() + static_cast<std::size_t>(index) * 4;
            sumLanes(laneHigh[0], laneLow[0], partSum[0], partSum[1]);
            sumLanes(laneHigh[1], laneLow[1], partSum[2], partSum[3]);
        });
        for (int index = 0; index < count; ++index) {
            const double *partSum = partSums.data() + static_cast<std::size_t>(index) * 4;
            addWide(unweightedHigh, unweightedLow, partSum[0], partSum[1]);
            addWide(weightedHigh, weightedLow, partSum[2], partSum[3]);
        }
        if (sums && !sumsWithSquares) {
            const int length = static_cast<int>(std::min(rowsPerJob, n - jobStart));
            const double *e = residuals ? residuals + jobStart : rounded.data();
            addPassSums(*sums, positions, y.data(), e, jobStart, length, previous);
        }
    }
    ResidualSquares squares;
    squares.unweighted = static_cast<long double>(unweightedHigh) + unweightedLow;
    squares.weighted =
        weights.empty() ? squares.unweighted : static_cast<long double>(weightedHigh) + weightedLow;
    return squares;
}

// The first stage of two-stage least squares: each regressor projected on the
// instruments (C appended when asked), weighted as the estimation is, the
// fitted values from the unweighted instruments. Error 76, 500, 265 or 1 and
// false on failure.
bool projectOnInstruments(const LinearEstimationInput &input, PassThreads &threads,
                          std::vector<double> &projected,
                          std::vector<const double *> &projectedColumns,
                          std::vector<int> &droppedInstruments)
{
    const auto n = static_cast<std::int64_t>(input.dependent.size());
    const int k = static_cast<int>(input.regressors.size());
    std::vector<const double *> columns;
    for (const std::span<const double> z : input.instruments)
        columns.push_back(z.data());
    std::vector<double> constant;
    if (input.appendConstantInstrument) {
        constant.assign(static_cast<std::size_t>(n), 1.0);
        columns.push_back(constant.data());
    }
    const int p = static_cast<int>(columns.size());
    if (p == 0) {
        setErrorWithCStrings(errInternal, "", "two-stage least squares without instruments");
        return false;
    }
    if (p < k) {
        setErrorWithText(errInsufficientInstruments, vstring(),
                         formatInt(p) + " instruments for " + formatInt(k) + " regressors");
        return false;
    }
    for (const std::span<const double> x : input.regressors)
        columns.push_back(x.data());
    std::vector<double> moments;
    if (!accumulateMoments(columns, n, input.weights, threads, moments) ||
        !momentsAreFinite(moments, "instrument moment matrix"))
        return false;
    // Each regressor's coefficients on the instruments, from one factor.
    std::vector<int> regressorColumns(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j)
        regressorColumns[j] = p + j;
    MomentSolveRequest request;
    request.moments = &moments;
    request.order = p + k;
    request.k = p;
    request.rightHandSides = regressorColumns;
    request.tolerance = collinearDropPivotRatio;
    request.drop = true;
    MomentSolution solution;
    if (!solveRefined(request, solution))
        return false;
    if (solution.failedColumn >= 0) {
        setErrorWithCStrings(errNearSingular, "", "the instruments are collinear");
        return false;
    }
    const PivotedCholesky &factor = solution.factor;
    for (int i = 0; i < p; ++i)
        if (factor.dropped[i])
            droppedInstruments.push_back(i);
    projected.assign(static_cast<std::size_t>(n) * k, 0.0);
    projectedColumns.clear();
    for (int j = 0; j < k; ++j) {
        if (pumpAndCheckBreak() != 0)
            return false;
        const std::vector<long double> &pi = solution.solutions[static_cast<std::size_t>(j)];
        double *fitted = projected.data() + static_cast<std::size_t>(j) * n;
        for (int i = 0; i < p; ++i) {
            if (factor.dropped[i])
                continue;
            const double coefficient = static_cast<double>(pi[i]);
            const double *z = columns[i];
            for (std::int64_t obs = 0; obs < n; ++obs)
                fitted[obs] += coefficient * z[obs];
        }
        projectedColumns.push_back(fitted);
    }
    return true;
}

// Whether every column is n long; error 16 when not.
bool columnsHaveLength(std::span<const std::span<const double>> columns, std::size_t n,
                       const char *what)
{
    for (const std::span<const double> column : columns)
        if (column.size() != n) {
            setErrorWithCStrings(errSizeMismatch, what, "a column differs in length from y");
            return false;
        }
    return true;
}

// The checks of the input before any work: error 500 or 16, false.
bool inputIsUsable(const LinearEstimationInput &input)
{
    const std::size_t n = input.dependent.size();
    if (input.regressors.empty() || n == 0) {
        setErrorWithCStrings(errInternal, "", "a linear estimation without regressors or data");
        return false;
    }
    if (input.covariance == CovarianceKind::neweyWest && !input.weights.empty()) {
        setErrorWithCStrings(errInternal, "", "Newey-West covariance with weights");
        return false;
    }
    if (input.rowsUnscreened && (!input.weights.empty() || !input.instruments.empty() ||
                                 input.estimatorType == EstimatorKind::twoStage)) {
        setErrorWithCStrings(errInternal, "", "unscreened rows with weights or instruments");
        return false;
    }
    if ((!input.weights.empty() && input.weights.size() != n) ||
        (!input.positions.empty() && input.positions.size() != n) ||
        (!input.residualStorage.empty() && input.residualStorage.size() != n)) {
        setErrorWithCStrings(errSizeMismatch, "weights",
                             "weights, positions or residual storage differ in length");
        return false;
    }
    return columnsHaveLength(input.regressors, n, "regressors") &&
           columnsHaveLength(input.instruments, n, "instruments");
}

// The primary statistics and, with weights, the unweighted ones.
// sums: those of the residual pass, unweighted estimations only (else null).
void fillStatistics(const LinearEstimationInput &input, std::span<const double> residuals,
                    const ResidualSquares &squares, double secondStageSquares,
                    const ResidualPassSums *sums, LinearEstimationResults &results)
{
    const int k = static_cast<int>(results.coefficients.size());
    RegressionStatisticsInput pass;
    pass.coefficientCount = k;
    pass.positions = input.positions;
    pass.formsF = input.hasConstant && k >= 2;
    pass.formsLogLikelihood = input.estimatorType != EstimatorKind::twoStage;
    pass.ssr = static_cast<double>(squares.weighted);
    pass.fSumOfSquares =
        input.estimatorType == EstimatorKind::twoStage ? secondStageSquares : pass.ssr;
    pass.residuals = residuals;
    pass.dependent = input.dependent;
    pass.passSums = input.weights.empty() ? sums : nullptr;
    std::vector<double> weightedResiduals;
    std::vector<double> weightedDependent;
    if (!input.weights.empty()) {
        const std::size_t n = input.dependent.size();
        weightedResiduals.resize(n);
        weightedDependent.resize(n);
        for (std::size_t obs = 0; obs < n; ++obs) {
            weightedResiduals[obs] = input.weights[obs] * residuals[obs];
            weightedDependent[obs] = input.weights[obs] * input.dependent[obs];
        }
        pass.residuals = weightedResiduals;
        pass.dependent = weightedDependent;
        pass.weights = input.weights;
    }
    computeEstimationStatistics(pass, residuals, input.dependent,
                                static_cast<double>(squares.unweighted), results.statistics,
                                results.unweightedStatistics);
}

// The covariance chosen, from the unscaled inverse in results.covariance.
bool finishCovariance(const LinearEstimationInput &input, std::span<const double *const> used,
                      std::span<const double> residuals, LinearEstimationResults &results)
{
    const int k = static_cast<int>(results.coefficients.size());
    const auto n = static_cast<std::int64_t>(input.dependent.size());
    switch (input.covariance) {
    case CovarianceKind::ordinary: {
        const double s = results.statistics[statRegressionSE];
        for (double &element : results.covariance)
            element *= s * s;
        return true;
    }
    case CovarianceKind::white: {
        const std::vector<double> middle = whiteMiddleMatrix(used, residuals, input.weights);
        if (errorPending())
            return false;
        sandwichCovariance(results.covariance, middle, k, n);
        results.covarianceNote = "White Heteroskedasticity-Consistent Standard Errors & Covariance";
        return true;
    }
    case CovarianceKind::neweyWest: {
        results.lagTruncation = neweyWestLag(n);
        const std::vector<double> middle =
            neweyWestMiddleMatrix(used, residuals, input.positions, results.lagTruncation);
        if (errorPending())
            return false;
        sandwichCovariance(results.covariance, middle, k, n);
        results.covarianceNote = vstring("Newey-West HAC Standard Errors & Covariance (lag "
                                         "truncation=") +
                                 formatInt(results.lagTruncation) + ")";
        return true;
    }
    }
    return false;
}

} // namespace

void preferPanelKernel(PanelKernel kernel)
{
    preferredPanelKernel.store(kernel, std::memory_order_relaxed);
}

bool accumulateMomentMatrix(std::span<const double *const> columns, std::int64_t n,
                            std::span<const double> scale, std::vector<double> &packed,
                            int threadLimit)
{
    PassThreads threads(passWorkers(n, threadLimit));
    return accumulateMoments(columns, n, scale, threads, packed);
}

double linearResiduals(std::span<const double> y, std::span<const std::span<const double>> x,
                       std::span<const double> b, std::span<const double> weights,
                       std::span<double> residuals)
{
    KeptColumns kept;
    for (std::size_t j = 0; j < x.size() && j < b.size(); ++j)
        kept.add(x[j].data(), b[j]);
    const auto n = static_cast<std::int64_t>(y.size());
    alignas(64) double eHigh[panelRows];
    alignas(64) double eLow[panelRows];
    double laneHigh[lanes] = {};
    double laneLow[lanes] = {};
    for (std::int64_t start = 0; start < n; start += panelRows) {
        const int length = static_cast<int>(std::min<std::int64_t>(panelRows, n - start));
        doubleCoefficientResidualRows(y.data(), kept, start, length, eHigh, eLow);
        if (!weights.empty())
            weighWide(weights, start, length, 1, eHigh, eLow);
        std::copy(eHigh, eHigh + length, residuals.begin() + start);
        addWideSquares(eHigh, eLow, length, laneHigh, laneLow);
    }
    double sumHigh = 0.0;
    double sumLow = 0.0;
    sumLanes(laneHigh, laneLow, sumHigh, sumLow);
    return sumHigh + sumLow;
}

bool estimateLinear(const LinearEstimationInput &input, LinearEstimationResults &results)
try {
    if (errorPending() || !inputIsUsable(input))
        return false;
    results = LinearEstimationResults();
    results.statistics = emptySummaryStatistics();
    results.unweightedStatistics = emptySummaryStatistics();
    const auto n = static_cast<std::int64_t>(input.dependent.size());
    const int k = static_cast<int>(input.regressors.size());
    // The counts decide before any work: no fewer observations than
    // coefficients, and more of them for the White and Newey-West covariances
    // (the variant dropping regressors is judged again by those it keeps).
    if (n < k) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring(formatInt(static_cast<int>(n)) + " observations for " +
                                 formatInt(k) + " coefficients"));
        return false;
    }
    const bool drop = input.estimatorType == EstimatorKind::leastSquaresDropping;
    if (!drop && !hasObservationsForCovariance(input.covariance, n, k))
        return false;
    std::vector<const double *> original;
    for (const std::span<const double> x : input.regressors)
        original.push_back(x.data());
    // 1. The design: the regressors, or their projection for two-stage.
    Design design{original, input.dependent.data(), input.weights, n,
                  input.rowsUnscreened ? &results.missingFound : nullptr};
    PassThreads threads(passWorkers(n, input.threadLimit));
    std::vector<double> projected;
    const bool twoStage = input.estimatorType == EstimatorKind::twoStage;
    if (twoStage && !projectOnInstruments(input, threads, projected, design.regressors,
                                          results.droppedInstruments))
        return false;
    // 2. The coefficients from one moment matrix, refined where needed.
    PivotedCholesky factor;
    std::vector<long double> beta;
    if (!solveDesign(design, drop ? collinearDropPivotRatio : nearSingularPivotRatio, drop, threads,
                     factor, beta))
        return false;
    if (drop && !hasObservationsForCovariance(input.covariance, n, factor.keptCount()))
        return false;
    std::vector<const double *> used;
    for (int j = 0; j < k; ++j) {
        if (factor.dropped[j]) {
            results.droppedRegressors.push_back(j);
            continue;
        }
        results.keptRegressors.push_back(j);
        results.coefficients.push_back(static_cast<double>(beta[j]));
        used.push_back(design.regressors[j]);
    }
    if (input.coefficientsOnly)
        return true;
    // 3. Residuals y - Xb over the original regressors, and for two-stage the
    // second stage's y - X^b for the F-statistic.
    // The caller's storage takes the residuals only where nothing after this
    // pass can fail, so that a failed estimation leaves it as it was.
    const bool intoStorage = !input.residualStorage.empty() && input.weights.empty() &&
                             input.covariance == CovarianceKind::ordinary &&
                             factor.smallestRatio >= inverseRefinementPivotRatio;
    std::span<double> residuals = intoStorage ? input.residualStorage : std::span<double>();
    if (residuals.empty()) {
        results.residuals.resize(static_cast<std::size_t>(n));
        residuals = results.residuals;
    }
    // Without weights the statistics' sums over y and e come from this pass too.
    const std::vector<double> &b = results.coefficients;
    ResidualPassSums passSums;
    ResidualPassSums *sums = input.weights.empty() ? &passSums : nullptr;
    const ResidualSquares squares =
        formResiduals(input.dependent, original, factor.dropped, b, input.weights, residuals.data(),
                      input.positions, sums, threads);
    const double secondStage =
        twoStage
            ? static_cast<double>(formResiduals(input.dependent, design.regressors, factor.dropped,
                                                b, input.weights, nullptr, {}, nullptr, threads)
                                      .weighted)
            : 0.0;
    // 4. Statistics, then the covariance from the factor's inverse.
    fillStatistics(input, residuals, squares, secondStage, sums, results);
    results.covariance = factor.inverse();
    if (factor.smallestRatio < inverseRefinementPivotRatio &&
        !refineInverse(used, input.weights, n, results.covariance))
        return false;
    return finishCovariance(input, used, residuals, results);
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return false;
}

} // namespace zolvin
