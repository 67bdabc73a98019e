// mle_window_test.cpp: the likelihood object's window over the started application: its button
// bar, Estimate through the scripted maximum-likelihood dialog (output after a success, the text
// after a failure) and MergeText with the save-changes question.
#include "shell/mle_window.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/file_dialog.h"
#include "shell/edit_client.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "shell/text_sub_window.h"
#include "system/logl_object.h"
#include "system/ml_estimation_dialog.h"
#include "workfile/store/workfile.h"

#include <fstream>
#include <string>

namespace zolvin {
namespace {

class MleWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        ASSERT_TRUE(zolvinIni().setDefaultPath(vstring(folder_.path()), false));
        platform::scriptedFileDialogs().clear();
        dialogState().dialogsAvailable = true;
        // A normal mean by maximum likelihood over eight observations.
        for (const char *line : {"CREATE U 8", "SERIES Y = @TREND", "LOGL L1", "PARAM C(1) 0"}) {
            (void)executeCommandText(vstring(line));
            ASSERT_FALSE(errorPending()) << line << " " << errorMessageText().text();
        }
        l1().appendLine("lf = -0.5*(y - c(1))^2");
        l1().appendLine("@logl lf");
    }
    void TearDown() override
    {
        platform::scriptedFileDialogs().clear();
        programState().programRunning = false;
        setErrorBoxEnabled(true);
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static LogL &l1() { return *asLogL(currentWorkfile()->findObject(vstring("L1"), 0, false)); }
    static TMLEWindow *windowOf(LogL &logl)
    {
        return dynamic_cast<TMLEWindow *>(logl.openWindow());
    }
    static int shownCode(TNOBWindow &window)
    {
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
    static std::string paneText(TNOBWindow &window)
    {
        auto *pane = dynamic_cast<TTextSubWindow *>(window.pane());
        return pane && pane->editor() ? pane->editor()->text() : std::string("(no text pane)");
    }
    static bool paneModified(TNOBWindow &window)
    {
        auto *pane = dynamic_cast<TTextSubWindow *>(window.pane());
        return pane && pane->editor() && pane->editor()->isModified();
    }
    // Estimates through the window's Estimate and the dialog's OK.
    void estimateThroughWindow(TMLEWindow &window)
    {
        driver.scriptDialog("MLAdvEst").type(mlConvergenceEdit, "1e-10").press(1);
        ASSERT_TRUE(window.dispatchCommand(204));
    }

    platform::ScratchFolder folder_;
};

TEST_F(MleWindows, BarEstimateAndAFailedEstimation)
{
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ObjectWindow *opened = l1().openWindow();
    ASSERT_NE(opened, nullptr) << errorCode() << errorMessageText().text() << " "
                               << (shellState().frame != nullptr) << l1().view();
    TMLEWindow *window = dynamic_cast<TMLEWindow *>(opened);
    ASSERT_NE(window, nullptr) << typeid(*opened).name();
    const struct {
        const char *label;
        int id;
    } expected[] = {{"View", 471},   {"Procs", 1226}, {"Objects", 274},   {"Print", 229},
                    {"Name", 472},   {"Freeze", 418}, {"MergeText", 225}, {"Estimate", 204},
                    {"Stats", 1001}, {"Spec", 1000}};
    const std::vector<platform::Button *> &buttons = window->buttons();
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), expected[i].label);
        EXPECT_EQ(buttons[i]->childId(), expected[i].id);
    }

    estimateThroughWindow(*window);
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_TRUE(l1().hasEstimates());
    EXPECT_NEAR(l1().coefficients->storage()[0], 3.5, 1e-6); // the mean of 0 .. 7
    EXPECT_EQ(shownCode(*window), loglViewOutput);

    // Cancel changes nothing.
    driver.scriptDialog("MLAdvEst").press(2);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_TRUE(l1().hasEstimates());
    EXPECT_EQ(shownCode(*window), loglViewOutput);

    // A sample the parser refuses: the error, and the text shown.
    driver.scriptDialog("MLAdvEst").type(mlSampleEdit, "nosuch 9").press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_FALSE(l1().hasEstimates());
    EXPECT_EQ(shownCode(*window), loglViewSpecification);
    window->shutDown();
}

TEST_F(MleWindows, MergeTextAsksBeforeDroppingTheEstimates)
{
    {
        std::ofstream(folder_.file("more.txt"), std::ios::binary) << "' merged line\r\n";
    }
    TMLEWindow *window = windowOf(l1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    ASSERT_TRUE(l1().hasEstimates());
    const std::string before(l1().view());
    ASSERT_TRUE(window->dispatchCommand(1000)); // the text
    ASSERT_EQ(shownCode(*window), loglViewSpecification);

    // No: text and results as they were.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
    platform::scriptedQuestions().queueAnswer(7);
    ASSERT_TRUE(window->dispatchCommand(225));
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].templateName, "YNCQuestion");
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              "Changes have been made to the LogL object. Saving changes will invalidate "
              "estimates.\n\nSave changes?");
    EXPECT_TRUE(l1().hasEstimates());
    EXPECT_EQ(std::string(l1().view()), before);
    EXPECT_EQ(paneText(*window).find("merged line"), std::string::npos);
    EXPECT_FALSE(paneModified(*window));
    const auto &filters = platform::scriptedFileDialogs().requests().back().filters;
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Text-ASCII(*.*)");
    EXPECT_EQ(filters[1].pattern, "*.prg");

    // Cancel: the pane keeps the merged text as an edit, the results stay.
    platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
    platform::scriptedQuestions().queueAnswer(2);
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_TRUE(l1().hasEstimates());
    EXPECT_NE(paneText(*window).find("' merged line"), std::string::npos);
    EXPECT_TRUE(paneModified(*window));
    EXPECT_EQ(std::string(l1().view()), before);

    // Yes: the text taken, the results cleared, the text shown.
    platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
    platform::scriptedQuestions().queueAnswer(6);
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_FALSE(l1().hasEstimates());
    EXPECT_EQ(shownCode(*window), loglViewSpecification);
    EXPECT_NE(std::string(l1().view()).find("' merged line"), std::string::npos);

    // In a program no question: the text is taken and the results go.
    estimateThroughWindow(*window);
    ASSERT_TRUE(l1().hasEstimates());
    ASSERT_TRUE(window->dispatchCommand(1000));
    platform::scriptedQuestions().clearAsked();
    platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
    programState().programRunning = true;
    ASSERT_TRUE(window->dispatchCommand(225));
    programState().programRunning = false;
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_FALSE(l1().hasEstimates());

    // No file chosen: nothing happens.
    const std::string now(l1().view());
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_EQ(std::string(l1().view()), now);
    window->shutDown();
}

} // namespace
} // namespace zolvin
