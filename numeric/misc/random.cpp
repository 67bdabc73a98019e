// random.cpp: the three uniform generators, their selection and seeding, and the draws on top.
#include "numeric/misc/random.h"

#include "core/objects/expression_hook.h"
#include "core/text/compiler_support.h"
#include "core/text/na.h"
#include "core/text/vstring.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random_internal.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zolvin {

namespace {

// --- Lagged Fibonacci generator (Knuth, TAOCP Vol. 2, 3rd ed., section 3.6) ---

constexpr int longLag = 100;                      // KK
constexpr int shortLag = 37;                      // LL
constexpr int lagDifference = longLag - shortLag; // KK - LL
constexpr int fibonacciBufferSize = 1009;         // values computed per refill
constexpr int seedingRounds = 69;                 // extra rounds after the seed's bits
constexpr double ulp = 0x1p-52;                   // unit in the last place of [0.5, 1)

double fibonacciState[longLag];              // values in [0, 1)
double fibonacciBuffer[fibonacciBufferSize]; // handed out up to the sentinel at [100]
double fibonacciStartSentinel = -1.0;        // makes the first draw refill
double *fibonacciReadPosition = &fibonacciStartSentinel;
bool fibonacciSeeded = false; // an unseeded state of zeros would draw 0 forever
constexpr std::uint32_t fibonacciDefaultSeed = 0;

// (x + y) mod 1 for x, y in [0, 1).
double fractionOfSum(double x, double y)
{
    const double sum = x + y;
    return sum - static_cast<int>(sum);
}

// The recurrence's loop is built for the baseline processor and, where the
// compiler can, for AVX2 and AVX-512 as well, chosen once at load time.
// a[j] = (a[j-100] + a[j-37]) mod 1 for j = 100 .. n - 1. Every read reaches
// back 37 places or more, so the compiler computes several j at once (the
// integer conversion of the fraction step too is one vector instruction);
// each value is the same addition, conversion and subtraction as one at a
// time, so the draws keep their bits.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void extendRecurrence(double *a, int n)
{
    for (int j = longLag; j < n; ++j)
        a[j] = fractionOfSum(a[j - longLag], a[j - shortLag]);
}

// The same recurrence on the integers k = a · 2^52 the values are (every
// value the seeding and the recurrence make is a multiple of 2^-52 in [0, 1)):
// k[j] = (k[j-100] + k[j-37]) mod 2^52, an integer addition in place of the
// floating addition, conversion and subtraction, with the same values exactly.
// The sums run modulo 2^64 and are reduced modulo 2^52 only where they are read
// (`valueOfInteger`): 2^52 divides 2^64, so the low 52 bits are the same.
//
// The values go in blocks of 37: block b is block b-1 plus the values 100
// places back, so the block before stays in registers (five vectors of eight)
// and only the reads 100 places back come from memory. Reading the 37 places
// back from memory instead would load each vector across two just-stored ones,
// which the processor cannot forward: every block would wait for the one before
// to reach the cache. A block writes 40 places, the last three of which the
// next block writes again, so k holds n + recurrenceSlack values.
constexpr int blockVectorLanes = 8;
constexpr int blockVectors = 5; // 40 places, the block's 37 and three more
constexpr int recurrenceSlack = blockVectors * blockVectorLanes;
constexpr std::uint64_t mantissaBits = (std::uint64_t{1} << 52) - 1;

// Runs for j = 100 .. n - 1 (places up to n + 38 are written). The five
// vectors are named one by one: as an array they would live on the stack.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void extendIntegerRecurrence(std::uint64_t *k, int n)
{
    using Lanes = std::uint64_t __attribute__((vector_size(blockVectorLanes * 8)));
    static_assert(blockVectors == 5 && blockVectors * blockVectorLanes >= shortLag);
    constexpr std::size_t bytes = sizeof(Lanes);
    if (n <= longLag)
        return;
    Lanes b0, b1, b2, b3, b4; // the block before
    const std::uint64_t *from = k + longLag - shortLag;
    std::memcpy(&b0, from, bytes);
    std::memcpy(&b1, from + blockVectorLanes, bytes);
    std::memcpy(&b2, from + 2 * blockVectorLanes, bytes);
    std::memcpy(&b3, from + 3 * blockVectorLanes, bytes);
    std::memcpy(&b4, from + 4 * blockVectorLanes, bytes);
    for (int j = longLag; j < n; j += shortLag) {
        const std::uint64_t *back = k + j - longLag;
        Lanes a0, a1, a2, a3, a4;
        std::memcpy(&a0, back, bytes);
        std::memcpy(&a1, back + blockVectorLanes, bytes);
        std::memcpy(&a2, back + 2 * blockVectorLanes, bytes);
        std::memcpy(&a3, back + 3 * blockVectorLanes, bytes);
        std::memcpy(&a4, back + 4 * blockVectorLanes, bytes);
        b0 += a0;
        b1 += a1;
        b2 += a2;
        b3 += a3;
        b4 += a4;
        std::uint64_t *to = k + j;
        std::memcpy(to, &b0, bytes);
        std::memcpy(to + blockVectorLanes, &b1, bytes);
        std::memcpy(to + 2 * blockVectorLanes, &b2, bytes);
        std::memcpy(to + 3 * blockVectorLanes, &b3, bytes);
        std::memcpy(to + 4 * blockVectorLanes, &b4, bytes);
    }
}

// The recurrence's values as integers of the first 100 (the state) and of the
// 100 after the n - 100 computed (the new state); the work area of a refill.
std::uint64_t fibonacciIntegers[fibonacciBufferSize + longLag + recurrenceSlack];
// Whether fibonacciIntegers[0..99] are the integers of the state as it stands
// (a run of refills leaves them there, so the next need not convert again).
bool integersHoldState = false;

// The integers of values on the 2^-52 grid of [0, 1) and back, through the
// mantissa of 1 + v (exact both ways; no conversion instruction, so the loops
// vectorise on the baseline processor).
std::uint64_t integerOfValue(double v)
{
    return std::bit_cast<std::uint64_t>(v + 1.0) & mantissaBits;
}

double valueOfInteger(std::uint64_t k)
{
    return std::bit_cast<double>((k & mantissaBits) | std::bit_cast<std::uint64_t>(1.0)) - 1.0;
}

// Whether the state's values are all multiples of 2^-52 in [0, 1), as its
// integers in k[0..99] (else the floating recurrence runs). Without a branch,
// so that it vectorises.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool stateAsIntegers(std::uint64_t *k)
{
    int inexact = 0;
    for (int i = 0; i < longLag; ++i) {
        const double v = fibonacciState[i];
        k[i] = integerOfValue(v);
        inexact |= static_cast<int>(!(v >= 0)) | static_cast<int>(!(v < 1)) |
                   static_cast<int>(valueOfInteger(k[i]) != v);
    }
    return inexact == 0;
}

// values[i] = the value of integer k[i] for i < n.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void valuesOfIntegers(const std::uint64_t *k, double *values, int n)
{
    for (int i = 0; i < n; ++i)
        values[i] = valueOfInteger(k[i]);
}

// Hands out the values of that many refills (100 each) to out, the same values
// as a refill at a time, without the buffer: the state stays in the integers
// from one refill to the next (a refill hands out its state as it stands and
// goes on from the 100 values after the 1009 computed). Leaves the state as
// after those refills and the buffer used up. Answers the values written: 0,
// nothing done, when the state is not on the integer grid.
int handOutWholeRefills(double *out, int refills)
{
    std::uint64_t *k = fibonacciIntegers;
    if (!integersHoldState && !stateAsIntegers(k))
        return 0;
    for (int r = 0; r < refills; ++r) {
        extendIntegerRecurrence(k, fibonacciBufferSize + longLag);
        valuesOfIntegers(k, out + static_cast<std::ptrdiff_t>(r) * longLag, longLag);
        std::memcpy(k, k + fibonacciBufferSize, longLag * sizeof *k);
    }
    valuesOfIntegers(k, fibonacciState, longLag);
    integersHoldState = true;
    fibonacciReadPosition = &fibonacciStartSentinel;
    return refills * longLag;
}

// --- Mersenne Twister MT19937 ---

constexpr int mtWords = mersenneTwisterWords; // N
constexpr int mtShift = 397;                  // M
constexpr int mtUsedUp = mtWords;             // index: every word handed out
constexpr int mtNeverSeeded = mtWords + 1;    // index: no seeding yet
constexpr std::uint32_t mtDefaultSeed = 4357;
constexpr std::uint32_t mtTwist[2] = {0u, 0x9908b0dfu};

std::uint32_t mtState[mtWords];
int mtIndex = mtNeverSeeded;

// The twisted word from words k and next, xored into word far.
std::uint32_t twistedWord(std::uint32_t word, std::uint32_t next, std::uint32_t far)
{
    const std::uint32_t y = (word & 0x80000000u) | (next & 0x7fffffffu);
    return far ^ (y >> 1) ^ mtTwist[y & 1u];
}

// Regenerates all 624 words and restarts the index.
void regenerateMersenneTwister()
{
    int k = 0;
    for (; k < mtWords - mtShift; ++k)
        mtState[k] = twistedWord(mtState[k], mtState[k + 1], mtState[k + mtShift]);
    for (; k < mtWords - 1; ++k)
        mtState[k] = twistedWord(mtState[k], mtState[k + 1], mtState[k + mtShift - mtWords]);
    mtState[mtWords - 1] = twistedWord(mtState[mtWords - 1], mtState[0], mtState[mtShift - 1]);
    mtIndex = 0;
}

// --- Combined multiple recursive generator MRG32k5a (L'Ecuyer 1999) ---

constexpr double mrgModulus1 = 4294949027.0;
constexpr double mrgModulus2 = 4294934327.0;
constexpr double mrgNorm = 2.3283163396834614e-10; // 1 / (m1 + 1)

double mrgState1[5]; // component 1, oldest first
double mrgState2[5]; // component 2, oldest first

// Shifts a component's state one place and appends the new value.
void pushMrgValue(double *state, double value)
{
    for (int j = 0; j < 4; ++j)
        state[j] = state[j + 1];
    state[4] = value;
}

// value - trunc(value / modulus) x modulus, brought into [0, modulus). The
// operands stay below 2^53, so every product and difference is exact.
double reduceModulo(double value, double modulus)
{
    value -= std::trunc(value / modulus) * modulus;
    if (value < 0.0)
        value += modulus;
    return value;
}

// --- Normal draw ---

int normalCacheEmpty = 1;  // 1 when no second normal deviate is held
double cachedNormal = 0.0; // the second deviate of the last polar pair

// The magnitude of a seed as unsigned, so that -2147483648 gives 2^31.
std::uint32_t seedMagnitude(long long seed)
{
    return static_cast<std::uint32_t>(seed < 0 ? -seed : seed);
}

// The text before and after the first '=' of an option, each trimmed.
bool splitOption(std::string_view option, vstring &name, vstring &value)
{
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = vstring(option.substr(0, equals)).trimmed();
    value = vstring(option.substr(equals + 1)).trimmed();
    return true;
}

// The generator code of a TYPE= value; -1 for no known keyword.
int generatorTypeOfKeyword(const vstring &value)
{
    if (value == "KN" || value == "KNUTH")
        return laggedFibonacciType;
    if (value == "MT" || value == "MTWISTER")
        return mersenneTwisterType;
    if (value == "LE" || value == "LECUYER")
        return combinedMrgType;
    return -1;
}

} // namespace

int randomGeneratorType = laggedFibonacciType;
double (*uniformDraw)() = laggedFibonacciDraw;

void selectRandomGenerator(int type)
{
    switch (type) {
    case mersenneTwisterType:
        randomGeneratorType = mersenneTwisterType;
        uniformDraw = mersenneTwisterDraw;
        return;
    case combinedMrgType:
        randomGeneratorType = combinedMrgType;
        uniformDraw = combinedMrgDraw;
        return;
    default:
        randomGeneratorType = laggedFibonacciType;
        uniformDraw = laggedFibonacciDraw;
        return;
    }
}

void seedRandomGenerator(int seed)
{
    normalCacheEmpty = 1;
    long long value = seed;
    if (seed == clockSeed)
        value = static_cast<long long>(platform::programClock().wallSeconds() / 2);
    const std::uint32_t magnitude = seedMagnitude(value);
    switch (randomGeneratorType) {
    case mersenneTwisterType:
        mersenneTwisterSeed(magnitude);
        return;
    case combinedMrgType:
        combinedMrgSeed(magnitude);
        return;
    default:
        // Warm-up: the first value handed out afterwards is the 254th.
        laggedFibonacciSeed(magnitude);
        laggedFibonacciRefill();
        for (int i = 0; i < 252; ++i)
            laggedFibonacciDraw();
        return;
    }
}

void setRandomSeed(std::string_view firstOption, std::string_view argumentText)
{
    vstring name;
    vstring value;
    if (splitOption(firstOption, name, value) && name == "TYPE") {
        const int type = generatorTypeOfKeyword(value);
        if (type >= 0)
            selectRandomGenerator(type);
    }
    // A long wider than the 32-bit seed is clamped, as reading it into a
    // 32-bit integer would.
    const long evaluated = expressionHook().evaluateIntegerExpression(vstring(argumentText));
    long long seed = evaluated;
    if (seed > std::numeric_limits<int>::max())
        seed = std::numeric_limits<int>::max();
    if (seed < std::numeric_limits<int>::min())
        seed = std::numeric_limits<int>::min();
    seedRandomGenerator(static_cast<int>(seed));
}

double drawStandardNormal()
{
    // Polar method (Marsaglia and Bray 1964; Knuth, TAOCP Vol. 2, 3.4.1,
    // Algorithm P): the uniform draws of a pair are taken in the order a, b.
    if (normalCacheEmpty == 0) {
        normalCacheEmpty = 1;
        return cachedNormal;
    }
    normalCacheEmpty = 0;
    double a = 0.0;
    double b = 0.0;
    double s = 0.0;
    do {
        a = 2.0 * uniformDraw() - 1.0;
        b = 2.0 * uniformDraw() - 1.0;
        s = a * a + b * b;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    cachedNormal = b * f;
    return a * f;
}

void fillUniformDraws(double *out, int n)
{
    if (uniformDraw != laggedFibonacciDraw) {
        for (int i = 0; i < n; ++i)
            out[i] = uniformDraw();
        return;
    }
    int i = 0;
    if (i < n && !fibonacciSeeded)
        out[i++] = laggedFibonacciDraw(); // seeds and warms up first
    while (i < n) {
        if (*fibonacciReadPosition < 0.0) {
            // Whole refills go straight from the recurrence to out.
            const int whole = (n - i) / longLag;
            const int handed = whole > 0 ? handOutWholeRefills(out + i, whole) : 0;
            if (handed > 0)
                i += handed;
            else
                out[i++] = laggedFibonacciRefill();
            continue;
        }
        // The read position lies in the buffer before the sentinel at [100]:
        // every value up to the sentinel is handed out as it stands.
        const int available = static_cast<int>(fibonacciBuffer + longLag - fibonacciReadPosition);
        const int take = std::min(available, n - i);
        std::memcpy(out + i, fibonacciReadPosition,
                    static_cast<std::size_t>(take) * sizeof(double));
        fibonacciReadPosition += take;
        i += take;
    }
}

void fillStandardNormals(double *out, int n)
{
    // The polar method rejects pairs, so the deviates come one at a time; the
    // fill saves the caller's dispatch per value.
    for (int i = 0; i < n; ++i)
        out[i] = drawStandardNormal();
}

double drawUniformInteger(double n)
{
    if (checkPositiveArgument(n) != 0)
        return naValue;
    const double count = n + 1.0;
    double r = 0.0;
    do
        r = std::floor(uniformDraw() * count);
    while (r == count);
    return r;
}

double laggedFibonacciDraw()
{
    if (!fibonacciSeeded) {
        // Drawn before any seeding: seed as RNDSEED 0 would, warm-up included.
        laggedFibonacciSeed(fibonacciDefaultSeed);
        laggedFibonacciRefill();
        for (int i = 0; i < 252; ++i)
            laggedFibonacciDraw();
    }
    if (*fibonacciReadPosition >= 0.0)
        return *fibonacciReadPosition++;
    return laggedFibonacciRefill();
}

double mersenneTwisterDraw()
{
    if (mtIndex >= mtUsedUp) {
        if (mtIndex == mtNeverSeeded)
            mersenneTwisterSeed(mtDefaultSeed);
        regenerateMersenneTwister();
    }
    std::uint32_t y = mtState[mtIndex++];
    // Tempering.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return static_cast<double>(y) * std::ldexp(1.0, -32);
}

double combinedMrgDraw()
{
    // L'Ecuyer, "Good parameters and implementations for combined multiple
    // recursive random number generators", Operations Research 47 (1999):
    // x1(n) = (1154721 x1(n-2) + 1739991 x1(n-4) - 1108499 x1(n-5)) mod m1,
    // x2(n) = (1776413 x2(n-1) + 865203 x2(n-3) - 1641052 x2(n-5)) mod m2.
    double p = 1154721.0 * mrgState1[3] - 1108499.0 * mrgState1[0];
    if (p > 0.0)
        p -= 7473172652438757.0; // 1739991 m1
    p += 1739991.0 * mrgState1[1];
    p = reduceModulo(p, mrgModulus1);
    pushMrgValue(mrgState1, p);

    double q = 1776413.0 * mrgState2[4] - 1641052.0 * mrgState2[0];
    if (q > 0.0)
        q -= 3715990064523381.0; // 865203 m2
    q += 865203.0 * mrgState2[2];
    q = reduceModulo(q, mrgModulus2);
    pushMrgValue(mrgState2, q);

    if (p > q)
        return (p - q) * mrgNorm;
    return (p - q + mrgModulus1) * mrgNorm;
}

void laggedFibonacciSeed(std::uint32_t seed)
{
    fibonacciSeeded = true;
    // Knuth's ranf_start of the first published version: u holds the
    // coefficients of a polynomial in z, l its lowest bits; squaring and
    // multiplying by z along the seed's bits give z^(seed-dependent power)
    // modulo the generator's characteristic polynomial.
    constexpr int work = longLag + longLag - 1; // 199
    double u[work];
    double l[work];
    // Steps 1-3: the starting polynomial.
    double ss = 2.0 * ulp * (static_cast<double>(seed) + 2.0);
    for (int j = 0; j < longLag; ++j) {
        u[j] = ss;
        l[j] = 0.0;
        ss += ss;
        if (ss >= 1.0)
            ss -= 1.0 - 2.0 * ulp;
    }
    for (int j = longLag; j < work; ++j)
        u[j] = l[j] = 0.0;
    // Step 4: make u[1] odd.
    u[1] += ulp;
    l[1] = ulp;
    // Step 5: once per bit of the seed, then 69 more times.
    std::uint32_t s = seed;
    for (int t = seedingRounds; t != 0;) {
        for (int j = longLag - 1; j > 0; --j) { // square
            l[j + j] = l[j];
            u[j + j] = u[j];
        }
        for (int j = work - 1; j > lagDifference; j -= 2) {
            l[work - j] = 0.0;
            u[work - j] = u[j] - l[j];
        }
        for (int j = work - 1; j >= longLag; --j) { // reduce modulo the polynomial
            if (l[j] == 0.0)
                continue;
            l[j - lagDifference] = ulp - l[j - lagDifference];
            u[j - lagDifference] = fractionOfSum(u[j - lagDifference], u[j]);
            l[j - longLag] = ulp - l[j - longLag];
            u[j - longLag] = fractionOfSum(u[j - longLag], u[j]);
        }
        if ((s & 1u) != 0) { // multiply by z
            for (int j = longLag; j > 0; --j) {
                l[j] = l[j - 1];
                u[j] = u[j - 1];
            }
            l[0] = l[longLag];
            u[0] = u[longLag];
            if (l[longLag] != 0.0) {
                l[shortLag] = ulp - l[shortLag];
                u[shortLag] = fractionOfSum(u[shortLag], u[longLag]);
            }
        }
        if (s != 0)
            s >>= 1;
        else
            --t;
    }
    // Step 6.
    integersHoldState = false;
    for (int j = 0; j < shortLag; ++j)
        fibonacciState[j + lagDifference] = u[j];
    for (int j = shortLag; j < longLag; ++j)
        fibonacciState[j - shortLag] = u[j];
}

void mersenneTwisterSeed(std::uint32_t seed)
{
    // Matsumoto and Nishimura's sgenrand (1998): the high halves of two
    // successive values of x = 69069 x + 1 make each word.
    for (std::uint32_t &word : mtState) {
        word = seed & 0xffff0000u;
        seed = 69069u * seed + 1u;
        word |= (seed & 0xffff0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    mtIndex = mtUsedUp;
}

void combinedMrgSeed(std::uint32_t seed)
{
    std::uint32_t x = seed;
    for (double &value : mrgState1) {
        x = 1664525u * x + 1013904223u;
        value = static_cast<double>(x % 4294949027u);
    }
    for (double &value : mrgState2) {
        x = 1664525u * x + 1013904223u;
        value = static_cast<double>(x % 4294934327u);
    }
}

namespace {

// Knuth's ranf_array: a[j] = (a[j-100] + a[j-37]) mod 1, the first 100 the
// state, the new state the 100 values after a[n-1] (those after a[99] when n
// is smaller). Only a[0..written-1] are stored (a refill hands out the first
// 100 alone). On integers where the state allows it, with the same values.
void generateFibonacci(double *a, int n, int written)
{
    const int end = std::max(n, longLag) + longLag;
    std::uint64_t *k = fibonacciIntegers;
    std::vector<std::uint64_t> longer;
    if (end > fibonacciBufferSize + longLag) {
        longer.resize(static_cast<std::size_t>(end + recurrenceSlack));
        k = longer.data();
    }
    for (int j = 0; j < longLag; ++j)
        a[j] = fibonacciState[j];
    const bool held = integersHoldState && k == fibonacciIntegers;
    integersHoldState = false;
    if (!held && !stateAsIntegers(k)) {
        extendRecurrence(a, n);
        int j = std::max(n, longLag);
        for (int i = 0; i < shortLag; ++i, ++j)
            fibonacciState[i] = fractionOfSum(a[j - longLag], a[j - shortLag]);
        for (int i = shortLag; i < longLag; ++i, ++j)
            fibonacciState[i] = fractionOfSum(a[j - longLag], fibonacciState[i - shortLag]);
        return;
    }
    extendIntegerRecurrence(k, end);
    if (written > longLag)
        valuesOfIntegers(k + longLag, a + longLag, written - longLag);
    valuesOfIntegers(k + end - longLag, fibonacciState, longLag);
    if (k == fibonacciIntegers) {
        std::memcpy(k, k + end - longLag, longLag * sizeof *k);
        integersHoldState = true;
    }
}

} // namespace

void laggedFibonacciGenerate(double *a, int n)
{
    generateFibonacci(a, n, n);
}

double laggedFibonacciRefill()
{
    generateFibonacci(fibonacciBuffer, fibonacciBufferSize, longLag);
    fibonacciBuffer[longLag] = -1.0; // sentinel: only [0..99] are handed out
    fibonacciReadPosition = fibonacciBuffer + 1;
    return fibonacciBuffer[0];
}

void mersenneTwisterLoadState(const std::uint32_t *words)
{
    for (int i = 0; i < mtWords; ++i)
        mtState[i] = words[i];
    mtIndex = mtUsedUp;
}

void mersenneTwisterForgetSeed()
{
    mtIndex = mtNeverSeeded;
}

} // namespace zolvin
