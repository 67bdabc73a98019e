// series_data_hook.h: what the object core asks of the series layer (one series taking another's
// data), installed by that layer at start-up.
#pragma once

namespace zolvin {

class nobject;

// The series as the object core sees them. The series layer installs its
// implementation; the defaults answer as a program without series: no object
// is a series, so none takes another's data.
class SeriesDataHook {
public:
    virtual ~SeriesDataHook() = default;

    // When both objects are series and the target has no formula or link:
    // the target takes the source's data, its dependents are told of the
    // change, and the answer is true; otherwise nothing changes (false).
    // Default: false.
    virtual bool takeSeriesData(nobject &target, nobject &source);
};

// The installed hook (the defaults until the series layer installs its own).
SeriesDataHook &seriesDataHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installSeriesDataHook(SeriesDataHook *hook);

} // namespace zolvin
