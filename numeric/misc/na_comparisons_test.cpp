// na_comparisons_test.cpp: the NA rule of comparisons and logical tests, and rounding to
// significant digits.
#include "numeric/misc/na_comparisons.h"

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zolvin {
namespace {

const double inf = std::numeric_limits<double>::infinity();

TEST(NaComparisons, EqualityTreatsNAAsItsOwnValue)
{
    const struct {
        double a, b;
        int equal;
    } cases[] = {
        {naValue, naValue, 1}, {naValue, 0, 0}, {0, naValue, 0}, {1, 1, 1}, {1, 2, 0},
        {inf, naValue, 1}, // every infinity counts as NA
    };
    for (const auto &c : cases) {
        EXPECT_EQ(equalWithNA(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(notEqualWithNA(c.a, c.b), 1 - c.equal) << c.a << " " << c.b;
    }
}

TEST(NaComparisons, OrderingAndLogicAreFalseWithNA)
{
    // Columns: >=, <=, >, <, or, and.
    const struct {
        double a, b;
        int results[6];
    } cases[] = {
        {1, 2, {0, 1, 0, 1, 1, 1}},
        {2, 2, {1, 1, 0, 0, 1, 1}},
        {0, 0, {1, 1, 0, 0, 0, 0}},
        {2, -3, {1, 0, 1, 0, 1, 1}},
        {0, 5, {0, 1, 0, 1, 1, 0}},
        {naValue, 1, {0, 0, 0, 0, 0, 0}},
        {1, naValue, {0, 0, 0, 0, 0, 0}},
        {naValue, naValue, {0, 0, 0, 0, 0, 0}},
        {0, naValue, {0, 0, 0, 0, 0, 0}},
        {inf, 1, {0, 0, 0, 0, 0, 0}},
        // Large finite operands compare normally although their sum overflows.
        {1e308, 1e308, {1, 1, 0, 0, 1, 1}},
        {1e308, -1e308, {1, 0, 1, 0, 1, 1}},
        {-1e308, -1e308, {1, 1, 0, 0, 1, 1}},
    };
    for (const auto &c : cases) {
        const int got[6] = {
            greaterOrEqualWithNA(c.a, c.b), lessOrEqualWithNA(c.a, c.b), greaterWithNA(c.a, c.b),
            lessWithNA(c.a, c.b),           orWithNA(c.a, c.b),          andWithNA(c.a, c.b)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], c.results[i]) << c.a << " " << c.b << " test " << i;
    }
}

TEST(NaComparisons, RoundToSignificantDigits)
{
    const struct {
        double x;
        int digits;
        double zeroLimit;
        double expected;
    } cases[] = {
        {1234.5678, 3, 0, 1230},
        {-0.456, 2, 0, -0.46},
        // Below 1 the digits before the point count as 0 (or fewer), so the
        // digits are decimal places: 0.0123 to 2 gives 0.01.
        {0.0123, 2, 0, 0.01},
        {0.00123, 2, 0, 0.001}, // log10 = -2.9 gives -1 digit before the point
        {999.96, 4, 0, 1000},   // rounds up into the next power of ten
        {1000, 3, 0, 1000},
        {25, 1, 0, 30}, // halves away from zero
        {-25, 1, 0, -30},
        {5e-11, 3, 1e-10, 0},
        {-1e-10, 3, 1e-10, 0},
        {1.2345, 0, 0, 1.2345}, // no digits: unchanged
        {0, 3, 0, 0},
        // A value near the smallest normal double keeps its digits although
        // 10^e itself overflows there: 3.456e-308 has k = trunc(-307.46 + 1)
        // = -306 digits before the point, so e = 3 + 306 = 309 decimal places
        // and the digits kept are 35.
        {3.456e-308, 3, 0, 3.5e-308},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundToSignificant(c.x, c.digits, c.zeroLimit), c.expected)
            << c.x << " to " << c.digits;
    EXPECT_TRUE(isNA(roundToSignificant(naValue, 3, 0)));
}

} // namespace
} // namespace zolvin
