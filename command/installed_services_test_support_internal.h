// installed_services_test_support_internal.h: command tests that install the workfile, series and
// expression services give every one of them back in one call, share one batch session
// over real workfiles and one name lookup over the current workfile, and read the error
// messages a run showed.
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

// A batch session over real workfiles: no dialog and no prompt, the scalar,
// workfile, series and formula services, and the workfile, group and series
// generation commands.
inline void installCommandSession()
{
    clearError();
    programState() = ProgramState{};
    dialogState() = DialogState{};
    dialogState().dialogsAvailable = false;
    installArgumentPrompt(nullptr);
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    installExpressionServices();
    installWorkfileCommands();
    installGroupCommands();
    installSeriesGenerationCommands();
}

// Ends the session: no workfile open, no command handler of any kind (also
// those a test added), the services' defaults back, the state cleared.
inline void uninstallCommandSession()
{
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    for (int id = 0; id < commandHandlerCount; ++id)
        installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
    setCommandInContextRunner(nullptr);
    uninstallWorkfileAndExpressionServices();
    installArgumentPrompt(nullptr);
    programState() = ProgramState{};
    dialogState() = DialogState{};
}

// The command language's name questions answered by the current workfile.
class CurrentWorkfileNames final : public WorkfileNameLookup {
public:
    bool hasCurrentWorkfile() override { return currentWorkfile() != nullptr; }
    bool findObject(const vstring &name, NamedObjectInfo &info) override
    {
        workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(name, 0, false) : nullptr;
        if (!found)
            return false;
        info.found = found;
        info.typeCode = found->typeCode();
        const auto *vector = info.typeCode == typeVector ? dynamic_cast<Vector *>(found) : nullptr;
        info.isRowVector = vector && !vector->isColumn();
        return true;
    }
};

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

// The text of the last error box shown, without the carriage returns of
// wrapped words; empty when none was shown.
inline std::string lastErrorBoxText()
{
    const auto &asked = platform::scriptedQuestions().asked();
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
        if (it->templateName.find("ErrorBox") == std::string::npos)
            continue;
        std::string text = it->text;
        std::erase(text, '\r');
        return text;
    }
    return {};
}

} // namespace zolvin::command_testing
