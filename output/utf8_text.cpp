// utf8_text.cpp: decoding and encoding UTF-8 texts character by character.
#include "output/utf8_text_internal.h"

namespace zolvin::utf8 {

namespace {

// The length of the valid UTF-8 sequence at text[at], 0 when there is none.
int sequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    // Length stays 0 for bytes that cannot lead: 0x80 to 0xBF only continue a sequence, 0xC0 and
    // 0xC1 would only begin overlong forms, and 0xF5 upwards would pass U+10FFFF.
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead < 0xE0)
        length = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3;
    else if (lead >= 0xF0 && lead < 0xF5)
        length = 4;
    // Checked before the loop below, which would otherwise read past the end when the text stops
    // inside a character.
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size())
        return 0;
    for (int k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Relies on sequenceLength having returned this length (1 to 4) for the same position; it checks
// nothing itself. The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
char32_t decodeSequence(std::string_view text, std::size_t at, int length)
{
    const auto byte = [&](int k) {
        return static_cast<char32_t>(
            static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]));
    };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    }
}

} // namespace

std::u32string decode(std::string_view text)
{
    std::u32string characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const int length = sequenceLength(text, at);
        if (length == 0) {
            // The unsigned cast keeps bytes from 0x80 up positive where char is signed, so 0xC3
            // becomes 0x1100C3. Only one byte is consumed, so in C3 41 the 'A' is still read as a
            // character.
            characters += strayByteBase + static_cast<unsigned char>(text[at]);
            ++at;
            continue;
        }
        characters += decodeSequence(text, at, length);
        at += static_cast<std::size_t>(length);
    }
    return characters;
}

std::string encode(std::u32string_view characters)
{
    std::string text;
    text.reserve(characters.size());
    for (const char32_t c : characters) {
        // Tested first, since these values would otherwise fall into the four-byte branch;
        // 0x1100C3 becomes the single byte C3 again.
        if (c >= strayByteBase) {
            text += static_cast<char>(c - strayByteBase);
        } else if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example, U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

int characterCount(std::string_view text)
{
    int count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const int length = sequenceLength(text, at);
        // Advances exactly as decode does, stray bytes counting one each, so the count equals the
        // length of the decoded text without building it.
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return count;
}

std::u32string_view withoutTrailingBlanks(std::u32string_view characters)
{
    std::size_t end = characters.size();
    while (end > 0 && characters[end - 1] == U' ')
        --end;
    // A view into the caller's characters, valid only as long as they are; it is empty when all
    // are blanks. Tabs and other spaces are kept.
    return characters.substr(0, end);
}

} // namespace zolvin::utf8
