// basedate.h: the date record of workfiles, samples and series, its frequencies and calendar.
#pragma once

#include "core/text/vstring.h"

#include <cstdint>

namespace zolvin {

// Frequency codes of a date record, as stored in files and compared everywhere.
enum FrequencyCode : std::int32_t {
    freqAnnual = 0,
    freqQuarterly = 1,
    freqMonthly = 2,
    freqWeekly = 3,
    freqFiveDay = 4,  // daily, five-day week
    freqSevenDay = 5, // daily, seven-day week
    freqUndated = 6,
    freqSemiannual = 7,
    freqNone = 50, // a record without frequency (new samples, one-object images)
};

// The name of a frequency in messages ("Annual", "Quarterly", ..., "Semiannual");
// an empty text for a code outside 0-7.
const char *frequencyName(int frequency);
// Orders the frequencies from low to high: undated 0, annual 1, semiannual 2,
// quarterly 3, monthly 4, weekly 5, five-day 6, seven-day 7; -1 for other codes.
int frequencyRank(int frequency);

// The settings that date texts follow. The settings object installs a source of
// its current values at start-up; until then the defaults below hold.
struct DateDisplayOptions {
    bool dayFirst = false;         // "DateFormat" 1: the day stands before the month
    bool freqInDateFormat = false; // "Freq in Date Format": Q, M or S in place of ':'
};
using DateDisplayOptionsSource = DateDisplayOptions (*)();
// Installs the function asked for the current options; null restores the defaults.
void setDateDisplayOptionsSource(DateDisplayOptionsSource source);
DateDisplayOptions dateDisplayOptions();

// Largest year of a base date: the largest a date text names, nine digits (a
// five-day base on a weekend moves on to a Monday of the same year there, as
// December 31 of that year is a Friday). Date records read from files carry
// years within -maxBaseYear .. maxBaseYear; the date arithmetic widens to 64
// bits, and a year of a range of 4,000,000 observations from such a base still
// fits an int.
inline constexpr std::int32_t maxBaseYear = 999999999;

// A frequency and the date of observation 0. Observations are numbered from the
// base date, negative before it; every conversion between observation numbers
// and calendar dates goes through this record. A plain value embedded in
// samples, workfiles and series; it owns nothing. The calendar is the Gregorian
// one, extended backwards.
//
// A date is three ints: year, period (quarter, month or half-year; the month for
// the weekly and daily frequencies) and day. Fields a frequency does not use
// are 1.
class basedate {
public:
    // Frequency, periods, date fields and base date from the frequency code and
    // the base text, read in the settings' day/month order. Five-day data whose
    // base falls on a weekend move to the following Monday and the text is
    // rewritten to it. fillMode as in parseDateText. Error 39 on a bad date,
    // 250 on an unknown frequency code; the record is then unchanged.
    [[nodiscard]] bool setFrequency(int frequency, vstring &baseText, int fillMode);

    // Frequency code of the first character of the text (A, Q, M, W, D or 5, 7,
    // U, S in either case); 50 for anything else, an empty text or null.
    static int frequencyFromLetter(const char *text);

    // Observation number of a date text in the settings' day/month order, no
    // fill; 0 with error 39 on a bad date.
    int textToObs(const vstring &text) const;
    // The same with an explicit order and fill mode (the text may be completed,
    // see parseDateText).
    int textToObsWithForm(vstring &text, int dayFirst, int fillMode) const;
    // Reads up to three runs of digits, each followed by one separator character
    // of any kind (1990:1, 1990Q1, 3/15/1995 and 3-15-1995 alike), into year,
    // period and day; blanks around the text are ignored. The weekly and daily
    // frequencies read month, day, year (day, month, year with dayFirst). A year below 100 is 20xx
    // below 30, else 19xx (not for undated data). fillMode 'S' or another non-zero character
    // completes a text that has only the year to the start or end of that year
    // and writes the completion into the text (1990 -> 1990:1, or 1:1:1990 for
    // daily data). Error 39 with the text as detail on a wrong number of fields,
    // a field without a digit or of more than nine, text after the third field,
    // or a period, month or day out of range; date is then undefined.
    [[nodiscard]] bool parseDateText(vstring &text, int date[3], int dayFirst, int fillMode) const;
    // Observation number of a date: weekly data give the first week starting on
    // or after it, five-day data map a weekend to the Friday before it. 0 while
    // an error is pending; error 39 when a month is outside 1-12 or the number
    // does not fit 32 bits.
    int dateToObs(const int date[3]) const;
    // The date of an observation, kept in scratchDate and returned.
    const std::int32_t *obsToDate(int obs);
    // The date that lies the given number of days after the base date.
    void dayIndexToDate(int days, int date[3]) const;
    // Signed number of days from the base date to the date; a day beyond the
    // month's end counts on into the next month (January 40 is February 9).
    // Error 39 and 0 when either month is outside 1-12 or the count does not fit.
    int daysBetween(const int date[3]) const;

    // Date text of an observation. style 0 full, 1 two-digit year, 2 year only,
    // 3 two-digit year only, 4 without the day, 5 the same with a two-digit year,
    // 6 without the year, 20 style 1 for daily and weekly data and 0 otherwise.
    // separator 0 gives ':' (or Q, M, S with "Freq in Date Format"); daily and
    // weekly dates are m/dd/yyyy (d/mm/yyyy with dayFirst). Years are written
    // with all their digits.
    vstring obsToText(int obs, int style, char separator, int dayFirst) const;
    // Date text for graph axes: an odd labelStyle shortens the year to two
    // digits, labelStyle / 2 picks the form: 0 standard, 1 year, 2 quarter
    // (1990Q1), 3 month (1990M01), 4 full date (m/d/yyyy). separatorMode 2 uses
    // the form's letter, 1 '/' or ':', 0 the letter when "Freq in Date Format"
    // is on. Undated data give the plain number.
    vstring dateText(int obs, int labelStyle, int separatorMode, int dayFirst) const;

    // target becomes a copy of this record based on the date of observation obs.
    void copyShifted(basedate &target, int obs) const;

    // 1 when periods <= 1; semiannual data the quarter in which the half starts
    // (1 or 3); otherwise the second date field.
    int quarterOf(int obs) const;
    // 1 when periods <= 1; quarterly and semiannual data the month in which the
    // period starts; otherwise the month.
    int monthOf(int obs) const;
    // Days in the month of the observation's date; 0 below monthly frequency.
    int daysInMonth(int obs) const;
    // Days in the year of the observation's date: 365 or 366.
    int daysInYear(int obs) const;
    // True when field 0 (year), 1 (period or month) or 2 (day) of the
    // observation's date equals the value; false for another field number.
    bool obsDateFieldEquals(int obs, int value, int field) const;
    // For a seven-day record: the day number, from this base date, of the first
    // day (atStart 1) or last day (atStart 0) of the other record's observation;
    // a five- or seven-day observation is its own day. Error 250 when this record
    // is not seven-day (the count is still made) or the other one is undated or
    // has no frequency (result 0).
    int daysFromBaseToObs(const basedate &other, int obs, int atStart) const;

    std::int32_t frequency = freqNone;       // frequency code, FrequencyCode
    std::int32_t periods = 1;                // per year; days per week for daily; 5 for weekly
    std::int32_t dateFields = 0;             // 0 year, 1 year and period, 2 year, month, day
    std::int32_t baseDate[3] = {0, 1, 1};    // year, period or month, day of observation 0
    std::int32_t scratchDate[3] = {0, 1, 1}; // result area of obsToDate
    std::int32_t fiveDayShift = 0;           // five-day: weekday of the base, Monday 0 .. Friday 4

private:
    // Frequency, periods and date fields of a code; false for an unknown code.
    bool applyFrequency(int code);
    // The date of an observation, into date.
    void dateOf(long long obs, int date[3]) const;
    // Days from the base date to a date, without checks.
    long long dayCount(const int date[3]) const;
    // Weekday of the base date, Monday 0 .. Sunday 6.
    int baseWeekday() const;
};

} // namespace zolvin
