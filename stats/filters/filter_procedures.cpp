// filter_procedures.cpp: the series procedures HPF and SMOOTH in the series view table.
#include "stats/filters/filter_procedures.h"

#include "output/dense_table.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/filters/exponential_smoothing.h"
#include "stats/filters/filter_support.h"
#include "stats/filters/hp_filter.h"

namespace zolvin {

// Connects the two filters to the series view table: the dialog templates are registered first,
// then one builder per view code. Each builder treats the requested object as a series and passes
// on the request's options and arguments.
void installFilterProcedures()
{
    installFilterDialogs();
    registerViewBuilder(ViewClassKind::series, seriesSmooth,
                        [](const ViewRequest &request) -> viewObject * {
                            // The cast is to a reference, so an object of another type throws
                            // std::bad_cast.
                            auto &source = dynamic_cast<series &>(request.object);
                            // release() hands ownership to the caller; hpFilterProcedure returns a
                            // raw pointer already.
                            return smoothProcedure(source, request.options, request.arguments)
                                .release();
                        });
    registerViewBuilder(ViewClassKind::series, seriesHp,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &source = dynamic_cast<series &>(request.object);
                            return hpFilterProcedure(source, request.options, request.arguments);
                        });
}

} // namespace zolvin
