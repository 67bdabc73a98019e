// series_statistics.h: values of a series over a sample as a vector, the inner product of two
// series and the integer test of values over a sample.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class Vector;
class nobject;
class nvMatrix;
class sample;
class series;

// The values of a series at a lag over the sample's included observations,
// in observation order, as a new vector (`var_list::valuesOverSample` of a
// list holding the object alone): observations whose value at the lag lies
// outside the series are skipped, NA values too unless keepNA. Null on
// failure: 41 without a sample, 29 when no value is taken, 627 above
// 4,000,000 values, 4 when memory runs out.
Vector *extractSeriesVector(const nobject &values, const sample *smpl, bool keepNA, int lag);

// The sum of x(i) y(i) over the sample's included observations where
// neither series is NA; 0 when there is none. Error 247 "sent to function
// which operates on a" (subject the other's type name and name, detail
// "series") when the other is not a series; 41 without a sample. NA on
// failure and while an error is pending.
double innerProductOverSample(const series &x, const nvMatrix &other, const sample *smpl);

// 1 when every value at the lag over the sample's included observations is
// a whole number (NA passes; observations whose lag falls outside the
// values are not visited). At the first value that is not, 0 with that
// observation i (not i + lag) in firstBad when given. lookAtNA is kept for
// the callers that pass it: NA values pass either way. 0 without a sample
// (error 41) and while an error is pending.
int checkIntegerValues(const Vector &values, const sample *smpl, int lag, int *firstBad,
                       bool lookAtNA);

} // namespace zolvin
