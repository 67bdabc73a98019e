// series_fill.cpp: FILL, the values of a list written into a series from a starting observation.
#include "series/series.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "series/series_services.h"

namespace zolvin {

namespace {

// The sample that limits the fill: none without S, the workfile's current
// sample for S alone, else the named sample object (error 6 when there is
// none). False on error.
bool fillSample(std::span<const vstring> options, const sample *&limit)
{
    limit = nullptr;
    if (!hasOptionLetter('S', options))
        return true;
    const vstring name = optionValueOfLetter('S', options);
    if (name.isEmpty()) {
        limit = sampleContext().currentSample();
        return true;
    }
    limit = dynamic_cast<const sample *>(sampleContext().findObject(name, typeSample));
    if (!limit) {
        setErrorWithText(errNotDefined, name, vstring());
        return false;
    }
    return true;
}

// The first observation to fill: 0 without O, else the date of O read with
// the limiting sample's dates (the workfile's without one). -1 on error: 286
// for O without a date, 39 for a bad date, 33 for a date outside the series.
int fillStart(std::span<const vstring> options, const sample *limit, int length)
{
    if (!hasOptionLetter('O', options))
        return 0;
    const vstring start = optionValueOfLetter('O', options);
    if (start.isEmpty()) {
        setErrorCode(errFillStart);
        return -1;
    }
    const sample *dates = limit ? limit : sampleContext().currentSample();
    if (!dates) {
        setErrorCode(errNoWorkfile);
        return -1;
    }
    const int obs = dates->textToObs(start);
    if (errorPending())
        return -1;
    if (obs < 0 || obs >= length) {
        setErrorWithText(errInvalidIndex, start, vstring());
        return -1;
    }
    return obs;
}

} // namespace

void series::fill(const vstring &values, std::span<const vstring> options)
{
    if (errorPending())
        return;
    const bool loop = hasOptionLetter('L', options);
    if (hasOptionLetter('B', options)) {
        setErrorCode(errFillOption);
        return;
    }
    const sample *limit = nullptr;
    if (!fillSample(options, limit))
        return;
    int obs = fillStart(options, limit, length());
    if (obs < 0)
        return;
    if (values.trimmed().isEmpty()) {
        setErrorCode(errFillCount);
        return;
    }

    command items(values);
    bool usedUp = false;
    double *data = storage();
    while (obs < length()) {
        while (limit && obs < length() && !limit->isIncluded(obs))
            ++obs;
        if (obs >= length())
            break;
        vstring item = items.nextToken(',');
        if (!errorPending() && item.isEmpty() && loop) {
            items.assign(values);
            item = items.nextToken(',');
            // A list without a first item has nothing to loop over.
            if (item.isEmpty())
                setErrorCode(errFillCount);
        }
        if (errorPending())
            break;
        if (item.isEmpty()) {
            usedUp = true;
            break;
        }
        const double value = seriesExpressionHook().evaluateScalarExpression(item);
        if (errorPending())
            break;
        data[obs++] = value;
    }
    // Items left after the last observation filled.
    if (!loop && !usedUp && !errorPending() && !items.nextToken(',').isEmpty())
        setErrorCode(errFillCount);
    markModified();
}

} // namespace zolvin
