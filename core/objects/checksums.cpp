// checksums.cpp: the table-driven CRC-16 of the polynomial 0x1021.
#include "core/objects/checksums.h"

#include <array>

namespace zolvin {

namespace {

constexpr std::uint16_t crcPolynomial = 0x1021;

// The tables of the CRC, made once on first use.
struct CrcTables {
    std::array<std::uint16_t, 256> crc{};         // CRC-16 of the byte i, top bit first
    std::array<std::uint8_t, 256> reversedByte{}; // i with its 8 bits reversed

    CrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ crcPolynomial : c << 1);
            crc[i] = c;
        }
        // Reversing a byte reverses each nibble and exchanges the two.
        static constexpr std::uint8_t reversedNibble[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                                            0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
        for (int i = 0; i < 256; ++i)
            reversedByte[i] =
                static_cast<std::uint8_t>((reversedNibble[i & 0xF] << 4) | reversedNibble[i >> 4]);
    }
};

// The tables; the first caller makes them (safe from any thread).
const CrcTables &crcTables()
{
    static const CrcTables tables;
    return tables;
}

} // namespace

std::uint16_t reverseBits16(std::uint16_t x)
{
    const auto &reversed = crcTables().reversedByte;
    return static_cast<std::uint16_t>((reversed[x & 0xFF] << 8) | reversed[x >> 8]);
}

std::uint16_t crc16(const unsigned char *bytes, int length, std::uint16_t start, int mode)
{
    const CrcTables &tables = crcTables();
    const bool reflected = mode == crcModeReflected;
    std::uint16_t c = start;
    for (int i = 0; bytes && i < length; ++i) {
        const std::uint8_t b = reflected ? tables.reversedByte[bytes[i]] : bytes[i];
        c = static_cast<std::uint16_t>(tables.crc[((c >> 8) ^ b) & 0xFF] ^ (c << 8));
    }
    return reflected ? reverseBits16(c) : c;
}

} // namespace zolvin
