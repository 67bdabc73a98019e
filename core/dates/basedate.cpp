// basedate.cpp: frequencies, the calendar, and date text of the date record.
#include "core/dates/basedate.h"

#include "core/text/error_state.h"

#include <algorithm>
#include <climits>
#include <string>

namespace zolvin {

namespace {

DateDisplayOptionsSource optionsSource = nullptr;

// Monday, February 14, 1994: the day from which weekdays are counted.
constexpr int weekdayAnchor[3] = {1994, 2, 14};

// Digit runs longer than this are not dates; keeps every year well inside 32 bits.
constexpr int maxFieldDigits = 9;

// "Invalid frequency or frequency mismatch".

} // namespace

// Floor division and the matching non-negative remainder.
static long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

static long long floorMod(long long a, long long b)
{
    return a - floorDiv(a, b) * b;
}

// Gregorian leap years: every fourth year, except centuries not divisible by 400.
static bool isLeapYear(long long year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

static int monthLength(long long year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Day number of a date, day 0 being March 1 of year 0 (proleptic Gregorian);
// the day may exceed the month's length and counts on. Month 1-12.
static long long dayNumber(long long year, int month, long long day)
{
    // Years start in March so that the leap day ends the year (H. Hinnant,
    // "chrono-Compatible Low-Level Date Algorithms", days_from_civil).
    const long long y = month <= 2 ? year - 1 : year;
    const long long era = floorDiv(y, 400);
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra + (day - 1);
}

// The inverse of dayNumber (civil_from_days of the same source).
static void dateOfDayNumber(long long number, long long &year, int &month, int &day)
{
    const long long era = floorDiv(number, 146097);
    const long long dayOfEra = number - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Blanks and control characters, which date texts may carry around them.
static bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// A 64-bit intermediate brought into the int range (only absurd inputs reach the ends).
static int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

static bool fitsInt(long long value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// Decimal text with leading zeros up to width digits (negative values keep their sign).
static std::string zeroPadded(long long value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The last two digits of a year.
static std::string twoDigitYear(long long year)
{
    return zeroPadded(floorMod(year, 100), 2);
}

// The text of a date's fields for an error detail, m/d/y.
static vstring dateDetail(const int date[3])
{
    std::string text =
        std::to_string(date[1]) + "/" + std::to_string(date[2]) + "/" + std::to_string(date[0]);
    return vstring(std::string_view(text));
}

// Letter of a frequency in date text: Q, M, S for quarterly, monthly, semiannual; 0 otherwise.
static char frequencyLetter(int frequency)
{
    switch (frequency) {
    case freqQuarterly:
        return 'Q';
    case freqMonthly:
        return 'M';
    case freqSemiannual:
        return 'S';
    default:
        return 0;
    }
}

const char *frequencyName(int frequency)
{
    static constexpr const char *names[8] = {"Annual", "Quarterly", "Monthly", "Weekly",
                                             "Daily5", "Daily7",    "Undated", "Semiannual"};
    if (frequency < 0 || frequency > 7)
        return "";
    return names[frequency];
}

int frequencyRank(int frequency)
{
    static constexpr int ranks[8] = {1, 3, 4, 5, 6, 7, 0, 2};
    if (frequency < 0 || frequency > 7)
        return -1;
    return ranks[frequency];
}

void setDateDisplayOptionsSource(DateDisplayOptionsSource source)
{
    optionsSource = source;
}

DateDisplayOptions dateDisplayOptions()
{
    return optionsSource ? optionsSource() : DateDisplayOptions{};
}

bool basedate::applyFrequency(int code)
{
    // periods and date fields per code 0-7.
    static constexpr int periodsOf[8] = {1, 4, 12, 5, 5, 7, 1, 2};
    static constexpr int fieldsOf[8] = {0, 1, 1, 2, 2, 2, 0, 1};
    if (code < 0 || code > 7)
        return false;
    frequency = code;
    periods = periodsOf[code];
    dateFields = fieldsOf[code];
    return true;
}

bool basedate::setFrequency(int code, vstring &baseText, int fillMode)
{
    basedate next = *this;
    if (!next.applyFrequency(code)) {
        setErrorWithText(errFrequencyMismatch, "",
                         vstring(std::string_view("frequency code " + std::to_string(code) +
                                                  ", expected 0 to 7")));
        return false;
    }
    next.fiveDayShift = 0;
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    int date[3];
    if (!next.parseDateText(baseText, date, dayFirst, fillMode))
        return false;
    std::copy(date, date + 3, next.baseDate);
    if (code == freqFiveDay) {
        const int weekday = next.baseWeekday();
        if (weekday >= 5) {
            // A weekend base moves to the following Monday, which is five-day
            // observation 1 (Sunday) or 2 (Saturday) of the unshifted record.
            baseText = next.obsToText(7 - weekday, 0, 0, dayFirst);
            if (!next.parseDateText(baseText, date, dayFirst, 0))
                return false;
            std::copy(date, date + 3, next.baseDate);
        } else {
            next.fiveDayShift = weekday;
        }
    }
    *this = next;
    return true;
}

int basedate::frequencyFromLetter(const char *text)
{
    if (text == nullptr)
        return freqNone;
    switch (text[0]) {
    case 'A':
    case 'a':
        return freqAnnual;
    case 'Q':
    case 'q':
        return freqQuarterly;
    case 'M':
    case 'm':
        return freqMonthly;
    case 'W':
    case 'w':
        return freqWeekly;
    case 'D':
    case 'd':
    case '5':
        return freqFiveDay;
    case '7':
        return freqSevenDay;
    case 'U':
    case 'u':
        return freqUndated;
    case 'S':
    case 's':
        return freqSemiannual;
    default:
        return freqNone;
    }
}

int basedate::textToObs(const vstring &text) const
{
    vstring copy = text;
    return textToObsWithForm(copy, dateDisplayOptions().dayFirst ? 1 : 0, 0);
}

int basedate::textToObsWithForm(vstring &text, int dayFirst, int fillMode) const
{
    int date[3];
    if (!parseDateText(text, date, dayFirst, fillMode))
        return 0;
    return dateToObs(date);
}

bool basedate::parseDateText(vstring &text, int date[3], int dayFirst, int fillMode) const
{
    // 1. Up to three digit runs, each followed by one separator of any kind,
    //    blanks around the whole ignored. A field without a digit, or text
    //    after the third field, makes the text no date: a letter or a mark
    //    must not read as year 0.
    const char *p = text.text();
    const char *end = p + text.length();
    while (p < end && isBlankByte(*p))
        ++p;
    while (end > p && isBlankByte(end[-1]))
        --end;
    int fields[3] = {0, 1, 1};
    int count = 0;
    while (p < end && count < 3) {
        long long value = 0;
        int digits = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
            value = digits < maxFieldDigits ? value * 10 + (*p - '0') : value;
        if (digits == 0 || digits > maxFieldDigits) {
            setErrorWithText(errIllegalDate, "", text);
            return false;
        }
        fields[count++] = static_cast<int>(value);
        if (p < end)
            ++p;
    }
    if (p < end) {
        setErrorWithText(errIllegalDate, "", text);
        return false;
    }

    // 2. Fill mode: a year alone becomes the start or end of that year.
    const bool atStart = fillMode == 'S';
    if (count == 1 && count < dateFields + 1 && fillMode != 0) {
        if (dateFields == 1) {
            fields[1] = atStart ? 1 : periods;
            count = 2;
            text.appendChar(':');
            text.appendCString(std::to_string(fields[1]).c_str());
        } else {
            const int month = atStart ? 1 : 12;
            const int day = atStart ? 1 : 31;
            const std::string prefix =
                dayFirst ? std::to_string(day) + ":" + std::to_string(month) + ":"
                         : std::to_string(month) + ":" + std::to_string(day) + ":";
            fields[2] = fields[0];
            fields[0] = dayFirst ? day : month;
            fields[1] = dayFirst ? month : day;
            count = 3;
            text = vstring(std::string_view(prefix)) + text;
        }
    }

    // 3.-4. The right number of fields, reordered to year, period, day.
    if (count != dateFields + 1) {
        setErrorWithText(errIllegalDate, "", text);
        return false;
    }
    date[0] = fields[0];
    date[1] = dateFields >= 1 ? fields[1] : 1;
    date[2] = 1;
    if (dateFields == 2) {
        date[0] = fields[2];
        date[1] = dayFirst ? fields[1] : fields[0];
        date[2] = dayFirst ? fields[0] : fields[1];
    }

    // 5. Two-digit years.
    if (frequency != freqUndated && date[0] < 100)
        date[0] += date[0] < 30 ? 2000 : 1900;

    // 6. Ranges of period, month and day.
    bool valid = true;
    if (dateFields == 1)
        valid = date[1] >= 1 && date[1] <= periods;
    else if (dateFields == 2)
        valid = date[1] >= 1 && date[1] <= 12 && date[2] >= 1 &&
                date[2] <= monthLength(date[0], date[1]);
    if (!valid) {
        setErrorWithText(errIllegalDate, "", text);
        return false;
    }
    return true;
}

long long basedate::dayCount(const int date[3]) const
{
    return dayNumber(date[0], date[1], date[2]) - dayNumber(baseDate[0], baseDate[1], baseDate[2]);
}

int basedate::daysBetween(const int date[3]) const
{
    const bool monthsValid = date[1] >= 1 && date[1] <= 12 && baseDate[1] >= 1 && baseDate[1] <= 12;
    const long long days = monthsValid ? dayCount(date) : 0;
    if (!monthsValid || !fitsInt(days)) {
        setErrorWithText(errIllegalDate, "", dateDetail(date));
        return 0;
    }
    return static_cast<int>(days);
}

int basedate::dateToObs(const int date[3]) const
{
    if (errorPending())
        return 0;
    long long obs = 0;
    switch (frequency) {
    case freqQuarterly:
    case freqMonthly:
    case freqSemiannual:
        obs = (static_cast<long long>(date[0]) - baseDate[0]) * periods + date[1] - baseDate[1];
        break;
    case freqWeekly:
    case freqFiveDay:
    case freqSevenDay: {
        const int days = daysBetween(date);
        if (errorPending())
            return 0;
        if (frequency == freqWeekly) {
            obs = -floorDiv(-static_cast<long long>(days), 7); // first week on or after it
        } else if (frequency == freqFiveDay) {
            // Whole weeks from the Monday of the base week, five observations
            // each; Saturday and Sunday fall back to that week's Friday.
            const long long fromMonday = static_cast<long long>(days) + fiveDayShift;
            obs = floorDiv(fromMonday, 7) * 5 + std::min<long long>(floorMod(fromMonday, 7), 4) -
                  fiveDayShift;
        } else {
            obs = days;
        }
        break;
    }
    default: // annual, undated, no frequency
        obs = static_cast<long long>(date[0]) - baseDate[0];
        break;
    }
    if (!fitsInt(obs)) {
        setErrorWithText(errIllegalDate, "", dateDetail(date));
        return 0;
    }
    return static_cast<int>(obs);
}

void basedate::dateOf(long long obs, int date[3]) const
{
    long long days = 0;
    switch (frequency) {
    case freqQuarterly:
    case freqMonthly:
    case freqSemiannual: {
        const long long t = baseDate[1] - 1 + obs;
        date[0] = clampToInt(baseDate[0] + floorDiv(t, periods));
        date[1] = static_cast<int>(floorMod(t, periods)) + 1;
        date[2] = 1;
        return;
    }
    case freqWeekly:
        days = 7 * obs;
        break;
    case freqFiveDay: {
        const long long fromMonday = obs + fiveDayShift;
        days = floorDiv(fromMonday, 5) * 7 + floorMod(fromMonday, 5) - fiveDayShift;
        break;
    }
    case freqSevenDay:
        days = obs;
        break;
    default: // annual, undated, no frequency
        date[0] = clampToInt(baseDate[0] + obs);
        date[1] = 1;
        date[2] = 1;
        return;
    }
    long long year = 0;
    dateOfDayNumber(dayNumber(baseDate[0], baseDate[1], baseDate[2]) + days, year, date[1],
                    date[2]);
    date[0] = clampToInt(year);
}

const std::int32_t *basedate::obsToDate(int obs)
{
    if (dateFields == 1)
        baseDate[2] = 1;
    dateOf(obs, scratchDate);
    return scratchDate;
}

void basedate::dayIndexToDate(int days, int date[3]) const
{
    long long year = 0;
    dateOfDayNumber(dayNumber(baseDate[0], baseDate[1], baseDate[2]) + days, year, date[1],
                    date[2]);
    date[0] = clampToInt(year);
}

int basedate::baseWeekday() const
{
    // The anchor is a Monday, so the base lies (days to the anchor) mod 7 days before one.
    return static_cast<int>(floorMod(-dayCount(weekdayAnchor), 7));
}

vstring basedate::obsToText(int obs, int style, char separator, int dayFirst) const
{
    int date[3];
    dateOf(obs, date);
    if (style == 20)
        style = dateFields == 2 ? 1 : 0;
    char sep = separator;
    if (dateFields == 2)
        sep = '/';
    else if (sep == 0)
        sep = dateDisplayOptions().freqInDateFormat && frequencyLetter(frequency) != 0
                  ? frequencyLetter(frequency)
                  : ':';

    std::string year;
    if (style != 6)
        year = (style % 2 == 1 && frequency != freqUndated) ? twoDigitYear(date[0])
                                                            : std::to_string(date[0]);
    std::string period;
    if (dateFields != 0 && style != 2 && style != 3) {
        if (dateFields == 1)
            period = frequency == freqMonthly ? zeroPadded(date[1], 2) : std::to_string(date[1]);
        else if (style == 4 || style == 5)
            period = std::to_string(date[1]);
        else if (dayFirst)
            period = std::to_string(date[2]) + "/" + zeroPadded(date[1], 2);
        else
            period = std::to_string(date[1]) + "/" + zeroPadded(date[2], 2);
    }

    std::string result;
    if (dateFields == 2)
        result = period.empty() || year.empty() ? period + year : period + "/" + year;
    else if (dateFields == 1)
        result = period.empty() || year.empty() ? year + period : year + sep + period;
    else
        result = year;
    return vstring(std::string_view(result));
}

vstring basedate::dateText(int obs, int labelStyle, int separatorMode, int dayFirst) const
{
    int date[3];
    dateOf(obs, date);
    if (frequency == freqUndated)
        return vstring(std::string_view(std::to_string(date[0])));
    const long long year = labelStyle % 2 != 0 ? floorMod(date[0], 100) : date[0];
    const std::string yearText =
        year >= 0 && year < 10 ? zeroPadded(year, 2) : std::to_string(year);

    // The month in which the observation's period starts; missing fields count as 1.
    int month = dateFields == 0 ? 1 : date[1];
    if (frequency == freqQuarterly)
        month = 3 * date[1] - 2;
    else if (frequency == freqSemiannual)
        month = 6 * date[1] - 5;
    const int day = dateFields == 2 ? date[2] : 1;

    int form = labelStyle / 2;
    if (form < 0 || form > 4)
        form = 0;
    if (form == 1 || (form == 0 && dateFields == 0))
        return vstring(std::string_view(yearText));

    char letter = '/';
    int period = month;
    bool padPeriod = true;
    bool fullDate = form == 4;
    if (form == 0) {
        letter = frequencyLetter(frequency) != 0 ? frequencyLetter(frequency) : '/';
        period = date[1];
        padPeriod = frequency != freqQuarterly;
        fullDate = dateFields == 2;
    } else if (form == 2) {
        letter = 'Q';
        period = frequency == freqQuarterly ? date[1] : (month - 1) / 3 + 1;
        padPeriod = false;
    } else if (form == 3) {
        letter = 'M';
    }

    char sep = ':';
    if (separatorMode == 2)
        sep = letter;
    else if (separatorMode == 1)
        sep = letter == '/' ? '/' : ':';
    else if (dateDisplayOptions().freqInDateFormat || letter == '/')
        sep = letter;

    std::string result;
    if (fullDate) {
        const int first = dayFirst ? day : month;
        const int second = dayFirst ? month : day;
        result = std::to_string(first) + sep + std::to_string(second) + sep + yearText;
    } else {
        result = yearText + sep + (padPeriod ? zeroPadded(period, 2) : std::to_string(period));
    }
    return vstring(std::string_view(result));
}

void basedate::copyShifted(basedate &target, int obs) const
{
    target = *this;
    int date[3];
    dateOf(obs, date);
    std::copy(date, date + 3, target.baseDate);
    // The new base of five-day data is a weekday; the shift follows it.
    if (frequency == freqFiveDay)
        target.fiveDayShift = target.baseWeekday();
}

int basedate::quarterOf(int obs) const
{
    if (periods <= 1)
        return 1;
    int date[3];
    dateOf(obs, date);
    return frequency == freqSemiannual ? 2 * date[1] - 1 : date[1];
}

int basedate::monthOf(int obs) const
{
    if (periods <= 1)
        return 1;
    int date[3];
    dateOf(obs, date);
    if (frequency == freqQuarterly || frequency == freqSemiannual)
        return (date[1] * 12 - 12) / periods + 1;
    return date[1];
}

int basedate::daysInMonth(int obs) const
{
    if (frequencyRank(frequency) < frequencyRank(freqMonthly))
        return 0;
    int date[3];
    dateOf(obs, date);
    return monthLength(date[0], date[1]);
}

int basedate::daysInYear(int obs) const
{
    int date[3];
    dateOf(obs, date);
    return isLeapYear(date[0]) ? 366 : 365;
}

bool basedate::obsDateFieldEquals(int obs, int value, int field) const
{
    if (field < 0 || field > 2)
        return false;
    int date[3];
    dateOf(obs, date);
    return date[field] == value;
}

int basedate::daysFromBaseToObs(const basedate &other, int obs, int atStart) const
{
    if (frequency != freqSevenDay)
        setErrorWithText(errFrequencyMismatch, "", "day count needs a seven-day date record");
    if (other.frequency < 0 || other.frequency > 7 || other.frequency == freqUndated) {
        setErrorWithText(errFrequencyMismatch, "", "undated data have no days");
        return 0;
    }
    if (other.frequency == freqFiveDay || other.frequency == freqSevenDay)
        atStart = 1;
    const long long target = atStart ? obs : static_cast<long long>(obs) + 1;
    int date[3];
    other.dateOf(target, date);
    // Periods below monthly start on the first day of their first month.
    if (other.frequency == freqQuarterly || other.frequency == freqSemiannual)
        date[1] = (date[1] * 12 - 12) / other.periods + 1;
    const long long days = dayCount(date) - (atStart ? 0 : 1);
    return clampToInt(days);
}

} // namespace zolvin
