// multiple_graph.cpp: multiple graphs from the columns of a matrix, the series of a group or a
// list of frozen graphs, and the arrangement of their sub-graphs in a grid.
#include "graph/multiple_graph.h"

#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/graph_device.h"
#include "numeric/matrix/vmatrix.h"
#include "series/series_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// Fills a multiple graph with sub-graphs, one per column, series or pair, and places them in a
// grid. The two MultipleGraph constructors and mergeGraphs append the children first and then call
// arrangeSubgraphs, which takes a column count from subgraphColumns, works out the gaps and hands
// both to alignSubgraphs to set each x and y; scatterMatrixView calls alignSubgraphs with gaps of
// its own. arrangementValues is the state they share: columns, the two gaps and the sub-graph
// count, in that order.
constexpr float unsetArrangement = 1e-37f; // an arrangement value never set

// Whether the type plots one series against another.
bool isXYType(int type)
{
    return type == graphTypeXYLineStored || type == graphTypeXYLine || type == graphTypeScatter;
}

// Columns of doubles seen as a matrix (the work matrix of a sub-graph).
class ColumnsMatrix final : public vmatrix {
public:
    ColumnsMatrix(std::vector<std::vector<double>> columns, std::vector<vstring> labels)
        : columns_(std::move(columns)), labels_(std::move(labels))
    {
    }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    int rowCount() const override
    {
        // The first column speaks for all, so the columns must have equal lengths; elementAddress
        // checks a row only against this count.
        return columns_.empty() ? 0 : static_cast<int>(columns_.front().size());
    }
    vstring columnLabel(int column) const override
    {
        return labels_[static_cast<std::size_t>(column)];
    }
    double *elementAddress(int column, int row) const override
    {
        if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
            return nullptr;
        return const_cast<double *>(
            &columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]);
    }

private:
    std::vector<std::vector<double>> columns_;
    std::vector<vstring> labels_;
};

// Column c of the data; a symmetric matrix answers its full columns through
// its element addresses.
std::vector<double> columnOf(const vmatrix &data, int column)
{
    std::vector<double> values(static_cast<std::size_t>(std::max(data.rowCount(), 0)));
    for (int row = 0; row < data.rowCount(); ++row)
        values[static_cast<std::size_t>(row)] = elementValue(data, column, row);
    return values;
}

// "C" followed by the 1-based column number.
vstring columnName(int column)
{
    return vstring("C") + vstring(std::to_string(column + 1).c_str());
}

// Legend off and the name as a title above the sub-graph.
void addSubgraphTitle(Graph &graph, const vstring &name, double points)
{
    (void)graph.setOption(13, 0);
    (void)graph.addTextObject(name, points, false, 1);
}

} // namespace

double subgraphTitlePoints(int count)
{
    return count < 2 ? 14 : 16;
}

MultipleGraph::MultipleGraph(const vmatrix &data, int graphType, bool titles)
    : Graph(graphTypeMultiple, nullptr, nullptr)
{
    const int n = data.columnCount();
    if (errorPending())
        return;
    const double points = subgraphTitlePoints(n);
    if (isXYType(graphType) && n > 1) {
        // Column 0 is the x of each sub-graph, so four columns give three sub-graphs. A single
        // column takes the other branch and keeps its type.
        const std::vector<double> x = columnOf(data, 0);
        for (int c = 1; c < n && !errorPending(); ++c) {
            ColumnsMatrix work({x, columnOf(data, c)}, {vstring("C1"), columnName(c)});
            appendChild(std::make_unique<MatrixGraph>(&work, graphType, this));
        }
    } else {
        for (int j = 0; j < n && !errorPending(); ++j) {
            ColumnsMatrix work({columnOf(data, j)}, {columnName(j)});
            auto sub = std::make_unique<MatrixGraph>(&work, graphType, this);
            if (titles)
                addSubgraphTitle(*sub, columnName(j), points);
            else if (n > 1)
                sub->attributes().seriesEntry(0, true)->legendText = columnName(j);
            appendChild(std::move(sub));
        }
    }
    if (graphType == graphTypeBarAlias)
        syncAttributes(true);
    (void)arrangeSubgraphs(-1);
}

MultipleGraph::MultipleGraph(const series_list &group, int graphType, GrAttributes *saved,
                             const sample &over, bool titles)
    : Graph(graphTypeMultiple, nullptr, saved)
{
    const int n = std::min(group.count(), maxSubgraphs);
    const double points = subgraphTitlePoints(n);
    int type = graphType;
    int start = 0;
    const bool xy = isXYType(type);
    // Series 0 is x: with four series the members are 0 and 1, 0 and 2, 0 and 3. A lone series has
    // nothing to be plotted against and becomes a line graph.
    if (xy && n > 1)
        start = 1;
    else if (xy)
        type = graphTypeLine;
    for (int i = start; i < n && !errorPending(); ++i) {
        std::vector<int> members;
        if (xy && n > 1)
            members.push_back(0);
        members.push_back(i);
        auto sub = std::make_unique<SeriesGraph>(type, this, nullptr);
        sub->fillFromMembers(group, members, over);
        if (!(xy && n > 1)) {
            sub->attributes().setGraphType(type);
            if (titles)
                addSubgraphTitle(*sub, group.getMemberText(i), points);
        }
        appendChild(std::move(sub));
    }
    if (graphType == graphTypeBarAlias)
        syncAttributes(true);
    (void)arrangeSubgraphs(-1);
}

DynamicMultipleGraph::DynamicMultipleGraph(series_list &group, int graphType, GrAttributes *saved,
                                           const sample &over)
    : MultipleGraph(group, graphType, saved, over, false), group_(&group)
{
    (void)attachViewToGroup(*this, group);
}

DynamicMultipleGraph::~DynamicMultipleGraph()
{
    stopFollowing();
}

void DynamicMultipleGraph::stopFollowing()
{
    if (!group_)
        return;
    // The view is cleared only if it is still this graph, so another one set since is left alone.
    // Clearing group_ below makes a second call, such as the destructor's, return at once.
    if (dependencySpec *spec = group_->dependency(); spec && spec->currentView() == this)
        spec->setCurrentView(nullptr);
    group_ = nullptr;
}

std::unique_ptr<Graph> scatterMatrixView(const series_list &group, const sample &over)
{
    constexpr int mostMembers = 30;
    constexpr double linePoints = 0.75;
    constexpr int hiddenTicks = 3;
    if (errorPending())
        return nullptr;
    const int m = std::min(group.count(), mostMembers);
    if (m <= 1) {
        setErrorCode(errTooFewSeries);
        return nullptr;
    }
    auto matrix = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (int r = 0; r < m && !errorPending(); ++r)
        for (int c = 0; c < m && !errorPending(); ++c) {
            // Member c across, member r up.
            const int members[2] = {c, r};
            auto sub = std::make_unique<SeriesGraph>(graphTypeScatter, matrix.get(), nullptr);
            sub->fillFromMembers(group, members, over);
            // The break leaves only the inner loop; the outer one ends on its own test of the
            // pending error. The failed sub-graph is not appended, and what was built before it is
            // still returned, unaligned, as alignSubgraphs does nothing while an error is pending.
            if (errorPending())
                break;
            sub->setSeriesStyle(1, platform::Colour(255), 0, linePoints, 0x80);
            sub->setSeriesStyle(0, defaultSeriesColor(0), 0x80, linePoints, 0);
            (void)sub->setOption(14, 0);
            sub->attributes().frameSize = 3; // 3 by 3 inches
            // Only the first column keeps the labels of axis 0 and the legend text of member r,
            // only the last row those of axis 2 and member c. With three members the cell c = 1, r
            // = 1 shows neither, and c = 0, r = 2 shows both.
            if (c != 0) {
                sub->setAxisTicks(0, hiddenTicks);
                sub->setAxisLabels(0, false);
                sub->attributes().seriesEntry(1, true)->legendText = vstring();
            }
            if (r != m - 1) {
                sub->setAxisTicks(2, hiddenTicks);
                sub->setAxisLabels(2, false);
                sub->attributes().seriesEntry(0, true)->legendText = vstring();
            }
            matrix->appendChild(std::move(sub));
        }
    matrix->alignSubgraphs(-1, 35, 35);
    return matrix;
}

int rebuiltSubgraphType(const GrAttributes *saved)
{
    const auto singleKind = [](int type) {
        return type != 0 && type != graphTypeMultiple && type != graphTypeDefaults &&
               type != graphTypeBarAlias;
    };
    if (!saved)
        return graphTypeLine;
    // The attributes chained after the saved ones are asked first, the saved type itself second;
    // if singleKind refuses both, the result is a line graph.
    if (const GrAttributes *first = saved->next(); first && singleKind(first->graphType))
        return first->graphType;
    return singleKind(saved->graphType) ? saved->graphType : graphTypeLine;
}

std::unique_ptr<Graph> mergeGraphs(std::span<nobject *const> objects)
{
    auto merged = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
    for (nobject *object : objects) {
        auto *graph = object ? dynamic_cast<Graph *>(object) : nullptr;
        // The first object that is no graph ends the merge: the caller gets the error and the
        // clones made so far, not arranged, but never null.
        if (!graph || object->typeCode() != typeGraph) {
            setErrorCode(errMixedObjectTypes);
            return merged;
        }
        for (Graph *sub : graph->subgraphs())
            merged->appendChild(sub->clone(merged.get()));
    }
    (void)merged->arrangeSubgraphs(-1);
    return merged;
}

int Graph::subgraphColumns(int count)
{
    if (count < 1)
        count += static_cast<int>(subgraphs().size());
    const float storedCount = arrangementValues[3];
    const float storedColumns = arrangementValues[0];
    const bool unset = storedCount == unsetArrangement || isNA(storedCount);
    int columns = static_cast<int>(storedColumns);
    // The stored columns hold only for the count they were stored with, and only within 1 to that
    // count, so a graph that has gained or lost sub-graphs gets a new grid.
    if (unset || static_cast<int>(storedCount) != count || storedColumns < 1 ||
        storedColumns > storedCount) {
        // Above 9 this is the smallest column number whose square holds them all: 16 gives
        // floor(3.87) + 1 = 4 and 17 gives 4 + 1 = 5. Without the - 1 under the root, 16 would
        // give 5.
        if (count <= 3)
            columns = 1;
        else if (count <= 6)
            columns = 2;
        else if (count <= 9)
            columns = 3;
        else
            columns = static_cast<int>(std::floor(std::sqrt(count - 1.0))) + 1;
        arrangementValues[0] = static_cast<float>(columns);
        arrangementValues[3] = static_cast<float>(count);
    }
    const double points = count < 3 ? 12 : count < 10 ? 14 : count < 26 ? 16 : 20;
    attributes().textFont.height = static_cast<std::int32_t>(-100 * points);
    return columns;
}

int Graph::arrangeSubgraphs(int columns)
{
    if (!isMultiple())
        return attributes().graphType;
    syncAttributes(false);
    // Called even when columns is given, as it also sets the text font for the number of
    // sub-graphs.
    int c = subgraphColumns(0);
    if (columns > 0)
        c = columns;
    int gapX = 75, gapY = 75;
    // The measured mode: the extent of every laid-out sub-graph's tree beyond its frame.
    bool measured = true;
    int smallestLeft = 0, smallestTop = 0, largestRight = 0, largestBottom = 0;
    bool anyLeft = false, anyTop = false;
    std::vector<Graph *> walk = subgraphs();
    int col = 0, row = 0;
    for (Graph *sub : walk) {
        // One sub-graph lower than its own frame, so not laid out yet, ends the measuring for all:
        // the gaps then come from the estimates gathered here.
        if (sub->height < sub->frameHeight()) {
            measured = false;
            const int users = sub->childCount() > 6 ? 1 : 0;
            const int legend = sub->attributes().legendShown ? 1 : 0;
            // User objects with a legend give 85 + 15 + 25 = 125; neither gives 85 - 10 = 75.
            gapY = std::max(gapY, 85 + 15 * users + 25 * users * legend - 10 * (1 - legend));
            if (sub->attributes().labelBothAxes || sub->hasDualAxes())
                gapX = std::max(gapX, 100);
        } else if (measured) {
            sub->x = sub->y = 0;
            int left = 0, top = 0, right = 0, bottom = 0;
            measureTree(*sub, left, top, right, bottom);
            // Room above matters only where a row lies above, and room at the left only after the
            // first column. The flags let the first extent replace the starting 0, which would
            // otherwise win over a positive one.
            if (row > 0) {
                smallestTop = anyTop ? std::min(smallestTop, top) : top;
                anyTop = true;
            }
            if (col > 0) {
                smallestLeft = anyLeft ? std::min(smallestLeft, left) : left;
                anyLeft = true;
            }
            largestBottom = std::max(largestBottom, bottom - sub->frameHeight());
            largestRight = std::max(largestRight, right - sub->frameWidth());
        }
        if (++col == c) {
            col = 0;
            ++row;
        }
    }
    if (measured && !walk.empty()) {
        // Neighbours need the overhang right of one plus that left of the other, and smallestLeft
        // is negative when something sticks out there: 3600 and -1800 give 5400 / 72 = 75.
        gapX = (largestRight - smallestLeft) / 72;
        gapY = (largestBottom - smallestTop) / 72;
    }
    // Adds 50 and cuts down to a multiple of ten: 75 becomes 120.
    gapX = 10 * ((gapX + 50) / 10);
    gapY = 10 * ((gapY + 50) / 10);
    alignSubgraphs(c, gapX, gapY);
    return 0;
}

void Graph::alignSubgraphs(int columns, int horizontal, int vertical)
{
    if (!isMultiple() || errorPending())
        return;
    if (columns <= 0)
        columns = subgraphColumns(-1);
    int widest = 0, highest = 0;
    const std::vector<Graph *> walk = subgraphs();
    for (Graph *sub : walk) {
        // All cells share the largest width and height, so that rows and columns stay in line when
        // sub-graphs differ in size.
        widest = std::max(widest, sub->frameWidth());
        highest = std::max(highest, sub->frameHeight());
    }
    invalidateLayout();
    columns = std::max(columns, 1);
    if (horizontal < -4)
        horizontal = -5;
    if (vertical < -4)
        vertical = -5;
    // Scaled by 72 and brought to a multiple of 50: 35 gives 2560 / 50 = 51, so 2550. Division
    // cuts towards zero, so the lowest gap, -5, gives -320 / 50 = -6, so -300.
    const int gh = 50 * ((72 * horizontal + 40) / 50);
    const int gv = 50 * ((72 * vertical + 40) / 50);
    for (std::size_t k = 0; k < walk.size(); ++k) {
        // Filled row by row: with three columns, sub-graph 5 goes to column 2 of row 1, all
        // counted from 0.
        const int col = static_cast<int>(k) % columns;
        const int row = static_cast<int>(k) / columns;
        walk[k]->x = col * (widest + gh);
        walk[k]->y = row * (highest + gv);
    }
    arrangementValues[0] = static_cast<float>(columns);
    arrangementValues[1] = static_cast<float>(gh / 7200.0);
    arrangementValues[2] = static_cast<float>(gv / 7200.0);
    // Storing the real count beside the columns lets a later subgraphColumns call keep a column
    // number the caller chose.
    arrangementValues[3] = static_cast<float>(walk.size());
}

} // namespace zolvin
