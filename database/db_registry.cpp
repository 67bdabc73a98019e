// db_registry.cpp: the database registry, its file, and the resolution of database names.
#include "database/db_registry.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/database_object.h"
#include "database/db_spec_dialog.h"
#include "platform/dbase/database_library.h"
#include "platform/fs/paths.h"
#include "platform/fs/text_file.h"
#include "workfile/store/file_names.h"

#include <algorithm>
#include <string>

namespace zolvin {

namespace {

constexpr const char *registryFileName = "qzDB.ini";
// Callers use this alias for the default database. lookupDatabaseSpec turns it into the entry of
// the settings, unless an entry bears the alias itself.
constexpr const char *defaultDatabaseAlias = "_DEF_DB_";

// The name without a trailing "::".
vstring withoutLinkMark(const vstring &name)
{
    // "MACRO::" and "MACRO" name the same database. Only one mark is removed.
    const std::string_view text = name.view();
    if (text.ends_with("::"))
        return vstring(text.substr(0, text.size() - 2));
    return name;
}

// Aliases are compared without regard to case here. findByPath compares paths with == instead, so
// the spelling completeDatabasePath gives a path matters there.
bool sameText(const vstring &a, const vstring &b)
{
    return equalsIgnoringCase(a.view(), b.view());
}

// The integer after the "=" of a setting line, clamped; 0 when none.
int settingValue(const std::string &line, int highest)
{
    // The line must hold a "=", which load makes sure of by calling isSettingLine first. A value
    // that is no number reads as 0, and "SEARCH=7" with a highest value of 1 gives 1.
    const std::size_t equals = line.find('=');
    const int value = std::atoi(line.c_str() + equals + 1);
    return std::clamp(value, 0, highest);
}

// Whether a line is the setting: its text before "=" is the word.
bool isSettingLine(const std::string &line, std::string_view word)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    // The word must match as a whole, with spaces around it ignored: " Search = 1" is the search
    // setting, "SEARCH2=1" is not.
    std::string_view before(line.data(), equals);
    while (!before.empty() && before.back() == ' ')
        before.remove_suffix(1);
    while (!before.empty() && before.front() == ' ')
        before.remove_prefix(1);
    return equalsIgnoringCase(before, word);
}

// The file's base name without an extension of up to three characters.
vstring aliasBase(const vstring &text)
{
    std::string_view base = text.view();
    if (const std::size_t slash = base.find_last_of("/\\"); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    // The 4 counts the dot and up to three characters. "data/sales.db" gives "SALES", while
    // "sales.backup" keeps its ending because seven characters remain from the dot on.
    if (const std::size_t dot = base.find_last_of('.');
        dot != std::string_view::npos && base.size() - dot <= 4)
        base = base.substr(0, dot);
    return vstring(base).upperCased();
}

} // namespace

namespace {

// The library's short name and extension of a format; false (both empty) for
// a format it does not know.
bool formatAttributes(int format, std::string &shortName, std::string &extension)
{
    int kind = 0;
    if (platform::databaseLibrary().get_format_attributes(format, shortName, extension, kind) !=
        0) {
        // An unknown format is an ordinary answer here, so the library's error is cleared and does
        // not turn up in a later, unrelated call.
        platform::databaseLibrary().clear_error();
        shortName.clear();
        extension.clear();
        return false;
    }
    return true;
}

} // namespace

vstring formatExtension(int format)
{
    std::string shortName;
    std::string extension;
    (void)formatAttributes(format, shortName, extension);
    return vstring(std::string_view(extension));
}

std::string formatShortName(int format)
{
    std::string shortName;
    std::string extension;
    (void)formatAttributes(format, shortName, extension);
    return shortName;
}

void completeDatabasePath(vstring &path, int format)
{
    // Formats of kind 1 are not kept in a file, so their path is left exactly as given.
    if (path.isEmpty() || databaseFormatKind(format) == 1)
        return;
    // A name whose last part is a folder ("." or "..", or a trailing
    // separator) names no database file: completed, it would name one
    // beside the folder, in its parent.
    const std::string_view typed = path.view();
    const std::size_t lastSlash = typed.find_last_of("/\\");
    const std::string_view last =
        lastSlash == std::string_view::npos ? typed : typed.substr(lastSlash + 1);
    // "data/" leaves an empty last part. The error stays pending and the path is unchanged, so
    // callers have to test errorPending.
    if (last.empty() || last == "." || last == "..") {
        setErrorWithText(errUnableToOpenFile, vstring(), path + ": a folder, not a database file");
        return;
    }
    vstring extension = vstring(asciiLowerCopy(formatExtension(format).view()));
    // A format 2 path that already has an extension keeps it; for the other file formats the
    // library's own extension is required.
    if (format == 2 && !getFileExtension(path).isEmpty())
        extension.clear();
    makeAbsolutePath(path);
    // The end of the path is compared without regard to case, so a name already carrying the
    // extension in capitals does not get it twice. The max keeps the start at 0 when the path is
    // shorter than the extension.
    if (!extension.isEmpty() && !equalsIgnoringCase(path.view().substr(std::max<int>(
                                                        0, path.length() - extension.length())),
                                                    extension.view()))
        path += extension;
    // The name as typed, the extension added in lower case; an existing file
    // under another letter case in that folder is the one named.
    std::string found;
    // Taking the spelling found on disk lets two ways of typing one file lead to the same path,
    // which the comparison in findByPath needs.
    if (platform::findExistingPath(path.view(), found) && platform::isExistingFile(found))
        path = vstring(std::string_view(found));
}

vstring aliasMapKey(const vstring &path, int format)
{
    vstring key = path;
    if (format == 1) {
        const std::string_view text = key.view();
        const std::size_t slash = text.find_last_of("/\\");
        const std::size_t dot = text.find_last_of('.');
        // A dot counts only after the last separator: "/a.b/data.db" becomes "/a.b/data", while
        // "/a.b/data" keeps its folder's dot.
        if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
            key = vstring(text.substr(0, dot));
    } else if (format == 2 && key.findChar('.') == 0) {
        key += ".";
    }
    return vstring(asciiLowerCopy(key.view()));
}

qzDBRegistry::~qzDBRegistry()
{
    // The registry owns the library handle of each alias map that loadAliasMap put in the list,
    // and releases them here.
    for (const dbInitializer &node : aliasMaps_)
        (void)platform::databaseLibrary().alias_map_destroy(node.map);
}

qzDBRegistry &qzDBRegistry::instance()
{
    static qzDBRegistry registry;
    // The load is tried on every access, not just the first, because the settings may not have
    // named a folder yet when the registry is created.
    registry.ensureLoaded();
    return registry;
}

vstring qzDBRegistry::folder() const
{
    // A folder set on the registry itself takes precedence over that of the settings.
    return folder_.isEmpty() ? zolvinIni().dbIniPath : folder_;
}

void qzDBRegistry::ensureLoaded()
{
    // The settings name the folder once they are read; until then nothing loads.
    if (loaded_ || folder().isEmpty())
        return;
    load(folder());
}

void qzDBRegistry::setSearch(int search, int defaultPosition)
{
    search_ = std::clamp(search, 0, 1);
    defaultPosition_ = std::clamp(defaultPosition, 0, 2);
}

void qzDBRegistry::load(const vstring &folder)
{
    // Set before the file is read, so a missing or unreadable file leaves an empty registry with
    // the default settings, and ensureLoaded does not try again.
    loaded_ = true;
    // This destroys the registered entries: a DBSpec pointer obtained from them earlier must not
    // be used after a load. The temporary entries are untouched.
    entries_.clear();
    search_ = 0;
    defaultPosition_ = 2;
    std::string text;
    std::string failure;
    const std::string path = folder.toStdString() + "/" + registryFileName;
    if (folder.isEmpty() ||
        platform::readTextFile(path, text, failure) != platform::TextReadKind::read)
        return;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a line break still counts as a line.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // A line is a setting only when it is one: a file without the two
        // setting lines keeps every entry.
        if (isSettingLine(line, "SEARCH")) {
            search_ = settingValue(line, 1);
            continue;
        }
        if (isSettingLine(line, "DEFDB")) {
            defaultPosition_ = settingValue(line, 2);
            continue;
        }
        auto entry = std::make_unique<DBSpec>();
        DBSpec::fromText(*entry, vstring(std::string_view(line)), zolvinIni().currentFolder);
        // Only a line giving neither a path nor an alias is dropped.
        if (entry->path.isEmpty() && entry->alias.isEmpty())
            continue;
        entry->alias = entry->alias.upperCased();
        entries_.push_back(std::move(entry));
    }
}

vstring qzDBRegistry::fileText() const
{
    // load reads the setting words without regard to case, so these spellings are recognised
    // again. The entries follow in their list order, which is how moveToTop lasts beyond a save.
    std::string text = "Search=" + std::to_string(search_) + "\n";
    text += "DefDB=" + std::to_string(defaultPosition_) + "\n";
    for (const auto &entry : entries_)
        text += DBSpec::toText(*entry).toStdString() + "\n";
    return vstring(std::string_view(text));
}

bool qzDBRegistry::save(const vstring &folder) const
{
    // With an error pending nothing is written, and the file on disk stays as it was.
    if (errorPending())
        return false;
    const std::string path = folder.toStdString() + "/" + registryFileName;
    std::string failure;
    if (!platform::saveTextAtomically(path, fileText().view(), failure)) {
        setErrorWithText(errDatabase, vstring(), vstring(std::string_view(failure)));
        return false;
    }
    return true;
}

std::vector<vstring> qzDBRegistry::searchList() const
{
    std::vector<vstring> list;
    for (const auto &entry : entries_)
        if (entry->searchFlag)
            list.push_back(entry->alias);
    return list;
}

const DBSpec *qzDBRegistry::findByAlias(const vstring &name) const
{
    // Registered entries come before temporary ones, and the first match wins. An entry with an
    // empty alias is never found, which replaceEntry relies on when it clears the entry it is
    // replacing.
    for (const auto *list : {&entries_, &temporary_})
        for (const auto &entry : *list)
            if (!entry->alias.isEmpty() && sameText(entry->alias, name))
                return entry.get();
    return nullptr;
}

const DBSpec *qzDBRegistry::findByPath(const vstring &name) const
{
    vstring absolute = name;
    {
        // Making the name absolute may fail, and this is only a lookup: the block is there to keep
        // such a failure from showing up as the caller's error.
        const GlobalErrorHolder keep;
        makeAbsolutePath(absolute);
        (void)dropRecoverableError();
    }
    // The name is tried both as given and in absolute form, so a relative name finds an entry
    // stored with its full path.
    for (const auto *list : {&entries_, &temporary_})
        for (const auto &entry : *list)
            if (!entry->path.isEmpty() && (entry->path == name || entry->path == absolute))
                return entry.get();
    return nullptr;
}

const DBSpec *qzDBRegistry::lookupDatabaseSpec(const vstring &name)
{
    ensureLoaded();
    const vstring text = withoutLinkMark(name);
    if (text.isEmpty())
        return nullptr;
    // The order decides between names that fit twice: an alias first, then the default database,
    // and a path last. A file called like an alias is therefore reached only by a fuller path.
    if (const DBSpec *found = findByAlias(text))
        return found;
    const DBSpec &fallback = zolvinIni().defaultDatabaseEntry();
    // The default entry is returned even when its path is empty, so callers check the path, as
    // resolveStream does.
    if (sameText(text, defaultDatabaseAlias) ||
        (!fallback.alias.isEmpty() && sameText(text, fallback.alias)))
        return &fallback;
    if (const DBSpec *found = findByPath(text))
        return found;
    if (!fallback.path.isEmpty() && fallback.path == text)
        return &fallback;
    return nullptr;
}

bool qzDBRegistry::aliasInUse(const vstring &alias) const
{
    return findByAlias(alias) != nullptr;
}

vstring qzDBRegistry::makeDatabaseAlias(const vstring &text, bool refuse, int maximum)
{
    const vstring base = aliasBase(text);
    // An alias has 15 characters at most, whatever the caller allows.
    const int most = std::min(maximum, 15);
    std::string alias;
    for (const char c : base.view()) {
        if (static_cast<int>(alias.size()) >= most)
            break;
        const bool letter = c >= 'A' && c <= 'Z';
        // Characters before the first letter are skipped, and later ones that do not fit are left
        // out: "2024_sales.db" gives "SALES". Capitals suffice for the test because aliasBase has
        // upper-cased the text.
        if (alias.empty() ? letter : (letter || isAsciiDigit(c) || c == '_' || c == '$'))
            alias += c;
    }
    if (alias.empty())
        alias = "DB";
    if (!aliasInUse(vstring(std::string_view(alias))))
        return vstring(std::string_view(alias));
    // An alias the user chose is refused when taken; one derived from a path gets a number
    // instead.
    if (refuse) {
        setErrorWithText(errDatabaseNameInUse, vstring(), vstring(std::string_view(alias)));
        return {};
    }
    // The stem is cut to 13 characters to leave room for a number. If "SALES" is taken, "SALES1"
    // is tried, then "SALES2". The number comes on top of the caller's maximum.
    const std::string stem = alias.substr(0, 13);
    for (int n = 1; n <= 100; ++n) {
        const std::string numbered = stem + std::to_string(n);
        if (!aliasInUse(vstring(std::string_view(numbered))))
            return vstring(std::string_view(numbered));
    }
    return vstring(std::string_view(stem));
}

const DBSpec *qzDBRegistry::resolveDatabaseSpec(const vstring &name,
                                                std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    vstring text = withoutLinkMark(name.trimmed());
    // A name already known gives the existing entry as it is, and the options are not looked at.
    if (!text.isEmpty())
        if (const DBSpec *found = lookupDatabaseSpec(text))
            return found;
    auto made = std::make_unique<DBSpec>();
    made->format = 0;
    vstring databaseOption;
    // At most the first six options are read, each by its first letter alone. A later one of the
    // same letter replaces an earlier one.
    for (std::size_t i = 0; i < std::min<std::size_t>(options.size(), 6); ++i) {
        const vstring &option = options[i];
        if (option.findChar('=') == 0)
            continue;
        const vstring value = option.textAfterEquals();
        switch (asciiUpper(option[0])) {
        case 'D':
            databaseOption = value;
            break;
        case 'P':
            made->password = value;
            break;
        case 'S':
            made->server = value;
            break;
        case 'U':
            made->user = value;
            break;
        case 'T': {
            const char first = asciiUpper(value[0]);
            made->format = 0;
            // The type is chosen by the first letter of a format's short name, and the first fit
            // in the order list wins. Without a fit the format stays 0 and is derived from the
            // file name below.
            for (const int format : databaseFormatOrder()) {
                std::string shortName;
                std::string extension;
                int kind = 0;
                if (platform::databaseLibrary().get_format_attributes(format, shortName, extension,
                                                                      kind) == 0 &&
                    !shortName.empty() && shortName[0] == first) {
                    made->format = format;
                    break;
                }
            }
            // Formats the library refused during the search may have left an error behind, even
            // when another one fitted.
            platform::databaseLibrary().clear_error();
            break;
        }
        default:
            break;
        }
    }
    // The database option counts only when no name was given. A known database lends its path and
    // alias, while login, server and format still come from the options.
    if (text.isEmpty()) {
        if (const DBSpec *found =
                databaseOption.isEmpty() ? nullptr : lookupDatabaseSpec(databaseOption)) {
            text = found->path;
            made->alias = found->alias;
        } else {
            text = databaseOption;
        }
    }
    if (text.isEmpty())
        return &zolvinIni().defaultDatabaseEntry();
    // Quotes are removed for the format test only; the path keeps them. If the library cannot tell
    // the format from the name, format 1 is taken.
    if (made->format == 0) {
        vstring unquoted = text;
        unquoted.unquote();
        made->format = platform::databaseLibrary().filename_to_format(unquoted.toStdString());
        if (made->format == 0)
            made->format = 1;
    }
    if (made->alias.isEmpty())
        made->alias = makeDatabaseAlias(text, false, 8);
    made->path = text;
    completeDatabasePath(made->path, made->format);
    // The flag marks the entry for the next purge, and purgeDue_ tells the purge that there is
    // something to do.
    made->temporaryFlag = 1;
    purgeDue_ = true;
    temporary_.push_back(std::move(made));
    // The vector holds pointers, so the entry stays at its address when the vector grows. The
    // result is valid until purgeTemporaryDatabaseSpecs runs, and must be copied to be kept
    // longer.
    return temporary_.back().get();
}

void qzDBRegistry::addOpenDatabaseEntry(const DBSpec &entry)
{
    auto kept = std::make_unique<DBSpec>(entry);
    // With the flag at 0 the purge passes the entry by; it stays until dropOpenDatabaseEntry is
    // called with its alias.
    kept->temporaryFlag = 0;
    temporary_.push_back(std::move(kept));
}

void qzDBRegistry::dropOpenDatabaseEntry(const vstring &alias)
{
    const auto found = std::find_if(temporary_.begin(), temporary_.end(), [&](const auto &entry) {
        // The flag test keeps an entry made by resolveDatabaseSpec under the same alias from being
        // removed in its place.
        return entry->temporaryFlag == 0 && sameText(entry->alias, alias);
    });
    if (found != temporary_.end())
        temporary_.erase(found);
}

void qzDBRegistry::purgeTemporaryDatabaseSpecs()
{
    if (!purgeDue_)
        return;
    purgeDue_ = false;
    // Pointers to flagged entries that resolveDatabaseSpec returned end here.
    std::erase_if(temporary_, [](const auto &entry) { return entry->temporaryFlag != 0; });
}

bool qzDBRegistry::reconcile(DBSpec &entry)
{
    if (entry.path.isEmpty() || errorPending())
        return false;
    // The path is completed first, because the lookups that follow compare whole paths.
    completeDatabasePath(entry.path, entry.format);
    const DBSpec *found = findByPath(entry.path);
    const DBSpec &fallback = zolvinIni().defaultDatabaseEntry();
    if (!found && !fallback.path.isEmpty() && fallback.path == entry.path)
        found = &fallback;
    if (found && (entry.alias.isEmpty() || sameText(entry.alias, found->alias))) {
        // User and password are kept as a pair: giving either one keeps both, even if the other is
        // empty. They are saved first because assign copies its first argument over its second,
        // here the entry itself.
        const bool keepLogin = !entry.user.isEmpty() || !entry.password.isEmpty();
        const vstring user = entry.user;
        const vstring password = entry.password;
        DBSpec::assign(*found, entry);
        if (keepLogin) {
            entry.user = user;
            entry.password = password;
        }
        return true;
    }
    // Reached when no entry has this path or the alias differs. An entry of the same alias, path
    // and server, compared without regard to case, still counts as the same database.
    if (!entry.alias.isEmpty()) {
        const DBSpec *named = findByAlias(entry.alias);
        if (named && sameText(named->path, entry.path) && sameText(named->server, entry.server)) {
            DBSpec::assign(*named, entry);
            return true;
        }
    }
    // An alias made from the path yields to existing ones by taking a number. A given alias
    // already in use leaves an error pending, and that makes the result false.
    entry.alias = entry.alias.isEmpty() ? makeDatabaseAlias(entry.path, false, 8)
                                        : makeDatabaseAlias(entry.alias, true, 15);
    return !errorPending();
}

bool qzDBRegistry::addEntry(DBSpec &record)
{
    if (record.path.isEmpty() || errorPending())
        return false;
    if (record.format == 0)
        record.format = 1;
    record.alias = record.alias.upperCased();
    // Aliases of temporary and open databases count as taken as well, since findByAlias searches
    // both lists.
    if (!record.alias.isEmpty() && findByAlias(record.alias)) {
        setErrorWithText(errDatabaseNameInUse, vstring(), record.alias);
        return false;
    }
    // A field with a comma or a line break would break the registry's line
    // into other fields: such an entry is refused here, not mangled on save.
    if (!record.hasTextForm()) {
        setErrorWithText(errDatabase, vstring(),
                         "a registry entry's path, alias, server and user may not hold a comma "
                         "or a line break");
        return false;
    }
    // The work is done on a copy, so the caller's record keeps its values when reconciling fails.
    auto entry = std::make_unique<DBSpec>();
    DBSpec::assign(record, *entry);
    entry->temporaryFlag = 0;
    if (!reconcile(*entry))
        return false;
    // Reconciling may have copied another entry over this one, flag included, so the flag is
    // cleared a second time.
    entry->temporaryFlag = 0;
    // The caller gets back what was settled, such as the alias made for it and the completed path.
    DBSpec::assign(*entry, record);
    entries_.push_back(std::move(entry));
    return true;
}

bool qzDBRegistry::replaceEntry(int index, DBSpec &record)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()) || record.path.isEmpty() ||
        errorPending())
        return false;
    DBSpec &old = *entries_[static_cast<std::size_t>(index)];
    // A full copy, from which the entry is restored if the new values are refused.
    const DBSpec kept = old;
    // Cleared while the new values are reconciled, so that they do not find
    // the entry they replace.
    old.alias.clear();
    old.path.clear();
    DBSpec made;
    DBSpec::assign(record, made);
    if (made.format == 0)
        made.format = 1;
    made.alias = made.alias.upperCased();
    bool done = made.hasTextForm();
    if (!done)
        setErrorWithText(errDatabase, vstring(),
                         "a registry entry's path, alias, server and user may not hold a comma "
                         "or a line break");
    else
        done = reconcile(made);
    if (!done) {
        // The cleared alias and path come back before the error is shown. Unlike addEntry, this
        // method shows the error itself, so its callers must not show it again.
        DBSpec::assign(kept, old);
        showPendingError();
        return false;
    }
    // The values given stay the entry's: reconciling may have found a copy
    // of an open database's entry with its own search flag and login.
    made.searchFlag = record.searchFlag;
    made.user = record.user;
    made.password = record.password;
    // The entry is overwritten in place, so pointers to it remain valid and its position in the
    // list does not change.
    DBSpec::assign(made, old);
    old.temporaryFlag = 0;
    DBSpec::assign(old, record);
    syncOpenDatabases(old);
    return true;
}

bool qzDBRegistry::editEntryFor(const DBSpec &entry)
{
    DBSpecRecord record;
    DBSpec::toRecord(entry, record);
    // The dialog works on a record of its own, and any answer but 1 leaves the registry untouched.
    if (editDatabaseSpec(record, specRegistryMode) != 1)
        return false;
    DBSpec edited;
    DBSpec::fromRecord(record, edited);
    ensureLoaded();
    // The alias from before the edit is looked for first, so renaming an entry replaces it instead
    // of adding a second one. An entry found under neither alias is added.
    for (const vstring &alias : {entry.alias, edited.alias})
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!alias.isEmpty() && sameText(entries_[i]->alias, alias))
                return replaceEntry(static_cast<int>(i), edited);
    if (addEntry(edited)) {
        syncOpenDatabases(edited);
        return true;
    }
    showPendingError();
    return false;
}

void qzDBRegistry::syncOpenDatabases(const DBSpec &entry)
{
    for (qzDatabase *database : openDatabases()) {
        const DBSpec &open = database->entry();
        // Only an open database with the same format, path and server but a different alias needs
        // the new one.
        if (open.format != entry.format || !sameText(open.path, entry.path) ||
            !sameText(open.server, entry.server) || sameText(open.alias, entry.alias))
            continue;
        database->takeAlias(entry.alias);
    }
    const DBSpec &fallback = zolvinIni().defaultDatabaseEntry();
    // The default database is refreshed even when its alias is unchanged, as other values of the
    // entry may have been edited.
    if (!fallback.path.isEmpty() && fallback.format == entry.format &&
        sameText(fallback.path, entry.path) && sameText(fallback.server, entry.server)) {
        DBSpec made;
        DBSpec::assign(entry, made);
        zolvinIni().setDefaultDatabase(made);
    }
}

void qzDBRegistry::removeEntry(int index)
{
    if (index >= 0 && index < static_cast<int>(entries_.size()))
        entries_.erase(entries_.begin() + index);
}

void qzDBRegistry::toggleSearch(int index)
{
    if (index >= 0 && index < static_cast<int>(entries_.size())) {
        DBSpec &entry = *entries_[static_cast<std::size_t>(index)];
        entry.searchFlag = entry.searchFlag ? 0 : 1;
    }
}

void qzDBRegistry::moveToTop(int index)
{
    // The entry moves to the front and those before it keep their order: index 2 in A B C D gives
    // C A B D. Index 0 is already there and is ignored along with invalid ones.
    if (index > 0 && index < static_cast<int>(entries_.size()))
        std::rotate(entries_.begin(), entries_.begin() + index, entries_.begin() + index + 1);
}

dbInitializer *qzDBRegistry::findAliasMap(const vstring &path, const vstring &server)
{
    for (auto node = aliasMaps_.begin(); node != aliasMaps_.end(); ++node)
        if (sameText(node->entry.path, path) && sameText(node->entry.server, server)) {
            // The map found moves to the front, so those used last are met first. splice only
            // relinks the node, so pointers to it stay valid.
            aliasMaps_.splice(aliasMaps_.begin(), aliasMaps_, node);
            return &aliasMaps_.front();
        }
    return nullptr;
}

vstring qzDBRegistry::aliasFilePath() const
{
    return folder() + "/obalias.ini";
}

dbInitializer *qzDBRegistry::loadAliasMap(const DBSpec &entry, const vstring &key)
{
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    dbInitializer node;
    DBSpec::assign(entry, node.entry);
    node.key = key;
    // The map is created first and then filled from the alias file for this key; if the creation
    // fails, the load is not attempted.
    if (library.alias_map_create(node.map) != 0 ||
        library.alias_map_load(node.map, aliasFilePath().toStdString(), key.toStdString()) != 0) {
        library.clear_error();
        // A map created but not loaded is not in the list yet, so the destructor would never
        // release it.
        if (node.map >= 0)
            (void)library.alias_map_destroy(node.map);
        return nullptr;
    }
    // From here on the registry owns the handle. The pointer returned stays valid as further maps
    // are added.
    aliasMaps_.push_front(std::move(node));
    return &aliasMaps_.front();
}

const DBSpec *qzDBRegistry::findDatabaseEntry(const vstring &text)
{
    return lookupDatabaseSpec(text);
}

vstring qzDBRegistry::resolveDatabaseName(const vstring &text)
{
    const DBSpec *found = lookupDatabaseSpec(text);
    // An unknown name gives an empty text and raises no error.
    return found ? found->alias : vstring();
}

bool qzDBRegistry::isRegisteredAlias(const vstring &alias)
{
    ensureLoaded();
    // Only the registry's own entries count here, not the temporary ones or the default database
    // of the settings.
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto &entry) { return sameText(entry->alias, alias); });
}

int qzDBRegistry::getDatabaseFormat(const vstring &name)
{
    if (name.isEmpty())
        return 0;
    // A known database answers with its recorded format; only for an unknown name is the format
    // derived from the file name.
    if (const DBSpec *found = lookupDatabaseSpec(name))
        return found->format;
    vstring unquoted = name;
    unquoted.unquote();
    return platform::databaseLibrary().filename_to_format(unquoted.toStdString());
}

bool qzDBRegistry::isFileDatabaseFormat(int format)
{
    // Format 0 means that none is known, so it does not count as a file format, although its kind
    // alone would not rule it out here.
    return format != 0 && databaseFormatKind(format) != 1;
}

} // namespace zolvin
