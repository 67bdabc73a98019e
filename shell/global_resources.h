// global_resources.h: what windows and objects share for the whole run: drawing resources,
// menus, the object classes' attribute records and button bars, and the database library.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class TBaseWindow;
class ZolvinApp;

namespace platform {
class Window;
}

// Creates, once during the frame's set-up, in this order: the random seed
// from the clock; the frame's status text "Welcome to Zolvin"; the
// accelerators "FileCommands" of the application; the five brushes, the
// icon "QZWIN" and the three pens; the 25 object bitmaps; the menu "ViewEq";
// the sixteen attribute records of the object classes with their bars; the
// eight view bars; the frame's menu bar reference; the database library with
// its two message handlers. Then the application counts as initialised.
// Missing resources are left out without an error. Answers 1.
int InitGlobals(ZolvinApp &application);

// Releases what InitGlobals made. The database library's clean-up and the
// release of the GUI font run on every call; the rest only on the first
// call after InitGlobals, which clears the application's initialised flag,
// so a second call releases nothing twice.
void ShutdownGlobals(ZolvinApp &application);

// The database library's handlers: the status handler shows the text on the
// status line; the warning handler also inserts "WARNING: " + text + CR LF
// at the command window's caret. Both then run the busy-time pump and answer
// nonzero when the user broke (or an error is pending).
int dbStatusMessageHandler(const vstring &text);
int dbWarningMessageHandler(const vstring &text);

// The frame's window; null when there is none.
platform::Window *getFrameHandle();
// Paints the frame at once when part of it is invalid.
void updateFrameWindow();
// The frame's active object window; null when there is none.
TBaseWindow *getFrameActiveWindow();

} // namespace zolvin
