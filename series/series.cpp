// series.cpp: construction, naming, destruction and range changes of series.
#include "series/series.h"

#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/class_attributes.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

// The menus of series windows.
constexpr int seriesViewMenu = 1;
constexpr int seriesProcMenu = 2;

// The current workfile's number of observations: the length of a new series.
int workfileLength()
{
    return sampleContext().observationCount();
}

// Option byte 0 of a new series: the settings' spreadsheet display format.
int displayFormat()
{
    return zolvinIni().seriesTable ? 1 : 0;
}

} // namespace

int &seriesStorageCode()
{
    return seriesRecordTypeSetting();
}

series::series(const vstring &name, bool check, bool persistent)
    : Vector(workfileLength(), 0, true,
             errorPending() ? 0.0 : (name == constantSeriesName ? 1.0 : naValue))
{
    if (errorPending())
        return;
    markModified();
    if (!rename(name, check, persistent))
        return;
    setOptionByte(0, displayFormat());
}

series::series(bool placeholder)
    : Vector(placeholder ? 1 : workfileLength(), 0, true, placeholder ? 0.0 : naValue)
{
    if (placeholder)
        return;
    if (!errorPending())
        markModified();
    setOptionByte(0, displayFormat());
}

series::series(NoValues) : Vector(0, 0, true, 0.0) {}

series::series(UnsetValues unset) : Vector(workfileLength(), unset)
{
    if (!errorPending())
        markModified();
    setOptionByte(0, displayFormat());
}

series::series(const object &source) : Vector(workfileLength())
{
    fill(naValue);
    if (source.typeCode() == typeSeries) {
        const auto &values = static_cast<const series &>(source);
        const int n = std::min(length(), values.length());
        if (n > 0)
            std::memcpy(storage(), values.storage(), static_cast<std::size_t>(n) * sizeof(double));
    } else {
        // A source of another size is no resize of the series: the
        // conversion places its elements at the sample's observations.
        (void)BaseMatrix::assign(this, &source, true, sampleContext().currentSample(), nullptr,
                                 nullptr, true);
    }
    setOptionByte(0, displayFormat());
    if (const nobject *named = asNamedObject(&source))
        setConversionWord(named->conversionWord());
}

series::series(const series &source, int shift) : Vector(workfileLength())
{
    fill(naValue);
    const int n = length();
    const long long from = std::max<long long>(0, -static_cast<long long>(shift));
    const long long to = std::min<long long>(n, static_cast<long long>(source.length()) - shift);
    double *values = storage();
    const double *sourceValues = source.storage();
    for (long long obs = from; obs < to; ++obs)
        values[obs] = sourceValues[obs + shift];
    setOptionByte(0, displayFormat());
}

series::~series()
{
    releaseDependencies();
    clearSharing();
    if (name()[0] == '\0')
        forgetAutoSeriesEverywhere(this);
    if (currentWorkfile())
        detachFromWorkfile();
}

int series::typeCode() const
{
    return typeSeries;
}

bool series::rename(const vstring &newName, bool check, bool persistent)
{
    if (!nobject::rename(newName, check, persistent))
        return false;
    clearSharing();
    resolvePlaceholderFor(*this);
    return true;
}

int series::viewMenuIndex() const
{
    return seriesViewMenu;
}

int series::procMenuIndex() const
{
    return seriesProcMenu;
}

bool series::isExpressionSeries() const
{
    return name()[0] == '\0' && header().dependency != nullptr;
}

int series::recordTypeCode() const
{
    return storageCode();
}

bool series::adaptToNewRange(series *scratch, const sample &oldRange)
{
    const std::unique_ptr<series> oldValues = adaptKeepingOldValues(oldRange);
    return oldValues && !errorPending();
}

int series::storageCode() const
{
    return seriesStorageCode() == seriesRecordSingle ? seriesRecordSingle : seriesRecordDoubles;
}

series *series::underlyingSeries()
{
    return this;
}

vstring series::identifierText() const
{
    return nameText();
}

std::unique_ptr<series> series::adaptKeepingOldValues(const sample &oldRange)
{
    if (errorPending())
        return nullptr;
    const sample *range = sampleContext().currentSample();
    if (!range) {
        setErrorWithText(errInternal, nameText(), "no workfile range to take");
        return nullptr;
    }
    // Where the old range's first observation lies in the new range.
    const int oldFirst[3] = {oldRange.baseDate[0], oldRange.baseDate[1], oldRange.baseDate[2]};
    const long long shift = range->dateToObs(oldFirst);
    if (errorPending())
        return nullptr;
    auto oldValues = std::make_unique<series>(true);
    if (errorPending())
        return nullptr;
    const int count = workfileLength();
    exchangeValues(*oldValues);
    if (!resizeStorage(count)) {
        exchangeValues(*oldValues);
        return nullptr;
    }
    setShapeWords(1, count, count);
    setFlagsWord(0);
    double *values = storage();
    std::fill(values, values + count, naValue);
    const long long first = std::max<long long>(shift, 0);
    const long long last = std::min<long long>(count, shift + oldValues->length());
    const double *old = oldValues->storage();
    for (long long obs = first; obs < last; ++obs)
        values[obs] = old[obs - shift];
    // An auto series computes its values afresh over the new range; a
    // failure of that (a user break) stays pending beside the answer.
    if (isExpressionSeries())
        (void)recomputeFromDefinition();
    if (window())
        (void)show(nullptr, 0);
    return oldValues;
}

void series::exchangeValues(series &other)
{
    swapData(*this, other);
    const int columns = columnCount();
    const int rows = rowCount();
    const int elements = storedElementCount();
    const std::uint16_t ownFlags = flags();
    setShapeWords(other.columnCount(), other.rowCount(), other.storedElementCount());
    setFlagsWord(other.flags());
    other.setShapeWords(columns, rows, elements);
    other.setFlagsWord(ownFlags);
}

void series::takeValuesFrom(const series &source)
{
    if (&source == this)
        return;
    double *values = storage();
    const int n = length();
    const int shared = std::min(n, source.length());
    if (shared > 0)
        std::memcpy(values, source.storage(), static_cast<std::size_t>(shared) * sizeof(double));
    std::fill(values + shared, values + n, naValue);
    markModified();
}

} // namespace zolvin
