// transfer_dialogs_test.cpp: the import and export dialogs of an interactive READ or WRITE:
// templates, set-up, filling, buttons, the fields taken back, the dialog loop and the file
// dialog of a missing name.
#include "foreign/transfer_dialogs.h"

#include "command/command_interpreter.h"
#include "command/read_write_command.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/object_list.h"
#include "core/objects/object_window.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/text_case.h"
#include "foreign/foreign_transfer.h"
#include "numeric/matrix/matrix.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

// Checks the dialogs in two ways. Some tests type READ or WRITE through run, where the command
// itself opens the dialogs. Others build a dialog from a FileInfo, look at its record or Execute
// it, and call applyTo to carry the fields back into an info. Where a test plays the user, its
// script or file answer has to be queued before the command or Execute, because the dialog runs to
// its end inside that call. The fixture changes global state (current folder, store hook, file
// dialog script), which SetUp and TearDown set and put back around each test.
vstring dialogTestFolder()
{
    // Read at the time of the call, so the store hook follows whatever folder SetUp has put into
    // the settings.
    return zolvinIni().currentFolder;
}

// A workfile window whose list pane has the objects selected.
class SelectingWindow : public ObjectWindow {
public:
    // Hands out the address of the window's own member and ignores the argument. The caller gets
    // no copy, so the window has to outlive the use of the list.
    objectList *selectedObjects(bool) override { return &selection; }
    objectList selection{4};
};

// READ and WRITE typed by a user at hand, over a fresh folder that is the default directory;
// the dialogs run on the test driver's script.
class TransferDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        dialogState().dialogsAvailable = true;
        installReadWriteCommand();
        installForeignServices();
        // The test's name is part of the path, so tests keep separate folders:
        // TheFieldsAreTakenBack works in zolvin-dialogs-TheFieldsAreTakenBack.
        folder = fs::temp_directory_path() /
                 ("zolvin-dialogs-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was broken off leaves its folder behind, since TearDown did not get to it.
        // Old files there would upset the checks that a cancelled command wrote nothing.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Kept before the next line overwrites it; TearDown needs the old value.
        savedFolder = zolvinIni().currentFolder;
        // From here on a bare name such as data.csv in a command means the file that writeFile
        // puts into the test's folder.
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        storeHooks().defaultDirectory = dialogTestFolder;
        // The scripted file dialogs are shared through a global accessor. Clearing them here and
        // in TearDown keeps one test's answers and requests out of the next one's counts.
        platform::scriptedFileDialogs().clear();
    }
    void TearDown() override
    {
        // A test may have attached a window that was a local of its body and is gone by now. The
        // pointer has to come off before the session is taken down. A test that ran no CREATE may
        // have no workfile, hence the check.
        if (currentWorkfile())
            currentWorkfile()->setWindow(nullptr);
        installForeignFileHook(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        command_testing::uninstallCommandSession();
        platform::scriptedFileDialogs().clear();
        clearError();
        // Removed last, when the settings no longer name this folder as the current one.
        fs::remove_all(folder);
    }

    // The result is true for a command the user cancelled as well, so a test that must tell the
    // two apart looks at errorPending, at the series or at the files.
    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    void writeFile(const char *name, const std::string &bytes) const
    {
        file_testing::writeFileText(folder / name, bytes);
    }
    std::string readFile(const char *name) const { return file_testing::fileText(folder / name); }
    // Needs an open workfile, as the current one is used unchecked. The result is null both when
    // no object has the name and when the object is not a series.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Observations count from 0: in a workfile of 1990 to 1992, observation 2 is 1992. A missing
    // series gives -999, so the comparison fails with a readable value instead of following a null
    // pointer.
    static double valueAt(const char *name, int obs)
    {
        series *s = seriesNamed(name);
        return s ? *s->elementAddress(0, obs) : -999;
    }
    // The templates of the dialog runs so far, in order.
    std::vector<std::string> runTemplates()
    {
        std::vector<std::string> names;
        // Cancelled runs are in the list too, and nothing empties it between commands. Counts
        // within a test therefore add up: a test that has seen 3 runs and causes 2 more expects 5.
        for (const auto &ran : driver.dialogs().runs())
            names.push_back(ran.templateName);
        return names;
    }

    // A member, so it exists before SetUp, lasts through TearDown and starts each test with its
    // own record of runs.
    platform::TestDriver driver;
    fs::path folder;
    vstring savedFolder;
};

std::string captionOf(const platform::Dialog &dialog)
{
    return dialog.caption();
}

// False for a disabled control and also for an id the template lacks. An expectation of true thus
// proves that the control exists, while one of false does not.
bool enabled(const platform::Dialog &dialog, int id)
{
    const platform::Window *control = dialog.control(id);
    return control && control->isEnabled();
}

// The marker for an id without a control differs from an empty text, so a check for "" cannot pass
// on a missing field.
std::string fieldText(const platform::Dialog &dialog, int id)
{
    const auto *control = dynamic_cast<const platform::Control *>(dialog.control(id));
    return control ? control->text() : "<none>";
}

// The dialogs are built without a parent and without a workfile, and are not executed: choosing
// the template needs the target type alone.
TEST_F(TransferDialogs, EachDialogHasATemplatePerTarget)
{
    struct Case {
        int targetType;
        const char *ascii;
        const char *importExport;
    };
    // Matrix and vector are both matrix-type targets, so the last two rows expect the same pair of
    // templates.
    const Case cases[] = {{typeGroup, "AsciiImport", "Import_Export"},
                          {typePool, "AsciiImportPanel", "PoolFileIO"},
                          {typeMatrix, "AsciiImportMatrix", "MatrixFileIO"},
                          {typeVector, "AsciiImportMatrix", "MatrixFileIO"}};
    FileInfo info;
    for (const Case &c : cases) {
        AsciiImportDialog ascii(nullptr, c.targetType, info, "");
        ImportExportDialog importExport(nullptr, c.targetType, info);
        EXPECT_EQ(ascii.templateName(), c.ascii);
        EXPECT_EQ(importExport.templateName(), c.importExport);
        // Every template exists and holds the fields of its target.
        ASSERT_NE(ascii.dialogTemplate(), nullptr) << c.ascii;
        // An assertion rather than an expectation: the first template that is missing ends the
        // test.
        ASSERT_NE(importExport.dialogTemplate(), nullptr) << c.importExport;
    }
}

// No dialog script is queued here, so the driver ends the dialogs as cancelled. What counts is
// which template opened, and in which order.
TEST_F(TransferDialogs, IncompleteCommandsOpenTheirDialog)
{
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    writeFile("data.csv", "X,Y\n1,2\n");
    // The bytes are no workbook, yet the import/export dialog has to open.
    writeFile("book.xls", "not a workbook\n");
    ASSERT_TRUE(run("GENR X = 1"));
    // A text read into a group without series, a text write whose NA code is emptied, a
    // matrix read likewise, a spreadsheet read named in the file dialog.
    EXPECT_TRUE(run("READ data.csv"));
    EXPECT_TRUE(run("WRITE(NA=) out.txt X"));
    // The matrix is called directly with its options as an array: the first slot holds the text
    // that WRITE(NA=) gives, the others stay empty.
    vstring options[20];
    options[0] = "NA=";
    Matrix m(2, 2);
    // The call below does not go through run, so the test itself marks a command as being in
    // progress and takes the mark away afterwards.
    programState().commandInProgress = true;
    m.foreignFileIO(false, "data.csv", options);
    programState().commandInProgress = false;
    EXPECT_FALSE(errorPending());
    // Queued before the READ without a name, whose file dialog takes this answer. The argument
    // dialog that follows is the fourth run in the list below.
    platform::scriptedFileDialogs().queueAnswer({{"book.xls"}});
    EXPECT_TRUE(run("READ"));
    EXPECT_EQ(runTemplates(), (std::vector<std::string>{"AsciiImport", "Import_Export",
                                                        "AsciiImportMatrix", "Import_Export"}));
    // Each was cancelled: nothing was read or written.
    EXPECT_EQ(seriesNamed("Y"), nullptr);
    // A cancelled write must not leave even an empty file.
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
}

// The dialog set up for the info; the step sees it before it is cancelled.
void inspectSetUp(platform::TestDriver &driver, platform::Dialog &dialog,
                  const std::function<void(platform::Dialog &)> &step)
{
    // The step runs while Execute is under way, after set-up and before Cancel. Lambdas that
    // capture the caller's locals by reference are therefore fine: they have been called before
    // this function returns.
    driver.scriptDialog(dialog.templateName()).then(step).press(platform::buttonCancel);
    EXPECT_EQ(dialog.Execute(), platform::buttonCancel);
}

TEST_F(TransferDialogs, SetUpFollowsTheKindAndTheDirection)
{
    struct Case {
        ForeignFileKind kind;
        bool isWrite;
        const char *caption;
        const char *naTitle;
        bool sheetName;  // 1792
        bool delimiters; // 1804-1806
        bool writeBoxes; // 1802, 1803
        bool dateFormat; // 1811
        bool dayRadios;  // 1809, 1810
    };
    const char *na = " &NA code";
    const char *cell = " &Upper-left data cell";
    // The rules behind the table: the sheet name is open for a read of an excelCompound file, the
    // delimiters for a text write, the write boxes and the date format for a write of any kind
    // listed, and the day buttons for a write of kind excel but not of excelCompound.
    const Case cases[] = {
        {ForeignFileKind::excel, false, "Excel Spreadsheet Import", cell, false, false, false,
         false, false},
        {ForeignFileKind::excelCompound, false, "Excel Spreadsheet Import", cell, true, false,
         false, false, false},
        {ForeignFileKind::lotus, false, "Lotus Spreadsheet Import", cell, false, false, false,
         false, false},
        {ForeignFileKind::lotus3, true, "Lotus Spreadsheet Export", cell, false, false, true, true,
         false},
        {ForeignFileKind::excel, true, "Excel Spreadsheet Export", cell, false, false, true, true,
         true},
        {ForeignFileKind::excelCompound, true, "Excel Spreadsheet Export", cell, false, false, true,
         true, false},
        {ForeignFileKind::text, true, "ASCII Text Export", na, false, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption + std::string(c.isWrite ? " write" : " read"));
        FileInfo info;
        info.kind = c.kind;
        // Kept in step with the kind: the text row is the one that is no spreadsheet.
        info.isSpreadsheet = c.kind != ForeignFileKind::text;
        info.isWrite = c.isWrite;
        info.targetType = typeGroup;
        ImportExportDialog dialog(nullptr, typeGroup, info);
        inspectSetUp(driver, dialog, [&](platform::Dialog &shown) {
            EXPECT_EQ(captionOf(shown), c.caption);
            EXPECT_EQ(fieldText(shown, naGroupTitle), c.naTitle);
            EXPECT_EQ(enabled(shown, 1792), c.sheetName);
            // 100, 101 and 102 have no field in the record. They have to be enabled and disabled
            // together with the edits and boxes they are checked with.
            EXPECT_EQ(enabled(shown, 100), c.sheetName);
            for (int id : {1804, 1805, 1806, 102})
                EXPECT_EQ(enabled(shown, id), c.delimiters) << id;
            for (int id : {1802, 1803, 101})
                EXPECT_EQ(enabled(shown, id), c.writeBoxes) << id;
            EXPECT_EQ(enabled(shown, 1811), c.dateFormat);
            EXPECT_EQ(enabled(shown, 1809), c.dayRadios);
            EXPECT_EQ(enabled(shown, 1810), c.dayRadios);
            // The title of the series group depends on the direction and not on the file kind.
            EXPECT_EQ(fieldText(shown, seriesGroupTitle),
                      c.isWrite ? " &Series to write"
                                : " &Names for series or Number if named in file");
        });
    }
    // The text import dialog: its caption, the custom edit disabled, the preview.
    FileInfo info;
    info.ascii.customDelimiter = true;
    AsciiImportDialog ascii(nullptr, typeGroup, info, "first,bytes\n1,2\n");
    inspectSetUp(driver, ascii, [](platform::Dialog &shown) {
        EXPECT_EQ(captionOf(shown), "ASCII Text Import");
        EXPECT_FALSE(enabled(shown, 1854));
        for (int id : {1824, 1822, 1815})
            EXPECT_TRUE(enabled(shown, id)) << id;
        // Control 1857 has no field in the record; it shows the preview given to the constructor,
        // line breaks included.
        EXPECT_EQ(fieldText(shown, 1857), "first,bytes\n1,2\n");
    });
}

// The constructor fills the record, so the cases read it directly and show no dialog.
TEST_F(TransferDialogs, TheImportExportDialogIsFilledFromTheInfo)
{
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    // A sample that ends before the workfile does makes the two defaults differ. With 1990 to 1999
    // and a sample of 1992 to 1995, a read proposes 1992 1999 and a write 1992 1995.
    ASSERT_TRUE(run("SMPL 1992 1995"));
    struct Case {
        const char *what;
        std::function<void(FileInfo &)> change;
        std::function<void(const ImportExportRecord &)> check;
    };
    // Sets the three fields that have to agree for a write, so that no case combines a text kind
    // with the spreadsheet flag.
    const auto write = [](FileInfo &info, ForeignFileKind kind) {
        info.isWrite = true;
        info.kind = kind;
        info.isSpreadsheet = kind != ForeignFileKind::text;
    };
    const Case cases[] = {
        {"orientation and grouping",
         [](FileInfo &info) {
             info.byObservation = false;
             info.groupByCrossSection = false;
         },
         [](const ImportExportRecord &r) {
             // Packs two flags of 0 or 1 into one number: 2 means the first is off and the second
             // on, whereas 3 would mean that both radio buttons are set.
             EXPECT_EQ(r.byObservation + 2 * r.bySeries, 2);
             EXPECT_EQ(r.byCrossSection + 2 * r.byDate, 2);
         }},
        {"NA code of a text file", [](FileInfo &info) { info.ascii.naCode = "-999"; },
         [](const ImportExportRecord &r) { EXPECT_EQ(r.naCodeOrCell, "-999"); }},
        {"cell and sheet of a workbook",
         [](FileInfo &info) {
             // A spreadsheet's cell goes into the same record field that holds a text file's NA
             // code, so the flag decides what the field shows.
             info.isSpreadsheet = true;
             info.kind = ForeignFileKind::excelCompound;
             info.upperLeftCell = "C4";
             info.sheetName = "Data";
         },
         [](const ImportExportRecord &r) {
             EXPECT_EQ(r.naCodeOrCell, "C4");
             EXPECT_EQ(r.sheetName, "Data");
         }},
        {"a read's empty sample", [](FileInfo &) {},
         [](const ImportExportRecord &r) { EXPECT_EQ(r.sampleText, "1992 1999"); }},
        {"a write's empty sample", [&](FileInfo &info) { write(info, ForeignFileKind::text); },
         [](const ImportExportRecord &r) { EXPECT_EQ(r.sampleText, "1992 1995"); }},
        {"a given sample", [](FileInfo &info) { info.sampleText = "1991 1993"; },
         [](const ImportExportRecord &r) { EXPECT_EQ(r.sampleText, "1991 1993"); }},
        {"write boxes",
         [&](FileInfo &info) {
             write(info, ForeignFileKind::lotus);
             info.writeIdentifiers = true;
             // The names box has no flag of its own in the info: an offset of 1 is what ticks it.
             info.namesOffset = 1;
         },
         [](const ImportExportRecord &r) {
             EXPECT_EQ(r.writeIdentifiers, 1);
             EXPECT_EQ(r.writeNames, 1);
         }},
        {"blank before comma before tab",
         [&](FileInfo &info) {
             write(info, ForeignFileKind::text);
             // The info can hold several delimiters at once but the radio buttons can show one, so
             // the dialog has to choose.
             info.ascii.blankDelimiter = info.ascii.commaDelimiter = info.ascii.tabDelimiter = true;
         },
         [](const ImportExportRecord &r) {
             // One decimal digit per button: blank is the hundreds, comma the tens, tab the ones.
             // 100 says that blank is set and the other two are clear; 110 would betray two
             // buttons set.
             EXPECT_EQ(r.blankDelimiter * 100 + r.commaDelimiter * 10 + r.tabDelimiter, 100);
         }},
        {"comma before tab",
         [&](FileInfo &info) {
             write(info, ForeignFileKind::text);
             info.ascii.commaDelimiter = info.ascii.tabDelimiter = true;
         },
         [](const ImportExportRecord &r) {
             EXPECT_EQ(r.blankDelimiter * 100 + r.commaDelimiter * 10 + r.tabDelimiter, 10);
         }},
        {"tab alone", [&](FileInfo &info) { write(info, ForeignFileKind::text); },
         [](const ImportExportRecord &r) {
             // Beyond the kind and the direction nothing was set in the info, so tab is what a
             // text write starts with.
             EXPECT_EQ(r.blankDelimiter * 100 + r.commaDelimiter * 10 + r.tabDelimiter, 1);
         }},
        {"Excel FIRST",
         [&](FileInfo &info) {
             write(info, ForeignFileKind::excel);
             info.dateConvention = 1;
         },
         [](const ImportExportRecord &r) {
             // The same digit scheme for the dates: first day is the hundreds, last day the tens,
             // the program's format the ones. Convention 1 gives 100 and convention 2 gives 10.
             EXPECT_EQ(r.firstDay * 100 + r.lastDay * 10 + r.programDateFormat, 100);
         }},
        {"Excel LAST",
         [&](FileInfo &info) {
             write(info, ForeignFileKind::excel);
             info.dateConvention = 2;
         },
         [](const ImportExportRecord &r) {
             EXPECT_EQ(r.firstDay * 100 + r.lastDay * 10 + r.programDateFormat, 10);
         }},
        {"Lotus FIRST",
         [&](FileInfo &info) {
             // The day buttons are disabled for a Lotus write, so a convention of 1 falls back to
             // the program's date format, giving 1 instead of 100.
             write(info, ForeignFileKind::lotus3);
             info.dateConvention = 1;
         },
         [](const ImportExportRecord &r) {
             EXPECT_EQ(r.firstDay * 100 + r.lastDay * 10 + r.programDateFormat, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new info for each case, so that a change made by one does not reach the next.
        FileInfo info;
        info.targetType = typeGroup;
        c.change(info);
        ImportExportDialog dialog(nullptr, typeGroup, info);
        c.check(dialog.record);
    }
}

TEST_F(TransferDialogs, TheAsciiDialogIsFilledFromTheInfo)
{
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    // The info below names no sample, so the dialog proposes 1993, the start of this sample, to
    // 1999, the end of the workfile.
    ASSERT_TRUE(run("SMPL 1993 1996"));
    FileInfo info;
    info.seriesText = "Gdp CONS";
    // Numbers in the info become texts in the record: the offset 2 is expected as "2" in
    // headerLines.
    info.namesOffset = 2;
    info.ascii.naCode = "-99";
    info.ascii.skipColumns = 1;
    info.ascii.skipRows = 3;
    info.ascii.commentSign = "#";
    info.ascii.customDelimiter = true;
    info.ascii.customCharacters = ";";
    info.ascii.rectangular = false;
    info.ascii.dropStrings = true;
    // The series in the dialogs' letter case, as the settings choose it.
    const bool savedCase = textCaseFlags().dialogLowerCase;
    textCaseFlags().dialogLowerCase = false;
    // The letter case is applied while the dialog is being built, so the flag has to be set before
    // the constructor runs; changing it later would not alter the record.
    EXPECT_EQ(AsciiImportDialog(nullptr, typeGroup, info, "").record.seriesText, "GDP CONS");
    textCaseFlags().dialogLowerCase = true;
    AsciiImportDialog dialog(nullptr, typeGroup, info, "");
    // The flag is global. It can be put back at once, because the record already holds its text.
    textCaseFlags().dialogLowerCase = savedCase;
    const AsciiImportRecord &r = dialog.record;
    EXPECT_EQ(r.seriesText, "gdp cons");
    EXPECT_EQ(r.sampleText, "1993 1999");
    EXPECT_EQ(r.headerLines, "2");
    EXPECT_EQ(r.skipColumns, "1");
    EXPECT_EQ(r.skipRows, "3");
    EXPECT_EQ(r.naCode, "-99");
    EXPECT_EQ(r.commentSign, "#");
    EXPECT_EQ(r.customCharacters, ";");
    EXPECT_EQ(r.customDelimiter, 1);
    EXPECT_EQ(r.rectangular, 0);
    EXPECT_EQ(r.dropStrings, 1);
    // The orientation was not touched above, so this is the info's default: series in columns.
    EXPECT_EQ(r.byObservation, 1);
    EXPECT_EQ(r.bySeries, 0);
}

TEST_F(TransferDialogs, ALongSeriesTextIsShownAndGivenBackWhole)
{
    std::string names;
    // Each name carries the length reached so far, which keeps the names distinct: S0, S3, S6, S9,
    // S12, S16 and so on. The text ends at 3000 characters or slightly more, well past the 2047
    // that may be typed.
    while (names.size() < 3000)
        names += "S" + std::to_string(names.size()) + " ";
    FileInfo info;
    info.isWrite = true;
    info.seriesText = vstring(names);
    ImportExportDialog dialog(nullptr, typeGroup, info);
    driver.scriptDialog("Import_Export")
        .then([&](platform::Dialog &shown) { EXPECT_EQ(fieldText(shown, 1798), names); })
        .press(platform::buttonOk);
    ASSERT_EQ(dialog.Execute(), platform::buttonOk);
    // A new info, so the series text compared below can have come from the dialog alone.
    FileInfo back;
    back.isWrite = true;
    dialog.applyTo(back);
    // Compared as a whole, including the blank after the last name.
    EXPECT_EQ(back.seriesText.toStdString(), names);
    // Typing stays within the field's size.
    driver.scriptDialog("Import_Export").type(1798, std::string(2048, 'x')).press(1);
    ASSERT_EQ(dialog.Execute(), platform::buttonOk);
    // 2048 characters are one more than transferSeriesTyping allows. The step is refused as a
    // whole rather than cut to fit, so the field keeps the long text from before.
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 1);
    EXPECT_EQ(dialog.record.seriesText, names);
}

TEST_F(TransferDialogs, AGroupWrittenWithoutSeriesProposesTheSelection)
{
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    ASSERT_TRUE(run("GENR X = 1"));
    ASSERT_TRUE(run("GENR Y = 2"));
    ASSERT_TRUE(run("GENR Z = 3"));
    SelectingWindow window;
    for (const char *name : {"X", "Y"})
        ASSERT_TRUE(window.selection.addObject(seriesNamed(name), true));
    // The dialog is given just the info; it reaches the selection through the window of the
    // current workfile.
    currentWorkfile()->setWindow(&window);
    FileInfo info;
    info.isWrite = true;
    info.targetType = typeGroup;
    // The names come in the order they were selected, with a blank between them. Z exists in the
    // workfile but is not selected, so it is left out.
    EXPECT_EQ(ImportExportDialog(nullptr, typeGroup, info).record.seriesText, "X Y");
    // A read, or a write that names its series, proposes nothing.
    info.seriesText = "Z";
    EXPECT_EQ(ImportExportDialog(nullptr, typeGroup, info).record.seriesText, "Z");
    info.seriesText = "";
    info.isWrite = false;
    // The selection is still in place here; the direction alone makes the proposal disappear.
    EXPECT_EQ(ImportExportDialog(nullptr, typeGroup, info).record.seriesText, "");
}

TEST_F(TransferDialogs, ButtonsPutSamplesAndToggleEdits)
{
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    ASSERT_TRUE(run("SMPL 1992 1995"));
    FileInfo info;
    // Differs from what each sample button puts in, so a button without effect would be noticed.
    info.sampleText = "1991 1991";
    AsciiImportDialog ascii(nullptr, typeGroup, info, "");
    // One run of the dialog: each check sees the state left by the presses before it. 1537 gives
    // the current sample, 1807 runs from its start to the end of the workfile, 1808 covers the
    // whole workfile.
    driver.scriptDialog("AsciiImport")
        .press(1537)
        .then([](platform::Dialog &shown) { EXPECT_EQ(fieldText(shown, 1801), "1992 1995"); })
        .press(1807)
        .then([](platform::Dialog &shown) { EXPECT_EQ(fieldText(shown, 1801), "1992 1999"); })
        .press(1808)
        .then([](platform::Dialog &shown) {
            EXPECT_EQ(fieldText(shown, 1801), "1990 1999");
            EXPECT_FALSE(enabled(shown, 1854));
        })
        .press(1853)
        .then([](platform::Dialog &shown) { EXPECT_TRUE(enabled(shown, 1854)); })
        .press(1853)
        .then([](platform::Dialog &shown) { EXPECT_FALSE(enabled(shown, 1854)); })
        .press(1847)
        .then([](platform::Dialog &shown) {
            // rectangleOn_ starts as true, so the first click on 1847 turns it off and closes the
            // edits for skipped columns, skipped rows and the comment sign. The second click opens
            // them again.
            for (int id : {1824, 1822, 1815})
                EXPECT_FALSE(enabled(shown, id)) << id;
        })
        .press(1847)
        .then([](platform::Dialog &shown) {
            for (int id : {1824, 1822, 1815})
                EXPECT_TRUE(enabled(shown, id)) << id;
        })
        .press(platform::buttonCancel);
    EXPECT_EQ(ascii.Execute(), platform::buttonCancel);
    // The custom state starts as the info's flag: on, so the first click disables.
    info.ascii.customDelimiter = true;
    AsciiImportDialog custom(nullptr, typeGroup, info, "");
    driver.scriptDialog("AsciiImport")
        .press(1853)
        .then([](platform::Dialog &shown) { EXPECT_FALSE(enabled(shown, 1854)); })
        .press(1853)
        .then([](platform::Dialog &shown) { EXPECT_TRUE(enabled(shown, 1854)); })
        .press(platform::buttonCancel);
    EXPECT_EQ(custom.Execute(), platform::buttonCancel);
    // The import/export dialog's 1537 puts the sample's display text.
    ImportExportDialog other(nullptr, typeGroup, info);
    driver.scriptDialog("Import_Export")
        .press(1537)
        .then([](platform::Dialog &shown) { EXPECT_EQ(fieldText(shown, 1801), "1992 1995"); })
        .press(platform::buttonCancel);
    EXPECT_EQ(other.Execute(), platform::buttonCancel);
}

// The records are filled by hand and applied without running a dialog, so the radio groups and
// typing limits play no part.
TEST_F(TransferDialogs, TheFieldsAreTakenBack)
{
    FileInfo info;
    AsciiImportDialog ascii(nullptr, typeGroup, info, "");
    // The two negative entries are treated differently: a names offset of -2 loses its sign and
    // becomes 2, while -4 rows to skip become 0.
    ascii.record.headerLines = "-2";
    // A number instead of names is a count of series, which means that the names come from the
    // file.
    ascii.record.seriesText = "3";
    ascii.record.naCode = "na";
    ascii.record.skipRows = "-4";
    ascii.applyTo(info);
    EXPECT_EQ(info.namesOffset, 2);
    EXPECT_TRUE(info.namesFromFile);
    EXPECT_EQ(info.ascii.naCode.toStdString(), "NA");
    EXPECT_EQ(info.ascii.skipRows, 0);
    ascii.record.seriesText = "gdp cons";
    ascii.record.headerLines = "0";
    // A new info: the first one already has namesFromFile set, which would hide whether names
    // typed by the user leave it off.
    FileInfo names;
    ascii.applyTo(names);
    // The ASCII dialog turns series names and NA code into capitals on the way back; the
    // import/export dialog below leaves gdp and missing as typed.
    EXPECT_EQ(names.seriesText.toStdString(), "GDP CONS");
    EXPECT_FALSE(names.namesFromFile);
    EXPECT_EQ(names.namesOffset, 0);

    // The import/export dialog keeps the letter case; a read of a count names from the file.
    FileInfo sheet;
    sheet.isSpreadsheet = true;
    sheet.kind = ForeignFileKind::excelCompound;
    ImportExportDialog importExport(nullptr, typeGroup, sheet);
    importExport.record.seriesText = "2";
    importExport.record.naCodeOrCell = "c3";
    importExport.record.sheetName = "Sheet2";
    importExport.record.lastDay = 1;
    importExport.applyTo(sheet);
    EXPECT_EQ(sheet.upperLeftCell.toStdString(), "c3");
    EXPECT_EQ(sheet.sheetName.toStdString(), "Sheet2");
    EXPECT_TRUE(sheet.namesFromFile);
    // With a count in place of names, the names are expected one line ahead of the data, hence an
    // offset of 1.
    EXPECT_EQ(sheet.namesOffset, 1);
    // The reverse of the filling: the last-day button gives convention 2.
    EXPECT_EQ(sheet.dateConvention, 2);
    FileInfo text;
    text.isWrite = true;
    ImportExportDialog textWrite(nullptr, typeGroup, text);
    textWrite.record.seriesText = "gdp";
    textWrite.record.naCodeOrCell = "missing";
    textWrite.record.writeNames = 0;
    // Setting a record field does not clear the other buttons as a click would, so tab has to be
    // cleared by hand before comma is set.
    textWrite.record.tabDelimiter = 0;
    textWrite.record.commaDelimiter = 1;
    textWrite.applyTo(text);
    EXPECT_EQ(text.seriesText.toStdString(), "gdp");
    EXPECT_EQ(text.ascii.naCode.toStdString(), "missing");
    EXPECT_EQ(text.namesOffset, 0);
    EXPECT_TRUE(text.ascii.commaDelimiter);
    EXPECT_FALSE(text.ascii.tabDelimiter);
}

TEST_F(TransferDialogs, OkChecksAgainAndCancelEndsQuietly)
{
    ASSERT_TRUE(run("CREATE A 1990 1992"));
    // One line to skip, one line of names, then three rows for the three observations of 1990 to
    // 1992.
    writeFile("data.csv", "junk line\nX,Y\n1,2\n3,4\n5,6\n");
    // Cancel on the first pass, then on the second after an OK that left the series out.
    driver.scriptDialog("AsciiImport").press(platform::buttonCancel);
    EXPECT_TRUE(run("READ data.csv"));
    // Both passes are scripted before the command, because the loop runs inside it. OK without a
    // series leaves the arguments incomplete, so the dialog opens a second time and takes the next
    // script.
    driver.scriptDialog("AsciiImport").press(platform::buttonOk);
    driver.scriptDialog("AsciiImport")
        .then([](platform::Dialog &shown) {
            // The entries of the first pass are shown again.
            EXPECT_EQ(fieldText(shown, 1811), "");
        })
        .press(platform::buttonCancel);
    EXPECT_TRUE(run("READ data.csv"));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(seriesNamed("X"), nullptr);
    // One run from the first READ and two from the second.
    EXPECT_EQ(runTemplates().size(), 3u);
    // An OK without series, then one with the count, the junk line skipped: the read runs.
    driver.scriptDialog("AsciiImport").type(1822, "1").press(platform::buttonOk);
    // What was typed in the first pass has to survive into the second; the user adds what is
    // missing and does not start over.
    driver.scriptDialog("AsciiImport")
        .then([](platform::Dialog &shown) { EXPECT_EQ(fieldText(shown, 1822), "1"); })
        .type(1811, "2")
        .type(1826, "1")
        .press(platform::buttonOk);
    EXPECT_TRUE(run("READ data.csv"));
    EXPECT_EQ(runTemplates().size(), 5u);
    // Skipping one row drops the junk line, and the offset of 1 takes X and Y from the next. The
    // rows 1,2 then 3,4 then 5,6 give X the values 1, 3, 5 and Y the values 2, 4, 6.
    EXPECT_EQ(valueAt("X", 0), 1);
    EXPECT_EQ(valueAt("Y", 2), 6);
}

TEST_F(TransferDialogs, AMissingFileNameIsChosenInTheFileDialog)
{
    ASSERT_TRUE(run("CREATE A 1990 1992"));
    ASSERT_TRUE(run("GENR X = 1"));
    writeFile("data.wk3", "not really a worksheet");
    platform::ScriptedFileDialogs &files = platform::scriptedFileDialogs();
    // Cancel ends quietly.
    EXPECT_TRUE(run("READ"));
    EXPECT_TRUE(run("WRITE"));
    // An assertion, because the checks below index both requests.
    ASSERT_EQ(files.requests().size(), 2u);
    const auto descriptions = [](const platform::FileDialogRequest &request) {
        std::vector<std::string> texts;
        for (const platform::FileFilter &filter : request.filters)
            texts.push_back(filter.description + " " + filter.pattern);
        return texts;
    };
    EXPECT_TRUE(files.requests()[0].isOpen);
    // A read has one Lotus filter with a wildcard for its versions; a write lists wk1 and wk3
    // separately.
    EXPECT_EQ(descriptions(files.requests()[0]),
              (std::vector<std::string>{"Text-ASCII(*.*) *.*", "Lotus(*.wks-*.wk3) *.wk?",
                                        "Excel(*.xls) *.xls"}));
    EXPECT_FALSE(files.requests()[1].isOpen);
    EXPECT_EQ(descriptions(files.requests()[1]),
              (std::vector<std::string>{"Text-ASCII(*.*) *.*", "Lotus(*.wk1) *.wk1",
                                        "Lotus(*.wk3) *.wk3", "Excel(*.xls) *.xls"}));
    // A file dialog that is cancelled ends the command before any argument dialog opens.
    EXPECT_TRUE(driver.dialogs().runs().empty());
    // A chosen name keeps its extension, which decides the kind; the dialog opens even when
    // the arguments are complete.
    files.queueAnswer({{"data.wk3"}});
    driver.scriptDialog("Import_Export")
        .then([](platform::Dialog &shown) {
            EXPECT_EQ(captionOf(shown), "Lotus Spreadsheet Import");
        })
        .press(platform::buttonCancel);
    EXPECT_TRUE(run("READ"));
    EXPECT_EQ(runTemplates(), std::vector<std::string>{"Import_Export"});
    // The extension must not be added a second time to a name that already has it.
    EXPECT_FALSE(fs::exists(folder / "data.wk3.wk3"));
    // In a program: error 142, no dialog.
    programState().programRunning = true;
    series_list group(defaultGroupRoom);
    // Called on the group directly, with an empty name and no options, so the missing name is what
    // the call has to deal with.
    group.foreignFileIO(false, vstring(""), nullptr);
    EXPECT_EQ(errorCode(), 142);
    clearError();
    // Put back by hand, since TearDown does not reset this flag itself.
    programState().programRunning = false;
    // Two cancelled requests and the one answered with data.wk3; the call made as a program has
    // added none.
    EXPECT_EQ(files.requests().size(), 3u);
}

} // namespace
} // namespace zolvin
