// ordered_views.h: the limit points of an ordered equation as a workfile object, and its
// prediction table.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class DenseTable;
class Equation;
class Matrix;

// MAKELIMITS [name]: the estimated limit points as a vector, or with
// covariance their block of the coefficient covariance as a sym, named
// name or LIMITS01, VLIMITS01, ... (the first free number). An existing
// object of the matrix family of that name takes the values (error 116 for
// another size). Error 77 for an equation that is not ordered, 623 for V
// when the estimates hold no covariance. With Auto Label on, the object gets the history
// line "eq.makelimits" ("eq.makelimits(v)"; without "eq." for an untitled equation) with the
// estimation sample; unless a program runs, its window opens.
void makeOrderedLimits(Equation &equation, const vstring &name, bool covariance);

// The prediction counts of an ordered equation: G columns, row 0 the sum of
// each category's predicted probabilities, row 1 the number of observations
// whose most probable category it is (the first of equal maxima).
std::unique_ptr<Matrix> orderedPredictionCounts(Equation &equation);

// PREDICT of an ordered equation: observed counts against the counts
// predicted by the largest probability and by the sum of probabilities.
// Error 77 for an equation that is not ordered.
std::unique_ptr<DenseTable> orderedPredictionTable(Equation &equation);

} // namespace zolvin
