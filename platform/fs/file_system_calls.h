// file_system_calls.h: the seam under the file layer: the system's file calls, real and recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zolvin::platform {

// The file calls the file layer makes. Every other part of platform/fs goes
// through the installed set, so a test can record the calls and make any one
// of them fail.
enum class FsOperation {
    open,
    read,
    write,
    seek,
    truncate,
    sync,
    close,
    lock,
    status,
    openStatus,
    rename,
    remove,
    listFolder,
    syncFolder,
    makeFolder,
    resolveLink,
    setPermissions,
    readAt,
    writeAccess,
    link,
    startWriteBack,
    hold,
    any, // in failure requests: counts every call
};

// How a file is opened.
enum class OpenKind {
    readOnly,           // existing file
    readWrite,          // existing file
    createReadWrite,    // made when missing, else kept as it is (truncate empties it)
    createWriteOnly,    // made when missing, else kept as it is (truncate empties it)
    createNewReadWrite, // made; fails when the name exists
};

// What a status call tells of a file.
struct FileStatus {
    bool isFolder = false;
    bool isRegularFile = false; // neither a folder nor a pipe, socket or device
    std::int64_t size = 0;      // bytes
    unsigned permissions = 0;   // the mode's permission bits (07777)
};

// The error number open answers for a name that is neither a regular file nor
// a folder (a pipe, a socket, a device): such names are refused before
// anything waits on them. Outside the system's numbers.
constexpr int notRegularFileError = 0x10000;

// The file calls. Each answers a failure (-1 or false) with the system's error
// number in error; interrupted calls are retried inside.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;

    // A descriptor, or -1. New files get the permissions less the user's mask.
    virtual int open(const std::string &path, OpenKind kind, unsigned permissions, int &error) = 0;
    // The bytes read (0 at the end of the file), or -1.
    virtual std::int64_t read(int fd, void *bytes, std::size_t count, int &error) = 0;
    // The bytes written (possibly fewer than count), or -1.
    virtual std::int64_t write(int fd, const void *bytes, std::size_t count, int &error) = 0;
    // Moves to the offset from the start; the new offset, or -1.
    virtual std::int64_t seek(int fd, std::int64_t offset, int &error) = 0;
    // Cuts the file to size bytes.
    virtual bool truncate(int fd, std::int64_t size, int &error) = 0;
    // Forces the file's data to the disk.
    virtual bool sync(int fd, int &error) = 0;
    // Releases the descriptor (also when it answers a failure).
    virtual bool close(int fd, int &error) = 0;
    // An advisory lock of the whole file without waiting: shared or exclusive.
    virtual bool lock(int fd, bool exclusive, int &error) = 0;
    virtual bool status(const std::string &path, FileStatus &out, int &error) = 0;
    virtual bool openStatus(int fd, FileStatus &out, int &error) = 0;
    // Renames, replacing an existing file of the new name in one step.
    virtual bool rename(const std::string &from, const std::string &to, int &error) = 0;
    // Removes a file (not a folder).
    virtual bool remove(const std::string &path, int &error) = 0;
    // The names in a folder, without "." and "..", in no particular order.
    virtual bool listFolder(const std::string &path, std::vector<std::string> &names,
                            int &error) = 0;
    // Forces the folder's entries (a rename into it) to the disk.
    virtual bool syncFolder(const std::string &path, int &error) = 0;
    // Makes one folder (its parent must exist), mode 0700 less the user's mask.
    virtual bool makeFolder(const std::string &path, int &error) = 0;
    // The file a symbolic link finally names, as an absolute path; false (with
    // EINVAL) when the path is not a link, or when the link leads nowhere.
    virtual bool resolveLink(const std::string &path, std::string &target, int &error) = 0;
    // Sets the permission bits (07777) of an open file exactly, mask or not.
    virtual bool setPermissions(int fd, unsigned permissions, int &error) = 0;
    // Whether the program's effective user may write the existing file, as
    // the system's access check answers it (access(2), W_OK): false with
    // EACCES for a file the user may not write, EROFS on a read-only file
    // system, ENOENT for a missing one.
    virtual bool mayWrite(const std::string &path, int &error) = 0;
    // Reads at the offset without moving the descriptor's offset; may be
    // called from several threads at once. The bytes read (fewer at the end
    // of the file), or -1. A set of calls that cannot answers -1 with ENOSYS
    // (the default), and readers then read in order.
    virtual std::int64_t readAt(int fd, void *bytes, std::size_t count, std::int64_t offset,
                                int &error);
    // Gives an existing file a second name (a hard link); fails with EEXIST
    // when the new name exists. A set of calls that cannot answers false with
    // ENOSYS (the default), and callers then copy the file.
    virtual bool link(const std::string &existing, const std::string &newName, int &error);
    // Starts writing count bytes of the file at the offset out to the disk
    // without waiting for them, so that a later sync has less left to do. A
    // hint: a failure changes nothing (the default answers ENOSYS).
    virtual bool startWriteBack(int fd, std::int64_t offset, std::int64_t count, int &error);
    // Opens an existing file for reading only to hold it: a file whose last
    // name goes keeps its blocks until the descriptor is closed. A descriptor,
    // or -1; callers go on without one (the default opens it as open does).
    virtual int openToHold(const std::string &path, int &error);
};

// The POSIX calls.
class PosixFileSystemCalls final : public FileSystemCalls {
public:
    int open(const std::string &path, OpenKind kind, unsigned permissions, int &error) override;
    std::int64_t read(int fd, void *bytes, std::size_t count, int &error) override;
    std::int64_t write(int fd, const void *bytes, std::size_t count, int &error) override;
    std::int64_t seek(int fd, std::int64_t offset, int &error) override;
    bool truncate(int fd, std::int64_t size, int &error) override;
    bool sync(int fd, int &error) override;
    bool close(int fd, int &error) override;
    bool lock(int fd, bool exclusive, int &error) override;
    bool status(const std::string &path, FileStatus &out, int &error) override;
    bool openStatus(int fd, FileStatus &out, int &error) override;
    bool rename(const std::string &from, const std::string &to, int &error) override;
    bool remove(const std::string &path, int &error) override;
    bool listFolder(const std::string &path, std::vector<std::string> &names, int &error) override;
    bool syncFolder(const std::string &path, int &error) override;
    bool makeFolder(const std::string &path, int &error) override;
    bool resolveLink(const std::string &path, std::string &target, int &error) override;
    bool setPermissions(int fd, unsigned permissions, int &error) override;
    bool mayWrite(const std::string &path, int &error) override;
    std::int64_t readAt(int fd, void *bytes, std::size_t count, std::int64_t offset,
                        int &error) override;
    bool link(const std::string &existing, const std::string &newName, int &error) override;
    bool startWriteBack(int fd, std::int64_t offset, std::int64_t count, int &error) override;
};

// The test implementation: makes the real calls, records each one and makes
// the requested ones fail. A failed call does nothing (a failed close still
// releases its descriptor, as the system's does) and answers the error asked for.
class RecordingFileSystemCalls final : public FileSystemCalls {
public:
    // One call made.
    struct Call {
        FsOperation operation;
        std::string path;      // the file's path (for descriptor calls: the path it was opened by)
        std::size_t bytes = 0; // read and write: the count asked for
        bool failed = false;   // made to fail
    };

    // Makes the n-th call (1-based, counted from now) of the operation fail
    // with the error number; FsOperation::any counts every call. One request at
    // a time: a new one replaces the old.
    void failCall(FsOperation operation, int n, int error);
    // Runs the action just before the n-th call (1-based, any operation,
    // counted from the last reset) is made: a test raises a signal's flag
    // there. One action at a time.
    void runBeforeCall(int n, void (*action)());
    // Makes every link answer the error (0: links work), as a file system
    // without links does; besides the failure request and kept by reset.
    void refuseLinks(int error) { linkError_ = error; }
    // Forgets the calls, the failure request and the action.
    void reset();
    // The record, the count and the failure first wait for a close handed to
    // the helper thread (closeInBackground), which records itself when it
    // runs: what they read is whole and no longer changes under the reader.
    const std::vector<Call> &calls() const;
    // Calls of the operation made since the last reset (any: all).
    int count(FsOperation operation) const;
    // True when the requested failure has happened.
    bool failureHappened() const;

    int open(const std::string &path, OpenKind kind, unsigned permissions, int &error) override;
    std::int64_t read(int fd, void *bytes, std::size_t count, int &error) override;
    std::int64_t write(int fd, const void *bytes, std::size_t count, int &error) override;
    std::int64_t seek(int fd, std::int64_t offset, int &error) override;
    bool truncate(int fd, std::int64_t size, int &error) override;
    bool sync(int fd, int &error) override;
    bool close(int fd, int &error) override;
    bool lock(int fd, bool exclusive, int &error) override;
    bool status(const std::string &path, FileStatus &out, int &error) override;
    bool openStatus(int fd, FileStatus &out, int &error) override;
    bool rename(const std::string &from, const std::string &to, int &error) override;
    bool remove(const std::string &path, int &error) override;
    bool listFolder(const std::string &path, std::vector<std::string> &names, int &error) override;
    bool syncFolder(const std::string &path, int &error) override;
    bool makeFolder(const std::string &path, int &error) override;
    bool resolveLink(const std::string &path, std::string &target, int &error) override;
    bool setPermissions(int fd, unsigned permissions, int &error) override;
    bool mayWrite(const std::string &path, int &error) override;
    std::int64_t readAt(int fd, void *bytes, std::size_t count, std::int64_t offset,
                        int &error) override;
    bool link(const std::string &existing, const std::string &newName, int &error) override;
    bool startWriteBack(int fd, std::int64_t offset, std::int64_t count, int &error) override;
    int openToHold(const std::string &path, int &error) override;

private:
    // Records the call; true when it must fail (error is then set).
    bool recordAndCheck(FsOperation operation, const std::string &path, std::size_t bytes,
                        int &error);
    std::string pathOf(int fd) const;

    PosixFileSystemCalls real_;
    std::vector<Call> calls_;
    std::vector<std::pair<int, std::string>> openPaths_; // descriptor, path it was opened by
    FsOperation failOperation_ = FsOperation::any;
    int failAt_ = 0;    // 1-based count of failOperation_ calls that fails; 0: none
    int failSeen_ = 0;  // failOperation_ calls counted towards failAt_
    int failError_ = 0; // error number the failed call answers
    bool failureHappened_ = false;
    int linkError_ = 0; // the error every link answers; 0: links work
    int actionAt_ = 0; // 1-based call before which action_ runs; 0: none
    void (*action_)() = nullptr;
    // Held while a call is recorded or a descriptor's path is kept or looked
    // up: calls may come from several threads.
    mutable std::mutex mutex_;
};

// The installed calls (the POSIX ones unless a test installed others).
FileSystemCalls &fileSystemCalls();
// Installs a set of calls; the caller keeps it alive while installed. Null
// restores the POSIX calls.
void installFileSystemCalls(FileSystemCalls *calls);

// Installs a set of calls for the life of the guard and restores the previous
// set afterwards (tests).
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls &calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls &) = delete;
    ScopedFileSystemCalls &operator=(const ScopedFileSystemCalls &) = delete;

private:
    FileSystemCalls *previous_; // the set installed before, null for the POSIX calls
};

// Closes the descriptor on a helper thread, through the calls installed now:
// for a descriptor whose close waits on the disk, such as the last one of a
// file whose last name is gone (the system frees its blocks then, and on a
// file system that discards freed blocks it waits for the discard). One such
// close is pending at a time: the next hand-over, a change of the installed
// calls and the end of the program wait for it.
void closeInBackground(int fd);
// Waits for the close handed to closeInBackground, if any.
void finishBackgroundClose();

// The system's text for an error number ("No space left on device").
std::string systemErrorText(int error);

} // namespace zolvin::platform
