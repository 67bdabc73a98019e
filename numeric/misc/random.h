// random.h: the process-wide uniform random generators (lagged Fibonacci, Mersenne Twister,
// combined multiple recursive), their selection and seeding, and the uniform, integer and
// standard normal draws built on them.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolvin {

// Every random draw of the system starts from one process-wide uniform
// generator, reached through `uniformDraw`. Three generators are built in and
// one is selected at a time; the state of all three lives for the whole process
// (nothing is saved in workfiles) and is used by the user-interface thread only.

// Generator type codes, as RNDSEED's TYPE= option selects them.
inline constexpr int laggedFibonacciType = 0; // "KN", "KNUTH" (the default)
inline constexpr int mersenneTwisterType = 1; // "MT", "MTWISTER"
inline constexpr int combinedMrgType = 2;     // "LE", "LECUYER"

// The seed that asks for seeding from the clock.
inline constexpr int clockSeed = -999;

// The selected generator's type code (0, 1 or 2).
extern int randomGeneratorType;

// The selected generator's draw: a double in [0, 1). Every caller draws through
// this pointer; it always holds one of the three draws below.
extern double (*uniformDraw)();

// Selects the generator: 1 the Mersenne Twister, 2 the combined generator, any
// other value the lagged Fibonacci generator. Sets `randomGeneratorType` and
// `uniformDraw`; the generator keeps whatever state it had (no seeding).
void selectRandomGenerator(int type);

// Seeds the selected generator with the magnitude of seed (5 and -5 give the
// same sequence; -2147483648 is taken as 2^31) and drops a kept normal deviate.
// clockSeed (-999) seeds from the clock: the whole seconds since 1 January 1970,
// halved. The lagged Fibonacci generator is warmed up after seeding: its first
// value handed out is the 254th of the new sequence.
void seedRandomGenerator(int seed);

// The RNDSEED command, given its first option (upper case already) and its
// argument text. An option "TYPE=KN|KNUTH|MT|MTWISTER|LE|LECUYER" (blanks around
// the parts allowed) selects the generator first; any other option, or another
// value, selects nothing. The argument is evaluated as an integer expression (an
// empty text gives 0) and the selected generator is seeded with the result even
// when the evaluation left an error pending.
void setRandomSeed(std::string_view firstOption, std::string_view argumentText);

// A standard normal deviate by the polar method (Marsaglia): each pair of
// accepted uniform draws (a, b) gives two deviates; the first is returned and
// the second kept for the next call, which then draws no uniform number.
double drawStandardNormal();

// Fills out[0..n-1] with the next n draws of the selected generator, the same
// values in the same order as n calls of `uniformDraw` would give. The lagged
// Fibonacci generator copies its handed-out values a block at a time.
void fillUniformDraws(double *out, int n);

// Fills out[0..n-1] with the next n standard normal deviates, the same values
// in the same order as n calls of `drawStandardNormal` would give.
void fillStandardNormals(double *out, int n);

// An integer in 0..n with equal probability, as a double. A non-integer n gives
// one of 0..floor(n + 1) below n + 1 (2.5 gives 0..3). NA n gives NA without an
// error; n <= 0 gives NA and error 603 (unless an error is pending).
double drawUniformInteger(double n);

// The three generators' draws, each a double in [0, 1).
// Knuth's floating-point lagged Fibonacci generator (lags 100 and 37), handing
// out the first 100 of every 1009 values it computes.
double laggedFibonacciDraw();
// MT19937 (Matsumoto and Nishimura 1998). Drawing before any seeding seeds
// with 4357 first. Returns the tempered word times 2^-32 (never 1.0).
double mersenneTwisterDraw();
// L'Ecuyer's MRG32k5a (1999): two components of order 5.
double combinedMrgDraw();

// Seeds the lagged Fibonacci state by Knuth's first published seeding (with the
// low-bit array, without warm-up); the seed is used whole.
void laggedFibonacciSeed(std::uint32_t seed);
// Seeds MT19937 by the 1998 seeding (two steps of x = 69069 x + 1 per word, high
// halves kept); the next draw regenerates the whole state.
void mersenneTwisterSeed(std::uint32_t seed);
// Seeds both components of the combined generator from x = 1664525 x + 1013904223.
void combinedMrgSeed(std::uint32_t seed);

// Writes n (>= 100) new lagged Fibonacci values to a[0..n-1] and advances the
// state: a[j] = frac(a[j-100] + a[j-37]), the first 100 being the old state, and
// the new state the next 100 values of the same sequence.
void laggedFibonacciGenerate(double *a, int n);
// Refills the 1009-value buffer and returns its first value; only the first 100
// values of a refill are handed out.
double laggedFibonacciRefill();

} // namespace zolvin
