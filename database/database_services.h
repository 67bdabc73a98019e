// database_services.h: what the database layer installs for the layers beneath it at start-up.
#pragma once

namespace zolvin {

// Installs the database registry for the settings, the database hook of the
// object core (registry questions and the database links of series) and the
// file layer's database streams and alias lookups.
void installDatabaseServices();

} // namespace zolvin
