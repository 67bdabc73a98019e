// text_case.h: ASCII case mapping and the settings' case flags for dialog, output and sheet text.
#pragma once

#include <string>
#include <string_view>

namespace zolvin {

// Which case the program shows text in: lower case where a flag is set, upper
// case otherwise. The settings write these flags; the string class reads them.
struct TextCaseFlags {
    bool dialogLowerCase = false; // names and keywords in dialogs
    bool outputLowerCase = false; // object names in output headers
    bool sheetLowerCase = false;  // names in spreadsheet views
};

// The program's one set of case flags.
TextCaseFlags &textCaseFlags();

// ASCII case mapping: only 'a'-'z' and 'A'-'Z' change; every other byte,
// including those of UTF-8 sequences, stays as it is. Never the locale's.
inline char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A copy with the ASCII letters in upper case (asciiUpper on every byte); the
// one upper-casing of plain texts, in place of private copies in each folder.
inline std::string asciiUpperCopy(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = asciiUpper(c);
    return result;
}

// A copy with the ASCII letters in lower case (asciiLower on every byte).
inline std::string asciiLowerCopy(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = asciiLower(c);
    return result;
}

// The text without the blanks (bytes 0x01-0x20, see isBlankChar) at its two
// ends; a view into the text.
inline std::string_view trimmedBlanks(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) - 1u < 0x20u)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) - 1u < 0x20u)
        --last;
    return text.substr(first, last - first);
}

// True when the two texts are equal but for ASCII letter case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

} // namespace zolvin
