// clock.cpp: the system clock over clock_gettime, localtime_r and mktime; the settable test clock.
#include "platform/clock/clock.h"

#include <cerrno>
#include <ctime>

namespace zolvin::platform {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1000000000;

// The monotonic clock in nanoseconds.
std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

// Made on first use, before main when a static initialiser asks: its elapsed
// time then counts from the program's start.
SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

// The system clock starts with the program, so that elapsed time counts from there.
[[maybe_unused]] const bool systemClockStarted = (systemClock(), true);

Clock *installedClock = nullptr;

// Seconds, floored, of a nanosecond count that may be negative.
std::int64_t floorSeconds(std::int64_t nanoseconds)
{
    std::int64_t seconds = nanoseconds / nanosecondsPerSecond;
    if (nanoseconds % nanosecondsPerSecond < 0)
        --seconds;
    return seconds;
}

} // namespace

// ---- System --------------------------------------------------------------------

SystemClock::SystemClock() : startNanoseconds_(monotonicNanoseconds())
{
    // localtime_r need not read the zone settings itself.
    ::tzset();
}

std::int64_t SystemClock::wallSeconds()
{
    // Whole seconds need no finer clock than the coarse one, which the system
    // answers from memory: every change of an object reads it (its
    // modification stamp), and a program may change one on every line.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

bool SystemClock::localTime(std::int64_t seconds, std::tm &out)
{
    const auto moment = static_cast<std::time_t>(seconds);
    return ::localtime_r(&moment, &out) != nullptr;
}

bool SystemClock::wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds)
{
    std::tm fields = local;
    // mktime answers -1 both for failure and for one second before 1970.
    fields.tm_wday = -1;
    const std::time_t moment = std::mktime(&fields);
    if (moment == static_cast<std::time_t>(-1) && fields.tm_wday == -1)
        return false;
    seconds = static_cast<std::int64_t>(moment);
    return true;
}

std::int64_t SystemClock::elapsedNanoseconds()
{
    return monotonicNanoseconds() - startNanoseconds_;
}

void SystemClock::pause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- Test ------------------------------------------------------------------------

TestClock::TestClock(std::int64_t wallSeconds)
    : wallNanoseconds_(wallSeconds * nanosecondsPerSecond)
{
}

void TestClock::advance(std::int64_t nanoseconds)
{
    if (nanoseconds <= 0)
        return;
    wallNanoseconds_ += nanoseconds;
    elapsedNanoseconds_ += nanoseconds;
}

std::int64_t TestClock::wallSeconds()
{
    return floorSeconds(wallNanoseconds_);
}

bool TestClock::localTime(std::int64_t seconds, std::tm &out)
{
    const auto moment = static_cast<std::time_t>(seconds + utcOffset_);
    return ::gmtime_r(&moment, &out) != nullptr;
}

bool TestClock::wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds)
{
    std::tm fields = local;
    fields.tm_isdst = 0;
    fields.tm_wday = -1;
    const std::time_t moment = ::timegm(&fields);
    if (moment == static_cast<std::time_t>(-1) && fields.tm_wday == -1)
        return false;
    seconds = static_cast<std::int64_t>(moment) - utcOffset_;
    return true;
}

void TestClock::pause(int milliseconds)
{
    advance(static_cast<std::int64_t>(milliseconds) * 1000000);
}

// ---- Installation ------------------------------------------------------------------

Clock &programClock()
{
    return installedClock ? *installedClock : static_cast<Clock &>(systemClock());
}

void installClock(Clock *clock)
{
    installedClock = clock;
}

ScopedClock::ScopedClock(Clock &clock) : previous_(installedClock)
{
    installedClock = &clock;
}

ScopedClock::~ScopedClock()
{
    installedClock = previous_;
}

} // namespace zolvin::platform
