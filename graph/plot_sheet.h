// plot_sheet.h: the `plots` sheet, one graph of each plot kind over fixed data with its axes, a
// shade and a line, and the steps that place and paint one graph on a device.
#pragma once

#include "graph/graph.h"

#include <memory>
#include <vector>

namespace zolvin {

// The plot rectangle from the graph's position, zoom and frame, the frame
// rectangle around it widened by the frame pen, and the axis transforms.
void placePlotArea(Graph &graph);

// Scales, object layout, place and both paint passes of one graph on its
// device, in the order the paint of a graph runs them: shades, lines under the
// plot, the axes, the plot (clipped when asked), the frame, objects on top.
void paintGraphOnDevice(Graph &graph);

// The graphs of the sheet, drawing on the sheet's device at its resolution.
std::vector<std::unique_ptr<Graph>> makePlotSheetGraphs(GraphDC &sheet);

platform::Size plotSheetSize();
void drawPlotSheet(GraphDC &sheet);

} // namespace zolvin
