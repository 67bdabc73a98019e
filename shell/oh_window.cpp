// oh_window.cpp: the object-holder window: selection, caption, commands on the selection, Copy
// and Paste.
#include "shell/oh_window.h"

#include "command/command_interpreter.h"
#include "command/workfile_window.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/text/error_state.h"
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "shell/holder_copy.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// Every open holder window, so that a deleted object leaves each selection.
std::vector<TOHWindow *> &holderWindows()
{
    // Holds bare pointers: the constructor adds each window and the destructor takes it out, so no
    // entry outlives its window.
    static std::vector<TOHWindow *> windows;
    return windows;
}

// Shows the busy cursor for its life.
class BusyWhile {
public:
    // Push and pop are tied to scope, so an early return, as in clipboardNames(), still ends the
    // busy state.
    BusyWhile() { platform::busyCursor().pushBusy(); }
    ~BusyWhile() { platform::busyCursor().popBusy(); }
    // A copy would pop a second time for a single push.
    BusyWhile(const BusyWhile &) = delete;
    BusyWhile &operator=(const BusyWhile &) = delete;
};

} // namespace

TOHWindow::TOHWindow(platform::MdiClient &client, workfile &holder, int width)
    : TBaseWindow(client, BaseWindowKind::workfile, vstring("WORKFILE"), vstring(holder.name()),
                  holder.getAttributes().buttonBar.get(), width, &holder),
      holder_(&holder)
{
    holderWindows().push_back(this);
}

TOHWindow::~TOHWindow()
{
    // Leaves the list first, so forgetSelectedObject() can't reach a window that is being
    // destroyed.
    std::erase(holderWindows(), this);
    // The copy source is shared by all windows; left set, the casts in paste() and
    // clipboardNames() would read a destroyed window.
    if (objectCopySource() == this)
        objectCopySource() = nullptr;
}

nobject *TOHWindow::getObject() const
{
    return holder_;
}

void TOHWindow::CleanupWindow()
{
    if (objectCopySource() == this)
        objectCopySource() = nullptr;
    copyList_.clear();
    TBaseWindow::CleanupWindow();
}

void TOHWindow::detachHolder()
{
    // With a null holder, updateCaption() and paste() return early, and selectedObjects(true)
    // returns the emptied selection without looking for a holder.
    holder_ = nullptr;
    clearSelection();
}

objectList *TOHWindow::selectedObjects(bool refresh)
{
    if (!refresh || holder_ == nullptr)
        return &selection_;
    BusyWhile busy;
    objectList *objects = holder_->objects();
    // Runs from the end because removal shifts only later entries: after index 2 of three goes,
    // indexes 1 and 0 are still in place.
    for (int i = selection_.count() - 1; i >= 0; --i) {
        object *obj = selection_.at(i);
        // A holder without an object list counts as holding nothing, so the whole selection is
        // dropped.
        if (!objects || objects->indexOfPointer(obj, false) < 0)
            (void)selection_.removePointer(obj, false);
    }
    return &selection_;
}

void TOHWindow::select(nobject &obj, bool selected)
{
    if (!selected) {
        (void)selection_.removePointer(&obj, false);
        return;
    }
    // Keeps each object in the selection once; selecting it again leaves its place in the order
    // unchanged.
    if (!isSelected(obj))
        (void)selection_.append(&obj);
}

bool TOHWindow::isSelected(const nobject &obj) const
{
    return selection_.indexOfPointer(const_cast<nobject *>(&obj), false) >= 0;
}

void TOHWindow::forgetSelectedObject(const nobject &obj)
{
    // Copy lists need no such pass, since they hold names and type codes instead of object
    // pointers.
    for (TOHWindow *window : holderWindows())
        window->select(const_cast<nobject &>(obj), false);
}

void TOHWindow::updateCaption()
{
    if (holder_ == nullptr)
        return;
    const vstring path = workfileWindowFileName(*holder_);
    const vstring baseName = getFileBaseName(path).upperCased();
    vstring caption("Workfile: ");
    caption += baseName.isEmpty() ? vstring("UNTITLED") : baseName;
    if (!path.isEmpty() && path != baseName)
        caption += vstring(" - (") + path + ")";
    // Only the caption is skipped when unchanged; the name check below still runs, as the holder's
    // name can differ on its own.
    if (caption != captionText())
        setCaptionText(caption);
    // A workfile takes any text as its name, so a file name that is no
    // legal object name renames it without an error.
    if (baseName.isEmpty() || baseName == holder_->nameText())
        return;
    (void)holder_->rename(baseName, false, true);
    // The status line names the current workfile: painted before the
    // rename, it would go on showing the old name.
    refreshStatusLine(false);
}

void TOHWindow::runOnSelection(const char *keyword, bool withBuiltIns)
{
    // Refreshing first means a selection whose objects have all left the holder is reported as
    // empty.
    if (selectedObjects(true)->count() == 0) {
        setErrorCode(errNoObjectSelected);
        showPendingError();
        return;
    }
    // With keyword "show" and GDP and M1 selected, the command reads "show GDP M1".
    const vstring text = vstring(keyword) + " " + selection_.namesText(false, withBuiltIns);
    (void)executeCommandText(text);
    showPendingError();
}

void TOHWindow::copySelection()
{
    // The cast gives null when there is no source or it is another kind of window. Only one window
    // at a time keeps a copy list.
    if (TOHWindow *previous = dynamic_cast<TOHWindow *>(objectCopySource()))
        previous->copyList_.clear();
    copyList_.clear();
    const objectList &selected = *selectedObjects(true);
    for (int i = 0; i < selected.count(); ++i) {
        // Stores name and type code by value, so the list stays usable after a copied object is
        // deleted.
        dbEntry entry;
        entry.name = selected.at(i)->nameText();
        entry.typeCode = selected.at(i)->typeCode();
        copyList_.push_back(std::move(entry));
    }
    // Copying an empty selection therefore also cancels an earlier pending copy.
    objectCopySource() = copyList_.empty() ? nullptr : this;
    platform::setClipboardData(platform::clipboardTextFormat,
                               selected.namesText(false, true).toStdString());
}

void TOHWindow::paste()
{
    auto *source = dynamic_cast<TOHWindow *>(objectCopySource());
    if (source == nullptr || source == this || source->copyList_.empty() || holder_ == nullptr ||
        source->holder_ == nullptr)
        return;
    BusyWhile busy;
    std::vector<vstring> names;
    // Only names are passed on, so the paste takes what the source workfile holds under them now,
    // not at the time of Copy.
    for (const dbEntry &entry : source->copyList_)
        names.push_back(entry.name);
    {
        // The copy goes into this window's workfile, whichever is current.
        CurrentWorkfileSwitch target(holder_);
        copyBetweenWorkfiles(*source->holder_, names);
    }
    // Comes after the inner block, so the target switch has ended before errors are shown and
    // windows refreshed.
    showPendingError();
    refreshWorkfileWindows();
}

vstring TOHWindow::clipboardNames()
{
    // The copy list only decides whether a copy is pending; the text returned is whatever the
    // clipboard holds now.
    auto *source = dynamic_cast<TOHWindow *>(objectCopySource());
    if (source == nullptr || source->copyList_.empty())
        return vstring();
    BusyWhile busy;
    const std::optional<std::string> text = platform::clipboardData(platform::clipboardTextFormat);
    // Only a failed read is an error; an empty but readable clipboard gives empty text silently.
    if (!text) {
        setErrorCode(errClipboardUnreadable);
        showPendingError();
        return vstring();
    }
    return vstring(*text);
}

} // namespace zolvin
