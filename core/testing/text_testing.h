// text_testing.h: vstrings in test expectations: printed in quotes when an expectation fails,
// and as standard strings to compare with literals.
#pragma once

#include "core/text/vstring.h"

#include <ostream>
#include <string>

namespace zolvin {

// How GoogleTest prints a vstring in a failed expectation: its text in double quotes.
void PrintTo(const vstring &text, std::ostream *out);

namespace text_testing {

// The text of a vstring as a standard string.
std::string str(const vstring &text);

} // namespace text_testing
} // namespace zolvin
