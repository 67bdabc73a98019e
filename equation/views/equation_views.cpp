// equation_views.cpp: the one installed equation views hook. Each operation
// built in this folder overrides its entry here and calls the file that
// builds it; the rest keep the default answer (error 950 naming them).
#include "equation/views/equation_views.h"

#include "core/text/command.h"
#include "equation/equation_object.h"
#include "equation/equation_views_hook.h"
#include "equation/views/binary_views.h"
#include "equation/views/equation_forecast.h"
#include "equation/views/frequency_views.h"
#include "equation/views/gradient_views.h"
#include "equation/views/ordered_views.h"
#include "equation/views/recursive_least_squares.h"
#include "equation/views/residual_tests.h"
#include "equation/views/stability_tests.h"
#include "equation/views/variable_tests.h"
#include "equation/views/wald_view.h"
#include "output/dense_table.h"

namespace zolvin {

namespace {

// Passes every request that reaches the equation views hook on to the function that builds the
// answer, and keeps no state of its own. Most builders return an owning pointer, and release()
// turns it into the raw viewObject the hook's signature asks for, so from then on the caller holds
// the only reference. The procedures that create objects instead of a view answer null. One shared
// instance serves the whole program, put in place by installEquationViews and taken out by
// uninstallEquationViews.
class EquationViews final : public EquationViewsHook {
public:
    viewObject *forecast(Equation &equation, int code, std::span<const vstring> options,
                         const vstring &arguments) override
    {
        return runEquationForecast(equation, code, options, arguments);
    }
    viewObject *waldTest(Equation &equation, const vstring &restrictions) override
    {
        return equationWaldTest(equation, restrictions).release();
    }
    viewObject *omittedVariablesTest(Equation &equation, const vstring &arguments) override
    {
        // The zolvin:: prefix is required wherever the builder shares the member's name: an
        // unqualified call would find this member first and never look in the namespace.
        return zolvin::omittedVariablesTest(equation, arguments).release();
    }
    viewObject *redundantVariablesTest(Equation &equation, const vstring &arguments) override
    {
        return zolvin::redundantVariablesTest(equation, arguments).release();
    }
    viewObject *resetTest(Equation &equation, const vstring &fittedTerms) override
    {
        return zolvin::resetTest(equation, fittedTerms).release();
    }
    // Stability tests: Chow breakpoint and forecast tests, recursive least squares.
    viewObject *chowBreakpointTest(Equation &equation, const vstring &breakpoints) override
    {
        return zolvin::chowBreakpointTest(equation, breakpoints).release();
    }
    viewObject *chowForecastTest(Equation &equation, const vstring &firstForecast) override
    {
        return zolvin::chowForecastTest(equation, firstForecast).release();
    }
    viewObject *recursiveEstimates(Equation &equation, std::span<const vstring> options,
                                   const vstring &arguments) override
    {
        // This builder already returns a raw pointer, so there is nothing to release; the forecast
        // and the gradient series view work the same way.
        return recursiveEstimatesView(equation, options, arguments);
    }
    // Residual tests (ARCH LM, White, Breusch-Godfrey), gradients and derivatives.
    viewObject *serialCorrelationTest(Equation &equation, const vstring &lags) override
    {
        return zolvin::serialCorrelationTest(equation, lags).release();
    }
    viewObject *heteroskedasticityTest(Equation &equation, int mode,
                                       std::span<const vstring> options) override
    {
        // Only the first option is passed on. The empty check must come first, because indexing an
        // empty span is undefined; without options the test receives an empty string.
        return zolvin::heteroskedasticityTest(equation, mode,
                                              options.empty() ? vstring() : options[0])
            .release();
    }
    viewObject *gradientSummary(Equation &equation, int kind) override
    {
        return gradientSummaryTable(equation, kind).release();
    }
    viewObject *gradientView(Equation &equation, int kind, bool tableWanted) override
    {
        return gradientSeriesView(equation, kind, tableWanted);
    }
    viewObject *makeGradientGroup(Equation &equation, int kind, const vstring &arguments,
                                  std::span<const vstring> options) override
    {
        makeGradientSeries(equation, kind, arguments, options);
        // The work is done by the call above and there is no view to show, so null is the normal
        // result here, not a sign of failure.
        return nullptr;
    }
    // The views of binary, ordered, count and censored equations.
    viewObject *binaryPredictionTable(Equation &equation, std::span<const vstring> options) override
    {
        return zolvin::binaryPredictionTable(equation, options).release();
    }
    viewObject *orderedPredictionTable(Equation &equation) override
    {
        return zolvin::orderedPredictionTable(equation).release();
    }
    viewObject *binaryGoodnessOfFit(Equation &equation, std::span<const vstring> options) override
    {
        return zolvin::binaryGoodnessOfFit(equation, options).release();
    }
    viewObject *categoryStatistics(Equation &equation) override
    {
        // Only the censored estimator is singled out; every other estimator type falls through to
        // the binary statistics, so a new kind that needs its own table must be tested before that
        // line.
        if (equation.estimatorType() == EstimatorKind::censored)
            return censoredDescriptiveStats(equation).release();
        return binaryDescriptiveStats(equation).release();
    }
    viewObject *dependentFrequencies(Equation &equation) override
    {
        return zolvin::dependentFrequencies(equation).release();
    }
    viewObject *makeLimits(Equation &equation, const vstring &arguments, bool covariance) override
    {
        command scan(arguments);
        // Only the first token of the arguments is used, as the second parameter of the call;
        // whatever follows it is not read here.
        makeOrderedLimits(equation, scan.nextToken(), covariance);
        return nullptr;
    }
};

EquationViews &equationViews()
{
    // Built on the first call and kept until the program ends, so the address given to the hook
    // stays valid however late it is used.
    static EquationViews views;
    return views;
}

} // namespace

void installEquationViews()
{
    // The hook gets the address of the static object, so nobody may delete it. Installing twice
    // just hands over the same address again.
    installEquationViewsHook(&equationViews());
}

void uninstallEquationViews()
{
    // The object itself survives, so the views can be installed again later.
    installEquationViewsHook(nullptr);
}

} // namespace zolvin
