// status_listener.h: one observer told of every new status-line text, for a front end that
// shows the texts a running program leaves on the status line one after another.
#pragma once

#include <string>

namespace zolvin::platform {

// Called with the new text before it replaces the status line's text, so
// that statusText() still answers the text being replaced.
using StatusListener = void (*)(const std::string &next);

// Installs the listener; null removes it.
void installStatusListener(StatusListener listener);

} // namespace zolvin::platform
