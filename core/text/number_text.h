// number_text.h: numbers read from text and written as text, number fields, and clock stamps.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace zolvin {

// Every function here reads and writes numbers the same way whatever the
// user's locale: the decimal point is always '.', and no global C or C++
// locale setting changes a result. NA (core/text/na.h) reads from "NA" and is
// written as "NA".

// ---- Reading numbers -----------------------------------------------------------

// The integer at the start of the text: leading white space, an optional sign
// and decimal digits; 0 when there are none. A value beyond the type's range
// is held at its limit.
int toInt(std::string_view text);
std::int64_t toLong(std::string_view text);

// Exactly "NA" (case-sensitive, nothing around it) gives NA; any other text
// the decimal number at its start (leading white space, a sign, digits with
// one '.', an exponent; also "inf" and "nan", which are NA). 0 when the text
// does not begin with a number. Overflow gives an infinity (NA), underflow 0.
double toNumber(std::string_view text);

// For typed data: skips blanks, one '$' and blanks, keeps a '+' or '-', skips
// blanks and keeps a '.'; NA when no digit follows. The rest is read with
// every ',' before the decimal point dropped, stopping at a ',' after it:
// "$ -1,234,567.89" gives -1234567.89 and "1.5,3" gives 1.5.
double toNumberLenient(std::string_view text);

// True when the text, with blanks around it, is "NA" in any case, or a decimal
// number: an optional sign, blanks allowed after it, digits with at most one
// '.' (at least one digit), optionally 'E' or 'e' with an optional sign and at
// least one digit. " na ", "-1.5e-3" and "+ 7" pass; "1.2.3", "e5", "1e",
// "NAN" and "1 2" fail.
bool isNumberText(std::string_view text);

// True when the text, after leading blanks, is an optional sign followed only
// by digits (at least one; trailing blanks fail).
bool isInteger(std::string_view text);

// The integer the whole text holds: blanks around it and one leading '+' or
// '-' allowed; none when anything else stands in it or the value is beyond
// int's range. " 12" gives 12, "+3" 3, "x", "1.5" and "" none.
std::optional<int> wholeIntegerOf(std::string_view text);

// ---- Writing numbers -----------------------------------------------------------

// Decimal text.
vstring formatInt(int value);
vstring formatLong(std::int64_t value);
// Decimal text with leading zeros up to width digits (a longer value keeps all
// its digits; a minus sign counts towards the width): 7 at width 2 is "07".
vstring formatIntZeroPadded(int value, int width);
// "NA" for NA, else 10 significant digits ("%.10g"): 1/3 gives 0.3333333333.
vstring formatNumber(double x);
// "NA" for NA, else the text of a C format holding one conversion of a double
// (flags "-+ #0", width, precision, one of f F e E g G; another conversion
// letter reads as g); "%%" writes '%'; any further conversion is written as it
// stands. Null or empty format: "%g".
vstring formatNumberWith(double x, const char *format);
// A handle value of a connection log: eight upper-case hexadecimal digits.
vstring formatPointer(std::uint32_t handle);

// Fixed-width field of a number by a spec w.d given as a float:
//  - spec 0: "%.12g" text (NA: "NA");
//  - spec > 1: w characters with d decimals (12.4: width 12, 4 decimals);
//  - 0 < spec <= 1: exponent form with (int)(spec * 100.001 - 1) decimals in a
//    field 7 wider (0.05: 4 decimals in 11 characters);
//  - spec < 0: the best fit in |spec| characters: the exponent form for very
//    large and very small magnitudes, else as many decimals as fit.
// A number right-aligns in the field. When its text is too wide by k
// characters, k decimals are dropped if it has more than k, else the field is
// one blank and width - 1 '*'. NA stands centred: "   NA   " at 8.2. The
// exponent has two digits, three from 1E+100 on. Widths above 65535 count as
// 65535. Examples at 8.2: 3.14159 gives "    3.14", -12345.678 "-12345.7";
// at -10: 123.456 gives " 123.45600".
vstring formatNumberInField(double x, float spec);

// A number field sized to the value (width > 0: the given decimals, no
// decimal point for 0, in as many characters as the integer part, its sign
// and the decimals need, at least 2 before the decimals) or fitted as best as
// possible in |width| characters (width < 0, as formatNumberInField with a
// negative spec). Width 0: "%.14g" text; NA then reads "NA". Magnitudes up to
// 1e-200 are written as 0.
vstring formatNumberDigits(double x, std::int8_t width, std::int8_t decimals);

// A number field laid out by a picture: its width is the picture's length;
// "^^^^" asks for the exponent form; a '.' at 1-based position p (or the
// exponent form) gives width - max(p, 3) decimals (4 fewer in the exponent
// form), else none; "!!!!" reserves four characters for an exponent, used when
// log10|x| > width - 6 or |x| < 0.099999 (then with width - 7 decimals), and
// otherwise the field is formatNumberInField at spec width - 4 followed by
// four blanks. Magnitudes below 1e-200 are written as 0.
vstring formatNumberByPicture(double x, std::string_view picture);

// formatNumberInField with the given numbers of blanks before and after.
vstring formatNumberPadded(double x, float spec, int before, int after);

// ---- Clock and date stamps -------------------------------------------------------
// Local time is the program's clock's (platform/clock).

// Local date "%m/%d/%y" (8 characters); time 0 means now.
vstring formatDate(std::time_t time);
// Local time "%H:%M"; time 0 means now.
vstring formatTimeOfDay(std::time_t time);
// The date line of output tables, "Date: MM/DD/YY   Time: HH:MM", of the local time.
vstring formatDateTimeLine(std::time_t time);
// Local time "%H:%M:%S"; time 0 means now.
vstring formatTimeWithSeconds(std::time_t time);
// "Last updated: %m/%d/%y - %H:%M" of a modification time (0 means now);
// "Last updated: unknown" when the time cannot be converted.
vstring formatLastUpdated(std::time_t time);

// Skips the characters before the first digit, reads the run of digits and
// removes all of that and the character after it from the text. The number
// read, or 0 when there is none (the text then becomes empty); a run beyond
// the int range is held at its limit.
int takeLeadingNumber(vstring &text);

// Reads month, day, year, hour and minute with takeLeadingNumber (a year
// above 1900 has 1900 taken off, so 2001 and 101 both mean 2001) and answers
// the moment of that local time at second 1, daylight saving as the
// program's clock decides; -1 when the moment cannot be represented.
std::time_t parseDateTimeText(const vstring &text);

// ---- Other text utilities -----------------------------------------------------------

// Replaces the text by the hexadecimal text ("%02X" per byte) of its first n
// bytes (all of them when n exceeds the length; empty for n <= 0).
void toHex(vstring &text, int n);

// Puts the text on the clipboard as plain text; true on success, false when
// no clipboard is available (nothing is raised). The shell installs the
// writer; without one there is no clipboard.
using ClipboardWriter = bool (*)(std::string_view text);
void setClipboardWriter(ClipboardWriter writer);
bool copyTextToClipboard(const vstring &text);

} // namespace zolvin
