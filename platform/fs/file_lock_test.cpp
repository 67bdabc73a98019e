// file_lock_test.cpp: the update lock of a file between processes, across the file's replacement.
#include "platform/fs/file_lock.h"

#include "platform/fs/file.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zolvin::platform {
namespace {

// In a child process: takes the lock with the wait, then ends with status 10
// plus the file's first byte less 'A' when it was held, 1 when it timed out,
// 2 when there was no file. The parent gets the status.
pid_t lockInChild(const std::string &path, int waitMilliseconds)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    FileUpdateLock lock;
    const FileUpdateLock::Outcome outcome = lock.acquire(path, waitMilliseconds);
    if (outcome == FileUpdateLock::Outcome::timedOut)
        _exit(1);
    if (outcome == FileUpdateLock::Outcome::noFile)
        _exit(2);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    const int first = file ? std::fgetc(file) : EOF;
    _exit(first == EOF ? 3 : 10 + first - 'A');
}

int statusOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(FileUpdateLock, ASecondProcessWaitsAndReadsWhatTheFirstPutInPlace)
{
    ScratchFolder folder;
    const std::string path = folder.file("X.db");
    EXPECT_EQ(FileUpdateLock().acquire(path, 0), FileUpdateLock::Outcome::noFile);
    file_testing::writeFileText(path, "A");

    // Held here: another process times out, and takes it once it goes.
    FileUpdateLock lock;
    ASSERT_EQ(lock.acquire(path, 0), FileUpdateLock::Outcome::held);
    EXPECT_TRUE(lock.held());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf(lockInChild(path, 200)), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(statusOf(lockInChild(path, 0)), 10);

    // A process waiting while the holder replaces the file (a temporary renamed
    // over it) takes the lock of the new file, not of the old one, and reads B.
    ASSERT_EQ(lock.acquire(path, 0), FileUpdateLock::Outcome::held);
    const pid_t waiting = lockInChild(path, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string temporary = temporaryPathBeside(path);
    file_testing::writeFileText(temporary, "B");
    ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
    lock.release();
    EXPECT_EQ(statusOf(waiting), 11);

    // Reading the file through the file layer's shared lock does not meet it.
    ASSERT_EQ(lock.acquire(path, 0), FileUpdateLock::Outcome::held);
    File reader;
    EXPECT_TRUE(reader.open(path, FileMode::read)) << reader.failureText();
}

} // namespace
} // namespace zolvin::platform
