// database_hook.h: what the object core and the object commands ask of the database layer
// (storing, fetching, linking and managing objects), installed by that layer at start-up.
#pragma once

#include "core/text/vstring.h"

#include <functional>
#include <span>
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
    // Drops the registry entries made while resolving database names in the
    // last command; the dispatcher calls it before every command. Default:
    // nothing.
    virtual void purgeTemporaryDatabaseSpecs();

    // --- The registry, as series links use it ---
    // Whether a database registry exists to resolve links. Default: false
    // (a link then goes to `linkToDatabaseObject` as written).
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

    // --- The object commands' routes through databases ---
    // The options are the command's option items as typed (registry entry
    // options, "G=", "I", frequency conversion); each route reads its own.
    // DELETE: deletes the records the name (wildcards allowed) names in the
    // database (its name or alias; empty: the default database), asking as
    // answer says (6 ask, 160 Yes to All) and leaving the last answer there
    // (2 after Cancel). Default: error 950 "Databases", false.
    virtual bool deleteFromDatabase(const vstring &database, const vstring &name,
                                    std::span<const vstring> options, int &answer);
    // COPY: source and destination as typed, one of them or both naming a
    // database ("DB::X", "DB::" for the database alone); copies into a
    // database, between databases, or fetches into the current workfile
    // under the destination name. overwrite: option "O". Default: error 950
    // "Databases", false.
    virtual bool copyWithDatabase(const vstring &source, const vstring &destination, bool overwrite,
                                  std::span<const vstring> options);
    // RENAME: renames the record (wildcards allowed) in the database (empty:
    // the default database); newName as typed. Default: error 950
    // "Databases", false.
    virtual bool renameInDatabase(const vstring &database, const vstring &oldName,
                                  const vstring &newName, std::span<const vstring> options);
    // Reads the one object of an individual file into the current workfile,
    // as FETCH reads a file it is given: path is absolute, its letter case as
    // typed, with its extension (matched without regard to case; a ".DB" file
    // holds a series as text, the others an object image). The object takes
    // the file's base name, upper case. False with the error pending: 40
    // "Path or file not found" naming the path for a missing file, the
    // reader's error for a bad one; the workfile is then as it was. Default:
    // error 950 "Databases", false.
    virtual bool fetchIndividualFile(const vstring &path);
    // STORE and FETCH without options of names given as a list, each item
    // one object name (never a text of several words). Default: error 950
    // "Databases", false.
    virtual bool storeObjects(std::span<const vstring> names);
    virtual bool fetchObjects(std::span<const vstring> names);
};

// The installed hook (the defaults until the database layer installs its own).
DatabaseHook &databaseHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installDatabaseHook(DatabaseHook *hook);

} // namespace zolvin
