// db_commands.h: the database commands (DB, DBOPEN, DBCREATE, DBSELECT, DBPASSWORD, DBREBUILD,
// DBDELETE, DBCOPY, DBRENAME, DBPACK), OPEN of a database, and the whole-database operations
// they run.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class qzDatabase;

// Opens (or creates, by the keyword) the database a name resolves to with
// the options, under the alias given after AS, and shows its list. DBOPEN
// and OPEN never create; DBCREATE and DBREBUILD must; DB creates a missing
// one. Without a name, or with prompt, the specification dialog asks for the
// database; interactively a failure is shown and the dialog asks again, and
// a missing database named by the command shows its "New Database"
// specification before it is made. Answers the open database, or null with
// the error pending: 476 "No Database was specified" where a dialog would be
// needed in a program, 483 "Database already exists: " for a creating command
// of an existing or open database, 801 "Database not found:" for a missing
// one that may not be created, 827 for an alias in use; null without an
// error when the dialog is cancelled.
qzDatabase *openDatabaseCommand(const vstring &keyword, const vstring &name, const vstring &alias,
                                std::span<const vstring> options, bool programRuns,
                                bool prompt = false);

// The whole-database operations on a resolved database path, with their
// failures in the error state (801 missing, 477 for a lock not had within
// the wait or a library failure). Open databases follow a rename and close
// at a removal.
[[nodiscard]] bool packDatabase(const vstring &path);
// overwrite: replace an existing target; without it an existing target is
// error 8 "already exists".
[[nodiscard]] bool copyDatabase(const vstring &path, const vstring &target, bool overwrite);
// The new path: the old one's folder, the new name's base name and the old
// extension.
[[nodiscard]] bool renameDatabase(const vstring &path, const vstring &newName);
[[nodiscard]] bool removeDatabase(const vstring &path);
// The readable records of the source into a new database at the target.
[[nodiscard]] bool rebuildDatabase(const vstring &source, const vstring &target);
[[nodiscard]] bool repairDatabase(const vstring &path);
// Shows in the Exclamation box that the database's records table has lost its
// key (another program rebuilt it without one), when it has: such a file is
// read, never written, and DBREBUILD makes a sound copy. Nothing otherwise.
void warnOfDamagedRecordsTable(const vstring &path);
// The integrity check's message: "No errors were found in " + path, the
// library's text, or "Errors were found in " + path. Empty with the error
// pending when the database does not open.
vstring checkDatabase(const vstring &path);

// The path a renamed database takes.
vstring renamedDatabasePath(const vstring &path, const vstring &newName);

// Installs the database commands and the opener OPEN hands database files to.
void installDatabaseCommands();

} // namespace zolvin
