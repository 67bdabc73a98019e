// system_services.h: the system layer's start-up installation.
#pragma once

namespace zolvin {

// Registers the system's record and family (the SYSTEM declaration).
void installSystemServices();

} // namespace zolvin
