// display_units.cpp: the display units of series values in spreadsheets and the re-levelling of an
// edited change.
#include "output/display_units.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <array>
#include <cmath>

namespace zolvin {

namespace {

// Converts between the stored levels of a series and the values a spreadsheet shows for them. For
// a change unit, displayValue finds the earlier level with unitLag and passes both levels to
// changeInUnits. storeDisplayValue goes the other way: it turns an edited change into a level,
// then walks forward through the later observations. Both limit the observation index with
// shownObservationCount, so the workfile range and the series length bound each access. The unit
// code is passed in with each call, and it also indexes these texts, so their order must follow
// DisplayUnitCode.
constexpr std::array<const char *, displayUnitCount> unitTexts = {
    "Level",
    "1 Period Difference",
    "1 Year Difference",
    "1 Period % Change",
    "1 Period % Change (annual rate)",
    "1 Year % Change",
};

// Observations in the workfile's range that the series holds.
int shownObservationCount(const series &values, const workfile &wf)
{
    const sample *range = wf.currentSample();
    // Without a current sample the count is 0, which puts every observation out of range.
    const int count = range ? range->nobs() : 0;
    return std::min(count, values.length());
}

// How far back the change of a code looks: a year for codes 2 and 5, else one observation.
int unitLag(int code, const workfile &wf)
{
    // Quarterly data looks back 4 observations for a year. Annual data looks back 1, so there the
    // year and period units agree.
    return code == unitYearDifference || code == unitYearPercent ? observationsPerYear(wf) : 1;
}

// The change from previous to current in the units of a code other than 0.
double changeInUnits(double current, double previous, int code, const workfile &wf)
{
    if (isDifferenceUnit(code))
        return current - previous;
    // A ratio to zero has no value; differences have already returned and accept a zero base.
    if (previous == 0.0)
        return naValue;
    double ratio = current / previous;
    // Compounds one period's growth over a year: quarterly levels 100 and 102 give 1.02 to the 4th
    // power, shown as about 8.24 percent.
    if (code == unitPeriodPercentAnnualRate)
        ratio = std::pow(ratio, observationsPerYear(wf));
    return (ratio - 1.0) * 100.0;
}

} // namespace

bool isDifferenceUnit(int code)
{
    return code == unitPeriodDifference || code == unitYearDifference;
}

bool isPercentUnit(int code)
{
    return code == unitPeriodPercent || code == unitPeriodPercentAnnualRate ||
           code == unitYearPercent;
}

const char *displayUnitText(int code)
{
    if (code < 0 || code >= displayUnitCount)
        return "";
    return unitTexts[static_cast<std::size_t>(code)];
}

vstring displayUnitSuffix(int bitCode)
{
    // Bit codes are numbered separately from DisplayUnitCode: 4 here is the plain percentage
    // change, while unit code 4 is the annual rate.
    switch (bitCode) {
    case 64:
        return " (dif)";
    case 128:
        return " (year dif)";
    case 4:
        return " (% ch.)";
    case 16:
        return " (% ch. a.r.)";
    case 8:
        return " (year % ch.)";
    default:
        return {};
    }
}

int observationsPerYear(const workfile &wf)
{
    const sample *range = wf.currentSample();
    if (!range)
        return 1;
    switch (range->frequency) {
    case freqSemiannual:
        return 2;
    case freqQuarterly:
        return 4;
    case freqMonthly:
        return 12;
    case freqWeekly:
        return 52;
    case freqFiveDay:
        return 260;
    case freqSevenDay:
        return 365;
    default:
        return 1;
    }
}

double displayValue(const series &values, int obs, int code, const workfile &wf)
{
    if (obs < 0 || obs >= shownObservationCount(values, wf))
        return naValue;
    const double *levels = values.storage();
    const double level = levels[obs];
    // The level unit returns before any look back, so the first observation can be shown as a
    // level.
    if (isNA(level) || code == unitLevel)
        return level;
    const int lag = unitLag(code, wf);
    // The first observations have no change: with a lag of 4, observations 0 to 3 are NA.
    if (obs - lag < 0 || isNA(levels[obs - lag]))
        return naValue;
    return changeInUnits(level, levels[obs - lag], code, wf);
}

void storeDisplayValue(series &values, double value, int obs, int code, const workfile &wf)
{
    const int n = shownObservationCount(values, wf);
    if (obs < 0 || obs >= n)
        return;
    double *levels = values.storage();
    // Only this one level is written; later levels stay, and so their displayed changes may move.
    if (isNA(value) || code == unitLevel) {
        levels[obs] = value;
        values.markModified();
        values.notifyDependents(obs, 0);
        return;
    }
    const int lag = unitLag(code, wf);
    if (isPercentUnit(code)) {
        // From here value is a growth factor: 5 percent becomes 1.05. An annual rate is then
        // reduced to one period by the root, undoing the power in changeInUnits.
        value = value * 0.01 + 1.0;
        if (code == unitPeriodPercentAnnualRate)
            value = std::pow(value, 1.0 / observationsPerYear(wf));
    }
    // Returns before anything is written, so no dependent is told of a change.
    if (obs - lag < 0)
        return;
    // Each later level keeps its old change: read it before the level under it moves.
    while (obs < n && !isNA(value)) {
        // Stays NA at the end of the range or over a zero base, which ends the loop. With period
        // differences, levels 10, 12, 15 and an edit of the second change to 5, the old change 3
        // is read first, then 15 and 18 are stored.
        double next = naValue;
        if (obs + 1 < n) {
            const double later = levels[obs + 1];
            const double base = levels[obs + 1 - lag];
            if (isNA(later) || isNA(base))
                next = naValue;
            else if (isDifferenceUnit(code))
                next = later - base;
            else if (base != 0.0)
                next = later / base;
        }
        const double earlier = levels[obs - lag];
        const double level = isDifferenceUnit(code) ? earlier + value : earlier * value;
        levels[obs] = isNA(level) ? naValue : level;
        ++obs;
        value = next;
    }
    values.propagateModified(0);
}

} // namespace zolvin
