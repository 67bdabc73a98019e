// system_model_commands.h: SYS and SOLVE, which run a system's estimation or a model's solve
// procedure on an object of the workfile, fetched first from its individual file when the
// workfile has none of that name.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class object;
struct CommandInterpreter;

// The object a SYS or SOLVE argument names, of the type code (8 models, 9
// systems): the name is the text's base name without folder or extension,
// upper case. An object of that name in the current workfile is the answer
// when it has the type; another type is error 72 "already exists and is a
// different type" with the name as subject. With none, the text as typed,
// made absolute in the default folder and given the type's extension (".DBL"
// models, ".DBS" systems, ".DB" others) unless it has it, is fetched through
// the database layer and the object then looked up by name and type (error 6
// when the file held another kind). Null for an empty text (no error) and on
// an error; a missing file is error 40 naming the path and fetches nothing.
object *findOrFetchObject(const vstring &text, int type);

// SYS(method, options) NAME: runs NAME.METHOD(options) through DO, the method
// from option 1 ("S" SUR, "W" WLS, "2" TSLS, "J" WTSLS, "3" 3SLS, "F" FIML,
// else LS) and the non-empty options 2 to 9 each followed by ",". Words after
// the name are dropped; an empty argument does nothing.
void systemEstimateCommand(CommandInterpreter &interpreter);

// SOLVE(options) NAME: runs NAME.SOLVE(options) through DO with the
// non-empty options 1 to 9 each followed by ","; as SYS otherwise.
void solveCommand(CommandInterpreter &interpreter);

// Installs SYS and SOLVE in the command table.
void installSystemModelCommands();

} // namespace zolvin
