// file_specification.h: a disk file as a byte stream, also the text file of reports, imports and
// programs.
#pragma once

#include "core/text/vstring.h"
#include "platform/fs/file.h"
#include "workfile/store/io_specification.h"

#include <cstdint>
#include <memory>

namespace zolvin {

// A disk file opened through platform/fs: the name is taken as typed, a file
// missing under it is looked for under another letter case, and a drive or
// network path is refused (error 415). Text and binary modes read the same
// bytes.
//
// Saves use the atomic mode (openForAtomicWriting): the contents go to a
// temporary file beside the target, close renames it over the target when no
// error is pending, and anything else (an error pending at close, a failing
// write, destruction before close) removes the temporary and leaves the
// target as it was.
//
// A failing call sets 46 (open), 47 (read) or 48 (write) and closes the file;
// the file's name becomes the error's detail (with the system's reason). A
// stream in error stays closed: later operations see the pending error and do
// nothing until it is cleared.
class FileSpecification final : public IOSpecification {
public:
    FileSpecification() = default;
    explicit FileSpecification(const vstring &path);
    // Closes the file; an atomic write not yet closed is abandoned.
    ~FileSpecification() override;

    // --- IOSpecification ---

    // Closes an open file and answers 0, or -1 when writing it out failed
    // (error 48). An atomic write is committed when no error is pending, else
    // abandoned. A pending error 40-49 without detail gets the file name as detail.
    int close() override;
    // Error 9 "not found on disk" (subject: the path) when the file does not
    // exist; 46 when it cannot be opened. Other programs may read it meanwhile.
    [[nodiscard]] bool openForReading(bool binary) override;
    // Reading and writing: an existing file, or (create) a file made or
    // emptied. With allowExisting 0 an existing file gives error 802 "Object
    // already exists" and is left untouched. Nobody else may use the file meanwhile.
    [[nodiscard]] bool openForUpdate(bool create, bool binary, bool allowExisting) override;
    void write(const void *bytes, std::int64_t count) override;
    std::int64_t read(void *bytes, std::int64_t count) override;
    void seekForWriting(std::int64_t offset, int origin) override;
    void seekForReading(std::int64_t offset, int origin) override;
    // Moves to the end; the end's offset (0 with an error pending).
    std::int64_t seekEnd() override;
    // The path with one pair of enclosing double quotes removed; the base name
    // follows it.
    void setFileName(const vstring &name) override;
    std::unique_ptr<IOSpecification> clone() const override;
    // The file's size in bytes; -1 when it is not open or an error is pending.
    std::int64_t size() override;
    // A file opened for reading reads through platform::File::readAt; -1 otherwise.
    std::int64_t readConcurrently(std::int64_t offset, void *bytes, std::int64_t count) override;

    // --- Opening ---

    // Writing only, the file made or emptied; 802 as openForUpdate.
    [[nodiscard]] bool openForWriting(bool binary, bool allowExisting);
    // Reading and writing new contents that replace the file only at close
    // (see the class comment); 802 as openForUpdate. The target is not touched
    // before close.
    [[nodiscard]] bool openForAtomicWriting(bool binary, bool allowExisting);
    [[nodiscard]] bool openNamedForReading(const vstring &path, bool binary);
    [[nodiscard]] bool openNamedForWriting(const vstring &path, bool binary, bool allowExisting);
    [[nodiscard]] bool openNamedForAtomicWriting(const vstring &path, bool binary,
                                                 bool allowExisting);
    // For an atomic write: the file it replaces keeps the backup name as
    // well when the write is committed (platform::File::keepReplacedAs).
    void keepReplacedAs(const vstring &backupPath);
    // Abandons an atomic write (temporary removed, target untouched); closes
    // any other file as close does. Works while an error is pending.
    void abandon();
    bool isOpen() const { return file_.isOpen(); }

    // The current position; 0 with an error pending.
    std::int64_t tell();
    // Closes and removes the file; true when it was removed.
    bool deleteFile();
    // True when the last operation of the kind failed: with an error pending
    // the file is closed; with no file open, error 46; when the file reports a
    // failure, error 46 (open), 47 (read) or 48 (write) and the file is closed.
    enum class CheckKind { open, read, write };
    bool checkError(CheckKind kind);

    // --- Text ---

    // Formatted output as the C library writes it; each checks for a write error.
    void printShort(std::int16_t value);     // "%hd"
    void printLong(long value);              // "%ld"
    void printUnsigned(unsigned long value); // "%lu"
    void printFloat(float value);            // "%f"
    void printDouble(double value);          // "%lf"
    void printChar(char value);              // "%c"
    void printText(const vstring &text);     // "%s"
    void printLine(const vstring &text);     // the text and a line feed
    // "%.12g"; writes even while an error is pending (when the file is open).
    void printNumber12(double value);

    // Formatted input: blanks skipped, then a number as the C library's
    // "%hd", "%ld", "%lu", "%f", "%lf" reads it. True with the value when one
    // was read; false (value unchanged, no error) when the text there is not a
    // number or the file has ended; a value beyond the type's range is false.
    bool scanShort(std::int16_t &value);
    bool scanLong(long &value);
    bool scanUnsigned(unsigned long &value);
    bool scanFloat(float &value);
    bool scanDouble(double &value);
    // The next character, blanks included; false at the end of the file.
    bool scanChar(char &value);
    // Reads characters up to and including the next comma; c ends as ',' or,
    // at the end of the file, as the last character read. False at the end.
    bool skipToComma(char &c);
    // The next character without taking it; -1 at the end of the file.
    int peekChar();
    // True when nothing is left to read (also when no file is open).
    bool atEndOfFile();

    // Reads one line of any length into line: the characters up to the next
    // line feed, which is taken; a carriage return before the line feed is
    // dropped, so LF and CRLF files read alike; a last line without a line
    // feed counts. Every byte (0xFF too) is data. True when a line was read;
    // false at the end of the file (error 49 "Unexpected end of file" when
    // endOfFileIsError) or on an error (47).
    bool readLine(vstring &line, bool endOfFileIsError);

private:
    // The checks shared by the opens: path form, then 802 when allowExisting
    // is 0 and the file exists.
    bool prepareOpen(bool allowExisting);
    bool openFile(platform::FileMode mode);
    // Sets the error of the kind with the file's failure as detail, and closes.
    // A write stopped by a user break before it replaced its target reports
    // the break instead.
    void reportFailure(int code);
    // Sets error 1 "User Break" and lowers the break flag.
    void reportUserBreak();
    void writeText(std::string_view text);
    // Skips blanks, then collects the longest text that begins a number of
    // the kind (integer or floating); empty when none.
    std::string scanNumberText(bool floating);

    platform::File file_; // closed when no stream is open
    bool atomic_ = false; // the last open was an atomic write
};

// True when the text reads as a number (leading blanks, then a number at its
// start, as "%lf" reads it) with value set; else, when the letters N and A
// (either case) stand next to each other anywhere in the text, value = NA and
// true; else false.
bool parseNumberOrNA(const vstring &text, double &value);

} // namespace zolvin
