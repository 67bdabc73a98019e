// distribution_plots.h: QQPLOT and CDFPLOT, the quantile-quantile, cumulative distribution,
// survivor and quantile plots of series and groups: their options, the plotted columns and the
// hook through which the graph layer draws them.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/matrix.h"

#include <span>
#include <string>
#include <vector>

namespace zolvin {

struct GraphSpec;
class series;
class series_list;
class viewObject;
struct QuantileMethodOptions;

// The theoretical distributions of a QQ plot, by their codes in the quantile operations.
enum QQDistributionCode : int {
    qqNormal = 0,
    qqUniform = 1,
    qqExponential = 2,
    qqExtremeValue = 3,
    qqLogistic = 4,
};

// "Normal", "Uniform", "Exponential", "Extreme Value" or "Logistic".
const char *qqDistributionName(int distribution);

// The options of QQPLOT as its dialog "QQPLOT" transfers them (flags 1 on, 0 off).
struct QQPlotOptions {
    int normal = 1;
    int uniform = 0;
    int exponential = 0;
    int logistic = 0;
    int extremeValue = 0;
    int seriesOrGroup = 0; // plot against the quantiles of the series named in `names`
    std::string names;     // at most 2047 characters

    // The defaults, then the option words (at most 20): S=names with a value (the list,
    // distribution flags off), N, U, E, L, X (one distribution; the list flag kept). When a
    // dialog may be shown, "QQPLOT" opens until `check` passes (Cancel: error 999); the
    // record is checked once more, a failure giving error 80 "Qqplot options may be
    // invalid.". False with the error set.
    bool parse(QuantileMethodOptions &method, std::span<const vstring> options);
    // False while an error is pending, or with the list flag on and no names (the reason
    // "Please enter a list of series/groups" on the status line).
    bool check() const;
    // The distribution code the flags choose.
    int distributionCode() const;
};

// The options of CDFPLOT as its dialog "DISTPLOT" transfers them.
struct DistPlotOptions {
    int cdf = 1;
    int survivor = 0;
    int quantile = 0;
    int all = 0;
    int standardErrors = 1;
    std::string matrixName; // at most 63 characters, as typed

    // The defaults, then the option words (at most 20): O=name, C, S, Q, A, N (each letter
    // word exactly one character, either case). When a dialog may be shown, "DISTPLOT" opens
    // over the record (Cancel: error 999). False with the error set.
    bool parse(QuantileMethodOptions &method, std::span<const vstring> options);
    // "C", "S", "Q" or "A" by the first flag set, then ",N" without standard errors.
    std::string optionText() const;
};

// What one plot of a distribution view shows.
// A density is the kernel density view's line of the grid (column 0) against one density
// column, or three for a bracket of bandwidths. A scatter with fit is X (column 0) against Y
// (column 1) as symbols and the fitted values (columns 2 onward) as lines, in ascending X.
enum class DistributionPlotKind {
    quantileQuantile,
    cumulative,
    survivor,
    quantile,
    density,
    scatterWithFit
};

// One plot, as the graph layer draws it: the columns (2, or 4 with bands) of n rows, the
// legend texts of the first two (and of any later columns), the title (empty for a QQ plot).
struct DistributionPlot {
    DistributionPlotKind kind = DistributionPlotKind::quantileQuantile;
    Matrix columns;
    vstring firstLabel;
    vstring secondLabel;
    std::vector<vstring> laterLabels; // the legend texts of columns 2 onward
    vstring title;

    bool hasBands() const { return columns.columnCount() == 4; }
};

// The description of one plot's graph: a stored XY line of plain values, the plot's labels
// as legend texts, its title, axis limits and series styles (the bands in one colour).
void describeDistributionPlot(const DistributionPlot &plot, GraphSpec &spec);
// The graph of the plots, made by the graph layer: with multiple, one sub-graph per plot in
// order, arranged in a grid; else the one plot's graph. Null with the error set.
viewObject *makeDistributionGraph(std::span<const DistributionPlot> plots, bool multiple);

// --- The plotted columns ---
// The QQ plot of values against a distribution: column 0 the values in ascending order,
// column 1 the distribution's quantile at the plotting position of each value's rank by the
// method (tied values share the highest rank of their group). Errors of the quantile
// functions end it: 60 for the exponential or extreme value quantile at position 1; the
// normal quantile there is NA. False with the error set; the values must not be empty.
[[nodiscard]] bool theoreticalQQColumns(std::span<const double> values, int method,
                                        int distribution, Matrix &result);
// The QQ plot of two samples: m = the smaller size; column k holds the sample quantiles of
// the k-th sample at the m levels (i - c)/(m + a) of the method. Neither may be empty.
[[nodiscard]] bool empiricalQQColumns(std::span<const double> first, std::span<const double> second,
                                      int method, Matrix &result);
// The plotting positions P of the values sorted ascending (each value's highest rank of its
// ties, by the method), one per value, and the sorted values.
[[nodiscard]] bool sortedPlottingPositions(std::span<const double> values, int method,
                                           std::vector<double> &sorted,
                                           std::vector<double> &positions);
// The columns of one cumulative distribution, survivor or quantile plot of the sorted
// values with their positions: 2 columns, or 4 with the 95% bands (the busy-time pump every
// 250 rows; a user break ends it). False with the error set.
[[nodiscard]] bool distributionPlotColumns(std::span<const double> sorted,
                                           std::span<const double> positions,
                                           DistributionPlotKind kind, bool bands, Matrix &result);

// --- The views ---
// QQPLOT of a series: the series as a one-member group.
viewObject *seriesQQPlotView(series &source, std::span<const vstring> options);
// QQPLOT of a group: one plot per member against the theoretical distribution, or per pair
// of a member and a member of the S= list. Null with the error set, or without one for an
// empty group. 950 naming the graph or the multiple graph when the graph layer cannot
// draw the result, before anything is computed.
viewObject *groupQQPlotView(series_list &group, std::span<const vstring> options);
// CDFPLOT of a series: the series as a one-member group, its name on the label line.
viewObject *seriesDistributionPlotView(series &source, std::span<const vstring> options);
// CDFPLOT of a group: per member one plot, or three with A; the plotted columns saved as a
// matrix with O=. The naming errors of the matrix (83 for an object of another type) stay
// pending while the graph is returned.
viewObject *distributionPlotView(series_list &group, std::span<const vstring> options,
                                 const vstring &name);

// Fills the series and group view slots of QQPLOT and CDFPLOT and registers the dialogs.
void installDistributionPlotViews();

} // namespace zolvin
