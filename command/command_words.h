// command_words.h: the blank-separated words of a command's arguments.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

// The blank-separated words of a text, quoted texts and parenthesized groups
// kept whole; a quote or parenthesis left open leaves its error pending and
// ends the list.
std::vector<vstring> commandWordsOf(const vstring &text);

} // namespace zolvin
