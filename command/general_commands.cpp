// general_commands.cpp: TIC, TOC, STATUSLINE, PON, POFF, EXIT and the not-available stand-in.
#include "command/general_commands.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/memory/allocator.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "platform/clock/clock.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <optional>

namespace zolvin {

namespace {

// The program clock's elapsed nanoseconds at the last TIC; none before the
// first TIC, when TOC counts from the program's start (elapsed time 0).
std::optional<std::int64_t> &elapsedTimerStart()
{
    static std::optional<std::int64_t> start;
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
    elapsedTimerStart() = platform::programClock().elapsedNanoseconds();
}

double reportElapsedTime()
{
    if (!elapsedTimerStart())
        showStatusText("No Start Time", true);
    const std::int64_t start = elapsedTimerStart().value_or(0);
    // Milliseconds with their fraction, times 0.001.
    const double milliseconds =
        static_cast<double>(platform::programClock().elapsedNanoseconds() - start) * 1e-6;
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

void tocCommand(CommandInterpreter &interpreter, int)
{
    reportElapsedTime();
    // The answer of a TOC inside a program is written when the TOC ends, as
    // a typed one's is, not left for the program's end (where a later status
    // text would take its place).
    if (interpreter.programRunning())
        platform::writeStatusTextNow();
}

void statusLineCommand(CommandInterpreter &interpreter, int)
{
    // The text is the command's output, whether typed or in a program.
    showStatusOutput(interpreter.rawArguments);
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
