// paths_test.cpp: separators and the case-insensitive lookup of names on the disk.
#include "platform/fs/paths.h"

#include "platform/fs/file_system_calls.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

namespace zolvin::platform {
namespace {

// Checks the path functions against real files in a scratch folder, from pure text handling to
// lookup, renaming, removal and folder making. The last test also installs a recording call layer
// to make one chosen call fail.
TEST(Paths, BackslashesSeparateFolders)
{
    EXPECT_EQ(toSystemPath("a\\b/c\\d.zf1"), "a/b/c/d.zf1");
    EXPECT_EQ(folderOf("/a/b.zf1"), "/a");
    EXPECT_EQ(folderOf("/b.zf1"), "/");
    EXPECT_EQ(folderOf("b.zf1"), "");
    EXPECT_EQ(lastPartOf("/a/b.zf1"), "b.zf1");
}

TEST(Paths, NamesAreFoundWithoutRegardToCaseAndKeepTheirSpelling)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("Sub"));
    std::ofstream(folder.file("Sub/MyData.zf1")) << "x";
    std::string found;
    // Both levels differ in case and the separator is a backslash: "sub" is matched to "Sub"
    // first, then "MYDATA.ZF1" is looked up inside that folder.
    ASSERT_TRUE(findExistingPath(folder.file("sub\\MYDATA.ZF1"), found));
    EXPECT_EQ(found, folder.file("Sub/MyData.zf1"));
    EXPECT_TRUE(isExistingFile(folder.file("SUB/mydata.zf1")));
    EXPECT_FALSE(isExistingFolder(folder.file("SUB/mydata.zf1")));
    EXPECT_TRUE(isExistingFolder(folder.file("sub")));
    EXPECT_FALSE(isExistingFile(folder.file("sub/other.zf1")));
    // A new file in an existing folder takes the folder's spelling and its own as typed.
    EXPECT_EQ(resolvePath(folder.file("SUB/New.zf1")), folder.file("Sub/New.zf1"));
    // "none" has no match, so the lookup stops there and both parts come back as typed.
    EXPECT_EQ(resolvePath(folder.file("none/New.zf1")), folder.file("none/New.zf1"));
}

TEST(Paths, RenameAndRemoveWorkOnTheFoundName)
{
    ScratchFolder folder;
    std::ofstream(folder.file("Old.txt")) << "x";
    std::string failure;
    ASSERT_TRUE(renameFile(folder.file("OLD.TXT"), folder.file("New.txt"), failure));
    EXPECT_TRUE(isExistingFile(folder.file("New.txt")));
    ASSERT_TRUE(removeFile(folder.file("new.TXT"), failure));
    EXPECT_FALSE(isExistingFile(folder.file("New.txt")));
    // With the file gone the name resolves to itself, and the error of the remove call ends up in
    // failure.
    EXPECT_FALSE(removeFile(folder.file("New.txt"), failure));
    EXPECT_NE(failure.find("No such file"), std::string::npos);
}

TEST(Paths, MakeFoldersMakesMissingParentsAndRefusesAFileInTheWay)
{
    ScratchFolder folder;
    EXPECT_TRUE(makeFolders(folder.file("a/b/c")));
    EXPECT_TRUE(isExistingFolder(folder.file("a/b/c")));
    EXPECT_TRUE(makeFolders(folder.file("a\\b"))); // already there
    std::ofstream(folder.file("file")) << "x";
    // Making "file" answers EEXIST and is passed over; making "file/sub" then fails because its
    // parent is no folder.
    EXPECT_FALSE(makeFolders(folder.file("file/sub")));
    EXPECT_FALSE(makeFolders(folder.file("file")));
    EXPECT_FALSE(makeFolders(""));
    // A failing call leaves the folder unmade and answers false.
    RecordingFileSystemCalls calls;
    ScopedFileSystemCalls installed(calls);
    // makeFolders tries every prefix of the path, so the third call may fall on a parent that
    // already exists; EACCES, unlike EEXIST, still ends the loop.
    calls.failCall(FsOperation::makeFolder, 3, EACCES);
    EXPECT_FALSE(makeFolders(folder.file("x/y/z")));
    EXPECT_FALSE(isExistingFolder(folder.file("x/y/z")));
}

} // namespace
} // namespace zolvin::platform
