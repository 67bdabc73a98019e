// nist_nonlinear.h: the reader of the NIST StRD nonlinear problems (starting vectors, certified
// values and data), the digits an estimate shares with a certified value and the committed floor
// tables, for the tests that run the problems through the optimiser and through the equation
// engine.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

// The folder of the NIST files (copied unchanged, SHA256SUMS beside them) and the optimiser's
// floor table.
std::filesystem::path nistNonlinearFolder();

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
bool readNonlinearProblem(const std::filesystem::path &path, NistProblem &problem);

// The log relative error of an estimate against a certified value: the
// number of agreeing significant digits, 0 for a NaN or a miss by more than
// the value, at most 11 (the certified values carry 11 digits).
double nonlinearDigits(double estimate, double certified);

// What a run reached: the fewest digits over the parameters, over the
// standard errors, and of the SSR.
struct NistDigits {
    double parameters = 0.0;
    double standardErrors = 0.0;
    double ssr = 0.0;
};

// The committed floors: "problem start parameters standardErrors ssr" per line.
using NistFloorTable = std::map<std::pair<std::string, int>, NistDigits>;

NistFloorTable readNistFloors(const std::filesystem::path &path);

// Fails the test when the run (start 1 or 2) has no floor or falls below it;
// a tenth of a digit below the floor allows for another libm's rounding.
void expectFloorReached(const NistFloorTable &floors, const std::string &name, int start,
                        const NistDigits &reached);

} // namespace zolvin
