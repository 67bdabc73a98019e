// oh_window.h: `TOHWindow`, the window of an object holder: the selection the commands work on,
// the caption after the holder's file, commands run on the selection, and Copy and Paste of
// objects between holder windows.
#pragma once

#include "core/objects/object_list.h"
#include "database/database_object.h"
#include "shell/base_window.h"

#include <vector>

namespace zolvin {

// The window of an object holder (a workfile here; databases later). It
// never owns its holder's objects: the selection points at objects of the
// holder, and an object that leaves the holder leaves every selection at
// once (`forgetSelectedObject`), so no operation reads a deleted object.
class TOHWindow : public TBaseWindow {
public:
    TOHWindow(platform::MdiClient &client, workfile &holder, int width);
    ~TOHWindow() override;
    std::string GetClassName() const override { return "TOHWindow"; }

    workfile *holder() const { return holder_; }
    // The holder: the list pane shows it without owning it.
    nobject *getObject() const override;
    // The selected objects, in the order chosen; with refresh, objects no
    // longer in the holder are dropped first.
    objectList *selectedObjects(bool refresh) override;
    // Adds the object to the selection or takes it off.
    void select(nobject &obj, bool selected);
    bool isSelected(const nobject &obj) const;
    void clearSelection() { selection_.detachAll(); }

    // "Workfile: " + the base name of the file in upper case ("UNTITLED"
    // without one), then " - (" + the path as stored + ")" when the window is
    // titled and the path differs from the base name; set when it changed.
    // The workfile takes the base name as its name when it differs.
    void updateCaption() override;

    // Runs keyword + " " + the names of the selection (C and RESID only with
    // withBuiltIns) as a command; error 70 "No object is selected " without
    // a selection. A pending error is shown.
    void runOnSelection(const char *keyword, bool withBuiltIns);
    // Copy: the selection becomes this window's copy list and this window the
    // copy source (none when nothing is selected); the clipboard receives the
    // names, blank-separated, C and RESID included.
    void copySelection();
    // Paste into this window's holder of what the copy source copied: between
    // workfiles a frequency-converting copy into this window's workfile.
    // Nothing when this window is the copy source, none is pending or its copy
    // list is empty. Errors are shown at the end.
    void paste();
    // The clipboard's text while a copy with objects is pending; error 418 is
    // shown and the text empty when the clipboard cannot be read; empty
    // without a pending copy.
    vstring clipboardNames();
    const std::vector<dbEntry> &copyList() const { return copyList_; }

    // Drops the object from the selection of every holder window.
    static void forgetSelectedObject(const nobject &obj);
    // The holder is going away: the window forgets it (and closes).
    void detachHolder();

protected:
    void CleanupWindow() override;

private:
    workfile *holder_;              // the workfile shown; null once it went
    objectList selection_{20};      // unsorted; objects of the holder
    std::vector<dbEntry> copyList_; // after Copy: the objects copied (name and type code)
};

} // namespace zolvin
