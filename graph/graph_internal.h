// graph_internal.h: helpers shared by the graph folder's drawing code.
#pragma once

#include "graph/drawing_styles.h"
#include "graph/graph_attributes.h"

namespace zolvin {

// The style of a plotted series' entry as the drawing styles take it.
SeriesStyle styleOf(const GrSeriesAttr &entry);

} // namespace zolvin
