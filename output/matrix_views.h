// matrix_views.h: the tables that show a matrix, vector, coef or sym: descriptive statistics of
// its columns and the covariance or correlation table of its columns.
#pragma once

#include "output/dense_table.h"

#include <memory>

namespace zolvin {

class BaseMatrix;
class TriangularMatrix;

// The covariance or correlation table of a matrix's columns (divisor n, rows
// with an NA left out): columns + 1 cells square, the corner empty, the
// column labels ("C1", "C2", ...) along row 0 and column 0, element
// (r - 1, c - 1) of the computed sym in cell (c, r). Titled "Correlation
// Matrix" or "Covariance Matrix". It owns the computed sym, and never
// changes its source.
class MatrixCovaTable : public DenseTable {
public:
    // Computes the sym of the source's columns and fills the table; on
    // failure (4) the error is pending and the table is empty.
    MatrixCovaTable(const BaseMatrix &source, bool correlation);
    ~MatrixCovaTable() override;
    MatrixCovaTable(const MatrixCovaTable &) = delete;
    MatrixCovaTable &operator=(const MatrixCovaTable &) = delete;

    // The computed covariance or correlation sym; null when it failed.
    const TriangularMatrix *moments() const { return moments_.get(); }

private:
    std::unique_ptr<TriangularMatrix> moments_; // the computed sym, owned
};

// The descriptive statistics of each column as a live table (it follows the
// current sample), titled with the object's name: the
// date and time of day in row 0, the headings "C1", "C2", ... in row 2, and in
// rows 3 to 17 mean, median, maximum, minimum, standard deviation (n - 1),
// skewness, kurtosis, Jarque-Bera and its probability (chi-square, 2 df), sum,
// sum of squared deviations and the count, NA skipped per column. A sym is
// summarised through its full square. A matrix without rows or columns keeps
// only its title (every row hidden). Null with the error pending on failure.
std::unique_ptr<DenseTable> makeMatrixStatisticsTable(const BaseMatrix &source);

// Installs the matrix views above as the numeric layer's view hook (the
// spreadsheet view answers error 950 until live spreadsheets exist).
void installMatrixViews();

} // namespace zolvin
