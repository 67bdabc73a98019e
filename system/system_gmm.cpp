// system_gmm.cpp: the moment series of a system's GMM estimation, their long-run covariance
// (White, or Bartlett and quadratic-spectral kernels with fixed, Andrews or variable Newey-West
// bandwidths, optionally prewhitened) and the GMM moment matrices of a coefficient step.
#include "system/system_gmm.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series_list.h"
#include "system/sys_handler.h"
#include "system/system_object.h"
#include "system/system_stack.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// The Newey-West rule 4 (n/100)^(2/9).
double neweyWestBandwidth(int n)
{
    // The 2/9 power makes the rule grow slowly: n = 100 gives 4 and n = 200 about 4.67. The result
    // is not rounded, so callers take the floor where they need a lag count.
    return 4.0 * std::pow(n / 100.0, 2.0 / 9.0);
}

// The argument x must not be 0, because both divisions would fail there. The weight tends to 1 as
// x goes to 0, and longRunCovariance gives lag 0 the weight 1 without calling this.
double quadraticSpectralWeight(double x)
{
    const double pi = 4.0 * std::atan(1.0);
    const double z = 6.0 * pi * x / 5.0;
    return 25.0 / (12.0 * pi * pi * x * x) * (std::sin(z) / z - std::cos(z));
}

} // namespace

// Adds one lag at a time: gamma collects the raw cross products of lag j, which are then weighted,
// made symmetric and divided into omega. omega is cleared first, so it must not be the storage
// behind g. After a break it holds only the lags done so far and has to be discarded.
bool longRunCovariance(std::span<const double> g, const MomentLayout &layout,
                       LagWeighting weighting, double parameter, std::vector<double> &omega)
{
    const int n = layout.observations;
    const int L = layout.momentCount();
    const auto size = static_cast<std::size_t>(L) * L;
    omega.assign(size, 0.0);
    // Divisors max(n_i, n_k) per pair of moments.
    std::vector<double> divisor(size);
    // The divisor is the same for (a, b) and (b, a), which keeps omega symmetric. With samples of
    // 80 and 100 positions, a cross-equation pair is divided by 100.
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < L; ++b)
            divisor[static_cast<std::size_t>(a) * L + b] =
                std::max(layout.counts[static_cast<std::size_t>(layout.equationOf[a])],
                         layout.counts[static_cast<std::size_t>(layout.equationOf[b])]);
    int lags = 0;
    switch (weighting) {
    case LagWeighting::none:
        break;
    case LagWeighting::power:
        lags = static_cast<int>(std::floor(neweyWestBandwidth(n)));
        break;
    case LagWeighting::bartlett:
        lags = static_cast<int>(std::floor(parameter));
        break;
    case LagWeighting::quadraticSpectral:
        // This kernel has no cut-off lag, so each lag the sample allows takes part and the work
        // grows with the square of n.
        lags = n - 1;
        break;
    }
    // A lag of n or more has no pair (t, t - j) to sum.
    lags = std::min(lags, n - 1);
    // Whether the pair (t, t - j) lies in both samples of moments a and b.
    auto inside = [&](int a, int b, int t, int s) {
        // Both positions are tested in both samples. The product itself needs only t in the sample
        // of a and s in that of b, so without the other two tests pairs outside the common sample
        // would be counted.
        const auto &ia = layout.included[static_cast<std::size_t>(layout.equationOf[a])];
        const auto &ib = layout.included[static_cast<std::size_t>(layout.equationOf[b])];
        return ia[t] && ib[t] && ia[s] && ib[s];
    };
    std::vector<double> gamma(size);
    for (int j = 0; j <= lags; ++j) {
        double w = 1.0;
        if (j > 0) {
            switch (weighting) {
            case LagWeighting::power:
                // With parameter 0 each lag weighs 1, with 1 it weighs j and with 2 it weighs j
                // squared; selectBandwidth uses these three.
                w = std::pow(static_cast<double>(j), parameter);
                break;
            case LagWeighting::bartlett:
                w = 1.0 - j / parameter;
                break;
            case LagWeighting::quadraticSpectral:
                w = quadraticSpectralWeight(j / parameter);
                break;
            case LagWeighting::none:
                break;
            }
        }
        if (pumpAndCheckBreak() != 0)
            return false;
        // A Bartlett parameter that is a whole number gives its last lag the weight 0: with B = 5,
        // lag 5 has 1 - 5/5 = 0 and its pass over the data is saved.
        if (w == 0.0)
            continue;
        std::fill(gamma.begin(), gamma.end(), 0.0);
        for (int t = j; t < n; ++t) {
            const double *now = g.data() + static_cast<std::size_t>(t) * L;
            const double *then = g.data() + static_cast<std::size_t>(t - j) * L;
            for (int a = 0; a < L; ++a) {
                const double x = now[a];
                // A zero factor adds nothing to its row. This also passes over the positions that
                // the equation of moment a leaves out, since moments are 0 there.
                if (x == 0.0)
                    continue;
                double *row = gamma.data() + static_cast<std::size_t>(a) * L;
                // When each equation covers all positions, the membership test would be true for
                // each pair, so the inner loop does without it.
                if (layout.balanced) {
                    for (int b = 0; b < L; ++b)
                        row[b] += x * then[b];
                } else {
                    for (int b = 0; b < L; ++b)
                        if (inside(a, b, t, t - j))
                            row[b] += x * then[b];
                }
            }
        }
        for (int a = 0; a < L; ++a)
            for (int b = 0; b < L; ++b) {
                // Gamma_j is not symmetric for j > 0, so its transpose is added. Gamma_0 already
                // is symmetric and would be counted twice if treated the same way.
                const std::size_t ab = static_cast<std::size_t>(a) * L + b;
                const double sum =
                    j == 0 ? gamma[ab] : gamma[ab] + gamma[static_cast<std::size_t>(b) * L + a];
                omega[ab] += w * sum / divisor[ab];
            }
    }
    return true;
}

GmmWeightingSettings gmmWeightingSettings(const System &system)
{
    GmmWeightingSettings settings;
    settings.white = system.whiteCovariance != 0;
    settings.quadratic = system.quadraticKernel != 0;
    settings.prewhitening = system.prewhitening != 0;
    settings.bandwidthMethod = system.bandwidthMethod;
    settings.fixedBandwidth = system.fixedBandwidth;
    // At least one lag is kept, so the prewhitening fit never works with an autoregression of
    // order 0.
    settings.prewhiteningLags = std::max(1, system.prewhiteningLags);
    return settings;
}

SystemGmm::SystemGmm(SysHandler &handler, SystemStack &stack, const GmmWeightingSettings &settings)
    : handler_(handler), stack_(stack), settings_(settings)
{
}

// Builds the layout and the instrument matrix once; computeMomentSeries calls this only while
// ready_ is false. A change to the instrument lists or samples after that does not reach this
// object.
bool SystemGmm::readInstruments()
{
    const int neq = handler_.equationCount();
    const int n = stack_.observationCount();
    const std::span<const int> positions = stack_.positions();
    layout_ = MomentLayout{};
    layout_.observations = n;
    layout_.included.assign(static_cast<std::size_t>(neq), std::vector<char>(n, 0));
    layout_.counts.assign(static_cast<std::size_t>(neq), 0);
    for (int i = 0; i < neq; ++i) {
        const sample &own = handler_.equationSample(i);
        for (int t = 0; t < n; ++t)
            if (own.isIncluded(positions[static_cast<std::size_t>(t)])) {
                layout_.included[static_cast<std::size_t>(i)][t] = 1;
                ++layout_.counts[static_cast<std::size_t>(i)];
            }
        if (layout_.counts[static_cast<std::size_t>(i)] != n)
            layout_.balanced = false;
        // One entry per instrument, equation by equation, fixes the numbering of the moments. With
        // 2 and 3 instruments equationOf becomes 0, 0, 1, 1, 1.
        for (int j = 0; j < handler_.instrumentList(i).count(); ++j)
            layout_.equationOf.push_back(i);
    }
    const int L = layout_.momentCount();
    instruments_.assign(static_cast<std::size_t>(n) * L, 0.0);
    // m has to run through equations and instruments in the same order as equationOf was filled,
    // or columns would be paired with the wrong equation.
    int m = 0;
    for (int i = 0; i < neq; ++i) {
        const series_list &list = handler_.instrumentList(i);
        for (int j = 0; j < list.count(); ++j, ++m)
            for (int t = 0; t < n; ++t)
                if (layout_.included[static_cast<std::size_t>(i)][t])
                    instruments_[static_cast<std::size_t>(t) * L + m] =
                        list.memberValue(j, positions[static_cast<std::size_t>(t)]);
    }
    ready_ = true;
    return !errorPending();
}

// Multiplies each instrument column by the residuals of its equation. It has to run again whenever
// the residuals change, and before updateWeighting, which takes its layout and series from here.
bool SystemGmm::computeMomentSeries()
{
    if (errorPending())
        return false;
    if (!ready_ && !readInstruments())
        return false;
    const int n = layout_.observations;
    const int L = layout_.momentCount();
    const std::span<const double> e = stack_.residuals();
    moments_.assign(static_cast<std::size_t>(n) * L, 0.0);
    for (int m = 0; m < L; ++m) {
        const int i = layout_.equationOf[static_cast<std::size_t>(m)];
        // The residuals are stacked by equation, n to a block, so position t of equation i is at i
        // * n + t, unlike the row-major moment series.
        const double *ei = e.data() + static_cast<std::size_t>(i) * n;
        const auto &inside = layout_.included[static_cast<std::size_t>(i)];
        for (int t = 0; t < n; ++t)
            if (inside[t]) {
                const std::size_t at = static_cast<std::size_t>(t) * L + m;
                moments_[at] = ei[t] * instruments_[at];
            }
    }
    // updateWeighting may overwrite moments_ with prewhitened values, while momentSums needs the
    // series as computed, so a second copy is kept.
    copy_ = moments_;
    return pumpAndCheckBreak() == 0;
}

// Fits a separate autoregression of order p to each moment by least squares. Coefficient a (from
// 0) of moment m goes to rho[a * L + m]. Only the prewhitening pass replaces moments_ with the
// residuals; the later order 1 pass leaves them alone and just supplies rho and variance.
bool SystemGmm::fitAutoregressions(int p, std::vector<double> &rho, std::vector<double> &variance,
                                   bool prewhiteningPass)
{
    const int n = layout_.observations;
    const int L = layout_.momentCount();
    // After prewhitening, the first prewhiteningLags positions still hold unfiltered moments, so
    // the second fit starts beyond them. With one prewhitening lag and p = 1 it starts at t = 2,
    // where both t and t - 1 are filtered values.
    const int skip =
        settings_.prewhitening && !prewhiteningPass ? settings_.prewhiteningLags + p : p;
    rho.assign(static_cast<std::size_t>(p) * L, 0.0);
    variance.assign(static_cast<std::size_t>(L), 0.0);
    // The residuals go to a separate array because later positions still need the unfiltered lags
    // in moments_. Starting from a copy keeps the zeros outside each sample.
    std::vector<double> residuals(moments_);
    auto value = [&](int t, int m) { return moments_[static_cast<std::size_t>(t) * L + m]; };
    for (int m = 0; m < L; ++m) {
        const int i = layout_.equationOf[static_cast<std::size_t>(m)];
        const auto &inside = layout_.included[static_cast<std::size_t>(i)];
        // Cross products of (g_t, g_t-1, ..., g_t-p); no constant.
        TriangularMatrix cross(p);
        std::vector<double> right(static_cast<std::size_t>(p), 0.0);
        for (int t = std::max(skip, p); t < n; ++t) {
            // Only position t is tested. A lag that falls outside the equation's sample enters the
            // products as 0.
            if (!inside[t])
                continue;
            for (int a = 1; a <= p; ++a) {
                right[static_cast<std::size_t>(a - 1)] += value(t, m) * value(t - a, m);
                for (int b = a; b <= p; ++b)
                    *cross.elementAddress(a - 1, b - 1) += value(t - a, m) * value(t - b, m);
            }
        }
        // A return of -1 means the factorization succeeded. On any other result the singularity
        // code is set only if no error is pending, so an earlier error is not overwritten.
        if (cross.factorCholesky(0, choleskyTolerance) != -1 || errorPending()) {
            if (!errorPending())
                setErrorCode(errNearSingular);
            return false;
        }
        Vector rhs(p);
        Vector solution(p);
        for (int a = 0; a < p; ++a)
            *rhs.elementAddress(0, a) = right[static_cast<std::size_t>(a)];
        cross.solveCholesky(solution, &rhs);
        if (errorPending())
            return false;
        for (int a = 0; a < p; ++a)
            rho[static_cast<std::size_t>(a) * L + m] = *solution.elementAddress(0, a);
        double squares = 0.0;
        for (int t = 0; t < n; ++t) {
            if (!inside[t])
                continue;
            double u = value(t, m);
            // Positions before skip keep the moment itself as their residual, because not all the
            // lags the fit uses are available there.
            if (t >= skip)
                for (int a = 1; a <= p; ++a)
                    u -= rho[static_cast<std::size_t>(a - 1) * L + m] * value(t - a, m);
            residuals[static_cast<std::size_t>(t) * L + m] = u;
            squares += u * u;
        }
        variance[static_cast<std::size_t>(m)] =
            squares / (layout_.counts[static_cast<std::size_t>(i)] - skip);
    }
    // The replacement waits until all moments are fitted, and copy_ stays as it was.
    if (prewhiteningPass && settings_.prewhitening)
        moments_ = std::move(residuals);
    return pumpAndCheckBreak() == 0;
}

// Expects rho and variance from an order 1 fit, so that rho[m] is the single coefficient of moment
// m. Methods 1 and 2 produce alpha1 for the Bartlett kernel and alpha2 for the quadratic one and
// share the final formula; the default case sets the bandwidth itself and returns early.
bool SystemGmm::selectBandwidth(const std::vector<double> &rho, const std::vector<double> &variance)
{
    const int n = layout_.observations;
    const int L = layout_.momentCount();
    double alpha1 = 0.0;
    double alpha2 = 0.0;
    switch (settings_.bandwidthMethod) {
    case 1: { // Andrews, from the AR(1) fits
        double top1 = 0.0, top2 = 0.0, bottom = 0.0;
        for (int m = 0; m < L; ++m) {
            const double r = rho[static_cast<std::size_t>(m)];
            // The squared residual variance weights each moment, so moments with large variance
            // dominate the ratio. With one moment it cancels: r = 0.5 gives alpha2 = 4 * 0.25 /
            // 0.5^4 = 16.
            const double s4 =
                variance[static_cast<std::size_t>(m)] * variance[static_cast<std::size_t>(m)];
            top1 += 4.0 * r * r * s4 / (std::pow(1.0 - r, 6.0) * (1.0 + r) * (1.0 + r));
            top2 += 4.0 * r * r * s4 / std::pow(1.0 - r, 8.0);
            bottom += s4 / std::pow(1.0 - r, 4.0);
        }
        alpha1 = top1 / bottom;
        alpha2 = top2 / bottom;
        break;
    }
    case 2: { // variable Newey-West, from power sums
        double s[3];
        std::vector<double> sums;
        for (int a = 0; a < 3; ++a) {
            // The index a is passed as the power, so s[0], s[1] and s[2] add up all elements of
            // the matrices weighted by 1, j and j squared. The moments used here are the
            // prewhitened ones if that pass has run.
            if (!longRunCovariance(moments_, layout_, LagWeighting::power, a, sums))
                return false;
            s[a] = 0.0;
            for (double x : sums)
                s[a] += x;
        }
        alpha1 = (s[1] / s[0]) * (s[1] / s[0]);
        alpha2 = (s[2] / s[0]) * (s[2] / s[0]);
        break;
    }
    default: {
        const double rule = neweyWestBandwidth(n);
        if (settings_.fixedBandwidth < 0) {
            // The rule is stored unrounded; updateWeighting and descriptionLine take its floor.
            bandwidth_ = rule;
        } else if (settings_.fixedBandwidth >= n) {
            // A bandwidth of n or more is refused, and the message offers the rounded-down rule as
            // a usable value.
            setErrorWithText(errBandwidthTooLarge, vstring(),
                             " Newey-West suggests " +
                                 formatInt(static_cast<int>(std::floor(rule))));
            return false;
        } else {
            bandwidth_ = settings_.fixedBandwidth;
        }
        return true;
    }
    }
    // Each kernel has its own constant and growth rate: the cube root of n * alpha1 for Bartlett
    // and the fifth root of n * alpha2 for quadratic-spectral.
    bandwidth_ = settings_.quadratic ? 1.3221 * std::pow(n * alpha2, 0.2)
                                     : 1.1447 * std::pow(n * alpha1, 1.0 / 3.0);
    return true;
}

// The order matters: prewhiten, fit order 1 autoregressions to the result, choose the bandwidth,
// sum the lags, then recolour. Prewhitening changes moments_, so a second call needs them restored
// first, by computeMomentSeries or buildMomentMatrices, or the series would be filtered twice.
// White covariance skips all but the sum at lag 0.
bool SystemGmm::updateWeighting(TriangularMatrix &omega)
{
    if (errorPending())
        return false;
    const int L = layout_.momentCount();
    std::vector<double> recolour(static_cast<std::size_t>(L), 1.0);
    if (!settings_.white) {
        std::vector<double> rho, variance;
        if (settings_.prewhitening) {
            const int p = settings_.prewhiteningLags;
            if (!fitAutoregressions(p, rho, variance, true))
                return false;
            for (int m = 0; m < L; ++m) {
                double sum = 0.0;
                for (int a = 0; a < p; ++a)
                    sum += rho[static_cast<std::size_t>(a) * L + m];
                // One minus the sum of the coefficients undoes the filter in the long-run
                // covariance. With a single coefficient of 0.5 the factor is 0.5, and the moment's
                // own variance is divided by 0.25, that is, multiplied by 4.
                recolour[static_cast<std::size_t>(m)] = 1.0 - sum;
            }
        }
        if (!fitAutoregressions(1, rho, variance, false) || !selectBandwidth(rho, variance))
            return false;
    }
    LagWeighting weighting = LagWeighting::none;
    double parameter = 0.0;
    if (!settings_.white) {
        weighting = settings_.quadratic ? LagWeighting::quadraticSpectral : LagWeighting::bartlett;
        // The Andrews bandwidth is used as it is. The others count lags, and adding 1 gives the
        // last of them a positive Bartlett weight: a bandwidth of 4 gives B = 5 and the weights
        // 0.8, 0.6, 0.4 and 0.2.
        parameter = settings_.bandwidthMethod == 1 ? bandwidth_ : std::floor(bandwidth_) + 1.0;
    }
    std::vector<double> full;
    if (!longRunCovariance(moments_, layout_, weighting, parameter, full))
        return false;
    omega.resizeOrder(L, 0.0, false);
    if (errorPending())
        return false;
    // One triangle is enough because full is symmetric and the recolouring divisor is the same for
    // (a, b) and (b, a).
    for (int a = 0; a < L; ++a)
        for (int b = 0; b <= a; ++b)
            *omega.elementAddress(a, b) =
                full[static_cast<std::size_t>(a) * L + b] /
                (recolour[static_cast<std::size_t>(a)] * recolour[static_cast<std::size_t>(b)]);
    return true;
}

bool SystemGmm::makeWeighting(const TriangularMatrix &omega)
{
    if (errorPending())
        return false;
    const int L = omega.order();
    // The inversion works in place, so it runs on a copy and the caller's omega stays intact.
    // weighting_ is assigned only after it succeeds, so a failure leaves the previous weighting.
    TriangularMatrix inverse(omega);
    TriangularMatrix work(L);
    inverse.invertWithWork(work);
    if (errorPending())
        return false;
    weighting_.assign(static_cast<std::size_t>(L) * L, 0.0);
    // The inverse is spread out to a full square so that the later products can index it by plain
    // rows.
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < L; ++b)
            weighting_[static_cast<std::size_t>(a) * L + b] = *inverse.elementAddress(a, b);
    return true;
}

// Sums copy_ and not moments_, so prewhitening never affects the coefficient step or the
// criterion. The long double total limits rounding when terms of opposite sign nearly cancel.
std::vector<double> SystemGmm::momentSums() const
{
    const int n = layout_.observations;
    const int L = layout_.momentCount();
    std::vector<double> q(static_cast<std::size_t>(L), 0.0);
    for (int m = 0; m < L; ++m) {
        long double sum = 0.0L;
        for (int t = 0; t < n; ++t)
            sum += copy_[static_cast<std::size_t>(t) * L + m];
        q[static_cast<std::size_t>(m)] = static_cast<double>(
            sum / std::sqrt(static_cast<long double>(
                      layout_.counts[static_cast<std::size_t>(layout_.equationOf[m])])));
    }
    return q;
}

bool SystemGmm::buildMomentMatrices(std::span<const double> regressors, int columns,
                                    TriangularMatrix &moments, std::vector<double> &vector)
{
    if (errorPending())
        return false;
    const int n = layout_.observations;
    const int L = layout_.momentCount();
    const auto stacked = static_cast<std::size_t>(handler_.equationCount()) * n;
    // The size test fails until makeWeighting has run for this number of moments. The regressors
    // must supply a full stacked column, equations times n, for each coefficient.
    if (weighting_.size() != static_cast<std::size_t>(L) * L ||
        regressors.size() < static_cast<std::size_t>(columns) * stacked) {
        setErrorCode(errInternal);
        return false;
    }
    // Undoes any prewhitening, so that the next updateWeighting starts from the series as
    // computed.
    moments_ = copy_;
    // G (columns x L) and q.
    std::vector<double> G(static_cast<std::size_t>(columns) * L, 0.0);
    for (int c = 0; c < columns; ++c) {
        const double *x = regressors.data() + static_cast<std::size_t>(c) * stacked;
        for (int m = 0; m < L; ++m) {
            const int i = layout_.equationOf[static_cast<std::size_t>(m)];
            const double *xi = x + static_cast<std::size_t>(i) * n;
            const auto &inside = layout_.included[static_cast<std::size_t>(i)];
            long double sum = 0.0L;
            for (int t = 0; t < n; ++t)
                if (inside[t])
                    sum += static_cast<long double>(xi[t]) *
                           instruments_[static_cast<std::size_t>(t) * L + m];
            // The same sqrt(n_i) scaling as in momentSums keeps G and q in matching units.
            G[static_cast<std::size_t>(c) * L + m] = static_cast<double>(
                sum /
                std::sqrt(static_cast<long double>(layout_.counts[static_cast<std::size_t>(i)])));
        }
    }
    if (pumpAndCheckBreak() != 0)
        return false;
    const std::vector<double> q = momentSums();
    // GW (columns x L).
    std::vector<double> GW(static_cast<std::size_t>(columns) * L, 0.0);
    // G W is formed once and used for both the vector and the matrix.
    for (int c = 0; c < columns; ++c)
        for (int b = 0; b < L; ++b) {
            double sum = 0.0;
            for (int a = 0; a < L; ++a)
                sum += G[static_cast<std::size_t>(c) * L + a] *
                       weighting_[static_cast<std::size_t>(a) * L + b];
            GW[static_cast<std::size_t>(c) * L + b] = sum;
        }
    moments.resizeOrder(columns, 0.0, false);
    vector.assign(static_cast<std::size_t>(columns), 0.0);
    if (errorPending())
        return false;
    for (int c = 0; c < columns; ++c) {
        const double *row = GW.data() + static_cast<std::size_t>(c) * L;
        double v = 0.0;
        for (int b = 0; b < L; ++b)
            v += row[b] * q[static_cast<std::size_t>(b)];
        vector[static_cast<std::size_t>(c)] = v;
        // W is symmetric, so G W G' is too and only d up to c is computed.
        for (int d = 0; d <= c; ++d) {
            double sum = 0.0;
            for (int b = 0; b < L; ++b)
                sum += row[b] * G[static_cast<std::size_t>(d) * L + b];
            *moments.elementAddress(c, d) = sum;
        }
    }
    return true;
}

double SystemGmm::criterion() const
{
    const int L = layout_.momentCount();
    // Before makeWeighting has run there is no weighting to apply, and the result is the missing
    // value and not 0.
    if (weighting_.size() != static_cast<std::size_t>(L) * L || layout_.observations <= 0)
        return naValue;
    const std::vector<double> q = momentSums();
    double sum = 0.0;
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < L; ++b)
            sum += q[static_cast<std::size_t>(a)] *
                   weighting_[static_cast<std::size_t>(a) * L + b] * q[static_cast<std::size_t>(b)];
    // As q carries a factor 1/sqrt(n_i), dividing by n gives the quadratic form in the mean
    // moments when the sample is balanced. With n = 100 and a moment sum of 20, q is 2 and q * q /
    // n = 0.04, the square of the mean 0.2.
    return sum / layout_.observations;
}

vstring SystemGmm::descriptionLine() const
{
    if (settings_.white)
        return vstring("White Covariance");
    vstring line =
        vstring("Kernel: ") + (settings_.quadratic ? "Quadratic" : "Bartlett") + ",  Bandwidth: ";
    // The text shows the lag count and not the kernel parameter: a bandwidth of 4.67 appears as 4,
    // although updateWeighting used 5. Only the Andrews line keeps decimals, because that
    // bandwidth enters the kernel unrounded.
    const int whole = static_cast<int>(std::floor(bandwidth_));
    switch (settings_.bandwidthMethod) {
    case 1:
        line += "Andrews (" + formatNumberInField(bandwidth_, 12.2f).trimmed() + ")";
        break;
    case 2:
        line += "Variable Newey-West (" + formatInt(whole) + ")";
        break;
    default:
        line += "Fixed (" + formatInt(whole) + ")";
        break;
    }
    line += settings_.prewhitening ? ",  Prewhitening" : ",  No prewhitening";
    return line;
}

} // namespace zolvin
