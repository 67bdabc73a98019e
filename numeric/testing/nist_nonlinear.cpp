// nist_nonlinear.cpp: the reader of the NIST nonlinear files and of the floor tables.
#include "numeric/testing/nist_nonlinear.h"

#include "stats/index/testing/certified_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace zolvin {

std::filesystem::path nistNonlinearFolder()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/optim/testdata";
}

bool readNonlinearProblem(const std::filesystem::path &path, NistProblem &problem)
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

double nonlinearDigits(double estimate, double certified)
{
    return nist_testing::correctDigits(estimate, certified, 11.0);
}

NistFloorTable readNistFloors(const std::filesystem::path &path)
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

void expectFloorReached(const NistFloorTable &floors, const std::string &name, int start,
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
