// database_open.h: the hook through which OPEN hands a database file to the database layer.
#pragma once

#include "core/text/vstring.h"

#include <functional>

namespace zolvin {

// Opens the database file at the path (complete, as the disk should have it)
// and leaves its failures in the error state. The database layer installs it
// at start-up.
using DatabaseFileOpener = std::function<void(const vstring &path)>;

// Installs the opener; null restores the default, which answers error 950
// "is not available in this version" with "Database" as subject.
void installDatabaseFileOpener(DatabaseFileOpener opener);

// Hands the path to the installed opener as a value: the name is never read
// again as command text, so no character of it (a quote, a blank) can change
// what runs. Nothing while an error is pending.
void openDatabaseFile(const vstring &path);

// Runs an object command whose target is an open database ("MACRO::"): the
// method name (empty for the database's list, "PACK", a view word) and the
// target as typed, with the command's arguments after the method. Answers false, without an error, when no database of that name is
// open; true when it ran (failures in the error state). The database layer
// installs it at start-up.
using OpenDatabaseRunner =
    std::function<bool(const vstring &name, const vstring &method, const vstring &arguments)>;

// Installs the runner; null restores the default (no database is open).
void installOpenDatabaseRunner(OpenDatabaseRunner runner);

// Hands a "name::" target to the runner; false when no such database is open.
bool runOnOpenDatabase(const vstring &name, const vstring &method,
                       const vstring &arguments = vstring());

} // namespace zolvin
