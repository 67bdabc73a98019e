// file_specification_test.cpp: the disk-file stream: opens, errors, text lines and numbers, atomic
// saves.
#include "workfile/store/file_specification.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "workfile/store/file_names.h"
#include "workfile/store/store_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace zolvin {
namespace {

// A scratch folder and a clean error state for each test.
class FileSpecificationTest : public ::testing::Test {
protected:
    // The error state outlives a single test, and a stream does nothing while an error is pending,
    // so a leftover code would make the next test's opens fail.
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        clearError();
        // One test installs a default directory inside its own scratch folder. Restoring the
        // default hooks keeps that path from reaching later tests.
        storeHooks() = StoreHooks{};
    }

    vstring path(const char *name) const { return vstring(folder.file(name)); }

    // GoogleTest builds a new fixture object for each test, so every test gets its own folder. The
    // checks that list the folder's contents rely on this.
    platform::ScratchFolder folder;
};

TEST_F(FileSpecificationTest, MissingFileIsNotFoundOnDiskWithThePathAsSubject)
{
    FileSpecification file(path("none.txt"));
    EXPECT_FALSE(file.openForReading(false));
    EXPECT_EQ(errorCode(), 9); // not 46: the file is missing, not unopenable
    EXPECT_EQ(errorSubject(), path("none.txt"));
    EXPECT_EQ(errorMessageText(), path("none.txt") + " not found on disk");
    // A stream in error does nothing until the error is cleared.
    EXPECT_FALSE(file.openNamedForReading(path("none.txt"), false));
    // Error 9 is still pending here, so the read answers 0 without touching the null buffer.
    EXPECT_EQ(file.read(nullptr, 0), 0);
}

TEST_F(FileSpecificationTest, UpdateWithoutAllowExistingLeavesAnExistingFileUntouched)
{
    file_testing::writeFileText(folder.file("data.zf1"), "precious");
    FileSpecification file(path("data.zf1"));
    // With create set, this open would empty the file if the existence check came after it. The
    // unchanged "precious" below shows that 802 is raised first.
    EXPECT_FALSE(file.openForUpdate(true, true, false));
    EXPECT_EQ(errorCode(), 802);
    EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")), "precious");
    // Without clearing, the next open would refuse because of the pending error, and the 802
    // checked after it would be the old one.
    clearError();
    EXPECT_FALSE(file.openForWriting(true, false));
    EXPECT_EQ(errorCode(), 802);
    clearError();
    EXPECT_FALSE(file.openForAtomicWriting(true, false));
    EXPECT_EQ(errorCode(), 802);
    EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")), "precious");
}

TEST_F(FileSpecificationTest, QuotedNamesAndBaseNames)
{
    // The escaped quotes are part of the name, as when a user types a quoted path. One pair is
    // removed, and the base name then drops both folder and extension.
    FileSpecification file(vstring("\"/a b/My Data.zf1\""));
    EXPECT_EQ(file.fileName(), "/a b/My Data.zf1");
    EXPECT_EQ(file.baseName(), "My Data");
    const auto copy = file.clone();
    EXPECT_EQ(copy->fileName(), "/a b/My Data.zf1");
    EXPECT_EQ(copy->baseName(), "My Data");
}

TEST_F(FileSpecificationTest, DriveAndNetworkPathsAreRefused)
{
    // After C++ unescaping these are a drive path and a network path in backslash and in slash
    // form. Each must give 415 rather than a "not found" error.
    for (const char *name : {"C:\\DATA\\X.ZF1", "\\\\server\\share\\x.zf1", "//server/x.zf1"}) {
        FileSpecification file{vstring(name)};
        EXPECT_FALSE(file.openForReading(true)) << name;
        EXPECT_EQ(errorCode(), 415) << name;
        clearError();
    }
}

TEST_F(FileSpecificationTest, BinaryRecordsRoundTripWithSeeks)
{
    FileSpecification file(path("rec.bin"));
    ASSERT_TRUE(file.openForUpdate(true, true, true));
    // Four tag bytes, then four zero bytes that hold the place of the record's offset, which is
    // known only once the header has been written.
    const char header[8] = {'H', 'E', 'A', 'D', 0, 0, 0, 0};
    file.write(header, 8);
    // The end lies at 8, right after the header. This is where the record will start and the value
    // later stored at bytes 4 to 7.
    const std::int64_t recordAt = file.seekEnd();
    file.write("record-1", 8);
    file.seekForWriting(4, 0); // the header is rewritten at its place
    const std::int32_t offset = static_cast<std::int32_t>(recordAt);
    file.write(&offset, 4);
    // Rewriting four bytes inside the header adds nothing to the length: 8 header bytes plus 8
    // record bytes stay 16.
    EXPECT_EQ(file.seekEnd(), 16);
    EXPECT_EQ(file.size(), 16);
    file.seekForReading(0, 0);
    char back[16];
    EXPECT_EQ(file.read(back, 16), 16);
    EXPECT_EQ(std::string(back + 8, 8), "record-1");
    std::int32_t offsetBack = 0;
    // Copied byte by byte into the integer, so nothing is assumed about the alignment of the
    // buffer. The offset was written from memory the same way, so the byte order matches.
    std::copy(back + 4, back + 8, reinterpret_cast<char *>(&offsetBack));
    EXPECT_EQ(offsetBack, 8);
    EXPECT_EQ(file.close(), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(FileSpecificationTest, ShortReadsAreReportedByReadExact)
{
    file_testing::writeFileText(folder.file("short.bin"), "abc");
    FileSpecification file(path("short.bin"));
    ASSERT_TRUE(file.openForReading(true));
    char bytes[8];
    EXPECT_EQ(file.read(bytes, 8), 3); // fewer at the end: no error by itself
    EXPECT_FALSE(errorPending());
    // The short read left the position at the end of the three bytes, so the exact reads need a
    // rewind first.
    file.seekForReading(0, 0);
    EXPECT_TRUE(file.readExact(bytes, 2));
    EXPECT_FALSE(file.readExact(bytes, 2)); // one byte left
    EXPECT_EQ(errorCode(), 49);
    EXPECT_EQ(errorDetail(), path("short.bin"));
    // The next check expects 49 again. It proves something only when the 49 of the short read is
    // gone.
    clearError();
    EXPECT_FALSE(file.readExact(bytes, -1)); // a negative count read from a file
    EXPECT_EQ(errorCode(), 49);
}

TEST_F(FileSpecificationTest, UseWithoutOpeningIsUnableToOpen)
{
    FileSpecification file(path("never.txt"));
    // With no file open the result is 46, the open error, and not 48. The write must not create
    // the file as a side effect either.
    file.write("x", 1);
    EXPECT_EQ(errorCode(), 46);
    EXPECT_EQ(errorDetail(), path("never.txt"));
    EXPECT_FALSE(platform::isExistingFile(folder.file("never.txt")));
}

TEST_F(FileSpecificationTest, ReadLineTakesLfCrlfLongLinesAndAnUnterminatedLastLine)
{
    const std::string longLine(300, 'x'); // longer than the old 256-character pieces
    // Where char is signed, the byte 0xFF equals -1, the usual end-of-file value, so these bytes
    // show that data is not mistaken for the end. Each hex escape must be followed by a character
    // that is no hex digit, here a space or a backslash, or it would swallow the next letter.
    file_testing::writeFileText(folder.file("lines.txt"),
                                "first\r\nsecond\n\n" + longLine + "\r\n\xFF data \xFF\nlast");
    FileSpecification file(path("lines.txt"));
    ASSERT_TRUE(file.openForReading(false));
    const std::vector<std::string> expected = {"first",  "second",         "",
                                               longLine, "\xFF data \xFF", "last"};
    vstring line;
    for (const std::string &text : expected) {
        ASSERT_TRUE(file.readLine(line, true));
        EXPECT_EQ(line.toStdString(), text);
    }
    EXPECT_TRUE(file.atEndOfFile());
    EXPECT_FALSE(errorPending());
    // The same end of file is met twice: without the flag it is a plain false, with the flag it
    // becomes error 49.
    EXPECT_FALSE(file.readLine(line, false));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(file.readLine(line, true));
    EXPECT_EQ(errorCode(), 49);
    EXPECT_EQ(errorMessageText(), "Unexpected end of file " + path("lines.txt"));
}

TEST_F(FileSpecificationTest, TextNumbersAndCharactersRoundTrip)
{
    FileSpecification file(path("numbers.txt"));
    ASSERT_TRUE(file.openForWriting(false, true));
    file.printShort(-12);
    // The print calls add no separators of their own, apart from the line feed of printLine, so
    // the test writes each blank, comma and line feed itself.
    file.printChar(' ');
    file.printLong(1234567890L);
    file.printChar(',');
    file.printUnsigned(42UL);
    file.printChar('\n');
    file.printDouble(2.5);
    file.printText(vstring(" "));
    file.printFloat(0.25f);
    file.printLine(vstring(" 1e-3x"));
    file.printNumber12(1.0 / 3.0);
    EXPECT_EQ(file.close(), 0);
    // "%f" writes six decimals; "%.12g" twelve significant digits.
    EXPECT_EQ(file_testing::fileText(folder.file("numbers.txt")),
              "-12 1234567890,42\n2.500000 0.250000 1e-3x\n0.333333333333");

    // The same object is opened again under its stored name; close leaves it ready for another
    // use.
    ASSERT_TRUE(file.openForReading(false));
    std::int16_t s = 0;
    long l = 0;
    unsigned long u = 0;
    double d = 0;
    float f = 0;
    char c = 0;
    ASSERT_TRUE(file.scanShort(s));
    ASSERT_TRUE(file.scanLong(l));
    ASSERT_TRUE(file.scanChar(c));
    EXPECT_EQ(c, ',');
    ASSERT_TRUE(file.scanUnsigned(u));
    // The line feed after 42 counts as a blank, so the scan moves on to the second line and reads
    // 2.500000.
    ASSERT_TRUE(file.scanDouble(d));
    ASSERT_TRUE(file.scanFloat(f));
    EXPECT_EQ(s, -12);
    EXPECT_EQ(l, 1234567890L);
    EXPECT_EQ(u, 42UL);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(f, 0.25f);
    // The text here is "1e-3x": the scan takes the longest beginning that is a number, 1e-3, and
    // leaves the x unread for the peek below.
    ASSERT_TRUE(file.scanDouble(d));
    EXPECT_EQ(d, 1e-3);
    EXPECT_EQ(file.peekChar(), 'x');
    EXPECT_FALSE(file.scanLong(l)); // "x" is no number: false, no error
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(l, 1234567890L);
    // The failed number scan raised no error, so reading can go on. What remains holds no comma
    // and is consumed up to the end.
    EXPECT_FALSE(file.skipToComma(c)); // no comma before the end
    EXPECT_TRUE(file.atEndOfFile());
}

TEST_F(FileSpecificationTest, SkipToCommaStopsAfterTheComma)
{
    file_testing::writeFileText(folder.file("csv.txt"), "abc,7");
    FileSpecification file(path("csv.txt"));
    ASSERT_TRUE(file.openForReading(false));
    char c = 0;
    ASSERT_TRUE(file.skipToComma(c));
    EXPECT_EQ(c, ',');
    long value = 0;
    ASSERT_TRUE(file.scanLong(value));
    EXPECT_EQ(value, 7);
}

TEST_F(FileSpecificationTest, ParseNumberOrNA)
{
    struct Case {
        const char *text;
        bool read;
        double value; // NaN: NA expected
    };
    const double na = naValue;
    // A number at the start is tried before the letters N and A. In "n/a" a slash separates the
    // letters, so they are not adjacent and the text is refused. "1e-999" underflows to 0 but
    // still counts as read.
    const Case cases[] = {
        {"na", true, na},      {"NA", true, na},
        {"  n/a", false, 0},   {"value NA here", true, na},
        {"x", false, 0},       {"", false, 0},
        {" 12.5", true, 12.5}, {"-3e2", true, -300},
        {"+7", true, 7},       {"12abc", true, 12}, // "%lf" reads the number at the start
        {"1e999", true, na},                        // overflow: infinity, which is NA
        {"1e-999", true, 0},   {"inf", true, na},
    };
    for (const Case &c : cases) {
        // A marker value that no case expects, so a refused text can be seen to leave the variable
        // alone.
        double value = 123.0;
        EXPECT_EQ(parseNumberOrNA(vstring(c.text), value), c.read) << c.text;
        if (!c.read) {
            EXPECT_EQ(value, 123.0) << c.text;
        } else if (std::isnan(c.value)) {
            // NaN compares unequal even to itself, so an equality check could never pass here.
            EXPECT_TRUE(isNA(value)) << c.text;
        } else {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(FileSpecificationTest, ReadFailureIsErrorReadingFileNamingTheFile)
{
    file_testing::writeFileText(folder.file("r.bin"), "abcdef");
    platform::RecordingFileSystemCalls calls;
    // Declared after the recorder and before the stream. Destruction runs in reverse, so the
    // stream goes first, then the installation, and the recorder outlives both.
    platform::ScopedFileSystemCalls installed(calls);
    FileSpecification file(path("r.bin"));
    ASSERT_TRUE(file.openForReading(true));
    calls.failCall(platform::FsOperation::read, 1, EIO);
    char bytes[4];
    // A failing read answers 0, just as the end of the file does; only the error state tells the
    // two apart.
    EXPECT_EQ(file.read(bytes, 4), 0);
    EXPECT_EQ(errorCode(), 47);
    EXPECT_EQ(errorDetail(), path("r.bin") + ": Input/output error");
    EXPECT_FALSE(file.isOpen()); // closed by the check
}

TEST_F(FileSpecificationTest, AtomicSaveCommitsAtCloseAndIsAbandonedOnAnError)
{
    file_testing::writeFileText(folder.file("data.zf1"), "old");
    {
        FileSpecification file(path("data.zf1"));
        ASSERT_TRUE(file.openForAtomicWriting(true, true));
        file.write("new", 3);
        EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")), "old");
        EXPECT_EQ(file.close(), 0);
    }
    EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")), "new");
    {
        FileSpecification file(path("data.zf1"));
        ASSERT_TRUE(file.openForAtomicWriting(true, true));
        file.write("partial", 7);
        // Sets a code without a detail, so close has two things to do: abandon the temporary
        // because an error is pending, and fill in the file name.
        setErrorCode(errWritingFile); // a record writer fails half-way
        file.close();
        EXPECT_EQ(errorDetail(), path("data.zf1")); // the message names the file
    }
    {
        FileSpecification file(path("data.zf1"));
        // The error from the block above is still pending and would make the atomic open refuse.
        clearError();
        ASSERT_TRUE(file.openForAtomicWriting(true, true));
        file.write("partial", 7);
    } // dropped without close
    EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")), "new");
    // The target being the only name left shows that both abandoned saves removed their
    // temporaries.
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"data.zf1"});
}

// An atomic save that fails at its N-th write call (N = 1, 2, ...) ends with
// error 48, the old file byte for byte and no temporary file; then at every
// other call of the save the same holds or the save succeeds whole.
TEST_F(FileSpecificationTest, AtomicSaveFailingAtEachCallLeavesTheOldFile)
{
    const std::string oldContents(5000, 'o');
    const std::string record(70000, 'r'); // above the file buffer: one write call each
    // Old and new contents differ in letter and in length (5000 against 210000 bytes), so a mixed
    // or cut-off file would match neither.
    const std::string newContents = record + record + record;
    for (const platform::FsOperation operation :
         {platform::FsOperation::write, platform::FsOperation::any}) {
        // The limit of 100 is only a backstop. The loop normally ends at the first n that the save
        // never reaches, after checking that undisturbed save too.
        for (int n = 1; n < 100; ++n) {
            // Written before the recorder is installed, so that preparing the file does not use up
            // the counted calls.
            file_testing::writeFileText(folder.file("data.zf1"), oldContents);
            clearError();
            platform::RecordingFileSystemCalls calls;
            platform::ScopedFileSystemCalls installed(calls);
            calls.failCall(operation, n, ENOSPC);
            {
                // The stream lives in an inner block, so its destructor has removed any temporary
                // before the folder is examined.
                FileSpecification file(path("data.zf1"));
                if (file.openForAtomicWriting(true, true)) {
                    for (int i = 0; i < 3; ++i)
                        file.write(record.data(), static_cast<std::int64_t>(record.size()));
                    file.close();
                }
            }
            SCOPED_TRACE("failing call " + std::to_string(n));
            // Not every failing call has to spoil the save. The pending error decides which
            // contents are due, and nothing in between is accepted.
            EXPECT_EQ(file_testing::fileText(folder.file("data.zf1")),
                      errorPending() ? oldContents : newContents);
            EXPECT_EQ(file_testing::folderNames(folder.path()),
                      std::vector<std::string>{"data.zf1"});
            if (!calls.failureHappened())
                break;
            // Only the pass over write calls has a known code. In the other pass the failing call
            // may belong to another step, which can report a different error or none.
            if (operation == platform::FsOperation::write) {
                EXPECT_EQ(errorCode(), 48);
                EXPECT_NE(errorDetail().toStdString().find("No space left"), std::string::npos);
            }
        }
    }
}

// A workfile saved as MyData.zf1 is found as "mydata" (completed with the
// default directory and extension) and as "MYDATA.ZF1", and a save through
// the other spelling keeps the file's own name.
TEST_F(FileSpecificationTest, NamesAreFoundWithoutRegardToCaseAndKeepTheirSpelling)
{
    static std::string directory;
    // Assigned apart from the declaration because a static is initialized only once, while a
    // repeated run in the same process gets a new folder. The static lets the lambda below use the
    // string without a capture.
    directory = folder.path();
    storeHooks().defaultDirectory = [] { return vstring(directory); };
    vstring saved("MyData.zf1");
    completeFileName(saved, vstring(".ZF1"));
    FileSpecification writer(saved);
    ASSERT_TRUE(writer.openForAtomicWriting(true, false));
    writer.write("v1", 2);
    ASSERT_EQ(writer.close(), 0);

    // The first spelling lacks folder and extension and becomes "mydata.ZF1" in the default
    // directory. Neither spelling matches the stored name exactly, so both depend on the search
    // under another letter case.
    for (const char *typed : {"mydata", "MYDATA.ZF1"}) {
        vstring name(typed);
        completeFileName(name, vstring(".ZF1"));
        FileSpecification reader(name);
        ASSERT_TRUE(reader.openForReading(true)) << typed;
        char bytes[2];
        EXPECT_EQ(reader.read(bytes, 2), 2) << typed;
        EXPECT_EQ(std::string(bytes, 2), "v1");
        EXPECT_EQ(canonicalFileName(name), vstring(folder.file("MyData.zf1")));
    }
    // Committing under the typed spelling would leave two files on a case-sensitive disk. The
    // single name in the listing below shows that the rename went to the existing file.
    FileSpecification rewriter(path("MYDATA.ZF1"));
    ASSERT_TRUE(rewriter.openForAtomicWriting(true, true));
    rewriter.write("v2", 2);
    ASSERT_EQ(rewriter.close(), 0);
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"MyData.zf1"});
    EXPECT_EQ(file_testing::fileText(folder.file("MyData.zf1")), "v2");
}

TEST_F(FileSpecificationTest, DeleteFileRemovesIt)
{
    file_testing::writeFileText(folder.file("gone.txt"), "x");
    FileSpecification file(path("gone.txt"));
    ASSERT_TRUE(file.openForReading(false));
    // The file is still open for reading; deleteFile closes it before removing it. The second call
    // finds nothing to remove and answers false.
    EXPECT_TRUE(file.deleteFile());
    EXPECT_FALSE(platform::isExistingFile(folder.file("gone.txt")));
    EXPECT_FALSE(file.deleteFile());
}

} // namespace
} // namespace zolvin
