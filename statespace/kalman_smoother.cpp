// kalman_smoother.cpp: the fixed-interval smoother in disturbance form: the backward recursion
// for the weights r and their variances N, the smoothed disturbances, states and signals with
// their variances, the fast pass through the forward recursion, and the result lists.
#include "statespace/kalman_smoother.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/linalg/schur.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_kernels_internal.h"
#include "statespace/ss_spec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace zolvin {

namespace {

std::size_t smootherCell(int row, int col, int rows)
{
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
           static_cast<std::size_t>(row);
}

constexpr std::uint32_t smootherKindOrder[20] = {
    2,    1,    4,      8,      16,     32,     64,      128,     256,     512,
    1024, 2048, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};

// The position of a kind's list; -1 for a bit that names none.
int smootherListIndex(std::uint32_t kind)
{
    for (int i = 0; i < 20; ++i)
        if (smootherKindOrder[i] == kind)
            return i;
    return -1;
}

constexpr std::uint32_t smootherVectorKinds =
    1 | 2 | 32 | 128 | 256 | 1024 | 2048 | 0x1000 | 0x4000 | 0x8000 | 0x20000 | 0x40000;
constexpr std::uint32_t smootherSymKinds = 4 | 8 | 16 | 64 | 512 | 0x2000 | 0x10000;
constexpr std::uint32_t smootherStateKinds = 0x1000 | 0x2000 | 0x4000;
constexpr std::uint32_t disturbanceVarianceKinds =
    512 | 1024 | 2048 | 0x10000 | 0x20000 | 0x40000 | 0x80000;

// Entry lists of one kind hold N + 1 objects for the state kinds.
bool isSingleBit(std::uint32_t kind)
{
    return kind != 0 && (kind & (kind - 1)) == 0;
}

} // namespace

kalman_smoother::kalman_smoother(kalman_filter &filter) : filter_(filter)
{
    m_ = filter.m_;
    n_ = filter.n_;
    observations_ = filter.observations_;
    if (errorPending() || m_ < 1 || n_ < 1)
        return;
    const int m = m_, n = n_, order = m + n;
    const std::size_t mm = static_cast<std::size_t>(m) * m;
    const std::size_t oo = static_cast<std::size_t>(order) * order;
    stackedConstant = std::make_unique<Vector>(order);
    stackedTransposed = std::make_unique<Matrix>(m, order);
    jointVariance = std::make_unique<TriangularMatrix>(order);
    t_.assign(mm, 0.0);
    z_.assign(static_cast<std::size_t>(n) * m, 0.0);
    c_.assign(static_cast<std::size_t>(m), 0.0);
    d_.assign(static_cast<std::size_t>(n), 0.0);
    omega_.assign(oo, 0.0);
    v_.assign(static_cast<std::size_t>(n), 0.0);
    fInverse_.assign(static_cast<std::size_t>(n) * n, 0.0);
    gain_.assign(static_cast<std::size_t>(m) * n, 0.0);
    r_.assign(static_cast<std::size_t>(m), 0.0);
    running_.assign(static_cast<std::size_t>(m), 0.0);
    u_.assign(static_cast<std::size_t>(n), 0.0);
    disturbance_.assign(static_cast<std::size_t>(order), 0.0);
    a_.assign(static_cast<std::size_t>(m), 0.0);
    scratch_.assign(static_cast<std::size_t>(order) * std::max(order, 2), 0.0);
    initialWeight.assign(static_cast<std::size_t>(m), 0.0);
}

kalman_smoother::~kalman_smoother()
{
    clearResults();
}

// --- Result storage ---

int kalman_smoother::kindWidth(std::uint32_t kind) const
{
    const int m = m_, n = n_;
    switch (kind) {
    case 1:
    case 0x1000:
    case 0x4000:
    case 0x8000:
    case 0x20000:
    case 0x40000:
        return m;
    case 2:
    case 32:
    case 128:
    case 256:
    case 1024:
    case 2048:
        return n;
    case 4:
    case 0x2000:
    case 0x10000:
        return m * (m + 1) / 2;
    case 8:
    case 64:
    case 512:
        return n * (n + 1) / 2;
    case 16:
        return (m + n) * (m + n + 1) / 2;
    case 0x80000:
        return m * n;
    default:
        return 0;
    }
}

void kalman_smoother::allocateResults(std::uint32_t kinds)
{
    if (errorPending() || kinds == 0)
        return;
    const std::uint32_t old = computedKinds;
    computedKinds |= kinds;
    const std::uint32_t added = computedKinds & ~old;
    if (added == 0)
        return;
    auto make = [this](std::uint32_t kind) -> std::unique_ptr<nvMatrix> {
        if (kind == 0x80000)
            return std::make_unique<Matrix>(n_, m_);
        if (kind == 16)
            return std::make_unique<TriangularMatrix>(m_ + n_);
        const bool states = kind == 1 || kind == 4 || (kind >= 0x1000 && kind <= 0x40000);
        const int order = states ? m_ : n_;
        if (smootherSymKinds & kind)
            return std::make_unique<TriangularMatrix>(order);
        return std::make_unique<Vector>(order);
    };
    for (std::uint32_t bit = 1; bit <= 0x80000; bit <<= 1) {
        const int index = smootherListIndex(bit);
        if ((added & bit) == 0 || index < 0)
            continue;
        auto &list = lists_[index];
        const int count = observations_ + ((bit & smootherStateKinds) ? 1 : 0);
        list.reserve(static_cast<std::size_t>(count));
        for (int t = 0; t < count && !errorPending(); ++t)
            list.push_back(make(bit));
    }
}

const nvMatrix *kalman_smoother::result(std::uint32_t kind, int t) const
{
    const int index = smootherListIndex(kind);
    if (index < 0 || (computedKinds & kind) == 0 || t < 0 ||
        t >= static_cast<int>(lists_[index].size()))
        return nullptr;
    return lists_[index][t].get();
}

int kalman_smoother::resultCount(std::uint32_t kind) const
{
    const int index = smootherListIndex(kind);
    return index < 0 ? 0 : static_cast<int>(lists_[index].size());
}

void kalman_smoother::storeValues(std::uint32_t kind, int t, const double *values)
{
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    auto *target = static_cast<BaseMatrix *>(lists_[smootherListIndex(kind)][t].get());
    std::memcpy(target->storage(), values,
                sizeof(double) * static_cast<std::size_t>(target->storedElementCount()));
}

void kalman_smoother::storeFullSym(std::uint32_t kind, int t, const double *full, int order,
                                   int lead)
{
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    auto *target = static_cast<TriangularMatrix *>(lists_[smootherListIndex(kind)][t].get());
    double *packed = target->storage();
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row)
            packed[packedIndex(row, col, order)] = full[smootherCell(row, col, lead)];
}

// The square roots of the diagonal (negative elements as 0; NA stays NA).
void kalman_smoother::storeRoots(std::uint32_t kind, int t, const double *full, int order, int lead)
{
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    double *roots = scratch_.data();
    for (int i = 0; i < order; ++i) {
        const double x = full[smootherCell(i, i, lead)];
        roots[i] = std::isfinite(x) && x < 0 ? 0.0 : std::sqrt(x);
    }
    storeValues(kind, t, roots);
}

// values(i) over the root of the diagonal element; NA where the root is NA or not above 0.
void kalman_smoother::storeStandardised(std::uint32_t kind, int t, const double *values,
                                        const double *full, int order, int lead)
{
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    double *out = scratch_.data();
    for (int i = 0; i < order; ++i) {
        const double x = full[smootherCell(i, i, lead)];
        const double root = std::isfinite(x) && x < 0 ? 0.0 : std::sqrt(x);
        out[i] = !isNA(root) && root > 0 ? values[i] / root : naValue;
    }
    storeValues(kind, t, out);
}

void kalman_smoother::storeVector(std::uint32_t kind, int t, const BaseMatrix &object)
{
    if (errorPending() || (computedKinds & kind) == 0)
        return;
    if (!isSingleBit(kind) || (kind & smootherVectorKinds) == 0) {
        setErrorCode(errInternal);
        return;
    }
    storeValues(kind, t, object.storage());
}

void kalman_smoother::storeSym(std::uint32_t kind, int t, const BaseMatrix &object)
{
    if (errorPending() || (computedKinds & kind) == 0)
        return;
    if (!isSingleBit(kind) || (kind & smootherSymKinds) == 0) {
        setErrorCode(errInternal);
        return;
    }
    storeValues(kind, t, object.storage());
}

void kalman_smoother::storeCrossCovariance(std::uint32_t kind, int t, const BaseMatrix &object)
{
    if (errorPending() || (computedKinds & kind) == 0)
        return;
    if (kind != 0x80000) {
        setErrorCode(errInternal);
        return;
    }
    storeValues(kind, t, object.storage());
}

void kalman_smoother::copyToMatrix(std::uint32_t kind, Matrix &matrix, int firstRow)
{
    if (errorPending())
        return;
    const int width = isSingleBit(kind) ? kindWidth(kind) : 0;
    if (width == 0 || matrix.columnCount() < width || firstRow < 0 ||
        static_cast<long long>(matrix.rowCount()) <
            static_cast<long long>(firstRow) + observations_) {
        setErrorCode(errInternal);
        return;
    }
    run(kind);
    for (int t = 0; t < observations_ && !errorPending(); ++t)
        kalman_filter::storeRow(matrix, firstRow + t, *result(kind, t));
}

void kalman_smoother::copyToSeries(std::uint32_t kind, std::span<const SeriesTarget> series,
                                   int first)
{
    if (errorPending())
        return;
    const int width = isSingleBit(kind) ? kindWidth(kind) : 0;
    if (width == 0 || series.size() < static_cast<std::size_t>(width)) {
        setErrorCode(errInternal);
        return;
    }
    run(kind);
    for (int t = 0; t < observations_ && !errorPending(); ++t)
        kalman_filter::storeSeriesRow(series, first + t, *result(kind, t));
}

void kalman_smoother::dropResults(std::uint32_t kinds)
{
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t kind = smootherKindOrder[i];
        if ((kinds & kind) && (computedKinds & kind)) {
            lists_[i].clear();
            computedKinds &= ~kind;
        }
    }
}

void kalman_smoother::clearResults()
{
    for (auto &list : lists_)
        list.clear();
    computedKinds = 0;
}

// --- Passes ---

void kalman_smoother::run(std::uint32_t kinds)
{
    if (errorPending() || kinds == 0)
        return;
    if ((kinds & ~computedKinds) == 0 && filter_.stale == 0 && complete_)
        return;
    // Results kept from an earlier filter run would otherwise outlive it unnoticed.
    if (filter_.stale != 0)
        kinds |= computedKinds;
    if (kinds & smootherVarianceKinds)
        backwardPass(kinds);
    else
        fastPass(kinds);
}

void kalman_smoother::backwardPass(std::uint32_t kinds)
{
    if (errorPending() || ((kinds & ~computedKinds) == 0 && filter_.stale == 0 && complete_))
        return;
    runPass(kinds, false);
    clearStatusLine();
}

void kalman_smoother::fastPass(std::uint32_t kinds)
{
    if (errorPending() || ((kinds & ~computedKinds) == 0 && filter_.stale == 0 && complete_))
        return;
    const std::uint32_t before = computedKinds;
    runPass((kinds & ~(32u | 0x1000u)) | 256u | 0x8000u, true);
    if (errorPending()) {
        clearStatusLine();
        return;
    }
    complete_ = false;
    // x = a0 + P0 r_(-1): the smoothed state of the first observation.
    const int m = m_;
    Vector start(m);
    const double *a0 = filter_.initialState().storage();
    const double *p0 = filter_.initialVariance().storage();
    for (int i = 0; i < m; ++i) {
        double x = a0[i];
        for (int j = 0; j < m; ++j)
            x += p0[i >= j ? packedIndex(i, j, m) : packedIndex(j, i, m)] * initialWeight[j];
        start.storage()[i] = x;
    }
    allocateResults(32u | 0x1000u);
    if (errorPending())
        return;
    std::vector<Vector *> signals, states;
    std::vector<const Vector *> disturbances;
    for (auto &entry : lists_[smootherListIndex(32)])
        signals.push_back(static_cast<Vector *>(entry.get()));
    for (auto &entry : lists_[smootherListIndex(0x1000)])
        states.push_back(static_cast<Vector *>(entry.get()));
    for (auto &entry : lists_[smootherListIndex(0x8000)])
        disturbances.push_back(static_cast<const Vector *>(entry.get()));
    filter_.forwardRecursion(start, signals, states, disturbances);
    complete_ = !errorPending();
    const std::uint32_t kept = kinds | before;
    dropResults((32u | 256u | 0x1000u | 0x8000u) & ~kept);
    clearStatusLine();
}

void kalman_smoother::runPass(std::uint32_t kinds, bool statesByRecursion)
{
    if (errorPending())
        return;
    complete_ = false;
    const std::uint32_t wanted = computedKinds | kinds;
    variance_ = (wanted & smootherVarianceKinds) != 0;
    const bool states = !statesByRecursion && (wanted & (32u | 0x1000u)) != 0;
    std::uint32_t filterKinds = 8 | 32 | 256;
    if (variance_ || states)
        filterKinds |= 0x4000 | 0x8000;
    filter_.run(filterKinds);
    allocateResults(kinds);
    if (errorPending())
        return;
    disturbanceVariance_ = (computedKinds & disturbanceVarianceKinds) != 0;
    showStatusText("Running Kalman smoother...");
    const int m = m_, n = n_, N = observations_;
    const std::size_t mm = static_cast<std::size_t>(m) * m;
    const std::size_t oo = static_cast<std::size_t>(m + n) * (m + n);
    std::fill(running_.begin(), running_.end(), 0.0);
    if (variance_) {
        n_t_.assign(mm, 0.0);
        nRunning_.assign(mm, 0.0);
        nl_.assign(static_cast<std::size_t>(m) * n, 0.0);
        d_t_.assign(static_cast<std::size_t>(n) * n, 0.0);
        work_.assign(mm, 0.0);
        m_t_.assign(mm, 0.0);
        p_.assign(mm, 0.0);
        v_t_.assign(mm, 0.0);
        signalWork_.assign(static_cast<std::size_t>(2) * m * n, 0.0);
        if ((computedKinds & 0x2000) == 0)
            for (auto &buffer : vPacked_)
                buffer.assign(static_cast<std::size_t>(m) * (m + 1) / 2, 0.0);
        if (disturbanceVariance_) {
            s_.assign(oo, 0.0);
            dv_.assign(oo, 0.0);
        }
    }
    productIn_.assign(static_cast<std::size_t>(m) * (m + 1), 0.0);
    productOut_.assign(static_cast<std::size_t>(m) * (m + 1), 0.0);
    copyRowsValid_ = false;
    openGathered_ = false;
    vNextPacked_ = nullptr;
    // Entry N of the state kinds: the filter's prediction after the sample; P_N also starts the
    // state variances (V_N = P_N).
    if (N > 0) {
        const auto *aN = static_cast<const BaseMatrix *>(filter_.result(0x4000, N));
        const auto *pN = static_cast<const TriangularMatrix *>(filter_.result(0x8000, N));
        if (aN != nullptr && !statesByRecursion)
            storeValues(0x1000, N, aN->storage());
        if (pN != nullptr) {
            const double *packed = pN->storage();
            storeValues(0x2000, N, packed);
            if (variance_ && (computedKinds & 0x2000))
                vNextPacked_ = static_cast<BaseMatrix *>(lists_[smootherListIndex(0x2000)][N].get())
                                   ->storage();
            else if (variance_) {
                std::memcpy(vPacked_[N & 1].data(), packed,
                            sizeof(double) * static_cast<std::size_t>(m) * (m + 1) / 2);
                vNextPacked_ = vPacked_[N & 1].data();
            }
            if (computedKinds & 0x4000) {
                double *roots = scratch_.data();
                for (int i = 0; i < m; ++i) {
                    const double x = packed[packedIndex(i, i, m)];
                    roots[i] = std::isfinite(x) && x < 0 ? 0.0 : std::sqrt(x);
                }
                storeValues(0x4000, N, roots);
            }
        }
    }
    const int every = 1000 / m;
    for (int t = N - 1; t >= 0 && !errorPending(); --t) {
        if ((every == 0 || t % every == 0) && filter_.pump_() != 0)
            break;
        setUpObservation(t, t == N - 1);
        if (errorPending())
            break;
        weightStep(t);
        const bool variances = variance_ && (computedKinds & (64 | 128 | 0x2000 | 0x4000));
        if (variances)
            gatherOpenColumns(t);
        // The next observation's P (read by its products) and V (written) come from memory
        // while this one's N is formed in the cache.
        prefetchRead_ = prefetchWrite_ = nullptr;
        if (variances && t > 0) {
            const auto *p = static_cast<const TriangularMatrix *>(filter_.result(0x8000, t - 1));
            if (p != nullptr)
                prefetchRead_ = p->storage();
            prefetchWrite_ =
                (computedKinds & 0x2000)
                    ? static_cast<BaseMatrix *>(lists_[smootherListIndex(0x2000)][t - 1].get())
                          ->storage()
                    : vPacked_[(t - 1) & 1].data();
        }
        if (variance_)
            varianceStep(t);
        if (computedKinds & (256u | 0x8000u | disturbanceVarianceKinds))
            disturbanceStep(t);
        if (variance_ && disturbanceVariance_)
            disturbanceVarianceStep(t);
        if (states || variances)
            smoothedStateStep(t, states, variances);
    }
    initialWeight = running_;
    complete_ = !errorPending();
}

void kalman_smoother::setUpObservation(int t, bool first)
{
    filter_.prepareObservation(t);
    if (errorPending())
        return;
    const int m = m_, n = n_;
    std::fill(v_.begin(), v_.end(), 0.0);
    std::fill(fInverse_.begin(), fInverse_.end(), 0.0);
    std::fill(gain_.begin(), gain_.end(), 0.0);
    if (filter_.missingCount[t] != n) {
        const auto *v = static_cast<const Vector *>(filter_.result(8, t));
        const auto *fi = static_cast<const TriangularMatrix *>(filter_.result(32, t));
        const auto *l = static_cast<const Matrix *>(filter_.result(256, t));
        if (v == nullptr || fi == nullptr || l == nullptr) {
            setErrorCode(errInternal);
            return;
        }
        const int k = v->length();
        auto signal = [&](int i) { return k < n ? filter_.availableIndex[i] : i; };
        for (int i = 0; i < k; ++i) {
            const int si = signal(i);
            v_[si] = v->storage()[i];
            for (int j = 0; j <= i; ++j) {
                const int sj = signal(j);
                const double x = fi->storage()[packedIndex(i, j, k)];
                fInverse_[smootherCell(si, sj, n)] = x;
                fInverse_[smootherCell(sj, si, n)] = x;
            }
            std::memcpy(&gain_[smootherCell(0, si, m)], &l->storage()[smootherCell(0, i, m)],
                        sizeof(double) * static_cast<std::size_t>(m));
        }
    }
    if (first || filter_.timeVarying_) {
        if (stackedTransposed->rowCount() != m + n || stackedTransposed->columnCount() != m)
            stackedTransposed->resize(m, m + n, 0.0, false);
        filter_.buildStackedSystem(t, *stackedConstant, *stackedTransposed, *jointVariance);
        loadStackedSystem();
        copyRowsValid_ = false;
    }
}

// Dense copies of the stacked system: T and Z from [T; Z], c and d, Omega with both triangles.
// [T; Z] is then transposed in place into [T', Z'].
void kalman_smoother::loadStackedSystem()
{
    if (errorPending())
        return;
    const int m = m_, n = n_, order = m + n;
    const double *tz = stackedTransposed->storage();
    for (int col = 0; col < m; ++col) {
        for (int row = 0; row < m; ++row)
            t_[smootherCell(row, col, m)] = tz[smootherCell(row, col, order)];
        for (int row = 0; row < n; ++row)
            z_[smootherCell(row, col, n)] = tz[smootherCell(m + row, col, order)];
    }
    for (int i = 0; i < m; ++i)
        c_[i] = stackedConstant->storage()[i];
    for (int i = 0; i < n; ++i)
        d_[i] = stackedConstant->storage()[m + i];
    const double *packed = jointVariance->storage();
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row)
            omega_[smootherCell(row, col, order)] = omega_[smootherCell(col, row, order)] =
                packed[packedIndex(row, col, order)];
    stackedTransposed->transposeInPlace();
    // T's non-zeros by columns and the columns where Z has a non-zero.
    tStart_.assign(static_cast<std::size_t>(m) + 1, 0);
    tRow_.clear();
    tValue_.clear();
    touched_.assign(static_cast<std::size_t>(m), 0);
    for (int col = 0; col < m; ++col) {
        tStart_[col] = static_cast<int>(tRow_.size());
        for (int row = 0; row < m; ++row)
            if (t_[smootherCell(row, col, m)] != 0) {
                tRow_.push_back(row);
                tValue_.push_back(t_[smootherCell(row, col, m)]);
            }
        for (int i = 0; i < n; ++i)
            touched_[col] = touched_[col] || z_[smootherCell(i, col, n)] != 0 ? 1 : 0;
    }
    tStart_[m] = static_cast<int>(tRow_.size());
    // Each column's last entry (row -1 for an empty column), the runs of columns whose last
    // entries lie in consecutive rows or that are all empty, and the further entries of the
    // columns Z does not load.
    lastRow_.assign(static_cast<std::size_t>(m), -1);
    lastValue_.assign(static_cast<std::size_t>(m), 0.0);
    extraStart_.assign(static_cast<std::size_t>(m) + 1, 0);
    extraRow_.clear();
    extraValue_.clear();
    longColumns_.clear();
    touchedColumns_.clear();
    columnRuns_.clear();
    // A row of T with further entries in many columns is kept as a dense row (zero where the
    // entry is a column's last or Z loads the column).
    std::vector<int> rowExtras(static_cast<std::size_t>(m), 0);
    for (int col = 0; col < m; ++col)
        if (!touched_[col])
            for (int e = tStart_[col]; e < tStart_[col + 1] - 1; ++e)
                ++rowExtras[tRow_[e]];
    const int denseExtras = std::max(8, m / 16);
    denseExtraRows_.clear();
    denseExtraValues_.clear();
    for (int row = 0; row < m; ++row)
        if (rowExtras[row] >= denseExtras) {
            denseExtraRows_.push_back(row);
            denseExtraValues_.resize(denseExtraValues_.size() + static_cast<std::size_t>(m), 0.0);
            double *values = &denseExtraValues_[denseExtraValues_.size() - m];
            for (int col = 0; col < m; ++col)
                if (!touched_[col] && tStart_[col + 1] - tStart_[col] > 1 &&
                    tRow_[tStart_[col + 1] - 1] != row)
                    values[col] = t_[smootherCell(row, col, m)];
        }
    for (int col = 0; col < m; ++col) {
        const int first = tStart_[col], last = tStart_[col + 1];
        extraStart_[col] = static_cast<int>(extraRow_.size());
        if (touched_[col])
            touchedColumns_.push_back(col);
        if (first < last) {
            lastRow_[col] = tRow_[last - 1];
            lastValue_[col] = tValue_[last - 1];
            if (!touched_[col] && last - first > 1) {
                bool listed = false;
                for (int e = first; e < last - 1; ++e) {
                    if (rowExtras[tRow_[e]] >= denseExtras)
                        continue;
                    extraRow_.push_back(tRow_[e]);
                    extraValue_.push_back(tValue_[e]);
                    listed = true;
                }
                if (listed)
                    longColumns_.push_back(col);
            }
        }
        const bool empty = lastRow_[col] < 0;
        if (!columnRuns_.empty() && (columnRuns_.back().firstRow < 0) == empty &&
            (empty || lastRow_[col] == lastRow_[col - 1] + 1))
            ++columnRuns_.back().endColumn;
        else
            columnRuns_.push_back({col, col + 1, lastRow_[col]});
    }
    extraStart_[m] = static_cast<int>(extraRow_.size());
    // The columns whose part of M' N M needs no product vector: right of every column Z loads,
    // with no further entries outside the dense rows.
    plainColumn_.assign(static_cast<std::size_t>(m), 0);
    zeroColumn_.assign(static_cast<std::size_t>(m), 0.0);
    const int lastTouched = touchedColumns_.empty() ? -1 : touchedColumns_.back();
    for (int col = lastTouched + 1; col < m; ++col)
        plainColumn_[col] = 1;
    for (int col : longColumns_)
        plainColumn_[col] = 0;
}

void kalman_smoother::weightStep(int t)
{
    const int m = m_, n = n_;
    r_ = running_;
    // u = F^-1 v - L' r.
    for (int i = 0; i < n; ++i) {
        double x = 0;
        for (int j = 0; j < n; ++j)
            x += fInverse_[smootherCell(i, j, n)] * v_[j];
        const double *column = &gain_[smootherCell(0, i, m)];
        for (int j = 0; j < m; ++j)
            x -= column[j] * r_[j];
        u_[i] = x;
    }
    storeValues(1, t, r_.data());
    storeValues(2, t, u_.data());
    // r_(t-1) = T' r + Z' u, T through its non-zeros by columns.
    for (int col = 0; col < m; ++col) {
        double x = 0;
        for (int e = tStart_[col]; e < tStart_[col + 1]; ++e)
            x += tValue_[e] * r_[tRow_[e]];
        for (int row = 0; row < n; ++row)
            x += z_[smootherCell(row, col, n)] * u_[row];
        running_[col] = x;
    }
}

void kalman_smoother::varianceStep(int t)
{
    const int m = m_, n = n_;
    n_t_.swap(nRunning_); // N_t is the running variance of the step before
    // N L and D = F^-1 + L' N L; N is read from its lower triangle throughout (the structured
    // recursion below forms only that one).
    kalmanLowerSymmetricProduct(m, n_t_.data(), n, gain_.data(), nl_.data());
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row) {
            double x = fInverse_[smootherCell(row, col, n)];
            const double *l = &gain_[smootherCell(0, row, m)];
            const double *nl = &nl_[smootherCell(0, col, m)];
            for (int j = 0; j < m; ++j)
                x += l[j] * nl[j];
            d_t_[smootherCell(row, col, n)] = x;
        }
    kalmanMirrorLower(n, d_t_.data());
    storeFullSym(4, t, n_t_.data(), m, m);
    storeFullSym(8, t, d_t_.data(), n, n);
    // N_(t-1) = M' N M + Z' F^-1 Z with M = T - L Z: only the columns where Z has a non-zero
    // differ from T's. With T sparse M is kept by the non-zeros of its columns, else whole.
    const std::vector<char> &touched = touched_;
    const bool sparse = tRow_.size() * 4 <= static_cast<std::size_t>(m) * m || m <= 16;
    double *mt = m_t_.data();
    if (!sparse)
        std::memcpy(mt, t_.data(), sizeof(double) * static_cast<std::size_t>(m) * m);
    mStart_.assign(static_cast<std::size_t>(m) + 1, 0);
    mRow_.clear();
    mValue_.clear();
    for (int col = 0; col < m; ++col) {
        mStart_[col] = static_cast<int>(mRow_.size());
        if (!touched[col]) {
            if (sparse)
                for (int e = tStart_[col]; e < tStart_[col + 1]; ++e) {
                    mRow_.push_back(tRow_[e]);
                    mValue_.push_back(tValue_[e]);
                }
            continue;
        }
        double *column = &mt[smootherCell(0, col, m)];
        if (sparse)
            std::memcpy(column, &t_[smootherCell(0, col, m)],
                        sizeof(double) * static_cast<std::size_t>(m));
        for (int i = 0; i < n; ++i) {
            const double z = z_[smootherCell(i, col, n)];
            if (z == 0)
                continue;
            const double *l = &gain_[smootherCell(0, i, m)];
            for (int row = 0; row < m; ++row)
                column[row] -= l[row] * z;
        }
        if (sparse)
            for (int row = 0; row < m; ++row)
                if (column[row] != 0) {
                    mRow_.push_back(row);
                    mValue_.push_back(column[row]);
                }
    }
    mStart_[m] = static_cast<int>(mRow_.size());
    double *next = nRunning_.data();
    // Z' F^-1 Z over the loaded columns of Z (Y = F^-1 Z first), into the lower triangle.
    auto addSignalInformation = [&](int col) {
        double *y = scratch_.data();
        for (int i = 0; i < n; ++i) {
            double sum = 0;
            for (int j = 0; j < n; ++j)
                sum += fInverse_[smootherCell(i, j, n)] * z_[smootherCell(j, col, n)];
            y[i] = sum;
        }
        for (int row : touchedColumns_) {
            if (row < col)
                continue;
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += z_[smootherCell(i, row, n)] * y[i];
            next[smootherCell(row, col, m)] += sum;
        }
    };
    if (sparse) {
        // Column by column: x = N M(:, col) from the non-zeros of M's column, then M' x. Row r
        // of M' x comes from the last entry of column r of T, through runs of columns whose
        // last entries lie in consecutive rows (the shift of a companion form reads x
        // contiguously), and T's further entries; in a column where Z loads M differs from T:
        // its rows on and below the diagonal are summed whole, those above are the column's
        // mirror in the columns before.
        double *__restrict x = work_.data();
        const double *__restrict lastValue = lastValue_.data();
        const std::size_t size = static_cast<std::size_t>(m);
        const int dense = static_cast<int>(denseExtraRows_.size());
        // out = S' y for S the last entries of T's columns.
        auto lastEntriesTimes = [&](const double *__restrict y, double *__restrict out) {
            for (const ColumnRun &run : columnRuns_) {
                if (run.firstRow < 0) {
                    std::fill(out + run.firstColumn, out + run.endColumn, 0.0);
                    continue;
                }
                const double *__restrict source = y + (run.firstRow - run.firstColumn);
                for (int row = run.firstColumn; row < run.endColumn; ++row)
                    out[row] = lastValue[row] * source[row];
            }
        };
        // A column of T with only its last entry and entries in the dense rows (Xi), right of
        // every column Z loads: with T = S + E_Xi D there, column col of M' N M is
        // t_col S' N(:, last_col) + G D(:, col) + D' h with G = S' N(:, Xi) and
        // h = t_col N(Xi, last_col) + N(Xi, Xi) D(:, col); no product vector is formed.
        double *gathered = productOut_.data(); // G (m x |Xi|)
        if (dense > 0 && productOut_.size() < size * dense)
            productOut_.resize(size * dense);
        gathered = productOut_.data();
        // A share of the lines of the next P and V per column.
        const std::size_t packedSize = size * (size + 1) / 2;
        const std::size_t lineDoubles = 8;
        const std::size_t share = (packedSize / lineDoubles + size) / size;
        auto prefetchSlice = [&](int col) {
            if (prefetchRead_ == nullptr)
                return;
            const std::size_t first = static_cast<std::size_t>(col) * share * lineDoubles;
            const std::size_t end = std::min(packedSize, first + share * lineDoubles);
            for (std::size_t i = first; i < end; i += lineDoubles) {
                __builtin_prefetch(prefetchRead_ + i, 0, 3);
                __builtin_prefetch(prefetchWrite_ + i, 1, 3);
            }
        };
        const double *__restrict nLower = n_t_.data();
        // N(i, j) from the lower triangle.
        auto nAt = [nLower, m](int i, int j) {
            return i >= j ? nLower[smootherCell(i, j, m)] : nLower[smootherCell(j, i, m)];
        };
        for (int k = 0; k < dense; ++k) {
            double *column = scratch_.data();
            for (int row = 0; row < m; ++row)
                column[row] = nAt(row, denseExtraRows_[k]);
            lastEntriesTimes(column, gathered + size * k);
        }
        // x += value N(:, r), its rows above r from row r of the lower triangle.
        auto addColumn = [nLower, m](int r, double value, double *__restrict x) {
            for (int row = 0; row < r; ++row)
                x[row] += value * nLower[smootherCell(r, row, m)];
            const double *__restrict column = nLower + smootherCell(0, r, m);
            for (int row = r; row < m; ++row)
                x[row] += value * column[row];
        };
        for (int col = 0; col < m; ++col) {
            double *__restrict out = &next[smootherCell(0, col, m)];
            prefetchSlice(col);
            if (plainColumn_[col]) {
                // Rows col .. m - 1 only: N is kept as its lower triangle.
                const int last = lastRow_[col];
                const double scale = last < 0 ? 0.0 : lastValue[col];
                // x(q) = t_col N(q, last_col) + N(q, Xi) D(:, col) for a row q.
                auto productAt = [&](int q) {
                    double value = scale == 0 ? 0.0 : scale * nAt(q, last);
                    for (int k = 0; k < dense; ++k)
                        value += nAt(q, denseExtraRows_[k]) * denseExtraValues_[size * k + col];
                    return value;
                };
                double d0 = 0, h0 = 0;
                const double *__restrict g0 = gathered;
                const double *__restrict values0 = denseExtraValues_.data();
                if (dense == 1) {
                    d0 = denseExtraValues_[col];
                    h0 = productAt(denseExtraRows_[0]);
                } else {
                    g0 = values0 = zeroColumn_.data();
                }
                // One pass for the last entries and one dense row; further dense rows after.
                const double *__restrict nColumn =
                    scale == 0 ? zeroColumn_.data() : nLower + smootherCell(0, last, m);
                for (const ColumnRun &run : columnRuns_) {
                    const int begin = std::max(run.firstColumn, col);
                    if (begin >= run.endColumn)
                        continue;
                    if (run.firstRow < 0) {
                        for (int row = begin; row < run.endColumn; ++row)
                            out[row] = g0[row] * d0 + values0[row] * h0;
                        continue;
                    }
                    // Source rows below last lie in N's row last, the rest in its column.
                    const int offset = run.firstRow - run.firstColumn;
                    int row = begin;
                    if (scale != 0)
                        for (; row < run.endColumn && row + offset < last; ++row)
                            out[row] = lastValue[row] * nAt(row + offset, last) * scale +
                                       g0[row] * d0 + values0[row] * h0;
                    const double *__restrict source = scale == 0 ? nColumn : nColumn + offset;
                    kalmanShiftedColumn(run.endColumn - row, lastValue + row, source + row, scale,
                                        g0 + row, d0, values0 + row, h0, out + row);
                }
                for (int k = 0; dense > 1 && k < dense; ++k) {
                    const double dk = denseExtraValues_[size * k + col];
                    const double *__restrict g = gathered + size * k;
                    if (dk != 0)
                        for (int row = col; row < m; ++row)
                            out[row] += g[row] * dk;
                    const double h = productAt(denseExtraRows_[k]);
                    if (h == 0)
                        continue;
                    const double *__restrict values = &denseExtraValues_[size * k];
                    for (int row = col; row < m; ++row)
                        out[row] += values[row] * h;
                }
                for (int row : longColumns_) {
                    if (row < col)
                        continue;
                    double value = out[row];
                    for (int e = extraStart_[row]; e < extraStart_[row + 1]; ++e)
                        value += extraValue_[e] * productAt(extraRow_[e]);
                    out[row] = value;
                }
                // The columns Z loads lie left of col: their rows here are in the upper part.
                continue;
            }
            std::fill(x, x + m, 0.0);
            if (touched[col]) {
                // N M(:, col) = N T(:, col) - (N L) Z(:, col): T's few entries and N L at hand.
                for (int e = tStart_[col]; e < tStart_[col + 1]; ++e)
                    addColumn(tRow_[e], tValue_[e], x);
                for (int i = 0; i < n; ++i) {
                    const double z = z_[smootherCell(i, col, n)];
                    if (z == 0)
                        continue;
                    const double *__restrict nl = &nl_[smootherCell(0, i, m)];
                    for (int row = 0; row < m; ++row)
                        x[row] -= nl[row] * z;
                }
            } else
                for (int e = mStart_[col]; e < mStart_[col + 1]; ++e)
                    addColumn(mRow_[e], mValue_[e], x);
            lastEntriesTimes(x, out);
            for (std::size_t k = 0; k < denseExtraRows_.size(); ++k) {
                const double xk = x[denseExtraRows_[k]];
                if (xk == 0)
                    continue;
                const double *__restrict values =
                    &denseExtraValues_[k * static_cast<std::size_t>(m)];
                for (int row = 0; row < m; ++row)
                    out[row] += values[row] * xk;
            }
            for (int row : longColumns_) {
                double value = out[row];
                for (int e = extraStart_[row]; e < extraStart_[row + 1]; ++e)
                    value += extraValue_[e] * x[extraRow_[e]];
                out[row] = value;
            }
            for (int row : touchedColumns_) {
                if (row < col) {
                    out[row] = next[smootherCell(col, row, m)];
                    continue;
                }
                double sum = 0;
                for (int e = mStart_[row]; e < mStart_[row + 1]; ++e)
                    sum += mValue_[e] * x[mRow_[e]];
                out[row] = sum;
            }
            if (touched[col])
                addSignalInformation(col);
        }
    } else {
        kalmanMirrorLower(m, n_t_.data()); // the structured recursion left N's lower triangle
        platform::lapack::multiply(false, false, m, m, m, 1.0, n_t_.data(), m, mt, m, 0.0,
                                   work_.data(), m);
        platform::lapack::multiply(true, false, m, m, m, 1.0, mt, m, work_.data(), m, 0.0, next, m);
        for (int col : touchedColumns_)
            addSignalInformation(col);
        kalmanMirrorLower(m, next);
    }
    if (disturbanceVariance_) {
        // S_t = [[N, -N L], [-L' N, D]].
        const int order = m + n;
        double *s = s_.data();
        for (int col = 0; col < m; ++col)
            for (int row = 0; row < m; ++row)
                s[smootherCell(row, col, order)] =
                    n_t_[row >= col ? smootherCell(row, col, m) : smootherCell(col, row, m)];
        for (int col = 0; col < n; ++col) {
            for (int row = 0; row < m; ++row) {
                const double x = -nl_[smootherCell(row, col, m)];
                s[smootherCell(row, m + col, order)] = x;
                s[smootherCell(m + col, row, order)] = x;
            }
            for (int row = 0; row < n; ++row)
                s[smootherCell(m + row, m + col, order)] = d_t_[smootherCell(row, col, n)];
        }
    }
}

void kalman_smoother::disturbanceStep(int t)
{
    const int m = m_, n = n_, order = m + n;
    // (w^; e^) = Omega (r; u).
    for (int row = 0; row < order; ++row)
        disturbance_[row] = 0;
    for (int col = 0; col < order; ++col) {
        const double x = col < m ? r_[col] : u_[col - m];
        if (x == 0)
            continue;
        const double *column = &omega_[smootherCell(0, col, order)];
        for (int row = 0; row < order; ++row)
            disturbance_[row] += column[row] * x;
    }
    storeValues(0x8000, t, disturbance_.data());
    storeValues(256, t, disturbance_.data() + m);
}

void kalman_smoother::disturbanceVarianceStep(int t)
{
    const int m = m_, n = n_, order = m + n;
    // Omega S Omega.
    double *x = scratch_.data();
    platform::lapack::multiply(false, false, order, order, order, 1.0, s_.data(), order,
                               omega_.data(), order, 0.0, x, order);
    platform::lapack::multiply(false, false, order, order, order, 1.0, omega_.data(), order, x,
                               order, 0.0, dv_.data(), order);
    kalmanMirrorLower(order, dv_.data());
    const double *signalBlock = &dv_[smootherCell(m, m, order)];
    storeFullSym(512, t, signalBlock, n, order);
    storeRoots(1024, t, signalBlock, n, order);
    storeStandardised(2048, t, disturbance_.data() + m, signalBlock, n, order);
    storeFullSym(0x10000, t, dv_.data(), m, order);
    storeRoots(0x20000, t, dv_.data(), m, order);
    storeStandardised(0x40000, t, disturbance_.data(), dv_.data(), m, order);
    if (computedKinds & 0x80000) {
        double *cross = x;
        for (int col = 0; col < n; ++col)
            for (int row = 0; row < m; ++row)
                cross[smootherCell(row, col, m)] = dv_[smootherCell(row, m + col, order)];
        storeValues(0x80000, t, cross);
    }
}

// The rows of T that copy one state unchanged: one entry, 1, and no disturbance (Q and G rows
// zero). With them V_t(j_r, j_s) = V_(t+1)(r, s).
void kalman_smoother::findCopyRows()
{
    const int m = m_, n = n_, order = m + n;
    copyRow_.assign(static_cast<std::size_t>(m), -1);
    for (int row = 0; row < m; ++row) {
        int column = -1, entries = 0;
        for (int col = 0; col < m; ++col)
            if (t_[smootherCell(row, col, m)] != 0) {
                ++entries;
                column = col;
            }
        if (entries != 1 || t_[smootherCell(row, column, m)] != 1 || copyRow_[column] >= 0)
            continue;
        bool quiet = true;
        for (int col = 0; col < order && quiet; ++col)
            quiet = omega_[smootherCell(row, col, order)] == 0;
        if (quiet)
            copyRow_[column] = row;
    }
    openColumns_.clear();
    openPosition_.assign(static_cast<std::size_t>(m), -1);
    for (int col = 0; col < m; ++col)
        if (copyRow_[col] < 0) {
            openPosition_[col] = static_cast<int>(openColumns_.size());
            openColumns_.push_back(col);
        }
    openValues_.assign(openColumns_.size() * static_cast<std::size_t>(m), 0.0);
    // Runs of rows copying consecutive states, and runs of rows copying none (source -1).
    copyRuns_.clear();
    for (int row = 0; row < m; ++row) {
        const int source = copyRow_[row];
        if (!copyRuns_.empty()) {
            CopyRun &run = copyRuns_.back();
            const bool open = run.firstSource < 0;
            if (open ? source < 0
                     : source >= 0 && source == run.firstSource + (row - run.firstRow)) {
                ++run.endRow;
                continue;
            }
        }
        copyRuns_.push_back({row, row + 1, source < 0 ? -1 : source});
    }
    copyRowsValid_ = true;
}

// The open columns P_t(:, c) from the filter's packed P_t when V_t is moved along the copying
// rows of T (at most a quarter of the columns open).
void kalman_smoother::gatherOpenColumns(int t)
{
    openGathered_ = false;
    const auto *p = static_cast<const TriangularMatrix *>(filter_.result(0x8000, t));
    if (p == nullptr || errorPending())
        return;
    const int m = m_;
    if (!copyRowsValid_)
        findCopyRows();
    if (openColumns_.size() * 4 > static_cast<std::size_t>(m))
        return;
    const double *packed = p->storage();
    const std::size_t mSize = static_cast<std::size_t>(m);
    openNonZero_.assign(openColumns_.size(), 0);
    for (std::size_t open = 0; open < openColumns_.size(); ++open) {
        const int col = openColumns_[open];
        double *pColumn = &openValues_[open * mSize];
        for (int row = 0; row < col; ++row)
            pColumn[row] = packed[packedIndex(col, row, m)];
        std::memcpy(pColumn + col, packed + packedIndex(col, col, m),
                    sizeof(double) * static_cast<std::size_t>(m - col));
        for (int row = 0; row < m && !openNonZero_[open]; ++row)
            openNonZero_[open] = pColumn[row] != 0 ? 1 : 0;
    }
    openGathered_ = true;
}

// The smoothed states a^ = a + P r_(t-1) and their variances V = P - P N_(t-1) P from the
// filter's packed P_t, which is read once for both. With most rows of T copying a state V_t is
// mostly V_(t+1) moved along the copies, and only its open columns need the products; else V
// comes from two dense products.
void kalman_smoother::smoothedStateStep(int t, bool means, bool variances)
{
    const int m = m_, n = n_;
    const auto *a = static_cast<const BaseMatrix *>(filter_.result(0x4000, t));
    const auto *p = static_cast<const TriangularMatrix *>(filter_.result(0x8000, t));
    if (a == nullptr || p == nullptr || (variances && vNextPacked_ == nullptr)) {
        setErrorCode(errInternal);
        return;
    }
    const double *packed = p->storage();
    if (variances && !openGathered_)
        gatherOpenColumns(t);
    const bool copies = variances && openGathered_;
    const std::size_t mSize = static_cast<std::size_t>(m);
    // The vectors P multiplies: r_(t-1), then N_(t-1) P(:, c) for each open column c whose
    // P(:, c) is not zero (N_(t-1) read from its lower triangle).
    int vectors = 0;
    if (means) {
        std::memcpy(productIn_.data(), running_.data(), sizeof(double) * mSize);
        ++vectors;
    }
    openSlot_.assign(openColumns_.size(), -1);
    if (copies) {
        const double *nPrev = nRunning_.data();
        for (std::size_t open = 0; open < openColumns_.size(); ++open) {
            if (!openNonZero_[open])
                continue;
            const double *pColumn = &openValues_[open * mSize];
            double *__restrict y = &productIn_[static_cast<std::size_t>(vectors) * mSize];
            kalmanLowerSymmetricProduct(m, nPrev, 1, pColumn, y);
            openSlot_[open] = vectors++;
        }
    }
    openGathered_ = false;
    if (vectors > 0)
        kalmanPackedSymmetricProduct(m, packed, vectors, productIn_.data(), productOut_.data());
    if (means) {
        const double *pr = productOut_.data();
        for (int i = 0; i < m; ++i)
            a_[i] = a->storage()[i] + pr[i];
        storeValues(0x1000, t, a_.data());
        if (computedKinds & 32) {
            double *signal = scratch_.data();
            for (int i = 0; i < n; ++i) {
                double x = d_[i];
                for (int j = 0; j < m; ++j)
                    x += z_[smootherCell(i, j, n)] * a_[j];
                signal[i] = x;
            }
            storeValues(32, t, signal);
        }
    }
    if (!variances)
        return;
    // V_t into the stored entry, or into the buffer of t's parity when V is not kept.
    double *target =
        (computedKinds & 0x2000)
            ? static_cast<BaseMatrix *>(lists_[smootherListIndex(0x2000)][t].get())->storage()
            : vPacked_[t & 1].data();
    const double *next = vNextPacked_;
    if (copies) {
        // The open columns: P(:, c) less P N P(:, c).
        for (std::size_t open = 0; open < openColumns_.size(); ++open) {
            if (openSlot_[open] < 0)
                continue;
            double *__restrict column = &openValues_[open * mSize];
            const double *__restrict product =
                &productOut_[static_cast<std::size_t>(openSlot_[open]) * mSize];
            for (int row = 0; row < m; ++row)
                column[row] -= product[row];
        }
        for (int col = 0; col < m; ++col) {
            double *__restrict out = target + packedIndex(col, col, m) - col;
            const int r = copyRow_[col];
            if (r < 0) {
                const double *column = &openValues_[openPosition_[col] * mSize];
                for (int row = col; row < m; ++row)
                    out[row] = column[row];
                continue;
            }
            // Rows copying consecutive states in runs: those at or below r in V_(t+1)'s column
            // r are contiguous.
            const double *__restrict below = next + packedIndex(r, r, m) - r; // rows s >= r
            for (const CopyRun &run : copyRuns_) {
                const int begin = std::max(run.firstRow, col);
                if (begin >= run.endRow)
                    continue;
                const int offset = run.firstSource - run.firstRow;
                if (run.firstSource < 0) {
                    for (int row = begin; row < run.endRow; ++row)
                        out[row] = openValues_[openPosition_[row] * mSize + col];
                    continue;
                }
                int row = begin;
                for (; row < run.endRow && row + offset < r; ++row)
                    out[row] = next[packedIndex(r, row + offset, m)];
                if (row < run.endRow)
                    std::memcpy(out + row, below + row + offset,
                                sizeof(double) * static_cast<std::size_t>(run.endRow - row));
            }
        }
    } else {
        // P N P by two dense products on P with both triangles.
        double *full = p_.data();
        for (int col = 0; col < m; ++col)
            std::memcpy(full + smootherCell(col, col, m), packed + packedIndex(col, col, m),
                        sizeof(double) * static_cast<std::size_t>(m - col));
        kalmanMirrorLower(m, full);
        kalmanMirrorLower(m, nRunning_.data()); // N_(t-1) was formed as its lower triangle
        platform::lapack::multiply(false, false, m, m, m, 1.0, nRunning_.data(), m, full, m, 0.0,
                                   work_.data(), m);
        double *v = v_t_.data();
        std::memcpy(v, full, sizeof(double) * mSize * mSize);
        platform::lapack::multiply(false, false, m, m, m, -1.0, full, m, work_.data(), m, 1.0, v,
                                   m);
        for (int col = 0; col < m; ++col)
            for (int row = col; row < m; ++row)
                target[packedIndex(row, col, m)] = v[smootherCell(row, col, m)];
    }
    if (computedKinds & 0x4000) {
        double *roots = scratch_.data();
        for (int i = 0; i < m; ++i) {
            const double x = target[packedIndex(i, i, m)];
            roots[i] = std::isfinite(x) && x < 0 ? 0.0 : std::sqrt(x);
        }
        storeValues(0x4000, t, roots);
    }
    if (computedKinds & (64 | 128)) {
        // Z V Z' through V Z_i' for each signal i.
        double *zRows = signalWork_.data(); // Z' (m x n)
        double *vz = zRows + mSize * n;     // V Z' (m x n)
        double *zvz = scratch_.data();      // n x n
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                zRows[static_cast<std::size_t>(i) * mSize + j] = z_[smootherCell(i, j, n)];
        kalmanPackedSymmetricProduct(m, target, n, zRows, vz);
        for (int col = 0; col < n; ++col)
            for (int row = 0; row < n; ++row) {
                double x = 0;
                for (int j = 0; j < m; ++j)
                    x +=
                        z_[smootherCell(row, j, n)] * vz[static_cast<std::size_t>(col) * mSize + j];
                zvz[smootherCell(row, col, n)] = x;
            }
        kalmanMirrorLower(n, zvz);
        storeFullSym(64, t, zvz, n, n);
        storeRoots(128, t, zvz, n, n);
    }
    vNextPacked_ = target;
}

} // namespace zolvin
