// ini_file.cpp: INI files read and changed line by line, saved through a temporary file.
#include "platform/settings/ini_file.h"

#include "platform/fs/text_file.h"

#include <cctype>
#include <climits>

namespace zolvin::platform {

namespace {

// Takes INI text apart into lines, finds or edits single keys in them, and saves the result
// through platform/fs. Lookups and edits share parseLine as the one reading of a line: sectionBody
// finds a header, keyLine searches from there to the next header, and value and setValue build on
// both. The file functions load a new IniDocument for each call, so nothing is cached between
// calls. Writing checks the entries with isWritableEntry first, then loads, edits and saves the
// whole text once.
constexpr std::size_t npos = std::string::npos;

// Blanks are the control characters and the space.
bool isBlank(char c)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as a blank and be trimmed away.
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
    // Works without the locale, so bytes above 0x7F stay as they are and non-ASCII letters match
    // only in the same case.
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
    // The mark has to go before trimming, because its bytes are not blanks: with it in place, a
    // first line "[Options]" would not start with '[' and its section would not be found.
    if (line.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark opening the file
        line.remove_prefix(3);
    line = trimmed(line);
    // Comments are sorted out before the search for '=', so "# hash comment=not a key" never
    // becomes a key.
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return {};
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == npos)
            return {};
        // Text after the bracket is ignored: "[Options] x" names the section "Options".
        return {LineKind::section, trimmed(line.substr(1, close - 1)), {}};
    }
    // The first '=' divides the line, so a value may hold more of them: "Key=a=b;c" gives "a=b;c".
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
    // Mirrors the quote removal in IniDocument::value, and the two must change together. 'x' is
    // stored as "'x'", so that only the outer pair is lost on reading; a lone quote is too short
    // to be a pair and stays bare.
    return value.size() >= 2 && (first == '"' || first == '\'') && value.back() == first;
}

} // namespace

IniDocument::IniDocument(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        // A final '\n' opens no further line: "a\n" gives one line and "a\n\nb" three. As text()
        // ends each line with '\n', loading and saving adds no blank lines.
        std::size_t end = text.find('\n', start);
        if (end == npos)
            end = text.size();
        lines_.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The first line alone decides for the whole document.
    crlf_ = !lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r';
}

std::size_t IniDocument::sectionBody(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        // The result may equal lines_.size() when the header is the last line; keyLine then
        // searches nothing and setValue inserts at the end.
        if (line.kind == LineKind::section && equalsIgnoringCase(line.name, section))
            return i + 1;
    }
    return npos;
}

std::size_t IniDocument::keyLine(std::size_t body, std::string_view key) const
{
    for (std::size_t i = body; i < lines_.size(); ++i) {
        const ParsedLine line = parseLine(lines_[i]);
        // The next header ends the search, even when it repeats the same section name.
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
    // The view points into lines_, so the result is copied into a string on return.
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
        // The line is cut at its '=' and gets the document's line ending: "  Max Iterations =  250
        // " set to 100 becomes "  Max Iterations =100".
        lines_[index] = old.substr(0, old.find('=')) + "=" + valueText + lineEnd;
        return;
    }
    // Starting at body puts the first key of a section without keys right under its header.
    // Otherwise the new line follows the last key, before any blank lines and comments that lead
    // up to the next section.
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
        // The length is given because the set contains a NUL, at which a plain literal would end.
        return text.find_first_of(std::string_view("\r\n\0", 3)) != npos;
    };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return false;
    if (trimmed(section).empty() || section.find(']') != npos || key.find('=') != npos)
        return false;
    // The key is judged trimmed, as parseLine sees it: " ;x" would read back as a comment and
    // "[Other]" as a header. An empty key gives "=4", which parses as a key line with an empty
    // name.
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
    // Without a digit after it, "0x" is no prefix: the text is read as decimal and gives 0,
    // stopping at the 'x'.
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
        // Limiting after each digit keeps the next step far below the long long range. The limit
        // is INT_MAX + 1 so that the negative side reaches INT_MIN: "-99999999999" stops at
        // 2147483648 and becomes -2147483648, while the positive text is cut to 2147483647 below.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long result = negative ? -magnitude : magnitude;
    return static_cast<int>(result > INT_MAX ? INT_MAX : result);
}

bool loadIniDocument(const std::string &path, IniDocument &document, std::string &failure)
{
    document = IniDocument();
    std::string text;
    if (readTextFile(path, text, failure) != TextReadKind::read)
        return false;
    document = IniDocument(text);
    return true;
}

std::string readProfileString(const std::string &path, std::string_view section,
                              std::string_view key, const std::string &defaultValue)
{
    IniDocument document;
    std::string failure;
    if (!loadIniDocument(path, document, failure))
        return defaultValue;
    // A key present with an empty value gives the empty text, not the default.
    return document.value(section, key).value_or(defaultValue);
}

int readProfileInt(const std::string &path, std::string_view section, std::string_view key,
                   int defaultValue)
{
    IniDocument document;
    std::string failure;
    if (!loadIniDocument(path, document, failure))
        return defaultValue;
    const std::optional<std::string> text = document.value(section, key);
    // Unlike readProfileString, an empty value gives the default here, through parseProfileInt.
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
    // Every entry is checked before the file is touched, so one refused entry stops the whole
    // group.
    for (const IniEntry &entry : entries) {
        if (isWritableEntry(entry.section, entry.key, entry.value))
            continue;
        failure = "could not write key \"" + entry.key + "\" to " + path +
                  ": a line break, ']' in the section or '=' in the key";
        return false;
    }
    // A file that is there but cannot be read is not replaced: its other keys would be lost.
    IniDocument document;
    // An empty failure is what tells a missing file from an unreadable one, so text left by the
    // caller must go first. A missing file continues with the empty document and is created by the
    // save.
    failure.clear();
    if (!loadIniDocument(path, document, failure) && !failure.empty())
        return false;
    for (const IniEntry &entry : entries)
        document.setValue(entry.section, entry.key, entry.value);
    return saveTextAtomically(path, document.text(), failure);
}

} // namespace zolvin::platform
