// general_commands.h: the commands the command layer runs itself (TIC, TOC, STATUSLINE, PON,
// POFF, EXIT), the frame's print-on flag and the request to leave the program.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// The output settings that commands share.
struct OutputSettings {
    bool printOn = false; // PON: every later view command of the program also prints
};
OutputSettings &outputSettings();

// Starts the elapsed-time clock (TIC).
void startElapsedTimer();
// Shows "Elapsed time in seconds = " and the seconds since the last TIC on
// the status line and answers them; without a TIC, "No Start Time" is shown
// first and the seconds count from the program's start.
double reportElapsedTime();

// EXIT asks the program to end; the command window ends when it sees the request.
void requestProgramExit();
bool isProgramExitRequested();
void clearProgramExitRequest();

// Handlers (the record, the table's flag).
void ticCommand(CommandInterpreter &interpreter, int flag);
void tocCommand(CommandInterpreter &interpreter, int flag);
// The arguments as typed go to the status line.
void statusLineCommand(CommandInterpreter &interpreter, int flag);
// Sets the print-on flag while a program runs; otherwise error 424 "PON can
// only be used in programs".
void printOnCommand(CommandInterpreter &interpreter, int flag);
// Clears the print-on flag; never fails.
void printOffCommand(CommandInterpreter &interpreter, int flag);
void exitCommand(CommandInterpreter &interpreter, int flag);
// FREMEM: the object allocator's memory report in a text window of its own.
void memoryReportCommand(CommandInterpreter &interpreter, int flag);
// The stand-in of a command whose subsystem is not built: error 950 "is not
// available in this version" with the keyword as subject.
void notAvailableCommand(CommandInterpreter &interpreter, int flag);

} // namespace zolvin
