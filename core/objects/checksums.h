// checksums.h: the CRC-16 of the polynomial 0x1021, straight or bit-reflected.
#pragma once

#include <cstdint>

namespace zolvin {

// Modes of `crc16`.
inline constexpr int crcModeStraight = 1;   // bytes and result as they are
inline constexpr int crcModeReflected = -1; // reflected input and output

// The CRC-16 of length bytes under the polynomial 0x1021, processed most
// significant bit first with the running value started at start. In mode 1 the
// bytes and the result are taken as they are; in mode -1 every byte is
// bit-reversed before use and the result is bit-reversed as a whole 16-bit
// value, which gives the reflected form of the same CRC. With start 0, mode 1
// is CRC-16/XMODEM and mode -1 CRC-16/KERMIT; with start 0xFFFF, mode 1 is
// CRC-16/CCITT-FALSE and mode -1 CRC-16/MCRF4XX. No bytes (length <= 0 or a
// null pointer) answer the start value, bit-reversed in mode -1.
std::uint16_t crc16(const unsigned char *bytes, int length, std::uint16_t start, int mode);

// x with its 16 bits in reverse order (each byte reversed, the bytes exchanged).
std::uint16_t reverseBits16(std::uint16_t x);

} // namespace zolvin
