// db_record_commands.cpp: the object commands' routes through databases, over the library's
// record operations with names and patterns as values.
#include "database/db_record_commands.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/object.h"
#include "core/objects/object_list.h"
#include "core/settings/db_spec.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/database_object.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "database/store_fetch.h"
#include "database/store_fetch_dialogs.h"
#include "platform/dbase/database_library.h"
#include "platform/fs/paths.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace zolvin {

namespace {

// A name with neither "*" nor "?" is handled as one exact record name, which namesMatching returns
// without searching the database.
bool hasWildcards(const std::string &text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The database part and the name of "DB::NAME" (no database part: empty,
// hasDatabase false).
void splitRecordName(const vstring &text, vstring &database, std::string &name, bool &hasDatabase)
{
    const std::string_view view = text.view();
    // The split is at the first "::", so "A::B::C" gives the database "A" and the name "B::C".
    // "::Y" gives an empty database with hasDatabase true, which resolveStream takes as the
    // default one.
    const std::size_t split = view.find("::");
    hasDatabase = split != std::string_view::npos;
    database = hasDatabase ? vstring(view.substr(0, split)).trimmed() : vstring();
    name = asciiUpperCopy(std::string(hasDatabase ? view.substr(split + 2) : view));
    // Trailing spaces only are dropped here; spaces in front of the name stay part of it.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
}

// A stream for the database (empty: the default one); false with 801
// pending when none resolves.
bool resolveStream(const vstring &database, std::span<const vstring> options,
                   DBIOSpecification &stream)
{
    const DBSpec *entry = qzDBRegistry::instance().resolveDatabaseSpec(
        database.isEmpty() ? vstring("_DEF_DB_") : database, options);
    // A database is named as the user wrote it: its alias, or the default one.
    const vstring shown = database.isEmpty() ? vstring("no default database") : database;
    // The existence test applies to formats kept in a file. Format 0 and the formats of kind 1
    // have no file to look for, so for them a path that is not empty is enough.
    if (!entry || entry->path.isEmpty() ||
        (databaseRegistry().isFileDatabaseFormat(entry->format) &&
         !platform::isExistingFile(entry->path.view()))) {
        setErrorWithText(errDatabaseNotFound, vstring(), shown);
        return false;
    }
    stream.assignSpec(*entry, -1);
    return true;
}

// The record names of the database matching the pattern.
std::vector<std::string> namesMatching(DBIOSpecification &stream, const std::string &pattern)
{
    std::vector<std::string> names;
    if (!hasWildcards(pattern)) {
        // An exact name is returned unchecked. Whether the record exists shows only when a later
        // call tries to use it.
        names.push_back(pattern);
        return names;
    }
    // The matches come as one text and are split at white space, so no match gives an empty list
    // and the callers' loops do nothing.
    std::istringstream words(
        stream.findNamesMatching(vstring(std::string_view(pattern))).toStdString());
    for (std::string word; words >> word;)
        names.push_back(word);
    return names;
}

// The database's name in questions: its alias, upper-cased.
std::string shownDatabaseName(const DBIOSpecification &stream)
{
    return asciiUpperCopy(stream.entry().alias.toStdString());
}

// Deletes one record or every record matching a pattern, through the open
// database's list when there is one.
bool deleteMatching(DBIOSpecification &stream, const std::string &name)
{
    // An open database must do the deletion itself so that its list of entries stays in step.
    // Otherwise a qzDatabase made from the same entry lives just for this call.
    if (qzDatabase *open = findOpenDatabase(stream.entry()))
        return open->removeEntries(vstring(std::string_view(name)));
    qzDatabase closed(stream.entry());
    return closed.removeEntries(vstring(std::string_view(name)));
}

// The query columns of a record from its information lines.
platform::RecordColumns columnsOfInfo(const std::string &info)
{
    platform::RecordColumns columns;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The split is at the first ": ", so a value may hold the same mark: "label: a: b" gives
        // the field "label" and the value "a: b". Lines without the mark, and fields not named
        // below, leave the columns at their defaults.
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string field = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (field == "type")
            columns.type = value;
        else if (field == "freq")
            columns.freq = value;
        else if (field == "start")
            columns.start = value;
        else if (field == "end")
            columns.end = value;
        else if (field == "obs")
            columns.obs = value.empty() ? 0 : std::stoll(value);
        else if (field == "last_update")
            columns.lastUpdate = value;
        else if (field == "description")
            columns.description = value;
        else if (field == "label")
            columns.label = value;
        else if (field == "is_generated")
            columns.isGenerated = value == "1" ? 1 : 0;
    }
    return columns;
}

// Copies one record from the source database into the target under the
// name (a copy inside one database when both are the same). Answers the
// library's error number (dbErrorRecordExists when it exists and overwrite is off).
int transferRecord(DBIOSpecification &from, const std::string &name, DBIOSpecification &into,
                   const std::string &target, bool overwrite)
{
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    // The target is opened first, as both routes below need it. A database that cannot be opened
    // gives -1, which the callers keep apart from the library's own numbers: they call
    // checkLibraryError only for results above 0.
    const int intoHandle = into.openDatabase(true);
    if (intoHandle < 0)
        return -1;
    // Inside one database the library copies the record on the single handle, and the source
    // stream is never opened.
    if (into.sameDatabase(from))
        return library.copy_record_by_name(intoHandle, name, target, overwrite ? 1 : 0);
    const int fromHandle = from.openDatabase(false);
    if (fromHandle < 0)
        return -1;
    std::string info;
    int size = 0;
    // The information lines are read before the data because the target's columns are filled from
    // them once the bytes are written.
    if (const int result = library.get_record_info_by_name(fromHandle, name, info); result != 0)
        return result;
    if (const int result = library.open_blob_by_name(fromHandle, name, 0, 0, size); result != 0)
        return result;
    // Opening the record reports its size, and the whole record is held in memory in a buffer of
    // that size.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::int64_t read = 0;
    const int readResult = library.read_blob(fromHandle, bytes.data(), size, read);
    (void)library.close_blob(fromHandle);
    // The result is judged only after the blob is closed, so a failed read does not leave it open
    // on the source handle.
    if (readResult != 0)
        return readResult;
    int written = 0;
    // Mode 2 replaces an existing record. With mode 1 an existing one comes back as
    // dbErrorRecordExists, on which the callers base their question.
    if (const int result =
            library.open_blob_by_name(intoHandle, target, overwrite ? 2 : 1, 1, written);
        result != 0)
        return result;
    int result = library.write_blob(intoHandle, bytes.data(), size);
    // The columns are set while the blob is still open, and only after a successful write.
    if (result == 0)
        result = library.set_blob_columns(intoHandle, columnsOfInfo(info));
    const int closed = library.close_blob(intoHandle);
    // The blob is closed in either case. The earlier failure is answered in preference to that of
    // the close, which counts only when writing and setting the columns succeeded.
    return result != 0 ? result : closed;
}

// Copies the records matching the source pattern from one database to the
// other, asking at the terminal before replacing.
bool copyBetweenDatabases(DBIOSpecification &from, const std::string &pattern,
                          DBIOSpecification &into, const std::string &targetPattern, bool overwrite)
{
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    const std::vector<std::string> names = namesMatching(from, pattern);
    from.close();
    // Starting at answerAll makes every transfer overwrite at once, so no question can come up.
    // Starting at answerYes makes each transfer try without overwriting first.
    int answer = overwrite || !databaseQuestionsAllowed() ? answerAll : answerYes;
    for (const std::string &name : names) {
        // Cancel or an error ends the copy between two records; those copied before it stay in the
        // target.
        if (errorPending() || answer == answerCancel)
            break;
        // Without a target name the record keeps its own. With a pattern each name is mapped: "X1"
        // copied by "X*" to "Y*" becomes "Y1". An exact source takes the target name as it stands.
        const std::string target = targetPattern.empty() ? name
                                   : hasWildcards(pattern)
                                       ? mappedWildcardName(name, pattern, targetPattern)
                                       : targetPattern;
        // Only Yes to All carries over to the next record; after a plain Yes or No the next
        // existing record raises its own question.
        int result = transferRecord(from, name, into, target, answer == answerAll);
        if (result == platform::dbErrorRecordExists) {
            // The refusal is an expected outcome here, so the library's error is cleared before
            // the question and the second attempt.
            library.clear_error();
            answer = showQuestionDialog(
                "YANCQuestion", vstring(std::string_view(shownDatabaseName(into) +
                                                         " already contains an object named " +
                                                         target + ". Overwrite?")));
            // No and Cancel give 0, so declining is not reported as an error. Cancel stays in
            // answer and ends the loop at the next name.
            result = answer == answerYes || answer == answerAll
                         ? transferRecord(from, name, into, target, true)
                         : 0;
        }
        if (result > 0)
            (void)into.checkLibraryError();
        // Both streams are closed after every record; transferRecord opens them again for the next
        // one.
        from.close();
        into.close();
        if (qzDatabase *open = findOpenDatabase(into.entry()); open && result == 0)
            open->addWrittenEntry(vstring(std::string_view(target)), "", "");
    }
    return !errorPending();
}

} // namespace

std::string mappedWildcardName(const std::string &name, const std::string &sourcePattern,
                               const std::string &targetPattern)
{
    // Backtracking match that records what each wildcard took.
    std::vector<std::string> pieces;
    // The lambda receives itself as "self" because it cannot name itself in its own body. "at" is
    // the position in the name and "p" the position in the pattern; pieces holds the texts taken
    // on the current path only.
    const auto match = [&](auto &&self, std::size_t at, std::size_t p) -> bool {
        // The pattern must use up the whole name: "A" does not match "AB".
        if (p == sourcePattern.size())
            return at == name.size();
        const char c = sourcePattern[p];
        if (c == '*') {
            // "*" tries the longest text first and shrinks to the empty one. For "AB12" with
            // "A*1?" it tries "B12" and "B1", then settles on "B", after which "1" matches and "?"
            // takes "2".
            for (std::size_t end = name.size() + 1; end-- > at;) {
                pieces.push_back(name.substr(at, end - at));
                if (self(self, end, p + 1))
                    return true;
                // The piece of a failed attempt is removed again, or later pieces would land on
                // the wrong wildcard of the target.
                pieces.pop_back();
            }
            return false;
        }
        // This test must follow the "*" branch, since "*" may still match the empty text at the
        // end of the name while any other pattern character needs one to consume.
        if (at == name.size())
            return false;
        // The casts matter because toupper is defined only for unsigned char values and EOF, and a
        // plain char may be negative.
        if (c == '?' || std::toupper(static_cast<unsigned char>(c)) ==
                            std::toupper(static_cast<unsigned char>(name[at]))) {
            if (c == '?')
                pieces.push_back(name.substr(at, 1));
            if (self(self, at + 1, p + 1))
                return true;
            if (c == '?')
                pieces.pop_back();
        }
        return false;
    };
    if (!match(match, 0, 0))
        return {};
    std::string mapped;
    std::size_t piece = 0;
    // Pieces are used in order, whichever wildcard took them: "B" and "2" in "C?_*" give "CB_2".
    // Wildcards left over when the pieces run out stay as characters, and surplus pieces are
    // dropped.
    for (const char c : targetPattern)
        mapped +=
            (c == '*' || c == '?') && piece < pieces.size() ? pieces[piece++] : std::string(1, c);
    return asciiUpperCopy(mapped);
}

bool copyRecordAsking(DBIOSpecification &from, const vstring &name, DBIOSpecification &into,
                      const vstring &target, int &answer)
{
    // Nothing is opened or asked while an error is already pending.
    if (errorPending())
        return false;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    const std::string source = asciiUpperCopy(name.toStdString());
    std::string copy = asciiUpperCopy(target.trimmed().toStdString());
    // An existing record is replaced at once only when an earlier call left Yes to All in answer;
    // callers pass the same variable through a series of copies for this.
    int result = transferRecord(from, source, into, copy, answer == answerAll);
    // A name the target refuses: another is asked for while no program runs.
    while (result == platform::dbErrorIllegalName && !programState().programRunning) {
        library.clear_error();
        // Both databases are closed before the dialog, so neither is held open while the user
        // decides. transferRecord opens them again.
        from.close();
        into.close();
        std::string newName = copy;
        if (!askNewDatabaseObjectName(newName)) {
            // Giving up on a new name leaves an error pending, so that callers testing
            // errorPending stop as well.
            setErrorCode(errSilent);
            return false;
        }
        copy = asciiUpperCopy(newName);
        result = transferRecord(from, source, into, copy, answer == answerAll);
    }
    // This check comes after the naming loop because a newly typed name may turn out to exist too.
    if (result == platform::dbErrorRecordExists) {
        library.clear_error();
        if (programState().programRunning) {
            result = transferRecord(from, source, into, copy, true);
        } else {
            from.close();
            into.close();
            answer = showQuestionDialog(
                "YANCQuestion", vstring(std::string_view(shownDatabaseName(into) +
                                                         " already contains an object named " +
                                                         copy + ". Overwrite?")));
            // A declined overwrite counts as 0 and the function can still return true, so a caller
            // has to look at answer to see No or Cancel.
            result = answer == answerYes || answer == answerAll
                         ? transferRecord(from, source, into, copy, true)
                         : 0;
        }
    }
    if (result > 0)
        (void)into.checkLibraryError();
    from.close();
    into.close();
    // This also covers the -1 of a database that could not be opened, for which the library is not
    // asked for an error.
    if (errorPending() || result != 0)
        return false;
    if (qzDatabase *open = findOpenDatabase(into.entry()))
        open->addEntryByName(vstring(std::string_view(copy)));
    return !errorPending();
}

bool deleteDatabaseRecords(const vstring &database, const vstring &name,
                           std::span<const vstring> options, int &answer)
{
    if (errorPending())
        return false;
    DBIOSpecification stream;
    if (!resolveStream(database, options, stream))
        return false;
    const std::string pattern = asciiUpperCopy(name.trimmed().toStdString());
    // Without questions the pattern goes to the database whole, in a single call, instead of name
    // by name.
    if (!databaseQuestionsAllowed() || answer == answerAll)
        return deleteMatching(stream, pattern);
    const std::vector<std::string> names = namesMatching(stream, pattern);
    // The names are collected before anything is deleted, and the stream is closed because
    // deleteMatching works through a database object of its own.
    stream.close();
    for (const std::string &one : names) {
        if (errorPending())
            return false;
        // Yes to All given in mid-loop ends the questions, while the remaining names are still
        // deleted one at a time.
        if (answer != answerAll)
            answer = showQuestionDialog("YANCQuestion",
                                        vstring(std::string_view("Delete " + one + " from " +
                                                                 shownDatabaseName(stream) + "?")));
        // Cancel keeps the deletions already made and is no error; the caller learns of it from
        // answer.
        if (answer == answerCancel)
            break;
        if (answer == answerYes || answer == answerAll)
            (void)deleteMatching(stream, one);
    }
    return !errorPending();
}

bool renameDatabaseRecord(const vstring &database, const vstring &oldName, const vstring &newName,
                          std::span<const vstring> options)
{
    if (errorPending())
        return false;
    vstring newDatabase;
    std::string target;
    bool hasDatabase = false;
    splitRecordName(newName, newDatabase, target, hasDatabase);
    const std::string source = asciiUpperCopy(oldName.trimmed().toStdString());
    // Wildcards are refused before the database is resolved, as a rename concerns exactly one
    // record.
    if (hasWildcards(source) || hasWildcards(target)) {
        setErrorWithText(errWildcardNotAllowed, vstring(std::string_view(source)), vstring());
        return false;
    }
    DBIOSpecification stream;
    if (!resolveStream(database, options, stream))
        return false;
    // As with deletion, an open database renames the record itself so that its list follows.
    if (qzDatabase *open = findOpenDatabase(stream.entry()))
        return open->renameEntry(vstring(std::string_view(source)),
                                 vstring(std::string_view(target)));
    qzDatabase closed(stream.entry());
    return closed.renameEntry(vstring(std::string_view(source)), vstring(std::string_view(target)));
}

bool copyWithDatabaseNames(const vstring &source, const vstring &destination, bool overwrite,
                           std::span<const vstring> options)
{
    if (errorPending())
        return false;
    vstring fromDatabase;
    vstring toDatabase;
    std::string fromName;
    std::string toName;
    bool fromIsDatabase = false;
    bool toIsDatabase = false;
    splitRecordName(source, fromDatabase, fromName, fromIsDatabase);
    splitRecordName(destination, toDatabase, toName, toIsDatabase);
    if (fromIsDatabase && toIsDatabase) {
        DBIOSpecification from;
        DBIOSpecification into;
        // Both databases must resolve before the first record is read.
        if (!resolveStream(fromDatabase, options, from) ||
            !resolveStream(toDatabase, options, into))
            return false;
        return copyBetweenDatabases(from, fromName, into, toName, overwrite);
    }
    // A source that is no database but a workfile: a copy between workfiles.
    if (fromIsDatabase && !toIsDatabase && !hasWildcards(fromName) &&
        namesWorkfileNotDatabase(fromDatabase)) {
        // makeHelperWorkfile gets the object's name twice over: as it is in the source workfile,
        // and as it shall be called here, which is the same name when the destination gives none.
        const vstring name{std::string_view(fromName)};
        std::unique_ptr<HelperWF> holding = makeHelperWorkfile(
            name, fromDatabase, toName.empty() ? name : vstring(std::string_view(toName)));
        if (!holding)
            return false;
        // Ownership of the holding workfile passes to this call; holding is empty afterwards.
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, vstring());
        return !errorPending();
    }
    // The database on either side must exist before anything is read or stored.
    DBIOSpecification checked;
    // The stream serves only as a test: the calls below are given the database by name, not this
    // stream.
    if (!resolveStream(fromIsDatabase ? fromDatabase : toDatabase, options, checked))
        return false;
    if (fromIsDatabase) {
        const vstring database = fromDatabase.isEmpty() ? vstring("_DEF_DB_") : fromDatabase;
        // With no new name, the same name, or a pattern, the objects are fetched under their own
        // names. Only a single record with a different name takes the route below.
        if (toName.empty() || toName == fromName || hasWildcards(fromName)) {
            fetchObjectList(vstring(std::string_view(fromName)), 0, database, answerAll, false);
            return !errorPending();
        }
        // The record is read under its new name: an object of its old name stays as it was.
        std::unique_ptr<HelperWF> holding = loadHelperWorkfileFromFile(
            vstring(std::string_view(fromName)), database, vstring(std::string_view(toName)));
        if (!holding)
            return false;
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, database);
        return !errorPending();
    }
    objectList objects(20, false);
    objects.collectObjectsByNames(vstring(std::string_view(fromName)), 0, false, true);
    if (errorPending())
        return false;
    const vstring database = toDatabase.isEmpty() ? vstring("_DEF_DB_") : toDatabase;
    // answerAll stores every object without a question. Any other start lets storeObjectInDatabase
    // ask.
    int answer = overwrite || !databaseQuestionsAllowed() ? answerAll : 102;
    for (int i = 0; i < objects.count() && !errorPending() && answer != answerCancel; ++i) {
        object *obj = objects.at(i);
        const std::string own = asciiUpperCopy(obj->nameText().toStdString());
        const std::string target = toName.empty() ? own
                                   : hasWildcards(fromName)
                                       ? mappedWildcardName(own, fromName, toName)
                                       : toName;
        // Each answer is handed to the next store, so Yes to All holds for the remaining objects
        // and Cancel ends the loop.
        answer = storeObjectInDatabase(*obj, database + "::" + vstring(std::string_view(target)),
                                       answer, false);
    }
    return !errorPending();
}

} // namespace zolvin
