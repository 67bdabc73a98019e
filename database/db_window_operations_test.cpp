// db_window_operations_test.cpp: what a database window does through its dialogs, answered by
// scripts: the easy and advanced queries (checked against the sqlite3 shell on the file), the
// entry colours, the record description, export to an open or a new workfile, rename and exact
// delete of a selection, deleting the database, the alias text and records dropped from one
// database onto another.
#include "database/database_object.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/alias_maps.h"
#include "database/alias_screen.h"
#include "database/database_services.h"
#include "database/db_dialogs.h"
#include "database/db_registry.h"
#include "database/testing/database_session.h"
#include "platform/dbase/scripted_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;

// Each test gets its own scratch folder, a database session on that folder and a driver that
// answers dialogs from a script. Tests queue scripts and answers first and then call the window,
// because the dialogs and questions run inside the call.
class DatabaseWindowOperationsTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The session comes up before the database layer that is built on it; TearDown undoes the
        // two in reverse.
        SessionTest::SetUp();
        databases.emplace(folder.path());
        // Stores while the fixture is built ask nothing.
        programState().programRunning = true;
    }
    void TearDown() override
    {
        // The databases go while the session still stands, and before the scratch folder member
        // that holds their files is destroyed.
        databases.reset();
        SessionTest::TearDown();
    }
    std::string path(const char *name) const { return folder.file(name); }
    static bool run(const std::string &text) { return executeCommandText(vstring(text)); }
    // Runs SQL on the file through the sqlite3 shell, so a result can be checked without going
    // through the window's own list. A statement that prints nothing, such as an UPDATE, gives an
    // empty string.
    static std::string shell(const std::string &file, const std::string &sql)
    {
        int status = 0;
        std::string answer = platform::runSqliteShell(file, sql, status);
        // Rows stay separated by newlines but the last one loses its own: "M1\nGNP\n" becomes
        // "M1\nGNP", which is the form the expected values are written in.
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    // MACRO: quarterly GDP, M1 and GNP 1960Q1-1999Q4, annual CPI 1955-2001,
    // undated U; the window's list shows every record; questions are asked
    // from here on.
    qzDatabase &macro(const char *file = "macro.zdb")
    {
        // Kept for recordNames, which therefore needs macro to have run first.
        macroFile = path(file);
        // The name MACRO given here is what STORE(D=MACRO) and the lookup below use, whatever file
        // name the test chose.
        EXPECT_TRUE(run("DBCREATE " + macroFile + " AS MACRO"));
        EXPECT_TRUE(run("CREATE Q 1960:1 1999:4"));
        for (const char *name : {"GDP", "M1", "GNP"}) {
            EXPECT_TRUE(run(std::string("GENR ") + name + "=@TREND"));
            EXPECT_TRUE(run(std::string("STORE(D=MACRO) ") + name));
        }
        // CPI is stored from a second, annual workfile, so the records differ in both frequency
        // and span; the frequency queries and the export range rely on that.
        EXPECT_TRUE(run("CREATE A 1955 2001"));
        EXPECT_TRUE(run("GENR CPI=@TREND+100"));
        EXPECT_TRUE(run("STORE(D=MACRO) CPI"));
        // The undated record is the one several tests rename by SQL into an awkward name. This
        // workfile is also the current one when macro returns.
        EXPECT_TRUE(run("CREATE U 1 10"));
        EXPECT_TRUE(run("GENR U=1"));
        EXPECT_TRUE(run("STORE(D=MACRO) U"));
        qzDatabase *database = findOpenDatabaseByName(vstring("MACRO"));
        EXPECT_NE(database, nullptr);
        // The list is filled after the last store, so it holds the five records CPI, GDP, GNP, M1
        // and U.
        EXPECT_TRUE(database->showAllObjects());
        // Comes last, since the stores above count on the flag set in SetUp to run without
        // questions.
        programState().programRunning = false;
        return *database;
    }
    // Keeps the order of the window's list, so comparing the result checks the sorting as well as
    // the selection.
    static std::vector<std::string> names(const qzDatabase &database)
    {
        std::vector<std::string> listed;
        for (const dbEntry &entry : database.entries())
            listed.push_back(entry.name.toStdString());
        return listed;
    }
    // Looks up an entry by the name shown in the window, which for an aliased record is the alias.
    // Gives nullptr when nothing matches. The pointer leads into the database's list, so look the
    // entry up again after a query, rename or delete.
    static const dbEntry *entryNamed(const qzDatabase &database, const char *name)
    {
        for (const dbEntry &entry : database.entries())
            if (entry.name == vstring(name))
                return &entry;
        return nullptr;
    }
    // The record names of the file, one a line, in the shell's order.
    std::string recordNames(const char *order = "name")
    {
        // The order text is pasted in after ORDER BY, so it must be a column or an SQL ordering
        // expression. Read from the file itself, the answer shows what was really written, not
        // what the window lists.
        return shell(macroFile, std::string("SELECT name FROM records ORDER BY ") + order + ";");
    }

    // Declared before databases so that it is destroyed after it.
    platform::ScratchFolder folder;
    std::string macroFile; // the path of MACRO
    platform::TestDriver driver;
    // Optional so that it can start in SetUp, after the session, and end in TearDown, before it.
    std::optional<database_testing::DatabaseSession> databases;
};

// The answers in the dialog must turn into query text, list and columns together: ticking label
// adds it to the Select part, and the pattern becomes the Where part.
TEST_F(DatabaseWindowOperationsTest, EasyQuerySetsConditionAndColumns)
{
    qzDatabase &database = macro();
    driver.scriptDialog("EasyQuery")
        .type(1146, "g*")
        .check(1160, false) // description off
        .check(1155, true)  // label on
        .press(platform::buttonOk);
    ASSERT_TRUE(database.easyQuery()) << errorMessageText().toStdString();
    EXPECT_EQ(database.queryText(),
              vstring("Select name, type, freq, label Where name matches \"g*\" Order By name"));
    EXPECT_EQ(database.queryKind(), DatabaseQueryKind::easy);
    // The pattern was typed as a small g, yet finds the upper-case names.
    EXPECT_EQ(names(database), (std::vector<std::string>{"GDP", "GNP"}));
    EXPECT_EQ(database.columnCodes(), std::vector<int>{4});

    // Cancel keeps the query and the list.
    driver.scriptDialog("EasyQuery").type(1146, "m*").press(platform::buttonCancel);
    ASSERT_TRUE(database.easyQuery());
    EXPECT_EQ(database.queryKind(), DatabaseQueryKind::easy);
    // Had "m*" been taken, the list would hold M1 alone.
    EXPECT_EQ(names(database), (std::vector<std::string>{"GDP", "GNP"}));
}

// Compares the window's answer with the shell's for the same condition, then checks that the
// dialog reopens on the query it left and that frequency letters are understood.
TEST_F(DatabaseWindowOperationsTest, AdvancedQuerySelectsAsTheShellDoes)
{
    qzDatabase &database = macro();
    // The dialog opens with the current query: "name, type" ordered by name.
    std::string shownSelect;
    std::string shownOrder;
    driver.scriptDialog("AdvancedQuery")
        .then([&](platform::Dialog &dialog) {
            // This step runs before the typing steps, so it sees the values the dialog opened
            // with.
            shownSelect = dialog.control(advancedSelectEdit)->caption();
            shownOrder = dialog.control(advancedOrderEdit)->caption();
        })
        .type(advancedSelectEdit, "freq, *x, label")
        .type(advancedWhereEdit, "freq = \"Quarterly\"")
        .check(advancedDescendingRadio)
        .check(advancedAscendingRadio, false)
        .press(platform::buttonOk);
    ASSERT_TRUE(database.advancedQueryDialog()) << errorMessageText().toStdString();
    EXPECT_EQ(shownSelect, "name, type");
    EXPECT_EQ(shownOrder, "name");
    // "freq, *x, label" comes back normalised: name and type are put in front, *x is dropped and
    // the quoted frequency is in lower case. The order field was not typed in, so it still says
    // name, with desc added from the radio button.
    EXPECT_EQ(database.queryText(),
              vstring("Select name, type, freq, label Where freq = \"quarterly\" Order By name "
                      "desc"));
    EXPECT_EQ(database.queryKind(), DatabaseQueryKind::advanced);
    std::string listed;
    for (const std::string &name : names(database))
        listed += (listed.empty() ? "" : "\n") + name;
    EXPECT_EQ(
        listed,
        shell(path("macro.zdb"),
              "SELECT name FROM records WHERE lower(freq) = 'quarterly' ORDER BY name DESC;"));
    // The fixed list guards against the window and the shell agreeing on an empty answer. CPI is
    // annual and U undated, so neither belongs here.
    EXPECT_EQ(listed, "M1\nGNP\nGDP");

    // The dialog shows the query again, Descending chosen; Cancel keeps it.
    int descending = 0;
    driver.scriptDialog("AdvancedQuery")
        .then([&](platform::Dialog &dialog) {
            auto *button =
                dynamic_cast<platform::Button *>(dialog.control(advancedDescendingRadio));
            // Stays 0 if the control is not a button or is not checked, so a 1 proves both.
            descending = button && button->isChecked() ? 1 : 0;
            shownOrder = dialog.control(advancedOrderEdit)->caption();
        })
        .type(advancedWhereEdit, "")
        .press(platform::buttonCancel);
    // Cancel is reported as success, not as an error.
    ASSERT_TRUE(database.advancedQueryDialog());
    EXPECT_EQ(descending, 1);
    EXPECT_EQ(shownOrder, "name");
    // The emptied condition, had it been taken, would have listed all five records instead of the
    // three quarterly ones.
    EXPECT_EQ(names(database).size(), 3u);

    // A frequency's letter stands for its name; a longer text is compared as typed.
    const std::pair<const char *, const char *> letterCases[] = {
        {"freq = \"q\"", "M1\nGNP\nGDP"},
        {"freq=\"Q\"", "M1\nGNP\nGDP"},
        {"freq = \"qu\"", ""},
        {"freq <> \"q\" and name matches \"gdp\"", ""},
        {"name = \"q\"", ""}};
    // The case with <> is the telling one: GDP is quarterly, so it drops out only if "q" is
    // widened to the full name there too. Compared as typed, "quarterly" differs from "q" and GDP
    // would be listed. "qu" is not widened and so matches nothing.
    for (const auto &[condition, expected] : letterCases) {
        SCOPED_TRACE(condition);
        ASSERT_TRUE(
            database.advancedQuery(vstring("freq"), vstring(condition), vstring("name desc")))
            << errorMessageText().toStdString();
        std::string found;
        for (const std::string &name : names(database))
            found += (found.empty() ? "" : "\n") + name;
        EXPECT_EQ(found, expected);
    }
}

// The kind of an entry comes from its name and the alias map together, so the record and both
// mappings are set up before the list is read again.
TEST_F(DatabaseWindowOperationsTest, EntriesAreColouredByTheirAliasState)
{
    qzDatabase &database = macro();
    // 1GDP: a record whose name no workfile object can take.
    ASSERT_EQ(shell(path("macro.zdb"), "UPDATE records SET name='1GDP' WHERE name='U';"), "");
    // GNP is shown as the workfile name GNPW; M1 is itself a workfile-side name.
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("GNPW"), vstring("GNP")));
    // MACRO has no record called MONEY, so this mapping renames nothing in the list; M1 stays
    // listed under its own name and just gets another colour.
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("M1"), vstring("MONEY")));
    // The entries were built before the changes above, so they must be read anew to carry the new
    // names and colours.
    ASSERT_TRUE(database.showAllObjects()) << errorMessageText().toStdString();
    struct Case {
        const char *name;
        int kind;
        int colour; // red in the low byte, then green, then blue
    };
    // With red in the low byte, the rows read: the aliased GNPW is blue, M1 green, the unusable
    // 1GDP red, and plain GDP black.
    const Case cases[] = {
        {"GNPW", 3, 0xFF0000}, {"M1", 2, 0x00C000}, {"1GDP", 1, 0x0000FF}, {"GDP", 0, 0}};
    for (const Case &c : cases) {
        const dbEntry *entry = entryNamed(database, c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->colourKind, c.kind) << c.name;
        EXPECT_EQ(entry->colour(), c.colour) << c.name;
    }
    // The aliased entry still names its record: delete removes GNP itself.
    database.select({vstring("GNPW")});
    ASSERT_TRUE(database.deleteSelected()) << errorMessageText().toStdString();
    // U is listed as 1GDP because of the UPDATE, and sorts first since digits come before letters.
    EXPECT_EQ(recordNames(), "1GDP\nCPI\nGDP\nM1");
}

// One call leads through two dialogs: OK in the record description opens the workfile choice, and
// the record ends up in the workfile picked there. The long file name makes the path reach the
// length at which the caption changes.
TEST_F(DatabaseWindowOperationsTest, RecordDescriptionExportsToTheChosenWorkfile)
{
    qzDatabase &database = macro("macro_with_a_long_name_for_its_path.zdb");
    ASSERT_TRUE(run("CREATE Q 1950:1 2000:4"));
    // Remembered before the next CREATE, which makes the annual workfile current. The export must
    // therefore find its target from the choice and not from the current workfile.
    workfile *target = currentWorkfile();
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    database.select({vstring("GDP")});
    std::string caption;
    std::string text;
    driver.scriptDialog("ObjTextDisplay")
        .then([&](platform::Dialog &dialog) {
            caption = dialog.control(recordPathStatic)->caption();
            text = dialog.control(recordTextEdit)->caption();
        })
        .press(platform::buttonOk); // "&Export to WF"
    // Taken after the last CREATE, because the combo is answered by position in the list of open
    // workfiles.
    const int quarterly = openWorkfiles().indexOf(target);
    driver.scriptDialog("DBExport")
        .choose(exportWorkfileCombo, quarterly)
        .press(platform::buttonOk);
    ASSERT_TRUE(database.showObjectRecord()) << errorMessageText().toStdString();
    // The scratch path is 35 characters or more: the path alone.
    ASSERT_GE(database.path().view().size(), 35u);
    EXPECT_EQ(caption, database.path().toStdString());
    EXPECT_NE(text.find("Name:           GDP\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Frequency:      Quarterly"), std::string::npos) << text;
    // The export also makes the chosen workfile current, in place of the annual one.
    EXPECT_EQ(currentWorkfile(), target);
    EXPECT_NE(target->findObject(vstring("GDP"), 0, false), nullptr);

    struct Case {
        std::string path;
        std::string shown;
    };
    // The limit lies between 34 and 35 characters: 34 still get the "Database: " prefix, 35 are
    // shown bare. An empty path gives an empty caption, not a lone prefix.
    const Case captions[] = {
        {"c:\\data\\macro.zdb", "Database: c:\\data\\macro.zdb"},
        {std::string(34, 'p'), "Database: " + std::string(34, 'p')},
        {std::string(35, 'p'), std::string(35, 'p')},
        {"", ""},
    };
    for (const Case &c : captions)
        EXPECT_EQ(QZDBobjDisplayDialog::pathCaption(c.path), c.shown) << c.path;
}

// The new workfile must be able to hold everything selected, so its frequency and range are worked
// out from the selected records.
TEST_F(DatabaseWindowOperationsTest, ExportToANewWorkfileSpansTheSelection)
{
    qzDatabase &database = macro();
    // No selection: 70, and no dialog.
    EXPECT_FALSE(database.exportSelected());
    EXPECT_EQ(errorCode(), errNoObjectSelected);
    EXPECT_EQ(errorMessageText(), vstring("No object is selected "));
    clearError();
    EXPECT_TRUE(driver.dialogs().runs().empty());

    // Serves as the index of the "New Workfile" item too: with n open workfiles the combo holds
    // them at 0 to n-1 and the new one at n.
    const int before = openWorkfiles().count();
    database.select({vstring("GDP"), vstring("CPI")});
    // GDP is quarterly over 1960 to 1999 and CPI annual over 1955 to 2001. The command takes the
    // lower frequency and the earliest and latest year, which here are both CPI's.
    EXPECT_EQ(database.workfileCommandForSelection(), vstring("CREATE(?) A 1955 2001"));
    std::vector<std::string> offered;
    driver.scriptDialog("DBExport")
        .then([&](platform::Dialog &dialog) {
            if (auto *list =
                    dynamic_cast<platform::DropDownList *>(dialog.control(exportWorkfileCombo)))
                offered = list->items();
        })
        .choose(exportWorkfileCombo, before)
        .press(platform::buttonOk);
    // The range dialog opens with the selection's span and is answered OK.
    std::string rangeShown;
    // Leaves the text as it came, so answering OK accepts the proposed range unchanged.
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        rangeShown = std::string(templateName) + ": " + text.toStdString();
        return int(answerOk);
    });
    const bool exported = database.exportSelected();
    // The hook refers to a local of this test, so it is removed before the first ASSERT that could
    // leave the function. That is why the result of the export is kept in a variable first.
    installArgumentPrompt(nullptr);
    ASSERT_TRUE(exported) << errorMessageText().toStdString();
    EXPECT_EQ(rangeShown, "Range: A 1955 2001");
    ASSERT_EQ(offered.size(), static_cast<std::size_t>(before + 1));
    EXPECT_EQ(offered.back(), "New Workfile");
    ASSERT_EQ(openWorkfiles().count(), before + 1);
    workfile *made = currentWorkfile();
    EXPECT_EQ(made, openWorkfiles().at(before));
    EXPECT_EQ(made->frequency(), freqAnnual);
    // Both ends count: 47 years.
    EXPECT_EQ(made->obsCount(), 2001 - 1955 + 1);
    // GDP must arrive as well, although its quarterly frequency differs from that of the annual
    // workfile.
    for (const char *name : {"GDP", "CPI"})
        EXPECT_NE(made->findObject(vstring(name), 0, false), nullptr) << name;

    // Cancel of the workfile choice does nothing.
    driver.scriptDialog("DBExport").press(platform::buttonCancel);
    // True although nothing was exported: a cancelled choice is not a failure.
    ASSERT_TRUE(database.exportSelected());
    EXPECT_EQ(openWorkfiles().count(), before + 1);
}

// Checks that rename and delete act on the selected names themselves, even when a name contains
// quotes and query words.
TEST_F(DatabaseWindowOperationsTest, RenameAndDeleteTakeExactlyTheSelection)
{
    qzDatabase &database = macro();
    // A record whose name would read as a condition if it were pasted into one.
    const std::string odd = "X\" OR NAME MATCHES \"*";
    ASSERT_EQ(shell(path("macro.zdb"), "UPDATE records SET name='X\" OR NAME MATCHES \"*' "
                                       "WHERE name='U';"),
              "");
    ASSERT_TRUE(database.showAllObjects());
    ASSERT_NE(entryNamed(database, odd.c_str()), nullptr);

    // Nothing is selected yet, and no dialog is scripted because the call has to fail before
    // opening one.
    EXPECT_FALSE(database.renameSelected());
    EXPECT_EQ(errorCode(), errNoObjectSelected);
    clearError();

    database.select({vstring("M1")});
    int limit = 0;
    std::string offered;
    driver.scriptDialog("DBRename")
        .then([&](platform::Dialog &dialog) {
            auto *field =
                dynamic_cast<platform::Edit *>(dialog.control(platform::OneEdit::fieldId));
            limit = field ? field->textLimit() : 0;
            // Read before the new name is typed, so it is the name the dialog proposes.
            offered = field ? field->text() : "";
        })
        .type(platform::OneEdit::fieldId, "money")
        .press(platform::buttonOk);
    ASSERT_TRUE(database.renameSelected()) << errorMessageText().toStdString();
    EXPECT_EQ(limit, 25);
    EXPECT_EQ(offered, "M1");
    // Typed in lower case, stored in upper case.
    EXPECT_NE(entryNamed(database, "MONEY"), nullptr);
    EXPECT_EQ(entryNamed(database, "M1"), nullptr);

    database.select({vstring(odd), vstring("GNP")});
    ASSERT_TRUE(database.deleteSelected()) << errorMessageText().toStdString();
    // Three of the five records must survive; a delete by pasted condition would have left none.
    // The file is checked here and the window's list on the next line, since each could be wrong
    // alone.
    EXPECT_EQ(recordNames(), "CPI\nGDP\nMONEY");
    EXPECT_EQ(names(database), (std::vector<std::string>{"CPI", "GDP", "MONEY"}));
    database.select({});
    EXPECT_FALSE(database.deleteSelected());
    EXPECT_EQ(errorCode(), errNoObjectSelected);
    clearError();
    EXPECT_EQ(recordNames(), "CPI\nGDP\nMONEY");
}

// The answer decides whether the file and the open database go together or both stay.
TEST_F(DatabaseWindowOperationsTest, DeletingTheDatabaseAsksFirst)
{
    qzDatabase &database = macro();
    const std::string file = path("macro.zdb");
    // Forgets questions asked earlier, so the count below covers this call alone.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerNo);
    EXPECT_FALSE(database.deleteDatabase());
    // Refusing gives false without an error, so a caller can't take false alone to mean failure.
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              "Delete the entire database: " + asciiUpperCopy(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(findOpenDatabaseByName(vstring("MACRO")), nullptr);

    platform::scriptedQuestions().queueAnswer(answerYes);
    ASSERT_TRUE(database.deleteDatabase()) << errorMessageText().toStdString();
    EXPECT_FALSE(fs::exists(file));
    // The database is no longer open after Yes, so the reference taken at the top must not be used
    // from here on.
    EXPECT_EQ(findOpenDatabaseByName(vstring("MACRO")), nullptr);
}

// Follows one map through the view's possible closings: unchanged, refused by the map, answered
// No, answered Yes, and finally with a very long text.
TEST_F(DatabaseWindowOperationsTest, AliasTextShowsAndSavesTheMap)
{
    qzDatabase &database = macro();
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("GNPW"), vstring("GNP")));
    // The caller owns the view that aliasMapView returns. Each line reads as workfile name, equals
    // sign, database name.
    std::unique_ptr<AliasScreen> screen(aliasMapView(database));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->originalText(), "GNPW=GNP");

    // Unchanged: closes without a question.
    platform::scriptedQuestions().clearAsked();
    EXPECT_TRUE(screen->confirmClose());
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());

    // A text the map refuses keeps the view open with the error; the map stays.
    screen.reset(aliasMapView(database));
    ASSERT_TRUE(screen->setText("GNPW=GNP\r\nno pair here\r\n"));
    platform::scriptedQuestions().queueAnswer(answerYes);
    EXPECT_FALSE(screen->confirmClose());
    // One question about the update and one box for the error, in that order.
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 2u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              "Changes have been made. Do you want to update the Alias Map?");
    // Then the error box.
    clearError();
    // The map is replaced as a whole or not at all: the bad second line leaves the earlier mapping
    // in force.
    EXPECT_EQ(databaseNameOf(database.specification(), vstring("GNPW")), vstring("GNP"));

    // No: closes, nothing saved. Yes: the edited text, upper-cased, is the map and is saved.
    ASSERT_TRUE(screen->setText("GNPW=GNP\r\nmoney=m1\r\n"));
    platform::scriptedQuestions().queueAnswer(answerNo);
    EXPECT_TRUE(screen->confirmClose());
    EXPECT_TRUE(databaseNameOf(database.specification(), vstring("MONEY")).isEmpty());
    screen.reset(aliasMapView(database));
    ASSERT_TRUE(screen->setText("GNPW=GNP\r\nmoney=m1\r\n"));
    platform::scriptedQuestions().queueAnswer(answerYes);
    EXPECT_TRUE(screen->confirmClose()) << errorMessageText().toStdString();
    EXPECT_EQ(databaseNameOf(database.specification(), vstring("MONEY")), vstring("M1"));
    // The lookup above could succeed from memory alone; reading the file shows that the change was
    // written as well.
    std::ifstream saved(qzDBRegistry::instance().aliasFilePath().toStdString());
    std::stringstream file;
    file << saved.rdbuf();
    EXPECT_NE(file.str().find("MONEY"), std::string::npos) << file.str();

    // A map whose text is over 32,000 bytes shows whole.
    std::string many;
    // Each line takes 28 bytes with its line end, as in W10000=DATABASE_NAME_10000, so 2000 of
    // them come to 56,000 bytes, well past the 32,000 mark.
    for (int i = 0; i < 2000; ++i)
        many += "W" + std::to_string(10000 + i) + "=DATABASE_NAME_" + std::to_string(10000 + i) +
                "\r\n";
    screen.reset(aliasMapView(database));
    ASSERT_TRUE(screen->setText(many));
    platform::scriptedQuestions().queueAnswer(answerYes);
    ASSERT_TRUE(screen->confirmClose()) << errorMessageText().toStdString();
    screen.reset(aliasMapView(database));
    ASSERT_NE(screen, nullptr);
    EXPECT_GT(screen->originalText().size(), 32000u);
    EXPECT_NE(std::string(screen->view()).find("W10000=DATABASE_NAME_10000\r\n"),
              std::string::npos);
    // The last pair made by the loop, 10000 + 1999. Finding it and the first one shows that
    // neither end was cut off.
    EXPECT_NE(std::string(screen->view()).find("W11999=DATABASE_NAME_11999\r\n"),
              std::string::npos);
}

// Where no text field is available, the map is typed one line per dialog, and an empty line ends
// the text. Checks an immediate end, then a refused text followed by a good one.
TEST_F(DatabaseWindowOperationsTest, AliasTextIsEditedLineByLineAtATerminal)
{
    qzDatabase &database = macro();
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("GNPW"), vstring("GNP")));
    std::unique_ptr<AliasScreen> screen(aliasMapView(database));
    ASSERT_NE(screen, nullptr);
    // An empty first line changes nothing and asks nothing.
    driver.scriptDialog("AliasLine").press(platform::buttonOk);
    platform::scriptedQuestions().clearAsked();
    editAliasTextAtTerminal(*screen);
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(std::string(screen->view()), "GNPW=GNP\r\n");

    // A text the map refuses shows the error and the lines are asked again; the next text,
    // Yes at the question, is the map and is saved.
    const std::vector<const char *> typed = {"gnpw=gnp", "no pair here", "",
                                             "gnpw=gnp", "money=m1",     ""};
    // Six dialogs in two rounds of three: two lines and an empty one that ends the round. The
    // first round fails on "no pair here", the second is accepted.
    for (const char *line : typed)
        driver.scriptDialog("AliasLine")
            .set(platform::OneEdit::fieldId, line)
            .press(platform::buttonOk);
    // The answers are used up in order: Yes to the first update question, OK to the error box, Yes
    // to the second update question.
    platform::scriptedQuestions().queueAnswer(answerYes);
    platform::scriptedQuestions().queueAnswer(answerOk);
    platform::scriptedQuestions().queueAnswer(answerYes);
    editAliasTextAtTerminal(*screen);
    // The error of the first round must not outlive the second, successful one.
    EXPECT_FALSE(errorPending()) << errorMessageText().toStdString();
    const auto &asked = platform::scriptedQuestions().asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, "Changes have been made. Do you want to update the Alias Map?");
    EXPECT_EQ(asked[2].text, asked[0].text);
    EXPECT_EQ(databaseNameOf(database.specification(), vstring("MONEY")), vstring("M1"));
    EXPECT_EQ(databaseNameOf(database.specification(), vstring("GNPW")), vstring("GNP"));
    std::ifstream saved(qzDBRegistry::instance().aliasFilePath().toStdString());
    std::stringstream file;
    file << saved.rdbuf();
    EXPECT_NE(file.str().find("MONEY"), std::string::npos) << file.str();
}

// Dropping ten records onto a database that already has two of them tries each answer to the
// overwrite question in turn: Yes, No, All and Cancel, and then a break.
TEST_F(DatabaseWindowOperationsTest, DroppedRecordsAskOncePerExistingRecord)
{
    qzDatabase &database = macro();
    // Building the second database is setup, so questions are off again until both databases are
    // filled.
    programState().programRunning = true;
    ASSERT_TRUE(run("DBCREATE " + path("other.zdb") + " AS OTHER"));
    ASSERT_TRUE(run("CREATE U 1 10"));
    for (int i = 0; i < 7; ++i) {
        const std::string name = "R" + std::to_string(i);
        ASSERT_TRUE(run("GENR " + name + "=" + std::to_string(i)));
        ASSERT_TRUE(run("STORE(D=MACRO) " + name));
    }
    // The same names with other values than in MACRO, so that comparing the stored images later
    // tells which version a record holds.
    ASSERT_TRUE(run("GENR GDP=0"));
    ASSERT_TRUE(run("STORE(D=OTHER) GDP"));
    ASSERT_TRUE(run("GENR CPI=0"));
    ASSERT_TRUE(run("STORE(D=OTHER) CPI"));
    programState().programRunning = false;
    qzDatabase *other = findOpenDatabaseByName(vstring("OTHER"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->showAllObjects());
    ASSERT_TRUE(database.showAllObjects());
    // CPI, GDP, R0 to R6 and U.
    std::vector<vstring> ten;
    // Collected in the window's order, by name, which is why CPI is asked about before GDP.
    for (const dbEntry &entry : database.entries())
        if (entry.name != vstring("M1") && entry.name != vstring("GNP"))
            ten.push_back(entry.name);
    ASSERT_EQ(ten.size(), 10u);

    // Two records exist in OTHER: Yes at the first asks again at the second.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerYes);
    platform::scriptedQuestions().queueAnswer(answerNo);
    // No skips just the one record; the rest are still copied and the drop counts as successful.
    ASSERT_TRUE(other->dropRecords(database, ten)) << errorMessageText().toStdString();
    const auto &asked = platform::scriptedQuestions().asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "OTHER already contains an object named CPI. Overwrite?");
    EXPECT_EQ(asked[1].text, "OTHER already contains an object named GDP. Overwrite?");
    // Two were there already and eight are new: R0 to R6 and U.
    EXPECT_EQ(shell(path("other.zdb"), "SELECT count(*) FROM records;"), "10");
    // CPI was replaced by MACRO's, GDP kept.
    EXPECT_EQ(shell(path("other.zdb"), "ATTACH '" + path("macro.zdb") +
                                           "' AS m; SELECT o.name FROM records AS o JOIN "
                                           "m.records AS r ON r.name = o.name AND r.image = "
                                           "o.image ORDER BY o.name;"),
              "CPI\nR0\nR1\nR2\nR3\nR4\nR5\nR6\nU");
    EXPECT_EQ(names(*other).size(), 10u);

    // Yes to All at the first asking asks no more.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerAll);
    // By now the ten records exist in OTHER, so without the All answer there would be ten
    // questions.
    ASSERT_TRUE(other->dropRecords(database, ten));
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    // Ten equal images: this time GDP was overwritten too.
    EXPECT_EQ(shell(path("other.zdb"), "ATTACH '" + path("macro.zdb") +
                                           "' AS m; SELECT count(*) FROM records AS o JOIN "
                                           "m.records AS r ON r.name = o.name AND r.image = "
                                           "o.image;"),
              "10");

    // Cancel stops at once; a user break stops before the next record.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerCancel);
    // Cancel, like No, is not an error.
    ASSERT_TRUE(other->dropRecords(database, ten));
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    // The break is requested before the call, so it is noticed ahead of the first record and
    // neither name is copied. Unlike Cancel it makes the call fail with an error.
    platform::requestBreak();
    const std::vector<vstring> fresh = {vstring("M1"), vstring("GNP")};
    EXPECT_FALSE(other->dropRecords(database, fresh));
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
    EXPECT_EQ(shell(path("other.zdb"), "SELECT count(*) FROM records WHERE name IN ('M1','GNP');"),
              "0");
}

// A refused name can be corrected by the user in a dialog, but a running program gets the error
// instead.
TEST_F(DatabaseWindowOperationsTest, ARecordNameTheTargetRefusesIsAskedForAgain)
{
    qzDatabase &database = macro();
    programState().programRunning = true;
    ASSERT_TRUE(run("DBCREATE " + path("other.zdb") + " AS OTHER"));
    programState().programRunning = false;
    qzDatabase *other = findOpenDatabaseByName(vstring("OTHER"));
    ASSERT_NE(other, nullptr);
    platform::ScriptedDatabaseLibrary library;
    // The library is a local object installed for the whole process, so it must be taken out
    // before this test returns. The checks up to that point are EXPECTs, which do not leave the
    // function early.
    platform::installDatabaseLibrary(&library);
    // The target's open of the copy (the second blob opened, after the source's) refuses it.
    const auto refuse = [&](const char *name) {
        library.failNext("open_blob_by_name",
                         {platform::dbErrorIllegalName,
                          "'" + std::string(name) + "' is not a legal record name", false},
                         1);
    };
    struct Case {
        bool program;
        int button;        // of BadDBObjName; 0 when it must not open
        const char *typed; // the new name
        const char *name;  // dropped
        int error;         // left pending
        const char *records;
    };
    // The rows build on each other and their order matters: the first stores GDP as GDP2, and the
    // other two must leave OTHER with just that record. Cancel makes the drop fail with errSilent,
    // while a running program gets the illegal name error and no dialog.
    const Case cases[] = {
        {false, platform::buttonOk, "gdp2", "GDP", 0, "GDP2"},
        {false, platform::buttonCancel, "", "GNP", errSilent, "GDP2"},
        {true, 0, "", "M1", errIllegalDatabaseName, "GDP2"},
    };
    for (const Case &c : cases) {
        programState().programRunning = c.program;
        // Armed anew for each row, just ahead of the drop it is meant for.
        refuse(c.name);
        const std::size_t before = driver.dialogs().runs().size();
        if (c.button != 0)
            driver.scriptDialog("BadDBObjName").set(340, c.typed).press(c.button);
        const std::vector<vstring> dropped = {vstring(c.name)};
        EXPECT_EQ(other->dropRecords(database, dropped), c.error == 0) << c.name;
        EXPECT_EQ(errorCode(), c.error) << c.name;
        clearError();
        // Counts the dialogs actually run, so a dialog opened while a program runs would be
        // noticed.
        EXPECT_EQ(driver.dialogs().runs().size(), before + (c.button != 0 ? 1 : 0)) << c.name;
        EXPECT_EQ(shell(path("other.zdb"), "SELECT name FROM records ORDER BY name;"), c.records)
            << c.name;
    }
    programState().programRunning = false;
    // Must come before library goes out of scope.
    platform::installDatabaseLibrary(nullptr);
    // The copy under its new name joins OTHER's list.
    const std::vector<std::string> listed = names(*other);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "GDP2"), listed.end());
}

} // namespace
} // namespace zolvin
