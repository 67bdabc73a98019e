// kalman_filter.cpp: the Kalman filter: storage of the result kinds, the prior, the recursion
// with missing signals, the log likelihood and the services of the smoother.
#include "statespace/kalman_filter.h"
#include "statespace/kalman_kernels_internal.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/linalg/schur.h"
#include "statespace/ss_spec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace zolvin {

namespace {

// ln(2 pi), the constant that observationLogLikelihood and scalarLikelihood subtract once per
// available signal.
const double logTwoPi = std::log(2.0) + std::log(3.14159265358979323846);
// The lowest finite double. logLikelihood returns it in place of an NA sum, so the caller gets an
// ordinary number that is worse than any other finite likelihood.
const double lowestDouble = -std::numeric_limits<double>::max();
// Multiplies diffuseScale() to give the prior variance of a state element about which nothing is
// known.
constexpr double diffuseFactor = 1e6;
constexpr double pivotTolerance = choleskyTolerance;

// Offset of an element in a column-major array with the given number of rows: at(1, 2, 3) = 2 * 3
// + 1 = 7. Both factors are widened before the multiplication, so a large matrix does not overflow
// int.
std::size_t at(int row, int col, int rows)
{
    return static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
           static_cast<std::size_t>(row);
}

// The position of a kind's list in the table of lists; -1 for a bit that names none.
int listIndex(std::uint32_t kind)
{
    // The index in this table is the index into lists_, and the order is not numeric: kind 2048 is
    // at 8 and kind 512 at 10. Code that touches lists_ must go through this function and not
    // derive the index from the bit.
    static const std::uint32_t order[17] = {
        1, 2, 4, 8, 16, 32, 64, 128, 2048, 0x4000, 512, 0x8000, 0x10000, 1024, 4096, 8192, 256};
    for (int i = 0; i < 17; ++i)
        if (order[i] == kind)
            return i;
    return -1;
}

// The kinds that hold the available signals only (resized to k when stored).
bool isAvailableKind(std::uint32_t kind)
{
    // For these kinds the stored size follows the number of signals present at t, so a reader must
    // take the size from the stored object and not assume n.
    return kind == 8 || kind == 16 || kind == 32 || kind == 64 || kind == 128 || kind == 256;
}

// The kinds that updateStep produces. Unless one of them is allocated, step() skips that method,
// and filterObservations sizes its buffers by the same test.
constexpr std::uint32_t updateKinds = 512 | 1024 | 2048 | 4096 | 8192;

// Cholesky factor of the k x k matrix a (column-major, lower triangle read) into l; false when
// a pivot falls to or below the tolerance times its diagonal element, or is NA. logDet gets
// ln det a.
bool choleskyFactor(int k, const double *a, double *l, double &logDet)
{
    // Works column by column: each pivot is the diagonal element less the squares already in its
    // row of l. For a = [4 2; 2 3], l is [2 0; 1 1.414], and logDet = 2 ln 2 + ln 2 = ln 8, where
    // 8 is the determinant. On a false return l and logDet are only partly built.
    logDet = 0;
    for (int col = 0; col < k; ++col) {
        double pivot = a[at(col, col, k)];
        for (int j = 0; j < col; ++j)
            pivot -= l[at(col, j, k)] * l[at(col, j, k)];
        // The comparisons are written as negations so that a NaN pivot or diagonal, for which
        // every comparison is false, also ends in failure. The tolerance is relative to the
        // diagonal element, so the test does not depend on the units of the signals.
        if (!(pivot > pivotTolerance * a[at(col, col, k)]) || !std::isfinite(pivot) ||
            !(a[at(col, col, k)] > 0))
            return false;
        const double root = std::sqrt(pivot);
        logDet += 2 * std::log(root);
        l[at(col, col, k)] = root;
        for (int row = col + 1; row < k; ++row) {
            double x = a[at(row, col, k)];
            for (int j = 0; j < col; ++j)
                x -= l[at(row, j, k)] * l[at(col, j, k)];
            l[at(row, col, k)] = x / root;
            // Clears the mirrored element above the diagonal, because l may be a scratch buffer
            // that still holds other values.
            l[at(col, row, k)] = 0;
        }
    }
    return true;
}

// The inverse of a from its Cholesky factor l (a^-1 = l^-T l^-1), both triangles written.
void inverseFromCholesky(int k, double *l, double *inverse)
{
    // l becomes l^-1 (lower triangular), column by column.
    for (int col = 0; col < k; ++col) {
        // Column col is replaced in place while the columns to its right still hold the factor.
        // That is why the columns must go from left to right and the rows downwards: each row
        // reads l(row, j) of the factor and the elements of the inverse already written above it
        // in this column.
        l[at(col, col, k)] = 1.0 / l[at(col, col, k)];
        for (int row = col + 1; row < k; ++row) {
            double sum = 0;
            for (int j = col; j < row; ++j)
                sum -= l[at(row, j, k)] * l[at(j, col, k)];
            // The divisor is a diagonal element not yet inverted, since row > col. With l = [2 0;
            // 1 1.414] the first column becomes 0.5 and -(1 * 0.5) / 1.414 = -0.354.
            l[at(row, col, k)] = sum / l[at(row, row, k)];
        }
    }
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row) {
            // The sum starts at j = row because l^-1 is zero above its diagonal, so earlier terms
            // would add nothing.
            double sum = 0;
            for (int j = row; j < k; ++j)
                sum += l[at(j, row, k)] * l[at(j, col, k)];
            inverse[at(row, col, k)] = sum;
            inverse[at(col, row, k)] = sum;
        }
}

// Square roots of the diagonal of the order-n matrix (negative entries as 0).
void diagonalRoots(int n, const double *full, double *roots)
{
    for (int i = 0; i < n; ++i) {
        const double x = full[at(i, i, n)];
        // A small negative variance left by rounding thus gives 0 rather than NaN. A NaN on the
        // diagonal passes through the square root and stays NaN.
        roots[i] = std::isfinite(x) && x < 0 ? 0.0 : std::sqrt(x);
    }
}

} // namespace

int MatrixSignalData::observationCount() const
{
    return values_.rowCount();
}

// Each column of values_ is one signal and each row one observation, so t moves within a column
// and j from column to column.
double MatrixSignalData::signalValue(int t, int j) const
{
    return values_.storage()[at(t, j, values_.rowCount())];
}

// Takes the dimensions, builds the storage and sets a fully diffuse prior: zero mean, zero
// covariances and a large common variance on the diagonal. A caller with a better prior replaces
// it through initialize(). After a failure the error state is set and the prior may not be built,
// so the error must be checked before the filter is used.
kalman_filter::kalman_filter(const SignalData &handler, ss_spec &spec)
    : handler_(handler), spec_(spec), pump_(&pumpAndCheckBreak)
{
    // The rule of this class: work stops while an error is pending, so a chain of calls runs
    // through without overwriting the first error.
    if (errorPending())
        return;
    m_ = spec.stateCount;
    n_ = spec.signalCount;
    observations_ = handler.observationCount();
    if (m_ < 1 || n_ < 1) {
        setErrorCode(errInternal);
        return;
    }
    initialState_ = std::make_unique<Vector>(m_);
    initialVariance_ = std::make_unique<TriangularMatrix>(m_);
    prepareStorage();
    if (errorPending())
        return;
    initialState_->fill(0);
    initialVariance_->fill(0);
    // The prior scales with the model: a largest variance of 4 gives 4e6, while variances all
    // below 1 give 1e6.
    const double diffuse = diffuseFactor * diffuseScale();
    for (int i = 0; i < m_; ++i)
        initialVariance_->storage()[packedIndex(i, i, m_)] = diffuse;
    diffuseCount = m_;
}

kalman_filter::~kalman_filter()
{
    for (auto &list : lists_)
        list.clear();
}

// Sizes the work arrays for the full signal count, so the recursion can use a leading part of them
// when signals are missing and never has to reallocate. It also drops stored results and counts
// the missing signals, so it has to run again if the data or the dimensions change.
void kalman_filter::prepareStorage()
{
    if (errorPending())
        return;
    clearResults();
    const std::size_t m = static_cast<std::size_t>(m_), n = static_cast<std::size_t>(n_);
    a_.assign(m, 0.0);
    p_.assign(m * m, 0.0);
    w_.assign(m * n, 0.0);
    signalVariance_.assign(n * n, 0.0);
    predictedSignal_.assign(n, 0.0);
    v_.assign(n, 0.0);
    f_.assign(n * n, 0.0);
    fInverse_.assign(n * n, 0.0);
    k_.assign(m * n, 0.0);
    l_.assign(m * n, 0.0);
    lf_.assign(m * n, 0.0);
    work_.assign(m * m, 0.0);
    work2_.assign(m * m, 0.0);
    // Shared scratch, sized for its largest uses: the k x k Cholesky factor in invertVariance, and
    // vectors of length m or n. For m = 2 and n = 3 that is 3 * 3 + 5 = 14 elements. Each user
    // overwrites it, so nothing may be kept here across a call to another method that uses it.
    scratch_.assign(std::max(m, n) * std::max<std::size_t>(n, 1) + m + n, 0.0);
    // Number of missing signals per observation. 0 means complete and n_ means nothing was
    // observed; the recursion branches on these two values.
    missingCount.assign(static_cast<std::size_t>(observations_), 0);
    informativeObservations = 0;
    partialObservations = 0;
    for (int t = 0; t < observations_; ++t) {
        int missing = 0;
        for (int j = 0; j < n_; ++j)
            missing += isNA(handler_.signalValue(t, j)) ? 1 : 0;
        // Partial means some but not all signals are missing. With a single signal this cannot
        // occur, so the selection of signals is then skipped for the whole run.
        if (missing > 0 && missing < n_)
            ++partialObservations;
        if (missing != n_)
            ++informativeObservations;
        missingCount[t] = missing;
    }
    // Starts as the identity. If partialObservations is 0 the recursion never rewrites it, and
    // predictionStep relies on the identity left here.
    availableIndex.resize(n);
    for (int j = 0; j < n_; ++j)
        availableIndex[j] = j;
    availableCount = n_;
    (void)spec_.computeInitialConditions(1);
}

// The largest known variance on the diagonals of the state and signal error matrices, but at least
// 1. NA variances are passed over, so a model whose parameters are not all known still gets a
// usable scale.
double kalman_filter::diffuseScale() const
{
    double s = 1;
    for (int i = 0; i < m_; ++i) {
        const double x = spec_.stateErrorVariance.value(i, i);
        if (!isNA(x) && x > s)
            s = x;
    }
    for (int j = 0; j < n_; ++j) {
        const double x = spec_.signalErrorVariance.value(j, j);
        if (!isNA(x) && x > s)
            s = x;
    }
    return s;
}

// Replaces the prior by a given mean and variance. An NA on the diagonal of the variance marks
// that state element as diffuse: it gets the large variance and zero covariances with the others.
// Only the prior changes here; the recursion picks it up in startRecursion.
void kalman_filter::initialize(const Vector &mean, const TriangularMatrix &variance)
{
    if (errorPending())
        return;
    // Set before the checks below, so stored results count as outdated even when the new prior is
    // rejected. run() will then not skip its work, and logLikelihood will not use the stored
    // values.
    stale = 1;
    for (int i = 0; i < m_; ++i)
        initialState_->storage()[i] = mean.storage()[i];
    // Q and H for the coefficients in hand, not as an earlier point left them.
    (void)spec_.evaluateAt(0);
    const double diffuse = diffuseFactor * diffuseScale();
    const double *given = variance.storage();
    double *prior = initialVariance_->storage();
    std::vector<char> isDiffuse(static_cast<std::size_t>(m_));
    diffuseCount = 0;
    for (int i = 0; i < m_; ++i) {
        // The flags are complete before the covariances are filled, since an off-diagonal element
        // needs the flag of its row and of its column. For variances (NA, 3) and covariance 1 the
        // prior becomes diag(diffuse, 3) with covariance 0.
        isDiffuse[i] = isNA(given[packedIndex(i, i, m_)]) ? 1 : 0;
        diffuseCount += isDiffuse[i];
    }
    for (int col = 0; col < m_; ++col)
        for (int row = col; row < m_; ++row) {
            const auto index = packedIndex(row, col, m_);
            if (row == col)
                prior[index] = isDiffuse[row] ? diffuse : given[index];
            else
                prior[index] = isDiffuse[row] || isDiffuse[col] ? 0.0 : given[index];
        }
    // Checks the finished prior, after the diffuse elements were replaced, so an NA found now is a
    // real gap in the mean or the covariance. The first one found is reported, with positions
    // counted from 1.
    for (int d = 0; d < m_; ++d) {
        if (isNA(initialState_->storage()[d])) {
            setErrorWithText(errMissingValue, vstring(),
                             vstring(("in initial state element" + std::to_string(d + 1)).c_str()));
            return;
        }
        for (int e = 0; e <= d; ++e) {
            const double x = prior[packedIndex(d, e, m_)];
            // A negative value is an error on the diagonal only; covariances may have either sign.
            if (isNA(x) || (e == d && x < 0)) {
                setErrorWithText(errMissingOrNegativeVariance, vstring(),
                                 vstring(("in initial state covariance element (" +
                                          std::to_string(d + 1) + "," + std::to_string(e + 1) + ")")
                                             .c_str()));
                return;
            }
        }
    }
}

// --- Result storage ---

void kalman_filter::clearResults()
{
    // Destroys the stored objects, so pointers obtained from result() are dangling afterwards.
    for (auto &list : lists_)
        list.clear();
    computedKinds = 0;
}

// Adds storage for the kinds not yet present and leaves the lists of the others untouched. Kinds
// accumulate until clearResults(), so a later run also refills what earlier callers asked for.
void kalman_filter::allocateResults(std::uint32_t kinds, int observations)
{
    if (errorPending() || kinds == 0)
        return;
    const std::uint32_t old = computedKinds;
    computedKinds |= kinds;
    // With 1 | 8 present and 8 | 32 requested, only 32 is added. Building a list a second time
    // would append to it and double its length.
    const std::uint32_t added = computedKinds & ~old;
    if (added == 0)
        return;
    auto make = [this](std::uint32_t kind) -> std::unique_ptr<nvMatrix> {
        // Shapes for a complete observation. Matrix takes columns before rows here, so kind 256
        // has n columns and m rows. The kinds named by isAvailableKind are resized while storing
        // if signals are missing.
        switch (kind) {
        case 2:
        case 16:
        case 32:
            return std::make_unique<TriangularMatrix>(n_);
        case 0x8000:
        case 4096:
            return std::make_unique<TriangularMatrix>(m_);
        case 256:
            return std::make_unique<Matrix>(n_, m_);
        case 0x4000:
        case 512:
        case 0x10000:
        case 1024:
        case 8192:
            return std::make_unique<Vector>(m_);
        default:
            return std::make_unique<Vector>(n_);
        }
    };
    for (std::uint32_t bit = 1; bit <= 0x10000; bit <<= 1) {
        const int index = listIndex(bit);
        if ((added & bit) == 0 || index < 0)
            continue;
        auto &list = lists_[index];
        list.reserve(static_cast<std::size_t>(observations) + 1);
        for (int t = 0; t < observations && !errorPending(); ++t)
            list.push_back(make(bit));
        // The predicted state kinds get one entry more, because advanceStep stores the prediction
        // for t + 1 even after the last observation. With 100 observations they hold entries 0 to
        // 100.
        if (bit == 0x4000 || bit == 0x8000 || bit == 0x10000)
            list.push_back(make(bit));
    }
}

// The filter keeps ownership of the returned object. Null comes back for an unknown kind, a kind
// not allocated or a t outside its list, so callers need not test computedKinds first.
const nvMatrix *kalman_filter::result(std::uint32_t kind, int t) const
{
    const int index = listIndex(kind);
    if (index < 0 || (computedKinds & kind) == 0 || t < 0 ||
        t >= static_cast<int>(lists_[index].size()))
        return nullptr;
    return lists_[index][t].get();
}

int kalman_filter::resultCount(std::uint32_t kind) const
{
    const int index = listIndex(kind);
    return index < 0 ? 0 : static_cast<int>(lists_[index].size());
}

// Copies a vector result for observation t and does nothing for a kind that was not requested, so
// callers may call it without a test. The kind must be one whose list holds Vector objects,
// because the cast is not checked.
void kalman_filter::storeResults(std::uint32_t kind, int t, const double *values, int count)
{
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    const int index = listIndex(kind);
    auto *target = static_cast<Vector *>(lists_[index][t].get());
    // Only the available kinds change size. For the others count has to equal the length made by
    // allocateResults, as nothing here compares the two.
    if (isAvailableKind(kind) && target->length() != count)
        target->resize(1, count, 0.0, false);
    if (count > 0)
        std::memcpy(target->storage(), values, sizeof(double) * static_cast<std::size_t>(count));
}

void kalman_filter::storeSymResult(std::uint32_t kind, int t, const double *full, int order,
                                   int lead)
{
    // Packs the lower triangle of full and never reads above its diagonal. This matters for p_,
    // whose upper triangle is not kept up to date by the recursion.
    if ((computedKinds & kind) == 0 || errorPending())
        return;
    auto *target = static_cast<TriangularMatrix *>(lists_[listIndex(kind)][t].get());
    if (target->order() != order)
        target->resizeOrder(order, 0.0, false);
    double *packed = target->storage();
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row)
            packed[packedIndex(row, col, order)] = full[at(row, col, lead)];
}

void kalman_filter::storeGainResult(int t)
{
    // Stores l_, that is T K plus the covariance term, and not the gain k_ of the update. Its m x
    // k elements lie without gaps at the front of l_, so one copy is enough. The columns follow
    // availableIndex.
    if ((computedKinds & 256) == 0 || errorPending())
        return;
    auto *target = static_cast<Matrix *>(lists_[listIndex(256)][t].get());
    if (target->columnCount() != availableCount)
        target->resize(availableCount, m_, 0.0, false);
    if (availableCount > 0)
        std::memcpy(target->storage(), l_.data(),
                    sizeof(double) * static_cast<std::size_t>(m_) * availableCount);
}

void kalman_filter::storeStateResults(int t)
{
    // Entry t is the prediction made before the signals of t are seen. startRecursion stores the
    // prior this way for the first t and advanceStep the later ones.
    storeResults(0x4000, t, a_.data(), m_);
    storeSymResult(0x8000, t, p_.data(), m_, m_);
    if (computedKinds & 0x10000) {
        diagonalRoots(m_, p_.data(), scratch_.data());
        storeResults(0x10000, t, scratch_.data(), m_);
    }
}

// --- Recursion ---

void kalman_filter::run(std::uint32_t kinds)
{
    if (errorPending())
        return;
    // Skips the recursion if all requested kinds are stored and neither initialize() nor other
    // code has marked them stale.
    if ((kinds & ~computedKinds) == 0 && stale == 0)
        return;
    showStatusText("Running Kalman filter...");
    runRange(kinds, 0, observations_);
}

void kalman_filter::runRange(std::uint32_t kinds, int first, int end)
{
    if (errorPending())
        return;
    // The lists are sized for the whole sample even if the range is shorter, so entry t always
    // belongs to observation t.
    allocateResults(kinds, observations_);
    filterObservations(first, end);
}

void kalman_filter::filterObservations(int first, int end)
{
    if (errorPending())
        return;
    const std::size_t m = static_cast<std::size_t>(m_);
    // These buffers are needed for some kinds only and are sized here, before the loop, because
    // updateStep writes into them without a check.
    if (computedKinds & updateKinds) {
        filtered_.assign(m, 0.0);
        update_.assign(m, 0.0);
    }
    if (computedKinds & (4096 | 8192))
        filteredVariance_.assign(m * m, 0.0);
    if (computedKinds & 2048)
        filteredError_.assign(static_cast<std::size_t>(n_), 0.0);
    startRecursion(first);
    // Steps between two calls of the pump, fewer for larger models: 3 states give 3333. Above
    // 10000 states p is 0, and the test p == 0 must come first in the loop to avoid a remainder by
    // zero.
    const int p = 10000 / m_;
    for (int t = first; t < end && !errorPending(); ++t) {
        if ((p == 0 || t % p == 0) && pump_() != 0)
            break;
        step(t);
    }
    clearStatusLine();
    if (!errorPending())
        stale = 0;
}

void kalman_filter::startRecursion(int t)
{
    if (errorPending())
        return;
    // Loads the prior into the working state and resets the flags that depend on the previous run.
    // It must precede any step(), since runFirst_ is what makes the first step evaluate the system
    // and copy it.
    std::memcpy(a_.data(), initialState_->storage(), sizeof(double) * static_cast<std::size_t>(m_));
    const double *packed = initialVariance_->storage();
    for (int col = 0; col < m_; ++col)
        for (int row = col; row < m_; ++row) {
            const double x = packed[packedIndex(row, col, m_)];
            p_[at(row, col, m_)] = x;
            p_[at(col, row, m_)] = x;
        }
    // Nothing from an earlier run may be reused: the first step has to compute F, its inverse and
    // the gains from the new P.
    steady_ = false;
    timeVarying_ = spec_.isTimeVarying();
    runFirst_ = t;
    recheck_ = false;
    storeStateResults(t);
}

// Copies the system matrices from the specification into plain column-major arrays and derives the
// lists of nonzero elements from them. The recursion reads these copies, so a change in the
// specification has no effect until this method runs again.
void kalman_filter::copySystem()
{
    const int m = m_, n = n_;
    const std::size_t mm = static_cast<std::size_t>(m) * m;
    c_.resize(static_cast<std::size_t>(m));
    t_.resize(mm);
    q_.resize(mm);
    d_.resize(static_cast<std::size_t>(n));
    z_.resize(static_cast<std::size_t>(n) * m);
    h_.resize(static_cast<std::size_t>(n) * n);
    g_.resize(static_cast<std::size_t>(m) * n);
    for (int i = 0; i < m; ++i)
        c_[i] = spec_.stateIntercept.value(i);
    // For each column of Q, the half-open range of rows that holds its nonzero elements. Nonzeros
    // in rows 1 and 3 give [1, 4). A zero column gives [m, 0), for which the loop in
    // finishVarianceColumn does not run.
    qRows_.assign(2 * static_cast<std::size_t>(m), 0);
    for (int col = 0; col < m; ++col) {
        int first = m, end = 0;
        for (int row = 0; row < m; ++row) {
            t_[at(row, col, m)] = spec_.transitionMatrix.value(row, col);
            const double q = spec_.stateErrorVariance.value(row, col);
            q_[at(row, col, m)] = q;
            if (q != 0) {
                first = std::min(first, row);
                end = row + 1;
            }
        }
        qRows_[2 * col] = first;
        qRows_[2 * col + 1] = end;
    }
    for (int i = 0; i < n; ++i)
        d_[i] = spec_.signalIntercept.value(i);
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < n; ++row)
            z_[at(row, col, n)] = spec_.loadingMatrix.value(row, col);
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            h_[at(row, col, n)] = spec_.signalErrorVariance.value(row, col);
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < m; ++row)
            g_[at(row, col, m)] = spec_.errorCovariance.value(row, col);
    // The exact zeros of T and Z, so that the products skip them.
    // T's entries grouped by row, rows in order.
    tEntries_.clear();
    // The entries of row i are tEntries_[tRowStart_[i]] up to but not including tRowStart_[i + 1].
    // The extra last element closes the final row, and an empty row has equal bounds.
    tRowStart_.assign(static_cast<std::size_t>(m) + 1, 0);
    for (int row = 0; row < m; ++row) {
        tRowStart_[row] = static_cast<int>(tEntries_.size());
        for (int col = 0; col < m; ++col)
            if (t_[at(row, col, m)] != 0)
                tEntries_.push_back({row, col, t_[at(row, col, m)]});
    }
    tRowStart_[m] = static_cast<int>(tEntries_.size());
    // First nonzero of each row of T. An empty row keeps column 0 and value 0, so it can pass
    // through the one-entry formulas: the index is valid and the product is zero.
    tFirstColumn_.assign(static_cast<std::size_t>(m), 0);
    tFirstValue_.assign(static_cast<std::size_t>(m), 0.0);
    tLongRows_.clear();
    for (int row = 0; row < m; ++row) {
        const int first = tRowStart_[row], last = tRowStart_[row + 1];
        if (first < last) {
            tFirstColumn_[row] = tEntries_[first].col;
            tFirstValue_[row] = tEntries_[first].value;
        }
        // Rows with two or more entries need a full product with P. The rest are handled by
        // scaling elements of P.
        if (last - first > 1)
            tLongRows_.push_back(row);
    }
    tLongIndex_.assign(static_cast<std::size_t>(m), -1);
    for (std::size_t index = 0; index < tLongRows_.size(); ++index)
        tLongIndex_[tLongRows_[index]] = static_cast<int>(index);
    // Must be all zero between uses: sparseVarianceUpdate writes one row of T into it and clears
    // just those positions afterwards.
    rowDense_.assign(static_cast<std::size_t>(m), 0.0);
    // Groups consecutive rows whose first columns also rise by one; every row falls in exactly one
    // run. With four states, a long first row starting at column 0 and ones below the diagonal,
    // the first columns are 0, 0, 1, 2 and the runs are rows [0, 1) and [1, 4).
    tRuns_.clear();
    for (int row = 0; row < m; ++row) {
        if (!tRuns_.empty() && tRuns_.back().endRow == row &&
            tFirstColumn_[row] == tRuns_.back().firstColumn + (row - tRuns_.back().firstRow))
            tRuns_.back().endRow = row + 1;
        else
            tRuns_.push_back({row, row + 1, tFirstColumn_[row]});
    }
    // Entry loops beat the library's product for sparse or small T.
    tSparse_ = tEntries_.size() * 4 <= mm || m <= 16;
    zEntries_.clear();
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < n; ++row)
            if (z_[at(row, col, n)] != 0)
                zEntries_.push_back({row, col, z_[at(row, col, n)]});
}

void kalman_filter::prepareObservation(int t)
{
    if (errorPending())
        return;
    // A system that does not vary is evaluated once per run, at its first step. After an error was
    // dropped for an observation with missing signals, recheck_ stays set and each later step
    // evaluates and checks again, until startRecursion clears it.
    const bool fresh = t == runFirst_ || timeVarying_ || recheck_;
    if (fresh) {
        (void)spec_.evaluateAt(t);
        (void)spec_.check(1, t == 0 ? 1 : 0);
        // An NA in the system is tolerated only where signals are missing too. For a complete
        // observation the same error stays pending and ends the run.
        if (missingCount[t] > 0 &&
            (errorCode() == errMissingValue || errorCode() == errMissingOrNegativeVariance)) {
            (void)dropRecoverableError();
            // An NA tolerated here may meet an observation with every signal later.
            recheck_ = true;
        }
        if (errorPending())
            return;
        copySystem();
    }
    // The steady matrices belong to a constant system and a full set of signals, so either
    // condition forces F and the gains to be computed anew.
    if (missingCount[t] > 0 || timeVarying_)
        steady_ = false;
    if (partialObservations > 0)
        selectAvailableSignals(t);
}

// Lists the signals present at t in rising order. With three signals and the middle one missing,
// availableIndex is {0, 2, -1} and availableCount is 2. Position i in v_, f_, k_ and l_ then
// refers to signal availableIndex[i].
void kalman_filter::selectAvailableSignals(int t)
{
    if (errorPending() || partialObservations == 0)
        return;
    // If nothing was observed, all signals are listed as if present. The matrices then keep size n
    // and are filled with zeros by predictionStep.
    if (missingCount[t] == 0 || missingCount[t] == n_) {
        for (int j = 0; j < n_; ++j)
            availableIndex[j] = j;
        availableCount = n_;
        return;
    }
    int k = 0;
    for (int j = 0; j < n_; ++j)
        if (!isNA(handler_.signalValue(t, j)))
            availableIndex[k++] = j;
    availableCount = k;
    for (int j = k; j < n_; ++j)
        availableIndex[j] = -1;
}

// One observation in fixed order: prepare the system, predict the signals, update the state,
// advance to t + 1. The update must precede the advance, which overwrites a_ and p_. If F cannot
// be inverted, the state stays at its prediction for t.
void kalman_filter::step(int t)
{
    if (errorPending())
        return;
    prepareObservation(t);
    // The preparation sets an error only where it evaluates and checks the system.
    if ((t == runFirst_ || timeVarying_ || recheck_) && errorPending())
        return;
    if (!predictionStep(t))
        return;
    if (computedKinds & updateKinds)
        updateStep(t);
    advanceStep(t);
}

// Writes the inverse of the leading k x k matrix f_ to fInverse_ and ln det F to logDetF_. One and
// two signals use closed formulas that fail on an exactly zero or NA determinant, while larger
// matrices go through the Cholesky factor with its relative tolerance.
bool kalman_filter::invertVariance()
{
    const int k = availableCount;
    if (k == 1) {
        const double f = f_[0];
        if (f == 0 || isNA(f)) {
            setErrorCode(errNearSingular);
            return false;
        }
        fInverse_[0] = 1.0 / f;
        // A negative f still has an inverse, so the recursion goes on, but logDetF_ becomes NA and
        // the observation has no likelihood.
        logDetF_ = f > 0 ? std::log(f) : naValue;
        return true;
    }
    if (k == 2) {
        const double a = f_[0], b = f_[1], d = f_[3];
        const double det = a * d - b * b;
        if (det == 0 || isNA(det)) {
            setErrorCode(errNearSingular);
            return false;
        }
        // For F = [4 2; 2 3] the determinant is 8 and the inverse [0.375 -0.25; -0.25 0.5]. Only
        // the lower off-diagonal element is read; the result is written to both sides.
        fInverse_[0] = d / det;
        fInverse_[1] = fInverse_[2] = -b / det;
        fInverse_[3] = a / det;
        logDetF_ = a > 0 && det > 0 ? std::log(det) : naValue;
        return true;
    }
    double *factor = scratch_.data();
    if (!choleskyFactor(k, f_.data(), factor, logDetF_)) {
        logDetF_ = naValue;
        setErrorCode(errNearSingular);
        return false;
    }
    inverseFromCholesky(k, factor, fInverse_.data());
    return true;
}

// Computes the prediction errors, their variance and the gains from the predicted state, then
// stores the kinds requested. It leaves a_ and p_ alone, as updateStep and advanceStep still need
// them. Returns false if F could not be inverted, with the error set.
bool kalman_filter::predictionStep(int t)
{
    const int m = m_, n = n_;
    const bool allMissing = missingCount[t] == n;
    // The size of the compact arrays for this step: the number of signals present, or n if all or
    // none are.
    const int k = allMissing ? n : (partialObservations > 0 ? availableCount : n);
    availableCount = k;
    // Z a + d.
    for (int i = 0; i < n; ++i)
        predictedSignal_[i] = d_[i];
    for (const Entry &e : zEntries_)
        predictedSignal_[e.row] += e.value * a_[e.col];
    if (computedKinds & 1)
        storeResults(1, t, predictedSignal_.data(), n);
    if (allMissing) {
        std::fill(v_.begin(), v_.begin() + k, 0.0);
    } else {
        // v_ is compact while predictedSignal_ keeps all n positions, hence the two indexes. With
        // signals 0 and 2 present, v_[1] is the error of signal 2.
        for (int i = 0; i < k; ++i) {
            const int j = availableIndex[i];
            v_[i] = handler_.signalValue(t, j) - predictedSignal_[j];
        }
    }
    if (computedKinds & 8)
        storeResults(8, t, v_.data(), k);
    // In the steady state P is the same, bit for bit, as at the previous step. W, F, its inverse
    // and the gains would come out unchanged, so the values still in the members are used again.
    if (!steady_) {
        // W = P Z' from P's lower triangle (column c of P is its row c above the diagonal),
        // then Z P Z' + H over all signals.
        std::fill(w_.begin(), w_.end(), 0.0);
        for (const Entry &e : zEntries_) {
            double *__restrict target = &w_[at(0, e.row, m)];
            const double *__restrict source = &p_[at(0, e.col, m)];
            for (int r = 0; r < e.col; ++r)
                target[r] += e.value * p_[at(e.col, r, m)];
            for (int r = e.col; r < m; ++r)
                target[r] += e.value * source[r];
        }
        std::memcpy(signalVariance_.data(), h_.data(), sizeof(double) * n * n);
        // Both triangles are built. The selection of F below reads arbitrary pairs of available
        // signals, and the products with its inverse need the full matrix.
        for (int col = 0; col < n; ++col)
            for (const Entry &e : zEntries_)
                signalVariance_[at(e.row, col, n)] += e.value * w_[at(e.col, col, m)];
        const std::size_t mk = static_cast<std::size_t>(m) * k;
        if (allMissing) {
            // Nothing was observed, so zero gains make the update and the correction of the state
            // vanish, and the NA determinant marks the observation as having no likelihood.
            std::fill(f_.begin(), f_.begin() + k * k, 0.0);
            std::fill(fInverse_.begin(), fInverse_.begin() + k * k, 0.0);
            std::fill(k_.begin(), k_.begin() + mk, 0.0);
            std::fill(l_.begin(), l_.begin() + mk, 0.0);
            std::fill(lf_.begin(), lf_.begin() + mk, 0.0);
            logDetF_ = naValue;
        } else {
            // Picks the rows and columns of the available signals and stores them with stride k,
            // not n. With signals 0 and 2 of 3, f_ holds the elements (0,0), (2,0), (0,2) and
            // (2,2) in that order.
            for (int col = 0; col < k; ++col)
                for (int row = 0; row < k; ++row)
                    f_[at(row, col, k)] =
                        signalVariance_[at(availableIndex[row], availableIndex[col], n)];
            if (!invertVariance())
                return false;
            // K = Ws F^-1.
            for (int col = 0; col < k; ++col)
                for (int r = 0; r < m; ++r) {
                    double sum = 0;
                    for (int i = 0; i < k; ++i)
                        sum += w_[at(r, availableIndex[i], m)] * fInverse_[at(i, col, k)];
                    k_[at(r, col, m)] = sum;
                }
            // L = T K (+ Gs F^-1) and L F = T Ws (+ Gs).
            std::fill(l_.begin(), l_.begin() + mk, 0.0);
            std::fill(lf_.begin(), lf_.begin() + mk, 0.0);
            if (tSparse_) {
                for (const Entry &e : tEntries_)
                    for (int col = 0; col < k; ++col) {
                        l_[at(e.row, col, m)] += e.value * k_[at(e.col, col, m)];
                        lf_[at(e.row, col, m)] += e.value * w_[at(e.col, availableIndex[col], m)];
                    }
            } else {
                for (int col = 0; col < k; ++col) {
                    // The scratch is free again here: the Cholesky factor that invertVariance kept
                    // in it is no longer needed once fInverse_ is written.
                    double *ws = &scratch_[0];
                    for (int r = 0; r < m; ++r)
                        ws[r] = w_[at(r, availableIndex[col], m)];
                    platform::lapack::multiply(false, false, m, 1, m, 1.0, t_.data(), m,
                                               &k_[at(0, col, m)], m, 0.0, &l_[at(0, col, m)], m);
                    platform::lapack::multiply(false, false, m, 1, m, 1.0, t_.data(), m, ws, m, 0.0,
                                               &lf_[at(0, col, m)], m);
                }
            }
            // G holds the covariances between state errors and signal errors. They carry part of
            // the surprise in the signals over to the next state, beyond what passes through T K.
            if (spec_.hasCovariance) {
                for (int col = 0; col < k; ++col)
                    for (int r = 0; r < m; ++r) {
                        double sum = 0;
                        for (int i = 0; i < k; ++i)
                            sum += g_[at(r, availableIndex[i], m)] * fInverse_[at(i, col, k)];
                        l_[at(r, col, m)] += sum;
                        lf_[at(r, col, m)] += g_[at(r, availableIndex[col], m)];
                    }
            }
        }
    }
    // A run for the likelihood alone requests no kinds, so the packing and the square roots below
    // are skipped.
    if (computedKinds == 0)
        return true;
    storeSymResult(2, t, signalVariance_.data(), n, n);
    if (computedKinds & 4) {
        diagonalRoots(n, signalVariance_.data(), scratch_.data());
        storeResults(4, t, scratch_.data(), n);
    }
    storeSymResult(16, t, f_.data(), k, k);
    storeSymResult(32, t, fInverse_.data(), k, k);
    if (computedKinds & (64 | 128)) {
        double *s = scratch_.data();
        diagonalRoots(k, f_.data(), s);
        storeResults(64, t, s, k);
        // Standardised errors: v = 3 and F = 4 give 1.5. A root that is zero or NA gives NA, which
        // covers observations with nothing present. The roots are overwritten here, so kind 64 has
        // to be stored first.
        for (int i = 0; i < k; ++i)
            s[i] = !isNA(s[i]) && s[i] > 0 ? v_[i] / s[i] : naValue;
        storeResults(128, t, s, k);
    }
    storeGainResult(t);
    return true;
}

void kalman_filter::updateStep(int t)
{
    // Turns the prediction for t into the estimate that includes the signals of t. It reads a_,
    // p_, w_, k_ and v_ as predictionStep left them. None of its results feeds the recursion;
    // advanceStep starts from the prediction again.
    const int m = m_, n = n_, k = availableCount;
    for (int r = 0; r < m; ++r) {
        double sum = 0;
        for (int i = 0; i < k; ++i)
            sum += k_[at(r, i, m)] * v_[i];
        // With nothing observed k_ and v_ are zero, so the update is zero and the filtered state
        // equals the predicted one.
        update_[r] = sum;
        filtered_[r] = a_[r] + sum;
    }
    storeResults(512, t, update_.data(), m);
    storeResults(1024, t, filtered_.data(), m);
    if (computedKinds & 2048) {
        // The errors left after the update, y - (d + Z filtered). All n signals keep their place
        // and missing ones are NA, unlike the compact v_.
        for (int j = 0; j < n; ++j)
            filteredError_[j] = d_[j];
        for (const Entry &e : zEntries_)
            filteredError_[e.row] += e.value * filtered_[e.col];
        for (int j = 0; j < n; ++j) {
            const double y = handler_.signalValue(t, j);
            filteredError_[j] = isNA(y) ? naValue : y - filteredError_[j];
        }
        storeResults(2048, t, filteredError_.data(), n);
    }
    if (computedKinds & (4096 | 8192)) {
        // Pf = P - K F K' = P - K Ws'.
        const bool allMissing = missingCount[t] == n;
        for (int col = 0; col < m; ++col)
            for (int row = col; row < m; ++row) {
                // With P = 4 and F = 5 for one state that is observed directly, K = 0.8 and the
                // filtered variance is 4 - 0.8 * 4 = 0.8. k_ is indexed by the compact position,
                // but w_ keeps a column for each signal, hence availableIndex.
                double x = p_[at(row, col, m)];
                if (!allMissing)
                    for (int i = 0; i < k; ++i)
                        x -= k_[at(row, i, m)] * w_[at(col, availableIndex[i], m)];
                filteredVariance_[at(row, col, m)] = x;
                filteredVariance_[at(col, row, m)] = x;
            }
        storeSymResult(4096, t, filteredVariance_.data(), m, m);
        if (computedKinds & 8192) {
            diagonalRoots(m, filteredVariance_.data(), scratch_.data());
            storeResults(8192, t, scratch_.data(), m);
        }
    }
}

// Rows col .. m - 1 of column col of the new P from those of T P T' in column: + Q - (L F) L';
// same stays true while they equal P's bit for bit. The caller stores the column.
void kalman_filter::finishVarianceColumn(int col, double *column, bool allMissing, bool &same)
{
    const int m = m_, k = availableCount;
    double *__restrict y = column;
    const double *__restrict q = &q_[at(0, col, m)];
    // Starts at the diagonal or at the first nonzero of Q, whichever is lower down, so the
    // triangle above stays untouched.
    for (int row = std::max(col, qRows_[2 * col]); row < qRows_[2 * col + 1]; ++row)
        y[row] += q[row];
    if (!allMissing)
        for (int i = 0; i < k; ++i)
            kalmanSubtractMultiple(m - col, l_[at(col, i, m)], &lf_[at(col, i, m)], &y[col]);
    // p_ must still hold the old variance at this point, so both callers overwrite it only after
    // this call. The comparison has no tolerance: reusing the gains of a steady state then gives
    // the very numbers a full computation would. Once one column differs, the rest are not
    // compared.
    if (same)
        same = std::memcmp(&p_[at(col, col, m)], &y[col],
                           sizeof(double) * static_cast<std::size_t>(m - col)) == 0;
}

// The lower triangle of T P T' + Q - (L F) L' from P's lower triangle for a sparse T, into
// work2_, which then changes places with p_. A row of T with one entry (c, t) makes a column
// of P T' a multiple of one of P's: the elements of T P T' between two such rows are products
// t_i t_j P(c_i, c_j), a shifted copy of P's lower triangle along runs of rows whose columns
// follow each other (the shift of a companion form). Only the rows with more entries need the
// product P T(i, :)' (a symmetric product from the lower triangle).
void kalman_filter::sparseVarianceUpdate(bool allMissing, bool &same)
{
    const int m = m_;
    const double *__restrict p = p_.data();
    const int longCount = static_cast<int>(tLongRows_.size());
    double *__restrict products = work_.data(); // P T(i, :)' of long row i, in its order
    // One product for each row of T with several entries, kept in column index of work_. There are
    // at most m such rows, so they fit in its m x m elements.
    for (int index = 0; index < longCount; ++index) {
        const int row = tLongRows_[index];
        const int first = tRowStart_[row], last = tRowStart_[row + 1];
        double *__restrict x = &products[at(0, index, m)];
        std::fill(x, x + m, 0.0);
        // Rows filled to a quarter or more take the dense kernel: with 20 states, from 5 entries
        // on.
        if ((last - first) * 4 >= m) {
            // A dense row: the symmetric product from the lower triangle.
            double *__restrict dense = rowDense_.data();
            for (int e = first; e < last; ++e)
                dense[tEntries_[e].col] = tEntries_[e].value;
            kalmanSymmetricProduct(m, p, dense, x);
            // Restores the zeros of rowDense_ for the next long row by visiting only the positions
            // that were set.
            for (int e = first; e < last; ++e)
                dense[tEntries_[e].col] = 0;
        } else {
            // A few entries: column l of P below the diagonal, its row l above it.
            for (int e = first; e < last; ++e) {
                const int l = tEntries_[e].col;
                const double value = tEntries_[e].value;
                const double *__restrict column = &p[at(0, l, m)];
                for (int r = 0; r < l; ++r)
                    x[r] += value * p[at(l, r, m)];
                for (int r = l; r < m; ++r)
                    x[r] += value * column[r];
            }
        }
    }
    double *__restrict next = work2_.data();
    const double *__restrict firstValue = tFirstValue_.data();
    const int *__restrict firstColumn = tFirstColumn_.data();
    for (int col = 0; col < m; ++col) {
        double *__restrict column = &next[at(0, col, m)];
        const int longIndex = tLongIndex_[col];
        if (longIndex < 0) {
            // A row of T with one entry (or none: value 0): t_i t_j P(c_i, c_j) along the runs,
            // from P's column c_j where c_i >= c_j, from its row c_j above.
            const int cj = firstColumn[col];
            const double tj = firstValue[col];
            const double *__restrict source = &p[at(0, cj, m)];
            // Long rows are passed over as if they had one entry, because the runs cover all rows.
            // Their elements are wrong at this point and are replaced by the loop over tLongRows_
            // below.
            for (const Run &run : tRuns_) {
                const int begin = std::max(run.firstRow, col);
                if (begin >= run.endRow)
                    continue;
                const int offset = run.firstColumn - run.firstRow; // c_i = row + offset
                // The first row of the run whose column in P reaches cj. If T swaps two states,
                // column 0 has cj = 1 and row 1 has c_i = 0; the offset is -1 and the split is 2,
                // so the element is read as p(1, 0) and not from above the diagonal.
                const int split = std::clamp(cj - offset, begin, run.endRow);
                for (int row = begin; row < split; ++row)
                    column[row] = firstValue[row] * (tj * p[at(cj, row + offset, m)]);
                kalmanScaledCopy(run.endRow - split, firstValue + split, tj,
                                 source + split + offset, column + split);
            }
            for (int index = 0; index < longCount; ++index) {
                const int row = tLongRows_[index];
                // By symmetry the product already made for the long row gives its element in this
                // column too: T(row, :) P e(cj), times tj.
                if (row >= col)
                    column[row] = tj * products[at(cj, index, m)];
            }
        } else {
            // A longer row: (T x)(i) with x = P T(j, :)'.
            const double *__restrict x = &products[at(0, longIndex, m)];
            // Rows with one entry need a single element of x, namely the one at their column of T.
            // Long rows again get a provisional value that the next loop overwrites with the full
            // sum.
            for (const Run &run : tRuns_) {
                const int begin = std::max(run.firstRow, col);
                if (begin >= run.endRow)
                    continue;
                const double *__restrict source = x + (run.firstColumn - run.firstRow);
                for (int row = begin; row < run.endRow; ++row)
                    column[row] = firstValue[row] * source[row];
            }
            for (int row : tLongRows_) {
                if (row < col)
                    continue;
                double value = 0;
                for (int e = tRowStart_[row]; e < tRowStart_[row + 1]; ++e)
                    value += tEntries_[e].value * x[tEntries_[e].col];
                column[row] = value;
            }
        }
        finishVarianceColumn(col, column, allMissing, same);
    }
    // Done after the last column, because finishVarianceColumn compares with the old p_. Above its
    // diagonal the new p_ holds leftovers, so later code must read the lower triangle or mirror it
    // first.
    std::swap(p_, work2_);
}

// Moves a_ and p_ from the prediction for t to the one for t + 1, using the gains of
// predictionStep. For one state with T, Z, Q, H and P all 1 and no covariance, F = 2, L = 0.5 and
// L F = 1, so the new P is 1 + 1 - 0.5 = 1.5.
void kalman_filter::advanceStep(int t)
{
    const int m = m_, k = availableCount;
    const bool allMissing = missingCount[t] == n_;
    // a = T a + c + L v.
    double *next = scratch_.data();
    for (int r = 0; r < m; ++r)
        next[r] = c_[r];
    if (tSparse_) {
        for (const Entry &e : tEntries_)
            next[e.row] += e.value * a_[e.col];
    } else {
        platform::lapack::multiply(false, false, m, 1, m, 1.0, t_.data(), m, a_.data(), m, 1.0,
                                   next, m);
    }
    // With nothing observed the state moves by the transition alone and its variance takes no
    // reduction.
    if (!allMissing)
        for (int i = 0; i < k; ++i) {
            const double *column = &l_[at(0, i, m)];
            for (int r = 0; r < m; ++r)
                next[r] += column[r] * v_[i];
        }
    // Copied only when the sum is complete, since each element of the new mean may depend on all
    // elements of the old one. storeStateResults may reuse the scratch after this.
    std::memcpy(a_.data(), next, sizeof(double) * static_cast<std::size_t>(m));
    if (!steady_) {
        // P = T P T' + Q - (L F) L'.
        bool same = !timeVarying_ && missingCount[t] == 0;
        if (tSparse_) {
            sparseVarianceUpdate(allMissing, same);
        } else {
            // The products read both triangles: the upper mirrors the lower first.
            kalmanMirrorLower(m, p_.data());
            double *x = work_.data();
            double *y = work2_.data();
            platform::lapack::multiply(false, true, m, m, m, 1.0, p_.data(), m, t_.data(), m, 0.0,
                                       x, m);
            platform::lapack::multiply(false, false, m, m, m, 1.0, t_.data(), m, x, m, 0.0, y, m);
            for (int col = 0; col < m; ++col) {
                // Finishing comes before the copy into p_, because it compares the new column with
                // the old one. The products in x and y are complete by now, so p_ may be
                // overwritten column by column.
                finishVarianceColumn(col, &y[at(0, col, m)], allMissing, same);
                double *target = &p_[at(col, col, m)];
                std::memcpy(target, &y[at(col, col, m)],
                            sizeof(double) * static_cast<std::size_t>(m - col));
            }
        }
        // Steady means a constant system, a complete observation and a P that reproduced itself.
        // Until prepareObservation clears the flag, later steps skip the variance and move only
        // the mean.
        steady_ = same;
    }
    if (computedKinds & (0x4000 | 0x8000 | 0x10000))
        storeStateResults(t + 1);
}

void kalman_filter::signalFromState(const Vector &x, Vector &target)
{
    if (errorPending())
        return;
    // Refreshes the copies from the specification as it stands. The caller has to have evaluated
    // it for the period wanted, as no t is passed here.
    copySystem();
    const double *source = x.storage();
    std::vector<double> result(d_);
    for (const Entry &e : zEntries_)
        result[e.row] += e.value * source[e.col];
    std::memcpy(target.storage(), result.data(), sizeof(double) * static_cast<std::size_t>(n_));
}

void kalman_filter::advanceStateMean(const Vector &x, Vector &target)
{
    if (errorPending())
        return;
    copySystem();
    const double *source = x.storage();
    // Built in a separate vector, so target may be the same object as x.
    std::vector<double> result(c_);
    for (const Entry &e : tEntries_)
        result[e.row] += e.value * source[e.col];
    std::memcpy(target.storage(), result.data(), sizeof(double) * static_cast<std::size_t>(m_));
}

// --- Likelihood ---

bool kalman_filter::storedInverseLogDet(const TriangularMatrix &inverse, double &logDet) const
{
    // Logarithm of the determinant of a stored F^-1, which is minus that of F. False means that
    // the matrix is not positive definite, and logDet is then NA.
    const int k = inverse.order();
    const double *packed = inverse.storage();
    if (k == 1) {
        logDet = packed[0] > 0 ? std::log(packed[0]) : naValue;
        return !isNA(logDet);
    }
    if (k == 2) {
        // The packed order for two signals is (0,0), (1,0), (1,1), so element 1 is the
        // off-diagonal one.
        const double det = packed[0] * packed[2] - packed[1] * packed[1];
        logDet = packed[0] > 0 && det > 0 ? std::log(det) : naValue;
        return !isNA(logDet);
    }
    std::vector<double> full(static_cast<std::size_t>(k) * k), factor(full.size());
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            full[at(row, col, k)] = full[at(col, row, k)] = packed[packedIndex(row, col, k)];
    if (!choleskyFactor(k, full.data(), factor.data(), logDet)) {
        logDet = naValue;
        return false;
    }
    return true;
}

// The Gaussian log density of the signals at t given the earlier ones. With stored == 0 it runs
// step(t) and so moves the filter on; the calls must then come in order of t after startRecursion.
// With stored == 1 it reads kinds 8 and 32, which must be present, and changes nothing.
double kalman_filter::observationLogLikelihood(int t, int stored)
{
    if (errorPending())
        return naValue;
    if (stored == 0) {
        step(t);
        if (errorPending()) {
            // If signals were present, a recoverable error such as a singular F turns into an NA
            // contribution and the loop in logLikelihood goes on. Errors that stay pending stop
            // it.
            if (missingCount[t] != n_)
                (void)dropRecoverableError();
            return naValue;
        }
    }
    if (missingCount[t] == n_)
        return naValue;
    const int k = missingCount[t] > 0 ? n_ - missingCount[t] : n_;
    double logDetInverse = 0;
    double q = 0;
    if (stored == 1) {
        const auto *inverse = static_cast<const TriangularMatrix *>(result(32, t));
        const auto *errors = static_cast<const Vector *>(result(8, t));
        if (!storedInverseLogDet(*inverse, logDetInverse))
            return naValue;
        const double *packed = inverse->storage();
        const double *v = errors->storage();
        // The form v' F^-1 v from the lower triangle alone: each element below the diagonal stands
        // for two equal terms, hence the factor 2.
        for (int col = 0; col < k; ++col) {
            q += packed[packedIndex(col, col, k)] * v[col] * v[col];
            for (int row = col + 1; row < k; ++row)
                q += 2 * packed[packedIndex(row, col, k)] * v[row] * v[col];
        }
    } else {
        // step() has already advanced the state to t + 1, but v_, fInverse_ and logDetF_ still
        // belong to t.
        if (isNA(logDetF_))
            return naValue;
        logDetInverse = -logDetF_;
        for (int col = 0; col < k; ++col) {
            double sum = 0;
            for (int row = 0; row < k; ++row)
                sum += fInverse_[at(row, col, k)] * v_[row];
            q += sum * v_[col];
        }
    }
    // For one signal with F = 4 and v = 2 the form is 1, and the result is 0.5 * (-1.386 - 1.838 -
    // 1) = -2.112.
    return 0.5 * (logDetInverse - k * logTwoPi - q);
}

// Tells whether the plain loop of scalarLikelihood may take over. The first observation is left to
// step(), which evaluates and copies the system. Stored kinds or a system that has to be evaluated
// again also need the general step.
bool kalman_filter::scalarRoad(int t) const
{
    return m_ == 1 && n_ == 1 && t > runFirst_ && computedKinds == 0 && !timeVarying_ && !recheck_;
}

// The recursion and the likelihood for one state and one signal, with the matrices held in local
// numbers. It returns observations_ at the end, -1 if the pump asked to stop, or the t whose F
// cannot be inverted. Contributions are added to sum and, if out is given, written to it.
int kalman_filter::scalarLikelihood(int t, double *out, double &sum)
{
    const double c = c_[0], d = d_[0], tt = t_[0], q = q_[0], z = z_[0], h = h_[0], g = g_[0];
    // The entry loops of the general step skip exact zeros of T, Z and Q.
    const bool hasT = tt != 0, hasZ = z != 0, hasQ = q != 0, covariance = spec_.hasCovariance;
    double a = a_[0], p = p_[0];
    double w = w_[0], signalVariance = signalVariance_[0], predicted = predictedSignal_[0];
    double v = v_[0], f = f_[0], fInverse = fInverse_[0], gain = k_[0], l = l_[0], lf = lf_[0];
    double logDet = logDetF_;
    bool steady = steady_;
    const int pumpEvery = 1000;
    const int *missing = missingCount.data();
    for (; t < observations_; ++t) {
        if (t % pumpEvery == 0 && pump_() != 0) {
            t = -1;
            break;
        }
        const bool allMissing = missing[t] != 0;
        if (allMissing)
            steady = false;
        predicted = d;
        if (hasZ)
            predicted += z * a;
        v = allMissing ? 0.0 : handler_.signalValue(t, 0) - predicted;
        if (!steady) {
            // Starts from 0.0 and adds, as the loops of the general step do. The order of
            // operations is kept equal on purpose: a product of -0.0 ends as +0.0 on both roads,
            // and the bitwise test for the steady state sees the same values.
            w = 0.0;
            if (hasZ)
                w += z * p;
            signalVariance = h;
            if (hasZ)
                signalVariance += z * w;
            if (allMissing) {
                f = fInverse = gain = l = lf = 0.0;
                logDet = naValue;
            } else {
                f = signalVariance;
                // Leaves before a and p are advanced, so the general step can repeat this
                // observation from the same prediction.
                if (f == 0 || isNA(f))
                    break; // step() sets the error
                fInverse = 1.0 / f;
                logDet = f > 0 ? std::log(f) : naValue;
                gain = 0.0;
                gain += w * fInverse;
                l = 0.0;
                lf = 0.0;
                if (hasT) {
                    l += tt * gain;
                    lf += tt * w;
                }
                if (covariance) {
                    double s = 0.0;
                    s += g * fInverse;
                    l += s;
                    lf += g;
                }
            }
        }
        double next = c;
        if (hasT)
            next += tt * a;
        if (!allMissing)
            next += l * v;
        a = next;
        if (!steady) {
            // Same grouping as in sparseVarianceUpdate, first value times (tj * P), so that both
            // roads round alike.
            double y = tt * (tt * p);
            if (hasQ)
                y += q;
            if (!allMissing)
                y -= l * lf;
            // A missing observation never leads to the steady state, even if P happens to repeat,
            // because the gains in hand are then zero.
            steady = !allMissing && std::memcmp(&y, &p, sizeof(double)) == 0;
            p = y;
        }
        double contribution = naValue;
        if (!allMissing) {
            if (!isNA(logDet)) {
                double s = 0.0;
                s += fInverse * v;
                double form = 0.0;
                form += s * v;
                contribution = 0.5 * (-logDet - logTwoPi - form);
            }
            sum += contribution;
        }
        if (out != nullptr)
            out[t + 1] = contribution;
    }
    // Writes everything back, so that step() can continue from here as if it had made the earlier
    // steps itself.
    a_[0] = a;
    p_[0] = p;
    w_[0] = w;
    signalVariance_[0] = signalVariance;
    predictedSignal_[0] = predicted;
    v_[0] = v;
    f_[0] = f;
    fInverse_[0] = fInverse;
    k_[0] = gain;
    l_[0] = l;
    lf_[0] = lf;
    logDetF_ = logDet;
    steady_ = steady;
    availableCount = 1;
    return t;
}

// Sum of the contributions over the observations with at least one signal present. If given,
// contributions needs room for observations_ + 1 values: element 0 is 0, element t + 1 belongs to
// observation t, and those not reached or not observed stay NA.
double kalman_filter::logLikelihood(Vector *contributions)
{
    if (errorPending())
        return naValue;
    double *out = contributions != nullptr ? contributions->storage() : nullptr;
    if (out != nullptr) {
        for (int t = 0; t <= observations_; ++t)
            out[t] = naValue;
        out[0] = 0;
    }
    // Stored errors and inverses are used only if both kinds are there and not stale; otherwise
    // the recursion starts again from the prior.
    const int stored = (computedKinds & 8) && (computedKinds & 32) && stale == 0 ? 1 : 0;
    if (stored == 0)
        startRecursion(0);
    // Steps between calls of the pump: 3 states give 111. From 32 states on the quotient is 0 and
    // the pump is called at each step.
    const int p = 1000 / (m_ * m_);
    double sum = 0;
    for (int t = 0; t < observations_ && !errorPending(); ++t) {
        if (stored == 0 && scalarRoad(t)) {
            // Normally the loop there runs to the end. If it returns a t inside the sample, the
            // code below handles that one observation by the general step, which sets the error,
            // and the next round may enter the scalar loop again.
            t = scalarLikelihood(t, out, sum);
            if (t < 0 || t >= observations_)
                break;
        } else if ((p == 0 || t % p == 0) && pump_() != 0) {
            break;
        }
        const double c = observationLogLikelihood(t, stored);
        if (errorPending())
            break;
        if (out != nullptr)
            out[t + 1] = c;
        if (missingCount[t] != n_)
            sum += c;
    }
    return isNA(sum) ? lowestDouble : sum;
}

// --- Services for the smoother ---

void kalman_filter::buildStackedSystem(int t, Vector &constants, Matrix &matrix,
                                       TriangularMatrix &variance)
{
    if (errorPending())
        return;
    (void)t;
    // Stacks the state equation above the signal equation: constants (c, d), matrix (T over Z) and
    // the joint error variance with Q, G and H. It uses the copies made by the last copySystem(),
    // so the system for the wanted period must already be in place.
    const int m = m_, n = n_, order = m + n;
    double *cd = constants.storage();
    for (int i = 0; i < m; ++i)
        cd[i] = c_[i];
    for (int i = 0; i < n; ++i)
        cd[m + i] = d_[i];
    double *tz = matrix.storage();
    const int rows = matrix.rowCount();
    for (int col = 0; col < m; ++col) {
        for (int row = 0; row < m; ++row)
            tz[at(row, col, rows)] = t_[at(row, col, m)];
        for (int row = 0; row < n; ++row)
            tz[at(m + row, col, rows)] = z_[at(row, col, n)];
    }
    double *omega = variance.storage();
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row) {
            double x;
            // Below Q the lower triangle holds G transposed, so the indexes change places: with m
            // = 2 and n = 1, element (2, 1) is g(1, 0).
            if (col < m)
                x = row < m ? q_[at(row, col, m)] : g_[at(col, row - m, m)];
            else
                x = h_[at(row - m, col - m, n)];
            omega[packedIndex(row, col, order)] = x;
        }
}

// Position of a signal in the compact results of observation t, or -1 if it is missing there. With
// signal 1 of 0 to 2 missing, signal 2 is at position 1. For partly observed data the call also
// resets availableIndex and availableCount to those of t.
int kalman_filter::availablePosition(int t, int signal)
{
    if (errorPending())
        return -1;
    // Without partial observations the compact and the full order agree, so the signal is its own
    // position.
    if (partialObservations == 0)
        return missingCount[t] == n_ ? -1 : signal;
    selectAvailableSignals(t);
    for (int i = 0; i < availableCount; ++i)
        if (availableIndex[i] == signal)
            return missingCount[t] == n_ ? -1 : i;
    return -1;
}

// Runs the system forward from a given state with given state disturbances, filling signals with d
// + Z x, without a signal disturbance. states needs observations_ + 1 vectors, the first for the
// initial state; signals and stateDisturbances need one for each observation. The a_ and p_ of the
// filter are not touched.
void kalman_filter::forwardRecursion(const Vector &initialState, std::vector<Vector *> &signals,
                                     std::vector<Vector *> &states,
                                     const std::vector<const Vector *> &stateDisturbances)
{
    if (errorPending())
        return;
    std::vector<double> x(initialState.storage(), initialState.storage() + m_);
    std::memcpy(states[0]->storage(), x.data(), sizeof(double) * static_cast<std::size_t>(m_));
    showStatusText("Running forward recursion...");
    std::vector<double> next(static_cast<std::size_t>(m_));
    for (int t = 0; t < observations_ && !errorPending(); ++t) {
        (void)spec_.evaluateAt(t);
        (void)spec_.check(1, t == 0 ? 1 : 0);
        // Missing values in the system do not stop this recursion, whatever the observation holds;
        // other errors do.
        if (errorCode() == errMissingValue || errorCode() == errMissingOrNegativeVariance)
            (void)dropRecoverableError();
        if (errorPending())
            break;
        if (t == 0 || spec_.isTimeVarying())
            copySystem();
        double *signal = signals[t]->storage();
        for (int j = 0; j < n_; ++j)
            signal[j] = d_[j];
        for (const Entry &e : zEntries_)
            signal[e.row] += e.value * x[e.col];
        const double *disturbance = stateDisturbances[t]->storage();
        // next is rebuilt from the constants each time and replaces x only when complete, since
        // its elements depend on the whole old state. The signal of t has been formed from x
        // before that.
        for (int r = 0; r < m_; ++r)
            next[r] = c_[r] + disturbance[r];
        for (const Entry &e : tEntries_)
            next[e.row] += e.value * x[e.col];
        x = next;
        std::memcpy(states[t + 1]->storage(), x.data(),
                    sizeof(double) * static_cast<std::size_t>(m_));
    }
}

} // namespace zolvin
