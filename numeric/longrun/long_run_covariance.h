// long_run_covariance.h: the kernel estimate of the zero-frequency (long-run) covariance of a
// matrix of scores, and of a residual series' long-run variance (its one-column case) with a fixed
// bandwidth or one chosen by the Newey-West or the Andrews rule: what the unit-root tests, the
// Newey-West covariance of the estimators and the GMM weighting of systems share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class sample;

// Kernel codes (those of the unit-root settings).
inline constexpr int truncatedKernel = 0;
inline constexpr int tukeyHanningKernel = 1;
inline constexpr int bartlettKernel = 2;
inline constexpr int parzenKernel = 3;
inline constexpr int quadraticSpectralKernel = 4;

// Bandwidth methods: a fixed value, the Andrews or the Newey-West rule.
inline constexpr int fixedBandwidth = 0;
inline constexpr int andrewsMethod = 1;
inline constexpr int neweyWestMethod = 2;

// The scores of a long-run covariance: k columns of the same n rows, and the
// observation number of each row, ascending (empty: the rows are consecutive
// observations 0 .. n - 1). A pair (t, t - j) counts when the observation j
// before row t's is that of a row.
struct ScoreColumns {
    std::span<const std::span<const double>> columns; // k columns, n values each
    std::span<const std::int64_t> positions;          // n observation numbers, or empty
};

// The kernel long-run covariance of the scores, packed lower triangle of
// order k: Omega = Gamma(0) + sum over j >= 1 of w(x_j) (Gamma(j) + Gamma(j)'),
// Gamma(j) the sum over the pairs (t, t - j) of s_t s_{t-j}' divided by
// divisor (each sum formed in long double, then rounded), Omega summed in long
// double. The lags and x_j are those of kernelLongRunVariance below (the pair
// lags bounded by the span of the positions); with firstLag 1 Gamma(0) is left
// out (a caller that forms it itself). A bandwidth that is not finite gives
// Gamma(0) alone. One column with the sample's pairs is exactly
// kernelLongRunVariance. Another kernel code: error 500 "unknown kernel type",
// an empty result. Empty while an error is pending.
std::vector<double> kernelLongRunCovariance(const ScoreColumns &scores, double divisor,
                                            double bandwidth, int kernel, int firstLag = 0);

// Throughout, residuals[t] is the value at observation t (NA outside the
// data), and a pair (t, t - j) counts only when both observations lie in the
// sample's range and are included. n is the observation count, the divisor of
// the autocovariances.

// Sum of e_t * e_{t-lag} over the pairs (not divided by n); lag >= 0.
double pairProductSum(std::span<const double> residuals, const sample &smpl, int lag);
// gamma(j) = sum of e_t * e_{t-|j|} over the pairs, divided by n.
double autocovariance(std::span<const double> residuals, const sample &smpl, int n, int lag);

// Kernel weights of x >= 0.
double truncatedWeight(double x);
double tukeyHanningWeight(double x);
double bartlettWeight(double x);
double parzenWeight(double x);
double quadraticSpectralWeight(double x);

// The one-column case of kernelLongRunCovariance over the sample's included
// observations (n the divisor, and the rows no further than the residuals):
// omega = gamma(0) + sum of 2 w(x_j) gamma(j): for the truncated kernel
// j = 1 .. trunc(b) with x_j = j / b; Tukey-Hanning, Bartlett and Parzen j =
// 1 .. trunc(b) with x_j = j / (b + 1); Quadratic Spectral (only for b > 0)
// j = 1 .. n - 1 with x_j = j / b. Lags beyond the sample's range have no
// pairs and are not visited, so a huge bandwidth costs no more than the
// sample. A bandwidth that is NA or not finite gives gamma(0). Another kernel
// code: error 500 "unknown kernel type", NA; n <= 0: NA.
double kernelLongRunVariance(std::span<const double> residuals, const sample &smpl, int n,
                             double bandwidth, int kernel);

// The Newey-West truncation lag l = floor(4 (n/100)^e) with e = 2/9
// (Bartlett), 4/25 (Parzen) or 2/25 (Quadratic Spectral). Another kernel:
// error 500 "unknown kernel type in NeweyWestLagSelectionParameter()", -1.
int neweyWestLagSelectionParameter(int n, int kernel);
// The Newey-West bandwidth of the Bartlett, Parzen and Quadratic Spectral
// kernels: l as above, R = (s1/s0)^2 from the pair sums of lags
// 0 .. l, then floor(1.1447 (R n)^(1/3)), floor(2.6614 (R n)^(1/5)) or
// 1.3221 (R n)^(1/5) (not floored); a value >= n becomes n - 1; NA when R is
// NA. Another kernel: the error of neweyWestLagSelectionParameter, NA.
double neweyWestBandwidth(std::span<const double> residuals, const sample &smpl, int n, int kernel);
// The AR(1) fit of the Andrews rule: rho = sum e_t e_{t+1} / sum e_t^2 over
// the pairs (t, t + 1); sigma2 = sum (e_t - rho e_{t-1})^2 over the same
// pairs / (n - 1). Both NA when rho is NA.
void andrewsAR1(std::span<const double> residuals, const sample &smpl, int n, double &rho,
                double &sigma2);
// c (alpha n)^(1/3) for Bartlett, c (alpha n)^(1/5) otherwise, with alpha of
// the AR(1) fit; neither floored nor capped (the kernel sum bounds its own
// loop). Another kernel: error 500 "unknown kernel type", NA.
double andrewsBandwidth(double rho, double sigma2, int n, int kernel);
// Method 2 Newey-West, method 1 Andrews; any other: error 400, NA.
double selectBandwidth(std::span<const double> residuals, const sample &smpl, int n, int kernel,
                       int method);
// A negative bandwidth is replaced by selectBandwidth (the caller's value is
// updated so that the choice is reported; a non-finite choice is reported as
// NA); then kernelLongRunVariance. NA while an error is pending.
double estimateLongRunVariance(std::span<const double> residuals, const sample &smpl, int n,
                               double &bandwidth, int kernel, int method);

} // namespace zolvin
