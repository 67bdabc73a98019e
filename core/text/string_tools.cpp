// string_tools.cpp: object-name repair, name predicates of the string class, text builders.
#include "core/text/string_tools.h"

#include "core/text/scan_cursor.h"
#include "core/text/text_case.h"

#include <atomic>
#include <string>

namespace zolvin {

// Without a workfile every name is free, so the first counter is the answer.
static vstring uniqueNameInEmptySet(const vstring &base)
{
    vstring name = base.isEmpty() ? vstring("VAR") : base;
    name.appendCString("01");
    return name;
}

// Holds null until a maker is installed, and null selects uniqueNameInEmptySet. Being atomic, it
// can be set on one thread while makeLegalObjectName loads it on another.
static std::atomic<UniqueNameMaker> installedNameMaker{nullptr};

void setUniqueNameMaker(UniqueNameMaker maker)
{
    installedNameMaker.store(maker);
}

// An optional sign, then at least one digit and nothing else.
static bool isIntegerText(std::string_view text)
{
    // Only one sign is dropped, so "+-5" still fails at the '-', and a lone "-" is left empty and
    // is refused below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// Replaces the characters a name may not hold by '_'; true when any was.
static bool replaceIllegalNameChars(vstring &name)
{
    bool changed = false;
    char *p = name.chars();
    for (int index = 0; index < name.length(); ++index) {
        const char c = p[index];
        // A digit or '$' is legal from the second character on only, so "$A" becomes "_A" while
        // "X_1$" stays as it is.
        const bool legal = index == 0
                               ? (isAsciiLetter(c) || c == '_')
                               : (isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '$');
        if (!legal) {
            p[index] = '_';
            changed = true;
        }
    }
    return changed;
}

void makeLegalObjectName(vstring &name)
{
    vstring legal = name.trimmed();
    legal.assignUpperCase(legal.text());
    // Trimming and upper-casing do not count as a change: " gdp " gives GDP with no counter and
    // without asking the maker.
    bool changed = legal.isEmpty();
    // The prefix has to come before the character repair. "12" becomes NUM12 here; repaired first,
    // its leading digit would turn into '_'. The sign of "-5" is kept in NUM-5 and becomes '_' in
    // the next step.
    if (isIntegerText(legal.view())) {
        legal = "NUM" + legal;
        changed = true;
    }
    if (replaceIllegalNameChars(legal))
        changed = true;
    if (changed) {
        // Loaded once, so that the null test and the call see the same pointer even if another
        // maker is installed in between.
        const UniqueNameMaker maker = installedNameMaker.load();
        legal = maker ? maker(legal) : uniqueNameInEmptySet(legal);
    }
    name.takeFrom(legal);
}

vstring &vstring::parenthesizeUnlessName()
{
    // Only this copy is trimmed and stripped. The parentheses go around the string as it was,
    // blanks and arguments included.
    vstring core = trimmed();
    core.stripArguments();
    for (const char c : core.view())
        if (!isNameChar(c)) {
            vstring enclosed = "(" + *this + ")";
            return takeFrom(enclosed);
        }
    return *this;
}

vstring &vstring::stripArguments()
{
    trim();
    const std::string_view all = view();
    // Without this return, all.size() - 1 would wrap around for an empty text.
    if (all.empty())
        return *this;
    const std::size_t open = groupStart(all, all.size() - 1);
    if (open == std::string_view::npos)
        return *this;
    // For "A(1)(2)" open is 4, which leaves "A(1)": one call removes one group. When the group
    // starts at 0 the string becomes empty.
    return assignSubstring(*this, 0, static_cast<int>(open));
}

bool vstring::isParenthesizedGroup() const
{
    const std::string_view all = view();
    std::size_t index = 0;
    while (index < all.size() && isBlankChar(all[index]))
        ++index;
    const std::size_t end = groupEnd(all, index);
    if (end == std::string_view::npos)
        return false;
    // end is the index just past the closing parenthesis. In "(A)+(B)" the first group ends at 3,
    // where '+' shows that the group is not the whole text.
    for (index = end; index < all.size(); ++index)
        if (!isBlankChar(all[index]))
            return false;
    return true;
}

vstring makeBlanks(int n)
{
    return repeatChar(' ', n);
}

vstring repeatChar(char c, int n)
{
    if (n <= 0 || c == 0)
        return {};
    return vstring(std::string(static_cast<std::size_t>(n), c));
}

vstring joinStrings(const vstring &a, const vstring &b)
{
    return a + b;
}

vstring joinTextAndString(const char *a, const vstring &b)
{
    return a + b;
}

vstring joinStringAndText(const vstring &a, const char *b)
{
    return a + b;
}

vstring joinStringAndChar(const vstring &a, char c)
{
    vstring joined(a);
    joined.appendChar(c);
    return joined;
}

std::vector<std::string_view> splitBlankWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlankChar(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !isBlankChar(text[at]))
            ++at;
        // After trailing blanks both scans stop at the end of the text with at equal to start, so
        // no empty word is added.
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
    return words;
}

} // namespace zolvin
