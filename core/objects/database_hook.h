// database_hook.h: what the object core asks of the database layer (storing and fetching
// objects), installed by that layer at start-up.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <vector>

namespace zolvin {

class HelperWF;
class nobject;
class qzDatabase;

// Shows one message of the database library (a status text or a warning) and
// answers nonzero when the user broke off the work meanwhile.
using DatabaseMessageHandler = std::function<int(const vstring &text)>;

// The two message handlers the shell gives the database library.
struct DatabaseMessageHandlers {
    DatabaseMessageHandler status;  // progress texts
    DatabaseMessageHandler warning; // warnings the user should keep
};

// When links to database objects try the default database.
enum class DefaultDatabaseTryKind {
    first, // before the search list
    last,  // after the search list, as the last resort
    never, // only the search list
};

// The registry's settings for resolving series links that name no database.
struct LinkSearchSettings {
    bool searchOn = false; // links are searched through the search list
    DefaultDatabaseTryKind defaultDatabase = DefaultDatabaseTryKind::first;
    std::vector<vstring> searchList; // registered database names, in search order
};

// The databases as the object core sees them. The database layer installs
// its implementation; the defaults answer as a program without databases:
// error 950 "Databases is not available in this version".
class DatabaseHook {
public:
    virtual ~DatabaseHook() = default;

    // Stores the object into a database record. Default: error 950
    // "Databases", false.
    virtual bool storeToDatabase(nobject &obj, qzDatabase *database, const vstring &name,
                                 int flags);
    // Moves an object fetched into a holding workfile into the current
    // workfile; answers whether it was taken. Default: error 950 "Databases",
    // false.
    virtual bool fetchFromDatabase(nobject &obj, HelperWF &holding);
    // Readies the database library before its first use and gives it the
    // message handlers. Default: nothing (no library).
    virtual void initialiseLibrary(const DatabaseMessageHandlers &handlers);
    // Releases what the library holds; may run more than once. Default: nothing.
    virtual void cleanupLibrary();

    // --- The registry, as series links use it ---
    // Whether a database registry exists to resolve links. Default: false
    // (a link is then error 477).
    virtual bool hasRegistry() const;
    // The search settings of the registry. Default: no search.
    virtual LinkSearchSettings linkSearchSettings() const;
    // The alias of the registry entry the text names (an alias, letter case
    // ignored, or the path of an entry); empty when none. Default: empty.
    virtual vstring resolveDatabaseName(const vstring &text) const;
    // Fetches the object that the link text ("DB::NAME", "::NAME" for the
    // default database) names into the series and keeps it as its data.
    // False with the error pending: 182 ("was not found") when the database
    // has no such object. Default: error 950 "Databases", false.
    virtual bool linkToDatabaseObject(nobject &target, const vstring &link);
};

// The installed hook (the defaults until the database layer installs its own).
DatabaseHook &databaseHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installDatabaseHook(DatabaseHook *hook);

} // namespace zolvin
