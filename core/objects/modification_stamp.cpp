// modification_stamp.cpp: the program-wide stamp counter and the clock it reads.
#include "core/objects/modification_stamp.h"

#include "core/objects/modification_stamp_internal.h"
#include "platform/clock/clock.h"

#include <algorithm>

namespace zolvin {

namespace {

// The counter restarts before it reaches this value.
constexpr std::uint32_t sequenceLimit = 0xFFFFFFF0u;

// How long to wait between looks at the clock while waiting for a new second.
constexpr int clockPollMilliseconds = 10;

std::uint32_t lastSequenceTaken = 0; // the counter value of the last stamp
std::int64_t lastTimeTaken = 0;      // the time of the last stamp

std::int64_t readClock()
{
    return platform::programClock().wallSeconds();
}

// Waits until the clock shows a second other than the one it shows now, and
// answers a time later than the last stamp's.
std::int64_t waitForNextSecond()
{
    const std::int64_t start = readClock();
    std::int64_t now = start;
    while (now == start) {
        platform::programClock().pause(clockPollMilliseconds);
        now = readClock();
    }
    return std::max(now, lastTimeTaken + 1);
}

} // namespace

void stampTime(ModificationStamp &stamp)
{
    std::int64_t now = std::max(readClock(), lastTimeTaken);
    if (lastSequenceTaken + 1 >= sequenceLimit) {
        now = waitForNextSecond();
        lastSequenceTaken = 0;
    } else {
        ++lastSequenceTaken;
    }
    lastTimeTaken = now;
    stamp.time = now;
    stamp.sequence = lastSequenceTaken;
}

void stampTimeAgain(ModificationStamp &stamp)
{
    if (lastTimeTaken == 0 || lastSequenceTaken + 1 >= sequenceLimit) {
        stampTime(stamp);
        return;
    }
    stamp.time = lastTimeTaken;
    stamp.sequence = ++lastSequenceTaken;
}

ModificationStamp nextModificationStamp()
{
    ModificationStamp stamp;
    stampTime(stamp);
    return stamp;
}

namespace stamp_internal {

std::uint32_t lastSequence()
{
    return lastSequenceTaken;
}

void setLastSequence(std::uint32_t sequence)
{
    lastSequenceTaken = sequence;
}

} // namespace stamp_internal

} // namespace zolvin
