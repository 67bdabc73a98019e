// workfile_name_lookup.h: the command language's view of the current workfile's names, answered
// by the workfile.
#pragma once

#include "command/name_lookup.h"

namespace zolvin {

// Answers the command language's name questions from the current workfile:
// whether one is open, and what an object name stands for (its object, type
// code and, for a vector, whether it is a row vector). Lookups go through
// `workfile::findObject` (argument aliases and a running subroutine's local
// objects first) and never report a miss.
class WorkfileNames final : public WorkfileNameLookup {
public:
    bool hasCurrentWorkfile() override;
    bool findObject(const vstring &name, NamedObjectInfo &info) override;
};

// Installs the workfile's answers for the command language (start-up).
void installWorkfileNameLookupOfWorkfile();

} // namespace zolvin
