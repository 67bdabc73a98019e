// frame_window.cpp: the frame and its MDI client.
#include "shell/frame_window.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/database_open.h"
#include "command/general_commands.h"
#include "command/workfile_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "platform/draw/device_context.h"
#include "platform/fs/paths.h"
#include "platform/process/process.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "shell/about_box.h"
#include "shell/command_window.h"
#include "shell/global_resources.h"
#include "shell/shell_state.h"
#include "shell/window_list.h"
#include "shell/workfile_close_check.h"
#include "shell/zolvin_app.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zolvin {

namespace {

// Popup positions of the menu bar (before the shift of a maximised child).
enum FramePopup : int {
    popupFile = 0,
    popupEdit = 1,
    popupObjects = 2,
    popupView = 3,
    popupProcs = 4,
    popupQuick = 5,
    popupOptions = 6,
    popupWindow = 7,
    popupHelp = 8,
};

// The general Objects popup, and the "ViewEq" popup inserted in its place.
constexpr int generalObjectsIndex = 26;
constexpr int insertedObjectsIndex = 61;
// The Help popup of "ViewEq" when no update help file exists.
constexpr int helpPopupIndex = 91;
// The number of command ids set aside for recent files. The settings hold recentFileCount names,
// and openRecentFile ignores an id beyond them.
constexpr int recentFileCommandCount = 10;
// The Window menu lists at most this many windows.
constexpr int windowListCount = 9;

// The windows the Window menu lists and Activate Next passes through: every
// window but the docked command window, in the client's order.
std::vector<TBaseWindow *> listedWindows()
{
    // The list is built afresh at each call. The Window menu and its commands both number windows
    // by their position in it, so the two must go on using this one function.
    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    std::vector<TBaseWindow *> windows;
    for (TBaseWindow *window : list.windows())
        if (window->windowKind() != BaseWindowKind::command)
            windows.push_back(window);
    return windows;
}
constexpr const char *homePage = "https://zolvin.org/";

// The File items that need a workfile: fetch, DRI, read, store, write, 279, TSD import and export.
constexpr int workfileFileItems[] = {226, 791, 790, 227, 792, 279, 280, 281};
// The Edit items of text panes: Undo, Cut, Delete, Find, Replace, Next, 24326, Merge.
constexpr int textPaneEditItems[] = {24321, 24322, 24325, 24351, 24352, 24353, 24326, 225};

// A sunken box: shadow on the top and left edges, highlight on the bottom and right.
void drawSunkenBox(platform::DeviceContext &device, const platform::Rect &box)
{
    using platform::SystemColour;
    // The first pen runs from the bottom left corner up and then right; the second goes on from
    // there, down the right edge and back along the bottom. The lines lie at right - 1 and bottom
    // - 1, inside the rectangle, and the device gets its old pen back at the end.
    const platform::Pen oldPen = device.selectPen(
        {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::buttonShadow)});
    device.moveTo({box.left, box.bottom - 1});
    device.lineTo({box.left, box.top});
    device.lineTo({box.right - 1, box.top});
    device.selectPen(
        {platform::PenStyle::solid, 1, platform::systemColour(SystemColour::buttonHighlight)});
    device.lineTo({box.right - 1, box.bottom - 1});
    device.lineTo({box.left, box.bottom - 1});
    device.selectPen(oldPen);
}

} // namespace

// ---- TZolvinMDIClient ----------------------------------------------------------------

TZolvinMDIClient::TZolvinMDIClient(platform::Window *frame) : MdiClient(frame) {}

// Input the busy filter takes is answered with 0 and does not reach the MDI client; other messages
// pass through as usual.
long TZolvinMDIClient::WindowProc(const platform::Message &message)
{
    return platform::filterBusyInput(message) ? 0 : MdiClient::WindowProc(message);
}

// Closes the workfile windows, then the editor windows, each group from the back of its list. A
// window that refuses makes the result false, but the ones after it are still asked. A pending
// error stops both passes, is shown here and also gives false.
bool TZolvinMDIClient::CloseChildren()
{
    clearStatusLine();
    bool allClosed = true;
    for (const int filter : {TWindowList::workfileWindows, TWindowList::editorWindows}) {
        // The windows are collected into a list of their own, because closing them changes the
        // client's children during the walk. The second group is collected only after the first
        // has been dealt with.
        TWindowList snapshot;
        snapshot.collectWindows(filter);
        const std::vector<TBaseWindow *> &windows = snapshot.windows();
        for (auto it = windows.rbegin(); it != windows.rend() && !errorPending(); ++it) {
            // The command window belongs to the frame for as long as the program runs, so closing
            // everything passes over it.
            if ((*it)->windowKind() == BaseWindowKind::command)
                continue;
            if ((*it)->CanClose())
                (*it)->ShutDownWindow();
            else
                allClosed = false;
        }
    }
    if (!errorPending())
        return allClosed;
    showPendingError();
    return false;
}

// ---- TZolvinFrame: construction and set-up -------------------------------------------------

TZolvinFrame::TZolvinFrame(ZolvinApp &application, std::string title, platform::Menu menuBar,
                           TZolvinMDIClient *client)
    : FrameWindow(std::move(title), std::move(menuBar), client), application_(application),
      client_(client)
{
    // The shell's own code finds the frame through shellState, while the platform layer uses the
    // registry filled below; both are set before the commands are added.
    shellState().frame = this;
    // The status line, question boxes and the pump find the frame and its
    // client through the window registry.
    platform::shellWindows().frame = this;
    platform::shellWindows().mdiClient = client;
    addFrameCommands();
}

// Each registration is withdrawn only if it still names this frame, so that one made since by
// another frame survives.
TZolvinFrame::~TZolvinFrame()
{
    if (shellState().frame == this)
        shellState().frame = nullptr;
    platform::ShellWindows &windows = platform::shellWindows();
    if (windows.frame == this) {
        windows.frame = nullptr;
        windows.mdiClient = nullptr;
    }
}

long TZolvinFrame::WindowProc(const platform::Message &message)
{
    return platform::filterBusyInput(message) ? 0 : FrameWindow::WindowProc(message);
}

// Falls back to the command window when no child is active or the active child is not an object
// window. The result is null when there is no command window either, as before SetupWindow and
// after CleanupWindow, so callers test it.
TBaseWindow *TZolvinFrame::activeObjectWindow() const
{
    if (client_)
        if (auto *active = dynamic_cast<TBaseWindow *>(client_->activeChild()))
            return active;
    return commandWindow_;
}

void TZolvinFrame::addFrameCommands()
{
    // File: New: Text File and the four File: Open items run their commands,
    // which ask for the file through the file dialog of their kind.
    const std::pair<int, const char *> fileCommands[] = {{commandNewTextFile, "EDIT"},
                                                         {commandOpenWorkfile, "OPEN"},
                                                         {commandOpenDatabase, "DBOPEN"},
                                                         {commandOpenProgram, "OPEN(P)"},
                                                         {commandOpenTextFile, "OPEN(T)"}};
    for (const std::pair<int, const char *> &entry : fileCommands) {
        // The handler keeps this pointer to a string literal, which lives as long as the program;
        // the array it comes from ends with this method.
        const char *command = entry.second;
        addCommand(entry.first, [command] {
            (void)executeCommandText(vstring(command));
            showCommandError();
        });
    }
    addCommand(commandExit, [] { exitProgram(); });
    // The result is not needed here: CloseChildren shows its own error, and windows that refuse
    // stay open.
    addCommand(commandCloseAll, [this] { client_->CloseChildren(); });
    addCommand(commandCloseAllObjects, [] {
        TWindowList objects;
        int answer = 0;
        (void)objects.closeWorkfileWindows(nullptr, answer);
        platform::deleteCondemnedWindows();
        showPendingError();
    });
    addCommand(commandAbout, [] { showAboutBox(); });
    addCommand(commandHelpTopics, [this] { showHelp(11, 0); });
    const std::pair<int, int> topics[] = {{commandReadMe40, 10000},
                                          {commandReadMe41, 20000},
                                          {commandObjectReference, 10255},
                                          {commandCommandReference, 10254},
                                          {commandFunctionReference, 10628},
                                          {commandMatrixReference, 10279},
                                          {commandProgrammingReference, 10298}};
    for (const std::pair<int, int> &entry : topics) {
        // Copied out of the loop so that each handler keeps its own topic.
        const int topic = entry.second;
        addCommand(entry.first, [this, topic] { showHelp(1, topic); });
    }
    addCommand(commandUsersGuide, [this] { openManual("Docs/Users Guide 4.0.pdf"); });
    addCommand(commandReferenceManual, [this] { openManual("Docs/Command Ref 4.0.pdf"); });
    addCommand(commandUpdateManual, [this] { openManual("Docs/Zolvin 4.1 Update.pdf"); });
    addCommand(commandHomePage, [this] { openHomePage(); });
    for (int i = 0; i < recentFileCommandCount; ++i)
        addCommand(commandFirstRecentFile + i,
                   [this, i] { openRecentFile(commandFirstRecentFile + i); });
    addCommand(commandStatusButton, [this] { EvStatusButton(); });
    for (int i = 0; i < windowListCount; ++i)
        addCommand(commandFirstWindow + i, [i] {
            // The list is taken when the command runs, not when it is added. A number beyond the
            // windows now open does nothing.
            const std::vector<TBaseWindow *> windows = listedWindows();
            if (i < static_cast<int>(windows.size()))
                windows[static_cast<std::size_t>(i)]->activate();
        });
}

// Steps 1 and 2 of the set-up: the GUI font and its measures.
void TZolvinFrame::measureGuiFont()
{
    ShellState &state = shellState();
    platform::RecordingDevice device;
    state.sharedGuiFont = platform::guiFont();
    device.selectFont(*state.sharedGuiFont);
    // The average over ten digits, rounded down: an extent of 65 gives 6. Status line margins and
    // the command window's first width are multiples of it.
    state.guiCharWidth = device.textExtent("0123456789").width / 10;
    state.guiCharHeight = device.textExtent("0").height;
    state.sharedButtonBarHeight = state.guiCharHeight + 9;
}

// The order matters. The font measures come first because the command window's width and the
// layout in EvSize use them; the settings come before the windows because they fill placement_,
// which gives the sizes of both the command window and the frame. False means that the base set-up
// or the command window failed.
bool TZolvinFrame::SetupWindow()
{
    measureGuiFont();
    // The settings object exists from its first use on (zolvinIni).
    InitGlobals(application_);
    ReadAllSettings(zolvinIni(), &placement_);
    // A program started from a shell works in the folder it was started in,
    // so relative file names mean what they mean to the rest of the user's tools.
    const std::string folder = platform::currentFolder();
    // A folder that is refused is not a reason to stop: the error is cleared so that it does not
    // show up later as the failure of some other command.
    if (!folder.empty() && !zolvinIni().setDefaultPath(vstring(std::string_view(folder)), false))
        clearError();
    // No splash window: there is nothing to show it on.
    if (!FrameWindow::SetupWindow())
        return false;
    // The command window starts 66 characters wide at the recorded height;
    // the first resize docks it across the client.
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    commandWindow_ = new CommandWindow(*client_);
    // The window starts left of and above the client, so that its left border and caption lie out
    // of sight. With a caption of 19 and a frame of 4 the top is 1 - 19 - 4 = -22, and the content
    // begins at 1. EvSize uses the same offsets.
    commandWindow_->moveWindow(-metrics.frameWidth, 1 - metrics.captionHeight - metrics.frameHeight,
                               66 * shellState().guiCharWidth, placement_.commandWindowHeight);
    if (!commandWindow_->Create())
        return false;
    const platform::Rect workArea = platform::systemMetrics().workArea;
    // The recorded placement is used when it has a real size and its x is not 6000; otherwise the
    // frame fills the work area. The command window exists by now, so the resize can dock it.
    if (placement_.width > 0 && placement_.height > 0 && placement_.x != 6000)
        moveWindow(placement_.x, placement_.y, placement_.width, placement_.height);
    else
        moveWindow(workArea);
    // File types and the help path are the desktop's business: nothing is
    // written outside the user's own settings.
    insertHelpPopup();
    return true;
}

// Step 13: no help file exists, so the Help popup without the update items.
void TZolvinFrame::insertHelpPopup()
{
    const ShellState &state = shellState();
    if (!state.viewEqMenu)
        return;
    // Goes in at position 8, after the Window popup, and so completes the nine items that
    // EvInitMenu expects on the bar.
    if (const platform::Menu *help = state.viewEqMenu->popupAt(helpPopupIndex))
        menuBar().insertPopup(popupHelp, "&Help", *help);
}

// Both child pointers are dropped before the globals are shut down, so that later calls do not
// reach deleted windows: activeObjectWindow then has no command window to return, and CanClose
// does not save the placement.
void TZolvinFrame::CleanupWindow()
{
    // The help viewer has nothing to quit. The command window and the status
    // button went with the frame's children just before; the frame deletes them.
    commandWindow_ = nullptr;
    statusButton_ = nullptr;
    ShutdownGlobals(application_);
}

// ---- Status line -----------------------------------------------------------------------------

const std::string &TZolvinFrame::statusText() const
{
    return platform::statusText();
}

void TZolvinFrame::setStatusText(const std::string &text, bool force)
{
    platform::setStatusText(text);
    // The text is stored in every case, and the next paint shows it. Only the repaint depends on
    // the frame having a handle and on display updates being allowed or forced.
    if (!hasHandle() || !(force || isDisplayUpdateAllowed()))
        return;
    const ShellState &state = shellState();
    const platform::Rect client = clientRect();
    // The area runs from the message to the right edge, fields included, because the length of the
    // message decides in Paint whether the fields are drawn.
    invalidateRect({state.guiCharWidth + state.guiCharHeight,
                    client.bottom - state.guiCharHeight - 8, client.right, client.bottom});
}

std::vector<std::string> TZolvinFrame::statusFieldTexts() const
{
    const workfile *current = currentWorkfile();
    std::string path;
    // The third field shows one thing at a time: a running program comes before a data transfer,
    // and the path appears when there is neither.
    if (programState().programRunning)
        path = "F1 key breaks out of program.";
    else if (programState().dataTransfer)
        path = "F1 key cancels data transfer";
    else
        path = "Path = " + zolvinIni().currentFolder.toStdString();
    // The database's name keeps the case it was given, as paths do.
    const vstring &database = zolvinIni().defaultDatabaseEntry().alias;
    // The order is that of painting from the right edge inwards, so the workfile ends up
    // rightmost. The workfile's name is put in lower case, unlike the database's.
    return {current ? "WF = " + asciiLowerCopy(current->name()) : "WF = none",
            "DB = " + (database.isEmpty() ? std::string("none") : database.toStdString()), path};
}

void TZolvinFrame::refreshStatusFields()
{
    // paintedFields_ holds what Paint used last, so calls that find nothing new cost no repaint.
    if (!hasHandle() || statusFieldTexts() == paintedFields_)
        return;
    const platform::Rect client = clientRect();
    invalidateRect({client.left, statusLineTop_ - 1, client.right, client.bottom});
}

// Draws the band below the MDI client: the fields from the right, then the message in the space
// left over. With guiCharWidth 7 the margin m is 8 and the gap 17, so a field whose text is 50
// wide takes 67, its text starting 8 in from the left edge.
void TZolvinFrame::Paint(platform::DeviceContext &device, bool, const platform::Rect &)
{
    const ShellState &state = shellState();
    const int m = state.guiCharWidth + 1;
    const int gap = 2 * m + 1;
    const int width = clientRect().width();
    const int bandTop = statusLineTop_ - 1;
    const int bandBottom = statusLineTop_ + state.guiCharHeight + 8;
    device.selectFont(state.sharedGuiFont ? *state.sharedGuiFont : platform::guiFont());
    const platform::Colour oldColour =
        device.setTextColour(platform::systemColour(platform::SystemColour::buttonText));
    const platform::BackgroundMode oldMode =
        device.setBackgroundMode(platform::BackgroundMode::transparent);
    device.fillRect({0, bandTop, width, bandBottom}, platform::solidBrush(platform::systemColour(
                                                         platform::SystemColour::buttonFace)));
    const int textY = bandTop + (state.guiCharHeight + 8 - device.textMetrics().height) / 2;

    const std::vector<std::string> fields = statusFieldTexts();
    // Recorded even when the fields turn out not to fit, since refreshStatusFields compares
    // against it to decide on the next repaint.
    paintedFields_ = fields;
    int fieldsWidth = 0;
    for (const std::string &field : fields)
        fieldsWidth += field.empty() ? 0 : device.textExtent(field).width + gap;
    const int statusWidth = device.textExtent(statusText()).width;
    int fieldsLeft = width;
    // The fields are drawn all together or not at all. When they do not fit beside the message,
    // fieldsLeft stays at the full width and the message box takes the whole band.
    if (statusWidth + state.guiCharHeight + fieldsWidth + gap < width) {
        for (const std::string &field : fields) {
            if (field.empty())
                continue;
            const int fieldWidth = device.textExtent(field).width + gap;
            fieldsLeft -= fieldWidth;
            device.textOut({fieldsLeft + m, textY}, field);
            drawSunkenBox(device,
                          {fieldsLeft, bandTop + 1, fieldsLeft + fieldWidth, bandBottom - 1});
        }
    }
    // The message starts to the right of the status button. With a character height of 16 and m =
    // 8 it starts at 25, while the button, placed by EvSize, ends at 19.
    device.textOut({m + state.guiCharHeight + 1, textY}, statusText());
    drawSunkenBox(device, {0, bandTop + 1, fieldsLeft, bandBottom - 1});
    // The text colour and background mode found on entry are put back for whoever uses the device
    // next.
    device.setTextColour(oldColour);
    device.setBackgroundMode(oldMode);
}

// Gives the focus back to the window in use. The command window has its own way of taking it, used
// when it is the active one or when there is no active window at all.
void TZolvinFrame::EvStatusButton()
{
    TBaseWindow *active = activeObjectWindow();
    if (active && active != commandWindow_)
        active->SetFocus();
    else
        focusCommandWindow();
    clearStatusLine();
}

// ---- Size and placement -------------------------------------------------------------------

void TZolvinFrame::EvSize(int sizeType, platform::Size clientSize)
{
    const ShellState &state = shellState();
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    const int t = metrics.captionHeight + metrics.frameHeight;
    // The MDI client ends where the painted band begins. In a client area 600 high with a
    // character height of 16, statusLineTop_ is 578: the MDI client gets 577 rows, and Paint
    // starts its band at 577.
    statusLineTop_ = clientSize.height - state.guiCharHeight - 6;
    if (client_)
        client_->moveWindow(0, 0, clientSize.width, statusLineTop_ - 1);
    // A minimised frame has next to no client area, and limiting the height by it would lose the
    // height the user had.
    if (sizeType != platform::sizeMinimised) {
        // The most the command window may take: the room above the status line, but no less than
        // about a line and a half of text, plus the caption and frame hidden above the client.
        // With statusLineTop_ 578, a caption of 19 and a frame of 4, that is 576 + 23 = 599. The
        // height is only ever lowered here; enlarging the frame does not raise it again.
        const int largest =
            std::max(metrics.frameHeight + state.guiCharHeight * 3 / 2, statusLineTop_ - 2) + t;
        placement_.commandWindowHeight = std::min(placement_.commandWindowHeight, largest);
    }
    // The button is not moved but replaced at each resize; the old one is shut down first, so that
    // no two buttons answer to the same command id.
    if (statusButton_)
        statusButton_->ShutDownWindow();
    statusButton_ = new platform::Button(this, commandStatusButton, std::string());
    statusButton_->moveWindow(4, statusLineTop_ + 4, state.guiCharHeight - 1,
                              state.guiCharHeight - 1);
    statusButton_->Create();
    // Docks the command window across the client with its side borders outside. For a client 800
    // wide and a frame of 4 it runs from -4 to 806.
    if (commandWindow_)
        commandWindow_->moveWindow(-metrics.frameWidth, 1 - t,
                                   clientSize.width + 2 * metrics.frameWidth + 2,
                                   placement_.commandWindowHeight);
    // Comes last, so that the command window height limited above is saved along with the frame's
    // rectangle.
    recordPlacement();
}

void TZolvinFrame::EvMove(platform::Point)
{
    recordPlacement();
}

// Copies the frame's present rectangle and state into placement_ and saves the whole record, which
// also carries the command window's height.
void TZolvinFrame::recordPlacement()
{
    const platform::Rect window = windowRect();
    placement_.x = window.left;
    placement_.y = window.top;
    placement_.width = window.width();
    placement_.height = window.height();
    placement_.maximized = isMaximised();
    placement_.minimized = isMinimised();
    zolvinIni().saveFramePlacement(placement_);
}

// ---- Closing ---------------------------------------------------------------------------------

bool TZolvinFrame::CanClose()
{
    // Children are asked first: one refusal or error among them keeps the frame open, and the
    // placement is not saved.
    if (client_ && !client_->CloseChildren()) {
        showPendingError();
        return false;
    }
    // Without a command window, before set-up has made it or after clean-up has dropped it, there
    // is nothing to save.
    if (commandWindow_)
        zolvinIni().saveFramePlacement(placement_);
    return true;
}

// Leaves the program in three steps: the questions about workfiles, the closing of the frame's
// windows, then the request to exit. A refusal in either of the first two leaves the program
// running. Without a frame that has a handle the middle step is passed over.
void exitProgram()
{
    if (!confirmCloseWorkfiles()) {
        showPendingError();
        return;
    }
    TZolvinFrame *frame = shellState().frame;
    // Each workfile was asked about above: its window closes without asking again.
    const WorkfileQuestionsAnswered answered;
    if (frame && frame->hasHandle() && !frame->CanClose())
        return;
    requestProgramExit();
}

void installExitCommand()
{
    // The typed exit command and File Exit end in the same function, so both ask the same
    // questions.
    installCommandHandler(CommandHandlerId::exitProgram,
                          [](CommandInterpreter &, int) { exitProgram(); });
}

// ---- Help, manuals, recent files ---------------------------------------------------------

void TZolvinFrame::showHelp(int, int)
{
    clearStatusLine();
}

void TZolvinFrame::openManual(const char *document)
{
    // The document is a path relative to the program folder. If the desktop can't open it, the
    // error names the full path.
    const std::string path = zolvinIni().programFolder.toStdString() + "/" + document;
    if (platform::openWithDesktop(path))
        return;
    setErrorWithText(errUnableToOpenFile, vstring(std::string_view(path)), vstring());
    showPendingError();
}

void TZolvinFrame::openHomePage()
{
    if (platform::openWithDesktop(homePage))
        return;
    setErrorCode(errHomePageNotOpened);
    showPendingError();
}

void TZolvinFrame::openRecentFile(int id)
{
    // The inverse of the numbering in initFilePopup: the distance from the first id is the index
    // in the settings' list.
    const int index = id - commandFirstRecentFile;
    if (index < 0 || index >= recentFileCount)
        return;
    vstring name = zolvinIni().recentFiles[static_cast<std::size_t>(index)];
    // Quotes come off before the tests, so that a quoted empty name counts as empty and the
    // extension is read without a closing quote.
    name.unquote();
    if (name.isEmpty())
        return;
    // A name without an extension is a database alias, which only the
    // database layer opens.
    if (getFileExtension(name).isEmpty())
        openDatabaseFile(name);
    else
        openNamedFile(name);
    showCommandError();
}

// ---- Menus -------------------------------------------------------------------------------------

void TZolvinFrame::swapPopup(int position, int index, const char *text, int &lastIndex)
{
    const ShellState &state = shellState();
    // lastIndex belongs to one position on the bar and tells which popup stands there, so the bar
    // is left alone when the same one is wanted again.
    if (index == lastIndex || !state.viewEqMenu)
        return;
    const platform::Menu *source = state.viewEqMenu->popupAt(index);
    if (!source)
        return;
    // The new popup has been found by now, so an unknown index can't leave a gap on the bar.
    // Removing and inserting at the same position keeps the later popups where they are.
    menuBar().removeAt(position);
    menuBar().insertPopup(position, text, *source);
    lastIndex = index;
}

// Runs before the bar is used and fits View, Procs and Objects to the active window. Popups of
// other menus, and a bar whose item count is unexpected, are left alone, because the fixed
// positions would then point at the wrong items.
void TZolvinFrame::EvInitMenu(platform::Menu &menu)
{
    TBaseWindow *active = activeObjectWindow();
    if (&menu != &menuBar() || !active || !client_)
        return;
    // A maximised child adds two items to the bar, one of them ahead of File, so each position
    // moves up by one: View goes from 3 to 4, and the count from 9 to 11.
    const int shift = client_->isChildMaximised() ? 1 : 0;
    if (menu.itemCount() != (shift ? 11 : 9))
        return;
    swapPopup(popupView + shift, active->viewMenuIndex(), "&View", lastViewIndex_);
    swapPopup(popupProcs + shift, active->procsMenuIndex(), "&Procs", lastProcsIndex_);
    const int objects = active->objectsMenuIndex();
    // The general Objects index is exchanged for the popup that takes its place on the bar.
    // initObjectsPopup still compares the window's own answer with the general index.
    swapPopup(popupObjects + shift, objects == generalObjectsIndex ? insertedObjectsIndex : objects,
              "&Objects", lastObjectsIndex_);
}

void TZolvinFrame::EvInitMenuPopup(platform::Menu &popup, int position, bool systemMenu)
{
    if (systemMenu || !client_)
        return;
    const int shift = client_->isChildMaximised() ? 1 : 0;
    const int which = position - shift;
    // The position alone is not enough: a submenu can have the same position inside its parent, so
    // the popup must also be the very one at that place on the bar. Help lies beyond the range,
    // and View and Procs end in the default case with nothing to prepare.
    if (which < popupFile || which > popupWindow || menuBar().popupAt(position) != &popup)
        return;
    const bool noWorkfile = currentWorkfile() == nullptr;
    switch (which) {
    case popupFile:
        initFilePopup(popup);
        return;
    case popupEdit:
        initEditPopup(popup);
        return;
    case popupObjects:
        initObjectsPopup(popup);
        return;
    case popupQuick:
        // These items are greyed by position, not by id, so the first ten places of the Quick
        // popup must stay those that need a workfile.
        for (int item = 0; item <= 9; ++item)
            popup.greyItemAt(item, noWorkfile);
        return;
    case popupOptions:
        initOptionsPopup(popup);
        return;
    case popupWindow:
        initWindowPopup(popup);
        return;
    default:
        return;
    }
}

void TZolvinFrame::initFilePopup(platform::Menu &popup)
{
    const bool noWorkfile = currentWorkfile() == nullptr;
    for (const int id : workfileFileItems)
        popup.greyItem(id, noWorkfile);
    // Old entries are taken out before the current names are added, and each id is removed until
    // none is left, so opening the menu repeatedly does not pile them up.
    for (int i = 0; i < recentFileCommandCount; ++i)
        while (popup.removeItem(commandFirstRecentFile + i)) {
        }
    const std::array<vstring, recentFileCount> &recent = zolvinIni().recentFiles;
    for (int i = 0; i < recentFileCount; ++i) {
        vstring name = recent[static_cast<std::size_t>(i)];
        name.unquote();
        if (name.isEmpty())
            continue;
        // Both the id and the digit follow the index in the settings, so an empty slot leaves a
        // gap: with slot 1 empty the entries read 0, 2 and so on, and openRecentFile still finds
        // the right name.
        popup.appendItem(commandFirstRecentFile + i,
                         "&" + std::to_string(i) + " " + name.toStdString());
    }
}

void TZolvinFrame::initEditPopup(platform::Menu &popup)
{
    const TBaseWindow *active = activeObjectWindow();
    // Pane kind 3 is the text pane, the one that can undo, cut and search. Without an active
    // window all these items are grey.
    const bool textPane = active && active->paneKind() == 3;
    for (const int id : textPaneEditItems)
        popup.greyItem(id, !textPane);
    // Paste and Copy depend on what the active window reports, not on the text pane test, so panes
    // of other kinds can offer them as well.
    popup.greyItem(24324, !(active && active->canPaste()));
    popup.greyItem(24323, !(active && active->paneHasCopyableKind()));
}

void TZolvinFrame::initObjectsPopup(platform::Menu &popup)
{
    const TBaseWindow *active = activeObjectWindow();
    // An object's own Objects popup has other items at these positions; the greying and the
    // exchange below suit the general one alone.
    if (!active || active->objectsMenuIndex() != generalObjectsIndex)
        return;
    const bool noWorkfile = currentWorkfile() == nullptr;
    for (int item = 0; item <= 10; ++item)
        popup.greyItemAt(item, noWorkfile);
    const int index = active->viewOptionsMenuIndex();
    const ShellState &state = shellState();
    // The View Options submenu at position 12 is exchanged as in swapPopup: only when another
    // index is wanted and its popup exists, so the remove below is followed by an insert.
    if (index == lastViewOptionsIndex_ || !state.viewEqMenu || !state.viewEqMenu->popupAt(index))
        return;
    popup.removeAt(12);
    popup.insertPopup(12, "&View Options", *state.viewEqMenu->popupAt(index));
    lastViewOptionsIndex_ = index;
}

void TZolvinFrame::initOptionsPopup(platform::Menu &popup)
{
    const TZolvinIni &settings = zolvinIni();
    // Each setting has two neighbouring items, the id for on and the next for off. With buttonBar
    // set, 243 is checked and 244 is not.
    const std::pair<int, bool> pairs[] = {
        {243, settings.buttonBar}, {246, settings.errorBox}, {270, settings.autoLabel}};
    for (const auto &[first, on] : pairs) {
        popup.checkItem(first, on);
        popup.checkItem(first + 1, !on);
    }
}

void TZolvinFrame::initWindowPopup(platform::Menu &popup)
{
    // The client's active child is taken directly, without activeObjectWindow's fallback to the
    // command window, because item 199 is meant for another window's text pane.
    const TBaseWindow *active =
        client_ ? dynamic_cast<TBaseWindow *>(client_->activeChild()) : nullptr;
    const bool editFocus =
        active && active->windowKind() != BaseWindowKind::command && active->paneKind() == 3;
    popup.greyItem(199, !editFocus);
    popup.greyItem(198, TWindowList::countWindows() == 0);
    // The list of open windows below a separator, the active one checked.
    bool listed = false;
    // The removal stands before the "or" so that it runs for each id; the other way round, the
    // first hit would skip the rest. listed tells whether an earlier list was there.
    for (int i = 0; i < windowListCount; ++i)
        listed = popup.removeItem(commandFirstWindow + i) || listed;
    // The trailing separator goes only if a list was found above it, so a separator that belongs
    // to the menu itself is kept.
    if (listed && popup.itemCount() > 0 && popup.itemAt(popup.itemCount() - 1)->separator)
        popup.removeAt(popup.itemCount() - 1);
    const std::vector<TBaseWindow *> windows = listedWindows();
    if (windows.empty())
        return;
    popup.appendSeparator();
    const platform::MdiChild *shownActive = client_->captionActiveChild();
    // The position gives both the command id and the digit, the digit counting from 1: the first
    // window is number 1 under commandFirstWindow. Windows after the ninth are not shown.
    for (int i = 0; i < windowListCount && i < static_cast<int>(windows.size()); ++i) {
        TBaseWindow *window = windows[static_cast<std::size_t>(i)];
        popup.appendItem(commandFirstWindow + i,
                         "&" + std::to_string(i + 1) + " " + window->caption());
        popup.checkItem(commandFirstWindow + i, window == shownActive);
    }
}

} // namespace zolvin
