// cell_statistics.h: statistics of one series in every cell of a cell grid, in every cell of the
// sub-grid of selected dimensions and in every margin cell (counts, sums, means, variances,
// extremes, medians, quantiles, skewness and kurtosis).
#pragma once

#include <span>
#include <vector>

namespace zolvin {

class Mesh;

// Every routine reads data[obs] for the entries obs of the grid (data holds at
// least grid.observationCount() values); entries in cell -1 are skipped, and
// so are NA values. The output is resized and written whole: K entries for
// the inner form, the product of the flagged sizes for the sub-grid form
// (flags one per dimension, 1 = selected), M entries for the margin form
// (Mesh's margin numbering, the grand total last). A cell without a usable
// value gets NA; counts get 0. The margin forms of the order statistics, the
// variance, skewness and kurtosis make one pass per subset of the dimensions
// and stop at a break (error 1 stays pending, the rest of the output NA).

// Non-NA values.
void countPerCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid);
void countPerSubCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid,
                     std::span<const short> flags);
void countPerMarginCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid);
// Non-NA values per category of dimension d (out resized to k_d).
void countPerCategory(std::span<const double> data, std::vector<int> &out, const Mesh &grid, int d);

// NA values.
void missingPerCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid);
void missingPerSubCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid,
                       std::span<const short> flags);
void missingPerMarginCell(std::span<const double> data, std::vector<int> &out, const Mesh &grid);

// Sum of the non-NA values.
void sumPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void sumPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags);
void sumPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);

// Mean: inner cells by two passes (a correction of the first pass's mean by
// the mean deviation from it); sub-grid and margin cells as sum / count.
void meanPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void meanPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                    std::span<const short> flags);
void meanPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);

// Variance by the corrected two-pass formula (S2 - S1^2 / n) / q with the
// deviations from the cell mean, q = n - 1 with nMinusOne, else n; NA when
// q < 1. With squareRoot the standard deviation.
void variancePerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                     bool nMinusOne, bool squareRoot);
void variancePerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                        std::span<const short> flags, bool nMinusOne, bool squareRoot);
void variancePerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                           bool nMinusOne, bool squareRoot);

// Extremes.
void minPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void minPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags);
void minPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void maxPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void maxPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                   std::span<const short> flags);
void maxPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);

// Median (`medianByIndex`) and quantile p by the method 0..4 (`computeQuantile`)
// of each cell's values. Error 4 when the cell index cannot be built.
void medianPerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void medianPerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                      std::span<const short> flags);
void medianPerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid);
void quantilePerCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                     double p, int method);
void quantilePerSubCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                        std::span<const short> flags, double p, int method);
void quantilePerMarginCell(std::span<const double> data, std::vector<double> &out, const Mesh &grid,
                           double p, int method);

// Skewness (S3 / (n - 1)) / s^3 and kurtosis (S4 / (n - 1)) / s^4 (no 3
// subtracted) of each cell, S3 and S4 the sums of the cubed and fourth powers
// of the deviations from the cell mean and s the n - 1 standard deviation;
// both NA for n <= 1 or s^2 not greater than 0. The margin form runs the
// sub-grid form for every subset of the dimensions.
void cellSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                          std::vector<double> &kurtosis, const Mesh &grid);
void marginSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                            std::vector<double> &kurtosis, const Mesh &grid,
                            std::span<const short> flags);
void allMarginsSkewnessKurtosis(std::span<const double> data, std::vector<double> &skewness,
                                std::vector<double> &kurtosis, const Mesh &grid);

} // namespace zolvin
