// state_space_window_test.cpp: the state-space object's window over the started application:
// Estimate through the scripted maximum-likelihood dialog, the text pane's edits taken back with
// the "invalidate estimates" question before another view, the workfile's coefficients kept
// through a view that answers Yes, MergeText, and Define State Space from the Procs menu.
#include "shell/state_space_window.h"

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
#include "statespace/ss_auto_spec.h"
#include "statespace/state_space.h"
#include "system/ml_estimation_dialog.h"
#include "workfile/store/workfile.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A text without its trailing line ends (the pane keeps an empty last line of its own).
std::string lines(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

const char *const question = "Changes have been made to the Sspace object. Saving changes will "
                             "invalidate estimates.\nSave changes?";

class StateSpaceWindows : public ShellTest {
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
        platform::scriptedQuestions().clearAsked();
        dialogState().dialogsAvailable = true;
        // A local level over forty observations of a trend with a wave.
        for (const char *line : {"CREATE U 40", "SERIES Y = @TREND + 6*@SIN(1.7*@TREND)",
                                 "SSPACE SS1", "C(1) = 2", "C(2) = 1"}) {
            (void)executeCommandText(vstring(line));
            ASSERT_FALSE(errorPending()) << line << " " << errorMessageText().text();
        }
        ss1().appendLine("@signal y = sv1 + [var = exp(c(1))]");
        ss1().appendLine("@state sv1 = sv1(-1) + [var = exp(c(2))]");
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
    static StateSpace &ss1()
    {
        return *asStateSpace(currentWorkfile()->findObject(vstring("SS1"), 0, false));
    }
    static TStateSpaceWindow *windowOf(StateSpace &space)
    {
        return dynamic_cast<TStateSpaceWindow *>(space.openWindow());
    }
    static int shownCode(TNOBWindow &window)
    {
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
    static TTextSubWindow *textPane(TNOBWindow &window)
    {
        return dynamic_cast<TTextSubWindow *>(window.pane());
    }
    static std::string paneText(TNOBWindow &window)
    {
        TTextSubWindow *pane = textPane(window);
        return pane && pane->editor() ? pane->editor()->text() : std::string("(no text pane)");
    }
    static std::vector<std::uint64_t> coefBits()
    {
        std::vector<std::uint64_t> bits;
        for (int i = 0; i < 2; ++i)
            bits.push_back(std::bit_cast<std::uint64_t>(currentWorkfile()->coefs()->storage()[i]));
        return bits;
    }
    // The text pane shown with an edit the user typed.
    static void editText(TStateSpaceWindow &window, const std::string &text)
    {
        ASSERT_TRUE(window.dispatchCommand(1000));
        TTextSubWindow *pane = textPane(window);
        ASSERT_TRUE(pane && pane->editor());
        pane->setEditorText(text);
        pane->editor()->setModified(true);
    }
    void estimateThroughWindow(TStateSpaceWindow &window)
    {
        driver.scriptDialog("MLAdvEst").type(mlConvergenceEdit, "1e-8").press(1);
        ASSERT_TRUE(window.dispatchCommand(204));
        ASSERT_EQ(ss1().estimated, 1) << errorMessageText().text();
    }
    std::vector<std::string> optionWords() const
    {
        std::vector<std::string> words;
        for (const vstring &option : ss1().options)
            if (!option.isEmpty())
                words.push_back(option.toStdString());
        return words;
    }

    platform::ScratchFolder folder_;
};

TEST_F(StateSpaceWindows, EstimateThroughTheDialog)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr) << errorMessageText().text();
    EXPECT_EQ(window->caption().find("Sspace: SS1"), 0u) << window->caption();

    // The dialog comes filled from the options; OK's answer becomes the options in order.
    std::string iterations;
    std::string sample;
    driver.scriptDialog("MLAdvEst")
        .then([&](platform::Dialog &) {
            iterations = mlAdvEstTransfer().iterations;
            sample = mlAdvEstTransfer().sample;
            return true;
        })
        .check(mlBhhhRadio)
        .type(mlIterationsEdit, "200")
        .type(mlConvergenceEdit, "1e-7")
        .check(mlShowSettingsCheck)
        .press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(iterations, std::to_string(zolvinIni().maxIterations));
    EXPECT_EQ(sample, "1 40");
    EXPECT_EQ(optionWords(),
              (std::vector<std::string>{"B", "M=200", "C=1e-07", "DERIV=A", "+SHOWOPTS"}));
    ASSERT_EQ(ss1().estimated, 1) << errorMessageText().text();
    EXPECT_EQ(shownCode(*window), stateSpaceViewOutput);

    // Marquardt: no "B"; a rejected entry opens the dialog again, whose Cancel changes nothing.
    const double logLikelihood = ss1().logLikelihood;
    driver.scriptDialog("MLAdvEst").check(mlMarquardtRadio).type(mlIterationsEdit, "0").press(1);
    driver.scriptDialog("MLAdvEst").press(2);
    const std::size_t runsBefore = driver.dialogs().runs().size();
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(driver.dialogs().runs().size(), runsBefore + 2);
    EXPECT_EQ(ss1().estimated, 1);
    EXPECT_EQ(ss1().logLikelihood, logLikelihood);
    EXPECT_EQ(optionWords()[0], "B");
    EXPECT_EQ(shownCode(*window), stateSpaceViewOutput);

    // Cancel over edits in the text pane: no question, the edits stay where they are.
    editText(*window, std::string(ss1().view()) + "' a comment\r\n");
    platform::scriptedQuestions().clearAsked();
    driver.scriptDialog("MLAdvEst").press(2);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    ASSERT_NE(textPane(*window), nullptr);
    EXPECT_TRUE(textPane(*window)->hasEdits());
    EXPECT_EQ(ss1().estimated, 1);
    textPane(*window)->discardEdits();

    driver.scriptDialog("MLAdvEst").check(mlMarquardtRadio).check(mlSpeedRadio).press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(optionWords()[0].substr(0, 2), "M=");
    EXPECT_EQ(optionWords()[2], "DERIV=F");
    EXPECT_EQ(optionWords()[3], "+SHOWOPTS");

    // A failed estimation: the specification.
    driver.scriptDialog("MLAdvEst").type(mlSampleEdit, "nosuch 9").press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_EQ(ss1().estimated, 0);
    EXPECT_EQ(shownCode(*window), stateSpaceViewSpecification);
    window->shutDown();
}

TEST_F(StateSpaceWindows, EditedTextIsTakenBackWithTheQuestion)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    const std::string old(ss1().view());
    const std::string edited = old + "' a comment\r\n";

    // Unestimated: taken back without a question when the workfile is saved.
    editText(*window, edited);
    ASSERT_TRUE(ss1().confirmPendingEdit());
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(lines(ss1().view()), lines(edited));
    ASSERT_TRUE(ss1().setText(old));
    ASSERT_TRUE(window->dispatchCommand(1000));
    textPane(*window)->discardEdits();

    estimateThroughWindow(*window);
    const double logLikelihood = ss1().logLikelihood;
    const struct {
        int answer;
        bool estimated;
        const char *objectText;
        bool paneEdited;
    } answers[] = {
        {2, true, "old", true},  // Cancel: the edits stay in the pane, nothing is built
        {7, true, "old", false}, // No: the old text back in the pane, nothing is built
        {6, false, "new", true}, // Yes: the estimates go, the new text is the object's
    };
    for (const auto &a : answers) {
        editText(*window, edited);
        platform::scriptedQuestions().clearAsked();
        platform::scriptedQuestions().queueAnswer(a.answer);
        ASSERT_TRUE(window->dispatchCommand(1000 + stateSpaceViewStructure));
        EXPECT_FALSE(errorPending()) << a.answer << " " << errorMessageText().text();
        ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u) << a.answer;
        EXPECT_EQ(platform::scriptedQuestions().asked()[0].templateName, "YNCQuestion");
        EXPECT_EQ(platform::scriptedQuestions().asked()[0].text, question);
        EXPECT_EQ(ss1().estimated, a.estimated ? 1 : 0) << a.answer;
        EXPECT_EQ(lines(ss1().view()), lines(std::string(a.objectText) == "old" ? old : edited))
            << a.answer;
        if (a.estimated) {
            EXPECT_EQ(ss1().logLikelihood, logLikelihood);
            // Nothing was built: the text pane stays, with or without the edits.
            ASSERT_NE(textPane(*window), nullptr) << a.answer;
            EXPECT_EQ(paneText(*window), a.paneEdited ? edited : old) << a.answer;
            EXPECT_EQ(textPane(*window)->hasEdits(), a.paneEdited) << a.answer;
        } else {
            EXPECT_EQ(textPane(*window), nullptr); // the structure view was built
        }
        if (a.answer == 2) {
            // Leave the Cancel's edits behind for the next answer.
            textPane(*window)->discardEdits();
        }
    }
    window->shutDown();
}

TEST_F(StateSpaceWindows, ProgramsTakeEditsBackAndDropStaleEstimates)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    const std::string edited = std::string(ss1().view()) + "' a comment\r\n";
    editText(*window, edited);
    programState().programRunning = true;
    EXPECT_TRUE(ss1().syncFromWindow());
    programState().programRunning = false;
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(lines(ss1().view()), lines(edited));
    // The estimates were those of another text.
    EXPECT_EQ(ss1().estimated, 0);
    window->shutDown();
}

TEST_F(StateSpaceWindows, YesInsideAViewKeepsTheWorkfilesCoefficients)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    currentWorkfile()->coefs()->storage()[0] = 0.25;
    currentWorkfile()->coefs()->storage()[1] = -0.75;
    const auto before = coefBits();
    // The coefficient values view installs the estimates around its handler.
    editText(*window, std::string(ss1().view()) + "' a comment\r\n");
    platform::scriptedQuestions().queueAnswer(6);
    ASSERT_TRUE(window->dispatchCommand(1000 + stateSpaceViewCoefficientValues));
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(ss1().estimated, 0);
    EXPECT_EQ(coefBits(), before);
    // Straight through the object (no window pass first): the same.
    estimateThroughWindow(*window);
    currentWorkfile()->coefs()->storage()[0] = 0.25;
    currentWorkfile()->coefs()->storage()[1] = -0.75;
    editText(*window, std::string(ss1().view()) + "' another\r\n");
    platform::scriptedQuestions().queueAnswer(6);
    delete ss1().makeView(stateSpaceViewCoefficientValues, 0);
    EXPECT_EQ(ss1().estimated, 0);
    EXPECT_EQ(coefBits(), before);
    window->shutDown();
}

TEST_F(StateSpaceWindows, MergeTextClearsTheEstimatesUnlessRefused)
{
    {
        std::ofstream(folder_.file("more.txt"), std::ios::binary) << "' merged line\r\n";
    }
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    const std::string before(ss1().view());
    ASSERT_TRUE(window->dispatchCommand(1000));

    // No and Cancel stop silently.
    for (int answer : {7, 2}) {
        platform::scriptedQuestions().clearAsked();
        platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
        platform::scriptedQuestions().queueAnswer(answer);
        ASSERT_TRUE(window->dispatchCommand(225));
        EXPECT_FALSE(errorPending()) << answer;
        ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u) << answer;
        EXPECT_EQ(ss1().estimated, 1) << answer;
        EXPECT_EQ(std::string(ss1().view()), before) << answer;
        EXPECT_EQ(paneText(*window).find("merged line") != std::string::npos, answer == 2);
        textPane(*window)->discardEdits();
    }
    const auto &filters = platform::scriptedFileDialogs().requests().back().filters;
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Text-ASCII(*.*)");

    // Yes: merged, estimates cleared, the specification shown.
    platform::scriptedFileDialogs().queueAnswer({{"more.txt"}, 1, -1});
    platform::scriptedQuestions().queueAnswer(6);
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(ss1().estimated, 0);
    EXPECT_EQ(shownCode(*window), stateSpaceViewSpecification);
    EXPECT_EQ(lines(ss1().view()), lines(before + "' merged line\r\n"));

    // A folder is not a text file: its error, and the text as it was.
    const std::string now(ss1().view());
    platform::scriptedFileDialogs().queueAnswer({{folder_.path()}, 1, -1});
    ASSERT_TRUE(window->dispatchCommand(225));
    EXPECT_EQ(std::string(ss1().view()), now);
    window->shutDown();
}

TEST_F(StateSpaceWindows, DefineStateSpaceFromTheProcsMenu)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    const std::string before(ss1().view());
    driver.scriptDialog("Auto-Specification").type(autospec::dependents, "y").press(2);
    ASSERT_TRUE(window->dispatchCommand(1000 + stateSpaceViewAutoSpecify));
    EXPECT_EQ(ss1().estimated, 1);
    EXPECT_EQ(std::string(ss1().view()), before);

    driver.scriptDialog("Auto-Specification")
        .type(autospec::dependents, "y")
        .page(1)
        .type(autospec::randomWalk, "c")
        .press(1);
    ASSERT_TRUE(window->dispatchCommand(1000 + stateSpaceViewAutoSpecify));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(ss1().estimated, 0);
    const std::string made = "@signal y = sv1 + [var = exp(c(1))]\r\n\r\n"
                             "@state sv1 = sv1(-1) + [var = exp(c(2))]\r\n";
    EXPECT_EQ(std::string(ss1().view()), made);
    EXPECT_EQ(shownCode(*window), stateSpaceViewSpecification);
    EXPECT_EQ(paneText(*window), made);
    window->shutDown();
}

TEST_F(StateSpaceWindows, UpdateRefreshesInPlaceAndRemakesTheWaldViewQuietly)
{
    TStateSpaceWindow *window = windowOf(ss1());
    ASSERT_NE(window, nullptr);
    estimateThroughWindow(*window);
    TSubWindow *shown = window->pane();
    std::size_t runs = driver.dialogs().runs().size();
    window->refresh();
    EXPECT_EQ(window->pane(), shown);
    EXPECT_EQ(driver.dialogs().runs().size(), runs);
    // The Wald view is made again, quietly: without restrictions to test it fails, and the
    // failure is dropped, not left for the next command; the window keeps what it showed.
    ss1().setCurrentView(stateSpaceViewWald);
    window->refresh();
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(window->pane(), shown);
    window->shutDown();
}

} // namespace
} // namespace zolvin
