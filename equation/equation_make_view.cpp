// equation_make_view.cpp: the equation's make-view operation, which routes every view and
// procedure code of its View and Procs menus to the operation that makes it and records the
// code the object's current view takes.
#include "command/object_declarations.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "equation/equation_commands.h"
#include "equation/equation_object.h"
#include "equation/equation_view_codes.h"
#include "equation/equation_views_hook.h"
#include "equation/estimator_types.h"
#include "equation/residual_graph.h"
#include "equation/residual_views.h"
#include "numeric/matrix/vector.h"
#include "output/resid_table.h"
#include "output/text_object.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

namespace {

// The menu codes of the views and procedures that have no keyword of their own.
enum EquationMenuCode : int {
    menuRegressorGroup = 18,
    menuGarchSeries = 20,
    menuResidualSeries = 21,
    menuModel = 22,
    menuExpectationPrediction = 27,
    menuUpdateCoefficients = 33,
    menuLimitVector = 34,
    menuLimitCovariance = 35,
    menuGradientSummary = 41,
    menuDerivativeDescription = 42,
    menuGradientGroup = 43,
    menuDerivativeGroup = 44,
};

// The name of a graph view while no graph builder draws: the word typed for
// the actual, fitted and residual graph, the menu text of the others.
vstring graphViewName(int code)
{
    switch (code) {
    case viewResiduals:
        return vstring(viewWordFor(equationKeywords(), code));
    case viewPrediction:
        return vstring("Residual Graph");
    default:
        return vstring("Standardized Residual Graph");
    }
}

// The maximum-likelihood models of limited dependent variables.
bool isLimitedDependentModel(EstimatorKind type)
{
    return type == EstimatorKind::binary || type == EstimatorKind::censored ||
           type == EstimatorKind::ordered || type == EstimatorKind::count;
}

// Error 77 for the views the maximum-likelihood models do not have.
bool refusedForLimitedDependent(const Equation &equation)
{
    if (!isLimitedDependentModel(equation.estimatorType()))
        return false;
    setErrorWithText(errNotWithThisMethod, vstring(), vstring());
    return true;
}

// Error 77 unless the equation is estimated by ARCH.
bool refusedUnlessArch(const Equation &equation)
{
    if (equation.estimatorType() == EstimatorKind::arch)
        return false;
    setErrorWithText(errNotWithThisMethod, vstring(), vstring());
    return true;
}

// The residual table of the current estimates (ordinary residuals); null
// with the error pending when the residuals cannot be made.
viewObject *residualTableView(Equation &equation)
{
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    int mode = 0;
    (void)equation.computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !used || !residuals || !dependent)
        return nullptr;
    auto table = std::make_unique<ResidTable>(
        std::move(used), std::move(residuals), std::move(dependent),
        equation.statistic(statRegressionSe, false), currentWorkfile());
    return errorPending() ? nullptr : table.release();
}

// The tests and statistics of the views hook, run without arguments (their
// dialogs ask where a command is interactive); recorded as the estimation
// output. Null with recorded -1 for a code that is none of them.
viewObject *hookedView(Equation &equation, int code, int &recorded)
{
    EquationViewsHook &hook = equationViewsHook();
    recorded = viewOutput;
    switch (code) {
    case viewOmitted:
        return hook.omittedVariablesTest(equation, vstring());
    case viewRedundant:
        return hook.redundantVariablesTest(equation, vstring());
    case viewReset:
        return refusedForLimitedDependent(equation) ? nullptr : hook.resetTest(equation, vstring());
    case viewWald:
        return hook.waldTest(equation, vstring());
    case viewChow:
        return refusedForLimitedDependent(equation) ? nullptr
                                                    : hook.chowBreakpointTest(equation, vstring());
    case viewChowForecast:
        return refusedForLimitedDependent(equation) ? nullptr
                                                    : hook.chowForecastTest(equation, vstring());
    case viewSerialCorrelation:
        return refusedForLimitedDependent(equation)
                   ? nullptr
                   : hook.serialCorrelationTest(equation, vstring());
    case viewArchTest:
    case viewWhite:
    case viewWhite + 1:
        return refusedForLimitedDependent(equation)
                   ? nullptr
                   : hook.heteroskedasticityTest(equation, code - viewArchTest, {});
    case viewRecursive:
        return hook.recursiveEstimates(equation, {}, vstring());
    case menuExpectationPrediction:
        if (equation.estimatorType() == EstimatorKind::binary)
            return hook.binaryPredictionTable(equation, {});
        if (equation.estimatorType() == EstimatorKind::ordered)
            return hook.orderedPredictionTable(equation);
        setErrorWithText(errNotWithThisMethod, vstring(), vstring());
        return nullptr;
    case viewGoodnessOfFit:
        return hook.binaryGoodnessOfFit(equation, {});
    default:
        recorded = -1;
        return nullptr;
    }
}

// The procedures of the menus: each does its work and makes no view.
// False for a code that is none of them.
bool runMenuProcedure(Equation &equation, int code)
{
    switch (code) {
    case menuRegressorGroup:
        equation.makeRegressorGroup(vstring());
        return true;
    case menuGarchSeries:
        if (!refusedUnlessArch(equation))
            equation.makeGarchSeries(vstring());
        return true;
    case menuResidualSeries:
        equation.makeResidualSeries(vstring(), {});
        return true;
    case menuModel:
        (void)equation.makeModel({}, vstring());
        return true;
    case menuUpdateCoefficients: {
        std::unique_ptr<coef_list> list;
        std::unique_ptr<Vector> values;
        equation.updateCoefficients(0, list, values);
        if (!errorPending())
            showStatusText("Coefficient vector has been updated from equation.");
        return true;
    }
    case menuLimitVector:
    case menuLimitCovariance:
        (void)equationViewsHook().makeLimits(equation, vstring(), code == menuLimitCovariance);
        return true;
    case menuGradientGroup:
    case menuDerivativeGroup:
        (void)equationViewsHook().makeGradientGroup(equation, code == menuGradientGroup ? 1 : 0,
                                                    vstring(), {});
        return true;
    default:
        return false;
    }
}

// The gradient and derivative views (37 to 42), which need no estimates.
viewObject *gradientMenuView(Equation &equation, int code)
{
    EquationViewsHook &hook = equationViewsHook();
    switch (code) {
    case viewGradients:
    case viewGradients + 1:
        return hook.gradientView(equation, 1, code == viewGradients);
    case viewDerivatives:
    case viewDerivatives + 1:
        return hook.gradientView(equation, 0, code == viewDerivatives);
    case menuGradientSummary:
        return hook.gradientSummary(equation, 1);
    default:
        return hook.gradientSummary(equation, 0);
    }
}

} // namespace

viewObject *Equation::makeView(int viewCode, int flag)
{
    const int code = viewCode < 0 ? currentView() : viewCode;
    const bool report = flag != 0;
    // 1-2. Views that need estimates; a pending error falls back to the representations.
    const bool worksWithoutEstimates = code == viewRepresentations ||
                                       (code >= firstGradientView && code <= lastGradientView) ||
                                       code == viewCodeLabel;
    if (!errorPending() && !hasEstimates() && !worksWithoutEstimates)
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
    if (errorPending())
        return attachView(code, nullptr, nullptr, report);
    // 3. The view of the code, and the code it is recorded under.
    if (runMenuProcedure(*this, code))
        return nullptr;
    int recorded = code;
    viewObject *view = hookedView(*this, code, recorded);
    if (recorded == -1) {
        recorded = code;
        switch (code) {
        case viewRepresentations:
            view = representationsText();
            break;
        case viewOutput:
            view = buildOutputTable(nullptr, 0);
            break;
        case viewResidualTable:
            view = residualTableView(*this);
            break;
        case viewResiduals:
        case viewPrediction:
        case viewStandardizedResiduals:
            view = residualGraphView(*this, code == viewResiduals
                                                    ? ResidualGraphKind::actualFittedResidual
                                                    : (code == viewPrediction
                                                           ? ResidualGraphKind::residuals
                                                           : ResidualGraphKind::standardized));
            if (!view && !errorPending())
                setErrorWithText(errNotAvailable, graphViewName(code), vstring());
            break;
        case viewCovariance:
            view = new CovarianceTable(*this, currentWorkfile());
            break;
        case viewCorrelogram:
        case viewSquaredCorrelogram:
            view = residualCorrelogram(code == viewSquaredCorrelogram);
            break;
        case viewHistogram:
            view = residualHistogram();
            break;
        case viewGarch:
            if (!refusedUnlessArch(*this))
                view = conditionalSDGraph();
            break;
        case viewMeans:
            if (estimatorType() == EstimatorKind::binary ||
                estimatorType() == EstimatorKind::censored)
                view = equationViewsHook().categoryStatistics(*this);
            else
                setErrorWithText(errNotWithThisMethod, vstring(), vstring());
            break;
        case viewDependentFrequencies:
            view = equationViewsHook().dependentFrequencies(*this);
            break;
        case menuDerivativeDescription:
            view = gradientMenuView(*this, code);
            break;
        case viewCodeLabel:
            break;
        default:
            if (code >= firstGradientView && code <= lastGradientView) {
                view = gradientMenuView(*this, code);
                recorded = hasEstimates() ? viewOutput : viewRepresentations;
            }
            break;
        }
    }
    // 4. Finished under the recorded code.
    if (view && !errorPending())
        setCurrentView(recorded);
    return attachView(recorded, view, nullptr, report);
}

} // namespace zolvin
