// message_queue.h: the one thread's queue of messages: posting, taking by target, accelerator
// translation, dispatch, the message loop and popup-menu tracking.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/message.h"

#include <optional>

namespace zolvin::platform {

class Window;

// The mouse cursor on the screen: where the last mouse message dispatched
// was (a button held still sends none, so it stays there).
Point cursorPosition();
void setCursorPosition(Point screen);

// Adds a message at the end of the queue.
void postMessage(const Message &message);
// Takes the oldest message for exactly that window, or for any target when
// null. When none is posted, a paint message for a window with an invalid
// area comes instead (the oldest such window). Empty when nothing is pending.
std::optional<Message> takeMessage(const Window *window = nullptr);
// Takes the oldest posted message for exactly that window, or for any target
// when null; never a paint for an invalid window. Empty when none is posted.
std::optional<Message> takePostedMessage(const Window *window = nullptr);
bool hasPendingMessages();
// Whether the busy-time pump has work: the backend first moves the input its
// display received into the queue (backend.h); then a message is posted, or a window
// became invalid since a look for windows to paint last found none and a
// busy-time paint is due. A few loads and at most one clock reading, for the
// pump's calls between the steps of a computation.
bool mayHaveMessages();
// Whether busy time may paint now: a window may be invalid, and no busy-time
// paint happened in the last fifth of a second of the program's clock
// (platform/clock). Busy time records what changes at once and paints at
// most five times a second; the message loop paints whenever it takes its turn.
bool isBusyPaintDue();
// Busy time painted: the next busy-time paint waits a fifth of a second.
void noteBusyPaint();
// Forgets the last busy-time paint, so that the next one is due at once (a
// fresh screen: tests).
void forgetBusyPaint();
// Windows note that part of them became invalid.
void notePaintPending();
// Drops every posted message.
void clearMessageQueue();

// Accelerators translate key presses for the owner and the windows below it.
void setApplicationAccelerators(const AcceleratorTable *table, Window *owner);
// When the message is a key press of an accelerator of the table, for the
// owner or a window below it, turns it into that command for the owner.
bool translateAccelerator(const AcceleratorTable &table, Window &owner, Message &message);
// Hands the message to its target's WindowProc; a message for a window that
// no longer exists is dropped (answer -1).
long dispatchMessage(const Message &message);
// Takes, translates and dispatches messages until none is pending, then
// deletes the windows shut down meanwhile. Answers how many were dispatched.
int pumpMessages();

// Asks the message loop to end with a status.
void postQuitMessage(int status);
// Pumps messages until a quit is posted or nothing is pending; answers the
// quit status, or -1 when the loop ran out of messages without a quit.
int runMessageLoop();

// Tracks a popup menu for its owner: the owner initialises it, the user
// chooses. A chosen item that exists and is not grey is posted to the owner
// as a command and answered; otherwise 0.
int trackPopupMenu(Menu &popup, Point screen, Window &owner);

} // namespace zolvin::platform
