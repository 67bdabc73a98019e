// kernel_engine.cpp: the exact and binned kernel density and local polynomial regression
// engines, their weight tables, binning, convolution and local polynomial solver.
#include "stats/nonparametric/kernel_engine.h"

#include "core/app/shell_services.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Estimates densities and local polynomial fits on an even grid, one output column per bandwidth
// beside the grid in column 0. The exact engines take each observation, find the grid points
// within reach and add kernel terms there. The binned engines first spread the observations over
// the grid, then convolve those bins with a weight table for each bandwidth, so the data are read
// once however many bandwidths follow. Both regressions reduce to moments S and T per grid point,
// which one shared solver turns into fitted values. Engines return at once while an error is
// pending, and the output must be prepared before column 0 is read.
int bandwidthCount(const KernelOptions &options) { return options.bracket ? 3 : 1; }

// With a bracket, i = 0, 1, 2 gives the factors 0.5, 1.0 and 1.5; without one, i is ignored.
double bandwidthAt(const KernelOptions &options, int i)
{
    return options.bracket ? options.bandwidth * (0.5 * (i - 1) + 1.0) : options.bandwidth;
}

bool validKernel(int kernel) { return kernel >= kernelEpanechnikov && kernel <= kernelCosinus; }

// Resizes the output to 1 + b columns and G rows and writes the grid into column 0;
// false with the error set on a bad kernel or a failed resize.
bool prepareOutput(Matrix &output, const KernelOptions &options)
{
    // The kernel is checked before the resize, so an unknown code leaves the output's shape and
    // contents as they were.
    if (!validKernel(options.kernel)) {
        setErrorCode(errInternal);
        return false;
    }
    const int columns = 1 + bandwidthCount(options);
    if (output.columnCount() != columns || output.rowCount() != options.gridPoints)
        output.resize(columns, options.gridPoints, 0.0, false);
    if (errorPending())
        return false;
    std::span<double> grid = output.column(0);
    for (int j = 0; j < options.gridPoints; ++j)
        grid[j] = kernelGridPoint(options, j);
    return true;
}

// The grid indices within reach of a value: [first, last], empty when first > last.
void gridWindow(double value, double low, double delta, double support, int G, int &first,
                int &last)
{
    // Position and support are both in grid steps, with half the support on each side. For value
    // 2, low 0, delta 0.5 and support 4, u is 4 and the window is points 2 to 6.
    const double u = (value - low) / delta;
    const double a = std::ceil(u - support / 2.0);
    const double b = std::floor(u + support / 2.0);
    // The limits are clamped while still doubles, because converting a double outside the int
    // range is undefined. A value far above the grid gives first = G and last = G - 1, one far
    // below gives first = 0 and last = -1; both make the caller's loop empty.
    first = a >= 0.0 ? (a > G ? G : static_cast<int>(a)) : 0;
    last = b <= G - 1 ? (b < -1.0 ? -1 : static_cast<int>(b)) : G - 1;
}

// The centre and half-range of the values: local polynomials are solved in
// z = (x - centre)/scale, which leaves every fitted value the same in exact arithmetic but
// keeps the powers of data far from 0 (years) from swamping the moment matrix.
void centreAndScale(std::span<const double> x, double &centre, double &scale)
{
    if (x.empty()) {
        centre = 0.0;
        scale = 1.0;
        return;
    }
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    // Values from 43 to 96 give centre 69.5 and scale 26.5, so z runs from -1 to 1 and its powers
    // stay within that range.
    centre = 0.5 * (*lo + *hi);
    scale = 0.5 * (*hi - *lo);
    // When all values are equal the half-range is 0; a scale of 1 keeps the division by scale
    // defined and makes every z equal to 0.
    if (!(scale > 0.0))
        scale = 1.0;
}

double evaluatePolynomial(const std::vector<double> &b, double z)
{
    // NA in b[0] is the solver's mark for a grid point with no weight, so it is returned as it is
    // instead of going through the arithmetic below.
    if (isNA(b[0]))
        return naValue;
    double value = 0.0;
    // Horner's scheme from the highest power down: b = {3, 2} at z = 0.5 gives 2, then 2 * 0.5 + 3
    // = 4. Coefficients the solver dropped are 0 and add nothing.
    for (std::size_t k = b.size(); k-- > 0;)
        value = value * z + b[k];
    return value;
}

// Solves the fitted moments of every grid point into column `column` of the output. With
// local moments (in powers of the distance to the grid point) the fit is b_0; otherwise the
// polynomial in z is evaluated at the grid point's z.
void solveGrid(Matrix &output, int column, const std::vector<double> &S,
               const std::vector<double> &T, int degree, int G, bool local, double centre,
               double scale)
{
    // S needs powers up to 2 * degree because the moment matrix entry (j, k) is S_(j+k); T needs
    // them only up to degree. The callers must lay out their rows with these same strides.
    const int sCount = 2 * degree + 1;
    const int tCount = degree + 1;
    std::vector<double> b(tCount);
    std::span<double> grid = output.column(0);
    std::span<double> fitted = output.column(column);
    for (int j = 0; j < G; ++j) {
        solveLocalPolynomial(b, std::span<const double>(T).subspan(j * tCount, tCount),
                             std::span<const double>(S).subspan(j * sCount, sCount));
        // This test comes before the write, so an error raised during the solve leaves this row
        // and the later ones unwritten.
        if (errorPending())
            return;
        fitted[j] = evaluatePolynomial(b, local ? 0.0 : (grid[j] - centre) / scale);
    }
}

} // namespace

// The formulas hold only within the support: Epanechnikov at u = 2 would give -2.25 and uniform
// gives 0.5 everywhere. Callers must limit u themselves, as gridWindow and the length of the
// weight table do.
double kernelValue(int kernel, double u)
{
    switch (kernel) {
    case kernelEpanechnikov:
        return 0.75 * (1.0 - u * u);
    case kernelUniform:
        return 0.5;
    case kernelTriangular:
        return 1.0 - std::fabs(u);
    case kernelBiweight: {
        const double t = 1.0 - u * u;
        return 0.9375 * t * t;
    }
    case kernelTriweight: {
        const double t = 1.0 - u * u;
        return 1.09375 * t * t * t;
    }
    case kernelNormal:
        return 0.3989422804014327 * std::exp(-u * u / 2.0);
    case kernelCosinus:
        return 0.7853981633974483 * std::cos(1.5707963267948966 * u);
    default:
        return naValue;
    }
}

double kernelSupportWidth(int kernel) { return kernel == kernelNormal ? 7.0 : 2.0; }

const char *kernelDisplayName(int kernel)
{
    // Indexed by kernel code, so the order must follow KernelCode; the range check below guards
    // the access.
    static const char *const names[] = {"Epanechnikov", "Uniform",  "Triangular", "Biweight",
                                        "Triweight",    "Normal",   "Cosinus"};
    return validKernel(kernel) ? names[kernel] : "";
}

std::string KernelOptions::optionText() const
{
    // One letter per kernel code, in KernelCode order. Triangular is 'r' because 't' is taken by
    // triweight.
    static const char letters[] = {'e', 'u', 'r', 'b', 't', 'n', 'c'};
    if (!validKernel(kernel)) {
        setErrorCode(errInternal);
        return {};
    }
    std::string text = "b=" + std::string(formatNumber(bandwidth).c_str()) + ",k=" + letters[kernel];
    if (degree >= 0)
        text += ",d=" + std::to_string(degree);
    if (bracket == 1)
        text += ",b";
    return text;
}

double kernelGridStep(const KernelOptions &options)
{
    // A grid of one point would otherwise divide by 0.
    const int divisor = options.gridPoints < 2 ? 1 : options.gridPoints - 1;
    return (options.gridHigh - options.gridLow) / divisor;
}

double kernelGridPoint(const KernelOptions &options, int i)
{
    // Returning gridHigh itself avoids the rounding of low + i * step at the upper end. It also
    // makes the only point of a one-point grid gridHigh, not gridLow.
    if (i >= options.gridPoints - 1)
        return options.gridHigh;
    return options.gridLow + i * kernelGridStep(options);
}

void kernelDensityExact(std::span<const double> x, Matrix &output, KernelOptions options)
{
    if (errorPending() || !prepareOutput(output, options))
        return;
    const int G = options.gridPoints;
    const double delta = kernelGridStep(options);
    const double n = static_cast<double>(x.size());
    std::span<const double> grid = output.column(0);
    for (int i = 0; i < bandwidthCount(options); ++i) {
        const double h = bandwidthAt(options, i);
        // Kernel width converted to grid steps, the unit gridWindow expects: width 2 with h = 1
        // and delta = 0.5 is 4 steps.
        const double support = kernelSupportWidth(options.kernel) * h / delta;
        std::span<double> density = output.column(1 + i);
        for (double value : x) {
            int first = 0;
            int last = -1;
            gridWindow(value, options.gridLow, delta, support, G, first, last);
            for (int j = first; j <= last; ++j)
                density[j] += kernelValue(options.kernel, (grid[j] - value) / h);
        }
        // The kernel integrates over u = (grid - value)/h, so dividing by h as well as n turns the
        // sum into a density in the units of x.
        for (double &d : density)
            d /= n * h;
    }
}

void kernelWeightTable(std::vector<double> &table, double h, double delta, int kernel)
{
    if (errorPending())
        return;
    if (!validKernel(kernel)) {
        setErrorCode(errInternal);
        return;
    }
    // Only the half-table for distances 0 to c - 1 steps is stored. Since (c - 1) * delta is at
    // most half the support, kernelValue is never asked for a point beyond reach, and c is at
    // least 1 for a positive h.
    const double L = std::floor(h * kernelSupportWidth(kernel) / delta);
    const int c = static_cast<int>(L / 2.0) + 1;
    table.assign(c, 0.0);
    double sum = 0.0;
    for (int k = 0; k < c; ++k) {
        table[k] = kernelValue(kernel, k * delta / h);
        sum += table[k];
    }
    // Every entry but the centre stands for two sides, so the centre is subtracted once.
    // Epanechnikov with h = 1 and delta = 0.5 gives 0.75, 0.5625, 0; the total is 2 * 1.3125 -
    // 0.75 = 1.875 and the table becomes 0.4, 0.3, 0.
    const double total = 2.0 * sum - table[0];
    for (double &p : table)
        p /= total;
}

void linearBinValues(std::span<const double> values, std::span<const double> weights,
                     std::span<double> bins, int G, double low, double delta)
{
    // d = (v - low)/delta, k = floor(d), f = d - k: 1 - f to bin k and f to bin k + 1 where
    // they exist on the grid. Truncation is the floor for d >= 0; d in (-1, 0) feeds bin 0.
    const bool weighted = !weights.empty();
    const double top = static_cast<double>(G);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double w = weighted ? weights[i] : 1.0;
        const double d = (values[i] - low) / delta;
        // The range test precedes the cast, so k is a valid bin. With low = 0 and delta = 1, the
        // value 2.25 adds 0.75 to bin 2 and 0.25 to bin 3, while -0.4 adds 0.6 to bin 0. Shares
        // falling outside the grid are dropped.
        if (d >= 0.0 && d < top) {
            const int k = static_cast<int>(d);
            const double f = d - k;
            bins[k] += (1.0 - f) * w;
            if (k + 1 < G)
                bins[k + 1] += f * w;
        } else if (d > -1.0 && d < 0.0) {
            bins[0] += (d + 1.0) * w;
        }
    }
}

// The result must not share storage with the input: result[j] is written while later points still
// read input[j]. Bins beyond either end count as 0, with no renormalising there.
void convolveWithKernel(std::span<double> result, std::span<const double> input,
                        std::span<const double> table)
{
    const int G = static_cast<int>(input.size());
    const int c = static_cast<int>(table.size());
    for (int j = 0; j < G; ++j) {
        const int first = std::max(0, j - c + 1);
        const int last = std::min(G - 1, j + c - 1);
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += table[k > j ? k - j : j - k] * input[k];
        result[j] = sum;
    }
}

void kernelDensityBinned(std::span<const double> x, Matrix &output, KernelOptions options)
{
    if (errorPending() || !prepareOutput(output, options))
        return;
    const int G = options.gridPoints;
    const double delta = kernelGridStep(options);
    std::vector<double> bins(G, 0.0);
    linearBinValues(x, {}, bins, G, options.gridLow, delta);
    // Bin counts over n times the bin width: a density, as the exact sum is.
    const double scale = 1.0 / (static_cast<double>(x.size()) * delta);
    for (double &b : bins)
        b *= scale;
    std::vector<double> table;
    for (int i = 0; i < bandwidthCount(options); ++i) {
        // A break leaves the columns of earlier bandwidths complete and this one and the later
        // ones uncomputed.
        if (pumpAndCheckBreak() != 0)
            return;
        kernelWeightTable(table, bandwidthAt(options, i), delta, options.kernel);
        convolveWithKernel(output.column(1 + i), bins, table);
    }
}

int solveLocalPolynomial(std::vector<double> &coefficients, std::span<const double> T,
                         std::span<const double> S)
{
    const int size = static_cast<int>(T.size());
    coefficients.assign(size, 0.0);
    // Written as a negated comparison so that a NaN weight sum also answers NA.
    if (!(S[0] > 0.0)) {
        coefficients[0] = naValue;
        return 0;
    }
    // Cholesky of H (H_jk = S_(j+k)) for the first m coefficients; a pivot at or below the
    // tolerance times its diagonal answers near singular and the degree drops by one.
    std::vector<double> factor(static_cast<std::size_t>(size) * size);
    for (int m = size; m >= 1; --m) {
        if (pumpAndCheckBreak() != 0)
            return 0;
        // The constant fit is the weighted mean and needs no factorisation. As S[0] is positive
        // here, the descent always ends with an answer at this step at the latest.
        if (m == 1) {
            coefficients[0] = T[0] / S[0];
            return 1;
        }
        bool singular = false;
        for (int j = 0; j < m && !singular; ++j) {
            for (int k = 0; k <= j; ++k) {
                double sum = S[j + k];
                for (int l = 0; l < k; ++l)
                    sum -= factor[j * size + l] * factor[k * size + l];
                if (j == k) {
                    // The pivot is what remains of S[2j] after the lower powers are projected out,
                    // so the test is relative and unaffected by a common factor in the weights. A
                    // NaN pivot also counts as singular.
                    if (!(sum > choleskyTolerance * S[2 * j])) {
                        singular = true;
                        break;
                    }
                    factor[j * size + j] = std::sqrt(sum);
                } else {
                    factor[j * size + k] = sum / factor[k * size + k];
                }
            }
        }
        // S = {2, 1, 1, 1, 1, 1, 1} with T = {8, 5, 5, 5} comes from two distinct points. Sizes 4
        // and 3 fail at the third pivot, 1 - 0.5 - 0.5 = 0; size 2 succeeds with b = {3, 2}, and
        // the two dropped coefficients keep the 0 assigned at the start.
        if (singular)
            continue;
        std::vector<double> solution(T.begin(), T.begin() + m);
        // Forward substitution with the lower factor; the loop after it substitutes backwards with
        // the transpose, reading factor[l * size + j] for the same reason.
        for (int j = 0; j < m; ++j) {
            for (int l = 0; l < j; ++l)
                solution[j] -= factor[j * size + l] * solution[l];
            solution[j] /= factor[j * size + j];
        }
        for (int j = m; j-- > 0;) {
            for (int l = j + 1; l < m; ++l)
                solution[j] -= factor[l * size + j] * solution[l];
            solution[j] /= factor[j * size + j];
        }
        std::copy(solution.begin(), solution.end(), coefficients.begin());
        return m;
    }
    return 0;
}

void kernelRegressionExact(std::span<const double> y, Matrix &output, std::span<const double> x,
                           KernelOptions options)
{
    if (errorPending())
        return;
    if (y.size() != x.size()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    if (!prepareOutput(output, options))
        return;
    const int G = options.gridPoints;
    // A degree of -1, the record's default, is fitted as a constant.
    const int degree = std::max(options.degree, 0);
    const int sCount = 2 * degree + 1;
    const int tCount = degree + 1;
    const double delta = kernelGridStep(options);
    std::span<const double> grid = output.column(0);
    std::vector<double> S;
    std::vector<double> T;
    for (int i = 0; i < bandwidthCount(options); ++i) {
        if (pumpAndCheckBreak() != 0)
            return;
        // The moments are accumulated with +=, so they must start from 0 for each bandwidth.
        S.assign(static_cast<std::size_t>(G) * sCount, 0.0);
        T.assign(static_cast<std::size_t>(G) * tCount, 0.0);
        const double h = bandwidthAt(options, i);
        const double support = kernelSupportWidth(options.kernel) * h / delta;
        for (std::size_t o = 0; o < x.size(); ++o) {
            int first = 0;
            int last = -1;
            gridWindow(x[o], options.gridLow, delta, support, G, first, last);
            for (int j = first; j <= last; ++j) {
                // Moments in powers of the distance to the grid point in bandwidths: the
                // best-conditioned affine change of x, and the fit at the point is b_0.
                const double z = (x[o] - grid[j]) / h;
                const double K = kernelValue(options.kernel, -z);
                // Starting from K makes the k-th term K * z^k, so one running product serves both
                // S and T.
                double power = K;
                for (int k = 0; k < sCount; ++k) {
                    S[j * sCount + k] += power;
                    if (k < tCount)
                        T[j * tCount + k] += power * y[o];
                    power *= z;
                }
            }
        }
        solveGrid(output, 1 + i, S, T, degree, G, true, 0.0, 1.0);
    }
}

void kernelRegressionBinned(std::span<const double> y, Matrix &output,
                            std::span<const double> x, KernelOptions options)
{
    if (errorPending())
        return;
    if (y.size() != x.size()) {
        setErrorCode(errSizeMismatch);
        return;
    }
    if (!prepareOutput(output, options))
        return;
    const int G = options.gridPoints;
    const int degree = std::max(options.degree, 0);
    const int sCount = 2 * degree + 1;
    const int tCount = degree + 1;
    const double delta = kernelGridStep(options);
    double centre = 0.0;
    double scale = 1.0;
    // A convolution sums bins from many observations for each grid point, so the powers need one
    // origin common to the whole grid. That is why solveGrid is later told the moments are not
    // local and evaluates the polynomial at each grid point's own z.
    centreAndScale(x, centre, scale);
    // Binned moments, once for all bandwidths: column k of S the binned z^k, of T y z^k.
    std::vector<std::vector<double>> binnedS(sCount, std::vector<double>(G, 0.0));
    std::vector<std::vector<double>> binnedT(tCount, std::vector<double>(G, 0.0));
    std::vector<double> weights(x.size());
    for (int k = 0; k < sCount; ++k) {
        for (std::size_t o = 0; o < x.size(); ++o)
            weights[o] = std::pow((x[o] - centre) / scale, k);
        linearBinValues(x, weights, binnedS[k], G, options.gridLow, delta);
        // S must be binned first, because the weights are then multiplied by y in place to turn
        // z^k into y * z^k for T.
        if (k < tCount) {
            for (std::size_t o = 0; o < x.size(); ++o)
                weights[o] *= y[o];
            linearBinValues(x, weights, binnedT[k], G, options.gridLow, delta);
        }
    }
    std::vector<double> S(static_cast<std::size_t>(G) * sCount);
    std::vector<double> T(static_cast<std::size_t>(G) * tCount);
    std::vector<double> table;
    std::vector<double> convolved(G);
    for (int i = 0; i < bandwidthCount(options); ++i) {
        if (pumpAndCheckBreak() != 0)
            return;
        // The table is scaled to sum to 1, unlike the raw kernel values of the exact engine. The
        // factor is common to S and T, so it cancels in the solution.
        kernelWeightTable(table, bandwidthAt(options, i), delta, options.kernel);
        for (int k = 0; k < sCount; ++k) {
            convolveWithKernel(convolved, binnedS[k], table);
            // Copies one power for all grid points into the layout by grid point that solveGrid
            // slices. Every entry is overwritten, so S and T need no clearing between bandwidths.
            for (int j = 0; j < G; ++j)
                S[j * sCount + k] = convolved[j];
        }
        for (int k = 0; k < tCount; ++k) {
            convolveWithKernel(convolved, binnedT[k], table);
            for (int j = 0; j < G; ++j)
                T[j * tCount + k] = convolved[j];
        }
        solveGrid(output, 1 + i, S, T, degree, G, false, centre, scale);
    }
}

} // namespace zolvin
