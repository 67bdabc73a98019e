// shell_services.cpp: the core's view of the shell over the headless interface.
#include "core/app/shell_services.h"

#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

namespace zolvin {

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

bool isDisplayUpdateAllowed()
{
    const ProgramState& state = programState();
    return !state.programRunning || state.verbose || errorPending();
}

void showStatusMessage(const vstring& text, bool paintNow)
{
    platform::setStatusText(text.toStdString());
}

void showStatusText(const char* text, bool paintNow)
{
    platform::setStatusText(text ? text : "");
}

void clearStatusLine()
{
    if (!platform::statusText().empty())
        platform::setStatusText(std::string());
}

int pumpAndCheckBreak()
{
    if (errorPending())
        return errorCode();
    if (platform::takeBreakRequest())
        setErrorCode(errUserBreak);
    return errorCode();
}

namespace {
bool commandCommitted = false; // commitRunningCommand was called in the running command
} // namespace

void commitRunningCommand()
{
    commandCommitted = true;
}

int checkBreakAfterCommand()
{
    if (commandCommitted) {
        commandCommitted = false;
        platform::takeBreakRequest();
        return errorCode();
    }
    return pumpAndCheckBreak();
}

int showQuestionDialog(const char* templateName, const vstring& text, int flag)
{
    return platform::questionService().ask(
        platform::Question{templateName, text.toStdString(), flag});
}

} // namespace zolvin
