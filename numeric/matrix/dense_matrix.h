// dense_matrix.h: a small dense work matrix of doubles outside the object store, in the program's
// column-major order with (column, row) access, and the few products the multivariate estimators
// build their matrices with.
#pragma once

#include <cstddef>
#include <vector>

namespace zolvin {

class Matrix;

// Scratch space for the matrices of an estimator's formulas (companion and moving-average
// matrices, covariances of their derivatives): plain values, no name, no NA rules, sized by the
// caller. Element (column, row) lies at column x rows + row, as in a Matrix.
struct DenseMatrix {
    DenseMatrix() = default;
    DenseMatrix(int columnCount, int rowCount)
        : columns(columnCount), rows(rowCount),
          values(static_cast<std::size_t>(columnCount) * static_cast<std::size_t>(rowCount), 0.0)
    {
    }
    double &operator()(int column, int row)
    {
        return values[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(row)];
    }
    double operator()(int column, int row) const
    {
        return values[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(row)];
    }

    int columns = 0;            // >= 0
    int rows = 0;               // >= 0
    std::vector<double> values; // columns x rows, column after column
};

// The n x n identity.
DenseMatrix denseIdentity(int n);
// a b, or a'b with transposeA; the inner sums in order of the inner index, a
// term whose factor from b is 0 left out. The shapes must agree.
DenseMatrix denseProduct(const DenseMatrix &a, const DenseMatrix &b, bool transposeA = false);
// a'.
DenseMatrix denseTranspose(const DenseMatrix &a);
// The Kronecker product a (x) b: element (ja b.columns + jb, ia b.rows + ib)
// is a(ja, ia) b(jb, ib).
DenseMatrix denseKronecker(const DenseMatrix &a, const DenseMatrix &b);
// The values of a matrix object.
DenseMatrix denseFromMatrix(const Matrix &m);
// The values into the target, resized to their shape; the target keeps its
// old values when the resize fails (error 4 pending).
void storeDense(const DenseMatrix &dense, Matrix &target);

} // namespace zolvin
