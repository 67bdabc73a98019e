// series_data_hook.cpp: the answers of a program without series.
#include "core/objects/series_data_hook.h"

#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

InstalledHook<SeriesDataHook> &seriesDataSlot()
{
    static InstalledHook<SeriesDataHook> installed;
    return installed;
}

} // namespace

SeriesDataHook &seriesDataHook()
{
    return seriesDataSlot().current();
}

void installSeriesDataHook(SeriesDataHook *hook)
{
    seriesDataSlot().install(hook);
}

bool SeriesDataHook::takeSeriesData(nobject &target, nobject &source)
{
    return false;
}

} // namespace zolvin
