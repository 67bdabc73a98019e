// program_run.cpp: a program of the build run in a test's folder through the process runner.
#include "platform/testing/program_run.h"

#include "platform/testing/test_files.h"

#include <cstdio>
#include <cstdlib>

namespace zolvin::platform {

// Runs programs for tests with their files and settings kept in one folder, and asks the system
// shell about tools and command output. The commands variant writes its text to a file and passes
// that file's name on as the input. The config and state paths are only named here, not created.
ProcessOutcome runProgramInFolder(const std::string &program, const std::filesystem::path &folder,
                                  const std::string &input,
                                  const std::vector<std::string> &arguments)
{
    const std::string dir = folder.string();
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = dir;
    request.inputFile = (folder / input).string();
    request.outputFile = (folder / "out.txt").string();
    request.environment = {
        {"HOME", dir}, {"XDG_CONFIG_HOME", dir + "/config"}, {"XDG_STATE_HOME", dir + "/state"}};
    return processRunner().run(request);
}

ProcessOutcome runCommandsInFolder(const std::string &program, const std::filesystem::path &folder,
                                   const std::string &commands,
                                   const std::vector<std::string> &arguments)
{
    // This must come before the run, which takes the file as its standard input.
    file_testing::writeFileText(folder / "commands.txt", commands);
    return runProgramInFolder(program, folder, "commands.txt", arguments);
}

bool hasTool(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string &command)
{
    std::string text;
    // Only standard output comes through the pipe; a failed popen leaves the text empty.
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        // Appending by count keeps zero bytes in the output.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

} // namespace zolvin::platform
