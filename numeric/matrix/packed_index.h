// packed_index.h: where an element lies in a lower triangle packed column after column, the
// storage of every sym, of the moment matrices the estimators form and of their Cholesky factors.
#pragma once

#include <cstdint>

namespace zolvin {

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
