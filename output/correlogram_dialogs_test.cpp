// correlogram_dialogs_test.cpp: the correlogram and lag specification dialogs with scripted
// answers: what they show, what OK and Cancel write back, and the view that asks first.
#include "output/correlogram_dialogs.h"

#include "output/correlogram.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"

#include <cmath>

namespace zolvin {
namespace {

using platform::Button;
using platform::Dialog;
using platform::Edit;

class CorrelogramDialogTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        // 25 observations: the default is 12 lags.
        ASSERT_TRUE(run("CREATE U 25"));
        x = new series(vstring("X"), true, true);
        for (int obs = 0; obs < 25; ++obs)
            x->storage()[obs] = std::sin(obs);
    }
    static bool checked(Dialog &dialog, int id)
    {
        auto *button = dynamic_cast<Button *>(dialog.control(id));
        return button && button->isChecked();
    }
    static std::string field(Dialog &dialog, int id)
    {
        auto *edit = dynamic_cast<Edit *>(dialog.control(id));
        return edit ? edit->text() : "(none)";
    }

    platform::TestDriver driver;
    series *x = nullptr; // owned by the workfile
};

TEST_F(CorrelogramDialogTest, ShowsTheStoredSettings)
{
    struct Case {
        int lags, setting;
        const char *identShows, *lagShows;
        int checkedRadio;
    };
    // The correlogram dialog shows a count of 2 or more, the lag dialog any
    // count above 0; a difference order above 2 shows the second difference.
    const Case cases[] = {
        {0, 0, "12", "12", 685},
        {1, 7, "12", "1", 686},
        {5, 14 + 3, "5", "5", 687},
        {40, 35, "40", "40", 687},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lags);
        x->setOptionByte(1, c.lags);
        x->setOptionByte(2, c.setting);
        const IdentDialogData ident = identDialogData(*x, 12);
        EXPECT_EQ(ident.lags, c.identShows);
        EXPECT_EQ(lagDialogData(*x, 12).lags, c.lagShows);
        bool looked = false;
        driver.scriptDialog("IdentSpec").then([&](Dialog &dialog) {
            looked = true;
            EXPECT_EQ(field(dialog, 701), c.identShows);
            for (int id : {685, 686, 687})
                EXPECT_EQ(checked(dialog, id), id == c.checkedRadio) << id;
        });
        (void)runIdentDialog(*x);
        EXPECT_TRUE(looked);
    }
}

TEST_F(CorrelogramDialogTest, AnswersAreStoredAsTheRulesSay)
{
    // Entered 250 stores 200; the default stores 0; the transformation keeps
    // the remainder of option byte 2.
    x->setOptionByte(2, 3);
    driver.scriptDialog("IdentSpec").type(701, "250").check(686).press(1);
    EXPECT_EQ(runIdentDialog(*x), 1);
    EXPECT_EQ(x->optionByte(1), 200);
    EXPECT_EQ(x->optionByte(2), 7 + 3);
    driver.scriptDialog("IdentSpec").type(701, "12").check(685).press(1);
    EXPECT_EQ(runIdentDialog(*x), 1);
    EXPECT_EQ(x->optionByte(1), 0);
    EXPECT_EQ(x->optionByte(2), 3);
    driver.scriptDialog("LagSpec").type(340, "8").press(1);
    EXPECT_EQ(runLagDialog(*x), 1);
    EXPECT_EQ(x->optionByte(1), 8);
}

TEST_F(CorrelogramDialogTest, CancelWritesBackTheRecordAsFilled)
{
    // A stored count equal to the default becomes 0, a count of 1 becomes 0
    // in the correlogram dialog, a difference order above 2 becomes 2.
    x->setOptionByte(1, 12);
    x->setOptionByte(2, 3 * 7 + 4);
    driver.scriptDialog("IdentSpec").type(701, "30").press(2);
    EXPECT_EQ(runIdentDialog(*x), 2);
    EXPECT_EQ(x->optionByte(1), 0);
    EXPECT_EQ(x->optionByte(2), 2 * 7 + 4);
    x->setOptionByte(1, 1);
    driver.scriptDialog("IdentSpec").press(2);
    EXPECT_EQ(runIdentDialog(*x), 2);
    EXPECT_EQ(x->optionByte(1), 0);
    // The lag dialog keeps a count of 1.
    x->setOptionByte(1, 1);
    driver.scriptDialog("LagSpec").press(2);
    EXPECT_EQ(runLagDialog(*x), 2);
    EXPECT_EQ(x->optionByte(1), 1);
}

TEST_F(CorrelogramDialogTest, LagFieldReading)
{
    struct Case {
        const char *field;
        int stored;
    };
    const Case cases[] = {{"7", 7}, {"  9", 9}, {"+30x", 30}, {"-5", 0},    {"abc", 0},
                          {"", 0},  {"12", 0},  {"199", 199}, {"200", 200}, {"999999999999", 200}};
    for (const Case &c : cases)
        EXPECT_EQ(storedLagCount(c.field, 12), c.stored) << c.field;
}

TEST_F(CorrelogramDialogTest, TheViewAsksOnlyWhereDialogsCanBeAnswered)
{
    // Interactive: Cancel gives no view and no error; OK builds the table of
    // the answer.
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    driver.scriptDialog("IdentSpec").press(2);
    EXPECT_EQ(makeCorrelogramView(*x, *currentWorkfile()->currentSample()), nullptr);
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("IdentSpec").type(701, "5").press(1);
    std::unique_ptr<DenseTable> table(makeCorrelogramView(*x, *currentWorkfile()->currentSample()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dynamic_cast<IdentTable &>(*table).lagCount(), 5);
    // A program uses the stored bytes and asks nothing.
    programState().programRunning = true;
    const std::size_t runs = driver.dialogs().runs().size();
    table.reset(makeCorrelogramView(*x, *currentWorkfile()->currentSample()));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dynamic_cast<IdentTable &>(*table).lagCount(), 5);
    EXPECT_EQ(driver.dialogs().runs().size(), runs);
}

} // namespace
} // namespace zolvin
