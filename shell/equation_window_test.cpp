// equation_window_test.cpp: the equation window over the started application: the views it
// shows without estimates, its Estimate button running the scripted estimation dialogs, and
// the equation it keeps as its workfile's untitled equation.
#include "shell/nob_window.h"

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "equation/equation_object.h"
#include "numeric/testing/longley.h"
#include "output/text_object.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

class EquationWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        setErrorBoxEnabled(false);
        ASSERT_TRUE(executeCommandText(vstring("CREATE U 16")));
        const char *names[] = {"Y", "X1"};
        for (int column = 0; column < 2; ++column) {
            ASSERT_TRUE(executeCommandText(vstring(std::string("SERIES ") + names[column])));
            auto *values = dynamic_cast<series *>(
                currentWorkfile()->findObject(vstring(names[column]), 0, false));
            ASSERT_NE(values, nullptr);
            for (int obs = 0; obs < longley::observations; ++obs)
                *values->elementAddress(0, obs) = longley::data[obs][column];
        }
        ASSERT_TRUE(executeCommandText(vstring("EQUATION E0")));
    }
    void TearDown() override
    {
        setErrorBoxEnabled(true);
        platform::deleteCondemnedWindows();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static Equation &equationNamed(const char *name)
    {
        return *asEquation(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static TNOBWindow *windowOf(Equation &equation)
    {
        return dynamic_cast<TNOBWindow *>(equation.openWindow());
    }
    static int shownCode(TNOBWindow &window)
    {
        return window.pane() && window.pane()->getView() ? window.pane()->getView()->paneCode()
                                                         : -1;
    }
};

TEST_F(EquationWindows, UnestimatedEquationShowsTheRepresentations)
{
    TNOBWindow *window = windowOf(equationNamed("E0"));
    ASSERT_NE(window, nullptr) << errorMessageText().text();
    // Stats (1001) asks for the estimation output: the representations come instead.
    ASSERT_TRUE(window->dispatchCommand(1001));
    EXPECT_EQ(shownCode(*window), 0);
    EXPECT_NE(dynamic_cast<TextObject *>(window->pane()->getView()), nullptr);
    EXPECT_FALSE(errorPending());
    // The label is asked for as it is, without error 53 (the program has no
    // label view yet: the window falls back to the representations).
    ASSERT_TRUE(window->dispatchCommand(1080));
    EXPECT_FALSE(errorPending());
    // A view that needs estimates, asked for by its code, shows the representations too.
    ASSERT_TRUE(window->dispatchCommand(1004));
    EXPECT_EQ(shownCode(*window), 0);
    EXPECT_FALSE(errorPending());
    window->shutDown();
}

TEST_F(EquationWindows, EstimateReopensAfterAnErrorAndCancelKeepsTheResults)
{
    Equation &e0 = equationNamed("E0");
    TNOBWindow *window = windowOf(e0);
    ASSERT_NE(window, nullptr);
    std::string reopened;
    driver.scriptDialog("EqSpec").type(604, "y c nosuch").press(1);
    driver.scriptDialog("EqSpec")
        .then([&](platform::Dialog &dialog) {
            auto *field = dynamic_cast<platform::Edit *>(dialog.control(604));
            reopened = field ? field->text() : "";
        })
        .type(604, "y c x1")
        .press(1);
    ASSERT_TRUE(window->dispatchCommand(204));
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    EXPECT_EQ(reopened, "y c nosuch");
    ASSERT_TRUE(e0.hasEstimates());
    EXPECT_EQ(shownCode(*window), 1);
    // Estimate, then Cancel: the results stay and the window shows them still.
    const double slope = e0.results()->values()[1];
    driver.scriptDialog("EqSpec").type(604, "y c").press(2);
    ASSERT_TRUE(window->dispatchCommand(204));
    ASSERT_TRUE(e0.hasEstimates());
    EXPECT_EQ(e0.results()->values()[1], slope);
    EXPECT_EQ(e0.specification.toStdString(), "Y C X1");
    EXPECT_EQ(shownCode(*window), 1);
    window->shutDown();
}

// The estimation output opens in a window wide enough for all its columns
// (Prob. included) while the frame's client has room, and no wider than the
// client when it has not; the window keeps its place in the cascade when it fits.
TEST_F(EquationWindows, TheOutputTableIsShownWhole)
{
    struct Case {
        int frameWidth;
        bool whole;
    };
    for (const Case &c : {Case{1024, true}, Case{420, false}}) {
        frame().moveWindow(0, 0, c.frameWidth, 700);
        ASSERT_TRUE(executeCommandText(vstring("EQUATION E2.LS Y C X1")));
        TNOBWindow *window = windowOf(equationNamed("E2"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->dispatchCommand(1001));
        ASSERT_EQ(shownCode(*window), 1);
        const int wanted = window->pane()->preferredWidth();
        const int room = window->client().clientRect().width();
        ASSERT_GT(wanted, 0);
        if (c.whole) {
            EXPECT_GE(window->pane()->clientRect().width(), wanted) << "frame " << c.frameWidth;
            EXPECT_LE(window->windowRect().right, room);
        } else {
            EXPECT_EQ(window->windowRect().left, 0);
            EXPECT_EQ(window->windowRect().width(), room) << "frame " << c.frameWidth;
        }
        window->shutDown();
        platform::deleteCondemnedWindows();
    }
}

// An unnamed LS opens the untitled equation in an equation window (not a
// view window of its output table), and LINE of two series an untitled graph
// in a graph window; each window holds its object.
TEST_F(EquationWindows, AnUnnamedEstimationAndAGraphOpenTheirOwnWindows)
{
    const auto captions = [] {
        std::vector<std::string> texts;
        TWindowList list;
        list.collectWindows(TWindowList::allWindows);
        for (TBaseWindow *window : list.windows()) {
            window->updateCaption();
            texts.push_back(window->captionText().toStdString());
        }
        return texts;
    };
    const auto shows = [&](const std::string &caption) {
        const std::vector<std::string> texts = captions();
        return std::find(texts.begin(), texts.end(), caption) != texts.end();
    };
    ASSERT_TRUE(executeCommandText(vstring("LS Y C X1"))) << errorMessageText().text();
    EXPECT_TRUE(shows("Equation: UNTITLED   Workfile: UNTITLED"))
        << ::testing::PrintToString(captions());
    EXPECT_FALSE(shows("Table - (untitled)"));
    auto *equationWindow = dynamic_cast<TNOBWindow *>(getActiveObjectWindow());
    ASSERT_NE(equationWindow, nullptr);
    EXPECT_EQ(shownCode(*equationWindow), 1);
    ASSERT_TRUE(executeCommandText(vstring("LINE Y X1"))) << errorMessageText().text();
    EXPECT_TRUE(shows("Graph: UNTITLED   Workfile: UNTITLED"))
        << ::testing::PrintToString(captions());
    TBaseWindow *graphWindow = getActiveObjectWindow();
    ASSERT_NE(graphWindow, nullptr);
    ASSERT_NE(graphWindow->getObject(), nullptr);
    EXPECT_EQ(graphWindow->getObject()->typeCode(), typeGraph);
    EXPECT_EQ(graphWindow->pane()->paneKind(), 1);
    graphWindow->shutDown();
    equationWindow->shutDown();
    platform::deleteCondemnedWindows();

    // A named equation estimated through the dialog of "EQUATION E3.LS" opens its window.
    const bool dialogsBefore = std::exchange(dialogState().dialogsAvailable, true);
    driver.scriptDialog("EqSpec").type(604, "y c x1").press(1);
    ASSERT_TRUE(executeCommandText(vstring("EQUATION E3.LS"))) << errorMessageText().text();
    dialogState().dialogsAvailable = dialogsBefore;
    Equation &e3 = equationNamed("E3");
    ASSERT_TRUE(e3.hasEstimates());
    auto *e3Window = dynamic_cast<TNOBWindow *>(e3.window());
    ASSERT_NE(e3Window, nullptr) << "E3 estimated through its dialog opened no window";
    EXPECT_EQ(shownCode(*e3Window), 1);
    e3Window->shutDown();
}

TEST_F(EquationWindows, FocusMakesTheUntitledEquationAndClosingKeepsANamedOne)
{
    ASSERT_TRUE(executeCommandText(vstring("EQUATION E1.LS Y C X1")));
    Equation &e1 = equationNamed("E1");
    Equation &e0 = equationNamed("E0");
    TNOBWindow *first = windowOf(e0);
    TNOBWindow *second = windowOf(e1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->SetFocus();
    EXPECT_EQ(currentWorkfile()->defaultEquation(), &e0);
    second->SetFocus();
    EXPECT_EQ(currentWorkfile()->defaultEquation(), &e1);
    // A named equation's window closes without clearing the registration.
    second->shutDown();
    platform::deleteCondemnedWindows();
    EXPECT_EQ(currentWorkfile()->defaultEquation(), &e1);
    first->shutDown();
}

TEST_F(EquationWindows, ProcsMenuItemsNameTheProceduresTheyRun)
{
    ASSERT_TRUE(executeCommandText(vstring("EQUATION E1.LS Y C X1")));
    TNOBWindow *window = windowOf(equationNamed("E1"));
    ASSERT_NE(window, nullptr);
    const std::optional<platform::Menu> menus = platform::loadMenu("ViewEq");
    ASSERT_TRUE(menus.has_value());
    const platform::Menu *procs = menus->popupAt(window->procsMenuIndex());
    ASSERT_NE(procs, nullptr);
    struct Case {
        int id;
        const char *text;
    };
    const Case cases[] = {{204, "&Estimate ..."},
                          {1021, "Make &Residuals"},
                          {1018, "Make Regressor Group"},
                          {1022, "Make &Model"},
                          {1033, "&Update Coefs from Equation"}};
    for (const Case &c : cases) {
        const platform::MenuItem *item = procs->findItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->text, c.text);
    }
    // Make Residuals runs the procedure: RESID01 holds the residuals.
    ASSERT_TRUE(window->dispatchCommand(1021));
    EXPECT_NE(currentWorkfile()->findObject(vstring("RESID01"), 0, false), nullptr);
    window->shutDown();
}

} // namespace
} // namespace zolvin
