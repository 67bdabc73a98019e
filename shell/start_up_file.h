// start_up_file.h: the file named on zolvin's command line as the request it becomes, and the
// dispatcher that carries it out.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <string>
#include <vector>

namespace zolvin {

// What a start-up file asks for.
enum class StartupRequestKind {
    none,         // no file was named
    load,         // a workfile (".zf1", ".wf"): LOAD
    databaseOpen, // a database (".zdb"): DBOPEN
    run,          // a program (".prg" or no extension): RUN with the arguments
    open,         // any other file: OPEN (a text window)
};

// The request of a start-up file: the file name exactly as given (its case
// kept, never put into a command text) and, for RUN, the program's arguments.
struct StartupRequest {
    StartupRequestKind kind = StartupRequestKind::none;
    vstring file;
    std::vector<vstring> arguments;
};

// The request for zolvin's file arguments: the first is the file, the rest
// the program's arguments, which only RUN takes. The kind goes by the file's
// extension, compared without regard to case: ".zf1" and ".wf" LOAD, ".zdb"
// DBOPEN, ".prg" or none RUN, any other OPEN. No argument: kind none.
StartupRequest FileNameToCommand(const std::vector<std::string> &arguments);

// The keyword of a request's command ("LOAD", "DBOPEN", "RUN", "OPEN"); empty for none.
const char *startupKeyword(StartupRequestKind kind);

// Carries a request out, leaving failures in the error state.
using StartupDispatcher = std::function<void(const StartupRequest &request)>;
// Installs the dispatcher (a test's); null restores the program's own: a
// workfile, database or other file is opened through OPEN's opener with the
// name as a value (a missing file is error 9), and a program runs as RUN
// with the default mode runs it (its errors shown as they come; a run that
// showed any fails the request silently, with error 999).
void installStartupDispatcher(StartupDispatcher dispatcher);

// Hands the request to the dispatcher and shows a failure as a command's.
// Answers false when it failed; true for kind none.
bool dispatchStartupRequest(const StartupRequest &request);

} // namespace zolvin
