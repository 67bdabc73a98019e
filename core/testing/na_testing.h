// na_testing.h: doubles compared in test expectations, NA counting as equal to NA.
#pragma once

namespace zolvin::na_testing {

// Whether two doubles are the same value: both NA, or equal (0 equal to -0).
bool sameValue(double a, double b);

// Whether two doubles are the same stored value: both NA (whatever their bits), or the same
// bits (0 differs from -0).
bool sameStoredValue(double a, double b);

} // namespace zolvin::na_testing
