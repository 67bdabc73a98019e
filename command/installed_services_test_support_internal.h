// installed_services_test_support_internal.h: command tests that install the workfile, series and
// expression services give every one of them back in one call, and read the
// error messages a run showed.
#pragma once

#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"

#include <sstream>
#include <string>
#include <vector>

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

// The messages of the errors a run showed: the lines logged in ERRORS.LOG,
// else the texts of the question boxes shown.
inline std::vector<std::string> shownErrorMessages()
{
    std::vector<std::string> lines;
    for (const platform::TextWindow *window : platform::textWindows()) {
        if (window->title != "ERRORS.LOG")
            continue;
        std::istringstream in(window->text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    if (!lines.empty())
        return lines;
    for (const auto &question : platform::scriptedQuestions().asked()) {
        std::string text = question.text;
        std::erase(text, '\r');
        lines.push_back(text);
    }
    return lines;
}

} // namespace zolvin::command_testing
