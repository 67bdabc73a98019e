// recursive_least_squares.h: recursive least squares of an equation estimated by ordinary least
// squares: recursive residuals and coefficients over a growing sample, their stability graphs
// (recursive residuals, CUSUM, CUSUM of squares, one-step and N-step forecast tests, recursive
// coefficients) and the series that keep them.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <vector>

namespace zolvin {

class Equation;
class viewObject;

// The choices of one run: the view letters R, Q, V, O, N, C (at most one
// set), the save letter S, and the coefficient display list of C. Also the
// record of the "RLS" dialog. A record of the run that made it, never shared.
struct RLSOptions {
    bool residuals = false;      // R: recursive residuals
    bool cusum = false;          // Q: CUSUM test
    bool cusumOfSquares = false; // V: CUSUM of squares test
    bool oneStep = false;        // O: one-step forecast test
    bool nStep = false;          // N: N-step forecast test
    bool coefficients = false;   // C: recursive coefficients
    bool save = false;           // S: keep the results as series
    vstring coefficientList;     // C: blank-separated coefficient names, no length limit

    // Whether one of the six view letters is set.
    bool hasView() const
    {
        return residuals || cusum || cusumOfSquares || oneStep || nStep || coefficients;
    }
};

// The options of the command: the first option names the view (R, Q, V, O,
// N or C, as a whole word), an S among the later ones asks to save. For C
// the arguments are the display list, the equation's coefficient names when
// empty. A first option that is none of the six letters sets no view.
RLSOptions readRLSOptions(std::span<const vstring> options, const vstring &arguments,
                          const Equation &equation);

// The recursion over the rows of a regression (its included observations
// in order): y and the k regressors of each row.
struct RecursiveEstimates {
    int windowRows = 0; // rows of the first full-rank window; the recursion starts after it
    std::vector<double> residuals;      // w by row, NA in the window
    std::vector<double> standardErrors; // s of the regression through the row, NA in the window
    std::vector<double> coefficients;   // b by row, k per row (row-major), NA in the window
    std::vector<double> coefficientSEs; // sqrt(A_jj) s by row, k per row, NA in the window
    double lastStandardError = 0;       // s at the last row
};

// Recursive least squares over n rows (x row-major, n x k): the first
// window of at least k rows whose regressors pass the Cholesky pivot test
// (choleskyTolerance, on the long double sums; solveRefined) gives b and
// A = (X'X)^-1 and the sum of squares of its residuals;
// each later row t updates them by the rank-one formula: u = A x,
// f = 1 / (1 + x'u), A -= f u u', e = y - b'x, w = sqrt(f) e, SSR += w^2,
// s = sqrt(SSR / (t + 1 - k)), b += e A x. The window's moment sums grow by
// one row at a time; the window's solution and the recursion run in long
// double. With coefficients false the coefficient columns stay
// empty. False with error 15 when no window has full rank, or with the
// error of the factorisation (a user break).
[[nodiscard]] bool computeRecursiveLeastSquares(std::span<const double> y,
                                                std::span<const double> x, int k, bool coefficients,
                                                RecursiveEstimates &out);

// The plotted columns of the graphs, each over the rows of the graph's
// sample; an NA residual (or estimate) makes every column of its row NA.
struct RecursiveGraphColumns {
    std::vector<std::vector<double>> columns;
};
// CUSUM: W = running sum of w / sd(w) (divisor count - 1), the bounds
// -/+ (a + i 2a / (n - 1)), a = 0.948 sqrt(n); an NA leaves W and moves the bound.
RecursiveGraphColumns cusumColumns(std::span<const double> w);
// CUSUM of squares: S = running sum of w^2 / sum of w^2, and r/m -/+ c0.
RecursiveGraphColumns cusumOfSquaresColumns(std::span<const double> w);
// The 5% critical value of the CUSUM of squares for m observations.
double cusumOfSquaresCriticalValue(int m);
// One-step (nStep false) and N-step forecast tests: the probability (NA
// above 0.15), w, +2 s and -2 s; ssrT, kT and nT are the full estimation's
// sum of squared residuals, coefficients and observations.
RecursiveGraphColumns forecastTestColumns(std::span<const double> w, std::span<const double> s,
                                          bool nStep, double ssrT, double kT, double nT);

// The recursive estimates view of an equation: the options read, the
// dialog (or error 80 in a program when no view letter is given), error 402
// unless the equation is ordinary least squares of a list without ARMA
// terms, the recursion, the series kept with S ("R_RES" and "R_RESSE", or
// "R_C" j and "R_C" j "SE"), and the graph through the graph builder. The
// equation's coefficient values are the same afterwards as before. Null
// (no view) when the builder shows none, after an error, or when the
// display list names no coefficient.
viewObject *recursiveEstimatesView(Equation &equation, std::span<const vstring> options,
                                   const vstring &arguments);

// Registers the "RLS" dialog template with the dialog service.
void registerRLSDialog();

} // namespace zolvin
