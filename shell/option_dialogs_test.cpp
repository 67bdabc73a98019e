// option_dialogs_test.cpp: the Options menu's dialogs and switches: the settings keys each
// writes, the windows they change, and the file locations' checks.
#include "shell/option_dialogs.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/settings/fonts.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/user_folders.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/base_window.h"
#include "shell/nob_window.h"
#include "shell/object_window_commands.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Script = std::function<void(platform::DialogScript &)>;

// The fixture works the Options menu in a started application and scripts the answers to dialogs,
// questions and font choosers in advance. The tests read results back from the stored keys and the
// registry file, and for some settings also from the values in use, so a dialog that updated just
// one side would fail.
class OptionDialogsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installLayerServices();
        start();
        // Dialogs are switched on after start(), so the scripted runs of the tests can open them.
        dialogState().dialogsAvailable = true;
        // Questions put before this point are dropped, so asked() reports just those the test
        // itself causes.
        platform::scriptedQuestions().clearAsked();
        fonts().clear();
    }
    void TearDown() override
    {
        // Font answers a test queued but did not use are dropped here, so they cannot answer a
        // chooser of the next test.
        fonts().clear();
        openWorkfiles().removeAll();
        ShellTest::TearDown();
    }
    static platform::ScriptedFontDialogs &fonts()
    {
        // The cast is to a reference, so it throws std::bad_cast if the service in place is not
        // the scripted one, instead of handing out a null.
        return dynamic_cast<platform::ScriptedFontDialogs &>(platform::fontDialogService());
    }
    // The menu command with the dialog of the template worked by the steps, then OK unless the
    // steps ended it.
    void runMenu(int id, const char *templateName, const Script &steps, bool ok = true)
    {
        // The script has to stand before the command runs, because the command returns only when
        // its dialog has ended. Button 1 is OK and 2 is Cancel.
        platform::DialogScript &script = driver.scriptDialog(templateName);
        steps(script);
        script.press(ok ? 1 : 2);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run and may fail too.
        ASSERT_TRUE(runObjectWindowCommand(id));
    }
    static std::string key(SettingsKey key, SettingsSection section = SettingsSection::options)
    {
        // The text comes from the settings store and not from the fields of zolvinIni(), so it
        // shows what was written. A warning key that no dialog has stored yet reads "none".
        return zolvinIni().readVstring(section, key).toStdString();
    }
    static std::vector<std::string> asked(const char *templateName)
    {
        std::vector<std::string> texts;
        // The order of asking is kept, so front() of the result is the first question of that
        // template.
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName == templateName)
                texts.push_back(question.text);
        return texts;
    }
    static std::string registryValue(const char *name)
    {
        // The default "(none)" tells a value that was never written from one written as empty
        // text.
        return platform::readProfileString(platform::settingsFolder() + "/registry.ini", "Zolvin",
                                           name, "(none)");
    }
};

// ---- Window and font options -----------------------------------------------------------------

TEST_F(OptionDialogsTest, WindowOptionsWriteTheirKeysAndTheBarsFollowOnlyAChange)
{
    // Two series give two windows with button bars, so the test can show that the setting reaches
    // each open window and not just one.
    ASSERT_TRUE(executeCommandText(vstring("create macro a 1990 1995")));
    ASSERT_TRUE(executeCommandText(vstring("series x = 1")));
    ASSERT_TRUE(executeCommandText(vstring("series y = 1")));
    workfile *wf = currentWorkfile();
    TNOBWindow *x =
        openObjectWindow(*dynamic_cast<nobject *>(wf->findObject(vstring("X"), 0, false)));
    TNOBWindow *y =
        openObjectWindow(*dynamic_cast<nobject *>(wf->findObject(vstring("Y"), 0, false)));
    ASSERT_TRUE(x && y);
    // The bar has to be there at the start, or finding it gone later would prove nothing.
    ASSERT_FALSE(x->buttons().empty());

    // Each control against its key: every flag turned from its default.
    runMenu(234, "WindowOptions", [](platform::DialogScript &s) {
        for (int id = 400; id <= 405; ++id)
            s.check(id, false);
        // The boxes alternate: 406 off, 407 on, 408 off, 409 on, then two off. Their keys must
        // read 0, 1, 0, 1, 0, 0, so ids shifted by one against their keys would show.
        for (int id = 406; id <= 411; ++id)
            s.check(id, id == 407 || id == 409);
        s.check(412).check(415, false);
    });
    const std::pair<SettingsKey, const char *> written[] = {
        {SettingsKey::warnWorkfile, "0"},  {SettingsKey::warnMatrix, "0"},
        {SettingsKey::warnList, "0"},      {SettingsKey::warnGraph, "0"},
        {SettingsKey::warnEquation, "0"},  {SettingsKey::warnEdit, "0"},
        {SettingsKey::oneUnWorkfile, "0"}, {SettingsKey::oneUnMatrix, "1"},
        {SettingsKey::oneUnList, "0"},     {SettingsKey::oneUnGraph, "1"},
        {SettingsKey::oneUnEquation, "0"}, {SettingsKey::oneUnEdit, "0"},
        {SettingsKey::commandFocus, "1"},  {SettingsKey::buttonBar, "0"},
    };
    for (const auto &[settingsKey, value] : written)
        EXPECT_EQ(key(settingsKey), value) << settingsKeyName(settingsKey);
    // The fields in use must follow the keys at once, and the two command focus flags must stay
    // opposites.
    EXPECT_TRUE(zolvinIni().commandFocus && !zolvinIni().noCommandFocus);
    EXPECT_TRUE(zolvinIni().oneUntitledGraph && !zolvinIni().warnEdit);
    // Both windows were open before the dialog ran, so the change has to reach existing windows
    // and not only those opened later.
    for (TNOBWindow *window : {x, y})
        EXPECT_TRUE(window->buttons().empty());

    // Back on: every bar shows again.
    runMenu(234, "WindowOptions", [](platform::DialogScript &s) { s.check(415); });
    for (TNOBWindow *window : {x, y})
        EXPECT_FALSE(window->buttons().empty());
    // Unchanged: a window whose bar is gone keeps it gone; the active-window radio clears focus.
    y->removeButtonBar();
    runMenu(234, "WindowOptions", [](platform::DialogScript &s) { s.check(413); });
    EXPECT_TRUE(y->buttons().empty());
    EXPECT_FALSE(x->buttons().empty());
    EXPECT_EQ(key(SettingsKey::commandFocus), "0");

    // Cancel changes nothing.
    runMenu(
        234, "WindowOptions", [](platform::DialogScript &s) { s.check(400); }, false);
    // The "0" is from the first run. Had the cancelled dialog stored its ticked box 400, the key
    // would now read "1".
    EXPECT_EQ(key(SettingsKey::warnWorkfile), "0");
}

TEST_F(OptionDialogsTest, AFontChosenIsKeptWhenTheOptionsAreCancelled)
{
    // Answers are used in the order queued: this one goes to the editor font button 1420, pressed
    // first, and the bold one below to the graph font button 1423.
    fonts().queueChoice("Courier New", 115); // 11.5 points
    platform::FontDialogResult bold;
    bold.accepted = true;
    bold.faceName = "Times";
    // The size is in tenths of a point: 140 is 14 points, which the graph label key stores as
    // -1400. The editor's 115 is 11.5 points and is stored as 12.
    bold.pointTenths = 140;
    bold.weight = 700;
    bold.italic = true;
    fonts().queueAnswer(bold);
    runMenu(
        234, "WindowOptions",
        [](platform::DialogScript &s) { s.press(1420).press(1423).check(400, false); }, false);
    // The editor font in points, rounded; the graph labels' in negative hundredths.
    EXPECT_EQ(key(SettingsKey::editorHeight), "12");
    EXPECT_EQ(key(SettingsKey::editorWeight), "400");
    EXPECT_EQ(key(SettingsKey::editorItalic), "0");
    EXPECT_EQ(key(SettingsKey::editorFont), "Courier New");
    EXPECT_EQ(key(SettingsKey::graphLabelHeight), "-1400");
    EXPECT_EQ(key(SettingsKey::graphLabelWeight), "700");
    EXPECT_EQ(key(SettingsKey::graphLabelItalic), "1");
    EXPECT_EQ(key(SettingsKey::graphLabelFont), "Times");
    // The fonts in use change together with the keys, although the options dialog around the
    // chooser is cancelled.
    EXPECT_EQ(programFonts().editor.faceName.toStdString(), "Courier New");
    // The chooser started from the fonts as they were, at 96 pixels an inch: 9 points is 12
    // pixels, the graph labels' default 12 points 16.
    ASSERT_EQ(fonts().requests().size(), 2u);
    // A negative height asks for the character height in pixels: 9 points * 96 / 72 = 12, and for
    // the graph labels below 12 * 96 / 72 = 16.
    EXPECT_EQ(fonts().requests()[0].height, -12);
    EXPECT_EQ(fonts().requests()[0].faceName, "Arial");
    EXPECT_EQ(fonts().requests()[1].height, -16);
    // The dialog itself was cancelled.
    EXPECT_EQ(key(SettingsKey::warnWorkfile), "none");
    // A cancelled chooser writes nothing.
    runMenu(234, "WindowOptions", [](platform::DialogScript &s) { s.press(1421); });
    // Both queued answers are used up, so the chooser behind button 1421 ends without a choice.
    // The dialog itself ends with OK, and still the font keys keep their values.
    EXPECT_EQ(key(SettingsKey::workfileFont), "Arial");
    EXPECT_EQ(key(SettingsKey::workfileHeight), "10");
}

// ---- File locations --------------------------------------------------------------------------

TEST_F(OptionDialogsTest, FileLocationsKeepTheCaseTypedAndRefuseMissingFolders)
{
    // The folder names mix upper and lower case, so a path folded to one case on its way into the
    // settings would no longer compare equal.
    const std::string dir = std::string(std::getenv("HOME")) + "/Work";
    std::filesystem::create_directories(dir + "/Data");
    std::filesystem::create_directories(dir + "/Temp");
    // The two settings folders are noted before any change. Later checks use them to show that the
    // folders in use stay, and that an unchanged one is still written to the registry.
    const std::string iniBefore = zolvinIni().iniPath.toStdString();
    const std::string dbBefore = zolvinIni().dbIniPath.toStdString();
    // The folders shown unchanged exist, as they do for a user.
    for (const vstring &folder : {zolvinIni().iniPath, zolvinIni().dbIniPath, zolvinIni().tempPath,
                                  zolvinIni().currentFolder})
        std::filesystem::create_directories(folder.toStdString());

    // A trailing separator goes, the case stays; the temporary folder changes at once.
    runMenu(233, "Paths", [&](platform::DialogScript &s) {
        // The data path ends in a separator and a blank, and both must go. The temporary path has
        // just the separator.
        s.type(2804, dir + "/Data/ ").type(2800, dir + "/Temp/");
    });
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(asked("ErrorBox").empty()) << asked("ErrorBox").front();
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), dir + "/Data");
    EXPECT_EQ(key(SettingsKey::path, SettingsSection::position), dir + "/Data");
    EXPECT_EQ(zolvinIni().tempPath.toStdString(), dir + "/Temp");
    EXPECT_EQ(registryValue("TempPath"), dir + "/Temp");
    // Neither settings folder changed: no values, no notice.
    EXPECT_EQ(registryValue("IniPath"), "(none)");
    EXPECT_TRUE(asked("Exclamation").empty());

    // "/" keeps its separator.
    runMenu(233, "Paths", [](platform::DialogScript &s) { s.type(2804, "/"); });
    // Cutting the trailing separator here would leave an empty path instead of the root folder.
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), "/");

    // A folder in another case than the one on disk does not exist: shown, then the dialog
    // again with the texts as the user left them; Cancel there stores nothing.
    std::string shownAgain;
    // Two scripts are queued for one command: the first presses OK and is refused, the second
    // serves the dialog that opens again. runMenu() queues just one, so it cannot play this case.
    driver.scriptDialog("Paths").type(2804, dir + "/data").type(2801, dir + "/Other").press(1);
    driver.scriptDialog("Paths")
        .then([&shownAgain](platform::Dialog &dialog) {
            // The texts are read while the second dialog is open, before it is cancelled, and
            // joined by "|" so that one comparison covers both fields.
            shownAgain = dialog.control(2804)->caption() + "|" + dialog.control(2801)->caption();
        })
        .press(2);
    ASSERT_TRUE(runObjectWindowCommand(233));
    const std::vector<std::string> errors = asked("ErrorBox");
    // The folder "Other" was not created either, yet there is a single error, about the data path:
    // the check stops at the first missing folder.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(dir + "/data"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("does not exist"), std::string::npos) << errors[0];
    EXPECT_EQ(shownAgain, dir + "/data|" + dir + "/Other");
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), "/");
    // Once shown, the error must not stay pending, or it would disturb the next command.
    EXPECT_FALSE(errorPending());

    // Only the settings folder: both values written, one notice, the folders in use unchanged.
    platform::scriptedQuestions().clearAsked();
    runMenu(233, "Paths", [&](platform::DialogScript &s) { s.type(2801, dir + "/Data"); });
    EXPECT_EQ(registryValue("IniPath"), dir + "/Data");
    // The two registry values are written as a pair: the database folder was not touched, so its
    // value is the one in use.
    EXPECT_EQ(registryValue("DBIniPath"), dbBefore);
    EXPECT_EQ(asked("Exclamation").size(), 1u);
    EXPECT_EQ(zolvinIni().iniPath.toStdString(), iniBefore);
    // The new folder waits in pendingFolders() until the next start, while zolvinIni() above still
    // names the old one.
    EXPECT_EQ(pendingFolders().iniPath, dir + "/Data");
    // The same again changes nothing more.
    platform::scriptedQuestions().clearAsked();
    // OK on untouched fields while a change is already pending must not count as a further change,
    // so no second notice appears.
    runMenu(233, "Paths", [](platform::DialogScript &) {});
    EXPECT_TRUE(asked("Exclamation").empty());
}

// ---- The other dialogs and switches ----------------------------------------------------------

TEST_F(OptionDialogsTest, EachDialogWritesItsKeys)
{
    // One row of the table: the command, the dialog it opens, the steps to play there and the keys
    // expected afterwards. A switch opens no dialog, so its steps are null and must not be called.
    struct Case {
        const char *name;
        int id;
        const char *templateName; // "" for a switch
        Script steps;
        std::vector<std::pair<SettingsKey, const char *>> keys;
    };
    // The rows share one application and their order counts: "NA" and "abc" leave the convergence
    // at the 1e-24 stored by the row before. Ids 862 and 863 occur in two dialogs, so the template
    // name decides which box is meant.
    const Case cases[] = {
        {"spreadsheet: columns, no labels, editing",
         269,
         "TableDefaults",
         [](auto &s) { s.check(696).check(691, false).check(692); },
         {{SettingsKey::seriesTable, "14"},
          {SettingsKey::groupTable, "1"},
          {SettingsKey::denseTable, "0"}}},
        {"spreadsheet: within sample, groups transposed and edited, frozen tables edited",
         269,
         "TableDefaults",
         [](auto &s) {
             // The series choices are all the reverse of the row before, taking the stored value
             // from 14 to 1, so nothing of the old value may survive.
             s.check(690)
                 .check(691)
                 .check(692, false)
                 .check(693, false)
                 .check(698)
                 .check(694)
                 .check(695);
         },
         {{SettingsKey::seriesTable, "1"},
          {SettingsKey::groupTable, "10"},
          {SettingsKey::denseTable, "2"}}},
        {"estimation: 0 iterations, convergence 1",
         268,
         "DefaultEqOptions",
         [](auto &s) { s.type(613, "0").type(614, "1").check(619).check(617).check(1714); },
         {{SettingsKey::maxIterations, "1"},
          {SettingsKey::convergence, "0.2"},
          {SettingsKey::estimationOptions, "7"}}},
        {"estimation: 1 iteration, a tiny convergence",
         268,
         "DefaultEqOptions",
         [](auto &s) {
             // The tolerance is raised to the lower limit, 1e-30 to 1e-24, where the row before
             // was cut from 1 to 0.2. Its 0 iterations became 1, and the 1 typed here is kept.
             s.type(613, "1").type(614, "1e-30").check(619, false).check(618).check(1714, false);
         },
         {{SettingsKey::maxIterations, "1"},
          {SettingsKey::convergence, "1e-24"},
          {SettingsKey::estimationOptions, "0"}}},
        {"estimation: 2 iterations, NA",
         268,
         "DefaultEqOptions",
         [](auto &s) { s.type(613, "2").type(614, "NA"); },
         {{SettingsKey::maxIterations, "2"}, {SettingsKey::convergence, "1e-24"}}},
        {"estimation: text that is no number",
         268,
         "DefaultEqOptions",
         [](auto &s) { s.type(613, "250").type(614, "abc"); },
         {{SettingsKey::maxIterations, "250"}, {SettingsKey::convergence, "1e-24"}}},
        {"backups: databases only",
         265,
         "BackupOptions",
         [](auto &s) { s.check(862, false).check(866, false); },
         {{SettingsKey::backupWorkfile, "0"},
          {SettingsKey::backupDatabase, "1"},
          {SettingsKey::backupProgram, "0"}}},
        {"programs quiet",
         257,
         "ProgOptions",
         [](auto &s) { s.check(863); },
         {{SettingsKey::verbosePrograms, "0"}}},
        {"programs verbose",
         257,
         "ProgOptions",
         [](auto &s) { s.check(862); },
         {{SettingsKey::verbosePrograms, "1"}}},
        {"errors on the status line", 247, "", nullptr, {{SettingsKey::errorBox, "0"}}},
        {"errors in a box", 246, "", nullptr, {{SettingsKey::errorBox, "1"}}},
        {"no auto labels", 271, "", nullptr, {{SettingsKey::autoLabel, "0"}}},
        {"auto labels", 270, "", nullptr, {{SettingsKey::autoLabel, "1"}}},
        {"dates day first with frequency, sum down and constant-match sum up",
         239,
         "DateFormat",
         [](auto &s) { s.check(671).check(673).check(676).check(691); },
         {{SettingsKey::frequencyConversion, "514"},
          {SettingsKey::dateFormat, "1"},
          {SettingsKey::freqInDateFormat, "1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied for each row, so an error box found below belongs to the row named
        // in the trace.
        platform::scriptedQuestions().clearAsked();
        if (*c.templateName)
            runMenu(c.id, c.templateName, c.steps);
        else
            ASSERT_TRUE(runObjectWindowCommand(c.id));
        // A row lists only the keys it is about; values left by earlier rows stay as they are.
        for (const auto &[settingsKey, value] : c.keys)
            EXPECT_EQ(key(settingsKey), value) << settingsKeyName(settingsKey);
        EXPECT_FALSE(errorPending());
        const std::vector<std::string> errors = asked("ErrorBox");
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    // The settings in use follow the keys.
    EXPECT_EQ(zolvinIni().maxIterations, 250);
    EXPECT_DOUBLE_EQ(zolvinIni().convergenceTolerance, 1e-24);
    EXPECT_TRUE(zolvinIni().errorBox && zolvinIni().autoLabel);
    EXPECT_EQ(zolvinIni().dateFormat, 1);
    EXPECT_TRUE(zolvinIni().freqInDateFormat);
    EXPECT_EQ(zolvinIni().frequencyConversion, 514);

    // Cancel writes nothing.
    runMenu(
        269, "TableDefaults", [](auto &s) { s.check(697); }, false);
    // The "1" was stored by the second spreadsheet row, and the cancelled choice of 697 must not
    // replace it.
    EXPECT_EQ(key(SettingsKey::seriesTable), "1");
}

} // namespace
} // namespace zolvin
