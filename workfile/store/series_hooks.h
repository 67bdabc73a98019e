// series_hooks.h: what the workfile asks of the series layer (its built-in series, scratch
// series, range changes of series) and of the auto-series maker, installed at start-up.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class Vector;
class object;
class sample;
class series;

// What a series left behind when it took a new range: its old values and
// length, so that a range change that fails further on can put the series
// back exactly. Destroying the record keeps the new range (the old values are
// freed); `undo` puts the old values back without allocating.
class SeriesRangeUndo {
public:
    virtual ~SeriesRangeUndo() = default;
    // Gives the series its old values and length again; called at most once.
    virtual void undo() = 0;
};

// The series layer as the workfile uses it. A series (type code 44) is a
// `Vector` whose rows are the workfile's observations; the workfile knows the
// class by pointer only and reaches its data through `asVector`. The series
// layer installs its implementation at start-up; the defaults answer as a
// program without series: error 950 "Series" where a series would have to be
// made.
class SeriesServices {
public:
    virtual ~SeriesServices() = default;

    // A new named series as long as the current workfile, filled with 1.0
    // when the name is exactly "&&Const" and with NA otherwise, named through
    // its rename with the check and persistent flags (which enters it in the
    // current workfile). Null with the error pending when it failed; nothing
    // is left over then. Default: error 950 "Series", null.
    virtual series *makeNamedSeries(const vstring &name, bool check, bool persistent);
    // A new unnamed series as long as the current workfile, every value NA;
    // null with the error pending on failure. Default: error 950 "Series", null.
    virtual series *makeSeries();
    // The series as a vector of the matrix family (never null for a series).
    // Default: null.
    virtual Vector *asVector(series *s);
    // The object as a series; null when it is not one. Default: null.
    virtual series *asSeries(object *obj);
    // Re-shapes the series to the current workfile range as its
    // `adaptToNewRange` does (values kept at their dates, NA elsewhere; an
    // expression series recomputed), keeping the old values: the answer undoes
    // the change until it is destroyed. Null when the series is unchanged (the
    // error pending). An expression series whose formula fails on the new
    // data holds NA there, which is no error; a failure of the recomputation
    // itself (a user break, out of memory) is left pending beside a non-null
    // answer, and the range change then fails and is undone. Default: null
    // (without a series layer no object is a series).
    virtual std::unique_ptr<SeriesRangeUndo> adaptToNewRange(series &s, series *scratch,
                                                             const sample &oldRange);
};

// The installed services (the defaults until the series layer installs its own).
SeriesServices &seriesServices();
// Installs services; the caller keeps them alive while installed. Null
// restores the defaults.
void setSeriesServices(SeriesServices *services);

// Makes the auto series of a canonical expression or link text (kind 1, 3 or
// 4): an unnamed, shared series (reference count 0) as long as the current
// workfile, whose name text is its defining text. The workfile lists it among
// its auto series. Null (or a series with the error pending) on failure.
using AutoSeriesMaker = series *(*)(int kind, const vstring &text);

// Hooks of the auto series. Each may be null: without a maker no auto series
// can be made (error 950 "Auto series"); without the search query the database registry's
// automatic search counts as off.
struct AutoSeriesHooks {
    AutoSeriesMaker maker = nullptr;
    // Whether a legal name missing from the workfile may become an auto series
    // linked to the registered databases (the registry's automatic search).
    bool (*automaticSearch)() = nullptr;
};

// The program's one set of auto-series hooks.
AutoSeriesHooks &autoSeriesHooks();

} // namespace zolvin
