// option_words.cpp: the reader of a parsed option list.
#include "core/text/option_words.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"

#include <string>

namespace zolvin {

// Turns raw option slots into upper-case words with trimmed values, then answers lookups and
// checked conversions on them. The constructor fills items_ and the reads leave it unchanged.
// Reads by word go through find(), so they agree on which of several repeats counts. integer() and
// number() test the text before converting it and write value only once the checks have passed, so
// a caller's default survives a failure.
OptionWords::OptionWords(std::span<const vstring> options)
{
    for (const vstring &option : options) {
        const vstring item = option.trimmed();
        if (item.isEmpty())
            continue;
        Option entry;
        entry.typed = item;
        const int equals = item.findChar('=');
        // Positions count from 1. In "LAG=3" equals is 4, so left(3) is "LAG" and mid(5) is "3";
        // "=3" gives equals 1 and an empty word.
        if (equals > 0) {
            entry.word = vstring(std::string_view(asciiUpperCopy(item.left(equals - 1).trimmed().view())));
            entry.value = item.mid(equals + 1).trimmed();
            entry.hasValue = true;
        } else {
            entry.word = vstring(std::string_view(asciiUpperCopy(item.view())));
        }
        items_.push_back(entry);
    }
}

// Walks backwards so that the last repeat is met first. The result points into items_, or is null
// when the word is absent.
const OptionWords::Option *OptionWords::find(std::string_view word) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (equalsIgnoringCase(it->word.view(), word))
            return &*it;
    return nullptr;
}

bool OptionWords::has(std::string_view word) const
{
    return find(word) != nullptr;
}

bool OptionWords::hasValue(std::string_view word) const
{
    const Option *item = find(word);
    return item && item->hasValue;
}

vstring OptionWords::text(std::string_view word) const
{
    const Option *item = find(word);
    return item ? item->value : vstring();
}

bool OptionWords::integer(std::string_view word, int min, int max, int &value) const
{
    const Option *item = find(word);
    if (!item)
        return true;
    const std::string range = "(" + std::to_string(min) + " to " + std::to_string(max) + ")";
    const std::string shown = asciiUpperCopy(word);
    const std::string_view text = item->value.view();
    // A word without '=' has an empty value, so "N" alone fails here just as "N=" does.
    if (!isInteger(text)) {
        setErrorWithText(errIntegerArgument, vstring(std::string_view(shown)),
                         vstring(std::string_view("for the option " + shown + " " + range)));
        return false;
    }
    // Stays long long until the range check is done: 99999999999999 must be refused, not cut down
    // by the cast to int.
    const long long parsed = toLong(text);
    if (parsed < min || parsed > max) {
        setErrorWithText(errArgumentOutOfRange, vstring(std::string_view(shown)),
                         vstring(std::string_view("the option " + shown + " takes " + range)));
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool OptionWords::number(std::string_view word, double &value) const
{
    const Option *item = find(word);
    if (!item)
        return true;
    const std::string_view text = item->value.view();
    if (!isNumberText(text)) {
        const std::string shown = asciiUpperCopy(word);
        setErrorWithText(errNonNumericArgument, vstring(std::string_view(shown)),
                         vstring(std::string_view("for the option " + shown)));
        return false;
    }
    // Blanks go only after the check, since "1 2" must fail rather than become 12.
    vstring compact = item->value;
    compact.removeBlanks(); // isNumberText lets blanks follow the sign
    value = equalsIgnoringCase(compact.view(), "NA") ? naValue : toNumber(compact.view());
    return true;
}

std::vector<vstring> OptionWords::words() const
{
    std::vector<vstring> result;
    result.reserve(items_.size());
    for (const Option &item : items_)
        result.push_back(item.word);
    return result;
}

} // namespace zolvin
