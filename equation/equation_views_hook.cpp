// equation_views_hook.cpp: the defaults of the equation's view, test and forecast operations,
// which answer that the feature is not available yet.
#include "equation/equation_views_hook.h"

#include "core/text/error_state.h"

namespace zolvin {

namespace {

// Error 950 naming the feature; no view.
viewObject *notAvailable(const char *feature)
{
    // The feature goes in as the error's first text and the second stays empty. Callers get null,
    // so the error state is what tells them why.
    setErrorWithText(errNotAvailable, vstring(feature), vstring());
    return nullptr;
}

// Answers a reference to the pointer itself, so one function serves both the reading in
// equationViewsHook and the writing in installEquationViewsHook. It starts null on first use,
// whatever the order of static initialization.
EquationViewsHook *&installedHook()
{
    static EquationViewsHook *hook = nullptr;
    return hook;
}

} // namespace

// The defaults have bodies instead of being pure, so a derived hook may override just the
// operations it supplies and the others still answer with an error. They leave their parameters
// unnamed because the answer depends on none of them.
viewObject *EquationViewsHook::omittedVariablesTest(Equation &, const vstring &)
{
    return notAvailable("The omitted variables test");
}

viewObject *EquationViewsHook::redundantVariablesTest(Equation &, const vstring &)
{
    return notAvailable("The redundant variables test");
}

viewObject *EquationViewsHook::resetTest(Equation &, const vstring &)
{
    return notAvailable("The RESET test");
}

viewObject *EquationViewsHook::waldTest(Equation &, const vstring &)
{
    return notAvailable("The Wald test");
}

viewObject *EquationViewsHook::chowBreakpointTest(Equation &, const vstring &)
{
    return notAvailable("The Chow breakpoint test");
}

viewObject *EquationViewsHook::chowForecastTest(Equation &, const vstring &)
{
    return notAvailable("The Chow forecast test");
}

viewObject *EquationViewsHook::serialCorrelationTest(Equation &, const vstring &)
{
    return notAvailable("The serial correlation test");
}

// Modes 0, 1 and 2 share this one message, so an ARCH request and a White request fail with the
// same text.
viewObject *EquationViewsHook::heteroskedasticityTest(Equation &, int, std::span<const vstring>)
{
    return notAvailable("The heteroskedasticity test");
}

viewObject *EquationViewsHook::recursiveEstimates(Equation &, std::span<const vstring>,
                                                  const vstring &)
{
    return notAvailable("Recursive estimates");
}

viewObject *EquationViewsHook::binaryPredictionTable(Equation &, std::span<const vstring>)
{
    return notAvailable("The expectation-prediction table");
}

viewObject *EquationViewsHook::orderedPredictionTable(Equation &)
{
    return notAvailable("The ordered prediction table");
}

viewObject *EquationViewsHook::binaryGoodnessOfFit(Equation &, std::span<const vstring>)
{
    return notAvailable("The goodness-of-fit test");
}

viewObject *EquationViewsHook::categoryStatistics(Equation &)
{
    return notAvailable("The categorical regressor statistics");
}

viewObject *EquationViewsHook::dependentFrequencies(Equation &)
{
    return notAvailable("The dependent variable frequencies");
}

// The kind is ignored: 1 for gradients and 0 for derivatives both report the gradient summary.
viewObject *EquationViewsHook::gradientSummary(Equation &, int)
{
    return notAvailable("The gradient summary");
}

viewObject *EquationViewsHook::gradientView(Equation &, int, bool)
{
    return notAvailable("Gradient views");
}

// Codes 150 and 151 both end here, so a fit is also reported as a forecast.
viewObject *EquationViewsHook::forecast(Equation &, int, std::span<const vstring>, const vstring &)
{
    return notAvailable("Equation forecasts");
}

viewObject *EquationViewsHook::makeLimits(Equation &, const vstring &, bool)
{
    return notAvailable("MAKELIMITS");
}

viewObject *EquationViewsHook::makeGradientGroup(Equation &, int, const vstring &,
                                                 std::span<const vstring>)
{
    return notAvailable("MAKEGRADS");
}

// The pointer is read again at each call, so a newly installed hook serves from the next call on;
// a reference kept from earlier still names the former one.
EquationViewsHook &equationViewsHook()
{
    static EquationViewsHook fallback;
    return installedHook() ? *installedHook() : fallback;
}

// Hooks do not stack: after installing A and then B, passing null brings back the fallback, not A.
// The hook must live until it is replaced.
void installEquationViewsHook(EquationViewsHook *hook)
{
    installedHook() = hook;
}

} // namespace zolvin
