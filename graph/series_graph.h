// series_graph.h: SeriesGraph and MatrixGraph, the graphs other subsystems make from series, a
// group or the columns of a matrix, and the graph views of series and groups they fill.
#pragma once

#include "graph/graph.h"

#include <memory>
#include <span>

namespace zolvin {

class BaseMatrix;
class sample;
class series;
class series_list;
class vmatrix;

// A graph of series over a sample: the series (at most 30) are read over
// the sample's observations of the workfile range. A live view: it follows
// the data it was made from when asked to rebuild.
class SeriesGraph : public Graph {
public:
    // An empty graph of the type; fill it with `fillFromSeries` or `fillFromGroup`.
    SeriesGraph(int graphType, GraphObject *parent, GrAttributes *saved);

    // One series; its name is the legend text.
    void fillFromSeries(const zolvin::series &values, const sample &over);
    // The members of a group (expressions and lags included); the member
    // texts are the legend texts.
    void fillFromGroup(const series_list &group, const sample &over);
    // The members of the group at the indexes, in that order.
    void fillFromMembers(const series_list &group, std::span<const int> members,
                         const sample &over);
    bool isLiveView() const override { return true; }
};

// A graph of the columns of a matrix over rows numbered from 1.
class MatrixGraph : public Graph {
public:
    // With data, the graph is filled from its columns (their labels as legend texts).
    MatrixGraph(const vmatrix *data, int graphType, GraphObject *parent);
};

// The histogram of a series over a sample: the count of each bin as a bar
// over the bin axis, the statistics text beside the plot. A live view.
class HistGraph : public SeriesGraph {
public:
    // Bins and statistics of the series' values over the sample (the errors
    // of `computeHistogram` left pending: 29 below two values, 74 for
    // equal values); the graph as far as it was built.
    HistGraph(const zolvin::series &values, const sample &over);
};

// The graph type a series view code (1 line, 2 bar, 20 spike, 51 the current
// graph) or a group view code (30-34, 38, 39, 48-51) draws; 0 for another code.
int seriesViewGraphType(int code);
int groupViewGraphType(int code);

// The graph of the matrix's columns of the graph type (`GraphTypeCode`): with multiple one
// sub-graph per column, named for the matrix's picture. Null with the error set.
std::unique_ptr<Graph> makeMatrixGraph(const BaseMatrix &matrix, int graphType, bool multiple);

// Fills the graph slots of the series and group view tables.
void installGraphViewBuilders();

} // namespace zolvin
