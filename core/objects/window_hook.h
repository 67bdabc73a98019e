// window_hook.h: what the object core asks of the windows (showing, closing and redrawing them),
// installed by the window layer at start-up.
#pragma once

#include "core/objects/object_window.h"

namespace zolvin {

class nobject;
class viewObject;

// The object windows as the object core sees them. The window layer installs
// its implementation; the defaults answer as a program without windows: nothing
// is shown, closed or redrawn.
class WindowHook {
public:
    virtual ~WindowHook() = default;

    // Shows the object in its window (reusing it or opening one) with the view
    // given or its current view. Default: nothing, null.
    virtual ObjectWindow *showObject(nobject &obj, viewObject *view, int flag);
    // True when `showObject` takes this view of the object: shown, it belongs
    // to the window; not shown, the window layer has released it. False (the
    // default): the view stays the caller's.
    virtual bool takesView(const nobject &obj, const viewObject *view) const;
    // Makes and opens a new window for the object showing its current view
    // (`nobject::openWindow`); the object's header points to it. Default: null.
    virtual ObjectWindow *openObjectWindow(nobject &obj);
    // Closes the object's window and clears its link to it. Default: nothing.
    virtual void closeObjectWindow(nobject &obj);
    // Closes the object windows of a workfile before it closes, asking about
    // untitled objects where a user can answer. False keeps the workfile
    // open: a window stayed, or Cancel (the silent error 999 pending).
    // Default: true.
    virtual bool closeWorkfileObjectWindows(nobject &holder);
    // The workfile the frame's active object window belongs to. Default: null.
    virtual nobject *activeWindowWorkfile();
    // Brings the workfile's window to the top. Default: nothing.
    virtual void bringWorkfileWindowToTop(nobject &holder);
    // Gives the keyboard focus to the command window. Default: nothing.
    virtual void focusCommandWindow();
    // Called when a named object leaves the current workfile's object list
    // (`nobject::removeFromWorkfile`, also after a deleting caller took it
    // off): the object-holder windows drop it from their lists and
    // selections. Default: nothing.
    virtual void removeFromWorkfile(nobject &obj);
    // Redraws the windows of the current workfile. Default: nothing.
    virtual void refreshWorkfileWindows();
    // Brings one object window up to date after what it shows changed: with
    // now it redraws at once, otherwise it is only marked for repainting.
    // Default: nothing.
    virtual void refreshObjectWindow(ObjectWindow &window, bool now);
    // Gives one object window a fresh update stamp so that it redraws.
    // Default: nothing.
    virtual void stampObjectWindow(ObjectWindow &window);
    // The pane of a view whose pane class belongs to the window layer (the
    // model's variables and equations views) inside the window. Default: null.
    virtual ObjectPane *makeViewPane(viewObject &view, ObjectWindow *window);
};

// The installed hook (the defaults until the window layer installs its own).
WindowHook &windowHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installWindowHook(WindowHook *hook);

} // namespace zolvin
