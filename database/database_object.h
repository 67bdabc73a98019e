// database_object.h: `qzDatabase`, an open database with the list of entries its last query
// selected, and the program-wide list of open databases.
#pragma once

#include "core/settings/db_spec.h"
#include "core/text/vstring.h"
#include "database/db_io_specification.h"
#include "workfile/store/ob_holder.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

// One row of a database list.
struct dbEntry {
    vstring name;            // upper case; the workfile name of an aliased record
    vstring recordName;      // the record's own name when it differs from name
    int typeCode = 45;       // object type code of the row's type word
    int colourKind = 0;      // 0 plain, 1 red (no workfile name), 2 green, 3 blue (aliased)
    std::string description; // detail text; control byte 1 and a code between columns
    std::string typeWord;    // the row's type word as the database gave it
    bool selected = false;   // chosen in the list

    // The text colour of the colour kind as the drawing layer's colour value
    // (red in the low byte, then green, then blue): 0 the window-text colour
    // (answered as black), 1 red, 2 green RGB(0, 192, 0), 3 blue.
    int colour() const;
};

class ObjectPane;
class ObjectWindow;
class qzDatabase;
class workfile;

// The desktop side of open databases, installed by the shell: the window a
// database is shown in. Without one a shown database prints its list.
class DatabaseWindowHook {
public:
    virtual ~DatabaseWindowHook() = default;
    // Opens (or brings up) the database's window; false when there is no
    // desktop to show it on.
    virtual bool openWindow(qzDatabase &database) = 0;
    // The list pane of the database in its window; null when the window
    // takes none.
    virtual ObjectPane *makePane(qzDatabase &, ObjectWindow &) { return nullptr; }
    // The database's list or query changed: its window repaints.
    virtual void listChanged(qzDatabase &database) = 0;
    // The database is going: its window closes without asking.
    virtual void databaseClosing(qzDatabase &database) = 0;
    // A new workfile became current for an export: its window comes to the top.
    virtual void workfileMadeCurrent(workfile &wf) = 0;
    // The names of the objects selected in the active object window (a
    // workfile window's selection, a database window's selected entries), in
    // their order; empty without such a window or a selection.
    virtual std::vector<vstring> activeSelection() { return {}; }
};
// Installs the hook; null removes it.
void installDatabaseWindowHook(DatabaseWindowHook *hook);
DatabaseWindowHook *databaseWindowHook();

// The view codes of an open database (a database window's menu items carry
// 1000 + code).
enum DatabaseViewCode : int {
    databaseListView = 0,        // the entry list
    databaseAllObjects = 10,     // "Show All Objects", then the list
    databasePack = 13,           // "Pack the Database" (also the procedure PACK)
    databaseCheck = 14,          // "Test Database Integrity": the check's message, then the list
    databaseSelectAll = 8,       // select every entry, then the list
    databaseDeselectAll = 9,     // deselect every entry, then the list
    databaseEasyQuery = 11,      // "Easy Query"
    databaseAdvancedQuery = 12,  // "Advanced Query"
    databaseExport = 20,         // "Export to workfile..."
    databaseRecordInfo = 22,     // the record description of the first selected entry
    databaseStatistics = 25,     // "Database Statistics"
    databaseAliases = 26,        // "Object Aliases": the alias map as text
    databaseRegistryEntry = 28,  // "&Add/Edit Registry Entry...": the entry dialog, no view
    databaseRegistryDialog = 29, // "Database Re&gistry": the registry dialog, no view
};

// The menu command of a database window that deletes the whole database.
inline constexpr int databaseDeleteCommand = 1228;

// The query kinds of a database list.
enum class DatabaseQueryKind : int { allObjects = 0, easy = 1, advanced = 2 };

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
    int viewMenuIndex() const override { return 50; } // the database's View popup
    int procMenuIndex() const override { return 51; } // its Procs popup
    // The view of a view code (DatabaseViewCode): the database itself for
    // the list codes below 25 (after what the code does: all objects, the
    // check's message in the Exclamation box, the pack), a new text view
    // (owned by the caller) for the statistics and the record information.
    // Null with the error pending when the code failed. 8 and 9 select and
    // deselect every entry, 11 and 12 run the easy and advanced queries, 20
    // exports the selection and 22 shows the first selected entry's record
    // (both answer null), 26 the alias map text (`aliasMapView`; null without
    // a map). Error 950 for the codes of the other dialogs.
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
    // The database goes by another alias (its registry entry was renamed):
    // its entry, its copy among the registry's open entries and its panes follow.
    void takeAlias(const vstring &alias);

    // --- Queries ---
    // Lists every object ("name, type", ordered by name).
    [[nodiscard]] bool showAllObjects();
    // Sets an advanced query from the user's column, condition and order
    // texts and runs it. False with error 477 naming the fault and its
    // position for an unknown column or a syntax error (the query is then
    // unchanged), or with the library's error.
    [[nodiscard]] bool advancedQuery(const vstring &select, const vstring &where,
                                     const vstring &order);
    // The easy query: the dialog "EasyQuery" over the database's object
    // filter; its condition (the type clause except for a link of type 1)
    // and the columns its boxes ask for ("name, type", then freq, start, end,
    // last_update, description, label as checked). Cancel changes nothing
    // (true). False with the error pending.
    [[nodiscard]] bool easyQuery();
    // The advanced query through the dialog "AdvancedQuery", filled with the
    // current columns, condition and first word of the order; Descending
    // orders " desc". Cancel changes nothing (true).
    [[nodiscard]] bool advancedQueryDialog();
    DatabaseQueryKind queryKind() const { return queryKind_; }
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
    void addWrittenEntry(const vstring &name, const std::string &typeWord, const std::string &freq);
    // Adds (or replaces) the entry of a record copied in, its type and
    // frequency read from the database.
    void addEntryByName(const vstring &name);
    // Deletes the records matching the name or pattern and their entries;
    // false with the error pending.
    [[nodiscard]] bool removeEntries(const vstring &pattern);
    // Deletes the records of exactly these names (a "*" or a quote in a name
    // is a character of it) and their entries; false with the error pending.
    [[nodiscard]] bool removeEntries(std::span<const vstring> names);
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
    [[nodiscard]] bool fetchSelected();
    // Export of the selection: error 70 without one; the dialog "DBExport"
    // offers the open workfiles and "New Workfile" (Cancel: true, nothing
    // done); the chosen workfile becomes current, or a new one is made for the
    // selection (`makeWorkfileForSelection`), and the selection is fetched.
    [[nodiscard]] bool exportSelected();
    // Runs `workfileCommandForSelection`'s CREATE(?) command; the new current
    // workfile, or null when none was made (error pending or the dialog
    // cancelled).
    workfile *makeWorkfileForSelection();
    // The record description of the first selected entry in the dialog
    // "ObjTextDisplay"; its "Export to WF" exports the selection. Error 70
    // without a selection.
    [[nodiscard]] bool showObjectRecord();
    // Rename of the first selected entry through the one-field dialog
    // "DBRename" (25 characters): the record and its entry. Error 70 without
    // a selection; Cancel does nothing.
    [[nodiscard]] bool renameSelected();
    // Deletes the selected records, each by its exact name. Error 70 without
    // a selection.
    [[nodiscard]] bool deleteSelected();
    // Asks "Delete the entire database: " + the path (upper case) where a user
    // can answer; Yes removes the file and its companions and closes the
    // database (this object is deleted: the caller must not touch it after
    // true). False with the error pending, or when the answer was not Yes.
    [[nodiscard]] bool deleteDatabase();
    // Copies the named records of another database into this one, record by
    // record: an existing one asks (YANCQuestion) unless a program runs or
    // Yes to All was answered; Cancel or a user break stops. The entries of
    // copied records are added. False with the error pending.
    [[nodiscard]] bool dropRecords(qzDatabase &source, std::span<const vstring> names);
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
    // The show of every object (a view in an object window) stays visible beside it.
    using obHolder::show;
    // Opens (or brings up) the database's window; false when there is no
    // desktop to show it on, or with the error pending.
    [[nodiscard]] bool makeWindow();
    // The list pane of the database in its window (the window hook's); null
    // without a desktop.
    ObjectPane *makePane(viewObject *hostView, ObjectWindow *window) override;

private:
    bool readFileFigures(int &records, int &pages, int &freePages);
    // The shown name and colour kind of a row's name (alias map, name rule).
    void colourEntry(dbEntry &entry);
    void notifyPanes();
    // The query of the builders: pending, its text, then the refresh.
    bool finishQuery();
    void markQueryOutOfDate();
    std::string buildQueryText() const;

    DBIOSpecification spec_;       // the database's entry and handle
    std::vector<dbEntry> entries_; // the last query's rows, in the order read
    std::string selectList_ = "name, type";
    std::string condition_; // empty: every record
    std::string order_ = "name";
    std::vector<int> columnCodes_; // of the select list
    vstring queryText_ = "No Query";
    bool queryPending_ = false;  // the next refresh runs the query
    bool detailColumns_ = false; // the select list asks beyond name and type
    bool exclusive_ = false;     // held in exclusive locking mode
    DatabaseQueryKind queryKind_ = DatabaseQueryKind::allObjects;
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
