// keyword.h: keyword tables of views, procedures and data members, and their lookup.
#pragma once

#include <string>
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

// The word that names a view or procedure code in messages ("LINE is not
// available in this version"): the word of the object command being run
// (`setTypedViewWord`) when the table gives it this code, else the table's
// first word with the code, else "view " and the code.
std::string viewWordFor(const KeywordEntry *table, int code);
// Records the view or procedure word of the object command being run (upper
// case, as typed after the "."); empty when none runs. The command layer sets
// it around the object's operations and empties it afterwards.
void setTypedViewWord(std::string_view word);

} // namespace zolvin
