// evaluate_global.cpp: the global @-functions without arguments: clock, folders, sample sizes
// and the timer.
#include "command/execution_handler.h"
#include "command/general_commands.h"
#include "command/program_file.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/node.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "platform/clock/clock.h"
#include "workfile/store/workfile.h"

#include <ctime>

namespace zolvin {

namespace {

enum GlobalFunctionCode : int {
    codeToc = 791,
    codeObsRange = 797,
    codeObsSample = 798,
    codeDate = 1321,
    codeTime = 1322,
    codeQzPath = 1325,
    codeRunPath = 1333,
    codeTempPath = 1334,
};

// The current date ("%m/%d/%y") or time ("%H:%M") by the program's clock;
// error 5 for any other code.
ObjectRef dateOrTime(int code)
{
    const auto now = static_cast<std::time_t>(platform::programClock().wallSeconds());
    if (code == codeDate)
        return ownedString(formatDate(now));
    if (code == codeTime)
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

bool evaluateGlobalFunction(ExecutionHandler &, Node &node, ObjectRef &result)
{
    switch (node.kind) {
    case codeDate:
    case codeTime:
        result = dateOrTime(node.kind);
        return true;
    case codeQzPath:
        result = ownedString(zolvinIni().programFolder);
        return true;
    case codeTempPath:
        result = ownedString(zolvinIni().tempPath);
        return true;
    case codeRunPath:
        // The folder of the program being run; empty when none runs.
        result = ownedString(programDirectory());
        return true;
    case codeObsRange:
        result = ownedScalar(observationCount(false));
        return true;
    case codeObsSample:
        result = ownedScalar(observationCount(true));
        return true;
    case codeToc:
        result = ownedScalar(reportElapsedTime());
        return true;
    default:
        return false;
    }
}

} // namespace zolvin
