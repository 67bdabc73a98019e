// object_window_commands.cpp: the object windows' command table and the paths its rows take.
#include "shell/object_window_commands.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "database/db_spec_dialog.h"
#include "graph/graph_options_sheet.h"
#include "database/store_fetch_dialogs.h"
#include "platform/ui/busy.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "shell/base_window.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/option_dialogs.h"
#include "shell/print_setup_dialog.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"
#include "shell/window_list.h"

#include <algorithm>
#include <optional>

namespace zolvin {

namespace {

using K = WindowCommandKind;

// The rows in table order. Menu paths and buttons that send each id are
// given beside the rows where they help.
constexpr WindowCommand commandRows[] = {
    {1000, 1050, K::viewItem, "", -1}, // view and procedure items: item id - 1000
    {1080, 1080, K::viewItem, "", 80}, // the label view
    {1250, 1265, K::paneCommand, "", 0},
    {275, 275, K::keyword, "NEW", 0},
    {276, 276, K::keyword, "PROGRAM", 0},
    {277, 277, K::keyword, "CREATE", 0},
    {283, 283, K::keyword, "DBCREATE", 0},
    {199, 199, K::swapFocus, "", 0},  // Window: Swap Command-Edit Focus (F5)
    {198, 198, K::nextWindow, "", 0}, // Window: Activate Next (F6)
    {234, 234, K::optionDialog, "", 0},
    {233, 233, K::optionDialog, "", 0},
    {257, 257, K::optionDialog, "", 0},
    {245, 245, K::graphDefaults, "", 0}, // Options: Graphics Defaults
    {268, 268, K::optionDialog, "", 0},
    {269, 269, K::optionDialog, "", 0},
    {239, 239, K::optionDialog, "", 0},
    {202, 202, K::keyword, "SMPL", 0},
    {203, 203, K::keyword, "RANGE", 0},
    {204, 204, K::windowOperation, "", 0}, // Estimate
    {240, 240, K::keyword, "LS", 0},
    {205, 205, K::keyword, "SYS", 0},
    {218, 218, K::keywordInWindow, "GENR", 0},
    {272, 272, K::keyword, "SHOW", 0},
    {242, 242, K::keyword, "GENR", 0},
    {229, 229, K::print, "", 0},
    {210, 210, K::keyword, "FIT", 0},
    {215, 215, K::keyword, "DATA", 0},
    {246, 246, K::optionDialog, "", 0},
    {247, 247, K::optionDialog, "", 0},
    {270, 270, K::optionDialog, "", 0},
    {271, 271, K::optionDialog, "", 0},
    {287, 287, K::keyword, "Line", 0},
    {288, 288, K::keyword, "BAR", 0},
    {289, 289, K::keyword, "SCAT", 0},
    {290, 290, K::keyword, "XY", 0},
    {291, 291, K::keyword, "PIE", 0},
    {474, 474, K::graphPaneCommand, "", 0}, // Zoom +/-
    {475, 475, K::graphPaneCommand, "", 0}, // Remove selected
    {232, 232, K::paneOperation, "", 0},    // Font
    {230, 230, K::paneOperation, "", 0},    // Sample +/-
    {231, 231, K::paneOperation, "", 0},    // Label +/-
    {284, 284, K::paneOperation, "", 0},    // Transpose, Wide, Order
    {264, 264, K::paneOperation, "", 0},    // InsDel
    {481, 481, K::paneOperation, "", 0},    // Edit +/-
    {482, 482, K::paneOperation, "", 0},    // Title
    {292, 292, K::paneOperation, "", 0},    // Units, Transform
    {236, 236, K::printSetup, "", 0},
    {265, 265, K::optionDialog, "", 0},
    {470, 470, K::closeWindow, "", 0},
    {238, 238, K::windowOperation, "", 0},     // Update from DB
    {24333, 24333, K::windowOperation, "", 0}, // Save
    {24334, 24334, K::windowOperation, "", 0}, // Save As
    {226, 226, K::keyword, "FETCH", 0},
    {227, 227, K::windowOperation, "", 0}, // Store to DB
    {790, 790, K::keyword, "READ", 0},
    {792, 792, K::keyword, "WRITE", 0},
    {791, 791, K::keyword, "CFETCH", 0},
    {279, 279, K::keyword, "CBOC", 0},
    {280, 280, K::keyword, "TSDFETCH", 0},
    {281, 281, K::keyword, "TSDSTORE", 0},
    {741, 741, K::popup, "", 7}, // Define State Space
    {24322, 24322, K::editOperation, "", 0},
    {24323, 24323, K::editOperation, "", 0},
    {24324, 24324, K::editOperation, "", 0},
    {24351, 24351, K::editOperation, "", 0},
    {24353, 24353, K::editOperation, "", 0},
    {24352, 24352, K::editOperation, "", 0},
    {472, 472, K::windowOperation, "", 0},   // Name
    {471, 471, K::popup, "", 0},             // View (also the menu bar's Procs)
    {1226, 1226, K::popup, "", 1},           // Procs button
    {274, 274, K::popup, "", 2},             // Objects button
    {1227, 1227, K::windowOperation, "", 0}, // Delete
    {273, 273, K::copyObject, "COPY", 0},
    {228, 228, K::keyword, "RUN", 0},
    {418, 418, K::windowOperation, "", 0}, // Freeze
    {212, 212, K::windowOperation, "", 0}, // Forecast, Solve
    {225, 225, K::windowOperation, "", 0}, // MergeText
    {196, 196, K::notImplemented, "", 0},
    {207, 207, K::keyword, "IDENT", 0},
    {208, 208, K::keyword, "UROOT", 0},
    {223, 223, K::keyword, "HPF", 0},
    {222, 222, K::keyword, "HIST", 0},
    {258, 258, K::keyword, "SMOOTH", 0},
    {219, 219, K::keyword, "SEAS", 0},
    {267, 267, K::keyword, "STATS(I)", 0},
    {260, 260, K::keyword, "STATS(C)", 0},
    {220, 220, K::keyword, "COV", 0},
    {261, 261, K::keyword, "COR", 0},
    {262, 262, K::keyword, "COINT", 0},
    {224, 224, K::keyword, "CAUSE", 0},
    {259, 259, K::keyword, "CROSS", 0},
    {221, 221, K::keyword, "VAR", 0},
    {285, 285, K::registryDialog, "", 0}, // Options: Database Registry
    {286, 286, K::storageOptions, "", 0},
    {2900, 2900, K::tableOptions, "", 0},
    {2910, 2910, K::rowOptions, "", 0},
};

// Index of the Objects popup in which openWindowPopup exchanges one item for the active window's
// own view options.
constexpr int sharedObjectsPopup = 26;
// Position of that item within the popup; removal and insertion both use it, so the items around
// it keep their places.
constexpr int viewOptionsItem = 9;
// The popup index for a popup row whose argument is not 0, 1 or 2; those three ask the active
// window for its index.
constexpr int stateSpacePopup = 56;

// The active window, or null when it is the command window or there is none.
TBaseWindow *activeViewWindow()
{
    TBaseWindow *active = getActiveObjectWindow();
    return active && active->windowKind() != BaseWindowKind::command ? active : nullptr;
}

// Carries out the windowOperation rows. Each such id needs a case here, since an id without one
// passes through the default and does nothing. The window is not touched after the switch, because
// an operation such as Delete may have ended it.
void runWindowOperation(TBaseWindow &window, int id)
{
    clearStatusLine();
    platform::busyCursor().pushBusy();
    switch (id) {
    case 204:
        window.estimate();
        break;
    case 212:
        window.forecast();
        break;
    case 225:
        window.merge();
        break;
    case 227:
        window.storeToDatabase();
        break;
    case 238:
        window.updateFromDatabase();
        break;
    case 418:
        window.freeze();
        break;
    case 472:
        window.nameObject();
        break;
    case 1227:
        window.deleteObject();
        break;
    case 24333:
        (void)window.save();
        break;
    case 24334:
        (void)window.saveAs(vstring());
        break;
    default:
        break;
    }
    // The busy state is taken back before a pending error is shown, so the user does not answer
    // the error under a busy cursor.
    platform::busyCursor().popBusy();
    showPendingError();
}

void runEditOperation(TBaseWindow &window, int id)
{
    // The refresh comes before the pane is looked up, so the edit acts on the pane as the refresh
    // left it.
    window.refreshWorkfileWindows();
    if (TSubWindow *pane = window.pane()) {
        switch (id) {
        case 24322:
            pane->cut();
            break;
        case 24323:
            pane->copy();
            break;
        case 24324:
            pane->paste();
            break;
        default:
            // Find, Replace and Next belong to a pane's text editor; the
            // panes here have none yet.
            break;
        }
    }
    showPendingError();
}

// The pane's own command of the id (a table pane's Edit +/-, Units, ...); nothing without one.
void runPaneOperation(int id)
{
    TSubWindow *pane = getActivePane();
    if (!pane)
        return;
    if (const platform::CommandEntry *entry = pane->Find(id)) {
        // The handler is copied out of the entry before it runs, because the command may change or
        // replace the pane that holds the entry.
        const auto handler = entry->handler;
        handler();
    }
    showPendingError();
}

// Steps through the collected windows in their order and wraps at the end. The command window is
// taken out first, so with only that one open nothing happens.
void activateNextWindow()
{
    // The docked command window is never brought up: the next is counted
    // from the window shown active (the one last used while the command
    // window has the focus).
    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    std::vector<TBaseWindow *> windows;
    for (TBaseWindow *window : list.windows())
        if (window->windowKind() != BaseWindowKind::command)
            windows.push_back(window);
    if (windows.empty())
        return;
    TBaseWindow *current = getActiveObjectWindow();
    // With the command window active, the search starts from the child its client still shows as
    // active. With no active window at all, current stays null and is not found in the list.
    if (!current || current->windowKind() == BaseWindowKind::command)
        current =
            dynamic_cast<TBaseWindow *>(current ? current->client().captionActiveChild() : nullptr);
    // With windows A, B and C, B leads to C and C leads back to A; a current window that is not in
    // the list also leads to A. A single window is simply activated again.
    const auto at = std::find(windows.begin(), windows.end(), current);
    TBaseWindow *next =
        at == windows.end() || std::next(at) == windows.end() ? windows.front() : *std::next(at);
    next->activate();
}

// The direction depends on where the focus is now: from the command pane it goes to the active
// window's pane, from anywhere else to the command window.
void swapFocus()
{
    CommandWindow *command = commandWindow();
    const bool commandHasFocus = command && command->pane() && command->pane()->hasFocus();
    if (commandHasFocus) {
        // activeViewWindow is tested as well because the active pane may be the command window's
        // own. With no other window to go to, the focus stays where it is.
        if (TSubWindow *pane = getActivePane(); pane && activeViewWindow())
            pane->SetFocus();
        return;
    }
    focusCommandWindow();
}

} // namespace

// The span views a table with static lifetime, so callers may keep it.
std::span<const WindowCommand> objectWindowCommands()
{
    return commandRows;
}

// Both ends of a row's range count and the first matching row wins, so a new row must not overlap
// an earlier one. For example 1003 falls in the row from 1000 to 1050, 1080 has its own row, and
// 1060 has none and gives null.
const WindowCommand *findObjectWindowCommand(int id)
{
    for (const WindowCommand &row : commandRows)
        if (id >= row.firstId && id <= row.lastId)
            return &row;
    return nullptr;
}

// Opens one popup of the shared menu under the toolbar of the active window. The position serves
// two ends: it places the popup sideways, and position 2 marks the Objects button. Without an
// active window, a loaded menu or a popup at the index, nothing opens.
void openWindowPopup(int menuIndex, int buttonPosition)
{
    TBaseWindow *window = getActiveObjectWindow();
    std::optional<platform::Menu> &source = shellState().viewEqMenu;
    platform::Menu *found = window && source ? source->popupAt(menuIndex) : nullptr;
    if (!found)
        return;
    // The item exchange below is made on this local menu, so that one window's view options do not
    // end up in the menu all windows share.
    platform::Menu popup = *found;
    if (buttonPosition == 2 && menuIndex == sharedObjectsPopup) {
        const int optionsIndex = window->viewOptionsMenuIndex();
        const platform::Menu *options = source->popupAt(optionsIndex);
        (void)popup.removeAt(viewOptionsItem);
        // Put back at the place just emptied. A window whose options index finds no popup gets an
        // empty submenu, which keeps the item in its position.
        popup.insertPopup(viewOptionsItem, "&View Options", options ? *options : platform::Menu());
    }
    const platform::Point origin = window->clientOrigin();
    // Each position is six characters wide, a character counting as one pixel less than
    // guiCharWidth. With a width of 8, position 2 opens 2 * 6 * 7 = 84 pixels right of the client
    // origin and position 0 right at it.
    const int x = origin.x + buttonPosition * 6 * (shellState().guiCharWidth - 1);
    (void)platform::trackPopupMenu(popup, platform::Point{x, origin.y}, *window);
    showPendingError();
    CommandWindow *command = commandWindow();
    // When the command window is the focused one after the popup has closed, it is given the focus
    // afresh.
    if (command && getFocusedObjectWindow() == command)
        focusCommandWindow();
}

// Finds the row of the id and acts by its kind. The result tells only whether the id has a row: a
// command that needs a window and finds none, or one that fails, still answers true. Keyword rows
// run as command text and need no window; the rows that work on a window or a pane are skipped
// without one.
bool runObjectWindowCommand(int id)
{
    const WindowCommand *row = findObjectWindowCommand(id);
    if (!row)
        return false;
    // Null also when the command window is the active one, so the window commands below never act
    // on it.
    TBaseWindow *active = activeViewWindow();
    switch (row->kind) {
    case K::keyword:
        (void)executeCommandText(vstring(row->text));
        break;
    // The command runs with the active window and its object as context, and with null for both
    // when there is no such window.
    case K::keywordInWindow:
        (void)dispatchCommand(vstring(row->text), active ? active->getObject() : nullptr, active);
        break;
    case K::copyObject:
        // COPY takes the window's object as its context when there is one; otherwise the bare
        // command runs as if it had been typed.
        if (active && active->getObject())
            (void)dispatchCommand(vstring(row->text), active->getObject(), active);
        else
            (void)executeCommandText(vstring(row->text));
        break;
    case K::viewItem:
        if (active)
            (void)active->runViewMenuItem(row->argument >= 0 ? row->argument : id - row->firstId);
        break;
    case K::paneCommand:
        if (TSubWindow *pane = getActivePane(); pane && active) {
            WindowBaseState &state = windowBaseState();
            // The flag's former value is kept and put back, so a pane command started inside
            // another one does not clear the flag while the outer one is still running.
            const bool outer = state.commandRunning;
            state.commandRunning = true;
            // The pane gets the offset in the row's range, so 1252 arrives as 2. The row's
            // argument is not used for this kind.
            pane->paneCommand(id - row->firstId);
            state.commandRunning = outer;
        }
        break;
    case K::windowOperation:
        if (active)
            runWindowOperation(*active, id);
        break;
    case K::paneOperation:
        if (active)
            runPaneOperation(id);
        break;
    case K::graphPaneCommand:
        // Unlike the ranged pane commands, these hand the pane the whole id, and only a graph pane
        // receives it.
        if (TSubWindow *pane = getActivePane(); pane && active && pane->paneKind() == graphPane)
            pane->paneCommand(id);
        showPendingError();
        break;
    case K::editOperation:
        if (active)
            runEditOperation(*active, id);
        break;
    case K::popup: {
        if (!active)
            break;
        // The row's argument first picks the popup and is then passed on as the button position.
        // Row 741 has argument 7, so it keeps this default index and opens seven positions along.
        int index = stateSpacePopup;
        if (row->argument == 0)
            index = active->viewMenuIndex();
        else if (row->argument == 1)
            index = active->procsMenuIndex();
        else if (row->argument == 2)
            index = active->objectsMenuIndex();
        openWindowPopup(index, row->argument);
        break;
    }
    case K::print:
        if (TSubWindow *pane = getActivePane(); pane && active)
            pane->print(active->isUntitled() ? "Untitled" : active->getName().toStdString());
        showPendingError();
        break;
    case K::printSetup:
        showPrintSetup();
        break;
    case K::optionDialog:
        (void)runOptionCommand(id);
        break;
    case K::registryDialog:
        (void)runRegistryDialog(0);
        showPendingError();
        break;
    case K::graphDefaults:
        // The defaults are saved only after OK; any other way out of the sheet skips the save.
        if (showGraphOptionsSheet(nullptr, nullptr, graphSheetGlobal) == platform::buttonOk)
            saveGraphDefaultSettings();
        showPendingError();
        break;
    case K::nextWindow:
        activateNextWindow();
        break;
    case K::swapFocus:
        swapFocus();
        break;
    case K::notImplemented:
        // The error is set and shown at once, so the user gets an answer and no error stays
        // pending for the next command.
        setErrorCode(errNotImplemented);
        showPendingError();
        break;
    case K::storageOptions:
        (void)editDefaultStorageOptions();
        showPendingError();
        break;
    case K::notAvailable:
        setErrorWithText(errNotAvailable, vstring(row->text), vstring());
        showPendingError();
        break;
    case K::tableOptions:
        if (active)
            active->tableOptions();
        showPendingError();
        break;
    case K::rowOptions:
        if (active)
            active->rowOptions();
        showPendingError();
        break;
    case K::closeWindow:
        if (active)
            active->closeWindow();
        // The pending error is shown without going through the window again, as closing may have
        // ended it.
        showPendingError();
        break;
    }
    return true;
}

} // namespace zolvin
