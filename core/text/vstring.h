// vstring.h: the system's string class, its comparison rule and its array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolvin {

// A text owned by exactly one string. The characters live in a block of the
// "String" allocator laid out as a 32-bit count (length + 1), the characters and
// a zero byte; an empty string holds no block. Blocks are never shared: every
// copy takes a block of its own. A text never contains a zero byte.
class vstring {
public:
    vstring() = default;
    vstring(const char* text);                // NOLINT: texts convert freely
    vstring(const char* text, int n);         // the first n characters
    vstring(std::string_view text);           // NOLINT
    vstring(const vstring& other);
    vstring(vstring&& other) noexcept;
    ~vstring();

    vstring& operator=(const vstring& other);
    vstring& operator=(vstring&& other) noexcept;
    vstring& operator=(const char* text);

    // Copy assignment; self-assignment does nothing; an empty source empties.
    vstring& assign(const vstring& other);
    vstring& assignCopy(const vstring& other) { return assign(other); }
    // Copy of a C text; null or "" empties.
    vstring& assignCString(const char* text);
    // Copy of a C text in upper case (ASCII letters only).
    vstring& assignUpperCase(const char* text);
    // n characters of source from 0-based offset, clamped to the source.
    vstring& assignSubstring(const vstring& source, int offset, int n);
    // Takes the other string's block and empties the other.
    vstring& takeFrom(vstring& other);
    void swap(vstring& other) noexcept;
    // Frees the block; the string becomes empty.
    vstring& clear();
    void release();
    // Frees the text and takes an uninitialised block for n characters; the
    // caller writes them (the terminator is already written). n <= 0 empties.
    char* allocate(int n);

    int length() const { return text_ ? blockCount() - 1 : 0; }
    bool isEmpty() const { return text_ == nullptr; }
    // The characters as a C text; the shared empty text when empty, never null.
    const char* text() const { return text_ ? text_ : emptyText(); }
    const char* c_str() const { return text(); }
    // Writable view of the same characters (empty text: do not write).
    char* chars() { return text_ ? text_ : const_cast<char*>(emptyText()); }
    std::string_view view() const { return {text(), static_cast<std::size_t>(length())}; }
    std::string toStdString() const { return std::string(view()); }
    char operator[](int index) const { return text()[index]; }

    // The text with the other text or character added at its end.
    vstring& append(const vstring& other);
    vstring& appendCString(const char* text);
    vstring& appendText(std::string_view text);
    vstring& appendChar(char c);
    vstring& operator+=(const vstring& other) { return append(other); }
    vstring& operator+=(const char* text) { return appendCString(text); }
    vstring& operator+=(char c) { return appendChar(c); }

    friend bool operator==(const vstring& a, const vstring& b) { return a.view() == b.view(); }
    friend bool operator==(const vstring& a, const char* b) { return a.view() == b; }
    friend vstring operator+(const vstring& a, const vstring& b);
    friend vstring operator+(const vstring& a, const char* b);
    friend vstring operator+(const char* a, const vstring& b);

    static const char* emptyText();

private:
    std::int32_t blockCount() const;
    void setText(const char* text, std::size_t n);

    char* text_ = nullptr;  // first character of the block, or null when empty
};

} // namespace zolvin
