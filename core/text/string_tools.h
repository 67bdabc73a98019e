// string_tools.h: character classes, object-name repair and text builders around vstring.
#pragma once

#include "core/text/vstring.h"

#include <string_view>
#include <vector>

namespace zolvin {

// A blank is a byte from 0x01 to 0x20: control characters and the space. Bytes
// 0x80-0xFF belong to UTF-8 characters and are never blanks.
inline bool isBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// True for A-Z, 0-9, '_' and '$' (lower-case letters are not name characters).
inline bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Answers the first free name of the current workfile formed from base: base
// followed by a two-digit counter 01, 02, ...; "VAR" stands for an empty base.
using UniqueNameMaker = vstring (*)(const vstring &base);
// The workfile installs its maker here; null restores the default, which
// answers against an empty name set: base + "01" ("VAR01" for an empty base).
void setUniqueNameMaker(UniqueNameMaker maker);

// Turns any text into an object name in place: trimmed and upper-cased; an
// integer (optional sign, then digits) gets the prefix "NUM"; a first character
// that is not a letter or '_', and every later one that is not a letter, digit,
// '_' or '$', becomes '_' (bytes 0x80-0xFF are not letters). When anything but
// case changed, or the text is empty, the name becomes the first free name
// formed from it (see UniqueNameMaker): " 12 " gives NUM1201, "a-b" gives
// A_B01, "gdp" gives GDP.
void makeLegalObjectName(vstring &name);

// The blank-separated words of a text, in order; views into the text.
std::vector<std::string_view> splitBlankWords(std::string_view text);

// n spaces (empty for n <= 0).
vstring makeBlanks(int n);
// n copies of c (empty for n <= 0 or c = 0).
vstring repeatChar(char c, int n);
// The two parts one after the other (a null text counts as empty).
vstring joinStrings(const vstring &a, const vstring &b);
vstring joinTextAndString(const char *a, const vstring &b);
vstring joinStringAndText(const vstring &a, const char *b);
vstring joinStringAndChar(const vstring &a, char c);

} // namespace zolvin
