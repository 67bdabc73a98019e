// series_data_hook.cpp: the answers of a program without series.
#include "core/objects/series_data_hook.h"

#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

InstalledHook<SeriesDataHook> &slot()
{
    static InstalledHook<SeriesDataHook> installed;
    return installed;
}

} // namespace

SeriesDataHook &seriesDataHook()
{
    return slot().current();
}

void installSeriesDataHook(SeriesDataHook *hook)
{
    slot().install(hook);
}

bool SeriesDataHook::takeSeriesData(nobject &target, nobject &source)
{
    return false;
}

} // namespace zolvin
