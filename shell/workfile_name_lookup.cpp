// workfile_name_lookup.cpp: the command language's name questions answered by the workfile.
#include "shell/workfile_name_lookup.h"

#include "core/objects/type_codes.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/workfile.h"

namespace zolvin {

bool WorkfileNames::hasCurrentWorkfile()
{
    return currentWorkfile() != nullptr;
}

bool WorkfileNames::findObject(const vstring &name, NamedObjectInfo &info)
{
    workfile *wf = currentWorkfile();
    object *found = wf ? wf->findObject(name, 0, false) : nullptr;
    // On a miss `info` is left untouched, so callers must test the result first.
    if (!found)
        return false;
    info.found = found;
    info.typeCode = found->typeCode();
    const auto *vector =
        info.typeCode == typeVector ? dynamic_cast<const Vector *>(found) : nullptr;
    // Assigned for every type found, so an `info` used for several lookups keeps no row flag from
    // an earlier vector.
    info.isRowVector = vector && !vector->isColumn();
    return true;
}

void installWorkfileNameLookupOfWorkfile()
{
    // Static because the installed pointer must stay valid after this function returns; repeated
    // calls install the same object.
    static WorkfileNames names;
    installWorkfileNameLookup(&names);
}

} // namespace zolvin
