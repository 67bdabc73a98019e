// db_commands.cpp: the database commands over the open-database list and the whole-file
// operations of the database library.
#include "database/db_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/database_open.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/option_words.h"
#include "core/text/text_case.h"
#include "database/alias_screen.h"
#include "database/database_object.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "database/db_spec_dialog.h"
#include "output/view_display.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/database_maintenance.h"
#include "platform/ui/dialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// A maintenance failure as a program error: 801 for a missing database, 8
// for an existing target, 477 with the library's text otherwise.
bool maintenanceSucceeded(const platform::MaintenanceResult &result, const vstring &path)
{
    // The caller chooses the path that goes into the message: copyDatabase and renameDatabase pass
    // the target, packDatabase, removeDatabase and repairDatabase the database itself.
    if (result)
        return true;
    const vstring text{std::string_view(result.message)};
    // An existing target gets a code of its own because maintainCommand tests for it before it
    // offers to overwrite.
    switch (result.error) {
    case platform::dbErrorNoFile:
        setErrorWithText(errDatabaseNotFound, vstring(), path);
        break;
    case platform::dbErrorExists:
        setErrorWithText(errAlreadyExists, path, vstring());
        break;
    default:
        setErrorWithText(errDatabase, vstring(), text);
        break;
    }
    return false;
}

// The first blank-separated word of the raw arguments, its quotes dropped,
// and the arguments after it.
vstring takeWord(std::string_view &rest)
{
    std::size_t at = 0;
    while (at < rest.size() && rest[at] == ' ')
        ++at;
    std::string word;
    if (at < rest.size() && rest[at] == '"') {
        const std::size_t close = rest.find('"', at + 1);
        // A quoted word may hold blanks: from "my db" new it takes my db and leaves the text from
        // the blank before new. Without a closing quote the word runs to the end of the text.
        word = std::string(rest.substr(
            at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
        at = close == std::string_view::npos ? rest.size() : close + 1;
    } else {
        // When no blank follows, find gives npos and the minimum turns that into the end of the
        // text. From two blanks and "a b", at is 2 and end is 3, so the word is a and the rest
        // starts at the blank before b.
        const std::size_t end = std::min(rest.find(' ', at), rest.size());
        word = std::string(rest.substr(at, end - at));
        at = end;
    }
    rest.remove_prefix(at);
    return vstring(std::string_view(word));
}

// Splits the raw arguments by calling takeWord until it gives an empty word. An empty word is the
// end mark, so a pair of quotes with nothing between them ends the list too.
std::vector<vstring> argumentWords(const CommandInterpreter &interpreter)
{
    std::string_view rest = interpreter.rawArguments.text();
    std::vector<vstring> words;
    for (;;) {
        const vstring word = takeWord(rest);
        if (word.isEmpty())
            return words;
        words.push_back(word);
    }
}

// A word that was not given comes back empty, so the commands test for an empty string and need no
// count of the words.
vstring wordAt(const std::vector<vstring> &words, std::size_t index)
{
    return index < words.size() ? words[index] : vstring();
}

// The span covers the full slot array, whether or not the slots are filled, and points into the
// interpreter, so it must not outlive it.
std::span<const vstring> optionsOf(const CommandInterpreter &interpreter)
{
    return std::span<const vstring>(interpreter.rawOptions, optionSlotCount);
}

// The entry a name resolves to with the options (the default database for
// an empty name), copied; false without an error when none resolves.
bool resolveEntry(const vstring &name, std::span<const vstring> options, DBSpec &entry)
{
    const DBSpec *found = qzDBRegistry::instance().resolveDatabaseSpec(name, options);
    // An entry without a path counts as unresolved, and the caller's entry is then left as it was.
    if (!found || found->path.isEmpty())
        return false;
    // The commands purge the registry's temporary entries straight after this call, so they must
    // hold a copy and not the registry's pointer.
    entry = *found;
    return true;
}

// An entry naming the path alone.
DBSpec entryForPath(const vstring &path)
{
    DBSpec entry;
    entry.path = path;
    return entry;
}

// Gives up the exclusive lock of an open database for the time of a
// maintenance operation on its file, which works through connections of its
// own, and takes it again afterwards wherever the database then is (unless
// the operation closed it).
class ExclusiveLockPause {
public:
    explicit ExclusiveLockPause(const vstring &path)
        : database_(findOpenDatabase(entryForPath(path)))
    {
        // The pointer is kept just for a database that was open and exclusive, so null tells the
        // destructor that there is no lock to take back.
        if (database_ && database_->isExclusive())
            database_->releaseExclusive();
        else
            database_ = nullptr;
    }
    ~ExclusiveLockPause()
    {
        // The operation may have closed the database, as removeDatabase does while its pause is
        // still alive. The search compares pointers without following them, so a pointer that is
        // no longer in the list is never used.
        if (!database_ || std::find(openDatabases().begin(), openDatabases().end(), database_) ==
                              openDatabases().end())
            return;
        // The functions that return maintenanceSucceeded directly compute that value before this
        // destructor runs, so a failed operation has already set its error here. The result of
        // locking again is dropped, as a destructor cannot return it.
        GlobalErrorHolder failure;
        (void)database_->holdExclusive();
    }
    // A copy would take the same lock back a second time when it is destroyed.
    ExclusiveLockPause(const ExclusiveLockPause &) = delete;
    ExclusiveLockPause &operator=(const ExclusiveLockPause &) = delete;

private:
    qzDatabase *database_;
};

// Shows a database's list anew after its file changed.
void relist(qzDatabase *database)
{
    // Accepts null, so callers can pass the result of findOpenDatabase unchecked. The window is
    // shown just when the new list could be made.
    if (database && database->showAllObjects())
        (void)database->show();
}

// The destination of DBCOPY or DBREBUILD, asked for in the specification
// dialog; false when cancelled, or with error 476 in a program.
bool askDestination(int mode, vstring &destination)
{
    if (!databaseQuestionsAllowed()) {
        setErrorCode(errNoDatabaseSpecified);
        return false;
    }
    DBSpecRecord record;
    // OK with an empty path is treated like a cancel: no error is set here and the destination
    // stays unchanged.
    if (editDatabaseSpec(record, mode) != platform::buttonOk || record.path.empty())
        return false;
    destination = vstring(std::string_view(record.path));
    return true;
}

void openCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> words = argumentWords(interpreter);
    vstring alias;
    // The alias is taken when the second word is AS in any case: the words sales, as, S give the
    // name sales and the alias S. If nothing follows AS, the alias stays empty and none is made.
    if (words.size() > 1 && wordAt(words, 1).upperCased() == "AS")
        alias = wordAt(words, 2);
    (void)openDatabaseCommand(interpreter.keyword, wordAt(words, 0), alias, optionsOf(interpreter),
                              !databaseQuestionsAllowed(), interpreter.hasOption("?"));
}

void selectCommand(CommandInterpreter &interpreter, int)
{
    const vstring name = wordAt(argumentWords(interpreter), 0);
    if (name.isEmpty())
        return;
    DBSpec entry;
    const bool resolved = resolveEntry(name, optionsOf(interpreter), entry);
    // The purge stands before the test so that temporary entries go whether or not the name
    // resolved.
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
    if (!resolved)
        return;
    // A database that is not open is opened once as a trial and closed again, so that one that
    // cannot be opened does not become the default. An open one needs no trial.
    if (!findOpenDatabase(entry)) {
        DBIOSpecification stream;
        stream.assignSpec(entry, -1);
        const bool opened = stream.openDatabase(false) >= 0;
        stream.close();
        if (!opened)
            return;
    }
    zolvinIni().setDefaultDatabase(entry);
}

void passwordCommand(CommandInterpreter &interpreter, int)
{
    const bool setting = interpreter.hasOption("W") || interpreter.hasOption("R");
    const bool clearing = interpreter.hasOption("N");
    const std::vector<vstring> words = argumentWords(interpreter);
    // Without N the command needs W or R and at least two words, otherwise it ends without an
    // error. W with one word does nothing, while W with two words, or N alone, reaches the error
    // below.
    if (!clearing && (!setting || words.size() < 2))
        return;
    setErrorWithText(errDatabase, vstring(), vstring("database passwords are not supported"));
}

// Rebuilds the source into a new file and then opens that file. The opening uses the keyword
// DBOPEN because openDatabaseCommand takes DBREBUILD as a request for a new database and would
// refuse the file just made.
void rebuildCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> words = argumentWords(interpreter);
    const vstring source = wordAt(words, 0);
    if (source.isEmpty())
        return;
    DBSpec entry;
    if (!resolveEntry(source, optionsOf(interpreter), entry)) {
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        setErrorWithText(errDatabaseNotFound, vstring(), source);
        return;
    }
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
    vstring target = wordAt(words, 1);
    if (target.isEmpty() && !askDestination(specNewMode, target))
        return;
    // The path is completed before it is compared with the open databases and handed to the
    // library, so both work on the same path.
    completeDatabasePath(target, 1);
    DBSpec made;
    made.path = target;
    if (findOpenDatabase(made)) {
        setErrorWithText(errDatabaseExists, vstring(), target);
        return;
    }
    // The lambda bounds the life of the pause: the source has its exclusive lock back before the
    // result is examined and the new database opened.
    const platform::MaintenanceResult result = [&] {
        const ExclusiveLockPause pause(entry.path);
        return platform::rebuildDatabaseFile(entry.path.toStdString(), target.toStdString());
    }();
    // An existing target is caught here because maintenanceSucceeded would report it with another
    // error code and, as called below, with the source's path.
    if (result.error == platform::dbErrorExists) {
        setErrorWithText(errDatabaseExists, vstring(), target);
        return;
    }
    if (!maintenanceSucceeded(result, entry.path))
        return;
    (void)openDatabaseCommand(vstring("DBOPEN"), target, vstring(), {},
                              !databaseQuestionsAllowed());
}

// One handler serves several commands, and the keyword chooses between them once the database is
// known. DBPACK and DBDELETE need one name. The others need a destination as well, and what is
// neither of those two nor DBRENAME runs as a copy.
void maintainCommand(CommandInterpreter &interpreter, int)
{
    const std::vector<vstring> words = argumentWords(interpreter);
    const vstring name = wordAt(words, 0);
    DBSpec entry;
    const bool resolved = resolveEntry(name, optionsOf(interpreter), entry);
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
    if (!resolved) {
        if (!databaseQuestionsAllowed())
            return;
        // The database is asked for as DBOPEN asks for it.
        const qzDatabase *opened =
            openDatabaseCommand(vstring("DBOPEN"), vstring(), vstring(), {}, false);
        if (!opened)
            return;
        // Copied so that the steps below do not depend on the opened database, which DBDELETE may
        // close.
        entry = opened->entry();
    }
    const bool program = !databaseQuestionsAllowed();
    const std::string_view keyword = interpreter.keyword.view();
    if (keyword == "DBPACK") {
        (void)packDatabase(entry.path);
        return;
    }
    if (keyword == "DBDELETE") {
        // The question is asked outside programs, and any answer but yes leaves the database
        // alone. A program deletes without asking.
        if (!program && showQuestionDialog("YNQuestion", "Delete the entire database: " +
                                                             entry.path.upperCased()) != answerYes)
            return;
        (void)removeDatabase(entry.path);
        return;
    }
    vstring destination = wordAt(words, 1);
    // With no destination, DBCOPY asks for one, and the other keywords skip the dialog through the
    // short circuit. On a cancel askDestination leaves no error, and where questions are not
    // allowed it sets its own, so the branch below sets one for the other keywords.
    if (destination.isEmpty() &&
        (keyword != "DBCOPY" || !askDestination(specCopyMode, destination))) {
        if (keyword != "DBCOPY")
            setErrorCode(errNoDatabaseSpecified);
        return;
    }
    // The destination goes in as typed, since renamedDatabasePath takes folder and extension from
    // the old path.
    if (keyword == "DBRENAME") {
        (void)renameDatabase(entry.path, destination);
        return;
    }
    vstring target = destination;
    completeDatabasePath(target, 1);
    // A program overwrites straight away. Otherwise the first try does not overwrite, and an
    // existing target leads to the question.
    bool overwrite = program;
    if (!program && !copyDatabase(entry.path, target, false)) {
        // Any failure other than an existing target ends the command with its error still pending.
        // The existing-target error has to be dropped, because copyDatabase returns false at once
        // while an error is pending and the second try would never start.
        if (errorCode() != errAlreadyExists || !dropRecoverableError())
            return;
        if (showQuestionDialog("YNQuestion", target + " already exists. Overwrite? ") != answerYes)
            return;
        overwrite = true;
    }
    // A target that is open is closed before its file is replaced, so no window stays on the old
    // contents.
    if (overwrite) {
        if (qzDatabase *replaced = findOpenDatabase(entryForPath(target)))
            closeOpenDatabase(replaced);
        if (!copyDatabase(entry.path, target, true))
            return;
    }
    if (!program)
        (void)openDatabaseCommand(vstring("DBOPEN"), target, vstring(), {}, false);
}

// The view code of a word after "name::": the list (none), ALL, PACK,
// CHECK, STATISTICS (or STATS), INFO, SELECTALL, DESELECTALL, EASYQUERY,
// QUERY, EXPORT, RECORD and ALIASES; -1 for any other word.
int databaseViewCodeOfWord(std::string_view word)
{
    // RECORD has the private code -2, which keeps it apart from INFO and from the -1 of an unknown
    // word until runOnDatabase has told them apart. The empty word of the first row is a bare
    // "name::".
    static constexpr std::pair<std::string_view, int> words[] = {
        {"", databaseListView},
        {"ALL", databaseAllObjects},
        {"PACK", databasePack},
        {"CHECK", databaseCheck},
        {"STATISTICS", databaseStatistics},
        {"STATS", databaseStatistics},
        {"INFO", databaseRecordInfo},
        {"SELECTALL", databaseSelectAll},
        {"DESELECTALL", databaseDeselectAll},
        {"EASYQUERY", databaseEasyQuery},
        {"QUERY", databaseAdvancedQuery},
        {"EXPORT", databaseExport},
        {"RECORD", -2},
        {"ALIASES", databaseAliases},
    };
    for (const auto &[text, code] : words)
        if (equalsIgnoringCase(word, text))
            return code;
    return -1;
}

// Runs a "name::" command on the open database of the name: its list, a view
// or PACK. False when no database of the name is open.
bool runOnDatabase(const vstring &name, const vstring &method, const vstring &arguments)
{
    // The result tells whether the name belonged to an open database, not whether the command
    // worked: an unknown word or a failed view sets an error and still returns true.
    qzDatabase *database = findOpenDatabaseByName(name);
    if (!database)
        return false;
    int code = databaseViewCodeOfWord(method.view());
    // RECORD: the record description dialog of the selection (the view code
    // INFO has at the desktop); INFO prints the record information.
    const bool info = code == databaseRecordInfo;
    // This must follow the setting of info. Once RECORD has the code of INFO the two look alike,
    // and RECORD would print the records instead of opening its dialog.
    if (code == -2)
        code = databaseRecordInfo;
    if (code < 0) {
        setErrorWithText(errNotAvailable, "Database view " + method, vstring());
        return true;
    }
    // INFO with names shows those records; without, the selected entries'.
    viewObject *view = nullptr;
    if (info) {
        std::vector<vstring> names;
        std::string_view rest = arguments.view();
        for (vstring word = takeWord(rest); !word.isEmpty(); word = takeWord(rest))
            names.push_back(word);
        // The selection counts just when no names were typed, so INFO with names ignores what is
        // selected in the window.
        if (names.empty())
            for (const dbEntry &entry : database->entries())
                if (entry.selected)
                    names.push_back(entry.name);
        view = database->recordInformationView(names);
    } else {
        view = database->makeView(code, 0);
    }
    if (!view || errorPending()) {
        // A view may be the database object itself, which belongs to the open-database list and
        // must not be deleted here. Other views are owned by this function, and deleting null does
        // nothing.
        if (view != database)
            delete view;
        return true;
    }
    if (view == database) {
        (void)database->show();
        return true;
    }
    (void)displayView(*view, database->windowTitle());
    // At a terminal the alias text shown is edited there.
    if (auto *aliases = dynamic_cast<AliasScreen *>(view);
        aliases && !programState().programRunning &&
        dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver()))
        editAliasTextAtTerminal(*aliases);
    // The view must live until the alias text has been edited, since aliases points to the same
    // object.
    delete view;
    return true;
}

} // namespace

// Opens or creates a database and returns it, or null after a cancel or an error. Each pass of the
// loop builds the entry anew from record, which the name, the alias and the dialog fill, so a
// retry starts from the values last entered. An object that is not finished is destroyed before
// the dialog returns.
qzDatabase *openDatabaseCommand(const vstring &keyword, const vstring &name, const vstring &alias,
                                std::span<const vstring> options, bool programRuns, bool prompt)
{
    if (errorPending())
        return nullptr;
    const std::string_view word = keyword.view();
    // Two flags give three kinds of keyword: DBCREATE and DBREBUILD demand a new database, DBOPEN
    // and OPEN demand an existing one, and any other keyword opens the database if it exists and
    // makes it if it does not.
    const bool creating = word == "DBCREATE" || word == "DBREBUILD";
    const bool mayCreate = word != "DBOPEN" && word != "OPEN";
    const bool exclusive = OptionWords(options).has("EXCLUSIVE");
    qzDBRegistry &registry = qzDBRegistry::instance();
    DBSpecRecord record;
    vstring chosen;
    if (!name.isEmpty()) {
        DBSpec entry;
        const bool resolved = resolveEntry(name, options, entry);
        registry.purgeTemporaryDatabaseSpecs();
        if (!resolved) {
            setErrorWithText(errDatabaseNotFound, vstring(), name);
            return nullptr;
        }
        DBSpec::toRecord(entry, record);
        chosen = entry.path;
    }
    // Comes after the name is resolved, so an alias given with the command replaces the one the
    // resolved entry brought along.
    if (!alias.isEmpty()) {
        const vstring made = registry.makeDatabaseAlias(alias.upperCased(), true, 15);
        if (made.isEmpty())
            return nullptr;
        record.alias = made.toStdString();
    }
    int mode = creating ? specNewMode : specOpenMode;
    bool fromDialog = false;
    // Interactively a failure is shown and the dialog asks again, until the
    // user succeeds or cancels; in a program it ends the command.
    const auto retry = [&] {
        // False means the caller must give up. With no error pending there is nothing to show, so
        // the command ends instead of asking again.
        if (programRuns || !errorPending())
            return false;
        showPendingError();
        prompt = true;
        return true;
    };
    for (;;) {
        // A name given with the command skips the dialog on the first pass unless the prompt
        // option is set. In a program, a missing name or that option ends in an error.
        if (chosen.isEmpty() || prompt) {
            if (programRuns) {
                setErrorCode(errNoDatabaseSpecified);
                return nullptr;
            }
            // OK with an empty path brings the dialog up again, and cancel leaves the command.
            do {
                if (editDatabaseSpec(record, mode) != platform::buttonOk)
                    return nullptr;
            } while (record.path.empty());
            chosen = vstring(std::string_view(record.path));
            // The field takes a registered alias as well as a path.
            if (const DBSpec *known = registry.lookupDatabaseSpec(chosen);
                known && known->temporaryFlag == 0 && record.alias.empty())
                DBSpec::toRecord(*known, record);
            // Remembered for the creation step: a database chosen in the dialog needs no second
            // confirmation. Clearing prompt keeps the next pass from asking again unless retry
            // sets it.
            fromDialog = true;
            prompt = false;
        }
        DBSpec entry;
        DBSpec::fromRecord(record, entry);
        entry.alias = entry.alias.upperCased();
        if (!registry.reconcile(entry)) {
            if (retry())
                continue;
            return nullptr;
        }
        // An open database is reused, never opened twice. The creating keywords refuse it and end
        // without asking again, while the others take the exclusive lock if it is wanted and not
        // yet held.
        if (qzDatabase *open = findOpenDatabase(entry)) {
            if (creating) {
                setErrorWithText(errDatabaseExists, vstring(), entry.path);
                return nullptr;
            }
            if (exclusive && !open->isExclusive() && !open->holdExclusive())
                return nullptr;
            (void)open->show();
            return open;
        }
        auto database = std::make_unique<qzDatabase>(entry);
        const bool exists = database->exists();
        // A missing file is an expected answer, since the command may be about to create it. Any
        // other error means the file could not be examined.
        if (!exists && errorCode() != errDatabaseNotFound) {
            database.reset();
            if (retry())
                continue;
            return nullptr;
        }
        if ((exists && creating) || (!exists && !mayCreate)) {
            // exists() may have left its own not-found error pending, so an error is set here just
            // when there is none. An existing database under DBCREATE, for example, gets
            // errDatabaseExists.
            if (!errorPending()) {
                if (exists)
                    setErrorWithText(errDatabaseExists, vstring(), entry.path);
                else
                    setErrorWithText(errDatabaseNotFound, vstring(), entry.path);
            }
            database.reset();
            if (retry())
                continue;
            return nullptr;
        }
        // The pending error here is the not-found one of exists(). It has served its purpose and
        // must go before the database is made.
        if (!exists) {
            if (!dropRecoverableError())
                return nullptr;
            // The name came from the command line, so the loop runs once more with the dialog in
            // new mode. That pass sets fromDialog, and the next time this point is reached the
            // database is created.
            if (!fromDialog && !programRuns) {
                // Typed at the terminal: the new database's specification is
                // shown before anything is made.
                database.reset();
                DBSpec::toRecord(entry, record);
                mode = specNewMode;
                prompt = true;
                continue;
            }
            if (!database->create()) {
                database.reset();
                if (retry())
                    continue;
                return nullptr;
            }
        }
        // The lock comes first, then the list, then the window, and the first failure skips the
        // rest. The object is then destroyed and the command asks again or ends.
        if ((exclusive && !database->holdExclusive()) || !database->showAllObjects() ||
            !database->show()) {
            database.reset();
            if (retry())
                continue;
            return nullptr;
        }
        warnOfDamagedRecordsTable(database->path());
        // The unique_ptr gives up the object, which stays open after the command. Callers use the
        // pointer and do not delete it.
        return database.release();
    }
}

bool packDatabase(const vstring &path)
{
    if (errorPending())
        return false;
    const ExclusiveLockPause pause(path);
    return maintenanceSucceeded(platform::packDatabaseFile(path.toStdString()), path);
}

bool copyDatabase(const vstring &path, const vstring &target, bool overwrite)
{
    if (errorPending())
        return false;
    // The pause covers the source alone. A target that is open has to be closed by the caller, as
    // maintainCommand does.
    const ExclusiveLockPause pause(path);
    return maintenanceSucceeded(
        platform::copyDatabaseFile(path.toStdString(), target.toStdString(), overwrite), target);
}

// Keeps the folder and extension of the old path and takes just the base name from the new one:
// /data/old.db with the new name tmp/new.bak gives /data/ + new + .db, so /data/new.db.
vstring renamedDatabasePath(const vstring &path, const vstring &newName)
{
    const std::string old = path.toStdString();
    const std::size_t slash = old.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : old.substr(0, slash + 1);
    const std::size_t dot = old.find_last_of('.');
    // A dot counts as the start of the extension if it stands after the last slash. In /a.b/file
    // the dot is at 2 and the slash at 4, so the extension is empty.
    const std::string extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? old.substr(dot)
                                                                                : std::string();
    std::string base = newName.toStdString();
    if (const std::size_t newSlash = base.find_last_of('/'); newSlash != std::string::npos)
        base = base.substr(newSlash + 1);
    if (const std::size_t newDot = base.find_last_of('.'); newDot != std::string::npos)
        base = base.substr(0, newDot);
    return vstring(std::string_view(folder + base + extension));
}

bool renameDatabase(const vstring &path, const vstring &newName)
{
    if (errorPending())
        return false;
    const vstring target = renamedDatabasePath(path, newName);
    const ExclusiveLockPause pause(path);
    if (!maintenanceSucceeded(
            platform::renameDatabaseFile(path.toStdString(), target.toStdString()), target))
        return false;
    // The open database is still known by its old path and is looked up by it. It must learn the
    // new path before the pause ends, because the destructor then takes the lock again at the
    // file's new place.
    if (qzDatabase *open = findOpenDatabase(entryForPath(path)))
        open->movedTo(target);
    return true;
}

bool removeDatabase(const vstring &path)
{
    if (errorPending())
        return false;
    const ExclusiveLockPause pause(path);
    if (!maintenanceSucceeded(platform::removeDatabaseFile(path.toStdString()), path))
        return false;
    // Reached after the file has been removed, so a failed removal leaves the database open.
    // Closing takes it off the open list, and the pause then finds nothing to lock again.
    if (qzDatabase *open = findOpenDatabase(entryForPath(path)))
        closeOpenDatabase(open);
    return true;
}

// Just makes the file: unlike rebuildCommand it neither checks whether the target is open nor
// opens the result.
bool rebuildDatabase(const vstring &source, const vstring &target)
{
    if (errorPending())
        return false;
    const ExclusiveLockPause pause(source);
    return maintenanceSucceeded(
        platform::rebuildDatabaseFile(source.toStdString(), target.toStdString()), source);
}

bool repairDatabase(const vstring &path)
{
    if (errorPending())
        return false;
    {
        // The inner block ends the pause before the list is made anew, so an exclusive database is
        // locked again by the time it is read.
        const ExclusiveLockPause pause(path);
        if (!maintenanceSucceeded(platform::repairDatabaseFile(path.toStdString()), path))
            return false;
    }
    relist(findOpenDatabase(entryForPath(path)));
    // An error while listing makes the result false even though the repair itself went through.
    return !errorPending();
}

void warnOfDamagedRecordsTable(const vstring &path)
{
    if (errorPending())
        return;
    DBIOSpecification stream;
    DBSpec entry;
    entry.path = path;
    stream.assignSpec(entry, -1);
    const int handle = stream.openDatabase(false);
    // The warning is an extra after a successful open, so a failure to look must not leave an
    // error that would make the open seem to have failed.
    if (handle < 0) {
        (void)dropRecoverableError();
        return;
    }
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    int found = 0;
    (void)library.check_record_key(handle, found);
    // The text has to be fetched before clear_error and before the connection closes. The message
    // is shown after both, so no connection is held while the user reads it.
    const std::string text = library.get_errmsg();
    library.clear_error();
    stream.close();
    if (found == 1)
        (void)showQuestionDialog("Exclamation", vstring(std::string_view(text)));
}

// Returns the text to show to the user. An empty result means no check was made, because an error
// was pending or the database did not open.
vstring checkDatabase(const vstring &path)
{
    if (errorPending())
        return {};
    DBIOSpecification stream;
    DBSpec entry;
    entry.path = path;
    stream.assignSpec(entry, -1);
    const int handle = stream.openDatabase(false);
    if (handle < 0)
        return {};
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    vstring message = "No errors were found in " + path;
    int found = 0;
    (void)library.check_all(handle, found);
    if (found == 1) {
        const std::string text = library.get_errmsg();
        // The library's own text is preferred, and the general sentence stands in when it gives
        // none.
        message = text.empty() ? "Errors were found in " + path : vstring(std::string_view(text));
    }
    library.clear_error();
    stream.close();
    return message;
}

void installDatabaseCommands()
{
    installCommandHandler(CommandHandlerId::databaseOpen, openCommand);
    installCommandHandler(CommandHandlerId::databaseSelect, selectCommand);
    installCommandHandler(CommandHandlerId::databasePassword, passwordCommand);
    installCommandHandler(CommandHandlerId::databaseRebuild, rebuildCommand);
    installCommandHandler(CommandHandlerId::databaseMaintain, maintainCommand);
    installOpenDatabaseRunner(runOnDatabase);
    // The keyword OPEN is one of the two that never create, so a path that does not exist ends in
    // an error or the dialog and not in a new database.
    installDatabaseFileOpener([](const vstring &path) {
        (void)openDatabaseCommand(vstring("OPEN"), path, vstring(), {},
                                  !databaseQuestionsAllowed());
    });
}

} // namespace zolvin
