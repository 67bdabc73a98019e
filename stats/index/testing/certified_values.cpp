// certified_values.cpp: the reader of the univariate reference sets and the digits measure.
#include "stats/index/testing/certified_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zolvin::nist_testing {

// The number after the last colon of a certified line ("...  s:   1 (exact)").
static double numberAfterLastColon(const std::string &line)
{
    // Parsing stops at the first character that is not part of a number, so "   1 (exact)" gives
    // 1. A line without a colon is parsed from its start, where a text label makes stod throw.
    return std::stod(line.substr(line.rfind(':') + 1));
}

UnivariateReference readUnivariateReference(const std::string &name)
{
    UnivariateReference set;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "stats/index/testdata/nist/univariate" / (name + ".dat"));
    EXPECT_TRUE(in) << "no reference set " << name;
    bool inData = false;
    for (std::string line; std::getline(in, line);) {
        // Certified values are taken only from lines above the data marker; below it every line is
        // read as observations.
        if (inData) {
            std::istringstream fields(line);
            // Takes several values on a line, and none from a blank one.
            for (double value; fields >> value;)
                set.values.push_back(value);
        } else if (line.rfind("Sample Mean", 0) == 0) {
            set.mean = numberAfterLastColon(line);
        } else if (line.rfind("Sample Standard Deviation", 0) == 0) {
            set.standardDeviation = numberAfterLastColon(line);
        } else if (line.rfind("Sample Autocorrelation Coefficient (lag 1)", 0) == 0) {
            set.lagOneAutocorrelation = numberAfterLastColon(line);
        } else if (line.rfind("Data: Y", 0) == 0) {
            inData = true;
        }
    }
    return set;
}

double correctDigits(double estimate, double certified, double most)
{
    const double error = certified == 0.0 ? std::fabs(estimate)
                                          : std::fabs(estimate - certified) / std::fabs(certified);
    // Must come before the last line: NaN > 0.0 is false, so NaN would otherwise score most.
    if (std::isnan(error))
        return 0.0;
    // An estimate of 99.9 against 100 has error 0.001 and scores 3; errors above 1 give a negative
    // count, raised to 0.
    return error > 0.0 ? std::clamp(-std::log10(error), 0.0, most) : most;
}

} // namespace zolvin::nist_testing
