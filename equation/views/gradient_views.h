// gradient_views.h: the gradients of an equation's objective and the derivatives of its
// specification, per observation: the summary tables and the series the procedures make.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>

namespace zolvin {

class Equation;
class Table;
class viewObject;
class series_list;

// Kind 1 gradients of the objective at the estimates: c r(t) D(t, i) with c
// = -2 for LS and TSLS (r the residuals, D the regressors, the derivatives
// of an explicit equation, or the ARMA estimator's pseudo-regressors with r
// its innovations; weighted, r and D each times the weight), c = 1 for the
// maximum-likelihood models (D their scores, r = 1; ARCH equations' scores
// by their estimator's numeric differences). Kind 0 derivatives of the
// residual with respect to each regression coefficient, -D(t, i), for LS,
// TSLS and the mean equation of ARCH. Errors: 77 "(GMM equation)" and
// "(ARMA equation specified by expression)" for gradients, 77 for
// derivatives of a maximum-likelihood equation other than ARCH; 950 for the
// estimators not built here; 24 without coefficients.

// The summary table: for gradients each coefficient's Sum, Mean and Newton
// direction (NA when the moment matrix cannot be inverted); for derivatives
// the residual text and each coefficient's derivative text.
std::unique_ptr<Table> gradientSummaryTable(Equation &equation, int kind);

// The series as a group: one per coefficient, NA outside the included
// observations, named by the blank-separated words of names, a missing word
// replaced by the first free GRAD01, GRAD02 ... (DERIV01 ...), each made in
// the workfile when new; a word with a lag is error 706 "Leads and lags"
// "not allowed" "in output series list". Null with the error set.
std::unique_ptr<series_list> buildGradientGroup(Equation &equation, int kind, const vstring &names);

// The G and T views: a multiple graph of one line graph per series over the
// included observations with the title as a 20-point text, or a
// spreadsheet of them (table wanted). The graph's view comes from the
// installed graph builder (null without an error when it shows none).
viewObject *gradientSeriesView(Equation &equation, int kind, bool tableWanted);

// MAKEGRADS and MAKEDERIVS: the named group made; option N= stores it in
// the workfile under that name. Answers null (the group is not a view).
void makeGradientSeries(Equation &equation, int kind, const vstring &names,
                        std::span<const vstring> options);

} // namespace zolvin
