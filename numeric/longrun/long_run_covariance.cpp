// long_run_covariance.cpp: kernel long-run covariances and variances and their bandwidth rules.
#include "numeric/longrun/long_run_covariance.h"

#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/packed_index.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zolvin {

namespace {

// The largest lag that still has a pair among the rows: the span of their
// observation numbers.
std::int64_t largestPairLag(const ScoreColumns &scores, std::int64_t rows)
{
    if (rows == 0)
        return 0;
    // Ascending order makes the last number less the first the widest gap. Positions 0, 1, 2, 4
    // give 4, while four consecutive rows give 3.
    if (scores.positions.empty())
        return rows - 1;
    return std::max<std::int64_t>(0, scores.positions.back() - scores.positions.front());
}

// The sums over the pairs (t, t - lag) of s_a(t) s_b(t - lag) in long double,
// in row order, (a, b) at a k + b.
void pairSums(const ScoreColumns &scores, int lag, std::vector<long double> &sums)
{
    const std::size_t k = scores.columns.size();
    // The buffer is reused from lag to lag, so it is cleared first. The caller must have sized it
    // to k * k, and every column must be at least as long as the first, whose length sets the row
    // count.
    std::fill(sums.begin(), sums.end(), 0.0L);
    if (k == 0)
        return;
    const auto rows = static_cast<std::int64_t>(scores.columns[0].size());
    const std::span<const std::int64_t> positions = scores.positions;
    std::int64_t partner = 0;
    for (std::int64_t row = 0; row < rows; ++row) {
        std::int64_t other = row - lag;
        if (positions.empty()) {
            if (other < 0)
                continue;
        } else {
            // The partner is searched forwards from the last one: the
            // observations ascend.
            const std::int64_t wanted = positions[row] - lag;
            // wanted rises with the row, so partner need not move back and the search stays linear
            // over the whole pass. Stopping at row keeps the index inside positions and lets lag 0
            // pair a row with itself. With positions 0, 1, 2, 4 and lag 1, the last row wants 3,
            // partner stops at 4, and the row is skipped.
            while (partner < row && positions[partner] < wanted)
                ++partner;
            if (positions[partner] != wanted)
                continue;
            other = partner;
        }
        // For a lag above 0 the result is not symmetric: a is taken at the later row and b at the
        // earlier one, which is why the covariance adds the transpose afterwards.
        for (std::size_t a = 0; a < k; ++a) {
            const long double now = scores.columns[a][row];
            for (std::size_t b = 0; b < k; ++b)
                sums[a * k + b] += now * scores.columns[b][other];
        }
    }
}

// The weight of a kernel at x; NA for an unknown code.
double kernelWeight(int kernel, double x)
{
    switch (kernel) {
    case truncatedKernel:
        return truncatedWeight(x);
    case tukeyHanningKernel:
        return tukeyHanningWeight(x);
    case bartlettKernel:
        return bartlettWeight(x);
    case parzenKernel:
        return parzenWeight(x);
    case quadraticSpectralKernel:
        return quadraticSpectralWeight(x);
    default:
        return naValue;
    }
}

bool isKnownKernel(int kernel)
{
    // The range test relies on the codes being contiguous. A new kernel needs a code inside the
    // range, a case in kernelWeight and an entry in the constants of andrewsBandwidth.
    return kernel >= truncatedKernel && kernel <= quadraticSpectralKernel;
}

} // namespace

double pairProductSum(std::span<const double> residuals, const sample &smpl, int lag)
{
    // The residuals may end before the sample does; empty residuals give last = -1 and a sum of 0.
    const int last = std::min(smpl.last(), static_cast<int>(residuals.size()) - 1);
    long double sum = 0.0L;
    // The lag counts observation numbers, not included observations, so an exclusion leaves a gap
    // instead of closing it: without observation 2, lag 1 loses both (2, 1) and (3, 2). A negative
    // lag would reach past last, hence the std::abs in autocovariance.
    for (int obs = smpl.first() + lag; obs <= last; ++obs)
        if (smpl.isIncluded(obs) && smpl.isIncluded(obs - lag))
            sum += static_cast<long double>(residuals[static_cast<std::size_t>(obs)]) *
                   residuals[static_cast<std::size_t>(obs - lag)];
    return static_cast<double>(sum);
}

double autocovariance(std::span<const double> residuals, const sample &smpl, int n, int lag)
{
    if (n <= 0)
        return naValue;
    // The divisor is n whatever the number of pairs, so longer lags, which have fewer pairs, are
    // not scaled up.
    return pairProductSum(residuals, smpl, std::abs(lag)) / n;
}

double truncatedWeight(double x)
{
    return x <= 1.0 ? 1.0 : 0.0;
}

double tukeyHanningWeight(double x)
{
    return std::abs(x) <= 1.0 ? (1.0 + std::cos(std::numbers::pi * x)) / 2.0 : 0.0;
}

double bartlettWeight(double x)
{
    // Only the upper end is tested before the absolute value is used, so the weight relies on x >=
    // 0.
    return x <= 1.0 ? 1.0 - std::abs(x) : 0.0;
}

double parzenWeight(double x)
{
    const double a = std::abs(x);
    if (a < 0.5)
        return 1.0 - 6.0 * a * a + 6.0 * a * a * a;
    if (a < 1.0)
        return 2.0 * (1.0 - a) * (1.0 - a) * (1.0 - a);
    return 0.0;
}

double quadraticSpectralWeight(double x)
{
    // At 0 the formula below would be 0 / 0, so its limit is returned directly. This kernel has no
    // cut-off and can turn negative: x = 5/3 gives z = 2 pi and a weight of about -0.076.
    if (x == 0.0)
        return 1.0;
    const double z = 6.0 * std::numbers::pi * x / 5.0;
    return 25.0 / (12.0 * std::numbers::pi * std::numbers::pi * x * x) *
           (std::sin(z) / z - std::cos(z));
}

std::vector<double> kernelLongRunCovariance(const ScoreColumns &scores, double divisor,
                                            double bandwidth, int kernel, int firstLag)
{
    if (errorPending())
        return {};
    if (!isKnownKernel(kernel)) {
        setErrorWithText(errInternal, vstring("unknown kernel type"), vstring());
        return {};
    }
    const int k = static_cast<int>(scores.columns.size());
    const std::int64_t rows = k > 0 ? static_cast<std::int64_t>(scores.columns[0].size()) : 0;
    const auto size = static_cast<std::size_t>(k) * k;
    std::vector<long double> sums(size);
    std::vector<double> gamma(size);
    // Gamma(lag) by (a, b) at a k + b: each pair sum rounded, then divided.
    const auto autocovariances = [&](int lag) {
        // The lambda overwrites the shared sums and gamma, so the matrix of one lag must be added
        // to omega before the next lag is formed.
        pairSums(scores, lag, sums);
        for (std::size_t i = 0; i < size; ++i)
            gamma[i] = static_cast<double>(sums[i]) / divisor;
    };
    std::vector<long double> omega(size, 0.0L);
    if (firstLag <= 0) {
        autocovariances(0);
        std::copy(gamma.begin(), gamma.end(), omega.begin());
    }
    // The lags summed: up to trunc(b), or every lag for Quadratic Spectral;
    // either way no further than the last lag that has a pair, so the loop is
    // bounded by the data and b stays a double in the weights.
    if (std::isfinite(bandwidth)) {
        // The limit is worked out in double and reduced to the data's span before the cast,
        // because a bandwidth such as 1e300 does not fit in an int.
        const double pairLags = static_cast<double>(largestPairLag(scores, rows));
        double lastLag = 0.0;
        if (kernel == quadraticSpectralKernel)
            lastLag = bandwidth > 0.0 ? std::min(pairLags, static_cast<double>(rows) - 1.0) : 0.0;
        else
            lastLag = std::min(pairLags, std::trunc(bandwidth));
        // A negative bandwidth, or no rows at all, ends here as 0 lags and leaves the loop without
        // a pass.
        const int lags = lastLag > 0.0 ? static_cast<int>(lastLag) : 0;
        // With b + 1 the last lag keeps some weight: Bartlett at b = 3 gives lag 3 a weight of
        // 1/4, where dividing by b would give 0. The divisor cannot be 0 inside the loop, since a
        // lag is reached only when b > 0.
        const double weightDivisor = kernel == truncatedKernel || kernel == quadraticSpectralKernel
                                         ? bandwidth
                                         : bandwidth + 1.0;
        for (int lag = std::max(firstLag, 1); lag <= lags; ++lag) {
            const double weight = kernelWeight(kernel, lag / weightDivisor);
            if (weight == 0.0)
                continue;
            autocovariances(lag);
            // Adding the transpose stands for the lags -j and keeps omega symmetric. On the
            // diagonal it doubles gamma, which is the factor 2 of the one-column formula.
            for (int a = 0; a < k; ++a)
                for (int b = 0; b < k; ++b)
                    omega[a * k + b] +=
                        weight * (static_cast<long double>(gamma[a * k + b]) + gamma[b * k + a]);
        }
    }
    // Omega is symmetric, so the lower triangle holds everything: k = 2 packs 3 values.
    std::vector<double> packed(static_cast<std::size_t>(k) * (k + 1) / 2);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            packed[packedIndex(row, col, k)] = static_cast<double>(omega[row * k + col]);
    return packed;
}

double kernelLongRunVariance(std::span<const double> residuals, const sample &smpl, int n,
                             double bandwidth, int kernel)
{
    if (errorPending())
        return naValue;
    // Tested ahead of n, so an unknown kernel sets its error even when n is not positive.
    if (!isKnownKernel(kernel)) {
        setErrorWithText(errInternal, vstring("unknown kernel type"), vstring());
        return naValue;
    }
    if (n <= 0)
        return naValue;
    // The included observations in the residuals' range are the rows.
    std::vector<double> values;
    // Keeping the observation numbers preserves the gaps of the sample: with 0, 1 and 3 included,
    // the last two rows are 2 apart and do not pair at lag 1.
    std::vector<std::int64_t> positions;
    const int last = std::min(smpl.last(), static_cast<int>(residuals.size()) - 1);
    for (int obs = smpl.first(); obs <= last; ++obs)
        if (smpl.isIncluded(obs)) {
            values.push_back(residuals[static_cast<std::size_t>(obs)]);
            positions.push_back(obs);
        }
    // The spans view the local vectors without copying them, so they are taken after the last
    // push_back, which could move the storage.
    const std::span<const double> column(values);
    const ScoreColumns scores{std::span<const std::span<const double>>(&column, 1), positions};
    const std::vector<double> omega = kernelLongRunCovariance(scores, n, bandwidth, kernel);
    // An empty result means the call failed. A sample with nothing included still has one column
    // and gives 0, not NA.
    return omega.empty() ? naValue : omega[0];
}

int neweyWestLagSelectionParameter(int n, int kernel)
{
    double exponent = 0.0;
    if (kernel == bartlettKernel)
        exponent = 2.0 / 9.0;
    else if (kernel == parzenKernel)
        exponent = 4.0 / 25.0;
    else if (kernel == quadraticSpectralKernel)
        exponent = 2.0 / 25.0;
    else {
        setErrorWithText(errInternal,
                         vstring("unknown kernel type in NeweyWestLagSelectionParameter()"),
                         vstring());
        return -1;
    }
    // At n = 1000 this gives 6 for Bartlett, 5 for Parzen and 4 for Quadratic Spectral.
    return static_cast<int>(std::floor(4.0 * std::pow(n / 100.0, exponent)));
}

double neweyWestBandwidth(std::span<const double> residuals, const sample &smpl, int n, int kernel)
{
    if (errorPending())
        return naValue;
    const int truncation = neweyWestLagSelectionParameter(n, kernel);
    if (truncation < 0)
        return naValue;
    // s0 = sigma_0 + 2 sum sigma_j; s1 = 2 sum j^q sigma_j, q = 1 (Bartlett) or 2.
    const double power = kernel == bartlettKernel ? 1.0 : 2.0;
    // The sums stay undivided because n would cancel in s1 / s0. For residuals 1, -1, 2, 0, 1, -2
    // with Bartlett and n = 6, the truncation is 2, s0 = 11 + 2 (-5 + 4) = 9 and s1 = 2 (-5 + 8) =
    // 6, so r = 4/9 and the bandwidth is floor(1.587) = 1.
    long double s0 = pairProductSum(residuals, smpl, 0);
    long double s1 = 0.0L;
    for (int lag = 1; lag <= truncation; ++lag) {
        const double sigma = pairProductSum(residuals, smpl, lag);
        s0 += 2.0L * sigma;
        s1 += 2.0L * std::pow(static_cast<double>(lag), power) * sigma;
    }
    const double ratio = static_cast<double>(s1 / s0);
    const double r = ratio * ratio;
    // Residuals that are all zero make s0 zero and the ratio 0 / 0; that yields NA without setting
    // an error.
    if (!std::isfinite(r))
        return naValue;
    double bandwidth = 0.0;
    if (kernel == bartlettKernel)
        bandwidth = std::floor(1.1447 * std::cbrt(r) * std::cbrt(static_cast<double>(n)));
    else if (kernel == parzenKernel)
        bandwidth = std::floor(2.6614 * std::pow(r, 0.2) * std::pow(n, 0.2));
    else
        bandwidth = 1.3221 * std::pow(r, 0.2) * std::pow(n, 0.2);
    return bandwidth >= n ? n - 1.0 : bandwidth;
}

void andrewsAR1(std::span<const double> residuals, const sample &smpl, int n, double &rho,
                double &sigma2)
{
    // Both outputs start as NA so that the early return below leaves neither with a stale value.
    rho = naValue;
    sigma2 = naValue;
    const int last = std::min(smpl.last(), static_cast<int>(residuals.size()) - 1);
    long double cross = 0.0L;
    long double squares = 0.0L;
    for (int obs = smpl.first() + 1; obs <= last; ++obs) {
        if (!smpl.isIncluded(obs) || !smpl.isIncluded(obs - 1))
            continue;
        const double previous = residuals[static_cast<std::size_t>(obs - 1)];
        cross += static_cast<long double>(previous) * residuals[static_cast<std::size_t>(obs)];
        // Only the earlier member of a pair is squared, so the last observation enters cross but
        // not squares.
        squares += static_cast<long double>(previous) * previous;
    }
    const double estimate = static_cast<double>(cross / squares);
    if (isNA(estimate))
        return;
    rho = estimate;
    long double sum = 0.0L;
    // A second pass over the same pairs is needed because the errors depend on the finished rho.
    for (int obs = smpl.first() + 1; obs <= last; ++obs) {
        if (!smpl.isIncluded(obs) || !smpl.isIncluded(obs - 1))
            continue;
        const double e = residuals[static_cast<std::size_t>(obs)] -
                         rho * residuals[static_cast<std::size_t>(obs - 1)];
        sum += static_cast<long double>(e) * e;
    }
    sigma2 = static_cast<double>(sum / (n - 1));
}

double andrewsBandwidth(double rho, double sigma2, int n, int kernel)
{
    // Indexed by kernel code, so the order must follow the codes, and the kernel must be checked
    // before the lookup.
    static constexpr double constants[] = {0.6611, 1.7462, 1.1447, 2.6614, 1.3221};
    if (!isKnownKernel(kernel)) {
        setErrorWithText(errInternal, vstring("unknown kernel type"), vstring());
        return naValue;
    }
    const double sigma4 = sigma2 * sigma2;
    const double oneMinus = 1.0 - rho;
    // sigma4 cancels out of alpha unless it is 0, when the division gives NaN. For rho = 0.5 and n
    // = 100, Bartlett has alpha = 1 / 0.5625 = 1.78 and a bandwidth of about 6.44; Parzen has
    // alpha = 16 and about 11.64.
    const double denominator = sigma4 / std::pow(oneMinus, 4);
    double alpha = 0.0;
    if (kernel == bartlettKernel)
        alpha = 4.0 * rho * rho * sigma4 / (std::pow(oneMinus, 6) * (1.0 + rho) * (1.0 + rho)) /
                denominator;
    else
        alpha = 4.0 * rho * rho * sigma4 / std::pow(oneMinus, 8) / denominator;
    const double c = constants[kernel];
    return kernel == bartlettKernel ? c * std::cbrt(alpha * n) : c * std::pow(alpha * n, 0.2);
}

double selectBandwidth(std::span<const double> residuals, const sample &smpl, int n, int kernel,
                       int method)
{
    if (errorPending())
        return naValue;
    if (method == neweyWestMethod)
        return neweyWestBandwidth(residuals, smpl, n, kernel);
    if (method == andrewsMethod) {
        double rho = naValue;
        double sigma2 = naValue;
        andrewsAR1(residuals, smpl, n, rho, sigma2);
        if (isNA(rho))
            return naValue;
        return andrewsBandwidth(rho, sigma2, n, kernel);
    }
    // fixedBandwidth also ends here, as there is no rule to apply for it.
    setErrorCode(errNotImplemented);
    return naValue;
}

double estimateLongRunVariance(std::span<const double> residuals, const sample &smpl, int n,
                               double &bandwidth, int kernel, int method)
{
    if (errorPending())
        return naValue;
    // A negative value is the request for a rule; 0 counts as a given bandwidth and is kept.
    if (bandwidth < 0.0) {
        bandwidth = selectBandwidth(residuals, smpl, n, kernel, method);
        // A rule that set an error stops the estimate, whereas one that merely found no finite
        // bandwidth goes on and yields gamma(0).
        if (errorPending())
            return naValue;
        if (!std::isfinite(bandwidth))
            bandwidth = naValue;
    }
    return kernelLongRunVariance(residuals, smpl, n, bandwidth, kernel);
}

} // namespace zolvin
