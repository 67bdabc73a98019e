// process.cpp: outside programs through posix_spawn.
#include "platform/process/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zolvin::platform {

bool startProgram(const std::string &program, const std::vector<std::string> &arguments,
                  std::string &failure)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int result =
        posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        failure = std::strerror(result);
        return false;
    }
    // The opener hands the document on and ends at once; reaping it here keeps
    // no zombie behind.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool hasDesktopSession()
{
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

bool openWithDesktop(const std::string &target)
{
    if (!hasDesktopSession())
        return false;
    std::string failure;
    return startProgram("xdg-open", {target}, failure);
}

} // namespace zolvin::platform
