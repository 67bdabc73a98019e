// paths.cpp: separators, case-insensitive lookup and the file calls on whole names.
#include "platform/fs/paths.h"

#include "platform/fs/file_system_calls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace zolvin::platform {

namespace {

// Turns typed paths into names as the disk spells them and runs existence checks, folder making,
// removal and renaming on them. Most calls pass through resolvePath, which unifies the separators
// with toSystemPath, then walks the parts and asks caseInsensitiveMatch about each one that does
// not exist as typed. The existence tests, removeFile and renameFile build on its answer, while
// makeFolders and makeUniqueFile take the name as given. No state is kept between calls, so an
// answer holds only for the moment the disk was asked.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool pathExists(const std::string &path)
{
    FileStatus status;
    int error = 0;
    return fileSystemCalls().status(path, status, error);
}

// folder + "/" + name, where folder "" is the current folder and "/" the root.
std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The name in the folder that equals name without regard to case; empty when none.
std::string caseInsensitiveMatch(const std::string &folder, const std::string &name)
{
    std::vector<std::string> names;
    int error = 0;
    if (!fileSystemCalls().listFolder(folder, names, error))
        return {};
    // Sorting makes the choice independent of the listing order: with "DATA" and "Data" on the
    // disk, "data" finds "DATA", because 'A' comes before 'a' in byte order.
    std::sort(names.begin(), names.end());
    for (const std::string &candidate : names)
        if (equalIgnoringCase(candidate, name))
            return candidate;
    return {};
}

// The parts of a system path between its '/' characters (empty parts dropped).
std::vector<std::string> partsOf(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // For "/a//b" the empty stretches before and between the slashes are skipped and "a" and "b"
    // remain; start then passes the size and ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::string toSystemPath(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string resolvePath(std::string_view path)
{
    const std::string typed = toSystemPath(path);
    // An exact name wins over other spellings without any folder being listed. The empty case must
    // leave here too, since typed.front() below needs at least one character.
    if (typed.empty() || pathExists(typed))
        return typed;
    const std::vector<std::string> parts = partsOf(typed);
    std::string resolved = typed.front() == '/' ? "/" : "";
    bool matching = true;
    for (const std::string &part : parts) {
        if (matching && part != "." && part != "..") {
            const std::string asTyped = joinPath(resolved, part);
            if (!pathExists(asTyped)) {
                const std::string match = caseInsensitiveMatch(resolved, part);
                // Below a part that is not there nothing can be looked up, so the later parts are
                // only joined on: with "Sub" on the disk, "SUB/none/X" becomes "Sub/none/X".
                if (match.empty())
                    matching = false;
                resolved = joinPath(resolved, match.empty() ? part : match);
                continue;
            }
        }
        resolved = joinPath(resolved, part);
    }
    // partsOf drops a closing slash, so it is put back here; a lone "/" is left out because
    // resolved already starts with it.
    if (typed.size() > 1 && typed.back() == '/')
        resolved += '/';
    return resolved;
}

bool findExistingPath(std::string_view path, std::string &found)
{
    const std::string resolved = resolvePath(path);
    // resolvePath also answers names that match nothing, so existence has to be asked again. found
    // is written only on success.
    if (resolved.empty() || !pathExists(resolved))
        return false;
    found = resolved;
    return true;
}

bool isExistingFile(std::string_view path)
{
    std::string found;
    if (!findExistingPath(path, found))
        return false;
    FileStatus status;
    int error = 0;
    return fileSystemCalls().status(found, status, error) && !status.isFolder;
}

bool isExistingFolder(std::string_view path)
{
    std::string found;
    if (!findExistingPath(path, found))
        return false;
    FileStatus status;
    int error = 0;
    return fileSystemCalls().status(found, status, error) && status.isFolder;
}

bool makeFolders(std::string_view path)
{
    const std::string folder = toSystemPath(path);
    if (folder.empty())
        return false;
    FileSystemCalls &calls = fileSystemCalls();
    FileStatus status;
    int error = 0;
    if (calls.status(folder, status, error))
        return status.isFolder;
    // Makes every prefix that ends before a '/' or at the end, parents first: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 keeps a leading '/' from yielding an empty name.
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/')
            continue;
        // EEXIST is passed over because parents are usually there already. It also comes back for
        // a plain file of that name, which is why the status is asked once more after the loop.
        if (!calls.makeFolder(folder.substr(0, end), error) && error != EEXIST)
            return false;
    }
    return calls.status(folder, status, error) && status.isFolder;
}

std::string makeUniqueFile(std::string_view folder, std::string_view prefix)
{
    // mkstemp overwrites the six X characters in place, so path holds the real name afterwards.
    std::string path = toSystemPath(folder) + "/" + std::string(prefix) + "XXXXXX";
    // mkstemp opens with O_CREAT | O_EXCL and mode 0600: it never follows a link.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::string();
    ::close(fd);
    // The empty file stays on the disk and keeps the name taken; removing it is up to the caller.
    return path;
}

bool removeFile(std::string_view path, std::string &failure)
{
    const std::string resolved = resolvePath(path);
    int error = 0;
    if (fileSystemCalls().remove(resolved, error))
        return true;
    failure = "remove " + resolved + ": " + systemErrorText(error);
    return false;
}

bool renameFile(std::string_view from, std::string_view to, std::string &failure)
{
    const std::string source = resolvePath(from);
    // The new name is looked up as well, so renaming to "new.txt" where "New.txt" exists replaces
    // that file and keeps its spelling.
    const std::string target = resolvePath(to);
    int error = 0;
    if (fileSystemCalls().rename(source, target, error))
        return true;
    failure = "rename " + source + " to " + target + ": " + systemErrorText(error);
    return false;
}

std::string folderOf(const std::string &systemPath)
{
    const std::size_t slash = systemPath.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // For "/b" the part before the slash is empty, which would mean the current folder, so the
    // root is answered explicitly.
    return slash == 0 ? std::string("/") : systemPath.substr(0, slash);
}

std::string lastPartOf(const std::string &systemPath)
{
    const std::size_t slash = systemPath.find_last_of('/');
    return slash == std::string::npos ? systemPath : systemPath.substr(slash + 1);
}

std::string currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace zolvin::platform
