// database_object.h: `qzDatabase`, an open database with the list of entries its last query
// selected, and the program-wide list of open databases.
#pragma once

#include "core/settings/db_spec.h"
#include "core/text/vstring.h"
#include "database/db_io_specification.h"
#include "workfile/store/ob_holder.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

// One row of a database list.
struct dbEntry {
    vstring name;            // upper case
    int typeCode = 45;       // object type code of the row's type word
    int colourKind = 0;      // 0 plain, 1 red (no workfile name), 2 green, 3 blue (aliased)
    std::string description; // detail text; control byte 1 and a code between columns
    std::string typeWord;    // the row's type word as the database gave it
    bool selected = false;   // chosen in the list
};

// The view codes of an open database (a database window's menu items carry
// 1000 + code).
enum DatabaseViewCode : int {
    databaseListView = 0,       // the entry list
    databaseAllObjects = 10,    // "Show All Objects", then the list
    databasePack = 13,          // "Pack the Database" (also the procedure PACK)
    databaseCheck = 14,         // "Test Database Integrity": the check's message, then the list
    databaseRecordInfo = 22,    // the record information of named or selected entries
    databaseStatistics = 25,    // "Database Statistics"
};

// An open database: the named object of type 32 (DATABASE) named by its
// alias, with its registry entry, its query (select list, condition, order)
// and the entries the last run of the query selected. Made by the DB
// commands and OPEN, kept in the list of open databases until closed. The
// query texts are read by the query reader into structured conditions; no
// text of them reaches the library as query text. The database is its own
// list view: its text form is the list as its pane shows it.
class qzDatabase : public obHolder {
public:
    // A database for the entry, added to the list of open databases. The
    // database is not opened: `exists` tells whether it is there.
    explicit qzDatabase(const DBSpec &entry);
    ~qzDatabase() override;

    // --- Object operations ---
    int typeCode() const override;     // 32
    const char *name() const override; // the alias
    vstring nameText() const override; // the alias
    // The class's record: the procedure PACK (code 13) and nothing else.
    NobAttr &getAttributes() override;
    // The view of a view code (DatabaseViewCode): the database itself for
    // the list codes below 25 (after what the code does: all objects, the
    // check's message in the Exclamation box, the pack), a new text view
    // (owned by the caller) for the statistics and the record information.
    // Null with the error pending when the code failed; error 950 for the
    // codes of dialogs and windows.
    viewObject *makeView(int viewCode, int flag) override;
    // PACK (13) packs the database and turns the code into 10, so that the
    // list is shown anew; answers null.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // The list text (`listText`); with forDisplay its lines end in LF, else CR LF.
    vstring textForm(bool forDisplay) override;
    // The list as a text object of its own (a window keeps it).
    nobject *freezeCopy() override;

    // Whether the database opens for reading; false with the library's error
    // pending otherwise (801 "Database not found:" for a missing one).
    bool exists();
    // Creates the database file; false with the error pending (482 "Unable
    // to create database" with the path when the library cannot make it).
    bool create();

    // --- Exclusive use ---
    // Holds the database file open in exclusive locking mode until the
    // database closes or `releaseExclusive`: this program's opens of it share
    // the held connection and other processes find it locked. False with
    // error 477 (the library's text) when another process holds a lock past
    // the wait.
    [[nodiscard]] bool holdExclusive();
    // Gives the lock up for a while (maintenance of the file); `holdExclusive`
    // takes it again.
    void releaseExclusive();
    bool isExclusive() const { return exclusive_; }

    const DBSpec &entry() const { return spec_.entry(); }
    const vstring &alias() const { return spec_.entry().alias; }
    const vstring &path() const { return spec_.entry().path; }
    DBIOSpecification &specification() { return spec_; }
    // Takes the new path after the database was renamed.
    void movedTo(const vstring &path);

    // --- Queries ---
    // Lists every object ("name, type", ordered by name).
    [[nodiscard]] bool showAllObjects();
    // Sets an advanced query from the user's column, condition and order
    // texts and runs it. False with error 477 naming the fault and its
    // position for an unknown column or a syntax error (the query is then
    // unchanged), or with the library's error.
    [[nodiscard]] bool advancedQuery(const vstring &select, const vstring &where,
                                     const vstring &order);
    // Runs the pending query: the entries are the rows read. A user break
    // keeps the rows read so far and shows "Query aborted by user"; any
    // other error empties the list. False with the error pending.
    [[nodiscard]] bool refreshList();
    // "No Query", "Select ..." or "Out of date query".
    const vstring &queryText() const { return queryText_; }
    const std::string &selectList() const { return selectList_; }
    const std::vector<int> &columnCodes() const { return columnCodes_; }
    const std::vector<dbEntry> &entries() const { return entries_; }

    // --- Entries kept in step with record operations ---
    // Adds or replaces (in its place) the entry of a record written.
    void addWrittenEntry(const vstring &name, const std::string &typeWord,
                         const std::string &freq);
    // Deletes the records matching the name or pattern and their entries;
    // false with the error pending.
    [[nodiscard]] bool removeEntries(const vstring &pattern);
    // Renames a record and its entry; false with the error pending.
    [[nodiscard]] bool renameEntry(const vstring &oldName, const vstring &newName);

    // --- Selection and export ---
    // Selects the entries of the names (letter case ignored) and no others.
    void select(const std::vector<vstring> &names);
    // The selected entries' names, in list order; with no selection and
    // fewer than 50 entries, every entry's.
    std::vector<vstring> selectedNames() const;
    // Fetches the selected records, each by its name as a value, into the
    // current workfile. False with error 70 "No object is selected " when
    // none is, or with the fetch's error.
    [[nodiscard]] bool exportSelected();
    // The command that makes a workfile spanning the selected series and
    // groups ("CREATE(?) A 1955 2001"). Empty with error 70 when nothing is
    // selected, or with the library's error.
    vstring workfileCommandForSelection();

    // The format name, ": ", the alias, " - (", the path as given, ")".
    vstring windowTitle() const;

    // --- Statistics and record information ---
    // Lines of the file's figures: the alias and path, the records, the
    // pages, free pages and packable space, the file size. Empty with the
    // library's error pending when the file cannot be read.
    vstring statisticsText();
    // Lines per record: name, type, frequency, range, observations and
    // label, a blank line between records. Each name is the entry's
    // (translated through the alias map) as a value. Empty with the error
    // pending for a record that is not there.
    vstring recordInformationText(const std::vector<vstring> &names);
    // The record information as a new text view (the caller's); null with
    // the error pending (70 "No object is selected " for no names).
    viewObject *recordInformationView(const std::vector<vstring> &names);
    // The list as its pane shows it: the query text, "Displayed: n of m" and
    // "Packable space: p%", then a line per entry with name, type word and
    // detail. Empty with the error pending when the file statistics fail.
    vstring listText();
    // Shows the list in a window of its own (the terminal prints it).
    [[nodiscard]] bool show();

private:
    bool readFileFigures(int &records, int &pages, int &freePages);
    void markQueryOutOfDate();
    std::string buildQueryText() const;

    DBIOSpecification spec_;              // the database's entry and handle
    std::vector<dbEntry> entries_;        // the last query's rows, in the order read
    std::string selectList_ = "name, type";
    std::string condition_;               // empty: every record
    std::string order_ = "name";
    std::vector<int> columnCodes_;        // of the select list
    vstring queryText_ = "No Query";
    bool queryPending_ = false;           // the next refresh runs the query
    bool detailColumns_ = false;          // the select list asks beyond name and type
    bool exclusive_ = false;              // held in exclusive locking mode
};

// Whether the database commands may ask the user: no program runs and
// dialogs can be answered (not in batch input).
bool databaseQuestionsAllowed();

// The open databases, oldest first.
const std::vector<qzDatabase *> &openDatabases();
// The open database whose path and server equal the entry's (letter case
// ignored), or null.
qzDatabase *findOpenDatabase(const DBSpec &entry);
// The open database of an alias or path (a trailing "::" ignored), or null.
qzDatabase *findOpenDatabaseByName(const vstring &name);
// Closes an open database (its list and object).
void closeOpenDatabase(qzDatabase *database);
// Closes every open database.
void closeAllOpenDatabases();

} // namespace zolvin
