// clock_test.cpp: the system clock's readings and conversions, and the test clock that stands still
// until moved.
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

// 2001-01-05 13:45:07 UTC (978702307 = 11327 days x 86400 + 49507 seconds;
// 11327 days from 1970-01-01 to 2001-01-05).
constexpr std::int64_t sampleMoment = 978702307;

TEST(SystemClock, ReadsTheCalendarAndAnElapsedTimeThatNeverGoesBack)
{
    SystemClock clock;
    EXPECT_GT(clock.wallSeconds(), 1600000000); // after September 2020
    const std::int64_t first = clock.elapsedNanoseconds();
    clock.pause(5);
    const std::int64_t second = clock.elapsedNanoseconds();
    EXPECT_GE(first, 0);
    EXPECT_GE(second - first, 5000000); // at least the 5 ms waited
}

TEST(SystemClock, LocalTimeRoundTrips)
{
    SystemClock clock;
    std::tm local{};
    ASSERT_TRUE(clock.localTime(sampleMoment, local));
    local.tm_isdst = -1;
    std::int64_t back = 0;
    ASSERT_TRUE(clock.wallSecondsOfLocalTime(local, back));
    EXPECT_EQ(back, sampleMoment);
}

TEST(TestClock, StandsStillUntilMovedAndConvertsWithItsOffset)
{
    TestClock clock(sampleMoment);
    EXPECT_EQ(clock.wallSeconds(), sampleMoment);
    EXPECT_EQ(clock.elapsedNanoseconds(), 0);
    clock.advance(1500000000); // 1.5 s
    clock.pause(600);          // the test clock moves on instead of waiting
    EXPECT_EQ(clock.wallSeconds(), sampleMoment + 2);
    EXPECT_EQ(clock.elapsedNanoseconds(), 2100000000);
    clock.setWallSeconds(sampleMoment - 3600); // the calendar jumps back an hour
    EXPECT_EQ(clock.wallSeconds(), sampleMoment - 3600);
    EXPECT_EQ(clock.elapsedNanoseconds(), 2100000000);

    std::tm local{};
    ASSERT_TRUE(clock.localTime(sampleMoment, local));
    EXPECT_EQ(local.tm_year, 101);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 5);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 45);
    EXPECT_EQ(local.tm_sec, 7);
    clock.setUtcOffset(-5 * 3600);
    ASSERT_TRUE(clock.localTime(sampleMoment, local));
    EXPECT_EQ(local.tm_hour, 8);
    std::int64_t back = 0;
    ASSERT_TRUE(clock.wallSecondsOfLocalTime(local, back));
    EXPECT_EQ(back, sampleMoment);
}

TEST(ProgramClock, AScopedClockReplacesTheSystemClockForItsLife)
{
    TestClock clock(sampleMoment);
    {
        ScopedClock installed(clock);
        EXPECT_EQ(&programClock(), &clock);
        EXPECT_EQ(programClock().wallSeconds(), sampleMoment);
    }
    EXPECT_NE(&programClock(), &clock);
    EXPECT_GT(programClock().wallSeconds(), 1600000000);
}

} // namespace
} // namespace zolvin::platform
