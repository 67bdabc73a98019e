// matrix_kernels.h: the kernel that writes one vector across several series at one observation.
#pragma once

#include <span>

namespace zolvin {

class BaseMatrix;

// One target of scatterVectorToSeries: a series-like object (its doubles are
// the observations) and the start offset of the element written into it.
struct SeriesTarget {
    BaseMatrix *series; // the object written; not owned
    int offset;         // added to the observation: position = offset + observation
};

// Element i of v goes into the data of targets[i].series at position
// targets[i].offset + observation, for every element of v (targets holds at
// least as many entries). A position outside the target's stored elements is
// the caller's mistake: it is skipped (asserted in debug builds), so nothing
// beyond the target's data is ever written. Nothing while an error is pending.
void scatterVectorToSeries(std::span<const SeriesTarget> targets, const BaseMatrix &v,
                           int observation);

} // namespace zolvin
