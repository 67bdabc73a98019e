// file_dialog_test.cpp: the file dialog's answer text, type rules, start folder and default
// folder, over scripted answers.
#include "core/app/file_dialog.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/fs/paths.h"
#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        platform::scriptedFileDialogs().clear();
        setUpdateDefaultDirectoryFlag(false);
        zolvinIni() = TZolvinIni();
        zolvinIni().currentFolder = vstring("/srv/Work");
    }
    void TearDown() override
    {
        platform::scriptedFileDialogs().clear();
        setUpdateDefaultDirectoryFlag(false);
        zolvinIni() = TZolvinIni();
        clearError();
    }
    static void answer(std::vector<std::string> names, int filterIndex = 1, int update = -1)
    {
        platform::scriptedFileDialogs().queueAnswer({std::move(names), filterIndex, update});
    }
    static const platform::FileDialogRequest &lastRequest()
    {
        return platform::scriptedFileDialogs().requests().back();
    }
};

TEST_F(FileDialog, AnswerTextAndTypeFollowTheChosenFilterAndName)
{
    struct Case {
        int filterId;
        bool isOpen;
        bool multiSelect;
        std::vector<std::string> names;
        int filterIndex;
        const char *text; // the answer text
        const char *type; // the type after the run ("kept" when it must stay as it was)
    };
    const Case cases[] = {
        // Workfile entry: the extension is appended in the pattern's own lower case.
        {800, false, false, {"macro"}, 1, "/srv/Work/macro.zf1", ".ZF1"},
        {800, true, false, {"MacRo.ZF1"}, 1, "/srv/Work/MacRo.ZF1", ".ZF1"},
        // All files: the name as typed, no type.
        {800, true, false, {"notes"}, 6, "/srv/Work/notes", ""},
        {809, false, false, {"notes.txt"}, 1, "/srv/Work/notes.txt", ""},
        // Lotus: .wk3 and .wks kept, anything else becomes .wk1.
        {815, true, false, {"data.wk3"}, 2, "/srv/Work/data.wk3", ".WK3"},
        {815, true, false, {"data"}, 2, "/srv/Work/data.wk1", ".WK1"},
        {815, true, false, {"data.WK1"}, 2, "/srv/Work/data.WK1", ".WK1"},
        // A program name under a workfile filter keeps its own type.
        {800, true, false, {"x.prg"}, 1, "/srv/Work/x.prg", ".PRG"},
        {800, true, false, {"x.dat"}, 1, "/srv/Work/x.dat.zf1", ".ZF1"},
        // The old Mac workfile entry in an Open dialog.
        {800, true, false, {"macw"}, 4, "/srv/Work/macw", "macw"},
        // A pattern list stays the type, the name as typed.
        {818, true, false, {"base"}, 1, "/srv/Work/base", "*.zdb;"},
        // Blanks quote; several files each after one blank, quoted.
        {800, true, false, {"my data.zf1"}, 1, "\"/srv/Work/my data.zf1\"", ".ZF1"},
        {810,
         true,
         true,
         {"a.dbs", "b c.dbs"},
         1,
         " \"/srv/Work/a.dbs\" \"/srv/Work/b c.dbs\"",
         "kept"},
        {810, true, true, {"one.dbs"}, 1, "/srv/Work/one.dbs", "kept"},
        // Absolute names stay where they are.
        {809, true, false, {"/other/Place/t.prg"}, 2, "/other/Place/t.prg", ".PRG"},
        // Cancel: empty text, type kept.
        {800, true, false, {}, 1, "", "kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.filterId) + " " + c.text);
        answer(c.names, c.filterIndex);
        vstring type("kept");
        const ChosenFiles chosen =
            runFileDialog(type, c.filterId, c.isOpen, nullptr, nullptr, c.multiSelect);
        EXPECT_EQ(chosen.text.toStdString(), c.text);
        EXPECT_EQ(type.toStdString(), c.type);
        ASSERT_EQ(chosen.paths.size(), c.names.size());
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(FileDialog, PathsAreWholeValuesWithTheAppendedExtension)
{
    answer({"a b\"c", "d.dbs"});
    vstring type;
    const ChosenFiles chosen = runFileDialog(type, 810, true, nullptr, nullptr, true);
    ASSERT_EQ(chosen.paths.size(), 2u);
    EXPECT_EQ(chosen.paths[0].toStdString(), "/srv/Work/a b\"c");
    EXPECT_EQ(chosen.paths[1].toStdString(), "/srv/Work/d.dbs");

    answer({"my macro"});
    const ChosenFiles one = runFileDialog(type, 801, false, nullptr, nullptr, false);
    ASSERT_EQ(one.paths.size(), 1u);
    EXPECT_EQ(one.paths[0].toStdString(), "/srv/Work/my macro.zf1");
}

TEST_F(FileDialog, RequestCarriesTitleFiltersAndStartFolder)
{
    const fs::path folder = fs::temp_directory_path() / ("zolvin-fd-" + std::to_string(getpid()));
    fs::create_directories(folder / "Sub Dir");

    vstring type;
    (void)chooseFileName(800, true, nullptr, nullptr, false);
    EXPECT_EQ(lastRequest().title, "Open");
    ASSERT_EQ(lastRequest().filters.size(), 6u);
    EXPECT_EQ(lastRequest().filters[0].description, "Workfile(*.zf1)");
    EXPECT_EQ(lastRequest().filters[3].pattern, "*.*?");
    EXPECT_EQ(lastRequest().filters[5].description, "Text-ASCII(*.*)");
    EXPECT_EQ(lastRequest().startFolder, "/srv/Work");

    // An existing folder of the start name becomes the start folder.
    const vstring inFolder((folder / "Sub Dir" / "Prog.PRG").string());
    (void)showFileDialog(type, 808, false, &inFolder, nullptr, false);
    EXPECT_EQ(lastRequest().title, "SaveAs");
    EXPECT_EQ(lastRequest().startFolder, (folder / "Sub Dir").string());
    EXPECT_EQ(lastRequest().startName, "Prog.PRG");

    // A missing folder: the default folder and the whole start name.
    const vstring missing("/no/such/folder/x.prg");
    (void)showFileDialog(type, 808, false, &missing, nullptr, false);
    EXPECT_EQ(lastRequest().startFolder, "/srv/Work");
    EXPECT_EQ(lastRequest().startName, "/no/such/folder/x.prg");
    fs::remove_all(folder);
}

TEST_F(FileDialog, UpdateDefaultDirectoryKeepsCaseAndTheWorkingFolder)
{
    const fs::path root = fs::temp_directory_path() / ("zolvin-fdu-" + std::to_string(getpid()));
    fs::create_directories(root / "Mixed Case");
    zolvinIni().iniPath = vstring(root.string());
    const std::string workingBefore = platform::currentFolder();

    // Cancel keeps the flag off and the folder as it was.
    answer({}, 1, 1);
    vstring type;
    (void)runFileDialog(type, 800, true, nullptr, nullptr, false);
    EXPECT_FALSE(updateDefaultDirectoryFlag());
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), "/srv/Work");

    const std::string chosen = (root / "Mixed Case" / "Data.zf1").string();
    answer({chosen}, 1, 1);
    (void)runFileDialog(type, 800, true, nullptr, nullptr, false);
    EXPECT_TRUE(updateDefaultDirectoryFlag());
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), (root / "Mixed Case").string());
    std::ifstream file(root / "Zolvin32.ini");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find((root / "Mixed Case").string()), std::string::npos) << text.str();
    EXPECT_EQ(platform::currentFolder(), workingBefore);
    // The flag is kept for the next dialog.
    (void)runFileDialog(type, 800, true, nullptr, nullptr, false);
    EXPECT_TRUE(lastRequest().updateDefaultDirectory);
    fs::remove_all(root);
}

} // namespace
} // namespace zolvin
