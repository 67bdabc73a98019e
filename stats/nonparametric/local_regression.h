// local_regression.h: the local regression (LOESS) engine: nearest-neighbour local polynomial
// fits with tricube weights, robustness passes and Cleveland subsampling, and one global
// polynomial fitted with the same robustness passes.
#pragma once

#include <vector>

namespace zolvin {

class Index;
class Vector;

// A polynomial in z = (x - centre)/scale, as a local or global fit leaves it: the fits centre
// and scale x so that the moments stay well conditioned whatever the units of x.
struct LocalPolynomial {
    std::vector<double> coefficients; // b_0 .. b_d; b_0 NA when no weight was positive
    double centre = 0.0;
    double scale = 1.0; // > 0

    // The value at x; NA when b_0 is NA.
    double valueAt(double x) const;
};

// All the operations below do nothing (answer 0 or -1) while an error is pending. The Index
// lists the m observations to use, sorted so that x ascends; "position" p is its p-th entry.

// The LOESS fit into fitted at the Index's observations: at each (marked) position the
// polynomial of degree d fitted by weighted least squares to the k nearest neighbours in x
// (symmetric: the positions within floor(k/2) - 1 on each side), tricube-weighted by distance
// when asked; with delta > 0 only a subsample is fitted and the rest interpolated linearly
// in x; then `iterations` further passes with bisquare robustness weights. The passes stop
// early when the median absolute residual is 0 (an exact fit at more than half the points):
// the last fit stands. Error 16 when y, fitted and x differ in length or the Index is longer;
// 33 for a neighbourhood outside the Index (symmetric with k = 1); 1 on a user break (values
// written so far stay).
void localRegressionFit(const Vector &y, Vector &fitted, const Vector &x, int degree,
                        int neighbours, int iterations, bool tricube, double delta,
                        const Index &index, bool symmetric);

// One polynomial of degree d over all Index positions with `iterations` robustness passes,
// evaluated into fitted at every Index position. Errors as localRegressionFit.
void robustPolynomialFit(const Vector &y, Vector &fitted, const Vector &x, int degree,
                         int iterations, const Index &index);

// The robustness loop of robustPolynomialFit over the positions start .. start + count - 1;
// answers the number of coefficients of the last fit (0 on failure).
int robustWeightedFit(const Vector &y, LocalPolynomial &polynomial, const Vector &x, int degree,
                      double x0, int iterations, const Index &index, int start, int count);

// The weighted polynomial fit for x0 over the positions start .. start + count - 1: weights
// the robustness weights, times the tricube (1 - |(x - x0)/h|^3)^3 of the larger distance h
// to the two ends when asked and h > 0. The degree drops while the moments are singular (all
// neighbours at x0 give the weighted mean); b_0 is NA when no weight is positive. Answers the
// number of coefficients fitted. Error 16 when y, x and the weights differ in length; 33 for
// start < 0, count < 1, a range beyond the Index or an Index beyond the vectors.
int localWeightedFit(const Vector &y, LocalPolynomial &polynomial, const Vector &x,
                     const Vector &robustnessWeights, int degree, bool tricube, double x0,
                     const Index &index, int start, int count);

// The bisquare weights (1 - u^2)^2, u = |r|/(6M), 0 for u >= 1 or NA, M the median of the
// absolute residuals over the range (NA skipped); answers M (NA on failure). Errors 16 and
// 33 as localWeightedFit.
double robustnessWeightsFromResiduals(const Vector &residuals, Vector &weights, const Index &index,
                                      int start, int count);

// The subsample of the range for the distance delta: marks 1 (fit) or 0 (interpolate); the
// ends are fitted, an interior position is fitted when the next x lies beyond delta of the
// last fitted x. delta = 0 marks every position. Answers the number marked. Error 16 when the
// marks do not have one entry per element of x, 33 for a bad range.
int selectFitPoints(const Vector &x, Vector &marks, double delta, const Index &index, int start,
                    int count);

// The first position of the window of k consecutive positions nearest x0 around the centre
// position c (see the .cpp). -1 on failure (33 when x is shorter than the Index).
int nearestWindowStart(const Vector &x, double x0, int k, const Index &index, int centre);
// That window widened to the positions at its boundary distance on either side: answers its
// first position and sets count (it may exceed k). -1 on failure.
int nearestNeighbours(const Vector &x, int &count, double x0, int k, const Index &index,
                      int centre);
// The positions max(0, c - half) .. min(m - 1, c + half), half = floor(k/2) - 1: answers the
// first and sets count, which is 0 or negative for k = 1.
int symmetricNeighbours(int &count, int k, const Index &index, int centre);

} // namespace zolvin
