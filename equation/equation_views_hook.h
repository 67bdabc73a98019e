// equation_views_hook.h: the equation's tests, forecasts, gradients and limit and gradient
// procedures that the layers of equation views and tests supply, reached through one installed
// interface.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class Equation;
class viewObject;

// The operations an equation's commands call that are built by the layers of
// views, tests and forecasts. Each answers the view it made (owned by the
// caller) or null; the default of every one is error 950 naming it. One
// instance is installed at a time (`installEquationViewsHook`).
class EquationViewsHook {
public:
    virtual ~EquationViewsHook() = default;

    virtual viewObject *omittedVariablesTest(Equation &equation, const vstring &arguments);
    virtual viewObject *redundantVariablesTest(Equation &equation, const vstring &arguments);
    virtual viewObject *resetTest(Equation &equation, const vstring &fittedTerms);
    virtual viewObject *waldTest(Equation &equation, const vstring &restrictions);
    virtual viewObject *chowBreakpointTest(Equation &equation, const vstring &breakpoints);
    virtual viewObject *chowForecastTest(Equation &equation, const vstring &firstForecast);
    virtual viewObject *serialCorrelationTest(Equation &equation, const vstring &lags);
    // Mode 0 ARCH LM, 1 White without cross terms, 2 White with them.
    virtual viewObject *heteroskedasticityTest(Equation &equation, int mode,
                                               std::span<const vstring> options);
    virtual viewObject *recursiveEstimates(Equation &equation, std::span<const vstring> options,
                                           const vstring &arguments);
    virtual viewObject *binaryPredictionTable(Equation &equation, std::span<const vstring> options);
    virtual viewObject *orderedPredictionTable(Equation &equation);
    virtual viewObject *binaryGoodnessOfFit(Equation &equation, std::span<const vstring> options);
    // MEANS: the regressors by category of a binary equation's dependent
    // variable, or by censoring class of a censored one.
    virtual viewObject *categoryStatistics(Equation &equation);
    // DEPFREQ: the frequencies of a binary, ordered or count equation's
    // dependent values.
    virtual viewObject *dependentFrequencies(Equation &equation);
    // Kind 1 gradients, 0 derivatives.
    virtual viewObject *gradientSummary(Equation &equation, int kind);
    virtual viewObject *gradientView(Equation &equation, int kind, bool tableWanted);
    // Code 150 forecast, 151 fit.
    virtual viewObject *forecast(Equation &equation, int code, std::span<const vstring> options,
                                 const vstring &arguments);
    virtual viewObject *makeLimits(Equation &equation, const vstring &arguments, bool covariance);
    virtual viewObject *makeGradientGroup(Equation &equation, int kind, const vstring &arguments,
                                          std::span<const vstring> options);
};

// The installed hook; the default one when none is installed.
EquationViewsHook &equationViewsHook();
// Installs a hook (not owned); null restores the default.
void installEquationViewsHook(EquationViewsHook *hook);

} // namespace zolvin
