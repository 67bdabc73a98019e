// refined_solve_test.cpp: least squares from moments with the long double factor and iterative
// refinement, on the NIST StRD linear problems (the digits of numeric/testdata/nist/
// linear_floors.csv) and on small systems worked by hand.
#include "numeric/linalg/refined_solve.h"

#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/testing/nist_linear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class RefinedSolveTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// The floors of the coefficients: set name -> parameter index -> digits.
std::map<std::string, std::map<int, double>> coefficientFloors()
{
    std::map<std::string, std::map<int, double>> floors;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "numeric/testdata/nist/linear_floors.csv");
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
        if (kind == "B")
            floors[set][std::stoi(index)] = std::stod(floor);
    }
    return floors;
}

// The data of a problem as columns, y first: Longley's six regressors after a
// constant, NoInt's x alone, the others the powers 0..p-1 of x.
std::vector<std::vector<double>> problemColumns(const std::string &name,
                                                const nist_testing::CertifiedLinearProblem &problem)
{
    const int p = static_cast<int>(problem.beta.size());
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(p + 1));
    for (const std::vector<double> &row : problem.rows) {
        columns[0].push_back(row[0]);
        for (int k = 0; k < p; ++k) {
            double x = std::pow(row[1], k);
            if (name == "Longley")
                x = k == 0 ? 1.0 : row[static_cast<std::size_t>(k)];
            else if (name.rfind("NoInt", 0) == 0)
                x = row[1];
            columns[static_cast<std::size_t>(k + 1)].push_back(x);
        }
    }
    return columns;
}

// The packed moments of the columns, as the matrix library sums them.
std::vector<double> momentsOf(const std::vector<std::vector<double>> &columns)
{
    const int m = static_cast<int>(columns.size());
    const int n = static_cast<int>(columns[0].size());
    Matrix data(m, n);
    for (int col = 0; col < m; ++col)
        for (int obs = 0; obs < n; ++obs)
            data.column(col)[obs] = columns[static_cast<std::size_t>(col)][obs];
    TriangularMatrix moments(m);
    TriangularMatrix::computeMomentMatrix(moments, data, sample(n, nullptr));
    return std::vector<double>(moments.storage(), moments.storage() + std::size_t(m) * (m + 1) / 2);
}

// X'(y - X b) in long double from the columns (y first, then the regressors).
RefinementResidual residualFrom(const std::vector<std::vector<double>> &columns)
{
    return [&columns](std::span<const std::vector<long double>> solutions,
                      std::vector<std::vector<long double>> &corrections) {
        const std::size_t k = columns.size() - 1;
        for (std::size_t obs = 0; obs < columns[0].size(); ++obs) {
            long double e = columns[0][obs];
            for (std::size_t j = 0; j < k; ++j)
                e -= solutions[0][j] * columns[j + 1][obs];
            for (std::size_t j = 0; j < k; ++j)
                corrections[0][j] += columns[j + 1][obs] * e;
        }
        return true;
    };
}

TEST_F(RefinedSolveTest, NistCoefficientsKeepTheirFloorsWithRefinementSteps)
{
    // The floors were set by the least-squares estimators, which solve through this routine
    // with one step against residuals they sum more carefully (equation's NIST test holds
    // them); with this test's plain long double residuals two steps reach them (one step
    // leaves Longley's B1 and B5 at 14.1 and 14.5 digits).
    const auto floors = coefficientFloors();
    const char *const names[] = {"Norris",   "Pontius",  "NoInt1",   "NoInt2",   "Longley",
                                 "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5"};
    for (const char *name : names) {
        const nist_testing::CertifiedLinearProblem problem =
            nist_testing::readCertifiedLinear(name);
        ASSERT_FALSE(problem.beta.empty()) << name;
        const std::vector<std::vector<double>> columns = problemColumns(name, problem);
        const std::vector<double> moments = momentsOf(columns);
        const int k = static_cast<int>(problem.beta.size());
        const int dependent[] = {0};
        MomentSolveRequest request;
        request.moments = &moments;
        request.order = k + 1;
        request.first = 1;
        request.k = k;
        request.rightHandSides = dependent;
        request.tolerance = choleskyTolerance;
        request.residual = residualFrom(columns);
        request.steps = 2;
        MomentSolution solution;
        ASSERT_TRUE(solveRefined(request, solution)) << name;
        ASSERT_EQ(solution.failedColumn, -1) << name;
        for (int j = 0; j < k; ++j)
            EXPECT_GE(nist_testing::correctDigits(static_cast<double>(solution.solutions[0][j]),
                                                  problem.beta[j]),
                      floors.at(name).at(j))
                << name << " B" << j;
    }
    // Filip's tenth-degree polynomial is refused as near singular: an answer, not an error.
    const nist_testing::CertifiedLinearProblem filip = nist_testing::readCertifiedLinear("Filip");
    const std::vector<std::vector<double>> columns = problemColumns("Filip", filip);
    const std::vector<double> moments = momentsOf(columns);
    const int dependent[] = {0};
    MomentSolveRequest request;
    request.moments = &moments;
    request.order = 12;
    request.first = 1;
    request.k = 11;
    request.rightHandSides = dependent;
    request.tolerance = choleskyTolerance;
    request.residual = residualFrom(columns);
    MomentSolution solution;
    EXPECT_TRUE(solveRefined(request, solution));
    EXPECT_GE(solution.failedColumn, 0);
    EXPECT_TRUE(solution.solutions.empty());
    EXPECT_FALSE(errorPending());
}

TEST_F(RefinedSolveTest, ManyRightHandSidesDroppedColumnsAndMissingMoments)
{
    // [X Y] with X = (1, t), t = 1..4, and Y1 = 1 + 2t, Y2 = 3 - t (exact fits):
    // X'X = [4 10; 10 30], X'Y1 = (24, 70), X'Y2 = (2, 0); Y'Y not read.
    const std::vector<double> moments = {4, 10, 24, 2, 30, 70, 0, 0, 0, 0};
    const int equations[] = {3, 2};
    MomentSolveRequest request;
    request.moments = &moments;
    request.order = 4;
    request.k = 2;
    request.rightHandSides = equations;
    request.tolerance = choleskyTolerance;
    MomentSolution solution;
    ASSERT_TRUE(solveRefined(request, solution));
    ASSERT_EQ(solution.solutions.size(), 2U);
    EXPECT_NEAR(static_cast<double>(solution.solutions[0][0]), 3.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(solution.solutions[0][1]), -1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(solution.solutions[1][0]), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(solution.solutions[1][1]), 2.0, 1e-15);
    // The refinement step sees the doubles nearest the solve's values and adds
    // the solved correction: a residual side of X'X e1 moves b by e1.
    request.start = RefinementStartKind::nearestDouble;
    request.residual = [](std::span<const std::vector<long double>> solved,
                          std::vector<std::vector<long double>> &corrections) {
        for (const std::vector<long double> &b : solved)
            for (const long double value : b)
                EXPECT_EQ(value, static_cast<long double>(static_cast<double>(value)));
        corrections[0] = {4, 10};
        return true;
    };
    ASSERT_TRUE(solveRefined(request, solution));
    EXPECT_NEAR(static_cast<double>(solution.solutions[0][0]), 4.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(solution.solutions[1][0]), 1.0, 1e-15);
    // A regressor twice: the second fails its pivot test (column 1), or is
    // dropped and answers 0 when dropping is asked.
    const std::vector<double> twice = {4, 4, 24, 4, 24, 24};
    const int dependent[] = {2};
    MomentSolveRequest collinear;
    collinear.moments = &twice;
    collinear.order = 3;
    collinear.k = 2;
    collinear.rightHandSides = dependent;
    collinear.tolerance = choleskyTolerance;
    ASSERT_TRUE(solveRefined(collinear, solution));
    EXPECT_EQ(solution.failedColumn, 1);
    collinear.drop = true;
    ASSERT_TRUE(solveRefined(collinear, solution));
    EXPECT_EQ(solution.failedColumn, -1);
    EXPECT_EQ(solution.factor.dropped, (std::vector<char>{0, 1}));
    EXPECT_NEAR(static_cast<double>(solution.solutions[0][0]), 6.0, 1e-15);
    EXPECT_EQ(solution.solutions[0][1], 0.0L);
    // An NA among the regressors' moments is error 265.
    std::vector<double> missing = moments;
    missing[4] = naValue;
    request.moments = &missing;
    EXPECT_FALSE(solveRefined(request, solution));
    EXPECT_EQ(errorCode(), errNaInMatrix);
}

} // namespace
TEST(RefinedSolve, FirstMemberOnTheOthersFromPackedMoments)
{
    // y = 1 + 2x at x = 1, 2, 3 (y = 3, 5, 7), members y, C, x: by hand the moments are
    // y'y 83, y'C 15, y'x 34, C'C 3, C'x 6, x'x 14 and the coefficients 1 and 2.
    const double exact[] = {83, 15, 34, 3, 6, 14};
    std::vector<double> coefficients;
    int failedColumn = 7;
    ASSERT_TRUE(solveFirstOnOthers(exact, 3, choleskyTolerance, coefficients, failedColumn));
    EXPECT_EQ(failedColumn, -1);
    ASSERT_EQ(coefficients.size(), 2u);
    EXPECT_NEAR(coefficients[0], 1.0, 1e-14);
    EXPECT_NEAR(coefficients[1], 2.0, 1e-14);
    // A second regressor twice the constant: its pivot fails, without an error.
    const double collinear[] = {83, 15, 30, 3, 6, 12};
    EXPECT_FALSE(solveFirstOnOthers(collinear, 3, choleskyTolerance, coefficients, failedColumn));
    EXPECT_EQ(failedColumn, 1);
    EXPECT_FALSE(errorPending());
}

} // namespace zolvin
