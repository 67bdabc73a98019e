// text_file.h: whole text files read, replaced atomically, and log files appended to a line at a
// time.
#pragma once

#include <string>
#include <string_view>

namespace zolvin::platform {

// What readTextFile found.
enum class TextReadKind {
    read,    // the whole file is in text
    missing, // no file of that name (text empty, no failure)
    failed,  // the file is there but could not be read (failure says why)
};

// Reads the whole file at path (looked up as resolvePath says) into text.
TextReadKind readTextFile(std::string_view path, std::string &text, std::string &failure);

// Replaces the file at path by the text: written to a temporary file in the
// same folder, forced to disk and renamed over the old file (see File's
// atomic write: permission bits and links are kept). False with failure
// ("operation path: reason") when any step failed; the old file is then
// untouched and no temporary file is left.
[[nodiscard]] bool saveTextAtomically(std::string_view path, std::string_view text,
                                      std::string &failure);

// Appends the line and a line break to the file at path, made when missing
// (its folder must exist). The file is locked while the line is written, so
// lines of two programs never mix. False with failure when the line could not
// be added: the file is then cut back to what it held before where the system
// allows, so a line is either there whole or not at all; a failing close can
// still report a failure after the line was written.
[[nodiscard]] bool appendLineToFile(std::string_view path, std::string_view line,
                                    std::string &failure);

} // namespace zolvin::platform
