// text_records_test.cpp: text objects in workfile files: the record's bytes, a load and save by
// the program itself, files of the version without pane settings, and damaged records.
#include "output/text_records.h"

#include "output/output_test_fixtures_internal.h"
#include "output/text_object.h"
#include "platform/testing/program_run.h"
#include "platform/testing/test_files.h"
#include "workfile/store/workfile_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zolvin {
namespace {

// The text of the test's text object: CR LF lines, a tab and a two-byte character.
const std::string notesText = "Line one\r\n\tTab \xC3\xA9\r\n";

// Its record as the layout gives it: i16 0, the length (19) as i32, the two
// pane settings as i16, then the text and its zero, little-endian.
std::string expectedRecord(int noWordWrap, int fixedPitchFont)
{
    std::string record = {
        0, 0, 19, 0, 0, 0, static_cast<char>(noWordWrap), 0, static_cast<char>(fixedPitchFont), 0};
    return record + notesText + std::string(1, '\0');
}

class TextRecords : public OutputWorkfileTest {
protected:
    // The text object NOTES of a workfile file loaded here; null when absent.
    TextObject *loadNotes(const char *file)
    {
        loaded.reset(loadWorkfileFromFile(pathOf(file)));
        if (!loaded)
            return nullptr;
        return dynamic_cast<TextObject *>(loaded->findObject("NOTES", 0, false));
    }
    // Runs the program on the commands in the test's folder.
    platform::ProcessOutcome runProgram(const std::string &commands)
    {
        return platform::runCommandsInFolder(ZOLVIN_BINARY, folder, commands);
    }

    std::unique_ptr<workfile> loaded;
};

TEST_F(TextRecords, ProgramLoadsAndSavesTextObjectsUnchanged)
{
    ASSERT_TRUE(run("CREATE U 5"));
    auto *notes = new TextObject();
    notes->appendLine("Line one");
    notes->appendLine("\tTab \xC3\xA9");
    notes->setNoWordWrap(1);
    notes->setFixedPitchFont(1);
    ASSERT_TRUE(notes->rename("NOTES", true, true)); // the workfile owns it now
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("t.zf1"), false));
    const std::string bytes = file_testing::fileText(folder / "t.zf1");
    const std::size_t record = bytes.find(expectedRecord(1, 1));
    ASSERT_NE(record, std::string::npos);

    // The same file as version 8.432 (minor version at offset 36), whose text
    // records carry no pane settings: they read as 0.
    std::string old = bytes;
    old[34] = 8;
    old[35] = 0;
    old[36] = static_cast<char>(432 & 0xFF);
    old[37] = static_cast<char>(432 >> 8);
    file_testing::writeFileText(folder / "old.zf1", old);

    const platform::ProcessOutcome outcome = runProgram("load t\nsave t2\nload old\nsave old2\n");
    ASSERT_TRUE(outcome.succeeded()) << outcome.failure << outcome.errorTail;
    EXPECT_EQ(outcome.errorTail, "");
    TextObject *saved = loadNotes("t2.zf1");
    ASSERT_NE(saved, nullptr) << errorMessageText().toStdString();
    EXPECT_EQ(saved->view(), notesText);
    EXPECT_EQ(saved->noWordWrap(), 1);
    EXPECT_EQ(saved->fixedPitchFont(), 1);
    EXPECT_NE(file_testing::fileText(folder / "t2.zf1").find(expectedRecord(1, 1)),
              std::string::npos);
    TextObject *fromOld = loadNotes("old2.zf1");
    ASSERT_NE(fromOld, nullptr) << errorMessageText().toStdString();
    EXPECT_EQ(fromOld->view(), notesText);
    EXPECT_EQ(fromOld->noWordWrap(), 0);
    EXPECT_EQ(fromOld->fixedPitchFont(), 0);
    EXPECT_NE(file_testing::fileText(folder / "old2.zf1").find(expectedRecord(0, 0)),
              std::string::npos);
}

TEST_F(TextRecords, LengthMustMatchTheTrailingText)
{
    ASSERT_TRUE(run("CREATE U 5"));
    auto *notes = new TextObject();
    notes->appendLine("Line one");
    notes->appendLine("\tTab \xC3\xA9");
    ASSERT_TRUE(notes->rename("NOTES", true, true));
    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("t.zf1"), false));
    const std::string bytes = file_testing::fileText(folder / "t.zf1");
    const std::size_t record = bytes.find(expectedRecord(0, 0));
    ASSERT_NE(record, std::string::npos);
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);

    // A length one larger, one smaller, negative, or huge: the format error.
    for (const std::uint32_t length : {20u, 18u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        std::string damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[record + 2 + static_cast<std::size_t>(i)] =
                static_cast<char>(length >> (8 * i));
        file_testing::writeFileText(folder / "bad.zf1", damaged);
        EXPECT_EQ(loadNotes("bad.zf1"), nullptr);
        EXPECT_EQ(errorCode(), errReadingFile) << length;
        clearError();
    }
    EXPECT_NE(loadNotes("t.zf1"), nullptr);
}

} // namespace
} // namespace zolvin
