// name_lookup.h: the hook through which the command language asks the current workfile what a
// name stands for.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class object;

// What the current workfile holds under a name.
struct NamedObjectInfo {
    object *found = nullptr;  // the object (may be null in tests that only fake types)
    int typeCode = -1;        // its type code (core/objects/type_codes.h)
    bool isRowVector = false; // for a vector (42): a row vector rather than a column
};

// The current workfile's names, as the command language needs them. The
// workfile layer installs its implementation at start-up; without one there
// is no workfile and no name is an object.
class WorkfileNameLookup {
public:
    virtual ~WorkfileNameLookup() = default;
    // Whether a workfile is open and current.
    virtual bool hasCurrentWorkfile() = 0;
    // Looks the name (upper case, trimmed) up in the current workfile. An
    // expected miss answers false and leaves the error state alone.
    virtual bool findObject(const vstring &name, NamedObjectInfo &info) = 0;
};

// The installed lookup, or null when none is installed.
WorkfileNameLookup *workfileNameLookup();
// Installs a lookup; the caller keeps it alive while installed. Null removes it.
void installWorkfileNameLookup(WorkfileNameLookup *lookup);

// Looks a name up in the current workfile through the installed lookup; false
// without a lookup, without a workfile or when the name is not an object.
bool findWorkfileObject(const vstring &name, NamedObjectInfo &info);

} // namespace zolvin
