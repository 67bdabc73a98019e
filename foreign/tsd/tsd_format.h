// tsd_format.h: the TSD text format of series: the header and file records, the reader with its
// value cursor, the block writer and the two date conversions.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

class IOSpecification;
class basedate;
class nobject;
class series;
class workfile;

// The header of one series as read.
struct TSDInfo {
    vstring name;        // columns 1-16 of the first line, trimmed, upper case
    vstring description; // columns 17-80 of the first line, trimmed
    vstring source;      // columns 17-32 of the second line, trimmed
    vstring start;       // columns 45-52 as the program's date text ("1990.3", "03/15/1990")
    vstring end;         // columns 53-60, likewise
    vstring date;        // columns 33-40, the writer's stamp; kept, not used
    int frequency = 6;   // FrequencyCode; 6 (undated) until a header has been read
};

// What one pass over a whole file found.
struct TSDBounds {
    int observationCount = 0; // observations of the combined range
    int seriesCount = 0;      // blocks in the file
    int frequency = 6;        // the first series' frequency
    vstring start;            // date text of observation 0 of the combined range
    vstring end;              // the latest end among the series
};

// Most characters of a line the reader takes; a longer line is error 47.
inline constexpr std::int64_t tsdLineLimit = 1 << 20;
// Most observations of the range a file may span (error 412 beyond).
inline constexpr long long tsdObservationLimit = 4000000;

// One read of a TSD stream: a buffered line reader with its own position and
// the value cursor (the line of values and the column in it), so that nothing
// of one read carries over into the next. The stream stays the caller's; the
// reader never writes. Every operation returns at once while an error is
// pending. Errors name the line number (from 1) in their detail.
class TSDReader {
public:
    explicit TSDReader(IOSpecification &stream);
    TSDReader(const TSDReader &) = delete;
    TSDReader &operator=(const TSDReader &) = delete;

    // Reads the two header lines at the position. Errors: 49 a missing line,
    // 252 a second line under 62 characters, 250 a frequency letter other
    // than A, Q, M, S, W or D (either case), 253 a D line under 80
    // characters, 255 a Monday-Friday switch other than "1", 254 Sunday and
    // Saturday switches neither both "1" nor both "0", 39 a start or end
    // that is no date of the frequency. The dates are read day first when
    // the settings' DateFormat says so.
    [[nodiscard]] bool readTSDHeader(TSDInfo &info);
    // Reads the whole stream once from the start and goes back to the start.
    // A header of a frequency other than the first one's is error 250 unless
    // allowMixed; a combined range of more than 4,000,000 observations error
    // 412; an end before its start 252. Blank lines after the last block are
    // no series.
    [[nodiscard]] bool scanTSDBounds(TSDBounds &bounds, bool allowMixed);
    // Reads the block at the position into a new series of the target (made
    // current while it is read): its values from the start to the end date,
    // 1.0E+15, 9.9999992E+14 and 1.0E-37 read as NA; the description and
    // source into label fields 0 and 2. The name is made legal; an empty,
    // reserved or taken one becomes the first free SER01, SER02 ...
    // Errors: those of the header, 252 for dates outside the target's range,
    // and those of readTSDValue; the series made so far stays in the target
    // for the caller to clean up. Null on failure.
    series *readTSDSeries(workfile &target);
    // The next value field: a new line is read when the column is back at 1;
    // the field is the 15 characters from the column. Errors: 49 an empty
    // field (the line is too short or the stream ended), 47 a field that is
    // neither a number nor "NA" (naming line and field), 47 a line over 1 MiB.
    // After the last value of a series (last set) the cursor goes to a fresh line.
    [[nodiscard]] bool readTSDValue(double &value, bool last);
    // Skips empty lines; when a non-empty line follows, the position goes
    // back to where it was on entry.
    void peekPastBlankLines();

    // The offset of the next byte the reader hands out.
    std::int64_t tell() const { return offset_ + static_cast<std::int64_t>(next_); }
    // Goes to the offset, forgetting the buffer and the value cursor.
    void seek(std::int64_t offset);
    // True when no byte is left (or an error is pending).
    bool atEnd();

private:
    // Reads one line without its line break (LF or CR LF); without keep the
    // line is passed over and line stays empty. 1 a line, 0 the end of the
    // stream, -1 on error (47 for a line over the limit).
    int readLine(std::string &line, bool keep = true);
    // Refills the buffer; false at the end of the stream or on error.
    bool fillBuffer();

    IOSpecification &stream_;
    std::vector<char> buffer_;    // bytes read from the stream
    std::size_t next_ = 0;        // next byte of buffer_ to hand out
    std::int64_t offset_ = 0;     // stream offset of buffer_[0]
    std::int64_t lineNumber_ = 0; // lines read since the last seek to 0 (1-based of the last)
    std::string valueLine_;       // the current line of values
    int column_ = 1;              // 1, 16, 31, 46 or 61: the next field's column
};

// What a write met that the user is told on the status line.
struct TSDWriteNotes {
    std::vector<vstring> notWritten; // series NA throughout: no block
    std::vector<vstring> readAsNA;   // series holding 1.0E+15, 9.9999992E+14 or 1.0E-37
    // "not written (NA throughout): X; read back as NA: Y"; empty when nothing.
    vstring statusText() const;
};

// The TSD date of an observation of the record: the year, then "01" for
// annual data, the period in two digits, or the month and the day in two
// digits each.
vstring tsdDateText(const basedate &dates, int obs);
// The program's date text of a TSD date: annual "1990", quarterly and
// semiannual "1990.3", monthly "1990.03", weekly and daily "03/15/1990", or
// "15/03/1990" with dayFirst. Error 250 (false) for another frequency.
[[nodiscard]] bool tsdDateToText(const vstring &tsdDate, int frequency, bool dayFirst,
                                 vstring &text);

// The frequency field of the second header line ("Q0 0", "D0 0         0111110");
// empty for undated data and unknown codes.
const char *tsdFrequencyField(int frequency);

// The two header lines of a block of the object, under the name, over
// observations first to last of the workfile (the object's stamp in local time). Error 250 for an
// undated workfile; the stream's write errors.
[[nodiscard]] bool writeTSDHeader(IOSpecification &file, const nobject &object, const vstring &name,
                                  const workfile &wf, int first, int last);
// Appends the block of the series, under the name, over the workfile's range: from its first
// to its last valid value, NA as 1.0E+15, five values to a line ("% 15.8E";
// "% 15.7E" for a three-digit exponent). A series NA throughout writes
// nothing and is noted; a series holding a value that reads back as NA is
// noted. Error 250 for an undated workfile.
[[nodiscard]] bool writeTSDSeries(IOSpecification &file, const series &s, const vstring &name,
                                  const workfile &wf, TSDWriteNotes &notes);
// A block for every series of the workfile's objects, in list order, except
// the constant series and RESID; nothing for a workfile without series.
// Error 250 for an undated workfile.
[[nodiscard]] bool writeWorkfileTSD(IOSpecification &file, const workfile &wf,
                                    TSDWriteNotes &notes);

} // namespace zolvin
