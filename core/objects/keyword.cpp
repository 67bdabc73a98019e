// keyword.cpp: case-insensitive whole-word lookup in keyword tables.
#include "core/objects/keyword.h"

#include "core/text/text_case.h"

#include <cstring>

namespace zolvin {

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

} // namespace zolvin
