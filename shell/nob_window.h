// nob_window.h: the window of one workfile object, as far as the window base calls it: its
// object, the object's current view, views made by code, and the type word of its caption.
#pragma once

#include "shell/base_window.h"

namespace zolvin {

struct ObjectFamily;

// The window of one named object. It holds one reference to its object and
// the object's header points back to it while it is open; both are cleared
// when the window closes or is shut down. Views come from the object by code,
// popups from its type; the caption reads "Series: GDP   Workfile: MACRO".
// For an object of a registered family (`ObjectFamily`: equations, VARs, ...)
// the View and Procs items (1000 + code) reach the family's views and
// procedures, a view that needs estimates shows the representations (view 0)
// while the object has none, Estimate (command 204) runs the family's
// interactive estimation, and the family's focus and closing hooks run; no
// family has a window class of its own.
// A titled object's window closes without a question (its data live in the
// workfile, whose window asks); an untitled one asks "Delete Untitled"
// where a user can answer and its kind warns.
class TNOBWindow : public TBaseWindow {
public:
    // A window for the object (of the current workfile) in the frame's
    // client, placed, not yet created (TBaseWindow::openForObject opens it).
    TNOBWindow(platform::MdiClient &client, nobject &object);
    // The same with the first client width asked for, in pixels.
    TNOBWindow(platform::MdiClient &client, nobject &object, int width);
    // Clears the object's link to this window and drops the reference; an
    // unnamed object goes with its window.
    ~TNOBWindow() override;
    std::string GetClassName() const override { return "TNOBWindow"; }

    nobject *getObject() const override { return object_; }
    nobject *viewOwner() const override { return object_; }
    int currentViewCode() const override;
    // Makes the object's view of the code (`nobject::makeView`) and shows
    // it; a family's view that needs estimates, on an object without them,
    // is view 0.
    TSubWindow *runViewItem(int item, int flag) override;
    // The family's interactive estimation, then the estimation output (view
    // 1) after a success; the workfile's windows are refreshed either way.
    // Nothing for an object without a family or without Estimate.
    void estimate() override;
    // The family of the object, or null.
    const ObjectFamily *family() const { return family_; }
    vstring getTypeName() const override;
    bool isModified() const override { return false; }
    ObjectWindow *&untitledSlot() const override;
    // The type's close settings ("WarnMatrix", "OneUnMatrix", ...); true without them.
    bool warnOnCloseUntitled() const override;
    bool oneUntitledOnly() const override;
    int viewMenuIndex() const override;
    int procsMenuIndex() const override;
    int objectsMenuIndex() const override;

    // Type word with its first letter upper-cased, ": ", the object's name
    // (or "UNTITLED"), then "   Workfile: " and the workfile's name in upper
    // case when the window has a named workfile.
    void updateCaption() override;
    // A pane showing a dependent view whose view is computed from at least one object (its
    // dependency specification lists a source) shows the view's owner again, in a view made
    // afresh; a family's view marked to be remade on refresh is retitled, stamped and made
    // anew (its errors dropped); any other window is retitled, stamped and redrawn.
    void refresh() override;
    // The pane's view agrees; an unnamed expression series closes unasked;
    // an untitled object is asked about while a user can answer and the
    // kind warns; any other closes.
    bool CanClose() override;
    // The untitled-object question ("UntitledOb"): Yes or Yes to All lets
    // the window close; any other answer keeps it.
    bool askToSaveChanges() override;
    // The current workfile window saves the workfile.
    bool save() override;
    bool saveAs(const vstring &name) override;
    // Stores the object into the default database.
    void storeToDatabase() override;
    // Runs "UPDATE" on the object, unless the window is untitled.
    void updateFromDatabase() override;
    // The naming dialog over the object.
    void nameObject() override;
    // Graphs: the frozen copy of the graph; tables: a sheet copy; lists: the
    // sheet of the list's objects; each shown in a new window.
    void freeze() override;
    // Runs "DELETE" with this window as context.
    void deleteObject() override;
    // The order of opening among shown windows: lower numbers opened earlier.
    unsigned long long sequence() const { return sequence_; }
    // A window that failed to open gives its object back to the caller that
    // asked to show it: the window drops its reference but never destroys an
    // unnamed object, which stays the caller's to keep or release.
    void giveBackObject();

protected:
    void CleanupWindow() override;
    void EvSetFocus(int lostFocusId) override;

private:
    void dropObject();
    void releaseObjectLink();
    // The family's menu commands and its opening hook.
    void adoptFamily();
    // A procedure of the Procs menu: it makes no view.
    void runProcedure(int code);
    // The family's hook on opening and focus, refreshing when it asks.
    void activateFamily();

    nobject *object_;                      // referenced while the window lives; null once dropped
    const ObjectFamily *family_ = nullptr; // the object's family; null for other objects
    unsigned long long sequence_;
};

// The window an object opens in (a family's object included), not yet opened.
TNOBWindow *makeObjectWindow(platform::MdiClient &client, nobject &object);

// Makes and opens the object's window showing its current view; the object's
// header points to it. Null (error pending) when no frame exists or the window
// could not be opened.
TNOBWindow *openObjectWindow(nobject &object);

// True when the window layer takes the view: the frame is up and the view is
// one made of the object (not the object itself, nor none).
bool objectWindowTakes(const nobject &object, const viewObject *view);
// Shows the view in the object's window, opening one when it has none, when
// `objectWindowTakes`: the window takes the view, and a view that cannot be
// shown is released. An unnamed object (the group a SHOW of several series
// makes) ends with its command, so a copy of its view goes to a view window
// and the view is released (null). Otherwise null and the view stays the
// caller's.
ObjectWindow *showObjectInWindow(nobject &object, viewObject *view);

// Freeze of the window's pane: a graph's or text's frozen copy, a table's
// or a list's sheet, shown in a new window; nothing for other panes.
void freezePaneOf(TBaseWindow &window);

// The window of the workfile (null: the current one) showing the object;
// with activate a found window comes to the top and a missing one is opened
// showing the object's current view. Null when there is none.
TBaseWindow *findOrOpenObjectWindow(nobject &object, workfile *wf, bool activate);

// The window of the object in the current workfile, when there is one,
// takes its caption again and a fresh stamp.
void redrawObjectWindow(nobject &object);

// The name of the list icon of an object type code ("SERIES_BM" for 44, ...);
// "UNDEF_BM" for a code without its own, empty for 69 (none).
const char *objectTypeBitmap(int typeCode);

// Installs the window layer's answer to `nobject::show`, `nobject::openWindow`
// and the closing of an object's window.
void installObjectWindows();

} // namespace zolvin
