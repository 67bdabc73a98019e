// store_fetch.cpp: STORE, FETCH and UPDATE between the current workfile, databases and
// individual files.
#include "database/store_fetch.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "database/direct_fetch.h"
#include "database/group_spec.h"
#include "database/store_fetch_dialogs.h"
#include "platform/clock/clock.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/lock_wait.h"
#include "platform/fs/file.h"
#include "platform/fs/file_lock.h"
#include "platform/fs/paths.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {

namespace {

constexpr const char *defaultDatabaseText = "_DEF_DB_";
constexpr int notFoundLimit = 1000;

// The extensions an individual file is looked for with, in order ("" last).
// ".DBO" holds the objects of classes registered without one of these (text,
// scalars, samples and the like), so that FETCH finds every file STORE writes.
constexpr const char *databankExtensions[] = {".DB",  ".DBG", ".DBR", ".DBE", ".DBM", ".DBT",
                                              ".DBL", ".DBV", ".DBS", ".DBP", ".DBO", ""};

// The series record type for the duration of a store.
class StorePrecision {
public:
    explicit StorePrecision(bool single) { seriesStorageCode() = single ? 10 : 11; }
    ~StorePrecision() { seriesStorageCode() = 11; }
    StorePrecision(const StorePrecision &) = delete;
    StorePrecision &operator=(const StorePrecision &) = delete;
};

int nestingCount = 0;
// Whether the outermost scope's word is fixed (no prompt), and its direction.
bool scopeSettled = false;
int outerDirection = 0;

// The words of a dialog's names with their double quotes dropped.
vstring unquotedWords(const vstring &text)
{
    std::string words(text.view());
    std::erase(words, '"');
    return vstring(std::string_view(words));
}

std::vector<vstring> wordsOf(const vstring &text)
{
    std::vector<vstring> words;
    const std::string_view view = text.view();
    std::size_t at = 0;
    while (at < view.size()) {
        while (at < view.size() && view[at] == ' ')
            ++at;
        std::size_t end = at;
        while (end < view.size() && view[end] != ' ')
            ++end;
        if (end > at)
            words.emplace_back(view.substr(at, end - at));
        at = end;
    }
    return words;
}

// The extension of the object's individual file: its class's database file
// extension of the class registration, ".dbo" for a class whose extension is
// none of the lookup's.
vstring fileExtensionOf(const object &obj)
{
    if (dynamic_cast<const series *>(&obj))
        return vstring(".db");
    if (dynamic_cast<const series_list *>(&obj))
        return vstring(".dbr");
    switch (obj.typeCode()) {
    case typeGraph:
        return vstring(".dbg");
    case typeTable:
        return vstring(".dbt");
    case typeEquation:
    case typePool:
    case typeLogl:
        return vstring(".dbe");
    case typeVar:
        return vstring(".dbv");
    case typeModel:
        return vstring(".dbl");
    case typeSystem:
        return vstring(".dbs");
    case typeSspace:
        return vstring(".dbp");
    case typeSym:
    case typeMatrix:
    case typeVector:
    case typeCoef:
        return vstring(".dbm");
    default:
        return vstring(".dbo");
    }
}

bool programRuns()
{
    return programState().programRunning;
}

// --- Writing records and files ---------------------------------------------------------

// Writes the object's one-object image as the record name of the database;
// without overwrite an existing record is error 802.
bool writeRecord(object &obj, const vstring &database, const vstring &name, bool overwrite)
{
    if (errorPending())
        return false;
    auto stream = std::make_unique<DBIOSpecification>(database, -1);
    if (stream->entry().path.isEmpty()) {
        setErrorWithText(errObjectNotFound, database, vstring());
        return false;
    }
    stream->setReplace(overwrite);
    stream->setFileName(name.upperCased());
    return writeObjectImage(obj, std::move(stream));
}

// Replaces the file at the path with the bytes, atomically; the replaced
// file keeps its backup name when the settings ask for backups.
bool writeFileAtomically(const vstring &path, const void *bytes, std::size_t count, bool overwrite)
{
    FileSpecification file;
    if (!file.openNamedForAtomicWriting(path, true, overwrite))
        return false;
    if (zolvinIni().backupDatabase)
        file.keepReplacedAs(backupFileName(canonicalFileName(path)));
    file.write(bytes, static_cast<std::int64_t>(count));
    if (errorPending()) {
        file.abandon();
        return false;
    }
    file.close();
    return !errorPending();
}

// The first and last observations holding a value; last < first when none.
void valuedSpan(const series &s, int &first, int &last)
{
    const int n = s.length();
    first = 0;
    while (first < n && isNA(s.storage()[first]))
        ++first;
    last = n - 1;
    while (last > first && isNA(s.storage()[last]))
        --last;
    if (first >= n) {
        first = 0;
        last = -1;
    }
}

// A holding workfile of the current workfile's frequency over count
// observations from observation start, holding a copy of the series' values
// from observation from on (NA elsewhere), named as the series, with its label
// and time stamp.
std::unique_ptr<HelperWF> holdingCopy(series &s, int start, int count, int from)
{
    workfile *wf = currentWorkfile();
    basedate dates;
    wf->dates()->copyShifted(dates, start);
    std::unique_ptr<HelperWF> holding = HelperWF::make(dates, count, 4);
    if (!holding)
        return nullptr;
    const CurrentWorkfileSwitch inside(holding.get());
    auto *copy = new series(vstring(s.header().name), false, true);
    if (errorPending()) {
        delete copy;
        return nullptr;
    }
    for (int obs = 0; obs < count; ++obs) {
        const int at = start + obs;
        copy->storage()[obs] = at >= from && at < s.length() ? s.storage()[at] : naValue;
    }
    copy->copyLabelFrom(s.labelRecord());
    copy->header().modified = s.header().modified;
    copy->header().conversionWord = s.header().conversionWord;
    return holding;
}

// A series as a database record: only its span from the first to the last
// valued observation (the whole series when only observation 0 or none is valued).
bool storeTrimmed(series &s, const vstring &database, const vstring &name, bool overwrite)
{
    int first = 0;
    int last = -1;
    valuedSpan(s, first, last);
    // A series valued throughout, with the sample over the whole workfile,
    // is stored as it stands.
    const sample *current = sampleContext().currentSample();
    const bool whole = first == 0 && last == s.length() - 1 && current && current->first() == 0 &&
                       current->last() == s.length() - 1;
    if (last <= 0 || whole)
        return writeRecord(s, database, name, overwrite);
    std::unique_ptr<HelperWF> holding = holdingCopy(s, first, last - first + 1, first);
    if (!holding)
        return false;
    const CurrentWorkfileSwitch inside(holding.get());
    object *copy = holding->findObject(vstring(s.header().name), 0, false);
    return copy && writeRecord(*copy, database, name, overwrite);
}

vstring lastUpdatedText(std::int64_t seconds)
{
    std::tm local{};
    char text[64];
    if (seconds <= 0 || !platform::programClock().localTime(seconds, local) ||
        std::strftime(text, sizeof text, "Last updated: %m/%d/%y - %H:%M", &local) == 0)
        return vstring("Last updated: unknown");
    return vstring(text);
}

int databankFrequencyNumber(int frequency)
{
    switch (frequency) {
    case freqAnnual:
        return -1;
    case freqQuarterly:
        return -4;
    case freqMonthly:
        return -12;
    case freqWeekly:
        return -52;
    case freqFiveDay:
        return -5;
    case freqSevenDay:
        return -7;
    case freqSemiannual:
        return -2;
    default:
        return 0; // undated: no frequency line
    }
}

vstring baseNameOf(const vstring &path)
{
    std::string text(path.view());
    const std::size_t slash = text.find_last_of('/');
    if (slash != std::string::npos)
        text.erase(0, slash + 1);
    const std::size_t dot = text.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        text.erase(dot);
    return vstring(std::string_view(text));
}

// Applies the 24-character rule to a long base name: its first 12
// characters, "-" and its last 11.
vstring shortenedPath(const vstring &path)
{
    const vstring base = baseNameOf(path);
    if (base.length() <= 24)
        return path;
    std::string text(path.view());
    const std::string b(base.view());
    const std::size_t at = text.rfind(b);
    text.replace(at, b.size(), b.substr(0, 12) + "-" + b.substr(b.size() - 11));
    return vstring(std::string_view(text));
}

bool fileIsThere(const vstring &path)
{
    std::string found;
    return platform::findExistingPath(std::string_view(path.view()), found) &&
           platform::isExistingFile(found);
}

// --- Merging --------------------------------------------------------------------------

// Reads the stored series of that name and writes it merged with the series:
// the stored range widened to cover the series' valued span, the series'
// values from its first to its last valued observation replacing the stored
// ones. Error 470 when the stored object is no series of the current frequency.
bool mergeWithStored(series &s, const vstring &database, const vstring &name, const vstring &path)
{
    std::unique_ptr<HelperWF> stored =
        database.isEmpty() ? loadHelperFromDBTextFile(path)
                           : loadHelperWorkfileFromFile(name.upperCased(), database, vstring());
    if (!stored)
        return false;
    workfile *wf = currentWorkfile();
    series *old = nullptr;
    for (const vstring &candidate : {name.upperCased(), vstring(s.header().name)}) {
        old = dynamic_cast<series *>(stored->findObject(candidate, 0, false));
        if (old)
            break;
    }
    if (!old || stored->range().frequency != wf->frequency()) {
        setErrorCode(errMergeFrequency);
        return false;
    }
    int first = 0;
    int last = -1;
    valuedSpan(s, first, last);
    // Stored observations in the current workfile's numbering.
    const int storedStart = wf->dates()->textToObs(stored->range().obsToText(0, 0, ':', 0));
    const int storedEnd = storedStart + stored->heldCount() - 1;
    const int start = last < first ? storedStart : std::min(storedStart, first);
    const int end = last < first ? storedEnd : std::max(storedEnd, last);
    std::unique_ptr<HelperWF> merged = holdingCopy(s, start, end - start + 1, s.length());
    if (!merged)
        return false;
    const CurrentWorkfileSwitch inside(merged.get());
    auto *target = dynamic_cast<series *>(merged->findObject(vstring(s.header().name), 0, false));
    if (!target)
        return false;
    for (int obs = storedStart; obs <= storedEnd; ++obs)
        target->storage()[obs - start] = old->storage()[obs - storedStart];
    for (int obs = first; obs <= last; ++obs)
        target->storage()[obs - start] = s.storage()[obs];
    if (database.isEmpty())
        return writeDatabankFile(*target, path, true);
    return writeRecord(*target, database, name, true);
}

// Takes the update lock of an individual file for its read, merge and
// replacement: a program storing into the same file meanwhile waits for it
// and reads this one's result. True when held or when there is no file yet;
// false with the lock error (477) when another program held it past the
// database lock wait.
bool lockIndividualFile(platform::FileUpdateLock &lock, const vstring &path)
{
    const std::string resolved = platform::resolvePath(std::string_view(path.view()));
    if (lock.acquire(resolved, platform::databaseLockWaitMilliseconds()) !=
        platform::FileUpdateLock::Outcome::timedOut)
        return true;
    setErrorWithText(errDatabase, vstring(), "the file " + path + " is locked by another process");
    return false;
}

// Merges the series into the stored series in one write transaction of the
// database (see mergeWithStored).
bool mergeIntoStored(series &s, const vstring &database, const vstring &name, const vstring &path)
{
    // The stored record is read and the merged one written in one write
    // transaction: a program merging into the same record meanwhile waits
    // and merges into this result, or fails with the lock error.
    std::optional<DatabaseWriteTransaction> transaction;
    if (!database.isEmpty()) {
        transaction.emplace(database);
        if (!transaction->begun())
            return false;
    }
    if (!mergeWithStored(s, database, name, path))
        return false;
    return !transaction || transaction->commit();
}

} // namespace

// --- Group storage options ------------------------------------------------------------

int &DBGrpStorageOption::word()
{
    static int current = 0;
    return current;
}

DBGrpStorageOption::DBGrpStorageOption(int direction, char letter, int kind) : direction_(direction)
{
    if (kind == 2) {
        word() = 0x44;
        scopeSettled = true;
    } else if (kind == 1) {
        word() = 0x61;
        scopeSettled = true;
    } else if (nestingCount == 0) {
        word() = zolvinIni().dbStorageOptions;
        const char *letters = direction == 1 ? "TDLS" : "BDL";
        const int storeWords[] = {1, 2, 4, 6};
        const int fetchWords[] = {0x60, 0x20, 0x40};
        for (int i = 0; letters[i] != '\0'; ++i)
            if (letter == letters[i]) {
                word() = direction == 1 ? storeWords[i] : fetchWords[i];
                scopeSettled = true;
            }
    }
    if (nestingCount == 0)
        outerDirection = direction;
    ++nestingCount;
}

DBGrpStorageOption::~DBGrpStorageOption()
{
    if (--nestingCount == 0) {
        word() = zolvinIni().dbStorageOptions;
        scopeSettled = false;
    }
}

int DBGrpStorageOption::flags()
{
    // The prompt of a group store (bit 8) or fetch (bit 0x80), once per
    // outermost scope and never in a program.
    if (nestingCount > 0 && !scopeSettled && !programRuns() && !dialogsCannotAsk()) {
        const bool store = outerDirection == 1;
        if ((store && (word() & 8)) || (!store && (word() & 0x80))) {
            scopeSettled = true;
            if (!editStorageOptions(word(), store ? "DBGroupStore" : "DBGroupFetch")) {
                setErrorCode(errSilent);
                return 0;
            }
        }
    }
    return word();
}

// --- FetchErrHolder -------------------------------------------------------------------

FetchErrHolder &FetchErrHolder::instance()
{
    static FetchErrHolder holder;
    return holder;
}

void FetchErrHolder::begin()
{
    *this = FetchErrHolder();
    collect();
}

void FetchErrHolder::collect()
{
    const int code = errorCode();
    if (code == errObjectsNotFound) {
        count_ += std::atoi(std::string(errorSubject().view()).c_str());
        names_ += errorDetail() + " ";
        (void)dropRecoverableError();
        return;
    }
    if (code != errPathNotFound && code != errObjectNotFound)
        return;
    ++count_;
    code_ = code;
    subject_ = errorSubject();
    detail_ = errorDetail();
    if (count_ < notFoundLimit)
        (void)dropRecoverableError();
    vstring name = subject_.isEmpty() ? detail_ : subject_;
    const std::string_view view = name.view();
    const std::size_t split = view.rfind("::");
    if (split != std::string_view::npos)
        name = vstring(view.substr(split + 2));
    else if (view.rfind('/') != std::string_view::npos)
        name = baseNameOf(name);
    if (name.view().starts_with("- "))
        name = vstring(name.view().substr(2));
    names_ += name.trimmed() + " ";
    showStatusMessage(name.trimmed().upperCased() + " not found");
}

void FetchErrHolder::report()
{
    if (count_ == 1 && !errorPending())
        setErrorWithText(code_, subject_, detail_);
    else if (count_ > 1 && !errorPending())
        setErrorWithText(errObjectsNotFound, vstring(std::to_string(count_).c_str()),
                         names_.trimmed());
    *this = FetchErrHolder();
}

// --- Storing --------------------------------------------------------------------------

bool splitStoreTarget(const vstring &target, vstring &name, vstring &database, vstring &base)
{
    const std::string_view view = target.view();
    const std::size_t split = view.find("::");
    if (split != std::string_view::npos) {
        const vstring part = vstring(view.substr(0, split)).trimmed();
        database = part.isEmpty() ? vstring() : qzDBRegistry::instance().resolveDatabaseName(part);
        if (!part.isEmpty() && database.isEmpty())
            database = part;
        name = vstring(view.substr(split + 2)).trimmed();
        base = name;
        return true;
    }
    name = target.trimmed();
    makeAbsolutePath(name);
    database = vstring();
    base = baseNameOf(name);
    return false;
}

bool writeDatabankFile(series &s, const vstring &path, bool overwrite)
{
    if (errorPending())
        return false;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    if (!overwrite && fileIsThere(path)) {
        setErrorWithText(errObjectAlreadyExists, vstring(), "in " + path);
        return false;
    }
    std::string text;
    auto line = [&text](const vstring &piece) {
        text += piece.view();
        text += '\n';
    };
    auto comment = [&line](const vstring &piece) { line("\"c" + piece + "\""); };
    comment(lastUpdatedText(s.modificationTime()));
    const vstring name(s.header().name);
    if (baseNameOf(path).upperCased() != name)
        comment("Name: " + name);
    for (int field = 1; field <= 3; ++field) {
        const vstring labelText = s.labelField(field);
        if (labelText.isEmpty())
            break;
        comment(labelText);
    }
    int first = 0;
    int last = -1;
    valuedSpan(s, first, last);
    // A dated file names its frequency and the dates of its first and last
    // value; an undated one the numbers of its first and last observation
    // (the reader takes a positive first line as the first observation).
    const int number = databankFrequencyNumber(wf->frequency());
    auto dateLine = [&](int obs) {
        if (number == 0)
            return vstring(std::to_string(obs + 1).c_str());
        return wf->dates()->obsToText(obs, 0, '.', 0);
    };
    if (number != 0)
        line(vstring(std::to_string(number).c_str()));
    line(dateLine(first));
    line(dateLine(last));
    for (int obs = first; obs <= last; ++obs)
        line(formatNumberWith(s.storage()[obs], "%.12g"));
    return writeFileAtomically(path, text.data(), text.size(), overwrite);
}

namespace {

// Stores the object as a file or record (no merge, no question).
bool storeAs(object &obj, const vstring &database, const vstring &name, const vstring &path,
             bool overwrite);

// A group by the storage word: one image holding group and series (bit 1),
// its members as records (bit 2), its definition (bit 4).
bool storeGroup(series_list &group, const vstring &database, const vstring &name,
                const vstring &path, bool overwrite)
{
    if (group.count() == 0) {
        setErrorCode(errEmptyGroupStore);
        return false;
    }
    const int word = DBGrpStorageOption::flags();
    bool stored = true;
    if (database.isEmpty() || (word & 1) || (word & 4)) {
        // The one-object form (bit 1, and every individual file) holds the
        // member series in the group's own record.
        std::optional<GroupRecordsHoldMembers> holdMembers;
        if (database.isEmpty() || (word & 1))
            holdMembers.emplace();
        if (database.isEmpty()) {
            const std::vector<std::uint8_t> bytes = objectImageBytes(group);
            stored =
                !bytes.empty() && writeFileAtomically(path, bytes.data(), bytes.size(), overwrite);
        } else {
            stored = writeRecord(group, database, name, overwrite);
        }
    }
    // The separate form (bit 2) stores each member series as a record of its own.
    if (!database.isEmpty() && stored && (word & 2)) {
        for (int i = 0; i < group.count() && stored; ++i) {
            auto *member = dynamic_cast<series *>(group.getMember(i));
            if (member && member->header().name[0] != '\0')
                stored = storeTrimmed(*member, database, vstring(member->header().name), true);
        }
    }
    return stored && !errorPending();
}

bool storeAs(object &obj, const vstring &database, const vstring &name, const vstring &path,
             bool overwrite)
{
    if (auto *group = dynamic_cast<series_list *>(&obj))
        return storeGroup(*group, database, name, path, overwrite);
    if (auto *s = dynamic_cast<series *>(&obj)) {
        if (database.isEmpty())
            return writeDatabankFile(*s, path, overwrite);
        return storeTrimmed(*s, database, name, overwrite);
    }
    if (database.isEmpty()) {
        const std::vector<std::uint8_t> bytes = objectImageBytes(obj);
        return !bytes.empty() && writeFileAtomically(path, bytes.data(), bytes.size(), overwrite);
    }
    return writeRecord(obj, database, name, overwrite);
}

} // namespace

int storeObjectInDatabase(object &obj, const vstring &target, int answer, bool singlePrecision)
{
    if (errorPending())
        return answer;
    auto *named = dynamic_cast<nobject *>(&obj);
    vstring objectName = named ? vstring(named->header().name) : vstring();
    // An untitled object (or an expression series) is stored under the name
    // the single-object dialog gives and takes that name afterwards.
    const bool untitled = obj.nameText().isEmpty() || (named && named->isExpressionSeries());
    vstring chosenTarget = target;
    bool fromDialog = false;
    if (untitled || target.isEmpty()) {
        if (programRuns() && untitled) {
            setErrorCode(errBatchMode);
            return answer;
        }
        if (!programRuns()) {
            vstring chosen;
            vstring database = vstring(defaultDatabaseText);
            bool search = false;
            const int button = runStoreFetchDialog(chosen, database, search, 1, target, &obj, true);
            if (errorPending() || button == fetchAnswerCancel || button == platform::buttonNo ||
                chosen.trimmed().isEmpty())
                return answer;
            const vstring given = unquotedWords(chosen).trimmed();
            chosenTarget =
                given.view().find('/') != std::string_view::npos ? given : database + "::" + given;
            fromDialog = true;
        }
    }
    if (untitled)
        objectName = vstring("Untitled");
    vstring name;
    vstring database;
    vstring base;
    const bool inDatabase =
        splitStoreTarget(chosenTarget.isEmpty() ? objectName : chosenTarget, name, database, base);
    if (inDatabase && database.isEmpty())
        database = vstring(defaultDatabaseText);
    vstring path;
    if (!inDatabase) {
        path = shortenedPath(name);
        std::string text(path.view());
        const std::size_t slash = text.find_last_of('/');
        const std::size_t dot = text.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            path = path + fileExtensionOf(obj);
        base = baseNameOf(path);
    }
    const StorePrecision precision(singlePrecision);
    const bool isSeries = dynamic_cast<series *>(&obj) != nullptr;
    const bool overwriteAll = answer == fetchAnswerOverwriteAll ||
                              ((programRuns() || answer == fetchAnswerMergeAll) && !isSeries);
    // An existing individual file is replaced, or read, merged and replaced,
    // under its update lock (a new one is made atomically without it).
    platform::FileUpdateLock fileLock;
    if (!inDatabase && overwriteAll && !lockIndividualFile(fileLock, path))
        return answer;
    bool stored = storeAs(obj, database, base, path, overwriteAll);
    // A name the database refuses: another is asked for, unless a program runs.
    while (!stored && inDatabase && errorCode() == errIllegalDatabaseName && !programRuns()) {
        (void)dropRecoverableError();
        std::string newName(base.view());
        if (!askNewDatabaseObjectName(newName)) {
            setErrorCode(errSilent);
            return answer;
        }
        base = vstring(std::string_view(newName)).upperCased();
        stored = storeAs(obj, database, base, path, overwriteAll);
    }
    if (!stored && errorCode() == errObjectAlreadyExists) {
        (void)dropRecoverableError();
        int choice = answer;
        if (!programRuns() && answer != fetchAnswerMergeAll) {
            const vstring question = inDatabase ? baseNameOf(database).upperCased() +
                                                      " already contains an object named " +
                                                      base.upperCased() + "."
                                                : "A file named " + path + " already exists.";
            choice = showQuestionDialog("OverwriteMergeAll", question);
            answer = choice;
        } else {
            choice = fetchAnswerMerge;
        }
        // Taken after the question: no other writer waits on an answer.
        if (!inDatabase && !lockIndividualFile(fileLock, path))
            return answer;
        if (choice == fetchAnswerMerge || choice == fetchAnswerMergeAll) {
            auto *s = dynamic_cast<series *>(&obj);
            stored = s ? mergeIntoStored(*s, inDatabase ? database : vstring(), base, path)
                       : storeAs(obj, database, base, path, true);
            if (!stored && errorCode() == errMergeFrequency) {
                (void)dropRecoverableError();
                stored = storeAs(obj, database, base, path, true);
            }
        } else if (choice == fetchAnswerOverwrite || choice == fetchAnswerOverwriteAll) {
            stored = storeAs(obj, database, base, path, true);
        }
    }
    if (stored && !errorPending() && untitled && named) {
        // The stored object keeps the name it was stored under.
        (void)named->rename(base.upperCased(), true, true);
        (void)dropRecoverableError();
    }
    if (fromDialog)
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
    return answer;
}

// --- Fetching -------------------------------------------------------------------------

namespace {

bool fetchFromDatabaseNamed(const vstring &name, const vstring &databaseText, int method);

// The database texts one fetch has found in the registry: the registry does
// not change while a fetch runs, so each is looked up once, not per record.
std::vector<vstring> &knownDatabases()
{
    static std::vector<vstring> known;
    return known;
}

bool databaseKnown(const vstring &database)
{
    std::vector<vstring> &known = knownDatabases();
    if (std::find(known.begin(), known.end(), database) != known.end())
        return true;
    const DBIOSpecification probe(database, -1);
    if (probe.entry().path.isEmpty())
        return false;
    known.push_back(database);
    return true;
}

// Readies a group the holding workfile holds for the copy, by the storage
// word: its member series come with its record when the record holds them,
// else from the same database (bit 0x20); the group moves as its definition
// (bit 0x40), rebuilt on the workfile's series. False when nothing is left
// to copy or on an error.
bool prepareHeldGroup(HelperWF &holding, const vstring &database, int method, int word)
{
    objectList *held = holding.objects();
    series_list *group = nullptr;
    for (int i = 0; held && i < held->count() && !group; ++i)
        group = dynamic_cast<series_list *>(held->at(i));
    if (!group)
        return true;
    // The member series the record brought into the holding workfile.
    std::vector<series *> brought;
    for (int i = 0; i < group->count(); ++i) {
        auto *member = dynamic_cast<series *>(group->getMember(i));
        if (member && member->header().name[0] != '\0' &&
            holding.findObject(member->nameText(), 0, false) == member &&
            std::find(brought.begin(), brought.end(), member) == brought.end())
            brought.push_back(member);
    }
    if (brought.empty() && (word & 0x20) && !database.isEmpty()) {
        std::vector<vstring> members;
        for (int i = 0; i < group->count(); ++i) {
            // A member read as a database link ("MACRO::X") is the series X.
            const vstring text = vstring(group->getMemberText(i)).upperCased();
            const std::size_t split = text.view().rfind("::");
            members.push_back(split == std::string_view::npos
                                  ? text
                                  : vstring(text.view().substr(split + 2)).trimmed());
        }
        for (const vstring &member : members) {
            if (errorPending())
                break;
            (void)fetchFromDatabaseNamed(member, database, method);
            FetchErrHolder::instance().collect();
        }
    }
    if (errorPending() || (brought.empty() && !(word & 0x40)))
        return false;
    const CurrentWorkfileSwitch inside(&holding);
    // Series the record brought stay behind unless the members are taken.
    if (!(word & 0x20))
        for (series *s : brought)
            delete s;
    const vstring groupName = group->nameText();
    if (word & 0x40) {
        auto *definition = new group_spec(*group, 2);
        delete group;
        if (!definition->rename(groupName, true, true)) {
            delete definition;
            return false;
        }
    } else {
        delete group;
    }
    return !errorPending();
}

bool fetchFromDatabaseNamed(const vstring &name, const vstring &databaseText, int method)
{
    const vstring database = databaseText.isEmpty() ? vstring(defaultDatabaseText) : databaseText;
    const std::string_view pattern = name.view();
    // A name that is no database but a workfile: the object comes from that
    // workfile, converted to the current frequency, as a copy between
    // workfiles does.
    if (pattern.find_first_of("*?") == std::string_view::npos &&
        namesWorkfileNotDatabase(database)) {
        if (DirectSeriesFetch *direct = DirectSeriesFetch::active())
            direct->closeDatabases();
        std::unique_ptr<HelperWF> holding = makeHelperWorkfile(name, database, vstring());
        if (!holding)
            return false;
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), method, vstring());
        return !errorPending();
    }
    DirectSeriesFetch *direct = DirectSeriesFetch::active();
    if (pattern.find_first_of("*?") != std::string_view::npos) {
        // A pattern fetches every record whose name matches it.
        if (direct)
            direct->closeDatabases();
        DBIOSpecification stream(database, -1);
        const vstring matched = stream.findNamesMatching(name);
        if (matched.trimmed().isEmpty()) {
            if (!errorPending())
                setErrorWithText(errObjectNotFound, database.upperCased() + "::" + name, vstring());
            return false;
        }
        for (const vstring &each : wordsOf(matched))
            if (!fetchFromDatabaseNamed(each, database, method) ||
                fetchAnswerState() == fetchAnswerCancel)
                break;
        return !errorPending();
    }
    if (!databaseKnown(database)) {
        setErrorWithText(errObjectNotFound, database.upperCased() + "::" + name, vstring());
        return false;
    }
    showStatusMessage("Fetching " + name);
    std::unique_ptr<HelperWF> holding;
    const DirectSeriesFetch::Outcome outcome =
        direct ? direct->fetch(name, database, holding) : DirectSeriesFetch::Outcome::notTried;
    if (outcome == DirectSeriesFetch::Outcome::placed)
        return !errorPending();
    // What follows may open the database again (a group's members, the
    // general road): the short road's connection is given up first.
    if (direct && outcome != DirectSeriesFetch::Outcome::failed)
        direct->closeDatabases();
    if (outcome == DirectSeriesFetch::Outcome::notTried)
        holding = loadHelperWorkfileFromFile(name, database, vstring());
    if (!holding) {
        if (errorCode() == errObjectNotFound) {
            vstring shown = database;
            if (shown == defaultDatabaseText)
                shown = zolvinIni().defaultDatabaseEntry().alias;
            setErrorWithText(errObjectNotFound, shown.upperCased() + "::" + name, vstring());
        }
        return false;
    }
    if (!prepareHeldGroup(*holding, database, method, DBGrpStorageOption::flags()))
        return !errorPending();
    HelperWF::copyIntoCurrentWorkfile(std::move(holding), method, database);
    return !errorPending();
}

void fetchAlongSearchOrder(const vstring &name, int method)
{
    qzDBRegistry &registry = qzDBRegistry::instance();
    const int position = registry.defaultPosition();
    const bool hasDefault = !zolvinIni().defaultDatabaseEntry().path.isEmpty();
    bool tried = false;
    if (position == 0 && hasDefault) {
        tried = true;
        if (fetchFromDatabaseNamed(name, vstring(defaultDatabaseText), method) ||
            errorCode() != errObjectNotFound)
            return;
    }
    for (const vstring &alias : registry.searchList()) {
        (void)dropRecoverableError();
        tried = true;
        if (fetchFromDatabaseNamed(name, alias, method) || errorCode() != errObjectNotFound)
            return;
    }
    if (position == 1 && hasDefault) {
        (void)dropRecoverableError();
        tried = true;
        if (fetchFromDatabaseNamed(name, vstring(defaultDatabaseText), method) ||
            errorCode() != errObjectNotFound)
            return;
    }
    // A name no database was searched for is reported as not found as well.
    if (errorCode() == errObjectNotFound || !tried)
        setErrorWithText(errObjectNotFound, name, vstring("after database search"));
}

// A bare name as an individual file: its own extension, else ".DB" and the
// others in table order, letter case ignored.
void fetchFromDatabankFiles(const vstring &name, int method)
{
    vstring path = name;
    makeAbsolutePath(path);
    const vstring own = getFileExtension(path);
    std::string stem(path.view());
    if (!own.isEmpty())
        stem.erase(stem.size() - own.length());
    std::string found;
    bool exists = false;
    if (!own.isEmpty())
        exists = platform::findExistingPath(std::string(path.view()), found) &&
                 platform::isExistingFile(found);
    for (const char *extension : databankExtensions) {
        if (exists)
            break;
        const std::string candidate = stem + extension;
        exists = platform::findExistingPath(candidate, found) && platform::isExistingFile(found);
    }
    if (!exists) {
        setErrorWithText(errPathNotFound, vstring(), "- " + vstring(std::string_view(stem)));
        return;
    }
    (void)fetchIndividualFile(vstring(std::string_view(found)), method);
}

} // namespace

bool fetchIndividualFile(const vstring &path, int method)
{
    if (errorPending())
        return false;
    std::string found;
    if (!platform::findExistingPath(std::string(path.view()), found) ||
        !platform::isExistingFile(found)) {
        setErrorWithText(errPathNotFound, vstring(), "- " + path);
        return false;
    }
    // Temporaries a killed STORE left beside the file go at its next fetch too.
    platform::removeStaleTemporaries(found);
    const vstring file{std::string_view(found)};
    std::unique_ptr<HelperWF> holding =
        getFileExtension(file).upperCased() == ".DB"
            ? loadHelperFromDBTextFile(file)
            : loadHelperWorkfileFromFile(file, vstring(), vstring());
    if (!holding)
        return false;
    // An individual file holds the whole group: both are taken.
    if (!prepareHeldGroup(*holding, vstring(), method, 0x61))
        return !errorPending();
    HelperWF::copyIntoCurrentWorkfile(std::move(holding), method, vstring());
    return !errorPending();
}

void fetchObjectList(const vstring &names, int method, const vstring &database, int startAnswer,
                     bool search)
{
    const std::vector<vstring> words = wordsOf(names);
    fetchObjectNames(words, method, database, startAnswer, search);
}

void fetchObjectNames(std::span<const vstring> names, int method, const vstring &database,
                      int startAnswer, bool search)
{
    fetchAnswerState() = startAnswer;
    knownDatabases().clear();
    FetchErrHolder &holder = FetchErrHolder::instance();
    holder.begin();
    for (const vstring &word : names) {
        if (errorPending() || fetchAnswerState() == fetchAnswerCancel)
            break;
        std::string text(word.view());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        // The database before "::" keeps its letter case (a path); the name follows the name rules.
        const std::size_t split = text.find("::");
        vstring part;
        vstring name = vstring(std::string_view(text)).upperCased();
        if (split != std::string::npos) {
            part = vstring(std::string_view(text).substr(0, split)).trimmed();
            name = vstring(std::string_view(text).substr(split + 2)).upperCased().trimmed();
        }
        const vstring db = part.isEmpty() ? database : part;
        // "::NAME" without an explicit database searches; a database turns the search off.
        const bool searching =
            db.isEmpty() && ((split != std::string_view::npos && part.isEmpty()) || search);
        if (!db.isEmpty())
            (void)fetchFromDatabaseNamed(name, db, method);
        else if (searching)
            fetchAlongSearchOrder(name, method);
        else
            fetchFromDatabankFiles(name, method);
        holder.collect();
    }
    fetchAnswerState() = fetchAnswerAsk;
    knownDatabases().clear();
    showStatusMessage(vstring());
    holder.report();
}

// --- Commands -------------------------------------------------------------------------

namespace {

char groupLetter(const CommandInterpreter &interpreter)
{
    const vstring letter = interpreter.getOptionValue('G');
    return letter.isEmpty() ? '\0' : letter.view()[0];
}

// The database of D=, or the default database's marker when the settings
// name one; empty with option I.
vstring databaseOption(const CommandInterpreter &interpreter)
{
    if (interpreter.hasOption("I"))
        return {};
    // The database as typed: a path keeps its letter case.
    vstring given;
    for (int i = 0; i < optionSlotCount && given.isEmpty(); ++i) {
        const std::string_view item = interpreter.options[i].view();
        const std::string_view raw = interpreter.rawOptions[i].view();
        if (item.starts_with("D=") && raw.size() == item.size())
            given = vstring(raw.substr(2)).trimmed();
    }
    if (!given.isEmpty()) {
        const DBSpec *entry = qzDBRegistry::instance().resolveDatabaseSpec(
            given, std::span(interpreter.rawOptions, 6));
        if (!entry)
            return given;
        return entry->alias.isEmpty() ? entry->path : entry->alias;
    }
    if (!zolvinIni().defaultDatabaseEntry().path.isEmpty())
        return vstring(defaultDatabaseText);
    return {};
}

void storeCommand(CommandInterpreter &interpreter, int)
{
    if (!currentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return;
    }
    const bool individual = interpreter.hasOption("I");
    const DBGrpStorageOption scope(1, groupLetter(interpreter), individual ? 1 : 0);
    // Each database is opened once for the whole command.
    const platform::DatabaseConnectionScope connections;
    const bool single = interpreter.hasOption("2")   ? false
                        : interpreter.hasOption("1") ? true
                                                     : (zolvinIni().dbStorageOptions & 0x100) != 0;
    int answer = interpreter.hasOption("O") ? fetchAnswerOverwriteAll : fetchAnswerMerge;
    vstring names = interpreter.argumentsWithDatabasesAsTyped();
    vstring database = databaseOption(interpreter);
    // The answer of the store dialog for the objects still to come.
    int dialogAnswer =
        programRuns() || dialogsCannotAsk() ? fetchAnswerOverwriteAll : fetchAnswerAsk;
    if (names.trimmed().isEmpty()) {
        if (interpreter.contextObject) {
            names = interpreter.contextObject->nameText();
        } else if (programRuns() || dialogsCannotAsk()) {
            setErrorCode(errBatchMode);
            return;
        } else {
            // Nothing named: the dialog asks where and what.
            bool search = false;
            vstring chosen;
            const int button =
                runStoreFetchDialog(chosen, database, search, 1, vstring(), nullptr, false);
            if (errorPending())
                return;
            if (button == fetchAnswerCancel || chosen.trimmed().isEmpty()) {
                if (button == fetchAnswerCancel)
                    setErrorCode(errSilent);
                return;
            }
            // The place and the names are chosen: no object asks again.
            names = unquotedWords(chosen);
            dialogAnswer = fetchAnswerOverwriteAll;
        }
    }
    for (const vstring &word : wordsOf(names)) {
        if (errorPending() || answer == fetchAnswerCancel)
            break;
        vstring name;
        vstring db;
        vstring base;
        const bool scoped = splitStoreTarget(word, name, db, base);
        const bool bare = !scoped && word.view().find('/') == std::string_view::npos;
        if (scoped && db.isEmpty())
            db = vstring(defaultDatabaseText);
        if (bare)
            db = database;
        const vstring pattern = vstring(scoped || bare ? base : baseNameOf(word)).upperCased();
        objectList matched(20, false);
        matched.collectObjectsByNames(pattern, 0, false, true);
        if (errorPending())
            break;
        std::string folder;
        if (!scoped && !db.isEmpty())
            folder.clear();
        else if (!scoped) {
            const std::string full(name.view());
            folder = full.substr(0, full.find_last_of('/') + 1);
        }
        for (int i = 0; i < matched.count() && !errorPending(); ++i) {
            object *obj = matched.at(i);
            // The workfile's internal objects ("&&Const") are no part of
            // what it keeps: a pattern stores what a SAVE would.
            if (!obj->isPersistent())
                continue;
            const vstring objectName = obj->nameText();
            vstring target = !db.isEmpty() ? db + "::" + objectName
                                           : vstring(std::string_view(folder)) + objectName;
            // A group's storage prompt comes before the question of where it goes.
            if (obj->typeCode() == typeGroup) {
                (void)DBGrpStorageOption::flags();
                if (errorPending())
                    break;
            }
            if (dialogAnswer != fetchAnswerOverwriteAll) {
                // Where this object goes, asked for each until Yes to All.
                vstring chosen;
                vstring chosenDatabase = db;
                bool search = false;
                dialogAnswer =
                    runStoreFetchDialog(chosen, chosenDatabase, search, 1, objectName, obj, false);
                if (errorPending() || dialogAnswer == fetchAnswerCancel) {
                    answer = fetchAnswerCancel;
                    break;
                }
                if (dialogAnswer == platform::buttonNo || chosen.trimmed().isEmpty())
                    continue;
                const vstring given = unquotedWords(chosen).trimmed();
                target = given.view().find('/') != std::string_view::npos
                             ? given
                             : chosenDatabase + "::" + given;
            }
            showStatusMessage("Storing " + objectName);
            answer = storeObjectInDatabase(*obj, target, answer, single);
            showStatusMessage(vstring());
            if (answer != fetchAnswerCancel && answer != fetchAnswerOverwriteAll &&
                answer != fetchAnswerMergeAll)
                answer = fetchAnswerMerge;
        }
    }
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
}

void fetchRun(CommandInterpreter &interpreter, const vstring &names, int startAnswer)
{
    const bool individual = interpreter.hasOption("I");
    const DBGrpStorageOption scope(0, groupLetter(interpreter), individual ? 1 : 0);
    const platform::DatabaseConnectionScope connections;
    // Records of one range are read into one holding workfile in turn.
    const HoldingWorkfileReuse holdings;
    // Series records of the workfile's frequency go the short road.
    const DirectSeriesFetch direct;
    vstring database = databaseOption(interpreter);
    bool search = interpreter.hasOption("D");
    vstring chosen = names;
    if (names.trimmed().isEmpty() && (programRuns() || dialogsCannotAsk())) {
        setErrorCode(errBatchMode);
        return;
    }
    if (!programRuns() && !dialogsCannotAsk() &&
        (names.trimmed().isEmpty() ||
         (startAnswer != fetchAnswerUpdate && interpreter.hasOption("?")) ||
         startAnswer == fetchAnswerUpdate)) {
        const int button = runStoreFetchDialog(chosen, database, search, 0, names, nullptr, false);
        if (errorPending())
            return;
        if (button == fetchAnswerCancel && names.trimmed().isEmpty())
            setErrorCode(errSilent);
        if (chosen.trimmed().isEmpty())
            return;
    }
    const int method = interpreter.getConversionOption();
    if (errorPending())
        return;
    fetchObjectList(chosen, method, search ? vstring() : database, startAnswer, search);
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
}

void fetchCommand(CommandInterpreter &interpreter, int)
{
    if (!currentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return;
    }
    fetchRun(interpreter, interpreter.argumentsWithDatabasesAsTyped(), fetchAnswerAsk);
}

void updateCommand(CommandInterpreter &interpreter, int)
{
    if (!currentWorkfile() || errorPending())
        return;
    objectList objects(20, false);
    vstring words(interpreter.arguments.text());
    if (words.trimmed().isEmpty() && interpreter.contextObject)
        words = interpreter.contextObject->nameText();
    objects.collectObjectsByNames(words, 0, false, true);
    if (errorPending())
        return;
    vstring names;
    std::vector<vstring> groups;
    for (int i = 0; i < objects.count(); ++i) {
        object *obj = objects.at(i);
        names += obj->nameText() + " ";
        if (auto *group = dynamic_cast<series_list *>(obj)) {
            groups.push_back(obj->nameText());
            for (int m = 0; m < group->count(); ++m)
                if (auto *member = dynamic_cast<series *>(group->getMember(m));
                    member && member->header().name[0] != '\0')
                    names += vstring(member->header().name) + " ";
        }
    }
    fetchRun(interpreter, names, fetchAnswerUpdate);
    for (const vstring &name : groups)
        if (auto *group = dynamic_cast<nobject *>(currentWorkfile()->findObject(name, 0, false)))
            group->markModified();
}

} // namespace

void storeObjectNames(std::span<const vstring> names)
{
    if (!currentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return;
    }
    const DBGrpStorageOption scope(1, 0, 0);
    const platform::DatabaseConnectionScope connections;
    const bool single = (zolvinIni().dbStorageOptions & 0x100) != 0;
    const vstring database = zolvinIni().defaultDatabaseEntry().path.isEmpty()
                                 ? vstring()
                                 : vstring(defaultDatabaseText);
    int answer = fetchAnswerMerge;
    for (const vstring &name : names) {
        if (errorPending() || answer == fetchAnswerCancel)
            break;
        object *obj = currentWorkfile()->findObject(name.upperCased(), 0, true);
        if (!obj)
            break;
        const vstring objectName = obj->nameText();
        const vstring target = database.isEmpty() ? objectName : database + "::" + objectName;
        showStatusMessage("Storing " + objectName);
        answer = storeObjectInDatabase(*obj, target, answer, single);
        showStatusMessage(vstring());
        if (answer != fetchAnswerCancel && answer != fetchAnswerOverwriteAll &&
            answer != fetchAnswerMergeAll)
            answer = fetchAnswerMerge;
    }
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
}

void fetchObjectNamesAsCommand(std::span<const vstring> names)
{
    if (!currentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return;
    }
    const DBGrpStorageOption scope(0, 0, 0);
    const platform::DatabaseConnectionScope connections;
    const HoldingWorkfileReuse holdings;
    const DirectSeriesFetch direct;
    const vstring database = zolvinIni().defaultDatabaseEntry().path.isEmpty()
                                 ? vstring()
                                 : vstring(defaultDatabaseText);
    fetchObjectNames(names, 0, database, fetchAnswerAsk, false);
    qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
}

bool namesWorkfileNotDatabase(const vstring &database)
{
    if (database == defaultDatabaseText || databaseRegistry().isRegisteredAlias(database))
        return false;
    const DBIOSpecification probe(database, -1);
    if (!probe.entry().path.isEmpty() && platform::isExistingFile(probe.entry().path.view()))
        return false;
    if (openWorkfiles().findByName(database))
        return true;
    vstring path = database;
    completeFileName(path, vstring(".zf1"));
    return !errorPending() && platform::isExistingFile(path.view());
}

void installStoreFetchCommands()
{
    installCommandHandler(CommandHandlerId::store, storeCommand);
    installCommandHandler(CommandHandlerId::fetch, fetchCommand);
    installCommandHandler(CommandHandlerId::update, updateCommand);
}

} // namespace zolvin
