// file_lock.h: the update lock of a file that is read, changed and replaced as a whole.
#pragma once

#include <string>

namespace zolvin::platform {

// While one holds it, no other process holding the update lock of the same
// file runs: a read of the file, a change and its atomic replacement (a
// temporary renamed over it) made under the lock see no other writer in
// between, so a second writer reads the first one's result. The lock is the
// system's record lock on the file itself (an open file description's lock,
// which the shared locks of reading the file through `File` do not meet),
// taken again when the file was replaced while waiting for it; it goes when
// the holder ends, or dies. Nothing is made beside the file.
class FileUpdateLock {
public:
    FileUpdateLock() = default;
    ~FileUpdateLock() { release(); }
    FileUpdateLock(const FileUpdateLock &) = delete;
    FileUpdateLock &operator=(const FileUpdateLock &) = delete;

    enum class Outcome {
        held,    // the lock is held
        noFile,  // no file at the path: nothing to lock (making a new one is atomic)
        timedOut // another process held it past the wait
    };
    // Takes the lock of the file at the path, trying for waitMilliseconds
    // while another process holds it. A path with a held lock keeps it. An
    // error opening the file (no permission) answers noFile, leaving the
    // write that follows to meet it.
    Outcome acquire(const std::string &path, int waitMilliseconds);
    // Lets the lock go; nothing when none is held.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1; // the locked file's descriptor; -1 when none is held
};

} // namespace zolvin::platform
