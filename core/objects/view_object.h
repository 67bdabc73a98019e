// view_object.h: the view object: a named object shown in a window pane, printed and frozen.
#pragma once

#include "core/objects/nobject.h"

namespace zolvin {

class ButtonBar;
class ObjectPane;
class ObjectWindow;

// A named object made to be shown in a window pane as a view of another
// object (its owner). The pane that shows it owns it; the view never owns its
// owner, its window or its button bar.
class viewObject : public nobject {
public:
    explicit viewObject(std::size_t payloadBytes = 0);

    // The frozen copy (`freezeCopy`) finished as a named copy (`finishCopy`):
    // null when no copy is made or naming it failed.
    nobject *copy(const vstring &newName) override;

    // --- Operations of views ---
    // The pane that shows this view in a window; null here.
    virtual ObjectPane *makePane(viewObject *hostView, ObjectWindow *window);
    // A command of the view's window; nothing here.
    virtual void viewCommand(int commandCode);
    // Prints the view; here the status line shows "This object does not print."
    virtual void print(const vstring &options);
    // An independent copy of what the view shows; null here.
    virtual nobject *freezeCopy();
    // The view as text. With forDisplay, as the terminal shows it: lines
    // ended by LF (a table's lines without trailing blanks); otherwise the
    // bytes a text file receives: lines ended by CR LF (a table's text form).
    // Here: error 950 naming the view's type, and an empty text.
    virtual vstring textForm(bool forDisplay);
    // Whether textForm answers the view's own text (the terminal shows it); false here.
    virtual bool hasTextForm() const { return false; }
    // Whether the view's pane may close (true) or must stay (false). Here the
    // owner link is dropped and the answer is true.
    virtual bool confirmClose();

    // --- Fields ---
    ButtonBar *buttonBar() const { return buttonBar_; }
    void setButtonBar(ButtonBar *bar) { buttonBar_ = bar; }
    int paneCode() const { return paneCode_; }
    // The view code the view was made for; negative codes count as 0.
    void setPaneCode(int code) { paneCode_ = code < 0 ? 0 : code; }
    ObjectWindow *hostWindow() const { return hostWindow_; }
    void setHostWindow(ObjectWindow *window) { hostWindow_ = window; }
    nobject *owner() const { return owner_; }
    void setOwner(nobject *owner) { owner_ = owner; }
    // Forgets the owner.
    void dropOwnerLink();
    int viewFlag() const { return viewFlag_; }
    void setViewFlag(int flag) { viewFlag_ = flag; }

private:
    ButtonBar *buttonBar_ = nullptr;     // the window's button row for this view; not owned
    int paneCode_ = 0;                   // the view code it was made for, never negative
    ObjectWindow *hostWindow_ = nullptr; // the window that shows it; not owned
    nobject *owner_ = nullptr;           // the named object whose view it is; not owned
    int viewFlag_ = 1;                   // set to 1 when made; the view classes give it its meaning
};

// With an owner (the one given, else the view's own) and a current workfile:
// the view forgets its owner and host window and the owner is shown in its own
// window, with the command-in-progress flag cleared for that moment and
// restored afterwards; answers true. Otherwise false.
bool returnToOwner(viewObject &view, nobject *owner);

} // namespace zolvin
