// distribution_graphs.h: the graphs of the QQ, cumulative distribution, survivor and quantile
// plots, drawn for the distribution views of the statistics layer.
#pragma once

namespace zolvin {

// Installs the graph layer's side of the distribution views.
void installDistributionGraphs();

} // namespace zolvin
