// program_state.h: the state of the running program that lower layers read.
#pragma once

namespace zolvin {

// Filled by the command language: whether a program is running, whether it
// shows its output as it goes, and whether a command is being executed; and
// by the online data service while its transfer runs.
struct ProgramState {
    bool programRunning = false;    // a program (or batch input) is being run
    bool verbose = false;           // the running program updates the display
    bool commandInProgress = false; // a command is being executed
    bool dataTransfer = false;      // an online data transfer runs (F1 cancels it)
};

ProgramState &programState();

// True when no program runs, the running program is verbose, or an error is pending.
bool isDisplayUpdateAllowed();

} // namespace zolvin
