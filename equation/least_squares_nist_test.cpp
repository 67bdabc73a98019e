// least_squares_nist_test.cpp: the linear least-squares problems of NIST's StRD through the
// linear estimation. For each set the fewest correct digits (-log10 of the relative error, of
// the absolute error where the certified value is 0) over the coefficients, the standard errors
// and the certified statistics must reach the floor recorded in
// testdata/nist/least_squares_floors.csv; a floor may be raised when a change gains digits, and
// lowering one needs its reason in the commit that does it.
#include "equation/least_squares_kernel.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimator_types.h"
#include "numeric/testing/nist_linear.h"
#include "series/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::filesystem::path nistFolder()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "equation/testdata/nist";
}

using nist_testing::CertifiedLinearProblem;
using nist_testing::correctDigits;
using nist_testing::readCertifiedLinear;

// The regressor columns of a set: Longley's six columns after C; NoInt's x
// alone; the powers 0..p-1 of x for the polynomial sets.
std::vector<std::vector<double>> regressorColumns(const std::string &name,
                                                  const CertifiedLinearProblem &problem)
{
    const int p = static_cast<int>(problem.beta.size());
    std::vector<std::vector<double>> columns(p);
    for (const std::vector<double> &row : problem.rows)
        for (int j = 0; j < p; ++j) {
            if (name == "Longley")
                columns[j].push_back(j == 0 ? 1.0 : row[j]);
            else if (name.rfind("NoInt", 0) == 0)
                columns[j].push_back(row[1]);
            else
                columns[j].push_back(std::pow(row[1], j));
        }
    return columns;
}

// One set estimated as `ls y c x x^2 ...` would be.
struct NistRun {
    bool succeeded = false;
    LinearEstimationResults results;
};

NistRun runSet(const std::string &name, const CertifiedLinearProblem &problem)
{
    std::vector<double> y;
    for (const std::vector<double> &row : problem.rows)
        y.push_back(row[0]);
    const std::vector<std::vector<double>> columns = regressorColumns(name, problem);
    std::vector<std::span<const double>> regressors(columns.begin(), columns.end());
    LinearEstimationInput input;
    input.dependent = y;
    input.regressors = regressors;
    input.hasConstant = name.rfind("NoInt", 0) != 0;
    NistRun run;
    run.succeeded = estimateLinear(input, run.results);
    return run;
}

// What a set's estimation gave: coefficients, standard errors, statistics.
struct NistEstimate {
    std::vector<double> coefficients;
    std::vector<double> se;
    SummaryStatistics stats = emptySummaryStatistics();
};

NistEstimate estimateOf(const LinearEstimationResults &results)
{
    NistEstimate estimate{results.coefficients, {}, results.statistics};
    const int k = static_cast<int>(results.coefficients.size());
    for (int j = 0; j < k; ++j)
        estimate.se.push_back(std::sqrt(results.covariance[packedIndex(j, j, k)]));
    return estimate;
}

// The fewest digits per quantity of a set: B (coefficients), SE, SER, R2, SSR, F.
std::map<std::string, double> measureDigits(const std::string &name,
                                            const CertifiedLinearProblem &problem,
                                            const NistEstimate &estimate)
{
    std::map<std::string, double> digits{{"B", 15.0}, {"SE", 15.0}};
    const int k = static_cast<int>(problem.beta.size());
    EXPECT_EQ(estimate.coefficients.size(), problem.beta.size());
    for (int j = 0; j < k && j < static_cast<int>(estimate.coefficients.size()); ++j) {
        digits["B"] =
            std::min(digits["B"], correctDigits(estimate.coefficients[j], problem.beta[j]));
        digits["SE"] = std::min(digits["SE"], correctDigits(estimate.se[j], problem.se[j]));
    }
    const SummaryStatistics &stats = estimate.stats;
    digits["SER"] = correctDigits(stats[statRegressionSE], problem.residualSd);
    digits["SSR"] = correctDigits(stats[statSSR], problem.ssr);
    // NoInt's certified R-squared is uncentred, and without C there is no F;
    // the exact fits of Wampler1 and 2 certify an infinite F.
    if (name.rfind("NoInt", 0) != 0) {
        digits["R2"] = correctDigits(stats[statRSquared], problem.rSquared);
        if (std::isfinite(problem.f))
            digits["F"] = correctDigits(stats[statF], problem.f);
    }
    return digits;
}

// The floors: set -> quantity -> digits.
std::map<std::string, std::map<std::string, double>> readFloors()
{
    std::map<std::string, std::map<std::string, double>> floors;
    std::ifstream in(nistFolder() / "least_squares_floors.csv");
    EXPECT_TRUE(in);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string set, quantity, floor;
        std::getline(fields, set, ',');
        std::getline(fields, quantity, ',');
        std::getline(fields, floor, ',');
        if (!set.empty())
            floors[set][quantity] = std::stod(floor);
    }
    return floors;
}

// The least any floor of a set may be: the accuracy the estimator promises.
const std::map<std::string, double> promisedDigits{
    {"Norris", 13.0},  {"Pontius", 13.0},  {"Longley", 13.0},  {"NoInt1", 13.0},
    {"NoInt2", 13.0},  {"Wampler1", 10.0}, {"Wampler2", 10.0}, {"Wampler3", 10.0},
    {"Wampler4", 8.0}, {"Wampler5", 6.5}};

// Every quantity of the set reaches its recorded floor, and every floor the promise.
void expectFloors(const std::string &name, const std::map<std::string, double> &digits)
{
    static const auto floors = readFloors();
    ASSERT_TRUE(floors.count(name));
    const auto &floor = floors.at(name);
    ASSERT_EQ(floor.size(), digits.size());
    for (const auto &[quantity, reached] : digits) {
        SCOPED_TRACE(quantity);
        // The line a floor is recorded from: the digits reached, rounded down.
        std::printf("%s,%s,%.1f\n", name.c_str(), quantity.c_str(),
                    std::floor(reached * 10.0) / 10.0);
        ASSERT_TRUE(floor.count(quantity));
        EXPECT_GE(floor.at(quantity), promisedDigits.at(name));
        EXPECT_GE(reached, floor.at(quantity));
    }
}

TEST(LeastSquaresNist, EverySetKeepsItsFloorsOfDigits)
{
    for (const auto &[name, least] : promisedDigits) {
        SCOPED_TRACE(name);
        clearError();
        const CertifiedLinearProblem problem = readCertifiedLinear(name);
        ASSERT_FALSE(problem.beta.empty());
        const NistRun run = runSet(name, problem);
        ASSERT_TRUE(run.succeeded) << "error " << errorCode();
        expectFloors(name, measureDigits(name, problem, estimateOf(run.results)));
    }
}

// Filip's tenth-degree polynomial has pivot ratios far below 1e-11: the
// estimation refuses it with error 15 and leaves no answer.
TEST(LeastSquaresNist, FilipIsNearSingular)
{
    clearError();
    const CertifiedLinearProblem problem = readCertifiedLinear("Filip");
    ASSERT_EQ(problem.beta.size(), 11U);
    const NistRun run = runSet("Filip", problem);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();
}

} // namespace

// The same sets typed as commands over workfile series: `ls y c x x^2 ...`
// (Longley `ls y c x1 .. x6`, NoInt `ls y x`), the powers formed by the
// expression evaluator.
class LeastSquaresNistCommands : public equation_testing::EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    // The set's data in a new workfile; the command that estimates it.
    static std::string loadSet(const std::string &name, const CertifiedLinearProblem &problem)
    {
        const int n = static_cast<int>(problem.rows.size());
        const int columns = static_cast<int>(problem.rows.front().size());
        EXPECT_EQ(run(("CREATE U " + std::to_string(n)).c_str()), 0);
        std::vector<std::string> names{"Y"};
        for (int j = 1; j < columns; ++j)
            names.push_back(columns == 2 ? "X" : "X" + std::to_string(j));
        for (int j = 0; j < columns; ++j) {
            EXPECT_EQ(run(("SERIES " + names[j]).c_str()), 0);
            series *s = currentWorkfile()->findSeries(vstring(names[j]), false, false);
            for (int obs = 0; obs < n; ++obs)
                *s->elementAddress(0, obs) = problem.rows[obs][j];
        }
        std::string text = "EQUATION E1.LS Y";
        const int p = static_cast<int>(problem.beta.size());
        if (name.rfind("NoInt", 0) == 0)
            return text + " X";
        text += " C";
        if (name == "Longley") {
            for (int j = 1; j < columns; ++j)
                text += " " + names[j];
            return text;
        }
        for (int power = 1; power < p; ++power)
            text += power == 1 ? " X" : " X^" + std::to_string(power);
        return text;
    }
};

TEST_F(LeastSquaresNistCommands, EverySetKeepsItsFloorsOfDigits)
{
    for (const auto &[name, least] : promisedDigits) {
        SCOPED_TRACE(name);
        const CertifiedLinearProblem problem = readCertifiedLinear(name);
        ASSERT_FALSE(problem.beta.empty());
        const std::string text = loadSet(name, problem);
        ASSERT_EQ(run(text.c_str()), 0) << text;
        const Equation *eq = equationNamed("E1");
        ASSERT_TRUE(eq && eq->hasEstimates());
        NistEstimate estimate;
        estimate.coefficients = eq->results()->values();
        for (int j = 0; j < eq->results()->coefficientCount(); ++j)
            estimate.se.push_back(std::sqrt(*eq->results()->covariance->elementAddress(j, j)));
        for (int i = 0; i < summaryStatisticCount; ++i)
            estimate.stats[static_cast<std::size_t>(i)] = eq->results()->statistics->value(i);
        expectFloors(name, measureDigits(name, problem, estimate));
    }
    const CertifiedLinearProblem filip = readCertifiedLinear("Filip");
    EXPECT_EQ(run(loadSet("Filip", filip).c_str()), errNearSingular);
    EXPECT_EQ(equationNamed("E1"), nullptr);
}

} // namespace zolvin
