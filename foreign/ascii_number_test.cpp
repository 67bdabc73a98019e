// ascii_number_test.cpp: the numbers of text files: shortest round-trip writing, and the plain
// and full readings agreeing.
#include "foreign/ascii_number.h"

#include "core/text/na.h"
#include "foreign/transfer/transfer_info.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace zolvin {
namespace {

// Checks number writing and reading against each other and against the standard library. The
// helper turns a double into text through formatRoundTrip; one test compares such texts with fixed
// ones, and another sends random bit patterns through text and back by both readings. A third
// holds readPlain to std::from_chars, in the value and in which texts it takes, and the last runs
// single items under different AsciiOptions. Doubles are mostly compared by their bits, because ==
// would let -0.0 pass for 0.0. The random generators have fixed seeds, so a failing text comes up
// again on the next run.
std::string written(double value)
{
    char text[roundTripTextRoom];
    // Both arguments are evaluated before the constructor copies, so the buffer is filled by then,
    // and the length returned bounds the copy.
    return std::string(text, formatRoundTrip(value, text));
}

TEST(AsciiNumber, WritesTheShortestTextThatReadsBack)
{
    // Each text is the fewest significant digits that give the double back
    // ("%.12g" when it does); checked against the decimal expansions.
    const struct {
        // The smallest subnormal shows that 12 digits are tried first: "4.94065645841e-324" stays
        // although fewer digits would also read back. 1.0 / 3.0 needs 16 digits and DBL_MAX all
        // 17.
        double value;
        const char *text;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e5, "100000"},
        {1e20, "1e+20"},
        {std::ldexp(1.0, -1074), "4.94065645841e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written(c.value), c.text) << c.text;
}

TEST(AsciiNumber, RandomDoublesOverAllExponentsComeBackBitForBit)
{
    const NumberRules rules{AsciiOptions{}};
    std::mt19937_64 generator(20261213);
    int checked = 0;
    while (checked < 100000) {
        // Random bits, not random values, reach subnormals and both ends of the exponent range
        // alike.
        const double value = std::bit_cast<double>(generator());
        // Infinities and NaNs are outside what formatRoundTrip takes; they are skipped before the
        // count, so 100000 finite values are really checked.
        if (!std::isfinite(value))
            continue;
        ++checked;
        const std::string text = written(value);
        double back = 0;
        ASSERT_TRUE(rules.read(text, back)) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        double full = 0;
        // read stops at readPlain when that takes the text, so readFull is called directly to test
        // it on the same text.
        ASSERT_TRUE(rules.readFull(text, full)) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(full), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

// The plain reading gives std::from_chars' double bit for bit: short decimals
// (which it divides out itself) at and past the limits of its exact division,
// and random short decimals of every length and point position.
TEST(AsciiNumber, PlainReadingMatchesTheLibraryConversion)
{
    const NumberRules rules{AsciiOptions{}};
    // A failed ASSERT leaves just this lambda, so the texts after it are still checked.
    const auto expectLibraryValue = [&rules](const std::string &text) {
        double library = 0;
        const auto [end, problem] =
            std::from_chars(text.data(), text.data() + text.size(), library);
        const bool whole = problem == std::errc() && end == text.data() + text.size();
        double plain = 0;
        // The plain reading must also refuse what the library takes in part: "1.2.3" converts to
        // 1.2 but stops at the second point, so whole is false.
        ASSERT_EQ(rules.readPlain(text, plain), whole && std::isfinite(library)) << text;
        if (whole)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(plain), std::bit_cast<std::uint64_t>(library))
                << text;
    };
    // 9007199254740992 is 2^53, the last whole number divided out directly; 9007199254740993 goes
    // to the library. Leading zeros count towards the 19 digits, so the long 0.00...1 texts go
    // there too.
    for (const char *text : {"0.1",
                             "-0.53",
                             "-0",
                             "-0.00",
                             "1.",
                             ".5",
                             "-.5",
                             "00012.2500",
                             "9007199254740992",
                             "9007199254740993",
                             "0.9007199254740993",
                             "90071992547409.93",
                             "1234567890123456789",
                             "12345678901234567890",
                             "0.0000000000000000000001",
                             "0.00000000000000000000001",
                             "0.30000000000000004",
                             "1e5",
                             "-1.5E-3",
                             "1.2.3",
                             "-",
                             ".",
                             "-.",
                             "1-2",
                             "2-"})
        expectLibraryValue(text);
    std::mt19937_64 generator(20261214);
    for (int i = 0; i < 100000; ++i) {
        std::string text = std::to_string(generator() % 100000000000000000ULL);
        // The size is read before the cut, so between one digit and the whole number stays.
        text.resize(1 + generator() % text.size());
        // The point may land at either end: "482" can become ".482" or "482.".
        text.insert(generator() % (text.size() + 1), ".");
        if (generator() % 2 != 0)
            text.insert(0, "-");
        expectLibraryValue(text);
    }
}

TEST(AsciiNumber, ReadsItemsByTheOptions)
{
    AsciiOptions plain;
    AsciiOptions money;
    money.currencyCharacters = "$";
    money.allowCommas = true;
    AsciiOptions accounts;
    accounts.negativeParentheses = true;
    AsciiOptions missing;
    // This code looks like a plain number, so readPlain has to refuse it for readFull to answer
    // NA; -998 shows that its neighbour is still read as a number.
    missing.naCode = "-999";
    const double NA = naValue;
    const struct {
        const AsciiOptions *options;
        const char *text;
        bool isNumber;
        double value;
    } cases[] = {
        {&plain, "1D3", true, 1000},
        {&plain, "- 7", true, -7}, // the blank after the sign is skipped
        {&plain, "+7", true, 7},
        {&plain, " na ", true, NA},
        {&plain, "1.2.3", false, 0},
        {&plain, "-inf", false, 0},
        {&plain, "1e999", true, NA},
        {&plain, "1e-999", true, 0},
        {&plain, "$1,234", false, 0},
        {&money, "$1,234", true, 1234},
        {&accounts, "(12)", true, -12},
        {&plain, "(12)", false, 0},
        {&missing, "-999", true, NA},
        {&missing, "-998", true, -998},
    };
    for (const auto &c : cases) {
        const NumberRules rules(*c.options);
        double value = 0;
        ASSERT_EQ(rules.read(c.text, value), c.isNumber) << c.text;
        if (!c.isNumber)
            continue;
        // A NaN is unequal even to itself, so EXPECT_EQ cannot be used here and whatever is not
        // finite passes as NA.
        if (std::isnan(c.value))
            EXPECT_TRUE(!std::isfinite(value)) << c.text;
        else
            EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
} // namespace zolvin
