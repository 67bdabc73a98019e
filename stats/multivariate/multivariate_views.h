// multivariate_views.h: the group views of the multivariate procedures (CAUSE and PCOMP) and
// their dialog, installed at start-up.
#pragma once

namespace zolvin {

// Fills the group's view slots of the pairwise Granger causality tests and of
// the principal components, and registers the principal components dialog.
void installMultivariateViews();

} // namespace zolvin
