// user_folders_test.cpp: settings, documents, temporary and program folders and the user's key
// values.
#include "platform/settings/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zolvin::platform {
namespace {

namespace fs = std::filesystem;

// Points HOME, XDG_CONFIG_HOME and TMPDIR into a scratch folder and clears the
// ZOLVIN_ overrides, restoring everything at the end: the user's real
// configuration is never read or written.
class FolderEnvironment : public ::testing::Test {
protected:
    // Saving, building the scratch tree and redirecting the variables must run in this order, as
    // each step reads what the next one changes.
    void SetUp() override
    {
        // An unset variable is kept as nullopt, apart from one set to the empty string, so that
        // TearDown can unset it again.
        for (const char *name : variables) {
            const char *value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        // Static because gtest makes a new fixture object for each test: process 4711 uses folders
        // ending in -4711-1, -4711-2 and so on.
        static int counter = 0;
        // temp_directory_path() itself reads TMPDIR, so the root is worked out before TMPDIR is
        // pointed inside it.
        root_ = fs::temp_directory_path() / ("zolvin-folders-test-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++counter));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "tmp");
        setVariable("HOME", path("home"));
        setVariable("XDG_CONFIG_HOME", path("config"));
        setVariable("TMPDIR", path("tmp"));
        for (const char *name : {"ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"})
            ::unsetenv(name);
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // With an error code, remove_all reports a failed cleanup without throwing. It removes a
        // symbolic link itself, not the folder it points to.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    static void setVariable(const char *name, const std::string &value)
    {
        ::setenv(name, value.c_str(), 1);
    }
    // The argument must not start with a slash: operator/ would then drop root_ and give a path
    // outside the scratch folder.
    std::string path(const std::string &relative) const { return (root_ / relative).string(); }

private:
    // TearDown restores only these names, so a variable that a new test changes must be added
    // here.
    static constexpr const char *variables[] = {
        "HOME",           "XDG_CONFIG_HOME",  "TMPDIR",
        "ZOLVIN_INIPATH", "ZOLVIN_DBINIPATH", "ZOLVIN_TEMPPATH"};
    std::map<std::string, std::optional<std::string>> saved_;
    fs::path root_;
};

TEST_F(FolderEnvironment, SettingsFolderFollowsXdgConfigHome)
{
    EXPECT_EQ(settingsFolder(), path("config") + "/zolvin");
    setVariable("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(settingsFolder(), path("home") + "/.config/zolvin");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFolder(), path("home") + "/.config/zolvin");
}

TEST_F(FolderEnvironment, RegistryValuesFromTheKeyFileOrTheEnvironment)
{
    std::string value = "untouched";
    EXPECT_FALSE(readUserRegistryValue("IniPath", value));
    EXPECT_EQ(value, "untouched");

    // SetUp makes only config, so the key file's folder is made here. The unnamed stream closes at
    // the end of its statement, which puts the text on disk before the next read.
    fs::create_directories(path("config/zolvin"));
    std::ofstream(path("config/zolvin/registry.ini"))
        << "[Zolvin]\nIniPath=/srv/Settings\nTempPath=\n";
    EXPECT_TRUE(readUserRegistryValue("IniPath", value));
    EXPECT_EQ(value, "/srv/Settings");
    EXPECT_FALSE(readUserRegistryValue("TempPath", value)); // empty counts as missing

    // The file still holds /srv/Settings, so a different path shows which source wins.
    setVariable("ZOLVIN_INIPATH", "/from/Environment");
    EXPECT_TRUE(readUserRegistryValue("IniPath", value));
    EXPECT_EQ(value, "/from/Environment");
    setVariable("ZOLVIN_DBINIPATH", ""); // empty: the file decides, and it has none
    EXPECT_FALSE(readUserRegistryValue("DBIniPath", value));
}

TEST_F(FolderEnvironment, DocumentsFolderFromUserDirsOrHome)
{
    EXPECT_EQ(documentsFolder(), path("home")); // no user-dirs.dirs
    std::ofstream(path("config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n";
    EXPECT_EQ(documentsFolder(), path("home")); // the folder does not exist
    fs::create_directories(path("home/My Docs"));
    EXPECT_EQ(documentsFolder(), path("home") + "/My Docs");
    // Opening the file again truncates it, so only this entry remains. Its trailing slash must be
    // missing from the result.
    std::ofstream(path("config/user-dirs.dirs"))
        << "XDG_DOCUMENTS_DIR=\"" << path("tmp") << "/\"\n";
    EXPECT_EQ(documentsFolder(), path("tmp"));
}

TEST_F(FolderEnvironment, TemporaryFolderIsPrivate)
{
    const std::string expected = path("tmp") + "/zolvin-" + std::to_string(::geteuid());
    ASSERT_EQ(privateTempFolder(), expected);
    struct stat info {};
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(expected.c_str(), 0777); // loosened by someone: narrowed again
    ASSERT_EQ(privateTempFolder(), expected);
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The name must be free before the link can be made; remove takes a folder only when it is
    // empty.
    fs::remove(expected);
    // The link leads to an existing folder of the same user, so a check that followed links would
    // accept it.
    fs::create_directory_symlink(path("home"), expected); // a link planted there is refused
    EXPECT_NE(privateTempFolder(), expected);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningBinary)
{
    const std::string folder = programFolder();
    EXPECT_TRUE(folderExists(folder));
    // Ties the test to the name of its own executable: renaming platform_tests means changing this
    // line.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_tests"));
}

TEST_F(FolderEnvironment, ReadFirstLine)
{
    std::string line;
    EXPECT_FALSE(readFirstLine(path("tmp/missing"), line));
    // With CR LF line ends, std::getline alone would leave a carriage return at the end of the
    // line.
    std::ofstream(path("tmp/WORKDIR.ini"), std::ios::binary) << "/Data/Temp/\r\nsecond\r\n";
    EXPECT_TRUE(readFirstLine(path("tmp/WORKDIR.ini"), line));
    EXPECT_EQ(line, "/Data/Temp/");
}

} // namespace
} // namespace zolvin::platform
