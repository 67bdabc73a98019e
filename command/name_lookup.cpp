// name_lookup.cpp: the workfile name lookup hook.
#include "command/name_lookup.h"

namespace zolvin {

namespace {

// Keeps one process-wide lookup, not owned here, and forwards name queries to it while a workfile
// is open.
WorkfileNameLookup *installedLookup = nullptr;

} // namespace

WorkfileNameLookup *workfileNameLookup()
{
    return installedLookup;
}

void installWorkfileNameLookup(WorkfileNameLookup *lookup)
{
    installedLookup = lookup;
}

bool findWorkfileObject(const vstring &name, NamedObjectInfo &info)
{
    // Reset first, so an early false leaves no earlier answer behind.
    info = NamedObjectInfo{};
    if (!installedLookup || !installedLookup->hasCurrentWorkfile())
        return false;
    return installedLookup->findObject(name, info);
}

} // namespace zolvin
