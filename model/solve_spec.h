// solve_spec.h: `SolveSpec`, every setting of a model solve, and the option list of SOLVE and
// SOLVEOPT that changes it.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <span>

namespace zolvin {

// Solution algorithms of `SolveSpec::solverCode`.
enum SolverCodeKind : int {
    solverGaussSeidel = 0,
    solverNewton = 1,
    solverSteepestDescent = 2,
    solverBroydenNoMixing = 3,
    solverBroydenFullMixing = 4,
    solverBroydenHalfMixing = 5,
};

// Positions in the tracking grid: row (active, alternate, deviations) times
// three, plus the column (mean, standard deviation, bounds).
inline constexpr int trackRowActive = 0;
inline constexpr int trackRowAlternate = 3;
inline constexpr int trackRowDeviations = 6;
inline constexpr int trackMean = 0;
inline constexpr int trackStdDev = 1;
inline constexpr int trackBounds = 2;
inline constexpr int trackGridSize = 9;

// The settings of a model solve: a plain record owned by its model, read by
// the solver and the solve driver, written by the option list, the solve
// property sheet and the model's record. Flags are 0 or 1.
struct SolveSpec {
    int stochastic = 0;        // 1 stochastic simulation, 0 deterministic
    vstring sampleText;        // solution sample; empty: the workfile's current sample
    double convergence = 1e-8; // solver tolerance, 1e-15 <= x < 0.2
    int maxIterations = 5000;  // per block and period; > 0
    int stopOnMissing = 1;     // the solver stops on missing data
    int startFromActuals = 1;  // a period starts from actuals (1) or the previous solution (0)
    int dynamic = 1;           // 1 dynamic, 0 static
    int extendedSearch = 0;    // the solver's extended search
    int interactions = 1;      // 0: fit, every equation at actual values
    int ignoreArma = 0;        // structural solution: ARMA terms ignored
    int solverCode = solverGaussSeidel;                                  // SolverCodeKind
    std::array<int, trackGridSize> trackGrid{1, 0, 0, 0, 0, 0, 0, 0, 0}; // row by row
    int detailedMessages = 0;          // iteration counts by block in the log
    int trackAll = 1;                  // every endogenous variable gets solution series
    vstring tracedList;                // blank-separated names
    vstring trackedList;               // blank-separated names (used when trackAll is 0)
    vstring innovationSampleText;      // estimation sample of the innovation covariance
    double tailProbability = 0.05;     // 1 minus the two-sided interval level, in (0, 1)
    int boundsFromAllDraws = 0;        // 1 all draws, 0 the reduced-memory estimator
    int repetitions = 1000;            // requested successful repetitions; > 0
    double failureFraction = 0.02;     // failed repetitions allowed before halting
    int diagonalCovariance = 0;        // no cross-equation innovation correlation
    int scaleVariances = 1;            // scale to the equations' innovation standard deviations
    int coefficientUncertainty = 0;    // draw coefficients of linked equations too
    double covarianceMultiplier = 1.0; // factor on the innovation covariance
    int roundResults = 1;              // round deterministic results to roundDigits digits
    int roundDigits = 7;               // significant digits
    int zeroSmall = 1;                 // results below zeroThreshold become 0
    double zeroThreshold = 1e-7;       // 1e-150 < x < 0.1
    int solveBothDirections = 1;       // forward solutions alternate their direction (not stored)
    int terminalCondition = 0;         // 0 user, 1 level, 2 difference, 3 growth (not stored)
    int initExcludedFromActuals = 1;   // excluded variables start from their actual values

    // Copies every field into the target; a new record when none is given
    // (owned by the caller). Answers the target.
    SolveSpec *copy(SolveSpec *target = nullptr) const;
    // digits = roundDigits when roundResults is on, else -1; threshold =
    // zeroThreshold when zeroSmall is on, else 1e-150. Nonzero when either is on.
    int roundingSettings(int &digits, double &threshold) const;

    // SOLVE's and SOLVEOPT's option list: each non-empty option (upper-cased
    // by the command layer) in order while no error is pending; KEY=VALUE by
    // the key's first letter (A B C D E G I M N O R S T Z; other keys are
    // ignored), a bare option by its first letter (D T F E N S; others
    // ignored). Then, without error, the A and S options' effect on the
    // stochastic flag and the tracking grid. Errors: 294 for C outside
    // [1e-15, 0.2), 295 for M not a positive integer, 854 "Bad solve option"
    // (detail: the option) for any other bad value. The first error stops
    // the list; options examined before it keep their effect and the A and S
    // effects are not applied. False on error.
    bool applyOptions(std::span<const vstring> options);
};

} // namespace zolvin
