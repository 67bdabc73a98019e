// modification_stamp.h: modification stamps of objects, workfiles and windows: calendar time plus a
// program-wide sequence number, strictly increasing within a run.
#pragma once

#include <compare>
#include <cstdint>

namespace zolvin {

// When something was last changed. Stamps compare first by time, then by
// sequence; every stamp that `stampTime` gives out is later than every stamp
// given out before it in the same run, whatever the clock does.
struct ModificationStamp {
    std::int64_t time = 0;      // calendar seconds since 1970 UTC; 0 for never
    std::uint32_t sequence = 0; // value of the program-wide counter, below 0xFFFFFFF0

    friend auto operator<=>(const ModificationStamp &, const ModificationStamp &) = default;
};

// Writes the next stamp: the calendar time of the program's clock
// (platform/clock) and the next value of the program-wide counter. When the
// counter would reach 0xFFFFFFF0, it waits until the clock's seconds change
// and restarts the counter at 0 under the new time.
// A clock that stands still or steps back never makes a stamp older than the
// one before: the time of the last stamp is kept until the clock passes it.
void stampTime(ModificationStamp &stamp);
// The same as a value.
ModificationStamp nextModificationStamp();
// Writes the next stamp under the time of the last one given out, without
// reading the clock again: for a stamp taken together with the one before it
// (an object's workfile, stamped with the object).
void stampTimeAgain(ModificationStamp &stamp);

} // namespace zolvin
