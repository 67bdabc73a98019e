// byte_buffer.cpp: ByteBuffer, its checksum and scramble, and the strings made from it.
#include "core/objects/byte_buffer.h"

#include "core/objects/checksums.h"
#include "core/text/error_state.h"

#include <cstring>

namespace zolvin {

// What a buffer without a block reads as.
static const unsigned char emptyBytes[1] = {0};

ByteBuffer::ByteBuffer(const ByteBuffer &other) : bufferObject()
{
    if (other.data())
        (void)assign(other.bytes(), other.length());
}

ByteBuffer::ByteBuffer(const vstring &text)
{
    (void)assign(text.text(), text.length());
}

unsigned char *ByteBuffer::resize(int n)
{
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    char *block = allocateBuffer(count + 1);
    if (!block)
        return nullptr;
    std::memset(block, 0, count + 1);
    return reinterpret_cast<unsigned char *>(block);
}

bool ByteBuffer::assign(const void *source, int n)
{
    if (!source) {
        clear();
        return true;
    }
    unsigned char *target = resize(n);
    if (!target)
        return false;
    if (n > 0)
        std::memmove(target, source, static_cast<std::size_t>(n));
    return true;
}

const unsigned char *ByteBuffer::bytes() const
{
    return data() ? reinterpret_cast<const unsigned char *>(data()) : emptyBytes;
}

unsigned char *ByteBuffer::bytes()
{
    return data() ? reinterpret_cast<unsigned char *>(data())
                  : const_cast<unsigned char *>(emptyBytes);
}

std::uint32_t ByteBuffer::checksum() const
{
    const std::uint32_t low = crc16(bytes(), length(), checksumStartValue, crcModeStraight);
    const std::uint32_t high = crc16(bytes(), length(), checksumStartValue, crcModeReflected);
    return (high << 16) | low;
}

bool ByteBuffer::verifyChecksum(std::uint32_t expected) const
{
    if (checksum() == expected)
        return true;
    setErrorCode(errInvalidChecksum);
    return false;
}

void ByteBuffer::scramble(std::uint16_t key)
{
    if (errorPending())
        return;
    unsigned char *b = bytes();
    const int words = length() / 2;
    // Byte by byte, so the words are little-endian on any machine.
    for (int word = 0; word < words; ++word) {
        b[2 * word] ^= static_cast<unsigned char>(key & 0xFF);
        b[2 * word + 1] ^= static_cast<unsigned char>(key >> 8);
        key = static_cast<std::uint16_t>((key << 1) | (key >> 15));
    }
}

// The two string operations that take a buffer live here, beside the buffer,
// so the string layer needs no knowledge of objects. A text stops at its first
// zero byte (the string rule), so a buffer holding one gives the bytes before it.

vstring::vstring(const ByteBuffer &buffer)
    : vstring(reinterpret_cast<const char *>(buffer.bytes()), buffer.length())
{
}

vstring &vstring::assignByteBuffer(const ByteBuffer &buffer)
{
    vstring copy(buffer);
    return takeFrom(copy);
}

} // namespace zolvin
