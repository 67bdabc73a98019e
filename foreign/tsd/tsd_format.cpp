// tsd_format.cpp: reading and writing TSD blocks.
#include "foreign/tsd/tsd_format.h"

#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "workfile/store/io_specification.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>

namespace zolvin {

namespace {

// Bytes the reader asks of the stream at a time.
constexpr std::size_t readChunk = 1 << 16;
// Width of a value field and values to a line.
constexpr int fieldWidth = 15;
// readTSDValue starts a new line at column 75, which is this count times fieldWidth, so a change
// to either constant has to reach that literal too.
constexpr int valuesPerLine = 5;
// The value a writer puts for NA.
constexpr double naStandIn = 1.0e15;

// Characters from position (0-based) to at most count, trimmed.
vstring columns(std::string_view line, std::size_t position, std::size_t count)
{
    // string_view::substr throws when the position lies past the end. A line that stops early must
    // give an empty field instead.
    if (position >= line.size())
        return vstring();
    return vstring(line.substr(position, count)).trimmed();
}

// The detail of an error at a line.
vstring atLine(std::int64_t line, const char *what)
{
    return vstring(std::string_view("line " + std::to_string(line) + ": " + what));
}

// Whether a value read is one the format stands for NA.
bool isNAStandIn(double value)
{
    // The comparison is exact, on the double parsed from the text. writeTSDSeries puts only the
    // first of the three but tests its real values against all of them, since each would come back
    // as NA.
    return value == 1.0e15 || value == 9.9999992e14 || value == 1.0e-37;
}

// The frequency of the letter and the day switches of a second line; -1 with the error set.
int frequencyOfHeader(std::string_view line, std::int64_t lineNumber)
{
    // The index is unchecked here: readTSDHeader has already refused lines under 62 characters.
    const char letter[2] = {line[60], '\0'};
    const int code = basedate::frequencyFromLetter(letter);
    const bool daily = letter[0] == 'D' || letter[0] == 'd';
    // The letters of CREATE but the daily ones, U and the digits.
    if (!daily && (code == freqAnnual || code == freqQuarterly || code == freqMonthly ||
                   code == freqWeekly || code == freqSemiannual))
        return code;
    // Whatever reaches this point without a daily letter has a code outside the accepted list,
    // even if frequencyFromLetter knew the letter.
    if (!daily) {
        setErrorWithText(errFrequencyMismatch, vstring(),
                         atLine(lineNumber, "unknown frequency letter"));
        return -1;
    }
    // The seven day switches sit at positions 73 to 79, so a daily line needs 80 characters where
    // the other frequencies need only 62.
    if (line.size() < 80) {
        setErrorWithText(errNoDailySwitches, vstring(), atLine(lineNumber, "line too short"));
        return -1;
    }
    // The middle five switches must all be on. The two outer ones then decide: 1111111 is the
    // seven-day week, 0111110 the five-day week, and one on with the other off is refused below.
    if (line.substr(74, 5) != "11111") {
        setErrorWithText(errWeekdayGaps, vstring(), atLine(lineNumber, "a weekday switch is 0"));
        return -1;
    }
    if (line[73] == '1' && line[79] == '1')
        return freqSevenDay;
    if (line[73] == '0' && line[79] == '0')
        return freqFiveDay;
    setErrorWithText(errPartialWeekend, vstring(), atLine(lineNumber, "weekend switches differ"));
    return -1;
}

// One value in a 15-character field, as the C library's "% 15.8E" writes it,
// or "% 15.7E" where the exponent takes three digits.
void appendValue(std::string &out, double value)
{
    // Sign, digit, point, eight decimals and a two-digit exponent make exactly 15 characters.
    // 1E+100 would take 16 and shift every later field on the line, so it is formatted again with
    // one decimal less.
    char field[32];
    int n = std::snprintf(field, sizeof field, "% 15.8E", value);
    if (n > fieldWidth)
        n = std::snprintf(field, sizeof field, "% 15.7E", value);
    out.append(field, static_cast<std::size_t>(n));
}

// Text cut to width characters and padded with blanks to it.
void appendPadded(std::string &out, std::string_view text, std::size_t width)
{
    // The cut is never longer than width, so the unsigned subtraction below cannot wrap round.
    // "GDP" in 16 gets 13 blanks, and a 20-character text loses its last four.
    const std::string_view cut = text.substr(0, std::min(text.size(), width));
    out.append(cut);
    out.append(width - cut.size(), ' ');
}

// Writes the text; false with the stream's error.
bool writeText(IOSpecification &file, const std::string &text)
{
    // Success is read from the global error state, so an error pending before the call would also
    // make this false. The writers therefore test errorPending() on entry.
    file.write(text.data(), static_cast<std::int64_t>(text.size()));
    return !errorPending();
}

// The observation of a date text in the record; false with error 39.
bool observationOf(const basedate &dates, const vstring &text, long long &obs)
{
    // The number may be negative for a date before the record's start. That is no error here;
    // callers check the range themselves.
    obs = dates.textToObs(text);
    return !errorPending();
}

} // namespace

// ---- TSDReader -------------------------------------------------------------------------

TSDReader::TSDReader(IOSpecification &stream) : stream_(stream) {}

// Drops the bytes already consumed and appends up to one chunk after the rest. Returns false both
// at the end of the stream and on an error, so callers ask errorPending() to tell them apart.
// Pointers into buffer_ are invalid afterwards and next_ is 0.
bool TSDReader::fillBuffer()
{
    if (errorPending())
        return false;
    // offset_ is the stream position of the buffer's first byte, so it has to advance by the
    // consumed count before next_ is cleared.
    offset_ += static_cast<std::int64_t>(next_);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + readChunk);
    const std::int64_t got = stream_.read(buffer_.data() + had, readChunk);
    // A negative result from read counts as no bytes, which keeps the resize from going below what
    // was held already.
    buffer_.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return got > 0 && !errorPending();
}

// May read from the stream to find out. A pending error also counts as the end, which stops loops;
// code after such a loop must test errorPending() before taking it for a normal end.
bool TSDReader::atEnd()
{
    if (errorPending())
        return true;
    return next_ >= buffer_.size() && !fillBuffer();
}

// Moves the stream and forgets everything buffered. The line number is known only for offset 0;
// after a seek elsewhere the caller must restore lineNumber_, as peekPastBlankLines does.
void TSDReader::seek(std::int64_t offset)
{
    if (errorPending())
        return;
    stream_.seekForReading(offset, 0);
    buffer_.clear();
    next_ = 0;
    offset_ = offset;
    if (offset == 0)
        lineNumber_ = 0;
    // A value line read before the move must not supply further fields, so the next readTSDValue
    // starts by reading a line.
    valueLine_.clear();
    column_ = 1;
}

// Returns 1 for a line, 0 at the end of the stream and -1 with an error pending. With keep false
// the text is passed over without being stored, which scanTSDBounds uses for value lines.
int TSDReader::readLine(std::string &line, bool keep)
{
    line.clear();
    if (atEnd())
        return errorPending() ? -1 : 0;
    // Counted before the line is read, so an error raised inside it names this line.
    ++lineNumber_;
    std::int64_t length = 0;
    for (;;) {
        // Both pointers are taken afresh on each pass because fillBuffer moves the bytes. A line
        // may run over several chunks, each pass adding its piece.
        const char *begin = buffer_.data() + next_;
        const char *end = buffer_.data() + buffer_.size();
        const char *feed = std::find(begin, end, '\n');
        if (keep)
            line.append(begin, feed);
        length += feed - begin;
        next_ = static_cast<std::size_t>(feed - buffer_.data());
        // The running length is checked for skipped lines too, so input with no line feeds is
        // given up at the limit rather than read to its end.
        if (length > tsdLineLimit) {
            setErrorWithText(errReadingFile, stream_.fileName(),
                             atLine(lineNumber_, "line longer than 1 MiB"));
            return -1;
        }
        if (feed != end) {
            ++next_;
            break;
        }
        // The stream ending without a line feed still completes a line, so the last line of a file
        // needs no terminator.
        if (!fillBuffer()) {
            if (errorPending())
                return -1;
            break;
        }
    }
    // Done on the assembled line, since a CR and its LF can fall in different chunks.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return 1;
}

// Reads the two header lines and leaves the stream at the first value line of the block. The start
// and end come out as date texts in the current display order, ready for a basedate to parse.
bool TSDReader::readTSDHeader(TSDInfo &info)
{
    if (errorPending())
        return false;
    std::string first;
    std::string second;
    const int gotFirst = readLine(first);
    if (gotFirst <= 0) {
        // Only a plain end of stream needs an error set here; for -1 readLine has set one. At the
        // end no line was counted, hence the + 1.
        if (gotFirst == 0)
            setErrorWithText(errUnexpectedEndOfFile, stream_.fileName(),
                             atLine(lineNumber_ + 1, "header line missing"));
        return false;
    }
    const int gotSecond = readLine(second);
    if (gotSecond <= 0) {
        if (gotSecond == 0)
            setErrorWithText(errUnexpectedEndOfFile, stream_.fileName(),
                             atLine(lineNumber_ + 1, "second header line missing"));
        return false;
    }
    // Guards the direct index of position 60 in frequencyOfHeader.
    if (second.size() < 62) {
        setErrorWithText(errIllFormedTSDHeader, vstring(),
                         atLine(lineNumber_, "second line shorter than 62 characters"));
        return false;
    }
    const int frequency = frequencyOfHeader(second, lineNumber_);
    if (frequency < 0)
        return false;
    info.name = columns(first, 0, 16).upperCased();
    info.description = columns(first, 16, 64);
    info.source = columns(second, 16, 16);
    // The writer's stamp is 12 wide, date then hours and minutes; only the date part is taken.
    info.date = columns(second, 32, 8);
    info.frequency = frequency;
    const bool dayFirst = dateDisplayOptions().dayFirst;
    return tsdDateToText(columns(second, 44, 8), frequency, dayFirst, info.start) &&
           tsdDateToText(columns(second, 52, 8), frequency, dayFirst, info.end);
}

// Walks the whole file once to find the common range and the number of series, then rewinds so the
// blocks can be read from the start. An empty file succeeds with a seriesCount of 0 and default
// bounds.
bool TSDReader::scanTSDBounds(TSDBounds &bounds, bool allowMixed)
{
    bounds = TSDBounds();
    seek(0);
    basedate dates;
    // Number of the latest end date, counted from the start held in dates; the two must change
    // together.
    long long endObs = 0;
    std::string skipped;
    while (!errorPending() && !atEnd()) {
        TSDInfo info;
        if (!readTSDHeader(info))
            return false;
        const bool firstSeries = bounds.seriesCount == 0;
        if (firstSeries)
            bounds.frequency = info.frequency;
        else if (info.frequency != bounds.frequency && !allowMixed) {
            setErrorWithText(errFrequencyMismatch, vstring(),
                             atLine(lineNumber_, "a second frequency in the file"));
            return false;
        }
        // The range is followed in the first series' frequency; blocks of
        // another (a merge allows them) only count.
        basedate own;
        vstring start = info.start;
        // own counts from this block's start, so the number of its end date is one less than its
        // count of values.
        if (!own.setFrequency(info.frequency, start, 0))
            return false;
        long long last = 0;
        if (!observationOf(own, info.end, last))
            return false;
        if (last < 0) {
            setErrorWithText(errIllFormedTSDHeader, vstring(),
                             atLine(lineNumber_, "end date before start date"));
            return false;
        }
        if (info.frequency == bounds.frequency) {
            long long startObs = 0;
            if (!firstSeries && !observationOf(dates, info.start, startObs))
                return false;
            if (firstSeries || startObs < 0) {
                // An earlier start moves observation 0 back, and startObs is negative by that
                // distance. With annual dates from 1990 and endObs 10, a block from 1985 gives
                // startObs -5 and endObs 15, still the year 2000. For the first series both are 0.
                endObs -= startObs;
                dates = own;
            }
            long long thisEnd = 0;
            if (!observationOf(dates, info.end, thisEnd))
                return false;
            if (firstSeries || thisEnd > endObs) {
                endObs = thisEnd;
                bounds.end = info.end;
            }
        }
        // Rounds last + 1 values up to whole lines: last 9 is ten values on 2 lines, last 10 is
        // eleven on 3. A file that ends early only stops the skipping; the missing values raise
        // their error when readTSDValue comes to them.
        for (long long line = 0; line < (last + valuesPerLine) / valuesPerLine; ++line)
            if (readLine(skipped, false) <= 0)
                break;
        if (errorPending())
            return false;
        ++bounds.seriesCount;
        peekPastBlankLines();
    }
    if (errorPending())
        return false;
    if (bounds.seriesCount > 0) {
        // Tested while still a long long, before the count is narrowed to int.
        if (endObs + 1 > tsdObservationLimit) {
            setErrorWithText(errWorkfileTooLarge, vstring(),
                             vstring(std::string_view(std::to_string(endObs + 1) +
                                                      " observations in the file")));
            return false;
        }
        bounds.observationCount = static_cast<int>(endObs + 1);
        // dates starts at the earliest block, so its observation 0 is the start of the whole
        // range.
        bounds.start = dates.obsToText(0, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
    }
    seek(0);
    return !errorPending();
}

// Consumes empty lines only if nothing but empty lines follows, so that atEnd then ends the scan.
// If text follows, the position goes back to the entry, because an empty first line can belong to
// a header without name or description.
void TSDReader::peekPastBlankLines()
{
    const std::int64_t entry = tell();
    const std::int64_t entryLine = lineNumber_;
    std::string line;
    while (!errorPending() && !atEnd()) {
        if (readLine(line) <= 0)
            return;
        if (!line.empty()) {
            seek(entry);
            // seek does not know the line number of an offset inside the file, so the count from
            // the entry is put back.
            lineNumber_ = entryLine;
            return;
        }
    }
}

// Takes the next field of the block, reading a new line whenever column_ is 1. The caller must
// pass last for the block's final value; otherwise the next block would go on in the middle of
// this line.
bool TSDReader::readTSDValue(double &value, bool last)
{
    if (errorPending())
        return false;
    // Only an error returns here. At the end of the stream readLine leaves the line empty, and the
    // empty field is reported below.
    if (column_ == 1 && readLine(valueLine_) < 0)
        return false;
    const std::size_t position = static_cast<std::size_t>(column_ - 1);
    const std::string_view field = position < valueLine_.size()
                                       ? std::string_view(valueLine_).substr(position, fieldWidth)
                                       : std::string_view();
    column_ += fieldWidth;
    // Fields begin at columns 1, 16, 31, 46 and 61; the fifth moves column_ to 76, which wraps.
    if (column_ >= 75 || last)
        column_ = 1;
    std::string_view text = field;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) {
        setErrorWithText(errUnexpectedEndOfFile, stream_.fileName(),
                         atLine(lineNumber_, "value field empty"));
        return false;
    }
    if (text == "NA") {
        value = naValue;
        return true;
    }
    std::string_view digits = text;
    // std::from_chars takes a minus sign but no plus.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole field must be used up, so "1.5x" fails. The finite test is needed because
    // from_chars also accepts "inf" and "nan".
    if (failure != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        // position was taken before column_ moved on, so it still points at this field: 30 / 15 +
        // 1 is field 3.
        const int fieldNumber = static_cast<int>(position) / fieldWidth + 1;
        setErrorWithText(
            errReadingFile, stream_.fileName(),
            vstring(std::string_view("line " + std::to_string(lineNumber_) + ", field " +
                                     std::to_string(fieldNumber) + ": \"" + std::string(digits) +
                                     "\" is no number")));
        return false;
    }
    if (isNAStandIn(value))
        value = naValue;
    return true;
}

// Reads one block into a new series of target and returns it, or nullptr with an error pending. A
// bad value also gives nullptr, though the series by then belongs to target and keeps the values
// read before it.
series *TSDReader::readTSDSeries(workfile &target)
{
    TSDInfo info;
    if (!readTSDHeader(info))
        return nullptr;
    // Stays in force to the end of the function, so the series is constructed with target as the
    // current workfile.
    const CurrentWorkfileSwitch current(&target);
    const basedate &dates = *target.dates();
    long long first = 0;
    long long last = 0;
    if (!observationOf(dates, info.start, first) || !observationOf(dates, info.end, last))
        return nullptr;
    // elementAddress is called below without a further check, so both ends must lie inside the
    // workfile.
    if (first < 0 || last < first || last >= target.obsCount()) {
        setErrorWithText(errIllFormedTSDHeader, vstring(),
                         atLine(lineNumber_, "dates outside the range of the file"));
        return nullptr;
    }
    vstring name = info.name;
    if (!name.isEmpty())
        makeLegalObjectName(name);
    // A name that is empty, still not legal or already in use gives way to a generated one. With
    // two blocks called GDP, the second becomes a series named from SER instead of replacing the
    // first.
    if (name.isEmpty() || checkObjectName(name, false) != 0 ||
        target.findObject(name, 0, false) != nullptr)
        name = target.makeUniqueName(vstring("SER"));
    // Held by the unique_ptr until construction is known to have succeeded; on an error it is
    // deleted here.
    auto owned = std::make_unique<series>(name, true, true);
    if (errorPending())
        return nullptr;
    // Named, the series belongs to the target from here on.
    series *made = owned.release();
    for (long long obs = first; obs <= last; ++obs) {
        double value = naValue;
        if (!readTSDValue(value, obs == last))
            return nullptr;
        *made->elementAddress(0, static_cast<int>(obs)) = value;
    }
    // Label fields 0 and 2 are the ones writeTSDHeader takes description and source from.
    if (!info.description.isEmpty())
        made->setLabelField(0, info.description);
    if (!info.source.isEmpty())
        made->setLabelField(2, info.source);
    return made;
}

// ---- Notes -------------------------------------------------------------------------------

vstring TSDWriteNotes::statusText() const
{
    // With X and Y not written and Z read as NA, the result is "not written (NA throughout): X Y;
    // read back as NA: Z". With both lists empty the text is empty.
    const auto list = [](const std::vector<vstring> &names) {
        vstring text;
        for (const vstring &name : names)
            text += (text.isEmpty() ? "" : " ") + name;
        return text;
    };
    vstring text;
    if (!notWritten.empty())
        text = "not written (NA throughout): " + list(notWritten);
    if (!readAsNA.empty())
        text += vstring(text.isEmpty() ? "" : "; ") + "read back as NA: " + list(readAsNA);
    return text;
}

// ---- Dates ---------------------------------------------------------------------------------

vstring tsdDateText(const basedate &dates, int obs)
{
    // The work is done on a copy, leaving the caller's dates as they were. The number of date
    // fields picks the form: 1990 gives 199001, its third quarter 199003, and 15 March 19900315.
    basedate record = dates;
    const std::int32_t *date = record.obsToDate(obs);
    char text[48];
    if (record.dateFields == 0)
        std::snprintf(text, sizeof text, "%d01", static_cast<int>(date[0]));
    else if (record.dateFields == 1)
        std::snprintf(text, sizeof text, "%d%02d", static_cast<int>(date[0]),
                      static_cast<int>(date[1]));
    else
        std::snprintf(text, sizeof text, "%d%02d%02d", static_cast<int>(date[0]),
                      static_cast<int>(date[1]), static_cast<int>(date[2]));
    return vstring(text);
}

// Picks the date apart by position and checks no digits. Positions past the end give empty parts,
// so a faulty date is left for the basedate to refuse when it parses the text.
bool tsdDateToText(const vstring &tsdDate, int frequency, bool dayFirst, vstring &text)
{
    const std::string_view date = tsdDate.view();
    const auto part = [&](std::size_t position, std::size_t count) {
        return position < date.size() ? date.substr(position, count) : std::string_view();
    };
    std::string out;
    switch (frequency) {
    case freqAnnual:
        out = part(0, 4);
        break;
    case freqQuarterly:
    case freqSemiannual:
        // The period is the last digit of the two-digit month place: 199003 becomes 1990.3.
        out = std::string(part(0, 4)) + "." + std::string(part(5, 1));
        break;
    case freqMonthly:
        out = std::string(part(0, 4)) + "." + std::string(part(4, 2));
        break;
    case freqWeekly:
    case freqFiveDay:
    case freqSevenDay:
        // 19900315 becomes 15/03/1990 with the day first and 03/15/1990 otherwise. The order has
        // to match the display option under which the text is parsed later.
        out = dayFirst ? std::string(part(6, 2)) + "/" + std::string(part(4, 2)) + "/" +
                             std::string(part(0, 4))
                       : std::string(part(4, 2)) + "/" + std::string(part(6, 2)) + "/" +
                             std::string(part(0, 4));
        break;
    default:
        setErrorCode(errFrequencyMismatch);
        return false;
    }
    text = vstring(std::string_view(out));
    return true;
}

// ---- Writing -------------------------------------------------------------------------------

const char *tsdFrequencyField(int frequency)
{
    // The text goes in at position 60 of the second header line. In the daily forms, four
    // characters and nine blanks bring the switches to position 73, where frequencyOfHeader looks
    // for them. The empty string tells the writers that the frequency cannot be written.
    switch (frequency) {
    case freqAnnual:
        return "A0 0";
    case freqQuarterly:
        return "Q0 0";
    case freqMonthly:
        return "M0 0";
    case freqWeekly:
        return "W0 0";
    case freqFiveDay:
        return "D0 0         0111110";
    case freqSevenDay:
        return "D0 0         1111111";
    case freqSemiannual:
        return "S0 0";
    default:
        return "";
    }
}

bool writeTSDHeader(IOSpecification &file, const nobject &object, const vstring &name,
                    const workfile &wf, int first, int last)
{
    if (errorPending())
        return false;
    const char *field = tsdFrequencyField(wf.frequency());
    if (*field == '\0') {
        setErrorWithText(errFrequencyMismatch, vstring(), vstring("an undated workfile"));
        return false;
    }
    std::string text;
    appendPadded(text, name.view(), 16);
    const vstring description = object.labelField(0);
    // The description ends its line, so it is cut to 64 characters but not padded.
    text.append(description.view().substr(0, std::min<std::size_t>(description.view().size(), 64)));
    text += "\r\n";
    // Blanks 16, source 16, stamp 12 and two dates of 8 add up to 60, the position of the
    // frequency letter. Changing one width moves everything the reader finds by position.
    text.append(16, ' ');
    appendPadded(text, object.labelField(2).view(), 16);
    std::tm local{};
    // If the time cannot be converted, the zeroed fields still print a stamp of full width,
    // 01/00/000000, and the columns after it hold.
    if (!platform::programClock().localTime(object.modificationStamp().time, local))
        local = std::tm{};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d%02d%02d", local.tm_mon + 1, local.tm_mday,
                  (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min);
    appendPadded(text, stamp, 12);
    appendPadded(text, tsdDateText(*wf.dates(), first).view(), 8);
    appendPadded(text, tsdDateText(*wf.dates(), last).view(), 8);
    text += field;
    text += "\r\n";
    return writeText(file, text);
}

bool writeTSDSeries(IOSpecification &file, const series &s, const vstring &name, const workfile &wf,
                    TSDWriteNotes &notes)
{
    if (errorPending())
        return false;
    if (wf.frequency() == freqUndated || *tsdFrequencyField(wf.frequency()) == '\0') {
        setErrorWithText(errFrequencyMismatch, vstring(), vstring("an undated workfile"));
        return false;
    }
    const int n = wf.obsCount();
    const double *values = s.elementAddress(0, 0);
    int first = 0;
    while (first < n && isNA(values[first]))
        ++first;
    if (first == n) {
        notes.notWritten.push_back(name);
        return true;
    }
    int last = n - 1;
    // Needs no lower bound but first, which is known to hold a value.
    while (last > first && isNA(values[last]))
        --last;
    if (!writeTSDHeader(file, s, name, wf, first, last))
        return false;
    std::string text;
    bool lookalike = false;
    for (int obs = first; obs <= last; ++obs) {
        const double value = values[obs];
        lookalike = lookalike || (!isNA(value) && isNAStandIn(value));
        appendValue(text, isNA(value) ? naStandIn : value);
        // Ends a line after every fifth value and after the last, without doubling it when they
        // coincide: seven values make lines of five and two.
        if ((obs - first) % valuesPerLine == valuesPerLine - 1 || obs == last)
            text += "\r\n";
    }
    if (lookalike)
        notes.readAsNA.push_back(name);
    return writeText(file, text);
}

bool writeWorkfileTSD(IOSpecification &file, const workfile &wf, TSDWriteNotes &notes)
{
    if (errorPending())
        return false;
    // Repeated from writeTSDSeries so that an undated workfile fails even when it has no series to
    // write.
    if (wf.frequency() == freqUndated || *tsdFrequencyField(wf.frequency()) == '\0') {
        setErrorWithText(errFrequencyMismatch, vstring(), vstring("an undated workfile"));
        return false;
    }
    const objectList *objects = wf.objects();
    for (int i = 0; objects && i < objects->count(); ++i) {
        const auto *s = dynamic_cast<const series *>(objects->at(i));
        // Objects that are not series are passed over, as are the workfile's own constant and
        // residual series.
        if (!s || s == wf.constant() || s == wf.resid())
            continue;
        // The first failure ends the run; blocks already written stay in the file.
        if (!writeTSDSeries(file, *s, s->nameText(), wf, notes))
            return false;
    }
    return true;
}

} // namespace zolvin
