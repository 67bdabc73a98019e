// nist_nonlinear_test_support_internal.h: the reader of the NIST StRD nonlinear problems (starting
// vectors, certified values and data) and the digits an estimate shares with a certified value,
// for the tests that run the problems through the optimiser and through the equation engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {

// The folder of the NIST files (copied unchanged, SHA256SUMS beside them) and the optimiser's
// floor table.
inline std::filesystem::path nistNonlinearFolder()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/optim/testdata";
}

// One problem as its file states it: starting vectors, certified values and data.
struct NistProblem {
    std::vector<double> start[2];
    std::vector<double> parameters;
    std::vector<double> standardErrors;
    double residualSumOfSquares = 0.0;
    int predictorCount = 0;
    std::vector<double> responses;  // y, one per observation
    std::vector<double> predictors; // predictorCount per observation
};

// Reads a NIST StRD nonlinear file: the "b<i> = start1 start2 value sd"
// lines, the residual sum of squares, and the data lines the header names.
// Fails the test (and answers false) when a part is missing.
inline bool readProblem(const std::filesystem::path &path, NistProblem &problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    const std::regex dataLines(R"(Data\s+\(lines\s+(\d+)\s+to\s+(\d+)\))");
    const std::regex parameterLine(R"(^\s*b(\d+)\s*=\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex ssrLine(R"(^Residual Sum of Squares:\s+(\S+))");
    int first = 0, last = 0;
    std::smatch match;
    for (const std::string &line : lines) {
        if (first == 0 && std::regex_search(line, match, dataLines)) {
            first = std::stoi(match[1]);
            last = std::stoi(match[2]);
        } else if (std::regex_match(line, match, parameterLine)) {
            problem.start[0].push_back(std::stod(match[2]));
            problem.start[1].push_back(std::stod(match[3]));
            problem.parameters.push_back(std::stod(match[4]));
            problem.standardErrors.push_back(std::stod(match[5]));
        } else if (std::regex_search(line, match, ssrLine)) {
            problem.residualSumOfSquares = std::stod(match[1]);
        }
    }
    if (first < 1 || last < first || last > static_cast<int>(lines.size()) ||
        problem.parameters.empty() || problem.residualSumOfSquares <= 0.0) {
        ADD_FAILURE() << path << ": header not understood";
        return false;
    }
    for (int index = first - 1; index < last; ++index) {
        std::istringstream fields(lines[index]);
        std::vector<double> values;
        for (double value; fields >> value;)
            values.push_back(value);
        if (values.size() < 2) {
            ADD_FAILURE() << path << ": data line " << index + 1 << " has " << values.size()
                          << " numbers";
            return false;
        }
        problem.predictorCount = static_cast<int>(values.size()) - 1;
        problem.responses.push_back(values[0]);
        problem.predictors.insert(problem.predictors.end(), values.begin() + 1, values.end());
    }
    return true;
}

// The log relative error of an estimate against a certified value: the
// number of agreeing significant digits, 0 for a NaN or a miss by more than
// the value, at most 11 (the certified values carry 11 digits).
inline double digits(double estimate, double certified)
{
    const double error = std::fabs(estimate - certified);
    if (std::isnan(error))
        return 0.0;
    if (error == 0.0)
        return 11.0;
    return std::clamp(-std::log10(error / std::fabs(certified)), 0.0, 11.0);
}

// What a run reached: the fewest digits over the parameters, over the
// standard errors, and of the SSR.
struct NistDigits {
    double parameters = 0.0;
    double standardErrors = 0.0;
    double ssr = 0.0;
};

// The committed floors: "problem start parameters standardErrors ssr" per line.
using NistFloorTable = std::map<std::pair<std::string, int>, NistDigits>;

inline NistFloorTable readNistFloors(const std::filesystem::path &path)
{
    NistFloorTable floors;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "the floor table " << path << " is missing";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int start = 0;
        NistDigits floor;
        if (fields >> name >> start >> floor.parameters >> floor.standardErrors >> floor.ssr)
            floors[{name, start}] = floor;
    }
    return floors;
}

// Fails the test when the run (start 1 or 2) has no floor or falls below it;
// a tenth of a digit below the floor allows for another libm's rounding.
inline void expectFloorReached(const NistFloorTable &floors, const std::string &name, int start,
                               const NistDigits &reached)
{
    const auto floor = floors.find({name, start});
    if (floor == floors.end()) {
        ADD_FAILURE() << "no floor recorded";
        return;
    }
    EXPECT_GE(reached.parameters, floor->second.parameters - 0.1);
    EXPECT_GE(reached.standardErrors, floor->second.standardErrors - 0.1);
    EXPECT_GE(reached.ssr, floor->second.ssr - 0.1);
}

} // namespace zolvin
