// databank_header.h: the header of a .DB text file (one series: comments, frequency number, first
// and last date) and the reading of its value lines.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zolvin {

// Where the header reader takes its lines from: an open text file, or text
// in memory. Lines come without their line end; LF and CR LF ends read alike.
class DatabankLineSource {
public:
    virtual ~DatabankLineSource() = default;
    // The next line; false at the end of the text, or on a read failure,
    // which the source has raised as the pending error.
    virtual bool readLine(vstring &line) = 0;
    // Closes the file under the source; the header reader calls it when it fails.
    virtual void close() = 0;
};

// Lines of a text held in memory (tests, the fuzz target).
class TextLineSource final : public DatabankLineSource {
public:
    explicit TextLineSource(std::string text) : text_(std::move(text)) {}
    bool readLine(vstring &line) override;
    void close() override { position_ = text_.size(); }

private:
    std::string text_;         // the whole text
    std::size_t position_ = 0; // start of the next line
};

// What the header of a .DB file says.
struct DatabankHeader {
    vstring description;              // comment texts joined by a tab
    std::int32_t lastUpdate = 0;      // modification time from "Last updated"; 0 when none
    std::int32_t frequencyNumber = 0; // negative: minus the periods per year; positive:
                                      // the first observation of an undated series
    vstring firstText;                // dated: the first date text; undated: empty
    vstring lastText;                 // dated: the last date text; undated: the last
                                      // observation's number
    vstring storedName;               // from a "NAME:" line, trimmed, upper case; else empty
};

// Reads the header: comment lines, each beginning with a double quote or
// with "c" (with mode 2 the first of them is passed over unread). A leading
// double quote goes, and a closing one with it; then a leading "c" marks a
// comment: "Last updated: mm/dd/yy - HH:MM" gives the time, any other text
// joins the description after a tab. A quoted line without the "c" names the
// series when its first five characters are "NAME:" in any case; other
// quoted lines are passed over. The first other line is the frequency number
// as "%ld" reads it (error 43 "Wrong frequency in file" when it is no
// integer or beyond 32 bits); then the first date text and the last one for
// a negative number, the last observation's number for a positive one.
// Error 49 "Unexpected end of file" when the text ends before. On failure
// the source is closed and false answered; false at once while an error is
// pending.
[[nodiscard]] bool readDatabankHeader(DatabankHeader &header, DatabankLineSource &file, int mode);

// The frequency code of a negative frequency number: -1 annual 0, -4
// quarterly 1, -12 monthly 2, -52 weekly 3, -5 five-day 4, -7 seven-day 5,
// -2 semiannual 7; -1 for any other number.
int databankFrequencyCode(std::int32_t frequencyNumber);

// The moment a "Last updated: mm/dd/yy - HH:MM" text names in local time
// (a two-digit year below 30 is 20xx, else 19xx), as seconds of the
// calendar clock; 0 when the text does not name one (such as "unknown").
std::int32_t parseLastUpdatedTime(std::string_view text);

// A value line: a number as "%lf" reads it (blanks before it, anything after
// it ignored), else NA for a line holding "NA" in any letter case. False for
// anything else, an empty line included; value is then unchanged.
bool readDatabankValue(std::string_view line, double &value);

} // namespace zolvin
