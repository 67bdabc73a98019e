// workfile_list.cpp: the open workfiles and the focus hold.
#include "workfile/store/workfile_list.h"

#include "core/app/program_state.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

int focusHolds = 0;

} // namespace

bool WorkfileList::canAddWorkfile() const
{
    if (errorPending())
        return false;
    if (count_ < maxOpenWorkfiles)
        return true;
    setErrorCode(errTooManyWorkfiles);
    return false;
}

bool WorkfileList::addWorkfile(workfile *wf)
{
    if (!wf || indexOf(wf) >= 0 || !canAddWorkfile())
        return false;
    workfiles_[static_cast<std::size_t>(count_++)] = wf;
    setCurrentWorkfile(wf);
    return true;
}

workfile *WorkfileList::findByName(const vstring &name) const
{
    for (int i = 0; i < count_; ++i) {
        if (equalsIgnoringCase(at(i)->nameText().view(), name.view()))
            return at(i);
    }
    return nullptr;
}

bool WorkfileList::selectByName(const vstring &name)
{
    if (errorPending())
        return false;
    workfile *found = findByName(name);
    if (!found) {
        setErrorWithText(errWorkfileNotLoaded, vstring(), name);
        return false;
    }
    setCurrentWorkfile(found);
    if (isDisplayUpdateAllowed())
        windowHook().bringWorkfileWindowToTop(*found);
    return true;
}

void WorkfileList::selectByIndex(int index)
{
    setCurrentWorkfile(at(index));
}

bool WorkfileList::removeWorkfile(workfile *wf)
{
    const int index = indexOf(wf);
    if (index < 0)
        return false;
    const bool wasCurrent = currentWorkfile() == wf;
    // The active window as it stands before the workfile's own window goes.
    auto *active = dynamic_cast<workfile *>(windowHook().activeWindowWorkfile());
    std::copy(workfiles_.begin() + index + 1, workfiles_.begin() + count_,
              workfiles_.begin() + index);
    workfiles_[static_cast<std::size_t>(--count_)] = nullptr;
    delete wf;
    if (count_ == 0) {
        setCurrentWorkfile(nullptr);
        return true;
    }
    // The workfile of the active window becomes current. Without an active
    // window the current one stays; otherwise (the removed workfile's own
    // window was active, or it was current) the first becomes current and
    // the command window takes the keyboard.
    if (active && active != wf && indexOf(active) >= 0) {
        setCurrentWorkfile(active);
        return true;
    }
    if (!active && !wasCurrent && currentWorkfile())
        return true;
    setCurrentWorkfile(at(0));
    windowHook().focusCommandWindow();
    return true;
}

void WorkfileList::removeAll()
{
    while (count_ > 0)
        (void)removeWorkfile(at(count_ - 1));
}

int WorkfileList::indexOf(const workfile *wf) const
{
    for (int i = 0; i < count_; ++i) {
        if (at(i) == wf)
            return i;
    }
    return -1;
}

WorkfileList &openWorkfiles()
{
    static WorkfileList list;
    return list;
}

WorkfileFocusPreserver::WorkfileFocusPreserver()
{
    ++focusHolds;
}

WorkfileFocusPreserver::~WorkfileFocusPreserver()
{
    --focusHolds;
}

int focusHoldCount()
{
    return focusHolds;
}

bool activateWorkfile(workfile *wf)
{
    if (focusHolds > 0 || workfileHoldFlag() != 0)
        return false;
    setCurrentWorkfile(wf);
    return true;
}

} // namespace zolvin
