// ini_file.cpp: INI files read and changed line by line, saved through a temporary file.
#include "platform/settings/ini_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zolvin::platform {

namespace {

constexpr std::size_t npos = std::string::npos;

int failingStep = 0; // the save step that fails (test hook); 0: none
int stepsTaken = 0;  // save steps counted since the hook was set

// Counts one save step; true when the test hook makes this one fail.
bool stepFails()
{
    if (failingStep == 0)
        return false;
    if (++stepsTaken != failingStep)
        return false;
    errno = EIO;
    return true;
}

// Blanks are the control characters and the space.
bool isBlank(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= 0x20;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

enum class LineKind { other, section, key };

// One line of an INI text taken apart; name and value point into the line.
struct ParsedLine {
    LineKind kind = LineKind::other;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // value of a key line, trimmed
};

ParsedLine parseLine(std::string_view line)
{
    if (line.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark opening the file
        line.remove_prefix(3);
    line = trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return {};
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == npos)
            return {};
        return {LineKind::section, trimmed(line.substr(1, close - 1)), {}};
    }
    const std::size_t equals = line.find('=');
    if (equals == npos)
        return {};
    return {LineKind::key, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

// True when the value, written bare, would not read back as itself.
bool needsQuotes(std::string_view value)
{
    if (value.empty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    const char first = value.front();
    return value.size() >= 2 && (first == '"' || first == '\'') && value.back() == first;
}

std::string failureText(const char *operation, const std::string &path)
{
    return std::string("could not ") + operation + " " + path + ": " + std::strerror(errno);
}

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: the target of a symbolic link, so that the link stays.
std::string resolvedTarget(const std::string &path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Flushes the folder entry of a rename; a failure here loses nothing already written.
void flushFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

IniDocument::IniDocument(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == npos)
            end = text.size();
        lines_.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    crlf_ = !lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r';
}

std::size_t IniDocument::sectionBody(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        if (line.kind == LineKind::section && equalsIgnoringCase(line.name, section))
            return i + 1;
    }
    return npos;
}

std::size_t IniDocument::keyLine(std::size_t body, std::string_view key) const
{
    for (std::size_t i = body; i < lines_.size(); ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        if (line.kind == LineKind::section)
            return npos;
        if (line.kind == LineKind::key && equalsIgnoringCase(line.name, key))
            return i;
    }
    return npos;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    key = trimmed(key);
    const std::size_t body = sectionBody(trimmed(section));
    if (body == npos)
        return std::nullopt;
    const std::size_t index = keyLine(body, key);
    if (index == npos)
        return std::nullopt;
    std::string_view text = parseLine(lines_[index]).value;
    const char first = text.empty() ? '\0' : text.front();
    if (text.size() >= 2 && (first == '"' || first == '\'') && text.back() == first)
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimmed(section);
    key = trimmed(key);
    std::string valueText(value);
    if (needsQuotes(value))
        valueText = "\"" + valueText + "\"";
    const std::string lineEnd = crlf_ ? "\r" : "";

    const std::size_t body = sectionBody(section);
    if (body == npos) {
        lines_.push_back("[" + std::string(section) + "]" + lineEnd);
        lines_.push_back(std::string(key) + "=" + valueText + lineEnd);
        return;
    }
    if (const std::size_t index = keyLine(body, key); index != npos) {
        // Keep the key as the file spells it, and whatever stood before it.
        const std::string &old = lines_[index];
        lines_[index] = old.substr(0, old.find('=')) + "=" + valueText + lineEnd;
        return;
    }
    std::size_t insertAt = body;
    for (std::size_t i = body; i < lines_.size(); ++i) {
        const LineKind kind = parseLine(lines_[i]).kind;
        if (kind == LineKind::section)
            break;
        if (kind == LineKind::key)
            insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  std::string(key) + "=" + valueText + lineEnd);
}

std::string IniDocument::text() const
{
    std::string result;
    for (const std::string &line : lines_) {
        result += line;
        result += '\n';
    }
    return result;
}

bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value)
{
    const auto hasBreak = [](std::string_view text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != npos;
    };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return false;
    if (trimmed(section).empty() || section.find(']') != npos || key.find('=') != npos)
        return false;
    const std::string_view name = trimmed(key);
    return name.empty() || (name.front() != '[' && name.front() != ';' && name.front() != '#');
}

int parseProfileInt(std::string_view text, int defaultValue)
{
    text = trimmed(text);
    if (text.empty())
        return defaultValue;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && lowerAscii(text[1]) == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[2]))) {
        base = 16;
        text.remove_prefix(2);
    }
    long long magnitude = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f')
            digit = lowerAscii(c) - 'a' + 10;
        else
            break;
        magnitude = magnitude * base + digit;
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long result = negative ? -magnitude : magnitude;
    return static_cast<int>(result > INT_MAX ? INT_MAX : result);
}

bool loadIniDocument(const std::string &path, IniDocument &document)
{
    document = IniDocument();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return false;
    document = IniDocument(text.str());
    return true;
}

std::string readProfileString(const std::string &path, std::string_view section,
                              std::string_view key, const std::string &defaultValue)
{
    IniDocument document;
    if (!loadIniDocument(path, document))
        return defaultValue;
    return document.value(section, key).value_or(defaultValue);
}

int readProfileInt(const std::string &path, std::string_view section, std::string_view key,
                   int defaultValue)
{
    IniDocument document;
    if (!loadIniDocument(path, document))
        return defaultValue;
    const std::optional<std::string> text = document.value(section, key);
    return text ? parseProfileInt(*text, defaultValue) : defaultValue;
}

bool writeProfileString(const std::string &path, std::string_view section, std::string_view key,
                        std::string_view value, std::string &failure)
{
    return writeProfileEntries(
        path, {IniEntry{std::string(section), std::string(key), std::string(value)}}, failure);
}

bool writeProfileEntries(const std::string &path, const std::vector<IniEntry> &entries,
                         std::string &failure)
{
    for (const IniEntry &entry : entries) {
        if (isWritableEntry(entry.section, entry.key, entry.value))
            continue;
        failure = "could not write key \"" + entry.key + "\" to " + path +
                  ": a line break, ']' in the section or '=' in the key";
        return false;
    }
    IniDocument document;
    if (!loadIniDocument(path, document) && ::access(path.c_str(), F_OK) == 0) {
        failure = failureText("read", path);
        return false;
    }
    for (const IniEntry &entry : entries)
        document.setValue(entry.section, entry.key, entry.value);
    return saveTextAtomically(path, document.text(), failure);
}

bool saveTextAtomically(const std::string &path, std::string_view text, std::string &failure)
{
    const std::string target = resolvedTarget(path);
    std::string temporary = target + ".new-XXXXXX";
    const int fd = stepFails() ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = failureText("create a temporary file beside", target);
        return false;
    }
    const auto abandon = [&](const char *operation, bool open) {
        failure = failureText(operation, temporary);
        const int saved = errno;
        if (open)
            ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    };
    if (stepFails() || !writeAll(fd, text))
        return abandon("write", true);
    // The new file keeps the permission bits of the one it replaces.
    if (struct stat old{}; ::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    if (stepFails() || ::fsync(fd) != 0)
        return abandon("flush", true);
    const bool closeFault = stepFails();
    if (::close(fd) != 0 || closeFault) {
        if (closeFault)
            errno = EIO;
        return abandon("close", false);
    }
    if (stepFails() || ::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = "could not rename " + temporary + " to " + target + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    flushFolder(folderOf(target));
    return true;
}

void failSaveStepForTesting(int step)
{
    failingStep = step;
    stepsTaken = 0;
}

} // namespace zolvin::platform
