// mbf_number_test.cpp: MBF singles against words worked out by hand, and the round trip of every
// exponent.
#include "workfile/store/mbf_number.h"

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zolvin {
namespace {

// Words from the layout: value = +-(1 + f / 2^23) x 2^(e - 129).
TEST(MbfNumber, WordsWorkedOutByHand)
{
    struct Case {
        std::uint32_t word;
        double value;
    };
    const Case cases[] = {
        {0x00000000u, 0.0},
        {0x81000000u, 1.0},  // e 129, f 0
        {0x80800000u, -0.5}, // e 128, sign
        {0x82400000u, 3.0},  // e 130, f 0.5
        {0x84800000u, -8.0}, // e 132, sign
        {0x80400000u, 0.75}, // e 128, f 0.5
        // e 125, f 0x4CCCCC: (2^23 + 0x4CCCCC) / 2^27, the 0.1 that 23 bits keep.
        {0x7D4CCCCCu, 13421772.0 / 134217728.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mbfToDouble(c.word), c.value) << std::hex << c.word;
        EXPECT_EQ(doubleToMbf(c.value), c.word) << c.value;
    }
    // 0.1 = 0.8 x 2^-3: 2 x 0.8 - 1 = 0.6 = 0x4CCCCC.CC... x 2^-23, cut off.
    EXPECT_EQ(doubleToMbf(0.1), 0x7D4CCCCCu);
}

TEST(MbfNumber, NAAndValuesBeyondTheFormat)
{
    // 06081CEA is 1e-37: e 6, f 0x081CEA: (1 + 531690 / 2^23) x 2^-123 = 1.0000000e-37.
    EXPECT_TRUE(isNA(mbfToDouble(mbfNAWord)));
    EXPECT_EQ(doubleToMbf(naValue), mbfNAWord);
    EXPECT_EQ(doubleToMbf(std::numeric_limits<double>::infinity()), mbfNAWord);
    // 2^127 has exponent byte 128 + 128 = 256: too large.
    EXPECT_EQ(doubleToMbf(std::ldexp(1.0, 127)), mbfNAWord);
    EXPECT_EQ(doubleToMbf(-1e300), mbfNAWord);
    // 2^126 has exponent byte 255, the largest.
    EXPECT_EQ(doubleToMbf(std::ldexp(1.0, 126)) >> 24, 255u);
    // 2^-130 has exponent byte -129 + 128 = -1: too small, 0.
    EXPECT_EQ(doubleToMbf(std::ldexp(1.0, -130)), 0u);
    EXPECT_EQ(doubleToMbf(-0.0), 0u);
}

// Every exponent byte with fractions at both ends and inside, either sign:
// a word read and written again is the same word.
TEST(MbfNumber, EveryExponentRoundTrips)
{
    const std::uint32_t fractions[] = {0u, 1u, 0x081CEAu, 0x400000u, 0x555555u, 0x7FFFFFu};
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
        for (const std::uint32_t fraction : fractions) {
            for (const std::uint32_t sign : {0u, 1u << 23}) {
                const std::uint32_t word = (exponent << 24) | sign | fraction;
                const double value = mbfToDouble(word);
                if (word == 0 || word == mbfNAWord)
                    continue;
                ASSERT_FALSE(isNA(value)) << std::hex << word;
                EXPECT_EQ(doubleToMbf(value), word) << std::hex << word;
            }
        }
    }
}

} // namespace
} // namespace zolvin
