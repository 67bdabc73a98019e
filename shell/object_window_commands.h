// object_window_commands.h: the command table of the object windows: which menu item or button
// id runs which command keyword, window or pane operation, popup or option dialog.
#pragma once

#include <span>

namespace zolvin {

// What a row of the table does with its id.
enum class WindowCommandKind {
    keyword,          // runs the keyword with no window context
    keywordInWindow,  // runs the keyword with the active window (and its object) as context
    copyObject,       // "COPY" in the active window when it shows an object, else with none
    viewItem,         // the active window's view item id - first id (or the row's argument)
    paneCommand,      // the active pane's command id - first id, commandRunning set
    windowOperation,  // an operation of the active window (status cleared, wait cursor)
    paneOperation,    // the active pane's own command of the id; nothing without one
    graphPaneCommand, // the active graph pane's command of the id
    editOperation,    // Cut, Copy, Paste, Find, Replace, Next of the active pane
    popup,            // the "ViewEq" popup of the active window, shifted by the argument
    print,            // the active pane prints with the window's name as title
    printSetup,       // the print setup dialog over the command window
    graphDefaults,    // the options sheet on the defaults of new graphs, saved on OK
    optionDialog,     // an option dialog or switch of the Options menu
    nextWindow,       // the window after the active one comes to the top
    swapFocus,        // the focus moves between the command window and the active pane
    notImplemented,   // error 400
    notAvailable,     // error 950 naming the row's text
    storageOptions,   // the database default storage options, saved to the settings
    tableOptions,     // the table options of a table pane
    rowOptions,       // the row options of a table pane
    closeWindow,      // closes the active window, never the command window
    registryDialog,   // the database registry dialog
};

// One row: the ids it covers (first to last), what it does, the keyword or
// the name of what is not available, and a number (a view item, a popup's
// button position).
struct WindowCommand {
    int firstId;
    int lastId;
    WindowCommandKind kind;
    const char *text;
    int argument;
};

// The rows in table order; the first row covering an id wins.
std::span<const WindowCommand> objectWindowCommands();
// The row of the id; null when the table has none.
const WindowCommand *findObjectWindowCommand(int id);
inline bool hasObjectWindowCommand(int id)
{
    return findObjectWindowCommand(id) != nullptr;
}

// Runs the id's row on the active window and pane; false when the table has
// no row for it.
bool runObjectWindowCommand(int id);

// The popup of "ViewEq" at the position as the active window opens it for
// the button at `buttonPosition` (0 View, 1 Procs, 2 Objects, 7 state
// space): the shared Objects popup (26) gets the pane's view options as its
// item 9. Tracked at the window's client origin (on the screen) moved right
// by buttonPosition x 6 x (guiCharWidth - 1) pixels.
void openWindowPopup(int menuIndex, int buttonPosition);

} // namespace zolvin
