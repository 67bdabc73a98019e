// johansen.h: `Johansen`, the reduced-rank regression of the Johansen cointegration test (eigen
// solution, rank statistics, normalized relations), and the built-in critical values.
#pragma once

#include "numeric/matrix/vector.h"

namespace zolvin {

// Deterministic-term cases of the test, by the code the VAR keeps.
inline constexpr int johansenCaseC = 0; // constant outside the relations
inline constexpr int johansenCaseD = 1; // constant outside, trend inside
inline constexpr int johansenCaseE = 2; // constant and trend outside
inline constexpr int johansenCaseA = 3; // no deterministic terms
inline constexpr int johansenCaseB = 4; // constant inside the relations only
// Common trends the critical-value tables cover.
inline constexpr int johansenTableTrends = 11;

// The critical value of the trace (traceFlag 1) or maximum-eigenvalue (0)
// test at level 5 or 1 (percent) for trend case 0-4 and index = common trends
// minus one, as stored (single precision). NA for a case of 5 or more, an
// index outside 0 .. 10 or another level.
float johansenCriticalValue(int trendCase, int index, int level, int traceFlag);

// s, the order of the eigenproblem: k + 1 for cases B and D, else k.
int johansenAugmentedCount(int trendCase, int endogenousCount);

// The numbers of one Johansen test of k series over T included observations.
// The caller gives the data already aligned on the estimation sample: the
// differences D(y) (k columns), the members of the relations (y(-1), then
// the restricted deterministic terms; at least s columns) and the short-run
// terms (lagged differences, unrestricted deterministic terms, exogenous
// series; possibly no column), each with T rows. Owns its matrices only.
class Johansen {
public:
    explicit Johansen(int trendCase);

    // Steps of the reduced-rank regression: R0 and R1 are the residuals of the
    // differences and of the first s level members after least squares on the
    // short-run terms; S00 = R0'R0/T, S11 = R1'R1/T, S01 = R0'R1/T; the
    // eigenvalues (descending) of L^-1 S10 S00^-1 S01 L^-T with S11 = L L';
    // `beta` = L^-T V (each eigenvector's largest-magnitude element made
    // positive, the first on ties) so that beta' S11 beta = I; `alpha` = S01
    // beta. lagCount is L, the lags per series among the short-run terms.
    // Errors: 29 when T < k(L + 2) + 3; 15 when the short-run moments, S11
    // or S00 are near singular; 122 when the eigen iterations fail. False
    // with the error pending.
    [[nodiscard]] bool computeEigenvalues(const Matrix &dependent, const Matrix &levels,
                                          const Matrix &shortRun, int lagCount);
    // 3 columns, k + 1 rows: row i = k - 1 - r holds for the hypothesis of at
    // most r relations the maximum-eigenvalue statistic -T ln(1 - lambda_r),
    // the trace statistic and the log likelihood with k - i relations; row k
    // only the log likelihood with none, -T/2 (k + k ln 2 pi + ln det S00).
    void computeRankStatistics(Matrix &statistics) const;
    // The first r whose statistic lies below its critical value at the level
    // (a statistic equal to it is a rejection, an NA value none); k when
    // every hypothesis is rejected.
    int countCointegratingEquations(const Matrix &statistics, int level, int traceFlag) const;
    // The r relations normalized on the first r series (`normalizedBeta`,
    // s x r, identity on top), their adjustment coefficients by least squares
    // given beta, the residual covariance Omega, their standard errors with
    // divisor T - p (p = shortRunCount + r; 0 for the first r rows of beta)
    // and the log likelihood -T/2 (k (1 + ln 2 pi) + ln det Omega) (NA when
    // det Omega <= 0). Needs `computeEigenvalues`; r in 1 .. s - 1. Error 15
    // when the free block of the eigenvectors is near singular.
    [[nodiscard]] bool estimateNormalizedRelations(int r, double &logLikelihood);
    // The coefficients of the unrestricted deterministic terms in each
    // normalized relation (cases C, D, E: the trend in case E, then the
    // constant), chosen so that the relation has mean zero against them over
    // the sample: one row per term, r columns, in `relationDeterministics`.
    // levels as given to `computeEigenvalues`; nothing in cases A and B.
    [[nodiscard]] bool fitRelationDeterministics(const Matrix &levels);

    int trendCase;                         // 0-4, the case codes above
    int endogenousCount = 0;               // k
    int augmentedCount = 0;                // s
    int observationCount = 0;              // T
    int shortRunCount = 0;                 // m, columns of the short-run terms
    Matrix s00, s11, s01;                  // k x k, s x s, k x s moment matrices (divided by T)
    Vector eigenvalues;                    // s, descending
    Matrix beta;                           // s x s, columns in eigenvalue order
    Matrix alpha;                          // k x s
    Matrix normalizedBeta;                 // s x r
    Matrix normalizedAlpha;                // k x r
    Matrix normalizedBetaStdErrors;        // s x r
    Matrix normalizedAlphaStdErrors;       // k x r
    Matrix residualCovariance;             // k x k, Omega
    Matrix relationDeterministics;         // q x r
    double logDetResidualCovariance = 0.0; // ln det Omega, NA when det <= 0
};

} // namespace zolvin
