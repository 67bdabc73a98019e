// nist_linear.cpp: the reader of the NIST linear least-squares files.
#include "numeric/testing/nist_linear.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace zolvin::nist_testing {

CertifiedLinearProblem readCertifiedLinear(const std::string &name)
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

} // namespace zolvin::nist_testing
