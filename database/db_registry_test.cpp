// db_registry_test.cpp: the registry's file, aliases made from paths, name resolution with
// options, temporary entries and registry edits.
#include "database/db_registry.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// Each test gets a fresh fixture with its own scratch folder and its own registry object, so
// nothing here touches `qzDBRegistry::instance()`. The default database lives in the global
// settings and is the one thing the tests share.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Name resolution falls back on this global entry. It is kept and blanked here so that a
        // case gets a default only when it sets one itself.
        savedDefault = zolvinIni().defaultDatabase;
        zolvinIni().defaultDatabase = DBSpec();
        registry.setFolder(vstring(folder.path()));
    }
    void TearDown() override
    {
        zolvinIni().defaultDatabase = savedDefault;
        // Some cases raise errors on purpose; a pending one would make a later test's
        // `errorPending` check fail.
        clearError();
    }
    // Loads a registry file of the given text.
    void loadText(const std::string &text)
    {
        file_testing::writeFileText(folder.file("qzDB.ini"), text);
        registry.load(vstring(folder.path()));
    }

    platform::ScratchFolder folder;
    qzDBRegistry registry;
    DBSpec savedDefault;
};

TEST_F(RegistryTest, TheFileReadsItsSettingsAndEveryEntry)
{
    struct Case {
        const char *text;
        int search;
        int defaultPosition;
        std::vector<const char *> aliases;
        std::vector<const char *> searched;
    };
    // The first row shows the lower and upper clamps: Search=7 becomes 1 and DefDB=-1 becomes 0.
    // The second takes DefDB=9 down to 2, along with lower-case keys, spaces round the sign and CR
    // LF line ends. The fourth puts a setting after the entries and leaves blank lines between.
    const Case cases[] = {
        {"Search=7\nDefDB=-1\n/d/m.zdb,MACRO,T,1,,,\"\"\n", 1, 0, {"MACRO"}, {"MACRO"}},
        {"search = 0\r\ndefdb=9\r\n/d/m.zdb,macro,f,1,,,\"\"\r\n", 0, 2, {"MACRO"}, {}},
        // Without the two setting lines no entry is lost.
        {"/d/a.zdb,A,T,1,,,\"\"\n/d/b.zdb,B,F,1,,,\"\"\n/d/c.zdb,C,t,1,,,\"\"\n",
         0,
         2,
         {"A", "B", "C"},
         {"A", "C"}},
        {"DefDB=1\n\n\n/d/a.zdb,A,T,1,,,\"\"\nSearch=1\n", 1, 1, {"A"}, {"A"}},
        {"", 0, 2, {}, {}},
    };
    for (const Case &c : cases) {
        loadText(c.text);
        EXPECT_EQ(registry.searchSetting(), c.search) << c.text;
        EXPECT_EQ(registry.defaultPosition(), c.defaultPosition) << c.text;
        std::vector<std::string> aliases;
        for (const auto &entry : registry.entries())
            aliases.push_back(entry->alias.toStdString());
        EXPECT_EQ(aliases, std::vector<std::string>(c.aliases.begin(), c.aliases.end())) << c.text;
        std::vector<std::string> searched;
        for (const vstring &alias : registry.searchList())
            searched.push_back(alias.toStdString());
        EXPECT_EQ(searched, std::vector<std::string>(c.searched.begin(), c.searched.end()))
            << c.text;
    }
    // A missing file is an empty registry and no error.
    std::filesystem::remove(folder.file("qzDB.ini"));
    registry.load(vstring(folder.path()));
    EXPECT_TRUE(registry.entries().empty());
    EXPECT_FALSE(errorPending());
}

TEST_F(RegistryTest, SaveAndLoadAgreeAndPathsKeepTheirCase)
{
    registry.setSearch(1, 1);
    DBSpec macro;
    macro.alias = "macro";
    macro.path = "/d/Data/Macro.zdb";
    macro.searchFlag = 1;
    macro.password = "secret";
    ASSERT_TRUE(registry.addEntry(macro)) << errorMessageText().text();
    EXPECT_EQ(macro.alias, "MACRO");
    DBSpec other;
    other.path = "/d/Data/Other Data.ZDB";
    ASSERT_TRUE(registry.addEntry(other));
    // The alias comes from the file name: the space goes, the letters are raised and the result is
    // cut to eight, so "Other Data" gives OTHERDAT and not OTHERDATA.
    EXPECT_EQ(other.alias, "OTHERDAT");
    ASSERT_TRUE(registry.save(vstring(folder.path())));
    const std::string text = file_testing::fileText(folder.file("qzDB.ini"));
    // The whole text is compared, so the order of the settings, the T or F search flag and the
    // empty server and user fields are all fixed by this check.
    EXPECT_EQ(text, "Search=1\nDefDB=1\n/d/Data/Macro.zdb,MACRO,T,1,,,\"\"\n"
                    "/d/Data/Other Data.ZDB,OTHERDAT,F,1,,,\"\"\n");
    EXPECT_EQ(text.find("secret"), std::string::npos);

    qzDBRegistry again;
    again.load(vstring(folder.path()));
    EXPECT_EQ(again.fileText(), registry.fileText());
    ASSERT_NE(again.lookupDatabaseSpec("/d/Data/Macro.zdb"), nullptr);
    // Path lookup respects letter case, since two paths that differ only in case can be two files.
    EXPECT_EQ(again.lookupDatabaseSpec("/d/data/macro.zdb"), nullptr);

    // A comma would break the line: such an entry is refused when it is made.
    DBSpec comma;
    comma.path = "/d/a,b.zdb";
    EXPECT_FALSE(registry.addEntry(comma));
    EXPECT_EQ(errorCode(), errDatabase);
    clearError();
    DBSpec taken;
    taken.path = "/d/x.zdb";
    // The alias differs from the registered MACRO only in case, which is enough to refuse it. The
    // error detail carries the upper-case form.
    taken.alias = "Macro";
    EXPECT_FALSE(registry.addEntry(taken));
    EXPECT_EQ(errorCode(), errDatabaseNameInUse);
    EXPECT_EQ(errorDetail(), "MACRO");
    clearError();
    EXPECT_EQ(registry.entries().size(), 2u);
}

TEST_F(RegistryTest, NamesResolveToEntriesAndPathsToTemporaryOnes)
{
    loadText("Search=1\nDefDB=0\n/d/macro.zdb,MACRO,T,1,,,\"\"\n");
    zolvinIni().defaultDatabase.alias = "DEFAULTS";
    zolvinIni().defaultDatabase.path = "/d/defaults.zdb";
    const std::vector<vstring> none;
    struct Case {
        const char *name;
        std::vector<vstring> options;
        const char *alias;
        const char *path;
        int temporary;
    };
    // The rows run in order on one registry, so earlier temporary entries affect later aliases.
    // "us-macro 1" first gives USMACRO1; the same file name in another folder finds that taken and
    // gets USMACRO11. "Macro" becomes MACRO1 because MACRO is registered, and 1999, which has no
    // letters, becomes DB.
    const Case cases[] = {
        {"macro", none, "MACRO", "/d/macro.zdb", 0},
        {"MACRO::", none, "MACRO", "/d/macro.zdb", 0},
        {"/d/macro.zdb", none, "MACRO", "/d/macro.zdb", 0},
        {"", {vstring("d=macro")}, "MACRO", "/d/macro.zdb", 1},
        {"", none, "DEFAULTS", "/d/defaults.zdb", 0},
        {"_def_db_", none, "DEFAULTS", "/d/defaults.zdb", 0},
        {"/d/My Data/us-macro 1.zdb", none, "USMACRO1", "/d/My Data/us-macro 1.zdb", 1},
        {"/e/us-macro 1.zdb", none, "USMACRO11", "/e/us-macro 1.zdb", 1},
        {"/d/1999.zdb", none, "DB", "/d/1999.zdb", 1},
        {"/d/Data/Macro", none, "MACRO1", "/d/Data/Macro.zdb", 1},
        {"/d/bank", {vstring("T=b")}, "BANK", "/d/bank.db", 1},
    };
    for (const Case &c : cases) {
        const DBSpec *entry = registry.resolveDatabaseSpec(vstring(c.name), c.options);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->alias, c.alias) << c.name;
        EXPECT_EQ(entry->path, c.path) << c.name;
        EXPECT_EQ(entry->temporaryFlag, c.temporary) << c.name;
    }
    EXPECT_FALSE(errorPending());

    // One path resolved twice in a command is one temporary entry, found by
    // its path the second time; the next command's purge removes it.
    registry.purgeTemporaryDatabaseSpecs();
    EXPECT_TRUE(registry.temporaryEntries().empty());
    // Both calls must return the same pointer, not just equal entries. The pointers refer to
    // objects owned by the temporary list, so they must not be used after the purge below.
    const DBSpec *first = registry.resolveDatabaseSpec("/c/data/stocks.zdb", none);
    const DBSpec *second = registry.resolveDatabaseSpec("/c/data/stocks.zdb", none);
    EXPECT_EQ(first, second);
    // The alias made for the path, STOCKS, finds the same entry in any letter case until the
    // purge.
    EXPECT_EQ(registry.resolveDatabaseSpec("stocks", none), first);
    EXPECT_EQ(registry.temporaryEntries().size(), 1u);
    registry.purgeTemporaryDatabaseSpecs();
    EXPECT_TRUE(registry.temporaryEntries().empty());
    EXPECT_EQ(registry.lookupDatabaseSpec("stocks"), nullptr);
}

TEST_F(RegistryTest, AliasMapKeysDropTheExtensionAndLowerTheCase)
{
    EXPECT_EQ(aliasMapKey("/d/Data/Macro.ZDB", 1), "/d/data/macro");
    EXPECT_EQ(aliasMapKey("/d/data/fame", 2), "/d/data/fame.");
    // The dot in the folder name v1.2 does not start an extension: only a dot in the last part of
    // the path counts.
    EXPECT_EQ(aliasMapKey("/d/v1.2/fame", 1), "/d/v1.2/fame");
}

} // namespace
} // namespace zolvin
