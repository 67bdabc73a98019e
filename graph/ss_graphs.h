// ss_graphs.h: the band graphs of state-space results: a result with its band of two standard
// errors, and the actual, predicted and standardized residual of a signal.
#pragma once

#include "graph/series_graph.h"

#include <span>
#include <vector>

namespace zolvin {

class sample;

// The legend text of a result's band: "± 2 S.E.".
extern const char *const resultBandText;

// A line graph of one result over a sample, alone or with its band: series 1 = value - 2 SE and
// series 2 = value + 2 SE (the factor 2 whatever the bound), legend "± 2 S.E." and colour 1 for
// both. Without a band a bound above 0 fixes the left axis to -bound .. bound. Option 6 is -1.
// Error 822 for a bound beyond 1e37 in magnitude.
class SeriesSEGraph : public SeriesGraph {
public:
    // The columns are indexed by observation of the workfile; ses empty for no band.
    SeriesSEGraph(const sample &over, std::span<const double> values, std::span<const double> ses,
                  double bound, GraphObject *parent);
};

// Standardized residual (left axis, zero line, -bound .. bound), actual and predicted (right
// axis) of one signal over a sample; colours 0, 1, 2; no dual-scale crossing.
class SSActFitResidGraph : public SeriesGraph {
public:
    SSActFitResidGraph(const sample &over, std::span<const double> actual,
                       std::span<const double> predicted, std::span<const double> residual,
                       double bound, GraphObject *parent);
};

// Whether the bound is a plottable number: false for NA; error 822 (and false) beyond 1e37.
bool checkGraphValue(double value);

} // namespace zolvin
