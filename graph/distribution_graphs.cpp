// distribution_graphs.cpp: matrix graphs of the plots of QQPLOT and CDFPLOT.
#include "graph/distribution_graphs.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/graph_device.h"
#include "graph/series_graph.h"
#include "stats/nonparametric/distribution_plots.h"

#include <algorithm>
#include <memory>

namespace zolvin {

namespace {

// Axis numbers of the graph's setters.
constexpr int leftAxis = 0;
constexpr int bottomAxis = 2;

// Option codes of the graph record.
constexpr int titleOption = 6;
constexpr int legendOption = 13;
constexpr int specialKindOption = 16;
constexpr int connectionOption = 17;

// The settings of one plot on its matrix graph.
void stylePlotGraph(Graph &graph, const DistributionPlot &plot)
{
    const auto firstSeriesStyle = [&graph] {
        graph.setSeriesStyle(0, defaultSeriesColor(0), 0x80, 0.75, 0);
    };
    switch (plot.kind) {
    case DistributionPlotKind::density:
        // The grid's extent on the bottom axis; the title shown with its legend.
        graph.setAxisRange(bottomAxis, 1, naValue, naValue);
        graph.setOption(specialKindOption, 5);
        graph.addTextObject(plot.title, 12, false, 1);
        return;
    case DistributionPlotKind::quantileQuantile:
        firstSeriesStyle();
        graph.setOption(specialKindOption, 5);
        graph.attributes().setFrameSize(3.0, 3.0, -1.0);
        return;
    case DistributionPlotKind::quantile:
        firstSeriesStyle();
        graph.setAxisRange(leftAxis, 0, 0.0, 0.0);
        graph.setAxisRange(bottomAxis, 2, -0.05, 1.05);
        break;
    case DistributionPlotKind::cumulative:
    case DistributionPlotKind::survivor: {
        graph.setSeriesColor(0, 0);
        graph.setAxisRange(leftAxis, 2, -0.05, 1.05);
        const std::span<const double> x = plot.columns.column(0);
        const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
        if (lowest != x.end())
            graph.setAxisRange(bottomAxis, 1, *lowest, *highest);
        break;
    }
    }
    if (plot.hasBands()) {
        graph.setSeriesColor(2, 1);
        graph.setSeriesColor(3, 1);
        if (plot.kind != DistributionPlotKind::quantile)
            graph.setOption(connectionOption,
                            plot.kind == DistributionPlotKind::cumulative ? 2 : 3);
    }
    graph.addTextObject(plot.title, 12, false, 1);
    graph.setOption(titleOption, -1);
    graph.setOption(legendOption, 0);
}

// The matrix graph of one plot under the parent (null: a graph of its own).
std::unique_ptr<Graph> makePlotGraph(const DistributionPlot &plot, GraphObject *parent)
{
    auto graph = std::make_unique<MatrixGraph>(nullptr, graphTypeXYLineStored, parent);
    std::vector<vstring> names(plot.columns.columnCount());
    names[0] = plot.firstLabel;
    names[1] = plot.secondLabel;
    for (std::size_t i = 0; i < plot.laterLabels.size() && i + 2 < names.size(); ++i)
        names[i + 2] = plot.laterLabels[i];
    graph->fillFromData(plot.columns, names, vstring(), false);
    if (errorPending())
        return nullptr;
    stylePlotGraph(*graph, plot);
    return graph;
}

// A multiple graph of one sub-graph per plot, in order, arranged in a grid of automatic columns.
std::unique_ptr<Graph> makeMultiplePlotGraph(std::span<const DistributionPlot> plots)
{
    auto top = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (const DistributionPlot &plot : plots) {
        std::unique_ptr<Graph> sub = makePlotGraph(plot, top.get());
        if (!sub)
            return nullptr;
        top->appendChild(std::move(sub));
    }
    (void)top->arrangeSubgraphs(-1);
    if (errorPending())
        return nullptr;
    return top;
}

class DistributionGraphs final : public DistributionGraphHook {
public:
    bool hasMultipleGraphs() const override { return true; }
    viewObject *makeDistributionGraph(std::span<const DistributionPlot> plots,
                                      bool multiple) override
    {
        if (errorPending() || plots.empty())
            return nullptr;
        if (multiple)
            return makeMultiplePlotGraph(plots).release();
        return makePlotGraph(plots.front(), nullptr).release();
    }
};

} // namespace

void installDistributionGraphs()
{
    static DistributionGraphs hook;
    installDistributionGraphHook(&hook);
}

} // namespace zolvin
