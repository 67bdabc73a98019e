// db_io_specification.cpp: the record stream of a database, the opening of databases with their
// alias maps, and the mapping of the library's errors.
#include "database/db_io_specification.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/nobject.h"
#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/alias_maps.h"
#include "database/db_registry.h"
#include "platform/dbase/database_library.h"

#include <string>

namespace zolvin {

namespace {

constexpr int openTimeout = 3000;

platform::DatabaseLibrary &library()
{
    return platform::databaseLibrary();
}

vstring fromStd(const std::string &text)
{
    return vstring(std::string_view(text));
}

// The text between the first two single quotes of a message; empty when none.
std::string quotedName(const std::string &message)
{
    const std::size_t open = message.find('\'');
    if (open == std::string::npos)
        return {};
    const std::size_t close = message.find('\'', open + 1);
    if (close == std::string::npos)
        return {};
    return message.substr(open + 1, close - open - 1);
}

// The record's query columns as the object and the current sample give them.
platform::RecordColumns columnsOf(nobject &obj)
{
    platform::RecordColumns columns;
    std::string type = typeNameOf(obj).toStdString();
    for (char &c : type)
        c = asciiLower(c);
    columns.type = type;
    columns.description = obj.labelField(0).toStdString();
    columns.label = obj.descriptionText().toStdString();
    columns.lastUpdate = obj.labelField(50).toStdString();
    const int code = obj.typeCode();
    if (code != typeSeries && code != typeGroup)
        return columns;
    columns.isGenerated = obj.dependency() != nullptr ? 1 : 0;
    sample *current = sampleContext().currentSample();
    if (!current || current->frequency == freqNone)
        return columns;
    columns.freq = frequencyName(current->frequency);
    columns.start = current->obsToText(current->first(), 0, 0, 0).toStdString();
    columns.end = current->obsToText(current->last(), 0, 0, 0).toStdString();
    columns.obs = static_cast<std::int64_t>(current->last()) - current->first() + 1;
    return columns;
}

} // namespace

int &linkCacheFull()
{
    static int full = 0;
    return full;
}

DBIOSpecification::DBIOSpecification(int size) : blobSize_(size) {}

DBIOSpecification::DBIOSpecification(const vstring &databaseName, int size)
    : DBIOSpecification(databaseName, std::span<const vstring>(), size)
{
}

DBIOSpecification::DBIOSpecification(const vstring &databaseName, std::span<const vstring> options,
                                     int size)
    : blobSize_(size)
{
    if (const DBSpec *found = qzDBRegistry::instance().resolveDatabaseSpec(databaseName, options))
        assignSpec(*found, size);
}

DBIOSpecification::~DBIOSpecification()
{
    if (handle_ >= 0 && !held_) {
        // A stream dropped while a record is being written keeps the old record.
        (void)library().close_database(handle_);
        library().clear_error();
    }
}

void DBIOSpecification::assignSpec(const DBSpec &entry, int size)
{
    DBSpec::assign(entry, entry_);
    entry_.temporaryFlag = entry.temporaryFlag;
    handle_ = -1;
    aliasMap_ = nullptr;
    blobOpen_ = 0;
    held_ = 0;
    linkType_ = -1;
    blobSize_ = size;
    fileName_ = entry_.path;
}

int DBIOSpecification::openDatabase(bool write)
{
    if (errorPending())
        return -1;
    if (handle_ >= 0)
        return handle_;
    qzDBRegistry &registry = qzDBRegistry::instance();
    dbInitializer *node = registry.findAliasMap(entry_.path, entry_.server);
    if (node) {
        if (entry_.user.isEmpty())
            entry_.user = node->entry.user;
        if (equalsIgnoringCase(entry_.user.view(), node->entry.user.view()) &&
            entry_.password.isEmpty())
            entry_.password = node->entry.password;
        aliasMap_ = node;
    }
    int result = 0;
    for (;;) {
        result = library().open_database_ex(
            handle_, entry_.format, entry_.path.toStdString(), 0, write ? 1 : 0, openTimeout,
            entry_.server.toStdString(), entry_.user.toStdString(), entry_.password.toStdString());
        if (result != platform::dbErrorLoginNeeded && result != platform::dbErrorPasswordNeeded)
            break;
        library().clear_error();
        if (askDatabaseLogin(entry_, result == platform::dbErrorPasswordNeeded) != 1) {
            setErrorCode(errSilent);
            handle_ = -1;
            return -1;
        }
    }
    if (result != 0) {
        handle_ = -1;
        (void)checkLibraryError();
    } else if (!node) {
        node = registry.loadAliasMap(entry_, aliasMapKey(entry_.path, entry_.format));
        aliasMap_ = node;
    }
    // The node remembers this open's user and password for the next one.
    if (node) {
        const vstring user = entry_.user;
        const vstring password = entry_.password;
        DBSpec::assign(entry_, node->entry);
        node->entry.user = user;
        node->entry.password = password;
    }
    if (handle_ < 0)
        return -1;
    int format = entry_.format;
    if (library().get_format_type(handle_, format) != 0 && !checkLibraryError())
        return -1;
    linkType_ = -1;
    if (format == 1) {
        int linkType = 0;
        if (library().get_link_type(handle_, linkType) != 0 && !checkLibraryError())
            return -1;
        linkType_ = linkType;
    }
    return handle_;
}

vstring DBIOSpecification::recordName() const
{
    vstring name = objectName_;
    translateObjectName(*this, name);
    return name;
}

bool DBIOSpecification::openForReading(bool binary)
{
    if (errorPending())
        return false;
    if (openDatabase(false) < 0)
        return false;
    int size = 0;
    if (library().open_blob_by_name(handle_, recordName().toStdString(), 0, 0, size) != 0) {
        (void)checkLibraryError();
        close();
        return false;
    }
    blobSize_ = size;
    blobOpen_ = 1;
    blobWriting_ = false;
    std::string type;
    if (library().get_read_record_type(handle_, type) != 0)
        library().clear_error();
    setRecordTypeWord(std::move(type));
    return true;
}

bool DBIOSpecification::openForUpdate(bool create, bool binary, bool allowExisting)
{
    if (errorPending())
        return false;
    if (openDatabase(true) < 0)
        return false;
    int size = static_cast<int>(blobSize_);
    const bool replacing = allowExisting && replace_;
    const int mode = replacing ? 2 : 1;
    if (library().open_blob_by_name(handle_, recordName().toStdString(), mode, 1, size) != 0) {
        (void)checkLibraryError();
        close();
        return false;
    }
    blobOpen_ = 1;
    blobWriting_ = true;
    return true;
}

void DBIOSpecification::write(const void *bytes, std::int64_t count)
{
    if (errorPending() || !blobOpen_)
        return;
    if (library().write_blob(handle_, bytes, count) != 0)
        (void)checkLibraryError();
}

std::int64_t DBIOSpecification::read(void *bytes, std::int64_t count)
{
    if (errorPending() || !blobOpen_)
        return 0;
    std::int64_t got = 0;
    if (library().read_blob(handle_, bytes, count, got) != 0) {
        (void)checkLibraryError();
        return 0;
    }
    return got;
}

void DBIOSpecification::seekForWriting(std::int64_t offset, int origin)
{
    if (errorPending() || !blobOpen_)
        return;
    const int whence = origin == 1 ? 1 : origin == 2 ? 2 : 0;
    if (library().seek_blob(handle_, offset, whence) != 0)
        (void)checkLibraryError();
}

void DBIOSpecification::seekForReading(std::int64_t offset, int origin)
{
    seekForWriting(offset, origin);
}

std::int64_t DBIOSpecification::seekEnd()
{
    if (errorPending() || !blobOpen_)
        return 0;
    std::int64_t offset = 0;
    if (library().seek_blob(handle_, 0, 2) != 0 || library().tell_blob(handle_, offset) != 0) {
        (void)checkLibraryError();
        return 0;
    }
    return offset;
}

int DBIOSpecification::close()
{
    const bool wrote = handle_ >= 0 && blobOpen_ && blobWriting_;
    if (handle_ >= 0 && blobOpen_) {
        // With an error pending a written record is dropped: closing the
        // database without storing it keeps the record as it was.
        if (!blobWriting_ || !errorPending())
            if (library().close_blob(handle_) != 0)
                (void)checkLibraryError();
    }
    blobOpen_ = 0;
    blobWriting_ = false;
    if (handle_ >= 0 && !held_) {
        if (!errorPending()) {
            if (linkCacheFull())
                pruneCache();
            // The record-file figures are taken after a write only.
            if (wrote &&
                library().get_record_file_stats(handle_, recordCount_, pages_, freePages_) != 0) {
                recordCount_ = -1;
                library().clear_error();
            }
        }
        (void)library().close_database(handle_);
        handle_ = -1;
    }
    if (linkCacheFull())
        pruneCache();
    return 0;
}

void DBIOSpecification::pruneCache()
{
    linkCacheFull() = 0;
    if (handle_ < 0)
        return;
    // No dialog exists: a program keeps 67 percent, and so does the terminal.
    const int kept = 67;
    if (library().prune_database(handle_, kept) != 0)
        library().clear_error();
}

void DBIOSpecification::setOwner(nobject *object)
{
    if (objectName_.isEmpty() && object) {
        vstring upper;
        upper.assignUpperCase(object->name());
        objectName_ = upper;
    }
    nameText_ = "name=\"" + objectName_ + "\"";
}

void DBIOSpecification::finish(nobject *object)
{
    if (errorPending() || !object || !blobOpen_ || !blobWriting_)
        return;
    if (library().set_blob_columns(handle_, columnsOf(*object)) != 0)
        (void)checkLibraryError();
}

vstring DBIOSpecification::displayName() const
{
    return entry_.path;
}

vstring DBIOSpecification::fileName() const
{
    return entry_.path;
}

void DBIOSpecification::setFileName(const vstring &name)
{
    vstring upper;
    upper.assignUpperCase(name.text());
    objectName_ = upper;
    baseName_ = upper;
    setOwner(nullptr);
}

std::unique_ptr<IOSpecification> DBIOSpecification::clone() const
{
    auto copy = std::make_unique<DBIOSpecification>(-1);
    copy->assignSpec(entry_, -1);
    copy->objectName_ = objectName_;
    copy->nameText_ = nameText_;
    copy->linkType_ = linkType_;
    copy->aliasMap_ = aliasMap_;
    return copy;
}

bool DBIOSpecification::sameDatabase(const DBIOSpecification &other) const
{
    return equalsIgnoringCase(entry_.path.view(), other.entry_.path.view()) &&
           equalsIgnoringCase(entry_.server.view(), other.entry_.server.view());
}

bool DBIOSpecification::checkLibraryError()
{
    const int number = library().get_errno();
    lastError_ = number;
    if (number == 0)
        return true;
    const std::string message = library().get_errmsg();
    library().clear_error();
    const vstring text = fromStd(message);
    switch (number) {
    case platform::dbErrorNoFile:
        setErrorWithText(errDatabaseNotFound, vstring(),
                         message.starts_with("file '") ? " The DB " + text : text);
        return false;
    case platform::dbErrorExists:
        setErrorWithText(errAlreadyExists, fromStd(asciiUpperCopy(quotedName(message))), vstring());
        return false;
    case platform::dbErrorIllegalName:
        setErrorWithText(errIllegalDatabaseName, fromStd(quotedName(message)), vstring());
        return false;
    case platform::dbErrorNoRecord: {
        vstring database = entry_.alias;
        if (database.isEmpty())
            database = qzDBRegistry::instance().resolveDatabaseName(entry_.path);
        setErrorWithText(
            errObjectNotFound,
            fromStd(asciiUpperCopy(database.toStdString() + "::" + quotedName(message))),
            vstring());
        return false;
    }
    case platform::dbErrorRecordExists:
        setErrorWithText(errObjectAlreadyExists, vstring(), "in " + entry_.path);
        return false;
    case platform::dbErrorDamagedRecord:
        // The record the message names (the short road reads records on a
        // stream of the database that names none).
        setErrorWithText(errNotDatabankFile, fromStd(asciiUpperCopy(quotedName(message))),
                         "- " + text);
        return false;
    case platform::dbErrorCacheFull:
        linkCacheFull() = 1;
        return true;
    default:
        setErrorWithText(errDatabase, vstring(), text);
        return false;
    }
}

vstring DBIOSpecification::findNamesMatching(const vstring &pattern)
{
    if (errorPending())
        return {};
    const bool wasOpen = handle_ >= 0;
    if (!wasOpen && openDatabase(false) < 0)
        return {};
    std::string lower(pattern.view());
    for (char &c : lower)
        c = asciiLower(c);
    platform::RecordCondition condition;
    condition.clauses.push_back(
        {platform::RecordField::name, platform::RecordClause::Kind::matches, lower});
    std::string names;
    if (library().select_record_by_search(handle_, {platform::RecordField::name}, condition,
                                          platform::RecordField::name, false) != 0) {
        library().clear_error();
        close();
        return {};
    }
    for (;;) {
        int count = 0;
        std::string row;
        if (library().read_record(handle_, count, row, ',') != 0) {
            (void)checkLibraryError();
            break;
        }
        if (count == 0)
            break;
        names += row + " ";
    }
    close();
    return fromStd(names);
}

DatabaseWriteTransaction::DatabaseWriteTransaction(const vstring &databaseName)
    : spec_(databaseName, -1)
{
    if (errorPending())
        return;
    if (spec_.entry().path.isEmpty()) {
        setErrorWithText(errObjectNotFound, databaseName, vstring());
        return;
    }
    if (library().begin_write_transaction(spec_.entry().path.toStdString()) != 0) {
        (void)spec_.checkLibraryError();
        return;
    }
    begun_ = true;
}

DatabaseWriteTransaction::~DatabaseWriteTransaction()
{
    if (!begun_)
        return;
    (void)library().end_write_transaction(spec_.entry().path.toStdString(), false);
    library().clear_error();
}

bool DatabaseWriteTransaction::commit()
{
    if (!begun_)
        return false;
    begun_ = false;
    if (library().end_write_transaction(spec_.entry().path.toStdString(), true) != 0)
        return spec_.checkLibraryError();
    return true;
}

} // namespace zolvin
