// installed_services.cpp: the command tests' session over real workfiles and what it showed.
#include "command/testing/installed_services.h"

#include <sstream>

namespace zolvin::command_testing {

void uninstallWorkfileAndExpressionServices()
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

void installCommandSession()
{
    // Errors and program or dialog state left by an earlier test are dropped before the services
    // and commands go in.
    clearError();
    programState() = ProgramState{};
    dialogState() = DialogState{};
    // Must follow the reset above, which would overwrite it. A fixture that scripts dialogs sets
    // the flag back to true after this call.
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

void uninstallCommandSession()
{
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    // Walks every id, not just those installed above, because a test may have put in a handler
    // that captures its own fixture, which must not be called once that fixture is gone.
    for (int id = 0; id < commandHandlerCount; ++id)
        installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
    setCommandInContextRunner(nullptr);
    uninstallWorkfileAndExpressionServices();
    installArgumentPrompt(nullptr);
    programState() = ProgramState{};
    dialogState() = DialogState{};
}

bool CurrentWorkfileNames::hasCurrentWorkfile()
{
    return currentWorkfile() != nullptr;
}

bool CurrentWorkfileNames::findObject(const vstring &name, NamedObjectInfo &info)
{
    workfile *wf = currentWorkfile();
    // Type 0 matches an object of any type. With no workfile or no match the answer is false and
    // info stays as the caller passed it.
    object *found = wf ? wf->findObject(name, 0, false) : nullptr;
    if (!found)
        return false;
    info.found = found;
    info.typeCode = found->typeCode();
    // Only a vector can be a row vector, so any other type leaves the pointer null and the flag
    // false.
    const auto *vector = info.typeCode == typeVector ? dynamic_cast<Vector *>(found) : nullptr;
    info.isRowVector = vector && !vector->isColumn();
    return true;
}

std::vector<std::string> shownErrorMessages()
{
    std::vector<std::string> lines;
    for (const platform::TextWindow *window : platform::textWindows()) {
        if (window->title != "ERRORS.LOG")
            continue;
        std::istringstream in(window->text);
        for (std::string line; std::getline(in, line);) {
            // getline splits at the line feed only, so "a\r\nb" would otherwise give "a\r" and
            // "b".
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    // Boxes count only when the log gave no line at all; the two sources are never mixed.
    if (!lines.empty())
        return lines;
    for (const auto &question : platform::scriptedQuestions().asked()) {
        std::string text = question.text;
        std::erase(text, '\r');
        lines.push_back(text);
    }
    return lines;
}

std::string lastErrorBoxText()
{
    const auto &asked = platform::scriptedQuestions().asked();
    // Searches from the newest question back, passing over prompts that are not error boxes.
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
