// resid_graph.cpp: forecast graphs with their band, the residual graphs of an equation and the
// multiple residual graph of a group.
#include "graph/resid_graph.h"

#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "graph/line_shade.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <string>

namespace zolvin {

const char *const forecastBandText = "\u00B1 2 S.E.";

namespace {

constexpr double largestGraphValue = 1e37;
constexpr int maxResidualLegendName = 40;

// A line on the left axis at the value.
void addValueLine(Graph &graph, double value, int pattern, double widthPoints)
{
    graph.appendChild(std::make_unique<DrawObj>(&graph, 0, value, value, true,
                                                platform::rgb(0, 0, 0), pattern, widthPoints));
}

// The value of a series at an observation; NA outside its storage.
double valueAt(const zolvin::series &values, int obs)
{
    if (obs < 0 || obs >= values.storedElementCount())
        return naValue;
    return values.storage()[obs];
}

// The dependent variable's name: the equation's own text of it, else the
// first word of its specification.
vstring dependentNameOf(const Equation &equation)
{
    if (equation.dependentText && !equation.dependentText->isEmpty())
        return *equation.dependentText;
    command words(equation.specification);
    return words.nextToken();
}

} // namespace

void addResidualLines(Graph &graph, double band)
{
    if (!isNA(band)) {
        addValueLine(graph, band, 1, 0.25);
        addValueLine(graph, -band, 1, 0.25);
    }
    addValueLine(graph, 0, 0, 0.5);
    graph.invalidateLayout();
}

ForecastGraph::ForecastGraph(std::span<const std::vector<double>> columns, const vstring &name,
                             const sample &over, GraphObject *parent)
    : SeriesGraph(graphTypeLine, parent, nullptr)
{
    if (errorPending())
        return;
    const vstring names[3] = {name, vstring(forecastBandText), vstring()};
    fillFromColumns(over, columns, names);
    if (columns.size() > 1) {
        setSeriesColor(0, 0);
        setSeriesColor(1, 1);
        setSeriesColor(2, 1);
    }
    (void)setOption(6, -1);
    syncAttributes(false);
    laidOut = 0;
}

ResidGraph::ResidGraph(Equation &of, int kind)
    : SeriesGraph(graphTypeLine, nullptr, nullptr), equation(&of), standardised(kind == 2),
      fullView(kind == 0)
{
    // 1. Estimation sample, residuals and dependent variable.
    std::unique_ptr<sample> used;
    std::unique_ptr<zolvin::series> residuals;
    std::unique_ptr<zolvin::series> dependent;
    int mode = standardised;
    (void)of.computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !used || !residuals)
        return;
    // An estimator without residuals of its own standardized form: the
    // ordinary residuals over the standard error of the regression, whose
    // band is then one.
    double band = of.statistic(statRegressionSe, false);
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
    std::vector<std::vector<double>> columns(count, std::vector<double>(span, naValue));
    for (int obs = used->first(); obs <= used->last() && obs < span; ++obs) {
        if (obs < 0 || !used->isIncluded(obs))
            continue;
        const double residual = valueAt(*residuals, obs);
        if (!fullView) {
            columns[0][obs] = residual;
            continue;
        }
        const double actual = dependent ? valueAt(*dependent, obs) : naValue;
        columns[1][obs] = actual;
        if (isNA(residual) || isNA(actual))
            continue;
        columns[0][obs] = residual;
        columns[2][obs] = actual - residual;
    }
    // 5. Legend texts.
    std::vector<vstring> names{vstring("Residual")};
    if (fullView) {
        names.push_back(vstring("Actual"));
        names.push_back(vstring("Fitted"));
    } else if (standardised) {
        names[0] =
            vstring(of.estimatorType() == EstimatorKind::binary ? "Standardized (Pearson) Residuals"
                                                                : "Standardized Residuals");
    } else {
        const vstring dependentName = dependentNameOf(of);
        if (!dependentName.isEmpty() && dependentName.length() < maxResidualLegendName)
            names[0] = dependentName + " Residuals";
    }
    fillFromColumns(*used, columns, names);
    if (errorPending())
        return;
    // 4. The standard error's lines and the zero line.
    addResidualLines(*this, band);
    // 6. The actual and fitted values on the right axis.
    attributes().dualScaleCrossing = 0;
    if (fullView)
        for (int i = 1; i < 3; ++i)
            attributes().seriesEntry(i, true)->axisRequested =
                attributes().seriesEntry(i, true)->axisInUse = 1;
    syncAttributes(false);
    laidOut = 0;
}

MultipleResidGraph::MultipleResidGraph(const series_list &group, const vstring &names,
                                       std::span<const double> bandValues, const sample &over,
                                       double bandValue)
    : MultipleGraph(group, graphTypeLine, nullptr, over, false)
{
    if (errorPending())
        return;
    const std::vector<Graph *> walk = subgraphs();
    int m = group.count();
    if (static_cast<int>(walk.size()) < m) {
        m = static_cast<int>(walk.size());
        statusText =
            vstring(("Only the first " + std::to_string(m) + " graphs are displayed.").c_str());
    }
    const double points = subgraphTitlePoints(m);
    command words(names);
    for (int i = 0; i < m; ++i) {
        Graph &sub = *walk[static_cast<std::size_t>(i)];
        (void)sub.setOption(13, 0);
        const double band = i < static_cast<int>(bandValues.size())
                                ? bandValues[static_cast<std::size_t>(i)]
                                : bandValue;
        if (!isNA(band) && std::fabs(band) > largestGraphValue) {
            setErrorCode(errGraphicsOverflow);
            return;
        }
        addResidualLines(sub, band);
        (void)sub.addTextObject(words.nextToken() + " Residuals", points, false, 1);
    }
}

} // namespace zolvin
