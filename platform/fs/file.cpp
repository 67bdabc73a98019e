// file.cpp: buffered reading and writing over the file calls, and the temporary-and-rename save.
#include "platform/fs/file.h"

#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace zolvin::platform {

namespace {

constexpr std::size_t bufferCapacity = 64 * 1024;
// Bytes of an atomic write handed to the disk at a time while it is written:
// large enough that the hand-overs cost nothing beside the writes, small
// enough that the disk starts early.
constexpr std::int64_t writeBackStep = 8 << 20;
// Bytes copied at a time into a backup where the file system has no links.
constexpr std::size_t backupCopyBytes = 1 << 20;
// Attempts at a free temporary name before giving up.
constexpr int temporaryNameAttempts = 100;

unsigned temporaryCounter = 0;
bool (*replaceCheck)() = nullptr;
int replaceCheckPauses = 0; // ReplaceCheckPause objects alive

bool modeReads(FileMode mode)
{
    return mode != FileMode::write;
}
bool modeWrites(FileMode mode)
{
    return mode != FileMode::read;
}

OpenKind openKindOf(FileMode mode)
{
    switch (mode) {
    case FileMode::read:
        return OpenKind::readOnly;
    case FileMode::update:
        return OpenKind::readWrite;
    case FileMode::create:
        return OpenKind::createReadWrite;
    case FileMode::write:
        return OpenKind::createWriteOnly;
    case FileMode::atomicWrite:
        return OpenKind::createNewReadWrite;
    }
    __builtin_unreachable();
}

// The path of a name in a folder ("" for the working folder).
std::string pathIn(const std::string &folder, const std::string &name)
{
    return folder.empty() ? name : (folder == "/" ? "/" + name : folder + "/" + name);
}

// "<folder>/.<name>.<pid>-<n>.tmp": hidden, beside the target, so that the
// rename stays within one file system; the process id tells a later save
// whether the writer still runs.
std::string temporaryNameFor(const std::string &target)
{
    const std::string name = "." + lastPartOf(target) + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(++temporaryCounter) + ".tmp";
    return pathIn(folderOf(target), name);
}

// A temporary name in the folder for a file of the target's: named as the
// target's own temporaries, so that the next save of the target removes one
// left by a process killed meanwhile.
std::string siblingTemporaryName(const std::string &folder, const std::string &target)
{
    return pathIn(folder, "." + lastPartOf(target) + "." + std::to_string(::getpid()) + "-" +
                              std::to_string(++temporaryCounter) + ".tmp");
}

// The process id a temporary name of the target's carries, or 0 when the
// name is not one of them.
pid_t temporaryOwner(const std::string &target, std::string_view name)
{
    const std::string prefix = "." + lastPartOf(target) + ".";
    constexpr std::string_view suffix = ".tmp";
    // A database made under a temporary name has its companions beside it.
    for (const std::string_view companion : {"-wal", "-shm", "-journal"})
        if (name.size() > companion.size() && name.substr(name.size() - companion.size()) == companion) {
            name.remove_suffix(companion.size());
            break;
        }
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return 0;
    const std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size())
        return 0;
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)) || dash > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

} // namespace

std::string temporaryPathBeside(const std::string &target)
{
    return temporaryNameFor(target);
}

void removeStaleTemporaries(const std::string &target)
{
    FileSystemCalls &calls = fileSystemCalls();
    const std::string folder = folderOf(target);
    std::vector<std::string> names;
    int error = 0;
    if (!calls.listFolder(folder, names, error))
        return;
    for (const std::string &name : names) {
        const pid_t owner = temporaryOwner(target, name);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        calls.remove(pathIn(folder, name), error);
    }
}

void installReplaceCheck(bool (*check)())
{
    replaceCheck = check;
}

ReplaceCheckPause::ReplaceCheckPause()
{
    ++replaceCheckPauses;
}

ReplaceCheckPause::~ReplaceCheckPause()
{
    --replaceCheckPauses;
}

File::~File()
{
    if (mode_ == FileMode::atomicWrite)
        abandon();
    else
        close();
}

void File::fail(const char *operation, int error)
{
    if (failed_)
        return;
    failed_ = true;
    const std::string &name = temporaryPath_.empty() ? path_ : temporaryPath_;
    failureError_ = error;
    failureReason_ = systemErrorText(error);
    failureText_ = std::string(operation) + " " + name + ": " + failureReason_;
}

void File::resetState()
{
    fd_ = -1;
    temporaryPath_.clear();
    replacedPath_.clear();
    backupPath_.clear();
    replaces_ = false;
    writtenEnd_ = 0;
    handedOver_ = 0;
    state_ = BufferState::empty;
    bufferStart_ = 0;
    bufferLength_ = 0;
    bufferIndex_ = 0;
    position_ = 0;
    systemOffset_ = 0;
}

bool File::open(std::string_view path, FileMode mode)
{
    if (isOpen())
        abandon();
    failed_ = false;
    failureText_.clear();
    failureReason_.clear();
    failureError_ = 0;
    mode_ = mode;
    path_ = resolvePath(path);
    if (mode == FileMode::atomicWrite)
        return openAtomic(path_);
    int error = 0;
    FileSystemCalls &calls = fileSystemCalls();
    const int fd = calls.open(path_, openKindOf(mode), 0666, error);
    if (fd < 0) {
        fail("open", error);
        return false;
    }
    FileStatus status;
    if (calls.openStatus(fd, status, error) && status.isFolder)
        error = EISDIR;
    else if (calls.lock(fd, mode != FileMode::read, error) || error != EWOULDBLOCK)
        error = 0; // locked, or a file system without locks: go on unlocked
    // Emptied only once the lock is held, so a refused open changes nothing.
    const bool empties = mode == FileMode::create || mode == FileMode::write;
    if (error == 0 && empties && !calls.truncate(fd, 0, error) && error == 0)
        error = EIO;
    if (error != 0) {
        int ignored = 0;
        calls.close(fd, ignored);
        fail("open", error == EWOULDBLOCK ? EBUSY : error);
        return false;
    }
    fd_ = fd;
    return true;
}

bool File::openAtomic(const std::string &path)
{
    FileSystemCalls &calls = fileSystemCalls();
    int error = 0;
    // A link stays a link: the file it names is the one replaced.
    std::string target;
    if (!calls.resolveLink(path, target, error))
        target = path;
    FileStatus status;
    const bool replaces = calls.status(target, status, error);
    if (replaces && !status.isRegularFile) {
        fail("open", status.isFolder ? EISDIR : notRegularFileError);
        return false;
    }
    // The rename below needs only the folder's permission: a file the user
    // may not write is refused here, and one without any write bit is
    // read-only to everyone, the superuser included.
    error = 0;
    if (replaces && ((status.permissions & 0222) == 0 || !calls.mayWrite(target, error))) {
        fail("open", error != 0 ? error : EACCES);
        return false;
    }
    const unsigned permissions = replaces ? status.permissions : 0666;
    replaces_ = replaces;
    removeStaleTemporaries(target);
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        const std::string temporary = temporaryNameFor(target);
        error = 0;
        const int fd = calls.open(temporary, OpenKind::createNewReadWrite, permissions, error);
        if (fd < 0 && error == EEXIST)
            continue;
        if (fd < 0)
            break;
        fd_ = fd;
        temporaryPath_ = temporary;
        replacedPath_ = target;
        // The user's mask narrowed the bits at open; the old file's bits are
        // wanted exactly. Failing that, the new file keeps the narrower bits.
        if (replaces)
            calls.setPermissions(fd, permissions, error);
        return true;
    }
    fail("create a temporary file beside", error);
    return false;
}

void File::keepReplacedAs(std::string_view backupPath)
{
    if (!isOpen() || mode_ != FileMode::atomicWrite || releaser_.joinable())
        return;
    backupPath_ = resolvePath(backupPath);
    if (!replaces_)
        return; // nothing will be kept: an older backup stays
    // The older backup goes now, out of the way of the link at close. Where
    // it cannot be moved (none there, or the rename refused) the commit
    // replaces it instead.
    releasedPath_ = siblingTemporaryName(folderOf(backupPath_), replacedPath_);
    int error = 0;
    if (!fileSystemCalls().rename(backupPath_, releasedPath_, error)) {
        releasedPath_.clear();
        return;
    }
    releaseDone_ = false;
    releaser_ = std::thread([this] {
        int ignored = 0;
        releaseDone_ = fileSystemCalls().remove(releasedPath_, ignored);
    });
}

void File::finishRelease()
{
    if (!releaser_.joinable())
        return;
    releaser_.join();
    // A removal that failed is tried once more; a name still left is one of
    // the target's temporaries, which a later save removes.
    int ignored = 0;
    if (!releaseDone_)
        fileSystemCalls().remove(releasedPath_, ignored);
    releasedPath_.clear();
}

bool File::copyReplacedTo(const std::string &copy, int &error)
{
    FileSystemCalls &calls = fileSystemCalls();
    const int source = calls.open(replacedPath_, OpenKind::readOnly, 0, error);
    if (source < 0)
        return false;
    FileStatus status;
    const unsigned permissions = calls.openStatus(source, status, error) ? status.permissions : 0666;
    error = 0;
    const int target = calls.open(copy, OpenKind::createNewReadWrite, permissions, error);
    if (target < 0) {
        int ignored = 0;
        calls.close(source, ignored);
        return false;
    }
    std::vector<char> chunk(backupCopyBytes);
    bool copied = true;
    for (;;) {
        const std::int64_t got = calls.read(source, chunk.data(), chunk.size(), error);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        std::int64_t done = 0;
        while (copied && done < got) {
            const std::int64_t written = calls.write(
                target, chunk.data() + done, static_cast<std::size_t>(got - done), error);
            if (written <= 0) {
                if (written == 0)
                    error = ENOSPC;
                copied = false;
            }
            done += std::max<std::int64_t>(written, 0);
        }
        if (!copied)
            break;
    }
    copied = copied && calls.sync(target, error);
    int closeError = 0;
    if (!calls.close(target, closeError) && copied) {
        error = closeError;
        copied = false;
    }
    calls.close(source, closeError);
    if (!copied)
        calls.remove(copy, closeError);
    return copied;
}

bool File::keepReplaced()
{
    FileSystemCalls &calls = fileSystemCalls();
    int error = 0;
    // The backup name is free once the older backup has gone: the second
    // name is given directly.
    if (calls.link(replacedPath_, backupPath_, error))
        return true;
    if (error == ENOENT)
        return true; // no file to keep
    // Otherwise it is made under a temporary name beside the backup and then
    // renamed over it, so a file of that name is replaced in one step.
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        const std::string temporary = siblingTemporaryName(folderOf(backupPath_), replacedPath_);
        error = 0;
        bool made = calls.link(replacedPath_, temporary, error);
        if (!made && error == EEXIST)
            continue;
        if (!made && error == ENOENT)
            return true; // no file to keep
        // A file system without links (or one refusing a link to this file): a copy.
        if (!made && (error == ENOSYS || error == EPERM || error == EOPNOTSUPP ||
                      error == EXDEV || error == EMLINK)) {
            error = 0;
            made = copyReplacedTo(temporary, error);
            if (!made && error == EEXIST)
                continue;
        }
        if (!made)
            break;
        const bool renamed = calls.rename(temporary, backupPath_, error);
        // A rename between two names of one file (the backup already a link
        // to the target) does nothing and succeeds: the temporary name goes
        // either way.
        int ignored = 0;
        calls.remove(temporary, ignored);
        if (renamed)
            return true;
        break;
    }
    fail("keep a backup of", error != 0 ? error : EEXIST);
    return false;
}

void File::startWriteBack()
{
    if (writtenEnd_ - handedOver_ < writeBackStep)
        return;
    // A hint: whatever it answers, the sync at close decides.
    int ignored = 0;
    fileSystemCalls().startWriteBack(fd_, handedOver_, writtenEnd_ - handedOver_, ignored);
    handedOver_ = writtenEnd_;
}

bool File::moveTo(std::int64_t offset)
{
    if (systemOffset_ == offset)
        return true;
    int error = 0;
    if (fileSystemCalls().seek(fd_, offset, error) < 0) {
        fail("seek in", error);
        return false;
    }
    systemOffset_ = offset;
    return true;
}

bool File::writeAll(std::int64_t at, const char *bytes, std::size_t count)
{
    if (!moveTo(at))
        return false;
    while (count > 0) {
        int error = 0;
        const std::int64_t written = fileSystemCalls().write(fd_, bytes, count, error);
        if (written < 0) {
            fail("write", error);
            return false;
        }
        if (written == 0) {
            fail("write", ENOSPC);
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        systemOffset_ += written;
    }
    if (mode_ == FileMode::atomicWrite) {
        writtenEnd_ = std::max(writtenEnd_, systemOffset_);
        startWriteBack();
    }
    return true;
}

bool File::flush()
{
    if (state_ != BufferState::writing)
        return !failed_;
    const std::size_t pending = bufferLength_;
    const bool written = !failed_ && writeAll(bufferStart_, buffer_.data(), pending);
    state_ = BufferState::empty;
    bufferLength_ = 0;
    return written;
}

bool File::fill()
{
    if (!flush())
        return false;
    if (buffer_.size() < bufferCapacity)
        buffer_.resize(bufferCapacity);
    state_ = BufferState::empty;
    if (!moveTo(position_))
        return false;
    int error = 0;
    const std::int64_t got = fileSystemCalls().read(fd_, buffer_.data(), bufferCapacity, error);
    if (got < 0) {
        fail("read", error);
        return false;
    }
    systemOffset_ += got;
    if (got == 0)
        return false;
    state_ = BufferState::reading;
    bufferStart_ = position_;
    bufferLength_ = static_cast<std::size_t>(got);
    bufferIndex_ = 0;
    return true;
}

std::size_t File::readDirect(char *bytes, std::size_t count)
{
    if (!flush())
        return 0;
    state_ = BufferState::empty;
    if (!moveTo(position_))
        return 0;
    std::size_t done = 0;
    while (done < count) {
        int error = 0;
        const std::int64_t got = fileSystemCalls().read(fd_, bytes + done, count - done, error);
        if (got < 0) {
            fail("read", error);
            break;
        }
        if (got == 0)
            break;
        systemOffset_ += got;
        position_ += got;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::read(void *bytes, std::size_t count)
{
    if (!isOpen() || failed_)
        return 0;
    if (!modeReads(mode_)) {
        fail("read", EBADF);
        return 0;
    }
    auto *out = static_cast<char *>(bytes);
    std::size_t done = 0;
    while (done < count) {
        if (state_ != BufferState::reading || bufferIndex_ >= bufferLength_) {
            // What the buffer held is taken: a long rest goes straight to the caller's memory.
            if (count - done >= bufferCapacity) {
                done += readDirect(out + done, count - done);
                break;
            }
            if (!fill())
                break;
        }
        const std::size_t take = std::min(count - done, bufferLength_ - bufferIndex_);
        std::memcpy(out + done, buffer_.data() + bufferIndex_, take);
        bufferIndex_ += take;
        position_ += static_cast<std::int64_t>(take);
        done += take;
    }
    return done;
}

std::int64_t File::readAt(std::int64_t offset, void *bytes, std::size_t count) const
{
    if (!isOpen() || mode_ != FileMode::read || offset < 0)
        return -1;
    auto *into = static_cast<char *>(bytes);
    std::size_t done = 0;
    while (done < count) {
        int error = 0;
        const std::int64_t got = fileSystemCalls().readAt(
            fd_, into + done, count - done, offset + static_cast<std::int64_t>(done), error);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

int File::getChar()
{
    if (!isOpen() || failed_)
        return -1;
    if (state_ != BufferState::reading || bufferIndex_ >= bufferLength_) {
        if (!modeReads(mode_)) {
            fail("read", EBADF);
            return -1;
        }
        if (!fill())
            return -1;
    }
    ++position_;
    return static_cast<unsigned char>(buffer_[bufferIndex_++]);
}

int File::peekChar()
{
    const int c = getChar();
    if (c >= 0) {
        --bufferIndex_; // getChar took it from the buffer, so it is still there
        --position_;
    }
    return c;
}

bool File::atEnd()
{
    return peekChar() < 0;
}

bool File::write(const void *bytes, std::size_t count)
{
    if (!isOpen() || failed_)
        return false;
    if (!modeWrites(mode_)) {
        fail("write", EBADF);
        return false;
    }
    if (state_ == BufferState::reading)
        state_ = BufferState::empty; // the read-ahead is dropped; position_ stays
    const char *in = static_cast<const char *>(bytes);
    if (state_ == BufferState::writing && bufferLength_ + count > bufferCapacity && !flush())
        return false;
    if (count >= bufferCapacity) {
        if (!flush() || !writeAll(position_, in, count))
            return false;
        position_ += static_cast<std::int64_t>(count);
        return true;
    }
    if (buffer_.size() < bufferCapacity)
        buffer_.resize(bufferCapacity);
    if (state_ != BufferState::writing) {
        state_ = BufferState::writing;
        bufferStart_ = position_;
        bufferLength_ = 0;
    }
    std::memcpy(buffer_.data() + bufferLength_, in, count);
    bufferLength_ += count;
    position_ += static_cast<std::int64_t>(count);
    return true;
}

bool File::seek(std::int64_t offset, SeekOrigin origin)
{
    if (!isOpen() || failed_)
        return false;
    std::int64_t target = offset;
    if (origin == SeekOrigin::current) {
        target = position_ + offset;
    } else if (origin == SeekOrigin::end) {
        const std::int64_t end = size();
        if (end < 0)
            return false;
        target = end + offset;
    }
    if (target < 0) {
        fail("seek in", EINVAL);
        return false;
    }
    if (!flush())
        return false;
    if (state_ == BufferState::reading && target >= bufferStart_ &&
        target <= bufferStart_ + static_cast<std::int64_t>(bufferLength_)) {
        bufferIndex_ = static_cast<std::size_t>(target - bufferStart_);
        position_ = target;
        return true;
    }
    state_ = BufferState::empty;
    position_ = target;
    return true;
}

std::int64_t File::size()
{
    if (!isOpen() || failed_)
        return -1;
    FileStatus status;
    int error = 0;
    if (!fileSystemCalls().openStatus(fd_, status, error)) {
        fail("examine", error);
        return -1;
    }
    std::int64_t end = status.size;
    if (state_ == BufferState::writing)
        end = std::max(end, bufferStart_ + static_cast<std::int64_t>(bufferLength_));
    return end;
}

bool File::releaseDescriptor()
{
    int error = 0;
    const bool closed = fileSystemCalls().close(fd_, error);
    fd_ = -1;
    if (!closed)
        fail("close", error);
    return closed;
}

void File::removeTemporary()
{
    if (temporaryPath_.empty())
        return;
    int ignored = 0;
    fileSystemCalls().remove(temporaryPath_, ignored);
    temporaryPath_.clear();
}

bool File::close()
{
    if (!isOpen())
        return true;
    bool ok = flush();
    if (mode_ != FileMode::atomicWrite) {
        ok = releaseDescriptor() && ok;
        resetState();
        return ok && !failed_;
    }
    int error = 0;
    if (ok && !fileSystemCalls().sync(fd_, error)) {
        fail("write", error);
        ok = false;
    }
    ok = releaseDescriptor() && ok && !failed_;
    // The older backup's removal ran beside the writing and the sync.
    finishRelease();
    // The last moment the target can still be kept as it was.
    if (ok && replaceCheck && replaceCheckPauses == 0 && replaceCheck()) {
        fail("replace", ECANCELED);
        ok = false;
    }
    if (ok && !backupPath_.empty())
        ok = keepReplaced();
    // A replaced file that keeps no other name is held open across the
    // rename, so that the rename does not free its blocks: the system frees
    // them at the last close, and where it discards freed blocks on the disk
    // it waits for that (50-70 ms for a file of 160 MB). The descriptor is
    // closed on a helper thread once the new file is in place. Without it
    // (no permission to read the file) the rename frees them.
    int held = -1;
    if (ok && replaces_ && backupPath_.empty()) {
        int ignored = 0;
        held = fileSystemCalls().openToHold(replacedPath_, ignored);
    }
    if (ok && !fileSystemCalls().rename(temporaryPath_, replacedPath_, error)) {
        fail("rename over", error);
        ok = false;
    }
    if (!ok) {
        if (held >= 0) {
            int ignored = 0;
            fileSystemCalls().close(held, ignored);
        }
        removeTemporary();
        resetState();
        return false;
    }
    temporaryPath_.clear();
    // The rename is durable only once the folder is on disk; a failure here
    // leaves the new contents in place, so it is not reported. One sync
    // serves the backup's name too when it is in the same folder.
    fileSystemCalls().syncFolder(folderOf(replacedPath_), error);
    if (!backupPath_.empty() && folderOf(backupPath_) != folderOf(replacedPath_))
        fileSystemCalls().syncFolder(folderOf(backupPath_), error);
    closeInBackground(held);
    resetState();
    return true;
}

void File::abandon()
{
    finishRelease();
    if (!isOpen())
        return;
    if (mode_ != FileMode::atomicWrite) {
        close();
        return;
    }
    state_ = BufferState::empty;
    bufferLength_ = 0;
    int ignored = 0;
    fileSystemCalls().close(fd_, ignored);
    fd_ = -1;
    removeTemporary();
    resetState();
}

} // namespace zolvin::platform
