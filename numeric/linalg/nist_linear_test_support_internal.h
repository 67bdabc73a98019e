// nist_linear_test_support_internal.h: the linear least-squares problems of NIST's StRD as
// tests read them (numeric/testdata/nist/linear), and the correct digits of an estimate against
// a certified value. Shared by the tests of the moment-matrix solve and of the linear estimation.
#pragma once

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::nist_testing {

// What a file certifies, and its observations (y first). Statistics a file
// does not certify stay NA.
struct CertifiedLinearProblem {
    std::vector<double> beta;
    std::vector<double> se;
    double residualSd = naValue;
    double rSquared = naValue;
    double ssr = naValue;
    double f = naValue;
    std::vector<std::vector<double>> rows;
};

inline CertifiedLinearProblem readCertifiedLinear(const std::string &name)
{
    CertifiedLinearProblem problem;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/testdata/nist/linear" /
                     (name + ".dat"));
    EXPECT_TRUE(in) << name;
    const std::regex parameter(R"(^\s*B\d+\s+(\S+)\s+(\S+)\s*$)");
    const std::regex residualSd(R"(^\s*Standard Deviation\s+(\S+)\s*$)");
    const std::regex rSquared(R"(^\s*R-Squared\s+(\S+)\s*$)");
    const std::regex regression(R"(^Regression\s+\d+\s+\S+\s+\S+\s+(\S+)\s*$)");
    const std::regex residual(R"(^Residual\s+\d+\s+(\S+)\s+\S+\s*$)");
    int dataHeaders = 0;
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        if (dataHeaders == 2) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double value; fields >> value;)
                row.push_back(value);
            if (!row.empty())
                problem.rows.push_back(row);
        } else if (line.rfind("Data:", 0) == 0) {
            ++dataHeaders;
        } else if (std::regex_match(line, match, parameter)) {
            problem.beta.push_back(std::stod(match[1]));
            problem.se.push_back(std::stod(match[2]));
        } else if (std::regex_match(line, match, residualSd)) {
            problem.residualSd = std::stod(match[1]);
        } else if (std::regex_match(line, match, rSquared)) {
            problem.rSquared = std::stod(match[1]);
        } else if (std::regex_match(line, match, regression)) {
            problem.f = std::stod(match[1]);
        } else if (std::regex_match(line, match, residual)) {
            problem.ssr = std::stod(match[1]);
        }
    }
    return problem;
}

// Correct significant digits of an estimate: -log10 of the relative error, of
// the absolute error where the certified value is 0; capped at 15 (a value
// exact to the last bit of a double), 0 for NaN.
inline double correctDigits(double estimate, double certified)
{
    const double error = certified == 0.0 ? std::fabs(estimate)
                                          : std::fabs(estimate - certified) / std::fabs(certified);
    if (std::isnan(error))
        return 0.0;
    return error > 0.0 ? std::clamp(-std::log10(error), 0.0, 15.0) : 15.0;
}

} // namespace zolvin::nist_testing
