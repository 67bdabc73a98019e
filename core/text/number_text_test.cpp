// number_text_test.cpp: reading and writing numbers, number fields and clock stamps.
#include "core/text/number_text.h"

#include "core/text/na.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <optional>
#include <string>
#include <utility>

namespace zolvin {
namespace {

TEST(NumberText, ToNumberReadsCNumbers)
{
    struct Case {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"1e3", 1000.0},
        {"na", 0.0}, // only "NA" exactly is NA
        {" NA", 0.0},
        {"  -2.5xyz", -2.5},
        {"+5", 5.0},
        {".5", 0.5},
        {"1e", 1.0}, // an exponent without digits is not read
        {"abc", 0.0},
        {"--5", 0.0},
        {"", 0.0},
        {"1e-999", 0.0}, // underflow reads as 0
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000001",
         0.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toNumber(c.text), c.expected) << c.text;
    EXPECT_TRUE(isNA(toNumber("NA")));
    EXPECT_TRUE(isNA(toNumber("1e999"))); // overflow is an infinity, so NA
    EXPECT_TRUE(isNA(toNumber(std::string(400, '9'))));
    EXPECT_TRUE(isNA(toNumber("nan")));
}

TEST(NumberText, ToNumberLenientReadsTypedData)
{
    struct Case {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"$ -1,234,567.89", -1234567.89},
        {"1.5,3", 1.5}, // a ',' after the point ends the number
        {"$1,234.5", 1234.5},
        {" + 12", 12.0},
        {"-.5", -0.5},
        {"1,000e3", 1e6},
        {"12abc", 12.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toNumberLenient(c.text), c.expected) << c.text;
    for (const char *text : {"abc", "NA", "", "$", "- x", "$$1"})
        EXPECT_TRUE(isNA(toNumberLenient(text))) << text;
}

TEST(NumberText, IsNumberTextAcceptsDecimalNumbersAndNA)
{
    for (const char *text : {" na ", "NA", "-1.5e-3", "+ 7", "7.", ".5", "1E+10", "  12  "})
        EXPECT_TRUE(isNumberText(text)) << text;
    for (const char *text : {"1.2.3", "e5", "1e", "NAN", "1 2", "", ".", "+", "1e+", "N A", "1x"})
        EXPECT_FALSE(isNumberText(text)) << text;
}

TEST(NumberText, WholeIntegerOf)
{
    const std::pair<const char *, int> whole[] = {{" 12 ", 12}, {"+3", 3}, {"-2", -2}, {"0", 0}};
    for (const auto &[text, value] : whole)
        EXPECT_EQ(wholeIntegerOf(text), std::optional<int>(value)) << text;
    for (const char *text : {"", " ", "+", "x", "1.5", "3x", "1 2", "+-1", "99999999999"})
        EXPECT_FALSE(wholeIntegerOf(text).has_value()) << text;
}

TEST(NumberText, IsIntegerAndToInt)
{
    for (const char *text : {"12", " -12", "+0"})
        EXPECT_TRUE(isInteger(text)) << text;
    for (const char *text : {"", "+", "12 ", "1.0", "1e3", "- 1"})
        EXPECT_FALSE(isInteger(text)) << text;

    EXPECT_EQ(toInt(" 42abc"), 42);
    EXPECT_EQ(toInt("-7"), -7);
    EXPECT_EQ(toInt("x1"), 0);
    EXPECT_EQ(toInt("99999999999"), INT_MAX); // held at the limit
    EXPECT_EQ(toInt("-2147483648"), INT_MIN);
    EXPECT_EQ(toLong("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(toLong("4294967296"), 4294967296LL);
}

TEST(NumberText, PlainNumberTexts)
{
    EXPECT_EQ(formatNumber(1.0 / 3.0), "0.3333333333");
    EXPECT_EQ(formatNumber(INFINITY), "NA");
    EXPECT_EQ(formatNumber(naValue), "NA");
    EXPECT_EQ(formatNumber(1e20), "1e+20");
    EXPECT_EQ(formatNumber(-0.1), "-0.1");
    EXPECT_EQ(formatInt(-42), "-42");
    EXPECT_EQ(formatLong(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(formatIntZeroPadded(7, 2), "07");
    EXPECT_EQ(formatIntZeroPadded(123, 2), "123");
    EXPECT_EQ(formatIntZeroPadded(-7, 3), "-07"); // as "%03d"
    EXPECT_EQ(formatPointer(0xBEEFu), "0000BEEF");
}

TEST(NumberText, FormatNumberWithFollowsCFormats)
{
    struct Case {
        double x;
        const char *format;
        const char *expected; // what printf writes in the C locale
    };
    const Case cases[] = {
        {3.14159, "%.2f", "3.14"},
        {3.14159, "%8.3f", "   3.142"},
        {3.14159, "%-8.1f|", "3.1     |"},
        {3.14159, "%+07.2f", "+003.14"},
        {3.0, "%#.0f", "3."},
        {12345.678, "%.3e", "1.235e+04"},
        {12345.678, "%.3E", "1.235E+04"},
        {1e-120, "%.1E", "1.0E-120"},
        {0.5, "x=%g%%", "x=0.5%"},
        {100000.0, "%g", "100000"},
        {1000000.0, "%g", "1e+06"},
        {1.5, "%#g", "1.50000"},
        {0.0001, "%#.3g", "0.000100"},
        {2.5, "%d", "2.5"}, // other conversions read as %g
        {2.5, "%5.1f %f", "  2.5 %f"},
        {2.5, nullptr, "2.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumberWith(c.x, c.format), c.expected) << (c.format ? c.format : "null");
    EXPECT_EQ(formatNumberWith(naValue, "%.2f"), "NA");
}

TEST(NumberText, FormatNumberInFieldFitsTheSpec)
{
    struct Case {
        double x;
        float spec;
        const char *expected;
    };
    const Case cases[] = {
        {3.14159, 8.2f, "    3.14"},
        {-12345.678, 8.2f, "-12345.7"},  // one too long with 2 decimals: one dropped
        {123456789.0, 8.2f, " *******"}, // 4 too long, only 2 decimals to drop
        {naValue, 8.2f, "   NA   "},
        {0.00001234, -10.0f,
         " 1.234E-05"}, // m = (int)(-4.91 + 2) = -2 < -1: exponent, 10 - 7 decimals
        {123.456, -10.0f, " 123.45600"}, // m = 4: 10 - 4 - 1 = 5 decimals
        {0.0, -10.0f, " 0.0000000"},     // m = 1 < 3: 10 - 3 decimals
        {1e12, -10.0f, " 1.000E+12"},    // m = 14 > 10
        {3.5, 12.4f, "      3.5000"},
        {5.0, 8.0f, "       5"},            // no decimals, no point
        {123456.789, 0.05f, " 1.2346E+05"}, // 4 decimals in 11
        {1e-120, 0.05f, "1.0000E-120"},     // a three-digit exponent fills the reserve
        {-1e-120, 0.05f, "-1.000E-120"},    // one too long: one decimal dropped
        {9999.96, 6.3f, " *****"},          // 2 decimals dropped give 10000.0, still too long
        {0.1, 0.0f, "0.1"},                 // "%.12g"
        {1.0 / 3.0, 0.0f, "0.333333333333"},
        {naValue, 0.0f, "NA"},
        {INFINITY, 4.1f, " NA "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumberInField(c.x, c.spec), c.expected) << c.x << " at " << c.spec;
    EXPECT_EQ(formatNumberInField(1.0, 1e30f).length(), 65535); // widths are held at 65535
    EXPECT_EQ(formatNumberPadded(1.5, 4.1f, 2, 1), "   1.5 ");
}

TEST(NumberText, FormatNumberDigitsSizesTheField)
{
    struct Case {
        double x;
        int width;
        int decimals;
        const char *expected;
    };
    const Case cases[] = {
        {1.0 / 3.0, 0, 0, "0.33333333333333"}, // "%.14g"
        {naValue, 0, 0, "NA"},
        {12.5, 1, 1, " 12.5"}, // m = 3: 3 + 1 + 1 characters
        {-12.5, 1, 1, "-12.5"},
        {9.96, 1, 1, " 10.0"},   // rounding is allowed for: m = (int)(log10(10.01) + 2) = 3
        {7.0, 1, 0, " 7"},       // at least 2 before the decimals
        {1e-201, 1, 2, " 0.00"}, // tiny magnitudes are 0
        {123.456, -10, 0, " 123.45600"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumberDigits(c.x, static_cast<std::int8_t>(c.width),
                                     static_cast<std::int8_t>(c.decimals)),
                  c.expected)
            << c.x << " " << c.width << "." << c.decimals;
}

TEST(NumberText, FormatNumberByPictureLaysOutThePicture)
{
    struct Case {
        double x;
        const char *picture;
        const char *expected;
    };
    const Case cases[] = {
        {3.14159, "###.##", "  3.14"},         // '.' at 4: 6 - 4 = 2 decimals
        {42.7, "#####", "   43"},              // no '.': no decimals
        {12345.678, "##.##^^^^", " 1.23E+04"}, // 9 - 4 - 3 = 2 decimals
        {0.01, "######!!!!", " 1.000E-02"},    // below 0.099999: 10 - 7 decimals
        {42.0, "######!!!!", "    42    "},    // field at spec 6 and four blanks
        {1e-201, "#.##", " 0.0"},              // tiny is 0; '.' at 2 counts as 3: 4 - 3 = 1 decimal
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumberByPicture(c.x, c.picture), c.expected) << c.picture;
}

TEST(NumberText, ClockStampsUseTheProgramClocksLocalTime)
{
    // 2001-01-05 13:45:07 UTC: 11327 days after 1970-01-01 and 49507 seconds.
    constexpr std::int64_t moment = 978702307;
    platform::TestClock clock(moment + 86400); // "now" is the day after
    platform::ScopedClock installed(clock);
    EXPECT_EQ(formatDate(moment), "01/05/01");
    EXPECT_EQ(formatTimeOfDay(moment), "13:45");
    EXPECT_EQ(formatTimeWithSeconds(moment), "13:45:07");
    EXPECT_EQ(formatLastUpdated(moment), "Last updated: 01/05/01 - 13:45");
    EXPECT_EQ(formatDate(0), "01/06/01"); // now
    EXPECT_EQ(formatLastUpdated(0), "Last updated: 01/06/01 - 13:45");

    // The parsed moment has second 1; a year above 1900 loses 1900.
    EXPECT_EQ(parseDateTimeText("1/5/2001 13:45"), moment - 6);
    EXPECT_EQ(parseDateTimeText("01-05-101 13:45"), moment - 6);

    // Five hours west of Greenwich the same moment is 08:45 local.
    clock.setUtcOffset(-5 * 3600);
    EXPECT_EQ(formatTimeOfDay(moment), "08:45");
    EXPECT_EQ(parseDateTimeText("1/5/2001 8:45"), moment - 6);
}

TEST(NumberText, DateTimeLineOfTablesHeaders)
{
    // Moments counted by hand from 1970-01-01 00:00 UTC: 2000-01-01 is day 10957 and
    // 2000-02-29 day 11016 (86400 seconds a day).
    struct Case {
        std::int64_t moment;
        int utcOffset; // seconds east of Greenwich
        const char *expected;
    };
    const Case cases[] = {
        {978702307, 0, "Date: 01/05/01   Time: 13:45"},               // 2001-01-05 13:45:07
        {978702307, -5 * 3600, "Date: 01/05/01   Time: 08:45"},       // five hours west
        {951868799, 0, "Date: 02/29/00   Time: 23:59"},               // 11016 days + 86399 s
        {946684799, 0, "Date: 12/31/99   Time: 23:59"},               // one second before 2000
        {946684799, 5 * 3600 + 1800, "Date: 01/01/00   Time: 05:29"}, // across the year
        {0, 0, "Date: 01/06/01   Time: 13:45"},                       // 0: now, the clock's moment
    };
    platform::TestClock clock(978702307 + 86400);
    platform::ScopedClock installed(clock);
    for (const Case &c : cases) {
        clock.setUtcOffset(c.utcOffset);
        EXPECT_EQ(formatDateTimeLine(static_cast<std::time_t>(c.moment)), c.expected) << c.moment;
    }
}

TEST(NumberText, TakeLeadingNumberConsumesTheText)
{
    vstring text("ab12-34");
    EXPECT_EQ(takeLeadingNumber(text), 12);
    EXPECT_EQ(text, "34"); // the '-' after the digits goes too
    EXPECT_EQ(takeLeadingNumber(text), 34);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(takeLeadingNumber(text), 0);
    vstring noDigits("abc");
    EXPECT_EQ(takeLeadingNumber(noDigits), 0);
    EXPECT_TRUE(noDigits.isEmpty());
}

TEST(NumberText, ToHexAndClipboard)
{
    vstring text("AB\x01\xff");
    toHex(text, 10); // n beyond the length takes every byte
    EXPECT_EQ(text, "414201FF");
    vstring part("AB");
    toHex(part, 1);
    EXPECT_EQ(part, "41");

    EXPECT_FALSE(copyTextToClipboard(vstring("x"))); // no clipboard installed
    static std::string copied;
    setClipboardWriter([](std::string_view t) {
        copied = t;
        return true;
    });
    EXPECT_TRUE(copyTextToClipboard(vstring("table text")));
    EXPECT_EQ(copied, "table text");
    setClipboardWriter(nullptr);
}

// Sets the global C and C++ locale for a test and restores the classic one.
class GlobalLocale {
public:
    bool set(const char *name)
    {
        try {
            std::locale::global(std::locale(name)); // also sets the C locale
            return true;
        } catch (const std::runtime_error &) {
            return false;
        }
    }
    ~GlobalLocale()
    {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};

// The results that must not change with the locale.
void expectLocaleFreeResults()
{
    EXPECT_EQ(toNumber("1.5"), 1.5);
    EXPECT_EQ(toNumber("1,5"), 1.0);
    EXPECT_EQ(toNumberLenient("$ -1,234,567.89"), -1234567.89);
    EXPECT_EQ(toNumberLenient("1.5,3"), 1.5);
    EXPECT_TRUE(isNumberText("-1.5e-3"));
    EXPECT_EQ(formatNumber(1.0 / 3.0), "0.3333333333");
    EXPECT_EQ(formatNumberWith(2.5, "%.2f"), "2.50");
    EXPECT_EQ(formatNumberInField(3.14159, 8.2f), "    3.14");
    EXPECT_EQ(formatNumberInField(0.00001234, -10.0f), " 1.234E-05");
    EXPECT_EQ(formatNumberDigits(12.5, 1, 1), " 12.5");
}

TEST(NumberText, ResultsDoNotChangeUnderACommaLocale)
{
    GlobalLocale guard;
    bool found = false;
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"}) {
        if (guard.set(name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no locale with a ',' decimal point is installed";
    expectLocaleFreeResults();
}

TEST(NumberText, ResultsDoNotChangeUnderACommaNumpunct)
{
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    GlobalLocale guard;
    std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    expectLocaleFreeResults();
}

} // namespace
} // namespace zolvin
