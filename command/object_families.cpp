// object_families.cpp: the registry of object families.
#include "command/object_families.h"

#include "command/command_interpreter.h"
#include "command/object_output_commands.h"
#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

namespace {

// The function-local static is built on the first call, so a family registered from another file's
// static initializer still finds a constructed vector.
std::vector<const ObjectFamily *> &families()
{
    static std::vector<const ObjectFamily *> registered;
    return registered;
}

} // namespace

void registerObjectFamily(const ObjectFamily &family)
{
    // Removing first keeps at most one entry per type code, so the first match in findObjectFamily
    // is the only one. Registering the same record twice leaves one pointer, at the end.
    unregisterObjectFamily(family.typeCode);
    families().push_back(&family);
    if (family.writeRecord)
        registerRecordWriter(family.typeCode, family.writeRecord);
    // Readers are keyed by record type, while writers are keyed by type code.
    if (family.readRecord)
        registerRecordReader(family.recordType, family.readRecord);
    if (family.declare && family.declaration != DeclarationKind::none)
        installDeclarer(family.declaration, family.declare);
}

void unregisterObjectFamily(int typeCode)
{
    std::erase_if(families(),
                  [typeCode](const ObjectFamily *f) { return f->typeCode == typeCode; });
}

const ObjectFamily *findObjectFamily(int typeCode)
{
    for (const ObjectFamily *family : families())
        if (family->typeCode == typeCode)
            return family;
    return nullptr;
}

// Searches viewItems only, so a code listed just in procedureItems gives null.
const FamilyMenuItem *findViewItem(const ObjectFamily &family, int code)
{
    for (const FamilyMenuItem &item : family.viewItems)
        if (item.code == code)
            return &item;
    return nullptr;
}

void declareFamilyObject(CommandInterpreter &interpreter, const vstring &name, bool shown,
                         const FamilyDeclaration &family)
{
    if (requireWorkfile() != 0)
        return;
    nobject *existing = nullptr;
    if (!name.isEmpty()) {
        if (object *found = currentWorkfile()->findObject(name, 0, false)) {
            existing = family.asMember(found);
            if (!existing) {
                setErrorWithText(errWrongType, name, vstring());
                return;
            }
        }
    }
    const vstring arguments = vstring(interpreter.arguments).trimmed();
    const bool procedure = !interpreter.methodName.isEmpty();
    std::unique_ptr<nobject> made;
    if (!existing) {
        // With a procedure the words belong to runCommand below, so make gets an empty text.
        made = family.make(procedure ? vstring() : arguments);
        if (!made || errorPending())
            return;
        if (!name.isEmpty())
            (void)made->rename(name, true, true);
        // After a failed rename, returning destroys the new object through `made`.
        if (errorPending())
            return;
    } else if (!procedure && !arguments.isEmpty() && family.redeclare) {
        family.redeclare(*existing, arguments);
    }
    // One of the two is set here: an empty name skips the lookup, so it always comes with a new
    // object.
    nobject &target = existing ? *existing : *made;
    if (procedure) {
        int code = lookupKeyword(family.keywords, interpreter.methodName.view());
        if (code < 0) {
            setErrorWithText(errNotAMember, interpreter.methodName, target.nameText());
        } else {
            ProgramState &state = programState();
            state.commandInProgress = true;
            std::unique_ptr<viewObject> view(target.runCommand(
                code, std::span<const vstring>(interpreter.options, optionSlotCount), arguments));
            state.commandInProgress = false;
            // runCommand may return the object itself as its view. `made` or the workfile already
            // owns it, so `view` must let go or it would be deleted twice. A null view never
            // matches.
            if (dynamic_cast<nobject *>(view.get()) == &target)
                (void)view.release();
        }
    }
    // A new untitled object whose procedure failed goes with `made`.
    if (name.isEmpty() && errorPending())
        return;
    if (!errorPending() && (name.isEmpty() || shown)) {
        std::unique_ptr<viewObject> none;
        if (name.isEmpty()) {
            // Ownership leaves `made`, so the last call gets null; whatever `held` still owns is
            // destroyed with this block.
            std::unique_ptr<nobject> held(std::move(made));
            (void)showUntitledInWindow(held, none);
        } else {
            (void)showViewInWindow(target, none);
        }
    }
    // A new named object gets here even when its procedure failed; for an existing object `made`
    // is null.
    leaveToObjectList(std::move(made));
}

} // namespace zolvin
