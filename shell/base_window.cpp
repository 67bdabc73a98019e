// base_window.cpp: the window base: placement, caption, views in the pane, save and close
// questions, activation and focus, and the refresh of a workfile's windows.
#include "shell/base_window.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/button_bar.h"
#include "core/objects/class_attributes.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "graph/graph.h"
#include "output/table.h"
#include "output/view_display.h"
#include "platform/draw/device_context.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/db_window.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/graph_window.h"
#include "shell/list_sub.h"
#include "shell/object_window_commands.h"
#include "shell/shell_state.h"
#include "shell/sub_window.h"
#include "shell/table_window.h"
#include "shell/text_sub_window.h"
#include "shell/window_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

namespace zolvin {

namespace {

// Carries an object window from its place in the cascade through showing views to saving and
// closing. openForObject leaves a first view for SetupWindow, which makes the buttons and calls
// showView; each later view goes through showView too, which swaps the single pane. The active and
// focused windows, the cascade and the busy flags are shared by all windows through
// windowBaseState, so a window must take itself out of those records before it is gone. Refreshing
// and activating call each other, and the flags keep that from running in circles.
constexpr int windowLimit = 40;   // windows open without error 401, the command window included
constexpr int buttonGapWidth = 7; // pixels of a gap in a button bar

// The pane of a view: a plain pane answering the kind of the views whose pane
// classes come later (graphs, tables, texts, lists), else the view's own pane.
TSubWindow *makePaneFor(viewObject &view, TBaseWindow &window)
{
    int kind = plainPane;
    switch (view.typeCode()) {
    case 4: // GRAPH
        kind = graphPane;
        break;
    case 5: // TABLE
        kind = tablePane;
        break;
    case 6: // TEXT
    case 9: // SYSTEM: its specification is its text, edited in the pane
        kind = textPane;
        break;
    case 32: // DATABASE
    case 33: // WORKFILE
        kind = listPane;
        break;
    default:
        break;
    }
    // When no list pane can be made, control falls through to the general pane further down, which
    // still answers as a list.
    if (kind == listPane)
        if (TSubWindow *list = makeListPaneFor(view, window))
            return list;
    if (kind == tablePane)
        if (auto *table = dynamic_cast<Table *>(&view))
            return makeTablePane(*table, &view, &window);
    if (kind == graphPane)
        if (auto *graph = dynamic_cast<Graph *>(&view))
            return makeGraphPane(*graph, window);
    // The objects written as text (likelihoods, systems, models) show it in a text pane too.
    if (kind == textPane || kind == plainPane)
        if (auto *text = dynamic_cast<TextObject *>(&view))
            return new TTextSubWindow(&window, text);
    // Reached by a graph, table, text or list kind for which no special pane was made above.
    if (kind != plainPane)
        return new TSubWindow(&window, &view, &view, kind);
    ObjectPane *own = view.makePane(&view, &window);
    if (auto *pane = dynamic_cast<TSubWindow *>(own))
        return pane;
    // The window can hold only a TSubWindow, so another sort of pane is deleted here and showView
    // is told by null that there is none.
    delete own;
    return nullptr;
}

} // namespace

// Works out a window's place and moves the cascade on by one. With characters 8 by 16, caption 20,
// frame 4, reserve 100 and a client area of 800 by 600, top is 76, step 22, room 524 and margin
// 88, so the height is 436. Windows 500 wide then start at (0, 76), (22, 98) and so on; the sixth
// would end at 622, so its row goes back to 0 and it stands at (110, 76).
WindowPlacement placeNewWindow(const WindowPlacementInput &in, CascadeState &cascade)
{
    const int h = in.charHeight;
    const int d = in.charWidth;
    WindowPlacement out;
    out.top = in.commandWindowReserve - in.captionHeight - in.frameHeight;
    int availH = std::max(in.clientHeight, 10 * h);
    int availW = std::max(in.clientWidth, 40 * d);
    // A minimised frame has no useful client area, so a size in characters stands in for it.
    if (in.frameMinimised) {
        availH = std::min(22 * h, 14 * h + out.top);
        availW = 70 * d;
    }
    const int step = in.captionHeight + in.frameHeight - 2;
    out.room = availH - out.top;
    // The margin is the height left free for later windows to step down: four steps in a room of
    // more than 26 lines, otherwise two.
    out.margin = out.room > 26 * h ? 4 * step : 2 * step;
    int height = std::max(20 * h, std::min(30 * h, out.room - out.margin));
    // When the least height of 20 lines does not fit below the reserve, the window starts higher,
    // but not above 1.5 lines. With lines of 16, step 22, top 76 and 300 pixels available, the
    // height is 320 against a room of 224, so it starts at 24 and is cut to 276 below.
    const int yTop =
        height < out.room
            ? out.top
            : static_cast<int>(std::max(static_cast<double>(availH - height - 2 * step), 1.5 * h));
    int x = cascade.column * step;
    // Columns and rows wrap separately, so a wide window can return to the left edge while the
    // rows go on down.
    if (x + in.requestedWidth > availW) {
        cascade.column = 0;
        x = 0;
    }
    out.x = x;
    out.width = std::min(in.requestedWidth, availW - x);
    int y = cascade.row * step;
    if (y + height + yTop > availH) {
        cascade.row = 0;
        y = 0;
    }
    out.y = y + yTop;
    out.height = std::min(height, availH - out.y);
    ++cascade.column;
    ++cascade.row;
    return out;
}

WindowBaseState &windowBaseState()
{
    static WindowBaseState state;
    return state;
}

// True when nobody can be asked. CanClose then agrees at once, even if the window has unsaved
// changes.
bool noQuestionsNow()
{
    return programState().programRunning || !dialogState().dialogsAvailable;
}

// ---- Construction ----------------------------------------------------------------------

TBaseWindow::TBaseWindow(platform::MdiClient &client, std::string title, BaseWindowKind kind)
    : MdiChild(client, std::move(title)), kind_(kind)
{
}

TBaseWindow::TBaseWindow(platform::MdiClient &client, BaseWindowKind kind, const vstring &typeName,
                         const vstring &name, const ButtonBar *defaultBar, int width,
                         workfile *owner)
    : MdiChild(client, typeName.toStdString()), kind_(kind), showsViews_(true), workfile_(owner),
      name_(name), typeName_(typeName), defaultButtonBar_(defaultBar)
{
    // The height has to be set before the pane's top is taken from it. The buttons themselves are
    // made in SetupWindow, and only if this height is not zero.
    if (defaultBar && zolvinIni().buttonBar)
        buttonBarHeight_ = shellState().sharedButtonBarHeight;
    paneY_ = buttonBarHeight_;
    placeWindow(width);
    stampUpdate();
}

TBaseWindow::~TBaseWindow()
{
    // A view still held here was never taken up by SetupWindow, so this is the last place that can
    // release it.
    if (initialView_)
        (void)releaseIfUnnamed(initialView_);
    clearUntitledSlotIfMine();
    WindowBaseState &state = windowBaseState();
    // These records are plain pointers shared by the program; one left pointing here would be used
    // after the window is gone.
    if (state.focusedObjectWindow == this)
        state.focusedObjectWindow = nullptr;
    if (state.activeObjectWindow == this)
        state.activeObjectWindow = nullptr;
    if (objectCopySource() == this)
        objectCopySource() = nullptr;
    pane_ = nullptr; // the library deletes the children
}

void TBaseWindow::placeWindow(int width)
{
    CascadeState &cascade = windowBaseState().cascade;
    TZolvinFrame *frame = shellState().frame;
    // Without a frame there is no area to place the window in, but the cascade still advances as
    // if it had been placed.
    if (!frame || !frame->mdiClient()) {
        ++cascade.column;
        ++cascade.row;
        return;
    }
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    const platform::Rect area = frame->mdiClient()->clientRect();
    WindowPlacementInput input;
    input.commandWindowReserve = frame->placement().commandWindowHeight;
    input.frameMinimised = frame->isMinimised();
    input.clientWidth = area.width();
    input.clientHeight = area.height();
    input.charWidth = shellState().guiCharWidth;
    input.charHeight = shellState().guiCharHeight;
    input.captionHeight = metrics.captionHeight;
    input.frameHeight = metrics.frameHeight;
    input.requestedWidth = width;
    const WindowPlacement placed = placeNewWindow(input, cascade);
    moveWindow(placed.x, placed.y, placed.width, placed.height);
}

// ---- Name and caption ------------------------------------------------------------------

bool TBaseWindow::isUntitled() const
{
    return name_.isEmpty() || asciiLowerCopy(name_.view()) == "untitled";
}

void TBaseWindow::setName(const vstring &name)
{
    name_ = name;
    // A file name keeps the case it was given: on Linux another case is another file.
    if (!isUntitled() && nameIsFileName() && !errorPending())
        completeFileName(name_, vstring());
    updateCaption();
}

// Builds the caption from type and name: type EQUATION with name EQ01 gives "Equation - (eq01)".
// File names keep their case.
void TBaseWindow::updateCaption()
{
    std::string type = asciiLowerCopy(typeName_.view());
    if (!type.empty())
        type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    std::string shown = "untitled";
    if (!isUntitled()) {
        shown = nameIsFileName() ? name_.toStdString() : asciiLowerCopy(name_.view());
        // A window that now has a name must no longer count as the one untitled window, or opening
        // another would close it.
        clearUntitledSlotIfMine();
    }
    const std::string text = type + " - (" + shown + ")";
    if (text == caption_.view())
        return;
    caption_ = vstring(std::string_view(text));
    setCaption(text);
}

void TBaseWindow::setCaptionText(const vstring &caption)
{
    if (caption == caption_)
        return;
    // Kept in step with the title shown, so that a later updateCaption notices the difference and
    // puts its own text back.
    caption_ = caption;
    setCaption(caption.toStdString());
}

// ---- Saving and closing ----------------------------------------------------------------

bool TBaseWindow::save()
{
    // Saving never asks for a name: an untitled window fails with an error that carries its type
    // name.
    if (isUntitled()) {
        setErrorWithText(errNoFileName, typeName_, vstring());
        return false;
    }
    return writeFile();
}

// Returns true when the caller may go on: nothing to ask, No chosen, or Yes chosen and the save
// succeeded. An error already pending refuses at once.
bool TBaseWindow::askToSaveChanges()
{
    if (errorPending())
        return false;
    if (!noQuestionsNow() && kind_ != BaseWindowKind::command && isModified()) {
        client().activate(this);
        const vstring shownName = isUntitled() ? vstring("Untitled") : name_;
        const vstring question = getTypeName() + " \"" + shownName + "\" has changed!\r\n\r\nSave?";
        const int answer = showQuestionDialogOver(this, "YNCExclamation", question, 0);
        if (answer == answerYes) {
            if (!save())
                return false;
        } else if (answer != answerNo) {
            // Any answer but Yes or No cancels. The error is set so that callers which look at
            // errorPending, and not at the result, stop as well.
            setErrorCode(errSilent);
            return false;
        }
    }
    clearUntitledSlotIfMine();
    return true;
}

bool TBaseWindow::CanClose()
{
    if (!showsViews_)
        return MdiChild::CanClose();
    // This comes before the pane is asked, so during a program the pane cannot hold the window
    // open.
    if (noQuestionsNow()) {
        clearUntitledSlotIfMine();
        return true;
    }
    if (pane_ && !pane_->canCloseView())
        return false;
    // The condition groups as (named or warning wanted): a named window is always put to
    // askToSaveChanges, an untitled one only when the setting asks for it, and otherwise it closes
    // with its changes dropped.
    const bool agrees = !isUntitled() || warnOnCloseUntitled() ? askToSaveChanges() : true;
    if (agrees)
        clearUntitledSlotIfMine();
    return agrees;
}

bool TBaseWindow::warnOnCloseUntitled() const
{
    return zolvinIni().warnEdit;
}

bool TBaseWindow::oneUntitledOnly() const
{
    return zolvinIni().oneUntitledEdit;
}

// Hands back the cell itself, not a copy, so that callers can record a window in it or empty it.
ObjectWindow *&TBaseWindow::untitledSlot() const
{
    return untitledWindowCell(UntitledWindowKind::text);
}

// The test matters because the slot may by now belong to another untitled window, whose record
// must stay.
void TBaseWindow::clearUntitledSlotIfMine()
{
    ObjectWindow *&slot = untitledSlot();
    if (slot == this)
        slot = nullptr;
}

// Asks the kind's recorded untitled window (another than this) to close and
// shuts it down when it agrees; false when it refuses.
bool TBaseWindow::closeOtherUntitled()
{
    ObjectWindow *&slot = untitledSlot();
    auto *other = dynamic_cast<TBaseWindow *>(slot);
    if (!other || other == this)
        return true;
    if (!other->CanClose())
        return false;
    other->shutDown();
    slot = nullptr;
    return true;
}

void TBaseWindow::shutDown()
{
    // The object is unlinked first so that it does not go on pointing to a closed window. An
    // object that already belongs to another window is left alone.
    if (nobject *obj = getObject(); obj && obj->window() == this)
        obj->setWindow(nullptr);
    ShutDownWindow();
}

// ---- Opening ---------------------------------------------------------------------------

TBaseWindow *TBaseWindow::openForObject(TBaseWindow *window, viewObject *view)
{
    // Refusal by the other untitled window ends the opening: the view is released if unnamed, the
    // new window is shut down and the caller gets null, so it must not use the window it passed
    // in.
    if (window->isUntitled() && window->oneUntitledOnly() && !window->closeOtherUntitled()) {
        if (view)
            (void)releaseIfUnnamed(view);
        window->shutDown();
        return nullptr;
    }
    // From here the window answers for the view: SetupWindow takes it up, or the destructor
    // releases it.
    window->initialView_ = view;
    if (!window->Create()) {
        window->shutDown();
        return nullptr;
    }
    // The count is taken after the window is open, so the 41st window stays open and the user only
    // sees the error.
    if (!errorPending() && TWindowList::countWindows() > windowLimit) {
        setErrorCode(errTooManyWindows);
        showPendingError();
    }
    return window;
}

bool TBaseWindow::SetupWindow()
{
    if (!showsViews_)
        return MdiChild::SetupWindow();
    if (isUntitled()) {
        // A window can be created without going through openForObject, so the rule of one untitled
        // window is applied here too. After openForObject has done it, the slot is normally empty
        // and this passes at once.
        if (oneUntitledOnly()) {
            if (!closeOtherUntitled())
                return false;
            untitledSlot() = this;
        } else {
            // With several untitled windows allowed, none of them is recorded as the one to close.
            untitledSlot() = nullptr;
        }
    }
    if (!MdiChild::SetupWindow())
        return false;
    if (defaultButtonBar_ && kind_ != BaseWindowKind::command && buttonBarHeight_ != 0)
        createButtons(*defaultButtonBar_);
    setName(name_);
    // While this is set, showView reports a pane that cannot be created by returning null and does
    // not shut the window down in the middle of its own set-up.
    settingUp_ = true;
    // The exchange empties the member, so the destructor will not release a view that is now on
    // show.
    viewObject *first = std::exchange(initialView_, nullptr);
    TSubWindow *shown = first ? showView(first) : runViewItem(currentViewCode(), 0);
    settingUp_ = false;
    if (!shown)
        return false;
    stampUpdate();
    return true;
}

void TBaseWindow::CleanupWindow()
{
    WindowBaseState &state = windowBaseState();
    if (state.activeObjectWindow == this)
        state.activeObjectWindow = nullptr;
    if (state.focusedObjectWindow == this)
        state.focusedObjectWindow = nullptr;
    if (!showsViews_)
        return;
    destroyButtons();
    closePane();
    clearUntitledSlotIfMine();
}

// ---- Views -----------------------------------------------------------------------------

int TBaseWindow::paneKind() const
{
    return pane_ ? pane_->paneKind() : 0;
}

int TBaseWindow::viewOptionsMenuIndex() const
{
    return pane_ ? pane_->viewOptionsMenuIndex() : 0;
}

int TBaseWindow::paneOperation(int operation)
{
    return pane_ ? pane_->paneOperation(operation) : 0;
}

// Replaces the pane with one for the given view and returns the pane now shown. A call made while
// another switch is under way changes nothing, and a null view shows the pending error and keeps
// the old pane.
TSubWindow *TBaseWindow::showView(viewObject *view)
{
    WindowBaseState &state = windowBaseState();
    if (state.showViewBusy)
        return pane_;
    if (!view) {
        showPendingError();
        return pane_;
    }
    view = paneViewFor(view);
    // Read before the panes are swapped, so it describes the focus as it was when the view was
    // asked for.
    const bool keepCommandFocus = zolvinIni().commandFocus && getFocusedObjectWindow() != this;
    TSubWindow *made = makePaneFor(*view, *this);
    if (!made) {
        showPendingError();
        // The window's own object is never released here; only a separate view made for this
        // showing may go.
        if (view != getObject())
            (void)releaseIfUnnamed(view);
        return pane_;
    }
    state.showViewBusy = true;
    // The old pane is closed only once a new one has been made, so a view without a pane leaves
    // the previous one standing.
    closePane();
    pane_ = made;
    view->setHostWindow(this);
    if (!made->Create()) {
        showPendingError();
        state.showViewBusy = false;
        // A window being set up fails its set-up instead.
        if (!settingUp_)
            shutDown();
        return nullptr;
    }
    layoutPane();
    widenToShowPane();
    // A view without a bar of its own brings back the window's default bar.
    replaceButtonBar(view->buttonBar());
    if (nobject *owner = viewOwner())
        owner->setCurrentView(view->paneCode());
    UpdateWindow();
    printView(*view);
    stampUpdate();
    state.showViewBusy = false;
    refreshWorkfileWindows();
    // Only the active window may take the focus, and the pane is tested again after the refresh.
    // The pane gets the focus first, and the command window takes it back when the setting or the
    // pane calls for that.
    if (pane_ && this == getActiveObjectWindow()) {
        pane_->SetFocus();
        activateWorkfile();
        if (keepCommandFocus || !pane_->wantsFocus())
            focusCommandWindow();
    }
    return pane_;
}

void TBaseWindow::printView(viewObject &view)
{
    // A graph is shown at the terminal as its pane's picture.
    if (auto *graphView = dynamic_cast<TGraphSubWindow *>(pane_);
        graphView && platform::isViewOutputOn()) {
        graphView->showPicture();
        return;
    }
    // A view that has no text prints nothing, and neither does one whose text could not be made.
    if (!hasDisplayText(view))
        return;
    const vstring text = viewDisplayText(view);
    if (errorPending())
        return;
    const vstring title = isUntitled() ? vstring("Untitled") : name_;
    platform::showTextView(typeNameOf(view).toStdString(), title.toStdString(), text.toStdString());
}

// Grows the window to the pane's preferred width and never shrinks it. With a preferred width of
// 600, an outer width of 400 around a client width of 390 and no left margin, the window needs
// 610. In a room of 800 a left edge at 250 moves to 190, so that the right edge still fits.
void TBaseWindow::widenToShowPane()
{
    const int wanted = pane_ ? pane_->preferredWidth() : 0;
    if (wanted <= 0 || isMaximised() || isMinimised())
        return;
    const platform::Rect outer = windowRect();
    const int width = wanted + paneX_ + outer.width() - clientRect().width();
    const int room = client().clientRect().width();
    const int fitted = std::min(width, std::max(room, outer.width()));
    if (fitted <= outer.width())
        return;
    const int left = std::clamp(room - fitted, 0, outer.left);
    moveWindow(left, outer.top, fitted, outer.height());
    layoutPane();
}

void TBaseWindow::closePane()
{
    const platform::Rect own = windowRect();
    paneX_ = 0;
    paneY_ = buttonBarHeight_;
    paneHeight_ = own.height() - buttonBarHeight_;
    paneWidth_ = own.width();
    stampUpdate();
    // The member is emptied before the pane is shut down, so anything that looks at pane_
    // meanwhile finds null and not a pane that is going away.
    TSubWindow *old = std::exchange(pane_, nullptr);
    if (old)
        old->ShutDownWindow();
}

void TBaseWindow::layoutPane()
{
    if (!pane_)
        return;
    const platform::Rect client = clientRect();
    pane_->moveWindow(paneX_, paneY_, client.width() - paneX_, client.height() - paneY_);
}

void TBaseWindow::Paint(platform::DeviceContext &dc, bool, const platform::Rect &)
{
    if (pane_)
        pane_->paintOwnerBand(dc);
}

void TBaseWindow::EvSize(int, platform::Size clientSize)
{
    if (!showsViews_)
        return;
    stampUpdate();
    if (!pane_)
        return;
    paneWidth_ = clientSize.width - paneX_;
    paneHeight_ = clientSize.height - paneY_;
    pane_->moveWindow(paneX_, paneY_, paneWidth_, paneHeight_);
}

// ---- Up-to-date state ------------------------------------------------------------------

void TBaseWindow::stampUpdate()
{
    stampTime(updateStamp_);
    needsUpdate_ = false;
}

bool TBaseWindow::needsUpdate() const
{
    // The window is out of date when it has been marked so or when its pane says so itself;
    // stampUpdate clears only the mark.
    return needsUpdate_ || (pane_ && pane_->isStale());
}

void TBaseWindow::retitleAndStamp()
{
    updateCaption();
    stampUpdate();
}

void TBaseWindow::refresh()
{
    retitleAndStamp();
    if (pane_)
        pane_->redraw();
}

void TBaseWindow::updateIfNeeded()
{
    // When a dialog is up or display updates are off, the window is left marked, so a later call
    // still finds it in need of a refresh.
    if (!dialogState().dialogActive && isDisplayUpdateAllowed() && hasPane() && needsUpdate())
        refresh();
}

void TBaseWindow::refreshWorkfileWindows()
{
    WindowBaseState &state = windowBaseState();
    // A refresh asked for during a refresh is dropped, since the running one is already going
    // through the windows.
    if (dialogState().dialogActive || state.refreshRunning || !isDisplayUpdateAllowed())
        return;
    // The nesting count keeps activateWorkfile from switching the current workfile during the
    // loop, and the flag keeps out a second refresh and activateObjectWindow. Both are undone only
    // at the end, so a return added in between would block later refreshes.
    ++state.modalNesting;
    state.refreshRunning = true;
    if (workfile *current = currentWorkfile()) {
        TWindowList list;
        list.collectWindows(TWindowList::allWindows);
        for (TBaseWindow *window : list.windows())
            if (window->windowWorkfile() == current)
                window->updateIfNeeded();
    } else {
        // With no current workfile there is no set of windows to go through, so only this one is
        // looked at.
        updateIfNeeded();
    }
    updateFrameWindow();
    state.refreshRunning = false;
    --state.modalNesting;
}

// ---- Activation and focus --------------------------------------------------------------

void TBaseWindow::activateObjectWindow()
{
    // Activating a window also activates its workfile, which would change the current workfile
    // under a running program.
    if (programState().programRunning && workfile_ != currentWorkfile())
        return;
    if (windowBaseState().refreshRunning || !hasPane())
        return;
    if (CommandWindow *command = commandWindow(); command && command->isMaximised())
        command->Show(platform::ShowCommand::restore);
    refreshWorkfileWindows();
    setActiveObjectWindow(this);
    // With the command focus setting on, typing stays in the command window unless this window was
    // recorded as the focused one.
    const bool paneMayHaveFocus = !zolvinIni().commandFocus || getFocusedObjectWindow() == this;
    if (paneMayHaveFocus && pane_ && pane_->wantsFocus())
        pane_->SetFocus();
    else
        focusCommandWindow();
}

void TBaseWindow::activateWorkfile()
{
    if (!workfile_ || workfile_ == currentWorkfile() || windowBaseState().modalNesting != 0)
        return;
    // The workfile may have been closed since the window was made, so its pointer is first looked
    // up among the open ones. The qualified name is needed because this method hides the function
    // of the same name.
    if (openWorkfiles().indexOf(workfile_) < 0 || !zolvin::activateWorkfile(workfile_))
        return;
    refreshStatusLine(true);
    // This can lead back here, but by then the workfile is the current one and the first test ends
    // it.
    refreshWorkfileWindows();
}

void TBaseWindow::EvSetFocus(int)
{
    if (showsViews_)
        activateObjectWindow();
}

void TBaseWindow::EvClose()
{
    if (!showsViews_) {
        MdiChild::EvClose();
        return;
    }
    // A window cannot be closed by hand while a program runs, since the program may still be using
    // it.
    if (programState().programRunning)
        return;
    CloseWindow();
    showPendingError();
}

bool TBaseWindow::canPaste() const
{
    const int kind = paneKind();
    // A list takes objects copied from another window and not from itself. Text goes into a text
    // pane, or into a table only while a cell is being edited.
    if (kind == listPane) {
        const TBaseWindow *source = objectCopySource();
        return source && source != this;
    }
    const bool takesText = kind == textPane || (kind == tablePane && pane_ && pane_->isEditing());
    return takesText && clipboardHasText();
}

void TBaseWindow::EvInitMenuPopup(platform::Menu &popup, int, bool systemMenu)
{
    // Set each time a menu opens, because the answer changes with the pane and the clipboard. The
    // system menu is left alone.
    if (showsViews_ && !systemMenu)
        popup.greyItem(24324, !canPaste());
}

// ---- Button bar ------------------------------------------------------------------------

void TBaseWindow::createButtons(const ButtonBar &bar)
{
    const ShellState &state = shellState();
    const int charWidth = state.guiCharWidth;
    // Room around a label: a character width of 7 gives 5.6 + 3, cut to 8 pixels.
    const int extra = static_cast<int>(charWidth * 0.8 + 3);
    const int height = state.sharedButtonBarHeight - 5;
    // Labels are measured in the face the buttons draw them in, not by the fixed font table.
    const platform::LogicalFont font =
        state.sharedGuiFont ? *state.sharedGuiFont : platform::guiFont();
    std::string text = platform::loadString(bar.labelStringId()).value_or("");
    if (text.size() > 512)
        text.resize(512);
    // Labels are matched to the entries by order and split at white space, so a label must be a
    // single word. Gaps use up no label, and an entry beyond the last label gets an empty button.
    std::istringstream labels(text);
    int x = 1;
    for (const int id : bar.entries()) {
        if (id == ButtonBar::gapId) {
            x += buttonGapWidth;
            continue;
        }
        std::string label;
        labels >> label;
        // With a character width of 7 the least width is 35: a label of 20 pixels needs 28 and
        // gets 35, one of 30 gets 38.
        const int width = std::max(platform::measureTextWidth(label, font) + extra, 5 * charWidth);
        auto *button = new platform::Button(this, id, label);
        button->moveWindow(x, 2, width, height);
        // If the window has no handle yet, the button is only set up and not created here. A
        // button that cannot be created is dropped together with those after it.
        if (hasHandle() && !button->Create()) {
            button->ShutDownWindow();
            break;
        }
        button->invalidate();
        buttons_.push_back(button);
        x += width;
    }
    // Only the address is kept, so the bar must live as long as the window may show it.
    shownButtonBar_ = &bar;
}

void TBaseWindow::destroyButtons()
{
    for (platform::Button *button : std::exchange(buttons_, {}))
        button->ShutDownWindow();
}

void TBaseWindow::replaceButtonBar(const ButtonBar *bar)
{
    if (!hasHandle())
        return;
    if (!bar)
        bar = defaultButtonBar_;
    if (!bar || bar == shownButtonBar_ || !zolvinIni().buttonBar)
        return;
    destroyButtons();
    // Recorded even when the bar is hidden, so that showButtonBar later brings up the buttons of
    // the view on show.
    shownButtonBar_ = bar;
    if (buttonBarHeight_ > 0)
        createButtons(*bar);
}

void TBaseWindow::showButtonBar()
{
    if (kind_ == BaseWindowKind::command || buttonBarHeight_ != 0)
        return;
    const ButtonBar *bar = shownButtonBar_ ? shownButtonBar_ : defaultButtonBar_;
    if (!bar)
        return;
    buttonBarHeight_ = shellState().sharedButtonBarHeight;
    // The pane moves down by the height of the bar; removeButtonBar takes the same amount off
    // again, and has to do so before it sets the height to zero.
    paneY_ += buttonBarHeight_;
    createButtons(*bar);
    layoutPane();
    invalidate();
}

void TBaseWindow::removeButtonBar()
{
    if (buttonBarHeight_ == 0)
        return;
    destroyButtons();
    paneY_ -= buttonBarHeight_;
    buttonBarHeight_ = 0;
    layoutPane();
    invalidate();
}

std::string TBaseWindow::buttonBarLabels() const
{
    const ButtonBar *bar = shownButtonBar_ ? shownButtonBar_ : defaultButtonBar_;
    return bar ? platform::loadString(bar->labelStringId()).value_or("") : std::string();
}

// ---- Operations of menus and buttons -----------------------------------------------------

TSubWindow *TBaseWindow::runViewMenuItem(int item)
{
    clearStatusLine();
    if (kind_ == BaseWindowKind::command)
        return nullptr;
    WindowBaseState &state = windowBaseState();
    // The earlier value is put back at the end, so a view opened from within a running command
    // does not mark that command as finished.
    const bool outer = state.commandRunning;
    state.commandRunning = true;
    platform::busyCursor().pushBusy();
    TSubWindow *shown = runViewItem(item, 0);
    platform::busyCursor().popBusy();
    state.commandRunning = outer;
    return shown;
}

void TBaseWindow::forecast()
{
    (void)executeCommandText(vstring("FORECAST"));
}

void TBaseWindow::storeToDatabase()
{
    workfile *current = currentWorkfile();
    auto *window = current ? dynamic_cast<TBaseWindow *>(current->window()) : nullptr;
    // Passes the request to the window of the current workfile. Without the test against this
    // window, the call would repeat itself without end.
    if (window && window != this)
        window->storeToDatabase();
}

void TBaseWindow::updateFromDatabase()
{
    workfile *current = currentWorkfile();
    auto *window = current ? dynamic_cast<TBaseWindow *>(current->window()) : nullptr;
    if (window && window != this)
        window->updateFromDatabase();
}

bool TBaseWindow::saveAs(const vstring &)
{
    setErrorWithText(errNotAvailable, vstring("Save As"), vstring());
    return false;
}

void TBaseWindow::tableOptions()
{
    // The pane gets the first chance to handle the request. Only a table pane that does not handle
    // it raises the error; with other panes nothing happens.
    if (auto *grid = dynamic_cast<TTableWindow *>(pane_); grid && grid->groupReportTableOptions())
        return;
    if (paneKind() == tablePane)
        setErrorWithText(errNotAvailable, vstring("Table options"), vstring());
}

void TBaseWindow::rowOptions()
{
    if (auto *grid = dynamic_cast<TTableWindow *>(pane_); grid && grid->groupReportRowOptions())
        return;
    if (paneKind() == tablePane)
        setErrorWithText(errNotAvailable, vstring("Row options"), vstring());
}

void TBaseWindow::closeWindow(int code)
{
    CloseWindow(code);
}

const platform::CommandEntry *TBaseWindow::Find(int commandId)
{
    if (const platform::CommandEntry *own = MdiChild::Find(commandId))
        return own;
    if (!hasObjectWindowCommand(commandId))
        return nullptr;
    // The entry is a member so that the returned pointer stays valid after the call, but the next
    // table command looked up overwrites it.
    tableEntry_ = {commandId, [commandId] { runObjectWindowCommand(commandId); }};
    return &tableEntry_;
}

// ---- Program-wide records --------------------------------------------------------------

TBaseWindow *getActiveObjectWindow()
{
    if (TBaseWindow *active = windowBaseState().activeObjectWindow)
        return active;
    // With no window recorded, the frame's own idea of the active one is used, which may also be
    // null.
    TZolvinFrame *frame = shellState().frame;
    return frame ? frame->activeObjectWindow() : nullptr;
}

TBaseWindow *getFocusedObjectWindow()
{
    return windowBaseState().focusedObjectWindow;
}

void setActiveObjectWindow(TBaseWindow *window)
{
    // Null clears the record and leaves the current workfile as it is.
    if (window)
        window->activateWorkfile();
    windowBaseState().activeObjectWindow = window;
}

void setFocusedObjectWindow(TBaseWindow *window)
{
    windowBaseState().focusedObjectWindow = window;
}

TSubWindow *getActivePane()
{
    TBaseWindow *active = getActiveObjectWindow();
    return active ? active->pane() : nullptr;
}

bool clipboardHasText()
{
    return platform::clipboardHasFormat(platform::clipboardTextFormat);
}

TBaseWindow *&objectCopySource()
{
    // Callers write through the returned reference. The destructor of a window empties it when
    // that window was the source.
    static TBaseWindow *source = nullptr;
    return source;
}

long TBaseWindow::EvDropNames(int sourceId, const std::vector<std::string> &names, platform::Point)
{
    // The names come from a pane or the window itself: its object window decides.
    TBaseWindow *source = nullptr;
    // Climbs from the window that sent the names to the nearest object window around it, the
    // sender included. An unknown sender or one outside an object window gives 0, as a refused
    // drop does.
    for (platform::Window *window = platform::findWindow(sourceId); window && !source;
         window = window->parent())
        source = dynamic_cast<TBaseWindow *>(window);
    if (!source)
        return 0;
    std::vector<vstring> dropped;
    dropped.reserve(names.size());
    for (const std::string &name : names)
        dropped.emplace_back(std::string_view(name));
    return dropObjectNames(*source, *this, dropped) ? 1 : 0;
}

} // namespace zolvin
