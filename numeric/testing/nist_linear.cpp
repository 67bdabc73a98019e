// nist_linear.cpp: the reader of the NIST linear least-squares files.
#include "numeric/testing/nist_linear.h"

#include "core/text/string_tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace zolvin::nist_testing {

// Whether the text is one or more digits.
static bool isDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

CertifiedLinearProblem readCertifiedLinear(const std::string &name)
{
    CertifiedLinearProblem problem;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/testdata/nist/linear" /
                     (name + ".dat"));
    EXPECT_TRUE(in) << name;
    int dataHeaders = 0;
    for (std::string line; std::getline(in, line);) {
        if (dataHeaders == 2) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double value; fields >> value;)
                row.push_back(value);
            if (!row.empty())
                problem.rows.push_back(row);
            continue;
        }
        if (line.rfind("Data:", 0) == 0) {
            ++dataHeaders;
            continue;
        }
        // The certified values: "B1  estimate  se", "Standard Deviation  value",
        // "R-Squared  value", and the analysis of variance's rows "Regression  df  ss  ms  F"
        // and "Residual  df  ss  ms", these two from the line's start.
        const std::vector<std::string_view> words = splitBlankWords(line);
        const bool atStart = !line.empty() && !std::isspace(static_cast<unsigned char>(line[0]));
        if (words.size() == 3 && words[0][0] == 'B' && isDigits(words[0].substr(1))) {
            problem.beta.push_back(std::stod(std::string(words[1])));
            problem.se.push_back(std::stod(std::string(words[2])));
        } else if (words.size() == 3 && words[0] == "Standard" && words[1] == "Deviation") {
            problem.residualSd = std::stod(std::string(words[2]));
        } else if (words.size() == 2 && words[0] == "R-Squared") {
            problem.rSquared = std::stod(std::string(words[1]));
        } else if (atStart && words.size() == 5 && words[0] == "Regression" &&
                   isDigits(words[1])) {
            problem.f = std::stod(std::string(words[4]));
        } else if (atStart && words.size() == 4 && words[0] == "Residual" && isDigits(words[1])) {
            problem.ssr = std::stod(std::string(words[2]));
        }
    }
    return problem;
}

} // namespace zolvin::nist_testing
