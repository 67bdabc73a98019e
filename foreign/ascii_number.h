// ascii_number.h: numbers of text files: the shortest text that reads back to the same double,
// and the two readings of an item's text (the plain fast one and the full rule of the options).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolvin {

struct AsciiOptions;

// The text without blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// Room formatRoundTrip needs, with the terminating zero.
inline constexpr std::size_t roundTripTextRoom = 32;

// Writes the text of a finite double into out (room roundTripTextRoom) and
// answers its length: "%.12g" when that reads back to the same bits, else
// the fewest significant digits (13 to 17) that do. 0.1 gives "0.1", 0.1+0.2
// "0.30000000000000004", -0.0 "-0", 1e20 "1e+20". Not for NA (the caller
// writes its NA code).
std::size_t formatRoundTrip(double value, char *out);

// The text options a number is read under, prepared once per file: the NA
// code upper-cased, and whether an item may take the plain reading.
class NumberRules {
public:
    explicit NumberRules(const AsciiOptions &options);

    // The plain reading: a text starting with a digit, '-' or '.' that
    // std::from_chars takes whole as a finite double. False sends the text
    // to readFull (also for the NA code, which the plain reading never takes).
    bool readPlain(std::string_view text, double &value) const;
    // The whole rule: the trimmed text upper-cased; "NA" or the NA code is NA;
    // currency characters stripped from both ends; with allow commas every
    // comma removed; 'D' read as 'E'; with negative parentheses "(x)" (longer
    // than 2) is -x; then a decimal number (a blank after the sign allowed:
    // "- 7" is -7). A value beyond the double range is NA, one below it a
    // signed zero. False when the text is no number (value unchanged).
    bool readFull(std::string_view text, double &value) const;
    // readPlain, else readFull.
    bool read(std::string_view text, double &value) const
    {
        return readPlain(text, value) || readFull(text, value);
    }

private:
    std::string naCode_;       // the NA code, upper case
    std::string currency_;     // the currency characters
    bool allowCommas_;         // commas inside numbers are removed
    bool negativeParentheses_; // "(12)" is -12
    bool plainAllowed_;        // no currency character can begin or end a plain number
};

} // namespace zolvin
