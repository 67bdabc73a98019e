// ini_file_test.cpp: INI lookups, edits that keep the rest of the file, integer reading and atomic
// saves.
#include "platform/settings/ini_file.h"

#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace zolvin::platform {
namespace {

namespace fs = std::filesystem;

// Checks INI handling at three levels: lookups and edits on documents in memory, the parsing of
// integers and the refusal of entries, and whole reads and writes on files in a scratch folder.
// The save tests install a RecordingFileSystemCalls for a scope, make a chosen call fail with an
// errno value, and then compare the file's bytes and often the folder's names with what stood
// there before. Expected texts are spelled out in full, so a change to any neighbouring line shows
// up as well.
TEST(IniDocument, FindsKeysAsPrivateProfilesDo)
{
    // The byte-order mark stands on the line of Stray, a key before the first header, so the
    // lookup of that key must fail although its line parses.
    const IniDocument document(std::string("\xEF\xBB\xBF") +
                               "Stray=outside any section\n"
                               "; a comment\n"
                               "[Options]\n"
                               "  Max Iterations =  250  \n"
                               "Quoted=\"  padded  \"\n"
                               "Single='x'\n"
                               "Empty=\n"
                               "=4\n"
                               "Repeated=first\n"
                               "Repeated=second\n"
                               "# hash comment=not a key\n"
                               "[position]\n"
                               "X=10\n"
                               "[OPTIONS]\n"
                               "Late=in the second copy of the section\n");
    struct Case {
        const char *section;
        const char *key;
        // An optional keeps an absent key apart from a present one with an empty value.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Options", "max iterations", "250"}, // case-insensitive, trimmed
        {"OPTIONS", "MAX ITERATIONS", "250"},
        {"Options", "Quoted", "  padded  "}, // quotes keep the blanks inside
        {"Options", "Single", "x"},
        {"Options", "Empty", ""},         // present but empty is not absent
        {"Options", "", "4"},             // the empty key name is a key
        {"Options", "Repeated", "first"}, // first occurrence counts
        {"Options", "# hash comment", std::nullopt},
        {"Options", "X", std::nullopt}, // belongs to [position]
        {"Position", "x", "10"},
        {"Options", "Late", std::nullopt}, // only the section's first copy is searched
        {"Options", "Stray", std::nullopt},
        {"Missing", "X", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(document.value(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

// Covers the three ways setValue can go: replacing a line, adding a key to a section, and adding a
// section.
TEST(IniDocument, SetValueKeepsEveryOtherLine)
{
    IniDocument document("; hand-written settings\n"
                         "[Options]\n"
                         "Error Box=1\n"
                         "MyOwnKey=kept\n"
                         "\n"
                         "; printers follow\n"
                         "[Printers]\n"
                         "Port=LPT1\n");
    // The lookup ignores case, but the expected text keeps the file's spelling "Error Box".
    document.setValue("options", "error box", "0");
    // Lands after MyOwnKey, the last key of the section, so the blank line and the comment still
    // stand directly before [Printers].
    document.setValue("Options", "Max Iterations", "100");
    // Both the section and its key are appended, with no blank line before the header.
    document.setValue("History", "F0", "/home/u/Data.zf1");
    EXPECT_EQ(document.text(), "; hand-written settings\n"
                               "[Options]\n"
                               "Error Box=0\n"
                               "MyOwnKey=kept\n"
                               "Max Iterations=100\n"
                               "\n"
                               "; printers follow\n"
                               "[Printers]\n"
                               "Port=LPT1\n"
                               "[History]\n"
                               "F0=/home/u/Data.zf1\n");
}

TEST(IniDocument, ValuesReadBackAsWritten)
{
    // The first four need added quotes to survive. The single quote character must stay bare and
    // whole, "a=b;c" must not be split again or cut at the ';', and the 300 characters exceed no
    // limit.
    const std::string values[] = {" leading", "trailing ", "\"quoted\"", "'single'",
                                  "",         "a=b;c",     "\"",         std::string(300, 'v')};
    for (const std::string &value : values) {
        IniDocument document;
        document.setValue("Options", "Key", value);
        // The text is parsed anew, so the value passes through text() and the constructor and not
        // just through the lines held in memory.
        EXPECT_EQ(IniDocument(document.text()).value("Options", "Key"), value) << value;
    }
}

// The first line ends in '\r', which sets the ending for the replaced line and the added one;
// without it the file would end up with mixed line breaks.
TEST(IniDocument, CrLfFilesStayCrLf)
{
    IniDocument document("[Options]\r\nA=1\r\n");
    document.setValue("Options", "A", "2");
    document.setValue("Options", "B", "3");
    EXPECT_EQ(document.text(), "[Options]\r\nA=2\r\nB=3\r\n");
}

TEST(IniEntry, RefusesTextsThatWouldChangeTheFileStructure)
{
    EXPECT_TRUE(isWritableEntry("Options", "Error Box", "1"));
    EXPECT_TRUE(isWritableEntry("Options", "", "1"));
    // Written as it is, this value would take two lines and F1 would become a key of its own.
    EXPECT_FALSE(isWritableEntry("Options", "F0", "a\nF1=b"));
    EXPECT_FALSE(isWritableEntry("Options", "F0", "a\rb"));
    // The header would read back as "Opt", as a section name ends at the first ']'.
    EXPECT_FALSE(isWritableEntry("Opt]ions", "F0", "a"));
    EXPECT_FALSE(isWritableEntry("", "F0", "a"));
    // The line "a=b=a" would read back as key "a" with the value "b=a".
    EXPECT_FALSE(isWritableEntry("Options", "a=b", "a"));
    // A line starting with '[' is read as a header, and the one below starting with ';' as a
    // comment, so neither key could be found again.
    EXPECT_FALSE(isWritableEntry("Options", "[Other]", "a"));
    EXPECT_FALSE(isWritableEntry("Options", ";x", "a"));
}

// The default is -99, which no other case expects, so it shows that only empty or blank texts use
// it, while "abc" gives 0.
TEST(ProfileInt, ReadsTheIntegerPrefix)
{
    struct Case {
        const char *text;
        int expected;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // "1e-4" stops at the 'e', as exponents are not read.
    const Case cases[] = {
        {"500", 500},
        {"  42  ", 42},
        {"12abc", 12},
        {"abc", 0},
        {"-7", -7},
        {"+8", 8},
        {"0x201", 0x201},
        {"0X1f", 31},
        {"0x", 0},
        {"", -99},
        {"   ", -99},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"1e-4", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseProfileInt(c.text, -99), c.expected) << '"' << c.text << '"';
}

TEST(ProfileFile, MissingFileOrKeyGivesTheDefault)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    // Nothing has been written at this path yet, so these two reads meet a missing file.
    EXPECT_EQ(readProfileString(path, "Options", "Path", "none"), "none");
    EXPECT_EQ(readProfileInt(path, "Options", "Max", 1), 1);
    file_testing::writeFileText(path, "[Options]\nMax=0\nConvergence=\n");
    // The default is 1 here, so a stored 0 is told apart from a missing key.
    EXPECT_EQ(readProfileInt(path, "Options", "Max", 1), 0);
    EXPECT_EQ(readProfileInt(path, "Options", "Convergence", 7), 7); // empty value
    EXPECT_EQ(readProfileString(path, "Options", "Other", "none"), "none");
}

TEST(ProfileFile, WriteKeepsCommentsUnknownKeysAndLongValues)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    file_testing::writeFileText(path, "; mine\n[Options]\nUnknown=kept\n");
    // 415 characters in all, to show that neither writing nor reading cuts a value.
    const std::string longValue = "/data/" + std::string(400, 'x') + "/file.zf1";
    std::string failure;
    ASSERT_TRUE(writeProfileString(path, "History", "F0", longValue, failure)) << failure;
    // The second write loads the file again, so it must also keep the [History] section that the
    // first one added.
    ASSERT_TRUE(writeProfileString(path, "Options", "Error Box", "0", failure)) << failure;
    EXPECT_EQ(file_testing::fileText(path),
              "; mine\n[Options]\nUnknown=kept\nError Box=0\n[History]\nF0=" + longValue + "\n");
    EXPECT_EQ(readProfileString(path, "History", "F0", "none"), longValue);
    // The settings file must be the only name in the folder: a temporary file left by either save
    // would be listed too.
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"Zolvin32.ini"});
}

TEST(ProfileFile, WriteRefusesALineBreakAndLeavesTheFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    file_testing::writeFileText(path, "[History]\nF0=a\n");
    std::string failure;
    // The entry is refused before the file is loaded, and the message names the key, which the
    // next check looks for.
    EXPECT_FALSE(writeProfileString(path, "History", "F0", "b\nF1=c", failure));
    EXPECT_NE(failure.find("F0"), std::string::npos);
    EXPECT_EQ(file_testing::fileText(path), "[History]\nF0=a\n");
}

// Every file call of a key's save, failed in turn (N = 1, 2, ...), ends in a
// clean failure with the old file byte for byte, or in the new file; no
// temporary file is ever left.
TEST(AtomicSave, EachFailingCallLeavesTheOldFileAndNoTemporary)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    const std::string old = "[Options]\nError Box=1\n";
    int failures = 0;
    // Each round fails a later call, until n passes the last one the save makes; then no failure
    // happens, the save must succeed and the loop ends. The bound of 100 only stops a run that
    // never gets there.
    for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // An earlier round may have saved the new text, so each one starts again from the old.
        file_testing::writeFileText(path, old);
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        calls.failCall(FsOperation::any, n, EIO);
        std::string failure;
        const bool saved = writeProfileString(path, "Options", "Error Box", "0", failure);
        // A failed call does not have to fail the save, so either outcome is accepted as long as
        // the file matches the answer that was returned.
        EXPECT_EQ(file_testing::fileText(path), saved ? "[Options]\nError Box=0\n" : old);
        EXPECT_EQ(file_testing::folderNames(folder.path()),
                  std::vector<std::string>{"Zolvin32.ini"});
        if (!calls.failureHappened()) {
            EXPECT_TRUE(saved) << failure;
            break;
        }
        if (!saved) {
            EXPECT_NE(failure.find("Zolvin32.ini"), std::string::npos) << failure;
            ++failures;
        }
    }
    EXPECT_GE(failures, 7); // read: open, read, close; save: open, write, sync, rename at least
}

// A read error leaves a failure text, unlike a missing file, so writeProfileEntries must stop
// instead of saving a document holding just the new key. The rename count of 0 shows that no
// replacement was tried.
TEST(AtomicSave, AFileThatCannotBeReadIsNotReplaced)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    file_testing::writeFileText(path, "[Options]\nMax=1\n[History]\nF0=/data/a.zf1\n");
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    calls.failCall(FsOperation::read, 1, EIO);
    std::string failure;
    EXPECT_FALSE(writeProfileString(path, "Options", "Max", "2", failure));
    EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
    EXPECT_EQ(calls.count(FsOperation::rename), 0);
    EXPECT_EQ(file_testing::fileText(path), "[Options]\nMax=1\n[History]\nF0=/data/a.zf1\n");
}

TEST(AtomicSave, ReadOnlyFolderLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("Zolvin32.ini");
    file_testing::writeFileText(path, "[Options]\nMax=1\n");
    std::string failure;
    // A save that changes nothing shows which call would change the folder.
    file_testing::NumberedCall change;
    {
        // The inner scope removes this recorder before the second one is installed, and the second
        // write makes the same sequence of calls, so the number found here fits it.
        RecordingFileSystemCalls calls;
        ScopedFileSystemCalls installed(calls);
        ASSERT_TRUE(writeProfileString(path, "Options", "Max", "1", failure)) << failure;
        change = file_testing::firstFolderChange(calls, path);
    }
    ASSERT_GT(change.number, 0);
    // A folder the user may not write refuses that call.
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    // Failing the call with EACCES gives the refusal even for root, whom real permission bits
    // would not stop.
    calls.failCall(change.operation, change.number, EACCES);
    EXPECT_FALSE(writeProfileString(path, "Options", "Max", "0", failure));
    EXPECT_TRUE(calls.failureHappened());
    EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
    EXPECT_EQ(file_testing::fileText(path), "[Options]\nMax=1\n");
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"Zolvin32.ini"});
}

// Renaming a new file over the link's own path would replace the link and leave real.ini with the
// old text; the checks show that the save reaches the target and keeps its mode.
TEST(AtomicSave, KeepsPermissionBitsAndLinks)
{
    ScratchFolder folder;
    const std::string real = folder.file("real.ini");
    const std::string link = folder.file("Zolvin32.ini");
    file_testing::writeFileText(real, "[Options]\nMax=1\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    std::string failure;
    ASSERT_TRUE(writeProfileString(link, "Options", "Max", "0", failure)) << failure;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(file_testing::fileText(real), "[Options]\nMax=0\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // st_mode also holds the file type, so it is masked down to the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

} // namespace
} // namespace zolvin::platform
