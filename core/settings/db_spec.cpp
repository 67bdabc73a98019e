// db_spec.cpp: the registry line of a database entry and the empty default registry.
#include "core/settings/db_spec.h"

#include "core/text/number_text.h"
#include "core/text/text_case.h"

#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Turns a database entry into a comma-separated registry line and back, and into a record of
// length-limited strings and back. The line holds path, alias, search flag, format, server and
// user in an order that toText and fromText must share. Until another registry is installed,
// databaseRegistry answers with an empty one that only recognises native files by their extension.
constexpr const char *nativeExtension = ".ZDB";

// The extension of a path: from its last '.' when that is among the last four
// characters and after the last folder separator; empty otherwise.
std::string_view fileExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    // The count includes the dot, so "a.zdb" (4) has an extension and "a.json" (5) has none.
    if (dot == std::string_view::npos || path.size() - dot > 4)
        return {};
    const std::size_t separator = path.find_last_of("/\\");
    // In "a.b/c" the last dot belongs to a folder name, so there is no extension.
    if (separator != std::string_view::npos && separator > dot)
        return {};
    return path.substr(dot);
}

// A native database path made absolute against the folder, with ".ZDB" unless it has that
// extension.
vstring completedNativePath(const vstring &path, const vstring &defaultFolder)
{
    if (path.isEmpty())
        return path;
    vstring result = path;
    // The empty path was returned above, so reading its first character is valid. With folder
    // "/data", "sales" becomes "/data/sales.ZDB"; a path starting with '/' keeps its place.
    if (path[0] != '/' && !defaultFolder.isEmpty()) {
        result = defaultFolder;
        if (result[result.length() - 1] != '/')
            result.appendChar('/');
        result.append(path);
    }
    // Another extension is kept and added to: "a.txt" becomes "a.txt.ZDB".
    if (!equalsIgnoringCase(fileExtension(result.view()), nativeExtension))
        result.appendCString(nativeExtension);
    return result;
}

bool hasSeparatorOrBreak(const vstring &text)
{
    // A comma would shift the fields that follow it, and a line break would split the entry's
    // line.
    return text.view().find_first_of(",\r\n") != std::string_view::npos;
}

// The registry used until the database layer installs its own: it has no
// entries and knows only the native database files.
class EmptyRegistry final : public DatabaseRegistry {
public:
    const DBSpec *findDatabaseEntry(const vstring &) override { return nullptr; }
    vstring resolveDatabaseName(const vstring &) override { return {}; }
    bool isRegisteredAlias(const vstring &) override { return false; }
    int getDatabaseFormat(const vstring &name) override
    {
        return equalsIgnoringCase(fileExtension(name.view()), nativeExtension) ? 1 : 0;
    }
    bool isFileDatabaseFormat(int format) override
    {
        // The 0 that getDatabaseFormat gives for a name it does not recognise is therefore not a
        // file format.
        return format > 0 && format != 10 && format != 11;
    }
};

EmptyRegistry emptyRegistry;
// Not owned: nothing here deletes it, so it must outlive its installation. Null selects
// emptyRegistry.
DatabaseRegistry *installedRegistry = nullptr;

} // namespace

void DBSpec::assign(const DBSpec &source, DBSpec &target)
{
    if (&source == &target)
        return;
    // temporaryFlag is not copied, so the target keeps its own.
    target.alias = source.alias;
    target.path = source.path;
    target.server = source.server;
    target.user = source.user;
    target.password = source.password;
    target.format = source.format;
    target.searchFlag = source.searchFlag;
}

namespace {

std::string fieldText(const vstring &text, int size)
{
    std::string made = text.toStdString();
    // One place of the size stays unused, so a size of 8 keeps at most 7 bytes. The size must be
    // at least 1.
    if (made.size() > static_cast<std::size_t>(size - 1))
        made.resize(static_cast<std::size_t>(size - 1));
    return made;
}

} // namespace

void DBSpec::toRecord(const DBSpec &entry, DBSpecRecord &record)
{
    record.alias = fieldText(entry.alias, DBSpecRecord::aliasSize);
    record.path = fieldText(entry.path, DBSpecRecord::pathSize);
    record.server = fieldText(entry.server, DBSpecRecord::serverSize);
    record.user = fieldText(entry.user, DBSpecRecord::userSize);
    record.password = fieldText(entry.password, DBSpecRecord::passwordSize);
    record.format = entry.format;
    record.searchFlag = entry.searchFlag;
}

void DBSpec::fromRecord(const DBSpecRecord &record, DBSpec &entry)
{
    entry.alias = vstring(std::string_view(record.alias));
    entry.path = vstring(std::string_view(record.path));
    entry.server = vstring(std::string_view(record.server));
    entry.user = vstring(std::string_view(record.user));
    entry.password = vstring(std::string_view(record.password));
    entry.format = record.format;
    entry.searchFlag = record.searchFlag;
    // The record has no such field to read from here, so the flag is reset instead of keeping the
    // entry's earlier value.
    entry.temporaryFlag = 0;
}

vstring DBSpec::toText(const DBSpec &entry)
{
    vstring text = entry.path;
    text.appendChar(',').append(entry.alias).appendChar(',');
    text.appendChar(entry.searchFlag ? 'T' : 'F').appendChar(',');
    text.append(formatInt(entry.format)).appendChar(',');
    text.append(entry.server).appendChar(',').append(entry.user).appendChar(',');
    // The last field is a fixed pair of quotes; the entry's password is not written to the line.
    text.appendCString("\"\"");
    return text;
}

bool DBSpec::hasTextForm() const
{
    // The password is not checked because toText leaves it out.
    return !hasSeparatorOrBreak(alias) && !hasSeparatorOrBreak(path) &&
           !hasSeparatorOrBreak(server) && !hasSeparatorOrBreak(user);
}

void DBSpec::fromText(DBSpec &entry, const vstring &text, const vstring &defaultFolder)
{
    // Path, alias, search flag, format, server and user; the rest is the password.
    std::vector<vstring> fields;
    std::string_view rest = text.view();
    // Splitting stops after six fields, so commas in the remainder cannot disturb them; the
    // remainder is not stored in the entry.
    while (fields.size() < 6) {
        const std::size_t comma = rest.find(',');
        fields.push_back(vstring(rest.substr(0, comma)).trimmed());
        if (comma == std::string_view::npos) {
            rest = {};
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    // A short line leaves fewer fields; padding with empty ones keeps the indexes below valid.
    fields.resize(6);
    // Starting from a fresh entry keeps old values, such as a password, from surviving in fields
    // the line does not set.
    entry = DBSpec();
    entry.path = fields[0];
    entry.alias = fields[1];
    // Only a single letter counts: "t" gives 1, "TRUE" gives 0.
    entry.searchFlag = fields[2].length() == 1 && asciiUpper(fields[2][0]) == 'T' ? 1 : 0;
    // A numeric format leaves the path as written; anything else means a native database, whose
    // path is completed.
    if (isInteger(fields[3].view())) {
        entry.format = toInt(fields[3].view());
    } else {
        entry.format = 1;
        entry.path = completedNativePath(entry.path, defaultFolder);
    }
    entry.server = fields[4];
    entry.user = fields[5];
}

DatabaseRegistry &databaseRegistry()
{
    // Chosen at each call, so a reference kept across an install still names the earlier registry.
    return installedRegistry ? *installedRegistry : emptyRegistry;
}

void installDatabaseRegistry(DatabaseRegistry *registry)
{
    installedRegistry = registry;
}

} // namespace zolvin
