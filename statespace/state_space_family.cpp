// state_space_family.cpp: the state-space object family: the SSPACE and STATESPACE declaration,
// the menu items of this version and the record writer, which refuses until records exist.
#include "statespace/state_space_family.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "statespace/state_space.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <span>

namespace zolvin {

namespace {

// The View menu's specification; the other items come with their views.
constexpr FamilyMenuItem viewItems[] = {
    {stateSpaceViewSpecification, false},
};

bool stateSpaceHasEstimates(const nobject &object)
{
    const auto *space = dynamic_cast<const StateSpace *>(&object);
    return space && space->estimated != 0;
}

// Until state-space records exist a save refuses the object and writes nothing.
bool writeStateSpaceRecord(object &, workIOFile &, ObjEntry &)
{
    setErrorWithText(errNotAvailable, vstring("SSPACE"), vstring());
    return false;
}

// SSPACE NAME (or STATESPACE NAME), with a procedure NAME.PROC ARGS run on
// the object: an existing state space of the name is taken as it is.
// Untitled, the object is shown.
void declareStateSpace(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    static const FamilyDeclaration declaration{
        [](object *found) -> nobject * { return asStateSpace(found); }, stateSpaceKeywordTable(),
        [](const vstring &) -> std::unique_ptr<nobject> {
            return std::make_unique<StateSpace>(0);
        }};
    declareFamilyObject(interpreter, name, shown, declaration);
}

} // namespace

const ObjectFamily &stateSpaceFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeSspace;
        made.declaration = DeclarationKind::sspace;
        made.keywords = stateSpaceKeywordTable();
        made.viewItems = viewItems;
        made.declare = declareStateSpace;
        made.writeRecord = writeStateSpaceRecord;
        made.hasEstimates = stateSpaceHasEstimates;
        return made;
    }();
    return family;
}

void installStateSpaceServices()
{
    registerObjectFamily(stateSpaceFamily());
}

} // namespace zolvin
