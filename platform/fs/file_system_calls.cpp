// file_system_calls.cpp: the POSIX file calls and the recording test implementation.
#include "platform/fs/file_system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zolvin::platform {

namespace {

// Carries out file calls on POSIX, either directly or through a recording wrapper that can make a
// chosen call fail. Callers fetch the current set from fileSystemCalls(), which follows one global
// pointer and falls back to the POSIX object when it is null. The recording set notes a call
// first, then either answers the requested error or passes the call on to its own POSIX object. A
// single helper thread may be closing a descriptor through the current set, so changing the set,
// or reading or resetting a record, waits for that close first.
PosixFileSystemCalls posixCalls;
FileSystemCalls *installedCalls = nullptr;

// The helper thread of closeInBackground. Defined after the POSIX calls, so
// that the end of the program waits for it while those calls still exist.
class BackgroundClose {
public:
    // A std::thread destroyed while still joinable ends the program, so the join has to happen
    // here.
    ~BackgroundClose() { finish(); }
    void start(FileSystemCalls &calls, int fd)
    {
        // Held across the join as well, so two hand-overs cannot both touch closer_. The helper
        // does not take this mutex, which is why joining under it does not deadlock; the close it
        // runs must not call back into this object.
        const std::lock_guard<std::mutex> held(mutex_);
        // Assigning to a thread that is still joinable would terminate the program, so the earlier
        // close is joined before closer_ is replaced.
        wait();
        try {
            // The set is captured by reference and the descriptor by value. The set must therefore
            // outlive the close, which the installers ensure by calling finish() before they
            // switch.
            closer_ = std::thread([&calls, fd] {
                // Nobody is left to receive the result of a background close, so its error is
                // dropped.
                int ignored = 0;
                calls.close(fd, ignored);
            });
        } catch (const std::system_error &) {
            int ignored = 0;
            calls.close(fd, ignored); // no thread to be had: closed here
        }
    }
    void finish()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        wait();
    }

private:
    void wait()
    {
        // False before the first hand-over and after a join, which makes repeated waits harmless.
        // Callers hold mutex_.
        if (closer_.joinable())
            closer_.join();
    }

    std::mutex mutex_;
    std::thread closer_;
};

BackgroundClose backgroundClose;

int openFlags(OpenKind kind)
{
    // There is no default case, so a compiler can warn when a new kind lacks its flags. O_TRUNC is
    // absent throughout: opening leaves existing contents alone.
    switch (kind) {
    case OpenKind::readOnly:
        return O_RDONLY;
    case OpenKind::readWrite:
        return O_RDWR;
    case OpenKind::createReadWrite:
        return O_RDWR | O_CREAT;
    case OpenKind::createWriteOnly:
        return O_WRONLY | O_CREAT;
    case OpenKind::createNewReadWrite:
        // O_EXCL makes the existence check and the creation one step, so of two processes creating
        // the same name one gets EEXIST.
        return O_RDWR | O_CREAT | O_EXCL;
    }
    // Reaching this point is undefined behaviour, so kind must be one of the listed values.
    __builtin_unreachable();
}

void fillStatus(const struct stat &info, FileStatus &out)
{
    out.isFolder = S_ISDIR(info.st_mode);
    out.isRegularFile = S_ISREG(info.st_mode);
    out.size = static_cast<std::int64_t>(info.st_size);
    // The mask drops the file type bits: a mode of 0100644 gives isRegularFile true and
    // permissions 0644.
    out.permissions = static_cast<unsigned>(info.st_mode & 07777);
}

} // namespace

// ---- POSIX -----------------------------------------------------------------------

int PosixFileSystemCalls::open(const std::string &path, OpenKind kind, unsigned permissions,
                               int &error)
{
    // Opened without waiting, so that a pipe or a device is seen for what it
    // is before anything waits on it; only files and folders are kept.
    int fd;
    // O_CLOEXEC keeps the descriptor out of programs started later by exec. The permissions matter
    // just for the kinds that create a file.
    do
        fd = ::open(path.c_str(), openFlags(kind) | O_CLOEXEC | O_NONBLOCK,
                    static_cast<mode_t>(permissions));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, because the stat below may overwrite errno.
        error = errno;
        // A pipe opened for writing without a reader answers ENXIO.
        struct stat info {};
        // ENXIO is translated just when the name can be examined and is not a regular file;
        // otherwise the system's own number stands.
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            error = notRegularFileError;
        return -1;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer holds even if the name was
    // replaced after the open.
    if (::fstat(fd, &info) != 0) {
        // Taken before close, which may set errno itself.
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        error = notRegularFileError;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Puts the descriptor back into blocking mode for its later use and keeps the other flags:
    // O_RDWR | O_NONBLOCK becomes O_RDWR. If that fails the descriptor is not handed out.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::int64_t PosixFileSystemCalls::read(int fd, void *bytes, std::size_t count, int &error)
{
    ssize_t n;
    // Retries just when a signal came before any byte was moved. A short count is passed on as it
    // is, so a caller wanting the full count has to loop.
    do
        n = ::read(fd, bytes, count);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        error = errno;
    return n;
}

std::int64_t PosixFileSystemCalls::write(int fd, const void *bytes, std::size_t count, int &error)
{
    ssize_t n;
    // A partial write, such as 3000 of 4096 bytes, is a success here; the caller writes the
    // remainder.
    do
        n = ::write(fd, bytes, count);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        error = errno;
    return n;
}

std::int64_t PosixFileSystemCalls::seek(int fd, std::int64_t offset, int &error)
{
    // A negative offset fails with EINVAL. An offset past the end is allowed and does not change
    // the file's size by itself.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    if (at < 0)
        error = errno;
    return at;
}

bool PosixFileSystemCalls::truncate(int fd, std::int64_t size, int &error)
{
    int result;
    // A size beyond the current end extends the file with zero bytes.
    do
        result = ::ftruncate(fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        error = errno;
    return result == 0;
}

bool PosixFileSystemCalls::sync(int fd, int &error)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        error = errno;
    return result == 0;
}

bool PosixFileSystemCalls::close(int fd, int &error)
{
    // Linux releases the descriptor even when close is interrupted: no retry.
    if (::close(fd) == 0)
        return true;
    error = errno;
    // An interrupted close counts as done, so the answer is true although error holds EINTR.
    return error == EINTR;
}

bool PosixFileSystemCalls::lock(int fd, bool exclusive, int &error)
{
    int result;
    // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK. The lock belongs to this
    // open of the file: a second open of the same path in the same process conflicts with it, and
    // closing the last descriptor of this open releases it.
    do
        result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        error = errno;
    return result == 0;
}

bool PosixFileSystemCalls::status(const std::string &path, FileStatus &out, int &error)
{
    struct stat info {};
    // Follows symbolic links, so a link to a folder is reported as a folder and a dangling link
    // fails with ENOENT.
    if (::stat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    fillStatus(info, out);
    return true;
}

bool PosixFileSystemCalls::openStatus(int fd, FileStatus &out, int &error)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        return false;
    }
    fillStatus(info, out);
    return true;
}

bool PosixFileSystemCalls::rename(const std::string &from, const std::string &to, int &error)
{
    // Both names must be on the same file system, else the call fails with EXDEV.
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

bool PosixFileSystemCalls::remove(const std::string &path, int &error)
{
    // Takes away the name; the contents last while another name or an open descriptor refers to
    // them.
    if (::unlink(path.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

bool PosixFileSystemCalls::listFolder(const std::string &path, std::vector<std::string> &names,
                                      int &error)
{
    // Old names are dropped even when the folder cannot be opened. After a failure midway, the
    // names read so far stay in the list.
    names.clear();
    // An empty path stands for the current folder, as in syncFolder.
    DIR *folder = ::opendir(path.empty() ? "." : path.c_str());
    if (!folder) {
        error = errno;
        return false;
    }
    // readdir answers null both at the end and on an error, and leaves errno alone at the end.
    // Zeroing it first is what tells the two apart.
    errno = 0;
    while (const struct dirent *entry = ::readdir(folder)) {
        // Copied, since the next readdir may reuse the entry's storage.
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        // Cleared again because the work in the loop body, such as an allocation, may have set
        // errno.
        errno = 0;
    }
    // Kept before closedir can change errno.
    const int readError = errno;
    ::closedir(folder);
    if (readError != 0) {
        error = readError;
        return false;
    }
    return true;
}

bool PosixFileSystemCalls::syncFolder(const std::string &path, int &error)
{
    // O_DIRECTORY makes a path that is not a folder fail with ENOTDIR.
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        error = errno;
    ::close(fd);
    return synced;
}

bool PosixFileSystemCalls::makeFolder(const std::string &path, int &error)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    error = errno;
    return false;
}

bool PosixFileSystemCalls::resolveLink(const std::string &path, std::string &target, int &error)
{
    struct stat info {};
    // lstat looks at the link itself, where stat would look at what it points to and so could not
    // recognise a link.
    if (::lstat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISLNK(info.st_mode)) {
        error = EINVAL;
        return false;
    }
    // Follows the whole chain, including links among the parent folders. With a null buffer,
    // realpath allocates the result and the caller must free it.
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        error = errno;
        return false;
    }
    // Written just on success; a failure leaves target as it was.
    target = real;
    std::free(real);
    return true;
}

bool PosixFileSystemCalls::setPermissions(int fd, unsigned permissions, int &error)
{
    // The mask drops file type bits, so a full st_mode such as 0100644 can be passed and sets
    // 0644.
    if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) == 0)
        return true;
    error = errno;
    return false;
}

bool PosixFileSystemCalls::mayWrite(const std::string &path, int &error)
{
    // The effective user, as an open for writing would be judged.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    error = errno;
    return false;
}

std::int64_t FileSystemCalls::readAt(int, void *, std::size_t, std::int64_t, int &error)
{
    error = ENOSYS;
    return -1;
}

std::int64_t PosixFileSystemCalls::readAt(int fd, void *bytes, std::size_t count,
                                          std::int64_t offset, int &error)
{
    ssize_t n;
    // pread takes its own offset, so threads sharing the descriptor do not disturb each other's
    // position.
    do
        n = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        error = errno;
    return n;
}

bool FileSystemCalls::link(const std::string &, const std::string &, int &error)
{
    error = ENOSYS;
    return false;
}

bool FileSystemCalls::startWriteBack(int, std::int64_t, std::int64_t, int &error)
{
    error = ENOSYS;
    return false;
}

bool PosixFileSystemCalls::link(const std::string &existing, const std::string &newName,
                                int &error)
{
    if (::link(existing.c_str(), newName.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

int FileSystemCalls::openToHold(const std::string &path, int &error)
{
    // A virtual call, so a derived set's own open is used. The permissions are 0 because readOnly
    // creates no file.
    return open(path, OpenKind::readOnly, 0, error);
}

bool PosixFileSystemCalls::startWriteBack(int fd, std::int64_t offset, std::int64_t count,
                                          int &error)
{
#if defined(__linux__)
    // Starts the write-out of dirty pages in the range but gives no durability: file metadata is
    // not written, so sync is still needed. A count of 0 means through to the end of the file.
    if (::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE) == 0)
        return true;
    error = errno;
#else
    error = ENOSYS;
#endif
    return false;
}

// ---- Recording -------------------------------------------------------------------------

void RecordingFileSystemCalls::failCall(FsOperation operation, int n, int error)
{
    failOperation_ = operation;
    failAt_ = n;
    // Counting starts afresh with the request. After failCall(FsOperation::write, 2, ENOSPC) the
    // first write passes, the second fails and the third passes again.
    failSeen_ = 0;
    failError_ = error;
    failureHappened_ = false;
}

void RecordingFileSystemCalls::runBeforeCall(int n, void (*action)())
{
    // Compared with the length of the record, not counted from this request: with 3 calls already
    // recorded, n = 4 means the next call, and n = 3 does not fire until a reset.
    actionAt_ = n;
    action_ = action;
}

void RecordingFileSystemCalls::reset()
{
    // Done first, so that a close still running lands in the old record and not in the fresh one.
    // It runs without mutex_, which the helper needs to record itself.
    finishBackgroundClose();
    calls_.clear();
    actionAt_ = 0;
    action_ = nullptr;
    // Zero switches the request off, so the remembered operation and error number can stay without
    // effect.
    failAt_ = 0;
    failSeen_ = 0;
    failureHappened_ = false;
}

const std::vector<RecordingFileSystemCalls::Call> &RecordingFileSystemCalls::calls() const
{
    finishBackgroundClose();
    // A reference to the live record: later calls add to it and may invalidate iterators, and
    // reset empties it.
    return calls_;
}

bool RecordingFileSystemCalls::failureHappened() const
{
    finishBackgroundClose();
    return failureHappened_;
}

int RecordingFileSystemCalls::count(FsOperation operation) const
{
    finishBackgroundClose();
    // Calls are recorded under their own operation and not as any, so comparing would find none;
    // the whole record is counted instead.
    if (operation == FsOperation::any)
        return static_cast<int>(calls_.size());
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call &call) {
        return call.operation == operation;
    }));
}

bool RecordingFileSystemCalls::recordAndCheck(FsOperation operation, const std::string &path,
                                              std::size_t bytes, int &error)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // The call about to be made is number size + 1. The action runs with mutex_ held, so it must
    // not make calls through this object, which would deadlock.
    if (actionAt_ > 0 && static_cast<int>(calls_.size()) + 1 == actionAt_ && action_)
        action_();
    bool fail = false;
    if (failAt_ > 0 && (failOperation_ == FsOperation::any || failOperation_ == operation)) {
        ++failSeen_;
        // Equality, not "at least", makes the request strike once: later matching calls raise
        // failSeen_ past failAt_.
        fail = failSeen_ == failAt_;
    }
    // A call made to fail is recorded too, so it counts in count() and in the numbering for the
    // action.
    calls_.push_back(Call{operation, path, bytes, fail});
    if (fail) {
        error = failError_;
        failureHappened_ = true;
    }
    return fail;
}

std::string RecordingFileSystemCalls::pathOf(int fd) const
{
    // Released again before the caller enters recordAndCheck, which locks the same non-recursive
    // mutex; looking a path up inside that method would deadlock.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &[openFd, path] : openPaths_)
        if (openFd == fd)
            return path;
    // A descriptor not opened through this object, or already closed, is recorded with an empty
    // path.
    return {};
}

int RecordingFileSystemCalls::open(const std::string &path, OpenKind kind, unsigned permissions,
                                   int &error)
{
    if (recordAndCheck(FsOperation::open, path, 0, error))
        return -1;
    const int fd = real_.open(path, kind, permissions, error);
    // Remembered just for a successful open, so later descriptor calls can be recorded by path.
    if (fd >= 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        openPaths_.emplace_back(fd, path);
    }
    return fd;
}

std::int64_t RecordingFileSystemCalls::read(int fd, void *bytes, std::size_t count, int &error)
{
    if (recordAndCheck(FsOperation::read, pathOf(fd), count, error))
        return -1;
    return real_.read(fd, bytes, count, error);
}

std::int64_t RecordingFileSystemCalls::write(int fd, const void *bytes, std::size_t count,
                                             int &error)
{
    if (recordAndCheck(FsOperation::write, pathOf(fd), count, error))
        return -1;
    return real_.write(fd, bytes, count, error);
}

std::int64_t RecordingFileSystemCalls::seek(int fd, std::int64_t offset, int &error)
{
    if (recordAndCheck(FsOperation::seek, pathOf(fd), 0, error))
        return -1;
    return real_.seek(fd, offset, error);
}

bool RecordingFileSystemCalls::truncate(int fd, std::int64_t size, int &error)
{
    if (recordAndCheck(FsOperation::truncate, pathOf(fd), 0, error))
        return false;
    return real_.truncate(fd, size, error);
}

bool RecordingFileSystemCalls::sync(int fd, int &error)
{
    if (recordAndCheck(FsOperation::sync, pathOf(fd), 0, error))
        return false;
    return real_.sync(fd, error);
}

bool RecordingFileSystemCalls::close(int fd, int &error)
{
    const bool fail = recordAndCheck(FsOperation::close, pathOf(fd), 0, error);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Forgotten before the real close. Once that has happened, another thread's open may get
        // the same number, and erasing afterwards would remove the new file's entry.
        std::erase_if(openPaths_, [fd](const auto &entry) { return entry.first == fd; });
    }
    // Kept apart from error, so that the real close cannot overwrite the error number the test
    // asked for.
    int closeError = 0;
    // Made even when the call is to fail, else the test would leak the descriptor.
    const bool closed = real_.close(fd, closeError);
    if (fail)
        return false;
    if (!closed)
        error = closeError;
    return closed;
}

bool RecordingFileSystemCalls::lock(int fd, bool exclusive, int &error)
{
    if (recordAndCheck(FsOperation::lock, pathOf(fd), 0, error))
        return false;
    return real_.lock(fd, exclusive, error);
}

bool RecordingFileSystemCalls::status(const std::string &path, FileStatus &out, int &error)
{
    if (recordAndCheck(FsOperation::status, path, 0, error))
        return false;
    return real_.status(path, out, error);
}

bool RecordingFileSystemCalls::openStatus(int fd, FileStatus &out, int &error)
{
    if (recordAndCheck(FsOperation::openStatus, pathOf(fd), 0, error))
        return false;
    return real_.openStatus(fd, out, error);
}

bool RecordingFileSystemCalls::rename(const std::string &from, const std::string &to, int &error)
{
    // Both names go into the single path field, so a test looks for text such as "a.tmp -> a".
    if (recordAndCheck(FsOperation::rename, from + " -> " + to, 0, error))
        return false;
    return real_.rename(from, to, error);
}

bool RecordingFileSystemCalls::remove(const std::string &path, int &error)
{
    if (recordAndCheck(FsOperation::remove, path, 0, error))
        return false;
    return real_.remove(path, error);
}

bool RecordingFileSystemCalls::listFolder(const std::string &path, std::vector<std::string> &names,
                                          int &error)
{
    if (recordAndCheck(FsOperation::listFolder, path, 0, error))
        return false;
    return real_.listFolder(path, names, error);
}

bool RecordingFileSystemCalls::syncFolder(const std::string &path, int &error)
{
    if (recordAndCheck(FsOperation::syncFolder, path, 0, error))
        return false;
    return real_.syncFolder(path, error);
}

bool RecordingFileSystemCalls::makeFolder(const std::string &path, int &error)
{
    if (recordAndCheck(FsOperation::makeFolder, path, 0, error))
        return false;
    return real_.makeFolder(path, error);
}

bool RecordingFileSystemCalls::resolveLink(const std::string &path, std::string &target, int &error)
{
    if (recordAndCheck(FsOperation::resolveLink, path, 0, error))
        return false;
    return real_.resolveLink(path, target, error);
}

bool RecordingFileSystemCalls::setPermissions(int fd, unsigned permissions, int &error)
{
    if (recordAndCheck(FsOperation::setPermissions, pathOf(fd), 0, error))
        return false;
    return real_.setPermissions(fd, permissions, error);
}

bool RecordingFileSystemCalls::mayWrite(const std::string &path, int &error)
{
    if (recordAndCheck(FsOperation::writeAccess, path, 0, error))
        return false;
    return real_.mayWrite(path, error);
}

std::int64_t RecordingFileSystemCalls::readAt(int fd, void *bytes, std::size_t count,
                                              std::int64_t offset, int &error)
{
    if (recordAndCheck(FsOperation::readAt, pathOf(fd), count, error))
        return -1;
    return real_.readAt(fd, bytes, count, offset, error);
}

bool RecordingFileSystemCalls::link(const std::string &existing, const std::string &newName,
                                    int &error)
{
    if (recordAndCheck(FsOperation::link, existing + " -> " + newName, 0, error))
        return false;
    // Checked after recording: a failure request takes precedence, and a refused link is recorded
    // with failed false and does not set failureHappened_.
    if (linkError_ != 0) {
        error = linkError_;
        return false;
    }
    return real_.link(existing, newName, error);
}

bool RecordingFileSystemCalls::startWriteBack(int fd, std::int64_t offset, std::int64_t count,
                                              int &error)
{
    if (recordAndCheck(FsOperation::startWriteBack, pathOf(fd), static_cast<std::size_t>(count),
                       error))
        return false;
    return real_.startWriteBack(fd, offset, count, error);
}

int RecordingFileSystemCalls::openToHold(const std::string &path, int &error)
{
    // Recorded as hold alone: the real object opens the file itself, so no extra open appears in
    // the record or shifts the numbering.
    if (recordAndCheck(FsOperation::hold, path, 0, error))
        return -1;
    const int fd = real_.openToHold(path, error);
    if (fd >= 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        openPaths_.emplace_back(fd, path);
    }
    return fd;
}

// ---- Installation ------------------------------------------------------------------------

FileSystemCalls &fileSystemCalls()
{
    return installedCalls ? *installedCalls : static_cast<FileSystemCalls &>(posixCalls);
}

void installFileSystemCalls(FileSystemCalls *calls)
{
    // The pending close still refers to the old set, which its owner may destroy once this
    // returns.
    backgroundClose.finish();
    installedCalls = calls;
}

// The previous set is remembered before the switch, so guards can nest. They must end in reverse
// order, or an older set would be restored over a newer one.
ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls &calls) : previous_(installedCalls)
{
    backgroundClose.finish();
    installedCalls = &calls;
}

ScopedFileSystemCalls::~ScopedFileSystemCalls()
{
    // Has to come before the guard ends, since the guarded set may be destroyed right after it.
    backgroundClose.finish();
    installedCalls = previous_;
}

void closeInBackground(int fd)
{
    // A negative descriptor, as a failed open answers, is ignored and does not wait for an earlier
    // close.
    if (fd >= 0)
        backgroundClose.start(fileSystemCalls(), fd);
}

void finishBackgroundClose()
{
    backgroundClose.finish();
}

std::string systemErrorText(int error)
{
    // This number is the file layer's own, so the system has no text for it.
    if (error == notRegularFileError)
        return "Not a regular file";
    char buffer[256] = {};
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    // The text is copied, because it may lie in the local buffer. Without a text, error 5 would
    // read "error 5".
    return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

} // namespace zolvin::platform
