// byte_buffer.h: ByteBuffer, a run of arbitrary bytes in one object block, with its checksum and
// the scramble of encrypted program files.
#pragma once

#include "core/objects/object.h"

#include <cstdint>

namespace zolvin {

// The start value of both CRC halves of `ByteBuffer::checksum`. Files are
// checked with the value they were written with, so it never changes.
inline constexpr std::uint16_t checksumStartValue = 0;

// Any run of bytes (the stored body of an encrypted program file, say) in one
// block of the object allocator: the bytes followed by one zero byte, so the
// length is the block size - 1, and 0 without a block. The buffer owns its
// block. It reports nothing itself beyond the allocator's error 4.
class ByteBuffer : public bufferObject {
public:
    // Empty: no block.
    ByteBuffer() = default;
    // A copy of another buffer's bytes.
    ByteBuffer(const ByteBuffer &other);
    // A copy of a string's characters.
    explicit ByteBuffer(const vstring &text);
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    // A new block of n + 1 zero bytes (the old contents are dropped); n < 0
    // counts as 0. Answers the bytes, or null when memory runs out (error 4
    // pending, no block).
    unsigned char *resize(int n);
    // resize(n) and the n bytes of source copied in; a null source empties the
    // buffer (no block). Answers false when memory runs out (error 4 pending).
    bool assign(const void *source, int n);
    // Frees the block.
    void clear() { freeBuffer(); }

    // Number of bytes, without the trailing zero; 0 without a block.
    int length() const { return data() ? byteSize() - 1 : 0; }
    // The bytes, followed by a zero byte; without a block a single static
    // zero byte, so an empty buffer reads as an empty text.
    const unsigned char *bytes() const;
    // Writable view of the same bytes (do not write through it without a block).
    unsigned char *bytes();

    // 32 bits: in the low half the CRC-16 of the bytes (`crc16`, mode 1), in
    // the high half their reflected CRC-16 (mode -1), both started at
    // `checksumStartValue`: CRC-16/XMODEM low and CRC-16/KERMIT high. An
    // empty buffer gives 0.
    std::uint32_t checksum() const;
    // Whether the checksum is expected; on a mismatch error 1000 is set too.
    [[nodiscard]] bool verifyChecksum(std::uint32_t expected) const;

    // Scrambles the bytes in place with the 16-bit key: the bytes are read as
    // length / 2 little-endian 16-bit words (an odd last byte stays as it
    // is), each word is XORed with the key and the key then turns left by one
    // bit, so word i meets the key turned i bits and the seventeenth word the
    // starting key again. The same call with the same key unscrambles. This
    // hides program text from a casual look at the file; it is obfuscation,
    // not encryption, and protects nothing from anyone who wants to read it.
    // Nothing while an error is pending.
    void scramble(std::uint16_t key);
};

} // namespace zolvin
