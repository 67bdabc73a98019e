// view_graph_builder.h: the graph builder that the views of lower layers draw through.
#pragma once

namespace zolvin {

// Installs this layer's graph builder in place of the recorder that stands in for it.
void installViewGraphBuilder();

} // namespace zolvin
