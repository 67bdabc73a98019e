// refined_solve.h: least squares from a moment matrix, the one solve the linear estimators share:
// the regressors' block factored in long double with the pivot-ratio test, every right-hand side
// solved from that factor, and iterative refinement against the data where the caller has them.
#pragma once

#include "numeric/linalg/pivoted_cholesky.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

// One refinement step's right-hand sides: given the solutions as they stand (one vector of k
// values per right-hand side, the dropped regressors' entries 0), sets each correction (k values,
// zero on entry) to X'W(y - X b) summed from the data in the caller's precision, the part of
// X'Wy that the solution does not yet explain. False with the error pending (a user break).
using RefinementResidual = std::function<bool(std::span<const std::vector<long double>> solutions,
                                              std::vector<std::vector<long double>> &corrections)>;

// Where a refinement step starts: from the solve's long double values, or from the doubles
// nearest them (the step then corrects that rounding too, as when the residuals are formed
// from coefficients in double).
enum class RefinementStartKind { solved, nearestDouble };

// The request: the packed moment matrix (lower triangle by columns, order `order`) of the
// regressors, the columns first .. first + k - 1, and of the right-hand sides, the columns in
// rightHandSides (each outside the regressors' block, before or after it).
struct MomentSolveRequest {
    const std::vector<double> *moments = nullptr; // packed, order `order`
    // In place of moments: sums formed and kept in long double (a recursion's window).
    const std::vector<long double> *wideMoments = nullptr;
    int order = 0;
    int first = 0;                       // the regressors' first column
    int k = 0;                           // the regressors' count
    std::span<const int> rightHandSides; // columns of the moments, one solution each
    double tolerance = 0.0;              // the pivot ratio (choleskyTolerance for the estimators)
    bool drop = false; // collinear regressors are dropped (their coefficients 0), not a failure
    const std::vector<char> *alreadyDropped = nullptr; // with drop: k flags set before the test
    RefinementResidual residual;                       // empty: no refinement
    RefinementStartKind start = RefinementStartKind::solved;
    int steps = 1; // refinement steps with a residual side (the estimators take one)
};

// What the solve leaves: the factor (for the coefficient covariance through its inverse), the
// solutions in request order and, when the factorisation failed, its column.
struct MomentSolution {
    PivotedCholesky factor;                          // of the regressors' block
    std::vector<std::vector<long double>> solutions; // k values per right-hand side
    int failedColumn = -1; // 0-based regressor whose pivot ratio fell below the tolerance, or -1
};

// Solves (X'WX) b_i = X'Wy_i for every right-hand side from the moments: the Cholesky factor of
// the regressors' block in long double with the pivot-ratio test, each b_i by forward and back
// substitution, then `steps` steps of iterative refinement b_i += (X'WX)^-1 r_i with the residual
// side r_i the caller forms from its data (RefinementResidual). The moments summed in double lose
// digits a regression far from the origin needs; the step, summed against the data in a wider
// precision, brings back those the factor can keep (the NIST linear floors of the least-squares
// estimators). The near-singular case is an answer, not an error: failedColumn names the
// regressor (without drop, or with drop when every regressor would be dropped) and the
// solutions are empty. False with the error pending: 265 when a moment of the regressors' block
// is NA, 1 after a user break, or an error pending on entry.
[[nodiscard]] bool solveRefined(const MomentSolveRequest &request, MomentSolution &solution);

// The regression of the first member on the others from packed moments of the order (the
// dependent first, then the k = order - 1 regressors), without refinement: the k coefficients.
// False with the error pending as `solveRefined`; false without an error when a pivot ratio
// falls below the tolerance (failedColumn names the regressor, else it is -1).
[[nodiscard]] bool solveFirstOnOthers(const double *packedMoments, int order, double tolerance,
                                      std::vector<double> &coefficients, int &failedColumn);

} // namespace zolvin
