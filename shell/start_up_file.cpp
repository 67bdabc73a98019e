// start_up_file.cpp: the start-up file as a structured request.
#include "shell/start_up_file.h"

#include "command/command_interpreter.h"
#include "command/program/run_command.h"
#include "command/workfile_commands.h"
#include "core/app/shell_services.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"
#include "workfile/store/file_names.h"

#include <iostream>
#include <strings.h>

namespace zolvin {

namespace {

// Whether the extension (with its dot) is one of the texts, letter case aside.
bool isExtensionOf(const vstring &extension, std::initializer_list<const char *> texts)
{
    for (const char *text : texts)
        if (strcasecmp(extension.c_str(), text) == 0)
            return true;
    return false;
}

// The status text a start-up program leaves is ended as a command line's
// is after it ran, and the status line emptied.
void finishStatusLeftByProgram()
{
    std::cout << std::flush;
    platform::finishStatusLine();
    clearStatusLine();
}

// The program's own dispatcher: the file goes to OPEN's opener as a value.
void dispatchByCommandLayer(const StartupRequest &request)
{
    switch (request.kind) {
    case StartupRequestKind::none:
        return;
    case StartupRequestKind::load:
    case StartupRequestKind::databaseOpen:
    case StartupRequestKind::open:
        openNamedFile(request.file);
        return;
    case StartupRequestKind::run:
        // The run shows its own errors; a failed run still fails the start-up.
        if (!runProgramFile(request.file, request.arguments) && !errorPending())
            setErrorCode(errSilent);
        finishStatusLeftByProgram();
        return;
    }
    unreachable();
}

StartupDispatcher &installedDispatcher()
{
    static StartupDispatcher dispatcher = dispatchByCommandLayer;
    return dispatcher;
}

} // namespace

StartupRequest FileNameToCommand(const std::vector<std::string> &arguments)
{
    StartupRequest request;
    if (arguments.empty() || arguments.front().empty())
        return request;
    request.file = vstring(std::string_view(arguments.front()));
    const vstring extension = getFileExtension(request.file);
    if (isExtensionOf(extension, {".zf1", ".wf"})) {
        request.kind = StartupRequestKind::load;
        return request;
    }
    if (isExtensionOf(extension, {".zdb"})) {
        request.kind = StartupRequestKind::databaseOpen;
        return request;
    }
    if (!extension.isEmpty() && !isExtensionOf(extension, {".prg"})) {
        request.kind = StartupRequestKind::open;
        return request;
    }
    request.kind = StartupRequestKind::run;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        request.arguments.push_back(vstring(std::string_view(arguments[i])));
    return request;
}

const char *startupKeyword(StartupRequestKind kind)
{
    switch (kind) {
    case StartupRequestKind::none:
        return "";
    case StartupRequestKind::load:
        return "LOAD";
    case StartupRequestKind::databaseOpen:
        return "DBOPEN";
    case StartupRequestKind::run:
        return "RUN";
    case StartupRequestKind::open:
        return "OPEN";
    }
    unreachable();
}

void installStartupDispatcher(StartupDispatcher dispatcher)
{
    installedDispatcher() =
        dispatcher ? std::move(dispatcher) : StartupDispatcher(dispatchByCommandLayer);
}

bool dispatchStartupRequest(const StartupRequest &request)
{
    if (request.kind == StartupRequestKind::none)
        return true;
    installedDispatcher()(request);
    if (!errorPending())
        return true;
    showCommandError();
    return false;
}

} // namespace zolvin
