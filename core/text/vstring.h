// vstring.h: the system's string class and its collation rule for names and keywords.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace zolvin {

class ByteBuffer;

// A text owned by exactly one string. The characters live in a block of the
// "String" allocator laid out as a 32-bit count (length + 1), the characters and
// a zero byte; an empty string holds no block. Blocks are never shared: every
// copy takes a block of its own. A text never contains a zero byte: text coming
// in with one is cut before it.
//
// Texts are UTF-8. Only bytes up to 0x20 are blanks; letters, case and name
// characters are ASCII, so bytes 0x80-0xFF pass through every operation
// unchanged except name repair. Positions that searches return are 1-based
// (0 = not found); offsets taken as arguments are 0-based where so stated.
// Operations that produce a new text return it by value; operations that edit
// in place return the string itself.
class vstring {
public:
    vstring() = default;
    vstring(const char *text);        // NOLINT: texts convert freely; null gives empty
    vstring(const char *text, int n); // the first n characters; null or n <= 0 gives empty
    vstring(std::string_view text);   // NOLINT
    // The buffer's bytes without its trailing zero, cut before a zero byte
    // (defined beside ByteBuffer, core/objects/byte_buffer.cpp).
    explicit vstring(const ByteBuffer &buffer);
    vstring(const vstring &other);
    vstring(vstring &&other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    // Inline, as release and the move assignment: most strings a command makes and drops are
    // empty, and for them nothing is called.
    ~vstring() { release(); }

    vstring &operator=(const vstring &other);
    vstring &operator=(vstring &&other) noexcept
    {
        if (this != &other) {
            release();
            text_ = other.text_;
            other.text_ = nullptr;
        }
        return *this;
    }
    vstring &operator=(const char *text);

    // --- Construction, assignment and access ---

    // Copy assignment; self-assignment does nothing; an empty source empties.
    vstring &assign(const vstring &other);
    vstring &assignCopy(const vstring &other) { return assign(other); }
    // Copy of a C text; null or "" empties.
    vstring &assignCString(const char *text);
    // Copy of a C text with the ASCII letters in upper case.
    vstring &assignUpperCase(const char *text);
    // As the constructor from a ByteBuffer.
    vstring &assignByteBuffer(const ByteBuffer &buffer);
    // n characters of source from 0-based offset, clamped to the source: a
    // negative offset counts as 0, a range past the end is cut there, n <= 0
    // empties. Source may be this string.
    vstring &assignSubstring(const vstring &source, int offset, int n);
    // Takes the other string's block and empties the other.
    vstring &takeFrom(vstring &other);
    void swap(vstring &other) noexcept;
    // Frees the block; the string becomes empty.
    vstring &clear()
    {
        release();
        return *this;
    }
    void release()
    {
        if (text_)
            freeBlock();
    }
    // Frees the text and takes an uninitialised block for n characters; the
    // caller writes exactly n non-zero characters (the terminator is already
    // written). n <= 0 empties and answers the shared empty text, which must not
    // be written. Null when memory runs out (error 4 pending; the string is empty).
    char *allocate(int n);

    int length() const { return text_ ? blockCount() - 1 : 0; }
    bool isEmpty() const { return text_ == nullptr; }
    // The characters as a C text; the shared empty text when empty, never null.
    const char *text() const { return text_ ? text_ : emptyText(); }
    const char *c_str() const { return text(); }
    // Writable view of the same characters (empty text: do not write).
    char *chars() { return text_ ? text_ : const_cast<char *>(emptyText()); }
    std::string_view view() const { return {text(), static_cast<std::size_t>(length())}; }
    std::string toStdString() const { return std::string(view()); }
    // The character at a 0-based index; 0 for an index outside the text.
    char operator[](int index) const
    {
        return index >= 0 && index < length() ? text_[index] : '\0';
    }

    // --- Copying out (the buffer must hold length() + 1 bytes) ---

    // Copies the text and its terminator; returns the buffer.
    char *copyTo(char *buffer) const;
    // Copies the characters, and the terminator unless noTerminator; returns the buffer.
    char *copyCharsTo(char *buffer, bool noTerminator) const;
    // Copies, then lower-cases the copy; returns the buffer.
    char *copyLowerCaseTo(char *buffer) const;
    // Copies in lower case when the dialog-case flag is set, else in upper case.
    char *copyInDialogCase(char *buffer) const;
    // Writes the source's characters over this text from 0-based offset on
    // (clamped to 0..length), stopping at this text's end; the length never
    // changes. Answers the position just past the last character written.
    char *overwriteAt(const vstring &source, int offset);

    // --- Case (ASCII letters only) ---

    // A copy with every ASCII letter in upper case; other bytes (UTF-8 among
    // them) as they are. The one upper-casing of a vstring.
    vstring upperCased() const;

    // In place:

    // Upper-cases every character not between double quotes; each '"' toggles
    // the quoted state and stays in the text.
    vstring &upperCaseOutsideQuotes();
    vstring &lowerCaseOutsideQuotes();
    // The whole text in lower case when the dialog-, output- or sheet-case flag
    // of textCaseFlags() is set, else in upper case.
    vstring &toDialogCase();
    vstring &toOutputCase();
    vstring &toSheetCase();

    // --- Search (1-based positions, 0 = not found) ---

    // Position of the n-th occurrence of pattern; occurrences may overlap (each
    // search resumes one character after the previous match's start). 0 for
    // fewer occurrences, n <= 0, or a null or empty pattern.
    int find(const char *pattern, int n = 1) const;
    // Position of the first, last or n-th occurrence of c (0 for c = 0, n <= 0).
    int findChar(char c) const;
    int findLastChar(char c) const;
    int findNthChar(char c, int n) const;

    // --- Substrings ---

    // The first n characters; the whole text for n >= length or n < 0.
    vstring left(int n) const;
    // The whole text for n >= length or n < 0; else the characters before the
    // last blank at or before 0-based index n (empty when there is none).
    vstring leftAtBlank(int n) const;
    // The last n characters; the whole text for n >= length, empty for n <= 0.
    vstring right(int n) const;
    // From 1-based start (below 1 read as 1) at most count characters (default:
    // the rest); empty when start is past the end or count <= 0.
    vstring mid(int start, int count = INT_MAX) const;
    // The trimmed text after or before the first '='; empty without '='.
    vstring textAfterEquals() const;
    vstring textBeforeEquals() const;
    // Copy with every '(' and ')' removed.
    vstring withoutParentheses() const;

    // --- Blanks (bytes 0x01-0x20, see isBlankChar) ---

    // Copy without leading and trailing blanks; empty for an all-blank text.
    vstring trimmed() const;
    vstring trimmedLeft() const;
    vstring trimmedRight() const;
    // Trims in place.
    vstring &trim();
    // Removes every blank in place.
    vstring &removeBlanks();
    // Replaces each tab by a space in place.
    vstring &tabsToBlanks();

    // --- Editing in place ---

    // The text with the other text or character added at its end (a zero
    // character adds nothing).
    vstring &append(const vstring &other);
    vstring &appendCString(const char *text);
    vstring &appendText(std::string_view text);
    vstring &appendChar(char c);
    vstring &operator+=(const vstring &other) { return append(other); }
    vstring &operator+=(const char *text) { return appendCString(text); }
    vstring &operator+=(char c) { return appendChar(c); }
    // Appends "(n)".
    vstring &appendIndex(int n);
    // Appends "(a,b)".
    vstring &appendIndexPair(int a, int b);
    // Replaces occurrences of pattern by replacement, case-sensitive, left to
    // right, each scan resuming after the replaced occurrence; only the first
    // when firstOnly. An empty pattern leaves the text unchanged.
    vstring &replace(const vstring &pattern, const vstring &replacement, bool firstOnly = false);
    // Replaces the first whole-word occurrence of word: neither the character
    // before nor the one after it is a name character (isNameChar). True when
    // it replaced; callers loop to replace all. An empty word replaces nothing.
    bool replaceWord(const vstring &word, const vstring &replacement);
    // Encloses the text in double quotes.
    vstring &quote();
    // Removes one pair of enclosing double quotes from a text of length >= 2
    // that begins and ends with one; "" becomes empty; else nothing changes.
    vstring &unquote();

    // --- Names ---

    // Encloses the text in "(" and ")" unless the text, trimmed and without a
    // trailing argument group (stripArguments), holds only name characters.
    vstring &parenthesizeUnlessName();
    // Trims in place; when the text ends in ')' with a matching '(' (depth
    // counted backwards, parentheses in double quotes not counted), cuts the
    // text before that '(': "X(1, 2)" becomes "X".
    vstring &stripArguments();
    // True when the text, after leading blanks, is one balanced parenthesized
    // group (parentheses in double quotes not counted) followed only by blanks.
    bool isParenthesizedGroup() const;

    friend bool operator==(const vstring &a, const vstring &b) { return a.view() == b.view(); }
    friend bool operator==(const vstring &a, const char *b)
    {
        return a.view() == std::string_view(b ? b : "");
    }
    // Orders by compareText.
    friend bool operator<(const vstring &a, const vstring &b);
    friend vstring operator+(const vstring &a, const vstring &b);
    friend vstring operator+(const vstring &a, const char *b);
    friend vstring operator+(const char *a, const vstring &b);

    static const char *emptyText() { return emptyCharacters_; }

private:
    std::int32_t blockCount() const
    {
        std::int32_t count = 0;
        std::memcpy(&count, text_ - 4, 4);
        return count;
    }
    // Gives the block back to the "String" allocator; the string becomes empty.
    void freeBlock();
    // Replaces the text by a copy of n characters (n = 0 or null empties).
    void setText(const char *text, std::size_t n);

    char *text_ = nullptr; // first character of the block, or null when empty

    static constexpr char emptyCharacters_[1] = {}; // the shared empty text
};

// The collation of names and keywords: negative, 0 or positive. Bytes are
// compared as unsigned while equal; at the first difference, with x from a and
// y from b: when x is one of [ \ ] ^ _ ` the result is x - lower(y); else when y
// is one of them, lower(x) - y; else x - y (lower is ASCII). So '_' sorts below
// every letter of either case while letters keep 'A' < 'Z' < 'a'; a text sorts
// below every longer text it begins. A null text counts as empty.
int compareText(const char *a, const char *b);
// The same over at most n characters (0 for n <= 0).
int compareTextUpTo(const char *a, const char *b, int n);

} // namespace zolvin

template <> struct std::hash<zolvin::vstring> {
    std::size_t operator()(const zolvin::vstring &s) const noexcept
    {
        return std::hash<std::string_view>{}(s.view());
    }
};
