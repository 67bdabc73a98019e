// regression_statistics.cpp: summary statistics and the sandwich covariances of least squares.
#include "equation/regression_statistics.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/least_squares_kernel.h"
#include "numeric/dist/distributions.h"
#include "numeric/longrun/long_run_covariance.h"

#include <cmath>

namespace zolvin {

namespace {

// Mean, variance with divisor N and the raw sum of squares of the dependent
// values, in long double over two passes so that a large mean costs no digits.
struct DependentMoments {
    long double mean = 0.0L;
    long double variance = 0.0L; // divisor N
    long double rawSquares = 0.0L;
    std::int64_t count = 0;
};

// The first pass's sums come from sums where given.
DependentMoments dependentMoments(std::span<const double> y, const ResidualPassSums *sums)
{
    DependentMoments moments;
    moments.count = static_cast<std::int64_t>(y.size());
    // An empty span leaves all moments zero and avoids 0 / 0; computeRegressionStatistics tests
    // the count and the raw squares, so its mean, S.D. and R-squared then stay NA.
    if (moments.count == 0)
        return moments;
    long double sum = 0.0L;
    // The carried sums must cover this same y, since only the first pass over it is replaced; the
    // second pass below still reads the values because it needs the finished mean.
    if (sums) {
        sum = sums->dependentSum;
        moments.rawSquares = sums->dependentSquares;
    } else {
        for (const double value : y) {
            sum += value;
            moments.rawSquares += static_cast<long double>(value) * value;
        }
    }
    moments.mean = sum / moments.count;
    // For y = 1, 2, 3, 6 the sum 12 gives mean 3, the squared deviations 4 + 1 + 0 + 9 make 14,
    // and the variance is 14 / 4 = 3.5.
    long double squares = 0.0L;
    for (const double value : y) {
        const long double deviation = value - moments.mean;
        squares += deviation * deviation;
    }
    moments.variance = squares / moments.count;
    return moments;
}

// The weighted total sum of squares of the F-statistic: sum w^2 (y - yw)^2
// with yw = sum w^2 y / sum w^2.
long double weightedTotalSquares(std::span<const double> y, std::span<const double> weights)
{
    long double weightSum = 0.0L;
    long double weightedSum = 0.0L;
    for (std::size_t obs = 0; obs < y.size(); ++obs) {
        // The weights come in as w and act squared. With w = 1, 2 and y = 3, 6 the sums are 5 and
        // 27, the weighted mean is 5.4 and the total is 5.76 + 4 * 0.36 = 7.2.
        const long double w2 = static_cast<long double>(weights[obs]) * weights[obs];
        weightSum += w2;
        weightedSum += w2 * y[obs];
    }
    // With no rows or all weights zero there is no weighted mean; the NA makes setFStatistic leave
    // F unformed.
    if (weightSum <= 0.0L)
        return naValue;
    const long double mean = weightedSum / weightSum;
    long double total = 0.0L;
    for (std::size_t obs = 0; obs < y.size(); ++obs) {
        const long double deviation = y[obs] - mean;
        total += static_cast<long double>(weights[obs]) * weights[obs] * deviation * deviation;
    }
    return total;
}

// Whether row row follows row row - 1 directly (no excluded observation between).
bool followsDirectly(std::span<const std::int64_t> positions, std::size_t row)
{
    // Needs row >= 1, which durbinWatson's loop guarantees by starting at 1. For positions 1, 2, 4
    // row 1 follows directly and row 2 does not.
    return positions.empty() || positions[row] == positions[row - 1] + 1;
}

// Durbin-Watson: n S / (m ssr) with S the sum of squared differences of
// adjacent residuals and m their count + 1; NA when it cannot be formed.
// S and m come from sums where given.
double durbinWatson(std::span<const double> e, std::span<const std::int64_t> positions, double ssr,
                    const ResidualPassSums *sums)
{
    // The negated test turns away a NaN as well as zero and negative sums.
    if (!(ssr > 0.0))
        return naValue;
    long double differences = 0.0L;
    std::int64_t pairs = 0;
    if (sums) {
        // These sums must have left out the pairs across gaps already, as positions is not looked
        // at on this branch.
        differences = sums->differenceSquares;
        pairs = sums->differencePairs;
    } else {
        for (std::size_t row = 1; row < e.size(); ++row) {
            if (!followsDirectly(positions, row))
                continue;
            const long double step = static_cast<long double>(e[row]) - e[row - 1];
            differences += step * step;
            ++pairs;
        }
    }
    // Reached with no adjacent pair at all, or when all adjacent residuals are equal.
    if (differences == 0.0L)
        return naValue;
    const auto n = static_cast<long double>(e.size());
    // Without gaps pairs + 1 equals n and the factor cancels: e = 1, -1, 1 gives 8 / 3. At
    // positions 1, 2, 4 only the first pair counts, so it is 3 * 4 / (2 * 3) = 2.
    return static_cast<double>(n * differences / ((pairs + 1) * static_cast<long double>(ssr)));
}

// The F-statistic and its probability into the statistics, when formed and positive.
void setFStatistic(SummaryStatistics &stats, const RegressionStatisticsInput &input,
                   const DependentMoments &moments, double d)
{
    const int k = input.coefficientCount;
    // Count times the divisor-N variance gives back the sum of squared deviations. With weights
    // the moments describe w y, so the total is formed from the unweighted y and its weighted mean
    // instead.
    const double totalSquares =
        input.weights.empty()
            ? static_cast<double>(moments.count * moments.variance)
            : static_cast<double>(weightedTotalSquares(input.unweightedDependent, input.weights));
    if (isNA(totalSquares) || isNA(input.fSumOfSquares) || d == 0.0)
        return;
    // With total 14, both sums of squares 6, k = 2 and d = 2 this is (14 - 6) * 2 / (1 * 6) =
    // 2.67. The caller's k >= 2 keeps the divisor k - 1 from being zero.
    const double f = (totalSquares - input.fSumOfSquares) * d / ((k - 1) * input.ssr);
    // F is not positive when the fit leaves at least as much as the total sum of squares; both F
    // and its probability then stay NA.
    if (isNA(f) || !(f > 0.0))
        return;
    stats[statF] = f;
    stats[statFProbability] = fProbability(f, k - 1, std::trunc(d));
}

} // namespace

SummaryStatistics emptySummaryStatistics()
{
    SummaryStatistics stats;
    stats.fill(naValue);
    return stats;
}

SummaryStatistics computeRegressionStatistics(const RegressionStatisticsInput &input)
{
    // Starting from all NA matters because later steps read earlier results back: the S.D. feeds
    // the adjusted R-squared and the log likelihood feeds Akaike and Schwarz, so an unformed one
    // carries on as NA.
    SummaryStatistics stats = emptySummaryStatistics();
    const auto n = static_cast<std::int64_t>(input.residuals.size());
    const int k = input.coefficientCount;
    const double ssr = input.ssr;
    stats[statCoefficientCount] = k;
    stats[statObservationCount] = static_cast<double>(n);
    stats[statSSR] = ssr;
    const double d = static_cast<double>(n - k);
    if (d != 0.0)
        stats[statRegressionSE] = std::sqrt(ssr / d);
    const DependentMoments moments = dependentMoments(input.dependent, input.passSums);
    if (moments.count > 0)
        stats[statDependentMean] = static_cast<double>(moments.mean);
    // Changes the divisor from N to N - 1, so one observation has no S.D. A variance of 3.5 over 4
    // values becomes 14 / 3, an S.D. of about 2.16.
    if (moments.count > 1)
        stats[statDependentSD] =
            static_cast<double>(std::sqrt(moments.variance * moments.count / (moments.count - 1)));
    const double sd = stats[statDependentSD];
    if (moments.rawSquares > 0.0L) {
        // Constant dependent values have no variation to explain and would divide by zero. With
        // ssr 6 and total 14 R-squared is 0.571; at d = 2 the adjusted form is 1 - 3 / 4.667 =
        // 0.357.
        if (moments.variance > 0.0L)
            stats[statRSquared] =
                static_cast<double>(1.0L - ssr / (moments.count * moments.variance));
        if (d != 0.0 && !isNA(sd) && sd > 0.0)
            stats[statAdjustedRSquared] = 1.0 - (ssr / d) / (sd * sd);
    }
    // The F-statistic's sum of squares is kept even where the equation forms no
    // F-statistic (a constant alone, no constant): the tests that compare fits
    // by F (Chow's breakpoint test) need it all the same.
    if (input.firstPass)
        stats[statFSumOfSquares] = input.fSumOfSquares;
    if (input.firstPass && input.formsF && k >= 2)
        setFStatistic(stats, input, moments, d);
    stats[statDurbinWatson] = durbinWatson(input.residuals, input.positions, ssr, input.passSums);
    // The unweighted pass stops here, so its F, log likelihood, Akaike and Schwarz stay NA.
    if (!input.firstPass)
        return stats;
    if (input.formsLogLikelihood && ssr > 1e-22) {
        const double constant = 1.0 + 0.6931471805599453 + 1.1447298858494002;
        stats[statLogLikelihood] =
            -static_cast<double>(n) / 2.0 * (constant + std::log(ssr / static_cast<double>(n)));
    }
    const double logL = stats[statLogLikelihood];
    if (!isNA(logL) && n > 0) {
        const auto count = static_cast<double>(n);
        // Both criteria are per observation. For logL = -150, k = 2 and n = 100 Akaike is 304 /
        // 100 = 3.04 and Schwarz about 3.09.
        stats[statAkaike] = (-2.0 * logL + 2.0 * k) / count;
        stats[statSchwarz] = (k * std::log(count) - 2.0 * logL) / count;
    }
    return stats;
}

void computeEstimationStatistics(RegressionStatisticsInput first, std::span<const double> residuals,
                                 std::span<const double> dependent, double unweightedSsr,
                                 SummaryStatistics &statistics, SummaryStatistics &unweighted)
{
    // Cleared before the early return, so an unweighted estimation does not keep values the
    // caller's record held before.
    unweighted = emptySummaryStatistics();
    const bool weighted = !first.weights.empty();
    if (weighted)
        first.unweightedDependent = dependent;
    statistics = computeRegressionStatistics(first);
    if (!weighted)
        return;
    // The copy carries over k and the positions; what depends on the weights is replaced below.
    RegressionStatisticsInput second = first;
    second.residuals = residuals;
    second.dependent = dependent;
    second.weights = {};
    second.unweightedDependent = {};
    second.ssr = unweightedSsr;
    second.firstPass = false;
    // The carried sums belong to the weighted spans; left in place, they would override the new
    // residuals and dependent values.
    second.passSums = nullptr;
    unweighted = computeRegressionStatistics(second);
}

CovarianceKind covarianceOfOptions(std::span<const vstring> options)
{
    bool neweyWest = false;
    for (const vstring &option : options) {
        // H decides at once while N is only remembered, so the order of the words does not matter:
        // N followed by H still gives White.
        if (option == "H" || option == "h")
            return CovarianceKind::white;
        if (option == "N" || option == "n")
            neweyWest = true;
    }
    return neweyWest ? CovarianceKind::neweyWest : CovarianceKind::ordinary;
}

bool hasObservationsForCovariance(CovarianceKind kind, std::int64_t n, int k)
{
    if (kind == CovarianceKind::ordinary || n > k)
        return true;
    const char *name = kind == CovarianceKind::white ? "White" : "Newey-West";
    setErrorWithText(errInsufficientObservations, vstring(),
                     vstring("for ") + name + " covariance: " + formatInt(static_cast<int>(n)) +
                         " observations, needs more than " + formatInt(k));
    return false;
}

int neweyWestLag(std::int64_t n)
{
    // The lag is not limited by n: a single observation already gives trunc(1.44) = 1.
    return static_cast<int>(
        std::trunc(4.0 * std::pow(0.01 * static_cast<double>(n), 0.2222222222222222)));
}

std::vector<double> whiteMiddleMatrix(std::span<const double *const> regressors,
                                      std::span<const double> residuals,
                                      std::span<const double> weights)
{
    std::vector<double> scale(residuals.begin(), residuals.end());
    if (!weights.empty())
        for (std::size_t obs = 0; obs < scale.size(); ++obs)
            scale[obs] = weights[obs] * (scale[obs] * weights[obs]);
    std::vector<double> middle;
    // An empty result tells the caller that the accumulation failed.
    if (!accumulateMomentMatrix(regressors, static_cast<std::int64_t>(residuals.size()), scale,
                                middle))
        middle.clear();
    return middle;
}

std::vector<double> neweyWestMiddleMatrix(std::span<const double *const> regressors,
                                          std::span<const double> residuals,
                                          std::span<const std::int64_t> positions, int lag)
{
    const int k = static_cast<int>(regressors.size());
    const auto n = static_cast<std::int64_t>(residuals.size());
    // Lag 0 is White's middle matrix.
    std::vector<double> middle = whiteMiddleMatrix(regressors, residuals, {});
    // The scores z_a(t) = e(t) x_a(t); the lags 1 .. lag of their Bartlett
    // long-run covariance (weights 1 - l / (lag + 1)), pairs by observation.
    std::vector<std::vector<double>> z(static_cast<std::size_t>(k),
                                       std::vector<double>(static_cast<std::size_t>(n)));
    std::vector<std::span<const double>> columns;
    for (int col = 0; col < k; ++col) {
        for (std::int64_t obs = 0; obs < n; ++obs)
            z[col][obs] = residuals[obs] * regressors[col][obs];
        // The spans point into z, whose columns keep their full size from the start, so they stay
        // valid through the call below.
        columns.emplace_back(z[col]);
    }
    // Starts at lag 1 because middle already holds lag 0, which would otherwise count twice.
    const std::vector<double> later =
        kernelLongRunCovariance(ScoreColumns{columns, positions}, 1.0, lag, bartlettKernel, 1);
    // Differing sizes cannot be added element by element, so the lag 0 matrix goes back unchanged.
    if (later.size() != middle.size())
        return middle;
    for (std::size_t i = 0; i < middle.size(); ++i)
        middle[i] += later[i];
    return middle;
}

void sandwichCovariance(std::vector<double> &covariance, const std::vector<double> &middle, int k,
                        std::int64_t n)
{
    // Only the lower triangle is stored, so an index pair above the diagonal is swapped: (0, 2)
    // reads (2, 0). Both matrices must hold a full packed triangle of order k.
    auto element = [k](const std::vector<double> &packed, int a, int b) -> long double {
        return a >= b ? packed[packedIndex(a, b, k)] : packed[packedIndex(b, a, k)];
    };
    // V Omega as a full matrix, then (V Omega) V's lower triangle.
    std::vector<long double> product(static_cast<std::size_t>(k) * k);
    for (int row = 0; row < k; ++row)
        for (int col = 0; col < k; ++col) {
            long double sum = 0.0L;
            for (int q = 0; q < k; ++q)
                sum += element(covariance, row, q) * element(middle, q, col);
            // V Omega is in general not symmetric, hence the full row-by-row storage.
            product[row * k + col] = sum;
        }
    // For n = 100 and k = 4 the factor is 100 / 96; with k >= n it would be infinite or negative,
    // so 1 is used.
    const long double scale =
        k < n ? static_cast<long double>(n) / static_cast<long double>(n - k) : 1.0L;
    // Kept apart from covariance, which the loop still reads as the right-hand V until the last
    // element.
    std::vector<double> result(covariance.size());
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row) {
            long double sum = 0.0L;
            for (int q = 0; q < k; ++q)
                sum += product[row * k + q] * element(covariance, q, col);
            result[packedIndex(row, col, k)] = static_cast<double>(sum * scale);
        }
    covariance = std::move(result);
}

} // namespace zolvin
