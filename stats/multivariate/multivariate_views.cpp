// multivariate_views.cpp: the builders of the group views CAUSE and PCOMP.
#include "stats/multivariate/multivariate_views.h"

#include "output/dense_table.h"
#include "series/group_view_codes.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/multivariate/granger_causality.h"
#include "stats/multivariate/principal_components.h"

namespace zolvin {

void installMultivariateViews()
{
    // The lag count of a command reaches the view through the group's option
    // byte, stored by the group's command dispatch; the view reads the
    // current sample.
    registerViewBuilder(
        ViewClassKind::group, groupCausality, [](const ViewRequest &request) -> viewObject * {
            return runGrangerCausality(dynamic_cast<series_list &>(request.object), nullptr);
        });
    registerViewBuilder(ViewClassKind::group, groupPrincipalComponents,
                        [](const ViewRequest &request) -> viewObject * {
                            return runPrincipalComponents(
                                dynamic_cast<series_list &>(request.object), request.arguments,
                                request.options);
                        });
    installPcompDialog();
}

} // namespace zolvin
