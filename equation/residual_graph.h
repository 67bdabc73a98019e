// residual_graph.h: the residual graphs of an equation's estimates (views 3, 29 and 30),
// described for the graph layer.
#pragma once

namespace zolvin {

class Equation;
struct GraphSpec;
class viewObject;

// What a residual graph shows.
enum class ResidualGraphKind {
    actualFittedResidual, // view 3: the residual (left axis) under actual and fitted (right)
    residuals,            // view 29: the residuals
    standardized,         // view 30: the standardized residuals
};

// The description of the residual graph of the equation's estimates over its estimation
// sample: lines at plus and minus the standard error of the regression (when it is a number;
// plus and minus one for standardized residuals made from ordinary ones) and at zero; the
// picture named after the equation. False with the errors of the equation's residuals set.
[[nodiscard]] bool describeResidualGraph(Equation &equation, ResidualGraphKind kind,
                                         GraphSpec &spec);

// The residual graph as a view, made by the graph layer. Null with the error set, or
// without one when no graph layer draws graphs.
viewObject *residualGraphView(Equation &equation, ResidualGraphKind kind);

} // namespace zolvin
