// multiple_graph.h: graphs made of sub-graphs: one per series of a group or column of a matrix,
// a graph that follows its group, and a graph merged from frozen graphs.
#pragma once

#include "graph/series_graph.h"

#include <span>

namespace zolvin {

class nobject;
class sample;
class series_list;
class vmatrix;

// The most sub-graphs of a multiple graph made from a group.
inline constexpr int maxSubgraphs = 900;

// A multiple graph (type 0x100000): its children are its sub-graphs, in a
// grid arranged when it is made. It owns its sub-graphs.
class MultipleGraph : public Graph {
public:
    // One sub-graph of type t per column of the data ("C1", "C2", ... as
    // names); XY kinds plot column 0 against each later column. With titles
    // each sub-graph's legend is off and its name stands above it.
    MultipleGraph(const vmatrix &data, int graphType, bool titles);
    // One sub-graph of type t per series of the group (at most 900) over the
    // sample; XY kinds of more than one series plot the first series against
    // each later one, of one series become line graphs. The saved record (or
    // null) is the group's record of graph settings.
    MultipleGraph(const series_list &group, int graphType, GrAttributes *saved, const sample &over,
                  bool titles);
};

// A multiple graph of a group that is rebuilt when the group changes: it is
// the view the group's dependency specification refreshes (the window that
// shows it is redrawn, which makes the view anew from the group) until the
// graph goes or another view takes its place.
class DynamicMultipleGraph : public MultipleGraph {
public:
    DynamicMultipleGraph(series_list &group, int graphType, GrAttributes *saved,
                         const sample &over);
    ~DynamicMultipleGraph() override;
    DynamicMultipleGraph(const DynamicMultipleGraph &) = delete;
    DynamicMultipleGraph &operator=(const DynamicMultipleGraph &) = delete;

    bool isLiveView() const override { return true; }
    // The group followed; null once it went away.
    series_list *followedGroup() const { return group_; }
    // The graph stops following its group (a temporary group that goes first,
    // a graph kept under a name of its own): the group's specification no
    // longer refreshes it and the graph no longer refers to the group.
    void stopFollowing();

private:
    series_list *group_ = nullptr;
};

// The sub-graph type that rebuilds a group's current multiple graph from the
// group's saved record: the type of the record's first sub-graph record, else
// the record's own type when it is one graph kind, else a line graph.
int rebuiltSubgraphType(const GrAttributes *saved);

// A multiple graph of the graphs of the list: the sub-graphs of a multiple
// graph, any other graph whole, each copied. An object that is no graph ends
// the walk with error 73; the graph then holds the copies made before it.
std::unique_ptr<Graph> mergeGraphs(std::span<nobject *const> objects);

// The scatter matrix of the group's first 30 members over the sample: the
// sub-graph of row r and column c (row order) plots member r (vertical)
// against member c (horizontal), each at its lag; only the first column
// shows the vertical axis and its label, only the last row the horizontal
// one. Null with error 626 below two members. An error while a sub-graph is
// built stops the walk: the graph made so far comes back with the error.
std::unique_ptr<Graph> scatterMatrixView(const series_list &group, const sample &over);

// The title size of a multiple graph of n sub-graphs: 14 points below 2, else 16.
double subgraphTitlePoints(int count);

} // namespace zolvin
