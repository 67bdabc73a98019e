// kernel_engine.h: kernel density estimates and local polynomial kernel regression on an
// evenly spaced grid, exactly (each observation against the grid points within its kernel's
// reach) or by linear binning followed by a discrete convolution with a kernel weight table.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace zolvin {

class Matrix;

// The kernel codes of KernelOptions::kernel.
enum KernelCode {
    kernelEpanechnikov = 0,
    kernelUniform = 1,
    kernelTriangular = 2,
    kernelBiweight = 3,
    kernelTriweight = 4,
    kernelNormal = 5,
    kernelCosinus = 6
};

// The record handed by value to the kernel engines: kernel, grid and bandwidth.
class KernelOptions {
public:
    ~KernelOptions() = default;

    int kernel = 0;
    int gridPoints = 0;    // 1 to 10000
    int linearBinning = 0; // 1 = the binned engine, 0 = exact evaluation
    int userBandwidth = 0; // 1 = the bandwidth was given by the user
    int bracket = 0;       // 1 = three estimates, bandwidths 0.5h, h and 1.5h
    double bandwidth = -1.0;
    double gridLow = 0.0;
    double gridHigh = 0.0;
    int degree = -1; // local polynomial degree of a kernel fit; -1 for a density
    std::string kernelName;

    // "b=<h>,k=<letter>" then ",d=<degree>" when degree >= 0 and ",b" with a bracket;
    // error 500 (and an empty text) for an unknown kernel code.
    std::string optionText() const;
};

// K(u) of a kernel code (the formula, without the reach test); NA for an unknown code.
double kernelValue(int kernel, double u);
// The support width in bandwidths: 7 for the normal kernel, 2 for the others.
double kernelSupportWidth(int kernel);
// "Epanechnikov" ... "Cosinus"; empty for an unknown code.
const char *kernelDisplayName(int kernel);

// The grid step (gridHigh - gridLow)/(G - 1), the whole range when G < 2, and point i
// (the last point exactly gridHigh).
double kernelGridStep(const KernelOptions &options);
double kernelGridPoint(const KernelOptions &options, int i);

// The exact density: output resized to 1 + b columns (b = 1, or 3 with a bracket) and
// gridPoints rows; column 0 the grid, column 1 + i the density for bandwidth h_i.
void kernelDensityExact(std::span<const double> x, Matrix &output, KernelOptions options);
// The binned density: the values linearly binned on the grid, the bins divided by n times
// the grid step (so the estimate integrates to 1 like the exact one), convolved with the
// kernel's weight table.
void kernelDensityBinned(std::span<const double> x, Matrix &output, KernelOptions options);
// The local polynomial regression of y on x of degree options.degree (0 = Nadaraya-Watson)
// at each grid point; NA where no observation lies within reach. Error 16 when y and x differ
// in length.
void kernelRegressionExact(std::span<const double> y, Matrix &output, std::span<const double> x,
                           KernelOptions options);
void kernelRegressionBinned(std::span<const double> y, Matrix &output,
                            std::span<const double> x, KernelOptions options);

// The normalised weight table p_0 .. p_(c-1) of bandwidth h on a grid of step delta: the
// symmetric table p_(c-1) .. p_0 .. p_(c-1) sums to 1.
void kernelWeightTable(std::vector<double> &table, double h, double delta, int kernel);
// Linear binning of the values on the grid of G points from low by delta, each value with
// its weight (1 when weights is empty), added into bins (G entries).
void linearBinValues(std::span<const double> values, std::span<const double> weights,
                     std::span<double> bins, int G, double low, double delta);
// result_j = sum of p_|j-k| input_k over |j - k| < c, 0 <= k < G.
void convolveWithKernel(std::span<double> result, std::span<const double> input,
                        std::span<const double> table);

// Solves the local polynomial with moments S (2d + 1) and T (d + 1) into coefficients
// (d + 1): the degree drops one step at a time while the moment matrix is near singular.
// Answers the number of coefficients fitted; 0 with b_0 NA when S_0 <= 0.
int solveLocalPolynomial(std::vector<double> &coefficients, std::span<const double> T,
                         std::span<const double> S);

} // namespace zolvin
