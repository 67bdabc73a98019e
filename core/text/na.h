// na.h: the missing value NA and its test.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zolvin {

// NA is the bit pattern 0x7FF8000000000000; every NaN and infinity counts as NA.
inline constexpr std::uint64_t naBits = 0x7FF8000000000000ULL;
inline const double naValue = std::bit_cast<double>(naBits);

inline bool isNA(double x) { return !std::isfinite(x); }

} // namespace zolvin
