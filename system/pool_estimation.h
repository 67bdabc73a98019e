// pool_estimation.h: `PoolData`, a pool's specification stacked over its cross sections, and the
// pooled estimators that run on it (least squares with no, a common, fixed or random effects;
// cross-section weights and SUR, one step or iterated; White covariance).
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <vector>

namespace zolvin {

class Panel;

// The settings of one pooled estimation.
struct PoolSettings {
    int effects = 1;          // 0 none, 1 common, 2 fixed, 3 random
    int weightingKind = 0;    // 0 none, 1 cross-section weights, 2 SUR
    bool iterate = false;     // iterate the weights to convergence
    bool white = false;       // White covariance (not SUR, not random effects)
    int iterationLimit = 500; // the limit of the iterated weights; > 0
    double tolerance = 1e-4;  // convergence of the iterated weights
};

// The data of one estimation: n cross sections over the T' periods of the
// union of their samples in use, stacked in n·T' rows (row i·T' + t). Column 0
// is the dependent variable, 1 .. m-1 the common regressors (1 the intercept
// when there is one), m .. m+o-1 the specific ones. A row is own when its
// period is in the cross section's estimation sample. With AR terms a cross
// section's sample in use also holds the periods its lags reach: those rows
// keep their values but are not own. Every other row holds 0.
struct PoolData {
    int n = 0;                     // cross sections
    int periods = 0;               // T': periods of the union of the samples in use
    int estimationPeriods = 0;     // T: periods of the union of the estimation samples
    int m = 1;                     // dependent plus common regressors
    int o = 0;                     // specific regressors
    std::vector<double> columns;   // (m + o) columns of n·T' values, column-major
    // Empty, or where each cross section's columns are (i·(m + o) + c): in
    // columns, or in place in the series they are read from when their
    // values there are the stacked rows (no AR terms); rowsOf reads either.
    // at() and lagRow read columns alone, which with AR terms hold them all.
    std::vector<const double *> sources;
    std::vector<std::uint8_t> own; // n·T': 1 where the row is in its estimation sample
    std::vector<int> counts;       // n: observations of each cross section
    std::vector<int> arLags;       // AR orders, in order; empty without AR terms
    bool arSpecific = false;       // one set of AR coefficients per cross section
    // With AR terms: for lag a of arLags and period t, the period arLags[a]
    // observations before t, at a·T' + t; -1 when it is not among the T'.
    // Every own row finds its lags among the rows of its cross section.
    std::vector<int> lagPeriods;
    // The own-row means of each column by cross section, at c·n + i, when
    // the stacking took them on the way (takeCrossSectionMoments); empty:
    // the estimation takes them.
    std::vector<double> means;
    // With the means, when the stacking took them, of each cross section's
    // own rows: the within moments, the lower triangle of the products of
    // the rows less their means, row by row (a·(a+1)/2 + b for b <= a),
    // withinMomentCount() values from i times that; the same of the
    // differences of consecutive own rows, and the count of those. Empty:
    // the estimation works from the rows.
    std::vector<double> withinMoments;
    std::vector<double> differenceMoments;
    std::vector<int> differenceCounts;

    std::int64_t rows() const { return static_cast<std::int64_t>(n) * periods; }
    // Cross section i's T' rows of column c.
    const double *rowsOf(int column, int i) const
    {
        if (!sources.empty())
            return sources[static_cast<std::size_t>(i) * (m + o) + column];
        return columns.data() + column * rows() + static_cast<std::int64_t>(i) * periods;
    }
    double &at(int column, std::int64_t row)
    {
        return columns[static_cast<std::size_t>(column * rows() + row)];
    }
    double at(int column, std::int64_t row) const
    {
        return columns[static_cast<std::size_t>(column * rows() + row)];
    }
    // k: the regression coefficients, m - 1 + o·n.
    int coefficientCount() const { return m - 1 + o * n; }
    // The AR coefficients: q, or q·n when they are specific.
    int arCoefficientCount() const
    {
        return static_cast<int>(arLags.size()) * (arSpecific ? n : 1);
    }
    // The row lag a of arLags before the row (an own row).
    std::int64_t lagRow(int lag, std::int64_t row) const
    {
        const std::int64_t start = row - row % periods;
        return start + lagPeriods[static_cast<std::size_t>(lag * periods + row % periods)];
    }
    // N: the observations of all cross sections.
    int observationCount() const;
    // T, or T' when T was not set.
    int unionPeriods() const { return estimationPeriods > 0 ? estimationPeriods : periods; }
    // The values of one cross section's block of withinMoments.
    int withinMomentCount() const { return (m + o) * (m + o + 1) / 2; }
};

// Takes cross section i's means, its within moments when asked and its
// difference moments when those are sized, from its rows, own flags and count, which are written,
// into data.means, withinMoments, differenceMoments and differenceCounts (sized for n cross
// sections): the sums the estimation would take, the means and within moments with the same bits,
// while the stacking has the rows at hand.
void takeCrossSectionMoments(PoolData &data, int i, bool within);

// What a pooled estimation gives: coefficients (the k regression ones, the
// AR ones, then n effects with fixed or random effects), their covariance
// (K x K, full, K = k plus the AR coefficients),
// (the k regression coefficients, then the AR ones, then the effects),
// the statistics in the fixed order of the summary record (index 0 based),
// the unweighted statistics of weighted and random-effects estimations, the
// messages, and the random-effects variances.
struct PoolEstimates {
    std::vector<double> coefficients;
    std::vector<double> covariance; // k x k, column-major
    std::vector<double> statistics; // 20 values, NA where not written
    std::vector<double> unweighted; // empty or 20 values
    std::vector<vstring> messages;
    int method = 10;    // 7 to 10
    double sigma2u = 0; // random effects: variances and omega
    double sigma2e = 0;
    double omega = 0;
};

// Estimates the pool data with the settings. False with the error set:
// 29 fewer observations than coefficients, 24 none, 445 random effects with
// weighting, specific regressors or AR terms, 444 random effects with
// k >= n, 15 a
// near-singular moment matrix, 1 a user break.
[[nodiscard]] bool estimatePoolData(const PoolData &data, const PoolSettings &settings,
                                    PoolEstimates &out);

} // namespace zolvin
