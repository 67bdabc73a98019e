// basedate_test.cpp: frequencies, date text and the calendar of the date record.
#include "core/dates/basedate.h"

#include "core/testing/text_testing.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Shared by the whole test file: currentTestOptions copies it out on each call, so a test that
// sets a field here changes the options from the next lookup on, without installing the source
// again.
DateDisplayOptions testOptions;
DateDisplayOptions currentTestOptions()
{
    return testOptions;
}

// Every test starts with no error pending and the default date options.
class BasedateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An error left pending by an earlier test would make dateToObs return 0 here, so the
        // slate is wiped before the first conversion.
        clearError();
        // Reset before the source is installed; a dayFirst left on by another test would swap
        // month and day in the base texts that makeDate reads.
        testOptions = {};
        setDateDisplayOptionsSource(&currentTestOptions);
    }
    void TearDown() override
    {
        clearError();
        // Back to the built-in defaults, so that date code run after this fixture no longer
        // depends on testOptions.
        setDateDisplayOptionsSource(nullptr);
    }
};

// A record of the frequency with the base text; fails the test on a bad base.
basedate makeDate(int frequency, const char *base)
{
    basedate record;
    // setFrequency may rewrite its text when a five-day base falls on a weekend. That rewriting is
    // lost with this local; tests that look at it call setFrequency themselves.
    vstring text(base);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and need a void
    // function. After a bad base the caller therefore goes on with a default record of frequency
    // 50. Fill mode 0 means that the base must be a complete date.
    EXPECT_TRUE(record.setFrequency(frequency, text, 0)) << base;
    return record;
}

using text_testing::str;

std::string errorText()
{
    vstring message;
    // An empty result means that takeErrorMessage reported no message, so a comparison with an
    // expected message then fails.
    return takeErrorMessage(message) ? message.toStdString() : std::string();
}

TEST_F(BasedateTest, QuarterlyObservationsAndText)
{
    basedate quarterly = makeDate(freqQuarterly, "1990:1");
    EXPECT_EQ(quarterly.periods, 4);
    EXPECT_EQ(quarterly.dateFields, 1);
    // (1992 - 1990) * 4 + 3 - 1 = 10
    EXPECT_EQ(quarterly.textToObs("1992:3"), 10);
    // Any one character may separate the fields, so Q reads like the colon.
    EXPECT_EQ(quarterly.textToObs("1992Q3"), 10);
    // The leading blanks are skipped, while the blank between the two digit runs counts as the
    // separator.
    EXPECT_EQ(quarterly.textToObs("  1992 3"), 10);
    // One step before the base has to borrow from the year: 1990:1 goes back to 1989:4, not to
    // 1990:0.
    EXPECT_EQ(str(quarterly.obsToText(-1, 0, 0, 0)), "1989:4");
    // The pointer leads into the record's scratchDate, so it must be read before the next
    // obsToDate on the same record and while the record lives.
    const std::int32_t *date = quarterly.obsToDate(-1);
    EXPECT_EQ(date[0], 1989);
    EXPECT_EQ(date[1], 4);
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, MonthlyTextAndIllegalMonth)
{
    basedate monthly = makeDate(freqMonthly, "1990:1");
    EXPECT_EQ(str(monthly.obsToText(0, 0, 0, 0)), "1990:01");
    testOptions.freqInDateFormat = true;
    // The option is looked up when the text is written, not when the record is made: this record
    // dates from before the change and still follows it.
    EXPECT_EQ(str(monthly.obsToText(0, 0, 0, 0)), "1990M01");
    EXPECT_EQ(str(monthly.obsToText(0, 0, '-', 0)), "1990-01"); // a given separator wins

    // 0 is also the valid observation of 1990:1, so the result alone does not show a failure; the
    // error code does.
    EXPECT_EQ(monthly.textToObs("1990:13"), 0);
    EXPECT_EQ(errorCode(), errIllegalDate);
    EXPECT_EQ(errorText(), "Illegal date 1990:13");
}

TEST_F(BasedateTest, TwoDigitYears)
{
    struct Case {
        int frequency;
        const char *base;
        const char *date;
        int obs;
    };
    const Case cases[] = {
        {freqAnnual, "1990", "95", 5},      // 1995
        {freqAnnual, "1990", "05", 15},     // 2005
        {freqAnnual, "2000", "29", 29},     // 2029
        {freqAnnual, "1900", "30", 30},     // 1930
        {freqAnnual, "1900", "99", 99},     // 1999
        {freqAnnual, "1900", "100", -1800}, // year 100 stays 100
        {freqQuarterly, "1990:1", "91:2", 5}, {freqSevenDay, "1/01/2000", "1/02/00", 1},
        {freqUndated, "1", "5", 4}, // undated numbers stay as they are
    };
    // The two-digit rule turns on the value, not on the number of characters: 05 is 5 and becomes
    // 2005, giving 2005 - 1990 = 15, while 100 is no longer below 100 and gives 100 - 1900 =
    // -1800.
    for (const Case &c : cases) {
        basedate record = makeDate(c.frequency, c.base);
        EXPECT_EQ(record.textToObs(c.date), c.obs) << c.date;
    }
    // Base texts pass through the same year rule, checked on both sides of its border: 29 is the
    // last year of the 2000s and 30 the first of the 1900s.
    EXPECT_EQ(makeDate(freqAnnual, "29").baseDate[0], 2029);
    EXPECT_EQ(makeDate(freqAnnual, "30").baseDate[0], 1930);
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, BadDateTexts)
{
    struct Case {
        int frequency;
        const char *base;
        const char *date;
    };
    const Case cases[] = {
        {freqQuarterly, "1996:1", "1990"},     // too few fields, no fill
        {freqQuarterly, "1996:1", "1990:1:1"}, // too many
        {freqQuarterly, "1996:1", "1990:5"},
        {freqQuarterly, "1996:1", "1990:0"},
        {freqSemiannual, "1996:1", "1990:3"},
        {freqAnnual, "1996", "1990:1"},
        {freqAnnual, "1996", ""},
        {freqAnnual, "1996", "19900000000"}, // longer than any year
        {freqSevenDay, "1/01/1996", "13/01/1990"},
        {freqSevenDay, "1/01/1996", "4/31/1990"},
        {freqSevenDay, "1/01/1996", "1/00/1990"},
        {freqSevenDay, "1/01/1996", "2/29/1997"},
        {freqSevenDay, "1/01/1996", "2/29/1900"}, // 1900 is not a leap year
        {freqSevenDay, "1/01/1996", "2/29/2100"},
        {freqFiveDay, "1/01/1996", "1990:1"},
        {freqWeekly, "1/01/1996", "1/1990"},
    };
    for (const Case &c : cases) {
        basedate record = makeDate(c.frequency, c.base);
        // A fresh modifiable text for each case, since parseDateText takes it by reference and may
        // complete it.
        vstring date(c.date);
        // Left without values on purpose of the contract: after a failed parse the fields are
        // undefined, so nothing below reads them.
        int fields[3];
        EXPECT_FALSE(record.parseDateText(date, fields, 0, 0)) << c.date;
        EXPECT_EQ(errorCode(), errIllegalDate) << c.date;
        // The detail has to be the whole text as given, not just the field that failed.
        EXPECT_EQ(str(errorDetail()), c.date);
        // Without this, the error code of one case would still be there to satisfy the check of
        // the next.
        clearError();
    }
    // A bad base text leaves the record as it was.
    basedate record = makeDate(freqQuarterly, "1996:1");
    // Month 13 fails only after the new frequency is known. The record must still be quarterly
    // with base 1996 afterwards, so setFrequency may not store the frequency before the date has
    // been accepted.
    vstring bad("1996:13");
    EXPECT_FALSE(record.setFrequency(freqMonthly, bad, 0));
    EXPECT_EQ(record.frequency, freqQuarterly);
    EXPECT_EQ(record.baseDate[0], 1996);
    clearError();
    vstring base("1996");
    // 9 is no frequency code, which gives error 250 instead of the date error, although the text
    // alone would be a good annual date.
    EXPECT_FALSE(record.setFrequency(9, base, 0));
    EXPECT_EQ(errorCode(), 250);
}

TEST_F(BasedateTest, DateTextsOnEveryFrequency)
{
    // Good texts: the observation each names from the base, with and without
    // a fill mode.
    struct Good {
        int frequency;
        const char *base;
        const char *date;
        int fillMode;
        int obs;
    };
    // Observations count from the base at 0. Monthly 1991 filled to the end is 1991:12, so 12 + 11
    // = 23; weekly 1/16/1990 lies 15 days after the base and rounds up to week 3; undated 50 from
    // base 1 is 50 - 1 = 49.
    const Good good[] = {
        {freqAnnual, "1990", "1995", 0, 5},
        {freqAnnual, "1990", " 1995 ", 'S', 5}, // blanks around the text
        {freqSemiannual, "1990:1", "1991:2", 0, 3},
        {freqSemiannual, "1990:1", "1991", 'E', 3}, // 1991:2
        {freqQuarterly, "1990:1", "1991Q3", 0, 6},
        {freqQuarterly, "1990:1", "1991", 'S', 4}, // 1991:1
        {freqMonthly, "1990:1", "1990-12", 0, 11},
        {freqMonthly, "1990:1", "1991", 'E', 23}, // 1991:12
        {freqWeekly, "1/01/1990", "1/15/1990", 0, 2},
        {freqWeekly, "1/01/1990", "1/16/1990", 0, 3}, // the first week starting on or after it
        {freqFiveDay, "1/01/1990", "1/08/1990", 0, 5},
        {freqFiveDay, "1/01/1990", "1/06/1990", 0, 4}, // Saturday: the Friday before
        {freqSevenDay, "1/01/1990", "2/01/1990", 0, 31},
        {freqSevenDay, "1/01/1990", "1990", 'E', 364}, // 12/31/1990
        {freqUndated, "1", "50", 0, 49},
        {freqUndated, "1", "50", 'S', 49},
    };
    for (const Good &c : good) {
        basedate record = makeDate(c.frequency, c.base);
        vstring date(c.date);
        EXPECT_EQ(record.textToObsWithForm(date, 0, c.fillMode), c.obs)
            << frequencyName(c.frequency) << " " << c.date;
        // Checked inside the loop so that a failure names its row; the clearing after it keeps one
        // failing row from spoiling the rest.
        EXPECT_FALSE(errorPending()) << frequencyName(c.frequency) << " " << c.date;
        clearError();
    }

    // Texts that are no date: a letter or a mark never reads as year 0 (the
    // year 2000), whatever the frequency and fill mode.
    const char *bases[8] = {"1990",      "1990:1",    "1990:1", "1/01/1990",
                            "1/01/1990", "1/01/1990", "1",      "1990:1"};
    // Each text breaks a rule at every frequency: no digits at all, a field without a digit (Q1
    // has nothing before its separator, 1990::1 nothing between two), or more than three fields.
    const char *bad[] = {"b",   "x",       ".",        ":",          "-",          "@",       "Q1",
                         "b:c", "1990::1", "1/b/1990", "1/5/1990/7", "1990:1:1:1", "1 2 3 4", ""};
    // The loop runs over codes 0 to 7 and uses the code as index into bases, so that array must
    // stay in the order of the frequency codes. A new code in this range needs an entry there.
    for (int frequency = freqAnnual; frequency <= freqSemiannual; ++frequency) {
        basedate record = makeDate(frequency, bases[frequency]);
        for (const char *text : bad) {
            // The int{...} forms give all three elements one type; a braced list mixing int and
            // char could not be deduced. 'S' completes to the start of the year, 'E' to its end.
            for (const int fillMode : {0, int{'S'}, int{'E'}}) {
                vstring date(text);
                EXPECT_EQ(record.textToObsWithForm(date, 0, fillMode), 0)
                    << frequencyName(frequency) << " '" << text << "' " << fillMode;
                EXPECT_EQ(errorCode(), errIllegalDate)
                    << frequencyName(frequency) << " '" << text << "' " << fillMode;
                // Needed on every pass: a pending error makes dateToObs return 0, so a leftover
                // one would hide a text that was wrongly accepted.
                clearError();
            }
            // Nor can such a text be the base of a new record, which then stays as it was.
            basedate kept = record;
            vstring base(text);
            // Fill mode 'S' is the lenient case, in which a year alone would do as a base; these
            // texts must fail even so.
            EXPECT_FALSE(kept.setFrequency(frequency, base, 'S')) << text;
            EXPECT_EQ(errorCode(), errIllegalDate) << text;
            EXPECT_EQ(kept.baseDate[0], record.baseDate[0]) << text;
            clearError();
        }
    }
}

TEST_F(BasedateTest, SevenDayCountsTheGregorianCalendar)
{
    basedate daily = makeDate(freqSevenDay, "1/01/1996");
    EXPECT_EQ(daily.textToObs("3/01/1996"), 60);   // 31 + 29: 1996 is a leap year
    EXPECT_EQ(daily.textToObs("2/29/2000"), 1520); // 4 * 365 + 1 + 59; 2000 is a leap year
    EXPECT_EQ(str(daily.obsToText(60, 0, 0, 0)), "3/01/1996");
    EXPECT_FALSE(errorPending());

    // Days beyond the month's end count on: January 40 is February 9.
    const int january40[3] = {1996, 1, 40};
    EXPECT_EQ(daily.daysBetween(january40), 39);
    const int month13[3] = {1996, 13, 1};
    // Only days run over into the next month. A month of 13 is refused, and the 0 returned with
    // the error is not a distance.
    EXPECT_EQ(daily.daysBetween(month13), 0);
    EXPECT_EQ(errorCode(), errIllegalDate);
    clearError();

    // A pending error makes dateToObs give 0.
    setErrorCode(errSyntax);
    const int march1[3] = {1996, 3, 1};
    // March 1 is day 60 of this record, so the 0 can only come from the pending error, which here
    // has nothing to do with dates.
    EXPECT_EQ(daily.dateToObs(march1), 0);
}

TEST_F(BasedateTest, FiveDayBaseOnWeekendMovesToMonday)
{
    vstring base("1/01/2000"); // a Saturday
    basedate fiveDay;
    ASSERT_TRUE(fiveDay.setFrequency(freqFiveDay, base, 0));
    // The caller's text follows the move, in the form the record writes itself: month, then a
    // two-digit day.
    EXPECT_EQ(str(base), "1/03/2000");
    EXPECT_EQ(fiveDay.baseDate[0], 2000);
    EXPECT_EQ(fiveDay.baseDate[1], 1);
    EXPECT_EQ(fiveDay.baseDate[2], 3);
    EXPECT_EQ(fiveDay.fiveDayShift, 0);

    vstring sunday("1/02/2000");
    // Sunday moves on one day and Saturday two, both to Monday 1/03. The record is reused, so this
    // call replaces its earlier base completely.
    ASSERT_TRUE(fiveDay.setFrequency(freqFiveDay, sunday, 0));
    EXPECT_EQ(str(sunday), "1/03/2000");

    basedate wednesday = makeDate(freqFiveDay, "1/05/2000");
    // Shift 2 is Wednesday. From there Thursday and Friday are observations 1 and 2 and Monday is
    // 3; backwards Tuesday, Monday and the Friday before are -1, -2 and -3.
    EXPECT_EQ(wednesday.fiveDayShift, 2);
    EXPECT_EQ(str(wednesday.obsToText(3, 0, 0, 0)), "1/10/2000");    // the following Monday
    EXPECT_EQ(str(wednesday.obsToText(-3, 0, 0, 0)), "12/31/1999");  // Friday before
    EXPECT_EQ(makeDate(freqFiveDay, "1/07/2000").fiveDayShift, 4);   // Friday
}

TEST_F(BasedateTest, FiveDayMapsEveryDayAroundTheBase)
{
    // 1/03/2000 is a Monday; a base on each weekday from it.
    const basedate monday = makeDate(freqSevenDay, "1/03/2000");
    for (int baseWeekday = 0; baseWeekday < 5; ++baseWeekday) {
        // The seven-day record starts on a Monday, so its observation number equals the weekday
        // wanted: 0 gives 1/03/2000 and 4 gives Friday 1/07/2000.
        const vstring baseText = monday.obsToText(baseWeekday, 0, 0, 0);
        basedate fiveDay = makeDate(freqFiveDay, baseText.text());
        ASSERT_EQ(fiveDay.fiveDayShift, baseWeekday);
        // A seven-day record on the same base supplies the calendar date of each step, so the
        // expected dates do not come from the five-day arithmetic under test.
        const basedate fromBase = makeDate(freqSevenDay, baseText.text());

        // Walking forwards and backwards from the base day by day, the k-th
        // weekday is observation k, and a weekend maps to the Friday before.
        for (int step : {1, -1}) {
            int obs = 0;
            int lastWeekdayObs = 0;
            // Multiplying by step lets one condition serve both directions: days runs from 0 to 40
            // or from 0 to -40, far enough to cross five weekends or more.
            for (int days = 0; days * step <= 40; days += step) {
                // The remainder of a negative number is negative or zero in C++, so 7 is added
                // before the second remainder. With base weekday 0 and days -1 this gives (-1 + 7)
                // % 7 = 6, a Sunday.
                const int weekday = ((baseWeekday + days) % 7 + 7) % 7;
                int date[3];
                fromBase.dayIndexToDate(days, date);
                if (weekday < 5) {
                    // Day 0 is the base itself and keeps observation 0; each later weekday moves
                    // the count by one, and weekends leave it alone.
                    if (days != 0)
                        obs += step;
                    lastWeekdayObs = obs;
                    const std::int32_t *back = fiveDay.obsToDate(obs);
                    EXPECT_TRUE(back[0] == date[0] && back[1] == date[1] && back[2] == date[2])
                        << baseWeekday << " " << days;
                    EXPECT_EQ(fiveDay.dateToObs(date), obs) << baseWeekday << " " << days;
                } else {
                    // Forwards the Friday is the last weekday seen; backwards the
                    // last one seen is the Monday after it.
                    const int friday = step > 0 ? lastWeekdayObs : lastWeekdayObs - 1;
                    EXPECT_EQ(fiveDay.dateToObs(date), friday) << baseWeekday << " " << days;
                }
            }
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, WeeklyMapsToTheFirstWeekOnOrAfter)
{
    basedate weekly = makeDate(freqWeekly, "1/03/2000"); // a Monday
    EXPECT_EQ(weekly.periods, 5);
    struct Case {
        const char *date;
        int obs;
    };
    // The day count is divided by 7 and rounded up, also below zero: 1/04 is day 1 and gives 1,
    // 12/28 is day -6 and gives 0, 12/26 is day -8 and gives -1.
    const Case cases[] = {
        {"1/03/2000", 0},  {"1/04/2000", 1},   {"1/09/2000", 1},   {"1/10/2000", 1},
        {"12/28/1999", 0}, {"12/27/1999", -1}, {"12/26/1999", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(weekly.textToObs(c.date), c.obs) << c.date;
    // Writing gives the day the week starts on, 2 * 7 = 14 days after the base. A date inside a
    // week does not come back: 1/09 reads as observation 1, which is written as 1/10.
    EXPECT_EQ(str(weekly.obsToText(2, 0, 0, 0)), "1/17/2000");
    EXPECT_EQ(str(weekly.obsToText(-1, 0, 0, 0)), "12/27/1999");
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, FillModesCompleteAYear)
{
    struct Case {
        int frequency;
        const char *base;
        int fillMode;
        int dayFirst;
        const char *date;
        int obs;
        const char *completed;
    };
    // Completions are written with colons and without padding, unlike the 12/31/1990 that
    // obsToText gives; the parser takes any separator, so they can be read again. For 1/01/1991 in
    // five-day data, 52 weeks of 5 plus one day make 261.
    const Case cases[] = {
        {freqMonthly, "1990:1", 'S', 0, "1991", 12, "1991:1"},
        {freqMonthly, "1990:1", 'E', 0, "1991", 23, "1991:12"},
        {freqQuarterly, "1990:1", 'E', 0, "1990", 3, "1990:4"},
        {freqSemiannual, "1990:1", 'E', 0, "1990", 1, "1990:2"},
        {freqSevenDay, "1/01/1990", 'S', 0, "1990", 0, "1:1:1990"},
        {freqSevenDay, "1/01/1990", 'E', 0, "1990", 364, "12:31:1990"},
        {freqSevenDay, "1/01/1990", 'E', 1, "1990", 364, "31:12:1990"},
        {freqWeekly, "1/01/1990", 'E', 0, "1990", 52, "12:31:1990"}, // ceil(364 / 7)
        // 1/01/1991 is a Tuesday, 365 days = 52 weeks and a day after the Monday base.
        {freqFiveDay, "1/01/1990", 'S', 0, "1991", 261, "1:1:1991"},
        {freqAnnual, "1990", 'S', 0, "1995", 5, "1995"},
        {freqMonthly, "1990:1", 'E', 0, "1991:3", 14, "1991:3"}, // complete already
    };
    for (const Case &c : cases) {
        basedate record = makeDate(c.frequency, c.base);
        vstring date(c.date);
        // The order comes from the argument, not from testOptions. The text is both input and
        // output here, which is why its completion can be compared afterwards.
        EXPECT_EQ(record.textToObsWithForm(date, c.dayFirst, c.fillMode), c.obs) << c.date;
        EXPECT_EQ(str(date), c.completed);
    }
    EXPECT_FALSE(errorPending());

    // Only a year alone is completed.
    basedate daily = makeDate(freqSevenDay, "1/01/1990");
    // Two fields are neither a year alone nor a full daily date, so the fill mode does not apply
    // and the field count is wrong.
    vstring monthAndYear("1/1990");
    EXPECT_EQ(daily.textToObsWithForm(monthAndYear, 0, 'S'), 0);
    EXPECT_EQ(errorCode(), errIllegalDate);
}

TEST_F(BasedateTest, DayFirstReadingAndWriting)
{
    basedate daily = makeDate(freqSevenDay, "1/01/1995");
    // 15 cannot be a month, so this text reads as a date only when the day comes first.
    vstring date("15/3/1995");
    EXPECT_EQ(daily.textToObsWithForm(date, 1, 0), 73); // 31 + 28 + 14
    EXPECT_EQ(str(daily.obsToText(73, 0, 0, 1)), "15/03/1995");
    EXPECT_EQ(str(daily.obsToText(73, 0, 0, 0)), "3/15/1995");

    // The settings' order governs textToObs and base texts.
    testOptions.dayFirst = true;
    // textToObs has no order argument; the same text that needed dayFirst 1 above now works
    // through the option alone.
    EXPECT_EQ(daily.textToObs("15/3/1995"), 73);
    // Read day first this is January 2; month first it would be February 1, so the two fields
    // checked below tell the orders apart.
    basedate second = makeDate(freqSevenDay, "2/1/1995");
    EXPECT_EQ(second.baseDate[1], 1);
    EXPECT_EQ(second.baseDate[2], 2);
    // The text is the same in both orders, so only the rewritten one shows which was used:
    // 3/01/2000 with the day first, 1/03/2000 otherwise.
    vstring saturday("1/1/2000");
    basedate fiveDay;
    ASSERT_TRUE(fiveDay.setFrequency(freqFiveDay, saturday, 0));
    EXPECT_EQ(str(saturday), "3/01/2000"); // rewritten in the same order
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, ObsToTextStyles)
{
    const basedate daily = makeDate(freqSevenDay, "3/05/1995");
    const basedate quarterly = makeDate(freqQuarterly, "1990:1");
    const basedate monthly = makeDate(freqMonthly, "2005:1");
    const basedate annual = makeDate(freqAnnual, "1990");
    const basedate undated = makeDate(freqUndated, "1");
    struct Case {
        const basedate *record;
        int obs;
        int style;
        char separator;
        int dayFirst;
        const char *expected;
    };
    // Quarterly observation 9 is 2 years and 1 quarter after 1990:1, hence 1992:2. Style 20
    // shortens the year for the daily record but not for the quarterly one. Without its year an
    // annual date has nothing left, so style 6 gives an empty text. Undated numbers start at 1 and
    // are not cut to two digits: 150 + 1 is written 151.
    const Case cases[] = {
        {&daily, 0, 0, 0, 0, "3/05/1995"},
        {&daily, 0, 1, 0, 0, "3/05/95"},
        {&daily, 0, 2, 0, 0, "1995"},
        {&daily, 0, 3, 0, 0, "95"},
        {&daily, 0, 4, 0, 0, "3/1995"},
        {&daily, 0, 5, 0, 0, "3/95"},
        {&daily, 0, 6, 0, 0, "3/05"},
        {&daily, 0, 20, 0, 0, "3/05/95"},
        {&daily, 0, 0, ':', 1, "5/03/1995"},
        {&quarterly, 9, 0, 0, 0, "1992:2"},
        {&quarterly, 9, 1, 0, 0, "92:2"},
        {&quarterly, 9, 2, 0, 0, "1992"},
        {&quarterly, 9, 3, 0, 0, "92"},
        {&quarterly, 9, 4, 0, 0, "1992:2"},
        {&quarterly, 9, 5, 0, 0, "92:2"},
        {&quarterly, 9, 6, 0, 0, "2"},
        {&quarterly, 9, 20, 0, 0, "1992:2"},
        {&quarterly, 9, 0, 'Q', 0, "1992Q2"},
        {&monthly, 0, 1, 0, 0, "05:01"},
        {&monthly, 11, 0, 0, 0, "2005:12"},
        {&annual, 5, 0, 0, 0, "1995"},
        {&annual, 5, 1, 0, 0, "95"},
        {&annual, 5, 6, 0, 0, ""},
        // Years keep all their digits.
        {&annual, -1000, 0, 0, 0, "990"},
        {&annual, 10000, 0, 0, 0, "11990"},
        {&undated, 4, 0, 0, 0, "5"},
        {&undated, 150, 1, 0, 0, "151"},
        {&undated, -3, 0, 0, 0, "-2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(c.record->obsToText(c.obs, c.style, c.separator, c.dayFirst)), c.expected)
            << "obs " << c.obs << " style " << c.style;
}

TEST_F(BasedateTest, AxisLabelForms)
{
    const basedate quarterly = makeDate(freqQuarterly, "1990:1");
    const basedate monthly = makeDate(freqMonthly, "1990:1");
    const basedate semiannual = makeDate(freqSemiannual, "1990:1");
    const basedate daily = makeDate(freqSevenDay, "3/05/1995");
    const basedate daily2005 = makeDate(freqSevenDay, "3/05/2005");
    const basedate annual = makeDate(freqAnnual, "1995");
    const basedate undated = makeDate(freqUndated, "1");
    struct Case {
        const basedate *record;
        int obs;
        int style; // form = style / 2, odd: two-digit year
        int separatorMode;
        int dayFirst;
        const char *expected;
    };
    // Style 9 is form 4 with a short year, 9 / 2 = 4 and odd. Forms finer or coarser than the data
    // are converted: quarter 2 becomes month 4, March becomes quarter 1 and the second half
    // becomes Q3 or M07. Days are not padded here, so a daily label is 3/5/1995 where obsToText
    // writes 3/05/1995.
    const Case cases[] = {
        // 1992 Q2 (April to June)
        {&quarterly, 9, 0, 0, 0, "1992:2"},   {&quarterly, 9, 1, 0, 0, "92:2"},
        {&quarterly, 9, 0, 2, 0, "1992Q2"},   {&quarterly, 9, 0, 1, 0, "1992:2"},
        {&quarterly, 9, 2, 0, 0, "1992"},     {&quarterly, 9, 3, 0, 0, "92"},
        {&quarterly, 9, 4, 2, 0, "1992Q2"},   {&quarterly, 9, 4, 0, 0, "1992:2"},
        {&quarterly, 9, 6, 2, 0, "1992M04"},  {&quarterly, 9, 8, 0, 0, "4/1/1992"},
        {&quarterly, 9, 9, 2, 0, "4/1/92"},   {&monthly, 10, 0, 2, 0, "1990M11"},
        {&monthly, 10, 0, 0, 0, "1990:11"},   {&monthly, 2, 0, 0, 0, "1990:03"},
        {&monthly, 2, 4, 2, 0, "1990Q1"},     {&monthly, 2, 8, 0, 1, "1/3/1990"},
        {&semiannual, 1, 4, 2, 0, "1990Q3"},  {&semiannual, 1, 6, 2, 0, "1990M07"},
        {&semiannual, 1, 0, 2, 0, "1990S02"}, {&daily, 0, 0, 0, 0, "3/5/1995"},
        {&daily, 0, 0, 0, 1, "5/3/1995"},     {&daily, 0, 1, 0, 0, "3/5/95"},
        {&daily, 0, 2, 0, 0, "1995"},         {&daily, 0, 4, 2, 0, "1995Q1"},
        {&daily, 0, 6, 2, 0, "1995M03"},      {&daily, 0, 6, 0, 0, "1995:03"},
        {&daily, 0, 8, 1, 0, "3/5/1995"},     {&daily2005, 0, 1, 0, 0, "3/5/05"},
        {&daily2005, 0, 3, 0, 0, "05"},       {&annual, 0, 0, 0, 0, "1995"},
        {&annual, 10, 1, 0, 0, "05"},         {&annual, 0, 8, 0, 0, "1/1/1995"},
        {&annual, 0, 6, 2, 0, "1995M01"},     {&undated, 4, 1, 2, 0, "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(c.record->dateText(c.obs, c.style, c.separatorMode, c.dayFirst)), c.expected)
            << "obs " << c.obs << " style " << c.style << " mode " << c.separatorMode;

    testOptions.freqInDateFormat = true;
    // Separator mode 0 is the one that asks the option: the same call gave 1990:11 in the table
    // above while it was off.
    EXPECT_EQ(str(monthly.dateText(10, 0, 0, 0)), "1990M11");
    EXPECT_EQ(str(quarterly.dateText(9, 0, 1, 0)), "1992:2"); // mode 1 ignores the option
}

TEST_F(BasedateTest, PeriodQueries)
{
    const basedate quarterly = makeDate(freqQuarterly, "1990:1");
    const basedate semiannual = makeDate(freqSemiannual, "1990:1");
    const basedate monthly1990 = makeDate(freqMonthly, "1990:1");
    const basedate monthly2000 = makeDate(freqMonthly, "2000:1");
    const basedate monthly1900 = makeDate(freqMonthly, "1900:1");
    const basedate annual = makeDate(freqAnnual, "1990");
    const basedate daily = makeDate(freqSevenDay, "1/01/1996");
    struct Case {
        const basedate *record;
        int obs;
        int quarter;
        int month;
        int monthDays;
        int yearDays;
    };
    // Days in the month are 0 for the quarterly, semiannual and annual records, as their periods
    // are longer than a month. Daily observation 59 is 31 + 28 days after January 1, which is
    // February 29 in 1996.
    const Case cases[] = {
        {&quarterly, 2, 3, 7, 0, 365},    // 1990 Q3 starts in July
        {&semiannual, 1, 3, 7, 0, 365},   // the second half starts in Q3, July
        {&monthly1990, 1, 2, 2, 28, 365}, // monthly: the month stands as the quarter field
        {&monthly2000, 1, 2, 2, 29, 366}, // 2000 is a leap year
        {&monthly1900, 1, 2, 2, 28, 365}, // 1900 is not
        {&annual, 11, 1, 1, 0, 365},      // 2001 counted from 1990
        {&annual, 14, 1, 1, 0, 366},      // 2004
        {&daily, 59, 2, 2, 29, 366},      // 2/29/1996
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.record->quarterOf(c.obs), c.quarter) << c.record->frequency;
        EXPECT_EQ(c.record->monthOf(c.obs), c.month) << c.record->frequency;
        EXPECT_EQ(c.record->daysInMonth(c.obs), c.monthDays) << c.record->frequency;
        EXPECT_EQ(c.record->daysInYear(c.obs), c.yearDays) << c.record->frequency;
    }
    // 1990 + 110 is 2100, divisible by 100 but not by 400, so it has no leap day.
    EXPECT_EQ(annual.daysInYear(110), 365); // 2100
    EXPECT_TRUE(daily.obsDateFieldEquals(59, 1996, 0));
    EXPECT_TRUE(daily.obsDateFieldEquals(59, 2, 1));
    EXPECT_TRUE(daily.obsDateFieldEquals(59, 29, 2));
    EXPECT_FALSE(daily.obsDateFieldEquals(59, 28, 2));
    // 29 is the day of this date, so the false comes from field number 3, which does not exist.
    EXPECT_FALSE(daily.obsDateFieldEquals(59, 29, 3));
}

TEST_F(BasedateTest, DaysFromBaseToObs)
{
    const basedate days = makeDate(freqSevenDay, "1/01/1996");
    struct Case {
        int frequency;
        const char *base;
        int obs;
        int atStart;
        int expected;
    };
    // An observation ends on the day before the next one starts: quarter 3 begins on day 182, so
    // quarter 2 ends on 181. Weekly observation 1 covers days 7 to 13. The last row starts a whole
    // common year before the counting base, so its count is negative.
    const Case cases[] = {
        {freqQuarterly, "1996:1", 1, 1, 91},  // April 1: 31 + 29 + 31
        {freqQuarterly, "1996:1", 1, 0, 181}, // June 30: 91 + 30 + 31 + 30 - 1
        {freqMonthly, "1996:1", 1, 0, 59},    // February 29
        {freqAnnual, "1996", 0, 0, 365},      // December 31 of a leap year
        {freqAnnual, "1996", 1, 1, 366},         {freqSemiannual, "1996:1", 1, 1, 182}, // July 1
        {freqWeekly, "1/01/1996", 1, 0, 13}, // the Sunday ending the second week
        {freqFiveDay, "1/01/1996", 5, 0, 7}, // its own day, the next Monday
        {freqSevenDay, "1/01/1995", 0, 0, -365},
    };
    for (const Case &c : cases) {
        const basedate other = makeDate(c.frequency, c.base);
        EXPECT_EQ(days.daysFromBaseToObs(other, c.obs, c.atStart), c.expected) << c.base;
    }
    EXPECT_FALSE(errorPending());

    // Undated data have no calendar, so 0 comes with the error and is not a day number.
    EXPECT_EQ(days.daysFromBaseToObs(makeDate(freqUndated, "1"), 3, 1), 0);
    EXPECT_EQ(errorCode(), 250);
    clearError();
    // A record that is not seven-day raises the error and still counts.
    const basedate fiveDay = makeDate(freqFiveDay, "1/01/1996");
    // The count is in calendar days even from a five-day record: February 1 is 31 days after
    // January 1, although only 23 weekday observations lie between.
    EXPECT_EQ(fiveDay.daysFromBaseToObs(makeDate(freqMonthly, "1996:1"), 1, 1), 31);
    EXPECT_EQ(errorCode(), 250);
}

TEST_F(BasedateTest, CopyShiftedKeepsTheCalendar)
{
    const basedate quarterly = makeDate(freqQuarterly, "1990:1");
    basedate shifted;
    // Five quarters after 1990:1 is 1991:2, which becomes observation 0 of the copy.
    quarterly.copyShifted(shifted, 5);
    EXPECT_EQ(str(shifted.obsToText(0, 0, 0, 0)), "1991:2");

    const basedate fiveDay = makeDate(freqFiveDay, "1/05/2000"); // Wednesday
    fiveDay.copyShifted(shifted, 3);                             // Monday 1/10/2000
    // The shift belongs to the base, so it has to be worked out anew: copying the Wednesday's 2
    // along with a Monday base would misplace the weekends.
    EXPECT_EQ(shifted.fiveDayShift, 0);
    // Observation obs of the original is obs - 3 in the copy; the range crosses weekends on both
    // sides of the new base.
    for (int obs = -12; obs <= 12; ++obs)
        EXPECT_EQ(str(shifted.obsToText(obs - 3, 0, 0, 0)), str(fiveDay.obsToText(obs, 0, 0, 0)))
            << obs;
}

TEST_F(BasedateTest, FarObservationsRoundTrip)
{
    // Far before the base the divisions must still round down (a five-day
    // observation of -2000000 lies some 7700 years back).
    const int observations[] = {-2000000, -700001, -500003, -123457, -1, 0, 1, 999999, 3000000};
    // Several bases lie inside their year or week (quarter 2, July, a Wednesday, a leap day), so
    // an offset within the period takes part in each division.
    const struct {
        int frequency;
        const char *base;
    } records[] = {{freqAnnual, "1990"},       {freqQuarterly, "1990:2"},
                   {freqMonthly, "1990:7"},    {freqSemiannual, "1990:2"},
                   {freqWeekly, "1/03/2000"},  {freqFiveDay, "1/05/2000"},
                   {freqSevenDay, "2/29/2000"}};
    for (const auto &r : records) {
        basedate record = makeDate(r.frequency, r.base);
        for (int obs : observations) {
            const std::int32_t *date = record.obsToDate(obs);
            // Copied out so that the date handed to dateToObs is separate from the record's own
            // result area.
            const int copy[3] = {date[0], date[1], date[2]};
            // The round trip is exact also for weekly and five-day data, because obsToDate gives
            // the start of a week or a weekday, and neither is rounded on the way back. Annual
            // -2000000 leads to the year -1998010, so negative years are covered too.
            EXPECT_EQ(record.dateToObs(copy), obs) << r.base << " " << obs;
        }
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(BasedateTest, FrequencyLettersNamesAndRanks)
{
    struct Case {
        const char *letter;
        int frequency;
    };
    // D stands for the five-day week; seven-day data need the 7. An empty text and null both give
    // 50 rather than an error.
    const Case cases[] = {{"A", 0}, {"Q", 1}, {"m", 2}, {"W", 3},  {"D", 4}, {"5", 4},
                          {"7", 5}, {"U", 6}, {"S", 7}, {"X", 50}, {"", 50}, {nullptr, 50}};
    for (const Case &c : cases)
        EXPECT_EQ(basedate::frequencyFromLetter(c.letter), c.frequency)
            << (c.letter ? c.letter : "null");
    EXPECT_STREQ(frequencyName(freqFiveDay), "Daily5");
    EXPECT_STREQ(frequencyName(freqSemiannual), "Semiannual");
    // An unknown code yields an empty text, not a null pointer, so the name can go straight into a
    // message.
    EXPECT_STREQ(frequencyName(freqNone), "");
    // The codes themselves are not in this order: semiannual is 7 and quarterly 1, undated 6 and
    // annual 0. Comparing frequencies by length needs the rank.
    EXPECT_LT(frequencyRank(freqSemiannual), frequencyRank(freqQuarterly));
    EXPECT_LT(frequencyRank(freqUndated), frequencyRank(freqAnnual));
    EXPECT_LT(frequencyRank(freqFiveDay), frequencyRank(freqSevenDay));
}

// The fixture beside this file, made by testdata/make_date_fixture.py with Python's datetime.
std::filesystem::path fixturePath()
{
    // The build has to define ZOLVIN_SOURCE_DIR as the directory that holds core.
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "core/dates/testdata/date_pairs.csv";
}

TEST_F(BasedateTest, CalendarMatchesIndependentTable)
{
    std::ifstream file(fixturePath());
    ASSERT_TRUE(file.is_open()) << fixturePath();
    std::string line;
    std::getline(file, line); // header
    int rows = 0;
    while (std::getline(file, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        // ASSERT, since the cells are read by index below. The split is at plain commas, so a cell
        // cannot contain one.
        ASSERT_EQ(cells.size(), 5u) << line;
        const int days = std::stoi(cells[2]);
        // Weekday of the first date, counted from Monday 0 like fiveDayShift, so the two can be
        // compared directly.
        const int firstWeekday = std::stoi(cells[3]);

        // Days between the two dates, both ways through the seven-day record.
        basedate daily = makeDate(freqSevenDay, cells[0].c_str());
        EXPECT_EQ(daily.textToObs(vstring(cells[1].c_str())), days) << line;
        // Compared as text, so the second date in the table must be written as obsToText writes
        // it, with a two-digit day and no zero before the month.
        EXPECT_EQ(str(daily.obsToText(days, 0, 0, 0)), cells[1]) << line;

        // Weekday: a five-day base keeps it as its shift or moves to Monday.
        vstring base(cells[0].c_str());
        basedate fiveDay;
        ASSERT_TRUE(fiveDay.setFrequency(freqFiveDay, base, 0)) << line;
        if (firstWeekday < 5) {
            EXPECT_EQ(fiveDay.fiveDayShift, firstWeekday) << line;
        } else {
            EXPECT_EQ(fiveDay.fiveDayShift, 0) << line;
            // A Saturday (5) moves 7 - 5 = 2 days and a Sunday (6) one; the seven-day record on
            // the same base writes the Monday expected.
            EXPECT_EQ(str(base), str(daily.obsToText(7 - firstWeekday, 0, 0, 0))) << line;
        }
        ++rows;
    }
    // A file with only a header would pass the loop without a single check; the minimum number of
    // rows turns that into a failure.
    EXPECT_GE(rows, 300);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
