// program_file.h: the program object (type code 7, PROGRAM), its plain and scrambled program
// files, the program-wide list of programs and the folder of the program being run.
#pragma once

#include "command/program/execution_handler.h"
#include "core/objects/view_object.h"
#include "core/text/vstring.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// The first two bytes of a scrambled program file (the 16-bit value 0x0102
// stored little-endian); the header then holds the 16-bit key and the 32-bit
// checksum of the scrambled text, and the scrambled text follows.
inline constexpr unsigned char scrambledProgramTag[2] = {0x02, 0x01};
inline constexpr int scrambledProgramHeaderSize = 8;

// A program: the text of a command-language program, plain or scrambled
// ("encrypted"). Every program is in the program list while it lives.
// Whoever makes one owns it: RUN's open programs (see `openProgramFile`), an
// INCLUDE's handler, a test. A scrambled program's text is never shown,
// printed or put in messages; its lines show as "Encrypted program line".
// The scramble only hides the text from a casual look at the file: the key
// is in the file and anyone can reverse it.
class Program final : public viewObject, public ProgramText {
public:
    Program();
    ~Program() override;

    // --- Object protocol ---
    int typeCode() const override;      // 7, PROGRAM
    int viewMenuIndex() const override; // 24, the text views
    const char *name() const override;  // the program's name, upper case
    vstring nameText() const override;
    // Encrypted: error 1001 "Encrypted files may not be printed or modified".
    // A plain program's text is not printed in this version: error 950.
    void print(const vstring &options) override;

    // --- ProgramText ---
    std::string_view text() const override { return text_; }
    bool isEncrypted() const override { return encrypted_; }
    vstring programName() const override { return name_; }

    // Stores the name upper-cased.
    void setProgramName(const vstring &name);
    // Replaces the text (as an edit would: the program then has unsaved changes).
    void setText(std::string_view text);
    // Makes the program encrypted for good: later saves write the scrambled form.
    void markEncrypted() { encrypted_ = true; }

    // Replaces the text by the file's. A file of 8 bytes or more that starts
    // with the scrambled tag makes the program encrypted and is unscrambled
    // when its checksum matches; when it does not, the text is emptied and the
    // load fails with error 1000 "Invalid checksum in encrypted file" and the
    // file name as detail. The file's name is remembered as given; the program
    // has no unsaved changes then. Fails with the file layer's error (9
    // missing, 46 not a regular file or not readable, 47) and the text
    // unchanged.
    [[nodiscard]] bool load(const vstring &fileName);
    // Writes the text to the file, replacing it only once complete: plain, or
    // for an encrypted program the 8-byte header and the text scrambled with
    // a new key drawn from an independent source (never the user's random
    // generator, whose stream a save must not move). Clears the unsaved
    // changes and remembers the file name. Errors 46 and 48 with the file name.
    [[nodiscard]] bool save(const vstring &fileName);

    // The file the program was loaded from or saved to, as given; empty when none.
    const vstring &fileName() const { return fileName_; }
    // Names the file a later save writes (a program declared for a file that
    // does not exist yet); nothing is read or written.
    void setFileName(const vstring &fileName) { fileName_ = fileName; }
    bool unsavedChanges() const { return unsavedChanges_; }
    void setUnsavedChanges(bool changed) { unsavedChanges_ = changed; }

    // Makes a file's bytes the text as load does (the file name only names
    // the file in the error): bytes that start with the scrambled tag make the
    // program encrypted and are unscrambled when their checksum holds; when it
    // does not, the text is empty and error 1000 is pending, with the file name
    // as detail. Any other bytes are kept as plain text.
    void takeFileBytes(std::string bytes, const vstring &fileName);

private:

    vstring name_;                // upper case; empty while the program has none
    std::string text_;            // the program's lines, as stored
    vstring fileName_;            // as given; empty when none
    bool encrypted_ = false;      // once set, never cleared
    bool unsavedChanges_ = false; // edited since it was loaded or saved
};

// Every live program, oldest first.
const std::vector<Program *> &programList();
// The newest live program of that name (compared upper case); null when none.
Program *findProgramByName(const vstring &name);

// The scrambled file image of a text with the key: the tag, the key, the
// checksum of the scrambled bytes, then those bytes. Null result and error 4
// when memory runs out.
std::string scrambledProgramImage(std::string_view text, std::uint16_t key);

// The folder of the program being run (where INCLUDE looks for files and
// @RUNPATH points): the folder of the program's file, made absolute in the
// default folder; empty when no program runs or it has no file.
const vstring &programDirectory();
// Sets the folder from the program's file name; null empties it.
void setProgramDirectory(const Program *program);

} // namespace zolvin
