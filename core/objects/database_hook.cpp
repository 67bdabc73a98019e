// database_hook.cpp: the answers of a program without databases.
#include "core/objects/database_hook.h"

#include "core/objects/installed_hook.h"
#include "core/text/error_state.h"

namespace zolvin {

namespace {

// Built on the first call, so installing or asking for a hook needs no earlier set-up step.
InstalledHook<DatabaseHook> &databaseSlot()
{
    static InstalledHook<DatabaseHook> installed;
    return installed;
}

// Sets error 950: this version has no databases.
void reportNoDatabases()
{
    // Shared by the operations below that answer false, so they all leave the same error pending.
    setErrorWithText(errNotAvailable, vstring("Databases"), vstring());
}

} // namespace

DatabaseHook &databaseHook()
{
    return databaseSlot().current();
}

void installDatabaseHook(DatabaseHook *hook)
{
    databaseSlot().install(hook);
}

bool DatabaseHook::storeToDatabase(nobject &obj, qzDatabase *database, const vstring &name,
                                   int flags)
{
    reportNoDatabases();
    return false;
}

bool DatabaseHook::fetchFromDatabase(nobject &obj, HelperWF &holding)
{
    // Neither the object nor the holding workfile is touched before the failure is answered.
    reportNoDatabases();
    return false;
}

// Does nothing and sets no error, so a program without databases can still go through its start-up
// and shutdown calls.
void DatabaseHook::initialiseLibrary(const DatabaseMessageHandlers &handlers) {}

void DatabaseHook::cleanupLibrary() {}

void DatabaseHook::purgeTemporaryDatabaseSpecs() {}

bool DatabaseHook::hasRegistry() const
{
    return false;
}

LinkSearchSettings DatabaseHook::linkSearchSettings() const
{
    // Value-initialised settings with no error: a query, unlike an operation, does not count as a
    // failure here.
    return {};
}

vstring DatabaseHook::resolveDatabaseName(const vstring &text) const
{
    // An empty name is the whole answer, whatever the text; no error is set, so callers must test
    // for emptiness.
    return {};
}

bool DatabaseHook::linkToDatabaseObject(nobject &target, const vstring &link)
{
    reportNoDatabases();
    return false;
}

bool DatabaseHook::deleteFromDatabase(const vstring &database, const vstring &name,
                                      std::span<const vstring> options, int &answer)
{
    // answer is left unwritten, so a caller may read it after false only if it was initialised
    // beforehand.
    reportNoDatabases();
    return false;
}

bool DatabaseHook::copyWithDatabase(const vstring &source, const vstring &destination,
                                    bool overwrite, std::span<const vstring> options)
{
    reportNoDatabases();
    return false;
}

bool DatabaseHook::renameInDatabase(const vstring &database, const vstring &oldName,
                                    const vstring &newName, std::span<const vstring> options)
{
    reportNoDatabases();
    return false;
}

bool DatabaseHook::fetchIndividualFile(const vstring &path)
{
    // Fails without opening the path, so a missing file and an existing one give the same error.
    reportNoDatabases();
    return false;
}

bool DatabaseHook::storeObjects(std::span<const vstring>)
{
    // The names are not looked at, so even an empty span fails with the error instead of counting
    // as nothing to do.
    reportNoDatabases();
    return false;
}

bool DatabaseHook::fetchObjects(std::span<const vstring>)
{
    reportNoDatabases();
    return false;
}

} // namespace zolvin
