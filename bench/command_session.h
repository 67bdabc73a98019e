// command_session.h: the command line of a benchmark without the main window: the command
// session, the object commands and the estimators' services installed, series filled from
// columns, and everything closed again at the end.
#pragma once

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "equation/equation_services.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zolvin::bench {

// Runs one command line; false when it failed.
inline bool run(const std::string &text)
{
    return executeCommandText(vstring(text));
}

// The command session with the object commands, the equation's services and those the family
// installer adds (nullptr for none).
inline void openCommandSession(void (*installFamilyServices)())
{
    command_testing::installCommandSession();
    installObjectCommands();
    installEquationServices();
    if (installFamilyServices)
        installFamilyServices();
}

inline void closeCommandSession()
{
    uninstallEquationServices();
    command_testing::uninstallCommandSession();
    clearError();
}

// Makes the series NAME of the current workfile and writes the values into its first
// observations; false when it could not be made.
inline bool setSeries(const std::string &name, const std::vector<double> &values)
{
    (void)run("SERIES " + name);
    series *s = currentWorkfile()->findSeries(vstring(name), false, false);
    if (!s)
        return false;
    for (std::size_t obs = 0; obs < values.size(); ++obs)
        *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
    return true;
}

} // namespace zolvin::bench
