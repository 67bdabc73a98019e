// matrix_test_doubles.cpp: matrices, vectors and syms written as on paper.
#include "numeric/testing/matrix_test_doubles.h"

#include <algorithm>

namespace zolvin::matrix_testing {

// The first row sets the column count; later rows need at least that many values, and extra ones
// are ignored.
std::unique_ptr<Matrix> matrixFromRows(const std::vector<std::vector<double>> &rows)
{
    const int rowCount = static_cast<int>(rows.size());
    const int columnCount = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    // Matrix takes columns before rows: {{1, 2, 3}, {4, 5, 6}} makes Matrix(3, 2), with 4 at
    // column(0)[1].
    auto m = std::make_unique<Matrix>(columnCount, rowCount);
    for (int row = 0; row < rowCount; ++row)
        for (int col = 0; col < columnCount; ++col)
            m->column(col)[row] = rows[row][col];
    return m;
}

std::unique_ptr<Vector> vectorOf(const std::vector<double> &values, bool column)
{
    auto v = std::make_unique<Vector>(static_cast<int>(values.size()), 0, column);
    std::copy(values.begin(), values.end(), v->storage());
    return v;
}

std::unique_ptr<TriangularMatrix> symOf(int n, const std::vector<double> &packed)
{
    auto s = std::make_unique<TriangularMatrix>(n);
    // The packed length must match n, n(n + 1)/2 values: for n = 3, six, ordered (0,0), (1,0),
    // (2,0), (1,1), (2,1), (2,2).
    std::copy(packed.begin(), packed.end(), s->storage());
    return s;
}

double at(const Matrix &m, int row, int col)
{
    return m.column(col)[row];
}

} // namespace zolvin::matrix_testing
