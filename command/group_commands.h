// group_commands.h: the declaration handler as far as groups go (GROUP, NEW GROUP) and
// `declareGroup`.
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

// The declaration handler (NEW and the type keywords): GROUP and NEW G... (a
// prefix of GROUP of at least three letters) reach `declareGroup` with the
// first word of the arguments as the name; every other type word is error 950
// naming the declaration. Error 20 without a workfile.
void declareObject(CommandInterpreter &interpreter, int subcode);

// Installs the declaration handler.
void installGroupCommands();

} // namespace zolvin
