// least_squares_kernel.h: the numerical core of linear least squares and two-stage least squares
// over prepared columns: moment matrices, the refined solve through the program's pivot-ratio
// Cholesky (`PivotedCholesky`), and the whole linear estimation with its statistics and coefficient
// covariance.
#pragma once

#include "core/text/vstring.h"
#include "equation/estimator_types.h"
#include "equation/regression_statistics.h"
#include "numeric/linalg/linalg.h"
#include "numeric/linalg/pivoted_cholesky.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

// The pivot-ratio tolerance of the linear estimators, that of every
// factorisation of the linear algebra: a regressor whose diagonal keeps less
// than this share after the earlier columns is near singular (error 15).
inline constexpr double nearSingularPivotRatio = choleskyTolerance;
// The tolerance at which the estimator dropping collinear regressors (type 11)
// and the first stage dropping collinear instruments leave a column out.
inline constexpr double collinearDropPivotRatio = 1e-9;

// The prepared data of one linear estimation: the columns hold only the
// included observations of the estimation sample, in order, every one n
// values long and free of NA (the data preparation removed missing data).
// The spans only borrow the caller's storage.
struct LinearEstimationInput {
    std::span<const double> dependent;                    // y, n values
    std::span<const std::span<const double>> regressors;  // k columns of n values, in order
    std::span<const double> weights;                      // n values, or empty: unweighted
    std::span<const std::span<const double>> instruments; // two-stage: p columns of n values
    bool appendConstantInstrument = false; // two-stage: no instrument is C, so C joins them
    // The observation number of each row (ascending), which tells the gaps the
    // Durbin-Watson statistic and Newey-West skip; empty: no gaps.
    std::span<const std::int64_t> positions;
    // LS, TSLS, or LS dropping collinear regressors.
    EstimatorKind estimatorType = EstimatorKind::leastSquares;
    CovarianceKind covariance = CovarianceKind::ordinary;
    bool hasConstant = false; // the list holds C as a word: the F-statistic is formed
    // Where the n unweighted residuals may go, a residual series' storage say,
    // in place of the results' own vector; it must not overlap any column
    // above. Taken only where nothing after the residual pass can fail (no
    // weights, ordinary covariance, no refinement of the inverse), so that a
    // failed estimation leaves it as it was; the results' vector then stays
    // empty. Empty: into the results.
    std::span<double> residualStorage;
    // The most threads of the worker pool a pass over the rows takes; 0: as
    // many as the pool has. Every count gives the same bits.
    int threadLimit = 0;
    // The coefficients (and the kept and dropped regressors) alone: no
    // residuals, statistics or covariance, as a starting value needs.
    bool coefficientsOnly = false;
    // The rows were not screened for NA: the caller left the test to the
    // moment pass. Without weights or instruments every column enters the
    // moment matrix, and a value that is NA or infinite leaves its diagonal
    // moment not finite; then the estimation stops before anything is
    // written, with no error pending and missingFound set, and the caller
    // removes the missing observations and estimates again.
    bool rowsUnscreened = false;
};

// What one linear estimation leaves: the engine copies it into its results.
struct LinearEstimationResults {
    std::vector<double> coefficients;    // one per estimated regressor
    std::vector<int> keptRegressors;     // 0-based input positions of the estimated regressors
    std::vector<int> droppedRegressors;  // type 11: the input positions left out, ascending
    std::vector<int> droppedInstruments; // two-stage: collinear instruments left out (C is p)
    // The coefficient covariance of order k = coefficients.size(), its lower
    // triangle packed by columns as a sym stores it.
    std::vector<double> covariance;
    std::vector<double> residuals; // n unweighted residuals y - Xb, unless stored elsewhere
    SummaryStatistics statistics;  // the primary summary statistics
    SummaryStatistics unweightedStatistics; // weighted estimations: from y - Xb; else all NA
    int lagTruncation = -1;                 // Newey-West: L; otherwise -1
    vstring covarianceNote;                 // the note line of White or Newey-West, else empty
    bool missingFound = false; // rowsUnscreened: a moment was not finite (no error pending)
};

// The linear estimation of Parts LS and TSLS: one moment matrix of the
// (weighted, for TSLS projected) regressors and the dependent variable,
// Cholesky with the pivot-ratio test, b = (X'WX)^-1 X'Wy, one refinement step
// with the residuals and X'We summed in double-double (about 106 bits),
// residuals and their sums of squares in double-double, the summary
// statistics of both passes and the covariance chosen. False with the error
// pending: 29 "Insufficient number of observations" with fewer observations
// than regressors, or for White and Newey-West with no more observations than
// regressors (type 11: than those it keeps), decided before any work;
// 15 "Near singular matrix" when a pivot ratio falls below 1e-11
// (type 11 drops such regressors at 1e-9 instead, and fails only when none
// would be left), 76 when a two-stage estimation has fewer instruments (C
// included) than regressors, 265 when a moment is NA, 16 when a column is not
// n long (the residual storage included), 500 for no regressors, no
// observations, two-stage without instruments or Newey-West with weights;
// 500 too for unscreened rows with weights or instruments. Unscreened rows
// whose moments are not finite: false with no error and missingFound set.
// Results are complete only on success.
[[nodiscard]] bool estimateLinear(const LinearEstimationInput &input,
                                  LinearEstimationResults &results);

// --- The kernels under estimateLinear, for the engine's other estimators ---

// The kernels of accumulateMomentMatrix for a panel of columns, each giving
// the same bits: by blocks (fastest where the processor holds 32 vector
// registers of eight doubles), by tiles (16 registers of four doubles) or
// product by product. The program takes the fastest for its processor;
// preferPanelKernel has the calls that follow take another, so that tests
// reach each on any processor (automatic: the processor's again).
enum class PanelKernel { automatic, blocks, tiles, products };
void preferPanelKernel(PanelKernel kernel);

// The packed lower triangle (by columns) of Z'Z, Z the columns with row t
// scaled by scale[t] when scale is not empty, summed over all n rows in blocks
// of column panels with several products in flight. Allocates only the result
// and a few panels; the columns must all be n long. Long columns are shared by
// up to threadLimit threads of the worker pool (0: all of them), each panel's
// sums added in panel order, so that the bits do not depend on the threads.
// Runs the busy-time pump between blocks: false after a user break (error 1),
// the sums then partial.
[[nodiscard]] bool accumulateMomentMatrix(std::span<const double *const> columns, std::int64_t n,
                                          std::span<const double> scale,
                                          std::vector<double> &packed, int threadLimit = 0);

// The residuals y - Xb of n rows, each formed in double-double and rounded
// to double as estimateLinear forms them (times the row's weight first, where
// weights are given), into residuals (n values); returns the sum of their
// squares before rounding. The columns of x, y, the weights and residuals
// must all be n long.
double linearResiduals(std::span<const double> y, std::span<const std::span<const double>> x,
                       std::span<const double> b, std::span<const double> weights,
                       std::span<double> residuals);

} // namespace zolvin
