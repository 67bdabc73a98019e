// object_values.cpp: numbers and texts of argument objects, index suffixes.
#include "core/objects/object_values.h"

#include "core/objects/expression_hook.h"
#include "core/objects/object.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"

#include <charconv>
#include <string>

namespace zolvin {

// The text without the blanks (bytes up to 0x20) around it.
static std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Whether the text is a decimal number: digits with at most one '.', at least
// one digit, then optionally 'E' or 'e', an optional sign and digits.
static bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isAsciiDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != 'E' && text[i] != 'e')
        return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return false;
    }
    return true;
}

// Reads a text as a number the way argument strings are read: blanks around
// it, "NA" in any case, or an optional sign (blanks may follow it) and a
// decimal number; always in the C notation, whatever the locale.
static bool readNumberText(std::string_view text, double &value)
{
    text = trimBlanks(text);
    if (text.size() == 2 && asciiUpper(text[0]) == 'N' && asciiUpper(text[1]) == 'A') {
        value = naValue;
        return true;
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = trimBlanks(text.substr(1));
    }
    if (!isDecimalNumber(text))
        return false;
    double magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (result.ec != std::errc())
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool isNumericObject(const object *holder)
{
    if (!holder)
        return false;
    if (holder->typeCode() == typeScalar)
        return true;
    const auto *text = dynamic_cast<const StringObject *>(holder);
    double value = 0;
    return text && readNumberText(text->text().view(), value);
}

double numericValueOf(const object *holder)
{
    if (errorPending())
        return naValue;
    if (!holder) {
        setErrorCode(errNoObject);
        return naValue;
    }
    if (holder->typeCode() == typeScalar)
        return scalarHook().scalarValue(*holder);
    if (const auto *text = dynamic_cast<const StringObject *>(holder)) {
        double value = 0;
        if (readNumberText(text->text().view(), value))
            return value;
        setErrorCode(errNonNumericArgument);
        return naValue;
    }
    setErrorWithText(errNonNumericArgument, vstring(), holder->nameText());
    return naValue;
}

vstring textValueOf(const object *holder)
{
    if (errorPending())
        return vstring();
    if (!holder) {
        setErrorCode(errNoStringArgument);
        return vstring();
    }
    if (const auto *text = dynamic_cast<const StringObject *>(holder))
        return text->text();
    const vstring name = holder->nameText();
    setErrorWithText(errNotConvertibleToString,
                     name.isEmpty() ? vstring("An unnamed object") : name, vstring());
    return vstring();
}

vstring evaluateIndexSuffix(const vstring &text)
{
    const std::string_view whole = text.view();
    const std::size_t open = whole.find('(');
    if (errorPending() || open == std::string_view::npos || whole.back() != ')')
        return text;
    const vstring inside(whole.substr(open + 1, whole.size() - open - 2));
    const long index = expressionHook().evaluateIntegerExpression(inside);
    if (errorPending())
        return text;
    std::string result(whole.substr(0, open));
    result += '(';
    result += std::to_string(index);
    result += ')';
    return vstring(std::string_view(result));
}

} // namespace zolvin
