// ss_graphs.cpp: the band graphs of state-space results.
#include "graph/ss_graphs.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <cmath>
#include <vector>

namespace zolvin {

// Builds two kinds of line graph from state-space results. Both constructors take the same path:
// the base makes the graph, fillFromColumns hands over the columns and names, colours and axes are
// set by series index, and the attributes are synchronised last. A pending error ends either
// constructor early and leaves the graph partly built, so a caller has to look at the error state
// before using it.
const char *const resultBandText = "\u00B1 2 S.E.";

namespace {

// The limit itself still passes: 1e37 is accepted, 1.1e37 is not.
constexpr double largestBandBound = 1e37;

// The left axis fixed to -bound .. bound when the bound is a number above 0.
void fixLeftAxis(Graph &graph, double bound)
{
    // The check comes first because it also raises the overflow error, even for a large negative
    // bound. An NA, zero or negative bound leaves the range alone; 2.5 gives -2.5 to 2.5.
    if (checkGraphValue(bound) && bound > 0)
        graph.setAxisRange(0, 3, -bound, bound);
}

} // namespace

bool checkGraphValue(double value)
{
    // NA counts as no bound, not as a failure, so no error is set.
    if (isNA(value))
        return false;
    if (std::fabs(value) > largestBandBound) {
        setErrorCode(errGraphicsOverflow);
        return false;
    }
    return true;
}

SeriesSEGraph::SeriesSEGraph(const sample &over, std::span<const double> values,
                             std::span<const double> ses, double bound, GraphObject *parent)
    : SeriesGraph(graphTypeLine, parent, nullptr)
{
    if (errorPending())
        return;
    std::vector<std::span<const double>> columns{values};
    std::vector<double> lower, upper;
    if (!ses.empty()) {
        // Both bands start as NA at full length, so observations past the end of a shorter ses
        // have no band.
        lower.assign(values.size(), naValue);
        upper.assign(values.size(), naValue);
        for (std::size_t obs = 0; obs < values.size() && obs < ses.size(); ++obs) {
            const double low = values[obs] - 2.0 * ses[obs];
            const double high = values[obs] + 2.0 * ses[obs];
            // A value of 10 with a standard error of 1.5 gives 7 and 13.
            lower[obs] = isNA(low) ? naValue : low;
            upper[obs] = isNA(high) ? naValue : high;
        }
        // The spans point into lower and upper, which must not be resized after this.
        columns.emplace_back(lower);
        columns.emplace_back(upper);
    }
    const vstring names[3] = {vstring(), vstring(resultBandText), vstring()};
    fillFromColumns(over, std::span<const std::span<const double>>(columns), names);
    setSeriesColor(0, 0);
    if (!ses.empty()) {
        setSeriesColor(1, 1);
        setSeriesColor(2, 1);
    } else {
        fixLeftAxis(*this, bound);
    }
    if (errorPending())
        return;
    (void)setOption(6, -1);
    syncAttributes(false);
    laidOut = 0;
}

SSActFitResidGraph::SSActFitResidGraph(const sample &over, std::span<const double> actual,
                                       std::span<const double> predicted,
                                       std::span<const double> residual, double bound,
                                       GraphObject *parent)
    : SeriesGraph(graphTypeLine, parent, nullptr)
{
    if (errorPending())
        return;
    const std::span<const double> columns[] = {residual, actual, predicted};
    const vstring names[] = {vstring("Std. Residuals"), vstring("Actual"), vstring("Predicted")};
    fillFromColumns(over, std::span<const std::span<const double>>(columns), names);
    // Actual and predicted move to the right axis; the residual stays on the left, where the zero
    // line and the bound apply.
    for (int i = 1; i <= 2; ++i)
        if (GrSeriesAttr *entry = attributes().seriesEntry(i, true))
            entry->axisRequested = entry->axisInUse = 1;
    attributes().dualScaleCrossing = 0;
    for (int i = 0; i < 3; ++i)
        setSeriesColor(i, i);
    setAxisZeroLine(0, true);
    fixLeftAxis(*this, bound);
    if (errorPending())
        return;
    syncAttributes(false);
    laidOut = 0;
}

} // namespace zolvin
