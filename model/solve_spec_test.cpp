// solve_spec_test.cpp: the solve options' list: accepted values, the errors of each key and their
// detail, the options kept before an error, and the A and S options' tracking grid.
#include "model/solve_spec.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Checks how SolveSpec reads solve options. Each test starts from a default SolveSpec, and all but
// the defaults test pass words through apply to applyOptions, then compare the resulting fields,
// error code and error detail with expected values. The error state lives outside the spec, so it
// outlasts the object that caused it and has to be cleared between cases. The spec also keeps what
// earlier lists set, which the tracking test uses by applying several lists to one object.
class SolveSpecTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a pending error does not reach the next test.
    void TearDown() override { clearError(); }
};

// The spec is taken by reference and is not reset, so successive calls build on each other. The
// result is that of applyOptions, true when the whole list was accepted.
bool apply(SolveSpec &spec, std::vector<const char *> words)
{
    std::vector<vstring> options;
    for (const char *word : words)
        options.emplace_back(word);
    return spec.applyOptions(options);
}

TEST_F(SolveSpecTest, NewSettingsAreADeterministicDynamicGaussSeidelSolve)
{
    const SolveSpec spec;
    EXPECT_EQ(spec.stochastic, 0);
    EXPECT_EQ(spec.dynamic, 1);
    EXPECT_EQ(spec.solverCode, solverGaussSeidel);
    // Exact comparison of doubles is fine here, as the value is stored and not computed.
    EXPECT_EQ(spec.convergence, 1e-8);
    EXPECT_EQ(spec.maxIterations, 5000);
    EXPECT_EQ(spec.trackGrid, (std::array<int, 9>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    int digits = 0;
    double threshold = 0;
    // The two outputs start at 0, so the checks below also show that the call wrote them.
    EXPECT_EQ(spec.roundingSettings(digits, threshold), 1);
    EXPECT_EQ(digits, 7);
    EXPECT_EQ(threshold, 1e-7);
}

// One table over the fields: the options given and what must hold after them.
TEST_F(SolveSpecTest, EachOptionSetsItsFieldsOrFailsWithItsError)
{
    // One row of the table. An empty detail on a failing row means the detail is not compared, and
    // a null holds means the fields are not inspected.
    struct Case {
        std::vector<const char *> options;
        int error; // 0: accepted
        const char *detail;
        std::function<bool(const SolveSpec &)> holds;
    };
    const Case cases[] = {
        {{"D=S", "O=N", "C=1E-10", "M=500", "R=2000", "B=0.9"},
         0,
         "",
         [](const SolveSpec &s) {
             // B=0.9 is kept as the tail 1 - 0.9, which in binary is not exactly 0.1, hence the
             // tolerance of 1e-15 on tailProbability.
             return s.dynamic == 0 && s.interactions == 1 && s.solverCode == solverNewton &&
                    s.extendedSearch == 0 && s.convergence == 1e-10 && s.maxIterations == 500 &&
                    s.repetitions == 2000 && std::abs(s.tailProbability - 0.1) < 1e-15;
         }},
        {{"C=0.2"},
         errConvergenceRange,
         "",
         [](const SolveSpec &s) { return s.convergence == 1e-8; }},
        {{"C=1E-15"}, 0, "", [](const SolveSpec &s) { return s.convergence == 1e-15; }},
        {{"C=NA"}, errConvergenceRange, "", nullptr},
        {{"M=0"},
         errIterationRange,
         "",
         [](const SolveSpec &s) { return s.maxIterations == 5000; }},
        {{"M=2.5"}, errIterationRange, "", nullptr},
        {{"B=1"}, errBadSolveOption, "B=1", nullptr},
        {{"B=0.0001"}, errBadSolveOption, "B=0.0001", nullptr},
        {{"G=X"}, errBadSolveOption, "G=X", nullptr},
        {{"G=0"}, errBadSolveOption, "G=0", nullptr},
        {{"G=N"}, 0, "", [](const SolveSpec &s) { return s.roundResults == 0; }},
        {{"G=5"},
         0,
         "",
         [](const SolveSpec &s) { return s.roundResults == 1 && s.roundDigits == 5; }},
        {{"Q=1"},
         0,
         "",
         [](const SolveSpec &s) { return s.convergence == 1e-8 && s.dynamic == 1; }},
        {{"O=M"},
         0,
         "",
         [](const SolveSpec &s) { return s.solverCode == solverNewton && s.extendedSearch == 1; }},
        {{"O=N", "E"},
         0,
         "",
         [](const SolveSpec &s) {
             // The later word wins: E after O=N leaves Gauss-Seidel as the solver, whereas O=M
             // above pairs the extended search with Newton.
             return s.solverCode == solverGaussSeidel && s.extendedSearch == 1;
         }},
        {{"O=X"}, errBadSolveOption, "O=X", nullptr},
        {{"D=F"}, 0, "", [](const SolveSpec &s) { return s.dynamic == 0 && s.interactions == 0; }},
        {{"F", "D"},
         0,
         "",
         [](const SolveSpec &s) { return s.dynamic == 1 && s.interactions == 1; }},
        {{"T"}, 0, "", [](const SolveSpec &s) { return s.dynamic == 0 && s.interactions == 1; }},
        {{"S"}, 0, "", [](const SolveSpec &s) { return s.ignoreArma == 1 && s.stochastic == 0; }},
        {{"E=F", "I=P", "N=F"},
         0,
         "",
         [](const SolveSpec &s) {
             return s.initExcludedFromActuals == 0 && s.startFromActuals == 0 &&
                    s.stopOnMissing == 0;
         }},
        {{"N=X"}, errBadSolveOption, "N=X", nullptr},
        {{"T=G"}, 0, "", [](const SolveSpec &s) { return s.terminalCondition == 3; }},
        {{"Z=N"}, 0, "", [](const SolveSpec &s) { return s.zeroSmall == 0; }},
        {{"Z=1E-9"},
         0,
         "",
         [](const SolveSpec &s) { return s.zeroSmall == 1 && s.zeroThreshold == 1e-9; }},
        {{"Z=0.1"}, errBadSolveOption, "Z=0.1", nullptr},
        {{"R=0"}, errBadSolveOption, "R=0", nullptr},
        {{"A=X"}, errBadSolveOption, "A=X", nullptr},
        {{"D="}, errBadSolveOption, "D=", nullptr},
        // An error stops the list: earlier options kept, later ones and S not applied.
        {{"M=50", "B=2", "C=1E-9", "S=A"},
         errBadSolveOption,
         "B=2",
         [](const SolveSpec &s) {
             return s.maxIterations == 50 && s.convergence == 1e-8 && s.stochastic == 0;
         }},
    };
    for (const Case &c : cases) {
        // The rows share the same assertions, so the joined words are what identifies a failing
        // row.
        std::string label;
        for (const char *word : c.options)
            label += std::string(word) + " ";
        // A fresh spec for each row lets the predicates rely on defaults, such as convergence
        // still being 1e-8 after the rejected C=0.2.
        SolveSpec spec;
        EXPECT_EQ(apply(spec, c.options), c.error == 0) << label;
        EXPECT_EQ(errorCode(), c.error) << label;
        if (c.error != 0 && c.detail[0] != '\0') {
            EXPECT_EQ(std::string(errorDetail().view()), c.detail) << label;
        }
        // A std::function built from nullptr is empty and tests false, and calling it would throw.
        if (c.holds)
            EXPECT_TRUE(c.holds(spec)) << label;
        // TearDown runs only after the whole table, so without this an accepted row following a
        // failed one could see the old code instead of 0.
        clearError();
    }
}

TEST_F(SolveSpecTest, StochasticTrackingFollowsTheSAndAOptions)
{
    SolveSpec spec;
    // ASSERT stops the test at a rejected list, since each later step starts from the state this
    // one leaves.
    ASSERT_TRUE(apply(spec, {"S=S"}));
    EXPECT_EQ(spec.stochastic, 1);
    // The nine flags read as three rows of three. S=S adds the second flag of the first row, and
    // A=T below repeats that row's 1, 1, 0 in the other two.
    EXPECT_EQ(spec.trackGrid, (std::array<int, 9>{1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // A=T alone keeps the simulation stochastic with the derived letter S and
    // extends the tracking to the alternate and deviation rows.
    ASSERT_TRUE(apply(spec, {"A=T"}));
    EXPECT_EQ(spec.stochastic, 1);
    EXPECT_EQ(spec.trackGrid, (std::array<int, 9>{1, 1, 0, 1, 1, 0, 1, 1, 0}));
    // S=D turns stochastic simulation off and leaves the grid as it was.
    ASSERT_TRUE(apply(spec, {"S=D"}));
    EXPECT_EQ(spec.stochastic, 0);
    EXPECT_EQ(spec.trackGrid, (std::array<int, 9>{1, 1, 0, 1, 1, 0, 1, 1, 0}));
    // Bounds only, and the alternate turned off again clears its rows' flags.
    ASSERT_TRUE(apply(spec, {"S=B", "A=F"}));
    // The grid still held 1, 1, 0 in each row, so S=B has to drop the second flag as well as set
    // the third.
    EXPECT_EQ(spec.trackGrid, (std::array<int, 9>{1, 0, 1, 0, 0, 0, 0, 0, 0}));
    // Deterministic with the alternate: only the alternate's mean flag moves.
    SolveSpec deterministic;
    ASSERT_TRUE(apply(deterministic, {"A=T"}));
    EXPECT_EQ(deterministic.stochastic, 0);
    EXPECT_EQ(deterministic.trackGrid, (std::array<int, 9>{1, 0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST_F(SolveSpecTest, CopyTakesEveryField)
{
    SolveSpec spec;
    // S=A, A=T, G=N and Z=N move the grid and the rounding settings off their defaults, so a copy
    // that skipped them would fail below.
    ASSERT_TRUE(apply(spec, {"S=A", "A=T", "C=1E-6", "G=N", "Z=N", "T=L"}));
    spec.tracedList = vstring("X  Y");
    SolveSpec target;
    EXPECT_EQ(spec.copy(&target), &target);
    EXPECT_EQ(target.trackGrid, spec.trackGrid);
    EXPECT_EQ(target.tracedList, spec.tracedList);
    EXPECT_EQ(target.terminalCondition, 1);
    int digits = 0;
    double threshold = 0;
    // With G=N and Z=N the call returns 0 and gives -1 and 1e-150, against 1, 7 and 1e-7 for a new
    // spec.
    EXPECT_EQ(target.roundingSettings(digits, threshold), 0);
    EXPECT_EQ(digits, -1);
    EXPECT_EQ(threshold, 1e-150);
}

} // namespace
} // namespace zolvin
