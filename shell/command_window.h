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

// Runs one line through the installed handler. An exception that escapes it
// is shown as an error, std::bad_alloc as error 4 "Out of memory", any other
// std::exception as the internal error, and the session goes on. Answers
// false when the line asked the program to end (EXIT).
bool runCommandLine(const vstring &line);

// Reads lines from the input until EXIT or its end, prompting when interactive.
// After each line the status line, when the line left text on it, is printed
// on standard output. Interactively every line runs whatever failed before,
// and the answer is 0. Batch input runs as a program does: it stops after the
// line whose failure makes the failed lines reach the error log's maximum
// (ErrorLog, 1 unless raised) or fails with a fatal code, such as error 4;
// the answer is 1 when any line failed, else 0.
int runCommandWindow(std::istream &input, bool interactive);

} // namespace zolvin
