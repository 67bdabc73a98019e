// kernel_engine_test.cpp: the kernel density and kernel regression engines against the plain
// Python reference of testdata/kernel_reference.py (nile.csv), and their edge cases.
#include "stats/nonparametric/kernel_engine.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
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

std::vector<double> nileFlows()
{
    std::ifstream in(kernelTestdataPath("nile.csv"));
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        values.push_back(std::stod(line));
    return values;
}

// case -> the reference values by row.
std::map<std::string, std::vector<double>> kernelReferenceCases()
{
    std::ifstream in(kernelTestdataPath("kernel_reference.csv"));
    std::map<std::string, std::vector<double>> cases;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, row, grid, value;
        std::getline(fields, name, ',');
        std::getline(fields, row, ',');
        std::getline(fields, grid, ',');
        std::getline(fields, value, ',');
        cases[name].push_back(std::stod(value));
    }
    return cases;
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

TEST(KernelDensity, ExactDensityOfEveryKernelEqualsTheDirectSum)
{
    clearError();
    const std::vector<double> x = nileFlows();
    const auto cases = kernelReferenceCases();
    for (int kernel = 0; kernel <= kernelCosinus; ++kernel) {
        SCOPED_TRACE(kernelDisplayName(kernel));
        Matrix out;
        kernelDensityExact(x, out, densityOptions(kernel, 100.0, 101, x));
        ASSERT_EQ(takeKernelError(), errNone);
        ASSERT_EQ(out.columnCount(), 2);
        ASSERT_EQ(out.rowCount(), 101);
        const std::vector<double> &expected = cases.at("density_" + std::to_string(kernel));
        const double peak = largestMagnitude(expected);
        for (int j = 0; j < 101; ++j)
            EXPECT_NEAR(out.column(1)[j], expected[j], 1e-13 * peak) << "row " << j;
        // A density: the trapezoid rule over the grid gives about 1.
        const double step = kernelGridStep(densityOptions(kernel, 100.0, 101, x));
        double area = 0.0;
        for (int j = 0; j + 1 < 101; ++j)
            area += 0.5 * step * (out.column(1)[j] + out.column(1)[j + 1]);
        EXPECT_NEAR(area, 1.0, 2e-3);
    }
}

TEST(KernelDensity, BinnedDensityIntegratesToOneAndTracksTheExactOne)
{
    clearError();
    const std::vector<double> x = nileFlows();
    const auto cases = kernelReferenceCases();
    const KernelOptions options = densityOptions(kernelEpanechnikov, 100.0, 101, x);
    Matrix binned;
    kernelDensityBinned(x, binned, options);
    ASSERT_EQ(takeKernelError(), errNone);
    const std::vector<double> &expected = cases.at("binned_e");
    for (int j = 0; j < 101; ++j)
        EXPECT_NEAR(binned.column(1)[j], expected[j], 1e-12 * largestMagnitude(expected)) << "row " << j;
    // Bins over n times the grid step: the discrete sum times the step is 1 whatever G
    // (a scaling by G rather than G - 1 misses it by 1% at 101 points, 11% at 10).
    for (int G : {10, 101}) {
        Matrix m;
        KernelOptions o = densityOptions(kernelEpanechnikov, 100.0, G, x);
        kernelDensityBinned(x, m, o);
        std::span<const double> d = m.column(1);
        EXPECT_NEAR(std::accumulate(d.begin(), d.end(), 0.0) * kernelGridStep(o), 1.0, 1e-12);
    }
    Matrix exact;
    kernelDensityExact(x, exact, options);
    const double peak = largestMagnitude(exact.column(1));
    for (int j = 0; j < 101; ++j)
        EXPECT_NEAR(binned.column(1)[j], exact.column(1)[j], 0.01 * peak) << "row " << j;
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

TEST(KernelRegression, LocalPolynomialsOfYearsEqualWeightedLeastSquares)
{
    clearError();
    const std::vector<double> y = nileFlows();
    std::vector<double> years(y.size());
    std::iota(years.begin(), years.end(), 1871.0);
    const auto cases = kernelReferenceCases();
    KernelOptions options;
    options.kernel = kernelEpanechnikov;
    options.bandwidth = 8.0;
    options.gridPoints = 100;
    options.gridLow = 1871.0;
    options.gridHigh = 1970.0;
    for (int degree = 0; degree <= 3; ++degree) {
        SCOPED_TRACE(degree);
        options.degree = degree;
        Matrix exact;
        Matrix binned;
        kernelRegressionExact(y, exact, years, options);
        kernelRegressionBinned(y, binned, years, options);
        ASSERT_EQ(takeKernelError(), errNone);
        const std::vector<double> &expected = cases.at("regression_" + std::to_string(degree));
        for (int j = 0; j < 100; ++j) {
            EXPECT_NEAR(exact.column(1)[j], expected[j], 1e-10 * std::fabs(expected[j])) << j;
            // The years lie on the grid: binning is exact and the table's scale cancels; the
            // binned moments are global powers, so a cubic keeps about 8 digits.
            EXPECT_NEAR(binned.column(1)[j], expected[j], 1e-7 * std::fabs(expected[j])) << j;
        }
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
