// expression_tokens.h: the words of formulas: the tokenizer of expression texts, the number test
// and the function keyword tables.
#pragma once

#include "core/text/vstring.h"

#include <string>
#include <string_view>

namespace zolvin {

// The longest token of a formula; a longer one is error 14.
inline constexpr int maxExpressionTokenLength = 201;

// Reads the next token of a formula text from position (moved past it):
// blanks and control characters are skipped; a run of name characters (letters,
// digits, "!", "#" to "&", ".", ":", ";", "?", "@", "\", "_" and what follows
// "_" in ASCII) is one token, a quoted text up to its closing quote another,
// any other character a token by itself. The end of the text and the comment
// mark "'" give the empty token. A name ending in "@" loses it; a number
// ending in D, E or e takes a following sign ("1.5E-3", "2D+4" read as
// "2E+4"). Error 14 for a token longer than 201 characters (false then).
// tokenStart receives where the token began.
[[nodiscard]] bool nextExpressionToken(std::string_view text, int &position, std::string &token,
                                       int &tokenStart);
// The token a read from position would give (empty on error, no error kept).
vstring nextExpressionTokenText(std::string_view text, int position);

// True for digits with at most one "." and an optional exponent E or e with
// at most one sign, at least one digit before and one after the exponent.
bool isExpressionNumberText(std::string_view word);

// The keyword code of a word (upper case, without "@") in a table: the short
// functions (base 26), the date and draw functions (base 14), the "@"
// functions (base 32); 0 when it is not there.
int shortFunctionCode(std::string_view word);
int dateFunctionCode(std::string_view word);
int atFunctionCode(std::string_view word);
// The keyword of a function code from any of the tables; empty when none.
std::string_view functionKeyword(int code);

} // namespace zolvin
