// refined_solve.cpp: least squares from a moment matrix with the long double pivot-ratio factor
// and iterative refinement.
#include "numeric/linalg/refined_solve.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/packed_index.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zolvin {

namespace {

// The regressors' diagonal block of the packed moments, packed of order k.
template <typename Moment>
std::vector<Moment> regressorBlock(const MomentSolveRequest &request,
                                   const std::vector<Moment> &moments)
{
    // The block is indexed with order k and the moments with request.order, so the two offsets
    // differ for the same element. With first = 1 and order = 3, block element (1, 0) comes from
    // moment (2, 1). Only row >= col is visited, the half that is stored.
    const int k = request.k;
    std::vector<Moment> block(static_cast<std::size_t>(k) * (k + 1) / 2);
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            block[packedIndex(row, col, k)] =
                moments[packedIndex(request.first + row, request.first + col, request.order)];
    return block;
}

// The cross products of one right-hand side's column with the regressors.
template <typename Moment>
std::vector<long double> crossProducts(const MomentSolveRequest &request,
                                       const std::vector<Moment> &moments, int column)
{
    std::vector<long double> cross(static_cast<std::size_t>(request.k));
    // A right-hand side may lie before or after the regressors, so (column, first + j) can fall on
    // either side of the diagonal, unlike the pairs in regressorBlock.
    for (int j = 0; j < request.k; ++j)
        cross[j] = moments[symmetricPackedIndex(column, request.first + j, request.order)];
    return cross;
}

// Steps 1 and 2 of solveRefined over moments of either precision.
template <typename Moment>
bool factorAndSolve(const MomentSolveRequest &request, const std::vector<Moment> &moments,
                    MomentSolution &solution)
{
    // 1. The factor of X'WX with the pivot-ratio test; an NA would pass the
    //    test off the diagonal and spread NaN through the factor.
    const std::vector<Moment> block = regressorBlock(request, moments);
    // One infinite or NaN element is enough to refuse the block, even in a column that
    // alreadyDropped names. The cross products are not part of this test.
    if (std::any_of(block.begin(), block.end(),
                    [](Moment value) { return !std::isfinite(value); })) {
        setErrorCode(errNaInMatrix);
        return false;
    }
    const std::vector<char> *alreadyDropped = request.drop ? request.alreadyDropped : nullptr;
    // The branch is chosen at compile time because each factorisation method takes a vector of one
    // element type only.
    if constexpr (std::is_same_v<Moment, double>)
        solution.failedColumn = solution.factor.factorize(block, request.k, request.tolerance,
                                                          request.drop, alreadyDropped);
    else
        solution.failedColumn = solution.factor.factorizeExtended(
            block, request.k, request.tolerance, request.drop, alreadyDropped);
    // The factorisation answers -1 after a user break as well as on success, so the error state
    // has to be read before failedColumn.
    if (errorPending())
        return false;
    if (solution.failedColumn >= 0)
        return true;
    // 2. Each b = (X'WX)^-1 X'Wy from the moments.
    for (const int column : request.rightHandSides) {
        // The cross products are stored first and then overwritten in place by their solution; one
        // factor serves every right-hand side.
        solution.solutions.push_back(crossProducts(request, moments, column));
        solution.factor.solve(solution.solutions.back());
    }
    return true;
}

} // namespace

bool solveRefined(const MomentSolveRequest &request, MomentSolution &solution)
{
    solution.solutions.clear();
    solution.failedColumn = -1;
    if (errorPending())
        return false;
    // wideMoments wins when both are set. Without it moments is dereferenced, so the caller must
    // supply one of the two.
    const bool solved = request.wideMoments
                            ? factorAndSolve(request, *request.wideMoments, solution)
                            : factorAndSolve(request, *request.moments, solution);
    if (!solved || solution.failedColumn >= 0)
        return solved;
    if (!request.residual)
        return true;
    // 3. The refinement steps against the data.
    if (request.start == RefinementStartKind::nearestDouble)
        for (std::vector<long double> &b : solution.solutions)
            for (long double &value : b)
                value = static_cast<double>(value);
    for (int step = 0; step < request.steps; ++step) {
        // Built anew for each step, because the residual callback is promised zeros on entry.
        std::vector<std::vector<long double>> corrections(
            solution.solutions.size(),
            std::vector<long double>(static_cast<std::size_t>(request.k)));
        if (!request.residual(solution.solutions, corrections))
            return false;
        for (std::size_t i = 0; i < corrections.size(); ++i) {
            // The factor turns the residual side into a correction. With one regressor, X'WX = 4,
            // X'Wy = 12 and b = 2.9, the residual is 0.4, the correction 0.1 and b becomes 3.
            // Dropped regressors get a correction of 0.
            solution.factor.solve(corrections[i]);
            for (int j = 0; j < request.k; ++j)
                solution.solutions[i][j] += corrections[i][j];
        }
    }
    return true;
}

bool solveFirstOnOthers(const double *packedMoments, int order, double tolerance,
                        std::vector<double> &coefficients, int &failedColumn)
{
    failedColumn = -1;
    const int k = order - 1;
    // The length is order (order + 1) / 2 written in k: order 3 gives k = 2 and 3 * 4 / 2 = 6
    // elements.
    const std::vector<double> packed(packedMoments,
                                     packedMoments + std::size_t(k + 1) * (k + 2) / 2);
    // The request only refers to this array and to packed, so both must outlive the solve.
    const int dependent[] = {0};
    MomentSolveRequest request;
    request.moments = &packed;
    request.order = order;
    request.first = 1;
    request.k = k;
    request.rightHandSides = dependent;
    request.tolerance = tolerance;
    MomentSolution solution;
    if (!solveRefined(request, solution))
        return false;
    failedColumn = solution.failedColumn;
    // Coefficients are left untouched on either failure; failedColumn counts from the first
    // regressor, so 0 means column 1 of the moments.
    if (failedColumn >= 0)
        return false;
    coefficients.assign(solution.solutions[0].begin(), solution.solutions[0].end());
    return true;
}

} // namespace zolvin
