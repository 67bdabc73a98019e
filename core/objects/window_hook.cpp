// window_hook.cpp: the answers of a program without windows.
#include "core/objects/window_hook.h"

#include "core/objects/installed_hook.h"

namespace zolvin {

namespace {

// Keeps the one installed window hook and defines the base answers used when no window layer is
// present. Callers reach the hook through windowHook, which asks the slot anew each time, so a
// later install takes effect at the next call.
InstalledHook<WindowHook> &windowSlot()
{
    static InstalledHook<WindowHook> installed;
    return installed;
}

} // namespace

WindowHook &windowHook()
{
    return windowSlot().current();
}

void installWindowHook(WindowHook *hook)
{
    windowSlot().install(hook);
}

ObjectWindow *WindowHook::showObject(nobject &obj, viewObject *view, int flag)
{
    return nullptr;
}

bool WindowHook::takesView(const nobject &, const viewObject *) const
{
    // False matches showObject above, which ignores the view it is given and so leaves it to the
    // caller.
    return false;
}

ObjectWindow *WindowHook::openObjectWindow(nobject &obj)
{
    return nullptr;
}

void WindowHook::closeObjectWindow(nobject &obj) {}
bool WindowHook::closeWorkfileObjectWindows(nobject &holder)
{
    // True lets the workfile close; false would keep it open although no window stands in the way.
    return true;
}
nobject *WindowHook::activeWindowWorkfile()
{
    return nullptr;
}
void WindowHook::bringWorkfileWindowToTop(nobject &holder) {}
void WindowHook::focusCommandWindow() {}

void WindowHook::removeFromWorkfile(nobject &obj) {}

void WindowHook::refreshWorkfileWindows() {}

void WindowHook::refreshObjectWindow(ObjectWindow &window, bool now) {}

void WindowHook::stampObjectWindow(ObjectWindow &window) {}

ObjectPane *WindowHook::makeViewPane(viewObject &view, ObjectWindow *window)
{
    return nullptr;
}

} // namespace zolvin
