// mbf_number.h: the four-byte Microsoft Binary Format single of DOS workfile data files.
#pragma once

#include <cstdint>

namespace zolvin {

// An MBF single as a 32-bit word: the exponent byte on top (bits 24-31), the
// sign in bit 23 and 23 fraction bits below; a DOS data file keeps the word
// little-endian. The word 0 is 0.0; any other word is +-(1 + f) x 2^(e - 129),
// f the fraction bits as a fraction of 2^23 and e the exponent byte.

// The word of 1e-37, which DOS files use for NA.
inline constexpr std::uint32_t mbfNAWord = 0x06081CEAu;

// The value of a word: 0.0 for the word 0, NA for mbfNAWord.
double mbfToDouble(std::uint32_t word);

// The word of a value: 0 for 0.0 (either sign); mbfNAWord for NA and for a
// value too large for the format (exponent byte 256 or more); 0 for a value
// too small (exponent byte below 0). Fraction bits beyond the 23 kept are cut
// off, not rounded.
std::uint32_t doubleToMbf(double value);

} // namespace zolvin
