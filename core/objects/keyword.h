// keyword.h: keyword tables of views, procedures and data members, and their lookup.
#pragma once

#include <string_view>

namespace zolvin {

// One entry of a keyword table. A table is an array of entries ended by an
// entry without a name (the terminator), whose code answers unknown words.
// View and procedure tables give each word its view code (below 100) or
// procedure code (101 and up); data-member tables give each "@" word its member
// code, with the member kind as subcode.
struct KeywordEntry {
    const char *name = nullptr; // the word in upper case; null ends the table
    int code = -1;              // what the word stands for; the terminator's: unknown words
    int subcode = 0;            // a second code (member kind, variant); 0 when unused
};

// Looks a word up in a table, comparing whole words without regard to letter
// case (ASCII). Answers the entry's code and, when subcode is given, stores the
// entry's subcode there; an unknown word answers the terminator's code and
// subcode. A null table answers -1 (and subcode 0).
int lookupKeyword(const KeywordEntry *table, std::string_view word, int *subcode = nullptr);

} // namespace zolvin
