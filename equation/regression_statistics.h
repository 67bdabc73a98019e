// regression_statistics.h: the summary statistics of a least-squares estimation and its coefficient
// covariance (ordinary, White, Newey-West), over prepared columns of the included observations.
#pragma once

#include "core/text/na.h"
#include "equation/estimation_results.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

// The positions of the summary statistics of an estimation, as its
// summary_stat record holds them (the names the record shares with it come
// from there); the others stay NA here.
inline constexpr SummaryStatIndex statRSquared = statR2;
inline constexpr SummaryStatIndex statDependentMean = statMeanDependent;
inline constexpr SummaryStatIndex statAdjustedRSquared = statAdjustedR2;
inline constexpr SummaryStatIndex statDependentSD = statSdDependent;
inline constexpr SummaryStatIndex statRegressionSE = statRegressionSe;
inline constexpr SummaryStatIndex statSSR = statSumSquaredResid;
inline constexpr SummaryStatIndex statFProbability = statProbF;
inline constexpr SummaryStatIndex statCoefficientCount = statCoefficients;
inline constexpr SummaryStatIndex statObservationCount = statObservations;
inline constexpr auto statFSumOfSquares = static_cast<SummaryStatIndex>(17);

inline constexpr int summaryStatisticCount = summaryFixedCount;
// The summary statistics, NA where not formed.
using SummaryStatistics = std::array<double, summaryStatisticCount>;

// All NA.
SummaryStatistics emptySummaryStatistics();

// The coefficient covariance an estimation asks for: ordinary (scaled by the
// squared S.E. of regression), White (option H) or Newey-West (option N).
enum class CovarianceKind { ordinary, white, neweyWest };

// The row-order sums of the statistics that a pass forming the residuals can
// carry along (the same additions in the same order as the statistics' own
// loops, so the same bits): over y, sum y and sum y^2 in long double; over
// the residuals rounded to double, the sum of squared differences of adjacent
// observations (gaps skipped) and their count.
struct ResidualPassSums {
    long double dependentSum = 0.0L;
    long double dependentSquares = 0.0L;
    long double differenceSquares = 0.0L;
    std::int64_t differencePairs = 0;
};

// What one pass of the regression statistics needs, all over the n included
// observations.
struct RegressionStatisticsInput {
    std::span<const double> residuals; // e of this pass (weighted w e on a weighted first pass)
    std::span<const double> dependent; // y, or w y on a weighted first pass
    std::span<const double> weights;   // the first pass of a weighted estimation, else empty
    std::span<const double> unweightedDependent; // y (for the weighted F), with weights only
    std::span<const std::int64_t> positions;     // observation numbers; empty: no gaps
    double ssr = 0.0;                            // the sum of squared residuals of this pass
    double fSumOfSquares = naValue;              // the SSR of the F-statistic (TSLS: second stage)
    int coefficientCount = 0;                    // k
    bool firstPass = true;           // false for the unweighted pass of a weighted estimation
    bool formsF = false;             // k >= 2 and a list holding C as a word
    bool formsLogLikelihood = false; // the estimator is LS
    // The sums of dependent and residuals, formed already over these spans,
    // or null: the statistics read the spans for them.
    const ResidualPassSums *passSums = nullptr;
};

// The least-squares statistics of one pass: k, n, SSR, S.E. of regression
// (n != k), mean and S.D. (divisor n - 1) of the dependent values, R-squared
// and its adjusted form when the dependent values vary, F and its
// probability (first pass, when formed and positive), Durbin-Watson over the
// pairs of adjacent observations scaled by n / (pairs + 1), and on a first
// pass the log likelihood (LS, SSR above 1e-22) with Akaike and Schwarz.
// Statistics that cannot be formed stay NA; never fails.
SummaryStatistics computeRegressionStatistics(const RegressionStatisticsInput &input);

// The two records of a least-squares estimation. Without weights: first as
// given (residuals e, dependent y, SSR) and unweighted all NA. With weights
// (first.weights set, first.residuals w e, first.dependent w y, first.ssr
// their sum of squares): the first pass with y as its unweightedDependent,
// then the unweighted pass over e, y and unweightedSsr with the same k,
// positions and F sum of squares.
void computeEstimationStatistics(RegressionStatisticsInput first, std::span<const double> residuals,
                                 std::span<const double> dependent, double unweightedSsr,
                                 SummaryStatistics &statistics, SummaryStatistics &unweighted);

// The covariance the option words ask for: H (White) before N (Newey-West),
// else the ordinary one.
CovarianceKind covarianceOfOptions(std::span<const vstring> options);

// Whether the covariance kind can be formed from n observations and k
// coefficients: White and Newey-West need more observations than
// coefficients, as with n <= k every residual is zero. False with error 29
// "Insufficient number of observations", the detail naming the covariance
// and the counts; the ordinary covariance always true (at n = k its standard
// errors are NA).
[[nodiscard]] bool hasObservationsForCovariance(CovarianceKind kind, std::int64_t n, int k);

// The Newey-West lag truncation trunc(4 (n / 100)^(2/9)): 4 at n = 100, 3 at
// 99, 6 at 1000.
int neweyWestLag(std::int64_t n);

// The heteroskedasticity-consistent middle matrix Omega = sum e(t)^2 x(t) x(t)'
// over the regressor columns (TSLS: the projected ones), with the weights
// u(t) = w(t)^2 e(t) in place of e(t): packed, order k.
std::vector<double> whiteMiddleMatrix(std::span<const double *const> regressors,
                                      std::span<const double> residuals,
                                      std::span<const double> weights);

// The Newey-West middle matrix with lag truncation lag: for l = 0..lag and
// weight 1 - l/(lag + 1), the sums over pairs of rows l observations apart
// (by position; all rows consecutive when positions is empty) of
// [x(t) x(t-l)' + x(t-l) x(t)'] e(t) e(t-l) (the second term only for l > 0).
// Packed, order k.
std::vector<double> neweyWestMiddleMatrix(std::span<const double *const> regressors,
                                          std::span<const double> residuals,
                                          std::span<const std::int64_t> positions, int lag);

// V := V Omega V (both packed of order k, V the unscaled inverse), then
// times n / (n - k) when k < n.
void sandwichCovariance(std::vector<double> &covariance, const std::vector<double> &middle, int k,
                        std::int64_t n);

} // namespace zolvin
