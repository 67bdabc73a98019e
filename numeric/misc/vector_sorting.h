// vector_sorting.h: sorting, ranking, quantiles, interpolation and transformations of vectors, and
// the sorts of an index keyed by a vector.
#pragma once

#include "numeric/matrix/vector.h"
#include "stats/index/index.h"

#include <cstdint>

namespace zolvin {

// The operations are members of `Vector` (declared in numeric/matrix/vector.h,
// defined in vector_sorting.cpp). Every one returns at once (0 where it returns
// an int) while an error is pending. "index" is an `Index` (stats/index) of
// element positions sorted by the values concerned; a place is a place in that
// sorted order (from 0) and a tie group a group of equal keys (NA equals NA).
//
// Slot operations on a vector x (the sample argument is ignored: a vector
// works on all its elements). Each makes the identity index over x, sorts it
// by the values (ascending, NA first; descending reverses, NA last), pumps
// messages once and stops on a user break with nothing written. A target must
// be a plain vector (type 42; a coefficient vector does not pass): error 227
// "Type mismatch" otherwise. The `series` overrides (series/series.h) work on
// the observations of a sample instead.
//   reorderByKey(key, sample, descending): x permuted so that x[i] is the old
//     x at the i-th sorted position of key; 227 unless key is a vector or
//     series, 19 when x and key differ in length.
//   sortValues(sample, descending): x sorted in place.
//   rankValues(target, sample, rule, descending): ranks (rankWithTies) into
//     the target, resized to x's length; answers the number of distinct values.
//   rankDistinct(target, sample, descending): tie-group numbers from 1
//     (assignGroupNumbers); answers the number of distinct values.
//   quantileGroups(target, k, sample, rule, descending): quantileGroupNumbers.
//   plottingPositionsOfValues(target, sample, rule, descending): one plotting
//     position per distinct value (plottingPositions).
//   distinctSortedValues(target, sample, descending): the distinct values in
//     sorted order, NA once.
//   theoreticalQuantiles(target, sample, rule, distribution, descending):
//     distributionQuantilesAtPositions.
//   empiricalQuantiles(target, m, sample, rule, descending):
//     quantilesAtPositions over x's own values.
//
// Supporting operations:
//   rankWithTies(target, index, rule): the rank of each place written at the
//     element number the index holds there. With i..j the places of a tie
//     group: rule 0 ordinal (place + 1, ties in sorted order), 1 the lowest
//     (i + 1), 2 the highest (j + 1), 3 the average (i + (j - i)/2 + 1), 4 the
//     ties shuffled first (the index's tie groups put into random order with
//     draws of `uniformDraw`, the program's generator, so that a seed set by
//     RNDSEED repeats them) then ordinal. Error 500 for another rule; error
//     16 when the target has fewer elements than the index has positions or
//     than its largest position needs.
//   siegelTukeyRanks(target, index): ordinal ranks in Siegel-Tukey order (the
//     smallest, the two largest, the two next smallest, ...), each tie group
//     of the index then given the mean of its members' ranks. Error 16 as
//     above.
//   assignGroupNumbers(target, index): every member of the g-th tie group
//     gets g (from 1). Error 16 as above.
//   quantileGroupNumbers(target, index, k, rule): k <= 0 writes nothing and
//     answers 0; otherwise ranks by the rule, then each rank r becomes
//     ceil(k r / n) with n the index's positions. Answers the smaller of k
//     and the group number of the last sorted element.
//   plottingPositions(target, index, rule): the highest rank r of each tie
//     group becomes (r - c)/(n + a): rule 0 (r - 0.5)/n, 1 r/n, 2 r/(n + 1),
//     3 (r - 3/8)/(n + 1/4), 4 (r - 1/3)/(n + 1/3); the target is resized to
//     the group count and gets one position per group in sorted order. Error
//     500 for another rule.
//   distributionQuantilesAtPositions(target, index, rule, distribution): the
//     plotting positions p, each replaced by a quantile: 0 standard normal, 1
//     p itself (uniform), 2 exponential with mean 1, 3 extreme value
//     (minimum), 4 logistic (the functions of numeric/dist). Error 500 for
//     another distribution. Rule 1 puts the last group at p = 1, where the
//     normal quantile is NA and the exponential and extreme value quantiles
//     raise error 60, the logistic 64.
//   quantilesAtPositions(target, source, m, index, rule): m sample quantiles
//     of the sorted values x(1) <= ... <= x(n): with (c, a) of the rule and
//     f = (n + a)/(m + a), value i sits at g = c + (i - c) f, linearly
//     interpolated between x(floor g) and the next; x(1) below 1, x(n) from n
//     on. Error 500 for an unknown rule, 19 for a negative m; all NA when the
//     index is empty.
//   copyInIndexOrder(target, source, index): the target resized to the group
//     count; target[g] = source at the first position of the g-th group.
//     Error 16 when the source is shorter than the index's positions need.
//   permuteByIndex(x, index): x[i] = old x[position i] for the index's
//     places. Error 19 when x is shorter than the index needs.
//   gatherFromIndex(target, source, index): target[i] = source[position i].
//     Error 19 when the target or the source is shorter than the index needs.
//   reorderByIndexes(x, p, q): x[q[i]] = old x[p[i]]. Error 500 when p and q
//     hold different numbers of positions, 19 when x is too short for them.
//   interpolateBetweenMarked(values, x, marks, index, first, count): over the
//     sorted places first .. first + count - 1 (index sorted by x), places
//     before the first and after the last marked one (marks = 1) become NA;
//     between successive marked places i and k each place j gets the linear
//     interpolation in x, or, when x is equal at i and k, v_i + (j - i)
//     (v_k - v_i)/(k - i + 1). Error 16 unless values, x and marks have one
//     length; error 33 when first < 0, count <= 0, first + count exceeds the
//     index or the index does not fit the values.
//   interpolateFromTable(y, target, x, index, tableX, tableIndex, first,
//     count): the target at the sorted places first .. first + count - 1
//     (ascending x) gets the piecewise-linear interpolation of the table
//     (tableX, y) sorted through tableIndex; NA below the smallest and above
//     the largest tableX, y at the largest when x equals it, NA where x is NA.
//     Error 16 unless y and tableX, and target and x, have equal lengths;
//     error 33 as above.
//   transformValues(v, type, lambda, sample): every non-NA element (those the
//     sample includes between its first and last observation, or all without
//     a sample) becomes 1 log v, 2 1/v, 3 v^lambda, 4 (v^lambda - 1)/lambda
//     (log v for lambda 0); other types change nothing.
//   inverseTransformValues(v, type, lambda, sample): 1 exp v, 2 1/v, 3
//     v^(1/lambda), 4 (lambda v + 1)^(1/lambda) (exp v for lambda 0); error
//     500 for a type above 5, nothing for the others.

// The sorts of an index by the elements of a vector (its data are the keys,
// element i the key of position i): within every existing group, ascending
// with NA keys first, descending reversing each group; `sortByValues` and
// `sortByVector` then mark the tie groups and apply the tie mode as
// `Index::sortByKey` does (0 or 1 position order, 2 shuffled with the
// program's uniform generator); `sortWithinGroups` leaves the marks and the
// group count alone. Error 19 "Matrix size error", the index unchanged, when
// the vector has no element for the index's largest position. Nothing while an
// error is pending.
void sortByValues(Index &index, const Vector &keys, bool descending, int mode);
void sortByVector(Index &index, const Vector &keys, bool descending, int mode);
void sortWithinGroups(Index &index, const Vector &keys, bool descending);

// Ascending sort of positions by the values they point to, NA values first
// (`sortIndexByKey` of the observation index under the name its callers use).
inline void sortIndexByValue(std::int32_t *positions, int count, const double *values)
{
    sortIndexByKey(positions, count, values);
}

} // namespace zolvin
