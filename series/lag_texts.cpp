// lag_texts.cpp: the texts that name a series lagged and differenced, their parsing, and the
// trend series.
#include "series/series.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

namespace {

// The trend term's name.
constexpr const char *trendWord = "@TREND";

// The integer value of an item; 0 for an empty one.
long itemValue(const vstring &item)
{
    return item.isEmpty() ? 0 : seriesExpressionHook().evaluateIntegerExpression(item);
}

// The date text of an observation in the settings' date format.
vstring dateTextOf(const sample &dates, int obs)
{
    return dates.obsToText(obs, 0, 0, zolvinIni().dateFormat);
}

// @TREND(date) shifted by lag: the date lag observations earlier, so that
// the term's value is the one lag observations later. The text unchanged on
// error (20 without a workfile, 39 for a bad date).
vstring shiftedTrendText(const vstring &text, long long lag)
{
    vstring base = text;
    vstring items[argumentSlotCount];
    splitArguments(base, items, argumentSlotCount);
    const sample *dates = sampleContext().currentSample();
    if (!errorPending() && !dates)
        setErrorCode(errNoWorkfile);
    if (errorPending())
        return text;
    const int obs = dates->textToObs(items[0]);
    if (errorPending())
        return text;
    return trendWord + ("(" + dateTextOf(*dates, static_cast<int>(obs - lag)) + ")");
}

} // namespace

vstring series::memberText(int lag, int differences) const
{
    return laggedText(lag, differences, 0);
}

vstring series::laggedText(int lag, int differences, int flag) const
{
    if (flag == 0 && isExpressionSeries())
        return laggedExpressionText(lag, differences);
    const workfile *wf = currentWorkfile();
    if (wf && wf->constant() == this)
        return vstring("C");
    return makeTrendExpressionText(nameText(), lag, differences, 0);
}

vstring parseLagDifferenceText(const vstring &text, int &lag, int &differences, int &seasonal)
{
    lag = differences = seasonal = 0;
    vstring base = text;
    vstring items[argumentSlotCount];
    splitArguments(base, items, argumentSlotCount);
    const bool split = base.length() < text.trimmed().length();
    if (split && base == "D") {
        base = items[0];
        differences = static_cast<int>(itemValue(items[1]));
        seasonal = static_cast<int>(itemValue(items[2]));
        if (differences == 0 && seasonal == 0)
            differences = 1;
        splitArguments(base, items, argumentSlotCount);
    }
    lag = static_cast<int>(itemValue(items[0]));
    return base;
}

vstring makeTrendExpressionText(const vstring &text, int lag, int differences, int seasonal)
{
    if (text.left(6) == trendWord)
        return shiftedTrendText(text, lag);
    int ownLag = 0;
    int ownDifferences = 0;
    int ownSeasonal = 0;
    vstring result = parseLagDifferenceText(text, ownLag, ownDifferences, ownSeasonal);
    const long long k = static_cast<long long>(lag) + ownLag;
    const long long d = static_cast<long long>(differences) + ownDifferences;
    const long long s = static_cast<long long>(seasonal) + ownSeasonal;
    if (k != 0)
        result += "(" + formatLong(k) + ")";
    if (d == 0 && s == 0)
        return result;
    if (d > 1 || s != 0)
        result += "," + formatLong(d);
    if (s != 0)
        result += "," + formatLong(s);
    return "D(" + result + ")";
}

series *makeTrendSeries()
{
    if (errorPending())
        return nullptr;
    auto trend = std::make_unique<series>(false);
    if (errorPending())
        return nullptr;
    const sample *dates = sampleContext().currentSample();
    if (!dates) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const vstring name = trendWord + ("(" + dateTextOf(*dates, 0) + ")");
    if (!trend->rename(name, false, false))
        return nullptr;
    double *values = trend->storage();
    for (int obs = 0; obs < trend->length(); ++obs)
        values[obs] = obs;
    return trend.release();
}

} // namespace zolvin
