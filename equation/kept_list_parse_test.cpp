// Tests of the parse an equation keeps between estimations: an equation estimated again after
// its specification, method, options, sample, data or the kind of a named object changed gives
// what a fresh equation gives in the same state, result for result and error for error.
#include "equation/estimation_engine.h"

#include "core/text/na.h"
#include "equation/estimation_caches.h"
#include "equation/equation_test_support_internal.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// What an estimation command leaves: its error and, without one, the
// equation's texts, results and the residuals in RESID.
struct Outcome {
    int error = 0;
    std::string dependent;
    std::string names;
    std::string labels;
    std::string estimationEquation;
    std::string forecastingEquation;
    std::string sampleText;
    std::vector<std::string> notes;
    std::vector<double> values;
    std::vector<double> covariance;
    std::vector<double> statistics;
    std::vector<double> residuals;
};

std::string textOf(const std::optional<vstring> &text)
{
    return text ? text->toStdString() : std::string("<none>");
}

std::string textOf(const vstring *text)
{
    return text ? text->toStdString() : std::string("<none>");
}

// The parse the engine keeps for the equation; null when none.
const KeptListParse *keptParseOf(const Equation *equation)
{
    const std::shared_ptr<EstimationCaches> held =
        equation ? findEstimationCaches(*equation) : nullptr;
    return held ? held->parse.get() : nullptr;
}

// Doubles compared bit for bit, so that NA equals NA and nothing is rounded.
bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class KeptParseSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        for (const char *line :
             {"SERIES X = (@TREND - 7) * (@TREND - 7)", "SERIES Z = @TREND + 1",
              "SERIES W = 1 / (@TREND + 2)", "SERIES Y = 1 + 2 * X - 3 * W + Z * W"})
            ASSERT_EQ(run(line), 0) << line;
    }

    // Runs the estimation command and records what it left in the equation.
    static Outcome estimateAndRecord(const std::string &command, const char *name)
    {
        Outcome outcome;
        outcome.error = run(command.c_str());
        if (outcome.error != 0)
            return outcome;
        const Equation *equation = equationNamed(name);
        EXPECT_NE(equation, nullptr) << command;
        if (!equation || !equation->results())
            return outcome;
        const EqEstimates &results = *equation->results();
        outcome.dependent = textOf(equation->dependentText);
        outcome.names = textOf(equation->coefficientNames);
        outcome.labels = textOf(equation->coefficientLabels);
        outcome.estimationEquation = textOf(equation->estimationEquation());
        outcome.forecastingEquation = textOf(equation->forecastingEquation());
        outcome.sampleText = results.sampleText.toStdString();
        for (int line = 0; line < results.noteCount; ++line)
            outcome.notes.push_back(results.notes[static_cast<std::size_t>(line)].toStdString());
        outcome.values = results.values();
        const int k = results.coefficientCount();
        for (int col = 0; col < k; ++col)
            for (int row = col; row < k; ++row)
                outcome.covariance.push_back(*results.covariance->elementAddress(col, row));
        outcome.statistics = results.statistics->values();
        const series *resid = currentWorkfile()->resid();
        for (int obs = 0; resid && obs < resid->length(); ++obs)
            outcome.residuals.push_back(*resid->elementAddress(0, obs));
        return outcome;
    }

    static void expectSame(const Outcome &again, const Outcome &fresh, const std::string &label)
    {
        EXPECT_EQ(again.error, fresh.error) << label;
        EXPECT_EQ(again.dependent, fresh.dependent) << label;
        EXPECT_EQ(again.names, fresh.names) << label;
        EXPECT_EQ(again.labels, fresh.labels) << label;
        EXPECT_EQ(again.estimationEquation, fresh.estimationEquation) << label;
        EXPECT_EQ(again.forecastingEquation, fresh.forecastingEquation) << label;
        EXPECT_EQ(again.sampleText, fresh.sampleText) << label;
        EXPECT_EQ(again.notes, fresh.notes) << label;
        EXPECT_TRUE(sameBits(again.values, fresh.values)) << label;
        EXPECT_TRUE(sameBits(again.covariance, fresh.covariance)) << label;
        EXPECT_TRUE(sameBits(again.statistics, fresh.statistics)) << label;
        EXPECT_TRUE(sameBits(again.residuals, fresh.residuals)) << label;
    }
};

// Each case estimates EQ once, changes the state, then estimates EQ again
// beside a fresh equation FRESH with the same command in the same state.
TEST_F(KeptParseSession, EstimatingAgainGivesWhatAFreshEquationGives)
{
    struct Case {
        const char *first;                 // EQ's first estimation
        std::vector<const char *> changes; // commands between the two
        const char *again;                 // the estimation after them
        int error;                         // the error both give (0: none)
    };
    const Case cases[] = {
        // Nothing changes but the data of the dependent variable.
        {"LS Y C X", {"SERIES Y = Y + 0.25 * X"}, "LS Y C X", 0},
        // Another specification, another regressor order, a lag, lower case.
        {"LS Y C X", {}, "LS Y C Z", 0},
        {"LS Y C X Z", {}, "LS Y Z C X", 0},
        {"LS Y C X", {}, "LS Y C X(-1)", 0},
        {"LS Y C X(-1)", {}, "LS Y C X(-2)", 0},
        {"ls y c x", {}, "ls y c x", 0},
        // The sample, and missing values in a regressor.
        {"LS Y C X", {"SMPL 3 15"}, "LS Y C X", 0},
        {"LS Y C X", {"SMPL 1 5", "SERIES X = NA", "SMPL @ALL"}, "LS Y C X", 0},
        // Options and method.
        {"LS Y C X", {}, "LS(H) Y C X", 0},
        {"LS(H) Y C X", {}, "LS(N) Y C X", 0},
        {"LS Y C X", {}, "TSLS Y C X @ C Z W", 0},
        {"TSLS Y C X @ C Z W", {}, "TSLS Y C X @ C Z", 0},
        {"LS Y C X Z", {}, "LS(W=Z) Y C X Z", 0},
        // A regressor deleted, made again with other values, made a group,
        // made a sample object.
        {"LS Y C X", {"DELETE X"}, "LS Y C X", errNotDefined},
        {"LS Y C X", {"DELETE X", "SERIES X = Z * Z"}, "LS Y C X", 0},
        {"LS Y C X", {"DELETE X", "GROUP X Z W"}, "LS Y C X", 0},
        {"LS Y C X", {"DELETE X", "SAMPLE X 1 3"}, "LS Y C X", errNotASeries},
        // The dependent variable renamed away and a series made in its place.
        {"LS Y C X", {"RENAME Y Y0", "SERIES Y = Y0 * 2"}, "LS Y C X", 0},
        // A group whose members change, and one deleted.
        {"LS Y C X", {"GROUP G X Z"}, "LS Y C G", 0},
        {"LS Y C G", {"GROUP G W"}, "LS Y C G", 0},
        {"LS Y C G", {"DELETE G"}, "LS Y C G", errNotDefined},
        // An expression member, and a failing first estimation.
        {"LS Y C X*Z", {"SERIES Z = Z + 1"}, "LS Y C X*Z", 0},
        {"LS Y C V", {"SERIES V = W * W"}, "LS Y C V", 0},
    };
    for (const Case &c : cases) {
        const std::string label = std::string(c.first) + " then " + c.again;
        ASSERT_EQ(run("SMPL @ALL"), 0);
        for (const char *name : {"EQ", "FRESH", "X", "Y", "Y0", "G", "V"})
            (void)run(("DELETE " + std::string(name)).c_str());
        clearError();
        for (const char *line : {"SERIES X = (@TREND - 7) * (@TREND - 7)",
                                 "SERIES Y = 1 + 2 * X - 3 * W + Z * W", "GROUP G Z"})
            ASSERT_EQ(run(line), 0) << label << ": " << line;
        (void)run(("EQUATION EQ." + std::string(c.first)).c_str());
        for (const char *line : c.changes)
            ASSERT_EQ(run(line), 0) << label << ": " << line;
        const Outcome fresh = estimateAndRecord("EQUATION FRESH." + std::string(c.again), "FRESH");
        const Outcome again = estimateAndRecord("EQUATION EQ." + std::string(c.again), "EQ");
        EXPECT_EQ(fresh.error, c.error) << label;
        expectSame(again, fresh, label);
    }
}

// An equation estimated many times over series whose values change keeps
// one parse and gives at each turn what a fresh equation gives.
TEST_F(KeptParseSession, ALoopOfEstimationsMatchesFreshEquations)
{
    for (int turn = 1; turn <= 5; ++turn) {
        const std::string draw = "SERIES Y = 1 + 2 * X + " + std::to_string(turn) +
                                 " * W * (@TREND - " + std::to_string(turn) + ")";
        ASSERT_EQ(run(draw.c_str()), 0);
        (void)run("DELETE FRESH");
        clearError();
        const Outcome fresh = estimateAndRecord("EQUATION FRESH.LS Y C X W", "FRESH");
        const Outcome again = estimateAndRecord("EQUATION EQ.LS Y C X W", "EQ");
        ASSERT_EQ(fresh.error, 0);
        expectSame(again, fresh, "turn " + std::to_string(turn));
        ASSERT_NE(keptParseOf(equationNamed("EQ")), nullptr);
    }
}

// The values of the elements of the object of the name, or an empty list when the name finds
// no object with data.
std::vector<double> coefficientValues(const char *name)
{
    const auto *data =
        dynamic_cast<const BaseMatrix *>(currentWorkfile()->findObject(vstring(name), 0, false));
    if (!data || !data->storage())
        return {};
    return std::vector<double>(data->storage(), data->storage() + data->storedElementCount());
}

// The coefficient objects of the cases.
constexpr const char *coefficientObjects[] = {"B", "B0", "C"};

// Sets every element of B, B0 and C (where the name finds an object with
// data) to 99, a value no estimation leaves.
void spoilCoefficientValues()
{
    for (const char *name : coefficientObjects) {
        const auto *data = dynamic_cast<const BaseMatrix *>(
            currentWorkfile()->findObject(vstring(name), 0, false));
        if (data && data->storage())
            std::fill(data->storage(), data->storage() + data->storedElementCount(), 99.0);
    }
}

// Makes B as "COEF n", "VECTOR n" or "MATRIX n" (n x n) asks, as the
// declarations of a full session would (this session has no matrix
// declarations).
bool makeB(const std::string &line)
{
    const std::size_t blank = line.find(' ');
    const std::string kind = line.substr(0, blank);
    const int n = std::stoi(line.substr(blank + 1));
    nobject *made = kind == "COEF"     ? static_cast<nobject *>(new coefficient(n))
                    : kind == "VECTOR" ? static_cast<nobject *>(new Vector(n))
                                       : static_cast<nobject *>(new Matrix(n, n));
    if (made->setName(vstring("B"), true) != 0 || !currentWorkfile()->addObject(made)) {
        delete made;
        return false;
    }
    return true;
}

// The estimation sample and the coefficient list an equation keeps between
// estimations: each case estimates EQ once, changes the sample, the
// workfile's range or the objects that hold the coefficients, then
// estimates EQ again beside a fresh equation FRESH with the same command.
// Both leave the same results and the same coefficient values in B, B0 and
// C, or the same error.
TEST_F(KeptParseSession, KeptSampleAndCoefficientsFollowTheirInputs)
{
    struct Case {
        const char *first;                 // EQ's first estimation
        std::vector<const char *> changes; // commands between the two
        const char *again;                 // the estimation after them
        int error;                         // the error both give (0: none)
    };
    // The same start for both estimations of a case: B, B0, C and RESID set to
    // values no estimation leaves, so that each estimation must write what
    // it leaves.
    const auto spoilCoefficients = [] {
        spoilCoefficientValues();
        (void)run("SERIES RESID = NA");
        clearError();
    };
    // A change: a command, or B made anew ("MAKE COEF 3").
    const auto change = [](const std::string &line) {
        return line.starts_with("MAKE ") ? (makeB(line.substr(5)) ? 0 : -1) : run(line.c_str());
    };
    const char *explicitB = "LS Y = B(1) + B(2) * X";
    const Case cases[] = {
        // The same sample text over new data, then other sample texts: a
        // range, @ words, a sample object and a condition.
        {"LS Y C X", {"SERIES Y = Y + 0.5 * Z"}, "LS Y C X", 0},
        {"LS Y C X", {"SMPL 2 19"}, "LS Y C X", 0},
        {"LS Y C X", {"SMPL @FIRST+2 @LAST"}, "LS Y C X", 0},
        {"LS Y C X", {"SAMPLE S1 4 17", "SMPL S1"}, "LS Y C X", 0},
        {"LS Y C X", {"SMPL 1 20 IF Z > 5"}, "LS Y C X", 0},
        // The workfile's range grows: the same text names the same
        // observations of a longer workfile.
        {"LS Y C X", {"RANGE 1 30"}, "LS Y C X", 0},
        // The coefficients' object made again, shorter, of another kind.
        {explicitB, {"RENAME B B0", "MAKE COEF 2"}, explicitB, 0},
        {explicitB, {"DELETE B", "MAKE COEF 3"}, explicitB, 0},
        {explicitB, {"DELETE B", "MAKE COEF 1"}, explicitB, errBadIndex},
        {explicitB, {"DELETE B", "MAKE VECTOR 2"}, explicitB, errNoCoefficients},
        {explicitB, {"DELETE B", "MAKE MATRIX 2"}, explicitB, errNoCoefficients},
        {explicitB, {"DELETE B"}, explicitB, errNotDefined},
        // The same sample text over data whose missing values move: the
        // endpoints adjusted, an observation inside excluded, a lag that
        // adjusts the start each time, and EQ estimated over missing values
        // before they are filled again.
        {"LS Y C X", {"SMPL 1 2", "SERIES X = NA", "SMPL @ALL"}, "LS Y C X", 0},
        {"LS Y C X", {"SMPL 7 8", "SERIES X = NA", "SMPL @ALL"}, "LS Y C X", 0},
        {"LS Y C X(-1)", {}, "LS Y C X(-1)", 0},
        {"LS Y C X(-1)", {"SERIES Y = Y + 1"}, "LS Y C X(-1)", 0},
        {"LS Y C X",
         {"SMPL 19 20", "SERIES X = NA", "SMPL @ALL", "EQUATION EQ.LS Y C X",
          "SERIES X = (@TREND - 7) * (@TREND - 7)"},
         "LS Y C X",
         0},
        {"LS Y C X", {"SMPL 1 20", "EQUATION EQ.LS Y C X", "SMPL 1 20 IF Z > 5"}, "LS Y C X", 0},
        // Other coefficient names.
        {"LS Y C X", {}, "LS Y C X Z", 0},
        {"LS Y C X Z", {}, "LS Y C X", 0},
        {explicitB, {}, "LS Y = B(2) + B(1) * X", 0},
    };
    for (const Case &c : cases) {
        const std::string label = std::string(c.first) + " then " + c.again;
        for (const char *name : {"EQ", "FRESH", "B", "B0", "S1"})
            (void)run(("DELETE " + std::string(name)).c_str());
        clearError();
        for (const char *line :
             {"RANGE 1 20", "SMPL @ALL", "MAKE COEF 2", "SERIES Y = 1 + 2 * X - 3 * W + Z * W"})
            ASSERT_EQ(change(line), 0) << label << ": " << line;
        ASSERT_EQ(run(("EQUATION EQ." + std::string(c.first)).c_str()), 0) << label;
        for (const char *line : c.changes)
            ASSERT_EQ(change(line), 0) << label << ": " << line;
        spoilCoefficients();
        const Outcome fresh = estimateAndRecord("EQUATION FRESH." + std::string(c.again), "FRESH");
        std::vector<std::vector<double>> freshValues;
        for (const char *name : coefficientObjects)
            freshValues.push_back(coefficientValues(name));
        spoilCoefficients();
        const Outcome again = estimateAndRecord("EQUATION EQ." + std::string(c.again), "EQ");
        EXPECT_EQ(fresh.error, c.error) << label;
        expectSame(again, fresh, label);
        for (std::size_t at = 0; at < std::size(coefficientObjects); ++at)
            EXPECT_TRUE(sameBits(coefficientValues(coefficientObjects[at]), freshValues[at]))
                << label << ": " << coefficientObjects[at];
    }
}

// A new specification set without an estimation after an estimation kept its
// parse: the texts the check leaves (dependent variable, coefficient names and
// labels, estimation equation) are those a fresh equation's check leaves, also
// when a member's series was made anew in between.
TEST_F(KeptParseSession, SpecificationSetAloneLeavesTheTextsOfAFreshCheck)
{
    const struct {
        int method;
        const char *first;                 // EQ's estimation, which keeps its parse
        std::vector<const char *> changes; // commands before the specification is set
        const char *specification;         // then set on EQ and on a fresh equation
    } cases[] = {
        {methodLeastSquares, "LS Y C X", {}, "Y C X"},
        {methodLeastSquares, "LS Y C X(-1) Z", {}, "Y C X(-1) Z"},
        {methodLeastSquares, "LS Y C X", {}, "Y C Z"},
        {methodLeastSquares, "LS Y C X", {"DELETE X", "SERIES X = Z * Z"}, "Y C X"},
        {methodTwoStage, "TSLS Y C X @ C Z W", {}, "Y C X"},
    };
    const std::array<vstring, equationOptionCount> noOptions{};
    for (const auto &c : cases) {
        const std::string label = std::string(c.first) + " then " + c.specification;
        for (const char *name : {"EQ", "FRESH", "X"})
            (void)run(("DELETE " + std::string(name)).c_str());
        clearError();
        ASSERT_EQ(run("SERIES X = (@TREND - 7) * (@TREND - 7)"), 0) << label;
        ASSERT_EQ(run(("EQUATION EQ." + std::string(c.first)).c_str()), 0) << label;
        ASSERT_NE(keptParseOf(equationNamed("EQ")), nullptr) << label;
        for (const char *line : c.changes)
            ASSERT_EQ(run(line), 0) << label << ": " << line;
        ASSERT_EQ(run("EQUATION FRESH"), 0) << label;
        Equation *kept = equationNamed("EQ");
        Equation *fresh = equationNamed("FRESH");
        ASSERT_TRUE(kept && fresh) << label;
        const vstring specification(c.specification);
        const vstring instruments("C Z W");
        const vstring *instrumentText = c.method == methodTwoStage ? &instruments : nullptr;
        ASSERT_TRUE(
            fresh->setSpecification(c.method, specification, noOptions, instrumentText, nullptr))
            << label;
        ASSERT_TRUE(
            kept->setSpecification(c.method, specification, noOptions, instrumentText, nullptr))
            << label;
        EXPECT_EQ(textOf(kept->dependentText), textOf(fresh->dependentText)) << label;
        EXPECT_EQ(textOf(kept->coefficientNames), textOf(fresh->coefficientNames)) << label;
        EXPECT_EQ(textOf(kept->coefficientLabels), textOf(fresh->coefficientLabels)) << label;
        EXPECT_EQ(textOf(kept->estimationEquation()), textOf(fresh->estimationEquation())) << label;
        EXPECT_EQ(kept->results(), nullptr) << label;
        EXPECT_FALSE(errorPending()) << label;
    }
}

// The engine's caches live in its store, beside the equation and by its identity: a copy
// starts without any, a renamed equation keeps its own, a deleted one's go with it, and the
// store holds no more than its limit while every equation still gives what a fresh one gives.
TEST_F(KeptParseSession, CachesFollowTheEquationNotItsName)
{
    ASSERT_EQ(run("EQUATION EQ.LS Y C X W"), 0);
    const Equation *original = equationNamed("EQ");
    ASSERT_NE(keptParseOf(original), nullptr);
    const Outcome fresh = estimateAndRecord("EQUATION FRESH.LS Y C X W", "FRESH");
    ASSERT_EQ(fresh.error, 0);
    // A copy has results but no caches; estimating it gives the same numbers.
    ASSERT_EQ(run("COPY EQ EQ2"), 0);
    Equation *copied = equationNamed("EQ2");
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->results(), nullptr);
    EXPECT_EQ(findEstimationCaches(*copied), nullptr);
    expectSame(estimateAndRecord("EQUATION EQ2.LS Y C X W", "EQ2"), fresh, "the copy");
    // Renamed, the equation is the same object and keeps its caches.
    ASSERT_EQ(run("RENAME EQ EQ3"), 0);
    EXPECT_EQ(equationNamed("EQ3"), original);
    EXPECT_NE(keptParseOf(original), nullptr);
    expectSame(estimateAndRecord("EQUATION EQ3.LS Y C X W", "EQ3"), fresh, "renamed");
    // Deleted, its caches go with it.
    const std::size_t held = estimationCacheCount();
    ASSERT_EQ(run("DELETE EQ3"), 0);
    EXPECT_EQ(estimationCacheCount(), held - 1);
    // More equations than the store holds: the oldest caches are dropped, and an equation
    // whose caches went parses again and gives the same numbers.
    const int many = static_cast<int>(estimationCacheLimit) + 6;
    for (int i = 0; i < many; ++i)
        ASSERT_EQ(run(("EQUATION M" + std::to_string(i) + ".LS Y C X W").c_str()), 0) << i;
    EXPECT_LE(estimationCacheCount(), estimationCacheLimit);
    EXPECT_EQ(findEstimationCaches(*equationNamed("M0")), nullptr);
    EXPECT_NE(findEstimationCaches(*equationNamed(("M" + std::to_string(many - 1)).c_str())),
              nullptr);
    expectSame(estimateAndRecord("EQUATION M0.LS Y C X W", "M0"), fresh, "dropped caches");
    EXPECT_NE(keptParseOf(equationNamed("M0")), nullptr);
}

// Only plain series names and C are kept: a group, an expression or a
// name that finds no series is parsed at every estimation.
TEST_F(KeptParseSession, OnlySeriesNamesAreKept)
{
    ASSERT_EQ(run("GROUP G X Z"), 0);
    const struct {
        const char *command;
        bool kept;
    } cases[] = {
        {"EQUATION EQ.LS Y C X(-1) Z", true},
        {"EQUATION EQ.TSLS Y C X @ C Z W", true},
        {"EQUATION EQ.LS Y C G", false},
        {"EQUATION EQ.LS Y C X*Z", false},
        {"EQUATION EQ.LS Y = C(1) + C(2) * X", false},
    };
    for (const auto &c : cases) {
        (void)run("DELETE EQ");
        clearError();
        (void)run(c.command);
        clearError();
        const Equation *equation = equationNamed("EQ");
        ASSERT_NE(equation, nullptr) << c.command;
        EXPECT_EQ(keptParseOf(equation) != nullptr, c.kept) << c.command;
    }
}

} // namespace
} // namespace zolvin::equation_testing
