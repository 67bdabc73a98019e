// busy.h: the busy cursor, the windows the shell registers for boxes and the pump, the busy
// depth, the input filter of busy time and the busy-time message pump.
#pragma once

#include "platform/ui/message.h"

#include <cstdint>

namespace zolvin::platform {

class Window;

// The busy (hourglass) cursor record: one instance, `busyCursor`. The depth
// decides the library's cursor shape: wait above 0, else the arrow. A
// terminal shows no cursor; the shape is still kept.
class T_Cursor {
public:
    // The cursor shape the depth says.
    void show();
    // Depth 1, then show.
    void setBusy();
    // Depth 0, then show.
    void setIdle();
    // Depth + 1, then show.
    void pushBusy();
    // Depth - 1 while above 0, then show.
    void popBusy();
    int depth() const { return depth_; }

private:
    std::int16_t depth_ = 0; // 0 or more
};

T_Cursor &busyCursor();

// The windows of the shell that boxes and the pump look for; each null
// until the shell makes it and again after it is gone.
struct ShellWindows {
    Window *frame = nullptr;         // the main frame: its status line, pumped second
    Window *mdiClient = nullptr;     // boxes over the command window centre over it
    Window *commandWindow = nullptr; // the parent of question boxes and one-field input
    Window *breakFocus = nullptr;    // a window a long computation serves first
};
ShellWindows &shellWindows();

// The busy depth: above 0 the program counts as busy, input is swallowed and
// the command window runs no command.
int messageMaskDepth();

// Raises the busy depth for its lifetime; its end lowers it, never below 0.
class MessageMasker {
public:
    MessageMasker();
    ~MessageMasker();
    MessageMasker(const MessageMasker &) = delete;
    MessageMasker &operator=(const MessageMasker &) = delete;
};

// The input filter of busy time: true when the message is swallowed. At
// depth 0 nothing is. While busy: F1 and Esc as keys (down or up, plain or
// system) and Esc as a character raise the break flag (ui.h) and are
// swallowed, other keyboard input passes; DDE passes; menu commands,
// non-client double clicks and every message from 0x116 up (menus, mouse,
// private messages) are swallowed with the cursor shown again; a non-client
// press on the system menu, the menu bar or the close button is swallowed
// likewise, elsewhere (caption, borders) it passes; everything else passes.
bool filterBusyInput(const Message &message);

// The busy-time pump (the break flag is turned into the user-break error
// above this layer): with the depth raised, takes every pending message,
// first those of the break-focus window, then the frame's, then any
// window's, drops what `filterBusyInput` swallows (every window of the
// program filters its input while busy, so the pump filters for all of
// them) and dispatches the rest; then shows the cursor and lowers the depth.
// Invalid windows are painted only when a busy-time paint is due
// (isBusyPaintDue, message_queue.h): at most five times a second.
// Windows shut down meanwhile are deleted. Answers how many it dispatched.
int pumpBusyMessages();

// Moves the window, keeping its size, so that it is centred over the
// reference window's screen rectangle (the work area when null) and kept
// inside the work area: a window starting left of the work area goes to its
// left edge, else one passing its right edge is aligned to it; likewise top
// and bottom.
void centerWindowOver(Window &window, const Window *reference);

} // namespace zolvin::platform
