// nist_linear_test.cpp: the eleven linear least-squares problems of the NIST StRD (Statistical
// Reference Datasets) through the moment matrix and the pivot-ratio Cholesky, as an estimator
// calls them. The accuracy of every certified coefficient and standard error is measured as
// its log relative error (correct significant digits) and checked against the floors of
// numeric/testdata/nist/linear_floors.csv. A floor may be raised when a change gains digits;
// lowering one needs its reason in the commit that does it.
#include "numeric/matrix/triangular_matrix.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/nist_linear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::filesystem::path dataFolder()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/testdata/nist";
}

using Problem = nist_testing::CertifiedLinearProblem;

Problem readProblem(const std::string &name)
{
    return nist_testing::readCertifiedLinear(name);
}

double digits(double estimate, double certified)
{
    return nist_testing::correctDigits(estimate, certified);
}

// The floors: set name -> ("B" or "SE", parameter index) -> digits.
using LinearFloors = std::map<std::string, std::map<std::pair<std::string, int>, double>>;

LinearFloors readLinearFloors()
{
    LinearFloors floors;
    std::ifstream in(dataFolder() / "linear_floors.csv");
    EXPECT_TRUE(in);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string set, kind, index, floor;
        std::getline(fields, set, ',');
        std::getline(fields, kind, ',');
        std::getline(fields, index, ',');
        std::getline(fields, floor, ',');
        if (!set.empty())
            floors[set][{kind, std::stoi(index)}] = std::stod(floor);
    }
    return floors;
}

// The regressors of a row: Longley's six columns after a constant; NoInt's x
// alone; the others powers 0..p-1 of x.
std::vector<double> regressorsOf(const std::string &name, const std::vector<double> &row, int p)
{
    if (name == "Longley") {
        std::vector<double> x{1.0};
        x.insert(x.end(), row.begin() + 1, row.end());
        return x;
    }
    if (name.rfind("NoInt", 0) == 0)
        return {row[1]};
    std::vector<double> x(p);
    for (int k = 0; k < p; ++k)
        x[k] = std::pow(row[1], k);
    return x;
}

// The problem fitted as an estimator does: the augmented moment matrix
// [y'y, y'X; X'y, X'X] from computeMomentMatrix, the factor of its block X'X
// with the pivot-ratio test, beta from the solve and one step of refinement
// against the data, which also gives the residual sum of squares; the
// standard errors from the inverse of the factor after its Newton step against
// the data.
struct Fit {
    int failedColumn = -1;
    std::vector<double> beta;
    std::vector<double> se;
    double residualSd = 0.0;
};

Fit fitProblem(const std::string &name, const Problem &problem)
{
    Fit fit;
    const int p = static_cast<int>(problem.beta.size());
    const int n = static_cast<int>(problem.rows.size());
    Matrix data(p + 1, n);
    for (int obs = 0; obs < n; ++obs) {
        const std::vector<double> x = regressorsOf(name, problem.rows[obs], p);
        data.column(0)[obs] = problem.rows[obs][0];
        for (int k = 0; k < p; ++k)
            data.column(k + 1)[obs] = x[k];
    }
    sample smpl(n, nullptr);
    TriangularMatrix moments(p + 1);
    TriangularMatrix::computeMomentMatrix(moments, data, smpl);
    fit.failedColumn = moments.factorCholesky(1, choleskyTolerance);
    if (errorPending())
        return fit;
    Vector beta(p);
    moments.solveCholesky(beta, nullptr);
    const double rss = moments.refineLeastSquares(beta, data, smpl, nullptr);
    TriangularMatrix inverse(p);
    moments.invertFromCholesky(inverse, 1);
    inverse.refineMomentInverse(data, smpl, nullptr, 1);
    if (errorPending())
        return fit;
    const double s2 = rss / (n - p);
    fit.residualSd = std::sqrt(s2);
    for (int k = 0; k < p; ++k) {
        fit.beta.push_back(beta.storage()[k]);
        fit.se.push_back(std::sqrt(s2 * *inverse.elementAddress(k, k)));
    }
    return fit;
}

class NistLinearTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(NistLinearTest, EveryCertifiedValueKeepsItsFloorOfDigits)
{
    const LinearFloors floors = readLinearFloors();
    const char *const names[] = {"Norris",   "Pontius",  "NoInt1",   "NoInt2",   "Longley",
                                 "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5"};
    for (const char *name : names) {
        clearError();
        const Problem problem = readProblem(name);
        ASSERT_FALSE(problem.beta.empty()) << name;
        const Fit fit = fitProblem(name, problem);
        ASSERT_FALSE(errorPending()) << name << " error " << errorCode();
        ASSERT_EQ(fit.failedColumn, -1) << name;
        const auto &floor = floors.at(name);
        std::ostringstream measured;
        for (std::size_t k = 0; k < problem.beta.size(); ++k) {
            const int index = static_cast<int>(k);
            const double b = digits(fit.beta[k], problem.beta[k]);
            const double s = digits(fit.se[k], problem.se[k]);
            measured << " B" << k << " " << b << "/" << s;
            EXPECT_GE(b, floor.at({"B", index})) << name << " B" << k;
            EXPECT_GE(s, floor.at({"SE", index})) << name << " SE of B" << k;
        }
        const double sd = digits(fit.residualSd, problem.residualSd);
        measured << " sd " << sd;
        EXPECT_GE(sd, floor.at({"SD", 0})) << name << " residual SD";
        std::cout << name << ":" << measured.str() << "\n";
    }
}

TEST_F(NistLinearTest, FilipIsRefusedAsNearSingular)
{
    // Degree 10 in x near -9: the moments span some 40 orders of magnitude and
    // the pivot-ratio test stops the factor.
    const Problem problem = readProblem("Filip");
    ASSERT_EQ(problem.beta.size(), 11U);
    ASSERT_EQ(problem.rows.size(), 82U);
    const Fit fit = fitProblem("Filip", problem);
    EXPECT_GE(fit.failedColumn, 0);
    EXPECT_EQ(errorCode(), errNearSingular);
}

} // namespace
} // namespace zolvin
