// residual_tests.h: the ARCH LM, White heteroskedasticity and Breusch-Godfrey serial correlation
// LM tests of an equation, each an auxiliary regression on its residuals.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class Equation;
class Table;

// The lag count of a residual test from its text: the integer value of the
// text; 0 (or a text that is no number) takes the default, which the
// "LAGSPEC" dialog offers first where a dialog may be shown; a count below 2
// becomes 1. False, with no error, when the dialog is cancelled or left
// empty.
[[nodiscard]] bool residualTestLagCount(const vstring &text, int defaultCount, int &count);

// Mode 0 the ARCH LM test (the squared residuals on a constant and lags
// of themselves), 1 White's test (on the regressors and their squares), 2
// White's test with every cross product of the regressors. The squared
// residuals are "STD_RESID^2" when the estimator has standardized residuals,
// else "RESID^2": work series of the test that its auxiliary specification
// finds by name before any workfile series. Answers the statistics over the
// auxiliary estimation's output; null with the error set, or with none when
// the lag dialog was cancelled. The workfile's objects and the coefficient
// values are the same afterwards as before, whichever way the test ends.
std::unique_ptr<Table> heteroskedasticityTest(Equation &equation, int mode, const vstring &lagText);

// The Breusch-Godfrey test: the residuals on the regressors (the ARMA
// estimator's pseudo-regressors with ARMA terms, the derivatives of an
// explicit equation) and p lags of themselves, a lag before the sample or at
// a missing residual counting 0. Least squares and TSLS only (error 77; TSLS
// shows no F row); 453 for an explicit equation with ARMA terms; 15 for a
// near-singular moment matrix. Nothing is left behind, as above.
std::unique_ptr<Table> serialCorrelationTest(Equation &equation, const vstring &lagText);

} // namespace zolvin
