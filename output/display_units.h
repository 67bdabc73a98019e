// display_units.h: the units in which spreadsheets show and edit the values of a series (levels,
// differences, percentage changes), and the conversion of an edited value back into levels.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class series;
class workfile;

// Display-unit codes, in the order of the "Display Units" list.
enum DisplayUnitCode : int {
    unitLevel = 0,
    unitPeriodDifference = 1,
    unitYearDifference = 2,
    unitPeriodPercent = 3,
    unitPeriodPercentAnnualRate = 4,
    unitYearPercent = 5,
};
inline constexpr int displayUnitCount = 6;

// True for the differences (codes 1 and 2).
bool isDifferenceUnit(int code);
// True for the percentage changes (codes 3, 4 and 5).
bool isPercentUnit(int code);
// The list text of a code ("Level", "1 Period Difference", ...); empty outside 0 to 5.
const char *displayUnitText(int code);
// The heading suffix of a bit code: 64 " (dif)", 128 " (year dif)", 4 " (% ch.)",
// 16 " (% ch. a.r.)", 8 " (year % ch.)"; any other bit code the empty text.
vstring displayUnitSuffix(int bitCode);
// Observations per year of the workfile's frequency: annual and undated 1,
// semiannual 2, quarterly 4, monthly 12, weekly 52, five-day 260, seven-day 365.
int observationsPerYear(const workfile &wf);

// Observation obs of the series in the units of the code: NA outside the
// workfile's observations, the level for code 0 or an NA level, NA when the
// earlier observation (one period or one year back) is outside the range or
// NA; a percentage change is NA when the earlier level is 0.
double displayValue(const series &values, int obs, int code, const workfile &wf);

// Writes an edited displayed value back as levels. NA or code 0 sets the
// observation itself and tells the dependents of that observation. Otherwise
// the level becomes the earlier level plus the difference (times the factor
// of the percentage change), and each later level is re-levelled so that its
// displayed change stays as it was, stopping at the first observation whose
// old change is NA; the dependents hear that the whole series changed. An
// observation outside the range, or one without an earlier observation,
// changes nothing.
void storeDisplayValue(series &values, double value, int obs, int code, const workfile &wf);

} // namespace zolvin
