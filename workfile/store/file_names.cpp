// file_names.cpp: path texts, file kinds, existence tests and backups.
#include "workfile/store/file_names.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "platform/fs/paths.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/store_hooks.h"

#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// Takes path texts apart, completes them to full paths, tells file kinds and handles existence,
// deletion and backups. Most functions first drop one pair of enclosing quotes and then look only
// at the last part of the path for names and extensions. Both slash forms separate parts, while
// texts with "::" are database links and are not resolved as paths. Drive and network paths are
// recognised only to be refused. Path-building functions report through the pending-error state
// and change their argument only on success; file operations answer true or false.
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isQuoted(std::string_view text)
{
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The text without one pair of enclosing double quotes.
std::string_view unquoted(std::string_view text)
{
    // The result is a view into the caller's text, so it must not be used after that text is
    // changed or destroyed. Functions that assign to their path argument copy it first.
    return isQuoted(text) ? text.substr(1, text.size() - 2) : text;
}

vstring quotedText(std::string_view text)
{
    vstring result("\"");
    result.appendText(text);
    result.appendChar('"');
    return result;
}

// A drive prefix: a letter and a colon that does not start a "::".
bool hasDrivePrefix(std::string_view path)
{
    // "C:" and "C:DATA" have a drive prefix; "c::x" does not, because it names x in a database
    // called c.
    return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':' &&
           (path.size() == 2 || path[2] != ':');
}

bool isNetworkPath(std::string_view path)
{
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

bool isDatabaseLink(std::string_view path)
{
    return path.find("::") != std::string_view::npos;
}

// Index of the last separator, or npos.
std::size_t lastSeparator(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash;
}

// Where the last part begins: after the last separator, else after a drive prefix.
std::size_t lastPartStart(std::string_view path)
{
    const std::size_t slash = lastSeparator(path);
    if (slash != std::string_view::npos)
        return slash + 1;
    // In "C:DATA.ZF1" the last part starts at 2, so the drive does not become part of the name.
    return hasDrivePrefix(path) ? 2 : 0;
}

// Index of the extension's dot in a last part; npos without an extension.
std::size_t extensionDot(std::string_view name)
{
    if (name == "." || name == "..")
        return std::string_view::npos;
    const std::size_t dot = name.find_last_of('.');
    // The difference counts the dot as well, so an extension has at most three characters. In
    // "DATA.ZF1" it is 8 - 4 = 4 and counts; in "a.html" it is 6 - 1 = 5, and the name has no
    // extension.
    if (dot == std::string_view::npos || name.size() - dot > 4)
        return std::string_view::npos;
    return dot;
}

// Whether any part of the path is "." or "..".
bool hasDotParts(std::string_view path)
{
    std::size_t start = 0;
    // The comparison includes the size itself so that the part after the last separator is
    // examined too; the loop ends once start is one past the size.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The path with "." and ".." parts resolved and '/' between parts. False when
// ".." climbs above the root of an absolute path; a relative path keeps the
// ".." parts it cannot resolve.
bool collapseDotParts(std::string_view path, std::string &out)
{
    const bool absolute = !path.empty() && isSeparator(path.front());
    // The parts are views into the path, so the output must not be the text the path points to.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        // Empty parts come from doubled, leading or trailing separators; dropping them lets
        // callers join with "/" without checking for one already there.
        if (part.empty() || part == ".")
            continue;
        if (part != "..") {
            // Traced on "a/../../b": a is stored, the first ".." removes it, the second has
            // nothing to remove and is kept, then b follows, giving "../b". For "/a/../.." the
            // second ".." would climb above the root and the path is refused.
            parts.push_back(part);
        } else if (!parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (absolute) {
            return false;
        } else {
            parts.push_back(part);
        }
    }
    // Reached only on success, so a refused path leaves the output untouched.
    out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    // A relative path that cancels itself out, such as "a/..", becomes the current folder instead
    // of an empty text.
    if (out.empty())
        out = ".";
    return true;
}

// Puts a relative path under the directory (when given) and collapses it;
// error 415 (detail: the path as given) when ".." climbs above the root.
bool absolutePathText(std::string_view path, std::string_view directory, std::string &out)
{
    std::string joined;
    // A path that starts with a separator is already absolute and ignores the directory. Otherwise
    // "../x" under "/data/a" is joined to "/data/a/../x" and collapses to "/data/x".
    if (!path.empty() && isSeparator(path.front())) {
        joined = std::string(path);
    } else if (directory.empty()) {
        joined = std::string(path);
    } else {
        joined = std::string(directory) + "/" + std::string(path);
    }
    if (collapseDotParts(joined, out))
        return true;
    setErrorWithText(errIllegalPath, vstring(), vstring(path));
    return false;
}

} // namespace

bool checkPathForm(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    if (!hasDrivePrefix(text) && !isNetworkPath(text))
        return true;
    setErrorWithText(errIllegalPath, vstring(), vstring(text));
    return false;
}

void resolveParentDirs(vstring &path, const vstring &directory)
{
    // Paths without dot parts are left exactly as written, including their separators. In a
    // database link the dots are not resolved.
    if (errorPending() || !hasDotParts(path.view()) || isDatabaseLink(path.view()))
        return;
    std::string resolved;
    if (absolutePathText(path.view(), directory.view(), resolved))
        path = vstring(resolved);
}

void makeAbsolutePath(vstring &path, const vstring *directory)
{
    if (errorPending())
        return;
    // A copy, not a view, because path itself is assigned below.
    const vstring text(unquoted(path.view()));
    // Empty texts and links lose their quotes but are not placed under a folder.
    if (text.isEmpty() || isDatabaseLink(text.view())) {
        path = text;
        return;
    }
    if (!checkPathForm(text))
        return;
    // Without a directory argument, the default directory is used.
    const vstring folder = directory ? *directory : defaultDirectory();
    std::string resolved;
    if (!absolutePathText(text.view(), folder.view(), resolved))
        return;
    path = vstring(resolved);
}

void appendDefaultExtension(vstring &path, const vstring &extension)
{
    if (extension.isEmpty() || errorPending())
        return;
    vstring text(unquoted(path.view()));
    // The extension is given with its dot, as getFileExtension returns it. Another extension is
    // kept and the new one added after it: "DATA.WF" with ".ZF1" becomes "DATA.WF.ZF1", while
    // "data.zf1" stays as it is.
    if (!equalsIgnoringCase(getFileExtension(text).view(), extension.view()))
        text.append(extension);
    path = text;
}

void completeFileName(vstring &path, const vstring &extension)
{
    // If this step sets an error, the next one returns at once, so the path stays as given.
    makeAbsolutePath(path, nullptr);
    appendDefaultExtension(path, extension);
}

vstring getFileExtension(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    // Only the last part is searched, so the dot in "my.dir/DATA" does not count as an extension.
    const std::string_view name = text.substr(lastPartStart(text));
    const std::size_t dot = extensionDot(name);
    return dot == std::string_view::npos ? vstring() : vstring(name.substr(dot));
}

vstring getFileBaseName(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    std::string_view name = text.substr(lastPartStart(text));
    if (name == "." || name == "..")
        return {};
    // Follows the same limit as getFileExtension, so "a.html" is returned whole.
    const std::size_t dot = extensionDot(name);
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return vstring(name);
}

vstring getFileDirectory(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    const std::size_t slash = lastSeparator(text);
    // The separator stays on the directory, so directory and name can be joined again by plain
    // appending.
    if (slash != std::string_view::npos)
        return vstring(text.substr(0, slash + 1));
    return hasDrivePrefix(text) ? vstring(text.substr(0, 2)) : vstring();
}

vstring removeFileExtension(const vstring &path)
{
    const vstring text(unquoted(path.view()));
    const vstring result = getFileDirectory(text) + getFileBaseName(text);
    // Quotes around the input are put back around the result.
    return isQuoted(path.view()) ? quotedText(result.view()) : result;
}

vstring getFileName(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    const std::string_view name = text.substr(lastPartStart(text));
    return isQuoted(path.view()) ? quotedText(name) : vstring(name);
}

void splitDatabaseLink(const vstring &link, vstring &name, vstring &database)
{
    const std::string_view text = link.view();
    // Splits at the first "::": "db::x" gives database "db" and name "x". The database argument
    // must not be the same object as the link, because text still points into the link when the
    // name is built.
    const std::size_t colons = text.find("::");
    if (colons == std::string_view::npos) {
        name = link;
        database.clear();
        return;
    }
    database = vstring(text.substr(0, colons));
    name = vstring(text.substr(colons + 2));
}

vstring canonicalFileName(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    if (hasDrivePrefix(text) || isNetworkPath(text) || isDatabaseLink(text))
        return path;
    std::string found;
    // When nothing is found, the path goes back exactly as given, quotes included.
    if (!platform::isExistingFile(text) || !platform::findExistingPath(text, found))
        return path;
    // Only the last part takes the spelling found on disk; the directory keeps the caller's
    // spelling, and quotes are dropped.
    return getFileDirectory(vstring(text)) + vstring(platform::lastPartOf(found));
}

int fileKind(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    const std::string upper = asciiUpperCopy(text);
    // Tested on the end of the whole text, because ".MACW" has four characters after its dot and
    // so is not an extension to getFileExtension.
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, "MACW") == 0)
        return fileKindMacWorkfile;
    const std::string extension = asciiUpperCopy(getFileExtension(vstring(text)).view());
    if (extension == ".MAC")
        return fileKindMacWorkfile;
    if (extension == ".WF")
        return fileKindDosWorkfile;
    if (extension == ".ZF1")
        return fileKindWorkfile;
    if (extension == ".ZDB")
        return fileKindDatabase;
    if (extension == ".PRG")
        return fileKindProgram;
    if (extension == ".TXT")
        return fileKindText;
    // The hook is asked only after the built-in extensions, so it cannot reclassify those.
    // Whatever nobody recognises counts as text.
    const auto databaseFormat = storeHooks().databaseFormat;
    if (databaseFormat && databaseFormat(vstring(text)) != 0)
        return fileKindOtherDatabase;
    return fileKindText;
}

bool fileExists(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    if (text.empty() || hasDrivePrefix(text) || isNetworkPath(text))
        return false;
    // A database's existence is decided by the store's hook; without a hook the answer is false.
    if (asciiUpperCopy(getFileExtension(vstring(text)).view()) == ".ZDB") {
        const auto databaseFileExists = storeHooks().databaseFileExists;
        return databaseFileExists && databaseFileExists(vstring(text));
    }
    return platform::isExistingFile(text);
}

bool isDirectory(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    if (text.empty() || hasDrivePrefix(text) || isNetworkPath(text))
        return false;
    return platform::isExistingFolder(text);
}

bool deleteFileByName(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    // Folders and missing files give false without an attempt to remove them. The reason for a
    // failed removal is not passed on.
    if (!platform::isExistingFile(text))
        return false;
    std::string failure;
    return platform::removeFile(text, failure);
}

bool deleteFile(const vstring &path)
{
    FileSpecification file(path);
    return file.deleteFile();
}

vstring backupFileName(const vstring &path)
{
    std::string text(unquoted(path.view()));
    const std::size_t nameStart = lastPartStart(text);
    // Any last dot counts here, not just one before a short extension: "DATA.ZF1" gives "DATA.~F1"
    // and "a.html" gives "a.~tml".
    const std::size_t dot = text.find_last_of('.');
    // A dot before the last part belongs to a folder, so "my.dir/DATA" becomes "my.dir/DATA.~".
    if (dot == std::string::npos || dot < nameStart)
        return vstring(text + ".~");
    // With nothing after the dot there is no character to replace, so the mark is appended:
    // "DATA." becomes "DATA.~".
    if (dot + 1 == text.size())
        return vstring(text + "~");
    text[dot + 1] = '~';
    return vstring(text);
}

bool makeBackupFile(const vstring &path)
{
    const std::string_view text = unquoted(path.view());
    std::string found;
    if (!platform::isExistingFile(text) || !platform::findExistingPath(text, found))
        return false;
    // Built from the path found on disk, so that the backup name follows the file's real spelling.
    const vstring backup = backupFileName(vstring(found));
    // DATA.~F1 is its own backup name: renaming would remove the file.
    if (platform::resolvePath(backup.view()) == found)
        return false;
    std::string failure;
    // The file is moved, not copied: after success nothing is left under the original name until
    // it is written again.
    return platform::renameFile(found, backup.view(), failure);
}

bool restoreBackupFile(const vstring &path)
{
    const std::string target = platform::resolvePath(unquoted(path.view()));
    const vstring backup = backupFileName(vstring(target));
    // The target itself need not exist. A name that is its own backup is refused here too, as
    // there would be nothing to restore.
    if (!platform::isExistingFile(backup.view()) || platform::resolvePath(backup.view()) == target)
        return false;
    std::string failure;
    return platform::renameFile(backup.view(), target, failure);
}

bool confirmOverwrite(const vstring &path)
{
    if (errorPending())
        return false;
    // A running program is never asked and goes ahead with the overwrite; a name not yet in use
    // needs no question either.
    if (programState().programRunning || !fileExists(path))
        return true;
    vstring question(unquoted(path.view()));
    question.appendCString(" already exists. Overwrite? ");
    // Any answer other than yes counts as a refusal.
    return showQuestionDialog("YNQuestion", question) == answerYes;
}

} // namespace zolvin
