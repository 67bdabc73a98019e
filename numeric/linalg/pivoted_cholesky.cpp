// pivoted_cholesky.cpp: the Cholesky factorisation with the pivot-ratio test, in double and long
// double, its substitutions, and the least-squares factor built on them.
#include "numeric/linalg/pivoted_cholesky.h"

#include "core/app/shell_services.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// The factorisation of factorPivotRatioCholesky; Dropping tells whether
// failing columns are skipped (dropped is then not null), so that the plain
// factorisation's inner loops carry no test of the flags.
template <typename Real, bool Dropping>
int factorColumns(Real *a, int n, int first, double tolerance, char *dropped, double *smallestRatio)
{
    auto isKept = [&](int column) { return !Dropping || !dropped[column]; };
    // Packed storage holds one triangle, so every use here keeps row >= col.
    auto l = [&](int row, int col) -> Real & { return a[packedIndex(row, col, n)]; };
    // Only squares are taken off a diagonal, so no ratio exceeds 1. The value stays 1 if no column
    // passes the test.
    if (smallestRatio)
        *smallestRatio = 1.0;
    int kept = 0;
    for (int j = first; j < n; ++j) {
        if (pumpAndCheckBreak() != 0)
            return -1;
        // A column the caller flagged is dropped already.
        if (Dropping && dropped[j])
            continue;
        // 1. What is left of the diagonal after the kept columns before it.
        const Real diagonal = l(j, j);
        // Columns before j already hold L, while column j still holds the matrix. For the matrix
        // [4 2; 2 5], column 0 gives pivot 2 and l(1, 0) = 1. Column 1 then has h = 5 - 1 = 4,
        // ratio 4 / 5 = 0.8 and pivot 2.
        Real h = diagonal;
        for (int q = first; q < j; ++q)
            if (isKept(q))
                h -= l(j, q) * l(j, q);
        // 2. The pivot-ratio test against the original diagonal, still in
        // place; a ratio that is no number (the column's earlier entries
        // overflowed) fails too.
        const bool usable = diagonal > Real(0) && std::isfinite(diagonal);
        const Real ratio = usable ? h / diagonal : Real(0);
        // The test of usable is needed beside the ratio: with a tolerance of 0 the substitute
        // ratio 0 would pass.
        if (!usable || !(ratio >= tolerance)) {
            // The index counts from column 0 of the whole matrix, not from first. Columns before j
            // are already overwritten by L, and column j and those after it are still the matrix.
            if (!Dropping)
                return j;
            // The entries of column j from the diagonal down stay those of the matrix, not of L,
            // so every later reader of the factor must go by the flag.
            dropped[j] = 1;
            continue;
        }
        ++kept;
        if (smallestRatio)
            *smallestRatio = std::min(*smallestRatio, static_cast<double>(ratio));
        // 3. Column j of L over column j of the matrix.
        const Real pivot = std::sqrt(h);
        l(j, j) = pivot;
        for (int i = j + 1; i < n; ++i) {
            Real sum = l(i, j);
            for (int q = first; q < j; ++q)
                if (isKept(q))
                    sum -= l(j, q) * l(i, q);
            l(i, j) = sum / pivot;
        }
    }
    // When dropping, a failed column is not an error unless none is left; then the last index is
    // reported. An empty range gives -1, which is also the result of a break.
    return Dropping && kept == 0 && n > first ? n - 1 : -1;
}

} // namespace

template <typename Real>
int factorPivotRatioCholesky(Real *a, int n, int first, double tolerance, char *dropped,
                             double *smallestRatio)
{
    if (dropped)
        return factorColumns<Real, true>(a, n, first, tolerance, dropped, smallestRatio);
    return factorColumns<Real, false>(a, n, first, tolerance, nullptr, smallestRatio);
}

// Solves L z = b in place. b has n - first entries, and b[0] belongs to row first, whereas dropped
// is indexed by the whole matrix. With L = [2 0; 1 2], b = (2, 5) becomes z = (1, (5 - 1) / 2) =
// (1, 2).
template <typename Factor, typename Real>
void forwardSubstitute(const Factor *l, int n, int first, const char *dropped, Real *b)
{
    auto factor = [&](int i, int q) { return l[packedIndex(first + i, first + q, n)]; };
    auto isKept = [&](int i) { return !dropped || !dropped[first + i]; };
    const int m = n - first;
    for (int i = 0; i < m; ++i) {
        if (!isKept(i)) {
            // This zero becomes the coefficient of the dropped column, because the back
            // substitution leaves such entries as they are.
            b[i] = Real(0);
            continue;
        }
        Real sum = b[i];
        for (int q = 0; q < i; ++q)
            if (isKept(q))
                sum -= factor(i, q) * b[q];
        b[i] = sum / factor(i, i);
    }
}

// Solves L' x = b in place, from the last row up, reading L' as the columns of L. The z = (1, 2)
// of the example above gives x1 = 2 / 2 = 1, then x0 = (1 - 1 * 1) / 2 = 0.
template <typename Factor, typename Real>
void backSubstitute(const Factor *l, int n, int first, const char *dropped, Real *b)
{
    auto factor = [&](int i, int q) { return l[packedIndex(first + i, first + q, n)]; };
    auto isKept = [&](int i) { return !dropped || !dropped[first + i]; };
    const int m = n - first;
    for (int i = m - 1; i >= 0; --i) {
        if (!isKept(i))
            continue;
        Real sum = b[i];
        for (int q = i + 1; q < m; ++q)
            if (isKept(q))
                sum -= factor(q, i) * b[q];
        b[i] = sum / factor(i, i);
    }
}

// The templates are defined in this source file, so other files can link only to the combinations
// instantiated here; a new pair of types needs its own line.
template int factorPivotRatioCholesky<double>(double *, int, int, double, char *, double *);
template int factorPivotRatioCholesky<long double>(long double *, int, int, double, char *,
                                                   double *);
template void forwardSubstitute<double, double>(const double *, int, int, const char *, double *);
template void forwardSubstitute<double, long double>(const double *, int, int, const char *,
                                                     long double *);
template void forwardSubstitute<long double, long double>(const long double *, int, int,
                                                          const char *, long double *);
template void backSubstitute<double, double>(const double *, int, int, const char *, double *);
template void backSubstitute<double, long double>(const double *, int, int, const char *,
                                                  long double *);
template void backSubstitute<long double, long double>(const long double *, int, int, const char *,
                                                       long double *);

namespace {

// PivotedCholesky::factorize over moments of either precision.
template <typename Moment>
int factorizeMoments(PivotedCholesky &made, const std::vector<Moment> &packed, int m,
                     double tolerance, bool drop, const std::vector<char> *alreadyDropped)
{
    made.order = m;
    made.factor.assign(packed.begin(), packed.end());
    // Earlier flags count only when dropping is allowed, and there must be m of them, since the
    // factorisation reads one for each column.
    if (drop && alreadyDropped)
        made.dropped = *alreadyDropped;
    else
        made.dropped.assign(static_cast<std::size_t>(m), 0);
    made.smallestRatio = 1.0;
    // Without drop the flags are withheld, so the first failing column ends the factorisation and
    // its index is returned, while dropped stays all zero.
    return factorPivotRatioCholesky(made.factor.data(), m, 0, tolerance,
                                    drop ? made.dropped.data() : nullptr, &made.smallestRatio);
}

} // namespace

int PivotedCholesky::factorize(const std::vector<double> &packed, int m, double tolerance,
                               bool drop, const std::vector<char> *alreadyDropped)
{
    return factorizeMoments(*this, packed, m, tolerance, drop, alreadyDropped);
}

int PivotedCholesky::factorizeExtended(const std::vector<long double> &packed, int m,
                                       double tolerance, bool drop,
                                       const std::vector<char> *alreadyDropped)
{
    return factorizeMoments(*this, packed, m, tolerance, drop, alreadyDropped);
}

// b needs order entries and is overwritten by the solution, with 0 at each dropped column.
void PivotedCholesky::solve(std::vector<long double> &b) const
{
    forwardSubstitute(factor.data(), order, 0, dropped.data(), b.data());
    backSubstitute(factor.data(), order, 0, dropped.data(), b.data());
}

// The result is packed in the order of the kept columns, not of the full matrix. With column 1 of
// three dropped, it has 3 entries and its index 1 stands for column 2.
std::vector<double> PivotedCholesky::inverse() const
{
    std::vector<int> kept;
    for (int j = 0; j < order; ++j)
        if (!dropped[j])
            kept.push_back(j);
    const int r = static_cast<int>(kept.size());
    // T = L^-1 over the kept columns, lower triangular, column by column.
    std::vector<long double> t(static_cast<std::size_t>(r) * r, 0.0L);
    // kept is ascending, so row >= col here also holds for the original indices and the lookup
    // stays in the stored triangle.
    auto l = [&](int row, int col) { return factor[packedIndex(kept[row], kept[col], order)]; };
    for (int col = 0; col < r; ++col) {
        t[col * r + col] = 1.0L / l(col, col);
        for (int row = col + 1; row < r; ++row) {
            // Starts from 0 because the right-hand side is a column of the identity, which is 0
            // below its diagonal.
            long double sum = 0.0L;
            for (int q = col; q < row; ++q)
                sum -= l(row, q) * t[q * r + col];
            t[row * r + col] = sum / l(row, row);
        }
    }
    // (L L')^-1 = T' T.
    std::vector<double> inverse(static_cast<std::size_t>(r) * (r + 1) / 2);
    for (int col = 0; col < r; ++col)
        for (int row = col; row < r; ++row) {
            // T is zero above its diagonal, so the sum can start at q = row. L = [2 0; 1 2] gives
            // T = [0.5 0; -0.25 0.5], and element (0, 0) is 0.25 + 0.0625 = 0.3125, which is 5 /
            // 16 as for the inverse of [4 2; 2 5].
            long double sum = 0.0L;
            for (int q = row; q < r; ++q)
                sum += t[q * r + row] * t[q * r + col];
            inverse[packedIndex(row, col, r)] = static_cast<double>(sum);
        }
    return inverse;
}

int PivotedCholesky::keptCount() const
{
    return static_cast<int>(std::count(dropped.begin(), dropped.end(), 0));
}

} // namespace zolvin
