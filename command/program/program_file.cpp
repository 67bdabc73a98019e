// program_file.cpp: the program object, its plain and scrambled files, the program list and
// the program directory.
#include "command/program/program_file.h"

#include "core/objects/byte_buffer.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "workfile/store/file_names.h"
#include "workfile/store/file_specification.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>

namespace zolvin {

namespace {

std::vector<Program *> &livePrograms()
{
    static std::vector<Program *> programs;
    return programs;
}

vstring &runningProgramDirectory()
{
    static vstring directory;
    return directory;
}

// A key from 0 to 31999 drawn from the system's random source, so that
// saving a program never moves the user's seeded random stream. Where that
// source fails, a counter still gives each save its own key.
std::uint16_t newScrambleKey()
{
    static std::atomic<unsigned> fallback{12345};
    try {
        std::random_device source;
        return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 31999)(source));
    } catch (const std::exception &) {
        return static_cast<std::uint16_t>((fallback += 7919) % 32000);
    }
}

std::uint32_t readLE32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Puts the file name in the subject of a file error just raised; a user
// break or lack of memory stays as it was.
void nameFileInError(const vstring &fileName)
{
    const int code = errorCode();
    if (code == errNone || code == errUserBreak || code == errOutOfMemory)
        return;
    forceError(code, fileName, errorDetail());
}

} // namespace

Program::Program()
{
    livePrograms().push_back(this);
}

Program::~Program()
{
    std::vector<Program *> &programs = livePrograms();
    programs.erase(std::remove(programs.begin(), programs.end(), this), programs.end());
}

int Program::typeCode() const
{
    return typeProgram;
}

int Program::viewMenuIndex() const
{
    return 24;
}

const char *Program::name() const
{
    return name_.c_str();
}

vstring Program::nameText() const
{
    return name_;
}

void Program::print(const vstring &)
{
    if (errorPending())
        return;
    if (encrypted_) {
        setErrorCode(errEncryptedProgram);
        return;
    }
    setErrorWithText(errNotAvailable, vstring("Printing a program"), vstring());
}

void Program::setProgramName(const vstring &name)
{
    name_ = name.upperCased();
}

void Program::setText(std::string_view text)
{
    text_.assign(text);
    unsavedChanges_ = true;
}

bool Program::load(const vstring &fileName)
{
    if (errorPending())
        return false;
    FileSpecification file;
    std::string bytes;
    if (file.openNamedForReading(fileName, true)) {
        const std::int64_t size = file.size();
        // Line records count offsets in an int: a larger file is no program.
        if (size >= (std::int64_t{1} << 31) - 1)
            setErrorWithText(errReadingFile, fileName,
                             vstring("a file of 2147483647 bytes or more"));
        if (!errorPending() && size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (file.read(bytes.data(), size) != size && !errorPending())
                setErrorWithText(errReadingFile, fileName, vstring("the file ended early"));
        }
    }
    file.abandon();
    nameFileInError(fileName);
    if (errorPending())
        return false;
    takeFileBytes(std::move(bytes), fileName);
    fileName_ = fileName;
    unsavedChanges_ = false;
    return !errorPending();
}

void Program::takeFileBytes(std::string bytes, const vstring &fileName)
{
    const bool tagged = bytes.size() >= static_cast<std::size_t>(scrambledProgramHeaderSize) &&
                        static_cast<unsigned char>(bytes[0]) == scrambledProgramTag[0] &&
                        static_cast<unsigned char>(bytes[1]) == scrambledProgramTag[1];
    if (!tagged) {
        text_ = std::move(bytes);
        return;
    }
    const auto key = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) |
                                                (static_cast<unsigned char>(bytes[3]) << 8));
    const std::uint32_t stored = readLE32(bytes, 4);
    ByteBuffer body;
    if (!body.assign(bytes.data() + scrambledProgramHeaderSize,
                     static_cast<int>(bytes.size()) - scrambledProgramHeaderSize))
        return;
    // A tagged file is a scrambled program: one whose checksum does not hold
    // (a damaged file, or a plain text that starts with the tag by chance)
    // never runs, not even as plain text.
    encrypted_ = true;
    if (body.checksum() != stored) {
        text_.clear();
        setErrorWithText(errInvalidChecksum, vstring(), fileName);
        return;
    }
    body.scramble(key);
    text_.assign(reinterpret_cast<const char *>(body.bytes()),
                 static_cast<std::size_t>(body.length()));
}

bool Program::save(const vstring &fileName)
{
    if (errorPending())
        return false;
    const std::string image = encrypted_ ? scrambledProgramImage(text_, newScrambleKey()) : text_;
    if (errorPending())
        return false;
    FileSpecification file;
    if (file.openNamedForAtomicWriting(fileName, true, true)) {
        file.write(image.data(), static_cast<std::int64_t>(image.size()));
        if (errorPending())
            file.abandon();
        else
            (void)file.close();
    }
    nameFileInError(fileName);
    if (errorPending())
        return false;
    fileName_ = fileName;
    unsavedChanges_ = false;
    zolvinIni().addRecentFile(fileName, false);
    return true;
}

const std::vector<Program *> &programList()
{
    return livePrograms();
}

Program *findProgramByName(const vstring &name)
{
    const vstring wanted = name.upperCased();
    const std::vector<Program *> &programs = livePrograms();
    for (auto it = programs.rbegin(); it != programs.rend(); ++it)
        if ((*it)->programName() == wanted)
            return *it;
    return nullptr;
}

std::string scrambledProgramImage(std::string_view text, std::uint16_t key)
{
    ByteBuffer body;
    if (!body.assign(text.data(), static_cast<int>(text.size())))
        return {};
    body.scramble(key);
    const std::uint32_t checksum = body.checksum();
    std::string image(static_cast<std::size_t>(scrambledProgramHeaderSize), '\0');
    image[0] = static_cast<char>(scrambledProgramTag[0]);
    image[1] = static_cast<char>(scrambledProgramTag[1]);
    image[2] = static_cast<char>(key & 0xFF);
    image[3] = static_cast<char>(key >> 8);
    for (int i = 0; i < 4; ++i)
        image[static_cast<std::size_t>(4 + i)] = static_cast<char>((checksum >> (8 * i)) & 0xFF);
    image.append(reinterpret_cast<const char *>(body.bytes()),
                 static_cast<std::size_t>(body.length()));
    return image;
}

const vstring &programDirectory()
{
    return runningProgramDirectory();
}

void setProgramDirectory(const Program *program)
{
    vstring &directory = runningProgramDirectory();
    directory.clear();
    if (!program || program->fileName().isEmpty() || errorPending())
        return;
    vstring path = program->fileName();
    makeAbsolutePath(path);
    if (errorPending()) {
        // A path that cannot be made absolute leaves no folder; its error is
        // the load's to report, not the run's.
        clearError();
        return;
    }
    directory = getFileDirectory(path);
}

} // namespace zolvin
