// ascii_number.cpp: reading and writing the numbers of text files.
#include "foreign/ascii_number.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "foreign/transfer/transfer_info.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zolvin {

namespace {

// The value of a text isNumberText passed (not "NA"): the sign and any
// blanks after it taken off before the conversion, so "- 7" is -7.
double convertNumberText(std::string_view text)
{
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text = trimBlanks(text.substr(1));
    }
    double value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem == std::errc::result_out_of_range) {
        // Beyond the range: overflow counts as NA, underflow is a zero.
        const std::size_t exponent = text.find_first_of("Ee");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        value = tiny ? 0.0 : naValue;
    }
    return negative ? -value : value;
}

// The exact powers of ten a double holds: 1e0 to 1e22.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A short decimal without exponent ("-12.25", ".5", "3."): its digits make a
// whole number m of at most 2^53 and f digits follow the point (f <= 22), so
// m and 10^f are exact doubles and m / 10^f, rounded once by the division, is
// the double nearest the text, as std::from_chars gives it. False for any
// other text, which the caller converts in full.
bool readShortDecimal(std::string_view text, double &value)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    const bool negative = at < end && *at == '-';
    if (negative)
        ++at;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 before a point
    for (; at < end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') {
            if (++count > 19)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    constexpr std::uint64_t exactLimit = std::uint64_t{1} << 53;
    if (count == 0 || digits > exactLimit || fraction > 22)
        return false;
    const double whole = static_cast<double>(digits);
    const double magnitude = fraction > 0 ? whole / exactPowersOfTen[fraction] : whole;
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(first, end - first);
}

std::size_t formatRoundTrip(double value, char *out)
{
    int length = std::snprintf(out, roundTripTextRoom, "%.12g", value);
    double back = 0;
    std::from_chars(out, out + length, back);
    for (int digits = 13; digits <= 17 && std::memcmp(&back, &value, sizeof value) != 0; ++digits) {
        length = std::snprintf(out, roundTripTextRoom, "%.*g", digits, value);
        std::from_chars(out, out + length, back);
    }
    return static_cast<std::size_t>(length);
}

NumberRules::NumberRules(const AsciiOptions &options)
    : currency_(options.currencyCharacters.view()), allowCommas_(options.allowCommas),
      negativeParentheses_(options.negativeParentheses),
      plainAllowed_(currency_.find_first_of("0123456789.+-Ee") == std::string::npos)
{
    for (const char c : trimBlanks(options.naCode.view()))
        naCode_ += asciiUpper(c);
}

bool NumberRules::readPlain(std::string_view text, double &value) const
{
    if (!plainAllowed_ || text.empty())
        return false;
    const char first = text[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '.'))
        return false;
    if (equalsIgnoringCase(text, naCode_))
        return false;
    if (readShortDecimal(text, value))
        return true;
    double read = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool NumberRules::readFull(std::string_view text, double &value) const
{
    std::string upper;
    for (const char c : trimBlanks(text))
        upper += asciiUpper(c);
    if (upper == "NA" || (!naCode_.empty() && upper == naCode_)) {
        value = naValue;
        return true;
    }
    std::size_t first = 0;
    std::size_t end = upper.size();
    while (first < end && currency_.find(upper[first]) != std::string::npos)
        ++first;
    while (end > first && currency_.find(upper[end - 1]) != std::string::npos)
        --end;
    std::string rest;
    for (std::size_t i = first; i < end; ++i) {
        if (allowCommas_ && upper[i] == ',')
            continue;
        rest += upper[i] == 'D' ? 'E' : upper[i];
    }
    bool negate = false;
    if (negativeParentheses_ && rest.size() > 2 && rest.front() == '(' && rest.back() == ')') {
        rest = rest.substr(1, rest.size() - 2);
        negate = true;
    }
    if (!isNumberText(rest))
        return false;
    if (equalsIgnoringCase(trimBlanks(rest), "NA")) {
        value = naValue;
        return true;
    }
    const double read = convertNumberText(rest);
    value = negate ? -read : read;
    return true;
}

} // namespace zolvin
