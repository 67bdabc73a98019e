// var_estimates.h: `VarSpecification` and `VarEstimates`, the two records a VAR is made of
// besides its settings, and `VarEstimationOutcome`, what one estimation hands back to the VAR.
#pragma once

#include "core/text/command.h"
#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zolvin {

class Matrix;
class TriangularMatrix;

// Header lines kept for the estimation output.
inline constexpr int varHeaderLineSlots = 5;

// The settings of a VEC's estimation of its relations that the EC options
// give: they travel with the specification estimated and reach the VAR's
// cointegration settings only with a successful outcome.
struct VecEstimationSettings {
    int restrict = 0;         // 1: impose the VAR's cointegration restriction text
    int maxIterations = 0;    // iteration limit of restricted estimation, >= 1
    double convergence = 0.0; // convergence criterion, > 0
    // The restriction text given with the specification (the specification
    // sheet's), whole; none: the VAR's holds. With a successful outcome it
    // replaces the VAR's.
    std::optional<std::string> restrictionText;
};

// What a VAR is asked to estimate: the texts and counts the user gives. An
// estimation works on its own copy, so that a specification that fails to
// estimate never reaches the VAR.
struct VarSpecification {
    int kind = 0;           // 0 VAR, 1 VEC
    command endogenousText; // endogenous list as typed (after a success: as parsed)
    command exogenousText;  // exogenous regressors; "C" for a new VAR
    command sampleText;     // estimation sample
    command lagText;        // lag pairs; "1 2" for a new VAR
    int cointCount = 1;     // VEC: cointegrating equations
    int trendCase = 0;      // VEC: deterministic-trend case code
    // VEC: the relation settings given with this specification; none: the
    // VAR's cointegration settings hold. The VAR's own specification never
    // holds any (they live in its `JohansenSpec`).
    std::optional<VecEstimationSettings> vecSettings;
};

// The results of a VAR's last successful estimation. The estimation worker
// fills a record of its own; the VAR takes it whole
// (`VAR::acceptEstimation`), the only way results change after an
// estimation. Owns its matrices.
struct VarEstimates {
    VarEstimates();
    ~VarEstimates();
    VarEstimates(VarEstimates &&) noexcept;
    VarEstimates &operator=(VarEstimates &&) noexcept;
    VarEstimates(const VarEstimates &) = delete;
    VarEstimates &operator=(const VarEstimates &) = delete;

    std::unique_ptr<Matrix> coefficients;                 // k rows x n columns
    std::unique_ptr<Matrix> coefficientSE;                // same shape
    std::unique_ptr<Matrix> equationSums;                 // 3 rows x n: sum y, sum y^2, SSR
    command dependentNames;                               // one word per equation
    command regressorNames;                               // in coefficient-row order
    std::unique_ptr<TriangularMatrix> residualCovariance; // n x n, divided by T - k
    int coefficientCount = 0;                             // k
    int equationCount = 0;                                // n
    int observationCount = 0;                             // T, meaningful when estimated
    std::int64_t estimatedAt = 0;                         // seconds of the last estimation
    int headerLineCount = 3;                              // header lines in use, 0 .. 5
    std::array<vstring, varHeaderLineSlots> headerLines;
    std::unique_ptr<TriangularMatrix> inverseMoments; // (X'X)^-1, order k
    int lagCount = 0;                                 // L, lags in the expanded list
    int maxLag = 0;                                   // p, the largest lag
};

// A VEC's estimate of its cointegrating relations, which the cointegration
// services make while the estimation worker runs; the VAR takes it with the
// rest of the outcome (its relation matrices and its cointegration settings'
// outcome words). Owns its matrices.
struct VecRelationEstimates {
    VecRelationEstimates();
    ~VecRelationEstimates();
    VecRelationEstimates(const VecRelationEstimates &) = delete;
    VecRelationEstimates &operator=(const VecRelationEstimates &) = delete;

    std::unique_ptr<Matrix> cointVectors;           // r columns: relation rows, then terms
    std::unique_ptr<Matrix> cointVectorSE;          // same shape; 0 for the terms
    std::unique_ptr<Matrix> adjustmentCoefficients; // alpha, r columns x n rows
    std::unique_ptr<Matrix> adjustmentStdErrors;    // same shape
    int converged = 0;                              // 1 when the estimation converged
    int identified = 0;                             // 1 when the restrictions identify
    int iterations = 0;                             // iterations used
    int degreesOfFreedom = -1;                      // of the LR test; -1 none
    double lrStatistic = 0.0;                       // NA none
    double logLikelihood = 0.0;                     // NA none
};

// What one estimation hands back: on success the results and the
// specification they were made with (the endogenous text as parsed) and, for
// a VEC, the names of its levels list and the estimate of its relations; on
// failure no results (the error then pending). Until the VAR takes it nothing
// of the VAR has changed.
struct VarEstimationOutcome {
    VarSpecification specification;
    std::unique_ptr<VarEstimates> results;           // null: the estimation failed
    command levelsNames;                             // VEC: members of the levels list
    std::unique_ptr<VecRelationEstimates> relations; // VEC: its relations; null otherwise
};

} // namespace zolvin
