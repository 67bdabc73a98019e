// arch_variance.cpp: the conditional-variance recursion, log likelihood, backcast and variance
// forecast of `ArchVarianceModel`.
#include "equation/arch_variance.h"

#include "equation/arch_chains_internal.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/misc/elementary_functions.h"

#include <algorithm>
#include <cmath>

namespace zolvin {
namespace {

// Both the library's NA code and a plain NaN count as missing. A NaN fails every ordering
// comparison, so a range test alone would let it through as a usable number.
bool missing(double value)
{
    return isNA(value) || std::isnan(value);
}

// The coefficient positions of one evaluation, from the shape.
struct Positions {
    // Zero-based indices into the full coefficient vector, where the mean equation's coefficients
    // come first. With model 18, meanCount 2 and one permanent regressor they are omega 2, rho 3,
    // phi 4, permanent 5, alpha 6, gamma 7, beta 8, and variance regressors from 9.
    int omega = 0;
    int alpha = 0;      // first ARCH (or EGARCH pair, or transitory alpha) coefficient
    int gamma = -1;     // threshold or asymmetric gamma; -1 without
    int beta = 0;       // first GARCH coefficient (transitory beta)
    int rho = 0;        // component models
    int phi = 0;        // component models
    int permanent = 0;  // first permanent regressor coefficient
    int regressors = 0; // first variance (transitory) regressor coefficient

    // The order built here is the contract between the optimizer's vector and the recursions.
    // varianceCount, lastBeforeGarch and lastGarch count the same layout by separate formulas, so
    // a new coefficient has to be added in all of them.
    explicit Positions(const ArchShape &shape)
    {
        const int f = shape.meanCount;
        omega = f;
        // Component models have one alpha and one beta whatever the orders say, and the permanent
        // regressors sit between phi and alpha.
        if (shape.isComponent()) {
            rho = f + 1;
            phi = f + 2;
            permanent = f + 3;
            alpha = permanent + shape.permanentCount;
            gamma = shape.model == 18 ? alpha + 1 : -1;
            beta = alpha + (shape.model == 18 ? 2 : 1);
            regressors = beta + 1;
            return;
        }
        alpha = f + 1;
        // Model 1 stores its ARCH terms as adjacent pairs, size effect then sign effect. With
        // alpha at 3 and archOrder 2 the pairs are (3, 4) and (5, 6), and beta starts at 7.
        if (shape.model == 1) {
            beta = alpha + 2 * shape.archOrder;
        } else {
            gamma = shape.model == 16 ? alpha + shape.archOrder : -1;
            beta = alpha + shape.archOrder + (shape.model == 16 ? 1 : 0);
        }
        regressors = beta + shape.garchOrder;
    }
};

} // namespace

// About 0.798. It takes the place of the absolute standardized residual in the model 1 recursion
// wherever no actual residual is available.
double archExpectedAbsolute()
{
    static const double value = std::sqrt(0.6366197723675394);
    return value;
}

int ArchShape::varianceCount() const
{
    // The 5 covers omega, rho, phi, alpha and beta.
    if (isComponent())
        return 5 + permanentCount + (model == 18 ? 1 : 0) + varianceRegressorCount;
    if (model == 1)
        return 1 + 2 * archOrder + garchOrder + varianceRegressorCount;
    return 1 + archOrder + (model == 16 ? 1 : 0) + garchOrder + varianceRegressorCount;
}

// Zero-based index. With meanCount 2 and one ARCH term, model 0 gives 3, the alpha, and model 1
// gives 4, the second half of its pair.
int ArchShape::lastBeforeGarch() const
{
    int position = meanCount + archOrder;
    if (model == 16 || model == 18)
        position += 1;
    if (model == 1 || isComponent())
        position += archOrder;
    return position;
}

int ArchShape::lastGarch() const
{
    const int p = lastBeforeGarch();
    // For a component model with both orders 1 this lands on Positions::beta. With meanCount 2,
    // model 2 and one permanent regressor, p is 4 and the result is 4 + 2 + 1 = 7.
    return isComponent() ? p + 2 * garchOrder + permanentCount : p + garchOrder;
}

// A negative row count is treated as zero. The work vectors take their size from n_, so n_ has to
// be declared ahead of them in the class, since members are initialized in declaration order.
ArchVarianceModel::ArchVarianceModel(const ArchShape &shape, int n)
    : inMeanSeries(static_cast<std::size_t>(std::max(n, 0)), 0.0), shape_(shape),
      n_(std::max(n, 0)), base_(static_cast<std::size_t>(n_)),
      residuals_(static_cast<std::size_t>(n_)), squared_(static_cast<std::size_t>(n_)),
      variance_(static_cast<std::size_t>(n_)), permanent_(static_cast<std::size_t>(n_))
{
}

// Returns 0 for an empty column list. One missing value, or a column too short for the row, makes
// the whole sum NA rather than dropping that regressor.
double ArchVarianceModel::regressorSum(const std::vector<std::span<const double>> &columns,
                                       const double *coefficients, int row) const
{
    double sum = 0.0;
    for (std::size_t m = 0; m < columns.size(); ++m) {
        const std::span<const double> column = columns[m];
        if (row >= static_cast<int>(column.size()))
            return naValue;
        const double x = column[static_cast<std::size_t>(row)];
        if (missing(x))
            return naValue;
        sum += coefficients[m] * x;
    }
    return sum;
}

// Fills base_ either through the meanResiduals hook, which may report failure, or by the linear
// mean equation, which reports success.
bool ArchVarianceModel::computeMeanResiduals(std::span<const double> coefficients)
{
    if (meanResiduals)
        return meanResiduals(coefficients, base_.data());
    meanResidualsAt(coefficients, base_.data());
    return true;
}

void ArchVarianceModel::meanResidualsAt(std::span<const double> coefficients, double *out) const
{
    // With an in-mean term, coefficient 0 belongs to that term, so the mean regressors start at 1.
    const std::size_t offset = shape_.inMean != 0 ? 1 : 0;
    // The pointer table is a member that is reused between calls, so calls on the same model must
    // not overlap.
    regressorColumns_.resize(meanRegressors.size());
    for (std::size_t j = 0; j < meanRegressors.size(); ++j)
        regressorColumns_[j] = meanRegressors[j].data();
    archListResiduals(dependent.data(), regressorColumns_.data(), coefficients.data() + offset,
                      static_cast<int>(meanRegressors.size()), n_, out);
}

// Loads the linear mean residuals without running the variance recursion. A later logLikelihood
// with recompute off then starts from them. The meanResiduals hook is not consulted here.
void ArchVarianceModel::takeMeanResiduals(std::span<const double> coefficients)
{
    meanResidualsAt(coefficients, base_.data());
    haveResiduals_ = true;
    std::copy(base_.begin(), base_.end(), residuals_.begin());
    ssrPending_ = true;
    // Set only while still missing, so the first residuals fix the presample variance and later
    // coefficient trials are measured against the same value. ssrPending_ must already be raised,
    // or sumOfSquares would return the previous sum.
    if (missing(presampleVariance) && n_ > 0)
        presampleVariance = sumOfSquares() / n_;
}

double ArchVarianceModel::backcastVariance(double lambda, int lastRow) const
{
    return backcastOver(residuals_.data(), lambda, lastRow);
}

// Exponential smoothing run backwards from the presample variance, so row 0 gets the largest
// weight. With lambda 0.7, presample variance 1 and residuals 2, 1, the value goes 0.7 + 0.3 =
// 1.0, then 0.7 + 0.3 * 4 = 1.9. With backcasting off the presample variance is returned as it is.
double ArchVarianceModel::backcastOver(const double *residuals, double lambda, int lastRow) const
{
    const double sigma2 = presampleVariance;
    if (!shape_.backcast)
        return sigma2;
    // Index 96 is the last one read, so at most 97 residuals enter. The count also stops at the
    // first missing residual; if that is row 0, the result is the presample variance.
    const int end = std::min({lastRow, 96, n_ - 1});
    int count = 0;
    while (count <= end && !missing(residuals[count]))
        ++count;
    double v = sigma2;
    for (int j = count - 1; j >= 0; --j) {
        const double e = residuals[j];
        v = lambda * v + (1.0 - lambda) * e * e;
    }
    return v;
}

// These conditions mirror the shortcut in logLikelihood and also exclude the meanResiduals hook.
// Keep the two in step when the plain GARCH(1,1) case changes.
bool ArchVarianceModel::chainsApply() const
{
    return shape_.model == 0 && shape_.archOrder == 1 && shape_.garchOrder == 1 &&
           varianceRegressors.empty() && shape_.inMean == 0 && !meanResiduals;
}

// Evaluates several residual series side by side, each chain with its own starting variance. A
// false return from the checks here comes before any strip is run, so the caller can fall back to
// single evaluations.
bool ArchVarianceModel::garchChains(std::span<GarchChain> chains, GarchStripSink sink,
                                    void *context) const
{
    // The size of this array is what sets the limit of eight chains.
    double h0[8];
    const int count = static_cast<int>(chains.size());
    if (count < 1 || count > 8 || !chainsApply())
        return false;
    for (int c = 0; c < count; ++c) {
        // The weight 0.7 must match the one in logLikelihood, or a chain would start its recursion
        // from a different variance than a single evaluation with the same residuals.
        h0[c] = backcastOver(chains[static_cast<std::size_t>(c)].residuals, 0.7, n_ - 1);
        if (missing(h0[c]))
            return false;
    }
    const double floor = archVarianceFloorFactor * presampleVariance;
    return garchChainStrips(chains.data(), count, h0, n_, floor, sink, context);
}

// Exchanges the two components when the transitory one is the more persistent. For rho 0.5, phi
// 0.1, alpha 0.2, beta 0.7 the sum 0.9 exceeds 0.5, so they become rho 0.9, phi 0.2, alpha 0.1,
// beta 0.4. The new alpha + beta is the old rho, so a second call changes nothing.
void ArchVarianceModel::normalizeComponents(std::span<double> c) const
{
    if (!shape_.isComponent())
        return;
    const Positions at(shape_);
    const double rho = c[at.rho];
    const double phi = c[at.phi];
    const double alpha = c[at.alpha];
    const double beta = c[at.beta];
    if (alpha + beta > rho && alpha + beta < 1.0 && rho < 1.0) {
        c[at.rho] = alpha + beta;
        c[at.phi] = alpha;
        c[at.alpha] = phi;
        c[at.beta] = rho - phi;
    }
}

// Runs the recursion row by row and leaves residuals_, squared_, variance_ and permanent_ filled
// for forecast. Bad rows add archBadObservation to the total instead of ending the evaluation;
// only a pending error cuts the loop short.
double ArchVarianceModel::logLikelihood(std::span<double> c, bool recompute, bool normalise,
                                        double *perObservation, bool *bad)
{
    bool badObservation = false;
    // A break request ends the evaluation before any state or coefficient is changed.
    if (pumpAndCheckBreak() != 0) {
        if (bad)
            *bad = true;
        return archBadObservation;
    }
    const ArchShape &shape = shape_;
    const bool inMean = shape.inMean != 0;
    // This rewrites the caller's coefficients in place, so it has to come before anything reads
    // them.
    if (normalise)
        normalizeComponents(c);
    const Positions at(shape);
    // With recompute off, base_ is reused, which holds only while the mean coefficients are
    // unchanged since it was filled.
    if (recompute || !haveResiduals_) {
        if (!computeMeanResiduals(c)) {
            // Dropping the flag forces the next call to compute the residuals again, even with
            // recompute off.
            haveResiduals_ = false;
            if (bad)
                *bad = true;
            return archBadObservation;
        }
        haveResiduals_ = true;
        std::copy(base_.begin(), base_.end(), residuals_.begin());
        // The sum of squares waits until it is asked for (a chain of dependent
        // additions at each of the many evaluations, read after the last).
        ssrPending_ = true;
        if (missing(presampleVariance) && n_ > 0)
            presampleVariance = sumOfSquares() / n_;
    } else if (inMean) {
        // The in-mean term of the last evaluation comes off again; the mean
        // residuals without it do not depend on the variance coefficients.
        std::copy(base_.begin(), base_.end(), residuals_.begin());
    }
    const double sigma2 = presampleVariance;
    double h0 = backcastVariance(0.7, n_ - 1);
    if (missing(h0)) {
        setErrorCode(errArchMissingObservations);
        if (bad)
            *bad = true;
        return archBadObservation;
    }
    // The in-mean models start from the plain presample variance, but only after the check above
    // has ruled out a missing one.
    if (inMean)
        h0 = sigma2;
    const double q0 = backcastVariance(0.8, n_ - 1);
    const double floor = archVarianceFloorFactor * sigma2;
    const double expectedAbsolute = archExpectedAbsolute();
    const int p = shape.archOrder;
    const int q = shape.garchOrder;
    const double *cf = c.data();
    const double *e = residuals_.data();
    // e and eOut point at the same array on purpose: an in-mean residual written for row i is what
    // the ARCH terms of later rows read.
    double *eOut = residuals_.data();
    double *E = squared_.data();
    double *h = variance_.data();
    double *Q = permanent_.data();
    const double *base = base_.data();
    const bool hasRegressors = !varianceRegressors.empty();
    // The shortcut does not look at the error state row by row, so it is taken only when no error
    // is already pending.
    if (shape.model == 0 && p == 1 && q == 1 && !hasRegressors && !inMean && !errorPending())
        return garchLikelihood(cf[at.omega], cf[at.alpha], cf[at.beta], h0, floor, sigma2,
                               perObservation, bad);
    const double *delta = cf + at.regressors;
    long double ssr = 0.0L;
    double total = 0.0;
    for (int i = 0; i < n_; ++i) {
        double v = 0.0;
        switch (shape.model) {
        case 1: {
            double lnh = cf[at.omega];
            for (int j = 1; j <= p; ++j) {
                const int s = i - j;
                const double a = cf[at.alpha + 2 * (j - 1)];
                const double gm = cf[at.alpha + 2 * (j - 1) + 1];
                if (s >= 0) {
                    const double z = e[s] / std::sqrt(h[s]);
                    lnh += a * std::fabs(z) + gm * z;
                } else {
                    // Before the sample the sign term is taken as zero, so only the size
                    // coefficient contributes.
                    lnh += a * expectedAbsolute;
                }
            }
            for (int j = 1; j <= q; ++j) {
                const int s = i - j;
                lnh += cf[at.beta + j - 1] * std::log(s >= 0 ? h[s] : h0);
            }
            if (hasRegressors)
                lnh += regressorSum(varianceRegressors, delta, i);
            // The recursion runs in logarithms, so the coefficients need no sign restrictions to
            // keep the variance positive.
            v = std::exp(lnh);
            break;
        }
        case 2:
        case 18: {
            const double omega = cf[at.omega];
            // The permanent component is pulled towards omega, with rho the share of the gap that
            // remains. Row 0 has no earlier surprise, so its phi term is left out.
            double qt = omega + cf[at.rho] * ((i > 0 ? Q[i - 1] : q0) - omega);
            if (i > 0)
                qt += cf[at.phi] * (E[i - 1] - h[i - 1]);
            if (!permanentRegressors.empty())
                qt += regressorSum(permanentRegressors, cf + at.permanent, i);
            Q[i] = qt;
            v = qt;
            if (i > 0) {
                // Both transitory terms are deviations from the permanent component. With Q 1, h
                // 1.5, E 3, alpha 0.1 and beta 0.8 they add 0.1 * 2 + 0.8 * 0.5 = 0.6 to qt.
                const double shock = E[i - 1] - Q[i - 1];
                v += cf[at.alpha] * shock + cf[at.beta] * (h[i - 1] - Q[i - 1]);
                if (at.gamma >= 0 && e[i - 1] < 0.0)
                    v += cf[at.gamma] * shock;
            } else {
                v += (cf[at.alpha] + cf[at.beta]) * (h0 - q0);
            }
            if (hasRegressors)
                v += regressorSum(varianceRegressors, delta, i);
            break;
        }
        default: {
            v = cf[at.omega];
            if (hasRegressors)
                v += regressorSum(varianceRegressors, delta, i);
            for (int j = 1; j <= p; ++j) {
                const int s = i - j;
                // Lags before row 0 use h0 for the squared residual and for the variance alike.
                v += cf[at.alpha + j - 1] * (s >= 0 ? E[s] : h0);
            }
            // The threshold applies to the first lag only, whatever the ARCH order, and needs a
            // real residual whose sign is known.
            if (at.gamma >= 0 && i > 0 && e[i - 1] < 0.0)
                v += cf[at.gamma] * E[i - 1];
            for (int j = 1; j <= q; ++j) {
                const int s = i - j;
                v += cf[at.beta + j - 1] * (s >= 0 ? h[s] : h0);
            }
            break;
        }
        }
        double residual = e[i];
        // The in-mean term needs this row's variance, so the residual can be completed only now.
        // Option 1 uses the standard deviation, other nonzero options the variance.
        if (inMean) {
            double m = v;
            if (v < floor)
                m = floor;
            else if (shape.inMean == 1)
                m = std::sqrt(v);
            residual = base[i] - cf[0] * m;
            eOut[i] = residual;
            ssr += static_cast<long double>(residual) * residual;
        }
        h[i] = v;
        E[i] = residual * residual;
        double l = 0.0;
        // The missing test must come first, because a NaN would fail both comparisons below and
        // reach the logarithm.
        if (missing(v)) {
            l = archBadObservation;
            badObservation = true;
        } else if (v > archOverflowBound) {
            setErrorCode(errOverflow);
            l = archBadObservation;
            badObservation = true;
        } else if (v < floor) {
            l = archBadObservation;
            badObservation = true;
            // The presample variance replaces a variance under the floor, so the following rows do
            // not build on a tiny or negative value.
            h[i] = sigma2;
        } else {
            l = -0.5 * (elementaryLog(v) + E[i] / v) - archLogLikelihoodConstant;
        }
        total += l;
        if (perObservation)
            perObservation[i] = l;
        // Rows after the break keep whatever an earlier evaluation left in the arrays, and
        // perObservation is not written for them.
        if (errorPending())
            break;
    }
    // For in-mean models the sum is that of the completed residuals, so the pending sum over base_
    // is cancelled.
    if (inMean) {
        ssr_ = static_cast<double>(ssr);
        ssrPending_ = false;
    }
    if (bad)
        *bad = badObservation;
    // A sum cut short has fewer terms and could look better than a full one; the minimum keeps it
    // no better than a bad observation.
    if (errorPending())
        return std::min(total, archBadObservation);
    return total;
}

// Sums base_ on first request and caches the result until new residuals raise ssrPending_ again.
double ArchVarianceModel::sumOfSquares() const
{
    if (ssrPending_) {
        long double sum = 0.0L;
        for (const double value : base_)
            sum += static_cast<long double>(value) * value;
        ssr_ = static_cast<double>(sum);
        ssrPending_ = false;
    }
    return ssr_;
}

double ArchVarianceModel::garchLikelihood(double omega, double alpha, double beta, double h0,
                                          double floor, double sigma2, double *perObservation,
                                          bool *bad)
{
    // First the recursion alone, the general loop's arithmetic in its order,
    // v = (omega + alpha E(t-1)) + beta h(t-1): one chain of dependent
    // operations, with the rows whose variance is no number, beyond the
    // overflow bound (the last row taken) or under the floor set aside.
    const double *e = residuals_.data();
    double *E = squared_.data();
    double *h = variance_.data();
    badRows_.clear();
    int end = n_;
    bool overflow = false;
    // Both lags start at h0, so row 0 gets omega + (alpha + beta) * h0. With 0.1, 0.1, 0.8 and h0
    // 2 that is 1.9, and a first residual of 1 then gives 0.1 + 0.1 + 0.8 * 1.9 = 1.72.
    double lastSquare = h0;
    double lastVariance = h0;
    for (int i = 0; i < n_; ++i) {
        double v = omega;
        v += alpha * lastSquare;
        v += beta * lastVariance;
        const double square = e[i] * e[i];
        E[i] = square;
        h[i] = v;
        if (missing(v) || v > archOverflowBound || v < floor) {
            badRows_.push_back(i);
            if (!missing(v) && v > archOverflowBound) {
                overflow = true;
                // The overflowing row stays inside the range, so it is still counted as one bad
                // observation.
                end = i + 1;
                break;
            }
            if (!missing(v))
                h[i] = sigma2; // under the floor
        }
        lastSquare = square;
        // Read back from h rather than from v, so that a value replaced under the floor is the one
        // carried forward.
        lastVariance = h[i];
    }
    // Then the contributions -(ln v + E / v) / 2 - the constant strip by
    // strip, summed in the rows' order: the logarithms of a strip in a loop of
    // their own, which keeps nothing else in registers across the calls and
    // where no call waits for another.
    // Above a normal floor the variances of a strip without a bad row are
    // normal positive numbers: their contributions come in one loop, with the
    // logarithms from the library's core.
    const bool normalFloor = floor >= 0x1p-1022;
    double total = 0.0;
    // badRows_ is in ascending order, so one cursor is enough to match it against the rows as the
    // strips advance.
    std::size_t nextBad = 0;
    double logs[256];
    for (int from = 0; from < end; from += 256) {
        const int length = std::min(256, end - from);
        const int last = from + length;
        // With no bad row left this is end, which is never below last, so the strip counts as
        // having none.
        const int firstBad = nextBad < badRows_.size() ? badRows_[nextBad] : end;
        // A presample variance of zero makes the floor zero, and such strips take the general
        // logarithm path below.
        if (firstBad >= last && normalFloor) {
            garchContributionStrip(h + from, E + from, length, logs);
            if (perObservation)
                std::copy_n(logs, length, perObservation + from);
            for (int i = 0; i < length; ++i)
                total += logs[i];
            continue;
        }
        (void)elementaryLogStrip(h + from, length, logs);
        if (firstBad >= last) {
            if (perObservation) {
                for (int i = from; i < last; ++i) {
                    const double l = -0.5 * (logs[i - from] + E[i] / h[i]) -
                                     archLogLikelihoodConstant;
                    perObservation[i] = l;
                    total += l;
                }
            } else {
                for (int i = from; i < last; ++i)
                    total += -0.5 * (logs[i - from] + E[i] / h[i]) - archLogLikelihoodConstant;
            }
            continue;
        }
        // A strip with bad rows has logarithms computed for all its rows; those of the bad rows
        // are discarded here.
        for (int i = from; i < last; ++i) {
            double l = archBadObservation;
            if (nextBad < badRows_.size() && badRows_[nextBad] == i)
                ++nextBad;
            else
                l = -0.5 * (logs[i - from] + E[i] / h[i]) - archLogLikelihoodConstant;
            if (perObservation)
                perObservation[i] = l;
            total += l;
        }
    }
    if (bad)
        *bad = !badRows_.empty();
    if (overflow) {
        setErrorCode(errOverflow);
        return std::min(total, archBadObservation);
    }
    return total;
}

// Rows before startRow return the fitted variances and the rest are forecast recursively, each row
// feeding the next. Bad rows do not make it fail, only a pending error or a missing starting
// variance.
bool ArchVarianceModel::forecast(std::span<double> c, int startRow, int endRow,
                                 std::vector<double> &out, std::vector<double> *permanentOut)
{
    // Run for its side effects: it refreshes the residuals, squares and variances that the lags
    // below read.
    bool bad = false;
    (void)logLikelihood(c, true, false, nullptr, &bad);
    if (errorPending())
        return false;
    startRow = std::clamp(startRow, 0, n_);
    // A range that ends early becomes empty. With startRow 0 the end is -1 and the output length
    // 0.
    endRow = std::max(endRow, startRow - 1);
    const ArchShape &shape = shape_;
    const Positions at(shape);
    // The backcast reads no residual beyond the last row asked for.
    const double h0 = backcastVariance(0.7, std::min(n_ - 1, endRow));
    const double q0 = backcastVariance(0.8, std::min(n_ - 1, endRow));
    if (missing(h0)) {
        setErrorCode(errArchMissingObservations);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(endRow) + 1;
    out.assign(length, naValue);
    std::vector<double> Q(length, naValue);
    for (int i = 0; i < std::min(startRow, n_); ++i) {
        out[static_cast<std::size_t>(i)] = variance_[static_cast<std::size_t>(i)];
        Q[static_cast<std::size_t>(i)] = permanent_[static_cast<std::size_t>(i)];
    }
    const double *cf = c.data();
    const double *delta = cf + at.regressors;
    const double expectedAbsolute = archExpectedAbsolute();
    // A lag's data terms stand where the residuals are known and the
    // forecast has not begun; expectations stand after.
    const auto isData = [&](int s) { return s < startRow && s < n_; };
    for (int i = startRow; i <= endRow; ++i) {
        double v = 0.0;
        switch (shape.model) {
        case 1: {
            double lnh = cf[at.omega];
            for (int j = 1; j <= shape.archOrder; ++j) {
                const int s = i - j;
                const double a = cf[at.alpha + 2 * (j - 1)];
                const double gm = cf[at.alpha + 2 * (j - 1) + 1];
                if (s >= 0 && isData(s)) {
                    const double z = residuals_[static_cast<std::size_t>(s)] /
                                     std::sqrt(out[static_cast<std::size_t>(s)]);
                    lnh += a * std::fabs(z) + gm * z;
                } else {
                    lnh += a * expectedAbsolute;
                }
            }
            for (int j = 1; j <= shape.garchOrder; ++j) {
                const int s = i - j;
                lnh +=
                    cf[at.beta + j - 1] * std::log(s >= 0 ? out[static_cast<std::size_t>(s)] : h0);
            }
            if (!varianceRegressors.empty())
                lnh += regressorSum(varianceRegressors, delta, i);
            v = std::exp(lnh);
            break;
        }
        case 2:
        case 18: {
            const double omega = cf[at.omega];
            // For row 0 this index wraps to a huge value, so each use of it below is guarded by i
            // > 0.
            const std::size_t s = static_cast<std::size_t>(i - 1);
            double qt = omega + cf[at.rho] * ((i > 0 ? Q[s] : q0) - omega);
            // Past the data the expected squared residual equals the variance, so the surprise is
            // zero and the phi term drops out.
            if (i > 0 && isData(i - 1))
                qt += cf[at.phi] * (squared_[s] - out[s]);
            if (!permanentRegressors.empty())
                qt += regressorSum(permanentRegressors, cf + at.permanent, i);
            Q[static_cast<std::size_t>(i)] = qt;
            v = qt;
            if (i == 0) {
                v += (cf[at.alpha] + cf[at.beta]) * (h0 - q0);
                if (at.gamma >= 0)
                    v += 0.5 * cf[at.gamma] * (h0 - q0);
            } else if (isData(i - 1)) {
                const double shock = squared_[s] - Q[s];
                v += cf[at.alpha] * shock + cf[at.beta] * (out[s] - Q[s]);
                if (at.gamma >= 0 && residuals_[s] < 0.0)
                    v += cf[at.gamma] * shock;
            } else {
                // With the squared residual replaced by its expectation, alpha and beta act on the
                // same deviation. Half of gamma is added since a negative residual is expected
                // half the time: alpha 0.1, beta 0.7 and gamma 0.1 give a weight of 0.85.
                v += (cf[at.alpha] + cf[at.beta]) * (out[s] - Q[s]);
                if (at.gamma >= 0)
                    v += 0.5 * cf[at.gamma] * (out[s] - Q[s]);
            }
            if (!varianceRegressors.empty())
                v += regressorSum(varianceRegressors, delta, i);
            break;
        }
        default: {
            v = cf[at.omega];
            if (!varianceRegressors.empty())
                v += regressorSum(varianceRegressors, delta, i);
            for (int j = 1; j <= shape.archOrder; ++j) {
                const int s = i - j;
                // The squared residual comes from the backcast before the sample, from the data
                // before startRow, and from the forecast variance after that. With omega 0.1,
                // alpha 0.1 and beta 0.8, a forecast of 2 is followed by 0.1 + 0.9 * 2 = 1.9,
                // drifting towards 1.
                const double term = s < 0       ? h0
                                    : isData(s) ? squared_[static_cast<std::size_t>(s)]
                                                : out[static_cast<std::size_t>(s)];
                v += cf[at.alpha + j - 1] * term;
            }
            if (at.gamma >= 0) {
                const int s = i - 1;
                if (s < 0)
                    v += 0.5 * cf[at.gamma] * h0;
                else if (!isData(s))
                    v += 0.5 * cf[at.gamma] * out[static_cast<std::size_t>(s)];
                else if (residuals_[static_cast<std::size_t>(s)] < 0.0)
                    v += cf[at.gamma] * squared_[static_cast<std::size_t>(s)];
            }
            for (int j = 1; j <= shape.garchOrder; ++j) {
                const int s = i - j;
                v += cf[at.beta + j - 1] * (s >= 0 ? out[static_cast<std::size_t>(s)] : h0);
            }
            break;
        }
        }
        // Stored as computed, without the floor or overflow tests of the likelihood.
        out[static_cast<std::size_t>(i)] = v;
    }
    // For models without components the forecast rows of this series stay NA.
    if (permanentOut)
        *permanentOut = std::move(Q);
    return true;
}

} // namespace zolvin
