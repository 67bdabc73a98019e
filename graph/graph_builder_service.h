// graph_builder_service.h: the graph hook this layer installs for the layers beneath it: the
// graphs they describe (graph/spec/graph_spec.h) or ask for by handle become real graphs, shown
// as the views' results.
#pragma once

namespace zolvin {

// Installs the hook that draws (until then the layers beneath answer as a program without
// graphs, the equation layer's recorder keeping what was asked by handle). Called once at
// start-up.
void installGraphBuilderService();

} // namespace zolvin
