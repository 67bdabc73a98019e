// text_file.cpp: whole-file reads, atomic replacement and log appends over the file layer.
#include "platform/fs/text_file.h"

#include "platform/fs/file.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"

#include <cerrno>

namespace zolvin::platform {

namespace {

// Reads, replaces and extends text files as a whole. readTextFile and saveTextAtomically drive a
// File, which supplies its own failure text. appendLineToFile works on a bare descriptor instead
// and must keep its order: lock, take the size, seek, write, close.
constexpr std::size_t readChunk = 64 * 1024;

// Sets failure to "operation path: reason"; answers false.
bool failWith(const char *operation, const std::string &path, int error, std::string &failure)
{
    failure = std::string(operation) + " " + path + ": " + systemErrorText(error);
    return false;
}

// Writes all of text at the descriptor's offset; false with error on failure.
bool writeAll(FileSystemCalls &calls, int fd, std::string_view text, int &error)
{
    while (!text.empty()) {
        const std::int64_t written = calls.write(fd, text.data(), text.size(), error);
        if (written < 0)
            return false;
        // A write that takes nothing and reports no error would repeat forever, so it is treated
        // as a full disk.
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        // A write may take only part of the text: if 4 bytes of "three\n" went out, "e\n" is left
        // for the next round.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

TextReadKind readTextFile(std::string_view path, std::string &text, std::string &failure)
{
    text.clear();
    File file;
    if (!file.open(path, FileMode::read)) {
        // ENOTDIR means a parent in the path is a plain file, so the wanted file cannot exist
        // either.
        if (file.failureError() == ENOENT || file.failureError() == ENOTDIR)
            return TextReadKind::missing;
        failure = file.failureText();
        return TextReadKind::failed;
    }
    std::string chunk(readChunk, '\0');
    while (const std::size_t got = file.read(chunk.data(), chunk.size()))
        text.append(chunk.data(), got);
    // A read of zero ends the loop at the end of the file and on an error alike; failed() tells
    // them apart, and the part already read is dropped.
    if (file.failed() || !file.close()) {
        failure = file.failureText();
        text.clear();
        return TextReadKind::failed;
    }
    return TextReadKind::read;
}

bool saveTextAtomically(std::string_view path, std::string_view text, std::string &failure)
{
    File file;
    if (!file.open(path, FileMode::atomicWrite)) {
        failure = file.failureText();
        return false;
    }
    if (!file.write(text.data(), text.size())) {
        failure = file.failureText();
        file.abandon();
        return false;
    }
    if (!file.close()) {
        failure = file.failureText();
        return false;
    }
    return true;
}

bool appendLineToFile(std::string_view path, std::string_view line, std::string &failure)
{
    const std::string target = resolvePath(path);
    FileSystemCalls &calls = fileSystemCalls();
    int error = 0;
    const int fd = calls.open(target, OpenKind::createWriteOnly, 0666, error);
    if (fd < 0)
        return failWith("open", target, error, failure);
    // The close reports into its own variable so that error still holds the reason of the step
    // that failed.
    const auto giveUp = [&](const char *operation) {
        int ignored = 0;
        calls.close(fd, ignored);
        return failWith(operation, target, error, failure);
    };
    // Held by another program: its line goes first and this one is dropped.
    // A file system without locks lets the line go unlocked.
    if (!calls.lock(fd, true, error) && error == EWOULDBLOCK) {
        error = EBUSY;
        return giveUp("open");
    }
    FileStatus status;
    // The size is taken after the lock attempt, since another program may have added a line before
    // that. It serves as both the write position and the length to cut back to.
    if (!calls.openStatus(fd, status, error))
        return giveUp("examine");
    if (calls.seek(fd, status.size, error) < 0)
        return giveUp("seek in");
    std::string text(line);
    text += '\n';
    if (!writeAll(calls, fd, text, error)) {
        int ignored = 0;
        // Must run before giveUp closes the descriptor: with 8 bytes held before and 3 written,
        // the file goes from 11 back to 8.
        calls.truncate(fd, status.size, ignored); // no half line stays behind
        return giveUp("write");
    }
    // giveUp is not used here because it would close the same descriptor a second time.
    if (!calls.close(fd, error))
        return failWith("close", target, error, failure);
    return true;
}

} // namespace zolvin::platform
