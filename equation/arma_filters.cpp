// arma_filters.cpp: what the ARMA terms compute: the inverted roots of their polynomials, the
// AR filter and the MA innovations with backcasting.
#include "equation/arma_struct.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_passes_internal.h"
#include "numeric/matrix/matrix.h"
#include "numeric/misc/complex_number.h"
#include "numeric/misc/polynomial_roots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace zolvin {

namespace {

// Backcasting needs every inverted MA root strictly inside this squared modulus.
constexpr double backcastModulusBound = 0.995;

double &at(Matrix &m, int column, int row)
{
    return *m.elementAddress(column, row);
}

// The sum of the squares of values[0 .. n - 1] in long double, in order, into
// squares when it is given.
void addSquares(const double *values, int n, long double *squares)
{
    if (!squares)
        return;
    long double sum = 0.0L;
    for (int t = 0; t < n; ++t)
        sum += static_cast<long double>(values[t]) * values[t];
    *squares = sum;
}

} // namespace

// --- Inverted roots ---

bool ARMAstruct::addFactorRoots(const std::vector<double> &polynomial, Matrix &roots, int column,
                                int &filled)
{
    // Zero coefficients at the top stand for roots at infinity, whose
    // inverses are 0: the degree is that of the last nonzero coefficient.
    int degree = static_cast<int>(polynomial.size()) - 1;
    while (degree > 0 && polynomial[degree] == 0.0)
        --degree;
    if (degree <= 0)
        return true;
    complexArray coefficients(degree + 1);
    complexArray found(degree + 1);
    if (errorPending())
        return false;
    for (int power = 0; power <= degree; ++power)
        coefficients.values()[2 * power] = polynomial[power];
    if (!findPolynomialRoots(coefficients, degree, found, true))
        return false;
    for (int k = 1; k <= degree; ++k) {
        const ComplexNumber z{found.values()[2 * k], found.values()[2 * k + 1]};
        const ComplexNumber inverse =
            isNA(z.re) || isNA(z.im) ? ComplexNumber{naValue, naValue} : complexReciprocal(z);
        if (errorPending())
            return false;
        if (filled + 1 >= roots.rowCount()) {
            setErrorCode(errInternal);
            return false;
        }
        // Rows keep descending real parts; among equal ones the newest comes first.
        int row = 0;
        while (row < filled && at(roots, column, row) > inverse.re)
            ++row;
        for (int below = filled; below > row; --below) {
            at(roots, column, below) = at(roots, column, below - 1);
            at(roots, column + 1, below) = at(roots, column + 1, below - 1);
        }
        at(roots, column, row) = inverse.re;
        at(roots, column + 1, row) = inverse.im;
        filled += 1;
    }
    return true;
}

std::unique_ptr<Matrix> ARMAstruct::computeRoots(bool maOnly)
{
    if (errorPending())
        return nullptr;
    expandCoefficients();
    const int rows = std::max(maxArLag_, maxMaLag_) + 1;
    std::unique_ptr<Matrix> roots;
    try {
        roots = std::make_unique<Matrix>(4, rows);
        // Plain and seasonal polynomials of each side, as (first term, end of terms).
        const auto polynomialOf = [&](int first, int end) {
            int degree = 0;
            for (int term = first; term < end; ++term)
                degree = std::max(degree, lags_[term]);
            std::vector<double> polynomial(degree + 1, 0.0);
            polynomial[0] = 1.0;
            return polynomial;
        };
        int arFilled = 0;
        if (!maOnly && arCount_ + sarCount_ > 0) {
            std::vector<double> plain = polynomialOf(0, arCount_);
            for (int term = 0; term < arCount_; ++term)
                plain[lags_[term]] -= values_[term];
            std::vector<double> seasonal = polynomialOf(arCount_, arCount_ + sarCount_);
            for (int term = arCount_; term < arCount_ + sarCount_; ++term)
                seasonal[lags_[term]] -= values_[term];
            if (addFactorRoots(plain, *roots, 0, arFilled))
                (void)addFactorRoots(seasonal, *roots, 0, arFilled);
        }
        int maFilled = 0;
        if (!errorPending() && maCount_ + smaCount_ > 0) {
            const int smaFirst = maStart_ + maCount_;
            std::vector<double> plain = polynomialOf(maStart_, smaFirst);
            for (int slot = maStart_; slot < smaFirst; ++slot)
                plain[lags_[slot]] += values_[slot];
            std::vector<double> seasonal = polynomialOf(smaFirst, smaFirst + smaCount_);
            for (int slot = smaFirst; slot < smaFirst + smaCount_; ++slot)
                seasonal[lags_[slot]] += values_[slot];
            if (addFactorRoots(plain, *roots, 2, maFilled))
                (void)addFactorRoots(seasonal, *roots, 2, maFilled);
        }
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    }
    if (errorCode() == errOutOfMemory || errorCode() == errUserBreak)
        return nullptr;
    if (errorPending()) {
        // Roots that cannot be found are no failure of the caller's work.
        (void)dropRecoverableError();
        showStatusText(armaRootsFailedText);
        return nullptr;
    }
    return roots;
}

bool ARMAstruct::maRootsNearUnitCircle()
{
    const std::unique_ptr<Matrix> roots = computeRoots(true);
    if (!roots)
        return true;
    // The rows in use end at the first empty one; a root on the imaginary
    // axis (real part 0) is a root like any other.
    for (int row = 0; row < roots->rowCount(); ++row) {
        const double re = at(*roots, 2, row);
        const double im = at(*roots, 3, row);
        if (re == 0.0 && im == 0.0)
            break;
        if (!(re * re + im * im <= backcastModulusBound))
            return true;
    }
    return false;
}

bool ARMAstruct::maRootsNearUnitCircleCached()
{
    const int end = maStart_ + expandedMaCount_;
    bool same = decidedMaCount_ == expandedMaCount_ && decidedMaStart_ == maStart_;
    for (int slot = maStart_; same && slot < end; ++slot)
        same = decidedMaLags_[slot] == lags_[slot] && decidedMaValues_[slot] == values_[slot];
    if (same)
        return decidedNearUnitCircle_;
    decidedMaCount_ = -1;
    const bool near = maRootsNearUnitCircle();
    if (errorPending())
        return near;
    // The roots are found from the values expanded anew; they are the key.
    decidedMaStart_ = maStart_;
    decidedMaCount_ = expandedMaCount_;
    for (int slot = maStart_; slot < maStart_ + expandedMaCount_; ++slot) {
        decidedMaLags_[slot] = lags_[slot];
        decidedMaValues_[slot] = values_[slot];
    }
    decidedNearUnitCircle_ = near;
    return near;
}

// --- Filters ---

bool ARMAstruct::applyArFilter(Matrix &data, const sample &smpl)
{
    if (errorPending())
        return false;
    if (data.rowCount() <= smpl.last()) {
        setErrorCode(errMatrixSize);
        return false;
    }
    // Each column's values are bound once; the loop indexes them by observation.
    for (int column = 0; column < data.columnCount(); ++column)
        if (!applyArFilter(std::span<double>(data.elementAddress(column, 0),
                                             static_cast<std::size_t>(data.rowCount())),
                           smpl))
            return false;
    return true;
}

bool ARMAstruct::applyArFilter(std::span<double> x, const sample &smpl)
{
    if (errorPending())
        return false;
    if (static_cast<std::int64_t>(x.size()) <= smpl.last()) {
        setErrorCode(errMatrixSize);
        return false;
    }
    // The AR side's values and lags as local copies, which the stores into x
    // cannot touch; the sample's flags read directly.
    const int terms = expandedArCount_;
    std::array<double, armaSlotCount> phi{};
    std::array<int, armaSlotCount> lag{};
    for (int slot = 0; slot < terms; ++slot) {
        phi[static_cast<std::size_t>(slot)] = values_[slot];
        lag[static_cast<std::size_t>(slot)] = lags_[slot];
    }
    const std::span<const std::int16_t> included = smpl.includeFlags();
    const auto includedEnd = static_cast<std::int64_t>(included.size());
    double *values = x.data();
    const int first = smpl.first();
    for (int obs = smpl.last(); obs >= std::max(first - maxArLag_, 0); --obs) {
        if (obs < first || obs >= includedEnd || included[static_cast<std::size_t>(obs)] == 0) {
            values[obs] = naValue;
            continue;
        }
        double value = values[obs];
        if (obs >= maxArLag_) {
            for (int slot = 0; slot < terms; ++slot)
                value -= phi[static_cast<std::size_t>(slot)] *
                         values[obs - lag[static_cast<std::size_t>(slot)]];
        } else {
            for (int slot = 0; slot < terms; ++slot) {
                const int lagged = obs - lag[static_cast<std::size_t>(slot)];
                value -=
                    phi[static_cast<std::size_t>(slot)] * (lagged >= 0 ? values[lagged] : naValue);
            }
        }
        values[obs] = isNA(value) ? naValue : value;
    }
    return true;
}

bool ARMAstruct::computeInnovations(std::span<const double> input, const sample &smpl,
                                    Matrix *output, int column, std::vector<double> *work,
                                    long double *squares)
{
    if (errorPending())
        return false;
    backcastInEffect_ = backcastRequested_;
    if (smpl.gaps() > 0) {
        setErrorCode(errMaNeedsContinuousSample);
        return false;
    }
    const int n = smpl.included();
    const int f = smpl.first();
    const int q = maxMaLag_;
    if ((n > 0 && static_cast<int>(input.size()) < f + n) ||
        (output && (column < 0 || column >= output->columnCount() ||
                    (n > 0 && output->rowCount() < f + n)))) {
        setErrorCode(errMatrixSize);
        return false;
    }
    expandCoefficients();
    if (backcastInEffect_ && (n < 1 || maRootsNearUnitCircleCached()))
        backcastInEffect_ = false;
    if (errorPending())
        return false;
    std::vector<double> ownWork;
    std::vector<double> &e = work ? *work : ownWork;
    try {
        e.resize(static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(q));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    // The passes write every value inside the sample before they read it:
    // only the q values on either side start at 0.
    std::fill(e.begin(), e.begin() + q, 0.0);
    std::fill(e.end() - q, e.end(), 0.0);
    // e(t) for t = -q .. n + q - 1 lives at e[q + t].
    double *innovation = e.data() + q;
    // The MA side's values and lags as local copies: the passes' stores
    // cannot touch them, so they stay in registers.
    const int terms = expandedMaCount_;
    std::array<double, armaSlotCount> theta{};
    std::array<int, armaSlotCount> lag{};
    for (int k = 0; k < terms; ++k) {
        theta[k] = values_[maStart_ + k];
        lag[k] = lags_[maStart_ + k];
    }
    const double *in = input.data() + f;
    if (backcastInEffect_) {
        // 1. Backward pass over the sample, the post-sample values 0.
        if (terms == 1 && lag[0] == 1) {
            // The next innovation stays in a register, not read back from
            // memory. A value that is not finite makes every earlier one
            // non-finite, so the chain runs without the test for one; when
            // e(0) is finite none was met, otherwise the pass runs again with
            // the test.
            const double theta0 = theta[0];
            double next = innovation[n];
            for (int t = n - 1; t >= 0; --t) {
                next = in[t] - theta0 * next;
                innovation[t] = next;
            }
            if (isNA(innovation[0])) {
                next = innovation[n];
                for (int t = n - 1; t >= 0; --t) {
                    const double value = in[t] - theta0 * next;
                    next = isNA(value) ? 0.0 : value;
                    innovation[t] = next;
                }
            }
        } else if (terms == 1) {
            const double theta0 = theta[0];
            const double *ahead = innovation + lag[0];
            for (int t = n - 1; t >= 0; --t) {
                const double value = in[t] - theta0 * ahead[t];
                innovation[t] = isNA(value) ? 0.0 : value;
            }
        } else {
            for (int t = n - 1; t >= 0; --t) {
                double value = in[t];
                for (int k = 0; k < terms; ++k)
                    value -= theta[k] * innovation[t + lag[k]];
                innovation[t] = isNA(value) ? 0.0 : value;
            }
        }
        // 2. Backcasts of the pre-sample values.
        for (int t = -1; t >= -q; --t) {
            double value = 0.0;
            for (int k = 0; k < terms; ++k)
                if (t + lag[k] >= 0)
                    value += theta[k] * innovation[t + lag[k]];
            innovation[t] = value;
        }
        // 3. The pre-sample innovations; the first pre-sample slot is not
        // reached from within.
        for (int t = -q; t <= -1; ++t)
            for (int k = 0; k < terms; ++k)
                if (lag[k] - t < q)
                    innovation[t] -= theta[k] * innovation[t - lag[k]];
    }
    // 4. The forward pass gives the innovations.
    double *written = output && n > 0 ? output->elementAddress(column, f) : nullptr;
    if (terms == 1 && lag[0] == 1 && !written) {
        // The previous innovation stays in a register. A value that is not
        // finite makes every later one non-finite too (each holds theta times
        // it), so writing NA for them afterwards gives the same values; when
        // the last one is finite, every one is.
        const double theta0 = theta[0];
        double previous = innovation[-1];
        if (squares) {
            // The sum's own chain of additions runs beside the innovations'.
            long double sum = 0.0L;
            for (int t = 0; t < n; ++t) {
                previous = in[t] - theta0 * previous;
                innovation[t] = previous;
                sum += static_cast<long double>(previous) * previous;
            }
            *squares = sum;
        } else {
            for (int t = 0; t < n; ++t) {
                previous = in[t] - theta0 * previous;
                innovation[t] = previous;
            }
        }
        if (n > 0 && isNA(innovation[n - 1]))
            for (int t = 0; t < n; ++t)
                if (isNA(innovation[t]))
                    innovation[t] = naValue;
        return true;
    }
    if (terms == 1 && !written) {
        const double theta0 = theta[0];
        const double *behind = innovation - lag[0];
        for (int t = 0; t < n; ++t) {
            const double value = in[t] - theta0 * behind[t];
            innovation[t] = isNA(value) ? naValue : value;
        }
        addSquares(innovation, n, squares);
        return true;
    }
    for (int t = 0; t < n; ++t) {
        double value = in[t];
        for (int k = 0; k < terms; ++k)
            value -= theta[k] * innovation[t - lag[k]];
        if (isNA(value))
            value = naValue;
        innovation[t] = value;
        if (written)
            written[t] = value;
    }
    addSquares(innovation, n, squares);
    return true;
}

// --- Several innovation runs in one pass ---

namespace {

// The runs a pass takes at once: their chains of dependent operations
// overlap, and each keeps its value and MA value in registers.
constexpr int innovationGroupSize = armaLaneLimit;

// One run as a pass over the sample reads it: its MA values, the added column
// (a single -0.0 read again and again when it has none: adding -0.0 gives
// every value back unchanged, a zero of either sign too), its innovations
// e(t) at innovation[t], and for the lag-1 passes its input x(t) plus the
// column at source[t]: the input itself for a run without a column (which is
// what adding -0.0 gives), else the sums formed once before the passes.
struct RunLane {
    const double *theta = nullptr;
    const double *added = nullptr;
    std::size_t addedMask = 0; // ~0 for a column, 0 for the single -0.0
    double *innovation = nullptr;
    const double *source = nullptr;
};

const double negativeZero = -0.0;

// The backward pass of runs with one MA term at lag 1: e(t) = x(t) - theta
// e(t + 1), a value that is not finite taken as 0. The chains run without
// that test: a value that is not finite makes every earlier one non-finite,
// so when e(0) is finite no value needed it; a run whose e(0) is not finite
// is run again with the test (`backwardLagOneTested`).
// The forward pass of runs with one MA term at lag 1: e(t) = x(t) - theta
// e(t - 1). A value that is not finite makes every later one non-finite
// (each holds theta times it), so the chain runs on and the NA values are
// written afterwards, as a pass that wrote NA at once would leave them (none
// when the last value is finite). With squares, the first lane's squares are
// added in order in long double beside the chains.
// Both over groups of at most innovationGroupSize lanes, by the column passes'
// kernels (built per processor kind).
void lagOnePasses(bool forward, std::int64_t n, const RunLane *lanes, std::size_t count,
                  long double *squares)
{
    for (std::size_t from = 0; from < count; from += innovationGroupSize) {
        const int group =
            static_cast<int>(std::min<std::size_t>(count - from, innovationGroupSize));
        std::array<const double *, innovationGroupSize> source{};
        std::array<double, innovationGroupSize> theta{};
        std::array<double, innovationGroupSize> start{};
        std::array<double *, innovationGroupSize> innovation{};
        for (int m = 0; m < group; ++m) {
            const RunLane &lane = lanes[from + static_cast<std::size_t>(m)];
            source[m] = lane.source;
            theta[m] = lane.theta[0];
            start[m] = forward ? lane.innovation[-1] : lane.innovation[n];
            innovation[m] = lane.innovation;
        }
        if (forward)
            armaForwardLagOneLanes(group, source.data(), theta.data(), start.data(),
                                   innovation.data(), n, from == 0 ? squares : nullptr);
        else
            armaBackwardLagOneLanes(group, source.data(), theta.data(), start.data(),
                                    innovation.data(), n);
    }
}

void backwardLagOneTested(const double *in, std::int64_t n, const RunLane &lane)
{
    const double theta = lane.theta[0];
    double next = lane.innovation[n];
    for (std::int64_t t = n - 1; t >= 0; --t) {
        const double value = lane.source[t] - theta * next;
        next = isNA(value) ? 0.0 : value;
        lane.innovation[t] = next;
    }
}

// The lag-1 passes' inputs: the input itself for a lane without a column,
// else x(t) plus the column formed once into an array of this thread's (the
// same sums as the passes formed at each step). The backward lanes are
// copies of forward ones and get the same sources. False with error 4 when
// the arrays cannot be had.
bool laneSources(const double *in, std::int64_t n, std::vector<RunLane> &forward,
                 std::vector<RunLane> &backward)
{
    thread_local std::vector<std::vector<double>> sums;
    std::size_t used = 0;
    try {
        for (RunLane &lane : forward) {
            lane.source = in;
            if (lane.addedMask == 0)
                continue;
            if (sums.size() <= used)
                sums.resize(used + 1);
            std::vector<double> &sum = sums[used++];
            sum.resize(static_cast<std::size_t>(n));
            armaSum(in, lane.added, static_cast<std::size_t>(n), sum.data());
            lane.source = sum.data();
        }
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    for (RunLane &lane : backward)
        for (const RunLane &same : forward)
            if (same.innovation == lane.innovation)
                lane.source = same.source;
    return true;
}

} // namespace

bool ARMAstruct::prepareInnovationRun(const sample &smpl, InnovationRun &run)
{
    if (errorPending())
        return false;
    backcastInEffect_ = backcastRequested_;
    if (smpl.gaps() > 0) {
        setErrorCode(errMaNeedsContinuousSample);
        return false;
    }
    expandCoefficients();
    if (backcastInEffect_ && (smpl.included() < 1 || maRootsNearUnitCircleCached()))
        backcastInEffect_ = false;
    if (errorPending())
        return false;
    run.theta.fill(0.0);
    for (int k = 0; k < expandedMaCount_; ++k)
        run.theta[k] = values_[maStart_ + k];
    run.backcast = backcastInEffect_;
    return true;
}

bool ARMAstruct::computeInnovationRuns(std::span<const double> input, const sample &smpl,
                                       std::span<InnovationRun> runs, long double *firstSquares)
{
    if (errorPending())
        return false;
    if (smpl.gaps() > 0) {
        setErrorCode(errMaNeedsContinuousSample);
        return false;
    }
    const int n = smpl.included();
    const int f = smpl.first();
    const int q = maxMaLag_;
    if (n > 0 && static_cast<int>(input.size()) < f + n) {
        setErrorCode(errMatrixSize);
        return false;
    }
    std::vector<RunLane> forward;
    std::vector<RunLane> backward;
    try {
        forward.reserve(runs.size());
        for (InnovationRun &run : runs) {
            if (!run.work) {
                setErrorWithCStrings(errInternal, "", "an innovation run without its array");
                return false;
            }
            std::vector<double> &e = *run.work;
            e.resize(static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(q));
            // As in computeInnovations: only the q values on either side start at 0.
            std::fill(e.begin(), e.begin() + q, 0.0);
            std::fill(e.end() - q, e.end(), 0.0);
            RunLane lane;
            lane.theta = run.theta.data();
            lane.added = run.added ? run.added : &negativeZero;
            lane.addedMask = run.added ? ~std::size_t{0} : 0;
            lane.innovation = e.data() + q;
            forward.push_back(lane);
            if (run.backcast && n > 0)
                backward.push_back(lane);
        }
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    const int terms = expandedMaCount_;
    std::array<int, armaSlotCount> lag{};
    for (int k = 0; k < terms; ++k)
        lag[k] = lags_[maStart_ + k];
    const double *in = input.data() + f;
    const auto inputAt = [in](const RunLane &lane, int t) {
        return in[t] + lane.added[static_cast<std::size_t>(t) & lane.addedMask];
    };
    const bool lagOne = terms == 1 && lag[0] == 1;
    if (lagOne && !laneSources(in, n, forward, backward))
        return false;
    // 1. Backward passes over the sample, the post-sample values 0.
    if (lagOne) {
        lagOnePasses(false, n, backward.data(), backward.size(), nullptr);
        for (const RunLane &lane : backward)
            if (isNA(lane.innovation[0]))
                backwardLagOneTested(in, n, lane);
    } else {
        for (int t = n - 1; t >= 0; --t)
            for (const RunLane &lane : backward) {
                double value = inputAt(lane, t);
                for (int k = 0; k < terms; ++k)
                    value -= lane.theta[k] * lane.innovation[t + lag[k]];
                lane.innovation[t] = isNA(value) ? 0.0 : value;
            }
    }
    for (const RunLane &lane : backward) {
        double *innovation = lane.innovation;
        const double *theta = lane.theta;
        // 2. Backcasts of the pre-sample values.
        for (int t = -1; t >= -q; --t) {
            double value = 0.0;
            for (int k = 0; k < terms; ++k)
                if (t + lag[k] >= 0)
                    value += theta[k] * innovation[t + lag[k]];
            innovation[t] = value;
        }
        // 3. The pre-sample innovations.
        for (int t = -q; t <= -1; ++t)
            for (int k = 0; k < terms; ++k)
                if (lag[k] - t < q)
                    innovation[t] -= theta[k] * innovation[t - lag[k]];
    }
    // 4. The forward passes give the innovations.
    if (lagOne) {
        lagOnePasses(true, n, forward.data(), forward.size(), firstSquares);
        for (const RunLane &lane : forward)
            if (n > 0 && isNA(lane.innovation[n - 1]))
                for (int t = 0; t < n; ++t)
                    if (isNA(lane.innovation[t]))
                        lane.innovation[t] = naValue;
        return true;
    }
    for (int t = 0; t < n; ++t)
        for (const RunLane &lane : forward) {
            double value = inputAt(lane, t);
            for (int k = 0; k < terms; ++k)
                value -= lane.theta[k] * lane.innovation[t - lag[k]];
            lane.innovation[t] = isNA(value) ? naValue : value;
        }
    if (firstSquares && !forward.empty())
        addSquares(forward.front().innovation, n, firstSquares);
    return true;
}

} // namespace zolvin
