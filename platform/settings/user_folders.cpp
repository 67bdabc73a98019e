// user_folders.cpp: the user's folders from the environment, the XDG files and the system.
#include "platform/settings/user_folders.h"

#include "platform/settings/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zolvin::platform {

namespace {

// The value of an environment variable; empty when unset.
std::string environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    // Unset and empty variables look the same to the callers, which treat both as not given.
    return value ? std::string(value) : std::string();
}

bool isAbsolute(const std::string &path)
{
    return !path.empty() && path.front() == '/';
}

// The user's home folder: $HOME when absolute, else the password entry's.
std::string homeFolder()
{
    if (std::string home = environmentValue("HOME"); isAbsolute(home))
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    // A user without an entry gives 0 with found left null, so both have to be tested. The entry's
    // strings lie in buffer, and pw_dir is therefore copied before the function returns.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    std::string home = found->pw_dir ? found->pw_dir : "";
    return isAbsolute(home) ? home : std::string();
}

// The XDG configuration folder: $XDG_CONFIG_HOME when absolute, else <home>/.config.
std::string configurationFolder()
{
    if (std::string config = environmentValue("XDG_CONFIG_HOME"); isAbsolute(config))
        return config;
    const std::string home = homeFolder();
    // An unknown home stays empty; appending to it would give "/.config" at the root.
    return home.empty() ? std::string() : home + "/.config";
}

// The text of a user-dirs.dirs value: the double quotes removed, a backslash
// taking the next character as it is, "$HOME" at the start replaced by home.
std::string userDirectoryValue(std::string_view text, const std::string &home)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to take and is kept as a character.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    // The name must end there or at a slash: with home "/home/u", "$HOME/Docs" gives
    // "/home/u/Docs", but "$HOMEX" is not replaced and, not being absolute, gives an empty text.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home + value.substr(5);
    return isAbsolute(value) ? value : std::string();
}

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes base + "/zolvin-<uid>" private; true when it is a folder of this user with mode 0700.
bool makePrivateFolder(const std::string &folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow links, so a link under this name is refused even when it leads to a
    // folder of this user.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Group and other bits are removed if there are some: a folder with mode 0755 is set to 0700,
    // one with 0700 is left alone.
    return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

std::string settingsFolder()
{
    const std::string config = configurationFolder();
    return config.empty() ? std::string() : withoutTrailingSlashes(config) + "/zolvin";
}

bool readUserRegistryValue(const std::string &name, std::string &value)
{
    std::string variable = "ZOLVIN_";
    // Only ASCII letters change: "Path" is looked up as ZOLVIN_PATH.
    for (const char c : name)
        variable += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // The environment wins over the file, but an empty variable falls through to it. value is left
    // alone unless the function returns true.
    if (std::string text = environmentValue(variable.c_str()); !text.empty()) {
        value = text;
        return true;
    }
    const std::string folder = settingsFolder();
    if (folder.empty())
        return false;
    std::string text = readProfileString(folder + "/" + userKeyFileName, "Zolvin", name, "");
    if (text.empty())
        return false;
    value = text;
    return true;
}

std::string documentsFolder()
{
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    const std::string config = configurationFolder();
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    // When the file cannot be opened the loop does not run and the home folder is the answer.
    while (std::getline(file, line)) {
        const std::string_view prefix = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string folder =
            userDirectoryValue(std::string_view(line).substr(prefix.size()), home);
        // An entry whose folder is missing, or whose value came back empty, does not end the
        // search; a later line may still serve.
        if (folderExists(folder))
            return withoutTrailingSlashes(folder);
    }
    return home;
}

std::string privateTempFolder()
{
    const std::string name = "/zolvin-" + std::to_string(::geteuid());
    const std::string base = withoutTrailingSlashes(environmentValue("TMPDIR"));
    // An unset TMPDIR gives an empty base, which fails the first test and leads to /tmp. The order
    // matters, as the private folder is created only inside a base that exists.
    if (isAbsolute(base) && folderExists(base) && makePrivateFolder(base + name))
        return (base == "/" ? "" : base) + name;
    return makePrivateFolder("/tmp" + name) ? "/tmp" + name : std::string();
}

std::string programFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink adds no terminating NUL, so the path is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    const std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program directly under the root, such as "/prog", would otherwise give an empty text.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool folderExists(const std::string &path)
{
    struct stat info {};
    // stat follows links, so a link to a folder counts as one here.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readFirstLine(const std::string &path, std::string &line)
{
    std::ifstream file(path);
    if (!file)
        return false;
    line.clear();
    // An empty file still gives true, with an empty line; only a file that cannot be opened gives
    // false, and line then keeps its old text.
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace zolvin::platform
