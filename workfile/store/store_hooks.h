// store_hooks.h: what the file layer asks of the settings and of the database subsystem, through
// hooks installed at start-up.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class IOSpecification;

// Hooks the file layer calls upward. Each may be null: the file layer then
// answers as if the service had nothing to say (the process's current folder
// as the default directory; no name is a database).
struct StoreHooks {
    // The settings' working folder ("Path"), against which relative file
    // names are completed.
    vstring (*defaultDirectory)() = nullptr;
    // The database format a name is known under (registry entry or the
    // database library's format by file name); 0 when it is not a database.
    int (*databaseFormat)(const vstring &name) = nullptr;
    // Whether the database stream can open a database file; an error it
    // raises stays pending.
    bool (*databaseFileExists)(const vstring &path) = nullptr;
    // The closed record stream of the database a name (alias, path,
    // "_DEF_DB_") resolves to; the caller sets the object name and opens it.
    // Null with the error pending when no database resolves.
    std::unique_ptr<IOSpecification> (*openDatabaseRecord)(const vstring &database) = nullptr;
    // The workfile name that the database's alias map gives a database
    // name; empty when none.
    vstring (*aliasOfDatabaseName)(const vstring &database, const vstring &name) = nullptr;
    // Adds the pair of a workfile name and a database name to the
    // database's alias map; false with the error pending.
    bool (*addDatabaseAlias)(const vstring &database, const vstring &workfileName,
                             const vstring &databaseName) = nullptr;
};

// The program's one set of hooks.
StoreHooks &storeHooks();

// The default directory: the hook's answer, else the process's current folder.
vstring defaultDirectory();

} // namespace zolvin
