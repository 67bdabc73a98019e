// byte_order.h: byte reversal for workfile files written in big-endian order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolvin {

class IOSpecification;

// True on a machine that keeps numbers big-endian.
bool isHostBigEndian();

// Reverses the bytes of each of count items of size bytes, in place.
void swapBytes(int size, void *values, std::size_t count);

// Brings count items of size bytes between a file's byte order and this
// machine's: reversed when the file is big-endian (fileBigEndian) and the
// machine is not, or the other way round; unchanged otherwise.
void swapIfBigEndian(int size, bool fileBigEndian, void *values, std::size_t count);

// Seconds between the Mac file clock's origin (1904) and the one of this
// system's time stamps, as the Mac files were written.
inline constexpr std::uint32_t macTimeOffset = 2082826800u;

// For a big-endian (Mac) file: each 32-bit time brought into this machine's
// order, less macTimeOffset (modulo 2^32). Nothing when fileBigEndian is false.
void swapMacTimes(bool fileBigEndian, std::uint32_t *values, std::size_t count);

// The value written through the stream's write as 2 or 4 bytes, most
// significant first.
void writeBigEndian16(IOSpecification &stream, std::uint16_t value);
void writeBigEndian32(IOSpecification &stream, std::uint32_t value);

} // namespace zolvin
