// db_registry.h: the database registry (`qzDBRegistry`): the registered databases with their
// aliases, the search order and the default database's place in it, the temporary entries made
// while resolving names, and the loaded alias maps.
#pragma once

#include "core/settings/db_spec.h"
#include "core/text/vstring.h"

#include <list>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

// One loaded alias map (a node of the registry's list, most recently used
// first): the database's entry as it was last opened (user and password
// included, in memory only), the library's map and the key it is kept under.
struct dbInitializer {
    DBSpec entry; // copy of the database's entry at its last open
    int map = -1; // the library's alias map
    vstring key;  // the key in obalias.ini
};

// The registry proper and the temporary registry list. One exists for the
// program (`qzDBRegistry::instance`), loaded from qzDB.ini at its first use
// and never written but by `save`. It answers the settings' registry
// questions (core/settings/db_spec.h).
class qzDBRegistry final : public DatabaseRegistry {
public:
    qzDBRegistry() = default;
    ~qzDBRegistry() override;
    qzDBRegistry(const qzDBRegistry &) = delete;
    qzDBRegistry &operator=(const qzDBRegistry &) = delete;

    // The program's registry, loaded from the settings' database folder at
    // its first use.
    static qzDBRegistry &instance();

    // Empties the registry and reads qzDB.ini of the folder: lines
    // "Search=" and "DefDB=" (wherever they stand; values clamped to 0..1
    // and 0..2) and one entry a line. A missing or unreadable file leaves it
    // empty; no error is raised.
    void load(const vstring &folder);
    // Replaces qzDB.ini of the folder with the settings and every entry,
    // only when the whole file is written. False with error 477 naming the
    // file when it cannot be.
    [[nodiscard]] bool save(const vstring &folder) const;
    // The registry's text as save writes it.
    vstring fileText() const;

    // Adds a registry entry (format 0 becomes 1; reconciled first). False
    // with error 827 when the alias is registered already, 477 when a field
    // holds a comma or a line break; nothing (false, no error) for an empty
    // path. The record takes the entry as added.
    bool addEntry(DBSpec &record);
    // Gives the entry of the index the record's values (reconciled, without
    // finding itself) and carries its alias into the open databases and the
    // default database. On failure the entry keeps its old values and the
    // error is shown; false then, and for an empty path or a bad index.
    bool replaceEntry(int index, DBSpec &record);
    // The registry entry dialog over a database's entry, then the entry
    // added, or replaced when its alias is registered. In memory only.
    bool editEntryFor(const DBSpec &entry);
    // An open database of the entry's path, server and format takes its
    // alias; the default database of the same becomes the entry.
    void syncOpenDatabases(const DBSpec &entry);
    // The edits of the registry dialog, by index (ignored outside the list).
    void removeEntry(int index);
    void toggleSearch(int index);
    // The entry goes first; those before it move down by one.
    void moveToTop(int index);

    const std::vector<std::unique_ptr<DBSpec>> &entries() const { return entries_; }
    const std::vector<std::unique_ptr<DBSpec>> &temporaryEntries() const { return temporary_; }
    int searchSetting() const { return search_; }
    int defaultPosition() const { return defaultPosition_; }
    void setSearch(int search, int defaultPosition);
    // The aliases of the searched entries in registry order.
    std::vector<vstring> searchList() const;

    // An entry for a name (alias, "_DEF_DB_", or path; a trailing "::"
    // dropped; letter case ignored), or null.
    const DBSpec *lookupDatabaseSpec(const vstring &name);
    // The entry for a name and the command's options (D=, P=, S=, T=, U=;
    // the first six): a known entry, a temporary one made for a path, or the
    // default database when neither name nor D= is given.
    const DBSpec *resolveDatabaseSpec(const vstring &name, std::span<const vstring> options);
    // An alias from a text (a path or a name), unique among the registry and
    // the temporary entries; with refuse, a used one is error 827 (empty
    // result).
    vstring makeDatabaseAlias(const vstring &text, bool refuse, int maximum);
    // Keeps a copy of an open database's entry among the temporary entries,
    // where purges leave it, so that its alias resolves while it is open.
    void addOpenDatabaseEntry(const DBSpec &entry);
    // Drops the first such copy of the alias.
    void dropOpenDatabaseEntry(const vstring &alias);
    // Removes the temporary entries when one was made since the last purge.
    void purgeTemporaryDatabaseSpecs();
    // Readies an entry for use (path completed, alias given, a registered
    // entry of the same path taken); false without an error for an empty path.
    bool reconcile(DBSpec &entry);

    // --- Alias maps ---
    // The node of a path and server (moved to the front), or null.
    dbInitializer *findAliasMap(const vstring &path, const vstring &server);
    // Loads the map of an entry under the key into a new front node.
    dbInitializer *loadAliasMap(const DBSpec &entry, const vstring &key);
    // The obalias.ini path.
    vstring aliasFilePath() const;

    // --- DatabaseRegistry ---
    const DBSpec *findDatabaseEntry(const vstring &text) override;
    vstring resolveDatabaseName(const vstring &text) override;
    bool isRegisteredAlias(const vstring &alias) override;
    int getDatabaseFormat(const vstring &name) override;
    bool isFileDatabaseFormat(int format) override;

    // Where the registry files live (tests point it at a folder of their own;
    // empty: the settings' database folder).
    void setFolder(const vstring &folder) { folder_ = folder; }
    vstring folder() const;

private:
    void ensureLoaded();
    // The entry of the registry, then the temporary list, whose alias or
    // path (also made absolute) is the name.
    const DBSpec *findByAlias(const vstring &name) const;
    const DBSpec *findByPath(const vstring &name) const;
    bool aliasInUse(const vstring &alias) const;

    std::vector<std::unique_ptr<DBSpec>> entries_;   // the registry proper, in file order
    std::vector<std::unique_ptr<DBSpec>> temporary_; // entries made while resolving names
    std::list<dbInitializer> aliasMaps_;             // loaded maps, most recent first
    int search_ = 0;                                 // 1: links search the databases
    int defaultPosition_ = 2;                        // 0 first, 1 last, 2 not searched
    bool purgeDue_ = false;                          // a temporary entry was made
    bool loaded_ = false;                            // load has run
    vstring folder_;                                 // empty: the settings' folder
};

// The format's default extension (".ZDB"; empty for formats without files).
vstring formatExtension(int format);
// The short name the library gives a format (empty for one it does not know).
std::string formatShortName(int format);
// Completes a path in place: made absolute against the default directory
// and given the format's extension unless it ends with it; the letter case
// is kept. Nothing for an empty path or a format without files.
void completeDatabasePath(vstring &path, int format);
// The key of a database in obalias.ini: the path without its extension for
// format 1, with "." appended for format 2 when it holds none; lower case.
vstring aliasMapKey(const vstring &path, int format);

} // namespace zolvin
