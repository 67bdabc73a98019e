// frequency_conversion_test.cpp: aggregation, disaggregation and method words, worked by hand.
#include "workfile/convert/frequency_conversion.h"

#include "core/dates/basedate.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

const double na = naValue;

// A date record of the frequency based at the date text.
basedate dates(int frequency, const char *base)
{
    basedate record;
    vstring text(base);
    EXPECT_TRUE(record.setFrequency(frequency, text, 0)) << base;
    return record;
}

ConversionMethods highToLow(HighToLowKind kind, bool propagate)
{
    ConversionMethods methods;
    methods.highToLow = kind;
    methods.propagateNA = propagate;
    return methods;
}

ConversionMethods lowToHigh(LowToHighKind kind)
{
    ConversionMethods methods;
    methods.lowToHigh = kind;
    return methods;
}

// Element-wise equality, NA equal to NA.
void expectValues(const std::vector<double> &actual, const std::vector<double> &expected,
                  double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (isNA(expected[k]))
            EXPECT_TRUE(isNA(actual[k])) << "element " << k << " is " << actual[k];
        else
            EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
    }
}

class FrequencyConversionTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// ---- Method words ------------------------------------------------------------------------------

TEST(FrequencyConversionLetters, EachLetterSetsItsFieldAndOthersAreRefused)
{
    struct Case {
        const char *text;
        int word;
        bool refused;
    };
    const Case cases[] = {
        {"A", 0x1, false},     {"S D", 0x202, false},       {"N A", 0x81, false},
        {"X C", 0x605, false}, {"AS", 0x2, false}, // the later letter of a field wins
        {"m t", 0x406, false}, {"F Q L R I", 0x504, false}, {"", 0, false},
        {"Z", 0, true},        {"SZ", 0x2, true}, // the word up to the bad letter
        {"S,D", 0x2, true},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(parseFrequencyConversionLetters(vstring(c.text)), c.word) << c.text;
        if (!c.refused) {
            EXPECT_EQ(errorCode(), errNone) << c.text;
            continue;
        }
        EXPECT_EQ(errorCode(), 806) << c.text;
        EXPECT_EQ(errorDetail(), vstring(c.text));
        EXPECT_EQ(vstring(stringTableText(2806)), vstring("Invalid frequency conversion option: "));
    }
    clearError();
}

TEST_F(FrequencyConversionTest, MethodWordResolution)
{
    struct Case {
        int word, seriesWord, settingsWord;
        HighToLowKind high;
        bool propagate;
        LowToHighKind low;
    };
    const Case cases[] = {
        // Nothing set anywhere: the settings' default 0x101 (average, constant-match average).
        {0, 0, 0x101, HighToLowKind::average, false, LowToHighKind::constantAverage},
        // The caller's word wins on each half it sets.
        {0x0302, 0x0604, 0x101, HighToLowKind::sum, false, LowToHighKind::quadraticAverage},
        // Caller sets only high-to-low (with N): low-to-high from the series.
        {0x0083, 0x0604, 0x101, HighToLowKind::first, true, LowToHighKind::cubicLast},
        // Series word only: both halves and its N bit.
        {0, 0x0586, 0x101, HighToLowKind::minimum, true, LowToHighKind::linearLast},
        // Method 0 or above 7 falls to the settings, propagate bit with it; settings 0 give 1.
        {0x0009, 0, 0x0282, HighToLowKind::sum, true, LowToHighKind::constantSum},
        {0x0800, 0x0080, 0x0000, HighToLowKind::average, false, LowToHighKind::constantAverage},
        // Method 7 is kept: the conversion itself refuses.
        {0x0707, 0, 0x101, HighToLowKind::notAllowed, false, LowToHighKind::notAllowed},
    };
    for (const Case &c : cases) {
        const ConversionMethods m = resolveConversionMethods(c.word, c.seriesWord, c.settingsWord);
        EXPECT_EQ(m.highToLow, c.high) << std::hex << c.word;
        EXPECT_EQ(m.propagateNA, c.propagate) << std::hex << c.word;
        EXPECT_EQ(m.lowToHigh, c.low) << std::hex << c.word;
    }
}

// ---- Period comparison -------------------------------------------------------------------------

TEST_F(FrequencyConversionTest, ComparePeriodsAcrossFrequencies)
{
    const basedate quarterly = dates(freqQuarterly, "2000:1");
    const basedate annual = dates(freqAnnual, "2000");
    const basedate monthly = dates(freqMonthly, "2000:1");
    // 2000Q4 (obs 3) lies in 2000 (obs 0); 2001Q1 (obs 4) after it; 1999Q4 (obs -1) before.
    EXPECT_EQ(comparePeriods(quarterly, 3, annual, 0), 0);
    EXPECT_EQ(comparePeriods(quarterly, 4, annual, 0), 1);
    EXPECT_EQ(comparePeriods(quarterly, -1, annual, 0), -1);
    // The lower-ranked side first gives the negated answer.
    EXPECT_EQ(comparePeriods(annual, 0, quarterly, 4), -1);
    // March 2000 (obs 2) is in 2000Q1, April (obs 3) in Q2.
    EXPECT_EQ(comparePeriods(monthly, 2, quarterly, 0), 0);
    EXPECT_EQ(comparePeriods(monthly, 3, quarterly, 0), 1);
}

// ---- High to low -------------------------------------------------------------------------------

TEST_F(FrequencyConversionTest, QuarterlyToAnnualByEveryMethod)
{
    const basedate source = dates(freqQuarterly, "2000:1");
    const basedate target = dates(freqAnnual, "2000");
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        HighToLowKind kind;
        std::vector<double> expected;
    };
    // Years 2000 = {1,2,3,4} and 2001 = {5,6,7,8}: averages 2.5, 6.5; sums 10, 26.
    const Case cases[] = {
        {HighToLowKind::average, {2.5, 6.5}}, {HighToLowKind::sum, {10, 26}},
        {HighToLowKind::first, {1, 5}},       {HighToLowKind::last, {4, 8}},
        {HighToLowKind::maximum, {4, 8}},     {HighToLowKind::minimum, {1, 5}},
    };
    for (const Case &c : cases) {
        for (bool propagate : {false, true}) {
            std::vector<double> result;
            ASSERT_TRUE(convertHighToLow(values, source, result, 2, target,
                                         highToLow(c.kind, propagate), vstring("X")));
            expectValues(result, c.expected);
        }
    }
}

TEST_F(FrequencyConversionTest, HighToLowNARules)
{
    const basedate source = dates(freqQuarterly, "2000:1");
    const basedate target = dates(freqAnnual, "2000");
    // 2000 = {1, NA, 3, 4}; 2001 all NA.
    const std::vector<double> values = {1, na, 3, 4, na, na, na, na};
    struct Case {
        HighToLowKind kind;
        bool propagate;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // Propagate off: over the present values 1, 3, 4; an all-NA year is NA, also for sum.
        {HighToLowKind::average, false, {8.0 / 3.0, na}},
        {HighToLowKind::sum, false, {8, na}},
        {HighToLowKind::first, false, {1, na}},
        {HighToLowKind::last, false, {4, na}},
        {HighToLowKind::maximum, false, {4, na}},
        {HighToLowKind::minimum, false, {1, na}},
        // Propagate on: the NA spoils average, sum, max and min; first and last stay as they are.
        {HighToLowKind::average, true, {na, na}},
        {HighToLowKind::sum, true, {na, na}},
        {HighToLowKind::first, true, {1, na}},
        {HighToLowKind::last, true, {4, na}},
        {HighToLowKind::maximum, true, {na, na}},
        {HighToLowKind::minimum, true, {na, na}},
    };
    for (const Case &c : cases) {
        std::vector<double> result;
        ASSERT_TRUE(convertHighToLow(values, source, result, 2, target,
                                     highToLow(c.kind, c.propagate), vstring("X")));
        SCOPED_TRACE(static_cast<int>(c.kind) + (c.propagate ? 100 : 0));
        expectValues(result, c.expected);
    }
}

TEST_F(FrequencyConversionTest, HighToLowPartialPeriodsAtBothEnds)
{
    // Monthly February .. August 2000 (values 2 .. 8) to quarterly 1999Q4 .. 2000Q4.
    const basedate source = dates(freqMonthly, "2000:2");
    const basedate target = dates(freqQuarterly, "1999:4");
    const std::vector<double> values = {2, 3, 4, 5, 6, 7, 8};
    std::vector<double> result;
    // Propagate on: Q1 lacks January and Q3 September, so both are NA; Q2 = (4+5+6)/3 = 5.
    ASSERT_TRUE(convertHighToLow(values, source, result, 5, target,
                                 highToLow(HighToLowKind::average, true), vstring("X")));
    expectValues(result, {na, na, 5, na, na});
    // Propagate off: Q1 = (2+3)/2 = 2.5, Q3 = (7+8)/2 = 7.5; 1999Q4 and 2000Q4 have no data.
    ASSERT_TRUE(convertHighToLow(values, source, result, 5, target,
                                 highToLow(HighToLowKind::average, false), vstring("X")));
    expectValues(result, {na, 2.5, 5, 7.5, na});
    // Sums over the present months: 5, 15, 15.
    ASSERT_TRUE(convertHighToLow(values, source, result, 5, target,
                                 highToLow(HighToLowKind::sum, false), vstring("X")));
    expectValues(result, {na, 5, 15, 15, na});
}

TEST_F(FrequencyConversionTest, DailyToWeeklyWeekEndsOnItsDate)
{
    // Seven-day data from Saturday 1 January 2000, values 1 .. 14 (day k = k); weeks dated
    // Friday 7 and Friday 14 January cover 1-7 and 8-14 January: sums 28 and 77.
    const basedate source = dates(freqSevenDay, "1/1/2000");
    const basedate target = dates(freqWeekly, "1/7/2000");
    std::vector<double> values;
    for (int day = 1; day <= 14; ++day)
        values.push_back(day);
    std::vector<double> result;
    ASSERT_TRUE(convertHighToLow(values, source, result, 2, target,
                                 highToLow(HighToLowKind::sum, false), vstring("X")));
    expectValues(result, {28, 77});
}

TEST_F(FrequencyConversionTest, SevenDayToFiveDayKeepsEachWorkingDay)
{
    // Monday 3 .. Sunday 9 January 2000, values 3 .. 9; five-day Monday 3 .. Friday 7.
    const basedate source = dates(freqSevenDay, "1/3/2000");
    const basedate target = dates(freqFiveDay, "1/3/2000");
    const std::vector<double> values = {3, 4, 5, 6, 7, 8, 9};
    for (int kind = 1; kind <= 6; ++kind) {
        std::vector<double> result;
        ASSERT_TRUE(convertHighToLow(values, source, result, 5, target,
                                     highToLow(static_cast<HighToLowKind>(kind), true),
                                     vstring("X")));
        expectValues(result, {3, 4, 5, 6, 7});
    }
}

TEST_F(FrequencyConversionTest, NotAllowedSetsError823)
{
    const basedate quarterly = dates(freqQuarterly, "2000:1");
    const basedate annual = dates(freqAnnual, "2000");
    std::vector<double> result;
    EXPECT_FALSE(convertHighToLow({1, 2, 3, 4}, quarterly, result, 1, annual,
                                  highToLow(HighToLowKind::notAllowed, false), vstring("GDP")));
    EXPECT_EQ(errorCode(), errConversionNotAllowed);
    clearError();
    EXPECT_FALSE(convertLowToHigh({1}, annual, result, 4, quarterly,
                                  lowToHigh(LowToHighKind::notAllowed), vstring("GDP")));
    EXPECT_EQ(errorCode(), errConversionNotAllowed);
}

// ---- Low to high -------------------------------------------------------------------------------

TEST_F(FrequencyConversionTest, AnnualToQuarterlyConstantMatch)
{
    const basedate source = dates(freqAnnual, "2000");
    const basedate target = dates(freqQuarterly, "2000:1");
    const std::vector<double> values = {4, 8, na};
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh(values, source, result, 12, target,
                                 lowToHigh(LowToHighKind::constantAverage), vstring("X")));
    expectValues(result, {4, 4, 4, 4, 8, 8, 8, 8, na, na, na, na});
    // Sum: a quarter of each year's value in each quarter.
    ASSERT_TRUE(convertLowToHigh(values, source, result, 12, target,
                                 lowToHigh(LowToHighKind::constantSum), vstring("X")));
    expectValues(result, {1, 1, 1, 1, 2, 2, 2, 2, na, na, na, na});
}

TEST_F(FrequencyConversionTest, QuarterlyToMonthlyOverAShiftedTarget)
{
    // Quarterly 2000Q1 .. 2000Q2 = 3, 6; monthly target February .. August 2000.
    const basedate source = dates(freqQuarterly, "2000:1");
    const basedate target = dates(freqMonthly, "2000:2");
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh({3, 6}, source, result, 7, target,
                                 lowToHigh(LowToHighKind::constantSum), vstring("X")));
    // A third of each quarter in each of its months; July and August lie outside the source.
    expectValues(result, {1, 1, 2, 2, 2, na, na});
}

TEST_F(FrequencyConversionTest, QuadraticMatchReproducesEachPeriod)
{
    const basedate source = dates(freqAnnual, "2000");
    const basedate target = dates(freqQuarterly, "2000:1");
    const std::vector<double> values = {1, 4, 2, 7, 3};
    for (bool sum : {false, true}) {
        std::vector<double> result;
        ASSERT_TRUE(convertLowToHigh(
            values, source, result, 20, target,
            lowToHigh(sum ? LowToHighKind::quadraticSum : LowToHighKind::quadraticAverage),
            vstring("X")));
        for (int year = 0; year < 5; ++year) {
            double total = 0;
            for (int quarter = 0; quarter < 4; ++quarter)
                total += result[4 * year + quarter];
            EXPECT_NEAR(sum ? total : total / 4, values[year], 1e-12) << "year " << year;
        }
    }
}

TEST_F(FrequencyConversionTest, QuadraticMatchSumOfLinearSourceIsLinear)
{
    // Annual sums 4 + 4k. A line f(t) = a + b t with sum over t = 4k .. 4k+3 equal to
    // 4a + b(16k + 6) = 4 + 4k gives b = 1/4 and a = 5/8: f(t) = 0.625 + 0.25 t.
    const basedate source = dates(freqAnnual, "2000");
    const basedate target = dates(freqQuarterly, "2000:1");
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh({4, 8, 12}, source, result, 12, target,
                                 lowToHigh(LowToHighKind::quadraticSum), vstring("X")));
    std::vector<double> expected;
    for (int t = 0; t < 12; ++t)
        expected.push_back(0.625 + 0.25 * t);
    expectValues(result, expected, 1e-12);
}

TEST_F(FrequencyConversionTest, QuadraticMatchOnShortSourceFallsBackToConstant)
{
    const basedate source = dates(freqAnnual, "2000");
    const basedate target = dates(freqQuarterly, "2000:1");
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh({8, 4}, source, result, 8, target,
                                 lowToHigh(LowToHighKind::quadraticSum), vstring("X")));
    expectValues(result, {2, 2, 2, 2, 1, 1, 1, 1});
}

TEST_F(FrequencyConversionTest, LinearAndCubicMatchLast)
{
    const basedate source = dates(freqAnnual, "2000");
    const basedate target = dates(freqQuarterly, "2000:1");
    std::vector<double> result;
    // Linear: the first year has only its last quarter; 2001 runs 4 -> 8 in quarter steps.
    ASSERT_TRUE(convertLowToHigh({4, 8, na, 2}, source, result, 16, target,
                                 lowToHigh(LowToHighKind::linearLast), vstring("X")));
    // After the NA year only the last quarter of 2003 is known.
    expectValues(result, {na, na, na, 4, 5, 6, 7, 8, na, na, na, na, na, na, na, 2});
    // Cubic, two nodes: the straight line through (4, 4) and (8, 8) at abscissa q + 1; the
    // isolated value 2 gives nothing.
    ASSERT_TRUE(convertLowToHigh({4, 8, na, 2}, source, result, 16, target,
                                 lowToHigh(LowToHighKind::cubicLast), vstring("X")));
    expectValues(result, {na, na, na, 4, 5, 6, 7, 8, na, na, na, na, na, na, na, na});
    // Cubic, nodes (4, 4), (8, 8), (12, 4): natural spline, y2 = 0, -0.75, 0 (sigma 0.5,
    // u1 = 6 (-1 - 1) / 8 / 2). Quarter q sits at x = q + 1. At x = 6 (A = B = 0.5):
    // 0.5*4 + 0.5*8 + (0.125 - 0.5)(-0.75) 16/6 = 6.75. At x = 5 (A = 0.75, B = 0.25):
    // 3 + 2 + (0.015625 - 0.25)(-0.75) 16/6 = 5.46875.
    ASSERT_TRUE(convertLowToHigh({4, 8, 4}, source, result, 12, target,
                                 lowToHigh(LowToHighKind::cubicLast), vstring("X")));
    EXPECT_NEAR(result[4], 5.46875, 1e-12);
    EXPECT_NEAR(result[5], 6.75, 1e-12);
    EXPECT_NEAR(result[7], 8, 1e-12);
    EXPECT_NEAR(result[11], 4, 1e-12);
    EXPECT_NEAR(result[9], 6.75, 1e-12); // symmetric about x = 8
}

TEST_F(FrequencyConversionTest, FiveDayToSevenDayLeavesWeekendsNA)
{
    // Five-day Monday 3 .. Monday 10 January 2000 (6 working days, values 1 .. 6).
    const basedate source = dates(freqFiveDay, "1/3/2000");
    const basedate target = dates(freqSevenDay, "1/3/2000");
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh({1, 2, 3, 4, 5, 6}, source, result, 8, target,
                                 lowToHigh(LowToHighKind::quadraticSum), vstring("X")));
    expectValues(result, {1, 2, 3, 4, 5, na, na, 6});
}

TEST_F(FrequencyConversionTest, LowToHighWithoutOverlapIsAllNA)
{
    const basedate source = dates(freqAnnual, "1990");
    const basedate target = dates(freqQuarterly, "2000:1");
    std::vector<double> result;
    ASSERT_TRUE(convertLowToHigh({1, 2}, source, result, 4, target,
                                 lowToHigh(LowToHighKind::constantAverage), vstring("X")));
    expectValues(result, {na, na, na, na});
}

// ---- Between two workfiles ---------------------------------------------------------------------

class WorkfileConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
    }
    void TearDown() override
    {
        setCurrentWorkfile(nullptr);
        delete target;
        delete source;
        delete result;
        setSeriesServices(nullptr);
        zolvinIni() = TZolvinIni();
        clearError();
    }
    workfile *make(int frequency, const char *start, const char *end)
    {
        auto *wf = new workfile;
        setCurrentWorkfile(wf);
        EXPECT_TRUE(wf->create(frequency, vstring(start), vstring(end))) << errorCode();
        return wf;
    }
    // A named series X of the current workfile with the values.
    void addSeries(const std::vector<double> &values, int conversionWord = 0)
    {
        series *x = seriesServices().makeNamedSeries(vstring("X"), true, true);
        ASSERT_NE(x, nullptr);
        std::copy(values.begin(), values.end(), x->storage());
        x->setConversionWord(conversionWord);
    }
    std::vector<double> resultValues() const
    {
        return std::vector<double>(result->storage(), result->storage() + result->rowCount());
    }

    workfile *source = nullptr;
    workfile *target = nullptr;
    series *result = nullptr;
};

TEST_F(WorkfileConversionTest, QuarterlyIntoAnnualByTheSeriesWord)
{
    source = make(freqQuarterly, "2000:1", "2001:4");
    addSeries({1, 2, 3, 4, 5, 6, 7, 8}, 2); // the series' own word: sum
    target = make(freqAnnual, "1999", "2001");
    result = convertSeriesFromWorkfile(*source, vstring("X"), 0);
    ASSERT_NE(result, nullptr) << errorCode();
    expectValues(resultValues(), {na, 10, 26});
    EXPECT_EQ(result->conversionWord(), 2);
    delete result;
    // The caller's word (last, 4) wins over the series' word.
    result = convertSeriesFromWorkfile(*source, vstring("X"), 4);
    ASSERT_NE(result, nullptr);
    expectValues(resultValues(), {na, 4, 8});
}

TEST_F(WorkfileConversionTest, AnnualIntoQuarterlyAndSameFrequency)
{
    source = make(freqAnnual, "2000", "2001");
    addSeries({4, 8});
    target = make(freqQuarterly, "2000:3", "2001:2");
    // Settings' default: constant-match average.
    zolvinIni().frequencyConversion = 0x101;
    result = convertSeriesFromWorkfile(*source, vstring("X"), 0x200);
    ASSERT_NE(result, nullptr) << errorCode();
    expectValues(resultValues(), {1, 1, 2, 2});
    delete result;
    result = nullptr;
    delete target;
    // Same frequency: aligned by date.
    target = make(freqAnnual, "1999", "2000");
    result = convertSeriesFromWorkfile(*source, vstring("X"), 0);
    ASSERT_NE(result, nullptr);
    expectValues(resultValues(), {na, 4});
}

TEST_F(WorkfileConversionTest, MissingSeriesAndNotAllowedFail)
{
    source = make(freqQuarterly, "2000:1", "2000:4");
    addSeries({1, 2, 3, 4}, 7);
    target = make(freqAnnual, "2000", "2000");
    EXPECT_EQ(convertSeriesFromWorkfile(*source, vstring("Y"), 0), nullptr);
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(convertSeriesFromWorkfile(*source, vstring("X"), 0), nullptr);
    EXPECT_EQ(errorCode(), errConversionNotAllowed);
}

} // namespace
} // namespace zolvin
