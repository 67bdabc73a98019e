// db_spec_test.cpp: the registry line of a database entry.
#include "core/settings/db_spec.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// A written line is read back into a second entry, so toText and fromText are checked against each
// other as well as against the literal text. The password leaves just its two quote characters in
// the line.
TEST(DBSpecText, WritesEveryFieldButThePassword)
{
    DBSpec entry;
    entry.alias = "MACRO";
    entry.path = "/db/Macro Data.zdb";
    entry.server = "host";
    entry.user = "ana";
    entry.password = "secret";
    entry.format = 4;
    entry.searchFlag = 1;
    EXPECT_EQ(DBSpec::toText(entry), "/db/Macro Data.zdb,MACRO,T,4,host,ana,\"\"");

    DBSpec read;
    // The target starts with an old password, so the check below shows that fromText empties the
    // field instead of leaving what was there.
    read.password = "stale";
    // The folder plays no part here: the line carries format 4, and a path is completed only when
    // the format is missing or not a number.
    DBSpec::fromText(read, DBSpec::toText(entry), "/unused");
    EXPECT_EQ(read.alias, "MACRO");
    EXPECT_EQ(read.path, "/db/Macro Data.zdb");
    EXPECT_EQ(read.server, "host");
    EXPECT_EQ(read.user, "ana");
    EXPECT_TRUE(read.password.isEmpty());
    EXPECT_EQ(read.format, 4);
    EXPECT_EQ(read.searchFlag, 1);
    EXPECT_EQ(read.temporaryFlag, 0);
}

TEST(DBSpecText, ReadsShortAndLooseLines)
{
    struct Case {
        const char *text;
        const char *path;
        const char *alias;
        int format;
        int searchFlag;
    };
    const Case cases[] = {
        {" /db/a.zdb , A , t , 1 ", "/db/a.zdb", "A", 1, 1},    // blanks around fields dropped
        {"/db/a.zdb", "/db/a.zdb", "", 1, 0},                   // no format: completed, 1
        {"sub/b,B,F,,,,\"x\"", "/home/u/sub/b.ZDB", "B", 1, 0}, // relative: from the folder
        {"c.zdb,C,F,x", "/home/u/c.zdb", "C", 1, 0},            // not a number: as none
        {"c.db,C,F", "/home/u/c.db.ZDB", "C", 1, 0},            // another extension gets .ZDB
        {"/srv/d.db,D,F,2", "/srv/d.db", "D", 2, 0},            // a format: no completion
        {"", "", "", 1, 0},
    };
    // Each row gets a new entry, so nothing carries over from the row before. The streamed text
    // names the row that failed.
    for (const Case &c : cases) {
        DBSpec entry;
        DBSpec::fromText(entry, c.text, "/home/u");
        EXPECT_EQ(entry.path, c.path) << c.text;
        EXPECT_EQ(entry.alias, c.alias) << c.text;
        EXPECT_EQ(entry.format, c.format) << c.text;
        EXPECT_EQ(entry.searchFlag, c.searchFlag) << c.text;
        EXPECT_TRUE(entry.password.isEmpty()) << c.text;
    }
}

TEST(DBSpecText, FieldsWithCommasHaveNoTextForm)
{
    DBSpec entry;
    entry.path = "/db/a.zdb";
    EXPECT_TRUE(entry.hasTextForm());
    entry.path = "/db/a,b.zdb";
    EXPECT_FALSE(entry.hasTextForm());
    entry.path = "/db/a.zdb";
    // A line break counts like a comma: the entry has to fit on one registry line.
    entry.user = "x\ny";
    EXPECT_FALSE(entry.hasTextForm());
    entry.user = "";
    entry.password = "a,b"; // never written, so it may hold anything
    EXPECT_TRUE(entry.hasTextForm());
}

// This holds only while no registry is installed, because databaseRegistry() would then return
// that one instead of the empty default.
TEST(DefaultDatabaseRegistry, KnowsOnlyNativeDatabaseFiles)
{
    DatabaseRegistry &registry = databaseRegistry();
    EXPECT_EQ(registry.getDatabaseFormat("/d/Macro.ZDB"), 1);
    EXPECT_EQ(registry.getDatabaseFormat("/d/macro.zdb"), 1);
    EXPECT_EQ(registry.getDatabaseFormat("/d/macro.db"), 0);
    EXPECT_TRUE(registry.isFileDatabaseFormat(1));
    EXPECT_FALSE(registry.isFileDatabaseFormat(10));
    EXPECT_FALSE(registry.isFileDatabaseFormat(11));
    EXPECT_FALSE(registry.isFileDatabaseFormat(0));
    EXPECT_EQ(registry.findDatabaseEntry("MACRO"), nullptr);
    EXPECT_TRUE(registry.resolveDatabaseName("/d/macro.zdb").isEmpty());
}

} // namespace
} // namespace zolvin
