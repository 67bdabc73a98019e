// file_names_test.cpp: path texts, absolute paths, file kinds, existence, backups and the overwrite
// question.
#include "workfile/store/file_names.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "workfile/store/store_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zolvin {
namespace {

// Each test starts without a pending error and leaves neither an error nor hooks behind, because
// both live in state that outlasts a test. A leftover error would make the path functions of the
// next test do nothing, and a leftover defaultDirectory or databaseFormat hook would change its
// results.
class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        clearError();
        storeHooks() = StoreHooks{};
    }
};

TEST_F(FileNamesTest, PartsOfPaths)
{
    struct Case {
        const char *path;
        const char *extension;
        const char *baseName;
        const char *directory;
        const char *fileName;
    };
    // In DATA.BACKUP the last dot is seventh from the end, outside the last four characters, so
    // the whole name is the base name. The quoted row shows that the extension, base name and
    // directory come back without quotes, while the file name gets a pair of its own.
    const Case cases[] = {
        {"DATA.ZF1", ".ZF1", "DATA", "", "DATA.ZF1"},
        {"DATA.BACKUP", "", "DATA.BACKUP", "", "DATA.BACKUP"},
        {"DATA", "", "DATA", "", "DATA"},
        {"DATA.", ".", "DATA", "", "DATA."},
        {"DIR.X\\FILE", "", "FILE", "DIR.X\\", "FILE"},
        {"dir.x/file.wf", ".wf", "file", "dir.x/", "file.wf"},
        {"C:\\A\\B\\DATA.ZF1", ".ZF1", "DATA", "C:\\A\\B\\", "DATA.ZF1"},
        {"C:DATA", "", "DATA", "C:", "DATA"},
        {"DB::SERIES", "", "DB::SERIES", "", "DB::SERIES"},
        {"/home/u/my:file.prg", ".prg", "my:file", "/home/u/", "my:file.prg"},
        {"/a/..", "", "", "/a/", ".."},
        {"\"/a b/x.txt\"", ".txt", "x", "/a b/", "\"x.txt\""},
    };
    for (const Case &c : cases) {
        const vstring path(c.path);
        EXPECT_EQ(getFileExtension(path), c.extension) << c.path;
        EXPECT_EQ(getFileBaseName(path), c.baseName) << c.path;
        EXPECT_EQ(getFileDirectory(path), c.directory) << c.path;
        EXPECT_EQ(getFileName(path), c.fileName) << c.path;
    }
    EXPECT_EQ(removeFileExtension(vstring("/a/DATA.ZF1")), "/a/DATA");
    EXPECT_EQ(removeFileExtension(vstring("\"/a b/DATA.ZF1\"")), "\"/a b/DATA\"");
}

TEST_F(FileNamesTest, DatabaseLinksSplitAtTheFirstDoubleColon)
{
    vstring name, database;
    splitDatabaseLink(vstring("FRED::GDP"), name, database);
    EXPECT_EQ(database, "FRED");
    EXPECT_EQ(name, "GDP");
    // The same two variables are used again, so this also proves that the database is emptied and
    // does not keep FRED from the call before.
    splitDatabaseLink(vstring("GDP"), name, database);
    EXPECT_EQ(database, "");
    EXPECT_EQ(name, "GDP");
}

TEST_F(FileNamesTest, MakeAbsolutePathAgainstADirectory)
{
    const vstring directory("/a/b");
    struct Case {
        const char *path;
        const char *absolute;
    };
    // "..\X.ZF1" is first put under /a/b, and the ".." then removes b, which gives /a/X.ZF1. Two
    // parent steps end exactly at the root and are still legal; the next test takes the third.
    const Case cases[] = {
        {"X.ZF1", "/a/b/X.ZF1"},
        {"/X.ZF1", "/X.ZF1"},
        {"..\\X.ZF1", "/a/X.ZF1"},
        {"../../X.ZF1", "/X.ZF1"},
        {"sub\\..\\.\\X.zf1", "/a/b/X.zf1"},
        {"\"my data.zf1\"", "/a/b/my data.zf1"},
        {"DB::SERIES", "DB::SERIES"},
        {"/c/./d//e", "/c/d/e"},
    };
    for (const Case &c : cases) {
        vstring path(c.path);
        makeAbsolutePath(path, &directory);
        EXPECT_EQ(path, c.absolute) << c.path;
        EXPECT_FALSE(errorPending()) << c.path;
    }
    // The default directory comes from the settings' hook.
    storeHooks().defaultDirectory = [] { return vstring("/home/ann"); };
    vstring path("x.prg");
    makeAbsolutePath(path);
    EXPECT_EQ(path, "/home/ann/x.prg");
}

TEST_F(FileNamesTest, IllegalPathsGiveError415)
{
    const vstring directory("/a/b");
    // From /a/b three parent steps climb one above the root, and "/../X.ZF1" does so at once. The
    // other texts are drive and network forms.
    for (const char *text : {"../../../X.ZF1", "/../X.ZF1", "C:\\DATA\\X.ZF1", "C:X.ZF1",
                             "\\\\server\\share\\X.ZF1", "//server/share/X.ZF1"}) {
        vstring path(text);
        makeAbsolutePath(path, &directory);
        EXPECT_EQ(errorCode(), 415) << text;
        EXPECT_EQ(path, text) << text; // left as it was
        // Needed inside the loop: makeAbsolutePath does nothing while an error is pending, so the
        // next text would meet the old 415 and pass without having been examined.
        clearError();
    }
    // The detail in the message is the path as typed, not the path joined to /a/b.
    vstring path("../../../x");
    resolveParentDirs(path, directory);
    EXPECT_EQ(errorCode(), 415);
    EXPECT_EQ(errorMessageText(), "Illegal path specification ../../../x");
}

TEST_F(FileNamesTest, DefaultExtensions)
{
    struct Case {
        const char *path;
        const char *completed;
    };
    // DATA.zf1 already has the extension in another case, so it keeps its own spelling and gets
    // nothing added.
    const Case cases[] = {
        {"DATA.WF", "DATA.WF.ZF1"},
        {"DATA.zf1", "DATA.zf1"},
        {"DATA", "DATA.ZF1"},
        {"\"DATA\"", "DATA.ZF1"},
    };
    for (const Case &c : cases) {
        vstring path(c.path);
        appendDefaultExtension(path, vstring(".ZF1"));
        EXPECT_EQ(path, c.completed) << c.path;
    }
    vstring path("DATA");
    appendDefaultExtension(path, vstring());
    EXPECT_EQ(path, "DATA");
    const vstring directory("/w");
    storeHooks().defaultDirectory = [] { return vstring("/w"); };
    path = "sub\\data";
    // The path is made absolute first, which also turns the backslash into '/', and the extension
    // follows: sub\data becomes /w/sub/data and then /w/sub/data.ZF1.
    completeFileName(path, vstring(".ZF1"));
    EXPECT_EQ(path, "/w/sub/data.ZF1");
}

TEST_F(FileNamesTest, FileKinds)
{
    struct Case {
        const char *path;
        int kind;
    };
    // DATAMACW has no dot at all and a.zf1macw has its dot too far from the end to give an
    // extension, so in both the kind 5 can come only from the ending of the name.
    const Case cases[] = {
        {"a.ZF1", 4}, {"a.zf1", 4}, {"a.WF", 3},      {"a.MAC", 5},    {"a.ZDB", 8}, {"a.prg", 6},
        {"a.TXT", 1}, {"a.csv", 1}, {"a.zf1macw", 5}, {"DATAMACW", 5}, {"noext", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileKind(vstring(c.path)), c.kind) << c.path;
    // Names the database layer knows as databases are kind 9.
    storeHooks().databaseFormat = [](const vstring &name) { return name == "/d/fame.db" ? 3 : 0; };
    // The 3 returned by the hook only marks the name as known; the kind is 9 all the same. For
    // other.db the hook answers 0, which leaves the kind for unknown extensions.
    EXPECT_EQ(fileKind(vstring("/d/fame.db")), 9);
    EXPECT_EQ(fileKind(vstring("/d/other.db")), 1);
    EXPECT_EQ(fileKind(vstring("/d/x.zf1")), 4);
}

TEST_F(FileNamesTest, ExistenceTests)
{
    platform::ScratchFolder folder;
    file_testing::writeFileText(folder.file("Data.zf1"), "x");
    file_testing::writeFileText(folder.file("base.zdb"), "x");
    EXPECT_TRUE(fileExists(vstring(folder.file("Data.zf1"))));
    // The file on the disk is Data.zf1, so this name is found only by the match without regard to
    // case; the next line adds enclosing quotes to that.
    EXPECT_TRUE(fileExists(vstring(folder.file("DATA.ZF1"))));
    EXPECT_TRUE(fileExists(vstring("\"" + folder.file("data.zf1") + "\"")));
    EXPECT_FALSE(fileExists(vstring(folder.file("none.zf1"))));
    EXPECT_FALSE(fileExists(vstring(folder.path())));
    EXPECT_TRUE(isDirectory(vstring(folder.path())));
    EXPECT_FALSE(isDirectory(vstring(folder.file("Data.zf1"))));
    // A database file exists only when the database layer can open it.
    EXPECT_FALSE(fileExists(vstring(folder.file("base.zdb"))));
    storeHooks().databaseFileExists = [](const vstring &) { return true; };
    EXPECT_TRUE(fileExists(vstring(folder.file("base.zdb"))));
    // Names that are not found are plain answers and leave no error pending.
    EXPECT_FALSE(errorPending());
}

TEST_F(FileNamesTest, BackupNames)
{
    struct Case {
        const char *path;
        const char *backup;
    };
    // DATA and DATA. share the backup name DATA.~, since one gets ".~" added and the other only
    // "~".
    const Case cases[] = {
        {"DATA.ZF1", "DATA.~F1"},       {"DATA", "DATA.~"}, {"DATA.", "DATA.~"},
        {"dir.x/DATA", "dir.x/DATA.~"}, // the folder's dot is not the name's
        {"/a/b.prg", "/a/b.~rg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backupFileName(vstring(c.path)), c.backup) << c.path;
}

TEST_F(FileNamesTest, MakeAndRestoreBackupFiles)
{
    platform::ScratchFolder folder;
    const vstring data(folder.file("DATA.ZF1"));
    EXPECT_FALSE(makeBackupFile(data)); // nothing to back up
    file_testing::writeFileText(folder.file("DATA.ZF1"), "current");
    // An older backup is put in place so that the rename has something to replace.
    file_testing::writeFileText(folder.file("DATA.~F1"), "older backup");
    ASSERT_TRUE(makeBackupFile(data));
    // The backup is made by renaming, not by copying, so nothing remains under the original name
    // until a new file is written there.
    EXPECT_FALSE(platform::isExistingFile(folder.file("DATA.ZF1")));
    EXPECT_EQ(file_testing::fileText(folder.file("DATA.~F1")), "current");

    // Plays a save that went wrong after the backup was made: restoring must replace the new file
    // with the earlier content.
    file_testing::writeFileText(folder.file("DATA.ZF1"), "failed save");
    ASSERT_TRUE(restoreBackupFile(data));
    EXPECT_EQ(file_testing::fileText(folder.file("DATA.ZF1")), "current");
    // Restoring uses the backup up, which is why the second restore below finds none.
    EXPECT_FALSE(platform::isExistingFile(folder.file("DATA.~F1")));
    // Without a backup, restoring touches nothing.
    EXPECT_FALSE(restoreBackupFile(data));
    EXPECT_EQ(file_testing::fileText(folder.file("DATA.ZF1")), "current");
    // A file under its own backup name is not renamed onto itself.
    file_testing::writeFileText(folder.file("DATA.~F1"), "backup");
    EXPECT_FALSE(makeBackupFile(vstring(folder.file("DATA.~F1"))));
    EXPECT_EQ(file_testing::fileText(folder.file("DATA.~F1")), "backup");
    // The file is found under another letter case and backed up under its own.
    file_testing::writeFileText(folder.file("Mine.zf1"), "mine");
    // MINE.ZF1 is found as Mine.zf1, and the backup name is built from that spelling: Mine.~f1.
    ASSERT_TRUE(makeBackupFile(vstring(folder.file("MINE.ZF1"))));
    EXPECT_EQ(file_testing::fileText(folder.file("Mine.~f1")), "mine");
}

TEST_F(FileNamesTest, DeleteFiles)
{
    platform::ScratchFolder folder;
    file_testing::writeFileText(folder.file("a.txt"), "x");
    file_testing::writeFileText(folder.file("b.txt"), "x");
    // A.TXT removes a.txt, so the second call, with the exact spelling, finds nothing left and
    // returns false.
    EXPECT_TRUE(deleteFileByName(vstring(folder.file("A.TXT"))));
    EXPECT_FALSE(deleteFileByName(vstring(folder.file("a.txt"))));
    EXPECT_TRUE(deleteFile(vstring(folder.file("b.txt"))));
    EXPECT_FALSE(platform::isExistingFile(folder.file("b.txt")));
}

TEST_F(FileNamesTest, ConfirmOverwriteAsksOnlyAboutExistingFiles)
{
    platform::ScratchFolder folder;
    const vstring path(folder.file("out.txt"));
    platform::ScriptedQuestions &questions = platform::scriptedQuestions();
    // The scripted questions are reached through a shared object, so the list is emptied here and
    // again at the end to keep the counts of this test its own.
    questions.clearAsked();
    EXPECT_TRUE(confirmOverwrite(path)); // no file: no question
    EXPECT_TRUE(questions.asked().empty());

    file_testing::writeFileText(folder.file("out.txt"), "x");
    questions.queueAnswer(answerYes);
    EXPECT_TRUE(confirmOverwrite(path));
    ASSERT_EQ(questions.asked().size(), 1u);
    EXPECT_EQ(questions.asked()[0].text, folder.file("out.txt") + " already exists. Overwrite? ");
    questions.queueAnswer(answerNo);
    EXPECT_FALSE(confirmOverwrite(path));
    EXPECT_FALSE(confirmOverwrite(path)); // no answer queued: Cancel

    // The flag belongs to the shared program state and the fixture does not reset it, so it has to
    // be lowered again in this test.
    programState().programRunning = true;
    EXPECT_TRUE(confirmOverwrite(path));
    programState().programRunning = false;
    setErrorCode(errOutOfMemory);
    EXPECT_FALSE(confirmOverwrite(path));
    // The three questions are those answered Yes, answered No and left unanswered. The calls for
    // the missing file, the running program and the pending error asked nothing.
    EXPECT_EQ(questions.asked().size(), 3u);
    questions.clearAsked();
}

} // namespace
} // namespace zolvin
