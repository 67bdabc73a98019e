// store_fetch_dialogs.cpp: the store and fetch dialog, the group storage options and the name
// a database refuses, with their templates.
#include "database/store_fetch_dialogs.h"

#include "core/app/file_dialog.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "database/db_registry.h"
#include "database/store_fetch.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <unistd.h>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Transfer;

// registryText passes this marker through untouched, so it never goes to the registry as an alias
// or path.
constexpr const char *defaultDatabaseMarker = "_DEF_DB_";
// The database edit shows this text while a fetch searches along the registry order.
// destinationChanged compares the edit against it, so the text is not stored as if the user had
// typed a database name.
constexpr const char *searchOrderText = "Database registry search order";
// Above this many names the names edit shows only a count such as "1501 objects", and
// runStoreFetchDialog keeps the real list itself.
constexpr int namesShownAsCount = 1500;

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string upperCopy(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Strips blanks and tabs at both ends and keeps those inside: for "  a b " the first kept index is
// 2 and the last is 4, so 3 characters "a b" remain. Text of nothing but blanks has to return
// early, since substr with npos as its start would throw.
std::string trimmedCopy(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at any run of white space, so leading, trailing and doubled blanks give no empty words
// and blank text gives an empty list. runStoreFetchDialog relies on that to recognise a request
// without names.
std::vector<std::string> wordsOf(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The registry's text of a database: its alias, else its path; the text as
// given when the registry knows nothing of it. The default database's marker stays.
std::string registryText(const std::string &database)
{
    if (database.empty() || database == defaultDatabaseMarker)
        return database;
    const DBSpec *entry =
        qzDBRegistry::instance().resolveDatabaseSpec(vstring(database), std::span<const vstring>());
    if (!entry)
        return database;
    return (entry->alias.isEmpty() ? entry->path : entry->alias).toStdString();
}

// Kind 1 builds a store dialog and kind 0 a fetch dialog; both share the upper controls, and only
// the buttons differ. A fetch ends with OK or Cancel, a store with Yes or No. The store of several
// objects adds Yes to All and Cancel, which a single store leaves out.
DialogTemplate storeFetchTemplate(const std::string &name, int kind, bool single)
{
    DialogTemplate made{name, kind == 1 ? "Store" : "Fetch", {280, 150}, {}};
    made.controls = {
        {ControlKind::staticText,
         storeFetchDatabaseGroup,
         "Database alias or path",
         {6, 6, 200, 16}},
        {ControlKind::edit, storeFetchDatabaseEdit, "", {6, 18, 200, 30}},
        {ControlKind::pushButton, storeFetchBrowseButton, "&Browse", {210, 18, 270, 32}},
        {ControlKind::dropDownList, storeFetchDestinationList, "", {6, 36, 200, 90}},
        {ControlKind::staticText,
         storeFetchNamesGroup,
         kind == 1 ? "Store object as" : "Objects to fetch",
         {6, 56, 270, 66}},
        {ControlKind::edit, storeFetchNamesEdit, "", {6, 68, 270, 100}},
    };
    if (kind == 0) {
        made.controls.push_back(
            {ControlKind::defaultButton, platform::buttonOk, "OK", {140, 126, 200, 142}});
        made.controls.push_back(
            {ControlKind::pushButton, platform::buttonCancel, "Cancel", {210, 126, 270, 142}});
        return made;
    }
    made.controls.push_back(
        {ControlKind::defaultButton, platform::buttonYes, "&Yes", {6, 126, 66, 142}});
    if (!single)
        made.controls.push_back(
            {ControlKind::pushButton, platform::buttonAll, "Yes to &All", {72, 126, 138, 142}});
    made.controls.push_back(
        {ControlKind::pushButton, platform::buttonNo, "&No", {144, 126, 204, 142}});
    if (!single)
        made.controls.push_back(
            {ControlKind::pushButton, platform::buttonCancel, "&Cancel", {210, 126, 270, 142}});
    return made;
}

// The one line the terminal asks when a store or fetch names nothing.
DialogTemplate namesLineTemplate(const std::string &name, const std::string &label)
{
    DialogTemplate made{name, "", {220, 70}, {}};
    made.controls = {
        {ControlKind::staticText, storeFetchNamesGroup, label, {6, 6, 210, 16}},
        {ControlKind::edit, platform::OneEdit::fieldId, "", {6, 18, 210, 30}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {80, 46, 140, 62}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {150, 46, 210, 62}},
    };
    return made;
}

// Control ids of the storage options in the order of the dialog's entries,
// and the bits each entry stands for.
constexpr int optionIds[11] = {1880, 1881, 1883, 1882, 1887, 1884, 1885, 1886, 1888, 1889, 1890};
// Entry i of optionIds, of this table and of the texts in storageOptionsTemplate is the same
// choice, so the three must be reordered together. Entries 1 and 5 combine the bits of the two
// narrower choices (2 with 4, and 0x20 with 0x40). The last entry is 0 because double precision is
// simply the absence of 0x100.
constexpr int optionFlags[11] = {1, 6, 2, 4, 8, 0x60, 0x20, 0x40, 0x80, 0x100, 0};

// One layout serves the defaults dialog and the two group dialogs. The resource name changes the
// wording of the prompt that belongs to the running direction, and decides whether the hint about
// the default options appears at the bottom.
DialogTemplate storageOptionsTemplate(const std::string &name, const std::string &caption)
{
    DialogTemplate made{name, caption, {300, 230}, {}};
    const char *storePrompt = name == "DBGroupStore" ? "Display this dialog on future group stores"
                                                     : "Prompt on each group store";
    const char *fetchPrompt = name == "DBGroupFetch" ? "Display this dialog on future group fetches"
                                                     : "Prompt on each group fetch";
    const char *texts[11] = {"Group definition && series as one object",
                             "Group definition && series as separate objects",
                             "Store only the series (as separate objects)",
                             "Store only the group definition",
                             storePrompt,
                             "Fetch both group definition && series",
                             "Fetch only the series in the group",
                             "Fetch only the group definition",
                             fetchPrompt,
                             "Single precision  (7 digit accuracy)",
                             "Double precision  (16 digit accuracy)"};
    made.controls.push_back({ControlKind::staticText, -1, "Group store", {6, 4, 290, 14}});
    // Rows are 12 units apart and each later heading takes a row of its own. Entries 0 to 4 stand
    // at 16 to 64, the fetch heading at 76 with its entries at 88 to 124, and the series heading
    // at 136 with its entries at 148 and 160. That leaves y at 172 for the hint, above the buttons
    // at 206; an added row has to fit in that gap.
    int y = 16;
    for (int i = 0; i < 11; ++i) {
        if (i == 5)
            made.controls.push_back(
                {ControlKind::staticText, -1, "Group fetch", {6, y, 290, y + 10}});
        if (i == 9)
            made.controls.push_back(
                {ControlKind::staticText, -1, "Series storage", {6, y, 290, y + 10}});
        if (i == 5 || i == 9)
            y += 12;
        // Entries 4 and 8 are the prompt switches, which can be set alongside any other choice;
        // the rest are alternatives within their group and so are radio buttons.
        const bool check = i == 4 || i == 8;
        made.controls.push_back({check ? ControlKind::check : ControlKind::radio,
                                 optionIds[i],
                                 texts[i],
                                 {12, y, 290, y + 10}});
        y += 12;
    }
    if (name != "DBDefaultOpt")
        made.controls.push_back({ControlKind::staticText,
                                 -1,
                                 "Options\\Default DB Storage - sets default options",
                                 {6, y, 290, y + 10}});
    made.controls.push_back(
        {ControlKind::defaultButton, platform::buttonOk, "OK", {160, 206, 220, 222}});
    made.controls.push_back(
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {230, 206, 290, 222}});
    return made;
}

// The edit carries OneEdit's field id because askNewDatabaseObjectName runs this template through
// that class and reads the text back from it.
DialogTemplate badNameTemplate()
{
    DialogTemplate made{"BadDBObjName", "Invalid Object Name", {240, 80}, {}};
    made.controls = {
        {ControlKind::staticText,
         -1,
         "The object name you have provided is not allowed in this database.",
         {6, 6, 230, 26}},
        {ControlKind::edit, platform::OneEdit::fieldId, "", {6, 30, 230, 42}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {100, 56, 160, 72}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {170, 56, 230, 72}},
    };
    return made;
}

// Whether the dialogs run at the terminal, without a scripted answer queued for the template.
bool asksAtTerminal(const std::string &templateName)
{
    if (!dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()))
        return false;
    // A script queued for this template makes the answer false, so the full dialog runs instead of
    // the one-line prompt. Without installed answers, or with none for this template, the terminal
    // asks.
    platform::ScriptedDialogs *answers = platform::installedDialogAnswers();
    return !answers || !answers->hasScript(templateName);
}

// The names of files a file dialog chose: each word, or each text in double quotes.
std::vector<std::string> chosenFiles(const std::string &text)
{
    std::vector<std::string> files;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '"') {
            const std::size_t end = text.find('"', at + 1);
            // An unclosed quote takes the rest of the text: npos passed as the length means up to
            // the end, and the position then jumps to the text's size, which ends the loop. With
            // closed quotes, the text "/a/b c.db" in quotes followed by /d/e.db gives two files,
            // the first with its blank kept.
            files.push_back(text.substr(at + 1, end == std::string::npos ? end : end - at - 1));
            at = end == std::string::npos ? text.size() : end + 1;
        } else {
            const std::size_t end = text.find(' ', at);
            files.push_back(text.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? text.size() : end;
        }
    }
    return files;
}

// The trailing slash stays, so a file name can be appended directly: "/data/gdp.db" gives
// "/data/". A name without a slash gives empty text.
std::string folderOf(const std::string &file)
{
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string fileNameOf(const std::string &file)
{
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Cuts at the last dot only, so "a.b.db" becomes "a.b". Pass a bare file name, not a path: with a
// path whose only dot is in a folder name, the cut would fall there.
std::string withoutExtension(const std::string &name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// True when no user can answer: under the batch driver, or under the terminal driver when standard
// input is not a terminal, for instance a pipe or a file.
bool dialogsCannotAsk()
{
    if (dynamic_cast<platform::BatchDialogs *>(&platform::dialogDriver()))
        return true;
    return dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()) && ::isatty(0) != 1;
}

// One flag shared by the dialog and runStoreFetchDialog: true while the destination is a database
// or the search order, false for individual files. It is handed out by reference so both can set
// it, and it outlives each dialog. runStoreFetchDialog sets it afresh from its arguments before
// opening one.
bool &storeFetchToDatabase()
{
    static bool toDatabase = true;
    return toDatabase;
}

// --- StoreFetchDialog ---------------------------------------------------------------------

StoreFetchDialog::StoreFetchDialog(int kind, std::string database, std::string path,
                                   const object *obj, bool single, bool &search, std::string names)
    : Dialog(nullptr, kind == 0 ? "QZDBFetch"
                      : single  ? "QZDBSingleStore"
                                : "QZDBStore"),
      kind_(kind), database_(std::move(database)), path_(std::move(path)), names_(std::move(names)),
      title_(kind == 1 ? titleText(obj) : std::string()), search_(search)
{
    // Yes and Yes to All go through closeWith so that the fields are read before the dialog ends.
    // No ends it directly and leaves the held texts as they were.
    addCommand(storeFetchDestinationList, [this] { destinationChanged(); });
    addCommand(platform::buttonYes, [this] { closeWith(platform::buttonYes); });
    addCommand(platform::buttonAll, [this] { closeWith(platform::buttonAll); });
    addCommand(platform::buttonNo, [this] { EndDialog(platform::buttonNo); });
    // Browse closes the dialog too; runStoreFetchDialog then shows the file dialog and opens a new
    // dialog with the result. It does nothing while a fetch searches, because there is no single
    // database to choose then.
    addCommand(storeFetchBrowseButton, [this] {
        if (!(kind_ == 0 && search_))
            closeWith(storeFetchBrowseButton);
    });
}

// Builds the label, for example "Store GDP as:" for an object named gdp. The name is cut to 24
// characters; a null object, an object without a name and an expression series all show as
// "Untitled".
std::string StoreFetchDialog::titleText(const object *obj)
{
    const auto *named = dynamic_cast<const nobject *>(obj);
    std::string name = named ? named->nameText().toStdString() : std::string();
    if (name.empty() || (named && named->isExpressionSeries()))
        name = "Untitled";
    else
        name = upperCopy(name.substr(0, 24));
    return "Store " + name + " as:";
}

// The list has to be filled and its choice made before destinationChanged runs, since that method
// reads the selection to set the label and the edit.
bool StoreFetchDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The controls are on show from the start: the screen follows what the destination's
    // choice changes.
    for (platform::Window *child : children())
        child->Show(platform::ShowCommand::show);
    if (auto *list = dynamic_cast<platform::DropDownList *>(control(storeFetchDestinationList))) {
        list->clear();
        list->addItem("Database");
        // Only a fetch can search, so the files entry is at position 2 for a fetch and 1 for a
        // store. Comparisons therefore go through filesIndex(), which has to match the order built
        // here.
        if (kind_ == 0)
            list->addItem("Search Databases");
        list->addItem("Individual .DB? files");
        // For a fetch, the search choice wins over the shared flag, so a search is preselected
        // even when the flag says files.
        const int chosen = (kind_ == 0 && search_) ? 1 : storeFetchToDatabase() ? 0 : filesIndex();
        (void)list->select(chosen);
    }
    if (kind_ == 1)
        if (auto *group = dynamic_cast<platform::StaticText *>(control(storeFetchNamesGroup)))
            group->setText(title_);
    destinationChanged();
    return true;
}

// Keeps a separate text for each destination. With "mydb" typed under Database, a switch to files
// first saves "mydb" in database_, then changes the flag and shows path_; switching back shows
// "mydb" again. Saving must come before the flag changes, or the text would land under the new
// destination.
void StoreFetchDialog::destinationChanged()
{
    auto *list = dynamic_cast<platform::DropDownList *>(control(storeFetchDestinationList));
    const int chosen = list ? list->selected() : 0;
    auto *edit = dynamic_cast<platform::Edit *>(control(storeFetchDatabaseEdit));
    // What the edit shows now belongs to the destination shown until now.
    if (shown_ && edit && edit->isEnabled() && edit->text() != searchOrderText) {
        if (storeFetchToDatabase())
            database_ = edit->text();
        else
            path_ = edit->text();
    }
    // Database and Search Databases both count as a database destination; only the files entry
    // clears the flag.
    storeFetchToDatabase() = chosen != filesIndex();
    // Position 1 means search in a fetch but files in a store, so the search choice is read only
    // for kind 0.
    if (kind_ == 0)
        search_ = chosen == 1;
    auto *group = dynamic_cast<platform::StaticText *>(control(storeFetchDatabaseGroup));
    std::string shown;
    if (storeFetchToDatabase()) {
        if (group)
            group->setText(" &Database Alias or Path:");
        if (kind_ == 0 && search_)
            shown = searchOrderText;
        else if (!database_.empty() || zolvinIni().defaultDatabaseEntry().path.isEmpty())
            shown = database_;
        else
            shown = zolvinIni().defaultDatabaseName().toStdString();
    } else {
        if (group)
            group->setText(" &Path for DB Files:");
        shown = path_;
    }
    if (edit) {
        edit->setTextLimit(storeFetchDatabaseSize - 1);
        edit->setFieldText(shown);
        // The edit is locked while it shows the search text. exchange skips a disabled edit, which
        // keeps that text out of database_.
        edit->enableWindow(!(kind_ == 0 && search_ && storeFetchToDatabase()));
    }
    // Until this is set the edit holds nothing that belongs to a destination, so the first call,
    // from SetupWindow, must not save its contents.
    shown_ = true;
}

// Towards the controls only the names are filled in, because destinationChanged looks after the
// database edit. On the way back that edit's text goes to database_ or path_ according to the
// shared flag, so the flag must still match the destination on show.
void StoreFetchDialog::exchange(Transfer &transfer)
{
    if (transfer.direction() == Transfer::Direction::toControls) {
        std::string names = names_;
        transfer.edit(storeFetchNamesEdit, names, storeFetchNamesLimit + 1);
        return;
    }
    std::string names;
    transfer.edit(storeFetchNamesEdit, names, storeFetchNamesLimit + 1);
    names_ = names;
    if (auto *edit = dynamic_cast<platform::Edit *>(control(storeFetchDatabaseEdit));
        edit && edit->isEnabled()) {
        if (storeFetchToDatabase())
            database_ = edit->text();
        else
            path_ = edit->text();
    }
}

// The transfer must finish before EndDialog, because runStoreFetchDialog reads database(), path()
// and names() once Execute returns.
void StoreFetchDialog::closeWith(int id)
{
    Transfer transfer(*this, Transfer::Direction::fromControls);
    exchange(transfer);
    EndDialog(id);
}

// --- runStoreFetchDialog ------------------------------------------------------------------

int runStoreFetchDialog(vstring &names, vstring &database, bool &search, int kind,
                        const vstring &namesIn, const object *obj, bool single)
{
    std::string path = defaultDirectory().toStdString();
    std::string databaseText = database.toStdString();
    // A database passed in preselects the database destination and none preselects individual
    // files; a single object's target may still override this below.
    if (!databaseText.empty()) {
        databaseText = registryText(databaseText);
        storeFetchToDatabase() = true;
    } else {
        storeFetchToDatabase() = false;
    }
    std::string given = namesIn.toStdString();
    // For a single object namesIn is the target. "DB::GDP" selects that database, while a path
    // such as "/data/gdp" selects files in "/data/". The names edit then shows the object's own
    // name rather than the target's, or a made-up one for unnamed objects and expression series.
    if (single && obj) {
        vstring name;
        vstring db;
        vstring base;
        const std::string target = given;
        if (!target.empty() && splitStoreTarget(namesIn, name, db, base)) {
            if (!db.isEmpty()) {
                databaseText = db.toStdString();
                storeFetchToDatabase() = true;
            }
        } else if (!target.empty() && target.find('/') != std::string::npos) {
            path = folderOf(target);
            storeFetchToDatabase() = false;
        }
        const auto *named = dynamic_cast<const nobject *>(obj);
        given = named && !named->nameText().isEmpty() && !named->isExpressionSeries()
                    ? named->nameText().toStdString()
                    : workfile::makeUntitledName(*obj).toStdString();
    }
    // A fetch without names takes the objects selected in the active window.
    if (kind == 0 && !single && wordsOf(given).empty())
        if (DatabaseWindowHook *hook = databaseWindowHook())
            for (const vstring &name : hook->activeSelection())
                given += name.toStdString() + " ";
    std::vector<std::string> held = wordsOf(given);

    // From here until a choice is accepted the caller's names are empty, so a cancelled run leaves
    // none behind. namesIn has been read in full by now, which matters if the caller passes the
    // same string for both.
    names = vstring();
    registerStoreFetchDialogTemplates();
    // At the terminal a store or fetch that names nothing asks one line of names.
    const std::string templateName = kind == 0 ? "QZDBFetch"
                                     : single  ? "QZDBSingleStore"
                                               : "QZDBStore";
    if (held.empty() && !single && asksAtTerminal(templateName)) {
        platform::OneEdit line(nullptr, kind == 1 ? "QZDBStoreNames" : "QZDBFetchNames",
                               storeFetchNamesLimit + 1, std::string());
        if (line.Execute() != platform::buttonOk || trimmedCopy(line.text()).empty())
            return platform::buttonCancel;
        given = line.text();
        held = wordsOf(given);
        // With a database or a search the words go out as typed. Otherwise each becomes a quoted
        // path: "gdp" with the folder "/data" gives "/data/gdp" in double quotes.
        const bool toDatabase = !databaseText.empty() || search;
        std::string result;
        for (const std::string &word : held)
            result += toDatabase ? word + " " : "\"" + path + "/" + word + "\" ";
        names = vstring(result);
        database = vstring(databaseText);
        return kind == 1 ? platform::buttonAll : platform::buttonOk;
    }
    // Names too many or too long for the edit are held here while the dialog shows just their
    // count.
    const bool heldAside = static_cast<int>(held.size()) > namesShownAsCount ||
                           static_cast<int>(given.size()) > storeFetchNamesLimit;
    const std::string countText = std::to_string(held.size()) + " objects";
    std::string shownNames = heldAside ? countText : given;

    int result = platform::buttonCancel;
    std::string chosenPath = path;
    // Each Browse ends one dialog and starts another, so the database, path and names are carried
    // between rounds in local variables.
    for (;;) {
        StoreFetchDialog dialog(kind, databaseText, chosenPath, obj, single, search, shownNames);
        result = dialog.Execute();
        databaseText = dialog.database();
        chosenPath = dialog.path();
        if (result != storeFetchBrowseButton) {
            if (result == platform::buttonOk || result == platform::buttonYes ||
                result == platform::buttonAll)
                shownNames = dialog.names();
            break;
        }
        shownNames = dialog.names();
        if (storeFetchToDatabase()) {
            const vstring file = chooseFileName(818, true, nullptr, nullptr, false);
            // Empty text from the file dialog gives an empty list, on which front() would be
            // undefined, hence the test first.
            if (!file.isEmpty())
                databaseText = chosenFiles(file.toStdString()).front();
        } else if (kind == 1) {
            const vstring file = chooseFileName(810, false, nullptr, nullptr, false);
            if (!file.isEmpty()) {
                const std::string chosen = chosenFiles(file.toStdString()).front();
                // A store takes one file apart: "/data/gdp.db" gives the folder "/data/" and the
                // name "gdp", without its extension.
                chosenPath = folderOf(chosen);
                shownNames = withoutExtension(fileNameOf(chosen));
            }
        } else {
            const vstring files = chooseFileName(810, true, nullptr, nullptr, true);
            const std::vector<std::string> chosen = chosenFiles(files.toStdString());
            if (!chosen.empty()) {
                // The folder of the first file is used for all of them, so the chosen files are
                // expected to share it. Unlike in a store, their names keep the extension.
                chosenPath = folderOf(chosen.front());
                shownNames.clear();
                for (const std::string &file : chosen)
                    shownNames += fileNameOf(file) + " ";
            }
        }
    }
    if (result == platform::buttonCancel || result == platform::buttonNo)
        return result;
    // The terminal accepts a store dialog of typed names as Yes to All.
    if (kind == 1 && result == platform::buttonOk)
        result = single ? platform::buttonYes : platform::buttonAll;
    // If the edit still shows the count, the user left the list alone and the held names are used;
    // any other text replaces them entirely.
    const std::vector<std::string> chosenNames =
        heldAside && trimmedCopy(shownNames) == countText ? held : wordsOf(shownNames);
    std::string out;
    if (storeFetchToDatabase()) {
        // With a search the caller's database stays as it was passed in, since the search order
        // decides.
        if (!(kind == 0 && search)) {
            const std::string typed = trimmedCopy(databaseText);
            if (typed.empty()) {
                // The button is still returned here, so the caller learns of the failure from the
                // error code and from the names, which are still empty.
                setErrorCode(errNoDatabaseSpecified);
                return result;
            }
            database = vstring(registryText(typed));
        }
        for (const std::string &name : chosenNames)
            out += name + " ";
    } else {
        // Clearing the search and the database leaves the full paths as the only indication of
        // where to go. The quotes keep a path with blanks together as one name.
        search = false;
        database = vstring();
        std::string folder = chosenPath;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        for (const std::string &name : chosenNames)
            out += "\"" + folder + name + "\" ";
    }
    names = vstring(out);
    return result;
}

// --- Storage options ----------------------------------------------------------------------

DBStorageOptionsDialog::DBStorageOptionsDialog(const std::string &resource,
                                               std::array<int, 11> &entries)
    : Dialog(nullptr, resource), entries_(entries)
{
}

// One loop serves both directions, as the transfer itself knows whether it fills the controls or
// reads them.
void DBStorageOptionsDialog::exchange(Transfer &transfer)
{
    for (int i = 0; i < 11; ++i)
        transfer.check(optionIds[i], entries_[static_cast<std::size_t>(i)]);
}

// Turns the word into the eleven entries, runs the dialog and builds a new word from the entries.
// For 0x166, entries 1, 5 and 9 are set and give 6 | 0x60 | 0x100, the same word again. Bits
// outside the table are dropped on OK. Cancel returns 0 and leaves flags untouched.
int editStorageOptions(int &flags, const std::string &resource)
{
    registerStoreFetchDialogTemplates();
    std::array<int, 11> entries{};
    // Exactly one entry of each radio group is set, whatever the word holds. Bit 1 wins over 2 and
    // 4, and a word of 0 falls to series only for both store and fetch, so accepting it unchanged
    // gives 0x22.
    if (flags & 1)
        entries[0] = 1;
    else if ((flags & 2) && (flags & 4))
        entries[1] = 1;
    else if (flags & 4)
        entries[3] = 1;
    else
        entries[2] = 1;
    if ((flags & 0x20) && (flags & 0x40))
        entries[5] = 1;
    else if (flags & 0x40)
        entries[7] = 1;
    else
        entries[6] = 1;
    entries[8] = (flags & 0x80) ? 1 : 0;
    entries[4] = (flags & 8) ? 1 : 0;
    if (flags & 0x100)
        entries[9] = 1;
    else
        entries[10] = 1;
    DBStorageOptionsDialog dialog(resource, entries);
    if (dialog.Execute() != platform::buttonOk)
        return 0;
    int word = 0;
    for (int i = 0; i < 11; ++i)
        if (entries[static_cast<std::size_t>(i)])
            word |= optionFlags[i];
    flags = word;
    // Unticking a prompt also clears its bit in the settings held in memory, whichever dialog was
    // open. Ticking one changes only the caller's word.
    if (!entries[4])
        zolvinIni().dbStorageOptions &= ~8;
    if (!entries[8])
        zolvinIni().dbStorageOptions &= ~0x80;
    return 1;
}

// Edits a copy, so Cancel does not replace the stored word. True requires both OK and a successful
// write of the setting.
bool editDefaultStorageOptions()
{
    int word = zolvinIni().dbStorageOptions;
    if (!editStorageOptions(word, "DBDefaultOpt"))
        return false;
    zolvinIni().dbStorageOptions = word;
    return zolvinIni().writeInt(SettingsSection::options, SettingsKey::dbStorageOptions, word);
}

// The given name is the starting text and is replaced, trimmed, only on OK with something typed.
// After false it is unchanged.
bool askNewDatabaseObjectName(std::string &name)
{
    registerStoreFetchDialogTemplates();
    platform::OneEdit dialog(nullptr, "BadDBObjName", 256, name);
    const int result = dialog.Execute();
    if (result != platform::buttonOk || trimmedCopy(dialog.text()).empty())
        return false;
    name = trimmedCopy(dialog.text());
    return true;
}

// Each function here that opens a dialog calls this first, so it must be cheap to repeat.
// "QZDBStore" stands for the whole set: once it is found nothing more is registered, so a new
// template belongs in this list and not in a separate, earlier registration of that name.
void registerStoreFetchDialogTemplates()
{
    if (platform::findDialogTemplate("QZDBStore"))
        return;
    platform::registerDialogTemplate(storeFetchTemplate("QZDBStore", 1, false));
    platform::registerDialogTemplate(storeFetchTemplate("QZDBSingleStore", 1, true));
    platform::registerDialogTemplate(storeFetchTemplate("QZDBFetch", 0, false));
    platform::registerDialogTemplate(namesLineTemplate("QZDBStoreNames", "Store object as:"));
    platform::registerDialogTemplate(namesLineTemplate("QZDBFetchNames", "Objects to fetch:"));
    platform::registerDialogTemplate(
        storageOptionsTemplate("DBDefaultOpt", "Database Default Storage Options"));
    platform::registerDialogTemplate(storageOptionsTemplate("DBGroupStore", "Group Store Options"));
    platform::registerDialogTemplate(storageOptionsTemplate("DBGroupFetch", "Group Fetch Options"));
    platform::registerDialogTemplate(badNameTemplate());
}

} // namespace zolvin
