// random_internal.h: access to the random generators' state for their own tests: loading or
// clearing a Mersenne Twister state.
#pragma once

#include <cstdint>

namespace zolvin {

// Number of 32-bit words of the Mersenne Twister state.
inline constexpr int mersenneTwisterWords = 624;

// Replaces the Mersenne Twister state by words[0..623]; the next draw
// regenerates the whole state from them, as after seeding.
void mersenneTwisterLoadState(const std::uint32_t *words);
// Puts the Mersenne Twister back in its never-seeded state.
void mersenneTwisterForgetSeed();

} // namespace zolvin
