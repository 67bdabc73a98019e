// nist_nonlinear.cpp: the reader of the NIST nonlinear files and of the floor tables.
#include "numeric/testing/nist_nonlinear.h"

#include "core/text/string_tools.h"
#include "stats/index/testing/certified_values.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zolvin {

namespace {

// A reader of a header line from the left, from character `from` on.
class HeaderCursor {
public:
    // The cursor may start anywhere up to the end of the text. Each step moves it only over
    // characters it has matched, so it never passes the end, which `compare` in `take` relies on.
    explicit HeaderCursor(const std::string &text, std::size_t from = 0) : text_(text), at_(from)
    {
    }

    // Skips blanks; whether there was at least one.
    bool skipBlanks()
    {
        // The start is kept so that the answer tells whether anything was skipped. Callers test it
        // where a blank is required and discard it where blanks are optional.
        const std::size_t from = at_;
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
        return at_ > from;
    }
    // Takes the literal when the text goes on with it.
    bool take(const char *literal)
    {
        // At the end of the text the comparison sees an empty rest, so a non-empty literal fails
        // there without reading further.
        if (text_.compare(at_, std::strlen(literal), literal) != 0)
            return false;
        at_ += std::strlen(literal);
        return true;
    }
    // Takes one or more digits; false (nothing taken) when none follows.
    bool takeDigits(std::string &digits)
    {
        const std::size_t from = at_;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
            ++at_;
        digits = text_.substr(from, at_ - from);
        return at_ > from;
    }
    // The blank-separated words of the rest of the text.
    std::vector<std::string_view> restWords() const
    {
        // The words are views into the cursor's text, not copies, and are valid only while that
        // string lives unchanged.
        return splitBlankWords(std::string_view(text_).substr(at_));
    }

private:
    // A reference, so the line must outlive the cursor.
    const std::string &text_;
    std::size_t at_; // the next character to read
};

} // namespace

// Reads "Data (lines FIRST to LAST)" anywhere in the line.
static bool readDataLines(const std::string &line, int &first, int &last)
{
    for (std::size_t at = line.find("Data"); at != std::string::npos;
         at = line.find("Data", at + 1)) {
        HeaderCursor cursor(line, at + 4);
        std::string from, to;
        // The outputs are written only after the whole pattern, closing bracket included, has
        // matched, so a partial match leaves them as they were.
        if (cursor.skipBlanks() && cursor.take("(lines") && cursor.skipBlanks() &&
            cursor.takeDigits(from) && cursor.skipBlanks() && cursor.take("to") &&
            cursor.skipBlanks() && cursor.takeDigits(to) && cursor.take(")")) {
            first = std::stoi(from);
            last = std::stoi(to);
            return true;
        }
    }
    return false;
}

// Reads a parameter line "bK = START1 START2 ESTIMATE SE" into its four numbers' words.
static bool readParameterLine(const std::string &line, std::vector<std::string_view> &words)
{
    // Blanks before the "b" and around the "=" are optional, and the index needs at least one
    // digit. Its value is not used: parameters are stored in the order of their lines.
    HeaderCursor cursor(line);
    std::string index;
    (void)cursor.skipBlanks();
    if (!cursor.take("b") || !cursor.takeDigits(index))
        return false;
    (void)cursor.skipBlanks();
    if (!cursor.take("="))
        return false;
    // Exactly four words must follow the "=". They remain views into `line`, so the caller must
    // convert them while the line exists.
    words = cursor.restWords();
    return words.size() == 4;
}

std::filesystem::path nistNonlinearFolder()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "numeric/optim/testdata";
}

// Values are appended to the vectors of `problem`, so pass a fresh one. After a false answer it
// may hold part of the file.
bool readNonlinearProblem(const std::filesystem::path &path, NistProblem &problem)
{
    // Binary mode leaves line ends as they are in the file, and the loop below drops a carriage
    // return itself, so the lines come out alike on all platforms.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    // All lines are kept, since the header names the data by line number counted from the top of
    // the file.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    int first = 0, last = 0;
    for (const std::string &line : lines) {
        std::vector<std::string_view> words;
        // Zero means that no data range has been found yet. The first range found stands, and
        // later lines are not searched for another.
        if (first == 0 && readDataLines(line, first, last))
            continue;
        if (readParameterLine(line, words)) {
            // All four vectors grow together, so one index means the same parameter in each.
            problem.start[0].push_back(std::stod(std::string(words[0])));
            problem.start[1].push_back(std::stod(std::string(words[1])));
            problem.parameters.push_back(std::stod(std::string(words[2])));
            problem.standardErrors.push_back(std::stod(std::string(words[3])));
            continue;
        }
        HeaderCursor cursor(line);
        if (!cursor.take("Residual Sum of Squares:") || !cursor.skipBlanks())
            continue;
        words = cursor.restWords();
        if (!words.empty())
            problem.residualSumOfSquares = std::stod(std::string(words[0]));
    }
    // Zero is the starting value of `first` and of the residual sum, so these tests also catch a
    // header without them. A range past the last line would index outside `lines` below.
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
        // A data line needs the response and at least one predictor.
        if (values.size() < 2) {
            ADD_FAILURE() << path << ": data line " << index + 1 << " has " << values.size()
                          << " numbers";
            return false;
        }
        // Predictors lie end to end, observation by observation. With two per line, those of
        // observation 3, counted from 0, start at index 6.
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
    // The expectation does not stop the test. A missing file gives an empty table, and
    // `expectFloorReached` then fails for each run looked up in it.
    EXPECT_TRUE(in) << "the floor table " << path << " is missing";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        int start = 0;
        NistDigits floor;
        // A line enters the table only when all five fields can be read. Of two lines with the
        // same name and start, the later one stands.
        if (fields >> name >> start >> floor.parameters >> floor.standardErrors >> floor.ssr)
            floors[{name, start}] = floor;
    }
    return floors;
}

void expectFloorReached(const NistFloorTable &floors, const std::string &name, int start,
                        const NistDigits &reached)
{
    // A run without an entry must fail here: a default entry would have floors of zero, which are
    // far too easy to reach.
    const auto floor = floors.find({name, start});
    if (floor == floors.end()) {
        ADD_FAILURE() << "no floor recorded";
        return;
    }
    // With a floor of 8.3, a run that reaches 8.25 digits passes and one that reaches 8.15 fails.
    EXPECT_GE(reached.parameters, floor->second.parameters - 0.1);
    EXPECT_GE(reached.standardErrors, floor->second.standardErrors - 0.1);
    EXPECT_GE(reached.ssr, floor->second.ssr - 0.1);
}

} // namespace zolvin
