// pivoted_cholesky.h: the program's Cholesky factorisation with the pivot-ratio test over a
// packed lower triangle, its forward and back substitution, and `PivotedCholesky`, the factor in
// long double that the least-squares estimators solve and invert with.
#pragma once

#include "numeric/matrix/packed_index.h"

#include <vector>

namespace zolvin {

// Factors the block of rows and columns first..n-1 of the packed sym a of
// order n into L L' in place, column by column; columns before first are left
// alone. For each column j of the block:
//   1. h = a(j, j) less the squares L(j, q)^2 of the kept columns q before it;
//   2. the pivot-ratio test: the column fails when its diagonal is not a
//      positive finite number or when h / a(j, j) is not at least tolerance
//      (a ratio that is no number included);
//   3. a kept column becomes L(j, j) = sqrt(h) and, below it,
//      L(i, j) = (a(i, j) - sum of L(j, q) L(i, q)) / L(j, j).
// Without dropped (null) the first failing column stops the factorisation
// and is answered: columns before it hold L, the others are unchanged. With
// dropped (n flags; a column of the block the caller flagged counts as
// dropped already) a failing column is flagged and left as it was, and the
// later columns skip it, so that the kept columns hold the factor of the sym
// without the dropped rows and columns; the answer is then -1, or n - 1 when
// every column of the block is dropped. smallestRatio, when given, receives
// the smallest h / a(j, j) of the kept columns (1 when none). -1 on success.
// The busy-time pump runs before each column: -1 with the error pending while
// one is pending or after a user break (error 1), the factor then partial.
// Sets no error itself.
//
// Real is the type the elements are stored and summed in: double for a sym,
// whose factor lives in its own storage (what the matrix language, the
// optimiser and the sym's solve, inverse and determinant read), and long
// double for the least-squares estimators, whose coefficients and standard
// errors keep the digits of the NIST linear floors only with the factor
// formed and kept in the wider type. Defined for these two types.
template <typename Real>
int factorPivotRatioCholesky(Real *a, int n, int first, double tolerance, char *dropped,
                             double *smallestRatio);

// Forward substitution L z = b in place, L the factor of the block
// first..n-1 of the packed l (order n); b holds n - first values, element i
// standing for row first + i. Rows flagged in dropped (null: none) answer 0
// and are skipped. Sums are formed in Real: double, or long double (over a
// double or long double factor).
template <typename Factor, typename Real>
void forwardSubstitute(const Factor *l, int n, int first, const char *dropped, Real *b);

// Back substitution L' x = z in place over the same block, b holding z on
// entry and x on return; dropped rows are left as they are.
template <typename Factor, typename Real>
void backSubstitute(const Factor *l, int n, int first, const char *dropped, Real *b);

// The pivot-ratio Cholesky factor of a moment matrix in long double, as the
// least-squares estimators use it: with drop false the first column whose
// remaining share of its diagonal falls below the tolerance (or whose
// diagonal is not positive) stops the factorisation; with drop true such
// columns are marked dropped and skipped. The smallest ratio of the kept
// columns is recorded for the refinement rule of the estimators.
struct PivotedCholesky {
    int order = 0;
    std::vector<long double> factor; // packed, order m; rows and columns of dropped ones unused
    std::vector<char> dropped;       // one flag per column
    double smallestRatio = 1.0;      // smallest pivot ratio of the kept columns

    // Factors A, packed of order m. -1 on success, else the failing column
    // (drop false) or, with drop, the last column when every column would be
    // dropped. With drop, alreadyDropped (m flags) names columns left out
    // before any test. Sets no error; -1 with error 1 pending after a user break.
    int factorize(const std::vector<double> &packed, int m, double tolerance, bool drop,
                  const std::vector<char> *alreadyDropped = nullptr);
    // As factorize, from moments summed and kept in long double.
    int factorizeExtended(const std::vector<long double> &packed, int m, double tolerance,
                          bool drop, const std::vector<char> *alreadyDropped = nullptr);
    // Solves A x = b in place over the kept columns (dropped ones answer 0).
    void solve(std::vector<long double> &b) const;
    // The inverse of A over the kept columns, packed, of order kept count.
    std::vector<double> inverse() const;
    // The number of kept columns.
    int keptCount() const;
};

} // namespace zolvin
