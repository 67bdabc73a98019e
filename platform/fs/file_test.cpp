// file_test.cpp: buffered files, locks and the atomic write under every failing call.
#include "platform/fs/file.h"

#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zolvin::platform {
namespace {

// A text of n bytes that shows where each byte came from.
std::string pattern(std::size_t n, char seed)
{
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(seed + static_cast<char>(i % 23));
    return text;
}

TEST(File, WritesSeeksAndReadsBackThroughTheBuffer)
{
    ScratchFolder folder;
    File file;
    ASSERT_TRUE(file.open(folder.file("a.bin"), FileMode::create));
    ASSERT_TRUE(file.write("hello world", 11));
    ASSERT_TRUE(file.seek(0, SeekOrigin::start));
    char head[5] = {};
    EXPECT_EQ(file.read(head, 5), 5u);
    EXPECT_EQ(std::string(head, 5), "hello");
    // Writing after reading goes where the reading stopped.
    ASSERT_TRUE(file.write("_", 1));
    EXPECT_EQ(file.size(), 11);
    ASSERT_TRUE(file.seek(-2, SeekOrigin::end));
    EXPECT_EQ(file.getChar(), 'l');
    EXPECT_EQ(file.peekChar(), 'd');
    EXPECT_EQ(file.getChar(), 'd');
    EXPECT_EQ(file.getChar(), -1);
    EXPECT_TRUE(file.atEnd());
    EXPECT_FALSE(file.failed());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file_testing::fileText(folder.file("a.bin")), "hello_world");
}

TEST(File, LargeWritesAndReadsCrossTheBufferIntact)
{
    ScratchFolder folder;
    const std::string big = pattern(200000, 'a'); // three buffers' worth and more
    File file;
    ASSERT_TRUE(file.open(folder.file("big.bin"), FileMode::write));
    ASSERT_TRUE(file.write(big.data(), 10));
    ASSERT_TRUE(file.write(big.data() + 10, big.size() - 10));
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.open(folder.file("big.bin"), FileMode::read));
    std::string back(big.size() + 100, '\0');
    EXPECT_EQ(file.read(back.data(), back.size()), big.size()); // a short read at the end
    back.resize(big.size());
    EXPECT_EQ(back, big);
}

TEST(File, LongReadsGoPastTheBufferWithoutLosingItsBytesOrPendingWrites)
{
    ScratchFolder folder;
    const std::string big = pattern(300000, 'a');
    file_testing::writeFileText(folder.file("big.bin"), big);
    File file;
    ASSERT_TRUE(file.open(folder.file("big.bin"), FileMode::update));
    // A few bytes fill the buffer; a long read takes the rest of it first.
    char head[7] = {};
    ASSERT_EQ(file.read(head, 7), 7u);
    std::string middle(150000, '\0');
    ASSERT_EQ(file.read(middle.data(), middle.size()), middle.size());
    EXPECT_EQ(middle, big.substr(7, middle.size()));
    EXPECT_EQ(file.tell(), 150007);
    EXPECT_EQ(file.getChar(), static_cast<unsigned char>(big[150007]));
    // Bytes written and still buffered reach the file before a long read
    // passes them, and the read starts after them.
    ASSERT_TRUE(file.seek(0, SeekOrigin::start));
    ASSERT_TRUE(file.write("XYZ", 3));
    std::string rest(big.size(), '\0');
    EXPECT_EQ(file.read(rest.data(), rest.size()), big.size() - 3); // short at the end
    EXPECT_EQ(rest.substr(0, big.size() - 3), big.substr(3));
    EXPECT_TRUE(file.atEnd());
    ASSERT_TRUE(file.seek(0, SeekOrigin::start));
    std::string all(big.size(), '\0');
    EXPECT_EQ(file.read(all.data(), all.size()), big.size());
    EXPECT_EQ(all, "XYZ" + big.substr(3));
    EXPECT_FALSE(file.failed());
    ASSERT_TRUE(file.close());
}

TEST(File, RefusesWhatTheModeDoesNotAllow)
{
    ScratchFolder folder;
    File file;
    EXPECT_FALSE(file.open(folder.file("missing"), FileMode::read));
    EXPECT_NE(file.failureText().find("No such file"), std::string::npos);
    EXPECT_FALSE(file.open(folder.file("missing"), FileMode::update));
    EXPECT_FALSE(file.open(folder.path(), FileMode::read)); // a folder
    ASSERT_TRUE(file.open(folder.file("w"), FileMode::write));
    char c;
    EXPECT_EQ(file.read(&c, 1), 0u);
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.close());
    ASSERT_TRUE(file.open(folder.file("w"), FileMode::update));
    EXPECT_FALSE(file.seek(-1, SeekOrigin::start));
    EXPECT_TRUE(file.failed());
}

TEST(File, LocksKeepWritersAwayFromReadersAndEveryoneFromWriters)
{
    ScratchFolder folder;
    file_testing::writeFileText(folder.file("shared"), "x");
    File reader1, reader2, writer;
    ASSERT_TRUE(reader1.open(folder.file("shared"), FileMode::read));
    EXPECT_TRUE(reader2.open(folder.file("shared"), FileMode::read));
    EXPECT_FALSE(writer.open(folder.file("shared"), FileMode::update));
    reader1.close();
    reader2.close();
    ASSERT_TRUE(writer.open(folder.file("shared"), FileMode::update));
    EXPECT_FALSE(reader1.open(folder.file("shared"), FileMode::read));
    // A refused create leaves the file as it was.
    File other;
    EXPECT_FALSE(other.open(folder.file("shared"), FileMode::create));
    EXPECT_FALSE(other.open(folder.file("shared"), FileMode::write));
    writer.close();
    EXPECT_EQ(file_testing::fileText(folder.file("shared")), "x");
    // A create that is let in empties the file.
    ASSERT_TRUE(other.open(folder.file("shared"), FileMode::write));
    other.close();
    EXPECT_EQ(file_testing::fileText(folder.file("shared")), "");
}

TEST(File, AtomicWriteReplacesTheTargetOnlyAtClose)
{
    ScratchFolder folder;
    const std::string target = folder.file("data.zf1");
    file_testing::writeFileText(target, "old contents");
    File file;
    ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.seek(0, SeekOrigin::start)); // the new contents read back before commit
    char back[3];
    EXPECT_EQ(file.read(back, 3), 3u);
    EXPECT_EQ(file_testing::fileText(target), "old contents");
    EXPECT_EQ(file_testing::folderNames(folder.path()).size(), 2u); // the target and the temporary
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file_testing::fileText(target), "new");
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"data.zf1"});
}

// A pipe (with no process at its other end) is refused in every mode at once,
// with the file-type reason, and an atomic write leaves it and its folder alone.
TEST(File, RefusesAPipeInEveryModeWithoutWaiting)
{
    ScratchFolder folder;
    const std::string pipe = folder.file("pipe.zf1");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const FileMode mode : {FileMode::read, FileMode::update, FileMode::create, FileMode::write,
                                FileMode::atomicWrite}) {
        SCOPED_TRACE(static_cast<int>(mode));
        File file;
        EXPECT_FALSE(file.open(pipe, mode));
        EXPECT_EQ(file.failureError(), notRegularFileError);
        EXPECT_EQ(file.failureReason(), "Not a regular file");
    }
    struct stat info {};
    ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"pipe.zf1"});
    // A regular file opened the same way still reads and writes as usual.
    const std::string plain = folder.file("plain.txt");
    file_testing::writeFileText(plain, "abc");
    File file;
    ASSERT_TRUE(file.open(plain, FileMode::update));
    ASSERT_TRUE(file.write("x", 1));
    EXPECT_EQ(file.getChar(), 'b');
    EXPECT_TRUE(file.close());
    EXPECT_EQ(file_testing::fileText(plain), "xbc");
}

// Reads at offsets leave the position, the buffer and the failure indicator
// alone, and several threads may read parts of one file at once.
TEST(File, ReadsAtOffsetsFromSeveralThreadsAtOnce)
{
    ScratchFolder folder;
    const std::string path = folder.file("parts.bin");
    const std::string text = pattern(1 << 20, 'a');
    file_testing::writeFileText(path, text);
    File file;
    ASSERT_TRUE(file.open(path, FileMode::read));
    char head[3] = {};
    ASSERT_EQ(file.read(head, 3), 3u);
    constexpr int threads = 4;
    constexpr std::size_t part = (1 << 20) / threads;
    std::string back(1 << 20, '\0');
    std::vector<std::int64_t> got(threads, 0);
    {
        std::vector<std::thread> readers;
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([&, t] {
                got[t] = file.readAt(static_cast<std::int64_t>(t * part), &back[t * part], part);
            });
        for (std::thread &reader : readers)
            reader.join();
    }
    EXPECT_EQ(got, std::vector<std::int64_t>(threads, static_cast<std::int64_t>(part)));
    EXPECT_TRUE(back == text);
    // The end of the file shortens the count; past it nothing is read.
    char tail[8] = {};
    EXPECT_EQ(file.readAt((1 << 20) - 5, tail, sizeof tail), 5);
    EXPECT_EQ(std::string(tail, 5), text.substr((1 << 20) - 5));
    EXPECT_EQ(file.readAt(1 << 21, tail, sizeof tail), 0);
    EXPECT_EQ(file.readAt(-1, tail, sizeof tail), -1);
    // The buffered reading goes on where it was.
    EXPECT_EQ(file.getChar(), static_cast<unsigned char>(text[3]));
    EXPECT_FALSE(file.failed());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file.readAt(0, tail, 1), -1); // closed
    ASSERT_TRUE(file.open(path, FileMode::update));
    EXPECT_EQ(file.readAt(0, tail, 1), -1); // only files opened to read
    EXPECT_FALSE(file.failed());

    // A failing system read answers -1 and leaves the file usable.
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    ASSERT_TRUE(file.open(path, FileMode::read));
    calls.failCall(FsOperation::readAt, 1, EIO);
    EXPECT_EQ(file.readAt(0, tail, 4), -1);
    EXPECT_EQ(file.readAt(0, tail, 4), 4);
    EXPECT_EQ(calls.count(FsOperation::readAt), 2);
    EXPECT_FALSE(file.failed());
}

bool stopReplacing()
{
    return true;
}

// The replace check answering true at close keeps the target and removes the
// temporary; the failure is ECANCELED.
TEST(File, ReplaceCheckStopsAnAtomicWriteBeforeTheRename)
{
    ScratchFolder folder;
    const std::string target = folder.file("data.zf1");
    file_testing::writeFileText(target, "old contents");
    installReplaceCheck(stopReplacing);
    File file;
    ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.failureError(), ECANCELED);
    installReplaceCheck(nullptr);
    EXPECT_EQ(file_testing::fileText(target), "old contents");
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"data.zf1"});
    // Other modes do not ask it.
    installReplaceCheck(stopReplacing);
    ASSERT_TRUE(file.open(target, FileMode::write));
    ASSERT_TRUE(file.write("w", 1));
    EXPECT_TRUE(file.close());
    installReplaceCheck(nullptr);
    EXPECT_EQ(file_testing::fileText(target), "w");
}

TEST(File, ReplaceCheckIsNotAskedWhileAPauseLives)
{
    ScratchFolder folder;
    const std::string target = folder.file("settings.ini");
    installReplaceCheck(stopReplacing);
    const auto replaces = [&](const char *text) {
        File file;
        return file.open(target, FileMode::atomicWrite) && file.write(text, 1) && file.close();
    };
    {
        const ReplaceCheckPause outer;
        {
            const ReplaceCheckPause inner;
            EXPECT_TRUE(replaces("a"));
        }
        EXPECT_TRUE(replaces("b")); // the outer pause still holds
    }
    EXPECT_FALSE(replaces("c"));
    installReplaceCheck(nullptr);
    EXPECT_EQ(file_testing::fileText(target), "b");
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"settings.ini"});
}

// Temporaries of the target left by a process that is gone are removed by the
// next atomic write; those of running processes, of other targets and other
// names stay.
TEST(File, AtomicWriteRemovesTemporariesOfDeadWriters)
{
    ScratchFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    const std::string target = folder.file("data.zf1");
    file_testing::writeFileText(target, "old");
    const std::vector<std::string> stale = {".data.zf1." + dead + "-1.tmp",
                                            ".data.zf1." + dead + "-27.tmp"};
    const std::vector<std::string> kept = {
        ".data.zf1." + self + "-999.tmp", // this process's own
        ".data.zf1.1-3.tmp",              // a running process (init)
        ".other.zf1." + dead + "-1.tmp",  // another target
        ".data.zf1." + dead + ".tmp",     // not the pattern
        ".data.zf1.x-1.tmp",
    };
    for (const std::string &name : stale)
        file_testing::writeFileText(folder.file(name), "partial");
    for (const std::string &name : kept)
        file_testing::writeFileText(folder.file(name), "partial");
    File file;
    ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file_testing::fileText(target), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("data.zf1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file_testing::folderNames(folder.path()), expected);
}

TEST(File, AbandonedOrDestroyedAtomicWritesLeaveTheTargetAlone)
{
    ScratchFolder folder;
    const std::string target = folder.file("data.zf1");
    file_testing::writeFileText(target, "old");
    {
        File file;
        ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
        ASSERT_TRUE(file.write("new", 3));
        file.abandon();
    }
    {
        File file;
        ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
        ASSERT_TRUE(file.write("new", 3));
    }
    EXPECT_EQ(file_testing::fileText(target), "old");
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"data.zf1"});
}

// An atomic write whose rename the folder would allow still leaves alone a
// target the user may not write: the open fails with EACCES, and the old
// contents, the permission bits and the folder stay as they were. A file
// with no write bit is read-only to everyone, the superuser included; the
// access(2) decision is taken from the installed calls, so a refusal made
// there counts as the system's; the owner without the owner's write bit is
// refused by the system itself except for the superuser, who skips that case.
TEST(File, AtomicWriteRefusesATargetTheUserMayNotWrite)
{
    struct Case {
        const char *name;
        unsigned permissions;
        bool refusedByCalls; // the access check of the installed calls answers EACCES
        bool bySystemOnly;   // only the system's check refuses (not for the superuser)
        bool replaced;
    };
    const Case cases[] = {
        {"no write bit", 0444, false, false, false},
        {"access check refuses", 0644, true, false, false},
        {"group may write, owner may not", 0464, false, true, false},
        {"owner may write", 0644, false, false, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        if (test.bySystemOnly && ::geteuid() == 0)
            continue;
        ScratchFolder folder;
        const std::string target = folder.file("ro.txt");
        file_testing::writeFileText(target, "old contents");
        ASSERT_EQ(::chmod(target.c_str(), test.permissions), 0);
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        if (test.refusedByCalls)
            calls.failCall(FsOperation::writeAccess, 1, EACCES);
        File file;
        const bool saved =
            file.open(target, FileMode::atomicWrite) && file.write("new", 3) && file.close();
        EXPECT_EQ(saved, test.replaced);
        EXPECT_EQ(file_testing::fileText(target), test.replaced ? "new" : "old contents");
        if (!test.replaced)
            EXPECT_EQ(file.failureError(), EACCES);
        EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"ro.txt"});
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, test.permissions);
        ::chmod(target.c_str(), 0600);
    }
}

// Fails each file call of an atomic save in turn (N = 1, 2, ...). Every run
// ends either committed with the new contents or failed with the old contents
// byte for byte, and never leaves a temporary file.
TEST(File, AtomicWriteSurvivesAFailureAtEveryCall)
{
    ScratchFolder folder;
    const std::string target = folder.file("data.zf1");
    const std::string oldContents = pattern(1000, 'A');
    const std::string big = pattern(70000, 'a'); // above the buffer: a write call of its own
    const std::string newContents = big + "tail" + big;
    int runs = 0;
    for (int n = 1; n < 100; ++n) {
        file_testing::writeFileText(target, oldContents);
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        calls.failCall(FsOperation::any, n, EIO);
        File file;
        bool saved = file.open(target, FileMode::atomicWrite);
        saved = saved && file.write(big.data(), big.size());
        saved = saved && file.write("tail", 4);
        saved = saved && file.write(big.data(), big.size());
        saved = file.close() && saved;
        SCOPED_TRACE("failing call " + std::to_string(n));
        EXPECT_EQ(file_testing::fileText(target), saved ? newContents : oldContents);
        EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"data.zf1"});
        if (!calls.failureHappened())
            break;
        const FsOperation failed = calls.calls()[static_cast<std::size_t>(n) - 1].operation;
        if (failed == FsOperation::write || failed == FsOperation::sync ||
            failed == FsOperation::rename || failed == FsOperation::open) {
            EXPECT_FALSE(saved);
        }
        ++runs;
    }
    EXPECT_GE(runs, 6); // open, 3 writes, sync, close, rename at least
}

// An atomic write told to keep the file it replaces: after close the target
// holds the new contents and the backup name the old ones, an older backup
// replaced; the old file is given the second name (the same file, no copy),
// or copied where links are refused. Without a file to replace nothing is kept.
TEST(File, AtomicWriteKeepsTheReplacedFileUnderTheBackupName)
{
    struct Case {
        const char *name;
        bool targetExists;
        bool olderBackup;
        int linkError; // the error the link call answers; 0: it succeeds
        bool backupIsTarget = false; // the backup name already a second name of the target
    };
    const Case cases[] = {
        {"linked", true, false, 0},
        {"linked over an older backup", true, true, 0},
        {"copied where links are not permitted", true, true, EPERM},
        {"copied where the calls have no links", true, false, ENOSYS},
        {"no file to keep", false, true, 0},
        {"backup already the target's second name", true, false, 0, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder;
        const std::string target = folder.file("data.zf1");
        const std::string backup = folder.file("data.~f1");
        const std::string old = pattern(150000, 'A'); // more than one copy chunk's buffer
        if (test.targetExists)
            file_testing::writeFileText(target, old);
        if (test.olderBackup)
            file_testing::writeFileText(backup, "older backup");
        if (test.backupIsTarget)
            ASSERT_EQ(::link(target.c_str(), backup.c_str()), 0);
        struct stat before {};
        const bool hadTarget = ::stat(target.c_str(), &before) == 0;
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        calls.refuseLinks(test.linkError);
        File file;
        ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
        file.keepReplacedAs(backup);
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.close()) << file.failureText();
        EXPECT_EQ(file_testing::fileText(target), "new");
        const std::string expected =
            test.targetExists ? old : (test.olderBackup ? "older backup" : "");
        EXPECT_EQ(file_testing::fileText(backup), expected);
        std::vector<std::string> names{"data.zf1"};
        if (test.targetExists || test.olderBackup || test.backupIsTarget)
            names.insert(names.begin(), "data.~f1");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(file_testing::folderNames(folder.path()), names);
        struct stat after {};
        if (hadTarget && ::stat(backup.c_str(), &after) == 0)
            EXPECT_EQ(after.st_ino == before.st_ino, test.linkError == 0);
        // One sync of the new file, one of the folder for both names.
        EXPECT_EQ(calls.count(FsOperation::syncFolder), 1);
    }
}

// Fails each call of an atomic write that keeps a backup over an older one:
// every run ends committed (new contents, the old ones under the backup name)
// or failed with the target as it was, and never leaves a temporary.
TEST(File, AtomicWriteWithABackupSurvivesAFailureAtEveryCall)
{
    ScratchFolder folder;
    const std::string target = folder.file("data.zf1");
    const std::string backup = folder.file("data.~f1");
    const std::string oldContents = pattern(1000, 'A');
    const std::string big = pattern(70000, 'a');
    bool sawLink = false;
    for (const int linkError : {0, EPERM}) {
        SCOPED_TRACE(linkError == 0 ? "linked" : "copied");
        int n = 1;
        for (; n < 200; ++n) {
            // Made afresh: a failed run may leave the two names on one file.
            std::filesystem::remove(target);
            std::filesystem::remove(backup);
            file_testing::writeFileText(target, oldContents);
            file_testing::writeFileText(backup, "older backup");
            RecordingFileSystemCalls calls;
            ScopedFileSystemCalls installed(calls);
            // With EPERM every link is refused and the backup is copied: the
            // walk then goes through the copy's calls.
            calls.refuseLinks(linkError);
            calls.failCall(FsOperation::any, n, EIO);
            File file;
            bool saved = file.open(target, FileMode::atomicWrite);
            file.keepReplacedAs(backup);
            saved = saved && file.write(big.data(), big.size());
            saved = file.close() && saved;
            SCOPED_TRACE("error " + std::to_string(linkError) + ", failing call " +
                         std::to_string(n));
            EXPECT_EQ(file_testing::fileText(target), saved ? big : oldContents);
            // The older backup is let go when the write begins: a failure
            // leaves none, or the older one where it could not be moved, or
            // the old contents (which the target still holds) once the
            // backup took its name.
            const bool kept = std::filesystem::exists(backup);
            const std::string backupText = file_testing::fileText(backup);
            if (saved) {
                EXPECT_EQ(backupText, oldContents);
            } else if (kept) {
                EXPECT_TRUE(backupText == "older backup" || backupText == oldContents);
            }
            const std::vector<std::string> names =
                kept ? std::vector<std::string>{"data.zf1", "data.~f1"}
                     : std::vector<std::string>{"data.zf1"};
            EXPECT_EQ(file_testing::folderNames(folder.path()), names);
            sawLink = sawLink || calls.count(FsOperation::link) > 0;
            if (!calls.failureHappened())
                break;
        }
        EXPECT_GT(n, linkError == 0 ? 6 : 12); // the copy adds its opens, reads and writes
        EXPECT_LT(n, 200);
    }
    EXPECT_TRUE(sawLink);
}

// Large atomic writes hand their bytes to the disk as they go, in steps that
// cover what was written; a hand-over the system refuses changes nothing.
TEST(File, AtomicWriteHandsLargeWritesToTheDiskAsItGoes)
{
    ScratchFolder folder;
    const std::string target = folder.file("big.bin");
    const std::string block = pattern(1 << 20, 'a');
    constexpr int blocks = 20;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        if (refused)
            calls.failCall(FsOperation::startWriteBack, 1, EIO);
        File file;
        ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
        for (int i = 0; i < blocks; ++i)
            ASSERT_TRUE(file.write(block.data(), block.size()));
        ASSERT_TRUE(file.close()) << file.failureText();
        std::size_t handed = 0;
        for (const auto &call : calls.calls())
            if (call.operation == FsOperation::startWriteBack)
                handed += call.bytes;
        EXPECT_EQ(calls.count(FsOperation::startWriteBack), 2); // 8 MB steps of 20 MB
        EXPECT_EQ(handed, std::size_t{16} << 20);
        EXPECT_EQ(calls.count(FsOperation::sync), 1);
        const std::string back = file_testing::fileText(target);
        ASSERT_EQ(back.size(), block.size() * blocks);
        EXPECT_TRUE(back.substr(back.size() - block.size()) == block);
    }
}

// The descriptors the process has open.
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A replaced file that keeps no other name is held open across the rename
// and let go only after the commit (its blocks freed then, off the save's
// way), and never left open; a refused hold changes nothing but that. A file
// kept as the backup, or no file to replace, is not held.
TEST(File, AtomicWriteLetsTheReplacedFileGoAfterTheCommit)
{
    struct Case {
        const char *name;
        bool targetExists;
        bool backup;
        bool refuseHold;
        bool held; // a hold expected
    };
    const Case cases[] = {
        {"replaced", true, false, false, true},
        {"hold refused", true, false, true, false},
        {"kept as the backup", true, true, false, false},
        {"nothing to replace", false, false, false, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder;
        const std::string target = folder.file("data.zf1");
        if (test.targetExists)
            file_testing::writeFileText(target, pattern(100000, 'A'));
        const int descriptorsBefore = openDescriptors();
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        if (test.refuseHold)
            calls.failCall(FsOperation::hold, 1, EACCES);
        File file;
        ASSERT_TRUE(file.open(target, FileMode::atomicWrite));
        if (test.backup)
            file.keepReplacedAs(folder.file("data.~f1"));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.close()) << file.failureText();
        finishBackgroundClose();
        EXPECT_EQ(file_testing::fileText(target), "new");
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
        // Where each call of the target came in the order of calls.
        int hold = -1, rename = -1, folderSync = -1, heldClose = -1;
        const auto &made = calls.calls();
        for (int i = 0; i < static_cast<int>(made.size()); ++i) {
            const auto &call = made[static_cast<std::size_t>(i)];
            if (call.operation == FsOperation::hold && !call.failed)
                hold = i;
            else if (call.operation == FsOperation::rename &&
                     call.path.find("data.zf1.") != std::string::npos)
                rename = i;
            else if (call.operation == FsOperation::syncFolder)
                folderSync = i;
            else if (call.operation == FsOperation::close && call.path == target)
                heldClose = i;
        }
        EXPECT_EQ(hold >= 0, test.held);
        EXPECT_EQ(heldClose >= 0, test.held);
        ASSERT_GE(rename, 0);
        if (test.held) {
            EXPECT_LT(hold, rename);
            EXPECT_LT(folderSync, heldClose); // the commit is on disk first
            EXPECT_LT(rename, folderSync);
        }
    }
}

TEST(RecordingFileSystemCalls, RecordsCallsWithTheirPaths)
{
    ScratchFolder folder;
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    File file;
    ASSERT_TRUE(file.open(folder.file("f"), FileMode::create));
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(calls.count(FsOperation::open), 1);
    EXPECT_EQ(calls.count(FsOperation::write), 1);
    EXPECT_EQ(calls.count(FsOperation::close), 1);
    for (const auto &call : calls.calls()) {
        if (call.operation == FsOperation::write) {
            EXPECT_EQ(call.path, folder.file("f"));
            EXPECT_EQ(call.bytes, 3u);
        }
    }
}

} // namespace
} // namespace zolvin::platform
