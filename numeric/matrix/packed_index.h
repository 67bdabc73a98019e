// packed_index.h: where an element lies in a lower triangle packed column after column, the
// storage of every sym, of the moment matrices the estimators form and of their Cholesky factors.
#pragma once

#include <cstdint>

namespace zolvin {

// n(n+1)/2, the elements of a packed triangle of order n; -1 (refused) for a negative order.
constexpr std::int64_t packedCount(int n)
{
    return n < 0 ? -1 : static_cast<std::int64_t>(n) * (n + 1) / 2;
}

// The position of (row, col), row >= col, in a lower triangle of order n
// packed by columns: col x n + row - col(col + 1)/2.
constexpr std::int64_t packedIndex(int row, int col, int n)
{
    return static_cast<std::int64_t>(col) * n + row -
           static_cast<std::int64_t>(col) * (col + 1) / 2;
}

// The position of the symmetric element (a, b), either order of the indices.
constexpr std::int64_t symmetricPackedIndex(int a, int b, int n)
{
    return a >= b ? packedIndex(a, b, n) : packedIndex(b, a, n);
}

} // namespace zolvin
