// program_run.h: a program of the build (zolvin itself, a test tool) run in a test's folder
// through the process runner, as a user whose home, settings and state lie in that folder.
#pragma once

#include "platform/process/process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zolvin::platform {

// Runs the program with the arguments in the folder, with HOME the folder and
// XDG_CONFIG_HOME and XDG_STATE_HOME its sub-folders config and state;
// standard input from the folder's file input, standard output into the
// folder's out.txt. The outcome holds the exit status and the end of
// standard error.
ProcessOutcome runProgramInFolder(const std::string &program, const std::filesystem::path &folder,
                                  const std::string &input,
                                  const std::vector<std::string> &arguments = {});

// The same with the commands written first into the folder's commands.txt as standard input.
ProcessOutcome runCommandsInFolder(const std::string &program, const std::filesystem::path &folder,
                                   const std::string &commands,
                                   const std::vector<std::string> &arguments = {});

// Whether a tool of the system (pdfinfo, pdftotext ...) is on the PATH.
bool hasTool(const char *name);

// What a shell command line of the test writes to standard output (empty when it cannot run).
std::string commandOutput(const std::string &command);

} // namespace zolvin::platform
