// plot_sheet.h: the `plots` sheet, one graph of each plot kind over fixed data with its axes, a
// shade and a line, each at a fixed place of one sheet rather than fitted to the device.
#pragma once

#include "graph/graph.h"

#include <memory>
#include <vector>

namespace zolvin {

// The plot rectangle from the graph's position, zoom and frame, the frame
// rectangle around it widened by the frame pen, and the axis transforms.
void placePlotArea(Graph &graph);

// Scales, object layout and the plot area of a graph at its fixed place on the
// sheet, then the graph's second paint pass (`Graph::paintContents`).
void paintGraphOnDevice(Graph &graph);

// The graphs of the sheet, drawing on the sheet's device at its resolution.
std::vector<std::unique_ptr<Graph>> makePlotSheetGraphs(GraphDC &sheet);

platform::Size plotSheetSize();
void drawPlotSheet(GraphDC &sheet);

} // namespace zolvin
