// system_views.h: the gradients view and the derivatives view of a system.
#pragma once

#include <memory>

namespace zolvin {

class System;
class Table;

// The gradients view (gradients set) or the derivatives view of the system,
// made over a fresh handler with the estimates, when there are any, in the
// workfile coefficients; the coefficients' own values are put back before it
// returns. Null with the error pending: 24 for a system without regression
// coefficients (derivatives view),
// the errors of set-up and of the derivative analysis. Errors of the
// gradient itself are cleared and leave NA cells.
std::unique_ptr<Table> makeSystemDerivativeView(System &system, bool gradients);

} // namespace zolvin

namespace zolvin {

class viewObject;

// The estimation output: title, note lines with the date after the first,
// the coefficient rows (t tests on totalObservations - coefficientCount
// degrees of freedom), the determinant of the residual covariance and one
// block per equation (its text, its instruments for the instrument methods,
// its observations and the statistics that are not NA, two to a row). Null
// with error 635 without estimates.
std::unique_ptr<Table> makeSystemOutputTable(System &system);
// The residual covariance (correlation set: correlation) labelled by the
// equations, or the coefficient covariance labelled by the coefficients.
// Null when the matrix is missing.
viewObject *makeSystemMatrixView(System &system, int viewCode);

} // namespace zolvin
