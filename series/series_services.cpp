// series_services.cpp: the series layer's answers to the workfile and the matrix conversions.
#include "series/series_services.h"
#include "series/frequency_conversion_settings.h"
#include "series/series_resample.h"

#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_records.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// "Total number of observations to be joined exceeds limit".
// "Insufficient number of observations".

SeriesLayerServices layerServices;
// installSeriesServices hands out the addresses of these objects, so they live at namespace scope
// and outlast every call that goes through the hooks.
SeriesDataOfSeries seriesData;
SeriesConversionServices conversionServices;

// The old values of a series that took a new range, given back on undo.
class SeriesValuesUndo final : public SeriesRangeUndo {
public:
    SeriesValuesUndo(series &target, std::unique_ptr<series> oldValues)
        : target_(target), oldValues_(std::move(oldValues))
    {
    }
    // The values are swapped, not copied, so a second call would bring the new values back.
    void undo() override { target_.exchangeValues(*oldValues_); }

private:
    series &target_;                    // the series that took the new range
    std::unique_ptr<series> oldValues_; // its old values; its new ones after undo
};

// A new series, or null with the error pending when making it failed.
series *keepUnlessFailed(series *made)
{
    // Construction reports failure through the error state, not the pointer. Callers must make
    // sure no error is pending beforehand, or a good series would be deleted here.
    if (!errorPending())
        return made;
    delete made;
    return nullptr;
}

} // namespace

series *SeriesLayerServices::makeNamedSeries(const vstring &name, bool check, bool persistent)
{
    // An older error would look like a failed construction to keepUnlessFailed, so nothing is made
    // while one is pending.
    if (errorPending())
        return nullptr;
    return keepUnlessFailed(new series(name, check, persistent));
}

series *SeriesLayerServices::makeSeries()
{
    if (errorPending())
        return nullptr;
    return keepUnlessFailed(new series(false));
}

// The conversion to the base class needs the full definition of series, which this layer has; null
// stays null.
Vector *SeriesLayerServices::asVector(series *s)
{
    return s;
}

series *SeriesLayerServices::asSeries(object *obj)
{
    // The type code is tested first, so an object with another code gives null even if it derives
    // from series; a null object gives null too.
    return obj && obj->typeCode() == typeSeries ? dynamic_cast<series *>(obj) : nullptr;
}

std::unique_ptr<SeriesRangeUndo> SeriesLayerServices::adaptToNewRange(series &s, series *scratch,
                                                                      const sample &oldRange)
{
    std::unique_ptr<series> oldValues = s.adaptKeepingOldValues(oldRange);
    if (!oldValues)
        return nullptr;
    // The undo object refers to s without owning it, so s must outlive it. When no old values come
    // back, the caller gets null and has nothing to undo.
    return std::make_unique<SeriesValuesUndo>(s, std::move(oldValues));
}

bool SeriesDataOfSeries::takeSeriesData(nobject &target, nobject &source)
{
    series *to = layerServices.asSeries(&target);
    const series *from = layerServices.asSeries(&source);
    // A refusal happens before anything is copied, so the target keeps its values.
    if (!to || !from || to->header().dependency)
        return false;
    to->takeValuesFrom(*from);
    return true;
}

Vector *SeriesConversionServices::makeSeries()
{
    return layerServices.makeSeries();
}

bool SeriesConversionServices::loadGroupFromMatrix(nvMatrix &group, const Matrix &source,
                                                   const sample &smpl)
{
    auto *target = dynamic_cast<series_list *>(&group);
    if (!target) {
        setErrorWithText(errConvertedTo, typeName(source.typeCode()), typeName(group.typeCode()));
        return false;
    }
    target->setFromMatrix(source, smpl);
    // setFromMatrix leaves its outcome in the error state, which is turned into the return value
    // here.
    return !errorPending();
}

// Observations count from 0 here. With values 5, 6, 7, lag text "-1" and observations 0 to 2
// included, the positions read are -1, 0 and 1. That gives NA, 5, 6 with keepMissing and 5, 6
// without.
Vector *SeriesConversionServices::extractSeriesVector(const Vector &values, const sample &smpl,
                                                      bool keepMissing, const vstring *lagText)
{
    if (errorPending())
        return nullptr;
    const long lag = lagText ? expressionHook().evaluateIntegerExpression(*lagText) : 0;
    // A lag of 0 is valid as well as what a failed evaluation may give, so only the error state
    // tells them apart.
    if (errorPending())
        return nullptr;
    if (smpl.included() <= 0) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // Checked before the reserve below, so an oversized sample ends in an error and not in a huge
    // allocation.
    if (smpl.included() > maxWorkfileObservations) {
        setErrorCode(errTooManyJoined);
        return nullptr;
    }
    const int n = values.length();
    const double *data = values.storage();
    std::vector<double> taken;
    taken.reserve(static_cast<std::size_t>(smpl.included()));
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        // The sum is formed in 64 bits, so a large lag cannot overflow an int before the range
        // test.
        const long long at = static_cast<long long>(obs) + lag;
        const double value = at >= 0 && at < n ? data[at] : naValue;
        if (keepMissing || !isNA(value))
            taken.push_back(value);
    }
    // The length is known only after NA values are skipped; it can be 0 when all of them were
    // missing.
    auto *result = new Vector(static_cast<int>(taken.size()));
    if (errorPending()) {
        delete result;
        return nullptr;
    }
    std::copy(taken.begin(), taken.end(), result->storage());
    return result;
}

// The test fixture calls this before it creates each workfile, so it has to bear being called
// repeatedly in one process.
void installSeriesServices()
{
    installSeriesDataHook(&seriesData);
    setSeriesServices(&layerServices);
    installMatrixConversionServices(&conversionServices);
    installSeriesRecords();
    installGroupRecords();
    autoSeriesHooks().maker = makeAutoSeriesOfText;
    installResampleProcedures();
    installFrequencyConversionViews();
}

} // namespace zolvin
