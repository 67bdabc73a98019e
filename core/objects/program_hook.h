// program_hook.h: what the object core asks of the program runner (aliases, symbol tables,
// objects released when a routine ends), installed by that layer at start-up.
#pragma once

namespace zolvin {

class object;

// The running program as the object core sees it. The program runner
// installs its implementation; the defaults answer as a program without a
// running program: no aliases, no symbol tables, nothing held back.
class ProgramHook {
public:
    virtual ~ProgramHook() = default;

    // The object that an alias object (type code 25) stands for, or null.
    // Default: null (no program, no aliases).
    virtual object *resolveObjectAlias(object *alias);
    // Removes the object from the running program's symbol tables. Default:
    // nothing.
    virtual void dropObjectReferences(object &obj);
    // Hands a named object that left its list to the running program, which
    // destroys it when the routine using it ends. Default: destroys it at once.
    virtual void releaseObjectLater(object *obj);
};

// The installed hook (the defaults until the program runner installs its own).
ProgramHook &programHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installProgramHook(ProgramHook *hook);

} // namespace zolvin
