// residual_graph.cpp: the residual graphs of an equation: the estimation sample's residuals,
// actual and fitted values as plotted columns, the standard error's band and the zero line.
#include "equation/residual_graph.h"

#include "core/dates/sample.h"
#include "core/objects/view_object.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "graph/spec/graph_spec.h"
#include "series/series.h"

#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Legend texts of the residuals alone are the dependent variable's name and " Residuals"
// when the name is shorter than this.
constexpr int maxResidualLegendName = 40;

// The value of a series at an observation; NA outside its storage.
double valueAt(const series &values, int obs)
{
    if (obs < 0 || obs >= values.storedElementCount())
        return naValue;
    return values.storage()[obs];
}

// The dependent variable's name: the equation's own text of it, else the first word of its
// specification.
vstring dependentNameOf(const Equation &equation)
{
    if (equation.dependentText && !equation.dependentText->isEmpty())
        return *equation.dependentText;
    command words(equation.specification);
    return words.nextToken();
}

// The legend texts of the kind.
std::vector<vstring> legendTexts(const Equation &equation, ResidualGraphKind kind)
{
    switch (kind) {
    case ResidualGraphKind::actualFittedResidual:
        return {vstring("Residual"), vstring("Actual"), vstring("Fitted")};
    case ResidualGraphKind::standardized:
        return {vstring(equation.estimatorType() == EstimatorKind::binary
                            ? "Standardized (Pearson) Residuals"
                            : "Standardized Residuals")};
    case ResidualGraphKind::residuals: {
        const vstring dependentName = dependentNameOf(equation);
        if (!dependentName.isEmpty() && dependentName.length() < maxResidualLegendName)
            return {dependentName + " Residuals"};
        return {vstring("Residual")};
    }
    }
    return {vstring("Residual")};
}

// The picture name's ending of the kind.
const char *pictureSuffix(ResidualGraphKind kind)
{
    switch (kind) {
    case ResidualGraphKind::actualFittedResidual:
        return "_RESID";
    case ResidualGraphKind::residuals:
        return "_RESIDUALS";
    case ResidualGraphKind::standardized:
        return "_STDRESIDUALS";
    }
    return "_RESID";
}

} // namespace

bool describeResidualGraph(Equation &equation, ResidualGraphKind kind, GraphSpec &spec)
{
    const bool standardised = kind == ResidualGraphKind::standardized;
    const bool fullView = kind == ResidualGraphKind::actualFittedResidual;
    // 1. Estimation sample, residuals and dependent variable.
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    int mode = standardised ? 1 : 0;
    (void)equation.computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !used || !residuals)
        return false;
    // An estimator without residuals of its own standardized form: the ordinary residuals
    // over the standard error of the regression, whose band is then one.
    double band = equation.statistic(statRegressionSe, false);
    if (standardised && mode == 0 && !isNA(band) && band > 0) {
        for (int obs = used->first(); obs <= used->last(); ++obs)
            if (obs >= 0 && obs < residuals->storedElementCount() &&
                !isNA(residuals->storage()[obs]))
                residuals->storage()[obs] /= band;
        band = 1;
    }
    // 2-3. One column per plotted series over the sample's range.
    const int count = fullView ? 3 : 1;
    const int span = used->nobs();
    spec.columns.assign(static_cast<std::size_t>(count),
                        std::vector<double>(static_cast<std::size_t>(span), naValue));
    for (int obs = used->first(); obs <= used->last() && obs < span; ++obs) {
        if (obs < 0 || !used->isIncluded(obs))
            continue;
        const double residual = valueAt(*residuals, obs);
        if (!fullView) {
            spec.columns[0][obs] = residual;
            continue;
        }
        const double actual = dependent ? valueAt(*dependent, obs) : naValue;
        spec.columns[1][obs] = actual;
        if (isNA(residual) || isNA(actual))
            continue;
        spec.columns[0][obs] = residual;
        spec.columns[2][obs] = actual - residual;
    }
    spec.graphType = graphTypeLine;
    spec.over = std::make_unique<sample>(*used);
    // 5. Legend texts.
    spec.names = legendTexts(equation, kind);
    // 4. The standard error's lines and the zero line.
    spec.addResidualLines(band);
    // 6. The actual and fitted values on the right axis.
    spec.dualScaleCrossing = 0;
    if (fullView)
        for (int i = 1; i < 3; ++i)
            spec.style(i).rightAxis = true;
    const vstring name = equation.nameText();
    if (!name.isEmpty())
        spec.pictureName = name + pictureSuffix(kind);
    return true;
}

viewObject *residualGraphView(Equation &equation, ResidualGraphKind kind)
{
    if (errorPending() || !graphSpecHook().drawsGraphs())
        return nullptr;
    GraphSpec spec;
    if (!describeResidualGraph(equation, kind, spec))
        return nullptr;
    return graphSpecHook().makeGraph(spec).release();
}

} // namespace zolvin
