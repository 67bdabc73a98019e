// graph_builder_service.h: the graph builder this layer installs for the layers beneath it: the
// graphs their views ask for by handle become real graphs, shown as the views' results.
#pragma once

namespace zolvin {

// Installs the builder that draws (the equation layer's recorder stands in
// until then). Called once at start-up.
void installGraphBuilderService();

} // namespace zolvin
