// random_command_test.cpp: RNDSEED on the command road selects and seeds the uniform generator.
#include "shell/random_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/text/error_state.h"
#include "core/text/vstring.h"
#include "numeric/misc/random.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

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

TEST_F(RandomSeedCommand, BadArgumentFailsTheCommandButStillSeeds)
{
    selectRandomGenerator(mersenneTwisterType);
    EXPECT_FALSE(executeCommandText(vstring("RNDSEED NOT A NUMBER")));
    const std::vector<double> got = draws(5);
    seedRandomGenerator(0);
    EXPECT_EQ(got, draws(5));
}

} // namespace
} // namespace zolvin
