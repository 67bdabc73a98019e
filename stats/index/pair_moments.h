// pair_moments.h: the covariance and correlation of pairs of values (@COV, @COR of two series)
// read stretch by stretch, with the partial sums and blocks of the moment kernels.
#pragma once

#include "stats/index/statistics_record.h"

namespace zolvin {

// The covariance (divisor n) and correlation of the pairs a source hands out
// (each stretch with its paired values), pairs with an NA on either side left
// out. Three passes: the means m of both sides; the sums of deviations d from
// them, which correct the means to m + d / n; with the corrected means Sxy,
// Sxx and Syy. The covariance is (Sxy - dx dy / n) / n, the variances
// (Sxx - dx² / n) / n and likewise, the correlation the covariance over the
// square root of their product when both are above 0. Every sum is kept as the
// moment kernels keep theirs (statistics_record.h), so the digits depend on the
// values and their positions only. With no pair used the count is 0 and both
// statistics NA.
struct PairMoments {
    long long count = 0;    // pairs used
    double covariance = 0;  // NA when no pair is used or a sum left the range of doubles
    double correlation = 0; // NA also when a variance is not above 0
};
void pairMomentsOf(PairMoments &moments, const StretchSource &pairs);

} // namespace zolvin
