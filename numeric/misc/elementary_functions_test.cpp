// elementary_functions_test.cpp: the library's exp and log against an extended-precision
// reference over their whole range, their special values, and the strip routines against the
// one-value routines bit for bit.
//
// Each range of numeric/misc/testdata/elementary_floors.csv holds 500,000 arguments: random
// ones (fixed seed) or an even sweep (evenly spaced, or evenly spaced in log x, or evenly
// spaced in the bits); the worst error in ulps of the correctly rounded result and the fewest
// correct significant digits (minus log10 of the relative error) must stay within the range's
// floors. The reference is the long double expl and logl of the C library (x87 80-bit
// arithmetic), whose error is below 2^-60 relative, far under the hundredth of an ulp of a
// double the floors need: good enough to judge 1 ulp. A floor may be tightened when a change
// gains accuracy; loosening one needs a reason.
#include "numeric/misc/elementary_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr int pointsPerRange = 500000;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double denormMin = std::numeric_limits<double>::denorm_min();
constexpr double largest = std::numeric_limits<double>::max();

// One sampled range: its name in the floors file, the function, and the
// argument at a point (0 .. pointsPerRange - 1), random or a sweep.
struct SampledRange {
    std::string name;
    bool isExp;
    std::function<double(std::mt19937_64 &, int)> draw;
};

double uniformIn(std::mt19937_64 &generator, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(generator);
}

// A double whose bits are uniform between those of low and high (both
// positive): every binade equally likely.
double uniformBits(std::mt19937_64 &generator, double low, double high)
{
    const auto from = std::bit_cast<std::uint64_t>(low);
    const auto to = std::bit_cast<std::uint64_t>(high);
    return std::bit_cast<double>(std::uniform_int_distribution<std::uint64_t>(from, to)(generator));
}

// The point-th of pointsPerRange evenly spaced values from low to high.
double sweep(int point, double low, double high)
{
    return low + (high - low) * (point / static_cast<double>(pointsPerRange - 1));
}

std::vector<SampledRange> sampledRanges()
{
    return {
        {"exp_small", true, [](auto &g, int) { return uniformIn(g, -1.0, 1.0); }},
        {"exp_tiny", true,
         [](auto &g, int) { return (g() & 1 ? 1.0 : -1.0) * uniformBits(g, 0x1p-60, 0x1p-10); }},
        {"exp_normal_results", true, [](auto &g, int) { return uniformIn(g, -708.39, 709.78); }},
        {"exp_near_overflow", true, [](auto &g, int) { return uniformIn(g, 700.0, 709.7827); }},
        {"exp_denormal_results", true, [](auto &g, int) { return uniformIn(g, -745.13, -708.4); }},
        {"exp_sweep_-745_-708.4", true,
         [](auto &, int point) { return sweep(point, -745.0, -708.4); }},
        {"exp_sweep_-708.4_710", true,
         [](auto &, int point) { return sweep(point, -708.4, 709.78); }},
        {"log_near_one", false, [](auto &g, int) { return uniformIn(g, 0.5, 2.0); }},
        {"log_very_near_one", false,
         [](auto &g, int) { return 1.0 + uniformIn(g, -0x1p-20, 0x1p-20); }},
        {"log_all_normals", false,
         [](auto &g, int) { return uniformBits(g, std::numeric_limits<double>::min(), largest); }},
        {"log_denormals", false, [](auto &g, int) { return uniformBits(g, denormMin, 0x1p-1022); }},
        {"log_sweep_0.5_2", false, [](auto &, int point) { return sweep(point, 0.5, 2.0); }},
        {"log_sweep_1e-300_1e300", false,
         [](auto &, int point) { return std::pow(10.0, sweep(point, -300.0, 300.0)); }},
        // Within 4 places of an edge between two of log's 128 intervals, in
        // any binade, and of a point where exp's reduction moves to the next
        // multiple of ln2/128: where a wrong rounding of the index would show.
        {"log_interval_edges", false,
         [](auto &g, int point) {
             const std::uint64_t edge = 0x3fe6a00000000000ULL + (std::uint64_t{1} << 44) +
                                        (static_cast<std::uint64_t>(point % 128) << 45);
             const auto shift = static_cast<std::int64_t>(g() % 2040) - 1020;
             const auto offset = static_cast<std::int64_t>(g() % 9) - 4;
             return std::bit_cast<double>(edge + static_cast<std::uint64_t>(offset)) *
                    std::ldexp(1.0, static_cast<int>(shift));
         }},
        {"exp_reduction_edges", true,
         [](auto &g, int) {
             const double n = std::floor(uniformIn(g, -95000.0, 131000.0)) + 0.5;
             const double edge = n * (0.6931471805599453 / 128.0);
             const auto offset = static_cast<int>(g() % 9) - 4;
             double x = edge;
             for (int step = 0; step < std::abs(offset); ++step)
                 x = std::nextafter(x, offset > 0 ? infinity : -infinity);
             return x;
         }},
        {"log_sweep_denormals", false,
         [](auto &, int point) {
             const auto top = std::bit_cast<std::uint64_t>(0x1p-1022);
             return std::bit_cast<double>(
                 1 + static_cast<std::uint64_t>(sweep(point, 0.0, static_cast<double>(top - 2))));
         }},
    };
}

// Worst error in ulps of the correctly rounded result, and fewest digits.
struct Accuracy {
    double worstUlps = 0.0;
    double worstAt = 0.0;
    double fewestDigits = std::numeric_limits<double>::infinity();
};

// The error of got against the reference, in units of the last place of the
// reference rounded to double (denormal spacing below the normal range).
double ulpError(double got, long double reference)
{
    int exponent = 0;
    std::frexp(static_cast<double>(reference), &exponent);
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<long double>(got) - reference) / ulp);
}

Accuracy measure(const SampledRange &range)
{
    std::mt19937_64 generator(20261213);
    Accuracy accuracy;
    for (int point = 0; point < pointsPerRange; ++point) {
        const double x = range.draw(generator, point);
        const long double reference = range.isExp ? std::exp(static_cast<long double>(x))
                                                  : std::log(static_cast<long double>(x));
        const double got = range.isExp ? elementaryExp(x) : elementaryLog(x);
        const double ulps = ulpError(got, reference);
        if (ulps > accuracy.worstUlps) {
            accuracy.worstUlps = ulps;
            accuracy.worstAt = x;
        }
        const long double relative = std::fabs((got - reference) / reference);
        if (relative > 0.0L)
            accuracy.fewestDigits =
                std::min(accuracy.fewestDigits, -static_cast<double>(std::log10(relative)));
    }
    return accuracy;
}

// The floors: range name -> (worst ulps allowed, fewest digits allowed).
std::map<std::string, std::pair<double, double>> readFloors()
{
    std::map<std::string, std::pair<double, double>> floors;
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "numeric/misc/testdata/elementary_floors.csv");
    EXPECT_TRUE(in);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, ulps, digits;
        std::getline(fields, name, ',');
        std::getline(fields, ulps, ',');
        std::getline(fields, digits, ',');
        floors[name] = {std::stod(ulps), std::stod(digits)};
    }
    return floors;
}

TEST(ElementaryFunctions, AccuracyKeepsTheFloorsOverTheWholeRange)
{
    const auto floors = readFloors();
    for (const SampledRange &range : sampledRanges()) {
        ASSERT_TRUE(floors.count(range.name)) << range.name;
        const auto [ulpCeiling, digitFloor] = floors.at(range.name);
        const Accuracy accuracy = measure(range);
        // Within 1 ulp everywhere, whatever the table says.
        EXPECT_LT(accuracy.worstUlps, 1.0) << range.name << " at " << accuracy.worstAt;
        EXPECT_LE(accuracy.worstUlps, ulpCeiling) << range.name << " at " << accuracy.worstAt;
        EXPECT_GE(accuracy.fewestDigits, digitFloor) << range.name;
        std::printf("%s: worst %.4f ulp at %.17g, fewest digits %.2f\n", range.name.c_str(),
                    accuracy.worstUlps, accuracy.worstAt, accuracy.fewestDigits);
    }
}

TEST(ElementaryFunctions, SpecialValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        double exp;
        double log;
    };
    // Exact results, and the limits of the range: exp overflows above
    // log(DBL_MAX) = 709.782712893384 and gives the smallest denormal down to
    // log(2^-1074) - log(2)/2 = -745.1332191019412; log(2^-1074) = -1074 log 2.
    const Case cases[] = {
        {0.0, 1.0, -infinity},
        {-0.0, 1.0, -infinity},
        {1.0, 2.718281828459045, 0.0},
        {infinity, infinity, infinity},
        {-infinity, 0.0, nan},
        {nan, nan, nan},
        {-1.0, 0.36787944117144233, nan},
        {710.0, infinity, 6.5652649700353614},
        {-746.0, 0.0, nan},
        {-745.13, denormMin, nan},
        {denormMin, 1.0, -744.44007192138127},
        {largest, infinity, 709.78271289338397},
    };
    // Within one ulp of the value given, or the same special value.
    auto matches = [](double got, double expected) {
        if (std::isnan(expected))
            return std::isnan(got);
        if (std::isinf(expected) || expected == 0.0)
            return got == expected;
        return std::fabs(got - expected) <= std::fabs(expected) * 0x1p-52;
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(matches(elementaryExp(c.x), c.exp)) << "exp " << c.x;
        EXPECT_TRUE(matches(elementaryLog(c.x), c.log)) << "log " << c.x;
    }
    EXPECT_EQ(elementaryLog(1.0), 0.0);
    EXPECT_FALSE(std::signbit(elementaryLog(1.0)));
    EXPECT_EQ(elementaryExp(0.0), 1.0);
    // exp(-744.44) = 2^-1074 within half its spacing, log of that returns it.
    EXPECT_EQ(elementaryExp(-744.44007192138127), denormMin);
}

TEST(ElementaryFunctions, StripsGiveTheBitsOfOneValueAtATime)
{
    // Edge values of both functions, then random arguments of every kind;
    // strip lengths that leave every remainder of the vector loops.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  denormMin,
                                  -denormMin,
                                  0x1p-1022,
                                  0x1.fp-1023,
                                  largest,
                                  -largest,
                                  infinity,
                                  -infinity,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  708.0,
                                  -708.0,
                                  -700.0,
                                  -700.0000000000001,
                                  -708.3964185322641,
                                  709.0,
                                  -709.0,
                                  709.78271289338397,
                                  709.7827128933841,
                                  -745.1332191019411,
                                  -745.1332191019412,
                                  -744.44,
                                  350.0,
                                  350.0000000000001,
                                  0.5,
                                  2.0};
    std::mt19937_64 generator(7);
    for (int i = 0; i < 20000; ++i) {
        switch (i % 4) {
        case 0:
            values.push_back(uniformIn(generator, -800.0, 800.0));
            break;
        case 1:
            values.push_back(std::bit_cast<double>(generator()));
            break;
        case 2:
            values.push_back(uniformIn(generator, -3.0, 3.0));
            break;
        default:
            values.push_back(uniformBits(generator, denormMin, largest));
            break;
        }
    }
    std::vector<double> strip(values.size());
    for (int length : {static_cast<int>(values.size()), 1, 3, 7, 13, 26}) {
        for (int start = 0; start + length <= static_cast<int>(values.size()); start += length) {
            // The answer tells whether every argument lay in the core range.
            const bool expCore =
                std::all_of(values.begin() + start, values.begin() + start + length, [](double v) {
                    return v >= elementary::expCoreLow && v <= elementary::expCoreHigh;
                });
            const bool logCore =
                std::all_of(values.begin() + start, values.begin() + start + length,
                            [](double v) { return v >= 0x1p-1022 && v <= largest; });
            EXPECT_EQ(elementaryExpStrip(values.data() + start, length, strip.data() + start),
                      expCore);
            for (int i = start; i < start + length; ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(strip[i]),
                          std::bit_cast<std::uint64_t>(elementaryExp(values[i])))
                    << "exp of " << values[i];
            EXPECT_EQ(elementaryLogStrip(values.data() + start, length, strip.data() + start),
                      logCore);
            for (int i = start; i < start + length; ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(strip[i]),
                          std::bit_cast<std::uint64_t>(elementaryLog(values[i])))
                    << "log of " << values[i];
            if (length == static_cast<int>(values.size()))
                break;
            if (start > 2000)
                break;
        }
    }
}

} // namespace
} // namespace zolvin
