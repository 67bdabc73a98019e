// checksums_test.cpp: tests of the CRC-16 against the catalogue's check values.
#include "core/objects/checksums.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

const unsigned char *ascii(const char *text)
{
    return reinterpret_cast<const unsigned char *>(text);
}

// Check values of the CRC catalogue (reveng.sourceforge.io, "Catalogue of
// parametrised CRC algorithms"): the CRC of the ASCII text "123456789". All four
// use the polynomial 0x1021 with no final XOR; they differ by initial value and
// reflection, which are this function's start value and mode.
TEST(Crc16, MatchesCatalogueCheckValues)
{
    struct Case {
        const char *variant;
        std::uint16_t start;
        int mode;
        std::uint16_t check;
    };
    const Case cases[] = {
        {"CRC-16/XMODEM", 0x0000, crcModeStraight, 0x31C3},      // init 0, refin/refout false
        {"CRC-16/CCITT-FALSE", 0xFFFF, crcModeStraight, 0x29B1}, // init FFFF, false
        {"CRC-16/KERMIT", 0x0000, crcModeReflected, 0x2189},     // init 0, refin/refout true
        {"CRC-16/MCRF4XX", 0xFFFF, crcModeReflected, 0x6F91},    // init FFFF, true
    };
    for (const Case &c : cases)
        EXPECT_EQ(crc16(ascii("123456789"), 9, c.start, c.mode), c.check) << c.variant;
}

// "abc" under CRC-16/XMODEM is 0x9DD6, and under CRC-16/KERMIT 0x58E9: both
// from a bit-at-a-time CRC (shift left, XOR 0x1021 when the top bit falls out)
// written independently of the table and run by hand in Python.
TEST(Crc16, AbcUnderXmodemAndKermit)
{
    EXPECT_EQ(crc16(ascii("abc"), 3, 0, crcModeStraight), 0x9DD6);
    EXPECT_EQ(crc16(ascii("abc"), 3, 0, crcModeReflected), 0x58E9);
}

// No bytes give the start value, bit-reversed in the reflected mode:
// 0x1234 = 0001 0010 0011 0100, reversed 0010 1100 0100 1000 = 0x2C48.
TEST(Crc16, NoBytesGiveTheStartValue)
{
    EXPECT_EQ(crc16(ascii(""), 0, 0x1234, crcModeStraight), 0x1234);
    EXPECT_EQ(crc16(ascii(""), 0, 0x1234, crcModeReflected), 0x2C48);
    EXPECT_EQ(crc16(nullptr, 5, 0x1234, crcModeStraight), 0x1234);
    EXPECT_EQ(crc16(ascii("abc"), -1, 0x1234, crcModeStraight), 0x1234);
}

TEST(Crc16, ReverseBits16)
{
    EXPECT_EQ(reverseBits16(0x0001), 0x8000);
    EXPECT_EQ(reverseBits16(0x1234), 0x2C48);
    EXPECT_EQ(reverseBits16(0x00F0), 0x0F00);
    for (int x = 0; x < 0x10000; x += 97)
        EXPECT_EQ(reverseBits16(reverseBits16(static_cast<std::uint16_t>(x))), x);
}

} // namespace
} // namespace zolvin
