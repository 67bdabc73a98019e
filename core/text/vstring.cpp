// vstring.cpp: storage, search, substrings, blanks and editing of the string class.
#include "core/text/vstring.h"

#include "core/memory/allocator.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zolvin {

// The block of a text starts 4 bytes before its first character.
static char *blockOf(char *text)
{
    return text - 4;
}

// Takes a block for n characters with its count and terminator written.
static char *takeBlock(std::size_t n)
{
    assert(n < 0x7FFFFFFF && "string longer than 2 GB");
    // The 5 extra bytes are the 4-byte count in front and the zero byte behind. "abc" takes 8
    // bytes: the count in 0 to 3, the characters in 4 to 6, the zero in 7.
    auto *block = static_cast<char *>(allocateStringBlock(n + 5));
    if (!block)
        return nullptr;
    // The stored count includes the terminator, so it is 4 for "abc". The assertion above keeps n
    // + 1 within 32 signed bits.
    const std::int32_t count = static_cast<std::int32_t>(n + 1);
    std::memcpy(block, &count, 4);
    block[4 + n] = 0;
    return block + 4;
}

// The number of characters of an outside text up to n, stopping at a zero byte.
static std::size_t lengthBeforeZero(const char *text, std::size_t n)
{
    if (!text || n == 0)
        return 0;
    const void *zero = std::memchr(text, 0, n);
    return zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - text) : n;
}

// Replaces the whole text. The new block is filled before the old one is released, so text may
// point into this string's own block. A null text or n = 0 leaves text_ null, which is how an
// empty string is held; a failed allocation ends the same way. Callers pass an n that covers no
// zero byte.
void vstring::setText(const char *text, std::size_t n)
{
    char *fresh = nullptr;
    if (text && n > 0) {
        fresh = takeBlock(n);
        if (fresh)
            std::memcpy(fresh, text, n);
    }
    release();
    text_ = fresh;
}

vstring::vstring(const char *text)
{
    setText(text, text ? std::strlen(text) : 0);
}

// The text needs no terminator within n characters, and a zero byte before that ends it early. A
// negative n gives an empty string.
vstring::vstring(const char *text, int n)
{
    setText(text, lengthBeforeZero(text, n > 0 ? static_cast<std::size_t>(n) : 0));
}

vstring::vstring(std::string_view text)
{
    setText(text.data(), lengthBeforeZero(text.data(), text.size()));
}

vstring::vstring(const vstring &other)
{
    setText(other.text_, other.length());
}

vstring &vstring::operator=(const vstring &other)
{
    return assign(other);
}

vstring &vstring::operator=(const char *text)
{
    return assignCString(text);
}

vstring &vstring::assign(const vstring &other)
{
    if (this != &other)
        setText(other.text_, other.length());
    return *this;
}

vstring &vstring::assignCString(const char *text)
{
    setText(text, text ? std::strlen(text) : 0);
    return *this;
}

vstring &vstring::assignUpperCase(const char *text)
{
    assignCString(text);
    // text_ is null for an empty string, so it is tested before it is read.
    for (char *p = text_; p && *p; ++p)
        *p = asciiUpper(*p);
    return *this;
}

vstring vstring::upperCased() const
{
    vstring copy(*this);
    for (int i = 0; i < copy.length(); ++i)
        copy.text_[i] = asciiUpper(copy.text_[i]);
    return copy;
}

// offset counts from 0 and is clamped into the source; n is cut to what remains after it. From
// "ABCDE", offset 3 with n = 9 takes 2 characters, "DE". An n of zero or less empties the string.
vstring &vstring::assignSubstring(const vstring &source, int offset, int n)
{
    const int sourceLength = source.length();
    offset = std::clamp(offset, 0, sourceLength);
    n = std::min(n, sourceLength - offset);
    if (n <= 0)
        return clear();
    vstring copy(source.text() + offset, n); // source may be *this
    return takeFrom(copy);
}

// Hands the block over without copying, and other is left empty. The test for the same object
// matters: releasing first would give up the very block that is to be taken.
vstring &vstring::takeFrom(vstring &other)
{
    if (this != &other) {
        release();
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

void vstring::swap(vstring &other) noexcept
{
    std::swap(text_, other.text_);
}

// text_ must not be null here, since blockOf steps back 4 bytes from it. Setting it to null
// afterwards keeps the block from being freed twice.
void vstring::freeBlock()
{
    freeStringBlock(blockOf(text_));
    text_ = nullptr;
}

// Gives the caller room to write n characters. takeBlock sets only the count and the terminator,
// so all n must be filled in for the length to be right. The result is null when no block is to be
// had. For n <= 0 the pointer comes from a constant text and must not be written through.
char *vstring::allocate(int n)
{
    release();
    if (n <= 0)
        return const_cast<char *>(emptyText());
    text_ = takeBlock(static_cast<std::size_t>(n));
    return text_;
}

// --- Copying out ---

char *vstring::copyTo(char *buffer) const
{
    // The extra byte is the terminator, so buffer must hold length() + 1 bytes.
    std::memcpy(buffer, text(), static_cast<std::size_t>(length()) + 1);
    return buffer;
}

// buffer needs length() bytes, and one more unless noTerminator is set.
char *vstring::copyCharsTo(char *buffer, bool noTerminator) const
{
    std::memcpy(buffer, text(), static_cast<std::size_t>(length()));
    if (!noTerminator)
        buffer[length()] = 0;
    return buffer;
}

// Writes over existing characters and never lengthens the string: "XYZ" at offset 3 of "ABCDE"
// gives "ABCXY". The result points just past the last character written, here at the terminator.
char *vstring::overwriteAt(const vstring &source, int offset)
{
    const int ownLength = length();
    offset = std::clamp(offset, 0, ownLength);
    const int n = std::min(source.length(), ownLength - offset);
    // memmove allows source to be this same string, where the two ranges can overlap. With n = 0
    // text_ may be null and is not touched.
    if (n > 0)
        std::memmove(text_ + offset, source.text(), static_cast<std::size_t>(n));
    return chars() + offset + n;
}

// --- Search ---

int vstring::find(const char *pattern, int n) const
{
    // Positions in the search functions count from 1, which leaves 0 free to mean not found. An
    // empty pattern is never found.
    if (!pattern || !*pattern || n <= 0)
        return 0;
    const std::string_view haystack = view();
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = haystack.find(pattern, from);
        if (at == std::string_view::npos)
            return 0;
        if (--n == 0)
            return static_cast<int>(at) + 1;
        // The search goes on one character later, not after the whole match, so overlapping
        // matches count: the second "AA" in "AAA" is at position 2.
        from = at + 1;
    }
}

int vstring::findChar(char c) const
{
    return findNthChar(c, 1);
}

int vstring::findLastChar(char c) const
{
    if (c == 0)
        return 0;
    const std::size_t at = view().rfind(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int vstring::findNthChar(char c, int n) const
{
    if (c == 0 || n <= 0)
        return 0;
    const int ownLength = length();
    // n goes down only when the character matches, because && skips the second part otherwise.
    for (int index = 0; index < ownLength; ++index)
        if (text_[index] == c && --n == 0)
            return index + 1;
    return 0;
}

// --- Substrings ---

vstring vstring::left(int n) const
{
    // A negative n means the whole text here, whereas right() answers an empty string for it.
    if (n < 0 || n >= length())
        return *this;
    return vstring(text_, n);
}

vstring vstring::leftAtBlank(int n) const
{
    if (n < 0 || n >= length())
        return *this;
    // The scan starts at the character just after the cut, so a word ending exactly there is kept
    // whole. "GDP CPI M1" with n = 7 gives "GDP CPI"; with n = 6 it falls back to "GDP". With no
    // blank in reach the result is empty.
    for (int index = n; index >= 0; --index)
        if (isBlankChar(text_[index]))
            return vstring(text_, index);
    return {};
}

vstring vstring::right(int n) const
{
    const int ownLength = length();
    if (n >= ownLength)
        return *this;
    if (n <= 0)
        return {};
    return vstring(text_ + ownLength - n, n);
}

// start counts from 1, and a smaller start is raised to 1 without shortening count. From "ABCDE",
// start 4 with count 9 takes the 2 characters left, "DE".
vstring vstring::mid(int start, int count) const
{
    const int ownLength = length();
    start = std::max(start, 1);
    if (count <= 0 || start > ownLength)
        return {};
    return vstring(text_ + start - 1, std::min(count, ownLength - start + 1));
}

vstring vstring::textAfterEquals() const
{
    const int equals = findChar('=');
    if (equals == 0)
        return {};
    // equals counts from 1, so as an offset it already points past the '='. In "Y = C + I" it is
    // 3, which gives "C + I" here and, from the first 2 characters, "Y" in textBeforeEquals. Later
    // '=' signs stay in the right-hand text.
    return vstring(text_ + equals, length() - equals).trimmed();
}

vstring vstring::textBeforeEquals() const
{
    const int equals = findChar('=');
    if (equals == 0)
        return {};
    return vstring(text_, equals - 1).trimmed();
}

// Drops every parenthesis, matched or not and inside quotes too: "F((A)" gives "FA".
vstring vstring::withoutParentheses() const
{
    std::string kept;
    for (const char c : view())
        if (c != '(' && c != ')')
            kept += c;
    return vstring(std::string_view(kept));
}

// --- Blanks ---

vstring vstring::trimmed() const
{
    const std::string_view all = view();
    std::size_t first = 0;
    std::size_t end = all.size();
    while (first < end && isBlankChar(all[first]))
        ++first;
    // The bound is first and not 0, so for a text of blanks alone both ends meet and the result is
    // empty.
    while (end > first && isBlankChar(all[end - 1]))
        --end;
    if (first == 0 && end == all.size())
        return *this;
    return vstring(all.substr(first, end - first));
}

vstring vstring::trimmedLeft() const
{
    const std::string_view all = view();
    std::size_t first = 0;
    while (first < all.size() && isBlankChar(all[first]))
        ++first;
    return vstring(all.substr(first));
}

vstring vstring::trimmedRight() const
{
    const std::string_view all = view();
    std::size_t end = all.size();
    while (end > 0 && isBlankChar(all[end - 1]))
        --end;
    return vstring(all.substr(0, end));
}

vstring &vstring::trim()
{
    const int ownLength = length();
    // The length is tested first because an empty string has no characters to look at. A text with
    // no blank at either end keeps its block.
    if (ownLength == 0 || (!isBlankChar(text_[0]) && !isBlankChar(text_[ownLength - 1])))
        return *this;
    vstring result = trimmed();
    return takeFrom(result);
}

vstring &vstring::removeBlanks()
{
    std::string kept;
    for (const char c : view())
        if (!isBlankChar(c))
            kept += c;
    // Equal lengths mean that no blank was dropped, so the present block can stay.
    if (static_cast<int>(kept.size()) != length())
        setText(kept.data(), kept.size());
    return *this;
}

vstring &vstring::tabsToBlanks()
{
    for (char *p = text_; p && *p; ++p)
        if (*p == '\t')
            *p = ' ';
    return *this;
}

// --- Editing ---

vstring &vstring::appendText(std::string_view text)
{
    // Cutting at a zero byte keeps the stored count in step with where C functions see the text
    // end.
    text = text.substr(0, lengthBeforeZero(text.data(), text.size()));
    if (text.empty())
        return *this;
    const std::size_t oldLength = static_cast<std::size_t>(length());
    char *fresh = takeBlock(oldLength + text.size());
    // When no block is to be had the string keeps its old text, unlike setText, which leaves it
    // empty.
    if (!fresh)
        return *this;
    if (oldLength)
        std::memcpy(fresh, text_, oldLength);
    std::memcpy(fresh + oldLength, text.data(), text.size());
    release();
    text_ = fresh;
    return *this;
}

// The old block stays alive until the joined one is filled, so appending a
// string to itself, or a view of its own text, is safe.
vstring &vstring::append(const vstring &other)
{
    return appendText(other.view());
}

vstring &vstring::appendCString(const char *text)
{
    // A string_view must not be built from a null pointer, so null is caught here and appends
    // nothing.
    return text ? appendText(std::string_view(text)) : *this;
}

vstring &vstring::appendChar(char c)
{
    if (c == 0)
        return *this;
    return appendText(std::string_view(&c, 1));
}

vstring &vstring::appendIndex(int n)
{
    return appendText("(" + std::to_string(n) + ")");
}

// Appends both numbers without blanks, so "X" with 2 and 3 becomes "X(2,3)".
vstring &vstring::appendIndexPair(int a, int b)
{
    return appendText("(" + std::to_string(a) + "," + std::to_string(b) + ")");
}

// Builds the result in a buffer of its own that grows as needed, so a long
// text is never cut short.
vstring &vstring::replace(const vstring &pattern, const vstring &replacement, bool firstOnly)
{
    const std::string_view from = pattern.view();
    // An empty pattern would match at every position without moving scan forward, and the loop
    // would not end.
    if (from.empty())
        return *this;
    const std::string_view all = view();
    std::string result;
    result.reserve(all.size());
    bool replacing = true;
    std::size_t scan = 0;
    while (scan < all.size()) {
        // Matches are taken from left to right and do not overlap, and inserted text is not
        // searched again: replacing "AA" by "B" in "AAA" gives "BA". After the first match
        // firstOnly turns this test off, and the rest is copied as it is.
        if (replacing && all.substr(scan, from.size()) == from) {
            result += replacement.view();
            scan += from.size();
            replacing = !firstOnly;
            continue;
        }
        result += all[scan++];
    }
    // pattern and replacement are no longer read at this point, so either may be this same string.
    setText(result.data(), result.size());
    return *this;
}

// Tries every start whose neighbours are not name characters, so a word made
// of other characters is found too.
bool vstring::replaceWord(const vstring &word, const vstring &replacement)
{
    const std::string_view all = view();
    const std::string_view target = word.view();
    if (target.empty() || target.size() > all.size())
        return false;
    // Only the first whole word is replaced. For "GDP" in "GDP2+GDP" the match at 0 is refused
    // because '2' follows it, and the one at 5 is taken. Lower-case letters are not name
    // characters, so they do not shield a match next to them.
    for (std::size_t start = 0; start + target.size() <= all.size(); ++start) {
        const std::size_t end = start + target.size();
        if (start > 0 && isNameChar(all[start - 1]))
            continue;
        if (all.substr(start, target.size()) != target)
            continue;
        if (end < all.size() && isNameChar(all[end]))
            continue;
        std::string result(all.substr(0, start));
        result += replacement.view();
        result += all.substr(end);
        setText(result.data(), result.size());
        return true;
    }
    return false;
}

// Quotes inside the text are kept as they are, and an empty string becomes a pair of quotes.
vstring &vstring::quote()
{
    std::string result = "\"";
    result += view();
    result += '"';
    setText(result.data(), result.size());
    return *this;
}

vstring &vstring::unquote()
{
    const int ownLength = length();
    // The length test keeps a lone quote, which is both first and last character, from passing as
    // a pair.
    if (ownLength < 2 || text_[0] != '"' || text_[ownLength - 1] != '"')
        return *this;
    return assignSubstring(*this, 1, ownLength - 2);
}

bool operator<(const vstring &a, const vstring &b)
{
    return compareText(a.text(), b.text()) < 0;
}

vstring operator+(const vstring &a, const vstring &b)
{
    vstring result(a);
    result.append(b);
    return result;
}

vstring operator+(const vstring &a, const char *b)
{
    vstring result(a);
    result.appendCString(b);
    return result;
}

vstring operator+(const char *a, const vstring &b)
{
    vstring result(a);
    result.append(b);
    return result;
}

// --- Collation ---

// One of the six characters [ \ ] ^ _ ` that sort below every letter.
static bool sortsBelowLetters(unsigned char c)
{
    return c >= 91 && c <= 96;
}

// The order of two differing bytes x (from a) and y (from b).
static int collationDifference(unsigned char x, unsigned char y)
{
    // The other byte is lowered first, so that '_' sorts below capitals as well: against 'A' it
    // gives 95 - 97 = -2, where the plain codes would give 95 - 65 = 30. "GDP_1" therefore comes
    // before "GDPA".
    if (sortsBelowLetters(x))
        return x - static_cast<unsigned char>(asciiLower(static_cast<char>(y)));
    if (sortsBelowLetters(y))
        return static_cast<unsigned char>(asciiLower(static_cast<char>(x))) - y;
    // Two letters compare by their plain codes, so 'A' sorts before 'a' and case does matter to
    // the order.
    return x - y;
}

int compareText(const char *a, const char *b)
{
    return compareTextUpTo(a, b, INT_MAX);
}

// Bytes compare as unsigned: a UTF-8 byte then sorts after ASCII and after the
// end of a shorter text, so a text never sorts above a longer one it begins.
int compareTextUpTo(const char *a, const char *b, int n)
{
    // A null text compares as an empty one.
    const auto *x = reinterpret_cast<const unsigned char *>(a ? a : "");
    const auto *y = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (; n > 0; --n, ++x, ++y) {
        // The first differing byte decides. "GDP" against "GDP2" compares the terminator with '2'
        // and gives -50, so the shorter text comes first.
        if (*x != *y)
            return collationDifference(*x, *y);
        // Both texts end here, and reading on would run past their terminators.
        if (*x == 0)
            return 0;
    }
    return 0;
}

} // namespace zolvin
