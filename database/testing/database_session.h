// database_session.h: the database layer's part of a command session in tests: the object
// commands and database services installed, the default folder and the registry in the test's
// scratch folder, and all of it taken back at the end.
#pragma once

#include "command/object_declarations.h"
#include "core/app/program_state.h"
#include "core/objects/database_hook.h"
#include "core/settings/db_spec.h"
#include "core/settings/zolvin_ini.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_registry.h"
#include "workfile/store/store_hooks.h"

#include <string>

namespace zolvin::database_testing {

// Made in a test's set-up over its scratch folder (after the command session), gone in its
// tear-down (before the command session ends): every open database is closed, the default
// database forgotten, the hooks and the registry's temporary entries removed, the store hooks
// restored and no program counts as running. One at a time.
class DatabaseSession {
public:
    explicit DatabaseSession(const std::string &folder) : savedHooks_(storeHooks())
    {
        installObjectCommands();
        installDatabaseServices();
        scratch() = folder;
        storeHooks().defaultDirectory = [] { return vstring(std::string_view(scratch())); };
        qzDBRegistry::instance().setFolder(vstring(folder));
        qzDBRegistry::instance().load(vstring(folder));
    }
    ~DatabaseSession()
    {
        closeAllOpenDatabases();
        programState().programRunning = false;
        zolvinIni().setDefaultDatabase(DBSpec());
        installDatabaseHook(nullptr);
        installDatabaseRegistry(nullptr);
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        storeHooks() = savedHooks_;
    }
    DatabaseSession(const DatabaseSession &) = delete;
    DatabaseSession &operator=(const DatabaseSession &) = delete;

private:
    // The default folder the store hook answers (a plain function cannot hold it).
    static std::string &scratch()
    {
        static std::string folder;
        return folder;
    }

    StoreHooks savedHooks_;
};

} // namespace zolvin::database_testing
