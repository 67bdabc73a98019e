// database_open.cpp: the database file opener hook.
#include "command/database_open.h"

#include "core/text/error_state.h"

#include <utility>

namespace zolvin {

namespace {

// The answer while no database layer is built.
void databasesNotAvailable(const vstring &)
{
    setErrorWithText(errNotAvailable, vstring("Database"), vstring());
}

DatabaseFileOpener &installedOpener()
{
    // A function-local static is built on first use, so installing an opener works even during
    // another file's static initialization.
    static DatabaseFileOpener opener = databasesNotAvailable;
    return opener;
}

OpenDatabaseRunner &installedRunner()
{
    static OpenDatabaseRunner runner;
    return runner;
}

} // namespace

void installOpenDatabaseRunner(OpenDatabaseRunner runner)
{
    installedRunner() = std::move(runner);
}

bool runOnOpenDatabase(const vstring &name, const vstring &method, const vstring &arguments)
{
    // The runner starts out empty and calling an empty std::function throws, so the emptiness test
    // comes first and yields false.
    return installedRunner() && installedRunner()(name, method, arguments);
}

void installDatabaseFileOpener(DatabaseFileOpener opener)
{
    // Null is swapped for the default here, so the stored opener is never empty and
    // openDatabaseFile can call it without a test.
    installedOpener() = opener ? std::move(opener) : DatabaseFileOpener(databasesNotAvailable);
}

void openDatabaseFile(const vstring &path)
{
    if (errorPending())
        return;
    installedOpener()(path);
}

} // namespace zolvin
