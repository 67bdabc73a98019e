// graph_services.h: what the graph layer installs at start-up: the program's default attribute
// record and the object core's graph hook.
#pragma once

namespace zolvin {

// Makes the default attribute record (30 entries) and installs the graph hook.
void installGraphServices();

} // namespace zolvin
