// ini_file.h: the private-profile settings files: single keys of INI files, read and written in
// place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin::platform {

// The text of an INI file kept line by line, so that changing one key leaves
// every other line (comments, blank lines, keys the program does not know) as
// it was. A section starts at a line "[name]"; a key line is "key=value". Keys
// before the first section belong to none and are never found. Sections and
// keys compare without regard to ASCII case; where a key or section occurs
// twice, the first one counts. Values have no length limit.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    // The value of the key: trimmed of blanks, with one pair of enclosing
    // double or single quotes removed. Empty optional when the key is absent
    // (a present key with nothing after '=' answers an empty text).
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Sets the key's first occurrence, keeping the key as spelled in the file;
    // a missing key is added after the last key of the section's first
    // occurrence, a missing section at the end. A value that would not read
    // back as itself (blanks at either end, enclosing quotes) is written in
    // double quotes. The caller has checked the texts with isWritableEntry.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // The whole text, ending in a line break unless it is empty.
    std::string text() const;

private:
    // Index of the first line after the header of the section's first
    // occurrence; npos when the section is absent.
    std::size_t sectionBody(std::string_view section) const;
    // Index of the key's line in the section starting at body; npos when absent.
    std::size_t keyLine(std::size_t body, std::string_view key) const;

    std::vector<std::string> lines_; // lines without '\n' (a '\r' before it stays)
    bool crlf_ = false;              // the text used "\r\n"; added lines follow it
};

// True when section, key and value can be written without changing the
// file's structure: no line break anywhere, no ']' in the section, no '=' in
// the key and no key beginning with '[' or ';'. An empty key is allowed.
bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value);

// The integer at the start of a profile text: blanks skipped, an optional
// sign, then "0x" and hexadecimal digits or decimal digits, up to the first
// other character; 0 when no digit follows; limited to the int range. An
// empty text answers the default.
int parseProfileInt(std::string_view text, int defaultValue);

// Reads the file into the document (through platform/fs). False, with the
// document empty, when the file is missing or cannot be read; failure then
// says why, and stays empty for a missing file.
bool loadIniDocument(const std::string &path, IniDocument &document, std::string &failure);

// The key's value from the file at path, or the default when the file or key
// is missing.
std::string readProfileString(const std::string &path, std::string_view section,
                              std::string_view key, const std::string &defaultValue);
// The key's value as parseProfileInt reads it, or the default when the file or
// key is missing.
int readProfileInt(const std::string &path, std::string_view section, std::string_view key,
                   int defaultValue);

// Sets one key in the file at path (made when missing; its folder must
// exist), keeping every other line, and saves it with platform/fs's
// saveTextAtomically. False with a failure text (operation, path, system
// message) when the entry is not writable, the existing file cannot be read
// or the save failed; the file is then unchanged.
[[nodiscard]] bool writeProfileString(const std::string &path, std::string_view section,
                                      std::string_view key, std::string_view value,
                                      std::string &failure);

// One key of a group written together.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets several keys in one save, in order: all of them or, on failure, none.
[[nodiscard]] bool writeProfileEntries(const std::string &path,
                                       const std::vector<IniEntry> &entries, std::string &failure);

} // namespace zolvin::platform
