// granger_causality.h: the pairwise Granger causality tests of a group (the group view CAUSE):
// for every pair of members, in both directions, the F test of the other member's lags.
#pragma once

namespace zolvin {

class ActiveDenseTable;
class TriangularMatrix;
class sample;
class series_list;
class var_list;

// The lag count used when the group's option byte 3 holds 0, and for a typed
// count below 1.
inline constexpr int defaultGrangerLags = 2;

// The table of the tests over the sample (null: the current workfile's
// sample) with L the lag count of option byte 3 (0: 2). When a command runs
// interactively, the one-line "LagSpec" prompt asks for L first (Cancel: null,
// no error). L is stored back into option byte 3 (modulo 256). For every
// pair i < j of members, over the observations of the sample where the pair,
// its lags and the constant are all available, two rows: "j does not Granger
// Cause i" with the observation count, then "i does not Granger Cause j",
// each with F = ((SSR_r - SSR_u) / L) / (SSR_u / (n - 2L - 1)) and its upper
// tail probability; NA for a regression that cannot be solved (a constant
// member, too few observations). A pair without common observations writes
// nothing. Null with no error for a group of fewer than 2 members; null with
// error 1 after a user break (the partial table deleted); null with the
// error of a failing step (no workfile: 41).
ActiveDenseTable *runGrangerCausality(series_list &group, const sample *smpl);

// The sum of squared residuals of the least-squares regression of the list's
// first member on its other members over the sample's included observations,
// from moments, the moment matrix of the list's members over that sample
// (order = member count; left as it is). NA when the regressors are collinear
// (pivot tolerance choleskyTolerance), with no error; NA with
// the error left set after a user break or for an NA in the moments (265).
double regressionSSR(TriangularMatrix &moments, const var_list &list, const sample &smpl);

} // namespace zolvin
