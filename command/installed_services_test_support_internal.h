// installed_services_test_support_internal.h: command tests that install the workfile, series and
// expression services give every one of them back in one call.
#pragma once

#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"

namespace zolvin::command_testing {

// Restores the defaults of the hooks the workfile, series and expression
// layers install at start-up.
inline void uninstallWorkfileAndExpressionServices()
{
    installCurrentWorkfileHook(nullptr);
    installSeriesDataHook(nullptr);
    installScalarHook(nullptr);
    installSampleContext(nullptr);
    setUniqueNameMaker(nullptr);
    setSeriesServices(nullptr);
    installMatrixConversionServices(nullptr);
    installSeriesExpressionHook(nullptr);
    installExpressionHook(nullptr);
    setExpressionFactory(nullptr);
}

} // namespace zolvin::command_testing
