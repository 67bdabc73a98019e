// db_spec.h: a database registry entry, its one-line text form, and the registry lookups the
// settings need.
#pragma once

#include "core/text/vstring.h"

#include <string>

namespace zolvin {

// The fields a database specification dialog edits, in the order of its
// controls; in memory only. The sizes count a terminating zero, so a field
// takes one character less.
struct DBSpecRecord {
    static constexpr int pathSize = 128;
    static constexpr int serverSize = 128;
    static constexpr int userSize = 64;
    static constexpr int passwordSize = 64;
    static constexpr int aliasSize = 16;
    static constexpr int databankSize = 128;
    static constexpr int connectionSize = 128;

    std::string path;
    std::string server;
    std::string user;
    std::string password;
    std::string alias;
    int searchFlag = 0;
    std::string databank;
    std::string connection = "Default";
    int format = 1;    // the library's format number; 0 none yet
    int linkType = -1; // 1 for a link (format 15), -1 otherwise
};

// One entry of the database registry: how to reach a database and under which
// alias. The settings keep the default database as one of these. The password
// is held in memory only: the text form never carries it.
struct DBSpec {
    vstring alias;         // short name; empty when none
    vstring path;          // the database file, or the server's database name
    vstring server;        // server of a server format; empty for files
    vstring user;          // user name at the server
    vstring password;      // in memory only, never written by toText
    int format = 1;        // the database library's format number; 1 the native files
    int searchFlag = 0;    // 1 when the database is searched for missing series
    int temporaryFlag = 0; // 1 for an entry made while resolving a name

    // Copies the five texts, the format and the search flag; self-copy does nothing.
    static void assign(const DBSpec &source, DBSpec &target);
    // The alias, path, server, user, password, format and search flag of an
    // entry into a specification record, each text cut to its field.
    static void toRecord(const DBSpec &entry, DBSpecRecord &record);
    // An entry from a specification record (not temporary).
    static void fromRecord(const DBSpecRecord &record, DBSpec &entry);

    // The registry line of the entry: path, alias, "T" or "F" for the search
    // flag, the format in decimal, server, user and a password field that is
    // always the two quote characters alone. No field is quoted, so a field
    // holding a comma or line break has no text form (see hasTextForm).
    static vstring toText(const DBSpec &entry);
    // True when no field of the entry holds a comma or a line break.
    bool hasTextForm() const;
    // Reads a registry line into the entry: fields split at commas, blanks
    // around each dropped; missing fields are empty; "T" in either case sets
    // the search flag. An empty or non-numeric format field means format 1 with
    // the path completed: a relative path is taken from defaultFolder, and
    // ".ZDB" is appended unless that is already its extension. The password
    // field is read past and the password left empty: a stored password would
    // be a secret kept in the clear. The temporary flag becomes 0.
    static void fromText(DBSpec &entry, const vstring &text, const vstring &defaultFolder);
};

// The database registry as the settings use it. The database layer installs
// its registry at start-up; until then there is no registry entry at all, and
// a name is a database only as a ".ZDB" file (format 1).
class DatabaseRegistry {
public:
    virtual ~DatabaseRegistry() = default;
    // The entry for an alias (any case, a trailing "::" dropped) or a path;
    // null when there is none or the text is empty. The entry stays owned by
    // the registry.
    virtual const DBSpec *findDatabaseEntry(const vstring &text) = 0;
    // The alias of the entry the text resolves to; empty when none.
    virtual vstring resolveDatabaseName(const vstring &text) = 0;
    // True when an entry of the registry proper has this alias (any case).
    virtual bool isRegisteredAlias(const vstring &alias) = 0;
    // The format of the name's entry, else the library's format for the name
    // as a file name; 0 when it is not a database.
    virtual int getDatabaseFormat(const vstring &name) = 0;
    // True for formats kept in files; false for server formats and for 0.
    virtual bool isFileDatabaseFormat(int format) = 0;
};

// The installed registry (the empty default until the database layer installs one).
DatabaseRegistry &databaseRegistry();
// Installs a registry; the caller keeps it alive while installed. Null
// restores the empty default.
void installDatabaseRegistry(DatabaseRegistry *registry);

} // namespace zolvin
