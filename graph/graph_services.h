// graph_services.h: what the graph layer installs at start-up: the program's default attribute
// record and the object core's graph hook.
#pragma once

namespace zolvin {

// Makes the default attribute record (30 entries), installs the graph hook,
// the graph views of series and groups and the graph keywords' command.
void installGraphServices();

} // namespace zolvin
