// graph_command.h: the graph keywords of the command language.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// LINE, BAR, SCAT, XY, SPIKE, PIE, HILO, ERRBAR, ... names: a temporary group
// of the names (at most 30 members; a prompt for them when none are given)
// runs the group's graph view of the keyword; the graph is shown in a window
// of its own, or printed with the option P or PON. MERGE and the option M
// (multiple graphs) answer 950.
void graphCommand(CommandInterpreter &interpreter, int flag);

// Installs graphCommand as the graph keywords' handler. Called once at start-up.
void installGraphCommand();

} // namespace zolvin
