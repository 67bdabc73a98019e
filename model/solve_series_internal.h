// solve_series_internal.h: small helpers the solve driver and the stochastic solve share: the
// clock text of the log and the values of a variable's held series.
#pragma once

#include "core/text/vstring.h"
#include "model/model_variables.h"
#include "series/series.h"

#include <ctime>

namespace zolvin::solve_internal {

// The local time as "%H:%M:%S".
inline vstring clockText()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return vstring(text);
}

// The storage of the series a variable holds for the kind, its length in
// length; null (length 0) when none is held.
inline double *valuesOf(ModSeries *variable, int kind, int &length)
{
    length = 0;
    series *held = variable ? variable->heldSeries(kind) : nullptr;
    if (!held)
        return nullptr;
    series *s = held->underlyingSeries();
    length = s->length();
    return s->storage();
}

} // namespace zolvin::solve_internal
