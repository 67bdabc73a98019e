// series_cast.h: an object seen as a series or a stored matrix, the plain series found by its exact
// type instead of a dynamic cast.
#pragma once

#include "series/series.h"

#include <typeinfo>

namespace zolvin {

// A dynamic cast climbs the class chain from the object's own class (series, Vector, BaseMatrix,
// ...) and costs a few hundred instructions; the lists an estimation or a formula reads at every
// command hold plain series and coefficient vectors almost always, which an exact type
// comparison finds at once.

// The object as a series; null for null or any other object.
inline const series *asSeriesObject(const object *obj)
{
    if (!obj)
        return nullptr;
    if (typeid(*obj) == typeid(series))
        return static_cast<const series *>(obj);
    return dynamic_cast<const series *>(obj);
}

// The object as a stored matrix (sym, matrix, vector, coefficient vector, series); null for null
// or any other object. A series that stands for another (a model variable) answers the series
// whose values it reads (`series::underlyingSeries`), so that whoever reads a list member's
// values reads that series' data, never a copy of its pointers.
inline const BaseMatrix *asStoredMatrix(const object *obj)
{
    if (!obj)
        return nullptr;
    const std::type_info &type = typeid(*obj);
    if (type == typeid(series))
        return static_cast<const series *>(obj);
    if (type == typeid(coefficient))
        return static_cast<const coefficient *>(obj);
    if (const auto *values = dynamic_cast<const series *>(obj))
        return const_cast<series *>(values)->underlyingSeries();
    return dynamic_cast<const BaseMatrix *>(obj);
}

} // namespace zolvin
