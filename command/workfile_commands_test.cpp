// workfile_commands_test.cpp: CREATE, WF, LOAD, OPEN, SAVE, RANGE, EXPAND and SORT through the
// command interpreter, on real workfiles and files in a folder of their own.
#include "command/workfile_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/database_open.h"
#include "command/group_commands.h"
#include "command/program/run_command.h"
#include "command/testing/installed_services.h"
#include "command/workfile_window.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/program_run.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

vstring workingFolder()
{
    return zolvinIni().currentFolder;
}

// The workfile commands installed over real workfiles and series; files go
// to a fresh folder that is the default directory. Dialogs can be shown
// unless a test says otherwise; questions and error boxes are scripted.
class WorkfileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetCommandState();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installWorkfileCommands();
        installGroupCommands();
        folder = fs::temp_directory_path() /
                 ("zolvin-wfcmd-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        // The recent files are written to a settings folder of the test's own.
        fs::create_directories(folder / "config");
        zolvinIni().iniPath = vstring(std::string_view((folder / "config").string()));
        storeHooks().defaultDirectory = workingFolder;
    }
    void TearDown() override
    {
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        setCommandInContextRunner(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        zolvinIni().iniPath = vstring();
        zolvinIni().recentFiles = {};
        command_testing::uninstallWorkfileAndExpressionServices();
        resetCommandState();
        fs::remove_all(folder);
    }
    static void resetCommandState()
    {
        clearError();
        programState() = ProgramState{};
        dialogState() = DialogState{};
        platform::scriptedQuestions().clearAsked();
        installArgumentPrompt(nullptr);
    }

    // Runs a command; true when it ran without an error.
    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // The text of the last message or question shown, without the carriage
    // returns that wrap long words in message boxes; empty when none.
    static std::string lastShown()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        std::string text = asked.empty() ? std::string() : asked.back().text;
        std::erase(text, '\r');
        return text;
    }
    static std::size_t shownCount() { return platform::scriptedQuestions().asked().size(); }

    // A named series of the current workfile holding the values.
    static series *makeSeries(const char *name, const std::vector<double> &values)
    {
        auto *made = new series(vstring(name), true, true);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            made->storage()[obs] = values[obs];
        return made;
    }
    static series *findSeries(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static std::vector<double> valuesOf(const series *s)
    {
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    static std::string rangeText()
    {
        const workfile &wf = *currentWorkfile();
        return wf.dates()->obsToText(0, 0, 0, 0).toStdString() + " " +
               wf.dates()->obsToText(wf.obsCount() - 1, 0, 0, 0).toStdString();
    }
    static std::string sampleText()
    {
        return currentWorkfile()->currentSample()->text().toStdString();
    }
    std::string inFolder(const char *name) const { return (folder / name).string(); }
    // The number of workfile files in the folder.
    int workfileFileCount() const
    {
        int count = 0;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            count += entry.path().extension() == ".zf1" ? 1 : 0;
        return count;
    }

    fs::path folder;
    vstring savedFolder;
};

TEST_F(WorkfileCommands, CreateFormsMakeTheirRanges)
{
    struct Case {
        const char *text;
        int frequency;
        int observations;
        const char *range;
        const char *name;
    };
    const Case cases[] = {
        {"CREATE Q 1990:1 2000:4", freqQuarterly, 44, "1990:1 2000:4", "UNTITLED"}, // 11 years
        {"CREATE MYWF Q 1990:1 2000:4", freqQuarterly, 44, "1990:1 2000:4", "MYWF"},
        {"CREATE U 50", freqUndated, 50, "1 50", "UNTITLED"},
        {"create a 1990 2000", freqAnnual, 11, "1990 2000", "UNTITLED"},
        {"CREATE S 1990 1999", freqSemiannual, 20, "1990:1 1999:2", "UNTITLED"},
        {"CREATE M 1990:1 1990:12", freqMonthly, 12, "1990:01 1990:12", "UNTITLED"},
        // 1990-01-01 was a Monday: five weekdays, seven days.
        {"CREATE D 1/1/1990 1/7/1990", freqFiveDay, 5, "1/01/1990 1/05/1990", "UNTITLED"},
        {"CREATE 7 1/1/1990 1/7/1990", freqSevenDay, 7, "1/01/1990 1/07/1990", "UNTITLED"},
        // Two letters alone are a letter and a count, not a name.
        {"CREATE U 7", freqUndated, 7, "1 7", "UNTITLED"},
        {"CREATE A Q 1990:1 1990:4", freqQuarterly, 4, "1990:1 1990:4", "A"},
    };
    int open = 0;
    for (const Case &c : cases) {
        ASSERT_TRUE(run(c.text)) << c.text << ": " << lastShown();
        EXPECT_EQ(openWorkfiles().count(), ++open) << c.text;
        const workfile &wf = *currentWorkfile();
        EXPECT_EQ(openWorkfiles().at(open - 1), &wf) << c.text;
        EXPECT_EQ(wf.frequency(), c.frequency) << c.text;
        EXPECT_EQ(wf.obsCount(), c.observations) << c.text;
        EXPECT_EQ(rangeText(), c.range) << c.text;
        EXPECT_EQ(sampleText(), c.range) << c.text;
        EXPECT_EQ(wf.nameText(), c.name) << c.text;
    }
    // A named workfile's window has the file name in the default directory.
    EXPECT_EQ(workfileWindowFileName(*openWorkfiles().at(1)).toStdString(), inFolder("MYWF.zf1"));
    EXPECT_TRUE(workfileWindowFileName(*openWorkfiles().at(0)).isEmpty());
}

TEST_F(WorkfileCommands, TheWindowHeaderShowsRangeAndSample)
{
    // The headers shown for workfiles of a title.
    const auto headers = [](const std::string &title) {
        std::vector<std::string> texts;
        for (const platform::TextWindow *window : platform::textWindows())
            if (window->kind == "WORKFILE" && window->title == title)
                texts.push_back(window->text);
        return texts;
    };
    ASSERT_TRUE(run("CREATE MYQ Q 1990:1 2000:4"));
    ASSERT_TRUE(run("SMPL 1995:1 1999:4"));
    // WF brings the window to the top: its header is shown afresh, replacing the old one.
    ASSERT_TRUE(run("WF MYQ"));
    ASSERT_TRUE(run("WF MYQ"));
    const std::vector<std::string> shown{" Range:  1990:1 2000:4\n Sample: 1995:1 1999:4\n"};
    EXPECT_EQ(headers("Workfile: MYQ"), shown);
    // Nothing is shown while a program runs.
    programState().programRunning = true;
    ASSERT_TRUE(run("SMPL @ALL"));
    ASSERT_TRUE(run("WF MYQ"));
    programState().programRunning = false;
    EXPECT_EQ(headers("Workfile: MYQ"), shown);
    // A closed workfile's header goes with it; a new workfile at the same
    // place in memory starts with a window of its own.
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("CREATE U 3"));
    EXPECT_TRUE(headers("Workfile: MYQ").empty());
    EXPECT_EQ(headers("Workfile: UNTITLED").back(), " Range:  1 3\n Sample: 1 3\n");
    EXPECT_TRUE(workfileWindowFileName(*currentWorkfile()).isEmpty());
}

TEST_F(WorkfileCommands, CreateNeedsTheDialogOnlyWhereOneCanBeShown)
{
    programState().programRunning = true;
    for (const char *text : {"CREATE A 1990", "CREATE", "CREATE MYWF 1990 2000",
                             "CREATE(?) A 1990 2000", "CREATE MYWF A 1990"}) {
        EXPECT_FALSE(run(text)) << text;
        EXPECT_EQ(lastShown().rfind("Incomplete command in batch mode", 0), 0u) << text;
    }
    // Input that is not a terminal behaves the same.
    programState().programRunning = false;
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(run("CREATE A 1990"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_EQ(openWorkfiles().count(), 0);
    EXPECT_EQ(currentWorkfile(), nullptr);

    // Interactively the range dialog asks, filled from the words.
    dialogState().dialogsAvailable = true;
    std::vector<std::string> asked;
    std::vector<std::string> answers{"A 2000 1990", "q 1990:1 1991:4"};
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        asked.push_back(std::string(templateName) + ": " + text.toStdString());
        text = vstring(std::string_view(answers[asked.size() - 1]));
        return static_cast<int>(answerOk);
    });
    ASSERT_TRUE(run("CREATE A 1990"));
    // The first answer ends before it starts: error 7 is shown and the dialog comes again.
    EXPECT_EQ(asked, (std::vector<std::string>{"Range: A 1990", "Range: A 2000 1990"}));
    EXPECT_EQ(lastShown(), "Range error in SMPL");
    EXPECT_EQ(currentWorkfile()->frequency(), freqQuarterly);
    EXPECT_EQ(rangeText(), "1990:1 1991:4");
    EXPECT_EQ(openWorkfiles().count(), 1);

    // Cancel makes nothing and shows nothing (error 999).
    installArgumentPrompt(
        [](const char *, int, vstring &) { return static_cast<int>(answerCancel); });
    const std::size_t shownBefore = shownCount();
    EXPECT_FALSE(run("CREATE(?) U 10"));
    EXPECT_EQ(shownCount(), shownBefore);
    EXPECT_EQ(openWorkfiles().count(), 1);
}

TEST_F(WorkfileCommands, CreateFailuresLeaveThePreviousWorkfileCurrent)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE FIRST A 1990 2000"));
    workfile *first = currentWorkfile();
    // 4,000,001 observations are one too many; an end before the start is error 7.
    EXPECT_FALSE(run("CREATE U 4000001"));
    EXPECT_EQ(lastShown(), "Too many observations");
    EXPECT_FALSE(run("CREATE A 2000 1990"));
    EXPECT_EQ(lastShown(), "Range error in SMPL");
    EXPECT_FALSE(run("CREATE Q 1990:5 1991:1"));
    EXPECT_EQ(lastShown().rfind("Illegal date", 0), 0u);
    EXPECT_EQ(currentWorkfile(), first);
    EXPECT_EQ(openWorkfiles().count(), 1);
    // The limit itself is fine.
    ASSERT_TRUE(run("CREATE U 4000000"));
    EXPECT_EQ(currentWorkfile()->obsCount(), 4000000);

    // 31 workfiles may be open; the 32nd is refused.
    while (openWorkfiles().count() < maxOpenWorkfiles)
        ASSERT_TRUE(run("CREATE U 5"));
    workfile *last = currentWorkfile();
    EXPECT_FALSE(run("CREATE U 5"));
    EXPECT_EQ(lastShown(), "Maximum number of Workfiles are already open");
    EXPECT_EQ(openWorkfiles().count(), maxOpenWorkfiles);
    EXPECT_EQ(currentWorkfile(), last);
}

TEST_F(WorkfileCommands, AWorkfileNameMustBeAnObjectName)
{
    // The name becomes the file name: ".." would put the file beside the
    // folder (the folder's own name + ".zf1"), "a/b" into another folder.
    const char *commands[] = {
        "CREATE .. A 1990 2000",
        "CREATE . A 1990 2000",
        "CREATE a/b A 1990 2000",
        "CREATE ../up A 1990 2000",
        "CREATE \"my wf\" U 5",
        "CREATE 1ABC U 5",
        "CREATE ABCDEFGHIJKLMNOPQRSTUVWXY U 5", // 25 characters
        "WF .. A 1990 2000",
    };
    for (const char *text : commands) {
        dialogState().dialogsAvailable = false;
        clearError();
        EXPECT_FALSE(run(text)) << text;
        EXPECT_NE(lastShown().find("is an illegal or reserved name"), std::string::npos)
            << text << ": " << lastShown();
        EXPECT_EQ(openWorkfiles().count(), 0) << text;
        EXPECT_EQ(currentWorkfile(), nullptr) << text;
        // Not even interactively: the dialog cannot mend the name.
        dialogState().dialogsAvailable = true;
        const std::size_t shownBefore = shownCount();
        EXPECT_FALSE(executeCommandText(vstring(text))) << text;
        EXPECT_EQ(shownCount(), shownBefore + 1) << text; // the message, no range dialog
        EXPECT_EQ(openWorkfiles().count(), 0) << text;
    }
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(run("SAVE"));
    EXPECT_EQ(lastShown(), "No workfile exists - Use NEW or OPEN to create or load a workfile.");
    EXPECT_FALSE(fs::exists(folder.string() + ".zf1"));
    EXPECT_EQ(workfileFileCount(), 0);

    // A legal name in any letter case is the name in capitals and the file's name.
    ASSERT_TRUE(run("CREATE good_1 A 1990 2000"));
    EXPECT_EQ(currentWorkfile()->nameText(), "GOOD_1");
    ASSERT_TRUE(run("SAVE"));
    EXPECT_TRUE(fs::exists(folder / "good_1.zf1"));
}

TEST_F(WorkfileCommands, WfSwitchesToAnOpenWorkfileOrCreatesOne)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE MYWF A 1950 2000"));
    workfile *mine = currentWorkfile();
    ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
    ASSERT_TRUE(run("WF mywf"));
    EXPECT_EQ(currentWorkfile(), mine);
    EXPECT_EQ(openWorkfiles().count(), 2);
    ASSERT_TRUE(run("workfile UNTITLED"));
    EXPECT_EQ(currentWorkfile()->frequency(), freqQuarterly);

    // A name not open: CREATE runs on the same words.
    ASSERT_TRUE(run("WF OTHER A 1950 1960"));
    EXPECT_EQ(openWorkfiles().count(), 3);
    EXPECT_EQ(currentWorkfile()->nameText(), "OTHER");
    EXPECT_EQ(currentWorkfile()->obsCount(), 11);
    // A name alone that is not open needs the dialog; so does WF alone.
    EXPECT_FALSE(run("WF NOTOPEN"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_FALSE(run("WF"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_EQ(openWorkfiles().count(), 3);
    // With no workfile open, WF creates at once.
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("WF U 10"));
    EXPECT_EQ(currentWorkfile()->obsCount(), 10);
}

TEST_F(WorkfileCommands, SaveAndLoadRoundTripEveryObject)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
    makeSeries("X", {1.5, naValue, -2, 1e300, 0.1, 6, 7, 8});
    auto *s1 = new sample(-1, nullptr);
    ASSERT_TRUE(s1->rename(vstring("S1"), true, true));
    ASSERT_TRUE(s1->parse(vstring("1990:2 1990:3"), 0));
    ASSERT_TRUE(run("SMPL 1990:3 1991:2"));
    currentWorkfile()->resid()->storage()[1] = 42;

    // The name keeps its case on disk; the workfile takes the base name.
    ASSERT_TRUE(run("SAVE NewCopy")) << lastShown();
    EXPECT_TRUE(fs::exists(folder / "NewCopy.zf1"));
    EXPECT_EQ(currentWorkfile()->nameText(), "NEWCOPY");
    EXPECT_EQ(workfileWindowFileName(*currentWorkfile()).toStdString(), inFolder("NewCopy.zf1"));
    EXPECT_FALSE(currentWorkfile()->isModified());
    openWorkfiles().removeAll();

    // LOAD NEWCOPY finds NewCopy.zf1 whatever the letter case.
    ASSERT_TRUE(run("LOAD NEWCOPY")) << lastShown();
    ASSERT_EQ(openWorkfiles().count(), 1);
    const workfile &wf = *currentWorkfile();
    EXPECT_EQ(wf.nameText(), "NEWCOPY");
    EXPECT_EQ(rangeText(), "1990:1 1991:4");
    EXPECT_EQ(sampleText(), "1990:3 1991:2");
    const series *x = findSeries("X");
    ASSERT_NE(x, nullptr);
    const std::vector<double> values = valuesOf(x);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_TRUE(isNA(values[1]));
    EXPECT_EQ(values[3], 1e300);
    EXPECT_EQ(values[4], 0.1);
    auto *loadedS1 = dynamic_cast<sample *>(wf.findObject(vstring("S1"), typeSample, false));
    ASSERT_NE(loadedS1, nullptr);
    EXPECT_EQ(loadedS1->first(), 1);
    EXPECT_EQ(loadedS1->last(), 2);
    EXPECT_EQ(wf.resid()->storage()[1], 42);
    EXPECT_EQ(wf.coefs()->length(), newCoefficientCount);
    EXPECT_FALSE(wf.isModified());
    // The window and the recent files have the file as the disk spells it, so
    // that SAVE writes over the file that was read.
    EXPECT_EQ(workfileWindowFileName(wf).toStdString(), inFolder("NewCopy.zf1"));
    EXPECT_EQ(zolvinIni().recentFiles[0].toStdString(), inFolder("NewCopy.zf1"));
    ASSERT_TRUE(run("SAVE"));
    EXPECT_FALSE(fs::exists(folder / "NEWCOPY.zf1"));
    EXPECT_TRUE(fs::exists(folder / "NewCopy.zf1"));
}

TEST_F(WorkfileCommands, SaveWithOptionOneWritesSinglePrecision)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 4"));
    makeSeries("X", {0.1, 1.0 / 3.0, naValue, 4});
    ASSERT_TRUE(run("SAVE(1) single"));
    ASSERT_TRUE(run("SAVE double"));
    openWorkfiles().removeAll();

    ASSERT_TRUE(run("LOAD single"));
    std::vector<double> values = valuesOf(findSeries("X"));
    EXPECT_EQ(values[0], static_cast<double>(0.1f));
    EXPECT_EQ(values[1], static_cast<double>(1.0f / 3.0f));
    EXPECT_TRUE(isNA(values[2]));
    EXPECT_EQ(values[3], 4);
    ASSERT_TRUE(run("LOAD double.ZF1"));
    values = valuesOf(findSeries("X"));
    EXPECT_EQ(values[0], 0.1);
    EXPECT_EQ(values[1], 1.0 / 3.0);
    EXPECT_LT(fs::file_size(folder / "single.zf1"), fs::file_size(folder / "double.zf1"));
}

TEST_F(WorkfileCommands, SaveWithoutANameUsesTheWindowsFileName)
{
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(run("SAVE x"));
    EXPECT_EQ(lastShown(), "No workfile exists - Use NEW or OPEN to create or load a workfile.");
    ASSERT_TRUE(run("CREATE U 3"));
    // An untitled window needs the save dialog.
    EXPECT_FALSE(run("SAVE"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_EQ(workfileFileCount(), 0);

    // A name with its extension is written exactly as typed.
    ASSERT_TRUE(run("SAVE Mixed.ZF1"));
    EXPECT_TRUE(fs::exists(folder / "Mixed.ZF1"));
    EXPECT_EQ(workfileFileCount(), 0); // no lower-case ".zf1" beside it
    ASSERT_TRUE(run("SAVE first"));
    makeSeries("Y", {1, 2, 3});
    EXPECT_TRUE(currentWorkfile()->isModified());
    ASSERT_TRUE(run("SAVE"));
    EXPECT_FALSE(currentWorkfile()->isModified());
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("LOAD first"));
    EXPECT_NE(findSeries("Y"), nullptr);

    // Interactively the save dialog gives the name.
    ASSERT_TRUE(run("CREATE U 3"));
    dialogState().dialogsAvailable = true;
    platform::scriptedFileDialogs().queueAnswer({{"Chosen"}, 1, -1});
    ASSERT_TRUE(run("SAVE"));
    EXPECT_EQ(platform::scriptedFileDialogs().requests().back().title, "SaveAs");
    // The name keeps its case; the extension comes in lower case.
    EXPECT_TRUE(fs::exists(folder / "Chosen.zf1"));
}

TEST_F(WorkfileCommands, SaveRefusesKindsWithoutAWriterInItsOwnWords)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 3"));
    makeSeries("X", {1, 2, 3});
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"SAVE prog.prg",
         "prog.prg can not be SAVEd. SAVE writes workfiles (.ZF1, .WF or .MAC) only."},
        {"SAVE \"my data.txt\"",
         "my data.txt can not be SAVEd. SAVE writes workfiles (.ZF1, .WF or .MAC) only."},
        {"SAVE data.xls",
         "data.xls can not be SAVEd. SAVE writes workfiles (.ZF1, .WF or .MAC) only."},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(run(c.text)) << c.text;
        EXPECT_EQ(lastShown(), c.message) << c.text;
    }
    // Nothing was written and the workfile stays untitled and modified.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "config") << entry.path();
    EXPECT_TRUE(workfileWindowFileName(*currentWorkfile()).isEmpty());
    EXPECT_TRUE(currentWorkfile()->isModified());
    // A workfile name still saves.
    ASSERT_TRUE(run("SAVE test.zf1")) << lastShown();
    EXPECT_TRUE(fs::exists(folder / "test.zf1"));
}

TEST_F(WorkfileCommands, LoadReadsOnlyWorkfileFiles)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE MINE U 3"));
    workfile *mine = currentWorkfile();
    for (const char *text : {"LOAD DATA.XLS", "LOAD prog.prg"}) {
        EXPECT_FALSE(run(text)) << text;
        EXPECT_NE(lastShown().find("can not be LOADed. Use LOAD for workfiles"), std::string::npos)
            << text;
    }
    EXPECT_EQ(lastShown().rfind("prog.prg can not be LOADed", 0), 0u);
    // A file that is not there: the reader's error, the previous workfile current.
    EXPECT_FALSE(run("LOAD missing"));
    EXPECT_NE(lastShown(), "");
    EXPECT_EQ(currentWorkfile(), mine);
    EXPECT_EQ(openWorkfiles().count(), 1);
    // The failed load still heads the recent files.
    EXPECT_EQ(zolvinIni().recentFiles[0].toStdString(), inFolder("missing.zf1"));
    // Without a name the open dialog is needed.
    EXPECT_FALSE(run("LOAD"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
}

// SAVE writes the DOS and Mac forms by option or extension; LOAD and OPEN
// read them back by option or kind, and the window of a loaded DOS workfile
// saves to the same pair again.
TEST_F(WorkfileCommands, OlderFormsAreSavedAndLoadedByOptionAndKind)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
    makeSeries("X", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(run("SMPL 1990:3 1991:2"));
    ASSERT_TRUE(run("SAVE(D) old")) << lastShown();
    EXPECT_TRUE(fs::exists(folder / "old.wf"));
    EXPECT_TRUE(fs::exists(folder / "old.h"));
    ASSERT_TRUE(run("SAVE(M) old")) << lastShown();
    EXPECT_TRUE(fs::exists(folder / "old.mac"));
    // A Mac file without an extension, as the Mac itself named them.
    fs::copy_file(folder / "old.mac", folder / "datamacw");
    openWorkfiles().removeAll();

    struct Case {
        const char *text;
        const char *sample; // the DOS form keeps the sample, the Mac form has the whole range
    };
    const Case cases[] = {
        {"LOAD OLD.WF", "1990:3 1991:2"},      {"LOAD(D) old", "1990:3 1991:2"},
        {"OPEN old.wf", "1990:3 1991:2"},      {"LOAD old.mac", "1990:1 1991:4"},
        {"LOAD(M) datamacw", "1990:1 1991:4"}, {"OPEN old.mac", "1990:1 1991:4"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(run(c.text)) << c.text << ": " << lastShown();
        EXPECT_EQ(rangeText(), "1990:1 1991:4") << c.text;
        EXPECT_EQ(sampleText(), c.sample) << c.text;
        ASSERT_NE(findSeries("X"), nullptr) << c.text;
        EXPECT_EQ(valuesOf(findSeries("X")), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
        openWorkfiles().removeAll();
    }
    // A plain SAVE of a loaded DOS workfile writes the pair it came from.
    ASSERT_TRUE(run("LOAD(D) old"));
    EXPECT_EQ(workfileWindowFileName(*currentWorkfile()).toStdString(), inFolder("old.wf"));
    makeSeries("Y", {8, 7, 6, 5, 4, 3, 2, 1});
    ASSERT_TRUE(run("SAVE")) << lastShown();
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("LOAD old.wf"));
    EXPECT_NE(findSeries("Y"), nullptr);
    // A missing file is the reader's error and leaves no workfile.
    EXPECT_FALSE(run("LOAD(M) missing"));
    EXPECT_EQ(lastShown(), inFolder("missing") + " not found on disk");
    EXPECT_EQ(openWorkfiles().count(), 1);
}

// OPEN's dialog with the old Mac type chosen reads the file in the Mac form,
// a name without an extension as well as one of the native kind.
TEST_F(WorkfileCommands, OpenDialogsMacTypeReadsTheMacForm)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE Q 1990:1 1991:4"));
    makeSeries("X", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(run("SAVE(M) old")) << lastShown();
    fs::copy_file(folder / "old.mac", folder / "fromthemac");
    fs::copy_file(folder / "old.mac", folder / "named.zf1");
    openWorkfiles().removeAll();
    dialogState().dialogsAvailable = true;
    const int macEntry = 4; // OPEN's entries: workfile, database, DOS, Mac, program, text
    for (const char *name : {"fromthemac", "named.zf1"}) {
        platform::scriptedFileDialogs().queueAnswer({{(folder / name).string()}, macEntry, -1});
        ASSERT_TRUE(run("OPEN")) << name << ": " << lastShown();
        EXPECT_EQ(rangeText(), "1990:1 1991:4") << name;
        ASSERT_NE(findSeries("X"), nullptr) << name;
        EXPECT_EQ(valuesOf(findSeries("X")), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
        openWorkfiles().removeAll();
    }
}

TEST_F(WorkfileCommands, OpenLoadsWorkfileFiles)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE Keep U 5"));
    ASSERT_TRUE(run("SAVE \"with blank\""));
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("OPEN \"with blank\"")) << lastShown();
    EXPECT_EQ(currentWorkfile()->obsCount(), 5);
    EXPECT_EQ(currentWorkfile()->nameText(), "WITH BLANK");

    EXPECT_FALSE(run("OPEN missing"));
    EXPECT_EQ(lastShown(), inFolder("missing.zf1") + " not found on disk");
    {
        std::ofstream(folder / "run.prg") << "smpl @all\n";
    }
    // A program file opens as an open program (in its window, where windows exist).
    EXPECT_TRUE(run("OPEN run.prg"));
    EXPECT_NE(findOpenProgram(vstring(std::string_view(inFolder("run.prg")))), nullptr);
    closeAllOpenPrograms();
    EXPECT_FALSE(run("OPEN"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    programState().programRunning = true;
    EXPECT_FALSE(run("OPEN"));
    EXPECT_EQ(lastShown().rfind("No file name specified", 0), 0u);
}

// A file name holding quotes and blanks reaches the loader and the database
// opener whole, as a value: it is never read again as a command.
TEST_F(WorkfileCommands, OpenHandsQuotedNamesOverWhole)
{
    dialogState().dialogsAvailable = false;
    int otherCommands = 0;
    for (CommandHandlerId id : {CommandHandlerId::databaseOpen, CommandHandlerId::tic})
        installCommandHandler(id, [&](CommandInterpreter &, int) { ++otherCommands; });

    ASSERT_TRUE(run("CREATE Keep U 5"));
    ASSERT_TRUE(run("SAVE my\"work file\"")) << lastShown();
    ASSERT_TRUE(fs::exists(folder / "my\"work file\".zf1"));
    openWorkfiles().removeAll();
    ASSERT_TRUE(run("OPEN my\"work file\"")) << lastShown();
    EXPECT_EQ(currentWorkfile()->obsCount(), 5);

    // Databases are not built: the name fails with 950 and nothing else runs.
    const char *databaseName = "it\" TIC \".zdb";
    std::ofstream(folder / databaseName) << "";
    EXPECT_FALSE(run("OPEN it\" TIC \".zdb"));
    EXPECT_EQ(lastShown(), "Database is not available in this version");
    EXPECT_EQ(otherCommands, 0);

    std::vector<std::string> opened;
    installDatabaseFileOpener([&](const vstring &path) { opened.push_back(path.toStdString()); });
    EXPECT_TRUE(run("OPEN it\" TIC \".zdb"));
    EXPECT_EQ(opened, std::vector<std::string>{inFolder(databaseName)});
    EXPECT_EQ(otherCommands, 0);
    installDatabaseFileOpener(nullptr);
}

TEST_F(WorkfileCommands, ExpandAsksBeforeCuttingAndRangeKeepsValuesAtTheirDates)
{
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    series *x = makeSeries("X", {1990, 1991, 1992, 1993, 1994, 1995, 1996, 1997, 1998, 1999, 2000});
    const std::vector<double> before = valuesOf(x);

    // A scripted No changes nothing.
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    EXPECT_TRUE(run("EXPAND 1995 1999"));
    EXPECT_EQ(lastShown(), "1995 to 1999 excludes part of the current workfile range. Data will be "
                           "truncated.\nContinue?");
    EXPECT_EQ(rangeText(), "1990 2000");
    EXPECT_EQ(valuesOf(x), before);
    // Yes truncates; the values inside stay at their years.
    platform::scriptedQuestions().queueAnswer(platform::buttonYes);
    ASSERT_TRUE(run("EXPAND 1995 1999"));
    EXPECT_EQ(rangeText(), "1995 1999");
    EXPECT_EQ(valuesOf(x), (std::vector<double>{1995, 1996, 1997, 1998, 1999}));

    // RANGE grows the range; each value stays at its year, NA around it.
    const std::size_t asked = shownCount();
    ASSERT_TRUE(run("RANGE 1980 2010"));
    EXPECT_EQ(shownCount(), asked);
    EXPECT_EQ(rangeText(), "1980 2010");
    const std::vector<double> grown = valuesOf(x);
    ASSERT_EQ(grown.size(), 31u);
    for (int obs = 0; obs < 31; ++obs) {
        const int year = 1980 + obs;
        if (year < 1995 || year > 1999)
            EXPECT_TRUE(isNA(grown[obs])) << year;
        else
            EXPECT_EQ(grown[obs], year) << year;
    }
    // A range inside the old one does not shrink it.
    ASSERT_TRUE(run("RANGE 1990 2000"));
    EXPECT_EQ(rangeText(), "1980 2010");

    // Without a terminal EXPAND cuts without asking, as in a program.
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("EXPAND 1996 1997"));
    EXPECT_EQ(shownCount(), asked);
    EXPECT_EQ(valuesOf(x), (std::vector<double>{1996, 1997}));
    EXPECT_FALSE(run("EXPAND 1996"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_FALSE(run("EXPAND 1999 1990"));
    EXPECT_EQ(lastShown(), "Range error in SMPL");

    // Undated: one number n means 1 to n.
    ASSERT_TRUE(run("CREATE U 10"));
    ASSERT_TRUE(run("RANGE 25"));
    EXPECT_EQ(rangeText(), "1 25");
    ASSERT_TRUE(run("EXPAND 5"));
    EXPECT_EQ(rangeText(), "1 5");

    // Interactively the dialog shows the range.
    dialogState().dialogsAvailable = true;
    std::string initial;
    installArgumentPrompt([&](const char *templateName, int, vstring &text) {
        initial = std::string(templateName) + ": " + text.toStdString();
        text = "1 8";
        return static_cast<int>(answerOk);
    });
    ASSERT_TRUE(run("RANGE"));
    EXPECT_EQ(initial, "Expand: 1 5");
    EXPECT_EQ(rangeText(), "1 8");
    openWorkfiles().removeAll();
    EXPECT_FALSE(run("EXPAND 1 5"));
    EXPECT_EQ(lastShown(), "No workfile exists - Use NEW or OPEN to create or load a workfile.");
}

// A workfile saved here is sorted by a separate zolvin process reading its
// commands from a pipe; the saved result is read back here.
TEST_F(WorkfileCommands, SortEndToEndThroughTheProgram)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 6"));
    makeSeries("X", {3, naValue, 1, naValue, 2, 2});
    makeSeries("Y", {1, 1, 1, 1, 5, 7});
    makeSeries("Z", {10, 20, 30, 40, 50, 60});
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(),
                                   vstring(std::string_view((folder / "t.zf1").string())), false));
    const platform::ProcessOutcome outcome =
        platform::runCommandsInFolder(ZOLVIN_BINARY, folder, "load t\nsort(d) x y\nsave t2\n");
    ASSERT_TRUE(outcome.succeeded()) << outcome.failure << outcome.errorTail;
    workfile *sorted =
        loadWorkfileFromFile(vstring(std::string_view((folder / "t2.zf1").string())));
    ASSERT_NE(sorted, nullptr);
    auto valuesIn = [sorted](const char *name) {
        auto *s = dynamic_cast<series *>(sorted->findObject(vstring(name), 0, false));
        return s == nullptr ? std::vector<double>() : valuesOf(s);
    };
    const std::vector<double> x = valuesIn("X");
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 4), (std::vector<double>{3, 2, 2, 1}));
    EXPECT_TRUE(isNA(x[4]) && isNA(x[5]));
    EXPECT_EQ(valuesIn("Y"), (std::vector<double>{1, 7, 5, 1, 1, 1}));
    EXPECT_EQ(valuesIn("Z"), (std::vector<double>{10, 60, 50, 30, 20, 40}));
    setCurrentWorkfile(nullptr);
    delete sorted;
}

TEST_F(WorkfileCommands, SortOrdersEverySeriesByTheKeys)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 6"));
    makeSeries("X", {3, naValue, 1, 3, 2, 1});
    makeSeries("Y", {1, 5, 2, 2, 9, 1});
    series *z = makeSeries("Z", {0, 1, 2, 3, 4, 5});
    // A mark in the constant series shows whether it moved.
    currentWorkfile()->constant()->storage()[0] = 7;

    // By X descending, ties by Y descending, NA last:
    // X=3 (obs 3 Y=2, obs 0 Y=1), X=2 (obs 4), X=1 (obs 2 Y=2, obs 5 Y=1), NA (obs 1).
    ASSERT_TRUE(run("SORT(D) X Y")) << lastShown();
    EXPECT_EQ(valuesOf(z), (std::vector<double>{3, 0, 4, 2, 5, 1}));
    EXPECT_EQ(valuesOf(findSeries("Y")), (std::vector<double>{2, 1, 9, 2, 1, 5}));
    EXPECT_EQ(currentWorkfile()->constant()->storage()[0], 7);
    EXPECT_EQ(currentWorkfile()->constant()->storage()[1], 1);

    // Ascending by X alone: NA first, equal keys keep their present order.
    // X now 3 3 2 1 1 NA with Z 3 0 4 2 5 1.
    ASSERT_TRUE(run("SORT X"));
    EXPECT_EQ(valuesOf(z), (std::vector<double>{1, 2, 5, 4, 3, 0}));
    // Descending equal keys keep their order too: X is NA 1 1 2 3 3.
    ASSERT_TRUE(run("SORT(d) X"));
    EXPECT_EQ(valuesOf(z), (std::vector<double>{3, 0, 4, 2, 5, 1}));

    // A lagged key: Z(-1) at obs t is Z at t - 1, NA at the first observation.
    // Z is 3 0 4 2 5 1, so the keys are NA 3 0 4 2 5: order 0, 2, 4, 1, 3, 5.
    ASSERT_TRUE(run("SORT Z(-1)"));
    EXPECT_EQ(valuesOf(z), (std::vector<double>{3, 4, 5, 0, 2, 1}));
    // The sample plays no part.
    ASSERT_TRUE(run("SMPL 3 4"));
    ASSERT_TRUE(run("SORT Z"));
    EXPECT_EQ(valuesOf(z), (std::vector<double>{0, 1, 2, 3, 4, 5}));

    EXPECT_FALSE(run("SORT NOPE"));
    EXPECT_EQ(lastShown(), "NOPE is not defined");
    // Keys go by the name-list rules: an argument that is no number is no lag.
    EXPECT_FALSE(run("SORT X(A)"));
    EXPECT_EQ(lastShown(), "A is not a valid index for X");
    EXPECT_FALSE(run("SORT"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_EQ(valuesOf(z), (std::vector<double>{0, 1, 2, 3, 4, 5}));

    // Interactively the sort dialog asks for the keys.
    dialogState().dialogsAvailable = true;
    installArgumentPrompt([](const char *, int, vstring &text) {
        text = "x";
        return static_cast<int>(answerOk);
    });
    ASSERT_TRUE(run("SORT(D)"));
    // Every series is back in its first order (Z is 0..5, X is 3 NA 1 3 2 1). X alone,
    // descending: 3 at obs 0 and 3 (in that order), 2 at obs 4, 1 at obs 2 and 5, NA at obs 1.
    EXPECT_EQ(valuesOf(z), (std::vector<double>{0, 3, 4, 2, 5, 1}));
}

// SORT's keys are name lists: expressions become auto series, a group
// stands for its members.
TEST_F(WorkfileCommands, SortTakesExpressionAndGroupKeys)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 5"));
    series *x = makeSeries("X", {2, 8, 2, 4, 1});
    series *y = makeSeries("Y", {1, 2, 3, 4, 5});
    // LOG(X) descending: 8, 4, then the tie 2 (obs 0, Y 1) and 2 (obs 2, Y 3)
    // broken by Y descending, then 1.
    ASSERT_TRUE(run("SORT(D) LOG(X) Y")) << lastShown();
    EXPECT_EQ(valuesOf(y), (std::vector<double>{2, 4, 3, 1, 5}));
    EXPECT_EQ(valuesOf(x), (std::vector<double>{8, 4, 2, 2, 1}));

    // A group key: its members in order, ties kept in their order.
    // X 8 4 2 2 1, Y 2 4 3 1 5: by X ascending, then Y: 1|5, 2|1, 2|3, 4|4, 8|2.
    ASSERT_TRUE(run("GROUP G X Y"));
    ASSERT_TRUE(run("SORT G")) << lastShown();
    EXPECT_EQ(valuesOf(x), (std::vector<double>{1, 2, 2, 4, 8}));
    EXPECT_EQ(valuesOf(y), (std::vector<double>{5, 1, 3, 4, 2}));

    // An unknown key changes nothing.
    EXPECT_FALSE(run("SORT(D) X NOPE"));
    EXPECT_EQ(lastShown(), "NOPE is not defined");
    EXPECT_EQ(valuesOf(x), (std::vector<double>{1, 2, 2, 4, 8}));
}

TEST_F(WorkfileCommands, GroupDeclarationsMakeAndRedefineGroups)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 4"));
    makeSeries("X", {1, 2, 3, 4});
    makeSeries("Y", {1, 2, 3, 4});
    makeSeries("Z", {1, 2, 3, 4});
    auto members = [](const char *name) {
        auto *g = dynamic_cast<series_list *>(currentWorkfile()->findObject(name, 0, false));
        std::vector<std::string> texts;
        for (int i = 0; g && i < g->count(); ++i)
            texts.push_back(g->getMemberText(i).toStdString());
        return texts;
    };
    ASSERT_TRUE(run("GROUP G X Y(-1) LOG(Z)")) << lastShown();
    EXPECT_EQ(members("G"), (std::vector<std::string>{"X", "Y(-1)", "LOG(Z)"}));
    ASSERT_TRUE(run("GROUP G Y Z"));
    EXPECT_EQ(members("G"), (std::vector<std::string>{"Y", "Z"}));
    ASSERT_TRUE(run("NEW GROUP H G X"));
    EXPECT_EQ(members("H"), (std::vector<std::string>{"Y", "Z", "X"}));

    EXPECT_FALSE(run("GROUP X Y"));
    EXPECT_EQ(lastShown(), "X already exists and is of the wrong type");
    EXPECT_FALSE(run("GROUP K X NOPE"));
    EXPECT_EQ(currentWorkfile()->findObject("K", 0, false), nullptr);
    EXPECT_FALSE(run("GROUP"));
    EXPECT_EQ(lastShown(), "Incomplete command in batch mode");
    EXPECT_FALSE(run("NEW EQUATION E"));
}

// A workfile with X, Y and Z saved here gets a group made, redefined and
// sorted by by a separate zolvin process reading its commands from a pipe;
// the saved result is read back here.
TEST_F(WorkfileCommands, GroupsEndToEndThroughTheProgram)
{
    dialogState().dialogsAvailable = false;
    ASSERT_TRUE(run("CREATE U 5"));
    makeSeries("X", {3, 1, 2, 5, 4});
    makeSeries("Y", {30, 10, 30, 20, 10});
    makeSeries("Z", {5, 4, 3, 2, 1});
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(),
                                   vstring(std::string_view((folder / "t.zf1").string())), false));
    const platform::ProcessOutcome outcome = platform::runCommandsInFolder(
        ZOLVIN_BINARY, folder,
        "load t\ngroup g x y(-1) log(z)\ngroup g y(-1) log(z) x\nsort g\nsave t2\n");
    ASSERT_TRUE(outcome.succeeded()) << outcome.failure << outcome.errorTail;
    workfile *sorted =
        loadWorkfileFromFile(vstring(std::string_view((folder / "t2.zf1").string())));
    ASSERT_NE(sorted, nullptr) << errorMessageText().text();
    auto *g = dynamic_cast<series_list *>(sorted->findObject("G", typeGroup, false));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count(), 3);
    EXPECT_EQ(g->getMemberText(0), "Y(-1)");
    EXPECT_EQ(g->getMemberText(1), "LOG(Z)");
    EXPECT_EQ(g->getMemberText(2), "X");
    EXPECT_EQ(g->getMember(0), sorted->findObject("Y", typeSeries, false));
    EXPECT_EQ(g->memberLag(0), -1);
    // Keys Y(-1), LOG(Z), X. Y(-1) is NA 30 10 30 20: NA first, then 10 (obs
    // 2), 20 (obs 4), and the tie 30 at obs 1 and 3 broken by LOG(Z): Z is 4
    // at obs 1 and 2 at obs 3, so obs 3 first. Order 0 2 4 3 1.
    auto valuesIn = [sorted](const char *name) {
        auto *s = dynamic_cast<series *>(sorted->findObject(vstring(name), 0, false));
        return s == nullptr ? std::vector<double>() : valuesOf(s);
    };
    EXPECT_EQ(valuesIn("X"), (std::vector<double>{3, 2, 4, 5, 1}));
    EXPECT_EQ(valuesIn("Y"), (std::vector<double>{30, 30, 10, 20, 10}));
    EXPECT_EQ(valuesIn("Z"), (std::vector<double>{5, 3, 1, 2, 4}));
    // The auto series is computed afresh from the sorted Z: log 5, log 3, 0, log 2, log 4.
    auto *logs = dynamic_cast<series *>(g->getMember(1));
    ASSERT_TRUE(logs && logs->isExpressionSeries());
    const double expected[] = {std::log(5.0), std::log(3.0), 0.0, std::log(2.0), std::log(4.0)};
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_DOUBLE_EQ(logs->storage()[obs], expected[obs]) << obs;
    setCurrentWorkfile(nullptr);
    delete sorted;
}

} // namespace
} // namespace zolvin
