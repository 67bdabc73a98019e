// db_spec_dialog_test.cpp: the database specification dialog in its modes, the database file
// dialog, Browse and Add to Registry, the registry dialog and its edits, a renamed registry
// entry followed by the open databases, the dialog steps of the open, copy and rebuild commands,
// and the login of a database that asks for a user.
#include "database/db_spec_dialog.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/database_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "database/testing/database_session.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/scripted_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "workfile/store/store_hooks.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using platform::Dialog;
using session_testing::SessionTest;

// Drives the specification, registry and login dialogs from scripts and checks what they leave
// behind. A test queues scripts by template name, and for some steps file-dialog choices and
// question answers too, before the call that opens the dialogs. The script's steps then run inside
// that call, and the checks on the record, the registry, qzDB.ini and the log of dialog runs
// follow it. The registry, the settings, the program state and the scripted queues are shared by
// the whole process, so the fixture points them at a scratch folder and clears or restores what it
// can between tests.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string editText(const Dialog &dialog, int id)
{
    const auto *field = dynamic_cast<const platform::Edit *>(dialog.control(id));
    return field ? field->text() : std::string("<none>");
}

std::vector<std::string> listItems(const Dialog &dialog, int id)
{
    const auto *list = dynamic_cast<const platform::DropDownList *>(dialog.control(id));
    return list ? list->items() : std::vector<std::string>{"<none>"};
}

// The fixture gives a test its own folder with a database session over it. Tests that need
// registry entries call registryOf first, because the commands and dialogs work on the shared
// registry instance and not on a copy.
class DatabaseSpecDialogTest : public SessionTest {
protected:
    // The base set-up runs first because the database session is built on top of it. The current
    // folder is saved before it is changed, so that TearDown can put it back.
    void SetUp() override
    {
        SessionTest::SetUp();
        databases.emplace(folder.path());
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(folder.path());
        // A file choice left in the shared queue would be taken by the first Browse Files of this
        // test.
        platform::scriptedFileDialogs().clear();
    }
    // Undoes SetUp from the inside out: the databases go while the base session still exists, and
    // the base is torn down last. The scratch folder is a member and outlives this method, so the
    // registry can still be loaded from it here.
    void TearDown() override
    {
        databases.reset();
        qzDBRegistry::instance().load(vstring(folder.path()));
        platform::scriptedFileDialogs().clear();
        zolvinIni().currentFolder = savedFolder;
        SessionTest::TearDown();
    }
    std::string path(const char *name) const { return folder.file(name); }
    static bool run(const std::string &text) { return executeCommandText(vstring(text)); }
    // A registry file of the entries (path, alias, search flag), loaded.
    void registryOf(const std::string &text)
    {
        // The file has to be written before the load that reads it. In an entry line the third
        // field is the search flag: T loads as searchFlag 1 and F as 0.
        file_testing::writeFileText(path("qzDB.ini"), text);
        qzDBRegistry::instance().load(vstring(folder.path()));
    }
    // Returns the aliases in registry order as plain strings, so a test checks position as well as
    // presence, and the result does not change when the registry is edited later.
    static std::vector<std::string> aliases()
    {
        std::vector<std::string> made;
        for (const auto &entry : qzDBRegistry::instance().entries())
            made.push_back(entry->alias.toStdString());
        return made;
    }
    // The text of the last question or message shown.
    static std::string lastShown()
    {
        // The list may be empty when nothing has been shown, and back() on an empty vector is
        // undefined, so that case gives an empty string and the caller's comparison fails
        // normally.
        const auto &asked = platform::scriptedQuestions().asked();
        return asked.empty() ? std::string() : asked.back().text;
    }
    // Gives the dialog runs as "template:result" in the order they were logged. A result may be a
    // control id and not a button: "NewDBFile:1177" is a specification dialog that ended with
    // specFormatCombo to be reopened. The log grows through a test, so a check covers the earlier
    // calls as well.
    std::vector<std::string> runsOf()
    {
        std::vector<std::string> made;
        for (const auto &run : driver.dialogs().runs())
            made.push_back(run.templateName + ":" + std::to_string(run.result));
        return made;
    }

    // Declared before the database session on purpose: members are destroyed in reverse order, so
    // the folder is removed after the session that uses it.
    platform::ScratchFolder folder;
    // Optional so that it can be built after the base SetUp and destroyed before the base
    // TearDown, which a plain member could not do.
    std::optional<database_testing::DatabaseSession> databases;
    vstring savedFolder;
};

TEST_F(DatabaseSpecDialogTest, RecordsCarryTheEntrysFieldsBothWays)
{
    DBSpec entry;
    entry.alias = "MACRO";
    entry.path = "/Data/Macro.zdb";
    entry.server = "host";
    entry.user = "ann";
    entry.password = "pw";
    entry.format = 2;
    entry.searchFlag = 1;
    // Set to a value that differs from the expected result, which proves that the flag is dropped
    // on the way through the record.
    entry.temporaryFlag = 1;
    DBSpecRecord record;
    DBSpec::toRecord(entry, record);
    // The entry sets neither a connection nor a link type, so these two are the values toRecord
    // fills in by itself.
    EXPECT_EQ(record.connection, "Default");
    EXPECT_EQ(record.linkType, -1);
    DBSpec back;
    DBSpec::fromRecord(record, back);
    // The text form compares many fields at once; the password and the temporary flag are then
    // checked on their own.
    EXPECT_EQ(DBSpec::toText(back), DBSpec::toText(entry));
    EXPECT_EQ(back.password, "pw");
    EXPECT_EQ(back.temporaryFlag, 0);
    // Texts longer than their fields are cut to them.
    entry.alias = "ABCDEFGHIJKLMNOPQRSTU";
    // The alias has 21 letters and the record keeps the first 15, A to O.
    DBSpec::toRecord(entry, record);
    EXPECT_EQ(record.alias, "ABCDEFGHIJKLMNO");
}

TEST_F(DatabaseSpecDialogTest, ModesChooseTemplateCaptionAndFormats)
{
    const std::vector<std::string> all = {"ZDB", "DAT", "LINK", "SERVER", "BANK", "NETWORK",
                                          "TSD", "IN7", "RAT",  "TRL",    "TSP",  "DDS"};
    std::vector<std::string> creatable = all;
    // Index 1 is "DAT", which can be opened and registered but not chosen for a new database or a
    // copy, so those two modes list 11 formats instead of 12.
    creatable.erase(creatable.begin() + 1);
    struct Case {
        int mode;
        const char *templateName;
        const char *caption;
        std::vector<std::string> formats;
    };
    const Case cases[] = {
        {specOpenMode, "NewDBFile", "Open Database", all},
        {specNewMode, "NewDBFile", "New Database", creatable},
        {specCopyMode, "NewDBFile", "Copy Destination", creatable},
        {specRegistryMode, "qzdbRegEntry", "Database Registry Entry", all},
    };
    for (const Case &c : cases) {
        std::string caption;
        std::vector<std::string> formats;
        // Starts as true so that the check for false can pass only if the script really ran and
        // read the control.
        bool serverEnabled = true;
        driver.scriptDialog(c.templateName).then([&](Dialog &dialog) {
            caption = dialog.caption();
            formats = listItems(dialog, specFormatCombo);
            serverEnabled = dialog.control(specServerEdit)->isEnabled();
        });
        DBSpecRecord record;
        // The script looks at the dialog but presses no button, and a dialog whose script has run
        // out ends as Cancel.
        EXPECT_EQ(editDatabaseSpec(record, c.mode), platform::buttonCancel);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(formats, c.formats) << c.mode;
        EXPECT_FALSE(serverEnabled);
    }
    // A format the list leaves out selects the first entry, format 1.
    DBSpecRecord record;
    // Format 3 is the "DAT" entry that the new mode leaves out, so the type list has no line to
    // select for it.
    record.format = 3;
    record.path = "/d/h.dat";
    driver.scriptDialog("NewDBFile").press(platform::buttonOk);
    EXPECT_EQ(editDatabaseSpec(record, specNewMode), platform::buttonOk);
    EXPECT_EQ(record.format, 1);
    // Asked directly without a dialog: outside the registry mode the format's kind alone picks the
    // template, server for 10 and link for 15.
    EXPECT_EQ(DBSpecDialog::templateFor(specOpenMode, 10), "NewDBServer");
    EXPECT_EQ(DBSpecDialog::templateFor(specOpenMode, 15), "NewLink");
}

TEST_F(DatabaseSpecDialogTest, RegistryEntryForANewPathProposesAShortAlias)
{
    const std::string macro = path("Macro.zdb");
    std::string shown;
    // The alias is read before OK is pressed, which shows that the proposal is already in the
    // field when the dialog opens and is not added on closing.
    driver.scriptDialog("qzdbRegEntry").then([&](Dialog &dialog) {
        shown = editText(dialog, specAliasEdit);
        (void)dialog.pressButton(platform::buttonOk);
    });
    DBSpecRecord record;
    // Zero means no format has been chosen yet, which leaves it to be worked out from the ".zdb"
    // ending.
    record.format = 0;
    record.path = macro;
    EXPECT_EQ(editDatabaseSpec(record, specRegistryMode), platform::buttonOk);
    // The proposal is the first four letters of the file name in capitals: "Macro.zdb" gives
    // "MACR".
    EXPECT_EQ(shown, "MACR");
    EXPECT_EQ(record.alias, "MACR");
    EXPECT_EQ(record.format, 1); // taken from the path
    EXPECT_EQ(record.path, macro);
}

TEST_F(DatabaseSpecDialogTest, AnotherKindOfFormatReopensOnItsTemplateKeepingTheTexts)
{
    std::string keptPath;
    std::string keptAlias;
    bool passwordEnabled = false;
    driver.scriptDialog("NewDBFile")
        .type(specPathEdit, "cache/here")
        .type(specAliasEdit, "LNK")
        .choose(specFormatCombo, 2); // LINK
    // This script is for the second dialog of the same editDatabaseSpec call. Index 2 in the type
    // list is "LINK", whose kind differs from the default file kind, so the first dialog ends and
    // the texts travel to this one in the record.
    driver.scriptDialog("NewLink").then([&](Dialog &dialog) {
        keptPath = editText(dialog, specPathEdit);
        keptAlias = editText(dialog, specAliasEdit);
        passwordEnabled = dialog.control(specPasswordEdit)->isEnabled();
        (void)dialog.pressButton(platform::buttonOk);
    });
    DBSpecRecord record;
    EXPECT_EQ(editDatabaseSpec(record, specOpenMode), platform::buttonOk);
    EXPECT_EQ(keptPath, "cache/here");
    EXPECT_EQ(keptAlias, "LNK");
    EXPECT_TRUE(passwordEnabled);
    EXPECT_EQ(record.format, 15);
    // The link type is set to 1 on OK for a link, while the file format further down keeps the
    // default of -1.
    EXPECT_EQ(record.linkType, 1);
    // 1177 is specFormatCombo, the result that asks for another template, and 1 is the final OK.
    // editDatabaseSpec handles the first itself and returns only the second.
    EXPECT_EQ(runsOf(), (std::vector<std::string>{"NewDBFile:1177", "NewLink:1"}));
    // A format of the same kind stays in the dialog.
    driver.dialogs().script("NewDBFile").choose(specFormatCombo, 6).press(platform::buttonOk);
    // Index 6 is "TSD", format 4, a file format like the default, so one script with both the
    // choice and OK is enough.
    DBSpecRecord other;
    EXPECT_EQ(editDatabaseSpec(other, specOpenMode), platform::buttonOk);
    EXPECT_EQ(other.format, 4);
    EXPECT_EQ(other.linkType, -1);
}

TEST_F(DatabaseSpecDialogTest, BrowseFilesTakesTheFormatFromTheFilter)
{
    struct Case {
        const char *name;
        int filter; // from 1, in the order of the database filter list
        int format;
        const char *ending;
    };
    // The filter decides unless it is a list of patterns. Filter 4 gives format 2 even for
    // "bank.tsd", while filter 1 leaves the choice to the file's own ending. A name without an
    // ending gets the one of the resulting format.
    const Case cases[] = {
        {"bank", 4, 2, "/bank.db"},        // "Fame Databases(*.db) " lists "*.*"
        {"bank.tsd", 4, 2, "/bank.tsd"},   // whatever the name
        {"Macro.zdb", 1, 1, "/Macro.zdb"}, // a list of patterns: the file's own
        {"haver", 3, 3, "/haver.dat"},     // one pattern: its extension
        {"plain", 1, 1, "/plain.zdb"},     // no format at all: a ".ZDB" file
    };
    for (const Case &c : cases) {
        // One case needs a queued file choice and two scripts. Taking a file ends the first dialog
        // so that it can be shown again with the new record, and the second script accepts it.
        platform::scriptedFileDialogs().queueAnswer({{c.name}, c.filter});
        driver.scriptDialog("NewDBFile").press(specBrowseFiles);
        driver.scriptDialog("NewDBFile").press(platform::buttonOk);
        DBSpecRecord record;
        // A user belongs to the database named before, so taking another file has to empty it. The
        // value is there to show that it goes.
        record.user = "someone";
        EXPECT_EQ(editDatabaseSpec(record, specOpenMode), platform::buttonOk) << c.name;
        EXPECT_EQ(record.format, c.format) << c.name;
        EXPECT_EQ(record.path, folder.path() + c.ending) << c.name;
        EXPECT_EQ(record.user, "") << c.name;
    }
    const auto &requests = platform::scriptedFileDialogs().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().filters.size(), 10U);
    // Filters are counted from 1 in the cases above but from 0 in this vector, so index 3 is
    // filter 4.
    EXPECT_EQ(requests.back().filters[3].pattern, "*.*");
    // Cancelled, the record stays and the dialog goes on.
    driver.scriptDialog("NewDBFile").press(specBrowseFiles).press(platform::buttonOk);
    // No file choice is queued now, which counts as a cancelled file dialog. The specification
    // dialog does not end for it, so a single script goes on to OK.
    DBSpecRecord record;
    record.path = "kept.zdb";
    EXPECT_EQ(editDatabaseSpec(record, specOpenMode), platform::buttonOk);
    EXPECT_EQ(record.path, "kept.zdb");
}

TEST_F(DatabaseSpecDialogTest, BrowseRegistrySelectKeepsThePathsCase)
{
    // The paths hold capitals so that any folding of case on the way from the file through the
    // list to the record would show.
    registryOf("Search=0\nDefDB=2\n/Data/Other.zdb,OTHER,F,1,,,\"\"\n"
               "/Data/Macro.zdb,MACRO,T,1,,,\"\"\n");
    std::vector<std::string> lines;
    // Three scripts serve one call: the first dialog opens the browser, the browser selects, and
    // the first dialog is then shown again with the entry's fields.
    driver.scriptDialog("NewDBFile").press(specBrowseRegistry);
    driver.scriptDialog("qzdbRegBrowse")
        .then([&](Dialog &dialog) { lines = listItems(dialog, registryList); })
        .choose(registryList, 1)
        .press(registrySelectButton);
    driver.scriptDialog("NewDBFile").press(platform::buttonOk);
    DBSpecRecord record;
    EXPECT_EQ(editDatabaseSpec(record, specOpenMode), platform::buttonOk);
    EXPECT_EQ(lines, (std::vector<std::string>{"OTHER = /Data/Other.zdb (ZDB)",
                                               "MACRO = /Data/Macro.zdb (ZDB) [search]"}));
    EXPECT_EQ(record.path, "/Data/Macro.zdb");
    EXPECT_EQ(record.alias, "MACRO");
    EXPECT_EQ(record.searchFlag, 1);
    // Cancel in the browser leaves the record.
    driver.scriptDialog("NewDBFile").press(specBrowseRegistry).press(platform::buttonOk);
    // No script is queued for "qzdbRegBrowse", so the browser ends as Cancel and the same
    // specification dialog continues to its OK.
    DBSpecRecord untouched;
    untouched.path = "mine.zdb";
    EXPECT_EQ(editDatabaseSpec(untouched, specOpenMode), platform::buttonOk);
    EXPECT_EQ(untouched.path, "mine.zdb");
    EXPECT_EQ(untouched.alias, "");
}

TEST_F(DatabaseSpecDialogTest, AddToRegistryAddsRefusesAndOverwrites)
{
    // The entry's alias is the one used again below to provoke the overwrite question. Its path
    // differs from the new ones, so it is clear which entry survived.
    registryOf("Search=1\nDefDB=0\n/Data/Old.zdb,MACRO,F,1,,,\"\"\n");
    // Without an alias: 1021, nothing registered.
    driver.scriptDialog("NewDBFile")
        .type(specPathEdit, path("a.zdb"))
        .press(specAddToRegistry)
        .press(platform::buttonCancel);
    DBSpecRecord record;
    (void)editDatabaseSpec(record, specOpenMode);
    EXPECT_EQ(lastShown(),
              "A Database Alias (short name) must be provided to register the database");
    EXPECT_EQ(aliases(), std::vector<std::string>{"MACRO"});
    // A new alias is added and the file written.
    driver.scriptDialog("NewDBFile")
        .type(specPathEdit, path("a.zdb"))
        .type(specAliasEdit, "first")
        .press(specAddToRegistry)
        .press(platform::buttonCancel);
    DBSpecRecord added;
    (void)editDatabaseSpec(added, specOpenMode);
    EXPECT_EQ(aliases(), (std::vector<std::string>{"MACRO", "FIRST"}));
    // The entry is appended with its alias in capitals and the flag F, as the search box was not
    // checked. The file is written at the press of the button, so the Cancel that closes the
    // dialog afterwards does not take the entry back.
    EXPECT_EQ(fileText(path("qzDB.ini")), "Search=1\nDefDB=0\n/Data/Old.zdb,MACRO,F,1,,,\"\"\n" +
                                              path("a.zdb") + ",FIRST,F,1,,,\"\"\n");
    // Over a registered alias: asked; No keeps the entry, Yes replaces it.
    for (const int answer : {platform::buttonNo, platform::buttonYes}) {
        // No has to come first: it must find the old entry untouched, and Yes then replaces it.
        // The answer is queued before the dialog runs because the question is asked inside it.
        platform::scriptedQuestions().queueAnswer(answer);
        driver.scriptDialog("NewDBFile")
            .type(specPathEdit, path("new.zdb"))
            .type(specAliasEdit, "macro")
            .check(specSearchCheck)
            .press(specAddToRegistry)
            .press(platform::buttonCancel);
        DBSpecRecord over;
        (void)editDatabaseSpec(over, specOpenMode);
        EXPECT_EQ(lastShown(), "MACRO is the Alias for a registered database.\r\n\r\nDo you want "
                               "to overwrite MACRO in the database registry?");
        // Read from the front because an overwrite keeps the entry's place in the list instead of
        // adding it at the end.
        const DBSpec &entry = *qzDBRegistry::instance().entries().front();
        EXPECT_EQ(entry.path.toStdString(),
                  answer == platform::buttonYes ? path("new.zdb") : "/Data/Old.zdb");
        EXPECT_EQ(entry.searchFlag, answer == platform::buttonYes ? 1 : 0);
    }
    EXPECT_EQ(fileText(path("qzDB.ini")), "Search=1\nDefDB=0\n" + path("new.zdb") +
                                              ",MACRO,T,1,,,\"\"\n" + path("a.zdb") +
                                              ",FIRST,F,1,,,\"\"\n");
}

TEST_F(DatabaseSpecDialogTest, ANewPasswordIsTypedAgainUntilItMatches)
{
    // Four scripts and an error box make up one call: a password, a wrong repeat, the
    // specification again with its password still in place, and a right repeat.
    driver.scriptDialog("NewLink")
        .type(specPathEdit, path("secret.zdb"))
        .type(specPasswordEdit, "abc")
        .press(platform::buttonOk);
    std::string asked;
    driver.scriptDialog("PasswordDlg")
        .then([&](Dialog &dialog) {
            const auto *shown =
                dynamic_cast<const platform::StaticText *>(dialog.control(loginCaptionStatic));
            asked = shown ? shown->text() : "";
            // The field starts empty, so OK without typing cannot confirm the password by
            // accident.
            EXPECT_EQ(editText(dialog, loginPasswordEdit), "");
        })
        .type(loginPasswordEdit, "abd")
        .press(platform::buttonOk);
    driver.scriptDialog("NewLink").press(platform::buttonOk);
    driver.scriptDialog("PasswordDlg").type(loginPasswordEdit, "abc").press(platform::buttonOk);
    DBSpecRecord record;
    record.format = 15; // a link: its local cache has a password
    EXPECT_EQ(editDatabaseSpec(record, specNewMode), platform::buttonOk);
    // The prompt names the file without its folder.
    EXPECT_EQ(asked, "Please verify the password for secret.zdb");
    EXPECT_EQ(lastShown(), "The passwords do not match. Please try again.");
    // The mismatch goes back to the specification dialog and not straight to the password prompt,
    // so the user may change the password itself.
    EXPECT_EQ(runsOf(), (std::vector<std::string>{"NewLink:1", "PasswordDlg:1", "ErrorBox:1",
                                                  "NewLink:1", "PasswordDlg:1"}));
    // Cancel in the verification cancels; opening verifies nothing.
    driver.scriptDialog("NewLink").press(platform::buttonOk);
    // No script answers the verification this time, so "PasswordDlg" ends as Cancel and the whole
    // call gives Cancel although the specification was accepted.
    EXPECT_EQ(editDatabaseSpec(record, specNewMode), platform::buttonCancel);
    driver.scriptDialog("NewLink").press(platform::buttonOk);
    // The record still has its password, and there is no script for "PasswordDlg". Had the open
    // mode asked, the result would be Cancel and not OK.
    EXPECT_EQ(editDatabaseSpec(record, specOpenMode), platform::buttonOk);
}

TEST_F(DatabaseSpecDialogTest, RegistryDialogEditsTheListAndCancelDropsEverything)
{
    const std::string original = "Search=0\nDefDB=2\n/Data/A.zdb,A,F,1,,,\"\"\n"
                                 "/Data/B.zdb,B,T,1,,,\"\"\n/Data/C.zdb,C,F,1,,,\"\"\n";
    registryOf(original);
    std::vector<std::vector<std::string>> seen;
    // Takes a copy of the list at a point inside the running dialog, because these intermediate
    // states are gone once Cancel has closed it.
    const auto look = [&](Dialog &dialog) { seen.push_back(listItems(dialog, registryList)); };
    // Scripts for the same template are used in the order they are queued, so this one answers Add
    // and the next one answers Edit.
    driver.scriptDialog("qzdbRegEntry")
        .type(specPathEdit, "/Data/New.zdb")
        .type(specAliasEdit, "NEW")
        .press(platform::buttonOk);
    driver.scriptDialog("qzdbRegEntry").type(specAliasEdit, "CC").press(platform::buttonOk);
    platform::scriptedQuestions().queueAnswer(platform::buttonYes);
    // Indexes refer to the list as it stands at that step. Index 2 is C when it is edited to CC;
    // after A is removed from index 0 the list is B, CC, NEW, so index 1 is CC, which is then
    // toggled and moved in front of B.
    driver.scriptDialog("qzdbReg")
        .press(registryMoveToTop) // on the first entry: nothing
        .then(look)
        .press(registryAddButton)
        .then(look)
        .choose(registryList, 2)
        .press(registryEditEntry)
        .then(look)
        .choose(registryList, 0)
        .press(registryRemoveButton)
        .then(look)
        .choose(registryList, 1)
        .press(registryToggleSearch)
        .then(look)
        .press(registryMoveToTop)
        .then(look)
        .press(platform::buttonCancel);
    (void)runRegistryDialog(0);
    // One row for each look: unchanged, added, edited, removed, toggled, moved. The edited and the
    // moved entry keep their other fields.
    const std::vector<std::vector<std::string>> expected = {
        {"A = /Data/A.zdb (ZDB)", "B = /Data/B.zdb (ZDB) [search]", "C = /Data/C.zdb (ZDB)"},
        {"A = /Data/A.zdb (ZDB)", "B = /Data/B.zdb (ZDB) [search]", "C = /Data/C.zdb (ZDB)",
         "NEW = /Data/New.zdb (ZDB)"},
        {"A = /Data/A.zdb (ZDB)", "B = /Data/B.zdb (ZDB) [search]", "CC = /Data/C.zdb (ZDB)",
         "NEW = /Data/New.zdb (ZDB)"},
        {"B = /Data/B.zdb (ZDB) [search]", "CC = /Data/C.zdb (ZDB)", "NEW = /Data/New.zdb (ZDB)"},
        {"B = /Data/B.zdb (ZDB) [search]", "CC = /Data/C.zdb (ZDB) [search]",
         "NEW = /Data/New.zdb (ZDB)"},
        {"CC = /Data/C.zdb (ZDB) [search]", "B = /Data/B.zdb (ZDB) [search]",
         "NEW = /Data/New.zdb (ZDB)"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(lastShown(), "Remove A = /Data/A.zdb (ZDB) from registry?");
    // Both the file and the registry in memory are checked, since the edits were made on the
    // shared registry and dropping them depends on reading the file again.
    EXPECT_EQ(fileText(path("qzDB.ini")), original);
    EXPECT_EQ(aliases(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(DatabaseSpecDialogTest, RegistryDialogOkSavesSearchSettingAndPosition)
{
    registryOf("Search=0\nDefDB=2\n/Data/A.zdb,A,F,1,,,\"\"\n/Data/B.zdb,B,F,1,,,\"\"\n");
    driver.scriptDialog("qzdbReg")
        .check(registrySearchCheck)
        .check(registryAtEndRadio)
        .choose(registryList, 1)
        .press(registryMoveToTop)
        .press(platform::buttonOk);
    // The start index 5 lies beyond the two entries and must do no harm. The answer is 0 because
    // B, chosen at index 1, was moved to the top and stays selected there.
    EXPECT_EQ(runRegistryDialog(5), 0);
    // Checking the search box gives Search=1 and the "at end" button gives DefDB=1, in place of
    // the 0 and 2 loaded above. The new order of the entries is saved with them.
    EXPECT_EQ(fileText(path("qzDB.ini")),
              "Search=1\nDefDB=1\n/Data/B.zdb,B,F,1,,,\"\"\n/Data/A.zdb,A,F,1,,,\"\"\n");
    EXPECT_EQ(qzDBRegistry::instance().searchSetting(), 1);
    EXPECT_EQ(qzDBRegistry::instance().defaultPosition(), 1);
}

TEST_F(DatabaseSpecDialogTest, ARenamedEntryRenamesTheOpenDatabaseAndTheDefault)
{
    const std::string macro = path("macro.zdb");
    registryOf("Search=0\nDefDB=2\n" + macro + ",MACRO,F,1,,,\"\"\n" + path("other.zdb") +
               ",OTHER,F,1,,,\"\"\n");
    // Set while the commands run so that they take the registered alias as it is: in a program, a
    // command that needs a dialog fails instead of showing it.
    programState().programRunning = true;
    ASSERT_TRUE(run("DBCREATE MACRO"));
    // Selecting makes the database the default, which is what lets the later check see the
    // default's alias change too.
    ASSERT_TRUE(run("DBSELECT MACRO"));
    programState().programRunning = false;
    qzDatabase *open = findOpenDatabaseByName(vstring("MACRO"));
    ASSERT_NE(open, nullptr);
    // A copy, so that changing the alias does not touch the registry. The change has to go through
    // replaceEntry, which also carries it to the open database.
    DBSpec renamed = *qzDBRegistry::instance().entries().front();
    renamed.alias = "m2";
    EXPECT_TRUE(qzDBRegistry::instance().replaceEntry(0, renamed));
    // The alias is typed as "m2" and stored in capitals. The database is the same object as
    // before, so the rename reached it without closing and reopening.
    EXPECT_EQ(open->alias(), "M2");
    EXPECT_NE(open->windowTitle().toStdString().find("M2"), std::string::npos);
    EXPECT_EQ(findOpenDatabaseByName(vstring("M2")), open);
    EXPECT_EQ(zolvinIni().defaultDatabaseEntry().alias, "M2");
    EXPECT_EQ(aliases(), (std::vector<std::string>{"M2", "OTHER"}));
    // An alias in use: 827 shown, the entry as it was.
    DBSpec clash = *qzDBRegistry::instance().entries().front();
    clash.alias = "OTHER";
    EXPECT_FALSE(qzDBRegistry::instance().replaceEntry(0, clash));
    // Position 0 means the message begins with this text; what follows it is left open.
    EXPECT_EQ(lastShown().find("An open database or registry entry is using the name"), 0U);
    // replaceEntry reports the clash itself and leaves no error pending, so a caller has only the
    // false result to act on.
    EXPECT_FALSE(errorPending());
    const DBSpec &kept = *qzDBRegistry::instance().entries().front();
    EXPECT_EQ(kept.alias, "M2");
    EXPECT_EQ(kept.path.toStdString(), macro);
    EXPECT_EQ(open->alias(), "M2");
    // The entry dialog of the open database edits its registry entry.
    driver.scriptDialog("qzdbRegEntry").type(specAliasEdit, "M3").press(platform::buttonOk);
    // Finds the registry entry from the open database's own entry instead of an index, and the new
    // alias again reaches both the registry and the database.
    EXPECT_TRUE(qzDBRegistry::instance().editEntryFor(open->entry()));
    EXPECT_EQ(aliases(), (std::vector<std::string>{"M3", "OTHER"}));
    EXPECT_EQ(open->alias(), "M3");
}

TEST_F(DatabaseSpecDialogTest, OpenCommandsAskInTheSpecificationDialog)
{
    // In a program a needed dialog is error 476.
    programState().programRunning = true;
    // The last command does name a database, but "?" asks for the dialog explicitly, so it fails
    // in a program just like those without a name.
    for (const char *command : {"DB", "DBOPEN", "DBCREATE", "DBOPEN(?) x.zdb"}) {
        EXPECT_FALSE(run(command)) << command;
        EXPECT_EQ(lastShownCommandErrorCode(), errNoDatabaseSpecified) << command;
    }
    ASSERT_TRUE(run("DBCREATE " + path("macro.zdb") + " AS MACRO"));
    // The file must exist but not be open, so that the lookup after DBOPEN proves that the command
    // opened it.
    closeAllOpenDatabases();
    programState().programRunning = false;
    // "?" shows the named database's specification.
    std::string preset;
    std::string caption;
    driver.scriptDialog("NewDBFile").then([&](Dialog &dialog) {
        preset = editText(dialog, specPathEdit);
        caption = dialog.caption();
        (void)dialog.pressButton(platform::buttonOk);
    });
    EXPECT_TRUE(run("DBOPEN(?) " + path("macro.zdb")));
    EXPECT_EQ(preset, path("macro.zdb"));
    EXPECT_EQ(caption, "Open Database");
    EXPECT_NE(findOpenDatabaseByName(vstring(path("macro.zdb"))), nullptr);
    // No name: asked; Cancel ends the command without an error.
    driver.scriptDialog("NewDBFile").press(platform::buttonCancel);
    EXPECT_TRUE(run("DB"));
    // Confirms the starting point of the next step, which needs a name that does not exist yet.
    EXPECT_FALSE(fs::exists(path("new.zdb")));
    // A missing database typed is shown once as a new one, then made.
    driver.scriptDialog("NewDBFile").then([&](Dialog &dialog) {
        preset = editText(dialog, specPathEdit);
        caption = dialog.caption();
        (void)dialog.pressButton(platform::buttonOk);
    });
    // The run log already holds the dialogs shown earlier in this test, so the count is compared
    // with its value just before the command.
    const std::size_t before = driver.dialogs().runs().size();
    EXPECT_TRUE(run("DB " + path("new.zdb")));
    EXPECT_EQ(driver.dialogs().runs().size(), before + 1);
    EXPECT_EQ(caption, "New Database");
    EXPECT_EQ(preset, path("new.zdb"));
    EXPECT_TRUE(fs::exists(path("new.zdb")));
    // A missing one to open: 801 shown and the dialog again, where Cancel ends it.
    driver.scriptDialog("NewDBFile").press(platform::buttonCancel);
    // True here means that the command ended without a failure, not that a database was opened:
    // the error was shown already and Cancel closed the dialog that followed.
    EXPECT_TRUE(run("DBOPEN " + path("none.zdb")));
    EXPECT_EQ(lastShown().find("Database not found:"), 0U);
    EXPECT_FALSE(fs::exists(path("none.zdb")));
}

TEST_F(DatabaseSpecDialogTest, CopyAndRebuildAskForTheirDestination)
{
    programState().programRunning = true;
    ASSERT_TRUE(run("DBCREATE " + path("macro.zdb") + " AS MACRO"));
    EXPECT_FALSE(run("DBCOPY MACRO"));
    // The copy has a source but no destination, and within a program it cannot ask for one.
    EXPECT_EQ(lastShownCommandErrorCode(), errNoDatabaseSpecified);
    programState().programRunning = false;
    std::string caption;
    driver.scriptDialog("NewDBFile")
        .then([&](Dialog &dialog) { caption = dialog.caption(); })
        .type(specPathEdit, path("copy.zdb"))
        .press(platform::buttonOk);
    EXPECT_TRUE(run("DBCOPY MACRO"));
    EXPECT_EQ(caption, "Copy Destination");
    EXPECT_TRUE(fs::exists(path("copy.zdb")));
    driver.scriptDialog("NewDBFile")
        .then([&](Dialog &dialog) { caption = dialog.caption(); })
        .type(specPathEdit, path("rebuilt.zdb"))
        .press(platform::buttonOk);
    EXPECT_TRUE(run("DBREBUILD MACRO"));
    // A rebuild asks in the mode for a new database, so its caption differs from that of the copy
    // above.
    EXPECT_EQ(caption, "New Database");
    EXPECT_TRUE(fs::exists(path("rebuilt.zdb")));
    // Cancelled, nothing is copied.
    driver.scriptDialog("NewDBFile").press(platform::buttonCancel);
    // As with the open commands, cancelling counts as a normal end and the command still returns
    // true.
    EXPECT_TRUE(run("DBCOPY MACRO"));
}

TEST_F(DatabaseSpecDialogTest, ALoginAskedByTheLibraryIsAnsweredInItsDialog)
{
    programState().programRunning = true;
    ASSERT_TRUE(run("DBCREATE " + path("macro.zdb") + " AS MACRO"));
    // Closed before another library is installed, so that no open database is left over from the
    // previous one.
    closeAllOpenDatabases();
    programState().programRunning = false;
    platform::ScriptedDatabaseLibrary library;
    library.acceptPasswords = true;
    platform::installDatabaseLibrary(&library);
    DBSpec entry;
    entry.alias = "MACRO";
    entry.path = vstring(path("macro.zdb"));
    // This user is what the login dialog shows at first and what stays in use when the user is not
    // changed there.
    entry.user = "old";
    struct Case {
        int refusal;
        const char *templateName;
        int answer;
        const char *user;
    };
    // The same script types "ann" in all three cases. "PasswordDlg" has no user field to take it,
    // so "old" is sent to the library. The second case also shows that the "ann" typed in the
    // first was not written back to the entry.
    const Case cases[] = {
        {platform::dbErrorLoginNeeded, "UserIDDlg", platform::buttonOk, "ann"},
        {platform::dbErrorPasswordNeeded, "PasswordDlg", platform::buttonOk, "old"},
        {platform::dbErrorLoginNeeded, "UserIDDlg", platform::buttonCancel, "old"},
    };
    for (const Case &c : cases) {
        // Refuses one open call, so the open repeated with the login can succeed within the same
        // openDatabase.
        library.failNext("open_database_ex", {c.refusal, "login needed", false});
        std::string caption;
        std::string shownUser;
        driver.scriptDialog(c.templateName)
            .then([&](Dialog &dialog) {
                const auto *shown =
                    dynamic_cast<const platform::StaticText *>(dialog.control(loginCaptionStatic));
                caption = shown ? shown->text() : "";
                shownUser = editText(dialog, loginUserEdit);
            })
            .type(loginPasswordEdit, "pw")
            .type(loginUserEdit, "ann")
            .press(c.answer);
        DBIOSpecification stream;
        stream.assignSpec(entry, -1);
        const int handle = stream.openDatabase(false);
        EXPECT_EQ(caption, "Database: " + path("macro.zdb")) << c.templateName;
        if (c.answer == platform::buttonOk) {
            EXPECT_GE(handle, 0) << c.templateName;
            EXPECT_EQ(library.lastUser, c.user) << c.templateName;
            EXPECT_EQ(library.lastPassword, "pw") << c.templateName;
            EXPECT_EQ(shownUser, c.refusal == platform::dbErrorLoginNeeded ? "old" : "<none>");
        } else {
            // Cancel gives a negative handle and leaves errSilent set. It has to be cleared here,
            // or it would remain pending after this case.
            EXPECT_LT(handle, 0);
            EXPECT_EQ(errorCode(), errSilent);
            clearError();
        }
        stream.close();
    }
    // The library is a local object, so it is uninstalled before the test returns; otherwise the
    // installed pointer would outlive it and TearDown could use it.
    platform::installDatabaseLibrary(nullptr);
}

} // namespace
} // namespace zolvin
