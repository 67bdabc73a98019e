// base_window.h: the base of every window inside the frame's client: its kind, popups, button bar
// and the one pane that shows its current view; placement, caption, close and save questions,
// activation, focus and the refresh of a workfile's windows.
#pragma once

#include "core/objects/modification_stamp.h"
#include "core/objects/object_window.h"
#include "core/text/vstring.h"
#include "platform/ui/busy.h"
#include "platform/ui/window.h"

#include <string>
#include <vector>

namespace zolvin {

class ButtonBar;
class TSubWindow;
class nobject;
class viewObject;
class workfile;

namespace platform {
class Button;
}

// The kinds of windows inside the frame's client.
enum class BaseWindowKind {
    command,    // the command window
    object,     // the window of one workfile object
    workfile,   // the window of a workfile
    textEditor, // a text file being edited, or a view of no workfile
    program,    // a program being edited
    database,   // the window of a database
};

// Where a new window goes: what the placement reads of the frame and what it gives.
struct WindowPlacementInput {
    int commandWindowReserve = 0; // height the frame keeps for the command window, pixels
    bool frameMinimised = false;
    int clientWidth = 0; // of the frame's MDI client, pixels
    int clientHeight = 0;
    int charWidth = 0;  // guiCharWidth
    int charHeight = 0; // guiCharHeight
    int captionHeight = 0;
    int frameHeight = 0;
    int requestedWidth = 0;
};

struct WindowPlacement {
    int x = 0; // in the MDI client, pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int top = 0;    // first row a window may take
    int room = 0;   // height available below it
    int margin = 0; // kept free below a window of full height
};

// The cascade of new windows: the next column and row (each counts up by one
// per placement and wraps to 0 when the next window would cross the client).
struct CascadeState {
    int column = 0;
    int row = 0;
};

// Places a window by the cascade and the frame's metrics, advancing the cascade.
WindowPlacement placeNewWindow(const WindowPlacementInput &input, CascadeState &cascade);

// The program-wide state of the window base: the cascade, the guard against
// a nested view change, the nesting of dialogs and refreshes, and the object
// window that asked for the keyboard focus last.
struct WindowBaseState {
    CascadeState cascade;
    bool showViewBusy = false; // a view is being put in place
    int modalNesting = 0;      // dialogs and refreshes running; focus keeps the workfile
    bool refreshRunning = false;
    bool commandRunning = false; // a view item or pane command runs from a menu or button
    class TBaseWindow *activeObjectWindow = nullptr;  // null: the frame's active child
    class TBaseWindow *focusedObjectWindow = nullptr; // null: none recorded
};
WindowBaseState &windowBaseState();

// Whether nobody can answer a question now: a program runs, or batch input
// runs (which behaves as a program).
bool noQuestionsNow();

// A window of the frame's client. Every window the shell opens there derives
// from it; the frame never deletes one but through the client. Windows made
// with the short constructor (the command and program windows) keep the
// library's set-up and close check; windows made to show views (the long
// constructor) own one pane below their button bar, which shows the current
// view and owns it, and follow the save and close protocol below. A window
// holds no reference to a workfile: the workfile outlives its windows.
class TBaseWindow : public platform::MdiChild, public ObjectWindow {
public:
    // A window that shows no views of its own, with its title as caption.
    TBaseWindow(platform::MdiClient &client, std::string title, BaseWindowKind kind);
    // A window for views, placed by the cascade with the width asked for
    // (pixels), not yet created (see openForObject). The type name ("SERIES",
    // "TEXT", ...) is its first caption; the name an object or file name
    // (empty or "UNTITLED": untitled). The bar, not owned, may be null; it
    // shows only when the "ButtonBar" setting is on.
    TBaseWindow(platform::MdiClient &client, BaseWindowKind kind, const vstring &typeName,
                const vstring &name, const ButtonBar *defaultBar, int width,
                workfile *owner = nullptr);
    ~TBaseWindow() override;
    std::string GetClassName() const override { return "xBaseWindow"; }
    // Input that would start new work is swallowed while the program is busy.
    long WindowProc(const platform::Message &message) override
    {
        return platform::filterBusyInput(message) ? 0 : MdiChild::WindowProc(message);
    }

    BaseWindowKind windowKind() const { return kind_; }
    bool showsViews() const { return showsViews_; }
    // Popups of "ViewEq" the menu bar shows while this window is active.
    virtual int viewMenuIndex() const { return 0; }     // 0: "None available for this window"
    virtual int procsMenuIndex() const { return 0; }    // 0
    virtual int objectsMenuIndex() const { return 26; } // 26: the general Objects popup
    // The view-options popup of its pane (26's position 12); 0 for none.
    virtual int viewOptionsMenuIndex() const;
    // The kind of its pane: 1 graph, 2 table, 3 text, 4 list; 0 for none or a plain pane.
    virtual int paneKind() const;
    // Whether Paste applies: a text pane, or a table pane in edit mode, with
    // text on the clipboard; a list pane when another window is the copy source.
    virtual bool canPaste() const;
    // Whether its pane shows a graph, table, text or list (Copy is possible).
    virtual bool paneHasCopyableKind() const { return paneKind() >= 1 && paneKind() <= 4; }

    // --- Name and caption ---
    const vstring &getName() const { return name_; }
    // Stores the name; unless untitled it becomes an absolute file name, in
    // the case it was given; then the caption follows.
    virtual void setName(const vstring &name);
    const vstring &typeName() const { return typeName_; }
    // The caption last set ("Text - (/data/notes.txt)").
    const vstring &captionText() const { return caption_; }
    // Type word and name lower-cased, the type's first letter upper-cased:
    // type + " - (" + name or "untitled" + ")"; set only when it differs.
    virtual void updateCaption();
    bool isUntitled() const;
    // Whether the name is a file name (kept in its case, made absolute) rather
    // than an object name (lower-cased in the caption): without an object.
    virtual bool nameIsFileName() const { return getObject() == nullptr; }
    // The word the save question starts with.
    virtual vstring getTypeName() const { return vstring("File"); }

    // --- Saving and closing ---
    virtual bool isModified() const { return true; }
    // Writes the window's file; false here.
    virtual bool writeFile() { return false; }
    // Untitled: error 465 (no file name), as no file dialog is shown; else writeFile.
    virtual bool save();
    // Asks whether to save (YNCExclamation) when nobody runs a program, this
    // is not the command window and it is modified. Yes saves (false when the
    // save fails); Cancel sets the silent error 999 and answers false.
    virtual bool askToSaveChanges();
    bool CanClose() override;
    virtual bool warnOnCloseUntitled() const;
    virtual bool oneUntitledOnly() const;
    // The cell remembering the untitled window of this window's kind.
    virtual ObjectWindow *&untitledSlot() const;

    // --- Views ---
    TSubWindow *pane() const { return pane_; }
    bool hasPane() const { return hasHandle() && pane_ != nullptr; }
    // Makes the view's pane the window's pane (the pane owns the view); the
    // pane shown afterwards. A nested call answers the current pane; a null
    // view shows the pending error and keeps the pane; a pane that cannot be
    // made shows the error (the view released when unnamed) and keeps the old
    // one; a pane that cannot be created shows the error, shuts the window
    // down and answers null. On the terminal the view's text is printed here.
    TSubWindow *showView(viewObject *view);
    // The view a pane is made for when the view is to be shown: the view
    // itself here; a window whose pane always shows its object answers that.
    virtual viewObject *paneViewFor(viewObject *view) { return view; }
    // Shuts the pane down; the window is stamped.
    void closePane();
    // Moves the pane to its origin with the rest of the client area.
    void layoutPane();
    // Widens the window so that its pane shows its view whole (the pane's
    // preferred width), as far as the frame's client allows: the window moves
    // left when it would pass the client's right edge. Never narrows it.
    void widenToShowPane();
    virtual int currentViewCode() const { return 0; }
    virtual nobject *getObject() const { return nullptr; }
    virtual nobject *viewOwner() const { return nullptr; }
    // Makes the view of the code and shows it; null here (no pane).
    virtual TSubWindow *runViewItem(int item, int flag) { return nullptr; }
    // The pane's operation with the integer; 0 without a pane.
    int paneOperation(int operation);
    // A view item chosen from a menu or button: the status line is cleared;
    // nothing for the command window; otherwise runViewItem(item, 0) with
    // commandRunning set and the wait cursor shown.
    TSubWindow *runViewMenuItem(int item);

    // --- Operations of menus and buttons ---
    virtual void estimate() {}
    // Runs the command "FORECAST".
    virtual void forecast();
    virtual void merge() {}
    virtual void freeze() {}
    virtual void nameObject() {}
    virtual void deleteObject() {}
    // The current workfile window's store and update; nothing without one.
    virtual void storeToDatabase();
    virtual void updateFromDatabase();
    // Saves under the name, asking for one when it is empty: error 950 until
    // windows can ask for file names.
    virtual bool saveAs(const vstring &name);
    // The table options and row options of a table pane; nothing for other panes.
    virtual void tableOptions();
    virtual void rowOptions();
    // File/Close: closes the window when it may close.
    void closeWindow(int code = 0);

    // --- Opening ---
    // Opens a constructed window showing the view (null: its current view).
    // With "OneUnEdit" an untitled window first asks the kind's untitled window
    // to close; a refusal destroys this window. The window or null when it was
    // not created. After opening, more than 40 windows give error 401, shown
    // at once; the window stays.
    static TBaseWindow *openForObject(TBaseWindow *window, viewObject *view);

    // --- Up-to-date state ---
    const ModificationStamp &updateStamp() const { return updateStamp_; }
    void stampUpdate();
    // Marked by the dependency mechanism, or the pane shows workfile data
    // older than the workfile's last change.
    virtual bool needsUpdate() const;
    void markNeedsUpdate() { needsUpdate_ = true; }
    // Follows what it shows: the caption anew, the window stamped and its
    // pane marked for repainting.
    virtual void refresh();
    // The caption anew and a fresh update stamp; the group and series
    // windows also remake or redraw their views.
    virtual void retitleAndStamp();
    // Refreshes when no dialog is open, display updates are allowed, the pane
    // exists and the window needs an update.
    void updateIfNeeded();
    // Brings the windows of the current workfile up to date (or this one
    // without a current workfile); nothing nested, in a dialog or a quiet program.
    void refreshWorkfileWindows();
    workfile *windowWorkfile() const { return workfile_; }

    // --- Activation and focus ---
    // On gaining the focus: makes this the active object window, brings the
    // workfile's windows up to date and gives the focus to the pane when it
    // wants it (and "Command Focus" is off or this is the focused window),
    // else to the command window. Nothing while a refresh runs, without a
    // pane, or while a program runs over another workfile.
    void activateObjectWindow();
    void activateWorkfile();

    // --- Button bar ---
    int buttonBarHeight() const { return buttonBarHeight_; }
    // The glyph buttons of the shown bar, in order; as many as the bar has.
    const std::vector<platform::Button *> &buttons() const { return buttons_; }
    const ButtonBar *defaultButtonBar() const { return defaultButtonBar_; }
    const ButtonBar *shownButtonBar() const { return shownButtonBar_; }
    // Makes the bar's buttons in a row from (1, 2): each as wide as its label
    // plus guiCharWidth x 0.8 + 3, at least 5 guiCharWidth, a gap entry 7
    // pixels; a button that cannot be made ends the row.
    void createButtons(const ButtonBar &bar);
    // Replaces the shown bar by another (null: the window's default bar):
    // nothing without a handle, a bar, a change, or with the "ButtonBar"
    // setting off; the new buttons are made while a bar is shown.
    void replaceButtonBar(const ButtonBar *bar);
    // Shows the shown (else the default) bar above the pane; nothing for the
    // command window or when a bar is shown.
    void showButtonBar();
    // Removes the buttons and gives the bar's height back to the pane.
    void removeButtonBar();
    // The labels of the shown bar (else the default one), blank-separated; empty without a bar.
    std::string buttonBarLabels() const;

    // The command of the object windows' table for the id, when it has one
    // and this window's own table has none.
    const platform::CommandEntry *Find(int commandId) override;

    // Shuts the window down and clears its object's link to it.
    void shutDown();

    // Clears the kind's untitled-window cell when it holds this window.
    void clearUntitledSlotIfMine();

protected:
    // Sets the caption when it differs from the one last set.
    void setCaptionText(const vstring &caption);
    bool SetupWindow() override;
    void CleanupWindow() override;
    void EvSetFocus(int lostFocusId) override;
    void EvSize(int sizeType, platform::Size clientSize) override;
    void EvClose() override;
    void EvInitMenuPopup(platform::Menu &popup, int position, bool systemMenu) override;
    // Names dragged from another object window (or its pane) dropped here:
    // the holder windows' drop rules (`dropObjectNames`); 1 when they took them.
    long EvDropNames(int sourceId, const std::vector<std::string> &names,
                     platform::Point point) override;
    // The pane's band in the window (a grid's title band).
    void Paint(platform::DeviceContext &dc, bool erase, const platform::Rect &area) override;
    // Prints the view's text on the terminal, once per view shown.
    virtual void printView(viewObject &view);

    int paneX_ = 0; // pane origin in the client area, pixels
    int paneY_ = 0;

private:
    friend class TSubWindow;
    void placeWindow(int width);
    bool closeOtherUntitled();
    void destroyButtons();

    BaseWindowKind kind_;
    bool showsViews_ = false;                     // made with the long constructor
    workfile *workfile_ = nullptr;                // null for windows of no workfile
    vstring name_;                                // object or file name; empty: untitled
    vstring typeName_;                            // type word of the caption
    vstring caption_;                             // caption last set
    const ButtonBar *defaultButtonBar_ = nullptr; // not owned; may be null
    const ButtonBar *shownButtonBar_ = nullptr;   // not owned
    int buttonBarHeight_ = 0;                     // pixels; 0 = no bar shown
    std::vector<platform::Button *> buttons_;     // children of this window
    TSubWindow *pane_ = nullptr;                  // child of this window; null before a view
    int paneWidth_ = 0;
    int paneHeight_ = 0;
    ModificationStamp updateStamp_;     // when last brought up to date
    bool needsUpdate_ = false;          // something the shown view depends on changed
    viewObject *initialView_ = nullptr; // shown at set-up; owned until then
    platform::CommandEntry tableEntry_; // the entry Find answers from the object windows' table
    bool settingUp_ = false;            // the first view is being shown by SetupWindow
};

// The frame's active object window (the command window when none); null without a frame.
TBaseWindow *getActiveObjectWindow();
TBaseWindow *getFocusedObjectWindow();
void setActiveObjectWindow(TBaseWindow *window);
void setFocusedObjectWindow(TBaseWindow *window);
// The pane of the active object window, or null.
TSubWindow *getActivePane();
// Whether the clipboard holds text.
bool clipboardHasText();
// The window whose copied objects the clipboard holds, recorded by workfile
// and database windows; null when none.
TBaseWindow *&objectCopySource();

} // namespace zolvin
