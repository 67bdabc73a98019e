// text_file_test.cpp: whole-text reads, and log appends that leave whole lines under every
// failing call.
#include "platform/fs/text_file.h"

#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace zolvin::platform {
namespace {

// Runs the text file functions on real files in a scratch folder and then again with chosen file
// calls made to fail. The failure cases put a RecordingFileSystemCalls in place through
// ScopedFileSystemCalls, and the contents are compared afterwards to show what a failed read,
// append or save leaves behind.
TEST(TextFile, ReadTellsAMissingFileFromOneThatCannotBeRead)
{
    ScratchFolder folder;
    // The old content shows that text is emptied even when no file is found.
    std::string text = "stale";
    std::string failure;
    EXPECT_EQ(readTextFile(folder.file("none.ini"), text, failure), TextReadKind::missing);
    EXPECT_EQ(text, "");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readTextFile(folder.file("none/x.ini"), text, failure), TextReadKind::missing);
    std::ofstream(folder.file("Data.ini"), std::ios::binary) << "a\r\nb";
    // The name is found despite its case, and the "\r\n" comes back unchanged because line breaks
    // are not translated.
    EXPECT_EQ(readTextFile(folder.file("DATA.INI"), text, failure), TextReadKind::read);
    EXPECT_EQ(text, "a\r\nb");
    EXPECT_EQ(readTextFile(folder.path(), text, failure), TextReadKind::failed);
    EXPECT_NE(failure.find("Is a directory"), std::string::npos) << failure;

    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    // The file itself is there and only its first read fails, so this reaches the check after the
    // read loop, not the one after opening.
    calls.failCall(FsOperation::read, 1, EIO);
    EXPECT_EQ(readTextFile(folder.file("Data.ini"), text, failure), TextReadKind::failed);
    EXPECT_EQ(text, "");
    EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
}

TEST(TextFile, AppendMakesTheFileAndAddsWholeLines)
{
    ScratchFolder folder;
    const std::string log = folder.file("log.out");
    std::string failure;
    ASSERT_TRUE(appendLineToFile(log, "first", failure)) << failure;
    // An empty line still adds its line break, which gives the two breaks in a row expected below.
    ASSERT_TRUE(appendLineToFile(log, "", failure)) << failure;
    ASSERT_TRUE(appendLineToFile(log, "third", failure)) << failure;
    EXPECT_EQ(file_testing::fileText(log), "first\n\nthird\n");
    EXPECT_FALSE(appendLineToFile(folder.file("none/log.out"), "x", failure));
    EXPECT_NE(failure.find("No such file"), std::string::npos) << failure;
}

// Fails each file call of an append in turn (N = 1, 2, ...): the earlier
// lines stay as they were, and the new line is there whole or not at all.
TEST(TextFile, AppendUnderEveryFailingCallLeavesOnlyWholeLines)
{
    ScratchFolder folder;
    const std::string log = folder.file("log.out");
    const std::string earlier = "one\ntwo\n";
    int failures = 0;
    // The loop normally leaves through the break, once n is larger than the number of calls an
    // append makes; 50 only bounds it.
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // Opening the stream empties the file, so a line added in the previous round does not
        // carry over.
        std::ofstream(log, std::ios::binary) << earlier;
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        calls.failCall(FsOperation::any, n, ENOSPC);
        std::string failure;
        const bool added = appendLineToFile(log, "three", failure);
        const std::string text = file_testing::fileText(log);
        // Both contents are allowed because some failures do not keep the line out: a failed lock
        // other than EWOULDBLOCK is passed over, and a failed close comes after the writing.
        EXPECT_TRUE(text == earlier || text == earlier + "three\n") << text;
        if (!calls.failureHappened()) {
            EXPECT_TRUE(added);
            EXPECT_EQ(text, earlier + "three\n");
            break;
        }
        // Calls are counted from 1 but stored from 0, so the failing call n sits at index n - 1.
        const FsOperation failed = calls.calls()[static_cast<std::size_t>(n) - 1].operation;
        // After a failed open nothing was written, and after a failed write the file is cut back,
        // so here the earlier text must be exactly what remains.
        if (failed == FsOperation::open || failed == FsOperation::write) {
            EXPECT_FALSE(added);
            EXPECT_EQ(text, earlier);
        }
        if (!added) {
            EXPECT_NE(failure.find("log.out"), std::string::npos) << failure;
            ++failures;
        }
    }
    EXPECT_GE(failures, 4); // open, examine, seek, write, close
}

TEST(TextFile, AtomicSaveReplacesTheWholeText)
{
    ScratchFolder folder;
    const std::string path = folder.file("history");
    std::string failure;
    ASSERT_TRUE(saveTextAtomically(path, "a\nb\n", failure)) << failure;
    ASSERT_TRUE(saveTextAtomically(path, "c\n", failure)) << failure;
    EXPECT_EQ(file_testing::fileText(path), "c\n");
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    // The new text has been written to the temporary file by the time the rename fails, so the old
    // "c\n" must still be in place.
    calls.failCall(FsOperation::rename, 1, EXDEV);
    EXPECT_FALSE(saveTextAtomically(path, "d\n", failure));
    EXPECT_NE(failure.find("rename"), std::string::npos) << failure;
    EXPECT_EQ(file_testing::fileText(path), "c\n");
}

} // namespace
} // namespace zolvin::platform
