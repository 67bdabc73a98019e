// resid_graph.cpp: forecast graphs with their band, the lines of residual graphs and the
// multiple residual graph of a group.
#include "graph/resid_graph.h"

#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/line_shade.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <string>

namespace zolvin {

const char *const forecastBandText = "\u00B1 2 S.E.";

namespace {

// A band of exactly this size still passes; only a larger magnitude, of either sign, is refused.
constexpr double largestGraphValue = 1e37;

} // namespace

// Ownership of the new line goes to the graph. The layout is not invalidated here, so a caller
// does that once after its last line, as addResidualLines does.
void addValueLine(Graph &graph, double value, int pattern, double widthPoints)
{
    graph.appendChild(std::make_unique<DrawObj>(&graph, 0, value, value, true,
                                                platform::rgb(0, 0, 0), pattern, widthPoints));
}

void addResidualLines(Graph &graph, double band)
{
    // A missing band drops only the outer pair: a band of 2 gives lines at 2, -2 and 0, NA just
    // the one at 0.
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
    // Series 1 and 2 share colour 1 so that both edges of the band look alike, apart from the
    // forecast in colour 0.
    if (columns.size() > 1) {
        setSeriesColor(0, 0);
        setSeriesColor(1, 1);
        setSeriesColor(2, 1);
    }
    (void)setOption(6, -1);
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
    // Keeps i within walk below: 10 series with 8 subgraphs give m = 8 and the message.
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
        // Graphs past the end of bandValues fall back on the common bandValue: with two entries,
        // the third graph takes it.
        const double band = i < static_cast<int>(bandValues.size())
                                ? bandValues[static_cast<std::size_t>(i)]
                                : bandValue;
        // NA goes through, as addResidualLines handles it. On overflow the earlier subgraphs keep
        // their lines and titles, while this one and the later ones get none.
        if (!isNA(band) && std::fabs(band) > largestGraphValue) {
            setErrorCode(errGraphicsOverflow);
            return;
        }
        addResidualLines(sub, band);
        (void)sub.addTextObject(words.nextToken() + " Residuals", points, false, 1);
    }
}

} // namespace zolvin
