// graph_builder.cpp: the installed graph builder and the recorder that stands in for it.
#include "equation/views/graph_builder.h"

#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/spec/graph_spec.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Chooses which graph builder callers get, and implements the one that draws nothing but copies
// each request into a record in memory. A make call fills a record, appends it and answers its
// index, and that index is the handle the later calls take. Those calls look the record up again
// through graphOf, so a handle of -1 from a failed make turns them into no-ops. Series data is
// copied when the graph is made, so later changes to a series don't reach the record. The pointer
// below is null until a builder is installed.
GraphBuilder *installedBuilder = nullptr;

// Four inches in 1/7200 inch.
constexpr int recordedFrameWidth = 4 * 7200;

} // namespace

// Null for a handle outside 0 .. size - 1, which callers must test. They use the pointer at once
// and don't keep it.
RecordedGraph *GraphRecorder::graphOf(int graph)
{
    if (graph < 0 || graph >= static_cast<int>(graphs_.size()))
        return nullptr;
    return &graphs_[static_cast<std::size_t>(graph)];
}

int GraphRecorder::makeMultipleGraph()
{
    RecordedGraph made;
    made.multiple = true;
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

// Records the whole range from first to last, excluded observations too, so position 0 stands for
// the sample's first observation: a sample of 3 .. 6 gives four values, with observation 5 at
// position 2. A member without a name gets an empty one.
int GraphRecorder::makeLineGraph(std::span<const series *const> members,
                                 std::span<const vstring> names, const sample &smpl, int parent)
{
    RecordedGraph made;
    made.parent = parent;
    made.first = smpl.first();
    made.last = smpl.last();
    for (std::size_t i = 0; i < members.size(); ++i) {
        made.names.push_back(i < names.size() ? names[i] : vstring());
        std::vector<double> values;
        // An empty range with last below first would give a negative count, which the cast to
        // size_t would turn into a huge reservation; max holds it at 0.
        values.reserve(static_cast<std::size_t>(std::max(made.last - made.first + 1, 0)));
        const series *member = members[i];
        // A null member or an observation past the series' end is stored as 0.0, not NA, which
        // keeps the columns equally long.
        for (int obs = made.first; obs <= made.last; ++obs)
            values.push_back(member && obs < member->length() ? member->storage()[obs] : 0.0);
        made.values.push_back(std::move(values));
    }
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

int GraphRecorder::makeMultipleResidGraph(const series_list &group, const vstring &names,
                                          std::span<const double> bands, const sample &smpl)
{
    RecordedGraph made;
    made.multiple = true;
    made.residual = true;
    made.first = smpl.first();
    made.last = smpl.last();
    command words(names);
    for (int i = 0; i < group.count(); ++i) {
        // A member that isn't a series gives null here; it still gets its name, a title and a
        // column of zeros, so the three lists stay in step with the group.
        const auto *member = dynamic_cast<const series *>(group.getMember(i));
        made.names.push_back(group.getMemberText(i));
        std::vector<double> values;
        for (int obs = made.first; obs <= made.last; ++obs)
            values.push_back(member && obs < member->length() ? member->storage()[obs] : 0.0);
        made.values.push_back(std::move(values));
        // One token is taken per member, so names must follow the group's order: a token Y gives
        // "Y Residuals".
        made.titles.emplace_back(words.nextToken() + " Residuals", 0.0);
    }
    // The span doesn't own its numbers, so they are copied for the record to outlive the caller's
    // array.
    made.bands.assign(bands.begin(), bands.end());
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

namespace {

// The values of the series at the sample's included observations.
std::vector<double> includedValues(const series &values, const sample &smpl)
{
    // Rows are packed: a sample of 2 .. 5 with 3 excluded gives three rows, for 2, 4 and 5, so a
    // row number is not an observation offset. Columns built with the same sample still match row
    // by row.
    std::vector<double> column;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
        if (smpl.isIncluded(obs))
            column.push_back(obs < values.length() ? values.storage()[obs] : naValue);
    return column;
}

// The left axis of a recorded graph fixed to -bound .. bound for a number above 0; false with
// error 822 beyond 1e37.
bool recordBound(RecordedGraph &made, double bound)
{
    // NA means no fixed range was asked for, which counts as success. Zero or a negative number
    // within the limit also succeeds and leaves the axis as it was.
    if (isNA(bound))
        return true;
    if (std::fabs(bound) > 1e37) {
        setErrorCode(errGraphicsOverflow);
        return false;
    }
    if (bound > 0) {
        made.axes[0].rangeMode = 3;
        made.axes[0].low = -bound;
        made.axes[0].high = bound;
    }
    return true;
}

} // namespace

// With ses the record holds three columns, the values and the limits two standard errors below and
// above: 1.5 with an error of 0.25 gives 1.0 and 2.0. The bound is used only without ses.
int GraphRecorder::makeSeriesSEGraph(const sample &smpl, const series &values, const series *ses,
                                     double bound, int parent)
{
    RecordedGraph made;
    made.parent = parent;
    made.first = smpl.first();
    made.last = smpl.last();
    made.dataMatrix.push_back(includedValues(values, smpl));
    made.styles.resize(ses ? 3 : 1);
    made.styles[0].colorEntry = 0;
    if (ses) {
        const std::vector<double> se = includedValues(*ses, smpl);
        std::vector<double> lower, upper;
        for (std::size_t row = 0; row < se.size(); ++row) {
            const double value = made.dataMatrix[0][row];
            // The NA test is on the computed limit, so each side is decided separately and stored
            // as naValue when it fails.
            lower.push_back(isNA(value - 2 * se[row]) ? naValue : value - 2 * se[row]);
            upper.push_back(isNA(value + 2 * se[row]) ? naValue : value + 2 * se[row]);
        }
        made.dataMatrix.push_back(std::move(lower));
        made.dataMatrix.push_back(std::move(upper));
        made.legends.emplace_back(1, vstring("\u00B1 2 S.E."));
        // Both limits share one colour entry, which lets the single legend text at index 1 serve
        // for the pair.
        made.styles[1].colorEntry = made.styles[2].colorEntry = 1;
    } else if (!recordBound(made, bound)) {
        // Returning before the push leaves no half-built graph behind; the error is already set by
        // recordBound.
        return -1;
    }
    made.options.emplace_back(6, -1);
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

int GraphRecorder::makeActFitResidGraph(const sample &smpl, const series &actual,
                                        const series &predicted, const series &residual,
                                        double bound, int parent)
{
    RecordedGraph made;
    made.parent = parent;
    made.first = smpl.first();
    made.last = smpl.last();
    // This column order, residual, actual, predicted, fixes the indexes used by the styles and
    // legends below.
    made.dataMatrix = {includedValues(residual, smpl), includedValues(actual, smpl),
                       includedValues(predicted, smpl)};
    made.styles.resize(3);
    for (int i = 0; i < 3; ++i)
        made.styles[static_cast<std::size_t>(i)].colorEntry = i;
    // Actual and predicted go to the right axis, so the zero line and the symmetric bound set on
    // axis 0 apply to the residuals alone.
    made.styles[1].rightAxis = made.styles[2].rightAxis = true;
    made.dualScaleCrossing = 0;
    made.legends = {
        {0, vstring("Std. Residuals")}, {1, vstring("Actual")}, {2, vstring("Predicted")}};
    made.axes[0].zeroLine = true;
    if (!recordBound(made, bound))
        return -1;
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

void GraphRecorder::addTitle(int graph, const vstring &text, double points)
{
    if (RecordedGraph *g = graphOf(graph))
        g->titles.emplace_back(text, points);
}

void GraphRecorder::setOption(int graph, int code, int value)
{
    if (RecordedGraph *g = graphOf(graph))
        g->options.emplace_back(code, value);
}

void GraphRecorder::setLegendText(int graph, int index, const vstring &text)
{
    if (RecordedGraph *g = graphOf(graph))
        g->legends.emplace_back(index, text);
}

// The handle is ignored: the answer is 28800 (4 * 7200) even for an invalid graph, so positions
// worked out from it don't vary.
int GraphRecorder::frameWidth(int)
{
    return recordedFrameWidth;
}

void GraphRecorder::addTextAt(int graph, const vstring &text, int x, int y, int points,
                              int frameStyle, int justification)
{
    if (RecordedGraph *g = graphOf(graph))
        g->texts.push_back({text, x, y, points, frameStyle, justification});
}

void GraphRecorder::alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing)
{
    if (RecordedGraph *g = graphOf(graph)) {
        g->alignedColumns = columns;
        g->alignedX = xSpacing;
        g->alignedY = ySpacing;
    }
}

int GraphRecorder::makeValuesGraph(std::span<const std::vector<double>> columns,
                                   std::span<const vstring> names, int graphType, int parent)
{
    RecordedGraph made;
    made.parent = parent;
    made.graphType = graphType;
    made.first = 0;
    // The range comes from the first column alone: five rows give 0 .. 4, and no columns give 0 ..
    // -1, an empty range. Other columns are copied at their own length.
    made.last = columns.empty() ? -1 : static_cast<int>(columns.front().size()) - 1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        made.names.push_back(i < names.size() ? names[i] : vstring());
        made.values.push_back(columns[i]);
    }
    graphs_.push_back(std::move(made));
    return static_cast<int>(graphs_.size()) - 1;
}

// Marks the record as finished and answers null, since a recorder has no view to show; callers
// must not take that null for an error.
std::unique_ptr<viewObject> GraphRecorder::finishGraph(int graph)
{
    if (RecordedGraph *g = graphOf(graph))
        g->finished = true;
    return nullptr;
}

RecordedGraph::SeriesStyle *GraphRecorder::styleOf(int graph, int index)
{
    RecordedGraph *g = graphOf(graph);
    if (!g || index < 0)
        return nullptr;
    // Styles grow on demand: index 2 on an empty list makes three entries, with 0 and 1 left at
    // their defaults. The negative test above must come first, as the cast would turn -1 into a
    // huge size.
    if (g->styles.size() <= static_cast<std::size_t>(index))
        g->styles.resize(static_cast<std::size_t>(index) + 1);
    return &g->styles[static_cast<std::size_t>(index)];
}

RecordedGraph::Axis *GraphRecorder::axisOf(int graph, int axis)
{
    RecordedGraph *g = graphOf(graph);
    // Only axes 0 and 1 exist in a record; another number gives null and the axis setters then do
    // nothing.
    return g && (axis == 0 || axis == 1) ? &g->axes[axis] : nullptr;
}

// Sets the colour entry only; the colour given to setSeriesStyle is a separate field, and neither
// call clears the other.
void GraphRecorder::setSeriesColor(int graph, int index, int entry)
{
    if (RecordedGraph::SeriesStyle *style = styleOf(graph, index))
        style->colorEntry = entry;
}

void GraphRecorder::setSeriesStyle(int graph, int index, int colour, int linePattern, double width,
                                   int symbol)
{
    if (RecordedGraph::SeriesStyle *style = styleOf(graph, index)) {
        style->colour = colour;
        style->linePattern = linePattern;
        style->width = width;
        style->symbol = symbol;
    }
}

void GraphRecorder::setRightAxis(int graph, int index, bool right)
{
    if (RecordedGraph::SeriesStyle *style = styleOf(graph, index))
        style->rightAxis = right;
}

void GraphRecorder::setAxisScale(int graph, int axis, int scale, bool invert)
{
    if (RecordedGraph::Axis *a = axisOf(graph, axis)) {
        a->scale = scale;
        a->invert = invert;
    }
}

void GraphRecorder::setAxisZeroLine(int graph, int axis, bool on)
{
    if (RecordedGraph::Axis *a = axisOf(graph, axis))
        a->zeroLine = on;
}

void GraphRecorder::setAxisRange(int graph, int axis, int mode, double low, double high)
{
    if (RecordedGraph::Axis *a = axisOf(graph, axis)) {
        a->rangeMode = mode;
        a->low = low;
        a->high = high;
    }
}

void GraphRecorder::setDualScaleCrossing(int graph, bool on)
{
    if (RecordedGraph *g = graphOf(graph))
        g->dualScaleCrossing = on ? 1 : 0;
}

void GraphRecorder::setFrameSize(int graph, double width, double height)
{
    if (RecordedGraph *g = graphOf(graph)) {
        g->frameWidthInches = width;
        g->frameHeightInches = height;
    }
}

void GraphRecorder::setGraphType(int graph, int type)
{
    if (RecordedGraph *g = graphOf(graph))
        g->graphType = type;
}

void GraphRecorder::arrangeSubgraphs(int graph, int columns)
{
    if (RecordedGraph *g = graphOf(graph))
        g->arrangedColumns = columns;
}

void GraphRecorder::addValueLine(int graph, int axis, double value, int colour, int linePattern,
                                 double width)
{
    if (RecordedGraph *g = graphOf(graph))
        g->valueLines.push_back({axis, value, colour, linePattern, width});
}

// One recorder serves the whole program, made on the first call, so its records and handle numbers
// are shared by all who use it.
GraphRecorder &graphRecorder()
{
    static GraphRecorder recorder;
    return recorder;
}

// An installed builder wins, then the one offered by the graph spec hook, and the recorder is the
// fallback, so a reference is always returned. The choice is made afresh on each call; a handle
// belongs to the builder that made it and must not be used with another.
GraphBuilder &graphBuilder()
{
    if (installedBuilder)
        return *installedBuilder;
    if (GraphBuilder *layers = graphSpecHook().builder())
        return *layers;
    return graphRecorder();
}

// The pointer is kept without taking ownership, so the builder must live until it is replaced.
// Passing null removes it and restores the fallback order.
void installGraphBuilder(GraphBuilder *builder)
{
    installedBuilder = builder;
}

} // namespace zolvin
