// kernel_engine_test.cpp: the kernel density and kernel regression engines against R on the
// Old Faithful data (testdata/faithful_kernel.R: density(), KernSmooth's bkde and locpoly, lm),
// and their edge cases.
#include "stats/nonparametric/kernel_engine.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "stats/nonparametric/kernel_density_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::string kernelTestdataPath(const std::string &file)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/stats/nonparametric/testdata/" + file;
}

// A column of faithful.csv: 0 eruptions (minutes), 1 waiting (minutes to the next eruption).
std::vector<double> faithfulColumn(int column)
{
    std::ifstream in(kernelTestdataPath("faithful.csv"));
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        for (int c = 0; c <= column; ++c)
            std::getline(fields, field, ',');
        values.push_back(std::stod(field));
    }
    return values;
}

// One case of faithful_kernel.csv: its grid and values by row.
struct KernelReference {
    std::vector<double> grid;
    std::vector<double> values;
};

const std::map<std::string, KernelReference> &kernelReferenceCases()
{
    static const std::map<std::string, KernelReference> cases = [] {
        std::ifstream in(kernelTestdataPath("faithful_kernel.csv"));
        std::map<std::string, KernelReference> read;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string name, row, grid, value;
            std::getline(fields, name, ',');
            std::getline(fields, row, ',');
            std::getline(fields, grid, ',');
            std::getline(fields, value, ',');
            read[name].grid.push_back(std::stod(grid));
            read[name].values.push_back(std::stod(value));
        }
        return read;
    }();
    return cases;
}

const KernelReference &kernelReference(const std::string &name)
{
    static const KernelReference none;
    const auto &cases = kernelReferenceCases();
    const auto found = cases.find(name);
    EXPECT_NE(found, cases.end()) << "no case " << name << " in faithful_kernel.csv";
    return found == cases.end() ? none : found->second;
}

int takeKernelError()
{
    const int code = errorCode();
    clearError();
    return code;
}

KernelOptions densityOptions(int kernel, double h, int G, const std::vector<double> &x)
{
    KernelOptions options;
    options.kernel = kernel;
    options.bandwidth = h;
    options.gridPoints = G;
    const double e = kernel == kernelNormal ? 2.0 * h : h;
    options.gridLow = *std::min_element(x.begin(), x.end()) - e;
    options.gridHigh = *std::max_element(x.begin(), x.end()) + e;
    return options;
}

double largestMagnitude(std::span<const double> values)
{
    double m = 0.0;
    for (double v : values)
        m = std::max(m, std::fabs(v));
    return m;
}

// The largest difference from the reference relative to its largest magnitude.
double relativeGap(std::span<const double> actual, std::span<const double> expected)
{
    double gap = 0.0;
    for (std::size_t j = 0; j < expected.size(); ++j)
        gap = std::max(gap, std::fabs(actual[j] - expected[j]));
    return gap / largestMagnitude(expected);
}

// The engine's kernels with their letter in the fixture and R's kernel standard deviation
// per bandwidth h (h = bw * scale; see faithful_kernel.R).
struct FaithfulKernel {
    int kernel;
    const char *letter;
    double scale;
};

const FaithfulKernel faithfulKernels[] = {
    {kernelEpanechnikov, "e", std::sqrt(5.0)}, {kernelUniform, "u", std::sqrt(3.0)},
    {kernelTriangular, "r", std::sqrt(6.0)},   {kernelBiweight, "b", std::sqrt(7.0)},
    {kernelTriweight, "t", 3.0},               {kernelNormal, "n", 1.0},
    {kernelCosinus, "c", 1.0 / std::sqrt(1.0 - 8.0 / (std::numbers::pi * std::numbers::pi))},
};

const char *const faithfulVariables[] = {"eruptions", "waiting"};

TEST(KernelDensity, ExactDensityOfEveryKernelMatchesRsDensity)
{
    clearError();
    // Digits against density(): 7.4 for the kernels with a corner at the end of their support
    // (Epanechnikov, triangular, cosinus), 9 for the smooth ones, the triweight kernel against
    // bkde on a 2000 times finer grid likewise. The uniform kernel jumps at x +- h: where such
    // a jump lies within R's fine bins of a grid point (the waiting times are whole minutes),
    // R splits the observation between the two sides; there the density may differ by the
    // weight 1/(2nh) of each such observation.
    const std::map<std::string, double> tolerance = {{"e", 1e-7}, {"u", 1e-7}, {"r", 1e-7},
                                                     {"b", 1e-9}, {"t", 1e-9}, {"n", 1e-9},
                                                     {"c", 1e-7}};
    for (int v = 0; v < 2; ++v) {
        const std::vector<double> x = faithfulColumn(v);
        const double bw = kernelReference(std::string("nrd0_") + faithfulVariables[v]).values.at(0);
        for (const FaithfulKernel &k : faithfulKernels) {
            const std::string name = std::string("exact_") + k.letter + "_" + faithfulVariables[v];
            SCOPED_TRACE(name);
            const KernelReference &expected = kernelReference(name);
            ASSERT_EQ(expected.values.size(), 101u);
            Matrix out;
            kernelDensityExact(x, out, densityOptions(k.kernel, bw * k.scale, 101, x));
            ASSERT_EQ(takeKernelError(), errNone);
            ASSERT_EQ(out.columnCount(), 2);
            ASSERT_EQ(out.rowCount(), 101);
            EXPECT_LT(relativeGap(out.column(0), expected.grid), 1e-15);
            const double peak = largestMagnitude(expected.values);
            const double h = bw * k.scale;
            for (int j = 0; j < 101; ++j) {
                double allowed = tolerance.at(k.letter) * peak;
                if (k.kernel == kernelUniform)
                    for (double value : x)
                        if (std::fabs(std::fabs(expected.grid[j] - value) - h) < 1e-4 * h)
                            allowed += 0.5 / (x.size() * h);
                EXPECT_NEAR(out.column(1)[j], expected.values[j], allowed) << "row " << j;
            }
        }
    }
}

TEST(KernelDensity, BinnedDensityEqualsKernSmoothBkde)
{
    clearError();
    // bkde bins linearly and divides by a weight table normalised to sum 1 times n and the
    // grid step, as the engine does: they agree to the FFT's rounding.
    for (int v = 0; v < 2; ++v) {
        const std::vector<double> x = faithfulColumn(v);
        const double bw = kernelReference(std::string("nrd0_") + faithfulVariables[v]).values.at(0);
        for (const FaithfulKernel &k : faithfulKernels) {
            const std::string name = std::string("binned_") + k.letter + "_" + faithfulVariables[v];
            if (!kernelReferenceCases().count(name))
                continue; // bkde has no triangular or cosinus kernel; its normal reaches 4h
            SCOPED_TRACE(name);
            const KernelReference &expected = kernelReference(name);
            Matrix out;
            kernelDensityBinned(x, out, densityOptions(k.kernel, bw * k.scale, 101, x));
            ASSERT_EQ(takeKernelError(), errNone);
            EXPECT_LT(relativeGap(out.column(0), expected.grid), 1e-15);
            EXPECT_LT(relativeGap(out.column(1), expected.values), 1e-13);
        }
    }
    // Bins over n times the grid step: the discrete sum times the step is 1 whatever G
    // (a scaling by G rather than G - 1 misses it by 1% at 101 points, 11% at 10).
    const std::vector<double> x = faithfulColumn(1);
    for (int G : {10, 101}) {
        Matrix m;
        KernelOptions o = densityOptions(kernelEpanechnikov, 8.0, G, x);
        kernelDensityBinned(x, m, o);
        std::span<const double> d = m.column(1);
        EXPECT_NEAR(std::accumulate(d.begin(), d.end(), 0.0) * kernelGridStep(o), 1.0, 1e-12);
    }
}

TEST(KernelBandwidth, AutomaticRuleEqualsItsFormulaInR)
{
    // The rule in R: 0.9 min(s, IQR/1.34) n^(-1/5), s with divisor n and the quartiles of
    // quantile(type = 4), times the kernel's factor. The factors are the canonical bandwidth
    // ratios of R's kernels to 4 digits, except the cosinus kernel's 2.288 against the ratio
    // 2.27498: the rule fixes 2.288, so its bandwidth stands 0.57% above the canonical one.
    for (int v = 0; v < 2; ++v) {
        const std::vector<double> x = faithfulColumn(v);
        for (const FaithfulKernel &k : faithfulKernels) {
            const std::string name =
                std::string("bandwidth_") + k.letter + "_" + faithfulVariables[v];
            SCOPED_TRACE(name);
            const KernelReference &expected = kernelReference(name);
            const double canonicalFactor = expected.grid.at(0);
            const double base = expected.values.at(0) / canonicalFactor;
            const double h = automaticKernelBandwidth(x, k.kernel);
            const double factor = h / base;
            if (k.kernel == kernelCosinus) {
                EXPECT_NEAR(factor, 2.288, 1e-12);
                EXPECT_NEAR(factor / canonicalFactor, 1.00572, 1e-5);
            } else {
                EXPECT_NEAR(factor, canonicalFactor, 5e-4 * canonicalFactor);
            }
            if (k.kernel == kernelNormal) {
                EXPECT_NEAR(h, expected.values.at(0), 1e-15 * h);
            }
        }
    }
    // Against bw.nrd0 (sd with divisor n - 1, quartiles of type 7) the rule is 0.18% lower on
    // the eruptions and 0.18% on the waiting times.
    EXPECT_NEAR(automaticKernelBandwidth(faithfulColumn(0), kernelNormal) /
                    kernelReference("nrd0_eruptions").values.at(0),
                0.99816, 1e-5);
}

TEST(KernelDensity, GridEdgesWeightTablesAndErrors)
{
    clearError();
    const std::vector<double> x{1.0, 2.0, 2.5, 4.0};
    // One grid point: the single point gridHigh.
    KernelOptions one = densityOptions(kernelEpanechnikov, 1.0, 1, x);
    Matrix out;
    kernelDensityExact(x, out, one);
    ASSERT_EQ(out.rowCount(), 1);
    EXPECT_EQ(out.column(0)[0], one.gridHigh);
    // The last grid point is exactly gridHigh.
    KernelOptions many = densityOptions(kernelEpanechnikov, 0.7, 7, x);
    kernelDensityBinned(x, out, many);
    EXPECT_EQ(out.column(0)[6], many.gridHigh);
    EXPECT_EQ(out.column(0)[0], many.gridLow);

    // A bandwidth below the step: a one-entry table (1), the binned density the scaled bins.
    std::vector<double> table;
    kernelWeightTable(table, 0.4, 0.5, kernelEpanechnikov);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0], 1.0);
    // Tables sum to 1 as the symmetric sequence.
    for (int kernel = 0; kernel <= kernelCosinus; ++kernel) {
        kernelWeightTable(table, 1.3, 0.1, kernel);
        const double sum = 2.0 * std::accumulate(table.begin(), table.end(), 0.0) - table[0];
        EXPECT_NEAR(sum, 1.0, 1e-15) << kernel;
        EXPECT_EQ(static_cast<int>(table.size()),
                  static_cast<int>(std::floor(1.3 * kernelSupportWidth(kernel) / 0.1) / 2) + 1);
    }

    // The uniform kernel adds 0.5 for every grid point in the window.
    KernelOptions uniform;
    uniform.kernel = kernelUniform;
    uniform.bandwidth = 1.0;
    uniform.gridPoints = 9;
    uniform.gridLow = 0.0;
    uniform.gridHigh = 4.0;
    const std::vector<double> single{2.0};
    kernelDensityExact(single, out, uniform);
    const double expected[] = {0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 0};
    for (int j = 0; j < 9; ++j)
        EXPECT_DOUBLE_EQ(out.column(1)[j], expected[j]) << j;

    // Bracket: the columns 0.5h, h, 1.5h.
    KernelOptions bracket = densityOptions(kernelBiweight, 1.0, 21, x);
    bracket.bracket = 1;
    kernelDensityExact(x, out, bracket);
    ASSERT_EQ(out.columnCount(), 4);
    for (int i = 0; i < 3; ++i) {
        KernelOptions alone = bracket;
        alone.bracket = 0;
        alone.bandwidth = 0.5 * (i + 1);
        Matrix m;
        kernelDensityExact(x, m, alone);
        for (int j = 0; j < 21; ++j)
            EXPECT_DOUBLE_EQ(out.column(1 + i)[j], m.column(1)[j]);
    }

    // Errors: an unknown kernel 500, regression lengths 16, nothing done while one is pending.
    KernelOptions bad = densityOptions(7, 1.0, 5, x);
    Matrix untouched;
    kernelDensityBinned(x, untouched, bad);
    EXPECT_EQ(takeKernelError(), errInternal);
    bad.kernel = -1;
    EXPECT_EQ(bad.optionText(), "");
    EXPECT_EQ(takeKernelError(), errInternal);
    KernelOptions reg = densityOptions(kernelEpanechnikov, 1.0, 5, x);
    reg.degree = 1;
    kernelRegressionExact(std::vector<double>{1.0, 2.0}, untouched, x, reg);
    EXPECT_EQ(takeKernelError(), errSizeMismatch);
    kernelRegressionBinned(std::vector<double>{1.0, 2.0}, untouched, x, reg);
    EXPECT_EQ(takeKernelError(), errSizeMismatch);
    setErrorCode(errUserBreak);
    kernelDensityExact(x, untouched, reg);
    EXPECT_EQ(untouched.rowCount(), 0);
    EXPECT_EQ(takeKernelError(), errUserBreak);
}

TEST(KernelOptionsText, OptionWordsOfTheRecord)
{
    KernelOptions options;
    options.bandwidth = 0.3;
    options.kernel = kernelEpanechnikov;
    EXPECT_EQ(options.optionText(), "b=0.3,k=e");
    options.kernel = kernelNormal;
    options.bracket = 1;
    options.degree = 2;
    EXPECT_EQ(options.optionText(), "b=0.3,k=n,d=2,b");
}

TEST(KernelRegression, ExactLocalPolynomialsEqualRsWeightedLeastSquares)
{
    clearError();
    // Eruptions on waiting, h = 8, 101 points from 43 to 96: lm() with the kernel weights.
    const std::vector<double> y = faithfulColumn(0);
    const std::vector<double> x = faithfulColumn(1);
    KernelOptions options;
    options.bandwidth = 8.0;
    options.gridPoints = 101;
    options.gridLow = 43.0;
    options.gridHigh = 96.0;
    for (const auto &[kernel, letter] :
         {std::pair{kernelEpanechnikov, "e"}, std::pair{kernelBiweight, "b"}}) {
        options.kernel = kernel;
        for (int degree = 0; degree <= 3; ++degree) {
            const std::string name = std::string("lm_") + letter + "_" + std::to_string(degree);
            SCOPED_TRACE(name);
            const KernelReference &expected = kernelReference(name);
            options.degree = degree;
            Matrix exact;
            kernelRegressionExact(y, exact, x, options);
            ASSERT_EQ(takeKernelError(), errNone);
            EXPECT_LT(relativeGap(exact.column(0), expected.grid), 1e-15);
            EXPECT_LT(relativeGap(exact.column(1), expected.values), 1e-12);
        }
    }
}

TEST(KernelRegression, BinnedLocalPolynomialsEqualKernSmoothLocpoly)
{
    clearError();
    // The waiting times are whole minutes on a grid of step 1, so binning is exact; at
    // h = 1.72 steps locpoly's normal weights (to 4h) and the engine's (to 3.5h) both stop at
    // 6 steps. locpoly's moments are powers of the grid offsets, the engine's powers of the
    // centred and scaled x binned: the same sums here.
    const std::vector<double> y = faithfulColumn(0);
    const std::vector<double> x = faithfulColumn(1);
    KernelOptions options;
    options.kernel = kernelNormal;
    options.bandwidth = 1.72;
    options.gridPoints = 54;
    options.gridLow = 43.0;
    options.gridHigh = 96.0;
    for (int degree = 0; degree <= 3; ++degree) {
        SCOPED_TRACE(degree);
        const KernelReference &expected = kernelReference("locpoly_" + std::to_string(degree));
        options.degree = degree;
        Matrix binned;
        kernelRegressionBinned(y, binned, x, options);
        ASSERT_EQ(takeKernelError(), errNone);
        EXPECT_LT(relativeGap(binned.column(0), expected.grid), 1e-15);
        // The engine's binned moments are powers of x about the data's centre: a cubic keeps
        // 9.5 digits, lower degrees 10 and more.
        EXPECT_LT(relativeGap(binned.column(1), expected.values), degree == 3 ? 1e-9 : 1e-10);
    }
}

TEST(KernelRegression, SingularWindowsAndEmptyReach)
{
    clearError();
    // Local linear where the window holds one distinct x: Nadaraya-Watson, no error.
    const std::vector<double> x{0.0, 0.0, 0.0, 10.0, 10.0};
    const std::vector<double> y{1.0, 2.0, 6.0, 5.0, 7.0};
    KernelOptions options;
    options.kernel = kernelEpanechnikov;
    options.bandwidth = 1.0;
    options.gridPoints = 21;
    options.gridLow = 0.0;
    options.gridHigh = 10.0;
    options.degree = 1;
    for (int binned = 0; binned <= 1; ++binned) {
        Matrix out;
        if (binned)
            kernelRegressionBinned(y, out, x, options);
        else
            kernelRegressionExact(y, out, x, options);
        EXPECT_EQ(takeKernelError(), errNone);
        EXPECT_NEAR(out.column(1)[0], 3.0, 1e-12);
        EXPECT_NEAR(out.column(1)[20], 6.0, 1e-12);
        // Grid points 2 .. 18 lie beyond every observation's reach: NA.
        for (int j = 2; j <= 18; ++j)
            EXPECT_TRUE(isNA(out.column(1)[j])) << j;
    }
    // The solver: a singular cubic drops to the degree the data carry.
    std::vector<double> b;
    // Two distinct points (0 and 1), weights 1: S_k = 1 + 1, T from y = 3 + 2x.
    const std::vector<double> S{2, 1, 1, 1, 1, 1, 1};
    const std::vector<double> T{3 + 5, 5, 5, 5};
    EXPECT_EQ(solveLocalPolynomial(b, T, S), 2);
    EXPECT_NEAR(b[0], 3.0, 1e-12);
    EXPECT_NEAR(b[1], 2.0, 1e-12);
    EXPECT_EQ(b[2], 0.0);
    EXPECT_EQ(solveLocalPolynomial(b, std::vector<double>{0.0}, std::vector<double>{0.0}), 0);
    EXPECT_TRUE(isNA(b[0]));
    EXPECT_EQ(takeKernelError(), errNone);
}

} // namespace
} // namespace zolvin
