// evaluate_global.cpp: the global @-functions without arguments: clock, folders, sample sizes
// and the timer.
#include "command/program/execution_handler.h"
#include "command/general_commands.h"
#include "command/program/program_file.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/node.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/function_codes.h"
#include "core/text/number_text.h"
#include "platform/clock/clock.h"
#include "workfile/store/workfile.h"

#include <ctime>
#include <string>

namespace zolvin {

namespace {

// The current date ("%m/%d/%y") or time ("%H:%M") by the program's clock;
// error 5 for any other code.
ObjectRef dateOrTime(int code)
{
    const auto now = static_cast<std::time_t>(platform::programClock().wallSeconds());
    if (code == functionDate)
        return ownedString(formatDate(now));
    if (code == functionTime)
        return ownedString(formatTimeOfDay(now));
    setErrorWithText(errFunctionCall, vstring(), vstring());
    return {};
}

// The observations of the current workfile's range, or of its current
// sample with included; 0 without a workfile.
double observationCount(bool included)
{
    workfile *wf = currentWorkfile();
    if (!wf)
        return 0;
    if (!included)
        return wf->obsCount();
    const sample *smpl = wf->currentSample();
    return smpl ? smpl->included() : 0;
}

} // namespace

ObjectRef evaluateGlobalFunction(ExecutionHandler &, Node &node)
{
    switch (node.kind) {
    case functionDate:
    case functionTime:
        return dateOrTime(node.kind);
    case functionQzPath:
        return ownedString(zolvinIni().programFolder);
    case functionTempPath:
        return ownedString(zolvinIni().tempPath);
    case functionRunPath:
        // The folder of the program being run; empty when none runs.
        return ownedString(programDirectory());
    case functionObsRange:
        return ownedScalar(observationCount(false));
    case functionObsSample:
        return ownedScalar(observationCount(true));
    case functionToc:
        return ownedScalar(reportElapsedTime());
    default:
        setErrorWithText(errInvalidParseNode, vstring(),
                         vstring("node type(" + std::to_string(node.kind) + ")"));
        return {};
    }
}

} // namespace zolvin
