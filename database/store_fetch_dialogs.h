// store_fetch_dialogs.h: the dialogs of STORE and FETCH: where to store or fetch from and which
// objects, the group storage options (as the settings' default and as the prompt of one group
// store or fetch) and the new name of an object a database refuses.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <array>
#include <string>
#include <vector>

namespace zolvin {

class object;

// Control ids of the store and fetch dialog.
enum StoreFetchControl : int {
    storeFetchNamesEdit = 1160,       // the object names
    storeFetchDatabaseEdit = 1161,    // the database alias or path, or the .DB folder
    storeFetchBrowseButton = 1162,    // "&Browse"
    storeFetchDestinationList = 1163, // "Database", "Search Databases", "Individual .DB? files"
    storeFetchDatabaseGroup = 1164,   // the label of edit 1161
    storeFetchNamesGroup = 1165,      // the label of edit 1160
};

// The characters the names edit holds; a longer list (or more than 1500
// names) is shown as its count and kept whole aside.
inline constexpr int storeFetchNamesLimit = 32244;
inline constexpr int storeFetchDatabaseSize = 256;

// Whether dialogs cannot ask at all: batch input (standard input no terminal).
bool dialogsCannotAsk();

// Whether stores and fetches go to a database (true) or to individual .DB
// files: set by each dialog, kept for the program run.
bool &storeFetchToDatabase();

// "QZDBStore", "QZDBSingleStore" (kind 1) or "QZDBFetch" (kind 0): the
// destination, its database or folder and the names. The buttons Yes (6),
// Yes to All (160) and No (7), OK and Browse (1162, unless the search order
// is chosen) end it with their ids.
class StoreFetchDialog final : public platform::Dialog {
public:
    StoreFetchDialog(int kind, std::string database, std::string path, const object *obj,
                     bool single, bool &search, std::string names);

    // The title of a store: "Store " + the object's name (at most 24
    // characters, upper case; "Untitled" without one) + " as:".
    static std::string titleText(const object *obj);

    // The edits' texts as the dialog ended (after a button that goes on).
    const std::string &database() const { return database_; }
    const std::string &path() const { return path_; }
    const std::string &names() const { return names_; }

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;
    bool followsControls() const override { return true; }

private:
    void destinationChanged();
    void closeWith(int id);
    // The list index of the destination: 0 database, 1 search (a fetch), last .DB files.
    int filesIndex() const { return kind_ == 1 ? 1 : 2; }

    int kind_;
    std::string database_;
    std::string path_;
    std::string names_;
    std::string title_;
    bool &search_;
    bool shown_ = false; // the edit 1161 shows a destination's text
};

// Asks where to store or fetch the names (kind 1 store, 0 fetch) and which
// objects; obj is the one object of a store (none for a fetch), single the
// single-object form. Answers the button that closed it: 1 (OK), 6, 160, 7 or
// 2; No and Cancel empty the names. Otherwise names holds each name and a
// blank (the database destination, database the registry's text for the
// chosen database, search the choice of the search order), or each
// "\"FOLDER/name\" " (the .DB destination, the folder's case kept). An empty
// database is error 476 with empty names. A fetch without names takes the
// objects selected in the active window (the database window hook's
// `activeSelection`). At the terminal, still without names, it asks one line
// of names; an empty line is 2.
int runStoreFetchDialog(vstring &names, vstring &database, bool &search, int kind,
                        const vstring &namesIn, const object *obj, bool single);

// The group storage options on "DBDefaultOpt", "DBGroupStore" or
// "DBGroupFetch": eleven entries, the radios and checks of the word's bits.
class DBStorageOptionsDialog final : public platform::Dialog {
public:
    DBStorageOptionsDialog(const std::string &resource, std::array<int, 11> &entries);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    std::array<int, 11> &entries_;
};

// Edits the storage word (bits 1, 2, 4, 8, 0x20, 0x40, 0x80, 0x100) with the
// dialog of the resource: 1 for OK (the word rebuilt from the chosen entries;
// a cleared prompt box clears bit 8, or 0x80, of the settings' default for
// the program run), 0 for Cancel (nothing changed).
int editStorageOptions(int &flags, const std::string &resource);

// The Options entry: edits the settings' default word and writes it to
// "DB Storage Options". False after Cancel or a failed write.
bool editDefaultStorageOptions();

// "BadDBObjName": a new name for an object the database refused; false after Cancel.
bool askNewDatabaseObjectName(std::string &name);

// Registers the templates of these dialogs (once).
void registerStoreFetchDialogTemplates();

} // namespace zolvin
