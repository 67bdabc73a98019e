// databank_header.cpp: reading the header and the value lines of a .DB text file.
#include "database/databank/databank_header.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "platform/clock/clock.h"

#include <charconv>
#include <climits>
#include <ctime>

namespace zolvin {

namespace {

// Minus the periods per year against the frequency code.
struct FrequencyNumber {
    std::int32_t number;
    int code;
};
constexpr FrequencyNumber frequencyNumbers[] = {{-1, 0}, {-4, 1}, {-12, 2}, {-52, 3},
                                                {-5, 4}, {-7, 5}, {-2, 7}};

// Whether the character is a blank: any character whose signed value is at most 32.
bool isBlank(char c)
{
    return static_cast<signed char>(c) <= 32;
}

// The text without the blanks around it.
std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads the integer at the start of the text as "%ld" would: blanks, a sign,
// digits; what follows is ignored. False when there is none or it does not
// fit 32 bits.
bool readInteger(std::string_view text, std::int32_t &value)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long magnitude = 0;
    std::size_t digits = 0;
    for (; at < text.size() && isAsciiDigit(text[at]); ++at, ++digits) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (digits == 0 || signedValue > INT_MAX || signedValue < INT_MIN)
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// Reads a run of one to four digits at the position; false when there is none.
bool readField(std::string_view text, std::size_t &at, int &value)
{
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && at - start < 4 && isAsciiDigit(text[at]))
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

// Takes the expected character at the position.
bool expect(std::string_view text, std::size_t &at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// Handles one comment line of the header (quote and "c" rules of readDatabankHeader).
void takeCommentLine(DatabankHeader &header, std::string_view line)
{
    if (!line.empty() && line.front() == '"') {
        line.remove_prefix(1);
        if (!line.empty() && line.back() == '"')
            line.remove_suffix(1);
    }
    if (!line.empty() && line.front() == 'c') {
        line.remove_prefix(1);
        if (line.starts_with("Last updated")) {
            header.lastUpdate = parseLastUpdatedTime(line);
            return;
        }
        if (!header.description.isEmpty())
            header.description.appendChar('\t');
        header.description.appendText(line);
        return;
    }
    if (line.size() >= 5 && equalsIgnoringCase(line.substr(0, 5), "NAME:"))
        header.storedName = vstring(trimmedView(line.substr(5))).upperCased();
}

// The next line into line; error 49 when the text has ended (a failure of
// the source stays as it raised it).
bool nextLine(DatabankLineSource &file, vstring &line)
{
    if (file.readLine(line))
        return true;
    if (!errorPending())
        setErrorCode(errUnexpectedEndOfFile);
    return false;
}

// Whether a header line is a comment line.
bool isCommentLine(const vstring &line)
{
    return line.length() > 0 && (line[0] == 'c' || line[0] == '"');
}

// The steps of readDatabankHeader before the failure handling.
bool readHeaderLines(DatabankHeader &header, DatabankLineSource &file, int mode)
{
    vstring line;
    if (!nextLine(file, line))
        return false;
    bool skipFirst = mode == 2;
    while (isCommentLine(line)) {
        if (!skipFirst)
            takeCommentLine(header, line.view());
        skipFirst = false;
        if (!nextLine(file, line))
            return false;
    }
    if (!readInteger(line.view(), header.frequencyNumber)) {
        setErrorWithText(errWrongFrequencyInFile, vstring(), vstring());
        return false;
    }
    if (!nextLine(file, line))
        return false;
    if (header.frequencyNumber > 0) {
        header.lastText = vstring(trimmedView(line.view()));
        return true;
    }
    header.firstText = vstring(trimmedView(line.view()));
    if (!nextLine(file, line))
        return false;
    header.lastText = vstring(trimmedView(line.view()));
    return true;
}

} // namespace

bool TextLineSource::readLine(vstring &line)
{
    if (position_ >= text_.size())
        return false;
    std::size_t end = text_.find('\n', position_);
    if (end == std::string::npos)
        end = text_.size();
    std::string_view text(text_.data() + position_, end - position_);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    line = vstring(text);
    position_ = end + 1;
    return true;
}

bool readDatabankHeader(DatabankHeader &header, DatabankLineSource &file, int mode)
{
    if (errorPending())
        return false;
    header = DatabankHeader();
    if (readHeaderLines(header, file, mode))
        return true;
    file.close();
    return false;
}

int databankFrequencyCode(std::int32_t frequencyNumber)
{
    for (const FrequencyNumber &entry : frequencyNumbers)
        if (entry.number == frequencyNumber)
            return entry.code;
    return -1;
}

std::int32_t parseLastUpdatedTime(std::string_view text)
{
    constexpr std::string_view prefix = "Last updated:";
    if (!text.starts_with(prefix))
        return 0;
    text = trimmedView(text.substr(prefix.size()));
    std::size_t at = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    const bool read = readField(text, at, month) && expect(text, at, '/') &&
                      readField(text, at, day) && expect(text, at, '/') &&
                      readField(text, at, year) && expect(text, at, ' ') && expect(text, at, '-') &&
                      expect(text, at, ' ') && readField(text, at, hour) && expect(text, at, ':') &&
                      readField(text, at, minute);
    if (!read || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        return 0;
    std::tm local{};
    local.tm_year = (year < 30 ? 2000 + year : year < 100 ? 1900 + year : year) - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    std::int64_t seconds = 0;
    if (!platform::programClock().wallSecondsOfLocalTime(local, seconds) || seconds <= 0 ||
        seconds > INT_MAX)
        return 0;
    return static_cast<std::int32_t>(seconds);
}

bool readDatabankValue(std::string_view line, double &value)
{
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    std::string_view number = line.substr(at);
    if (number.starts_with('+') && !number.substr(1).starts_with('-'))
        number.remove_prefix(1);
    double parsed = 0;
    const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (fault == std::errc() && end != number.data()) {
        value = isNA(parsed) ? naValue : parsed;
        return true;
    }
    // A number beyond the range of doubles reads as infinite, which is NA.
    if (fault == std::errc::result_out_of_range) {
        value = naValue;
        return true;
    }
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (asciiUpper(line[i]) == 'N' && asciiUpper(line[i + 1]) == 'A') {
            value = naValue;
            return true;
        }
    }
    return false;
}

} // namespace zolvin
