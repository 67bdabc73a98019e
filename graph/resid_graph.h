// resid_graph.h: the graphs of forecasts and residuals: a forecast with its band of two standard
// errors, the lines of residual graphs, and one residual graph per series of a group. The
// residual graphs of an equation are described by the equation layer (equation/residual_graph.h).
#pragma once

#include "graph/multiple_graph.h"

#include <span>
#include <vector>

namespace zolvin {

class sample;
class series_list;

// The band text of a forecast graph: "± 2 S.E.".
extern const char *const forecastBandText;

// A forecast (series 0) with its upper and lower band (series 1 and 2) over
// the sample: two legend entries, the forecast's name and the band text, the
// band lines in one colour, every line patterned.
class ForecastGraph : public SeriesGraph {
public:
    // The columns are indexed by observation of the sample's range.
    ForecastGraph(std::span<const std::vector<double>> columns, const vstring &name,
                  const sample &over, GraphObject *parent);
};

// One residual graph per series of the group (at most 900, the status text
// saying so): legend off, lines at plus and minus the band value (the
// series' own entry of the band values when given) and at zero, titled by
// the next word of the names and " Residuals". A band value above 1e37 in
// magnitude stops with error 822.
class MultipleResidGraph : public MultipleGraph {
public:
    MultipleResidGraph(const series_list &group, const vstring &names,
                       std::span<const double> bandValues, const sample &over, double bandValue);
};

// Adds the residual lines to a graph: black 0.25-point lines of pattern 1 on
// the left axis at plus and minus the band (when it is a number) and a solid
// black 0.5-point line at zero.
void addResidualLines(Graph &graph, double band);
// Adds a black line on the left axis at the value, of the line pattern and width in points.
void addValueLine(Graph &graph, double value, int pattern, double widthPoints);

} // namespace zolvin
