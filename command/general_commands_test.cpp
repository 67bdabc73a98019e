// general_commands_test.cpp: TIC and TOC measure elapsed time on the program's clock.
#include "command/general_commands.h"

#include "platform/clock/clock.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace zolvin {
namespace {

TEST(ElapsedTimer, TocReportsTheTimeSinceTicOnTheProgramClock)
{
    platform::TestClock clock(1700000000);
    platform::ScopedClock installed(clock);
    startElapsedTimer();
    clock.advance(1250000000); // 1.25 s
    EXPECT_DOUBLE_EQ(reportElapsedTime(), 1.25);
    EXPECT_EQ(platform::statusText(), "Elapsed time in seconds = 1.25");
    // The calendar jumping back does not touch elapsed time.
    clock.setWallSeconds(1600000000);
    clock.advance(500000000);
    EXPECT_DOUBLE_EQ(reportElapsedTime(), 1.75);
    // A new TIC starts again from zero.
    startElapsedTimer();
    EXPECT_DOUBLE_EQ(reportElapsedTime(), 0.0);
    EXPECT_EQ(platform::statusText(), "Elapsed time in seconds = 0");
}

// In a process of its own, where no TIC has run yet: TOC shows "No Start
// Time", then the seconds since the program's start replace it.
TEST(ElapsedTimerDeathTest, TocBeforeAnyTicSaysNoStartTimeFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::installStatusListener(
                [](const std::string &text) { std::cerr << text << '\n'; });
            reportElapsedTime();
            std::exit(platform::statusText().rfind("Elapsed time in seconds = ", 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^No Start Time\nElapsed time in seconds = [0-9.e+-]+\n$");
}

} // namespace
} // namespace zolvin
