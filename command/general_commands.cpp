// general_commands.cpp: TIC, TOC, STATUSLINE, PON, POFF, EXIT and the not-available stand-in.
#include "command/general_commands.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/memory/allocator.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "platform/ui/ui.h"

#include <chrono>
#include <optional>

namespace zolvin {

namespace {

using Clock = std::chrono::steady_clock;

// When the program started; TOC without TIC counts from here.
const Clock::time_point programStart = Clock::now();

std::optional<Clock::time_point> &elapsedTimerStart()
{
    static std::optional<Clock::time_point> start;
    return start;
}

bool exitRequested = false;

} // namespace

OutputSettings &outputSettings()
{
    static OutputSettings settings;
    return settings;
}

void startElapsedTimer()
{
    elapsedTimerStart() = Clock::now();
}

double reportElapsedTime()
{
    if (!elapsedTimerStart())
        showStatusText("No Start Time", true);
    const Clock::time_point start = elapsedTimerStart().value_or(programStart);
    // Milliseconds with their fraction, times 0.001.
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double seconds = milliseconds * 0.001;
    showStatusMessage(vstring("Elapsed time in seconds = ") + formatNumber(seconds), true);
    return seconds;
}

void requestProgramExit()
{
    exitRequested = true;
}
bool isProgramExitRequested()
{
    return exitRequested;
}
void clearProgramExitRequest()
{
    exitRequested = false;
}

void ticCommand(CommandInterpreter &, int)
{
    startElapsedTimer();
}

void tocCommand(CommandInterpreter &, int)
{
    reportElapsedTime();
}

void statusLineCommand(CommandInterpreter &interpreter, int)
{
    showStatusMessage(interpreter.rawArguments, true);
}

void printOnCommand(CommandInterpreter &interpreter, int)
{
    if (!interpreter.programRunning()) {
        setErrorCode(errPonOutsideProgram);
        return;
    }
    outputSettings().printOn = true;
}

void printOffCommand(CommandInterpreter &, int)
{
    outputSettings().printOn = false;
}

void exitCommand(CommandInterpreter &, int)
{
    requestProgramExit();
}

void memoryReportCommand(CommandInterpreter &, int)
{
    const vstring report = memoryReportText();
    if (errorPending())
        return;
    platform::showTextView("TEXT", "Memory", report.toStdString());
}

void notAvailableCommand(CommandInterpreter &interpreter, int)
{
    setErrorWithText(errNotAvailable, interpreter.keyword, vstring());
}

} // namespace zolvin
