// keyword.cpp: case-insensitive whole-word lookup in keyword tables.
#include "core/objects/keyword.h"

#include "core/text/text_case.h"

#include <cstring>

namespace zolvin {

// The word of the object command being run; empty when none runs.
static std::string &typedViewWord()
{
    static std::string word;
    return word;
}

// Whether the entry's name is exactly the word, letter case aside.
static bool sameWordIgnoringCase(const char *name, std::string_view word)
{
    if (std::strlen(name) != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (asciiUpper(name[i]) != asciiUpper(word[i]))
            return false;
    }
    return true;
}

int lookupKeyword(const KeywordEntry *table, std::string_view word, int *subcode)
{
    if (subcode)
        *subcode = 0;
    if (!table)
        return -1;
    const KeywordEntry *entry = table;
    while (entry->name && !sameWordIgnoringCase(entry->name, word))
        ++entry;
    if (subcode)
        *subcode = entry->subcode;
    return entry->code;
}

std::string viewWordFor(const KeywordEntry *table, int code)
{
    const std::string &typed = typedViewWord();
    if (!typed.empty() && table && lookupKeyword(table, typed) == code)
        return typed;
    for (const KeywordEntry *entry = table; entry && entry->name; ++entry)
        if (entry->code == code)
            return entry->name;
    return "view " + std::to_string(code);
}

void setTypedViewWord(std::string_view word)
{
    typedViewWord().assign(word);
}

} // namespace zolvin
