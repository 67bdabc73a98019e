// base_window_test.cpp: object windows and their panes on a headless screen: placement, captions,
// opening limits, views, close questions, staleness, focus, paste state, pane defaults, the
// scroller and views shown through the display of views.
#include "shell/base_window.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/objects/button_bar.h"
#include "core/objects/class_attributes.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "output/view_display.h"
#include "platform/ui/backend.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/nob_window.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/sub_window.h"
#include "shell/view_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A pane whose focus wish, edit mode and set-up a test chooses.
class TestPane : public TSubWindow {
public:
    TestPane(TBaseWindow *parent, viewObject *view, int kind, bool wantsFocus, bool editing,
             bool setsUp)
        : TSubWindow(parent, view, view, kind), wants_(wantsFocus), editing_(editing),
          setsUp_(setsUp)
    {
    }
    bool wantsFocus() const override { return wants_; }
    bool isEditing() const override { return editing_; }

protected:
    bool SetupWindow() override { return setsUp_ && TSubWindow::SetupWindow(); }

private:
    bool wants_;
    bool editing_;
    bool setsUp_;
};

// A view of no kind of its own that makes a TestPane and records its commands.
class TestView : public viewObject {
public:
    explicit TestView(int kind = plainPane, bool wantsFocus = false, bool editing = false,
                      bool setsUp = true)
        : kind_(kind), wantsFocus_(wantsFocus), editing_(editing), setsUp_(setsUp)
    {
    }
    ObjectPane *makePane(viewObject *, ObjectWindow *window) override
    {
        return new TestPane(dynamic_cast<TBaseWindow *>(window), this, kind_, wantsFocus_, editing_,
                            setsUp_);
    }
    void viewCommand(int commandCode) override { commands.push_back(commandCode); }

    std::vector<int> commands;

private:
    int kind_;
    bool wantsFocus_;
    bool editing_;
    bool setsUp_;
};

// A window of a file whose saves a test counts, with an optional owner object.
class FileWindow : public TBaseWindow {
public:
    FileWindow(platform::MdiClient &client, const vstring &name, nobject *owner = nullptr)
        : TBaseWindow(client, BaseWindowKind::textEditor, "TEXT", name, nullptr, 400), owner_(owner)
    {
    }
    bool writeFile() override
    {
        ++writes;
        return true;
    }
    nobject *viewOwner() const override { return owner_; }

    int writes = 0;

private:
    nobject *owner_;
};

class ObjectWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        start();
        platform::scriptedQuestions().clearAsked();
        platform::emptyClipboard();
    }
    void TearDown() override
    {
        installViewDisplayHook(nullptr);
        dialogState() = DialogState();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }

    platform::MdiClient &client() { return *frame().mdiClient(); }

    // A titled file window opened over a text view.
    FileWindow *openFileWindow(const vstring &name, nobject *owner = nullptr)
    {
        auto *window = new FileWindow(client(), name, owner);
        EXPECT_EQ(TBaseWindow::openForObject(window, new TextObject()), window);
        return window;
    }

    static bool wasAsked(const std::string &templateName, const std::string &fragment)
    {
        for (const platform::Question &question : platform::scriptedQuestions().asked())
            if (question.templateName == templateName &&
                question.text.find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

TEST(WindowPlacement, CascadeAndHeightFollowTheFrame)
{
    // Caption 19, frame 4 (step 21), characters 8 x 16, the command window
    // keeping 100 pixels: top 100 - 23 = 77; 600 high: room 523, margin 4 x 21,
    // height max(320, min(480, 439)) = 439.
    WindowPlacementInput normal{100, false, 800, 600, 8, 16, 19, 4, 528};
    // Minimised: available height min(352, 224 + 77) = 301, width 560; room 224,
    // margin 42; height 320 is not below the room: yTop max(301 - 320 - 42, 24) = 24.
    WindowPlacementInput minimised = normal;
    minimised.frameMinimised = true;
    struct Case {
        WindowPlacementInput input;
        CascadeState before;
        WindowPlacement expected;
        CascadeState after;
    };
    const Case cases[] = {
        {normal, {0, 0}, {0, 77, 528, 439, 77, 523, 84}, {1, 1}},
        {minimised, {0, 0}, {0, 24, 528, 277, 77, 224, 42}, {1, 1}},
        // Column 13 would reach 273 + 528 > 800: back to the left; row 3 stays.
        {normal, {13, 3}, {0, 140, 528, 439, 77, 523, 84}, {1, 4}},
        // Row 5 would end at 105 + 439 + 77 > 600: back to the top; column 2 stays.
        {normal, {2, 5}, {42, 77, 528, 439, 77, 523, 84}, {3, 1}},
        // Row 4 ends exactly at the bottom: no wrap.
        {normal, {0, 4}, {0, 161, 528, 439, 77, 523, 84}, {1, 5}},
    };
    for (const Case &c : cases) {
        CascadeState cascade = c.before;
        const WindowPlacement placed = placeNewWindow(c.input, cascade);
        const WindowPlacement &e = c.expected;
        EXPECT_EQ(placed.x, e.x);
        EXPECT_EQ(placed.y, e.y);
        EXPECT_EQ(placed.width, e.width);
        EXPECT_EQ(placed.height, e.height);
        EXPECT_EQ(placed.top, e.top);
        EXPECT_EQ(placed.room, e.room);
        EXPECT_EQ(placed.margin, e.margin);
        EXPECT_EQ(cascade.column, c.after.column);
        EXPECT_EQ(cascade.row, c.after.row);
    }
}

TEST_F(ObjectWindows, CaptionsKeepFileNamesAndLowerCaseObjectNames)
{
    FileWindow *notes = openFileWindow("/data/Notes.txt");
    EXPECT_EQ(notes->caption(), "Text - (/data/Notes.txt)");
    EXPECT_EQ(notes->getName(), "/data/Notes.txt"); // the file keeps its case

    FileWindow *untitled = openFileWindow("");
    EXPECT_EQ(untitled->caption(), "Text - (untitled)");

    // An object name: the window of an object lower-cases it.
    class ObjectNameWindow : public TBaseWindow {
    public:
        using TBaseWindow::TBaseWindow;
        bool nameIsFileName() const override { return false; }
    };
    auto *named =
        new ObjectNameWindow(client(), BaseWindowKind::object, "SERIES", "GDP", nullptr, 400);
    ASSERT_NE(TBaseWindow::openForObject(named, new TextObject()), nullptr);
    EXPECT_EQ(named->caption(), "Series - (gdp)");
    named->setCaption("kept");
    named->setName("Gdp"); // the same caption text: not set again
    EXPECT_EQ(named->caption(), "kept");
}

TEST_F(ObjectWindows, TheFortyFirstWindowGivesError401AndStaysOpen)
{
    for (int i = 1; i < 40; ++i)
        openFileWindow(vstring(std::string_view("/data/f" + std::to_string(i))));
    EXPECT_EQ(TWindowList::countWindows(), 40);
    EXPECT_FALSE(wasAsked("ErrorBox", "Too many windows"));
    FileWindow *last = openFileWindow("/data/last");
    EXPECT_TRUE(last->hasHandle());
    EXPECT_EQ(TWindowList::countWindows(), 41);
    EXPECT_TRUE(
        wasAsked("ErrorBox", "Too many windows are open. Please close some before proceeding."));
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectWindows, OneUntitledWindowAsksTheFirstToClose)
{
    zolvinIni().oneUntitledEdit = true;
    zolvinIni().warnEdit = true;
    FileWindow *first = openFileWindow("");
    // Cancel (the empty queue): the first stays, the new one is discarded.
    auto *second = new FileWindow(client(), "");
    EXPECT_EQ(TBaseWindow::openForObject(second, new TextObject()), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    EXPECT_TRUE(wasAsked("YNCExclamation", "File \"Untitled\" has changed!\r\n\r\nSave?"));
    EXPECT_TRUE(first->hasHandle());
    EXPECT_EQ(untitledWindowCell(UntitledWindowKind::text), first);
    EXPECT_EQ(TWindowList::countWindows(), 2);

    // No: the first closes, the new one takes the slot.
    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    auto *third = new FileWindow(client(), "");
    EXPECT_EQ(TBaseWindow::openForObject(third, new TextObject()), third);
    EXPECT_FALSE(first->hasHandle() && first->parent());
    EXPECT_EQ(untitledWindowCell(UntitledWindowKind::text), third);
}

TEST_F(ObjectWindows, ClosingATitledWindowAsksToSave)
{
    FileWindow *window = openFileWindow("/data/Notes.txt");
    const std::string question = "File \"/data/Notes.txt\" has changed!\r\n\r\nSave?";

    // Cancel: the silent stop, the window stays.
    EXPECT_FALSE(window->CanClose());
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    EXPECT_TRUE(wasAsked("YNCExclamation", question));

    platform::scriptedQuestions().queueAnswer(platform::buttonNo);
    EXPECT_TRUE(window->CanClose());
    EXPECT_EQ(window->writes, 0);
    platform::scriptedQuestions().queueAnswer(platform::buttonYes);
    EXPECT_TRUE(window->CanClose());
    EXPECT_EQ(window->writes, 1);

    // Nobody can answer while a program runs, nor in batch use.
    platform::scriptedQuestions().clearAsked();
    programState().programRunning = true;
    EXPECT_TRUE(window->CanClose());
    programState().programRunning = false;
    dialogState().dialogsAvailable = false;
    EXPECT_TRUE(window->CanClose());
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(window->writes, 1);

    // A pane without a view has no question of its own.
    TSubWindow bare(nullptr, nullptr);
    EXPECT_TRUE(bare.canCloseView());
}

TEST_F(ObjectWindows, ShowViewReplacesThePaneStampsItAndSetsTheViewCode)
{
    TextObject owner;
    FileWindow *window = openFileWindow("/data/a.txt", &owner);
    TSubWindow *first = window->pane();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->paneKind(), textPane);
    const ModificationStamp before = window->updateStamp();

    auto *view = new TestView();
    view->setPaneCode(5);
    TSubWindow *second = window->showView(view);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(window->pane(), second);
    EXPECT_EQ(second->getView(), view);
    EXPECT_EQ(second->parent(), window);
    EXPECT_LT(before, window->updateStamp());
    EXPECT_EQ(owner.currentView(), 5);

    // Nested: the current pane, the view not taken.
    windowBaseState().showViewBusy = true;
    TestView nested;
    EXPECT_EQ(window->showView(&nested), second);
    windowBaseState().showViewBusy = false;

    // No view: the pending error is shown, the pane stays.
    setErrorCode(errTooManyWindows);
    EXPECT_EQ(window->showView(nullptr), second);
    EXPECT_FALSE(errorPending());

    // A pane that cannot be created: the window is shut down.
    EXPECT_EQ(window->showView(new TestView(plainPane, false, false, false)), nullptr);
    EXPECT_FALSE(window->hasHandle());
}

TEST_F(ObjectWindows, ButtonBarsOfAnyLengthShowEveryButton)
{
    zolvinIni().buttonBar = true;
    std::vector<int> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(i == 3 ? ButtonBar::gapId : 500 + i);
    const ButtonBar bar(ids, 0);
    auto *window = new TBaseWindow(client(), BaseWindowKind::object, "TABLE", "/data/t", &bar, 400);
    ASSERT_NE(TBaseWindow::openForObject(window, new TextObject()), nullptr);
    ASSERT_EQ(window->buttons().size(), 19u);
    EXPECT_EQ(window->buttons().back()->childId(), 519);
    EXPECT_TRUE(window->buttons().back()->hasHandle());
}

TEST_F(ObjectWindows, APaneShowingWorkfileDataIsStaleAfterTheWorkfileChanged)
{
    class DataPane : public TSubWindow {
    public:
        using TSubWindow::TSubWindow;
        bool showsWorkfileData() const override { return true; }
    };
    workfile data;
    auto *window =
        new TBaseWindow(client(), BaseWindowKind::object, "SERIES", "X", nullptr, 400, &data);
    ASSERT_NE(TBaseWindow::openForObject(window, new TextObject()), nullptr);
    auto *pane = new DataPane(window, nullptr);
    ASSERT_TRUE(pane->Create());
    EXPECT_FALSE(pane->isStale());
    // The workfile changes after the window's stamp: a later stamp, at the
    // same second with a larger sequence number at the least.
    data.markModified();
    EXPECT_TRUE(pane->isStale());
    window->closePane();
}

TEST_F(ObjectWindows, ActivationGivesTheFocusToAPaneThatWantsIt)
{
    auto *window =
        new TBaseWindow(client(), BaseWindowKind::object, "TABLE", "/data/t", nullptr, 400);
    ASSERT_NE(TBaseWindow::openForObject(window, new TestView(plainPane, true)), nullptr);
    window->activateObjectWindow();
    EXPECT_TRUE(window->pane()->hasFocus());
    EXPECT_EQ(getActiveObjectWindow(), window);

    // "Command Focus" and another window focused: the command window takes it.
    zolvinIni().commandFocus = true;
    window->activateObjectWindow();
    EXPECT_FALSE(window->pane()->hasFocus());
    EXPECT_EQ(client().activeChild(), commandWindow());
    zolvinIni().commandFocus = false;

    // A pane that does not want the focus sends it to the command window.
    auto *plain =
        new TBaseWindow(client(), BaseWindowKind::object, "TABLE", "/data/u", nullptr, 400);
    ASSERT_NE(TBaseWindow::openForObject(plain, new TestView()), nullptr);
    plain->activateObjectWindow();
    EXPECT_FALSE(plain->pane()->hasFocus());
    EXPECT_EQ(client().activeChild(), commandWindow());
}

TEST_F(ObjectWindows, RightClickBringsABackgroundWindowToTheTop)
{
    // A pane that records which window was on top when its popup would open.
    class PopupPane : public TSubWindow {
    public:
        using TSubWindow::TSubWindow;
        void rightClick(int, platform::Point) override { onTop = getActiveObjectWindow(); }
        TBaseWindow *onTop = nullptr;
    };
    FileWindow *back = openFileWindow("/data/back");
    FileWindow *front = openFileWindow("/data/front");
    auto *pane = new PopupPane(back, nullptr);
    ASSERT_TRUE(pane->Create());
    client().activate(front);
    ASSERT_EQ(getActiveObjectWindow(), front);
    pane->sendMessage(platform::Message{platform::MessageKind::rightDown, pane->windowId()});
    EXPECT_EQ(pane->onTop, back);
}

TEST_F(ObjectWindows, PasteDependsOnThePaneKindAndTheClipboard)
{
    auto open = [this](viewObject *view) {
        auto *window =
            new TBaseWindow(client(), BaseWindowKind::object, "X", "/data/p", nullptr, 400);
        EXPECT_NE(TBaseWindow::openForObject(window, view), nullptr);
        return window;
    };
    TBaseWindow *text = open(new TextObject());
    TBaseWindow *viewing = open(new TestView(tablePane, false, false));
    TBaseWindow *editing = open(new TestView(tablePane, false, true));
    TBaseWindow *list = open(new TestView(listPane));
    TBaseWindow *other = open(new TestView(listPane));

    EXPECT_FALSE(text->canPaste());
    EXPECT_FALSE(editing->canPaste());
    platform::setClipboardData(platform::clipboardTextFormat, "1 2");
    EXPECT_TRUE(text->canPaste());
    EXPECT_TRUE(editing->canPaste());
    EXPECT_FALSE(viewing->canPaste());

    // A list pane asks only for another window as the copy source.
    EXPECT_FALSE(list->canPaste());
    objectCopySource() = list;
    EXPECT_FALSE(list->canPaste());
    EXPECT_TRUE(other->canPaste());
    platform::emptyClipboard();
    EXPECT_TRUE(other->canPaste());
}

TEST_F(ObjectWindows, PaneDefaultsSayWhatTheyDoNotDoAndCommandsReachTheView)
{
    auto *view = new TestView();
    auto *window = new TBaseWindow(client(), BaseWindowKind::object, "X", "/data/p", nullptr, 400);
    ASSERT_NE(TBaseWindow::openForObject(window, view), nullptr);
    TSubWindow *pane = window->pane();
    const std::pair<std::function<void()>, std::string> defaults[] = {
        {[pane] { pane->print("t"); }, "This window does not print."},
        {[pane] { pane->cut(); }, "This window does not cut."},
        {[pane] { pane->copy(); }, "This window does not copy."},
        {[pane] { pane->paste(); }, "This window does not paste."},
    };
    for (const auto &[operation, text] : defaults) {
        operation();
        EXPECT_EQ(platform::statusText(), text);
    }
    pane->UpdateWindow();
    pane->paneCommand(1252);
    EXPECT_EQ(view->commands, std::vector<int>{1252});
    EXPECT_TRUE(pane->isInvalid());
}

TEST(SubScroller, LargeRangesScaleOntoTheBar)
{
    platform::Window window(nullptr);
    TSubScroller big(&window, 1, 1, 0, 40000);
    big.hasHorizontalBar = false;
    big.setScrollBarRange();
    EXPECT_EQ(big.yFactor(), 2);
    EXPECT_EQ(window.scrollBar(platform::ScrollBarKind::vertical).maximum, 20000);
    big.verticalScroll(platform::scrollThumbPosition, 100);
    EXPECT_EQ(big.yPosition(), 200);

    platform::Window other(nullptr);
    for (const auto &[range, factor] : {std::pair{32638L, 1}, {32639L, 2}, {0L, 1}}) {
        TSubScroller scroller(&other, 1, 1, range, 0);
        scroller.setScrollBarRange();
        EXPECT_EQ(scroller.xFactor(), factor) << range;
    }

    // Tracking with track mode off only puts the thumb back.
    big.trackMode = false;
    window.setScrollPosition(platform::ScrollBarKind::vertical, 7);
    big.verticalScroll(platform::scrollThumbTrack, 300);
    EXPECT_EQ(big.yPosition(), 200);
    EXPECT_EQ(window.scrollBar(platform::ScrollBarKind::vertical).position, 100);
}

TEST_F(ObjectWindows, DisplayedViewsOpenAWindowThatPrintsThemOnce)
{
    installViewWindows();
    const std::size_t records = platform::textWindows().size();
    TextObject text;
    ASSERT_TRUE(text.assignBytes("one\r\ntwo\r\n"));
    ASSERT_TRUE(displayView(text, "Report"));
    ASSERT_TRUE(displayView(text, "Report"));
    ASSERT_EQ(platform::textWindows().size(), records + 2);
    EXPECT_EQ(platform::textWindows().back()->text, "one\ntwo\n");
    EXPECT_EQ(platform::textWindows().back()->title, "Report");

    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    ASSERT_EQ(list.windows().size(), 3u);
    auto *shown = dynamic_cast<TViewWindow *>(list.windows().back());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->caption(), "Text - (report)");
    EXPECT_NE(shown->pane()->getView(), &text); // a copy, owned by the pane
    // Refreshing prints nothing again; closing asks nothing.
    shown->retitleAndStamp();
    EXPECT_EQ(platform::textWindows().size(), records + 2);
    EXPECT_TRUE(shown->CanClose());
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// An object whose views are test views.
class ViewedObject : public nobject {
public:
    viewObject *makeView(int viewCode, int flag) override
    {
        auto *view = new TestView();
        view->setPaneCode(viewCode);
        return view;
    }
};

TEST_F(ObjectWindows, AnObjectsWindowHoldsItAndShowsItsCurrentView)
{
    installObjectWindows();
    auto *object = new ViewedObject();
    object->setShared(true);
    (void)object->addReference(); // the test's own
    object->setCurrentView(3);
    auto *window = dynamic_cast<TNOBWindow *>(object->openWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object->window(), window);
    EXPECT_EQ(object->referenceCount(), 2);
    EXPECT_EQ(window->getObject(), object);
    ASSERT_NE(window->pane(), nullptr);
    EXPECT_EQ(window->pane()->getView()->paneCode(), 3);

    // Another view by code becomes the object's current view.
    ASSERT_NE(window->runViewItem(7, 0), nullptr);
    EXPECT_EQ(object->currentView(), 7);

    // Shutting the window down clears the link; deleting it drops its reference.
    window->shutDown();
    EXPECT_EQ(object->window(), nullptr);
    platform::deleteCondemnedWindows();
    EXPECT_EQ(object->referenceCount(), 1);
    EXPECT_TRUE(releaseReference(object));
    installWindowHook(nullptr);
}

TEST_F(ObjectWindows, ShownViewsOfANamedObjectGoToItsOneWindow)
{
    installObjectWindows();
    auto *object = new ViewedObject();
    ASSERT_EQ(object->setName("X", false), 0);
    object->setShared(true);
    (void)object->addReference(); // the test's own, as the workfile's list holds it

    // The first view opens the object's window, which prints it once; the
    // next replaces the pane in the same window.
    const std::size_t windows = TWindowList::countWindows();
    auto *first = new TextObject();
    ASSERT_TRUE(first->assignBytes("first\r\n"));
    EXPECT_TRUE(windowHook().takesView(*object, first));
    const std::size_t printed = platform::textWindows().size();
    auto *window = dynamic_cast<TNOBWindow *>(object->show(first, 0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object->window(), window);
    EXPECT_EQ(TWindowList::countWindows(), windows + 1);
    ASSERT_EQ(platform::textWindows().size(), printed + 1);
    EXPECT_EQ(platform::textWindows().back()->text, "first\n");
    auto *second = new TextObject();
    ASSERT_TRUE(second->assignBytes("second\r\n"));
    EXPECT_EQ(object->show(second, 0), window);
    EXPECT_EQ(window->pane()->getView(), second);
    EXPECT_EQ(TWindowList::countWindows(), windows + 1);
    EXPECT_EQ(platform::textWindows().back()->text, "second\n");

    // Neither the object itself nor no view is taken: those stay the caller's.
    EXPECT_FALSE(windowHook().takesView(*object, nullptr));
    // An unnamed object gets no window: a copy of its view is shown and
    // printed, and the view is released.
    ViewedObject unnamed;
    auto *loose = new TextObject();
    ASSERT_TRUE(loose->assignBytes("loose\r\n"));
    EXPECT_TRUE(windowHook().takesView(unnamed, loose));
    EXPECT_EQ(unnamed.show(loose, 0), nullptr);
    EXPECT_EQ(unnamed.window(), nullptr);
    EXPECT_EQ(platform::textWindows().back()->text, "loose\n");
    EXPECT_EQ(TWindowList::countWindows(), windows + 2);

    // Closing the object's window (as DELETE does before destroying it)
    // takes the window and its reference away at once.
    windowHook().closeObjectWindow(*object);
    EXPECT_EQ(object->window(), nullptr);
    EXPECT_EQ(object->referenceCount(), 1);
    EXPECT_EQ(TWindowList::countWindows(), windows + 1); // the copy's view window stays
    EXPECT_TRUE(releaseReference(object));
    installWindowHook(nullptr);
}

TEST_F(ObjectWindows, ManyShownObjectsCloseTheOldestWindowInsteadOfError401)
{
    installObjectWindows();
    std::vector<ViewedObject *> objects;
    for (int i = 0; i < 45; ++i) {
        auto *object = new ViewedObject();
        ASSERT_EQ(object->setName(vstring(std::string_view("S" + std::to_string(i))), false), 0);
        object->setShared(true);
        (void)object->addReference();
        objects.push_back(object);
        auto *view = new TextObject();
        ASSERT_TRUE(view->assignBytes("view\r\n"));
        ASSERT_NE(object->show(view, 0), nullptr) << i;
        platform::deleteCondemnedWindows();
    }
    EXPECT_LE(TWindowList::countWindows(), 40u);
    EXPECT_FALSE(wasAsked("ErrorBox", "Too many windows"));
    EXPECT_EQ(objects.front()->window(), nullptr); // the first went first
    EXPECT_NE(objects.back()->window(), nullptr);
    for (ViewedObject *object : objects) {
        windowHook().closeObjectWindow(*object);
        EXPECT_EQ(object->referenceCount(), 1);
        EXPECT_TRUE(releaseReference(object));
    }
    installWindowHook(nullptr);
}

} // namespace
} // namespace zolvin
