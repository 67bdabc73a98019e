// group_commands.h: `declareGroup`, the groups the declarations (GROUP, NEW GROUP) make.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

struct CommandInterpreter;

// Makes or redefines a group from the command's arguments. With a name: an
// object of that name that is not a group is error 83 (the name as subject);
// an existing group is redefined from the arguments (its report settings
// kept for members that stay); a new group takes the names by the name-list
// rules (no series made) and the name (a failure destroys it). Without a
// name the member list is asked for (error 80 in batch mode; Cancel 999) and
// the group is shown; with shown set too.
void declareGroup(CommandInterpreter &interpreter, const vstring &name, bool shown);

// Installs the declaration handler (`declareObject`, object_declarations.h).
void installGroupCommands();

} // namespace zolvin
