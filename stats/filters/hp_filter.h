// hp_filter.h: HPF, the Hodrick-Prescott trend of a series: the five-band system I + lambda D'D
// solved by a band LU decomposition with partial pivoting, the trend series and its line graph.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

class series;
class viewObject;

// A band matrix in compact storage: row i holds the entries of columns
// i - lower .. i + upper at positions 0 .. lower + upper (the diagonal at
// position lower); entries outside the matrix are 0.
struct BandMatrix {
    int n = 0;
    int lower = 0;
    int upper = 0;
    std::vector<double> entries; // n rows of lower + upper + 1
    double *row(int i) { return entries.data() + static_cast<std::size_t>(i) * width(); }
    const double *row(int i) const
    {
        return entries.data() + static_cast<std::size_t>(i) * width();
    }
    int width() const { return lower + upper + 1; }
};

// The five bands of I + lambda D'D for n observations, D the (n - 2) x n
// second-difference matrix with rows (1, -2, 1).
BandMatrix buildHPMatrix(double lambda, int n);

// The LU decomposition of a band matrix with partial pivoting, in place:
// for each column the largest of the candidate rows becomes the pivot (a
// pivot below 1e-20 in magnitude is taken as 1e-20), its row index goes to
// pivots and the multipliers to the n x lower matrix. The rows then hold
// the upper triangle, lower + upper + 1 wide, from the diagonal on.
void bandDecompose(BandMatrix &a, std::vector<double> &multipliers, std::vector<int> &pivots);
// Solves with the decomposition: b becomes the solution.
void bandSolve(const BandMatrix &a, const std::vector<double> &multipliers,
               const std::vector<int> &pivots, std::span<double> b);

// The trend of the values for the smoothing parameter, in O(n): the
// symmetric system factored as L D L' without pivoting.
std::vector<double> hpTrend(std::span<const double> values, double lambda);
// The same into trend (as long as values; it may be values' own storage).
void hpTrendInto(std::span<const double> values, double lambda, std::span<double> trend);
// The same through the band LU decomposition with partial pivoting.
std::vector<double> hpTrendByBandLU(std::span<const double> values, double lambda);

// The dialog record of HPF (template "HPFilterSpec"): the output series'
// name (16 characters) and the smoothing parameter (8 characters).
struct HpTransfer {
    std::string name;
    std::string lambda;
};

// The smoothing parameter a workfile frequency gives by default, and the
// one a negative entry falls back to.
int defaultHpLambda(int frequency);
int fallbackHpLambda(int frequency);

// The HPF procedure of a series (procedure code 104): the first option the
// smoothing parameter, the first word of the arguments the trend series'
// name. Stores the trend and answers the line graph of the series and its
// trend (null with the error set, or when the graph layer shows none).
viewObject *hpFilterProcedure(series &source, std::span<const vstring> options,
                              const vstring &arguments);

} // namespace zolvin
