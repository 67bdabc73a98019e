// graph_command.h: the graph keywords of the command language.
#pragma once

namespace zolvin {

struct CommandInterpreter;
class vstring;

// LINE, BAR, SCAT, XY, SPIKE, PIE, HILO, ERRBAR, ... names: a temporary group
// of the names (at most 30 members; a prompt for them when none are given)
// runs the group's graph view of the keyword (one graph per member with the
// option M); the graph is shown in a window of its own, or printed with the
// option P or PON. MERGE names: a new graph of the graphs named.
void graphCommand(CommandInterpreter &interpreter, int flag);
// The same for GRAPH NAME.KEYWORD names: the graph (also a merged one) is
// named instead of shown, and kept in the workfile.
void declaredGraphCommand(CommandInterpreter &interpreter, const vstring &name);

// Installs graphCommand as the graph keywords' handler and the GRAPH
// declaration. Called once at start-up.
void installGraphCommand();

} // namespace zolvin
