// var_commands.h: the VAR command road: the VAR declaration (VAR V1, VAR V1.LS ..., VAR V1.EC
// ...) and the VAREST command.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

struct CommandInterpreter;

// VAR NAME[.METHOD args] and VAREST args (empty name, shown false). Needs a
// workfile. A name held by another kind of object is error 83; an existing
// VAR with a window counts as shown. Without a VAR of the name a new one is
// made, named when a name is given. The VAR is estimated (EC: a VEC) unless
// a name is given, nothing is shown and the procedure is none of LS, EST
// and EC: so VAR V1 only declares. After success, or for a VAR that existed,
// option P or PON prints view 1 under the VAR's name, and an untitled or
// shown VAR is shown; a new VAR whose estimation failed is destroyed.
void estimateVarCommand(CommandInterpreter &interpreter, const vstring &name, bool shown);

// Installs VAREST (start-up); the VAR declaration comes with the family (`varFamily`).
void installVarCommands();

} // namespace zolvin
