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
#include "stats/index/testing/certified_values.h"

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

// The floors: set name -> statistic ("mean" or "sd") -> digits.
using UnivariateFloors = std::map<std::string, std::map<std::string, double>>;

UnivariateFloors readUnivariateFloors()
{
    UnivariateFloors floors;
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
    const UnivariateFloors floors = readUnivariateFloors();
    const char *const names[] = {"PiDigits", "Lottery", "Lew",     "Mavro",  "Michelso",
                                 "NumAcc1",  "NumAcc2", "NumAcc3", "NumAcc4"};
    for (const char *name : names) {
        const nist_testing::UnivariateReference problem =
            nist_testing::readUnivariateReference(name);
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
            const double mean = nist_testing::correctDigits(m->mean(), problem.mean);
            const double sd =
                nist_testing::correctDigits(m->standardDeviation(), problem.standardDeviation);
            EXPECT_GE(mean, floor.at("mean")) << name;
            EXPECT_GE(sd, floor.at("sd")) << name;
            std::cout << name << ": mean " << mean << " sd " << sd << "\n";
        }
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
