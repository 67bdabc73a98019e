// frame_window.h: the main window: the frame with its menu bar, the MDI client holding the docked
// command window, and the status line painted along the bottom.
#pragma once

#include "core/settings/zolvin_ini.h"
#include "shell/base_window.h"

#include <string>

namespace zolvin {

class CommandWindow;
class ZolvinApp;

namespace platform {
class Button;
}

// Command ids the frame answers.
enum FrameCommandId : int {
    commandNewTextFile = 24331,
    commandOpenWorkfile = 24332,
    commandOpenDatabase = 24342,
    commandOpenProgram = 24343,
    commandOpenTextFile = 24344,
    commandExit = 24310,
    commandCloseAll = 278,
    commandCloseAllObjects = 476,
    commandAbout = 248,
    commandHelpTopics = 1906,
    commandReadMe40 = 1908,
    commandReadMe41 = 1909,
    commandObjectReference = 1900,
    commandCommandReference = 1907,
    commandFunctionReference = 1902,
    commandMatrixReference = 1903,
    commandProgrammingReference = 1904,
    commandUsersGuide = 1912,
    commandReferenceManual = 1913,
    commandUpdateManual = 1914,
    commandHomePage = 1911,
    commandFirstRecentFile = 1400, // 1400-1409
    commandFirstWindow = 1420,     // 1420-1428: the Window menu's list of open windows
    commandStatusButton = 2222,
};

// The client of the frame, holding every object, text and workfile window
// and the command window. Closing its children never closes the command window.
class TZolvinMDIClient : public platform::MdiClient {
public:
    explicit TZolvinMDIClient(platform::Window *frame = nullptr);
    std::string GetClassName() const override { return "TZolvinMDIClient"; }
    // Input that would start new work is swallowed while the program is busy.
    long WindowProc(const platform::Message &message) override;

    // Clears the status line, then closes in two passes, from the last window
    // to the first while no error is pending, first the workfile windows,
    // then the text editor, program and database windows: each window whose
    // CanClose agrees is shut down; the command window is skipped. False when
    // any window refused or an error is pending afterwards (it is shown).
    bool CloseChildren() override;
};

// The one main window: a multiple-document frame with the menu bar
// "Commands" (File, Edit, Objects, View, Procs, Quick, Options, Window, and
// Help inserted at set-up), the MDI client, the command window docked at the
// top of the client and the status line along the bottom: a status text on
// the left and the workfile, database and path fields on the right. It swaps
// the View, Procs and Objects popups as windows are activated, answers the
// frame-level commands and decides whether the program may close. Made by
// ZolvinApp::InitInstance; the application owns it.
class TZolvinFrame : public platform::FrameWindow {
public:
    TZolvinFrame(ZolvinApp &application, std::string title, platform::Menu menuBar,
                 TZolvinMDIClient *client);
    ~TZolvinFrame() override;
    std::string GetClassName() const override { return "TZolvinFrame"; }
    // Input that would start new work is swallowed while the program is busy.
    long WindowProc(const platform::Message &message) override;

    TZolvinMDIClient *mdiClient() const { return client_; }
    CommandWindow *commandWindow() const { return commandWindow_; }
    // The object window activated last; the command window at start-up; null when none.
    TBaseWindow *activeObjectWindow() const;
    // The placement read from [Position] and kept up to date by moves and resizes.
    FramePlacement &placement() { return placement_; }
    // Client height − guiCharHeight − 6, from the last resize.
    int statusLineTop() const { return statusLineTop_; }
    // The status message (the one the status-line routines store).
    const std::string &statusText() const;
    platform::Button *statusButton() const { return statusButton_; }

    // Stores the status text and, when the window exists and force is set or
    // display updates are allowed, invalidates the message area of the status line.
    void setStatusText(const std::string &text, bool force);
    // Whether the program may close: the client closes its children (a
    // refusal shows the pending error and refuses); then [Position] is saved.
    bool CanClose() override;
    // The help viewer: there is no help file, so nothing is shown; the status line is cleared.
    void showHelp(int command, int data);
    // Opens recent file id − 1400 of the settings: a name with an extension
    // through OPEN, else as a database alias through DBOPEN, the name a value.
    void openRecentFile(int id);
    // Gives the focus to the active object window (or the command window) and clears the status
    // line.
    void EvStatusButton();
    // Reads the frame's rectangle into the placement and writes [Position].
    void recordPlacement();
    // The field texts of the status line in their order (workfile, database, path).
    std::vector<std::string> statusFieldTexts() const;
    // Marks the status line for repainting when its fields differ from those
    // painted last (the current workfile renamed, saved under another name or
    // another one current; the working folder or default database changed).
    void refreshStatusFields();

protected:
    bool SetupWindow() override;
    void CleanupWindow() override;
    void Paint(platform::DeviceContext &device, bool erase, const platform::Rect &area) override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    void EvMove(platform::Point origin) override;
    void EvInitMenu(platform::Menu &menu) override;
    void EvInitMenuPopup(platform::Menu &popup, int position, bool systemMenu) override;

private:
    void addFrameCommands();
    void measureGuiFont();
    void insertHelpPopup();
    // Replaces the bar's popup at the position by popup index of "ViewEq".
    void swapPopup(int position, int index, const char *text, int &lastIndex);
    void initFilePopup(platform::Menu &popup);
    void initEditPopup(platform::Menu &popup);
    void initObjectsPopup(platform::Menu &popup);
    void initOptionsPopup(platform::Menu &popup);
    void initWindowPopup(platform::Menu &popup);
    void openManual(const char *document);
    void openHomePage();

    ZolvinApp &application_;
    TZolvinMDIClient *client_;                 // child of this frame
    CommandWindow *commandWindow_ = nullptr;   // child of the client; null until set-up
    platform::Button *statusButton_ = nullptr; // child of this frame; remade on every resize
    FramePlacement placement_;                 // [Position]; pixels
    int statusLineTop_ = 0;                    // pixels from the client top
    int lastViewIndex_ = -1;                   // "ViewEq" popups last inserted; -1 none yet
    int lastProcsIndex_ = -1;
    int lastObjectsIndex_ = -1;
    int lastViewOptionsIndex_ = -1;
    std::vector<std::string> paintedFields_; // the status fields of the last paint
};

// Asks the frame to close, as EXIT and File/Exit do: when its CanClose agrees
// the program is asked to end (the command window stops reading); when it
// refuses nothing happens. Without a frame the program is asked to end.
void exitProgram();
// Makes EXIT run exitProgram.
void installExitCommand();

} // namespace zolvin
