// line_editor.h: the command window's line editing with history on a terminal.
#pragma once

#include <string>

namespace zolvin::platform {

// Reads one line at the prompt with editing and history recall. Ctrl-C at
// the prompt clears the line being typed and shows a fresh prompt. Answers
// false at end of input (Ctrl-D on an empty line) and when the program is
// asked to end (SIGTERM, SIGHUP) while it waits; a line being typed is then
// dropped.
bool readEditedLine(const std::string& prompt, std::string& line);

// Adds a line to the in-memory history (blank lines and repeats of the last
// line are skipped).
void addHistoryLine(const std::string& line);

// Loads the history file; a missing file is not an error.
void loadHistory(const std::string& path);
// Replaces the history file by the last 1000 lines of the history, through
// platform/fs's atomic save; a failure is reported on standard error and the
// old file stays.
void saveHistory(const std::string& path);

} // namespace zolvin::platform
