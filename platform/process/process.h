// process.h: outside programs started with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace zolvin::platform {

// Runs the program (searched on PATH when the name has no '/') with the
// arguments and waits until it ends; its standard streams are those of this
// process. False, with the reason in failure, when it could not be started;
// its own exit status is not judged.
bool startProgram(const std::string &program, const std::vector<std::string> &arguments,
                  std::string &failure);

// Whether a desktop session is there to show documents (DISPLAY or
// WAYLAND_DISPLAY is set).
bool hasDesktopSession();

// Opens a document or web address with the desktop's opener (xdg-open);
// false when no desktop session exists or the opener could not be started.
bool openWithDesktop(const std::string &target);

} // namespace zolvin::platform
