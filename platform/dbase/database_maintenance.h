// database_maintenance.h: operations on whole database files (pack, copy, rename, remove,
// rebuild, repair), each leaving the source whole and a target complete or absent whenever the
// process stops.
#pragma once

#include "platform/dbase/lock_wait.h"

#include <string>

namespace zolvin::platform {

// The outcome of a maintenance operation: the library's error number
// (DatabaseLibraryError, 0 on success) and its message.
struct MaintenanceResult {
    int error = 0;
    std::string message;
    int records = 0; // records copied by rebuild and repair
    explicit operator bool() const { return error == 0; }
};

// lockWait: how long an operation waits for another process's lock, in
// milliseconds (the setting of lock_wait.h unless given).

// Rewrites the database without its free pages (one transaction: stopped at
// any moment, the file is the old one or the packed one).
MaintenanceResult packDatabaseFile(const std::string &path,
                                   int lockWait = databaseLockWaitMilliseconds());

// Copies the database to the target: written under a temporary name beside
// the target and renamed onto it when complete. An existing target is
// refused with dbErrorExists unless overwrite is set; it is then replaced
// only after its own writers are shut out and its journal folded in.
MaintenanceResult copyDatabaseFile(const std::string &source, const std::string &target,
                                   bool overwrite, int lockWait = databaseLockWaitMilliseconds());

// Renames the database and its companion files (-wal, -shm) after taking its
// exclusive lock and folding the journal into it, so that no other process
// writes meanwhile; refused with dbErrorLocked when the lock is not had within
// the wait, with dbErrorExists when the new path exists.
MaintenanceResult renameDatabaseFile(const std::string &path, const std::string &newPath,
                                     int lockWait = databaseLockWaitMilliseconds());

// Removes the database and its companion files under the same lock.
MaintenanceResult removeDatabaseFile(const std::string &path,
                                     int lockWait = databaseLockWaitMilliseconds());

// Copies every readable record of the source into a new database at the
// target (refused with dbErrorExists when it exists); records on damaged
// pages are left out and counted in the message.
MaintenanceResult rebuildDatabaseFile(const std::string &source, const std::string &target);

// Rebuilds the database in place: the readable records go to a new file that
// replaces it by rename under its exclusive lock.
MaintenanceResult repairDatabaseFile(const std::string &path,
                                     int lockWait = databaseLockWaitMilliseconds());

} // namespace zolvin::platform
