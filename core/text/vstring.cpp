// vstring.cpp: storage of the string class in blocks of the "String" allocator.
#include "core/text/vstring.h"

#include "core/memory/allocator.h"

#include <cassert>
#include <cstring>

namespace zolvin {

static const char sharedEmptyText[1] = {0};

// The block of a text starts 4 bytes before its first character.
static char* blockOf(char* text) { return text - 4; }

// Takes a block for n characters with its count and terminator written.
static char* takeBlock(std::size_t n)
{
    assert(n < 0x7FFFFFFF && "string longer than 2 GB");
    auto* block = static_cast<char*>(stringAllocator().allocate(n + 5));
    if (!block)
        return nullptr;
    const std::int32_t count = static_cast<std::int32_t>(n + 1);
    std::memcpy(block, &count, 4);
    block[4 + n] = 0;
    return block + 4;
}

const char* vstring::emptyText() { return sharedEmptyText; }

std::int32_t vstring::blockCount() const
{
    std::int32_t count = 0;
    std::memcpy(&count, text_ - 4, 4);
    return count;
}

void vstring::setText(const char* text, std::size_t n)
{
    char* fresh = nullptr;
    if (text && n > 0) {
        fresh = takeBlock(n);
        if (fresh)
            std::memcpy(fresh, text, n);
    }
    release();
    text_ = fresh;
}

vstring::vstring(const char* text) { setText(text, text ? std::strlen(text) : 0); }

vstring::vstring(const char* text, int n) { setText(text, n > 0 ? n : 0); }

vstring::vstring(std::string_view text) { setText(text.data(), text.size()); }

vstring::vstring(const vstring& other) { setText(other.text_, other.length()); }

vstring::vstring(vstring&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }

vstring::~vstring() { release(); }

vstring& vstring::operator=(const vstring& other) { return assign(other); }

vstring& vstring::operator=(vstring&& other) noexcept
{
    if (this != &other) {
        release();
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

vstring& vstring::operator=(const char* text) { return assignCString(text); }

vstring& vstring::assign(const vstring& other)
{
    if (this != &other)
        setText(other.text_, other.length());
    return *this;
}

vstring& vstring::assignCString(const char* text)
{
    setText(text, text ? std::strlen(text) : 0);
    return *this;
}

vstring& vstring::assignUpperCase(const char* text)
{
    assignCString(text);
    for (char* p = text_; p && *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return *this;
}

vstring& vstring::assignSubstring(const vstring& source, int offset, int n)
{
    const int sourceLength = source.length();
    if (offset < 0)
        offset = 0;
    if (offset > sourceLength)
        offset = sourceLength;
    if (n > sourceLength - offset)
        n = sourceLength - offset;
    if (n <= 0)
        return clear();
    vstring copy(source.text() + offset, n);  // source may be *this
    return takeFrom(copy);
}

vstring& vstring::takeFrom(vstring& other)
{
    if (this != &other) {
        release();
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

void vstring::swap(vstring& other) noexcept { std::swap(text_, other.text_); }

vstring& vstring::clear()
{
    release();
    return *this;
}

void vstring::release()
{
    if (text_)
        stringAllocator().free(blockOf(text_));
    text_ = nullptr;
}

char* vstring::allocate(int n)
{
    release();
    if (n <= 0)
        return const_cast<char*>(emptyText());
    text_ = takeBlock(static_cast<std::size_t>(n));
    return text_ ? text_ : const_cast<char*>(emptyText());
}

vstring& vstring::appendText(std::string_view text)
{
    if (text.empty())
        return *this;
    const std::size_t oldLength = static_cast<std::size_t>(length());
    char* fresh = takeBlock(oldLength + text.size());
    if (!fresh)
        return *this;
    if (oldLength)
        std::memcpy(fresh, text_, oldLength);
    std::memcpy(fresh + oldLength, text.data(), text.size());
    release();
    text_ = fresh;
    return *this;
}

vstring& vstring::append(const vstring& other)
{
    if (&other == this) {
        const vstring copy(other);
        return appendText(copy.view());
    }
    return appendText(other.view());
}

vstring& vstring::appendCString(const char* text)
{
    return text ? appendText(std::string_view(text)) : *this;
}

vstring& vstring::appendChar(char c)
{
    if (c == 0)
        return *this;
    return appendText(std::string_view(&c, 1));
}

vstring operator+(const vstring& a, const vstring& b)
{
    vstring result(a);
    result.append(b);
    return result;
}

vstring operator+(const vstring& a, const char* b)
{
    vstring result(a);
    result.appendCString(b);
    return result;
}

vstring operator+(const char* a, const vstring& b)
{
    vstring result(a);
    result.append(b);
    return result;
}

} // namespace zolvin
