// var_lag_structure.h: the computing and layout halves of the lag-structure views of a VAR
// (LAGLEN, ARROOTS, TESTLAGS, TESTEXOG); the views themselves and MAKESYSTEM are members of
// `VAR` (var_object.h).
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class DenseTable;
class Matrix;
class TriangularMatrix;
class VAR;
class VARhandler;
class viewObject;

// Fills the criteria matrix (nr + 1 rows, 6 columns: LogL, LR, FPE, AIC,
// SC, HQ; row nr the orders chosen) for orders pmin .. pmax, pmin 1 without
// exogenous terms and 0 with them. The worker's regressors become the
// exogenous terms followed by the endogenous variables grouped by lag, its
// sample the common one. An order whose residual covariance is not positive
// definite gets NA in its LogL, LR and criteria and is never chosen. Errors:
// 29 when the common sample leaves no degree of freedom at pmax, 15 for a
// near-singular moment block, 265 a missing moment.
void computeLagOrderCriteria(VARhandler &handler, Matrix &criteria, int pmax);
// The "VAR Lag Order Selection Criteria" table of the criteria matrix.
std::unique_ptr<DenseTable> makeLagLengthCriteriaTable(const VAR &var, const VARhandler &handler,
                                                       const Matrix &criteria, int pmin);

// The stability table of the roots (n rows: real and imaginary parts, by
// decreasing modulus) with its verdict, or a VEC's count of imposed unit roots.
std::unique_ptr<DenseTable> makeARRootsTable(const VAR &var, const Matrix &roots);
// The roots against the unit circle through the graph builder: an XY graph
// of four columns (the circle's 128 points, then each root's imaginary and
// real parts, NA below); the builder's view, or null when it shows none.
std::unique_ptr<viewObject> makeInverseRootsGraph(const VAR &var, const Matrix &roots);

// Column e of the result: mode 0 the Wald statistic of excluding the k terms
// of each listed lag from equation e (row l), mode 1 of excluding the L lags
// of each variable (row j) and of all variables but e (row k). The regressor
// of variable j at list position l is offset + j L + l; W = b_S' V_S^-1 b_S /
// sigma with V the inverse moments. Error 113 for an empty set of terms.
void computeEquationWaldTests(const TriangularMatrix &inverse, const std::vector<double> &b,
                              double sigma, Matrix &result, int equation, int mode, int offset,
                              int k, int lags);
// Column k of the lag exclusion result: the joint statistic of each listed
// lag over all equations with Sigma (x) (X'X)^-1.
void computeJointLagExclusionTests(const VAR &var, const TriangularMatrix &inverse,
                                   const Matrix &coefficients, Matrix &result, int offset, int k,
                                   int lags);
// The worker's data, X'X, the statistics of the mode (0 lag exclusion, 1
// Granger), the result saved under the name when one is given, and the table.
std::unique_ptr<DenseTable> computeLagWaldTests(VAR &var, VARhandler &handler, int mode,
                                                const vstring &name);
std::unique_ptr<DenseTable> makeLagExclusionTable(const VAR &var, const VARhandler &handler,
                                                  const Matrix &result);
std::unique_ptr<DenseTable> makeGrangerTable(const VAR &var, const VARhandler &handler,
                                             const Matrix &result);

} // namespace zolvin
