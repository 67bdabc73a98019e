// number_text.cpp: locale-free number reading and writing on std::from_chars and std::to_chars.
#include "core/text/number_text.h"

#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace zolvin {

namespace {

// The widest field and the longest precision a format may ask for: the size
// of the shared text area that number texts were built in.
constexpr int maxFieldWidth = 65535;

// White space as the C library's number readers skip it (C locale).
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips the characters of s from index i on while they are blanks.
std::size_t skipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && isBlankChar(s[i]))
        ++i;
    return i;
}

// When from_chars finds a number too large or too small for a double, tells
// which: the decimal exponent of the first significant digit decides.
bool overflowsDouble(std::string_view number)
{
    std::size_t i = 0;
    long long digitsBeforePoint = 0;
    long long zerosAfterPoint = 0;
    bool significant = false;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        if (number[i] != '0')
            significant = true;
        if (significant)
            ++digitsBeforePoint;
    }
    if (i < number.size() && number[i] == '.')
        for (++i; i < number.size() && isDigit(number[i]) && !significant; ++i) {
            if (number[i] != '0')
                significant = true;
            else
                ++zerosAfterPoint;
        }
    long long exponent = 0;
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        const bool negative = j < number.size() && number[j] == '-';
        if (j < number.size() && (number[j] == '-' || number[j] == '+'))
            ++j;
        for (; j < number.size() && isDigit(number[j]); ++j)
            exponent = std::min(exponent * 10 + (number[j] - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    const long long leading =
        digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -(zerosAfterPoint + 1);
    return leading + exponent > 0;
}

// The C library's strtod in the C locale: leading white space, a sign, then
// a decimal number, "inf", "infinity" or "nan"; 0 when there is no number.
double readCNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size() || s[i] == '-' || s[i] == '+')
        return 0.0;
    double value = 0.0;
    const char *first = s.data() + i;
    const char *last = s.data() + s.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first)
        return 0.0;
    if (error == std::errc::result_out_of_range)
        value = overflowsDouble(std::string_view(first, end - first))
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    return negative ? -value : value;
}

template <typename Integer> Integer readLeadingInteger(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Accumulating towards the sign keeps the most negative value readable.
    constexpr Integer lowest = std::numeric_limits<Integer>::min();
    constexpr Integer highest = std::numeric_limits<Integer>::max();
    Integer value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        if (negative) {
            if (value < (lowest + digit) / 10)
                return lowest;
            value = static_cast<Integer>(value * 10 - digit);
        } else {
            if (value > (highest - digit) / 10)
                return highest;
            value = static_cast<Integer>(value * 10 + digit);
        }
    }
    return value;
}

// One conversion of a C format for a double.
struct CFormat {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false; // '#': the decimal point is always written
    bool zeroPad = false;
    int width = 0;
    int precision = -1;    // -1: the conversion's default (6)
    char conversion = 'g'; // one of f F e E g G
};

// The digits of |x| (x finite) in the conversion's form, as printf writes them.
std::string formatMagnitude(double magnitude, const CFormat &format)
{
    const char kind = static_cast<char>(format.conversion | 0x20);
    int precision = format.precision < 0 ? 6 : format.precision;
    std::string text(static_cast<std::size_t>(precision) + 400, '\0');
    char *first = text.data();
    char *last = text.data() + text.size();
    std::to_chars_result result{};
    if (kind == 'f') {
        result = std::to_chars(first, last, magnitude, std::chars_format::fixed, precision);
        text.resize(static_cast<std::size_t>(result.ptr - first));
        if (format.alternate && precision == 0)
            text += '.';
    } else if (kind == 'e') {
        result = std::to_chars(first, last, magnitude, std::chars_format::scientific, precision);
        text.resize(static_cast<std::size_t>(result.ptr - first));
        if (format.alternate && precision == 0)
            text.insert(1, 1, '.');
    } else if (!format.alternate) {
        precision = std::max(precision, 1);
        result = std::to_chars(first, last, magnitude, std::chars_format::general, precision);
        text.resize(static_cast<std::size_t>(result.ptr - first));
    } else {
        // "%#g": the choice of %g, keeping trailing zeros and the point.
        precision = std::max(precision, 1);
        result =
            std::to_chars(first, last, magnitude, std::chars_format::scientific, precision - 1);
        text.resize(static_cast<std::size_t>(result.ptr - first));
        const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
        if (exponent < precision && exponent >= -4) {
            CFormat fixed = format;
            fixed.conversion = 'f';
            fixed.precision = precision - 1 - exponent;
            return formatMagnitude(magnitude, fixed);
        }
        if (text.find('.') == std::string::npos)
            text.insert(1, 1, '.');
    }
    if (format.conversion >= 'A' && format.conversion <= 'Z')
        std::transform(text.begin(), text.end(), text.begin(), asciiUpper);
    return text;
}

// The text printf gives for one double and one conversion, in the C locale.
std::string formatDouble(double x, const CFormat &format)
{
    std::string sign;
    if (std::signbit(x) && !std::isnan(x))
        sign = "-";
    else if (format.plusSign)
        sign = "+";
    else if (format.spaceSign)
        sign = " ";
    std::string body;
    if (std::isfinite(x))
        body = formatMagnitude(std::fabs(x), format);
    else
        body = std::isnan(x) ? "nan" : "inf";
    if (!std::isfinite(x) && format.conversion >= 'A' && format.conversion <= 'Z')
        std::transform(body.begin(), body.end(), body.begin(), asciiUpper);
    const int length = static_cast<int>(sign.size() + body.size());
    if (length >= format.width)
        return sign + body;
    const std::size_t pad = static_cast<std::size_t>(format.width - length);
    if (format.leftAlign)
        return sign + body + std::string(pad, ' ');
    if (format.zeroPad && std::isfinite(x))
        return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}

// Reads the digits at format[i] as a count no larger than maxFieldWidth.
int readFormatCount(const char *format, std::size_t &i)
{
    int value = 0;
    for (; isDigit(format[i]); ++i)
        value = std::min(value * 10 + (format[i] - '0'), maxFieldWidth);
    return value;
}

// Parses the conversion that starts after the '%' at format[i]; i moves past
// it. False when the characters there do not form a conversion.
bool parseConversion(const char *format, std::size_t &i, CFormat &spec)
{
    for (;; ++i) {
        const char c = format[i];
        if (c == '-')
            spec.leftAlign = true;
        else if (c == '+')
            spec.plusSign = true;
        else if (c == ' ')
            spec.spaceSign = true;
        else if (c == '#')
            spec.alternate = true;
        else if (c == '0')
            spec.zeroPad = true;
        else
            break;
    }
    spec.width = readFormatCount(format, i);
    if (format[i] == '.') {
        ++i;
        spec.precision = readFormatCount(format, i);
    }
    while (format[i] == 'l' || format[i] == 'L' || format[i] == 'h')
        ++i;
    const char letter = format[i];
    if (letter == 0)
        return false;
    ++i;
    spec.conversion =
        std::string_view("fFeEgG").find(letter) != std::string_view::npos ? letter : 'g';
    return true;
}

// ---- Number fields ----

// The layout of one number field.
struct NumberField {
    bool eForm = false;       // exponent form
    int width = 0;            // field width in characters, 0 .. maxFieldWidth
    bool showFraction = true; // the decimal point is written
    int decimals = 0;         // >= 0
    double value = 0.0;
};

// NA centred in the field: width blanks with "NA" at (width - 1) / 2.
std::string naField(int width)
{
    if (width <= 2)
        return "NA";
    std::string text(static_cast<std::size_t>(width), ' ');
    text.replace(static_cast<std::size_t>((width - 1) / 2), 2, "NA");
    return text;
}

// The text of a field: right-aligned in its width; a text too wide by k
// characters loses k decimals when it has more than k, else becomes stars.
vstring renderField(NumberField field)
{
    if (isNA(field.value))
        return vstring(naField(field.width));
    CFormat format;
    format.alternate = field.showFraction;
    format.conversion = field.eForm ? 'E' : 'f';
    for (;;) {
        format.precision = field.decimals;
        std::string text = formatDouble(field.value, format);
        const int excess = static_cast<int>(text.size()) - field.width;
        if (excess <= 0)
            return vstring(std::string(static_cast<std::size_t>(-excess), ' ') + text);
        // Rounding up may add a digit again (9999.96 with 1 decimal is
        // 10000.0), so fewer decimals are tried until the text fits.
        if (excess >= field.decimals)
            return vstring(
                " " + std::string(static_cast<std::size_t>(std::max(field.width - 1, 0)), '*'));
        field.decimals -= excess;
    }
}

// The field width of a spec: (int)(|spec| + 0.001), at most maxFieldWidth.
int specWidth(double spec)
{
    return static_cast<int>(std::min(std::fabs(spec), static_cast<double>(maxFieldWidth)) + 0.001);
}

// Integer digits + 1 of a magnitude: (int)(log10(m) + 2.000000025), 1 for 0.
int integerDigitsPlusOne(double magnitude)
{
    if (magnitude == 0.0)
        return 1;
    return static_cast<int>(std::log10(magnitude) + 2.000000025);
}

// The best fit of a value with m = integerDigitsPlusOne in field.width:
// exponent form for m < -1 or m > width, else as many decimals as fit.
void fitToWidth(NumberField &field, int m)
{
    field.showFraction = true;
    if (m < -1 || m > field.width) {
        field.eForm = true;
        field.decimals = std::max(field.width - 7, 0);
    } else if (m < 3) {
        field.decimals = std::max(field.width - 3, 0);
    } else if (field.width - m - 1 >= 0) {
        field.decimals = field.width - m - 1;
    } else {
        field.decimals = 0;
        field.showFraction = false;
    }
}

// The magnitude that decides a field's layout; NA counts as 1e-37.
double fieldMagnitude(double x)
{
    return isNA(x) ? 1e-37 : std::fabs(x);
}

std::string generalText(double x, int significantDigits)
{
    CFormat format;
    format.precision = significantDigits;
    return formatDouble(x, format);
}

// strftime of a local time from the program's clock; time 0 means now. Empty
// when it cannot convert.
std::string formatLocalTime(std::time_t time, const char *format)
{
    platform::Clock &clock = platform::programClock();
    const std::int64_t moment = time == 0 ? clock.wallSeconds() : static_cast<std::int64_t>(time);
    std::tm local{};
    if (!clock.localTime(moment, local))
        return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

ClipboardWriter installedClipboardWriter = nullptr;

} // namespace

// ---- Reading numbers ----

int toInt(std::string_view text)
{
    return readLeadingInteger<int>(text);
}

std::int64_t toLong(std::string_view text)
{
    return readLeadingInteger<std::int64_t>(text);
}

double toNumber(std::string_view text)
{
    if (text == "NA")
        return naValue;
    return readCNumber(text);
}

double toNumberLenient(std::string_view text)
{
    std::string number;
    std::size_t i = skipBlanks(text, 0);
    if (i < text.size() && text[i] == '$')
        i = skipBlanks(text, i + 1);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    i = skipBlanks(text, i);
    bool afterPoint = false;
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        afterPoint = true;
    }
    if (i >= text.size() || !isDigit(text[i]))
        return naValue;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',') {
            if (afterPoint)
                break;
            continue;
        }
        if (c == '.')
            afterPoint = true;
        number += c;
    }
    return readCNumber(number);
}

bool isNumberText(std::string_view text)
{
    std::size_t i = skipBlanks(text, 0);
    std::size_t end = text.size();
    while (end > i && isBlankChar(text[end - 1]))
        --end;
    const std::string_view core = text.substr(i, end - i);
    if (core.size() == 2 && asciiUpper(core[0]) == 'N' && asciiUpper(core[1]) == 'A')
        return true;
    std::size_t k = 0;
    if (k < core.size() && (core[k] == '+' || core[k] == '-'))
        k = skipBlanks(core, k + 1);
    int digits = 0;
    int points = 0;
    for (; k < core.size() && (isDigit(core[k]) || core[k] == '.'); ++k) {
        if (core[k] == '.')
            ++points;
        else
            ++digits;
    }
    if (digits == 0 || points > 1)
        return false;
    if (k < core.size() && (core[k] == 'E' || core[k] == 'e')) {
        ++k;
        if (k < core.size() && (core[k] == '+' || core[k] == '-'))
            ++k;
        const std::size_t exponentStart = k;
        while (k < core.size() && isDigit(core[k]))
            ++k;
        if (k == exponentStart)
            return false;
    }
    return k == core.size();
}

bool isInteger(std::string_view text)
{
    std::size_t i = skipBlanks(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!isDigit(text[i]))
            return false;
    return true;
}

std::optional<int> wholeIntegerOf(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || !isDigit(text.front()))
            return std::nullopt; // "+-1", "+ 1"
    }
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// ---- Writing numbers ----

vstring formatInt(int value)
{
    return formatLong(value);
}

vstring formatLong(std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return vstring(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

vstring formatIntZeroPadded(int value, int width)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string digits(buffer, result.ptr);
    width = std::min(width, maxFieldWidth);
    if (static_cast<int>(digits.size()) >= width)
        return vstring(digits);
    const std::size_t signLength = value < 0 ? 1 : 0;
    digits.insert(signLength, static_cast<std::size_t>(width) - digits.size(), '0');
    return vstring(digits);
}

vstring formatNumber(double x)
{
    if (isNA(x))
        return vstring("NA");
    return vstring(generalText(x, 10));
}

vstring formatNumberWith(double x, const char *format)
{
    if (isNA(x))
        return vstring("NA");
    if (!format || !*format)
        format = "%g";
    std::string text;
    bool converted = false;
    for (std::size_t i = 0; format[i];) {
        if (format[i] != '%') {
            text += format[i++];
            continue;
        }
        if (format[i + 1] == '%') {
            text += '%';
            i += 2;
            continue;
        }
        const std::size_t start = i;
        CFormat spec;
        ++i;
        if (converted || !parseConversion(format, i, spec)) {
            // Only one value is given: later conversions stay as written.
            text.append(format + start, i - start);
            continue;
        }
        text += formatDouble(x, spec);
        converted = true;
    }
    return vstring(text);
}

vstring formatPointer(std::uint32_t handle)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, handle >>= 4)
        text[static_cast<std::size_t>(i)] = digits[handle & 0xF];
    return vstring(text);
}

vstring formatNumberInField(double x, float spec)
{
    double s = std::isnan(spec) ? 0.0 : static_cast<double>(spec);
    if (s == 0.0) {
        if (!isNA(x))
            return vstring(generalText(x, 12));
        s = 2.0;
    }
    NumberField field;
    field.value = x;
    field.width = specWidth(s);
    if (s > 1.0) {
        // The tenths of the spec: for a spec wider than any field the width
        // is held at its limit, and the decimals still come from the spec's
        // own fraction.
        field.decimals = static_cast<int>((s - std::trunc(s + 0.001)) * 10.001);
        field.showFraction = field.decimals != 0;
    } else if (s > 0.0) {
        field.eForm = true;
        field.decimals = std::max(static_cast<int>(s * 100.001 - 1.0), 0);
        field.width = field.decimals + 7;
    } else {
        fitToWidth(field, integerDigitsPlusOne(fieldMagnitude(x)));
    }
    return renderField(field);
}

vstring formatNumberDigits(double x, std::int8_t width, std::int8_t decimals)
{
    if (width == 0) {
        if (!isNA(x))
            return vstring(generalText(x, 14));
        width = 2;
        decimals = 0;
    }
    if (!isNA(x) && std::fabs(x) <= 1e-200)
        x = 0.0;
    NumberField field;
    field.value = x;
    if (width < 0) {
        field.width = -width;
        fitToWidth(field, integerDigitsPlusOne(fieldMagnitude(x)));
        return renderField(field);
    }
    field.decimals = std::max<int>(decimals, 0);
    field.showFraction = field.decimals > 0;
    // Room for rounding: 9.96 with one decimal needs the width of 10.0.
    const double rounding = decimals >= 0 && decimals <= 9 ? 0.5 / std::pow(10.0, decimals) : 0.0;
    const double magnitude = fieldMagnitude(x);
    const int m = magnitude == 0.0 ? 1 : integerDigitsPlusOne(magnitude + rounding);
    field.width = std::max(m, 2) + field.decimals + (field.showFraction ? 1 : 0);
    return renderField(field);
}

vstring formatNumberByPicture(double x, std::string_view picture)
{
    NumberField field;
    field.width = std::min(static_cast<int>(picture.size()), maxFieldWidth);
    if (!isNA(x) && std::fabs(x) < 1e-200)
        x = 0.0;
    field.value = x;
    field.eForm = picture.find("^^^^") != std::string_view::npos;
    const std::size_t point = picture.find('.');
    if (point != std::string_view::npos || field.eForm) {
        const int pointPosition = point == std::string_view::npos ? 0 : static_cast<int>(point) + 1;
        field.decimals =
            std::max(field.width - (field.eForm ? 4 : 0) - std::max(pointPosition, 3), 0);
        field.showFraction = true;
    } else {
        field.decimals = 0;
        field.showFraction = false;
    }
    if (picture.find("!!!!") != std::string_view::npos) {
        const double magnitude = std::fabs(x);
        if (std::log10(magnitude) > field.width - 6 || magnitude < 0.099999) {
            field.eForm = true;
            field.decimals = std::max(field.width - 7, 0);
        } else if (!field.eForm) {
            return formatNumberInField(x, static_cast<float>(field.width - 4)) + "    ";
        }
    }
    return renderField(field);
}

vstring formatNumberPadded(double x, float spec, int before, int after)
{
    std::string text(static_cast<std::size_t>(std::clamp(before, 0, maxFieldWidth)), ' ');
    text += formatNumberInField(x, spec).view();
    text.append(static_cast<std::size_t>(std::clamp(after, 0, maxFieldWidth)), ' ');
    return vstring(text);
}

// ---- Clock and date stamps ----

vstring formatDate(std::time_t time)
{
    return vstring(formatLocalTime(time, "%m/%d/%y"));
}

vstring formatTimeOfDay(std::time_t time)
{
    return vstring(formatLocalTime(time, "%H:%M"));
}

vstring formatDateTimeLine(std::time_t time)
{
    // "Date: %m/%d/%y   Time: %H:%M" written digit by digit: every results table's header
    // carries the line, and strftime costs more than the rest of it together.
    platform::Clock &clock = platform::programClock();
    const std::int64_t moment = time == 0 ? clock.wallSeconds() : static_cast<std::int64_t>(time);
    std::tm local{};
    if (!clock.localTime(moment, local))
        return vstring();
    char line[] = "Date: mm/dd/yy   Time: hh:mm";
    const auto put = [&line](std::size_t at, int value) {
        line[at] = static_cast<char>('0' + value / 10);
        line[at + 1] = static_cast<char>('0' + value % 10);
    };
    put(6, local.tm_mon + 1);
    put(9, local.tm_mday);
    put(12, ((local.tm_year + 1900) % 100 + 100) % 100);
    put(23, local.tm_hour);
    put(26, local.tm_min);
    return vstring(std::string_view(line, sizeof line - 1));
}

vstring formatTimeWithSeconds(std::time_t time)
{
    return vstring(formatLocalTime(time, "%H:%M:%S"));
}

vstring formatLastUpdated(std::time_t time)
{
    const std::string text = formatLocalTime(time, "Last updated: %m/%d/%y - %H:%M");
    return vstring(text.empty() ? "Last updated: unknown" : text);
}

int takeLeadingNumber(vstring &text)
{
    const std::string_view s = text.view();
    std::size_t i = 0;
    while (i < s.size() && !isDigit(s[i]))
        ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    const int number = readLeadingInteger<int>(s.substr(start, i - start));
    if (i < s.size())
        ++i;
    text = vstring(s.substr(i));
    return number;
}

std::time_t parseDateTimeText(const vstring &text)
{
    vstring rest = text;
    std::tm moment{};
    moment.tm_mon = takeLeadingNumber(rest) - 1;
    moment.tm_mday = takeLeadingNumber(rest);
    int year = takeLeadingNumber(rest);
    if (year > 1900)
        year -= 1900;
    moment.tm_year = year;
    moment.tm_hour = takeLeadingNumber(rest);
    moment.tm_min = takeLeadingNumber(rest);
    moment.tm_sec = 1;
    moment.tm_isdst = -1;
    std::int64_t seconds = 0;
    if (!platform::programClock().wallSecondsOfLocalTime(moment, seconds))
        return static_cast<std::time_t>(-1);
    return static_cast<std::time_t>(seconds);
}

// ---- Other text utilities ----

void toHex(vstring &text, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    const int count = std::clamp(n, 0, text.length());
    std::string hex;
    hex.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    text = vstring(hex);
}

void setClipboardWriter(ClipboardWriter writer)
{
    installedClipboardWriter = writer;
}

bool copyTextToClipboard(const vstring &text)
{
    return installedClipboardWriter && installedClipboardWriter(text.view());
}

} // namespace zolvin
