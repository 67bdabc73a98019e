// lock_wait.h: how long a database operation waits for a lock another process holds.
#pragma once

namespace zolvin::platform {

// The wait a database file's lock gets before the operation fails with
// dbErrorLocked: 10 seconds.
inline constexpr int defaultDatabaseLockWait = 10000;

// The lock wait in milliseconds, read at each use: the environment variable
// ZOLVIN_DB_LOCK_WAIT when it holds a whole number from 1 to 600000 (set by
// the tests that wait on a lock, so that they run in a second or two),
// otherwise defaultDatabaseLockWait.
int databaseLockWaitMilliseconds();

} // namespace zolvin::platform
