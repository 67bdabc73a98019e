// series_hooks.cpp: the defaults of what the workfile asks of the series layer.
#include "workfile/store/series_hooks.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

SeriesServices defaultServices;
SeriesServices *installedServices = nullptr;

// Sets error 500 naming what the missing series layer would have made.
void reportMissingSeriesLayer(const char *what)
{
    setErrorWithCStrings(errInternal, nullptr, what);
}

} // namespace

series *SeriesServices::makeNamedSeries(const vstring &name, bool check, bool persistent)
{
    reportMissingSeriesLayer("series are not available");
    return nullptr;
}

series *SeriesServices::makeSeries()
{
    reportMissingSeriesLayer("series are not available");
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

bool SeriesServices::takeSeriesData(nobject &target, nobject &source)
{
    return false;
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
