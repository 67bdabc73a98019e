// lock_wait.cpp: the database lock wait, the default or the tests' shorter one.
#include "platform/dbase/lock_wait.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zolvin::platform {

int databaseLockWaitMilliseconds()
{
    constexpr int longest = 600000;
    const char *text = std::getenv("ZOLVIN_DB_LOCK_WAIT");
    if (!text || *text == '\0')
        return defaultDatabaseLockWait;
    const char *end = text + std::strlen(text);
    int wait = 0;
    const auto [stop, failure] = std::from_chars(text, end, wait);
    if (failure != std::errc() || stop != end || wait < 1 || wait > longest)
        return defaultDatabaseLockWait;
    return wait;
}

} // namespace zolvin::platform
