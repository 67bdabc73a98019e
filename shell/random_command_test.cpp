// random_command_test.cpp: RNDSEED on the command road selects and seeds the uniform generator.
#include "shell/random_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/text/error_state.h"
#include "core/text/vstring.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zolvin {
namespace {

// Takes the next n values from the current generator and advances it, so two lists can be compared
// only when each starts from a fresh seeding. The tests run an RNDSEED text, draw, then call
// seedRandomGenerator directly and draw again: equal lists show that the command left the same
// state as that seed. The generator is program-wide, so the fixture selects the lagged Fibonacci
// type before and after each test.
std::vector<double> draws(int n)
{
    std::vector<double> values(n);
    for (double &value : values)
        value = uniformDraw();
    return values;
}

class RandomSeedCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        platform::scriptedQuestions().clearAsked();
        selectRandomGenerator(laggedFibonacciType);
        installRandomSeedCommand();
    }
    void TearDown() override
    {
        // The handler table outlives the fixture, so the entry made in SetUp is taken out again.
        installCommandHandler(CommandHandlerId::randomSeed, nullptr);
        selectRandomGenerator(laggedFibonacciType);
        clearError();
    }
};

TEST_F(RandomSeedCommand, SelectsAndSeedsThroughTheDispatcher)
{
    struct Case {
        const char *text;
        int type;
        int seed;
    };
    // The order of the rows matters, as the selected type carries over: "TYPE=XY" expects
    // combinedMrgType only because the row before selected it, and the last row relies on
    // "type=kn" above it. The argument -12 must give the same draws as seed 12.
    const Case cases[] = {
        {"RNDSEED(TYPE=MT) 5", mersenneTwisterType, 5},
        {"rndseed(type=lecuyer)", combinedMrgType, 0},              // any case; no argument seeds 0
        {"RNDSEED(TYPE=XY) 7", combinedMrgType, 7},                 // unknown value keeps the type
        {"RNDSEED(type=kn, TYPE=MT) -12", laggedFibonacciType, 12}, // only the first option
        {"RNDSEED 42", laggedFibonacciType, 42},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(executeCommandText(vstring(c.text))) << c.text;
        EXPECT_EQ(randomGeneratorType, c.type) << c.text;
        const std::vector<double> got = draws(5);
        seedRandomGenerator(c.seed);
        EXPECT_EQ(got, draws(5)) << c.text;
    }
}

// An argument that is not a number makes the command report failure, yet the generator ends up as
// after seed 0, with its type unchanged.
TEST_F(RandomSeedCommand, BadArgumentFailsTheCommandButStillSeeds)
{
    selectRandomGenerator(mersenneTwisterType);
    EXPECT_FALSE(executeCommandText(vstring("RNDSEED NOT A NUMBER")));
    const std::vector<double> got = draws(5);
    seedRandomGenerator(0);
    EXPECT_EQ(got, draws(5));
}

TEST_F(RandomSeedCommand, RandomTieRanksRepeatAfterTheSameSeed)
{
    // Ten tied values between 0 and 9: rule 4 orders the ties by the
    // generator, so RNDSEED 5 gives the same ranks each time.
    Vector x(12);
    std::fill(x.storage(), x.storage() + 12, 5.0);
    x.storage()[0] = 0;
    x.storage()[11] = 9;
    // Seeds right before each ranking, because breaking ties uses up draws.
    const auto ranksAfter = [&](const char *command) {
        EXPECT_TRUE(executeCommandText(vstring(command)));
        Vector ranks(12);
        EXPECT_EQ(x.rankValues(&ranks, nullptr, 4, false), 3);
        return std::vector<double>(ranks.storage(), ranks.storage() + 12);
    };
    const std::vector<double> first = ranksAfter("RNDSEED 5");
    EXPECT_EQ(ranksAfter("RNDSEED 5"), first);
    // Without this check, a tie order that ignored the seed would pass too.
    EXPECT_NE(ranksAfter("RNDSEED 6"), first);
    // Another generator, seeded alike, repeats its own order.
    const std::vector<double> twister = ranksAfter("RNDSEED(TYPE=MT) 5");
    EXPECT_EQ(ranksAfter("RNDSEED(TYPE=MT) 5"), twister);
    EXPECT_NE(twister, first);
    // The single 0 and 9 have no ties, so their ranks are fixed at 1 and 12 under any seed; only
    // ranks 2 to 11 are shuffled among the fives.
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[11], 12);
}

} // namespace
} // namespace zolvin
