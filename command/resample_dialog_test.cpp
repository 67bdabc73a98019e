// resample_dialog_test.cpp: the Resample dialog with scripted answers: its defaults, Cancel,
// drawing without replacement, where it may not ask, and the settings its answers give.
#include "command/resample_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

using platform::Button;
using platform::Dialog;
using platform::Edit;

// Checks the Resample dialog by queueing scripted steps on a test driver and then running the
// dialog, which plays them in order. Steps that inspect controls use the numeric ids of the
// dialog's controls, so a changed id must be changed here too. The fixture installs the form and
// marks a command as in progress so that dialogs may be shown, and afterwards undoes both. One
// test skips the dialog and checks just how a filled record turns into settings.
class ResampleDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installResampleDialogForm();
        programState().commandInProgress = true;
    }
    // Program state and the installed dialog are global, so they are reset here; programRunning is
    // included because the batch test sets it.
    void TearDown() override
    {
        programState().commandInProgress = false;
        programState().programRunning = false;
        installResampleDialog(nullptr);
        clearError();
    }
    static bool checked(Dialog &dialog, int id)
    {
        // A missing control reads as unchecked, so a false result alone does not show that the
        // control exists.
        auto *button = dynamic_cast<Button *>(dialog.control(id));
        return button && button->isChecked();
    }
    static std::string text(Dialog &dialog, int id)
    {
        auto *field = dynamic_cast<Edit *>(dialog.control(id));
        // "(none)" keeps a missing field apart from an empty one.
        return field ? field->text() : "(none)";
    }
    // The control is used without a null test, so the id must exist in the dialog.
    static bool enabled(Dialog &dialog, int id) { return dialog.control(id)->isEnabled(); }

    platform::TestDriver driver;
};

TEST_F(ResampleDialogTest, ShowsItsDefaultsAndCancelKeepsThem)
{
    ResampleDialogData data;
    data.inputSampleText = "1990 2000";
    data.outputSampleText = "1990 2000";
    // The expectations sit in a lambda; this flag shows that it really ran.
    bool looked = false;
    driver.scriptDialog("BootStrapGroup")
        .then([&](Dialog &dialog) {
            looked = true;
            EXPECT_FALSE(checked(dialog, 3558));
            EXPECT_TRUE(checked(dialog, 3557));
            EXPECT_FALSE(checked(dialog, 3550));
            EXPECT_FALSE(checked(dialog, 3551));
            EXPECT_EQ(text(dialog, 3552), "");
            // The pattern is not set above, so "*_B" is the record's own default, as is the block
            // size "1".
            EXPECT_EQ(text(dialog, 3553), "*_B");
            EXPECT_EQ(text(dialog, 3554), "1990 2000");
            EXPECT_EQ(text(dialog, 3555), "1990 2000");
            EXPECT_EQ(text(dialog, 3556), "1");
        })
        .type(3556, "4")
        .press(2);
    EXPECT_EQ(runResampleDialog(data), 2);
    EXPECT_TRUE(looked);
    // The "4" typed before Cancel must not reach the record.
    EXPECT_EQ(data.blockSize, "1");
}

TEST_F(ResampleDialogTest, DrawingWithoutReplacementTurnsTheDrawOptionsOff)
{
    ResampleDialogData data;
    driver.scriptDialog("BootStrapGroup")
        .check(3551)
        .then([&](Dialog &dialog) {
            EXPECT_TRUE(checked(dialog, 3551));
            EXPECT_FALSE(checked(dialog, 3557));
        })
        .check(3558)
        .then([&](Dialog &dialog) {
            EXPECT_TRUE(checked(dialog, 3557));
            EXPECT_FALSE(checked(dialog, 3551));
            for (int id : {3552, 3556, 3550, 3551})
                EXPECT_FALSE(enabled(dialog, id)) << id;
            EXPECT_TRUE(enabled(dialog, 3553));
        })
        .check(3558, false)
        .then([&](Dialog &dialog) {
            // Unticking the box must enable the same four controls again.
            for (int id : {3552, 3556, 3550, 3551})
                EXPECT_TRUE(enabled(dialog, id)) << id;
        })
        .check(3558)
        .type(3553, "*_p")
        .press(1);
    // An assertion stops the test here, since the settings below mean something only after OK.
    ASSERT_EQ(runResampleDialog(data), 1);
    ResampleSettings settings;
    readResampleDialogData(data, settings);
    EXPECT_TRUE(settings.permute);
    EXPECT_FALSE(settings.excludeNA);
    // The typed "*_p" comes back in upper case.
    EXPECT_EQ(settings.namePattern, "*_P");
}

TEST_F(ResampleDialogTest, AnswersBecomeSettings)
{
    // The first three fields fill the record, the last three are the settings expected from it.
    struct Case {
        int exclude, copyRows;
        const char *block;
        bool excludeNA, copyNA;
        int blockSize;
    };
    // Copying NA rows implies excluding NAs, so the third case expects both flags although exclude
    // is 0. The block " 2" reads as 2 despite its blank, and "abc" reads as 0.
    const Case cases[] = {
        {0, 0, "1", false, false, 1},
        {1, 0, "3", true, false, 3},
        {0, 1, " 2", true, true, 2},
        {0, 0, "abc", false, false, 0},
    };
    for (const Case &c : cases) {
        ResampleDialogData data;
        // Include is on exactly when neither other choice is, as in a radio group.
        data.includeNA = c.exclude == 0 && c.copyRows == 0;
        data.excludeNA = c.exclude;
        data.copyNARows = c.copyRows;
        data.blockSize = c.block;
        data.weightName = "w";
        data.outputSampleText = "1 5 if x>0";
        ResampleSettings settings;
        readResampleDialogData(data, settings);
        SCOPED_TRACE(c.block);
        EXPECT_EQ(settings.excludeNA, c.excludeNA);
        EXPECT_EQ(settings.copyNARows, c.copyNA);
        EXPECT_EQ(settings.blockSize, c.blockSize);
        EXPECT_EQ(settings.weightName, "W");
        EXPECT_EQ(settings.outputSampleText, "1 5 IF X>0");
    }
}

TEST_F(ResampleDialogTest, ProgramsAndBatchInputGetError80)
{
    ResampleDialogData data;
    // A command is still marked as in progress by SetUp, so the running program alone causes the
    // refusal.
    programState().programRunning = true;
    EXPECT_EQ(runResampleDialog(data), -1);
    EXPECT_EQ(errorCode(), errBatchMode);
    // An empty run list proves that no dialog was opened before the error was set.
    EXPECT_TRUE(driver.dialogs().runs().empty());
}

} // namespace
} // namespace zolvin
