// clock.h: the program's one clock: calendar time, local time and elapsed time, with a settable
// test version.
#pragma once

#include <cstdint>
#include <ctime>

namespace zolvin::platform {

// Where the program learns the time. Every reading of the calendar, of the
// local time and of elapsed time goes through the installed clock, so that a
// test can set the time and move it on by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // The calendar time: whole seconds since 1 January 1970, 00:00 UTC.
    virtual std::int64_t wallSeconds() = 0;
    // The local calendar fields of a moment given as wallSeconds counts;
    // false when the moment cannot be converted (out is then unspecified).
    virtual bool localTime(std::int64_t seconds, std::tm &out) = 0;
    // The moment of local calendar fields (fields out of range are carried,
    // tm_isdst -1 lets the zone decide); false when it cannot be converted.
    virtual bool wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds) = 0;
    // Nanoseconds since the clock started (for the system clock: since the
    // program started). Never goes back, whatever the calendar does.
    virtual std::int64_t elapsedNanoseconds() = 0;
    // Waits about the given milliseconds; the test clock moves on by as much instead.
    virtual void pause(int milliseconds) = 0;
};

// The system's clocks: the calendar clock, the local time zone through
// localtime_r and mktime, and the monotonic clock for elapsed time.
class SystemClock final : public Clock {
public:
    SystemClock();

    std::int64_t wallSeconds() override;
    bool localTime(std::int64_t seconds, std::tm &out) override;
    bool wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds) override;
    std::int64_t elapsedNanoseconds() override;
    void pause(int milliseconds) override;

private:
    std::int64_t startNanoseconds_; // the monotonic clock's reading at construction
};

// The test clock: stands still until set or moved on. Its local time is UTC
// shifted by a fixed offset, so that what a test sees does not depend on the
// machine's time zone.
class TestClock final : public Clock {
public:
    // The calendar at the given moment, elapsed time 0, offset 0.
    explicit TestClock(std::int64_t wallSeconds);

    // Sets the calendar (elapsed time does not move: the calendar may jump).
    void setWallSeconds(std::int64_t seconds) { wallNanoseconds_ = seconds * 1000000000; }
    // Moves calendar and elapsed time on together (nanoseconds, not negative).
    void advance(std::int64_t nanoseconds);
    // Local time = UTC + offset (seconds east of Greenwich).
    void setUtcOffset(int seconds) { utcOffset_ = seconds; }

    std::int64_t wallSeconds() override;
    bool localTime(std::int64_t seconds, std::tm &out) override;
    bool wallSecondsOfLocalTime(const std::tm &local, std::int64_t &seconds) override;
    std::int64_t elapsedNanoseconds() override { return elapsedNanoseconds_; }
    void pause(int milliseconds) override;

private:
    std::int64_t wallNanoseconds_;        // the calendar, nanoseconds since 1970 UTC
    std::int64_t elapsedNanoseconds_ = 0; // since construction, moved by advance and pause
    int utcOffset_ = 0;                   // seconds east of UTC
};

// The installed clock (the system clock unless another was installed).
Clock &programClock();
// Installs a clock; the caller keeps it alive while installed. Null restores
// the system clock.
void installClock(Clock *clock);

// Installs a clock for the life of the guard and restores the previous one
// afterwards (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock &clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *previous_; // the clock installed before, null for the system clock
};

} // namespace zolvin::platform
