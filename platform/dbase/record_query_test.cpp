// record_query_test.cpp: query texts read into structured conditions select the records the
// sqlite3 shell selects with the same condition written in SQL; bad texts are refused with
// their position and reach nothing.
#include "platform/dbase/record_query.h"

#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::platform {
namespace {

// Checks the query readers against a second judge. The fixture stores a few records in a new
// database; each condition is then run through the parser and the library, and again as
// hand-written SQL in the sqlite3 shell, and the two lists of names must agree. Refused texts are
// checked for their message, their position and an emptied condition. Column lists and orders are
// read without a database.
struct FixtureRecord {
    const char *name;
    const char *freq;
    std::int64_t obs;
    const char *start;
};

// Six records whose columns separate the conditions below.
const FixtureRecord fixtureRecords[] = {
    {"GDP", "q", 160, "1960Q1"}, {"GNP", "a", 47, "1955"},    {"GOV", "q", 30, "1990Q1"},
    {"CPI", "q", 200, "1950Q1"}, {"X1", "m", 12, "2000M01"}, {"GAP", "m", 40, "1999M01"},
};

// Each test gets its own database file, filled anew, so no test sees another's changes.
class RecordQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = makeSqliteDatabaseLibrary();
        file = folder.file("query.zdb");
        DatabaseHandle made = noDatabase;
        // Creates the file and closes it, so that the handle the tests use comes from opening an
        // existing database (create is 0 in the second call).
        ASSERT_EQ(library->open_database_ex(made, 1, file, 1, 1, 3000, "", "", ""), 0);
        ASSERT_EQ(library->close_database(made), 0);
        ASSERT_EQ(library->open_database_ex(handle, 1, file, 0, 1, 3000, "", "", ""), 0);
        for (const FixtureRecord &record : fixtureRecords) {
            int size = 0;
            // One byte is enough content, as the conditions look at the columns and not at the
            // record's bytes.
            const unsigned char byte = 1;
            RecordColumns columns;
            columns.type = "series";
            columns.freq = record.freq;
            columns.obs = record.obs;
            columns.start = record.start;
            // The columns are set between opening and closing the blob, while the handle still
            // refers to this record.
            ASSERT_EQ(library->open_blob_by_name(handle, record.name, 1, 1, size), 0);
            ASSERT_EQ(library->write_blob(handle, &byte, 1), 0);
            ASSERT_EQ(library->set_blob_columns(handle, columns), 0);
            ASSERT_EQ(library->close_blob(handle), 0);
        }
    }
    // The result is dropped on purpose: when SetUp stops early, the handle may still be
    // noDatabase.
    void TearDown() override { (void)library->close_database(handle); }

    // The names the condition selects, in name order.
    std::vector<std::string> selected(const RecordCondition &condition)
    {
        std::vector<std::string> names;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(library->select_record_by_search(handle, {RecordField::name}, condition,
                                                   RecordField::name, false),
                  0)
            << library->get_errmsg();
        for (;;) {
            int count = 0;
            std::string row;
            EXPECT_EQ(library->read_record(handle, count, row, ','), 0);
            // A count of zero marks the end of the selection, not an error.
            if (count == 0)
                return names;
            names.push_back(row);
        }
    }
    // The names the shell selects with the SQL condition, in name order.
    std::vector<std::string> selectedByShell(const std::string &where)
    {
        int status = 0;
        // The shell reads the same file while the library still has it open, so it sees what the
        // library has stored there.
        std::istringstream lines(runSqliteShell(
            file, "SELECT name FROM records WHERE " + where + " ORDER BY name;", status));
        EXPECT_EQ(status, 0) << where;
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }

    // Declared before the library and so destroyed after it; the folder is still there while the
    // library shuts down.
    ScratchFolder folder;
    std::string file;
    std::unique_ptr<DatabaseLibrary> library;
    DatabaseHandle handle = noDatabase;
};

TEST_F(RecordQueryTest, ConditionsSelectWhatTheShellSelects)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    struct Case {
        const char *text;  // the user's condition
        const char *sql;   // the same condition for the shell
        // Guards against both sides being wrong in the same way, for example both returning no
        // names.
        std::size_t count; // records it selects in the fixture
    };
    // The fifth case tests binding: the pattern finds GAP, GDP and GNP, and "not obs > 12 and freq
    // = m" adds X1 with its 12, four in all. In the last, start is compared as text, so "1990Q1"
    // is greater than "1990" and GOV counts.
    const Case cases[] = {
        {"name matches \"g*\" and freq = \"q\"", "name LIKE 'G%' AND freq='q'", 2},
        {"not (obs < 40)", "NOT (obs < 40)", 4},
        {"freq = 'a' or obs >= 160", "freq='a' OR obs>=160", 3},
        {"FREQ <> 'q' AND (name = \"X1\" or Name = 'GNP')", "freq<>'q' AND name IN ('X1','GNP')",
         2},
        {"name matches 'g?p' or not obs > 12 and freq = m", "name IN ('GAP','GDP','GNP') OR "
                                                            "(NOT obs>12 AND freq='m')",
         4},
        {"obs <= 40 and obs > 12", "obs<=40 AND obs>12", 2},
        {"", "1", 6},
        {"start > \"1990\"", "start>'1990'", 3},
    };
    for (const Case &c : cases) {
        RecordCondition condition;
        RecordQueryError error;
        // Stops the test at a text that does not parse, since its emptied condition would select
        // all records and blur the cause.
        ASSERT_TRUE(parseRecordCondition(c.text, condition, error))
            << c.text << ": " << describeRecordQueryError(error);
        const std::vector<std::string> ours = selected(condition);
        EXPECT_EQ(ours, selectedByShell(c.sql)) << c.text;
        EXPECT_EQ(ours.size(), c.count) << c.text;
    }
}

TEST_F(RecordQueryTest, BadTextsAreRefusedWithTheirPositionAndChangeNothing)
{
    struct Case {
        std::string text;
        const char *detail;    // a fragment of the error
        std::size_t position; // 1-based
    };
    // Positions point at the token that could not be used, or one past the end when the text is
    // cut short: "name =" has six characters and gives 7. An unterminated quote is the exception
    // and gives the place where it opens.
    const Case cases[] = {
        {"name = \"x\"); drop table records; --", "unexpected \")\"", 11},
        {"colour = \"red\"", "unknown column \"colour\"", 1},
        {"name = \"x\" and colour matches 'a'", "unknown column \"colour\"", 16},
        {"name =", "expected a value", 7},
        {"name \"x\"", "expected a comparison", 6},
        {"(name = 'x'", "missing \")\"", 12},
        {"name = 'abc", "unterminated", 8},
        {"name = 'x' or", "expected a column", 14},
        {"obs ! 3", "unexpected character '!'", 5},
        {"name == 'x'", "expected a value, found \"=\"", 7},
        {std::string(200, '(') + "name = 'x'" + std::string(200, ')'), "nested too deeply", 66},
        {[] {
             // Each "not " takes four characters. The limit is passed at the 66th, which begins at
             // 65 * 4 + 1 = 261.
             std::string deep;
             for (int i = 0; i < 100; ++i)
                 deep += "not ";
             return deep + "obs < 3";
         }(),
         "nested too deeply", 261},
    };
    for (const Case &c : cases) {
        RecordCondition condition;
        RecordQueryError error;
        EXPECT_FALSE(parseRecordCondition(c.text, condition, error)) << c.text;
        // Only a fragment is compared, so the rest of the message may be reworded.
        EXPECT_NE(error.detail.find(c.detail), std::string::npos) << c.text << ": " << error.detail;
        EXPECT_EQ(error.position, c.position) << c.text;
        EXPECT_TRUE(condition.clauses.empty() && condition.groups.empty()) << c.text;
    }
    // The injection attempt reached nothing: every record is still there.
    EXPECT_EQ(selected({}).size(), std::size(fixtureRecords));
}

// Needs no fixture, as these readers work on text alone.
TEST(RecordQueryColumnsTest, ColumnListsAndOrdersReadFixedFields)
{
    std::vector<RecordField> fields;
    RecordQueryError error;
    ASSERT_TRUE(parseRecordColumns(" freq, LABEL ,start", fields, error));
    EXPECT_EQ(fields, (std::vector<RecordField>{RecordField::freq, RecordField::label,
                                                RecordField::start}));
    // The list still holds three columns from the call before, so this also shows that a blank
    // text clears it.
    EXPECT_TRUE(parseRecordColumns("  ", fields, error));
    EXPECT_TRUE(fields.empty());
    // In "freq start" the missing comma is noticed at the second word, position 6; in "name;drop"
    // the name ends at the semicolon, position 5.
    const std::pair<const char *, std::size_t> badLists[] = {
        {"freq, colour", 7}, {"freq,,start", 6}, {"freq start", 6}, {"name;drop", 5}};
    for (const auto &[text, position] : badLists) {
        EXPECT_FALSE(parseRecordColumns(text, fields, error)) << text;
        EXPECT_EQ(error.position, position) << text << ": " << error.detail;
    }

    struct OrderCase {
        const char *text;
        bool valid;
        RecordField field;
        bool descending;
    };
    const OrderCase orders[] = {
        {"name", true, RecordField::name, false},     {"obs desc", true, RecordField::obs, true},
        {"Start ASC", true, RecordField::start, false}, {"", true, RecordField::name, false},
        {"obs descending", false, RecordField::obs, false}, {"colour", false, RecordField::name, false},
        {"obs desc, name", false, RecordField::obs, false},
    };
    for (const OrderCase &c : orders) {
        // Starts from a column none of the orders names, so the empty text passes only if the
        // reader sets name itself.
        RecordField field = RecordField::label;
        bool descending = false;
        EXPECT_EQ(parseRecordOrder(c.text, field, descending, error), c.valid) << c.text;
        // For a refused order the outputs carry no promise, so the field and direction in those
        // rows are not compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(field, c.field) << c.text;
        EXPECT_EQ(descending, c.descending) << c.text;
    }
    error = {"unknown column \"colour\"", 7};
    EXPECT_EQ(describeRecordQueryError(error), "unknown column \"colour\" at position 7");
}

} // namespace
} // namespace zolvin::platform
