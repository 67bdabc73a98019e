// command_window.h: the terminal command window: reads lines and runs them.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <istream>

namespace zolvin {

// Runs one command line; failures are shown by the command road as it runs.
using CommandLineHandler = std::function<void(const vstring &line)>;

// Installs the handler every line goes to; null restores the command road
// (RunCommandLine).
void setCommandLineHandler(CommandLineHandler handler);

// Runs one line through the installed handler. Answers false when the line
// asked the program to end (EXIT).
bool runCommandLine(const vstring &line);

// Reads lines from the input until EXIT or its end, prompting when interactive.
// After each line the status line, when the line left text on it, is printed
// on standard output. Answers the exit status: 0, or 1 when the input ended
// after a failed line in batch use.
int runCommandWindow(std::istream &input, bool interactive);

} // namespace zolvin
