// program_hook.cpp: the answers of a program without a running program.
#include "core/objects/program_hook.h"

#include "core/objects/installed_hook.h"
#include "core/objects/object.h"

namespace zolvin {

namespace {

InstalledHook<ProgramHook> &programSlot()
{
    static InstalledHook<ProgramHook> installed;
    return installed;
}

} // namespace

ProgramHook &programHook()
{
    return programSlot().current();
}

void installProgramHook(ProgramHook *hook)
{
    programSlot().install(hook);
}

object *ProgramHook::resolveObjectAlias(object *alias)
{
    return nullptr;
}

void ProgramHook::dropObjectReferences(object &obj) {}

void ProgramHook::releaseObjectLater(object *obj)
{
    delete obj;
}

} // namespace zolvin
