// modification_stamp_test.cpp: tests of modification stamps: they strictly increase within a run,
// whatever the clock does.
#include "core/objects/modification_stamp.h"

#include "core/objects/modification_stamp_internal.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// The program's clock replaced by one the tests move by hand, starting well
// after every stamp already given.
class StampTest : public ::testing::Test {
protected:
    void SetUp() override { savedSequence_ = stamp_internal::lastSequence(); }
    void TearDown() override { stamp_internal::setLastSequence(savedSequence_); }

    platform::TestClock clock_{platform::programClock().wallSeconds() + 1000};

private:
    platform::ScopedClock installed_{clock_};
    std::uint32_t savedSequence_ = 0;
};

TEST_F(StampTest, StampsIncreaseWhileTheClockStandsStill)
{
    ModificationStamp previous = nextModificationStamp();
    for (int i = 0; i < 1000; ++i) {
        const ModificationStamp next = nextModificationStamp();
        ASSERT_GT(next, previous);
        EXPECT_EQ(next.time, previous.time);
        previous = next;
    }
}

TEST_F(StampTest, ClockSteppingBackDoesNotMakeOlderStamps)
{
    const ModificationStamp before = nextModificationStamp();
    clock_.setWallSeconds(clock_.wallSeconds() - 3600); // the clock is set back an hour
    const ModificationStamp after = nextModificationStamp();
    EXPECT_GT(after, before);
    EXPECT_EQ(after.time, before.time);
}

TEST_F(StampTest, CounterRestartsUnderANewSecond)
{
    stamp_internal::setLastSequence(0xFFFFFFEEu);
    const ModificationStamp last = nextModificationStamp();
    EXPECT_EQ(last.sequence, 0xFFFFFFEFu); // the highest value the counter takes
    // The counter waits for the clock's next second.
    const ModificationStamp restarted = nextModificationStamp();
    EXPECT_EQ(restarted.sequence, 0u);
    EXPECT_GT(restarted.time, last.time);
    EXPECT_GT(restarted, last);
    EXPECT_GT(nextModificationStamp(), restarted);
}

// A stamp taken together with the one before it keeps that stamp's time even
// when the clock has moved on, and is still later than every stamp before it;
// at the counter's limit it restarts under a new second as any stamp does.
TEST_F(StampTest, StampTakenAgainKeepsTheLastTimeAndStillIncreases)
{
    const ModificationStamp object = nextModificationStamp();
    clock_.setWallSeconds(clock_.wallSeconds() + 5);
    ModificationStamp workfile;
    stampTimeAgain(workfile);
    EXPECT_EQ(workfile.time, object.time);
    EXPECT_GT(workfile, object);
    EXPECT_GT(nextModificationStamp(), workfile);

    stamp_internal::setLastSequence(0xFFFFFFEFu);
    const ModificationStamp before = nextModificationStamp(); // restarts the counter
    stamp_internal::setLastSequence(0xFFFFFFEFu);
    ModificationStamp again;
    stampTimeAgain(again);
    EXPECT_EQ(again.sequence, 0u);
    EXPECT_GT(again, before);
}

TEST(ModificationStamp, ComparesTimeFirst)
{
    EXPECT_LT((ModificationStamp{10, 900}), (ModificationStamp{11, 0}));
    EXPECT_LT((ModificationStamp{10, 1}), (ModificationStamp{10, 2}));
    EXPECT_EQ((ModificationStamp{10, 1}), (ModificationStamp{10, 1}));
}

} // namespace
} // namespace zolvin
