// ascii_number.cpp: reading and writing the numbers of text files.
#include "foreign/ascii_number.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "foreign/transfer/transfer_info.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zolvin {

namespace {

// Whether the text equals the upper-case word in any case.
bool equalsUpper(std::string_view text, std::string_view upperWord)
{
    if (text.size() != upperWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (asciiUpper(text[i]) != upperWord[i])
            return false;
    return true;
}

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
    if (equalsUpper(text, naCode_))
        return false;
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
    if (equalsUpper(trimBlanks(rest), "NA")) {
        value = naValue;
        return true;
    }
    const double read = convertNumberText(rest);
    value = negate ? -read : read;
    return true;
}

} // namespace zolvin
