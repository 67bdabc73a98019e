// command_window.h: the terminal command window: reads lines and runs them.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <istream>

namespace zolvin {

// Runs one command line; failures are left pending in the error state.
using CommandLineHandler = std::function<void(const vstring& line)>;

// Installs the handler every line goes to (the command road installs its own).
void setCommandLineHandler(CommandLineHandler handler);

// Runs one line through the installed handler and shows any error it left.
// Answers false when the line asked the program to end (EXIT).
bool runCommandLine(const vstring& line);

// Reads lines from the input until EXIT or its end, prompting when interactive.
// Answers the exit status: 0, or 1 when the input ended after a failed line
// in batch use.
int runCommandWindow(std::istream& input, bool interactive);

} // namespace zolvin
