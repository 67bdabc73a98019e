// logl_text.h: the statement lines of a likelihood text read into keyword, argument and words.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

class TextObject;

// One non-empty line of a likelihood text, up to a "'" comment.
struct LoglLine {
    vstring keyword;            // the first word upper-cased, its "(...)" group removed
    vstring argument;           // the inside of that group; empty without one
    std::vector<vstring> words; // the words after the first, as written
};

// The words of a text parted by blanks and tabs; a parenthesised group stays
// within its word ("c( 1)" is one word).
std::vector<vstring> splitLoglWords(const vstring &text);
// Every non-empty line of the text, leading blanks skipped.
std::vector<LoglLine> readLoglLines(const TextObject &text);

} // namespace zolvin
