// object_sheet.h: the `objects` sheet of drawing samples: text labels and legends of three small
// graphs, laid out and drawn as a graph's object tree draws them.
#pragma once

#include "graph/graph_device.h"

namespace zolvin {

// The size of the sheet in units of a 96-dot-per-inch device.
platform::Size objectSheetSize();

// Draws the sheet on the device at its resolution.
void drawObjectSheet(GraphDC &device);

} // namespace zolvin
