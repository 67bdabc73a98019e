// file_lock.cpp: the update lock as an open file description's write lock on the whole file.
#include "platform/fs/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zolvin::platform {

namespace {

// Tries the write lock of the whole file once: 0 held, EAGAIN when another
// holds it, another error number otherwise.
int tryWriteLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    return errno == EACCES ? EAGAIN : errno;
}

// Whether the path still names the open file (not replaced meanwhile).
bool pathNamesOpenFile(const std::string &path, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace

FileUpdateLock::Outcome FileUpdateLock::acquire(const std::string &path, int waitMilliseconds)
{
    if (held())
        return Outcome::held;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // A write lock needs the file open for writing; a file this process
        // may not write is no file to replace either.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return Outcome::noFile;
        const int result = tryWriteLock(fd);
        if (result == 0 && pathNamesOpenFile(path, fd)) {
            fd_ = fd;
            return Outcome::held;
        }
        ::close(fd);
        // Locked by another, or replaced while the lock was taken: the file
        // now at the path is tried again (at once after a replacement).
        if (result == 0)
            continue;
        if (result != EAGAIN)
            return Outcome::noFile;
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::timedOut;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void FileUpdateLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

} // namespace zolvin::platform
