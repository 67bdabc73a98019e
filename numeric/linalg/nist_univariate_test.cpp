// nist_univariate_test.cpp: the nine univariate summary problems of the NIST StRD (Statistical
// Reference Datasets) through the statistic operations of a vector and of a matrix. The
// accuracy of the certified mean and standard deviation is measured as the log relative error
// (correct significant digits) and checked against the floors of
// numeric/testdata/nist/univariate_floors.csv. A floor may be raised when a change gains
// digits; lowering one needs its reason in the commit that does it. The data files are those
// of the statistics record's test (stats/index/testdata/nist/univariate).
#include "numeric/matrix/vector.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"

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

// The digits of a value that is exact to the last bit of a double.
constexpr double fullDigits = 15.0;

// A problem as its file states it: the certified mean and standard deviation
// (divisor n - 1) and the observations.
struct Problem {
    double mean = 0.0;
    double standardDeviation = 0.0;
    std::vector<double> values;
};

// The number after the last colon of a certified line.
double certifiedValue(const std::string &line)
{
    return std::stod(line.substr(line.rfind(':') + 1));
}

Problem readProblem(const std::string &name)
{
    Problem problem;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "stats/index/testdata/nist/univariate" / (name + ".dat"));
    EXPECT_TRUE(in) << name;
    std::string line;
    bool inData = false;
    while (std::getline(in, line)) {
        if (inData) {
            std::istringstream fields(line);
            for (double value; fields >> value;)
                problem.values.push_back(value);
        } else if (line.rfind("Sample Mean", 0) == 0) {
            problem.mean = certifiedValue(line);
        } else if (line.rfind("Sample Standard Deviation", 0) == 0) {
            problem.standardDeviation = certifiedValue(line);
        } else if (line.rfind("Data: Y", 0) == 0) {
            inData = true;
        }
    }
    return problem;
}

// Correct significant digits of an estimate: -log10 of the relative error,
// capped at 15; NA has none.
double digits(double estimate, double certified)
{
    const double error = std::fabs(estimate - certified) / std::fabs(certified);
    if (!(error > 0.0))
        return std::isnan(error) ? 0.0 : fullDigits;
    return std::clamp(-std::log10(error), 0.0, fullDigits);
}

// The floors: set name -> statistic ("mean" or "sd") -> digits.
using Floors = std::map<std::string, std::map<std::string, double>>;

Floors readFloors()
{
    Floors floors;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "numeric/testdata/nist/univariate_floors.csv");
    EXPECT_TRUE(in);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string set, statistic, floor;
        std::getline(fields, set, ',');
        std::getline(fields, statistic, ',');
        std::getline(fields, floor, ',');
        if (!set.empty())
            floors[set][statistic] = std::stod(floor);
    }
    return floors;
}

TEST(NistUnivariate, MeanAndStandardDeviationKeepTheirFloorsOfDigits)
{
    clearError();
    const Floors floors = readFloors();
    const char *const names[] = {"PiDigits", "Lottery", "Lew",     "Mavro",  "Michelso",
                                 "NumAcc1",  "NumAcc2", "NumAcc3", "NumAcc4"};
    for (const char *name : names) {
        const Problem problem = readProblem(name);
        ASSERT_FALSE(problem.values.empty()) << name;
        const int n = static_cast<int>(problem.values.size());
        // The same values as a column vector and as a matrix of two columns
        // (a padding NA when n is odd, which the statistics skip).
        Vector column(n);
        std::copy(problem.values.begin(), problem.values.end(), column.storage());
        Matrix square(2, (n + 1) / 2);
        square.fill(naValue);
        std::copy(problem.values.begin(), problem.values.end(), square.storage());
        const auto &floor = floors.at(name);
        for (const BaseMatrix *m :
             {static_cast<const BaseMatrix *>(&column), static_cast<const BaseMatrix *>(&square)}) {
            const double mean = digits(m->mean(), problem.mean);
            const double sd = digits(m->standardDeviation(), problem.standardDeviation);
            EXPECT_GE(mean, floor.at("mean")) << name;
            EXPECT_GE(sd, floor.at("sd")) << name;
            std::cout << name << ": mean " << mean << " sd " << sd << "\n";
        }
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
