// utf8_text_internal.h: UTF-8 texts as sequences of characters, for layouts that count
// characters rather than bytes.
#pragma once

#include <string>
#include <string_view>

namespace zolvin::utf8 {

// A byte that begins no valid UTF-8 sequence stands for itself as one
// character, kept apart from real characters so that it encodes back to
// the same byte.
inline constexpr char32_t strayByteBase = 0x110000;

// The characters of a UTF-8 text.
std::u32string decode(std::string_view text);
// The UTF-8 text of characters; stray bytes come back as they were.
std::string encode(std::u32string_view characters);
// Number of characters of a UTF-8 text.
int characterCount(std::string_view text);
// The characters without trailing blanks (code 32).
std::u32string_view withoutTrailingBlanks(std::u32string_view characters);

} // namespace zolvin::utf8
