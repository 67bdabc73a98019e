// view_object.cpp: the defaults of view objects.
#include "core/objects/view_object.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"

namespace zolvin {

// Supplies the behaviour a view class inherits: the operations here mostly answer null or do
// nothing, while copy goes through the virtual freezeCopy, so a class that overrides only that
// gets named copies too. returnToOwner leads from a view back to the object it shows.
viewObject::viewObject(std::size_t payloadBytes) : nobject(payloadBytes) {}

nobject *viewObject::copy(const vstring &newName)
{
    return finishCopy(*this, freezeCopy(), newName);
}

ObjectPane *viewObject::makePane(viewObject *hostView, ObjectWindow *window)
{
    return nullptr;
}

void viewObject::viewCommand(int commandCode) {}

void viewObject::print(const vstring &options)
{
    showStatusText("This object does not print.");
}

nobject *viewObject::freezeCopy()
{
    return nullptr;
}

vstring viewObject::textForm(bool)
{
    // An error already pending is kept, so the earlier cause is the one reported.
    if (!errorPending())
        setErrorWithText(errNotAvailable, typeNameOf(*this) + " views as text", vstring());
    return vstring();
}

bool viewObject::confirmClose()
{
    dropOwnerLink();
    return true;
}

void viewObject::dropOwnerLink()
{
    owner_ = nullptr;
}

bool returnToOwner(viewObject &view, nobject *owner)
{
    nobject *target = owner ? owner : view.owner();
    if (!target || !currentWorkfileHook().hasCurrentWorkfile())
        return false;
    // The target was read above, since this clears the link it may have come from.
    view.setOwner(nullptr);
    view.setHostWindow(nullptr);
    ProgramState &state = programState();
    const bool inCommand = state.commandInProgress;
    state.commandInProgress = false;
    target->show(nullptr, 0);
    state.commandInProgress = inCommand;
    return true;
}

} // namespace zolvin
