// current_workfile_hook.cpp: the answers of a program without a current workfile.
#include "core/objects/current_workfile_hook.h"

#include "core/objects/dependency_spec.h"
#include "core/objects/installed_hook.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"

namespace zolvin {

namespace {

// The slot is built on the first call, so code that runs during static initialisation can use it
// without depending on the order of source files.
InstalledHook<CurrentWorkfileHook> &slot()
{
    static InstalledHook<CurrentWorkfileHook> installed;
    return installed;
}

} // namespace

CurrentWorkfileHook &currentWorkfileHook()
{
    return slot().current();
}

void installCurrentWorkfileHook(CurrentWorkfileHook *hook)
{
    slot().install(hook);
}

bool CurrentWorkfileHook::hasCurrentWorkfile()
{
    return false;
}

bool CurrentWorkfileHook::isCurrentWorkfileList(const objectList &list)
{
    return false;
}

void CurrentWorkfileHook::markCurrentWorkfileModified() {}

bool CurrentWorkfileHook::isBuiltInObject(const nobject &obj)
{
    return false;
}

objectList *CurrentWorkfileHook::workfileObjectList()
{
    return nullptr;
}

objectList *CurrentWorkfileHook::activeLocalList()
{
    return nullptr;
}

nobject *CurrentWorkfileHook::currentWorkfileObject()
{
    return nullptr;
}

object *CurrentWorkfileHook::findWorkfileObject(const vstring &name)
{
    // The object list is searched only when no local list is active; a name missing from an active
    // local list gives null. Both lists come from virtual calls, so a hook that overrides just
    // those gets a working lookup.
    objectList *list = activeLocalList();
    if (!list)
        list = workfileObjectList();
    return list ? list->findByName(name, 0, false) : nullptr;
}

int CurrentWorkfileHook::placeholderType(const vstring &name)
{
    // Passes false so that a mere query never creates the list.
    const objectList *list = placeholderList(false);
    const int slot = list ? list->findSlot(name, 0, false) : -1;
    // A negative slot is never used as an index, and an entry that is not a phantomDep casts to
    // null; both end in -1.
    const auto *placeholder = slot < 0 ? nullptr : dynamic_cast<const phantomDep *>(list->at(slot));
    return placeholder ? placeholder->expectedType() : -1;
}

bool CurrentWorkfileHook::isWorkfileInternalSeries(const nobject &obj)
{
    return false;
}

bool CurrentWorkfileHook::isScratchSeries(const nobject &obj)
{
    return false;
}

objectList *CurrentWorkfileHook::placeholderList(bool make)
{
    // Null even when make is true, so callers must check the result after asking for creation too.
    return nullptr;
}

void CurrentWorkfileHook::findWorkfileObjects(const vstring &pattern, objectList &found) {}

vstring CurrentWorkfileHook::sampleDisplayText(const sample *smpl, const vstring *text)
{
    // A given text is returned even when it is empty; only a null pointer falls back to the empty
    // string.
    return text ? *text : vstring();
}

int CurrentWorkfileHook::serializedSize(nobject &obj, int mode)
{
    // The error is set first, so a caller that sees -1 finds the reason pending.
    setErrorWithText(errNotAvailable, vstring("Workfile images"), vstring());
    return -1;
}

} // namespace zolvin
