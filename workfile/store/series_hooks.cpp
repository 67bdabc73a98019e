// series_hooks.cpp: the defaults of what the workfile asks of the series layer.
#include "workfile/store/series_hooks.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

SeriesServices defaultServices;
SeriesServices *installedServices = nullptr;

// Sets error 950: this version has no series layer to make a series.
void reportNoSeries()
{
    setErrorWithText(errNotAvailable, vstring("Series"), vstring());
}

} // namespace

series *SeriesServices::makeNamedSeries(const vstring &name, bool check, bool persistent)
{
    reportNoSeries();
    return nullptr;
}

series *SeriesServices::makeSeries()
{
    reportNoSeries();
    return nullptr;
}

Vector *SeriesServices::asVector(series *s)
{
    return nullptr;
}

series *SeriesServices::asSeries(object *obj)
{
    return nullptr;
}

std::unique_ptr<SeriesRangeUndo> SeriesServices::adaptToNewRange(series &s, series *scratch,
                                                                 const sample &oldRange)
{
    return nullptr;
}

SeriesServices &seriesServices()
{
    return installedServices ? *installedServices : defaultServices;
}

void setSeriesServices(SeriesServices *services)
{
    installedServices = services;
}

AutoSeriesHooks &autoSeriesHooks()
{
    static AutoSeriesHooks hooks;
    return hooks;
}

} // namespace zolvin
