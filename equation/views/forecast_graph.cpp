// forecast_graph.cpp: the forecast graph: the forecast with bands of two standard errors and,
// with E, the evaluation statistics in a text box beside it; for ARCH equations a second graph
// of the variance forecast.
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/views/forecast_handler_internal.h"
#include "equation/views/graph_builder.h"
#include "expr/rpn_equation.h"
#include "graph/spec/graph_spec.h"
#include "output/dense_table.h"
#include "output/forecast_evaluation.h"
#include "output/table.h"
#include "series/series.h"

#include <memory>
#include <vector>

namespace zolvin {

namespace {

// The evaluation table's rows joined into the text box's text.
vstring evaluationText(Table &table)
{
    const std::optional<vstring> third = table.cellText(0, 3, false);
    const int rows = third && third->left(8) == "Adjusted" ? 13 : 12;
    vstring text;
    for (int row = 0; row < rows; ++row) {
        vstring label = table.cellText(0, row, false).value_or(vstring());
        const std::optional<vstring> value = table.cellText(1, row, false);
        const bool hasValue = value && !value->trimmed().isEmpty();
        if (label.trimmed() == "Mean Absolute Percentage Error")
            label = vstring("Mean Abs. Percent Error");
        const int limit = hasValue ? 30 : 37;
        if (label.length() > limit)
            label = label.left(limit - 3) + "...";
        if (row > 0)
            text += "\r\n";
        text += label;
        if (hasValue)
            text += " \t" + value->trimmed();
    }
    return text;
}

} // namespace

viewObject *ForecastHandler::makeGraph()
{
    GraphBuilder &builder = graphBuilder();
    const sample &f = *sample_;
    // 1. The bands, bound to the handler's own S.E. series (never looked up by
    // name), mapped back to the variable when the left side is an expression.
    std::unique_ptr<series> upper;
    std::unique_ptr<series> lower;
    if (seSeries_) {
        upper = std::make_unique<series>();
        lower = std::make_unique<series>();
        const bool mapped = expressionMode_ != 0 && !forecastExpression_;
        for (int obs = f.first(); obs <= f.last(); ++obs) {
            if (!f.isIncluded(obs))
                continue;
            const double y = valueAt(forecastSeries_, obs);
            const double band = 2.0 * valueAt(seSeries_, obs);
            if (!mapped) {
                upper->storage()[obs] = isNA(y + band) ? naValue : y + band;
                lower->storage()[obs] = isNA(y - band) ? naValue : y - band;
                continue;
            }
            if (!compileExpressionEquation())
                return nullptr;
            const double z = evaluateRpnAt(*expressionEq_, obs);
            if (errorPending())
                (void)dropRecoverableError();
            upper->storage()[obs] = solveExpressionFor(obs, z + band);
            lower->storage()[obs] = solveExpressionFor(obs, z - band);
        }
    }
    // 2. - 4. The group and the graph.
    std::vector<const series *> members{forecastSeries_};
    std::vector<vstring> names{forecastName_};
    if (upper) {
        members.push_back(upper.get());
        members.push_back(lower.get());
        names.push_back(forecastName_ + " + 2 S.E.");
        names.push_back(forecastName_ + " - 2 S.E.");
    }
    const bool arch = equation_.estimatorType() == EstimatorKind::arch;
    const int parent = arch ? builder.makeMultipleGraph() : -1;
    const int graph = builder.makeLineGraph(members, names, f, parent);
    // 5. The evaluation in a text box beside the graph, and no table after it.
    if (evaluation_ && actualSeries_) {
        builder.setOption(graph, graphOptionForecastBand, 0);
        std::unique_ptr<DenseTable> table =
            makeForecastEvaluationTable(*requested_, f, *actualSeries_, *forecastSeries_);
        if (errorPending())
            return nullptr;
        if (table)
            builder.addTextAt(graph, evaluationText(*table), builder.frameWidth(graph) + 1800, 0,
                              12, 1, 6);
        evaluation_ = false;
    }
    if (!arch)
        return builder.finishGraph(graph).release();
    // 6. The variance forecast below the forecast.
    series variance;
    for (int obs = f.first(); obs <= f.last(); ++obs)
        variance.storage()[obs] = disturbanceVariance(obs);
    const series *varianceMembers[] = {&variance};
    const vstring varianceNames[] = {vstring("Forecast of Variance")};
    const int second = builder.makeLineGraph(varianceMembers, varianceNames, f, parent);
    builder.setOption(second, graphOptionForecastBand, 0);
    builder.setLegendText(second, 0, vstring("Forecast of Variance"));
    builder.setOption(second, graphOptionLegend, 1);
    builder.alignSubgraphs(parent, 1, 120, 120);
    return builder.finishGraph(parent).release();
}

} // namespace zolvin
