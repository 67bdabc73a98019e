// registry_access_test.cpp: key paths over the user's key file: which paths are refused, what
// is kept where, and that nothing outside the user's root is written.
#include "shell/registry_access.h"

#include "platform/settings/user_folders.h"
#include "platform/testing/test_files.h"
#include "shell/shell_test_fixture_internal.h"

#include <filesystem>
#include <string>

namespace zolvin {
namespace {

class RegistryTest : public ShellTest {
protected:
    static std::string keyFile()
    {
        return platform::settingsFolder() + "/" + platform::userKeyFileName;
    }
    static bool keyFileExists() { return std::filesystem::exists(keyFile()); }
};

std::string path(int names, int nameLength = 3)
{
    std::string text = "HKEY_CURRENT_USER";
    for (int i = 1; i < names; ++i)
        text +=
            "\\" + std::string(static_cast<std::size_t>(nameLength), static_cast<char>('a' + i));
    return text;
}

TEST_F(RegistryTest, KeyPathsAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *name;
        std::string keyPath;
        int result;
    };
    const Case cases[] = {
        {"no root", "Software\\Taskerholm\\Zolvin", 0},
        {"a root in lower case", "hkey_current_user\\Software\\X", 0},
        {"eight names", path(8), 0},
        {"a name of 128 characters", path(3, 128), 0},
        {"an empty name", "HKEY_CURRENT_USER\\Software\\\\X", 0},
        {"the machine's root", "HKEY_LOCAL_MACHINE\\Software\\X", 0},
        {"the classes root", "HKEY_CLASSES_ROOT\\.zf1", 0},
        {"the users' root", "HKEY_USERS\\Software\\X", 0},
        {"seven names", path(7), 1},
        {"a name of 127 characters", path(3, 127), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(keyFile());
        EXPECT_EQ(writeRegistryString(c.keyPath, "Value", "text"), c.result);
        EXPECT_EQ(keyFileExists(), c.result == 1);
        std::string read = "unchanged";
        EXPECT_EQ(readRegistryString(c.keyPath, "Value", read), c.result);
        EXPECT_EQ(read, c.result == 1 ? "text" : "unchanged");
    }
}

TEST_F(RegistryTest, TheProductKeyIsTheSectionTheSettingsRead)
{
    ASSERT_EQ(writeProductSetting("IniPath", "/data/Settings"), 1);
    // What the settings reader takes at the next start.
    std::string value;
    ASSERT_TRUE(platform::readUserRegistryValue("IniPath", value));
    EXPECT_EQ(value, "/data/Settings");
    EXPECT_NE(file_testing::fileText(keyFile()).find("[Zolvin]\nIniPath=/data/Settings"),
              std::string::npos);

    // Another key keeps its own values; the default value is the empty name's.
    const std::string other = "HKEY_CURRENT_USER\\Software\\Other";
    ASSERT_EQ(writeRegistryString(other, "IniPath", "/elsewhere"), 1);
    ASSERT_EQ(writeRegistryString(other, "", "default"), 1);
    std::string read;
    ASSERT_EQ(readProductSetting("IniPath", read), 1);
    EXPECT_EQ(read, "/data/Settings");
    ASSERT_EQ(readRegistryString(other, "", read), 1);
    EXPECT_EQ(read, "default");
    // An empty value is a value; a missing one leaves the text as it was.
    ASSERT_EQ(writeProductSetting("TempPath", ""), 1);
    read = "kept";
    EXPECT_EQ(readProductSetting("TempPath", read), 1);
    EXPECT_EQ(read, "");
    read = "kept";
    EXPECT_EQ(readProductSetting("DBIniPath", read), 0);
    EXPECT_EQ(read, "kept");
    // A section of the product's name under another path would read the product's values.
    EXPECT_EQ(writeRegistryString("HKEY_CURRENT_USER\\Zolvin", "IniPath", "/x"), 0);
    // Texts the file cannot keep on one line are refused.
    EXPECT_EQ(writeProductSetting("IniPath", "/a\n[Other]"), 0);
    EXPECT_EQ(writeProductSetting("Ini=Path", "/a"), 0);
    ASSERT_EQ(readProductSetting("IniPath", read), 1);
    EXPECT_EQ(read, "/data/Settings");
}

TEST_F(RegistryTest, FileTypesAreNotAssociatedMachineWide)
{
    registerFileType(".zf1", "Zolvin.Workfile", "Zolvin Workfile", 1, true);
    EXPECT_FALSE(keyFileExists());
    std::string read;
    EXPECT_EQ(readRegistryString("HKEY_CLASSES_ROOT\\.zf1", "", read), 0);
}

} // namespace
} // namespace zolvin
