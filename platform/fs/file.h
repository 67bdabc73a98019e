// file.h: one open disk file with its buffer, including the atomic write that replaces a file only
// when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zolvin::platform {

// The check an atomic write's close makes just before it replaces its target:
// when it answers true the write stops there (failure ECANCELED, the temporary
// removed, the target as it was). The program installs its user-break test
// (platform/ui); null, the default, never stops a write.
void installReplaceCheck(bool (*check)());

// While one lives, atomic writes replace their targets without asking the
// replace check: for what must follow a change already made (the record of a
// file just saved), which a break is too late to stop. Pauses may nest.
class ReplaceCheckPause {
public:
    ReplaceCheckPause();
    ~ReplaceCheckPause();
    ReplaceCheckPause(const ReplaceCheckPause &) = delete;
    ReplaceCheckPause &operator=(const ReplaceCheckPause &) = delete;
};

// A temporary name beside the target, "<folder>/.<name>.<pid>-<n>.tmp", as
// atomic writes use: the next save or maintenance of the target removes one
// left by a process that no longer runs (`removeStaleTemporaries`). The file
// is not made.
std::string temporaryPathBeside(const std::string &target);
// Removes the target's temporary files, with the -wal, -shm and -journal
// companions a database made under such a name has, left by processes that no
// longer run. Files of live processes, this one included, stay.
void removeStaleTemporaries(const std::string &target);

// How a file is opened.
enum class FileMode {
    read,        // an existing file, reading; others may read it too
    update,      // an existing file, reading and writing; nobody else may use it
    create,      // made or emptied, reading and writing; nobody else may use it
    write,       // made or emptied, writing only; nobody else may use it
    atomicWrite, // new contents, reading and writing, in a temporary file beside
                 // the target; close renames it over the target
};

// Where a seek counts from (the C library's numbers).
enum class SeekOrigin { start = 0, current = 1, end = 2 };

// One open file, read and written through a buffer. The path is looked up as
// resolvePath says (paths.h). Others are kept away with advisory locks
// (shared for reading, exclusive otherwise); a file locked against the mode
// asked for does not open.
//
// An atomic write never touches the target until close: the contents go to a
// temporary file in the target's folder, which close flushes, forces to disk
// and renames over the target. When anything fails, or the file is abandoned
// or destroyed before close, the temporary is removed and the target stays as
// it was. A new file gets the permission bits of the file it replaces; a
// target that is a symbolic link stays one: the file it names is replaced.
// While it is written, the parts written are handed to the disk in large
// steps, so that the sync at close finds little left to do.
//
// A failed call sets the failure indicator, which stays until close; the
// failure text names the operation, the path and the system's reason.
class File {
public:
    File() = default;
    // Closes an open file; an atomic write not yet closed is abandoned.
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Closes (abandons) whatever was open, then opens. False with the failure
    // text when the file cannot be opened (missing for read or update, a
    // folder, locked, no permission).
    [[nodiscard]] bool open(std::string_view path, FileMode mode);
    bool isOpen() const { return fd_ >= 0; }
    // For an atomic write: close keeps the file it replaces under a second
    // name, the backup path (looked up as resolvePath says). An older file of
    // that name is let go at once: it takes a temporary name and a helper
    // thread removes it while the new contents are written (releasing a
    // large file's blocks takes the system a while). Close gives the old file
    // the backup name as well as its own (a link, no copy; a copy where the
    // file system has no links) once the new contents are on disk, just
    // before they replace it. Nothing is kept when the target does not exist.
    void keepReplacedAs(std::string_view backupPath);
    // The path opened, as the disk spells it (for an atomic write: the target).
    const std::string &path() const { return path_; }

    // Up to count bytes; the count read: fewer at the end of the file, 0 after
    // a failure or when the mode does not read.
    std::size_t read(void *bytes, std::size_t count);
    // Up to count bytes at the offset of a file opened to read, without
    // moving the position or touching the buffer and the failure indicator,
    // so that several threads may read parts of one file at once: the count
    // read (fewer only at the end of the file), or -1 when the system fails.
    std::int64_t readAt(std::int64_t offset, void *bytes, std::size_t count) const;
    // The next byte (0-255), or -1 at the end of the file or after a failure.
    int getChar();
    // The next byte without taking it; -1 as getChar.
    int peekChar();
    // True when no byte is left to read (or a failure stops reading).
    bool atEnd();
    // Writes all count bytes or fails (failure indicator set).
    bool write(const void *bytes, std::size_t count);
    // Moves the position; false (failure indicator set) for a position before
    // the start.
    bool seek(std::int64_t offset, SeekOrigin origin);
    // The current position.
    std::int64_t tell() const { return position_; }
    // The file's size in bytes, including bytes not yet written out; -1 on failure.
    std::int64_t size();

    bool failed() const { return failed_; }
    const std::string &failureText() const { return failureText_; }
    // The system's reason alone ("No space left on device").
    const std::string &failureReason() const { return failureReason_; }
    // The system's error number of the failure (ENOENT for a missing file); 0 when none.
    int failureError() const { return failureError_; }

    // Writes out what is buffered and releases the file; an atomic write is
    // then forced to disk and renamed over its target. False when anything
    // failed, now or before (an atomic write then leaves the target untouched
    // and no temporary behind). Nothing, true, when no file is open.
    bool close();
    // Releases the file without keeping an atomic write: the temporary is
    // removed, the target untouched. Other files are closed as by close.
    void abandon();

private:
    enum class BufferState { empty, reading, writing };

    // Sets the failure indicator with "operation path: reason".
    void fail(const char *operation, int error);
    bool openAtomic(const std::string &target);
    // Close's step that gives the replaced file its backup name; false with
    // the failure set.
    bool keepReplaced();
    // Waits for the helper thread that removes an older backup, if any.
    void finishRelease();
    // Copies the replaced file into a new file of the name, forced to disk.
    bool copyReplacedTo(const std::string &copy, int &error);
    // Hands what was written since the last hand-over to the disk once it is
    // large enough.
    void startWriteBack();
    // Writes the buffered bytes out.
    bool flush();
    // Makes the descriptor's offset the given one.
    bool moveTo(std::int64_t offset);
    // Fills the buffer from the current position; false at the end or on failure.
    bool fill();
    // Reads up to count bytes at the position into the caller's memory, past
    // the buffer (left empty); the count read, short at the end or on failure.
    std::size_t readDirect(char *bytes, std::size_t count);
    // Writes all count bytes at the file offset.
    bool writeAll(std::int64_t at, const char *bytes, std::size_t count);
    // Releases the descriptor; false when the system reports a failure.
    bool releaseDescriptor();
    void removeTemporary();
    void resetState();

    int fd_ = -1; // the open descriptor, -1 when closed
    FileMode mode_ = FileMode::read;
    std::string path_;          // resolved path (target of an atomic write)
    std::string temporaryPath_; // atomic write: the file written; else empty
    std::string replacedPath_;  // atomic write: the file close replaces (a link's target)
    std::string backupPath_;    // atomic write: the name the replaced file keeps; empty: none
    bool replaces_ = false;     // atomic write: the target existed at open
    std::string releasedPath_;  // the older backup's temporary name while it is removed
    std::thread releaser_;      // removes it while the file is written
    bool releaseDone_ = false;  // the releaser removed it (read after the join)
    std::vector<char> buffer_;  // capacity bufferCapacity once used
    BufferState state_ = BufferState::empty;
    std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::size_t bufferLength_ = 0;  // reading: bytes held; writing: bytes pending
    std::size_t bufferIndex_ = 0;   // reading: next byte to give
    std::int64_t position_ = 0;     // the logical position
    std::int64_t systemOffset_ = 0; // the descriptor's offset
    std::int64_t writtenEnd_ = 0;   // atomic write: the end of the bytes written out
    std::int64_t handedOver_ = 0;   // atomic write: bytes before it handed to the disk
    bool failed_ = false;
    std::string failureText_;   // "operation path: reason"
    std::string failureReason_; // "reason"
    int failureError_ = 0;      // the error number behind the failure
};

} // namespace zolvin::platform
