// installed_services.h: command tests that install the workfile, series and expression
// services give every one of them back in one call, share one batch session over real
// workfiles and one name lookup over the current workfile, and read the error messages a run
// showed.
#pragma once

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/group_commands.h"
#include "command/name_lookup.h"
#include "command/series_generation_commands.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <sstream>
#include <string>
#include <vector>

namespace zolvin::command_testing {

// Restores the defaults of the hooks the workfile, series and expression
// layers install at start-up.
void uninstallWorkfileAndExpressionServices();

// A batch session over real workfiles: no dialog and no prompt, the scalar,
// workfile, series and formula services, and the workfile, group and series
// generation commands.
void installCommandSession();

// Ends the session: no workfile open, no command handler of any kind (also
// those a test added), the services' defaults back, the state cleared.
void uninstallCommandSession();

// The command language's name questions answered by the current workfile.
class CurrentWorkfileNames final : public WorkfileNameLookup {
public:
    bool hasCurrentWorkfile() override;
    bool findObject(const vstring &name, NamedObjectInfo &info) override;
};

// The messages of the errors a run showed: the lines logged in ERRORS.LOG,
// else the texts of the question boxes shown.
std::vector<std::string> shownErrorMessages();

// The text of the last error box shown, without the carriage returns of
// wrapped words; empty when none was shown.
std::string lastErrorBoxText();

} // namespace zolvin::command_testing
