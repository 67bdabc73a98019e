// legacy_workfile_internal.h: what the Mac and DOS workfile readers and writers share: the
// stored range, the checked input, the series written and the series read.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

class IOSpecification;
class series;
class workfile;

// The range as both forms store it.
struct StoredRange {
    std::int64_t obsCount = 0;    // n
    std::int64_t periods = 0;     // per year: 1, 4 or 12
    std::int64_t startYear = 0;   // the first year; 1 with periods 1 for undated data
    std::int64_t startPeriod = 0; // the first quarter or month
};

// How a workfile's range is written: its stored numbers, the step per period
// and the display format.
struct StoredForm {
    StoredRange range;
    float step = 1.0F;           // 1.0, 0.1 or 0.01
    const char *stepText = "";   // the step as "%f" writes it
    const char *format = "";     // "##### ", "####.#" or "####.##"
    bool undatedOrAnnual = true; // the DOS header then writes start period 0
};

// The form of the workfile's range (see legacy_workfile.h for frequencies
// the forms do not know).
StoredForm storedFormOf(const workfile &wf);

// Makes the range of an empty current workfile from the stored numbers, as
// CREATE would make it; error 51 when they name no such range.
[[nodiscard]] bool makeStoredRange(workfile &wf, const StoredRange &range);

// The date text of an observation (1-based) of the workfile.
vstring storedObsText(const workfile &wf, std::int64_t obs);

// Error 51 unless the observation count lies within 1 to 4,000,000.
[[nodiscard]] bool checkStoredObsCount(std::int64_t obsCount);

// Checks a stored sample range (1-based observations) against the workfile:
// 1 <= first <= last <= n, else error 51.
[[nodiscard]] bool checkStoredPair(const workfile &wf, std::int64_t first, std::int64_t last);

// Sets the workfile sample from the text; a text SMPL refuses is error 51
// (a user break and out of memory stay as they are).
[[nodiscard]] bool setStoredSample(workfile &wf, const vstring &text);

// The series a stored name is read into: the workfile's RESID for "RESID",
// else a new series of that name (upper-cased) in the workfile; null with the
// naming error.
series *seriesForStoredName(workfile &wf, const std::string &name);

// The values of a series (the workfile's length).
double *seriesValues(series &s);

// A series as a writer stores it.
struct StoredSeries {
    vstring name;
    const double *values; // the workfile's length
};

// The series a writer stores: the persistent series except RESID, in list order.
std::vector<StoredSeries> storedSeries(workfile &wf);

// The stream's file name as the workfile's name (upper case); nothing for a
// stream without a name.
void nameAfterStream(workfile &wf, const IOSpecification &stream);

// A stream read from the start with its size known, so that each count read
// can be checked against the bytes left before it is used.
class CheckedInput {
public:
    explicit CheckedInput(IOSpecification &stream) : stream_(stream) {}
    CheckedInput(const CheckedInput &) = delete;
    CheckedInput &operator=(const CheckedInput &) = delete;

    // Takes the stream's size; error 47 when the stream cannot tell it.
    [[nodiscard]] bool begin();
    std::int64_t remaining() const { return size_ - position_; }
    std::int64_t position() const { return position_; }
    // Exactly count bytes, else error 49 (or the stream's own).
    [[nodiscard]] bool read(void *bytes, std::int64_t count);
    // Moves count bytes on; error 49 when fewer are left.
    [[nodiscard]] bool skip(std::int64_t count);
    // Moves to a position inside the stream.
    [[nodiscard]] bool seekTo(std::int64_t position);
    [[nodiscard]] bool readBigEndian16(std::uint16_t &value);
    [[nodiscard]] bool readBigEndian32(std::int32_t &value);
    // A 16-bit big-endian length, then that many bytes.
    [[nodiscard]] bool readCountedString(std::string &text);
    // The whole rest of the stream.
    [[nodiscard]] bool readRest(std::string &text);

private:
    // Error 49 with the stream's name.
    void reportEnd();

    IOSpecification &stream_;
    std::int64_t size_ = 0;     // bytes in the stream
    std::int64_t position_ = 0; // bytes read or skipped, <= size_
};

// Error 51 with the detail.
void reportBadLegacyFile(const std::string &detail);

} // namespace zolvin
