// frequency_conversion.cpp: period arithmetic and the aggregation and disaggregation methods.
#include "workfile/convert/frequency_conversion.h"

#include "core/dates/basedate.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace zolvin {

// Periods per year as the period comparison counts them: months for dated days and weeks.
static int comparedPeriods(const basedate &range)
{
    // For dated days this ranks by month; comparePeriods then looks at the day separately.
    return range.dateFields == 2 ? 12 : range.periods;
}

// -1, 0 or +1 as a is below, equal to or above b.
static int sign(long long a, long long b)
{
    // Comparing instead of subtracting keeps large values from overflowing.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The value of source observation j; NA outside the source.
static double valueAt(std::span<const double> source, int j)
{
    // Positions just outside the source are asked for on purpose: the spans of an aggregation may
    // hold -1 and ns, and linearLast asks for the period before the first.
    return j >= 0 && j < static_cast<int>(source.size()) ? source[j] : naValue;
}

// Sets error 823 for the series.
static void setNotAllowed(const vstring &seriesName)
{
    setErrorWithText(errConversionNotAllowed, vstring(), vstring("for the series ") + seriesName);
}

int parseFrequencyConversionLetters(const vstring &text)
{
    // A letter's place plus one is the number that resolveConversionMethods casts to a method, so
    // reordering either list changes what the letters select.
    static constexpr std::string_view highLetters = "ASFLXM";
    static constexpr std::string_view lowLetters = "RDQTIC";
    // The low four bits hold the aggregation method, bits 8 to 11 the disaggregation method, and N
    // is a flag of its own. "SQ" gives 2 for S and 3 shifted by 8 for Q, so 0x302. Empty text
    // gives 0, which resolveConversionMethods takes as no choice made.
    int word = 0;
    for (const char c : text.view()) {
        if (c == ' ')
            continue;
        const char letter = asciiUpper(c);
        if (letter == 'N') {
            word |= propagateNABit;
        } else if (const auto high = highLetters.find(letter); high != std::string_view::npos) {
            // The field is cleared before it is set, so the last letter of a group wins: "AS" ends
            // as 2, not as 1 | 2 = 3.
            word = (word & ~0xF) | static_cast<int>(high + 1);
        } else if (const auto low = lowLetters.find(letter); low != std::string_view::npos) {
            word = (word & ~0xF00) | (static_cast<int>(low + 1) << 8);
        } else {
            // The word built so far is returned with the error pending, so the caller must check
            // the error and not the value.
            setErrorWithText(errFrequencyOption, vstring(), text);
            return word;
        }
    }
    return word;
}

ConversionMethods resolveConversionMethods(int word, int seriesWord, int settingsWord)
{
    ConversionMethods methods;
    // Each direction is resolved separately, first from the call's word, then the series' word,
    // then the settings, and at last method 1. With word 0x300 and series word 0x2 the result is
    // aggregation 2 from the series and disaggregation 3 from the call.
    const int highWord = (word & 0xF) != 0 ? word : seriesWord;
    int high = highWord & 0xF;
    // The NA flag comes from the same word as the aggregation method, so the two are not mixed
    // from different sources.
    bool propagate = (highWord & propagateNABit) != 0;
    // A missing or out-of-range number falls through to the settings, whose 0 is raised to 1 and
    // whose numbers above 7 become 1. The casts below therefore get 1 to 7.
    if (high == 0 || high > 7) {
        high = std::max(settingsWord & 0xF, 1);
        propagate = (settingsWord & propagateNABit) != 0;
        if (high > 7)
            high = 1;
    }
    const int lowWord = (word & 0xF00) != 0 ? word : seriesWord;
    int low = (lowWord >> 8) & 0xF;
    if (low == 0 || low > 7) {
        low = std::max((settingsWord >> 8) & 0xF, 1);
        if (low > 7)
            low = 1;
    }
    methods.highToLow = static_cast<HighToLowKind>(high);
    methods.propagateNA = propagate;
    methods.lowToHigh = static_cast<LowToHighKind>(low);
    return methods;
}

int comparePeriods(const basedate &a, int obsA, const basedate &b, int obsB)
{
    // The rest needs a to be the finer range. Swapping the sides flips the sign, and since the
    // swapped ranks are strictly in order the call recurses at most once. A result of 0 then means
    // that the finer observation lies inside the coarser period.
    if (frequencyRank(a.frequency) < frequencyRank(b.frequency))
        return -comparePeriods(b, obsB, a, obsA);
    basedate rangeA = a; // obsToDate writes into the record's scratch date
    basedate rangeB = b;
    int dateA[3];
    int dateB[3];
    std::copy_n(rangeA.obsToDate(obsA), 3, dateA);
    std::copy_n(rangeB.obsToDate(obsB), 3, dateB);
    // Days are rounded up to weeks: day 0 belongs to week 0 and days 1 to 7 to week 1, since (1 +
    // 7006) / 7 and (7 + 7006) / 7 both give 1001, as does (7 + 7000) / 7. Adding 1000 weeks keeps
    // the dividends positive for dates somewhat before the start, where integer division would
    // otherwise round towards zero.
    if (b.frequency == freqWeekly) {
        const long long days = rangeB.daysBetween(dateA);
        const long long weekDays = 7LL * obsB;
        return sign((days + 7006) / 7, (weekDays + 7000) / 7);
    }
    if (dateA[0] != dateB[0])
        return sign(dateA[0], dateB[0]);
    // The years agree here, and for these frequencies nothing finer can separate the two.
    if (b.frequency == freqAnnual || b.frequency == freqUndated)
        return 0;
    // The finer period is scaled to the coarser one. With 12 periods against 4 the ratio is 3, and
    // month 5 gives (5 - 1) / 3 = 1, the same as quarter 2 less 1. The inner max avoids a division
    // by zero, and the outer one keeps the ratio at 1 or more.
    const int ratio = std::max(comparedPeriods(a) / std::max(comparedPeriods(b), 1), 1);
    const int byPeriod = sign((dateA[1] - 1) / ratio, dateB[1] - 1);
    if (byPeriod != 0 || b.dateFields != 2)
        return byPeriod;
    // Both are dated in the same month, so the day of the month decides.
    return sign(dateA[2], dateB[2]);
}

// The aggregate of one target period by the method; NA when the period had no observation.
struct PeriodAggregate {
    // Observations that were counted in; with propagation this includes the NA ones.
    int count = 0;
    double sum = 0;
    double first = 0;
    double last = 0;
    // The starting extremes lie beyond ordinary data, so the first counted value replaces both.
    // They do not reach a result, because aggregateValue answers NA while count is 0.
    double minimum = 1e300;
    double maximum = -1e300;
};

// The value a method gives a period's aggregate.
static double aggregateValue(const PeriodAggregate &period, HighToLowKind kind)
{
    // This covers both an empty span and a span whose values were all skipped as NA.
    if (period.count == 0)
        return naValue;
    switch (kind) {
    case HighToLowKind::average:
        // NA is tested before the division, so that the NA value itself is returned and not a
        // quotient of it.
        return isNA(period.sum) ? naValue : period.sum / period.count;
    case HighToLowKind::sum:
        return period.sum;
    case HighToLowKind::first:
        return period.first;
    case HighToLowKind::last:
        return period.last;
    case HighToLowKind::maximum:
        return period.maximum;
    case HighToLowKind::minimum:
        return period.minimum;
    case HighToLowKind::notAllowed:
        return naValue;
    }
    return naValue;
}

// The source observations that make one target period: [from, to), where
// observations -1 and ns stand for NA beyond the source.
struct PeriodSpan {
    int target;
    // from can be -1 and to can be ns + 1. When the two are equal the period has no observation.
    int from;
    int to;
};

// Whether two date records describe the same range start.
static bool sameRange(const basedate &a, const basedate &b)
{
    // The lengths are not compared here; highToLowSpans checks the counts beside this.
    return a.frequency == b.frequency && a.baseDate[0] == b.baseDate[0] &&
           a.baseDate[1] == b.baseDate[1] && a.baseDate[2] == b.baseDate[2];
}

// The periods of an aggregation, which depend on the two ranges and counts
// alone: worked out once for all the series of a conversion.
static const std::vector<PeriodSpan> &highToLowSpans(const basedate &sourceRange, int ns,
                                                     const basedate &targetRange, int nt)
{
    struct Plan {
        basedate source, target;
        // A source size cannot be -1, so the first call does not match and builds the plan.
        int ns = -1, nt = -1;
        std::vector<PeriodSpan> spans;
    };
    // One plan is kept, for the latest pair of ranges. The returned reference holds its contents
    // until a call with other ranges or counts rebuilds it, so a caller must be done with it by
    // then.
    static Plan plan;
    if (plan.ns == ns && plan.nt == nt && sameRange(plan.source, sourceRange) &&
        sameRange(plan.target, targetRange))
        return plan.spans;
    plan.source = sourceRange;
    plan.target = targetRange;
    plan.ns = ns;
    plan.nt = nt;
    plan.spans.clear();
    auto cmp = [&](int j, int i) { return comparePeriods(sourceRange, j, targetRange, i); };
    // 1. Target periods wholly before the source stay NA; probing observation -1
    // lets a period in which the source starts part way be visited first.
    int i = 0;
    // Take monthly values from February to June (ns = 5) and quarters from the first of that year.
    // Observation -1 is January, which lies in quarter 0, so nothing is skipped. The spans become
    // [-1, 2), [2, 5) and [5, 6), the last holding just position ns, which reads as NA.
    while (i < nt && cmp(-1, i) > 0)
        ++i;
    int j = -1;
    // Source observations before the first remaining target period are dropped; they belong to no
    // target period.
    while (j <= ns && cmp(j, i) < 0)
        ++j;
    // 2. Each target period gathers the source observations inside it.
    while (j <= ns && i < nt) {
        while (j <= ns && cmp(j, i) < 0)
            ++j;
        // If the next source observation is already past period i, the loops on both sides stop at
        // once and the span is empty, which becomes NA.
        const int from = j;
        // The bound is j <= ns, one past the data, so that a period the source leaves part way
        // also includes the NA position ns.
        while (j <= ns && cmp(j, i) == 0)
            ++j;
        plan.spans.push_back(PeriodSpan{i, from, j});
        ++i;
    }
    return plan.spans;
}

// Sums and counts only: the average and the sum of a period.
static void sumPeriod(std::span<const double> source, const PeriodSpan &span, bool propagate,
                      PeriodAggregate &period)
{
    // Fills sum and count and nothing else, so it serves just the two methods that read no other
    // field.
    for (int j = span.from; j < span.to; ++j) {
        const double x = valueAt(source, j);
        if (isNA(x)) {
            if (!propagate)
                continue;
            // Once the sum is NA the branch below no longer adds to it, so one NA decides the
            // whole period. Without propagation the NA is skipped and not counted: 2, NA, 4
            // averages to 6 / 2 = 3.
            period.sum = naValue;
        } else if (!isNA(period.sum)) {
            period.sum += x;
        }
        ++period.count;
    }
}

// The aggregation of `convertHighToLow` over values in place.
static bool aggregateValues(std::span<const double> source, const basedate &sourceRange,
                            std::vector<double> &target, int targetCount,
                            const basedate &targetRange, const ConversionMethods &methods,
                            const vstring &seriesName)
{
    if (errorPending())
        return false;
    // This stands before the assignment, so a refused conversion leaves the target vector as it
    // was.
    if (methods.highToLow == HighToLowKind::notAllowed) {
        setNotAllowed(seriesName);
        return false;
    }
    // Target periods without a span keep this NA, and a negative count is taken as an empty
    // target.
    target.assign(std::max(targetCount, 0), naValue);
    const int ns = static_cast<int>(source.size());
    const bool propagate = methods.propagateNA;
    // Observations -1 and ns read as NA, so with propagation a partial period is NA.
    for (const PeriodSpan &span : highToLowSpans(sourceRange, ns, targetRange, targetCount)) {
        PeriodAggregate period;
        // With propagation, first keeps this value even when it is NA; without it, the loop below
        // replaces an NA by the first real value.
        period.first = period.last = valueAt(source, span.from);
        if (methods.highToLow == HighToLowKind::average ||
            methods.highToLow == HighToLowKind::sum) {
            sumPeriod(source, span, propagate, period);
            target[span.target] = aggregateValue(period, methods.highToLow);
            continue;
        }
        // For NA, 4, 7 without propagation this gives first 4, last 7, minimum 4 and maximum 7.
        // With propagation, first, minimum and maximum are NA, while last is 7 because the final
        // observation has a value.
        for (int j = span.from; j < span.to; ++j) {
            const double x = valueAt(source, j);
            if (isNA(x) && !propagate)
                continue;
            period.last = x;
            // Testing the stored minimum as well keeps an earlier NA in force when real values
            // follow.
            if (isNA(x) || isNA(period.minimum)) {
                period.minimum = period.maximum = naValue;
            } else {
                period.minimum = std::min(period.minimum, x);
                period.maximum = std::max(period.maximum, x);
            }
            if (isNA(period.first) && !propagate)
                period.first = x;
            period.sum = isNA(x) || isNA(period.sum) ? naValue : period.sum + x;
            ++period.count;
        }
        target[span.target] = aggregateValue(period, methods.highToLow);
    }
    return true;
}

// Five-day values onto the seven-day days of the same dates; weekends stay NA.
static void copyFiveDayToSevenDay(std::span<const double> source, const basedate &sourceRange,
                                  std::vector<double> &target, const basedate &targetRange)
{
    // obsToDate writes into the record, so a copy is walked and the caller's range stays const.
    basedate from = sourceRange;
    for (int j = 0; j < static_cast<int>(source.size()); ++j) {
        int date[3];
        std::copy_n(from.obsToDate(j), 3, date);
        const int day = targetRange.daysBetween(date);
        // Source days before or after the target are dropped.
        if (day >= 0 && day < static_cast<int>(target.size()))
            target[day] = source[j];
    }
}

// The first target index of every source period 0 .. ns (entry ns: the first
// target index after the last period), walked out from the period `first`.
static std::vector<int> periodStartTable(int ns, int first, const basedate &sourceRange,
                                         const basedate &targetRange)
{
    auto cmp = [&](int j, int i) { return comparePeriods(sourceRange, j, targetRange, i); };
    // Period j covers the target indexes from table[j] up to, but not including, table[j + 1];
    // hence the ns + 1 entries. Indexes may be negative or past the target's end, and put drops
    // those when writing.
    std::vector<int> table(ns + 1, 0);
    int k0 = 0;
    // Target index 0 may fall in the middle of period first, so its true start is sought
    // backwards. For years against quarters starting in a third quarter, k0 goes to -2 and two
    // years give the table -2, 2, 6. The full length of 4 is thus kept, which constantSum needs
    // for its division.
    if (cmp(first, 0) == 0) {
        while (cmp(first, k0 - 1) == 0)
            --k0;
    } else {
        while (cmp(first, k0) > 0)
            ++k0;
    }
    table[first] = k0;
    // The end of one period is the start of the next, so each walk begins where the previous one
    // stopped.
    for (int j = first; j < ns; ++j) {
        int i = table[j];
        while (cmp(j, i) == 0)
            ++i;
        table[j + 1] = i;
    }
    // Periods before the target are needed too, because the quadratic and cubic methods draw on
    // neighbours there.
    for (int j = first - 1; j >= 0; --j) {
        int i = table[j + 1] - 1;
        while (cmp(j, i) == 0)
            --i;
        table[j] = i + 1;
    }
    return table;
}

// Sum of t and of t^2 over positions 0 .. m-1.
static double positionSum(long long m)
{
    // For m = 4 this is 0 + 1 + 2 + 3 = 6. The difference of two such sums covers the positions
    // from begin to end - 1.
    return static_cast<double>(m * (m - 1) / 2);
}
static double positionSquareSum(long long m)
{
    // For m = 4 this is 3 * 4 * 7 / 6 = 14, which is 0 + 1 + 4 + 9.
    return static_cast<double>((m - 1) * m * (2 * m - 1) / 6);
}

// The quadratic b0 + b1 t + b2 t^2 whose average (or sum) over each of the three
// periods w-1, w, w+1 equals their values; t counts from the first target
// observation of period w-1. False when a value is NA (no coefficients) or the
// solve failed (error pending).
static bool quadraticWindow(std::span<const double> source, const std::vector<int> &table, int w,
                            bool sumMethod, double coefficients[3])
{
    Matrix rows(3, 3);
    Vector values(3);
    Vector solution(3);
    // The caller must keep w between 1 and ns - 2, since the table is read from w - 1 to w + 2.
    // quadraticShift and the check for three periods in fillPeriod see to that.
    const int origin = table[w - 1];
    for (int k = 0; k < 3; ++k) {
        const double v = valueAt(source, w - 1 + k);
        if (isNA(v))
            return false;
        // Each period gives one equation in b0, b1 and b2. For a first period of 4 observations
        // the sum method gives the row 4, 6, 14 and the average method the same divided by 4, that
        // is 1, 1.5, 3.5.
        const long long begin = table[w - 1 + k] - origin;
        const long long end = table[w + k] - origin;
        const double n = static_cast<double>(end - begin);
        const double divisor = sumMethod || n == 0 ? 1.0 : n;
        *rows.elementAddress(0, k) = (sumMethod ? n : 1.0);
        *rows.elementAddress(1, k) = (positionSum(end) - positionSum(begin)) / divisor;
        *rows.elementAddress(2, k) = (positionSquareSum(end) - positionSquareSum(begin)) / divisor;
        *values.elementAddress(0, k) = v;
    }
    solveLinearSystem(rows, values, solution);
    // The solver reports through the error state, so that is what tells a failed solve from a good
    // one.
    if (errorPending())
        return false;
    for (int k = 0; k < 3; ++k)
        coefficients[k] = *solution.elementAddress(0, k);
    return true;
}

// The window shift of the quadratic match for source period j.
static int quadraticShift(std::span<const double> source, int j)
{
    const int ns = static_cast<int>(source.size());
    // The first and last periods lack a neighbour on one side, so their window moves inwards by
    // one.
    if (j == 0)
        return 1;
    if (j == ns - 1)
        return -1;
    // An NA neighbour is avoided by moving away from it, as long as the window stays in the
    // source. With 6 periods and an NA in period 2, period 3 is fitted on periods 3, 4 and 5. If
    // the moved window meets another NA, the period is left NA.
    if (j < ns - 2 && isNA(valueAt(source, j - 1)))
        return 1;
    if (j > 1 && isNA(valueAt(source, j + 1)))
        return -1;
    return 0;
}

// Writes a value to a target index when it lies in the target.
static void put(std::vector<double> &target, long long index, double value)
{
    // Period starts can lie outside the target, so the writers pass such indexes here without a
    // check of their own.
    if (index >= 0 && index < static_cast<long long>(target.size()))
        target[index] = value;
}

// The natural cubic spline through the runs of non-NA values, each node at the
// end of its period (cubic-match last).
static void cubicMatchLast(std::span<const double> source, const std::vector<int> &table, int first,
                           int last, std::vector<double> &target)
{
    const int ns = static_cast<int>(source.size());
    int r = 0;
    while (r < ns) {
        if (isNA(source[r])) {
            ++r;
            continue;
        }
        // m is the length of the run of values without a gap; each run gets a spline of its own,
        // so an NA is not bridged.
        int m = 1;
        while (r + m < ns && !isNA(source[r + m]))
            ++m;
        const int runStart = r;
        r += m;
        // One value alone gives no interval to interpolate over, and runs wholly outside the
        // overlapping periods would write nothing.
        if (m < 2 || runStart + m - 1 < first || runStart > last)
            continue;
        std::vector<double> x(m), y(m), y2(m, 0.0), u(m, 0.0);
        for (int k = 0; k < m; ++k) {
            // A node lies at the exclusive end of its period, one more than the index of its last
            // observation. That is why q + 1 appears below. The divisions need these positions to
            // increase strictly, so a period must hold at least one target observation.
            x[k] = table[runStart + k + 1];
            y[k] = source[runStart + k];
        }
        // Tridiagonal sweep of the natural spline (second derivatives 0 at both ends).
        for (int k = 1; k < m - 1; ++k) {
            const double sigma = (x[k] - x[k - 1]) / (x[k + 1] - x[k - 1]);
            const double p = sigma * y2[k - 1] + 2;
            // During the sweep y2 and u hold the factors of the elimination; the backward loop
            // below turns y2 into the second derivatives.
            y2[k] = (sigma - 1) / p;
            u[k] = (6 *
                        ((y[k + 1] - y[k]) / (x[k + 1] - x[k]) -
                         (y[k] - y[k - 1]) / (x[k] - x[k - 1])) /
                        (x[k + 1] - x[k - 1]) -
                    sigma * u[k - 1]) /
                   p;
        }
        y2[m - 1] = 0;
        for (int k = m - 2; k >= 0; --k)
            y2[k] = y2[k] * y2[k + 1] + u[k];
        // The spline starts at the end of the run's first period, so just the last observation of
        // that period gets a value and the earlier ones stay NA.
        put(target, table[runStart + 1] - 1, y[0]);
        for (int k = 1; k < m; ++k) {
            const double h = x[k] - x[k - 1];
            for (int q = table[runStart + k]; q < table[runStart + k + 1]; ++q) {
                // a and b are the weights of the two nodes and add up to 1. With nodes at 4 and 8,
                // index 4 gives a = 0.75 and b = 0.25; index 7 gives 0 and 1, which reproduces the
                // period's value exactly.
                const double a = (x[k] - (q + 1)) / h;
                const double b = ((q + 1) - x[k - 1]) / h;
                put(target, q,
                    a * y[k - 1] + b * y[k] +
                        ((a * a * a - a) * y2[k - 1] + (b * b * b - b) * y2[k]) * h * h / 6);
            }
        }
    }
}

// Fills the target observations of source period j by a low-to-high method
// other than cubic match; false with the error pending when a solve failed.
static bool fillPeriod(std::span<const double> source, const std::vector<int> &table, int j,
                       LowToHighKind kind, std::vector<double> &target)
{
    const int ns = static_cast<int>(source.size());
    const int start = table[j];
    const int n = table[j + 1] - table[j];
    const double v = valueAt(source, j);
    // A quadratic needs three periods, so shorter sources fall back to the constant method of the
    // same kind, average or sum.
    if (ns < 3 && kind == LowToHighKind::quadraticAverage)
        kind = LowToHighKind::constantAverage;
    if (ns < 3 && kind == LowToHighKind::quadraticSum)
        kind = LowToHighKind::constantSum;
    switch (kind) {
    case LowToHighKind::constantAverage:
        for (int q = 0; q < n; ++q)
            put(target, start + q, v);
        return true;
    case LowToHighKind::constantSum:
        // The value is shared out so that the period adds up to it again: 12 over 4 observations
        // gives 3 each.
        for (int q = 0; q < n; ++q)
            put(target, start + q, isNA(v) ? naValue : v / n);
        return true;
    case LowToHighKind::quadraticAverage:
    case LowToHighKind::quadraticSum: {
        const int w = j + quadraticShift(source, j);
        double b[3];
        // False without an error means an NA in the window: the period keeps its NA and the
        // conversion goes on. With an error pending the conversion stops.
        if (!quadraticWindow(source, table, w, kind == LowToHighKind::quadraticSum, b))
            return !errorPending();
        for (int q = 0; q < n; ++q) {
            // t must count from the same origin that quadraticWindow used, or the coefficients
            // would not fit.
            const double t = start + q - table[w - 1];
            put(target, start + q, b[0] + b[1] * t + b[2] * t * t);
        }
        return true;
    }
    case LowToHighKind::linearLast: {
        // For the first source period this is NA, so just its last observation gets a value.
        const double p = valueAt(source, j - 1);
        for (int q = 1; q <= n; ++q) {
            const double share = static_cast<double>(q) / n;
            // The last observation takes the value itself, which needs no previous period. With p
            // = 10, v = 20 and n = 4 the results are 12.5, 15, 17.5 and 20.
            const double value =
                q == n ? v : (isNA(p) || isNA(v) ? naValue : (1 - share) * p + share * v);
            put(target, start + q - 1, value);
        }
        return true;
    }
    // disaggregateValues deals with both before its loop over the periods, so nothing is left to
    // fill here.
    case LowToHighKind::cubicLast:
    case LowToHighKind::notAllowed:
        return true;
    }
    return true;
}

// The disaggregation of `convertLowToHigh` over values in place.
static bool disaggregateValues(std::span<const double> source, const basedate &sourceRange,
                               std::vector<double> &target, int targetCount,
                               const basedate &targetRange, const ConversionMethods &methods,
                               const vstring &seriesName)
{
    if (errorPending())
        return false;
    target.assign(std::max(targetCount, 0), naValue);
    const int ns = static_cast<int>(source.size());
    const int nt = targetCount;
    // Days are matched by date whatever the method is, so this comes before the test for a method
    // that is not allowed.
    if (sourceRange.frequency == freqFiveDay) {
        copyFiveDayToSevenDay(source, sourceRange, target, targetRange);
        return true;
    }
    if (methods.lowToHigh == LowToHighKind::notAllowed) {
        setNotAllowed(seriesName);
        return false;
    }
    auto cmp = [&](int j, int i) { return comparePeriods(sourceRange, j, targetRange, i); };
    // The tests for 0 come first, because the comparisons index the last period on both sides. The
    // two searches below have no bound of their own: they end because this line has made sure that
    // the ranges overlap.
    if (ns == 0 || nt == 0 || cmp(0, nt - 1) > 0 || cmp(ns - 1, 0) < 0)
        return true; // no overlap: all NA
    int first = 0;
    while (cmp(first, 0) < 0)
        ++first;
    int last = ns - 1;
    while (cmp(last, nt - 1) > 0)
        --last;
    // The table covers every source period, not just first to last, since the fits look at periods
    // beyond the overlap.
    const std::vector<int> table = periodStartTable(ns, first, sourceRange, targetRange);
    if (methods.lowToHigh == LowToHighKind::cubicLast) {
        // The spline runs over whole stretches of periods, so it cannot be filled period by period
        // as the other methods are.
        cubicMatchLast(source, table, first, last, target);
        return true;
    }
    for (int j = first; j <= last; ++j) {
        if (!fillPeriod(source, table, j, methods.lowToHigh, target))
            return false;
    }
    return true;
}

bool convertHighToLow(const std::vector<double> &source, const basedate &sourceRange,
                      std::vector<double> &target, int targetCount, const basedate &targetRange,
                      const ConversionMethods &methods, const vstring &seriesName)
{
    // These two entry points take vectors and pass them on as spans; convertSeriesAt calls the
    // span versions directly on a series' own storage.
    return aggregateValues(source, sourceRange, target, targetCount, targetRange, methods,
                           seriesName);
}

bool convertLowToHigh(const std::vector<double> &source, const basedate &sourceRange,
                      std::vector<double> &target, int targetCount, const basedate &targetRange,
                      const ConversionMethods &methods, const vstring &seriesName)
{
    return disaggregateValues(source, sourceRange, target, targetCount, targetRange, methods,
                              seriesName);
}

// The values of a series as a vector of doubles.
static std::vector<double> seriesValues(series *s)
{
    Vector *values = seriesServices().asVector(s);
    const double *data = values->storage();
    const int n = values->rowCount();
    // Without storage the length counts as 0 whatever the row count says, so the result is empty.
    return std::vector<double>(data, data + (data ? n : 0));
}

// Same frequency: each target observation takes the source value of its date.
static void alignByDate(std::span<const double> source, const basedate &sourceRange,
                        std::vector<double> &target, const basedate &targetRange)
{
    basedate to = targetRange;
    for (int i = 0; i < static_cast<int>(target.size()); ++i) {
        int date[3];
        std::copy_n(to.obsToDate(i), 3, date);
        // A date outside the source gives a position that valueAt reads as NA.
        const int j = sourceRange.dateToObs(date);
        target[i] = valueAt(source, j);
    }
}

// Values copied by position from an offset on.
static void copyByPosition(std::span<const double> source, std::vector<double> &target, int offset)
{
    for (int j = 0; j < static_cast<int>(source.size()); ++j)
        put(target, static_cast<long long>(j) + offset, source[j]);
}

series *convertSeriesFromWorkfile(workfile &source, const vstring &name, int methodWord)
{
    if (errorPending())
        return nullptr;
    workfile *target = currentWorkfile();
    // This must come before target is used, since there may be no current workfile.
    if (requireWorkfile() != 0)
        return nullptr;
    series *from = source.findSeries(name, false, true);
    if (from == nullptr || source.dates() == nullptr || target->dates() == nullptr)
        return nullptr;
    const basedate &sourceRange = *source.dates();
    const basedate &targetRange = *target->dates();
    const std::vector<double> values = seriesValues(from);
    std::vector<double> converted(target->obsCount(), naValue);
    // The series' own word is the second choice, used where the call names no method for a
    // direction.
    const int seriesWord = seriesServices().asVector(from)->conversionWord();
    const ConversionMethods methods =
        resolveConversionMethods(methodWord, seriesWord, zolvinIni().frequencyConversion);
    bool converting = false;
    // The order matters: two undated workfiles have the same frequency and are matched here, so
    // the two branches after this see exactly one undated side.
    if (sourceRange.frequency == targetRange.frequency) {
        alignByDate(values, sourceRange, converted, targetRange);
    } else if (sourceRange.frequency == freqUndated) {
        // An undated range starting at observation 5 puts its first value at index 4; values past
        // the target's end are dropped.
        copyByPosition(values, converted, sourceRange.baseDate[0] - 1);
    } else if (targetRange.frequency == freqUndated) {
        copyByPosition(values, converted, 0);
    } else {
        converting = true;
        const bool ok = frequencyRank(sourceRange.frequency) > frequencyRank(targetRange.frequency)
                            ? convertHighToLow(values, sourceRange, converted, target->obsCount(),
                                               targetRange, methods, name)
                            : convertLowToHigh(values, sourceRange, converted, target->obsCount(),
                                               targetRange, methods, name);
        // The result series is made after this point, so a failed conversion leaves none behind.
        if (!ok)
            return nullptr;
    }
    series *result = seriesServices().makeSeries();
    if (result == nullptr)
        return nullptr;
    Vector *resultValues = seriesServices().asVector(result);
    // The smaller of the two lengths guards the copy against a series shorter or longer than the
    // converted values.
    const int length = std::min(resultValues->rowCount(), static_cast<int>(converted.size()));
    std::copy_n(converted.begin(), length, resultValues->storage());
    // The result keeps the source's word, not the methods named for this call, so a later
    // conversion starts from the same choice.
    resultValues->setConversionWord(seriesWord);
    if (converting)
        platform::setStatusText(std::string("Frequency converted from ") +
                                frequencyName(sourceRange.frequency));
    return result;
}

// The unnamed replacement of a series about to be converted: as long as the
// current workfile, every value NA, with the source's name, persistence,
// stamp, label, conversion word and the conversion's history line.
static series *startConvertedSeries(series *source, const vstring &statusText)
{
    series *made = seriesServices().makeSeries();
    if (made == nullptr)
        return nullptr;
    Vector *from = seriesServices().asVector(source);
    Vector *to = seriesServices().asVector(made);
    NobjectHeader &header = to->header();
    // The label is moved, not copied, so the source loses it. convertSeriesAt deletes the source
    // soon after.
    header.label = std::move(from->header().label);
    header.conversionWord = from->header().conversionWord;
    header.persistent = from->header().persistent;
    to->appendHistory(vstring("Modified: ") + statusText);
    std::copy_n(from->header().name, sizeof header.name, header.name);
    // Copied after the history line is added, so that the stamp which stands in the end is the
    // source's.
    header.modified = from->header().modified;
    return made;
}

bool HelperWF::convertSeriesAt(int i, const basedate &target, int targetCount, int methodWord)
{
    objectList *list = objects();
    // The entry at i must be a series; convertToRange checks that before calling.
    series *source = seriesServices().asSeries(list->at(i));
    const vstring name(seriesServices().asVector(source)->name());
    // This is still the source's range, because convertToRange changes range_ after the last
    // series is done.
    const basedate &sourceRange = range();
    Vector *sourceValues = seriesServices().asVector(source);
    // The span looks straight into the source's storage, so the source has to stay alive until the
    // conversion has finished.
    const std::span<const double> values(sourceValues->storage() ? sourceValues->storage()
                                                                 : nullptr,
                                         sourceValues->storage() ? sourceValues->rowCount() : 0);
    const int seriesWord = sourceValues->conversionWord();
    const ConversionMethods methods =
        resolveConversionMethods(methodWord, seriesWord, zolvinIni().frequencyConversion);
    std::vector<double> converted;
    const bool ok =
        frequencyRank(sourceRange.frequency) > frequencyRank(target.frequency)
            ? aggregateValues(values, sourceRange, converted, targetCount, target, methods, name)
            : disaggregateValues(values, sourceRange, converted, targetCount, target, methods,
                                 name);
    // The list is unchanged up to here, so a refused conversion leaves the source in its place.
    if (!ok)
        return false;
    const std::string status =
        std::string("Frequency converted from ") + frequencyName(sourceRange.frequency);
    platform::setStatusText(status);
    series *made = startConvertedSeries(source, vstring(status));
    if (made == nullptr)
        return false;
    Vector *madeValues = seriesServices().asVector(made);
    const int length = std::min(madeValues->rowCount(), static_cast<int>(converted.size()));
    std::copy_n(converted.begin(), length, madeValues->storage());
    // The new series takes the slot before the source is deleted, so the list does not hold a
    // pointer to a deleted object.
    list->at(i) = madeValues;
    // The source leaves under its own workfile, so that no list of the
    // current one is searched for it.
    CurrentWorkfileSwitch holdingCurrent(this);
    delete seriesServices().asVector(source);
    return true;
}

int HelperWF::convertToRange(const basedate &target, int methodWord)
{
    if (errorPending())
        return 0;
    targetRange_ = target;
    // Taken as a copy, because range_ is overwritten below while the old start is still needed.
    // The return value 1 means that the range was changed; 0 covers both nothing to do and a
    // failure, which the error state tells apart.
    const basedate source = range();
    if (source.frequency == target.frequency)
        return 0;
    // Undated values need no arithmetic: the target's range is shifted by the source's start and
    // the values stay as they are.
    if (source.frequency == freqUndated) {
        basedate moved = target;
        target.copyShifted(moved, source.baseDate[0] - 1);
        // The count is fixed before range_ changes, here and in the branch below.
        heldCount_ = heldCount();
        range_ = moved;
        return 1;
    }
    if (target.frequency == freqUndated) {
        heldCount_ = heldCount();
        range_ = target;
        return 1;
    }
    workfile *current = currentWorkfile();
    // The length of the converted series comes from the current workfile, which the undated cases
    // above do not need.
    if (current == nullptr || objects() == nullptr)
        return 0;
    sourceCount_ = heldCount();
    targetCount_ = current->obsCount();
    bool anySeries = false;
    for (int i = 0; i < objects()->count(); ++i) {
        object *held = objects()->at(i);
        // Objects that are not series, and internal series, pass over unconverted.
        if (seriesServices().asSeries(held) == nullptr || isInternalSeries(*held))
            continue;
        anySeries = true;
        if (!convertSeriesAt(i, target, targetCount_, methodWord))
            return 0;
    }
    // With nothing converted, the range and the count stay those of the source.
    if (!anySeries)
        return 0;
    // These change last, because convertSeriesAt reads range() as the source's range for each
    // series in the loop.
    heldCount_ = targetCount_;
    range_ = target;
    return 1;
}

} // namespace zolvin
