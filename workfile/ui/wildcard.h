// wildcard.h: the wildcard matcher of name patterns and the mapping of a name from a source
// pattern to a destination pattern (A* to B*).
#pragma once

#include "core/text/vstring.h"

#include <string_view>

namespace zolvin {

// The longest name or pattern the matcher reads; characters beyond are ignored.
inline constexpr int wildcardTextLimit = 128;

// Whether the name matches the pattern: '?' matches any one character, '*'
// any run of characters, also an empty one; other characters compare equal
// when identical or, with foldCase, equal in lower case. A name and a pattern
// end at their first blank or control character and count at most 128
// characters. A segment after the last '*' is matched against the end of the
// name (ABCBC matches A*BC); other segments take their leftmost occurrence.
bool wildcardMatch(std::string_view name, std::string_view pattern, bool foldCase);
// wildcardMatch with foldCase set.
bool wildcardMatchNoCase(std::string_view name, std::string_view pattern);

// The destination name of a name that matches the source pattern (letter case
// ignored): the destination pattern with its literal characters as they are,
// each '?' replaced by the character that the corresponding '?' of the source
// matched and each '*' by the run that the corresponding '*' matched. GDPA1
// with GDP* and X_* gives X_A1. The patterns must be consistent: the
// wildcards of the destination are those of the source, of the same kinds, in
// the same order, and no two '*' of the source stand side by side (with only
// '?' between). Inconsistent patterns: error 828 and false, result unchanged.
// A name that does not match the source: false without an error.
[[nodiscard]] bool mapWildcardName(std::string_view name, vstring &result,
                                   std::string_view sourcePattern,
                                   std::string_view destinationPattern);

} // namespace zolvin
